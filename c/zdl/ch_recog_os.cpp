/*
** ch_recog_os.cpp: the handwriting window ("Brush Tool"), a small
** always-on-top tool window in which the user writes one character with the
** mouse. It owns the written record (RecogData, made on first opening and
** kept), the ink box, the window's layout and its four options, and hands
** the ink to recognition (ch_recog.cpp); the character found goes into the
** key queue, where it reaches the focused window as if typed.
**
** Layout, from the square's side a: client (a + 134) x (a + 40); writing
** square (24, 16, a, a); buttons 80 wide at x = a + 40; with q = a / 4 and
** h = q - 4 (at most 36): OK at y 16, height a - 3h - 14; Clear at
** y = a - 3h + 8, then Close and Options min(q, 40) apart, each h high.
**
** States: never opened -> in use (writing, or options mode) -> hidden (Close,
** Esc, the close box, closing after a character) -> in use again at the same
** place. The OS window is destroyed only at shutdown. Only plat/ and the
** program's own modules are called here.
*/
#include "zdl/ch_zz.h"
#include "zdl/ch_zdlhook.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_south.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_trid.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"

#include <cstdio>
#include <cstring>
#include <new>

#define RECOG_TIMER_ID 3
#define RECOG_TIMER_MS 100
#define RECOG_ID_OK 12340001
#define RECOG_ID_CLEAR 12340002
#define RECOG_ID_CLOSE 12340003
#define RECOG_ID_OPTIONS 12340004
#define RECOG_ID_RESUME 12340005
#define RECOG_ID_CHECKBOX 12340010 /* + option number */
#define RECOG_MIN_SQUARE 106

static MVBool recogActive;
static RecogData *recDat;
static PlatWindow *recogWindow;
static MVBool recogKeptAbove = 1; /* the window is kept above the others, as it is made */
static Disco *recogDisco;
static long recZin = -1;
static RecogInkBox recCharRect = {30000, 30000, 0, 0};
static ZdlWindowPlace recWinPlace;     /* the window's placement, kept in the options */
static MVRect recSquareRect, okButRect, clearButRect, closeButRect, optionButRect;
static MVBool recOptionMode;
static int recogButtonPressedId;
static MVBool recogButtonIsPressed;
static MVCLOCK recogTimer;
static MVXY recSquareWid = 156;
static MVBool optAutoClose, optIgnoreOrder, optListCharacters, optOKWhenPause;

/* The stroke being written: its raw points in window pixels, the previous
** point, and whether ink has begun. */
typedef struct UserWriteData {
  MVXY prevX, prevY;
  MVBool inkBegun;
  StrokeDetail raw;
} UserWriteData;
static UserWriteData userWrite;
static MVBool writingStroke;

MVBool RecogOptAutoClose(MVBoolOp op) { return GetSetOrToggle(&optAutoClose, op); }
MVBool RecogOptIgnoreOrder(MVBoolOp op) { return GetSetOrToggle(&optIgnoreOrder, op); }
MVBool RecogOptListCharacters(MVBoolOp op) { return GetSetOrToggle(&optListCharacters, op); }
MVBool RecogOptOKWhenPause(MVBoolOp op) { return GetSetOrToggle(&optOKWhenPause, op); }

PlatWindow *RecogWindow(void) { return recogActive && recogWindow ? recogWindow : nullptr; }

static intptr_t RecogWndProc(PlatWindow *win, PlatMsg *msg);
static MVBool RecogDiscoReady(PlatWindow *win);

/* ---- Geometry ------------------------------------------------------------ */

MVXY
LegalizeSquareWidth(MVXY a)
{
  i32 sw = 0, sh = 0;
  plat_screen_size(&sw, &sh);
  if (sh > 0 && a > sh - 70) a = sh - 70;
  if (sw > 0 && a > sw - 164) a = sw - 164;
  return a < RECOG_MIN_SQUARE ? RECOG_MIN_SQUARE : a;
}

void
RecogMinWidthHeight(MVXY *w, MVXY *h)
{
  *w = RECOG_MIN_SQUARE + 134;
  *h = RECOG_MIN_SQUARE + 40;
}

/* After a resize by the user: the square from the new size, and the size
** that square wants. */
void
RecogReviseWidthHeight(MVXY *w, MVXY *h)
{
  MVXY a = LegalizeSquareWidth((*w + *h - 174) / 2);
  *w = a + 134;
  *h = a + 40;
}

