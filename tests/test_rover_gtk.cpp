/* The one-line edit dialogs on a real X display, opened, clicked and typed
** into through the X server as a user does (xdotool): the recent-searches
** menu drops from the edit box as wide as the box; the Find and search-text
** dialogs show the two search options as checkboxes that a click toggles;
** and the dialogs carry their own Edit and Options menu bar, reached with
** Alt+E, Alt+O, F10 and the mouse, above a drawn area of the dialog's own
** size. */
#include "windows_testutil.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/ch_cmd.h"
#include "draw/ch_disco.h"
#include "gtk_testutil.h"
#include "gtkmenu_testutil.h"
#include "plat_int.h"
#include "shell/ch_dilog.h"
#include "shell/ch_dilog_int.h"
#include "shell/ch_event.h"
#include "text/ch_find.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_sedit.h"
#include <gdk/gdkx.h> /* after the program's headers: Xlib's macros would clash with their names */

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
  if (GtkWidget *menu = ShownMenu()) {
    m->width = gtk_widget_get_allocated_width(menu);
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
  }
  return m->width < 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

/* The X window of one of our windows. */
std::string
Xid(PlatWindow *win)
{
  GtkWidget *top = GTK_WIDGET(plat_gtk_parent_window(win));
  return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top)));
}

/* The user gives win the focus and types keys (xdotool's names). */
void
Type(PlatWindow *win, const char *keys)
{
  std::string cmd = "xdotool windowfocus --sync " + Xid(win) + " key --clearmodifiers " + keys;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

/* The user types keys into whatever has the keyboard (an open menu). */
void
TypeOn(const char *keys)
{
  std::string cmd = std::string("xdotool key --clearmodifiers ") + keys;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

/* The user clicks at (x, y) of win's client area. */
void
Click(PlatWindow *win, int x, int y)
{
  MVRect r{};
  plat_window_get_client_rect(win, &r);
  ClickAtScreen(r.x + x, r.y + y);
}

std::string
EditorText(void)
{
  char buf[1024] = "";
  if (DialogActiveEditor()) SETextToBuffer(DialogActiveEditor(), buf, sizeof buf);
  return buf;
}

class RoverGtk : public GtkWindowsTest {
protected:
  void SetUp() override
  {
    GtkWindowsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    plat_set_menu_keys(KeyIsLeftToMenus); /* as the program starts: Alt+letter and F10 open the menus */
    CfgOptionSearchInclusive(MV_SET_TRUE);
    CfgOptionSearchRegex(MV_SET_FALSE);
  }
  void TearDown() override
  {
    if (IsSkipped()) return;
    if (GtkWidget *menu = ShownMenu()) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    DialogRestore();
    CfgOptionSearchRegex(MV_SET_FALSE);
    GtkWindowsTest::TearDown();
  }
  /* The main window on the screen with a document, as the user sees it. */
  void ShowDocument()
  {
    Vindo *v = Open(0, "ni3hao3 Beijing\n");
    ASSERT_NE(v, nullptr);
    /* a key that missed its menu is typed, not refused with a question */
    WjEditingIsEnabled(VVWenjian(v), MV_SET_TRUE);
    PlatWindow *win = QiangOSWin(q);
    plat_window_invalidate(win, nullptr);
    GdkPixbuf *shot = WaitUntilScreenShowsSurface(win, 0, 0, nullptr);
    ASSERT_NE(shot, nullptr) << "the main window never showed";
    g_object_unref(shot);
  }
  /* The user opens a dialog from the main window with keys, and, when the
  ** keys open a menu of the bar, then the key of its item (inMenu) once the
  ** menu shows the item's label; the dialog of the type wanted. */
  void OpenDialog(const char *keys, MVDialogType type, const char *item = nullptr, const char *inMenu = nullptr)
  {
    Type(QiangOSWin(q), keys);
    if (item) {
      ASSERT_TRUE(PumpUntil([&] { return ShownMenuWith(item) != nullptr; })) << keys << " opened no menu";
      TypeOn(inMenu);
    }
    ASSERT_TRUE(PumpUntil([&] { return DialogHasEditControl() && DialogType() == type; }))
        << keys << " opened no dialog of type " << type << " (" << DialogType() << ")";
  }
  /* What the screen shows of the dialog's client area, once it shows the
  ** dialog's drawing (the caller unrefs it). */
  GdkPixbuf *DialogOnScreen()
  {
    PlatWindow *win = MirvakDialogWindow();
    plat_window_invalidate(win, nullptr);
    return WaitUntilScreenShowsSurface(win, 0, 0, nullptr);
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

/* On a picture of a dialog: whether a pixel of the 15 x 15 square at (x, y)
** (its rim, or with inside its inner 11 x 11) differs from the background. */
bool
SquareShows(GdkPixbuf *shot, int x, int y, u32 background, bool inside)
{
  for (int dy = 0; dy < 15; dy++)
    for (int dx = 0; dx < 15; dx++) {
      bool inner = dx >= 2 && dx < 13 && dy >= 2 && dy < 13;
      if (inner == inside && PixbufPixel(shot, x + dx, y + dy) != background) return true;
    }
  return false;
}

/* The rightmost pixel left of xEnd in the row of text at y that differs
** from the background; -1 for none. */
int
RightEndOfText(GdkPixbuf *shot, int x0, int xEnd, int y, u32 background)
{
  for (int x = xEnd - 1; x >= x0; x--)
    for (int dy = 0; dy < 30; dy++)
      if (PixbufPixel(shot, x, y + dy) != background) return x;
  return -1;
}

/* Ctrl+F and Search > Search Files / Search Dictionaries: the dialog, its
** size, and the inclusive and "Regular expression" checkboxes on the row
** above the buttons (x 23 and the middle + 53, 31 pixels above the buttons),
** labelled 22 pixels to their right; a click on either switches its option
** and the box shows it, and with the regex option on the inclusive label
** says only what it still does. */
TEST_F(RoverGtk, SearchDialogsShowTheSearchOptionsAsCheckboxesThatAClickSwitches)
{
  ASSERT_NO_FATAL_FAILURE(ShowDocument());
  struct {
    const char *keys, *item, *inMenu;
    MVDialogType type;
    int height, buttonY;
  } dialogs[] = {
      {"ctrl+f", nullptr, nullptr, DIALOG_TYPE_FIND, 200, 160},
      {"alt+s", "_Search Files...", "s", DIALOG_TYPE_SEARCH_TEXT, 155, 113},
      {"alt+s", "Search _Dictionaries...", "d", DIALOG_TYPE_SEARCH_TEXT, 185, 143}, /* with its second line */
  };
  for (const auto &d : dialogs) {
    SCOPED_TRACE(d.item ? d.item : d.keys);
    CfgOptionSearchInclusive(MV_SET_TRUE);
    CfgOptionSearchRegex(MV_SET_FALSE);
    ASSERT_NO_FATAL_FAILURE(OpenDialog(d.keys, d.type, d.item, d.inMenu));
    PlatWindow *win = MirvakDialogWindow();
    MVRect client{};
    ASSERT_TRUE(PumpUntil([&] {
      plat_window_get_client_rect(win, &client);
      return client.w == 800 && client.h == d.height;
    })) << "the drawn area is " << client.w << " x " << client.h;
    const int y = d.buttonY - 31, regexX = 800 / 2 + 53;
    GdkPixbuf *shot = DialogOnScreen();
    ASSERT_NE(shot, nullptr);
    const u32 bg = PixbufPixel(shot, 800 - 8, y + 7); /* right of everything on that row */
    EXPECT_TRUE(SquareShows(shot, 23, y, bg, false)) << "no inclusive checkbox";
    EXPECT_TRUE(SquareShows(shot, 23, y, bg, true)) << "the inclusive option is on";
    EXPECT_TRUE(SquareShows(shot, regexX, y, bg, false)) << "no regex checkbox";
    EXPECT_FALSE(SquareShows(shot, regexX, y, bg, true)) << "the regex option is off";
    Disco *D = DialogDisco();
    const int fullEnd = RightEndOfText(shot, 23 + 22, regexX, y - 7, bg);
    EXPECT_NEAR(fullEnd, 23 + 22 + PixelsWide(D, SearchInclusiveLabelString()), 4) << "the inclusive label";
    EXPECT_NEAR(RightEndOfText(shot, regexX + 22, 800 - 16, y - 7, bg),
                regexX + 22 + PixelsWide(D, "Regular expression"), 4)
        << "the regex label";
    g_object_unref(shot);

    /* a click in each box */
    Click(win, 23 + 7, y + 7);
    EXPECT_TRUE(PumpUntil([] { return !CfgOptionSearchInclusive(MV_ASK); })) << "the inclusive box switched nothing";
    Click(win, regexX + 7, y + 7);
    EXPECT_TRUE(PumpUntil([] { return CfgOptionSearchRegex(MV_ASK) != 0; })) << "the regex box switched nothing";
    shot = DialogOnScreen();
    ASSERT_NE(shot, nullptr);
    EXPECT_FALSE(SquareShows(shot, 23, y, bg, true)) << "the inclusive box still shows it on";
    EXPECT_TRUE(SquareShows(shot, regexX, y, bg, true)) << "the regex box does not show it on";
    const int shortEnd = RightEndOfText(shot, 23 + 22, regexX, y - 7, bg);
    EXPECT_NEAR(shortEnd, 23 + 22 + PixelsWide(D, "Capital=small (XYZ=xyz)"), 4) << "the label with regex on";
    EXPECT_LT(shortEnd, fullEnd);
    g_object_unref(shot);
    /* a press in a box released outside it changes nothing */
    MVRect r{};
    plat_window_get_client_rect(win, &r);
    char cmd[160];
    snprintf(cmd, sizeof cmd, "xdotool mousemove --sync %d %d mousedown 1 mousemove --sync %d %d mouseup 1",
             r.x + 30, r.y + y + 7, r.x + 30, r.y + y + 40);
    ASSERT_EQ(system(cmd), 0);
    Type(win, "x"); /* typed after the release: once it is in the box, the release has been handled */
    EXPECT_TRUE(PumpUntil([] { return EditorText().find('x') != std::string::npos; }));
    EXPECT_FALSE(CfgOptionSearchInclusive(MV_ASK)) << "a release outside the box switched it";
    DialogSimulateEscKey();
    ASSERT_FALSE(DialogExists());
  }
}

/* The Find dialog's own menu bar: Edit and Options, opened with Alt+E,
** Alt+O, F10 and a click, with the commands going to the box being edited
** and the Options checks set as the menu opens; the bar sits above the
** dialog's drawn area, which keeps its 800 x 200. */
TEST_F(RoverGtk, FindDialogHasItsOwnEditAndOptionsMenuBar)
{
  ASSERT_NO_FATAL_FAILURE(ShowDocument());
  ASSERT_EQ(SetSearchString("ni3hao3"), MV_OK);
  ASSERT_NO_FATAL_FAILURE(OpenDialog("ctrl+f", DIALOG_TYPE_FIND));
  PlatWindow *win = MirvakDialogWindow();
  ASSERT_TRUE(PumpUntil([] { return MenuBarOf(MirvakDialogWindow()) != nullptr && gtk_widget_get_allocated_height(MenuBarOf(MirvakDialogWindow())) > 1; }))
      << "the dialog has no menu bar";
  MVRect client{}, frame{};
  EXPECT_TRUE(PumpUntil([&] {
    plat_window_get_client_rect(win, &client);
    return client.w == 800 && client.h == 200;
  })) << "the drawn area is " << client.w << " x " << client.h;
  plat_window_get_frame_rect(win, &frame);
  EXPECT_GE(frame.h, 200 + gtk_widget_get_allocated_height(MenuBarOf(MirvakDialogWindow()))) << "the bar is outside the drawn area";
  EXPECT_EQ(EditorText(), "ni3hao3");

  /* Alt+E, then A: Select All in the Find box, whose text the End key left
  ** unselected, so that the menu offered no Cut, Copy or Clear */
  Type(win, "End");
  ASSERT_TRUE(PumpUntil([] { return SEHighlightLength(DialogActiveEditor()) == 0; }));
  Type(win, "alt+e");
  ASSERT_TRUE(PumpUntil([] { return ShownMenuWith("Select _All") != nullptr; })) << "Alt+E opened no Edit menu";
  GtkWidget *edit = ShownMenu();
  for (const char *label : {"_Undo", "Cut", "_Copy", "_Paste", "Clear", "Select _All"})
    EXPECT_NE(MenuItem(edit, label), nullptr) << label;
  for (const char *label : {"Cut", "_Copy", "Clear"})
    EXPECT_FALSE(gtk_widget_get_sensitive(MenuItem(edit, label))) << label;
  EXPECT_NE(MenuItem(edit, "Conver", true), nullptr); /* its text names the special key when that converts */
  TypeOn("a");
  EXPECT_TRUE(PumpUntil([] { return SEHighlightLength(DialogActiveEditor()) == 7; })) << "Select All selected nothing";

  /* F10 opens the bar's first menu, which offers Cut, Copy and Clear for
  ** the selection now */
  GtkWidget *bar = MenuBarOf(MirvakDialogWindow());
  auto closed = [bar] { return ShownMenu() == nullptr && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar)) == nullptr; };
  Type(win, "F10");
  ASSERT_TRUE(PumpUntil([] { return ShownMenuWith("Select _All") != nullptr; })) << "F10 opened nothing";
  for (const char *label : {"Cut", "_Copy", "Clear"})
    EXPECT_TRUE(gtk_widget_get_sensitive(MenuItem(ShownMenu(), label))) << label;
  TypeOn("Down a"); /* into the menu, then Select All's letter */
  ASSERT_TRUE(PumpUntil(closed)) << "the menu stayed open";

  /* Alt+O: the checks show the options as they are; S switches Simple Form
  ** Characters; opened again, the checks follow the options */
  CfgOptionSimpleForm(MV_SET_TRUE);
  CfgOptionDigitTone(MV_SET_FALSE);
  Type(win, "alt+o");
  ASSERT_TRUE(PumpUntil([] { return ShownMenuWith("_Simple Form Characters") != nullptr; })) << "Alt+O opened nothing";
  GtkWidget *options = ShownMenu();
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(MenuItem(options, "_Simple Form Characters"))));
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(MenuItem(options, "Typing _1-4 Adds Tone Marks"))));
  EXPECT_NE(MenuItem(options, "Special", true), nullptr);
  TypeOn("s");
  EXPECT_TRUE(PumpUntil([&] { return !CfgOptionSimpleForm(MV_ASK) && closed(); }))
      << "S in the Options menu did not switch Simple Form Characters";
  CfgOptionDigitTone(MV_SET_TRUE);
  Type(win, "alt+o");
  ASSERT_TRUE(PumpUntil([] { return ShownMenuWith("_Simple Form Characters") != nullptr; })) << "Alt+O opened nothing";
  options = ShownMenu();
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(MenuItem(options, "_Simple Form Characters"))));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(MenuItem(options, "Typing _1-4 Adds Tone Marks"))));
  TypeOn("s");
  ASSERT_TRUE(PumpUntil([&] { return CfgOptionSimpleForm(MV_ASK) && closed(); }));

  /* the mouse: Edit on the bar, then Clear deletes the selected text; the
  ** dialog stays open. The button goes down on Edit and up on Clear, where
  ** GTK chooses Clear when it was held half a second or more (as it may be
  ** on a busy machine, whatever xdotool meant) and else leaves the menu up
  ** for a click on it: a click on Edit itself would close the menu again
  ** when held that long. */
  GList *tops = gtk_container_get_children(GTK_CONTAINER(bar));
  ASSERT_EQ(g_list_length(tops), 2u);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(tops->data)), "_Edit");
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(tops->next->data)), "_Options");
  MouseAtWidget(GTK_WIDGET(tops->data), "mousedown 1");
  g_list_free(tops);
  ASSERT_TRUE(PumpUntil([] { return ShownMenuWith("Clear") != nullptr; })) << "a press on Edit opened nothing";
  GtkWidget *clear = MenuItem(ShownMenu(), "Clear");
  EXPECT_TRUE(gtk_widget_get_sensitive(clear)) << "Clear is offered for the selection";
  MouseAtWidget(clear, "mouseup 1");
  XSync(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), False); /* the release is ours to read */
  ASSERT_TRUE(PumpUntil([] { return !gtk_events_pending(); }));
  if (!EditorText().empty() && ShownMenuWith("Clear") != nullptr) ClickWidget(clear);
  EXPECT_TRUE(PumpUntil([] { return EditorText().empty(); })) << "Clear left " << EditorText();
  EXPECT_TRUE(DialogHasEditControl());
  CfgOptionDigitTone(MV_SET_FALSE);
}


