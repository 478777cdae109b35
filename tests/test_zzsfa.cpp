/*
** Stroking engine: the walk through components and stroke ranges, the
** plain and outline styles into bitmaps, the grey-span callback, the text
** outputs and exports, the fast curves and golden pictures of a fixture
** description.
*/
#include <gtest/gtest.h>

#include <expat.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "draw/ch_bitmap.h"
#include "disco_testutil.h"
#include "mvtest.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

void MirvakGrayRenderSpan(int y, int count, const FT_Span *spans, void *user);

namespace {

/* Documents live in the block store: one private data folder for the
** program. */
struct StrokeEnvironment : ::testing::Environment {
  void SetUp() override
  {
    std::string dir = MvTestDir("zzsfa-env");
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
  }
  void TearDown() override { BlwckFinish(); }
};
const ::testing::Environment *strokeEnv = ::testing::AddGlobalTestEnvironment(new StrokeEnvironment);

/* A bitmap owning its pixels. */
struct Bits {
  MVBitmap b;
  Bits(int depth, int w, int h)
  {
    BitmapInit(&b, depth, w, h);
    EXPECT_EQ(BitmapAllocatePixels(&b), MV_OK);
    BitmapClear(&b);
  }
  ~Bits() { BitmapFreePixels(&b); }
  std::vector<uc> bytes() const { return std::vector<uc>(b.baseAddr, b.baseAddr + b.rowBytes * b.height); }
  int px(int x, int y) const { return b.depth == 8 ? GrayscaleBitmapReadPixel(&b, x, y) : BitmapReadPixel(&b, x, y); }
  /* the box of inked pixels: x0, y0, x1, y1 (inclusive), x0 = -1 when empty */
  void inkBox(int *box) const
  {
    box[0] = box[1] = box[2] = box[3] = -1;
    for (int y = 0; y < b.height; y++)
      for (int x = 0; x < b.width; x++)
        if (px(x, y)) {
          if (box[0] < 0 || x < box[0]) box[0] = x;
          if (box[1] < 0) box[1] = y;
          if (x > box[2]) box[2] = x;
          box[3] = y;
        }
  }
};

/* An empty store made the loaded one for the test's life. */
struct EngineFixture : ::testing::Test {
  BinZDL *s = nullptr;
  std::vector<Miaomiao *> owned;
  void SetUp() override
  {
    SorryResetForTests();
    s = LoadBinZdlFile(nullptr, nullptr, 0);
    ASSERT_NE(s, nullptr);
    SetTheBinZdl(s);
  }
  void TearDown() override
  {
    for (Miaomiao *m : owned) FreeMiaomiao(m);
    SetTheBinZdl(nullptr);
  }
  void put(const std::string &xml)
  {
    Miaomiao *mm = NewEmptyMiaomiao();
    ASSERT_EQ(ConvertXmlStringToMiaomiao(xml.c_str(), mm), MV_OK) << xml;
    ASSERT_EQ(SaveMiaomiaoToBinZDL(mm, s), MV_OK);
    FreeMiaomiao(mm);
  }
  Miaomiao *read(const std::string &xml)
  {
    Miaomiao *mm = NewEmptyMiaomiao();
    EXPECT_EQ(ConvertXmlStringToMiaomiao(xml.c_str(), mm), MV_OK) << xml;
    owned.push_back(mm);
    return mm;
  }
  std::string text(Wenjian *w)
  {
    std::string out;
    char line[4000];
    WjGoToTop(w);
    while (WjReadLineAndMove(w, line, sizeof line) > 0) out += line;
    return out;
  }
};

/* The fixture character's description, ZDL text. */
std::string
muZdl(void)
{
  std::ifstream f(MvTestFixtures() + "/strokes/mu.zdl");
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

/* Plain one-pixel strokes of mm's strokes A..Z into a 1-bit 128 x 128 box. */
std::vector<uc>
plainRange(Miaomiao *mm, MVBool all, size_t A, size_t Z, MVStatus *st = nullptr)
{
  Bits bits(1, 128, 128);
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.bitmap = &bits.b;
  cc.c = {0, 0, 128, 128};
  MVStatus r = StrokeMiaomiaoAZ(mm, &cc, all, A, Z, 0);
  if (st != nullptr) *st = r;
  return bits.bytes();
}

int
count(const std::string &hay, const std::string &needle)
{
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) n++;
  return n;
}

/* ---- The walk --------------------------------------------------------------- */

TEST_F(EngineFixture, EmptyBoxOrNoStrokesDrawNothing)
{
  Miaomiao *mm = read("<zdl uni='4E00'><stroke type='h' points='10,64 118,64'/></zdl>");
  Bits bits(1, 32, 32);
  EXPECT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 0, 32, nullptr, 1, 0), MV_NOT_OK);
  EXPECT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 32, -1, nullptr, 1, 0), MV_NOT_OK);
  EXPECT_EQ(BitmapCountPixels(&bits.b, nullptr, nullptr), 0ul);
  Miaomiao *none = read("<zdl uni='4E01'></zdl>");
  EXPECT_EQ(StrokeThisMiaomiao(nullptr, none, &bits.b, 0, 0, 32, 32, nullptr, 1, 0), MV_NOT_OK);
  EXPECT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 32, 32, nullptr, 1, 0), MV_OK);
  EXPECT_GT(BitmapCountPixels(&bits.b, nullptr, nullptr), 0ul);
}

