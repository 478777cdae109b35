/*
** ch_disco.h: the drawing context (Disco) and its primitives.
**
** Every drawing call of the program takes a Disco. It names where drawing
** goes and carries the pen position, the row height, the text and frame
** ranges, the current colour pair and text style, and a few flags. Targets,
** in the order a primitive picks them:
**   1. bitmap:  an in-memory MVBitmap (1, 8 or 32 bits) receives all drawing;
**   2. surface: a 32-bit surface named by the caller (a printer page, a
**               back buffer, a test's own surface);
**   3. osWin:   the persistent surface of the window. Drawing outside a paint
**               (DiscoPaintBegin/End) is presented at once.
** Colours handed to primitives are MirvakRGB (0x00BBGGRR); they become
** surface pixels (0x00RRGGBB) through plat_rgb_from_colorref only.
** Every primitive clips to its target and to the context's clip rectangle:
** nothing is written outside, whatever the coordinates.
*/
#ifndef CH_DISCO_H
#define CH_DISCO_H

#include "mirvak.h"
#include "plat.h"

/* Text style bits of a context. */
typedef uc Ubi;
#define UBI_BOLD 1
#define UBI_ITALIC 2
#define UBI_UNDERLINE 4
#define UBI_EMPHASIS 8
#define UBI_STRIKE 128

struct Disco {
  PlatWindow *osWin;       /* window drawn into; null for bitmaps and pages */
  Qiang *qiang;            /* main window owning the context, or null */
  MVXY x, y;               /* pen: left and top of the next thing drawn, pixels */
  MVXYi rowhi;             /* row height, pixels; every text measure scales from it */
  MVXYi topRowY;           /* y of the top row of the window's row grid */
  MVXYi textLeftX, textRightX;   /* text range; a row wraps past textRightX */
  MVXYi frameLeftX, frameRightX; /* window frame range (chrome, scrollbars) */
  MVXYi asciiFixedWidth;   /* 0: proportional ASCII; else the cell width of every ASCII character */
  MVRect dirtyRect;        /* area still to be repainted (window painting keeps it) */
  Yanse color;             /* current pair; never dangles: a colour-module pair, changedColor or the caller's */
  Ubi ubi;                 /* current style bits */
  Ubi startUbi;            /* style bits in force at the start of the row being drawn */
  MVBool exactFont;        /* the context asks for the exact font */
  MVBool isPrinter;        /* draws on a printer page: masks opaque, no blanks */
  MVBool isSeparateInstantLookupWin; /* the instant look-up pane in a window of its own */
  MirvakRGB savedColor[2];   /* pair saved by an opening font tag */
  MirvakRGB changedColor[2]; /* pair set by an opening font tag; color points here meanwhile */
  MVBool colorWasSaved;      /* savedColor holds a pair to restore */
  MVRect pointGrabRect;      /* rectangle of the grab tool */
  PlatSurface *surface;    /* explicit 32-bit target (page, back buffer), not owned; or null */
  MVBitmap *bitmap;        /* when set, all drawing goes here; not owned */
  MVBool inPaint;          /* a paint of osWin is in progress: the back end presents afterwards */
  MVRect clip;             /* drawing is limited to this rectangle while clipDepth > 0 */
  i32 clipDepth;           /* clip rectangles in force (DiscoSetClipRegion nesting) */
};

/* One clip rectangle set by DiscoSetClipRegion; restoring puts back what was
** in force before. Restore in the reverse order of setting. */
typedef struct DiscoClipRegion {
  MVRect prevClip;  /* the clip in force before */
  i32 prevDepth;    /* clipDepth before */
  i32 depth;        /* clipDepth after setting; 0 when the record is unused */
} DiscoClipRegion;

/* ---- Life ------------------------------------------------------------------ */

Disco *NewDisco(Yanse color, MVXYi rowhi); /* null when memory is short */
void FreeDisco(Disco *D);
Qiang *DiscoQiang(Disco *D);
void DiscoSetQiang(Disco *D, Qiang *q);

/* Targets. */
void DiscoSetWindow(Disco *D, PlatWindow *win);
PlatWindow *DiscoOSWindow(Disco *D); /* null for a null context */
void DiscoSetSurface(Disco *D, PlatSurface *surface);
void DiscoSetBitmap(Disco *D, MVBitmap *b);
/* A paint of the window is in progress from Begin to End: primitives do not
** present what they draw (the back end presents after the paint). */
void DiscoPaintBegin(Disco *D);
void DiscoPaintEnd(Disco *D);
/* The size of the context's target as {0, 0, w, h}; 0 when it has none. */
MVBool DiscoTargetBounds(Disco *D, MVRect *r);

/* ---- Setters ------------------------------------------------------------- */

void DiscoSetTextXRange(Disco *D, MVXYi leftX, MVXYi rightX);
void DiscoSetFrameXRange(Disco *D, MVXYi leftX, MVXYi rightX);
void DiscoSetXY(Disco *D, MVXY x, MVXY y);
void DiscoSetX(Disco *D, MVXY x);
void DiscoSetY(Disco *D, MVXY y);
void DiscoSetRowhi(Disco *D, MVXYi rowhi);
void DiscoSetTopRowY(Disco *D, MVXYi y);
void DiscoFixAsciiWidth(Disco *D, MVXYi wid);
void DiscoIsForPrinter(Disco *D);
void DiscoSetColor(Disco *D, Yanse color); /* ignored for a null context */
MVBool DiscoRequireExactFont(Disco *D, MVBoolOp yesNoAskToggle);
MVBool DiscoColorWasSaved(Disco *D, MVBoolOp yesNoAskToggle); /* 0 for a null context */
Yanse DiscoGetSavedColor(Disco *D);   /* the pair inside the context; null for a null context */
Yanse DiscoGetChangedColor(Disco *D);
void DiscoSetSavedColor(Disco *D, Yanse pair);
void DiscoSetChangedColor(Disco *D, Yanse pair);
void DiscoSetSavedColorForeground(Disco *D, MirvakRGB c);
void DiscoSetSavedColorBackground(Disco *D, MirvakRGB c);
void DiscoSetChangedColorForeground(Disco *D, MirvakRGB c);
void DiscoSetChangedColorBackground(Disco *D, MirvakRGB c);

