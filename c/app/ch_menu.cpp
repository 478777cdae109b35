/*
** ch_menu.cpp: menu command dispatch.
**
** Every menu choice (the bar, the right-click menus, the recent submenus)
** and every other sender of menu commands ends in DoMenuCommand, which maps
** the command number (low byte) to the owning module's call, passing the
** parameter (high byte) where the command takes one: the size index of the
** Size menu, the position of a recent file or font, the hanzi filter chosen.
**
** The module also owns the small commands beside the dispatcher: the
** one-line dialogs (through ch_rover), combining main windows, the web links
** of a selection, opening the data folder, and the window description.
*/
#include "app/ch_menu.h"

#include "app/ch_cfgwin.h"
#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "dict/ch_dictwait.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "shell/ch_curl.h"
#include "shell/ch_dilog.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "shell/ch_help.h"
#include "shell/ch_look.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_print.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_find.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_recent_stuff.h"
#include "dict/ch_srch.h"
#include "dict/ch_uses.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"
#include "plat_ui.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef MIRVAK_MAKER_HOST
#define MIRVAK_MAKER_HOST ""
#endif
/* The public search engine behind "Search with Google". */
#define WEB_SEARCH_PREFIX "https://www.google.com/search?ie=UTF-8&oe=UTF-8&q="
#define WEB_ADDRESS_MAX 3000

/* A new window for a usage, with no drawing context and no row given. */
static void
NewWindowFor(UUsageNum u, const char *param, MirvakEvent *e)
{
  UUNewWindowForUnparsedCommand(nullptr, ROW_ANY, u, param ? param : "", e);
}

/* ---- One-line dialogs ------------------------------------------------------ */

static MVBool
Answered(MVStatus status, const char *text)
{
  return status == MV_OK && text != nullptr && text[0] != 0;
}

/* Opens a one-line dialog with rover's fields set as given (the rest as
** RoverInitialize leaves them). */
static void
AskOneLine(RoverDialog *rover, const char *prompt, const char *defaultValue, int32_t help, MVBool convert,
           MVBool lookup, RoverCallback callback)
{
  RoverInitialize(rover);
  rover->prompt = prompt;
  rover->defaultValue = defaultValue;
  rover->help = help;
  rover->convert = convert;
  rover->lookup = lookup;
  rover->callback = callback;
  RoverEdit(rover);
}

void
LookupWordDialogCallback(MVStatus status, const char *text, void *)
{
  if (!Answered(status, text)) return;
  if (LookupLatinIsPinyin(MV_ASK)) UUPinyinIsExpected(MV_SET_TRUE);
  /* any dictionary: pinyin, characters and English are routed alike; kept
  ** while another program changes a dictionary */
  DictLookupVocabOrWait(nullptr, nullptr, ROW_ANY, text, CHOOSE_DICT_UNKNOWN);
}

void
DoLookupWordDialog(void)
{
  static RoverDialog rover;
  AskOneLine(&rover, "Look up word (for Chinese, type pinyin then convert):", nullptr, 1, 1, 1,
             LookupWordDialogCallback);
}

void
ListCharsByFreqDialogCallback(MVStatus status, const char *text, void *)
{
  if (Answered(status, text)) NewWindowFor(UU_ZIFREQ, text, nullptr);
}

void
ListCharsByFrequency(void)
{
  static RoverDialog rover;
  AskOneLine(&rover, "Starting frequency rank:", "1", 3, 0, 0, ListCharsByFreqDialogCallback);
}

void
ListCharsContainingDialogCallback(MVStatus status, const char *text, void *)
{
  if (!Answered(status, text)) return;
  const char *s = text;
  while (*s == ' ' || *s == '\t') s++;
  const char *start = s;
  while (*s == '!') s++;
  ZiNum zin = *s ? ZiNumber(s) : ZI_NONE;
  if (zin == ZI_NONE || !ZinIsCJK(zin)) {
    SorryGenericWarning2("For use in the List Characters Containing command", "the character(s) must be Chinese.");
    return;
  }
  NewWindowFor(UU_BZ, start, nullptr);
}

