/* The desktop's file chooser on a real X display: shown over the program's
** queue and closed with Esc as a user would, it answers "cancelled". */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "plat.h"

TEST(DilogGtk, AFileChooserClosedByEscIsCancelled)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  /* a user who finds the chooser, gives it the focus and presses Esc */
  std::thread user([] {
    int rc = system("xdotool search --sync --name '^Open a test file$' windowfocus --sync key Escape");
    (void)rc;
  });
  PlatFileFilter filters[] = {{"All files (*.*)", "*.*"}, {"UTF-8 files (*.u8)", "*.u8"}};
  int fi = 1;
  char path[512] = "/tmp/";
  EXPECT_EQ(plat_choose_file(nullptr, PLAT_FILE_OPEN, "Open a test file", filters, 2, &fi, nullptr, path, sizeof path),
            MV_ERR_CANCELED);
  EXPECT_EQ(fi, 1);
  EXPECT_STREQ(path, "/tmp/");
  user.join();
  plat_shutdown();
}
