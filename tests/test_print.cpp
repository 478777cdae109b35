/* Printing: the settings kept in the options and the page geometry. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "draw/ch_print.h"

namespace {

class PrintSettings : public ::testing::Test {
protected:
  MirvakPrintSettings saved;
  void SetUp() override { saved = *GetMirvakPrintSettings(); }
  void TearDown() override { *GetMirvakPrintSettings() = saved; }
  MirvakPrintSettings *S() { return GetMirvakPrintSettings(); }
};

TEST_F(PrintSettings, MarginsOptionInCentimetresAndBack)
{
  SetPrintMarginsFromConfig("1 1 1 1 cm");
  EXPECT_TRUE(S()->centimeters);
  for (float m : S()->printMargin) EXPECT_NEAR(m, 1 / 2.54, 1e-6);
  char buf[200];
  GetPrintMarginsForConfig(buf, sizeof buf);
  EXPECT_STREQ(buf, "1.000000 1.000000 1.000000 1.000000 cm");
  SetPrintMarginsFromConfig("0.5 0.75 1 2 in");
  EXPECT_FALSE(S()->centimeters);
  EXPECT_FLOAT_EQ(S()->printMargin[1], 0.75f);
  EXPECT_FLOAT_EQ(S()->printMargin[3], 2.0f);
}

TEST_F(PrintSettings, BadMarginsChangeNothing)
{
  SetPrintMarginsFromConfig("1 1 1 1 in");
  for (const char *bad : {"-1 1 1 1 in", "nan 1 1 1 in", "1 1 1 inf cm", "1 1 1 in", "", "a b c d in"}) {
    SetPrintMarginsFromConfig(bad);
    for (float m : S()->printMargin) EXPECT_FLOAT_EQ(m, 1.0f) << bad;
    EXPECT_FALSE(S()->centimeters) << bad;
  }
  float m = 1.0f;
  for (const char *bad : {"-2", "abc", "nan", ""}) {
    GetPrintMarginFromString(bad, &m);
    EXPECT_FLOAT_EQ(m, 1.0f) << bad;
  }
  S()->centimeters = 1;
  GetPrintMarginFromString("2.54", &m);
  EXPECT_FLOAT_EQ(m, 1.0f);
}

TEST_F(PrintSettings, FlagAccessors)
{
  EXPECT_EQ(FoliosArePrinted(MV_SET_FALSE), 0);
  EXPECT_EQ(FoliosArePrinted(MV_TOGGLE), 1);
  EXPECT_EQ(PageBreaksAreShown(MV_SET_FALSE), 0);
  EXPECT_EQ(ColorsArePrinted(MV_SET_TRUE), 1);
  EXPECT_EQ(ColorsArePrinted(MV_ASK), 1);
}

/* A letter sheet at 600 dpi with a quarter-inch unprintable edge... */
MirvakPrintInfo
Letter600(void)
{
  MirvakPrintInfo pi{};
  pi.dev = {"Letter", 600, 600, 75, 75, 5100, 6600, 4950, 6450};
  return pi;
}

TEST_F(PrintSettings, PageGeometry)
{
  SetPrintMarginsFromConfig("1 1 1 1 in");
  MirvakPrintInfo pi = Letter600();
  ASSERT_EQ(GetPaperDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.prWid, 3900);
  EXPECT_EQ(pi.prHi, 5400);
  EXPECT_EQ(pi.leftX, 525);
  EXPECT_EQ(pi.topY, 525);
  /* a sub-window twice as wide prints half the row height, twice the lines */
  pi.screenRowhi = 20;
  pi.screenTextWidth = 390;
  ASSERT_EQ(GetScreenDependentDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.rowhi, 200);
  EXPECT_EQ(pi.linesPerPage, 27u);
  pi.screenTextWidth = 780;
  ASSERT_EQ(GetScreenDependentDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.rowhi, 100);
  EXPECT_EQ(pi.linesPerPage, 54u);
  /* margins smaller than the unprintable edge start at the area's corner */
  SetPrintMarginsFromConfig("0.1 0.1 0.1 0.1 in");
  ASSERT_EQ(GetPaperDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.leftX, 0);
  EXPECT_EQ(pi.prWid, 4950);
}

TEST_F(PrintSettings, GeometryWithoutRoomIsRefused)
{
  MirvakPrintInfo pi = Letter600();
  SetPrintMarginsFromConfig("4.25 4.25 1 1 in");
  EXPECT_EQ(GetPaperDimensions(&pi), MV_ERR_PRT_DIMENSIONS);
  SetPrintMarginsFromConfig("1 1 1 1 in");
  ASSERT_EQ(GetPaperDimensions(&pi), MV_OK);
  struct {
    MVXYi rowhi, textWidth;
  } cases[] = {{20, 0}, {20, -5}, {0, 390}, {1, 3900}, {20000, 390}};
  for (auto &c : cases) {
    pi.screenRowhi = c.rowhi;
    pi.screenTextWidth = c.textWidth;
    EXPECT_EQ(GetScreenDependentDimensions(&pi), MV_ERR_PRT_DIMENSIONS) << c.rowhi << " " << c.textWidth;
  }
}

} // namespace

/* ---- The print job on the headless fake printer -------------------------- */

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "draw/ch_print.h"
#include "windows_testutil.h"

