/*
** ch_pending.cpp: stand-ins for modules that are not built yet.
**
** Each block below belongs to one module and does the least it honestly can:
** nothing loaded, nothing found, "not available". None of them fakes a
** result. When a module lands, its block here is deleted (and its
** declarations move from ch_pending.h or stay in the subsystem header).
*/
#include "base/ch_pending.h"
#include "text/ch_save.h"

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_zinum.h"
#include "shell/ch_dilog.h"

#include "cards/ch_flasp.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_band.h"
#include "dict/ch_dict.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_print.h"
#include "draw/ch_font.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "cave/ch_cave.h"
#include "shell/ch_mswin.h"
#include "shell/ch_qiang.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* ---- recent searches: none are kept yet ------------------------------------ */
void InsertRecentSearch(const char *) {}

/* ---- Search Files: no search window yet to take a default format --------- */
void SearchFilesSetDefaultFormat(MirvakFileFormat) {}


/* ---- find and replace ---------------------------------------------------- */
void OpenRegexErrorWindow(void) {}

/* ---- menu commands and menus --------------------------------------------- */
void DoMenuCommand(MirvakEvent *, MVMenuCommand) {}
void MirvakRefreshMenu(void) {}
void DisableMirvakMenu(void) {}
void RestoreMirvakMenu(void) {}
void PullEditingDialog(MVBool) {}
void PullSetDialogText(Twxt *) {}

/* ---- opening files: no documents yet, so nothing opens ------------------- */

/* ---- recent words and instant look-up -------------------------------------- */
void PrepareToCloseVocabularyWenjian(Wenjian *) {}
/* no look-up service yet: the pane shows its placeholder */
void DrawInstantLookup(Disco *d) { ShowDrawInstantLookupNothing(d); }
void InstantLookupSetCurrentString(const char *) {}




/* ---- radicals: no Kangxi radical table yet -------------------------------- */
ZiNum NthKXRadical(int) { return ZI_NONE; }
int KXRadicalFromZin(ZiNum) { return 0; }


/* no recent-vocabulary list is kept yet, so no document is one */
MVBool IsRecentVocabularyWenjian(Wenjian *) { return 0; }

/* ---- dictionary windows, transformations and tools, as the options see them:
** nothing to rebuild, no transformations, no tools -------------------------- */

int NumTransformations(void) { return 0; }
MVBool IsTransformationHidden(int, MVBoolOp) { return 1; }
const char *TransformDescription(int) { return "-"; }

int NumTools(void) { return 0; }
int ToolIdentifierFromIndex(int) { return -1; }
MVBool IsToolHidden(int, MVBoolOp) { return 1; }
const char *GetToolDescriptionFromIdentifier(int) { return ""; }

/* ---- transformations: the run's options travel as the job's own record, and
** the job runs inline like every progress job for now ---------------------- */
void
XformWrapper(XformOptions *xf, const char *progMsg, XformInnerWorker inner)
{
  GenericProgressWrapper(xf, 0, progMsg, nullptr, inner, nullptr, nullptr, nullptr, nullptr);
}
XformOptions *ProgressXformOptions(ProgressEventInfo *pei) { return pei ? (XformOptions *)pei->info : nullptr; }

/* ---- character readings: none yet ---------------------------------------- */
size_t SpyArrayFromZin(ZiNum, PySyl *, size_t, MVBool) { return 0; }

/* ---- character entries: no dictionary yet, so no entry and no strokes ---- */
MVStatus GetZiLineNoFreqApplyDictOpts(ZiNum, char *buf, size_t bufSize)
{
  if (bufSize > 0) buf[0] = '\0';
  return MV_NOT_OK;
}

/* ---- lists, recent words, form copies: not built yet ----------------------- */
void SummarizeList(Wenjian *) {}
void CannotEditListShowDialog(void) { DialogAck("Lists cannot be edited."); }
void RememberRecentVocabulary(const char *) {}
void ConvertEcceJiantiziToFantizi(Wenjian *w, BandToken *b, const char *) { AppendWithoutBrackets(w, b->content); }

