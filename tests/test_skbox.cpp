/*
** The stroking box, headless on the virtual clock: stepping through the
** strokes, keys, speeds, the geometry of the window, practice writing,
** press-and-hold thickness controls and a fill front larger than any small
** queue; and, on a real X display, the box's picture kept as
** skbox-yong.png in the test's folder (MIRVAK_SHOT_DIR, when set, receives
** a copy).
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "draw/ch_color.h"
#include "draw/ch_font.h"
#include "draw/ch_south.h"
#include "gtk_testutil.h"
#include "shell/ch_event.h"
#include "app/ch_menu.h"
#include "shell/ch_pull.h"
#include "shell/ch_mouse.h"
#include "windows_testutil.h"
#include "x11_testutil.h"
#include "zdl_testutil.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"
#include "zdl/ch_skbox_int.h"

namespace {

const char *const descriptions[] = {
    "<zdl uni='6C38'><stroke type='d' points='56,8 70,24'/><stroke type='sg' points='64,34 64,118 50,108'/>"
    "<stroke type='hp' points='22,46 50,46 16,84'/><stroke type='p' points='104,40 74,70'/>"
    "<stroke type='n' points='70,62 120,116'/></zdl>",
    /* one stroke filling half the box: its fill front grows far past 2,048 pixels */
    "<zdl uni='4E00'><stroke type='path' path='M0,0 L128,0 L0,128 Z' points='0,0 128,128'/></zdl>",
};

class Skbox : public WindowsTest {
protected:
  BinZDL *s = nullptr;
  void SetUp() override
  {
    WindowsTest::SetUp();
    s = ZdlTestStore(descriptions);
    ASSERT_NE(s, nullptr);
    SetStrokingSpeed(10);
    SetStrokingThickness(7);
    for (auto op : {SkboxOptionStrokePlain, SkboxOptionStrokeFade, SkboxOptionRedRadicals, SkboxOptionStrokeLoop,
                    SkboxOptionStrokeTrace, SkboxOptionGrid8, SkboxOptionGrid9})
      op(MV_SET_FALSE);
  }
  void TearDown() override
  {
    DestroyStrokingBoxWindow();
    SetTheBinZdl(nullptr);
    WindowsTest::TearDown();
  }
  void Pump()
  {
    PlatMsg m = {};
    while (plat_peek_message(&m, 1, 0, 0)) {
      plat_dispatch_message(&m);
      plat_msg_clear(&m);
    }
  }
  void Open(ZiNum z = 0x6C38)
  {
    StartStrokingBox(z, 0);
    ASSERT_TRUE(StrokingBoxIsActive());
    Pump();
  }
  MVStatus Key(MVKey key)
  {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    e.what = MV_EV_KEY_PRESSED;
    e.key = key;
    MVStatus st = HandleStrokingBoxEvent(&e);
    Pump();
    return st;
  }
  void Mouse(u32 kind, int x, int y, u32 mods = PLAT_MOD_LBUTTON)
  {
    PlatMsg m = {};
    m.win = StrokingBoxWindow();
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.mods = kind == PM_LBUTTONUP ? 0 : mods;
    ASSERT_EQ(plat_headless_input(&m), MV_OK);
    Pump();
  }
  /* Pixels of the writing area that are not the stroking background. */
  int InkPixels()
  {
    PlatSurface *sf = plat_window_surface(StrokingBoxWindow());
    u32 bg = plat_rgb_from_colorref(StrokingBackground()[0]);
    int W = skData->zdlWidth + 2 * skData->zdlMargin - 6, n = 0;
    for (int y = 9; y < 9 + W; y++)
      for (int x = 9; x < 9 + W; x++) n += sf->pixels[(size_t)y * sf->stride + x] != bg;
    return n;
  }
};

