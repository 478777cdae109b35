/*
** The stroking box and the brush window under a window manager: openbox,
** started on the test's own X server, puts a frame around each. Either
** window comes back where it was and as large as it was, when it is opened
** again and at the next start (its rectangle kept in the options), however
** often; a frame's extents added at each start made the box creep right
** and down, and the brush window shrank by a pixel at each opening. The
** brush window stays above the program's other windows while the user
** moves between them.
*/
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "gtk_testutil.h"
#include "plat_int.h"
#include "text/ch_qiang.h"
#include "x11_testutil.h"
#include "shell/ch_event.h"
#include "windows_testutil.h"
#include "zdl/ch_skbox_int.h"
#include "zdl/ch_zz.h"
#include "zdl_testutil.h"

extern char **environ;

namespace {

const char *const descriptions[] = {
    "<zdl uni='6C38'><stroke type='d' points='56,8 70,24'/><stroke type='sg' points='64,34 64,118 50,108'/>"
    "<stroke type='hp' points='22,46 50,46 16,84'/><stroke type='p' points='104,40 74,70'/>"
    "<stroke type='n' points='70,62 120,116'/></zdl>",
};

const char *const OPENBOX = "/usr/bin/openbox";

/* Waits, without the program's loop, for done(). */
template <typename Done>
bool
WaitPlain(Done done)
{
  MVCLOCK start = plat_tick_ms();
  while (!done()) {
    if (plat_tick_ms() - start > (MVCLOCK)MvTestPatience(5000)) return false;
    usleep(5000);
  }
  return true;
}

/* openbox, once for the whole program (the display outlives each test's
** windows), with its own default settings, once it owns the screen and
** frames windows. */
struct WindowManager : ::testing::Environment {
  pid_t pid = 0;
  bool running = false;
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr || access(OPENBOX, X_OK) != 0) return;
    std::string home = MvTestDir("openbox");
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", home.c_str(), 1);
    char *argv[] = {(char *)OPENBOX, (char *)"--sm-disable", nullptr};
    ASSERT_EQ(posix_spawn(&pid, OPENBOX, nullptr, nullptr, argv, environ), 0);
    Display *dpy = OpenDisplayWhenReady(nullptr);
    ASSERT_NE(dpy, nullptr);
    Atom selection = XInternAtom(dpy, "WM_S0", False);
    running = WaitPlain([&] { return XGetSelectionOwner(dpy, selection) != None; }) && WaitForWindowManager(dpy);
    XCloseDisplay(dpy);
    ASSERT_TRUE(running) << "openbox did not take the screen";
  }
  void TearDown() override
  {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};
WindowManager *windowManager = static_cast<WindowManager *>(::testing::AddGlobalTestEnvironment(new WindowManager));

