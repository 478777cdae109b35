/*
** plat_dialogs.cpp: popup menus, the small form dialog and the file
** choosers. The checks and the rules both back ends share live here (the
** default extension, the answer's size); GTK's dialogs are in plat_gtk.cpp;
** the headless back end answers from queues of scripted answers (cancel,
** or no choice, when none is left) and remembers what it was asked.
*/
#include "plat.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "plat_int.h"
#include "plat_test.h"

struct ScriptedForm {
  MVBool accept;
  int value;
  MVBool checkbox;
  u32 mods;
};
struct ScriptedFile {
  MVBool accept;
  std::string path;
  int filterIndex;
};
static std::deque<u32> scriptedMenus;
static std::deque<ScriptedForm> scriptedForms;
static std::deque<ScriptedFile> scriptedFiles;
static int popupsOpened, fileChoosersOpened;
static PlatFileMode lastFileMode;
static std::string lastFileInitial;
static std::vector<std::string> lastFileFilters; /* the file types offered, by name */
static int lastFileFilterShown;                  /* the one preselected */
static void (*whileFileChooser)(void);           /* a test's call while one is up */

void plat_headless_script_menu(u32 command) { scriptedMenus.push_back(command); }
void plat_headless_script_form(MVBool accept, int value, MVBool checkbox) { scriptedForms.push_back({accept, value, checkbox, 0}); }
void
plat_headless_script_form_mods(MVBool accept, int value, MVBool checkbox, u32 mods)
{
  scriptedForms.push_back({accept, value, checkbox, mods});
}
void plat_headless_script_file(MVBool accept, const char *path, int filterIndex)
{
  scriptedFiles.push_back({accept, path ? path : "", filterIndex});
}
int plat_headless_popups(void) { return popupsOpened; }
void plat_headless_while_file_chooser(void (*fn)(void)) { whileFileChooser = fn; }

int
plat_headless_file_choosers(PlatFileMode *lastMode, char *initial, size_t initialSize)
{
  if (lastMode) *lastMode = lastFileMode;
  if (initial && initialSize > 0) {
    strncpy(initial, lastFileInitial.c_str(), initialSize - 1);
    initial[initialSize - 1] = 0;
  }
  return fileChoosersOpened;
}

int
plat_headless_file_filters(int i, char *nameOut, size_t nameSize, int *preselected)
{
  if (preselected) *preselected = lastFileFilterShown;
  if (nameOut && nameSize > 0) {
    const char *name = i >= 0 && i < (int)lastFileFilters.size() ? lastFileFilters[(size_t)i].c_str() : "";
    strncpy(nameOut, name, nameSize - 1);
    nameOut[nameSize - 1] = 0;
  }
  return (int)lastFileFilters.size();
}

/* ---- Popup menus ------------------------------------------------------------ */

/* Whether command is an enabled item of items or of its submenus. */
static MVBool
menuOffers(const PlatMenuItem *items, u32 command)
{
  for (const PlatMenuItem *it = items; it && (it->text || (it->flags & PLAT_MENU_SEPARATOR)); it++) {
    if (it->sub && menuOffers(it->sub, command)) return 1;
    if (it->text && it->command == command && !(it->flags & PLAT_MENU_GRAYED)) return 1;
  }
  return 0;
}

u32
plat_menu_popup(PlatWindow *owner, const PlatMenuItem *items, i32 x, i32 y, MVBool post)
{
  return plat_menu_popup_wide(owner, items, x, y, post, 0);
}

u32
plat_menu_popup_wide(PlatWindow *owner, const PlatMenuItem *items, i32 x, i32 y, MVBool post, i32 width)
{
  if (items == nullptr || !plat_window_exists(owner)) return 0;
  PlatMsg open = {};
  open.kind = PM_MENUOPEN;
  open.wparam = -1;
  plat_send_message(owner, &open);
  u32 chosen = 0;
  if (plat_backend() == PLAT_BACKEND_GTK) {
    chosen = plat_gtk_menu_popup(owner, items, x, y, width);
  } else {
    popupsOpened++;
    if (!scriptedMenus.empty()) {
      chosen = scriptedMenus.front();
      scriptedMenus.pop_front();
    }
  }
  if (chosen != 0 && !menuOffers(items, chosen)) chosen = 0; /* grayed or absent: no choice */
  if (chosen != 0 && post) {
    plat_post_choice(owner, chosen);
    chosen = 0;
  }
  /* the keys typed since the menu closed come after the choice */
  if (plat_backend() == PLAT_BACKEND_GTK) plat_gtk_menu_popup_settled();
  return chosen;
}

