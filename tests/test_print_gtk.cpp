/* Printing on the GTK back end (under xvfb-run): the print operation
** exports a PDF with as many pages as Paginate announces. */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw/ch_print.h"
#include "windows_testutil.h"

namespace {

class PrintGtk : public WindowsTest {
protected:
  MVBool WantHeadless() override
  {
    unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
    return 0;
  }
  void TearDown() override
  {
    plat_gtk_print_export_to(nullptr);
    WindowsTest::TearDown();
  }
};

TEST_F(PrintGtk, ExportedPdfHasThePagesPaginateAnnounced)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  Vindo *v = Open(0, "");
  ASSERT_NE(v, nullptr);
  u32 lines = 0;
  if (GetLinesPerPageForPagination(v, &lines) == MV_ERR_PRT_ENUM_ZERO) GTEST_SKIP() << "GTK lists no printer";
  ASSERT_GT(lines, 2u);
  std::string text;
  for (u32 i = 0; i < 2 * lines + 1; i++) text += "row " + std::to_string(i) + "\n";
  Wenjian *w = VVWenjian(v);
  WjAppendStr(w, text.c_str());
  WjGoToTop(w);
  std::string pdf = dir + "/gtk.pdf";
  plat_gtk_print_export_to(pdf.c_str());
  ASSERT_EQ(PrintOnPaper(v), MV_OK);
  std::string info;
  FILE *p = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[2048];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) info.append(buf, n);
  pclose(p);
  size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  /* 2 x lines + 1 rows, the last one empty after the final newline: 3 pages */
  EXPECT_EQ(atoi(info.c_str() + at + 6), 3);
}

} // namespace