void
RecogLayout(MVXY a, MVRect *square, MVRect *ok, MVRect *clear, MVRect *close, MVRect *options)
{
  MVXY q = a / 4, h = q <= 40 ? q - 4 : 36, gap = q < 40 ? q : 40;
  MVXY x = a + 40, y = a - 3 * h + 8;
  *square = {24, 16, a, a};
  *ok = {x, 16, 80, a - 3 * h - 14};
  *clear = {x, y, 80, h};
  *close = {x, y + gap, 80, h};
  *options = {x, y + 2 * gap, 80, h};
}

static void
LayOut(void)
{
  RecogLayout(recSquareWid, &recSquareRect, &okButRect, &clearButRect, &closeButRect, &optionButRect);
}

/* The square from a client size, as every paint recomputes it. */
static void
SquareFromClient(MVXY w, MVXY h)
{
  RecogReviseWidthHeight(&w, &h);
  recSquareWid = w - 134;
  LayOut();
}

/* ---- Options and the remembered rectangle --------------------------------- */

void BrushSetXYWHFromCfg(MVXY x, MVXY y, MVXY w, MVXY h) { ZdlPlaceSet(&recWinPlace, x, y, w, h); }
MVStatus BrushGetXYWHForCfg(MVRect *r) { return ZdlPlaceGet(&recWinPlace, recogWindow, r); }
static void ReadBrushXYWH(const char *value, int) { ZdlPlaceRead(&recWinPlace, value); }
static void WriteBrushXYWH(CfgStorage *cs, const char *key) { ZdlPlaceWrite(&recWinPlace, recogWindow, cs, key); }

void
RecogRegisterOptions(void)
{
  static MVBool registered;
  if (registered) return;
  registered = 1;
  CfgRegisterFlag("brushAuto", RecogOptAutoClose);
  CfgRegisterFlag("brushIgnore", RecogOptIgnoreOrder);
  CfgRegisterFlag("brushList", RecogOptListCharacters);
  CfgRegisterFlag("brushPause", RecogOptOKWhenPause);
  CfgRegisterOwner("brushXYWH", ReadBrushXYWH, WriteBrushXYWH);
}

/* ---- Opening, clearing, recognising, hiding --------------------------------- */

static void
Redraw(void)
{
  if (recogWindow) plat_window_invalidate(recogWindow, nullptr);
}

static MVBool
HasInk(void)
{
  return recDat && (recDat->nStrokes > 0 || recDat->nPoints > 0);
}

void
RecogClear(void)
{
  RecogInkBoxClear(&recCharRect);
  if (recDat) CompletelyClearRecogData(recDat);
  Redraw();
}

/* Types the pending character into the key queue. */
static void
TypePending(void)
{
  if (recZin < 0) return;
  ZiNum z = (ZiNum)recZin;
  FillKeyQueueWithZin(&z, 1);
  SetMostRecentlyWrittenZin(z);
  recZin = -1;
}

void
RecogFinish(void)
{
  if (!recogActive) return;
  ZdlPlaceKeep(&recWinPlace, recogWindow);
  if (recogWindow) plat_window_show(recogWindow, PLAT_SHOW_HIDE);
  if (recDat) CompletelyClearRecogData(recDat);
  TypePending();
  recogActive = 0;
}

void
RecogOK(void)
{
  recogTimer = 0;
  if (!HasInk()) return;
  long z = RecognizeChar(recDat, &recCharRect);
  if (z != -1) {
    recZin = z;
    TypePending();
  }
  if (optAutoClose) RecogFinish();
  else RecogClear();
}

static PlatWindow *
CreateRecogWindow(MVXY x, MVXY y, MVXY w, MVXY h)
{
  PlatWindow *win =
      OSWinCreate("Brush Tool", x, y, w, h, nullptr, PLAT_WIN_TOPMOST, RecogWndProc, OSWIN_CATEGORY_RECOG);
  if (win) plat_set_timer(win, RECOG_TIMER_ID, RECOG_TIMER_MS);
  return win;
}

