/*
** Word segmentation: the division of real phrases that longest matching
** alone gets wrong, with the frequencies of the shipped word dictionary
** (SUBTLEX-CH counts per million) in a small dictionary built by mvdict;
** the visible copy's fix notation (preferred division first, then the
** other); the hidden copy; where the "|" mark of
** segmented text goes; and a data folder without a word dictionary.
*/
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "dict/ch_ci.h"
#include "dict/ch_lb.h"
#include "dict/ch_xdic.h"
#include "mvtest.h"
#include "plat_test.h"
#include "shell/ch_dilog.h"
#include "xport_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

#define FIX "\xE3\x80\x90\xE2\x97\x8E" "Fix:\xE2\x97\x8E" /* U+3010 U+25CE "Fix:" U+25CE */
#define ALT ";\xE2\x97\x8E"
#define END "\xE3\x80\x91"

/* A word of the dictionary: its forms, its pinyin and its frequency per
** million in the film subtitles (-1: none, as for most technical words). */
struct Word {
  const char *simple, *full, *pinyin;
  long perMillion;
};

/* The words of the phrases below with their counts in the shipped data. */
const Word WORDS[] = {
    {"一", "一", "yi1", 6075},         {"下", "下", "xia4", 1551},        {"不", "不", "bu4", 20562},
    {"中", "中", "zhong1", 1040},      {"为", "為", "wei4", 1359},        {"件", "件", "jian4", 584},
    {"任", "任", "ren4", 27},          {"何", "何", "he2", 46},           {"出", "出", "chu1", 1277},
    {"反", "反", "fan3", 52},          {"在", "在", "zai4", 12823},       {"客", "客", "ke4", 30},
    {"对", "對", "dui4", 3962},        {"引", "引", "yin3", 27},          {"成", "成", "cheng2", 374},
    {"户", "戶", "hu4", 18},           {"接", "接", "jie1", 327},         {"数", "數", "shu4", 81},
    {"文", "文", "wen2", 33},          {"本", "本", "ben3", 314},         {"来", "來", "lai2", 5524},
    {"现", "現", "xian4", 21},         {"用", "用", "yong4", 1564},       {"的", "的", "de5", 50200},
    {"端", "端", "duan1", 18},         {"第", "第", "di4", 204},          {"组", "組", "zu3", 108},
    {"编", "編", "bian1", 58},         {"脚", "腳", "jiao3", 114},        {"行", "行", "xing2", 777},
    {"译", "譯", "yi4", 1},            {"进", "進", "jin4", 526},         {"连", "連", "lian2", 230},
    {"齐", "齊", "qi2", 22},           {"一行", "一行", "yi1 xing2", 1},  {"下任", "下任", "xia4 ren4", 3},
    {"不对", "不對", "bu4 dui4", 45},  {"中的", "中的", "zhong4 di4", -1}, {"为数", "為數", "wei2 shu4", -1},
    {"任何", "任何", "ren4 he2", 445}, {"出现", "出現", "chu1 xian4", 218}, {"客户", "客戶", "ke4 hu4", 65},
    {"对齐", "對齊", "dui4 qi2", -1},  {"引用", "引用", "yin3 yong4", 9},  {"接下", "接下", "jie1 xia4", -1},
    {"数组", "數組", "shu4 zu3", -1},  {"文件", "文件", "wen2 jian4", 80}, {"本来", "本來", "ben3 lai2", 132},
    {"现在", "現在", "xian4 zai4", 2629}, {"用来", "用來", "yong4 lai2", 17}, {"端的", "端的", "duan1 di4", -1},
    {"第一", "第一", "di4 yi1", 543},  {"编译", "編譯", "bian1 yi4", -1},  {"脚本", "腳本", "jiao3 ben3", 1},
    {"行进", "行進", "xing2 jin4", 4}, {"译成", "譯成", "yi4 cheng2", 2},  {"进行", "進行", "jin4 xing2", 193},
    {"连接", "連接", "lian2 jie1", 18}, {"客户端", "客戶端", "ke4 hu4 duan1", -1},
};

