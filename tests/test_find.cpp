/* Find, Find Again, Replace and Replace All in documents (text/ch_find). */
#include <gtest/gtest.h>

#include <string>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "dict/ch_dict.h"
#include "dict/ch_uses.h"
#include "shell/ch_prog.h"
#include "text/ch_find.h"
#include "text/ch_undo.h"
#include "windows_testutil.h"

namespace {

class Find : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    CfgOptionSearchRegex(MV_SET_FALSE);
    CfgOptionSearchInclusive(MV_SET_FALSE);
    CfgOptionQuiet(MV_SET_FALSE);
    ProgressRunInline(MV_SET_FALSE);
    SearchReplaceUndo();
  }
  void TearDown() override
  {
    UndoResetForTests(); /* its text lives in this test's block store */
    WindowsTest::TearDown();
  }
  /* A document in a window, editable, with the selection at s..e. */
  Wenjian *Doc(const std::string &text, WjPos s = 0, WjPos e = -1)
  {
    Vindo *v = Open(0, "");
    Wenjian *w = VVWenjian(v);
    WjAppend(w, text.data(), (WjPos)text.size());
    WjEditingIsEnabled(w, MV_SET_TRUE);
    WjSetHighlightRange(w, s, e < 0 ? s : e);
    return w;
  }
  static std::string Text(Wenjian *w)
  {
    std::string s;
    WjGoToTop(w);
    for (int c; (c = WjGetUTF8Byte(w)) >= 0;) s += (char)c;
    return s;
  }
  static std::pair<WjPos, WjPos> Sel(Wenjian *w)
  {
    WjPos s, e;
    WjGetHighlightRange(w, &s, &e);
    return {s, e};
  }
  static std::string LastBox()
  {
    char text[2000] = "";
    plat_headless_last_box(text, sizeof text);
    return text;
  }
};

/* Plain and regular-expression finds from a selection, as a table. */
TEST_F(Find, FindAgainSelectsTheMatch)
{
  struct {
    const char *text, *pattern;
    MVBool inclusive;
    WjPos from, start, end; /* -1: not found */
  } cases[] = {
      {"aaab", "aab", 0, 0, 1, 4},                  /* the fallback keeps "aa" */
      {"abababc", "ababc", 0, 0, 2, 7},
      {"ABC xyz", "XYZ", 1, 0, 4, 7},               /* inclusive: capital = small */
      {"ABC xyz", "XYZ", 0, 0, -1, -1},             /* exact code points only */
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "\xE6\x96\x87", 0, 0, 3, 6},
      {"ax\nx", "re=^x", 0, 1, 3, 4},               /* "^" only at true line starts */
      {"one two", "re=t(w)o", 0, 0, 4, 7},
      {"ab\n\ncd", "re=^$", 0, 1, 3, 3},            /* an empty line */
  };
  for (auto &c : cases) {
    CfgOptionSearchInclusive(c.inclusive ? MV_SET_TRUE : MV_SET_FALSE);
    Wenjian *w = Doc(c.text, c.from);
    ASSERT_EQ(SetSearchString(c.pattern), MV_OK);
    plat_headless_script_answer(PLAT_ID_CANCEL); /* no wrapping */
    MVStatus st = SearchAgain(nullptr, w);
    if (c.start < 0) {
      EXPECT_NE(st, MV_OK) << c.text << " " << c.pattern;
      continue;
    }
    EXPECT_EQ(st, MV_OK) << c.text << " " << c.pattern;
    EXPECT_EQ(Sel(w), std::make_pair(c.start, c.end)) << c.text << " " << c.pattern;
  }
}

TEST_F(Find, FindAgainWrapsOnceAndBeepsAtTheEndFromTheTop)
{
  Wenjian *w = Doc("x..x..", 4);
  SetSearchString("x");
  plat_headless_script_answer(PLAT_ID_OK);
  EXPECT_EQ(SearchAgain(nullptr, w), MV_OK);
  EXPECT_EQ(Sel(w), std::make_pair(0, 1));
  /* refused wrap */
  WjSetHighlightRange(w, 4, 4);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(SearchAgain(nullptr, w), MV_ERR_CANCELED);
  /* from offset 0 the end beeps without asking */
  Wenjian *z = Doc("abc", 0);
  SetSearchString("q");
  int beeps = plat_headless_beeps();
  plat_headless_script_answer(PLAT_ID_OK); /* would wrap if asked */
  EXPECT_EQ(SearchAgain(nullptr, z), MV_NOT_OK);
  EXPECT_EQ(plat_headless_beeps(), beeps + 1);
  EXPECT_EQ(Sel(z), std::make_pair(0, 0));
}

