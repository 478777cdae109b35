/*
** ch_bitmap.cpp: in-memory bitmaps.
**
** MVBitmap is the one in-memory raster of the program: glyphs from the font
** modules, stroke-drawn characters from the pen layer (ch_draw), button faces,
** pictures and handwriting all pass through it, and a drawing context
** (ch_disco) can draw into one. A bitmap is a plain record over a pixel
** buffer with an explicit depth of 1, 8 or 32 bits and a size_t row length,
** so rows of any width work (a 32-bit row of 8,192 pixels is 32,768 bytes).
**
** Invariant every call here keeps: no read or write leaves the rows of the
** bitmap, whatever coordinates it is handed. Bits of a 1-bit row past the
** width (the padding) are never set by these calls.
*/
#include "draw/ch_bitmap.h"

#include <cstring>

#include "base/ch_err.h"

/* Most significant bit first: pixel x of a 1-bit row is bit 0x80 >> (x & 7). */
#define BIT_OF(x) ((uc)(0x80u >> ((x) & 7)))


/* Whether rowBytes holds width pixels of the bitmap's depth. */
static MVBool
RowsHoldWidth(i32 depth, MVXYi width, size_t rowBytes)
{
  size_t need = 0;
  if (depth == 1) need = ((size_t)width + 7) / 8;
  else if (depth == 8) need = (size_t)width;
  else if (depth == 32) need = (size_t)width * 4;
  else return 0;
  return rowBytes >= need;
}

MVBool
BitmapIsValid(const MVBitmap *b)
{
  return b != nullptr && b->baseAddr != nullptr && b->width > 0 && b->height > 0 &&
         RowsHoldWidth(b->depth, b->width, b->rowBytes);
}

static MVBool
BitmapUsable(const MVBitmap *b, i32 depth)
{
  return BitmapIsValid(b) && b->depth == depth;
}

size_t
BitmapRowBytesFor(i32 depth, MVXYi width)
{
  size_t n = 0;
  if (width <= 0) return 0;
  if (depth == 1) n = (((size_t)width + 15) / 8) & ~(size_t)1;
  else if (depth == 8) n = (size_t)width;
  else if (depth == 32) n = (size_t)width * 4;
  return n;
}

void
BitmapSetWidthHeight(MVBitmap *b, MVXYi width, MVXYi height)
{
  b->width = width;
  b->height = height;
}

void
BitmapSetRowBytes(MVBitmap *b, size_t rowBytes)
{
  b->rowBytes = rowBytes;
}

void
BitmapSetDepth(MVBitmap *b, i32 depth)
{
  b->depth = depth;
}

void
BitmapInit(MVBitmap *b, i32 depth, MVXYi width, MVXYi height)
{
  b->depth = depth;
  b->width = width;
  b->height = height;
  b->rowBytes = BitmapRowBytesFor(depth, width);
}

MVStatus
BitmapAllocatePixels(MVBitmap *b)
{
  MVStatus st = MV_OK;
  if (b == nullptr || b->width <= 0 || b->height <= 0 || b->rowBytes == 0 ||
      !RowsHoldWidth(b->depth, b->width, b->rowBytes)) {
    st = MV_ERR_PARAM;
  } else if ((b->baseAddr = (uc *)MirvakAlloc(b->rowBytes * (size_t)b->height)) == nullptr) {
    SorryNoMemory(2720);
    st = MV_ERR_MEM_FULL;
  }
  return st;
}

void
BitmapFreePixels(MVBitmap *b)
{
  if (b == nullptr || b->baseAddr == nullptr) return;
  MirvakFree(b->baseAddr);
  b->baseAddr = nullptr;
}

void
BitmapClear(MVBitmap *b)
{
  if (b == nullptr || b->baseAddr == nullptr || b->height <= 0) return;
  memset(b->baseAddr, 0, b->rowBytes * (size_t)b->height);
}

MVBool
XYIsInBitmap(MVXYi x, MVXYi y, const MVBitmap *b)
{
  return b != nullptr && x >= 0 && x < b->width && y >= 0 && y < b->height;
}

