/*
** ch_mainwin.cpp: program entry, single instance and the main window procedure.
**
** MirvakMain reads the command line ("/?", "/P", "/L phrase" or a file's
** path), keeps the program to one running copy (a second start hands its
** argument, a path made absolute, to the running copy through the
** platform's instance socket and ends with exit code 210, before it ever
** opens the display; a start that can neither take the instance lock nor
** reach its holder ends with 211 and never runs beside it), runs the
** start-up order (app/ch_init, through the program hooks), starts the 250 ms application timer and runs the
** message loop until the quit message. The running copy looks for a file it
** is given, its own or handed over, so a missing one is reported where the
** user looks.
** WndProc, the procedure of every main window, turns platform messages into
** MirvakEvents for the dispatchers. This module also owns main window
** creation and the placement of a new one beside the last, and MirdowsBox,
** the plain message box; the small calls on OS windows are ch_oswin's, and
** the placement kept in the options is applied by ch_show.
**
** Session end: the platform turns SIGTERM and SIGHUP into PM_ENDSESSION
** (one that comes during start-up waits for the main window, and boxes open
** meanwhile end unanswered); MirvakFinish then runs once and the loop ends
** with exit code 0. When the news comes through a loop that runs inside the
** handling of another message (a box, a file chooser, a question, the turns
** of a long job), every loop ends first, each running job stopped and its
** worker joined, and the finish runs once the program's own loop has
** returned: the code that ran those loops goes on after them, on documents,
** indexes and a block store that must still be there. A main window
** destroyed from outside is closed as by the user, so the last one gone ends
** the program through the same quit.
*/
#include "shell/ch_mainwin.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_sys.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_autorec.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_mouse.h"
#include "shell/ch_pull.h"
#include "shell/ch_sbar.h"
#include "shell/ch_show.h"
#include "shell/ch_timer.h"
#include "shell/ch_vis.h"
#include "shell/ch_do.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

static const char commandLineHelp[] =
    "mirvak [pathname | /P | /L phrase | /?]\nStarts Mirvak, or switches to it.\n"
    "Optional parameters (specify one only):\npathname = load file from full path pathname\n"
    "/P = paste contents of clipboard\n/L phrase = look up the specified phrase\n"
    "/? = just display this help\n";
/* The same, as Linux programs answer --help. */
static const char optionHelp[] =
    "Usage: mirvak [OPTION] [FILE | /P | /L PHRASE]\n"
    "Starts Mirvak, or hands the argument to the copy already running.\n"
    "\n"
    "  FILE              open the file in a new window\n"
    "  /P                paste the clipboard into a new window\n"
    "  /L PHRASE         look the phrase up in the dictionaries\n"
    "  -h, --help, /?    show this help and end\n"
    "      --version     show the version and end\n"
    "      --headless    run without a display\n"
    "  --                what follows is a file's name, even if it starts with \"-\"\n";

#define APP_TIMER_ID 1u
#define APP_TIMER_MS 250u
#define TIMER_TICKS_SKIPPED 10   /* the first ticks after start do nothing */
#define NEW_WINDOW_OFFSET 24     /* a new main window's offset from the previous one */

static MVBool appTimerRunning;
static uint8_t timerTicks;       /* counts the skipped start-up ticks */
static MVBool instantLookupOK;   /* set once the start-up ticks are over */
static MVBool inTimerWork;       /* keeps timer work from nesting */
static MVBool inClose;           /* keeps close handling from nesting */
/* While the finish runs: its last box (options that could not be written)
** runs a loop, in which a second start would otherwise be taken and its
** file opened in a copy that is ending. */
static MVBool finishing;
/* The finish has run: the index engine, the block store and the documents
** in it are gone, and what is still queued is dropped unanswered. */
static MVBool finished;

static MVBool busyPainting;      /* a main window is painting */
static int32_t xywhRestored[4];  /* client area of the last main window sized while restored */

/* ---- Small window calls --------------------------------------------- */

void
MirdowsBox(const char *utf8Text)
{
  plat_message_box(nullptr, "Mirvak", utf8Text ? utf8Text : "", PLAT_MB_OK);
}

void
MessageBoxLastError(const char *prefix)
{
  char text[501];
  snprintf(text, sizeof text, "%s\nGetLastError=%ld", prefix ? prefix : "", (long)errno);
  MirdowsBox(text);
}

/* ---- Main window creation and placement ----------------------------- */

/* Places a new main window after its predecessor, or sizes a first one for
** small screens. */
static void
PlaceNewQiangOSWin(PlatWindow *win, PlatWindow *prev)
{
  i32 screenW = 0, screenH = 0;
  plat_screen_size(&screenW, &screenH);
  MVXY ncW = 0, ncH = 0;
  WindowWidthHeightMinusClient(win, &ncW, &ncH);

  if (prev) {
    MVRect prevFrame = {}, prevOwn = {}, prevClient = {};
    MVXY prevNcW = 0, prevNcH = 0;
    if (plat_window_get_frame_rect(prev, &prevFrame) != MV_OK || plat_window_get_placement(prev, &prevOwn) != MV_OK ||
        plat_window_get_client_rect(prev, &prevClient) != MV_OK)
      return;
    WindowWidthHeightMinusClient(prev, &prevNcW, &prevNcH);
    MVXY clientW = xywhRestored[2], clientH = xywhRestored[3];
    if (clientW <= 0 || clientH <= 0) {
      clientW = prevClient.w;
      clientH = prevClient.h;
    }
    MVXY outerW = prevNcW + clientW, outerH = prevNcH + clientH;
    MVXY dx = 0, dy = 0;
    if (prevFrame.x + outerW + NEW_WINDOW_OFFSET < screenW) dx = NEW_WINDOW_OFFSET;
    if (prevFrame.y + outerH + NEW_WINDOW_OFFSET < screenH) dy = NEW_WINDOW_OFFSET;
    /* The new window's menu bar and frame are not known until it is laid
    ** out and framed, so it is given the predecessor's own placement
    ** (menu bar included, frame left out) moved and resized: its client
    ** area then becomes the remembered one once they are known. */
    MVRect r = {prevOwn.x + dx, prevOwn.y + dy, clientW + std::max<MVXY>(0, prevOwn.w - prevClient.w),
                clientH + std::max<MVXY>(0, prevOwn.h - prevClient.h)};
    plat_window_set_placement(win, &r, 0);
    return;
  }

  if (screenH <= 479) return;
  MVRect frame = {}, client = {};
  if (plat_window_get_frame_rect(win, &frame) != MV_OK || plat_window_get_client_rect(win, &client) != MV_OK)
    return;
  MVXY outerW = frame.w, outerH = frame.h;
  MVBool changed = 0;
  if (client.h <= 499) {
    outerH = frame.h - client.h + 500;
    if (outerH > screenH) outerH = screenH;
    changed = 1;
  }
  if (outerW <= 599 && screenW > 639) {
    outerW = 600;
    changed = 1;
  }
  if (changed) plat_window_move(win, (screenW - outerW) / 2, (screenH - outerH) / 2, outerW - ncW, outerH - ncH, 0);
}

