/* Sub-windows and own dialogs on a real X display with a window manager
** (openbox), driven as the user drives them (xdotool moves, drags, clicks and
** types): a sub-window dropped by its ☲ box goes to the main window shown in
** front under the pointer, not to another one behind it; the find dialog
** shows the text cursor only over the edit box that takes the text; and in
** a maximised window crowded with sub-windows a new document opens in a main
** window of its own, with rows to show it, when no sub-window has a row to
** give it. */
#include <algorithm>
#include <cstdlib>
#include <string>

#include "gtk_testutil.h"
#include "plat_int.h"
#include "shell/ch_dilog_int.h"
#include "shell/ch_do.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_find.h"
#include "text/ch_track.h"
#include "windows_testutil.h"
#include "x11_testutil.h"
#include <gdk/gdkx.h> /* after the program's headers: Xlib's macros would clash with their names */

namespace {

class ArrangeOnDesktop : public GtkWindowsTest {
protected:
  Display *dpy = nullptr;
  pid_t wm = -1;
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == 0) GTEST_SKIP() << "no X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    if (system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openbox";
    dpy = OpenDisplayWhenReady(getenv("DISPLAY"));
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
    wm = StartOpenbox(dpy, MvTestDir("arrange-openbox") + "/openbox.log");
    ASSERT_GT(wm, 0) << "openbox did not take the screen";
    GtkWindowsTest::SetUp();
  }
  void TearDown() override
  {
    if (!IsSkipped()) {
      if (DialogExists()) DialogRestore();
      GtkWindowsTest::TearDown();
    }
    Stop(&wm);
    if (dpy) XCloseDisplay(dpy);
  }
  static bool Xdo(const std::string &args) { return system(("xdotool " + args).c_str()) == 0; }
  static std::string Xid(PlatWindow *win)
  {
    return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(plat_gtk_parent_window(win)))));
  }
  static MVRect Client(PlatWindow *win)
  {
    MVRect r{};
    plat_window_get_client_rect(win, &r);
    return r;
  }
  /* Whether the program's idea of win's client area is where the screen
  ** shows its drawing area. */
  static bool ClientKnown(PlatWindow *win)
  {
    GtkWidget *area = DrawingArea(GTK_WIDGET(plat_gtk_parent_window(win)));
    GdkWindow *g = area ? gtk_widget_get_window(area) : nullptr;
    if (g == nullptr) return false;
    gint x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    MVRect r = Client(win);
    return r.x == x && r.y == y && r.w == gtk_widget_get_allocated_width(area) &&
           r.h == gtk_widget_get_allocated_height(area);
  }
  /* Puts the main window's frame at (x, y) with a client area of about w x h
  ** (the window manager has the last word), and waits until the window knows
  ** where it is and has rows to show. */
  static bool Place(Qiang *which, int x, int y, int w, int h)
  {
    PlatWindow *win = QiangOSWin(which);
    plat_window_move(win, x, y, w, h, 1);
    return PumpUntil([&] { return ClientKnown(win) && MaxTitlebarRow(QiangDisco(which)) > 3; });
  }
  /* The pointer to (x, y) of the screen: --sync waits until it is there. */
  static bool PointerTo(int x, int y)
  {
    return Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
  }
  /* Pumps until the window under the pointer, as the X server tells it, is win. */
  static bool UnderPointer(PlatWindow *win)
  {
    return PumpUntil([&] { return plat_window_at_pointer() == win; });
  }
  /* The user drags the ☲ box of v to (x, y) of the screen and lets go
  ** there; true once the program has handled the release. */
  static bool DragSeparatebox(Vindo *v, int x, int y)
  {
    TitlebarStuff ts;
    GetTitlebarStuff(v, &ts);
    MVRect c = Client(QiangOSWin(VVQiang(v)));
    int bx = c.x + ts.liX + ts.buttonWid / 2, by = c.y + ts.buttonY + ts.buttonWid / 2;
    if (!PointerTo(bx, by)) return false;
    std::string to = std::to_string(x) + " " + std::to_string(y);
    std::string half = std::to_string((bx + x) / 2) + " " + std::to_string((by + y) / 2);
    if (!Xdo("mousedown 1 mousemove --sync " + half + " mousemove --sync " + to + " mouseup 1")) return false;
    /* the press starts a tracking, the release ends it: the messages in
    ** between (the moves) let the first be seen before the second */
    bool pressed = false;
    return PumpUntil([&] {
      pressed = pressed || MirvakIsWaitingForMouseUp();
      return pressed && !MirvakIsWaitingForMouseUp();
    });
  }
  /* Pumps until win shows the cursor c; the cursor it shows. */
  static PlatCursor WaitForCursor(PlatWindow *win, PlatCursor c)
  {
    PumpUntil([&] { return plat_test_shown_cursor(win) == c; });
    return plat_test_shown_cursor(win);
  }
};

