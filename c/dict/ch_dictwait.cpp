/*
** ch_dictwait.cpp: waiting, after the window shows, for another program's
** change of a dictionary (see ch_dictwait.h).
**
** One slot per dictionary. A slot's thread opens the index and waits in the
** system's lock call for a shared lock: the kernel hands it over the moment
** the writer lets go, before a writer run again in a loop can start, which a
** wait that tries and sleeps cannot promise. The thread then stores the
** descriptor, marks the slot and posts; it touches nothing else, so a
** thread still waiting when the program ends holds nothing that matters.
** The GUI thread reads the slot only once it is marked (the mark is an
** atomic, stored after the descriptor). The shared lock is kept until the
** kept look-ups are made; only an index left with a dead writer's journal,
** whose undoing needs the lock alone, is let go before the check.
**
** The thread touches the message queue only under the gate: the process's
** exit takes the queue down, and a wait that ends after the exit has begun
** (the exit handler closes the gate first) posts nothing.
**
**   state: SLOT_IDLE -> SLOT_WAITING (DictWaitForWriter) -> SLOT_GRANTED or
**   SLOT_FAILED (the thread) -> SLOT_DONE (DictWaitUpdate)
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
#include "dict/ch_inslook.h"
#include "dict/ch_topless.h"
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
  char path[MV_PATH_BUF]; /* the index waited for; set before the thread starts */
  int fd;                 /* the thread's descriptor, holding the shared lock; -1 */
  int err;                /* errno of a wait that failed */
  MVBool quiet;           /* asked for by instant look-up: no note of its own */
} WaitSlot;

static WaitSlot slots[N_CHOOSE_DICT];

/* A look-up asked for while a dictionary was awaited. */
typedef struct KeptLookup {
  std::string text;
  int whichDict;
  MVRow row;
  MVBool adjacent; /* the look-up-adjacent option when it was asked for */
} KeptLookup;

static std::vector<KeptLookup> kept;
static Vindo *noteVindo; /* the note's sub-window while it may still be open */
static MVBool noteShown; /* shown once: a note the user closed stays closed */

/* The gate between the threads and the process's end: a plain mutex, never
** destroyed, so that a thread that comes out of its wait during the exit
** finds it whole. */
static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
static MVBool gateClosed;             /* the exit has begun: no thread posts any more */
static MVBool exitHandlerSet;         /* under the gate */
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

/* The thread: waits for the lock, then tells the GUI thread. */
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
  pthread_mutex_lock(&gate);
  if (!gateClosed) {
    s->fd = fd;
    s->err = err;
    s->state.store(fd >= 0 ? SLOT_GRANTED : SLOT_FAILED, std::memory_order_release);
    plat_post_message(nullptr, MV_MSG_DICT_WAIT, 0, 0, nullptr);
  } else if (fd >= 0) {
    close(fd);
  }
  pthread_mutex_unlock(&gate);
  threadsEnded++;
}

