/*
** Tests of the classic character flashcards: the file to the byte, opening
** with its checks and repairs, the piles through a whole cycle, holds,
** scores and the known-characters list.
*/
#include "base/ch_b.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "shell/ch_dilog.h"
#include "cards/ch_cards_int.h"
#include "cards/ch_flasp.h"
#include "cards/ch_learn.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "cards_testutil.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const i64 kNow = 1765500000; /* 2025-12-12T00:40:00Z */

const char *kEight = "一二三四五六七八";

class Learn : public CardsTest {
protected:
  std::string path;
  Wenjian *win = nullptr;
  static i64 FakeNow(void) { return kNow; }
  void SetUp() override
  {
    CardsTest::SetUp();
    MirvakTimeSetWallClock(FakeNow);
    MirvakRandSeed(33);
    SplashResetShufflePile();
    win = WjTemp();
    path = dir + "/Li.mirvakfc";
  }
  void TearDown() override
  {
    SplashClose();
    CloseOmitHanziWenjian();
    WjFree(win);
    CardsTest::TearDown();
  }
  std::string Text() { return CardsDocBytes(win); }
  /* A file of the eight characters, the first cycle begun. */
  void CreateWithEight(const char *name = "Li")
  {
    ASSERT_EQ(SplashCreateFile(win, name, "points", (dir + "/Li").c_str()), MV_OK);
    SplashAddNewCharactersDialogCallback(kEight);
    ASSERT_EQ(SplashHeader()->nAdded, 8);
    ASSERT_EQ(Splashomatic(win, "b"), MV_OK);
  }
  /* Reopens the file as the user does, answering the owner question. */
  MVStatus Reopen(int answer = PLAT_ID_YES)
  {
    SplashClose();
    if (answer != 0) plat_headless_script_answer(answer);
    return DoSplashcardFile(win, nullptr, path.c_str());
  }
  int PileOf(SplashRecNum n)
  {
    SplashRecNum v[64];
    for (int p = 0; p < 4; p++) {
      int k = SplashPileCards(p, v, 64);
      for (int i = 0; i < k; i++)
        if (v[i] == n) return p;
    }
    return -1;
  }
  void Patch(long at, const std::string &bytes)
  {
    std::string f = MvTestReadFile(path);
    f.replace((size_t)at, bytes.size(), bytes);
    MvTestWriteFile(path, f);
  }
};

TEST_F(Learn, NewFileIsExactlyTheEmptyLayout)
{
  /* a creation of the same name killed mid-write left its temporary: the
  ** next creation removes it */
  ASSERT_TRUE(MvTestLeaveKilledReplace(dir + "/Li.mirvakfc", "half a file"));
  ASSERT_EQ(plat_replace_leftovers((dir + "/Li.mirvakfc").c_str(), 0, nullptr, nullptr), 1);
  ASSERT_EQ(SplashCreateFile(win, "Li", "points", (dir + "/Li").c_str()), MV_OK);
  EXPECT_EQ(plat_replace_leftovers((dir + "/Li.mirvakfc").c_str(), 0, nullptr, nullptr), 0);
  std::string f = MvTestReadFile(path);
  ASSERT_EQ(f.size(), (size_t)SPLASH_NEW_FILE_SIZE) << "the extension is added";
  EXPECT_EQ(f.substr(0, 8), std::string("\x00\x00\x00\xFC" "LING", 8));
  EXPECT_EQ(f.substr(8, 3), std::string("Li\0", 3));
  EXPECT_EQ(f.substr(58, 7), std::string("points\0", 7));
  EXPECT_EQ((uc)f[126] << 24 | (uc)f[127] << 16 | (uc)f[128] << 8 | (uc)f[129], kNow) << "creation date";
  EXPECT_EQ((uc)f[178], 12) << "record size";
  EXPECT_EQ(f.substr(256, 8), std::string("\x00\x00\x01\xF8" "SOON", 8));
  EXPECT_EQ(f.substr(764, 8), std::string("\x00\x00\xA3\x50" "INDX", 8));
  EXPECT_EQ(f.substr(42576, 8), std::string("\x00\x00\x00\x04" "CARD", 8));
  EXPECT_NE(Text().find("Welcome to Flashcards!"), std::string::npos);
  EXPECT_EQ(SplashCreateFile(win, "Wang", "points", (dir + "/Wang").c_str()), MV_NOT_OK) << "one open file at a time";
  /* no temporary file is left beside it */
  SplashClose();
  EXPECT_EQ(MvTestReadFile(dir + "/Li.mirvakfc").size(), (size_t)SPLASH_NEW_FILE_SIZE);
}