PlatWindow *
CreateNewQiangOSWin(PlatWindow *prev)
{
  /* placed by the OS, then moved below; the size an OS gives a new window:
  ** three quarters of the screen */
  i32 screenW = 0, screenH = 0;
  plat_screen_size(&screenW, &screenH);
  PlatWindow *win = OSWinCreate("Mirvak Quorvel", -1, -1, screenW > 0 ? screenW * 3 / 4 : 640,
                                screenH > 0 ? screenH * 3 / 4 : 480, nullptr, PLAT_WIN_ACCEPT_DROPS, WndProc, 0);
  if (win == nullptr) {
    char text[64];
    snprintf(text, sizeof text, "Failed to create window: %ld", (long)errno);
    MirdowsBox(text);
    return nullptr;
  }
  PullAttachMenuBar(win);
  PlaceNewQiangOSWin(win, prev);
  OSWinSetCategory(win, OSWIN_CATEGORY_QIANG);
  return win;
}

#define FIRST_ROW_HEIGHT 38 /* text size 8 */

Qiang *
QiangNew(void)
{
  Qiang *q = QiangTakeSpare();
  if (q) {
    UpdateQiangOSWinTitle(q);
    OSWinBringToFront(QiangOSWin(q));
    return q;
  }
  q = QiangMake();
  if (q == nullptr) {
    SorryGenericWarning("QiangNew 1");
    return nullptr;
  }
  Qiang *prevQ = QiangCurrent();
  MVXYi rowhi = FIRST_ROW_HEIGHT;
  PlatWindow *pred = nullptr;
  if (prevQ && QiangDisco(prevQ)) {
    rowhi = QiangDisco(prevQ)->rowhi;
    pred = QiangOSWin(prevQ);
  }
  Disco *D = NewDisco(BodyColor(), rowhi);
  if (D == nullptr) {
    QiangDiscard(q);
    SorryGenericWarning("QiangNew disco");
    return nullptr;
  }
  QiangAdopt(q, D);
  PlatWindow *win = CreateNewQiangOSWin(pred);
  if (win == nullptr) {
    QiangDiscard(q);
    SorryGenericError("QiangNew osWin");
    return nullptr;
  }
  DiscoSetWindow(D, win);
  QiangList(q);
  /* start-up lays the first window out again once the options are read */
  ShowInitializeDimensions(D);
  if (pred)
    plat_window_show(win, GetOSWinShowState(pred) == PLAT_SHOW_MAXIMIZED ? PLAT_SHOW_MAXIMIZED : PLAT_SHOW_NORMAL);
  return q;
}

void
QiangResetForTests(void)
{
  while (QiangFirst()) {
    Qiang *q = QiangFirst();
    VVCloseAllNoSave(q); /* may close q itself */
    if (QiangFirst() == q) QiangClose(q);
    if (QiangFirst() == q) break; /* its sub-windows stayed: left as it is */
  }
  QiangFreeSpare();
}

/* ---- Acting on the argument ----------------------------------------- */

/* "/P": a new window, editable, holding the clipboard (read from the desktop
** when another program owns it), shown from its start. */
void
PasteInNewWindow(void)
{
  Wenjian *w = ShellFeatures()->newWindowForUnparsedCommand(nullptr, -3, UU_NO_OPERATION, nullptr, nullptr);
  if (w == nullptr) return;
  WjEditingIsEnabled(w, MV_SET_TRUE);
  DoEdit(w, MV_KEY_PASTE);
  WjSetHighlightRange(w, 0, 0);
  LAGoRow(w, 0, 0);
  InvalidateVindo(w);
}

/* The current document's selection, offered as the desktop's primary
** selection after a key or a click changed it (codes kept as a copy keeps
** them). */
static void
OfferSelection(void)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  if (w == nullptr) return;
  MVBool all = WjCodesAreRevealed(w, MV_ASK);
  ClipOfferSelection(WjText(w), all || CfgOptionCopyWowCodes(MV_ASK), all || CfgOptionCopyOtherCodes(MV_ASK));
}

void
DoLookupWord(const char *utf8Word)
{
  MVBool adjacent = CfgOptionLookupAdjacent(MV_ASK);
  CfgOptionLookupAdjacent(MV_SET_TRUE);
  ShellFeatures()->lookupVocab(nullptr, nullptr, -3, utf8Word, -1);
  CfgOptionLookupAdjacent(adjacent ? MV_SET_TRUE : MV_SET_FALSE);
}

/* ---- Dropped files ------------------------------------------------------ */

