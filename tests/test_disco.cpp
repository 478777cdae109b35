/* The drawing context: each primitive's exact pixels on small surfaces, the
** one colour conversion, clipping at every edge of the surface and of a clip
** rectangle, masks on screen and on a printer page, grey glyphs, scrolling
** and drawing into bitmaps. */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/ch_err.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "disco_testutil.h"

using Art = std::vector<std::string>;

static const MirvakRGB kBlack = MV_RGB(0, 0, 0);

TEST(Disco, NewContextAndNullContexts)
{
  MirvakRGB pair[2] = {1, 2};
  Disco *D = NewDisco(pair, 26);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->textLeftX, 0);
  EXPECT_EQ(D->textRightX, 0x7fffffff);
  EXPECT_EQ(D->rowhi, 26);
  EXPECT_EQ(D->color, pair);
  EXPECT_EQ(DiscoGetSavedColor(D), D->savedColor);
  MirvakRGB other[2] = {7, 8};
  DiscoSetChangedColor(D, other);
  DiscoSetColor(D, DiscoGetChangedColor(D));
  EXPECT_EQ(D->color[1], 8u);
  EXPECT_EQ(DiscoRequireExactFont(D, MV_TOGGLE), 1);
  FreeDisco(D);

  DiscoSetColor(nullptr, pair);
  DiscoSetQiang(nullptr, nullptr);
  EXPECT_EQ(DiscoColorWasSaved(nullptr, MV_SET_TRUE), 0);
  EXPECT_EQ(DiscoQiang(nullptr), nullptr);
  EXPECT_EQ(DiscoGetChangedColor(nullptr), nullptr);
  DiscoFillXYWH(nullptr, 0, 0, 5, 5, &kBlack); /* reported, nothing drawn */
  DiscoDrawLine(nullptr, 0, 0, 5, 5, &kBlack);
  EXPECT_EQ(DiscoGetPixel(nullptr, 0, 0), 0u);
  FreeDisco(nullptr);
}

TEST(Disco, ColoursBecomeSurfacePixels)
{
  TestSurface ts(3, 1);
  TestDisco td(ts);
  const MirvakRGB red = MV_RGB(255, 0, 0), teal = MV_RGB(0, 128, 128);
  DiscoSetPixel(td.D, 0, 0, &red);
  DiscoSetPixel(td.D, 1, 0, &teal);
  EXPECT_EQ(ts.At(0, 0), 0x00FF0000u);
  EXPECT_EQ(ts.At(1, 0), 0x00008080u);
  EXPECT_EQ(DiscoGetPixel(td.D, 0, 0), red);
  EXPECT_EQ(DiscoGetPixel(td.D, 1, 0), teal);
  EXPECT_EQ(DiscoGetPixel(td.D, 3, 0), 0u); /* outside */
  /* The second value of a pair draws the pair's background. */
  MirvakRGB pair[2] = {red, MV_RGB(0, 0, 255)};
  DiscoSetPixel(td.D, 2, 0, &pair[1]);
  EXPECT_EQ(ts.At(2, 0), 0x000000FFu);
  /* Alpha mixes with what is there. */
  DiscoSetPixelColorAlpha(td.D, 0, 0, &pair[1], 0.5);
  EXPECT_EQ(DiscoGetPixel(td.D, 0, 0), MV_RGB(127, 0, 127));
}

TEST(Disco, FillsFramesAndInversion)
{
  TestSurface ts(8, 6);
  TestDisco td(ts);
  DiscoOutlineXYWH(td.D, 0, 0, 5, 4, &kBlack);
  DiscoFillXYWH(td.D, 6, 1, 2, 2, &kBlack);
  DiscoHighlightXYWH(td.D, 4, 2, 3, 4);
  EXPECT_EQ(ts.Art(), (Art{
                          "#####...",
                          "#...#.##",
                          "#....#.#",
                          "####.##.",
                          "....###.",
                          "....###.",
                      }));
  DiscoHighlightXYWH(td.D, 4, 2, 3, 4); /* inverting twice restores */
  DiscoFillXYWH(td.D, 1, 1, 0, 3, &kBlack); /* empty: nothing */
  DiscoFillXYWH(td.D, 1, 1, 3, -1, &kBlack);
  EXPECT_EQ(ts.Art()[2], "#...#.##");
  EXPECT_TRUE(ts.GuardIntact());
}

