/*
** startquit_watch: times one start and one quit of a windowed program on the
** X server of $DISPLAY (bench/startquit.sh runs it).
**
**   startquit_watch [--settle MS] [--timeout S] -- PROGRAM [ARG...]
**
** It watches the root window for maps, starts the program, and takes the
** time at which the X server reports the first top-level window of that
** process mapped (MapNotify, read at once: no polling). After MS
** milliseconds (default 1500) it gives that window the keyboard focus, presses
** Ctrl+Q through the XTEST extension, and takes the time at which the process
** has ended (a pidfd, so again no polling). It prints one line:
**
**   START_MS QUIT_MS
**
** and ends with 0, or with 1 (and a line on standard error) when the window
** never showed or the program did not end within the timeout (default 30 s).
*/
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double
nowMs(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* The _NET_WM_PID of win, or 0 when it has none. */
static long
windowPid(Display *dpy, Window win)
{
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char *data = NULL;
  long pid = 0;
  Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  if (XGetWindowProperty(dpy, win, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data != NULL && n == 1 && format == 32)
    pid = (long)*(unsigned long *)data;
  if (data) XFree(data);
  return pid;
}

/* Waits up to ms for an X event on dpy; 1 when one is there. */
static int
waitForEvent(Display *dpy, double ms)
{
  if (XPending(dpy)) return 1;
  struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
  return poll(&p, 1, ms < 0 ? 0 : (int)ms) > 0 && XPending(dpy);
}

/* Ends the process for good when the measurement failed. */
static int
fail(pid_t pid, const char *what)
{
  fprintf(stderr, "startquit_watch: %s\n", what);
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
  return 1;
}

int
main(int argc, char **argv)
{
  double settleMs = 1500, timeoutMs = 30000;
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
    if (strcmp(argv[i], "--settle") == 0 && i + 1 < argc) settleMs = atof(argv[++i]);
    else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeoutMs = atof(argv[++i]) * 1e3;
  }
  if (i + 1 >= argc) {
    fputs("usage: startquit_watch [--settle MS] [--timeout S] -- PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  char **prog = argv + i + 1;

  Display *dpy = XOpenDisplay(NULL);
  if (dpy == NULL) {
    fputs("startquit_watch: cannot open the display\n", stderr);
    return 1;
  }
  int ev, er, maj, min;
  if (!XTestQueryExtension(dpy, &ev, &er, &maj, &min)) {
    fputs("startquit_watch: the X server has no XTEST\n", stderr);
    return 1;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  /* ---- Start: from the spawn to the top-level window's map ---- */
  pid_t pid;
  double t0 = nowMs();
  if (posix_spawnp(&pid, prog[0], NULL, NULL, prog, environ) != 0) {
    fprintf(stderr, "startquit_watch: cannot start %s\n", prog[0]);
    return 1;
  }
  int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
  Window win = 0;
  double tMapped = 0;
  while (win == 0) {
    double left = t0 + timeoutMs - nowMs();
    if (left <= 0) return fail(pid, "no window was mapped");
    if (waitpid(pid, NULL, WNOHANG) == pid) {
      fputs("startquit_watch: the program ended before it showed a window\n", stderr);
      return 1;
    }
    if (!waitForEvent(dpy, left < 50 ? left : 50)) continue;
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type != MapNotify || e.xmap.override_redirect) continue;
    double t = nowMs();
    if (windowPid(dpy, e.xmap.window) != (long)pid) continue;
    win = e.xmap.window;
    tMapped = t;
  }

  /* ---- Quit: from Ctrl+Q to the end of the process ---- */
  usleep((useconds_t)(settleMs * 1e3));
  if (waitpid(pid, NULL, WNOHANG) == pid) {
    fputs("startquit_watch: the program ended before Ctrl+Q\n", stderr);
    return 1;
  }
  XSetInputFocus(dpy, win, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L), q = XKeysymToKeycode(dpy, XK_q);
  XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(dpy, q, True, CurrentTime);
  XTestFakeKeyEvent(dpy, q, False, CurrentTime);
  XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
  XSync(dpy, False);
  double tKey = nowMs();
  for (;;) {
    if (pidfd >= 0) {
      struct pollfd p = {pidfd, POLLIN, 0};
      int left = (int)(tKey + timeoutMs - nowMs());
      if (left <= 0 || poll(&p, 1, left) == 0) return fail(pid, "the program did not end after Ctrl+Q");
    } else if (nowMs() - tKey > timeoutMs) {
      return fail(pid, "the program did not end after Ctrl+Q");
    }
    if (waitpid(pid, NULL, pidfd >= 0 ? 0 : WNOHANG) == pid) break;
    if (pidfd < 0) usleep(1000);
  }
  double tEnd = nowMs();
  printf("%.1f %.1f\n", tMapped - t0, tEnd - tKey);
  XCloseDisplay(dpy);
  return 0;
}
