/*
** ch_pull.cpp: the menus: the bar "Mirvak" of every main window, the own
** dialog's Edit and Options bar, the two right-click menus and the toolbar's
** popup.
**
** The bar is one table (mainBar) handed to plat/, which keeps the live
** state of every window's bar. Nothing here is kept up to date while menus
** are closed: MirvakRefreshMenu runs when a menu is about to open (the
** window procedures pass PM_MENUOPEN here) and sets that menu's items from
** the current sub-window, its document and the options, through the item
** primitives (MSWin...), then the rows usages' records added to it, each
** as its record says (menuState). The refresh goes by the opening menu's position in
** its parent, so the Open Recent submenu (position 2) also refreshes the
** Search items, as that position does on the bar.
**
** Dialog editing mode lasts from the creation of a one-line dialog's editor
** (ch_rover: PullSetDialogText, PullEditingDialog(1)) to the dialog's end
** (PullEditingDialog(0)): the bar's nine menus are disabled meanwhile.
**
** Leans on ch_dilog (the open dialog), ch_recent_stuff (recent lists),
** ch_undo, ch_clip and ch_filfo (Edit texts), ch_font (Font checks) and
** ch_tool (the toolbar popup's decorations).
*/
#include "shell/ch_pull.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_tool.h"
#include "shell/ch_vis.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_find.h"
#include "text/ch_point.h"
#include "text/ch_qiang.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_sedit.h"
#include "text/ch_text.h"
#include "text/ch_undo.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define CK PLAT_MENU_CHECKABLE
#define SEP {nullptr, 0, PLAT_MENU_SEPARATOR, nullptr}
#define END {nullptr, 0, 0, nullptr}

static Twxt *dialogText;           /* the one-line dialog's editor text; null outside dialog editing */
/* An item of a popup built for one use, which the primitives change instead
** of a bar while popupModel is set. */
typedef struct PopupItem {
  std::string text;
  u32 command;
  u32 flags;
} PopupItem;
static std::vector<PopupItem> *popupModel;
static PlatWindow *refreshTarget;  /* the window whose menu is being refreshed, or null */
static MVBool checkNullWarned;

/* ---- The tables -------------------------------------------------------------- */

static const PlatMenuItem emptyRecent[] = {{"Clear Menu...", MV_CMD_CLEAR_RECENT_FILES, PLAT_MENU_GRAYED, nullptr}, END};
static const PlatMenuItem emptyRecentPinyin[] = {{"Clear Menu...", MV_CMD_CLEAR_RECENT_PINYIN_FONTS, PLAT_MENU_GRAYED, nullptr}, END};
static const PlatMenuItem emptyRecentHanzi[] = {{"Clear Menu...", MV_CMD_CLEAR_RECENT_HANZI_FONTS, PLAT_MENU_GRAYED, nullptr}, END};

static const PlatMenuItem fileMenu[] = {
    {"&New\tCtrl+N", MV_CMD_NEW, 0, nullptr},
    {"&Open...\tCtrl+O", MV_CMD_OPEN, 0, nullptr},
    {"Open Recent", PULL_MENU_OPEN_RECENT, 0, emptyRecent},
    {"Open Files in Mirvak Folder...", MV_CMD_OPEN_DATA_FILES, 0, nullptr},
    {"Open Mirvak Folder in File Manager", MV_CMD_OPEN_DATA_FOLDER, 0, nullptr},
    {"Sample &Texts", MV_CMD_SAMPLE_TEXTS, 0, nullptr},
    {"&Re-open As...", MV_CMD_REOPEN, 0, nullptr},
    {"&Close\tCtrl+W", MV_CMD_CLOSE, 0, nullptr},
    {"Close All", MV_CMD_CLOSE_ALL, 0, nullptr},
    SEP,
    {"&Save\tCtrl+S", MV_CMD_SAVE, 0, nullptr},
    {"Save &As...\tCtrl+Shift+S", MV_CMD_SAVE_AS, 0, nullptr},
    {"Save All", MV_CMD_SAVE_ALL, 0, nullptr},
    {"&Enable Editing\tCtrl+E", MV_CMD_ENABLE_EDITING, 0, nullptr},
    SEP,
    {"&Flashcards...", MV_CMD_FLASHCARDS, 0, nullptr},
    {"Pa&ge Setup...", MV_CMD_PAGE_SETUP, 0, nullptr},
    {"Pagina&te", MV_CMD_PAGINATE, 0, nullptr},
    {"&Print...\tCtrl+P", MV_CMD_PRINT, 0, nullptr},
    SEP,
    {"E&xit (Quit Mirvak)\tCtrl+Q", MV_CMD_QUIT, 0, nullptr},
    END};

static const PlatMenuItem editMenu[] = {
    {"&Undo\tCtrl+Z", MV_CMD_UNDO, 0, nullptr},
    SEP,
    {"Cut\tCtrl+X", MV_CMD_CUT, 0, nullptr},
    {"&Copy\tCtrl+C", MV_CMD_COPY, 0, nullptr},
    {"&Paste\tCtrl+V", MV_CMD_PASTE, 0, nullptr},
    {"Clipboard &Format...", MV_CMD_CLIPBOARD_FORMAT, 0, nullptr},
    {"Clear\tDelete", MV_CMD_CLEAR, 0, nullptr},
    {"Select &All\tCtrl+A", MV_CMD_SELECT_ALL, 0, nullptr},
    SEP,
    {"Conver&t\tCtrl+T", MV_CMD_CONVERT, 0, nullptr},
    {"&Grab\tCtrl+B", MV_CMD_GRAB, 0, nullptr},
    {"&Make Transformed Copy...\tCtrl+Shift+M", MV_CMD_TRANSFORMED_COPY, 0, nullptr},
    END};

