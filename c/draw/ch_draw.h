/*
** ch_draw.h: the pen layer (thick lines, disks, diagonals, curves and
** filled rectangles through a coordinate context, into a bitmap or onto a
** drawing context) and the blank and rule cells of the markup renderer.
*/
#ifndef CH_DRAW_H
#define CH_DRAW_H

#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "zdl/ch_zz.h"

/* CoCo, the pen record, is declared with the character descriptions
** (ch_zz.h); the pen layer reads its disco, bitmap, color and thickness. Into
** a bitmap the colour is not used: what the pen draws is ink. A thickness
** under 2 draws one-pixel lines. */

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

/* ---- Tracking a press on a drawn rectangle -------------------------------
** One rectangle is tracked at a time; its owner draws it pressed or not from
** TrackRectState() when it is repainted. */
typedef void (*TrackRectFn)(MirvakEvent *e, void *data);
typedef void (*TrackRectFnEx)(MirvakEvent *e, MVBool pressedAtRelease, void *data);
typedef struct TrackRectData {
  MVBool pressed;      /* the pointer is down inside the rectangle */
  MVRect r;            /* the rectangle, client pixels of D's window */
  Disco *D;            /* context whose window holds it */
  MirvakEvent *E;      /* the press that started the tracking */
  TrackRectFn fcn;     /* called on a release inside, or null */
  TrackRectFnEx fcnEx; /* called on every release, or null */
  void *data;          /* the caller's, handed to the callbacks */
} TrackRectData;
/* Start tracking a press on (x0, y0, wid, hi); answer the tracking's first
** result. */
int32_t TrackRectWaitMouseUp(MirvakEvent *E, Disco *D, MVXY x0, MVXY y0, MVXY wid, MVXY hi, TrackRectFn fcn,
                             void *data);
int32_t TrackRectWaitMouseUpEx(MirvakEvent *E, Disco *D, MVXY x0, MVXY y0, MVXY wid, MVXY hi, TrackRectFnEx fcnEx,
                               void *data);
const TrackRectData *TrackRectState(void);
/* The tracking callback: press, drags in and out, release. */
int32_t TrackRectMouseEvent(MirvakEvent *e, void *data);

#endif /* CH_DRAW_H */