/* The files of a drop are opened one at a time, each in a step of its own
** from the program's loop (a MV_MSG_DROP_STEP posted to the current main
** window), so that what comes meanwhile (the end of the session, a quit, a
** key, a paint) is seen between two files, however many were dropped; Esc
** stops what is left of the drop. A file is opened as every other way of
** opening one does: a file already shown is brought forward. While the
** program is too busy to open a file (a dialog is up), the drop waits, and
** looks again on a timer of the main window's. A main window that goes
** with the step or the timer of a drop hands it on to the next. */
#define DROP_TIMER_ID 5u
#define DROP_TIMER_MS 100u

static std::vector<std::string> dropsLeft; /* the names still to open, in order */
static size_t dropNext;                    /* the next of dropsLeft to open */
static PlatWindow *dropStepFor;            /* the window a MV_MSG_DROP_STEP is on its way to, or null */
static PlatWindow *dropTimerOn;            /* the window whose timer the drop waits for, or null */

static MVBool DropsLeft(void) { return dropNext < dropsLeft.size(); }

static void
StopDropTimer(void)
{
  if (dropTimerOn != nullptr) plat_kill_timer(dropTimerOn, DROP_TIMER_ID);
  dropTimerOn = nullptr;
}

static void
ForgetDrops(void)
{
  dropsLeft.clear();
  dropNext = 0;
  StopDropTimer();
}

static void
PostDropStep(void)
{
  PlatWindow *to = GetMirvakWindow();
  dropStepFor = to != nullptr && plat_post_message(to, MV_MSG_DROP_STEP, 0, 0, nullptr) == MV_OK ? to : nullptr;
}

/* The path that a line of a drop's list names: a name the list could not
** carry as it stands (one holding a line feed) comes as its file:// URI,
** escaped; any other line is the path itself. Empty for a URI that is not
** well formed. */
static std::string
DroppedPath(const std::string &line)
{
  static const char uri[] = "file://";
  std::string path;
  if (line.compare(0, sizeof uri - 1, uri) != 0) return line;
  if (!UnescapeBytes(line.substr(sizeof uri - 1), &path) || path.find('\0') != std::string::npos) return "";
  return path;
}

/* Opens the next file of the drop and has the one after it opened in a step
** of its own; while the program is too busy to open one, the drop waits. */
static void
OpenNextDropped(void)
{
  if (finishing || finished || !DropsLeft()) {
    ForgetDrops();
    return;
  }
  if (MirvakIsTooBusyToOpenFile()) {
    PlatWindow *on = GetMirvakWindow();
    if (dropTimerOn == nullptr && on != nullptr && plat_set_timer(on, DROP_TIMER_ID, DROP_TIMER_MS) == MV_OK)
      dropTimerOn = on;
    return;
  }
  StopDropTimer();
  std::string path = DroppedPath(dropsLeft[dropNext++]);
  if (!path.empty()) OpenFileInNewWindow(nullptr, path.c_str());
  if (!DropsLeft()) ForgetDrops();
  else if (dropStepFor == nullptr) PostDropStep();
}

/* The step of a drop that came to its window. */
static void
DropStep(void)
{
  dropStepFor = nullptr;
  if (dropTimerOn == nullptr) OpenNextDropped();
}

/* Main window win goes: a step of the drop on its way to it, or the timer
** the drop waits for, goes on in the next main window. */
static void
DropWindowGone(PlatWindow *win)
{
  if (win != dropStepFor && win != dropTimerOn) return;
  if (win == dropStepFor) dropStepFor = nullptr;
  if (win == dropTimerOn) dropTimerOn = nullptr;
  PlatWindow *next = GetMirvakWindow();
  if (!DropsLeft() || next == nullptr || next == win) ForgetDrops();
  else if (dropStepFor == nullptr && dropTimerOn == nullptr) PostDropStep();
}

void
DoDropFiles(PlatWindow *win, const char *paths)
{
  if (DialogExists()) DialogCancel(); /* a drop cancels an open dialog as Esc does */
  std::string all = paths ? paths : "";
  std::vector<std::string> elsewhere; /* names of files on other computers */
  for (size_t start = 0, end; start < all.size(); start = end + 1) {
    end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string one = all.substr(start, end - start);
    if (one.empty()) continue;
    /* the list holds a local file's path, or its file:///-URI; a file://
    ** URI that names another computer is no file of this one */
    if (one.compare(0, 7, "file://") == 0 && one.compare(0, 8, "file:///") != 0) elsewhere.push_back(one);
    else dropsLeft.push_back(one);
  }
  if (!elsewhere.empty()) {
    char what[160];
    if (elsewhere.size() == 1)
      snprintf(what, sizeof what, "Not opened: the file dropped is on another computer:");
    else
      snprintf(what, sizeof what, "Not opened: %zu files dropped are on other computers, the first:", elsewhere.size());
    SorryGenericWarning2(what, elsewhere[0].c_str());
  }
  /* a drop under way goes on with these after its own */
  if (dropStepFor == nullptr && dropTimerOn == nullptr) OpenNextDropped();
  plat_window_invalidate(win, nullptr);
}

static MVBool
StartsWithLookup(const char *arg)
{
  return strncasecmp(arg, "/L ", 3) == 0;
}

/* The first file that pattern matches; empty when none. */
static std::string
FirstMatch(const std::string &pattern)
{
  std::string found;
  glob_t g = {};
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
  globfree(&g);
  return found;
}

/* The file named by an absolute path from the command line: the path as
** given, or without the blanks at its end (GivenFileName), when that
** exists, else the first match of it as a pattern; empty (after recording
** "File not found:") when nothing matches. The running copy does this for a
** second start's argument too, so a missing file is reported where the user
** looks, as on a first start. */
static std::string
FindArgumentFile(const std::string &path)
{
  /* longer than the OS takes: no look can tell, and the opener says why */
  if (path.size() >= MV_FILE_PATH_MAX) return path;
  MVBool exists = 0;
  std::string name = GivenFileName(path, &exists);
  if (exists) return name;
  std::string found = FirstMatch(path);
  if (found.empty() && name != path) found = FirstMatch(name);
  if (found.empty()) SorryFileNotFound(name.c_str());
  return found;
}