static void
startWaiting(ChooseDictCZY czy, const char *indexPath, MVBool quiet)
{
  if (czy < 0 || czy >= N_CHOOSE_DICT || indexPath == nullptr) return;
  WaitSlot *s = &slots[czy];
  int state = s->state.load();
  if (state == SLOT_WAITING || state == SLOT_GRANTED || state == SLOT_FAILED) {
    if (!quiet) s->quiet = 0; /* a kept look-up waits for it too: the note shows */
    return;
  }
  if (strlen(indexPath) >= sizeof s->path) return;
  pthread_mutex_lock(&gate);
  MVBool closed = gateClosed;
  if (!exitHandlerSet) exitHandlerSet = atexit(closeGate) == 0;
  pthread_mutex_unlock(&gate);
  if (closed || !exitHandlerSet) return; /* the program is ending, or its end could not be told */
  snprintf(s->path, sizeof s->path, "%s", indexPath);
  /* a lock kept from the last wait; a slot that never waited has no
  ** descriptor of its own (its field is 0, which is another file's) */
  if (state == SLOT_DONE && s->fd >= 0) close(s->fd);
  s->fd = -1;
  s->err = 0;
  s->quiet = quiet;
  s->state.store(SLOT_WAITING);
  try {
    std::thread(waitForLock, s).detach();
  } catch (...) {
    /* no thread: the check is made again at once, waiting as a tool's does */
    s->state.store(SLOT_GRANTED);
  }
  /* the note, once the loop runs and the window shows */
  plat_post_message(nullptr, MV_MSG_DICT_WAIT, 0, 0, nullptr);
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

void
DictWaitForWriterQuietly(const char *path)
{
  /* the file found in use is the one waited for: an index, whose lock a
  ** writer holds for its whole run, or a record file, whose lock it holds
  ** from the change's start to its commit while the index may be free */
  for (ChooseDictCZY czy = 0; path != nullptr && czy < N_CHOOSE_DICT; czy++)
    if (sameFile(indexPathOf(czy), path) || sameFile(recordPathOf(czy), path)) {
      startWaiting(czy, path, 1);
      return;
    }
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

static void
writeNote(Wenjian *w)
{
  WjPrintF("N", w, "Mirvak is waiting for another program to finish changing a dictionary.");
  for (WaitSlot &s : slots)
    if (s.state.load(std::memory_order_acquire) == SLOT_WAITING)
      WjPrintF("N", w, "\t%s is being changed by another program: waiting for the change to finish.", s.path);
  WjPrintF("N", w, "The dictionary is read once the change is finished; this window then closes.");
  for (const KeptLookup &k : kept) WjPrintF("N", w, "Waiting to look up: %s", k.text.c_str());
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
  for (WaitSlot &s : slots) s.quiet = 0; /* the note says what the look-up waits for */
  showNote();
  KeptLookup k = {text, whichDict, row, CfgOptionLookupAdjacent(MV_ASK)};
  kept.push_back(k);
  Wenjian *note = noteDocument();
  if (note != nullptr) {
    WjGoToBottom(note);
    WjPrintF("N", note, "Waiting to look up: %s", text);
    WjHasUnsavedChanges(note, MV_SET_FALSE);
    WjAnnounceChange(note, WJ_CHANGED_ROWS);
    InvalidateVindo(note);
  }
  return nullptr;
}

static MVBool
exists(const std::string &path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void
DictWaitUpdate(void)
{
  MVBool ended = 0;
  for (ChooseDictCZY czy = 0; czy < N_CHOOSE_DICT; czy++) {
    WaitSlot *s = &slots[czy];
    int state = s->state.load(std::memory_order_acquire);
    if (state == SLOT_FAILED || state == SLOT_GRANTED) ended = 1;
    if (state == SLOT_FAILED) {
      std::string why = std::string(s->path) + " cannot be waited for: " + strerror(s->err);
      RunWithoutDataComplain(why.c_str());
      s->state.store(SLOT_DONE);
    } else if (state == SLOT_GRANTED) {
      s->state.store(SLOT_DONE);
      if (s->quiet) InstantLookupLookAgain();
      /* a writer that died left the index's journal, which the open undoes
      ** under an exclusive lock: the wait's own lock must not stand in its way */
      if (s->fd >= 0 && exists(std::string(s->path) + "-journal")) {
        close(s->fd);
        s->fd = -1;
      }
      DictCheckAgain(czy);
    }
  }
  /* lists that paused for the change read on */
  if (ended) UUListsTakeUpAgain();
  if (DictWaitPending()) {
    MVBool loud = !kept.empty();
    for (WaitSlot &s : slots)
      if (s.state.load() == SLOT_WAITING && !s.quiet) loud = 1;
    if (loud) showNote();
    return;
  }
  std::vector<KeptLookup> todo;
  todo.swap(kept);
  for (const KeptLookup &k : todo) {
    MVBool adjacent = CfgOptionLookupAdjacent(MV_ASK);
    CfgOptionLookupAdjacent(k.adjacent ? MV_SET_TRUE : MV_SET_FALSE);
    UULookupVocab(nullptr, nullptr, k.row, k.text.c_str(), k.whichDict);
    CfgOptionLookupAdjacent(adjacent ? MV_SET_TRUE : MV_SET_FALSE);
  }
  closeNote();
  noteShown = 0; /* a later wait shows its own note */
  for (WaitSlot &s : slots) {
    if (s.state.load() != SLOT_DONE || s.fd < 0) continue;
    close(s.fd);
    s.fd = -1;
  }
}