void
RecogBegin(MirvakEvent *)
{
  recZin = -1;
  if (recDat == nullptr) {
    recDat = new (std::nothrow) RecogData;
    if (recDat == nullptr) {
      SorryNoMemory(2400);
      return;
    }
    CompletelyClearRecogData(recDat);
  }
  recSquareWid = LegalizeSquareWidth(recSquareWid);
  if (recogWindow && !plat_window_exists(recogWindow)) recogWindow = nullptr;
  if (recogWindow == nullptr) {
    MVXY a = recSquareWid, x, y;
    long rw = recWinPlace.xywh[2], rh = recWinPlace.xywh[3];
    if (rw > 0 && rh == rw - 134 + 40 && rw - 134 > 105 && LegalizeSquareWidth((MVXY)(rw - 134)) == rw - 134) {
      a = recSquareWid = (MVXY)(rw - 134);
      x = (MVXY)recWinPlace.xywh[0];
      y = (MVXY)recWinPlace.xywh[1];
    } else {
      i32 mx = 0, my = 0, sw = 0, sh = 0;
      plat_pointer_position(&mx, &my);
      plat_screen_size(&sw, &sh);
      x = a + mx + 133 <= sw ? mx - a / 4 : sw - a - 134;
      y = a + my + 39 <= sh ? my - a / 4 : sh - a - 40;
      if (x < 0) x = 0;
      if (y < 0) y = 0;
    }
    LayOut();
    recogWindow = CreateRecogWindow(x, y, a + 134, a + 40);
    recogKeptAbove = 1; /* made above the others */
    if (recogWindow == nullptr) {
      SorryGenericWarning("Can't create brush tool window");
      return;
    }
    if (a == rw - 134) { /* the window as it was kept */
      MVRect kept = {x, y, (MVXY)rw, (MVXY)rh};
      plat_window_set_placement(recogWindow, &kept, 0);
    }
  }
  plat_window_show(recogWindow, PLAT_SHOW_NORMAL);
  OSWinBringToFront(recogWindow);
  recogActive = 1;
  RecogClear();
}

/* Whether the brush window is kept above the others now: it is while the
** program has the focus, whichever of its windows has it, and not while
** another program has it. Checked when a window of the brush is activated
** or deactivated and at every tick of the timers, since the focus moving
** between two other windows of the program, or from another program to
** one of them, tells the brush window nothing. */
static void
RecogFollowProgramFocus(void)
{
  if (recogWindow == nullptr || !plat_window_exists(recogWindow)) return;
  MVBool programActive = plat_active_window() != nullptr;
  if (programActive == recogKeptAbove) return;
  recogKeptAbove = programActive;
  plat_window_set_topmost(recogWindow, programActive);
}

void
RecogCheckTimeForAutoOK(void)
{
  RecogFollowProgramFocus();
  if (recogTimer == 0) return;
  if (recDat == nullptr || !HasInk() || !optOKWhenPause || recOptionMode) {
    recogTimer = 0;
    return;
  }
  if (MirvakTickTocked(recogTimer)) {
    recogTimer = 0;
    RecogOK();
  }
}

void
DestroyRecogWindow(void)
{
  recogActive = 0;
  ZdlPlaceKeep(&recWinPlace, recogWindow);
  if (recogWindow && plat_window_exists(recogWindow)) plat_window_destroy(recogWindow);
  recogWindow = nullptr;
  recogKeptAbove = 1; /* the next window is made above the others */
  if (recogDisco) FreeDisco(recogDisco);
  recogDisco = nullptr;
  delete recDat;
  recDat = nullptr;
  recOptionMode = 0;
  recogTimer = 0;
}

/* ---- Writing a stroke --------------------------------------------------------- */

