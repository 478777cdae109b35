/*
** plat_core.cpp: the half of the platform layer that both back ends share.
**
** It owns the message queue (post, get, peek, dispatch, send, flush, quit),
** the window registry with each window's persistent surface, the pending
** invalidation of each window (merged into one queued PM_PAINT), mouse
** capture, activation, key state, cursors, the numbered timers and the
** watched descriptors. The back end in use (plat_headless.cpp or
** plat_gtk.cpp) fills in a PlatOps table for everything that touches the OS
** and reports what the OS did through the plat_core_* calls of plat_int.h.
**
** Invariants:
** - a window is live from plat_window_create until plat_window_destroy
**   returns; plat_window_exists answers from the registry, so stale pointers
**   are refused, never followed;
** - at most one PM_PAINT per window sits in the queue (paintQueued), and its
**   rectangle is read from dirtyRect when the message is taken, so later
**   invalidations merge into it;
** - the surface always matches the client size (except while minimized,
**   when it keeps the last size);
** - the queue is locked only around its own containers: no procedure runs
**   with the lock held, so a worker thread may post at any time.
*/
#include "plat_int.h"
#include "plat_posix_int.h"

/* The GTK back end is referenced weakly here and in plat_menu.cpp: a program
** that takes the core from its archive and never opens a window (the
** command-line tools) then carries no GTK, and plat_init finds the back end
** missing. The other calls into it come only after it has started. */
extern const PlatOps plat_gtk_ops __attribute__((weak));
MVStatus plat_gtk_start(int *argc, char ***argv) __attribute__((weak));
MVBool plat_gtk_events_pending(void) __attribute__((weak));
int plat_gtk_fatal_dialog_early(const char *title, const char *message, const char *where, const char *button)
    __attribute__((weak));

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#define DEFAULT_CLIENT_W 800
#define DEFAULT_CLIENT_H 600
#define SURFACE_MAX_SIDE 32000 /* pixels; larger requests are cut to this */
#define SURFACE_FILL 0x00FFFFFFu

static const PlatOps *ops; /* null while no back end runs */
static std::vector<PlatWindow *> windows; /* live windows, creation order */
static std::deque<PlatMsg> queue;
static std::mutex queueLock;
static std::vector<PlatTimer *> timers; /* creation order */
static u32 timerOrder;
static std::vector<PlatWatch *> watches;
static PlatWindow *activeWin;
static PlatWindow *captureWin;
/* Set by plat_post_quit, which a worker may call: atomics. */
static std::atomic<MVBool> quitPending; /* sticky: every loop ends once the queue drains */
static std::atomic<int> quitCode;
static std::atomic<MVBool> sessionEnding; /* SIGTERM or SIGHUP came: no box waits for an answer */
static std::atomic<int> beepsAsked; /* beeps a worker asked for, sounded by the GUI thread */
static MVBool keyHeld[4]; /* Esc, Shift, Ctrl, Alt */
static i32 pointerX, pointerY; /* screen pixels, from the last mouse input */
static PlatWindow *pointerWin;  /* the window that input was for (before capture) */
static PlatCursor globalCursor;
static std::thread::id guiThread; /* the thread that started the back end */

/* ---- Small helpers ----------------------------------------------------- */

static MVBool
rectEmpty(const MVRect *r)
{
  return r->w <= 0 || r->h <= 0;
}

/* Rectangle arithmetic in 64 bits: callers may pass any i32 sizes. */
static MVRect
rectIntersect(const MVRect *a, const MVRect *b)
{
  i64 x0 = std::max(a->x, b->x), y0 = std::max(a->y, b->y);
  i64 x1 = std::min((i64)a->x + a->w, (i64)b->x + b->w), y1 = std::min((i64)a->y + a->h, (i64)b->y + b->h);
  if (x1 <= x0 || y1 <= y0) return MVRect{0, 0, 0, 0};
  return MVRect{(i32)x0, (i32)y0, (i32)(x1 - x0), (i32)(y1 - y0)};
}

/* Both rectangles lie inside one surface, so the union fits in i32. */
static MVRect
rectUnion(const MVRect *a, const MVRect *b)
{
  i32 x0 = std::min(a->x, b->x), y0 = std::min(a->y, b->y);
  i32 x1 = std::max(a->x + a->w, b->x + b->w), y1 = std::max(a->y + a->h, b->y + b->h);
  return MVRect{x0, y0, x1 - x0, y1 - y0};
}

static MVRect
surfaceRect(const PlatWindow *win)
{
  return MVRect{0, 0, win->surface.width, win->surface.height};
}

static MVBool
kindInRange(u32 kind, u32 kindMin, u32 kindMax)
{
  if (kindMin == 0 && kindMax == 0) return 1;
  return kind >= kindMin && kind <= kindMax;
}

static MVBool
isKeyKind(u32 kind)
{
  return kind >= PM_KEYDOWN && kind <= PM_CHAR;
}

static MVBool
isMouseKind(u32 kind)
{
  return kind >= PM_LBUTTONDOWN && kind <= PM_LBUTTONDBLCLK;
}

static MVCLOCK
realTickMs(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (MVCLOCK)((u64)ts.tv_sec * 1000u + (u64)ts.tv_nsec / 1000000u);
}

/* ---- Surfaces ---------------------------------------------------------- */

/* Makes s a w x h surface filled white, keeping what fits of old pixels;
** 0 (s unchanged) when memory runs out. */
static MVBool
surfaceResize(PlatSurface *s, i32 w, i32 h)
{
  w = std::clamp(w, 1, SURFACE_MAX_SIDE);
  h = std::clamp(h, 1, SURFACE_MAX_SIDE);
  size_t n = (size_t)w * (size_t)h;
  u32 *p = (u32 *)malloc(n * sizeof(u32));
  if (p == nullptr) return 0;
  std::fill(p, p + n, SURFACE_FILL);
  if (s->pixels != nullptr) {
    i32 cw = std::min(w, s->width), ch = std::min(h, s->height);
    for (i32 y = 0; y < ch; y++) memcpy(p + (size_t)y * w, s->pixels + (size_t)y * s->stride, (size_t)cw * 4);
    free(s->pixels);
  }
  s->pixels = p;
  s->width = w;
  s->height = h;
  s->stride = (size_t)w;
  return 1;
}

/* ---- The queue ----------------------------------------------------------- */

/* A worker's invalidation travels in the queue as a message of this kind,
** which no procedure ever sees: the GUI thread applies it when it next reads
** the queue. */
#define PM_CORE_INVALIDATE (PM_USER - 1)


/* Wakes the GUI thread's wait for events. Other threads call it too (a
** worker's message, a waiter that got a dictionary's lock), possibly while
** the GUI thread is shutting the back end down or a test is starting the
** next one: they read the back end atomically, and the start and the
** shut-down set it the same way. */
static void
wakeGui(void)
{
  const PlatOps *o = __atomic_load_n(&ops, __ATOMIC_ACQUIRE);
  if (o != nullptr && o->wakeup != nullptr) o->wakeup();
}

static void
enqueueAt(PlatMsg *msg, MVCLOCK when)
{
  msg->time = when;
  {
    std::lock_guard<std::mutex> g(queueLock);
    queue.push_back(*msg);
  }
  memset(msg, 0, sizeof *msg); /* the queue owns the text now */
  wakeGui();
}

void
plat_core_enqueue(PlatMsg *msg)
{
  enqueueAt(msg, plat_tick_ms());
}