/* ---- The form dialog ----------------------------------------------------------- */

MVStatus
plat_form_choose(PlatWindow *owner, i32 x, i32 y, const char *title, const char *const *names, int count, int *value,
                 const char *checkboxLabel, MVBool *checkbox, u32 *mods)
{
  if (names == nullptr || count <= 0 || value == nullptr || (checkboxLabel && checkbox == nullptr)) return MV_ERR_PARAM;
  if (!plat_window_exists(owner)) owner = nullptr;
  int v = *value < 0 || *value >= count ? 0 : *value;
  MVBool c = checkbox ? *checkbox : 0;
  MVBool accepted = 0;
  u32 m = 0;
  MVRect client;
  MVBool placed = owner != nullptr && y != 0 && plat_window_get_client_rect(owner, &client) == MV_OK;
  if (plat_backend() == PLAT_BACKEND_GTK) {
    accepted = plat_gtk_form_choose(owner, placed, placed ? client.x + x : 0, placed ? client.y + y : 0,
                                    title ? title : "", names, count, &v, checkboxLabel, &c, &m);
  } else if (!scriptedForms.empty()) {
    ScriptedForm a = scriptedForms.front();
    scriptedForms.pop_front();
    accepted = a.accept && a.value >= 0 && a.value < count;
    v = a.value;
    c = a.checkbox;
    m = a.mods;
  }
  if (!accepted) return MV_ERR_CANCELED;
  *value = v;
  if (checkboxLabel) *checkbox = c;
  if (mods) *mods = m;
  return MV_OK;
}

/* ---- File choosers ------------------------------------------------------------ */

/* Adds "." defExt to the last name of path when it has no extension. */
static MVStatus
addDefaultExtension(char *path, size_t pathSize, const char *defExt)
{
  if (defExt == nullptr || *defExt == 0) return MV_OK;
  const char *slash = strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  if (*name == 0 || strchr(name, '.') != nullptr) return MV_OK;
  size_t len = strlen(path);
  if (len + 1 + strlen(defExt) + 1 > pathSize) return MV_ERR_BUF_TOO_SMALL;
  path[len] = '.';
  strcpy(path + len + 1, defExt);
  return MV_OK;
}

MVStatus
plat_choose_file(PlatWindow *owner, PlatFileMode mode, const char *title, const PlatFileFilter *filters,
                 int nFilters, int *filterIndex, const char *defExt, char *path, size_t pathSize)
{
  if (path == nullptr || pathSize == 0 || (nFilters > 0 && filters == nullptr)) return MV_ERR_PARAM;
  if (!plat_window_exists(owner)) owner = nullptr;
  if (filters == nullptr) nFilters = 0;
  int fi = filterIndex && *filterIndex >= 0 && *filterIndex < nFilters ? *filterIndex : 0;
  MVStatus st = MV_ERR_CANCELED;
  if (plat_backend() == PLAT_BACKEND_GTK) {
    st = plat_gtk_choose_file(owner, mode, title ? title : "", filters, nFilters, &fi, path, pathSize);
  } else {
    fileChoosersOpened++;
    lastFileMode = mode;
    lastFileInitial = path;
    lastFileFilters.clear();
    for (int i = 0; i < nFilters; i++) lastFileFilters.push_back(filters[i].name ? filters[i].name : "");
    lastFileFilterShown = fi;
    if (whileFileChooser != nullptr) whileFileChooser();
    if (!scriptedFiles.empty()) {
      ScriptedFile a = scriptedFiles.front();
      scriptedFiles.pop_front();
      if (a.accept && !a.path.empty()) {
        if (a.path.size() >= pathSize) return MV_ERR_BUF_TOO_SMALL;
        memcpy(path, a.path.c_str(), a.path.size() + 1);
        if (a.filterIndex >= 0 && a.filterIndex < nFilters) fi = a.filterIndex;
        st = MV_OK;
      }
    }
  }
  if (st != MV_OK) return st;
  if (path[0] == 0) return MV_ERR_CANCELED; /* an empty answer is no answer */
  if (mode == PLAT_FILE_SAVE && (st = addDefaultExtension(path, pathSize, defExt)) != MV_OK) return st;
  if (filterIndex) *filterIndex = fi;
  return MV_OK;
}
