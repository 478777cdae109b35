/*
** ch_skbox.cpp: the stroking box's commands and animation. One character
** at a time is shown from its description (ch_zzbin, ch_zzkey) and its
** stroke order animated: each stroke is drawn alone into the off-screen
** stroke bitmap by the stroking engine (ch_zzsfa) and then revealed pixel
** by pixel outwards from where the brush starts (a flood fill over the
** bitmap), a share of its pixels per timer step. The window, its layout,
** painting and mouse live in ch_skbox_os.cpp; the state diagram is in
** ch_skbox_int.h.
**
** Callers: the "stroke" command and a character entry's space key
** (StartStrokingBox), the window procedure (commands, keys, timer 4), the
** application timer (StrokingBoxUnblinkWhileIdle), shutdown.
*/
#include "zdl/ch_skbox_int.h"
#include "zdl/ch_zdlhook.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

StrokeBoxData *skData;
PlatWindow *skWindow;
Disco *skDisco;
MVBitmap skBitmap;
MVOutlineData skOutline;
StrokeDetail *skPractice;
MVRect skLimitRect;
MVRect skFrameRect;

/* Slowness by speed index, slowest first. */
const MVSlowness skSlownessTable[11] = {100, 80, 62, 45, 28, 20, 12, 6, 2, 1, 0};
/* Commands of the seven buttons, in button order. */
const int skButtonCommands[SKBOX_N_BUTTONS] = {13, 32, 8, 27, 127, 70, 66};

static uc speedIndex = 5;
static uc plainThicknessIndex = 7;
static MVBool optPlain, optFade, optRedRadical, optLoop, optTrace, optGrid8, optGrid9;
static const MirvakRGB radicalRed[2] = {(MirvakRGB)(160 | (36 << 8) | (36 << 16)), 0};

MVBool SkboxOptionStrokePlain(MVBoolOp op) { return GetSetOrToggle(&optPlain, op); }
MVBool SkboxOptionStrokeFade(MVBoolOp op) { return GetSetOrToggle(&optFade, op); }
MVBool SkboxOptionRedRadicals(MVBoolOp op) { return GetSetOrToggle(&optRedRadical, op); }
MVBool SkboxOptionStrokeLoop(MVBoolOp op) { return GetSetOrToggle(&optLoop, op); }
MVBool SkboxOptionStrokeTrace(MVBoolOp op) { return GetSetOrToggle(&optTrace, op); }
MVBool SkboxOptionGrid8(MVBoolOp op) { return GetSetOrToggle(&optGrid8, op); }
MVBool SkboxOptionGrid9(MVBoolOp op) { return GetSetOrToggle(&optGrid9, op); }

int GetStrokingSpeed(void) { return speedIndex; }
int
SetStrokingSpeed(int speed)
{
  if (speed >= 0 && speed <= 10) speedIndex = (uc)speed;
  return speedIndex;
}
int GetStrokingThickness(void) { return plainThicknessIndex; }
int
SetStrokingThickness(int thickness)
{
  if (thickness >= 0 && thickness <= 14) plainThicknessIndex = (uc)thickness;
  return plainThicknessIndex;
}

MirvakRGB StrokingForegroundRGB(void) { return StrokingForeground()[0]; }

MVBool StrokingBoxIsActive(void) { return skData != nullptr && skData->active; }
PlatWindow *StrokingBoxWindow(void) { return skWindow; }

void
WarnStrokingBoxClosedWenjian(Wenjian *w)
{
  if (skData && skData->w == w) skData->w = nullptr;
}

int
SkPlainPenThickness(MVXY box)
{
  int t = plainThicknessIndex;
  return box <= 400 ? 2 * t + 1 : (int)(box * (2 * t + 1) / 400);
}

/* ---- Practice strokes ---------------------------------------------------- */

void
ClearUserWrite(void)
{
  if (skPractice == nullptr) return;
  StrokeDetail *s = skPractice->next;
  while (s) {
    StrokeDetail *next = s->next;
    std::free(s);
    s = next;
  }
  skPractice->next = nullptr;
}

