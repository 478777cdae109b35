/* Deferred error reports, the error log and the fatal error. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

namespace {

const char kStop[] = "\n\nStop showing this type of message during this session?";

std::string
LastBox(void)
{
  char text[2048] = "";
  plat_headless_last_box(text, sizeof text);
  return text;
}

class Err : public ::testing::Test {
protected:
  std::string data, log;
  void SetUp() override
  {
    ASSERT_EQ(MirvakStartCore(0), MV_OK);
    data = MvTestDir("err");
    MvTestWriteFile(data + "/.keep", "");
    ASSERT_EQ(mkdir((data + "/M4DB").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", data.c_str(), 1);
    log = MvTestUseStateFolder(data);
    PathForget();
    InitializePath(nullptr);
    SorryResetForTests();
    unlink(log.c_str());
  }
  std::string Log() { return MvTestReadFile(log); }
};

TEST_F(Err, EachCategoryShowsItsExactLines)
{
  struct Case {
    void (*record)(void);
    std::string shown;
  } cases[] = {
      {[] { SorryNoMemory(4242); }, "Not enough memory (4242)."},
      {[] { SorryDiskFull(17); }, "Not enough room on disk (17)."},
      {[] { SorryTooManyWindows(); },
       "Too many windows are open. To close a window, click\non the close box on the left side of its title-bar."},
      {[] { SorryFileNotFound("/no/such.txt"); }, "File not found:\n/no/such.txt"},
      {[] { SorryDatabaseFileError("cidian.mirvakdb r 0"); }, "Database file error:\ncidian.mirvakdb r 0"},
      {[] { SorryGenericError("x"); }, "Error:\nx"},
      {[] { SorryGenericWarning2("Careful", "now"); }, "Careful\nnow"},
      {[] { SorryCBTError("one", "two"); }, "one\ntwo"},
      /* no tree: the engine's last error, here none at all */
      {[] { SorryMirvakTreeFpos(nullptr, "find", 5, 1234); },
       "Index (Tree) Error: find 5 fpos = 1234\nno function set:no error:no context set"},
      {[] { SorryMirvakTree(nullptr, "open", 2); }, "Index (Tree) Error: open 2\nno function set:no error:no context set"},
      {[] { SorryInvalidStruct("ch_w", 77); }, "Invalid structure error ch_w-77.\nYou should report this error and quit!"},
      {[] { SorryImageError("bad jpeg", 12); }, "Image error (12):\nbad jpeg"},
  };
  for (auto &c : cases) {
    c.record();
    plat_headless_script_answer(PLAT_ID_NO);
    EXPECT_EQ(SayIfSorry(), 1);
    EXPECT_EQ(LastBox(), c.shown + kStop);
    EXPECT_EQ(SayIfSorry(), 0) << "only one report pending: " << c.shown;
  }
}

TEST_F(Err, BufpoolReportThenAdvice)
{
  SorryBufpoolError(MV_ERR_NO_BUFFERS, 321);
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
  /* the advice follows the report (no auto-recovery file to keep) */
  EXPECT_EQ(LastBox(), "You should quit without saving\nto avoid overwriting good files.");
  EXPECT_NE(Log().find("SorryBufpoolError\nstatus=[all buffers are in use], line=321\n"), std::string::npos);
}

TEST_F(Err, ShownInTheFixedOrder)
{
  SorryImageError("img", 1);
  SorryCBTError("cbt", nullptr);
  SorryGenericWarning("warn");
  SorryGenericError("err");
  SorryNoMemory(1);
  const char *expected[] = {"Not enough memory (1).", "Error:\nerr", "Warning:\nwarn", "cbt", "Image error (1):\nimg"};
  for (const char *e : expected) {
    plat_headless_script_answer(PLAT_ID_NO);
    ASSERT_EQ(SayIfSorry(), 1);
    EXPECT_EQ(LastBox(), std::string(e) + kStop);
  }
  EXPECT_EQ(SayIfSorry(), 0);
}

TEST_F(Err, NothingPendingAnswersZero)
{
  EXPECT_EQ(SayIfSorry(), 0);
  SorryTooManyWindows();
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
  EXPECT_EQ(SayIfSorry(), 0);
  EXPECT_EQ(SayIfSorry(), 0);
}

