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
#include "base/ch_zinum.h"
#include "shell/ch_dilog.h"

#include "cards/ch_flasp.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_band.h"
#include "dict/ch_dict.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_font.h"
#include "shell/ch_mswin.h"
#include "zdl/ch_zz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/* ---- main windows ---------------------------------------------------------
** A first form: a main window is its OS window. The last one closed is
** hidden and kept as the spare that the next QiangNew shows again. */
struct Qiang {
  PlatWindow *osWin;
  Disco *disco; /* draws into osWin; owned */
  MVBool instantLookupOn; /* the look-up pane is shown */
  MVBool active;
  MVBool resizedBefore, movedBefore;
  MVStructReady ready;
};
static std::vector<Qiang *> qiangs;
static Qiang *qiangCurrent;
static Qiang *qiangHidden;

Qiang *
QiangNew(void)
{
  if (qiangHidden) {
    Qiang *q = qiangHidden;
    qiangHidden = nullptr;
    qiangs.push_back(q);
    qiangCurrent = q;
    OSWinBringToFront(q->osWin);
    return q;
  }
  Qiang *q = (Qiang *)MirvakAlloc(sizeof *q);
  if (q == nullptr) {
    SorryGenericWarning("QiangNew 1");
    return nullptr;
  }
  PlatWindow *prev = qiangCurrent ? qiangCurrent->osWin : nullptr;
  q->osWin = CreateNewQiangOSWin(prev);
  if (q->osWin == nullptr) {
    MirvakFree(q);
    SorryGenericError("QiangNew osWin");
    return nullptr;
  }
  /* The first main window's text size is index 8: rows of 38 pixels. */
  q->disco = NewDisco(BodyColor(), 38);
  if (q->disco == nullptr) {
    plat_window_destroy(q->osWin);
    MirvakFree(q);
    SorryGenericWarning("QiangNew 2");
    return nullptr;
  }
  DiscoSetWindow(q->disco, q->osWin);
  DiscoSetQiang(q->disco, q);
  q->ready = MV_READY;
  /* the first window of the run shows the look-up pane; later ones copy the
  ** current one */
  q->instantLookupOn = qiangCurrent ? qiangCurrent->instantLookupOn : 1;
  qiangs.push_back(q);
  qiangCurrent = q;
  if (prev) plat_window_show(q->osWin, plat_window_show_state(prev) == PLAT_SHOW_MAXIMIZED ? PLAT_SHOW_MAXIMIZED : PLAT_SHOW_NORMAL);
  return q;
}

Qiang *QiangCurrent(void) { return qiangCurrent; }
Qiang *QiangFirst(void) { return qiangs.empty() ? nullptr : qiangs.front(); }

Qiang *
QiangNext(Qiang *q)
{
  for (size_t i = 0; q && i + 1 < qiangs.size(); i++)
    if (qiangs[i] == q) return qiangs[i + 1];
  return nullptr;
}

MVBool
QiangInstantLookupIsOn(Qiang *q, MVBoolOp op)
{
  return MV_CHECK_READY(q, "ch_pending") ? GetSetOrToggle(&q->instantLookupOn, op) : 0;
}

void QiangSetCurrent(Qiang *q) { if (MV_CHECK_READY(q, "ch_pending")) qiangCurrent = q; }
MVBool QiangIsActiveOSWin(Qiang *q, MVBoolOp op) { return MV_CHECK_READY(q, "ch_pending") ? GetSetOrToggle(&q->active, op) : 0; }

Qiang *
GetQiangFromOSWin(PlatWindow *osWin)
{
  for (Qiang *q : qiangs)
    if (q->osWin == osWin) return q;
  return nullptr;
}

PlatWindow *QiangOSWin(Qiang *q) { return MV_CHECK_READY(q, "ch_pending") ? q->osWin : nullptr; }
Disco *QiangDisco(Qiang *q) { return MV_CHECK_READY(q, "ch_pending") ? q->disco : nullptr; }

PlatWindow *
GetMirvakWindow(void)
{
  if (qiangCurrent) return qiangCurrent->osWin;
  return qiangHidden ? qiangHidden->osWin : nullptr;
}

/* The flag's value, then sets it. */
static MVBool
TakeFirstTime(MVBool *flag)
{
  MVBool was = *flag;
  *flag = 1;
  return was;
}

MVBool QiangResizedBefore(Qiang *q) { return MV_CHECK_READY(q, "ch_pending") ? TakeFirstTime(&q->resizedBefore) : 0; }
MVBool QiangMovedBefore(Qiang *q) { return MV_CHECK_READY(q, "ch_pending") ? TakeFirstTime(&q->movedBefore) : 0; }

