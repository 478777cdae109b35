/*
** ch_big.cpp: enlarged characters and shape buttons, two atoms of the markup
** renderer (ch_south) drawn larger or fancier than a character cell.
**
** An enlarged character <big zi=X row=r/n> is X drawn n rows high; the
** atom of row r draws rows (r - 1) x rowhi .. r x rowhi - 1 of it. The whole
** character is rendered from its description into an 8-bit coverage bitmap
** once per (character, width, height, hanzi font setting) and kept in a
** small cache, so the n rows of one character cost one rendering. It has a
** square and a margin of its own (RenderBig), not a character cell's; a
** character without a description is not drawn.
**
** A shape button is one of ten shapes filled with a nest of nine shrinking
** copies of itself in a colour ramp from the background through the title
** bar colours: a lit, bevelled face. The shapes are the figures of the
** built-in descriptions (triangles, diamond, square, star, circle, the
** place-of-interest sign), rasterised here from their outlines with 4 x 4
** samples a pixel. With plain-stroke hanzi or on a printer the button is
** the shape's character drawn by DrawC. The 32-bit face is kept and grown
** only when a button needs more; the last face drawn is reused as long as
** its shape, size and colours are the same.
*/
#include "draw/ch_big.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ch_err.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_drawhook.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"

/* ---- Enlarged characters ------------------------------------------------------ */

MVStatus
GetRowAndRowCount(const char *s, int *row, int *rowCount)
{
  size_t len = 0;
  const char *v = FindTagAttributeEquals(s, "row", &len);
  if (v == nullptr) return MV_NOT_OK;
  std::string t(v, std::min<size_t>(len, 20));
  char *end;
  long r = strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '/') return MV_NOT_OK;
  const char *q = end + 1;
  long n = strtol(q, &end, 10);
  if (end == q) return MV_NOT_OK;
  if (r < 1 || r > n || n > BIG_ROWS_MAX) return MV_NOT_OK;
  if (row) *row = (int)r;
  if (rowCount) *rowCount = (int)n;
  return MV_OK;
}

size_t
MatchBigTag(const char *s)
{
  size_t L = MatchTag(s, "big");
  if (L == 0 || FindTagAttributeEquals(s, "zi", nullptr) == nullptr) return 0;
  return GetRowAndRowCount(s, nullptr, nullptr) == MV_OK ? L : 0;
}

MVXYi
BigWid(Disco *D, const char *s)
{
  int r = 1, n = 1;
  if (GetRowAndRowCount(s, &r, &n) != MV_OK || n == 1) return PwidHanzi(D);
  return n * D->rowhi;
}

/* One rendered character. */
struct BigGlyph {
  ZiNum zin;
  MVXYi width, height;  /* pixels; height = rows x rowhi */
  char setting;         /* the hanzi font setting it was drawn with */
  u32 lastUse;
  uc *pixels;           /* width x height coverage bytes (MirvakAlloc), or null */
};
#define BIG_CACHE_ITEMS 8
#define BIG_CACHE_ITEM_MAX (4u << 20) /* larger characters are drawn but not kept */
static BigGlyph bigCache[BIG_CACHE_ITEMS];
static u32 bigClock, bigRenders;

void
BigForgetRenderedCharacters(void)
{
  for (BigGlyph &g : bigCache) {
    MirvakFree(g.pixels);
    g = BigGlyph{};
  }
}

u32
BigRenderCount(void)
{
  return bigRenders;
}

/* The plain strokes' thickness for a character square: thinner the more
** strokes it has, and never wider than the margin allows. */
static i32
PlainThickness(MVXYi square, MVXYi margin, size_t strokes)
{
  MVXYi div = strokes <= 14 ? 12 : strokes <= 18 ? 13 : strokes <= 20 ? 14 : strokes <= 22 ? 16 : 18;
  i32 t = square / div;
  if (t > margin - 1) t = margin - 1;
  return t < 1 ? 1 : t;
}

