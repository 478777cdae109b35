/* Files dropped on the program's window as a file manager drops them, with
** the program run as users run it on a real display: the test is the
** drag's source, on a connection of its own, and speaks the X protocol of
** drag and drop (XDND) to the program's window, which takes the drop
** through GTK.
**
** A file already shown is brought forward, also when one drop names it
** many times (once, a drop of one name 200 times opened 200 windows of
** it); a long drop is opened a file at a time, so that the end of the
** session is heard in the middle of it (once, a drop of 10,000 names kept
** the program busy for minutes, deaf to SIGTERM); and a file:// name of
** another computer is refused (once, its host was passed over and the path
** opened as a file of this computer). A drop while a box is up closes the
** box as Esc does and then opens its files (once, a drop over the Open
** dialog or the look-up box was lost, the box left up). */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "mvtest.h"
#include "x11_testutil.h"

namespace {

/* The source of one drag: offers text/uri-list, a list of URIs, and drops
** it on a window of another client at a point of the screen. */
struct DragSource {
  Display *dpy = nullptr;
  Window src = None;
  std::string uris; /* the list offered, "\r\n" after each */

  Atom A(const char *name) { return XInternAtom(dpy, name, False); }

  bool Open()
  {
    dpy = OpenDisplayWhenReady(nullptr);
    if (dpy == nullptr) return false;
    XSetErrorHandler(IgnoreXError);
    src = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy, src, PropertyChangeMask);
    return true;
  }
  ~DragSource()
  {
    if (dpy != nullptr) XCloseDisplay(dpy);
  }

  /* A time of the server's own (a property changed, and its notice read):
  ** the selection is owned, and the drop made, as of then. */
  Time ServerTime()
  {
    XChangeProperty(dpy, src, A("MIRVAK_TEST_TIME"), XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    for (;;) {
      XWindowEvent(dpy, src, PropertyChangeMask, &e);
      if (e.type == PropertyNotify) return e.xproperty.time;
    }
  }

  void Send(Window target, const char *message, long l0, long l1, long l2, long l3, long l4)
  {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = A(message);
    e.xclient.format = 32;
    long l[5] = {l0, l1, l2, l3, l4};
    for (int i = 0; i < 5; i++) e.xclient.data.l[i] = l[i];
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
  }

  /* Hands the list to the window that asks for it. */
  void Answer(const XSelectionRequestEvent &r)
  {
    XSelectionEvent n{};
    n.type = SelectionNotify;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.time = r.time;
    n.property = None;
    if (r.target == A("text/uri-list")) {
      XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace, (const unsigned char *)uris.data(),
                      (int)uris.size());
      n.property = r.property;
    }
    XSendEvent(dpy, r.requestor, False, NoEventMask, (XEvent *)&n);
    XFlush(dpy);
  }

  /* Reads what comes, answering each request for the list, until a client
  ** message named message; false when none came within the test's patience. */
  bool Await(const char *message, XClientMessageEvent *got)
  {
    Atom want = A(message);
    for (int waited = 0; waited <= MvTestPatience(20000);) {
      while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == SelectionRequest) Answer(e.xselectionrequest);
        if (e.type == ClientMessage && e.xclient.message_type == want) {
          *got = e.xclient;
          return true;
        }
      }
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(dpy), &fds);
      timeval tv{0, 20000};
      select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
      waited += 20;
    }
    return false;
  }

  /* Drags the list over window target (a top-level window), to the middle of
  ** it, and drops it there: whether the window took it and said it was done. */
  bool Drop(Window target)
  {
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(dpy, target, &a) ||
        !XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), a.width / 2, a.height / 2, &x, &y, &child))
      return false;
    Time t = ServerTime();
    XSetSelectionOwner(dpy, A("XdndSelection"), src, t);
    Send(target, "XdndEnter", (long)src, 5L << 24, (long)A("text/uri-list"), None, None);
    Send(target, "XdndPosition", (long)src, 0, ((long)x << 16) | y, (long)t, (long)A("XdndActionCopy"));
    XClientMessageEvent status;
    if (!Await("XdndStatus", &status) || !(status.data.l[1] & 1)) return false;
    Send(target, "XdndDrop", (long)src, 0, (long)t, 0, 0);
    XClientMessageEvent finished;
    return Await("XdndFinished", &finished);
  }
};

std::string
FileUri(const std::string &path)
{
  return "file://" + path + "\r\n"; /* the test's paths need no escapes */
}

class DropGtk : public ProgramOnDisplayTest {
protected:
  std::string dir, err;

  /* Starts the program in a fresh folder of its own, given args. */
  void Start(const std::string &name, const std::vector<std::string> &args)
  {
    dir = MvTestDir("drop-" + name);
    err = dir + "/err";
    ASSERT_EQ(mkdir((dir + "/run").c_str(), 0700), 0);
    pid = fork();
    if (pid == 0)
      ExecProgramInChild(MvTestBin() + "/mirvak", MvTestBin() + "/MirvakData", dir, dir + "/out", err, args,
                         MIRVAK_SOURCE_DIR "/tests/lsan.supp");
    ASSERT_GT(pid, 0);
  }
  /* The program's mapped window whose title holds title, once there is
  ** one; None when none came. */
  Window WaitForTitleHolding(const std::string &title)
  {
    Window w = None;
    WaitUntil([&] { return (w = MappedWindow(dpy, DefaultRootWindow(dpy), title, 0, pid, true)) != None; });
    return w;
  }
  /* The program's mapped windows whose titles hold title. */
  int WindowsHolding(const std::string &title)
  {
    Window root, up, *kids = nullptr;
    unsigned int n = 0;
    int found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &up, &kids, &n)) return 0;
    for (unsigned int i = 0; i < n; i++) {
      XWindowAttributes a;
      found += XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable && WindowPid(dpy, kids[i]) == pid &&
               WindowTitle(dpy, kids[i]).find(title) != std::string::npos;
    }
    if (kids) XFree(kids);
    return found;
  }
  std::string File(const std::string &name)
  {
    std::string path = dir + "/" + name;
    MvTestWriteFile(path, name + "\n");
    return path;
  }
};

