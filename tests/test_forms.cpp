/*
** Simple and full forms: the form data the dictionary builder writes and
** the form copies that read it. The dictionaries are built by mvdict from
** small sources made here as their makers write them: Unihan naming a
** character among its own variants and the rare form first (当: 噹 当 當),
** OpenCC's tables as opencc_dict writes them, CC-CEDICT entries with their
** glosses and word frequencies. The last test reads the real data folder and
** OpenCC's own table, and skips when either is absent.
*/
#include "base/ch_cfg.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_ci.h"
#include "dict/ch_dict.h"
#include "dict/ch_xdic.h"
#include "dict/ch_zidian.h"
#include "shell/ch_prog.h"
#include "xport_testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

std::string
U8(ZiNum z)
{
  char b[8];
  int n = ZinToMBC(z, b);
  return std::string(b, (size_t)(n > 0 ? n : 0));
}

std::vector<ZiNum>
Zins(const std::string &s)
{
  std::vector<ZiNum> v;
  for (const char *p = s.c_str(); *p;) v.push_back(ZiNumberAdvance(&p));
  return v;
}

/* "U+8FD9" */
std::string
CodeOf(ZiNum z)
{
  char cp[16];
  snprintf(cp, sizeof cp, "U+%04X", (unsigned)z);
  return cp;
}

/* "U+8FD9<TAB>field<TAB>U+8FD9 U+9019" from the characters themselves. */
std::string
UnihanLine(const std::string &ch, const char *field, const std::string &values)
{
  std::string line = CodeOf(Zins(ch)[0]) + "\t" + field + "\t";
  for (ZiNum z : Zins(values)) line += (line.back() == '\t' ? "" : " ") + CodeOf(z);
  return line + "\n";
}

/* Unihan's variant fields for the characters of the tests, as Unihan has
** them: the character itself among its own variants, in code point order. */
const char *const kVariants[][3] = {
    {"这", "kSimplifiedVariant", "这"}, {"这", "kTraditionalVariant", "这這"}, {"這", "kSimplifiedVariant", "这"},
    {"个", "kTraditionalVariant", "个個"}, {"個", "kSimplifiedVariant", "个"}, {"时", "kTraditionalVariant", "时時"},
    {"時", "kSimplifiedVariant", "时"}, {"们", "kTraditionalVariant", "們"}, {"們", "kSimplifiedVariant", "们"},
    {"单", "kTraditionalVariant", "单單"}, {"單", "kSimplifiedVariant", "单"}, {"独", "kTraditionalVariant", "独獨"},
    {"獨", "kSimplifiedVariant", "独"}, {"来", "kTraditionalVariant", "來"}, {"來", "kSimplifiedVariant", "来"},
    {"当", "kTraditionalVariant", "噹当當"}, {"當", "kSimplifiedVariant", "当"}, {"噹", "kSimplifiedVariant", "当"},
    {"了", "kTraditionalVariant", "了瞭"}, {"出", "kTraditionalVariant", "出齣"}, {"齣", "kSimplifiedVariant", "出"},
    {"系", "kTraditionalVariant", "係系繫"}, {"统", "kTraditionalVariant", "統"}, {"導", "kSimplifiedVariant", "导"},
    {"导", "kTraditionalVariant", "導"}, {"致", "kTraditionalVariant", "緻致"}, {"采", "kTraditionalVariant", "埰採采"},
    {"详", "kTraditionalVariant", "詳"}, {"尽", "kTraditionalVariant", "儘尽盡"}, {"头", "kTraditionalVariant", "头頭"},
    {"頭", "kSimplifiedVariant", "头"}, {"发", "kTraditionalVariant", "發髮"}, {"發", "kSimplifiedVariant", "发"},
    {"髮", "kSimplifiedVariant", "发"}, {"干", "kTraditionalVariant", "乾干幹"}, {"幹", "kSimplifiedVariant", "干"},
    {"乾", "kSimplifiedVariant", "乾干"}, {"净", "kTraditionalVariant", "淨"}, {"淨", "kSimplifiedVariant", "净"},
    {"台", "kTraditionalVariant", "台檯臺颱"}, {"臺", "kSimplifiedVariant", "台"}, {"风", "kTraditionalVariant", "風"},
    {"湾", "kTraditionalVariant", "灣"}, {"周", "kTraditionalVariant", "周週"}, {"週", "kSimplifiedVariant", "周"},
    {"围", "kTraditionalVariant", "圍"}, {"里", "kTraditionalVariant", "裡里"}, {"裡", "kSimplifiedVariant", "裡里"},
    {"戏", "kTraditionalVariant", "戲"}, {"盖", "kTraditionalVariant", "蓋"}, {"蓋", "kSimplifiedVariant", "盖"},
    {"覆", "kSimplifiedVariant", "复覆"}, {"复", "kTraditionalVariant", "復複覆"}, {"著", "kSimplifiedVariant", "着著"},
    {"着", "kTraditionalVariant", "着著"}, {"嚐", "kSimplifiedVariant", "\xF0\xB0\x88\x87"}, /* Extension G */
    {"尝", "kTraditionalVariant", "嘗嚐"}, {"瞭", "kSimplifiedVariant", "了"}, {"志", "kTraditionalVariant", "志誌"},
    {"誌", "kSimplifiedVariant", "志"}, {"杂", "kTraditionalVariant", "雜"}, {"雜", "kSimplifiedVariant", "杂"},
    {"板", "kTraditionalVariant", "板闆"}, {"闆", "kSimplifiedVariant", "板"}, {"国", "kTraditionalVariant", "國"},
    {"國", "kSimplifiedVariant", "国"}, {"買", "kSimplifiedVariant", "买"}, {"买", "kTraditionalVariant", "買"},
    {"線", "kSimplifiedVariant", "线"}, {"线", "kTraditionalVariant", "線"},
    {"县", "kTraditionalVariant", "縣"}, {"縣", "kSimplifiedVariant", "县"},
};

