/* Printing: the settings kept in the options and the page geometry. */
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/ch_print.h"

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

/* Everything a page holds lies inside what the printer prints (the page
** surface, from the printable area's corner): the rows, and the page number
** on the line after them, whatever the margins. A margin wider than the
** paper's own edge leaves the geometry as it was. */
TEST_F(PrintSettings, ThePageStaysInsideThePrintableArea)
{
  struct {
    const char *margins;
    MVBool folios;
    u32 lines; /* 0: only the bounds are checked */
  } cases[] = {
      {"1 1 1 1 in", 1, 27}, {"1 1 1 1 in", 0, 27},  {"1 1 1 0.1 in", 1, 0},
      {"1 1 1 0.1 in", 0, 0}, {"1 1 1 0 in", 1, 0},   {"1 0 1 0.1 in", 1, 0},
      {"0 0 0 0 in", 1, 0},   {"1 1 0.1 0.1 in", 1, 0},
  };
  for (auto &c : cases) {
    SetPrintMarginsFromConfig(c.margins);
    FoliosArePrinted(c.folios ? MV_SET_TRUE : MV_SET_FALSE);
    MirvakPrintInfo pi = Letter600();
    ASSERT_EQ(GetPaperDimensions(&pi), MV_OK) << c.margins;
    pi.screenRowhi = 20;
    pi.screenTextWidth = 390;
    ASSERT_EQ(GetScreenDependentDimensions(&pi), MV_OK) << c.margins;
    if (c.lines) EXPECT_EQ(pi.linesPerPage, c.lines) << c.margins;
    EXPECT_LE(pi.leftX + pi.prWid, pi.dev.printWidth) << c.margins;
    i32 bottom = pi.topY + pi.rowhi * (i32)(pi.linesPerPage + (c.folios ? 1 : 0));
    EXPECT_LE(bottom, pi.dev.printHeight) << c.margins << (c.folios ? ", page number" : "");
    /* no more than a row is given up for the number */
    i32 oneMore = pi.topY + pi.rowhi * (i32)(pi.linesPerPage + (c.folios ? 2 : 1));
    EXPECT_GT(oneMore, std::min(pi.dev.printHeight, pi.topY + pi.prHi)) << c.margins;
  }
}

} // namespace

/* ---- The print job on the headless fake printer -------------------------- */

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <algorithm>

#include "base/ch_cfg.h"
#include "shell/ch_print.h"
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
    PrintForgetPrinterForTests();
  }
  void TearDown() override
  {
    PrintForgetPrinterForTests();
    CfgOptionHPAsStacks(MV_SET_FALSE);
    plat_headless_set_printer(nullptr);
    plat_headless_set_print_output("");
    *GetMirvakPrintSettings() = saved;
    WindowsTest::TearDown();
  }
  /* A sub-window holding pages pages of short lines, each line naming its
  ** page; the last line ends with a newline when asked. */
  Vindo *OpenPages(int pages, bool finalNewline = false)
  {
    Vindo *v = Open(0, "");
    EXPECT_NE(v, nullptr);
    EXPECT_EQ(GetLinesPerPageForPagination(v, &lines), MV_OK);
    EXPECT_GT(lines, 2u);
    std::string text;
    for (int p = 1; p <= pages; p++)
      for (u32 i = 0; i < lines; i++) text += "p" + std::to_string(p) + (p == 1 ? "" : std::string(p, '#')) + "\n";
    if (!finalNewline) text.pop_back();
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

TEST_F(PrintJob, AFinalNewlineAfterAFullPageStartsNoBlankPage)
{
  /* a text file's last line ends with a newline; after a full last page
  ** the empty row behind it is no page of its own */
  Vindo *v = OpenPages(3, true);
  struct {
    u32 first, last, copies;
    MVBool collate;
    int pages;
  } cases[] = {{1, 9999, 1, 1, 3}, {2, 9, 2, 0, 4}, {2, 9, 2, 1, 4}};
  for (auto &c : cases) {
    Choose(c.first, c.last, c.copies, c.collate);
    EXPECT_EQ(PrintOnPaper(v), MV_OK);
    EXPECT_EQ(PdfPages(), c.pages) << c.first << "-" << c.last << " x" << c.copies << (c.collate ? " collated" : "");
  }
  Choose(4, 9, 1, 1);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_PRT_PAGE_NUM);
  char text[400] = "";
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "The last page number is 3.");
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

