/* Main windows on the GTK back end under a window manager (openbox), for
** the tests whose windows are placed, raised or given the keyboard as on a
** user's desktop. */
#ifndef OPENBOX_TESTUTIL_H
#define OPENBOX_TESTUTIL_H

#include "windows_gtk_testutil.h"
#include "x11_testutil.h" /* after the program's headers: Xlib's macros would clash with their names */

/* Skipped where there is no display, no GTK back end or no openbox; each
** case starts once openbox manages the display and the first main window
** is on the screen. */
class OpenboxWindowsGtkTest : public WindowsGtkTest {
protected:
  pid_t wm = -1;
  Display *dpy = nullptr;

  void SetUp() override
  {
    std::string why = WhyNoWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    dpy = DisplayUnderOpenbox(MvTestDir("openbox") + "/openbox.log", &wm);
    ASSERT_NE(dpy, nullptr);
    ASSERT_GT(wm, 0);
    WindowsGtkTest::SetUp();
  }
  void TearDown() override
  {
    if (dpy != nullptr && !IsSkipped()) WindowsGtkTest::TearDown();
    EndOpenbox(&dpy, &wm);
  }
};

#endif