/* Readings (kMandarin) of every character that has an entry. */
const char *const kReadings[][2] = {
    {"这", "zhè"}, {"這", "zhè"}, {"个", "gè"}, {"個", "gè"}, {"箇", "gè"}, {"时", "shí"}, {"時", "shí"},
    {"们", "men"}, {"們", "men"}, {"单", "dān"}, {"單", "dān"}, {"独", "dú"}, {"獨", "dú"}, {"来", "lái"},
    {"來", "lái"}, {"当", "dāng dàng"}, {"當", "dāng dàng"}, {"噹", "dāng"}, {"了", "le liǎo"}, {"瞭", "liǎo"},
    {"出", "chū"}, {"齣", "chū"}, {"系", "xì jì"}, {"係", "xì"}, {"繫", "xì jì"}, {"统", "tǒng"}, {"統", "tǒng"},
    {"导", "dǎo"}, {"導", "dǎo"}, {"致", "zhì"}, {"緻", "zhì"}, {"采", "cǎi"}, {"採", "cǎi"}, {"详", "xiáng"},
    {"詳", "xiáng"}, {"尽", "jìn jǐn"}, {"盡", "jìn"}, {"儘", "jǐn"}, {"头", "tóu"}, {"頭", "tóu"},
    {"发", "fā fà"}, {"發", "fā"}, {"髮", "fà"}, {"干", "gān gàn"}, {"幹", "gàn"}, {"乾", "gān qián"},
    {"净", "jìng"}, {"淨", "jìng"}, {"台", "tái"}, {"臺", "tái"}, {"檯", "tái"}, {"颱", "tái"}, {"风", "fēng"},
    {"風", "fēng"}, {"湾", "wān"}, {"灣", "wān"}, {"周", "zhōu"}, {"週", "zhōu"}, {"围", "wéi"}, {"圍", "wéi"},
    {"里", "lǐ"}, {"裡", "lǐ"}, {"裏", "lǐ"}, {"戏", "xì"}, {"戲", "xì"}, {"都", "dōu dū"}, {"覆", "fù"},
    {"复", "fù"}, {"盖", "gài"}, {"蓋", "gài"}, {"嚐", "cháng"}, {"尝", "cháng"}, {"着", "zhe zháo"},
    {"著", "zhù zhe"}, {"志", "zhì"}, {"誌", "zhì"}, {"杂", "zá"}, {"雜", "zá"}, {"板", "bǎn"}, {"闆", "bǎn"},
    {"国", "guó"}, {"國", "guó"}, {"買", "mǎi"}, {"买", "mǎi"}, {"線", "xiàn"}, {"线", "xiàn"}, {"缐", "xiàn"},
    {"路", "lù"}, {"县", "xiàn"}, {"縣", "xiàn"}, {"认", "rèn"}, {"認", "rèn"}, {"为", "wèi wéi"}, {"為", "wèi wéi"},
    {"爲", "wèi wéi"}, {"项", "xiàng"}, {"項", "xiàng"}, {"链", "liàn"}, {"鏈", "liàn"}, {"鍊", "liàn"},
};

/* OpenCC's tables for the same characters, as opencc_dict writes them. */
const char kST[] = "这\t這\n个\t個 箇\n时\t時\n们\t們\n单\t單\n独\t獨\n来\t來\n当\t當 噹\n了\t了 瞭\n"
                   "出\t出 齣\n系\t系 係 繫\n统\t統\n导\t導\n致\t致 緻\n采\t採 采 寀\n详\t詳\n尽\t盡 儘\n"
                   "头\t頭\n发\t發 髮\n干\t幹 乾 干\n净\t淨\n台\t臺 檯 颱 台\n风\t風\n湾\t灣\n周\t周 週 賙\n"
                   "围\t圍\n里\t裏 里\n戏\t戲\n盖\t蓋\n尝\t嘗 嚐\n复\t復 複 覆\n志\t志 誌\n杂\t雜\n"
                   "板\t板 闆\n国\t國\n买\t買\n线\t線\n县\t縣\n认\t認\n为\t爲\n项\t項\n链\t鏈 鍊\n";
const char kTS[] = "這\t这\n個\t个\n箇\t个\n時\t时\n們\t们\n單\t单\n獨\t独\n來\t来\n當\t当\n噹\t当\n瞭\t瞭 了\n"
                   "齣\t出\n係\t系\n繫\t系\n統\t统\n導\t导\n緻\t致\n採\t采\n詳\t详\n盡\t尽\n儘\t尽\n頭\t头\n"
                   "發\t发\n髮\t发\n幹\t干\n乾\t干 乾\n淨\t净\n臺\t台\n檯\t台\n颱\t台\n風\t风\n灣\t湾\n週\t周\n"
                   "圍\t围\n裡\t里\n裏\t里\n戲\t戏\n蓋\t盖\n嚐\t尝\n嘗\t尝\n復\t复\n複\t复\n覆\t覆 复\n誌\t志\n雜\t杂\n"
                   "闆\t板\n國\t国\n買\t买 \xF0\xA7\xB9\x92\n線\t线 缐\n縣\t县\n認\t认\n為\t为\n爲\t为\n項\t项\n"
                   "鏈\t链\n鍊\t炼 链\n"; /* 𧹒: Extension B */
/* OpenCC's phrases where CC-CEDICT writes the word otherwise */
const char kSTPhrases[] = "得志\t得志\n老板\t老闆\n个中\t箇中\n三台县\t三臺縣\n";
const char kTSPhrases[] = "回覆\t回复\n項鍊\t项链\n";
const char kTW[] = "着\t著\n裏\t裡\n爲\t為\n";