TEST_F(Learn, FirstCycleAnsweredRightEndsWithScoreFourAndSpreadsTheCards)
{
  CreateWithEight();
  SplashHead *h = SplashHeader();
  EXPECT_EQ(h->nZi, 8);
  EXPECT_EQ(h->depth, 8) << "the first phase counts the eight cards";
  std::vector<int> leftTo;
  for (int guard = 0; guard < 64 && h->situation == 1; guard++) {
    int pile = h->pile;
    SplashRecNum top = h->pileTop[pile];
    if (pile == 0 || pile == 2) {
      ASSERT_NE(Text().find("splash my'/>"), std::string::npos) << Text();
      Splashomatic(win, "my");
      Splashomatic(win, "q");
    } else {
      Splashomatic(win, "y");
    }
    if (pile == 3) leftTo.push_back(PileOf(top));
  }
  ASSERT_EQ(h->situation, 0) << "the cycle ended";
  EXPECT_EQ(leftTo, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
  for (SplashRecNum n = 1; n <= 8; n++) {
    SplashRecord r;
    ASSERT_EQ(ReadSplashRecord(&r, n), MV_OK);
    EXPECT_EQ(r.score, 4);
    EXPECT_EQ(r.date, (u32)kNow);
  }
  EXPECT_EQ(SplashTotalScore(), 32u);
  EXPECT_NE(Text().find("Well done! You've finished 1 cycle, you've studied 8 characters, and you've earned 32 points."),
            std::string::npos)
      << Text();
  /* the file says the same after reopening */
  ASSERT_EQ(Reopen(), MV_OK);
  EXPECT_EQ(SplashTotalScore(), 32u);
}

TEST_F(Learn, RefusedFilesAreLeftAsTheyWere)
{
  ASSERT_EQ(SplashCreateFile(win, "Li", "points", (dir + "/Li").c_str()), MV_OK);
  SplashClose();
  struct {
    long at;
    std::string bytes, why;
  } cases[] = {
      {122, std::string("\x01", 1), "it needs a newer version of the program"},       /* versionNeeded 1 */
      {178, std::string("\x0B", 1), "its header is damaged (the size of a card)"},    /* recordSize 11 */
      {0, std::string("\x00\x00\x00\xB0", 4), "it does not begin as a flashcard file does"}, /* LING 176 */
      {764, std::string("\x00\x00\xA3\x4F", 4), "its index of characters is cut short"},
      {260, "CARD", "its cards come before its index"},
      {0, std::string(600, 'x'), "it does not begin as a flashcard file does"}, /* not one at all */
  };
  std::string good = MvTestReadFile(path);
  TemporarilySetWarnings(1); /* this test reads the warnings the user gets */
  for (auto &c : cases) {
    SCOPED_TRACE(c.why);
    MvTestWriteFile(path, good);
    Patch(c.at, c.bytes);
    std::string before = MvTestReadFile(path);
    /* named so, it goes to the flashcard reader, however damaged */
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FFAnalyze(f, path.c_str()), FF_SPLASH);
    fclose(f);
    EXPECT_NE(Reopen(0), MV_OK);
    EXPECT_EQ(SplashHeader(), nullptr);
    EXPECT_EQ(MvTestReadFile(path), before);
    std::string report = MvTestNextReport();
    EXPECT_EQ(report, "Unable to read flashcard file " + path + ": " + c.why);
  }
  /* a file that cannot be opened, and one that cannot be made */
  EXPECT_NE(DoSplashcardFile(win, nullptr, (dir + "/none.mirvakfc").c_str()), MV_OK);
  EXPECT_NE(MvTestNextReport().find("Flashcard file could not be opened\n" + dir + "/none.mirvakfc: No such file"),
            std::string::npos);
  EXPECT_NE(SplashCreateFile(win, "Li", "points", (dir + "/no/such/folder/Li").c_str()), MV_OK);
  EXPECT_NE(MvTestNextReport().find("Cannot create flashcard file"), std::string::npos);
}