/* Whether the pixel of any depth at (x, y), known inside, is ink. */
static inline MVBool
IsInk(const MVBitmap *b, MVXYi x, MVXYi y)
{
  const uc *row = b->baseAddr + (size_t)y * b->rowBytes;
  if (b->depth == 1) return (row[x >> 3] & BIT_OF(x)) != 0;
  if (b->depth == 8) return row[x] != 0;
  return ((const u32 *)(const void *)row)[x] != 0;
}

/* ---- 1-bit and 8-bit pixels -------------------------------------------- */

void
BitmapSetPixel(MVBitmap *b, MVXYi x, MVXYi y)
{
  if (!BitmapUsable(b, 1) || !XYIsInBitmap(x, y, b)) return;
  b->baseAddr[(size_t)y * b->rowBytes + (size_t)(x >> 3)] |= BIT_OF(x);
}

void
BitmapClearPixel(MVBitmap *b, MVXYi x, MVXYi y)
{
  if (!BitmapUsable(b, 1) || !XYIsInBitmap(x, y, b)) return;
  b->baseAddr[(size_t)y * b->rowBytes + (size_t)(x >> 3)] &= (uc)~BIT_OF(x);
}

int
BitmapReadPixel(const MVBitmap *b, MVXYi x, MVXYi y)
{
  if (!BitmapUsable(b, 1) || !XYIsInBitmap(x, y, b)) return 0;
  return (b->baseAddr[(size_t)y * b->rowBytes + (size_t)(x >> 3)] & BIT_OF(x)) != 0;
}

int
BitmapReadAndClearPixel(MVBitmap *b, MVXYi x, MVXYi y)
{
  int was = BitmapReadPixel(b, x, y);
  if (was) BitmapClearPixel(b, x, y);
  return was;
}

/* Counts the ink of a bitmap of that depth; the first in row order goes to
** *firstX, *firstY. */
static ul
CountInk(const MVBitmap *b, i32 depth, MVXYi *firstX, MVXYi *firstY)
{
  ul n = 0;
  if (!BitmapUsable(b, depth)) return 0;
  for (MVXYi y = 0; y < b->height; y++) {
    for (MVXYi x = 0; x < b->width; x++) {
      if (!IsInk(b, x, y)) continue;
      if (n++ == 0) {
        if (firstX) *firstX = x;
        if (firstY) *firstY = y;
      }
    }
  }
  return n;
}

ul
BitmapCountPixels(const MVBitmap *b, MVXYi *firstX, MVXYi *firstY)
{
  return CountInk(b, 1, firstX, firstY);
}

uc
GrayscaleBitmapReadPixel(const MVBitmap *b, MVXYi x, MVXYi y)
{
  if (!BitmapUsable(b, 8) || !XYIsInBitmap(x, y, b)) return 0;
  return b->baseAddr[(size_t)y * b->rowBytes + (size_t)x];
}

void
GrayscaleBitmapSetPixel(MVBitmap *b, MVXYi x, MVXYi y, uc value)
{
  if (!BitmapUsable(b, 8) || !XYIsInBitmap(x, y, b)) return;
  b->baseAddr[(size_t)y * b->rowBytes + (size_t)x] = value;
}

uc
GrayscaleBitmapReadAndClearPixel(MVBitmap *b, MVXYi x, MVXYi y)
{
  uc v = GrayscaleBitmapReadPixel(b, x, y);
  if (v) GrayscaleBitmapSetPixel(b, x, y, 0);
  return v;
}

ul
GrayscaleBitmapCountPixels(const MVBitmap *b, MVXYi *firstX, MVXYi *firstY)
{
  return CountInk(b, 8, firstX, firstY);
}

/* ---- Lines ---------------------------------------------------------------- */

/* Puts ink at (x, y), known to be inside. */
static inline void
PutInk(MVBitmap *b, MVXYi x, MVXYi y)
{
  uc *row = b->baseAddr + (size_t)y * b->rowBytes;
  if (b->depth == 1) row[x >> 3] |= BIT_OF(x);
  else if (b->depth == 8) row[x] = 255;
  else ((u32 *)(void *)row)[x] = 0x00FFFFFFu;
}

