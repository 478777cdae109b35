/*
** ch_zzsol.cpp: stroke outlines of the outline (Song) style.
**
** Every stroke type of the outline style is one closed outline whose shape
** imitates a brush typeface: thin horizontals with a wedge at the start and a
** shoulder at the end, thick verticals, tapering and swelling falls, hooks and
** corners. This module owns the outline record `OLInfo` that the builders
** fill, the stroke radii that set its proportions (`CalculateStrokeRadii`),
** the shape pieces (ends, corners, curves, hooks) and one builder per stroke
** type, plus the reader of SVG path data for path strokes. The stroking
** engine calls `GetStrokeOutline` or `GetOutlineFromSVG_Path` and renders or
** writes what they leave in the record.
**
** Coordinates are 1/64 pixel with y upwards (FreeType's orientation). Every
** shape is an exact integer formula: / truncates toward zero, >> is an
** arithmetic shift, and products of coordinates run in 64 bits so that
** outlines of printing size (well above 1,000 pixels) do not overflow.
** Notation used below: R the vertical-stroke radius, H the horizontal one,
** S(v, n) = (v n + 128) / 256 and T(a, b, n) = a + (((b - a) n + 64) >> 7).
** A builder cannot fail; points beyond OL_MAX_POINTS are dropped.
*/
#include "zdl/ch_zz.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

typedef OLPoint P;

inline OLXY
S(i64 v, i64 n)
{
  return (OLXY)((v * n + 128) / 256);
}

inline OLXY
T(i64 a, i64 b, i64 n)
{
  return (OLXY)(a + (((b - a) * n + 64) >> 7));
}

inline P
pt(i64 x, i64 y)
{
  P p = {(OLXY)x, (OLXY)y};
  return p;
}

inline OLXY
imin(OLXY a, OLXY b)
{
  return a < b ? a : b;
}

inline OLXY
imax(OLXY a, OLXY b)
{
  return a > b ? a : b;
}

/* The last point added (the origin when there is none). */
P
lastPoint(const OLInfo *o)
{
  return o->n > 0 ? o->p[o->n - 1] : pt(0, 0);
}

/* Takes the last point off the outline and returns it. */
P
takeLast(OLInfo *o)
{
  P p = lastPoint(o);
  if (o->n > 0) o->n--;
  return p;
}

P
firstPoint(const OLInfo *o)
{
  return o->n > 0 ? o->p[0] : pt(0, 0);
}

} /* namespace */

/* ---- The record and the helpers ------------------------------------------ */

void
OLInit(OLInfo *o, StrokeType type, u16 head, u16 tail, OLXY hengRadius, OLXY shuRadius)
{
  std::memset(o, 0, sizeof *o);
  o->strokeType = type;
  o->head = head;
  o->tail = tail;
  o->hengRadius = hengRadius;
  o->shuRadius = shuRadius;
}

void
OLAdd(OLInfo *o, OLXY x, OLXY y, OLFlag flag)
{
  if (o->n >= OL_MAX_POINTS) return;
  o->p[o->n].x = x;
  o->p[o->n].y = y;
  o->f[o->n] = flag;
  o->n++;
}

void
OLAddP(OLInfo *o, OLPoint p, OLFlag flag)
{
  OLAdd(o, p.x, p.y, flag);
}

OLXY
Hypotenuse(OLXY dx, OLXY dy)
{
  u64 s = (u64)((i64)dx * dx) + (u64)((i64)dy * dy);
  u64 r = (u64)std::sqrt((double)s);
  /* the floating root may be one off for large squares: settle it exactly */
  while (r > 0 && r * r > s) r--;
  while ((r + 1) * (r + 1) <= s) r++;
  return r < 1 ? 1 : (OLXY)r;
}

void
RotateAndTranslateOutline(OLInfo *o, OLPoint origin, OLXY dx, OLXY dy, OLXY hypotenuse)
{
  if (hypotenuse == 0) hypotenuse = 1;
  for (u32 i = 0; i < o->n; i++) {
    i64 x = o->p[i].x, y = o->p[i].y;
    o->p[i].x = (OLXY)(origin.x + ((i64)dx * x - (i64)dy * y) / hypotenuse);
    o->p[i].y = (OLXY)(origin.y + ((i64)dy * x + (i64)dx * y) / hypotenuse);
  }
}

void
GetTwoParallelPoints(OLPoint *out, const OLPoint *in, OLXY r)
{
  OLXY h = Hypotenuse(in[1].x - in[0].x, in[1].y - in[0].y);
  out[0].x = (OLXY)(in[0].x + (i64)r * (in[0].y - in[1].y) / h);
  out[0].y = (OLXY)(in[0].y + (i64)r * (in[1].x - in[0].x) / h);
  out[1].x = out[0].x + (in[1].x - in[0].x);
  out[1].y = out[0].y + (in[1].y - in[0].y);
}

void
GetBezierSevenFromFour(OLPoint *seven, const OLPoint *four)
{
  OLPoint m = pt(((i64)four[1].x + four[2].x) / 2, ((i64)four[1].y + four[2].y) / 2);
  seven[0] = four[0];
  seven[1] = pt(((i64)four[0].x + four[1].x) / 2, ((i64)four[0].y + four[1].y) / 2);
  seven[5] = pt(((i64)four[2].x + four[3].x) / 2, ((i64)four[2].y + four[3].y) / 2);
  seven[6] = four[3];
  seven[2] = pt(((i64)seven[1].x + m.x) / 2, ((i64)seven[1].y + m.y) / 2);
  seven[4] = pt(((i64)m.x + seven[5].x) / 2, ((i64)m.y + seven[5].y) / 2);
  seven[3] = pt(((i64)seven[2].x + seven[4].x) / 2, ((i64)seven[2].y + seven[4].y) / 2);
}

/* The share (percent) of the full radius for a character of c strokes: thin
** strokes for busy characters. Counts above 50 count as 50. */
static int
strokeCountPercentage(size_t c)
{
  static const struct Table {
    int pct[50];
    Table()
    {
      for (int i = 0; i < 50; i++) pct[i] = 100 - (50 * i) / 35;
    }
  } table;
  if (c < 1) c = 1;
  if (c > 50) c = 50;
  return table.pct[c - 1];
}

void
CalculateStrokeRadii(i32 *radius, const i16 *radiusFactor, MVXYi glyphWidth, size_t strokeCount, MVBool antialias)
{
  i64 pc = strokeCountPercentage(strokeCount);
  i64 h = (((i64)glyphWidth * radiusFactor[0]) >> 4) * pc / 100;
  /* whole pixels, so that a horizontal's edge falls on a pixel row, the
  ** nearest whole pixel: cutting 2.8 pixels down to 2 drew the horizontals
  ** of a character in the stroking box a sixth as thick as its verticals,
  ** and the bottom of 国 or 回 looked open; a radius under half a pixel
  ** stays at its least below */
  h = (h + 32) & ~(i64)63;
  if (!antialias) h += 1;
  if (h < 32) h = 32;
  i64 v = (((i64)glyphWidth * radiusFactor[1]) >> 4) * pc / 100;
  if (v < 32) v = 32;
  radius[0] = (i32)h;
  radius[1] = (i32)v;
}

/* ---- Curve control points ------------------------------------------------ */

/* The two controls of a left-falling curve from top down to bottom. */
static void
getPieControlPoints(P top, P bottom, MVBool veryCurved, P *nearBottom, P *nearTop)
{
  static const int yesVeryCurved[4] = {104, 30, 128, 52};
  static const int notVeryCurved[4] = {54, 22, 106, 68};
  const int *c = veryCurved ? yesVeryCurved : notVeryCurved;
  *nearBottom = pt(T(bottom.x, top.x, c[0]), T(bottom.y, top.y, c[1]));
  *nearTop = pt(T(bottom.x, top.x, c[2]), T(bottom.y, top.y, c[3]));
}

/* Adds the pie controls from top down to bottom, the one near the top first
** or the one near the bottom first. */
static void
addPieControls(OLInfo *o, P top, P bottom, MVBool veryCurved, MVBool nearTopFirst)
{
  P nb, nt;
  getPieControlPoints(top, bottom, veryCurved, &nb, &nt);
  OLAddP(o, nearTopFirst ? nt : nb, 2);
  OLAddP(o, nearTopFirst ? nb : nt, 2);
}

