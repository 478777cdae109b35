/* The line array: where a document's display rows start in its sub-window,
** scrolling by rows, finding rows, line numbers and page breaks. Rows are
** measured with a fixed ASCII width, so a row holds a known number of
** letters. */
#include "draw/ch_south.h"
#include "draw/ch_zi.h"
#include "windows_testutil.h"

#include <string>

namespace {

class LA : public WindowsTest {
protected:
  Vindo *v = nullptr;
  Wenjian *w = nullptr;
  int perRow = 0; /* letters of a row */
  void SetUp() override
  {
    WindowsTest::SetUp();
    v = Open(0);
    ASSERT_NE(v, nullptr);
    w = VVWenjian(v);
    DiscoFixAsciiWidth(D, 10);
    perRow = (D->textRightX - D->textLeftX + 1) / PwidChar(D, 'a');
  }
  void Text(const std::string &s)
  {
    WjWipe(w);
    WjAppendStr(w, s.c_str());
    LAFlushTop(w);
  }
  std::string Lines(int n, int len = 5)
  {
    std::string s;
    for (int i = 0; i < n; i++) s += std::string((size_t)len, (char)('a' + i % 26)) + "\n";
    return s;
  }
};

} // namespace

TEST_F(LA, FreshRowsAndBadRowNumbers)
{
  EXPECT_EQ(LAGet(w, 0), 0);
  EXPECT_EQ(LATopLineNumber(WjLineArray(w)), 0u);
  EXPECT_EQ(LAGet(w, -1), LA_NONE);
  EXPECT_EQ(LAGet(w, 512), LA_NONE);
  Text("abc");
  EXPECT_EQ(LAGet(w, 1), LA_NONE); /* no newline: no row after it */
  Text("abc\n");
  EXPECT_EQ(LAGet(w, 1), 4); /* the empty last row */
  EXPECT_EQ(LAGet(w, 2), LA_NONE);
  EXPECT_EQ(LABottomLineNumber(w), 2u);
}

TEST_F(LA, LongLinesWrapAndScrollRowByRow)
{
  ASSERT_GT(perRow, 10);
  std::string line((size_t)perRow * 3 + 2, 'x');
  Text(line + "\nend\n");
  EXPECT_EQ(LAGet(w, 1), perRow);
  EXPECT_EQ(LAGet(w, 2), 2 * perRow);
  EXPECT_EQ(LAGet(w, 3), 3 * perRow);
  EXPECT_EQ(LAGet(w, 4), (WjPos)line.size() + 1);
  EXPECT_EQ(LAUp(w), MV_NOT_OK); /* already at the top: nothing changes */
  EXPECT_EQ(LAGet(w, 0), 0);
  /* from a wrapped row in the middle, with nothing cached above */
  LAGoBefore(w, 2 * perRow + 1);
  LAGoUpDown(w, 2 * perRow + 1, 0);
  ASSERT_EQ(LAGet(w, 0), 2 * perRow);
  LineArrayFlushTop(WjLineArray(w));
  LASet(w, 0, 2 * perRow);
  EXPECT_EQ(LAUp(w), MV_OK);
  EXPECT_EQ(LAGet(w, 0), perRow);
  EXPECT_EQ(LAGet(w, 1), 2 * perRow);
  /* down to the last row, which cannot scroll further */
  int downs = 0;
  while (LADown(w) == MV_OK && downs < 20) downs++;
  EXPECT_EQ(LAGet(w, 0), (WjPos)line.size() + 5); /* the empty row after "end" */
  EXPECT_EQ(LADown(w), MV_NOT_OK);
}

