/* File > Close All on a real display, driven as a user drives it (xdotool
** clicks and keys on the program's own windows): whatever the questions are
** answered, the main window stays on the screen with an untitled document
** that takes typing, and quitting then still asks about the unsaved text.
** Once, the hidden main window was told late that it had the focus, took
** the documents made after it, and the program went on unseen; a quit then
** lost the text without asking. The same holds when the main window's X
** window is destroyed by another client (a window manager that crashed) and
** the user cancels the close: the documents get a main window again. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "mvtest.h"
#include "x11_testutil.h"

namespace {

struct Shown {
  Window win = None;
  int w = 0, h = 0;
};

/* A viewable top-level window of process pid titled title, with its size
** (there is no window manager: the top level is the root's children). */
Shown
Find(Display *dpy, pid_t pid, const std::string &title)
{
  Shown found;
  XWindowAttributes a;
  found.win = MappedWindow(dpy, DefaultRootWindow(dpy), title, 0, pid);
  if (found.win != None && XGetWindowAttributes(dpy, found.win, &a)) {
    found.w = a.width;
    found.h = a.height;
  }
  return found;
}

void
Xdo(const std::string &args)
{
  std::string cmd = "xdotool " + args;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

class LastWindow : public ::testing::Test {
protected:
  std::string dir, err, log, notes;
  pid_t pid = -1;
  Display *dpy = nullptr;

  void SetUp() override
  {
    std::string why = WhyNoProgramOnDisplay();
    if (!why.empty()) GTEST_SKIP() << why;
    dir = MvTestDir("lastwin");
    err = dir + "/err";
    log = dir + "/state/mirvak/error_log.mirvak";
    ASSERT_EQ(mkdir((dir + "/run").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/config/mirvak").c_str(), 0700), 0);
    /* files open with editing enabled, as the option offers */
    MvTestWriteFile(dir + "/config/mirvak/options.mirvak", "optOpenEdit=1\n");
    dpy = OpenDisplayWhenReady(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
  }
  void TearDown() override
  {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (dpy) XCloseDisplay(dpy);
  }

  /* Starts the program; with cap, no file it writes may grow past cap bytes
  ** (its block store then cannot grow, as on a full disk). */
  void Start(const std::vector<std::string> &args, long cap = 0)
  {
    std::string program = MvTestBin() + "/mirvak";
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0 && cap > 0) {
      struct rlimit lim = {(rlim_t)cap, (rlim_t)cap};
      signal(SIGXFSZ, SIG_IGN); /* a write past the cap fails instead of ending the program */
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
    }
    if (pid == 0)
      ExecProgramInChild(program, MvTestBin() + "/MirvakData", dir, dir + "/out", err, args,
                         MIRVAK_SOURCE_DIR "/tests/lsan.supp");
  }

  /* Waits for the program's window titled title to be on the screen. */
  Shown WaitFor(const std::string &title)
  {
    Shown s;
    for (int waited = 0; waited <= MvTestPatience(20000) && s.win == None; waited += 20) {
      s = Find(dpy, pid, title);
      if (s.win == None) usleep(20 * 1000);
    }
    return s;
  }

  /* The program's exit code; -1 when it did not end in time. */
  int WaitExit()
  {
    for (int waited = 0; waited <= MvTestPatience(20000); waited += 20) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? MvTestExitCode(WEXITSTATUS(status), MvTestReadFile(err)) : 128 + WTERMSIG(status);
      }
      usleep(20 * 1000);
    }
    return -1;
  }

  /* Chooses the File menu's n-th enabled item with the mouse and the
  ** menu's keys (Close All is the eighth while Re-open As... is grayed, as
  ** it is for an untitled document). */
  void FileMenu(const Shown &main, int n)
  {
    Xdo("mousemove --window " + std::to_string(main.win) + " 18 12 click 1");
    ASSERT_NE(WaitFor("mirvak").win, None) << "the File menu did not open";
    std::string keys = "key";
    for (int i = 0; i < n; i++) keys += " Down";
    Xdo(keys + " Return");
  }

  /* Answers the save question with its button: 0 Save, 1 Discard, 2 Cancel
  ** (288 pixels of buttons, centred, 39 pixels above the bottom). */
  void Answer(int button)
  {
    Shown q = WaitFor("Mirvak Dialog");
    ASSERT_NE(q.win, None) << "no question came\n" << MvTestReadFile(err);
    static const int centre[] = {40, 148, 248};
    Xdo("mousemove --window " + std::to_string(q.win) + " " + std::to_string((q.w - 288) / 2 + centre[button]) + " " +
        std::to_string(q.h - 39) + " click 1");
    /* answered once the question has gone (a next one is another window) */
    EXPECT_TRUE(WaitGone(q.win)) << "the question stayed";
  }

  /* Waits for window w to leave the screen; false when it stays. */
  bool WaitGone(Window w)
  {
    XWindowAttributes a;
    for (int waited = 0; waited <= MvTestPatience(20000); waited += 20) {
      if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return true;
      usleep(20 * 1000);
    }
    return false;
  }

  /* Acknowledges a report with its key, as a user at the keyboard does. */
  void Acknowledge(const Shown &box)
  {
    Xdo("windowfocus --sync " + std::to_string(box.win) + " key Return");
    EXPECT_TRUE(WaitGone(box.win)) << "the report stayed";
  }

  /* Starts the program on notes.txt ("notes"), gives its window the xdotool
  ** commands keys, and opens an untitled document beside it; main is the
  ** window. */
  void StartOnNotes(const std::string &keys, Shown *main)
  {
    notes = dir + "/notes.txt";
    MvTestWriteFile(notes, "notes\n");
    Start({notes});
    *main = WaitFor("notes.txt - Mirvak");
    ASSERT_NE(main->win, None) << MvTestReadFile(err);
    Xdo("windowfocus --sync " + std::to_string(main->win) + " " + keys);
    Xdo("key ctrl+n");
    ASSERT_NE(WaitFor("notes.txt; Untitled - Mirvak").win, None);
  }

  /* After Close All: the main window is back with an untitled document,
  ** which takes typing; quitting asks about it, and Discard ends the program
  ** as a quit does, with nothing used after the finish. */
  void ExpectUsableThenQuitAsks()
  {
    Shown back = WaitFor("Untitled - Mirvak");
    ASSERT_NE(back.win, None) << "the main window did not come back\n" << MvTestReadFile(err);
    Xdo("windowfocus --sync " + std::to_string(back.win) + " type --delay 30 two");
    Xdo("key ctrl+q");
    Answer(1);
    EXPECT_EQ(WaitExit(), 0) << "the quit did not ask, or did not end the program\n" << MvTestReadFile(err);
    std::string errors = MvTestReadFile(log);
    EXPECT_EQ(errors.find("cannot be read"), std::string::npos) << errors;
  }
};

TEST_F(LastWindow, CloseAllAnsweredDiscardKeepsTheProgramInUse)
{
  Start({});
  Shown main = WaitFor("welcome.mirvak - Mirvak");
  ASSERT_NE(main.win, None) << MvTestReadFile(err);
  Xdo("windowfocus --sync " + std::to_string(main.win) + " key ctrl+n");
  ASSERT_NE(WaitFor("welcome.mirvak; Untitled - Mirvak").win, None);
  Xdo("type --delay 30 one");
  FileMenu(main, 8); /* Close All */
  Answer(1);
  ExpectUsableThenQuitAsks();
}

/* Save for a file's document, Discard for the untitled one: the file is
** written, and the program stays in use as above. */
TEST_F(LastWindow, CloseAllAnsweredSaveThenDiscardKeepsTheProgramInUse)
{
  Shown main;
  ASSERT_NO_FATAL_FAILURE(StartOnNotes("key ctrl+End type --delay 30 added", &main));
  Xdo("type --delay 30 one");
  FileMenu(main, 8); /* Close All */
  Answer(0); /* notes.txt, the first sub-window */
  Answer(1); /* the untitled one */
  ExpectUsableThenQuitAsks();
  EXPECT_NE(MvTestReadFile(notes).find("added"), std::string::npos) << MvTestReadFile(notes);
}

/* Another client destroys the main window's X window while a document holds
** unsaved text, and the user answers the save question Cancel: the
** documents come back in a new main window, the current one still current,
** that takes typing; quitting asks about the text and Discard ends the
** program with 0. */
TEST_F(LastWindow, MainWindowDestroyedFromOutsideAndCloseCancelledShowsTheDocumentsAgain)
{
  Shown main;
  ASSERT_NO_FATAL_FAILURE(StartOnNotes("key End", &main));
  Xdo("type --delay 30 'second doc'");
  Xdo("windowclose " + std::to_string(main.win));
  Answer(2);
  Shown back = WaitFor("notes.txt; Untitled - Mirvak");
  ASSERT_NE(back.win, None) << "no main window shows the documents\n" << MvTestReadFile(err);
  EXPECT_NE(back.win, main.win);
  Xdo("windowfocus --sync " + std::to_string(back.win) + " type --delay 30 ' more'");
  Xdo("key ctrl+q");
  Answer(1);
  EXPECT_EQ(WaitExit(), 0) << "the quit did not ask, or did not end the program\n" << MvTestReadFile(err);
  EXPECT_EQ(MvTestReadFile(notes), "notes\n");
}

/* A block store that cannot grow (a full disk; here a cap on the size of
** the files the program writes, just what the store holds at the start)
** while the instant look-up glosses the characters at the caret: the entry
** that cannot be read into the store is "Not enough room on disk", never a
** damaged dictionary the user is told to build again. */
TEST_F(LastWindow, AStoreThatCannotGrowIsNoDamagedDictionary)
{
  notes = dir + "/notes.mirvak";
  MvTestWriteFile(notes, "欢迎\n");
  Xdo("mousemove 0 0"); /* the gloss follows the caret, not the pointer */
  Start({notes}, 8192);
  ASSERT_NE(WaitFor("notes.mirvak - Mirvak").win, None) << MvTestReadFile(err);
  /* the look-up is over once its report is shown */
  ASSERT_NE(WaitFor("Mirvak Dialog").win, None) << "no report came\n" << MvTestReadFile(log);
  std::string errors = MvTestReadFile(log);
  EXPECT_EQ(errors.find("SorryDatabaseFileError"), std::string::npos) << errors;
  EXPECT_NE(errors.find("SorryDiskFull"), std::string::npos) << errors;
}

/* The same look-up, run again at every tick and at every event of the
** report's box, says once that there is no room: acknowledging the report
** does not bring another, and the program quits at once, with the one
** report in the error log. Once, the key that acknowledged a report made
** the next, and the boxes came back for as long as the disk was full. */
TEST_F(LastWindow, AGlossWithoutRoomIsSaidOnce)
{
  notes = dir + "/notes.mirvak";
  MvTestWriteFile(notes, "欢迎\n");
  Xdo("mousemove 0 0");
  Start({notes}, 8192);
  Shown main = WaitFor("notes.mirvak - Mirvak");
  ASSERT_NE(main.win, None) << MvTestReadFile(err);
  Shown box = WaitFor("Mirvak Dialog");
  ASSERT_NE(box.win, None) << "no report came\n" << MvTestReadFile(log);
  Acknowledge(box);
  Xdo("windowfocus --sync " + std::to_string(main.win) + " key ctrl+q");
  EXPECT_EQ(WaitExit(), 0) << "the program did not quit: another report stood in the way\n" << MvTestReadFile(err);
  std::string errors = MvTestReadFile(log);
  size_t first = errors.find("SorryDiskFull");
  ASSERT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find("SorryDiskFull", first + 1), std::string::npos) << errors;
}

