/*
** ch_draw.cpp: the pen layer.
**
** The stroke renderer of the character descriptions, the stroking box and
** handwriting recognition draw through a coordinate context (CoCo): a pen of
** some thickness that draws into an MVBitmap (ch_bitmap) or onto a drawing
** context (ch_disco). Everything here is built from horizontal spans and
** one-pixel lines: a thick line is a filled rectangle or a swept diagonal
** with a disk at each end, a disk is the midpoint circle's spans, a curve is
** a few thick lines. The markup renderer's blank cells and horizontal rule
** live here too.
**
** Spans into a bitmap are clipped to it, never clamped onto its edge, so a
** disk partly outside a glyph box leaves no smear on the border rows.
*/
#include "draw/ch_draw.h"

#include <algorithm>
#include <cmath>

#include "base/ch_err.h"
#include "draw/ch_bitmap.h"

#define TABLE_ON_STACK 320 /* rows of a diagonal's span table kept on the stack */

/* A one-pixel horizontal span from x0 to x1 inclusive on row y. */
static void
PenSpan(MVXYi x0, MVXYi x1, MVXYi y, CoCo *cc)
{
  if (x0 > x1) std::swap(x0, x1);
  if (cc->bitmap != nullptr) {
    MVBitmap *b = cc->bitmap;
    if (y < 0 || y >= b->height || x1 < 0 || x0 >= b->width) return;
    BitmapDrawLine(b, std::max(x0, 0), y, std::min(x1, b->width - 1), y);
  } else if (cc->disco != nullptr) {
    DiscoDrawLine(cc->disco, x0, y, x1, y, cc->color);
  }
}

/* A one-pixel line of any slope. Into a bitmap the ends are clamped into it,
** as the bitmap line drawer does. */
static void
PenLine(MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc)
{
  if (cc->bitmap != nullptr) BitmapDrawLine(cc->bitmap, xa, ya, xb, yb);
  else if (cc->disco != nullptr) DiscoDrawLine(cc->disco, xa, ya, xb, yb, cc->color);
}

void
DrawPixel(MVXY x, MVXY y, CoCo *cc)
{
  if (cc == nullptr) return;
  if (cc->bitmap != nullptr) PenSpan(x, x, y, cc);
  else if (cc->disco != nullptr) DiscoSetPixel(cc->disco, x, y, cc->color);
}

void
RectFill(MVXY x, MVXY y, MVXY wid, MVXY hi, CoCo *cc)
{
  if (cc == nullptr || wid <= 0) return;
  if (cc->bitmap != nullptr) {
    /* One span per row, at least one row; rows outside the bitmap skipped. */
    MVBitmap *b = cc->bitmap;
    i64 y0 = std::max<i64>(y, 0), y1 = std::min<i64>((i64)y + std::max(hi, 1), b->height);
    i64 x1 = std::min<i64>((i64)x + wid - 1, INT32_MAX);
    for (i64 r = y0; r < y1; r++) PenSpan(x, (MVXYi)x1, (MVXYi)r, cc);
  } else if (cc->disco != nullptr) {
    DiscoFillXYWH(cc->disco, x, y, wid, hi, cc->color);
  }
}

/* The midpoint disk as horizontal spans: x from cx - R to cx + R - 1, y from
** cy - R to cy + R - 1. fn(x0, x1, y) receives each span. */
template <class SpanFn>
static void
ForDiskSpans(MVXYi cx, MVXYi cy, MVXYi R, SpanFn fn)
{
  i64 d = 8 - 2 * (i64)R;
  i64 r = R;
  for (i64 i = 1; r >= i; i++) {
    fn(cx - r, cx + r - 1, cy - i);
    fn(cx - r, cx + r - 1, cy + i - 1);
    if (r == i) break;
    if (d < 0) {
      d += 4 * i + 4;
    } else {
      fn(cx - i, cx + i - 1, cy - r);
      fn(cx - i, cx + i - 1, cy + r - 1);
      d += 4 * i - 4 * r + 8;
      r--;
    }
  }
}

void
DrawDisk(MVXY centerX, MVXY centerY, MVXY radius, CoCo *cc)
{
  if (cc == nullptr || radius <= 0) return;
  ForDiskSpans(centerX, centerY, radius,
               [cc](i64 x0, i64 x1, i64 y) {
                 if (y >= INT32_MIN && y <= INT32_MAX)
                   PenSpan((MVXYi)std::clamp<i64>(x0, INT32_MIN, INT32_MAX),
                           (MVXYi)std::clamp<i64>(x1, INT32_MIN, INT32_MAX), (MVXYi)y, cc);
               });
}

