/*
** ch_pic.h: pictures inside documents and on the toolbar. An img tag names a
** picture (src) and the slice it shows (row "r/n"): the picture is scaled to
** n text rows and each of n lines draws its own row-high slice. Pictures are
** JPEG, 1-bit BMP and 1-bit PCX files, looked for beside the document, then in
** the pictures folder; a name without an extension comes from the picture
** database (ch_picdb.h). Loaded pictures stay in a cache of 100 entries.
*/
#ifndef CH_PIC_H
#define CH_PIC_H

#include "mirvak.h"

#include <cstdio>

#define PIC_CACHE_SIZE 100
#define PIC_MAX_ROWS 100 /* a row count above this is refused */

/* One cached picture. */
typedef struct PictureInfo {
  char *name;       /* heap copy of the name as written in the tag */
  uc *baseAddr;     /* the pixels; null when loading failed */
  MVXYi width;      /* pixels, after scaling */
  MVXYi height;     /* pixels, after scaling */
  MVXYi rowhi;      /* text row height it was scaled for; 0 = not scaled */
  MVXYi maxWidth;   /* text width it had to fit; 0 = no limit */
  u32 bufSize;      /* bytes of baseAddr */
  u32 rowBytes;     /* bytes per pixel row */
  MVRow nRows;      /* text rows it spans */
  char type;        /* 'J' JPEG, 'B' BMP, 'P' PCX */
  MVBool inUse;     /* holds a picture or a remembered failure */
  MVBool rgb;       /* 32-bit pixels (blue, green, red, 0); else JPEG 8-bit gray
                    ** (0 black, 255 white), BMP and PCX 1-bit (1 = ink) */
  MVBool rotated;   /* turned a quarter turn clockwise */
  MVBool ownFile;   /* name is the full path of the document's own file (the
                    ** page of a picture file): read from there, never a
                    ** document's name for it */
  char *folder;     /* heap copy of the folder of the document it was looked
                    ** for beside (ending in '/'), or null: the same name
                    ** beside another document is another picture */
} PictureInfo;

/* The picture type by extension ("pcc", "pcx" 'P'; "bmp" 'B'; "jpg" 'J'),
** compared lower-cased; another extension -1; none 0. */
int PicFileType(const char *fileName);
/* The src value of a tag beginning with '<' into buf (1 to size-1 bytes, '\'
** read as '/'); MV_NOT_OK otherwise. */
MVStatus GetPictureName(char *buf, size_t size, const char *tag);
/* The name and the row attribute "r/n": with 1 <= r <= n, *row = r-1 and
** *rows = n, otherwise row 0 of 1. A count above PIC_MAX_ROWS: MV_ERR_PARAM. */
MVStatus DecodePicCode(const char *tag, MVRow *row, MVRow *rows, char *buf, size_t size);

/* The tag's picture width for the context's row height and text width; 50
** when the tag is bad or the picture cannot be had. */
MVXYi PicWid(Disco *D, Wenjian *w, const char *tag);
/* Draws the tag's slice at the pen; a rule of width wid when the picture
** cannot be had. */
void DrawPic(Disco *D, Wenjian *w, const char *tag, MVXYi wid);
/* The cached picture for name scaled to rows rows of the context (none: no
** scaling), or null (a failure is reported once and remembered). */
PictureInfo *LoadPicture(const char *name, MVRow rows, Disco *D, Wenjian *w, MVBool rotate);
void FlushPics(void); /* empties the cache */
/* Tiles r with the picture from its top-left corner, doubled first when
** enlarge is set; MV_NOT_OK when it cannot be had or tiling is running. */
MVStatus TileRectWithPicture(Disco *D, const MVRect *r, const char *name, MVBool rotate, MVBool enlarge);
int JpegLibVersion(void); /* 62 */

/* Reads a picture of the given type ('J', 'B' or 'P') from f at its position
** into p's pixels, width, height, rowBytes and rgb, unscaled except that a
** JPEG much larger than p's rows x rowhi is decoded scaled down. MV_NOT_OK
** (or another failure) for a damaged or unsupported picture; nothing is
** reported. f stays open. */
MVStatus PicReadStream(PictureInfo *p, FILE *f, char type);

/* The full path of the file a document was read from, or null; the
** application plugs it in so that pictures are found beside their document.
** Setting it gives the one it replaces. */
typedef const char *(*PicDocumentPathFn)(Wenjian *w);
PicDocumentPathFn PicSetDocumentPathFn(PicDocumentPathFn fn);
const char *PicFirstUnplugged(void); /* "PicSetDocumentPathFn" while it is unset, else null */

#endif /* CH_PIC_H */
