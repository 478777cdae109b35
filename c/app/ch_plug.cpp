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
#include "base/ch_hook.h"
#include "dict/ch_dict.h"
#include "shell/ch_autorec.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mainwin.h"
#include "text/ch_find.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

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
  return true;
}

[[maybe_unused]] static const bool plugged = plugHooks();
