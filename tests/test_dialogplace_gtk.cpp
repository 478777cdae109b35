/* Where the program's own questions stand on the screen, with the program
** run as users run it under a window manager (openbox): over the main
** window whose document they ask about.
**
** With Separate New Windows on, a second start naming a flashcard stack of
** another owner opens the stack in a main window of its own and asks "Are
** you ...?" before the window manager has placed that window: the question
** once stood at the screen's corner, placed by where the new window's X
** window was made rather than where it was going. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mvtest.h"
#include "x11_testutil.h"

namespace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  std::string Show() const
  {
    return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
  }
};

class DialogPlace : public ::testing::Test {
protected:
  std::string dir, err;
  pid_t pid = -1, wm = -1;
  Display *dpy = nullptr;

  void SetUp() override
  {
    std::string why = WhyNoProgramUnderWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    dpy = OpenDisplayWhenReady(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
    wm = StartOpenbox(dpy, MvTestDir("dialogplace-openbox") + "/openbox.log");
    ASSERT_GT(wm, 0);
  }
  void TearDown() override
  {
    Stop(&pid);
    Stop(&wm);
    if (dpy) XCloseDisplay(dpy);
  }

  /* A fresh folder for the program's private files, with the options given. */
  void Fresh(const std::string &name, const std::string &options)
  {
    dir = MvTestDir("dialogplace-" + name);
    err = dir + "/err";
    for (const char *sub : {"/run", "/config", "/config/mirvak"}) ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
    MvTestWriteFile(dir + "/config/mirvak/options.mirvak", options);
  }
  pid_t Start(const std::vector<std::string> &args, const std::string &errors)
  {
    pid_t p = fork();
    if (p == 0)
      ExecProgramInChild(MvTestBin() + "/mirvak", MvTestBin() + "/MirvakData", dir, dir + "/out", errors, args,
                         MIRVAK_SOURCE_DIR "/tests/lsan.supp");
    return p;
  }
  /* A second start handing path to the running copy: its exit code. */
  int HandOver(const std::string &path)
  {
    pid_t p = Start({path}, dir + "/err-handover");
    int status = 0;
    if (p <= 0 || waitpid(p, &status, 0) != p) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  Window WaitFor(const std::string &title)
  {
    Window w = None;
    WaitUntil([&] { return (w = MappedWindow(dpy, DefaultRootWindow(dpy), title, 2, pid)) != None; });
    return w;
  }
  /* Where the window w stands on the screen (its own area, without the
  ** frame the window manager adds). */
  Box Placed(Window w)
  {
    Box b;
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(dpy, w, &a) ||
        !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &b.x, &b.y, &child))
      return Box{};
    b.w = a.width;
    b.h = a.height;
    return b;
  }
  /* Whether the dialog stands over the main window, wholly inside it and
  ** below its top; waits for the window manager to have placed both. */
  bool StandsOver(Window dialog, Window main, std::string *seen)
  {
    return WaitUntil([&] {
      Box d = Placed(dialog), m = Placed(main);
      *seen = "the dialog " + d.Show() + ", its main window " + m.Show();
      return d.w > 0 && m.w > 0 && d.x > m.x && d.y > m.y && d.x + d.w < m.x + m.w && d.y + d.h < m.y + m.h;
    });
  }
};

/* The stack's owner asked about over the stack's own new main window. */
TEST_F(DialogPlace, TheOwnersQuestionStandsOverTheNewWindowOfItsStack)
{
  ASSERT_NO_FATAL_FAILURE(Fresh("owner", "optSeparateWindow=1\n"));
  std::string stack = dir + "/wang.mirvakfx";
  MvTestWriteFile(stack, "<?xml version='1.0'?>\n<stack owner='Wang-Li' reward='points'>\n<card type='qa'>\n"
                         "\t<question>\xE7\x81\xAB</question>\n\t<answer>fire</answer>\n"
                         "\t<history score='0' trials='0' recent=''>\n"
                         "\t\t<event when='2020-01-01T00:00:00Z' what='create'/>\n\t</history>\n</card>\n</stack>\n");
  pid = Start({}, err);
  ASSERT_GT(pid, 0);
  ASSERT_NE(WaitFor("welcome.mirvak - Mirvak"), None) << MvTestReadFile(err);
  ASSERT_EQ(HandOver(stack), 210);
  Window main = WaitFor("wang.mirvakfx - Mirvak"), question = WaitFor("Mirvak Dialog");
  ASSERT_NE(main, None) << "the stack opened no main window of its own\n" << MvTestReadFile(err);
  ASSERT_NE(question, None) << "no question about the owner came";
  std::string seen;
  EXPECT_TRUE(StandsOver(question, main, &seen)) << seen;
}

} // namespace
