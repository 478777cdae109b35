/*
** ch_mouse.h: pointer queries and the cursor shapes, and tracking a press on
** a drawn rectangle (a press tracked until its release, text/ch_track.h).
*/
#ifndef CH_MOUSE_H
#define CH_MOUSE_H

#include "mirvak.h"
#include "plat.h"

MVBool MouseMayNeedRedrawing(MVBoolOp op);

void LaoshuXY(PlatWindow *win, MVXY *xp, MVXY *yp); /* the pointer in win's client area */
void LaoshuGlobalXY(MVXY *xp, MVXY *yp);
PlatWindow *LaoshuOSWin(void); /* the window of ours under the pointer, or null */

void MouseArrowShape(void);
void MouseIBeamShape(void);
void MouseGrabberShape(void);
void MouseHandShape(void);
void MouseBrushShape(void);
void MouseMouthShape(void);
PlatCursor MouseCurrentShape(void);

/* Esc held now; Ctrl held and Shift not, now. */
MVBool EscapeKeyIsDown(void);
MVBool CtrlKeyDownButNotShift(void);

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

#endif /* CH_MOUSE_H */
