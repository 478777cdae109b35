/*
** plat_session.cpp: the end of the session and the single-instance hand-over,
** as messages to the main window.
**
** plat_posix.cpp turns SIGTERM, SIGHUP and SIGINT into bytes on a self-pipe
** and keeps the running copy's hand-over socket; this file has the back end
** in use watch those descriptors (GTK in its main loop, headless whenever the
** queue is read) and turns what arrives into queued messages, so that
** nothing of it runs inside a signal handler or behind the main loop's back.
**
** Hand-over connections are read without ever blocking the loop: each one is
** watched on its own and read as its bytes arrive into a buffer of its own
** (8-byte big-endian length, then the argument). A connection that has not
** sent everything by its deadline is dropped; a timerfd, armed for the
** earliest deadline, wakes the loop for that even when nothing else
** happens. So a client that trickles bytes or sends nothing delays no one:
** other second starts are served meanwhile.
*/
#include "mirvak_bytes.h"
#include "plat_int.h"
#include "plat_posix_int.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#define HANDOVER_MAX_CONNS 32            /* connections read at once; more are refused */
#define HANDOVER_MAX_BYTES (64u << 20)   /* an argument of any path length, not a runaway peer */

static PlatWindow *sessionWin;  /* receives PM_ENDSESSION and PM_CLOSE */
static PlatWindow *instanceWin; /* receives PLAT_MSG_HANDOVER */
static int pendingSignal;       /* arrived before a window was watched: posted once one is */

/* Posts to win, or to the thread's own queue once win is gone, so that the
** main loop still sees it (and hands it to the current main window). */
static void
postTo(PlatWindow *win, u32 kind, const char *text)
{
  if (!plat_window_exists(win)) win = nullptr;
  plat_post_message(win, kind, 0, 0, text);
}

static void
postSignal(int sig)
{
  if (sig == SIGINT) postTo(sessionWin, PM_CLOSE, nullptr);
  else postTo(sessionWin, PM_ENDSESSION, nullptr);
}

static void
takeSignal(int sig)
{
  if (sig != SIGINT && sig != SIGTERM && sig != SIGHUP) return;
  if (sig != SIGINT) plat_core_end_session();
  if (sessionWin == nullptr) {
    /* start-up: nothing to tell yet; the end of the session wins over a quit */
    if (pendingSignal == 0 || pendingSignal == SIGINT) pendingSignal = sig;
    plat_post_message(nullptr, PM_NONE, 0, 0, nullptr); /* wakes a box's wait */
  } else {
    postSignal(sig);
  }
}

static void
onSignalPipe(void *)
{
  int sig;
  while ((sig = plat_posix_signal_take()) != 0) takeSignal(sig);
}

static PlatLostFn lostFn;

void
plat_session_on_display_lost(PlatLostFn fn)
{
  lostFn = fn;
}

/* Called inside the Xlib call that met the broken connection: GDK cannot be
** returned to (it was not written to survive this), so the program's end
** runs here and the process ends without unwinding. */
void
plat_session_display_lost(void)
{
  static MVBool once;
  if (once) return;
  once = 1;
  plat_core_end_session(); /* boxes answer their defaults, none is shown */
  if (lostFn != nullptr) lostFn();
  plat_instance_unlock();
  fflush(nullptr);
  exit(0);
}

void
plat_session_watch(PlatWindow *win)
{
  sessionWin = win;
  plat_posix_install_signals();
  int fd = plat_posix_signal_fd();
  if (fd >= 0) plat_core_watch_fd(fd, onSignalPipe, nullptr);
  if (sessionWin != nullptr && pendingSignal != 0) {
    postSignal(pendingSignal);
    pendingSignal = 0;
  }
}

MVBool
plat_session_ending(void)
{
  return plat_core_session_ending();
}

/* ---- Hand-over connections ------------------------------------------------- */

typedef struct HandoverConn {
  int fd;              /* non-blocking, watched */
  unsigned char head[8];
  size_t headGot;      /* bytes of head read, 0..8 */
  u64 length;          /* the argument's length, once head is whole */
  std::string arg;     /* bytes read so far */
  i64 deadlineMs;      /* CLOCK_MONOTONIC */
} HandoverConn;

static std::vector<HandoverConn *> conns;
static int deadlineFd = -1; /* timerfd for the earliest deadline */