/* The box a pen can reach on its target, with a margin of r; 0 when the
** target has no size to ask. */
static MVBool
PenReach(CoCo *cc, i64 r, double box[4])
{
  MVRect b = {0, 0, 0, 0};
  if (cc->bitmap != nullptr) b = {0, 0, cc->bitmap->width, cc->bitmap->height};
  else if (!DiscoTargetBounds(cc->disco, &b)) return 0;
  box[0] = -(double)r - 1;
  box[1] = -(double)r - 1;
  box[2] = (double)b.w + r + 1;
  box[3] = (double)b.h + r + 1;
  return 1;
}

/* Cuts the segment to the box (Liang-Barsky); 0 when nothing is left. Only
** used for segments that leave the box, so lines inside are drawn exactly. */
static MVBool
CutSegment(const double box[4], i64 *x1, i64 *y1, i64 *x2, i64 *y2)
{
  double ax = (double)*x1, ay = (double)*y1, dx = (double)*x2 - ax, dy = (double)*y2 - ay;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - box[0], box[2] - ax, ay - box[1], box[3] - ay};
  for (int k = 0; k < 4; k++) {
    if (p[k] == 0) {
      if (q[k] < 0) return 0;
      continue;
    }
    double r = q[k] / p[k];
    if (p[k] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  if (t0 > t1) return 0;
  *x1 = (i64)std::lround(ax + t0 * dx);
  *y1 = (i64)std::lround(ay + t0 * dy);
  *x2 = (i64)std::lround(ax + t1 * dx);
  *y2 = (i64)std::lround(ay + t1 * dy);
  return 1;
}

void
ThickDiagonal(MVXY x1, MVXY y1, MVXY x2, MVXY y2, MVXY radius, CoCo *cc)
{
  if (cc == nullptr || radius < 0) return;
  i64 ax = x1, ay = y1, bx = x2, by = y2;
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  double box[4];
  if (!PenReach(cc, radius, box)) return;
  MVBool outside = ax < box[0] || ax > box[2] || bx < box[0] || bx > box[2] || ay < box[1] || by > box[3];
  if (outside && !CutSegment(box, &ax, &ay, &bx, &by)) return;
  /* The span table: one row per pixel row the swept disks can reach. */
  i64 top = ay - radius, rows = 2 * (i64)radius + (by - ay);
  if (rows <= 0) return;
  MVXYi stackStart[TABLE_ON_STACK], stackEnd[TABLE_ON_STACK];
  MVXYi *xStart = stackStart, *xEnd = stackEnd;
  if (rows > TABLE_ON_STACK) {
    xStart = (MVXYi *)MirvakAlloc(sizeof(MVXYi) * 2 * (size_t)rows);
    if (xStart == nullptr) {
      SorryNoMemory(3000);
      return;
    }
    xEnd = xStart + rows;
  }
  /* Rows no disk reaches keep start > end and draw nothing. */
  std::fill(xStart, xStart + rows, INT32_MAX);
  std::fill(xEnd, xEnd + rows, INT32_MIN);
  auto merge = [&](i64 s0, i64 s1, i64 y) {
    i64 row = y - top;
    if (row < 0 || row >= rows) {
      SorryGenericError("TableLine y out of range");
      row = rows - 1;
    }
    xStart[row] = (MVXYi)std::min<i64>(xStart[row], std::max<i64>(s0, INT32_MIN));
    xEnd[row] = (MVXYi)std::max<i64>(xEnd[row], std::min<i64>(s1, INT32_MAX));
  };
  /* Bresenham from end to end, a disk at every point. */
  i64 dx = bx > ax ? bx - ax : ax - bx, dy = by - ay, sx = bx > ax ? 1 : -1;
  i64 err = dx - dy, x = ax, y = ay;
  for (;;) {
    ForDiskSpans((MVXYi)x, (MVXYi)y, radius, merge);
    if (x == bx && y == by) break;
    i64 e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y++;
    }
  }
  for (i64 r = 0; r < rows; r++) {
    if (xStart[r] <= xEnd[r]) PenSpan(xStart[r], xEnd[r], (MVXYi)(top + r), cc);
  }
  if (xStart != stackStart) MirvakFree(xStart);
}