/* The printing system takes the finished document and then never says it is
** done (a back end stuck on its spooler): Cancel in the progress dialog, or
** the end of the session, gives the program back at once, its window
** enabled and nothing reported. */
TEST_F(PrintJob, AStalledHandOverEndsAtCancelOrTheSessionsEnd)
{
  Vindo *v = OpenPages(2);
  PlatPrintProgressState st;
  Choose(1, 2, 1, 1);
  plat_headless_print_stall(3);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_CANCELED);
  EXPECT_FALSE(MirdowsPrinting());
  EXPECT_TRUE(plat_window_is_enabled(QiangOSWin(q)));
  plat_headless_print_progress(&st);
  EXPECT_FALSE(st.open);

  plat_headless_print_stall(-1); /* no Cancel comes: SIGTERM does */
  plat_session_watch(QiangOSWin(q));
  ASSERT_EQ(raise(SIGTERM), 0);
  Choose(1, 2, 1, 1);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_CANCELED);
  EXPECT_FALSE(MirdowsPrinting());
  EXPECT_TRUE(plat_window_is_enabled(QiangOSWin(q)));
  EXPECT_TRUE(plat_session_ending());
  plat_headless_print_stall(0);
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
  /* the acknowledgements are the program's own dialogs, answered by their
  ** keys like every other one, not a box of the desktop's */
  StartAnswering({13});
  EXPECT_EQ(DoPaginate(v), MV_OK);
  EXPECT_TRUE(DialogAnswersLeft().empty()) << "the page count came in no dialog of the program's own";
  StopAnswering();
  StartAnswering({27});
  Choose(5, 9, 1, 1);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_PRT_PAGE_NUM);
  EXPECT_TRUE(DialogAnswersLeft().empty()) << "the last page number came in no dialog of the program's own";
  StopAnswering();
}

/* The share of dark pixels in rows y0..y1 of a binary PGM (P5). */
double
DarkShare(const std::string &pgm, int y0, int y1)
{
  int w = 0, h = 0, max = 0, used = 0;
  if (sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3 || w <= 0) return -1;
  size_t at = (size_t)used + 1, dark = 0, all = 0;
  for (int y = std::max(0, y0); y <= y1 && y < h; y++)
    for (int x = 0; x < w; x++, all++)
      if (at + (size_t)y * w + x < pgm.size() && (unsigned char)pgm[at + (size_t)y * w + x] < 128) dark++;
  return all ? (double)dark / all : 0;
}

TEST_F(PrintJob, StackedRowsPrintTheirUpperHalf)
{
  CfgOptionHPAsStacks(MV_SET_TRUE);
  Vindo *v = Open(0, "");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  WjAppendStr(w, "{\xE4\xB8\xAD\xE6\x96\x87|zh\xC5\x8Dngw\xC3\xA9n} {\xE4\xB8\xAD|zh\xC5\x8Dng}\n");
  WjGoToTop(w);
  ASSERT_EQ(LAGet(w, 0), LAGet(w, 1)) << "the document's first row is a stacked pair";
  FoliosArePrinted(MV_SET_FALSE);
  Choose(1, 1, 1, 1);
  ASSERT_EQ(PrintOnPaper(v), MV_OK);
  MirvakPrintInfo pi{};
  pi.v = v;
  pi.w = w;
  ASSERT_EQ(GetPrinterAndPaperDimensions(&pi), MV_OK);
  pi.screenRowhi = VVDisco(v)->rowhi;
  pi.screenTextWidth = VVDisco(v)->textRightX - VVDisco(v)->textLeftX;
  ASSERT_EQ(GetScreenDependentDimensions(&pi), MV_OK);
  /* the page at the printer's own 72 dpi: both halves of the pair carry ink */
  RunOut("pdftoppm -r 72 -gray '" + pdf + "' '" + dir + "/st'");
  std::string page = MvTestReadFile(dir + "/st-1.pgm");
  ASSERT_FALSE(page.empty());
  int top = 72; /* one-inch margin, printable to the sheet's edge */
  EXPECT_GT(DarkShare(page, top, top + pi.rowhi - 1), 0.001) << "upper half";
  EXPECT_GT(DarkShare(page, top + pi.rowhi, top + 2 * pi.rowhi - 1), 0.001) << "lower half";
  EXPECT_EQ(DarkShare(page, top + 2 * pi.rowhi + 2, top + 6 * pi.rowhi), 0.0) << "nothing below";
}

TEST_F(PrintJob, ProgressDialogFollowsTheJob)
{
  Vindo *v = OpenPages(3);
  PlatPrintProgressState st;
  plat_headless_print_progress(&st);
  int opened = st.opened;
  Choose(1, 3, 1, 1);
  ASSERT_EQ(PrintOnPaper(v), MV_OK);
  plat_headless_print_progress(&st);
  EXPECT_EQ(st.opened, opened + 1);
  EXPECT_FALSE(st.open) << "closed when the job ends";
  EXPECT_STREQ(st.text, "Printing page 3...");
  EXPECT_EQ(st.percent, 100);
  /* Cancel pressed in it as page 1 ends: it closes, the job stops there */
  Choose(1, 3, 1, 1);
  plat_headless_print_stop_after(1);
  EXPECT_EQ(PrintOnPaper(v), MV_ERR_CANCELED);
  plat_headless_print_progress(&st);
  EXPECT_FALSE(st.open);
  EXPECT_STREQ(st.text, "Printing page 1...");
  EXPECT_TRUE(plat_window_is_enabled(QiangOSWin(q)));
}

