/*
** ch_disco.cpp: the drawing context and its primitives.
**
** Everything the program shows is drawn through a Disco: windows (their
** persistent 32-bit surfaces), printer pages and back buffers (surfaces the
** caller names) and in-memory bitmaps. The record, its setters and the
** composite shapes (round frames, triangles, the default-button frame) are
** written over a handful of target operations (fill, invert, put and get a
** pixel, a clipped line); the rest of the program never touches pixels of a
** window by itself. Callers: the markup renderer, the character drawing, the
** window chrome, dialogs, the stroking box, printing.
**
** Targets (see ch_disco.h for the order of choice) are opened per call into
** a DiscoTarget: its pixels, its depth and its clip box, which is the target's
** bounds cut by the context's clip rectangle. Every write goes through the
** clip box, so no coordinates, however wild, write outside a surface or a
** bitmap. Arithmetic on rectangles is done in 64 bits so that x + width never
** wraps.
**
** Colours: primitives take MirvakRGB (0x00BBGGRR); surfaces and 32-bit
** bitmaps hold 0x00RRGGBB; plat_rgb_from_colorref is the one conversion.
**
** Module state (GUI thread only): the colour table of grey bitmaps with the
** pair it was built for, the bold-printing flag and the paint-inhibit flag.
*/
#include "draw/ch_disco.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ch_err.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"

static MVBool boldPrinting;
static MVBool paintInhibited;

/* ---- Targets --------------------------------------------------------------- */

typedef struct DiscoTarget {
  i32 depth;         /* 1, 8 or 32 */
  u32 *px;           /* 32-bit pixels (0x00RRGGBB) */
  size_t stride;     /* 32-bit: pixels per row */
  uc *bytes;         /* 1-bit and 8-bit pixels */
  size_t rowBytes;   /* 1-bit and 8-bit: bytes per row */
  MVBitmap *bitmap;  /* the bitmap target, or null */
  i32 w, h;          /* pixels */
  i32 cx0, cy0, cx1, cy1; /* clip box, half-open, inside 0..w, 0..h */
  MVBool missing;         /* the context has no target at all (reported) */
  PlatWindow *presentTo;  /* window to present what was drawn (outside a paint) */
  i32 tx0, ty0, tx1, ty1; /* box touched so far (for presenting) */
} DiscoTarget;

static u32
SurfacePixel(const MirvakRGB *color)
{
  return plat_rgb_from_colorref((color ? *color : 0) & 0x00FFFFFFu);
}

/* Opens the context's target; 0 (with a report) when there is none, or when
** the clip leaves nothing to draw (no report). */
static MVBool
OpenTarget(Disco *D, DiscoTarget *t)
{
  memset(t, 0, sizeof *t);
  t->missing = 1;
  if (D == nullptr) {
    SorryGenericError("DiscoGetHDC D == NULL");
    return 0;
  }
  if (D->bitmap != nullptr) {
    MVBitmap *b = D->bitmap;
    if (!BitmapIsValid(b)) {
      SorryGenericError("DiscoGetHDC: bad bitmap");
      return 0;
    }
    t->bitmap = b;
    t->depth = b->depth;
    t->w = b->width;
    t->h = b->height;
    if (b->depth == 32) {
      t->px = (u32 *)(void *)b->baseAddr;
      t->stride = b->rowBytes / 4;
    } else {
      t->bytes = b->baseAddr;
      t->rowBytes = b->rowBytes;
    }
  } else {
    PlatSurface *s = D->surface;
    if (s == nullptr && D->osWin != nullptr) {
      s = plat_window_surface(D->osWin);
      if (!D->inPaint) t->presentTo = D->osWin;
    }
    if (s == nullptr || s->pixels == nullptr || s->width <= 0 || s->height <= 0 || s->stride < (size_t)s->width) {
      SorryGenericError("DiscoGetHDC: hdc == NULL");
      return 0;
    }
    t->depth = 32;
    t->px = s->pixels;
    t->stride = s->stride;
    t->w = s->width;
    t->h = s->height;
  }
  t->missing = 0;
  t->cx0 = 0;
  t->cy0 = 0;
  t->cx1 = t->w;
  t->cy1 = t->h;
  if (D->clipDepth > 0) {
    t->cx0 = (i32)std::max<i64>(0, D->clip.x);
    t->cy0 = (i32)std::max<i64>(0, D->clip.y);
    t->cx1 = (i32)std::min<i64>(t->w, (i64)D->clip.x + std::max(0, D->clip.w));
    t->cy1 = (i32)std::min<i64>(t->h, (i64)D->clip.y + std::max(0, D->clip.h));
  }
  t->tx0 = t->ty0 = INT32_MAX;
  t->tx1 = t->ty1 = INT32_MIN;
  return t->cx0 < t->cx1 && t->cy0 < t->cy1;
}

static void
Touch(DiscoTarget *t, i32 x0, i32 y0, i32 x1, i32 y1)
{
  if (t->presentTo == nullptr) return;
  t->tx0 = std::min(t->tx0, x0);
  t->ty0 = std::min(t->ty0, y0);
  t->tx1 = std::max(t->tx1, x1);
  t->ty1 = std::max(t->ty1, y1);
}