/* Acts on a command-line or handed-over argument: "/P", "/L phrase", or an
** absolute path. */
static void
ActOnArgument(const std::string &arg)
{
  if (arg.empty()) return;
  /* tests follow what is acted on through MIRVAK_TRACE_ARGUMENTS */
  const char *trace = getenv("MIRVAK_TRACE_ARGUMENTS");
  MVBool paste = strcasecmp(arg.c_str(), "/P") == 0;
  if (paste || StartsWithLookup(arg.c_str())) {
    if (trace) fprintf(stderr, "mirvak: argument: %s\n", arg.c_str());
    if (paste) PasteInNewWindow();
    else DoLookupWord(arg.c_str() + 3);
  } else {
    std::string file = FindArgumentFile(arg);
    if (trace && !file.empty()) fprintf(stderr, "mirvak: argument: %s\n", file.c_str());
    if (!file.empty()) OpenFileInNewWindow(nullptr, file.c_str());
  }
}

/* The absolute form of a path (the current folder is prepended to a relative
** one); empty when the current folder cannot be had. */
static std::string
AbsolutePath(const std::string &path)
{
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd;
  char *here = getcwd(nullptr, 0);
  if (here == nullptr) return std::string();
  cwd = here;
  free(here);
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + path;
}

/* The argument from the command line ("--headless" left out): "/P",
** "/L " + phrase, an absolute path (not yet looked for, nor trimmed: the
** running copy does that), or empty. After "--" every word is a name. */
static std::string
DecideArgument(int argc, char **argv)
{
  std::vector<const char *> args;
  MVBool names = 0;
  for (int i = 1; i < argc; i++) {
    if (!names && strcmp(argv[i], "--") == 0) names = 1;
    else if (names || strcmp(argv[i], "--headless") != 0) args.push_back(argv[i]);
  }
  if (args.empty()) return std::string();
  const char *first = args[0];
  if (strcasecmp(first, "/P") == 0) return "/P";
  if (strcasecmp(first, "/L") == 0 || StartsWithLookup(first)) {
    /* "/L phrase" may come as one argument or split by the shell */
    std::string phrase = strcasecmp(first, "/L") == 0 ? "" : first + 3;
    for (size_t i = 1; i < args.size(); i++) phrase += (phrase.empty() ? "" : " ") + std::string(args[i]);
    return "/L " + phrase;
  }
  /* a name of blanks and tabs alone is no name */
  std::string path = first;
  if (path.find_first_not_of(" \t") == std::string::npos) return std::string();
  return AbsolutePath(path);
}

/* ---- The program's start and end ------------------------------------ */

/* The start-up order and the shutdown live above the shell; the
** application plugs them in. */
static void (*startHook)(const char *appPath);
static void (*finishHook)(void);

void
ShellSetProgramHooks(void (*start)(const char *appPath), void (*finish)(void))
{
  startHook = start;
  finishHook = finish;
}


const char *
ShellProgramFirstUnplugged(void)
{
  if (startHook == nullptr || finishHook == nullptr) return "ShellSetProgramHooks";
  return nullptr;
}

static void
programStart(const char *appPath)
{
  startHook(appPath);
}

static void
programFinish(void)
{
  finishHook();
}

/* ---- Quitting ------------------------------------------------------- */

/* The session ended while a loop inside the handling of a message ran (a
** question's, a chooser's, a job's): the program finishes once the
** program's own loop has returned. */
static MVBool finishAfterLoop;
/* The program's own loop is handing a message to its procedure. */
static MVBool mainLoopDispatching;
static MVBool sessionEnding; /* set for good by EndOfSession */

MVBool
ShellSessionEnding(void)
{
  return sessionEnding;
}

static void
StopAppTimer(void)
{
  if (appTimerRunning) plat_kill_timer(nullptr, APP_TIMER_ID);
  appTimerRunning = 0;
}

/* The finish, once no more hand-overs are taken: a second start then waits
** for the lock, and runs itself once this copy has ended. */
static void
FinishTakingNoHandovers(void)
{
  plat_instance_stop_listening();
  finishing = 1;
  programFinish();
  finishing = 0;
  finished = 1;
}

void
ReallyQuitMirvak(void)
{
  StopAppTimer();
  FinishTakingNoHandovers();
  plat_post_quit(0);
}

/* The end of the session (SIGTERM, SIGHUP, the display gone): nobody is
** there to answer a question, so unsaved work goes into the auto-recovery
** copy, written now and kept for the next start, before the finish. With
** later set, the finish itself waits for the program's own loop (a loop of
** a box, a chooser, a question or a job still stands on the state it would
** take down), and the copy is written again then. */
static void
EndOfSession(MVBool later)
{
  sessionEnding = 1;
  StopAppTimer();
  KeepAutorecoveryForNextStart();
  if (later) {
    plat_instance_stop_listening();
    finishAfterLoop = 1;
  } else {
    FinishTakingNoHandovers(); /* once for the whole process */
  }
}

/* Whether the message being handled came through a loop that runs inside
** the handling of another message (a box's, a chooser's, a question's, a
** long job's turns), or through one of the start-up, before the program's
** own loop runs: whoever ran that loop goes on once it has ended. */
static MVBool
HandledInsideALoop(void)
{
  return plat_dispatch_depth() > (mainLoopDispatching ? 1 : 0);
}