TEST(SkboxGeometry, TheFrameLeavesTheRightPanelAndTinyClientsKeepTheLast)
{
  struct Case {
    int w, h, frame, margin, zdl, writing;
  } cases[] = {
      {612, 419, 405, 40, 325, 399},
      {500, 400, 300, 30, 240, 294},
      {0, 0, 300, 30, 240, 294},    /* minimised: kept */
      {150, 20, 300, 30, 240, 294}, /* tiny: kept */
  };
  StrokeBoxData d = {};
  for (const Case &c : cases) {
    SkBoxSetWindowDimensions(&d, c.w, c.h);
    EXPECT_EQ(d.frameWidth, c.frame) << c.w << "x" << c.h;
    EXPECT_EQ(d.zdlMargin, c.margin);
    EXPECT_EQ(d.zdlWidth, c.zdl);
    EXPECT_EQ(d.zdlWidth + 2 * d.zdlMargin - 6, c.writing);
  }
  EXPECT_FLOAT_EQ(ScaleLimitXY(9, 9, 408), 0);
  EXPECT_FLOAT_EQ(ScaleLimitXY(408, 9, 408), 1);
  EXPECT_FLOAT_EQ(ScaleLimitXY(208.5f, 9, 408), 0.5f);
}

/* With no document open, Close and Close All are offered while the box is
** open, and Close closes it. */
TEST_F(Skbox, CloseIsOfferedWhileTheBoxIsOpen)
{
  PlatWindow *win = QiangOSWin(q);
  auto grayed = [&](u32 command) {
    u32 flags = 0;
    EXPECT_TRUE(plat_menu_item(win, command, &flags, nullptr, 0));
    return (flags & PLAT_MENU_GRAYED) != 0;
  };
  ASSERT_GT(plat_headless_menu_open(win, PULL_MENU_TOP), 0);
  EXPECT_TRUE(grayed(3));
  EXPECT_TRUE(grayed(98));
  Open();
  ASSERT_GT(plat_headless_menu_open(win, PULL_MENU_TOP), 0);
  EXPECT_FALSE(grayed(3));
  EXPECT_FALSE(grayed(98));
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_COMMAND;
  e.osWin = win;
  DoMenuCommand(&e, 3);
  EXPECT_FALSE(StrokingBoxIsActive());
}

/* With no place remembered, the box opens 50 pixels right of and below the
** main window's client corner, wherever the main window stands. */
TEST_F(Skbox, TheFirstBoxOpensInsideTheMainWindow)
{
  DestroyStrokingBoxWindow();
  SkBoxForgetPlace();
  plat_window_move(QiangOSWin(q), 300, 200, 600, 400, 0);
  plat_headless_pump();
  MVRect mainClient, frame, client;
  ASSERT_EQ(plat_window_get_client_rect(QiangOSWin(q), &mainClient), MV_OK);
  Open();
  ASSERT_EQ(plat_window_get_frame_rect(StrokingBoxWindow(), &frame), MV_OK);
  ASSERT_EQ(plat_window_get_client_rect(StrokingBoxWindow(), &client), MV_OK);
  EXPECT_EQ(frame.x, mainClient.x + 50);
  EXPECT_EQ(frame.y, mainClient.y + 50);
  EXPECT_EQ(client.w, 612);
  EXPECT_EQ(client.h, 419);
}

TEST_F(Skbox, NextAndPreviousPassThroughTheEmptyState)
{
  Open();
  ASSERT_EQ(skData->lastStroke, 4u);
  EXPECT_EQ(skData->stroke, 4u); /* the whole character */
  struct Step {
    MVKey key;
    size_t stroke;
  } steps[] = {
      {'n', 5}, {'N', 0}, {'b', 5}, {MV_KEY(704), 4}, {'c', 5}, {32, 0}, {8, 5}, {'a', 4},
  };
  for (const Step &s : steps) {
    EXPECT_EQ(Key(s.key), MV_OK) << s.key;
    EXPECT_EQ(skData->stroke, s.stroke) << s.key;
  }
  EXPECT_EQ(Key('D'), MV_NOT_OK);
  EXPECT_EQ(skData->stroke, 4u);
  /* a key's button blinks for 250 ms */
  Key('n');
  EXPECT_TRUE(skData->buttonIsPressed);
  EXPECT_EQ(skData->buttonPressedId, 32);
  plat_headless_advance(260);
  StrokingBoxUnblinkWhileIdle();
  EXPECT_FALSE(skData->buttonIsPressed);
  EXPECT_EQ(Key(27), MV_OK);
  EXPECT_FALSE(StrokingBoxIsActive());
}

