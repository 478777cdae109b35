/* A menu bar in the GTK back end on a real X display (run under xvfb-run;
** skipped without a display): the bar above the drawing area leaves the
** client area its size, the widgets follow the model, opening a menu asks the
** program first, and a choice arrives as one menu command. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtk_testutil.h"
#include "plat.h"
#include "shell/ch_event.h"

namespace {

std::vector<PlatMsg> got;

intptr_t
Proc(PlatWindow *, PlatMsg *m)
{
  PlatMsg c = *m;
  c.text = nullptr;
  got.push_back(c);
  return 0;
}

/* The child of the given type (a GtkMenuBar, the GtkDrawingArea) in the box
** of the window titled title, or null. */
GtkWidget *
ChildOf(const char *title, GType type)
{
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l && !found; l = l->next) {
    const char *t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t == nullptr || strcmp(t, title) != 0) continue;
    GtkWidget *box = gtk_bin_get_child(GTK_BIN(l->data));
    GList *kids = GTK_IS_CONTAINER(box) ? gtk_container_get_children(GTK_CONTAINER(box)) : nullptr;
    for (GList *k = kids; k; k = k->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(k->data, type)) found = GTK_WIDGET(k->data);
    g_list_free(kids);
  }
  g_list_free(all);
  return found;
}

GtkWidget *
MenuBarOf(const char *title)
{
  return ChildOf(title, GTK_TYPE_MENU_BAR);
}

GtkWidget *
NthChild(GtkWidget *shell, int n)
{
  GList *kids = gtk_container_get_children(GTK_CONTAINER(shell));
  GtkWidget *w = (GtkWidget *)g_list_nth_data(kids, (guint)n);
  g_list_free(kids);
  return w;
}

const PlatMenuItem fileItems[] = {{"&New\tCtrl+N", 1, 0, nullptr},
                                  {nullptr, 0, PLAT_MENU_SEPARATOR, nullptr},
                                  {"R&&D notes", 2, PLAT_MENU_CHECKABLE, nullptr},
                                  {nullptr, 0, 0, nullptr}};
const PlatMenuItem bar[] = {{"&File", 0xF000, 0, fileItems}, {"&Help", 0xF001, 0, fileItems}, {nullptr, 0, 0, nullptr}};