void
ListCharsContaining(void)
{
  static RoverDialog rover;
  AskOneLine(&rover, "Component(s):", nullptr, 3, 1, 0, ListCharsContainingDialogCallback);
}

void
ChooseSpecialConvertKeyCallback(MVStatus status, const char *text, void *)
{
  if (!Answered(status, text)) return;
  if (SetSpecialConvertKeyFromString(text) == MV_OK) CfgOptionSpecialConvert(MV_SET_TRUE);
  else SorryGenericWarning("Only ASCII keys are supported for the Special Convert key");
}

void
ChooseSpecialConvertKey(void)
{
  static RoverDialog rover;
  static char key[8];
  if (GetSpecialConvertKeyAsString(key, sizeof key) != MV_OK) return;
  AskOneLine(&rover, "Special key (shortcut for Convert):", key, 0, 0, 0, ChooseSpecialConvertKeyCallback);
}

void
SetTabWidthCallback(MVStatus status, const char *text, void *)
{
  if (!Answered(status, text)) return;
  char *end = nullptr;
  long n = strtol(text, &end, 10);
  if (end == text || *end != 0 || n < 1 || n > 50) return; /* ignored without a message */
  CfgSetTabWidth(n);
  InvalidateAllQiangs();
}

void
DoTabDialog(void)
{
  static RoverDialog rover;
  static char width[16];
  snprintf(width, sizeof width, "%u", (unsigned)CfgGetTabWidth());
  AskOneLine(&rover, "Tab width (1 - 50):", width, 0, 0, 0, SetTabWidthCallback);
}

/* ---- Combining, web links, the data folder -------------------------------------- */

void
CombineAllWindows(void)
{
  Qiang *c = QiangCurrent();
  PlatWindow *win = c ? QiangOSWin(c) : nullptr;
  if (win == nullptr) return;
  MVXY H = OSWinHeight(win);
  while (QiangCount() > 1) {
    Qiang *from = QiangFirst();
    if (from == c) from = QiangNext(from);
    if (from == nullptr) {
      SorryGenericWarning("QiangNext NULL in CombineAllWindows");
      return;
    }
    while (QiangExists(from) && QiangVFirst(from) != nullptr) {
      if (VVMoveToOtherQiang(QiangVFirst(from), c, H - 1) != MV_OK) {
        SorryGenericWarning("VVMoveToOtherQiang failed in CombineAllWindows");
        return;
      }
    }
  }
}

std::string
WebvakAddress(int command, const char *text)
{
  std::string url;
  if (command == MV_CMD_WEB_LINKS) {
    if (MIRVAK_MAKER_HOST[0] == 0) return "";
    url = "https://" MIRVAK_MAKER_HOST "/cgi-bin/zavuv.cgi?zavuv=";
  } else {
    url = WEB_SEARCH_PREFIX;
  }
  static const char hex[] = "0123456789ABCDEF";
  for (const uc *p = (const uc *)text; *p && url.size() <= WEB_ADDRESS_MAX - 2; p++) {
    if (isalnum(*p) && *p < 0x80) {
      url += (char)*p;
    } else {
      url += '%';
      url += hex[*p >> 4];
      url += hex[*p & 15];
    }
  }
  return url;
}

void
WebvakSelection(int command)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  WjPos start = 0, end = 0;
  if (w == nullptr || WjGetHighlightRange(w, &start, &end) <= 0) return;
  char line[1225];
  WjPos keep = WjGetPos(w);
  WjSetPos(w, start);
  WjReadChompLine(w, line, sizeof line);
  WjSetPos(w, keep);
  WjSetHighlightRange(w, end, end);
  InvalidateVindo(w);
  size_t cut = (size_t)(end - start);
  if (cut > 1214) cut = 1214;
  if (strlen(line) > cut) line[cut] = 0;
  std::string url = WebvakAddress(command, line);
  if (url.empty()) {
    SorryGenericWarning("No web site is configured for Mirvak web links.");
    return;
  }
  LaunchURL(url.c_str());
}