static const PlatMenuItem searchMenu[] = {
    {"&Find...\tCtrl+F", MV_CMD_FIND, 0, nullptr},
    {"Find A&gain\tCtrl+G", MV_CMD_FIND_AGAIN, 0, nullptr},
    {"R&eplace\tCtrl+R", MV_CMD_REPLACE, 0, nullptr},
    {"Replace and Find Again\tCtrl+K", MV_CMD_REPLACE_FIND_AGAIN, 0, nullptr},
    {"Replace All", MV_CMD_REPLACE_ALL, 0, nullptr},
    {"Find Fi&x:\tCtrl+Shift+F", MV_CMD_FIND_FIX, 0, nullptr},
    SEP,
    {"&Search Files...", MV_CMD_SEARCH_FILES, 0, nullptr},
    {"Search &Dictionaries...", MV_CMD_SEARCH_DICTIONARIES, 0, nullptr},
    END};

static const PlatMenuItem listMenu[] = {
    {"&1. Characters by Pinyin", MV_CMD_LIST_CHARS_BY_PINYIN, 0, nullptr},
    {"&2. Characters by Stroke Count", MV_CMD_LIST_CHARS_BY_STROKES, 0, nullptr},
    {"&3. Characters by Frequency", MV_CMD_LIST_CHARS_BY_FREQUENCY, 0, nullptr},
    {"&4. Characters Containing Components", MV_CMD_LIST_CHARS_CONTAINING, 0, nullptr},
    {"&5. Characters by Unicode", MV_CMD_LIST_CHARS_BY_UNICODE, 0, nullptr},
    {"&6. Words by Pinyin", MV_CMD_LIST_WORDS_BY_PINYIN, 0, nullptr},
    {"&7. Words by Frequency", MV_CMD_LIST_WORDS_BY_FREQUENCY, 0, nullptr},
    {"&8. Words by Serial Number", MV_CMD_LIST_WORDS_BY_SERIAL, 0, nullptr},
    {"&9. English Words Alphabetically", MV_CMD_LIST_ENGLISH_WORDS, 0, nullptr},
    {"&A. Radicals by Stroke Count", MV_CMD_LIST_RADICALS_BY_STROKES, 0, nullptr},
    {"&B. Radicals by Number 1-214", MV_CMD_LIST_RADICALS_BY_NUMBER, 0, nullptr},
    {"&C. Numbers", MV_CMD_LIST_NUMBERS, 0, nullptr},
    {"&D. Shuowen Seal Radicals", MV_CMD_LIST_SEAL_RADICALS, 0, nullptr},
    {"&E. Graded Word Lists", MV_CMD_GRADED_WORD_LISTS, 0, nullptr},
    END};

static const PlatMenuItem dictionaryMenu[] = {
    {"&Look Up Word...\tCtrl+L", MV_CMD_LOOKUP_WORD, 0, nullptr},
    {"Look Up &Selection\tCtrl+Shift+L", MV_CMD_LOOKUP_SELECTION, 0, nullptr},
    {"Show Recent Words", MV_CMD_RECENT_WORDS, 0, nullptr},
    END};

static const PlatMenuItem fontMenu[] = {
    {"&Monospace Pinyin (ZDL)", MV_CMD_FONT_PINYIN_MONOSPACE, CK, nullptr},
    {"&FreeType Pinyin ()", MV_CMD_FONT_PINYIN_FREETYPE, CK, nullptr},
    {"&Choose FreeType Pinyin...", MV_CMD_FONT_PINYIN_CHOOSE, 0, nullptr},
    {"Recent FreeType Pinyin", PULL_MENU_RECENT_PINYIN, 0, emptyRecentPinyin},
    SEP,
    {"&Song Hanzi (ZDL)", MV_CMD_FONT_HANZI_SONG, CK, nullptr},
    {"&Plain Hanzi (ZDL)", MV_CMD_FONT_HANZI_PLAIN, CK, nullptr},
    {"&Bitmap Hanzi", MV_CMD_FONT_HANZI_BITMAP, CK, nullptr},
    {"FreeType &Hanzi ()", MV_CMD_FONT_HANZI_FREETYPE, CK, nullptr},
    {"Ch&oose FreeType Hanzi...", MV_CMD_FONT_HANZI_CHOOSE, 0, nullptr},
    {"Recent FreeType Hanzi", PULL_MENU_RECENT_HANZI, 0, emptyRecentHanzi},
    END};

static const PlatMenuItem sizeMenu[] = {
    {"&0", MENU_COMMAND(MV_CMD_SIZE, 0), CK, nullptr}, {"&1", MENU_COMMAND(MV_CMD_SIZE, 1), CK, nullptr},
    {"&2", MENU_COMMAND(MV_CMD_SIZE, 2), CK, nullptr}, {"&3", MENU_COMMAND(MV_CMD_SIZE, 3), CK, nullptr},
    {"&4", MENU_COMMAND(MV_CMD_SIZE, 4), CK, nullptr}, {"&5", MENU_COMMAND(MV_CMD_SIZE, 5), CK, nullptr},
    {"&6", MENU_COMMAND(MV_CMD_SIZE, 6), CK, nullptr}, {"&7", MENU_COMMAND(MV_CMD_SIZE, 7), CK, nullptr},
    {"&8", MENU_COMMAND(MV_CMD_SIZE, 8), CK, nullptr}, {"&9", MENU_COMMAND(MV_CMD_SIZE, 9), CK, nullptr},
    {"10", MENU_COMMAND(MV_CMD_SIZE, 10), CK, nullptr}, {"11", MENU_COMMAND(MV_CMD_SIZE, 11), CK, nullptr},
    {"12", MENU_COMMAND(MV_CMD_SIZE, 12), CK, nullptr}, {"13", MENU_COMMAND(MV_CMD_SIZE, 13), CK, nullptr},
    {"14", MENU_COMMAND(MV_CMD_SIZE, 14), CK, nullptr}, {"15", MENU_COMMAND(MV_CMD_SIZE, 15), CK, nullptr},
    {"16", MENU_COMMAND(MV_CMD_SIZE, 16), CK, nullptr}, {"17", MENU_COMMAND(MV_CMD_SIZE, 17), CK, nullptr},
    {"18", MENU_COMMAND(MV_CMD_SIZE, 18), CK, nullptr}, {"19", MENU_COMMAND(MV_CMD_SIZE, 19), CK, nullptr},
    {"20", MENU_COMMAND(MV_CMD_SIZE, 20), CK, nullptr}, {"21", MENU_COMMAND(MV_CMD_SIZE, 21), CK, nullptr},
    {"22", MENU_COMMAND(MV_CMD_SIZE, 22), CK, nullptr}, {"23", MENU_COMMAND(MV_CMD_SIZE, 23), CK, nullptr},
    {"24", MENU_COMMAND(MV_CMD_SIZE, 24), CK, nullptr}, {"25", MENU_COMMAND(MV_CMD_SIZE, 25), CK, nullptr},
    END};