static MVXYi
Clamp(MVXYi v, MVXYi lo, MVXYi hi)
{
  return v < lo ? lo : (v > hi ? hi : v);
}

/* Sets the bits of a 1-bit row from x0 to x1 inclusive, whole bytes between
** the partial first and last bytes. */
static void
SetBitRun(uc *row, MVXYi x0, MVXYi x1)
{
  size_t b0 = (size_t)(x0 >> 3), b1 = (size_t)(x1 >> 3);
  uc first = (uc)(0xFFu >> (x0 & 7)), last = (uc)(0xFFu << (7 - (x1 & 7)));
  if (b0 == b1) {
    row[b0] |= (uc)(first & last);
    return;
  }
  row[b0] |= first;
  if (b1 > b0 + 1) memset(row + b0 + 1, 0xFF, b1 - b0 - 1);
  row[b1] |= last;
}

void
BitmapDrawLine(MVBitmap *b, MVXYi xa, MVXYi ya, MVXYi xb, MVXYi yb)
{
  if (!BitmapIsValid(b)) return;
  xa = Clamp(xa, 0, b->width - 1);
  xb = Clamp(xb, 0, b->width - 1);
  ya = Clamp(ya, 0, b->height - 1);
  yb = Clamp(yb, 0, b->height - 1);
  if (ya == yb && b->depth == 1) {
    SetBitRun(b->baseAddr + (size_t)ya * b->rowBytes, xa < xb ? xa : xb, xa < xb ? xb : xa);
    return;
  }
  /* Bresenham along the longer axis; both ends included. */
  MVXYi dx = xb > xa ? xb - xa : xa - xb, dy = yb > ya ? yb - ya : ya - yb;
  MVXYi sx = xb > xa ? 1 : -1, sy = yb > ya ? 1 : -1;
  MVXYi err = dx - dy;
  for (;;) {
    PutInk(b, xa, ya);
    if (xa == xb && ya == yb) break;
    MVXYi e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      xa += sx;
    }
    if (e2 < dx) {
      err += dx;
      ya += sy;
    }
  }
}

/* ---- Copying ---------------------------------------------------------------- */

/* ORs one 1-bit source row, its first sx pixels skipped and n pixels taken,
** into a 1-bit destination row at pixel dx (0 <= dx, dx + n <= width).
** Source bits beyond the n pixels are masked off, so the destination's
** padding stays clear. */
static void
OrBitRow(uc *dst, MVXYi dx, const uc *src, MVXYi sx, MVXYi n)
{
  if ((sx & 7) == 0) {
    const uc *s = src + (sx >> 3);
    int shift = dx & 7;
    uc *d = dst + (dx >> 3);
    MVXYi whole = n >> 3, rest = n & 7;
    for (MVXYi i = 0; i < whole; i++) {
      d[i] |= (uc)(s[i] >> shift);
      if (shift) d[i + 1] |= (uc)(s[i] << (8 - shift));
    }
    if (rest) {
      uc v = (uc)(s[whole] & (uc)(0xFFu << (8 - rest)));
      d[whole] |= (uc)(v >> shift);
      if (shift && shift + rest > 8) d[whole + 1] |= (uc)(v << (8 - shift));
    }
    return;
  }
  for (MVXYi i = 0; i < n; i++) {
    if (src[(sx + i) >> 3] & BIT_OF(sx + i)) dst[(dx + i) >> 3] |= BIT_OF(dx + i);
  }
}