TEST_F(EngineFixture, StrokeRangesCountThroughComponents)
{
  put("<zdl uni='4E09'><stroke type='h' points='10,20 118,20'/><stroke type='h' points='10,64 118,64'/>"
      "<stroke type='h' points='10,108 118,108'/></zdl>");
  Miaomiao *mm = read("<zdl uni='4E8C'><stroke type='s' points='4,4 4,124'/>"
                      "<comp uni='4E09' points='0,0 128,128'/><stroke type='s' points='124,4 124,124'/></zdl>");
  Miaomiao *middle = read("<zdl uni='4E00'><stroke type='h' points='10,64 118,64'/></zdl>");
  Miaomiao *first = read("<zdl uni='4E00'><stroke type='s' points='4,4 4,124'/></zdl>");
  EXPECT_EQ(plainRange(mm, 0, 2, 2), plainRange(middle, 1, 0, 0));
  EXPECT_EQ(plainRange(mm, 0, 0, 0), plainRange(first, 1, 0, 0));
  EXPECT_NE(plainRange(mm, 1, 0, 0), plainRange(mm, 0, 0, 3));
}

TEST_F(EngineFixture, ComponentWithoutStrokesStopsASelectiveWalkAsAFailure)
{
  put("<zdl uni='4E01'></zdl>");
  Miaomiao *mm = read("<zdl uni='4E8C'><comp uni='4E01' points='0,0 64,64'/>"
                      "<stroke type='h' points='10,64 118,64'/></zdl>");
  MVStatus st;
  plainRange(mm, 0, 0, 5, &st);
  EXPECT_EQ(st, MV_NOT_OK);
}

TEST_F(EngineFixture, CyclicComponentsEndTheWalk)
{
  /* stored as bytecode, since the reader refuses a description naming itself */
  Miaomiao *a = read("<zdl uni='4E8C'><comp uni='4E09' points='0,0 128,128'/></zdl>");
  Miaomiao *b = read("<zdl uni='4E09'><comp uni='4E8C' points='0,0 128,128'/></zdl>");
  ASSERT_EQ(SaveMiaomiaoToBinZDL(a, s), MV_OK);
  ASSERT_EQ(SaveMiaomiaoToBinZDL(b, s), MV_OK);
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  static char fakeRecog;
  cc.recogData = (RecogData *)&fakeRecog; /* never reached: no stroke is found */
  cc.c = {0, 0, 128, 128};
  EXPECT_EQ(StrokeZinVarForRecog(0x4E8C, 0, &cc), MV_NOT_OK);
  EXPECT_EQ(StrokeZinVarForRecog(0x4E07, 0, &cc), MV_NOT_OK); /* no description */
}

TEST_F(EngineFixture, PrivateUseCharacterWithTheStandardBoxFillsTheBox)
{
  const char *body = " points='30,30 98,98'><stroke type='h' points='0,64 128,64'/></zdl>";
  Miaomiao *pua = read(std::string("<zdl uni='E000'") + body);
  Miaomiao *han = read(std::string("<zdl uni='4E00'") + body);
  Miaomiao *other = read("<zdl uni='E000' points='30,30 90,98'><stroke type='h' points='0,64 128,64'/></zdl>");
  ASSERT_TRUE(pua->scaled);
  int boxes[3][4];
  Miaomiao *list[3] = {pua, han, other};
  for (int i = 0; i < 3; i++) {
    Bits bits(1, 128, 128);
    ASSERT_EQ(StrokeThisMiaomiao(nullptr, list[i], &bits.b, 0, 0, 128, 128, nullptr, 1, 0), MV_OK);
    bits.inkBox(boxes[i]);
  }
  EXPECT_EQ(boxes[0][0], 0);
  EXPECT_EQ(boxes[0][2], 128 - 1 + 0 * 1); /* clipped at the bitmap's edge */
  EXPECT_EQ(boxes[1][0], 30);
  EXPECT_EQ(boxes[2][0], 30);
  EXPECT_EQ(boxes[2][2], 90);
}