/* Command 79 draws the whole character in outline style straight onto the
** window, leaving the box's own state as it was. */
TEST_F(Skbox, OutlineCharacterDrawnStraightOntoTheWindow)
{
  Open();
  ASSERT_EQ(ProcessStrokeCommand(nullptr, 127), MV_OK); /* the empty state */
  Pump();
  ASSERT_EQ(InkPixels(), 0);
  EXPECT_EQ(ProcessStrokeCommand(nullptr, 79), MV_OK);
  EXPECT_GT(InkPixels(), 100);
  EXPECT_EQ(skData->stroke, skData->lastStroke + 1); /* still the empty state */
  EXPECT_FALSE(SkboxOptionStrokePlain(MV_ASK));
}

TEST_F(Skbox, AllStrokesAnimateOnTheClockOrShowAtOnceAtTopSpeed)
{
  Open();
  Key('n'); /* empty */
  Key('a'); /* speed 10: everything at once */
  EXPECT_EQ(skData->stroke, 4u);
  EXPECT_FALSE(skData->doingAllStrokes);
  int whole = InkPixels();
  EXPECT_GT(whole, 100);
  ASSERT_EQ(ProcessStrokeCommand(nullptr, 1005), MV_OK); /* speed 5 */
  Key('a');
  EXPECT_EQ(skData->stroke, 0u);
  EXPECT_TRUE(skData->doingAllStrokes);
  Pump();
  int partial = InkPixels();
  EXPECT_GT(partial, 0);
  for (int i = 0; i < 400 && skData->doingAllStrokes; i++) {
    plat_headless_advance(20);
    Pump();
  }
  EXPECT_FALSE(skData->doingAllStrokes);
  EXPECT_EQ(skData->stroke, 4u);
  EXPECT_EQ(InkPixels(), whole);
  EXPECT_LT(partial, whole);
}

/* While all strokes animate, each paint keeps the frame's old pixels; the
** stroke counter and description beside it must still be drawn over a clean
** panel, as a full repaint draws them, not over their earlier values. */
TEST_F(Skbox, TheStrokeCounterIsRedrawnCleanWhileAllStrokesAnimate)
{
  Open();
  ASSERT_EQ(ProcessStrokeCommand(nullptr, 1005), MV_OK); /* speed 5 */
  Key('n');                                             /* the empty state */
  Key('a');
  for (int i = 0; i < 2000 && skData->doingAllStrokes && skData->stroke < 2; i++) {
    plat_headless_advance(20);
    Pump();
  }
  ASSERT_TRUE(skData->doingAllStrokes);
  ASSERT_EQ(skData->stroke, 2u);
  PlatSurface *sf = plat_window_surface(StrokingBoxWindow());
  auto counterRow = [&]() {
    std::vector<u32> px;
    for (int y = 0; y < 33; y++)
      for (int x = skData->frameWidth + 40; x < skData->winWidth; x++)
        px.push_back(sf->pixels[(size_t)y * sf->stride + x]);
    return px;
  };
  std::vector<u32> animated = counterRow();
  skData->keepOldData = 0;
  InvalidateStrokingBoxWindow();
  Pump();
  EXPECT_EQ(skData->stroke, 2u);
  EXPECT_TRUE(animated == counterRow()) << "the counter row differs from a full repaint's";
}

