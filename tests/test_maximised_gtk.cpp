/* The main window's maximised state across runs, on a real display with a
** window manager (openbox) on the test's own X server: the user maximises
** the window from the window manager and quits with Ctrl+Q or the window's
** close box; the options then say the window was maximised, and the next
** start shows it maximised. Once, the quit closed every sub-window, which
** hid the main window, before the state was read: it was always saved as
** not maximised. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "mvtest.h"
#include "x11_testutil.h"

#include <X11/Xutil.h>

namespace {

class Maximised : public ::testing::Test {
protected:
  std::string dir, err, options;
  pid_t pid = -1, wm = -1;
  Display *dpy = nullptr;
  Atom netState = None, maxV = None, maxH = None;

  void SetUp() override
  {
    std::string why = WhyNoProgramUnderWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    dir = MvTestDir("maximised");
    err = dir + "/err";
    options = dir + "/config/mirvak/options.mirvak";
    for (const char *sub : {"/run", "/config", "/config/mirvak"}) ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
    dpy = OpenDisplayWhenReady(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
    netState = XInternAtom(dpy, "_NET_WM_STATE", False);
    maxV = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    maxH = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    wm = StartOpenbox(dpy, dir + "/openbox.log");
    ASSERT_GT(wm, 0) << MvTestReadFile(dir + "/openbox.log");
  }
  void TearDown() override
  {
    Stop(&pid);
    Stop(&wm);
    if (dpy) XCloseDisplay(dpy);
  }

  void Start()
  {
    std::string program = MvTestBin() + "/mirvak";
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
      ExecProgramInChild(program, MvTestBin() + "/MirvakData", dir, dir + "/out", err, {},
                         MIRVAK_SOURCE_DIR "/tests/lsan.supp");
  }

  /* The program's main window (openbox puts it in a frame of its own). */
  Window WaitForMain()
  {
    Window w = None;
    WaitUntil([&] { return (w = MappedWindow(dpy, DefaultRootWindow(dpy), "welcome.mirvak - Mirvak", 2, pid)) != None; });
    return w;
  }

  /* Whether the window manager shows w maximised both ways. */
  bool IsMaximised(Window w)
  {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *data = nullptr;
    bool v = false, h = false;
    if (XGetWindowProperty(dpy, w, netState, 0, 16, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data != nullptr && format == 32)
      for (unsigned long i = 0; i < n; i++) {
        v |= ((Atom *)data)[i] == maxV;
        h |= ((Atom *)data)[i] == maxH;
      }
    if (data) XFree(data);
    return v && h;
  }

  int WaitExit()
  {
    int code = -1;
    WaitUntil([&] {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != pid) return false;
      pid = -1;
      code = WIFEXITED(status) ? MvTestExitCode(WEXITSTATUS(status), MvTestReadFile(err)) : 128 + WTERMSIG(status);
      return true;
    });
    return code;
  }
};

/* Maximised from the window manager, quit with Ctrl+Q or with the close
** box: the options keep it, and the next run starts maximised. */
TEST_F(Maximised, QuittingMaximisedStartsTheNextRunMaximised)
{
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Ctrl+Q");
    unlink(options.c_str());
    Start();
    Window main = WaitForMain();
    ASSERT_NE(main, None) << MvTestReadFile(err);
    ASSERT_FALSE(IsMaximised(main));
    SendToWindowManager(dpy, main, "_NET_WM_STATE", 1 /* add */, (long)maxV, (long)maxH);
    ASSERT_TRUE(WaitUntil([&] { return IsMaximised(main); }));
    if (closeBox) {
      SendToWindowManager(dpy, main, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0);
    } else {
      std::string keys = "xdotool windowfocus --sync " + std::to_string(main) + " key ctrl+q";
      ASSERT_EQ(system(keys.c_str()), 0);
    }
    ASSERT_EQ(WaitExit(), 0) << MvTestReadFile(err);
    std::string saved = MvTestReadFile(options);
    EXPECT_NE(saved.find("windowMaximized=1"), std::string::npos) << saved;

    Start();
    main = WaitForMain();
    ASSERT_NE(main, None) << MvTestReadFile(err);
    EXPECT_TRUE(WaitUntil([&] { return IsMaximised(main); })) << "the next run did not start maximised";
    Stop(&pid);
  }
}

