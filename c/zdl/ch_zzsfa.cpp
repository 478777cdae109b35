/*
** ch_zzsfa.cpp: the stroking engine.
**
** Draws a character description into a box: into a drawing context, into a
** 1-bit or 8-bit bitmap, as path text (PostScript, SVG, Metafont) appended to
** a document, or as sampled points for handwriting recognition. The walk
** (WriteComponentAZ) goes through the noodles in writing order, descending
** into components each placed in its box, maps every stroke's points from
** the 0..128 grid into the box and draws the stroke in the plain style (a
** pen line along the stroke's segments, through the pen layer of ch_draw) or
** the outline style (the type's outline from ch_zzsol, filled by FreeType).
**
** The engine keeps no state between calls. A CoCo is changed only for the
** duration of a call (box, precision, thickness, weights), except that the
** outline data's seed is left at the last stroke drawn and zero weights of
** the context and of the description's noodles read 1 afterwards. A
** description's components are outside input: the walk keeps the path of
** descriptions it is inside and treats one met again as missing.
*/
#include "zdl/ch_zz_int.h"

#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_draw.h"
#include "draw/ch_font.h"
#include "text/ch_w.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <utility>

#define ZDL_MAX_WALK_DEPTH 101
#define MAX_RECOG_POINTS 200
#define MAX_RECOG_POINTS_PER_NOODLE 189

static MVBool stopPathNoOutline, stopPathNull, stopPathFailed, stopNoBuilder, stopGraySpan;

/* ---- The context ----------------------------------------------------------- */

void
CoCoMakeHighPrecision(CoCo *cc)
{
  cc->c.x *= 64;
  cc->c.y *= 64;
  cc->c.w *= 64;
  cc->c.h *= 64;
  cc->highPrecision = 1;
}

void
MultiplyNoodleWeights(float *noodleWeight, float *contextWeight)
{
  for (int i = 0; i < 2; i++) {
    if (contextWeight[i] == 0) contextWeight[i] = 1;
    if (noodleWeight[i] == 0) noodleWeight[i] = 1;
    noodleWeight[i] *= contextWeight[i];
  }
}

/* ---- Gray spans ------------------------------------------------------------ */

void
MirvakGrayRenderSpan(int y, int count, const FT_Span *spans, void *user)
{
  const FT_Bitmap *t = (const FT_Bitmap *)user;
  int rows = (int)t->rows, width = (int)t->width;
  /* FreeType counts rows upwards; the bitmap's rows go downwards */
  if (y >= rows) return;
  if (y < 0) {
    ReallySorryGenericWarning("MirvakGrayRenderSpan", &stopGraySpan);
    return;
  }
  size_t pitch = (size_t)(t->pitch < 0 ? -t->pitch : t->pitch);
  uc *row = t->buffer + (t->pitch < 0 ? pitch * (size_t)y : pitch * (size_t)(rows - y - 1));
  for (int i = 0; i < count; i++) {
    if (spans[i].coverage == 0) continue;
    /* each span is clipped to the row: nothing lands before it or in the next */
    long x0 = spans[i].x, x1 = (long)spans[i].x + spans[i].len;
    if (x0 < 0) x0 = 0;
    if (x1 > width) x1 = width;
    for (long x = x0; x < x1; x++) {
      unsigned v = row[x] + spans[i].coverage;
      row[x] = (uc)(v > 255 ? 255 : v);
    }
  }
}

/* ---- Metafont -------------------------------------------------------------- */

static void
mfPoint(double *x, double *y, long px, long py, MVBool useNewRatio)
{
  if (useNewRatio) {
    *x = px * 0.03125;
    *y = py * 0.03125 - 0.64988;
  } else {
    *x = 0.8 + px * 0.00078125;
    *y = py * 0.00078125 + (0.8 - 1.75);
  }
}

void
WriteMetafontContour(Wenjian *w, int nPoints, const OLPoint *points, const OLFlag *flags, MVBool useNewRatio)
{
  if (w == nullptr || nPoints <= 0) return;
  double x, y, x2, y2, x3, y3;
  mfPoint(&x, &y, points[0].x, points[0].y, useNewRatio);
  WjPrintF("N", w, "xie((%.3f,%.3f)", x, y);
  for (int i = 1; i < nPoints;) {
    if (flags[i] == 2 && i + 2 < nPoints) {
      mfPoint(&x, &y, points[i].x, points[i].y, useNewRatio);
      mfPoint(&x2, &y2, points[i + 1].x, points[i + 1].y, useNewRatio);
      mfPoint(&x3, &y3, points[i + 2].x, points[i + 2].y, useNewRatio);
      WjPrintF("N", w, "..controls(%.3f,%.3f)and(%.3f,%.3f)", x, y, x2, y2);
      WjPrintF("N", w, "..(%.3f,%.3f)", x3, y3);
      i += 3;
    } else {
      mfPoint(&x, &y, points[i].x, points[i].y, useNewRatio);
      WjPrintF("N", w, "--(%.3f,%.3f)", x, y);
      i++;
    }
  }
  WjAppendWithNewline(w, "--cycle) xscaled FX yscaled FY;");
}

