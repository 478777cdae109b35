/* Main windows, sub-windows and their arrangement, the layout of a window,
** titlebars and the OS window title, the histories, the save question, and
** the painting of a main window, all on the headless back end. */
#include "base/ch_zinum.h"
#include "dict/ch_dict.h"
#include "draw/ch_color.h"
#include "draw/ch_pic.h"
#include "draw/ch_south.h"
#include "shell/ch_do.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_show.h"
#include "shell/ch_sbar.h"
#include "shell/ch_trid.h"
#include "shell/ch_vis.h"
#include "text/ch_qiang.h"
#include "windows_testutil.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class Windows : public WindowsTest {};

u32
Surface(const MirvakRGB *c)
{
  return plat_rgb_from_colorref(*c);
}

} // namespace

TEST_F(Windows, LayoutOfA600By400Window)
{
  EXPECT_EQ(D->frameLeftX, 32);
  EXPECT_EQ(D->frameRightX, 599);
  EXPECT_EQ(D->textLeftX, 40);
  EXPECT_EQ(D->textRightX, 599 - ScrollbarWidth());
  EXPECT_EQ(D->topRowY, 0);
  EXPECT_EQ(D->rowhi, 38);
  EXPECT_EQ(MaxTitlebarRow(D), 7); /* 399 / 38 = 10, less 1, less the 2 rows of the pane */
  EXPECT_EQ(QiangInstantLookupRect(q)->y, 8 * 38 + 1);
  EXPECT_EQ(QiangInstantLookupRect(q)->x, 33);
  QiangSetInstantLookupRowCount(q, 9);
  ShowInitializeDimensions(D);
  EXPECT_EQ(QiangInstantLookupRowCount(q), 7); /* (400 - 3 x 38) / 38 */
  QiangSetToolbarSide(q, TOOLBAR_TOP);
  ShowInitializeDimensions(D);
  EXPECT_EQ(D->frameLeftX, 0);
  EXPECT_EQ(D->topRowY, 32);
  QiangSetToolbarSide(q, 3); /* refused */
  EXPECT_EQ(QiangToolbarSide(q), TOOLBAR_TOP);
}

TEST_F(Windows, TitlebarBoxes)
{
  struct {
    MVXYi rowhi, side;
  } cases[] = {{38, 17}, {26, 13}, {29, 15}, {22, 13}};
  for (auto &c : cases) EXPECT_EQ(CloseboxWidth(c.rowhi), c.side) << c.rowhi;
  Vindo *a = Open(0), *b = Open(ROW_ANY);
  ASSERT_TRUE(a && b);
  TitlebarStuff ts;
  GetTitlebarStuff(b, &ts);
  EXPECT_TRUE(ts.hasClose && ts.hasZoom && ts.hasLi);
  EXPECT_EQ(ts.closeX, 574);
  EXPECT_EQ(ts.zoomX, 549);
  EXPECT_EQ(ts.liX, 524);
  EXPECT_EQ(ts.buttonY, RowY(D, VVTitlebarRow(b)) + 11);
  EXPECT_TRUE(InZoombox(D, 549 + 17, ts.buttonY, VVTitlebarRow(b), 1));
  EXPECT_FALSE(InZoombox(D, 549 + 18, ts.buttonY, VVTitlebarRow(b), 1));
  /* a title wider than the free span starts at its left end and is cut */
  WjSetTitle(VVWenjian(b), std::string(100, 'W').c_str());
  GetTitlebarStuff(b, &ts);
  EXPECT_TRUE(ts.titleTruncated);
  EXPECT_EQ(ts.textLeftX, D->frameLeftX + 26);
  EXPECT_EQ(ts.textRightX, 524 - 26);
}

TEST_F(Windows, ASubWindowAloneInOneOfTwoMainWindowsHasOnlyTheSeparateBox)
{
  Vindo *a = Open(0);
  Qiang *q2 = QiangNew();
  ASSERT_NE(q2, nullptr);
  EXPECT_FALSE(VindoHasClosebox(a));
  EXPECT_FALSE(VindoHasZoombox(a));
  EXPECT_TRUE(VindoHasSeparatebox(a));
}

TEST_F(Windows, NewSubWindowsSplitTheLargest)
{
  Size(600, 683);
  SetRowHeightIndex(D, 0); /* rows of 22 */
  QiangInstantLookupIsOn(q, MV_SET_FALSE);
  ShowInitializeDimensions(D);
  ASSERT_EQ(MaxTitlebarRow(D), 30);
  Vindo *a = Open(0);
  ASSERT_EQ(VVCountRows(a), 30);
  Vindo *b = Open(0); /* row zero is taken: a place is found */
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(VVTitlebarRow(b), 4);
  EXPECT_EQ(VVCountRows(a), 3);
  EXPECT_EQ(VVNextLocal(a), b);
  /* a request inside another sub-window's rows splits it there */
  Vindo *c = Open(20);
  EXPECT_EQ(VVTitlebarRow(c), 20);
  EXPECT_EQ(VVBottomRow(b), 19);
  VDebugNextPrev(q);
}

