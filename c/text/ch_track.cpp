/*
** ch_track.cpp: tracking one press of the mouse until its release.
**
** A press that starts an interaction lasting until the release hands a
** callback to MirvakWaitForMouseUp and returns; the message loop keeps
** running, and the shell hands this module every later event
** (MirvakUpdateWaitingMouse): drags (from any window, thanks to the
** capture), application timer ticks, and the release. States: idle ->
** tracking (a press) -> idle (the release, a new tracking, a dialog stopping
** it, or the capture being lost). The capture is held exactly while a
** tracking runs. The state needs only the event record and the platform's
** capture, so it sits in text, where opening a file asks whether a press is
** being tracked.
*/
#include "text/ch_track.h"

#include "base/ch_err.h"
#include "base/ch_evrec.h"

static MirvakMouseWaitFn theWaitMouseFunc;
static void *theWaitMouseData;
static MVBool mouseIsCaptured;
static MVBool releasingCapture; /* our own release: its capture-lost is no loss */
static PlatWindow *trackWin;    /* the window the tracking started in */
static u32 tickPeriod;          /* its extra ticks run: their period */

static void
StopTicks(void)
{
  if (tickPeriod != 0 && plat_window_exists(trackWin)) plat_kill_timer(trackWin, MIRVAK_TRACK_TIMER_ID);
  tickPeriod = 0;
}

static void
EndTracking(void)
{
  StopTicks();
  trackWin = nullptr;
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
  trackWin = osWin;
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

void
MirvakTrackingTicks(u32 periodMs)
{
  if (periodMs == tickPeriod) return;
  StopTicks();
  if (periodMs == 0 || theWaitMouseFunc == nullptr || trackWin == nullptr) return;
  if (plat_set_timer(trackWin, MIRVAK_TRACK_TIMER_ID, periodMs) == MV_OK) tickPeriod = periodMs;
}

MVBool
MirvakTrackingTimer(PlatWindow *win, u32 timerId)
{
  if (timerId != MIRVAK_TRACK_TIMER_ID) return 0;
  if (tickPeriod == 0 || win != trackWin) {
    plat_kill_timer(win, timerId); /* a tick left over from an ended tracking */
    return 1;
  }
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_TIMER;
  MirvakUpdateWaitingMouse(&e);
  return 1;
}