static void
interpolateNaPoints(P topLeft, P botRight, MVBool upper, P *a, P *b)
{
  *a = pt(T(topLeft.x, botRight.x, 22), T(botRight.y, topLeft.y, 66));
  *b = pt(T(topLeft.x, botRight.x, 72), T(botRight.y, topLeft.y, upper ? 10 : 22));
}

static void
interpolateNaEndPoints(P topRight, P bottomLeft, P *a, P *b)
{
  *a = pt(T(bottomLeft.x, topRight.x, 74), T(bottomLeft.y, topRight.y, 104));
  *b = pt(T(bottomLeft.x, topRight.x, 38), T(bottomLeft.y, topRight.y, 64));
}

/* A bulge toward the upper right between topLeft and botRight. */
static void
addNortheastConvexityPoints(OLInfo *o, P topLeft, P botRight)
{
  OLAdd(o, T(topLeft.x, botRight.x, 52), T(botRight.y, topLeft.y, 104), 2);
  OLAdd(o, T(topLeft.x, botRight.x, 108), T(botRight.y, topLeft.y, 52), 2);
}

/* ---- Ends and corners ---------------------------------------------------- */

static void
getHengLeftEndOutlinePoints(OLInfo *o, P p)
{
  OLXY H = o->hengRadius;
  if (o->head == 1) {
    OLAdd(o, p.x, p.y - H, 1);
    OLAdd(o, p.x, p.y + H, 1);
    return;
  }
  OLAdd(o, p.x + 3 * H, p.y - H, 1);
  OLAdd(o, p.x, p.y - S(H, 704), 1);
  OLAdd(o, p.x - 2 * H, p.y + H, 1);
}

/* The right end of a horizontal: square when cut, else a shoulder at most
** 4R long. */
static void
getHengRightEndOutlinePoints(OLInfo *o, P left, P p)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  if (o->tail == 1) {
    OLAdd(o, p.x, p.y + H, 1);
    OLAdd(o, p.x, p.y - H, 1);
    return;
  }
  OLXY a = imin((OLXY)(((i64)p.x - left.x) / 2), 4 * R);
  OLXY x1 = p.x + a / 4;
  OLXY c = S(a, 110);
  OLXY d = (OLXY)(c + x1 - a - ((i64)a * 110 + 128) / 1024);
  OLAdd(o, x1 - a, p.y + H, 1);
  OLAdd(o, d, p.y + H + c, 1);
  OLAdd(o, d + S(a, 92), p.y + H + S(c, 169), 2);
  OLAdd(o, d + S(a, 151), p.y + H, 2);
  OLAdd(o, x1, p.y - H, 1);
}

static void
getShuTopOutlinePoints(OLInfo *o, P p)
{
  OLXY R = o->shuRadius;
  if (o->head == 1) {
    OLAdd(o, p.x - R, p.y, 1);
    OLAdd(o, p.x + R, p.y, 1);
    return;
  }
  OLXY b = p.y + S(R, 410);
  OLAdd(o, p.x - R, b, 1);
  OLAdd(o, p.x, b, 2);
  OLAdd(o, p.x + R, p.y + R, 2);
  OLAdd(o, p.x + S(R, 589), p.y, 1);
  OLAdd(o, p.x + R, p.y - S(R, 220), 1);
}

static void
getShuBottomOutlinePoints(OLInfo *o, P e)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  if (o->tail == 1) {
    OLAdd(o, e.x + R, e.y, 1);
    OLAdd(o, e.x - R, e.y, 1);
    return;
  }
  OLXY g = o->tail == 2 ? S(R, 205) + H : R / 4;
  OLXY y1 = e.y - g - R, b = S(R, 77);
  OLAdd(o, e.x + R, e.y - g, 1);
  OLAdd(o, e.x + b, y1 + b, 2);
  OLAdd(o, e.x - b, y1, 2);
  OLAdd(o, e.x - R, y1, 1);
}

static void
getNortheastCornerPoint(OLInfo *o, P p)
{
  OLAdd(o, p.x + o->shuRadius, p.y + o->hengRadius, 1);
}

static void
getSouthwestCornerPoint(OLInfo *o, P p)
{
  OLAdd(o, p.x - o->shuRadius, p.y - o->hengRadius, 1);
}

static void
getHengZheOrPieCorner(OLInfo *o, P p, MVBool pie)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  OLAdd(o, p.x - S(R, 369), p.y + H, 1);
  P tl = pt(p.x - S(R, 26), p.y + 2 * R);
  OLAddP(o, tl, 1);
  P br = pt(p.x + S(R, 568), pie ? p.y - S(R, 307) : p.y + S(R, 56));
  addNortheastConvexityPoints(o, tl, br);
  OLAddP(o, br, 1);
  OLAdd(o, p.x + R, pie ? p.y - S(R, 486) : p.y - R, 1);
}

static void
getHengzheOutlineCornerPoints(OLInfo *o, P p)
{
  getHengZheOrPieCorner(o, p, 0);
}

static void
getSouthwestWideEndPoints(OLInfo *o, P p)
{
  OLXY R = o->shuRadius;
  OLAdd(o, p.x, p.y - S(R, 415), 1);
  OLAdd(o, p.x - S(R, 215), p.y - S(R, 333), 2);
  OLAdd(o, p.x - S(R, 384), p.y - S(R, 195), 2);
  OLAdd(o, p.x - 2 * R, p.y, 1);
}

static void
getShuZheOutlineCornerPoints(OLInfo *o, P p)
{
  OLXY R = o->shuRadius;
  OLAdd(o, p.x + R, p.y - o->hengRadius, 1);
  getSouthwestWideEndPoints(o, p);
  OLAdd(o, p.x - R, p.y + R, 1);
}

static void
getPieZheTopOutlinePoints(OLInfo *o, P p)
{
  i64 a = (i64)o->shuRadius * 218 + 128;
  OLXY b = (OLXY)(a / 256);
  P tl = pt(p.x - b, p.y + S(b, 282));
  OLAddP(o, tl, 1);
  P br = pt(p.x + S(b, 589), p.y - a / 512);
  addNortheastConvexityPoints(o, tl, br);
  OLAddP(o, br, 1);
  OLAdd(o, p.x + b, p.y - S(b, 348), 1);
}

/* ---- Left-falling pieces ------------------------------------------------- */

/* Where a falling curve starts on its right edge (start) and ends on its left
** edge (end), after the head's own points. */
static void
getPieTopOutline(OLInfo *o, const P *pts, P *start, P *end, MVBool veryCurved)
{
  OLXY R = o->shuRadius;
  P p = pts[0], q = pts[1];
  MVBool flatter = (i64)p.y - q.y < (i64)p.x - q.x;
  switch (o->head) {
  case 2: /* corner */
    OLAddP(o, p, 1);
    *start = pt(p.x, p.y - S(R, 435));
    *end = pt(p.x - S(R, 435), p.y);
    return;
  case 3: { /* vertical */
    OLXY b = flatter ? S(R, 563) : S(R, 640);
    *start = pt(p.x, p.y - b);
    *end = pt(p.x, p.y + b);
    return;
  }
  case 1: { /* cut */
    OLXY r = veryCurved ? R : flatter ? S(R, 333) : S(R, 294);
    *start = pt(p.x + r, p.y);
    *end = pt(p.x - r, p.y);
    return;
  }
  default: break;
  }
  if (veryCurved) {
    getShuTopOutlinePoints(o, p);
    *start = lastPoint(o);
    *end = firstPoint(o);
  } else if (3 * ((i64)p.y - q.y) < 2 * ((i64)p.x - q.x)) {
    *start = pt(p.x + R, p.y - R);
    *end = pt(p.x - R / 2, p.y + R);
    P corner = pt(p.x + 2 * R, p.y - R);
    OLAddP(o, *end, 1);
    addNortheastConvexityPoints(o, *end, corner);
    OLAddP(o, corner, 1);
  } else {
    getPieZheTopOutlinePoints(o, p);
    *start = lastPoint(o);
    *end = firstPoint(o);
  }
}