TEST_F(Learn, LoopAndOrphanAreRepairedOnOpening)
{
  CreateWithEight("Anonymous");
  SplashHead *h = SplashHeader();
  SplashRecNum v[16];
  int n0 = SplashPileCards(0, v, 16);
  ASSERT_EQ(n0, 8);
  SplashClose();
  /* pile 1 begins at pile 0's third card: the two chains run into each
  ** other; the last card of pile 0 links back to its top (a loop), and
  ** one record is cut off from every pile (an orphan) */
  SplashRecNum last = v[7], orphan = v[6];
  auto be16 = [](SplashRecNum n) { return std::string{(char)(n >> 8), (char)(n & 0xFF)}; };
  Patch(134 + 2, be16(v[2]));
  Patch(42584 + (long)(last - 1) * 12 + 6, be16(v[0]));
  Patch(42584 + (long)(v[5] - 1) * 12 + 6, be16(last)); /* skips the orphan */
  Patch(177, std::string("\x07", 1));                  /* pile 7 */
  Patch(175, std::string("\x20", 1));                  /* nAdded 32 */
  Patch(772 + 2 * 5, be16(200));                       /* an index entry beyond the cards */
  (void)h;
  ASSERT_EQ(Reopen(0), MV_OK);
  EXPECT_EQ(LastBox(), "File has been repaired");
  h = SplashHeader();
  EXPECT_EQ(h->pile, 0);
  EXPECT_EQ(h->nAdded, 12);
  EXPECT_EQ(GetSplashRecNum(0x4E05), 0);
  int total = 0;
  for (int p = 0; p < 4; p++) total += SplashPileCards(p, v, 16);
  EXPECT_EQ(total, 8) << "every card in exactly one pile";
  EXPECT_GE(PileOf(orphan), 0);
  /* a second opening finds nothing to mend */
  plat_headless_script_answer(PLAT_ID_OK);
  DialogAck("-");
  ASSERT_EQ(Reopen(0), MV_OK);
  EXPECT_NE(LastBox(), "File has been repaired");
}

TEST_F(Learn, OwnerQuestionAndSecondFile)
{
  ASSERT_EQ(SplashCreateFile(win, "Li", "points", (dir + "/Li").c_str()), MV_OK);
  EXPECT_EQ(DoSplashcardFile(win, nullptr, path.c_str()), MV_NOT_OK) << "one classic file at a time";
  EXPECT_EQ(Reopen(PLAT_ID_NO), MV_NOT_OK);
  EXPECT_EQ(LastBox(), "This flashcard file is only for its owner,\nLi");
  EXPECT_EQ(SplashHeader(), nullptr);
}

TEST_F(Learn, LargerRecordSlotsKeepTheirExtraBytes)
{
  CreateWithEight();
  SplashClose();
  /* rewrite the file with 16-byte slots, the extra bytes 0xAB */
  std::string f = MvTestReadFile(path);
  std::string cards = f.substr(42584), wide;
  for (size_t i = 0; i < 8; i++) wide += cards.substr(12 * i, 12) + "\xAB\xAB\xAB\xAB";
  f = f.substr(0, 42584) + wide;
  f[178] = 16;
  f[42576 + 3] = (char)(4 + 16 * 8);
  MvTestWriteFile(path, f);
  ASSERT_EQ(Reopen(), MV_OK);
  Splashomatic(win, "my");
  std::string after = MvTestReadFile(path);
  ASSERT_EQ(after.size(), f.size());
  for (size_t i = 0; i < 8; i++) EXPECT_EQ(after.substr(42584 + 16 * i + 12, 4), "\xAB\xAB\xAB\xAB") << i;
  EXPECT_NE(after, f) << "the answer was written";
}

TEST_F(Learn, DepthOfAShortPileIsFilledFromTheNext)
{
  CreateWithEight();
  SplashHead *h = SplashHeader();
  /* move all but three cards of pile 0 to pile 1: the phase takes five back */
  SplashRecNum v[16];
  int n = SplashPileCards(0, v, 16);
  ASSERT_EQ(n, 8);
  h->pileTop[1] = v[3];
  h->pileTop[0] = v[0];
  SplashClose();
  Patch(134, std::string{(char)0, (char)v[0], (char)0, (char)v[3]});
  Patch(42584 + (long)(v[2] - 1) * 12 + 6, std::string("\x00\x00", 2));
  ASSERT_EQ(Reopen(), MV_OK);
  h = SplashHeader();
  ASSERT_EQ(SplashPileCards(0, v, 16), 3);
  FindDepth();
  EXPECT_EQ(h->depth, 8);
  EXPECT_EQ(SplashPileCards(0, v, 16), 8);
  EXPECT_EQ(SplashPileCards(1, v, 16), 0);
}