/* Drawing outside a paint shows at once, as drawing into a window's own
** device does. */
static void
CloseTarget(DiscoTarget *t)
{
  if (t->presentTo == nullptr || t->tx0 >= t->tx1 || t->ty0 >= t->ty1) return;
  MVRect r = {t->tx0, t->ty0, t->tx1 - t->tx0, t->ty1 - t->ty0};
  plat_window_present(t->presentTo, &r);
}

/* Cuts a half-open box to the clip box; 0 when nothing is left. */
static MVBool
ClipBox(const DiscoTarget *t, i64 *x0, i64 *y0, i64 *x1, i64 *y1)
{
  *x0 = std::max<i64>(*x0, t->cx0);
  *y0 = std::max<i64>(*y0, t->cy0);
  *x1 = std::min<i64>(*x1, t->cx1);
  *y1 = std::min<i64>(*y1, t->cy1);
  return *x0 < *x1 && *y0 < *y1;
}

static inline MVBool
InClip(const DiscoTarget *t, i64 x, i64 y)
{
  return x >= t->cx0 && x < t->cx1 && y >= t->cy0 && y < t->cy1;
}

/* Writes one pixel known to be inside the clip box; colour is a surface
** pixel, ignored (ink) for 1-bit and 8-bit targets. */
static inline void
PutIn(DiscoTarget *t, i32 x, i32 y, u32 pix)
{
  if (t->depth == 32) t->px[(size_t)y * t->stride + (size_t)x] = pix;
  else if (t->depth == 8) t->bytes[(size_t)y * t->rowBytes + (size_t)x] = 255;
  else t->bytes[(size_t)y * t->rowBytes + (size_t)(x >> 3)] |= (uc)(0x80u >> (x & 7));
}

static inline void
Put(DiscoTarget *t, i64 x, i64 y, u32 pix)
{
  if (!InClip(t, x, y)) return;
  PutIn(t, (i32)x, (i32)y, pix);
  Touch(t, (i32)x, (i32)y, (i32)x + 1, (i32)y + 1);
}

/* Reads a pixel inside the target as a surface pixel (ink reads as black,
** no ink as white). */
static u32
GetIn(const DiscoTarget *t, i32 x, i32 y)
{
  if (t->depth == 32) return t->px[(size_t)y * t->stride + (size_t)x];
  if (t->depth == 8) {
    u32 v = 255u - t->bytes[(size_t)y * t->rowBytes + (size_t)x];
    return (v << 16) | (v << 8) | v;
  }
  return (t->bytes[(size_t)y * t->rowBytes + (size_t)(x >> 3)] & (0x80u >> (x & 7))) ? 0 : 0x00FFFFFFu;
}

/* Fills the half-open box [x0, x1) x [y0, y1), clipped. */
static void
FillBox(DiscoTarget *t, i64 x0, i64 y0, i64 x1, i64 y1, u32 pix)
{
  if (!ClipBox(t, &x0, &y0, &x1, &y1)) return;
  Touch(t, (i32)x0, (i32)y0, (i32)x1, (i32)y1);
  for (i64 y = y0; y < y1; y++) {
    if (t->depth == 32) {
      u32 *row = t->px + (size_t)y * t->stride;
      std::fill(row + x0, row + x1, pix);
    } else if (t->depth == 8) {
      memset(t->bytes + (size_t)y * t->rowBytes + x0, 255, (size_t)(x1 - x0));
    } else {
      for (i64 x = x0; x < x1; x++) PutIn(t, (i32)x, (i32)y, pix);
    }
  }
}

/* Inverts the half-open box, clipped: every colour channel, every 8-bit
** value, every bit. */
static void
InvertBox(DiscoTarget *t, i64 x0, i64 y0, i64 x1, i64 y1)
{
  if (!ClipBox(t, &x0, &y0, &x1, &y1)) return;
  Touch(t, (i32)x0, (i32)y0, (i32)x1, (i32)y1);
  for (i64 y = y0; y < y1; y++) {
    if (t->depth == 32) {
      u32 *row = t->px + (size_t)y * t->stride;
      for (i64 x = x0; x < x1; x++) row[x] ^= 0x00FFFFFFu;
    } else if (t->depth == 8) {
      uc *row = t->bytes + (size_t)y * t->rowBytes;
      for (i64 x = x0; x < x1; x++) row[x] = (uc)(255 - row[x]);
    } else {
      uc *row = t->bytes + (size_t)y * t->rowBytes;
      for (i64 x = x0; x < x1; x++) row[x >> 3] ^= (uc)(0x80u >> (x & 7));
    }
  }
}

