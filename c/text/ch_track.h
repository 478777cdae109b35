/*
** ch_track.h: tracking one press of the mouse until its release.
*/
#ifndef CH_TRACK_H
#define CH_TRACK_H

#include "mirvak.h"
#include "plat.h"

/* A tracking callback: the events of one press until its release. */
typedef int32_t (*MirvakMouseWaitFn)(MirvakEvent *e, void *data);
/* Starts tracking a press: fn gets the press at once (its result is
** returned), then the drags, ticks and the release. */
int32_t MirvakWaitForMouseUp(MirvakEvent *e, MirvakMouseWaitFn fn, PlatWindow *osWin, void *data);
/* Hands an event to the running tracking; MV_NOT_OK when none runs. */
MVStatus MirvakUpdateWaitingMouse(MirvakEvent *e);
MVBool MirvakIsWaitingForMouseUp(void);
void MirvakStopWaitingForMouseUp(void); /* ends it without telling the callback */
/* The capture was taken away (grab broken, focus switched): the callback is
** told with MV_EV_WAIT_MOUSE_FREE and the tracking ends. */
void MirvakMouseCaptureLost(void);
/* Ends the tracking when the capture is gone though nothing said so. */
void MirvakCheckCapture(void);
/* Extra ticks for the running tracking, every periodMs from a timer of its
** window, besides the application timer's (0 stops them); they stop with
** the tracking. MirvakTrackingTimer hands one to the callback when win's
** timer timerId is that timer, and says whether it was. */
#define MIRVAK_TRACK_TIMER_ID 6u
void MirvakTrackingTicks(u32 periodMs);
MVBool MirvakTrackingTimer(PlatWindow *win, u32 timerId);

#endif /* CH_TRACK_H */
