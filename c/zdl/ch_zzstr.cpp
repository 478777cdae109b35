/*
** ch_zzstr.cpp: the stroke type table and what is read from it.
**
** strokeInfo is one constant row per stroke type: the ZDL name, the class
** among the five basic strokes, the segments the stroke's polyline walks and
** the outline builder of the outline style. The module also derives the
** control points of curved segments, the per-type changes made before a walk
** of the segments, and the stroke strings of a description (classes, names),
** walking components through the store (ch_zzkey's NewMiaomiaoFromZinVar).
*/
#include "zdl/ch_zz_int.h"

#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>

const StrokeInfo strokeInfo[ZDL_N_STROKE_TYPES] = {
    {"bad", 0, 0, "", nullptr, 0xFFFD, 0xFFFD, nullptr}, /* 0 */
    {"h", 0, 1, "h", "GetHengOutline", 0x31D0, 0x4E00, "H"}, /* 1 */
    {"t", 0, 1, "L", "GetTiOutline", 0x31C0, 0xEFFE, "T"}, /* 2 */
    {"s", 1, 1, "s", "GetShuOutline", 0x31D1, 0x4E28, "S"}, /* 3 */
    {"sg", 1, 2, "sL", "GetShuGouOutline", 0x31DA, 0x4E85, "SG"}, /* 4 */
    {"p", 2, 1, "p", "GetPieOutline", 0x31D2, 0x4E3F, "P"}, /* 5 */
    {"wp", 2, 1, "P", "GetWanPieOutline", 0x31D2, 0x4E3F, "P"}, /* 6 */
    {"sp", 2, 2, "sP", "GetShuPieOutline", 0x31D3, 0xEFA3, "SP"}, /* 7 */
    {"d", 3, 1, "d", "GetDianOutline", 0x31D4, 0x4E36, "D"}, /* 8 */
    {"n", 3, 1, "n", "GetNaOutline", 0x31CF, 0xEFFC, "N"}, /* 9 */
    {"dn", 3, 2, "dn", "GetDianNaOutline", 0x31CF, 0xEFFC, "N"}, /* 10 */
    {"pn", 3, 2, "ch", "GetPingNaOutline", 0x31CF, 0xEFFC, "N"}, /* 11 */
    {"tn", 3, 2, "Ln", "GetTiNaOutline", 0x31DD, 0x4E40, "TN"}, /* 12 */
    {"tpn", 3, 3, "Lch", "GetTiPingNaOutline", 0x31DD, 0x4E40, "TN"}, /* 13 */
    {"hz", 4, 2, "hs", "GetHengZheOutline", 0x31D5, 0x200CD, "HZ"}, /* 14 */
    {"hp", 4, 2, "hp", "GetHengPieOutline", 0x31C7, 0xE0FD, "HP"}, /* 15 */
    {"hg", 4, 2, "hL", "GetHengGouOutline", 0x31D6, 0x4E5B, "HG"}, /* 16 */
    {"sz", 4, 2, "sh", "GetShuZheOutline", 0x31D7, 0x200CA, "SZ"}, /* 17 */
    {"sw", 4, 3, "sch", "GetShuWanOutline", 0x31C4, 0xE243, "SW"}, /* 18 */
    {"st", 4, 2, "sL", "GetShuTiOutline", 0x31D9, 0x2010C, "ST"}, /* 19 */
    {"pz", 4, 2, "pL", "GetPieZheOutline", 0x31DC, 0xE23E, "PZ"}, /* 20 */
    {"pd", 4, 2, "pd", "GetPieDianOutline", 0x31DB, 0x21FE8, "PD"}, /* 21 */
    {"pg", 4, 2, "pL", "GetPieGouOutline", 0x31E2, 0xE38F, "PG"}, /* 22 */
    {"wg", 4, 3, "dPL", "GetWanGouOutline", 0x31C1, 0xE245, "WG"}, /* 23 */
    {"xg", 4, 2, "Ns", "GetXieGouOutline", 0x31C2, 0xE23C, "XG"}, /* 24 */
    {"hzz", 4, 3, "hsh", "GetHengZheZheOutline", 0x31C5, 0xE247, "HZZ"}, /* 25 */
    {"hzw", 4, 4, "hsch", "GetHengZheWanOutline", 0x31CD, 0xE24F, "HZW"}, /* 26 */
    {"hzt", 4, 3, "hsL", "GetHengZheTiOutline", 0x31CA, 0xE244, "HZT"}, /* 27 */
    {"hzg", 4, 3, "hpL", "GetHengZheGouOutline", 0x31C6, 0xE23D, "HZG"}, /* 28 */
    {"hxg", 4, 3, "hNL", "GetHengXieGouOutline", 0x31C8, 0xE23F, "HZWG"}, /* 29 */
    {"szz", 4, 3, "shs", "GetShuZheZheOutline", 0x31DE, 0x200D1, "SZZ"}, /* 30 */
    {"szp", 4, 3, "LhL", "GetSZPOutline", 0x31DE, 0x200D1, "SZZ"}, /* 31 */
    {"swg", 4, 4, "schs", "GetShuWanGouOutline", 0x31DF, 0x4E5A, "SWG"}, /* 32 */
    {"hzzz", 4, 4, "hshs", "GetHengZheZheZheOutline", 0x31CE, 0xE24B, "HZZZ"}, /* 33 */
    {"hzzp", 4, 4, "hLhp", "GetHengZheZhePieOutline", 0x31CB, 0xE248, "HZZP"}, /* 34 */
    {"hzwg", 4, 5, "hLchs", "GetHZWGOutline", 0x31C8, 0xE23F, "HZWG"}, /* 35 */
    {"hpwg", 4, 5, "hpdPL", "GetHPWGOutline", 0x31CC, 0xE24E, "HPWG"}, /* 36 */
    {"szzg", 4, 4, "shPL", "GetShuZheZheGouOutline", 0x31C9, 0xE105, "SZWG"}, /* 37 */
    {"hzzzg", 4, 5, "hLhPL", "GetHengZheZheZheGouOutline", 0x31E1, 0x2010E, "HZZZG"}, /* 38 */
    {"o", 4, 1, "cccc", nullptr, 0x31E3, 0x3007, "Q"}, /* 39 */
    {"b", 4, 1, "z", "GetBezierOutline", 0xFFFD, 0x0062, nullptr}, /* 40 */
    {"c", 4, 1, "c", "GetArcQuadrantOutline", 0xFFFD, 0x0063, nullptr}, /* 41 */
    {"bd", 4, 1, "B", nullptr, 0xFFFD, 0x0042, nullptr}, /* 42 */
    {"swz", 4, 2, "sL", "GetShuWanZuoOutline", 0x31D8, 0x200CE, "SWZ"}, /* 43 */
    {"path", 4, 1, "L", nullptr, 0xFFFD, 0x004C, nullptr}, /* 44 */
    {"bxg", 4, 4, "schs", "GetShuWanGouOutline", 0x31C3, 0xE23C, "BXG"}, /* 45 */
    {"hxwg", 4, 5, "hLchs", "GetHZWGOutline", 0x31E0, 0x4E59, "HXWG"}, /* 46 */
};

