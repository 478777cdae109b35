/* The pen layer: thick lines, disks, diagonals, curves and rectangles into
** bitmaps and onto drawing contexts, and the renderer's blank and rule
** cells. */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "draw/ch_bitmap.h"
#include "draw/ch_draw.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "disco_testutil.h"

using Art = std::vector<std::string>;

namespace {

struct PenBitmap {
  std::vector<uc> bits;
  MVBitmap b{};
  CoCo cc{};
  PenBitmap(MVXYi w, MVXYi h, MVXY thickness)
  {
    BitmapInit(&b, 1, w, h);
    bits.assign(b.rowBytes * (size_t)h + 16, 0);
    b.baseAddr = bits.data();
    cc.bitmap = &b;
    cc.thickness = thickness;
  }
  Art Picture() const
  {
    Art rows;
    for (MVXYi y = 0; y < b.height; y++) {
      std::string r;
      for (MVXYi x = 0; x < b.width; x++) r += BitmapReadPixel(&b, x, y) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  bool GuardClear() const
  {
    for (size_t i = b.rowBytes * (size_t)b.height; i < bits.size(); i++)
      if (bits[i]) return false;
    return true;
  }
};

/* A red pen on a drawing context over a test surface. */
struct PenSurface {
  TestSurface ts;
  TestDisco td;
  MirvakRGB red[2] = {MV_RGB(255, 0, 0), 0};
  CoCo cc{};
  PenSurface(i32 w, i32 h, MVXY thickness) : ts(w, h), td(ts)
  {
    cc.disco = td.D;
    cc.color = red;
    cc.thickness = thickness;
  }
};

} // namespace

TEST(Pen, DisksCoverTheirSquare)
{
  PenBitmap p(8, 8, 0);
  DrawDisk(4, 4, 3, &p.cc);
  EXPECT_EQ(p.Picture(), (Art{
                             "........",
                             "...##...",
                             "..####..",
                             ".######.",
                             ".######.",
                             "..####..",
                             "...##...",
                             "........",
                         }));
  PenBitmap one(4, 4, 0);
  DrawDisk(2, 2, 1, &one.cc);
  EXPECT_EQ(one.Picture(), (Art{"....", ".##.", ".##.", "...."}));
}

TEST(Pen, ThickHorizontalLineHasRoundEnds)
{
  /* Thickness 5: a bar 4 high from y - 2, disks of radius 2 at the ends. */
  PenBitmap p(12, 6, 5);
  CocoDrawLine(3, 3, 8, 3, &p.cc);
  EXPECT_EQ(p.Picture(), (Art{
                             "............",
                             "..#######...",
                             ".#########..",
                             ".#########..",
                             "..#######...",
                             "............",
                         }));
  EXPECT_EQ(p.cc.thickness, 5); /* restored */

  /* A point with thickness 6 is a disk of radius 3. */
  PenBitmap d(8, 8, 6), ref(8, 8, 0);
  CocoDrawLine(4, 4, 4, 4, &d.cc);
  DrawDisk(4, 4, 3, &ref.cc);
  EXPECT_EQ(d.Picture(), ref.Picture());
}

TEST(Pen, ThinLinesAndStrokeStarts)
{
  PenBitmap p(6, 3, 1);
  CocoDrawLine(0, 0, 5, 2, &p.cc);
  EXPECT_EQ(p.Picture(), (Art{"##....", "..##..", "....##"}));
  PenBitmap s(6, 3, 0);
  StrokeDrawLine(0, 0, 4, 1, &s.cc); /* no previous point: only the end */
  EXPECT_EQ(s.Picture(), (Art{"......", "....#.", "......"}));
}

TEST(Pen, DiagonalSweepsDisks)
{
  PenBitmap p(10, 10, 4);
  CocoDrawLine(2, 2, 7, 7, &p.cc);
  Art a = p.Picture();
  /* Symmetric about the line, solid along it, clear in the far corners. */
  for (int i = 2; i <= 7; i++) EXPECT_EQ(a[i][i], '#') << i;
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) EXPECT_EQ(a[y][x], a[x][y]) << x << "," << y;
  EXPECT_EQ(a[0][9], '.');
  EXPECT_EQ(a[9][0], '.');
  EXPECT_EQ(a[2][5], '.');

