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
** primitives (MSWin...). The refresh goes by the opening menu's position in
** its parent, so the Open Recent submenu (position 2) also refreshes the
** Search items, as that position does on the bar.
**
** Dialog editing mode lasts from the creation of a one-line dialog's editor
** (PullSetDialogText, PullEditingDialog(1)) to the dialog's end
** (PullEditingDialog(0)): the bar's nine menus are disabled meanwhile.
**
** Leans on ch_dilog (the open dialog), ch_recent_stuff (recent lists),
** ch_undo, ch_clip and ch_filfo (Edit texts), ch_font (Font checks) and
** ch_tool (the toolbar popup's decorations).
*/
#include "shell/ch_pull.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "dict/ch_dict.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_qiang.h"
#include "shell/ch_show.h"
#include "shell/ch_tool.h"
#include "shell/ch_vis.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_find.h"
#include "text/ch_point.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_text.h"
#include "text/ch_undo.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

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

static const PlatMenuItem emptyRecent[] = {{"Clear Menu...", 93, PLAT_MENU_GRAYED, nullptr}, END};
static const PlatMenuItem emptyRecentPinyin[] = {{"Clear Menu...", 110, PLAT_MENU_GRAYED, nullptr}, END};
static const PlatMenuItem emptyRecentHanzi[] = {{"Clear Menu...", 111, PLAT_MENU_GRAYED, nullptr}, END};

static const PlatMenuItem fileMenu[] = {
    {"&New\tCtrl+N", 1, 0, nullptr},
    {"&Open...\tCtrl+O", 2, 0, nullptr},
    {"Open Recent", PULL_MENU_OPEN_RECENT, 0, emptyRecent},
    {"Open Files in Mirvak Folder...", 118, 0, nullptr},
    {"Open Mirvak Folder in File Manager", 119, 0, nullptr},
    {"Sample &Texts", 107, 0, nullptr},
    {"&Re-open As...", 85, 0, nullptr},
    {"&Close\tCtrl+W", 3, 0, nullptr},
    {"Close All", 98, 0, nullptr},
    SEP,
    {"&Save\tCtrl+S", 4, 0, nullptr},
    {"Save &As...\tCtrl+Shift+S", 44, 0, nullptr},
    {"Save All", 97, 0, nullptr},
    {"&Enable Editing\tCtrl+E", 5, 0, nullptr},
    SEP,
    {"&Flashcards...", 7, 0, nullptr},
    {"Pa&ge Setup...", 55, 0, nullptr},
    {"Pagina&te", 54, 0, nullptr},
    {"&Print...\tCtrl+P", 8, 0, nullptr},
    SEP,
    {"E&xit (Quit Mirvak)\tCtrl+Q", 9, 0, nullptr},
    END};

static const PlatMenuItem editMenu[] = {
    {"&Undo\tCtrl+Z", 10, 0, nullptr},
    SEP,
    {"Cut\tCtrl+X", 105, 0, nullptr},
    {"&Copy\tCtrl+C", 12, 0, nullptr},
    {"&Paste\tCtrl+V", 13, 0, nullptr},
    {"Clipboard &Format...", 48, 0, nullptr},
    {"Clear\tDelete", 14, 0, nullptr},
    {"Select &All\tCtrl+A", 15, 0, nullptr},
    SEP,
    {"Conver&t\tCtrl+T", 16, 0, nullptr},
    {"&Grab\tCtrl+B", 17, 0, nullptr},
    {"&Make Transformed Copy...\tCtrl+Shift+M", 40, 0, nullptr},
    END};

static const PlatMenuItem searchMenu[] = {
    {"&Find...\tCtrl+F", 18, 0, nullptr},
    {"Find A&gain\tCtrl+G", 19, 0, nullptr},
    {"R&eplace\tCtrl+R", 20, 0, nullptr},
    {"Replace and Find Again\tCtrl+K", 21, 0, nullptr},
    {"Replace All", 22, 0, nullptr},
    {"Find Fi&x:\tCtrl+Shift+F", 42, 0, nullptr},
    SEP,
    {"&Search Files...", 23, 0, nullptr},
    {"Search &Dictionaries...", 101, 0, nullptr},
    END};

static const PlatMenuItem listMenu[] = {
    {"&1. Characters by Pinyin", 24, 0, nullptr},
    {"&2. Characters by Stroke Count", 25, 0, nullptr},
    {"&3. Characters by Frequency", 26, 0, nullptr},
    {"&4. Characters Containing Components", 27, 0, nullptr},
    {"&5. Characters by Unicode", 28, 0, nullptr},
    {"&6. Words by Pinyin", 46, 0, nullptr},
    {"&7. Words by Frequency", 29, 0, nullptr},
    {"&8. Words by Serial Number", 47, 0, nullptr},
    {"&9. English Words Alphabetically", 30, 0, nullptr},
    {"&A. Radicals by Stroke Count", 53, 0, nullptr},
    {"&B. Radicals by Number 1-214", 52, 0, nullptr},
    {"&C. Numbers", 84, 0, nullptr},
    {"&D. Shuowen Seal Radicals", 106, 0, nullptr},
    {"&E. Graded Word Lists", 120, 0, nullptr},
    END};

static const PlatMenuItem dictionaryMenu[] = {
    {"&Look Up Word...\tCtrl+L", 6, 0, nullptr},
    {"Look Up &Selection\tCtrl+Shift+L", 56, 0, nullptr},
    {"Show Recent Words", 96, 0, nullptr},
    END};

static const PlatMenuItem fontMenu[] = {
    {"&Monospace Pinyin (ZDL)", 63, CK, nullptr},
    {"&FreeType Pinyin ()", 64, CK, nullptr},
    {"&Choose FreeType Pinyin...", 65, 0, nullptr},
    {"Recent FreeType Pinyin", PULL_MENU_RECENT_PINYIN, 0, emptyRecentPinyin},
    SEP,
    {"&Song Hanzi (ZDL)", 66, CK, nullptr},
    {"&Plain Hanzi (ZDL)", 67, CK, nullptr},
    {"&Bitmap Hanzi", 68, CK, nullptr},
    {"FreeType &Hanzi ()", 69, CK, nullptr},
    {"Ch&oose FreeType Hanzi...", 70, 0, nullptr},
    {"Recent FreeType Hanzi", PULL_MENU_RECENT_HANZI, 0, emptyRecentHanzi},
    END};

static const PlatMenuItem sizeMenu[] = {
    {"&0", 0 * 256 + 31, CK, nullptr},  {"&1", 1 * 256 + 31, CK, nullptr},  {"&2", 2 * 256 + 31, CK, nullptr},
    {"&3", 3 * 256 + 31, CK, nullptr},  {"&4", 4 * 256 + 31, CK, nullptr},  {"&5", 5 * 256 + 31, CK, nullptr},
    {"&6", 6 * 256 + 31, CK, nullptr},  {"&7", 7 * 256 + 31, CK, nullptr},  {"&8", 8 * 256 + 31, CK, nullptr},
    {"&9", 9 * 256 + 31, CK, nullptr},  {"10", 10 * 256 + 31, CK, nullptr}, {"11", 11 * 256 + 31, CK, nullptr},
    {"12", 12 * 256 + 31, CK, nullptr}, {"13", 13 * 256 + 31, CK, nullptr}, {"14", 14 * 256 + 31, CK, nullptr},
    {"15", 15 * 256 + 31, CK, nullptr}, {"16", 16 * 256 + 31, CK, nullptr}, {"17", 17 * 256 + 31, CK, nullptr},
    {"18", 18 * 256 + 31, CK, nullptr}, {"19", 19 * 256 + 31, CK, nullptr}, {"20", 20 * 256 + 31, CK, nullptr},
    {"21", 21 * 256 + 31, CK, nullptr}, {"22", 22 * 256 + 31, CK, nullptr}, {"23", 23 * 256 + 31, CK, nullptr},
    {"24", 24 * 256 + 31, CK, nullptr}, {"25", 25 * 256 + 31, CK, nullptr}, END};

static const PlatMenuItem optionsMenu[] = {
    {"&Simple Form Characters", 74, CK, nullptr},
    {"&Instant Look-up", 75, CK, nullptr},
    {"&Toolbar", 76, CK, nullptr},
    {"Special &Key Convert", 77, CK, nullptr},
    {"C&hoose Special Key...", 62, 0, nullptr},
    {"Typing &1-4 Adds Tone Marks", 78, CK, nullptr},
    {"&Backup Old Versions", 79, CK, nullptr},
    {"&Quiet", 83, CK, nullptr},
    {"S&mooth Text", 86, CK, nullptr},
    {"Open Files with &Editing Enabled", 88, CK, nullptr},
    {"Re&veal Codes in This Window", 82, CK, nullptr},
    {"Separate New Windows", 89, CK, nullptr},
    SEP,
    {"&Colors...", 45, 0, nullptr},
    {"Tab &Width...", 51, 0, nullptr},
    {"&Newlines...", 73, 0, nullptr},
    {"Show/Hide Dictionary Items...", 91, 0, nullptr},
    {"Advanced Options...", 94, 0, nullptr},
    SEP,
    {"Sh&ow Current Options", 32, 0, nullptr},
    {"&Restore Standard Options...", 34, 0, nullptr},
    END};

static const PlatMenuItem helpMenu[] = {
    {"&Mirvak User's Guide (Website)", 35, 0, nullptr},
    {"Mirvak User's Guide (Local &HTML)", 116, 0, nullptr},
    {"ZOZ &Dictionary Help (PDF)", 102, 0, nullptr},
    {"A&bbreviations", 104, 0, nullptr},
    {"&References", 117, 0, nullptr},
    SEP,
    {"Technical &Information", 112, 0, nullptr},
    SEP,
    {"&Check for Updates", 122, 0, nullptr},
    SEP,
    {"&About Mirvak", 36, 0, nullptr},
    END};

static const PlatMenuItem mainBar[] = {
    {"&File", PULL_MENU_TOP + 0, 0, fileMenu},       {"&Edit", PULL_MENU_TOP + 1, 0, editMenu},
    {"&Search", PULL_MENU_TOP + 2, 0, searchMenu},   {"&List", PULL_MENU_TOP + 3, 0, listMenu},
    {"&Dictionary", PULL_MENU_TOP + 4, 0, dictionaryMenu}, {"Fo&nt", PULL_MENU_TOP + 5, 0, fontMenu},
    {"Si&ze", PULL_MENU_TOP + 6, 0, sizeMenu},       {"&Options", PULL_MENU_TOP + 7, 0, optionsMenu},
    {"&Help", PULL_MENU_TOP + 8, 0, helpMenu},       END};

static const PlatMenuItem dialogEditMenu[] = {
    {"&Undo\tCtrl+Z", 10, 0, nullptr},
    SEP,
    {"Cut\tCtrl+X", 105, 0, nullptr},
    {"&Copy\tCtrl+C", 12, 0, nullptr},
    {"&Paste\tCtrl+V", 13, 0, nullptr},
    {"Clear\tDelete", 14, 0, nullptr},
    {"Select &All\tCtrl+A", 15, 0, nullptr},
    SEP,
    {"Conver&t\tCtrl+T", 16, 0, nullptr},
    END};
static const PlatMenuItem dialogOptionsMenu[] = {
    {"&Simple Form Characters", 74, CK, nullptr},
    {"Special &Key Convert", 77, CK, nullptr},
    {"Typing &1-4 Adds Tone Marks", 78, CK, nullptr},
    END};
static const PlatMenuItem dialogBar[] = {{"&Edit", PULL_MENU_DIALOG_EDIT, 0, dialogEditMenu},
                                         {"&Options", PULL_MENU_DIALOG_OPTIONS, 0, dialogOptionsMenu},
                                         END};

static const PlatMenuItem rightClickItems[] = {
    {"Cut", 105, 0, nullptr},         {"Copy", 12, 0, nullptr},      {"Paste", 13, 0, nullptr}, SEP,
    {"Look Up", 56, 0, nullptr},      {"Pronounce", 92, 0, nullptr}, {"Mirvak web links", 127, 0, nullptr},
    {"Search with Google", 126, 0, nullptr}, END};
static const PlatMenuItem rightClickGrayedItems[] = {
    {"Cut", 105, PLAT_MENU_GRAYED, nullptr},
    {"Copy", 12, PLAT_MENU_GRAYED, nullptr},
    {"Paste", 13, 0, nullptr},
    SEP,
    {"Look Up", 56, PLAT_MENU_GRAYED, nullptr},
    {"Pronounce", 92, PLAT_MENU_GRAYED, nullptr},
    {"Mirvak web links", 127, PLAT_MENU_GRAYED, nullptr},
    {"Search with Google", 126, PLAT_MENU_GRAYED, nullptr},
    END};

const PlatMenuItem *PullMainMenuTable(void) { return mainBar; }

void PullInitialize(void) { dialogText = nullptr; }

MVStatus PullAttachMenuBar(PlatWindow *osWin) { return plat_menubar_set(osWin, mainBar); }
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

static void
RefreshGenericRecentMenu(PlatWindow *win, u32 menuId, RecentNameFn nameOf, MVMenuCommand itemCommand,
                         MVMenuCommand clearCommand)
{
  std::vector<std::string> texts;
  for (int i = 1; i <= 255; i++) {
    const char *name = nameOf(i);
    if (name == nullptr) break;
    texts.push_back(EscapeMnemonics(name));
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
  if (u == UU_FILE || u == UU_TECH_INFO || UUOps(u)->saveAsInMenu) {
    fms->savableAs = 1;
    fms->reopenable = !IsUntitledName(WjTitle(w)) && u != UU_TECH_INFO;
  }
  if (unsaved) fms->savable = fms->savableAll = 1;
  else fms->savableAll = DoAllWenjian(HasUnsavedChanges, w, 1) ? 1 : 0;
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
  MSWinSetMenuItemText(5, f.disablable ? "Disable Editing\tCtrl+E"
                          : f.explainable ? "(enable editing)\tCtrl+E"
                                          : "&Enable Editing\tCtrl+E");
  MSWinEnabDisabItem(4, f.savable);
  MSWinEnabDisabItem(97, f.savableAll);
  MSWinEnabDisabItem(85, f.reopenable);
  MSWinEnabDisabItem(5, f.enablable || f.disablable || f.explainable);
  MSWinEnabDisabItem(55, f.selectable);
  MSWinEnabDisabItem(54, f.selectable);
  MSWinEnabDisabItem(8, f.selectable);
  /* the stroking box, when open, is something Close and Close All close */
  MSWinEnabDisabItem(3, f.selectable || StrokingBoxIsActive());
  MSWinEnabDisabItem(98, f.selectable || StrokingBoxIsActive());
  MSWinEnabDisabItem(7, 1);
}

/* ---- Edit ----------------------------------------------------------------------------- */

static void
RefreshUndo(Twxt *t)
{
  char name[80] = "";
  MirvakUndoStatus st = UndoStatusName(name, sizeof name);
  MVBool can = t != nullptr && st != 0 && UndoGetSource() == t;
  MSWinEnabDisabItem(10, can);
  if (can && name[0]) MSWinSetMenuItemText(10, (EscapeMnemonics(name) + "\tCtrl+Z").c_str());
  else MSWinSetMenuItemText(10, "&Undo\tCtrl+Z");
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
  MSWinSetMenuItemText(16, s.c_str());
  GetSpecialConvertKeyAsString(key, sizeof key);
  snprintf(text, sizeof text, "Special Key (%s) Convert", EscapeMnemonics(key).c_str());
  MSWinSetMenuItemText(77, text);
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
  MSWinSetMenuItemText(48, text);
}

static void
RefreshEdit(void)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  MVBool sel = w && WjGetHighlightLength(w) > 0;
  MVBool editing = w && WjEditingIsEnabled(w, MV_ASK);
  RefreshUndo(w ? WjText(w) : nullptr);
  MSWinEnabDisabItem(105, sel && editing);
  MSWinEnabDisabItem(14, sel && editing);
  MSWinEnabDisabItem(12, sel);
  MSWinEnabDisabItem(15, v != nullptr);
  MSWinEnabDisabItem(40, v != nullptr);
  MSWinEnabDisabItem(16, editing);
  MSWinEnabDisabItem(17, editing);
  MSWinEnabDisabItem(13, ClipSize() > 0);
  MSWinEnabDisabItem(48, 1);
  RefreshClipboardFormatText();
  RefreshConvertTexts();
}

/* The Edit menu of a one-line dialog, for its editor text. */
static void
RefreshDialogEdit(void)
{
  Twxt *t = dialogText;
  MVBool sel = t && TwxtGetHighlightLength(t) > 0;
  RefreshUndo(t);
  MSWinEnabDisabItem(105, sel);
  MSWinEnabDisabItem(12, sel);
  MSWinEnabDisabItem(14, sel);
  MSWinEnabDisabItem(13, ClipSize() > 0);
  MSWinEnabDisabItem(48, 0);
  RefreshClipboardFormatText();
  MSWinEnabDisabItem(15, 1);
  MSWinEnabDisabItem(16, t && TwxtNBytes(t) > 0);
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
  MSWinEnabDisabItem(18, w != nullptr);
  MSWinEnabDisabItem(42, w != nullptr);
  MSWinEnabDisabItem(19, w && find);
  MSWinEnabDisabItem(20, replace);
  MSWinEnabDisabItem(21, replace && find);
  MSWinEnabDisabItem(22, replace && find);
}

static void
RefreshDictionary(void)
{
  Wenjian *w = CurrentWenjian();
  MSWinEnabDisabItem(56, w && WjGetHighlightLength(w) > 0);
}

static void
RefreshFont(void)
{
  char text[128];
  const char *path = MirvakFreetypePathPinyin(), *slash = strrchr(path, '/');
  snprintf(text, sizeof text, "FreeType Pinyin (%.30s)", EscapeMnemonics(slash ? slash + 1 : path).c_str());
  MSWinSetMenuItemText(64, text);
  path = MirvakFreetypePathHanzi();
  slash = strrchr(path, '/');
  snprintf(text, sizeof text, "FreeType Hanzi (%.30s)", EscapeMnemonics(slash ? slash + 1 : path).c_str());
  MSWinSetMenuItemText(69, text);
  char py = GetMirvakFontSettingPinyin(), hz = GetMirvakFontSettingHanzi();
  MSWinCheckItem(63, py == 'p');
  MSWinCheckItem(64, py == 'f');
  MSWinCheckItem(66, hz == 's');
  MSWinCheckItem(67, hz == 'p');
  MSWinCheckItem(68, hz == 'b');
  MSWinCheckItem(69, hz == 'f');
}

static void
RefreshSize(void)
{
  Qiang *q = QiangCurrentOrHidden();
  int now = q ? GetRowHeightIndex(QiangDisco(q)) : -1;
  for (int i = 0; i <= 25; i++) MSWinCheckItem((MVMenuCommand)(i * 256 + 31), i == now);
}

static void
RefreshOptionsChecks(MVBool dialogMenu)
{
  RefreshConvertTexts();
  MSWinCheckItem(74, CfgOptionSimpleForm(MV_ASK));
  MSWinCheckItem(77, CfgOptionSpecialConvert(MV_ASK));
  MSWinCheckItem(78, CfgOptionDigitTone(MV_ASK));
  if (dialogMenu) return;
  Qiang *q = QiangCurrentOrHidden();
  Wenjian *w = CurrentWenjian();
  MSWinCheckItem(75, q && QiangInstantLookupIsOn(q, MV_ASK));
  MSWinCheckItem(76, q && QiangToolbarIsVisible(q, MV_ASK));
  MSWinCheckItem(79, CfgOptionBackup(MV_ASK));
  MSWinCheckItem(83, CfgOptionQuiet(MV_ASK));
  MSWinCheckItem(86, CfgOptionSmoothText(MV_ASK));
  MSWinCheckItem(88, CfgOptionOpenEdit(MV_ASK));
  MSWinCheckItem(82, w && WjCodesAreRevealed(w, MV_ASK));
  MSWinCheckItem(89, CfgOptionSeparateWin(MV_ASK));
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
    RefreshGenericRecentMenu(osWin, PULL_MENU_OPEN_RECENT, RecentFileName, 41, 93);
  else if (menuId == PULL_MENU_RECENT_PINYIN)
    RefreshGenericRecentMenu(osWin, PULL_MENU_RECENT_PINYIN, GetRecentPinyinFontName, 108, 110);
  else if (menuId == PULL_MENU_RECENT_HANZI)
    RefreshGenericRecentMenu(osWin, PULL_MENU_RECENT_HANZI, GetRecentHanziFontName, 109, 111);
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
    default: break; /* List, Help and the rest change nothing */
    }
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
  items.push_back({"Solid Color", 1, strcmp(deco, "solid") == 0 ? PLAT_MENU_CHECKED : 0u, nullptr});
  items.push_back({"Choose Solid Color...", 2, 0, nullptr});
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
    if (!model.empty()) model.push_back({"", 0, PLAT_MENU_SEPARATOR});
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
