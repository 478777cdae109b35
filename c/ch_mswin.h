/*
** ch_mswin.h: the program's entry and the OS-facing half of main windows.
*/
#ifndef CH_MSWIN_H
#define CH_MSWIN_H

#include "mirvak.h"

/* The whole program: command line, single instance, start-up, message loop.
** Returns the process's exit code. */
int MirvakMain(int argc, char **argv);

#endif
