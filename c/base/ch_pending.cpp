/*
** ch_pending.cpp: stand-ins for modules that are not built yet.
**
** Each block below belongs to one module and does the least it honestly can:
** nothing loaded, nothing found, "not available". None of them fakes a
** result. When a module lands, its block here is deleted (and its
** declarations move from ch_pending.h or stay in the subsystem header).
*/
#include "base/ch_pending.h"

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_zinum.h"
#include "cards/ch_flasp.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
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

/* ---- clipboard: the format is kept, but nothing is exchanged yet ---------- */
void ClipFromOS(void) {}
static MirvakFileFormat clipFormat = FF_UTF8;
static MVBool clipDisableUnicode;
MirvakFileFormat GetMirvakClipboardFormat(void) { return clipFormat; }

void
SetMirvakClipboardFormat(MirvakFileFormat ff)
{
  for (const MirvakFileFormat *f = FFListForClipboard(); ff && *f; f++)
    if (*f == ff) clipFormat = ff;
}

MirvakFileFormat
GetMirvakClipboardFormatAndDisableUnicode(MVBool *disabled)
{
  *disabled = clipDisableUnicode;
  return clipFormat;
}

void
SetMirvakClipboardFormatAndDisableUnicode(MirvakFileFormat ff, MVBool disable)
{
  SetMirvakClipboardFormat(ff);
  clipDisableUnicode = disable ? 1 : 0;
}

/* ---- progress dialogs: no worker thread or dialog yet, so every job runs
** at once on the calling thread and is never asked to stop ----------------- */
void
GenericProgressWrapper(void *info, MVBool, const char *, Vindo *, ProgressFn innerWorker, ProgressPercentFn,
                       ProgressFn, ProgressFn, ProgressFn)
{
  ProgressEventInfo pei;
  memset(&pei, 0, sizeof pei);
  pei.latestPercentage = 101;
  pei.info = info;
  pei.innerWorker = innerWorker;
  if (innerWorker) innerWorker(&pei);
  pei.finish = 1;
}

MVBool GenericProgressShouldStop(ProgressEventInfo *) { return 0; }

/* ---- pictures: no picture module yet, so no name is a picture's ---------- */
int PicFileType(const char *) { return 0; }

/* ---- Search Files: no search window yet to take a default format --------- */
void SearchFilesSetDefaultFormat(MirvakFileFormat) {}

/* ---- Chinese text conversion: the superscript digits --------------------- */
ZiNum
ConvertDigitToSuperscript(ZiNum zin)
{
  static const ZiNum sup[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
  return zin >= '0' && zin <= '9' ? sup[zin - '0'] : zin;
}

/* ---- auto-recovery: no file is written yet, so none is deleted or read --- */
void DeleteAutorecoveryFile(void) {}
void SuppressAutorecoveryDelete(void) {}
void OpenLeftoverAutorecoveryFile(void) {}

/* ---- HTTP client --------------------------------------------------------- */
void MirCurlCleanup(void) {}

/* ---- find and replace ---------------------------------------------------- */
void OpenRegexErrorWindow(void) {}

/* ---- event and key dispatch ---------------------------------------------- */
static MVBool activeApplication;

/* Of the main window's event handling only what reaches the other
** subsystems is here yet: the space key of a character entry opens the
** stroking box, a press may be a drag of the character-entry order, and keys
** nobody took go to the classic, then the flexible flashcards. */
MVStatus
HandleQiangEvent(MirvakEvent *e)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  if (e == nullptr || w == nullptr) return MV_NOT_OK;
  if (WEGetWhat(e) == MV_EV_MOUSE_DOWN) {
    MVXY x = 0, y = 0;
    WEGetXY(e, &x, &y);
    return DragForZidianCustomization(e, VVQiang(v), v, x, y);
  }
  if (WEGetWhat(e) != MV_EV_KEY_PRESSED) return MV_NOT_OK;
  MVKey key = WEGetKey(e);
  if (key == ' ' && UUNumber(w) == UU_ZI && !WjEditingIsEnabled(w, MV_ASK)) {
    UUsage *u = WjUse(w);
    ZiNum zin = UUKeyLength(u) ? GetZinFromZiKey(UUKey(u)) : 0;
    if (zin != 0) {
      StartStrokingBox(zin, 0);
      return MV_OK;
    }
  }
  if (HandleSplashKey(key) == MV_OK) return MV_OK;
  return HandleExtendedFlashKey(w, key);
}