/* Closes a main window without sub-windows; the last one becomes the spare
** unless its OS window is gone. */
static void
QiangCloseFirstForm(Qiang *q)
{
  for (size_t i = 0; i < qiangs.size(); i++)
    if (qiangs[i] == q) qiangs.erase(qiangs.begin() + (long)i);
  if (qiangCurrent == q) qiangCurrent = qiangs.empty() ? nullptr : qiangs.front();
  if (qiangs.empty() && !plat_window_gone(q->osWin)) {
    qiangHidden = q;
    plat_window_show(q->osWin, PLAT_SHOW_HIDE);
  } else { /* a window destroyed from outside is no spare: it cannot be shown again */
    plat_window_destroy(q->osWin);
    FreeDisco(q->disco);
    q->ready = MV_FREED;
    MirvakFree(q);
  }
}

/* ---- window layout ------------------------------------------------------- */
void
ShowInitialize(void)
{
  /* Sizes and menus come with the layout module; the colours read their
  ** options and the desktop's button colours, the fonts open; the first
  ** main window is shown as made. */
  ColorInitialize();
  FontInitialize();
  if (qiangCurrent) plat_window_show(qiangCurrent->osWin, PLAT_SHOW_NORMAL);
}
void ShowInitializeDimensions(Qiang *) {}
void RememberUserChosenQiangXYWH(PlatWindow *) {}
static const int32_t noPlaceKept[4] = {0, 0, 0, 0};
const int32_t *Show_xywh(void) { return noPlaceKept; }
MVXY MirvakCurrentRequiredHeight(Disco *) { return 64; /* no sub-windows yet */ }

/* ---- painting ------------------------------------------------------------ */
void DrawQiang(Disco *) {}

void
DrawQiangPlain(PlatWindow *osWin)
{
  Qiang *q = GetQiangFromOSWin(osWin);
  MVRect all;
  if (q == nullptr || !DiscoTargetBounds(q->disco, &all)) return;
  DiscoPaintBegin(q->disco);
  DiscoFillMVRect(q->disco, &all, &BodyColor()[1]);
  DiscoPaintEnd(q->disco);
}

/* ---- event and key dispatch ---------------------------------------------- */
static MVBool activeApplication;

MVStatus HandleQiangEvent(MirvakEvent *) { return MV_NOT_OK; }
MVStatus HandleMouseRightDown(MirvakEvent *) { return MV_NOT_OK; }
void FixTheGrabber(void) {}
void OpenWelcomeDocument(void) {}
MVBool MirvakIsTheActiveApplication(MVBoolOp op) { return GetSetOrToggle(&activeApplication, op); }

void
MakeSureMirvakHasAWindow(void)
{
  if (qiangCurrent == nullptr && QiangNew() != nullptr) ShowInitialize();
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
  ContinuePronouncingString();
}

/* ---- mouse tracking ------------------------------------------------------ */
void MirvakUpdateWaitingMouse(MirvakEvent *) {}
/* No tracking runs yet: a press is not followed. */
int32_t MirvakWaitForMouseUp(MirvakEvent *, MirvakMouseWaitFn, PlatWindow *, void *) { return 0; }

/* ---- opening files: no documents yet, so nothing opens ------------------- */
Wenjian *OpenFileInNewWindow(MirvakEvent *, const char *) { return nullptr; }
Wenjian *OpenUntitledFileWindow(void) { return nullptr; }

/* ---- sub-windows: a main window has none yet, so nothing is unsaved ------ */
MVStatus VVSaveAllNoClose(Qiang *) { return MV_OK; }
void VVCloseAllNoSave(Qiang *) {}

MVStatus
VVSaveAndCloseAll(Qiang *q)
{
  /* with its (no) sub-windows closed, the main window closes too */
  if (q) QiangCloseFirstForm(q);
  return MV_OK;
}

MVStatus EnlargeWindowWithThisTitle(const char *) { return MV_NOT_OK; }
MVStatus MaximizeSubWindow(Vindo *) { return MV_NOT_OK; }
void InvalidateVindo(Wenjian *) {}

/* ---- line array: documents have none yet, so the top line is the first --- */
u32 LAPaginate(Wenjian *) { return 0; }
void LAGoNthLine(Wenjian *, u32) {}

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

/* ---- dictionaries ---------------------------------------------------- */
MirDbLocation *UUUDbLoc(UUsage *) { return nullptr; }
void UUSetDbLoc(UUsage *, MirDbLocation *) {}
/* ---- instant look-up: nothing is remembered yet ------------------------- */
void InstantLookupSetCurrentString(const char *) {}
/* no window usages yet: every document is a blank one */
UUsageNum UUNumber(Wenjian *) { return UU_BLANK; }
/* no dictionary data files are known yet, and no Kangxi radical table */
ZiNum NthKXRadical(int) { return ZI_NONE; }
void UUChangeNum(Wenjian *, UUsageNum) {}

