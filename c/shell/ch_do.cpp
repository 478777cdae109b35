/*
** ch_do.cpp: event and key dispatch of main windows.
**
** HandleQiangEvent receives the key, press and move events the main window
** procedure builds. A key passes through a fixed chain, stopping at the
** first consumer that takes it: the special convert key, tone digits,
** typing, the typed search of endless lists, keyboard motion (ch_mov), the
** per-window command keys (DoLocal), the global ones (DoGlobal), and the
** fallbacks (a CJK character's entry, a beep, or CanEdit's explanation). A
** press is routed by where it falls: grab, toolbar, look-up pane border,
** titlebar, scrollbar column, text. grabMode cycles 0 -> 2 (StartTheGrabber)
** -> 1 (armed, FixTheGrabber after the starting message) -> 0 (after the
** press that grabs).
**
** The toolbar, menus, find and the dictionaries are other modules'; the
** command keys call them.
*/
#include "shell/ch_do.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "draw/ch_disco.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_look.h"
#include "shell/ch_mouse.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_press.h"
#include "shell/ch_print.h"
#include "shell/ch_pull.h"
#include "shell/ch_sbar.h"
#include "shell/ch_show.h"
#include "shell/ch_tool.h"
#include "shell/ch_vis.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_find.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_qiang.h"
#include "text/ch_undo.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cctype>
#include <cstring>

static int grabMode;          /* 0 none; 2 just started; 1 armed for the next press */
static int toolBeforeGrab = -1;
static MVBool mirvakActive = 1;
static MVBool didWelcome;
static MVXY lastX = -1, lastY = -1;
static struct {
  char string[100];
  size_t len;
  MVCLOCK when;
} typed;

MVBool MirvakIsTheActiveApplication(MVBoolOp op) { return GetSetOrToggle(&mirvakActive, op); }
int GrabMode(void) { return grabMode; }

int
GetAdjustedCurrentTool(MVBool ctrl)
{
  int tool = ToolbarGetCurrentTool();
  if (ctrl && tool == TOOLBAR_HAND) return TOOLBAR_IBEAM;
  if (ctrl && tool == TOOLBAR_IBEAM) return TOOLBAR_HAND;
  return tool;
}

void
FinishMouseInText(MirvakEvent *e, int tool)
{
  if (tool == TOOLBAR_HAND) LookupSelection(e);
  else if (tool == TOOLBAR_MOUTH) LookupOrPronounceSelection(e, 1);
}

void
MaybeUpdateTitlebar(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr || !WjEditingIsEnabled(VVWenjian(v), MV_ASK)) return;
  InvalidateVindo(VVWenjian(v));
  if (VVTitlebarRow(v) == -1) UpdateQiangOSWinTitle(VVQiang(v));
}

Wenjian *
DoNew(void)
{
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) {
    /* until opening files provides one: an untitled file document here */
    Qiang *q = QiangCurrent();
    Vindo *v = VVNew(q && QiangVFirst(q) ? ROW_ANY : RowZero());
    if (v == nullptr) return nullptr;
    w = VVWenjian(v);
    WjSetTitle(w, UntitledName());
    UUChangeNum(w, UU_FILE);
    VVSetCurrent(v);
  }
  WjEditingIsEnabled(w, MV_SET_TRUE);
  InvalidateVindo(w);
  return w;
}

void
DoSave(MVBool saveAs)
{
  Vindo *v = VVCurrent();
  if (v) SaveChanges(VVWenjian(v), saveAs);
}

void
MakeSureQiangHasAVindo(Qiang *q)
{
  if (q && QiangVFirst(q) == nullptr) DoNew();
}

void
MakeSureMirvakHasAWindow(void)
{
  if (QiangCurrent() == nullptr) {
    /* the spare comes back as it was (placement, maximised state, layout);
    ** only a window made afresh is set up as at start-up */
    MVBool spare = QiangHidden() != nullptr;
    if (QiangNew() == nullptr) return;
    if (!spare) ShowInitialize();
  }
  MakeSureQiangHasAVindo(QiangCurrent());
}