static void
getPieTipOutline(OLInfo *o, P topRight, P bottom, P topLeft, MVBool veryCurved)
{
  OLXY R = o->shuRadius;
  if (o->tail == 2) bottom = pt(bottom.x - R, bottom.y - R);
  OLXY a = o->hengRadius / 2;
  P b1 = pt(bottom.x + a, bottom.y - a);
  OLAddP(o, topRight, 1);
  addPieControls(o, topRight, b1, veryCurved, 1);
  OLAddP(o, b1, 1);
  OLAddP(o, bottom, 1);
  addPieControls(o, topLeft, bottom, veryCurved, 0);
  OLAddP(o, topLeft, 1);
}

/* ---- Right-falling pieces ------------------------------------------------ */

static void
getNaStuff(OLInfo *o, P topRight, P topLeft, P bottomRef)
{
  OLXY R = o->shuRadius;
  i64 s = (i64)R * 282 + 128;
  P a, b;
  OLAddP(o, topRight, 1);
  P br = pt(bottomRef.x + s / 256 + s / 512, bottomRef.y + s / 256);
  interpolateNaPoints(topRight, br, 1, &a, &b);
  OLAddP(o, a, 2);
  OLAddP(o, b, 2);
  OLAddP(o, br, 1);
  P br1 = pt(br.x, br.y - R / 4);
  OLAddP(o, br1, 1);
  P bl = pt(bottomRef.x - s / 256, bottomRef.y - (s / 512 + s / 1024));
  interpolateNaEndPoints(br1, bl, &a, &b);
  OLAddP(o, a, 2);
  OLAddP(o, b, 2);
  OLAddP(o, bl, 1);
  interpolateNaPoints(topLeft, bl, 0, &a, &b);
  OLAddP(o, b, 2);
  OLAddP(o, a, 2);
  OLAddP(o, topLeft, 1);
}

static void
getPingNaRightEndPoints(OLInfo *o, P p)
{
  OLXY R = o->shuRadius;
  OLXY a = S(R, 282);
  OLAdd(o, p.x + 2 * a, p.y + 2 * a, 1);
  P tr = pt(p.x + 2 * a, p.y + 2 * a - R / 4);
  OLAddP(o, tr, 1);
  P bl = pt(p.x - a, p.y - a), ca, cb;
  interpolateNaEndPoints(tr, bl, &ca, &cb);
  OLAddP(o, ca, 2);
  OLAddP(o, cb, 2);
  OLAddP(o, bl, 1);
}

/* The upper edge of a level right-falling stroke from p to q. A steep curve
** (vertical extent p.y - q.y above twice the horizontal extent |q.x - p.x|,
** both measured between the stroke's own points, the raise b left out)
** starts a little to the right so that its top does not look pinched. */
static void
getPingNaUpperCurve(OLInfo *o, P p, P q)
{
  i64 a = (i64)o->shuRadius * 282 + 128;
  OLXY b = (OLXY)(a / 256);
  i64 wide = (i64)q.x - p.x;
  if (wide < 0) wide = -wide;
  OLXY startX = p.x;
  if ((i64)p.y - q.y > 2 * wide) startX = (OLXY)(p.x + a / 512);
  OLAdd(o, startX, p.y + b, 1);
  OLAdd(o, (OLXY)(((i64)q.x + 3 * (i64)p.x) / 4), q.y + b, 2);
  OLAdd(o, q.x, q.y + b, 2);
}

static void
getPingNaLowerCurve(OLInfo *o, P p, P q)
{
  OLXY y1 = q.y - S(o->shuRadius, 282);
  OLAdd(o, q.x, y1, 2);
  OLAdd(o, (OLXY)(((i64)q.x + 3 * (i64)p.x) / 4), y1, 2);
  OLAddP(o, p, 1);
}

/* ---- Hook and turn pieces ------------------------------------------------ */

static void
getShuTiBottomPoints(OLInfo *o, P bottom, P hook)
{
  OLXY R = o->shuRadius;
  OLAdd(o, bottom.x + R, imin(bottom.y + S(R, 614), hook.y + R / 4), 1);
  OLAdd(o, hook.x - R / 4, hook.y + R / 4, 1);
  OLAddP(o, hook, 1);
  getShuZheOutlineCornerPoints(o, bottom);
}

static void
getShuGouBottomOutline(OLInfo *o, P bottom, P hook)
{
  OLXY R = o->shuRadius;
  if (hook.x > bottom.x - 3 * R) hook.x = bottom.x - 3 * R;
  OLXY a = R / 4;
  OLXY b = (OLXY)(((i64)bottom.x + hook.x) / 2);
  OLXY e = b - a;
  OLXY c = imax((OLXY)(((i64)bottom.x + e) / 2), bottom.x - 2 * R);
  OLXY d = (OLXY)(((i64)bottom.y + hook.y) / 2);
  OLAdd(o, bottom.x + R, bottom.y + R, 1);
  OLAdd(o, bottom.x + R, bottom.y, 2);
  OLAdd(o, (OLXY)(((i64)bottom.x + R + c) / 2), bottom.y - R, 2);
  OLAdd(o, c, bottom.y - R, 1);
  OLAdd(o, c, bottom.y - R / 2, 2);
  OLAdd(o, e, d - a, 2);
  OLAdd(o, hook.x - a, hook.y - a, 1);
  OLAddP(o, hook, 1);
  OLAdd(o, b, d, 2);
  OLAdd(o, bottom.x - R, bottom.y + S(R, 435), 2);
  OLAdd(o, bottom.x - R, bottom.y + 2 * R, 1);
}

static void
getHengGouRightEndOutlinePoints(OLInfo *o, P right, P hook)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  OLXY a = S(R, 102), b = S(R, 358), c = right.y - S(R, 307);
  OLAdd(o, right.x - 2 * R, right.y + H, 1);
  OLAdd(o, right.x - S(R, 174), right.y + 2 * R, 1);
  OLAdd(o, right.x + S(R, 287), right.y + a, 2);
  OLAdd(o, right.x + b, c + S(R, 179), 2);
  OLAdd(o, right.x + b, c, 1);
  OLAdd(o, right.x + S(R, 26), right.y - b, 2);
  OLAdd(o, hook.x + S(R, 225), hook.y + a, 2);
  OLAddP(o, hook, 1);
  OLAdd(o, hook.x - R / 4, hook.y - R / 4, 1);
  OLAdd(o, right.x - S(R, 461), right.y - H, 1);
}

static void
getSCRightEndPoints(OLInfo *o, P r)
{
  i64 a = (i64)o->shuRadius * 230 + 128;
  OLXY b = (OLXY)(a / 256), h = (OLXY)(a / 512);
  OLAdd(o, r.x - b, r.y + b, 2);
  OLAdd(o, r.x + b, r.y + 2 * b, 2);
  OLAdd(o, r.x + b, r.y, 1);
  OLAdd(o, r.x + b, r.y - h, 2);
  OLAdd(o, r.x + h, r.y - b, 2);
  OLAdd(o, r.x - b, r.y - b, 1);
}

static void
getSWGInsidePoints(OLInfo *o, P tl, P br)
{
  OLXY R = o->shuRadius;
  OLXY x = imin(br.x, tl.x + R), y = imin(tl.y, br.y + S(R, 230));
  OLAdd(o, x, tl.y, 1);
  OLAdd(o, x, y + S((i64)tl.y - y, 115), 2);
  OLAdd(o, x + S((i64)br.x - x, 115), y, 2);
  OLAdd(o, br.x, y, 1);
}

static void
getSWGOutsidePoints(OLInfo *o, P tl, P br)
{
  OLXY R = o->shuRadius;
  OLXY y = br.y - S(R, 230), x = tl.x - R;
  OLAdd(o, br.x, y, 1);
  OLAdd(o, x + S((i64)br.x - x, 115), y, 2);
  OLAdd(o, x, y + S((i64)tl.y - y, 115), 2);
  OLAdd(o, x, tl.y, 1);
}

