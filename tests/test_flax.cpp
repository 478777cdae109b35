/*
** Tests of the flexible flashcard stack document: the load pass, reading and
** rewriting cards, the line-based placing of cards, shuffling, removing
** histories, and the text and attribute rules.
*/
#include "base/ch_b.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "cards/ch_cards_int.h"
#include "cards/ch_flax.h"
#include "text/ch_w.h"
#include "cards_testutil.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char *kHandMade = "<?xml version='1.0' encoding='UTF-16'?>\n"
                        "<stack reward='stars'>\n"
                        "<card type='qa'/>\n"
                        "<card type='mc'><question>Pick &amp; choose</question><menu>\n"
                        "  <right>one\ntwo</right><wrong/>\n"
                        "  <wrong>three</wrong></menu>\n"
                        "  <history score='7' trials='9' recent='yyn'><event when='2020-01-01T00:00:00Z' what='create'/></history>\n"
                        "</card></stack>\n"
                        "<!-- the end -->\n";

class Flax : public CardsTest {
protected:
  Wenjian *stack = nullptr;
  u32 count = 0, cats[FLAX_N_CATEGORIES] = {0}, total = 0;
  char owner[100] = "", reward[100] = "";
  WjPos first = WJPOS_NONE;
  RandomHanziList rh{};
  void SetUp() override
  {
    CardsTest::SetUp();
    FlaxClearLastMessages();
  }
  void TearDown() override
  {
    WjFree(stack);
    CardsTest::TearDown();
  }
  MVStatus Load(const std::string &text)
  {
    Wenjian *in = CardsDocFromString(text);
    WjFree(stack);
    stack = WjTemp();
    memset(cats, 0, sizeof cats);
    MVStatus st = FlaxNormalizeAndGetOwnerRewardEtc(in, stack, &count, cats, FLAX_N_CATEGORIES, owner, reward,
                                                    sizeof owner, &total, &first, &rh);
    WjFree(in);
    return st;
  }
  std::string Text(Wenjian *w = nullptr) { return CardsDocBytes(w ? w : stack); }
  /* The first card rewritten after one more answer, "y" or "n", at a fixed
  ** time. */
  std::string AnsweredText(FlaxCardData *card, const char *letter)
  {
    card->trials++;
    strcat(card->recentHistory, letter);
    strcpy(card->date, "2026-12-12T18:00:00Z");
    card->eventWhat = letter;
    for (Wenjian *f : {card->questionW, card->answerW})
      if (f) CleanUpFieldXML(f);
    Wenjian *out = WjTemp();
    std::string text = FlaxUpdateCard(stack, first, out, card) == MV_OK ? Text(out) : "(not rewritten)";
    WjFree(out);
    return text;
  }
  /* Reads the card at pos, rewrites it with the event, replaces it in place. */
  void Answer(WjPos pos, const char *what, const char *when)
  {
    FlaxCardData card{};
    ASSERT_EQ(FlaxGetCardDataFromXML(stack, pos, &card), MV_OK);
    strcpy(card.date, when);
    card.eventWhat = what;
    card.trials++;
    for (Wenjian *f : {card.questionW, card.answerW})
      if (f) CleanUpFieldXML(f);
    Wenjian *out = WjTemp();
    ASSERT_EQ(FlaxUpdateCard(stack, pos, out, &card), MV_OK);
    ASSERT_EQ(FlaxDeleteCard(stack, pos), MV_OK);
    WjSetPos(stack, pos);
    std::string s = Text(out);
    WjInsert(stack, s.data(), (WjPos)s.size());
    WjFree(out);
    FlaspFreeCardWenjian(&card);
  }
};