/* CC-CEDICT entries: full, simple, pinyin, gloss; and the film-subtitle
** counts of the simple forms. */
const char *const kEntries[][4] = {
    {"這", "这", "zhe4", "this"}, {"個", "个", "ge4", "(classifier)"}, {"箇", "个", "ge4", "variant of 個|个[ge4]"},
    {"當", "当", "dang1", "to be"}, {"噹", "当", "dang1", "(onom.) dong"}, {"當", "当", "dang4", "at the same"},
    {"了", "了", "le5", "(completed action marker)"}, {"了", "了", "liao3", "to finish"},
    {"瞭", "了", "liao3", "(of eyes) bright"}, {"出", "出", "chu1", "to go out"},
    {"齣", "出", "chu1", "variant of 出[chu1] (classifier for plays)"}, {"係", "系", "xi4", "to connect"},
    {"系", "系", "xi4", "system"}, {"繫", "系", "ji4", "to tie"}, {"發", "发", "fa1", "to send out"},
    {"髮", "发", "fa4", "hair"}, {"幹", "干", "gan4", "tree trunk"}, {"乾", "干", "gan1", "dry"},
    {"干", "干", "gan1", "to concern"}, {"臺", "台", "tai2", "platform"}, {"檯", "台", "tai2", "desk"},
    {"颱", "台", "tai2", "typhoon"}, {"台", "台", "tai2", "(classical) you"}, {"周", "周", "zhou1", "circuit"},
    {"週", "周", "zhou1", "week"}, {"裡", "里", "li3", "lining"}, {"裏", "里", "li3", "variant of 裡|里[li3]"},
    {"里", "里", "li3", "li (measure of length)"}, {"都", "都", "dou1", "all"}, {"都", "都", "du1", "capital city"},
    {"這個", "这个", "zhe4 ge5", "this"}, {"時候", "时候", "shi2 hou5", "time"}, {"我們", "我们", "wo3 men5", "we"},
    {"單獨", "单独", "dan1 du2", "alone"}, {"當然", "当然", "dang1 ran2", "of course"},
    {"好了", "好了", "hao3 le5", "done"}, {"了解", "了解", "liao3 jie3", "to understand"},
    {"瞭解", "了解", "liao3 jie3", "to understand"}, {"明瞭", "明了", "ming2 liao3", "clear"},
    {"打印", "打印", "da3 yin4", "to print"}, {"出來", "出来", "chu1 lai2", "to come out"},
    {"一齣戲", "一出戏", "yi1 chu1 xi4", "a play"}, {"系統", "系统", "xi4 tong3", "system"},
    {"導致", "导致", "dao3 zhi4", "to lead to"}, {"採用", "采用", "cai3 yong4", "to adopt"},
    {"詳盡", "详尽", "xiang2 jin4", "thorough"}, {"儘管", "尽管", "jin3 guan3", "despite"},
    {"頭髮", "头发", "tou2 fa5", "hair"}, {"發展", "发展", "fa1 zhan3", "development"},
    {"幹部", "干部", "gan4 bu4", "cadre"}, {"乾淨", "干净", "gan1 jing4", "clean"},
    {"干涉", "干涉", "gan1 she4", "to interfere"}, {"颱風", "台风", "tai2 feng1", "typhoon"},
    {"舞臺", "舞台", "wu3 tai2", "stage"}, {"臺灣", "台湾", "Tai2 wan1", "Taiwan"},
    {"台灣", "台湾", "Tai2 wan1", "Taiwan"}, {"週末", "周末", "zhou1 mo4", "weekend"},
    {"周圍", "周围", "zhou1 wei2", "surroundings"}, {"這裡", "这里", "zhe4 li3", "here"},
    {"這裏", "这里", "zhe4 li3", "variant of 這裡|这里[zhe4 li3]"}, {"公里", "公里", "gong1 li3", "kilometer"},
    {"伺服器", "伺服器", "si4 fu2 qi4", "server"}, {"支援", "支援", "zhi1 yuan2", "to support"},
    {"成都市", "成都市", "Cheng2 du1 Shi4", "Chengdu, capital of Sichuan Province 四川省[Si4 chuan1 Sheng3]"},
    {"著", "著", "zhu4", "to make known"}, {"著名", "著名", "zhu4 ming2", "famous"}, {"接著", "接着", "jie1 zhe5", "to carry on"},
    {"覆蓋", "覆盖", "fu4 gai4", "to cover"}, {"反覆", "反复", "fan3 fu4", "repeatedly"},
    {"得誌", "得志", "de2 zhi4", "to accomplish one's ambition"}, {"回覆", "回覆", "hui2 fu4", "to reply"},
    {"雜誌", "杂志", "za2 zhi4", "magazine"}, {"誌", "志", "zhi4", "to record"}, {"志", "志", "zhi4", "will"},
    {"板", "板", "ban3", "board"}, {"闆", "板", "ban3", "boss"}, {"老闆", "老板", "lao3 ban3", "boss"},
    {"一個", "一个", "yi1 ge4", "one"}, {"中國", "中国", "Zhong1 guo2", "China"}, {"箇中", "个中", "ge4 zhong1", "therein"},
    {"一個中國政策", "一个中国政策", "yi1 ge4 Zhong1 guo2 zheng4 ce4", "One-China policy"},
    {"買", "买", "mai3", "to buy"}, {"線", "线", "xian4", "thread"}, {"路線", "路线", "lu4 xian4", "route"},
    {"三台縣", "三台县", "San1 tai2 Xian4", "Santai county"}, {"認為", "认为", "ren4 wei2", "to believe"},
    {"項鏈", "项链", "xiang4 lian4", "necklace"},
};
const char kCounts[] = "这个\t1000\n时候\t500\n我们\t2000\n单独\t50\n当然\t300\n好了\t300\n了解\t100\n明了\t10\n"
                       "打印\t50\n出来\t400\n一出戏\t5\n系统\t200\n导致\t100\n采用\t100\n详尽\t10\n尽管\t100\n"
                       "头发\t100\n发展\t1000\n干部\t100\n干净\t100\n干涉\t50\n台风\t20\n舞台\t30\n台湾\t100\n"
                       "周末\t100\n周围\t100\n这里\t300\n公里\t50\n伺服器\t10\n支援\t10\n成都市\t100\n著名\t100\n"
                       "接着\t300\n覆盖\t50\n反复\t50\n得志\t5\n回覆\t5\n杂志\t200\n老板\t1000\n";

MvTestDictSources
Sources(bool withOpenCC)
{
  MvTestDictSources src;
  for (auto &e : kEntries) {
    if (!src.entries.empty()) src.entries += ",";
    src.entries += std::string("[\"") + e[0] + "\",\"" + e[1] + "\",\"" + e[2] + "\",\"" + e[3] + "\",[],[]]";
  }
  for (auto &r : kReadings) src.readings += CodeOf(Zins(r[0])[0]) + "\tkMandarin\t" + r[1] + "\n";
  for (auto &v : kVariants) src.variants += UnihanLine(v[0], v[1], v[2]);
  src.wordCounts = kCounts;
  /* twenty phrases that keep 板 beside the one of 老板 (老闆) */
  std::string stPhrases = kSTPhrases;
  for (ZiNum z : Zins("木黑地模看甲石刻平滑跳快慢拍案古竹花底砧")) stPhrases += U8(z) + "板\t" + U8(z) + "板\n";
  if (withOpenCC)
    src.opencc = {{"STCharacters.txt", kST}, {"TSCharacters.txt", kTS}, {"TWVariants.txt", kTW},
                  {"STPhrases.txt", stPhrases}, {"TSPhrases.txt", kTSPhrases}};
  return src;
}

/* The alternatives of the fix notations of a copy, in order. */
std::vector<std::set<std::string>>
FixAlternatives(const std::string &s)
{
  std::vector<std::set<std::string>> out;
  const std::string open = "【◎Fix:", close = "】";
  for (size_t at = s.find(open); at != std::string::npos; at = s.find(open, at + 1)) {
    size_t end = s.find(close, at);
    std::set<std::string> alts;
    std::string body = s.substr(at + open.size(), end - at - open.size());
    for (ZiNum z : Zins(body))
      if (z != 0x25CE && z != ';') alts.insert(U8(z));
    out.push_back(alts);
  }
  return out;
}

std::set<std::string>
Chars(const std::string &s)
{
  std::set<std::string> out;
  for (ZiNum z : Zins(s)) out.insert(U8(z));
  return out;
}

class Forms : public XportTest {
protected:
  void Build(bool withOpenCC)
  {
    MvTestRunResult r = MvTestBuildDictionaries(dir, Sources(withOpenCC), dir + "/M4DB");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    MvTestUseDataFolder(dir);
    DictInitialize();
  }
  void TearDown() override
  {
    XdicForget();
    XportTest::TearDown();
  }
  std::string Full(const std::string &s) { return Run(MTC_FULL_FORM, s); }
  std::string Simple(const std::string &s) { return Run(MTC_SIMPLE_FORM, s); }
};

} // namespace