const ZiNum ftZin[5] = {0x4E00, 0x4E28, 0x4E3F, 0x4E36, 0x4E59};

/* Control-point fractions (128ths of the segment's box) of the curved letters. */
static const uc XY_N[4] = {0, 76, 24, 98};
static const uc XY_P[4] = {128, 76, 104, 98};
static const uc XY_n[4] = {22, 62, 72, 106};
static const uc XY_p[4] = {106, 60, 54, 106};
static const uc XY_b[4] = {46, 36, 4, 80};
static const uc XY_d[4] = {80, 36, 124, 80};
static const char SZPAlternateSegs[] = "Lhp";
static const char HZWGAlternateSegs[] = "hLBchs";

MVBool
StrokeTypeIsValid(StrokeType t)
{
  return t >= 1 && t < ZDL_N_STROKE_TYPES;
}

/* A bad type is reported and read as type 1. */
static StrokeType
checkedType(StrokeType t)
{
  if (StrokeTypeIsValid(t)) return t;
  SorryDatabaseFileError("MMST");
  return 1;
}

u32
MMStrokeNPoints(StrokeType t)
{
  t = checkedType(t);
  return t == STROKE_TYPE_BEZIER ? 4 : (u32)strokeInfo[t].nSegs + 1;
}

const char *
MMStrokeName(StrokeType t)
{
  return strokeInfo[checkedType(t)].name;
}