/* ---- Opening and closing --------------------------------------------------- */

void
FreeStrokeData(void)
{
  ClearUserWrite();
  BitmapFreePixels(&skBitmap);
  if (skData == nullptr) return;
  if (skData->mm) FreeMiaomiao(skData->mm);
  std::free(skData->coco);
  std::free(skData->bmpCoco);
  std::free(skData->fillQueue);
  std::free(skData);
  skData = nullptr;
}

static void
StopAnimation(StrokeBoxData *d)
{
  d->inMiddleOfStroke = d->doingAllStrokes = d->continueStroking = d->slowlyFilling = 0;
  d->pixelIndex = d->pixelIndexForUnfinishedStroke = 0;
}

void
ReallyCloseStrokingBox(void)
{
  if (skWindow) plat_kill_timer(skWindow, SKBOX_TIMER_ID);
  FreeStrokeData();
  SkBoxKeepPlace();
  if (skWindow && plat_window_exists(skWindow)) plat_window_show(skWindow, PLAT_SHOW_HIDE);
}

void
CloseStrokingBoxIfOpen(void)
{
  if (StrokingBoxIsActive()) ReallyCloseStrokingBox();
}

void
DestroyStrokingBoxWindow(void)
{
  FreeStrokeData();
  SkBoxKeepPlace();
  if (skWindow && plat_window_exists(skWindow)) plat_window_destroy(skWindow);
  skWindow = nullptr;
  if (skDisco) FreeDisco(skDisco);
  skDisco = nullptr;
  std::free(skPractice);
  skPractice = nullptr;
}

static void
SetTitle(ZiNum zin, VarSel var)
{
  char title[128], mbc[8];
  if (ZinIsCJK(zin)) {
    ZinToMBCZero(zin, mbc);
    if (CfgIncludeUSVInHanziTitle(MV_ASK))
      std::snprintf(title, sizeof title, "Stroking Box: %s[U+%04lX](V=%ld) - Mirvak", mbc, (unsigned long)zin,
                    (long)var);
    else
      std::snprintf(title, sizeof title, "Stroking Box: %s - Mirvak", mbc);
  } else if (zin < 0x110000 && zin != 0xFFFD && !(zin >= 0xFDD0 && zin <= 0xFDEF) && (zin & 0xFFFE) != 0xFFFE &&
             !(zin >= 0xD800 && zin <= 0xDFFF)) {
    std::snprintf(title, sizeof title, "Stroking Box: [U+%04lX] - Mirvak", (unsigned long)zin);
  } else {
    std::snprintf(title, sizeof title, "Stroking Box - Mirvak");
  }
  plat_window_set_title(skWindow, title);
}