TEST(Disco, RoundFramesAndRoundHighlight)
{
  TestSurface ts(10, 8);
  TestDisco td(ts);
  DiscoOutlineRoundXYWH(td.D, 0, 0, 10, 8, &kBlack);
  EXPECT_EQ(ts.Art(), (Art{
                          "...####...",
                          ".###..###.",
                          ".#......#.",
                          "##......##",
                          "##......##",
                          ".#......#.",
                          ".###..###.",
                          "...####...",
                      }));
  TestSurface small(5, 6);
  TestDisco ts2(small);
  DiscoOutlineRoundXYWH(ts2.D, 0, 0, 5, 6, &kBlack); /* too narrow: a plain frame */
  EXPECT_EQ(small.Art(), (Art{"#####", "#...#", "#...#", "#...#", "#...#", "#####"}));

  TestSurface hs(10, 10);
  TestDisco th(hs);
  MVRect r = {0, 0, 10, 10};
  DiscoHighlightRoundMVRect(th.D, &r);
  EXPECT_EQ(hs.Art(), (Art{
                          "..........",
                          "....##....",
                          "..######..",
                          "..######..",
                          ".########.",
                          ".########.",
                          "..######..",
                          "..######..",
                          "....##....",
                          "..........",
                      }));
}

TEST(Disco, DefaultButtonFrame)
{
  TestSurface ts(16, 16);
  TestDisco td(ts);
  DiscoThickFrameButtonXYWH(td.D, 5, 5, 6, 6, &kBlack);
  Art a = ts.Art();
  EXPECT_EQ(a[1][7], '#'); /* outermost frame's top edge, 4 above */
  EXPECT_EQ(a[2][7], '#');
  EXPECT_EQ(a[3][7], '#');
  EXPECT_EQ(a[4][7], '.'); /* the button itself is left alone */
  EXPECT_EQ(a[7][7], '.');
}

TEST(Disco, LinesIncludeBothEnds)
{
  TestSurface ts(8, 5);
  TestDisco td(ts);
  DiscoDrawLine(td.D, 0, 0, 7, 3, &kBlack);
  DiscoDrawLine(td.D, 7, 4, 5, 4, &kBlack);
  DiscoDrawLine(td.D, 0, 4, 0, 4, &kBlack);
  EXPECT_EQ(ts.Art(), (Art{
                          "##......",
                          "..##....",
                          "....##..",
                          "......##",
                          "#....###",
                      }));
  /* Drawn either way, a line covers the same pixels. */
  TestSurface back(8, 5);
  TestDisco tb(back);
  DiscoDrawLine(tb.D, 7, 3, 0, 0, &kBlack);
  EXPECT_EQ(back.Art()[1], ts.Art()[1]);
}

TEST(Disco, TrianglesAndPolygons)
{
  TestSurface ts(9, 9);
  TestDisco td(ts);
  DiscoFillRightPointingTriangle(td.D, 1, 4, 3);
  EXPECT_EQ(ts.Art(), (Art{
                          ".........",
                          ".#.......",
                          ".##......",
                          ".###.....",
                          ".####....",
                          ".###.....",
                          ".##......",
                          ".#.......",
                          ".........",
                      }));
  TestSurface up(9, 5);
  TestDisco tu(up);
  DiscoFillUpPointingTriangle(tu.D, 4, 0, 4);
  EXPECT_EQ(up.Art(), (Art{"....#....", "...###...", "..#####..", ".#######.", "#########"}));

  /* 300 points are drawn, 301 are not. */
  std::vector<MVPoint> pts(301);
  for (size_t i = 0; i < pts.size(); i++) pts[i] = {i % 2 ? 8 : 0, (MVXY)(i % 3)};
  TestSurface p1(9, 9), p2(9, 9);
  TestDisco t1(p1), t2(p2);
  DiscoFillPolygon(t1.D, pts.data(), 300);
  DiscoFillPolygon(t2.D, pts.data(), 301);
  EXPECT_NE(p1.Art(), TestSurface(9, 9).Art());
  EXPECT_EQ(p2.Art(), TestSurface(9, 9).Art());
}

