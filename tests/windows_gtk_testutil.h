/* Main windows on the GTK back end, under the test program's own X server:
** the tests that drive real windows with real input. */
#ifndef WINDOWS_GTK_TESTUTIL_H
#define WINDOWS_GTK_TESTUTIL_H

#include "windows_testutil.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "gtk_testutil.h"
#include "text/ch_track.h"

/* Skipped where there is no display or no GTK back end; each case starts
** once the first main window is on the screen. */
class WindowsGtkTest : public WindowsTest {
protected:
  MVBool WantHeadless() override
  {
    unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
    setenv("GSETTINGS_BACKEND", "memory", 1); /* the choosers' settings stay with the test */
    return 0;
  }
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    WindowsTest::SetUp();
    if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
    ASSERT_NE(WaitUntilScreenShowsSurface(QiangOSWin(q), 0, 0, nullptr), nullptr) << "the main window never showed";
  }
  /* A click of the left button at client point (x, y) of the main window,
  ** made with xdotool as a user's; pumps until the press and release are
  ** through and done() answers true. False when that never came. */
  template <typename Done>
  bool Click(MVXY x, MVXY y, Done done)
  {
    MVRect cr;
    plat_window_get_client_rect(QiangOSWin(q), &cr);
    std::atomic<bool> clicked{false};
    std::thread user([&] {
      char cmd[120];
      snprintf(cmd, sizeof cmd, "xdotool mousemove %d %d click 1", cr.x + x, cr.y + y);
      EXPECT_EQ(system(cmd), 0);
      clicked = true;
    });
    bool through = PumpUntil([&] { return clicked && !MirvakIsWaitingForMouseUp() && done(); });
    user.join();
    return through;
  }
};

#endif
