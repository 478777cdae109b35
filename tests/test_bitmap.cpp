/* In-memory bitmaps: making, pixels, lines, copying, comparing, doubling and
** stretching, with the row-length mends (narrow 1-bit bitmaps, rows wider
** than 32,767 bytes). */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "draw/ch_bitmap.h"

namespace {

/* A bitmap over a vector of the test's own, with a guard zone after the
** rows so that any write past them shows. */
struct Bmp {
  std::vector<uc> mem;
  MVBitmap b{};
  Bmp(i32 depth, MVXYi w, MVXYi h, size_t rowBytes = 0)
  {
    BitmapInit(&b, depth, w, h);
    if (rowBytes) b.rowBytes = rowBytes;
    mem.assign(b.rowBytes * (size_t)h + 64, 0xA5);
    std::fill(mem.begin(), mem.begin() + (long)(b.rowBytes * (size_t)h), 0);
    b.baseAddr = mem.data();
  }
  bool GuardIntact() const
  {
    for (size_t i = b.rowBytes * (size_t)b.height; i < mem.size(); i++)
      if (mem[i] != 0xA5) return false;
    return true;
  }
};

/* A 1-bit bitmap as rows of '#' (ink) and '.'. */
std::vector<std::string>
Art(const MVBitmap &b)
{
  std::vector<std::string> rows;
  for (MVXYi y = 0; y < b.height; y++) {
    std::string r;
    for (MVXYi x = 0; x < b.width; x++) r += BitmapReadPixel(&b, x, y) ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

void
FromArt(MVBitmap *b, const std::vector<std::string> &art)
{
  for (size_t y = 0; y < art.size(); y++)
    for (size_t x = 0; x < art[y].size(); x++)
      if (art[y][x] == '#') BitmapSetPixel(b, (MVXYi)x, (MVXYi)y);
}

} // namespace

TEST(Bitmap, RowLengthsAndAllocation)
{
  EXPECT_EQ(BitmapRowBytesFor(1, 9), 2u);
  EXPECT_EQ(BitmapRowBytesFor(1, 16), 2u);
  EXPECT_EQ(BitmapRowBytesFor(1, 17), 4u);
  EXPECT_EQ(BitmapRowBytesFor(8, 9), 9u);
  EXPECT_EQ(BitmapRowBytesFor(32, 9000), 36000u); /* past the old 32,767-byte limit */

  MVBitmap b{};
  BitmapInit(&b, 1, 10, 0);
  EXPECT_EQ(BitmapAllocatePixels(&b), MV_ERR_PARAM);
  EXPECT_EQ(b.baseAddr, nullptr);
  BitmapInit(&b, 1, 10, 3);
  b.rowBytes = 1; /* too short for 10 pixels */
  EXPECT_EQ(BitmapAllocatePixels(&b), MV_ERR_PARAM);
  BitmapInit(&b, 7, 10, 3);
  EXPECT_EQ(BitmapAllocatePixels(&b), MV_ERR_PARAM);
  BitmapInit(&b, 1, 10, 3);
  ASSERT_EQ(BitmapAllocatePixels(&b), MV_OK);
  BitmapFreePixels(&b);
  EXPECT_EQ(b.baseAddr, nullptr);
  BitmapFreePixels(&b);      /* twice is harmless */
  BitmapFreePixels(nullptr); /* and so is none */
}

TEST(Bitmap, OneBitPixelsAndBounds)
{
  Bmp m(1, 10, 3);
  BitmapSetPixel(&m.b, 9, 0);
  EXPECT_EQ(m.mem[1], 0x40); /* pixel 9 is bit 0x40 of byte 1 */
  EXPECT_EQ(BitmapReadPixel(&m.b, 9, 0), 1);
  for (auto xy : std::vector<std::pair<int, int>>{{-1, 0}, {10, 0}, {0, -1}, {0, 3}, {INT32_MIN, INT32_MAX}}) {
    BitmapSetPixel(&m.b, xy.first, xy.second);
    EXPECT_EQ(BitmapReadPixel(&m.b, xy.first, xy.second), 0);
  }
  EXPECT_TRUE(m.GuardIntact());
  EXPECT_EQ(m.mem[1], 0x40); /* padding bits untouched by x = 10 */
  EXPECT_EQ(BitmapReadAndClearPixel(&m.b, 9, 0), 1);
  EXPECT_EQ(BitmapReadPixel(&m.b, 9, 0), 0);

  BitmapSetPixel(&m.b, 4, 2);
  BitmapSetPixel(&m.b, 7, 1);
  MVXYi fx = -1, fy = -1;
  EXPECT_EQ(BitmapCountPixels(&m.b, &fx, &fy), 2u);
  EXPECT_EQ(fx, 7);
  EXPECT_EQ(fy, 1);
}

TEST(Bitmap, GrayscalePixelsStayInside)
{
  Bmp m(8, 5, 2);
  GrayscaleBitmapSetPixel(&m.b, 4, 1, 200);
  GrayscaleBitmapSetPixel(&m.b, 5, 1, 9); /* outside: dropped */
  GrayscaleBitmapSetPixel(&m.b, 0, 2, 9);
  EXPECT_EQ(GrayscaleBitmapReadPixel(&m.b, 4, 1), 200);
  EXPECT_EQ(GrayscaleBitmapReadPixel(&m.b, -1, 0), 0);
  MVXYi fx = -1, fy = -1;
  EXPECT_EQ(GrayscaleBitmapCountPixels(&m.b, &fx, &fy), 1u);
  EXPECT_EQ(fx, 4);
  EXPECT_EQ(GrayscaleBitmapReadAndClearPixel(&m.b, 4, 1), 200);
  EXPECT_EQ(GrayscaleBitmapCountPixels(&m.b, nullptr, nullptr), 0u);
  EXPECT_TRUE(m.GuardIntact());
}

TEST(Bitmap, LinesClampTheirEnds)
{
  Bmp m(1, 10, 5);
  BitmapDrawLine(&m.b, -5, 3, 4, 3);
  BitmapDrawLine(&m.b, 9, -100, 9, 1);
  BitmapDrawLine(&m.b, 0, 0, 3, 2);
  EXPECT_EQ(Art(m.b), (std::vector<std::string>{
                          "#........#",
                          ".##......#",
                          "...#......",
                          "#####.....",
                          "..........",
                      }));
  /* Far-off ends are clamped; nothing lands outside. */
  BitmapDrawLine(&m.b, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_TRUE(m.GuardIntact());
  EXPECT_EQ(BitmapReadPixel(&m.b, 9, 4), 1);
}

TEST(Bitmap, OrIntoOneBitWithShiftAndEdges)
{
  Bmp src(1, 5, 2);
  FromArt(&src.b, {"#.#.#", "#####"});
  struct Case {
    int x, y;
    std::vector<std::string> want;
  } cases[] = {
      {3, 1, {"..........", "...#.#.#..", "...#####.."}},
      {7, 0, {".......#.#", ".......###", ".........."}}, /* cut at the right edge */
      {-2, 2, {"..........", "..........", "#.#......."}}, /* cut left and bottom */
      {-9, 0, {"..........", "..........", ".........."}},
      {10, 0, {"..........", "..........", ".........."}},
  };
  for (const auto &c : cases) {
    Bmp dst(1, 10, 3);
    DrawBitmapIntoBitmap(&dst.b, &src.b, c.x, c.y);
    EXPECT_EQ(Art(dst.b), c.want) << "at " << c.x << "," << c.y;
    EXPECT_TRUE(dst.GuardIntact());
    EXPECT_EQ(dst.mem[1] & 0x3F, 0) << "padding bits stay clear";
  }
}

TEST(Bitmap, CopyBetweenDepths)
{
  Bmp g(8, 3, 1);
  g.mem[0] = 10;
  g.mem[2] = 30;
  Bmp g2(8, 4, 2);
  DrawBitmapIntoBitmap(&g2.b, &g.b, 2, 1); /* the part past the width is dropped */
  EXPECT_EQ(GrayscaleBitmapReadPixel(&g2.b, 2, 1), 10);
  EXPECT_EQ(GrayscaleBitmapReadPixel(&g2.b, 3, 1), 0);
  EXPECT_TRUE(g2.GuardIntact());
  Bmp one(1, 4, 1);
  DrawBitmapIntoBitmap(&one.b, &g.b, 0, 0);
  EXPECT_EQ(Art(one.b), (std::vector<std::string>{"#.#."}));
}

TEST(Bitmap, CompareCountsMatchesTwice)
{
  Bmp a(1, 8, 2), b(1, 8, 2), c(1, 9, 2);
  EXPECT_DOUBLE_EQ(BitmapCompare(&a.b, &b.b), 100.0); /* neither has ink */
  FromArt(&a.b, {"##......"});
  FromArt(&b.b, {"#.#....."});
  EXPECT_DOUBLE_EQ(BitmapCompare(&a.b, &b.b), 50.0); /* 2 / 4 */
  EXPECT_DOUBLE_EQ(BitmapCompare(&a.b, &c.b), 0.0);  /* sizes differ */
  Bmp g1(8, 2, 1), g2(8, 2, 1);
  g1.mem[0] = 5, g2.mem[0] = 5, g1.mem[1] = 7, g2.mem[1] = 8;
  EXPECT_DOUBLE_EQ(BitmapCompare(&g1.b, &g2.b), 50.0);
}

TEST(Bitmap, DoublingOneBitStaysInsideItsRows)
{
  struct Case {
    MVXYi w;
    size_t rowBytes, doubledRowBytes;
  } cases[] = {{9, 2, 4}, {1, 2, 2}, {2, 2, 2}, {8, 2, 2}, {17, 4, 6}};
  for (const auto &c : cases) {
    Bmp m(1, c.w, 2, c.rowBytes);
    memset(m.mem.data(), 0xFF, c.rowBytes * 2); /* ink in the padding too */
    MVBitmap b = m.b;
    ASSERT_EQ(MagnifyBitmap2X(&b), MV_OK);
    EXPECT_EQ(b.width, 2 * c.w);
    EXPECT_EQ(b.height, 4);
    EXPECT_EQ(b.rowBytes, c.doubledRowBytes);
    /* Every pixel inside is ink; padding ink is not carried over. */
    EXPECT_EQ(BitmapCountPixels(&b, nullptr, nullptr), (ul)(4 * 2 * c.w)) << "width " << c.w;
    for (MVXYi x = 2 * c.w; x < (MVXYi)b.rowBytes * 8; x++)
      EXPECT_FALSE(b.baseAddr[x >> 3] & (0x80 >> (x & 7))) << "padding bit " << x;
    EXPECT_NE(b.baseAddr, m.b.baseAddr); /* the caller's pixels are left alone */
    BitmapFreePixels(&b);
  }
}

TEST(Bitmap, DoublingKeepsPattern)
{
  Bmp m(1, 3, 2);
  FromArt(&m.b, {"#.#", ".#."});
  MVBitmap b = m.b;
  ASSERT_EQ(MagnifyBitmap2X(&b), MV_OK);
  EXPECT_EQ(Art(b), (std::vector<std::string>{"##..##", "##..##", "..##..", "..##.."}));
  BitmapFreePixels(&b);
}

TEST(Bitmap, WideBitmapsWork)
{
  /* 9,000 pixels of 32 bits make rows of 36,000 bytes. */
  MVBitmap b{};
  BitmapInit(&b, 32, 9000, 2);
  ASSERT_EQ(BitmapAllocatePixels(&b), MV_OK);
  ((u32 *)(void *)b.baseAddr)[8999] = 0x123456;
  ((u32 *)(void *)(b.baseAddr + b.rowBytes))[0] = 0x654321;
  uc *old = b.baseAddr;
  ASSERT_EQ(MagnifyBitmap2X(&b), MV_OK);
  MirvakFree(old); /* the old pixels stay the caller's */
  EXPECT_EQ(b.width, 18000);
  EXPECT_EQ(b.rowBytes, 72000u);
  const u32 *row1 = (const u32 *)(const void *)(b.baseAddr + b.rowBytes);
  const u32 *row2 = (const u32 *)(const void *)(b.baseAddr + 2 * b.rowBytes);
  EXPECT_EQ(row1[17999], 0x123456u);
  EXPECT_EQ(row2[1], 0x654321u);
  BitmapFreePixels(&b);

  MVBitmap one{};
  BitmapInit(&one, 1, 40000, 1);
  ASSERT_EQ(BitmapAllocatePixels(&one), MV_OK);
  BitmapDrawLine(&one, 0, 0, 39999, 0);
  EXPECT_EQ(BitmapCountPixels(&one, nullptr, nullptr), 40000u);
  /* Doubled: 80,000 pixels in rows of 10,000 bytes. */
  old = one.baseAddr;
  ASSERT_EQ(MagnifyBitmap2X(&one), MV_OK);
  MirvakFree(old);
  EXPECT_EQ(one.rowBytes, 10000u);
  EXPECT_EQ(BitmapCountPixels(&one, nullptr, nullptr), 160000u);
  /* ORed into another wide bitmap at an odd offset. */
  Bmp wide(1, 90000, 2);
  DrawBitmapIntoBitmap(&wide.b, &one, 9999, 1);
  EXPECT_EQ(BitmapCountPixels(&wide.b, nullptr, nullptr), 80000u);
  EXPECT_EQ(BitmapReadPixel(&wide.b, 89998, 1), 1);
  EXPECT_EQ(BitmapReadPixel(&wide.b, 89999, 1), 0);
  EXPECT_TRUE(wide.GuardIntact());
  BitmapFreePixels(&one);
}

namespace {
std::vector<std::string>
Stretch(const std::vector<std::string> &art, MVXYi w, MVXYi h)
{
  Bmp s(1, (MVXYi)art[0].size(), (MVXYi)art.size());
  FromArt(&s.b, art);
  Bmp d(1, w, h);
  memset(d.mem.data(), 0xFF, d.b.rowBytes * (size_t)h); /* must be cleared where not covered */
  MVStretchBits(d.b.baseAddr, w, h, d.b.rowBytes, s.b.baseAddr, s.b.width, s.b.height, s.b.rowBytes);
  EXPECT_TRUE(d.GuardIntact());
  return Art(d.b);
}
} // namespace

TEST(Bitmap, StretchEnlargesWithFraction)
{
  /* 8 to 20: each pixel twice, every second one once more. */
  std::vector<std::string> src(8, "#.#.#.#.");
  auto out = Stretch(src, 20, 20);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0], "##...##...##...##...");
  for (const auto &r : out) EXPECT_EQ(r, out[0]);

  /* A tall destination keeps the proportions and clears the rest. */
  out = Stretch({"#.", ".#"}, 4, 6);
  EXPECT_EQ(out, (std::vector<std::string>{"##..", "##..", "..##", "..##", "....", "...."}));
}

TEST(Bitmap, StretchReducesByOr)
{
  /* A one-pixel line in a 128-pixel glyph survives at 28 pixels. */
  std::vector<std::string> src(128, std::string(128, '.'));
  for (auto &r : src) r[77] = '#';
  src[5] = std::string(128, '#');
  auto out = Stretch(src, 28, 28);
  int col = -1, inkRows = 0;
  for (int y = 0; y < 28; y++) {
    if (out[y] == std::string(28, '#')) inkRows++;
    else {
      EXPECT_EQ(std::count(out[y].begin(), out[y].end(), '#'), 1) << y;
      col = (int)out[y].find('#');
    }
  }
  EXPECT_EQ(inkRows, 1);
  EXPECT_EQ(col, 77 * 28 / 128);

  /* A reduction that does not come out even keeps its last pixel. */
  out = Stretch({"..#", "...", "..#"}, 2, 2);
  EXPECT_EQ(out, (std::vector<std::string>{".#", ".#"}));
}

TEST(Bitmap, StretchRefusesShortRows)
{
  std::vector<uc> src(4, 0xFF), dst(8, 0x11);
  MVStretchBits(dst.data(), 20, 4, 2, src.data(), 8, 4, 1); /* 2 bytes cannot hold 20 pixels */
  EXPECT_EQ(dst, std::vector<uc>(8, 0x11));
}

TEST(Bitmap, RowsTooShortAreRefusedEverywhere)
{
  Bmp m(32, 4, 2);
  m.b.rowBytes = 15; /* 4 pixels of 32 bits need 16 */
  EXPECT_FALSE(BitmapIsValid(&m.b));
  BitmapDrawLine(&m.b, 0, 1, 3, 1);
  EXPECT_EQ(MagnifyBitmap2X(&m.b), MV_ERR_PARAM);
  Bmp src(32, 4, 2);
  src.mem.assign(src.mem.size(), 0xFF);
  DrawBitmapIntoBitmap(&m.b, &src.b, 0, 0);
  m.b.rowBytes = 16;
  EXPECT_TRUE(m.GuardIntact());
  for (size_t i = 0; i < 32; i++) EXPECT_EQ(m.mem[i], 0) << i;
  m.b.depth = 24;
  EXPECT_FALSE(BitmapIsValid(&m.b));
}