namespace {

/* A letter sheet at 72 dpi, printable to its edges. */
const PlatPrinterInfo kPrinter = {"Fake", 72, 72, 0, 0, 612, 792, 612, 792};

std::string
RunOut(const std::string &cmd)
{
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class PrintJob : public WindowsTest {
protected:
  std::string pdf;
  u32 lines = 0;
  MirvakPrintSettings saved;
  void SetUp() override
  {
    WindowsTest::SetUp();
    saved = *GetMirvakPrintSettings();
    SetPrintMarginsFromConfig("1 1 1 1 in");
    FoliosArePrinted(MV_SET_TRUE);
    pdf = dir + "/out.pdf";
    plat_headless_set_printer(&kPrinter);
    plat_headless_set_print_output(pdf.c_str());
    plat_headless_print_stop_after(0);
  }
  void TearDown() override
  {
    plat_headless_set_printer(nullptr);
    plat_headless_set_print_output("");
    *GetMirvakPrintSettings() = saved;
    WindowsTest::TearDown();
  }
  /* A sub-window holding pages pages of short lines, each line naming its page. */
  Vindo *OpenPages(int pages)
  {
    Vindo *v = Open(0, "");
    EXPECT_NE(v, nullptr);
    EXPECT_EQ(GetLinesPerPageForPagination(v, &lines), MV_OK);
    EXPECT_GT(lines, 2u);
    std::string text;
    for (int p = 1; p <= pages; p++)
      for (u32 i = 0; i < lines; i++) text += "p" + std::to_string(p) + (p == 1 ? "" : std::string(p, '#')) + "\n";
    text.pop_back();
    Wenjian *w = VVWenjian(v);
    WjAppendStr(w, text.c_str());
    WjGoToTop(w);
    return v;
  }
  void Choose(u32 first, u32 last, u32 copies, MVBool collate)
  {
    PlatPrintChoice c = {1, first, last, copies, collate};
    plat_headless_script_print(1, &c);
  }
  int PdfPages()
  {
    std::string info = RunOut("pdfinfo '" + pdf + "' 2>/dev/null");
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
  }
  /* Each page of the PDF rendered small, as bytes. */
  std::vector<std::string> PdfImages()
  {
    std::vector<std::string> pages;
    RunOut("pdftoppm -r 18 -gray '" + pdf + "' '" + dir + "/pg'");
    for (int i = 1; i <= 20; i++) {
      std::string f = dir + "/pg-" + (i < 10 ? "0" : "") + std::to_string(i) + ".pgm", g = dir + "/pg-" + std::to_string(i) + ".pgm";
      FILE *t = fopen(f.c_str(), "rb");
      if (t == nullptr) t = fopen(g.c_str(), "rb");
      if (t == nullptr) break;
      fclose(t);
      pages.push_back(MvTestReadFile(access(f.c_str(), 0) == 0 ? f : g));
    }
    return pages;
  }
};

TEST_F(PrintJob, CopiesUncollatedThenCollated)
{
  Vindo *v = OpenPages(3);
  Choose(1, 2, 3, 0);
  ASSERT_EQ(PrintOnPaper(v), MV_OK);
  EXPECT_EQ(PdfPages(), 6);
  std::vector<std::string> img = PdfImages();
  ASSERT_EQ(img.size(), 6u);
  EXPECT_EQ(img[0], img[1]);
  EXPECT_EQ(img[1], img[2]);
  EXPECT_NE(img[2], img[3]);
  EXPECT_EQ(img[3], img[5]);
  std::string page1 = img[0], page2 = img[3];
  Choose(1, 2, 3, 1);
  ASSERT_EQ(PrintOnPaper(v), MV_OK);
  img = PdfImages();
  ASSERT_EQ(img.size(), 6u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(img[i], i % 2 ? page2 : page1) << i;
  /* pages are pictures: no text to find */
  EXPECT_EQ(RunOut("pdftotext '" + pdf + "' - 2>/dev/null").find("p1"), std::string::npos);
  EXPECT_FALSE(MirdowsPrinting());
}

TEST_F(PrintJob, RangesBeyondTheDocument)
{
  Vindo *v = OpenPages(3);
  Choose(5, 9, 1, 1);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_PRT_PAGE_NUM);
  char text[400] = "";
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "The last page number is 3.");
  plat_headless_last_box(nullptr, 0);
  Choose(2, 9, 1, 0);
  strcpy(text, "");
  EXPECT_EQ(PrintOnPaper(v), MV_OK);
  EXPECT_EQ(PdfPages(), 2);
}

TEST_F(PrintJob, CancelAfterTheFirstPageReportsNothing)
{
  Vindo *v = OpenPages(3);
  Choose(1, 3, 1, 1);
  plat_headless_print_stop_after(1);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_CANCELED);
  EXPECT_FALSE(MirdowsPrinting());
  EXPECT_TRUE(plat_window_is_enabled(QiangOSWin(q)));
  /* a cancelled dialog too gives everything back */
  plat_headless_script_print(0, nullptr);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_CANCELED);
  EXPECT_FALSE(MirdowsPrinting());
}

TEST_F(PrintJob, PaginateWithoutPrinter)
{
  Vindo *v = OpenPages(1);
  plat_headless_set_printer(nullptr);
  DoPaginate(v);
  char text[400] = "";
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "Problem with printer: no printer was found.");
  plat_headless_set_printer(&kPrinter);
  EXPECT_EQ(DoPaginate(v), MV_OK);
  plat_headless_last_box(text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, 7), "Page 1 ");
  EXPECT_NE(std::string(text).find("Printing " + std::to_string(lines) + " lines per page."), std::string::npos);
}

} // namespace
