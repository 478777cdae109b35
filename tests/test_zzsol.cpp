/*
** Stroke outlines: the outline record, the radii, the geometric helpers, the
** builders of every stroke type and the reader of path data.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zdl/ch_zz.h"

namespace {

OLInfo
newOutline(StrokeType t, u16 head = 0, u16 tail = 0, OLXY H = 64, OLXY R = 296)
{
  OLInfo o;
  OLInit(&o, t, head, tail, H, R);
  return o;
}

struct Pt {
  OLXY x, y;
  int flag;
};

void
expectStartsWith(const OLInfo &o, const std::vector<Pt> &want)
{
  ASSERT_GE(o.n, want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(o.p[i].x, want[i].x) << "point " << i;
    EXPECT_EQ(o.p[i].y, want[i].y) << "point " << i;
    if (want[i].flag >= 0) {
      EXPECT_EQ(o.f[i], want[i].flag) << "point " << i;
    }
  }
}

TEST(OutlineRecord, TheHundredAndFirstPointIsDropped)
{
  OLInfo o = newOutline(1);
  for (int i = 0; i < OL_MAX_POINTS + 1; i++) OLAdd(&o, i, -i, 1);
  EXPECT_EQ(o.n, (u32)OL_MAX_POINTS);
  EXPECT_EQ(o.p[OL_MAX_POINTS - 1].x, OL_MAX_POINTS - 1);
}

TEST(OutlineGeometry, HypotenuseIsTheIntegerRootAndAtLeastOne)
{
  EXPECT_EQ(Hypotenuse(0, 0), 1);
  EXPECT_EQ(Hypotenuse(3, -4), 5);
  EXPECT_EQ(Hypotenuse(1, 1), 1);
  /* squares beyond 32 bits */
  EXPECT_EQ(Hypotenuse(300000, 400000), 500000);
  EXPECT_EQ(Hypotenuse(2000000000, 0), 2000000000);
}

TEST(OutlineGeometry, StrokeRadiiByWidthAndStrokeCount)
{
  const i16 factors[2] = {ZDL_RADIUS_FACTOR_DEFAULT_0, ZDL_RADIUS_FACTOR_DEFAULT_1};
  struct {
    MVXYi width;
    size_t strokes;
    MVBool aa;
    i32 h, v;
  } cases[] = {
      /* the horizontal radius is rounded to the nearest whole pixel: 1.6 to 2, 1.3 to 1 */
      {128, 1, 1, 128, 296}, {128, 1, 0, 129, 296}, {100, 1, 1, 64, 231}, {16, 1, 1, 32, 37}, {8, 1, 1, 32, 32},
      {512, 36, 1, 192, 592}, /* 50 percent */
  };
  for (auto &c : cases) {
    i32 r[2];
    CalculateStrokeRadii(r, factors, c.width, c.strokes, c.aa);
    EXPECT_EQ(r[0], c.h) << c.width << " px, " << c.strokes << " strokes";
    EXPECT_EQ(r[1], c.v) << c.width << " px, " << c.strokes << " strokes";
  }
  i32 r50[2], r60[2];
  CalculateStrokeRadii(r50, factors, 1024, 50, 1);
  CalculateStrokeRadii(r60, factors, 1024, 60, 1);
  EXPECT_EQ(r60[0], r50[0]);
  EXPECT_EQ(r60[1], r50[1]);
  EXPECT_EQ(r50[1], (1024 * 37 >> 4) * 30 / 100);
}

TEST(OutlineGeometry, BezierSplitAtItsMiddle)
{
  OLPoint four[4] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}}, seven[7];
  GetBezierSevenFromFour(seven, four);
  EXPECT_EQ(seven[3].x, 32);
  EXPECT_EQ(seven[3].y, 48);
  EXPECT_EQ(seven[1].y, 32);
  EXPECT_EQ(seven[5].x, 64);
  EXPECT_EQ(seven[6].x, 64);
}

TEST(OutlineGeometry, ParallelPointsLieBesideTheSegment)
{
  OLPoint in[2] = {{0, 0}, {100, 0}}, out[2];
  GetTwoParallelPoints(out, in, 10);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 10);
  EXPECT_EQ(out[1].x, 100);
  EXPECT_EQ(out[1].y, 10);
}

