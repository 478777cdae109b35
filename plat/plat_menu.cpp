/*
** plat_menu.cpp: windows' menu bars.
**
** The model of every menu bar lives here, shared by both back ends: per
** window a list of top-level items, each holding its submenu, each item with
** its text, command and flags (PLAT_MENU_*). The program changes items by
** command (enable, check, text), top-level menus by position, and refills a
** submenu whole (recent-items lists). The GTK back end mirrors each change
** into its GtkMenuBar (plat_gtk.cpp); the headless back end has only the
** model, which tests read, open and choose from (plat_test.h).
**
** Invariants: a submenu item's command is its menu identifier, never posted;
** identifiers and commands are looked up depth first, the first match wins.
** As a menu opens its window is sent PM_MENUOPEN (wparam the menu's
** position within its parent, lparam its identifier), so the program can set
** the items before the menu is drawn or used (GTK: once GTK is done with the
** event that opened the menu, plat_gtk.cpp). A choice reaches the window as a posted PM_COMMAND, and
** only when the item and every menu above it are enabled.
*/
#include "plat.h"

#include <cstring>
#include <map>

#include "plat_int.h"

/* Weak, as in plat_core.cpp: called only while the GTK back end runs. */
void plat_gtk_menubar_build(PlatWindow *win, std::vector<PlatMenuNode> &bar) __attribute__((weak));
void plat_gtk_menu_node_changed(PlatWindow *win, PlatMenuNode &node) __attribute__((weak));
void plat_gtk_menu_node_refill(PlatWindow *win, PlatMenuNode &node) __attribute__((weak));
#include "plat_test.h"

static std::map<PlatWindow *, std::vector<PlatMenuNode>> bars;

/* Copies a table (up to its end item) into nodes. */
static void
copyItems(const PlatMenuItem *items, std::vector<PlatMenuNode> &out)
{
  out.clear();
  for (const PlatMenuItem *it = items; it && (it->text || (it->flags & PLAT_MENU_SEPARATOR)); it++) {
    PlatMenuNode n;
    n.text = it->text ? it->text : "";
    n.command = it->text ? it->command : 0;
    n.flags = it->text ? it->flags & ~PLAT_MENU_SEPARATOR : PLAT_MENU_SEPARATOR;
    n.hasSub = it->text && it->sub != nullptr;
    if (n.hasSub) copyItems(it->sub, n.sub);
    out.push_back(n);
  }
}

static std::vector<PlatMenuNode> *
barOf(PlatWindow *win)
{
  auto it = bars.find(win);
  return it == bars.end() || !plat_window_exists(win) ? nullptr : &it->second;
}

/* The first item carrying command (submenu or not, as wantSub says), depth
** first; its parent list and position there through the out pointers. */
static PlatMenuNode *
findNode(std::vector<PlatMenuNode> &list, u32 command, MVBool wantSub, std::vector<PlatMenuNode> **parent, int *pos)
{
  for (size_t i = 0; i < list.size(); i++) {
    PlatMenuNode &n = list[i];
    if (!(n.flags & PLAT_MENU_SEPARATOR) && n.command == command && n.hasSub == wantSub) {
      if (parent) *parent = &list;
      if (pos) *pos = (int)i;
      return &n;
    }
    if (n.hasSub) {
      PlatMenuNode *found = findNode(n.sub, command, wantSub, parent, pos);
      if (found) return found;
    }
  }
  return nullptr;
}

/* Whether command can be chosen: an item that is not grayed, under menus
** that are not grayed. */
static MVBool
choosable(const std::vector<PlatMenuNode> &list, u32 command)
{
  for (const PlatMenuNode &n : list) {
    if (n.flags & (PLAT_MENU_SEPARATOR | PLAT_MENU_GRAYED)) continue;
    if (n.hasSub ? choosable(n.sub, command) : n.command == command) return 1;
  }
  return 0;
}

MVStatus
plat_menubar_set(PlatWindow *win, const PlatMenuItem *bar)
{
  if (!plat_window_exists(win) || bar == nullptr) return MV_ERR_PARAM;
  std::vector<PlatMenuNode> &nodes = bars[win];
  copyItems(bar, nodes);
  if (plat_backend() == PLAT_BACKEND_GTK) plat_gtk_menubar_build(win, nodes);
  return MV_OK;
}

MVBool plat_menubar_exists(PlatWindow *win) { return barOf(win) != nullptr; }

void
plat_menu_forget(PlatWindow *win)
{
  bars.erase(win);
}

/* Sets or clears flag on the item of command; 1 when there was one. */
static MVBool
changeFlag(PlatWindow *win, u32 command, u32 flag, MVBool set)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  PlatMenuNode *n = bar ? findNode(*bar, command, 0, nullptr, nullptr) : nullptr;
  if (n == nullptr) return 0;
  u32 flags = set ? n->flags | flag : n->flags & ~flag;
  if (flags != n->flags) {
    n->flags = flags;
    if (plat_backend() == PLAT_BACKEND_GTK) plat_gtk_menu_node_changed(win, *n);
  }
  return 1;
}

