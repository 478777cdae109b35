/*
** Tests of the document Wenjian: reading by lines, characters, variants and
** tags, growth of endless lists, and the writers with WjPrintF.
*/
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "dict/ch_dict.h"
#include "text/ch_w.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

namespace {

class DocTest : public ::testing::Test {
protected:
  Wenjian *w = nullptr;
  std::string log;
  MVBool Logged(const char *text) { return MvTestReadFile(log).find(text) != std::string::npos; }
  void SetUp() override
  {
    std::string dir = MvTestDir(std::string("doc-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    /* reports go to an error log of this test's own */
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    log = MvTestUseStateFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_PATH | CORE_FRESH | CORE_STORE), MV_OK);
    w = WjTemp();
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override
  {
    WjSetUsageCalls(UUAppend, UUIsTopless); /* the program's own, as plugged in */
    plat_fault_set(PLAT_FAULT_WRITE, 0);
    WjFree(w);
    EXPECT_EQ(BlwckPinnedCount(), 0);
    BlwckFinish();
  }
  std::string All(Wenjian *d = nullptr)
  {
    d = d ? d : w;
    WjPos keep = WjGetPos(d);
    std::string s((size_t)WjNBytes(d) + 1, '\0');
    WjGoToTop(d);
    s.resize((size_t)TwxtRead(WjText(d), s.data(), WjNBytes(d), WjNBytes(d) + 1));
    WjSetPos(d, keep);
    return s;
  }
};

/* Whoever watches the documents hears each announced change once, with
** its document, however often it registered; nothing is announced for no
** document or no change. */
static std::vector<std::pair<Wenjian *, u32>> heard;
static void Hear(Wenjian *d, u32 changes) { heard.push_back({d, changes}); }

TEST_F(DocTest, ChangesReachTheirWatchersOnce)
{
  heard.clear();
  ASSERT_EQ(WjWatchChanges(Hear), MV_OK);
  ASSERT_EQ(WjWatchChanges(Hear), MV_OK);
  EXPECT_EQ(WjWatchChanges(nullptr), MV_NOT_OK);
  WjAnnounceChange(w, WJ_CHANGED_ROWS | WJ_CHANGED_SAVED);
  WjAnnounceChange(nullptr, WJ_CHANGED_ROWS);
  WjAnnounceChange(w, 0);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, w);
  EXPECT_EQ(heard[0].second, WJ_CHANGED_ROWS | WJ_CHANGED_SAVED);
}

TEST_F(DocTest, TitleIsCutOnACharacterBoundary)
{
  WjSetTitle(w, std::string(150, 'x').c_str());
  EXPECT_EQ(strlen(WjTitle(w)), 101u);
  EXPECT_EQ(WjTitleIsChanged(w, MV_ASK), 1);
  std::string t = std::string(99, 'y') + "\xE4\xB8\xAD" + "zz"; /* the 101st byte is inside the character */
  WjSetTitle(w, t.c_str());
  EXPECT_EQ(std::string(WjTitle(w)), std::string(99, 'y'));
  WjSetTitle(w, nullptr);
  EXPECT_EQ(std::string(WjTitle(w)), std::string(99, 'y'));
  EXPECT_EQ(WjSetTitlePrintF(w, "%d items", 12), 8);
  EXPECT_STREQ(WjTitle(w), "12 items");
}

TEST_F(DocTest, LineMotion)
{
  WjAppendStr(w, "ab\ncd\nef");
  WjSetPos(w, 4); /* middle of "cd" */
  EXPECT_EQ(WjUpLine(w), MV_OK);
  EXPECT_EQ(WjGetPos(w), 3);
  EXPECT_EQ(WjUpLine(w), MV_OK); /* from a line's start to the previous line's */
  EXPECT_EQ(WjGetPos(w), 0);
  EXPECT_EQ(WjUpLine(w), MV_NOT_OK);
  WjSetPos(w, 1);
  EXPECT_EQ(WjUpLine(w), MV_OK);
  EXPECT_EQ(WjGetPos(w), 0);
  EXPECT_EQ(WjDownLine(w), MV_OK);
  EXPECT_EQ(WjGetPos(w), 3);
  EXPECT_EQ(WjDownLine(w), MV_OK);
  EXPECT_EQ(WjGetPos(w), 6);
  EXPECT_EQ(WjDownLine(w), MV_NOT_OK); /* the last line, no usage */
  EXPECT_EQ(WjGetPos(w), 6);
  EXPECT_EQ(WjLineCount(w), 2u);
}

TEST_F(DocTest, ReadingLines)
{
  WjAppendStr(w, "\nabcdefghijklmnopqrst\nabcdefgh\xC3\xA9xyz");
  WjGoToTop(w);
  char buf[10];
  EXPECT_EQ(WjReadChompLineAndMove(w, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(WjReadLine(w, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "abcdefghi");
  EXPECT_EQ(WjGetPos(w), 1);
  WjSetPos(w, 22);
  EXPECT_EQ(WjReadLineAndMove(w, buf, sizeof buf), 8); /* the ninth byte starts a character */
  EXPECT_STREQ(buf, "abcdefgh");
  EXPECT_EQ(WjGetPos(w), 30); /* the cut bytes are read next time */
  EXPECT_EQ(WjReadLineAndMove(w, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "\xC3\xA9xyz");
  EXPECT_EQ(WjReadChompLineAndMove(w, buf, sizeof buf), 0);
  char big[64];
  WjSetPos(w, 1);
  EXPECT_EQ(WjReadLine(w, big, sizeof big), 21);
  EXPECT_EQ(WjReadChompLine(w, big, sizeof big), 20);
  EXPECT_EQ(WjGetPos(w), 1);
  /* damaged text with no whole character to cut back to is still read on */
  WjWipe(w);
  WjAppendStr(w, (std::string(12, '\x80') + "\nok\n").c_str());
  WjGoToTop(w);
  EXPECT_EQ(WjReadChompLineAndMove(w, buf, sizeof buf), 9);
  EXPECT_EQ(WjReadChompLineAndMove(w, buf, sizeof buf), 4);
  EXPECT_EQ(WjReadChompLineAndMove(w, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "ok");
}

TEST_F(DocTest, CharactersAndVariants)
{
  WjAppendZinVar(w, 'A', 3);
  WjAppendStr(w, "AB");
  WjAppendZinVar(w, 0x4E2D, 0);
  WjGoToTop(w);
  ZiNum z;
  VarSel v;
  EXPECT_EQ(WjGetZinVar(w, &z, &v), (ZiNum)'A');
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(WjGetZinVar(w, &z, &v), (ZiNum)'A');
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(WjGetPos(w), 6); /* before "B" */
  EXPECT_EQ(WjNZinVarSoFar(w), 4u);
  EXPECT_EQ(WjCountZinVarInstances(w, 'A', 3), 1u);
  EXPECT_EQ(WjCountZinInstances(w, 'A'), 2u);
  EXPECT_TRUE(WjEndsInZin(w, 0x4E2D));
  EXPECT_FALSE(WjEndsInNewline(w));
  EXPECT_TRUE(WjPosIsPrecededByZin(w, 6, 'A'));
  EXPECT_FALSE(WjPosIsPrecededByZin(w, 5, 'A'));
  EXPECT_FALSE(WjPosIsPrecededByNewline(w, 0));
  int len = 0;
  WjSetPos(w, 7);
  EXPECT_EQ(WjGetZinLen(w, &len), 0x4E2Du);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(WjGetZinLen(w, &len), ZI_NONE);
  EXPECT_EQ(len, 0);
}

TEST_F(DocTest, FindsTags)
{
  WjAppendStr(w, "a<b<c>d");
  WjGoToTop(w);
  char buf[32];
  WjPos s = 0, e = 0;
  EXPECT_EQ(WjGetTag(w, buf, sizeof buf, &s, &e), 3);
  EXPECT_STREQ(buf, "<c>");
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 6);
  EXPECT_EQ(WjGetTag(w, buf, sizeof buf, &s, &e), 0);
  /* a tag of bufSize-1 bytes is skipped, one of bufSize-2 is taken */
  WjWipe(w);
  WjAppendStr(w, "<1234567> <123456>");
  WjGoToTop(w);
  EXPECT_EQ(WjGetTag(w, buf, 10, &s, &e), 8);
  EXPECT_STREQ(buf, "<123456>");
  EXPECT_EQ(s, 10);
}

TEST_F(DocTest, SearchesByLine)
{
  WjAppendStr(w, "\n12 twelve\nabc first\n7 seven\nabd\n");
  EXPECT_EQ(WjGoToStrIndex(w, "abd"), 29);
  EXPECT_EQ(WjGetPos(w), 29);
  EXPECT_EQ(WjGoToStrIndex(w, "zzz"), WJPOS_NONE);
  EXPECT_EQ(WjGoToStrInt(w, "7"), 21);
  EXPECT_EQ(WjGoToStrInt(w, "012"), 1);
  EXPECT_EQ(WjGoToStrInt(w, "99"), WJPOS_NONE);
}

TEST_F(DocTest, AnchorsAndTagAttributes)
{
  WjAppendStr(w, "<p>x</p>\n<a href='y'>y</a><A ID=\"sec2\">two</a>\n<a name='sec2x'/><a name=\"sec2\" id='z'>"
                 "<div class='note' id=n1>");
  EXPECT_EQ(WjGoToAnchor(w, "sec2"), 26); /* by id: that tag has no name */
  WjPos p0, p1;
  EXPECT_EQ(WjGetHighlightRange(w, &p0, &p1), 0);
  EXPECT_EQ(p0, 26);
  EXPECT_EQ(WjGoToAnchor(w, "z"), WJPOS_NONE); /* id counts only without a name */
  EXPECT_EQ(WjGoToAnchor(w, "sec"), WJPOS_NONE);
  EXPECT_EQ(WjGoToTagAttVal(w, "tag='div' att='class' val='note'"), 86);
  EXPECT_EQ(WjGoToTagAttVal(w, "tag='DIV' att='id' val='n1'"), 86);
  EXPECT_EQ(WjGoToTagAttVal(w, "tag='div' att='class' val='not'"), WJPOS_NONE);
  EXPECT_EQ(WjGoToTagAttVal(w, "tag='div' att='class'"), WJPOS_NONE);
  EXPECT_EQ(WjGoToTagAttVal(w, ("tag='div' att='class' val='" + std::string(32, 'v') + "'").c_str()), WJPOS_NONE);
}

TEST_F(DocTest, LinesIntoExtensibleStrings)
{
  WjAppendStr(w, (std::string(700, 'x') + "\nshort\n").c_str());
  WjGoToTop(w);
  ExtenStr es;
  InitializeExtenStr(&es);
  EXPECT_EQ(WjReadLineExS(w, &es), 701);
  EXPECT_EQ(es.n, 1024u);
  EXPECT_EQ(WjGetPos(w), 0);
  WjSetPos(w, 701);
  EXPECT_EQ(WjReadLineExS(w, &es), 6);
  EXPECT_STREQ(es.s, "short\n");
  /* a line longer than the string can hold stops at its limit, on a whole character */
  WjWipe(w);
  std::string huge;
  while (huge.size() < 70000) huge += "\xE4\xB8\xAD";
  WjAppendStr(w, huge.c_str());
  WjGoToTop(w);
  int n = WjReadLineExS(w, &es);
  EXPECT_LT(n, 64000);
  EXPECT_GT(n, 63990);
  EXPECT_EQ(n % 3, 0);
  FreeExtenStr(&es);
}

TEST_F(DocTest, MessageListsGatherLines)
{
  MessageList m = {nullptr, 17}; /* a stale count */
  EXPECT_EQ(MessageListAppend(nullptr, "x"), MV_OK);
  EXPECT_EQ(MessageListAppend(&m, "first"), MV_OK);
  EXPECT_EQ(m.count, 1u);
  EXPECT_EQ(MessageListPrintF(&m, "%d more", 2), MV_OK);
  EXPECT_EQ(m.count, 2u);
  EXPECT_EQ(All(m.w), "first\n2 more\n");
  WjFree(m.w);
}

/* A fake window usage that appends numbered lines, up to a limit. */
int chunksLeft;
int emptyAnswers;
MVStatus
FakeAppend(Wenjian *d)
{
  if (emptyAnswers > 0) { /* claims success, adds nothing */
    emptyAnswers--;
    return MV_OK;
  }
  if (chunksLeft <= 0) return MV_NOT_OK;
  chunksLeft--;
  WjPos keep = WjGetPos(d);
  for (int i = 0; i < 10; i++) WjPrintF("N", d, "line %d", i);
  WjSetPos(d, keep);
  return MV_OK;
}
MVBool
FakeTopless(Wenjian *)
{
  return 0;
}

TEST_F(DocTest, EndlessListsGrowOnDemand)
{
  EXPECT_EQ(WjSetPos(w, 5), MV_NOT_OK); /* a plain document does not grow */
  Wenjian *list = WjNew(nullptr, (UUsage *)&chunksLeft);
  ASSERT_NE(list, nullptr);
  WjSetUsageCalls(FakeAppend, FakeTopless);
  chunksLeft = 5;
  EXPECT_EQ(WjSetPos(list, 150), MV_OK);
  EXPECT_EQ(chunksLeft, 2); /* three chunks of 70 bytes */
  char buf[32];
  WjSetPos(list, WjNBytes(list));
  EXPECT_EQ(WjReadChompLineAndMove(list, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "line 0");
  WjGoToBottom(list);
  EXPECT_EQ(chunksLeft, 0);
  EXPECT_EQ(WjNBytes(list), 350);
  EXPECT_EQ(WjDownLine(list), MV_NOT_OK);
  /* a usage that says it appended but adds nothing does not hang the loops */
  emptyAnswers = 1000000;
  EXPECT_EQ(WjSetPos(list, 100000), MV_NOT_OK);
  WjGoToBottom(list);
  EXPECT_EQ(WjGetZin(list), ZI_NONE);
  EXPECT_GT(emptyAnswers, 1000000 - 10);
  emptyAnswers = 0;
  WjFree(list);
}

Wenjian *freed[4];
int nFreed;
void
RememberFreed(Wenjian *d)
{
  EXPECT_EQ(d->ready, MV_READY); /* told while still whole */
  freed[nFreed++ % 4] = d;
}

TEST_F(DocTest, FreeingTellsTheRegisteredHooks)
{
  ASSERT_EQ(WjFreeingHookRegister(RememberFreed), MV_OK);
  ASSERT_EQ(WjFreeingHookRegister(RememberFreed), MV_OK); /* once only */
  Wenjian *d = WjTemp();
  int before = nFreed;
  WjFree(d);
  EXPECT_EQ(nFreed, before + 1);
  EXPECT_EQ(freed[before % 4], d);
  Wenjian *none = nullptr;
  WjFreeAndNullify(&none);
  Wenjian *e = WjTemp();
  WjFreeAndNullify(&e);
  EXPECT_EQ(e, nullptr);
}

TEST_F(DocTest, FlagsAndInvalidRecords)
{
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  EXPECT_FALSE(WjNeedsToBeSaved(w)); /* empty */
  WjAppendStr(w, "x");
  EXPECT_TRUE(WjNeedsToBeSaved(w));
  EXPECT_EQ(WjAnyChangedSinceAutorecoverySave(MV_ASK), 1);
  WjIsDiscardable(w, MV_SET_TRUE);
  EXPECT_FALSE(WjNeedsToBeSaved(w));
  EXPECT_EQ(WjCodesAreRevealed(nullptr, MV_SET_TRUE), 0);
  Wenjian bogus;
  memset(&bogus, 0, sizeof bogus);
  EXPECT_EQ(WjInsert(&bogus, "a", 1), MV_ERR_BOGUS_STRUCT);
  EXPECT_EQ(WjChomp(nullptr), MV_ERR_BOGUS_STRUCT);
  EXPECT_STREQ(WjTitle(&bogus), "");
  EXPECT_EQ(WjPrintF("N", &bogus, "x"), 0);
}

TEST_F(DocTest, PrintFModes)
{
  EXPECT_EQ(WjPrintF("N", w, "%s", ""), 0);
  EXPECT_EQ(WjNBytes(w), 0);
  EXPECT_EQ(WjPrintF("x", w, "odd"), 3); /* reported, then as "N" */
  EXPECT_EQ(All(), "odd\n");
  EXPECT_TRUE(Logged("Unexpected argument in WjPrintF"));
  WjWipe(w);
  WjAppendStr(w, "b\n");
  WjGoToTop(w);
  EXPECT_EQ(WjPrintF("I", w, "%c", 'a'), 1);
  EXPECT_EQ(All(), "a\nb\n");
  EXPECT_EQ(WjGetPos(w), 0);
  WjWipe(w);
  WjAppendStr(w, "abc\nd");
  WjSetPos(w, 1);
  EXPECT_EQ(WjPrintF("R", w, "X"), 1);
  EXPECT_EQ(All(), "aX\nd");
  EXPECT_EQ(WjGetPos(w), 1);
  EXPECT_EQ(WjPrintF("i", w, "%d", 42), 2);
  EXPECT_EQ(WjGetPos(w), 3);
  EXPECT_EQ(WjPrintF("n", w, "-"), 1);
  EXPECT_EQ(All(), "a42-\nX\nd");
  EXPECT_EQ(WjPrintF("a", w, "!"), 1);
  EXPECT_EQ(WjGetPos(w), WjNBytes(w));
  EXPECT_EQ(WjNLinesSoFar(w), 1u); /* "n"; a wipe starts the count again */
  /* every formatted byte is written in every mode, a NUL as a space */
  for (const char *mode : {"a", "i", "I", "n", "N"}) {
    WjWipe(w);
    EXPECT_EQ(WjPrintF(mode, w, "a%cb", 0), 3) << mode;
    EXPECT_EQ(All().substr(0, 3), "a b") << mode;
  }
  /* an overlong result is cut at a whole character */
  WjWipe(w);
  std::string big = "a" + std::string(1000, '\0');
  for (int i = 0; i < 1000; i++) big.replace(1 + 3 * (size_t)i, 3, "\xE4\xB8\xAD");
  big.resize(1 + 3000);
  EXPECT_EQ(WjPrintF("a", w, "%s", big.c_str()), 2998);
  EXPECT_TRUE(WjEndsInZin(w, 0x4E2D));
}

TEST_F(DocTest, NewlineHousekeeping)
{
  WjAppendWithNewline(w, nullptr);
  EXPECT_EQ(All(), "\n");
  WjWipe(w);
  WjAppendStr(w, "q");
  WjGoToTop(w);
  WjAppendWithNewline(w, nullptr); /* at the cursor, which is not moved to the end */
  EXPECT_EQ(All(), "\nq");
  WjWipe(w);
  WjAppendStr(w, "\n\n\n");
  EXPECT_EQ(WjMakeSureEndsInExactlyOneNewline(w), MV_OK);
  EXPECT_EQ(All(), "");
  WjAppendStr(w, "a\n\n");
  WjMakeSureEndsInExactlyOneNewline(w);
  EXPECT_EQ(All(), "a\n");
  WjAppendStr(w, "b");
  WjMakeSureEndsInNewline(w);
  WjAppendHorizontalRule(w);
  EXPECT_EQ(All(), "a\nb\n<hr/>\n");
  WjWipe(w);
  WjAppendStr(w, "\n\nx\n\n\ny\n\n");
  WjRemoveAllEmptyLines(w);
  EXPECT_EQ(All(), "x\ny\n");
  WjSetPos(w, 2);
  EXPECT_EQ(WjDeleteLine(w), MV_OK);
  EXPECT_EQ(All(), "x\n");
  WjAppendStr(w, "last");
  WjSetPos(w, 2);
  EXPECT_EQ(WjDeleteLine(w), MV_OK); /* no newline: to the end */
  EXPECT_EQ(All(), "x\n");
  EXPECT_EQ(WjDeleteLine(w), MV_NOT_OK);
  EXPECT_EQ(WjDelete(w, 1), MV_NOT_OK); /* at the end */
  EXPECT_TRUE(Logged("TwxtDelete bad count"));
  EXPECT_EQ(All(), "x\n");
}

TEST_F(DocTest, SortedLinesAndSets)
{
  for (const char *s : {"pear", "apple", "zoo", "mango"}) WjInsertSortedLine(w, s);
  EXPECT_EQ(All(), "apple\nmango\npear\nzoo\n");
  WjWipe(w);
  WjAppendStr(w, "a\nc");
  WjInsertSortedLine(w, "b");
  WjInsertSortedLine(w, "d"); /* after a last line without a newline */
  EXPECT_EQ(All(), "a\nb\nc\nd\n");
  /* a line longer than the part compared is passed whole, never split */
  WjWipe(w);
  std::string longLine = std::string(2999, 'a') + "zz";
  WjAppendStr(w, (longLine + "\nc\n").c_str());
  WjInsertSortedLine(w, "b");
  EXPECT_TRUE(All() == longLine + "\nb\nc\n");
  Wenjian *set = WjTemp();
  EXPECT_FALSE(WjZinVarExists(set, 0x4E2D, 2, 1));
  EXPECT_TRUE(WjZinVarExists(set, 0x4E2D, 2, 1));
  EXPECT_FALSE(WjZinVarExists(set, 0x4E00, 0, 1));
  EXPECT_FALSE(WjZinVarExists(set, 0x4E2D, 0, 1));
  EXPECT_FALSE(WjZinVarExists(set, 0xD800, 0, 1));
  EXPECT_FALSE(WjZinVarExists(set, ZI_NONE, 0, 1));
  Wenjian *want = WjTemp();
  WjAppendZinVar(want, 0x4E00, 0);
  WjAppendZinVar(want, 0x4E2D, 0);
  WjAppendZinVar(want, 0x4E2D, 2);
  EXPECT_TRUE(WjTextsAreSame(set, want));
  WjFree(want);
  WjFree(set);
}

TEST_F(DocTest, CopyJoinAndCompare)
{
  std::string a(20000, 'a'), b(9000, 'b');
  Wenjian *tmp = WjTemp();
  WjAppendStr(tmp, a.c_str());
  WjAppendStr(w, b.c_str());
  WjSetPos(w, 10);
  ASSERT_EQ(WjConcatenate(tmp, w), MV_OK);
  EXPECT_EQ(All(), a + b);
  EXPECT_EQ(WjGetPos(w), 20010);
  Wenjian *c = WjTemp();
  EXPECT_EQ(WjCopyAll(c, w), MV_OK);
  EXPECT_TRUE(WjTextsAreSame(c, w));
  WjSetPos(w, 5);
  WjWipe(c);
  EXPECT_EQ(WjCopyPortion(c, w, 30000), MV_ERR_EOF);
  EXPECT_EQ(WjConcatenate(c, c), MV_NOT_OK);
  WjWipe(c);
  WjWipe(w);
  WjAppendStr(c, "caf\xC3\xA9");
  WjAppendStr(w, "cafe\xCC\x81");
  MVBool same = 0;
  EXPECT_FALSE(WjTextsAreSame(c, w));
  EXPECT_EQ(WjCheckTextSameWhenNFC(c, w, &same), MV_OK);
  EXPECT_TRUE(same);
  WjAppendStr(w, "!");
  EXPECT_EQ(WjCheckTextSameWhenNFC(c, w, &same), MV_OK);
  EXPECT_FALSE(same);
  WjFree(c);
}

TEST_F(DocTest, SelectionIsLegalised)
{
  WjAppendStr(w, "a\xE4\xB8\xAD" "b");
  WjSetHighlightRangeAndLegalizeUTF8(w, 2, 3);
  WjPos p0, p1;
  EXPECT_EQ(WjGetHighlightRange(w, &p0, &p1), 0);
  EXPECT_EQ(p0, 1);
  WjSetHighlightRangeAndLegalizeUTF8(w, 0, 3);
  EXPECT_EQ(WjGetHighlightRange(w, &p0, &p1), 1);
  EXPECT_EQ(WjLegalizeUTF8Position(w, 99), 5);
  WjHighlightEnd(w);
  EXPECT_EQ(WjGetHighlightRange(w, &p0, &p1), 0);
  EXPECT_EQ(p0, 5);
}

TEST_F(DocTest, FailingStoreWriteIsReportedAndLosesNothing)
{
  std::string a(20000, 'a');
  ASSERT_EQ(WjAppendStr(w, a.c_str()), MV_OK);
  plat_fault_set(PLAT_FAULT_WRITE, 1); /* the next new block cannot be written */
  std::string more(9000, 'm');
  EXPECT_NE(WjAppendStr(w, more.c_str()), MV_OK);
  plat_fault_set(PLAT_FAULT_WRITE, 0);
  EXPECT_TRUE(Logged("SorryDiskFull\n3335\n"));
  std::string have = All();
  EXPECT_EQ(have.substr(0, a.size()), a); /* what was there stays */
  EXPECT_EQ(have.size(), (size_t)WjNBytes(w));
  EXPECT_EQ(WjAppendStr(w, "z"), MV_OK);
  EXPECT_TRUE(WjEndsInZin(w, 'z'));
}


} // namespace