void
StartStrokingBox(ZiNum zin, VarSel var)
{
  if (skDisco == nullptr) {
    skDisco = NewDisco(ButtonTextColor(), 28);
    if (skDisco == nullptr) {
      SorryNoMemory(2700);
      return;
    }
    DiscoFixAsciiWidth(skDisco, 8);
  }
  FreeStrokeData();
  StrokeBoxData *d = (StrokeBoxData *)std::calloc(1, sizeof *d);
  if (d == nullptr) {
    SorryNoMemory(2710);
    return;
  }
  skData = d;
  d->mm = NewEmptyMiaomiao();
  if (d->mm == nullptr) {
    SorryNoMemory(2711);
    FreeStrokeData();
    return;
  }
  ClearUserWrite();
  if (FillMiaomiaoFromZinVar(d->mm, zin, var) != MV_OK) {
    FreeStrokeData();
    return;
  }
  d->strokeCount = GetStrokeCountFromMiaomiao(d->mm);
  if (d->strokeCount == 0) {
    ZiNum badZin = zin;
    VarSel badVar = var;
    GetProblematicZinVar(&badZin, &badVar);
    char second[64];
    std::snprintf(second, sizeof second, "uni='%04lX' variant='%lu' ", (unsigned long)badZin, (unsigned long)badVar);
    FreeStrokeData();
    SorryGenericWarning2("Unable to compile ZDL description (undefined component or variant?)", second);
    return;
  }
  d->stroke = d->lastStroke = d->strokeCount - 1;
  d->slowness = skSlownessTable[speedIndex];
  d->coco = (CoCo *)std::calloc(1, sizeof(CoCo));
  d->bmpCoco = (CoCo *)std::calloc(1, sizeof(CoCo));
  if (d->coco == nullptr || d->bmpCoco == nullptr) {
    SorryNoMemory(2713);
    FreeStrokeData();
    return;
  }
  if (skWindow && !plat_window_exists(skWindow)) skWindow = nullptr;
  if (skWindow == nullptr) {
    MVRect r;
    if (SkboxGetXYWHForCfg(&r) == MV_OK) {
      skWindow = CreateSkBoxWindow(r.x, r.y, r.w, r.h);
      if (skWindow) plat_window_set_placement(skWindow, &r, 0); /* the window as it was kept */
    } else { /* 50, 50 into the main window's client area */
      MVRect m = {};
      PlatWindow *main = GetMirvakWindow();
      if (main == nullptr || plat_window_get_client_rect(main, &m) != MV_OK) m = MVRect{};
      skWindow = CreateSkBoxWindow(m.x + 50, m.y + 50, 612, 419);
    }
    if (skWindow == nullptr) {
      FreeStrokeData();
      return;
    }
  }
  MVRect client;
  if (plat_window_get_client_rect(skWindow, &client) != MV_OK) client = {0, 0, 612, 419};
  SkBoxSetWindowDimensions(d, client.w, client.h);
  d->coco->color = StrokingForeground();
  d->coco->thickness = SkPlainPenThickness(d->zdlWidth);
  *d->bmpCoco = *d->coco;
  d->useBackBmp = 0;
  if (InitializeStrokingBitmap(d, 1) != MV_OK) {
    SorryNoMemory(2713);
    FreeStrokeData();
    return;
  }
  SetTitle(zin, var);
  d->active = 1;
  plat_window_show(skWindow, PLAT_SHOW_NORMAL);
  OSWinBringToFront(skWindow);
  InvalidateStrokingBoxWindow();
  MouseArrowShape();
}

/* ---- Drawing strokes into the bitmap and onto the window -------------------- */

/* Draws strokes a..z (0-based) into the cleared stroke bitmap. */
static MVStatus
DrawIntoBitmap(StrokeBoxData *d, size_t a, size_t z)
{
  CoCo *cc = d->bmpCoco;
  BitmapClear(&skBitmap);
  cc->bitmap = &skBitmap;
  cc->disco = nullptr;
  cc->outlineData = &skOutline;
  cc->style = optPlain ? STROKE_STYLE_PLAIN : STROKE_STYLE_SONG;
  cc->thickness = optPlain ? d->coco->thickness : 0;
  cc->c = {d->zdlMargin - 3, d->zdlMargin - 3, d->zdlWidth, d->zdlWidth};
  cc->highPrecision = 0;
  return StrokeMiaomiaoAZ(d->mm, cc, 0, a, z, 1);
}

static uc
BitmapValue(MVXYi x, MVXYi y)
{
  if (!XYIsInBitmap(x, y, &skBitmap)) return 0;
  return skBitmap.depth == 8 ? GrayscaleBitmapReadPixel(&skBitmap, x, y) : (BitmapReadPixel(&skBitmap, x, y) ? 255 : 0);
}

static uc
TakeBitmapValue(MVXYi x, MVXYi y)
{
  if (!XYIsInBitmap(x, y, &skBitmap)) return 0;
  if (skBitmap.depth == 8) return GrayscaleBitmapReadAndClearPixel(&skBitmap, x, y);
  return BitmapReadAndClearPixel(&skBitmap, x, y) ? 255 : 0;
}

