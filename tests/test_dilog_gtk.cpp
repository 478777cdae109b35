/* The desktop's file chooser on a real X display: shown over the program's
** queue and closed with Esc as a user would, it answers "cancelled". */
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "plat.h"

TEST(DilogGtk, AFileChooserClosedByEscIsCancelled)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  /* a user who finds the chooser, gives it the focus and presses Esc. The
  ** window can carry its title before it is viewable, and a focus asked then
  ** fails (BadMatch): like a user, try again until the chooser has gone. */
  std::atomic<bool> answered{false};
  std::thread user([&answered] {
    while (!answered) {
      int rc = system("xdotool search --onlyvisible --name '^Open a test file$' windowfocus --sync key Escape "
                      "2>/dev/null");
      (void)rc;
      if (!answered) usleep(100 * 1000);
    }
  });
  PlatFileFilter filters[] = {{"All files (*.*)", "*.*"}, {"UTF-8 files (*.u8)", "*.u8"}};
  int fi = 1;
  char path[512] = "/tmp/";
  EXPECT_EQ(plat_choose_file(nullptr, PLAT_FILE_OPEN, "Open a test file", filters, 2, &fi, nullptr, path, sizeof path),
            MV_ERR_CANCELED);
  answered = true;
  EXPECT_EQ(fi, 1);
  EXPECT_STREQ(path, "/tmp/");
  user.join();
  plat_shutdown();
}