TEST(MenusGtk, BarAboveTheClientAreaFollowsTheModelAndPostsChoices)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  PlatWindowSpec spec = {"Mirvak menu test", 40, 40, 240, 160, nullptr, 0, Proc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(plat_menubar_set(win, bar), MV_OK);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  ASSERT_EQ(plat_window_move(win, 60, 60, 240, 160, 0), MV_OK);
  MVRect cr = {};
  /* the client area is the drawing area alone: the bar comes on top of it */
  EXPECT_TRUE(PumpUntil([&] {
    plat_window_get_client_rect(win, &cr);
    GtkWidget *b = MenuBarOf("Mirvak menu test");
    return b && gtk_widget_get_allocated_height(b) > 1 && cr.w == 240 && cr.h == 160;
  })) << cr.w << "x" << cr.h;

  GtkWidget *menubar = MenuBarOf("Mirvak menu test");
  ASSERT_NE(menubar, nullptr);
  GtkWidget *file = NthChild(menubar, 0);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(file)), "_File");
  GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(file));
  ASSERT_NE(menu, nullptr);
  GtkWidget *notes = NthChild(menu, 2);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(notes)), "R&D notes"); /* "&&" shows one "&" */
  ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(notes));

  /* changes of the model reach the widgets, and a check set by the program
  ** is no choice */
  got.clear();
  EXPECT_TRUE(plat_menu_check(win, 2, 1));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(notes)));
  EXPECT_TRUE(plat_menu_set_text(win, 1, "&Brand New\tCtrl+N"));
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(NthChild(menu, 0))), "_Brand New");
  EXPECT_TRUE(plat_menu_enable(win, 1, 0));
  EXPECT_FALSE(gtk_widget_get_sensitive(NthChild(menu, 0)));
  EXPECT_TRUE(plat_menubar_enable_top(win, 1, 0));
  EXPECT_FALSE(gtk_widget_get_sensitive(NthChild(menubar, 1)));
  plat_menubar_enable_top(win, 1, 1);

  /* a menu opening asks the program, with its position and identifier, once
  ** GTK is done with the event that showed it */
  gtk_widget_show(menu);
  auto asked = [] {
    for (auto &m : got)
      if (m.kind == PM_MENUOPEN && m.wparam == 0 && m.lparam == 0xF000) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(asked));
  gtk_widget_hide(menu);

  /* refilling a submenu rebuilds its widgets */
  const PlatMenuItem recent[] = {{"one", 257, 0, nullptr}, {nullptr, 0, 0, nullptr}};
  EXPECT_EQ(plat_menu_fill(win, 0xF001, recent), MV_OK);
  GtkWidget *help = gtk_menu_item_get_submenu(GTK_MENU_ITEM(NthChild(menubar, 1)));
  GList *kids = gtk_container_get_children(GTK_CONTAINER(help));
  EXPECT_EQ(g_list_length(kids), 1u);
  g_list_free(kids);

  /* a choice: one menu command; a grayed item gives none */
  got.clear();
  gtk_menu_item_activate(GTK_MENU_ITEM(NthChild(help, 0)));
  plat_menu_enable(win, 1, 0);
  gtk_menu_item_activate(GTK_MENU_ITEM(NthChild(menu, 0)));
  std::vector<u32> commands;
  PumpUntil([&] {
    commands.clear();
    for (auto &m : got)
      if (m.kind == PM_COMMAND) commands.push_back(m.command);
    return !commands.empty();
  });
  plat_sleep_ms(50);
  PumpUntil([] { return true; });
  commands.clear();
  for (auto &m : got)
    if (m.kind == PM_COMMAND) commands.push_back(m.command);
  EXPECT_EQ(commands, std::vector<u32>{257});

  plat_window_destroy(win);
  EXPECT_FALSE(plat_menubar_exists(win));
  plat_shutdown();
}

/* A check item chosen keeps the mark the program gives it: GTK flips a
** check item's mark by itself when it is chosen, but the choice may be
** refused (a question cancelled), and the next refresh, which finds the
** model unchanged, must not leave the flipped mark showing. */
TEST(MenusGtk, AChosenCheckItemShowsTheProgramsMarkNotItsOwnFlip)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  PlatWindowSpec spec = {"Mirvak check test", 40, 40, 240, 160, nullptr, 0, Proc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(plat_menubar_set(win, bar), MV_OK);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  GtkWidget *menubar = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (menubar = MenuBarOf("Mirvak check test")) != nullptr; }));
  GtkWidget *notes = NthChild(gtk_menu_item_get_submenu(GTK_MENU_ITEM(NthChild(menubar, 0))), 2);
  ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(notes));
  for (MVBool mark : {0, 1}) {
    plat_menu_check(win, 2, mark);
    got.clear();
    gtk_menu_item_activate(GTK_MENU_ITEM(notes));
    ASSERT_TRUE(PumpUntil([&] {
      for (auto &m : got)
        if (m.kind == PM_COMMAND && m.command == 2) return true;
      return false;
    }));
    /* the program leaves its mark as it was: so does the widget */
    plat_menu_check(win, 2, mark);
    EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(notes)), mark ? TRUE : FALSE) << "mark " << mark;
    /* and a change the program makes still shows */
    plat_menu_check(win, 2, !mark);
    EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(notes)), mark ? FALSE : TRUE) << "mark " << mark;
  }
  plat_window_destroy(win);
  plat_shutdown();
}