void
MMWriteMetafontOutlineFromFreetype(Wenjian *w, const FT_Outline *outline)
{
  int first = 0;
  for (int c = 0; c < outline->n_contours; c++) {
    int last = outline->contours[c];
    if (last < first || last >= outline->n_points) break;
    OLInfo o;
    OLInit(&o, 0, 0, 0, 0, 0);
    OLPoint rem = {(OLXY)outline->points[first].x, (OLXY)outline->points[first].y};
    OLAddP(&o, rem, 1);
    for (int i = first + 1; i <= last + 1; i++) {
      int k = i > last ? first : i;
      OLPoint P = {(OLXY)outline->points[k].x, (OLXY)outline->points[k].y};
      if (FT_CURVE_TAG(outline->tags[k]) == FT_CURVE_TAG_ON || i > last) {
        OLAddP(&o, P, 1);
        rem = P;
        continue;
      }
      int nk = i + 1 > last ? first : i + 1;
      OLPoint N = {(OLXY)outline->points[nk].x, (OLXY)outline->points[nk].y};
      OLAdd(&o, (OLXY)((2 * (i64)P.x + rem.x) / 3), (OLXY)((2 * (i64)P.y + rem.y) / 3), 2);
      if (FT_CURVE_TAG(outline->tags[nk]) == FT_CURVE_TAG_ON) {
        OLAdd(&o, (OLXY)((2 * (i64)P.x + N.x) / 3), (OLXY)((2 * (i64)P.y + N.y) / 3), 2);
      } else {
        OLPoint M = {(OLXY)(((i64)P.x + N.x) / 2), (OLXY)(((i64)P.y + N.y) / 2)};
        OLAdd(&o, (OLXY)((2 * (i64)P.x + M.x) / 3), (OLXY)((2 * (i64)P.y + M.y) / 3), 2);
        OLAddP(&o, M, 1);
        rem = M;
      }
    }
    WriteMetafontContour(w, (int)o.n, o.p, o.f, 1);
    first = last + 1;
  }
}

/* ---- One outline stroke ---------------------------------------------------- */

/* Renders the closed outline o into the context's bitmap by FreeType. */
static MVStatus
renderOutline(CoCo *cc, OLInfo *o, long shiftY)
{
  FT_Library lib;
  if (GetMirvakFreeTypeEngine(&lib) != MV_OK) return MV_NOT_OK;
  MVBitmap *b = cc->bitmap;
  /* the rasteriser that serves the bitmap's depth: grey spans add coverage to
  ** 8-bit pixels, the monochrome one sets bits of 1-bit pixels */
  MVBool gray = b->depth == 8;
  if (!gray && b->depth != 1) return MV_NOT_OK;
  if (b->baseAddr == nullptr || b->width <= 0 || b->height <= 0) return MV_NOT_OK;
  FT_Vector pts[OL_MAX_POINTS];
  char tags[OL_MAX_POINTS];
  short contour = (short)(o->n - 1);
  for (u32 i = 0; i < o->n; i++) {
    pts[i].x = o->p[i].x;
    pts[i].y = o->p[i].y + shiftY;
    tags[i] = (char)o->f[i];
  }
  FT_Outline ol;
  std::memset(&ol, 0, sizeof ol);
  ol.n_contours = 1;
  ol.n_points = (short)o->n;
  ol.points = pts;
  ol.tags = tags;
  ol.contours = &contour;
  ol.flags = FT_OUTLINE_NONE;
  if (gray) {
    ol.flags = FT_OUTLINE_HIGH_PRECISION;
    if (o->strokeType == 1) ol.flags |= FT_OUTLINE_SINGLE_PASS | FT_OUTLINE_IGNORE_DROPOUTS;
  }
  FT_Bitmap target;
  std::memset(&target, 0, sizeof target);
  target.rows = (unsigned)b->height;
  target.width = (unsigned)b->width;
  target.pitch = (int)b->rowBytes;
  target.buffer = b->baseAddr;
  target.pixel_mode = gray ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
  target.num_grays = gray ? 256 : 2;
  FT_Raster_Params params;
  std::memset(&params, 0, sizeof params);
  params.target = &target;
  params.source = &ol;
  if (gray) {
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = MirvakGrayRenderSpan;
    params.user = &target;
  }
  return FT_Outline_Render(lib, &ol, &params) == 0 ? MV_OK : MV_NOT_OK;
}

/* Traces the outline with one-pixel lines into the context's drawing context. */
static MVStatus
traceOutline(CoCo *cc, const OLInfo *o, long F)
{
  MVXY thick = cc->thickness;
  cc->thickness = 0;
  auto px = [](long X) { return (MVXY)((X + 16) >> 6); };
  auto py = [F](long Y) { return (MVXY)((F - Y) >> 6); };
  for (u32 i = 0; i + 1 < o->n;) {
    if (o->f[i + 1] == 2 && i + 3 < o->n) {
      MVXY bx[4], by[4];
      for (int k = 0; k < 4; k++) bx[k] = px(o->p[i + k].x), by[k] = py(o->p[i + k].y);
      DrawBigCurve(bx, by, cc);
      i += 3;
    } else {
      CocoDrawLine(px(o->p[i].x), py(o->p[i].y), px(o->p[i + 1].x), py(o->p[i + 1].y), cc);
      i++;
    }
  }
  cc->thickness = thick;
  return MV_OK;
}