/* Removes every queued message that matches; frees their texts. */
template <typename Pred>
static void
purgeQueue(Pred pred)
{
  std::lock_guard<std::mutex> g(queueLock);
  for (auto it = queue.begin(); it != queue.end();) {
    if (pred(*it)) {
      free(it->text);
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
}

/* Finds the first message in [kindMin, kindMax] and copies it to msg (the
** text duplicated) or moves it out (remove). A PM_PAINT carries its
** window's invalidation as it stands now; taking it clears that. */
static MVBool
queueTake(PlatMsg *msg, MVBool remove, u32 kindMin, u32 kindMax)
{
  std::lock_guard<std::mutex> g(queueLock);
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->kind == PM_CORE_INVALIDATE || !kindInRange(it->kind, kindMin, kindMax)) continue;
    *msg = *it;
    if (msg->kind == PM_PAINT && msg->win != nullptr) {
      PlatWindow *w = msg->win;
      msg->x = w->dirtyRect.x;
      msg->y = w->dirtyRect.y;
      msg->w = w->dirtyRect.w;
      msg->h = w->dirtyRect.h;
      if (remove) {
        w->dirty = 0;
        w->dirtyRect = MVRect{0, 0, 0, 0};
        w->paintQueued = 0;
      }
    }
    if (remove) {
      queue.erase(it);
    } else if (it->text != nullptr) {
      msg->text = strdup(it->text);
    }
    return 1;
  }
  return 0;
}

static MVBool
queueHasTimer(const PlatWindow *win, u32 timerId)
{
  std::lock_guard<std::mutex> g(queueLock);
  for (const PlatMsg &m : queue)
    if (m.kind == PM_TIMER && m.win == win && m.timerId == timerId) return 1;
  return 0;
}

static void
fillQuit(PlatMsg *msg)
{
  memset(msg, 0, sizeof *msg);
  msg->kind = PM_QUIT;
  msg->wparam = quitCode;
  msg->time = plat_tick_ms();
}

/* ---- Back ends ------------------------------------------------------------ */

/* Takes "--headless" out of the argument vector; 1 when it was there. */
static MVBool
takeHeadlessArg(int *argc, char ***argv)
{
  MVBool found = 0;
  if (argc == nullptr || argv == nullptr || *argv == nullptr) return 0;
  int out = 0;
  for (int i = 0; i < *argc; i++) {
    if (i > 0 && (*argv)[i] != nullptr && strcmp((*argv)[i], "--headless") == 0) {
      found = 1;
      continue;
    }
    (*argv)[out++] = (*argv)[i];
  }
  if (out < *argc) (*argv)[out] = nullptr;
  *argc = out;
  return found;
}

MVStatus
plat_init(int *argc, char ***argv, MVBool wantHeadless)
{
  MVStatus st = MV_OK;
  if (ops != nullptr) return MV_OK;
  const char *env = getenv("MIRVAK_PLATFORM");
  MVBool headless = takeHeadlessArg(argc, argv);
  if (wantHeadless || (env != nullptr && strcmp(env, "headless") == 0)) headless = 1;
  guiThread = std::this_thread::get_id();
  if (headless) {
    st = plat_headless_start();
    if (st == MV_OK) __atomic_store_n(&ops, &plat_headless_ops, __ATOMIC_RELEASE);
  } else if (plat_gtk_start == nullptr) {
    st = MV_ERROR; /* this program was linked without a display back end */
  } else {
    st = plat_gtk_start(argc, argv);
    if (st == MV_OK) __atomic_store_n(&ops, &plat_gtk_ops, __ATOMIC_RELEASE);
  }
  return st;
}

PlatBackend
plat_backend(void)
{
  return ops != nullptr ? ops->kind : PLAT_BACKEND_NONE;
}

void
plat_shutdown(void)
{
  if (ops == nullptr) return;
  while (!windows.empty()) plat_window_destroy(windows.back());
  plat_windows_end_with_process(0);
  for (PlatTimer *t : timers) {
    ops->timer_stop(t);
    free(t);
  }
  timers.clear();
  plat_session_shutdown();
  for (PlatWatch *w : watches) {
    ops->unwatch_fd(w);
    free(w);
  }
  watches.clear();
  purgeQueue([](const PlatMsg &) { return true; });
  quitPending = 0;
  quitCode = 0;
  sessionEnding = 0;
  beepsAsked = 0;
  activeWin = captureWin = nullptr;
  memset(keyHeld, 0, sizeof keyHeld);
  globalCursor = PLAT_CURSOR_ARROW;
  ops->shutdown();
  __atomic_store_n(&ops, nullptr, __ATOMIC_RELEASE);
}

/* ---- Messages ------------------------------------------------------------- */

/* What workers asked of the GUI thread: invalidations and beeps. */
static void
serveWorkerRequests(void)
{
  std::vector<PlatMsg> asks;
  {
    std::lock_guard<std::mutex> g(queueLock);
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->kind != PM_CORE_INVALIDATE) {
        ++it;
        continue;
      }
      asks.push_back(*it);
      it = queue.erase(it);
    }
  }
  for (const PlatMsg &m : asks) {
    MVRect r = {m.x, m.y, m.w, m.h};
    plat_window_invalidate(m.win, m.wparam ? &r : nullptr); /* a window gone meanwhile is refused */
  }
  int n = beepsAsked.exchange(0);
  if (n > 0 && ops != nullptr) ops->beep(); /* beeps asked at once sound as one */
}

int
plat_get_message(PlatMsg *msg)
{
  if (msg == nullptr) return 0;
  memset(msg, 0, sizeof *msg);
  plat_posix_reap_launched();
  for (;;) {
    if (ops != nullptr) ops->gather(0);
    serveWorkerRequests();
    if (queueTake(msg, 1, 0, 0)) return 1;
    /* Nothing can arrive without a back end, and a back end that could wait
    ** forever (headless with neither timers nor descriptors) says so: both
    ** end the loop as a quit would, rather than hang. */
    if (quitPending || ops == nullptr || !ops->gather(1)) {
      std::lock_guard<std::mutex> g(queueLock);
      if (queue.empty()) break;
    }
  }
  fillQuit(msg);
  return 0;
}

int
plat_peek_message(PlatMsg *msg, MVBool remove, u32 kindMin, u32 kindMax)
{
  if (msg == nullptr) return 0;
  memset(msg, 0, sizeof *msg);
  plat_posix_reap_launched();
  if (ops != nullptr) ops->gather(0);
  serveWorkerRequests();
  if (queueTake(msg, remove, kindMin, kindMax)) return 1;
  /* A pending quit is seen only by a peek that asks for PM_QUIT by kind, so
  ** a "take anything" pump never spins on it; it stays pending either way. */
  if (quitPending && !(kindMin == 0 && kindMax == 0) && kindInRange(PM_QUIT, kindMin, kindMax)) {
    fillQuit(msg);
    return 1;
  }
  return 0;
}

MVStatus
plat_post_message(PlatWindow *win, u32 kind, intptr_t wparam, intptr_t lparam, const char *text)
{
  /* The registry belongs to the GUI thread: a worker's post is checked when
  ** it is dispatched instead (a message for a window gone is dropped). */
  MVBool gui = std::this_thread::get_id() == guiThread;
  if (gui && win != nullptr && !plat_window_exists(win)) return MV_ERR_PARAM;
  if (kind == PM_QUIT) {
    plat_post_quit((int)wparam);
    return MV_OK;
  }
  if (kind == PM_PAINT) { /* a posted paint is an invalidation of the whole window */
    if (win == nullptr || !gui) return MV_ERR_PARAM;
    plat_window_invalidate(win, nullptr);
    return MV_OK;
  }
  PlatMsg m;
  memset(&m, 0, sizeof m);
  m.win = win;
  m.kind = kind;
  m.wparam = wparam;
  m.lparam = lparam;
  if (kind == PM_COMMAND) m.command = (u32)wparam;
  if (text != nullptr && (m.text = strdup(text)) == nullptr) return MV_ERR_MEM_FULL;
  plat_core_enqueue(&m);
  return MV_OK;
}

void
plat_post_quit(int exitCode)
{
  quitCode = exitCode; /* before the flag: a loop that sees the flag reads this code */
  quitPending = 1;
  wakeGui();
}

