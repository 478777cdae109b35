/* The drawing context on windows of the headless back end: drawing inside a
** paint and outside one, scrolling that asks for the uncovered strip only,
** and a golden picture of every primitive together. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "shell/ch_mainwin.h"
#include "text/ch_qiang.h"
#include "disco_testutil.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

namespace {

/* ---- Window tests ------------------------------------------------------- */

std::vector<MVRect> paints;
Disco *paintDisco;
MirvakRGB paintPair[2] = {MV_RGB(0, 0, 255), MV_RGB(255, 255, 255)};

intptr_t
PaintProc(PlatWindow *, PlatMsg *m)
{
  if (m->kind == PM_PAINT) {
    paints.push_back({m->x, m->y, m->w, m->h});
    DiscoPaintBegin(paintDisco);
    DiscoFillXYWH(paintDisco, m->x, m->y, m->w, m->h, &paintPair[0]);
    DiscoPaintEnd(paintDisco);
  }
  return 0;
}

class DiscoWindow : public ::testing::Test {
protected:
  PlatWindow *win = nullptr;
  void SetUp() override
  {
    ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK);
    paints.clear();
    paintDisco = NewDisco(paintPair, 20);
    PlatWindowSpec spec = {"draw", 0, 0, 40, 30, nullptr, 0, PaintProc, nullptr};
    win = plat_window_create(&spec);
    ASSERT_NE(win, nullptr);
    DiscoSetWindow(paintDisco, win);
    plat_window_show(win, PLAT_SHOW_NORMAL);
    plat_headless_pump();
    paints.clear();
  }
  void TearDown() override
  {
    FreeDisco(paintDisco);
    plat_shutdown();
  }
  u32 Pixel(i32 x, i32 y)
  {
    PlatSurface *s = plat_window_surface(win);
    return s->pixels[(size_t)y * s->stride + (size_t)x];
  }
};

} // namespace

TEST_F(DiscoWindow, PaintDrawsIntoTheWindowSurface)
{
  plat_window_invalidate(win, nullptr);
  plat_headless_pump();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].w, 40);
  EXPECT_EQ(Pixel(39, 29), 0x000000FFu);
}

TEST_F(DiscoWindow, DrawingOutsideAPaintLandsAtOnce)
{
  const MirvakRGB red = MV_RGB(255, 0, 0);
  DiscoFillXYWH(paintDisco, 5, 5, 100, 3, &red); /* cut at the window's edge */
  EXPECT_EQ(Pixel(5, 5), 0x00FF0000u);
  EXPECT_EQ(Pixel(39, 7), 0x00FF0000u);
  EXPECT_TRUE(paints.empty());
}

TEST_F(DiscoWindow, ScrollAsksToRepaintOnlyTheStrip)
{
  const MirvakRGB red = MV_RGB(255, 0, 0);
  DiscoFillXYWH(paintDisco, 0, 0, 40, 1, &red);
  DiscoScroll(paintDisco, 0, 0, 40, 30, 4);
  EXPECT_EQ(Pixel(0, 4), 0x00FF0000u); /* moved down */
  plat_headless_pump();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].y, 0);
  EXPECT_EQ(paints[0].h, 4);
  EXPECT_EQ(paints[0].w, 40);
  EXPECT_EQ(Pixel(0, 0), 0x000000FFu); /* the strip, repainted */
  EXPECT_EQ(Pixel(0, 4), 0x00FF0000u);
}

TEST_F(DiscoWindow, DragLikeTheTitlebarGoesToTheDesktop)
{
  plat_set_capture(win);
  OSWinDragAsThoughPointingToTitlebar(win);
  EXPECT_EQ(plat_headless_move_drags(), 1);
  EXPECT_EQ(plat_get_capture(), nullptr); /* the desktop takes the pointer */
  plat_window_show(win, PLAT_SHOW_HIDE);
  OSWinDragAsThoughPointingToTitlebar(win); /* a hidden window is not moved */
  OSWinDragAsThoughPointingToTitlebar(nullptr);
  EXPECT_EQ(plat_headless_move_drags(), 1);
}

