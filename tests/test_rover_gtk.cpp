/* The recent-searches menu of a one-line edit dialog on a real X display:
** it drops from the edit box as wide as the box, whatever the length of the
** searches it lists, so that it reads as the box's own list. */
#include "windows_testutil.h"

#include <gtk/gtk.h>

#include "base/ch_cmd.h"
#include "gtk_testutil.h"
#include "shell/ch_dilog.h"
#include "shell/ch_dilog_int.h"
#include "text/ch_recent_stuff.h"

namespace {

void
Ignore(MVStatus, const char *, void *)
{
}

/* The width of the popup menu once it is on the screen; the menu is then
** closed as Esc closes it. */
struct Measured {
  int width = -1;
};

gboolean
MeasureMenu(gpointer data)
{
  Measured *m = (Measured *)data;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l != nullptr; l = l->next) {
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(l->data));
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child) &&
        gtk_widget_get_allocated_width(child) > 1) {
      m->width = gtk_widget_get_allocated_width(child);
      gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
  }
  g_list_free(all);
  return m->width < 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

class RoverGtk : public GtkWindowsTest {
protected:
  void TearDown() override
  {
    if (IsSkipped()) return;
    DialogRestore();
    GtkWindowsTest::TearDown();
  }
};

TEST_F(RoverGtk, RecentSearchesMenuIsAsWideAsTheEditBox)
{
  InsertRecentSearch("ni3hao3", 0);
  InsertRecentSearch("good", 0);
  static RoverDialog rover;
  RoverInitialize(&rover);
  rover.prompt = "Look up word:";
  rover.lookup = 1;
  rover.callback = Ignore;
  RoverEdit(&rover);
  MirvakDialog *dog = &theOnlyMirvakDialog;
  ASSERT_NE(dog->osWin, nullptr);
  ASSERT_TRUE(dog->hasRecentMenu);
  ASSERT_GT(dog->edWidth, 200); /* far wider than "Clear Menu" or either search */
  PumpAndUpdate(dog->osWin);
  Measured m;
  guint timer = g_timeout_add(10, MeasureMenu, &m);
  DialogSimulateKey(MV_KEY_RECENT_SEARCHES); /* returns once the menu is closed */
  if (m.width < 0) g_source_remove(timer);
  EXPECT_EQ(m.width, dog->edWidth);
}

} // namespace