/* Keys typed before a report are dropped as its box shows, so that none acts
** on the box; keys typed once the last box has closed are the user's next
** work and stay, though the look that follows finds nothing to show. Once,
** that look dropped them: Ctrl+Q typed at once after the Return that closed
** a box was lost on a slow machine, where the look came after it. */
TEST_F(Err, OnlyABoxAboutToShowDropsTheKeysTypedBeforeIt)
{
  auto keyWaits = [] {
    PlatMsg m;
    MVBool waits = plat_peek_message(&m, 1, PM_KEYDOWN, PM_KEYDOWN);
    plat_msg_clear(&m);
    return waits;
  };
  ASSERT_EQ(plat_post_message(nullptr, PM_KEYDOWN, 'x', 0, nullptr), MV_OK);
  SorryTooManyWindows();
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
  EXPECT_FALSE(keyWaits()) << "a key typed before the box was left to act";
  ASSERT_EQ(plat_post_message(nullptr, PM_KEYDOWN, 'Q', 0, nullptr), MV_OK); /* Ctrl+Q, after the box */
  EXPECT_EQ(SayIfSorry(), 0);
  EXPECT_TRUE(keyWaits()) << "a look that showed nothing dropped the key typed after the last box";
}

TEST_F(Err, SecondReportKeepsTheFirstUntilShown)
{
  SorryNoMemory(100);
  SorryNoMemory(200);
  plat_headless_script_answer(PLAT_ID_NO);
  SayIfSorry();
  EXPECT_EQ(LastBox(), std::string("Not enough memory (100).") + kStop);
  SorryNoMemory(300);
  plat_headless_script_answer(PLAT_ID_NO);
  SayIfSorry();
  EXPECT_EQ(LastBox(), std::string("Not enough memory (300).") + kStop);
  /* the dropped report was not logged either */
  EXPECT_EQ(Log().find("\n200\n"), std::string::npos);
}

TEST_F(Err, StoppingACategoryLastsTheSession)
{
  SorryDiskFull(1);
  plat_headless_script_answer(PLAT_ID_YES); /* tick the checkbox */
  EXPECT_EQ(SayIfSorry(), 1);
  std::string before = Log();
  SorryDiskFull(2);
  EXPECT_EQ(Log(), before) << "a stopped category is not logged";
  EXPECT_EQ(SayIfSorry(), 0);
}

TEST_F(Err, WarningStopFlagsArePerCallSite)
{
  MVBool stopA = 1, stopB = 0;
  ReallySorryGenericWarning("A", &stopA);
  EXPECT_EQ(SayIfSorry(), 0) << "a stopped call site records nothing";
  ReallySorryGenericWarning("B", &stopB);
  plat_headless_script_answer(PLAT_ID_YES);
  EXPECT_EQ(SayIfSorry(), 1);
  EXPECT_EQ(LastBox(), std::string("Warning:\nB") + kStop);
  EXPECT_EQ(stopB, 1) << "the checkbox goes to the caller's flag";
  MVBool stopC = 0;
  ReallySorryGenericWarning("C", &stopC);
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
  EXPECT_EQ(LastBox(), std::string("Warning:\nC") + kStop);
  EXPECT_EQ(Log().find("Warning"), std::string::npos) << "warnings are not logged";
}

TEST_F(Err, WarningsSwitchedOffAreDropped)
{
  MVBool stop = 0;
  EXPECT_EQ(TemporarilySetWarnings(0), 1);
  ReallySorryGenericWarning("dropped", &stop);
  EXPECT_EQ(TemporarilySetWarnings(1), 0);
  EXPECT_EQ(SayIfSorry(), 0);
  ReallySorryGenericWarning("kept", &stop);
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
  EXPECT_EQ(LastBox(), std::string("Warning:\nkept") + kStop);
}

TEST_F(Err, IgnoreDatabaseErrors)
{
  IgnoreDatabaseErrors(1);
  SorryDatabaseFileError("db");
  SorryCBTError("cbt", "x");
  SorryImageError("img", 3);
  EXPECT_EQ(SayIfSorry(), 0);
  EXPECT_EQ(Log(), "");
  IgnoreDatabaseErrors(0);
  SorryDatabaseFileError("db");
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
}

TEST_F(Err, BogusStatusLeavesInvalidStructPending)
{
  EXPECT_STREQ(MVStatusMessage(nullptr), "bogus status");
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1);
  EXPECT_EQ(LastBox().rfind("Invalid structure error ch_mem-", 0), 0u) << LastBox();
}