/* Options > Hanzi Filter: one item per filter the character lists know,
** by the description their closing line gives it, and none; the one in
** force is checked. */
static const PlatMenuItem hanziFilterMenu[] = {
    {"&15,442 combined GB/Big5 Hanzi only", MENU_COMMAND(MV_CMD_OPT_HANZI_FILTER, 1), CK, nullptr},
    {"&None (all characters)", MENU_COMMAND(MV_CMD_OPT_HANZI_FILTER, 0), CK, nullptr},
    END};

static const PlatMenuItem optionsMenu[] = {
    {"&Simple Form Characters", MV_CMD_OPT_SIMPLE_FORM, CK, nullptr},
    {"&Instant Look-up", MV_CMD_OPT_INSTANT_LOOKUP, CK, nullptr},
    {"&Toolbar", MV_CMD_OPT_TOOLBAR, CK, nullptr},
    {"Special &Key Convert", MV_CMD_OPT_SPECIAL_CONVERT, CK, nullptr},
    {"C&hoose Special Key...", MV_CMD_CHOOSE_SPECIAL_KEY, 0, nullptr},
    {"Typing &1-4 Adds Tone Marks", MV_CMD_OPT_DIGIT_TONE, CK, nullptr},
    {"&Backup Old Versions", MV_CMD_OPT_BACKUP, CK, nullptr},
    {"&Quiet", MV_CMD_OPT_QUIET, CK, nullptr},
    {"S&mooth Text", MV_CMD_OPT_SMOOTH_TEXT, CK, nullptr},
    {"Open Files with &Editing Enabled", MV_CMD_OPT_OPEN_EDIT, CK, nullptr},
    {"Re&veal Codes in This Window", MV_CMD_OPT_REVEAL_CODES, CK, nullptr},
    {"Separate New Windows", MV_CMD_OPT_SEPARATE_WIN, CK, nullptr},
    {"Hanzi &Filter", PULL_MENU_HANZI_FILTER, 0, hanziFilterMenu},
    SEP,
    {"&Colors...", MV_CMD_COLORS, 0, nullptr},
    {"Tab &Width...", MV_CMD_TAB_WIDTH, 0, nullptr},
    {"&Newlines...", MV_CMD_NEWLINES, 0, nullptr},
    {"Show/Hide Dictionary Items...", MV_CMD_DICTIONARY_OPTIONS, 0, nullptr},
    {"Advanced Options...", MV_CMD_ADVANCED_OPTIONS, 0, nullptr},
    SEP,
    {"Sh&ow Current Options", MV_CMD_SHOW_OPTIONS, 0, nullptr},
    {"&Restore Standard Options...", MV_CMD_RESTORE_OPTIONS, 0, nullptr},
    END};

static const PlatMenuItem helpMenu[] = {
    {"&Mirvak User's Guide (Website)", MV_CMD_USERS_GUIDE_WEB, 0, nullptr},
    {"Mirvak User's Guide (Local &HTML)", MV_CMD_USERS_GUIDE_LOCAL, 0, nullptr},
    {"ZOZ &Dictionary Help (PDF)", MV_CMD_ZOZ_HELP, 0, nullptr},
    {"A&bbreviations", MV_CMD_ABBREVIATIONS, 0, nullptr},
    {"&References", MV_CMD_REFERENCES, 0, nullptr},
    SEP,
    {"Technical &Information", MV_CMD_TECH_INFO, 0, nullptr},
    SEP,
    {"&Check for Updates", MV_CMD_CHECK_UPDATES, 0, nullptr},
    SEP,
    {"&About Mirvak", MV_CMD_ABOUT, 0, nullptr},
    END};

static const PlatMenuItem mainBar[] = {
    {"&File", PULL_MENU_TOP + 0, 0, fileMenu},       {"&Edit", PULL_MENU_TOP + 1, 0, editMenu},
    {"&Search", PULL_MENU_TOP + 2, 0, searchMenu},   {"&List", PULL_MENU_TOP + 3, 0, listMenu},
    {"&Dictionary", PULL_MENU_TOP + 4, 0, dictionaryMenu}, {"Fo&nt", PULL_MENU_TOP + 5, 0, fontMenu},
    {"Si&ze", PULL_MENU_TOP + 6, 0, sizeMenu},       {"&Options", PULL_MENU_TOP + 7, 0, optionsMenu},
    {"&Help", PULL_MENU_TOP + 8, 0, helpMenu},       END};

