/*
** ch_quit.cpp: the question asked before the program quits.
**
** Any own dialog is cancelled and the conversion bar closed, the user
** confirms when the option asks for it, every main window's unsaved
** documents are offered for saving (the first refusal stops the quit), then
** the stroking box and every sub-window are closed without saving. The
** question's dialogs run a modal loop in which a second request to quit
** may arrive: that one is answered no. Lower areas ask it through
** IsItOkayToQuitNow (base), which calls here through its hook.
*/
#include "app/ch_quit.h"

#include "base/ch_cfg.h"
#include "convert/ch_cnvrt.h"
#include "shell/ch_dilog.h"
#include "shell/ch_vis.h"
#include "text/ch_qiang.h"
#include "zdl/ch_zz.h"
#include "plat.h"

/* The steps of the question; AppMayQuit keeps them from running twice at
** once. */
static MVBool
mayQuit(void)
{
  DialogSimulateEscKey();
  CvtFinish();
  if (CfgOptionQuitConfirm(MV_ASK) && DialogOKCancel("Really Quit?") != MV_OK) return 0;
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q))
    if (VVSaveAllNoClose(q) != MV_OK) return 0;
  CloseStrokingBoxIfOpen();
  /* the placement the next start takes, while the window is still shown */
  QiangRememberMaximized(QiangCurrent());
  /* The answers are in: the process ends, and the main windows closed now
  ** are only hidden, their widgets left to the end of the process, since
  ** tearing each down costs more the more windows a long session opened. */
  plat_windows_end_with_process(1);
  /* closing a main window's last sub-window may close the main window too:
  ** the next one is taken first */
  for (Qiang *q = QiangFirst(), *next; q; q = next) {
    next = QiangNext(q);
    VVCloseAllNoSave(q);
  }
  return 1;
}

MVBool
AppMayQuit(void)
{
  /* the question's dialog runs a modal loop, in which a second request to
  ** quit (a close box, the session ending) may arrive */
  static MVBool asking;
  MVBool ok;

  if (asking) return 0;
  asking = 1;
  CloseStrokingBoxIfOpen();
  ok = mayQuit();
  asking = 0;
  return ok;
}