static void
writeOutlineText(CoCo *cc, const OLInfo *o, long F)
{
  Wenjian *w = cc->outputWenjian;
  const OLPoint *p = o->p;
  u32 n = o->n;
  if (cc->outputFormat == OUTPUT_POSTSCRIPT) {
    WjPrintF("N", w, "%ld %ld moveto", (long)p[0].x, (long)p[0].y);
    for (u32 i = 1; i < n;) {
      if (o->f[i] == 2 && i + 2 < n) {
        WjPrintF("N", w, "%ld %ld %ld %ld %ld %ld curveto", (long)p[i].x, (long)p[i].y, (long)p[i + 1].x,
                 (long)p[i + 1].y, (long)p[i + 2].x, (long)p[i + 2].y);
        i += 3;
      } else {
        WjPrintF("N", w, "%ld %ld lineto", (long)p[i].x, (long)p[i].y);
        i++;
      }
    }
    WjAppendWithNewline(w, "closepath fill");
    return;
  }
  /* SVG: y flipped back downwards */
  auto X = [](OLXY v) { return v / 64.0; };
  auto Y = [F](OLXY v) { return (F - v) / 64.0; };
  WjPrintF("N", w, "<path d='M%.4f,%.4f", X(p[0].x), Y(p[0].y));
  for (u32 i = 1; i < n;) {
    if (o->f[i] == 1) {
      WjPrintF("N", w, "\tL%.4f,%.4f", X(p[i].x), Y(p[i].y));
      i++;
    } else if (o->f[i] == 0 && i + 1 < n) {
      WjPrintF("N", w, "\tQ%.4f,%.4f %.4f,%.4f", X(p[i].x), Y(p[i].y), X(p[i + 1].x), Y(p[i + 1].y));
      i += 2;
    } else if (o->f[i] == 2 && i + 2 < n) {
      WjPrintF("N", w, "\tC%.4f,%.4f %.4f,%.4f %.4f,%.4f", X(p[i].x), Y(p[i].y), X(p[i + 1].x), Y(p[i + 1].y),
               X(p[i + 2].x), Y(p[i + 2].y));
      i += 3;
    } else {
      break;
    }
  }
  WjAppendWithNewline(w, "\tz' />");
}

MVStatus
WriteOutlineStroke(CoCo *cc, const Noodle *noo, const long *x, const long *y)
{
  MVOutlineData *od = cc->outlineData;
  if (od == nullptr) return MV_NOT_OK;
  StrokeType t = noo->strokeType;
  OLXY H = od->radius[0], R = od->radius[1];
  if (noo->weight[0] != 0 && noo->weight[0] != 1) H = (OLXY)(H * noo->weight[0]);
  if (noo->weight[1] != 0 && noo->weight[1] != 1) R = (OLXY)(R * noo->weight[1]);
  OLInfo o;
  OLInit(&o, t, noo->head, noo->tail, H, R);
  long F = 2L * cc->origCoords.y + cc->origCoords.h;
  u32 np = noo->nPoints > ZDL_MAX_POINTS ? ZDL_MAX_POINTS : noo->nPoints;
  OLPoint ref[ZDL_MAX_POINTS];
  if (StrokeTypeIsPath(t)) {
    for (u32 i = 0; i < np; i++) ref[i] = {(OLXY)x[i], (OLXY)(F - y[i])};
    if (noo->pathData == nullptr) {
      ReallySorryGenericWarning("pathData NULL in WriteOutlineStroke", &stopPathNull);
      return MV_NOT_OK;
    }
    if (np < 2 || GetOutlineFromSVG_Path(&o, ref, noo->pathData) != MV_OK) {
      ReallySorryGenericWarning("GetOutlineFromSVG_Path failed in WriteOutlineStroke", &stopPathFailed);
      return MV_NOT_OK;
    }
  } else {
    for (u32 i = 0; i < np; i++) ref[i] = {(OLXY)(x[i] + 16), (OLXY)(F - y[i] + 32)};
    if (GetStrokeOutline(&o, ref, np) != MV_OK) {
      ReallySorryGenericWarning("GetStrokeOutline failed in WriteOutlineStroke", &stopNoBuilder);
      return MV_NOT_OK;
    }
  }
  MVBool empty = o.n == 0;
  if (!empty) OLAddP(&o, o.p[0], 1);
  if (cc->outputWenjian != nullptr && cc->outputFormat >= OUTPUT_POSTSCRIPT && cc->outputFormat <= OUTPUT_SVG) {
    if (empty) return MV_NOT_OK;
    if (cc->outputFormat == OUTPUT_METAFONT)
      WriteMetafontContour(cc->outputWenjian, (int)o.n, o.p, o.f, 0);
    else
      writeOutlineText(cc, &o, F);
    return MV_OK;
  }
  if (cc->bitmap != nullptr) {
    if (od != nullptr) {
      od->seedX = StrokeTypeIsPath(t) ? 0 : (MVXYi)((x[0] + 32) >> 6);
      od->seedY = StrokeTypeIsPath(t) ? 0 : (MVXYi)((y[0] + 32) >> 6);
    }
    if (empty) return MV_OK;
    /* the flip puts the box's own rows right when the box is centred in the
    ** bitmap; any other box is moved to where it was asked for */
    long shiftY = 64L * cc->bitmap->height - F;
    return renderOutline(cc, &o, shiftY);
  }
  if (empty) return MV_NOT_OK;
  return traceOutline(cc, &o, F);
}

/* ---- Recognition points ---------------------------------------------------- */

typedef struct RecogPoints {
  float x[MAX_RECOG_POINTS], y[MAX_RECOG_POINTS];
  int n;
} RecogPoints;

static void
recogAdd(RecogPoints *r, double x, double y)
{
  if (r->n >= MAX_RECOG_POINTS) return;
  r->x[r->n] = (float)x;
  r->y[r->n] = (float)y;
  r->n++;
}