/* The finish of an end of the session that came inside a loop, once the
** program's own loop has returned: what the code after those loops did
** (a save it went on with, the text a stopped job left, a leftover copy
** opened during the start-up) goes into the copy kept for the next start. */
static void
FinishAfterTheLoops(void)
{
  if (finished) return; /* the end came during a quit's own finish */
  KeepAutorecoveryForNextStart();
  programFinish();
  finished = 1;
}

/* The display went away: the platform calls this from wherever it learned
** so and ends the process once it returns. */
static void
EndWithoutDisplay(void)
{
  EndOfSession(0);
}

/* ---- The main window procedure -------------------------------------- */

static void
DoAppTimerTick(void)
{
  if (!instantLookupOK) {
    if (++timerTicks >= TIMER_TICKS_SKIPPED) instantLookupOK = 1;
    return;
  }
  if (inTimerWork || busyPainting) return;
  inTimerWork = 1;
  MirvakDoTimerAction();
  inTimerWork = 0;
}

static void
DoHandover(PlatWindow *win, const char *text)
{
  if (finishing) return; /* taken just before the finish began: nobody can act on it now */
  OSWinBringToFront(win);
  if (text && *text) {
    if (DialogExists()) DialogCancel(); /* cancels an open dialog as Esc does */
    ActOnArgument(text);
  }
  plat_window_invalidate(win, nullptr);
}

static void
DoClose(PlatWindow *win)
{
  if (inClose) return;
  inClose = 1;
  if (DialogExists()) DialogCancel();
  if (GetOSWinShowState(win) == PLAT_SHOW_MINIMIZED) plat_window_show(win, PLAT_SHOW_NORMAL);
  Qiang *q = GetQiangFromOSWin(win);
  /* closing the last main window may quit: its state, while still shown */
  if (q != nullptr && QiangFirst() == q && QiangNext(q) == nullptr) QiangRememberMaximized(q);
  if (VVSaveAndCloseAll(q) != MV_OK) {
    /* The close was refused (Cancel, or a save that failed). When another
    ** client destroyed the OS window, the documents left in it would be
    ** shown nowhere: a new main window takes them, and the dead one goes. */
    if (!plat_window_gone(win) || !QiangExists(q) || VVMoveAllIntoNewQiang(q) == nullptr)
      plat_window_invalidate(win, nullptr);
  } else if (QiangCurrent() == nullptr) {
    if (CfgOptionQuitIfCloseLastWin(MV_ASK) && IsItOkayToQuitNow())
      ReallyQuitMirvak();
    else
      MakeSureMirvakHasAWindow();
  }
  inClose = 0;
}

static void
DoSize(PlatWindow *win, PlatMsg *msg)
{
  Qiang *q = GetQiangFromOSWin(win);
  /* a window being made is not a main window yet: the size it has before it
  ** is placed is no size a main window was given */
  if (q && msg->wparam == PLAT_SHOW_NORMAL) {
    if (QiangResizedBefore(q)) RememberUserChosenQiangXYWH(win);
    OSWinGetXYWH(win, xywhRestored);
  }
  if (q) {
    ShowInitializeDimensions(QiangDisco(q));
    RaiseBottomWindowIfMust(QiangDisco(q));
    plat_window_invalidate(win, nullptr);
  }
}

static void
DoPaint(PlatWindow *win)
{
  if (busyPainting) {
    SorryGenericWarning("PaintQiang busyPainting");
    return;
  }
  if (GetQiangFromOSWin(win) == nullptr) {
    SorryGenericError("GetQiangFromOSWin == NULL in PaintQiang");
    return;
  }
  /* the whole client area is drawn into the window's kept surface, which
  ** the back end then presents at once */
  Disco *D = QiangDisco(GetQiangFromOSWin(win));
  busyPainting = 1;
  D->dirtyRect = MVRect{};
  DiscoPaintBegin(D);
  DrawQiang(D);
  DiscoPaintEnd(D);
  busyPainting = 0;
}

/* A translated event, by kind. */
static void
DispatchEvent(PlatWindow *win, MirvakEvent *e)
{
  if (GetOSWinShowState(win) == PLAT_SHOW_MINIMIZED) {
    if (e->what == MV_EV_DRAW) plat_window_validate(win);
    return;
  }
  switch (e->what) {
  case MV_EV_KEY_PRESSED:
    ShellFeatures()->conversionWrapUp();
    KeyPressedFlagForLookup(MV_SET_TRUE);
    HandleQiangEvent(e);
    OfferSelection(); /* Shift and the arrows, or Select All */
    break;
  case MV_EV_MOUSE_DOWN:
    ShellFeatures()->conversionWrapUp();
    HandleQiangEvent(e);
    break;
  case MV_EV_MOUSE_RIGHT_DOWN:
    ShellFeatures()->conversionWrapUp();
    HandleMouseRightDown(e);
    break;
  case MV_EV_MOUSE_MOVED:
    if (GetQiangFromOSWin(win) == nullptr)
      SorryGenericError("GetQiangFromOSWin == NULL in WndProc (WM_MOUSEMOVE)");
    else
      HandleQiangEvent(e);
    break;
  case MV_EV_MOUSE_DRAGGED: MirvakUpdateWaitingMouse(e); break;
  case MV_EV_DRAW: DoPaint(win); break;
  case MV_EV_COMMAND:
    if (e->pullCommand != 0) {
      ShellFeatures()->conversionWrapUp();
      ShellFeatures()->menuCommand(e, e->pullCommand);
      OfferSelection(); /* Edit > Select All */
    }
    break;
  default: break;
  }
}

/* ---- The wheel ------------------------------------------------------ */

#define WHEEL_NOTCH 120              /* a turn of one notch */
#define WHEEL_ROWS_PER_NOTCH 3       /* the desktop keeps no setting of its own */
#define WHEEL_MOST (WHEEL_NOTCH * 1000) /* a turn, and what is kept, counted at most as this */

