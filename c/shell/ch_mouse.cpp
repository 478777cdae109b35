/*
** ch_mouse.cpp: mouse tracking, pointer queries and cursors.
**
** A press that starts an interaction lasting until the release hands a
** callback to MirvakWaitForMouseUp and returns; the message loop keeps
** running, and this module feeds the callback every later event: drags
** (from any window, thanks to the capture), application timer ticks, and the
** release. States: idle -> tracking (a press) -> idle (the release, a new
** tracking, a dialog stopping it, or the capture being lost). The capture is
** held exactly while a tracking runs.
**
** Cursors: the desktop's grab hand for the grabber and pointing hand for
** the hand; the brush and the mouth are drawn by the platform layer.
**
** A press on a rectangle drawn as a button is tracked the same way; its
** owner draws it pressed or not from TrackRectState when it repaints.
*/
#include "shell/ch_mouse.h"

#include "base/ch_err.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"

static MirvakMouseWaitFn theWaitMouseFunc;
static void *theWaitMouseData;
static MVBool mouseIsCaptured;
static MVBool releasingCapture; /* our own release: its capture-lost is no loss */
static MVBool need;
static PlatCursor shape;

static void
EndTracking(void)
{
  theWaitMouseFunc = nullptr;
  theWaitMouseData = nullptr;
  if (mouseIsCaptured) {
    mouseIsCaptured = 0;
    releasingCapture = 1;
    plat_release_capture();
    releasingCapture = 0;
  }
}

int32_t
MirvakWaitForMouseUp(MirvakEvent *e, MirvakMouseWaitFn fn, PlatWindow *osWin, void *data)
{
  if (e == nullptr) {
    SorryGenericWarning("MirvakWaitForMouseUp E NULL");
    return 0;
  }
  if (e->what != MV_EV_MOUSE_DOWN) e->what = MV_EV_MOUSE_DOWN;
  if (theWaitMouseFunc) {
    MirvakMouseWaitFn old = theWaitMouseFunc;
    void *oldData = theWaitMouseData;
    EndTracking();
    MirvakEvent free;
    InitializeMirvakEvent(&free);
    free.what = MV_EV_WAIT_MOUSE_FREE;
    free.osWin = osWin;
    old(&free, oldData);
  }
  if (osWin) {
    releasingCapture = 1; /* taking it from another window of ours is no loss either */
    plat_set_capture(osWin);
    releasingCapture = 0;
    mouseIsCaptured = 1;
  }
  theWaitMouseFunc = fn;
  theWaitMouseData = data;
  return fn ? fn(e, data) : 0;
}

MVStatus
MirvakUpdateWaitingMouse(MirvakEvent *e)
{
  MirvakMouseWaitFn fn = theWaitMouseFunc;
  void *data = theWaitMouseData;
  if (fn == nullptr || e == nullptr) return MV_NOT_OK;
  if (e->what == MV_EV_MOUSE_UP) EndTracking(); /* the callback may start a new one */
  fn(e, data);
  return MV_OK;
}

MVBool MirvakIsWaitingForMouseUp(void) { return theWaitMouseFunc != nullptr; }
void MirvakStopWaitingForMouseUp(void) { EndTracking(); }

void
MirvakMouseCaptureLost(void)
{
  if (releasingCapture || theWaitMouseFunc == nullptr) return;
  MirvakMouseWaitFn fn = theWaitMouseFunc;
  void *data = theWaitMouseData;
  mouseIsCaptured = 0; /* already gone */
  EndTracking();
  MirvakEvent free;
  InitializeMirvakEvent(&free);
  free.what = MV_EV_WAIT_MOUSE_FREE;
  fn(&free, data);
}

void
MirvakCheckCapture(void)
{
  /* the platform dropped the capture without a word (a grab broken while
  ** the program was busy): the tracking ends as on a lost capture */
  if (theWaitMouseFunc && mouseIsCaptured && plat_get_capture() == nullptr) MirvakMouseCaptureLost();
}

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

PlatWindow *
LaoshuOSWin(void)
{
  MVXY x, y;
  LaoshuGlobalXY(&x, &y);
  for (size_t i = 0, n = EventMainWindowCount(); i < n; i++) {
    MVRect r;
    PlatWindow *w = EventMainWindow(i);
    if (w && plat_window_get_client_rect(w, &r) == MV_OK && x >= r.x && y >= r.y && x < r.x + r.w &&
        y < r.y + r.h)
      return w;
  }
  return nullptr;
}

static void
SetShape(PlatCursor c)
{
  shape = c;
  for (size_t i = 0, n = EventMainWindowCount(); i < n; i++)
    if (PlatWindow *w = EventMainWindow(i)) plat_set_cursor(w, c);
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