/* Close All hides the last main window and shows it again at once with a
** new untitled document: a maximised window comes back maximised, as the
** user left it, not at its size of before. */
TEST_F(Maximised, AMaximisedWindowStaysMaximisedThroughCloseAll)
{
  unlink(options.c_str());
  Start();
  Window main = WaitForMain();
  ASSERT_NE(main, None) << MvTestReadFile(err);
  SendToWindowManager(dpy, main, "_NET_WM_STATE", 1 /* add */, (long)maxV, (long)maxH);
  ASSERT_TRUE(WaitUntil([&] { return IsMaximised(main); }));
  /* File > Close All from the keyboard: the ninth item of the first menu */
  std::string keys = "xdotool windowfocus --sync " + std::to_string(main) +
                     " key F10 Down Down Down Down Down Down Down Down Down Return";
  ASSERT_EQ(system(keys.c_str()), 0);
  Window again = None;
  ASSERT_TRUE(WaitUntil([&] {
    return (again = MappedWindow(dpy, DefaultRootWindow(dpy), "Untitled - Mirvak", 2, pid)) != None;
  })) << MvTestReadFile(err);
  EXPECT_TRUE(WaitUntil([&] { return IsMaximised(again); })) << "shown again, the window was no longer maximised";
}

/* Close All on a maximised window hides it and shows it again (a new X
** window, which the window manager has never seen restored). Restored from
** its frame, it comes back at the size it had before it was maximised, and so
** does a window opened beside it while it is maximised; the pane keeps its
** rows and the size kept for the next start is that one. Once, the hidden
** window took its smallest size for a moment (the menu bar's width, no
** client area): it was kept as the size of a restored window, so the next
** window came back as a menu bar alone, the look-up pane shrank to one row,
** and the first window came back as large as the screen. */
TEST_F(Maximised, WindowsRestoredAfterCloseAllComeBackAtTheirSize)
{
  FILE *f = fopen(options.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("optSeparateWindow=1\n", f);
  fclose(f);
  Start();
  Window main = WaitForMain();
  ASSERT_NE(main, None) << MvTestReadFile(err);
  XWindowAttributes before{};
  ASSERT_TRUE(XGetWindowAttributes(dpy, main, &before));
  SendToWindowManager(dpy, main, "_NET_WM_STATE", 1 /* add */, (long)maxV, (long)maxH);
  ASSERT_TRUE(WaitUntil([&] { return IsMaximised(main); }));
  /* File > Close All, the ninth item of the first menu */
  std::string keys = "xdotool windowfocus --sync " + std::to_string(main) +
                     " key F10 Down Down Down Down Down Down Down Down Down Return";
  ASSERT_EQ(system(keys.c_str()), 0);
  Window first = None;
  ASSERT_TRUE(WaitUntil([&] {
    return (first = MappedWindow(dpy, DefaultRootWindow(dpy), "Untitled - Mirvak", 2, pid)) != None &&
           IsMaximised(first);
  })) << MvTestReadFile(err);
  keys = "xdotool windowfocus --sync " + std::to_string(first) + " key ctrl+n";
  ASSERT_EQ(system(keys.c_str()), 0);
  Window second = None;
  ASSERT_TRUE(WaitUntil([&] {
    second = None;
    Window root = DefaultRootWindow(dpy);
    /* the other untitled window: the first one's frame is searched past */
    Window top, parent, *kids = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &top, &parent, &kids, &n))
      for (unsigned int i = 0; i < n && second == None; i++) {
        Window w = MappedWindow(dpy, kids[i], "Untitled - Mirvak", 1, pid);
        if (w != None && w != first) second = w;
      }
    if (kids) XFree(kids);
    return second != None && IsMaximised(second);
  })) << MvTestReadFile(err);

  XWindowAttributes a{};
  for (Window w : {second, first}) {
    SCOPED_TRACE(w == second ? "the window opened beside it" : "the window shown again");
    SendToWindowManager(dpy, w, "_NET_WM_STATE", 0 /* remove */, (long)maxV, (long)maxH);
    EXPECT_TRUE(WaitUntil([&] {
      return !IsMaximised(w) && XGetWindowAttributes(dpy, w, &a) && a.width == before.width &&
             a.height == before.height;
    })) << "restored " << a.width << "x" << a.height << ", before it was maximised " << before.width << "x"
        << before.height;
  }
  keys = "xdotool windowfocus --sync " + std::to_string(first) + " key ctrl+q";
  ASSERT_EQ(system(keys.c_str()), 0);
  ASSERT_EQ(WaitExit(), 0) << MvTestReadFile(err);
  std::string saved = MvTestReadFile(options);
  EXPECT_NE(saved.find("instantLookupHeight=2\n"), std::string::npos) << saved;
  std::string kept = " " + std::to_string(before.width) + " " + std::to_string(before.height) + "\n";
  size_t at = saved.find("windowXYWH=");
  ASSERT_NE(at, std::string::npos) << saved;
  EXPECT_NE(saved.substr(at, saved.find('\n', at) + 1 - at).find(kept), std::string::npos) << saved;
}