static const PlatMenuItem dialogEditMenu[] = {
    {"&Undo\tCtrl+Z", MV_CMD_UNDO, 0, nullptr},
    SEP,
    {"Cut\tCtrl+X", MV_CMD_CUT, 0, nullptr},
    {"&Copy\tCtrl+C", MV_CMD_COPY, 0, nullptr},
    {"&Paste\tCtrl+V", MV_CMD_PASTE, 0, nullptr},
    {"Clear\tDelete", MV_CMD_CLEAR, 0, nullptr},
    {"Select &All\tCtrl+A", MV_CMD_SELECT_ALL, 0, nullptr},
    SEP,
    {"Conver&t\tCtrl+T", MV_CMD_CONVERT, 0, nullptr},
    END};
static const PlatMenuItem dialogOptionsMenu[] = {
    {"&Simple Form Characters", MV_CMD_OPT_SIMPLE_FORM, CK, nullptr},
    {"Special &Key Convert", MV_CMD_OPT_SPECIAL_CONVERT, CK, nullptr},
    {"Typing &1-4 Adds Tone Marks", MV_CMD_OPT_DIGIT_TONE, CK, nullptr},
    END};
static const PlatMenuItem dialogBar[] = {{"&Edit", PULL_MENU_DIALOG_EDIT, 0, dialogEditMenu},
                                         {"&Options", PULL_MENU_DIALOG_OPTIONS, 0, dialogOptionsMenu},
                                         END};

static const PlatMenuItem rightClickItems[] = {
    {"Cut", MV_CMD_CUT, 0, nullptr},         {"Copy", MV_CMD_COPY, 0, nullptr},      {"Paste", MV_CMD_PASTE, 0, nullptr}, SEP,
    {"Look Up", MV_CMD_LOOKUP_SELECTION, 0, nullptr},      {"Pronounce", MV_CMD_PRONOUNCE, 0, nullptr}, {"Mirvak web links", MV_CMD_WEB_LINKS, 0, nullptr},
    {"Search with Google", MV_CMD_WEB_SEARCH, 0, nullptr}, END};
static const PlatMenuItem rightClickGrayedItems[] = {
    {"Cut", MV_CMD_CUT, PLAT_MENU_GRAYED, nullptr},
    {"Copy", MV_CMD_COPY, PLAT_MENU_GRAYED, nullptr},
    {"Paste", MV_CMD_PASTE, 0, nullptr},
    SEP,
    {"Look Up", MV_CMD_LOOKUP_SELECTION, PLAT_MENU_GRAYED, nullptr},
    {"Pronounce", MV_CMD_PRONOUNCE, PLAT_MENU_GRAYED, nullptr},
    {"Mirvak web links", MV_CMD_WEB_LINKS, PLAT_MENU_GRAYED, nullptr},
    {"Search with Google", MV_CMD_WEB_SEARCH, PLAT_MENU_GRAYED, nullptr},
    END};

/* The bar as windows get it: each menu's own rows, then, below a separator,
** the rows the usages' records ask for in that menu (in usage order), each
** running its usage (MV_CMD_USAGE_ROW with the usage number). Built anew for
** each window, as records may have been registered since; plat/ copies it. */
static const PlatMenuItem *
BarWithUsageRows(void)
{
  static const int menuCount = sizeof mainBar / sizeof mainBar[0] - 1;
  static_assert(sizeof mainBar / sizeof mainBar[0] - 1 == UU_MENU_COUNT - 1, "one bar menu per UU_MENU_ value");
  static std::vector<PlatMenuItem> menus[menuCount];
  static PlatMenuItem bar[menuCount + 1];
  for (int m = 0; m < menuCount; m++) {
    std::vector<PlatMenuItem> &items = menus[m];
    items.clear();
    for (const PlatMenuItem *it = mainBar[m].sub; it->text != nullptr || (it->flags & PLAT_MENU_SEPARATOR); it++)
      items.push_back(*it);
    MVBool any = 0;
    for (int i = 0; const MVUsageRecord *r = UURecordAt(i); i++) {
      if (r->menu != m + 1 || r->menuText == nullptr) continue;
      if (!any) items.push_back(SEP);
      any = 1;
      items.push_back({r->menuText, MENU_COMMAND(MV_CMD_USAGE_ROW, r->num), r->menuCheckable ? CK : 0u, nullptr});
    }
    items.push_back(END);
    bar[m] = mainBar[m];
    bar[m].sub = items.data();
  }
  bar[menuCount] = END;
  return bar;
}

const PlatMenuItem *PullMainMenuTable(void) { return BarWithUsageRows(); }

void PullInitialize(void) { dialogText = nullptr; }

MVStatus PullAttachMenuBar(PlatWindow *osWin) { return plat_menubar_set(osWin, BarWithUsageRows()); }
MVStatus PullAttachDialogMenu(PlatWindow *osWin) { return plat_menubar_set(osWin, dialogBar); }

/* ---- Item primitives ------------------------------------------------------------ */

static PlatWindow *
PrimitiveTarget(void)
{
  return refreshTarget ? refreshTarget : GetMirvakWindow();
}

static PopupItem *
PopupItemOf(MVMenuCommand command)
{
  if (popupModel == nullptr) return nullptr;
  for (PopupItem &it : *popupModel)
    if (!(it.flags & PLAT_MENU_SEPARATOR) && it.command == command) return &it;
  return nullptr;
}

static void
SetFlag(u32 *flags, u32 flag, MVBool set)
{
  *flags = set ? *flags | flag : *flags & ~flag;
}

void
MSWinEnabDisabItem(MVMenuCommand command, MVBool on)
{
  if (popupModel) {
    if (PopupItem *it = PopupItemOf(command)) SetFlag(&it->flags, PLAT_MENU_GRAYED, !on);
    return;
  }
  plat_menu_enable(PrimitiveTarget(), command, on);
}