const char *
MMStrokeSegs(StrokeType t)
{
  return strokeInfo[checkedType(t)].segs;
}

/* The first type whose name is the text's first word; 0 when none. */
StrokeType
MMGetStrokeTypeFromName(const char *text)
{
  for (StrokeType t = 1; t < ZDL_N_STROKE_TYPES; t++) {
    size_t n = std::strlen(strokeInfo[t].name);
    if (std::strncmp(text, strokeInfo[t].name, n) == 0 && (text[n] == 0 || text[n] == ' ')) return t;
  }
  return 0;
}

MVBool
StrokeTypeIsPath(StrokeType t)
{
  return t == STROKE_TYPE_PATH;
}

/* ---- Walks through components ------------------------------------------- */

MVBool
ZdlPathHas(const ZdlPath *path, ZiNum zin, VarSel var)
{
  for (int i = 0; i < path->n; i++)
    if (path->zin[i] == zin && path->var[i] == var) return 1;
  return 0;
}

MVBool
ZdlPathPush(ZdlPath *path, ZiNum zin, VarSel var)
{
  if (path->n >= ZDL_PATH_MAX) return 0;
  path->zin[path->n] = zin;
  path->var[path->n] = var;
  path->n++;
  return 1;
}

void
ZdlPathStart(ZdlPath *path, const Miaomiao *mm)
{
  path->n = 0;
  ZdlPathPush(path, mm->zin, mm->var);
}

Miaomiao *
ZdlLoadComponent(const ZdlPath *path, ZiNum zin, VarSel var)
{
  if (ZdlPathHas(path, zin, var)) return nullptr;
  return NewMiaomiaoFromZinVar(zin, var);
}

/* Appends the stroke types below mm; (size_t)-1 when a component is missing
** or met again on its own path. */
static size_t
strokeTypesInner(const Miaomiao *mm, uc *types, size_t maxCount, size_t count, int depth, ZdlPath *path)
{
  if (mm->noodleCount == 0) return count;
  for (const Noodle *noo = &mm->noo; noo != nullptr && count < maxCount; noo = noo->next) {
    if (noo->isStroke) {
      types[count++] = (uc)noo->strokeType;
      continue;
    }
    if (depth + 1 >= 100 + 1) continue;  /* components below depth 100 add nothing */
    Miaomiao *comp = ZdlLoadComponent(path, noo->compZin, noo->compVar);
    if (comp == nullptr) return (size_t)-1;
    ZdlPathPush(path, noo->compZin, noo->compVar);
    count = strokeTypesInner(comp, types, maxCount, count, depth + 1, path);
    path->n--;
    FreeMiaomiao(comp);
    if (count == (size_t)-1) return count;
  }
  return count;
}

size_t
WriteStrokeTypesOfComponent(const Miaomiao *mm, uc *types, size_t maxStrokeCount, size_t strokeCount, int depth)
{
  ZdlPath path;
  ZdlPathStart(&path, mm);
  size_t n = strokeTypesInner(mm, types, maxStrokeCount, strokeCount, depth, &path);
  return n == (size_t)-1 ? 0 : n;
}

size_t
MMStrokeFiveTypesMiaomiao(const Miaomiao *mm, uc *buf, size_t maxStrokeCount)
{
  size_t n = WriteStrokeTypesOfComponent(mm, buf, maxStrokeCount, 0, 0);
  for (size_t i = 0; i < n; i++) buf[i] = strokeInfo[checkedType(buf[i])].fivetype;
  return n;
}

size_t
MMStrokeFiveTypes(ZiNum zin, VarSel var, uc *buf, size_t maxStrokeCount)
{
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return 0;
  size_t n = MMStrokeFiveTypesMiaomiao(mm, buf, maxStrokeCount);
  FreeMiaomiao(mm);
  return n;
}