TEST_F(Skbox, AFillFrontOfManyThousandPixelsIsRevealedWhole)
{
  Open(0x4E00);
  int whole = InkPixels();
  ASSERT_GT(whole, 20000);
  ProcessStrokeCommand(nullptr, 1008); /* slowness 2 */
  Key('c');
  Key('n'); /* stroke 1, filled step by step */
  for (int i = 0; i < 200 && skData->inMiddleOfStroke; i++) {
    plat_headless_advance(5);
    Pump();
  }
  EXPECT_FALSE(skData->inMiddleOfStroke);
  EXPECT_EQ(InkPixels(), whole);
}

TEST_F(Skbox, PracticeStrokesScaleIntoTheWritingAreaAndHalveAtThreeHundred)
{
  Open();
  Mouse(PM_LBUTTONDOWN, 9, 100);
  EXPECT_EQ(plat_test_shown_cursor(StrokingBoxWindow()), PLAT_CURSOR_BRUSH) << "the box shows the brush while writing";
  Mouse(PM_MOUSEMOVE, 208, 100);
  Mouse(PM_MOUSEMOVE, 500, 100); /* beyond the area: 1 */
  Mouse(PM_LBUTTONUP, 500, 100);
  ASSERT_NE(skPractice, nullptr);
  StrokeDetail *st = skPractice->next;
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(st->n, 3u);
  EXPECT_FLOAT_EQ(st->x[0], 0);
  EXPECT_NEAR(st->x[1], 0.5, 0.01);
  EXPECT_FLOAT_EQ(st->x[2], 1);
  Mouse(PM_LBUTTONDOWN, 20, 20);
  for (int i = 1; i <= 300; i++) Mouse(PM_MOUSEMOVE, 20 + i % 300, 20 + i / 2);
  StrokeDetail *second = st->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->n, 151u); /* 300 became 150, then the 301st was added */
  EXPECT_FLOAT_EQ(second->x[0], ScaleLimitXY(20, 9, 408));
  Mouse(PM_LBUTTONUP, 20, 170);
  Key('c'); /* clear erases them */
  EXPECT_EQ(skPractice->next, nullptr);
}

TEST_F(Skbox, HoldingTheThickerControlRepeatsAfterHalfASecond)
{
  SkboxOptionStrokePlain(MV_SET_TRUE);
  Open();
  MVXY f = skData->frameWidth;
  Mouse(PM_LBUTTONDOWN, f + 120, 140);
  EXPECT_EQ(GetStrokingThickness(), 8); /* at once */
  struct Tick {
    u32 ms;
    int thickness;
  } ticks[] = {{450, 8}, {50, 9}, {100, 9}, {25, 10}, {125, 11}, {125, 12}, {125, 13}, {125, 14}, {500, 14}};
  for (const Tick &t : ticks) {
    plat_headless_advance(t.ms);
    Pump();
    EXPECT_EQ(GetStrokingThickness(), t.thickness) << t.ms;
  }
  Mouse(PM_LBUTTONUP, f + 120, 140);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
}

/* Shift held with an outline bar's control makes every step three, the
** repeats that come while the mouse stays still included; letting Shift go
** goes back to steps of one. */
TEST_F(Skbox, ShiftHeldStepsAnOutlineBarByThreeOnEveryRepeat)
{
  SkboxOptionStrokePlain(MV_SET_FALSE);
  Open();
  MVXY f = skData->frameWidth;
  int before = skOutline.radiusFactor[1];
  auto shift = [](u32 kind) {
    PlatMsg m = {};
    m.win = StrokingBoxWindow();
    m.kind = kind;
    m.key = PLAT_KEY_SHIFT;
    ASSERT_EQ(plat_headless_input(&m), MV_OK);
  };
  shift(PM_KEYDOWN);
  Pump();
  Mouse(PM_LBUTTONDOWN, f + 130, 170, PLAT_MOD_LBUTTON | PLAT_MOD_SHIFT); /* the second bar's down control */
  EXPECT_EQ(skOutline.radiusFactor[1], before - 3);
  plat_headless_advance(500);
  Pump();
  EXPECT_EQ(skOutline.radiusFactor[1], before - 6);
  plat_headless_advance(125);
  Pump();
  EXPECT_EQ(skOutline.radiusFactor[1], before - 9);
  shift(PM_KEYUP);
  plat_headless_advance(125);
  Pump();
  EXPECT_EQ(skOutline.radiusFactor[1], before - 10);
  Mouse(PM_LBUTTONUP, f + 130, 170);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
}