/* Halves the curve by de Casteljau's midpoints down to depth 0 and outputs
** each piece's end point. */
static void
BBBezier(RecogPoints *r, const double *x, const double *y, int depth)
{
  if (depth < 0) {
    recogAdd(r, x[3], y[3]);
    return;
  }
  double lx[4], ly[4], rx[4], ry[4];
  double mx = (x[1] + x[2]) / 2, my = (y[1] + y[2]) / 2;
  lx[0] = x[0], ly[0] = y[0];
  lx[1] = (x[0] + x[1]) / 2, ly[1] = (y[0] + y[1]) / 2;
  rx[2] = (x[2] + x[3]) / 2, ry[2] = (y[2] + y[3]) / 2;
  lx[2] = (lx[1] + mx) / 2, ly[2] = (ly[1] + my) / 2;
  rx[1] = (mx + rx[2]) / 2, ry[1] = (my + ry[2]) / 2;
  lx[3] = rx[0] = (lx[2] + rx[1]) / 2, ly[3] = ry[0] = (ly[2] + ry[1]) / 2;
  rx[3] = x[3], ry[3] = y[3];
  BBBezier(r, lx, ly, depth - 1);
  BBBezier(r, rx, ry, depth - 1);
}

static void
InterpolateBezierForRecog(RecogPoints *r, const long *x, const long *y)
{
  double dx[4], dy[4];
  for (int i = 0; i < 4; i++) dx[i] = (double)x[i], dy[i] = (double)y[i];
  BBBezier(r, dx, dy, 2);
}

MVStatus
WriteRecogStroke(RecogData *rd, StrokeType t, long *x, long *y)
{
  int nSegs = strokeInfo[t].nSegs;
  const char *segs = AdjustSegsForSomeStrokeTypes(t, MMStrokeSegs(t), &nSegs, x, y);
  RecogPoints r;
  r.n = 0;
  recogAdd(&r, (double)x[0], (double)y[0]);
  int i = 0;
  for (int s = 0; s < nSegs && segs[s] != '\0'; s++) {
    if (r.n > MAX_RECOG_POINTS_PER_NOODLE) {
      SorryGenericError("MAX_RECOG_POINTS_PER_NOODLE");
      return MV_NOT_OK;
    }
    char L = segs[s];
    if (L == 'L' || L == 'h' || L == 's') {
      if (i + 1 > ZDL_MAX_POINTS) break;
      recogAdd(&r, (double)x[i + 1], (double)y[i + 1]);
      i++;
    } else if (L == 'z') {
      if (i + 3 > ZDL_MAX_POINTS) break;
      InterpolateBezierForRecog(&r, x + i, y + i);
      i += 3;
    } else {
      if (i + 1 > ZDL_MAX_POINTS) break;
      long bx[4], by[4];
      InterpolateCurveXY(bx, by, x[i], y[i], x[i + 1], y[i + 1], L);
      InterpolateBezierForRecog(&r, bx, by);
      i++;
    }
  }
  return DoRecogStroke(rd, r.x, r.y, r.n - 1);
}

/* ---- Plain strokes --------------------------------------------------------- */

static void
plainText(CoCo *cc, const char *segs, int nSegs, const long *x, const long *y)
{
  Wenjian *w = cc->outputWenjian;
  MVBool ps = cc->outputFormat == OUTPUT_POSTSCRIPT;
  if (ps)
    WjPrintF("N", w, "%ld %ld moveto", x[0], y[0]);
  else
    WjPrintF("N", w, "<path d='M%.4f,%.4f", x[0] / 64.0, y[0] / 64.0);
  int i = 0;
  for (int s = 0; s < nSegs && segs[s] != '\0'; s++) {
    char L = segs[s];
    long bx[4], by[4];
    if (L == 'h' || L == 's' || L == 'L') {
      if (i + 1 > ZDL_MAX_POINTS) break;
      if (ps)
        WjPrintF("N", w, "%ld %ld lineto", x[i + 1], y[i + 1]);
      else
        WjPrintF("N", w, "\tL%.4f,%.4f", x[i + 1] / 64.0, y[i + 1] / 64.0);
      i++;
      continue;
    }
    if (L == 'z') {
      if (i + 3 > ZDL_MAX_POINTS) break;
      for (int k = 0; k < 4; k++) bx[k] = x[i + k], by[k] = y[i + k];
      i += 3;
    } else {
      if (i + 1 > ZDL_MAX_POINTS) break;
      InterpolateCurveXY(bx, by, x[i], y[i], x[i + 1], y[i + 1], L);
      i++;
    }
    if (ps)
      WjPrintF("N", w, "%ld %ld %ld %ld %ld %ld curveto", bx[1], by[1], bx[2], by[2], bx[3], by[3]);
    else
      WjPrintF("N", w, "\tC%.4f,%.4f %.4f,%.4f %.4f,%.4f", bx[1] / 64.0, by[1] / 64.0, bx[2] / 64.0, by[2] / 64.0,
               bx[3] / 64.0, by[3] / 64.0);
  }
  WjAppendWithNewline(w, ps ? "stroke" : "\t' />");
}