Wenjian *UULookupVocab(MirvakEvent *, Disco *, MVRow, const char *, int) { return nullptr; }
Wenjian *UUNewWindowForUnparsedCommand(Disco *, MVRow, UUsageNum, const char *, MirvakEvent *) { return nullptr; }

/* ---- character descriptions ---------------------------------------------- */
/* the stroking engine is not built yet: nothing can be drawn from strokes */
MVStatus StrokeThisMiaomiao(Disco *, Miaomiao *, MVBitmap *, MVXY, MVXY, MVXY, MVXY, Yanse, int32_t, MVBool)
{
  return MV_NOT_OK;
}
/* the stroking box is not built yet: nothing opens */
void StartStrokingBox(ZiNum, VarSel) {}
/* its options are not kept yet: the thickness is unset and strokes are black */
int GetStrokingThickness(void) { return 0; }
MirvakRGB StrokingForegroundRGB(void) { return 0; }
MVStatus StrokeMiaomiaoText(Miaomiao *, Wenjian *, int, MVBool, int32_t, MVOutlineData *, MVBool) { return MV_NOT_OK; }
MVStatus StrokeMiaomiaoRangeInBitmap(Miaomiao *, MVBitmap *, MVXY, MVXY, MVXY, MVBool, int32_t, MVBool, size_t, size_t)
{
  return MV_NOT_OK;
}

/* ---- stroke outline geometry: not built yet, so no radius is known ------- */
void CalculateStrokeRadii(i32 *, const i16 *, MVXYi, size_t, MVBool) {}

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
void RedoDictionaryWindows(void) {}

int NumTransformations(void) { return 0; }
MVBool IsTransformationHidden(int, MVBoolOp) { return 1; }
const char *TransformDescription(int) { return "-"; }

int NumTools(void) { return 0; }
int ToolIdentifierFromIndex(int) { return -1; }
MVBool IsToolHidden(int, MVBoolOp) { return 1; }
const char *GetToolDescriptionFromIdentifier(int) { return ""; }
void ShowAllToolbars(void) {}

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

/* ---- window usages: no usage records yet, so no arguments; the names of
** the two list commands the syllable window links to --------------------- */
const char *UUArg(UUsage *, int) { return nullptr; }
MVBool UUFull(UUsage *, MVBoolOp) { return 0; }

const char *
UUCommandName(UUsageNum u)
{
  /* the names the entry and list buttons carry, as the command table has them */
  switch (u) {
  case UU_TYCI: return "tyci";
  case UU_PYZI: return "pyzi";
  case UU_CI: return "ci";
  case UU_TXCI: return "txci";
  case UU_CISER: return "ciser";
  case UU_PYCI: return "pyci";
  case UU_ZC_PY: return "zcpy";
  case UU_ENG: return "eng";
  case UU_ENGABC: return "engalpha";
  case UU_YINGHAN: return "yh";
  case UU_FILE: return "f";
  case UU_COPY: return "copy";
  case UU_COPY_CLOSE: return "copyclose";
  case UU_WEBSEARCH: return "websearch";
  case UU_SEARCH_FILES: return "searchfiles";
  case UU_SEARCH_DICTS: return "searchdicts";
  default: return "";
  }
}

/* ---- lists, recent words, form copies, usage keys: not built yet --------- */
void SummarizeList(Wenjian *) {}
Wenjian *UUNewWindowForParsedCommand(Disco *, MVRow, MirvakCommand *) { return nullptr; }
void ListGradedWordLists(void) {}
void CannotEditListShowDialog(void) { DialogAck("Lists cannot be edited."); }
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *, int, double, const char *, int, int) { return MV_NOT_OK; }
void RememberRecentVocabulary(const char *) {}
void ConvertEcceJiantiziToFantizi(Wenjian *w, BandToken *b, const char *) { AppendWithoutBrackets(w, b->content); }
/* no usage records yet: no key is kept and no position remembered */
unsigned char *UUKey(UUsage *) { return nullptr; }
void UUSetKeyLength(UUsage *, MVTreeKeyLen) {}
MVTreeKeyLen UUKeyLength(UUsage *) { return 0; }
void UUSetFilePos(UUsage *, int64_t) {}

/* ---- own dialogs: no one-line edit dialog yet, so none is accepted -------- */
void DialogEditLine(const char *, const char *, EditLineCallback, void *) {}

/* ---- painting: no clock-only pass exists yet ------------------------------ */
MVBool InvalidatingClocksOnly(void) { return 0; }
void InvalidateAllClocks(void) {}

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

/* ---- window usages: no button command can be run yet ---------------------- */
MVStatus
UUProcessButton(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle)
{
  (void)e; (void)w; (void)command; (void)row; (void)triangle;
  return MV_NOT_OK;
}