TEST_F(EngineFixture, PathStrokeInThePlainStyleNeedsOutlineData)
{
  Miaomiao *mm = read("<zdl uni='4E00'><stroke type='path' path='M0,0 L128,0 L128,128 Z' "
                      "points='0,0 128,128'/></zdl>");
  Bits bits(1, 64, 64);
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.bitmap = &bits.b;
  cc.c = {0, 0, 64, 64};
  EXPECT_EQ(StrokeMiaomiaoAZ(mm, &cc, 1, 0, 0, 0), MV_NOT_OK);
  /* with outline data the path is filled */
  EXPECT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 64, 64, nullptr, 1, 0), MV_OK);
  EXPECT_EQ(bits.px(60, 4), 1);
  EXPECT_EQ(bits.px(4, 60), 0);
}

/* ---- Outline style ------------------------------------------------------------ */

TEST_F(EngineFixture, CircleIsFourQuarterOutlinesWithTheSeedOnTop)
{
  Miaomiao *mm = read("<zdl uni='3007'><stroke type='o' points='16,16 112,112'/></zdl>");
  Wenjian *w = WjTemp();
  MVOutlineData od;
  MMInitializeOutlineData(&od, 1, 128, STROKE_STYLE_SONG, 0);
  ASSERT_EQ(StrokeMiaomiaoText(mm, w, OUTPUT_SVG, 0, 0, &od, 0), MV_OK);
  EXPECT_EQ(count(text(w), "<path"), 4);
  WjFree(w);
  Bits bits(8, 128, 128);
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.bitmap = &bits.b;
  cc.c = {0, 0, 128, 128};
  cc.style = STROKE_STYLE_SONG;
  MMInitializeOutlineData(&od, 1, 128, STROKE_STYLE_SONG, 1);
  cc.outlineData = &od;
  ASSERT_EQ(StrokeMiaomiaoAZ(mm, &cc, 1, 0, 0, 0), MV_OK);
  EXPECT_EQ(od.seedX, 64);
  EXPECT_EQ(od.seedY, 16);
  EXPECT_GT(bits.px(64, 16), 0);
  EXPECT_EQ(bits.px(64, 64), 0);
}

TEST_F(EngineFixture, WeightsScaleTheRadius)
{
  Wenjian *w = WjTemp();
  MVOutlineData od;
  MMInitializeOutlineData(&od, 1, 128, STROKE_STYLE_SONG, 1);
  od.radius[0] = 100;
  for (const char *weight : {"1.5", "1"}) {
    std::string xml = std::string("<zdl uni='4E00'><stroke type='h' head='cut' tail='cut' hweight='") + weight +
                      "' points='0,64 128,64'/></zdl>";
    Miaomiao *mm = read(xml);
    WjWipe(w);
    ASSERT_EQ(StrokeMiaomiaoText(mm, w, OUTPUT_POSTSCRIPT, 0, 0, &od, 0), MV_OK);
    /* the first point is (x, centre - H) with the centre at 4096 + 32 */
    long x, y;
    ASSERT_EQ(std::sscanf(text(w).c_str(), "%ld %ld moveto", &x, &y), 2);
    EXPECT_EQ(4128 - y, std::string(weight) == "1" ? 100 : 150) << weight;
  }
  WjFree(w);
}

TEST_F(EngineFixture, MarginOfTheOutlineStyleIsTwiceTheVerticalRadius)
{
  Miaomiao *mm = read("<zdl uni='4E00'><stroke type='h' head='cut' tail='cut' points='0,64 128,64'/></zdl>");
  Wenjian *w = WjTemp();
  MVOutlineData od;
  MMInitializeOutlineData(&od, 1, 128, STROKE_STYLE_SONG, 1);
  od.radius[1] = 100;
  ASSERT_EQ(StrokeMiaomiaoText(mm, w, OUTPUT_POSTSCRIPT, 0, 0, &od, 1), MV_OK);
  long x, y;
  ASSERT_EQ(std::sscanf(text(w).c_str(), "%ld %ld moveto", &x, &y), 2);
  /* the box starts 200 in, rounded to the pixel at 192; the builders' shift
  ** adds 16 */
  EXPECT_EQ(x, 192 + 16);
  WjFree(w);
}

