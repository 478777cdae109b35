/*
** ch_init.cpp: the start-up and shutdown order.
**
** MirvakInitialize brings the modules up in the one order that works: the
** block store before any document, the first main window before the options
** are handed to the window code, the options before the data folder is
** searched, the data folder before the dictionaries and code tables are
** read, and fonts only once the window exists. MirvakFinish takes them down
** again, once per process, whether the user quit or the session ended.
** Called by the program entry (ch_mainwin); a step that the system cannot run
** without ends the process through the fatal error (ch_err).
*/
#include "app/ch_init.h"

#include "cards/ch_flasp.h"
#include "app/ch_plug.h"
#include "text/ch_recent_stuff.h"

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "shell/ch_autorec.h"
#include "shell/ch_mainwin.h"
#include "text/ch_clip.h"
#include "text/ch_filfo.h"
#include "shell/ch_show.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_qiang.h"
#include "text/ch_undo.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "shell/ch_dilog.h"
#include "shell/ch_curl.h"
#include "zdl/ch_zz.h"
#include "plat.h"

#include <cstdio>
#include <cstdlib>

/* Free bytes on the block file's volume: at or below the first the system
** cannot run, at or below the second the user is warned. */
#define MIN_FREE_BYTES_FATAL 99999ull
#define MIN_FREE_BYTES_WARN 1048575ull
/* A clock that says this year or earlier is surely wrong. */
#define YEAR_SURELY_WRONG 2015

static time_t (*clockForTests)(void);
static void (*initObserver)(const char *step);
static MVBool initialized;
static MVBool optionsRead; /* CfgInitialize ran: the options may be written back */
static MVBool finished;

void
MirvakSetClockForTests(time_t (*clockFn)(void))
{
  clockForTests = clockFn;
}

void
MirvakSetInitObserverForTests(void (*observer)(const char *step))
{
  initObserver = observer;
}

MVBool
MirvakFinished(void)
{
  return finished;
}

static void
Step(const char *name)
{
  if (initObserver) initObserver(name);
}

static time_t
Now(void)
{
  return clockForTests ? clockForTests() : time(nullptr);
}

/* Free bytes on the volume of the block file (the private per-user folder);
** 0 in *known when the figure cannot be had. */
static u64
BlockFileVolumeFreeBytes(MVBool *known)
{
  char folder[1024];
  u64 freeBytes = 0;
  *known = plat_special_folder(PLAT_FOLDER_RUNTIME, folder, sizeof folder) == MV_OK &&
           plat_free_space(folder, &freeBytes) == MV_OK;
  return freeBytes;
}

static void
CheckDateAndTime(void)
{
  time_t now = Now();
  struct tm local;
  if (now == (time_t)-1 || localtime_r(&now, &local) == nullptr) {
    SorryGenericWarning2("Warning: unable to get date and time.", nullptr);
    return;
  }
  int year = local.tm_year + 1900;
  if (year <= YEAR_SURELY_WRONG) {
    char text[101];
    snprintf(text, sizeof text, "Warning: this computer says the year is %d!", year);
    SorryGenericWarning2(text, "Suggestion: set the correct date and time.");
  }
}

void
MirvakInitialize(const char *appPath)
{
  if (initialized) return;
  initialized = 1;

  MirvakInstallNewHandler();
  PlugCheckHooks(); /* a hook the program needs left unplugged stops it here, named */
  Step("random");
  MirvakRandSeed((u32)Now()); /* the program's one generator (ch_sys) */
  Step("BlwckInitialize");
  BlwckInitialize();
  Step("MirvakTreeInitialize");
  MirvakTreeInitialize();

  Step("free space");
  MVBool known = 0;
  u64 freeBytes = BlockFileVolumeFreeBytes(&known);
  if (known && freeBytes <= MIN_FREE_BYTES_FATAL) MirvakFatalError("Disk Full");

  Step("LAInitialize");
  LAInitialize();
  UUInitialize(); /* documents extend endless lists through their usages */
  UndoInitialize();
  MovInitialize();
  Step("QiangNew");
  if (QiangNew() == nullptr) MirvakFatalError("QN");
  Step("CfgInitialize");
  CfgInitialize();
  optionsRead = 1;
  FFRegisterOptions(); /* options of the text modules without an initialiser of their own */
  ClipRegisterOptions();
  Step("InitializePath");
  InitializePath(appPath);
  ErrorLogWriteHeld(); /* reports made before the data folder was known */
  Step("DictInitialize");
  /* a dictionary another program is changing is waited for once the
  ** window shows, never before */
  DictInitializeBehindWindow();
  Step("FFInitialize");
  FFInitialize();
  Step("ShowInitialize");
  ShowInitialize();
  RecentListsInitialize();

  Step("low space warning");
  freeBytes = BlockFileVolumeFreeBytes(&known);
  if (known && freeBytes <= MIN_FREE_BYTES_WARN) {
    char text[128];
    snprintf(text, sizeof text, "Warning: only %lu bytes free on disk", (unsigned long)freeBytes);
    DialogAck(text);
  }

  Step("ClipFromOS");
  ClipFromOS();
  Step("date and time");
  CheckDateAndTime();
}

MVStatus
MirvakStartCore(u32 parts)
{
  MVStatus st = plat_init(nullptr, nullptr, (parts & CORE_DISPLAY) ? 0 : 1);
  if (st != MV_OK) return st;
  if (parts & CORE_PATH) {
    PathForget();
    InitializePath(nullptr);
  }
  if (parts & CORE_FRESH) SorryResetForTests(); /* also switches warnings on */
  if (parts & CORE_QUIET) TemporarilySetWarnings(0);
  if (parts & CORE_TREE) MirvakTreeInitialize();
  if ((parts & CORE_STORE) && (st = BlwckOpenStore()) != MV_OK) return st;
  if (parts & CORE_LINES) LAInitialize();
  if (parts & CORE_USAGES) UUInitialize();
  if (parts & CORE_DICT) DictInitialize();
  return MV_OK;
}

void
MirvakFinish(void)
{
  if (finished) return;
  finished = 1;

  Step("DeleteAutorecoveryFile");
  DeleteAutorecoveryFile();
  Step("CfgSetWinMaximized");
  /* the quit question took it before its closing hid the last main window */
  QiangRememberMaximized(QiangCurrent());
  Step("CfgFinish");
  /* an end that comes before the options were read (the display lost during
  ** start-up) must not write the built-in values over the user's */
  if (optionsRead) {
    /* Options (and the recent files kept with them) that cannot be written,
    ** as on a full disk, are said to a user who quits, who would lose them
    ** without a word otherwise; the old file stays as it was. */
    MVStatus st = CfgFinish();
    if (st != MV_OK && !ShellSessionEnding()) DialogAck2(CFG_NOT_SAVED, MVStatusMessage(st));
  }
  Step("DestroyRecogWindow");
  DestroyRecogWindow();
  Step("DestroyCvtWindow");
  DestroyCvtWindow();
  Step("DestroyStrokingBoxWindow");
  DestroyStrokingBoxWindow();
  Step("FlaspFinish");
  FlaspFinish(); /* the stacks' documents live in the block store */
  Step("MirCurlCleanup");
  MirCurlCleanup();
  Step("MirvakTreeFinish");
  MirvakTreeFinish();
  Step("BlwckFinish");
  ClipFinish(); /* the clipboard's texts live in the block store */
  BlwckFinish();
  Step("ZZFinish");
  ZZFinish();
  /* last, so that the reports of every step above are in */
  ErrorLogFinish();
}