int
plat_quit_code(void)
{
  return quitCode;
}

/* Procedures running now, one inside another (the GUI thread's alone). */
static int dispatchDepth;

int plat_dispatch_depth(void) { return dispatchDepth; }

/* Hands msg to win's procedure; a PM_PAINT is presented afterwards when
** present is set. */
static intptr_t
deliver(PlatWindow *win, PlatMsg *msg, MVBool present)
{
  if (win == nullptr || !plat_window_exists(win)) return 0;
  dispatchDepth++;
  intptr_t answer = win->proc(win, msg);
  dispatchDepth--;
  if (present && msg->kind == PM_PAINT && plat_window_exists(win)) {
    MVRect r = {msg->x, msg->y, msg->w, msg->h};
    plat_window_present(win, &r);
  }
  return answer;
}

/* Keyboard and mouse input, which a disabled window never receives. */
static MVBool
isUserInputKind(u32 kind)
{
  return kind == PM_KEYDOWN || kind == PM_KEYUP || kind == PM_CHAR || isMouseKind(kind);
}

intptr_t
plat_dispatch_message(PlatMsg *msg)
{
  if (msg == nullptr) return 0;
  /* input queued before its window was disabled (a second click behind a
  ** box that opened meanwhile) is dropped at delivery */
  if (isUserInputKind(msg->kind) && plat_window_exists(msg->win) && !msg->win->enabled) return 0;
  return deliver(msg->win, msg, 1);
}

intptr_t
plat_send_message(PlatWindow *win, PlatMsg *msg)
{
  if (msg == nullptr) return 0;
  msg->win = win;
  if (msg->time == 0) msg->time = plat_tick_ms();
  return deliver(win, msg, 1);
}

MVBool
plat_events_waiting(void)
{
  return plat_backend() == PLAT_BACKEND_GTK && plat_gtk_events_pending();
}

void
plat_msg_clear(PlatMsg *msg)
{
  if (msg == nullptr) return;
  free(msg->text);
  memset(msg, 0, sizeof *msg);
}

void
plat_flush_input(void)
{
  if (ops != nullptr) ops->gather(0);
  purgeQueue([](const PlatMsg &m) { return isKeyKind(m.kind) || isMouseKind(m.kind); });
}

/* Sends a message made of a kind and its few fields. */
static intptr_t
sendSimple(PlatWindow *win, u32 kind, intptr_t wparam, intptr_t lparam, i32 x, i32 y, i32 w, i32 h)
{
  PlatMsg m;
  memset(&m, 0, sizeof m);
  m.kind = kind;
  m.wparam = wparam;
  m.lparam = lparam;
  m.x = x;
  m.y = y;
  m.w = w;
  m.h = h;
  return plat_send_message(win, &m);
}

/* Queues a message of a kind alone for win. */
static void
enqueueSimple(PlatWindow *win, u32 kind)
{
  PlatMsg m;
  memset(&m, 0, sizeof m);
  m.win = win;
  m.kind = kind;
  plat_core_enqueue(&m);
}

/* ---- Input from the back ends --------------------------------------------- */

static int
heldIndex(u32 key)
{
  switch (key) {
  case PLAT_KEY_ESCAPE: return 0;
  case PLAT_KEY_SHIFT: return 1;
  case PLAT_KEY_CONTROL: return 2;
  case PLAT_KEY_ALT: return 3;
  default: return -1;
  }
}

/* Set while the back end queues keys typed after a box was answered, for
** the window behind it that the box still disables. */
static MVBool inputAhead;

void
plat_core_input_ahead(MVBool on)
{
  inputAhead = on;
}

void
plat_core_unget(PlatMsg *msg)
{
  {
    std::lock_guard<std::mutex> g(queueLock);
    queue.push_front(*msg);
  }
  memset(msg, 0, sizeof *msg); /* the queue owns the text again */
}

/* The shown, enabled window that owner owns, the active one first, else the
** one made last; null when none. */
static PlatWindow *
enabledOwned(PlatWindow *owner)
{
  auto takes = [owner](const PlatWindow *w) {
    return w->owner == owner && w->enabled && !w->destroying && !w->gone && w->showState != PLAT_SHOW_HIDE;
  };
  if (plat_window_exists(activeWin) && takes(activeWin)) return activeWin;
  for (size_t i = windows.size(); i-- > 0;)
    if (takes(windows[i])) return windows[i];
  return nullptr;
}

void
plat_core_input(PlatMsg *msg)
{
  PlatWindow *target = msg->win;
  u32 kind = msg->kind;
  if (kind == PM_KEYDOWN || kind == PM_KEYUP) {
    int i = heldIndex(msg->key);
    if (i >= 0) keyHeld[i] = kind == PM_KEYDOWN;
  }
  if (isMouseKind(kind) && plat_window_exists(target)) {
    pointerX = target->client.x + msg->x;
    pointerY = target->client.y + msg->y;
    pointerWin = target;
    /* While a window holds the capture, all mouse input is its own, in its
    ** own client coordinates. */
    if (captureWin != nullptr && captureWin != target && plat_window_exists(captureWin)) {
      msg->x = pointerX - captureWin->client.x;
      msg->y = pointerY - captureWin->client.y;
      msg->win = target = captureWin;
    }
  }
  /* a close, or a command key (Ctrl+Q, Ctrl+W...), waits for a print job
  ** to end: its box comes to the front to say what the program waits for */
  if (kind == PM_CLOSE || (kind == PM_KEYDOWN && (msg->mods & PLAT_MOD_CTRL) && heldIndex(msg->key) < 0))
    plat_print_progress_to_front(1);
  /* keys that come to a window disabled by the box it owns (the focus not
  ** yet on the box, or given back to the window by a click) are the box's;
  ** so are those typed after the answer of an earlier box, when the answer
  ** has opened a box of ours that has the keyboard now (a question) */
  if (plat_window_exists(target) && !target->enabled && isKeyKind(kind) && !inputAhead)
    msg->win = target = enabledOwned(target);
  else if (plat_window_exists(target) && !target->enabled && isKeyKind(kind) && plat_window_exists(activeWin) &&
           activeWin->owner == target && activeWin->enabled && !activeWin->destroying)
    msg->win = target = activeWin;
  if (!plat_window_exists(target) || (!target->enabled && !inputAhead)) {
    plat_msg_clear(msg);
    return;
  }
  if (kind == PM_MOUSEMOVE) { /* only the latest of consecutive moves matters */
    std::lock_guard<std::mutex> g(queueLock);
    if (!queue.empty() && queue.back().kind == PM_MOUSEMOVE && queue.back().win == target &&
        queue.back().mods == msg->mods) {
      queue.back().x = msg->x;
      queue.back().y = msg->y;
      plat_msg_clear(msg);
      return;
    }
  }
  plat_core_enqueue(msg);
}

void
plat_core_window_gone(PlatWindow *win)
{
  if (!plat_window_exists(win) || win->gone || win->destroying) return;
  win->gone = 1;
  win->showState = PLAT_SHOW_HIDE;
  if (win->ownerDisabled) {
    win->ownerDisabled = 0;
    if (plat_window_exists(win->owner)) win->owner->enabled = 1;
  }
  if (captureWin == win) {
    captureWin = nullptr;
    sendSimple(win, PM_CAPTURELOST, 0, 0, 0, 0, 0, 0);
  }
  if (activeWin == win) plat_core_set_active(nullptr);
  enqueueSimple(win, PM_CLOSE);
}

MVBool
plat_window_gone(PlatWindow *win)
{
  return plat_window_exists(win) && win->gone;
}