/* Shows every set pixel of the bitmap at the bitmap's origin in colour c. */
static void
ShowBitmapPixels(const MirvakRGB *c)
{
  for (MVXYi y = 0; y < skBitmap.height; y++)
    for (MVXYi x = 0; x < skBitmap.width; x++) {
      uc v = BitmapValue(x, y);
      if (v == 0) continue;
      if (v < 255) DiscoSetPixelColorAlpha(skDisco, x + SKBOX_BITMAP_ORIGIN, y + SKBOX_BITMAP_ORIGIN, c, v / 255.0);
      else DiscoSetPixel(skDisco, x + SKBOX_BITMAP_ORIGIN, y + SKBOX_BITMAP_ORIGIN, c);
    }
}

/* Whether stroke s belongs to the character's first radical (red-radical
** option on). */
static MVBool
StrokeIsRed(StrokeBoxData *d, size_t s)
{
  if (!optRedRadical || s > 150 || d->strokeCount > RAD_MAX_STROKES) return 0;
  uc flags[RAD_MAX_STROKES];
  std::memset(flags, 0, sizeof flags);
  const MVZdlHooks *h = ZdlHooks();
  if (h->radicalStrokes(d->mm, 0, flags) != MV_OK) return 0;
  return flags[s] != 0;
}

void SkboxSetTimerAndEta(StrokeBoxData *d);

static void
QueuePush(StrokeBoxData *d, MVXYi x, MVXYi y, uc opacity)
{
  SkFillPixel *p = &d->fillQueue[d->queueTail];
  p->x = (i16)x;
  p->y = (i16)y;
  p->opacity = opacity;
  d->queueTail = (d->queueTail + 1) % d->fillQueueSize;
}

/* Fills one stroke: a flood outwards from the brush's start, up to this
** step's share of pixels. */
static void
StrokeHanziSlow(StrokeBoxData *d, size_t s, MVBool quick)
{
  static MVBool stopAZ, stopZero;
  if (DrawIntoBitmap(d, s, s) != MV_OK) {
    ReallySorryGenericWarning("StrokeMiaomiaoAZ failed in StrokeHanziSlow", &stopAZ);
    d->inMiddleOfStroke = d->slowlyFilling = 0;
    return;
  }
  d->strokeIsRed = StrokeIsRed(d, s);
  MVSlowness slowness = quick ? 0 : d->slowness;
  MVXYi fx = 0, fy = 0;
  ul total = skBitmap.depth == 8 ? GrayscaleBitmapCountPixels(&skBitmap, &fx, &fy)
                                 : BitmapCountPixels(&skBitmap, &fx, &fy);
  if (!d->slowlyFilling || quick) {
    d->slowlyFilling = 1;
    d->slowFillStroke = s;
    d->screenX = d->screenY = SKBOX_BITMAP_ORIGIN;
    if (total == 0) ReallySorryGenericWarning("Zero pixels in SlowlyFillStart", &stopZero);
  }
  d->totalPixels = (u32)total;
  d->firstX = fx;
  d->firstY = fy;
  d->slowFillColor = d->strokeIsRed ? radicalRed : StrokingForeground();
  d->lapse = (MVCLOCK)(slowness * 1.1);
  d->delayCount = slowness == 0 ? d->totalPixels : d->totalPixels / 8 + 1;
  /* the seed: where the engine says the brush starts, when that pixel is ink */
  MVXYi sx = skOutline.seedX, sy = skOutline.seedY;
  if ((sx == 0 && sy == 0) || BitmapValue(sx, sy) == 0) {
    sx = fx;
    sy = fy;
  }
  d->queueHead = d->queueTail = 0;
  if (total > 0) QueuePush(d, sx, sy, TakeBitmapValue(sx, sy));
  u32 target = d->delayCount;
  if (d->delayCount < d->totalPixels) target += d->pixelIndexForUnfinishedStroke;
  if (quick || d->quicklyDoingPreviousStrokes) target = d->totalPixels;
  u32 revealed = 0;
  Yanse bg = StrokingBackground();
  while (revealed < target && revealed < d->totalPixels && d->queueHead != d->queueTail) {
    MirvakRGB c = d->slowFillColor[0];
    if (optFade && d->totalPixels > 0) BlendTwoColors(c, bg[0], (u16)(revealed * 50 / d->totalPixels), &c);
    SkFillPixel p = d->fillQueue[d->queueHead];
    d->queueHead = (d->queueHead + 1) % d->fillQueueSize;
    MVXY X = p.x + d->screenX, Y = p.y + d->screenY;
    if (d->antialias && p.opacity < 255) DiscoSetPixelColorAlpha(skDisco, X, Y, &c, p.opacity / 255.0);
    else DiscoSetPixel(skDisco, X, Y, &c);
    revealed++;
    static const int nx[8] = {0, -1, 1, 0, -1, 1, -1, 1}, ny[8] = {-1, 0, 0, 1, -1, -1, 1, 1};
    for (int k = 0; k < 8; k++) {
      uc v = TakeBitmapValue(p.x + nx[k], p.y + ny[k]);
      if (v) QueuePush(d, p.x + nx[k], p.y + ny[k], v);
    }
  }
  d->pixelIndex = revealed;
  if (d->queueHead == d->queueTail || revealed >= d->totalPixels) {
    d->inMiddleOfStroke = d->slowlyFilling = 0;
    d->pixelIndexForUnfinishedStroke = 0;
    return;
  }
  if (slowness == 0) return;
  d->pixelIndexForUnfinishedStroke = revealed;
  d->inMiddleOfStroke = 1;
  SkboxSetTimerAndEta(d);
}