TEST_F(Find, SearchStringOfTheFullBufferIsRefused)
{
  std::string s(1023, 'a');
  EXPECT_EQ(SetSearchString(s.c_str()), MV_OK);
  EXPECT_EQ(SetSearchString(SearchString()), MV_OK);
  s += 'a';
  EXPECT_EQ(SetSearchString(s.c_str()), MV_ERROR);
  EXPECT_EQ(strlen(SearchString()), 1023u);
}

/* Replace with $-groups: a swap, a "$" before a letter, a group that
** captured nothing. */
TEST_F(Find, ReplaceExpandsGroups)
{
  struct {
    const char *text, *pattern, *rep, *result;
  } cases[] = {
      {"ab cd", "re=(\\w+) (\\w+)", "$2-$1", "cd-ab"},
      {"ab", "re=a", "$x", "$xb"},
      {"abz", "re=a(x)?b", "$1", "z"},
      {"ab", "re=b", "[$0$10]", "a[$00]"},  /* "$0" is copied, an unset "$1" is nothing */
  };
  for (auto &c : cases) {
    Wenjian *w = Doc(c.text, 0);
    SetSearchString(c.pattern);
    strcpy(ReplacementString(), c.rep);
    ASSERT_EQ(SearchAgain(nullptr, w), MV_OK) << c.pattern;
    SearchReplace(w);
    EXPECT_EQ(Text(w), c.result) << c.pattern << " -> " << c.rep;
  }
}

TEST_F(Find, ReplaceAllCountsAndMovesOnAfterEmptyMatches)
{
  struct {
    const char *text, *pattern, *rep, *result;
    unsigned long count;
  } cases[] = {
      {"abc", "re=x*", "y", "yaybycy", 4},
      {"l1\nl2", "re=$", ";", "l1;\nl2;", 2},
      {"aXbXc", "X", "--", "a--b--c", 2},
      {"axb", "re=x*", "-", "-a--b-", 4},
  };
  for (auto &c : cases) {
    Wenjian *w = Doc(c.text, 0);
    SetSearchString(c.pattern);
    strcpy(ReplacementString(), c.rep);
    SearchRepAll(w);
    EXPECT_EQ(Text(w), c.result) << c.pattern;
    EXPECT_EQ(LastBox(), std::to_string(c.count) + " instance(s) replaced") << c.pattern;
  }
}

/* From mid-text with the wrap accepted every "a" is doubled exactly once:
** the second pass stops where the first began. */
TEST_F(Find, ReplaceAllAfterAWrapStopsAtItsStart)
{
  Wenjian *w = Doc("aXaYa", 2);
  SetSearchString("a");
  strcpy(ReplacementString(), "aa");
  plat_headless_script_answer(PLAT_ID_OK);
  SearchRepAll(w);
  EXPECT_EQ(Text(w), "aaXaaYaa");
  EXPECT_EQ(LastBox(), "3 instance(s) replaced");
  /* a selection from a match replaces that match too */
  Wenjian *r = Doc("xaxa", 1, 2);
  SetSearchString("re=a");
  strcpy(ReplacementString(), "b");
  plat_headless_script_answer(PLAT_ID_CANCEL);
  SearchRepAll(r);
  EXPECT_EQ(Text(r), "xbxb");
  /* nothing found: the selection is restored and the end beeps */
  Wenjian *n = Doc("xyz", 1, 2);
  SetSearchString("q");
  int beeps = plat_headless_beeps();
  plat_headless_script_answer(PLAT_ID_OK);
  SearchRepAll(n);
  EXPECT_EQ(Sel(n), std::make_pair(1, 2));
  EXPECT_EQ(plat_headless_beeps(), beeps + 1);
}