void
plat_core_set_active(PlatWindow *win)
{
  if (win != nullptr && !plat_window_exists(win)) return;
  if (activeWin == win) return;
  PlatWindow *old = plat_window_exists(activeWin) ? activeWin : nullptr;
  activeWin = win;
  /* the program lost the focus: keys held then are released elsewhere, and
  ** their key-up never comes to us */
  if (win == nullptr) memset(keyHeld, 0, sizeof keyHeld);
  if (old != nullptr) sendSimple(old, PM_ACTIVATE, 0, (intptr_t)win, 0, 0, 0, 0);
  if (win != nullptr && activeWin == win) sendSimple(win, PM_ACTIVATE, 1, (intptr_t)old, 0, 0, 0, 0);
  if (win != nullptr) plat_print_progress_to_front(0); /* a job's box stays in sight */
}

void
plat_core_keys_to(PlatWindow *win)
{
  if (!plat_window_exists(win)) return;
  std::lock_guard<std::mutex> g(queueLock);
  for (PlatMsg &m : queue)
    if ((m.kind == PM_KEYDOWN || m.kind == PM_KEYUP || m.kind == PM_CHAR) && m.win != win && plat_window_exists(m.win))
      m.win = win;
}

void
plat_core_keys_now(MVBool esc, MVBool shift, MVBool ctrl, MVBool alt)
{
  keyHeld[0] = esc;
  keyHeld[1] = shift;
  keyHeld[2] = ctrl;
  keyHeld[3] = alt;
}

void
plat_core_geometry(PlatWindow *win, const MVRect *client, int showState)
{
  if (!plat_window_exists(win) || client == nullptr) return;
  MVRect old = win->client;
  int oldState = win->showState;
  MVRect r = *client;
  if (r.w <= 0 || r.h <= 0) {
    r.w = old.w;
    r.h = old.h;
  }
  MVBool sized = r.w != old.w || r.h != old.h;
  if (sized && !surfaceResize(&win->surface, r.w, r.h)) {
    r.w = old.w; /* no memory: keep the old size rather than a surface that lies */
    r.h = old.h;
    sized = 0;
  }
  r.w = win->surface.width;
  r.h = win->surface.height;
  win->client = r;
  win->showState = showState;
  if (sized) { /* the whole new surface waits for paint */
    win->dirty = 0;
    plat_window_invalidate(win, nullptr);
  }
  MVBool stateChanged = showState != oldState && showState != PLAT_SHOW_HIDE && oldState != PLAT_SHOW_HIDE;
  if (sized || stateChanged) {
    MVBool min = showState == PLAT_SHOW_MINIMIZED;
    int sizeState = showState == PLAT_SHOW_HIDE ? PLAT_SHOW_NORMAL : showState;
    sendSimple(win, PM_SIZE, sizeState, 0, 0, 0, min ? 0 : r.w, min ? 0 : r.h);
  }
  if (plat_window_exists(win) && (r.x != old.x || r.y != old.y) && showState != PLAT_SHOW_MINIMIZED)
    sendSimple(win, PM_MOVE, 0, 0, r.x, r.y, 0, 0);
}

/* ---- Windows ---------------------------------------------------------------- */

size_t
plat_core_window_count(void)
{
  return windows.size();
}

PlatWindow *
plat_core_window_at(size_t i)
{
  return i < windows.size() ? windows[i] : nullptr;
}

static void
freeWindow(PlatWindow *win)
{
  free(win->surface.pixels);
  free(win->title);
  win->ready = MV_FREED;
  free(win);
}

PlatWindow *
plat_window_create(const PlatWindowSpec *spec)
{
  if (ops == nullptr || spec == nullptr || spec->proc == nullptr) return nullptr;
  if (spec->owner != nullptr && !plat_window_exists(spec->owner)) return nullptr;
  PlatWindow *win = (PlatWindow *)calloc(1, sizeof *win);
  if (win == nullptr) return nullptr;
  i32 sw = 0, sh = 0;
  plat_screen_size(&sw, &sh);
  win->proc = spec->proc;
  win->user = spec->user;
  win->flags = spec->flags;
  win->owner = spec->owner;
  win->title = strdup(spec->title != nullptr ? spec->title : "");
  win->client.w = spec->w > 0 ? spec->w : std::min(DEFAULT_CLIENT_W, std::max(sw, 64));
  win->client.h = spec->h > 0 ? spec->h : std::min(DEFAULT_CLIENT_H, std::max(sh, 64));
  win->client.x = spec->x < 0 || spec->y < 0 ? -1 : spec->x;
  win->client.y = spec->x < 0 || spec->y < 0 ? -1 : spec->y;
  win->showState = PLAT_SHOW_HIDE;
  win->enabled = 1;
  win->cursor = globalCursor;
  win->ready = MV_READY;
  if (win->title == nullptr || !surfaceResize(&win->surface, win->client.w, win->client.h)) {
    freeWindow(win);
    return nullptr;
  }
  win->client.w = win->surface.width;
  win->client.h = win->surface.height;
  if (!ops->window_create(win, spec)) {
    freeWindow(win);
    return nullptr;
  }
  windows.push_back(win);
  if (sendSimple(win, PM_CREATE, 0, 0, 0, 0, win->client.w, win->client.h) == -1) {
    plat_window_destroy(win);
    return nullptr;
  }
  if (!plat_window_exists(win)) return nullptr;
  sendSimple(win, PM_SIZE, PLAT_SHOW_NORMAL, 0, 0, 0, win->client.w, win->client.h);
  return plat_window_exists(win) ? win : nullptr;
}

void
plat_windows_end_with_process(MVBool on)
{
  if (ops != nullptr && ops->windows_end_with_process != nullptr) ops->windows_end_with_process(on);
}

/* The window that takes the keyboard from win as win goes: the active one
** when another is, else win's owner when it is shown; null when none. */
static PlatWindow *
keyHeir(PlatWindow *win)
{
  if (plat_window_exists(activeWin) && activeWin != win && !activeWin->destroying) return activeWin;
  PlatWindow *owner = win->owner;
  if (plat_window_exists(owner) && !owner->destroying && owner->showState != PLAT_SHOW_HIDE) return owner;
  return nullptr;
}

/* The keys waiting for win, which is going: those the user typed after the
** key that closed it (Ctrl+Q at once after the Return that answered a box)
** are the next window's, as they would be had the program been quick
** enough to close win before they came. Without such a window they go. */
static void
keysToHeir(PlatWindow *win)
{
  PlatWindow *heir = keyHeir(win);
  if (heir != nullptr) {
    std::lock_guard<std::mutex> g(queueLock);
    for (PlatMsg &m : queue)
      if (m.win == win && isKeyKind(m.kind)) m.win = heir;
  }
  purgeQueue([win](const PlatMsg &m) { return m.win == win; });
}

void
plat_window_destroy(PlatWindow *win)
{
  if (!plat_window_exists(win) || win->destroying) return;
  win->destroying = 1;
  /* Owned windows go first, as their owner's death takes them along. */
  for (;;) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [win](const PlatWindow *w) { return w->owner == win && !w->destroying; });
    if (it == windows.end()) break;
    plat_window_destroy(*it);
  }
  if (captureWin == win) {
    captureWin = nullptr;
    ops->capture(win, 0);
  }
  sendSimple(win, PM_DESTROY, 0, 0, 0, 0, 0, 0);
  for (size_t i = timers.size(); i-- > 0;) {
    if (timers[i]->win == win) plat_kill_timer(win, timers[i]->id);
  }
  {
    /* A hand-over was acknowledged to its second start: it outlives the
    ** window it was posted to, and the program's loop gives it to the
    ** current main window. */
    std::lock_guard<std::mutex> g(queueLock);
    for (PlatMsg &m : queue)
      if (m.win == win && m.kind == PLAT_MSG_HANDOVER) m.win = nullptr;
  }
  purgeQueue([win](const PlatMsg &m) { return m.win == win && !isKeyKind(m.kind); });
  if (win->ownerDisabled && plat_window_exists(win->owner)) win->owner->enabled = 1;
  if (activeWin == win) {
    PlatWindow *owner = win->owner;
    activeWin = nullptr;
    if (plat_window_exists(owner) && owner->showState != PLAT_SHOW_HIDE) plat_window_activate(owner);
  }
  keysToHeir(win);
  ops->window_destroy(win);
  plat_menu_forget(win);
  windows.erase(std::find(windows.begin(), windows.end(), win));
  freeWindow(win);
}

