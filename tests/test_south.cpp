/* The markup renderer: atoms, word wrap, tags, stacks, drawing of styles and
** colours, enlarged characters and shape buttons. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/ch_cfg.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "disco_testutil.h"
#include "mvtest.h"
#include "draw/ch_big.h"
#include "draw/ch_south.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"
#include "zdl/ch_zz.h"
#include "text/ch_w.h"

namespace {

/* The pinned fonts of the pixel tests: Debian's AR PL UMing for hanzi and
** Gentium Plus for pinyin. False (the test then skips) when they are not
** installed. */
bool
PinFonts()
{
  static const char *hanzi = "/usr/share/fonts/truetype/arphic/uming.ttc";
  static const char *pinyin = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  if (UseFtHanziFont(hanzi) != MV_OK || UseFtPinyinFont(pinyin) != MV_OK) return false;
  SetMirvakFontSettingHanzi('f');
  SetMirvakFontSettingPinyin('f');
  return HanziFaceHasZin(0x4E2D) && PinyinFaceHasZin(0x01CE);
}

/* A context whose tags count (the separate look-up window counts as a
** window of its own), drawing in the body colours. */
struct Row {
  TestSurface ts;
  TestDisco td;
  Disco *D;
  AtomOfs ofs[SOUTH_ARRAY_SIZE];
  MVXY x[SOUTH_ARRAY_SIZE];
  AtomOfs n = 0;
  Row(i32 w, i32 h, MVXYi rowhi) : ts(w, h), td(ts, rowhi), D(td.D)
  {
    D->isSeparateInstantLookupWin = 1;
    DiscoSetColor(D, BodyColor());
    DiscoSetTextXRange(D, 0, w - 1);
    CfgOptionHPAsStacks(MV_SET_TRUE);
    CfgOptionFakeBold(MV_SET_FALSE);
    ClearStackFlag();
  }
  /* Parses one row of s (flags besides drawing as given); the next offset. */
  size_t Parse(const char *s, u16 flags = 0)
  {
    return ParseIntoAtomsAndMaybeDisplay(D, nullptr, s, flags, nullptr, ofs, x, &n);
  }
  AtomFam Fam(const char *s, size_t at)
  {
    AtomFamilyParams p{};
    p.D = D;
    p.s = s;
    p.ofs = (AtomOfs)at;
    return AtomFamily(&p);
  }
};

TEST(SouthWrap, AbcDefWrapsBeforeDefAndTheSpaceTakesNoRoom)
{
  Row r(400, 40, 30);
  MVXY cw = PwidChar(r.D, 'a'), sp = PwidSpace(r.D);
  DiscoSetTextXRange(r.D, 0, 5 * cw + sp - 1); /* "abc de" overflows inside "def" */
  size_t next = r.Parse("abc def");
  EXPECT_EQ(next, 4u);
  ASSERT_EQ(r.n, 4);
  EXPECT_EQ(r.x[4], r.x[3]); /* the space stays on the row with zero width */
  EXPECT_EQ(r.Parse("abc def" + next), 3u);
}

TEST(SouthWrap, SixHundredLettersWithoutWrapAreCutAfter510Atoms)
{
  Row r(100, 40, 30);
  std::string s(600, 'a');
  size_t next = r.Parse(s.c_str(), SOUTH_NO_WRAP);
  EXPECT_EQ(r.n, 510);
  EXPECT_EQ(next, 510u);
}

TEST(SouthWrap, BreakRules)
{
  Row r(400, 40, 30);
  struct Case {
    const char *text;
    int fits;         /* atoms that fit before the overflow */
    size_t wantNext;  /* where the next row starts */
  } cases[] = {
      {"中文中文中文", 3, 9},                         /* between any two hanzi */
      {"中文中っ中文", 3, 6},                         /* never before a small kana: "中" moves on with it */
      {"xxxxxxxxxxxx", 5, 5},                         /* no break between letters: the overflowing atom moves */
      {"ab-cdefgh", 5, 3},                            /* after a hyphen */
  };
  for (const Case &c : cases) {
    /* the text range ends inside atom fits + 1 */
    MVXY w = 0;
    const char *s = c.text;
    for (int i = 0; i < c.fits; i++) {
      int len;
      ZiNum z = ZiNumberLen(s, &len);
      w += PwidChar(r.D, z);
      s += len;
    }
    DiscoSetTextXRange(r.D, 0, w + 1);
    EXPECT_EQ(r.Parse(c.text), c.wantNext) << c.text;
  }
}