/* Shown and never moved, with no window manager to send a configure event
** (as under Xvfb), the client area is the drawing area below the bar from
** the first show: its place and its height, not the whole window's. A
** client area taller than the drawing area put the look-up pane's last row
** below the window's edge, and the pointer 25 pixels off. */
TEST(MenusGtk, ClientAreaIsTheDrawingAreaFromTheFirstShow)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  const char *title = "Mirvak first show";
  PlatWindowSpec spec = {title, 40, 40, 240, 160, nullptr, 0, Proc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(plat_menubar_set(win, bar), MV_OK);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  GtkWidget *area = nullptr, *menubar = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    area = ChildOf(title, GTK_TYPE_DRAWING_AREA);
    menubar = MenuBarOf(title);
    return area && menubar && gtk_widget_get_realized(area) && gtk_widget_get_allocated_height(menubar) > 1;
  }));
  GtkWidget *top = gtk_widget_get_toplevel(area);
  gint ox = 0, oy = 0, ax = 0, ay = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  ASSERT_TRUE(gtk_widget_translate_coordinates(area, top, 0, 0, &ax, &ay));
  ASSERT_GT(ay, 0); /* the bar is above the area */
  MVRect cr = {};
  plat_window_get_client_rect(win, &cr);
  EXPECT_EQ(cr.w, gtk_widget_get_allocated_width(area));
  EXPECT_EQ(cr.h, gtk_widget_get_allocated_height(area));
  EXPECT_EQ(cr.x, ox + ax);
  EXPECT_EQ(cr.y, oy + ay);
  EXPECT_EQ(plat_window_surface(win)->height, cr.h);
  plat_window_destroy(win);
  plat_shutdown();
}

/* The bar's menus open from the keyboard as in any GTK program: Alt and a
** menu's letter opens that menu, F10 the first; Alt+Left (back) stays the
** program's and opens nothing. Once every key went to the program alone. */
TEST(MenusGtk, AltLetterAndF10OpenTheMenusAndTheProgramKeepsItsOwnKeys)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  plat_set_menu_keys(KeyIsLeftToMenus); /* as the program starts */
  const char *title = "Mirvak menu keys";
  PlatWindowSpec spec = {title, 40, 40, 240, 160, nullptr, 0, Proc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(plat_menubar_set(win, bar), MV_OK);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  GtkWidget *menubar = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    menubar = MenuBarOf(title);
    return menubar && gtk_widget_get_mapped(menubar) && gtk_widget_get_allocated_height(menubar) > 1;
  }));
  GdkWindow *gdkWin = gtk_widget_get_window(gtk_widget_get_toplevel(menubar));
  GtkWidget *file = gtk_menu_item_get_submenu(GTK_MENU_ITEM(NthChild(menubar, 0)));
  GtkWidget *help = gtk_menu_item_get_submenu(GTK_MENU_ITEM(NthChild(menubar, 1)));
  /* real key presses from the X server, into the window given the focus */
  std::string focus = "xdotool windowfocus --sync " + std::to_string(gdk_x11_window_get_xid(gdkWin)) + " key ";
  auto press = [&](const char *keys) {
    got.clear();
    ASSERT_EQ(system((focus + keys).c_str()), 0) << keys;
  };
  auto close = [&] {
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menubar));
    PumpUntil([&] { return !gtk_widget_get_mapped(file) && !gtk_widget_get_mapped(help); });
  };
  auto keyDowns = [&] {
    int n = 0;
    for (auto &m : got) n += m.kind == PM_KEYDOWN && m.key != PLAT_KEY_ALT;
    return n;
  };

  press("alt+h");
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(help); })) << "Alt+H opened no menu";
  EXPECT_EQ(keyDowns(), 0) << "a key the menus took is not the program's too";
  close();
  press("F10");
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(file) || gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menubar)); }))
      << "F10 opened no menu";
  close();

  /* Alt+Left reaches the program, and no menu opens */
  press("alt+Left");
  bool down = false, up = false;
  EXPECT_TRUE(PumpUntil([&] {
    for (auto &m : got) {
      down |= m.kind == PM_KEYDOWN && m.key == PLAT_KEY_LEFT && (m.mods & PLAT_MOD_ALT);
      up |= m.kind == PM_KEYUP && m.key == PLAT_KEY_LEFT;
    }
    return down && up;
  }));
  EXPECT_FALSE(gtk_widget_get_mapped(file) || gtk_widget_get_mapped(help));
  EXPECT_EQ(gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menubar)), nullptr);

  /* a choice made with Shift held carries Shift, also when Shift went down
  ** while the open menu held the keyboard, so that no key event of it came
  ** to the window (an Open Recent entry then offers its removal) */
  press("alt+f");
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(file); })) << "Alt+F opened no menu";
  got.clear();
  ASSERT_EQ(system("xdotool keydown shift"), 0);
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gtk_menu_item_activate(GTK_MENU_ITEM(NthChild(file, 0)));
  const PlatMsg *chosen = nullptr;
  EXPECT_TRUE(PumpUntil([&] {
    for (auto &m : got)
      if (m.kind == PM_COMMAND) chosen = &m;
    return chosen != nullptr;
  }));
  EXPECT_EQ(system("xdotool keyup shift"), 0);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->command, 1u);
  EXPECT_TRUE(chosen->mods & PLAT_MOD_SHIFT) << "the choice lost the Shift held";
  close();

  plat_set_menu_keys(nullptr);
  plat_window_destroy(win);
  plat_shutdown();
}