/* One sub-window at row zero with n content rows; a new one splits it below
** its titlebar, further down the more rows it has; with the top row hidden
** (the first titlebar at row -1) and 3 to 5 rows, at row 1, so that the
** first keeps a row on the screen. */
TEST_F(Windows, WhereANewSubWindowSplitsTheOnlyOne)
{
  QiangInstantLookupIsOn(q, MV_SET_FALSE);
  SetRowHeightIndex(D, 0); /* rows of 22 */
  struct {
    bool hidden;
    MVRow n, row;
  } cases[] = {{false, 5, 1}, {false, 6, 2}, {false, 10, 2}, {false, 11, 3}, {false, 15, 3}, {false, 16, 4},
               {true, 2, 0},  {true, 3, 1},  {true, 5, 1}};
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " rows" << (c.hidden ? ", top row hidden" : ""));
    CfgOptionHideTopRow(c.hidden ? MV_SET_TRUE : MV_SET_FALSE);
    Size(600, (c.n + (c.hidden ? 0 : 1)) * 22 + 1);
    Vindo *a = Open(RowZero());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(VVCountRows(a), c.n);
    Vindo *b = Open(ROW_ANY);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(VVQiang(b), q);
    EXPECT_EQ(VVTitlebarRow(b), c.row);
    while (QiangVFirst(q)) VVCloseNoSave(QiangVFirst(q), 0, 0);
  }
  CfgOptionHideTopRow(MV_SET_FALSE);
}

