/*
** Tests of studying a flexible flashcard stack headless: opening, answers
** and where cards go back, multiple choice, character cards by phase, the
** card forms and the word list, saving.
*/
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "cards/ch_cards_int.h"
#include "cards/ch_flasp.h"
#include "cards/ch_flax.h"
#include "dict/ch_dict.h"
#include "text/ch_edit.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "cards_testutil.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {


std::string
Card(const std::string &type, const std::string &q, const std::string &recent = "", int score = 0,
     const std::string &extra = "")
{
  return "<card type='" + type + "'>\n\t<question>" + q + "</question>\n" + extra + "\t<history score='" +
         std::to_string(score) + "' trials='0' recent='" + recent +
         "'>\n\t\t<event when='2020-01-01T00:00:00Z' what='create'/>\n\t</history>\n</card>\n";
}

class Flasp : public CardsTest {
protected:
  std::string path;
  UUsage *use = nullptr;
  Wenjian *win = nullptr;
  MirvakFlashInfo *info = nullptr;
  void SetUp() override
  {
    CardsTest::SetUp();
    CfgOptionMfxAutoSave(MV_SET_TRUE);
    SetMirvakNewlineFormatName("x"); /* saved stacks then match the stack document byte for byte */
    use = UUNew();
    win = WjNew(nullptr, use);
    UUChangeNum(win, UU_FLASH_MFX); /* a window showing a stack */
    path = dir + "/words.mirvakfx";
  }
  void TearDown() override
  {
    FlaspRelease(win);
    WjSetUse(win, nullptr);
    UUFree(use);
    WjFree(win);
    SetMirvakNewlineFormatName("w");
    CardsTest::TearDown();
  }
  MVStatus Open(const std::string &cards, const std::string &owner = "Anonymous")
  {
    MvTestWriteFile(path, "<?xml version='1.0'?>\n<stack owner='" + owner + "' reward='points'>\n" + cards +
                              "</stack>\n");
    MVStatus st = DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb"));
    info = FlaspInfo(win);
    return st;
  }
  std::string Screen() { return CardsDocBytes(win); }
  std::string Stack() { return CardsDocBytes(info->xmlW); }
  /* The questions in stack order. */
  std::vector<std::string> Order()
  {
    std::vector<std::string> v;
    std::string s = Stack();
    for (size_t at = 0; (at = s.find("<question>", at)) != std::string::npos;) {
      at += 10;
      v.push_back(s.substr(at, s.find("</question>", at) - at));
    }
    return v;
  }
};

TEST_F(Flasp, AnswerAddsOneEventWithTheTimeAndKeepsOlderOnes)
{
  ASSERT_EQ(Open(Card("qa", "a<b", "", 0, "\t<answer>x</answer>\n") + Card("qa", "2") + Card("qa", "3")), MV_NOT_OK)
      << "a raw '<' is a parse error";
  ASSERT_EQ(Open(Card("qa", "<![CDATA[a<b & c]]>", "", 0, "\t<answer>x</answer>\n") + Card("qa", "2") + Card("qa", "3")),
            MV_OK);
  EXPECT_NE(Screen().find("<wow cmd='mfx a'/>continue:spacebar\na<b & c\n"), std::string::npos) << Screen();
  ExtendedFlashomatic(win, "mfx a");
  EXPECT_NE(Screen().find("a<b & c\nx\n"), std::string::npos) << Screen();
  ExtendedFlashomatic(win, "mfx y");
  std::string s = Stack();
  size_t card = s.find("<![CDATA[a<b & c]]>");
  ASSERT_NE(card, std::string::npos) << s;
  EXPECT_NE(s.find("<history score='1' trials='1' recent='y'>\n\t\t<event when='2020-01-01T00:00:00Z' what='create'/>\n"
                   "\t\t<event when='2025-12-12T17:20:00Z' what='y'/>\n\t</history>",
                   card),
            std::string::npos)
      << s;
  EXPECT_EQ(Order(), (std::vector<std::string>{"2", "3", "<![CDATA[a<b & c]]>"}));
  EXPECT_EQ(MvTestReadFile(path), s) << "saved at once with auto-save on";
  EXPECT_EQ(info->totalScore, 1u);
  EXPECT_EQ(info->cardScoreCount[1], 1u);
}

