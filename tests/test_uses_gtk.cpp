/* The number list on the GTK back end (under xvfb-run): the list dialog's OK
** opens "List Numbers" in a sub-window of a real main window, and the screen
** shows its rows. With MIRVAK_SCREENSHOT set to a file name the screen's
** picture of the main window is saved there as PNG. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <gtk/gtk.h>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "dict/ch_num.h"
#include "dict/ch_uses.h"
#include "draw/ch_font.h"
#include "shell/ch_mainwin.h"
#include "text/ch_qiang.h"
#include "gtk_testutil.h"
#include "mvtest.h"
#include "plat.h"

static constexpr i32 kW = 720, kH = 420;
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_w.h"

TEST(UsesGtk, TheListDialogsOKShowsTheNumberList)
{
  if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == '\0') GTEST_SKIP() << "no X display: run under xvfb-run";
  unsetenv("MIRVAK_PLATFORM");
  std::string dir = MvTestDir("uses-gtk");
  ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
  setenv("MIRVAK_DATA", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ASSERT_EQ(MirvakStartCore(CORE_DISPLAY | CORE_PATH | CORE_STORE), MV_OK);
  if (UseFtHanziFont("/usr/share/fonts/truetype/arphic/uming.ttc") != MV_OK ||
      UseFtPinyinFont("/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf") != MV_OK) {
    BlwckFinish();
    plat_shutdown();
    GTEST_SKIP() << "the pinned fonts are not installed";
  }
  SetMirvakFontSettingHanzi('f');
  SetMirvakFontSettingPinyin('f');
  LAInitialize();
  UUInitialize();
  CfgOptionSimpleForm(MV_SET_TRUE);
  Qiang *q = QiangNew();
  ASSERT_NE(q, nullptr);
  PlatWindow *win = QiangOSWin(q);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  plat_window_move(win, 20, 20, kW, kH, 0);
  PumpAndUpdate(win);
  ShowInitializeDimensions(QiangDisco(q));

  ListNumbersDialogCallback(MV_OK, "10001"); /* what the dialog's OK does */
  Vindo *v = VVCurrent();
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  EXPECT_STREQ(WjTitle(w), "List Numbers");
  char line[200];
  WjGoToTop(w);
  WjReadChompLine(w, line, sizeof line);
  EXPECT_STREQ(line, "10001 一万零一 yīwàn líng yī");

  /* pump until the screen shows the window's surface */
  plat_window_invalidate(win, nullptr);
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(win, 0, 0, nullptr);
  bool same = shot != nullptr;
  ASSERT_TRUE(same) << "the screen never showed the main window";
  /* rows of text: many pixels differ from the first one (the background) */
  int inked = 0;
  int cw = gdk_pixbuf_get_width(shot), ch = gdk_pixbuf_get_height(shot);
  u32 back = PixbufPixel(shot, cw / 2, ch - 2);
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) inked += PixbufPixel(shot, x, y) != back;
  EXPECT_GT(inked, 2000);
  const char *out = getenv("MIRVAK_SCREENSHOT");
  if (out != nullptr && *out) EXPECT_TRUE(gdk_pixbuf_save(shot, out, "png", nullptr, nullptr));
  g_object_unref(shot);
  QiangResetForTests();
  WjSetLineArrayCalls(nullptr, nullptr);
  BlwckFinish();
  plat_shutdown();
}
