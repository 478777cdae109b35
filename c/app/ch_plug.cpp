/*
** ch_plug.cpp: the application plugs the upper areas into the hooks of the
** lower ones.
**
** The lower areas never include the upper ones. Where they must still call
** up (base writing into a document, finding a dictionary's folder, showing
** a report, asking the quit question, telling the option windows of a
** change; drawing reaching the description engine, the documents' windows
** and the recent fonts; the text area repainting, asking, reading input and
** using the features; the shell starting and ending the program and
** reaching the features) they call through a hook, and every such hook is
** plugged here. Calls within one area are
** plain calls. A static initialiser does it, so the hooks are in place
** before main runs in every program that links the core (the program, the
** tests, the tools, the benchmarks): the core is linked whole, so this file
** is always part of it. Start-up then asks every module that owns hooks
** whether one it needs was left out (PlugCheckHooks), and stops, naming it,
** rather than run with a call that would quietly do nothing.
*/
#include "app/ch_cfgwin.h"
#include "app/ch_init.h"
#include "app/ch_menu.h"
#include "app/ch_plug.h"
#include "app/ch_quit.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "cards/ch_flasp.h"
#include "cave/ch_cave.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_band.h"
#include "dict/ch_bihua.h"
#include "dict/ch_ci.h"
#include "dict/ch_dict.h"
#include "dict/ch_dictwait.h"
#include "dict/ch_eng.h"
#include "dict/ch_feathook.h"
#include "dict/ch_inslook.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "dict/ch_uses.h"
#include "dict/ch_zilist.h"
#include "draw/ch_drawhook.h"
#include "draw/ch_pic.h"
#include "shell/ch_autorec.h"
#include "shell/ch_dilog.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_look.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_mouse.h"
#include "shell/ch_prog.h"
#include "shell/ch_pull.h"
#include "shell/ch_show.h"
#include "shell/ch_timer.h"
#include "shell/ch_tool.h"
#include "shell/ch_vis.h"
#include "text/ch_above.h"
#include "text/ch_file.h"
#include "text/ch_find.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_save.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "zdl/ch_zdlhook.h"
#include "zdl/ch_zz.h"

#include <cstdio>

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

/* The lower areas' questions, as the shell's dialogs of those buttons. */
static MVAnswer
askQuestion(MVQuestion question, Vindo *v, const char *line1, const char *line2)
{
  switch (question) {
  case MV_QUESTION_OK_STOP:
    return DialogOKStopVLongPrompt(v, line1, line2) == MV_OK ? MV_ANSWER_YES : MV_ANSWER_CANCEL;
  case MV_QUESTION_YES_NO_CANCEL: {
    MVKey key = DialogYesNoCancelLongPromptV(v, line1, line2);
    return key == 'y' ? MV_ANSWER_YES : key == 'n' ? MV_ANSWER_NO : MV_ANSWER_CANCEL;
  }
  case MV_QUESTION_UNSAVABLE: {
    MVKey key = DialogUnsavableLongPromptV(v, line1, line2);
    return key == 13 ? MV_ANSWER_YES : key == 'g' ? MV_ANSWER_GB18030 : key == 'c' ? MV_ANSWER_CODES : MV_ANSWER_CANCEL;
  }
  case MV_QUESTION_OK_CANCEL: break;
  }
  return DialogOKCancelVLongPrompt(v, line1, line2) == MV_OK ? MV_ANSWER_YES : MV_ANSWER_CANCEL;
}

/* ---- The text area's calls upward ---------------------------------------- */

