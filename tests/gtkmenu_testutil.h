/* Menus of the GTK back end as a user meets them on the screen: the menus
** shown, their items by label, a window's menu bar, and clicks made through
** the X server (xdotool). */
#ifndef GTKMENU_TESTUTIL_H
#define GTKMENU_TESTUTIL_H

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat.h"
#include "plat_int.h"

/* Every menu on the screen: pull-downs, their submenus and popups. */
static inline std::vector<GtkWidget *>
ShownMenus(void)
{
  std::vector<GtkWidget *> menus;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l != nullptr; l = l->next) {
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(l->data));
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child) &&
        gtk_widget_get_allocated_width(child) > 1)
      menus.push_back(child);
  }
  g_list_free(all);
  return menus;
}

/* The popup or pull-down menu on the screen (the first, when a submenu is
** open too), or null. */
static inline GtkWidget *
ShownMenu(void)
{
  std::vector<GtkWidget *> menus = ShownMenus();
  return menus.empty() ? nullptr : menus.front();
}

/* The item of a menu or menu bar whose label (mnemonic marks included) is
** label, or with part, holds it; null when none. */
static inline GtkWidget *
MenuItem(GtkWidget *shell, const char *label, bool part = false)
{
  GtkWidget *found = nullptr;
  GList *kids = shell ? gtk_container_get_children(GTK_CONTAINER(shell)) : nullptr;
  for (GList *k = kids; k && !found; k = k->next) {
    const char *l = GTK_IS_MENU_ITEM(k->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(k->data)) : nullptr;
    if (l && (part ? std::string(l).find(label) != std::string::npos : label == std::string(l)))
      found = GTK_WIDGET(k->data);
  }
  g_list_free(kids);
  return found;
}

/* The first menu on the screen when it holds the item label, else null. */
static inline GtkWidget *
ShownMenuWith(const char *label)
{
  GtkWidget *menu = ShownMenu();
  return MenuItem(menu, label) ? menu : nullptr;
}

/* The item labelled label of any menu on the screen, or null. */
static inline GtkWidget *
ShownItem(const char *label)
{
  for (GtkWidget *menu : ShownMenus())
    if (GtkWidget *item = MenuItem(menu, label)) return item;
  return nullptr;
}

/* The menu bar of one of our windows (a main window, the own dialog), or
** null. */
static inline GtkWidget *
MenuBarOf(PlatWindow *win)
{
  GtkWidget *top = win ? GTK_WIDGET(plat_gtk_parent_window(win)) : nullptr;
  GtkWidget *box = top ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
  GtkWidget *bar = nullptr;
  GList *kids = box && GTK_IS_CONTAINER(box) ? gtk_container_get_children(GTK_CONTAINER(box)) : nullptr;
  for (GList *k = kids; k; k = k->next)
    if (GTK_IS_MENU_BAR(k->data)) bar = GTK_WIDGET(k->data);
  g_list_free(kids);
  return bar;
}

/* The user moves the mouse to the screen point (x, y) and there does what
** xdotool's arguments say ("click 1", "mousedown 1"). */
static inline void
MouseAtScreen(int x, int y, const char *what)
{
  char cmd[128];
  snprintf(cmd, sizeof cmd, "xdotool mousemove --sync %d %d %s", x, y, what);
  ASSERT_EQ(system(cmd), 0) << cmd;
}

/* The user clicks at the screen point (x, y). */
static inline void
ClickAtScreen(int x, int y)
{
  MouseAtScreen(x, y, "click 1");
}

/* The user does what xdotool's arguments say in the middle of a widget on
** the screen. */
static inline void
MouseAtWidget(GtkWidget *w, const char *what)
{
  gint ox = 0, oy = 0;
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  gdk_window_get_origin(gtk_widget_get_window(w), &ox, &oy);
  /* a widget without a window of its own has its allocation in its parent's */
  if (gtk_widget_get_has_window(w)) a.x = a.y = 0;
  MouseAtScreen(ox + a.x + a.width / 2, oy + a.y + a.height / 2, what);
}

/* The user clicks the middle of a widget on the screen. */
static inline void
ClickWidget(GtkWidget *w)
{
  MouseAtWidget(w, "click 1");
}

#endif
