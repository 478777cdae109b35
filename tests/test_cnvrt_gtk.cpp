/* The conversion bar on a real X display: a page of phrase candidates
** reaches the screen as the bar drew it, and its picture is kept as
** cnvrt-phrase-page.png in the test's folder (MIRVAK_SHOT_DIR, when set,
** receives a copy). */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "cnvrt_testutil.h"
#include "draw/ch_color.h"
#include "draw/ch_font.h"
#include "gtk_testutil.h"
#include "shell/ch_event.h"

namespace {

class CnvrtGtk : public Cnvrt {
protected:
  MVBool WantHeadless() override { return 0; }
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    unsetenv("MIRVAK_PLATFORM");
    Cnvrt::SetUp();
  }
};

TEST_F(CnvrtGtk, APhrasePageReachesTheScreen)
{
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  const char *gentium = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  const char *uming = "/usr/share/fonts/truetype/arphic/uming.ttc";
  if (access(gentium, R_OK) == 0) OpenMirvakFT(&pyFTInfo, gentium, 0, 1);
  if (access(uming, R_OK) == 0) OpenMirvakFTFamily(&hzFTInfo, uming, "AR PL UMing TW", 0);
  BuildDictionary();
  ASSERT_EQ(Convert("shiyan"), CVT_BAR_OPEN);
  PlatWindow *bar = CvtWindow();
  ASSERT_NE(bar, nullptr);
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(bar, 0, 0, nullptr);
  ASSERT_NE(shot, nullptr) << "the bar never showed its surface";
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 610);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 74);
  /* the room right of the last phrase button shows the button face */
  EXPECT_EQ(PixbufPixel(shot, 480, 72), plat_rgb_from_colorref(ButtonFaceColor()[0]));
  std::string path = dir + "/cnvrt-phrase-page.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
  if (const char *keep = getenv("MIRVAK_SHOT_DIR")) {
    std::string copy = std::string(keep) + "/cnvrt-phrase-page.png";
    gdk_pixbuf_save(shot, copy.c_str(), "png", nullptr, nullptr);
  }
  g_object_unref(shot);
  /* Right moves to the second phrase; the text follows */
  std::string first = c.Text();
  EXPECT_EQ(CvtDealWithKey(MV_KEY(703)), CVT_BAR_OPEN);
  EXPECT_NE(c.Text(), first);
  EXPECT_EQ(CvtDealWithKey(13), CVT_DONE);
}

} // namespace