/* A second start while the quitting copy says in a box that the options
** could not be written (its options file cannot be replaced: here a folder
** stands in its place) finds nobody to hand its argument to, and so waits
** for the lock and runs itself. Once, the ending copy took the argument,
** opened the file during the finish (with the dictionaries it looked the
** text up in closed under it) and then went without it, the second start
** told it was taken. The test is that second start: it knocks as one does. */
TEST_F(LastWindow, TheQuitsLastBoxTakesNoSecondStart)
{
  std::string options = dir + "/config/mirvak/options.mirvak";
  ASSERT_EQ(unlink(options.c_str()), 0);
  ASSERT_EQ(mkdir(options.c_str(), 0700), 0);
  MvTestWriteFile(options + "/kept", "");
  Start({});
  Shown main = WaitFor("welcome.mirvak - Mirvak");
  ASSERT_NE(main.win, None) << MvTestReadFile(err);
  Shown box = WaitFor("Mirvak Dialog"); /* the options could not be read */
  ASSERT_NE(box.win, None) << MvTestReadFile(log);
  Acknowledge(box);
  Xdo("windowfocus --sync " + std::to_string(main.win) + " key ctrl+q");
  Shown last = WaitFor("Mirvak Dialog"); /* the options could not be saved */
  ASSERT_NE(last.win, None) << MvTestReadFile(log);
  /* a second start's knock: the argument's length (8 bytes, big-endian),
  ** the argument, then the running copy's answer, one byte */
  std::string arg = dir + "/notes.txt";
  MvTestWriteFile(arg, "notes\n");
  struct sockaddr_un sa = {};
  sa.sun_family = AF_UNIX;
  std::string sock = dir + "/run/mirvak/instance.sock";
  ASSERT_LT(sock.size(), sizeof sa.sun_path);
  memcpy(sa.sun_path, sock.c_str(), sock.size());
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  char answer = 0;
  if (connect(s, (struct sockaddr *)&sa, sizeof sa) == 0) {
    unsigned char head[8] = {};
    for (int i = 0; i < 8; i++) head[7 - i] = (unsigned char)((unsigned long long)arg.size() >> (8 * i));
    if (send(s, head, 8, MSG_NOSIGNAL) == 8 && send(s, arg.data(), arg.size(), MSG_NOSIGNAL) == (ssize_t)arg.size()) {
      struct pollfd p = {s, POLLIN, 0};
      if (poll(&p, 1, MvTestPatience(20000)) == 1 && recv(s, &answer, 1, 0) != 1) answer = 0;
    }
  }
  close(s);
  EXPECT_NE(answer, '1') << "the ending copy took a second start's argument";
  Xdo("windowfocus --sync " + std::to_string(last.win) + " key Return");
  EXPECT_EQ(WaitExit(), 0) << MvTestReadFile(err);
  std::string errors = MvTestReadFile(log);
  EXPECT_EQ(errors.find("cannot be read"), std::string::npos) << errors;
}

} // namespace
