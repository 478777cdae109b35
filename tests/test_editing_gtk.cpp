/* The cursors the GTK back end draws itself (brush, mouth) beside the
** desktop's named ones, on a real display. */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gtk_testutil.h"
#include "plat.h"

namespace {

intptr_t
Proc(PlatWindow *, PlatMsg *)
{
  return 0;
}

TEST(EditingGtk, EveryCursorShapeCanBeSet)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  PlatWindowSpec spec = {"Mirvak cursor test", 40, 40, 120, 80, nullptr, 0, Proc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  PumpAndUpdate(win);
  for (int c = PLAT_CURSOR_ARROW; c < PLAT_CURSOR_COUNT; c++) {
    plat_set_cursor(win, (PlatCursor)c);
    PumpAndUpdate(win);
    EXPECT_EQ(plat_get_cursor(win), (PlatCursor)c);
  }
  plat_window_destroy(win);
  plat_shutdown();
}

} // namespace