class Segment : public XportTest {
protected:
  void TearDown() override
  {
    XdicForget();
    XportTest::TearDown();
  }
  /* The word dictionary of WORDS, its counts out of exactly a million. */
  void BuildCidian()
  {
    MvTestDictSources src;
    long total = 0;
    for (const Word &w : WORDS) {
      if (!src.entries.empty()) src.entries += ",";
      src.entries += std::string("[\"") + w.full + "\",\"" + w.simple + "\",\"" + w.pinyin + "\",\"gloss\",[],[]]";
      if (w.perMillion < 0) continue;
      src.wordCounts += std::string(w.simple) + "\t" + std::to_string(w.perMillion) + "\t1\n";
      total += w.perMillion;
    }
    src.wordCounts += "X\t" + std::to_string(1000000 - total) + "\t1\n"; /* the rest of the million */
    MvTestRunResult r = MvTestBuildDictionaries(dir, src, dir + "/M4DB");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    MvTestUseDataFolder(dir);
    DictInitialize();
  }
  /* The segmented copy of text: visible, hidden, or visible for a pinyin
  ** copy to read back; *ambiguities gets the count. */
  std::string Segmented(const std::string &text, MVBool hidden, MVBool fromPinyin = 0, u32 *ambiguities = nullptr)
  {
    Wenjian *src = WjTemp(), *dst = WjTemp();
    WjAppend(src, text.data(), (WjPos)text.size());
    XformOptions xf = {src, dst, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_SEGMENT_HANZI};
    u32 n = MakeSegmentedCopy(&xf, hidden, fromPinyin);
    if (ambiguities) *ambiguities = n;
    std::string out = XportText(dst);
    WjFree(src);
    WjFree(dst);
    return out;
  }
};

/* Each fix notation of a visible copy replaced by its first alternative. */
std::string
FirstAlternatives(std::string s)
{
  size_t at;
  while ((at = s.find(FIX)) != std::string::npos) {
    size_t from = at + strlen(FIX), end = s.find(END, from), alt = s.find(ALT, from);
    if (end == std::string::npos) break;
    size_t stop = alt < end ? alt : end;
    s = s.substr(0, at) + s.substr(from, stop - from) + s.substr(end + strlen(END));
  }
  return s;
}

} // namespace

/* Phrases of real manual pages on which forward and backward longest
** matching disagree. The visible copy offers first the division that the
** first rule to tell them apart prefers: the one of fewer words; the one
** whose longest word is longer (unless they are of two against three
** characters); the one whose words of that length are the more frequent;
** forward where nothing tells them apart (a backward division ending in 的
** is weighed without that word). The hidden copy, which nobody checks,
** writes the most probable division by the words' frequencies, which may be
** neither; it also divides a phrase both matchings agree on that the word
** counts never met as one word (中的 "to hit the target") where its words
** are likelier, which the visible copy leaves whole. */
TEST_F(Segment, VisibleCopyPrefersByTheRulesHiddenCopyByProbability)
{
  BuildCidian();
  struct {
    const char *text, *visible, *hidden;
    u32 visibleAmbiguities, hiddenAmbiguities;
  } cases[] = {
      {"反编译成", "反 | 编 | 译成", "反 | 编译 | 成", 1, 1},             /* 译成 has a count, 编译 none */
      {"为数组", "为数 | 组", "为 | 数组", 1, 1},                         /* neither has a count: forward */
      {"第一行进行", "第一 | 行进 | 行", "第一 | 行 | 进行", 1, 1},       /* 第一 543 against 进行 193; a third */
      {"不对齐", "不对 | 齐", "不 | 对齐", 1, 1},                         /* 不对 45, 对齐 none */
      {"客户端的", "客户 | 端的", "客户端 | 的", 1, 1},                   /* 客户 65 against 客户端 without one */
      {"脚本来", "脚 | 本来", "脚本 | 来", 1, 1},                         /* 本来 132 against 脚本 1 */
      {"连接下任何", "连 | 接下 | 任何", "连接 | 下 | 任何", 1, 1},       /* 任何 445 against 连接 18 */
      {"引用来", "引 | 用来", "引用 | 来", 1, 1},                         /* 用来 17 against 引用 9 */
      {"出现在", "出 | 现在", "出现 | 在", 1, 1},                         /* 现在 2629 against 出现 218 */
      {"文件中的", "文件 | 中的", "文件 | 中 | 的", 0, 1},                /* 中的 divided where hidden */
      {"客户端", "客户端", "客户端", 0, 0},                               /* no frequency, no likelier division */
      {"不对齐的客户端", "不对 | 齐 | 的 | 客户端", "不 | 对齐 | 的 | 客户端", 1, 1},
  };
  for (auto &c : cases) {
    u32 hiddenCount = 0, visibleCount = 0;
    EXPECT_EQ(Segmented(c.text, 1, 0, &hiddenCount), std::string("|") + c.hidden) << c.text;
    EXPECT_EQ(hiddenCount, c.hiddenAmbiguities) << c.text;
    std::string visible = Segmented(c.text, 0, 0, &visibleCount);
    EXPECT_EQ(FirstAlternatives(visible), std::string("|") + c.visible) << visible;
    EXPECT_EQ(visibleCount, c.visibleAmbiguities) << c.text;
  }
}

