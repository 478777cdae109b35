/* The line array: where a document's display rows start in its sub-window,
** scrolling by rows, finding rows, line numbers and page breaks. Rows are
** measured with a fixed ASCII width, so a row holds a known number of
** letters. */
#include "draw/ch_south.h"
#include "draw/ch_zi.h"
#include "text/ch_la.h"
#include "text/ch_above.h"
#include "windows_testutil.h"

#include <algorithm>
#include <string>
#include <vector>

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

namespace {

/* Rows laid out the plain way, one after another from the document's start,
** each from its own fresh read of the line (as a row was read before rows
** shared one reading of a long line): the starts of all rows. */
std::vector<WjPos>
RowsFromTheStart(Disco *D, Wenjian *w)
{
  std::vector<WjPos> rows{0};
  ExtenStr es;
  InitializeExtenStr(&es);
  WjPos p = 0, q = LA_NONE;
  for (;;) {
    if (WjSetPos(w, p) != MV_OK) break;
    int n = WjReadLineExSUpTo(w, &es, SOUTH_ROW_TEXT_MAX);
    if (n <= 0) break;
    DiscoSetX(D, DiscoTextLeftXMaybeHang(D, w, p));
    ClearStackFlag();
    SaveFontInfo(D);
    size_t len = DisplayableLen(D, w, es.s);
    len = std::min<size_t>(std::max<size_t>(len, 1), (size_t)n);
    WjPos next;
    if (GetStackFlag() && q != p) {
      next = p;
      RestoreFontInfo(D);
    } else {
      ForgetSavedFontInfo();
      next = WjLegalizeUTF8Position(w, p + (WjPos)len);
    }
    if (next >= WjNBytes(w) && !(next == WjNBytes(w) && WjEndsInNewline(w))) break;
    rows.push_back(next);
    q = p;
    p = next;
  }
  FreeExtenStr(&es);
  return rows;
}

/* Whether a page of L rows ends after each row, by the rule: a page holds L
** rows, or L - 1 when its last row and the next page's first are the two rows
** of a stacked pair. */
std::vector<bool>
BreaksFromRows(const std::vector<WjPos> &rows, u32 L, size_t count)
{
  std::vector<bool> brk(count, false);
  auto at = [&](size_t i) { return i < rows.size() ? rows[i] : LA_NONE; };
  for (size_t P = 0; P < count;) {
    size_t next = P + L;
    if (L >= 2 && at(P + L - 1) != LA_NONE && at(P + L - 1) == at(P + L)) next = P + L - 1;
    if (next - 1 < count) brk[next - 1] = true;
    P = next;
  }
  return brk;
}

} // namespace

/* A long line of words, hanzi, stacks and tags, with short lines around it:
** the window shown at its end, scrolled back, typed into and cut, and the page
** breaks asked for every row, agree at each step with the rows laid out afresh
** from the start. */
TEST_F(LA, LongLineRowsAndPageBreaksMatchALayoutFromTheStart)
{
  CfgOptionHPAsStacks(MV_SET_TRUE);
  std::string line;
  /* mostly words and hanzi, now and then a stack or a tag (each of which the
  ** renderer measures against the rest of the line) */
  static const char *pieces[] = {"The quick brown fox ", "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84 ", "12345 67890 ",
                                 "{\xE6\x88\x91|w\xC7\x92} ", "<b>bold</b> words "};
  for (unsigned i = 0; line.size() < 160 * 1000; i++) line += pieces[i % 41 == 40 ? 3 : i % 53 == 52 ? 4 : i % 3];
  std::string text = Lines(3) + line + "\n" + Lines(3);
  Text(text);
  MVRow nrows = 12;
  for (int step = 0; step < 4; step++) {
    if (step == 2) { /* a word typed near the end of the long line */
      WjSetPos(w, (WjPos)(3 * 6 + line.size() - 10));
      WjInsertStr(w, "inserted ");
    } else if (step == 3) { /* a stretch cut from its middle */
      WjSetPos(w, (WjPos)(3 * 6 + line.size() / 2));
      WjDelete(w, 5000);
    }
    std::vector<WjPos> rows = RowsFromTheStart(D, w);
    ASSERT_GT(rows.size(), 2500u);
    /* the end of the long line, then scrolled up a thousand rows */
    WjPos end = (WjPos)(3 * 6 + line.size() - 1) + (step == 2 ? 9 : step == 3 ? -5000 : 0);
    LAFlushTop(w);
    LAGoAnyRow(w, end, nrows);
    u32 top = LAPaginate(w);
    ASSERT_LE(top + nrows, rows.size());
    for (MVRow r = 0; r < nrows; r++) ASSERT_EQ(LAGet(w, r), rows[top + r]) << "step " << step << " row " << r;
    for (int i = 0; i < 1000; i++) ASSERT_EQ(LAUp(w), MV_OK);
    auto at = std::lower_bound(rows.begin(), rows.end(), LAGet(w, 0));
    ASSERT_TRUE(at != rows.end() && *at == LAGet(w, 0));
    size_t t = (size_t)(at - rows.begin());
    EXPECT_LE(t, top - 990u);
    for (MVRow r = 0; r < nrows; r++) ASSERT_EQ(LAGet(w, r), rows[t + r]) << "step " << step;
    /* a position far into the line put on a middle row */
    WjPos mid = rows[rows.size() / 2] + 3;
    LAGoBefore(w, mid);
    LAGoUpDown(w, mid, 5);
    EXPECT_LE(LAGet(w, 5), mid);
    EXPECT_GT(LAGet(w, 6), mid);
    for (u32 L : {7u, 40u}) {
      std::vector<bool> want = BreaksFromRows(rows, L, rows.size() + 5);
      for (size_t a = 0; a < want.size(); a++)
        ASSERT_EQ((bool)ShouldPageBreakAfter(w, (u32)a, L), want[a]) << "step " << step << " L " << L << " row " << a;
      int pages = 1;
      for (size_t a = 0; a < rows.size(); a += 97) {
        int expect = 1 + (int)std::count(want.begin(), want.begin() + (long)a, true);
        ASSERT_EQ(PageNumberOf(w, (u32)a, L), expect) << "row " << a;
        pages = expect;
      }
      EXPECT_GT(pages, 1);
    }
  }
  /* the long line alone: the top row's number is known all along */
  Text(line);
  std::vector<WjPos> rows = RowsFromTheStart(D, w);
  LAGoAnyRow(w, (WjPos)line.size() - 1, nrows);
  u32 top = LATopLineNumber(WjLineArray(w));
  ASSERT_LE(top + nrows, rows.size());
  for (MVRow r = 0; r < nrows; r++) ASSERT_EQ(LAGet(w, r), rows[top + r]) << "row " << r;
  /* wider letters: every row is laid out anew, none is taken from before */
  DiscoFixAsciiWidth(D, 13);
  LASizeAdjust(w);
  rows = RowsFromTheStart(D, w);
  LAFlushTop(w);
  LAGoAnyRow(w, (WjPos)line.size() - 1, nrows);
  top = LATopLineNumber(WjLineArray(w));
  ASSERT_LE(top + nrows, rows.size());
  for (MVRow r = 0; r < nrows; r++) ASSERT_EQ(LAGet(w, r), rows[top + r]) << "row " << r;
}
