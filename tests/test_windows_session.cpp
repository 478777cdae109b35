/* The end of the session and a second start's hand-over reach the program
** after the main window they were first addressed to has closed: a running
** copy with two main windows loses the first, then a second start hands its
** file over and SIGTERM ends the session with the options written. */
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
#include "shell/ch_mainwin.h"
#include "shell/ch_qiang.h"
#include "shell/ch_vis.h"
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

} // namespace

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