TEST(GraySpans, CoverageAddsUpAndStaysInsideItsRow)
{
  /* 4 rows of 6 pixels with two guard bytes at each row's end */
  std::vector<uc> pixels(8 * 4, 0);
  FT_Bitmap t;
  std::memset(&t, 0, sizeof t);
  t.rows = 4;
  t.width = 6;
  t.pitch = 8;
  t.buffer = pixels.data();
  FT_Span one = {2, 2, 200};
  MirvakGrayRenderSpan(1, 1, &one, &t);
  MirvakGrayRenderSpan(1, 1, &one, &t);
  EXPECT_EQ(pixels[8 * 2 + 2], 255); /* upward row 1 is downward row 2 */
  EXPECT_EQ(pixels[8 * 2 + 3], 255);
  FT_Span wild[2] = {{(short)-5, 7, 9}, {4, 40, 9}};
  MirvakGrayRenderSpan(0, 2, wild, &t);
  MirvakGrayRenderSpan(4, 1, wild, &t);
  MirvakGrayRenderSpan(-1, 1, wild, &t);
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(pixels[8 * r + 6], 0) << "guard of row " << r;
    EXPECT_EQ(pixels[8 * r + 7], 0) << "guard of row " << r;
  }
  EXPECT_EQ(pixels[8 * 3 + 0], 9);
  EXPECT_EQ(pixels[8 * 3 + 1], 9);
  EXPECT_EQ(pixels[8 * 3 + 2], 0);
  EXPECT_EQ(pixels[8 * 3 + 5], 9);
}

TEST_F(EngineFixture, ThickeningStaysInsideAnExactlySizedBitmap)
{
  Miaomiao *mm = read("<zdl uni='4E00'><stroke type='s' points='64,0 64,128'/>"
                      "<stroke type='h' points='0,128 128,128'/></zdl>");
  /* y + hi rows only: the thickening would reach two rows further */
  Bits bits(1, 40, 36);
  ASSERT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 4, 4, 32, 32, nullptr, 2, 0), MV_OK);
  EXPECT_EQ(bits.px(20, 20), 1);
  EXPECT_EQ(bits.px(21, 20), 1); /* one pixel to the right */
}

TEST_F(EngineFixture, LargeBoxDrawsTheSameShapeScaled)
{
  Miaomiao *mm = read(muZdl());
  int small[4], large[4];
  {
    Bits bits(8, 200, 200);
    ASSERT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 200, 200, nullptr, -1, 1), MV_OK);
    bits.inkBox(small);
  }
  {
    Bits bits(8, 2000, 2000);
    ASSERT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 2000, 2000, nullptr, -1, 1), MV_OK);
    bits.inkBox(large);
  }
  for (int i = 0; i < 4; i++) EXPECT_NEAR(large[i], small[i] * 10, 20) << "edge " << i;
}

TEST_F(EngineFixture, OffCentreBoxLandsWhereItWasAsked)
{
  Miaomiao *mm = read("<zdl uni='4E00'><stroke type='s' head='cut' tail='cut' points='64,0 64,128'/></zdl>");
  Bits bits(8, 64, 100);
  ASSERT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, 64, 64, nullptr, -1, 1), MV_OK);
  int box[4];
  bits.inkBox(box);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[3], 63);
}

/* ---- Exports ----------------------------------------------------------------- */