TEST(OutlineBuilders, HorizontalStartsWithItsWedge)
{
  OLInfo o = newOutline(1);
  OLPoint p[2] = {{0, 100}, {1000, 100}};
  ASSERT_EQ(GetStrokeOutline(&o, p, 2), MV_OK);
  expectStartsWith(o, {{192, 36, 1}, {0, -76, 1}, {-128, 164, 1}});
  /* the shoulder starts a = half the length before the end, a/4 beyond it */
  EXPECT_EQ(o.p[3].x, 1000 + 500 / 4 - 500);
  /* and is at most 4R long */
  OLInfo longer = newOutline(1);
  OLPoint q[2] = {{0, 100}, {10000, 100}};
  GetStrokeOutline(&longer, q, 2);
  EXPECT_EQ(longer.p[3].x, 10000 + 296 - 4 * 296);
}

TEST(OutlineBuilders, HorizontalCutEndsAreSquare)
{
  OLInfo o = newOutline(1, 1, 1);
  OLPoint p[2] = {{0, 100}, {1000, 100}};
  GetStrokeOutline(&o, p, 2);
  ASSERT_EQ(o.n, 4u);
  expectStartsWith(o, {{0, 36, 1}, {0, 164, 1}, {1000, 164, 1}, {1000, 36, 1}});
}

TEST(OutlineBuilders, SlantedHorizontalIsTheLevelOneTurned)
{
  OLInfo level = newOutline(1), slant = newOutline(1);
  OLPoint pl[2] = {{0, 0}, {500, 0}}, ps[2] = {{1000, 2000}, {1300, 2400}}; /* length 500 */
  GetStrokeOutline(&level, pl, 2);
  GetStrokeOutline(&slant, ps, 2);
  ASSERT_EQ(level.n, slant.n);
  for (u32 i = 0; i < level.n; i++) {
    EXPECT_EQ(slant.p[i].x, 1000 + (300 * level.p[i].x - 400 * level.p[i].y) / 500);
    EXPECT_EQ(slant.p[i].y, 2000 + (400 * level.p[i].x + 300 * level.p[i].y) / 500);
  }
}

TEST(OutlineBuilders, TurningLargeOutlinesDoesNotOverflow)
{
  /* a vertical "horizontal" of 1,500 pixels: 32-bit products would wrap */
  OLInfo level = newOutline(1), turned = newOutline(1);
  OLPoint pl[2] = {{0, 0}, {96000, 0}}, pt[2] = {{0, 0}, {0, 96000}};
  GetStrokeOutline(&level, pl, 2);
  GetStrokeOutline(&turned, pt, 2);
  ASSERT_EQ(level.n, turned.n);
  for (u32 i = 0; i < level.n; i++) {
    EXPECT_EQ(turned.p[i].x, -level.p[i].y);
    EXPECT_EQ(turned.p[i].y, level.p[i].x);
  }
}

TEST(OutlineBuilders, CutVerticalIsARectangleTwoRadiiWide)
{
  OLInfo o = newOutline(3, 1, 1);
  OLPoint p[2] = {{500, 1000}, {500, 0}};
  GetStrokeOutline(&o, p, 2);
  ASSERT_EQ(o.n, 4u);
  expectStartsWith(o, {{204, 1000, 1}, {796, 1000, 1}, {796, 0, 1}, {204, 0, 1}});
}

TEST(OutlineBuilders, CutDotIsAHorizontalBar)
{
  OLInfo dot = newOutline(STROKE_TYPE_DIAN, 1, 1), bar = newOutline(1, 1, 1);
  OLPoint p[2] = {{0, 500}, {300, 500}};
  GetStrokeOutline(&dot, p, 2);
  GetStrokeOutline(&bar, p, 2);
  ASSERT_EQ(dot.n, bar.n);
  for (u32 i = 0; i < dot.n; i++) EXPECT_EQ(dot.p[i].x, bar.p[i].x);
}

