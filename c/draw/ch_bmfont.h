/*
** ch_bmfont.h: the bitmap character fonts: an HBF font (a text header naming
** binary bitmap files and the code ranges they hold) and the 128 x 128 glyph
** files of CJK Extensions B and C ("cjkxb128.bin", "cjkxc128.bin"). A glyph
** is scaled to the character cell and drawn as a 1-bit bitmap.
*/
#ifndef CH_BMFONT_H
#define CH_BMFONT_H

#include "mirvak.h"
#include "draw/ch_disco.h"

#include <cstdio>

#define HBF_MAX_GLYPH_BYTES 2048 /* bytes of the largest glyph taken */
#define HBF_MAX_FILES 50         /* bitmap files one header may name */

/* One code range of the HBF font. */
typedef struct HBFRange {
  ZiNum start, end;  /* inclusive, end >= start */
  u64 offset;        /* file offset of the glyph of start */
  uc *ramAddr;       /* the range's glyphs read into memory, or null */
  int fn;            /* index into fArray */
} HBFRange;

/* One bitmap file named by the header. */
typedef struct HBFFile {
  char name[33];          /* base name as given in the header (no "/" or "..") */
  FILE *file;             /* open file, or null */
  MVBool writePermission; /* opened for update */
  MVBool openFailed;      /* an open was tried and failed */
} HBFFile;

/* The HBF font of the program. */
typedef struct HBFThing {
  HBFRange *range;   /* rangeCount ranges, ascending by start, not overlapping */
  HBFFile *fArray;   /* fileCount files */
  int rangeCount;
  int fileCount;
  MVXYi width, height; /* the glyph box, pixels */
  size_t rowBytes;   /* (width + 7) / 8 */
  size_t bmSize;     /* bytes per glyph: height x rowBytes */
} HBFThing;

#define BMF_GET 0
#define BMF_SAVE 1
#define BMF_EXISTS 2
/* One glyph of the HBF font (loaded at the first request): action BMF_GET
** reads it into bm (pixels of at least bmSize bytes, at most 2,048; sets
** width, height, rowBytes, depth 1), BMF_EXISTS only asks, BMF_SAVE writes
** bm's pixels as zin's glyph. MV_ERR_BMP_NOT_FOUND when no range holds zin,
** MV_ERR_BMP_BLANK for an all-0xFF glyph, file errors as they come. */
MVStatus DoCharBitmap(ZiNum zin, MVBitmap *bm, int action);
MVStatus GetCharBitmap(ZiNum zin, MVBitmap *bm);
MVStatus ConfirmCharBitmapExistence(ZiNum zin);
MVStatus SaveCharBitmap(ZiNum zin, MVBitmap *bm);

/* Reads an HBF header into h (freeing what h held). MV_ERR_EOF for a header
** that ends early, MV_ERR_BMP_HBF for a bad box, range or file name,
** MV_ERR_MEM_FULL for more than 50 files or no memory. Reads no bitmaps. */
MVStatus ReadHBF(FILE *f, HBFThing *h);
/* The same from bytes in memory (fuzzing, tests). */
MVStatus ReadHBFFromBytes(const char *bytes, size_t len, HBFThing *h);
void FreeHBF(HBFThing *h);
/* Opens a file of the database folder with the fopen mode; null on failure. */
FILE *OpenBitmapFile(const char *name, const char *mode);

/* Draws zin from the extension files or else from the HBF font in a cell of
** width wid at the pen (the pen does not move). */
MVStatus GetBmapCharAndDraw(Disco *D, ZiNum zin, MVXYi wid);
/* Scales a square glyph of side bmapWid to the cell (7/8 of it with space),
** clears the cell and draws the glyph centred. The pen does not move. */
void DrawBmapChar(Disco *D, const uc *bitmap, MVXYi bmapWid, MVXYi totalWid, MVBool space);
/* The same for a glyph box that is not square. */
void DrawBmapCharWH(Disco *D, const uc *bitmap, MVXYi bmapWid, MVXYi bmapHi, MVXYi totalWid, MVBool space);

/* Tests: forget the loaded HBF font and the extension files, so the next
** request loads them again from the current data folder. */
void BmfontResetForTests(void);

#endif /* CH_BMFONT_H */