void
MSWinSetMenuItemText(MVMenuCommand command, const char *text)
{
  if (popupModel) {
    if (PopupItem *it = PopupItemOf(command)) it->text = text;
    return;
  }
  plat_menu_set_text(PrimitiveTarget(), command, text);
}

void
MSWinCheckItem(MVMenuCommand command, MVBool on)
{
  if (popupModel) {
    if (PopupItem *it = PopupItemOf(command)) SetFlag(&it->flags, PLAT_MENU_CHECKED, on);
    return;
  }
  PlatWindow *win = PrimitiveTarget();
  if (!plat_menubar_exists(win)) {
    if (!checkNullWarned) SorryGenericWarning("MSWinCheckItem NULL");
    checkNullWarned = 1;
    return;
  }
  plat_menu_check(win, command, on);
}

void MVEnabDisabMenu(int position, MVBool on) { plat_menubar_enable_top(GetMirvakWindow(), position, on); }

/* Menu texts carry "&" as the mnemonic mark: a name shown as it is gets
** each "&" doubled. */
static std::string
EscapeMnemonics(const char *s)
{
  std::string out;
  for (; *s; s++) {
    if (*s == '&') out += '&';
    out += *s;
  }
  return out;
}

/* ---- Recent-items submenus -------------------------------------------------------- */

typedef const char *(*RecentNameFn)(int i);
static const char *RecentFileName(int i) { return GetRecentFileName(i, nullptr); }

/* A menu row's text for a name of any length: a long path would make the
** menu wider than the screen, so its middle gives way to an ellipsis and
** its start and its end (the file's own name) are shown. A name holding
** bytes that are not UTF-8 or a line break, which a menu cannot show, is
** shown escaped (EscapeBytes). Only the label changes: the row opens the
** entry by its number. */
static std::string
MenuLabelOf(const char *raw)
{
  std::string shown = raw;
  if (BytesNeedEscape(shown, nullptr)) shown = EscapeBytes(shown, nullptr);
  const char *name = shown.c_str();
  enum { HEAD = 40, TAIL = 70 }; /* characters kept at each end */
  std::vector<size_t> starts;    /* byte offset of each character */
  for (size_t i = 0; name[i]; i++)
    if (((unsigned char)name[i] & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= HEAD + TAIL + 1) return name;
  std::string s(name);
  return s.substr(0, starts[HEAD]) + "\xE2\x80\xA6" + s.substr(starts[starts.size() - TAIL]);
}

static void
RefreshGenericRecentMenu(PlatWindow *win, u32 menuId, RecentNameFn nameOf, MVMenuCommand itemCommand,
                         MVMenuCommand clearCommand)
{
  std::vector<std::string> texts;
  for (int i = 1; i <= 255; i++) {
    const char *name = nameOf(i);
    if (name == nullptr) break;
    texts.push_back(EscapeMnemonics(MenuLabelOf(name).c_str()));
  }
  std::vector<PlatMenuItem> items;
  for (size_t i = 0; i < texts.size(); i++)
    items.push_back({texts[i].c_str(), (u32)((i + 1) * 256 + itemCommand), 0, nullptr});
  if (!texts.empty()) items.push_back(SEP);
  items.push_back({"Clear Menu...", clearCommand, texts.empty() ? PLAT_MENU_GRAYED : 0u, nullptr});
  items.push_back(END);
  plat_menu_fill(win, menuId, items.data());
}

/* ---- File -------------------------------------------------------------------------- */

static MVBool
HasUnsavedChanges(Wenjian *w, void *skip)
{
  return w != (Wenjian *)skip && WjHasUnsavedChanges(w, MV_ASK);
}

void
GetFileMenuStatus(Wenjian *w, FileMenuStatus *fms)
{
  memset(fms, 0, sizeof *fms);
  if (w == nullptr) return;
  fms->selectable = 1;
  UUsageNum u = UUNumber(w);
  MVBool unsaved = WjHasUnsavedChanges(w, MV_ASK);
  if (UUOps(u)->saveAsInMenu) {
    fms->savableAs = 1;
    fms->reopenable = !IsUntitledName(WjTitle(w)) && !UUOps(u)->notReopenable;
  }
  if (unsaved) fms->savable = fms->savableAll = 1;
  else fms->savableAll = DoAllWenjian(HasUnsavedChanges, w, 1) == 0; /* 0: the visit stopped on one */
  if (WjEditingIsEnabled(w, MV_ASK)) {
    if (UUOps(u)->entry)
      fms->disablable = !unsaved && !(WjUse(w) && UUNewlyConstructed(WjUse(w), MV_ASK));
    else
      fms->disablable = 1;
  } else {
    MVBool explainable = 0;
    fms->enablable = CanEnableEditing(w, &explainable);
    fms->explainable = explainable;
  }
}

static Wenjian *
CurrentWenjian(void)
{
  Vindo *v = VVCurrent();
  return v ? VVWenjian(v) : nullptr;
}

static void
RefreshFile(void)
{
  FileMenuStatus f;
  GetFileMenuStatus(CurrentWenjian(), &f);
  MSWinSetMenuItemText(MV_CMD_ENABLE_EDITING, f.disablable ? "Disable Editing\tCtrl+E"
                          : f.explainable ? "(enable editing)\tCtrl+E"
                                          : "&Enable Editing\tCtrl+E");
  MSWinEnabDisabItem(MV_CMD_SAVE, f.savable);
  MSWinEnabDisabItem(MV_CMD_SAVE_ALL, f.savableAll);
  MSWinEnabDisabItem(MV_CMD_REOPEN, f.reopenable);
  MSWinEnabDisabItem(MV_CMD_ENABLE_EDITING, f.enablable || f.disablable || f.explainable);
  MSWinEnabDisabItem(MV_CMD_PAGE_SETUP, f.selectable);
  MSWinEnabDisabItem(MV_CMD_PAGINATE, f.selectable);
  MSWinEnabDisabItem(MV_CMD_PRINT, f.selectable);
  /* the stroking box, when open, is something Close and Close All close */
  MSWinEnabDisabItem(MV_CMD_CLOSE, f.selectable || ShellFeatures()->strokingBoxIsActive());
  MSWinEnabDisabItem(MV_CMD_CLOSE_ALL, f.selectable || ShellFeatures()->strokingBoxIsActive());
  MSWinEnabDisabItem(MV_CMD_FLASHCARDS, 1);
}

/* ---- Edit ----------------------------------------------------------------------------- */

static void
RefreshUndo(Twxt *t)
{
  char name[80] = "";
  MirvakUndoStatus st = UndoStatusName(name, sizeof name);
  MVBool can = t != nullptr && st != 0 && UndoGetSource() == t;
  MSWinEnabDisabItem(MV_CMD_UNDO, can);
  if (can && name[0]) MSWinSetMenuItemText(MV_CMD_UNDO, (EscapeMnemonics(name) + "\tCtrl+Z").c_str());
  else MSWinSetMenuItemText(MV_CMD_UNDO, "&Undo\tCtrl+Z");
}

static void
RefreshConvertTexts(void)
{
  char key[8] = "", text[128];
  std::string s = "Convert";
  if (CfgOptionSpecialConvert(MV_ASK) && GetSpecialConvertKeyAsString(key, sizeof key) == MV_OK) {
    snprintf(text, sizeof text, "  (%.20s)", EscapeMnemonics(key).c_str());
    s += text;
  }
  if (s.size() <= 92) s += "\tCtrl+T";
  MSWinSetMenuItemText(MV_CMD_CONVERT, s.c_str());
  GetSpecialConvertKeyAsString(key, sizeof key);
  snprintf(text, sizeof text, "Special Key (%s) Convert", EscapeMnemonics(key).c_str());
  MSWinSetMenuItemText(MV_CMD_OPT_SPECIAL_CONVERT, text);
}

static void
RefreshClipboardFormatText(void)
{
  MVBool disabled = 0;
  MirvakFileFormat ff = GetMirvakClipboardFormatAndDisableUnicode(&disabled);
  const char *name = disabled && ff == FF_UNI_BIG ? "none" : FFDescriptionString(ff, FF_CONTEXT_MINIMAL);
  if (name == nullptr) return;
  char text[80];
  snprintf(text, sizeof text, "Clipboard Format (%s)...", name);
  MSWinSetMenuItemText(MV_CMD_CLIPBOARD_FORMAT, text);
}

static void
RefreshEdit(void)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  MVBool sel = w && WjGetHighlightLength(w) > 0;
  MVBool editing = w && WjEditingIsEnabled(w, MV_ASK);
  RefreshUndo(w ? WjText(w) : nullptr);
  MSWinEnabDisabItem(MV_CMD_CUT, sel && editing);
  MSWinEnabDisabItem(MV_CMD_CLEAR, sel && editing);
  MSWinEnabDisabItem(MV_CMD_COPY, sel);
  MSWinEnabDisabItem(MV_CMD_SELECT_ALL, v != nullptr);
  MSWinEnabDisabItem(MV_CMD_TRANSFORMED_COPY, v != nullptr);
  MSWinEnabDisabItem(MV_CMD_CONVERT, editing);
  MSWinEnabDisabItem(MV_CMD_GRAB, editing);
  MSWinEnabDisabItem(MV_CMD_PASTE, ClipSize() > 0);
  MSWinEnabDisabItem(MV_CMD_CLIPBOARD_FORMAT, 1);
  RefreshClipboardFormatText();
  RefreshConvertTexts();
}