/* Two sub-windows, titlebars at rows 0 and 1, the second owning every row
** below; then a new one, asked for at row zero (taken: its usual place) or
** at the second one's first content row (as a button there asks). When no
** sub-window has more than one content row, a split would leave the new one
** a bare titlebar with no row to be lent later: it gets a main window of its
** own. */
TEST_F(Windows, WithNoContentRowToSpareANewMainWindowIsMade)
{
  QiangInstantLookupIsOn(q, MV_SET_FALSE);
  struct {
    int height;       /* of the client area; rows of 38 */
    MVRow maxRow;     /* the lowest titlebar row it gives */
    bool atContent;   /* asked for at the second one's content row */
    bool ownMainWindow;
  } cases[] = {
      {100, 1, false, true},  /* no content row at all */
      {140, 2, false, true},  /* the largest has one content row */
      {140, 2, true, true},
      {180, 3, false, false}, /* two: the new one takes the lower one */
      {180, 3, true, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "client height " << c.height << (c.atContent ? ", at a content row" : ""));
    QiangSetCurrent(q);
    Size(600, 260); /* room for both; then the window shrinks */
    Vindo *a = Open(0), *b = Open(ROW_ANY);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(VVTitlebarRow(b), 1);
    Size(600, c.height);
    ASSERT_EQ(MaxTitlebarRow(D), c.maxRow);
    ASSERT_EQ(VVCountRows(b), c.maxRow - 1);
    Vindo *n = Open(c.atContent ? VVTopRow(b) : 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(VVQiang(n) != q, c.ownMainWindow);
    EXPECT_EQ(QiangCount(), c.ownMainWindow ? 2 : 1);
    if (!c.ownMainWindow) {
      EXPECT_EQ(VVTitlebarRow(n), 2);
      EXPECT_EQ(VVCountRows(n), 1);
    }
    for (Qiang *other = QiangFirst(); other;) {
      Qiang *next = QiangNext(other);
      if (other != q) VVCloseAllNoSave(other);
      other = next;
    }
    while (QiangVFirst(q)) VVCloseNoSave(QiangVFirst(q), 0, 0);
  }
}

TEST_F(Windows, MovingTitlebars)
{
  Vindo *a = Open(0), *b = Open(ROW_ANY), *c = Open(ROW_ANY);
  ASSERT_TRUE(a && b && c);
  a->row = 0, b->row = 1, c->row = 2;
  EXPECT_EQ(MoveTitlebarUp(c), MV_NOT_OK); /* pushes b, which pushes a, which cannot move */
  EXPECT_EQ(a->row, 0);
  EXPECT_EQ(b->row, 1);
  EXPECT_EQ(c->row, 2);
  EXPECT_EQ(MoveTitlebarDown(a), MV_NOT_OK); /* the first stays at row zero */
  /* maximising the middle one squeezes the others to their titlebars */
  EXPECT_EQ(MaximizeSubWindow(b), MV_OK);
  EXPECT_EQ(VVCountRows(a), 0);
  EXPECT_EQ(VVCountRows(c), 0);
  EXPECT_EQ(VVCountRows(b), MaxTitlebarRow(D) - 2);
  EXPECT_EQ(MaximizeSubWindow(b), MV_NOT_OK); /* already has every row */
  /* a new sub-window below a small one grows to at least six rows */
  VDebugNextPrev(q);
}

/* The toolbar jumping to the top takes the first row's height: the
** titlebars squeezed at the bottom move up and all stay in the window. With
** no row to spare for it, the toolbar jumps on past the top. */
TEST_F(Windows, ToolbarOnTopKeepsEveryTitlebarInTheWindow)
{
  Vindo *a = Open(0), *b = Open(ROW_ANY), *c = Open(ROW_ANY);
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(MaximizeSubWindow(a), MV_OK);
  ASSERT_EQ(QiangToolbarSide(q), TOOLBAR_LEFT);
  ASSERT_EQ(c->row, MaxTitlebarRow(D));
  ShowFlipToolbar(nullptr, D);
  EXPECT_EQ(QiangToolbarSide(q), TOOLBAR_TOP);
  EXPECT_EQ(D->topRowY, 32);
  EXPECT_EQ(c->row, MaxTitlebarRow(D));
  EXPECT_EQ(b->row, c->row - 1);
  ShowFlipToolbar(nullptr, D);
  EXPECT_EQ(QiangToolbarSide(q), TOOLBAR_RIGHT);

  /* the smallest window for three titlebars and the pane: nothing above them */
  ShowFlipToolbar(nullptr, D);
  Size(600, MirvakCurrentRequiredHeight(D));
  ASSERT_EQ(c->row, MaxTitlebarRow(D));
  ASSERT_EQ(a->row + 2, c->row);
  ShowFlipToolbar(nullptr, D);
  EXPECT_EQ(QiangToolbarSide(q), TOOLBAR_RIGHT);
  EXPECT_EQ(D->topRowY, 0);
  EXPECT_EQ(c->row, MaxTitlebarRow(D));
  /* shown again where it was on top: on the left instead */
  ShowOrHideToolbar(MV_SET_FALSE);
  QiangSetToolbarSide(q, TOOLBAR_TOP);
  ShowOrHideToolbar(MV_SET_TRUE);
  EXPECT_EQ(QiangToolbarSide(q), TOOLBAR_LEFT);
  EXPECT_EQ(c->row, MaxTitlebarRow(D));
}

TEST_F(Windows, LargestTextSizeForThreeSubWindows)
{
  Size(600, 200);
  /* without the pane the three have rows to share; with it the third would
  ** find no row to spare and take a main window of its own */
  QiangInstantLookupIsOn(q, MV_SET_FALSE);
  ShowInitializeDimensions(D);
  Open(0);
  Open(ROW_ANY);
  Open(ROW_ANY);
  ASSERT_EQ(VVCount(q), 3);
  EXPECT_EQ(RowHeightMaxIndex(D), SizeIndexFromRowHeight(66));
  EXPECT_EQ(RowHeightMaxIndex(D), 22);
}

TEST_F(Windows, HistoryKeepsFiftyAndDropsTheOldest)
{
  VindoHistoryStack s = {};
  for (int i = 0; i < 51; i++) {
    VindoHistory *h = (VindoHistory *)MirvakAlloc(sizeof *h);
    *h = VindoHistory{nullptr, i * 10, 0, 0};
    ASSERT_EQ(PushVindoHistory(&s, h), MV_OK);
  }
  EXPECT_EQ(s.count, 50u);
  VindoHistory *e = s.head;
  while (e->next) e = e->next;
  EXPECT_EQ(e->topRowPos, 10); /* 0, the first, is gone */
  VindoHistory dup = {nullptr, 500, 0, 0};
  EXPECT_EQ(PushVindoHistory(&s, &dup), MV_ERR_DUPLICATE);
  VindoHistory bad = {nullptr, 7, -1, 0};
  EXPECT_EQ(PushVindoHistory(&s, &bad), MV_ERR_PARAM);
  ClearVindoHistoryStack(&s);
  EXPECT_EQ(s.count, 0u);
}

TEST_F(Windows, BackBackForwardLandsInTheMiddle)
{
  std::string text;
  for (int i = 0; i < 100; i++) text += "line\n";
  Vindo *v = Open(0, text.c_str());
  Wenjian *w = VVWenjian(v);
  VVRememberBackPos(v);
  VVRememberBackPos(v); /* the same top row: one entry */
  EXPECT_EQ(v->history.count, 1u);
  LAGoRow(w, 50, 0);
  VVRememberBackPos(v);
  LAGoRow(w, 100, 0);
  VVGoToRememberedPos(v, KEY_GO_BACK);
  EXPECT_EQ(LAGet(w, 0), 50);
  VVGoToRememberedPos(v, KEY_GO_BACK);
  EXPECT_EQ(LAGet(w, 0), 0);
  VVGoToRememberedPos(v, KEY_GO_FORWARD);
  EXPECT_EQ(LAGet(w, 0), 50);
  VVRememberBackPos(v); /* a new jump clears the forward stack */
  EXPECT_EQ(v->future.count, 0u);
  VVGoToRememberedPos(v, KEY_GO_FORWARD); /* nothing to go to */
  EXPECT_EQ(LAGet(w, 0), 50);
  /* a remembered place beyond the end of a document that has shrunk */
  LAGoRow(w, 400, 0);
  WjSetHighlightRange(w, 402, 402);
  VVRememberBackPos(v);
  WjGoToTop(w);
  WjDelete(w, WjNBytes(w) - 20);
  LAFlushTop(w);
  VVGoToRememberedPos(v, KEY_GO_BACK);
  WjPos s = 0, e = 0;
  WjGetHighlightRange(w, &s, &e);
  EXPECT_LE(e, WjNBytes(w));
  EXPECT_NE(LAGet(w, 0), LA_NONE);
}

TEST_F(Windows, SaveQuestionOnClosing)
{
  /* a file the user emptied is not closed without asking */
  Vindo *v = Open(0, "", "notes.txt");
  Wenjian *w = VVWenjian(v);
  UUChangeNum(w, UU_FILE);
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(VVClose(v, 1, 0), MV_ERR_CANCELED);
  char text[200] = "";
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "Unsaved changes. Save now?");
  EXPECT_TRUE(VVExists(v));
  plat_headless_script_answer(PLAT_ID_NO); /* discard */
  EXPECT_EQ(VVClose(v, 1, 0), MV_OK);
  EXPECT_FALSE(VVExists(v));
  /* an empty untitled window closes silently, even when marked changed */
  Vindo *u = Open(0, "", "Untitled");
  UUChangeNum(VVWenjian(u), UU_FILE);
  WjHasUnsavedChanges(VVWenjian(u), MV_SET_TRUE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(VVClose(u, 1, 0), MV_OK);
  plat_headless_script_answer(PLAT_ID_OK); /* the cancel above was never used */
}

TEST_F(Windows, LastWindowClosedBecomesTheSpareAndComesBack)
{
  QiangSetToolbarSide(q, TOOLBAR_RIGHT);
  Vindo *v = Open(0, "text");
  PlatWindow *win = QiangOSWin(q);
  VVCloseNoSave(v, 0, 1);
  EXPECT_EQ(QiangCount(), 0);
  EXPECT_EQ(QiangHidden(), q);
  EXPECT_EQ(QiangCurrentOrHidden(), q);
  EXPECT_EQ(plat_window_show_state(win), PLAT_SHOW_HIDE);
  EXPECT_EQ(QiangNew(), q);
  EXPECT_EQ(QiangOSWin(q), win);
  EXPECT_EQ(QiangToolbarSide(q), TOOLBAR_RIGHT);
  QiangClose(q);
  EXPECT_EQ(QiangCount(), 0);
}

/* The spare comes back as it was hidden: a maximised window stays
** maximised, a normal one normal. */
TEST_F(Windows, TheSpareComesBackInTheStateItWasHiddenIn)
{
  PlatWindow *win = QiangOSWin(q);
  for (int state : {PLAT_SHOW_MAXIMIZED, PLAT_SHOW_NORMAL}) {
    Vindo *v = Open(0, "text");
    plat_window_show(win, state);
    VVCloseNoSave(v, 0, 1);
    ASSERT_EQ(QiangHidden(), q);
    ASSERT_EQ(plat_window_show_state(win), PLAT_SHOW_HIDE);
    MakeSureMirvakHasAWindow(); /* as after Close All */
    EXPECT_EQ(QiangCurrent(), q);
    EXPECT_EQ(plat_window_show_state(win), state) << "hidden in state " << state;
    VVCloseAllNoSave(q);
    EXPECT_EQ(QiangNew(), q);
    EXPECT_EQ(plat_window_show_state(win), state) << "hidden in state " << state;
  }
}

TEST_F(Windows, SecondMainWindowCopiesTheCurrentOne)
{
  QiangSetToolbarY(q, 40);
  QiangSetToolbarX(q, 50);
  QiangSetInstantLookupRowCount(q, 3);
  Open(0);
  plat_window_show(QiangOSWin(q), PLAT_SHOW_MAXIMIZED);
  Qiang *q2 = QiangNew();
  ASSERT_NE(q2, nullptr);
  EXPECT_EQ(plat_window_show_state(QiangOSWin(q2)), PLAT_SHOW_MAXIMIZED);
  EXPECT_EQ(QiangToolbarY(q2), 40);
  EXPECT_EQ(QiangToolbarX(q2), 0);
  EXPECT_EQ(QiangInstantLookupRowCount(q2), 3);
  EXPECT_EQ(QiangDisco(q2)->rowhi, D->rowhi);
  EXPECT_EQ(QiangCurrent(), q2);
  QiangClose(q);   /* has a sub-window: left alone */
  EXPECT_TRUE(QiangExists(q));
}

TEST_F(Windows, SeparatingAndDroppingSubWindows)
{
  Vindo *a = Open(0, "a", "first"), *b = Open(ROW_ANY, "b", "second");
  VVSeparateIntoNewQiang(b);
  Qiang *q2 = VVQiang(b);
  ASSERT_NE(q2, q);
  EXPECT_EQ(VVTitlebarRow(b), 0);
  EXPECT_EQ(QiangVFirst(q), a);
  EXPECT_EQ(VVNextLocal(a), nullptr);
  /* back onto the upper half of the first titlebar: it goes to row zero */
  EXPECT_EQ(VVMoveToOtherQiang(b, q, 2), MV_OK);
  EXPECT_EQ(QiangVFirst(q), b);
  EXPECT_EQ(VVNextLocal(b), a);
  EXPECT_EQ(VVTitlebarRow(a), 1);
  EXPECT_EQ(QiangCount(), 1); /* the emptied main window closed */
  VDebugNextPrev(q);
}

TEST_F(Windows, OSWindowTitle)
{
  char title[512];
  QiangOSWinTitleText(q, title, sizeof title);
  EXPECT_STREQ(title, "Mirvak");
  CfgOptionHideTopRow(MV_SET_TRUE);
  Vindo *v = Open(RowZero(), "text", "notes");
  ASSERT_EQ(VVTitlebarRow(v), -1);
  WjEditingIsEnabled(VVWenjian(v), MV_SET_TRUE);
  WjHasUnsavedChanges(VVWenjian(v), MV_SET_TRUE);
  QiangOSWinTitleText(q, title, sizeof title);
  EXPECT_STREQ(title, "Editing*notes - Mirvak");
  CfgOptionHideTopRow(MV_SET_FALSE);
  /* many long titles: cut at a whole character within 200 bytes */
  std::string zhong;
  for (int i = 0; i < 40; i++) zhong += "\xE4\xB8\xAD";
  for (int i = 0; i < 4; i++) Open(ROW_ANY, "x", zhong.c_str());
  QiangOSWinTitleText(q, title, sizeof title);
  std::string t = title;
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(t.substr(t.size() - 9), " - Mirvak");
  std::string joined = t.substr(0, t.size() - 9);
  EXPECT_LE(joined.size(), 200u);
  EXPECT_EQ(LegalizeUTF8Termination(joined.data(), joined.size()), joined.size());
}

TEST_F(Windows, PlacementFromTheOptionsMustBeOnAScreen)
{
  ShowSetXYWHFromCfg(5000, 100, 600, 400); /* a monitor that is gone */
  EXPECT_EQ(Show_xywh()[2], 0);
  ShowSetXYWHFromCfg(100, 100, 600, 400);
  EXPECT_EQ(Show_xywh()[2], 600);
  long x, y, w, h;
  ShowGetXYWHForCfg(&x, &y, &w, &h);
  EXPECT_EQ(w, 600);
}

TEST_F(Windows, AMinimisedWindowHasNoRows)
{
  Vindo *v = Open(0, "some text\n");
  plat_window_show(QiangOSWin(q), PLAT_SHOW_MINIMIZED);
  EXPECT_EQ(MaxTitlebarRow(D), 0);
  EXPECT_EQ(VVCountRows(v), 0);
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  EXPECT_EQ(sp.bottom, sp.top);
  WheelMouseUpDown(v, 3); /* nothing to scroll */
  EXPECT_EQ(LAGet(VVWenjian(v), 0), 0);
}

TEST_F(Windows, TextSizeIsNotChangedWhileMinimised)
{
  Open(0, "some text\n");
  Open(ROW_ANY, "more text\n");
  int before = GetRowHeightIndex(D);
  plat_window_show(QiangOSWin(q), PLAT_SHOW_MINIMIZED);
  EXPECT_EQ(RowHeightMaxIndex(D), 0); /* no rows to share, not an overflowed 25 */
  for (int ask : {12, SIZE_BIGGER, SIZE_SMALLER}) {
    EXPECT_EQ(ShowSizeAdjust(nullptr, ask), MV_NOT_OK) << ask;
    EXPECT_EQ(GetRowHeightIndex(D), before) << ask;
  }
  Size(600, 400);
  EXPECT_EQ(ShowSizeAdjust(nullptr, 12), MV_OK);
  EXPECT_EQ(GetRowHeightIndex(D), 12);
}

/* A picture that could not be had is looked for again after a change of
** text size and after an options import, which empty the picture cache:
** one put in place meanwhile then shows. */
TEST_F(Windows, PicturesAreLookedForAgainAfterASizeChangeOrAnOptionsImport)
{
  Open(0, "some text\n");
  Size(600, 400);
  ASSERT_EQ(mkdir((dir + "/Pictures").c_str(), 0700), 0);
  std::string bmp(62 + 4, '\0'); /* a 1 x 1 picture */
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[10] = 62;
  bmp[14] = 40;
  bmp[18] = bmp[22] = bmp[26] = bmp[28] = 1;
  struct {
    const char *name;
    void (*change)();
  } cases[] = {
      {"late1.bmp", [] { ShowSizeAdjust(nullptr, GetRowHeightIndex(QiangDisco(QiangCurrent())) == 12 ? 11 : 12); }},
      {"late2.bmp", [] { ShowCfgImport(nullptr); }},
  };
  for (auto &c : cases) {
    EXPECT_EQ(LoadPicture(c.name, 1, nullptr, nullptr, 0), nullptr);
    MvTestWriteFile(dir + "/Pictures/" + c.name, bmp);
    EXPECT_EQ(LoadPicture(c.name, 1, nullptr, nullptr, 0), nullptr) << "the failure is remembered";
    c.change();
    EXPECT_NE(LoadPicture(c.name, 1, nullptr, nullptr, 0), nullptr) << c.name;
  }
  SorryResetForTests();
}

TEST_F(Windows, ScrollbarThumb)
{
  Vindo *v = Open(0, "short\n");
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  EXPECT_TRUE(sp.allThumb); /* everything shows: nothing to scroll */
  /* a long document: the thumb follows the top row's byte position */
  std::string text;
  for (int i = 0; i < 20000; i++) text += "row\n";
  WjAppendStr(VVWenjian(v), text.c_str());
  GatherScrollbarInfo(v, &sp);
  ASSERT_TRUE(sp.hasThumb);
  EXPECT_FALSE(sp.allThumb);
  MVXY lowest = sp.top + sp.arrowHeight;
  EXPECT_EQ(sp.thumbPosition, lowest);
  LAGoRow(VVWenjian(v), WjNBytes(VVWenjian(v)) / 2, 0);
  GatherScrollbarInfo(v, &sp);
  MVXY highest = sp.bottom - sp.arrowHeight - sp.thumbHeight;
  EXPECT_NEAR(sp.thumbPosition, (lowest + highest) / 2, 2);
  /* one content row: the wheel moves exactly one row a notch */
  Vindo *b = Open(ROW_ANY, "1\n2\n3\n4\n");
  while (VVCountRows(b) > 1 && MoveTitlebarDown(b) == MV_OK) {
  }
  ASSERT_EQ(VVCountRows(b), 1);
  WheelMouseUpDown(b, 3);
  EXPECT_EQ(LAGet(VVWenjian(b), 0), 2);
  WheelMouseUpDown(b, -3);
  EXPECT_EQ(LAGet(VVWenjian(b), 0), 0);
}

/* The wheel scrolls the sub-window under the pointer three rows a notch
** (120); a turn with Shift or Ctrl held scrolls nothing; turns smaller than a
** notch add up, what a scroll leaves over is kept, and all of it is lost when
** the wheel turns over another sub-window; a sub-window of two rows scrolls
** one a notch. */
TEST_F(Windows, WheelNotchesScrollTheSubWindowUnderThePointer)
{
  std::string text;
  for (int i = 0; i < 300; i++) {
    char line[8];
    snprintf(line, sizeof line, "%03d\n", i);
    text += line;
  }
  Size(600, 800); /* more than seven rows each: a turn scrolls at most all but one */
  Vindo *a = Open(0, text.c_str(), "a");
  Vindo *b = Open(MaxTitlebarRow(D) / 2, text.c_str(), "b");
  ASSERT_NE(b, nullptr);
  ASSERT_GE(VVCountRows(a), 7);
  ASSERT_GE(VVCountRows(b), 7);
  VVSetCurrent(b); /* the pointer, not the current sub-window, decides */
  auto top = [](Vindo *v) { return LAGet(VVWenjian(v), 0) / 4; };
  auto turn = [&](Vindo *v, i32 wheel, u32 mods) {
    PlatMsg m = {};
    m.win = QiangOSWin(q);
    m.kind = PM_MOUSEWHEEL;
    m.wheel = wheel;
    m.mods = mods;
    m.x = D->textLeftX + 10;
    m.y = RowY(D, VVTitlebarRow(v) + 1) + 2;
    ASSERT_EQ(plat_headless_input(&m), MV_OK);
    plat_headless_pump();
  };
  const u32 SHIFT = PLAT_MOD_SHIFT, CTRL = PLAT_MOD_CTRL;
  struct {
    Vindo *over;
    i32 wheel;
    u32 mods;
    int topA, topB;
    const char *what;
  } steps[] = {
      {a, -120, 0, 3, 0, "a notch towards the user: three rows down"},
      {a, -120, SHIFT, 3, 0, "with Shift: nothing"},
      {a, -120, CTRL, 3, 0, "with Ctrl: nothing"},
      {a, -120, SHIFT | CTRL, 3, 0, "with both: nothing"},
      {a, -30, 0, 3, 0, "a quarter notch: nothing yet"},
      {a, -30, 0, 3, 0, "two quarters"},
      {a, -30, 0, 3, 0, "three quarters"},
      {a, -30, 0, 6, 0, "the fourth quarter makes the notch"},
      {a, -200, 0, 9, 0, "a notch and 80: the notch, the 80 kept"},
      {a, -40, 0, 12, 0, "the 80 kept and 40 make a notch"},
      {a, -60, 0, 12, 0, "half a notch over a"},
      {b, -60, 0, 12, 0, "half a notch over b: a's half is lost"},
      {a, -60, 0, 12, 0, "half a notch over a again: b's half is lost"},
      {a, 360, 0, 6, 0, "the 60 kept and three notches away from the user: two notches up"},
      {a, 60, 0, 3, 0, "the -60 kept and half a notch up: a notch up"},
      {b, 240, 0, 3, 0, "two notches up over b, at its top: nothing to scroll"},
      {b, -240, 0, 3, 6, "two notches down over b: six rows"},
  };
  for (auto &s : steps) {
    turn(s.over, s.wheel, s.mods);
    EXPECT_EQ(top(a), s.topA) << s.what;
    EXPECT_EQ(top(b), s.topB) << s.what;
  }
  while (VVCountRows(b) > 2 && MoveTitlebarDown(b) == MV_OK) {
  }
  ASSERT_EQ(VVCountRows(b), 2);
  int before = top(b);
  turn(b, -120, 0);
  EXPECT_EQ(top(b), before + 1) << "two rows: one row a notch";
  EXPECT_EQ(top(a), 3);
}

TEST_F(Windows, PaintingMarginsTitlebarsAndPageBreaks)
{
  Size(600, 800);
  std::string text;
  for (int i = 0; i < 30; i++) text += "a\n";
  Vindo *a = Open(0, text.c_str(), "first");
  Vindo *b = Open(ROW_ANY, text.c_str(), "second");
  ASSERT_GT(VVCountRows(a), 2);
  ASSERT_GT(VVCountRows(b), 2);
  QiangIsActiveOSWin(q, MV_SET_TRUE);
  ShowPageBreaks(MV_SET_TRUE);
  ShowSetLinesPerPage(2);
  Paint();
  u32 fg = Surface(ButtonTextColor()), body = Surface(&BodyColor()[1]);
  MVXY ya = RowY(D, VVTopRow(a)) + 5, yb = RowY(D, VVTopRow(b)) + 5, x = D->frameLeftX;
  /* the current sub-window (b) has a 3-pixel margin strip, the other 1 */
  EXPECT_EQ(Pixel(x, yb), fg);
  EXPECT_EQ(Pixel(x + 2, yb), fg);
  EXPECT_EQ(Pixel(x + 3, yb), body);
  EXPECT_EQ(Pixel(x, ya), fg);
  EXPECT_EQ(Pixel(x + 1, ya), body);
  /* titlebars are outlined in the frame colour */
  EXPECT_EQ(Pixel(x, RowY(D, VVTitlebarRow(b))), fg);
  /* the dotted page break after the page's second row: only in b */
  MVXY breakB = RowY(D, VVTopRow(b) + 1) + D->rowhi - 1, breakA = RowY(D, VVTopRow(a) + 1) + D->rowhi - 1;
  u32 hiFg = Surface(HighlightColor()), hiBg = Surface(&HighlightColor()[1]);
  EXPECT_EQ(Pixel(D->textLeftX + 1, breakB), hiFg);
  EXPECT_EQ(Pixel(D->textLeftX + 2, breakB), hiBg);
  EXPECT_EQ(Pixel(D->textLeftX + 101, breakB), hiFg);
  EXPECT_EQ(Pixel(D->textLeftX + 101, breakA), body);
  /* an inactive main window shows none */
  QiangIsActiveOSWin(q, MV_SET_FALSE);
  Paint();
  EXPECT_EQ(Pixel(D->textLeftX + 101, breakB), body);
  ShowPageBreaks(MV_SET_FALSE);
}

TEST_F(Windows, SelectionsAreDimmedOutsideTheCurrentSubWindowOfTheFrontWindow)
{
  Size(600, 400);
  Vindo *a = Open(0, "abc abc\n", "first");
  Vindo *b = Open(ROW_ANY, "abc abc\n", "second");
  for (Vindo *v : {a, b}) WjSetHighlightRange(VVWenjian(v), 0, 3);
  MVXY x = D->textLeftX + 1, ya = RowY(D, VVTopRow(a)) + 1, yb = RowY(D, VVTopRow(b)) + 1;
  /* with the default colours (black on white, highlight white on green):
  ** 15% black + 85% white is 216 grey; 25% green + 75% white (191, 223, 191) */
  const u32 otherSubWindow = 0xD8D8D8, currentBehind = 0xBFDFBF;
  QiangIsActiveOSWin(q, MV_SET_TRUE);
  Paint();
  EXPECT_EQ(Pixel(x, yb), Surface(&HighlightColor()[1])); /* b is current */
  EXPECT_EQ(Pixel(x, ya), otherSubWindow);
  QiangIsActiveOSWin(q, MV_SET_FALSE); /* the main window goes behind */
  Paint();
  EXPECT_EQ(Pixel(x, yb), currentBehind);
  EXPECT_EQ(Pixel(x, ya), otherSubWindow);
}

TEST_F(Windows, AClockTickRepaintsOnlyTheClock)
{
  Size(600, 400);
  const char tag[] = "<clock value=10:00>";
  Vindo *v = Open(0, (std::string("1\n2\nabc ") + tag + "\n").c_str());
  Paint();
  InvalidateAllClocks();
  PlatMsg m = {};
  ASSERT_TRUE(plat_peek_message(&m, 0, PM_PAINT, PM_PAINT));
  MVXY y = RowY(D, VVTopRow(v) + 2);
  EXPECT_EQ(m.y, y);
  EXPECT_EQ(m.h, D->rowhi);
  EXPECT_GT(m.x, D->textLeftX);
  EXPECT_EQ(m.w, ClockTagWidth(D, tag));
  plat_headless_pump();
}

/* A paint covers every pixel of the text area, the indent of a hanging
** list's wrapped rows too: nothing drawn there before (the page a window
** showed earlier) is left behind. */
TEST_F(Windows, APaintLeavesNoOldPixelsInTheIndentOfWrappedRows)
{
  std::string text = "This stack is empty. Questions will be asked when there are at least three cards in the "
                     "stack, and the longer the line the more rows it wraps into.\nshort\n";
  Vindo *v = Open(0, text.c_str(), "cards");
  WjHangIndent(VVWenjian(v), MV_SET_TRUE);
  LASizeAdjust(VVWenjian(v));
  ASSERT_NE(LAGet(VVWenjian(v), 1), LA_NONE);
  ASSERT_FALSE(WjPosIsPrecededByNewline(VVWenjian(v), LAGet(VVWenjian(v), 1))); /* the second row is wrapped */
  MVRect r;
  ASSERT_EQ(VVRect(v, &r), MV_OK);
  PlatSurface *s = plat_window_surface(QiangOSWin(q));
  const u32 old = 0x00123456; /* what was on the screen before */
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = D->textLeftX; x < D->textRightX; x++) s->pixels[(size_t)y * s->stride + (size_t)x] = old;
  Paint();
  int left = 0;
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = D->textLeftX; x < D->textRightX; x++) left += Pixel(x, y) == old;
  EXPECT_EQ(left, 0);
}