/* A drop that names a file already shown, and another file 200 times: each
** is shown once, in the one main window, the files in the order dropped. */
TEST_F(DropGtk, AFileAlreadyShownIsBroughtForward)
{
  dir = MvTestDir("drop-forward-files");
  std::string shown = dir + "/shown.txt", same = dir + "/same.txt", last = dir + "/last.txt";
  for (const std::string &p : {shown, same, last}) MvTestWriteFile(p, "text\n");
  ASSERT_NO_FATAL_FAILURE(Start("forward", {shown}));
  Window main = WaitForTitleHolding("shown.txt - Mirvak");
  ASSERT_NE(main, None) << MvTestReadFile(err);
  DragSource drag;
  ASSERT_TRUE(drag.Open());
  drag.uris = FileUri(shown);
  for (int i = 0; i < 200; i++) drag.uris += FileUri(same);
  drag.uris += FileUri(last);
  ASSERT_TRUE(drag.Drop(main)) << "the window did not take the drop";
  ASSERT_NE(WaitForTitleHolding("last.txt"), None) << "the drop was not opened";
  EXPECT_EQ(WindowTitle(dpy, main), "shown.txt; same.txt; last.txt - Mirvak");
  EXPECT_EQ(WindowsHolding("same.txt"), 1);
}

/* SIGTERM right after a drop of 2,000 files: the program opens the first
** and then ends the session, as at any other time (exit code 0), without
** opening the rest first: the options it keeps at its end name the first
** file among those recently opened, and not the last. */
TEST_F(DropGtk, TheEndOfTheSessionIsHeardInALongDrop)
{
  ASSERT_NO_FATAL_FAILURE(Start("long", {}));
  Window main = WaitForTitleHolding("welcome.mirvak - Mirvak");
  ASSERT_NE(main, None) << MvTestReadFile(err);
  DragSource drag;
  ASSERT_TRUE(drag.Open());
  char name[32];
  for (int i = 0; i < 2000; i++) {
    snprintf(name, sizeof name, "f%05d.txt", i);
    drag.uris += FileUri(File(name));
  }
  ASSERT_TRUE(drag.Drop(main)) << "the window did not take the drop";
  kill(pid, SIGTERM);
  int code = -1;
  EXPECT_TRUE(WaitUntil([&] {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    code = WIFEXITED(status) ? MvTestExitCode(WEXITSTATUS(status), MvTestReadFile(err)) : 128 + WTERMSIG(status);
    pid = -1;
    return true;
  })) << "still running: SIGTERM was not heard";
  EXPECT_EQ(code, 0) << MvTestReadFile(err);
  std::string options = MvTestReadFile(dir + "/config/mirvak/options.mirvak");
  EXPECT_NE(options.find("f00000.txt"), std::string::npos) << "the first file was not opened";
  EXPECT_EQ(options.find("f01999.txt"), std::string::npos) << "the whole drop was opened before the session ended";
}

/* A file:// name of another computer, whose path is that of a file here:
** the program says it is not opened, and does not open the file here. */
TEST_F(DropGtk, AFileOfAnotherComputerIsRefused)
{
  ASSERT_NO_FATAL_FAILURE(Start("elsewhere", {}));
  Window main = WaitForTitleHolding("welcome.mirvak - Mirvak");
  ASSERT_NE(main, None) << MvTestReadFile(err);
  std::string far = File("far.txt");
  DragSource drag;
  ASSERT_TRUE(drag.Open());
  drag.uris = "file://otherhost" + far + "\r\n";
  ASSERT_TRUE(drag.Drop(main)) << "the window did not take the drop";
  ASSERT_EQ(system(("xdotool windowfocus --sync " + std::to_string(main)).c_str()), 0); /* reports wait for it */
  EXPECT_NE(WaitForTitleHolding("Mirvak Dialog"), None) << "nothing was said";
  EXPECT_EQ(WindowsHolding("far.txt"), 0) << "the path was opened as a file of this computer";
}

/* A drop on the main window while a box is up: the Open dialog (GTK's) and
** the look-up box (the program's own). The box closes as Esc closes it, and
** the file dropped is opened after it. */
TEST_F(DropGtk, ADropWhileABoxIsUpClosesItAndOpensTheFile)
{
  struct Case {
    const char *name, *opens, *title; /* the key that opens the box, its title */
  } cases[] = {{"open", "ctrl+o", "Open"}, {"lookup", "ctrl+l", "Mirvak Dialog"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start(std::string("box-") + c.name, {}));
    Window main = WaitForTitleHolding("welcome.mirvak - Mirvak");
    ASSERT_NE(main, None) << MvTestReadFile(err);
    ASSERT_EQ(system(("xdotool windowfocus --sync " + std::to_string(main) + " key " + c.opens).c_str()), 0);
    ASSERT_NE(WaitForTitleHolding(c.title), None) << "the box did not come";
    DragSource drag;
    ASSERT_TRUE(drag.Open());
    drag.uris = FileUri(File("dropped.txt"));
    ASSERT_TRUE(drag.Drop(main)) << "the window did not take the drop";
    EXPECT_NE(WaitForTitleHolding("dropped.txt"), None) << "the drop was not opened";
    EXPECT_TRUE(WaitUntil([&] { return WindowsHolding(c.title) == 0; })) << "the box is still up";
    Stop(&pid);
  }
}

} // namespace