/* The faults met on real text, each in the words it was met in. */
TEST_F(Forms, CopiesOfTheExamplesMetOnRealText)
{
  Build(true);
  const char *const full[][2] = {
      {"这个时候我们单独来", "這個時候我們單獨來"}, /* Unihan lists 这 before 這 */
      {"当然了", "當然了"},                         /* not 瞭: 了 by itself is 了 */
      {"打印出", "打印出"},                         /* not 齣 */
      {"当我", "當我"},                             /* not 噹, Unihan's first */
      {"系统，导致，采用，详尽", "系統，導致，採用，詳盡"},
      {"头发，干部", "頭髮，幹部"}, /* the word decides */
      {"得志", "得志"},             /* OpenCC's phrase and Unihan against CC-CEDICT's 得誌 */
      {"一个中国政策", "一個中國政策"}, /* not 一箇: OpenCC's 个中 cuts across 一个 and 中国 */
      {"杂志，其志", "雜誌，其志"}, /* 誌 the most used in words, 志 by itself */
      {"走三十里路", "走三十里路"}, /* li, a distance; else 裡 */
      {"這個里", "這個里"},         /* text already in full forms */
  };
  for (auto &c : full) EXPECT_EQ(Full(c[0]), c[1]) << c[0];
  const char *const simple[][2] = {
      {"不是每個伺服器都支援TLS", "不是每个伺服器都支援TLS"}, /* "(Si4 chuan1 Sheng3)" names no form of 都 */
      {"當然了", "当然了"},
      {"覆蓋", "覆盖"},
      {"這裡", "这里"},
      {"著名", "著名"},
      {"乾淨", "干净"},
      {"嚐", "尝"}, /* not Unihan's Extension G form */
      {"回覆", "回复"}, /* not CC-CEDICT's 回覆 */
  };
  for (auto &c : simple) EXPECT_EQ(Simple(c[0]), c[1]) << c[0];
}

/* Each character with several full forms: a word around it decides; alone
** it is written in fix notation with every form; in running text without a
** deciding word the form frequency prefers is written, or fix notation when
** its forms are used about as often. */
TEST_F(Forms, OneToManyCharactersByWordFrequencyOrChoice)
{
  Build(true);
  const char *const words[][2] = {
      {"头发", "頭髮"}, {"发展", "發展"}, {"干部", "幹部"}, {"干净", "乾淨"},   {"干涉", "干涉"},
      {"台风", "颱風"}, {"舞台", "舞臺"}, {"明了", "明瞭"}, {"好了", "好了"},   {"一出戏", "一齣戲"},
      {"出来", "出來"}, {"周末", "週末"}, {"周围", "周圍"}, {"这里", "這裡"}, /* the usual writing, not 這裏 */
      {"公里", "公里"}, {"台湾", "臺灣"},
  };
  for (auto &c : words) EXPECT_EQ(Full(c[0]), c[1]) << c[0];
  const char *const alone[][2] = {
      {"发", "發髮"}, {"干", "幹乾干"}, {"台", "臺檯颱台"}, {"了", "了瞭"}, {"出", "出齣"}, {"周", "周週賙"}, {"里", "裡裏里"},
  };
  for (auto &c : alone) {
    std::string out = Full(c[0]);
    auto fixes = FixAlternatives(out);
    ASSERT_EQ(fixes.size(), 1u) << c[0] << " gave " << out;
    EXPECT_EQ(fixes[0], Chars(c[1])) << c[0];
  }
  u32 changed, ambig;
  FanJianLastCounts(&changed, &ambig);
  EXPECT_EQ(ambig, 1u);
  /* running text: 发 and 了 have a form most uses take; 干's are even */
  EXPECT_EQ(Full("的发。了吗"), "的發。了吗");
  EXPECT_EQ(FixAlternatives(Full("的干吗")), std::vector<std::set<std::string>>{Chars("幹乾干")});
  /* a character that other text keeps apart from any Chinese character
  ** stands alone, though the range holds more (white space still joins) */
  for (const char *s : {"头x发", "中x发", "中,发", "发x中"})
    EXPECT_EQ(FixAlternatives(Full(s)), std::vector<std::set<std::string>>{Chars("發髮")}) << s << " gave " << Full(s);
  EXPECT_EQ(Full("头 发"), "頭 髮");
  EXPECT_EQ(Full("中GTK发"), "中GTK發"); /* a name or a number is running text */
  EXPECT_EQ(Full("打了3发"), "打了3發");
  /* quotation marks, brackets and placeholders set off a word within the
  ** sentence, a table's rule or a line's end stands between sentences, and
  ** Chinese punctuation is running text's own: none makes the character
  ** stand alone, nor does a no-break space before a number */
  const char *const running[][2] = {
      {"中\"发\"中", "中\"發\"中"},     {"中 <x> 发 \"-\"", "中 <x> 發 \"-\""}, {"发\"$u\"中", "發\"$u\"中"},
      {"(发)中", "(發)中"},             {"中%d 发.\n中", "中%d 發.\n中"},       {"中.\n发", "中.\n發"},
      {"中，发", "中，發"},             {"│发│中", "│發│中"},                 {"中|发|中", "中|發|中"},
      {"中。  发\u00A01.1.", "中。  發\u00A01.1."}, {"中.发", "中.發"}, {"中x 发", "中x 發"},
      {"中X.发", "中X.發"},             {"BY 发,中", "BY 發,中"},
  };
  for (auto &c : running) EXPECT_EQ(Full(c[0]), c[1]) << c[0];
  /* without fix notation (a band's conversion, the benchmark) each gets one form */
  Wenjian *src = WjTemp(), *dst = WjTemp();
  WjAppendStr(src, "的发。的干吗");
  XformOptions xf = {src, dst, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_FULL_FORM};
  FanJian(&xf, 0, 0, nullptr);
  EXPECT_EQ(XportText(dst), "的發。的干吗"); /* 干 by the fixed default: itself */
  WjFree(src);
  WjFree(dst);
}

/* A form that OpenCC's tables write in nearly every word holding the
** character (板 in twenty, 闆 in 老板 alone) is the one written where no
** word decides, though the one much used word writes the other; a word
** still decides, and the character alone still offers both. */
TEST_F(Forms, AFormTheTablesNearlyAlwaysWriteIsWrittenWithoutChoice)
{
  Build(true);
  EXPECT_EQ(Full("的板。老板"), "的板。老闆");
  EXPECT_EQ(FixAlternatives(Full("板")), std::vector<std::set<std::string>>{Chars("板闆")});
}