TEST_F(Learn, HoldScoreAndSoon)
{
  CreateWithEight();
  Wenjian *rec = WjTemp();
  Splashomatic(rec, "H一");
  EXPECT_EQ(LastBox(), "Too few characters to put any on hold") << "eight cards, none on hold";
  SplashAddNewCharactersDialogCallback("九");
  SplashHead *h = SplashHeader();
  /* the ninth joins at the next cycle; put it in directly for the test */
  ReallyAddNew();
  h->nAdded = 0;
  ASSERT_EQ(h->nZi, 9);
  Splashomatic(rec, "H一");
  EXPECT_NE(CardsDocBytes(rec).find("You have put 一 on hold"), std::string::npos) << CardsDocBytes(rec);
  EXPECT_EQ(PileOf(GetSplashRecNum(0x4E00)), -1);
  Splashomatic(rec, "H二");
  EXPECT_EQ(LastBox(), "Too few characters to put any on hold");
  Splashomatic(rec, "H一");
  EXPECT_GE(PileOf(GetSplashRecNum(0x4E00)), 0) << "off hold again";
  SplashEditScoreDialogCallback(rec, 0x4E00, "0");
  SplashEditScoreDialogCallback(rec, 0x4E00, "101");
  EXPECT_EQ(SplashTotalScore(), 0u) << "0 and 101 change nothing";
  SplashEditScoreDialogCallback(rec, 0x4E00, "42");
  EXPECT_EQ(SplashTotalScore(), 42u);
  EXPECT_NE(CardsDocBytes(rec).find("Li: your score for 一 is 42 points."), std::string::npos);
  EXPECT_NE(CardsDocBytes(rec).find("一 was the 1st character added"), std::string::npos);
  Splashomatic(rec, "z 龙");
  ASSERT_EQ(FillStudyInfo(rec, 0x9F99, 0), MV_OK);
  EXPECT_NE(CardsDocBytes(rec).find("龙 is in your 'soon' list."), std::string::npos);
  Splashomatic(rec, "zap龙");
  ASSERT_EQ(FillStudyInfo(rec, 0x9F99, 0), MV_OK);
  EXPECT_NE(CardsDocBytes(rec).find("study 龙 soon"), std::string::npos);
  WjFree(rec);
}

/* Characters to add that cannot be written, the file unable to grow (a full
** disk; here a cap on the file's size, in a child process), are kept for the
** next cycle instead of being dropped, with one box saying so; the cards
** already there and the file stay sound, and the next cycle with room adds
** them. */
TEST_F(Learn, CharactersThatCannotBeAddedWaitForTheNextCycle)
{
  CreateWithEight();
  SplashAddNewCharactersDialogCallback("九十");
  ASSERT_EQ(SplashHeader()->nAdded, 2);
  auto run = [&] {
    struct rlimit lim;
    getrlimit(RLIMIT_FSIZE, &lim);
    struct rlimit capped = {(rlim_t)MvTestReadFile(path).size(), lim.rlim_max};
    signal(SIGXFSZ, SIG_IGN); /* a write past the cap fails instead of ending the process */
    if (setrlimit(RLIMIT_FSIZE, &capped) != 0) return 9;
    Splashomatic(win, "b");
    std::string box = LastBox();
    if (SplashHeader()->nZi != 8 || SplashHeader()->nAdded != 2 || box.find("could not be added") == std::string::npos) {
      fprintf(stderr, "nZi %d nAdded %d box: %s\n", (int)SplashHeader()->nZi, (int)SplashHeader()->nAdded, box.c_str());
      return 1;
    }
    if (Reopen() != MV_OK || SplashHeader()->nZi != 8 || SplashHeader()->nAdded != 2) return 2;
    setrlimit(RLIMIT_FSIZE, &lim);
    Splashomatic(win, "b");
    if (SplashHeader()->nZi != 10 || SplashHeader()->nAdded != 0 || GetSplashRecNum(0x4E5D) == 0) return 3;
    return 0;
  };
  EXPECT_EXIT({ fflush(nullptr); _exit(run()); }, ::testing::ExitedWithCode(0), "");
}

TEST_F(Learn, ScorePageBandsAndLists)
{
  CreateWithEight();
  SplashEditScoreDialogCallback(nullptr, 0x4E00, "100");
  SplashEditScoreDialogCallback(nullptr, 0x4E8C, "15");
  SplashClose();
  /* a damaged score of 200 in the third record */
  Patch(42584 + 2 * 12 + 8, std::string("\xC8", 1));
  ASSERT_EQ(Reopen(), MV_OK);
  SplashScore();
  std::string t = Text();
  EXPECT_NE(t.find("2 characters in range 91 to 100 points"), std::string::npos) << t;
  EXPECT_NE(t.find("1 character in range 11 to 20 points"), std::string::npos) << t;
  Wenjian *list = WjTemp();
  AppendSplashListCat(list, "1");
  EXPECT_NE(CardsDocBytes(list).find("1 character in range 11 to 20 points; total 15 points"), std::string::npos)
      << CardsDocBytes(list);
  WjFree(list);
}