TEST(Disco, PolygonUsesForegroundOfThePair)
{
  TestSurface ts(4, 4);
  TestDisco td(ts);
  td.pair[0] = MV_RGB(0, 0, 255);
  MVPoint sq[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
  DiscoFillPolygon(td.D, sq, 4);
  for (i32 y = 0; y < 4; y++)
    for (i32 x = 0; x < 4; x++) EXPECT_EQ(ts.At(x, y), 0x000000FFu);
}

/* ---- Clipping ------------------------------------------------------------- */

/* Every primitive, drawn at (x, y) with a size of (w, h), into a 10 x 8
** surface must give exactly the pixels that the same drawing gives in the
** middle of a surface with a margin of 60, and never touch the guard. */
struct Primitive {
  const char *name;
  std::function<void(Disco *, MVXY, MVXY, MVXY, MVXY)> draw;
};

static MVBitmap *
MaskBitmap()
{
  static std::vector<uc> bits;
  static MVBitmap b{};
  if (b.baseAddr == nullptr) {
    BitmapInit(&b, 1, 13, 9);
    bits.assign(b.rowBytes * 9, 0);
    b.baseAddr = bits.data();
    for (int y = 0; y < 9; y++)
      for (int x = 0; x < 13; x++)
        if ((x + y) % 3 == 0) BitmapSetPixel(&b, x, y);
  }
  return &b;
}

static MVBitmap *
GreyBitmap()
{
  static std::vector<uc> px;
  static MVBitmap b{};
  if (b.baseAddr == nullptr) {
    BitmapInit(&b, 8, 11, 7);
    px.resize(b.rowBytes * 7);
    for (size_t i = 0; i < px.size(); i++) px[i] = (uc)(i * 37);
    b.baseAddr = px.data();
  }
  return &b;
}

static MVBitmap *
RGBBitmap()
{
  static std::vector<u32> px;
  static MVBitmap b{};
  if (b.baseAddr == nullptr) {
    BitmapInit(&b, 32, 6, 12);
    px.resize(6 * 12);
    for (size_t i = 0; i < px.size(); i++) px[i] = (u32)(i * 0x010203u) & 0xFFFFFFu;
    b.baseAddr = (uc *)(void *)px.data();
  }
  return &b;
}

/* x + d without overflow, as far as the drawing calls can take it. */
static MVXY
Sat(MVXY x, i64 d)
{
  i64 v = (i64)x + d;
  return (MVXY)(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

static const std::vector<Primitive> &
Primitives()
{
  static const std::vector<Primitive> list = {
      {"fill", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoFillXYWH(D, x, y, w, h, &kBlack); }},
      {"invert", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoHighlightXYWH(D, x, y, w, h); }},
      {"frame", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoOutlineXYWH(D, x, y, w, h, &kBlack); }},
      {"round", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoOutlineRoundXYWH(D, x, y, w, h, &kBlack); }},
      {"roundInvert",
       [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) {
         MVRect r = {x, y, w, h};
         DiscoHighlightRoundMVRect(D, &r);
       }},
      {"line", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoDrawLine(D, x, y, Sat(x, w), Sat(y, h / 2), &kBlack); }},
      {"steep", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoDrawLine(D, Sat(x, w), y, x, Sat(y, h), &kBlack); }},
      {"triangle", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY) { DiscoFillDownPointingTriangle(D, Sat(x, w / 2), y, w / 2); }},
      {"mask",
       [](Disco *D, MVXY x, MVXY y, MVXY, MVXY) {
         DiscoSetXY(D, x, y);
         DiscoDrawBitMap(D, MaskBitmap());
       }},
      {"printerMask",
       [](Disco *D, MVXY x, MVXY y, MVXY, MVXY) {
         DiscoSetXY(D, x, y);
         D->isPrinter = 1;
         DiscoDrawBitMap(D, MaskBitmap());
         D->isPrinter = 0;
       }},
      {"grey",
       [](Disco *D, MVXY x, MVXY y, MVXY, MVXY) {
         DiscoSetXY(D, x, y);
         DiscoDrawGrayscaleBitmap(D, GreyBitmap(), 0);
       }},
      {"rgb",
       [](Disco *D, MVXY x, MVXY y, MVXY, MVXY) {
         DiscoSetXY(D, x, y);
         DiscoDrawRGBBitmap(D, RGBBitmap());
       }},
      {"scroll", [](Disco *D, MVXY x, MVXY y, MVXY w, MVXY h) { DiscoScroll(D, x, y, w, h, 2); }},
  };
  return list;
}