static void
getSWGRightEndPoints(OLInfo *o, P bottom, P top)
{
  i64 a = (i64)o->shuRadius * 230 + 128;
  OLXY r = (OLXY)(a / 256), a2 = (OLXY)(a / 512), a4 = (OLXY)(a / 1024);
  OLXY t = imax(top.y, bottom.y + 4 * r);
  OLXY u = (OLXY)((3 * ((i64)bottom.y + a2) + t) / 4);
  OLXY c = bottom.x + 2 * r;
  OLAdd(o, bottom.x - S(r, 614), bottom.y + r, 1);
  OLAdd(o, bottom.x - S(r, 307), bottom.y + r, 2);
  OLAdd(o, bottom.x - a2, (OLXY)(((i64)t + 3 * (i64)bottom.y) / 4), 2);
  OLAdd(o, top.x, t, 1);
  OLAdd(o, top.x + a4, t + a4, 1);
  OLAdd(o, bottom.x + a2, (OLXY)(((i64)t + 3 * (i64)u) / 4), 2);
  OLAdd(o, c, u, 2);
  OLAdd(o, c, bottom.y + a2, 1);
  OLAdd(o, c, bottom.y - a2, 2);
  OLAdd(o, bottom.x + r, bottom.y - r, 2);
  OLAdd(o, bottom.x - r, bottom.y - r, 1);
}

/* A bend from top down to bottom ending in a hook; ends on two controls that
** the builder's next point closes. */
static void
getWanGouBottomOutline(OLInfo *o, P top, P bottom, P hook, MVBool fixHook)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  if (fixHook && hook.x > bottom.x - 3 * R) hook.x = bottom.x - 3 * R;
  i64 a = (i64)bottom.y + R;
  i64 t = top.y - (((i64)top.y - a) * 102 + 128) / 256;
  i64 h1 = -(R / 2);
  i64 c = (a + t) / 2;
  i64 l0 = (i64)top.x - R, d = (i64)bottom.x - R, e = (l0 + d) / 2, f = S(R, 614);
  i64 g = a + ((c - a) * 46 + 128) / 256;
  i64 k = g - S(R, 358);
  i64 j = (i64)bottom.y - R;
  i64 l = ((i64)bottom.x + hook.x) / 2;
  i64 m = (h1 + l + bottom.x) / 2;
  if (m < (i64)bottom.x - S(R, 410)) m = (i64)bottom.x - S(R, 410);
  i64 v = ((i64)bottom.y + hook.y) / 2;
  i64 tx = (i64)top.x + R;
  OLAdd(o, (OLXY)tx, (OLXY)(t + h1), 2);
  OLAdd(o, (OLXY)tx, (OLXY)(c + h1), 2);
  OLAdd(o, (OLXY)((tx + e + f) / 2), (OLXY)((c + h1 + k) / 2), 1);
  OLAdd(o, (OLXY)(e + f), (OLXY)k, 2);
  i64 x5 = (d + e + f) / 2;
  OLAdd(o, (OLXY)(x5 > bottom.x ? x5 : bottom.x), (OLXY)j, 2);
  OLAdd(o, bottom.x, (OLXY)j, 1);
  OLAdd(o, (OLXY)m, (OLXY)j, 1);
  OLAdd(o, (OLXY)m, (OLXY)((j + bottom.y) / 2), 2);
  OLAdd(o, (OLXY)(h1 + l), (OLXY)(h1 + v), 2);
  OLAdd(o, hook.x - H / 2, hook.y - H / 2, 1);
  OLAddP(o, hook, 1);
  OLAdd(o, (OLXY)l, (OLXY)v, 2);
  OLAdd(o, (OLXY)((d + l) / 2), (OLXY)a, 2);
  OLAdd(o, (OLXY)d, (OLXY)a, 1);
  i64 x15 = (d + e) / 2;
  OLAdd(o, (OLXY)(x15 < bottom.x ? x15 : bottom.x), (OLXY)a, 2);
  OLAdd(o, (OLXY)e, (OLXY)g, 2);
  OLAdd(o, (OLXY)((l0 + e) / 2), (OLXY)((g + c) / 2), 1);
  OLAdd(o, (OLXY)l0, (OLXY)c, 2);
  OLAdd(o, (OLXY)l0, (OLXY)t, 2);
}

static void
getWanGouStuff(OLInfo *o, P topLeft, P topRight, const P *pts, MVBool fixHook)
{
  OLXY R = o->shuRadius;
  OLXY a = pts[0].x, b = pts[0].y;
  OLAddP(o, topRight, 1);
  OLAdd(o, T(topRight.x, a + R, 80), T(b, topRight.y, 92), 2);
  OLAdd(o, a + R, T(b, topRight.y, 48), 2);
  OLAdd(o, a + R, b, 1);
  getWanGouBottomOutline(o, pts[0], pts[1], pts[2], fixHook);
  OLAdd(o, a - R, b, 1);
  OLAdd(o, a - R, T(b, topLeft.y, 48), 2);
  OLAdd(o, T(topLeft.x, a - R, 80), T(b, topLeft.y, 92), 2);
  OLAddP(o, topLeft, 1);
}

static void
getXieGouExceptTop(OLInfo *o, P topRight, P bottom, P hook, P topLeft)
{
  i64 s = (i64)o->shuRadius * 282 + 128;
  i64 r = s / 256;
  i64 b = bottom.y - s / 512;
  i64 c = (((i64)topLeft.y - b) * 30 + 64) >> 7;
  i64 d = b + c;
  i64 e = bottom.y + r;
  i64 h = bottom.x - 2 * r;
  i64 l = T(topLeft.x, h, 24);
  i64 j = bottom.y - r;
  i64 m;
  if (c == 0) {
    m = (h + bottom.x) / 2;
  } else {
    m = h + (h - l) * (b - j) / c;
    if (m > bottom.x) m = bottom.x;
  }
  i64 x1 = hook.x + s / 512;
  OLAdd(o, topRight.x, T(e, topRight.y, 52), 2);
  OLAdd(o, T(topRight.x, bottom.x - r, 24), T(e, topRight.y, 30), 2);
  OLAdd(o, (OLXY)(bottom.x - r), (OLXY)e, 1);
  OLAdd(o, (OLXY)(x1 - s / 1024), (OLXY)(hook.y + s / 1024), 1);
  OLAdd(o, (OLXY)x1, hook.y, 1);
  OLAdd(o, (OLXY)((x1 + bottom.x) / 2), (OLXY)(((i64)bottom.y + hook.y) / 2), 2);
  OLAdd(o, (OLXY)(bottom.x + r), (OLXY)(((i64)hook.y + 3 * (i64)bottom.y) / 4), 2);
  OLAdd(o, (OLXY)(bottom.x + r), bottom.y, 1);
  OLAdd(o, (OLXY)(bottom.x + r), (OLXY)((b + j) / 2), 2);
  OLAdd(o, (OLXY)((2 * (i64)bottom.x + r) / 2), (OLXY)j, 2);
  OLAdd(o, bottom.x, (OLXY)j, 1);
  OLAdd(o, (OLXY)((bottom.x + m) / 2), (OLXY)j, 2);
  OLAdd(o, (OLXY)m, (OLXY)j, 2);
  OLAdd(o, (OLXY)h, (OLXY)b, 1);
  OLAdd(o, (OLXY)l, (OLXY)d, 2);
  OLAdd(o, topLeft.x, T(b, topLeft.y, 52), 2);
}

/* ---- Builders made of pieces --------------------------------------------- */

static void
getHengOutline(OLInfo *o, const P *p)
{
  if (p[0].y == p[1].y) {
    getHengLeftEndOutlinePoints(o, p[0]);
    getHengRightEndOutlinePoints(o, p[0], p[1]);
    return;
  }
  /* built level at the origin, then turned onto p0 */
  OLXY dx = p[1].x - p[0].x, dy = p[1].y - p[0].y, L = Hypotenuse(dx, dy);
  getHengLeftEndOutlinePoints(o, pt(0, 0));
  getHengRightEndOutlinePoints(o, pt(0, 0), pt(L, 0));
  RotateAndTranslateOutline(o, p[0], dx, dy, L);
}

static void
getShuOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getShuBottomOutlinePoints(o, p[1]);
}

static void
getShuGouOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getShuGouBottomOutline(o, p[1], p[2]);
}

static void
pieOutline(OLInfo *o, const P *p, MVBool veryCurved)
{
  P start, end;
  getPieTopOutline(o, p, &start, &end, veryCurved);
  getPieTipOutline(o, start, p[1], end, veryCurved);
}