/* A one-pixel line with both ends, clipped before it is walked: the line is
** taken along its longer axis, step i of n putting the shorter coordinate at
** floor((2 i dm + n) / 2n) from its start, so the steps inside the clip box
** are found by arithmetic and a line millions of pixels long costs only the
** pixels that show. */
static void
LineIn(DiscoTarget *t, i64 x1, i64 y1, i64 x2, i64 y2, u32 pix)
{
  if (y1 == y2) {
    FillBox(t, std::min(x1, x2), y1, std::max(x1, x2) + 1, y1 + 1, pix);
    return;
  }
  if (x1 == x2) {
    FillBox(t, x1, std::min(y1, y2), x1 + 1, std::max(y1, y2) + 1, pix);
    return;
  }
  i64 dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  MVBool xMajor = dx >= dy;
  i64 n = xMajor ? dx : dy, dm = xMajor ? dy : dx;
  i64 a0 = xMajor ? x1 : y1, b0 = xMajor ? y1 : x1;
  i64 sa = (xMajor ? x2 > x1 : y2 > y1) ? 1 : -1, sb = (xMajor ? y2 > y1 : x2 > x1) ? 1 : -1;
  i64 aLo = xMajor ? t->cx0 : t->cy0, aHi = (xMajor ? t->cx1 : t->cy1) - 1;
  i64 bLo = xMajor ? t->cy0 : t->cx0, bHi = (xMajor ? t->cy1 : t->cx1) - 1;
  /* Steps whose longer coordinate is inside. */
  i64 iMin = sa > 0 ? aLo - a0 : a0 - aHi, iMax = sa > 0 ? aHi - a0 : a0 - aLo;
  /* Steps whose shorter coordinate (offset o from b0, never decreasing) is
  ** inside: o >= oLo from the first such step, o <= oHi up to the last. */
  i64 oLo = sb > 0 ? bLo - b0 : b0 - bHi, oHi = sb > 0 ? bHi - b0 : b0 - bLo;
  typedef __int128 big;
  auto ceilDiv = [](big a, big b) -> big { return a >= 0 ? (a + b - 1) / b : -((-a) / b); };
  if (oLo > 0) iMin = std::max<i64>(iMin, (i64)std::min<big>(ceilDiv((big)2 * n * oLo - n, (big)2 * dm), (big)n + 1));
  if (oHi < 0) return;
  if (oHi < dm) iMax = std::min<i64>(iMax, (i64)(ceilDiv((big)2 * n * (oHi + 1) - n, (big)2 * dm) - 1));
  iMin = std::max<i64>(iMin, 0);
  iMax = std::min<i64>(iMax, n);
  if (iMin > iMax) return;
  big num = (big)2 * iMin * dm + n;
  i64 off = (i64)(num / ((big)2 * n)), rem = (i64)(num % ((big)2 * n));
  for (i64 i = iMin; i <= iMax; i++) {
    i64 a = a0 + sa * i, b = b0 + sb * off;
    if (xMajor) Put(t, a, b, pix);
    else Put(t, b, a, pix);
    rem += 2 * dm;
    if (rem >= 2 * n) {
      rem -= 2 * n;
      off++;
    }
  }
}

/* ---- Life and setters ------------------------------------------------------- */

Disco *
NewDisco(Yanse color, MVXYi rowhi)
{
  Disco *D = (Disco *)MirvakAlloc(sizeof(Disco));
  if (D == nullptr) return nullptr;
  D->textLeftX = 0;
  D->textRightX = 0x7fffffff;
  D->color = color;
  D->rowhi = rowhi;
  return D;
}

void
FreeDisco(Disco *D)
{
  /* The context owns none of its targets. */
  MirvakFreeIfNotNull(D);
}

Qiang *DiscoQiang(Disco *D) { return D ? D->qiang : nullptr; }
void DiscoSetQiang(Disco *D, Qiang *q) { if (D) D->qiang = q; }

void DiscoSetWindow(Disco *D, PlatWindow *win) { D->osWin = win; }
PlatWindow *DiscoOSWindow(Disco *D) { return D ? D->osWin : nullptr; }
void DiscoSetSurface(Disco *D, PlatSurface *surface) { D->surface = surface; }
void DiscoSetBitmap(Disco *D, MVBitmap *b) { D->bitmap = b; }
void DiscoPaintBegin(Disco *D) { D->inPaint = 1; }
void DiscoPaintEnd(Disco *D) { D->inPaint = 0; }

MVBool
DiscoTargetBounds(Disco *D, MVRect *r)
{
  DiscoTarget t;
  i32 depth = D ? D->clipDepth : 0;
  if (D) D->clipDepth = 0; /* the whole target, not the clip */
  OpenTarget(D, &t);
  if (D) D->clipDepth = depth;
  *r = {0, 0, t.w, t.h};
  return t.w > 0 && t.h > 0;
}

void
DiscoSetTextXRange(Disco *D, MVXYi leftX, MVXYi rightX)
{
  D->textLeftX = leftX;
  D->textRightX = rightX;
}

void
DiscoSetFrameXRange(Disco *D, MVXYi leftX, MVXYi rightX)
{
  D->frameLeftX = leftX;
  D->frameRightX = rightX;
}

void
DiscoSetXY(Disco *D, MVXY x, MVXY y)
{
  D->x = x;
  D->y = y;
}

void DiscoSetX(Disco *D, MVXY x) { D->x = x; }
void DiscoSetY(Disco *D, MVXY y) { D->y = y; }
void DiscoSetRowhi(Disco *D, MVXYi rowhi) { D->rowhi = rowhi; }
void DiscoSetTopRowY(Disco *D, MVXYi y) { D->topRowY = y; }
void DiscoFixAsciiWidth(Disco *D, MVXYi wid) { D->asciiFixedWidth = wid; }
void DiscoIsForPrinter(Disco *D) { D->isPrinter = 1; }
void DiscoSetColor(Disco *D, Yanse color) { if (D) D->color = color; }
MVBool DiscoRequireExactFont(Disco *D, MVBoolOp op) { return GetSetOrToggle(&D->exactFont, op); }
MVBool DiscoColorWasSaved(Disco *D, MVBoolOp op) { return D ? GetSetOrToggle(&D->colorWasSaved, op) : 0; }
Yanse DiscoGetSavedColor(Disco *D) { return D ? D->savedColor : nullptr; }
Yanse DiscoGetChangedColor(Disco *D) { return D ? D->changedColor : nullptr; }

