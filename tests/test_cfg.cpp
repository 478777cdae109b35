/* The options store: the options file, lines, import and export, owners'
** keys, damaged files; and the option accessors. */
#include "ch_cfg.h"
#include "ch_err.h"
#include "mvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

/* Each test gets its own XDG_CONFIG_HOME and starts from the built-in values
** (a second CfgInitialize returns every option to them). */
class CfgTest : public ::testing::Test {
protected:
  std::string config, file;
  void SetUp() override
  {
    config = MvTestDir(std::string("cfg-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    file = config + "/mirvak/options.mirvak";
    CfgInitialize(); /* no file yet: built-in values */
    drainReports();
  }
  static int drainReports()
  {
    int n = 0;
    while (SayIfSorry()) n++;
    return n;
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
  struct { const char *line; MVBool quiet; } cases[] = {
      {"optQuiet=\n", 1}, {"optQuiet=0\n", 0}, {"optQuiet=no\n", 1}, {"optQuiet=1\r\n", 1},
      {"optQuiet=00\n", 0}, {"optQuiet=false\n", 1}};
  for (auto &c : cases) {
    CfgOptionQuiet(c.quiet ? 0 : 1); /* the opposite, so the line must act */
    writeOptions(c.line);
    CfgInitialize();
    EXPECT_EQ(CfgOptionQuiet(MV_ASK), c.quiet) << c.line;
  }
  EXPECT_EQ(drainReports(), 0);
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
  EXPECT_EQ(drainReports(), 1); /* "Import Options button (impopt) not found." */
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
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  std::string text = MvTestReadFile(file);
  EXPECT_NE(text.find("\noptQuiet=1\n"), std::string::npos);
  EXPECT_NE(text.find("\ndictPrefix=()\n"), std::string::npos);
  EXPECT_EQ(text.find("=="), std::string::npos); /* no export header in the file */
  CfgInitialize(); /* back to built-ins, then the file */
  EXPECT_TRUE(CfgOptionQuiet(MV_ASK));
  EXPECT_FALSE(CfgOptionBackup(MV_ASK));
  EXPECT_TRUE(CfgGetWinMaximized());
  EXPECT_STREQ(GetDictSNPrefix(), "");
  EXPECT_FALSE(CfgWasSavedByOldVersion());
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
  /* a value may never add lines of its own */
  SetColorizeColor("red\noptQuiet=1");
  ASSERT_EQ(CfgSaveOptions(), MV_OK);
  CfgInitialize();
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_STREQ(GetColorizeColor(), "blue");
  /* an over-long imported line is left out, with one warning */
  CfgOptionQuiet(0);
  EXPECT_EQ(import(button + "optQuiet=1\nzidianOrder=" + std::string(4000, 'z') + "\n"), MV_OK);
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
  /* far too large: not read at all, but kept */
  writeOptions(std::string(5 * 1024 * 1024, '\n') + "optQuiet=0\n");
  CfgOptionQuiet(1);
  CfgInitialize();
  EXPECT_FALSE(CfgOptionQuiet(MV_ASK));
  EXPECT_EQ(drainReports(), 1);
  EXPECT_TRUE(fs::exists(file + ".damaged"));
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