/* ---- documents: no file records, searches or clipboard yet ---------------- */
void SearchFree(void *search) { MirvakFree(search); }
MVStatus SearchFilomatic(const char *, Wenjian *) { return MV_ERR_IMP_INC; }
void SearchToggleSearchRegex(Wenjian *) {}
MVStatus SearchDictomatic(const char *, Wenjian *) { return MV_ERR_IMP_INC; }
MVStatus DoUseSearchFiles(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseSearchDicts(Wenjian *) { return MV_NOT_OK; }

/* ---- own dialogs: no one-line edit dialog yet, so none is answered; the
** long question is an OK/Cancel box of both lines --------------------------------------- */

/* ---- dictionary locations, keys and lists: no dictionary is read yet, so
** no key is known, nothing is found and no list grows ---------------------- */
const char *CZYDatabaseNameForLoc(int, MirDbLocation *) { return nullptr; }
MVBool DbLocationIsOriginal(MirDbLocation *) { return 1; }
MirDbLocation *GetCurrentDbLocForCZY(int) { return nullptr; }
MVBool KeyIsSerialNumberKey(const unsigned char *, MVTreeKeyLen) { return 0; }
MVStatus SerialNumberFromKey(const unsigned char *, MVTreeKeyLen, char *, size_t) { return MV_NOT_OK; }
MVStatus GetDictSingleArg(Wenjian *, char *, size_t) { return MV_NOT_OK; }
MVStatus GetPyZiSingleArg(Wenjian *, char *, size_t) { return MV_NOT_OK; }
void FreeZinListInfo(void *info) { MirvakFree(info); }
MVStatus AppendCiStuff(Wenjian *) { return MV_NOT_OK; }
MVStatus DictAppendZinList(Wenjian *) { return MV_NOT_OK; }
MVStatus UUAppendZiFreqTopless(Wenjian *, int, double, const char *) { return MV_NOT_OK; }
MVStatus UUAppendZinumTopless(Wenjian *, int, double, const char *) { return MV_NOT_OK; }
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *, int, double, const char *, int, int) { return MV_NOT_OK; }
double ZifreqScrollbarPosition(Wenjian *) { return 0; }
double ZinumScrollbarPosition(Wenjian *) { return 0; }
double PyCiScrollbarPosition(Wenjian *) { return 0; }
Wenjian *LookupInBible(MirvakEvent *, Disco *, MVRow, const char *) { return nullptr; }
MVStatus GetUnihanDotZipProps(ZiNum) { return MV_ERR_IMP_INC; }
void CustomizeZidianOrder(Wenjian *, const char *) {}
/* the dictionary builders: no entry or list can be built yet, so each
** window opened for one closes again */
MVStatus DoUseZi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZC(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBZ(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZC1(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseCiFreq(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZiFreq(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZinumTopless(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUsePyCi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUsePyZi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBopomofo(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZiList(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseCompat(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBZ_ZDL(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseKana(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZCN(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZCPZ(Wenjian *) { return MV_NOT_OK; }

/* ---- display: no picture database yet -------------------------------------- */
MVStatus DoUsePictureDescription(Wenjian *) { return MV_NOT_OK; }


/* ---- options: importing the options written in a document; the windows that
** show options and dictionary text follow them ------------------------------- */
void
ShowCfgImport(Wenjian *w)
{
  if (CfgImport(w, nullptr) != MV_OK) return;
  RedoDictionaryWindows();
  RefreshZidianCustomizationWindowGlobal();
}

/* ---- character-entry order: no customisation window to refresh yet --------- */
void RefreshZidianCustomizationWindowGlobal(void) {}

/* ---- character-entry order: no customisation window yet ------------------- */
MVStatus DragForZidianCustomization(MirvakEvent *, Qiang *, Vindo *, MVXY, MVXY) { return MV_NOT_OK; }

/* ---- toolbar: none exists yet, so the I-beam is the tool ----------------- */
static int currentTool = TOOLBAR_IBEAM;
int ToolbarGetCurrentTool(void) { return currentTool; }
void ToolbarSetCurrentTool(int tool) { currentTool = tool; }

/* ---- menus: no right-click menu yet --------------------------------------- */
void MVRightClickPopup(MirvakEvent *, Vindo *) {}

/* ---- look-up: nothing is looked up yet ------------------------------------ */
void LookupSelection(void) {}

/* ---- window usages: no endless list is searched by typing yet; instant
** look-up is never held back ------------------------------------------------ */
MVStatus UUToplessMoveToString(Wenjian *, const char *) { return MV_NOT_OK; }
static MVBool lookupInhibited;
MVBool InstantLookupIsInhibited(MVBoolOp op) { return GetSetOrToggle(&lookupInhibited, op); }

/* ---- opening files: read-only files are not told apart yet -------------- */

/* ---- clipboard watching: nothing is watched yet --------------------------- */
MVBool IsWatchingWenjian(Wenjian *) { return 0; }
void StopWatchingClipboard(void) {}
void WatchOSClipboardWhileIdle(void) {}

/* ---- the conversion bar: none yet ----------------------------------------- */

/* ---- look-up pane: no pane content can be copied yet ------------------------- */
void CloneInstantLookup(void) {}
/* ---- conversion: nothing to choose between yet ------------------------------- */
void DisambiguateThis(Wenjian *, const char *) {}

/* ---- character entries: no variant list is read yet, so a character is its
** own only form ------------------------------------------------------------ */
size_t GetAllZiVariants(ZiNum, ZiNum *) { return 1; }
/* ---- character lists: no characters are found for a syllable yet ---------- */
size_t ZinArrayFromSpy(PySyl, ZiNum *, size_t) { return 0; }
/* ---- instant look-up: no pane follows the mouse yet, so nothing to refresh - */
void InvalidateInstantLookupIfNecessary(void) {}