static void
getPieOutline(OLInfo *o, const P *p)
{
  pieOutline(o, p, 0);
}

static void
getWanPieOutline(OLInfo *o, const P *p)
{
  pieOutline(o, p, 1);
}

static void
getShuPieOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  getShuTopOutlinePoints(o, p[0]);
  getPieTipOutline(o, pt(p[1].x + R, p[1].y - R), p[2], pt(p[1].x - R, p[1].y + R), 1);
}

static void
getPingNaOutline(OLInfo *o, const P *p)
{
  getPingNaUpperCurve(o, p[0], p[1]);
  getPingNaRightEndPoints(o, p[2]);
  getPingNaLowerCurve(o, p[0], p[1]);
}

static void
getTiNaOutline(OLInfo *o, const P *p)
{
  OLXY H = o->hengRadius;
  getNaStuff(o, pt(p[1].x, p[1].y + H), pt(p[1].x, p[1].y - H), p[2]);
  getSouthwestWideEndPoints(o, p[0]);
}

static void
getTiPingNaOutline(OLInfo *o, const P *p)
{
  getPingNaUpperCurve(o, p[1], p[2]);
  getPingNaRightEndPoints(o, p[3]);
  getPingNaLowerCurve(o, p[1], p[2]);
  getSouthwestWideEndPoints(o, p[0]);
}

static void
getHengZheOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getShuBottomOutlinePoints(o, p[2]);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHengPieOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengZheOrPieCorner(o, p[1], 1);
  P tr = takeLast(o);
  getPieTipOutline(o, tr, p[2], pt(p[1].x - S(o->shuRadius, 307), p[1].y - o->hengRadius), 0);
}

static void
getHengGouOutline(OLInfo *o, const P *p)
{
  if (o->tail == 1) {
    getHengZheOutline(o, p);
    return;
  }
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengGouRightEndOutlinePoints(o, p[1], p[2]);
}

static void
getShuWanOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getSWGInsidePoints(o, p[1], p[2]);
  getSCRightEndPoints(o, p[3]);
  getSWGOutsidePoints(o, p[1], p[2]);
}

static void
getShuTiOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getShuTiBottomPoints(o, p[1], p[2]);
}

static void
getWanGouOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  getWanGouStuff(o, pt(p[0].x - R / 4, p[0].y - R / 4), p[0], p + 1, 1);
}

static void
getXieGouOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getXieGouExceptTop(o, lastPoint(o), p[1], p[2], firstPoint(o));
}

static void
getHengZheZheOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getNortheastCornerPoint(o, p[2]);
  getHengRightEndOutlinePoints(o, p[2], p[3]);
  getShuZheOutlineCornerPoints(o, p[2]);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHengZheWanOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getSWGInsidePoints(o, p[2], p[3]);
  getSCRightEndPoints(o, p[4]);
  getSWGOutsidePoints(o, p[2], p[3]);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHengZheTiOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getShuTiBottomPoints(o, p[2], p[3]);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHengXieGouOutline(OLInfo *o, const P *p)
{
  P tl = pt(p[1].x - o->shuRadius, p[1].y - o->hengRadius);
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getXieGouExceptTop(o, lastPoint(o), p[2], p[3], tl);
  OLAddP(o, tl, 1);
}

static void
getShuZheZheOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getNortheastCornerPoint(o, p[1]);
  getHengzheOutlineCornerPoints(o, p[2]);
  getShuBottomOutlinePoints(o, p[3]);
  getSouthwestCornerPoint(o, p[2]);
  getShuZheOutlineCornerPoints(o, p[1]);
}

static void
getSZPOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getNortheastCornerPoint(o, p[1]);
  if (p[1].x < p[3].x) {
    getHengGouRightEndOutlinePoints(o, p[2], p[3]);
  } else {
    getHengZheOrPieCorner(o, p[2], 1);
    P tr = takeLast(o);
    getPieTipOutline(o, tr, p[3], pt(p[2].x - o->shuRadius, p[2].y - o->hengRadius), 0);
  }
  getShuZheOutlineCornerPoints(o, p[1]);
}

static void
getShuWanGouOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getSWGInsidePoints(o, p[1], p[2]);
  getSWGRightEndPoints(o, p[3], p[4]);
  getSWGOutsidePoints(o, p[1], p[2]);
}

static void
getHengZheZheZheOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getNortheastCornerPoint(o, p[2]);
  getHengzheOutlineCornerPoints(o, p[3]);
  getShuBottomOutlinePoints(o, p[4]);
  getSouthwestCornerPoint(o, p[3]);
  getShuZheOutlineCornerPoints(o, p[2]);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHengZheZhePieOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getNortheastCornerPoint(o, p[2]);
  getHengZheOrPieCorner(o, p[3], 1);
  P tr = takeLast(o);
  getPieTipOutline(o, tr, p[4], pt(p[3].x - o->shuRadius, p[3].y - o->hengRadius), 0);
  getShuZheOutlineCornerPoints(o, p[2]);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHPWGOutline(OLInfo *o, const P *p)
{
  o->head = 1; /* this stroke's left end is always square */
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengZheOrPieCorner(o, p[1], 1);
  getWanGouStuff(o, p[2], pt(p[2].x + o->shuRadius, p[2].y + o->hengRadius), p + 3, 0);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getShuZheZheGouOutline(OLInfo *o, const P *p)
{
  getShuTopOutlinePoints(o, p[0]);
  getNortheastCornerPoint(o, p[1]);
  getHengzheOutlineCornerPoints(o, p[2]);
  getWanGouBottomOutline(o, p[2], p[3], p[4], 1);
  getSouthwestCornerPoint(o, p[2]);
  getShuZheOutlineCornerPoints(o, p[1]);
}

static void
getHengZheZheZheGouOutline(OLInfo *o, const P *p)
{
  getHengLeftEndOutlinePoints(o, p[0]);
  getHengzheOutlineCornerPoints(o, p[1]);
  getNortheastCornerPoint(o, p[2]);
  getHengzheOutlineCornerPoints(o, p[3]);
  getWanGouBottomOutline(o, p[3], p[4], p[5], 1);
  getSouthwestCornerPoint(o, p[3]);
  getShuZheOutlineCornerPoints(o, p[2]);
  getSouthwestCornerPoint(o, p[1]);
}

/* ---- Builders with points of their own ----------------------------------- */

static void
getTiOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  P p0 = p[0], p1 = p[1];
  OLAddP(o, p1, 1);
  OLAdd(o, p1.x, p1.y - R / 2, 1);
  if ((i64)p1.x - p0.x < (i64)p1.y - p0.y) {
    OLAdd(o, p0.x + R, p0.y - S(R, 179), 1);
    OLAdd(o, p0.x + S(R, 51), p0.y - R, 2);
    OLAdd(o, p0.x - S(R, 230), p0.y - S(R, 205), 2);
    OLAdd(o, p0.x - S(R, 435), p0.y + S(R, 486), 1);
    OLAdd(o, p0.x - R, p0.y + S(R, 384), 1);
  } else {
    OLAdd(o, p0.x, p0.y - R, 1);
    OLAdd(o, p0.x - S(R, 26), p0.y - S(R, 230), 2);
    OLAdd(o, p0.x - S(R, 230), p0.y - (R + 1) / 2, 2);
    OLAdd(o, p0.x - S(R, 358), p0.y + S(R, 435), 1);
    OLAdd(o, p0.x - S(R, 179), p0.y + S(R, 384), 1);
  }
}

