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
** The toolbar, menus, clipboard, find and the dictionaries are other
** modules'; until they exist the commands reaching them do nothing here.
*/
#include "shell/ch_do.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_pending.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "cards/ch_flasp.h"
#include "dict/ch_dict.h"
#include "dict/ch_pin.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_mswin.h"
#include "shell/ch_qiang.h"
#include "shell/ch_sbar.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_edit.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_point.h"
#include "text/ch_undo.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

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
FinishMouseInText(MirvakEvent *, int tool)
{
  if (tool == TOOLBAR_HAND || tool == TOOLBAR_MOUTH) LookupSelection();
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
    if (QiangNew() == nullptr) return;
    ShowInitialize();
  }
  MakeSureQiangHasAVindo(QiangCurrent());
}

void
OpenWelcomeDocument(void)
{
  if (didWelcome || VVCurrent() != nullptr) return;
  didWelcome = 1;
  VVOpenDataDocumentReadOnly(WelcomeFileName);
}

/* ---- The grab ------------------------------------------------------------ */

MVStatus
StartTheGrabber(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr || !CanEdit(VVWenjian(v), "grab", MV_KEY(3))) return MV_NOT_OK;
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
  if (w == nullptr || !UUIsTopless(w) || !UnumIsList(UUNumber(w))) return MV_NOT_OK;
  if (key < 128 && isupper((int)key)) key = (MVKey)tolower((int)key);
  if (key == 8 || key == 127) {
    if (typed.len == 0) return MV_OK;
    typed.string[--typed.len] = 0;
    if (typed.len == 0) {
      WjGoToTop(w);
      InvalidateVindo(w);
    } else {
      UUToplessMoveToString(w, typed.string);
    }
  } else if (key < 128 && isalnum((int)key)) {
    if (MirvakTickTocked(typed.when) || typed.len >= 99) typed.len = 0;
    typed.string[typed.len++] = (char)key;
    typed.string[typed.len] = 0;
    UUToplessMoveToString(w, typed.string);
  } else {
    return MV_NOT_OK;
  }
  typed.when = plat_tick_ms() + 1000;
  return MV_OK;
}

/* ---- Command keys ----------------------------------------------------------- */