TEST_F(Learn, OrdinalEndings)
{
  CreateWithEight();
  SplashAddNewCharactersDialogCallback("九十口日月木水火土金人大");
  Splashomatic(win, "x");
  EXPECT_EQ(SplashHeader()->nAdded, 0);
  SplashAddNewCharactersDialogCallback("九十口日月木水火土金人大山");
  EXPECT_EQ(SplashHeader()->nAdded, 12) << "the 13th is ignored";
  ReallyAddNew();
  Wenjian *rec = WjTemp();
  struct {
    ZiNum zin;
    const char *line;
  } cases[] = {{0x571F, "土 was the 17th"}, {0x91D1, "金 was the 18th"}, {0x53E3, "口 was the 11th"},
               {0x65E5, "日 was the 12th"}, {0x6708, "月 was the 13th"}, {0x4E8C, "二 was the 2nd"}};
  for (auto &c : cases) {
    ASSERT_EQ(FillStudyInfo(rec, c.zin, 0), MV_OK);
    EXPECT_NE(CardsDocBytes(rec).find(c.line), std::string::npos) << c.line;
  }
  WjFree(rec);
}

TEST_F(Learn, KnownCharacters)
{
  const ZiNum ni = 0x4F60, hao = 0x597D;
  LoadOmitHanziWenjian();
  EXPECT_FALSE(StudiedAllBefore(&ni, 1)) << "no list, no classic window";
  MvTestWriteFile(dir + "/Text/known-hanzi.mirvak", "你 我\n");
  LoadOmitHanziWenjian();
  EXPECT_TRUE(StudiedAllBefore(&ni, 1));
  ZiNum both[2] = {ni, hao};
  EXPECT_FALSE(StudiedAllBefore(both, 2));
  CreateWithEight();
  ZiNum yi = 0x4E00;
  EXPECT_TRUE(StudiedAllBefore(&yi, 1)) << "the open classic file answers";
  EXPECT_FALSE(StudiedAllBefore(&ni, 1));
}

} // namespace

namespace {

TEST_F(Learn, SuggestionsComeFromTheUnihanList)
{
  std::string input = "# comment\nU+4E09\tkGradeLevel\t1\nU+4E00\tkGradeLevel\t1\nU+5927\tkFrequency\t1\n"
                      "U+4E01\tkFrequency\t2\nU+20000\tkGradeLevel\t1\nU+4E01\tkDefinition\tx\n";
  std::string list = dir + "/Text/newhanzi.mirvak";
  MvTestRunResult r = MvTestRunTool({"mknewhanzi", list}, input);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text = MvTestReadFile(list);
  EXPECT_NE(text.find("\nGrade 1\n一三\n\nFrequency 1\n大\n\nFrequency 2\n丁\n"), std::string::npos) << text;
  ASSERT_EQ(SplashCreateFile(win, "Li", "points", (dir + "/Li").c_str()), MV_OK);
  SplashAddNewCharactersDialogCallback("三");
  EXPECT_NE(Text().find("Here are some characters you might like to learn:\n一大丁\n"), std::string::npos) << Text();
}

TEST_F(Learn, KeysRunTheClassicButtons)
{
  CreateWithEight();
  EXPECT_EQ(HandleSplashKey('x'), MV_NOT_OK);
  SplashRecNum top = SplashHeader()->pileTop[0];
  std::string t = Text();
  size_t my = t.find("splash my'/>");
  ASSERT_NE(my, std::string::npos) << t;
  MVKey right = (MVKey)t[my + 12], wrong = right == '1' ? '2' : '1';
  int before = plat_headless_beeps();
  EXPECT_EQ(HandleSplashKey(wrong), MV_OK);
  EXPECT_EQ(plat_headless_beeps(), before + 1);
  EXPECT_EQ(SplashHeader()->flags & 1, 1) << "a wrong pick is remembered";
  EXPECT_EQ(HandleSplashKey(right), MV_OK);
  SplashRecord r;
  ASSERT_EQ(ReadSplashRecord(&r, top), MV_OK);
  EXPECT_EQ(r.score, 0) << "counted wrong";
  EXPECT_EQ(PileOf(top), 0) << "asked again in this phase";
  EXPECT_EQ(SplashHeader()->flags & 1, 0);
  EXPECT_EQ(HandleSplashKey(' '), MV_OK) << "space continues";
}

} // namespace
