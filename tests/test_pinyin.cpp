/*
** The pinyin syllable codec: the validity table against the spelled
** syllables, round trips of every syllable through every text form, the
** reader's spellings, tone positions and AddTone.
*/
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dict/ch_py.h"

/* The syllables by class of their second letter, spelled as the ASCII writer
** spells them. */
static const struct {
  int cls;
  const char *words;
} spelled[] = {
  {1,
    "cha chai chan chang chao che chen cheng chi chong chou chu chua chuai chuan chuang chui chun chuo sha "
    "shai shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo zha zhai "
    "zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo "},
  {2,
    "ai bi bian biang biao bie bin bing ci di dia dian diao die din ding diu ei fiao ji jia jian jiang jiao "
    "jie jin jing jiong jiu li lia lian liang liao lie lin ling liu mi mian miao mie min ming miu ni nia "
    "nian niang niao nie nin ning niu pi pian piao pie pin ping qi qia qian qiang qiao qie qin qing qiong "
    "qiu ri si ti tian tiao tie ting xi xia xian xiang xiao xie xin xing xiong xiu yi yin ying zi "},
  {3,
    "an ang ao bo bu cong cou cu cuan cui cun cuo dong dou du duan dui dun duo en eng er fo fou fu gong gou "
    "gu gua guai guan guang gui gun guo hm hng hong hou hu hua huai huan huang hui hun huo ju juan jue jun "
    "kong kou ku kua kuai kuan kuang kui kun kuo lo long lou lu lv luan lve lun luo mo mou mu nong nou nu nv "
    "nuan nve nun nuo ou po pou pu qu quan que qun rong rou ru rua ruan rui run ruo song sou su suan sui sun "
    "suo tong tou tu tuan tui tun tuo wo wong wu xu xuan xue xun yo yong you yu yuan yue yun zong zou zu "
    "zuan zui zun zuo "},
  {0,
    "a ba bai ban bang bao bei ben beng ca cai can cang cao ce cei cen ceng da dai dan dang dao de dei den "
    "deng e fa fan fang fei fen feng ga gai gan gang gao ge gei gen geng ha hai han hang hao he hei hen heng "
    "ka kai kan kang kao ke kei ken keng la lai lan lang lao le lei len leng m ma mai man mang mao me mei "
    "men meng n na nai nan nang nao ne nei nen neng ng o pa pai pan pang pao pei pen peng r ran rang rao re "
    "ren reng sa sai san sang sao se sen seng ta tai tan tang tao te tei teng wa wai wan wang wei wen weng "
    "ya yan yang yao ye za zai zan zang zao ze zei zen zeng "},
};

static std::vector<std::string>
allSpellings(int *clsOut = nullptr, size_t k = 0)
{
  std::vector<std::string> v;
  for (auto &s : spelled) {
    const char *p = s.words;
    while (*p) {
      const char *e = strchr(p, ' ');
      v.emplace_back(p, e - p);
      if (clsOut && v.size() == k + 1) *clsOut = s.cls;
      p = e + 1;
    }
  }
  return v;
}

/* Every valid syllable in tone 0, by walking all letter, class and final
** fields. */
static std::vector<PySyl>
allSyllables(void)
{
  std::vector<PySyl> v;
  for (int letter = 1; letter <= 26; letter++)
    for (int cls = 0; cls < 4; cls++)
      for (int fin = 0; fin <= 28; fin++) {
        PySyl spy = (PySyl)((letter << 10) | (cls << 8) | (fin << 3));
        if (ValidSpy(spy)) v.push_back(spy);
      }
  return v;
}

