/*
** ch_skbox_os.cpp: the stroking box's window: geometry, painting (frame,
** guide grids, trace, the animated strokes, practice strokes, buttons,
** speed dial, colour swatches, thickness controls and checkboxes), mouse
** presses, the press-and-hold thickness controls, practice writing and the
** window's rectangle in the options. Commands and animation are in
** ch_skbox.cpp. Only plat/ and the program's own modules are called here.
**
** Geometry from the client size (SkBoxSetWindowDimensions): frameWidth =
** min(h - 14, w - 200), zdlMargin = frameWidth / 10, zdlWidth = frameWidth -
** 2 zdlMargin; the writing area, where the stroke bitmap shows, is (9, 9,
** W, W) with W = zdlWidth + 2 zdlMargin - 6. A minimised or tiny client
** keeps the last geometry, so no size goes negative.
*/
#include "zdl/ch_skbox_int.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_south.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_trid.h"
#include "text/ch_oswin.h"
#include "text/ch_track.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define SKBOX_MIN_FRAME 30 /* below this the last geometry is kept */
#define SKBOX_MIN_CLIENT_W 512
#define SKBOX_MIN_CLIENT_H 319

static ZdlWindowPlace skPlace; /* the window's placement, kept in the options */
static MVBool skHoldShift;

static intptr_t SkBoxWndProc(PlatWindow *win, PlatMsg *msg);

/* ---- The window and its geometry ------------------------------------------- */

PlatWindow *
CreateSkBoxWindow(MVXY x, MVXY y, MVXY width, MVXY height)
{
  return OSWinCreate("Mirvak Stroking Box", x, y, width, height, nullptr, 0, SkBoxWndProc,
                     OSWIN_CATEGORY_STROKING_BOX);
}

void
SkBoxSetWindowDimensions(StrokeBoxData *d, MVXY clientW, MVXY clientH)
{
  MVXY fw = clientH - 14 < clientW - 200 ? clientH - 14 : clientW - 200;
  if (fw < SKBOX_MIN_FRAME && d->frameWidth > 0) return;
  if (fw < SKBOX_MIN_FRAME) fw = SKBOX_MIN_FRAME;
  d->winWidth = clientW;
  d->winHeight = clientH;
  d->frameWidth = fw;
  d->zdlMargin = fw / 10;
  d->zdlWidth = fw - 2 * d->zdlMargin;
  skFrameRect = {6, 6, fw, fw};
}

/* W: the side of the writing area and of the stroke bitmap. */
static MVXY
WritingSide(const StrokeBoxData *d)
{
  return d->zdlWidth + 2 * d->zdlMargin - 6;
}

void
SetupUserWriteLimitRect(StrokeBoxData *d)
{
  skLimitRect = {SKBOX_BITMAP_ORIGIN, SKBOX_BITMAP_ORIGIN, WritingSide(d), WritingSide(d)};
}

MVStatus
InitializeStrokingBitmap(StrokeBoxData *d, MVBool resetThickness)
{
  BitmapFreePixels(&skBitmap);
  MVXY W = WritingSide(d);
  if (W < 1) return MV_NOT_OK;
  MVBool outline = !SkboxOptionStrokePlain(MV_ASK);
  d->antialias = outline;
  BitmapInit(&skBitmap, outline ? 8 : 1, W, W);
  if (!outline) BitmapSetRowBytes(&skBitmap, (size_t)(((W + 15) / 8) & ~1));
  MVStatus st = BitmapAllocatePixels(&skBitmap);
  if (st != MV_OK) return st;
  BitmapClear(&skBitmap);
  size_t want = (size_t)W * (size_t)W + 1;
  if (d->fillQueueSize != want) {
    SkFillPixel *q = (SkFillPixel *)std::realloc(d->fillQueue, want * sizeof(SkFillPixel));
    if (q == nullptr) return MV_ERR_MEM_FULL;
    d->fillQueue = q;
    d->fillQueueSize = want;
  }
  MVStrokeStyle style = outline ? STROKE_STYLE_SONG : STROKE_STYLE_PLAIN;
  if (resetThickness) MMInitializeOutlineData(&skOutline, d->strokeCount, d->zdlWidth, style, outline);
  else CalculateStrokeRadii(skOutline.radius, skOutline.radiusFactor, d->zdlWidth, d->strokeCount, outline);
  skOutline.antialias = outline;
  d->bmpCoco->bitmap = &skBitmap;
  d->bmpCoco->c = {d->zdlMargin - 3, d->zdlMargin - 3, d->zdlWidth, d->zdlWidth};
  d->bmpCoco->outlineData = &skOutline;
  d->bmpCoco->style = style;
  d->coco->c = {d->zdlMargin + 6, d->zdlMargin + 6, d->zdlWidth, d->zdlWidth};
  d->coco->disco = skDisco;
  SetupUserWriteLimitRect(d);
  return MV_OK;
}