TEST_F(Windows, ButtonsAndCheckboxes)
{
  MVRect r = {10, 10, 40, 20};
  MVButton b;
  InitializeMVButton(&b, nullptr);
  b.r = &r;
  DrawMVButton(&b); /* no context: not drawn, no crash */
  MVBool owner = 0;
  b.ownerPressed = &owner;
  MVButtonPressed(&b, MV_SET_TRUE);
  EXPECT_TRUE(owner);
  /* a raised button's outer bottom edge is the dark shadow */
  Use3DShading(MV_SET_TRUE);
  InitializeMVButton(&b, D);
  b.r = &r;
  PlatWindow *win = QiangOSWin(q);
  DiscoPaintBegin(D);
  DrawMVButton(&b);
  DrawCheckbox(D, 100, 10, 1);
  DiscoPaintEnd(D);
  (void)win;
  EXPECT_EQ(Pixel(20, 29), Surface(ButtonDarkShadow()));
  EXPECT_EQ(Pixel(10, 10), Surface(ButtonLightColor()[0] == ButtonFaceColor()[0] ? ButtonHighlightColor()
                                                                                  : ButtonLightColor()));
  EXPECT_EQ(Pixel(100 + 2, 10 + 8), Surface(ButtonTextColor())); /* the tick */
}