TEST_F(Flax, TextRuleStoresMarkupInOneCdataSectionAndSplitsItsEnd)
{
  struct {
    const char *typed, *stored;
  } cases[] = {
      {"plain text", "plain text"},
      {"a<b & c", "<![CDATA[a<b & c]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"]]>>", "<![CDATA[]]]]><![CDATA[>>]]>"},
  };
  for (auto &c : cases) {
    Wenjian *w = CardsDocFromString(c.typed);
    ASSERT_EQ(CleanUpFieldXML(w), MV_OK);
    EXPECT_EQ(Text(w), c.stored);
    /* and a card holding it reads back exactly what was typed */
    FlaxCardData card{};
    strcpy(card.type, "qa");
    card.questionW = w;
    card.answerW = CardsDocFromString("");
    Wenjian *doc = WjTemp();
    WjAppendStr(doc, "<stack>\n");
    ASSERT_EQ(FlaxConvertCardStructToXML(doc, &card), MV_OK);
    WjAppendStr(doc, "</stack>\n");
    FlaspFreeCardWenjian(&card);
    FlaxCardData back{};
    ASSERT_EQ(FlaxGetCardDataFromXML(doc, 8, &back), MV_OK);
    EXPECT_EQ(Text(back.questionW), c.typed);
    EXPECT_EQ(Text(back.answerW), "") << "an empty answer is an empty document";
    FlaspFreeCardWenjian(&back);
    WjFree(doc);
  }
}