static i32 wheelDelta; /* what the turns over vPrev left over, opposite to their sign */
static Vindo *vPrev;   /* the sub-window the last turn scrolled; only compared */

/* A wheel turn scrolls the sub-window under the pointer (else the current
** one) a notch's rows for each whole notch, towards the start for a turn
** away from the user. Turns smaller than a notch (a touchpad's, a fine
** wheel's) add up until they make one, and what a scroll leaves over is
** kept for the next turn over the same sub-window; a turn over another one
** starts afresh. A turn with Shift or Ctrl held is not the program's: it
** scrolls nothing. */
static void
DoMouseWheel(PlatWindow *win, const PlatMsg *msg)
{
  if (msg->mods & (PLAT_MOD_SHIFT | PLAT_MOD_CTRL)) return;
  Qiang *q = GetQiangFromOSWin(win);
  Disco *D = q ? QiangDisco(q) : nullptr;
  if (D == nullptr) return;
  Vindo *v = nullptr;
  MVRow row = YRow(D, msg->y);
  if (msg->x >= 0 && msg->x <= D->frameRightX && msg->y >= 0 && row <= MaxTitlebarRow(D)) v = VVRowOwner(D, row);
  if (v == nullptr) v = VVCurrent();
  if (v == nullptr) return;
  if (v != vPrev) {
    wheelDelta = 0;
    vPrev = v;
  }
  wheelDelta = std::clamp(wheelDelta - std::clamp(msg->wheel, -WHEEL_MOST, WHEEL_MOST), -WHEEL_MOST, WHEEL_MOST);
  if (wheelDelta > -WHEEL_NOTCH && wheelDelta < WHEEL_NOTCH) return;
  MVRow rows = VVCountRows(v);
  if (rows <= 0) return;
  int perNotch = std::clamp(WHEEL_ROWS_PER_NOTCH, 1, std::max(1, (int)rows - 1));
  WheelMouseUpDown(v, wheelDelta / WHEEL_NOTCH * perNotch);
  wheelDelta %= WHEEL_NOTCH;
}

/* While an own dialog is open only sizing, painting, closing, activation and
** a second start's hand-over reach the main window (the hand-over was
** acknowledged to the second start, so it cancels the dialog and is acted
** on; the focus that comes or goes while a dialog is open, even one not shown
** yet, must still mark the window active or inactive, since no second
** notice comes once the dialog is gone), a drop, which cancels the dialog
** as Esc does and then opens its files, and the step of a drop, which
** waits for the dialog itself; menu commands
** and typed characters go on to the dialog. A left press grabs characters
** into the dialog (MouseDownWhileDialogOpen); the drags, the release and a
** lost capture that end such a grab go on as usual, and so do plain moves,
** which show the grabber over the documents. The rest is dropped (so no
** timer work is done). */
static MVBool
HeldBackByDialog(PlatWindow *win, PlatMsg *msg)
{
  if (!DialogExists()) return 0;
  switch (msg->kind) {
  case PM_LBUTTONDOWN:
  case PM_LBUTTONDBLCLK: {
    MirvakEvent e;
    if (GetOSWinShowState(win) != PLAT_SHOW_MINIMIZED && TranslateWindowsMessageIntoMirvakEvent(&e, msg) == MV_OK)
      MouseDownWhileDialogOpen(&e);
    return 1;
  }
  case PM_CLOSE: return DialogDeferCloseRequest(win); /* kept until the question is answered */
  case PM_LBUTTONUP:
  case PM_MOUSEMOVE:
  case PM_CAPTURELOST:
  case PM_SIZE:
  case PM_PAINT:
  case PM_ACTIVATE:
  case PM_DESTROY:
  case PM_CREATE:
  case PM_ENDSESSION:
  case PM_QUERYENDSESSION:
  case MV_MSG_DICT_WAIT:
  case MV_MSG_DROP_STEP: /* waits for the dialog itself */
  case PM_DROPFILES:
  case MV_MSG_HANDOVER: return 0;
  case PM_COMMAND:
  case PM_CHAR: {
    PlatWindow *dialog = MirvakDialogWindow();
    if (dialog == nullptr) return 1;
    if (msg->kind == PM_CHAR && plat_active_window() == win) plat_window_activate(dialog);
    PlatMsg copy = *msg;
    copy.win = dialog;
    copy.text = nullptr;
    plat_send_message(dialog, &copy);
    return 1;
  }
  default: return 1;
  }
}

/* While a file chooser is up the main windows take no input, as the OS's
** owned windows take none behind its modal dialogs: a key, click, command
** or close would act on a document the chooser was opened for (a Save As
** would then write whatever replaced it). Painting, sizing, timers and the
** session's messages go on; files dropped meanwhile close the chooser as Esc
** does and are opened after it (see plat_gtk's box loop). */
static MVBool
HeldBackByFileChooser(PlatMsg *msg)
{
  if (!MirdowsInFileDialog(MV_ASK)) return 0;
  switch (msg->kind) {
  case PM_CLOSE:
  case PM_KEYDOWN:
  case PM_CHAR:
  case PM_LBUTTONDOWN:
  case PM_LBUTTONDBLCLK:
  case PM_RBUTTONDOWN:
  case PM_MOUSEWHEEL:
  case PM_COMMAND: return 1;
  default: return 0;
  }
}

static void
DoActivate(PlatWindow *win, MVBool activated)
{
  Qiang *q = GetQiangFromOSWin(win);
  if (q) {
    if (activated) QiangSetCurrent(q);
    QiangIsActiveOSWin(q, activated ? MV_SET_TRUE : MV_SET_FALSE);
  }
  if (activated) BringDialogWindowToFront();
  plat_window_invalidate(win, nullptr);
}