/* Up to 1,048,576 bytes the job runs inline; one byte more runs on the
** worker, behind a progress dialog. */
TEST_F(Find, LargeDocumentsAreSearchedOnTheWorker)
{
  for (WjPos size : {(WjPos)SEARCH_PROGRESS_BYTES, (WjPos)SEARCH_PROGRESS_BYTES + 1}) {
    std::string text((size_t)size, '.');
    for (size_t i = 63; i < text.size(); i += 64) text[i] = '\n';
    text[10] = text[size - 5] = 'b';
    Wenjian *w = Doc(text, 0);
    SetSearchString("b");
    strcpy(ReplacementString(), "c");
    SearchRepAll(w);
    EXPECT_EQ(FindLastJobRanOnWorker(), size > SEARCH_PROGRESS_BYTES) << size;
    EXPECT_EQ(LastBox(), "2 instance(s) replaced");
    std::string t = Text(w);
    EXPECT_EQ(t[10], 'c');
    EXPECT_EQ(t[(size_t)size - 5], 'c');
  }
}

TEST_F(Find, LongLinesAreSearchedInPiecesAtCharacterBoundaries)
{
  std::string line;
  for (int i = 0; i < 15000; i++) line += "\xE4\xB8\xAD"; /* 45,000 bytes, no newline */
  Wenjian *w = Doc(line + "needle\n", 0);
  SetSearchString("re=needle");
  ASSERT_EQ(SearchAgain(nullptr, w), MV_OK);
  EXPECT_EQ(Sel(w), std::make_pair((WjPos)45000, (WjPos)45006));
  EXPECT_FALSE(RegexErrorIsPending());
  /* "^" matches only the true start of the line, never a piece's */
  Wenjian *c = Doc(std::string(40000, 'x') + "\n", 0);
  SetSearchString("re=^x");
  EXPECT_EQ(SearchAgain(nullptr, c), MV_OK);
  WjSetHighlightRange(c, 1, 1);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_NE(SearchAgain(nullptr, c), MV_OK);
}