  /* A long diagonal (a table past the stack's 320 rows) draws the same way. */
  PenBitmap big(500, 500, 4);
  CocoDrawLine(10, 10, 410, 460, &big.cc);
  EXPECT_EQ(BitmapReadPixel(&big.b, 210, 235), 1);
  EXPECT_EQ(BitmapReadPixel(&big.b, 410, 460), 1);
  EXPECT_EQ(BitmapReadPixel(&big.b, 10, 460), 0);
}

TEST(Pen, EverythingStaysInsideTheBitmap)
{
  /* Disks and lines crossing every edge, and far off, leave no smear on the
  ** border rows and nothing past the rows. */
  PenBitmap p(16, 12, 6);
  CocoDrawLine(-20, -3, 30, -3, &p.cc); /* 3 above: nothing of it is inside */
  CocoDrawLine(-3, -20, -3, 40, &p.cc);
  CocoDrawLine(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2, &p.cc);
  CocoDrawLine(50, 50, 90, 70, &p.cc);
  DrawDisk(INT_MAX - 1, 5, 1000, &p.cc);
  RectFill(-5, -5, 3, 3, &p.cc);
  RectFill(14, 10, 100, 100, &p.cc);
  EXPECT_TRUE(p.GuardClear());
  Art a = p.Picture();
  EXPECT_EQ(a[0].substr(8), "........"); /* the line above did not smear onto row 0 */
  EXPECT_EQ(a[11].substr(14), "##");
}

TEST(Pen, EverythingStaysInsideASurface)
{
  /* The same pen on a drawing context: whatever the coordinates, nothing
  ** lands past the surface's edges. */
  const MVXY wild[] = {INT_MIN, -1000000, -7, 0, 5, 13, 1000000, INT_MAX};
  PenSurface p(12, 9, 0);
  CoCo &cc = p.cc;
  for (MVXY thick : {0, 5, 6}) {
    cc.thickness = thick;
    for (MVXY x : wild)
      for (MVXY y : wild) {
        CocoDrawLine(x, y, 6, 4, &cc);
        CocoDrawLine(x, 4, 6, y, &cc);
        StrokeDrawLine(x, y, y, x, &cc);
        RectFill(x, y, 20, 20, &cc);
        DrawDisk(x, y, 7, &cc);
        DrawPixel(x, y, &cc);
        MVXY px[4] = {x, 3, y, 8}, py[4] = {y, x, 2, 7};
        DrawBigCurve(px, py, &cc);
      }
  }
  EXPECT_TRUE(p.ts.GuardIntact());
  EXPECT_EQ(p.ts.At(6, 4), 0x00FF0000u);
}

TEST(Pen, CurvesJoinTheirEnds)
{
  for (int len : {10, 40}) {
    PenBitmap p(64, 64, 0);
    MVXY px[4] = {2, 2, (MVXY)(2 + len), (MVXY)(2 + len)}, py[4] = {2, (MVXY)(2 + len), (MVXY)(2 + len), 2};
    DrawBigCurve(px, py, &p.cc);
    EXPECT_EQ(BitmapReadPixel(&p.b, 2, 2), 1);
    EXPECT_EQ(BitmapReadPixel(&p.b, 2 + len, 2), 1);
    /* The top of the arch lies 3/4 of the way to the control points. */
    MVXYi fx = -1, fy = -1;
    BitmapCountPixels(&p.b, &fx, &fy);
    int peak = 0;
    for (MVXYi y = 0; y < 64; y++)
      for (MVXYi x = 0; x < 64; x++)
        if (BitmapReadPixel(&p.b, x, y)) peak = std::max(peak, (int)y);
    EXPECT_EQ(peak, 2 + (3 * len + 2) / 4) << len;
    /* Connected: every column between the ends has ink. */
    for (MVXYi x = 2; x <= 2 + len; x++) {
      bool any = false;
      for (MVXYi y = 0; y < 64; y++) any = any || BitmapReadPixel(&p.b, x, y);
      EXPECT_TRUE(any) << len << " column " << x;
    }
  }
}

TEST(Pen, OntoAContextInThePenColour)
{
  PenSurface p(8, 6, 2);
  TestSurface &ts = p.ts;
  CoCo &cc = p.cc;
  CocoDrawLine(1, 2, 5, 2, &cc);
  DrawPixel(7, 5, &cc);
  RectFill(0, 5, 2, 1, &cc);
  EXPECT_EQ(ts.Art(), (Art{
                          "........",
                          "oooooo..",
                          "oooooo..",
                          "........",
                          "........",
                          "oo.....o",
                      }));
  EXPECT_EQ(ts.At(3, 1), 0x00FF0000u);
}

TEST(Cells, BlanksAndRule)
{
  TestSurface ts(12, 26, 0x00112233u);
  TestDisco td(ts, 26);
  DiscoSetTextXRange(td.D, 0, 10);
  DrawHorizontalRule(td.D, 50); /* cut to the text range: 10 wide */
  Art a = ts.Art();
  EXPECT_EQ(a[11], "..........oo");
  EXPECT_EQ(a[12], ".#####....oo"); /* row height 26: a bar 1 high in the middle */
  EXPECT_EQ(a[13], "..........oo");

  TestSurface big(20, 128);
  TestDisco tb(big, 128);
  DrawHorizontalRule(tb.D, 20);
  EXPECT_EQ(big.Art()[63], ".###############....");
  EXPECT_EQ(big.Art()[64], ".###############....");
  EXPECT_EQ(big.Art()[65], "....................");

  TestSurface bl(6, 2, 0);
  TestDisco tbl(bl, 2);
  DrawBlank(tbl.D, 2);
  EXPECT_EQ(tbl.D->x, 2);
  DrawBlankNoMove(tbl.D, 1);
  DiscoIsForPrinter(tbl.D);
  DrawBlank(tbl.D, 3); /* nothing on a printer, but the pen moves */
  EXPECT_EQ(tbl.D->x, 5);
  EXPECT_EQ(bl.Art(), (Art{"...###", "...###"}));
}

namespace {
int releasesInside, releasesEx, lastPressedAtRelease;
void OnRelease(MirvakEvent *, void *data) { releasesInside += *(int *)data; }
void OnReleaseEx(MirvakEvent *, MVBool pressed, void *) { releasesEx++, lastPressedAtRelease = pressed; }

MirvakEvent
Ev(WEWhat what, MVXY x, MVXY y)
{
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  WESetWhat(&e, what);
  WESetXY(&e, x, y);
  return e;
}
} // namespace

TEST(TrackRect, PressDragOutAndBackRelease)
{
  TestSurface ts(40, 40);
  TestDisco td(ts);
  int one = 1;
  MirvakEvent down = Ev(MV_EV_MOUSE_DOWN, 12, 12);
  TrackRectWaitMouseUp(&down, td.D, 10, 10, 8, 6, OnRelease, &one);
  releasesInside = 0;
  /* The tracker feeds the callback: press, drag out, drag back, release. */
  struct Step {
    WEWhat what;
    MVXY x, y;
    MVBool pressedAfter;
  } steps[] = {{MV_EV_MOUSE_DOWN, 12, 12, 1}, {MV_EV_MOUSE_DRAGGED, 18, 12, 0}, {MV_EV_TIMER, 0, 0, 0},
               {MV_EV_MOUSE_DRAGGED, 17, 15, 1}, {MV_EV_MOUSE_UP, 17, 15, 0}};
  for (const auto &s : steps) {
    MirvakEvent e = Ev(s.what, s.x, s.y);
    TrackRectMouseEvent(&e, nullptr);
    EXPECT_EQ(TrackRectState()->pressed, s.pressedAfter) << s.what << " at " << s.x << "," << s.y;
  }
  EXPECT_EQ(releasesInside, 1);

  /* Released outside: only the extended callback hears of it, told so. */
  releasesEx = 0;
  TrackRectWaitMouseUpEx(&down, td.D, 10, 10, 8, 6, OnReleaseEx, nullptr);
  for (auto e : {Ev(MV_EV_MOUSE_DOWN, 12, 12), Ev(MV_EV_MOUSE_DRAGGED, 9, 12), Ev(MV_EV_MOUSE_UP, 9, 12)})
    TrackRectMouseEvent(&e, nullptr);
  EXPECT_EQ(releasesEx, 1);
  EXPECT_EQ(lastPressedAtRelease, 0);
  EXPECT_EQ(releasesInside, 1);
}