void
CocoDrawLine(MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc)
{
  if (cc == nullptr) return;
  if (cc->thickness < 2) {
    PenLine(xa, ya, xb, yb, cc);
    return;
  }
  MVXY thick = cc->thickness, R = thick / 2, even = thick & ~1;
  cc->thickness = 0; /* the parts are drawn with a one-pixel pen */
  if (xa == xb && ya == yb) {
    DrawDisk(xa, ya, R, cc);
  } else if (ya == yb) {
    i64 w = (i64)std::max(xa, xb) - std::min(xa, xb) + 1;
    RectFill(std::min(xa, xb), (MVXY)std::max<i64>((i64)ya - R, INT32_MIN), (MVXY)std::min<i64>(w, INT32_MAX), even, cc);
    DrawDisk(xa, ya, R, cc);
    DrawDisk(xb, yb, R, cc);
  } else if (xa == xb) {
    i64 h = (i64)std::max(ya, yb) - std::min(ya, yb) + 1;
    RectFill((MVXY)std::max<i64>((i64)xa - R, INT32_MIN), std::min(ya, yb), even, (MVXY)std::min<i64>(h, INT32_MAX), cc);
    DrawDisk(xa, ya, R, cc);
    DrawDisk(xb, yb, R, cc);
  } else {
    ThickDiagonal(xa, ya, xb, yb, R, cc);
  }
  cc->thickness = thick;
}

void
StrokeDrawLine(MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc)
{
  if (xa == 0) CocoDrawLine(xb, yb, xb, yb, cc);
  else CocoDrawLine(xa, ya, xb, yb, cc);
}

/* ---- Curves ----------------------------------------------------------------- */

/* Fixed point 16.16, rounded back to pixels. */
static MVXY
Pixel16(i64 v)
{
  return (MVXY)std::clamp<i64>((v + 0x8000) >> 16, INT32_MIN, INT32_MAX);
}

/* Splits the curve (x[4], y[4]) at its middle by halving; at depth 0 draws
** it as two lines through that middle. */
static void
CurvePiece(const i64 x[4], const i64 y[4], int depth, CoCo *cc)
{
  i64 lx[4], ly[4], rx[4], ry[4];
  const i64 *p[2] = {x, y};
  i64 *l[2] = {lx, ly}, *r[2] = {rx, ry};
  for (int k = 0; k < 2; k++) {
    i64 a = (p[k][0] + p[k][1]) >> 1, m = (p[k][1] + p[k][2]) >> 1, c = (p[k][2] + p[k][3]) >> 1;
    i64 b = (a + m) >> 1, d = (m + c) >> 1, mid = (b + d) >> 1;
    l[k][0] = p[k][0], l[k][1] = a, l[k][2] = b, l[k][3] = mid;
    r[k][0] = mid, r[k][1] = d, r[k][2] = c, r[k][3] = p[k][3];
  }
  if (depth == 0) {
    CocoDrawLine(Pixel16(x[0]), Pixel16(y[0]), Pixel16(lx[3]), Pixel16(ly[3]), cc);
    CocoDrawLine(Pixel16(lx[3]), Pixel16(ly[3]), Pixel16(x[3]), Pixel16(y[3]), cc);
    return;
  }
  CurvePiece(lx, ly, depth - 1, cc);
  CurvePiece(rx, ry, depth - 1, cc);
}

void
DrawBigCurve(const MVXY pointx[4], const MVXY pointy[4], CoCo *cc)
{
  if (cc == nullptr || pointx == nullptr || pointy == nullptr) return;
  i64 x[4], y[4];
  for (int k = 0; k < 4; k++) {
    x[k] = (i64)pointx[k] * 65536;
    y[k] = (i64)pointy[k] * 65536;
  }
  i64 dist = std::max(std::llabs((i64)pointx[3] - pointx[0]), std::llabs((i64)pointy[3] - pointy[0]));
  int depth = dist <= 16 ? 1 : (dist <= 32 ? 2 : 3);
  CurvePiece(x, y, depth, cc);
}

/* ---- Cells of the markup renderer ---------------------------------------------- */

void
DrawBlankNoMove(Disco *D, MVXY wid)
{
  if (D == nullptr || D->isPrinter || D->color == nullptr) return;
  DiscoFillXYWH(D, D->x, D->y, wid, D->rowhi, &D->color[1]);
}

void
DrawBlank(Disco *D, MVXY wid)
{
  if (D == nullptr) return;
  DrawBlankNoMove(D, wid);
  D->x = (MVXY)std::clamp<i64>((i64)D->x + wid, INT32_MIN, INT32_MAX);
}

void
DrawHorizontalRule(Disco *D, MVXY wid)
{
  if (D == nullptr || D->color == nullptr) return;
  MVXY w = (MVXY)std::min<i64>(wid, (i64)D->textRightX - D->x);
  if (!D->isPrinter) DiscoFillXYWH(D, D->x, D->y, w, D->rowhi, &D->color[1]);
  MVXYi barHi = D->rowhi / 128 + 1;
  DiscoFillXYWH(D, D->x + 1, D->y + (D->rowhi - D->rowhi / 128 - 1) / 2, w - 5, barHi, &D->color[0]);
}