/* Renders zin from its description into a new width x height coverage
** buffer (the caller frees it with MirvakFree); null when the character has
** no description (nothing is drawn) or after an out-of-memory report. With
** plain-stroke hanzi the character's square leaves a margin of an eighth of
** the width on each side, and its strokes are as thick as its stroke count
** allows; otherwise the square is three quarters of the width (even) in the
** outline style, the margin half of the rest. Either way the square stands
** at (margin, margin). */
static uc *
RenderBig(ZiNum zin, MVXYi width, MVXYi height)
{
  Miaomiao *m = DrawStrokes()->newFromZinVar(zin, 0);
  size_t strokes = m ? DrawStrokes()->strokeCount(m) : 0;
  if (strokes == 0) {
    if (m) DrawStrokes()->free(m);
    return nullptr;
  }
  MVBitmap b{};
  BitmapInit(&b, 8, width, height);
  b.baseAddr = (uc *)MirvakAlloc((size_t)width * (size_t)height);
  if (b.baseAddr == nullptr) {
    DrawStrokes()->free(m);
    SorryNoMemory(1400);
    return nullptr;
  }
  MVXYi square, margin;
  i32 thickness;
  if (GetMirvakFontSettingHanzi() == 'p') {
    margin = width / 8;
    square = width - 2 * margin;
    thickness = PlainThickness(square, margin, strokes);
  } else {
    square = (width - width / 4) & ~1;
    margin = (width - square) / 2;
    thickness = -1;
  }
  DrawStrokes()->strokeMiaomiao(nullptr, m, &b, margin, margin, square, square, BodyColor(), thickness, 1);
  DrawStrokes()->free(m);
  bigRenders++;
  return b.baseAddr; /* rows are width bytes long: an 8-bit bitmap's usual row */
}

void
DrawBig(Disco *D, const char *s, MVXYi width)
{
  int r = 1, n = 1;
  size_t zlen = 0;
  const char *zi = FindTagAttributeEquals(s, "zi", &zlen);
  if (D == nullptr || zi == nullptr || width <= 0 || D->rowhi <= 0) return;
  if (GetRowAndRowCount(s, &r, &n) != MV_OK) r = n = 1;
  ZiNum zin = ZiNumber(zi);
  MVXYi height = n * D->rowhi;
  char setting = GetMirvakFontSettingHanzi();

  BigGlyph *hit = nullptr, *oldest = &bigCache[0];
  for (BigGlyph &g : bigCache) {
    if (g.pixels && g.width == width && g.height == height && g.zin == zin && g.setting == setting) hit = &g;
    if (g.lastUse < oldest->lastUse) oldest = &g;
  }
  uc *pixels = hit ? hit->pixels : RenderBig(zin, width, height);
  if (pixels == nullptr) return;
  if (hit == nullptr && (size_t)width * (size_t)height <= BIG_CACHE_ITEM_MAX) {
    MirvakFree(oldest->pixels);
    *oldest = BigGlyph{zin, width, height, setting, 0, pixels};
    hit = oldest;
  }
  if (hit) hit->lastUse = ++bigClock;
  MVBitmap slice{};
  slice.depth = 8;
  slice.width = width;
  slice.height = D->rowhi;
  slice.rowBytes = (size_t)width;
  slice.baseAddr = pixels + (size_t)(r - 1) * (size_t)D->rowhi * (size_t)width;
  DiscoDrawGrayscaleBitmap(D, &slice, 0);
  if (hit == nullptr) MirvakFree(pixels); /* too large to keep */
}

/* ---- Shape buttons ----------------------------------------------------------- */

const char *
TriangleButtonString(void)
{
  return "\xEE\xBF\xBF";
}

MVBool
IsTriangleButton(const char *s)
{
  return s != nullptr && strncmp(s, TriangleButtonString(), 3) == 0;
}

ZiNum
TriangleButtonFigure(int shape)
{
  static const ZiNum figures[10] = {0x3007, 0x25C1, 0x25C7, 0x25B7, 0x25A1, 0x2318, 0x25B7, 0x25BD, 0x25B3, 0x25B7};
  if (shape >= 0 && shape <= 9) return figures[shape];
  /* no shape: the button's own character, which the description store
  ** draws as a triangle; without its description (no data folder) no font
  ** has that private-use character, and the triangle U+25B7 stands in */
  return DrawStrokes()->exists(0xEFFF, 0) ? 0xEFFF : 0x25B7;
}

