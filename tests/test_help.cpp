/*
** Tests of help documents, the About text, the technical information and
** the identity texts.
*/
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "dict/ch_dict.h"
#include "shell/ch_event.h"
#include "dict/ch_uses.h"
#include "draw/ch_south.h"
#include "shell/ch_do.h"
#include "text/ch_filfo.h"
#include "shell/ch_help.h"
#include "app/ch_menu.h"
#include "windows_testutil.h"

namespace {

class HelpTest : public WindowsTest {
protected:
  static std::string All(Wenjian *d)
  {
    std::string s;
    WjGoToTop(d);
    for (int b; s.size() < WjNBytes(d) && (b = WjGetUTF8Byte(d)) > 0;) s += (char)b;
    return s;
  }
};

TEST(HelpName, SplitsOnlyOneAnchorAfterAnOwnDocument)
{
  const struct {
    const char *name, *file, *anchor;
  } cases[] = {
    {"searching.mirvak#Regular_Expressions", "searching.mirvak", "Regular_Expressions"},
    {"abbrev.mirvak", "abbrev.mirvak", ""},
    {"a.mirvak#x#y", "a.mirvak#x#y", ""},  /* two "#": a plain name */
    {"a.mirvak#", "a.mirvak#", ""},        /* nothing after it */
    {"page.html#top", "page.html#top", ""}, /* not one of our documents */
  };
  for (auto &c : cases) {
    char file[64], anchor[64];
    ASSERT_TRUE(HelpNameSplit(c.name, file, sizeof file, anchor, sizeof anchor)) << c.name;
    EXPECT_STREQ(file, c.file) << c.name;
    EXPECT_STREQ(anchor, c.anchor) << c.name;
  }
  char small[4], anchor[64];
  EXPECT_FALSE(HelpNameSplit("abbrev.mirvak", small, sizeof small, anchor, sizeof anchor));
}

TEST_F(HelpTest, TechnicalInformationNamesThisSystem)
{
  Wenjian *w = WjTemp();
  plat_headless_set_free_space(2000000000);
  WriteTechInfo(w);
  std::string s = All(w);
  for (const char *line : {"Mirvak Technical Information\n", "Mirvak 4.3.2, ", "Intended operating system: Linux\n",
                           "Actual operating system: ", "Screen size: 1280x1024\n",
                           "available on disk.)", "at least one gigabyte",
                           "This version of Mirvak does not use Java.\n", "PCRE ", "ICU version ",
                           "Independent JPEG Group, library version "})
    EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
  EXPECT_NE(s.find("A long integer has " + std::to_string(sizeof(long) * 8) + " bits."), std::string::npos);
  EXPECT_NE(s.find("Information generated (GMT): 20"), std::string::npos);
  WjFree(w);

  w = WjTemp();
  plat_headless_set_free_space(999999999);
  WriteTechInfo(w);
  EXPECT_NE(All(w).find("; 999999999 bytes available on disk.)"), std::string::npos);
  plat_headless_set_free_space(-1);
  WjFree(w);
}

TEST_F(HelpTest, AboutLeadsToTheSourcesAndNamesTheVersion)
{
  Wenjian *w = WjTemp();
  WriteAboutMirvak(w);
  std::string s = All(w);
  EXPECT_EQ(s.rfind("<img row='1/3' src='mirvak'>\n<img row='2/3' src='mirvak'>\n<img row='3/3' src='mirvak'>\nMirvak\n", 0), 0u) << s;
  EXPECT_NE(s.find("href='references.mirvak'"), std::string::npos);
  EXPECT_NE(s.find("4.3.2, "), std::string::npos);
  WjFree(w);
  char date[32], version[64];
  MVCompilationDate(date, sizeof date);
  MirvakVersionString(version, sizeof version);
  EXPECT_EQ(std::string(version), std::string("4.3.2, ") + date);
  EXPECT_EQ(strlen(date) >= 10 && date[3] == ' ', true) << date;
}

TEST_F(HelpTest, HtmlAndPdfHelpGoToTheDesktopOnlyWhenPresent)
{
  std::string help = dir + "/Help";
  mkdir(help.c_str(), 0700);
  mkdir((help + "/html").c_str(), 0700);
  MvTestWriteFile(help + "/html/contents.html", "<html></html>");
  PathForget();
  InitializePath(nullptr);
  int before = plat_headless_launches(nullptr, 0);
  EXPECT_EQ(DoHtmlHelp("contents.html"), MV_OK);
  char last[600];
  EXPECT_EQ(plat_headless_launches(last, sizeof last), before + 1);
  EXPECT_NE(std::string(last).find("/Help/html/contents.html"), std::string::npos) << last;
  /* a PDF that is not there: reported missing, nothing launched */
  EXPECT_EQ(DoPdfHelp("mirvak.pdf"), MV_NOT_OK);
  EXPECT_EQ(DoHtmlHelp("missing.html"), MV_NOT_OK);
  EXPECT_EQ(plat_headless_launches(nullptr, 0), before + 1);
  EXPECT_GE(SayIfSorry(), 1);
  while (SayIfSorry()) {}
  /* this build has no web host: the guide says so and sends nothing */
  EXPECT_EQ(LaunchUsersGuideUrl(), MV_NOT_OK);
  EXPECT_EQ(plat_headless_launches(nullptr, 0), before + 1);
}

/* The ZOZ help the set-up makes from our guide: a PDF of the guide's
** text, which Help > ZOZ Dictionary Help hands to the desktop. */
TEST_F(HelpTest, ZozHelpIsMadeAsAPdfAndOpened)
{
  std::string help = dir + "/Help";
  mkdir(help.c_str(), 0700);
  MvTestRunResult r = MvTestRunTool({"mkpdfhelp", MIRVAK_SOURCE_DIR "/docs/zoz-help.txt", help + "/zoz.pdf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string pdf = MvTestReadFile(help + "/zoz.pdf");
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(pdf.find("ZOZ Dictionary Help"), std::string::npos); /* the document's title */
  /* its text as a PDF reader finds it, the characters included */
  std::string text;
  if (FILE *p = popen(("pdftotext -q -enc UTF-8 '" + help + "/zoz.pdf' - 2>/dev/null").c_str(), "r")) {
    char b[4096];
    for (size_t n; (n = fread(b, 1, sizeof b, p)) > 0;) text.append(b, n);
    pclose(p);
  }
  if (!text.empty()) {
    EXPECT_NE(text.find("the order of words by pinyin"), std::string::npos);
    EXPECT_NE(text.find("Z\xC3\xAC" "di\xC7\x8E" "n (\xE5\xAD\x97\xE5\x85\xB8)"), std::string::npos); /* Zìdiǎn (字典) */
  }
  r = MvTestRunTool({"mkpdfhelp", dir + "/none.txt", help + "/none.pdf"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(MvTestReadFile(help + "/none.pdf"), "");
  PathForget();
  InitializePath(nullptr);
  int before = plat_headless_launches(nullptr, 0);
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  DoMenuCommand(&e, 102); /* Help > ZOZ Dictionary Help (PDF) */
  char last[600];
  EXPECT_EQ(plat_headless_launches(last, sizeof last), before + 1);
  EXPECT_NE(std::string(last).find("/Help/zoz.pdf"), std::string::npos) << last;
  EXPECT_EQ(SayIfSorry(), 0);
}

} /* namespace */

namespace {

TEST_F(HelpTest, TechnicalInformationTwiceRefillsOneWindow)
{
  Vindo *v = Open(0, "old text", "x");
  UUChangeNum(VVWenjian(v), UU_TECH_INFO);
  int before = VVCount(q);
  ListTechInfo();
  ListTechInfo();
  EXPECT_EQ(VVCount(q), before);
  std::string s = All(VVWenjian(v));
  EXPECT_EQ(s.rfind("Mirvak Technical Information\n", 0), 0u) << s.substr(0, 80);
  EXPECT_EQ(s.find("Mirvak Technical Information", 1), std::string::npos);
  EXPECT_EQ(s.find("old text"), std::string::npos);
  EXPECT_STREQ(WjTitle(VVWenjian(v)), "Mirvak Technical Information");
  EXPECT_FALSE(WjHasUnsavedChanges(VVWenjian(v), MV_ASK));
}

} /* namespace */

namespace {

/* Every command named by a button of the documents under folder (its own
** sub-folders too), as "file: command". */
std::vector<std::string>
ButtonCommands(const std::string &folder)
{
  std::vector<std::string> out;
  for (const auto &e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".mirvak") continue;
    std::string t = MvTestReadFile(e.path().string());
    for (size_t p = 0; (p = t.find("cmd=", p)) != std::string::npos; p += 4) {
      char q = t[p + 4];
      size_t end = t.find(q, p + 5);
      if ((q == '\'' || q == '"') && end != std::string::npos)
        out.push_back(e.path().filename().string() + ": " + t.substr(p + 5, end - p - 5));
    }
  }
  return out;
}

/* The data folder as prepare_data.sh lays it out from data/: the welcome
** page in the folder itself, the sample text in Text (File > Sample Texts),
** the format rules in M4DB; every button of the shipped pages names a
** command; and the program's own pages stack their pinyin. */
TEST_F(HelpTest, ShippedPagesAreWhereTheProgramLooksAndTheirButtonsRun)
{
  std::filesystem::copy(MIRVAK_SOURCE_DIR "/data", dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  PathForget();
  InitializePath(nullptr);
  UUInitialize();
  char path[512];
  ASSERT_EQ(GetMirvakFilePath(path, sizeof path, TEXTPATH, SampleFileName), MV_OK);
  EXPECT_TRUE(FileExists(path)) << path;
  EXPECT_EQ(FFormatFromFileName("notes.md", 0), FF_UTF8);  /* rules of M4DB/formats.mirvak */
  EXPECT_EQ(FFormatFromFileName("old.b5", 0), FF_BIG5);
  for (const std::string &b : ButtonCommands(dir)) {
    std::string cmd = b.substr(b.find(": ") + 2);
    EXPECT_NE(UUCommandNumber(cmd.substr(0, cmd.find(' ')).c_str()), UU_BLANK) << b;
  }

  OpenWelcomeDocument();
  ASSERT_NE(VVCurrent(), nullptr);
  Wenjian *welcome = VVWenjian(VVCurrent());
  EXPECT_STREQ(WjTitle(welcome), WelcomeFileName);
  const char *pair = "{\xE6\x88\x91\xE4\xBB\xAC|w\xC7\x92men}"; /* {我们|wǒmen} */
  ASSERT_FALSE(CfgOptionHPAsStacks(MV_ASK));
  EXPECT_LT(PixelsWideForWenjian(D, welcome, pair), PixelsWide(D, pair)); /* as wide as its wider part */
  std::string t = All(welcome);
  size_t at = t.find("cmd='");
  ASSERT_NE(at, std::string::npos);
  std::string tryMe = t.substr(at + 5, t.find('\'', at + 5) - at - 5);
  EXPECT_EQ(UUProcessButton(nullptr, welcome, tryMe.c_str(), 0, 0), MV_OK);
  ASSERT_NE(VVCurrent(), nullptr);
  EXPECT_STREQ(WjTitle(VVWenjian(VVCurrent())), SampleFileName);
  EXPECT_TRUE(WjShowsStacksAlways(VVWenjian(VVCurrent()), MV_ASK));
  EXPECT_EQ(SayIfSorry(), 0); /* nothing was "not found" */
}

} /* namespace */
