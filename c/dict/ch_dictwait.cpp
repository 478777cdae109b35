/*
** ch_dictwait.cpp: waiting, after the window shows, for another program's
** change of a dictionary (see ch_dictwait.h).
**
** One slot per dictionary. A slot's thread opens the file and waits in the
** system's lock call for a shared lock: the kernel hands it over the moment
** the writer lets go, which a wait that tries and sleeps cannot promise. The
** thread lets the lock go at once (the program keeps no lock while its user
** may be answering a question, or choosing a file, with the news queued
** behind), marks the slot and posts. On the GUI thread DictWaitUpdate takes
** the lock again, without waiting, for as long as it checks the dictionary
** and lets the paused lists go on, so that a writer run again cannot come
** between its reads; a writer that has come back already (its lock
** refused, whatever lies beside the file) is waited for again, and so is
** one met by those reads, with nothing said. Only a file left with a dead
** writer's journal (found beside it while its lock was had), whose undoing
** needs the lock alone, is read without it.
**
** The thread touches its slot, and the message queue only under the gate:
** the process's exit takes the queue down, and a wait that ends after the
** exit has begun (the exit handler closes the gate first) posts nothing.
**
**   state: SLOT_IDLE -> SLOT_WAITING (startWaiting) -> SLOT_GRANTED or
**   SLOT_FAILED (the thread) -> SLOT_DONE (DictWaitUpdate), or back to
**   SLOT_WAITING when the writer has come back
*/
#include "dict/ch_dictwait.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "dict/ch_inslook.h"
#include "dict/ch_topless.h"
#include "dict/ch_uses.h"
#include "dict/ch_xdic.h"
#include "shell/ch_event.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"
#include "plat.h"

enum { SLOT_IDLE, SLOT_WAITING, SLOT_GRANTED, SLOT_FAILED, SLOT_DONE };

typedef struct WaitSlot {
  std::atomic<int> state; /* SLOT_*; the thread's results are read after it */
  char path[MV_PATH_BUF]; /* the file waited for; set before the thread starts */
  int err;                /* errno of a wait that failed */
  MVBool quiet;           /* asked for by instant look-up or a list: no note of its own */
} WaitSlot;

static WaitSlot slots[N_CHOOSE_DICT];

/* A look-up, or a window's command, asked for while a dictionary was
** awaited or found in use: made once none is awaited. */
typedef struct KeptLookup {
  std::string text;              /* the look-up's text, or what the window shows */
  int whichDict;
  MVRow row;
  MVBool adjacent;               /* the look-up-adjacent option when it was asked for */
  MVBool isCommand;              /* a window's command rather than a look-up */
  UUsageNum useNumber;           /* the command's usage ... */
  std::vector<std::string> args; /* ... and its arguments */
} KeptLookup;

static std::vector<KeptLookup> kept;
static Vindo *noteVindo; /* the note's sub-window while it may still be open */
static MVBool noteShown; /* shown once: a note the user closed stays closed */

/* The gate between the threads and the process's end: a plain mutex, never
** destroyed, so that a thread that comes out of its wait during the exit
** finds it whole. */
static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
static MVBool gateClosed;            /* the exit has begun: no thread posts any more */
static MVBool exitHandlerSet;        /* under the gate */
static std::atomic<u32> threadsEnded; /* DictWaitThreadsEnded */

u32 DictWaitThreadsEnded(void) { return threadsEnded.load(); }

/* At the process's exit, before its objects go (the queue among them): the
** threads still waiting post nothing any more. */
static void
closeGate(void)
{
  pthread_mutex_lock(&gate);
  gateClosed = 1;
  pthread_mutex_unlock(&gate);
}