MVBool
plat_window_exists(PlatWindow *win)
{
  if (win == nullptr) return 0;
  return std::find(windows.begin(), windows.end(), win) != windows.end();
}

void *
plat_window_user(PlatWindow *win)
{
  return plat_window_exists(win) ? win->user : nullptr;
}

void
plat_window_set_user(PlatWindow *win, void *user)
{
  if (plat_window_exists(win)) win->user = user;
}

u32
plat_window_category(PlatWindow *win)
{
  return plat_window_exists(win) ? win->category : 0;
}

void
plat_window_set_category(PlatWindow *win, u32 category)
{
  if (plat_window_exists(win)) win->category = category;
}

void
plat_window_show(PlatWindow *win, int showState)
{
  if (!plat_window_exists(win) || win->destroying || win->gone) return; /* a gone window stays hidden */
  if (showState < PLAT_SHOW_HIDE || showState > PLAT_SHOW_MAXIMIZED) return;
  int prev = win->showState;
  MVRect r = win->client;
  if (showState == PLAT_SHOW_HIDE) {
    if (prev == PLAT_SHOW_HIDE) return;
    ops->window_show(win, showState, &r);
    win->showState = PLAT_SHOW_HIDE;
    if (win->ownerDisabled) {
      win->ownerDisabled = 0;
      if (plat_window_exists(win->owner)) win->owner->enabled = 1;
    }
    if (captureWin == win) plat_release_capture();
    if (activeWin == win) {
      PlatWindow *owner = win->owner;
      plat_core_set_active(plat_window_exists(owner) && owner->showState != PLAT_SHOW_HIDE ? owner : nullptr);
    }
    return;
  }
  ops->window_show(win, showState, &r);
  if ((win->flags & PLAT_WIN_MODAL) && plat_window_exists(win->owner) && !win->ownerDisabled &&
      win->owner->enabled) {
    win->owner->enabled = 0;
    win->ownerDisabled = 1;
  }
  plat_core_geometry(win, &r, showState);
  if (!plat_window_exists(win)) return;
  if (prev == PLAT_SHOW_HIDE) plat_window_invalidate(win, nullptr);
  /* Showing activates, as a newly shown main window or dialog takes the
  ** focus; plain pop-ups (the conversion bar and its kind) do not. */
  MVBool activates = !(win->flags & PLAT_WIN_POPUP) || (win->flags & PLAT_WIN_MODAL);
  if (activates && showState != PLAT_SHOW_MINIMIZED) plat_window_activate(win);
}

int
plat_window_show_state(PlatWindow *win)
{
  return plat_window_exists(win) ? win->showState : PLAT_SHOW_HIDE;
}

MVStatus
plat_window_set_title(PlatWindow *win, const char *utf8Title)
{
  if (!plat_window_exists(win)) return MV_ERR_PARAM;
  char *t = strdup(utf8Title != nullptr ? utf8Title : "");
  if (t == nullptr) return MV_ERR_MEM_FULL;
  free(win->title);
  win->title = t;
  ops->window_title(win);
  return MV_OK;
}

const char *
plat_test_window_title(PlatWindow *win)
{
  return plat_window_exists(win) && win->title ? win->title : "";
}

PlatCursor
plat_test_shown_cursor(PlatWindow *win)
{
  if (!plat_window_exists(win)) return PLAT_CURSOR_COUNT;
  return plat_backend() == PLAT_BACKEND_GTK ? plat_gtk_shown_cursor(win) : win->cursor;
}

MVStatus
plat_window_get_client_rect(PlatWindow *win, MVRect *r)
{
  if (!plat_window_exists(win) || r == nullptr) return MV_ERR_PARAM;
  *r = win->client;
  if (win->showState == PLAT_SHOW_MINIMIZED) r->w = r->h = 0;
  return MV_OK;
}

MVStatus
plat_window_get_frame_rect(PlatWindow *win, MVRect *r)
{
  if (!plat_window_exists(win) || r == nullptr) return MV_ERR_PARAM;
  r->x = win->client.x - win->frameLeft;
  r->y = win->client.y - win->frameTop;
  r->w = win->client.w + win->frameLeft + win->frameRight;
  r->h = win->client.h + win->frameTop + win->frameBottom;
  return MV_OK;
}

MVStatus
plat_window_move(PlatWindow *win, i32 x, i32 y, i32 clientW, i32 clientH, MVBool repaint)
{
  if (!plat_window_exists(win)) return MV_ERR_PARAM;
  clientW = std::clamp(clientW, 1, SURFACE_MAX_SIDE);
  clientH = std::clamp(clientH, 1, SURFACE_MAX_SIDE);
  ops->window_move(win, x, y, clientW, clientH);
  MVRect r = {x + win->frameLeft, y + win->frameTop, clientW, clientH};
  plat_core_geometry(win, &r, win->showState);
  if (repaint) plat_window_invalidate(win, nullptr);
  return MV_OK;
}

MVStatus
plat_window_get_placement(PlatWindow *win, MVRect *r)
{
  if (!plat_window_exists(win) || r == nullptr) return MV_ERR_PARAM;
  if (ops->window_get_placement != nullptr && ops->window_get_placement(win, r)) return MV_OK;
  *r = win->client;
  return MV_OK;
}

MVStatus
plat_window_set_placement(PlatWindow *win, const MVRect *r, MVBool repaint)
{
  if (!plat_window_exists(win) || r == nullptr) return MV_ERR_PARAM;
  if (ops->window_set_placement == nullptr)
    return plat_window_move(win, r->x - win->frameLeft, r->y - win->frameTop, r->w, r->h, repaint);
  MVRect own = {r->x, r->y, std::clamp(r->w, 1, SURFACE_MAX_SIDE), std::clamp(r->h, 1, SURFACE_MAX_SIDE)};
  MVRect client = win->client;
  ops->window_set_placement(win, &own, &client);
  client.w = std::clamp(client.w, 1, SURFACE_MAX_SIDE);
  client.h = std::clamp(client.h, 1, SURFACE_MAX_SIDE);
  plat_core_geometry(win, &client, win->showState);
  if (repaint) plat_window_invalidate(win, nullptr);
  return MV_OK;
}

void
plat_window_set_min_client_size(PlatWindow *win, i32 w, i32 h)
{
  if (!plat_window_exists(win)) return;
  w = std::clamp(w, 0, SURFACE_MAX_SIDE);
  h = std::clamp(h, 0, SURFACE_MAX_SIDE);
  if (w == win->minW && h == win->minH) return;
  win->minW = w;
  win->minH = h;
  if (ops->window_min_size != nullptr) ops->window_min_size(win, w, h);
}

void
plat_window_enable(PlatWindow *win, MVBool enable)
{
  if (plat_window_exists(win)) win->enabled = enable ? 1 : 0;
}

MVBool
plat_window_is_enabled(PlatWindow *win)
{
  return plat_window_exists(win) ? win->enabled : 0;
}

void
plat_window_activate(PlatWindow *win)
{
  if (!plat_window_exists(win) || win->destroying) return;
  ops->window_activate(win);
  plat_core_set_active(win);
}

PlatWindow *
plat_active_window(void)
{
  return plat_window_exists(activeWin) ? activeWin : nullptr;
}

void
plat_window_set_topmost(PlatWindow *win, MVBool topmost)
{
  if (!plat_window_exists(win)) return;
  if (topmost) win->flags |= PLAT_WIN_TOPMOST;
  else win->flags &= ~PLAT_WIN_TOPMOST;
  ops->window_topmost(win, topmost ? 1 : 0);
}