/* A patterned start, so that inverting and scrolling have something to move. */
static void
Pattern(TestSurface &ts, i32 ox, i32 oy)
{
  for (i32 y = 0; y < ts.s.height; y++)
    for (i32 x = 0; x < ts.s.width; x++)
      if (((x - ox) * 7 + (y - oy) * 3) % 5 == 0) ts.mem[(size_t)y * ts.s.stride + (size_t)x] = 0x00336699u;
}

TEST(DiscoClip, EveryEdgeMatchesAnUnclippedDrawing)
{
  const i32 W = 10, H = 8, M = 60;
  struct Box {
    MVXY x, y, w, h;
  } boxes[] = {
      {-4, 2, 9, 5},  {6, 2, 9, 5},   {2, -3, 6, 7},  {2, 5, 6, 7},   /* across left, right, top, bottom */
      {-3, -3, 8, 8}, {7, 5, 8, 8},   {-5, -5, 20, 18},               /* corners, around it all */
      {-30, 2, 9, 5}, {40, 2, 9, 5},  {2, -40, 6, 7}, {2, 30, 6, 7},  /* far outside */
      {3, 2, 4, 4},                                                   /* inside */
  };
  for (const auto &p : Primitives()) {
    for (const auto &b : boxes) {
      TestSurface small(W, H), big(W + 2 * M, H + 2 * M);
      Pattern(small, 0, 0);
      Pattern(big, M, M);
      {
        TestDisco ds(small), db(big);
        p.draw(ds.D, b.x, b.y, b.w, b.h);
        p.draw(db.D, b.x + M, b.y + M, b.w, b.h);
      }
      ASSERT_TRUE(small.GuardIntact()) << p.name << " at " << b.x << "," << b.y;
      if (std::string(p.name) == "scroll") continue; /* moves only what is inside: checked below */
      for (i32 y = 0; y < H; y++)
        for (i32 x = 0; x < W; x++)
          ASSERT_EQ(small.At(x, y), big.At(x + M, y + M))
              << p.name << " box " << b.x << "," << b.y << " pixel " << x << "," << y;
    }
  }
}

TEST(DiscoClip, WildCoordinatesWriteNothingOutside)
{
  const MVXY wild[] = {INT_MIN, INT_MIN + 1, -1000000, -1, 0, 5, 1000000, INT_MAX - 1, INT_MAX};
  for (const auto &p : Primitives()) {
    TestSurface ts(10, 8);
    TestDisco td(ts);
    for (MVXY x : wild)
      for (MVXY y : wild)
        for (MVXY w : {1, 7, INT_MAX})
          for (MVXY h : {1, INT_MAX}) p.draw(td.D, x, y, w, h);
    ASSERT_TRUE(ts.GuardIntact()) << p.name;
  }
  /* A line from far corner to far corner crosses the surface. */
  TestSurface ts(10, 8);
  TestDisco td(ts);
  DiscoDrawLine(td.D, INT_MIN, INT_MIN, INT_MAX, INT_MAX, &kBlack);
  EXPECT_EQ(ts.Art()[3], "...#......");
  EXPECT_TRUE(ts.GuardIntact());
}

TEST(DiscoClip, ClipRectanglesNestAndRestore)
{
  TestSurface ts(8, 4);
  TestDisco td(ts);
  DiscoClipRegion outer{}, inner{};
  MVRect r1 = {1, 0, 6, 4}, r2 = {4, 1, 10, 10};
  DiscoSetClipRegion(td.D, &r1, &outer);
  DiscoSetClipRegion(td.D, &r2, &inner);
  DiscoFillXYWH(td.D, 0, 0, 8, 4, &kBlack);
  DiscoRestoreClipRegion(td.D, &inner);
  DiscoDrawLine(td.D, -5, 3, 20, 3, &kBlack);
  DiscoRestoreClipRegion(td.D, &outer);
  DiscoSetPixel(td.D, 0, 0, &kBlack);
  EXPECT_EQ(ts.Art(), (Art{"#.......", "....###.", "....###.", ".######."}));
  EXPECT_EQ(td.D->clipDepth, 0);
  DiscoRestoreClipRegion(td.D, &outer); /* restoring twice does nothing */
  EXPECT_EQ(td.D->clipDepth, 0);
}