/* A simple form outside the Unified Ideographs block (買's 𧹒) or one that no
** word holds (線's 缐) is never offered, not even for a character standing
** alone. In running text a simple-form copy writes the form frequency
** prefers where no word decides, and a full character that is one of its
** own simple forms, none of them dominant, keeps itself there (覆 to cover:
** 复 only in 反覆); alone it still offers both. */
TEST_F(Forms, SimpleCopiesOfferNoObscureFormAndChooseWhereTheTextDoesNot)
{
  Build(true);
  for (const char *c : {"買", "線"}) {
    ZiNum v[16];
    ASSERT_EQ(GetVarZi(Zins(c)[0], v, 1), 1u) << c;
    EXPECT_EQ(Simple(c), U8(v[0])) << c;
  }
  EXPECT_EQ(Simple("我買，路線"), "我买，路线");
  EXPECT_EQ(Simple("的覆。的乾。"), "的覆。的干。"); /* 乾: 干 most used in words */
  EXPECT_EQ(FixAlternatives(Simple("覆")), std::vector<std::set<std::string>>{Chars("覆复")});
  EXPECT_EQ(FixAlternatives(Simple("乾")), std::vector<std::set<std::string>>{Chars("干乾")});
}

/* Text already in the wanted forms, and text that is no hanzi, come out as
** they went in, and nothing counts as changed. */
TEST_F(Forms, TextInTheWantedFormsAndLatinTextStayAsTheyAre)
{
  Build(true);
  const std::string full = "這個時候我們單獨來，頭髮，發展，幹部，乾淨，干涉，臺灣，台灣，週末，這裡，這裏，公里，一齣戲，明瞭，著名";
  const std::string simple = "这个时候我们单独来，当然了，打印出，头发，干部，干净，台湾，这里，公里，覆盖，尝";
  const std::string latin = "TLS 1.3, naïve café — x² (Si4 chuan1) [Fa1]";
  u32 changed, ambig;
  for (auto &c : std::vector<std::pair<std::string, MVBool>>{{full, 0}, {simple, 1}, {latin, 0}, {latin, 1}}) {
    EXPECT_EQ(c.second ? Simple(c.first) : Full(c.first), c.first);
    FanJianLastCounts(&changed, &ambig);
    EXPECT_EQ(changed, 0u) << c.first;
  }
}

/* The top lines the builder writes, read as the copies read them: every
** form with its reading, a reading that keeps the character, the form
** frequency prefers first, and no form out of a gloss. Without OpenCC's
** tables Unihan's lists are read whole. */
TEST_F(Forms, TopLinesCarryEveryFormWithItsReading)
{
  Build(true);
  char line[3000];
  ASSERT_EQ(GetZiLineNoFreq(0x53D1, line, sizeof line), MV_OK); /* 发 */
  std::string fa = line;
  EXPECT_NE(fa.find("[fā] (F發)"), std::string::npos) << fa;
  EXPECT_NE(fa.find("[fà] (F髮)"), std::string::npos) << fa;
  struct Case {
    const char *ch;
    MVBool simple;
    const char *forms; /* in order */
  } cases[] = {
      {"发", 0, "發髮"}, {"了", 0, "了瞭"},     {"这", 0, "這"}, {"当", 0, "當噹"}, {"着", 0, "著"},
      {"都", 1, "都"},   {"著", 1, "着著"},     {"乾", 1, "干乾"}, {"嚐", 1, "尝"},  {"個", 1, "个"},
  };
  for (auto &c : cases) {
    ZiNum v[16];
    size_t n = GetVarZi(Zins(c.ch)[0], v, c.simple);
    std::string got;
    for (size_t i = 0; i < n; i++) got += U8(v[i]);
    EXPECT_EQ(got, c.forms) << c.ch;
  }
  /* Unihan alone: its lists read whole, its Extension G form left out */
  XdicForget();
  Build(false);
  EXPECT_EQ(Full("这个时候我们单独来，当我"), "這個時候我們單獨來，當我");
  EXPECT_EQ(Simple("嚐"), "嚐");
}

/* Variant-insensitive search and the word look-up that resolves variants
** read the same forms. */
TEST_F(Forms, SearchAndWordLookUpUseTheForms)
{
  Build(true);
  ZiMapTable map;
  ZiNum z[4];
  MVBool was = CfgOptionSearchInclusive(MV_ASK);
  CfgOptionSearchInclusive(MV_SET_TRUE);
  ASSERT_TRUE(MakeSearchStringAndTable("发", z, &map));
  EXPECT_EQ(MapZi(&map, 0x767C), z[0]); /* 發 */
  EXPECT_EQ(MapZi(&map, 0x9AEE), z[0]); /* 髮 */
  EXPECT_NE(MapZi(&map, 0x90FD), z[0]); /* 都 */
  CfgOptionSearchInclusive(was ? MV_SET_TRUE : MV_SET_FALSE);
  MVBool resolve = CfgOptionResolveVars(MV_ASK);
  CfgOptionResolveVars(MV_SET_TRUE);
  MirvakItem items[4], want[4];
  ASSERT_EQ(CiaAskIndexMultiple(Zins("头发").data(), 2, want, 4), 1u);
  ASSERT_EQ(CiaAskIndexMultiple(Zins("頭发").data(), 2, items, 4), 1u); /* mixed forms */
  EXPECT_EQ(items[0], want[0]);
  CfgOptionResolveVars(resolve ? MV_SET_TRUE : MV_SET_FALSE);
}

/* A word the build writes as OpenCC's phrase table does is still found by
** the writings CC-CEDICT gives it, simple and full, and a copy into full
** forms leaves CC-CEDICT's full writing as it is, since it is full already;
** from simple forms it writes OpenCC's. */
TEST_F(Forms, WordsAreFoundByEveryWritingTheirSourcesGive)
{
  Build(true);
  struct {
    const char *word, *same; /* the same entry as same */
  } cases[] = {
      {"三台縣", "三台县"}, /* CC-CEDICT's full writing */
      {"三臺縣", "三台县"}, /* OpenCC's */
      {"得誌", "得志"},
      {"回覆", "回复"},
      {"認爲", "认为"}, /* OpenCC's own full writing, 爲 where the word has 為 */
      {"項鍊", "项链"}, /* a full writing of OpenCC's phrases to simple forms */
  };
  for (auto &c : cases) {
    MirvakItem items[4], want[4];
    std::vector<ZiNum> w = Zins(c.word), same = Zins(c.same);
    ASSERT_EQ(CiaAskIndexMultiple(same.data(), same.size(), want, 4), 1u) << c.same;
    ASSERT_EQ(CiaAskIndexMultiple(w.data(), w.size(), items, 4), 1u) << c.word;
    EXPECT_EQ(items[0], want[0]) << c.word;
  }
  EXPECT_EQ(Full("三台县"), "三臺縣");
  EXPECT_EQ(Full("三台縣"), "三台縣");
  EXPECT_EQ(Simple("三台縣"), "三台县");
  EXPECT_EQ(Simple("我認爲"), "我认为");
  EXPECT_EQ(Full("我認爲"), "我認爲"); /* full already */
  EXPECT_EQ(Full("认为"), "認為");
}