void
plat_screen_size(i32 *w, i32 *h)
{
  i32 sw = 1024, sh = 768; /* what a display-less caller is told */
  if (ops != nullptr) ops->screen_size(&sw, &sh);
  if (w != nullptr) *w = sw;
  if (h != nullptr) *h = sh;
}

/* ---- Invalidation and surfaces ------------------------------------------- */

void
plat_window_invalidate(PlatWindow *win, const MVRect *r)
{
  if (!plat_core_on_gui_thread()) { /* a worker: the window is the GUI thread's to touch */
    PlatMsg m;
    memset(&m, 0, sizeof m);
    m.win = win;
    m.kind = PM_CORE_INVALIDATE;
    m.wparam = r != nullptr;
    if (r != nullptr) m.x = r->x, m.y = r->y, m.w = r->w, m.h = r->h;
    plat_core_enqueue(&m);
    return;
  }
  if (!plat_window_exists(win) || win->destroying) return;
  MVRect full = surfaceRect(win);
  MVRect add = r != nullptr ? rectIntersect(r, &full) : full;
  if (rectEmpty(&add)) return;
  win->dirtyRect = win->dirty ? rectUnion(&win->dirtyRect, &add) : add;
  win->dirty = 1;
  if (!win->paintQueued) {
    win->paintQueued = 1;
    enqueueSimple(win, PM_PAINT);
  }
}

void
plat_window_validate(PlatWindow *win)
{
  if (!plat_window_exists(win)) return;
  win->dirty = 0;
  win->dirtyRect = MVRect{0, 0, 0, 0};
  if (win->paintQueued) {
    win->paintQueued = 0;
    purgeQueue([win](const PlatMsg &m) { return m.kind == PM_PAINT && m.win == win; });
  }
}

/* Takes the pending invalidation of win as a PM_PAINT record; 0 if none. */
static MVBool
takePendingPaint(PlatWindow *win, PlatMsg *m)
{
  if (!plat_window_exists(win) || !win->dirty) return 0;
  memset(m, 0, sizeof *m);
  m->kind = PM_PAINT;
  m->x = win->dirtyRect.x;
  m->y = win->dirtyRect.y;
  m->w = win->dirtyRect.w;
  m->h = win->dirtyRect.h;
  plat_window_validate(win);
  return 1;
}

void
plat_window_update(PlatWindow *win)
{
  PlatMsg m;
  if (takePendingPaint(win, &m)) plat_send_message(win, &m);
}

void
plat_core_paint_pending(PlatWindow *win)
{
  PlatMsg m;
  if (!takePendingPaint(win, &m)) return;
  m.win = win;
  m.time = plat_tick_ms();
  deliver(win, &m, 0);
}

PlatSurface *
plat_window_surface(PlatWindow *win)
{
  return plat_window_exists(win) ? &win->surface : nullptr;
}

void
plat_window_present(PlatWindow *win, const MVRect *r)
{
  if (!plat_window_exists(win)) return;
  MVRect full = surfaceRect(win);
  MVRect rr = r != nullptr ? rectIntersect(r, &full) : full;
  if (!rectEmpty(&rr)) ops->window_present(win, &rr);
}

void
plat_window_scroll(PlatWindow *win, const MVRect *r, i32 dx, i32 dy)
{
  if (!plat_window_exists(win)) return;
  MVRect full = surfaceRect(win);
  MVRect rr = r != nullptr ? rectIntersect(r, &full) : full;
  if (rectEmpty(&rr) || (dx == 0 && dy == 0)) return;
  if (dx <= -rr.w || dx >= rr.w || dy <= -rr.h || dy >= rr.h) { /* nothing survives the move */
    plat_window_invalidate(win, &rr);
    return;
  }
  /* Pending invalidation inside rr describes pixels that are about to move:
  ** it moves with them. */
  MVRect moved = {0, 0, 0, 0};
  if (win->dirty) {
    moved = rectIntersect(&win->dirtyRect, &rr);
    moved.x += dx;
    moved.y += dy;
    moved = rectIntersect(&moved, &rr);
  }
  MVRect dst = {rr.x + dx, rr.y + dy, rr.w, rr.h};
  dst = rectIntersect(&dst, &rr);
  PlatSurface *s = &win->surface;
  for (i32 i = 0; i < dst.h; i++) {
    i32 y = dy > 0 ? dst.y + dst.h - 1 - i : dst.y + i; /* never read a row already written */
    memmove(s->pixels + (size_t)y * s->stride + dst.x, s->pixels + (size_t)(y - dy) * s->stride + (dst.x - dx),
            (size_t)dst.w * 4);
  }
  if (!rectEmpty(&moved)) plat_window_invalidate(win, &moved);
  MVRect strip;
  if (dy > 0) strip = MVRect{rr.x, rr.y, rr.w, dy};
  else strip = MVRect{rr.x, rr.y + rr.h + dy, rr.w, -dy};
  if (dy != 0) plat_window_invalidate(win, &strip);
  if (dx > 0) strip = MVRect{rr.x, rr.y, dx, rr.h};
  else strip = MVRect{rr.x + rr.w + dx, rr.y, -dx, rr.h};
  if (dx != 0) plat_window_invalidate(win, &strip);
  ops->window_present(win, &rr);
}

/* ---- Cursors, capture, keys ------------------------------------------------ */

void
plat_window_begin_move_drag(PlatWindow *win)
{
  if (ops == nullptr || !plat_window_exists(win) || win->showState == PLAT_SHOW_HIDE) return;
  if (plat_get_capture() != nullptr) plat_release_capture();
  ops->window_move_drag(win);
}

void
plat_set_cursor(PlatWindow *win, PlatCursor cursor)
{
  if (ops == nullptr) return;
  if (win == nullptr) { /* no window named: every window of ours */
    globalCursor = cursor;
    for (PlatWindow *w : windows) {
      if (w->cursor == cursor) continue; /* the desktop is asked only for changes */
      w->cursor = cursor;
      ops->window_cursor(w, cursor);
    }
    return;
  }
  if (!plat_window_exists(win) || win->cursor == cursor) return;
  win->cursor = cursor;
  ops->window_cursor(win, cursor);
}

void
plat_window_set_text_cursor(PlatWindow *win, const MVRect *r)
{
  if (ops == nullptr || r == nullptr || !plat_window_exists(win) || ops->window_text_cursor == nullptr) return;
  ops->window_text_cursor(win, r);
}

PlatCursor
plat_get_cursor(PlatWindow *win)
{
  return plat_window_exists(win) ? win->cursor : globalCursor;
}

void
plat_set_capture(PlatWindow *win)
{
  if (!plat_window_exists(win) || captureWin == win) return;
  PlatWindow *old = plat_window_exists(captureWin) ? captureWin : nullptr;
  captureWin = win;
  if (old != nullptr) ops->capture(old, 0);
  ops->capture(win, 1);
  if (old != nullptr) sendSimple(old, PM_CAPTURELOST, 0, (intptr_t)win, 0, 0, 0, 0);
}

void
plat_release_capture(void)
{
  PlatWindow *old = captureWin;
  captureWin = nullptr;
  if (!plat_window_exists(old)) return;
  ops->capture(old, 0);
  sendSimple(old, PM_CAPTURELOST, 0, 0, 0, 0, 0, 0);
}

PlatWindow *
plat_get_capture(void)
{
  return plat_window_exists(captureWin) ? captureWin : nullptr;
}

MVBool
plat_key_down(u32 key)
{
  int i = heldIndex(key);
  return i >= 0 ? keyHeld[i] : 0;
}

void
plat_pointer_position(i32 *x, i32 *y)
{
  i32 px = pointerX, py = pointerY;
  if (ops != nullptr && ops->pointer_position != nullptr) ops->pointer_position(&px, &py);
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
}