TEST(SouthWrap, RuleStartsARowAndStandsAlone)
{
  Row r(400, 40, 30);
  EXPECT_EQ(r.Parse("ab<hr>cd"), 2u);
  EXPECT_EQ(r.Parse("<hr>cd"), 4u);
  EXPECT_EQ(r.n, 1);
}

TEST(SouthWrap, AWideAtomStandsAloneAndNewlinesAreConsumed)
{
  Row r(400, 40, 30);
  DiscoSetTextXRange(r.D, 0, 10);
  EXPECT_EQ(r.Parse("中文"), 3u);
  EXPECT_EQ(r.n, 1);
  DiscoSetTextXRange(r.D, 0, 399);
  EXPECT_EQ(r.Parse("ab\ncd"), 3u);
  EXPECT_EQ(r.n, 2);
}

TEST(SouthAtoms, StacksAndTheirWidths)
{
  Row r(400, 40, 30);
  EXPECT_EQ(r.Parse("{你|nǐ}x"), 10u);
  EXPECT_EQ(r.n, 2);
  EXPECT_EQ(r.Fam("{你|nǐ}", 0), AF_STACK);
  EXPECT_TRUE(GetStackFlag());
  MVXY want = std::max(PixelsWide(r.D, "你"), PixelsWide(r.D, "nǐ"));
  EXPECT_EQ(r.x[1] - r.x[0], want);
  EXPECT_EQ(r.Fam("{|x}", 0), AF_STACK);
  EXPECT_EQ(r.Fam("{x|}", 0), AF_CHAR);
  EXPECT_EQ(r.Fam("{x}", 0), AF_CHAR);
  EXPECT_EQ(r.Fam("{a{b|c}", 0), AF_CHAR);
  size_t n;
  const char *top = FindStackAttribute("{A|BC}", 1, &n);
  EXPECT_EQ(std::string(top, n), "BC");
  const char *bottom = FindStackAttribute("{A|BC}", 0, &n);
  EXPECT_EQ(std::string(bottom, n), "A");
}

TEST(SouthAtoms, UnknownTagsShowAsTextAndTheirClosingsVanish)
{
  Row r(400, 40, 30);
  struct Case {
    const char *text;
    AtomFam fam;
    size_t len;
  } cases[] = {
      {"<zz>", AF_CHAR, 1},         {"</zz>", AF_INVISIBLE, 5}, {"<!-- c -->", AF_INVISIBLE, 10},
      {"<b>", AF_STYLE, 3},         {"</STRIKE>", AF_STYLE, 9}, {"<font color=red>", AF_FONT, 16},
      {"<hr>", AF_RULE, 4},         {"<a>", AF_INVISIBLE, 3},   {"<a href='x'>", AF_BUTTON, 12},
      {"<hide0>", AF_BUTTON, 7},    {"<hide1>ab</hide>c", AF_BUTTON, 16},
      {"<zdl char='x'></zdl>", AF_ZDL, 20}, {"<zdl char='x'>", AF_CHAR, 1}, {"</zdl>", AF_CHAR, 1},
      {"<wow>", AF_WOW, 5},         {"<clock>", AF_CLOCK, 7},   {"<center>", AF_BLANK, 8},
      {"<big zi=中 row=2/3>", AF_BIG, 20}, {"<big zi=中 row=4/3>", AF_CHAR, 1},
      {"<big zi=中 row=1/101>", AF_CHAR, 1}, {"\xEE\xBF\xBF" "cmd|x", AF_BUTTON, 7},
      {"\xEE\xBF\xBF" "!x", AF_BUTTON, 4},
  };
  for (const Case &c : cases) {
    AtomFamilyParams p{};
    p.D = r.D;
    p.s = c.text;
    EXPECT_EQ(AtomFamily(&p), c.fam) << c.text;
    EXPECT_EQ(p.len, c.len) << c.text;
  }
}

