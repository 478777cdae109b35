/*
** ch_event.h: the input event record and the system's key codes.
**
** Every input that reaches the system's code is one MirvakEvent, built on the
** stack for one platform message and passed by pointer to the handlers.
** Keys are Unicode code points or command keys MV_K + n (n 1..10,000).
*/
#ifndef CH_EVENT_H
#define CH_EVENT_H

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

/* Posted messages of the program's own. */
#define MV_MSG_QUEUED_KEY 0x8000u /* wparam = the key */
#define MV_MSG_HANDOVER 0x8001u   /* text = the argument a second start handed over */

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

/* The Ctrl tables: the key of Ctrl(+Shift)+letter, 0 for none. */
MVKey MirvakControlKey(ZiNum letter, MVBool shift);
/* The typed-command-key decoder: the key to deliver, or 0. */
MVKey DoMirvakKeySequence(MVKey key);
/* The key of a key-down, or 0 (its character arrives as PM_CHAR). */
MVKey TranslateWindowsKey(u32 platKey, u32 mods);

/* Fills e from a platform message; MV_NOT_OK when it yields no event. */
MVStatus TranslateWindowsMessageIntoMirvakEvent(MirvakEvent *e, PlatMsg *msg);
/* Takes a Ctrl+letter key-down before translation; MV_OK when taken. */
MVStatus MirvakTranslateAccelerator(PlatMsg *msg);
/* Discards pending keyboard and mouse messages. */
void MirvakFlushEvents(void);
/* The flag that a key went down or up since instant look-up last followed
** the mouse. */
MVBool KeyPressedFlagForLookup(MVBoolOp op);

/* The key queue: keys fed back in as if typed (fromGrabEtc set), posted to
** the open own dialog, else the current main window; dropped without one. */
void AddKeyToQueue(MVKey key);
/* Queues each character of the text whose code is 9 or above 31. */
void FillKeyQueueWithUTF8(const char *s, size_t len);
/* Queues each code above 31 and the codes 8, 9 and 10. */
void FillKeyQueueWithZin(const ZiNum *z, size_t count);

/* ---- The program's windows ------------------------------------------------ */
/* The windows the event and mouse code reach (the key queue's target, the
** window under the pointer, every window's cursor) belong to the dialog and
** main-window modules above them, which the application plugs in
** (app/ch_plug.cpp). Unplugged, or a member null: there is no such window. */
typedef struct MVEventWindows {
  PlatWindow *(*focus)(void);      /* the open own dialog's window, else the current main window's */
  size_t (*count)(void);           /* how many main windows there are */
  PlatWindow *(*window)(size_t i); /* main window i (0-based, in their order); null when it has none */
} MVEventWindows;
void EventSetWindows(const MVEventWindows *windows); /* null: unplugged */
const char *EventFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */
PlatWindow *EventFocusWindow(void);
size_t EventMainWindowCount(void);
PlatWindow *EventMainWindow(size_t i);

#endif /* CH_EVENT_H */