/* The outlines of the shapes in the 128-unit design square: polygons, rings
** (circle outlines) and frames (square outlines). */
struct ShapePart {
  char kind;          /* 'p' polygon, 'o' ring, 'f' frame */
  int n;              /* points of a polygon */
  int pts[12];        /* x, y pairs; for 'o' and 'f' the box x0, y0, x1, y1 */
};
struct Shape {
  int nParts;
  ShapePart parts[5];
};
static const Shape shapes[10] = {
    {1, {{'o', 0, {10, 10, 118, 118}}}},
    {1, {{'p', 3, {128, 0, 128, 128, 0, 64}}}},
    {1, {{'p', 4, {8, 64, 64, 8, 120, 64, 64, 120}}}},
    {1, {{'p', 3, {0, 0, 0, 128, 128, 64}}}},
    {1, {{'p', 4, {0, 0, 128, 0, 128, 128, 0, 128}}}},
    {5,
     {{'o', 0, {0, 0, 50, 50}},
      {'o', 0, {78, 0, 128, 50}},
      {'o', 0, {0, 78, 50, 128}},
      {'o', 0, {78, 78, 128, 128}},
      {'f', 0, {46, 46, 82, 82}}}},
    {1, {{'p', 3, {20, 20, 20, 108, 108, 64}}}},
    {1, {{'p', 3, {0, 0, 128, 0, 64, 128}}}},
    {1, {{'p', 3, {0, 128, 128, 128, 64, 0}}}},
    {1, {{'p', 5, {0, 48, 128, 48, 20, 128, 64, 0, 108, 128}}}},
};

/* Whether design point (u, v) lies in the shape, the outlines of rings and
** frames being lineHalf design units to each side. */
static MVBool
InShape(const Shape &sh, double u, double v, double lineHalf)
{
  MVBool in = 0;
  for (int k = 0; k < sh.nParts; k++) {
    const ShapePart &p = sh.parts[k];
    if (p.kind == 'p') {
      MVBool odd = 0;
      for (int i = 0, j = p.n - 1; i < p.n; j = i++) {
        double xi = p.pts[2 * i], yi = p.pts[2 * i + 1], xj = p.pts[2 * j], yj = p.pts[2 * j + 1];
        if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) odd = !odd;
      }
      in |= odd;
    } else if (p.kind == 'o') {
      double cx = (p.pts[0] + p.pts[2]) / 2.0, cy = (p.pts[1] + p.pts[3]) / 2.0, R = (p.pts[2] - p.pts[0]) / 2.0;
      double d = std::hypot(u - cx, v - cy);
      in |= std::fabs(d - (R - lineHalf)) <= lineHalf;
    } else {
      MVBool inside = u >= p.pts[0] && u <= p.pts[2] && v >= p.pts[1] && v <= p.pts[3];
      MVBool inner = u > p.pts[0] + 2 * lineHalf && u < p.pts[2] - 2 * lineHalf && v > p.pts[1] + 2 * lineHalf &&
                     v < p.pts[3] - 2 * lineHalf;
      in |= inside && !inner;
    }
    if (in) return 1;
  }
  return 0;
}

/* Renders the shape into cov (w x h bytes) with the design square mapped to
** box (bx0, by0, bx1, by1) of the S-pixel square at (ox, oy). Lines of rings
** and frames are 8 design units thick, never under one pixel. */
static void
RenderShape(const Shape &sh, uc *cov, MVXYi w, MVXYi h, MVXYi ox, MVXYi oy, MVXYi S, const int box[4])
{
  double sx = (box[2] - box[0]) / 128.0, sy = (box[3] - box[1]) / 128.0;
  double pxPerUnit = S / 128.0 * std::min(sx, sy);
  double lineHalf = std::max(4.0, 0.5 / std::max(pxPerUnit, 1e-6));
  for (MVXYi y = 0; y < h; y++) {
    for (MVXYi x = 0; x < w; x++) {
      int hits = 0;
      for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 4; i++) {
          /* pixel sample -> design box units -> shape units */
          double X = ((x - ox) + (i + 0.5) / 4) * 128.0 / S, Y = ((y - oy) + (j + 0.5) / 4) * 128.0 / S;
          double u = (X - box[0]) / sx, v = (Y - box[1]) / sy;
          if (u >= 0 && u <= 128 && v >= 0 && v <= 128 && InShape(sh, u, v, lineHalf)) hits++;
        }
      }
      cov[(size_t)y * w + x] = (uc)(hits * 255 / 16);
    }
  }
}