/* Copying leaves out the codes the markup knows (TagIsMarkup) and keeps every
** other tag as text: exactly the tags the renderer shows as characters. */
TEST(SouthAtoms, TheMarkupTagsAreTheOnesNotShownAsText)
{
  Row r(400, 40, 30);
  for (const char *s : {"<zz>", "</zz>", "<!-- c -->", "<b>", "</STRIKE>", "<font color=red>", "</font>", "<hr>",
                        "<a>", "<a href='x'>", "<hide0>", "<hide1>ab</hide>", "<wow value='OK'>", "<clock>",
                        "<center>", "<img src=none.jpg>", "</zdl>", "<file>", "<Z\xC3\xACji\xC3\xA9sh\xC3\xB9>",
                        "<bold>", "<br>"}) {
    AtomFamilyParams p{};
    p.D = r.D;
    p.s = s;
    EXPECT_EQ(TagIsMarkup(s), AtomFamily(&p) != AF_CHAR) << s;
  }
}

TEST(SouthAtoms, RevealedCodesMakeEveryBracketACharacter)
{
  Row r(400, 40, 30);
  AtomFamilyParams p{};
  p.D = r.D;
  p.revealCodes = 1;
  for (const char *s : {"<b>", "{a|b}", "\xF3\xB0\x80\x81"}) {
    p.s = s;
    EXPECT_EQ(AtomFamily(&p), AF_CHAR) << s;
  }
  p.s = "\xE2\x80\x8B"; /* U+200B takes a space's width */
  AtomFamily(&p);
  EXPECT_EQ(p.wid, PwidSpace(r.D));
}

TEST(SouthAtoms, MarksAndSelectorsJoinTheCharacterBeforeThem)
{
  Row r(400, 40, 30);
  r.Parse("a\xCC\x81\xCC\x84" "b\xF3\xB0\x80\x81" "c");
  ASSERT_EQ(r.n, 3);
  EXPECT_EQ(r.ofs[1], 5);
  EXPECT_EQ(r.ofs[2], 10);
  EXPECT_EQ(r.x[1] - r.x[0], PwidChar(r.D, 'a'));
  r.Parse("\xCC\x81" "a"); /* a lone mark at the start is a character of hanzi width */
  EXPECT_EQ(r.x[1] - r.x[0], PwidHanzi(r.D));
}

TEST(SouthAtoms, WidthsOfTags)
{
  Row r(400, 40, 30);
  EXPECT_EQ(PixelsWide(r.D, "<wow ems=2 cmd='x'>"), 60);
  EXPECT_EQ(PixelsWide(r.D, "<wow ems=200>"), PwidButton(r.D));
  EXPECT_EQ(PixelsWide(r.D, "<wow ems=200 value='ab'>"), PixelsWide(r.D, "ab"));
  EXPECT_EQ(PixelsWide(r.D, "<big zi=中 row=2/3>"), 90);
  EXPECT_EQ(PixelsWide(r.D, "<big zi=中 row=1/1>"), PwidHanzi(r.D));
  EXPECT_EQ(ClockTagWidth(r.D, "<clock value=12:00>"), PixelsWide(r.D, "10:88"));
  EXPECT_EQ(ClockTagWidth(r.D, "<clock value=5:00>"), PixelsWide(r.D, "0:88"));
  EXPECT_EQ(ClockTagWidth(r.D, "<clock>"), PixelsWide(r.D, "88:88:88"));
  /* a clock that shows a message is as wide as the message; x/y counts the
  ** tag's own total */
  struct {
    const char *tag, *shown;
  } clocks[] = {
      {"<clock value=bad>", "val=m:s or x/y"}, {"<clock value=12>", "val=m:s or x/y"},
      {"<clock total=5>", "total=m:s"},       {"<clock value=1:00 finish=9>", "finish=h:m"},
      {"<clock value=1/2 total=20:00>", "10:88"},
  };
  for (auto &c : clocks) EXPECT_EQ(ClockTagWidth(r.D, c.tag), PixelsWide(r.D, c.shown)) << c.tag;
  /* the centring blank leaves the rest of the line in the middle */
  MVXY rest = PixelsWide(r.D, "ab");
  r.Parse("<center>ab");
  EXPECT_EQ(r.x[1] - r.x[0], (399 - rest + 1) / 2);
}