void
SkBoxWindowBoundsChanged(PlatWindow *win)
{
  StrokeBoxData *d = skData;
  MVRect r;
  if (d == nullptr || win == nullptr || plat_window_get_client_rect(win, &r) != MV_OK) return;
  if (plat_window_show_state(win) == PLAT_SHOW_MINIMIZED || r.w <= 0 || r.h <= 0) return;
  SkBoxSetWindowDimensions(d, r.w, r.h);
  InitializeStrokingBitmap(d, 0);
  d->coco->thickness = SkPlainPenThickness(d->zdlWidth);
  d->keepOldData = 0;
  InvalidateStrokingBoxWindow();
}

void
InvalidateStrokingBoxWindow(void)
{
  if (skWindow && plat_window_exists(skWindow)) plat_window_invalidate(skWindow, nullptr);
}

void
SkboxSetTimer(PlatWindow *win, MVCLOCK lapse)
{
  if (win == nullptr) return;
  plat_set_timer(win, SKBOX_TIMER_ID, lapse < 1 ? 1 : lapse);
}

/* ---- The rectangle in the options -------------------------------------------- */

void SkboxSetXYWHFromCfg(MVXY x, MVXY y, MVXY w, MVXY h) { ZdlPlaceSet(&skPlace, x, y, w, h); }
MVStatus SkboxGetXYWHForCfg(MVRect *r) { return ZdlPlaceGet(&skPlace, skWindow, r); }
void SkBoxKeepPlace(void) { ZdlPlaceKeep(&skPlace, skWindow); }
void SkBoxForgetPlace(void) { skPlace = ZdlWindowPlace{}; }
static void ReadXYWH(const char *value, int) { ZdlPlaceRead(&skPlace, value); }
static void WriteXYWH(CfgStorage *cs, const char *key) { ZdlPlaceWrite(&skPlace, skWindow, cs, key); }

static void
ReadSpeed(const char *value, int)
{
  SetStrokingSpeed(std::atoi(value));
}

static void
WriteSpeed(CfgStorage *cs, const char *key)
{
  CfgPrNum(cs, key, GetStrokingSpeed());
}

static void
ReadThickness(const char *value, int)
{
  SetStrokingThickness(std::atoi(value));
}

static void
WriteThickness(CfgStorage *cs, const char *key)
{
  CfgPrNum(cs, key, GetStrokingThickness());
}

void
SkboxRegisterOptions(void)
{
  static MVBool registered;
  if (registered) return;
  registered = 1;
  CfgRegisterFlag("strokePlain", SkboxOptionStrokePlain);
  CfgRegisterFlag("strokeFade", SkboxOptionStrokeFade);
  CfgRegisterFlag("strokeRedRadical", SkboxOptionRedRadicals);
  CfgRegisterFlag("strokeLoop", SkboxOptionStrokeLoop);
  CfgRegisterFlag("strokeTrace", SkboxOptionStrokeTrace);
  CfgRegisterFlag("strokeGrid8", SkboxOptionGrid8);
  CfgRegisterFlag("strokeGrid9", SkboxOptionGrid9);
  CfgRegisterOwner("strokeSpeed", ReadSpeed, WriteSpeed);
  CfgRegisterOwner("strokeThickness", ReadThickness, WriteThickness);
  CfgRegisterOwner("strokeXYWH", ReadXYWH, WriteXYWH);
}

/* ---- Panel layout -------------------------------------------------------------- */

/* The rectangle of button i (client pixels). */
static MVRect
ButtonRect(int i)
{
  MVXY f = skData ? skData->frameWidth : 0;
  switch (i) {
  case 0: return {f + 152, 34, 40, 26};
  case 1: return {f + 106, 34, 40, 26};
  case 2: return {f + 60, 34, 40, 26};
  case 3: return {f + 134, 328, 60, 26};
  case 4: return {f + 14, 34, 40, 26};
  case 5: return {f + 36, 134, 36, 36};
  default: return {f + 36, 178, 36, 36};
  }
}

