/*
** ch_quit.h: the question asked before the program quits.
*/
#ifndef CH_QUIT_H
#define CH_QUIT_H

#include "mirvak.h"

/* True when the program may quit now (see IsItOkayToQuitNow in base/ch_sys.h,
** which asks it through its hook). A call made while one is in progress
** answers false. */
MVBool AppMayQuit(void);

#endif /* CH_QUIT_H */
