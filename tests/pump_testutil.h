/* Running the program's loop in a test until a state is reached: on the
** GTK back end the messages the display sends, headless those the test
** posted. */
#ifndef PUMP_TESTUTIL_H
#define PUMP_TESTUTIL_H

#include "mvtest.h"
#include "plat.h"

/* Runs the loop until done() or about three seconds (times the test
** patience factor, so a loaded machine only makes it wait longer) have
** passed. */
template <typename Done>
static bool
PumpUntil(Done done)
{
  MVCLOCK start = plat_tick_ms();
  while (!done()) {
    if (plat_tick_ms() - start > (MVCLOCK)MvTestPatience(3000)) return false;
    PlatMsg m;
    if (plat_peek_message(&m, 1, 0, 0)) {
      plat_dispatch_message(&m);
      plat_msg_clear(&m);
    } else {
      plat_sleep_ms(5);
    }
  }
  return true;
}

#endif