TEST(OutlineBuilders, EveryTypeWithABuilderGivesAnOutline)
{
  /* points of a plausible stroke: going right and down, y upwards */
  OLPoint p[ZDL_MAX_POINTS];
  for (int i = 0; i < ZDL_MAX_POINTS; i++) p[i] = {2000 + 900 * (i % 3) - 300 * i, 7000 - 1100 * i};
  for (StrokeType t = 1; t < ZDL_N_STROKE_TYPES; t++) {
    OLInfo o = newOutline(t);
    MVStatus st = GetStrokeOutline(&o, p, MMStrokeNPoints(t));
    if (t == STROKE_TYPE_CIRCLE || t == 42 || t == STROKE_TYPE_PATH) {
      EXPECT_EQ(st, MV_NOT_OK) << "type " << t;
      continue;
    }
    EXPECT_EQ(st, MV_OK) << "type " << t;
    EXPECT_GE(o.n, 3u) << "type " << t;
    for (u32 i = 0; i < o.n; i++) EXPECT_LE(o.f[i], 2) << "type " << t;
  }
}

TEST(OutlineBuilders, QuarterCurveIsAnOffsetBezier)
{
  OLInfo o = newOutline(41, 0, 0, 64, 100);
  OLPoint p[2] = {{0, 0}, {6400, 6400}};
  GetStrokeOutline(&o, p, 2);
  ASSERT_EQ(o.n, 50u);
  /* the two sides mirror each other through the curve's ends */
  EXPECT_EQ(o.p[0].x + o.p[49].x, 0);
  EXPECT_EQ(o.p[0].y + o.p[49].y, 0);
  EXPECT_EQ(o.f[0], 1);
  EXPECT_EQ(o.f[1], 2);
  EXPECT_EQ(o.f[24], 1);
}

TEST(OutlineBuilders, SteepLevelFallStartsFurtherRight)
{
  OLPoint steep[3] = {{1000, 5000}, {1200, 2000}, {3000, 1000}};
  OLPoint gentle[3] = {{1000, 5000}, {4000, 2000}, {6000, 1000}};
  OLInfo a = newOutline(11), b = newOutline(11);
  GetStrokeOutline(&a, steep, 3);
  GetStrokeOutline(&b, gentle, 3);
  EXPECT_EQ(a.p[0].x, 1000 + (296 * 282 + 128) / 512);
  EXPECT_EQ(b.p[0].x, 1000);
}

TEST(OutlineBuilders, DotAndFallWithANearlyLevelTailStaysBesideItsDot)
{
  /* the turn of 几 as the store once described it in 设: the tail's edges
  ** are nearly level, and the points taken on their tangents at the dot's
  ** height lay far to the left, folding the outline into a solid wedge */
  const int grid[3][2] = {{82, 17}, {91, 47}, {114, 50}};
  OLPoint p[3];
  for (int i = 0; i < 3; i++) p[i] = {(OLXY)(grid[i][0] * 64), (OLXY)((128 - grid[i][1]) * 64)};
  OLInfo o = newOutline(10);
  ASSERT_EQ(GetStrokeOutline(&o, p, 3), MV_OK);
  OLXY R = 296, left = std::min(p[0].x, p[1].x) - R;
  for (u32 i = 0; i < o.n; i++) EXPECT_GE(o.p[i].x, left) << "point " << i;
}

/* ---- Path strokes ------------------------------------------------------- */

OLPoint pathBox[2] = {{0, 8192}, {8192, 0}};

TEST(PathStrokes, SquarePathMapsOntoTheBox)
{
  OLInfo o = newOutline(STROKE_TYPE_PATH);
  ASSERT_EQ(GetOutlineFromSVG_Path(&o, pathBox, "M0,0 L128,0 L128,128 Z"), MV_OK);
  ASSERT_EQ(o.n, 3u);
  expectStartsWith(o, {{0, 8192, 1}, {8192, 8192, 1}, {8192, 0, 1}});
}

