/* Helpers of the tests that run the GTK back end under xvfb-run. */
#ifndef GTK_TESTUTIL_H
#define GTK_TESTUTIL_H

#include "plat.h"

/* Dispatches every message waiting in the queue, then lets the window's
** surface reach the screen. */
static inline void
PumpAndUpdate(PlatWindow *win)
{
  PlatMsg m{};
  while (plat_peek_message(&m, 1, 0, 0)) {
    plat_dispatch_message(&m);
    plat_msg_clear(&m);
  }
  plat_window_update(win);
}

#endif