class ZdlPlaceGtk : public WindowsTest {
protected:
  BinZDL *s = nullptr;
  MVBool WantHeadless() override { return 0; }
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    if (!windowManager->running) GTEST_SKIP() << "openbox is not installed";
    unsetenv("MIRVAK_PLATFORM");
    WindowsTest::SetUp();
    ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
    s = ZdlTestStore(descriptions);
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override
  {
    DestroyStrokingBoxWindow();
    DestroyRecogWindow();
    SetTheBinZdl(nullptr);
    WindowsTest::TearDown();
  }
  /* Whether every shown top-level window of this process sits in a frame
  ** of the window manager (reparented, and the frame announced): a window
  ** shown again after a hide keeps its old frame sizes in the program
  ** until the manager has framed it anew. */
  static bool OursFramed(Display *dpy)
  {
    /* windows of other clients come and go while they are looked at */
    GdkDisplay *gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);
    bool framed = OursFramedTrapped(dpy);
    gdk_x11_display_error_trap_pop_ignored(gd);
    return framed;
  }
  static bool OursFramedTrapped(Display *dpy)
  {
    Window root = DefaultRootWindow(dpy), r, up, *tops = nullptr;
    unsigned int n = 0;
    bool any = false, all = true;
    if (!XQueryTree(dpy, root, &r, &up, &tops, &n)) return false;
    for (unsigned int i = 0; i < n; i++) {
      Window *kids = nullptr, cands[64];
      unsigned int k = 0, nc = 0;
      cands[nc++] = tops[i];
      if (XQueryTree(dpy, tops[i], &r, &up, &kids, &k))
        for (unsigned int j = 0; j < k && nc < 64; j++) cands[nc++] = kids[j];
      if (kids) XFree(kids);
      for (unsigned int j = 0; j < nc; j++) {
        XWindowAttributes a;
        if (WindowPid(dpy, cands[j]) != getpid() || !XGetWindowAttributes(dpy, cands[j], &a) || a.map_state != IsViewable)
          continue;
        any = true;
        Atom type;
        int format;
        unsigned long got = 0, after;
        unsigned char *data = nullptr;
        bool framed = cands[j] != tops[i] &&
                      XGetWindowProperty(dpy, cands[j], XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                                         XA_CARDINAL, &type, &format, &got, &after, &data) == Success &&
                      data != nullptr && got == 4 && ((unsigned long *)data)[2] > 0;
        if (data) XFree(data);
        all = all && framed;
      }
    }
    if (tops) XFree(tops);
    return any && all;
  }
  /* Runs the loop until win is shown in its frame and every event the
  ** window manager sent about it has been handled: its client rectangle,
  ** or a zero rectangle when it never got its frame. */
  MVRect Settled(PlatWindow *win)
  {
    Display *dpy = gdk_x11_get_default_xdisplay();
    auto framed = [&] {
      MVRect c{}, f{};
      return OursFramed(dpy) && plat_window_get_client_rect(win, &c) == MV_OK &&
             plat_window_get_frame_rect(win, &f) == MV_OK && c.y > f.y;
    };
    if (!PumpUntil(framed)) return MVRect{};
    for (int round = 0; round < 3; round++) { /* what the manager sends after the frame: handled too */
      XSync(dpy, False);
      PumpUntil([] { return !gtk_events_pending(); });
    }
    MVRect c{};
    plat_window_get_client_rect(win, &c);
    return c;
  }
  MVRect OpenBrush()
  {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    RecogBegin(&e);
    return RecogWindow() ? Settled(RecogWindow()) : MVRect{};
  }
};