/* The bits derived from the spellings alone: letter, then class by the
** second letter, then the final looked up among the 28 spellings. */
TEST(PinyinCodec, ValidityTableIsTheSpelledSyllables)
{
  static const char *finals[28] = {"a", "ai", "an", "ang", "ao", "e", "ei", "en", "eng", "i",
                                   "m", "n", "ng", "o", "ong", "ou", "r", "u", "v", "ua",
                                   "uai", "uan", "uang", "ue", "ve", "ui", "un", "uo"};
  unsigned char bits[PY_OKPY_BYTES] = {};
  size_t count = 0;
  for (auto &s : spelled) {
    for (const char *p = s.words; *p;) {
      const char *e = strchr(p, ' ');
      std::string w(p, e - p);
      p = e + 1;
      int cls;
      std::string rest;
      if (w.size() > 1 && w[1] == 'h' && strchr("csz", w[0])) cls = 1, rest = w.substr(2);
      else if (w.size() > 1 && w[1] == 'i') cls = 2, rest = w.substr(2);
      else rest = w.substr(1), cls = (!rest.empty() && rest[0] >= 'j' && rest[0] != 'i') ? 3 : 0;
      ASSERT_EQ(cls, s.cls) << w;
      int fin = 0;
      if (w == "ng") fin = 13;
      else if (!rest.empty()) {
        for (int f = 0; f < 28; f++)
          if (rest == finals[f]) fin = f + 1;
        ASSERT_NE(fin, 0) << w;
      }
      unsigned idx = (unsigned)(w[0] - 'a') * 116 + (unsigned)cls * 29 + (unsigned)fin;
      ASSERT_FALSE(bits[idx / 8] & (0x80 >> (idx % 8))) << w << " twice";
      bits[idx / 8] |= (unsigned char)(0x80 >> (idx % 8));
      count++;
    }
  }
  EXPECT_EQ(count, (size_t)PY_SYLLABLE_COUNT);
  EXPECT_EQ(memcmp(bits, okpy, PY_OKPY_BYTES), 0);
  size_t set = 0;
  for (unsigned char b : okpy)
    for (int k = 0; k < 8; k++) set += (b >> k) & 1;
  EXPECT_EQ(set, (size_t)PY_SYLLABLE_COUNT);
  EXPECT_EQ(allSyllables().size(), (size_t)PY_SYLLABLE_COUNT);
}

TEST(PinyinCodec, EverySpellingReadsAndWritesBack)
{
  for (const std::string &w : allSpellings()) {
    size_t len = 0;
    PySyl spy = PySpyLen(w.c_str(), &len);
    ASSERT_NE(spy, 0) << w;
    EXPECT_EQ(len, w.size()) << w;
    EXPECT_EQ(SpyTone(spy), PY_TONE_NONE) << w;
    char out[8];
    EXPECT_EQ(SpyAsciiPY(out, spy), w.size());
    EXPECT_EQ(std::string(out), w);
  }
  for (const char *no : {"jve", "yve", "shong", "b", "zh"}) EXPECT_EQ(PySpy(no), 0) << no;
}

TEST(PinyinCodec, RoundTripsOfAllSyllablesInEveryForm)
{
  for (PySyl base : allSyllables()) {
    char out[16];
    size_t len = 0;
    for (int tone : {1, 2, 3, 4, 7}) {
      PySyl spy = SpySetTone(base, tone);
      ASSERT_EQ(SpyPy(out, spy), MV_OK);
      EXPECT_EQ(PySpyLen(out, &len), spy) << out;
      EXPECT_EQ(len, strlen(out)) << out;
    }
    for (int tone = 0; tone <= 4; tone++) {
      PySyl spy = SpySetTone(base, tone);
      size_t n = ConvertSpyToAsciiPYWithToneDigit(out, spy);
      EXPECT_EQ(PySpyLen(out, &len), spy) << out;
      EXPECT_EQ(len, n) << out;
    }
    size_t n = SpyAsciiPY(out, base);
    EXPECT_EQ(PySpyLen(out, &len), SpySetTone(base, 7)) << out;
    EXPECT_EQ(len, n);
    /* capitals read as the same syllable */
    for (size_t i = 0; i < n; i++) out[i] = (char)(out[i] - 32);
    EXPECT_EQ(PySpyLen(out, &len), SpySetTone(base, 7)) << out;
  }
}

