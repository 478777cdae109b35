/* The start-up and shutdown order, on the headless platform with injected
** free space and clock. Each start-up runs in a child process of its own,
** since a process starts only once. */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "app/ch_init.h"
#include "app/ch_plug.h"
#include "cards/ch_flasp.h"
#include "dict/ch_dict.h"
#include "dict/ch_dictwait.h"
#include "base/ch_tree.h"
#include "shell/ch_autorec.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "text/ch_qiang.h"
#include "draw/ch_pic.h"
#include "shell/ch_mainwin.h"
#include "text/ch_above.h"
#include "text/ch_qiang.h"
#include "text/ch_save.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"
#include "zdl/ch_zdlhook.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

namespace {

std::vector<std::string> steps;
time_t fakeNow;

void Record(const char *step) { steps.push_back(step); }
time_t FakeClock(void) { return fakeNow; }

/* Noon on the given day, local time. */
time_t
LocalNoon(int year, int month, int day)
{
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return mktime(&t);
}

std::string
LastBox(void)
{
  char text[2048] = "";
  plat_headless_last_box(text, sizeof text);
  return text;
}

class Init : public ::testing::Test {
protected:
  std::string data;
  void SetUp() override
  {
    ASSERT_EQ(MirvakStartCore(0), MV_OK);
    data = MvTestDir("init");
    ASSERT_EQ(mkdir((data + "/M4DB").c_str(), 0700), 0);
    /* a whole data folder: start-up reports missing code tables */
    ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", data + "/M4DB"}).exitCode, 0);
    /* and a character description store of one character */
    MvTestWriteFile(data + "/one.xml", "<zdl uni='4E00'><stroke type='h' points='10,64 118,64'/></zdl>\n");
    ASSERT_EQ(MvTestRunTool({"mvzdl", "import", data + "/M4DB/zdl.mirvakbin", data + "/one.xml"}).exitCode, 0);

    /* and missing or mismatched dictionaries: three empty ones */
    for (const char *d : {"cidian", "zidian", "yinghan"}) {
      std::string base = data + "/M4DB/" + d;
      ASSERT_EQ(MvTestRunTool({"mvdb", "create", base + ".mirvakdb", base + ".mirvaktree"}).exitCode, 0);
    }
    ASSERT_EQ(mkdir((data + "/run").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (data + "/run").c_str(), 1);
    log = MvTestUseStateFolder(data);
    fakeNow = LocalNoon(2026, 6, 1);
    MirvakSetClockForTests(FakeClock);
    MirvakSetInitObserverForTests(Record);
    plat_headless_set_free_space(50 * 1000 * 1000);
    steps.clear();
  }
  void TearDown() override { plat_headless_set_free_space(-1); }
  std::string log;
  std::string Log() { return MvTestReadFile(log); }
};

/* Runs fn in a child process; the child's exit code is fn's result, and it
** prints what it wants the test to see on failure. */
#define EXPECT_IN_CHILD(body) EXPECT_EXIT({ fflush(nullptr); _exit((body)); }, ::testing::ExitedWithCode(0), "")

std::string
Joined(const std::vector<std::string> &v)
{
  std::string s;
  for (auto &x : v) s += x + ";";
  return s;
}

TEST_F(Init, StartAndFinishInTheirOrder)
{
  auto run = [] {
    MirvakInitialize("/opt/mirvak/");
    std::string up = Joined(steps);
    steps.clear();
    MirvakFinish();
    MirvakFinish(); /* once only */
    std::string down = Joined(steps);
    const char *wantUp = "random;BlwckInitialize;MirvakTreeInitialize;free space;LAInitialize;QiangNew;CfgInitialize;"
                         "InitializePath;DictInitialize;FFInitialize;ShowInitialize;low space warning;"
                         "ClipFromOS;date and time;";
    const char *wantDown = "DeleteAutorecoveryFile;CfgSetWinMaximized;CfgFinish;DestroyRecogWindow;"
                           "DestroyCvtWindow;DestroyStrokingBoxWindow;FlaspFinish;MirCurlCleanup;MirvakTreeFinish;"
                           "BlwckFinish;ZZFinish;";
    if (up != wantUp || down != wantDown) {
      fprintf(stderr, "up: %s\ndown: %s\n", up.c_str(), down.c_str());
      return 1;
    }
    return MirvakFinished() ? 0 : 1;
  };
  EXPECT_IN_CHILD(run());
}

/* Options that cannot be written at the end (a full disk) are said in a box
** when the user quits, who would otherwise lose them, and the recent files
** kept with them, without a word; at the end of the session nobody is there
** to answer, so the error log alone has it. Either way the old file stays. */
TEST_F(Init, OptionsThatCannotBeWrittenAtTheEndAreSaid)
{
  struct Case {
    const char *name;
    bool sessionEnds;
  } cases[] = {{"the user quits", false}, {"the session ends", true}};
  std::string config = data + "/config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((config + "/mirvak").c_str(), 0700), 0);
  MvTestWriteFile(config + "/mirvak/options.mirvak", "optQuiet=0\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MvTestWriteFile(log, "");
    auto run = [&] {
      MirvakInitialize("/opt/mirvak/");
      CfgOptionQuiet(1); /* a change, so the file must be written */
      plat_headless_script_answer(1);
      char box[512] = "";
      plat_headless_last_box(box, sizeof box);
      std::string before = box;
      plat_fault_set(PLAT_FAULT_SYNC, 1);
      if (c.sessionEnds) {
        PlatMsg end = {};
        end.win = GetMirvakWindow();
        end.kind = PM_ENDSESSION;
        WndProc(end.win, &end);
      } else {
        MirvakFinish();
      }
      plat_headless_last_box(box, sizeof box);
      bool said = std::string(box).find("The options could not be saved") != std::string::npos;
      if (!MirvakFinished() || said == c.sessionEnds || before.find("options") != std::string::npos) {
        fprintf(stderr, "last box: %s\n", box);
        return 1;
      }
      return 0;
    };
    EXPECT_IN_CHILD(run());
    EXPECT_EQ(MvTestReadFile(config + "/mirvak/options.mirvak"), "optQuiet=0\n");
    EXPECT_NE(Log().find("The options could not be saved"), std::string::npos);
  }
}

/* Reports the error log cannot take by the end (its disk full, as when the
** auto-recovery copy could not be kept at the end of the session) go to
** standard error, the one trace left, instead of going with the process. */
TEST_F(Init, ReportsTheErrorLogCannotTakeGoToStandardErrorAtTheEnd)
{
  MvTestWriteFile(data + "/state-file", "");
  setenv("XDG_STATE_HOME", (data + "/state-file").c_str(), 1); /* a file: no log folder under it */
  EXPECT_EXIT(
      {
        PathForget(); /* the state folder is sought again */
        MirvakInitialize("/opt/mirvak/");
        AppendMessageToErrorLog("Cannot create auto-recovery file", "/nowhere/mirvak_autorecovery.mirvak");
        MirvakFinish();
        fflush(nullptr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "Cannot create auto-recovery file\n/nowhere/mirvak_autorecovery.mirvak");
}

/* A buffer-pool failure while an auto-recovery copy exists: the program
** says it quits without saving and does, keeping the copy for the next
** start, which a normal end deletes. */
TEST_F(Init, ABufferPoolFailureQuitsKeepingTheAutoRecoveryCopy)
{
  auto run = [] {
    MirvakInitialize("/opt/mirvak/");
    MakeSureMirvakHasAWindow();
    Wenjian *w = VVWenjian(VVCurrent());
    WjEditingIsEnabled(w, MV_SET_TRUE);
    WjAppendStr(w, "kept words");
    WjHasUnsavedChanges(w, MV_SET_TRUE);
    AutorecoveryResetForTests();
    SaveEverySoOftenForAutorecovery();
    std::string copy = GetAutorecoveryPathname() ? GetAutorecoveryPathname() : "";
    if (MvTestReadFile(copy).find("kept words") == std::string::npos) return 2;
    SorryBufpoolError(MV_ERR_READ, 1);
    plat_headless_script_answer(PLAT_ID_OK);
    plat_headless_script_answer(PLAT_ID_OK);
    SayIfSorry();
    if (LastBox() != "Mirvak will now quit without saving,\nso you can load the last auto-recovery file.") {
      fprintf(stderr, "last box: %s\n", LastBox().c_str());
      return 3;
    }
    return MirvakFinished() && MvTestReadFile(copy).find("kept words") != std::string::npos ? 0 : 1;
  };
  EXPECT_IN_CHILD(run());
}

/* The end of the program (also through SIGTERM, which runs only
** MirvakFinish) frees the flashcard stacks open in windows. */
TEST_F(Init, FinishFreesTheFlashcardStacks)
{
  auto run = [] {
    MirvakInitialize("/opt/mirvak/");
    std::string path = MvTestDir("init-stack") + "/words.mirvakfx";
    MvTestWriteFile(path, "<?xml version='1.0'?>\n<stack owner='Anonymous' reward='points'>\n<card type='qa'>\n"
                          "\t<question>1</question>\n\t<answer>x</answer>\n</card>\n</stack>\n");
    UUsage *use = UUNew();
    Wenjian *win = WjNew(nullptr, use);
    UUChangeNum(win, UU_FLASH_MFX);
    if (DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")) != MV_OK || FlaspInfo(win) == nullptr) return 2;
    MirvakFinish();
    return FlaspInfo(win) == nullptr ? 0 : 1;
  };
  EXPECT_IN_CHILD(run());
}

/* The session ends (SIGTERM: the platform's end-of-session message) while
** the start still waits for another program's change of the word
** dictionary, and that change ends right after: the news of it, queued
** behind the end, must not check the dictionary again or make a kept
** look-up, now that the index engine is gone. No index is asked for after
** the end, and nothing is reported. */
TEST_F(Init, NoIndexOpensAfterTheEndOfTheSession)
{
  std::string index = data + "/M4DB/cidian.mirvaktree";
  auto run = [&] {
    int writer = open(index.c_str(), O_RDWR | O_CLOEXEC); /* the other program's change */
    if (writer < 0 || flock(writer, LOCK_EX) != 0) return 2;
    MirvakInitialize("/opt/mirvak/");
    if (!DictWaitPending()) return 3;
    plat_headless_pump(); /* the start's own news: still waiting */
    if (plat_post_message(GetMirvakWindow(), PM_ENDSESSION, 0, 0, nullptr) != MV_OK) return 4;
    close(writer); /* the change ends: the waiting thread's news follows the end */
    PlatMsg m;
    while (DictWaitPending() || !plat_peek_message(&m, 0, MV_MSG_DICT_WAIT, MV_MSG_DICT_WAIT)) sched_yield();
    plat_msg_clear(&m);
    u32 asked = MirvakTreeOpenAttempts();
    int errors = SorryErrorCount();
    MirvakRunMessageLoop();
    if (!MirvakFinished()) return 5;
    if (MirvakTreeOpenAttempts() != asked || SorryErrorCount() != errors) {
      fprintf(stderr, "opens asked after the end: %u, reports: %d\n", MirvakTreeOpenAttempts() - asked,
              SorryErrorCount() - errors);
      return 1;
    }
    return 0;
  };
  EXPECT_IN_CHILD(run());
}

/* Made before every other object of the program and so gone after all of
** them when the process exits: the test ends another program's change of a
** dictionary from here, when nothing of the program may be touched any
** more, and waits until the thread that waited for that change has ended. */
struct AfterTheExit {
  int writer = -1; /* the other program's lock, let go at the exit */
  ~AfterTheExit()
  {
    if (writer < 0) return;
    u32 ended = DictWaitThreadsEnded();
    close(writer);
    while (DictWaitThreadsEnded() == ended) sched_yield();
  }
};
AfterTheExit afterTheExit __attribute__((init_priority(101)));

/* The session ends (SIGTERM: the finish, then the process's exit) while the
** start waits for another program's change of the word dictionary, and that
** change ends only once the exit has taken the program down (its message
** queue among the rest): the thread that waited touches nothing of it. Once,
** it posted its news into the freed queue. */
TEST_F(Init, AWaitThatEndsAfterTheExitTouchesNothing)
{
  std::string index = data + "/M4DB/cidian.mirvaktree";
  EXPECT_EXIT(
      {
        afterTheExit.writer = open(index.c_str(), O_RDWR | O_CLOEXEC);
        if (afterTheExit.writer < 0 || flock(afterTheExit.writer, LOCK_EX) != 0) _exit(2);
        MirvakInitialize("/opt/mirvak/");
        if (!DictWaitPending()) _exit(3);
        plat_headless_pump();
        if (plat_post_message(GetMirvakWindow(), PM_ENDSESSION, 0, 0, nullptr) != MV_OK) _exit(4);
        MirvakRunMessageLoop();
        if (!MirvakFinished()) _exit(5);
        fflush(nullptr);
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Init, DiskFullIsFatalAt99999)
{
  plat_headless_set_free_space(99999);
  EXPECT_EXIT(
      {
        MirvakInitialize("/opt/mirvak/");
        fprintf(stderr, "started\n");
        _exit(0);
      },
      ::testing::ExitedWithCode(255), ::testing::ContainsRegex("Mirvak Internal Error: Disk Full \\(ch_init.cpp line [0-9]+\\)"));
}

/* A start-up that finds a hook the program needs left unplugged stops at
** once, naming the hook: a single hook, a table left out
** whole (named by its first member) and a table missing one member. */
TEST_F(Init, AnUnpluggedHookStopsTheStartNamingIt)
{
  static const MVZdlHooks *plugged = ZdlHooks();
  struct Case {
    void (*unplug)(void);
    const char *name;
  } cases[] = {
      {[] { PicSetDocumentPathFn(nullptr); }, "PicSetDocumentPathFn"},
      {[] { WjSetUsageCalls(UUAppend, nullptr); }, "WjSetUsageCalls"},
      {[] {
         static MVUsageDispatcher partial = *UUDispatcher();
         partial.growUp = nullptr;
         UUSetDispatcher(&partial);
       },
       "UUSetDispatcher.growUp"},
      {[] {
         static MVConversionService partial = *TextConversion();
         partial.makeSearchStringAndTable = nullptr;
         TextSetConversionService(&partial);
       },
       "TextSetConversionService.makeSearchStringAndTable"},
      {[] { ZdlSetHooks(nullptr); }, "ZdlSetHooks.radicalStrokes"},
      {[] { SaveSetDialogs(nullptr); }, "SaveSetDialogs.chooseWhere"},
      {[] {
         static MVZdlHooks partial = *plugged;
         partial.chooseFromList = nullptr;
         ZdlSetHooks(&partial);
       },
       "ZdlSetHooks.chooseFromList"},
  };
  ASSERT_EQ(PlugFirstUnpluggedHook(), nullptr); /* the program as linked plugs every one */
  for (auto &c : cases) {
    std::string want = std::string("Mirvak Internal Error: Hook not plugged: ") + c.name + " \\(ch_plug.cpp line";
    EXPECT_EXIT(
        {
          c.unplug();
          MirvakInitialize("/opt/mirvak/");
          fprintf(stderr, "started after: %s\n", Joined(steps).c_str());
          _exit(0);
        },
        ::testing::ExitedWithCode(255), ::testing::ContainsRegex(want))
        << c.name;
  }
}

TEST_F(Init, LowSpaceWarning)
{
  struct Case {
    i64 freeBytes;
    bool warned;
  } cases[] = {{100000, true}, {1048575, true}, {1048576, false}};
  for (auto &c : cases) {
    plat_headless_set_free_space(c.freeBytes);
    auto run = [&c] {
      MirvakInitialize("/opt/mirvak/");
      std::string box = LastBox();
      std::string want = "Warning: only " + std::to_string(c.freeBytes) + " bytes free on disk";
      if ((box == want) != c.warned) {
        fprintf(stderr, "box: %s\n", box.c_str());
        return 1;
      }
      return 0;
    };
    EXPECT_IN_CHILD(run()) << c.freeBytes;
  }
}

TEST_F(Init, YearWarningIsDeferred)
{
  struct Case {
    time_t now;
    const char *shown; /* null: nothing pending */
  } cases[] = {
      {LocalNoon(2015, 12, 30), "Warning: this computer says the year is 2015!\nSuggestion: set the correct date and time."},
      {LocalNoon(1999, 1, 2), "Warning: this computer says the year is 1999!\nSuggestion: set the correct date and time."},
      {LocalNoon(2016, 1, 2), nullptr},
      {(time_t)-1, "Warning: unable to get date and time."},
  };
  for (auto &c : cases) {
    fakeNow = c.now;
    auto run = [&c] {
      MirvakInitialize("/opt/mirvak/");
      std::string before = LastBox();
      plat_headless_script_answer(PLAT_ID_NO);
      MVBool shown = SayIfSorry();
      std::string box = LastBox();
      if (c.shown == nullptr) return shown ? 1 : 0;
      std::string want = std::string(c.shown) + "\n\nStop showing this type of message during this session?";
      if (!shown || box != want) {
        fprintf(stderr, "before: %s\nbox: %s\n", before.c_str(), box.c_str());
        return 1;
      }
      /* shown once */
      return SayIfSorry() ? 1 : 0;
    };
    EXPECT_IN_CHILD(run()) << (long long)c.now;
  }
}

} // namespace
