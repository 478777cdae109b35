/*
** ch_zz.cpp: character descriptions in memory.
**
** A Miaomiao describes one character (and variant) as an ordered chain of
** Noodles: strokes with their points on the 0..128 grid, or components (other
** descriptions placed into a box). This module owns the record's lifecycle,
** the grid arithmetic and the radical-information bytes. Descriptions come
** from the store (ch_zzbin, ch_zzkey) or from ZDL text (ch_zzxml); the
** queries of ch_zzadr walk them.
**
** Invariants: the first noodle lives inside the record and every later one
** hangs from its next chain; noodleCount counts the noodles in use (0 for an
** empty description, whose embedded noodle is all zero). ready is MV_READY
** while the record may be used and MV_FREED once it has been freed.
*/
#include "zdl/ch_zz.h"

#include "base/ch_err.h"

#include <cstring>

Miaomiao *
NewEmptyMiaomiao(void)
{
  Miaomiao *mm = (Miaomiao *)MirvakAlloc(sizeof(Miaomiao));
  if (mm != nullptr) mm->ready = MV_READY;
  return mm;
}

/* Frees every noodle after the first, every path text and the radical
** information, and leaves an empty, valid description. */
void
ClearMiaomiao(Miaomiao *mm)
{
  if (!MV_CHECK_READY(mm, "ClearMiaomiao")) return;
  Noodle *noo = mm->noo.next;
  while (noo != nullptr) {
    Noodle *next = noo->next;
    MirvakFreeIfNotNull(noo->pathData);
    MirvakFree(noo);
    noo = next;
  }
  MirvakFreeIfNotNull(mm->noo.pathData);
  MirvakFreeIfNotNull(mm->radInfo);
  std::memset(mm, 0, sizeof *mm);
  mm->ready = MV_READY;
}

void
FreeMiaomiao(Miaomiao *mm)
{
  if (!MV_CHECK_READY(mm, "FreeMiaomiao")) return;
  ClearMiaomiao(mm);
  mm->ready = MV_FREED;
  MirvakFree(mm);
}

/* The next noodle to fill: the embedded one for an empty description, else a
** new zero-filled one linked at the end. Null when memory runs out (the
** description keeps what it had). */
Noodle *
AddNoodleToMiaomiao(Miaomiao *mm)
{
  if (!MV_CHECK_READY(mm, "AddNoodleToMiaomiao")) return nullptr;
  if (mm->noodleCount == 0) {
    mm->noodleCount = 1;
    return &mm->noo;
  }
  Noodle *last = &mm->noo;
  while (last->next != nullptr) last = last->next;
  Noodle *noo = (Noodle *)MirvakAlloc(sizeof(Noodle));
  if (noo == nullptr) return nullptr;
  last->next = noo;
  mm->noodleCount++;
  return noo;
}

size_t
MiaomiaoCountCoords(const Miaomiao *mm)
{
  size_t n = 0;
  if (mm->noodleCount == 0) return 0;
  for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) n += 2 * (size_t)noo->nPoints;
  return n;
}

void
MiaomiaoGetCoords(const Miaomiao *mm, XYByte *coords)
{
  if (mm->noodleCount == 0) return;
  for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) {
    std::memcpy(coords, noo->xy, 2 * (size_t)noo->nPoints);
    coords += 2 * (size_t)noo->nPoints;
  }
}

void
MiaomiaoSetCoords(Miaomiao *mm, const XYByte *coords)
{
  if (mm->noodleCount == 0) return;
  for (Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) {
    std::memcpy(noo->xy, coords, 2 * (size_t)noo->nPoints);
    coords += 2 * (size_t)noo->nPoints;
  }
}

XYByte
ClampCoordinateToZdlGrid(long x)
{
  if (x < 1) return 0;
  if (x > ZDL_GRID) return ZDL_GRID;
  return (XYByte)x;
}

void
RegularizeRectangle(XYByte *xy)
{
  XYByte t;
  if (xy[0] > xy[2]) t = xy[0], xy[0] = xy[2], xy[2] = t;
  if (xy[1] > xy[3]) t = xy[1], xy[1] = xy[3], xy[3] = t;
}

void
ScaleCoordsFromBasic(MVRect *scaled, const XYByte *xy)
{
  int x0 = xy[0] < xy[2] ? xy[0] : xy[2], x1 = xy[0] < xy[2] ? xy[2] : xy[0];
  int y0 = xy[1] < xy[3] ? xy[1] : xy[3], y1 = xy[1] < xy[3] ? xy[3] : xy[1];
  scaled->x = x0;
  scaled->y = y0;
  scaled->w = x1 - x0;
  scaled->h = y1 - y0;
}

/* Places the grid box xy into the pixel rectangle coor, each edge rounded to
** the nearest pixel; scaled may be coor itself. */
void
ScaleCoords(MVRect *scaled, const MVRect *coor, const XYByte *xy)
{
  long x0 = xy[0] < xy[2] ? xy[0] : xy[2], x1 = xy[0] < xy[2] ? xy[2] : xy[0];
  long y0 = xy[1] < xy[3] ? xy[1] : xy[3], y1 = xy[1] < xy[3] ? xy[3] : xy[1];
  MVRect c = *coor;
  scaled->x = (MVXY)(c.x + ((x0 * c.w + 64) >> 7));
  scaled->w = (MVXY)(c.x + ((x1 * c.w + 64) >> 7) - scaled->x);
  scaled->y = (MVXY)(c.y + ((y0 * c.h + 64) >> 7));
  scaled->h = (MVXY)(c.y + ((y1 * c.h + 64) >> 7) - scaled->y);
}