static i64
nowMs(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (i64)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Arms the timerfd for the earliest deadline, or disarms it. */
static void
armDeadline(void)
{
  if (deadlineFd < 0) return;
  i64 earliest = 0;
  for (HandoverConn *c : conns)
    if (earliest == 0 || c->deadlineMs < earliest) earliest = c->deadlineMs;
  struct itimerspec its;
  memset(&its, 0, sizeof its);
  if (earliest != 0) {
    its.it_value.tv_sec = (time_t)(earliest / 1000);
    its.it_value.tv_nsec = (long)(earliest % 1000) * 1000000;
    if (its.it_value.tv_sec == 0 && its.it_value.tv_nsec == 0) its.it_value.tv_nsec = 1;
  }
  timerfd_settime(deadlineFd, TFD_TIMER_ABSTIME, &its, nullptr);
}

static void
dropConn(size_t i)
{
  HandoverConn *c = conns[i];
  plat_core_unwatch_fd(c->fd);
  close(c->fd);
  conns.erase(conns.begin() + (long)i);
  delete c;
}

static long
findConn(int fd)
{
  for (size_t i = 0; i < conns.size(); i++)
    if (conns[i]->fd == fd) return (long)i;
  return -1;
}

/* Reads what has arrived. 1 when the argument is whole, 0 to wait for more,
** -1 when the connection is to be dropped (closed early, too long). */
static int
readConn(HandoverConn *c)
{
  char buf[4096];
  for (;;) {
    size_t want = c->headGot < 8 ? 8 - c->headGot : (size_t)(c->length - c->arg.size());
    if (c->headGot == 8 && want == 0) return 1;
    if (want > sizeof buf) want = sizeof buf;
    ssize_t r = recv(c->fd, buf, want, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (r <= 0) return -1;
    if (c->headGot < 8) {
      memcpy(c->head + c->headGot, buf, (size_t)r);
      c->headGot += (size_t)r;
      if (c->headGot == 8) {
        c->length = GetU64BE(c->head);
        if (c->length > HANDOVER_MAX_BYTES) return -1;
      }
    } else {
      c->arg.append(buf, (size_t)r);
    }
  }
}

static void
onConnReadable(void *data)
{
  long i = findConn((int)(intptr_t)data);
  if (i < 0) return; /* dropped earlier in this round */
  HandoverConn *c = conns[(size_t)i];
  int r = readConn(c);
  if (r == 0) return;
  if (r == 1) {
    char ack = '1';
    /* the argument is taken only when the second start learns so */
    if (send(c->fd, &ack, 1, MSG_NOSIGNAL) == 1) postTo(instanceWin, PLAT_MSG_HANDOVER, c->arg.c_str());
  }
  dropConn((size_t)i);
}

static void
onDeadline(void *)
{
  u64 expirations;
  (void)!read(deadlineFd, &expirations, sizeof expirations);
  i64 now = nowMs();
  for (size_t i = conns.size(); i-- > 0;)
    if (conns[i]->deadlineMs <= now) dropConn(i);
  armDeadline();
}

/* PLAT_HANDOVER_DEADLINE_MS, or MIRVAK_HANDOVER_DEADLINE_MS (tests: a
** trickling client then stays as long as a test needs it, or goes at once,
** whatever the machine's load). */
static i64
handoverDeadlineMs(void)
{
  const char *env = getenv("MIRVAK_HANDOVER_DEADLINE_MS");
  long ms = env != nullptr && *env ? strtol(env, nullptr, 10) : 0;
  return ms > 0 ? (i64)ms : (i64)PLAT_HANDOVER_DEADLINE_MS;
}

static void
onInstanceSocket(void *)
{
  int s;
  while ((s = plat_posix_instance_accept()) >= 0) {
    HandoverConn *c = conns.size() < HANDOVER_MAX_CONNS ? new (std::nothrow) HandoverConn() : nullptr;
    if (c == nullptr || plat_core_watch_fd(s, onConnReadable, (void *)(intptr_t)s) != MV_OK) {
      delete c;
      close(s);
      continue;
    }
    c->fd = s;
    c->deadlineMs = nowMs() + handoverDeadlineMs();
    conns.push_back(c);
    onConnReadable((void *)(intptr_t)s); /* a quick client has sent everything already */
  }
  armDeadline();
}

MVStatus
plat_instance_listen(PlatWindow *win)
{
  if (!plat_window_exists(win)) return MV_ERR_PARAM;
  int fd = plat_posix_instance_fd();
  if (fd < 0) return MV_ERR_OPEN;
  instanceWin = win;
  if (deadlineFd < 0) deadlineFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (deadlineFd < 0 || plat_core_watch_fd(deadlineFd, onDeadline, nullptr) != MV_OK) return MV_ERR_OPEN;
  return plat_core_watch_fd(fd, onInstanceSocket, nullptr);
}

void
plat_instance_stop_listening(void)
{
  int fd = plat_posix_instance_fd();
  if (fd >= 0) plat_core_unwatch_fd(fd);
  while (!conns.empty()) dropConn(conns.size() - 1);
  plat_posix_instance_close();
}

void
plat_session_shutdown(void)
{
  while (!conns.empty()) dropConn(conns.size() - 1);
  if (deadlineFd >= 0) {
    plat_core_unwatch_fd(deadlineFd);
    close(deadlineFd);
    deadlineFd = -1;
  }
  sessionWin = instanceWin = nullptr;
  pendingSignal = 0;
}