static MVXY
Clamp(MVXY v, MVXY lo, MVXY hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

/* A window coordinate to the 0..128 grid (integer arithmetic). */
static int
ToGrid(MVXY p, MVXY edge)
{
  MVXY a = recSquareWid;
  if (p <= edge) return 0;
  if (p >= edge + a - 1) return 128;
  return (int)((p - edge) * 128 / a);
}

static void
InkPoint(MVXY x, MVXY y)
{
  RecogInkBoxAdd(&recCharRect, ToGrid(x, recSquareRect.x), ToGrid(y, recSquareRect.y));
}

static void
RecordPoint(MirvakEvent *e)
{
  MVXY x = Clamp(e->x, recSquareRect.x, recSquareRect.x + recSquareWid - 1);
  MVXY y = Clamp(e->y, recSquareRect.y, recSquareRect.y + recSquareWid - 1);
  if (userWrite.inkBegun && x == userWrite.prevX && y == userWrite.prevY) return;
  userWrite.inkBegun = 1;
  userWrite.prevX = x;
  userWrite.prevY = y;
  InkPoint(x, y);
  AddStrokeDetailPoint(&userWrite.raw, (float)x, (float)y);
  Redraw();
}

/* A resampled coordinate to the grid (floating point). */
static float
ToGridF(float p, MVXY edge)
{
  MVXY a = recSquareWid;
  if (p <= (float)edge) return 0;
  if (p >= (float)(edge + a - 1)) return 128;
  return (p - (float)edge) * 128 / (float)a;
}

static void
StrokeEnded(void)
{
  StrokeDetail *raw = &userWrite.raw;
  float qx[RECOG_WRITTEN_POINTS], qy[RECOG_WRITTEN_POINTS];
  writingStroke = 0;
  if (raw->n == 0 || NormalizeStroke(raw->n, raw->x, raw->y, RECOG_WRITTEN_POINTS, qx, qy) < 0) {
    raw->n = 0;
    return;
  }
  for (int i = 0; i < RECOG_WRITTEN_POINTS; i++)
    if (MMStrokeAddPoint(recDat, ToGridF(qx[i], recSquareRect.x), ToGridF(qy[i], recSquareRect.y),
                         i == RECOG_WRITTEN_POINTS - 1) != MV_OK)
      break;
  raw->n = 0;
  Redraw();
  /* the backspace gesture: a first stroke from lower right to upper left */
  if (recDat->nStrokes == 1) {
    size_t last = recDat->nPoints - 1;
    if (recDat->x[0] > recDat->x[last] + 10 && recDat->y[0] > recDat->y[last] + 10) {
      ZiNum bs = 8;
      FillKeyQueueWithZin(&bs, 1);
      RecogClear();
      return;
    }
  }
  if (optOKWhenPause) recogTimer = MirvakFutureTick(1000);
}

static int32_t
UserWriteCallback(MirvakEvent *e, void *)
{
  if (recDat == nullptr) return 0;
  switch (e->what) {
  case MV_EV_MOUSE_DOWN: {
    MouseBrushShape();
    MVXY x = Clamp(e->x, recSquareRect.x, recSquareRect.x + recSquareWid - 1);
    MVXY y = Clamp(e->y, recSquareRect.y, recSquareRect.y + recSquareWid - 1);
    userWrite.prevX = x;
    userWrite.prevY = y;
    userWrite.inkBegun = 0;
    userWrite.raw.n = 0;
    writingStroke = 1;
    InkPoint(x, y);
    break;
  }
  case MV_EV_MOUSE_DRAGGED: RecordPoint(e); break;
  case MV_EV_MOUSE_UP:
    RecordPoint(e);
    StrokeEnded();
    break;
  case MV_EV_WAIT_MOUSE_FREE:
    if (writingStroke) StrokeEnded();
    break;
  default: break;
  }
  return 0;
}

/* ---- Buttons and checkboxes ------------------------------------------------ */

static void
ButtonReleased(MirvakEvent *, MVBool inside, void *data)
{
  int id = (int)(intptr_t)data;
  recogButtonIsPressed = 0;
  Redraw();
  if (!inside) return;
  switch (id) {
  case RECOG_ID_OK: RecogOK(); break;
  case RECOG_ID_CLEAR: RecogClear(); break;
  case RECOG_ID_CLOSE: RecogFinish(); break;
  case RECOG_ID_OPTIONS:
    recOptionMode = 1;
    RecogClear();
    break;
  case RECOG_ID_RESUME:
    recOptionMode = 0;
    RecogClear();
    break;
  default:
    if (id >= RECOG_ID_CHECKBOX && id < RECOG_ID_CHECKBOX + 4) RecogOptionCallback(nullptr, id - RECOG_ID_CHECKBOX);
    break;
  }
}

void
RecogOptionCallback(MirvakEvent *, int option)
{
  switch (option) {
  case 0: RecogOptListCharacters(MV_TOGGLE); break;
  case 1: RecogOptIgnoreOrder(MV_TOGGLE); break;
  case 2: RecogOptAutoClose(MV_TOGGLE); break;
  case 3: RecogOptOKWhenPause(MV_TOGGLE); break;
  default: return;
  }
  Redraw();
}

static MVBool
In(const MVRect *r, MVXY x, MVXY y)
{
  return x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

static void
TrackButton(MirvakEvent *e, const MVRect *r, int id)
{
  recogButtonPressedId = id;
  recogButtonIsPressed = 1;
  Redraw();
  TrackRectWaitMouseUpEx(e, recogDisco, r->x, r->y, r->w, r->h, ButtonReleased, (void *)(intptr_t)id);
}

static MVRect
CheckboxRect(int k)
{
  return {optionButRect.x + optionButRect.w - 224, optionButRect.y - 99 + 25 * k, 15, 15};
}

static MVStatus
RecogMouseDown(MirvakEvent *e)
{
  ZdlHooks()->closeBar();
  MVXY x = e->x, y = e->y;
  if (recOptionMode) {
    if (In(&optionButRect, x, y)) TrackButton(e, &optionButRect, RECOG_ID_RESUME);
    for (int k = 0; k < 4; k++) {
      MVRect r = CheckboxRect(k);
      if (In(&r, x, y)) TrackButton(e, &r, RECOG_ID_CHECKBOX + k);
    }
    return MV_OK;
  }
  if (y >= 0 && x < okButRect.x) {
    recogTimer = 0;
    if (recDat->nStrokes >= RECOG_MAX_STROKES) {
      plat_beep();
      return MV_OK;
    }
    MirvakWaitForMouseUp(e, UserWriteCallback, recogWindow, nullptr);
    return MV_OK;
  }
  if (In(&okButRect, x, y)) TrackButton(e, &okButRect, RECOG_ID_OK);
  else if (In(&clearButRect, x, y)) TrackButton(e, &clearButRect, RECOG_ID_CLEAR);
  else if (In(&closeButRect, x, y)) TrackButton(e, &closeButRect, RECOG_ID_CLOSE);
  else if (In(&optionButRect, x, y)) TrackButton(e, &optionButRect, RECOG_ID_OPTIONS);
  return MV_OK;
}

MVStatus
HandleRecogEvent(MirvakEvent *e)
{
  if (!recogActive || recDat == nullptr || e == nullptr) return MV_NOT_OK;
  switch (e->what) {
  case MV_EV_MOUSE_DOWN:
    if (!RecogDiscoReady(recogWindow)) return MV_NOT_OK;
    return RecogMouseDown(e);
  case MV_EV_MOUSE_MOVED:
    if (!recOptionMode && e->y >= 0 && e->x < okButRect.x) MouseBrushShape();
    else MouseArrowShape();
    return MV_OK;
  case MV_EV_KEY_PRESSED:
    if (e->key == 13) {
      if (recOptionMode) {
        recOptionMode = 0;
        RecogClear();
        return MV_OK;
      }
      if (!HasInk()) return MV_NOT_OK;
      RecogOK();
      return MV_OK;
    }
    if (e->key == 27) {
      if (recOptionMode) {
        recOptionMode = 0;
        RecogClear();
      } else
        RecogFinish();
      return MV_OK;
    }
    if ((e->key == 8 || e->key == 127) && HasInk() && !recOptionMode) {
      RecogClear();
      return MV_OK;
    }
    return MV_NOT_OK;
  default: return MV_NOT_OK;
  }
}

/* ---- Drawing ----------------------------------------------------------------- */

static void
DrawOneButton(MVRect *r, const char *text, MVBool def, int id)
{
  MVButton b;
  InitializeMVButton(&b, recogDisco);
  b.r = r;
  b.text = text;
  b.def = def;
  b.isPressed = recogButtonIsPressed && recogButtonPressedId == id && MirvakIsWaitingForMouseUp();
  DrawMVButton(&b);
}

static void
InkLine(CoCo *cc, float gx0, float gy0, float gx1, float gy1)
{
  MVXY a = recSquareWid;
  CocoDrawLine((MVXY)(a * gx0 / 128) + recSquareRect.x, (MVXY)(a * gy0 / 128) + recSquareRect.y,
               (MVXY)(a * gx1 / 128) + recSquareRect.x, (MVXY)(a * gy1 / 128) + recSquareRect.y, cc);
}

static void
DrawRecogWin(void)
{
  Disco *D = recogDisco;
  MVRect client;
  if (D == nullptr || recogWindow == nullptr || plat_window_get_client_rect(recogWindow, &client) != MV_OK) return;
  SquareFromClient(client.w, client.h);
  DiscoFillXYWH(D, 0, 0, client.w, client.h, ButtonFaceColor());
  DiscoSetRowhi(D, 25);
  if (recOptionMode) {
    static const char *labels[4] = {"List characters to choose", "Ignore stroke order", "Close automatically",
                                    "Auto OK when pause"};
    MVBool values[4] = {optListCharacters, optIgnoreOrder, optAutoClose, optOKWhenPause};
    for (int k = 0; k < 4; k++) {
      MVRect r = CheckboxRect(k);
      DrawCheckbox(D, r.x, r.y, values[k]);
      DiscoSetColor(D, ButtonTextColor());
      DiscoSetXY(D, r.x + 23, r.y - 5);
      DrawLabelThisHigh(D, labels[k], 25); /* words, not the fixed cells of the stroke count's digits */
    }
    DrawOneButton(&optionButRect, "Resume", 1, RECOG_ID_RESUME);
    return;
  }
  DiscoFillMVRect(D, &recSquareRect, &BodyColor()[1]);
  Draw3DOutline(D, &recSquareRect, 1);
  DrawOneButton(&okButRect, "OK", 1, RECOG_ID_OK);
  DrawOneButton(&clearButRect, "Clear", 0, RECOG_ID_CLEAR);
  DrawOneButton(&closeButRect, "Close", 0, RECOG_ID_CLOSE);
  DrawOneButton(&optionButRect, "Options", 0, RECOG_ID_OPTIONS);
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.disco = D;
  cc.color = BodyColor();
  cc.thickness = 5;
  if (recDat) {
    for (size_t s = 0; s < recDat->nStrokes; s++) {
      size_t p0 = recDat->firstPointInStroke[s], n = recDat->nPointsInStroke[s];
      for (size_t i = 1; i < n; i++)
        InkLine(&cc, recDat->x[p0 + i - 1], recDat->y[p0 + i - 1], recDat->x[p0 + i], recDat->y[p0 + i]);
    }
    const StrokeDetail *raw = &userWrite.raw;
    if (writingStroke)
      for (size_t i = 1; i < raw->n; i++)
        CocoDrawLine((MVXY)raw->x[i - 1], (MVXY)raw->y[i - 1], (MVXY)raw->x[i], (MVXY)raw->y[i], &cc);
    char count[16];
    std::snprintf(count, sizeof count, "%d", (int)recDat->nStrokes);
    DiscoSetColor(D, ButtonTextColor());
    DiscoSetXY(D, 4, client.h - 24);
    DrawStrThisHigh(D, count, 16);
  }
}

/* ---- The window procedure ---------------------------------------------------- */

/* A key the window does not use goes on to the own dialog or the main window. */
static void
PassKeyOn(MVKey key)
{
  PlatWindow *target = MirvakDialogWindow();
  if (target == nullptr) target = GetMirvakWindow();
  if (target) plat_post_message(target, MV_MSG_QUEUED_KEY, (intptr_t)key, 0, nullptr);
}

/* The window's drawing context, made once (row height 25, ASCII 8 wide). */
static MVBool
RecogDiscoReady(PlatWindow *win)
{
  if (recogDisco == nullptr) {
    recogDisco = NewDisco(ButtonTextColor(), 25);
    if (recogDisco == nullptr) return 0;
    DiscoFixAsciiWidth(recogDisco, 8);
  }
  DiscoSetWindow(recogDisco, win);
  return 1;
}

static intptr_t
RecogWndProc(PlatWindow *win, PlatMsg *msg)
{
  switch (msg->kind) {
  case PM_CREATE: return 0;
  case PM_DESTROY: plat_kill_timer(win, RECOG_TIMER_ID); return 0;
  case PM_PAINT:
    if (!RecogDiscoReady(win)) return 0;
    DiscoPaintBegin(recogDisco);
    DrawRecogWin();
    DiscoPaintEnd(recogDisco);
    return 0;
  case PM_CLOSE: RecogFinish(); return 0;
  case PM_ACTIVATE: /* lowered only when the focus leaves the program */
    RecogFollowProgramFocus();
    return 0;
  case PM_SIZE: {
    if (msg->wparam == PLAT_SHOW_MINIMIZED || msg->w <= 0 || msg->h <= 0) return 0;
    MVXY w = msg->w, h = msg->h;
    RecogReviseWidthHeight(&w, &h);
    if (w != msg->w || h != msg->h) {
      MVRect frame;
      if (plat_window_get_frame_rect(win, &frame) == MV_OK) plat_window_move(win, frame.x, frame.y, w, h, 1);
    }
    recSquareWid = w - 134;
    LayOut();
    Redraw();
    return 0;
  }
  case PM_TIMER:
    if (msg->timerId == RECOG_TIMER_ID) RecogCheckTimeForAutoOK();
    return 0;
  default: {
    MVKey unused;
    if (ZdlWindowInput(win, msg, HandleRecogEvent, &unused) && unused) PassKeyOn(unused);
    return 0;
  }
  }
}