static void
plainDraw(CoCo *cc, const char *segs, int nSegs, const long *x, const long *y)
{
  if (cc->outlineData != nullptr) {
    cc->outlineData->seedX = (MVXYi)x[0];
    cc->outlineData->seedY = (MVXYi)y[0];
  }
  int i = 0;
  for (int s = 0; s < nSegs && segs[s] != '\0'; s++) {
    char L = segs[s];
    MVXY bx[4], by[4];
    if (L == 'h' || L == 's' || L == 'L') {
      if (i + 1 > ZDL_MAX_POINTS) break;
      CocoDrawLine((MVXY)x[i], (MVXY)y[i], (MVXY)x[i + 1], (MVXY)y[i + 1], cc);
      i++;
      continue;
    }
    if (L == 'z') {
      if (i + 3 > ZDL_MAX_POINTS) break;
      for (int k = 0; k < 4; k++) bx[k] = (MVXY)x[i + k], by[k] = (MVXY)y[i + k];
      DrawBigCurve(bx, by, cc);
      i += 3;
      continue;
    }
    if (i + 1 > ZDL_MAX_POINTS) break;
    if (DrawFastCurve(L, (MVXY)x[i], (MVXY)y[i], (MVXY)x[i + 1], (MVXY)y[i + 1], cc) != MV_OK) {
      long lx[4], ly[4];
      InterpolateCurveXY(lx, ly, x[i], y[i], x[i + 1], y[i + 1], L);
      for (int k = 0; k < 4; k++) bx[k] = (MVXY)lx[k], by[k] = (MVXY)ly[k];
      DrawBigCurve(bx, by, cc);
    }
    i++;
  }
}

/* ---- One stroke ------------------------------------------------------------- */

static MVStatus
writeCircleOutline(CoCo *cc, long *x, long *y)
{
  int nSegs = 4;
  AdjustSegsForSomeStrokeTypes(STROKE_TYPE_CIRCLE, "cccc", &nSegs, x, y);
  for (int q = 0; q < 4; q++) {
    Noodle quarter;
    std::memset(&quarter, 0, sizeof quarter);
    quarter.isStroke = 1;
    quarter.nPoints = 2;
    quarter.strokeType = 41;
    long qx[2] = {x[q], x[q + 1]}, qy[2] = {y[q], y[q + 1]};
    if (WriteOutlineStroke(cc, &quarter, qx, qy) != MV_OK) return MV_NOT_OK;
  }
  if (cc->outlineData != nullptr) {
    /* x[0], y[0] is the top point: mid x, min y */
    cc->outlineData->seedX = (MVXYi)((x[0] + 32) >> 6);
    cc->outlineData->seedY = (MVXYi)((y[0] + 32) >> 6);
  }
  return MV_OK;
}

static MVStatus
writeStroke(CoCo *cc, Noodle *noo)
{
  MVBool recog = cc->recogData != nullptr;
  if (!recog) MultiplyNoodleWeights(noo->weight, cc->weight);
  StrokeType t = noo->strokeType;
  if (t == 0 || t >= ZDL_N_STROKE_TYPES) {
    SorryDatabaseFileError("MM strokeType");
    return MV_NOT_OK;
  }
  /* one spare point: a type may gain a point when its segments are adjusted */
  long x[ZDL_MAX_POINTS + 2] = {0}, y[ZDL_MAX_POINTS + 2] = {0};
  u32 np = noo->nPoints > ZDL_MAX_POINTS ? ZDL_MAX_POINTS : noo->nPoints;
  MVBool song = cc->style == STROKE_STYLE_SONG;
  /* a path stroke is always an outline, so it keeps 1/64 units in the plain
  ** style too: in pixels it would be filled 64 times too small */
  MVBool outlineUnits = song || StrokeTypeIsPath(t);
  for (u32 i = 0; i < np; i++) {
    i64 vx = (((i64)noo->xy[2 * i] * cc->c.w + 64) >> 7) + cc->c.x;
    i64 vy = (((i64)noo->xy[2 * i + 1] * cc->c.h + 64) >> 7) + cc->c.y;
    if (!recog) {
      if (outlineUnits) {
        vx = (vx + 32) & ~(i64)63;
        vy = (vy + 32) & ~(i64)63;
      } else if (cc->outputWenjian == nullptr) {
        vx = (vx + 32) >> 6;
        vy = (vy + 32) >> 6;
      }
    }
    x[i] = (long)vx;
    y[i] = (long)vy;
  }
  if (recog) return WriteRecogStroke(cc->recogData, t, x, y);
  if (song) {
    if (t == STROKE_TYPE_CIRCLE) return writeCircleOutline(cc, x, y);
    return WriteOutlineStroke(cc, noo, x, y);
  }
  if (StrokeTypeIsPath(t)) {
    if (cc->outlineData == nullptr) {
      ReallySorryGenericWarning("outlineData NULL in WriteStroke, for StrokeTypeIsPath", &stopPathNoOutline);
      return MV_NOT_OK;
    }
    WriteOutlineStroke(cc, noo, x, y);
    return MV_OK;
  }
  int nSegs = strokeInfo[t].nSegs;
  const char *segs = AdjustSegsForSomeStrokeTypes(t, MMStrokeSegs(t), &nSegs, x, y);
  MVBool text = cc->outputWenjian != nullptr &&
                (cc->outputFormat >= OUTPUT_POSTSCRIPT && cc->outputFormat <= OUTPUT_NATIVE);
  if (!text) {
    plainDraw(cc, segs, nSegs, x, y);
  } else if (cc->outputFormat == OUTPUT_POSTSCRIPT || cc->outputFormat == OUTPUT_SVG) {
    plainText(cc, segs, nSegs, x, y);
  }
  return MV_OK;
}

/* ---- The walk --------------------------------------------------------------- */