TEST(DiscoClip, ClipAppliesToEveryPrimitive)
{
  const i32 M = 60;
  MVRect clip = {2, 1, 5, 5};
  for (const auto &p : Primitives()) {
    if (std::string(p.name) == "scroll") continue;
    TestSurface a(10, 8), b(10 + 2 * M, 8 + 2 * M);
    Pattern(a, 0, 0);
    Pattern(b, M, M);
    {
      TestDisco da(a), db(b);
      DiscoClipRegion reg{};
      DiscoSetClipRegion(da.D, &clip, &reg);
      p.draw(da.D, -2, -1, 12, 9);
      p.draw(db.D, -2 + M, -1 + M, 12, 9);
      DiscoRestoreClipRegion(da.D, &reg);
    }
    TestSurface untouched(10, 8);
    Pattern(untouched, 0, 0);
    for (i32 y = 0; y < 8; y++)
      for (i32 x = 0; x < 10; x++) {
        bool in = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
        ASSERT_EQ(a.At(x, y), in ? b.At(x + M, y + M) : untouched.At(x, y)) << p.name << " " << x << "," << y;
      }
  }
}

/* ---- Masks, grey glyphs, colour bitmaps ------------------------------------- */

static MVBitmap
SmallMask(std::vector<uc> &bits)
{
  MVBitmap b{};
  BitmapInit(&b, 1, 6, 2);
  bits.assign(b.rowBytes * 2, 0);
  b.baseAddr = bits.data();
  for (int x : {0, 3}) BitmapSetPixel(&b, x, 0);
  BitmapSetPixel(&b, 5, 1);
  return b;
}

TEST(DiscoMask, TransparentOnScreenOpaqueOnPrinter)
{
  std::vector<uc> bits;
  MVBitmap m = SmallMask(bits);
  const u32 grey = 0x00808080u;
  TestSurface screen(8, 3, grey), page(8, 3, grey);
  TestDisco ds(screen), dp(page);
  DiscoIsForPrinter(dp.D);
  DiscoSetXY(ds.D, 1, 1);
  DiscoSetXY(dp.D, 1, 1);
  DiscoDrawBitMap(ds.D, &m);
  DiscoDrawBitMap(dp.D, &m);
  EXPECT_EQ(screen.Art(), (Art{"oooooooo", "o#oo#ooo", "oooooo#o"}));
  EXPECT_EQ(page.Art(), (Art{"oooooooo", "o#..#..o", "o.....#o"}));
}

TEST(DiscoMask, BoldPrintingThickensWithinBytes)
{
  std::vector<uc> bits;
  MVBitmap m{};
  BitmapInit(&m, 1, 16, 2);
  bits.assign(m.rowBytes * 2, 0);
  m.baseAddr = bits.data();
  BitmapSetPixel(&m, 4, 0);
  BitmapSetPixel(&m, 7, 1); /* at a byte's edge: its right neighbour is in the next byte */
  TestSurface page(16, 2);
  TestDisco dp(page);
  DiscoIsForPrinter(dp.D);
  DiscoBoldPrinting(MV_SET_TRUE);
  DiscoDrawBitMap(dp.D, &m);
  DiscoBoldPrinting(MV_SET_FALSE);
  EXPECT_EQ(page.Art(), (Art{"...###..........", "......##........"}));
  EXPECT_EQ(bits[0], 0x08); /* the caller's bitmap is unchanged */

  /* (height / 48) + 1 passes: a 48-row mask is thickened twice. */
  std::vector<uc> tall;
  MVBitmap t{};
  BitmapInit(&t, 1, 8, 48);
  tall.assign(t.rowBytes * 48, 0);
  t.baseAddr = tall.data();
  BitmapSetPixel(&t, 3, 0);
  TestSurface page2(8, 48);
  TestDisco dp2(page2);
  DiscoIsForPrinter(dp2.D);
  DiscoBoldPrinting(MV_SET_TRUE);
  DiscoDrawBitMap(dp2.D, &t);
  DiscoBoldPrinting(MV_SET_FALSE);
  EXPECT_EQ(page2.Art()[0], ".#####..");
  /* On a screen the flag changes nothing. */
  TestSurface screen(16, 2);
  TestDisco ds(screen);
  DiscoBoldPrinting(MV_SET_TRUE);
  DiscoDrawBitMap(ds.D, &m);
  DiscoBoldPrinting(MV_SET_FALSE);
  EXPECT_EQ(screen.Art()[0], "....#...........");
}