void
OpenWelcomeDocument(void)
{
  if (didWelcome || VVCurrent() != nullptr) return;
  didWelcome = 1;
  /* as a help window: a file command, opened read-only. A data folder
  ** without the welcome page starts with no window and no report */
  char path[512];
  if (GetMirvakFilePath(path, sizeof path, MAINPATH, WelcomeFileName) != MV_OK || !FileExists(path)) return;
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_FILE);
  AddMirvakCommandArg(&c, path);
  ShellFeatures()->openHelpWindow(&c);
}

/* ---- The grab ------------------------------------------------------------ */

MVStatus
StartTheGrabber(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr || !CanEdit(VVWenjian(v), "grab", MV_KEY_GRAB)) return MV_NOT_OK;
  if (ToolbarGetCurrentTool() != TOOLBAR_GRAB) {
    toolBeforeGrab = ToolbarGetCurrentTool();
    ToolbarSetCurrentTool(TOOLBAR_GRAB);
    ShowAllToolbars();
  }
  MouseGrabberShape();
  grabMode = 2;
  return MV_OK;
}

void
FixTheGrabber(void)
{
  if (grabMode == 2) {
    grabMode = 1;
    MouseGrabberShape();
  } else if (grabMode == 1) {
    grabMode = 0;
    if (ToolbarGetCurrentTool() == TOOLBAR_GRAB) {
      ToolbarSetCurrentTool(toolBeforeGrab >= 0 ? toolBeforeGrab : TOOLBAR_HAND);
      ShowAllToolbars();
    }
    PretendMouseMoved();
  }
}

/* ---- Typed search of endless lists ------------------------------------------- */

MVStatus
ScrollListForAlphanumericKeys(Wenjian *w, MVKey key)
{
  if (w == nullptr || !UUIsTopless(w) || !UURecord(UUNumber(w))->list) return MV_NOT_OK;
  if (key < 128 && isupper((int)key)) key = (MVKey)tolower((int)key);
  if (key == 8 || key == 127) {
    if (typed.len == 0) return MV_OK;
    typed.string[--typed.len] = 0;
    if (typed.len == 0) {
      WjGoToTop(w);
      InvalidateVindo(w);
    } else {
      ShellFeatures()->toplessMoveToString(w, typed.string);
    }
  } else if (key < 128 && isalnum((int)key)) {
    if (MirvakTickTocked(typed.when) || typed.len >= 99) typed.len = 0;
    typed.string[typed.len++] = (char)key;
    typed.string[typed.len] = 0;
    ShellFeatures()->toplessMoveToString(w, typed.string);
  } else {
    return MV_NOT_OK;
  }
  typed.when = plat_tick_ms() + 1000;
  return MV_OK;
}

/* ---- Command keys ----------------------------------------------------------- */