/* The global command keys: Esc stops the pronunciation sequence. */
MVStatus
DoGlobal(MirvakEvent *, MVKey key)
{
  if (key == 27) StopPronouncingString();
  return MV_NOT_OK;
}
MVStatus HandleMouseRightDown(MirvakEvent *) { return MV_NOT_OK; }
void FixTheGrabber(void) {}
/* Until the command layer opens it as a help window: once per run, when no
** sub-window is current, the welcome document opens read-only. */
void
OpenWelcomeDocument(void)
{
  static MVBool didWelcome;
  if (didWelcome || VVCurrent() != nullptr) return;
  didWelcome = 1;
  VVOpenDataDocumentReadOnly(WelcomeFileName);
}
MVBool MirvakIsTheActiveApplication(MVBoolOp op) { return GetSetOrToggle(&activeApplication, op); }

void
MakeSureMirvakHasAWindow(void)
{
  if (QiangCurrent() == nullptr && QiangNew() != nullptr) ShowInitialize();
}

/* ---- menu commands and menus --------------------------------------------- */
void DoMenuCommand(MirvakEvent *, MVMenuCommand) {}
void MirvakRefreshMenu(void) {}

/* ---- application timer ----------------------------------------------------
** Of one tick's work only the deferred reports exist yet. */
void
MirvakDoTimerAction(void)
{
  SayIfSorry();
  StrokingBoxUnblinkWhileIdle();
  RecogCheckTimeForAutoOK();
  UUToplessEconomize(); /* endless lists that grew drop what lies far from view */
  ContinuePronouncingString();
}

/* ---- mouse tracking ------------------------------------------------------ */
void MirvakUpdateWaitingMouse(MirvakEvent *) {}
/* No tracking runs yet: a press is not followed. */
int32_t MirvakWaitForMouseUp(MirvakEvent *, MirvakMouseWaitFn, PlatWindow *, void *) { return 0; }

/* ---- opening files: no documents yet, so nothing opens ------------------- */
Wenjian *OpenFileInNewWindow(MirvakEvent *, const char *) { return nullptr; }
Wenjian *OpenUntitledFileWindow(void) { return nullptr; }

/* ---- own dialogs: none is ever open yet ---------------------------------- */
/* No question can be asked yet: the answer is Esc, as for a dismissed one. */
MVKey DialogYesNoCancelV(Vindo *, const char *, const char *) { return 27; }
/* No choice can be offered yet: nothing is chosen. */
void DialogChooseFromPopupV(Vindo *, const char *, int, const char *const *, u16 *, PopupCallback) {}
void DialogChooseFromPopupWithCheckbox(const char *, int, const char *const *, u16 *, const char *, MVBool, PopupCallback) {}
MVBool DialogExists(void) { return 0; }
void DialogRestore(void) {}
void DialogPinyin(DialogPinyinInfo *) {}
PlatWindow *MirvakDialogWindow(void) { return nullptr; }
void BringDialogWindowToFront(void) {}
void DialogSimulateEscKey(void) {}

/* ---- recent words and instant look-up -------------------------------------- */
void PrepareToCloseVocabularyWenjian(Wenjian *) {}
/* no look-up service yet: the pane shows its placeholder */
void DrawInstantLookup(Disco *d) { ShowDrawInstantLookupNothing(d); }
void InstantLookupSetCurrentString(const char *) {}

