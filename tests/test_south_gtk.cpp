/* The markup renderer on the GTK back end: one document using every tag,
** hanzi, pinyin with tone marks and an Extension B character is drawn into a
** real window (under xvfb-run) with the pinned fonts; the screen's pixels
** must be the surface's, and must match the reference picture kept in
** tests/fixtures/south_reference.png. With MIRVAK_WRITE_REFERENCE set the
** picture is written anew instead. The Extension B character is drawn from
** the glyph file of the build's data folder (tools/prepare_data.sh). */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <gtk/gtk.h>

#include "base/ch_cfg.h"
#include "base/ch_path.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_south.h"
#include "zdl/ch_zz.h"
#include "mvtest.h"
#include "gtk_testutil.h"
#include "plat.h"

namespace {

constexpr i32 kW = 720, kH = 330, kRowhi = 30;

const char *const kDocument[] = {
    "<center><b>汉字 Hànzì</b> — <i>italic</i> <em>em</em> <u>u</u> <del>del</del> <s>s</s> <strike>strike</strike>",
    "<font color=red>红<font color=blue>蓝 lán</font>红 hóng</font> Zhōngwén lǜ nǚ 𠀀 (U+20000) 中文。",
    "{你|nǐ}{好|hǎo} <wow value='OK' cmd='x'> <wow ems=2 shape=7> <wow color=invert value='反'> <wow shape=0>",
    "<a href='x'>link</a> <hide0>shown <hide1>hidden</hide> \xEE\xBF\xBF" "cmd| <!-- comment --> <zz> </zz>",
    "<big zi=中 row=1/2> <clock value=1/2 total=10:00> <img src=none.jpg> <skdig zi=中> <zdl char='x'></zdl>",
    "<big zi=中 row=2/2> tab\there　ideographic space and a very long line that wraps onto the next display row here.",
    "<hr>",
};

Disco *southDisco;
int southPaints;

void
PaintDocument(Disco *D)
{
  MVXY y = 0;
  for (const char *line : kDocument) {
    const char *s = line;
    do {
      ClearStackFlag();
      D->x = D->textLeftX;
      D->y = y;
      SaveFontInfo(D);
      size_t next = DisplayableLen(D, nullptr, s);
      RestoreFontInfo(D);
      std::string row(s, next);
      if (GetStackFlag()) {
        SetStacksTop(D);
        D->x = D->textLeftX;
        DisplayStringEraseToMargin(D, nullptr, row.c_str(), nullptr);
        SetStacksBottom(D);
        y += kRowhi;
      }
      D->x = D->textLeftX;
      D->y = y;
      DisplayStringEraseToMargin(D, nullptr, row.c_str(), nullptr);
      y += kRowhi;
      s += next;
    } while (*s);
  }
}

intptr_t
SouthPaintProc(PlatWindow *, PlatMsg *m)
{
  if (m->kind == PM_PAINT) {
    southPaints++;
    DiscoPaintBegin(southDisco);
    DiscoFillXYWH(southDisco, 0, 0, kW, kH, &BodyColor()[1]);
    PaintDocument(southDisco);
    DiscoPaintEnd(southDisco);
  }
  return 0;
}

bool
SouthPainted(void)
{
  return southPaints > 0;
}

} // namespace

TEST(SouthGtk, ADocumentOfEveryTagMatchesItsReferencePicture)
{
  if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == '\0') GTEST_SKIP() << "no X display: run under xvfb-run";
  unsetenv("MIRVAK_PLATFORM");
  char arg0[] = "test_south_gtk";
  char *args[] = {arg0, nullptr};
  char **argv = args;
  int argc = 1;
  if (plat_init(&argc, &argv, 0) != MV_OK || plat_backend() != PLAT_BACKEND_GTK) {
    plat_shutdown();
    GTEST_SKIP() << "the platform layer's GTK back end is not available";
  }
  /* the Extension B glyphs come from the data folder the build prepares */
  std::string data = MvTestBin() + "/MirvakData";
  if (access((data + "/Fonts/cjkxb128.bin").c_str(), R_OK) != 0) {
    plat_shutdown();
    GTEST_SKIP() << "no Extension B glyphs in " << data << ": run tools/prepare_data.sh";
  }
  setenv("MIRVAK_DATA", data.c_str(), 1);
  PathForget();
  InitializePath("/opt/mirvak/");
  /* enlarged characters are drawn from their stroke descriptions, as in the program */
  ASSERT_EQ(ZZInitialize(), MV_OK) << "no stroke descriptions in " << data;
  if (UseFtHanziFont("/usr/share/fonts/truetype/arphic/uming.ttc") != MV_OK ||
      UseFtPinyinFont("/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf") != MV_OK) {
    plat_shutdown();
    GTEST_SKIP() << "the pinned fonts are not installed";
  }
  SetMirvakFontSettingHanzi('f');
  SetMirvakFontSettingPinyin('f');
  CfgOptionHPAsStacks(MV_SET_TRUE);
  CfgOptionFakeBold(MV_SET_TRUE);

  southDisco = NewDisco(BodyColor(), kRowhi);
  southDisco->isSeparateInstantLookupWin = 1; /* markup counts */
  DiscoSetTextXRange(southDisco, 4, kW - 5);
  PlatWindowSpec spec = {"Mirvak markup", 20, 20, kW, kH, nullptr, 0, SouthPaintProc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  DiscoSetWindow(southDisco, win);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  plat_window_invalidate(win, nullptr);

  /* Pump until the surface reaches the screen. */
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(win, kW, kH, SouthPainted);
  bool same = shot != nullptr;
  ASSERT_TRUE(same) << "the screen never showed the drawn surface";

  std::string ref = MvTestFixtures() + "/south_reference.png";
  if (getenv("MIRVAK_WRITE_REFERENCE")) {
    ASSERT_TRUE(gdk_pixbuf_save(shot, ref.c_str(), "png", nullptr, nullptr));
  } else {
    GdkPixbuf *want = gdk_pixbuf_new_from_file(ref.c_str(), nullptr);
    ASSERT_NE(want, nullptr) << ref;
    ASSERT_EQ(gdk_pixbuf_get_width(want), kW);
    ASSERT_EQ(gdk_pixbuf_get_height(want), kH);
    int differ = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) differ += PixbufPixel(shot, x, y) != PixbufPixel(want, x, y);
    /* the clock without a value shows no time of day here, so the picture is
    ** the same on every run with the same fonts */
    EXPECT_EQ(differ, 0);
    g_object_unref(want);
  }
  g_object_unref(shot);
  plat_window_destroy(win);
  FreeDisco(southDisco);
  ZZFinish();
  plat_shutdown();
}