/* Two main windows overlap, the newer one in front. Its only sub-window,
** dragged by its ☲ box and let go over its own text where that text also
** covers the older window, stays where it is; let go over the older window
** where that one is in front, it moves there and its own main window closes. */
TEST_F(ArrangeOnDesktop, ADroppedSubWindowGoesToTheMainWindowInFrontUnderThePointer)
{
  CfgOptionSeparateWin(MV_SET_TRUE);
  Vindo *a = Open(0, "first\n", "first");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(Place(q, 40, 60, 500, 400));
  Vindo *b = Open(ROW_ANY, "second\n", "second"); /* separate windows: a main window of its own */
  ASSERT_NE(b, nullptr);
  Qiang *q2 = VVQiang(b);
  ASSERT_NE(q2, q);
  ASSERT_TRUE(Place(q2, 300, 260, 500, 400));
  plat_window_activate(QiangOSWin(q2));
  MVRect c1 = Client(QiangOSWin(q)), c2 = Client(QiangOSWin(q2));
  Disco *D2 = QiangDisco(q2);

  /* a point of the second window's text that also lies over the first */
  int x = c2.x + 60, y = c2.y + RowY(D2, VVTopRow(b) + 1) + D2->rowhi / 2;
  ASSERT_LT(x, c1.x + c1.w);
  ASSERT_LT(y, c1.y + c1.h);
  ASSERT_EQ(VVRowOwner(D2, YRow(D2, y - c2.y)), b);
  ASSERT_TRUE(PointerTo(x, y));
  ASSERT_TRUE(UnderPointer(QiangOSWin(q2))) << "the second window is not in front there";
  ASSERT_TRUE(DragSeparatebox(b, x, y));
  EXPECT_EQ(VVQiang(b), q2) << "the sub-window went to the main window behind the pointer's";
  EXPECT_TRUE(QiangExists(q2));
  EXPECT_EQ(QiangCount(), 2);
  EXPECT_EQ(VVCount(q), 1);

  /* over the first window's text where nothing covers it: it moves there */
  x = c1.x + 60;
  y = c1.y + RowY(D, VVTopRow(a) + 1) + D->rowhi / 2;
  ASSERT_LT(x, c2.x);
  ASSERT_TRUE(PointerTo(x, y));
  ASSERT_TRUE(UnderPointer(QiangOSWin(q)));
  ASSERT_TRUE(DragSeparatebox(b, x, y));
  EXPECT_EQ(VVQiang(b), q);
  EXPECT_EQ(VVTitlebarRow(b), VVTopRow(a) + 1) << "at the row it was let go over";
  EXPECT_EQ(QiangCount(), 1) << "the emptied main window closes";
  EXPECT_FALSE(QiangExists(q2));
}