/* Strokes a..z: with slowness only stroke a is animated; else each is shown
** whole in turn. */
static void
StrokeHanziAZ(StrokeBoxData *d, size_t a, size_t z, MVBool quick)
{
  if (a != z) d->continueStroking = 1;
  if (!quick && d->slowness != 0) {
    StrokeHanziSlow(d, a, 0);
    return;
  }
  for (size_t s = a; s <= z && s <= d->lastStroke; s++) {
    if (DrawIntoBitmap(d, s, s) != MV_OK) continue;
    ShowBitmapPixels(StrokeIsRed(d, s) ? radicalRed : StrokingForeground());
  }
}

void
SkboxSetTimerAndEta(StrokeBoxData *d)
{
  MVCLOCK now = plat_tick_ms(), delay = d->lapse;
  if (d->inMiddleOfStroke && d->eta != 0 && (MVCLOCK)(now - 2000) < d->eta)
    delay = (MVCLOCK)(now - d->eta) < d->lapse ? d->lapse - (MVCLOCK)(now - d->eta) : 0;
  d->eta = now + delay;
  SkboxSetTimer(skWindow, delay);
}

static void
ContinueAllStrokes(StrokeBoxData *d)
{
  if (d->inMiddleOfStroke) {
    SkboxSetTimerAndEta(d);
    return;
  }
  if (d->stroke >= d->lastStroke && !optLoop) {
    StopAnimation(d);
    return;
  }
  d->continueStroking = 1;
  d->pixelIndexForUnfinishedStroke = 0;
  d->lapse = (MVCLOCK)(d->slowness * 15);
  SkboxSetTimerAndEta(d);
}

void
SkDrawStrokes(void)
{
  StrokeBoxData *d = skData;
  if (d == nullptr) return;
  if (d->stroke <= d->lastStroke) {
    if (d->inMiddleOfStroke || d->doingAllStrokes) {
      if (d->stroke > 0 && !d->keepOldData) {
        d->quicklyDoingPreviousStrokes = 1;
        StrokeHanziAZ(d, 0, d->stroke - 1, 1);
        d->quicklyDoingPreviousStrokes = 0;
      }
      if (d->slowlyFilling) d->pixelIndex = 0;
      if (d->mustFinishStrokeThenStartNext && d->stroke > 0) {
        StrokeHanziAZ(d, d->stroke - 1, d->stroke - 1, 1);
        d->mustFinishStrokeThenStartNext = 0;
        d->pixelIndex = d->pixelIndexForUnfinishedStroke = 0;
      }
      if (d->slowness == 0) {
        StrokeHanziAZ(d, d->stroke, d->stroke, 1);
        d->inMiddleOfStroke = d->slowlyFilling = 0;
      } else {
        StrokeHanziSlow(d, d->stroke, 0);
      }
      if (!d->inMiddleOfStroke && d->doingAllStrokes) ContinueAllStrokes(d);
    } else {
      StrokeHanziAZ(d, 0, d->stroke, 1);
    }
  } else if (d->doingAllStrokes) {
    ContinueAllStrokes(d);
  }
}