void
ScaleNoodle(Noodle *noo, const XYByte *xy)
{
  long x0 = xy[0] < xy[2] ? xy[0] : xy[2], x1 = xy[0] < xy[2] ? xy[2] : xy[0];
  long y0 = xy[1] < xy[3] ? xy[1] : xy[3], y1 = xy[1] < xy[3] ? xy[3] : xy[1];
  for (u32 i = 0; i < noo->nPoints && i < ZDL_MAX_POINTS; i++) {
    noo->xy[2 * i] = ClampCoordinateToZdlGrid(x0 + (((x1 - x0) * noo->xy[2 * i] + 64) >> 7));
    noo->xy[2 * i + 1] = ClampCoordinateToZdlGrid(y0 + (((y1 - y0) * noo->xy[2 * i + 1] + 64) >> 7));
  }
}

/* ---- Radical information --------------------------------------------------
** Codes: 1..151 D n (one stroke), 152..199 X n (the next n), 201..250 Z n (the
** last n), 251 Q (all), 252 n K (a further radical), 253 M (drop the
** character's own radical, only as the first byte). 0 and 254 and above end
** the bytes. */

int
RadInfoParse(const uc *bytes, size_t len, RadInfoEntry *rads, int nKnown)
{
  size_t i = 0;
  if (len > 0 && bytes[0] == 253) {
    if (nKnown == 1) nKnown = 0;
    i = 1;
  }
  for (; i < len; i++) {
    uc b = bytes[i];
    if (b == 0 || b >= 254) break;
    if (b == 252) {
      if (nKnown >= RADINFO_MAX_RADICALS || i + 1 >= len) break;
      rads[nKnown].radical = bytes[++i];
      rads[nKnown].codesAt = -1;
      nKnown++;
    } else if (b == 253) {
      continue;
    } else if (nKnown > 0 && rads[nKnown - 1].codesAt < 0) {
      rads[nKnown - 1].codesAt = (int)i;
    }
  }
  return nKnown;
}

void
GetRadStrokesFromDXZQ(const uc *codes, size_t len, uc *flags, size_t nStrokes)
{
  size_t p = 0;
  for (size_t i = 0; i < len; i++) {
    uc b = codes[i];
    if (b >= 1 && b <= 151) {
      p = (size_t)b - 1;
      if (p < nStrokes) flags[p++] = 1;
    } else if (b >= 152 && b <= 200) {
      if (p > nStrokes) break;
      size_t n = (size_t)b - 150;
      for (size_t k = 0; k < n && p < nStrokes; k++) flags[p++] = 1;
    } else if (b == 251) {
      for (size_t k = 0; k < nStrokes; k++) flags[k] = 1;
      p = nStrokes;
    } else if (b >= 201 && b <= 250) {
      size_t n = (size_t)b - 200;
      if (n > nStrokes) n = nStrokes;
      for (size_t k = nStrokes - n; k < nStrokes; k++) flags[k] = 1;
      p = nStrokes;
    } else {
      break;
    }
  }
}

const uc *
RadicalBuiltInCodes(int radical, size_t *len)
{
  static const uc z1[] = {201}, x2[] = {152}, d1z1[] = {1, 201}, x3z3[] = {153, 203}, x11[] = {161};
  const uc *codes = nullptr;
  *len = 0;
  switch (radical) {
    case 6: codes = z1, *len = sizeof z1; break;
    case 8: codes = x2, *len = sizeof x2; break;
    case 22:
    case 23: codes = d1z1, *len = sizeof d1z1; break;
    case 144: codes = x3z3, *len = sizeof x3z3; break;
    case 200: codes = x11, *len = sizeof x11; break;
    default: break;
  }
  return codes;
}

/* ---- Outline-style parameters ---------------------------------------------- */

void
MMResetRadiusFactors(MVOutlineData *od)
{
  od->radiusFactor[0] = ZDL_RADIUS_FACTOR_DEFAULT_0;
  od->radiusFactor[1] = ZDL_RADIUS_FACTOR_DEFAULT_1;
}

MVBool
MMRadiusFactorsDifferentFromDefault(const MVOutlineData *od)
{
  return od->radiusFactor[0] != ZDL_RADIUS_FACTOR_DEFAULT_0 || od->radiusFactor[1] != ZDL_RADIUS_FACTOR_DEFAULT_1;
}

void
MMChangeRadiusFactor(MVOutlineData *od, int factorNumber, int changeBy)
{
  if (factorNumber < 0 || factorNumber > 1) return;
  int max = factorNumber == 0 ? ZDL_RADIUS_FACTOR_MAX_0 : ZDL_RADIUS_FACTOR_MAX_1;
  long v = (long)od->radiusFactor[factorNumber] + changeBy;
  if (v < 1) v = 1;
  if (v > max) v = max;
  od->radiusFactor[factorNumber] = (ZdlRadiusFactor)v;
}

void
MMInitializeOutlineData(MVOutlineData *od, size_t nStrokes, MVXYi boundWidth, MVStrokeStyle style, MVBool antialias)
{
  std::memset(od, 0, sizeof *od);
  od->strokeCount = nStrokes;
  od->antialias = antialias;
  if (style == STROKE_STYLE_SONG) {
    MMResetRadiusFactors(od);
    CalculateStrokeRadii(od->radius, od->radiusFactor, boundWidth, nStrokes, antialias);
  }
}