/* Keys that are menu commands: the key and the command. */
static const struct {
  MVKey key;
  MVMenuCommand command;
} menuKeys[] = {
    {MV_KEY_OPEN, MV_CMD_OPEN},
    {MV_KEY_REOPEN, MV_CMD_REOPEN},
    {MV_KEY_SAVE_AS, MV_CMD_SAVE_AS},
    {MV_KEY_FLASHCARDS, MV_CMD_FLASHCARDS},
    {MV_KEY_PAGE_SETUP, MV_CMD_PAGE_SETUP},
    {MV_KEY_PAGINATE, MV_CMD_PAGINATE},
    {MV_KEY_QUIT, MV_CMD_QUIT},
    {MV_KEY_CLIPBOARD_FORMAT, MV_CMD_CLIPBOARD_FORMAT},
    {MV_KEY_TRANSFORMED_COPY, MV_CMD_TRANSFORMED_COPY},
    {MV_KEY_REPLACE_ALL, MV_CMD_REPLACE_ALL},
    {MV_KEY_FIND_FIX, MV_CMD_FIND_FIX},
    {MV_KEY_SEARCH_FILES, MV_CMD_SEARCH_FILES},
    {MV_KEY_SEARCH_DICTIONARIES, MV_CMD_SEARCH_DICTIONARIES},
    {MV_KEY_LIST_CHARS_BY_PINYIN, MV_CMD_LIST_CHARS_BY_PINYIN},
    {MV_KEY_LIST_CHARS_BY_STROKES, MV_CMD_LIST_CHARS_BY_STROKES},
    {MV_KEY_LIST_CHARS_BY_FREQUENCY, MV_CMD_LIST_CHARS_BY_FREQUENCY},
    {MV_KEY_LIST_CHARS_BY_UNICODE, MV_CMD_LIST_CHARS_BY_UNICODE},
    {MV_KEY_LIST_WORDS_BY_PINYIN, MV_CMD_LIST_WORDS_BY_PINYIN},
    {MV_KEY_LIST_WORDS_BY_FREQUENCY, MV_CMD_LIST_WORDS_BY_FREQUENCY},
    {MV_KEY_LIST_WORDS_BY_SERIAL, MV_CMD_LIST_WORDS_BY_SERIAL},
    {MV_KEY_LIST_ENGLISH_WORDS, MV_CMD_LIST_ENGLISH_WORDS},
    {MV_KEY_LIST_RADICALS_BY_NUMBER, MV_CMD_LIST_RADICALS_BY_NUMBER},
    {MV_KEY_LIST_RADICALS_BY_STROKES, MV_CMD_LIST_RADICALS_BY_STROKES},
    {MV_KEY_LIST_NUMBERS, MV_CMD_LIST_NUMBERS},
    {MV_KEY_LIST_CHARS_CONTAINING, MV_CMD_LIST_CHARS_CONTAINING},
    {MV_KEY_FONT_PINYIN_MONOSPACE, MV_CMD_FONT_PINYIN_MONOSPACE},
    {MV_KEY_FONT_PINYIN_FREETYPE, MV_CMD_FONT_PINYIN_FREETYPE},
    {MV_KEY_FONT_PINYIN_CHOOSE, MV_CMD_FONT_PINYIN_CHOOSE},
    {MV_KEY_FONT_HANZI_SONG, MV_CMD_FONT_HANZI_SONG},
    {MV_KEY_FONT_HANZI_PLAIN, MV_CMD_FONT_HANZI_PLAIN},
    {MV_KEY_FONT_HANZI_BITMAP, MV_CMD_FONT_HANZI_BITMAP},
    {MV_KEY_FONT_HANZI_FREETYPE, MV_CMD_FONT_HANZI_FREETYPE},
    {MV_KEY_FONT_HANZI_CHOOSE, MV_CMD_FONT_HANZI_CHOOSE},
    {MV_KEY_COLORS, MV_CMD_COLORS},
    {MV_KEY_TAB_WIDTH, MV_CMD_TAB_WIDTH},
    {MV_KEY_NEWLINES, MV_CMD_NEWLINES},
    {MV_KEY_SHOW_OPTIONS, MV_CMD_SHOW_OPTIONS},
    {MV_KEY_RESTORE_OPTIONS, MV_CMD_RESTORE_OPTIONS},
    {MV_KEY_HELP, MV_CMD_USERS_GUIDE_LOCAL},
    {MV_KEY_CLONE_LOOKUP, MV_CMD_CLONE_LOOKUP},
};

/* The clipboard formats of K+41 to K+47, in key order. */
static const MirvakFileFormat clipFormatKeys[] = {FF_BIG5, FF_GB, FF_UTF8, FF_ASCII, FF_LATIN1, FF_MACROMAN, FF_UNI_BIG};

/* Paste into a new window (K+33 when the editing engine did not paste):
** only with something on the clipboard and editing off in the current
** document; asks first unless its option says not to. */
static void
PasteIntoNewWindow(void)
{
  Vindo *v = VVCurrent();
  if (ClipSize() == 0) return;
  if (v && WjEditingIsEnabled(VVWenjian(v), MV_ASK)) return;
  if (!CfgOptionAutoPasteNewWindow(MV_ASK) && DialogOKCancel("Paste into new window?") != MV_OK) return;
  Wenjian *w = DoNew();
  if (w == nullptr) return;
  DoEdit(w, MV_KEY_PASTE);
  InvalidateVindo(w);
}