void
StrokingBoxTimerAction(PlatWindow *win)
{
  StrokeBoxData *d = skData;
  if (d == nullptr || !d->active || (win != nullptr && win != skWindow)) return;
  if (!MirvakTickTocked(d->eta)) {
    SkboxSetTimer(skWindow, (MVCLOCK)(d->eta - plat_tick_ms()));
    return;
  }
  if (d->inMiddleOfStroke) {
    d->keepOldData = 1;
    InvalidateStrokingBoxWindow();
  } else if (d->doingAllStrokes) {
    d->stroke = d->stroke < d->lastStroke ? d->stroke + 1 : 0;
    d->keepOldData = d->stroke != 0;
    InvalidateStrokingBoxWindow();
  }
}

void
StrokingBoxUnblinkWhileIdle(void)
{
  StrokeBoxData *d = skData;
  if (d == nullptr || !d->buttonIsBlinking || !MirvakTickTocked(d->blinkExpirationTime)) return;
  d->buttonIsBlinking = d->buttonIsPressed = 0;
  InvalidateStrokingBoxWindow();
}

/* ---- Commands ---------------------------------------------------------------- */

static MVStatus
ChooseColor(Yanse pair, int which)
{
  u32 rgb = plat_rgb_from_colorref(pair[which]), custom[16] = {0};
  if (plat_choose_color(skWindow, &rgb, custom) != MV_OK) return MV_NOT_OK;
  pair[which] = plat_colorref_from_rgb(rgb);
  return MV_OK;
}