/* The smallest size the user may give a main window from its frame: 64
** pixels wide, and tall enough for a row for each sub-window and the look-up
** pane's rows (never more than the screen holds below the window's frame).
** Smaller, the sub-windows would be squeezed out of it, and the keys typed
** there would go nowhere. Kept after each message, since documents opened or
** closed, the pane and the text size change it. */
static void
KeepMinimumSize(PlatWindow *win)
{
  Qiang *q = GetQiangFromOSWin(win);
  if (q == nullptr || QiangDisco(q) == nullptr) return;
  MVXY ncW = 0, ncH = 0;
  WindowWidthHeightMinusClient(win, &ncW, &ncH);
  MVXY h = MirvakCurrentRequiredHeight(QiangDisco(q)), most = HeightOfEntireScreen() - ncH;
  if (most > 0 && h > most) h = most;
  plat_window_set_min_client_size(win, 64, h);
}

static intptr_t WndProcMessage(PlatWindow *win, PlatMsg *msg);

intptr_t
WndProc(PlatWindow *win, PlatMsg *msg)
{
  intptr_t answer = WndProcMessage(win, msg);
  if (msg->kind != PM_PAINT && msg->kind != PM_DESTROY) KeepMinimumSize(win);
  return answer;
}

static intptr_t
WndProcMessage(PlatWindow *win, PlatMsg *msg)
{
  if (msg->kind == PM_KEYDOWN && msg->key == PLAT_KEY_ESCAPE && DropsLeft()) ForgetDrops(); /* and on as ever */
  if (HeldBackByDialog(win, msg) || HeldBackByFileChooser(msg)) return 0;
  switch (msg->kind) {
  case PM_CREATE: return 0;
  case PM_DESTROY: DropWindowGone(win); return 0;
  case PM_ACTIVATE: DoActivate(win, msg->wparam != 0); return 0;
  case PM_MENUOPEN: MirvakRefreshMenu(win, (u32)msg->lparam, (int)msg->wparam); return 0;
  case PM_QUERYENDSESSION:
    /* 0 asks the session to wait: changes have not been saved */
    return VVSaveAllNoClose(GetQiangFromOSWin(win)) == MV_OK ? 1 : 0;
  case PM_ENDSESSION:
    plat_post_quit(0); /* ends every loop, the nested ones first */
    EndOfSession(HandledInsideALoop());
    return 0;
  case PM_LBUTTONUP: {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    e.what = MV_EV_MOUSE_UP;
    e.osWin = win;
    e.x = msg->x;
    e.y = msg->y;
    e.shift = (msg->mods & PLAT_MOD_SHIFT) != 0;
    e.ctrl = (msg->mods & PLAT_MOD_CTRL) != 0;
    MirvakUpdateWaitingMouse(&e);
    OfferSelection(); /* a drag or a double click selects */
    return 0;
  }
  case PM_MOUSEWHEEL: DoMouseWheel(win, msg); return 0;
  case PM_MOVE: {
    Qiang *q = GetQiangFromOSWin(win);
    /* as for a size: only the placement of a normal window is the user's
    ** (a maximised window moves to the screen's corner) */
    if (q && QiangMovedBefore(q) && plat_window_show_state(win) == PLAT_SHOW_NORMAL) RememberUserChosenQiangXYWH(win);
    return 0;
  }
  case PM_SIZE: DoSize(win, msg); return 0;
  case PM_CLOSE: DoClose(win); return 0;
  case PM_TIMER:
    if (msg->timerId == APP_TIMER_ID) DoAppTimerTick();
    else if (msg->timerId == DROP_TIMER_ID) OpenNextDropped();
    else MirvakTrackingTimer(win, msg->timerId);
    return 0;
  case PM_CAPTURELOST: MirvakMouseCaptureLost(); return 0;
  case PM_DROPFILES: DoDropFiles(win, msg->text); return 0;
  case MV_MSG_DROP_STEP: DropStep(); return 0;
  case MV_MSG_HANDOVER: DoHandover(win, msg->text); return 0;
  case MV_MSG_DICT_WAIT: ShellFeatures()->dictionaryWaitUpdate(); return 0;
  default: break;
  }

  MirvakEvent e;
  if (TranslateWindowsMessageIntoMirvakEvent(&e, msg) != MV_OK) return 0;
  DispatchEvent(win, &e);
  /* The one-shot grab is armed by the message after the one that started it
  ** and ends after the next one; pointer moves do not count, or the grab
  ** would end on the way to the word it is meant to take. */
  MVBool pointerMove = e.what == MV_EV_MOUSE_MOVED || e.what == MV_EV_MOUSE_DRAGGED;
  if (e.what != MV_EV_DRAW && msg->kind != PM_KEYUP && !pointerMove) FixTheGrabber();
  return 0;
}

/* ---- Entry ---------------------------------------------------------- */

/* The first argument that is not "--headless", or null; null too when it
** comes after "--", which makes it a name. */
static const char *
FirstArgument(int argc, char **argv)
{
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--") == 0) return nullptr;
    if (strcmp(argv[i], "--headless") != 0) return argv[i];
  }
  return nullptr;
}

/* The options every Linux program answers, before anything starts: -1 when
** the command line holds none of them, else the exit code. An unknown option
** is a usage error; a name starting with "-" follows "--". */
static int
AnswerStandardOptions(const char *first)
{
  if (first == nullptr) return -1;
  if (strcasecmp(first, "/?") == 0) {
    fputs(commandLineHelp, stdout);
    return 0;
  }
  if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) {
    fputs(optionHelp, stdout);
    return 0;
  }
  if (strcmp(first, "--version") == 0) {
    fputs("Mirvak " MIRVAK_VERSION_TEXT "\n", stdout);
    return 0;
  }
  if (first[0] == '-' && first[1] != 0) {
    fprintf(stderr, "mirvak: unknown option %s\nTry \"mirvak --help\" for the options.\n", first);
    return MIRVAK_EXIT_USAGE;
  }
  return -1;
}