/* Where the pixels of one colour lie inside a control, a few pixels in from
** its frame: the extent of the face drawn on it and its widest row. */
struct Ink {
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1, widestRow = -1;
};
static Ink
InkIn(const MVRect &r, u32 rgb)
{
  PlatSurface *sf = plat_window_surface(StrokingBoxWindow());
  Ink ink;
  int widest = 0;
  for (int y = r.y + 2; y < r.y + r.h - 2; y++) {
    int n = 0;
    for (int x = r.x + 3; x < r.x + r.w - 3; x++) {
      if (sf->pixels[(size_t)y * sf->stride + (size_t)x] != rgb) continue;
      n++;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
    if (n > widest) widest = n, ink.widestRow = y;
  }
  return ink;
}

/* The arrow buttons' triangles are centred on the button's middle row, half
** as high as the button less a tenth of its width each way, and begin a
** quarter of the width in; the thickness controls' triangles are centred in
** their buttons, grey while disabled and moved one pixel while held. */
TEST_F(Skbox, ArrowAndThicknessFacesSitInsideTheirButtons)
{
  Use3DShading(MV_SET_TRUE);
  SkboxOptionStrokePlain(MV_SET_TRUE);
  Open();
  MVXY f = skData->frameWidth;
  const u32 text = plat_rgb_from_colorref(ButtonTextColor()[0]);
  const u32 grey = plat_rgb_from_colorref(ButtonMediumShadow()[0]);
  struct {
    const char *name;
    MVXY x;
  } arrows[] = {{"clear", 14}, {"previous", 60}, {"next", 106}, {"all", 152}};
  for (auto &a : arrows) {
    MVRect r = {f + a.x, 34, 40, 26};
    Ink ink = InkIn(r, text);
    const int middle = 34 + 13, half = 13 - 4;
    EXPECT_EQ(ink.widestRow, middle) << a.name;
    EXPECT_EQ(ink.top, middle - half) << a.name;
    EXPECT_EQ(ink.bottom, middle + half) << a.name;
    EXPECT_EQ(ink.left, r.x + 10) << a.name;
  }
  const MVRect thicker = {f + 115, 134, 26, 26}, thinner = {f + 115, 164, 26, 26};
  for (const MVRect &r : {thicker, thinner}) {
    Ink ink = InkIn(r, text);
    EXPECT_GT(ink.left, r.x + 2) << r.y;
    EXPECT_LT(ink.right, r.x + r.w - 3) << r.y;
    EXPECT_EQ(ink.left + ink.right, 2 * (r.x + 13)) << r.y << ": " << ink.left << ".." << ink.right;
    EXPECT_LE(std::abs(ink.top + ink.bottom - 2 * (r.y + 13)), 1) << r.y << ": " << ink.top << ".." << ink.bottom;
  }
  /* at the last thickness the thicker control is grey */
  SetStrokingThickness(14);
  InvalidateStrokingBoxWindow();
  Pump();
  Ink disabled = InkIn(thicker, text), shown = InkIn(thinner, text);
  EXPECT_EQ(disabled.right, -1) << "the disabled control's triangle is drawn in the text colour";
  Ink greyInk = InkIn(thicker, grey);
  EXPECT_EQ(greyInk.left + greyInk.right, 2 * (thicker.x + 13));
  /* held, the thinner control's triangle moves one pixel right and down */
  Mouse(PM_LBUTTONDOWN, thinner.x + 13, thinner.y + 13);
  Ink held = InkIn(thinner, text);
  EXPECT_EQ(held.left, shown.left + 1);
  EXPECT_EQ(held.top, shown.top + 1);
  Mouse(PM_LBUTTONUP, thinner.x + 13, thinner.y + 13);
  EXPECT_EQ(GetStrokingThickness(), 13);
}

TEST_F(Skbox, SpeedDialAndOptionsFollowPresses)
{
  Open();
  MVXY f = skData->frameWidth;
  Mouse(PM_LBUTTONDOWN, f + 36, 90);
  Mouse(PM_LBUTTONUP, f + 36, 90);
  EXPECT_EQ(GetStrokingSpeed(), 0);
  Mouse(PM_LBUTTONDOWN, f + 186, 90);
  Mouse(PM_LBUTTONUP, f + 186, 90);
  EXPECT_EQ(GetStrokingSpeed(), 10);
  Mouse(PM_LBUTTONDOWN, f + 14 + 8, 256 + 8); /* the red-radical checkbox */
  Mouse(PM_LBUTTONUP, f + 14 + 8, 256 + 8);
  EXPECT_TRUE(SkboxOptionRedRadicals(MV_ASK));
  MVRect r;
  ASSERT_EQ(SkboxGetXYWHForCfg(&r), MV_OK);
  EXPECT_EQ(r.w, 612);
  EXPECT_EQ(r.h, 419);
}

/* The background chosen with the swatch is the one the options keep: it
** paints the writing area, is written as "colorStrokeBG" and comes back
** from there at the next start. */
TEST_F(Skbox, TheChosenBackgroundIsKeptInTheOptions)
{
  Open();
  ProcessStrokeCommand(nullptr, 127); /* the empty state: the writing area is all background */
  Pump();
  const u32 rgb = 0x00FF8000;
  plat_headless_script_color(1, rgb);
  ASSERT_EQ(ProcessStrokeCommand(nullptr, 66), MV_OK);
  Pump();
  PlatSurface *sf = plat_window_surface(StrokingBoxWindow());
  EXPECT_EQ(sf->pixels[(size_t)100 * sf->stride + 100], rgb);
  std::string kept = GetStrokingBackgroundForConfig();
  DestroyStrokingBoxWindow();
  ColorResetToDefaults(); /* the next start: colours from the options */
  SetStrokingBackgroundFromConfig(kept.c_str());
  Open();
  ProcessStrokeCommand(nullptr, 127);
  Pump();
  sf = plat_window_surface(StrokingBoxWindow());
  EXPECT_EQ(sf->pixels[(size_t)100 * sf->stride + 100], rgb) << "kept as " << kept;
  ColorResetToDefaults();
}

/* The checkbox labels are words: each letter at its own advance, so that
** "plain" reads as one word and not as letters spread over cells of the
** stroke counter's fixed width ("pl ai n"). */
TEST_F(Skbox, CheckboxLabelsTakeTheLettersOwnAdvance)
{
  const char *gentium = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  if (access(gentium, R_OK) != 0) GTEST_SKIP() << "Gentium Plus is not installed";
  ASSERT_EQ(OpenMirvakFT(&pyFTInfo, gentium, 0, 1), 0);
  Open();
  PlatSurface *sf = plat_window_surface(StrokingBoxWindow());
  MVXY f = skData->frameWidth;
  Disco *words = NewDisco(ButtonTextColor(), 26); /* a label's row: 22 pixels asked, 26 drawn */
  struct {
    const char *label;
    MVXY x, y;
  } labels[] = {{"plain", 14, 234}, {"red radical", 14, 256}, {"trace", 14, 278}};
  for (auto &l : labels) {
    MVXY x0 = f + l.x + 25, top = l.y - 4 - 2;
    u32 bg = sf->pixels[(size_t)(top + 13) * sf->stride + (size_t)(x0 - 2)];
    MVXY last = -1;
    for (MVXY y = top; y < top + 26; y++)
      for (MVXY x = x0; x < f + 130; x++) /* up to the right column's checkboxes */
        if (sf->pixels[(size_t)y * sf->stride + (size_t)x] != bg && x > last) last = x;
    MVXY natural = PixelsWide(words, l.label), cells = 8 * (MVXY)strlen(l.label);
    EXPECT_LT(natural, cells - 4) << l.label; /* the two layouts differ */
    EXPECT_GE(last, x0) << l.label << ": nothing drawn";
    EXPECT_LE(last - x0 + 1, natural + 1) << l.label << " spreads over " << last - x0 + 1 << " pixels";
  }
  FreeDisco(words);
}

class SkboxGtk : public Skbox {
protected:
  MVBool WantHeadless() override { return 0; }
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    unsetenv("MIRVAK_PLATFORM");
    Skbox::SetUp();
  }
};