static MVStatus
walkComponent(Miaomiao *mm, CoCo *cc, MVBool allStrokes, size_t A, size_t Z, ZdlPath *path, int depth)
{
  if (depth >= ZDL_MAX_WALK_DEPTH) {
    SorryDatabaseFileError("Recursion too deep in WriteComponentAZ");
    return MV_NOT_OK;
  }
  MVStatus status = MV_OK;
  size_t done = 0;
  Miaomiao *comp = nullptr;
  MVBool recog = cc->recogData != nullptr;
  Noodle *noo = mm->noodleCount > 0 ? &mm->noo : nullptr;
  for (; noo != nullptr; noo = noo->next) {
    size_t count = 1;
    if (!noo->isStroke) {
      if (comp != nullptr) FreeMiaomiao(comp);
      comp = ZdlLoadComponent(path, noo->compZin, noo->compVar);
      if (comp == nullptr) {
        status = MV_NOT_OK;
        break;
      }
    }
    if (!allStrokes) {
      if (!noo->isStroke) {
        count = GetStrokeCountFromMiaomiao(comp);
        /* a component without strokes (or with a missing part) stops the
        ** walk: the strokes after it cannot be numbered */
        if (count == 0) {
          status = MV_NOT_OK;
          break;
        }
      }
      if (A >= done + count) {
        done += count;
        if (Z < done) break;
        continue;
      }
    }
    if (!noo->isStroke) {
      MVRect saved = cc->c;
      float savedWeight[2] = {cc->weight[0], cc->weight[1]};
      ScaleCoords(&cc->c, &saved, noo->xy);
      if (!recog) {
        MultiplyNoodleWeights(noo->weight, cc->weight);
        cc->weight[0] = noo->weight[0];
        cc->weight[1] = noo->weight[1];
      }
      MVBool pushed = ZdlPathPush(path, noo->compZin, noo->compVar);
      MVStatus st = pushed ? walkComponent(comp, cc, allStrokes, A > done ? A - done : 0, Z > done ? Z - done : 0,
                                           path, depth + 1)
                           : MV_NOT_OK;
      if (pushed) path->n--;
      cc->c = saved;
      if (!recog) cc->weight[0] = savedWeight[0], cc->weight[1] = savedWeight[1];
      if (st != MV_OK) {
        status = st;
        break;
      }
    } else if (writeStroke(cc, noo) != MV_OK) {
      status = MV_NOT_OK;
      break;
    }
    if (!allStrokes) {
      done += count;
      if (Z < done) break;
    }
  }
  if (comp != nullptr) FreeMiaomiao(comp);
  return status;
}

MVStatus
WriteComponentAZ(Miaomiao *mm, CoCo *cc, MVBool allStrokes, size_t A, size_t Z)
{
  if (!MV_CHECK_READY(mm, "WriteComponentAZ")) return MV_ERR_PARAM;
  ZdlPath path;
  ZdlPathStart(&path, mm);
  return walkComponent(mm, cc, allStrokes, A, Z, &path, 0);
}

MVStatus
StrokeMiaomiaoAZ(Miaomiao *mm, CoCo *cc, MVBool allStrokes, size_t A, size_t Z, MVBool fixMargin)
{
  if (!MV_CHECK_READY(mm, "StrokeMiaomiaoAZ")) return MV_ERR_PARAM;
  MVRect saved = cc->c;
  MVBool savedPrecision = cc->highPrecision;
  if (!cc->highPrecision) CoCoMakeHighPrecision(cc);
  if (fixMargin) {
    MVXY m = cc->outlineData != nullptr ? 2 * cc->outlineData->radius[1]
                                        : (cc->thickness != 0 ? cc->thickness : 1) * 64;
    cc->c.x += m;
    cc->c.y += m;
    cc->c.w -= 2 * m;
    cc->c.h -= 2 * m;
  }
  cc->origCoords = cc->c;
  if (mm->scaled) {
    const XYByte *s = mm->scalexy;
    MVBool fullBox = ZinIsPUACJK(mm->zin) && s[0] == 30 && s[1] == 30 && s[2] == 98 && s[3] == 98;
    if (!fullBox) ScaleCoords(&cc->c, &cc->origCoords, mm->scalexy);
  }
  MVStatus st = WriteComponentAZ(mm, cc, allStrokes, A, Z);
  cc->c = saved;
  cc->highPrecision = savedPrecision;
  return st;
}

/* ---- Entry points ------------------------------------------------------------ */

/* Thickens a 1-bit drawing by one pixel to the right and one down, over rows
** y to y + hi + 1, kept inside the bitmap's rows. */
static void
thickenBitmap(MVBitmap *b, MVXY y, MVXY hi)
{
  if (b->depth != 1 || b->baseAddr == nullptr) return;
  long first = y < 0 ? 0 : y, lastSrc = (long)y + hi, lastRow = (long)y + hi + 1;
  if (lastRow > b->height - 1) lastRow = b->height - 1;
  if (lastSrc > lastRow - 1) lastSrc = lastRow - 1;
  size_t rb = b->rowBytes;
  for (long r = lastSrc; r >= first; r--) {
    uc *src = b->baseAddr + (size_t)r * rb, *dst = src + rb;
    for (size_t k = rb; k-- > 0;) dst[k] |= src[k];
  }
  for (long r = first; r <= lastRow; r++) {
    uc *row = b->baseAddr + (size_t)r * rb;
    unsigned carry = 0;
    for (size_t k = 0; k < rb; k++) {
      uc v = row[k];
      row[k] = (uc)(v | (v >> 1) | (carry << 7));
      carry = v & 1;
    }
  }
}