/* The program's pop-up menu (GTK makes its window with it), or null. */
GtkWidget *
Popup(void)
{
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l && !found; l = l->next) {
    GtkWidget *kid = GTK_IS_BIN(l->data) ? gtk_bin_get_child(GTK_BIN(l->data)) : nullptr;
    if (kid && GTK_IS_MENU(kid)) found = kid;
  }
  g_list_free(all);
  return found;
}

/* A window titled title, shown and given the X focus, or null. */
PlatWindow *
ShowFocused(const char *title)
{
  PlatWindowSpec spec = {title, 40, 40, 240, 160, nullptr, 0, Proc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  if (win == nullptr) return nullptr;
  plat_window_show(win, PLAT_SHOW_NORMAL);
  GtkWidget *area = nullptr;
  bool shown = PumpUntil([&] {
    area = ChildOf(title, GTK_TYPE_DRAWING_AREA);
    return area && gtk_widget_get_mapped(area);
  });
  std::string focus = shown ? "xdotool windowfocus --sync " + std::to_string(gdk_x11_window_get_xid(
                                                                  gtk_widget_get_window(gtk_widget_get_toplevel(area))))
                            : "";
  if (!shown || system(focus.c_str()) != 0 || !PumpUntil([&] { return plat_active_window() == win; })) {
    plat_window_destroy(win);
    return nullptr;
  }
  return win;
}

/* While the program's own pop-up menu is open, the window it belongs to
** stays the active one: the menu's hold on the keyboard is not the focus
** leaving the program, so the window is not drawn inactive behind it. */
PlatWindow *active;
bool activeWhileOpen;

intptr_t
LookWhileTheMenuIsOpen(PlatWindow *, PlatMsg *m)
{
  if (m->kind != PM_USER) return 0;
  GtkWidget *menu = Popup();
  if (menu == nullptr) return 0; /* the menu is made before it pops up */
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(menu); })) << "the menu never showed";
  /* everything the server says about the menu's hold on the keyboard, handled */
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  activeWhileOpen = plat_active_window() == active;
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
  return 0;
}

TEST(MenusGtk, APopupMenuLeavesItsWindowActive)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  active = ShowFocused("Mirvak popup");
  ASSERT_NE(active, nullptr);
  PlatWindowSpec lookSpec = {"looker", 0, 0, 10, 10, nullptr, 0, LookWhileTheMenuIsOpen, nullptr};
  PlatWindow *looker = plat_window_create(&lookSpec);
  plat_post_message(looker, PM_USER, 0, 0, nullptr);
  activeWhileOpen = false;
  EXPECT_EQ(plat_menu_popup(active, fileItems, 20, 20, 0), 0u);
  EXPECT_TRUE(activeWhileOpen) << "the menu made its window inactive";
  EXPECT_TRUE(PumpUntil([] { return plat_active_window() == active; })) << "and after it";
  plat_window_destroy(looker);
  plat_window_destroy(active);
  plat_shutdown();
}