/* The option keys: base n toggles, n + 1 switches on, n + 2 off. */
static MVBool
OptionKey(MVKey key, MVKey base, MVBoolOp *op)
{
  if (key < base || key > MV_KEY_OPT_OFF(base)) return 0;
  static const MVBoolOp ops[] = {MV_TOGGLE, MV_SET_TRUE, MV_SET_FALSE};
  *op = ops[key - base];
  return 1;
}

MVStatus
DoGlobal(MirvakEvent *e, MVKey key)
{
  MVBoolOp op;
  MVBool taken = 1;
  if (OptionKey(key, MV_KEY_OPT_SIMPLE_FORM, &op)) ShowChangeSimpleFormOption(op);
  else if (OptionKey(key, MV_KEY_OPT_INSTANT_LOOKUP, &op)) ShowChangeInstantLookup(op);
  else if (OptionKey(key, MV_KEY_OPT_TOOLBAR, &op)) ShowOrHideToolbar(op);
  else if (OptionKey(key, MV_KEY_OPT_SPECIAL_CONVERT, &op)) CfgOptionSpecialConvert(op);
  else if (OptionKey(key, MV_KEY_OPT_DIGIT_TONE, &op)) CfgOptionDigitTone(op);
  else if (OptionKey(key, MV_KEY_OPT_BACKUP, &op)) CfgOptionBackup(op);
  else if (OptionKey(key, MV_KEY_OPT_QUIET, &op)) CfgOptionQuiet(op);
  else if (OptionKey(key, MV_KEY_OPT_SMOOTH_TEXT, &op)) ShowChangeSmoothTextOption(op);
  else if (OptionKey(key, MV_KEY_OPT_SHORT_BAND, &op)) CfgOptionShortBand(op);
  else if (OptionKey(key, MV_KEY_OPT_REVEAL_CODES, &op)) ShowChangeRevealCodesOption(op);
  else if (OptionKey(key, MV_KEY_OPT_SEPARATE_WIN, &op)) CfgOptionSeparateWin(op);
  else taken = 0;
  if (taken) return MV_OK;
  for (auto &mk : menuKeys) {
    if (key == mk.key) {
      ShellFeatures()->menuCommand(e, mk.command);
      return MV_OK;
    }
  }
  if (key >= MV_KEY_CLIP_FORMAT_FIRST && key <= MV_KEY_CLIP_FORMAT_LAST) {
    SetMirvakClipboardFormat(clipFormatKeys[key - MV_KEY_CLIP_FORMAT_FIRST]);
    return MV_OK;
  }
  switch (key) {
  case MV_KEY_FLIP_TOOLBAR: {
    Qiang *q = QiangCurrent();
    if (q) ShowFlipToolbar(e, QiangDisco(q));
    return MV_OK;
  }
  case MV_KEY_BRUSH_TOOL: ShellFeatures()->recogBegin(e); return MV_OK;
  case MV_KEY_TOOLBAR_GENDER: ToolbarToggleGender(); ShowAllToolbars(); return MV_OK;
  case MV_KEY_PASTE: PasteIntoNewWindow(); return MV_OK;
  case MV_KEY_LOOKUP_WORD: ShellFeatures()->lookupWordDialog(); return MV_OK;
  case MV_KEY_CHOOSE_SPECIAL_KEY: ShellFeatures()->chooseSpecialConvertKey(); return MV_OK;
  case MV_KEY_COMBINE_WINDOWS: ShellFeatures()->combineWindows(); return MV_OK;
  case MV_KEY_RECENT_WORDS: ShellFeatures()->listRecentVocabulary(); return MV_OK;
  case MV_KEY_NUMBER_LINES_FROM_ZERO: ShellFeatures()->numberLinesFromZero(); return MV_OK;
  case MV_KEY_CLIP_NO_UNICODE: SetMirvakClipboardDisableUnicode(1); return MV_OK;
  case MV_KEY_CLIP_UNICODE: SetMirvakClipboardDisableUnicode(0); return MV_OK;
  case MV_KEY_LOOKUP_SELECTION: LookupSelection(e); return MV_OK;
  case MV_KEY_OPT_INVISIBLES: ShowChangeInvisiblesOption(MV_TOGGLE); return MV_OK;
  default: break;
  }
  switch (key) {
  case 27:
    ShellFeatures()->stopPronouncing();
    FixTheGrabber();
    return MV_OK;
  case MV_KEY_TOOL_HAND: ToolbarSetCurrentTool(TOOLBAR_HAND); ShowAllToolbars(); return MV_OK;
  case MV_KEY_TOOL_IBEAM: ToolbarSetCurrentTool(TOOLBAR_IBEAM); ShowAllToolbars(); return MV_OK;
  case MV_KEY_BRUSH_TOOL: ShellFeatures()->recogBegin(e); return MV_OK;
  case MV_KEY_TOOL_MOUTH: ToolbarSetCurrentTool(TOOLBAR_MOUTH); ShowAllToolbars(); return MV_OK;
  case MV_KEY_NEW: DoNew(); return MV_OK;
  case MV_KEY_SIZE_DOWN: ShowSizeDecrease(e); return MV_OK;
  case MV_KEY_SIZE_UP: ShowSizeIncrease(e); return MV_OK;
  default: break;
  }
  if (key >= MV_KEY_SIZE_FIRST && key <= MV_KEY_SIZE_LAST) {
    ShowSizeAdjust(e, (int)(key - MV_KEY_SIZE_FIRST));
    return MV_OK;
  }
  return MV_NOT_OK;
}