void
DiscoSetSavedColor(Disco *D, Yanse pair)
{
  D->savedColor[0] = pair[0];
  D->savedColor[1] = pair[1];
}

void
DiscoSetChangedColor(Disco *D, Yanse pair)
{
  D->changedColor[0] = pair[0];
  D->changedColor[1] = pair[1];
}

void DiscoSetSavedColorForeground(Disco *D, MirvakRGB c) { D->savedColor[0] = c; }
void DiscoSetSavedColorBackground(Disco *D, MirvakRGB c) { D->savedColor[1] = c; }
void DiscoSetChangedColorForeground(Disco *D, MirvakRGB c) { D->changedColor[0] = c; }
void DiscoSetChangedColorBackground(Disco *D, MirvakRGB c) { D->changedColor[1] = c; }

MVBool DiscoBoldPrinting(MVBoolOp op) { return GetSetOrToggle(&boldPrinting, op); }
MVBool MirvakPaintIsInhibited(MVBoolOp op) { return GetSetOrToggle(&paintInhibited, op); }

/* ---- Pixels, lines, fills ---------------------------------------------------- */

void
DiscoSetPixel(Disco *D, MVXY x, MVXY y, const MirvakRGB *color)
{
  DiscoTarget t;
  if (!OpenTarget(D, &t)) return;
  Put(&t, x, y, SurfacePixel(color));
  CloseTarget(&t);
}

void
DiscoSetPixelColorAlpha(Disco *D, MVXY x, MVXY y, const MirvakRGB *fore, double alpha)
{
  DiscoTarget t;
  if (fore == nullptr || !OpenTarget(D, &t)) return;
  if (InClip(&t, x, y)) {
    MirvakRGB old = plat_colorref_from_rgb(GetIn(&t, x, y));
    MirvakRGB mixed = BlendForegroundBackground(*fore, old, alpha);
    if (t.depth == 32) Put(&t, x, y, SurfacePixel(&mixed));
    else if (alpha >= 0.5) Put(&t, x, y, 0);
  }
  CloseTarget(&t);
}

MirvakRGB
DiscoGetPixel(Disco *D, MVXY x, MVXY y)
{
  DiscoTarget t;
  MirvakRGB c = 0;
  if (OpenTarget(D, &t) && x >= 0 && y >= 0 && x < t.w && y < t.h) c = plat_colorref_from_rgb(GetIn(&t, x, y));
  return c;
}

void
DiscoDrawLine(Disco *D, MVXY x1, MVXY y1, MVXY x2, MVXY y2, const MirvakRGB *color)
{
  DiscoTarget t;
  if (!OpenTarget(D, &t)) return;
  LineIn(&t, x1, y1, x2, y2, SurfacePixel(color));
  CloseTarget(&t);
}

void
DiscoFillXYWH(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height, const MirvakRGB *color)
{
  DiscoTarget t;
  if (D == nullptr) {
    SorryGenericError("DiscoFillXYWH D == NULL");
    return;
  }
  if (width <= 0 || height <= 0 || !OpenTarget(D, &t)) return;
  FillBox(&t, x, y, (i64)x + width, (i64)y + height, SurfacePixel(color));
  CloseTarget(&t);
}

void
DiscoFillMVRect(Disco *D, const MVRect *r, const MirvakRGB *color)
{
  if (r != nullptr) DiscoFillXYWH(D, r->x, r->y, r->w, r->h, color);
}

void
DiscoHighlightXYWH(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height)
{
  DiscoTarget t;
  if (width <= 0 || height <= 0 || !OpenTarget(D, &t)) return;
  InvertBox(&t, x, y, (i64)x + width, (i64)y + height);
  CloseTarget(&t);
}

void
DiscoHighlightMVRect(Disco *D, const MVRect *r)
{
  if (r != nullptr) DiscoHighlightXYWH(D, r->x, r->y, r->w, r->h);
}

/* ---- Frames -------------------------------------------------------------------- */

void
DiscoOutlineXYWH(Disco *D, MVXY left, MVXY top, MVXY width, MVXY height, const MirvakRGB *color)
{
  DiscoTarget t;
  if (width <= 0 || height <= 0 || !OpenTarget(D, &t)) return;
  i64 l = left, tp = top, r = (i64)left + width, b = (i64)top + height;
  u32 pix = SurfacePixel(color);
  FillBox(&t, l, tp, r, tp + 1, pix);
  FillBox(&t, l, b - 1, r, b, pix);
  FillBox(&t, l, tp + 1, l + 1, b - 1, pix);
  FillBox(&t, r - 1, tp + 1, r, b - 1, pix);
  CloseTarget(&t);
}

