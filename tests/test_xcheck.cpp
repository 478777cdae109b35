/*
** The exports of {hanzi|pinyin} text read by the programs they are written
** for: LibreOffice turns the .odt into a PDF whose text pdftotext reads back,
** pdflatex typesets the CJK-LaTeX file, lilypond engraves the lyrics and LyX
** exports its file through xelatex. One document per program, each in a
** folder of its own; a test skips only when its program is not installed
** (tools/setup.sh installs them all). ctest labels these "checkers".
*/
#include "base/ch_cfg.h"
#include "convert/ch_xport.h"
#include "text/ch_filfo.h"
#include "mvtest.h"
#include "plat_test.h"
#include "xport_testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

#define NI "\xE4\xBD\xA0"
#define HAO "\xE5\xA5\xBD"
#define ZHONG "\xE4\xB8\xAD"
#define GUO "\xE5\x9B\xBD"
#define GUO_FULL "\xE5\x9C\x8B"
#define NIHAO_PY "n\xC7\x90h\xC7\x8Eo"
#define ZHONGGUO_PY "Zh\xC5\x8Dnggu\xC3\xB3"

/* A text with what every writer must carry through: stacks (one
** highlighted), emphasis around a stack and a full-form character,
** underline, bold, a link whose target holds "}%#\" and text the formats
** read as syntax. */
const char sample[] = "{" ZHONG GUO "|" ZHONGGUO_PY "} *{" NI HAO "|" NIHAO_PY "} and {" NI HAO "|n\xC7\x90 h\xC7\x8Eo}\n"
                      "<i>{" ZHONG "|zh\xC5\x8Dng} " GUO_FULL "</i> <u>under</u> <b>bold</b> 50% $5_x #1 a{b\n"
                      "<a href=\"http://example.org/}%#\\y\">link</a> l\xC7\x9A\n";

bool
Have(const char *program)
{
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

class ExportCheckedBy : public XportTest {
protected:
  void SetUp() override
  {
    XportTest::SetUp();
    CfgOptionSimpleForm(MV_SET_TRUE);
  }
  /* Runs a shell command line in the test's folder, its output into
  ** "check.log", with HOME there too so that no program touches the
  ** user's settings; its exit code. The time limit only ends a checker
  ** that hangs, with its log kept: LyX's first start in a new HOME alone
  ** took over 240 s on a fully loaded machine. */
  int Check(const std::string &cmd)
  {
    std::string limit = std::to_string(MvTestPatience(100000) / 1000);
    std::string line = "cd '" + dir + "' && HOME='" + dir + "' timeout " + limit + " " + cmd + " > check.log 2>&1";
    int rc = system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
  }
  std::string Log() { return MvTestReadFile(dir + "/check.log"); }
};

} // namespace

TEST_F(ExportCheckedBy, LibreOfficeAndPdftotext)
{
  if (!Have("soffice") || !Have("pdftotext")) GTEST_SKIP() << "libreoffice-writer-nogui or poppler-utils is not installed";
  plat_headless_script_file(1, (dir + "/out.odt").c_str(), 0);
  Run(MTC_PINYIN_OPENOFFICE, sample);
  ASSERT_FALSE(MvTestReadFile(dir + "/out.odt").empty());
  ASSERT_EQ(Check("soffice -env:UserInstallation=file://" + dir + "/lo --headless --convert-to pdf out.odt"), 0)
      << Log();
  ASSERT_EQ(Check("pdftotext -enc UTF-8 out.pdf out.txt"), 0) << Log();
  std::string text = MvTestReadFile(dir + "/out.txt");
  for (const char *want : {ZHONG GUO, ZHONGGUO_PY, NI HAO, NIHAO_PY, "under", "link"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(ExportCheckedBy, PdfLatex)
{
  if (!Have("pdflatex")) GTEST_SKIP() << "TeX Live (pdflatex) is not installed";
  /* with the code tables the full-form character under emphasis takes the
  ** Big5 Kai font, so all four Arphic fonts are used */
  ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", dir + "/M4DB"}).exitCode, 0);
  FFInitializeFromFolder((dir + "/M4DB").c_str());
  std::string tex = Run(MTC_PINYIN_TEX, sample);
  FFFinish();
  ASSERT_NE(tex.find("\\mirvakFantiKai{" GUO_FULL "}"), std::string::npos) << tex;
  MvTestWriteFile(dir + "/out.tex", tex);
  ASSERT_EQ(Check("pdflatex -no-shell-escape -halt-on-error -interaction=nonstopmode out.tex"), 0)
      << Log() << "\n" << tex;
  struct stat st;
  EXPECT_EQ(stat((dir + "/out.pdf").c_str(), &st), 0);
}

TEST_F(ExportCheckedBy, Lilypond)
{
  if (!Have("lilypond")) GTEST_SKIP() << "lilypond is not installed";
  std::string ly;
  LilypondText(sample, 1, &ly);
  /* notes in place of the placeholder, one for each syllable and more */
  const std::string hole = "  % Put the music here, e.g. c'4 d' e' f' g' a' b' c''\n";
  size_t at = ly.find(hole);
  ASSERT_NE(at, std::string::npos) << ly;
  std::string notes = "  ";
  for (int k = 0; k < 8; k++) notes += "c'4 d' e' f' ";
  ly.replace(at, hole.size(), notes + "\n");
  MvTestWriteFile(dir + "/out.ly", ly);
  /* this lilypond has no safe mode; the file is our own, and the writer
  ** quotes "#" and "$", so the text cannot reach Scheme */
  ASSERT_EQ(Check("lilypond -o out out.ly"), 0) << Log() << "\n" << ly;
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  struct stat st;
  EXPECT_EQ(stat((dir + "/out.pdf").c_str(), &st), 0) << Log();
}

TEST_F(ExportCheckedBy, LyxThroughXelatex)
{
  if (!Have("lyx") || !Have("xelatex")) GTEST_SKIP() << "lyx or xelatex is not installed";
  std::string lyx;
  LyXText(sample, 0, &lyx); /* the WenQuanYi font that tools/setup.sh installs */
  MvTestWriteFile(dir + "/out.lyx", lyx);
  /* LyX writes the LaTeX for XeTeX (setting itself up on its first run in
  ** this HOME), and xelatex typesets it as LyX's PDF export would */
  ASSERT_EQ(Check("env QT_QPA_PLATFORM=offscreen lyx -batch -E xetex out.tex out.lyx"), 0) << Log() << "\n" << lyx;
  ASSERT_EQ(Check("xelatex -no-shell-escape -halt-on-error -interaction=nonstopmode out.tex"), 0)
      << Log() << "\n" << MvTestReadFile(dir + "/out.tex");
  struct stat st;
  EXPECT_EQ(stat((dir + "/out.pdf").c_str(), &st), 0);
}