/* The find dialog's two edit boxes: the I-beam over the one that takes the
** text, the arrow over the other, which takes a click only as the switch to
** it; the cursor follows the switch (a click there, Tab) even where the
** pointer rests. */
TEST_F(ArrangeOnDesktop, TheFindDialogShowsTheTextCursorOnlyOverTheActiveBox)
{
  Vindo *v = Open(0, "find me\n");
  ASSERT_NE(v, nullptr);
  SearchFind(VVWenjian(v));
  PlatWindow *dialog = MirvakDialogWindow();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(DialogHasEditControl());
  PumpAndUpdate(dialog);
  ASSERT_TRUE(PumpUntil([&] { return Client(dialog).w > 200 && ClientKnown(dialog); }));
  MVRect r = Client(dialog);
  /* "Find:" has its box at y 28 to 57, "Replace with:" at 88 to 117 */
  int x = r.x + 60, findY = r.y + 42, replaceY = r.y + 102;
  /* the active box's top: 28 for Find, 88 for Replace with */
  auto active = [] { return theOnlyMirvakDialog.edY; };
  ASSERT_EQ(active(), 28) << "the Find box starts active";

  ASSERT_TRUE(PointerTo(x, findY));
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_IBEAM), PLAT_CURSOR_IBEAM) << "over the active Find box";
  ASSERT_TRUE(PointerTo(x, replaceY));
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_ARROW), PLAT_CURSOR_ARROW) << "over the inactive Replace with box";

  /* a click on the Replace with box makes it the active one */
  ASSERT_TRUE(Xdo("click 1"));
  ASSERT_TRUE(PumpUntil([&] { return active() == 88; })) << "the click did not switch the boxes";
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_IBEAM), PLAT_CURSOR_IBEAM) << "resting on the box just made active";
  ASSERT_TRUE(PointerTo(x + 10, findY));
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_ARROW), PLAT_CURSOR_ARROW) << "over the inactive Find box";
  ASSERT_TRUE(PointerTo(x + 10, replaceY));
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_IBEAM), PLAT_CURSOR_IBEAM) << "over the active Replace with box";

  /* Tab goes back to Find while the pointer rests on Replace with */
  ASSERT_TRUE(Xdo("windowfocus --sync " + Xid(dialog) + " key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return active() == 28; })) << "Tab did not switch the boxes";
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_ARROW), PLAT_CURSOR_ARROW) << "resting on the box Tab left";
  ASSERT_TRUE(PointerTo(x, findY));
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_IBEAM), PLAT_CURSOR_IBEAM) << "over the active Find box again";
}

/* The content rows of the largest sub-window of which. */
MVRow
LargestRows(Qiang *which)
{
  MVRow n = 0;
  for (Vindo *v = QiangVFirst(which); v; v = VVNextLocal(v)) n = std::max(n, VVCountRows(v));
  return n;
}

/* A maximised window is filled with new documents (the command of Ctrl+N,
** then the application timer's check that the current one has a row) until
** its largest sub-window has one content row; Ctrl+N then opens the new
** document in a main window of its own, maximised too, where it is current,
** has rows and takes what the user types. */
TEST_F(ArrangeOnDesktop, ACrowdedWindowSendsTheNextDocumentToANewMainWindow)
{
  plat_window_show(QiangOSWin(q), PLAT_SHOW_MAXIMIZED);
  ASSERT_TRUE(PumpUntil([&] { return Client(QiangOSWin(q)).h > 800 && ClientKnown(QiangOSWin(q)); }))
      << "the window was not maximised";
  ShowInitializeDimensions(D);
  int opened = 0;
  while (LargestRows(q) != 1 || VVCount(q) < 2) {
    ASSERT_NE(DoNew(), nullptr);
    MakeWinBigEnough();
    ASSERT_EQ(QiangCount(), 1) << "a new main window after " << opened << " documents";
    ASSERT_LT(++opened, 60) << "the window never filled up";
  }
  ASSERT_EQ(QiangCurrent(), q);
  int count = VVCount(q);

  ASSERT_TRUE(Xdo("windowfocus --sync " + Xid(QiangOSWin(q)) + " key ctrl+n"));
  ASSERT_TRUE(PumpUntil([&] { return QiangCount() == 2 || VVCount(q) > count; })) << "Ctrl+N opened nothing";
  MakeWinBigEnough();
  Vindo *v = VVCurrent();
  ASSERT_NE(v, nullptr);
  EXPECT_NE(VVQiang(v), q) << "the new document went into the crowded window, with " << VVCountRows(v)
                           << " content rows of its own";
  EXPECT_EQ(QiangCount(), 2);
  EXPECT_EQ(VVCount(q), count) << "the crowded window is left as it was";
  EXPECT_GT(VVCountRows(v), 0);
  PlatWindow *win = QiangOSWin(VVQiang(v));
  EXPECT_TRUE(PumpUntil([&] { return plat_window_show_state(win) == PLAT_SHOW_MAXIMIZED; }))
      << "shown as its predecessor is";
  /* what the user types reaches the document on the screen */
  ASSERT_TRUE(PumpUntil([&] { return plat_active_window() == win; })) << "the new window has not the focus";
  ASSERT_TRUE(Xdo("type --delay 20 seen"));
  EXPECT_TRUE(PumpUntil([&] { return DocText(VVWenjian(v)) == "seen"; })) << DocText(VVWenjian(v));
}

} // namespace