/* Fix notation holds the preferred division, then the other one. */
TEST_F(Segment, FixNotationOffersThePreferredDivisionFirst)
{
  BuildCidian();
  EXPECT_EQ(Segmented("第一行进行", 0), "|" FIX "第一 | 行进 | 行" ALT "第 | 一行 | 进行" END);
  EXPECT_EQ(Segmented("为数组", 0), "|" FIX "为数 | 组" ALT "为 | 数组" END);
  EXPECT_EQ(Segmented("文件中的。反编译成", 0), "|文件 | 中的。反 | " FIX "编 | 译成" ALT "编译 | 成" END);
  /* the full forms are words of the dictionary too */
  EXPECT_EQ(Segmented("腳本來", 1), "|腳本 | 來");
}

/* Every segmented copy begins with "|", the mark of segmented text, so that
** a pinyin copy of it goes ahead without offering to segment it again; a
** text's own bar is text like any other. */
TEST_F(Segment, EverySegmentedCopyStartsWithTheMark)
{
  BuildCidian();
  EXPECT_EQ(Run(MTC_SEGMENT_HANZI, "abc"), "|abc");
  EXPECT_EQ(Run(MTC_SEGMENT_HANZI, "脚本来"), "|" FIX "脚 | 本来" ALT "脚本 | 来" END);
  EXPECT_EQ(Run(MTC_SEGMENT_HANZI, "|文件"), "||文件");
  EXPECT_EQ(Segmented("abc", 0, 1), "|abc");
  EXPECT_EQ(Segmented("abc", 1), "|abc");
  std::string segmented = Run(MTC_SEGMENT_HANZI, "文件客户端");
  EXPECT_EQ(segmented, "|文件 | 客户端");
  DialogAck("before the pinyin copy");
  std::string pinyin = Run(MTC_PINYIN_TRANSC, segmented);
  char box[200];
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "before the pinyin copy"); /* no question */
  EXPECT_EQ(pinyin, "Wénjiàn kèhùduān");
}

/* Without a word dictionary every hanzi is a word of its own. */
TEST_F(Segment, NoWordDictionaryDividesIntoCharacters)
{
  u32 n = 9;
  EXPECT_EQ(Segmented("脚本来x文件", 0, 0, &n), "|脚 | 本 | 来x文 | 件");
  EXPECT_EQ(n, 0u);
}

/* The frequency of a word comes from its index key, as mvdict wrote it. */
TEST_F(Segment, WordFrequencyFromTheIndexKey)
{
  BuildCidian();
  MirvakTree *tree = nullptr;
  MirvakItem item;
  const ZiNum diyi[] = {0x7B2C, 0x4E00}, bianyi[] = {0x7F16, 0x8BD1}, yibian[] = {0x8BD1, 0x7F16},
              de[] = {0x7684}, full[] = {0x7DE8, 0x8B6F};
  CiaAskIndexKeepOpen(diyi, 2, &item, &tree);
  ASSERT_NE(tree, nullptr);
  u32 f = 0;
  EXPECT_TRUE(GetCiFreqFromCia(tree, diyi, 2, &f));
  EXPECT_EQ(f, 543u);
  EXPECT_TRUE(GetCiFreqFromCia(tree, de, 1, &f));
  EXPECT_EQ(f, 50200u);
  EXPECT_TRUE(GetCiFreqFromCia(tree, bianyi, 2, &f));
  EXPECT_EQ(f, 65535u);
  EXPECT_TRUE(GetCiFreqFromCia(tree, full, 2, nullptr));
  EXPECT_FALSE(GetCiFreqFromCia(tree, yibian, 2, &f));
  /* the one search that also says whether some word begins with the
  ** characters gives the same answer as the word's own search */
  struct {
    std::u32string chars;
    MVBool prefix;
  } cases[] = {{U"第一", 1}, {U"客户", 1}, {U"客户端", 1}, {U"客", 1}, {U"编译", 1}, {U"編譯", 1},
               {U"译编", 0}, {U"客户端的", 0}, {U"齐齐", 0}, {U"齐", 1}};
  for (auto &c : cases) {
    const ZiNum *z = (const ZiNum *)c.chars.data();
    u32 want = 1, got = 2;
    MVBool prefix = 9, isWord = GetCiFreqFromCia(tree, z, c.chars.size(), &want);
    EXPECT_EQ(GetCiFreqAndPrefixFromCia(tree, z, c.chars.size(), &got, &prefix), isWord);
    if (isWord) EXPECT_EQ(got, want);
    EXPECT_EQ(prefix, c.prefix);
  }
  MirvakTreeClose(tree);
}