MVBool plat_menu_enable(PlatWindow *win, u32 command, MVBool on) { return changeFlag(win, command, PLAT_MENU_GRAYED, !on); }
MVBool plat_menu_check(PlatWindow *win, u32 command, MVBool on) { return changeFlag(win, command, PLAT_MENU_CHECKED, on); }

MVBool
plat_menu_set_text(PlatWindow *win, u32 command, const char *text)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  PlatMenuNode *n = bar && text ? findNode(*bar, command, 0, nullptr, nullptr) : nullptr;
  if (n == nullptr) return 0;
  if (n->text != text) {
    n->text = text;
    if (plat_backend() == PLAT_BACKEND_GTK) plat_gtk_menu_node_changed(win, *n);
  }
  return 1;
}

MVBool
plat_menubar_enable_top(PlatWindow *win, int position, MVBool on)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  if (bar == nullptr || position < 0 || (size_t)position >= bar->size()) return 0;
  PlatMenuNode &n = (*bar)[(size_t)position];
  u32 flags = on ? n.flags & ~PLAT_MENU_GRAYED : n.flags | PLAT_MENU_GRAYED;
  if (flags != n.flags) {
    n.flags = flags;
    if (plat_backend() == PLAT_BACKEND_GTK) plat_gtk_menu_node_changed(win, n);
  }
  return 1;
}

MVStatus
plat_menu_fill(PlatWindow *win, u32 menuId, const PlatMenuItem *items)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  PlatMenuNode *n = bar ? findNode(*bar, menuId, 1, nullptr, nullptr) : nullptr;
  if (n == nullptr) return MV_ERR_NOT_FOUND;
  copyItems(items, n->sub);
  if (plat_backend() == PLAT_BACKEND_GTK) plat_gtk_menu_node_refill(win, *n);
  return MV_OK;
}

MVBool
plat_menu_item(PlatWindow *win, u32 command, u32 *flags, char *text, size_t textSize)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  PlatMenuNode *n = bar ? findNode(*bar, command, 0, nullptr, nullptr) : nullptr;
  if (n == nullptr) return 0;
  if (flags) *flags = n->flags;
  if (text && textSize > 0) {
    strncpy(text, n->text.c_str(), textSize - 1);
    text[textSize - 1] = 0;
  }
  return 1;
}

/* ---- Opening and choosing ------------------------------------------------ */

void
plat_menu_opening(PlatWindow *win, u32 menuId)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  int pos = 0;
  if (bar == nullptr || findNode(*bar, menuId, 1, nullptr, &pos) == nullptr) return;
  PlatMsg m = {};
  m.kind = PM_MENUOPEN;
  m.wparam = pos;
  m.lparam = (intptr_t)menuId;
  plat_send_message(win, &m);
}

MVBool
plat_menu_chosen(PlatWindow *win, u32 command)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  if (bar == nullptr || command == 0 || !choosable(*bar, command)) return 0;
  plat_post_choice(win, command);
  return 1;
}

void
plat_post_choice(PlatWindow *win, u32 command)
{
  /* the choice carries the modifiers held as it was made: Shift changes
  ** what some commands do */
  PlatMsg m;
  memset(&m, 0, sizeof m);
  m.win = win;
  m.kind = PM_COMMAND;
  m.wparam = (intptr_t)command;
  m.command = command;
  if (plat_key_down(PLAT_KEY_SHIFT)) m.mods |= PLAT_MOD_SHIFT;
  if (plat_key_down(PLAT_KEY_CONTROL)) m.mods |= PLAT_MOD_CTRL;
  if (plat_key_down(PLAT_KEY_ALT)) m.mods |= PLAT_MOD_ALT;
  plat_print_progress_to_front(1); /* a choice waits for a print job to end */
  plat_core_enqueue(&m);
}

int
plat_headless_menu_open(PlatWindow *win, u32 menuId)
{
  plat_menu_opening(win, menuId);
  std::vector<PlatMenuNode> *bar = barOf(win);
  PlatMenuNode *n = bar ? findNode(*bar, menuId, 1, nullptr, nullptr) : nullptr;
  return n ? (int)n->sub.size() : -1;
}

MVBool plat_headless_menu_choose(PlatWindow *win, u32 command) { return plat_menu_chosen(win, command); }

MVBool
plat_menu_item_at(PlatWindow *win, u32 menuId, int i, u32 *command, u32 *flags, char *text, size_t textSize)
{
  std::vector<PlatMenuNode> *bar = barOf(win);
  std::vector<PlatMenuNode> *list = bar;
  if (bar && menuId != 0) {
    PlatMenuNode *n = findNode(*bar, menuId, 1, nullptr, nullptr);
    list = n ? &n->sub : nullptr;
  }
  if (list == nullptr || i < 0 || (size_t)i >= list->size()) return 0;
  const PlatMenuNode &n = (*list)[(size_t)i];
  if (command) *command = n.command;
  if (flags) *flags = n.flags;
  if (text && textSize > 0) {
    strncpy(text, n.text.c_str(), textSize - 1);
    text[textSize - 1] = 0;
  }
  return 1;
}