/* Copies made with the prepared data folder, each case as a careful reader
** writes it: words CC-CEDICT writes otherwise than OpenCC's phrase table,
** one-to-many characters that no word decides, read by the sense they have
** standing by themselves or by their neighbours (a few neighbours outweigh
** the word: 征人 in verse), and text already in the wanted forms. Skipped
** without a prepared data folder. */
TEST_F(Forms, CopiesWithThePreparedDataFolder)
{
  std::string data = MvTestPreparedDataFolder();
  if (data.empty()) GTEST_SKIP() << "no prepared data folder in " << MvTestBin();
  MvTestUseDataFolder(data);
  DictInitialize();
  const char *const full[][2] = {
      {"得志", "得志"},         /* not CC-CEDICT's 得誌 */
      {"脏文件", "髒文件"},     /* dirty, not the organs */
      {"反汇编", "反彙編"},     /* not 匯編 */
      {"反斜杠", "反斜槓"},
      {"姓沈", "姓沈"},         /* the surname; 瀋 only in Shenyang */
      {"卜算子", "卜算子"},
      {"赤松", "赤松"},         /* pines */
      {"松树", "松樹"},
      {"松柏", "松柏"},
      {"他很松", "他很鬆"},     /* loose */
      {"绳子松了", "繩子鬆了"},
      {"放松", "放鬆"},
      {"松松垮垮", "鬆鬆垮垮"},
      {"理查德·斯托曼", "理查德·斯托曼"}, /* a foreign name, not 託 */
      {"从来岂顾勋。", "從來豈顧勳。"},   /* 勳 in every word of OpenCC's tables */
      {"三十里", "三十里"},     /* li, a distance */
      {"都门百余里。", "都門百餘里。"},
      {"又云", "又云"},         /* to say */
      {"诗云：", "詩云："},
      {"白云", "白雲"},
      {"特里尼达", "特里尼達"}, /* a foreign name */
      {"房间里", "房間裡"},     /* inside */
      {"卜云其吉", "卜云其吉"}, /* already in full forms */
      {"載沈載浮", "載沈載浮"},
      {"我欲乘风归去", "我欲乘風歸去"},
      {"故常无欲，以观其妙", "故常無慾，以觀其妙"}, /* desire */
      {"行人但云点行频", "行人但云點行頻"},
      {"幽居在空谷", "幽居在空谷"},           /* a valley; 穀 in 五谷 */
      {"五谷", "五穀"},
      {"读之愈久", "讀之愈久"},               /* the more; 癒 in 痊愈 */
      {"痊愈", "痊癒"},
      {"一卷书", "一卷書"},     /* a volume */
      {"第三卷", "第三卷"},
      {"尽其所能", "盡其所能"},
      {"闲来无事", "閒來無事"},
      {"复还", "復還"},
      {"登台", "登臺"},
      {"周朝", "周朝"},
      {"其志", "其志"},
      {"布鲁塞尔", "布魯塞爾"}, /* names */
      {"昆明", "昆明"},
      {"扎克伯格", "扎克伯格"},
      {"阿克里", "阿克里"},     /* a foreign name ends in 里 */
      {"阿克里说", "阿克里說"},
      {"格拉哥里语", "格拉哥里語"},
      {"这里，", "這裡，"},
      {"范增", "范增"},         /* the surname */
      {"姓范", "姓范"},
      {"范先生", "范先生"},
      {"老范", "老范"},
      {"作者：范成大", "作者：范成大"},
      {"范围", "範圍"},         /* a model, a mould */
      {"型范", "型範"},
      {"征人倚戍楼", "征人倚戍樓"}, /* on the march, though the word says 徵人 */
      {"孤蓬万里征。", "孤蓬萬里征。"},
      {"蜀主征吴", "蜀主征吳"},
      {"汤武征诛", "湯武征誅"},
      {"杞不足征也", "杞不足徵也"}, /* evidence */
      {"征人启事", "徵人啟事"},     /* to recruit */
      {"征求", "徵求"},
      {"出征", "出征"},
      {"门系钓鱼船", "門繫釣魚船"}, /* to tie */
      {"系马", "繫馬"},
      {"去留一无所系；", "去留一無所繫；"},
      {"确系", "確係"},             /* to be */
      {"关系", "關係"},
      {"系统", "系統"},
      {"同居长干里，", "同居長干里，"}, /* the place 长干 and its lane */
      {"长干行", "長干行"},
      {"直上干云霄", "直上干雲霄"},
      {"泪始干。", "淚始乾。"},         /* dry */
      {"双袖龙钟泪不干。", "雙袖龍鍾淚不乾。"},
      {"曾干过", "曾幹過"},             /* to do */
      {"干部", "幹部"},
      {"只影向谁去", "隻影向誰去"},
      {"只影响", "只影響"},
      {"被发左衽", "被髮左衽"},         /* hair */
      {"被发文身", "被髮文身"},
      {"被发现", "被發現"},
      {"被发行", "被發行"},
      {"斗酒相逢", "斗酒相逢"},         /* a measure */
      {"一斗米", "一斗米"},
      {"斗争", "鬥爭"},
      {"三只眼", "三隻眼"},             /* the measure after a number */
      {"两只手", "兩隻手"},
      {"第一只猫", "第一隻貓"},
      {"这一只猫", "這一隻貓"},
      {"这只是", "這只是"},             /* only */
      {"唯一只能", "唯一只能"},
      {"参数只影响", "參數只影響"},
      {"Linux 2.0只支持", "Linux 2.0只支持"}, /* only, after digits */
      {"优先数只再加上", "優先數只再加上"},
      {"参数里", "參數裡"},             /* inside: 数 ends a word, not a number */
      {"在参数里指定", "在參數裡指定"},
      {"其余里", "其餘裡"},
      {"在 X11 里", "在 X11 裡"},       /* a name, not a number */
      {"在GTK3里", "在GTK3裡"},
      {"走了 10 里路", "走了 10 里路"},  /* li */
      {"数里之外", "數里之外"},
      {"后辛之菹醢兮", "后辛之菹醢兮"}, /* the sovereign */
      {"后皇嘉树", "后皇嘉樹"},
      {"先甲三日，后甲三日", "先甲三日，後甲三日"},
      {"然后帝王", "然後帝王"},
      {"吁嗟", "吁嗟"},                 /* a sigh */
      {"长吁短叹", "長吁短嘆"},
      {"呼吁", "呼籲"},                 /* to appeal */
      {"姜汤", "薑湯"},                 /* ginger */
      {"生姜", "生薑"},
      {"姜文", "姜文"},                 /* the surname */
      {"云何", "云何"},                 /* to say */
      {"白云何处", "白雲何處"},
      {"孰云网恢恢", "孰云網恢恢"},     /* who says */
      {"我想吃面", "我想吃麵"},         /* noodles */
      {"一碗面", "一碗麵"},
      {"前面", "前面"},
      {"你只须发送", "你只須發送"},     /* must, not 须发 (beard and hair) */
      {"胡须", "鬍鬚"},
      {"余将老", "余將老"},             /* the classical I */
      {"与余问答", "與余問答"},
      {"余亦能高咏", "余亦能高詠"},
      {"雾露余，", "霧露餘，"},         /* the rest */
      {"其余", "其餘"},
      {"余江县消灭了血吸虫。", "餘江縣消滅了血吸蟲。"}, /* places */
      {"余江人", "餘江人"},
      {"与余江县", "與餘江縣"},
      {"余杭", "餘杭"},
      {"余姚人", "餘姚人"},
      {"余归乡", "余歸鄉"},
      {"仆夫悲余马怀兮，", "僕夫悲余馬懷兮，"}, /* I in a line of the Songs of Chu */
      {"苟余情其信姱以练要兮，长顑颔亦何伤。", "苟余情其信姱以練要兮，長顑頷亦何傷。"},
      {"悯余声之寂寞。", "憫餘聲之寂寞。"},           /* the lingering voice */
      {"仆夫悲余马怀", "僕夫悲余馬懷"},
      {"余情付湖水湖烟。", "餘情付湖水湖煙。"},       /* lingering feeling */
      {"唯余昔时泪，", "唯餘昔時淚，"},               /* only remains */
      {"此地空余黄鹤楼。", "此地空餘黃鶴樓。"},
      {"余亦能高咏，", "余亦能高詠，"},
      {"天网恢恢\n复用", "天網恢恢\n複用"}, /* not 恢复 across the line's end */
      {"我認爲", "我認爲"},             /* OpenCC's own full writing stays */
  };
  for (auto &c : full) EXPECT_EQ(Full(c[0]), c[1]) << c[0];
  /* where no neighbour decides, the reader still chooses: 征 summoned or on
  ** the march, 干 dry or to do */
  EXPECT_EQ(FixAlternatives(Full("初蒙博士征，")), std::vector<std::set<std::string>>{Chars("徵征")});
  EXPECT_EQ(FixAlternatives(Full("我不干。")), std::vector<std::set<std::string>>{Chars("幹乾干")});
  const char *const simple[][2] = {
      {"藉由", "借由"},
      {"回覆", "回复"},
      {"頭髮", "头发"},
      {"我想買書", "我想买书"},         /* no word decides: the form nearly every use takes */
      {"他劃了一條線", "他划了一条线"},
      {"這不同於那個", "这不同于那个"},
      {"打開要同時顯示", "打开要同时显示"},
      {"為甚麼", "为甚么"},
      {"無法覆寫", "无法覆写"},         /* to cover; 复 in 回覆 */
      {"其中一個畫格", "其中一个画格"},
      {"餘以為不必", "余以为不必"},
      {"斷鍊", "断炼"},
      {"標誌著輸入", "标志着输入"},
      {"魯迅所著", "鲁迅所著"},         /* to write */
      {"著名", "著名"},
      {"乾隆", "乾隆"},
      {"他乾了一杯", "他干了一杯"},
      {"覆蓋", "覆盖"},
      {"金項鍊", "金项链"},             /* a chain */
      {"拉鍊", "拉链"},
      {"鐵鍊", "铁链"},
      {"鍊子", "链子"},
      {"鍛鍊", "锻炼"},                 /* to train */
      {"乾卦", "乾卦"},                 /* the trigram */
      {"乾元", "乾元"},
      {"顯著地提高", "显著地提高"},     /* notably, not 著地 (to land) */
      {"著地", "着地"},
      {"我認爲", "我认为"},
      {"夢寐覩神女", "梦寐覩神女"},     /* not 𬢎, which few fonts show */
      {"鰊魚", "鰊鱼"},                 /* nor 𬶠 */
  };
  for (auto &c : simple) EXPECT_EQ(Simple(c[0]), c[1]) << c[0];
  /* a character alone still offers its everyday forms, and never an
  ** Extension form or one no word holds */
  EXPECT_EQ(FixAlternatives(Simple("於")), std::vector<std::set<std::string>>{Chars("于於")});
  for (const char *c : {"買", "開", "劃", "線"}) EXPECT_TRUE(FixAlternatives(Simple(c)).empty()) << c << " gave " << Simple(c);
}

