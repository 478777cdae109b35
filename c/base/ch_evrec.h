/*
** ch_evrec.h: the input event record and its accessors.
**
** Every input that reaches the system's code is one MirvakEvent, built on the
** stack for one platform message and passed by pointer to the handlers. The
** record and its field reads need nothing but base, so every area reads an
** event directly; the shell's event module (shell/ch_event) makes them from
** platform messages and keeps the key tables and the key queue.
*/
#ifndef CH_EVREC_H
#define CH_EVREC_H

#include "base/ch_cmd.h"
#include "mirvak.h"
#include "plat.h"

typedef int32_t WEWhat;
#define MV_EV_NOTHING 0
#define MV_EV_KEY_PRESSED 1
#define MV_EV_MOUSE_DOWN 2
#define MV_EV_MOUSE_RIGHT_DOWN 3
#define MV_EV_DRAW 4
#define MV_EV_COMMAND 5
#define MV_EV_LOCK_MUTEX 6       /* reserved: nothing produces it */
#define MV_EV_UNLOCK_MUTEX 7     /* reserved */
#define MV_EV_MOUSE_MOVED 8
#define MV_EV_MOUSE_DRAGGED 9
#define MV_EV_MOUSE_UP 10
#define MV_EV_MOUSE_POPUP 11     /* reserved */
#define MV_EV_WAIT_MOUSE_FREE 12
#define MV_EV_TIMER 13

struct MirvakEvent {
  WEWhat what;
  MVKey key;               /* the key of a key event, 0 for none */
  MVBool shift;            /* Shift was held */
  MVBool ctrl;             /* Ctrl was held */
  PlatWindow *osWin;       /* the window the message was addressed to */
  MVXY x, y;               /* client pixels of the pointer (mouse events) */
  MVBool fromGrabEtc;      /* the key came from the key queue, not the keyboard */
  int32_t clickCount;      /* 1 single press, 2 double click */
  MVMenuCommand pullCommand; /* low byte the command number, high byte its parameter */
  MVStructReady ready;     /* MV_READY while valid */
};

MirvakEvent *InitializeMirvakEvent(MirvakEvent *e); /* zero-fills, sets ready */

/* Accessors; each checks the ready mark (a getter then returns 0). */
WEWhat WEGetWhat(const MirvakEvent *e);
void WESetWhat(MirvakEvent *e, WEWhat what);
MVKey WEGetKey(const MirvakEvent *e);
void WESetKey(MirvakEvent *e, MVKey key);
MVBool WEGetShift(const MirvakEvent *e);   /* null: 0 without a report */
void WESetShift(MirvakEvent *e, MVBool shift);
MVBool WEGetCtrl(const MirvakEvent *e);    /* null: 0 without a report */
void WESetCtrl(MirvakEvent *e, MVBool ctrl);
int32_t WEGetClickCount(const MirvakEvent *e); /* null: 0 without a report */
void WESetClickCount(MirvakEvent *e, int32_t n);
MVMenuCommand WEGetPullCommand(const MirvakEvent *e);
void WESetPullCommand(MirvakEvent *e, MVMenuCommand c);
PlatWindow *WEGetOSWin(const MirvakEvent *e);
void WESetOSWin(MirvakEvent *e, PlatWindow *w);
void WESetXY(MirvakEvent *e, MVXY x, MVXY y);
void WEGetXY(const MirvakEvent *e, MVXY *x, MVXY *y);
MVBool KeyIsFromGrabberEtc(const MirvakEvent *e);

#endif /* CH_EVREC_H */