static void
getDianOutline(OLInfo *o, const P *p)
{
  if (o->head == 1 && o->tail == 1) {
    getHengOutline(o, p);
    return;
  }
  OLXY R = o->shuRadius;
  OLXY dx = p[1].x - p[0].x, dy = p[1].y - p[0].y, L = Hypotenuse(dx, dy);
  i64 b = (i64)L - S(R, 20), c = S(R, 486);
  i64 d = (i64)L + S(R, 205), e = -(i64)S(R, 154);
  i64 f = (i64)L + S(R, 51), g = (i64)R * 307 + 128;
  i64 k = S(L, 179);
  OLAdd(o, -R, 0, 1);
  OLAdd(o, S(L, 205), S(R, 691), 2);
  OLAdd(o, (OLXY)b, (OLXY)c, 2);
  OLAdd(o, (OLXY)((b + d) / 2), (OLXY)((c + e) / 2), 1);
  OLAdd(o, (OLXY)d, (OLXY)e, 2);
  OLAdd(o, (OLXY)f, (OLXY)(-(g / 256)), 2);
  OLAdd(o, (OLXY)((f + k) / 2), (OLXY)(-(g / 512)), 1);
  OLAdd(o, (OLXY)k, 0, 2);
  OLAdd(o, (OLXY)((k - R) / 2), 0, 2);
  OLAdd(o, -R, -(R / 4), 1);
  RotateAndTranslateOutline(o, p[0], dx, dy, L);
}

static void
getNaOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  P p0 = p[0], p1 = p[1];
  if (o->head == 1 || 3 * ((i64)p1.x - p0.x) >= 4 * ((i64)p0.y - p1.y)) {
    getNaStuff(o, p0, pt(p0.x - R / 4, p0.y - R / 8), p1);
    return;
  }
  getShuTopOutlinePoints(o, p0);
  P tl = firstPoint(o);
  P tr = takeLast(o);
  if (p1.y < tl.y) {
    i64 x = tl.x + ((i64)tl.y - tr.y) * ((i64)p1.x - tl.x) / ((i64)tl.y - p1.y);
    if (tr.x < x) tr.x = (OLXY)x;
  } else {
    tr.y = p1.y + o->hengRadius;
  }
  getNaStuff(o, tr, tl, p1);
}

static void
getDianNaOutline(OLInfo *o, const P *p)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  P p0 = p[0], p1 = p[1], p2 = p[2];
  i64 s = (i64)R * 282 + 128;
  P u = pt(p1.x + R, p1.y), v = pt(p2.x + s / 256 + s / 512, p2.y + s / 256);
  P w = pt(p1.x - R, p1.y - H), z = pt(p2.x - s / 256, p2.y - (s / 512 + s / 1024));
  P a1, b1, a2, b2, ea, eb;
  interpolateNaPoints(u, v, 1, &a1, &b1);
  interpolateNaPoints(w, z, 0, &a2, &b2);
  i64 top = (i64)p0.y + H, e = ((i64)p1.y + top) / 2;
  i64 g = u.y == a1.y ? u.x : u.x - (e - u.y) * ((i64)a1.x - u.x) / ((i64)u.y - a1.y);
  /* A tail that leaves the bend nearly level has nearly level tangents, and
  ** a point taken on one at the dot's height lies far to the left: the
  ** outline would fold back across the character as a solid wedge. Each
  ** edge's point stays on the dot's side of the bend: no farther left than
  ** the dot's own edge or the bend's, whichever is farther right. */
  g = std::max<i64>(g, std::min<i64>((i64)p0.x + R, u.x));
  OLAdd(o, p0.x - R, p0.y, 1);
  OLAdd(o, p0.x - R, (OLXY)((p0.y + top) / 2), 2);
  OLAdd(o, p0.x, (OLXY)top, 2);
  OLAdd(o, p0.x + R, (OLXY)top, 1);
  OLAdd(o, (OLXY)((p0.x + R + g) / 2), (OLXY)top, 2);
  OLAdd(o, (OLXY)g, (OLXY)e, 2);
  OLAddP(o, u, 1);
  OLAddP(o, a1, 2);
  OLAddP(o, b1, 2);
  OLAddP(o, v, 1);
  interpolateNaEndPoints(v, z, &ea, &eb);
  OLAddP(o, ea, 2);
  OLAddP(o, eb, 2);
  OLAddP(o, z, 1);
  OLAddP(o, b2, 2);
  OLAddP(o, a2, 2);
  OLAddP(o, w, 1);
  i64 y1 = (i64)p0.y - H;
  i64 x1 = a2.y == w.y ? w.x : w.x - ((i64)w.y - y1) * ((i64)a2.x - w.x) / ((i64)a2.y - w.y);
  x1 = std::max<i64>(x1, std::min<i64>((i64)p0.x - R, w.x));
  OLAdd(o, (OLXY)x1, (OLXY)y1, 2);
  OLAdd(o, p0.x - R, (OLXY)y1, 2);
}

static void
getPieZheOutline(OLInfo *o, const P *p)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  P p0 = p[0], p1 = p[1], p2 = p[2];
  MVBool cut = o->head == 1;
  P tr, tl;
  if (cut) {
    tr = pt(p0.x + R, p0.y);
    tl = pt(p0.x - R, p0.y);
  } else {
    getPieZheTopOutlinePoints(o, p0);
    tl = firstPoint(o);
    tr = lastPoint(o);
  }
  OLXY f = R / 2, b = p1.y + R, b2 = b + f;
  P c1, c2, c3, c4;
  getPieControlPoints(tl, pt(p1.x, b2), 0, &c2, &c1);
  getPieControlPoints(tr, pt(p1.x + f, b), 0, &c4, &c3);
  i64 h = (i64)b - R / 4, l = (h + b2) / 2;
  i64 m = c2.y == b2 ? p1.x : p1.x - ((i64)b2 - l) * ((i64)c2.x - p1.x) / ((i64)c2.y - b2);
  OLXY r1 = p1.x - S(R, 358);
  if (cut) OLAddP(o, tr, 1);
  OLAddP(o, c3, 2);
  OLAddP(o, c4, 2);
  OLAdd(o, p1.x + f, b, 1);
  OLAdd(o, p2.x, p2.y + H, 1);
  OLAdd(o, p2.x, p2.y - H, 1);
  OLAdd(o, p1.x + R, p1.y + f - R, 1);
  OLAdd(o, p1.x, p1.y - R, 1);
  OLAdd(o, r1, (OLXY)h, 1);
  OLAdd(o, (OLXY)(((i64)p1.x + 3 * (i64)r1) / 4), (OLXY)h, 2);
  OLAdd(o, (OLXY)m, (OLXY)l, 2);
  OLAdd(o, p1.x, b2, 1);
  OLAddP(o, c2, 2);
  OLAddP(o, c1, 2);
  if (cut) OLAddP(o, tl, 1);
}

static void
getPieDianOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  P p0 = p[0];
  getDianOutline(o, p + 1);
  P last = lastPoint(o);
  P b = pt(last.x + R, last.y);
  if (o->n > 0) o->p[0] = b;
  P upper = pt(p0.x - R, p0.y + R);
  addPieControls(o, upper, last, 0, 0);
  OLAddP(o, upper, 1);
  P corner = pt(p0.x + S(R, 358), p0.y - R / 4);
  addNortheastConvexityPoints(o, upper, corner);
  OLAddP(o, corner, 1);
  P t = pt(p0.x + S(R, 205), p0.y - S(R, 154));
  OLAddP(o, t, 1);
  addPieControls(o, t, b, 0, 1);
}

static void
getPieGouOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  P p1 = p[1], p2 = p[2], start, end;
  getPieTopOutline(o, p, &start, &end, 0);
  OLXY b = R / 2;
  P q = pt(p1.x - R - b, p1.y - R);
  OLXY d = (OLXY)(((i64)p1.x + p2.x) / 2), e = (OLXY)(((i64)p1.y + p2.y) / 2);
  addPieControls(o, start, q, 0, 1);
  OLAddP(o, q, 1);
  OLAdd(o, q.x, (OLXY)((2 * (i64)p1.y - R) / 2), 2);
  OLAdd(o, d - b, e - b, 2);
  OLAdd(o, p2.x - b, p2.y - b, 1);
  OLAddP(o, p2, 1);
  OLAdd(o, d, e, 2);
  OLAdd(o, (OLXY)(((i64)p1.x + d) / 2), p1.y + R, 2);
  P inner = pt(p1.x, p1.y + R);
  OLAddP(o, inner, 1);
  addPieControls(o, end, inner, 0, 0);
}

