/*
** ch_timer.h: one tick of the 250 ms application timer.
*/
#ifndef CH_TIMER_H
#define CH_TIMER_H

#include "mirvak.h"

void MirvakDoTimerAction(void);      /* one tick's work, in its fixed order */
void ShowInlineClocksWhileIdle(void); /* inline clocks redrawn once a second */
/* The step of the last tick that ended it (1..15; 15 when it ran through):
** tests read which steps ran. */
int MirvakTimerLastStep(void);

#endif /* CH_TIMER_H */