TEST(PathStrokes, MalformedDataFails)
{
  const char *bad[] = {
      "M0,0 L128,0 L128,128",  /* no closing Z */
      " M0,0 Z",               /* space before M */
      "L0,0 Z",                /* no move first */
      "M0,0 M5,5 Z",           /* a second move */
      "M0,0 A1,1 0 0 1 5,5 Z", /* arcs are not read */
      "M0,0 5,5 Z",            /* numbers without a command */
      "M0,0 Lx,1 Z",           /* malformed number */
      "M0,0 C1,1 2,2 Z",       /* too few numbers */
      "M1e999,0 Z",            /* not a finite number */
      "",
  };
  for (const char *d : bad) {
    OLInfo o = newOutline(STROKE_TYPE_PATH);
    EXPECT_EQ(GetOutlineFromSVG_Path(&o, pathBox, d), MV_NOT_OK) << "\"" << d << "\"";
  }
}

TEST(PathStrokes, LoneMoveSucceedsWithOnePoint)
{
  for (const char *d : {"M64 64Z", "M64,64 Z", "M 64 , 64\tz trailing ignored"}) {
    OLInfo o = newOutline(STROKE_TYPE_PATH);
    ASSERT_EQ(GetOutlineFromSVG_Path(&o, pathBox, d), MV_OK) << d;
    ASSERT_EQ(o.n, 1u);
    EXPECT_EQ(o.p[0].x, 4096);
    EXPECT_EQ(o.p[0].y, 4096);
  }
}

TEST(PathStrokes, SmoothCurvesReflectTheLastControl)
{
  /* S after C mirrors C's second control (32,0) through (64,0): (96,0) */
  OLInfo o = newOutline(STROKE_TYPE_PATH);
  ASSERT_EQ(GetOutlineFromSVG_Path(&o, pathBox, "M0,0 C0,32 32,0 64,0 S128,64 128,128 Z"), MV_OK);
  ASSERT_EQ(o.n, 7u);
  EXPECT_EQ(o.p[4].x, 96 * 64);
  EXPECT_EQ(o.p[4].y, 8192);
  EXPECT_EQ(o.f[4], 2);
  /* S after L starts at the current point */
  OLInfo l = newOutline(STROKE_TYPE_PATH);
  ASSERT_EQ(GetOutlineFromSVG_Path(&l, pathBox, "M0,0 L64,0 S128,64 128,128 Z"), MV_OK);
  EXPECT_EQ(l.p[2].x, 64 * 64);
  EXPECT_EQ(l.p[2].y, 8192);
  /* T after Q mirrors Q's control; quadratic controls have flag 0 */
  OLInfo q = newOutline(STROKE_TYPE_PATH);
  ASSERT_EQ(GetOutlineFromSVG_Path(&q, pathBox, "M0,0 Q32,32 64,0 T128,0 Z"), MV_OK);
  ASSERT_EQ(q.n, 5u);
  EXPECT_EQ(q.f[3], 0);
  EXPECT_EQ(q.p[3].x, 96 * 64);
  EXPECT_EQ(q.p[3].y, 8192 + 32 * 64);
}

TEST(PathStrokes, RelativeCommandsMoveFromTheCurrentPoint)
{
  OLInfo o = newOutline(STROKE_TYPE_PATH);
  ASSERT_EQ(GetOutlineFromSVG_Path(&o, pathBox, "M16,16 l16,0 h32 v32 H0 V0 z"), MV_OK);
  expectStartsWith(o, {{1024, 7168, 1}, {2048, 7168, 1}, {4096, 7168, 1}, {4096, 5120, 1}, {0, 5120, 1},
                       {0, 8192, 1}});
}

TEST(PathStrokes, NumberReadersTakeCommaOrSpace)
{
  float x, y;
  EXPECT_EQ(ReadTwoFloats("1.5 , -2x", &x, &y), 8u);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, -2.0f);
  EXPECT_EQ(ReadTwoFloats(" 3 4", &x, &y), 4u);
  EXPECT_EQ(ReadTwoFloats("3,", &x, &y), 0u);
  EXPECT_EQ(ReadOneFloat("7  L", &x), 3u);
  EXPECT_EQ(ReadOneFloat("L", &x), 0u);
}

} /* namespace */
