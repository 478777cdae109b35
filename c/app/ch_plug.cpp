/*
** ch_plug.cpp: the application plugs the upper areas into the hooks of the
** lower ones.
**
** The lower areas never include the upper ones. Where they must still call
** up (base writing into a document, finding a dictionary's folder, showing
** a report, asking the quit question, telling the option windows of a
** change; the shell starting and ending the program) they call through a
** hook, and every such hook is plugged here. A static initialiser does it,
** so the hooks are in place before main runs in every program that links
** the core (the program, the tests, the tools, the benchmarks): the core is
** linked whole, so this file is always part of it.
*/
#include "app/ch_cfgwin.h"
#include "app/ch_init.h"
#include "app/ch_quit.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "cards/ch_flasp.h"
#include "cave/ch_cave.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_bihua.h"
#include "dict/ch_dict.h"
#include "dict/ch_feathook.h"
#include "shell/ch_autorec.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mainwin.h"
#include "text/ch_find.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "zdl/ch_zdlhook.h"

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

/* The option windows' commands by number. */
static const struct {
  UUsageNum num;
  MVCommandOps ops;
} optionCommands[] = {
    {UU_XFORMS, {.inPlace = XformsCommand, .refill = RefillXforms}},
    {UU_TBAR, {.inPlace = TbarCommand, .refill = RefillTbar}},
    {UU_DICCFG, {.inPlace = DiccfgCommand}},
    {UU_TBARDEF, {.inPlace = TbardefCommand}},
    {UU_XFALL, {.inPlace = XfallCommand}},
    {UU_XFNONE, {.inPlace = XfnoneCommand}},
    {UU_XFDEF, {.inPlace = XfdefCommand}},
    {UU_DICOPT, {.inPlace = DicoptCommand}},
    {UU_ADVOPT, {.inPlace = AdvoptCommand}},
    {UU_TBAROPT, {.inPlace = TbaroptCommand}},
    {UU_XFOPT, {.inPlace = XfoptCommand}},
};

static void
registerFeatures(void)
{
  CardsRegisterUsages();
  CaveRegisterHooks();
  for (const auto &c : optionCommands) UUSetCommandOps(c.num, &c.ops);
}

static MVBool classicCardsOpen(void) { return SplashWindow() != nullptr; }

/* ---- The character descriptions ---------------------------------------- */

static void chooseFromList(const ZiNum *list, size_t count) { ChooseFromListOfHanzi(list, count); }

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
  static const MVSorrySources sorrySources = {sorryQuiet, GetStateDir, sorryAutoRecoveryFile, MirvakTreeGetErrorMessage};
  SorrySetSources(&sorrySources);
  HookSetMayQuit(AppMayQuit);
  HookSetOptions(&options);
  static const MVFeatureHooks features = {
    registerFeatures, classicCardsOpen, ConvertEcceJiantiziToFantizi, ZinStandardForm,
    ConversionBarIsActive, CvtGetTextForInstantLookup, CvtGetSelectionForInstantLookup,
  };
  ShellSetProgramHooks(MirvakInitialize, MirvakFinish);
  UUSetFeatureHooks(&features);
  static const MVZdlHooks zdl = {GetRadStrokesFromMiaomiao, ZinArrayFromBihuaRecog, chooseFromList, CvtWrapUp};
  ZdlSetHooks(&zdl);
  return true;
}

[[maybe_unused]] static const bool plugged = plugHooks();
