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
#include "shell/ch_mswin.h"
#include "shell/ch_qiang.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_w.h"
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

/* ---- clipboard: nothing is cut, copied or pasted yet ---------------------- */
void ClipCut(void) {}
void ClipCopy(void) {}
size_t
ClipGetText(char *buf, size_t bufSize)
{
  if (buf && bufSize) buf[0] = 0;
  return 0;
}

/* ---- recent searches: none are kept yet ------------------------------------ */
const char *GetRecentSearch(int) { return nullptr; }
void InsertRecentSearch(const char *) {}
void ClearRecentSearches(void) {}

/* ---- help: no help pages can be shown yet ---------------------------------- */
void DoHtmlHelp(const char *) {}

/* ---- conversion bar: no conversion is available yet ------------------------- */
CvtResult
ConvertPinyinToHanzi(char *, size_t *, size_t *, size_t, MVBool *, CvtCallback, void *, MVBool)
{
  return CVT_CANCELLED;
}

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

MVStatus HandleQiangEvent(MirvakEvent *) { return MV_NOT_OK; }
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
void DisableMirvakMenu(void) {}
void RestoreMirvakMenu(void) {}
void PullEditingDialog(MVBool) {}
void PullSetDialogText(Twxt *) {}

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

/* ---- dictionaries ---------------------------------------------------- */
MirDbLocation *UUUDbLoc(UUsage *) { return nullptr; }
void UUSetDbLoc(UUsage *, MirDbLocation *) {}
/* ---- window usages: a first form of the record keeps its number only; no
** usage expands a title, extends a list, knows a file or a location ------- */
struct UUsage {
  UUsageNum num;
};
UUsage *
UUNew(void)
{
  UUsage *u = (UUsage *)MirvakAlloc(sizeof *u);
  if (u) u->num = UU_BLANK;
  return u;
}
void UUFree(UUsage *u) { MirvakFree(u); }
UUsageNum UUNumber(Wenjian *w) { return w && WjUse(w) ? WjUse(w)->num : UU_BLANK; }
void
UUChangeNum(Wenjian *w, UUsageNum n)
{
  if (w && WjUse(w)) WjUse(w)->num = n;
}
MVBool UUGetExpandedTitle(Wenjian *, char *, size_t) { return 0; }
MirDbLocation *UUDbLoc(Wenjian *) { return nullptr; }
MVBool UUIsTopless(Wenjian *) { return 0; }
double ToplessScrollbarPosition(Wenjian *) { return 0; }
void PrepareToCloseVocabularyWenjian(Wenjian *) {}
/* no look-up service yet: the pane shows its placeholder */
void DrawInstantLookup(Disco *d) { ShowDrawInstantLookupNothing(d); }
void InstantLookupSetCurrentString(const char *) {}

/* ---- save dispatch: no saver exists yet, so a save does not happen ------- */
MVStatus SaveChanges(Wenjian *, MVBool) { return MV_NOT_OK; }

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

/* ---- transformations: the worker runs inline through the progress
** wrapper, without a dialog -------------------------------------------------- */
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

/* ---- window usages: no usage records yet, so no arguments; the names of
** the two list commands the syllable window links to --------------------- */
const char *UUArg(UUsage *, int) { return nullptr; }
MVBool UUFull(UUsage *, MVBoolOp) { return 0; }

const char *
UUCommandName(UUsageNum u)
{
  return u == UU_TYCI ? "tyci" : u == UU_PYZI ? "pyzi" : "";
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

/* ---- window usages: no button command can be run yet ---------------------- */
MVStatus
UUProcessButton(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle)
{
  (void)e; (void)w; (void)command; (void)row; (void)triangle;
  return MV_NOT_OK;
}

/* ---- instant look-up: no pane follows the mouse yet; the inhibition is
** only remembered -------------------------------------------------------- */
static MVBool instantLookupInhibited;
MVBool InstantLookupIsInhibited(MVBoolOp op) { return GetSetOrToggle(&instantLookupInhibited, op); }
