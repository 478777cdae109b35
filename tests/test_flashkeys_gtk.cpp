/* Studying a flashcard stack by the keyboard while another document is in
** front, on a real display with a window manager (openbox): the program is
** started on a stack, a second start hands it a text file, and the user
** types space and n. The text file does not take those keys, so they answer
** the card shown in the stack's window; that window must then be the
** current one, in the active main window, so the learner sees the card the
** keys answered. Once the answer was recorded unseen, while the text file
** stayed current (and a following Ctrl+W closed the text file, not the
** stack). Checked with the two documents stacked in one main window and
** with each in a main window of its own. */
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

namespace {

std::string
Card(const std::string &q)
{
  return "<card type='qa'>\n\t<question>" + q + "</question>\n\t<answer>answer to " + q +
         "</answer>\n\t<history score='0' trials='0' recent=''>\n\t\t<event when='2020-01-01T00:00:00Z' "
         "what='create'/>\n\t</history>\n</card>\n";
}

class FlashKeys : public ::testing::Test {
protected:
  std::string top, dir, err, stack, learner;
  pid_t pid = -1, wm = -1;
  Display *dpy = nullptr;

  void SetUp() override
  {
    std::string why = WhyNoProgramUnderWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    top = MvTestDir("flashkeys");
    dpy = OpenDisplayWhenReady(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
    wm = StartOpenbox(dpy, top + "/openbox.log");
    ASSERT_GT(wm, 0) << MvTestReadFile(top + "/openbox.log");
  }

  /* A fresh folder for one run of the program: its private, option and
  ** state folders, the stack of three cards and learner.txt; options is
  ** the option file's text. */
  void Prepare(const std::string &name, const std::string &options)
  {
    dir = top + "/" + name;
    err = dir + "/err";
    stack = dir + "/vocab.mirvakfx";
    learner = dir + "/learner.txt";
    for (const char *sub : {"", "/run", "/config", "/config/mirvak"}) ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
    MvTestWriteFile(dir + "/config/mirvak/options.mirvak", options);
    MvTestWriteFile(stack, "<?xml version='1.0'?>\n<stack owner='Anonymous' reward='points'>\n" + Card("one") +
                               Card("two") + Card("three") + "</stack>\n");
    MvTestWriteFile(learner, "I am a learner.\n");
  }
  void TearDown() override
  {
    Stop(&pid);
    Stop(&wm);
    if (dpy) XCloseDisplay(dpy);
  }

  /* Starts the program with args; a second start while one runs hands its
  ** argument over and ends with the exit code the return value gives (the
  ** first start's: -1). */
  int Start(const std::vector<std::string> &args, bool second)
  {
    std::string program = MvTestBin() + "/mirvak";
    pid_t p = fork();
    if (p < 0) return -2;
    if (p == 0)
      ExecProgramInChild(program, MvTestBin() + "/MirvakData", dir, dir + (second ? "/out2" : "/out"),
                         second ? dir + "/err2" : err, args, MIRVAK_SOURCE_DIR "/tests/lsan.supp");
    if (!second) {
      pid = p;
      return -1;
    }
    int code = -1;
    WaitUntil([&] {
      int status = 0;
      if (waitpid(p, &status, WNOHANG) != p) return false;
      code = WIFEXITED(status) ? MvTestExitCode(WEXITSTATUS(status), MvTestReadFile(dir + "/err2"))
                               : 128 + WTERMSIG(status);
      p = -1;
      return true;
    });
    Stop(&p);
    return code;
  }

  /* The program's top-level window titled title (inside openbox's frame),
  ** or None. */
  Window Shown(const std::string &title) { return MappedWindow(dpy, DefaultRootWindow(dpy), title, 2, pid); }
  Window WaitShown(const std::string &title)
  {
    Window w = None;
    WaitUntil([&] { return (w = Shown(title)) != None; });
    return w;
  }

  /* The window the window manager shows active (_NET_ACTIVE_WINDOW). */
  Window Active()
  {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *data = nullptr;
    Window w = None;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data != nullptr && n == 1 && format == 32)
      w = (Window) * (unsigned long *)data;
    if (data) XFree(data);
    return w;
  }

  /* Types keys (xdotool's key names) into the window that has the focus,
  ** as the user types them. */
  void Type(const std::string &keys)
  {
    std::string cmd = "xdotool key --delay 50 " + keys;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
};

TEST_F(FlashKeys, KeysTypedWhileAHandedOverFileIsInFrontAnswerInTheStackMadeCurrent)
{
  for (bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "each document in a main window of its own" : "both documents in one main window");
    Prepare(separate ? "separate" : "one", separate ? "optSeparateWindow=1\n" : "");

    Start({stack}, false);
    Window stackWin = WaitShown("vocab.mirvakfx - Mirvak");
    ASSERT_NE(stackWin, None) << MvTestReadFile(err);
    ASSERT_TRUE(WaitUntil([&] { return Active() == stackWin; })) << "the stack's window never became active";

    /* the second start hands learner.txt over; it comes in front */
    ASSERT_EQ(Start({learner}, true), 210) << MvTestReadFile(dir + "/err2");
    Window learnerWin = None;
    if (separate) {
      learnerWin = WaitShown("learner.txt - Mirvak");
      ASSERT_NE(learnerWin, None) << MvTestReadFile(err);
    } else {
      learnerWin = WaitShown("vocab.mirvakfx; learner.txt - Mirvak");
      ASSERT_EQ(learnerWin, stackWin) << MvTestReadFile(err);
    }
    ASSERT_TRUE(WaitUntil([&] { return Active() == learnerWin; })) << "the handed-over file's window is not active";

    /* space shows the answer, n records a wrong one (saved at once) */
    Type("space n");
    ASSERT_TRUE(WaitUntil([&] { return MvTestReadFile(stack).find("trials='1' recent='n'") != std::string::npos; }))
        << "the keys did not answer the card\n"
        << MvTestReadFile(stack) << MvTestReadFile(err);
    EXPECT_TRUE(WaitUntil([&] { return Active() == stackWin; })) << "the stack's main window was not made active";

    /* the stack's window is the current one: Ctrl+W closes it (it is saved,
    ** so without a question), and learner.txt stays */
    Type("ctrl+w");
    if (separate) {
      EXPECT_TRUE(WaitUntil([&] { return Shown("vocab.mirvakfx - Mirvak") == None; }))
          << "Ctrl+W did not close the stack: it was not the current window";
      EXPECT_NE(Shown("learner.txt - Mirvak"), None) << "Ctrl+W closed learner.txt: the stack was not current";
    } else {
      EXPECT_TRUE(WaitUntil([&] { return Shown("learner.txt - Mirvak") != None; }))
          << "Ctrl+W did not close the stack: it was not the current window";
      EXPECT_EQ(Shown("vocab.mirvakfx - Mirvak"), None) << "Ctrl+W closed learner.txt: the stack was not current";
    }
    Stop(&pid);
  }
}

} // namespace