/* A click on a menu of a bar held half a second by the user of a busy
** program: the press and the release both wait when the program reads them.
** The menus set their items as they open, reading the clipboard (Edit) or
** refilling a recent-files list (File): the main window's File and Edit,
** then the Find dialog's Edit and Options. Each opens and closes again (a
** click held that long on the bar), and the program goes on. */
TEST_F(RoverGtk, AMenuClickedWhileTheProgramIsBusyOpensAndCloses)
{
  ASSERT_NO_FATAL_FAILURE(ShowDocument());
  auto clickEachHeld = [](GtkWidget *bar, std::vector<int> positions) {
    GList *tops = gtk_container_get_children(GTK_CONTAINER(bar));
    for (int at : positions) {
      GtkWidget *head = GTK_WIDGET(g_list_nth_data(tops, (guint)at));
      ASSERT_NE(head, nullptr);
      SCOPED_TRACE(gtk_menu_item_get_label(GTK_MENU_ITEM(head)));
      MouseAtWidget(head, "mousedown 1 sleep 0.6 mouseup 1");
      XSync(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), False); /* both are ours to read */
      ASSERT_TRUE(PumpUntil([] { return !gtk_events_pending(); }));
      if (GtkWidget *menu = ShownMenu()) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
      ASSERT_TRUE(PumpUntil([bar] { return ShownMenu() == nullptr && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar)) == nullptr; }));
    }
    g_list_free(tops);
  };
  GtkWidget *mainBar = MenuBarOf(QiangOSWin(q));
  ASSERT_NE(mainBar, nullptr);
  ASSERT_NO_FATAL_FAILURE(clickEachHeld(mainBar, {0, 1}));
  ASSERT_NO_FATAL_FAILURE(OpenDialog("ctrl+f", DIALOG_TYPE_FIND));
  ASSERT_TRUE(PumpUntil([] { return MenuBarOf(MirvakDialogWindow()) != nullptr && gtk_widget_get_allocated_height(MenuBarOf(MirvakDialogWindow())) > 1; }))
      << "the dialog has no menu bar";
  ASSERT_NO_FATAL_FAILURE(clickEachHeld(MenuBarOf(MirvakDialogWindow()), {0, 1}));
  EXPECT_TRUE(DialogHasEditControl());
}

} // namespace