/* Sized from the frame as small as the window manager allows, a main window
** keeps a row for each sub-window and the look-up pane's two rows (38 pixels
** each at the first text size, and the line below them). Once it could be
** made a bare menu bar, and the keys typed there were lost. */
TEST_F(Maximised, AMainWindowIsNeverSizedSmallerThanItsRows)
{
  Start();
  Window main = WaitForMain();
  ASSERT_NE(main, None) << MvTestReadFile(err);
  std::string keys = "xdotool windowfocus --sync " + std::to_string(main) + " key ctrl+n";
  ASSERT_EQ(system(keys.c_str()), 0);
  ASSERT_TRUE(WaitUntil([&] {
    return MappedWindow(dpy, DefaultRootWindow(dpy), "welcome.mirvak; Untitled - Mirvak", 2, pid) != None;
  })) << MvTestReadFile(err);
  const int rows = 2 + 2, rowHeight = 38;
  /* the smallest size goes to the window manager once the program is idle */
  XSizeHints hints{};
  long supplied = 0;
  EXPECT_TRUE(WaitUntil([&] {
    return XGetWMNormalHints(dpy, main, &hints, &supplied) && (hints.flags & PMinSize) &&
           hints.min_height > rows * rowHeight;
  })) << "smallest size asked for: " << hints.min_width << "x" << hints.min_height;
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(dpy, main, &a));
  int before = a.height;
  XResizeWindow(dpy, main, 300, 30);
  XFlush(dpy);
  ASSERT_TRUE(WaitUntil([&] { return XGetWindowAttributes(dpy, main, &a) && a.height != before; }));
  EXPECT_GT(a.height, rows * rowHeight) << "sized to " << a.width << "x" << a.height;
}

/* A document opened in a main window of its own (the option "Separate New
** Windows") gets a window as large as the one before it: not larger by the
** frame the window manager has not yet put around the new window, and not
** the size the new window had for a moment before it was placed. */
TEST_F(Maximised, ASeparateMainWindowIsAsLargeAsTheOneBefore)
{
  std::string saved = "optSeparateWindow=1\nwindowXYWH=60 50 700 520\n";
  FILE *f = fopen(options.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(saved.c_str(), f);
  fclose(f);
  Start();
  Window main = WaitForMain();
  ASSERT_NE(main, None) << MvTestReadFile(err);
  std::string keys = "xdotool windowfocus --sync " + std::to_string(main) + " key ctrl+n";
  ASSERT_EQ(system(keys.c_str()), 0);
  Window second = None;
  ASSERT_TRUE(WaitUntil([&] {
    return (second = MappedWindow(dpy, DefaultRootWindow(dpy), "Untitled - Mirvak", 2, pid)) != None;
  })) << MvTestReadFile(err);
  XWindowAttributes a{}, b{};
  /* the size settles once the manager has framed the window */
  EXPECT_TRUE(WaitUntil([&] {
    return XGetWindowAttributes(dpy, main, &a) && XGetWindowAttributes(dpy, second, &b) && a.width == b.width &&
           a.height == b.height;
  })) << "first " << a.width << "x" << a.height << ", second " << b.width << "x" << b.height;
}

} // namespace