TEST_F(Find, BadPatternsAndRunawayPatternsAreReported)
{
  Wenjian *w = Doc("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", 0);
  SetSearchString("re=(");
  int beeps = plat_headless_beeps();
  EXPECT_EQ(SearchAgain(nullptr, w), MV_ERR_CANCELED);
  EXPECT_EQ(plat_headless_beeps(), beeps + 1); /* the regex warning's beep */
  ASSERT_TRUE(RegexErrorIsPending());
  OpenRegexErrorWindow();
  EXPECT_FALSE(RegexErrorIsPending());
  Wenjian *report = VVWenjian(VVCurrent());
  EXPECT_STREQ(WjTitle(report), "Regular Expression Error");
  std::string t = Text(report);
  EXPECT_EQ(t.rfind("Regular expression compilation error:\n", 0), 0u) << t;
  EXPECT_NE(t.find("Pattern: (\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("checkbox"), std::string::npos); /* the prefix, not the option */

  /* by the option: how to turn it off, with the toggle line */
  CfgOptionSearchRegex(MV_SET_TRUE);
  SetSearchString("<wow cmd='q'/>(");
  EXPECT_EQ(SearchAgain(nullptr, w), MV_ERR_CANCELED);
  OpenRegexErrorWindow();
  t = Text(VVWenjian(VVCurrent()));
  EXPECT_EQ(t.find("<wow cmd='q'"), std::string::npos) << t; /* the pattern is shown as text */
  EXPECT_NE(t.find("The \xE2\x80\x9CRegular expression\xE2\x80\x9D checkbox was checked"), std::string::npos) << t;
  EXPECT_NE(t.find("cmd='search re'/> Regular expression (toggle the "), std::string::npos) << t;

  /* runaway backtracking ends with an execution report */
  SetSearchString("re=(a+)+$");
  WjSetHighlightRange(w, 0, 0);
  EXPECT_EQ(SearchAgain(nullptr, w), MV_ERR_CANCELED);
  OpenRegexErrorWindow();
  t = Text(VVWenjian(VVCurrent()));
  EXPECT_EQ(t.rfind("Regular expression execution errror:\nPCRE_ERROR_", 0), 0u) << t;
  EXPECT_NE(MirRegexVersionString()[0], 0);
}

TEST_F(Find, CallsForOtherSubsystems)
{
  Wenjian *w = Doc("alpha beta\ngamma", 0);
  EXPECT_TRUE(WenjianHasString(w, "beta"));
  EXPECT_EQ(Sel(w), std::make_pair(6, 10));
  EXPECT_FALSE(WenjianHasString(w, "delta"));
  WjSetHighlightRange(w, 1, 2);
  EXPECT_TRUE(WenjianRegexMatch(w, "b\\w+", 6, 10));
  EXPECT_FALSE(WenjianRegexMatch(w, "b\\w+", 6, 9));
  EXPECT_EQ(Sel(w), std::make_pair(1, 2));
  Wenjian *r = Doc("a.b.c", 0);
  EXPECT_EQ(WenjianRegexReplace(r, "\\.", nullptr, 0), MV_OK);
  EXPECT_EQ(Text(r), "a\\.b\\.c");
  EXPECT_EQ(WenjianRegexReplace(r, "(\\w)\\\\", "<$1>", 2), MV_OK);
  EXPECT_EQ(Text(r), "a\\.<b>.c");
  EXPECT_STREQ(SearchString(), "re=(\\w)\\\\");
}

/* Every match replaced in a document that no window shows (the writers'
** scratch documents): each replacement lands at its own match, once. */
TEST_F(Find, RegexReplaceInAWindowlessDocument)
{
  struct {
    const char *text, *pattern, *replace;
    WjPos from;
    const char *want;
  } cases[] = {
      {"xaxbx", "x", "yyy", 0, "yyyayyybyyy"},       /* longer, at the start and the end */
      {"xxaxxbxx", "xx", "-", 0, "-a-b-"},           /* shorter */
      {"xaxbx", "x", "", 0, "ab"},                   /* nothing */
      {"abc", "", "-", 0, "-a-b-c-"},                /* an empty match, once at each place */
      {"ab\ncd", "^", "%", 0, "%ab\n%cd"},         /* at each line start */
      {"ab12cd3", "([a-z])([0-9])", "$2$1", 0, "a1b2c3d"},
      {"a.b.c", "\\.", nullptr, 2, "a.b\\.c"},   /* a backslash before each match from 2 on */
      {"\xE4\xB8\xAD" "1\xE5\x9B\xBD" "2", "[0-9]", "<>", 0, "\xE4\xB8\xAD<>\xE5\x9B\xBD<>"},
  };
  for (auto &c : cases) {
    Wenjian *w = WjTemp();
    ASSERT_NE(w, nullptr);
    WjAppend(w, c.text, (WjPos)strlen(c.text));
    EXPECT_EQ(WenjianRegexReplace(w, c.pattern, c.replace, c.from), MV_OK) << c.pattern;
    EXPECT_EQ(Text(w), c.want) << c.text << " / " << c.pattern;
    WjFree(w);
  }
}

TEST_F(Find, UndoForgetsTheGroups)
{
  Wenjian *w = Doc("ab ab", 0);
  SetSearchString("re=(a)b");
  strcpy(ReplacementString(), "[$1]");
  ASSERT_EQ(SearchAgain(nullptr, w), MV_OK);
  SearchReplace(w);
  EXPECT_EQ(Text(w), "[a] ab");
  ASSERT_EQ(DoUndo(WjText(w)), MV_OK);
  EXPECT_EQ(Text(w), "ab ab");
  /* a Replace without captured groups searches again at the selection */
  WjSetHighlightRange(w, 3, 5);
  SearchReplace(w);
  EXPECT_EQ(Text(w), "ab [a]");
}

/* An endless list grows as the search reads on, plain and by pattern. */
TEST_F(Find, EndlessListsGrowUnderTheSearch)
{
  UUInitialize();
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "10001", nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(UUIsTopless(w));
  for (const char *pattern : {"12345 ", "re=^12346 "}) {
    WjSetHighlightRange(w, 0, 0);
    SetSearchString(pattern);
    ASSERT_EQ(SearchAgain(nullptr, w), MV_OK) << pattern;
    WjPos s, e;
    WjGetHighlightRange(w, &s, &e);
    char line[200];
    WjSetPos(w, s);
    WjReadChompLine(w, line, sizeof line);
    EXPECT_EQ(std::string(line).substr(0, 6), std::string(pattern[0] == 'r' ? "12346 " : "12345 ")) << line;
  }
}

} // namespace