TEST_F(SkboxGtk, TheBoxReachesTheScreen)
{
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  const char *uming = "/usr/share/fonts/truetype/arphic/uming.ttc";
  if (access(uming, R_OK) == 0) OpenMirvakFTFamily(&hzFTInfo, uming, "AR PL UMing TW", 0);
  SkboxOptionRedRadicals(MV_SET_TRUE);
  SkboxOptionGrid8(MV_SET_TRUE);
  Open();
  Key('b'); /* four strokes shown */
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(StrokingBoxWindow(), 0, 0, nullptr);
  ASSERT_NE(shot, nullptr) << "the box never showed its surface";
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 612);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 419);
  std::string path = dir + "/skbox-yong.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
  if (const char *keep = getenv("MIRVAK_SHOT_DIR")) {
    std::string copy = std::string(keep) + "/skbox-yong.png";
    gdk_pixbuf_save(shot, copy.c_str(), "png", nullptr, nullptr);
  }
  g_object_unref(shot);
}

/* The box keeps its smallest size however often it is made smaller from
** outside: the second time, the size asked for is the one asked for the
** first time, and it must still be asked for (it once was not, and under a
** window manager the box then spun in an endless round of corrections). */
TEST_F(SkboxGtk, MadeTooSmallTwiceItComesBackToItsSmallestSize)
{
  Open();
  Display *dpy = XOpenDisplay(getenv("DISPLAY"));
  ASSERT_NE(dpy, nullptr);
  XSetErrorHandler(IgnoreXError);
  Window w = None;
  auto find = [&]() { /* the box's top-level window, by the start of its title */
    Window root, up, *kids = nullptr;
    unsigned int n = 0;
    w = None;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &up, &kids, &n))
      for (unsigned int i = 0; i < n && w == None; i++) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char *name = nullptr;
        if (XGetWindowProperty(dpy, kids[i], XInternAtom(dpy, "_NET_WM_NAME", False), 0, 64, False, AnyPropertyType,
                               &type, &format, &count, &after, &name) == Success &&
            name != nullptr && strncmp((const char *)name, "Stroking Box", 12) == 0)
          w = kids[i];
        if (name) XFree(name);
      }
    if (kids) XFree(kids);
    return w != None;
  };
  ASSERT_TRUE(PumpUntil(find));
  auto size = [&](int *cw, int *ch) {
    MVRect r;
    plat_window_get_client_rect(StrokingBoxWindow(), &r);
    *cw = r.w, *ch = r.h;
  };
  for (int round = 1; round <= 2; round++) {
    XResizeWindow(dpy, w, 300, 200);
    XFlush(dpy);
    int cw = 0, ch = 0;
    EXPECT_TRUE(PumpUntil([&] {
      XWindowAttributes a;
      size(&cw, &ch);
      return XGetWindowAttributes(dpy, w, &a) && a.width == 512 && a.height == 319 && cw == 512 && ch == 319;
    })) << "round " << round << ": the box is " << cw << " x " << ch;
  }
  XCloseDisplay(dpy);
}

} // namespace