TEST(SouthAtoms, AClosingStyleTagOnALaterRowStartsThatRowInItsStyle)
{
  Row r(400, 40, 30);
  r.Parse("bold</b> plain");
  EXPECT_EQ(r.D->startUbi, UBI_BOLD);
  EXPECT_EQ(r.D->ubi, 0);
  /* drawn, the row is underlined (bold without fake bold) up to the tag */
  u32 body = plat_rgb_from_colorref(BodyColor()[0]);
  r.D->x = r.D->y = 0;
  ParseIntoAtomsAndMaybeDisplay(r.D, nullptr, "b</b> p", SOUTH_DRAW, nullptr, r.ofs, r.x, &r.n);
  EXPECT_EQ(r.ts.At(1, 30 * 15 / 16 - 1), body);
  EXPECT_NE(r.ts.At(r.x[r.n - 1] + 1, 30 * 15 / 16 - 1), body);
}

/* Atoms whose end is far away never wrap the 16-bit offsets: the end search
** stays within the line and 65,535 bytes, else the opening is text. */
TEST(SouthBounds, FarEndsShowAsText)
{
  Row r(400, 40, 30);
  std::string far(70000, 'x');
  struct Case {
    std::string text;
    AtomFam fam;
  } cases[] = {
      {"<hide1>" + far + "</hide>", AF_BUTTON},                 /* the tag alone */
      {"<zdl>" + far + "</zdl>", AF_CHAR},
      {"{" + far + "|ab}", AF_CHAR},
      {"\xEE\xBF\xBF" + far + "|", AF_BUTTON},                  /* the character alone */
      {"<hide1>ab\n</hide>", AF_BUTTON},
      {"{a\n|b}", AF_CHAR},
      {"<wow value='" + far + "'>", AF_CHAR},
  };
  for (const Case &c : cases) {
    AtomFamilyParams p{};
    p.D = r.D;
    p.s = c.text.c_str();
    EXPECT_EQ(AtomFamily(&p), c.fam) << c.text.substr(0, 12);
    EXPECT_LE(p.len, 7u) << c.text.substr(0, 12);
  }
}

TEST(SouthBounds, RowsOfAVeryLongLineCoverItWithRisingOffsets)
{
  Row r(400, 40, 30);
  std::string s = std::string(60000, 'x') + "<hide1>" + std::string(10000, 'y') + "</hide>" + std::string(3000, 'z');
  size_t at = 0, rows = 0;
  while (at < s.size()) {
    size_t next = r.Parse(s.c_str() + at, SOUTH_NO_WRAP);
    ASSERT_GT(next, 0u);
    for (int i = 0; i < r.n; i++) ASSERT_LT(r.ofs[i], r.ofs[i + 1]);
    ASSERT_EQ(r.ofs[r.n], next);
    at += next;
    rows++;
  }
  EXPECT_EQ(at, s.size());
  EXPECT_GT(rows, 100u);
}

/* ---- Drawing ------------------------------------------------------------ */

/* The colour of the underline under each atom of a drawn row. */
static std::vector<u32>
UnderlineColours(Row &r, const char *s)
{
  r.D->x = 0;
  r.D->y = 0;
  ParseIntoAtomsAndMaybeDisplay(r.D, nullptr, s, SOUTH_DRAW, nullptr, r.ofs, r.x, &r.n);
  MVXY y = r.D->rowhi * 15 / 16 - 1;
  std::vector<u32> out;
  for (int i = 0; i < r.n; i++)
    if (r.x[i + 1] > r.x[i]) out.push_back(r.ts.At(r.x[i], y));
  return out;
}

TEST(SouthDraw, NestedFontColoursComeBackInOrder)
{
  Row r(400, 40, 30);
  auto got = UnderlineColours(r, "<u><font color=red>a<font color=blue>b</font>c</font>d</u>");
  u32 red = 0xFF0000, blue = 0x0000FF, body = plat_rgb_from_colorref(BodyColor()[0]);
  EXPECT_EQ(got, (std::vector<u32>{red, blue, red, body}));
}

TEST(SouthDraw, StylesAreUnderlinedStruckOrOverdrawn)
{
  Row r(400, 40, 30);
  u32 body = plat_rgb_from_colorref(BodyColor()[0]), back = plat_rgb_from_colorref(BodyColor()[1]);
  EXPECT_EQ(UnderlineColours(r, "<i>x</i>"), std::vector<u32>{body});
  EXPECT_EQ(UnderlineColours(r, "<b>x</b>"), std::vector<u32>{body}); /* fake bold off */
  auto del = UnderlineColours(r, "<del>x</del>");
  EXPECT_EQ(del, std::vector<u32>{back});
  MVXY t = std::max(1, 30 / 50);
  EXPECT_EQ(r.ts.At(r.x[1] + 1, 30 * 19 / 32 - 1 - t / 2), body);
  CfgOptionFakeBold(MV_SET_TRUE);
  EXPECT_EQ(UnderlineColours(r, "<b>x</b>"), std::vector<u32>{back});
  CfgOptionFakeBold(MV_SET_FALSE);
}