static void
getShuZheOutline(OLInfo *o, const P *p)
{
  OLXY R = o->shuRadius;
  getShuTopOutlinePoints(o, p[0]);
  P q = lastPoint(o);
  getNortheastCornerPoint(o, p[1]);
  getHengRightEndOutlinePoints(o, p[1], p[2]);
  getShuZheOutlineCornerPoints(o, p[1]);
  if (p[1].x != p[0].x) {
    OLAdd(o, q.x - 2 * R, q.y, 2);
    OLAdd(o, q.x - 2 * R, q.y, 2);
  }
}

static void
getHengZheGouOutline(OLInfo *o, const P *p)
{
  if (p[0].y == p[1].y) {
    getHengLeftEndOutlinePoints(o, p[0]);
  } else {
    u16 tail = o->tail;
    OLXY dx = p[1].x - p[0].x, dy = p[1].y - p[0].y, L = Hypotenuse(dx, dy);
    o->tail = 1;
    getHengLeftEndOutlinePoints(o, pt(0, 0));
    getHengRightEndOutlinePoints(o, pt(0, 0), pt(L, 0));
    o->tail = tail;
    RotateAndTranslateOutline(o, p[0], dx, dy, L);
    o->n = o->n >= 2 ? o->n - 2 : 0; /* the cut right end */
  }
  getHengzheOutlineCornerPoints(o, p[1]);
  if (p[1].x == p[2].x)
    getShuGouBottomOutline(o, p[2], p[3]);
  else
    getWanGouBottomOutline(o, p[1], p[2], p[3], 1);
  getSouthwestCornerPoint(o, p[1]);
}

static void
getHZWGOutline(OLInfo *o, const P *p)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  getHengLeftEndOutlinePoints(o, p[0]);
  if (p[1].x == p[2].x) {
    getHengzheOutlineCornerPoints(o, p[1]);
    getSWGInsidePoints(o, p[2], p[3]);
    getSWGRightEndPoints(o, p[4], p[5]);
    getSWGOutsidePoints(o, p[2], p[3]);
    getSouthwestCornerPoint(o, p[1]);
    return;
  }
  getHengZheOrPieCorner(o, p[1], 1);
  P cd = lastPoint(o);
  i64 c = cd.x, d = cd.y;
  i64 e = (i64)S(p[1].x, 56) + S(p[2].x, 200) + R;
  i64 b = (i64)S(p[2].y, 154) + S(p[1].y, 102);
  i64 j = b - R, h = (i64)p[2].x + R, a = p[2].y;
  i64 l = e == c ? a : j - (d - j) * (e - h) / (c - e);
  i64 m = (a + l) / 2, ox = h;
  if (j < l || l < a || e < h || m < a || j < m) ox = e, l = j, m = a;
  OLAdd(o, (OLXY)e, (OLXY)j, 1);
  OLAdd(o, (OLXY)ox, (OLXY)l, 2);
  OLAdd(o, (OLXY)h, (OLXY)m, 2);
  OLAdd(o, (OLXY)h, (OLXY)a, 1);
  getSWGInsidePoints(o, p[2], p[3]);
  getSWGRightEndPoints(o, p[4], p[5]);
  getSWGOutsidePoints(o, p[2], p[3]);
  i64 y2 = (i64)p[1].y - H;
  i64 r = e == c ? a : b - (y2 - b) * (e - h) / (c - e);
  i64 e1 = e - 2 * (i64)R, g = (i64)p[2].x - R, t = (a + r) / 2, u = g;
  if (r < a || b < r || e1 < g || t < a || b < t) t = a, u = e1, r = b;
  OLAdd(o, (OLXY)g, (OLXY)a, 1);
  OLAdd(o, (OLXY)g, (OLXY)t, 2);
  OLAdd(o, (OLXY)u, (OLXY)r, 2);
  OLAdd(o, (OLXY)e1, (OLXY)b, 1);
  OLAdd(o, (OLXY)(c - 2 * (i64)R), (OLXY)y2, 1);
}

static void
getShuWanZuoOutline(OLInfo *o, const P *p)
{
  OLXY H = o->hengRadius, R = o->shuRadius;
  P p1 = p[1];
  getShuTopOutlinePoints(o, p[0]);
  OLXY a = p1.y - H - S(R, 205), dl = S(R, 77);
  OLAdd(o, p1.x + R, a, 1);
  OLAdd(o, p1.x + dl, a + dl - R, 2);
  OLAdd(o, p1.x - dl, a - R, 2);
  OLAdd(o, p1.x - R, a - R, 1);
  OLAdd(o, p1.x - R, p1.y - H, 1);
  getHengLeftEndOutlinePoints(o, p[2]);
  OLAdd(o, p1.x - R, p1.y + H, 1);
}

/* A cubic Bezier p0..p3 of half-width R: eight pieces offset to each side. */
static void
getBezierOutline(OLInfo *o, const P *p)
{
  P c[25], tmp[25], seven[7];
  int n = 4;
  for (int i = 0; i < 4; i++) c[i] = p[i];
  for (int round = 0; round < 3; round++) {
    int m = 0;
    for (int k = 0; k + 3 < n; k += 3) {
      GetBezierSevenFromFour(seven, c + k);
      for (int i = 0; i < 6; i++) tmp[m++] = seven[i];
    }
    tmp[m++] = c[n - 1];
    for (int i = 0; i < m; i++) c[i] = tmp[i];
    n = m;
  }
  P off[25], out[2];
  for (int k = 0; k < 8; k++) {
    GetTwoParallelPoints(out, c + 3 * k, o->shuRadius);
    off[3 * k] = out[0];
    off[3 * k + 1] = out[1];
    GetTwoParallelPoints(out, c + 3 * k + 2, o->shuRadius);
    off[3 * k + 2] = out[0];
    off[3 * k + 3] = out[1];
  }
  for (int i = 0; i < 25; i++) OLAddP(o, off[i], i % 3 == 0 ? 1 : 2);
  for (int i = 24; i >= 0; i--)
    OLAdd(o, (OLXY)(2 * (i64)c[i].x - off[i].x), (OLXY)(2 * (i64)c[i].y - off[i].y), i % 3 == 0 ? 1 : 2);
}

static void
getArcQuadrantOutline(OLInfo *o, const P *p)
{
  P p0 = p[0], p1 = p[1], b[4];
  b[0] = p0;
  b[3] = p1;
  if ((p0.y < p1.y && p0.x < p1.x) || (p1.y < p0.y && p1.x < p0.x)) {
    b[1] = pt((i64)(p0.x + ((double)p1.x - p0.x) * 0.586), p0.y);
    b[2] = pt(p1.x, (i64)(p0.y + ((double)p1.y - p0.y) * 0.586));
  } else {
    b[1] = pt(p0.x, (i64)(p1.y + ((double)p0.y - p1.y) * 0.586));
    b[2] = pt((i64)(p1.x + ((double)p0.x - p1.x) * 0.586), p1.y);
  }
  getBezierOutline(o, b);
}

typedef void (*OutlineBuilder)(OLInfo *o, const P *p);

/* The builder of each stroke type; types 39 (circle), 42 and 44 (path)
** have none. */
static const OutlineBuilder outlineBuilders[ZDL_N_STROKE_TYPES] = {
    nullptr, /* 0 */
    getHengOutline, /* 1 */
    getTiOutline, /* 2 */
    getShuOutline, /* 3 */
    getShuGouOutline, /* 4 */
    getPieOutline, /* 5 */
    getWanPieOutline, /* 6 */
    getShuPieOutline, /* 7 */
    getDianOutline, /* 8 */
    getNaOutline, /* 9 */
    getDianNaOutline, /* 10 */
    getPingNaOutline, /* 11 */
    getTiNaOutline, /* 12 */
    getTiPingNaOutline, /* 13 */
    getHengZheOutline, /* 14 */
    getHengPieOutline, /* 15 */
    getHengGouOutline, /* 16 */
    getShuZheOutline, /* 17 */
    getShuWanOutline, /* 18 */
    getShuTiOutline, /* 19 */
    getPieZheOutline, /* 20 */
    getPieDianOutline, /* 21 */
    getPieGouOutline, /* 22 */
    getWanGouOutline, /* 23 */
    getXieGouOutline, /* 24 */
    getHengZheZheOutline, /* 25 */
    getHengZheWanOutline, /* 26 */
    getHengZheTiOutline, /* 27 */
    getHengZheGouOutline, /* 28 */
    getHengXieGouOutline, /* 29 */
    getShuZheZheOutline, /* 30 */
    getSZPOutline, /* 31 */
    getShuWanGouOutline, /* 32 */
    getHengZheZheZheOutline, /* 33 */
    getHengZheZhePieOutline, /* 34 */
    getHZWGOutline, /* 35 */
    getHPWGOutline, /* 36 */
    getShuZheZheGouOutline, /* 37 */
    getHengZheZheZheGouOutline, /* 38 */
    nullptr, /* 39 */
    getBezierOutline, /* 40 */
    getArcQuadrantOutline, /* 41 */
    nullptr, /* 42 */
    getShuWanZuoOutline, /* 43 */
    nullptr, /* 44 */
    getShuWanGouOutline, /* 45 */
    getHZWGOutline, /* 46 */
};