void
DiscoOutlineMVRect(Disco *D, const MVRect *r, const MirvakRGB *color)
{
  if (r != nullptr) DiscoOutlineXYWH(D, r->x, r->y, r->w, r->h, color);
}

/* A frame with its corners cut: straight edges three pixels short of each
** corner, and two short lines one pixel inside at each corner. */
void
DiscoOutlineRoundXYWH(Disco *D, MVXY left, MVXY top, MVXY width, MVXY height, const MirvakRGB *color)
{
  DiscoTarget t;
  if (width < 6 || height < 6) {
    DiscoOutlineXYWH(D, left, top, width, height, color);
    return;
  }
  if (!OpenTarget(D, &t)) return;
  i64 l = left, tp = top, r = (i64)left + width, b = (i64)top + height;
  u32 pix = SurfacePixel(color);
  LineIn(&t, l + 3, tp, r - 4, tp, pix);
  LineIn(&t, l + 3, b - 1, r - 4, b - 1, pix);
  LineIn(&t, l, tp + 3, l, b - 4, pix);
  LineIn(&t, r - 1, tp + 3, r - 1, b - 4, pix);
  for (i64 row : {tp + 1, b - 2}) {
    LineIn(&t, l + 1, row, l + 3, row, pix);
    LineIn(&t, r - 4, row, r - 2, row, pix);
  }
  for (i64 col : {l + 1, r - 2}) {
    LineIn(&t, col, tp + 2, col, tp + 3, pix);
    LineIn(&t, col, b - 4, col, b - 3, pix);
  }
  CloseTarget(&t);
}

void
DiscoOutlineRoundMVRect(Disco *D, const MVRect *r, const MirvakRGB *color)
{
  if (r != nullptr) DiscoOutlineRoundXYWH(D, r->x, r->y, r->w, r->h, color);
}

void
DiscoHighlightRoundMVRect(Disco *D, const MVRect *r)
{
  DiscoTarget t;
  if (r == nullptr || !OpenTarget(D, &t)) return;
  i64 x = r->x, y = r->y, w = r->w, h = r->h;
  const i64 bands[5][4] = {{x + 4, y + 1, w - 8, 1},     {x + 2, y + 2, w - 4, 2}, {x + 1, y + 4, w - 2, h - 8},
                           {x + 2, y + h - 4, w - 4, 2}, {x + 4, y + h - 2, w - 8, 1}};
  for (const auto &bd : bands) {
    if (bd[2] > 0 && bd[3] > 0) InvertBox(&t, bd[0], bd[1], bd[0] + bd[2], bd[1] + bd[3]);
  }
  CloseTarget(&t);
}

void
DiscoThickFrameButtonXYWH(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height, const MirvakRGB *color)
{
  for (i64 k = 2; k <= 4; k++) {
    i64 l = (i64)x - k, tp = (i64)y - k, w = (i64)width + 2 * k, h = (i64)height + 2 * k;
    if (l < INT32_MIN || tp < INT32_MIN || w > INT32_MAX || h > INT32_MAX) continue;
    DiscoOutlineRoundXYWH(D, (MVXY)l, (MVXY)tp, (MVXY)w, (MVXY)h, color);
  }
}

void
DiscoThickFrameButtonMVRect(Disco *D, const MVRect *r, const MirvakRGB *color)
{
  if (r != nullptr) DiscoThickFrameButtonXYWH(D, r->x, r->y, r->w, r->h, color);
}

/* ---- Polygons ------------------------------------------------------------------ */

/* Fills the polygon's interior by the even-odd rule, pixel (x, y) standing
** for the point (x, y) with edges taken top-inclusive and left-inclusive,
** then draws its edges, so the shape includes its outline as a filled and
** framed polygon does. No allocation. */
static void
PolygonIn(DiscoTarget *t, const MVPoint *p, int n, u32 pix)
{
  double xs[DISCO_POLYGON_MAX];
  i64 yMin = INT64_MAX, yMax = INT64_MIN;
  for (int i = 0; i < n; i++) {
    yMin = std::min<i64>(yMin, p[i].y);
    yMax = std::max<i64>(yMax, p[i].y);
  }
  i64 y0 = std::max<i64>(yMin, t->cy0), y1 = std::min<i64>(yMax + 1, t->cy1);
  for (i64 y = y0; y < y1; y++) {
    double yc = (double)y;
    int k = 0;
    for (int i = 0; i < n; i++) {
      const MVPoint &a = p[i], &b = p[(i + 1) % n];
      if ((a.y <= yc) == (b.y <= yc)) continue;
      xs[k++] = a.x + (yc - a.y) * ((double)b.x - a.x) / ((double)b.y - a.y);
    }
    std::sort(xs, xs + k);
    for (int i = 0; i + 1 < k; i += 2) {
      double xa = std::ceil(xs[i]), xb = std::ceil(xs[i + 1]);
      xa = std::max(xa, (double)t->cx0 - 1);
      xb = std::min(xb, (double)t->cx1 + 1);
      if (xa < xb) FillBox(t, (i64)xa, y, (i64)xb, y + 1, pix);
    }
  }
  for (int i = 0; i < n; i++) LineIn(t, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y, pix);
}

static const MirvakRGB *
Foreground(Disco *D)
{
  static const MirvakRGB black = 0;
  return D && D->color ? &D->color[0] : &black;
}