TEST_F(LA, FindingAndShowingPositions)
{
  Text(Lines(200));
  EXPECT_EQ(LARow(w, 0, 10), 0);
  EXPECT_EQ(LARow(w, 6 * 3 + 2, 10), 3);
  EXPECT_EQ(LARow(w, 6 * 10, 10), -2); /* row 10 is below a window of 10 rows */
  /* already visible: nothing moves */
  LAGoAnyRow(w, 6 * 4, 10);
  EXPECT_EQ(LAGet(w, 0), 0);
  /* far below: centred */
  LAGoAnyRow(w, 6 * 100, 10);
  EXPECT_EQ(LAGet(w, 5), 6 * 100);
  EXPECT_EQ(LARow(w, 6 * 100 + 3, 10), 5);
  /* near the end: the window's last row stays filled */
  LAGoAnyRow(w, 6 * 199, 10);
  EXPECT_NE(LAGet(w, 9), LA_NONE);
  EXPECT_EQ(LAGet(w, 10), LA_NONE);
  EXPECT_EQ(LAGet(w, 9), 6 * 200); /* the empty last row */
}

TEST_F(LA, LineNumbersSurviveScrollingPastTheRing)
{
  Text(Lines(1500));
  for (int i = 0; i < 700; i++) ASSERT_EQ(LADown(w), MV_OK);
  EXPECT_EQ(LATopLineNumber(WjLineArray(w)), 700u);
  EXPECT_EQ(LAGet(w, 0), 6 * 700);
  for (int i = 0; i < 600; i++) ASSERT_EQ(LAUp(w), MV_OK);
  EXPECT_EQ(LAGet(w, 0), 6 * 100);
  EXPECT_EQ(LATopLineNumber(WjLineArray(w)), 100u);
  /* starting over forgets the number; paginating finds it again */
  LAGoBefore(w, 6 * 321 + 2);
  EXPECT_EQ(LATopLineNumber(WjLineArray(w)), LA_TOP_UNKNOWN);
  EXPECT_EQ(LAPaginate(w), 321u); /* the row of the line holding the byte before */
  EXPECT_EQ(LAGoNthLine(w, 1000), 1000u);
  EXPECT_EQ(LAGet(w, 0), 6 * 1000);
  EXPECT_EQ(LABottomLineNumber(w), 1501u);
}

TEST_F(LA, SalvageKeepsTheTopRowAndShowsTheSelection)
{
  Text(Lines(100));
  LAGoNthLine(w, 40);
  WjSetHighlightRange(w, 6 * 45, 6 * 45);
  LASalvage(w, 10);
  EXPECT_EQ(LAGet(w, 0), 6 * 40);
  WjSetHighlightRange(w, 6 * 45, 6 * 60);
  LASalvage(w, 10);
  EXPECT_EQ(LARow(w, 6 * 60, 10), 9); /* the selection's end is brought to the last row */
  WjSetHighlightRange(w, 6 * 5, 6 * 5);
  LASalvage(w, 10);
  EXPECT_EQ(LAGet(w, 0), 6 * 5); /* a selection above the window: to the top row */
}

TEST_F(LA, StackedRowsShareOneStart)
{
  CfgOptionHPAsStacks(MV_SET_TRUE);
  Text("ab\n{xy|zw} c\nend\n");
  EXPECT_EQ(LAGet(w, 1), 3);
  EXPECT_EQ(LAGet(w, 2), 3); /* the lower row of the pair */
  EXPECT_EQ(LAGet(w, 3), 13);
  EXPECT_EQ(LARow(w, 3, 10), 2);
  EXPECT_EQ(LABottomLineNumber(w), 5u);
}

TEST_F(LA, PageBreaks)
{
  Text(Lines(30));
  EXPECT_FALSE(ShouldPageBreakAfter(w, 8, 10));
  EXPECT_TRUE(ShouldPageBreakAfter(w, 9, 10));
  EXPECT_EQ(PageNumberOf(w, 9, 10), 1);
  EXPECT_EQ(PageNumberOf(w, 10, 10), 2);
  EXPECT_EQ(PageNumberOf(w, 25, 10), 3);
  EXPECT_EQ(LAGet(w, 0), 0); /* the window's rows are left as they were */
  /* rows 9 and 10 a stacked pair: the page breaks after row 8 */
  CfgOptionHPAsStacks(MV_SET_TRUE);
  Text(Lines(9) + "{xy|zw}\n" + Lines(10));
  ASSERT_EQ(LAGet(w, 9), LAGet(w, 10));
  EXPECT_TRUE(ShouldPageBreakAfter(w, 8, 10));
  EXPECT_EQ(PageNumberOf(w, 9, 10), 2);
}