/* ---- Primitives -------------------------------------------------------------
** Colours are MirvakRGB*, the first value used. Into a 1-bit or 8-bit bitmap
** the colour is ignored: drawing is ink (a set bit, 255). */

void DiscoSetPixel(Disco *D, MVXY x, MVXY y, const MirvakRGB *color);
/* alpha x fore + (1 - alpha) x the old pixel, channel by channel. */
void DiscoSetPixelColorAlpha(Disco *D, MVXY x, MVXY y, const MirvakRGB *fore, double alpha);
MirvakRGB DiscoGetPixel(Disco *D, MVXY x, MVXY y); /* 0 outside the target */
void DiscoDrawLine(Disco *D, MVXY x1, MVXY y1, MVXY x2, MVXY y2, const MirvakRGB *color); /* both ends */
void DiscoFillXYWH(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height, const MirvakRGB *color);
void DiscoFillMVRect(Disco *D, const MVRect *r, const MirvakRGB *color);
void DiscoHighlightXYWH(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height); /* inverts */
void DiscoHighlightMVRect(Disco *D, const MVRect *r);
void DiscoOutlineXYWH(Disco *D, MVXY left, MVXY top, MVXY width, MVXY height, const MirvakRGB *color);
void DiscoOutlineMVRect(Disco *D, const MVRect *r, const MirvakRGB *color);
void DiscoOutlineRoundXYWH(Disco *D, MVXY left, MVXY top, MVXY width, MVXY height, const MirvakRGB *color);
void DiscoOutlineRoundMVRect(Disco *D, const MVRect *r, const MirvakRGB *color);
void DiscoHighlightRoundMVRect(Disco *D, const MVRect *r);
void DiscoThickFrameButtonXYWH(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height, const MirvakRGB *color);
void DiscoThickFrameButtonMVRect(Disco *D, const MVRect *r, const MirvakRGB *color);
/* Triangles and polygons in the current foreground. */
void DiscoFillRightPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY wid);
void DiscoFillLeftPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY wid);
void DiscoFillUpPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY hi);
void DiscoFillDownPointingTriangle(Disco *D, MVXY x, MVXY y, MVXY hi);
#define DISCO_POLYGON_MAX 300
/* Interior (even-odd) and outline; more than DISCO_POLYGON_MAX points: nothing. */
void DiscoFillPolygon(Disco *D, const MVPoint *points, int n);
/* A 1-bit bitmap at the pen: ORed into a bitmap target; on a screen set bits
** take the foreground and clear bits leave what is there; on a printer set
** bits are the foreground and clear bits white, thickened while bold
** printing is on. */
void DiscoDrawBitMap(Disco *D, const MVBitmap *b);
void DiscoDrawRGBBitmap(Disco *D, const MVBitmap *b); /* a 32-bit bitmap at the pen */
/* An 8-bit coverage bitmap tinted from background (0) to foreground (255);
** with overlap, zero pixels leave what is there. */
void DiscoDrawGrayscaleBitmap(Disco *D, const MVBitmap *b, MVBool overlap);
/* Moves the rectangle's pixels distance rows (positive: down) within it; the
** uncovered strip of a window is invalidated for repainting. */
void DiscoScroll(Disco *D, MVXY x, MVXY y, MVXY width, MVXY height, MVXY distance);
/* Limits drawing to r (intersected with any clip in force) until restored. */
void DiscoSetClipRegion(Disco *D, const MVRect *r, DiscoClipRegion *region);
void DiscoRestoreClipRegion(Disco *D, DiscoClipRegion *region);

/* The line renderer's bold-printing flag: thickens 1-bit bitmaps drawn on a
** printer. */
MVBool DiscoBoldPrinting(MVBoolOp yesNoAskToggle);

/* ---- The row grid ------------------------------------------------------------ */

/* A window's text stands in rows of rowhi pixels from topRowY down; the row
** height is chosen by a size index 0..SIZE_INDEX_MAX (22 pixels and 2 more
** for each step). */
#define SIZE_INDEX_MAX 25
MVXY RowY(Disco *D, MVRow row);    /* the top of row row; 0 for a null context */
MVRow YRow(Disco *D, MVXY y);      /* the row holding y, 0 above the first */
MVXYi RowHeightFromSizeIndex(int index);
int SizeIndexFromRowHeight(MVXYi height);

/* ---- Screen ---------------------------------------------------------------- */

MVXYi WidthOfEntireScreen(void);
MVXYi HeightOfEntireScreen(void);
/* Whether a window rectangle {x, y, w, h} fits the screen, moving x or y
** back onto it when it sticks out only a little. */
MVBool ScreenFitsXYWH(long xywh[4]);
void OSWinDragAsThoughPointingToTitlebar(PlatWindow *osWin);
/* Draw events are dropped while this is on (a worker holds the job). */
MVBool MirvakPaintIsInhibited(MVBoolOp yesNoAskToggle);

#endif /* CH_DISCO_H */
