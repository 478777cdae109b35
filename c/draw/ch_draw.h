/*
** ch_draw.h: the pen layer (thick lines, disks, diagonals, curves and
** filled rectangles through a coordinate context, into a bitmap or onto a
** drawing context) and the blank and rule cells of the markup renderer.
*/
#ifndef CH_DRAW_H
#define CH_DRAW_H

#include "draw/ch_disco.h"

/* ---- The pen record ------------------------------------------------------ */
typedef struct MVOutlineData MVOutlineData; /* the outline style's parameters (zdl) */
typedef struct RecogData RecogData;         /* recognition points (zdl) */
typedef enum MVStrokeStyle { STROKE_STYLE_PLAIN = 0, STROKE_STYLE_SONG = 1 } MVStrokeStyle;

/* Text outputs of the stroking engine. */
typedef enum ZdlOutputType { OUTPUT_POSTSCRIPT = 1, OUTPUT_METAFONT = 2, OUTPUT_SVG = 3, OUTPUT_NATIVE = 4 } ZdlOutputType;

/* CoCo is the pen record of the pen layer, which reads its disco, bitmap,
** color and thickness, and also the drawing context of the stroking engine
** (zdl/ch_zz.h), which uses the rest. Into a bitmap the colour is not used:
** what the pen draws is ink. A thickness under 2 draws one-pixel lines. */
typedef struct CoCo {
  Disco *disco;                 /* drawn into when there is no bitmap */
  MVRect c;                     /* box of the current noodle; 1/64 pixel in high precision */
  MVRect origCoords;            /* the whole character's box after the margin, units of c */
  MVBitmap *bitmap;             /* 1- or 8-bit target, or null */
  RecogData *recogData;         /* when set, strokes become recognition points */
  MVOutlineData *outlineData;   /* the outline style's parameters, or null */
  Yanse color;                  /* colour pair for drawing into disco */
  MVXY thickness;               /* plain-style pen, pixels; 0 and 1 draw one-pixel lines */
  MVStrokeStyle style;
  Wenjian *outputWenjian;       /* receives path text instead of drawing, or null */
  ZdlOutputType outputFormat;   /* of outputWenjian */
  MVBool highPrecision;         /* c and origCoords are in 1/64 pixel */
  float weight[2];              /* horizontal and vertical weight of the enclosing component; 0 counts as 1 */
} CoCo;

void DrawPixel(MVXY x, MVXY y, CoCo *cc);
/* A line of the pen's thickness with round ends (a disk for one point). */
void CocoDrawLine(MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc);
void RectFill(MVXY x, MVXY y, MVXY wid, MVXY hi, CoCo *cc);
/* Covers x from centerX - radius to centerX + radius - 1, and the same in y. */
void DrawDisk(MVXY centerX, MVXY centerY, MVXY radius, CoCo *cc);
/* A slanted line of half-width radius: disks swept along the line. */
void ThickDiagonal(MVXY x1, MVXY y1, MVXY x2, MVXY y2, MVXY radius, CoCo *cc);
/* A cubic Bezier curve from point 0 to point 3 with control points 1 and 2,
** drawn as 4, 8 or 16 pen lines as the curve is short or long. */
void DrawBigCurve(const MVXY pointx[4], const MVXY pointy[4], CoCo *cc);
/* A stroke segment; a start x of 0 means no previous point: only the end. */
void StrokeDrawLine(MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc);

/* Fills (x, y, wid, rowhi) with the background (not on a printer);
** DrawBlank then moves the pen right by wid. */
void DrawBlankNoMove(Disco *D, MVXY wid);
void DrawBlank(Disco *D, MVXY wid);
/* The <hr> rule: a cleared cell and a bar in the foreground across it. */
void DrawHorizontalRule(Disco *D, MVXY wid);

#endif /* CH_DRAW_H */