/* The Edit menu of a one-line dialog, for its editor text. Undo is the
** editor's own (what Ctrl+Z undoes there), not the documents' record. */
static void
RefreshDialogEdit(void)
{
  Twxt *t = dialogText;
  MVBool sel = t && TwxtGetHighlightLength(t) > 0;
  SEInfo *se = DialogActiveEditor();
  MSWinEnabDisabItem(MV_CMD_UNDO, se != nullptr && se->text == t && se->undoText != nullptr);
  MSWinSetMenuItemText(MV_CMD_UNDO, "&Undo\tCtrl+Z");
  MSWinEnabDisabItem(MV_CMD_CUT, sel);
  MSWinEnabDisabItem(MV_CMD_COPY, sel);
  MSWinEnabDisabItem(MV_CMD_CLEAR, sel);
  MSWinEnabDisabItem(MV_CMD_PASTE, ClipSize() > 0);
  MSWinEnabDisabItem(MV_CMD_CLIPBOARD_FORMAT, 0);
  RefreshClipboardFormatText();
  MSWinEnabDisabItem(MV_CMD_SELECT_ALL, 1);
  MSWinEnabDisabItem(MV_CMD_CONVERT, t && TwxtNBytes(t) > 0);
  RefreshConvertTexts();
}

/* ---- Search, Dictionary, Font, Size, Options ------------------------------------------- */

static void
RefreshSearch(void)
{
  Wenjian *w = CurrentWenjian();
  MVBool find = *SearchString() != 0;
  MVBool editing = w && WjEditingIsEnabled(w, MV_ASK);
  MVBool replace = editing && (*ReplacementString() != 0 || WjGetHighlightLength(w) > 0);
  MSWinEnabDisabItem(MV_CMD_FIND, w != nullptr);
  MSWinEnabDisabItem(MV_CMD_FIND_FIX, w != nullptr);
  MSWinEnabDisabItem(MV_CMD_FIND_AGAIN, w && find);
  MSWinEnabDisabItem(MV_CMD_REPLACE, replace);
  MSWinEnabDisabItem(MV_CMD_REPLACE_FIND_AGAIN, replace && find);
  MSWinEnabDisabItem(MV_CMD_REPLACE_ALL, replace && find);
}