void
AppendStrokeAbbrStr(Wenjian *w, ZiNum zin, VarSel var)
{
  if (w == nullptr) return;
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return;
  uc types[256];
  size_t n = WriteStrokeTypesOfComponent(mm, types, sizeof types, 0, 0);
  FreeMiaomiao(mm);
  for (size_t i = 0; i < n; i++) {
    if (!StrokeTypeIsValid(types[i])) break;
    if (i > 0) WjAppendStr(w, ",");
    WjAppendStr(w, strokeInfo[types[i]].name);
  }
}

void
MMStrokeDescription(char *buf, size_t bufSize, const Miaomiao *mm, size_t strokeNumber, MVBool verbose)
{
  uc types[256];
  size_t n = WriteStrokeTypesOfComponent(mm, types, sizeof types, 0, 0);
  if (bufSize == 0) return;
  buf[0] = 0;
  if (strokeNumber >= n) return;
  StrokeType t = checkedType(types[strokeNumber]);
  char cls[8];
  ZinToMBCZero(ftZin[strokeInfo[t].fivetype], cls);
  if (verbose)
    std::snprintf(buf, bufSize, "(%s %s)", cls, strokeInfo[t].name);
  else
    std::snprintf(buf, bufSize, "(%s)", cls);
}

/* ---- Segment geometry ---------------------------------------------------- */

void
InterpolateCurveXY(long *x, long *y, long xa, long ya, long xb, long yb, char letter)
{
  x[0] = xa, y[0] = ya, x[3] = xb, y[3] = yb;
  if (letter == 'c') {
    if ((xa < xb && ya < yb) || (xb < xa && yb < ya)) {
      x[1] = xa, y[1] = (ya + yb) / 2;
      x[2] = (xa + xb) / 2, y[2] = yb;
    } else {
      x[1] = (xa + xb) / 2, y[1] = ya;
      x[2] = xb, y[2] = (ya + yb) / 2;
    }
    return;
  }
  const uc *f;
  switch (letter) {
    case 'N': f = XY_N; break;
    case 'P': f = XY_P; break;
    case 'n': f = XY_n; break;
    case 'p': f = XY_p; break;
    case 'B': f = XY_b; break;
    case 'd': f = XY_d; break;
    default:
      SorryDatabaseFileError("segType");
      f = XY_d;
      break;
  }
  long minX = xa < xb ? xa : xb, maxX = xa < xb ? xb : xa;
  long minY = ya < yb ? ya : yb, maxY = ya < yb ? yb : ya;
  x[1] = minX + ((f[0] * (maxX - minX) + 64) >> 7);
  y[1] = minY + ((f[1] * (maxY - minY) + 64) >> 7);
  x[2] = minX + ((f[2] * (maxX - minX) + 64) >> 7);
  y[2] = minY + ((f[3] * (maxY - minY) + 64) >> 7);
}

const char *
AdjustSegsForSomeStrokeTypes(StrokeType t, const char *segs, int *nSegs, long *x, long *y)
{
  switch (t) {
    case STROKE_TYPE_DIAN:
      if (x[0] > x[1]) return "p";
      break;
    case STROKE_TYPE_SZP:
      if (!(x[1] < x[3])) return SZPAlternateSegs;
      break;
    case STROKE_TYPE_HZWG:
      if (x[1] != x[2]) {
        for (int i = 5; i >= 2; i--) x[i + 1] = x[i], y[i + 1] = y[i];
        x[2] = (x[3] * 200 + 128) / 256 + (x[1] * 56 + 128) / 256;
        y[2] = (y[3] * 154 + 128) / 256 + (y[1] * 102 + 128) / 256;
        *nSegs = 6;
        return HZWGAlternateSegs;
      }
      break;
    case STROKE_TYPE_CIRCLE: {
      long x0 = x[0], y0 = y[0], x1 = x[1], y1 = y[1];
      long mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
      long minX = x0 < x1 ? x0 : x1, maxX = x0 < x1 ? x1 : x0;
      long minY = y0 < y1 ? y0 : y1, maxY = y0 < y1 ? y1 : y0;
      const long px[5] = {mx, minX, mx, maxX, mx}, py[5] = {minY, my, maxY, my, minY};
      for (int i = 0; i < 5; i++) x[i] = px[i], y[i] = py[i];
      *nSegs = 4;
      return "cccc";
    }
    default: break;
  }
  return segs;
}