MVStatus
DoGlobal(MirvakEvent *e, MVKey key)
{
  switch (key) {
  case 27:
    StopPronouncingString();
    FixTheGrabber();
    return MV_OK;
  case MV_KEY(1): ToolbarSetCurrentTool(TOOLBAR_HAND); ShowAllToolbars(); return MV_OK;
  case MV_KEY(2): ToolbarSetCurrentTool(TOOLBAR_IBEAM); ShowAllToolbars(); return MV_OK;
  case MV_KEY(4): RecogBegin(e); return MV_OK;
  case MV_KEY(5): ToolbarSetCurrentTool(TOOLBAR_MOUTH); ShowAllToolbars(); return MV_OK;
  case MV_KEY(10): DoNew(); return MV_OK;
  case MV_KEY(198): ShowSizeDecrease(e); return MV_OK;
  case MV_KEY(199): ShowSizeIncrease(e); return MV_OK;
  case MV_KEY(410): ShowChangeInstantLookup(MV_TOGGLE); return MV_OK;
  case MV_KEY(411): ShowChangeInstantLookup(MV_SET_TRUE); return MV_OK;
  case MV_KEY(412): ShowChangeInstantLookup(MV_SET_FALSE); return MV_OK;
  case MV_KEY(420): ShowOrHideToolbar(MV_TOGGLE); return MV_OK;
  case MV_KEY(421): ShowOrHideToolbar(MV_SET_TRUE); return MV_OK;
  case MV_KEY(422): ShowOrHideToolbar(MV_SET_FALSE); return MV_OK;
  case MV_KEY(430): CfgOptionSpecialConvert(MV_TOGGLE); return MV_OK;
  case MV_KEY(431): CfgOptionSpecialConvert(MV_SET_TRUE); return MV_OK;
  case MV_KEY(432): CfgOptionSpecialConvert(MV_SET_FALSE); return MV_OK;
  case MV_KEY(440): CfgOptionDigitTone(MV_TOGGLE); return MV_OK;
  case MV_KEY(441): CfgOptionDigitTone(MV_SET_TRUE); return MV_OK;
  case MV_KEY(442): CfgOptionDigitTone(MV_SET_FALSE); return MV_OK;
  default: break;
  }
  if (key >= MV_KEY(200) && key <= MV_KEY(226)) {
    ShowSizeAdjust(e, (int)(key - MV_KEY(200)));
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
DoLocal(MirvakEvent *, MVKey key)
{
  Vindo *v = VVCurrent();
  if (v == nullptr) return MV_NOT_OK;
  Wenjian *w = VVWenjian(v);
  switch (key) {
  case MV_KEY(13): CloseCurrent(v); return MV_OK;
  case MV_KEY(14): SaveChanges(w, 0); return MV_OK;
  case MV_KEY(16): DoEnableEditing(); return MV_OK;
  case MV_KEY(730): MoveTitlebarUp(v); return MV_OK;
  case MV_KEY(731): MoveTitlebarDown(v); return MV_OK;
  case MV_KEY(732): VVSwitchDown(); return MV_OK;
  case MV_KEY(733): VVSwitchUp(); return MV_OK;
  case MV_KEY(734): VVSwap(); return MV_OK;
  case MV_KEY(735): MaximizeSubWindow(v); return MV_OK;
  default: break;
  }
  if (VVCountRows(v) < 1) return MV_NOT_OK;
  if (DoEdit(w, key) == MV_OK) {
    MaybeUpdateTitlebar();
    return MV_OK;
  }
  switch (key) {
  case MV_KEY(3): StartTheGrabber(); return MV_OK;
  case MV_KEY(30):
    if (DoUndo(WjText(w)) == MV_OK) {
      WjHasUnsavedChanges(w, MV_SET_TRUE);
      LASalvage(w, VVCountRows(v));
      InvalidateVindo(w);
    }
    return MV_OK;
  case MV_KEY(60):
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
  /* the space key in a character entry opens the stroking box for it */
  if (key == ' ' && w != nullptr && UUNumber(w) == UU_ZI && !WjEditingIsEnabled(w, MV_ASK)) {
    UUsage *u = WjUse(w);
    ZiNum zin = u && UUKeyLength(u) ? GetZinFromZiKey(UUKey(u)) : 0;
    if (zin != 0) {
      StartStrokingBox(zin, 0);
      return MV_OK;
    }
  }
  MVBool readOnly = 0;
  if (v) {
    MVBool typable = key == 9 || (key >= 32 && key <= 126) || (key >= 160 && key < MV_K && ZinIsLegal(key));
    if (typable && ShowsRowsAndEdits(v, w)) {
      MVBool hadClose = VindoHasClosebox(v);
      if (UUNumber(w) == UU_FLASH_MFX) {
        /* a card form: Tab moves between its fields, and a key is typed
        ** only where the form allows it */
        if (key == 9) DoFormTabMFX(w);
        else if (OkayEditMFX(w, key) == MV_OK && CanEdit(w, "type", key)) InsertTypingKey(w, key);
      } else {
        InsertTypingKey(w, key);
      }
      if (UpdateTitlebarIfCloseboxChanged(v, hadClose) != MV_OK) MaybeUpdateTitlebar();
      return MV_OK;
    }
    readOnly = !WjEditingIsEnabled(w, MV_ASK);
  }
  if ((key == 8 || key == 127) && ScrollListForAlphanumericKeys(w, key) == MV_OK) return MV_OK;
  if (v && LocalMotion(v, e) == MV_OK) return MV_OK;
  /* keys the editor does not take go to the classic, then the flexible
  ** flashcards, before the global keys */
  if (DoLocal(e, key) == MV_OK || HandleSplashKey(key) == MV_OK || HandleExtendedFlashKey(w, key) == MV_OK ||
      DoGlobal(e, key) == MV_OK) {
    if (key != MV_KEY(13) && VVExists(v)) MaybeUpdateTitlebar();
    return MV_OK;
  }
  if (key < MV_K && ZinIsCJK(key)) {
    char mbc[8];
    ZinToMBCZero(key, mbc);
    Disco *D = v ? VVDisco(v) : GetDiscoFromOSWinOrDefault(WEGetOSWin(e));
    UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_ZI, mbc, e);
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
  if (InToolbar(D, x, y)) return; /* the toolbar handles its own presses once it exists */
  if (x < D->frameLeftX || x > D->frameRightX) return;
  MVRow row = YRow(D, y);
  MVBool rightOfText = x > D->textRightX;
  Vindo *v = VVRowOwner(D, row);
  if (row > MaxTitlebarRow(D)) {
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
  } else if (DragForZidianCustomization(e, q, v, x, y) != MV_OK) {
    /* a press in a character-entry order window may start a drag instead */
    PointSelectWaitMouseUp(e, D, v, x, y, GetAdjustedCurrentTool(WEGetCtrl(e)));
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
  if (DialogExists()) {
    MouseArrowShape();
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
  if (D == nullptr || InToolbar(D, e->x, e->y)) return MV_NOT_OK;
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
  case MV_EV_KEY_PRESSED: return HandleKey(e);
  case MV_EV_MOUSE_DOWN: MouseDown(e); return MV_OK;
  case MV_EV_MOUSE_MOVED: {
    if (WEGetOSWin(e) == nullptr) {
      SorryGenericWarning("osWin == OSWIN_NULL in HandleQiangEvent");
      return MV_NOT_OK;
    }
    Qiang *q = GetQiangFromOSWin(WEGetOSWin(e));
    if (q) QiangMouseMoved(e, q, e->x, e->y);
    else if (QiangHidden() == nullptr) SorryGenericWarning("q == NULL in HandleQiangEvent");
    return MV_OK;
  }
  default: return MV_NOT_OK;
  }
}