TEST_F(EngineFixture, EpsExportIsOneWholeDocument)
{
  Miaomiao *mm = read(muZdl());
  for (MVBool plain : {0, 1}) {
    Wenjian *w = WjTemp();
    ASSERT_EQ(WriteMiaomiaoEPS(w, mm, plain), MV_OK);
    std::string t = text(w);
    EXPECT_EQ(t.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_EQ(t.substr(t.size() - 6), "%%EOF\n");
    EXPECT_EQ(count(t, "moveto"), 4);
    EXPECT_EQ(count(t, plain ? "\nstroke\n" : "closepath fill"), 4);
    WjFree(w);
  }
}

TEST_F(EngineFixture, SvgExportParsesAsXml)
{
  Miaomiao *mm = read(muZdl());
  for (MVBool plain : {0, 1}) {
    Wenjian *w = WjTemp();
    ASSERT_EQ(WriteMiaomiaoSVG(w, mm, plain), MV_OK);
    std::string t = text(w);
    XML_Parser p = XML_ParserCreate(nullptr);
    int paths = 0;
    XML_SetUserData(p, &paths);
    XML_SetElementHandler(
        p, [](void *u, const XML_Char *name, const XML_Char **) { *(int *)u += std::strcmp(name, "path") == 0; },
        nullptr);
    EXPECT_EQ(XML_Parse(p, t.data(), (int)t.size(), 1), XML_STATUS_OK)
        << XML_ErrorString(XML_GetErrorCode(p)) << "\n" << t;
    EXPECT_EQ(paths, 4);
    XML_ParserFree(p);
    WjFree(w);
  }
}

TEST_F(EngineFixture, MetafontContoursCloseWithCycle)
{
  Miaomiao *mm = read("<zdl uni='4E00'><stroke type='s' points='64,0 64,128'/></zdl>");
  Wenjian *w = WjTemp();
  MVOutlineData od;
  MMInitializeOutlineData(&od, 1, 128, STROKE_STYLE_SONG, 0);
  ASSERT_EQ(StrokeMiaomiaoText(mm, w, OUTPUT_METAFONT, 0, 0, &od, 0), MV_OK);
  std::string t = text(w);
  EXPECT_EQ(t.rfind("xie((", 0), 0u);
  EXPECT_NE(t.find("..controls("), std::string::npos);
  EXPECT_EQ(count(t, "--cycle) xscaled FX yscaled FY;"), 1);
  WjFree(w);
}

/* ---- Fast curves -------------------------------------------------------------- */

struct FastCurve : ::testing::Test {
  Bits bits{1, 32, 32};
  CoCo cc;
  void SetUp() override
  {
    std::memset(&cc, 0, sizeof cc);
    cc.bitmap = &bits.b;
  }
  std::vector<std::pair<int, int>> inked()
  {
    std::vector<std::pair<int, int>> v;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++)
        if (bits.px(x, y)) v.push_back({x, y});
    return v;
  }
};

TEST_F(FastCurve, OnePixelWideAndOnePixelTallSegments)
{
  ASSERT_EQ(DrawFastCurve('n', 3, 3, 4, 9, &cc), MV_OK);
  std::vector<std::pair<int, int>> want = {{3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {4, 9}};
  EXPECT_EQ(inked(), want);
  BitmapClear(&bits.b);
  ASSERT_EQ(DrawFastCurve('d', 3, 3, 9, 4, &cc), MV_OK);
  want = {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 4}};
  EXPECT_EQ(inked(), want);
}

TEST_F(FastCurve, DeclinesWhatTheTablesCannotServe)
{
  EXPECT_EQ(DrawFastCurve('N', 0, 0, 21, 5, &cc), MV_NOT_OK);
  EXPECT_EQ(DrawFastCurve('N', 0, 0, 5, 21, &cc), MV_NOT_OK);
  cc.thickness = 2;
  EXPECT_EQ(DrawFastCurve('n', 3, 3, 4, 9, &cc), MV_NOT_OK);
  cc.thickness = 1;
  /* up and to the right: once its ends are exchanged an N runs left */
  EXPECT_EQ(DrawFastCurve('N', 0, 10, 5, 5, &cc), MV_NOT_OK);
  cc.bitmap = nullptr;
  EXPECT_EQ(DrawFastCurve('N', 0, 0, 5, 5, &cc), MV_NOT_OK);
  EXPECT_TRUE(inked().empty());
}

TEST_F(FastCurve, QuarterCurveWalkedByItsTableEntry)
{
  ASSERT_EQ(DrawFastCurve('c', 10, 10, 14, 14, &cc), MV_OK);
  std::vector<std::pair<int, int>> want = {{10, 10}, {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 14}};
  auto got = inked();
  std::sort(want.begin(), want.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  EXPECT_EQ(got, want);
  /* an N going up is walked downwards from its upper end */
  BitmapClear(&bits.b);
  ASSERT_EQ(DrawFastCurve('N', 5, 10, 0, 5, &cc), MV_OK);
  EXPECT_EQ(bits.px(0, 5), 1);
  EXPECT_EQ(bits.px(5, 10), 1);
}

/* A walk leaving the bitmap draws exactly the part inside it, whether it
** starts inside or outside, and a walker given a diagonal count that does
** not match its entry writes nothing outside the bitmap. */
TEST_F(FastCurve, WalksLeavingTheBitmapDrawTheirInsidePart)
{
  struct Case {
    char letter;
    int xa, ya, xb, yb;
  };
  const Case cases[] = {{'d', 20, 4, 38, 22}, {'n', 25, 20, 40, 38}, {'N', -6, -4, 10, 12}, {'P', 5, 25, -10, 40}};
  for (const Case &c : cases) {
    /* the same walk in a bitmap large enough for all of it, 16 pixels in */
    Bits big(1, 64, 64);
    CoCo all = cc;
    all.bitmap = &big.b;
    ASSERT_EQ(DrawFastCurve(c.letter, c.xa + 16, c.ya + 16, c.xb + 16, c.yb + 16, &all), MV_OK) << c.letter;
    BitmapClear(&bits.b);
    ASSERT_EQ(DrawFastCurve(c.letter, c.xa, c.ya, c.xb, c.yb, &cc), MV_OK) << c.letter;
    int seen = 0;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        EXPECT_EQ(bits.px(x, y), big.px(x + 16, y + 16)) << c.letter << " at (" << x << "," << y << ")";
        seen += bits.px(x, y);
      }
    EXPECT_GT(seen, 0) << c.letter;
  }
  const uc ones[4] = {0xff, 0xff, 0xff, 0xff};
  BitmapClear(&bits.b);
  BitmapDian(&bits.b, 28, 28, 30, 30, ones, 4, 0);
  BitmapPie(&bits.b, 2, 28, 0, 30, ones, 4, 0);
  EXPECT_EQ(bits.px(31, 31), 1);
  EXPECT_EQ(bits.px(0, 30), 1);
}