std::string
Show(const MVRect &r)
{
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

GdkWindow *
TopGdkWindow(PlatWindow *win)
{
  GtkWidget *top = (GtkWidget *)plat_gtk_parent_window(win);
  return top ? gtk_widget_get_window(top) : nullptr;
}

/* Whether the window manager has let go of win after the program hid it:
** the window is off the screen and back on the root window. A user opens
** it again only after that; the manager would take a window shown again
** before it had finished with the hiding for a new one. */
bool
LetGo(PlatWindow *win)
{
  Display *dpy = gdk_x11_get_default_xdisplay();
  GdkWindow *g = TopGdkWindow(win);
  if (g == nullptr) return true;
  Window xw = GDK_WINDOW_XID(g), root, parent, *kids = nullptr;
  unsigned int n = 0;
  XWindowAttributes a;
  if (!XQueryTree(dpy, xw, &root, &parent, &kids, &n)) return true;
  if (kids) XFree(kids);
  return parent == root && XGetWindowAttributes(dpy, xw, &a) && a.map_state != IsViewable;
}

/* Whether win stands right on the root window, in no frame of the window
** manager's. */
bool
OnTheRoot(PlatWindow *win)
{
  Display *dpy = gdk_x11_get_default_xdisplay();
  GdkWindow *g = TopGdkWindow(win);
  Window root, parent = None, *kids = nullptr;
  unsigned int n = 0;
  if (g == nullptr || !XQueryTree(dpy, GDK_WINDOW_XID(g), &root, &parent, &kids, &n)) return false;
  if (kids) XFree(kids);
  return parent == root;
}

/* Three starts, the box open at each and its rectangle kept in the options
** in between (once while it is shown, once after it was closed), and a
** reopening within one start: the same client rectangle every time. */
TEST_F(ZdlPlaceGtk, TheStrokingBoxComesBackWhereItWas)
{
  SkboxSetXYWHFromCfg(200, 150, 612, 419);
  MVRect first{};
  for (int start = 1; start <= 3; start++) {
    StartStrokingBox(0x6C38, 0);
    ASSERT_NE(StrokingBoxWindow(), nullptr);
    MVRect shown = Settled(StrokingBoxWindow());
    ASSERT_GT(shown.w, 0) << "start " << start << ": the box never got its frame";
    if (start == 1) first = shown;
    EXPECT_EQ(Show(shown), Show(first)) << "start " << start;
    EXPECT_EQ(shown.w, 612);
    EXPECT_EQ(shown.h, 419);
    if (start == 2) { /* closed and opened again within the start */
      ReallyCloseStrokingBox();
      PumpUntil([] { return !gtk_events_pending(); });
      StartStrokingBox(0x6C38, 0);
      EXPECT_EQ(Show(Settled(StrokingBoxWindow())), Show(first)) << "reopened";
      ReallyCloseStrokingBox(); /* the program ends with the box closed */
      PumpUntil([] { return !gtk_events_pending(); });
    }
    MVRect kept{};
    ASSERT_EQ(SkboxGetXYWHForCfg(&kept), MV_OK);
    DestroyStrokingBoxWindow(); /* the program ends */
    SkboxSetXYWHFromCfg(kept.x, kept.y, kept.w, kept.h); /* the next start reads its options */
  }
}

/* The brush window closed and opened again three times, then a new start:
** the same client rectangle every time. */
TEST_F(ZdlPlaceGtk, TheBrushWindowComesBackWhereItWas)
{
  MVRect first = OpenBrush();
  ASSERT_GT(first.w, 0) << "the brush window never got its frame";
  for (int again = 1; again <= 3; again++) {
    RecogFinish();
    PumpUntil([] { return !gtk_events_pending() && LetGo(RecogWindow()); });
    ASSERT_GT(OpenBrush().w, 0) << "opened again " << again << " times";
    /* the manager may take a moment more to put the frame back where it was */
    MVRect shown{};
    PumpUntil([&] { return plat_window_get_client_rect(RecogWindow(), &shown) == MV_OK && Show(shown) == Show(first); });
    EXPECT_EQ(Show(shown), Show(first)) << "opened again " << again << " times"
                                        << (OnTheRoot(RecogWindow()) ? ", shown on the root window without a frame" : "");
  }
  MVRect kept{};
  ASSERT_EQ(BrushGetXYWHForCfg(&kept), MV_OK);
  DestroyRecogWindow();
  BrushSetXYWHFromCfg(kept.x, kept.y, kept.w, kept.h);
  EXPECT_EQ(Show(OpenBrush()), Show(first)) << "at the next start";
}

/* The notice a client sends the root window when it withdraws window w
** (the second of the two the window manager gets about a hiding), sent
** now, and the manager's handling of it awaited: it frames a window mapped
** after it. */
void
ManagerMeetsWithdrawalLate(Window w)
{
  Display *dpy = OpenDisplayWhenReady(nullptr);
  ASSERT_NE(dpy, nullptr);
  XEvent e{};
  e.xunmap.type = UnmapNotify;
  e.xunmap.event = DefaultRootWindow(dpy);
  e.xunmap.window = w;
  e.xunmap.from_configure = False;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  EXPECT_TRUE(WaitForWindowManager(dpy)) << "the window manager stopped framing windows";
  XCloseDisplay(dpy);
}

/* Each tool window closed and opened again at once, and the window manager,
** busy, handling the closing's notice to the root window only after the
** window is back: the window stays in its frame where it was (the manager
** took the notice for a new closing of the window it had just framed, and
** left it on the root window without its frame). */
TEST_F(ZdlPlaceGtk, AToolWindowReopenedBeforeTheManagerFinishedItsClosingKeepsItsFrame)
{
  struct Case {
    const char *name;
    void (*open)();
    void (*close)();
    PlatWindow *(*window)();
  } cases[] = {
      {"brush window",
       [] {
         MirvakEvent e;
         InitializeMirvakEvent(&e);
         RecogBegin(&e);
       },
       RecogFinish, RecogWindow},
      {"stroking box", [] { StartStrokingBox(0x6C38, 0); }, ReallyCloseStrokingBox, StrokingBoxWindow},
  };
  SkboxSetXYWHFromCfg(200, 150, 612, 419);
  for (const Case &c : cases) {
    c.open();
    ASSERT_NE(c.window(), nullptr) << c.name;
    MVRect first = Settled(c.window());
    ASSERT_GT(first.w, 0) << c.name << " never got its frame";
    Window closed = GDK_WINDOW_XID(TopGdkWindow(c.window()));
    c.close();
    PumpUntil([&] { return !gtk_events_pending() && LetGo(c.window()); });
    c.open();
    ASSERT_GT(Settled(c.window()).w, 0) << c.name << " never got its frame back";
    ManagerMeetsWithdrawalLate(closed);
    MVRect shown = Settled(c.window());
    EXPECT_EQ(Show(shown), Show(first)) << c.name
                                        << (OnTheRoot(c.window()) ? ", shown on the root window without a frame" : "");
    c.close();
    PumpUntil([] { return !gtk_events_pending(); });
  }
}

/* Whether the window manager keeps win above other windows. */
bool
KeptAbove(PlatWindow *win)
{
  GdkWindow *g = TopGdkWindow(win);
  return g != nullptr && (gdk_window_get_state(g) & GDK_WINDOW_STATE_ABOVE) != 0;
}

/* The keyboard focus moves to win as a click of the user's moves it: the
** window manager, which takes the click, gives win the focus, and the
** server tells the window that had it first, then win. Asked of the
** manager, the change comes after whatever the manager still had to do for
** the windows shown before (giving a window just opened the focus), as a
** click does; the focus set on the window directly could be taken back by
** such a late focus a moment later. */
void
FocusAsTheUserDoes(PlatWindow *win)
{
  Display *dpy = gdk_x11_get_default_xdisplay();
  Window xw = GDK_WINDOW_XID(TopGdkWindow(win));
  /* the user clicks only a window that is on the screen: the window manager
  ** maps a window it takes on a moment after the program shows it */
  PumpUntil([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, xw, &a) && a.map_state == IsViewable;
  });
  SendToWindowManager(dpy, xw, "_NET_ACTIVE_WINDOW", 2 /* from the user */, CurrentTime, 0);
  XSync(dpy, False);
}

