/*
** plat.h: the platform layer, the one interface between Mirvak and the OS.
**
** Two back ends define the same calls: plat_gtk.cpp (GTK 3 on X11) and
** plat_headless.cpp (windows are surfaces in memory, a virtual clock drives
** timers, dialogs take scripted answers). plat_posix.cpp holds what both
** share: files, folders, processes, locks, the single-instance lock and the
** hand-over socket. Modules call only these plat_* functions.
**
** The interface is split by concern: plat_loop.h (the message loop, windows,
** surfaces, cursors, timers, the end of the session), plat_file.h (folders,
** files, processes, the single instance), plat_ui.h (system colours, boxes
** and dialogs). plat_test.h holds the calls only tests make.
*/
#ifndef PLAT_H
#define PLAT_H

#include "plat_loop.h"
#include "plat_file.h"
#include "plat_ui.h"

#endif /* PLAT_H */