TEST(PinyinCodec, WrittenForms)
{
  struct { const char *ascii; int tone; const char *marked; } cases[] = {
      {"zhuang", 1, "zhuāng"}, {"xiong", 2, "xióng"}, {"liu", 3, "liǔ"},  {"gui", 4, "guì"},
      {"ou", 1, "ōu"},         {"lve", 4, "lüè"},     {"er", 4, "èr"},    {"hm", 2, "hḿ"},
      {"hng", 3, "hňg"},       {"ng", 2, "ńg"},       {"ng", 7, "ng"},    {"m", 1, "m\xCC\x84"},
      {"n", 2, "ń"},           {"nv", 3, "nǚ"},       {"lv", 7, "lü"},    {"r", 4, "r\xCC\x80"},
  };
  for (auto &c : cases) {
    char out[16];
    PySyl spy = SpySetTone(PySpy(c.ascii), c.tone);
    ASSERT_EQ(SpyPy(out, spy), MV_OK) << c.ascii;
    EXPECT_STREQ(out, c.marked) << c.ascii;
    EXPECT_EQ(PySpy(out), spy) << c.marked;
  }
  char out[8];
  EXPECT_EQ(ConvertSpyToAsciiPYWithToneDigit(out, PySpy("ma")), 3u);
  EXPECT_STREQ(out, "ma0");
  EXPECT_EQ(SpyPy(out, 0), MV_NOT_OK);
  EXPECT_EQ(SpyAsciiPY(out, PySpy("jve")), 0u);
}

TEST(PinyinCodec, ReaderSpellings)
{
  struct { const char *text; const char *syllable; int tone; size_t len; } cases[] = {
      {"xian", "xian", 7, 4},        {"xi'an", "xi", 7, 2},     {"ange", "an", 7, 2},
      {"ana", "a", 7, 1},            {"zhuangr", "zhuang", 7, 6}, {"hao5", "hao", 7, 3},
      {"hao0", "hao", 0, 4},         {"hao3ma", "hao", 3, 4},   {"HǍO", "hao", 3, 4},
      {"ḿ", "m", 2, 3},              {"nǚ", "nv", 3, 3},        {"ňg", "ng", 3, 3},
      {"ha\xCC\x8Co", "hao", 3, 5},  {"hăo", "hao", 3, 4},      {"guāngē", "guan", 1, 5},
      {"ange4", "an", 7, 2},         {"erai", "e", 7, 1},       {"er4", "er", 4, 3},
  };
  for (auto &c : cases) {
    size_t len = 0;
    PySyl spy = PySpyLen(c.text, &len);
    EXPECT_EQ(spy, SpySetTone(PySpy(c.syllable), c.tone)) << c.text;
    EXPECT_EQ(len, c.len) << c.text;
  }
  /* ü four ways */
  PySyl lv4 = SpySetTone(PySpy("lv"), 4);
  for (const char *t : {"Lǜ", "lv4", "lü4", "lu\xCC\x88" "4"}) EXPECT_EQ(PySpy(t), lv4) << t;
  EXPECT_EQ(PySpy("\xCC\x81" "a"), 0); /* a lone mark at the start */
  EXPECT_EQ(PySpy(""), 0);
}

TEST(PinyinCodec, ToneChangeNotation)
{
  size_t len;
  MVBool changed = 0;
  const char *yi = "yī\xCC\xA0";  /* yī with the minus sign below */
  EXPECT_EQ(PySpyLenChangeTone(yi, &len, &changed), SpySetTone(PySpy("yi"), 4));
  EXPECT_TRUE(changed);
  EXPECT_EQ(len, strlen(yi));
  EXPECT_EQ(PySpyLen(yi, &len), SpySetTone(PySpy("yi"), 1));
  const char *bu = "b\xE1\xBB\xA5\xCC\x80"; /* u with a dot below and a grave */
  EXPECT_EQ(PySpyLenChangeTone(bu, &len, &changed), SpySetTone(PySpy("bu"), 2));
  EXPECT_TRUE(changed);
  EXPECT_EQ(PySpyLen(bu, &len), SpySetTone(PySpy("bu"), 4));
}