void
DiscoFillPolygon(Disco *D, const MVPoint *points, int n)
{
  DiscoTarget t;
  if (points == nullptr || n < 1 || n > DISCO_POLYGON_MAX || !OpenTarget(D, &t)) return;
  PolygonIn(&t, points, n, SurfacePixel(Foreground(D)));
  CloseTarget(&t);
}

static void
Triangle(Disco *D, i64 ax, i64 ay, i64 bx, i64 by, i64 cx, i64 cy)
{
  /* Corners beyond 32 bits cannot be on any surface; clamp them far off. */
  auto c = [](i64 v) { return (MVXY)std::clamp<i64>(v, -(1 << 30), 1 << 30); };
  MVPoint p[3] = {{c(ax), c(ay)}, {c(bx), c(by)}, {c(cx), c(cy)}};
  DiscoFillPolygon(D, p, 3);
}

void
DiscoFillRightPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY wid)
{
  Triangle(D, x, (i64)y - wid, x, (i64)y + wid, (i64)x + wid, y);
}

void
DiscoFillLeftPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY wid)
{
  Triangle(D, (i64)x + wid, (i64)y - wid, (i64)x + wid, (i64)y + wid, x, y);
}

void
DiscoFillUpPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY hi)
{
  Triangle(D, x, y, (i64)x - hi, (i64)y + hi, (i64)x + hi, (i64)y + hi);
}

void
DiscoFillDownPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY hi)
{
  Triangle(D, (i64)x - hi, y, (i64)x + hi, y, x, (i64)y + hi);
}

/* ---- Bitmaps -------------------------------------------------------------------- */

/* The part of a w x h image at (x, y) that falls in the clip box, in image
** coordinates [sx0, sx1) x [sy0, sy1); 0 when none. */
static MVBool
ImageClip(const DiscoTarget *t, i64 x, i64 y, i64 w, i64 h, i64 *sx0, i64 *sy0, i64 *sx1, i64 *sy1)
{
  i64 x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!ClipBox(t, &x0, &y0, &x1, &y1)) return 0;
  *sx0 = x0 - x;
  *sy0 = y0 - y;
  *sx1 = x1 - x;
  *sy1 = y1 - y;
  return 1;
}

/* Bold printing: each pass turns the left and right neighbours of every ink
** pixel within the same byte into ink; (height / 48) + 1 passes. */
static void
ThickenRows(uc *bits, size_t rowBytes, MVXYi height)
{
  int passes = height / 48 + 1;
  for (int p = 0; p < passes; p++) {
    for (size_t i = 0; i < rowBytes * (size_t)height; i++) bits[i] = (uc)(bits[i] | (bits[i] << 1) | (bits[i] >> 1));
  }
}

void
DiscoDrawBitMap(Disco *D, const MVBitmap *b)
{
  DiscoTarget t;
  i64 sx0, sy0, sx1, sy1;
  if (!BitmapIsValid(b) || b->depth != 1) return;
  if (!OpenTarget(D, &t)) return;
  if (!ImageClip(&t, D->x, D->y, b->width, b->height, &sx0, &sy0, &sx1, &sy1)) {
    CloseTarget(&t);
    return;
  }
  if (t.bitmap != nullptr && t.depth == 1 && D->clipDepth == 0) {
    DrawBitmapIntoBitmap(t.bitmap, b, D->x, D->y);
    CloseTarget(&t);
    return;
  }
  const uc *bits = b->baseAddr;
  uc *thick = nullptr;
  MVBool opaque = D->isPrinter && t.bitmap == nullptr;
  if (opaque && boldPrinting) {
    size_t n = b->rowBytes * (size_t)b->height;
    if ((thick = (uc *)MirvakAlloc(n)) == nullptr) {
      SorryNoMemory(6142);
      CloseTarget(&t);
      return;
    }
    memcpy(thick, bits, n);
    ThickenRows(thick, b->rowBytes, b->height);
    bits = thick;
  }
  u32 fg = SurfacePixel(Foreground(D)), white = 0x00FFFFFFu;
  for (i64 sy = sy0; sy < sy1; sy++) {
    const uc *row = bits + (size_t)sy * b->rowBytes;
    i64 y = D->y + sy;
    for (i64 sx = sx0; sx < sx1; sx++) {
      uc byte = row[sx >> 3];
      if (byte == 0 && !opaque && (sx & 7) == 0) {
        sx += 7; /* a byte without ink leaves eight pixels as they are */
        continue;
      }
      if (byte & (0x80u >> (sx & 7))) PutIn(&t, (i32)(D->x + sx), (i32)y, fg);
      else if (opaque) PutIn(&t, (i32)(D->x + sx), (i32)y, white);
    }
  }
  Touch(&t, (i32)(D->x + sx0), (i32)(D->y + sy0), (i32)(D->x + sx1), (i32)(D->y + sy1));
  MirvakFreeIfNotNull(thick);
  CloseTarget(&t);
}