TEST(DiscoMask, IntoABitmapIsOred)
{
  std::vector<uc> bits, dbits;
  MVBitmap m = SmallMask(bits);
  MVBitmap dst{};
  BitmapInit(&dst, 1, 8, 3);
  dbits.assign(dst.rowBytes * 3, 0);
  dst.baseAddr = dbits.data();
  BitmapSetPixel(&dst, 7, 2);
  MirvakRGB pair[2] = {0, 0};
  Disco *D = NewDisco(pair, 20);
  DiscoSetBitmap(D, &dst);
  DiscoSetXY(D, 2, 1);
  DiscoDrawBitMap(D, &m);
  /* A line into a bitmap ignores the colour: it is ink. */
  const MirvakRGB white = MV_RGB(255, 255, 255);
  DiscoDrawLine(D, 0, 0, 1, 0, &white);
  FreeDisco(D);
  EXPECT_EQ(BitmapReadPixel(&dst, 2, 1), 1);
  EXPECT_EQ(BitmapReadPixel(&dst, 5, 1), 1);
  EXPECT_EQ(BitmapReadPixel(&dst, 7, 2), 1);
  EXPECT_EQ(BitmapReadPixel(&dst, 0, 0), 1);
  EXPECT_EQ(BitmapCountPixels(&dst, nullptr, nullptr), 5u); /* the clipped pixel (7,2) was already set */
}

TEST(DiscoGrey, TintedFromBackgroundToForeground)
{
  std::vector<uc> px = {0, 128, 255};
  MVBitmap g{};
  BitmapInit(&g, 8, 3, 1);
  g.baseAddr = px.data();
  const u32 green = 0x0000FF00u;
  TestSurface opaque(3, 1, green), overlap(3, 1, green);
  TestDisco d1(opaque), d2(overlap);
  DiscoDrawGrayscaleBitmap(d1.D, &g, 0);
  DiscoDrawGrayscaleBitmap(d2.D, &g, 1);
  EXPECT_EQ(opaque.At(0, 0), 0x00FFFFFFu);      /* 0 is the background */
  EXPECT_EQ(opaque.At(1, 0), 0x007F7F7Fu);
  EXPECT_EQ(opaque.At(2, 0), 0u);               /* 255 the foreground */
  EXPECT_EQ(overlap.At(0, 0), green);           /* transparent where 0 */
  EXPECT_EQ(overlap.At(1, 0), 0x007F7F7Fu);
  /* A change of pair rebuilds the table. */
  d1.pair[0] = MV_RGB(255, 0, 0);
  DiscoDrawGrayscaleBitmap(d1.D, &g, 0);
  EXPECT_EQ(opaque.At(2, 0), 0x00FF0000u);
  /* Only 8-bit bitmaps are grey. */
  MVBitmap wrong = g;
  wrong.depth = 1;
  DiscoDrawGrayscaleBitmap(d1.D, &wrong, 0);
  EXPECT_EQ(opaque.At(2, 0), 0x00FF0000u);
}

TEST(DiscoRGB, CopiedAtThePen)
{
  std::vector<u32> px = {0x00112233u, 0x00445566u};
  MVBitmap b{};
  BitmapInit(&b, 32, 2, 1);
  b.baseAddr = (uc *)(void *)px.data();
  TestSurface ts(3, 2);
  TestDisco td(ts);
  DiscoSetXY(td.D, 1, 1);
  DiscoDrawRGBBitmap(td.D, &b);
  EXPECT_EQ(ts.At(1, 1), 0x00112233u);
  EXPECT_EQ(ts.At(2, 1), 0x00445566u);
  EXPECT_EQ(ts.At(0, 1), TestSurface::kWhite);

  /* Clipped away entirely it draws nothing and reports nothing; a context
  ** without any target reports. */
  SorryResetForTests();
  DiscoClipRegion reg{};
  MVRect none = {0, 0, 0, 0};
  DiscoSetClipRegion(td.D, &none, &reg);
  DiscoSetXY(td.D, 0, 0);
  DiscoDrawRGBBitmap(td.D, &b);
  DiscoRestoreClipRegion(td.D, &reg);
  EXPECT_EQ(ts.At(0, 0), TestSurface::kWhite);
  EXPECT_EQ(SayIfSorry(), 0);
  Disco *lost = NewDisco(td.pair, 20);
  DiscoDrawRGBBitmap(lost, &b);
  FreeDisco(lost);
  EXPECT_EQ(SayIfSorry(), 1);
  SorryResetForTests();
}