static void
RefreshDictionary(void)
{
  Wenjian *w = CurrentWenjian();
  MSWinEnabDisabItem(MV_CMD_LOOKUP_SELECTION, w && WjGetHighlightLength(w) > 0);
}

static void
RefreshFont(void)
{
  char text[128];
  const char *path = MirvakFreetypePathPinyin(), *slash = strrchr(path, '/');
  snprintf(text, sizeof text, "FreeType Pinyin (%.30s)", EscapeMnemonics(slash ? slash + 1 : path).c_str());
  MSWinSetMenuItemText(MV_CMD_FONT_PINYIN_FREETYPE, text);
  path = MirvakFreetypePathHanzi();
  slash = strrchr(path, '/');
  snprintf(text, sizeof text, "FreeType Hanzi (%.30s)", EscapeMnemonics(slash ? slash + 1 : path).c_str());
  MSWinSetMenuItemText(MV_CMD_FONT_HANZI_FREETYPE, text);
  char py = GetMirvakFontSettingPinyin(), hz = GetMirvakFontSettingHanzi();
  MSWinCheckItem(MV_CMD_FONT_PINYIN_MONOSPACE, py == 'p');
  MSWinCheckItem(MV_CMD_FONT_PINYIN_FREETYPE, py == 'f');
  MSWinCheckItem(MV_CMD_FONT_HANZI_SONG, hz == 's');
  MSWinCheckItem(MV_CMD_FONT_HANZI_PLAIN, hz == 'p');
  MSWinCheckItem(MV_CMD_FONT_HANZI_BITMAP, hz == 'b');
  MSWinCheckItem(MV_CMD_FONT_HANZI_FREETYPE, hz == 'f');
}

static void
RefreshSize(void)
{
  Qiang *q = QiangCurrentOrHidden();
  int now = q ? GetRowHeightIndex(QiangDisco(q)) : -1;
  for (int i = 0; i <= 25; i++) MSWinCheckItem(MENU_COMMAND(MV_CMD_SIZE, i), i == now);
}