TEST(PinyinCodec, TonePositionsAndLetters)
{
  struct { const char *py; size_t at; } cases[] = {
      {"zhuang", 3}, {"xiong", 2}, {"liu", 2}, {"gui", 2}, {"ou", 0}, {"lve", 2},
      {"er", 0},     {"hm", 1},    {"hng", 1}, {"ng", 0},  {"m", 0},  {"ai", 0},
  };
  for (auto &c : cases) EXPECT_EQ(TonePosition(c.py, strlen(c.py)), c.at) << c.py;
  EXPECT_EQ(MakePyUni('m', 2), 0x1E3Fu);
  EXPECT_EQ(MakePyUni('m', 1), 0u);
  EXPECT_EQ(MakePyUni('V', 0), 0xDCu);
  EXPECT_EQ(MakePyUni('a', 9), (ZiNum)'a');
  int tone = -1;
  EXPECT_EQ(UniPyChar(0x1CE, &tone), 'a');
  EXPECT_EQ(tone, 3);
  EXPECT_EQ(UniPyChar(0x4E2D, &tone), 0);
  EXPECT_EQ(tone, 0);
  EXPECT_EQ(UniPyChar(0x1F9, nullptr), 'n');
  EXPECT_TRUE(IsPinyinApostrophe("xi'an", 2));
  EXPECT_TRUE(IsPinyinApostrophe("xi1\xE2\x80\x99" "an", 3));
  EXPECT_FALSE(IsPinyinApostrophe("'an", 0));
  EXPECT_FALSE(IsPinyinApostrophe("xi'ba", 2));
  PySyl two[2] = {SpySetTone(PySpy("hao"), 3), SpySetTone(PySpy("hao"), 4)};
  EXPECT_TRUE(TwoTones(two, 2));
  two[1] = PySpy("ma");
  EXPECT_FALSE(TwoTones(two, 2));
}

/* AddTone on a buffer: the text before and after, the insertion point. */
static MVStatus
addTone(int tone, std::string *text, size_t *ofs, size_t size = 64)
{
  std::vector<char> buf(size, 0);
  memcpy(buf.data(), text->c_str(), text->size() + 1);
  MVStatus st = AddTone(tone, buf.data(), ofs, text->size(), size);
  *text = buf.data();
  return st;
}

TEST(PinyinCodec, AddToneEditsTheSyllableBeforeTheInsertionPoint)
{
  struct { int tone; const char *before; size_t ofs; const char *after; size_t ofsAfter; } cases[] = {
      {3, "hao", 3, "hǎo", 4},         {4, "huar", 4, "huàr", 5},      {3, "huar", 4, "huǎr", 5},
      {0, "hǎo", 4, "hao", 3},         {4, "lve", 3, "lüè", 5},        {1, "ni hao", 6, "ni hāo", 7},
      {2, "Hao ma", 3, "Háo ma", 4},   {1, "m", 1, "m\xCC\x84", 3},    {3, "hng", 3, "hňg", 4},
      {2, "x", 1, "x", 1},
  };
  for (auto &c : cases) {
    std::string t = c.before;
    size_t ofs = c.ofs;
    MVStatus st = addTone(c.tone, &t, &ofs);
    if (strcmp(c.before, c.after) == 0) {
      EXPECT_EQ(st, MV_NOT_OK) << c.before;
    } else {
      EXPECT_EQ(st, MV_OK) << c.before;
    }
    EXPECT_EQ(t, c.after) << c.before;
    EXPECT_EQ(ofs, c.ofsAfter) << c.before;
  }
  /* the same tone again changes nothing */
  std::string t = "huàr";
  size_t ofs = t.size();
  EXPECT_EQ(addTone(4, &t, &ofs), MV_NOT_OK);
  EXPECT_EQ(t, "huàr");
  EXPECT_EQ(addTone(5, &t, &ofs), MV_ERR_PARAM);
  /* no room for the longer text */
  t = "hao";
  ofs = 3;
  EXPECT_EQ(addTone(3, &t, &ofs, 4), MV_NOT_OK);
  EXPECT_EQ(t, "hao");
  /* digits and tone 0 on a syllable without tone */
  t = "hao";
  ofs = 3;
  EXPECT_EQ(addTone(0, &t, &ofs), MV_NOT_OK);
}

TEST(PinyinCodec, DigitsToMarksToDigitsOverAllSyllables)
{
  for (PySyl base : allSyllables()) {
    for (int tone = 1; tone <= 4; tone++) {
      char digits[8], marked[16];
      ConvertSpyToAsciiPYWithToneDigit(digits, SpySetTone(base, tone));
      std::string t(digits, strlen(digits) - 1);
      size_t ofs = t.size();
      ASSERT_EQ(addTone(tone, &t, &ofs), MV_OK) << digits;
      SpyPy(marked, SpySetTone(base, tone));
      EXPECT_EQ(t, marked) << digits;
    }
  }
}