/* A message the platform could not address to a window (the window it was
** meant for is gone): the application timer, the end of the session, a
** close from SIGINT and a hand-over all go to the current main window. */
static void
AddressToMainWindow(PlatMsg *msg)
{
  switch (msg->kind) {
  case PM_TIMER:
  case MV_MSG_DICT_WAIT:
  case MV_MSG_HANDOVER: MakeSureMirvakHasAWindow(); break;
  case PM_ENDSESSION:
  case PM_CLOSE: break;
  default: return;
  }
  msg->win = GetMirvakWindow();
  if (msg->win == nullptr && msg->kind == PM_ENDSESSION) {
    /* no window to tell: end the session here */
    EndOfSession(0);
    plat_post_quit(0);
  }
}

int
MirvakRunMessageLoop(void)
{
  PlatMsg msg = {};
  while (plat_get_message(&msg)) {
    /* The end of the session or a quit finishes the program inside the
    ** loop, and the loop then empties the queue before it sees the quit:
    ** a message queued behind the end (news of a dictionary another
    ** program let go, a timer, input) would work on what the finish took
    ** down, and is dropped; so is one queued behind an end whose finish
    ** waits for this loop to return, which nobody is there to act on. */
    if (finished || finishAfterLoop) {
      plat_msg_clear(&msg);
      continue;
    }
    if (msg.win == nullptr) AddressToMainWindow(&msg);
    mainLoopDispatching = 1;
    if (msg.win && MirvakTranslateAccelerator(&msg) != MV_OK) plat_dispatch_message(&msg);
    mainLoopDispatching = 0;
    plat_msg_clear(&msg);
  }
  plat_msg_clear(&msg);
  return plat_quit_code();
}

/* AddressSanitizer's builds, which check for leaks at the end. */
#if defined(__SANITIZE_ADDRESS__)
#define LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAK_CHECKED_BUILD 1
#endif
#endif
#ifndef LEAK_CHECKED_BUILD
#define LEAK_CHECKED_BUILD 0
#endif

/* How long a start waits for a running copy that holds the lock but does
** not listen yet (it is starting) or any more (it is ending). */
#define INSTANCE_WAIT_MS 10000

int
MirvakMain(int argc, char **argv)
{
  MirvakInstallNewHandler();
  int answered = AnswerStandardOptions(FirstArgument(argc, argv));
  if (answered >= 0) return answered;

  char exeFolder[4096] = "";
  if (plat_special_folder(PLAT_FOLDER_EXE, exeFolder, sizeof exeFolder) == MV_OK) strcat(exeFolder, "/");

  /* Either this copy runs, holding the lock, or the running copy takes the
  ** argument and this one ends, without ever opening the display. */
  std::string arg = DecideArgument(argc, argv);
  PlatInstance inst = plat_instance_start(arg.c_str(), INSTANCE_WAIT_MS);
  if (inst == PLAT_INSTANCE_HANDED_OVER) return MIRVAK_EXIT_HANDED_OVER;
  MVBool wantHeadless = 0;
  for (int i = 1; i < argc; i++)
    if (strcmp(argv[i], "--headless") == 0) wantHeadless = 1;
  if (inst != PLAT_INSTANCE_FIRST) {
    std::string why = std::string("Mirvak cannot tell whether it is already running: ") +
                      (*plat_instance_error() ? plat_instance_error() : "it cannot make its private folder") + ".";
    const char *text = inst == PLAT_INSTANCE_ERROR ? why.c_str() : "Mirvak is already running but did not answer, so this copy ends.";
    /* said on standard error, and in a box when there is a display: a copy
    ** started from a desktop menu has no terminal */
    fprintf(stderr, "Mirvak: %s\n", text);
    if (!wantHeadless && plat_init(&argc, &argv, 0) == MV_OK) MirdowsBox(text);
    return MIRVAK_EXIT_NOT_ANSWERED;
  }

  plat_set_log(AppendMessageToErrorLog); /* what the platform handles quietly is still logged */
  plat_set_menu_keys(KeyIsLeftToMenus);  /* Alt+letter and F10 open the menus */
  if (plat_init(&argc, &argv, wantHeadless) != MV_OK) {
    fputs("mirvak: cannot open the display; to run without one, start \"mirvak --headless\".\n", stderr);
    plat_instance_unlock();
    return MIRVAK_EXIT_NO_DISPLAY;
  }
  plat_session_watch(nullptr); /* an end of the session during start-up ends it too */
  plat_session_on_display_lost(EndWithoutDisplay);

  programStart(exeFolder);
  PlatWindow *main = GetMirvakWindow();
  if (plat_instance_listen(main) != MV_OK)
    AppendMessageToErrorLog("Second starts cannot reach this copy:", "its hand-over socket could not be made.");
  plat_session_watch(main);

  if (!arg.empty()) {
    plat_window_invalidate(main, nullptr);
    ActOnArgument(arg);
  }
  OpenWelcomeDocument();
  CheckIfNeedToOpenClipboardWatcherAtStartup();
  if (plat_set_timer(nullptr, APP_TIMER_ID, APP_TIMER_MS) != MV_OK) MirvakFatalError("timer");
  appTimerRunning = 1;
  MakeSureMirvakHasAWindow();
  OpenLeftoverAutorecoveryFile();

  int code = MirvakRunMessageLoop();
  StopAppTimer();
  if (finishAfterLoop) FinishAfterTheLoops();
  plat_instance_unlock();
  /* The process ends here, and the X server takes its windows with the
  ** connection: they are not taken down one by one (every menu item and its
  ** handlers, the larger part of a quit's time once the options and files
  ** are written). A build with a leak checker still takes everything down,
  ** so that what remains is a leak. */
  if (LEAK_CHECKED_BUILD) plat_shutdown();
  return code;
}
