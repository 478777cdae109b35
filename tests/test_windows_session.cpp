/* The end of the session and a second start's hand-over reach the program
** after the main window they were first addressed to has closed: a running
** copy with two main windows loses the first, then a second start hands its
** file over and SIGTERM ends the session with the options written. And the
** end of the session keeps unsaved text for the next start. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ch_init.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_autorec.h"
#include "shell/ch_do.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_vis.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

namespace {

/* The running copy: two main windows, the first closed, then the loop. */
int
RunningCopy(const std::string &dir)
{
  if (!freopen((dir + "/err").c_str(), "w", stderr)) return 90;
  setvbuf(stderr, nullptr, _IONBF, 0);
  if (plat_instance_start("", 10000) != PLAT_INSTANCE_FIRST) return 91;
  if (plat_init(nullptr, nullptr, 1) != MV_OK) return 92;
  plat_session_watch(nullptr);
  MirvakInitialize("");
  Qiang *first = QiangCurrent();
  if (first == nullptr || plat_instance_listen(QiangOSWin(first)) != MV_OK) return 93;
  plat_session_watch(QiangOSWin(first));
  Vindo *a = VVNew(0), *b = VVNew(ROW_ANY);
  if (a == nullptr || b == nullptr) return 94;
  VVSetCurrent(b);
  VVSeparateIntoNewQiang(b);
  if (QiangCount() != 2) return 95;
  VVCloseAllNoSave(first); /* the first main window closes; its OS window goes */
  if (QiangCount() != 1 || QiangCurrent() == first) return 96;
  plat_set_timer(nullptr, 1, 250); /* the application timer, as at start-up */
  MvTestWriteFile(dir + "/ready", "1");
  return MirvakRunMessageLoop();
}

/* A copy where the user typed into the untitled window; "ready" once the
** text is in and unsaved, before any tick could write the auto-recovery
** copy. */
int
TypingCopy(const std::string &dir, const std::string &typed)
{
  if (!freopen((dir + "/err").c_str(), "w", stderr)) return 90;
  setvbuf(stderr, nullptr, _IONBF, 0);
  if (plat_instance_start("", 10000) != PLAT_INSTANCE_FIRST) return 91;
  if (plat_init(nullptr, nullptr, 1) != MV_OK) return 92;
  plat_session_watch(nullptr);
  MirvakInitialize("");
  MakeSureMirvakHasAWindow();
  Qiang *q = QiangCurrent();
  if (q == nullptr || VVCurrent() == nullptr) return 93;
  plat_session_watch(QiangOSWin(q));
  plat_headless_type(QiangOSWin(q), typed.c_str());
  plat_headless_pump();
  if (!WjNeedsToBeSaved(VVWenjian(VVCurrent()))) return 94;
  MvTestWriteFile(dir + "/ready", "1");
  return MirvakRunMessageLoop();
}

/* The next start: the text of the window the leftover auto-recovery copy
** opens goes to "recovered". */
int
NextStart(const std::string &dir)
{
  if (!freopen((dir + "/err2").c_str(), "w", stderr)) return 90;
  if (plat_init(nullptr, nullptr, 1) != MV_OK) return 92;
  MirvakInitialize("");
  Wenjian *w = OpenLeftoverAutorecoveryFile();
  if (w == nullptr) return 95;
  std::string text;
  WjGoToTop(w);
  for (int b; (b = WjGetUTF8Byte(w)) > 0;) text += (char)b;
  MvTestWriteFile(dir + "/recovered", text);
  return WjNeedsToBeSaved(w) ? 0 : 96;
}

int
WaitChild(pid_t pid)
{
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

/* The session ends (SIGTERM, as at logout) while a window holds text typed
** moments ago and never saved: the program ends with 0 and keeps the text in
** its auto-recovery copy, and the next start opens it again as unsaved
** work. */
TEST(WindowsSession, SessionEndKeepsUnsavedTextForTheNextStart)
{
  std::string dir = MvTestDir("windows-session-end");
  std::string data = dir + "/data", run = dir + "/run";
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((data + "/M4DB").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  setenv("MIRVAK_DATA", data.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("MIRVAK_AUTORECOVERY", (dir + "/state").c_str(), 1);
  const std::string typed = "\xE4\xBD\xA0\xE5\xA5\xBD, words typed and never saved";
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(TypingCopy(dir, typed));
  ASSERT_TRUE(MvTestWaitForText(dir + "/ready", "1", 20000)) << MvTestReadFile(dir + "/err");
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitChild(pid), 0) << MvTestReadFile(dir + "/err");
  std::string copy = MvTestReadFile(dir + "/state/mirvak_autorecovery.mirvak");
  EXPECT_NE(copy.find(typed), std::string::npos) << copy;

  pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(NextStart(dir));
  EXPECT_EQ(WaitChild(pid), 0) << MvTestReadFile(dir + "/err2");
  EXPECT_NE(MvTestReadFile(dir + "/recovered").find(typed), std::string::npos) << MvTestReadFile(dir + "/recovered");
  unsetenv("MIRVAK_AUTORECOVERY");
}

TEST(WindowsSession, HandOverAndSessionEndReachTheWindowLeftOpen)
{
  std::string dir = MvTestDir("windows-session");
  std::string data = dir + "/data", run = dir + "/run", config = dir + "/config";
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((data + "/M4DB").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  setenv("MIRVAK_DATA", data.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("MIRVAK_TRACE_ARGUMENTS", "1", 1);
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(RunningCopy(dir));

  ASSERT_TRUE(MvTestWaitForText(dir + "/ready", "1", 20000)) << MvTestReadFile(dir + "/err");
  MvTestWriteFile(dir + "/handed.txt", "hello\n");
  std::string second = "cd '" + dir + "' && '" + MvTestBin() + "/mirvak' --headless handed.txt > /dev/null 2>&1";
  int st = system(second.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), MIRVAK_EXIT_HANDED_OVER);
  EXPECT_TRUE(MvTestWaitForText(dir + "/err", "mirvak: argument: " + dir + "/handed.txt\n", 20000))
      << MvTestReadFile(dir + "/err");

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << MvTestReadFile(dir + "/err");
  EXPECT_EQ(WEXITSTATUS(status), 0) << MvTestReadFile(dir + "/err");
  struct stat sb;
  EXPECT_EQ(stat((config + "/mirvak/options.mirvak").c_str(), &sb), 0); /* written at the session's end */
  unsetenv("MIRVAK_TRACE_ARGUMENTS");
}
