/* The order window of the character entry's items on a real X display,
** dragged with the mouse through the X server as a user drags (xdotool).
** An item pressed and let go where it stands (anywhere on its own row, or on
** the boundary just under it) keeps the order as it was: once a release in
** the lower half of an item's own row moved it before the next row's item,
** which put the letters without rows of their own (d, v) behind it
** ("zapedsv..." became "zapdesv..."), and the entries changed their order
** while the window showed no move. A real drag still puts the item before
** the row it is dropped on, or last when dropped under the last item. */
#include "windows_gtk_testutil.h"

#include <cstdio>
#include <string>

#include "dict/ch_zidian.h"
#include "text/ch_point.h"

namespace {

class ZiOrderGtk : public WindowsGtkTest {
protected:
  Vindo *v = nullptr;

  void SetUp() override
  {
    WindowsGtkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Size(1000, 900);
    SetZidianOrderString(nullptr);
    v = Open(RowZero(), "", ZIDIAN_CUSTOMIZE_TITLE);
    ASSERT_NE(v, nullptr);
    FillCustomZidianWenjian(VVWenjian(v));
    ASSERT_NE(WaitUntilScreenShowsSurface(QiangOSWin(q), 0, 0, nullptr), nullptr);
  }
  void TearDown() override
  {
    SetZidianOrderString(nullptr);
    WindowsGtkTest::TearDown();
  }
  /* The client y of the top of the row showing "(c)" (a row of the text
  ** itself when c is 0: the first that shows no item), -1 when none does. */
  MVXY RowTop(char c)
  {
    for (MVRow r = VVTitlebarRow(v) + 1; r <= VVBottomRow(v); r++) {
      std::string row;
      if (ReadOneRowFromScreen(D, D->textLeftX, RowY(D, r) + 1, &row, nullptr) != MV_OK) continue;
      bool item = row.find('(') != std::string::npos && row.find('(') + 2 < row.size() && row[row.find('(') + 2] == ')';
      if (c == 0 ? !item : row.find(std::string("(") + c + ")") != std::string::npos) return RowY(D, r);
    }
    return -1;
  }
  /* A press at client y0, seen to start the drag, then the pointer moved
  ** to y1 with the button held and released there, made with xdotool as a
  ** user's; pumps until the release has ended the drag. */
  void Drag(MVXY y0, MVXY y1)
  {
    MVRect cr{};
    plat_window_get_client_rect(QiangOSWin(q), &cr);
    int x = cr.x + D->textLeftX + 40;
    char cmd[200];
    snprintf(cmd, sizeof cmd, "xdotool mousemove %d %d mousedown 1", x, cr.y + y0);
    ASSERT_EQ(system(cmd), 0);
    ASSERT_TRUE(PumpUntil([] { return MirvakIsWaitingForMouseUp() != 0; })) << "the press started no drag";
    snprintf(cmd, sizeof cmd, "xdotool mousemove %d %d mouseup 1", x, cr.y + y1);
    ASSERT_EQ(system(cmd), 0);
    ASSERT_TRUE(PumpUntil([] { return !MirvakIsWaitingForMouseUp(); })) << "the release never came";
  }
};

TEST_F(ZiOrderGtk, AnItemLetGoWhereItStandsKeepsTheOrder)
{
  const MVXY h = D->rowhi;
  struct Case {
    const char *what;
    char item;       /* the item pressed, near its row's top */
    char to;         /* the item whose row the release is on (0: the first row showing no item) */
    MVXY at;         /* where in that row, from its top */
    const char *order;
  } cases[] = {
      /* e's row stands above s's: d, which has no row, lies between them */
      {"released in the lower half of its own row", 'e', 'e', h - 3, ZIDIAN_DEFAULT_ORDER},
      {"released in the upper half of its own row", 'e', 'e', 3, ZIDIAN_DEFAULT_ORDER},
      {"released just under its own row", 'e', 's', 3, ZIDIAN_DEFAULT_ORDER},
      {"released in the lower half of the row above", 'e', 'p', h - 3, ZIDIAN_DEFAULT_ORDER},
      {"dragged up onto the first row", 'u', 'z', 3, "uzapedsvbwinfklrcy"},
      {"dragged down into the lower half of a row", 'e', 'b', h - 3, "zapdsvbewinfkulrcy"},
      {"dragged under the last item", 'a', 'y', h - 3, "zpedsvbwinfkulrcya"},
      {"dragged onto the line under the items", 'z', 0, 3, "apedsvbwinfkulrcyz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetZidianOrderString(nullptr);
    RefreshZidianCustomizationWindow(VVWenjian(v));
    Paint();
    MVXY from = RowTop(c.item), to = RowTop(c.to);
    ASSERT_GT(from, 0);
    ASSERT_GT(to, 0);
    ASSERT_NO_FATAL_FAILURE(Drag(from + 3, to + c.at));
    EXPECT_STREQ(GetZidianOrderString(), c.order);
  }
}

} // namespace