TEST_F(Flasp, TruncatedStackOpensNothingAndKeepsTheFile)
{
  std::string text = "<stack>\n" + Card("qa", "1") + "<card type='qa'>\n\t<question>tr";
  MvTestWriteFile(path, text);
  FlaxClearLastMessages();
  EXPECT_EQ(DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")), MV_NOT_OK);
  EXPECT_NE(std::string(FlaxLastMessages()).find("XML parse error at line "), std::string::npos);
  EXPECT_EQ(FlaspInfo(win), nullptr);
  EXPECT_EQ(MvTestReadFile(path), text);
}

/* A stack saved with CR LF line ends (the Windows newline option) reads back
** as the same stack: its line ends do not grow a CR at each save, and the
** cards stay readable after answers saved over and over. */
TEST_F(Flasp, CrLfStackKeepsItsLineEndsAcrossSaves)
{
  std::string crlf;
  for (char c : "<?xml version='1.0'?>\n<stack owner='Anonymous' reward='points'>\n" +
                    Card("qa", "1", "", 0, "\t<answer>one</answer>\n") + Card("qa", "2", "", 0, "\t<answer>two</answer>\n") +
                    Card("qa", "3", "", 0, "\t<answer>three</answer>\n") + "</stack>\n")
    if (c == '\n') crlf += "\r\n";
    else if (c) crlf += c;
  MvTestWriteFile(path, crlf);
  SetMirvakNewlineFormatName("w");
  for (int round = 0; round < 3; round++) {
    FlaspRelease(win);
    ASSERT_EQ(DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")), MV_OK) << round;
    info = FlaspInfo(win);
    EXPECT_EQ(Stack().find('\r'), std::string::npos) << "round " << round;
    ExtendedFlashomatic(win, "mfx a");
    ExtendedFlashomatic(win, "mfx y");
    std::string saved = MvTestReadFile(path);
    EXPECT_EQ(saved.find("\r\r"), std::string::npos) << "round " << round;
    EXPECT_EQ(info->cardCount, 3u);
  }
  EXPECT_EQ(info->totalScore, 3u) << "each answer found its card";
}

TEST_F(Flasp, AnsweredCardGoesBackByItsLastLetters)
{
  struct {
    const char *before;
    const char *answer;
    int index; /* the card's place afterwards, 9 = the back */
  } cases[] = {
      {"", "n", 2}, {"n", "y", 4}, {"ny", "y", 8}, {"", "y", 9}, {"y", "y", 9}, {"yy", "y", 9}, {"yny", "n", 2},
      {"nyy", "y", 9},
  };
  for (auto &c : cases) {
    std::string cards = Card("qa", "Q", c.before, 0, "\t<answer>A</answer>\n");
    for (int i = 1; i < 10; i++) cards += Card("qa", std::to_string(i), "", 0, "\t<answer>A</answer>\n");
    ASSERT_EQ(Open(cards), MV_OK);
    ExtendedFlashomatic(win, c.answer);
    std::vector<std::string> order = Order();
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(order[(size_t)c.index], "Q") << c.before << " + " << c.answer;
  }
}

TEST_F(Flasp, FiftiethAnswerKeepsFortyOneLetters)
{
  std::string recent(49, 'n');
  recent[9] = 'y';
  ASSERT_EQ(Open(Card("qa", "Q", recent, 0, "\t<answer>A</answer>\n") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  ExtendedFlashomatic(win, "y");
  std::string s = Stack();
  std::string expect = "y" + std::string(39, 'n') + "y";
  EXPECT_NE(s.find("recent='" + expect + "'"), std::string::npos) << s;
}

TEST_F(Flasp, WrongChoiceBeepsAndTheRightOneRecordsN)
{
  std::string menu = "\t<menu>\n\t\t<right>yes</right>\n\t\t<wrong>no</wrong>\n\t</menu>\n";
  ASSERT_EQ(Open(Card("mc", "Pick", "", 0, menu) + Card("qa", "2") + Card("qa", "3")), MV_OK);
  EXPECT_NE(Screen().find("<wow cmd='mfx mn'/>"), std::string::npos) << Screen();
  int beeps = plat_headless_beeps();
  ExtendedFlashomatic(win, "mfx mn");
  EXPECT_EQ(plat_headless_beeps(), beeps + 1);
  EXPECT_EQ(Order()[0], "Pick") << "the question stays";
  ExtendedFlashomatic(win, "mfx my");
  std::string s = Stack();
  EXPECT_NE(s.find("recent='n'"), std::string::npos) << s;
  EXPECT_NE(s.find("<right>yes</right>"), std::string::npos) << "the choices are kept";
}

TEST_F(Flasp, ScoreThreeCharacterCardIsAskedInPhaseFourThenPhaseOne)
{
  ASSERT_EQ(Open(Card("d", "一", "", 3) + Card("qa", "2", "", 0, "\t<answer>A</answer>\n") +
                 Card("qa", "3", "", 0, "\t<answer>A</answer>\n")),
            MV_OK);
  EXPECT_NE(Screen().find("<wow cmd='mfx e一4'/>continue:spacebar"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("Write the character"), std::string::npos);
  ExtendedFlashomatic(win, "e一4");
  EXPECT_NE(Screen().find("<wow cmd='mfx yz一'/>yes:y  <wow cmd='mfx nz一'/>no:n  ...Did you remember 一?"),
            std::string::npos)
      << Screen();
  ExtendedFlashomatic(win, "yz一");
  /* the two other cards answered right go to the back: the character is first again */
  ExtendedFlashomatic(win, "y");
  ExtendedFlashomatic(win, "y");
  ASSERT_EQ(Order()[0], "一");
  EXPECT_NE(Stack().find("score='4'"), std::string::npos);
  EXPECT_EQ(Screen().find("mfx e一"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("<wow cmd='mfx my'/>"), std::string::npos) << "phase 1 asks for a choice:\n" << Screen();
}

TEST_F(Flasp, WordListSkipsBlankLines)
{
  ASSERT_EQ(Open(""), MV_OK);
  EXPECT_NE(Screen().find("This stack is empty."), std::string::npos);
  ExtendedFlashomatic(win, "fa");
  ExtendedFlashomatic(win, "dd");
  std::string form = Screen();
  size_t at = form.find("value='WORD LIST: '/>");
  ASSERT_NE(at, std::string::npos) << form;
  form.insert(at + 21, "apple\n\n \npear");
  CardsDocSetText(win, form);
  ExtendedFlashomatic(win, "ov");
  EXPECT_EQ(info->cardCount, 2u);
  EXPECT_EQ(Order(), (std::vector<std::string>{"pear", "apple"}));
  EXPECT_EQ(info->cardScoreCount[0], 2u);
}

TEST_F(Flasp, EditedScoreZeroIsStoredAsZero)
{
  ASSERT_EQ(Open(Card("qa", "Q", "yyy", 3, "\t<answer>A</answer>\n") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  EXPECT_EQ(info->totalScore, 3u);
  ExtendedFlashomatic(win, "fe");
  std::string form = Screen();
  size_t at = form.find("value='SCORE: '/>3");
  ASSERT_NE(at, std::string::npos) << form;
  form.replace(at + 17, 1, "0");
  CardsDocSetText(win, form);
  ExtendedFlashomatic(win, "or");
  std::string s = Stack();
  EXPECT_NE(s.find("<history score='0' trials='0' recent='yyy'>"), std::string::npos) << s;
  EXPECT_NE(s.find("what='edit'/>"), std::string::npos);
  EXPECT_EQ(info->totalScore, 0u);
  EXPECT_EQ(info->cardScoreCount[3], 0u);
  EXPECT_EQ(info->cardScoreCount[0], 3u);
}

TEST_F(Flasp, FormChecksAndAddedCardIsCurrent)
{
  ASSERT_EQ(Open(Card("qa", "1") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  ExtendedFlashomatic(win, "dm");
  std::string form = Screen();
  size_t q = form.find("value='QUESTION: '/>");
  form.insert(q + 20, "Which?");
  size_t r = form.find("value='RIGHT ANSWER: '/>");
  form.insert(r + 24, "this");
  CardsDocSetText(win, form);
  plat_headless_script_answer(PLAT_ID_OK);
  ExtendedFlashomatic(win, "or");
  EXPECT_EQ(LastBox(), "At least one wrong answer needs to be filled in.");
  EXPECT_EQ(info->cardCount, 3u);
  form = Screen();
  size_t wr = form.find("value='WRONG ANSWER: '/>");
  form.insert(wr + 24, "that <!-- endflashform --> & more");
  CardsDocSetText(win, form);
  ExtendedFlashomatic(win, "or");
  EXPECT_EQ(info->cardCount, 4u);
  EXPECT_EQ(Order()[0], "Which?");
  EXPECT_NE(Stack().find("<wrong><![CDATA[that  & more]]></wrong>\n\t\t<wrong></wrong>"), std::string::npos) << Stack();
}

/* "save and add another card of same type" twice in a row: each new form is
** of the kind first chosen, and every card typed is stored with it. */
TEST_F(Flasp, SameTypeAgainKeepsTheKindOfCard)
{
  ASSERT_EQ(Open(Card("qa", "1") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  ExtendedFlashomatic(win, "dq");
  for (const char *q : {"Q4", "Q5", "Q6"}) {
    std::string form = Screen();
    ASSERT_NE(form.find("value='ANSWER: '/>"), std::string::npos) << "a question-and-answer form: " << form;
    form.insert(form.find("value='ANSWER: '/>") + 18, std::string("A") + (q + 1));
    form.insert(form.find("value='QUESTION: '/>") + 20, q);
    CardsDocSetText(win, form);
    ASSERT_EQ(ExtendedFlashomatic(win, strcmp(q, "Q6") == 0 ? "or" : "ot"), MV_OK) << q;
  }
  EXPECT_EQ(info->cardCount, 6u);
  std::string stack = Stack();
  for (const char *q : {"Q4", "Q5", "Q6"})
    EXPECT_NE(stack.find(std::string("<card type='qa'>\n\t<question>") + q), std::string::npos) << q << "\n" << stack;
}

TEST_F(Flasp, FailedSaveKeepsTheOldFileAndTheChangedMark)
{
  ASSERT_EQ(Open(Card("qa", "1") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  std::string before = MvTestReadFile(path);
  plat_fault_set(PLAT_FAULT_RENAME, 1);
  ExtendedFlashomatic(win, "y");
  EXPECT_EQ(MvTestReadFile(path), before);
  EXPECT_TRUE(WjHasUnsavedChanges(win, MV_ASK));
  EXPECT_EQ(FlaspSave(win, 0, 0), MV_OK);
  EXPECT_FALSE(WjHasUnsavedChanges(win, MV_ASK));
  EXPECT_EQ(MvTestReadFile(path), Stack());
}

/* A Save As cancelled in the file chooser, or one whose write fails, leaves
** the stack as it was: an unchanged stack stays unchanged (no star, no
** question on closing), a changed one stays changed. */
TEST_F(Flasp, CancelledSaveAsKeepsTheChangedMarkAsItWas)
{
  ASSERT_EQ(Open(Card("qa", "1") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  std::string before = MvTestReadFile(path);
  ASSERT_FALSE(WjHasUnsavedChanges(win, MV_ASK));
  plat_headless_script_file(0, nullptr, 0);
  EXPECT_NE(SaveChanges(win, 1), MV_OK);
  EXPECT_FALSE(WjHasUnsavedChanges(win, MV_ASK)) << "a cancelled Save As marked an unchanged stack";
  /* nor does a Save As whose write fails: the stack's file still holds it */
  plat_headless_script_file(1, (dir + "/copy.mirvakfx").c_str(), 0);
  plat_fault_set(PLAT_FAULT_RENAME, 1);
  EXPECT_NE(SaveChanges(win, 1), MV_OK);
  plat_fault_set(PLAT_FAULT_RENAME, 0);
  EXPECT_FALSE(WjHasUnsavedChanges(win, MV_ASK)) << "a failed Save As marked an unchanged stack";
  CfgOptionMfxAutoSave(MV_SET_FALSE);
  ExtendedFlashomatic(win, "y");
  ASSERT_TRUE(WjHasUnsavedChanges(win, MV_ASK));
  plat_headless_script_file(0, nullptr, 0);
  EXPECT_NE(SaveChanges(win, 1), MV_OK);
  EXPECT_TRUE(WjHasUnsavedChanges(win, MV_ASK));
  EXPECT_EQ(MvTestReadFile(path), before);
}

TEST_F(Flasp, OwnerIsAskedAndSanitised)
{
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(Open(Card("qa", "1"), "Li"), MV_NOT_OK);
  EXPECT_EQ(LastBox(), "This flashcard file is only for its owner,\nLi");
  plat_headless_script_answer(PLAT_ID_YES);
  ASSERT_EQ(Open(Card("qa", "1"), "Li"), MV_OK);
  FlaspOwnerNameDialogCallback(win, "a&b''");
  EXPECT_NE(MvTestReadFile(path).find("<stack owner='a-b--' reward='points'>\n<card type='qa'>"), std::string::npos)
      << MvTestReadFile(path);
}

TEST_F(Flasp, Utf16FileOpens)
{
  std::string utf8 = "<stack>\n" + Card("qa", "你好") + "</stack>\n";
  std::string u16 = "\xFF\xFE";
  Wenjian *tmp = CardsDocFromString(utf8);
  WjGoToTop(tmp);
  for (ZiNum z; (z = WjGetZin(tmp)) != ZI_NONE;) {
    u16 += (char)(z & 0xFF);
    u16 += (char)(z >> 8);
  }
  WjFree(tmp);
  MvTestWriteFile(path, u16);
  ASSERT_EQ(DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")), MV_OK);
  info = FlaspInfo(win);
  EXPECT_EQ(Order(), (std::vector<std::string>{"你好"}));
}

TEST_F(Flasp, KeysRunTheButtonsShown)
{
  std::string menu = "\t<menu>\n\t\t<right>yes</right>\n\t</menu>\n";
  ASSERT_EQ(Open(Card("qa", "Q", "", 0, "\t<answer>A</answer>\n") + Card("mc", "Pick", "", 0, menu) + Card("qa", "3")),
            MV_OK);
  EXPECT_EQ(HandleExtendedFlashKey(win, 'x'), MV_NOT_OK);
  EXPECT_EQ(HandleExtendedFlashKey(win, ' '), MV_OK);
  EXPECT_NE(Screen().find("Did you answer correctly?"), std::string::npos) << "space shows the answer";
  EXPECT_EQ(HandleExtendedFlashKey(win, 'N'), MV_OK);
  EXPECT_NE(Stack().find("recent='n'"), std::string::npos);
  ASSERT_EQ(Order()[0], "Pick");
  EXPECT_EQ(HandleExtendedFlashKey(win, '2'), MV_NOT_OK) << "one choice only";
  EXPECT_EQ(HandleExtendedFlashKey(win, '1'), MV_OK);
  EXPECT_EQ(Order().back(), "Pick") << "a right first answer goes to the back";
}

TEST_F(Flasp, FormGuardsKeepTypingInsideTheFields)
{
  ASSERT_EQ(Open(Card("qa", "1") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  ExtendedFlashomatic(win, "dq");
  std::string form = Screen();
  WjPos q = (WjPos)form.find("value='QUESTION: '/>") + 20, a = (WjPos)form.find("value='ANSWER: '/>") + 18;
  struct {
    WjPos at;
    MVKey key;
    bool ok;
  } cases[] = {{q, 8, false}, {q, 127, false}, {q, 'x', true}, {a, 8, false}, {a, 'x', true}};
  for (auto &c : cases) {
    WjSetHighlightRange(win, c.at, c.at);
    EXPECT_EQ(OkayEditMFX(win, c.key) == MV_OK, c.ok) << c.at << " " << c.key;
  }
  /* outside every field: Backspace refused, a letter moves into the first field */
  WjSetHighlightRange(win, 3, 3);
  EXPECT_EQ(OkayEditMFX(win, 8), MV_NOT_OK);
  EXPECT_EQ(OkayEditMFX(win, 'x'), MV_OK);
  WjPos p0, p1;
  WjGetHighlightRange(win, &p0, &p1);
  EXPECT_EQ(p0, q);
  ASSERT_EQ(DoFormTabMFX(win), MV_OK);
  WjGetHighlightRange(win, &p0, &p1);
  EXPECT_EQ(p0, a) << "TAB goes on to the answer field";
  ASSERT_EQ(DoFormTabMFX(win), MV_OK);
  WjGetHighlightRange(win, &p0, &p1);
  EXPECT_EQ(p0, q) << "and back to the first";
}

/* Every form opens with the insertion point at the end of its first line:
** after the first line of the first field's text, so that typing goes on
** from it and TAB selects the next field; the word list's right after its
** tag. */
TEST_F(Flasp, FormsOpenWithTheInsertionPointAtTheEndOfTheFirstLine)
{
  const std::string menu = "\t<menu>\n\t\t<right>r</right>\n\t\t<wrong>w</wrong>\n\t</menu>\n";
  struct {
    std::string first;    /* the current card */
    const char *cmds;     /* the commands that open the form, one letter pair each */
    const char *label;    /* its first field */
    const char *before;   /* the field's text before the insertion point */
    const char *next;     /* the field TAB then selects (null: the first again) */
  } cases[] = {
      {Card("qa", "4 (four)\nline two", "", 0, "\t<answer>si</answer>\n"), "fe", "QUESTION: ", "4 (four)", "ANSWER: "},
      {Card("d", "word"), "fe", "WORD: ", "word", "SCORE: "},
      {Card("mc", "pick", "", 0, menu), "fe", "QUESTION: ", "pick", "RIGHT ANSWER: "},
      {Card("qa", "1"), "dq", "QUESTION: ", "", "ANSWER: "},
      {Card("qa", "1"), "dm", "QUESTION: ", "", "RIGHT ANSWER: "},
      {Card("qa", "1"), "dmb1", "QUESTION: ", "", "RIGHT ANSWER: "},
      {Card("qa", "1"), "dmb2", "QUESTION: ", "", "RIGHT ANSWER: "},
      {Card("qa", "1"), "dd", "WORD LIST: ", "", nullptr},
  };
  for (auto &c : cases) {
    ASSERT_EQ(Open(c.first + Card("qa", "2") + Card("qa", "3")), MV_OK) << c.cmds;
    for (const char *cmd = c.cmds; *cmd; cmd += 2) ASSERT_EQ(ExtendedFlashomatic(win, std::string(cmd, 2).c_str()), MV_OK);
    std::string form = Screen(), tag = std::string("value='") + c.label + "'/>";
    size_t field = form.find(tag);
    ASSERT_NE(field, std::string::npos) << c.cmds << "\n" << form;
    WjPos p0 = -1, p1 = -1;
    WjGetHighlightRange(win, &p0, &p1);
    EXPECT_EQ(p1, p0) << c.cmds;
    EXPECT_EQ(p0, (WjPos)(field + tag.size() + strlen(c.before))) << c.cmds << "\n" << form;
    ASSERT_EQ(DoFormTabMFX(win), MV_OK);
    WjGetHighlightRange(win, &p0, &p1);
    std::string next = std::string("value='") + (c.next ? c.next : c.label) + "'/>";
    EXPECT_EQ(p0, (WjPos)(form.find(next) + next.size())) << c.cmds << ": TAB";
  }
}

TEST_F(Flasp, MoreAndFewerWrongAnswerFields)
{
  ASSERT_EQ(Open(Card("qa", "1") + Card("qa", "2") + Card("qa", "3")), MV_OK);
  ExtendedFlashomatic(win, "dm");
  auto count = [this]() {
    std::string s = Screen();
    int n = 0;
    for (size_t at = 0; (at = s.find("value='WRONG ANSWER: '", at)) != std::string::npos; at++) n++;
    return n;
  };
  auto hasFewer = [this]() { return Screen().find("mfx b2'/>fewer wrong answers") != std::string::npos; };
  EXPECT_EQ(count(), 3);
  /* the line of these buttons belongs to the form, before its end and the save buttons */
  EXPECT_LT(Screen().find("mfx b1'/>more wrong answers"), Screen().find("<!-- endflashform -->")) << Screen();
  ExtendedFlashomatic(win, "b2");
  ExtendedFlashomatic(win, "b2");
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(hasFewer());
  ExtendedFlashomatic(win, "b2");
  EXPECT_EQ(count(), 1) << "the last wrong field stays";
  ExtendedFlashomatic(win, "b1");
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(hasFewer());
  /* the form still reads: one right, two wrong */
  std::string form = Screen();
  form.insert(form.find("value='QUESTION: '/>") + 20, "Q");
  form.insert(form.find("value='RIGHT ANSWER: '/>") + 24, "r");
  form.insert(form.rfind("value='WRONG ANSWER: '/>") + 24, "w");
  CardsDocSetText(win, form);
  ExtendedFlashomatic(win, "or");
  EXPECT_NE(Stack().find("<right>r</right>\n\t\t<wrong></wrong>\n\t\t<wrong>w</wrong>"), std::string::npos) << Stack();
}

TEST_F(Flasp, HandMadeStackSurvivesTenAnswers)
{
  MvTestWriteFile(path, "<stack>\n<card type='qa'/>\n" + Card("qa", "2", "", 0, "\t<answer>A</answer>\n") +
                            "<card type='qa'><question>3</question><answer>C</answer></card></stack>\n"
                            "<!-- kept -->\n");
  ASSERT_EQ(DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")), MV_OK);
  info = FlaspInfo(win);
  for (int i = 0; i < 10; i++) {
    ExtendedFlashomatic(win, "a");
    ExtendedFlashomatic(win, i % 3 ? "y" : "n");
  }
  std::string saved = MvTestReadFile(path);
  EXPECT_EQ(saved, Stack());
  EXPECT_NE(saved.find("\n</stack>\n<!-- kept -->\n"), std::string::npos) << saved;
  size_t events = 0;
  for (size_t at = 0; (at = saved.find("<event ", at)) != std::string::npos; at++) events++;
  EXPECT_EQ(events, 11u) << "ten answers and the one create event";
  /* and it opens again as three cards */
  FlaspRelease(win);
  ASSERT_EQ(DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")), MV_OK);
  EXPECT_EQ(FlaspInfo(win)->cardCount, 3u);
}

/* Blank lines between the cards of a stack (written by hand, or by an older
** save) are kept apart from the cards: every answer finds its card and moves
** it whole, with no warning. */
TEST_F(Flasp, BlankLinesBetweenCardsKeepEveryAnswerWhole)
{
  std::string cards;
  for (const char *q : {"1", "2", "3", "4"}) cards += "\n" + Card("qa", q, "", 0, "\t<answer>a</answer>\n") + "\n";
  ASSERT_EQ(Open(cards), MV_OK);
  TemporarilySetWarnings(1);
  for (int i = 0; i < 8; i++) {
    ExtendedFlashomatic(win, "mfx a");
    ExtendedFlashomatic(win, "mfx y");
    SayIfSorry();
    ASSERT_EQ(LastBox().find("End tag not found"), std::string::npos) << "answer " << i << "\n" << Stack();
  }
  EXPECT_EQ(info->totalScore, 8u);
  EXPECT_EQ(info->cardCount, 4u);
  std::vector<std::string> order = Order();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4"}));
  FlaspRelease(win);
  ASSERT_EQ(DoFlashcardFile(win, path.c_str(), fopen(path.c_str(), "rb")), MV_OK) << "the saved stack reads again";
  EXPECT_EQ(FlaspInfo(win)->totalScore, 8u);
}

} // namespace