/* ---- save dispatch: no saver exists yet, so a save does not happen ------- */
/* No saver of files yet; a flexible flashcard stack saves itself, and the
** cave game is suspended before its document would be saved. */
MVStatus
SaveChanges(Wenjian *w, MVBool saveAs)
{
  if (IsFlashWindow(w)) return FlaspSave(w, saveAs, 0);
  if (w != nullptr && w == CaveWindow()) SuspendCaveAdventure(w);
  return MV_NOT_OK;
}

/* ---- opening files: no recent list yet ----------------------------------- */
void RememberRecentFileWhenClosing(Wenjian *) {}
const char *UntitledName(void) { return "Untitled"; }

/* ---- insertion point: not drawn yet --------------------------------------- */
void IPPaint(Disco *) {}
void IPInvalidate(Disco *) {}
void IPSolid(void) {}
void IPBlink(Disco *) {}
/* no dictionary data files are known yet, and no Kangxi radical table */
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

/* ---- recent lists: none is kept yet ---------------------------------------- */
void InsertRecentPinyinFont(const char *, int) {}
void InsertRecentHanziFont(const char *, int) {}
const char *GetRecentPinyinFontName(int) { return nullptr; }
const char *GetRecentHanziFontName(int) { return nullptr; }
void ClearOneRecentFontItem(int, const char *, MVBool, MVBool) {}
void DestroyRecogWindow(void) {}
void DestroyStrokingBoxWindow(void) {}
void CloseStrokingBoxIfOpen(void) {}

/* ---- conversion bar ------------------------------------------------------ */
void CvtWrapUp(void) {}
void CvtFinish(void) {}
void DestroyCvtWindow(void) {}

/* ---- dictionary windows, transformations and tools, as the options see them:
** nothing to rebuild, no transformations, no tools -------------------------- */

int NumTransformations(void) { return 0; }
MVBool IsTransformationHidden(int, MVBoolOp) { return 1; }
const char *TransformDescription(int) { return "-"; }

int NumTools(void) { return 0; }
int ToolIdentifierFromIndex(int) { return -1; }
MVBool IsToolHidden(int, MVBoolOp) { return 1; }
const char *GetToolDescriptionFromIdentifier(int) { return ""; }

/* ---- events and the mouse: the key state is the platform's; no mouth
** cursor and no pointer tracking yet (the popup goes to the corner) --------- */
MVBool EscapeKeyIsDown(void) { return plat_key_down(PLAT_KEY_ESCAPE); }
void MouseMouthShape(void) {}
void
LaoshuXY(PlatWindow *, MVXY *xp, MVXY *yp)
{
  *xp = 0;
  *yp = 0;
}