/* The commonest words of everyday speech, where a character has several
** full forms: the sense modern text mostly means, told by the word, by what
** the word dictionary says of its neighbours (the measure words a noun
** takes, the words beside it) and by the neighbours themselves, with no
** fix notation where the neighbouring word decides. */
TEST_F(Forms, EverydayWordsTakeTheFormTheirSenseWants)
{
  std::string data = MvTestPreparedDataFolder();
  if (data.empty()) GTEST_SKIP() << "no prepared data folder in " << MvTestBin();
  MvTestUseDataFolder(data);
  DictInitialize();
  const char *const full[][2] = {
      /* 只 the measure before a noun it counts, after a demonstrative or a numeral */
      {"这只手", "這隻手"},
      {"那只猫很可爱。", "那隻貓很可愛。"},
      {"另一只手", "另一隻手"},
      {"有一只兽人", "有一隻獸人"},
      {"干掉那只邪恶的生物", "幹掉那隻邪惡的生物"},
      {"这只是开始", "這只是開始"},     /* only */
      {"这只会削弱我们", "這只會削弱我們"},
      {"那只可能是矮人", "那只可能是矮人"},
      {"我们只抓到了两只", "我們只抓到了兩隻"},
      /* the usual writing of a word over a variant writing that the text happens to share */
      {"老板说了算。", "老闆說了算。"},
      {"这个家伙", "這個傢伙"},
      {"证明了你的能力", "證明了你的能力"}, /* 明了 is no word here */
      /* between two words of one length, the one that leaves its neighbours words */
      {"环境限制造成的", "環境限制造成的"},
      {"相关系统调用", "相關系統調用"},
      {"按下面的公式", "按下面的公式"},
      /* the neighbours */
      {"喂，是我。", "喂，是我。"},     /* hello */
      {"喂喂", "喂喂"},
      {"喂猫", "餵貓"},                 /* to feed */
      {"系讲师的范小姐", "系講師的范小姐"}, /* the surname and the department */
      {"范小姐", "范小姐"},
      {"跟范说", "跟范說"},
      {"范围", "範圍"},
      {"型范", "型範"},
      {"一头乱发", "一頭亂髮"},
      {"乱发脾气", "亂發脾氣"},
      {"即食面", "即食麵"},
      {"复选", "複選"},
      {"冲水", "沖水"},
      {"冲过去", "衝過去"},
      {"悯余声之寂寞", "憫餘聲之寂寞"},
      {"政治系", "政治系"},
      {"他哄我", "他哄我"},
      {"干一杯", "乾一杯"},
      {"干杯", "乾杯"},
      {"我一个人干这活儿", "我一個人幹這活兒"},
      {"干得好", "幹得好"},
      {"劫掠者干的好事", "劫掠者幹的好事"},
      {"泪干了", "淚乾了"},
      {"汇钱给我", "匯錢給我"},
      {"词汇", "詞彙"},
      {"长得真丑", "長得真醜"},
      {"小丑", "小丑"},
      /* only where the neighbours truly decide the sense, and the word around a
      ** character before them */
      {"他干了一杯", "他乾了一杯"},     /* to drain a cup */
      {"你们都干了些什么？", "你們都幹了些什麼？"},
      {"别这么干了！", "別這麼幹了！"},
      {"他把头发给剪了", "他把頭髮給剪了"}, /* 头发 over 把头 | 发给 */
      {"你只须发送", "你只須發送"},
      {"传单不能乱发", "傳單不能亂發"}, /* to hand out */
      {"喂喂猫", "餵餵貓"},             /* to feed, said twice */
      {"喂喂", "喂喂"},
      {"修改按键系结", "修改按鍵繫結"}, /* to tie */
      {"系马", "繫馬"},
      {"确系", "確係"},
      {"书名叫洪范。", "書名叫洪範。"}, /* a model: the chapter of the Book of Documents */
      {"居鄛人范增", "居鄛人范增"},     /* the surname */
      {"数百里外", "數百里外"},         /* the distance, over the word 里外 */
      {"这只钟很旧", "這隻鐘很舊"},     /* the measure word, as its reading zhī says */
      {"那只可能是矮人", "那只可能是矮人"}, /* only */
      {"这只对子命令有效", "這只對子命令有效"},
  };
  for (auto &c : full) EXPECT_EQ(Full(c[0]), c[1]) << c[0];
  /* where no neighbour decides, the reader chooses: drying and doing both end in 了 */
  for (const char *s : {"衣服干了", "毛巾已经干了"})
    EXPECT_EQ(FixAlternatives(Full(s)), std::vector<std::set<std::string>>{Chars("幹乾干")}) << s << " gave " << Full(s);
  /* nor a measure word before what describes its noun, which may be a verb (这只证明你的) */
  EXPECT_EQ(FixAlternatives(Full("那只下蛋的母鸡")), std::vector<std::set<std::string>>{Chars("只祇隻")});
}