MVStatus
StrokeThisMiaomiao(Disco *d, Miaomiao *m, MVBitmap *b, MVXY x, MVXY y, MVXY wid, MVXY hi, Yanse color,
                   int32_t thickness, MVBool antialias)
{
  if (wid <= 0 || hi <= 0 || m == nullptr) return MV_NOT_OK;
  size_t strokes = GetStrokeCountFromMiaomiao(m);
  if (strokes == 0) return MV_NOT_OK;
  CoCo cc;
  MVOutlineData od;
  std::memset(&cc, 0, sizeof cc);
  MVBool thicken = 0;
  cc.disco = d;
  cc.c = {x, y, wid, hi};
  cc.bitmap = b;
  cc.color = color;
  cc.style = STROKE_STYLE_PLAIN;
  if (thickness == -1) {
    cc.style = STROKE_STYLE_SONG;
    cc.thickness = 0;
  } else if (thickness == -2) {
    cc.thickness = 2;
  } else if (thickness == 2 && b != nullptr && b->depth == 1) {
    cc.thickness = 1;
    thicken = 1;
  } else {
    cc.thickness = thickness;
  }
  MMInitializeOutlineData(&od, strokes, wid, cc.style, antialias);
  cc.outlineData = &od;
  MVStatus st = StrokeMiaomiaoAZ(m, &cc, 1, 0, 0, 0);
  if (thicken) thickenBitmap(b, y, hi);
  return st;
}

MVStatus
StrokeZinVarForRecog(ZiNum zin, VarSel var, CoCo *cc)
{
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return MV_NOT_OK;
  MVStatus st = WriteComponentAZ(mm, cc, 1, 0, 0);
  FreeMiaomiao(mm);
  return st;
}

MVStatus
StrokeMiaomiaoText(Miaomiao *mm, Wenjian *w, int format, MVBool plainStyle, int32_t thickness, MVOutlineData *od,
                   MVBool fixMargin)
{
  if (w == nullptr) return MV_ERR_PARAM;
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.c = {0, 0, 8192, 8192};
  cc.highPrecision = 1;
  cc.outputWenjian = w;
  cc.outputFormat = (ZdlOutputType)format;
  cc.style = plainStyle ? STROKE_STYLE_PLAIN : STROKE_STYLE_SONG;
  cc.thickness = plainStyle ? thickness : 0;
  cc.outlineData = od;
  return StrokeMiaomiaoAZ(mm, &cc, 1, 0, 0, fixMargin);
}

MVStatus
StrokeMiaomiaoRangeInBitmap(Miaomiao *mm, MVBitmap *b, MVXY x, MVXY y, MVXY side, MVBool outline,
                            int32_t thickness, MVBool antialias, size_t first, size_t last)
{
  if (b == nullptr || side <= 0) return MV_NOT_OK;
  size_t strokes = GetStrokeCountFromMiaomiao(mm);
  if (strokes == 0) return MV_NOT_OK;
  CoCo cc;
  MVOutlineData od;
  std::memset(&cc, 0, sizeof cc);
  cc.c = {x, y, side, side};
  cc.bitmap = b;
  cc.style = outline ? STROKE_STYLE_SONG : STROKE_STYLE_PLAIN;
  cc.thickness = outline ? 0 : thickness;
  MMInitializeOutlineData(&od, strokes, side, cc.style, antialias);
  cc.outlineData = &od;
  return StrokeMiaomiaoAZ(mm, &cc, 0, first, last, 1);
}

/* ---- Fast curves -------------------------------------------------------------
** Short curved segments of thin plain strokes in a 1-bit bitmap are walked
** as one-pixel paths from per-family tables: each entry is a bit string, one
** bit per move, 1 a diagonal move and 0 a straight one, read from the top bit
** of its first byte (bits past the entry read as 0). The four families are
** "B"/"d" (fc0), "n"/"p" (fc1), "N"/"P" (fc2) and "c" (fc3), indexed by the
** segment's extents dx and dy, 2..20; tools/gen/mkfastcurves generates them
** at build time, row by row (see FastCurveEntry). */

/* The table of a segment letter. */
static int
fastCurveTable(char letter)
{
  switch (letter) {
    case 'B':
    case 'd': return 0;
    case 'n':
    case 'p': return 1;
    case 'N':
    case 'P': return 2;
    default: return 3;
  }
}

int
FastCurveEntry(int table, int dx, int dy, const uc **bytes)
{
  if (table < 0 || table > 3 || dx < 2 || dx > 20 || dy < 2 || dy > 20) return 0;
  int r = dx - 2, c = dy - 2;
  const uc *groups = fc_row_group_size[table][r];
  /* the row's entries come in runs of one length, each run one byte longer */
  int ofs = fc_row_ofs[table][r], L = fc_row_start_nbytes[table][r], g = 0, k = groups[0];
  while (k <= c) {
    ofs += L * groups[g];
    L++;
    g++;
    k += groups[g];
  }
  ofs += (c + groups[g] - k) * L;
  *bytes = fastcurves[table] + ofs;
  return L;
}

static int
entryBit(const uc *bytes, int len, int k)
{
  if (k / 8 >= len) return 0;
  return (bytes[k / 8] >> (7 - k % 8)) & 1;
}

static int
countDiagonals(const uc *bytes, int len)
{
  static const uc nBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  int n = 0;
  for (int i = 0; i < len; i++) n += nBits[bytes[i] >> 4] + nBits[bytes[i] & 15];
  return n;
}