TEST_F(Err, LogEntriesAndBeeps)
{
  int beeps = plat_headless_beeps();
  SorryGenericError("x");
  SorryNoMemory(4800);
  SorryDiskFull(9);
  SorryRegexWarning();
  SorryTooManyWindows();
  std::string log = Log();
  std::regex entry("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z GenericError\nError:\n\n"
                   "[0-9TZ:-]{20} GenericError\nx\n\n"
                   "[0-9TZ:-]{20} SorryNoMemory\n4800\n\n"
                   "[0-9TZ:-]{20} SorryDiskFull\n9\n\n");
  EXPECT_TRUE(std::regex_match(log, entry)) << log;
  /* error, memory, regex and windows beep; the disk-full report does not */
  EXPECT_EQ(plat_headless_beeps() - beeps, 4);
  SorryResetForTests();
  CfgOptionQuiet(MV_SET_TRUE);
  beeps = plat_headless_beeps();
  SorryNoMemory(1);
  EXPECT_EQ(plat_headless_beeps(), beeps) << "quiet option";
  CfgOptionQuiet(MV_SET_FALSE);
}

/* The log is the user's own, in the state folder: written before any data
** folder is known, never into the shared data folder, and skipped when no
** state folder can be had. */
TEST_F(Err, TheLogIsInTheUsersStateFolderOnly)
{
  PathForget(); /* as when no data folder was found */
  AppendMessageToErrorLog("a", "b");
  EXPECT_NE(Log().find(" a\nb\n\n"), std::string::npos);
  InitializePath(nullptr);
  AppendMessageToErrorLog("a", nullptr);
  EXPECT_NE(Log().find(" a\n\n\n"), std::string::npos);
  EXPECT_EQ(access((data + "/M4DB/error_log.mirvak").c_str(), F_OK), -1);
  std::string before = Log();
  setenv("XDG_STATE_HOME", (data + "/.keep/state").c_str(), 1); /* under a file: cannot be made */
  PathForget();
  AppendMessageToErrorLog("c", "d");
  EXPECT_EQ(Log(), before);
  log = MvTestUseStateFolder(data);
  PathForget();
  InitializePath(nullptr);
}

/* ---- Fatal error ---------------------------------------------------- */

std::string blockFile;

void
RemoveBlockFile(void)
{
  unlink(blockFile.c_str());
}

void
FatalInsideCleanup(void)
{
  MirvakFatalError("again");
}

TEST_F(Err, FatalErrorLogsCleansUpAndExits255)
{
  blockFile = data + "/mirvak00.tmp";
  MvTestWriteFile(blockFile, "blocks");
  EXPECT_EXIT(
      {
        MirvakFatalCleanupRegister(RemoveBlockFile);
        MirvakFatalErrorFileLine("Disk Full", "/src/c/ch_init.cpp", 123);
      },
      ::testing::ExitedWithCode(255), "");
  std::string log = Log();
  EXPECT_NE(log.find("Z ch_init.cpp line 123\nDisk Full\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Z DialogBox shown.\nQuitting.\n\n"), std::string::npos) << log;
  EXPECT_EQ(access(blockFile.c_str(), F_OK), -1) << "the temporary block file is removed";
}

TEST_F(Err, ContainerOutOfMemoryEndsThroughTheFatalPath)
{
  /* what operator new calls when it finds no memory */
  EXPECT_EXIT(
      {
        MirvakInstallNewHandler();
        std::new_handler h = std::get_new_handler();
        if (h) h();
        _exit(3); /* no handler, or one that returned */
      },
      ::testing::ExitedWithCode(255), "Out of memory");
  EXPECT_NE(Log().find("\nOut of memory\n\n"), std::string::npos);
}

TEST_F(Err, FatalErrorInsideTheFatalPathStillEnds)
{
  EXPECT_EXIT(
      {
        MirvakFatalCleanupRegister(FatalInsideCleanup);
        MirvakFatalError("first");
      },
      ::testing::ExitedWithCode(255), "");
  std::string log = Log();
  EXPECT_NE(log.find("\nfirst\n\n"), std::string::npos);
  EXPECT_NE(log.find("\nagain\n\n"), std::string::npos) << "the nested error is logged, then the process ends";
}

} // namespace