/* A choice from a pop-up menu carries the modifiers held as it is made, not
** those of the click that opened the menu: the keys go to the open menu,
** which holds the keyboard, and none of their events comes to the window. */
struct ChoiceKeys {
  const char *atOpen;   /* held as the menu opens, let go before the choice */
  const char *atChoice; /* pressed while the menu is open */
  u32 mods;             /* what the choice must carry */
};
const ChoiceKeys *choiceKeys;

intptr_t
ChooseWithKeys(PlatWindow *, PlatMsg *m)
{
  if (m->kind != PM_USER) return 0;
  GtkWidget *menu = Popup();
  if (menu == nullptr) return 0;
  GtkWidget *item = NthChild(menu, 0);
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(item) && gtk_widget_get_allocated_height(item) > 1; }));
  if (choiceKeys->atOpen[0]) EXPECT_EQ(system((std::string("xdotool keyup ") + choiceKeys->atOpen).c_str()), 0);
  if (choiceKeys->atChoice[0]) EXPECT_EQ(system((std::string("xdotool keydown ") + choiceKeys->atChoice).c_str()), 0);
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  GtkWidget *top = gtk_widget_get_toplevel(item);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(item, top, 8, gtk_widget_get_allocated_height(item) / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  std::string click = "xdotool mousemove " + std::to_string(ox + x) + " " + std::to_string(oy + y) + " click 1";
  EXPECT_EQ(system(click.c_str()), 0);
  return 0;
}

TEST(MenusGtk, APopupChoiceCarriesTheModifiersHeldAsItIsMade)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  PlatWindow *win = ShowFocused("Mirvak popup keys");
  ASSERT_NE(win, nullptr);
  PlatWindowSpec chooserSpec = {"chooser", 0, 0, 10, 10, nullptr, 0, ChooseWithKeys, nullptr};
  PlatWindow *chooser = plat_window_create(&chooserSpec);
  const ChoiceKeys cases[] = {{"", "shift", PLAT_MOD_SHIFT}, {"", "ctrl", PLAT_MOD_CTRL}, {"shift", "", 0}};
  for (const ChoiceKeys &c : cases) {
    SCOPED_TRACE(std::string("held at the opening: '") + c.atOpen + "', at the choice: '" + c.atChoice + "'");
    choiceKeys = &c;
    if (c.atOpen[0]) { /* the opening click comes with the key held: the window knows it */
      ASSERT_EQ(system((std::string("xdotool keydown ") + c.atOpen).c_str()), 0);
      ASSERT_TRUE(PumpUntil([] { return plat_key_down(PLAT_KEY_SHIFT); }));
    }
    got.clear();
    plat_post_message(chooser, PM_USER, 0, 0, nullptr);
    EXPECT_EQ(plat_menu_popup(win, fileItems, 20, 20, 1), 0u); /* the choice is posted */
    const PlatMsg *chosen = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
      for (auto &m : got)
        if (m.kind == PM_COMMAND) chosen = &m;
      return chosen != nullptr;
    })) << "no choice arrived";
    if (c.atChoice[0]) EXPECT_EQ(system((std::string("xdotool keyup ") + c.atChoice).c_str()), 0);
    if (chosen == nullptr) continue;
    EXPECT_EQ(chosen->command, 1u);
    EXPECT_EQ(chosen->mods & (PLAT_MOD_SHIFT | PLAT_MOD_CTRL | PLAT_MOD_ALT), c.mods);
  }
  plat_window_destroy(chooser);
  plat_window_destroy(win);
  plat_shutdown();
}

} // namespace