static void
CloseCurrent(Vindo *v)
{
  Qiang *q = VVQiang(v);
  if (VindoHasClosebox(v)) {
    VVClose(v, 1, 0);
    MakeSureQiangHasAVindo(q);
    return;
  }
  VVClose(v, 1, 1);
  if (QiangCurrent() == nullptr && CfgOptionQuitIfCloseLastWin(MV_ASK) && IsItOkayToQuitNow()) ReallyQuitMirvak();
}

MVStatus
DoLocal(MirvakEvent *e, MVKey key)
{
  Vindo *v = VVCurrent();
  if (v == nullptr) return MV_NOT_OK;
  Wenjian *w = VVWenjian(v);
  switch (key) {
  case MV_KEY_CLOSE: CloseCurrent(v); return MV_OK;
  case MV_KEY_SAVE:
    /* a generated page that is not changed can only be saved as a file of
    ** its own, under a new name; a window whose usage saves it unchanged (a
    ** flashcard stack) is saved under its own name */
    if (WjHasUnsavedChanges(w, MV_ASK) || (IsFileWindow(w) && strcmp(WjTitle(w), UntitledName()) == 0) ||
        UUOps(UUNumber(w))->saveUnchanged)
      SaveChanges(w, 0);
    else if (!IsFileWindow(w))
      SaveChanges(w, 1);
    return MV_OK;
  case MV_KEY_ENABLE_EDITING: DoEnableEditing(); return MV_OK;
  case MV_KEY_PRINT: PrintOnPaper(v); return MV_OK;
  case MV_KEY_TITLEBAR_UP: MoveTitlebarUp(v); return MV_OK;
  case MV_KEY_TITLEBAR_DOWN: MoveTitlebarDown(v); return MV_OK;
  case MV_KEY_NEXT_SUBWINDOW: VVSwitchDown(); return MV_OK;
  case MV_KEY_PREVIOUS_SUBWINDOW: VVSwitchUp(); return MV_OK;
  case MV_KEY_SWAP_SUBWINDOWS: VVSwap(); return MV_OK;
  case MV_KEY_MAXIMIZE_SUBWINDOW: MaximizeSubWindow(v); return MV_OK;
  default: break;
  }
  if (VVCountRows(v) < 1) return MV_NOT_OK;
  if (DoEdit(w, key) == MV_OK) {
    MaybeUpdateTitlebar();
    return MV_OK;
  }
  switch (key) {
  case MV_KEY_REPLACE:
  case MV_KEY_REPLACE_FIND_AGAIN: /* replace, and for K+103 find the next one */
    if (CanEdit(w, "replace", key)) {
      SearchReplace(w);
      if (key == MV_KEY_REPLACE_FIND_AGAIN) SearchAgain(e, w);
    }
    return MV_OK;
  case MV_KEY_GRAB: StartTheGrabber(); return MV_OK;
  case MV_KEY_UNDO:
    if (DoUndo(WjText(w)) == MV_OK) {
      WjHasUnsavedChanges(w, MV_SET_TRUE);
      LASalvage(w, VVCountRows(v));
      InvalidateVindo(w);
    }
    return MV_OK;
  case MV_KEY_COPY: {
    if (!UUMayCopy(w)) return MV_OK; /* refused with its notice (a long stretch of a big list) */
    /* with codes revealed every code goes along; else the two options say */
    MVBool all = WjCodesAreRevealed(w, MV_ASK);
    Twxt *t = WjText(w);
    if (ClipCopy(t, all || CfgOptionCopyWowCodes(MV_ASK), all || CfgOptionCopyOtherCodes(MV_ASK)) == MV_OK)
      UndoSetStatusSource(ClipLastKind(), t);
    return MV_OK;
  }
  case MV_KEY_FIND: SearchFind(w); return MV_OK;
  case MV_KEY_FIND_AGAIN: SearchAgain(e, w); return MV_OK;
  case MV_KEY_DESCRIBE_WINDOW: ShellFeatures()->describeWindow(w); return MV_OK;
  case MV_KEY_SELECT_ALL:
    WjGoToBottom(w);
    WjSetHighlightRange(w, 0, WjNBytes(w));
    LAGoAnyRow(w, WjNBytes(w), VVCountRows(v));
    InvalidateVindo(w);
    return MV_OK;
  default: return MV_NOT_OK;
  }
}