MVStatus
ProcessStrokeCommand(MirvakEvent *, int command)
{
  StrokeBoxData *d = skData;
  if (d == nullptr) return MV_NOT_OK;
  switch (command) {
  case 8:
    StopAnimation(d);
    d->stroke = d->stroke == 0 ? d->lastStroke + 1 : d->stroke > d->lastStroke ? d->lastStroke : d->stroke - 1;
    break;
  case 13:
    if (d->slowness == 0) {
      d->stroke = d->lastStroke;
      StopAnimation(d);
      break;
    }
    d->doingAllStrokes = d->continueStroking = 1;
    d->slowlyFilling = d->inMiddleOfStroke = 0;
    d->pixelIndex = d->pixelIndexForUnfinishedStroke = 0;
    d->stroke = d->stroke < d->lastStroke ? d->stroke + 1 : 0;
    break;
  case 27: ReallyCloseStrokingBox(); return MV_OK;
  case 32:
    d->stroke = d->stroke <= d->lastStroke ? d->stroke + 1 : 0;
    d->doingAllStrokes = d->slowlyFilling = 0;
    d->pixelIndex = d->pixelIndexForUnfinishedStroke = 0;
    d->inMiddleOfStroke = d->continueStroking = 1;
    break;
  case 66:
    if (ChooseColor(StrokingBackground(), 0) != MV_OK) return MV_OK; /* a single colour: its first value */
    break;
  case 70:
    if (ChooseColor(StrokingForeground(), 0) != MV_OK) return MV_OK;
    d->coco->color = StrokingForeground();
    break;
  case 68: {
    if (skPractice == nullptr && (skPractice = (StrokeDetail *)std::calloc(1, sizeof(StrokeDetail))) == nullptr)
      return MV_OK;
    StrokeDetail *s = (StrokeDetail *)std::calloc(1, sizeof(StrokeDetail));
    if (s == nullptr) {
      ClearUserWrite();
      return MV_OK;
    }
    StrokeDetail *tail = skPractice;
    while (tail->next) tail = tail->next;
    tail->next = s;
    SetupUserWriteLimitRect(d);
    return MV_OK; /* the window tracks the mouse into s */
  }
  case 71: optGrid8 = !optGrid8; break;
  case 76: optLoop = !optLoop; break;
  case 78: optGrid9 = !optGrid9; break;
  case 80:
    optPlain = !optPlain;
    InitializeStrokingBitmap(d, 1);
    break;
  case 81: optFade = !optFade; break;
  case 82: optRedRadical = !optRedRadical; break;
  case 84: optTrace = !optTrace; break;
  case 79: {
    /* the whole character at once in outline style with the standard radius
    ** factors, straight onto the window: a copy of the screen record with
    ** fresh outline data, so the box's own settings stay as they are */
    if (d->mm == nullptr || d->coco == nullptr || d->coco->disco == nullptr) return MV_OK;
    MVOutlineData od;
    MMInitializeOutlineData(&od, d->strokeCount, d->zdlWidth, STROKE_STYLE_SONG, 1);
    CoCo cc = *d->coco;
    cc.bitmap = nullptr;
    cc.outlineData = &od;
    cc.style = STROKE_STYLE_SONG;
    StrokeMiaomiaoAZ(d->mm, &cc, 1, 0, 0, 1);
    return MV_OK;
  }
  case 127:
    d->stroke = d->lastStroke + 1;
    StopAnimation(d);
    ClearUserWrite();
    break;
  default:
    if (command >= 1000 && command <= 1010) {
      int index = command - 1000;
      if (index == speedIndex && d->slowness == skSlownessTable[index]) return MV_OK;
      speedIndex = (uc)index;
      d->slowness = skSlownessTable[index];
      if (d->slowness == 0) StopAnimation(d);
      d->keepOldData = 0;
      break;
    }
    return MV_NOT_OK;
  }
  d->keepOldData = 0;
  InvalidateStrokingBoxWindow();
  return MV_OK;
}

/* The command of a key, 0 for none. */
static int
KeyCommand(MVKey key)
{
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  if (key == 27 || key == MV_KEY_CLOSE || key == MV_KEY_QUIT) return 27;
  if (key == MV_KEY_RIGHT || key == MV_KEY_DOWN || key == 'n') return 32;
  if (key == MV_KEY_LEFT || key == MV_KEY_UP || key == 'b') return 8;
  if (key == 'a' || key == MV_KEY_PAGE_DOWN) return 13;
  if (key == 'c' || key == MV_KEY_PAGE_UP) return 127;
  return (int)key;
}

MVStatus
HandleStrokingBoxEvent(MirvakEvent *e)
{
  if (!StrokingBoxIsActive() || e == nullptr) return MV_NOT_OK;
  if (e->what == MV_EV_MOUSE_DOWN) {
    MVKey k = StrokeMouseCommand(e);
    if (k == 68 && ProcessStrokeCommand(e, 68) == MV_OK) SkStartPracticeTracking(e);
    else if (k != 0 && skData) ProcessStrokeCommand(e, (int)k);
    return MV_OK;
  }
  if (e->what == MV_EV_MOUSE_MOVED) {
    MouseArrowShape();
    return MV_OK;
  }
  if (e->what != MV_EV_KEY_PRESSED) return MV_NOT_OK;
  int command = KeyCommand(e->key);
  StrokeBoxData *before = skData;
  MVStatus st = ProcessStrokeCommand(e, command);
  if (st != MV_OK || command == 27 || skData != before || skData == nullptr) return st;
  for (int i = 0; i < SKBOX_N_BUTTONS; i++)
    if (skButtonCommands[i] == command) {
      skData->buttonIsPressed = skData->buttonIsBlinking = 1;
      skData->buttonPressedId = command;
      skData->blinkExpirationTime = MirvakFutureTick(250);
      InvalidateStrokingBoxWindow();
    }
  return MV_OK;
}