void
DrawBitmapIntoBitmap(MVBitmap *dst, const MVBitmap *src, MVXYi x, MVXYi y)
{
  if (!BitmapIsValid(dst) || !BitmapIsValid(src)) return;
  /* The part of src that lands inside dst, in 64 bits so that no sum wraps. */
  i64 x0 = x < 0 ? -(i64)x : 0, y0 = y < 0 ? -(i64)y : 0;
  i64 x1 = src->width, y1 = src->height;
  if ((i64)x + x1 > dst->width) x1 = (i64)dst->width - x;
  if ((i64)y + y1 > dst->height) y1 = (i64)dst->height - y;
  if (x0 >= x1 || y0 >= y1) return;
  MVXYi n = (MVXYi)(x1 - x0);
  for (i64 r = y0; r < y1; r++) {
    const uc *s = src->baseAddr + (size_t)r * src->rowBytes;
    uc *d = dst->baseAddr + (size_t)(r + y) * dst->rowBytes;
    MVXYi sx = (MVXYi)x0, dx = (MVXYi)(x0 + x);
    if (dst->depth == 1 && src->depth == 1) {
      OrBitRow(d, dx, s, sx, n);
    } else if (dst->depth == src->depth && dst->depth == 8) {
      memcpy(d + dx, s + sx, (size_t)n);
    } else if (dst->depth == src->depth && dst->depth == 32) {
      memcpy(d + (size_t)dx * 4, s + (size_t)sx * 4, (size_t)n * 4);
    } else {
      for (MVXYi i = 0; i < n; i++) {
        if (IsInk(src, sx + i, (MVXYi)r)) PutInk(dst, dx + i, (MVXYi)(r + y));
      }
    }
  }
}

/* ---- Comparing and doubling ------------------------------------------------ */

double
BitmapCompare(const MVBitmap *b, const MVBitmap *b2)
{
  u64 total = 0, matches = 0;
  if (!BitmapIsValid(b) || !BitmapIsValid(b2)) return 0.0;
  if (b->width != b2->width || b->height != b2->height || b->depth != b2->depth) return 0.0;
  for (MVXYi y = 0; y < b->height; y++) {
    const uc *r1 = b->baseAddr + (size_t)y * b->rowBytes, *r2 = b2->baseAddr + (size_t)y * b2->rowBytes;
    for (MVXYi x = 0; x < b->width; x++) {
      u32 v1, v2;
      if (b->depth == 1) {
        v1 = (r1[x >> 3] & BIT_OF(x)) != 0;
        v2 = (r2[x >> 3] & BIT_OF(x)) != 0;
      } else if (b->depth == 8) {
        v1 = r1[x];
        v2 = r2[x];
      } else {
        v1 = ((const u32 *)(const void *)r1)[x];
        v2 = ((const u32 *)(const void *)r2)[x];
      }
      total += (v1 != 0) + (v2 != 0);
      if (v1 != 0 && v1 == v2) matches += 2;
    }
  }
  /* Two bitmaps without any ink are alike. */
  return total == 0 ? 100.0 : 100.0 * (double)matches / (double)total;
}

/* Each half-byte of a 1-bit row becomes a byte with every bit doubled. */
static const uc doubledNibble[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                     0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};

MVStatus
MagnifyBitmap2X(MVBitmap *b)
{
  MVStatus st = MV_OK;
  if (!BitmapIsValid(b) || b->width > 0x3FFFFFFF || b->height > 0x3FFFFFFF) {
    return MV_ERR_PARAM;
  }
  MVXYi w2 = b->width * 2, h2 = b->height * 2;
  size_t rb2 = BitmapRowBytesFor(b->depth, w2);
  uc *pix = (uc *)MirvakAlloc(rb2 * (size_t)h2);
  if (pix == nullptr) return MV_ERR_MEM_FULL;
  /* Only the bytes that hold the width are doubled: a padded source row can
  ** be more than half as long as the new row, and its padding is no ink. */
  size_t used1 = ((size_t)b->width + 7) / 8;
  for (MVXYi y = 0; y < b->height; y++) {
    const uc *s = b->baseAddr + (size_t)y * b->rowBytes;
    uc *d = pix + (size_t)(2 * y) * rb2;
    if (b->depth == 1) {
      for (size_t i = 0; i < used1; i++) {
        uc v = s[i];
        if (i == used1 - 1 && (b->width & 7)) v &= (uc)(0xFFu << (8 - (b->width & 7)));
        d[2 * i] = doubledNibble[v >> 4];
        if (2 * i + 1 < rb2) d[2 * i + 1] = doubledNibble[v & 15];
      }
    } else if (b->depth == 8) {
      for (MVXYi x = 0; x < b->width; x++) d[2 * x] = d[2 * x + 1] = s[x];
    } else {
      const u32 *s32 = (const u32 *)(const void *)s;
      u32 *d32 = (u32 *)(void *)d;
      for (MVXYi x = 0; x < b->width; x++) d32[2 * x] = d32[2 * x + 1] = s32[x];
    }
    memcpy(d + rb2, d, rb2);
  }
  b->baseAddr = pix;
  b->width = w2;
  b->height = h2;
  b->rowBytes = rb2;
  return st;
}