TEST(SouthDraw, HighlightRunsToTheMarginWhenItGoesOnPastTheRow)
{
  Row r(200, 40, 30);
  u32 hi = plat_rgb_from_colorref(HighlightColor()[1]);
  WjPos range[2] = {1, 100};
  DisplayStringEraseToMargin(r.D, nullptr, "abc", range);
  MVXY cw = PwidChar(r.D, 'a');
  EXPECT_NE(r.ts.At(cw / 2, 1), hi);
  EXPECT_EQ(r.ts.At(cw + 1, 1), hi);
  EXPECT_EQ(r.ts.At(198, 1), hi);
  EXPECT_TRUE(r.ts.GuardIntact());
}

TEST(SouthDraw, StrThisHighRestoresPenAndRowHeight)
{
  Row r(200, 40, 30);
  r.D->y = 10;
  DrawStrThisHigh(r.D, "<u>a</u>", 20);
  EXPECT_EQ(r.D->y, 10);
  EXPECT_EQ(r.D->rowhi, 30);
  /* drawn as a row of 26 moved up by 3: the underline at 7 + 26 x 15 / 16 - 1 */
  EXPECT_EQ(r.ts.At(1, 7 + 26 * 15 / 16 - 1), plat_rgb_from_colorref(BodyColor()[0]));
}

TEST(SouthDraw, FontStateIsPushedAndPopped)
{
  Row r(200, 40, 30);
  MirvakRGB pair[2] = {MV_RGB(1, 2, 3), MV_RGB(4, 5, 6)};
  DiscoSetColor(r.D, pair);
  SaveFontInfo(r.D);
  DisplayableLen(r.D, nullptr, "<font color=red>abc");
  EXPECT_EQ(r.D->color[0], MV_RGB(255, 0, 0));
  RestoreFontInfo(r.D);
  EXPECT_EQ(r.D->color, pair);
  RestoreFontInfo(r.D); /* an empty stack changes nothing */
  EXPECT_EQ(r.D->color, pair);
}

TEST(SouthDraw, ClocksShowTheirStateInTheirColours)
{
  struct Case {
    const char *tag;
    i64 startedAgo; /* seconds; -1: not started */
    u32 back;       /* the clock's background, 0x00RRGGBB */
  } cases[] = {
      {"<clock value=1/2 total=10:00>", -1, 0xB0B0B0}, /* 5:00 before the start */
      {"<clock value=10:00>", 5, 0xC7C3C7},            /* more than 10 s left */
      {"<clock value=0:05>", 100, 0xFF0000},           /* stopped at 0:00, white on red */
      {"<clock value=junk>", -1, 0xFF0000},            /* a message */
      {"<clock total=5>", -1, 0xFF0000},
  };
  for (const Case &c : cases) {
    Row r(300, 40, 30);
    SouthSetClockStateForTests(c.startedAgo < 0 ? 0 : (i64)time(nullptr) - c.startedAgo, 600);
    r.D->x = r.D->y = 0;
    DisplayString(r.D, c.tag);
    EXPECT_EQ(r.ts.At(1, 1), c.back) << c.tag;
  }
  /* a message is drawn whole, and what follows the clock after it */
  Row r(400, 40, 30);
  SouthSetClockStateForTests(0, 600);
  r.D->x = r.D->y = 0;
  DisplayString(r.D, "<clock value=bad>X");
  MVXY end = PixelsWide(r.D, "val=m:s or x/y");
  EXPECT_EQ(r.ts.At((int)end - 1, 1), 0xFF0000u) << "the message's red reaches its end";
  EXPECT_NE(r.ts.At((int)end + 1, 1), 0xFF0000u) << "the next atom starts after it";
  SouthSetClockStateForTests(0, 600);
}