static MirvakRGB
FromSurfacePixel(u32 p)
{
  return MV_RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

/* The kept face and what it was drawn for. */
static u32 *colorBitmap;
static size_t colorBitmapSize; /* pixels */
static struct {
  int shape;
  MVXYi wid, rowhi;
  MirvakRGB back, fore, fill;
} faceFor = {-2, 0, 0, 0, 0, 0};

static void
PaintFace(int shape, MVXYi wid, MVXYi rowhi, MirvakRGB back, MirvakRGB fore, MirvakRGB fill)
{
  const Shape &sh = shapes[shape < 0 || shape > 9 ? 3 : shape];
  MirvakRGB ramp[11];
  u32 spectrum[256];
  ramp[1] = back;
  ramp[2] = fore;
  MakeRGBSpectrum256(spectrum, fore, fill);
  static const int steps[7] = {224, 192, 160, 128, 96, 64, 32};
  for (int k = 0; k < 7; k++) ramp[3 + k] = FromSurfacePixel(spectrum[steps[k]]);
  ramp[10] = fill;
  MVXYi S = (wid * 25 / 32) & ~1;
  MVXYi ox = (wid - S) / 2, oy = (rowhi - S) / 2;
  std::vector<uc> cov((size_t)wid * rowhi);
  /* the row height's size index is 8 or less at 39 pixels and under */
  int threshold = (rowhi - 22) / 2 <= 8 ? 41 : 0;
  int box[4] = {0, 0, 128, 128};
  for (int pass = 1; pass <= 9; pass++) {
    if (pass > 1) {
      /* smaller copies move right: (8, 8, 124, 120) ... (64, 60, 96, 68) */
      box[0] += 8;
      box[1] = pass == 9 ? 60 : box[1] + 8;
      box[2] -= 4;
      box[3] = 128 - box[1];
    }
    if (S > 0) RenderShape(sh, cov.data(), wid, rowhi, ox, oy, S, box);
    MakeRGBSpectrum256(spectrum, ramp[pass + 1], ramp[pass]);
    for (size_t i = 0; i < cov.size(); i++) {
      if (pass == 1 || cov[i] > threshold) colorBitmap[i] = spectrum[cov[i]];
    }
    std::fill(cov.begin(), cov.end(), 0);
  }
}

void
DrawTriangleButton(Disco *D, MVXYi wid, const char *tag)
{
  int shape = -1;
  if (D == nullptr || wid <= 0 || D->rowhi <= 0) return;
  if (tag) {
    size_t len = 0;
    const char *v = FindTagAttributeEquals(tag, "shape", &len);
    if (v && len == 1 && v[0] >= '0' && v[0] <= '9') shape = v[0] - '0';
  }
  if (GetMirvakFontSettingHanzi() == 'p' || D->isPrinter) {
    DrawC(D, TriangleButtonFigure(shape), wid);
    return;
  }
  size_t need = (size_t)wid * (size_t)D->rowhi;
  if (colorBitmapSize < need) {
    u32 *grown = (u32 *)MirvakAlloc(need * sizeof(u32));
    if (grown == nullptr) {
      SorryNoMemory(3910);
      return;
    }
    MirvakFree(colorBitmap);
    colorBitmap = grown;
    colorBitmapSize = need;
    faceFor.shape = -2;
  }
  MirvakRGB back = D->color ? D->color[1] : BodyColor()[1];
  Yanse title = TitlebarColor();
  if (faceFor.shape != shape || faceFor.wid != wid || faceFor.rowhi != D->rowhi || faceFor.back != back ||
      faceFor.fore != title[1] || faceFor.fill != title[0]) {
    PaintFace(shape, wid, D->rowhi, back, title[1], title[0]);
    faceFor = {shape, wid, D->rowhi, back, title[1], title[0]};
  }
  MVBitmap b{};
  b.depth = 32;
  b.width = wid;
  b.height = D->rowhi;
  b.rowBytes = (size_t)wid * 4;
  b.baseAddr = (uc *)colorBitmap;
  DiscoDrawRGBBitmap(D, &b);
}