void
DoOpenMirvakFiles(void)
{
  char folder[1024];
  if (GetMirvakPath(folder, sizeof folder, MAINPATH) == MV_OK) OpenFilesInThisFolder(folder);
}

void
DoOpenMirvakFolder(void)
{
  char folder[1024];
  if (GetMirvakPath(folder, sizeof folder, MAINPATH) == MV_OK) OsLaunchFullPath(folder);
}

/* ---- The window description ------------------------------------------------------------ */

#define BULLET "\xE2\x80\xA2\xC2\xA0" /* U+2022 and a no-break space */

/* Whether s may stand inside a quoted markup attribute and as shown text. */
static MVBool
SafeInMarkup(const char *s)
{
  return strpbrk(s, "'\"<>") == nullptr;
}

/* "label: " and a link to target (with its gloss) showing text, and a copy
** button for text; plain text when the name could not be quoted. */
static void
WriteLinkLine(Wenjian *w, const char *label, const char *target, const char *gloss, const char *text)
{
  if (!SafeInMarkup(target) || !SafeInMarkup(text)) {
    WjPrintF("N", w, BULLET "%s: %s", label, text);
    return;
  }
  WjPrintF("a", w, BULLET "%s: <a href='%s' gloss='%s'/>%s", label, target, gloss, text);
  AppendCopyButton(w, text, " ", 1);
  WjAppendWithNewline(w, nullptr);
}

/* The file lines for file window w, written into d. */
static void
DescribeFile(Wenjian *d, Wenjian *w)
{
  const char *path = FileGetFullPath(w);
  PlatFileInfo info = {};
  if (path == nullptr || IsUntitledName(path) || path[0] != '/' || plat_path_info(path, &info) != MV_OK ||
      !info.exists) {
    WjPrintF("N", d, BULLET "File name: %s", path && path[0] ? path : WjTitle(w));
    return;
  }
  const char *slash = strrchr(path, '/'), *name = slash + 1, *dot = strrchr(name, '.');
  WriteLinkLine(d, "File name", path, "press to (re-)open", name);
  if (dot && dot[1]) WjPrintF("N", d, BULLET "File Extension: %s", dot + 1);
  MirvakFileInfo *fi = FileGetInfo(w);
  if (fi) {
    const char *format = FFDescriptionString(fi->writeFormat ? fi->writeFormat : fi->readFormat, FF_CONTEXT_MAXIMAL);
    if (format) WjPrintF("N", d, BULLET "Format: %s", format);
  }
  WriteLinkLine(d, "Full path", path, "press to (re-)open", path);
  std::string folder(path, (size_t)(slash - path));
  if (!folder.empty()) WriteLinkLine(d, "Parent", folder.c_str(), "press to show parent in File Manager", folder.c_str());
}

