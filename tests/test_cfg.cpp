/* The options store: the options file, lines, import and export, owners'
** keys, damaged files; and the option accessors. */
#include "app/ch_cfgwin.h"
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "convert/ch_cnvrt.h"
#include "app/ch_init.h"
#include "base/ch_sys.h"
#include "dict/ch_dict.h"
#include "shell/ch_mainwin.h"
#include "text/ch_cfgdoc.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

/* Each test gets its own XDG_CONFIG_HOME and starts from the built-in values
** (a second CfgInitialize returns every option to them). */
class CfgTest : public ::testing::Test {
protected:
  std::string config, file;
  void SetUp() override
  {
    ASSERT_EQ(MirvakStartCore(0), MV_OK); /* reports show as headless boxes */
    config = MvTestDir(std::string("cfg-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    unsetenv("MIRVAK_DATA");
    file = config + "/mirvak/options.mirvak";
    CfgInitialize(); /* no file yet: built-in values */
    SorryResetForTests();
  }
  /* Shows every pending report; how many there were. */
  static int drainReports()
  {
    int n = 0;
    while (SayIfSorry()) n++;
    return n;
  }
  /* The text of the one pending report, shown now ("" when none). */
  static std::string nextReport()
  {
    char text[2048] = "";
    if (SayIfSorry() != 1) return "";
    plat_headless_last_box(text, sizeof text);
    return text;
  }
  void writeOptions(const std::string &text)
  {
    fs::create_directories(config + "/mirvak");
    MvTestWriteFile(file, text);
  }
  std::string exportText()
  {
    char *t = CfgExportText();
    std::string s = t ? t : "";
    MirvakFree(t);
    return s;
  }
  MVStatus import(const std::string &text, const char *which = nullptr)
  {
    return CfgImportText(text.data(), text.size(), which);
  }
};

static const std::string button = "== To restore them now, press <wow cmd='impopt'/>this button.<hr/>\n";

TEST_F(CfgTest, StoredFlagValues)
{
  /* a value that is not a number is not applied: the built-in value holds */
  struct { const char *line; MVBool quiet; } cases[] = {
      {"optQuiet=\n", 1}, {"optQuiet=0\n", 0}, {"optQuiet=no\n", 0}, {"optQuiet=1\r\n", 1},
      {"optQuiet=00\n", 0}, {"optQuiet=false\n", 0}, {"optQuiet=2\n", 1}, {"optQuiet=1x\n", 0}};
  for (auto &c : cases) {
    writeOptions(c.line);
    CfgInitialize();
    EXPECT_EQ(CfgOptionQuiet(MV_ASK), c.quiet) << c.line;
  }
  EXPECT_EQ(drainReports(), 0);
}

/* Values that do not parse for their kind are logged and leave the option
** alone; a byte-order mark before the first line is not part of it. */
TEST_F(CfgTest, ValuesThatDoNotParseAreLoggedAndIgnored)
{
  std::string data = config + "/data";
  fs::create_directories(data + "/M4DB");
  setenv("MIRVAK_DATA", data.c_str(), 1);
  std::string logPath = MvTestUseStateFolder(data);
  PathForget();
  InitializePath(nullptr);
  writeOptions("\xEF\xBB\xBFoptBackup=0\nlookupAdjacent=banana\noptTabWidth=wide\nwindowMaximized=yes\n"
               "optQuiet=1\noptHanziFilter=7\n");
  CfgInitialize();
  EXPECT_FALSE(CfgOptionBackup(MV_ASK)); /* the first line, behind the mark, counts */
  EXPECT_FALSE(CfgOptionLookupAdjacent(MV_ASK));
  EXPECT_EQ(CfgGetTabWidth(), 4);
  EXPECT_FALSE(CfgGetWinMaximized());
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(drainReports(), 0);
  EXPECT_FALSE(fs::exists(file + ".damaged")); /* nothing damaged: the file is kept as it is */
  std::string log = MvTestReadFile(logPath);
  EXPECT_NE(log.find("Option value not understood, so the option was left as it was:\nlookupAdjacent=banana\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\noptTabWidth=wide\n"), std::string::npos);
  EXPECT_NE(log.find("\nwindowMaximized=yes\n"), std::string::npos);
  EXPECT_NE(log.find("\noptHanziFilter=7\n"), std::string::npos); /* a filter this version does not know */
  EXPECT_EQ(CfgGetHanziFilter(), 1);
  unsetenv("MIRVAK_DATA");
  PathForget();
}

TEST_F(CfgTest, ImportedLines)
{
  EXPECT_EQ(import(button + " optQuiet = 1 \n"), MV_OK);
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  CfgOptionQuiet(0);
  EXPECT_EQ(import(button + "OptQuiet=1\noptquiet=1\noptQuiet\n=optQuiet=1\n"), MV_OK);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  /* only the key asked for */
  EXPECT_EQ(import(button + "optQuiet=1\noptBackup=0\n", "optBackup"), MV_OK);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_FALSE(CfgOptionBackup(MV_ASK));
  EXPECT_EQ(drainReports(), 0);
}

TEST_F(CfgTest, ImportWithoutButtonChangesNothing)
{
  EXPECT_EQ(import("optQuiet=1\noptBackup=0\n<wow cmd='other'/>\noptTabWidth=8\n"), MV_ERR_NOT_FOUND);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_TRUE(CfgOptionBackup(MV_ASK));
  EXPECT_EQ(CfgGetTabWidth(), 4);
  EXPECT_NE(nextReport().find("Import Options button (impopt) not found."), std::string::npos);
  EXPECT_EQ(drainReports(), 0);
}

TEST_F(CfgTest, ExportStartsWithHeaderThenTheFirstKey)
{
  std::string t = exportText();
  std::vector<std::string> lines;
  for (size_t p = 0, nl; (nl = t.find('\n', p)) != std::string::npos; p = nl + 1) lines.push_back(t.substr(p, nl - p));
  ASSERT_GT(lines.size(), 70u); /* 67 flags, the valued options, no owners yet */
  EXPECT_EQ(lines[0], "== The following Mirvak options were in use");
  EXPECT_EQ(lines[1].rfind("== at ", 0), 0u);
  EXPECT_EQ(lines[2], "== To save them, choose \xE2\x80\x9CSave As...\xE2\x80\x9D from the File menu.");
  EXPECT_EQ(lines[3] + "\n", button);
  EXPECT_EQ(lines[4], "advancedNavigation=0");
  /* some built-in values as written */
  for (const char *l : {"autoRecovery=1", "colorColorize=blue", "dictPrefix=()", "optSpecialKey=(/)",
                        "optTabWidth=4", "optQuiet=0", "optSimpleForm=1", "version=4.3.2", "windowMaximized=0"})
    EXPECT_NE(t.find(std::string("\n") + l + "\n"), std::string::npos) << l;
  EXPECT_EQ(t.find("optConvertTableChanged"), std::string::npos);
}

TEST_F(CfgTest, ExportImportRoundTripAndRestore)
{
  CfgOptionQuiet(1);
  CfgOptionSmoothText(0);
  CfgSetTabWidth(8);
  SetSpecialConvertKeyFromString("`");
  SetColorizeColor("red");
  SetDictSNPrefix("MV-");
  std::string saved = exportText();
  CfgRestoreDefaults(nullptr);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_TRUE(CfgOptionSmoothText(MV_ASK));
  EXPECT_EQ(CfgGetTabWidth(), 4);
  EXPECT_TRUE(IsSpecialConvertKey('/'));
  EXPECT_STREQ(GetColorizeColor(), "blue");
  EXPECT_STREQ(GetDictSNPrefix(), "");
  EXPECT_EQ(import(saved), MV_OK);
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_FALSE(CfgOptionSmoothText(MV_ASK));
  EXPECT_EQ(CfgGetTabWidth(), 8);
  EXPECT_TRUE(IsSpecialConvertKey('`'));
  EXPECT_STREQ(GetColorizeColor(), "red");
  EXPECT_STREQ(GetDictSNPrefix(), "MV-");
  /* restoring one key touches only that one */
  CfgRestoreDefaults("optQuiet");
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(CfgGetTabWidth(), 8);
}

TEST_F(CfgTest, SaveThenStartAgain)
{
  CfgOptionQuiet(1);
  CfgOptionBackup(0);
  CfgSetWinMaximized(1);
  SetDictSNPrefix("");
  CfgSetHanziFilter(0);
  fs::create_directories(config + "/mirvak");
  ASSERT_TRUE(MvTestLeaveKilledReplace(file, "optQuiet=0\n")); /* a killed save's temporary */
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  EXPECT_EQ(plat_replace_leftovers(file.c_str(), 0, nullptr, nullptr), 0); /* removed by the next save */
  std::string text = MvTestReadFile(file);
  EXPECT_NE(text.find("\noptQuiet=1\n"), std::string::npos);
  EXPECT_NE(text.find("\ndictPrefix=()\n"), std::string::npos);
  EXPECT_NE(text.find("\noptHanziFilter=0\n"), std::string::npos);
  EXPECT_EQ(text.find("=="), std::string::npos); /* no export header in the file */
  CfgInitialize(); /* back to built-ins, then the file */
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_FALSE(CfgOptionBackup(MV_ASK));
  EXPECT_TRUE(CfgGetWinMaximized());
  EXPECT_STREQ(GetDictSNPrefix(), "");
  EXPECT_EQ(CfgGetHanziFilter(), 0);
  EXPECT_FALSE(CfgWasSavedByOldVersion());
  EXPECT_EQ(drainReports(), 0);
}

/* A save that would write what the file already holds writes nothing (no
** flush to the disk: a failing one is not even reached), and any change is
** still written through the safe replacement. */
TEST_F(CfgTest, UnchangedOptionsAreNotWrittenAgain)
{
  fs::create_directories(config + "/mirvak");
  CfgOptionQuiet(1);
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  std::string first = MvTestReadFile(file);
  plat_fault_set(PLAT_FAULT_SYNC, 1);
  EXPECT_EQ(CfgSaveOptions(), MV_OK); /* the same text: the file is left as it is */
  EXPECT_EQ(MvTestReadFile(file), first);
  CfgOptionQuiet(0);
  EXPECT_EQ(CfgSaveOptions(), MV_ERR_WRITE); /* a change goes through the flush, which fails */
  EXPECT_EQ(MvTestReadFile(file), first);    /* and the old file stays whole */
  plat_fault_set(PLAT_FAULT_SYNC, 0);
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  EXPECT_NE(MvTestReadFile(file).find("\noptQuiet=0\n"), std::string::npos);
  EXPECT_EQ(drainReports(), 0);
}

TEST_F(CfgTest, Version)
{
  struct { const char *file; MVBool old; } cases[] = {
      {"", 1}, {"version=4.3.2\n", 0}, {"version=4.3.1\n", 1}, {"version=4.4.0\n", 0},
      {"version=3.9.9\n", 1}, {"version=4.3\n", 1}, {"version=5.0.0\n", 0}};
  for (auto &c : cases) {
    writeOptions(c.file);
    CfgInitialize();
    EXPECT_EQ(CfgWasSavedByOldVersion(), c.old) << c.file;
  }
}

/* A stand-in for the recent-files module: its list and its two hooks. */
static std::vector<std::string> recentFiles;
static void
readRecentFile(const char *value, int slot)
{
  if ((size_t)slot > recentFiles.size()) recentFiles.resize((size_t)slot);
  recentFiles[(size_t)slot - 1] = value;
}
static void
writeRecentFiles(CfgStorage *cs, const char *key)
{
  for (size_t i = 0; i < recentFiles.size(); i++) CfgPrintSlot(cs, key, (int)i + 1, recentFiles[i].c_str());
  DeleteExtraKeys(cs, key, (int)recentFiles.size() + 1, 35);
}

TEST_F(CfgTest, OwnersKeysHeldUntilRegisteredAndListsShrink)
{
  std::string five;
  for (int i = 1; i <= 5; i++) five += "recentFile" + std::to_string(i) + "=[UTF8;0;0;0]/tmp/f" + std::to_string(i) + "\n";
  writeOptions("futureKey=kept\n" + five + "recentFile0=x\nrecentFile36=x\nstrokeFade=1\n");
  CfgInitialize();
  /* no owner yet: kept as read, and written back unchanged */
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  std::string text = MvTestReadFile(file);
  EXPECT_NE(text.find(five), std::string::npos);
  EXPECT_NE(text.find("\nfutureKey=kept\n"), std::string::npos);
  EXPECT_NE(text.find("\nstrokeFade=1\n"), std::string::npos);
  EXPECT_EQ(text.find("recentFile0"), std::string::npos);
  EXPECT_EQ(text.find("recentFile36"), std::string::npos);

  /* the owner registers late: it receives the five in order */
  recentFiles.clear();
  ASSERT_EQ(CfgRegisterOwner("recentFile", readRecentFile, writeRecentFiles), MV_OK);
  EXPECT_EQ(CfgRegisterOwner("recentFile", readRecentFile, writeRecentFiles), MV_ERR_DUPLICATE);
  EXPECT_EQ(CfgRegisterOwner("optQuiet", readRecentFile, writeRecentFiles), MV_ERR_NOT_FOUND);
  EXPECT_EQ(CfgRegisterOwner("noSuchKey", readRecentFile, writeRecentFiles), MV_ERR_NOT_FOUND);
  ASSERT_EQ(recentFiles.size(), 5u);
  EXPECT_EQ(recentFiles[4], "[UTF8;0;0;0]/tmp/f5");

  recentFiles.resize(3);
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  text = MvTestReadFile(file);
  EXPECT_NE(text.find("recentFile1=[UTF8;0;0;0]/tmp/f1\n"), std::string::npos);
  EXPECT_NE(text.find("recentFile3=[UTF8;0;0;0]/tmp/f3\n"), std::string::npos);
  EXPECT_EQ(text.find("recentFile4"), std::string::npos);
  EXPECT_EQ(text.find("recentFile5"), std::string::npos);
  recentFiles.clear();
}

/* A stand-in for the colour module's 16 custom colours. */
static std::string customColours[16];
static void
readCustomColour(const char *value, int slot)
{
  customColours[slot] = value; /* the store checked 0..15 */
}
static void
writeCustomColours(CfgStorage *cs, const char *key)
{
  for (int i = 0; i < 16; i++)
    if (!customColours[i].empty()) CfgPrintSlot(cs, key, i, customColours[i].c_str());
}

TEST_F(CfgTest, SlotNumbersAreRangeChecked)
{
  static MVBool registered = 0;
  if (!registered) {
    ASSERT_EQ(CfgRegisterOwner("colorWinCustom", readCustomColour, writeCustomColours), MV_OK);
  }
  registered = 1;
  for (auto &c : customColours) c.clear();
  EXPECT_EQ(import(button + "colorWinCustom=red\ncolorWinCustom15=blue\ncolorWinCustom16=x\n"
                            "colorWinCustom99999=x\ncolorWinCustom-1=x\ncolorWinCustom1x=x\n"),
            MV_OK);
  EXPECT_EQ(customColours[0], "red");
  EXPECT_EQ(customColours[15], "blue");
  for (int i = 1; i < 15; i++) EXPECT_EQ(customColours[i], "") << i;
}

/* A stand-in for the main window's rectangle. */
static int windowReads;
static std::string windowRect = "10 20 300 400";
static void readWindowRect(const char *value, int) { windowReads++, windowRect = value; }
static void writeWindowRect(CfgStorage *cs, const char *key) { CfgPrint(cs, key, windowRect.c_str()); }

TEST_F(CfgTest, RestoringStandardOptionsKeepsTheWindowRectangle)
{
  static MVBool registered = 0;
  if (!registered) {
    ASSERT_EQ(CfgRegisterOwner("windowXYWH", readWindowRect, writeWindowRect), MV_OK);
  }
  registered = 1;
  windowReads = 0;
  windowRect = "1 2 3 4";
  CfgRestoreDefaults(nullptr);
  EXPECT_EQ(windowReads, 0);
  EXPECT_EQ(windowRect, "1 2 3 4");
  /* but it is exported and saved like any other option */
  EXPECT_NE(exportText().find("\nwindowXYWH=1 2 3 4\n"), std::string::npos);
  EXPECT_EQ(import(button + "windowXYWH=5 6 7 8\n"), MV_OK);
  EXPECT_EQ(windowRect, "5 6 7 8");
}

TEST_F(CfgTest, LengthLimitBothWays)
{
  std::string longValue(CFG_MAX_VALUE + 1, 'c');
  SetColorizeColor("green");
  EXPECT_EQ(CfgReadLine(("colorColorize=" + longValue).c_str(), nullptr), MV_ERR_BUF_TOO_SMALL);
  EXPECT_STREQ(GetColorizeColor(), "green"); /* never applied cut short */
  EXPECT_EQ(CfgReadLine(("colorColorize=" + longValue.substr(1)).c_str(), nullptr), MV_OK);
  EXPECT_EQ(strlen(GetColorizeColor()), (size_t)CFG_MAX_VALUE);
  /* what cannot be saved whole is not written (and is logged) */
  SetColorizeColor(longValue.c_str());
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  EXPECT_EQ(MvTestReadFile(file).find("colorColorize="), std::string::npos);
  /* a value may never add lines of its own: it is kept whole, escaped */
  SetColorizeColor("red\noptQuiet=1");
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  EXPECT_EQ(MvTestReadFile(file).find("\noptQuiet=1"), std::string::npos);
  CfgInitialize();
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_STREQ(GetColorizeColor(), "red\noptQuiet=1");
  /* an over-long imported line is left out, with one warning */
  CfgOptionQuiet(0);
  EXPECT_EQ(import(button + "optQuiet=1\nzidianOrder=" + std::string(CFG_MAX_VALUE + 1, 'z') + "\n"), MV_OK);
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(drainReports(), 1);
}

TEST_F(CfgTest, DamagedFilesAreReportedAndKept)
{
  struct { std::string bad; } cases[] = {
      {"colorColorize=" + std::string(CFG_MAX_VALUE + 1, 'v') + "\n"},
      {std::string(CFG_MAX_LINE + 10, 'k') + "=1\n"},
      {"optBackup=\xFF\xFE\n"},
      {std::string("optBackup=a\0b\n", 14)},
      {"just some words\n"},
      {"Optquiet=1\n"}};
  for (auto &c : cases) {
    std::string original = "optQuiet=1\n" + c.bad + "optTabWidth=7\n";
    writeOptions(original);
    fs::remove(file + ".damaged");
    CfgInitialize();
    EXPECT_TRUE(CfgOptionQuiet(MV_ASK)); /* the good lines still count */
    EXPECT_EQ(CfgGetTabWidth(), 7);
    EXPECT_TRUE(CfgOptionBackup(MV_ASK));
    EXPECT_EQ(drainReports(), 1);
    EXPECT_EQ(MvTestReadFile(file + ".damaged"), original); /* nothing lost */
    ASSERT_EQ(CfgSaveOptions(), MV_OK);                      /* and a clean file is written */
    EXPECT_NE(MvTestReadFile(file).find("\noptTabWidth=7\n"), std::string::npos);
  }
  /* far too large: not read at all (and it says so), but kept */
  fs::remove(file + ".damaged");
  writeOptions("optQuiet=1\n" + std::string(10 * 1024 * 1024, '\n'));
  CfgInitialize();
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(nextReport().find("The options file is too large, so no option was read from it.\nIt was kept as " +
                              file + ".damaged.\n"),
            0u);
  EXPECT_EQ(drainReports(), 0);
  EXPECT_TRUE(fs::exists(file + ".damaged"));
  /* a second damaged file does not replace the first copy */
  fs::remove(file + ".damaged");
  fs::remove(file + ".damaged2");
  writeOptions("broken line 1\n");
  CfgInitialize();
  EXPECT_EQ(drainReports(), 1);
  writeOptions("broken line 2\n");
  CfgInitialize();
  EXPECT_NE(nextReport().find("The options file is damaged (line 1: not key=value)."), std::string::npos);
  EXPECT_TRUE(MvTestReadFile(file + ".damaged") == "broken line 1\n");
  EXPECT_TRUE(MvTestReadFile(file + ".damaged2") == "broken line 2\n");
  /* the same damaged file read again (starts that never wrote the options)
  ** names the copy it has already, and makes no other */
  CfgInitialize();
  EXPECT_NE(nextReport().find("is kept as " + file + ".damaged2."), std::string::npos);
  EXPECT_FALSE(fs::exists(file + ".damaged3"));
  /* with every name for a kept copy taken, the file stays where it is and
  ** is never overwritten, and no kept copy is replaced */
  for (int i = 1; i <= 99; i++) MvTestWriteFile(file + ".damaged" + (i > 1 ? std::to_string(i) : ""), "kept");
  writeOptions("broken line 3\n");
  CfgInitialize();
  EXPECT_NE(nextReport().find("could not be set aside"), std::string::npos);
  EXPECT_EQ(CfgSaveOptions(), MV_ERR_WRITE);
  EXPECT_EQ(MvTestReadFile(file), "broken line 3\n");
  EXPECT_EQ(MvTestReadFile(file + ".damaged99"), "kept");
  for (int i = 1; i <= 99; i++) fs::remove(file + ".damaged" + (i > 1 ? std::to_string(i) : ""));
  /* blank lines and export headers are not damage */
  writeOptions("\n  \n== header\noptQuiet=1\n");
  fs::remove(file + ".damaged");
  CfgInitialize();
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(drainReports(), 0);
  EXPECT_FALSE(fs::exists(file + ".damaged"));
}

TEST(CfgSplitRecentFile, Forms)
{
  char fmt[16];
  long nums[3];
  const char *path = nullptr;
  ASSERT_EQ(CfgSplitRecentFile("[UTF8;10;20;30]/a/b c.txt", fmt, sizeof fmt, nums, &path), MV_OK);
  EXPECT_STREQ(fmt, "UTF8");
  EXPECT_EQ(nums[0], 10);
  EXPECT_EQ(nums[2], 30);
  EXPECT_STREQ(path, "/a/b c.txt");
  ASSERT_EQ(CfgSplitRecentFile("[GB;1;2]/x", fmt, sizeof fmt, nums, &path), MV_OK);
  EXPECT_EQ(nums[0], 0); /* only when all three are there */
  EXPECT_EQ(CfgSplitRecentFile("[]/x", fmt, sizeof fmt, nums, &path), MV_ERR_PARAM);
  EXPECT_EQ(CfgSplitRecentFile("UTF8]/x", fmt, sizeof fmt, nums, &path), MV_ERR_PARAM);
  EXPECT_EQ(CfgSplitRecentFile("[UTF8/x", fmt, sizeof fmt, nums, &path), MV_ERR_PARAM);
  EXPECT_EQ(CfgSplitRecentFile("[VERYLONGFORMATNAME]/x", fmt, sizeof fmt, nums, &path), MV_ERR_BUF_TOO_SMALL);
}

/* ---- Accessors and valued options ------------------------------------- */

TEST(CfgAccessors, AskSetToggle)
{
  MVBool was = CfgOptionQuiet(MV_ASK);
  CfgOptionQuiet(0);
  EXPECT_EQ(CfgOptionQuiet(3), 1);
  EXPECT_EQ(CfgOptionQuiet(3), 0);
  EXPECT_EQ(CfgOptionQuiet(7), 0);
  CfgOptionQuiet(1);
  EXPECT_EQ(CfgOptionQuiet(7), 1);
  CfgOptionQuiet(was);
}

TEST(CfgAccessors, ValuedOptionsKeepOldValueOnBadInput)
{
  CfgSetTabWidth(6);
  EXPECT_EQ(CfgSetTabWidth(0), 0);
  EXPECT_EQ(CfgSetTabWidth(101), 101);
  EXPECT_EQ(CfgGetTabWidth(), 6);
  CfgSetTabWidth(100);
  EXPECT_EQ(CfgGetTabWidth(), 100);
  CfgSetTabWidth(4);

  EXPECT_EQ(SetSpecialConvertKeyFromString("\t"), MV_NOT_OK);
  EXPECT_EQ(SetSpecialConvertKeyFromString("\x7F"), MV_NOT_OK);
  EXPECT_EQ(SetSpecialConvertKeyFromString(""), MV_NOT_OK);
  char k[2];
  ASSERT_EQ(GetSpecialConvertKeyAsString(k, sizeof k), MV_OK);
  EXPECT_STREQ(k, "/");
  char one[1] = {'x'};
  EXPECT_EQ(GetSpecialConvertKeyAsString(one, 1), MV_NOT_OK);
  EXPECT_EQ(one[0], 0);

  SetSNPrefixFromCfg("()");
  EXPECT_STREQ(GetDictSNPrefix(), "");
  EXPECT_STREQ(GetDictSNPrefixForCfg(), "()");
}

TEST(CfgAccessors, FontTagColours)
{
  const char *open, *close;
  CfgOptionRedSeal(1);
  SetFontTagColor(&open, &close, 'z');
  EXPECT_STREQ(open, "<font color='black'>");
  EXPECT_STREQ(close, "</font>");
  SetFontTagColor(&open, &close, 'i');
  EXPECT_STREQ(open, "<font color='olive'>");
  CfgOptionRedSeal(0);
  SetFontTagColor(&open, &close, 'r');
  EXPECT_STREQ(open, "");
  EXPECT_STREQ(close, "");
  CfgOptionRedSeal(1);
}

TEST(CfgAccessors, DictOptions)
{
  CfgOptionSimpleForm(1);
  CfgOptionDictHideHanzi(1);
  CfgOptionDictHideToneChange(5 /* only asks */);
  DictOpt d;
  CfgGetDictOptions(&d);
  EXPECT_TRUE(d.preferSimple && d.preferSimpleHeadword && d.hideHanzi && d.replaceTilde && d.hideRareInfo);
  EXPECT_FALSE(d.hideGloss || d.shortBand || d.hideToneChange);
  CfgOptionDictHideHanzi(0);
}

/* ---- Options as documents and the option windows ----------------------- */

class CfgDocTest : public CfgTest {
protected:
  Wenjian *w = nullptr;
  void SetUp() override
  {
    CfgTest::SetUp();
    setenv("XDG_RUNTIME_DIR", config.c_str(), 1); /* the block file's folder */
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
    w = WjTemp();
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override
  {
    WjFree(w);
    /* the option windows a case opened close with their documents, before
    ** the block store they live in */
    QiangResetForTests();
    EXPECT_EQ(BlwckPinnedCount(), 0);
    BlwckFinish();
  }
  static std::string text(Wenjian *d)
  {
    std::string s;
    char buf[4096];
    WjPos keep = WjGetPos(d);
    WjGoToTop(d);
    while (WjReadLineAndMove(d, buf, (int)sizeof buf) > 0) s += buf;
    WjSetPos(d, keep);
    return s;
  }
  static std::string box(const char *cmd, int id, MVBool on)
  {
    return std::string("\xE3\x80\x80<wow value='") + ChineseCheckbox(on) + "' cmd='" + cmd + " " + std::to_string(id) + "'/> ";
  }
};

TEST_F(CfgDocTest, ExportDocumentImportsAgain)
{
  CfgOptionQuiet(1);
  CfgSetTabWidth(12);
  ASSERT_EQ(CfgExport(w), MV_OK);
  EXPECT_EQ(text(w).rfind("== The following Mirvak options were in use\n", 0), 0u);
  CfgRestoreDefaults(nullptr);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  ASSERT_EQ(CfgImport(w, nullptr), MV_OK);
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(CfgGetTabWidth(), 12);
  EXPECT_EQ(drainReports(), 0);
}

TEST_F(CfgDocTest, ImportDocumentChecks)
{
  WjAppendStr(w, "optQuiet=1\n");
  EXPECT_EQ(CfgImport(w, nullptr), MV_ERR_NOT_FOUND);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_NE(nextReport().find("Import Options button (impopt) not found."), std::string::npos);
  /* a line longer than any line buffer is refused whole: its tail is never
  ** read as an option line of its own */
  WjWipe(w);
  std::string longLine = "zidianOrder=" + std::string(CFG_MAX_LINE - 12, 'z') + "optQuiet=1";
  WjAppendStr(w, (button + longLine + "\noptBackup=0\n").c_str());
  EXPECT_EQ(CfgImport(w, nullptr), MV_OK);
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_FALSE(CfgOptionBackup(MV_ASK));
  EXPECT_EQ(drainReports(), 1); /* the line left out */
}

TEST_F(CfgDocTest, DictionaryOptionsWindow)
{
  ASSERT_EQ(FillDictOptionsWindow(w), MV_OK);
  std::string t = text(w);
  EXPECT_EQ(t.rfind("These optional features of dictionary entries are hidden", 0), 0u);
  EXPECT_NE(t.find(box("dicopt", 0, 1) + "Hide (abridge) rare/archaic/advanced information\n"), std::string::npos);
  EXPECT_NE(t.find(box("dicopt", 3, 0) + "Hide Hanzi (Chinese characters)\n"), std::string::npos);
  EXPECT_NE(t.find(box("dicopt", 8, 1) + "Replace \xE2\x88\xBC (tilde)"), std::string::npos);
  EXPECT_EQ(t.find("dicopt 9"), std::string::npos);

  WjSetHighlightRange(w, 5, 9);
  DoDicOptCommand(w, "3");
  EXPECT_TRUE(CfgOptionDictHideHanzi(MV_ASK));
  EXPECT_NE(text(w).find(box("dicopt", 3, 1) + "Hide Hanzi"), std::string::npos); /* rewritten */
  WjPos p0, p1;
  WjGetHighlightRange(w, &p0, &p1);
  EXPECT_EQ(p0, 5);
  EXPECT_EQ(p1, 9);
  DoDicOptCommand(w, "3");
  EXPECT_FALSE(CfgOptionDictHideHanzi(MV_ASK));

  /* arguments that are not an id in range do nothing */
  std::string before = text(w);
  DictOpt d0, d1;
  CfgGetDictOptions(&d0);
  for (const char *bad : {(const char *)nullptr, "", "9", "-1", "3x", "x3", "99999999999999999999", "0x3"})
    DoDicOptCommand(w, bad);
  CfgGetDictOptions(&d1);
  EXPECT_EQ(memcmp(&d0, &d1, sizeof d0), 0);
  EXPECT_EQ(text(w), before);
  DoDicOptCommand(w, " 7 ");
  EXPECT_TRUE(CfgOptionDictHideToneChange(MV_ASK));
  CfgOptionDictHideToneChange(0);
}

TEST_F(CfgDocTest, AdvancedOptionsWindow)
{
  ASSERT_EQ(FillAdvancedOptionsWindow(w), MV_OK);
  std::string t = text(w);
  /* the auto-recovery box is the first; each box's id toggles its flag */
  EXPECT_NE(t.find(box("advopt", 0, 1) + "Save an auto-recovery file"), std::string::npos);
  DoAdvOptCommand(w, "0");
  EXPECT_FALSE(CfgOptionAutoRecovery(MV_ASK));
  EXPECT_NE(text(w).find(box("advopt", 0, 0)), std::string::npos);
  DoAdvOptCommand(w, "0");
  EXPECT_TRUE(CfgOptionAutoRecovery(MV_ASK));
  size_t boxes = 0;
  for (size_t p = 0; (p = t.find("cmd='advopt ", p)) != std::string::npos; p++) boxes++;
  std::string before = text(w);
  DoAdvOptCommand(w, std::to_string(boxes).c_str()); /* one past the last */
  DoAdvOptCommand(w, "-1");
  EXPECT_EQ(text(w), before);
  /* none of the menu's or the dictionary window's options is here */
  for (const char *menu : {"Quiet", "Backup", "Smooth"}) EXPECT_EQ(t.find(menu), std::string::npos) << menu;
}

TEST_F(CfgDocTest, OpenWindowsFollowChangesMadeElsewhere)
{
  Wenjian *adv = WjTemp();
  ASSERT_NE(adv, nullptr);
  WjSetTitle(w, DICT_OPTIONS_TITLE);
  WjSetTitle(adv, ADVANCED_OPTIONS_TITLE);
  ASSERT_EQ(FillDictOptionsWindow(w), MV_OK);
  ASSERT_EQ(FillAdvancedOptionsWindow(adv), MV_OK);
  CfgOptionDictHideGloss(1);
  CfgOptionQuitConfirm(1);
  SetColorizeColor("green"); /* refreshes both */
  EXPECT_NE(text(w).find(box("dicopt", 5, 1)), std::string::npos);
  EXPECT_NE(text(adv).find(box("advopt", 1, 1) + "Ask before quitting"), std::string::npos);
  WjFree(adv); /* forgotten when freed: the next refresh must not touch it */
  SetDictSNPrefix("X");
  CfgOptionDictHideGloss(0);
  CfgOptionQuitConfirm(0);
  SetDictSNPrefix("");
}

TEST_F(CfgDocTest, TransformationAndToolbarWindows)
{
  ASSERT_EQ(FillTransformationOptionsWindow(w), MV_OK);
  std::string t = text(w);
  EXPECT_NE(t.find("<wow cmd='xfall' />check all <wow cmd='xfnone' />check none <wow cmd='xfdef' />restore defaults\n"),
            std::string::npos);
  DoTransformationOptCommand(w, std::to_string(NumTransformations()).c_str()); /* one past the last */
  EXPECT_EQ(text(w), t);
  WjWipe(w);
  ASSERT_EQ(FillToolbarOptionsWindow(w), MV_OK);
  t = text(w);
  EXPECT_NE(t.find("<wow cmd='tbardef' />restore defaults\n"), std::string::npos);
  DoToolbarOptCommand(w, "30000"); /* no such tool */
  EXPECT_EQ(text(w), t);
}

TEST_F(CfgDocTest, TransformationWindowRefreshedOnlyWithItsUsage)
{
  /* this document was not opened as the transformation window */
  ASSERT_EQ(WjAppendStr(w, "other text\n"), MV_OK);
  ShowAllTransformations(w);
  ShowDefaultTransformations(w);
  EXPECT_EQ(text(w), "other text\n");
  RefreshToolbarOptionsWindow(w); /* the toolbar window has no such condition */
  EXPECT_NE(text(w).find("Items checked below appear in the toolbar."), std::string::npos);
}

TEST_F(CfgDocTest, OpenersWithoutSubWindowsOpenNothing)
{
  /* until sub-windows exist no document window can be made: each opener
  ** gives up quietly */
  for (void (*open)(void) : {DoDictionaryOptions, DoAdvancedOptions, DoTransformationOptions, DoToolbarOptions})
    open();
  EXPECT_EQ(drainReports(), 0);
}

TEST_F(CfgTest, InstantLookupIsOnInAnyMainWindow)
{
  /* in a child: main windows live until the process ends */
  auto run = [] {
    int wrong = 0;
    wrong += InstantLookupIsOn() != 0; /* no main window */
    Qiang *first = QiangNew();
    if (first == nullptr) return 99;
    wrong += InstantLookupIsOn() != 1; /* the first window shows the pane */
    QiangInstantLookupIsOn(first, 0);
    wrong += InstantLookupIsOn() != 0;
    Qiang *second = QiangNew(); /* takes the current window's setting */
    if (second == nullptr) return 99;
    wrong += InstantLookupIsOn() != 0;
    QiangInstantLookupIsOn(second, 1);
    wrong += InstantLookupIsOn() != 1;
    QiangInstantLookupIsOn(second, 0);
    QiangInstantLookupIsOn(first, 1);
    wrong += InstantLookupIsOn() != 1;
    return wrong;
  };
  EXPECT_EXIT({ fflush(nullptr); _exit(run()); }, ::testing::ExitedWithCode(0), "");
}

/* Distinct freeing routines, to fill the documents' table of them. */
template <int N> static void otherFreeingHook(Wenjian *) {}
template <int... N> static void fillFreeingHooks(std::integer_sequence<int, N...>)
{
  (WjFreeingHookRegister(otherFreeingHook<N>), ...);
}

TEST_F(CfgDocTest, OptionDocumentsNotTrackedWithoutTheFreeingHook)
{
  /* when the documents cannot tell this module of a freed document, it must
  ** not keep one: a later refresh would touch freed memory */
  auto run = [this] {
    fillFreeingHooks(std::make_integer_sequence<int, 16>{});
    Wenjian *d = WjTemp();
    WjSetTitle(d, DICT_OPTIONS_TITLE);
    FillDictOptionsWindow(d);
    WjFree(d);
    SetColorizeColor("green"); /* refreshes the open option documents */
    SetColorizeColor(nullptr);
    return 0;
  };
  EXPECT_EXIT({ fflush(nullptr); _exit(run()); }, ::testing::ExitedWithCode(0), "");
}

/* ---- A whole start and quit of the program ------------------------------ */

/* Runs the program headless with env ("NAME=value" sets, "NAME" unsets),
** waits until it listens for hand-overs, ends the session with SIGTERM and
** returns its exit code (-1 when it did not end in time). */
static int
startAndQuit(const std::vector<std::string> &env, const std::string &run, const std::string &err)
{
  std::string program = MvTestBin() + "/mirvak";
  pid_t pid = fork();
  if (pid == 0) {
    for (auto &e : env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) unsetenv(e.c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    if (!freopen(err.c_str(), "w", stderr)) _exit(121);
    execl(program.c_str(), program.c_str(), "--headless", (char *)nullptr);
    _exit(122);
  }
  for (int i = 0; i < MvTestPatience(1000) && !fs::exists(run + "/mirvak/instance.sock"); i++) usleep(20 * 1000);
  kill(pid, SIGTERM);
  for (int waited = 0; waited < MvTestPatience(20000); waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(20 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(CfgProgram, QuitWritesOptionsAndNextStartReadsThem)
{
  std::string dir = MvTestDir("cfg-program");
  std::string run = dir + "/run", config = dir + "/config", file = config + "/mirvak/options.mirvak";
  fs::create_directories(dir + "/data/M4DB");
  fs::create_directories(run);
  std::vector<std::string> env = {"MIRVAK_DATA=" + dir + "/data", "XDG_RUNTIME_DIR=" + run, "XDG_CONFIG_HOME=" + config,
                                  "MIRVAK_PLATFORM=headless", "DISPLAY", "WAYLAND_DISPLAY"};
  ASSERT_EQ(startAndQuit(env, run, dir + "/err1"), 0) << MvTestReadFile(dir + "/err1");
  std::string first = MvTestReadFile(file);
  ASSERT_EQ(first.rfind("advancedNavigation=0\n", 0), 0u) << first;
  for (const char *l : {"\noptQuiet=0\n", "\noptTabWidth=4\n", "\nversion=4.3.2\n"})
    EXPECT_NE(first.find(l), std::string::npos) << l;

  /* change three values as a user's earlier session would have */
  std::string edited = first;
  edited.replace(edited.find("\noptQuiet=0\n"), 12, "\noptQuiet=1\n");
  edited.replace(edited.find("\noptTabWidth=4\n"), 15, "\noptTabWidth=9\n");
  edited += "recentSearch1=re=\xE4\xB8\xAD+\n";
  MvTestWriteFile(file, edited);
  ASSERT_EQ(startAndQuit(env, run, dir + "/err2"), 0) << MvTestReadFile(dir + "/err2");
  std::string second = MvTestReadFile(file);
  for (const char *l : {"\noptQuiet=1\n", "\noptTabWidth=9\n", "\nrecentSearch1=re=\xE4\xB8\xAD+\n"})
    EXPECT_NE(second.find(l), std::string::npos) << l << "\n" << second;
  EXPECT_FALSE(fs::exists(file + ".damaged"));
}

/* ---- Every option of the table survives a restart ------------------------- */

/* The option lines of an export text, by key (the header lines left out). */
static std::map<std::string, std::string>
OptionLines(const std::string &text)
{
  std::map<std::string, std::string> m;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0) m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

static std::string
ExportNow(void)
{
  char *t = CfgExportText();
  std::string s = t ? t : "";
  MirvakFree(t);
  return s;
}

/* Connects the owners that register on their first use, as using them does. */
static void
UseLateOwners(void)
{
  GetZidianOrderString();
  NumTransformations();
}

/* A non-default value for each key of the table that is not a flag (a flag
** is turned over), set as the options file would set it; the keys whose
** value is best set through their owner are changed by the functions below.
** A prefixed key is given with its slot. */
static const std::map<std::string, std::string> wholeTableValues = {
    {"brushXYWH", "40 50 300 340"},
    {"colorColorize", "red"},
    {"colorHighlight", "1200 3400 5600"},
    {"colorHighlightBG", "1200 3400 5600"},
    {"colorNormal", "1200 3400 5600"},
    {"colorNormalBG", "1200 3400 5600"},
    {"colorStroke", "1200 3400 5600"},
    {"colorStrokeBG", "1200 3400 5600"},
    {"colorTitle", "1200 3400 5600"},
    {"colorTitleBG", "1200 3400 5600"},
    {"colorToolbar", "1200 3400 5600"},
    {"colorWinCustom3", "1200 3400 5600"},
    {"dictPrefix", "AB"},
    {"editClipFormat", "GB"},
    {"fontNameHZ", "/usr/share/fonts/truetype/arphic/uming.ttc%00AR PL UMing TW"},
    {"fontNamePY", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"fontSettingHZ", "p"},
    {"fontSettingPY", "p"},
    {"instantLookupHeight", "3"},
    {"optNewlines", "x"},
    {"optSpecialKey", "(;)"},
    {"optTabWidth", "7"},
    {"printMargins", "0.500000 0.750000 1.000000 1.250000 in"},
    {"recentFile1", "[gb;1;2;3]/tmp/mirvak-options-test.txt"},
    {"recentHanziFont1", "/usr/share/fonts/truetype/arphic/uming.ttc"},
    {"recentPinyinFont1", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"recentSearch1", "re=\xE4\xB8\xAD+"},
    {"recentWord1", "\xE4\xB8\xAD\xE5\x9B\xBD"},
    {"size", "12"},
    {"strokeSpeed", "3"},
    {"strokeThickness", "9"},
    {"strokeXYWH", "60 70 320 360"},
    {"toolbarDeco", "color02.jpg"},
    {"toolbarWhere", "right"},
    {"toolbarXOffset", "5"},
    {"toolbarYOffset", "40"},
    {"windowXYWH", "20 30 800 600"},
    {"zidianOrder", "azpedsvbwinfkulrcy"},
};

static void
ChangeThroughOwners(void)
{
  SetCurrentTransformByNumber(MTC_SORT_LINES);  /* editTransform */
  IsTransformationHidden(0, !IsTransformationHidden(0, 2)); /* transformCustom */
  std::string custom = OptionLines(ExportNow())["toolbarCustom"]; /* the first tool turned over */
  if (custom.size() >= 2) {
    custom[1] = custom[1] == '+' ? '-' : '+';
    CfgReadLine(("toolbarCustom=" + custom).c_str(), nullptr);
  }
  plat_window_show(GetMirvakWindow(), PLAT_SHOW_MAXIMIZED); /* windowMaximized, taken at the end */
}

/* One start of the program in a child process: sets every option to a
** non-default value (change) or only reads them, writes the options as they
** are then into exportFile, and ends as a quit does. Returns the number of
** problems, each printed. */
static int
WholeTableRun(bool change, const std::string &exportFile)
{
  int problems = 0;
  QiangResetForTests(); /* a start with none of the earlier tests' windows */
  plat_headless_set_screen(1280, 1024);
  MirvakInitialize("");
  UseLateOwners();
  if (change) {
    std::map<std::string, std::string> before = OptionLines(ExportNow()), set;
    for (int i = 0;; i++) {
      int slot;
      const char *k = CfgKeyAt(i, &slot);
      if (k == nullptr) break;
      std::string key = k;
      if (!CfgKeyIsConnected(k)) {
        fprintf(stderr, "%s: no owner reads or writes it\n", k);
        problems++;
      }
      if (key == "version") continue; /* the option set's own version */
      std::string full = slot < 0 ? key : key + std::to_string(key == "colorWinCustom" ? 3 : 1), value;
      auto v = wholeTableValues.find(full);
      if (v != wholeTableValues.end()) value = v->second;
      else if (before.count(full) && (before[full] == "0" || before[full] == "1")) value = before[full] == "0" ? "1" : "0";
      else continue; /* changed through its owner */
      CfgReadLine((full + "=" + value).c_str(), nullptr);
      set[full] = value;
    }
    ChangeThroughOwners();
    std::map<std::string, std::string> after = OptionLines(ExportNow());
    for (int i = 0;; i++) {
      int slot;
      const char *k = CfgKeyAt(i, &slot);
      if (k == nullptr) break;
      std::string key = k, full = slot < 0 ? key : key + std::to_string(key == "colorWinCustom" ? 3 : 1);
      if (key == "version" || key == "windowMaximized") continue;
      if (!after.count(full) || after[full] == before[full]) {
        fprintf(stderr, "%s: still at its built-in value %s\n", full.c_str(), before[full].c_str());
        problems++;
      } else if (set.count(full) && after[full] != set[full]) {
        fprintf(stderr, "%s: set to %s, now %s\n", full.c_str(), set[full].c_str(), after[full].c_str());
        problems++;
      }
    }
  }
  MirvakFinish(); /* the options are written as at a quit */
  MvTestWriteFile(exportFile, ExportNow());
  return problems;
}

TEST(CfgWholeTable, EveryOptionSurvivesARestart)
{
  std::string dir = MvTestDir("cfg-whole-table");
  ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
  setenv("MIRVAK_DATA", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ASSERT_EQ(MirvakStartCore(0), MV_OK);
  std::string set = dir + "/set.txt", read = dir + "/read.txt";
  EXPECT_EXIT({ fflush(nullptr); _exit(WholeTableRun(true, set)); }, ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT({ fflush(nullptr); _exit(WholeTableRun(false, read)); }, ::testing::ExitedWithCode(0), "");
  std::map<std::string, std::string> a = OptionLines(MvTestReadFile(set)), b = OptionLines(MvTestReadFile(read));
  size_t keys = 0;
  while (CfgKeyAt((int)keys, nullptr) != nullptr) keys++;
  EXPECT_GE(a.size(), keys); /* every key; a list may hold more than the slot set */
  for (auto &kv : a) EXPECT_EQ(b[kv.first], kv.second) << kv.first;
  EXPECT_EQ(b.size(), a.size());
}
