/* Which main window is active, as GTK's focus events tell it (under an X
** server): the current sub-window's titlebar is drawn active only while its
** main window has the focus. A file chosen in the desktop's Open dialog is
** read behind a progress dialog that is not shown yet; the focus comes back
** to the main window while that dialog exists, and the main window must
** still learn that it is active again, or no titlebar is ever drawn active
** until the user clicks another program and comes back. */
#include "windows_testutil.h"

#include <gtk/gtk.h>

#include "gtk_testutil.h"
#include "shell/ch_dilog.h"

namespace {

class ActivateGtk : public GtkWindowsTest {
protected:
  void TearDown() override
  {
    if (IsSkipped()) return;
    DialogRestore();
    GtkWindowsTest::TearDown();
  }
  /* The focus arriving at or leaving the main window's top level, as the X
  ** server reports it through GDK. */
  void Focus(bool in)
  {
    GtkWidget *top = nullptr;
    GList *all = gtk_window_list_toplevels();
    for (GList *l = all; l != nullptr; l = l->next)
      if (gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
          g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Mirvak Dialog") != 0)
        top = GTK_WIDGET(l->data);
    g_list_free(all);
    ASSERT_NE(top, nullptr);
    GdkEvent *e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = (GdkWindow *)g_object_ref(gtk_widget_get_window(top));
    e->focus_change.in = in ? TRUE : FALSE;
    e->focus_change.send_event = TRUE;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gdk_event_put(e);
    gdk_event_free(e);
  }
};

TEST_F(ActivateGtk, FocusRegainedWhileAHiddenProgressDialogExistsStillActivates)
{
  Vindo *v = Open(0, "text\n", "file.txt");
  ASSERT_NE(v, nullptr);
  PlatWindow *win = QiangOSWin(q);
  Focus(true);
  ASSERT_TRUE(PumpUntil([&] { return QiangIsActiveOSWin(q, MV_ASK) != 0; }));
  /* the Open dialog takes the focus */
  Focus(false);
  ASSERT_TRUE(PumpUntil([&] { return QiangIsActiveOSWin(q, MV_ASK) == 0; }));
  /* the chosen file is read behind a progress dialog, still hidden, when the
  ** focus comes back */
  DialogProgressOpenV(v, "Reading...");
  ASSERT_TRUE(DialogExists());
  Focus(true);
  ASSERT_TRUE(PumpUntil([&] { return plat_active_window() == win; }));
  PumpAndUpdate(win);
  DialogProgressClose();
  PumpAndUpdate(win);
  EXPECT_TRUE(QiangIsActiveOSWin(q, MV_ASK));
  /* and it goes inactive again when the focus leaves with a dialog open */
  DialogProgressOpenV(v, "Reading...");
  Focus(false);
  ASSERT_TRUE(PumpUntil([&] { return plat_active_window() != win; }));
  PumpAndUpdate(win);
  DialogProgressClose();
  EXPECT_FALSE(QiangIsActiveOSWin(q, MV_ASK));
}

} // namespace