/* ---- Keys -------------------------------------------------------------------- */

static MVBool
ShowsRowsAndEdits(Vindo *v, Wenjian *w)
{
  return v && VVCountRows(v) > 0 && WjEditingIsEnabled(w, MV_ASK);
}

static MVStatus
HandleKey(MirvakEvent *e)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  MVKey key = WEGetKey(e);
  MVBool fromQueue = KeyIsFromGrabberEtc(e);
  if (!fromQueue && IsSpecialConvertKey(key) && CfgOptionSpecialConvert(MV_ASK) && ShowsRowsAndEdits(v, w) &&
      EditConvert(w, 0) == MV_OK) {
    MaybeUpdateTitlebar();
    return MV_OK;
  }
  if (!fromQueue && key >= '0' && key <= '4' && CfgOptionDigitTone(MV_ASK) && ShowsRowsAndEdits(v, w) &&
      EditTone(w, (int)(key - '0')) == MV_OK) {
    MaybeUpdateTitlebar();
    return MV_OK;
  }
  /* a key the usage reads (the space key in a character entry) */
  if (w != nullptr && !WjEditingIsEnabled(w, MV_ASK)) {
    const MVUsageOps *ops = UUOps(UUNumber(w));
    if (ops->readKey && ops->readKey(w, key) == MV_OK) return MV_OK;
  }
  MVBool readOnly = 0;
  if (v) {
    MVBool typable = key == 9 || (key >= 32 && key <= 126) || (key >= 160 && key < MV_K && ZinIsLegal(key));
    if (typable && ShowsRowsAndEdits(v, w)) {
      MVBool hadClose = VindoHasClosebox(v);
      const MVUsageOps *ops = UUOps(UUNumber(w));
      if (ops->typeKey == nullptr || ops->typeKey(w, key) != MV_OK) InsertTypingKey(w, key);
      if (UpdateTitlebarIfCloseboxChanged(v, hadClose) != MV_OK) MaybeUpdateTitlebar();
      return MV_OK;
    }
    readOnly = !WjEditingIsEnabled(w, MV_ASK);
  }
  if ((key == 8 || key == 127) && ScrollListForAlphanumericKeys(w, key) == MV_OK) return MV_OK;
  if (v && LocalMotion(v, e) == MV_OK) return MV_OK;
  /* keys the editor does not take go to the features' key hooks (the
  ** flashcards'), before the global keys */
  if (DoLocal(e, key) == MV_OK || UURunKeyHooks(w, key) == MV_OK || DoGlobal(e, key) == MV_OK) {
    if (key != MV_KEY_CLOSE && VVExists(v)) MaybeUpdateTitlebar();
    return MV_OK;
  }
  if (key < MV_K && ZinIsCJK(key)) {
    /* a character typed where it cannot be typed opens its entry, through
    ** the typed command of the character dictionary */
    char text[16];
    ZinToMBCZero(key, text + 3);
    memcpy(text, "zi ", 3);
    Disco *D = v ? VVDisco(v) : GetDiscoFromOSWinOrDefault(WEGetOSWin(e));
    ShellFeatures()->newWindowForUnparsedCommand(D, ROW_ANY, UU_BLANK, text, e);
    return MV_OK;
  }
  if (key != 13 && (!readOnly || v == nullptr)) {
    plat_beep();
    return MV_NOT_OK;
  }
  if (w == nullptr) return MV_NOT_OK;
  if (ScrollListForAlphanumericKeys(w, key) == MV_OK) return MV_OK;
  CanEdit(w, "type", key);
  return MV_OK;
}