static MVBool
showsPoint(const PlatWindow *win, i32 x, i32 y)
{
  const MVRect &r = win->client;
  return !win->gone && win->showState != PLAT_SHOW_HIDE && win->showState != PLAT_SHOW_MINIMIZED && x >= r.x &&
         y >= r.y && (i64)x < (i64)r.x + r.w && (i64)y < (i64)r.y + r.h;
}

/* Without the display's answer: the window the last mouse input came to,
** while the pointer is still on it; else a pop-up (the newest first), which
** stays in front of the window it belongs to; else the oldest other window
** there. */
PlatWindow *
plat_window_at_pointer(void)
{
  if (ops != nullptr && ops->window_at_pointer != nullptr) {
    MVBool known = 0;
    PlatWindow *win = ops->window_at_pointer(&known);
    if (known) return plat_window_exists(win) ? win : nullptr;
  }
  i32 x = 0, y = 0;
  plat_pointer_position(&x, &y);
  if (plat_window_exists(pointerWin) && showsPoint(pointerWin, x, y)) return pointerWin;
  for (size_t i = windows.size(); i-- > 0;)
    if (windows[i]->owner != nullptr && showsPoint(windows[i], x, y)) return windows[i];
  for (PlatWindow *win : windows)
    if (win->owner == nullptr && showsPoint(win, x, y)) return win;
  return nullptr;
}

/* ---- Time and timers -------------------------------------------------------- */

MVCLOCK
plat_tick_ms(void)
{
  return ops != nullptr ? ops->tick() : realTickMs();
}

void
plat_sleep_ms(u32 ms)
{
  /* the headless clock belongs to the GUI thread: a worker sleeps in real time */
  if (ops != nullptr && plat_core_on_gui_thread()) {
    ops->sleep(ms);
    return;
  }
  struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

/* The timer of win numbered timerId; for no window, the windowless timer
** whatever its number. */
static PlatTimer *
findTimer(PlatWindow *win, u32 timerId, size_t *index)
{
  for (size_t i = 0; i < timers.size(); i++) {
    PlatTimer *t = timers[i];
    if (t->win == win && (win == nullptr || t->id == timerId)) {
      if (index != nullptr) *index = i;
      return t;
    }
  }
  return nullptr;
}

MVStatus
plat_set_timer(PlatWindow *win, u32 timerId, u32 periodMs)
{
  if (ops == nullptr) return MV_ERR_OPEN;
  if (win != nullptr && !plat_window_exists(win)) return MV_ERR_PARAM;
  PlatTimer *t = findTimer(win, timerId, nullptr);
  if (t != nullptr) {
    ops->timer_stop(t);
  } else {
    t = (PlatTimer *)calloc(1, sizeof *t);
    if (t == nullptr) return MV_ERR_MEM_FULL;
    t->win = win;
    t->order = ++timerOrder;
    timers.push_back(t);
  }
  t->id = timerId;
  t->periodMs = std::max(periodMs, 1u);
  t->due = plat_tick_ms() + t->periodMs;
  ops->timer_start(t);
  return MV_OK;
}

void
plat_kill_timer(PlatWindow *win, u32 timerId)
{
  size_t i = 0;
  PlatTimer *t = findTimer(win, timerId, &i);
  if (t == nullptr || ops == nullptr) return;
  ops->timer_stop(t);
  timers.erase(timers.begin() + (ptrdiff_t)i);
  u32 id = t->id;
  purgeQueue([win, id](const PlatMsg &m) { return m.kind == PM_TIMER && m.win == win && m.timerId == id; });
  free(t);
}

void
plat_core_timer_fire(PlatTimer *t, MVBool coalesce, MVCLOCK when)
{
  if (coalesce && queueHasTimer(t->win, t->id)) return;
  PlatMsg m;
  memset(&m, 0, sizeof m);
  m.win = t->win;
  m.kind = PM_TIMER;
  m.timerId = t->id;
  enqueueAt(&m, when);
}

size_t
plat_core_timer_count(void)
{
  return timers.size();
}

PlatTimer *
plat_core_timer_at(size_t i)
{
  return i < timers.size() ? timers[i] : nullptr;
}

/* ---- Watched descriptors ------------------------------------------------------ */

MVStatus
plat_core_watch_fd(int fd, PlatFdFn fn, void *data)
{
  if (ops == nullptr) return MV_ERR_OPEN;
  if (fd < 0 || fn == nullptr) return MV_ERR_PARAM;
  for (PlatWatch *w : watches) {
    if (w->fd == fd) {
      w->fn = fn;
      w->data = data;
      return MV_OK;
    }
  }
  PlatWatch *w = (PlatWatch *)calloc(1, sizeof *w);
  if (w == nullptr) return MV_ERR_MEM_FULL;
  w->fd = fd;
  w->fn = fn;
  w->data = data;
  if (!ops->watch_fd(w)) {
    free(w);
    return MV_ERR_OPEN;
  }
  watches.push_back(w);
  return MV_OK;
}

void
plat_core_unwatch_fd(int fd)
{
  for (size_t i = 0; i < watches.size(); i++) {
    if (watches[i]->fd != fd) continue;
    PlatWatch *w = watches[i];
    watches.erase(watches.begin() + (long)i);
    if (ops != nullptr) ops->unwatch_fd(w);
    free(w);
    return;
  }
}

/* ---- End of the session ----------------------------------------------------- */

void
plat_core_end_session(void)
{
  sessionEnding = 1;
  if (ops != nullptr && ops->session_ending != nullptr) ops->session_ending();
}

MVBool
plat_core_session_ending(void)
{
  return sessionEnding;
}

MVBool
plat_core_quit_pending(void)
{
  return quitPending;
}

size_t
plat_core_watch_count(void)
{
  return watches.size();
}

PlatWatch *
plat_core_watch_at(size_t i)
{
  return i < watches.size() ? watches[i] : nullptr;
}

/* ---- Keys left to the menus ----------------------------------------------------- */

static PlatMenuKeyFn menuKeyFn;

void
plat_set_menu_keys(PlatMenuKeyFn fn)
{
  menuKeyFn = fn;
}

MVBool
plat_core_key_is_for_menus(u32 key, u32 mods)
{
  return menuKeyFn != nullptr && menuKeyFn(key, mods);
}

/* ---- The log ------------------------------------------------------------------- */

static PlatLogFn logFn;

void
plat_set_log(PlatLogFn fn)
{
  logFn = fn;
}

void
plat_core_log(const char *what, const char *detail)
{
  fprintf(stderr, "mirvak: %s %s\n", what != nullptr ? what : "", detail != nullptr ? detail : "");
  if (logFn != nullptr) logFn(what, detail);
}

/* ---- Boxes and beep ------------------------------------------------------------ */

/* Fitting a message to the screen. A box is as wide as its widest line and
** a row taller for each line; a long path written whole (a file's may be
** 4,095 bytes) made boxes wider and taller than the screen, their buttons
** out of reach. The text shown (never the text reported or logged) gives up
** the middle of each path wider than a line to "…", so that it takes one
** row at most, and the middle of its lines when there are more than the
** screen holds. */

static const char ellipsis[] = "\xE2\x80\xA6"; /* U+2026 */

/* Byte offsets of the character starts of s[0..n), and n itself. */
static std::vector<size_t>
charStarts(const std::string &s, size_t from, size_t to)
{
  std::vector<size_t> at;
  for (size_t i = from; i < to; i++)
    if (((unsigned char)s[i] & 0xC0) != 0x80) at.push_back(i);
  at.push_back(to);
  return at;
}

/* The words of line that hold a "/", as [start, end) byte ranges with the
** brackets, quotes and punctuation around them left out. */
static std::vector<std::pair<size_t, size_t>>
pathWords(const std::string &line)
{
  static const char opening[] = "[(\"'<", closing[] = "])\"'>.,:;";
  std::vector<std::pair<size_t, size_t>> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    size_t s = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
    size_t e = i;
    while (s < e && strchr(opening, line[s]) != nullptr) s++;
    while (e > s && strchr(closing, line[e - 1]) != nullptr) e--;
    if (e > s && memchr(line.data() + s, '/', e - s) != nullptr) words.push_back({s, e});
  }
  return words;
}