/* ---- Scrolling and the screen ------------------------------------------------- */

TEST(DiscoScroll, MovesPixelsAndLeavesTheStrip)
{
  TestSurface ts(3, 5);
  for (i32 y = 0; y < 5; y++)
    for (i32 x = 0; x < 3; x++) ts.mem[(size_t)y * ts.s.stride + (size_t)x] = (u32)(y * 16 + x);
  TestDisco td(ts);
  DiscoScroll(td.D, 1, 0, 2, 5, 2); /* down by 2 in columns 1 and 2 */
  EXPECT_EQ(ts.At(1, 2), 1u);
  EXPECT_EQ(ts.At(2, 4), 0x22u);
  EXPECT_EQ(ts.At(1, 0), 1u); /* the strip is left for repainting */
  EXPECT_EQ(ts.At(0, 4), 0x40u); /* outside the rectangle */
  DiscoScroll(td.D, 0, 0, 3, 5, -1); /* up by 1 */
  EXPECT_EQ(ts.At(0, 0), 0x10u);
  EXPECT_EQ(ts.At(2, 3), 0x22u);
  DiscoScroll(td.D, 0, 0, 3, 5, 99); /* more than the height: nothing moves */
  EXPECT_EQ(ts.At(0, 0), 0x10u);
  EXPECT_TRUE(ts.GuardIntact());
}

TEST(DiscoScreen, WindowRectanglesFit)
{
  long sw = WidthOfEntireScreen(), sh = HeightOfEntireScreen();
  ASSERT_GT(sw, 200);
  ASSERT_GT(sh, 200);
  long w = sw - 60, h = 100;
  long r1[4] = {70, 20, w, h}; /* 10 too far right: moved */
  EXPECT_TRUE(ScreenFitsXYWH(r1));
  EXPECT_EQ(r1[0], sw - w);
  long r2[4] = {80, 20, w, h}; /* 20 too far: no */
  EXPECT_FALSE(ScreenFitsXYWH(r2));
  long r3[4] = {45, 20, sw - 40, h}; /* not 50 smaller than the screen: no */
  EXPECT_FALSE(ScreenFitsXYWH(r3));
  long r4[4] = {10, sh - 95, 100, 100}; /* 5 too low: moved up */
  EXPECT_TRUE(ScreenFitsXYWH(r4));
  EXPECT_EQ(r4[1], sh - 100);
  for (auto bad : {std::vector<long>{-1, 5, 10, 10}, {0, 0, 10, 10}, {0, 5, 0, 10}, {0, 5, 10, 0}}) {
    long r[4] = {bad[0], bad[1], bad[2], bad[3]};
    EXPECT_FALSE(ScreenFitsXYWH(r));
  }
}

TEST(DiscoMask, WiderThan8191Pixels)
{
  std::vector<uc> bits;
  MVBitmap m{};
  BitmapInit(&m, 1, 9000, 1);
  bits.assign(m.rowBytes, 0xFF);
  m.baseAddr = bits.data();
  TestSurface ts(9001, 1);
  TestDisco td(ts);
  DiscoSetXY(td.D, 1, 0);
  DiscoDrawBitMap(td.D, &m);
  EXPECT_EQ(ts.At(0, 0), TestSurface::kWhite);
  EXPECT_EQ(ts.At(1, 0), 0u);
  EXPECT_EQ(ts.At(9000, 0), 0u);
  EXPECT_TRUE(ts.GuardIntact());
}

TEST(DiscoMask, IntoA32BitBitmapTakesTheForeground)
{
  std::vector<uc> bits;
  MVBitmap m = SmallMask(bits);
  std::vector<u32> px(8 * 2, 0x00FFFFFFu);
  MVBitmap dst{};
  BitmapInit(&dst, 32, 8, 2);
  dst.baseAddr = (uc *)(void *)px.data();
  MirvakRGB pair[2] = {MV_RGB(0, 0, 255), 0};
  Disco *D = NewDisco(pair, 20);
  DiscoSetBitmap(D, &dst);
  DiscoDrawBitMap(D, &m);
  FreeDisco(D);
  EXPECT_EQ(px[0], 0x000000FFu);
  EXPECT_EQ(px[1], 0x00FFFFFFu);
  EXPECT_EQ(px[8 + 5], 0x000000FFu);
}