/* ---- Mouse ------------------------------------------------------------------- */

static void
MouseDown(MirvakEvent *e)
{
  Qiang *q = GetQiangFromOSWin(WEGetOSWin(e));
  Disco *D = q ? QiangDisco(q) : nullptr;
  if (D == nullptr) {
    SorryGenericWarning("q == NULL in HandleMouseDownInQiang");
    return;
  }
  MVXY x = e->x, y = e->y;
  if (grabMode && InMirvakWindow(D, x, y) && !InToolbar(D, x, y)) {
    GrabWithMouse(e, D, x, y);
    QiangMouseMoved(e, q, x, y);
    return;
  }
  if (InToolbar(D, x, y)) {
    ToolbarDoMouseLimited(e, D, -1);
    return;
  }
  if (x < D->frameLeftX || x > D->frameRightX) return;
  MVRow row = YRow(D, y);
  MVBool rightOfText = x > D->textRightX;
  Vindo *v = VVRowOwner(D, row);
  if (row > MaxTitlebarRow(D)) {
    if (QiangInstantLookupIsOn(q, MV_ASK)) {
      ResizeInstantLookup(e, D, x, y);
      return;
    }
    if (!rightOfText) return;
    v = nullptr;
  }
  if (v == nullptr) {
    if (!rightOfText) return;
    v = VVLastLocal(q);
    if (v == nullptr) return;
  }
  VVSetCurrent(v);
  if (row == VVTitlebarRow(v)) {
    MouseDownVVTitlebar(e, v, D, x, y, row);
  } else if (rightOfText) {
    MouseWindowScroll(v, e);
  } else if (ShellFeatures()->dragForZidianCustomization(e, q, v, x, y) != MV_OK) {
    /* a press in a character-entry order window may start a drag instead */
    PointSelectWaitMouseUp(e, D, v, x, y, GetAdjustedCurrentTool(WEGetCtrl(e)), FinishMouseInText);
  }
}

void
QiangMouseMoved(MirvakEvent *e, Qiang *q, MVXY x, MVXY y)
{
  lastX = x;
  lastY = y;
  Disco *D = QiangDisco(q);
  if (D == nullptr) return;
  if (grabMode) {
    MouseGrabberShape();
    return;
  }
  if (DialogExists() && !InToolbar(D, x, y)) {
    /* a dialog with a field takes characters clicked in the documents */
    if (DialogHasEditControl()) MouseGrabberShape();
    else MouseArrowShape();
    return;
  }
  MVRow row = YRow(D, y);
  Vindo *v = VVRowOwner(D, row);
  if (!InToolbar(D, x, y) && y >= 0 && x >= D->frameLeftX && x <= D->frameRightX && row <= MaxTitlebarRow(D) && v &&
      row != VVTitlebarRow(v) && x <= D->textRightX) {
    MVBool ctrl = e ? WEGetCtrl(e) : plat_key_down(PLAT_KEY_CONTROL);
    int tool = GetAdjustedCurrentTool(ctrl);
    if (tool == TOOLBAR_IBEAM) MouseIBeamShape();
    else if (tool == TOOLBAR_MOUTH) MouseMouthShape();
    else MouseHandShape();
    return;
  }
  MouseArrowShape();
}

