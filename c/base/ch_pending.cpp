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

/* ---- conversion bar: no conversion is available yet ------------------------- */
CvtResult
ConvertPinyinToHanzi(char *, size_t *, size_t *, size_t, MVBool *, CvtCallback, void *, MVBool)
{
  return CVT_CANCELLED;
}

/* ---- Search Files: no search window yet to take a default format --------- */
void SearchFilesSetDefaultFormat(MirvakFileFormat) {}

/* ---- Chinese text conversion: the superscript digits --------------------- */
ZiNum
ConvertDigitToSuperscript(ZiNum zin)
{
  static const ZiNum sup[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
  return zin >= '0' && zin <= '9' ? sup[zin - '0'] : zin;
}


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




/* ---- radicals: no Kangxi radical table yet -------------------------------- */
ZiNum NthKXRadical(int) { return ZI_NONE; }
int KXRadicalFromZin(ZiNum) { return 0; }


/* ---- character descriptions ---------------------------------------------- */
/* the stroking box is not built yet: nothing opens */
void StartStrokingBox(ZiNum, VarSel) {}
/* its options are not kept yet: the thickness is unset and strokes are black */
int GetStrokingThickness(void) { return 0; }
MirvakRGB StrokingForegroundRGB(void) { return 0; }
/* handwriting recognition is not built yet: no stroke is taken */
MVStatus DoRecogStroke(RecogData *, float *, float *, int) { return MV_NOT_OK; }

void DestroyRecogWindow(void) {}
void DestroyStrokingBoxWindow(void) {}
void CloseStrokingBoxIfOpen(void) {}

/* ---- conversion bar ------------------------------------------------------ */
void CvtWrapUp(void) {}
void CvtFinish(void) {}
void DestroyCvtWindow(void) {}
/* no convert table is loaded yet, so a saved file needs no reload */
void SetIfConvertFileModified(const char *) {}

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


/* ---- character entries: no dictionary yet, so no entry and no strokes ---- */
MVFpos ZiAskIndex(ZiNum, MVStatus *statusP)
{
  if (statusP) *statusP = MV_OK;
  return -1;
}
/* no entry line can be read yet: a list shows each character alone */
MVStatus
AppendZinList(Wenjian *w, const ZiNum *zinList, size_t nZi)
{
  for (size_t i = 0; i < nZi; i++) {
    char mbc[8];
    ZinToMBCZero(zinList[i], mbc);
    MVStatus st = WjAppendWithNewline(w, mbc);
    if (st != MV_OK) return st;
  }
  return MV_OK;
}
MVStatus GetBopomofoLine(ZiNum, char *buf, size_t bufSize)
{
  if (bufSize > 0) buf[0] = '\0';
  return MV_NOT_OK;
}
static MVBool ziKeepOpen;
MVBool ZiCanKeepTreeOpen(MVBoolOp op) { return GetSetOrToggle(&ziKeepOpen, op); }
void ZiCloseTheKeptOpenTree(void) { ziKeepOpen = 0; }
MVStatus GetZiLineNoFreqApplyDictOpts(ZiNum, char *buf, size_t bufSize)
{
  if (bufSize > 0) buf[0] = '\0';
  return MV_NOT_OK;
}

/* ---- lists, recent words, form copies: not built yet ----------------------- */
void CannotEditListShowDialog(void) { DialogAck("Lists cannot be edited."); }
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
Wenjian *LookupInBible(MirvakEvent *, Disco *, MVRow, const char *) { return nullptr; }
MVStatus GetUnihanDotZipProps(ZiNum) { return MV_ERR_IMP_INC; }
void CustomizeZidianOrder(Wenjian *, const char *) {}
/* the dictionary builders: no entry or list can be built yet, so each
** window opened for one closes again */
MVStatus DoUseZi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBopomofo(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseCompat(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseKana(Wenjian *) { return MV_NOT_OK; }

/* ---- display: no picture database yet -------------------------------------- */
MVStatus DoUsePictureDescription(Wenjian *) { return MV_NOT_OK; }

/* ---- character descriptions: no store yet ----------------------------------- */
MVStatus ListSimilarCharacters(ZiNum) { return MV_ERR_IMP_INC; }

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

/* ---- character descriptions: no stroking box or handwriting window yet ----- */
void StrokingBoxUnblinkWhileIdle(void) {}
void RecogCheckTimeForAutoOK(void) {}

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

/* ---- opening files: read-only files are not told apart yet -------------- */
MVBool FileIsReadOnly(Wenjian *) { return 0; }

/* ---- clipboard watching: nothing is watched yet --------------------------- */
MVBool IsWatchingWenjian(Wenjian *) { return 0; }
void StopWatchingClipboard(void) {}
void WatchOSClipboardWhileIdle(void) {}

/* ---- the conversion bar: none yet ----------------------------------------- */
MVBool CvtBarIsOpen(void) { return 0; }

/* ---- handwriting and the stroking box: none open yet ---------------------- */

/* ---- look-up pane: no pane content can be copied yet ------------------------- */
void CloneInstantLookup(void) {}
/* ---- conversion bar: no bar, so no text to look up --------------------------- */
MVBool ConversionBarIsActive(void) { return 0; }
MVStatus CvtGetTextForInstantLookup(MVXY, MVXY, char *, size_t, size_t *) { return MV_NOT_OK; }
MVStatus CvtGetSelectionForInstantLookup(char *, size_t, size_t *) { return MV_NOT_OK; }
/* ---- conversion: nothing to choose between yet ------------------------------- */
void DisambiguateThis(Wenjian *, const char *) {}