/* The user writes in the brush window, then clicks into the main window:
** the focus passes from one window of the program to another, and the
** brush window stays on top (it was dropped to the bottom, as though the
** program had lost the focus, and vanished behind the main window). */
TEST_F(ZdlPlaceGtk, TheBrushWindowStaysOnTopWhenTheMainWindowTakesTheFocus)
{
  ASSERT_GT(OpenBrush().w, 0) << "the brush window never got its frame";
  PlatWindow *brush = RecogWindow(), *main = QiangOSWin(q);
  FocusAsTheUserDoes(brush);
  ASSERT_TRUE(PumpUntil([&] { return plat_active_window() == brush && KeptAbove(brush); }));
  FocusAsTheUserDoes(main);
  ASSERT_TRUE(PumpUntil([&] { return plat_active_window() == main; }));
  Display *dpy = gdk_x11_get_default_xdisplay();
  for (int round = 0; round < 3; round++) { /* what the manager sends after the change: handled too */
    XSync(dpy, False);
    PumpUntil([] { return !gtk_events_pending(); });
  }
  EXPECT_TRUE(brush->flags & PLAT_WIN_TOPMOST) << "the program asked for the brush window to go down";
  EXPECT_TRUE(KeptAbove(brush));
}

/* The user goes to another program and comes back by clicking the main
** window: the brush window is kept above only while the program has the
** focus, and is above again once it has it back (it stayed down until the
** user clicked the brush window itself). */
TEST_F(ZdlPlaceGtk, TheBrushWindowFollowsTheProgramsFocus)
{
  ASSERT_GT(OpenBrush().w, 0) << "the brush window never got its frame";
  PlatWindow *brush = RecogWindow(), *main = QiangOSWin(q);
  FocusAsTheUserDoes(main);
  ASSERT_TRUE(PumpUntil([&] { return plat_active_window() == main; }));
  /* another program's window, made with Xlib, takes the focus */
  Display *dpy = OpenDisplayWhenReady(nullptr);
  ASSERT_NE(dpy, nullptr);
  Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 300, 300, 200, 100, 0, 0, 0);
  XSelectInput(dpy, other, StructureNotifyMask);
  XMapWindow(dpy, other);
  XEvent ev;
  do XNextEvent(dpy, &ev); while (ev.type != MapNotify);
  XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
  XSync(dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return plat_active_window() == nullptr && !(brush->flags & PLAT_WIN_TOPMOST); }))
      << "still above another program's windows";
  FocusAsTheUserDoes(main);
  EXPECT_TRUE(PumpUntil([&] { return plat_active_window() == main && (brush->flags & PLAT_WIN_TOPMOST); }))
      << "not above again";
  XDestroyWindow(dpy, other);
  XCloseDisplay(dpy);
}

} // namespace