void
DiscoDrawRGBBitmap(Disco *D, const MVBitmap *b)
{
  DiscoTarget t;
  i64 sx0, sy0, sx1, sy1;
  if (!BitmapIsValid(b) || b->depth != 32) return;
  if (!OpenTarget(D, &t)) {
    /* An empty clip draws nothing and is no failure. */
    if (t.missing && D != nullptr) SorryGenericError("DiscoDrawRGBBitmap: DiscoGetHDC == NULL");
    return;
  }
  if (ImageClip(&t, D->x, D->y, b->width, b->height, &sx0, &sy0, &sx1, &sy1)) {
    for (i64 sy = sy0; sy < sy1; sy++) {
      const u32 *row = (const u32 *)(const void *)(b->baseAddr + (size_t)sy * b->rowBytes);
      i64 y = D->y + sy;
      if (t.depth == 32) {
        memcpy(t.px + (size_t)y * t.stride + (size_t)(D->x + sx0), row + sx0, (size_t)(sx1 - sx0) * 4);
      } else {
        for (i64 sx = sx0; sx < sx1; sx++) {
          if (row[sx] & 0x00FFFFFFu) PutIn(&t, (i32)(D->x + sx), (i32)y, row[sx]);
        }
      }
    }
    Touch(&t, (i32)(D->x + sx0), (i32)(D->y + sy0), (i32)(D->x + sx1), (i32)(D->y + sy1));
  }
  CloseTarget(&t);
}

/* The tint table of grey bitmaps and the pair it was built for. */
static u32 grayTable[256];
static MirvakRGB grayTableFor[2];
static MVBool grayTableBuilt;

void
DiscoDrawGrayscaleBitmap(Disco *D, const MVBitmap *b, MVBool overlap)
{
  DiscoTarget t;
  i64 sx0, sy0, sx1, sy1;
  if (!BitmapIsValid(b)) return;
  if (b->depth != 8) {
    SorryGenericError("DiscoDrawGrayscaleBitmap");
    return;
  }
  if (!OpenTarget(D, &t)) return;
  MirvakRGB fore = D->color ? D->color[0] : 0, back = D->color ? D->color[1] : 0x00FFFFFFu;
  if (!grayTableBuilt || grayTableFor[0] != fore || grayTableFor[1] != back) {
    MakeRGBSpectrum256(grayTable, fore, back);
    grayTableFor[0] = fore;
    grayTableFor[1] = back;
    grayTableBuilt = 1;
  }
  if (ImageClip(&t, D->x, D->y, b->width, b->height, &sx0, &sy0, &sx1, &sy1)) {
    for (i64 sy = sy0; sy < sy1; sy++) {
      const uc *row = b->baseAddr + (size_t)sy * b->rowBytes;
      i32 y = (i32)(D->y + sy);
      /* out[] starts at the first pixel drawn, so no pointer leaves the row. */
      if (t.depth == 32) {
        u32 *out = t.px + (size_t)y * t.stride + (size_t)(D->x + sx0);
        const uc *in = row + sx0;
        i64 n = sx1 - sx0;
        if (overlap) {
          for (i64 i = 0; i < n; i++) {
            if (in[i]) out[i] = grayTable[in[i]];
          }
        } else {
          for (i64 i = 0; i < n; i++) out[i] = grayTable[in[i]];
        }
      } else if (t.depth == 8) {
        uc *out = t.bytes + (size_t)y * t.rowBytes + (size_t)(D->x + sx0);
        const uc *in = row + sx0;
        for (i64 i = 0; i < sx1 - sx0; i++) {
          if (in[i] || !overlap) out[i] = overlap ? std::max(out[i], in[i]) : in[i];
        }
      } else {
        for (i64 sx = sx0; sx < sx1; sx++) {
          if (row[sx] >= 128) PutIn(&t, (i32)(D->x + sx), y, 0);
        }
      }
    }
    Touch(&t, (i32)(D->x + sx0), (i32)(D->y + sy0), (i32)(D->x + sx1), (i32)(D->y + sy1));
  }
  CloseTarget(&t);
}

/* ---- Scrolling and clipping ---------------------------------------------------- */

/* Copies pixel row span [x0, x1) of row src to row dst within the target. */
static void
CopyRowSpan(DiscoTarget *t, i64 dst, i64 src, i64 x0, i64 x1)
{
  if (t->depth == 32) {
    memmove(t->px + (size_t)dst * t->stride + x0, t->px + (size_t)src * t->stride + x0, (size_t)(x1 - x0) * 4);
  } else if (t->depth == 8) {
    memmove(t->bytes + (size_t)dst * t->rowBytes + x0, t->bytes + (size_t)src * t->rowBytes + x0, (size_t)(x1 - x0));
  } else {
    uc *d = t->bytes + (size_t)dst * t->rowBytes;
    const uc *s = t->bytes + (size_t)src * t->rowBytes;
    for (i64 x = x0; x < x1; x++) {
      uc bit = (uc)(0x80u >> (x & 7));
      d[x >> 3] = (uc)((s[x >> 3] & bit) ? (d[x >> 3] | bit) : (d[x >> 3] & ~bit));
    }
  }
}

