/* Printing on the GTK back end (under xvfb-run): the print operation
** exports a PDF with as many pages as Paginate announces. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "shell/ch_print.h"
#include "gtk_testutil.h"
#include "windows_testutil.h"

namespace {

/* The widgets of a dialog, depth first. */
void
Collect(GtkWidget *w, gpointer data)
{
  ((std::vector<GtkWidget *> *)data)->push_back(w);
  if (GTK_IS_CONTAINER(w)) gtk_container_forall(GTK_CONTAINER(w), Collect, data);
}

/* Answers the page setup once it shows: notes the left margin shown, types
** 2.54 there, chooses centimetres, clears the page number box and accepts. */
gboolean
AnswerPageSetup(gpointer data)
{
  std::string *shown = (std::string *)data;
  GList *tops = gtk_window_list_toplevels();
  gboolean again = G_SOURCE_CONTINUE;
  for (GList *l = tops; l != nullptr; l = l->next) {
    GtkWidget *d = GTK_WIDGET(l->data);
    const char *title = GTK_IS_WINDOW(d) ? gtk_window_get_title(GTK_WINDOW(d)) : nullptr;
    if (!GTK_IS_DIALOG(d) || !gtk_widget_get_visible(d) || title == nullptr || strcmp(title, "Mirvak Page Setup") != 0)
      continue;
    std::vector<GtkWidget *> all;
    gtk_container_forall(GTK_CONTAINER(d), Collect, &all);
    for (GtkWidget *w : all) {
      if (GTK_IS_ENTRY(w) && strcmp(gtk_widget_get_name(w), "Left:") == 0) {
        *shown = gtk_entry_get_text(GTK_ENTRY(w));
        gtk_entry_set_text(GTK_ENTRY(w), "2.54");
      } else if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) {
        std::string label = gtk_button_get_label(GTK_BUTTON(w));
        if (label == "Centimeters") gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
        if (label == "Print page number (bottom center)") gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), FALSE);
      }
    }
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    again = G_SOURCE_REMOVE;
    break;
  }
  g_list_free(tops);
  return again;
}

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

TEST_F(PrintGtk, PageSetupFormTakesWhatWasTyped)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  MirvakPrintSettings saved = *GetMirvakPrintSettings();
  SetPrintMarginsFromConfig("0.5 1 1 1 in");
  FoliosArePrinted(MV_SET_TRUE);
  std::string shown;
  guint answer = g_timeout_add(20, AnswerPageSetup, &shown);
  DoPageSetup();
  if (shown.empty()) g_source_remove(answer);
  EXPECT_EQ(shown, "0.500");
  EXPECT_NEAR(GetMirvakPrintSettings()->printMargin[0], 1.0, 1e-5);
  EXPECT_NEAR(GetMirvakPrintSettings()->printMargin[1], 1 / 2.54, 1e-5) << "1 read in the unit chosen";
  EXPECT_TRUE(GetMirvakPrintSettings()->centimeters);
  EXPECT_FALSE(FoliosArePrinted(MV_ASK));
  *GetMirvakPrintSettings() = saved;
}

} // namespace
