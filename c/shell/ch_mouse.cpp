/*
** ch_mouse.cpp: mouse tracking, pointer queries and cursors.
**
** Tracking a press until its release (MirvakWaitForMouseUp) is text's
** (text/ch_track); the shell feeds it the events.
**
** Cursors: the desktop's grab hand for the grabber and pointing hand for
** the hand; the brush and the mouth are drawn by the platform layer. A shape
** is set as the pointer's, for every window of the program (main windows,
** dialogs, the stroking box, the handwriting window): whichever window the
** pointer is over shows it until that window chooses again on the next move.
**
** A press on a rectangle drawn as a button is tracked the same way; its
** owner draws it pressed or not from TrackRectState when it repaints.
*/
#include "shell/ch_mouse.h"

#include "base/ch_err.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "text/ch_track.h"

static MVBool need;
static PlatCursor shape;

MVBool MouseMayNeedRedrawing(MVBoolOp op) { return GetSetOrToggle(&need, op); }

void
LaoshuGlobalXY(MVXY *xp, MVXY *yp)
{
  i32 x = 0, y = 0;
  plat_pointer_position(&x, &y);
  *xp = x;
  *yp = y;
}

void
LaoshuXY(PlatWindow *win, MVXY *xp, MVXY *yp)
{
  LaoshuGlobalXY(xp, yp);
  MVRect r;
  if (win && plat_window_get_client_rect(win, &r) == MV_OK) {
    *xp -= r.x;
    *yp -= r.y;
  }
}

/* Any window of the program's: a main window, an own dialog, the
** conversion bar, the stroking box or the handwriting window; the caller
** tells them apart by their category. */
PlatWindow *
LaoshuOSWin(void)
{
  return plat_window_at_pointer();
}

static void
SetShape(PlatCursor c)
{
  shape = c;
  plat_set_cursor(nullptr, c); /* every window of ours */
  need = 0;
}

void MouseArrowShape(void) { SetShape(PLAT_CURSOR_ARROW); }
void MouseIBeamShape(void) { SetShape(PLAT_CURSOR_IBEAM); }
void MouseGrabberShape(void) { SetShape(PLAT_CURSOR_GRAB); }
void MouseHandShape(void) { SetShape(PLAT_CURSOR_HAND); }
void MouseBrushShape(void) { SetShape(PLAT_CURSOR_BRUSH); }
void MouseMouthShape(void) { SetShape(PLAT_CURSOR_MOUTH); }
PlatCursor MouseCurrentShape(void) { return shape; }

MVBool EscapeKeyIsDown(void) { return plat_key_down(PLAT_KEY_ESCAPE); }
MVBool
CtrlKeyDownButNotShift(void)
{
  return plat_key_down(PLAT_KEY_CONTROL) && !plat_key_down(PLAT_KEY_SHIFT);
}

/* ---- Tracking a press on a rectangle ---------------------------------------- */

static TrackRectData trackRect;

const TrackRectData *
TrackRectState(void)
{
  return &trackRect;
}

static void
InvalidateTrackRect(void)
{
  PlatWindow *win = DiscoOSWindow(trackRect.D);
  if (win != nullptr) plat_window_invalidate(win, &trackRect.r);
}

static MVBool
InTrackRect(const MirvakEvent *e)
{
  MVXY x = 0, y = 0;
  WEGetXY(e, &x, &y);
  const MVRect &r = trackRect.r;
  return x >= r.x && (i64)x < (i64)r.x + r.w && y >= r.y && (i64)y < (i64)r.y + r.h;
}

int32_t
TrackRectMouseEvent(MirvakEvent *e, void *)
{
  MVBool was = trackRect.pressed;
  switch (WEGetWhat(e)) {
  case MV_EV_MOUSE_DOWN:
    trackRect.pressed = 1;
    InvalidateTrackRect();
    break;
  case MV_EV_MOUSE_DRAGGED:
    trackRect.pressed = InTrackRect(e);
    if (trackRect.pressed != was) InvalidateTrackRect();
    break;
  case MV_EV_MOUSE_UP:
    if (was) {
      trackRect.pressed = 0;
      InvalidateTrackRect();
      if (trackRect.fcn != nullptr) trackRect.fcn(e, trackRect.data);
    }
    if (trackRect.fcnEx != nullptr) trackRect.fcnEx(e, was, trackRect.data);
    break;
  case MV_EV_WAIT_MOUSE_FREE:
    /* Another tracking took over before the release: show it released. */
    trackRect.pressed = 0;
    if (was) InvalidateTrackRect();
    break;
  default:
    break;
  }
  return 0;
}

static int32_t
StartTrackRect(MirvakEvent *E, Disco *D, MVXY x0, MVXY y0, MVXY wid, MVXY hi, TrackRectFn fcn, TrackRectFnEx fcnEx,
               void *data)
{
  trackRect = {0, {x0, y0, wid, hi}, D, E, fcn, fcnEx, data};
  return MirvakWaitForMouseUp(E, TrackRectMouseEvent, DiscoOSWindow(D), nullptr);
}

int32_t
TrackRectWaitMouseUp(MirvakEvent *E, Disco *D, MVXY x0, MVXY y0, MVXY wid, MVXY hi, TrackRectFn fcn, void *data)
{
  return StartTrackRect(E, D, x0, y0, wid, hi, fcn, nullptr, data);
}

int32_t
TrackRectWaitMouseUpEx(MirvakEvent *E, Disco *D, MVXY x0, MVXY y0, MVXY wid, MVXY hi, TrackRectFnEx fcnEx,
                       void *data)
{
  return StartTrackRect(E, D, x0, y0, wid, hi, nullptr, fcnEx, data);
}