/* The 3,000 most used characters of the prepared data folder against
** OpenCC's own character table: each has its full forms in the character
** dictionary, and the form a copy writes for it in running text is one
** OpenCC writes (s2t, or s2tw's Taiwan variant). */
TEST_F(Forms, MostUsedCharactersOfTheDataFolderConvertAsOpenCCDoes)
{
  std::string data = MvTestBin() + "/MirvakData";
  struct stat sb;
  if (stat((data + "/M4DB/zidian.mirvakdb").c_str(), &sb) != 0 || stat((data + "/Text/mostused.mirvak").c_str(), &sb) != 0)
    GTEST_SKIP() << "no prepared data folder in " << data;
  std::string tables = MvTestDir("forms-opencc");
  for (const char *t : {"STCharacters", "TWVariants"}) {
    std::string in = std::string("/usr/share/opencc/") + t + ".ocd2", out = tables + "/" + t + ".txt";
    const char *argv[] = {"opencc_dict", "-i", in.c_str(), "-o", out.c_str(), "-f", "ocd2", "-t", "text", nullptr};
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, "opencc_dict", nullptr, nullptr, (char *const *)argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      GTEST_SKIP() << "opencc_dict or OpenCC's " << t << " table is missing";
  }
  auto readTable = [&](const char *t) {
    std::map<ZiNum, std::vector<ZiNum>> m;
    std::ifstream f(tables + "/" + t + ".txt");
    for (std::string l; std::getline(f, l);) {
      size_t tab = l.find('\t');
      std::vector<ZiNum> k = Zins(l.substr(0, tab));
      if (tab == std::string::npos || k.size() != 1) continue;
      for (ZiNum z : Zins(l.substr(tab + 1)))
        if (z != ' ') m[k[0]].push_back(z);
    }
    return m;
  };
  auto st = readTable("STCharacters"), tw = readTable("TWVariants");
  std::vector<ZiNum> chars;
  std::ifstream mu(data + "/Text/mostused.mirvak");
  for (std::string l; std::getline(mu, l);)
    for (ZiNum z : Zins(l))
      if (z >= 0x3400) chars.push_back(z);
  ASSERT_EQ(chars.size(), 3000u);

  MvTestUseDataFolder(data);
  DictInitialize();
  /* every character in running text but alone in its word: "的X。" */
  std::string text;
  for (ZiNum c : chars) text += "的" + U8(c) + "。";
  Wenjian *src = WjTemp(), *dst = WjTemp();
  WjAppend(src, text.data(), (WjPos)text.size());
  XformOptions xf = {src, dst, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_FULL_FORM};
  FanJian(&xf, 0, 0, nullptr);
  std::vector<ZiNum> out = Zins(XportText(dst));
  ASSERT_EQ(out.size(), 3 * chars.size());
  auto twOf = [&](ZiNum z) { return tw.count(z) ? tw[z][0] : z; };
  int missing = 0, wrong = 0;
  for (size_t i = 0; i < chars.size(); i++) {
    ZiNum c = chars[i];
    std::vector<ZiNum> theirs = st.count(c) ? st[c] : std::vector<ZiNum>{c};
    ZiNum v[16];
    size_t n = GetVarZi(c, v, 0);
    std::set<ZiNum> ours(v, v + n);
    for (ZiNum f : theirs)
      if (f != c && !ours.count(f) && !ours.count(twOf(f)) && missing++ < 20)
        ADD_FAILURE() << U8(c) << ": no full form " << U8(f) << " in its entry";
    ZiNum got = out[3 * i + 1];
    bool agrees = false;
    for (ZiNum f : theirs) agrees = agrees || got == f || got == twOf(f);
    if (!agrees && wrong++ < 20) ADD_FAILURE() << U8(c) << " became " << U8(got) << ", OpenCC " << U8(theirs[0]);
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(wrong, 0);
  WjFree(src);
  WjFree(dst);
}
