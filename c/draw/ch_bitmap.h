/*
** ch_bitmap.h: in-memory bitmaps (MVBitmap, defined in mirvak.h): making
** them, pixel access, lines into 1-bit bitmaps, copying, comparing,
** doubling and the 1-bit stretcher that scales glyphs and pictures.
*/
#ifndef CH_BITMAP_H
#define CH_BITMAP_H

#include "mirvak.h"

/* The usual row length of a bitmap of that depth and width: 1-bit rows are
** padded to an even number of bytes; 0 for a bad depth or width. */
size_t BitmapRowBytesFor(i32 depth, MVXYi width);

/* Whether b has pixels, a depth of 1, 8 or 32, a positive size and rows
** long enough for its width: what every drawing call asks of a bitmap. */
MVBool BitmapIsValid(const MVBitmap *b);

void BitmapSetWidthHeight(MVBitmap *b, MVXYi width, MVXYi height);
void BitmapSetRowBytes(MVBitmap *b, size_t rowBytes);
void BitmapSetDepth(MVBitmap *b, i32 depth); /* 1, 8 or 32 */
/* Sets depth, width, height and the usual row length; no pixels. */
void BitmapInit(MVBitmap *b, i32 depth, MVXYi width, MVXYi height);

/* Allocates rowBytes x height zero bytes. MV_ERR_PARAM unless the depth is
** 1, 8 or 32, width and height are positive and the rows hold width pixels;
** no memory: an out-of-memory report (2720) and MV_ERR_MEM_FULL. */
MVStatus BitmapAllocatePixels(MVBitmap *b);
void BitmapFreePixels(MVBitmap *b); /* frees and clears baseAddr; null-safe */
void BitmapClear(MVBitmap *b);      /* all rowBytes x height bytes to 0 */
MVBool XYIsInBitmap(MVXYi x, MVXYi y, const MVBitmap *b);

/* 1-bit pixel access; outside the bitmap (or on another depth) nothing
** happens and reads give 0. */
void BitmapSetPixel(MVBitmap *b, MVXYi x, MVXYi y);
void BitmapClearPixel(MVBitmap *b, MVXYi x, MVXYi y);
int BitmapReadPixel(const MVBitmap *b, MVXYi x, MVXYi y);
int BitmapReadAndClearPixel(MVBitmap *b, MVXYi x, MVXYi y);
/* Set pixels of a 1-bit bitmap; the first in row order goes to *firstX,
** *firstY (left alone when there is none). */
ul BitmapCountPixels(const MVBitmap *b, MVXYi *firstX, MVXYi *firstY);

/* 8-bit pixel access; outside the bitmap reads give 0 and writes nothing. */
uc GrayscaleBitmapReadPixel(const MVBitmap *b, MVXYi x, MVXYi y);
void GrayscaleBitmapSetPixel(MVBitmap *b, MVXYi x, MVXYi y, uc value);
uc GrayscaleBitmapReadAndClearPixel(MVBitmap *b, MVXYi x, MVXYi y);
ul GrayscaleBitmapCountPixels(const MVBitmap *b, MVXYi *firstX, MVXYi *firstY);

/* A one-pixel line, both ends included; the ends are first clamped into
** the bitmap. Ink is a set bit, 255 in an 8-bit bitmap, white in a 32-bit
** one. */
void BitmapDrawLine(MVBitmap *b, MVXYi xa, MVXYi ya, MVXYi xb, MVXYi yb);

/* Puts src into dst with its top-left at (x, y): 8-bit and 32-bit pixels are
** copied, 1-bit ones ORed in; whatever falls outside dst is dropped. Between
** depths, ink is any non-zero pixel. */
void DrawBitmapIntoBitmap(MVBitmap *dst, const MVBitmap *src, MVXYi x, MVXYi y);

/* Similarity of two bitmaps of the same size and depth in percent: matches
** count two, each pixel set in one bitmap one; 100 when neither has ink,
** 0 when sizes or depths differ. */
double BitmapCompare(const MVBitmap *b, const MVBitmap *b2);

/* Doubles width and height into a new buffer that replaces the record's
** pixels; the old pixels are not freed (the caller owns them) and the new
** ones belong to the caller. MV_ERR_MEM_FULL (record unchanged) without
** memory; MV_ERR_PARAM for a record without pixels. */
MVStatus MagnifyBitmap2X(MVBitmap *b);

/* Scales a 1-bit image (rows start at the most significant bit) into
** another with one uniform scale that keeps the proportions; what the scaled
** image does not cover is cleared. Nothing is written when a row length is too
** short for its width. */
void MVStretchBits(uc *pDest, MVXYi widthDest, MVXYi heightDest, size_t rowBytesDest,
                   const uc *pSrc, MVXYi widthSrc, MVXYi heightSrc, size_t rowBytesSrc);

#endif /* CH_BITMAP_H */