void
DescribeCurrentWindow(Wenjian *w)
{
  if (w == nullptr) {
    Vindo *v = VVCurrent();
    w = v ? VVWenjian(v) : nullptr;
  }
  if (w == nullptr) return;
  /* gather everything first: the new window becomes the current one */
  char expanded[512];
  std::string title = UUGetExpandedTitle(w, expanded, sizeof expanded) ? expanded : WjTitle(w);
  const char *label = UUGetExpandedTitle(w, expanded, sizeof expanded) ? "Expanded title" : "Title";
  UUsageNum u = UUNumber(w);
  MVBool explainable = 0;
  MVBool editable = WjEditingIsEnabled(w, MV_ASK) || CanEnableEditing(w, &explainable);
  Wenjian *d = OpenUntitledFileWindow();
  if (d == nullptr) return;
  WjSetTitle(d, "Window Description");
  WjAppendWithNewline(d, "The selected window had the following properties:");
  WjPrintF("N", d, BULLET "%s: \xE2\x80\x9C%s\xE2\x80\x9D", label, title.c_str());
  WjPrintF("N", d, BULLET "Usage number: %d", (int)u);
  const char *cmd = UUCommandName(u);
  if (cmd && strcmp(cmd, "?") != 0) WjPrintF("N", d, BULLET "Usage command: %s", cmd);
  WjPrintF("N", d, BULLET "Size: %lu bytes", (unsigned long)WjNBytes(w));
  WjPrintF("N", d, BULLET "Editable: %s", editable ? "YES" : "NO");
  if (editable) {
    WjPrintF("N", d, BULLET "Editing enabled: %s", WjEditingIsEnabled(w, MV_ASK) ? "YES" : "NO");
    WjPrintF("N", d, BULLET "Unsaved changes: %s", WjHasUnsavedChanges(w, MV_ASK) ? "YES" : "NO");
  }
  if (IsFileWindow(w)) DescribeFile(d, w);
  else if (UUOps(u)->describe)
    UUOps(u)->describe(d, w);
  InvalidateVindo(d);
}

/* ---- The dispatcher ------------------------------------------------------------------------- */

static Wenjian *
CurrentWenjian(void)
{
  Vindo *v = VVCurrent();
  return v ? VVWenjian(v) : nullptr;
}

/* Bitmap hanzi look best at size 5: offers to change the size first. */
static void
BitmapHanziCommand(void)
{
  Qiang *q = QiangCurrentOrHidden();
  int size = q ? GetRowHeightIndex(QiangDisco(q)) : 5;
  if (size != 5) {
    char question[160];
    snprintf(question, sizeof question, "Bitmap Hanzi looks best at size %d. %s size to %d now?", 5,
             size < 5 ? "Increase" : "Reduce", 5);
    MVKey answer = DialogYesNoCancel(question);
    if (answer == 27) return;
    if (answer == 'y') ShowSizeAdjust(nullptr, 5);
  }
  DoFontCommand(MV_CMD_FONT_HANZI_BITMAP);
  InvalidateAllQiangs();
}

/* Close All: save every main window's documents (the first refusal stops),
** then close every sub-window without saving, then the stroking box. The
** last main window is kept hidden as the spare; it is shown again at once
** with an untitled document, so the program stays in sight and in use. */
static void
CloseAllCommand(void)
{
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q))
    if (VVSaveAllNoClose(q) != MV_OK) return;
  std::vector<Qiang *> all;
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q)) all.push_back(q);
  for (Qiang *q : all)
    if (QiangExists(q)) VVCloseAllNoSave(q);
  CloseStrokingBoxIfOpen();
  MakeSureMirvakHasAWindow();
}

/* The i-th recent font as the hanzi or pinyin font; with Shift held, or
** when the file is gone, the item is offered for removal instead. */
static void
OpenRecentFont(MirvakEvent *e, int i, MVBool hanzi)
{
  const char *name = hanzi ? GetRecentHanziFontName(i) : GetRecentPinyinFontName(i);
  if (name == nullptr) return;
  MVBool shift = e != nullptr && WEGetShift(e);
  if (shift || !FileExists(name)) {
    ClearOneRecentFontItem(i, name, shift, hanzi);
    return;
  }
  char path[MV_FONT_PATH_MAX];
  snprintf(path, sizeof path, "%s", name);
  DoSetFontFromPath(path, hanzi);
}

static void
ToggleWith(MVBool (*accessor)(MVBoolOp))
{
  accessor(MV_TOGGLE);
  InvalidateAllQiangs();
}