/* Entries the drawings of the program were made with: every one must read
** back through the row layout (zero bytes past an entry change nothing). */
TEST(FastCurveTables, FixedEntriesReadBackThroughTheRowLayout)
{
  struct Fixed {
    int table, dx, dy;
    const char *hex;
  };
  std::vector<Fixed> fixed;
  const char *row5[19] = {"c0",   "e0",   "68",   "34",   "1a",   "1e",     "0f",     "0b80",   "05c0",  "05e0",
                          "04f0", "0278", "013c", "012e", "0097", "008b80", "0045c0", "004560", "0022b0"};
  for (int dy = 2; dy <= 20; dy++) fixed.push_back({2, 5, dy, row5[dy - 2]});
  const char *diagonal[4][7] = {
      {"c0", "78", "5f00", "57d0", "55f5", "55fea0", "557faa"},
      {"c0", "78", "5e80", "57a8", "57f5", "55fd50", "557f55"},
      {"c0", "34", "1e80", "0b54", "09e940", "04fa94", "047ea940"},
      {"c0", "78", "2e80", "17c8", "13f5", "0abd48", "095f5480"},
  };
  for (int t = 0; t < 4; t++)
    for (int i = 0; i < 7; i++) fixed.push_back({t, 2 + 3 * i, 2 + 3 * i, diagonal[t][i]});
  fixed.push_back({3, 4, 4, "70"});
  for (const Fixed &f : fixed) {
    const uc *bytes = nullptr;
    int len = FastCurveEntry(f.table, f.dx, f.dy, &bytes);
    size_t want = std::strlen(f.hex) / 2;
    ASSERT_GE(len, (int)want) << "fc" << f.table << " " << f.dx << "x" << f.dy;
    for (int i = 0; i < len; i++) {
      unsigned v = i < (int)want ? (unsigned)std::stoul(std::string(f.hex + 2 * i, 2), nullptr, 16) : 0;
      EXPECT_EQ(bytes[i], v) << "fc" << f.table << " " << f.dx << "x" << f.dy << " byte " << i;
    }
  }
  const uc *bytes;
  EXPECT_EQ(FastCurveEntry(0, 1, 5, &bytes), 0);
  EXPECT_EQ(FastCurveEntry(0, 5, 21, &bytes), 0);
  EXPECT_EQ(FastCurveEntry(4, 5, 5, &bytes), 0);
}

/* Rows follow one another without gaps or overlaps, each made of runs of one
** entry length that grow by a byte per run, and the last row ends the table. */
TEST(FastCurveTables, RowsTileEachTable)
{
  for (int t = 0; t < 4; t++) {
    int next = 0;
    for (int r = 0; r < 19; r++) {
      EXPECT_EQ(fc_row_ofs[t][r], next) << "fc" << t << " row " << r;
      int sum = 0, bytes = 0;
      for (int g = 0; g < 4; g++) {
        sum += fc_row_group_size[t][r][g];
        bytes += fc_row_group_size[t][r][g] * (fc_row_start_nbytes[t][r] + g);
      }
      EXPECT_EQ(sum, 19) << "fc" << t << " row " << r;
      EXPECT_GE(fc_row_start_nbytes[t][r], 1);
      int before = 0;
      for (int dy = 2; dy <= 20; dy++) {
        const uc *e;
        int len = FastCurveEntry(t, r + 2, dy, &e);
        EXPECT_GE(len, before) << "fc" << t << " " << r + 2 << "x" << dy;
        EXPECT_TRUE(e >= fastcurves[t] + next && e + len <= fastcurves[t] + next + bytes)
            << "fc" << t << " " << r + 2 << "x" << dy;
        before = len;
      }
      next += bytes;
    }
    EXPECT_EQ(next, fc_size[t]) << "fc" << t;
  }
  /* the first row of fc0: fourteen one-byte entries, then five of two */
  EXPECT_EQ(fc_row_ofs[0][0], 0);
  EXPECT_EQ(fc_row_start_nbytes[0][0], 1);
  EXPECT_EQ(fc_row_group_size[0][0][0], 14);
  EXPECT_EQ(fc_row_group_size[0][0][1], 5);
}