/* A titlebar box held down is drawn pressed while the pointer is over it:
** it comes up when the pointer is dragged off and goes down again when it
** comes back; released off it, the sub-window stays. */
TEST_F(Windows, ATitlebarBoxHeldDownFollowsThePointer)
{
  Use3DShading(MV_SET_TRUE);
  Vindo *a = Open(0), *b = Open(ROW_ANY);
  ASSERT_TRUE(a && b);
  Paint();
  TitlebarStuff ts;
  GetTitlebarStuff(b, &ts);
  MVXY cx = ts.closeX + ts.buttonWid / 2, cy = ts.buttonY + ts.buttonWid / 2;
  auto Face = [&] {
    plat_headless_pump();
    std::vector<u32> f;
    for (MVXY y = ts.buttonY; y < ts.buttonY + ts.buttonWid; y++)
      for (MVXY x = ts.closeX; x < ts.closeX + ts.buttonWid; x++) f.push_back(Pixel(x, y));
    return f;
  };
  auto Mouse = [&](u32 kind, u32 mods, MVXY x, MVXY y) { UserInput(kind, 0, mods, x, y); };
  std::vector<u32> up = Face();
  Mouse(PM_LBUTTONDOWN, 0, cx, cy);
  std::vector<u32> down = Face();
  EXPECT_NE(down, up) << "pressed";
  Mouse(PM_MOUSEMOVE, PLAT_MOD_LBUTTON, cx, cy + 200);
  EXPECT_EQ(Face(), up) << "dragged off";
  Mouse(PM_MOUSEMOVE, PLAT_MOD_LBUTTON, cx + 1, cy);
  EXPECT_EQ(Face(), down) << "back over it";
  Mouse(PM_MOUSEMOVE, PLAT_MOD_LBUTTON, cx, cy + 200);
  Mouse(PM_LBUTTONUP, 0, cx, cy + 200);
  EXPECT_EQ(Face(), up);
  EXPECT_TRUE(VVExists(b)) << "released off the box";
  /* a press whose tracking ends without a release (the capture taken away)
  ** leaves the box up, and the sub-window */
  UserInput(PM_LBUTTONDOWN, 0, 0, cx, cy);
  ASSERT_EQ(Face(), down);
  plat_release_capture();
  UserInput(PM_CAPTURELOST, 0);
  EXPECT_EQ(Face(), up) << "left pressed";
  EXPECT_TRUE(VVExists(b));
}

TEST_F(Windows, WelcomeDocumentOpensReadOnlyOnce)
{
  MvTestWriteFile(dir + "/welcome.mirvak", MvTestReadFile(std::string(MIRVAK_SOURCE_DIR) + "/data/welcome.mirvak"));
  OpenWelcomeDocument();
  Vindo *v = VVCurrent();
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  EXPECT_STREQ(WjTitle(w), "welcome.mirvak");
  EXPECT_EQ(UUNumber(w), UU_FILE); /* opened as a file, through the command */
  EXPECT_FALSE(WjEditingIsEnabled(w, MV_ASK));
  EXPECT_FALSE(WjHasUnsavedChanges(w, MV_ASK));
  EXPECT_GT(WjNBytes(w), 1000);
  char title[300];
  QiangOSWinTitleText(q, title, sizeof title);
  EXPECT_STREQ(title, "welcome.mirvak - Mirvak");
  Paint();
  OpenWelcomeDocument(); /* once per run */
  EXPECT_EQ(VVCount(q), 1);
}
