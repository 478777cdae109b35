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
*/
#include "shell/ch_mouse.h"

#include "base/ch_err.h"
#include "shell/ch_event.h"
#include "shell/ch_qiang.h"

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
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q)) {
    MVRect r;
    PlatWindow *w = QiangOSWin(q);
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
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q))
    if (QiangOSWin(q)) plat_set_cursor(QiangOSWin(q), c);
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