void
DiscoScroll(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height, MVXY distance)
{
  DiscoTarget t;
  if (width <= 0 || height <= 0 || distance == 0 || !OpenTarget(D, &t)) return;
  i64 x0 = x, y0 = y, x1 = (i64)x + width, y1 = (i64)y + height;
  if (!ClipBox(&t, &x0, &y0, &x1, &y1)) {
    CloseTarget(&t);
    return;
  }
  i64 h = y1 - y0, d = distance;
  MVRect strip;
  if (d >= h || -d >= h) {
    strip = {(MVXY)x0, (MVXY)y0, (MVXY)(x1 - x0), (MVXY)h};
  } else if (d > 0) {
    for (i64 r = y1 - 1; r >= y0 + d; r--) CopyRowSpan(&t, r, r - d, x0, x1);
    strip = {(MVXY)x0, (MVXY)y0, (MVXY)(x1 - x0), (MVXY)d};
  } else {
    for (i64 r = y0; r < y1 + d; r++) CopyRowSpan(&t, r, r - d, x0, x1);
    strip = {(MVXY)x0, (MVXY)(y1 + d), (MVXY)(x1 - x0), (MVXY)-d};
  }
  Touch(&t, (i32)x0, (i32)y0, (i32)x1, (i32)y1);
  /* Only the uncovered strip needs painting again. */
  if (D->bitmap == nullptr && D->surface == nullptr && D->osWin != nullptr) {
    plat_window_invalidate(D->osWin, &strip);
  }
  CloseTarget(&t);
}

void
DiscoSetClipRegion(Disco *D, const MVRect *r, DiscoClipRegion *region)
{
  if (D == nullptr || r == nullptr || region == nullptr) {
    SorryGenericError("DiscoSetClipRegion DiscoGetAndSetHDC == NULL");
    return;
  }
  region->prevClip = D->clip;
  region->prevDepth = D->clipDepth;
  MVRect c = *r;
  if (D->clipDepth > 0) {
    /* A clip inside a clip is limited by both. */
    i64 x0 = std::max<i64>(c.x, D->clip.x), y0 = std::max<i64>(c.y, D->clip.y);
    i64 x1 = std::min<i64>((i64)c.x + std::max(0, c.w), (i64)D->clip.x + std::max(0, D->clip.w));
    i64 y1 = std::min<i64>((i64)c.y + std::max(0, c.h), (i64)D->clip.y + std::max(0, D->clip.h));
    c = {(MVXY)x0, (MVXY)y0, (MVXY)std::max<i64>(0, x1 - x0), (MVXY)std::max<i64>(0, y1 - y0)};
  }
  D->clip = c;
  D->clipDepth++;
  region->depth = D->clipDepth;
}

void
DiscoRestoreClipRegion(Disco *D, DiscoClipRegion *region)
{
  if (D == nullptr || region == nullptr || region->depth == 0) return;
  if (region->depth != D->clipDepth) {
    /* Restored out of order: the clip state can no longer be trusted; go
    ** back to what this region found, which is what its caller expects. */
    SorryGenericError("DiscoRestoreClipRegion: out of order");
  }
  D->clip = region->prevClip;
  D->clipDepth = region->prevDepth;
  region->depth = 0;
}

/* ---- Screen --------------------------------------------------------------------- */

static void
ScreenSize(i32 *w, i32 *h)
{
  *w = *h = 0;
  plat_screen_size(w, h);
}

MVXYi
WidthOfEntireScreen(void)
{
  i32 w, h;
  ScreenSize(&w, &h);
  return w;
}

MVXYi
HeightOfEntireScreen(void)
{
  i32 w, h;
  ScreenSize(&w, &h);
  return h;
}

/* Moves one coordinate back onto the screen when the window sticks out by
** less than 20 pixels and is at least 50 pixels smaller than the screen. */
static MVBool
FitsAlong(long *pos, long size, long screen)
{
  if (*pos + size <= screen) return 1;
  if (size + 50 >= screen || *pos + size > screen + 19) return 0;
  *pos = screen - size;
  return 1;
}

MVBool
ScreenFitsXYWH(long xywh[4])
{
  i32 sw, sh;
  if (xywh[0] < 0 || xywh[1] < 1 || xywh[2] < 1 || xywh[3] < 1) return 0;
  ScreenSize(&sw, &sh);
  return FitsAlong(&xywh[0], xywh[2], sw) && FitsAlong(&xywh[1], xywh[3], sh);
}

/* The desktop moves the window while the button stays down, as after a
** press on its title bar. */
void
OSWinDragAsThoughPointingToTitlebar(PlatWindow *osWin)
{
  plat_window_begin_move_drag(osWin);
}

/* ---- The row grid ---------------------------------------------------------- */

MVXY
RowY(Disco *D, MVRow row)
{
  return D ? D->topRowY + row * D->rowhi : 0;
}

MVRow
YRow(Disco *D, MVXY y)
{
  if (D == nullptr) {
    SorryGenericWarning("YRow NULL");
    return 0;
  }
  if (D->rowhi == 0) {
    SorryGenericWarning("YRow 0");
    return 0;
  }
  if (y <= D->topRowY) return 0;
  return (y - D->topRowY) / D->rowhi;
}

MVXYi
RowHeightFromSizeIndex(int index)
{
  if (index < 0) index = 0;
  if (index > SIZE_INDEX_MAX) index = SIZE_INDEX_MAX;
  return 22 + 2 * index;
}

int
SizeIndexFromRowHeight(MVXYi height)
{
  if (height < 22) return 0;
  if (height > 72) return SIZE_INDEX_MAX;
  return (height - 22) / 2;
}