/* The main window's own context: the default one, painting its window. */
TEST(DiscoMainWindow, DefaultContextPaintsTheMainWindow)
{
  ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK);
  EXPECT_EQ(DefaultDiscoOrNULL(), nullptr); /* no main window yet */
  Qiang *q = QiangNew();
  ASSERT_NE(q, nullptr);
  Disco *D = DefaultDiscoOrNULL();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(DefaultDisco(), D);
  EXPECT_EQ(DiscoQiang(D), q);
  EXPECT_EQ(DiscoOSWindow(D), QiangOSWin(q));
  EXPECT_EQ(D->rowhi, 38);
  SetNormalBackgroundFromConfig("0 8000 0"); /* a green body */
  PlatWindow *w = QiangOSWin(q);
  plat_window_show(w, PLAT_SHOW_NORMAL);
  plat_window_invalidate(w, nullptr);
  plat_headless_pump();
  PlatSurface *s = plat_window_surface(w);
  ASSERT_NE(s, nullptr);
  /* the text area beside the toolbar strip, and the look-up pane's corner */
  EXPECT_EQ(s->pixels[(size_t)(s->width / 2)], 0x00008000u);
  EXPECT_EQ(s->pixels[(size_t)(s->height - 1) * s->stride + (size_t)(s->width - 1)], 0x00008000u);
  ColorResetToDefaults();
  plat_shutdown();
}

/* ---- The golden picture ------------------------------------------------- */