static void
plugTextHooks(void)
{
  static const MVTextViewHooks view = {
    .showGetTitleX = ShowGetTitleX,
    .maximizeSubWindow = MaximizeSubWindow,
    .moveTitlebarDown = MoveTitlebarDown,
    .vvSetCurrent = VVSetCurrent,
    .showNavigationTools = ShowNavigationTools,
  };
  TextSetViewHooks(&view);
  static const MVTextJobHooks job = {
    .genericProgressWrapper = GenericProgressWrapper,
  };
  TextSetJobHooks(&job);
  static const MVTextInputHooks input = {
    .makeSureMirvakHasAWindow = MakeSureMirvakHasAWindow,
    .lookupSelection = LookupSelection,
  };
  TextSetInputHooks(&input);
  static const MVTextFeatureHooks feature = {
    .describeMirvakDataFile = DescribeMirvakDataFile,
  };
  TextSetFeatureHooks(&feature);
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
    .invalidateInstantLookup = InvalidateInstantLookupIfNecessary,
    .drawInstantLookup = DrawInstantLookup,
    .setInstantLookupString = InstantLookupSetCurrentString,
    .instantLookupGloss = InstantLookupGloss,
    .redoDictionaryWindows = RedoDictionaryWindows,
    .refreshZidianCustomization = RefreshZidianCustomizationWindowGlobal,
    .dragForZidianCustomization = DragForZidianCustomization,
    .listRecentVocabulary = ListRecentVocabulary,
    .lookupVocab = DictLookupVocabOrWait,
    .dictionaryWaitUpdate = DictWaitUpdate,
    .newWindowForUnparsedCommand = UUNewWindowForUnparsedCommand,
    .newWindowForParsedCommand = UUNewWindowForParsedCommand,
    .openHelpWindow = UUOpenHelpWindow,
    .openGlossWindow = UUOpenGlossWindow,
    .describeWowBand = OpenWindowToDescribeWowBand,
    .processButton = UUProcessButton,
    .isWord = isWord,
    .isDictionaryFile = isDictionaryFile,
    .getExpandedTitle = UUGetExpandedTitle,
    .toplessMoveToString = UUToplessMoveToString,
    .toplessEconomize = UUToplessEconomize,
    .pronounce = PronounceString,
    .stopPronouncing = StopPronouncingString,
    .continuePronouncing = ContinuePronouncingString,
    .disambiguate = DisambiguateThis,
    .conversionWrapUp = CvtWrapUp,
    .conversionBarIsOpen = CvtBarIsOpen,
    .numberLinesFromZero = MtcNumberLinesZero,
    .strokingBoxWindow = StrokingBoxWindow,
    .strokingBoxIsActive = StrokingBoxIsActive,
    .strokingBoxUnblink = StrokingBoxUnblinkWhileIdle,
    .recogBegin = RecogBegin,
    .recogCheckAutoOK = RecogCheckTimeForAutoOK,
    .menuCommand = DoMenuCommand,
    .lookupWordDialog = DoLookupWordDialog,
    .chooseSpecialConvertKey = ChooseSpecialConvertKey,
    .combineWindows = CombineAllWindows,
    .describeWindow = DescribeCurrentWindow,
  };
  ShellSetFeatureHooks(&features);
}

/* ---- The description engine the drawing area calls ------------------- */