/* The family's Bezier in pixels as the engine's fallback draws it. */
static std::vector<std::pair<double, double>>
fallbackCurve(char letter, int xa, int ya, int xb, int yb)
{
  long x[4], y[4];
  InterpolateCurveXY(x, y, xa * 64L, ya * 64L, xb * 64L, yb * 64L, letter);
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i <= 200; i++) {
    double t = i / 200.0, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    pts.push_back({(a * x[0] + b * x[1] + c * x[2] + d * x[3]) / 64, (a * y[0] + b * y[1] + c * y[2] + d * y[3]) / 64});
  }
  return pts;
}

/* Every box of every family and orientation: the walk is one pixel per step
** from end to end inside the segment's box, and it follows the curve the
** Bezier fallback would draw (no pixel farther than a pixel and a quarter
** from it: the fixed entries stray up to about one pixel). */
TEST_F(FastCurve, EveryBoxIsOnePixelPathAlongItsCurve)
{
  struct Orientation {
    char letter;
    int fromRight, fromBottom; /* where the segment starts in its box */
  };
  const Orientation all[] = {{'d', 0, 0}, {'B', 1, 0}, {'n', 0, 0}, {'p', 1, 0}, {'N', 0, 0},
                             {'P', 1, 0}, {'c', 0, 0}, {'c', 1, 0}, {'c', 1, 1}, {'c', 0, 1}};
  for (const Orientation &o : all)
    for (int dx = 2; dx <= 20; dx++)
      for (int dy = 2; dy <= 20; dy++) {
        BitmapClear(&bits.b);
        int left = 5, top = 5, right = left + dx, bottom = top + dy;
        int xa = o.fromRight ? right : left, ya = o.fromBottom ? bottom : top;
        int xb = o.fromRight ? left : right, yb = o.fromBottom ? top : bottom;
        std::string what = std::string(1, o.letter) + " from (" + std::to_string(xa) + "," + std::to_string(ya) +
                           ") to (" + std::to_string(xb) + "," + std::to_string(yb) + ")";
        ASSERT_EQ(DrawFastCurve(o.letter, xa, ya, xb, yb, &cc), MV_OK) << what;
        auto v = inked();
        ASSERT_EQ(bits.px(xa, ya), 1) << what;
        ASSERT_EQ(bits.px(xb, yb), 1) << what;
        /* in walk order (down the rows, along each row in the walk's direction)
        ** each pixel is one step from the one before */
        int side = (o.fromRight != o.fromBottom) ? -1 : 1;
        std::sort(v.begin(), v.end(), [side](auto a, auto b) {
          return a.second != b.second ? a.second < b.second : a.first * side < b.first * side;
        });
        auto curve = fallbackCurve(o.letter, xa, ya, xb, yb);
        for (size_t i = 0; i < v.size(); i++) {
          ASSERT_TRUE(v[i].first >= left && v[i].first <= right && v[i].second >= top && v[i].second <= bottom)
              << what;
          if (i > 0) {
            int sx = (v[i].first - v[i - 1].first) * side, sy = v[i].second - v[i - 1].second;
            ASSERT_TRUE((sx == 1 && sy == 0) || (sx == 0 && sy == 1) || (sx == 1 && sy == 1)) << what;
          }
          double near = 1e9;
          for (auto &p : curve)
            near = std::min(near, std::hypot(p.first - v[i].first, p.second - v[i].second));
          ASSERT_LE(near, 1.25) << what << " at (" << v[i].first << "," << v[i].second << ")";
        }
      }
}

/* ---- Stroke-order diagrams ----------------------------------------------------- */