static void
WarnUnknownCommand(MVMenuCommand command)
{
  char msg[51];
  snprintf(msg, sizeof msg, "DoMenuCommand: %x", (unsigned)command);
  SorryGenericWarning(msg);
}

void
DoMenuCommand(MirvakEvent *e, MVMenuCommand command)
{
  int number = command & 0xFF, param = command >> 8;
  Wenjian *w = CurrentWenjian();
  switch (number) {
  case MV_CMD_NONE: break;
  case MV_CMD_NEW: DoNew(); break;
  case MV_CMD_OPEN: DoOpen(); break;
  case MV_CMD_CLOSE:
    /* with no document to close, Close (enabled for the stroking box) closes the box */
    if (DoLocal(e, MV_KEY_CLOSE) != MV_OK) CloseStrokingBoxIfOpen();
    break;
  case MV_CMD_SAVE: DoSave(0); break;
  case MV_CMD_ENABLE_EDITING: DoEnableEditing(); break;
  case MV_CMD_LOOKUP_WORD: DoLookupWordDialog(); break;
  case MV_CMD_FLASHCARDS: NewWindowFor(UU_FLASH_NEW, nullptr, e); break;
  case MV_CMD_USAGE_ROW: UURunUsage(e, w, param); break;
  case MV_CMD_PRINT: DoLocal(e, MV_KEY_PRINT); break;
  case MV_CMD_QUIT:
    if (IsItOkayToQuitNow()) ReallyQuitMirvak();
    break;
  case MV_CMD_UNDO: DoLocal(e, MV_KEY_UNDO); break;
  case MV_CMD_COPY: DoLocal(e, MV_KEY_COPY); break;
  case MV_CMD_PASTE:
    if (DoLocal(e, MV_KEY_PASTE) != MV_OK) DoGlobal(e, MV_KEY_PASTE);
    break;
  case MV_CMD_CLEAR: DoLocal(nullptr, 8); break;
  case MV_CMD_SELECT_ALL: DoLocal(e, MV_KEY_SELECT_ALL); break;
  case MV_CMD_CONVERT:
    /* nothing to convert: a beep, as for the key */
    if (DoLocal(e, MV_KEY_CONVERT) != MV_OK) plat_beep();
    break;
  case MV_CMD_GRAB: StartTheGrabber(); break;
  case MV_CMD_FIND: DoLocal(e, MV_KEY_FIND); break;
  case MV_CMD_FIND_AGAIN: DoLocal(e, MV_KEY_FIND_AGAIN); break;
  case MV_CMD_REPLACE: DoLocal(e, MV_KEY_REPLACE); break;
  case MV_CMD_REPLACE_FIND_AGAIN: DoLocal(e, MV_KEY_REPLACE_FIND_AGAIN); break;
  case MV_CMD_REPLACE_ALL:
    if (w) SearchRepAll(w);
    break;
  case MV_CMD_SEARCH_FILES: DoSearchFiles(); break;
  case MV_CMD_LIST_CHARS_BY_PINYIN: DoPinyin(); break;
  case MV_CMD_LIST_CHARS_BY_STROKES: DoBiHua(); break;
  case MV_CMD_LIST_CHARS_BY_FREQUENCY: ListCharsByFrequency(); break;
  case MV_CMD_LIST_CHARS_CONTAINING: ListCharsContaining(); break;
  case MV_CMD_LIST_CHARS_BY_UNICODE: ListUnicode(); break;
  case MV_CMD_LIST_WORDS_BY_FREQUENCY: NewWindowFor(UU_CIFREQ, nullptr, e); break;
  case MV_CMD_LIST_ENGLISH_WORDS: DoListEnglishAlphabetically(); break;
  case MV_CMD_SIZE: ShowSizeAdjust(e, param); break;
  case MV_CMD_SHOW_OPTIONS: UUCfgExport(); break;
  case MV_CMD_RESTORE_OPTIONS:
    if (DialogOKCancel("Restore ALL options to standard settings?") == MV_OK) ShowCfgImport(nullptr);
    break;
  case MV_CMD_USERS_GUIDE_WEB: LaunchUsersGuideUrl(); break;
  case MV_CMD_ABOUT: DoAboutMirvak(); break;
  case MV_CMD_TRANSFORMED_COPY: MakeTransformedCopy(e); break;
  case MV_CMD_OPEN_RECENT: DoOpenRecentFile(e, param); break;
  case MV_CMD_FIND_FIX:
    if (w) SearchFindFix(w);
    break;
  case MV_CMD_SAVE_AS: DoSave(1); break;
  case MV_CMD_COLORS: ChooseColorScheme(); break;
  case MV_CMD_LIST_WORDS_BY_PINYIN: DoCiPinyin(); break;
  case MV_CMD_LIST_WORDS_BY_SERIAL: UUDoComDialogDef(UU_CISER, "Starting serial number:", "1"); break;
  case MV_CMD_CLIPBOARD_FORMAT: ChooseClipboardFormat(); break;
  case MV_CMD_TAB_WIDTH: DoTabDialog(); break;
  case MV_CMD_LIST_RADICALS_BY_NUMBER: NewWindowFor(UU_BUSHOU_NUM, nullptr, e); break;
  case MV_CMD_LIST_RADICALS_BY_STROKES: NewWindowFor(UU_BUSHOU_STROKE, nullptr, e); break;
  case MV_CMD_PAGINATE:
    if (VVCurrent()) DoPaginate(VVCurrent());
    break;
  case MV_CMD_PAGE_SETUP: DoPageSetup(); break;
  case MV_CMD_LOOKUP_SELECTION: LookupSelection(e); break;
  case MV_CMD_CHOOSE_SPECIAL_KEY: ChooseSpecialConvertKey(); break;
  case MV_CMD_FONT_PINYIN_MONOSPACE:
  case MV_CMD_FONT_PINYIN_FREETYPE:
  case MV_CMD_FONT_PINYIN_CHOOSE:
  case MV_CMD_FONT_HANZI_SONG:
  case MV_CMD_FONT_HANZI_PLAIN:
  case MV_CMD_FONT_HANZI_FREETYPE:
  case MV_CMD_FONT_HANZI_CHOOSE:
    DoFontCommand((MVMenuCommand)number);
    InvalidateAllQiangs();
    break;
  case MV_CMD_FONT_HANZI_BITMAP: BitmapHanziCommand(); break;
  case MV_CMD_NEWLINES: ChooseNewlineFormat(); break;
  case MV_CMD_OPT_SIMPLE_FORM: ShowChangeSimpleFormOption(MV_TOGGLE); break;
  case MV_CMD_OPT_INSTANT_LOOKUP: ShowChangeInstantLookup(MV_TOGGLE); break;
  case MV_CMD_OPT_TOOLBAR: ShowOrHideToolbar(MV_TOGGLE); break;
  case MV_CMD_OPT_SPECIAL_CONVERT: CfgOptionSpecialConvert(MV_TOGGLE); break;
  case MV_CMD_OPT_DIGIT_TONE: CfgOptionDigitTone(MV_TOGGLE); break;
  case MV_CMD_OPT_BACKUP: CfgOptionBackup(MV_TOGGLE); break;
  case MV_CMD_OPT_SHORT_BAND: ToggleWith(CfgOptionShortBand); break;
  case MV_CMD_OPT_REVEAL_CODES: ShowChangeRevealCodesOption(MV_TOGGLE); break;
  case MV_CMD_OPT_QUIET: CfgOptionQuiet(MV_TOGGLE); break;
  case MV_CMD_LIST_NUMBERS: DoListNumbers(); break;
  case MV_CMD_REOPEN: DoReopen(); break;
  case MV_CMD_OPT_SMOOTH_TEXT: ShowChangeSmoothTextOption(MV_TOGGLE); break;
  case MV_CMD_OPT_OPEN_EDIT: CfgOptionOpenEdit(MV_TOGGLE); break;
  case MV_CMD_OPT_SEPARATE_WIN: CfgOptionSeparateWin(MV_TOGGLE); break;
  case MV_CMD_DICTIONARY_OPTIONS: DoDictionaryOptions(); break;
  case MV_CMD_PRONOUNCE: LookupOrPronounceSelection(e, 1); break;
  case MV_CMD_CLEAR_RECENT_FILES: ClearRecentFiles(); break;
  case MV_CMD_ADVANCED_OPTIONS: DoAdvancedOptions(); break;
  case MV_CMD_COMBINE_WINDOWS: CombineAllWindows(); break;
  case MV_CMD_RECENT_WORDS: ListRecentVocabulary(); break;
  case MV_CMD_SAVE_ALL: SaveAllChanges(); break;
  case MV_CMD_CLOSE_ALL: CloseAllCommand(); break;
  case MV_CMD_SEARCH_DICTIONARIES: DoSearchDict(); break;
  case MV_CMD_ZOZ_HELP: DoPdfHelp("zoz.pdf"); break;
  case MV_CMD_ABBREVIATIONS: DoHelp("abbrev.mirvak", HELPPATH, 0); break;
  case MV_CMD_CUT: DoLocal(e, MV_KEY_CUT); break;
  case MV_CMD_LIST_SEAL_RADICALS: /* the data folder holds no seal-script radical table */
    SorryGenericWarning2("The Shuowen seal radicals list is not available:",
                         "the data folder has no table of the seal-script radicals.");
    break;
  case MV_CMD_SAMPLE_TEXTS: DoHelp("sample.mirvak", TEXTPATH, 0); break;
  case MV_CMD_RECENT_PINYIN_FONT:
    OpenRecentFont(e, param, 0);
    InvalidateAllQiangs();
    break;
  case MV_CMD_RECENT_HANZI_FONT:
    OpenRecentFont(e, param, 1);
    InvalidateAllQiangs();
    break;
  case MV_CMD_CLEAR_RECENT_PINYIN_FONTS: ClearRecentPinyinFonts(); break;
  case MV_CMD_CLEAR_RECENT_HANZI_FONTS: ClearRecentHanziFonts(); break;
  case MV_CMD_TECH_INFO: ListTechInfo(); break;
  case MV_CMD_USERS_GUIDE_LOCAL: DoHtmlHelp("contents.html"); break;
  case MV_CMD_REFERENCES: DoHelp("references.mirvak", HELPPATH, 0); break;
  case MV_CMD_OPEN_DATA_FILES: DoOpenMirvakFiles(); break;
  case MV_CMD_OPEN_DATA_FOLDER: DoOpenMirvakFolder(); break;
  case MV_CMD_GRADED_WORD_LISTS: ListGradedWordLists(); break;
  case MV_CMD_CLONE_LOOKUP: CloneInstantLookup(); break;
  case MV_CMD_CHECK_UPDATES: CheckWebForMirvakUpdates(); break;
  case MV_CMD_CLIPBOARD_WINDOW: OpenClipboardWindow(); break;
  case MV_CMD_ADD_PINYIN: DoLocal(e, MV_KEY_ADD_PINYIN); break;
  case MV_CMD_WEB_SEARCH:
  case MV_CMD_WEB_LINKS: WebvakSelection(number); break;
  case MV_CMD_DESCRIBE_WINDOW: DescribeCurrentWindow(nullptr); break;
  case MV_CMD_OPT_HANZI_FILTER:
    /* lists made from now on follow it; those open keep the line naming
    ** the filter that made them */
    if (CfgSetHanziFilter(param) != MV_OK) WarnUnknownCommand(command);
    break;
  default: WarnUnknownCommand(command); break;
  }
  MaybeUpdateTitlebar();
}