TEST(SouthDraw, TruncateCutsAtTheFirstAtomThatDoesNotFit)
{
  Row r(300, 40, 30);
  DiscoSetTextXRange(r.D, 0, PixelsWide(r.D, "ab"));
  EXPECT_EQ(DisplayStringTruncate(r.D, "ab-cd"), 2u);
  EXPECT_EQ(r.D->x, PixelsWide(r.D, "ab")); /* the pen ends after the row */
  r.D->x = 0;
  EXPECT_EQ(SouthOne(r.D, nullptr, "ab-cd", 0, nullptr), 2u);
  DiscoSetTextXRange(r.D, 0, PixelsWide(r.D, "ab-c") - 1);
  EXPECT_EQ(DisplayStringTruncate(r.D, "ab-cd"), 3u); /* cut at "c", not at the hyphen's break */
}

TEST(SouthDraw, RevealedCodesShowBlanksAndLineEndsInGrey)
{
  if (!PinFonts()) GTEST_SKIP() << "the pinned fonts are not installed";
  Row r(300, 40, 30);
  Wenjian *w = WjTemp();
  ASSERT_NE(w, nullptr);
  WjCodesAreRevealed(w, MV_SET_TRUE);
  CfgOptionGrayInvisibles(MV_SET_TRUE);
  MirvakRGB pair[2] = {MV_RGB(0, 0, 0), MV_RGB(255, 255, 255)};
  DiscoSetColor(r.D, pair);
  r.D->x = r.D->y = 0;
  ParseIntoAtomsAndMaybeDisplay(r.D, w, " <b>\n", SOUTH_DRAW, nullptr, r.ofs, r.x, &r.n);
  ASSERT_EQ(r.n, 4); /* the blank, then "<", "b", ">" as characters */
  /* grey ink (70% toward the background) under the blank's "*" and after the
  ** row's end where the pilcrow stands; no black there */
  auto greyIn = [&](MVXY x0, MVXY x1) {
    int grey = 0, black = 0;
    for (MVXY y = 0; y < 30; y++)
      for (MVXY x = x0; x < x1; x++) {
        u32 p = r.ts.At(x, y);
        grey += p != TestSurface::kWhite && p != 0;
        black += p == 0;
      }
    return grey > 0 && black == 0;
  };
  EXPECT_TRUE(greyIn(r.x[0], r.x[1]));
  EXPECT_TRUE(greyIn(r.x[4], r.x[4] + PwidChar(r.D, 0xB6)));
  CfgOptionGrayInvisibles(MV_SET_FALSE);
  WjFree(w);
}

TEST(SouthButtons, AClickFindsTheButtonsCommand)
{
  Row r(400, 40, 30);
  const char *s = "ab<wow cmd='xfopt 3'>cd\xEE\xBF\xBF" "look|e";
  char cmd[64];
  MVBool triangle = 9;
  r.D->x = 0;
  MVXY ab = PixelsWide(r.D, "ab"), abWowCd = PixelsWide(r.D, "ab<wow cmd='xfopt 3'>cd");
  ASSERT_EQ(SouthButtonCommandAt(r.D, nullptr, s, ab + 1, cmd, sizeof cmd, &triangle), MV_OK);
  EXPECT_STREQ(cmd, "xfopt 3");
  EXPECT_EQ(triangle, 0);
  ASSERT_EQ(SouthButtonCommandAt(r.D, nullptr, s, abWowCd + 1, cmd, sizeof cmd, &triangle), MV_OK);
  EXPECT_STREQ(cmd, "look");
  EXPECT_EQ(triangle, 1);
  EXPECT_EQ(SouthButtonCommandAt(r.D, nullptr, s, 1, cmd, sizeof cmd, &triangle), MV_NOT_OK);
}

/* ---- Enlarged characters and shape buttons ------------------------------ */

TEST(Big, TagsAndRows)
{
  int row = 0, rows = 0;
  EXPECT_EQ(GetRowAndRowCount("<big zi=中 row=2/3>", &row, &rows), MV_OK);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(rows, 3);
  for (const char *bad : {"<big zi=中 row=0/3>", "<big zi=中 row=4/3>", "<big zi=中 row=1/101>", "<big zi=中 row=x>",
                          "<big zi=中>"})
    EXPECT_EQ(GetRowAndRowCount(bad, &row, &rows), MV_NOT_OK) << bad;
  EXPECT_EQ(MatchBigTag("<big row=1/2>"), 0u);
  EXPECT_TRUE(IsTriangleButton(TriangleButtonString()));
}