/* ---- transformations: the run's options travel as the job's own record, and
** the job runs inline like every progress job for now ---------------------- */
void
XformWrapper(XformOptions *xf, const char *, XformInnerWorker inner)
{
  GenericProgressWrapper(xf, 0, nullptr, nullptr, inner, nullptr, nullptr, nullptr, nullptr);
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

/* ---- pictures: none can be had yet ---------------------------------------- */
MVXYi PicWid(Disco *D, Wenjian *w, const char *tag) { (void)D; (void)w; (void)tag; return 50; }
void
DrawPic(Disco *D, Wenjian *w, const char *tag, MVXYi wid)
{
  (void)w;
  (void)tag;
  DrawHorizontalRule(D, wid);
}

/* ---- printing: colours are not printed until the print settings exist ---- */
MVBool ColorsArePrinted(MVBoolOp op) { (void)op; return 0; }



/* ---- documents: no file records, searches or clipboard yet ---------------- */
void FileFree(void *info) { MirvakFree(info); }
const char *FileGetFullPath(Wenjian *) { return nullptr; }
void SearchFree(void *search) { MirvakFree(search); }
MVStatus ClipCopyWenjianSelection(Wenjian *) { return MV_ERR_IMP_INC; }
MVStatus SearchFilomatic(const char *, Wenjian *) { return MV_ERR_IMP_INC; }
void SearchToggleSearchRegex(Wenjian *) {}
MVStatus SearchDictomatic(const char *, Wenjian *) { return MV_ERR_IMP_INC; }
/* no file can be opened into a window yet: the window closes again */
MVStatus DoUseFile(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseSearchFiles(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseSearchDicts(Wenjian *) { return MV_NOT_OK; }

/* ---- own dialogs: no one-line edit dialog yet, so none is answered; the
** long question is an OK/Cancel box of both lines --------------------------------------- */
void RoverInitialize(RoverDialog *rover) { if (rover) memset(rover, 0, sizeof *rover); }
void RoverEdit(RoverDialog *) {}
MVStatus
DialogOKCancelVLongPrompt(Vindo *, const char *question, const char *q2)
{
  std::string both = std::string(question ? question : "") + "\n" + (q2 ? q2 : "");
  return DialogOKCancel(both.c_str());
}

/* ---- help: no help window yet -------------------------------------------- */
void DoHelp(const char *, MVPathId, int) {}
void DoHtmlHelp(const char *) {}

/* ---- dictionary locations, keys and lists: no dictionary is read yet, so
** no key is known, nothing is found and no list grows ---------------------- */
const char *CZYDatabaseNameForLoc(int, MirDbLocation *) { return nullptr; }
MVBool DbLocationIsOriginal(MirDbLocation *) { return 1; }
MirDbLocation *GetCurrentDbLocForCZY(int) { return nullptr; }
int CzyFromUnum(UUsageNum) { return -1; }
MVBool KeyIsSerialNumberKey(const unsigned char *, MVTreeKeyLen) { return 0; }
MVStatus SerialNumberFromKey(const unsigned char *, MVTreeKeyLen, char *, size_t) { return MV_NOT_OK; }
MVStatus GetDictSingleArg(Wenjian *, char *, size_t) { return MV_NOT_OK; }
MVStatus GetPyZiSingleArg(Wenjian *, char *, size_t) { return MV_NOT_OK; }
int AbbrevGetArgs(Wenjian *, char (*)[61], int) { return 0; }
void FreeZinListInfo(void *info) { MirvakFree(info); }
MVStatus AppendCiStuff(Wenjian *) { return MV_NOT_OK; }
MVStatus DictAppendZinList(Wenjian *) { return MV_NOT_OK; }
MVStatus UUAppendZiFreqTopless(Wenjian *, int, double, const char *) { return MV_NOT_OK; }
MVStatus UUAppendZinumTopless(Wenjian *, int, double, const char *) { return MV_NOT_OK; }
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *, int, double, const char *, int, int) { return MV_NOT_OK; }
double ZifreqScrollbarPosition(Wenjian *) { return 0; }
double ZinumScrollbarPosition(Wenjian *) { return 0; }
double EngABCScrollbarPosition(Wenjian *) { return 0; }
double PyCiScrollbarPosition(Wenjian *) { return 0; }
Wenjian *LookupInBible(MirvakEvent *, Disco *, MVRow, const char *) { return nullptr; }
MVStatus GetUnihanDotZipProps(ZiNum) { return MV_ERR_IMP_INC; }
void ChooseSerialNumberPrefix(void) {}
MVStatus DoWebSearch(MirvakCommand *) { return MV_ERR_IMP_INC; }
void CustomizeZidianOrder(Wenjian *, const char *) {}
/* the dictionary builders: no entry or list can be built yet, so each
** window opened for one closes again */
MVStatus DoUseZi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZC(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBZ(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseCi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseEnglish(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZC1(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseCiFreq(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZiFreq(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZinumTopless(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseEngAbc(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUsePyCi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUsePyZi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBopomofo(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseTongXingCi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseTongYinCi(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseListCiSerial(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZiList(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseYinghan(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseCompat(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseDescribeAbbreviation(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseListAbbreviations(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseBZ_ZDL(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseKana(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZCN(Wenjian *) { return MV_NOT_OK; }
MVStatus DoUseZCPZ(Wenjian *) { return MV_NOT_OK; }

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