/* The thread: waits for the lock, lets it go, then tells the GUI thread. */
static void
waitForLock(WaitSlot *s)
{
  int fd = open(s->path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int err = fd < 0 ? errno : 0;
  while (fd >= 0 && flock(fd, LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    err = errno;
    close(fd);
    fd = -1;
  }
  if (fd >= 0) close(fd);
  pthread_mutex_lock(&gate);
  if (!gateClosed) {
    s->err = err;
    s->state.store(err == 0 ? SLOT_GRANTED : SLOT_FAILED, std::memory_order_release);
    plat_post_message(nullptr, MV_MSG_DICT_WAIT, 0, 0, nullptr);
  }
  pthread_mutex_unlock(&gate);
  threadsEnded++;
}

/* Starts the wait of slot czy for the file at path; whether it waits (it
** may be waiting already). */
static MVBool
startWaiting(ChooseDictCZY czy, const char *path, MVBool quiet)
{
  if (czy < 0 || czy >= N_CHOOSE_DICT || path == nullptr) return 0;
  WaitSlot *s = &slots[czy];
  int state = s->state.load();
  if (state == SLOT_WAITING || state == SLOT_GRANTED || state == SLOT_FAILED) {
    if (!quiet) s->quiet = 0; /* a kept look-up waits for it too: the note shows */
    return 1;
  }
  if (strlen(path) >= sizeof s->path) return 0;
  pthread_mutex_lock(&gate);
  MVBool closed = gateClosed;
  if (!exitHandlerSet) exitHandlerSet = atexit(closeGate) == 0;
  pthread_mutex_unlock(&gate);
  if (closed || !exitHandlerSet) return 0; /* the program is ending, or its end could not be told */
  snprintf(s->path, sizeof s->path, "%s", path);
  s->err = 0;
  s->quiet = quiet;
  s->state.store(SLOT_WAITING);
  try {
    std::thread(waitForLock, s).detach();
  } catch (...) {
    /* no thread: the file cannot be waited for, which is said */
    s->err = EAGAIN;
    s->state.store(SLOT_FAILED);
  }
  /* the note, once the loop runs and the window shows */
  plat_post_message(nullptr, MV_MSG_DICT_WAIT, 0, 0, nullptr);
  return 1;
}

void
DictWaitForWriter(ChooseDictCZY czy, const char *indexPath)
{
  startWaiting(czy, indexPath, 0);
}

/* The index path of dictionary czy in the run's data folder ("" if none). */
static std::string
indexPathOf(ChooseDictCZY czy)
{
  char path[MV_PATH_BUF];
  return DictionaryFilePath(CZYTreeName(czy), nullptr, path, sizeof path) == MV_OK ? path : "";
}

/* The record file path of dictionary czy in the run's data folder ("" if
** none). */
static std::string
recordPathOf(ChooseDictCZY czy)
{
  char path[MV_PATH_BUF];
  return DictionaryFilePath(CZYDatabaseName(czy), nullptr, path, sizeof path) == MV_OK ? path : "";
}

/* Whether the paths a and b name one file. */
static MVBool
sameFile(const std::string &a, const char *b)
{
  struct stat sa, sb;
  if (a.empty()) return 0;
  if (a == b) return 1;
  return stat(a.c_str(), &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

MVBool
DictWaitForWriterQuietly(const char *path)
{
  /* the file found in use is the one waited for: an index, whose lock a
  ** writer holds for its whole run, or a record file, whose lock it holds
  ** from the change's start to its commit while the index may be free */
  for (ChooseDictCZY czy = 0; path != nullptr && czy < N_CHOOSE_DICT; czy++)
    if (sameFile(indexPathOf(czy), path) || sameFile(recordPathOf(czy), path)) return startWaiting(czy, path, 1);
  return 0;
}

void
DictInUseWatchBegin(DictInUseWatch *iw)
{
  iw->refused = MirvakTreeInUseRefusals();
  iw->quiet = MirvakTreeInUseQuietly(MV_ASK);
  MirvakTreeInUseQuietly(MV_SET_TRUE);
}

MVBool
DictInUseWatchEnd(DictInUseWatch *iw)
{
  MirvakTreeInUseQuietly(iw->quiet ? MV_SET_TRUE : MV_SET_FALSE);
  return MirvakTreeInUseRefusals() != iw->refused;
}

/* Whether another program holds the index at path (a writer's change under
** way): a lock asked for without waiting is refused. */
static MVBool
heldByAnotherProgram(const std::string &path)
{
  int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  int r;
  while ((r = flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {}
  MVBool held = r != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

MVBool
DictWaitPending(void)
{
  for (WaitSlot &s : slots)
    if (s.state.load(std::memory_order_acquire) == SLOT_WAITING) return 1;
  return 0;
}

/* ---- The note ------------------------------------------------------------- */

/* How the note names what is kept. */
static const char *
keptLine(const KeptLookup &k)
{
  return k.isCommand ? "Waiting to open: " : "Waiting to look up: ";
}

static void
writeNote(Wenjian *w)
{
  WjPrintF("N", w, "Mirvak is waiting for another program to finish changing a dictionary.");
  for (WaitSlot &s : slots)
    if (s.state.load(std::memory_order_acquire) == SLOT_WAITING)
      WjPrintF("N", w, "\t%s is being changed by another program: waiting for the change to finish.", s.path);
  WjPrintF("N", w, "The dictionary is read once the change is finished; this window then closes.");
  for (const KeptLookup &k : kept) WjPrintF("N", w, "%s%s", keptLine(k), k.text.c_str());
}

/* The note's document when its window is still open, else null. */
static Wenjian *
noteDocument(void)
{
  return noteVindo != nullptr && VVExists(noteVindo) ? VVWenjian(noteVindo) : nullptr;
}

static void
showNote(void)
{
  if (noteShown) return;
  noteShown = 1;
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return;
  noteVindo = VVCurrent();
  WjSetTitle(w, "Waiting for a dictionary");
  writeNote(w);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
  WjSetPos(w, 0);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  InvalidateVindo(w);
}

static void
closeNote(void)
{
  if (noteDocument() != nullptr) VVCloseNoSave(noteVindo, 1, 0);
  noteVindo = nullptr;
}

/* ---- Look-ups and the end of the wait -------------------------------------- */

/* Keeps k until no dictionary is awaited, and says so in the note. */
static void
keep(const KeptLookup &k)
{
  for (WaitSlot &s : slots) s.quiet = 0; /* the note says what is kept waits for */
  showNote();
  kept.push_back(k);
  Wenjian *note = noteDocument();
  if (note != nullptr) {
    WjGoToBottom(note);
    WjPrintF("N", note, "%s%s", keptLine(k), k.text.c_str());
    WjHasUnsavedChanges(note, MV_SET_FALSE);
    WjAnnounceChange(note, WJ_CHANGED_ROWS);
    InvalidateVindo(note);
  }
}

Wenjian *
DictLookupVocabOrWait(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict)
{
  if (text == nullptr) return UULookupVocab(e, d, row, text, whichDict);
  /* the look-up's opens would be refused at once as "in use": it is kept
  ** for when the writer is done instead */
  for (ChooseDictCZY czy = 0; czy < N_CHOOSE_DICT; czy++) {
    std::string path = indexPathOf(czy);
    if (heldByAnotherProgram(path)) DictWaitForWriter(czy, path.c_str());
  }
  if (!DictWaitPending()) return UULookupVocab(e, d, row, text, whichDict);
  KeptLookup k = {};
  k.text = text;
  k.whichDict = whichDict;
  k.row = row;
  k.adjacent = CfgOptionLookupAdjacent(MV_ASK);
  keep(k);
  return nullptr;
}

MVBool
DictKeepCommand(const MirvakCommand *c, MVRow row, const char *what)
{
  if (c == nullptr || !DictWaitForWriterQuietly(MirvakTreeLastInUsePath())) return 0;
  KeptLookup k = {};
  k.text = what != nullptr ? what : "";
  k.row = row;
  k.isCommand = 1;
  k.useNumber = c->useNumber;
  for (int i = 0; i < c->argC; i++) k.args.push_back(c->argV[i] != nullptr ? c->argV[i] : "");
  keep(k);
  return 1;
}

/* Runs a kept command in a new window, as it was asked for. */
static void
openKept(const KeptLookup &k)
{
  MirvakCommand c;
  InitializeMirvakCommand(&c, k.useNumber);
  for (const std::string &a : k.args) AddMirvakCommandArg(&c, a.c_str()); /* kept by reference: k outlives c */
  UUNewWindowForParsedCommand(nullptr, k.row, &c);
}

static MVBool
exists(const std::string &path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

/* The GUI thread's own shared lock on path while it reads what the wait
** was for: -1 when it has none, -2 when another program holds the file
** again. The lock is asked for first: a writer holds its file's lock for as
** long as its journal lies beside it, so a journal found while the lock is
** refused is a live writer's, to be waited for like any change. Only a
** journal found beside a file whose lock was had is a dead writer's; its
** undoing needs the lock alone (the reads below take it exclusively for
** that), so the lock is let go at once and the reads go without it. */
static int
lockAgain(const char *path)
{
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  int r;
  while ((r = flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {}
  if (r != 0) {
    int e = errno;
    close(fd);
    return e == EWOULDBLOCK ? -2 : -1;
  }
  if (exists(std::string(path) + "-journal")) {
    close(fd);
    return -1;
  }
  return fd;
}

void
DictWaitUpdate(void)
{
  MVBool ended = 0;
  std::vector<int> locks; /* held until the work below is done */
  for (ChooseDictCZY czy = 0; czy < N_CHOOSE_DICT; czy++) {
    WaitSlot *s = &slots[czy];
    int state = s->state.load(std::memory_order_acquire);
    if (state == SLOT_FAILED) {
      ended = 1;
      std::string why = std::string(s->path) + " cannot be waited for: " + strerror(s->err);
      RunWithoutDataComplain(why.c_str());
      s->state.store(SLOT_DONE);
    } else if (state == SLOT_GRANTED) {
      int fd = lockAgain(s->path);
      s->state.store(SLOT_DONE);
      /* the writer is back before the program could read (or came back
      ** between the lock let go for a dead writer's journal and the reads):
      ** waited for again, with nothing said */
      char again[MV_PATH_BUF] = "";
      if (fd == -2) snprintf(again, sizeof again, "%s", s->path);
      else if (DictCheckAgain(czy, again) != MV_ERR_FLCKD) again[0] = 0;
      if (again[0] != 0) {
        if (fd >= 0) close(fd);
        startWaiting(czy, again, s->quiet);
        continue;
      }
      ended = 1;
      if (fd >= 0) locks.push_back(fd);
      if (s->quiet) InstantLookupLookAgain();
    }
  }
  /* lists that paused for the change go on */
  if (ended) UUListsTakeUpAgain();
  if (DictWaitPending()) {
    MVBool loud = !kept.empty();
    for (WaitSlot &s : slots)
      if (s.state.load() == SLOT_WAITING && !s.quiet) loud = 1;
    if (loud) showNote();
  } else {
    /* the note goes first, so that what is made is current as it would
    ** have been; a look-up that meets another change shows a note again */
    closeNote();
    noteShown = 0;
    std::vector<KeptLookup> todo;
    todo.swap(kept);
    for (const KeptLookup &k : todo) {
      if (k.isCommand) {
        openKept(k);
        continue;
      }
      MVBool adjacent = CfgOptionLookupAdjacent(MV_ASK);
      CfgOptionLookupAdjacent(k.adjacent ? MV_SET_TRUE : MV_SET_FALSE);
      UULookupVocab(nullptr, nullptr, k.row, k.text.c_str(), k.whichDict);
      CfgOptionLookupAdjacent(adjacent ? MV_SET_TRUE : MV_SET_FALSE);
    }
  }
  for (int fd : locks) close(fd);
}