MVStatus
GetStrokeOutline(OLInfo *o, const OLPoint *refPoints, u32 nPoints)
{
  StrokeType t = o->strokeType;
  if (t >= ZDL_N_STROKE_TYPES || outlineBuilders[t] == nullptr) return MV_NOT_OK;
  /* a builder reads as many points as its type has: short input (a damaged
  ** description) is padded with its last point */
  P pts[ZDL_MAX_POINTS];
  for (u32 i = 0; i < ZDL_MAX_POINTS; i++)
    pts[i] = i < nPoints ? refPoints[i] : (nPoints > 0 ? refPoints[nPoints - 1] : pt(0, 0));
  outlineBuilders[t](o, pts);
  return MV_OK;
}

/* ---- Path strokes --------------------------------------------------------- */

static MVBool
isBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/* One number in the C locale's form; only finite values count. */
static const char *
scanFinite(const char *p, float *v)
{
  double d;
  const char *e = ZdlScanNumber(p, &d);
  if (e == nullptr || !std::isfinite(d) || std::fabs(d) > 1e30) return nullptr;
  *v = (float)d;
  return e;
}

size_t
ReadOneFloat(const char *text, float *v)
{
  const char *e = scanFinite(text, v);
  if (e == nullptr) return 0;
  while (isBlank(*e)) e++;
  return (size_t)(e - text);
}

size_t
ReadTwoFloats(const char *text, float *x, float *y)
{
  /* "x , y" first, then "x y" */
  const char *e = scanFinite(text, x);
  if (e == nullptr) return 0;
  const char *q = e;
  while (isBlank(*q)) q++;
  if (*q == ',') {
    const char *f = scanFinite(q + 1, y);
    if (f != nullptr) return (size_t)(f - text);
  }
  const char *f = scanFinite(e, y);
  if (f == nullptr) return 0;
  return (size_t)(f - text);
}

namespace {

/* Maps grid coordinates (0..128, y downwards) into the box of the path. */
struct PathMap {
  float W, V;
  OLXY x0, y1;
};

OLXY
clampCoord(float v)
{
  /* outside input: keep far-off values from overflowing the integer */
  if (!(v > -1e8f)) return (OLXY)-100000000;
  if (!(v < 1e8f)) return (OLXY)100000000;
  return (OLXY)std::lround(v);
}

void
addGridPoint(OLInfo *o, const PathMap *m, float x, float y, OLFlag flag)
{
  OLXY px = clampCoord(x / 128.0f * m->W) + m->x0;
  OLXY py = clampCoord((1.0f - y / 128.0f) * m->V) + m->y1;
  OLAdd(o, px, py, flag);
}

} /* namespace */

MVStatus
GetOutlineFromSVG_Path(OLInfo *o, const OLPoint *refPoints, const char *data)
{
  if (data == nullptr || data[0] != 'M') return MV_NOT_OK;
  PathMap m;
  m.W = (float)((i64)refPoints[1].x - refPoints[0].x);
  m.V = (float)((i64)refPoints[0].y - refPoints[1].y);
  m.x0 = refPoints[0].x;
  m.y1 = refPoints[1].y;
  float cx, cy;
  size_t k = ReadTwoFloats(data + 1, &cx, &cy);
  if (k == 0) return MV_NOT_OK;
  addGridPoint(o, &m, cx, cy, 1);
  const char *s = data + 1 + k;
  /* the last control of a cubic or quadratic command just read, for S and T */
  float lcx = 0, lcy = 0;
  char lastKind = 0; /* 'C' after C/S, 'Q' after Q/T, else 0 */
  for (;;) {
    while (*s == ' ' || *s == '\t' || *s == '\n') s++;
    char cmd = *s;
    if (cmd == 'Z' || cmd == 'z') return MV_OK;
    if (cmd == '\0') return MV_NOT_OK;
    s++;
    MVBool rel = cmd >= 'a' && cmd <= 'z';
    float bx = rel ? cx : 0, by = rel ? cy : 0;
    float v[6];
    char kind = 0;
    switch (cmd) {
    case 'L':
    case 'l':
      if ((k = ReadTwoFloats(s, &v[0], &v[1])) == 0) return MV_NOT_OK;
      cx = bx + v[0], cy = by + v[1];
      addGridPoint(o, &m, cx, cy, 1);
      break;
    case 'H':
    case 'h':
      if ((k = ReadOneFloat(s, &v[0])) == 0) return MV_NOT_OK;
      cx = bx + v[0];
      addGridPoint(o, &m, cx, cy, 1);
      break;
    case 'V':
    case 'v':
      if ((k = ReadOneFloat(s, &v[0])) == 0) return MV_NOT_OK;
      cy = (rel ? cy : 0) + v[0];
      addGridPoint(o, &m, cx, cy, 1);
      break;
    case 'C':
    case 'c': {
      size_t a = ReadTwoFloats(s, &v[0], &v[1]), b = 0, c = 0;
      if (a) b = ReadTwoFloats(s + a, &v[2], &v[3]);
      if (b) c = ReadTwoFloats(s + a + b, &v[4], &v[5]);
      if (c == 0) return MV_NOT_OK;
      k = a + b + c;
      addGridPoint(o, &m, bx + v[0], by + v[1], 2);
      addGridPoint(o, &m, bx + v[2], by + v[3], 2);
      lcx = bx + v[2], lcy = by + v[3];
      cx = bx + v[4], cy = by + v[5];
      addGridPoint(o, &m, cx, cy, 1);
      kind = 'C';
      break;
    }
    case 'S':
    case 's': {
      size_t a = ReadTwoFloats(s, &v[0], &v[1]), b = 0;
      if (a) b = ReadTwoFloats(s + a, &v[2], &v[3]);
      if (b == 0) return MV_NOT_OK;
      k = a + b;
      float rx = lastKind == 'C' ? 2 * cx - lcx : cx, ry = lastKind == 'C' ? 2 * cy - lcy : cy;
      addGridPoint(o, &m, rx, ry, 2);
      addGridPoint(o, &m, bx + v[0], by + v[1], 2);
      lcx = bx + v[0], lcy = by + v[1];
      cx = bx + v[2], cy = by + v[3];
      addGridPoint(o, &m, cx, cy, 1);
      kind = 'C';
      break;
    }
    case 'Q':
    case 'q': {
      size_t a = ReadTwoFloats(s, &v[0], &v[1]), b = 0;
      if (a) b = ReadTwoFloats(s + a, &v[2], &v[3]);
      if (b == 0) return MV_NOT_OK;
      k = a + b;
      lcx = bx + v[0], lcy = by + v[1];
      addGridPoint(o, &m, lcx, lcy, 0);
      cx = bx + v[2], cy = by + v[3];
      addGridPoint(o, &m, cx, cy, 1);
      kind = 'Q';
      break;
    }
    case 'T':
    case 't': {
      if ((k = ReadTwoFloats(s, &v[0], &v[1])) == 0) return MV_NOT_OK;
      float rx = lastKind == 'Q' ? 2 * cx - lcx : cx, ry = lastKind == 'Q' ? 2 * cy - lcy : cy;
      lcx = rx, lcy = ry;
      addGridPoint(o, &m, rx, ry, 0);
      cx = bx + v[0], cy = by + v[1];
      addGridPoint(o, &m, cx, cy, 1);
      kind = 'Q';
      break;
    }
    default: return MV_NOT_OK;
    }
    lastKind = kind;
    s += k;
  }
}