static void
RefreshOptionsChecks(MVBool dialogMenu)
{
  RefreshConvertTexts();
  MSWinCheckItem(MV_CMD_OPT_SIMPLE_FORM, CfgOptionSimpleForm(MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_SPECIAL_CONVERT, CfgOptionSpecialConvert(MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_DIGIT_TONE, CfgOptionDigitTone(MV_ASK));
  if (dialogMenu) return;
  Qiang *q = QiangCurrentOrHidden();
  Wenjian *w = CurrentWenjian();
  MSWinCheckItem(MV_CMD_OPT_INSTANT_LOOKUP, q && QiangInstantLookupIsOn(q, MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_TOOLBAR, q && QiangToolbarIsVisible(q, MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_BACKUP, CfgOptionBackup(MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_QUIET, CfgOptionQuiet(MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_SMOOTH_TEXT, CfgOptionSmoothText(MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_OPEN_EDIT, CfgOptionOpenEdit(MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_REVEAL_CODES, w && WjCodesAreRevealed(w, MV_ASK));
  MSWinCheckItem(MV_CMD_OPT_SEPARATE_WIN, CfgOptionSeparateWin(MV_ASK));
  for (int id = 0; id <= CFG_HANZI_FILTER_LAST; id++)
    MSWinCheckItem(MENU_COMMAND(MV_CMD_OPT_HANZI_FILTER, id), id == CfgGetHanziFilter());
}

/* ---- The usages' rows ------------------------------------------------------------------- */

/* The rows the usages' records add to the menu at position (the bar's
** order is the UU_MENU_ order), each set from its record's own answer for
** the current document. */
static void
RefreshUsageRows(int position)
{
  Wenjian *w = CurrentWenjian();
  for (int i = 0; const MVUsageRecord *r = UURecordAt(i); i++) {
    if (r->menu != position + 1 || r->menuText == nullptr || r->menuState == nullptr) continue;
    MVBool enabled = 1, checked = 0;
    r->menuState(w, &enabled, &checked);
    MVMenuCommand row = MENU_COMMAND(MV_CMD_USAGE_ROW, r->num);
    MSWinEnabDisabItem(row, enabled);
    if (r->menuCheckable) MSWinCheckItem(row, checked);
  }
}

/* ---- The refresh ------------------------------------------------------------------------ */

void
MirvakRefreshMenu(PlatWindow *osWin, u32 menuId, int position)
{
  if (DialogExists()) {
    /* only the dialog's own window is served while it is open */
    if (osWin == nullptr || osWin != MirvakDialogWindow()) return;
    refreshTarget = osWin;
    if (position == 0) RefreshDialogEdit();
    else RefreshOptionsChecks(1);
    refreshTarget = nullptr;
    return;
  }
  if (!plat_menubar_exists(osWin)) return;
  refreshTarget = osWin;
  if (menuId == PULL_MENU_TOP || menuId == PULL_MENU_OPEN_RECENT)
    RefreshGenericRecentMenu(osWin, PULL_MENU_OPEN_RECENT, RecentFileName, MV_CMD_OPEN_RECENT, MV_CMD_CLEAR_RECENT_FILES);
  else if (menuId == PULL_MENU_RECENT_PINYIN)
    RefreshGenericRecentMenu(osWin, PULL_MENU_RECENT_PINYIN, GetRecentPinyinFontName, MV_CMD_RECENT_PINYIN_FONT, MV_CMD_CLEAR_RECENT_PINYIN_FONTS);
  else if (menuId == PULL_MENU_RECENT_HANZI)
    RefreshGenericRecentMenu(osWin, PULL_MENU_RECENT_HANZI, GetRecentHanziFontName, MV_CMD_RECENT_HANZI_FONT, MV_CMD_CLEAR_RECENT_HANZI_FONTS);
  if (dialogText != nullptr) {
    if (position == 1) RefreshDialogEdit();
    else if (position == 7) RefreshOptionsChecks(1);
  } else {
    switch (position) {
    case 0: RefreshFile(); break;
    case 1: RefreshEdit(); break;
    case 2: RefreshSearch(); break;
    case 4: RefreshDictionary(); break;
    case 5: RefreshFont(); break;
    case 6: RefreshSize(); break;
    case 7: RefreshOptionsChecks(0); break;
    default: break; /* List, Help and the rest have no rows of their own to set */
    }
    RefreshUsageRows(position);
  }
  refreshTarget = nullptr;
}

/* ---- Dialog editing and modal choices ----------------------------------------------------- */

static void
EnableTopMenus(PlatWindow *win, MVBool on)
{
  for (int i = 0; i < PULL_TOP_MENUS; i++) plat_menubar_enable_top(win, i, on);
}

void PullSetDialogText(Twxt *t) { dialogText = t; }
MVBool MirvakMenubarIsInDialogEditingMode(void) { return dialogText != nullptr; }

void
PullEditingDialog(MVBool starting)
{
  if (!starting) dialogText = nullptr;
  /* GTK redraws a bar as its items change: nothing more to do for the others */
  EnableTopMenus(GetMirvakWindow(), !starting);
}

void DisableMirvakMenu(void) { EnableTopMenus(GetMirvakWindow(), 0); }
void RestoreMirvakMenu(void) { EnableTopMenus(GetMirvakWindow(), 1); }

/* ---- Popups ---------------------------------------------------------------------------------- */

/* With stacks shown, codes hidden and nothing selected, a press on a
** "{hanzi|pinyin}" stack selects its hanzi; 1 when it did. */
static MVBool
SelectStackUnderPoint(Wenjian *w, MVXY x, MVXY y)
{
  if (!WjStacksAreShown(w) || WjCodesAreRevealed(w, MV_ASK) || WjGetHighlightLength(w) > 0) return 0;
  WjPos right = 0;
  MVBool inBlank = 0;
  WjPos left = XYTextPositions(w, x, y, &right, TOOLBAR_HAND, &inBlank, 1);
  if (left < 0 || right - left <= 5) return 0;
  WjPos keep = WjGetPos(w);
  if (WjSetPos(w, left) != MV_OK) return 0;
  char line[1225];
  WjReadChompLine(w, line, sizeof line);
  WjSetPos(w, keep);
  const char *bar = strchr(line, '|');
  if (line[0] != '{' || bar == nullptr || strchr(bar, '}') == nullptr) return 0;
  WjSetHighlightRange(w, left + 1, left + (WjPos)(bar - line));
  InvalidateVindo(w);
  return 1;
}

void
MVRightClickPopup(MirvakEvent *e, Vindo *v)
{
  if (e == nullptr || !VVExists(v)) return;
  Wenjian *w = VVWenjian(v);
  Qiang *q = VVQiang(v);
  PlatWindow *win = q ? QiangOSWin(q) : nullptr;
  if (win == nullptr) return;
  MVBool full = SelectStackUnderPoint(w, e->x, e->y) || WjGetHighlightLength(w) > 0;
  plat_menu_popup(win, full ? rightClickItems : rightClickGrayedItems, e->x, e->y, 1);
}

void
ToolbarRightClickMenu(Qiang *q, MVXY x, MVXY y)
{
  PlatWindow *win = q ? QiangOSWin(q) : nullptr;
  if (win == nullptr) return;
  const char *deco = ToolbarGetDecoration();
  int n = ToolbarDecorationCount();
  std::vector<std::string> texts;
  for (int i = 0; i < n; i++) texts.push_back(EscapeMnemonics(ToolbarDecorationName(i)));
  std::vector<PlatMenuItem> items;
  items.push_back({"Solid Color", MV_CMD_NEW, strcmp(deco, "solid") == 0 ? PLAT_MENU_CHECKED : 0u, nullptr});
  items.push_back({"Choose Solid Color...", MV_CMD_OPEN, 0, nullptr});
  for (int i = 0; i < n; i++)
    items.push_back({texts[(size_t)i].c_str(), (u32)(i + 3),
                     strcmp(ToolbarDecorationName(i), deco) == 0 ? PLAT_MENU_CHECKED : 0u, nullptr});
  items.push_back(END);
  u32 chosen = plat_menu_popup(win, items.data(), x, y, 0);
  if (chosen != 0) SetToolbarMenuItemIndex(QiangDisco(q), (int)chosen);
}

/* The one-line dialogs' Edit and Options menus as one right-button popup,
** set for the dialog's editor text before it opens. */
void
PullDialogMenuPopup(PlatWindow *osWin, MVXY x, MVXY y)
{
  std::vector<PopupItem> model;
  for (const PlatMenuItem *list : {dialogEditMenu, dialogOptionsMenu}) {
    if (!model.empty()) model.push_back({"", MV_CMD_NONE, PLAT_MENU_SEPARATOR});
    for (const PlatMenuItem *it = list; it->text || (it->flags & PLAT_MENU_SEPARATOR); it++)
      model.push_back({it->text ? it->text : "", it->command, it->flags});
  }
  popupModel = &model;
  RefreshDialogEdit();
  RefreshOptionsChecks(1);
  popupModel = nullptr;
  std::vector<PlatMenuItem> items;
  for (const PopupItem &it : model)
    items.push_back({(it.flags & PLAT_MENU_SEPARATOR) ? nullptr : it.text.c_str(), it.command, it.flags, nullptr});
  items.push_back(END);
  plat_menu_popup(osWin, items.data(), x, y, 1);
}