namespace {

void
PutU32(std::string *s, u32 v)
{
  for (int k = 3; k >= 0; k--) s->push_back((char)((v >> (8 * k)) & 0xFF));
}

u32
GetU32(const std::string &s, size_t at)
{
  u32 v = 0;
  for (int k = 0; k < 4; k++) v = (v << 8) | (uc)s[at + (size_t)k];
  return v;
}

/* An 8-bit RGB PNG, filter none, as the headless back end writes them. */
std::string
EncodePng(const TestSurface &ts)
{
  std::string raw;
  for (i32 y = 0; y < ts.s.height; y++) {
    raw.push_back('\0');
    for (i32 x = 0; x < ts.s.width; x++) {
      u32 p = ts.At(x, y);
      raw.push_back((char)(p >> 16));
      raw.push_back((char)(p >> 8));
      raw.push_back((char)p);
    }
  }
  uLongf zlen = compressBound((uLong)raw.size());
  std::string z(zlen, '\0');
  compress2((Bytef *)z.data(), &zlen, (const Bytef *)raw.data(), (uLong)raw.size(), 9);
  z.resize(zlen);
  auto chunk = [](std::string *png, const char *type, const std::string &data) {
    PutU32(png, (u32)data.size());
    std::string body = std::string(type, 4) + data;
    png->append(body);
    PutU32(png, (u32)crc32(0, (const Bytef *)body.data(), (uInt)body.size()));
  };
  std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
  PutU32(&ihdr, (u32)ts.s.width);
  PutU32(&ihdr, (u32)ts.s.height);
  ihdr.append("\x08\x02\x00\x00\x00", 5);
  chunk(&png, "IHDR", ihdr);
  chunk(&png, "IDAT", z);
  chunk(&png, "IEND", "");
  return png;
}

/* Pixels 0x00RRGGBB of a PNG written by EncodePng; empty when it is not one. */
std::vector<u32>
DecodePng(const std::string &png, i32 *w, i32 *h)
{
  std::string z;
  *w = *h = 0;
  if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return {};
  for (size_t at = 8; at + 12 <= png.size();) {
    u32 len = GetU32(png, at);
    if (at + 12 + len > png.size()) return {};
    std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, len);
    if (type == "IHDR" && len >= 13) {
      *w = (i32)GetU32(data, 0);
      *h = (i32)GetU32(data, 4);
      if (data.compare(8, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0) return {};
    } else if (type == "IDAT") {
      z += data;
    }
    at += 12 + len;
  }
  if (*w <= 0 || *h <= 0 || *w > 4096 || *h > 4096) return {};
  uLongf rawLen = (uLongf)(*h) * (uLongf)(1 + 3 * *w);
  std::string raw(rawLen, '\0');
  if (uncompress((Bytef *)raw.data(), &rawLen, (const Bytef *)z.data(), (uLong)z.size()) != Z_OK) return {};
  std::vector<u32> px;
  for (i32 y = 0; y < *h; y++) {
    const char *r = raw.data() + (size_t)y * (size_t)(1 + 3 * *w);
    if (r[0] != 0) return {};
    for (i32 x = 0; x < *w; x++)
      px.push_back(((u32)(uc)r[1 + 3 * x] << 16) | ((u32)(uc)r[2 + 3 * x] << 8) | (uc)r[3 + 3 * x]);
  }
  return px;
}

/* Every primitive once, some across the edges, on a 96 x 64 surface. */
void
DrawScene(TestSurface &ts)
{
  TestDisco td(ts, 26);
  Disco *D = td.D;
  const MirvakRGB blue = MV_RGB(0, 0, 255), red = MV_RGB(255, 0, 0), green = MV_RGB(0, 128, 0);
  DiscoFillXYWH(D, 0, 0, 96, 64, &td.pair[1]);
  DiscoOutlineRoundXYWH(D, 2, 2, 30, 20, &blue);
  DiscoThickFrameButtonXYWH(D, 40, 6, 14, 10, &red);
  DiscoHighlightXYWH(D, 8, 8, 10, 6);
  MVRect rr = {60, 2, 20, 18};
  DiscoFillMVRect(D, &rr, &green);
  DiscoHighlightRoundMVRect(D, &rr);
  DiscoFillRightPointingTriangle(D, 84, 10, 5);
  DiscoFillDownPointingTriangle(D, 90, 58, 8); /* across the bottom and right edges */
  DiscoFillLeftPointingTriangle(D, -3, 40, 6);
  DiscoFillUpPointingTriangle(D, 20, 26, 4);
  MVPoint star[5] = {{50, 24}, {58, 50}, {38, 34}, {62, 34}, {42, 50}};
  td.pair[0] = MV_RGB(128, 0, 128);
  DiscoFillPolygon(D, star, 5);
  td.pair[0] = MV_RGB(0, 0, 0);
  DiscoDrawLine(D, -20, 63, 100, 20, &red);
  std::vector<uc> cov(12 * 12);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 12; x++) cov[(size_t)(y * 12 + x)] = (uc)((x + y) * 255 / 22);
  MVBitmap g{};
  BitmapInit(&g, 8, 12, 12);
  g.baseAddr = cov.data();
  DiscoSetXY(D, 66, 30);
  DiscoDrawGrayscaleBitmap(D, &g, 1);
  CoCo cc{};
  cc.disco = D;
  MirvakRGB pen[2] = {MV_RGB(0, 96, 160), 0};
  cc.color = pen;
  cc.thickness = 3;
  MVXY px[4] = {4, 10, 24, 30}, py[4] = {60, 30, 30, 60};
  DrawBigCurve(px, py, &cc);
  cc.thickness = 6;
  CocoDrawLine(70, 50, 88, 56, &cc);
  DrawDisk(84, 30, 5, &cc);
}

} // namespace

TEST(DiscoGolden, SceneMatchesThePicture)
{
  TestSurface ts(96, 64);
  DrawScene(ts);
  ASSERT_TRUE(ts.GuardIntact());
  std::string golden = MvTestFixtures() + "/draw/scene.png";
  if (getenv("MIRVAK_UPDATE_GOLDEN") != nullptr) {
    MvTestWriteFile(golden, EncodePng(ts));
    GTEST_SKIP() << "wrote " << golden;
  }
  i32 w, h;
  std::vector<u32> want = DecodePng(MvTestReadFile(golden), &w, &h);
  ASSERT_EQ(w, 96) << "missing or damaged " << golden << " (MIRVAK_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(h, 64);
  int differ = 0;
  for (i32 y = 0; y < 64; y++)
    for (i32 x = 0; x < 96; x++)
      if (ts.At(x, y) != want[(size_t)(y * 96 + x)] && differ++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << ts.At(x, y) << " not "
                      << want[(size_t)(y * 96 + x)];
  EXPECT_EQ(differ, 0);
  if (differ) MvTestWriteFile(MvTestDir("golden") + "/scene-actual.png", EncodePng(ts));
}