/* line with its bytes [s, e) cut in their middle to keep whole characters
** of which `keep` in all, the end getting the odd one: the file's name is at
** the end of a path. */
static std::string
cutMiddle(const std::string &line, size_t s, size_t e, size_t keep)
{
  std::vector<size_t> at = charStarts(line, s, e);
  size_t n = at.size() - 1;
  if (keep >= n) return line;
  size_t head = keep / 2, tail = keep - head;
  return line.substr(0, at[head]) + ellipsis + line.substr(at[n - tail]);
}

/* The most characters of [s, e) that line can keep around its "…" within
** maxWidth; -1 when even "…" alone is too wide. */
static long
mostKept(const std::string &line, size_t s, size_t e, int maxWidth, PlatTextWidthFn width, void *data)
{
  long lo = -1, hi = (long)charStarts(line, s, e).size() - 1;
  while (lo < hi) {
    long mid = (lo + hi + 1) / 2;
    if (width(cutMiddle(line, s, e, (size_t)mid).c_str(), data) <= maxWidth) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

char *
plat_shorten_line_paths(const char *text, int maxWidth, PlatTextWidthFn width, void *data)
{
  std::string line = text != nullptr ? text : "";
  std::vector<std::pair<size_t, size_t>> words = pathWords(line);
  /* from the last, so that the ranges before stay where they are */
  for (size_t k = words.size(); k-- > 0;) {
    std::string word = line.substr(words[k].first, words[k].second - words[k].first);
    if (width(word.c_str(), data) <= maxWidth) continue;
    long keep = mostKept(word, 0, word.size(), maxWidth, width, data);
    line.replace(words[k].first, word.size(), cutMiddle(word, 0, word.size(), keep < 0 ? 0 : (size_t)keep));
  }
  return strdup(line.c_str());
}

char *
plat_fit_message(const char *text, int maxWidth, int maxLines, PlatTextWidthFn width, void *data)
{
  if (maxLines < 1) maxLines = 1;
  if (maxWidth < 1) maxWidth = 1; /* the rows a line takes are counted by dividing by it */
  std::vector<std::string> lines;
  std::vector<long> rows; /* the rows each line takes, wrapped at maxWidth */
  std::string all = text != nullptr ? text : "";
  for (size_t at = 0;;) {
    size_t nl = all.find('\n', at);
    std::string one = all.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    char *fit = plat_shorten_line_paths(one.c_str(), maxWidth, width, data);
    lines.push_back(fit != nullptr ? fit : one);
    free(fit);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  long total = 0;
  for (const std::string &l : lines) {
    int w = width(l.c_str(), data);
    rows.push_back(w <= maxWidth ? 1 : (w + maxWidth - 1) / maxWidth + 1); /* a row more: wrapping wastes room */
    total += rows.back();
  }
  /* a line taking many rows keeps its start and end within what is left */
  for (size_t k = 0; k < lines.size() && total > maxLines; k++) {
    if (rows[k] <= 2) continue;
    long room = std::max(1L, rows[k] - (total - maxLines) - 1);
    long keep = mostKept(lines[k], 0, lines[k].size(), (int)std::min<long>(room * maxWidth, INT32_MAX), width, data);
    lines[k] = cutMiddle(lines[k], 0, lines[k].size(), keep < 0 ? 0 : (size_t)keep);
    total -= rows[k] - (room + 1);
    rows[k] = room + 1;
  }
  /* still too many: the middle lines give way to one "…" */
  if (total > maxLines && lines.size() > 2) {
    /* the middle line goes, again and again: as many go from each half, and
    ** the first line and the last stay */
    size_t gap = lines.size() / 2;
    while (total > maxLines - 1 && lines.size() > 2) {
      gap = lines.size() / 2;
      total -= rows[gap];
      lines.erase(lines.begin() + (long)gap);
      rows.erase(rows.begin() + (long)gap);
    }
    lines.insert(lines.begin() + (long)gap, ellipsis);
  }
  std::string out;
  for (size_t k = 0; k < lines.size(); k++) out += (k ? "\n" : "") + lines[k];
  return strdup(out.c_str());
}


int
plat_modal_unanswerable(const char *text, int buttons)
{
  if (ops == nullptr || plat_backend() != PLAT_BACKEND_HEADLESS) return 0;
  return plat_message_box(nullptr, "Mirvak", text, buttons);
}

int
plat_message_box(PlatWindow *owner, const char *title, const char *text, int buttons)
{
  int defaultNo = (buttons & PLAT_MB_DEFAULT_NO) ? PLAT_MB_DEFAULT_NO : 0;
  buttons &= ~PLAT_MB_DEFAULT_NO;
  if (buttons < PLAT_MB_OK || buttons > PLAT_MB_YESNOCANCEL) buttons = PLAT_MB_OK;
  if (buttons < PLAT_MB_YESNO) defaultNo = 0;
  if (!plat_window_exists(owner)) owner = nullptr;
  if (ops == nullptr || sessionEnding) { /* no display, or no one left to answer: say it where it can be read */
    fprintf(stderr, "%s: %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
    return defaultNo ? PLAT_ID_NO : buttons >= PLAT_MB_YESNO ? PLAT_ID_YES : PLAT_ID_OK;
  }
  buttons |= defaultNo;
  plat_release_capture(); /* a modal box takes the mouse */
  /* the owner takes no input while the box is up */
  MVBool ownerWasEnabled = owner != nullptr && owner->enabled;
  if (ownerWasEnabled) plat_window_enable(owner, 0);
  int answer = ops->message_box(owner, title != nullptr ? title : "", text != nullptr ? text : "", buttons);
  if (ownerWasEnabled && plat_window_exists(owner)) plat_window_enable(owner, 1);
  return answer;
}

int
plat_fatal_dialog(const char *title, const char *message, const char *where, const char *button)
{
  title = title != nullptr ? title : "";
  message = message != nullptr ? message : "";
  where = where != nullptr ? where : "";
  button = button != nullptr ? button : "OK";
  if (ops == nullptr) {
    /* Before plat_init: a run that asked for the headless back end must not
    ** block on a real dialog; anything else tries the display on its own. */
    const char *env = getenv("MIRVAK_PLATFORM");
    if (env != nullptr && strcmp(env, "headless") == 0)
      return plat_headless_ops.fatal_dialog(title, message, where, button);
    if (plat_gtk_fatal_dialog_early == nullptr) {
      fprintf(stderr, "%s: %s (%s)\n", title, message, where);
      return 0;
    }
    return plat_gtk_fatal_dialog_early(title, message, where, button);
  }
  plat_release_capture();
  return ops->fatal_dialog(title, message, where, button);
}

/* Windows' built-in caret blink time, for a back end without a desktop. */
static u32 caretBlinkMs = 530;

u32
plat_caret_blink_ms(void)
{
  return ops != nullptr && ops->caret_blink_ms != nullptr ? ops->caret_blink_ms() : caretBlinkMs;
}

void plat_headless_set_caret_blink_ms(u32 ms) { caretBlinkMs = ms; }

void
plat_beep(void)
{
  if (ops == nullptr) return;
  if (!plat_core_on_gui_thread()) { /* the desktop belongs to the GUI thread: it beeps there */
    beepsAsked++;
    wakeGui();
    return;
  }
  ops->beep();
}

MVBool
plat_core_on_gui_thread(void)
{
  return ops == nullptr || std::this_thread::get_id() == guiThread;
}