TEST_F(Flax, HandMadeStackIsNormalisedAndCounted)
{
  ASSERT_EQ(Load(kHandMade), MV_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(total, 7u);
  u32 expectCats[FLAX_N_CATEGORIES] = {1, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(cats, expectCats, sizeof cats), 0) << "a score-7 card is in no category";
  EXPECT_STREQ(owner, "Anonymous");
  EXPECT_STREQ(reward, "stars");
  std::string t = Text();
  EXPECT_EQ(t.substr((size_t)first, 24), "<card type='qa'></card>\n");
  EXPECT_NE(t.find("\n</stack>\n<!-- the end -->"), std::string::npos) << t;
  EXPECT_NE(t.find("<wrong></wrong>"), std::string::npos) << "an empty choice is a start and an end tag";
  EXPECT_NE(t.find("what='create'/>"), std::string::npos) << "events stay empty tags";
  EXPECT_EQ(FlaxGoToBackOfStack(stack), (WjPos)t.find("</stack>"));
  /* the second card reads its choices, the two-line one kept whole */
  WjPos second = FlaxGoToNewPlace(stack, first, 1);
  FlaxCardData card{};
  ASSERT_EQ(FlaxGetCardDataFromXML(stack, second, &card), MV_OK);
  EXPECT_STREQ(card.type, "mc");
  EXPECT_EQ(Text(card.questionW), "Pick &amp; choose") << "entity references stand as in the file";
  EXPECT_EQ(Text(card.menuW), "yone\n+two\nn\nnthree");
  EXPECT_EQ(card.score, 7u);
  EXPECT_EQ(card.trials, 9u);
  EXPECT_STREQ(card.recentHistory, "yyn");
  EXPECT_STREQ(card.date, "2020-01-01T00:00:00Z");
  FlaspFreeCardWenjian(&card);
}

TEST_F(Flax, HandMadeStackSurvivesTenAnswers)
{
  ASSERT_EQ(Load(kHandMade), MV_OK);
  for (int i = 0; i < 10; i++) {
    char when[21];
    snprintf(when, sizeof when, "2026-12-12T10:00:%02dZ", i);
    Answer(first, i % 2 ? "y" : "n", when);
    /* the answered card goes to the back, as the study window does */
    std::string t = Text();
    size_t end = t.find("</card>\n", (size_t)first) + 8;
    std::string cardText = t.substr((size_t)first, end - (size_t)first);
    FlaxDeleteCard(stack, first);
    WjPos back = FlaxGoToBackOfStack(stack);
    WjSetPos(stack, back);
    WjInsert(stack, cardText.data(), (WjPos)cardText.size());
  }
  std::string t = Text();
  /* reloading the result is still a stack of two cards with every event */
  Wenjian *keep = stack;
  stack = nullptr;
  ASSERT_EQ(Load(CardsDocBytes(keep)), MV_OK);
  WjFree(keep);
  EXPECT_EQ(count, 2u);
  size_t events = 0;
  for (size_t at = 0; (at = t.find("<event ", at)) != std::string::npos; at++) events++;
  EXPECT_EQ(events, 11u) << t;
  EXPECT_NE(t.find("<right>one\ntwo</right>"), std::string::npos) << "the two-line choice is kept whole:\n" << t;
  EXPECT_NE(t.find("\n</stack>\n<!-- the end -->"), std::string::npos) << t;
}

TEST_F(Flax, AnswerAddsOneEventAndKeepsOlderOnesAndCdata)
{
  std::string file = "<stack owner='Li'>\n<card type='qa'>\n\t<question><![CDATA[a<b & c]]></question>\n"
                     "\t<answer>x</answer>\n\t<history score='2' trials='3' recent='ny'>\n"
                     "\t\t<event when='2026-01-01T00:00:00Z' what='create'/>\n\t</history>\n</card>\n</stack>\n";
  ASSERT_EQ(Load(file), MV_OK);
  EXPECT_STREQ(owner, "Li");
  FlaxCardData card{};
  ASSERT_EQ(FlaxGetCardDataFromXML(stack, first, &card), MV_OK);
  EXPECT_EQ(Text(card.questionW), "a<b & c");
  card.score++;
  std::string answered = AnsweredText(&card, "y");
  EXPECT_EQ(card.oldScore, 2u);
  EXPECT_EQ(answered, "<card type='qa'>\n\t<question><![CDATA[a<b & c]]></question>\n\t<answer>x</answer>\n"
                      "\t<history score='3' trials='4' recent='nyy'>\n"
                      "\t\t<event when='2026-01-01T00:00:00Z' what='create'/>\n"
                      "\t\t<event when='2026-12-12T18:00:00Z' what='y'/>\n\t</history>\n</card>\n");
  FlaspFreeCardWenjian(&card);
}

/* A history is written score, trials, recent: after a wrong answer that
** leaves the score at 0 as after any other, and a file that holds them in
** another order reads the same and comes back in that one order. */
TEST_F(Flax, HistoryAttributesKeepOneOrderAfterAWrongAnswer)
{
  struct {
    const char *stored, *loaded, *afterWrong;
    u32 score, trials;
  } cases[] = {
      {"<history score='0' trials='0' recent=''>", "<history score='0' trials='0' recent=''>",
       "<history score='0' trials='1' recent='n'>", 0, 0},
      {"<history trials='2' recent='yn' score='1' by='hand'>", "<history score='1' trials='2' recent='yn' by='hand'>",
       "<history score='1' trials='3' recent='ynn' by='hand'>", 1, 2},
  };
  for (auto &c : cases) {
    ASSERT_EQ(Load(std::string("<stack>\n<card type='qa'>\n\t<question>q</question>\n\t<answer>a</answer>\n\t") +
                   c.stored + "\n\t\t<event when='2026-01-01T00:00:00Z' what='create'/>\n\t</history>\n</card>\n</stack>\n"),
              MV_OK);
    EXPECT_NE(Text().find(c.loaded), std::string::npos) << Text();
    FlaxCardData card{};
    ASSERT_EQ(FlaxGetCardDataFromXML(stack, first, &card), MV_OK);
    EXPECT_EQ(card.score, c.score) << c.stored;
    EXPECT_EQ(card.trials, c.trials) << c.stored;
    std::string answered = AnsweredText(&card, "n");
    EXPECT_NE(answered.find(c.afterWrong), std::string::npos) << answered;
    FlaspFreeCardWenjian(&card);
  }
}

TEST_F(Flax, CardWithoutHistoryGainsOne)
{
  ASSERT_EQ(Load("<stack><card type='d'><question>apple</question></card></stack>"), MV_OK);
  FlaxCardData card{};
  ASSERT_EQ(FlaxGetCardDataFromXML(stack, first, &card), MV_OK);
  card.eventWhat = "n";
  strcpy(card.date, "2026-12-12T18:00:00Z");
  card.trials = 1;
  strcpy(card.recentHistory, "n");
  Wenjian *out = WjTemp();
  ASSERT_EQ(FlaxUpdateCard(stack, first, out, &card), MV_OK);
  EXPECT_EQ(Text(out), "<card type='d'><question>apple</question>\n\t<history score='0' trials='1' recent='n'>\n"
                       "\t\t<event when='2026-12-12T18:00:00Z' what='n'/>\n\t</history>\n</card>\n");
  WjFree(out);
  FlaspFreeCardWenjian(&card);
}

TEST_F(Flax, HeaderSanitisesOwnerAndKeepsTheCards)
{
  ASSERT_EQ(Load("<stack owner='x'>\n<card type='d'><question>a</question></card>\n</stack>\n"), MV_OK);
  std::string cards = Text().substr((size_t)first);
  WjPos now = FlaxWriteXMLHeader(stack, first, "a&b''", "<gold>");
  EXPECT_EQ(Text(), "<?xml version='1.0'?>\n<!-- Mirvak Flashcard XML file -->\n"
                    "<stack owner='a-b--' reward='-gold-'>\n" + cards);
  EXPECT_EQ(Text().substr((size_t)now), cards);
  /* a new stack: header and end tag, the first card position at the end tag */
  Wenjian *fresh = WjTemp();
  WjPos pos = FlaxWriteXMLHeader(fresh, 0, "Anonymous", "points");
  EXPECT_EQ(Text(fresh).substr((size_t)pos), "</stack>\n");
  EXPECT_EQ(FlaxGoToBackOfStack(fresh), pos);
  WjFree(fresh);
}

TEST_F(Flax, TruncatedStackIsAParseErrorWithItsLine)
{
  EXPECT_EQ(Load("<stack>\n<card type='d'><question>a</question></card>\n<card type='d'><quest"), MV_ERR_PARAM);
  std::string m = FlaxLastMessages();
  EXPECT_NE(m.find("XML parse error at line 3: "), std::string::npos) << m;
  EXPECT_EQ(Load("no xml at all"), MV_ERR_PARAM);
  EXPECT_EQ(Load("<?xml version='1.0'?><other/>"), MV_ERR_PARAM) << "no stack element";
}

TEST_F(Flax, EmptyStackFirstPositionIsTheEndTagLine)
{
  ASSERT_EQ(Load("<stack owner=''/>"), MV_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_STREQ(owner, "Anonymous");
  EXPECT_EQ(Text().substr((size_t)first), "</stack>");
  EXPECT_EQ(FlaxGoToNewPlace(stack, first, 2), first);
}

TEST_F(Flax, PlacingAndDeletingFollowLines)
{
  ASSERT_EQ(Load("<stack>\n<card type='d'><question>1</question></card>\n<card type='d'><question>2</question>"
                 "</card>\n<card type='d'><question>3</question></card>\n</stack>\n"),
            MV_OK);
  std::string t = Text();
  WjPos c2 = (WjPos)t.find("<card type='d'><question>2"), c3 = (WjPos)t.find("<card type='d'><question>3");
  EXPECT_EQ(FlaxGoToNewPlace(stack, first, 1), c2);
  EXPECT_EQ(FlaxGoToNewPlace(stack, first, 2), c3);
  EXPECT_EQ(FlaxGoToNewPlace(stack, first, 8), FlaxGoToBackOfStack(stack));
  ASSERT_EQ(FlaxDeleteCard(stack, first), MV_OK);
  EXPECT_EQ(Text().substr((size_t)first, 26), "<card type='d'><question>2");
  /* a card whose end tag is missing before the next card: nothing changes */
  Wenjian *broken = CardsDocFromString("<stack>\n<card type='d'>\n<card type='d'></card>\n</stack>\n");
  EXPECT_EQ(FlaxDeleteCard(broken, 8), MV_NOT_OK);
  FlaxCardData card{};
  EXPECT_EQ(FlaxGetCardDataFromXML(broken, 8, &card), MV_NOT_OK);
  EXPECT_EQ(CardsDocBytes(broken), "<stack>\n<card type='d'>\n<card type='d'></card>\n</stack>\n");
  WjFree(broken);
}

TEST_F(Flax, ShuffleKeepsEveryCardAndTheTail)
{
  std::string body;
  for (int i = 0; i < 6; i++) body += "<card type='d'><question>" + std::to_string(i) + "</question></card>\n";
  ASSERT_EQ(Load("<stack>\n" + body + "</stack>\n<!-- c -->\n"), MV_OK);
  MirvakRandSeed(7);
  Wenjian *out = WjTemp();
  ASSERT_EQ(FlaxShuffle(stack, out, count, first), MV_OK);
  std::string s = Text(out);
  EXPECT_EQ(s.size(), Text().size());
  EXPECT_NE(s, Text()) << "seed 7 moves something";
  for (int i = 0; i < 6; i++) EXPECT_NE(s.find("<question>" + std::to_string(i) + "<"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 20), "</stack>\n<!-- c -->\n");
  WjFree(out);
  Wenjian *o2 = WjTemp();
  EXPECT_EQ(FlaxShuffle(stack, o2, 1, first), MV_ERR_PARAM);
  EXPECT_EQ(FlaxShuffle(stack, o2, 9, first), MV_ERR_READ);
  WjFree(o2);
}

TEST_F(Flax, RemoveHistoryAndExtractQuestions)
{
  ASSERT_EQ(Load("<stack>\n<card type='qa'>\n\t<question>Q<![CDATA[<1>]]></question>\n\t<answer>A</answer>\n"
                 "\t<history score='3'>\n\t\t<event when='w' what='y'/>\n\t</history>\n</card>\n</stack>\n"),
            MV_OK);
  Wenjian *out = WjTemp();
  ASSERT_EQ(FlaxRemoveHistory(stack, out), MV_OK);
  EXPECT_EQ(Text(out), "<stack>\n<card type='qa'>\n\t<question>Q<![CDATA[<1>]]></question>\n\t<answer>A</answer>\n"
                       "</card>\n</stack>\n");
  WjFree(out);
  out = WjTemp();
  ASSERT_EQ(FlaxExtractQuestions(stack, out), MV_OK);
  EXPECT_EQ(Text(out), "Q<![CDATA[<1>]]>\n");
  WjFree(out);
}

TEST_F(Flax, LongLinesAndCharacterListSurvive)
{
  std::string q(10000, 'x');
  q += "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0"; /* 你好你 */
  ASSERT_EQ(Load("<stack><card type='d'><question>" + q + "</question></card></stack>"), MV_OK);
  EXPECT_EQ(rh.count, 2u);
  EXPECT_EQ(rh.zinArray[0], 0x4F60u);
  EXPECT_EQ(rh.zinArray[1], 0x597Du);
  FlaxCardData card{};
  ASSERT_EQ(FlaxGetCardDataFromXML(stack, first, &card), MV_OK);
  EXPECT_EQ(Text(card.questionW), q);
  FlaspFreeCardWenjian(&card);
}

/* The message is shown and the card is still read whole. */
TEST_F(Flax, CardMissingTypeIsReported)
{
  ASSERT_EQ(Load("<stack><card><question>q</question><history score='3'/></card></stack>"), MV_OK);
  EXPECT_EQ(Text().substr((size_t)first, 7), "<card >");
  FlaxCardData card{};
  EXPECT_EQ(FlaxGetCardDataFromXML(stack, first, &card), MV_OK);
  EXPECT_NE(std::string(FlaxLastMessages()).find("Card missing type"), std::string::npos);
  EXPECT_STREQ(card.type, "");
  ASSERT_NE(card.questionW, nullptr);
  EXPECT_EQ(Text(card.questionW), "q");
  EXPECT_EQ(card.score, 3u);
  FlaspFreeCardWenjian(&card);
}

TEST_F(Flax, TextHoldingCardTagsDoesNotSplitTheStack)
{
  const char *typed = "a</card>\n<card type='d'>\n</stack> end";
  Wenjian *q = CardsDocFromString(typed);
  ASSERT_EQ(CleanUpFieldXML(q), MV_OK);
  std::string stored = Text(q);
  WjFree(q);
  EXPECT_EQ(stored.find("</card>"), std::string::npos) << stored;
  /* a file written by another program holds the tags in one section */
  ASSERT_EQ(Load("<stack>\n<card type='qa'><question><![CDATA[" + std::string(typed) +
                 "]]></question></card>\n<card type='qa'><question>2</question></card>\n</stack>\n"),
            MV_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(FlaxGoToNewPlace(stack, first, 1), (WjPos)Text().find("<card type='qa'><question>2"));
  Answer(first, "y", "2026-12-12T10:00:00Z");
  FlaxCardData card{};
  ASSERT_EQ(FlaxGetCardDataFromXML(stack, first, &card), MV_OK);
  EXPECT_EQ(Text(card.questionW), typed);
  FlaspFreeCardWenjian(&card);
  Wenjian *out = WjTemp();
  ASSERT_EQ(FlaxShuffle(stack, out, 2, first), MV_OK);
  WjFree(out);
}

} // namespace
