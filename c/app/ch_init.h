/*
** ch_init.h: the order in which the system's modules start and stop.
*/
#ifndef CH_INIT_H
#define CH_INIT_H

#include "mirvak.h"

#include <ctime>

/* Brings every module up, in the one order that works; appPath is the
** program's own folder (UTF-8). Ends the process through the fatal error
** when a step the system cannot run without fails. Run once. */
void MirvakInitialize(const char *appPath);
/* Takes every module down; runs once per process (later calls return). */
void MirvakFinish(void);
/* Whether MirvakFinish has run. */
MVBool MirvakFinished(void);

/* Test hooks: the clock the start-up date check reads (null: the real one),
** and an observer told the name of each start-up and shutdown step as it
** begins. */
void MirvakSetClockForTests(time_t (*clockFn)(void));
void MirvakSetInitObserverForTests(void (*observer)(const char *step));

#endif /* CH_INIT_H */