typedef struct SkCheckbox {
  MVXY x, y;
  int command;
  const char *label;
} SkCheckbox;
/* In the order presses are tested: fade, red radical, plain, loop, trace,
** grid8, grid9. */
static const SkCheckbox skCheckboxes[7] = {
    {134, 234, 81, "fade"},  {14, 256, 82, "red radical"}, {14, 234, 80, "plain"},  {134, 256, 76, "loop"},
    {14, 278, 84, "trace"}, {134, 278, 71, "grid8"},       {134, 300, 78, "grid9"},
};

static MVBool
CheckboxValue(int command)
{
  switch (command) {
  case 80: return SkboxOptionStrokePlain(MV_ASK);
  case 81: return SkboxOptionStrokeFade(MV_ASK);
  case 82: return SkboxOptionRedRadicals(MV_ASK);
  case 76: return SkboxOptionStrokeLoop(MV_ASK);
  case 84: return SkboxOptionStrokeTrace(MV_ASK);
  case 71: return SkboxOptionGrid8(MV_ASK);
  default: return SkboxOptionGrid9(MV_ASK);
  }
}

static MVBool
In(const MVRect *r, MVXY x, MVXY y)
{
  return x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

/* The thickness controls of the current style: id and rectangle. */
typedef struct SkControl {
  int id;
  MVRect r;
} SkControl;

static int
ThicknessControls(SkControl *out)
{
  MVXY f = skData ? skData->frameWidth : 0;
  if (SkboxOptionStrokePlain(MV_ASK)) {
    out[0] = {SKBOX_CTL_THICKER, {f + 115, 134, 26, 26}};
    out[1] = {SKBOX_CTL_THINNER, {f + 115, 164, 26, 26}};
    return 2;
  }
  out[0] = {SKBOX_CTL_BAR0_UP, {f + 155, 134, 26, 26}};
  out[1] = {SKBOX_CTL_BAR0_DOWN, {f + 155, 164, 26, 26}};
  out[2] = {SKBOX_CTL_BAR1_UP, {f + 121, 134, 26, 26}};
  out[3] = {SKBOX_CTL_BAR1_DOWN, {f + 121, 164, 26, 26}};
  out[4] = {SKBOX_CTL_RESET, {f + 121, 194, 60, 26}};
  return 5;
}

static MVBool
ControlDisabled(int id)
{
  if (id == SKBOX_CTL_THICKER) return GetStrokingThickness() >= 14;
  if (id == SKBOX_CTL_THINNER) return GetStrokingThickness() <= 0;
  if (id == SKBOX_CTL_RESET) return !MMRadiusFactorsDifferentFromDefault(&skOutline);
  return 0;
}

/* ---- Painting -------------------------------------------------------------------- */

/* A held thickness control: the control, when its next repeat is due, and
** whether the first step was made. */
typedef struct ThickData {
  SkControl ctl;
  MVCLOCK then;
  int startCount;
  MVBool pressed;
} ThickData;
static ThickData skThick;

static void
ButtonFace(MVButton *b)
{
  int i = (int)(intptr_t)b->funcData;
  Disco *D = b->disco;
  const MVRect *r = b->r;
  MVXY shift = b->isPressed ? 1 : 0;
  if (i == 5 || i == 6) {
    const MirvakRGB *c = i == 5 ? &StrokingForeground()[0] : &StrokingBackground()[0];
    DiscoFillXYWH(D, r->x + 4, r->y + 4, r->w - 8, r->h - 8, c);
    return;
  }
  /* the triangle calls take the middle row of a sideways triangle */
  MVXY half = r->h / 2 - r->w / 10, x = r->x + r->w / 4 + shift, y = r->y + r->h / 2 + shift;
  DiscoSetColor(D, ButtonTextColor());
  switch (i) {
  case 0:
    DiscoFillRightPointingTriangle(D, x, y, half);
    DiscoFillRightPointingTriangle(D, x + half, y, half);
    break;
  case 1: DiscoFillRightPointingTriangle(D, x, y, half); break;
  case 2: DiscoFillLeftPointingTriangle(D, x, y, half); break;
  case 4:
    DiscoFillLeftPointingTriangle(D, x, y, half);
    DiscoFillLeftPointingTriangle(D, x + half, y, half);
    break;
  default: break;
  }
}

static void
DrawButtons(StrokeBoxData *d)
{
  if (d->buttonIsBlinking && MirvakTickTocked(d->blinkExpirationTime)) d->buttonIsBlinking = d->buttonIsPressed = 0;
  for (int i = 0; i < SKBOX_N_BUTTONS; i++) {
    MVRect r = ButtonRect(i);
    MVButton b;
    InitializeMVButton(&b, skDisco);
    b.r = &r;
    b.text = i == 3 ? "Close" : nullptr;
    b.def = i == 0;
    b.func = i == 3 ? nullptr : ButtonFace;
    b.funcData = (void *)(intptr_t)i;
    b.isPressed = d->buttonIsPressed && d->buttonPressedId == skButtonCommands[i];
    DrawMVButton(&b);
  }
}

static void
DrawText(MVXY x, MVXY y, const char *s, MVXYi rowhi)
{
  DiscoSetColor(skDisco, ButtonTextColor());
  DiscoSetXY(skDisco, x, y);
  DrawStrThisHigh(skDisco, s, rowhi);
}

/* A label (a checkbox's, the speed dial's ends): letters at their own
** advance, not in the context's fixed ASCII cells that keep the stroke
** counter's digits in columns. */
static void
DrawLabel(MVXY x, MVXY y, const char *s, MVXYi rowhi)
{
  DiscoSetColor(skDisco, ButtonTextColor());
  DiscoSetXY(skDisco, x, y);
  DrawLabelThisHigh(skDisco, s, rowhi);
}

static void
DrawPanel(StrokeBoxData *d)
{
  MVXY f = d->frameWidth;
  char buf[200], desc[160] = "", mbc[8];
  ZinToMBCZero(d->mm->zin, mbc);
  /* the row of the character and the counter, above the buttons: a paint
  ** that keeps the old pixels (the animation's) would draw over the last values */
  MVRect row = {f + 10, 0, d->winWidth - (f + 10), 34};
  if (row.w > 0) DiscoFillMVRect(skDisco, &row, ButtonFaceColor());
  DrawText(f + 14, 4, mbc, 28);
  if (d->stroke <= d->lastStroke) MMStrokeDescription(desc, sizeof desc, d->mm, d->stroke, 0);
  std::snprintf(buf, sizeof buf, "%2d/%-2d %s", d->stroke <= d->lastStroke ? (int)d->stroke + 1 : 0,
                (int)d->strokeCount, desc);
  DrawText(f + 44, 4, buf, 28);
  for (const SkCheckbox &c : skCheckboxes) {
    DrawCheckbox(skDisco, f + c.x + 3, c.y + 3, CheckboxValue(c.command));
    DrawLabel(f + c.x + 25, c.y - 4, c.label, 22);
  }
  /* thickness panel */
  MVRect tp = {f + 105, 122, 90, 106};
  DiscoFillMVRect(skDisco, &tp, ButtonFaceColor());
  Draw3DOutline(skDisco, &tp, 0);
  SkControl ctl[5];
  int n = ThicknessControls(ctl);
  for (int i = 0; i < n; i++) {
    MVButton b;
    InitializeMVButton(&b, skDisco);
    b.r = &ctl[i].r;
    b.text = ctl[i].id == SKBOX_CTL_RESET ? "Reset" : nullptr;
    b.disabled = ControlDisabled(ctl[i].id);
    b.isPressed = skThick.pressed && skThick.ctl.id == ctl[i].id;
    if (ctl[i].id == SKBOX_CTL_THICKER || ctl[i].id == SKBOX_CTL_THINNER) {
      b.func = DrawUpDownButtonGraphic;
      b.funcData = ctl[i].id == SKBOX_CTL_THICKER ? ButtonFaceUp() : nullptr;
    }
    DrawMVButton(&b);
    const MVRect &r = ctl[i].r;
    MVXY p = b.isPressed ? 1 : 0;
    switch (ctl[i].id) {
    case SKBOX_CTL_BAR0_UP: DiscoFillXYWH(skDisco, r.x + 4 + p, r.y + 11 + p, 18, 4, &ButtonTextColor()[0]); break;
    case SKBOX_CTL_BAR0_DOWN: DiscoFillXYWH(skDisco, r.x + 4 + p, r.y + 12 + p, 18, 1, &ButtonTextColor()[0]); break;
    case SKBOX_CTL_BAR1_UP: DiscoFillXYWH(skDisco, r.x + 11 + p, r.y + 4 + p, 4, 18, &ButtonTextColor()[0]); break;
    case SKBOX_CTL_BAR1_DOWN: DiscoFillXYWH(skDisco, r.x + 12 + p, r.y + 4 + p, 1, 18, &ButtonTextColor()[0]); break;
    default: break;
    }
  }
  if (SkboxOptionStrokePlain(MV_ASK)) {
    DiscoFillXYWH(skDisco, f + 149, 142, 40, 40, ButtonFaceColor());
    int r = d->coco->thickness / 2;
    r = r < 1 ? 1 : r > 25 ? 25 : r;
    CoCo pen;
    std::memset(&pen, 0, sizeof pen);
    pen.disco = skDisco;
    pen.color = StrokingForeground();
    DrawDisk(f + 169, 162, r, &pen);
  }
  /* speed panel and dial */
  MVRect sp = {f + 14, 66, 181, 50};
  Draw3DOutline(skDisco, &sp, 0);
  DrawLabel(f + 22, 74, "m\xC3\xA0n", 16);
  DrawLabel(f + 157, 74, "ku\xC3\xA0i", 16);
  CoCo pen;
  std::memset(&pen, 0, sizeof pen);
  pen.disco = skDisco;
  pen.color = ButtonTextColor();
  for (int i = 0; i <= 10; i++) {
    MVXY cx = f + 29 + 15 * i, cy = 99;
    for (int a = 0; a < 360; a += 10) { /* a ring of radius 7 */
      static const float c10[36] = {1, .985f, .940f, .866f, .766f, .643f, .5f, .342f, .174f, 0, -.174f, -.342f,
                                    -.5f, -.643f, -.766f, -.866f, -.940f, -.985f, -1, -.985f, -.940f, -.866f,
                                    -.766f, -.643f, -.5f, -.342f, -.174f, 0, .174f, .342f, .5f, .643f, .766f,
                                    .866f, .940f, .985f};
      int k = a / 10;
      DiscoSetPixel(skDisco, cx + (MVXY)(7 * c10[k]), cy + (MVXY)(7 * c10[(k + 27) % 36]), &ButtonTextColor()[0]);
    }
    if (i == GetStrokingSpeed()) DrawDisk(cx, cy, 5, &pen);
  }
  MVRect cp = {f + 14, 122, 80, 106};
  Draw3DOutline(skDisco, &cp, 0);
}

static void
DrawPractice(StrokeBoxData *d)
{
  if (skPractice == nullptr) return;
  MirvakRGB half;
  BlendTwoColors(StrokingForeground()[0], StrokingBackground()[0], 50, &half);
  MirvakRGB pair[2] = {half, StrokingBackground()[0]};
  CoCo pen;
  std::memset(&pen, 0, sizeof pen);
  pen.disco = skDisco;
  pen.color = pair;
  pen.thickness = d->coco->thickness;
  const MVRect &L = skLimitRect;
  for (StrokeDetail *s = skPractice->next; s; s = s->next)
    for (size_t i = 1; i < s->n; i++)
      CocoDrawLine(L.x + (MVXY)(L.w * s->x[i - 1]), L.y + (MVXY)(L.h * s->y[i - 1]), L.x + (MVXY)(L.w * s->x[i]),
                   L.y + (MVXY)(L.h * s->y[i]), &pen);
}

void
DrawStrokingBox(void)
{
  StrokeBoxData *d = skData;
  if (d == nullptr || skDisco == nullptr) return;
  MVRect client = {0, 0, d->winWidth, d->winHeight};
  if (!d->keepOldData) DiscoFillMVRect(skDisco, &client, ButtonFaceColor());
  MVXY W = WritingSide(d), fw = d->frameWidth;
  if (!d->keepOldData) {
    Draw3DOutline(skDisco, &skFrameRect, 1);
    BitmapClear(&skBitmap);
    DiscoFillXYWH(skDisco, SKBOX_BITMAP_ORIGIN, SKBOX_BITMAP_ORIGIN, W, W, &StrokingBackground()[0]);
    MirvakRGB faint;
    BlendTwoColors(StrokingForeground()[0], StrokingBackground()[0], 70, &faint);
    if (SkboxOptionStrokeTrace(MV_ASK)) {
      CoCo *cc = d->bmpCoco;
      cc->bitmap = &skBitmap;
      cc->style = SkboxOptionStrokePlain(MV_ASK) ? STROKE_STYLE_PLAIN : STROKE_STYLE_SONG;
      cc->thickness = SkboxOptionStrokePlain(MV_ASK) ? d->coco->thickness : 0;
      cc->c = {d->zdlMargin - 3, d->zdlMargin - 3, d->zdlWidth, d->zdlWidth};
      if (StrokeMiaomiaoAZ(d->mm, cc, 1, 0, 0, 1) == MV_OK)
        for (MVXYi y = 0; y < skBitmap.height; y++)
          for (MVXYi x = 0; x < skBitmap.width; x++) {
            int v = skBitmap.depth == 8 ? GrayscaleBitmapReadPixel(&skBitmap, x, y)
                                        : (BitmapReadPixel(&skBitmap, x, y) ? 255 : 0);
            if (v) DiscoSetPixelColorAlpha(skDisco, x + SKBOX_BITMAP_ORIGIN, y + SKBOX_BITMAP_ORIGIN, &faint, v / 255.0);
          }
      BitmapClear(&skBitmap);
    }
    if (SkboxOptionGrid8(MV_ASK)) {
      DiscoDrawLine(skDisco, 6, 6, 6 + fw - 1, 6 + fw - 1, &faint);
      DiscoDrawLine(skDisco, 6 + fw - 1, 6, 6, 6 + fw - 1, &faint);
      DiscoDrawLine(skDisco, 6 + fw / 2, 6, 6 + fw / 2, 6 + fw - 1, &faint);
      DiscoDrawLine(skDisco, 6, 6 + fw / 2, 6 + fw - 1, 6 + fw / 2, &faint);
    }
    if (SkboxOptionGrid9(MV_ASK)) {
      MVXY t = fw / 3;
      DiscoDrawLine(skDisco, 6 + t, 6, 6 + t, 6 + fw - 1, &faint);
      DiscoDrawLine(skDisco, 6 + fw - t, 6, 6 + fw - t, 6 + fw - 1, &faint);
      DiscoDrawLine(skDisco, 6, 6 + t, 6 + fw - 1, 6 + t, &faint);
      DiscoDrawLine(skDisco, 6, 6 + fw - t, 6 + fw - 1, 6 + fw - t, &faint);
    }
  }
  SkDrawStrokes();
  if (skData == nullptr) return;
  DrawPractice(d);
  d->keepOldData = 0;
  DrawButtons(d);
  DrawPanel(d);
}

/* ---- Mouse ------------------------------------------------------------------------ */

float
ScaleLimitXY(float v, float min, float max)
{
  if (v <= min) return 0;
  if (v >= max) return 1;
  return (v - min) / (max - min);
}

typedef struct UserWriteData {
  StrokeDetail *strokeDetail;
  float xA, yA;
} UserWriteData;
static UserWriteData skWrite;

static void
ScaledPoint(MirvakEvent *e, float *x, float *y)
{
  const MVRect &L = skLimitRect;
  *x = ScaleLimitXY((float)e->x, (float)L.x, (float)(L.x + L.w));
  *y = ScaleLimitXY((float)e->y, (float)L.y, (float)(L.y + L.h));
}

static int32_t
UserWriteCallback(MirvakEvent *e, void *)
{
  StrokeDetail *s = skWrite.strokeDetail;
  if (s == nullptr || e->what == MV_EV_TIMER || e->what == MV_EV_WAIT_MOUSE_FREE) return 0;
  float x, y;
  ScaledPoint(e, &x, &y);
  if (e->what == MV_EV_MOUSE_DOWN) {
    MouseBrushShape();
    skWrite.xA = x;
    skWrite.yA = y;
    AddStrokeDetailPoint(s, x, y);
    return 0;
  }
  if (x == skWrite.xA && y == skWrite.yA) return 0;
  skWrite.xA = x;
  skWrite.yA = y;
  AddStrokeDetailPoint(s, x, y);
  InvalidateStrokingBoxWindow();
  return 0;
}


static void
ThicknessStep(void)
{
  StrokeBoxData *d = skData;
  if (d == nullptr) return;
  switch (skThick.ctl.id) {
  case SKBOX_CTL_THICKER:
  case SKBOX_CTL_THINNER: {
    int t = GetStrokingThickness() + (skThick.ctl.id == SKBOX_CTL_THICKER ? 1 : -1);
    if (t < 0 || t > 14) return;
    SetStrokingThickness(t);
    d->coco->thickness = SkPlainPenThickness(d->zdlWidth);
    break;
  }
  default: {
    int which = skThick.ctl.id <= SKBOX_CTL_BAR0_DOWN ? 0 : 1;
    int by = (skThick.ctl.id == SKBOX_CTL_BAR0_UP || skThick.ctl.id == SKBOX_CTL_BAR1_UP) ? 1 : -1;
    MMChangeRadiusFactor(&skOutline, which, skHoldShift ? 3 * by : by);
    CalculateStrokeRadii(skOutline.radius, skOutline.radiusFactor, d->zdlWidth, d->strokeCount, d->antialias);
    break;
  }
  }
  BitmapClear(&skBitmap);
  d->keepOldData = 0;
  InvalidateStrokingBoxWindow();
}

/* A held thickness control steps at the press, again 500 ms later, then
** every 125 ms; the tracking ticks at that pace from the press on. */
#define THICK_FIRST_MS 500
#define THICK_REPEAT_MS 125

static int32_t
ThicknessCallback(MirvakEvent *e, void *)
{
  if (e->what == MV_EV_MOUSE_UP || e->what == MV_EV_WAIT_MOUSE_FREE) {
    skThick.pressed = 0;
    InvalidateStrokingBoxWindow();
    return 0;
  }
  if (e->what == MV_EV_MOUSE_DOWN) {
    skThick.startCount = 0;
    skThick.pressed = 1;
    MirvakTrackingTicks(THICK_REPEAT_MS); /* the application timer's 250 ms would be too slow */
    InvalidateStrokingBoxWindow(); /* shown pressed */
  } else if (e->what == MV_EV_MOUSE_DRAGGED) {
    MVBool inside = In(&skThick.ctl.r, e->x, e->y);
    if (inside != skThick.pressed) InvalidateStrokingBoxWindow();
    skThick.pressed = inside;
  }
  /* a tick carries no keys: Shift is read as it is held now */
  skHoldShift = e->what == MV_EV_TIMER ? plat_key_down(PLAT_KEY_SHIFT) : e->shift;
  if (!skThick.pressed) return 0;
  if (skThick.startCount) {
    if (!MirvakTickTocked(skThick.then)) return 0;
    skThick.then = MirvakFutureTick(THICK_REPEAT_MS);
  } else {
    skThick.startCount = 1;
    skThick.then = MirvakFutureTick(THICK_FIRST_MS);
  }
  if (ControlDisabled(skThick.ctl.id)) return 0;
  ThicknessStep();
  return 0;
}

static void
ResetReleased(MirvakEvent *, void *)
{
  StrokeBoxData *d = skData;
  if (d == nullptr) return;
  MMResetRadiusFactors(&skOutline);
  CalculateStrokeRadii(skOutline.radius, skOutline.radiusFactor, d->zdlWidth, d->strokeCount, d->antialias);
  BitmapClear(&skBitmap);
  d->keepOldData = 0;
  InvalidateStrokingBoxWindow();
}

static void
ButtonReleased(MirvakEvent *e, MVBool inside, void *data)
{
  if (skData == nullptr) return;
  skData->buttonIsPressed = 0;
  InvalidateStrokingBoxWindow();
  if (inside) ProcessStrokeCommand(e, (int)(intptr_t)data);
}

static void
CheckboxReleased(MirvakEvent *e, void *data)
{
  if (skData) ProcessStrokeCommand(e, (int)(intptr_t)data);
}

MVKey
StrokeMouseCommand(MirvakEvent *e)
{
  StrokeBoxData *d = skData;
  if (d == nullptr) return 0;
  MVXY x = e->x, y = e->y, f = d->frameWidth;
  if (In(&skFrameRect, x, y)) return 68;
  if (x > f + 21 && x <= f + 186 && y >= 74 && y <= 107)
    for (int i = 0; i <= 10; i++)
      if (x < f + 37 + 15 * i) return (MVKey)(1000 + i);
  for (int i = 0; i < SKBOX_N_BUTTONS; i++) {
    MVRect r = ButtonRect(i);
    if (!In(&r, x, y)) continue;
    d->buttonIsPressed = 1;
    d->buttonIsBlinking = 0;
    d->buttonPressedId = skButtonCommands[i];
    InvalidateStrokingBoxWindow();
    TrackRectWaitMouseUpEx(e, skDisco, r.x, r.y, r.w, r.h, ButtonReleased, (void *)(intptr_t)skButtonCommands[i]);
    return 0;
  }
  SkControl ctl[5];
  int n = ThicknessControls(ctl);
  for (int i = 0; i < n; i++) {
    if (!In(&ctl[i].r, x, y)) continue;
    if (ctl[i].id == SKBOX_CTL_RESET) {
      if (!ControlDisabled(SKBOX_CTL_RESET))
        TrackRectWaitMouseUp(e, skDisco, ctl[i].r.x, ctl[i].r.y, ctl[i].r.w, ctl[i].r.h, ResetReleased, nullptr);
      return 0;
    }
    if (ControlDisabled(ctl[i].id)) continue;
    skThick.ctl = ctl[i];
    MirvakWaitForMouseUp(e, ThicknessCallback, skWindow, nullptr);
    return 0;
  }
  for (const SkCheckbox &c : skCheckboxes) {
    MVXY cx = f + c.x, cy = c.y;
    if (x - 3 >= cx && x - 3 <= cx + 14 && y - 3 >= cy && y - 3 <= cy + 14) {
      TrackRectWaitMouseUp(e, skDisco, cx + 3, cy + 3, 15, 15, CheckboxReleased, (void *)(intptr_t)c.command);
      return 0;
    }
  }
  return 0;
}

/* Starts capturing the practice stroke just appended (command 68). */
void
SkStartPracticeTracking(MirvakEvent *e)
{
  if (skPractice == nullptr || skPractice->next == nullptr) return;
  StrokeDetail *s = skPractice->next;
  while (s->next) s = s->next;
  skWrite.strokeDetail = s;
  MirvakWaitForMouseUp(e, UserWriteCallback, skWindow, nullptr);
}

/* ---- The window procedure -------------------------------------------------------- */

static intptr_t
SkBoxWndProc(PlatWindow *win, PlatMsg *msg)
{
  switch (msg->kind) {
  case PM_CREATE: return 0;
  case PM_DESTROY:
    plat_kill_timer(win, SKBOX_TIMER_ID);
    return 0;
  case PM_SIZE:
    if (msg->wparam == PLAT_SHOW_MINIMIZED || msg->w <= 0 || msg->h <= 0) return 0;
    if (msg->w < SKBOX_MIN_CLIENT_W || msg->h < SKBOX_MIN_CLIENT_H) { /* the smallest the user may make it */
      MVRect frame;
      if (plat_window_get_frame_rect(win, &frame) == MV_OK)
        plat_window_move(win, frame.x, frame.y, msg->w < SKBOX_MIN_CLIENT_W ? SKBOX_MIN_CLIENT_W : msg->w,
                         msg->h < SKBOX_MIN_CLIENT_H ? SKBOX_MIN_CLIENT_H : msg->h, 1);
    }
    SkBoxWindowBoundsChanged(win);
    return 0;
  case PM_PAINT:
    if (skDisco && skData) {
      DiscoSetWindow(skDisco, win);
      DiscoPaintBegin(skDisco);
      DrawStrokingBox();
      DiscoPaintEnd(skDisco);
    }
    return 0;
  case PM_CLOSE: ReallyCloseStrokingBox(); return 0;
  case PM_TIMER:
    if (msg->timerId == SKBOX_TIMER_ID) {
      plat_kill_timer(win, SKBOX_TIMER_ID);
      StrokingBoxTimerAction(win);
    } else {
      MirvakTrackingTimer(win, msg->timerId);
    }
    return 0;
  default: {
    MVKey unused;
    ZdlWindowInput(win, msg, HandleStrokingBoxEvent, &unused);
    return 0;
  }
  }
}