/* One pixel walk: side is +1 (right) or -1 (left); sidewaysFirst spends the
** straight moves sideways before going down, else down before sideways.
** While the walk is inside a 1-bit bitmap the pixels of one byte that a run
** passes are collected and written together; from the first pixel outside
** on, every pixel goes through the checked setter, so a walk leaving the
** bitmap draws only its inside part. */
static void
walkPixels(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag, int side,
           MVBool sidewaysFirst)
{
  int wide = x2 > x ? x2 - x : x - x2, tall = y2 - y;
  int spare = sidewaysFirst ? wide - nDiag : tall - nDiag;
  int moves = sidewaysFirst ? spare + tall : wide + spare;
  MVBool inside = b != nullptr && b->baseAddr != nullptr && b->depth == 1 && (size_t)b->width <= b->rowBytes * 8 &&
                  x >= 0 && x < b->width && y >= 0 && y < b->height;
  uc *row = inside ? b->baseAddr + (size_t)y * b->rowBytes : nullptr;
  uc acc = 0; /* pixels of byte x / 8 of the current row not yet written */
  for (int k = 0; k < moves; k++) {
    if (inside) acc |= (uc)(0x80 >> (x & 7));
    else BitmapSetPixel(b, x, y);
    MVXY wasX = x, wasY = y;
    if (entryBit(bytes, len, k)) {
      x += side;
      y++;
    } else if (spare > 0) {
      spare--;
      if (sidewaysFirst) x += side;
      else y++;
    } else if (sidewaysFirst) {
      y++;
    } else {
      x += side;
    }
    if (inside && (y != wasY || x < 0 || (x >> 3) != (wasX >> 3))) {
      row[wasX >> 3] |= acc;
      acc = 0;
      inside = x >= 0 && x < b->width && y < b->height;
      if (inside) row = b->baseAddr + (size_t)y * b->rowBytes;
    }
  }
  if (inside) row[x >> 3] |= (uc)(acc | (0x80 >> (x & 7)));
  else BitmapSetPixel(b, x, y);
}

void
BitmapDian(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag)
{
  walkPixels(b, x, y, x2, y2, bytes, len, nDiag, 1, 1);
}

void
BitmapBackwards(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag)
{
  walkPixels(b, x, y, x2, y2, bytes, len, nDiag, -1, 1);
}

void
BitmapPie(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag)
{
  walkPixels(b, x, y, x2, y2, bytes, len, nDiag, -1, 0);
}

void
BitmapNa(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag)
{
  walkPixels(b, x, y, x2, y2, bytes, len, nDiag, 1, 0);
}

MVStatus
DrawFastCurve(char letter, MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc)
{
  if (cc->thickness > 1) return MV_NOT_OK;
  if ((i64)xa - xb > 20 || (i64)xb - xa > 20 || (i64)ya - yb > 20 || (i64)yb - ya > 20) return MV_NOT_OK;
  /* the walk always goes downwards between the segment's own ends */
  if (letter == 'c') {
    if (yb < ya) {
      letter = xa < xb ? '2' : '3';
      std::swap(xa, xb);
      std::swap(ya, yb);
    } else if (xb < xa) {
      letter = '4';
    }
  } else if (yb < ya) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  int dx = xa > xb ? xa - xb : xb - xa, dy = yb - ya;
  MVBool flatFirst = letter == 'B' || letter == '3' || letter == '4' || letter == 'd';
  if (dx == 0 || dy == 0) {
    CocoDrawLine(xa, ya, xb, yb, cc);
    return MV_OK;
  }
  if (dx == 1) {
    if (dy == 1) {
      DrawPixel(xa, ya, cc);
      DrawPixel(xb, yb, cc);
    } else if (flatFirst) {
      DrawPixel(xa, ya, cc);
      CocoDrawLine(xb, ya + 1, xb, yb, cc);
    } else {
      CocoDrawLine(xa, ya, xa, yb - 1, cc);
      DrawPixel(xb, yb, cc);
    }
    return MV_OK;
  }
  if (dy == 1) {
    MVXY step = xa < xb ? 1 : -1;
    if (flatFirst) {
      CocoDrawLine(xa, ya, xb - step, ya, cc);
      DrawPixel(xb, yb, cc);
    } else {
      DrawPixel(xa, ya, cc);
      CocoDrawLine(xa + step, yb, xb, yb, cc);
    }
    return MV_OK;
  }
  const uc *bytes;
  MVBool swapped = letter == '3' || letter == '4';
  int len = FastCurveEntry(fastCurveTable(letter), swapped ? dy : dx, swapped ? dx : dy, &bytes);
  if (len == 0 || cc->bitmap == nullptr || cc->bitmap->depth != 1) return MV_NOT_OK;
  int nDiag = countDiagonals(bytes, len);
  MVBool right = xb > xa;
  switch (letter) {
    case 'N':
    case 'n':
    case 'c':
      if (!right) return MV_NOT_OK;
      BitmapNa(cc->bitmap, xa, ya, xb, yb, bytes, len, nDiag);
      return MV_OK;
    case 'P':
    case 'p':
    case '2':
      if (right) return MV_NOT_OK;
      BitmapPie(cc->bitmap, xa, ya, xb, yb, bytes, len, nDiag);
      return MV_OK;
    case 'B':
    case '4':
      if (right) return MV_NOT_OK;
      BitmapBackwards(cc->bitmap, xa, ya, xb, yb, bytes, len, nDiag);
      return MV_OK;
    case 'd':
    case '3':
      if (!right) return MV_NOT_OK;
      BitmapDian(cc->bitmap, xa, ya, xb, yb, bytes, len, nDiag);
      return MV_OK;
    default: return MV_NOT_OK;
  }
}