TEST_F(EngineFixture, DiagramsShowOneMoreStrokePerCell)
{
  put(muZdl());
  std::string twelve = "<zdl uni='4E09'>";
  for (int i = 0; i < 12; i++) {
    int y = 6 + 10 * i;
    twelve += "<stroke type='h' points='8," + std::to_string(y) + " 120," + std::to_string(y) + "'/>";
  }
  put(twelve + "</zdl>");
  struct {
    const char *tag;
    int strokes;
  } cases[] = {{"<skdig zi='\xE6\x9C\xA8'/>", 4},
               {"<skdig zi='\xE4\xB8\x89'/>", 12},
               /* the tag's attribute written in the other ways markup allows */
               {"<skdig zi=\xE6\x9C\xA8>", 4},
               {"<skdig zi=\xE6\x9C\xA8/>", 4},
               {"<skdig zi = '\xE6\x9C\xA8'/>", 4},
               {"<SKDIG ZI=\"\xE4\xB8\x89\">", 12}};
  for (auto &c : cases) {
    TestSurface ts(1400, 48);
    TestDisco td(ts, 48);
    MVXYi width = StrokeDiagramWid(td.D, c.tag, 1400);
    ASSERT_GT(width, 0) << c.tag;
    ASSERT_EQ(width % c.strokes, 0) << c.tag;
    MVXYi cell = width / c.strokes;
    DrawStrokeDiagram(td.D, c.tag, 1400);
    EXPECT_TRUE(ts.GuardIntact());
    long previous = 0;
    for (int k = 0; k < c.strokes; k++) {
      long ink = 0;
      for (int y = 0; y < 48; y++)
        for (int x = k * cell; x < (k + 1) * cell; x++) ink += ts.At(x, y) != TestSurface::kWhite;
      EXPECT_GT(ink, previous) << c.tag << " cell " << k;
      previous = ink;
    }
  }
}

/* ---- Golden pictures ------------------------------------------------------------ */

std::string
pngGray(const MVBitmap *b)
{
  std::string raw;
  for (int y = 0; y < b->height; y++) {
    raw.push_back('\0');
    for (int x = 0; x < b->width; x++)
      raw.push_back((char)(b->depth == 8 ? GrayscaleBitmapReadPixel(b, x, y) : BitmapReadPixel(b, x, y) ? 255 : 0));
  }
  uLongf zlen = compressBound((uLong)raw.size());
  std::string z(zlen, '\0');
  compress2((Bytef *)z.data(), &zlen, (const Bytef *)raw.data(), (uLong)raw.size(), 9);
  z.resize(zlen);
  auto be32 = [](std::string *s, u32 v) {
    for (int i = 3; i >= 0; i--) s->push_back((char)(v >> (8 * i)));
  };
  auto chunk = [&](std::string *png, const char *type, const std::string &data) {
    be32(png, (u32)data.size());
    std::string body = std::string(type, 4) + data;
    png->append(body);
    be32(png, (u32)crc32(0, (const Bytef *)body.data(), (uInt)body.size()));
  };
  std::string ihdr;
  be32(&ihdr, (u32)b->width);
  be32(&ihdr, (u32)b->height);
  ihdr.append("\x08\x00\x00\x00\x00", 5); /* 8-bit grey */
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(&png, "IHDR", ihdr);
  chunk(&png, "IDAT", z);
  chunk(&png, "IEND", std::string());
  return png;
}

TEST_F(EngineFixture, FixtureCharacterMatchesItsGoldenPictures)
{
  Miaomiao *mm = read(muZdl());
  for (int size : {64, 128}) {
    for (MVBool outline : {0, 1}) {
      Bits bits(outline ? 8 : 1, size, size);
      i32 thickness = outline ? -1 : size < 96 ? 1 : 2;
      ASSERT_EQ(StrokeThisMiaomiao(nullptr, mm, &bits.b, 0, 0, size, size, nullptr, thickness, outline), MV_OK);
      std::string png = pngGray(&bits.b);
      std::string name = MvTestFixtures() + "/strokes/mu-" + (outline ? "outline" : "plain") + "-" +
                         std::to_string(size) + ".png";
      if (std::getenv("MIRVAK_WRITE_REFERENCE") != nullptr) {
        std::ofstream out(name, std::ios::binary);
        out << png;
        continue;
      }
      std::ifstream in(name, std::ios::binary);
      ASSERT_TRUE(in.good()) << name;
      std::stringstream want;
      want << in.rdbuf();
      EXPECT_TRUE(want.str() == png) << name << " differs; MIRVAK_WRITE_REFERENCE=1 rewrites it";
    }
  }
}

} /* namespace */