/* ---- Stretching 1-bit images --------------------------------------------- */

#define STRETCH_ONE 1000000

/* Scales one source row into a destination row, which is clear. */
static void
StretchRow(uc *d, MVXYi widthDest, const uc *s, MVXYi widthSrc, MVXYi mult, i64 frac)
{
  i64 acc = 0;
  MVXYi dx = 0;
  if (mult >= 1) {
    for (MVXYi sx = 0; sx < widthSrc && dx < widthDest; sx++) {
      MVXYi times = mult;
      acc += frac;
      if (acc >= STRETCH_ONE) {
        acc -= STRETCH_ONE;
        times++;
      }
      MVBool ink = (s[sx >> 3] & BIT_OF(sx)) != 0;
      for (MVXYi k = 0; k < times && dx < widthDest; k++, dx++) {
        if (ink) d[dx >> 3] |= BIT_OF(dx);
      }
    }
    return;
  }
  /* Reducing: each destination pixel is the OR of the source pixels on it. */
  for (MVXYi sx = 0; sx < widthSrc && dx < widthDest; sx++) {
    if (s[sx >> 3] & BIT_OF(sx)) d[dx >> 3] |= BIT_OF(dx);
    acc += frac;
    if (acc >= STRETCH_ONE) {
      acc -= STRETCH_ONE;
      dx++;
    }
  }
}

void
MVStretchBits(uc *pDest, MVXYi widthDest, MVXYi heightDest, size_t rowBytesDest, const uc *pSrc,
              MVXYi widthSrc, MVXYi heightSrc, size_t rowBytesSrc)
{
  if (pDest == nullptr || pSrc == nullptr || widthDest <= 0 || heightDest <= 0 || widthSrc <= 0 ||
      heightSrc <= 0 || !RowsHoldWidth(1, widthDest, rowBytesDest) || !RowsHoldWidth(1, widthSrc, rowBytesSrc)) {
    return;
  }
  /* One scale for both axes: the one that fits the tighter dimension. */
  i64 num, den;
  if ((i64)widthDest * heightSrc < (i64)heightDest * widthSrc) {
    num = widthDest;
    den = widthSrc;
  } else {
    num = heightDest;
    den = heightSrc;
  }
  MVXYi mult = (MVXYi)(num / den);
  i64 frac = (num % den) * STRETCH_ONE / den;

  memset(pDest, 0, rowBytesDest * (size_t)heightDest);
  i64 acc = 0;
  MVXYi dy = 0;
  for (MVXYi sy = 0; sy < heightSrc && dy < heightDest; sy++) {
    const uc *s = pSrc + (size_t)sy * rowBytesSrc;
    uc *d = pDest + (size_t)dy * rowBytesDest;
    StretchRow(d, widthDest, s, widthSrc, mult, frac);
    if (mult >= 1) {
      MVXYi times = mult;
      acc += frac;
      if (acc >= STRETCH_ONE) {
        acc -= STRETCH_ONE;
        times++;
      }
      for (MVXYi k = 1; k < times && dy + k < heightDest; k++) memcpy(d + (size_t)k * rowBytesDest, d, rowBytesDest);
      dy += times;
    } else {
      acc += frac;
      if (acc >= STRETCH_ONE) {
        acc -= STRETCH_ONE;
        dy++;
      }
    }
  }
}