/* A description store of four characters in the test's data folder: 口 a
** box filling the whole design square, 中 a box with a stroke through it, 一
** one level stroke, and the triangle button's character U+EFFF as the data
** build describes it. */
class BigStore : public ::testing::Test {
protected:
  std::string db;
  void SetUp() override
  {
    std::string dir = MvTestDir(std::string("big-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    db = dir + "/M4DB/zdl.mirvakbin";
    const char *zdl[] = {
        "<zdl uni='53E3'><stroke type='path' points='0,0 128,128' path='M0,0 L128,0 L128,128 L0,128 L0,0z'/></zdl>",
        "<zdl uni='4E2D'><stroke type='path' points='16,32 112,96' path='M0,0 L128,0 L128,128 L0,128 L0,0z'/>"
        "<stroke type='s' points='64,0 64,128'/></zdl>",
        "<zdl uni='4E00'><stroke type='h' points='0,64 128,64'/></zdl>",
        "<zdl uni='EFFF'><stroke type='path' points='0,0 128,128' path='M0,0 L0,128 L128,64z'/></zdl>"};
    BinZDL *store = LoadBinZdlFile(nullptr, nullptr, 0);
    for (const char *z : zdl) {
      Miaomiao *mm = NewEmptyMiaomiao();
      ASSERT_EQ(ConvertXmlStringToMiaomiao(z, mm), MV_OK);
      ASSERT_EQ(SaveMiaomiaoToBinZDL(mm, store), MV_OK);
      FreeMiaomiao(mm);
    }
    ASSERT_EQ(SaveBinZdlFilePath(store, db.c_str()), MV_OK);
    FreeBinZDL(store);
    ASSERT_EQ(ZZInitialize(), MV_OK);
    BigForgetRenderedCharacters();
    SetMirvakFontSettingHanzi('s');
  }
  void TearDown() override
  {
    BigForgetRenderedCharacters();
    ZZFinish();
    std::remove(db.c_str());
  }
  /* The first and last columns and rows with ink in a w x h surface. */
  static void InkBox(const TestSurface &ts, i32 w, i32 h, int box[4])
  {
    box[0] = box[1] = 1 << 20;
    box[2] = box[3] = -1;
    for (i32 y = 0; y < h; y++)
      for (i32 x = 0; x < w; x++)
        if (ts.At(x, y) != TestSurface::kWhite) {
          box[0] = std::min(box[0], (int)x);
          box[1] = std::min(box[1], (int)y);
          box[2] = std::max(box[2], (int)x);
          box[3] = std::max(box[3], (int)y);
        }
  }
};

TEST_F(BigStore, SlicesOfOneCharacterAreRenderedOnceAndDrawTheirThird)
{
  Row whole(90, 90, 90), r(90, 30, 30);
  DrawBig(whole.D, "<big zi=中 row=1/1>", 90); /* the whole character at the enlarged size */
  BigForgetRenderedCharacters();
  u32 before = BigRenderCount();
  for (int k = 1; k <= 3; k++) {
    std::string tag = "<big zi=中 row=" + std::to_string(k) + "/3>";
    r.D->x = r.D->y = 0;
    DrawBig(r.D, tag.c_str(), 90);
    if (k != 2) continue;
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 90; x++) ASSERT_EQ(r.ts.At(x, y), whole.ts.At(x, 30 + y)) << x << "," << y;
  }
  EXPECT_EQ(BigRenderCount() - before, 1u);
  int ink = 0; /* the middle third of 中 holds the box and the stroke through it */
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 90; x++) ink += r.ts.At(x, y) != TestSurface::kWhite;
  EXPECT_GT(ink, 90);
}