static void
plugStrokes(void)
{
  static const MVStrokeHooks strokes = {
    .loadStore = ZZInitialize,
    .exists = ZinVarExistsInBinZDL,
    .newEmpty = NewEmptyMiaomiao,
    .newFromZinVar = NewMiaomiaoFromZinVar,
    .free = FreeMiaomiao,
    .fromXml = ConvertXmlStringToMiaomiao,
    .strokeCount = GetStrokeCountFromMiaomiao,
    .strokeMiaomiao = StrokeThisMiaomiao,
    .strokeZinVar = StrokeThisZinVar,
    .diagramWidth = StrokeDiagramWid,
    .drawDiagram = DrawStrokeDiagram,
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

static void
fontTaken(const char *path, MVBool hanzi)
{
  if (hanzi) InsertRecentHanziFont(path, 0);
  else InsertRecentPinyinFont(path, 0);
}

/* A picture is looked for first beside the file its document was read from:
** a file window's, or a flexible flashcard window's stack file. */
static const char *
pictureDocumentPath(Wenjian *w)
{
  const char *path = FileGetFullPath(w);
  if (path == nullptr || *path == 0) path = FlaspGetFullPath(w);
  return path != nullptr && *path != 0 ? path : nullptr;
}

static void
plugRender(void)
{
  static const MVRenderHooks render = {
    .codesRevealed = codesRevealed,
    .stacksShown = WjStacksAreShown,
    .shownIn = shownIn,
    .invalidateClocks = InvalidateAllClocks,
    .invalidatingClocksOnly = InvalidatingClocksOnly,
    .pressButton = UUProcessButton,
  };
  DrawSetRenderHooks(&render);
  DrawSetFontTaken(fontTaken);
  DrawSetOwnerWindow(GetMirvakWindow);
  PicSetDocumentPathFn(pictureDocumentPath);
}
/* What the reports take from the options and the folders. */
static MVBool sorryQuiet(void) { return CfgOptionQuiet(MV_ASK); }
static const char *sorryAutoRecoveryFile(void) { return CfgOptionAutoRecovery(MV_ASK) ? GetAutorecoveryPathname() : nullptr; }

/* ---- The features above the dictionaries -------------------------------- */

/* The option windows' commands, run in place from their buttons: one that
** opens an option window. */
#define OPEN_COMMAND(name, call)                                                     \
  static MVStatus name(MirvakEvent *, Wenjian *, const char *, const char *)        \
  {                                                                                  \
    call();                                                                          \
    return MV_OK;                                                                    \
  }
OPEN_COMMAND(XformsCommand, DoTransformationOptions)
OPEN_COMMAND(TbarCommand, DoToolbarOptions)
OPEN_COMMAND(DiccfgCommand, DoDictionaryOptions)

/* A button of an option window that acts on the window. */
#define WINDOW_COMMAND(name, call)                                                   \
  static MVStatus name(MirvakEvent *, Wenjian *w, const char *, const char *)       \
  {                                                                                  \
    if (!w) return MV_ERR_PARAM;                                                     \
    call(w);                                                                         \
    return MV_OK;                                                                    \
  }
WINDOW_COMMAND(TbardefCommand, ShowDefaultTools)
WINDOW_COMMAND(XfallCommand, ShowAllTransformations)
WINDOW_COMMAND(XfnoneCommand, ShowNoTransformations)
WINDOW_COMMAND(XfdefCommand, ShowDefaultTransformations)

/* A button of an option window with the option it sets as its argument. */
#define OPTION_COMMAND(name, call)                                                   \
  static MVStatus name(MirvakEvent *, Wenjian *w, const char *A, const char *)      \
  {                                                                                  \
    if (!w || !A) return MV_ERR_PARAM;                                               \
    call(w, A);                                                                      \
    return MV_OK;                                                                    \
  }
OPTION_COMMAND(DicoptCommand, DoDicOptCommand)
OPTION_COMMAND(AdvoptCommand, DoAdvOptCommand)
OPTION_COMMAND(TbaroptCommand, DoToolbarOptCommand)
OPTION_COMMAND(XfoptCommand, DoTransformationOptCommand)

static MVStatus RefillXforms(Wenjian *w) { RefreshTransformationOptionsWindow(w); return MV_OK; }
static MVStatus RefillTbar(Wenjian *w) { RefreshToolbarOptionsWindow(w); return MV_OK; }

/* The option windows' usages: their buttons run in place, and the two
** windows that stand open refill themselves where they stand. */
#define OPTIONS "option windows"
static const MVCommandOps xformsOps = {.inPlace = XformsCommand, .refill = RefillXforms},
                          tbarOps = {.inPlace = TbarCommand, .refill = RefillTbar},
                          diccfgOps = {.inPlace = DiccfgCommand}, tbardefOps = {.inPlace = TbardefCommand},
                          xfallOps = {.inPlace = XfallCommand}, xfnoneOps = {.inPlace = XfnoneCommand},
                          xfdefOps = {.inPlace = XfdefCommand}, dicoptOps = {.inPlace = DicoptCommand},
                          advoptOps = {.inPlace = AdvoptCommand}, tbaroptOps = {.inPlace = TbaroptCommand},
                          xfoptOps = {.inPlace = XfoptCommand};
static const MVUsageRecord optionUsages[] = {
    {.num = UU_XFORMS, .name = OPTIONS, .command = "xforms", .actsInPlace = 1, .commandOps = &xformsOps},
    {.num = UU_TBAR, .name = OPTIONS, .command = "tbar", .actsInPlace = 1, .commandOps = &tbarOps},
    {.num = UU_TBARDEF, .name = OPTIONS, .command = "tbardef", .actsInPlace = 1, .commandOps = &tbardefOps},
    {.num = UU_XFALL, .name = OPTIONS, .command = "xfall", .actsInPlace = 1, .commandOps = &xfallOps},
    {.num = UU_XFNONE, .name = OPTIONS, .command = "xfnone", .actsInPlace = 1, .commandOps = &xfnoneOps},
    {.num = UU_XFDEF, .name = OPTIONS, .command = "xfdef", .actsInPlace = 1, .commandOps = &xfdefOps},
    {.num = UU_ADVOPT, .name = OPTIONS, .command = "advopt", .actsInPlace = 1, .commandOps = &advoptOps},
    {.num = UU_DICOPT, .name = OPTIONS, .command = "dicopt", .actsInPlace = 1, .commandOps = &dicoptOps},
    {.num = UU_TBAROPT, .name = OPTIONS, .command = "tbaropt", .actsInPlace = 1, .commandOps = &tbaroptOps},
    {.num = UU_XFOPT, .name = OPTIONS, .command = "xfopt", .actsInPlace = 1, .commandOps = &xfoptOps},
    {.num = UU_DICCFG, .name = OPTIONS, .command = "diccfg", .actsInPlace = 1, .commandOps = &diccfgOps},
};
#undef OPTIONS

static void
registerFeatures(void)
{
  CardsRegisterUsages();
  CaveRegisterHooks();
  for (const MVUsageRecord &r : optionUsages) UURegisterUsage(&r);
}

static MVBool classicCardsOpen(void) { return SplashWindow() != nullptr; }

/* ---- The character descriptions ---------------------------------------- */

static void chooseFromList(const ZiNum *list, size_t count) { ChooseFromListOfHanzi(list, count); }

/* ---- Plugging in -------------------------------------------------------- */

static bool
plugHooks(void)
{
  static const MVDocHooks docs = {
    .temp = WjTemp,
    .append = WjAppend,
    .appendStr = WjAppendStr,
    .appendWithNewline = WjAppendWithNewline,
    .goToTop = WjGoToTop,
    .readLineAndMove = WjReadLineAndMove,
    .textGetPos = TwxtGetPos,
    .textNBytes = TwxtNBytes,
    .textSeekStart = TwxtSeekStart,
    .textSetPos = TwxtSetPos,
    .textInsert = TwxtInsert,
    .textRead = TwxtRead,
  };
  static const MVDictHooks dicts = {
    .dataFolderFound = InitializeXdic,
    .location = dictLocation,
    .folder = dictFolder,
    .readOnly = dictReadOnly,
    .open = dictOpen,
  };
  static const MVReportHooks reports = {
    .flushInput = MirvakFlushEvents,
    .ack = DialogAckV2,
    .ackAndStop = DialogAckAndStopReporting,
    .showRegexError = OpenRegexErrorWindow,
    .quitWithoutSaving = quitWithoutSaving,
    .ask = askQuestion,
    .choose = DialogChooseOneOf,
    .askLine = RoverEdit,
  };
  static const MVOptionHooks options = {
    .windowsChanged = RefreshDictOptsAndAdvOptsWindows,
    .serialPrefixChanged = ResetSerialNumberRandomizer,
  };
  HookSetDocuments(&docs);
  HookSetDictionaries(&dicts);
  HookSetReports(&reports);
  static const MVSaveDialogs saveDialogs = {
    .chooseWhere = [](const PlatFileFilter *filters, int n, int *fi, const char *defExt, char *path,
                      size_t pathSize) -> MVStatus {
      return MirdowsChooseFile(PLAT_FILE_SAVE, "Save As", filters, n, fi, defExt, path, pathSize);
    },
    .showSaving = DialogSavingV,
    .saved = DialogRestore,
  };
  SaveSetDialogs(&saveDialogs);
  static const MVSorrySources sorrySources = {
    .quiet = sorryQuiet,
    .stateFolder = GetStateDir,
    .autoRecoveryFile = sorryAutoRecoveryFile,
    .treeMessage = MirvakTreeGetErrorMessage,
  };
  SorrySetSources(&sorrySources);
  HookSetMayQuit(AppMayQuit);
  HookSetOptions(&options);
  static const MVFeatureHooks features = {
    .registerUsages = registerFeatures,
    .classicCardsOpen = classicCardsOpen,
    .appendFullForms = ConvertEcceJiantiziToFantizi,
    .standardForm = ZinStandardForm,
    .barActive = ConversionBarIsActive,
    .barTextAt = CvtGetTextForInstantLookup,
    .barSelection = CvtGetSelectionForInstantLookup,
  };
  ShellSetProgramHooks(MirvakInitialize, MirvakFinish);
  plugTextHooks();
  plugShellFeatures();
  plugStrokes();
  plugRender();
  UUSetFeatureHooks(&features);
  static const MVZdlHooks zdl = {
    .radicalStrokes = GetRadStrokesFromMiaomiao,
    .strokeCountCharacters = ZinArrayFromBihuaRecog,
    .chooseFromList = chooseFromList,
    .closeBar = CvtWrapUp,
  };
  ZdlSetHooks(&zdl);
  WjSetUsageCalls(UUAppend, UUIsTopless);
  WjWatchChanges(VVDocumentChanged); /* the shell repaints what documents announce */
  return true;
}

[[maybe_unused]] static const bool plugged = plugHooks();

/* ---- Start-up's check ---------------------------------------------------- */

/* Every module that owns hooks, asked for its first needed hook left
** unplugged. A module that gains hooks adds its question here. */
static const char *(*const hookQuestions[])(void) = {
    HookFirstUnplugged,         SorryFirstUnplugged, WjFirstUnplugged,  TextFirstUnplugged, DrawFirstUnplugged,
    PicFirstUnplugged,          ShellProgramFirstUnplugged, ShellFeaturesFirstUnplugged, UUFeaturesFirstUnplugged,
    ZdlFirstUnplugged,          SaveFirstUnplugged,         UUDispatcherFirstUnplugged,
};

const char *
PlugFirstUnpluggedHook(void)
{
  for (auto question : hookQuestions) {
    const char *name = question();
    if (name != nullptr) return name;
  }
  return nullptr;
}

void
PlugCheckHooks(void)
{
  const char *name = PlugFirstUnpluggedHook();
  if (name == nullptr) return;
  /* a hook left out would fail silently later (a picture beside its
  ** document never found); the program does not start that way */
  char msg[200];
  snprintf(msg, sizeof msg, "Hook not plugged: %s", name);
  MirvakFatalError(msg);
}