TEST_F(PrintJob, QuickPageCountsMeasureOnceAndKeepTheSize)
{
  Vindo *v = OpenPages(1);
  PrintForgetPrinterForTests();
  plat_headless_set_printer(nullptr);
  EXPECT_EQ(GetLinesPerPageQuickly(v), 0u);
  /* a failure is not tried again until a measurement succeeds */
  plat_headless_set_printer(&kPrinter);
  EXPECT_EQ(GetLinesPerPageQuickly(v), 0u);
  ASSERT_EQ(DoPaginate(v), MV_OK);
  EXPECT_EQ(GetLinesPerPageQuickly(v), lines);
  /* the kept size serves without a printer; a wider sub-window gets more lines */
  plat_headless_set_printer(nullptr);
  EXPECT_EQ(GetLinesPerPageQuickly(v), lines);
  Size(1200, 400);
  EXPECT_GT(GetLinesPerPageQuickly(v), lines);
  /* and a fresh start with a printer measures it */
  PrintForgetPrinterForTests();
  plat_headless_set_printer(&kPrinter);
  EXPECT_GT(GetLinesPerPageQuickly(v), 0u);
}

/* New margins from the page setup change the page breaks on the screen at
** once: the printable size kept for them is measured again inside the new
** margins, as a print or Paginate would measure it. */
TEST_F(PrintJob, QuickPageCountsFollowTheMarginsOfThePageSetup)
{
  Vindo *v = OpenPages(1);
  SetPrintMarginsFromConfig("1 1 1 1 in");
  ASSERT_EQ(DoPaginate(v), MV_OK);
  ASSERT_EQ(GetLinesPerPageQuickly(v), lines);
  PlatPageSetup a{};
  for (auto &m : a.margin) snprintf(m, sizeof m, "%s", "2");
  a.folios = FoliosArePrinted(MV_ASK);
  a.pageBreaks = 1;
  plat_headless_script_page_setup(1, &a);
  DoPageSetup();
  u32 now = 0;
  ASSERT_EQ(GetLinesPerPageForPagination(v, &now), MV_OK);
  EXPECT_NE(now, lines);
  EXPECT_EQ(GetLinesPerPageQuickly(v), now) << "the screen's breaks kept the old margins";
}

TEST_F(PrintJob, PageSetupShowsAndTakesTheSettings)
{
  auto form = [](const char *l, const char *r, const char *t, const char *b, MVBool cm) {
    PlatPageSetup f{};
    snprintf(f.margin[0], sizeof f.margin[0], "%s", l);
    snprintf(f.margin[1], sizeof f.margin[1], "%s", r);
    snprintf(f.margin[2], sizeof f.margin[2], "%s", t);
    snprintf(f.margin[3], sizeof f.margin[3], "%s", b);
    f.centimeters = cm;
    return f;
  };
  struct {
    const char *option;   /* the margins before */
    const char *shown;    /* the left margin as the form shows it */
    PlatPageSetup answer;
    float want[4];        /* inches after OK */
    MVBool cm;
  } cases[] = {
      {"1 1 1 1 in", "1.000", form("2.54", "-1", "abc", "", 1), {1.0f, 1.0f, 1.0f, 1.0f}, 1},
      {"2.54 2.54 2.54 2.54 cm", "2.540", form("0.5", "0.25", "0", "1e1", 0), {0.5f, 0.25f, 0.0f, 10.0f}, 0},
      {"0.5 1 1 1 in", "0.500", form("5.08", "1", "1", "1", 1), {2.0f, 1 / 2.54f, 1 / 2.54f, 1 / 2.54f}, 1},
  };
  for (auto &c : cases) {
    SetPrintMarginsFromConfig(c.option);
    FoliosArePrinted(MV_SET_TRUE);
    PageBreaksAreShown(MV_SET_TRUE);
    ColorsArePrinted(MV_SET_FALSE);
    PlatPageSetup a = c.answer;
    a.folios = 0;
    a.pageBreaks = 0;
    a.color = 1;
    plat_headless_script_page_setup(1, &a);
    DoPageSetup();
    PlatPageSetup shown{};
    ASSERT_TRUE(plat_headless_last_page_setup(&shown));
    EXPECT_STREQ(shown.margin[0], c.shown) << c.option;
    EXPECT_TRUE(shown.folios && shown.pageBreaks && !shown.color) << c.option;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(GetMirvakPrintSettings()->printMargin[i], c.want[i], 1e-5) << c.option << " " << i;
    EXPECT_EQ(GetMirvakPrintSettings()->centimeters, c.cm) << c.option;
    EXPECT_FALSE(FoliosArePrinted(MV_ASK));
    EXPECT_FALSE(PageBreaksAreShown(MV_ASK));
    EXPECT_TRUE(ColorsArePrinted(MV_ASK));
  }
  /* Cancel changes nothing */
  SetPrintMarginsFromConfig("1 1 1 1 in");
  PlatPageSetup a = form("3", "3", "3", "3", 1);
  plat_headless_script_page_setup(0, &a);
  DoPageSetup();
  for (float m : GetMirvakPrintSettings()->printMargin) EXPECT_FLOAT_EQ(m, 1.0f);
  EXPECT_FALSE(GetMirvakPrintSettings()->centimeters);
}

} // namespace