TEST_F(BigStore, TheCharacterFillsItsOwnSquareFromTheMargin)
{
  /* three quarters of the width (even) at a margin of half the rest, in
  ** both directions, whatever the row height; a full-box character inks
  ** exactly its square */
  struct {
    const char *tag;
    MVXYi width, rowhi;
    int box[4]; /* ink: left, top, right, bottom */
  } cases[] = {
      {"<big zi=口 row=1/3>", 90, 30, {11, 11, 78, 29}},
      {"<big zi=口 row=3/3>", 90, 30, {11, 0, 78, 18}},
      {"<big zi=口 row=1/1>", 40, 48, {5, 5, 34, 34}}, /* at the margin, not centred in the row */
  };
  for (char setting : {'s', 'p'}) {
    SetMirvakFontSettingHanzi(setting);
    for (auto &c : cases) {
      Row r(c.width, c.rowhi, c.rowhi);
      DrawBig(r.D, c.tag, c.width);
      int box[4];
      InkBox(r.ts, c.width, c.rowhi, box);
      for (int i = 0; i < 4; i++) EXPECT_EQ(box[i], c.box[i]) << setting << " " << c.tag << " " << i;
    }
  }
  /* plain strokes are as thick as the square and the stroke count say: a
  ** pen of a twelfth of the 68-pixel square (5) for one stroke, where a
  ** character cell's pen at this row height is 2 */
  SetMirvakFontSettingHanzi('p');
  Row one(90, 90, 90);
  DrawBig(one.D, "<big zi=一 row=1/1>", 90);
  int line[4];
  InkBox(one.ts, 90, 90, line);
  EXPECT_GE(line[3] - line[1] + 1, 4);
  EXPECT_LE(line[3] - line[1] + 1, 6);
  /* a character without a description is not drawn */
  Row r(40, 40, 40);
  DrawBig(r.D, "<big zi=木 row=1/1>", 40);
  int box[4];
  InkBox(r.ts, 40, 40, box);
  EXPECT_EQ(box[2], -1);
}

TEST_F(BigStore, AButtonWithoutAShapeIsItsOwnCharacterFromTheStore)
{
  /* with plain strokes a button without a shape is the character U+EFFF,
  ** drawn from its description: a triangle pointing right, ink from top to
  ** bottom at its left edge and only around the middle row at its tip */
  EXPECT_EQ(TriangleButtonFigure(-1), 0xEFFFu);
  SetMirvakFontSettingHanzi('p');
  Row r(40, 30, 30);
  DrawTriangleButton(r.D, 27, nullptr);
  int box[4];
  InkBox(r.ts, 27, 30, box);
  ASSERT_GE(box[2], 0) << "nothing drawn";
  auto columnInk = [&](int x) {
    int n = 0;
    for (int y = 0; y < 30; y++) n += r.ts.At(x, y) != TestSurface::kWhite;
    return n;
  };
  EXPECT_GT(columnInk(box[0] + 1), 3 * columnInk(box[2] - 1)) << box[0] << ".." << box[2];
  EXPECT_GT(box[2] - box[0], 10);
  SetMirvakFontSettingHanzi('f');
}

TEST(Big, ATriangleButtonDrawnAsACharacterIsTheTriangle)
{
  /* with plain strokes and on a printer a button is drawn as a character; a
  ** button without a shape, while no store describes its character U+EFFF,
  ** is the right-pointing triangle, never a missing character's box */
  for (bool printer : {false, true}) {
    SetMirvakFontSettingHanzi(printer ? 's' : 'p');
    Row plain(40, 30, 30), triangle(40, 30, 30);
    plain.D->isPrinter = printer;
    triangle.D->isPrinter = printer;
    DrawTriangleButton(plain.D, 27, nullptr);
    DrawTriangleButton(triangle.D, 27, "<wow shape=3>");
    int differ = 0, ink = 0;
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 27; x++) {
        differ += plain.ts.At(x, y) != triangle.ts.At(x, y);
        ink += plain.ts.At(x, y) != TestSurface::kWhite;
      }
    EXPECT_GT(ink, 0) << (printer ? "printer" : "plain strokes");
    EXPECT_EQ(differ, 0) << (printer ? "printer" : "plain strokes");
  }
  SetMirvakFontSettingHanzi('f');
}

TEST(Big, EveryShapeButtonShowsInkEvenWhenTiny)
{
  for (int shape = 0; shape <= 9; shape++) {
    for (MVXYi rowhi : {8, 30}) {
      Row r(40, 40, rowhi);
      std::string tag = "<wow shape=" + std::to_string(shape) + ">";
      MVXYi wid = rowhi == 8 ? 7 : 27;
      DrawTriangleButton(r.D, wid, tag.c_str());
      u32 fill = plat_rgb_from_colorref(TitlebarColor()[0]);
      int ink = 0;
      for (int y = 0; y < rowhi; y++)
        for (int x = 0; x < wid; x++) ink += r.ts.At(x, y) != TestSurface::kWhite;
      EXPECT_GT(ink, 0) << "shape " << shape << " rowhi " << rowhi;
      (void)fill;
      EXPECT_TRUE(r.ts.GuardIntact());
    }
  }
}

} // namespace
