/*
** plat_session.cpp: the end of the session and the single-instance hand-over,
** as messages to the main window.
**
** plat_posix.cpp turns SIGTERM, SIGHUP and SIGINT into bytes on a self-pipe
** and keeps the running copy's hand-over socket; this file has the back end
** in use watch both descriptors (GTK in its main loop, headless whenever the
** queue is read) and turns what arrives into queued messages, so that
** nothing of it runs inside a signal handler or behind the main loop's back.
*/
#include "plat_int.h"
#include "plat_posix_int.h"

#include <signal.h>
#include <stdlib.h>

static PlatWindow *sessionWin;  /* receives PM_ENDSESSION and PM_CLOSE */
static PlatWindow *instanceWin; /* receives PM_USER + 1 hand-overs */

/* Posts to win, or to the thread's own queue once win is gone, so that the
** main loop still sees the end of the session. */
static void
postTo(PlatWindow *win, u32 kind, const char *text)
{
  if (!plat_window_exists(win)) win = nullptr;
  plat_post_message(win, kind, 0, 0, text);
}

static void
onSignalPipe(void *)
{
  int sig;
  while ((sig = plat_posix_signal_take()) != 0) {
    if (sig == SIGINT) postTo(sessionWin, PM_CLOSE, nullptr);
    else if (sig == SIGTERM || sig == SIGHUP) postTo(sessionWin, PM_ENDSESSION, nullptr);
  }
}

void
plat_session_watch(PlatWindow *win)
{
  sessionWin = win;
  plat_posix_install_signals();
  int fd = plat_posix_signal_fd();
  if (fd >= 0) plat_core_watch_fd(fd, onSignalPipe, nullptr);
}

static void
onInstanceSocket(void *)
{
  char *arg;
  while ((arg = plat_posix_instance_accept()) != nullptr) {
    postTo(instanceWin, PM_USER + 1, arg);
    free(arg);
  }
}

MVStatus
plat_instance_listen(PlatWindow *win)
{
  if (!plat_window_exists(win)) return MV_ERR_PARAM;
  int fd = plat_posix_instance_fd();
  if (fd < 0) return MV_ERR_OPEN;
  instanceWin = win;
  return plat_core_watch_fd(fd, onInstanceSocket, nullptr);
}
