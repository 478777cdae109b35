/*
** ch_plug.cpp: the application plugs the upper areas into the hooks of the
** lower ones.
**
** The lower areas never include the upper ones. Where they must still call
** up (base writing into a document, finding a dictionary's folder, showing
** a report, asking the quit question, telling the option windows of a
** change; drawing reaching the description engine, the documents' windows
** and the recent fonts; the shell starting and ending the program and
** reaching the features) they call through a hook, and every such hook is
** plugged here. A static initialiser does it, so the hooks are in place
** before main runs in every program that links the core (the program, the
** tests, the tools, the benchmarks): the core is linked whole, so this file
** is always part of it.
*/
#include "app/ch_cfgwin.h"
#include "app/ch_init.h"
#include "app/ch_menu.h"
#include "app/ch_quit.h"
#include "base/ch_hook.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "dict/ch_inslook.h"
#include "dict/ch_pin.h"
#include "draw/ch_drawhook.h"
#include "shell/ch_autorec.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_qiang.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_find.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

/* ---- Dictionary locations --------------------------------------------- */

static MVDictLocation *
dictLocation(const char *name, UUsage *u)
{
  MirDbLocation *loc = u != nullptr ? UUUDbLoc(u) : nullptr;
  if (loc == nullptr) {
    loc = GetDictionaryFileLocationFromName(name);
    if (u != nullptr && loc != nullptr) UUSetDbLoc(u, loc);
  }
  return (MVDictLocation *)loc;
}

static const char *dictFolder(MVDictLocation *loc) { return ((MirDbLocation *)loc)->path; }
static MVBool dictReadOnly(MVDictLocation *loc) { return ((MirDbLocation *)loc)->readOnly; }

static FILE *
dictOpen(MVDictLocation *loc, const char *name, const char *mode)
{
  return OpenFileFromDbLoc((MirDbLocation *)loc, name, mode);
}

/* ---- Reports ------------------------------------------------------------ */

static void
quitWithoutSaving(void)
{
  SuppressAutorecoveryDelete();
  ReallyQuitMirvak();
}

/* ---- The features the shell calls ------------------------------------- */

static MVBool
isWord(const ZiNum *zins, size_t count)
{
  return CiaAskIndex(zins, count, nullptr) == vocabStatusFound;
}

static MVBool isDictionaryFile(Wenjian *w) { return UUDbLoc(w) != nullptr; }

static void
plugShellFeatures(void)
{
  static const MVShellFeatureHooks features = {
    InvalidateInstantLookupIfNecessary, DrawInstantLookup, InstantLookupSetCurrentString, InstantLookupGloss,
    InstantLookupIsInhibited,
    RedoDictionaryWindows, RefreshZidianCustomizationWindowGlobal, DragForZidianCustomization, ListRecentVocabulary,
    UULookupVocab, UUNewWindowForUnparsedCommand, UUNewWindowForParsedCommand, UUOpenHelpWindow, UUOpenGlossWindow,
    OpenWindowToDescribeWowBand, UUProcessButton, isWord, isDictionaryFile, UUGetExpandedTitle,
    UUIsTopless, UnumIsList, UUToplessMoveToString, ToplessScrollbarPosition, UUToplessEconomize,
    PronounceString, StopPronouncingString, ContinuePronouncingString,
    DisambiguateThis, CvtWrapUp, CvtBarIsOpen, MtcNumberLinesZero,
    StrokingBoxWindow, StrokingBoxIsActive, StrokingBoxUnblinkWhileIdle, RecogBegin, RecogCheckTimeForAutoOK,
    DoMenuCommand, DoLookupWordDialog, ChooseSpecialConvertKey, CombineAllWindows, DescribeCurrentWindow,
  };
  ShellSetFeatureHooks(&features);
}

/* ---- The description engine the drawing area calls ------------------- */

static void
plugStrokes(void)
{
  static const MVStrokeHooks strokes = {
    ZZInitialize, ZinVarExistsInBinZDL, NewEmptyMiaomiao, NewMiaomiaoFromZinVar, FreeMiaomiao,
    ConvertXmlStringToMiaomiao, GetStrokeCountFromMiaomiao, StrokeThisMiaomiao, StrokeThisZinVar,
    StrokeDiagramWid, DrawStrokeDiagram,
  };
  DrawSetStrokeHooks(&strokes);
}

/* ---- What the markup renderer asks of documents and windows ------------ */

static MVBool codesRevealed(Wenjian *w) { return WjCodesAreRevealed(w, MV_ASK); }

static MVShownIn
shownIn(Wenjian *w)
{
  Vindo *v = WjVindo(w);
  Qiang *q = v ? VVQiang(v) : nullptr;
  if (q == nullptr) return SHOWN_NOWHERE;
  if (QiangVCurrentMaybeNULL(q) != v) return SHOWN_BEHIND;
  if (q == QiangCurrent() && QiangIsActiveOSWin(q, MV_ASK) && !DialogExists()) return SHOWN_FOCUSED;
  return SHOWN_CURRENT;
}

static MVBool confirm(const char *question) { return DialogOKCancel(question) == MV_OK; }

static void
fontTaken(const char *path, MVBool hanzi)
{
  if (hanzi) InsertRecentHanziFont(path, 0);
  else InsertRecentPinyinFont(path, 0);
}

static void
plugRender(void)
{
  static const MVRenderHooks render = {
    codesRevealed, WjStacksAreShown, shownIn, confirm, InvalidateAllClocks, InvalidatingClocksOnly, UUProcessButton,
  };
  DrawSetRenderHooks(&render);
  DrawSetFontTaken(fontTaken);
}

/* ---- Plugging in -------------------------------------------------------- */

static bool
plugHooks(void)
{
  static const MVDocHooks docs = {
    WjTemp, WjAppend, WjAppendStr, WjAppendWithNewline, WjGoToTop, WjReadLineAndMove,
    TwxtGetPos, TwxtNBytes, TwxtSeekStart, TwxtSetPos, TwxtInsert, TwxtRead,
  };
  static const MVDictHooks dicts = {InitializeXdic, dictLocation, dictFolder, dictReadOnly, dictOpen};
  static const MVReportHooks reports = {
    MirvakFlushEvents, DialogAck2, DialogAckAndStopReporting, OpenRegexErrorWindow, quitWithoutSaving,
  };
  static const MVOptionHooks options = {RefreshDictOptsAndAdvOptsWindows, ResetSerialNumberRandomizer};
  HookSetDocuments(&docs);
  HookSetDictionaries(&dicts);
  HookSetReports(&reports);
  HookSetMayQuit(AppMayQuit);
  HookSetOptions(&options);
  ShellSetProgramHooks(MirvakInitialize, MirvakFinish);
  plugShellFeatures();
  plugStrokes();
  plugRender();
  return true;
}

[[maybe_unused]] static const bool plugged = plugHooks();
