/*
** ch_timer.cpp: the work of one application timer tick.
**
** The main window procedure (ch_mainwin.cpp) owns the 250 ms timer itself and
** runs MirvakDoTimerAction as the timer action the application sets there: it
** skips the first ticks, keeps ticks from nesting and from running while a
** window paints or an own dialog is open. The timer is driven by the
** platform's monotonic clock (virtual when headless), and the platform merges
** firings that wait in the queue, so ticks never pile up after a long job.
**
** A tick runs the steps below in order; a step may stop the tick. While a
** mouse press is tracked, a tick only feeds the tracking.
*/
#include "shell/ch_timer.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "draw/ch_south.h"
#include "shell/ch_autorec.h"
#include "shell/ch_dilog.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_mouse.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_print.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"

static MVCLOCK timeToRefresh; /* the next whole second for the inline clocks */
static int lastStep;

void
ShowInlineClocksWhileIdle(void)
{
  if (!InlineClocksAreRunning(MV_ASK)) return;
  MVCLOCK now = plat_tick_ms();
  if (now >= timeToRefresh || timeToRefresh > now + 1000) {
    InlineClocksAreRunning(MV_SET_FALSE);
    InvalidateAllClocks();
    timeToRefresh = now / 1000 * 1000 + 1000;
  }
}

/* The tick's stopping point, remembered for the tests. */
#define STOP(n) do { lastStep = (n); return; } while (0)

void
MirvakDoTimerAction(void)
{
  MirvakCheckCapture();
  if (MirvakIsWaitingForMouseUp()) { /* 1 */
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    e.what = MV_EV_TIMER;
    MirvakUpdateWaitingMouse(&e);
    STOP(1);
  }
  if (CfgOptionAutoRecovery(MV_ASK)) SaveEverySoOftenForAutorecovery(); /* 2 */
  MakeSureMirvakHasAWindow();                                          /* 3 */
  if (MirdowsInFileDialog(MV_ASK)) STOP(4);
  if (MirdowsPrinting()) STOP(5);
  PlatWindow *osWin = GetMirvakWindow();
  if (osWin == nullptr || QiangCurrent() == nullptr) STOP(6);
  if (GetOSWinShowState(osWin) == PLAT_SHOW_MINIMIZED) STOP(7);
  if (!MirvakIsTheActiveApplication(MV_ASK)) {
    WatchOSClipboardWhileIdle();
    STOP(7);
  }
  if (!DialogExists() && !ShellFeatures()->conversionBarIsOpen() && SayIfSorry()) STOP(8);
  ShellFeatures()->continuePronouncing(); /* 9 */
  MakeWinBigEnough();          /* 10 */
  ShellFeatures()->toplessEconomize();
  UpdateInsertionPoint();
  BlinkIfEditing();
  OpenPostponedFile();
  ShowInlineClocksWhileIdle(); /* 11 */
  WatchOSClipboardWhileIdle(); /* 12 */
  if (MouseMayNeedRedrawing(MV_ASK) || KeyPressedFlagForLookup(MV_ASK)) { /* 13 */
    PretendMouseMoved();
    KeyPressedFlagForLookup(MV_SET_FALSE);
  }
  ShellFeatures()->recogCheckAutoOK();     /* 14 */
  ShellFeatures()->strokingBoxUnblink(); /* 15 */
  lastStep = 15;
}

int MirvakTimerLastStep(void) { return lastStep; }