void
MouseDownWhileDialogOpen(MirvakEvent *e)
{
  PlatWindow *win = WEGetOSWin(e);
  Qiang *q = GetQiangFromOSWin(win);
  Disco *D = q ? QiangDisco(q) : nullptr;
  if (D == nullptr) {
    SorryGenericError("GetQiangFromOSWin == NULL in WndProc");
    return;
  }
  MVXY x = e->x, y = e->y;
  if (InToolbar(D, x, y)) {
    ToolbarDoMouseLimited(e, D, TOOLBAR_BRUSH);
  } else if (InMirvakWindow(D, x, y)) {
    GrabWithMouse(e, D, x, y);
    QiangMouseMoved(e, q, x, y);
  } else {
    return;
  }
  /* the dialog keeps the keyboard */
  PlatWindow *dialog = MirvakDialogWindow();
  if (dialog && plat_active_window() == win) plat_window_activate(dialog);
}

void
PretendMouseMoved(void)
{
  PlatWindow *win = LaoshuOSWin();
  Qiang *q = win ? GetQiangFromOSWin(win) : nullptr;
  if (q == nullptr) {
    MouseArrowShape();
    return;
  }
  MVXY x, y;
  LaoshuXY(win, &x, &y);
  QiangMouseMoved(nullptr, q, x, y);
}

MVStatus
HandleMouseRightDown(MirvakEvent *e)
{
  if (grabMode) {
    FixTheGrabber();
    return MV_OK;
  }
  Qiang *q = GetQiangFromOSWin(WEGetOSWin(e));
  Disco *D = q ? QiangDisco(q) : nullptr;
  if (D == nullptr) return MV_NOT_OK;
  if (InToolbar(D, e->x, e->y)) {
    /* on a tool nothing more happens; elsewhere on the bar its popup opens */
    if (ToolbarPointingToWhat(D, e->x, e->y) == TOOLBAR_NOTHING) ToolbarRightClickMenu(q, e->x, e->y);
    return MV_OK;
  }
  MVRow row = YRow(D, e->y);
  Vindo *v = VVRowOwner(D, row);
  if (v && e->x >= D->frameLeftX && e->x <= D->textRightX && row <= MaxTitlebarRow(D) && row != VVTitlebarRow(v)) {
    VVSetCurrent(v);
    MVRightClickPopup(e, v);
    return MV_OK;
  }
  return MV_NOT_OK;
}

MVStatus
HandleQiangEvent(MirvakEvent *e)
{
  switch (WEGetWhat(e)) {
  case MV_EV_KEY_PRESSED: {
    MVStatus st = HandleKey(e);
    ShellFeatures()->invalidateInstantLookup(); /* the insertion point may have moved */
    return st;
  }
  case MV_EV_MOUSE_DOWN: MouseDown(e); return MV_OK;
  case MV_EV_MOUSE_MOVED: {
    if (WEGetOSWin(e) == nullptr) {
      SorryGenericWarning("osWin == OSWIN_NULL in HandleQiangEvent");
      return MV_NOT_OK;
    }
    Qiang *q = GetQiangFromOSWin(WEGetOSWin(e));
    if (q) QiangMouseMoved(e, q, e->x, e->y);
    else if (QiangHidden() == nullptr) SorryGenericWarning("q == NULL in HandleQiangEvent");
    ShellFeatures()->invalidateInstantLookup(); /* the pane follows the mouse */
    return MV_OK;
  }
  default: return MV_NOT_OK;
  }
}
