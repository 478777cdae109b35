/*
** Tests of the record services, entry bands, the characters band notation and
** the word and English-Chinese entries. Entries are read from small
** dictionaries that mvdict builds in each test's data folder from a few
** CC-CEDICT lines.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_dbrec.h"
#include "base/ch_err.h"
#include "base/ch_hole.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_abbrev.h"
#include "dict/ch_band.h"
#include "dict/ch_cband.h"
#include "dict/ch_recent_vocab.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_lb.h"
#include "dict/ch_xdic.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "text/ch_w.h"

namespace {

std::string
Text(Wenjian *w)
{
  std::string s;
  WjGoToTop(w);
  for (int c; (c = WjGetUTF8Byte(w)) >= 0;) s += (char)c;
  return s;
}

std::vector<ZiNum>
Z(const char *s)
{
  std::vector<ZiNum> v;
  for (const char *p = s; *p;) v.push_back(ZiNumberAdvance(&p));
  v.push_back(0);
  return v;
}

std::string
U(const ZiNum *z)
{
  std::string s;
  char b[8];
  for (; *z; z++) {
    int n = ZinToMBC(*z, b);
    s.append(b, (size_t)n);
  }
  return s;
}

/* A private data folder, the block store and the headless platform. */
class Entries : public ::testing::Test {
protected:
  std::string dir, db;
  std::vector<Wenjian *> docs;
  void SetUp() override
  {
    dir = MvTestDir(std::string("entries-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    db = dir + "/M4DB";
    ASSERT_EQ(mkdir(db.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_QUIET | CORE_TREE | CORE_STORE), MV_OK);
  }
  void TearDown() override
  {
    for (Wenjian *w : docs) WjFree(w);
    RecentVocabForgetForTests(); /* its document goes before the block store */
    XdicForget();
    TemporarilySetWarnings(1);
    BlwckFinish();
  }
  Wenjian *Doc()
  {
    Wenjian *w = MakeWenjian();
    docs.push_back(w);
    return w;
  }
};

/* ---- Record services ---------------------------------------------------------- */

/* A text of letters whose coded length is exactly n bytes: the shortest
** prefix of a long random text that codes to n (some seeds skip n). */
std::string
TextCodedTo(size_t n)
{
  for (unsigned seed = 1; seed < 50; seed++) {
    std::string s;
    unsigned x = seed;
    while (s.size() < 4 * n) {
      x = x * 1103515245 + 12345;
      s += (char)('a' + (x >> 16) % 26);
    }
    size_t lo = 0, hi = s.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (TextLengthIfCompressedBytes(s.data(), mid) < n) lo = mid + 1;
      else hi = mid;
    }
    if (TextLengthIfCompressedBytes(s.data(), lo) == n) return s.substr(0, lo);
  }
  return "";
}

TEST_F(Entries, SaveStampsChecksTheLengthAndLeavesTheFileAloneWhenRefused)
{
  std::string path = db + "/save.mirvakdb";
  FILE *f = fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(DbRecFileWriteHeader(f), MV_OK);
  MirvakTree *tree = MirvakTreeCreateDefaultType((db + "/save.mirvaktree").c_str());
  ASSERT_NE(tree, nullptr);
  struct {
    size_t coded;
    bool stamped, saved;
  } cases[] = {{29994, true, true}, {29995, true, false}, {29999, false, true}};
  for (auto &c : cases) {
    std::string text = TextCodedTo(c.coded);
    ASSERT_EQ(TextLengthIfCompressedBytes(text.data(), text.size()), c.coded);
    Wenjian *w = Doc();
    WjAppendStr(w, text.c_str());
    GenericSaveInfo gsi = {};
    gsi.w = w, gsi.tree = tree, gsi.dbFile = f;
    gsi.czy = c.stamped ? CHOOSE_DICT_CIDIAN : CHOOSE_DICT_ZDL;
    fflush(f);
    long before = (fseek(f, 0, SEEK_END), ftell(f));
    MVFpos at = DictSaveDbRecordGSI(&gsi);
    EXPECT_EQ(at > 0, c.saved) << c.coded;
    if (!c.saved) {
      EXPECT_EQ((fseek(f, 0, SEEK_END), ftell(f)), before) << c.coded;
      continue;
    }
    EXPECT_EQ((gsi.metadata.dbAttr & DBATTR_TIMED) != 0, c.stamped);
    Wenjian *back = Doc();
    MirvakDbRecMetadata md = {};
    ASSERT_EQ(DictAppendFlatDbRec(back, f, at, &md), MV_OK);
    EXPECT_EQ(Text(back), text);
    EXPECT_EQ(md.timestamp[2] != 0, c.stamped);
    /* the space goes back to the holes once no key names the record */
    ASSERT_EQ(MirvakTreeInsert(tree, "\x06" "AB12", 5, (MirvakItem)at, 0), MV_TREE_DONE);
    EXPECT_EQ(DictDeleteRecord(f, tree, at), MV_NOT_OK);
    Wenjian *still = Doc();
    EXPECT_EQ(DictAppendFlatDbRec(still, f, at, nullptr), MV_OK);
    EXPECT_EQ(Text(still), text);
    ASSERT_EQ(MirvakTreeDelete(tree, "\x06" "AB12", 5, (MirvakItem)at), MV_TREE_DONE);
    EXPECT_EQ(DictDeleteRecord(f, tree, at), MV_OK);
  }
  MirvakTreeClose(tree);
  fclose(f);
}

TEST_F(Entries, ModificationLogWritesTheDateTwiceOnADaysFirstChange)
{
  std::string path = dir + "/log.mirvak";
  FILE *f = fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(AppendToModLogFile(f, "2026-12-11", ""), MV_NOT_OK);
  EXPECT_EQ(AppendToModLogFile(f, "2026-12-11", "\nx"), MV_NOT_OK);
  EXPECT_EQ(AppendToModLogFile(f, "2026-12-11", "first"), MV_OK);
  EXPECT_EQ(AppendToModLogFile(f, "2026-12-11", "second"), MV_OK);
  EXPECT_EQ(AppendToModLogFile(f, "2026-12-12", "third"), MV_OK);
  fclose(f);
  EXPECT_EQ(MvTestReadFile(path), "2026-12-12\n2026-12-11\nfirst\nsecond\n2026-12-12\nthird\n");
  AppendToModLog("through the log folder");
  EXPECT_NE(MvTestReadFile(db + "/modification_log.mirvak").find("\nthrough the log folder\n"), std::string::npos);
}

TEST_F(Entries, WebSearchAddressesAndTheirRefusals)
{
  char a[WEB_SEARCH_ADDRESS_SIZE];
  ASSERT_EQ(MakeWebSearchAddress("a b", 0, a, sizeof a), MV_OK);
  EXPECT_EQ(std::string(a), "https://www.google.com/search?ie=UTF-8&oe=UTF-8&q=a%20b");
  ASSERT_EQ(MakeWebSearchAddress("\xE4\xB8\xAD", 2, a, sizeof a), MV_OK);
  EXPECT_EQ(std::string(a), "https://www.baidu.com/s?ie=utf-8&wd=%E4%B8%AD");
  ASSERT_EQ(MakeWebSearchAddress("\xE4\xB8\xAD", 1, a, sizeof a), MV_OK);
  EXPECT_NE(std::string(a).find("#zh-CN/en/%E4%B8%AD"), std::string::npos);
  ASSERT_EQ(MakeWebSearchAddress("cat", 1, a, sizeof a), MV_OK);
  EXPECT_NE(std::string(a).find("#en/zh-CN/cat"), std::string::npos);
  EXPECT_EQ(MakeWebSearchAddress("1cat", 1, a, sizeof a), MV_ERR_PARAM);
  EXPECT_EQ(MakeWebSearchAddress("\xF3\xB0\x80\x80", 1, a, sizeof a), MV_ERR_PARAM); /* private use */
  EXPECT_EQ(MakeWebSearchAddress("", 0, a, sizeof a), MV_ERR_PARAM);
  EXPECT_EQ(MakeWebSearchAddress("x", 5, a, sizeof a), MV_ERR_PARAM);
  EXPECT_EQ(MakeWebSearchAddress(std::string(1000, '#').c_str(), 3, a, sizeof a), MV_ERR_PARAM);
  MirvakCommand c = {};
  c.useNumber = UU_WEBSEARCH;
  c.argC = 1;
  c.argV[0] = "x";
  EXPECT_EQ(DoWebSearch(&c), MV_ERR_PARAM); /* no engine */
}

TEST_F(Entries, SerialPrefixOfElevenBytesIsRefused)
{
  SetDictSNPrefix("abc");
  SNDialogCallback(MV_OK, "12345678901", nullptr);
  EXPECT_STREQ(GetDictSNPrefix(), "abc");
  char box[200] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_NE(std::string(box).find("Maximum length for serial number prefix is 10."), std::string::npos) << box;
  SNDialogCallback(MV_NOT_OK, "x", nullptr);
  EXPECT_STREQ(GetDictSNPrefix(), "abc");
  SNDialogCallback(MV_OK, "1234567890", nullptr);
  EXPECT_STREQ(GetDictSNPrefix(), "1234567890");
  SetDictSNPrefix("");
}

TEST_F(Entries, UsagesAndDictionariesAndAMissingRecordFile)
{
  EXPECT_EQ(CzyFromUnum(UU_CISER), CHOOSE_DICT_CIDIAN);
  EXPECT_EQ(CzyFromUnum(UU_BUSHOU_SEAL), CHOOSE_DICT_ZIDIAN);
  EXPECT_EQ(CzyFromUnum(UU_ENG_HOMOGRAPHS), CHOOSE_DICT_YINGHAN);
  EXPECT_EQ(CzyFromUnum(UU_FILE), CHOOSE_DICT_UNKNOWN);
  EXPECT_EQ(UnumFromCZY(CHOOSE_DICT_YINGHAN), UU_ENG);
  EXPECT_EQ(UnumFromCZY(CHOOSE_DICT_UNKNOWN), UU_BLANK);
  EXPECT_EQ(UnumFromCZY(N_CHOOSE_DICT), UU_BLANK);
  char buf[50];
  EXPECT_EQ(GetDbOneLine(CHOOSE_DICT_CIDIAN, 64, buf, sizeof buf), MV_ERR_FNF);
  EXPECT_EQ(UseCzyFposAskDbAttrArchiveBitIsSet(CHOOSE_DICT_CIDIAN, 64), MV_ERR_FNF);
}

TEST_F(Entries, ButtonTextTakesTheQuoteItLacksOrGetsNoButton)
{
  struct {
    const char *text;
    MVBool bracketed;
    const char *attr; /* null: refused */
  } cases[] = {
      {"a b", 1, "cmd=\"copy [a b]\""},
      {"say \"hi\"", 1, "cmd='copy [say \"hi\"]'"},
      {"it's", 0, "cmd=\"copy it's\""},
      {"it's \"x\"", 1, nullptr},
      {"a]b", 1, nullptr},
      {"a]b", 0, "cmd=\"copy a]b\""},
  };
  for (auto &c : cases) {
    char buf[100];
    MVStatus st = MakeCmdAttribute(buf, sizeof buf, "cmd", "copy", c.text, c.bracketed, nullptr);
    if (c.attr) {
      EXPECT_EQ(st, MV_OK) << c.text;
      EXPECT_STREQ(buf, c.attr);
    } else {
      EXPECT_EQ(st, MV_NOT_OK) << c.text;
    }
  }
  Wenjian *w = Doc();
  AppendCopyButton(w, "it's \"x\"", nullptr, 1);
  AppendWebSearchButton(w, "it's \"x\"", nullptr, 1);
  EXPECT_EQ(Text(w), "");
  AppendCopyButton(w, "\xE4\xB8\xAD", "\t", 1);
  EXPECT_EQ(Text(w), "\t<wow cmd=\"copy [\xE4\xB8\xAD]\" gloss='press to copy to clipboard'/>copy "
                     "<wow cmd=\"copyclose [\xE4\xB8\xAD]\" gloss='press to copy and close this window'/>copy/close");
  WjWipe(w);
  AppendWebSearchButton(w, "a b", nullptr, 0);
  std::string t = Text(w);
  EXPECT_EQ(t.rfind("search web for \xE2\x80\x98" "a b\xE2\x80\x99: <wow cmd=\"websearch [a b] 0\"", 0), 0u) << t;
  EXPECT_NE(t.find(">Yahoo"), std::string::npos);
}

/* ---- Bands ------------------------------------------------------------------ */

TEST(Bands, ParseAndWriteInEveryForm)
{
  char buf[200];
  BandToken b;
  InitializeBandToken(&b, buf, sizeof buf);
  strcpy(buf, "df   text");
  ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
  EXPECT_EQ(b.type, B_DF);
  EXPECT_EQ(b.form, BF_MEDIUM);
  EXPECT_STREQ(b.content, "text");
  struct {
    BandForm form;
    const char *line;
  } forms[] = {{BF_LONG, "definition   text"}, {BF_COMPRESS, "d text"}, {BF_MEDIUM, "df   text"}};
  for (auto &f : forms) {
    b.form = f.form;
    ASSERT_EQ(MakeBand(&b, CI_BANDS), MV_OK);
    EXPECT_STREQ(buf, f.line);
  }
  strcpy(buf, "12ps@note\tverb  ");
  ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
  EXPECT_STREQ(b.digits, "12");
  EXPECT_STREQ(b.note, "@note");
  b.form = BF_LONG;
  ASSERT_EQ(MakeBand(&b, CI_BANDS), MV_OK);
  EXPECT_STREQ(buf, "12part-of-speech@note   verb");
  strcpy(buf, "d text");
  EXPECT_EQ(ParseBand(&b, CI_BANDS, 0), MV_ERR_BAND_NAME);
  strcpy(buf, "D text");
  EXPECT_EQ(ParseBand(&b, CI_BANDS, 1), MV_ERR_BAND_NAME);
  EXPECT_EQ(b.form, BF_BAD);
  strcpy(buf, "h");
  ASSERT_EQ(ParseBand(&b, ENG_BANDS, 1), MV_OK);
  b.form = BF_LONG;
  ASSERT_EQ(MakeBand(&b, ENG_BANDS), MV_OK);
  EXPECT_STREQ(buf, "hr");
  strcpy(buf, "123456789012345678901df x");
  EXPECT_EQ(ParseBand(&b, CI_BANDS, 1), MV_ERR_BAND_DIGITS);
  strcpy(buf, "span   x"); /* English only */
  EXPECT_EQ(ParseBand(&b, CI_BANDS, 1), MV_ERR_BAND_NAME);
  EXPECT_EQ(ParseBand(&b, ENG_BANDS, 1), MV_OK);
  char tiny[8];
  InitializeBandToken(&b, tiny, sizeof tiny);
  b.type = B_DF, b.form = BF_MEDIUM, b.content = (char *)"too long";
  EXPECT_EQ(MakeBand(&b, CI_BANDS), MV_ERR_BAND_LENGTH);
  EXPECT_STREQ(AdjustBandName("p", BF_LONG, CI_BANDS), "part-of-speech");
  EXPECT_STREQ(AdjustBandName("definition", BF_MEDIUM, ENG_BANDS), "df");
  EXPECT_STREQ(AdjustBandName("span", BF_MEDIUM, CI_BANDS), "?");
}

TEST(Bands, EveryLetterNamesOneType)
{
  char buf[20];
  BandToken b;
  InitializeBandToken(&b, buf, sizeof buf);
  std::vector<int> seen;
  for (char c = 'a'; c <= 'z'; c++) {
    snprintf(buf, sizeof buf, "%c x", c);
    ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK) << c;
    EXPECT_EQ(BandLetter(b.type), c);
    seen.push_back(b.type);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(Bands, AbridgmentNotation)
{
  struct {
    const char *in, *abridged, *unabridged;
  } cases[] = {
      {"a @@b", "a", "a b"},
      {"x @{y} z", "x  z", "x y z"},
      {"@a@x", "x", ""},
      {"plain", "plain", "plain"},
      {"a @{open", "a @{open", "a @{open"},
  };
  for (auto &c : cases) {
    char s[50];
    strcpy(s, c.in);
    EXPECT_EQ(AbridgeString(s), strcmp(c.in, c.abridged) ? MV_OK : MV_NOT_OK) << c.in;
    EXPECT_STREQ(s, c.abridged);
    strcpy(s, c.in);
    UnabridgeString(s);
    EXPECT_STREQ(s, c.unabridged) << c.in;
  }
}

TEST(Bands, CircledSenseNumbers)
{
  struct {
    int n;
    const char *mark;
  } cases[] = {{0, "\xE2\x91\xA0"}, {19, "\xE2\x91\xB3"}, {20, "\xE3\x89\x91"}, {35, "\xE3\x8A\xB1"}, {50, "(51)"}};
  for (auto &c : cases) {
    char b[16];
    CircledSenseNumber(c.n, b, sizeof b);
    EXPECT_STREQ(b, c.mark) << c.n;
  }
}

TEST_F(Entries, SeeReferenceTildeGradeAndCircles)
{
  DictOpt diop = {};
  char buf[200];
  BandToken b;
  InitializeBandToken(&b, buf, sizeof buf);
  strcpy(buf, "see   2sh\xC3\xAC [AB12]");
  ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
  Wenjian *w = Doc();
  AppendSeeBand(w, &diop, 0, &b, 0);
  EXPECT_EQ(Text(w), "<wow cmd=\"ci AB12\" shape='6' />See \xC2\xB2sh\xC3\xAC");
  /* the word referred to, written with its full form in brackets before
  ** the serial: the button takes the serial, the text keeps the word */
  WjWipe(w);
  strcpy(buf, "see   zhu\xC4\x81n \xE7\xA0\x96[\xE7\x94\x8E] [7EB6F4A9E36541D6]"); /* 砖[甎] */
  ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
  AppendSeeBand(w, &diop, 0, &b, 0);
  EXPECT_EQ(Text(w), "<wow cmd=\"ci 7EB6F4A9E36541D6\" shape='6' />See zhu\xC4\x81n \xE7\xA0\x96[\xE7\x94\x8E]");
  WjWipe(w);
  strcpy(buf, "seealso   y\xC4\xAB");
  ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
  AppendSeeBand(w, &diop, 0, &b, 0);
  EXPECT_EQ(Text(w), "\xE2\x86\x92See also y\xC4\xAB");
  diop.hidePinyin = diop.hideHanzi = 1;
  WjWipe(w);
  AppendSeeBand(w, &diop, 0, &b, 0);
  EXPECT_EQ(Text(w), "");

  WjWipe(w);
  strcpy(buf, "ex   \xE2\x88\xBC is here.");
  ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
  ReplaceTilde(w, &b, "\xC4\x81n");
  EXPECT_EQ(Text(w), "\xC4\x80n is here.");
  WjWipe(w);
  strcpy(buf, "ex   a \xE2\x88\xBC\xCC\xA0 b \xE2\x88\xBC");
  ParseBand(&b, CI_BANDS, 1);
  ReplaceTilde(w, &b, "xx");
  EXPECT_EQ(Text(w), "a \xE2\x88\xBC\xCC\xA0 b xx");

  WjWipe(w);
  AppendGradeNotation(w, "*HSK", 1);
  AppendGradeNotation(w, "HSK1", 0);
  EXPECT_EQ(Text(w), "<wow value='{HSK1}' band='gr' />");

  /* sense numbers: 1, 2, then a secondary mark */
  WjWipe(w);
  DiamondCircle dc = {};
  for (const char *line : {"ps   v", "1df   a", "2df   b", "21df   c", "ps   n"}) {
    strcpy(buf, line);
    ASSERT_EQ(ParseBand(&b, CI_BANDS, 1), MV_OK);
    ProcessBandDiamondsAndCircles(&dc, &b, w, 0);
  }
  EXPECT_EQ(Text(w), "\xE2\x91\xA0 \xE2\x91\xA1 \xE2\x93\x90 \xE2\x97\x86");
}

/* ---- Characters band notation --------------------------------------------------- */

std::vector<std::string>
Expand(const char *s, CharBandStatus *st)
{
  ZiNum out[20 * 21];
  int syl, n;
  *st = ExpandCharBand(Z(s).data(), out, 20, 20, &syl, &n);
  std::vector<std::string> forms;
  for (int i = 0; i < n; i++) forms.push_back(U(out + i * 21));
  return forms;
}

TEST(CharBand, ExpansionOfTheNotation)
{
  typedef std::vector<std::string> V;
  struct {
    const char *in;
    CharBandStatus st;
    V forms;
  } cases[] = {
      {"AB", CB_NO_ERR, {"AB"}},
      {"AB[C-]", CB_NO_ERR, {"AB", "CB"}},
      {"AB[AB]", CB_NO_ERR, {"AB", "AB"}},
      {"XYZ//W", CB_NO_ERR, {"XYZ", "XYW"}},
      {"A//BCD", CB_NO_ERR, {"ACD", "BCD"}},
      {"a//b//cd", CB_NO_ERR, {"ad", "bd", "cd"}},
      {"ab//c//de", CB_BAD_SLASH, {}},
      {"/a", CB_BAD_SLASH, {}},
      {"a/", CB_BAD_SLASH, {}},
      {"a/b//c", CB_BAD_SLASH, {}},
      {"a///b", CB_BAD_SLASH, {}},
      {"[x]", CB_BAD_BRACKET, {}},
      {"ab[]", CB_BAD_BRACKET, {}},
      {"ab]", CB_BAD_BRACKET, {}},
      {"ab[cd", CB_BAD_BRACKET, {}},
      {"a/bc/d/e", CB_NO_ERR, {"ac", "ad", "ae", "bc", "bd", "be"}},
      {"a/a", CB_NO_ERR, {"a"}},
      {"a/bc[x/y-]", CB_NO_ERR, {"ac", "bc", "xc", "yc"}},
      {"ab/c[x]", CB_BAD_JIAN_FAN, {}},
      {"", CB_TOO_SHORT, {}},
  };
  for (auto &c : cases) {
    CharBandStatus st;
    V forms = Expand(c.in, &st);
    EXPECT_EQ(st, c.st) << c.in << " " << CharBandMessage(st);
    if (c.st == CB_NO_ERR) {
      EXPECT_EQ(forms, c.forms) << c.in;
    }
  }
  ZiNum out[21];
  int syl = 9, n = 9;
  EXPECT_EQ(ExpandCharBand(Z(std::string(21, 'x').c_str()).data(), out, 20, 1, &syl, &n), CB_TOO_LONG);
  EXPECT_EQ(syl + n, 0);
  EXPECT_STREQ(CharBandMessage(CB_BAD_SLASH), "{B} Invalid slash notation");
}

TEST(CharBand, SwapAndPlainForms)
{
  struct {
    const char *in, *swapped;
  } swaps[] = {
      {"AB[C-]", "CB[A-]"},
      {"\xE4\xB8\xAD\xE5\x9B\xBD[--]", "\xE4\xB8\xAD\xE5\x9B\xBD"},
      {"\xE4\xB8\xAD\xE5\x9B\xBD[-\xE5\x9C\x8B]", "\xE4\xB8\xAD\xE5\x9C\x8B[-\xE5\x9B\xBD]"},
      {"AB", "AB"},
  };
  for (auto &c : swaps) {
    std::vector<ZiNum> z = Z(c.in);
    size_t n = SwapCharBandJiantiFanti(z.data(), z.size() - 1);
    z[n] = 0;
    EXPECT_EQ(U(z.data()), c.swapped) << c.in;
    EXPECT_EQ(n, Z(c.swapped).size() - 1) << c.in; /* the new length, shorter when S is dropped */
  }
  ZiNum to[10];
  std::vector<ZiNum> z = Z("a/bc[x-]");
  ASSERT_EQ(GetCharBandNoBracketsNoVariants(to, 10, z.data(), z.size() - 1, 1), CB_NO_ERR);
  EXPECT_EQ(U(to), "ac");
  ASSERT_EQ(GetCharBandNoBracketsNoVariants(to, 10, z.data(), z.size() - 1, 0), CB_NO_ERR);
  EXPECT_EQ(U(to), "xc");
  EXPECT_EQ(GetCharBandNoBracketsNoVariants(to, 2, z.data(), z.size() - 1, 0), CB_TOO_LONG); /* toSize honoured */
  EXPECT_EQ(to[0], 0u);
  ZiNum four[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(GetCharBandJiantiFantiNoVariants(four, 4, Z("AB[C-]").data(), 0), 2u); /* stops at the form's end */
  EXPECT_EQ(U(four), "CB");
}

TEST(CharBand, KeptRecordAndFixingHelpers)
{
  CharBandInfo *cb = nullptr;
  ASSERT_EQ(CreateCharBandInfo(Z("a/bc").data(), &cb, 20, 20), CB_NO_ERR);
  EXPECT_FALSE(CharBandHasBrackets(cb));
  EXPECT_EQ(CharBandSyllableCount(cb), 2);
  EXPECT_EQ(CharBandNumberOfVariantsInSyllable(cb, 0, 0), 2);
  EXPECT_EQ(CharBandJiantiOrFantiOffset(cb, 0, 0, 1), 2u);
  EXPECT_EQ(CharBandJiantiOrFantiOffset(cb, 0, 1, 1), 0xFFFFu);
  EXPECT_EQ(CharBandAddBrackets(cb, 100), CB_NO_ERR);
  EXPECT_EQ(U(cb->in), "a/bc[-/--]");
  DestroyCharBandInfo(cb);
  ASSERT_EQ(CreateCharBandInfo(Z("ab[ax]").data(), &cb, 20, 20), CB_NO_ERR);
  EXPECT_EQ(SubstituteHyphensIfNeeded(cb), CB_FIX_CHANGED);
  EXPECT_EQ(U(cb->in), "ab[-x]");
  EXPECT_EQ(SubstituteHyphensIfNeeded(cb), CB_NO_ERR);
  DestroyCharBandInfo(cb);
  EXPECT_EQ(CreateCharBandInfo(Z("[x]").data(), &cb, 20, 20), CB_BAD_BRACKET);
  EXPECT_EQ(cb, nullptr);
}

} // namespace

namespace {

/* ---- Word and English entries on a built fixture ------------------------------- */

const char kCedict[] =
    "[\"\xE4\xB8\xAD\xE5\x9C\x8B\",\"\xE4\xB8\xAD\xE5\x9B\xBD\",\"Zhong1 guo2\",\"China\",[],[]],"
    "[\"\xE4\xB8\xAD\",\"\xE4\xB8\xAD\",\"zhong1\",[\"within\",\"among\"],[],[0]],"
    "[\"\xE5\x9C\x8B\",\"\xE5\x9B\xBD\",\"guo2\",\"country\",[],[0]],"
    "[\"\xE4\xBA\x8B\xE5\x85\x92\",\"\xE4\xBA\x8B\xE5\x84\xBF\",\"shi4 r5\",[\"matter\",\"erhua variant of "
    "\xE4\xBA\x8B[shi4]\"],[0],[]],"
    "[\"\xE4\xBA\x8B\",\"\xE4\xBA\x8B\",\"shi4\",\"matter\",[],[]],"
    "[\"\xE5\xA5\xB3\xE5\x85\x92\",\"\xE5\xA5\xB3\xE5\x84\xBF\",\"nu:3 er2\",\"daughter\",[],[]]";

class Words : public Entries {
protected:
  void Build(const std::string &extra = "")
  {
    MvTestDictSources src;
    src.entries = std::string(kCedict) + extra;
    src.classifiers = "[\"\xE5\x80\x8B\",\"\xE4\xB8\xAA\",\"ge4\"]";
    src.readings = "U+4E2D\tkMandarin\tzh\xC5\x8Dng\n";
    src.wordCounts = "\xE4\xB8\xAD\xE5\x9B\xBD\t300\t1\n\xE4\xBA\x8B\t100\t1";
    src.hskFile = "let hsk = [\n    [\"\xE4\xB8\xAD\xE5\x9B\xBD\"]\n];\n";
    src.junda = "1\t\xE4\xB8\xAD\t10\t1\tzhong1\tm";
    MvTestRunResult r = MvTestBuildDictionaries(dir, src, db);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    MvTestUseDataFolder(dir);
    DictInitialize();
  }
  std::string Serial(const char *word)
  {
    MirvakItem item;
    std::vector<ZiNum> z = Z(word);
    if (CiaAskIndex(z.data(), z.size() - 1, &item) != vocabStatusFound) return "";
    char line[200];
    GetDbOneLine(CHOOSE_DICT_CIDIAN, item, line, sizeof line);
    FILE *f = OpenDatabaseCZY(CHOOSE_DICT_CIDIAN, "rb");
    Wenjian *w = Doc();
    DictAppendFlatDbRec(w, f, item, nullptr);
    fclose(f);
    char buf[200];
    BandToken b;
    InitializeBandToken(&b, buf, sizeof buf);
    return FindEntryBand(w, &b, CI_BANDS, B_SER, 1) == MV_OK ? b.content : "";
  }
};

Wenjian *
RecordDoc(Wenjian *w, const char *text)
{
  WjAppendStr(w, text);
  return w;
}

const char kRecord[] = "Zh\xC5\x8Dnggu\xC3\xB3*\n"
                       "char   \xE4\xB8\xAD\xE5\x9B\xBD[-\xE5\x9C\x8B]\n"
                       "ser   ABC\n"
                       "1df   China\n"
                       "2df   Middle Kingdom\n"
                       "mw   g\xC3\xA8 [\xE4\xB8\xAA]\n"
                       "ex   \xE2\x88\xBC is big.\n"
                       "rem   never shown\n"
                       "h\n"
                       "below\n"
                       "rem   dropped\n";

/* A band is looked for below the headword line only, past empty lines and
** lines that are no band, and never below the rule that ends the entry's
** bands; the search says where the band's line starts. */
TEST_F(Entries, BandSearchStopsAtTheRuleAndGivesTheLinesPlace)
{
  const std::string text = "Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD\n\njust words\n"
                           "ser   ABC\nhr\ndf   below the rule\n";
  Wenjian *w = RecordDoc(Doc(), text.c_str());
  char buf[200];
  BandToken b;
  InitializeBandToken(&b, buf, sizeof buf);
  WjPos at = -1;
  ASSERT_EQ(FindEntryBandAndWjPos(w, &b, CI_BANDS, B_SER, 1, &at), MV_OK);
  EXPECT_STREQ(b.content, "ABC");
  EXPECT_EQ(at, (WjPos)text.find("ser"));
  EXPECT_EQ(WjGetPos(w), (WjPos)text.find("hr"));
  EXPECT_EQ(FindEntryBand(w, &b, CI_BANDS, B_DF, 1), MV_NOT_OK);
  EXPECT_EQ(FindEntryBand(w, &b, CI_BANDS, B_NONE, 1), MV_NOT_OK);
  EXPECT_EQ(FindEntryBand(w, &b, UNK_BANDS, B_SER, 1), MV_NOT_OK);
  /* the first line is the headword's, even when it reads as a band */
  EXPECT_EQ(FindEntryBand(RecordDoc(Doc(), "ser   ABC\n"), &b, CI_BANDS, B_SER, 1), MV_NOT_OK);
}

TEST_F(Entries, WordDisplayUnderOptionsAndFlags)
{
  struct {
    const char *name;
    DictOpt diop;
    BandOptionFlags flags;
    const char *out;
  } cases[] = {
      /* the full form first; no blank after a circled number */
      {"full forms first", {}, 0,
       "\xE4\xB8\xAD\xE5\x9C\x8B[-\xE5\x9B\xBD] Zh\xC5\x8Dnggu\xC3\xB3* \xE2\x91\xA0" "China \xE2\x91\xA1"
       "Middle Kingdom M:g\xC3\xA8 \xE4\xB8\xAA | \xE2\x88\xBC is big.\n<hr/>\nbelow\n\n"},
      {"simple, tilde", {.preferSimple = 1, .preferSimpleHeadword = 1, .replaceTilde = 1}, 0,
       "\xE4\xB8\xAD\xE5\x9B\xBD[-\xE5\x9C\x8B] Zh\xC5\x8Dnggu\xC3\xB3* \xE2\x91\xA0" "China \xE2\x91\xA1"
       "Middle Kingdom M:g\xC3\xA8 \xE4\xB8\xAA | Zh\xC5\x8Dnggu\xC3\xB3* is big.\n<hr/>\nbelow\n\n"},
      {"hide pinyin", {.hidePinyin = 1}, BOF_LIST,
       "\xE4\xB8\xAD\xE5\x9C\x8B[-\xE5\x9B\xBD] \xE2\x91\xA0" "China \xE2\x91\xA1Middle Kingdom M:\xE4\xB8\xAA | \n"},
      {"hide hanzi", {.hideHanzi = 1}, BOF_LIST,
       "Zh\xC5\x8Dnggu\xC3\xB3* \xE2\x91\xA0" "China \xE2\x91\xA1Middle Kingdom M:g\xC3\xA8  | \xE2\x88\xBC is big.\n"},
      {"headword only", {}, BOF_HEADWORD_ONLY, "\xE4\xB8\xAD\xE5\x9C\x8B Zh\xC5\x8Dnggu\xC3\xB3"},
      {"headword only, simple", {.preferSimpleHeadword = 1}, BOF_HEADWORD_ONLY, "\xE4\xB8\xAD\xE5\x9B\xBD Zh\xC5\x8Dnggu\xC3\xB3"},
      {"raw characters", {}, BOF_RAW_CHARS, "\xE4\xB8\xAD\xE5\x9B\xBD[-\xE5\x9C\x8B]\n"},
      {"serial button, pinyin first", {.hideSFEquiv = 1}, BOF_LIST | BOF_SERIAL_BUTTON | BOF_SHOW_SERIAL | BOF_PINYIN_FIRST,
       "<wow cmd=\"ci ABC\" gloss='press to open this entry' />ABC Zh\xC5\x8Dnggu\xC3\xB3* \xE4\xB8\xAD\xE5\x9C\x8B"
       " \xE2\x91\xA0" "China \xE2\x91\xA1Middle Kingdom M:g\xC3\xA8 \xE4\xB8\xAA | \xE2\x88\xBC is big.\n"},
  };
  for (auto &c : cases) {
    Wenjian *wB = RecordDoc(Doc(), kRecord), *wD = Doc();
    char ser[21], ci[321], py[301];
    ASSERT_EQ(TranslateBandToDisplayFormat(wB, wD, ser, ci, sizeof ci, py, sizeof py, c.flags, &c.diop), MV_OK)
        << c.name;
    EXPECT_EQ(Text(wD), c.out) << c.name;
    if (!(c.flags & BOF_RAW_CHARS)) EXPECT_STREQ(py, "Zh\xC5\x8Dnggu\xC3\xB3") << c.name;
  }
  /* no characters band, an empty one, a line that is no band */
  DictOpt diop = {};
  EXPECT_EQ(TranslateBandToDisplayFormat(RecordDoc(Doc(), "py\nser   1\n"), Doc(), nullptr, nullptr, 0, nullptr, 0, 0,
                                         &diop),
            MV_NOT_OK);
  EXPECT_EQ(TranslateBandToDisplayFormat(RecordDoc(Doc(), "py\nchar   @a@x\n"), Doc(), nullptr, nullptr, 0, nullptr,
                                         0, 0, &diop),
            MV_ERROR);
  Wenjian *wD = Doc();
  EXPECT_EQ(TranslateBandToDisplayFormat(RecordDoc(Doc(), "py\nnoband   x\nchar   a\n"), wD, nullptr, nullptr, 0,
                                         nullptr, 0, 0, &diop),
            MV_ERR_BAND_NAME);
  EXPECT_EQ(Text(wD), "");
}

TEST_F(Entries, HeadwordsOfMoreThanTwentySixCharactersAreNotCut)
{
  std::string chars;
  for (int i = 0; i < 40; i++) chars += "\xE4\xB8\xAD";
  DictOpt diop = {};
  char ci[321];
  Wenjian *wB = RecordDoc(Doc(), ("zh\n" "char   " + chars + "\n").c_str());
  ASSERT_EQ(TranslateBandToDisplayFormat(wB, nullptr, nullptr, ci, sizeof ci, nullptr, 0, 0, &diop), MV_OK);
  EXPECT_EQ(std::string(ci), chars);
}

TEST_F(Words, WordEntryWithItsButtons)
{
  Build();
  std::string ser = Serial("\xE4\xB8\xAD\xE5\x9B\xBD");
  ASSERT_FALSE(ser.empty());
  Wenjian *w = Doc();
  ASSERT_EQ(CiShowBySerial(w, ser.c_str()), MV_OK);
  EXPECT_STREQ(WjTitle(w), "\xE4\xB8\xAD\xE5\x9B\xBD Zh\xC5\x8Dnggu\xC3\xB3");
  std::string t = Text(w);
  EXPECT_EQ(t.rfind("\xE4\xB8\xAD\xE5\x9B\xBD[\xE4\xB8\xAD\xE5\x9C\x8B] Zh\xC5\x8Dnggu\xC3\xB3\n", 0), 0u) << t;
  for (const char *button :
       {"\t<wow cmd=\"pyci [Zh\xC5\x8Dnggu\xC3\xB3]\" gloss='press to list adjacent'/>list adjacent words by pinyin\n",
        "\t<wow cmd=\"searchdicts [\xE4\xB8\xAD\xE5\x9B\xBD]\" gloss='press to search dictionaries'/>search "
        "dictionaries for \xE2\x80\x98\xE4\xB8\xAD\xE5\x9B\xBD\xE2\x80\x99\n",
        "<wow cmd=\"websearch [\xE4\xB8\xAD\xE5\x9B\xBD] 4\"",
        "\t<wow cmd='f abbrev.mirvak' gloss='press to open the abbreviations help file'/>open abbreviations help "
        "file\n"})
    EXPECT_NE(t.find(button), std::string::npos) << button;
  EXPECT_EQ(t.find("web links"), std::string::npos); /* no web-links host */
  EXPECT_EQ(CiShowBySerial(Doc(), ""), MV_ERR_PARAM);
  EXPECT_EQ(CiShowBySerial(Doc(), "NOSUCH"), MV_NOT_OK);
  EXPECT_EQ(CiShowBySerial(Doc(), "123456789012345678901"), MV_NOT_OK); /* 21 bytes */

  /* the same written form: one entry shows that entry, none says so */
  Wenjian *tx = Doc();
  ASSERT_EQ(CiShowSameCharacters(tx, "\xE4\xB8\xAD\xE5\x9B\xBD"), MV_OK);
  EXPECT_NE(Text(tx).find("list adjacent words by pinyin"), std::string::npos);
  Wenjian *none = Doc();
  ASSERT_EQ(CiShowSameCharacters(none, "\xE5\x9B\xBD\xE4\xB8\xAD"), MV_OK);
  EXPECT_EQ(Text(none), "Zero entries\n");
  EXPECT_EQ(CiShowSameCharacters(Doc(), ""), MV_ERR_PARAM);
  /* the written form ends where the characters do: "中国。x" is 中国 */
  Wenjian *tail = Doc();
  ASSERT_EQ(CiShowSameCharacters(tail, "\xE4\xB8\xAD\xE5\x9B\xBD\xE3\x80\x82x"), MV_OK);
  EXPECT_NE(Text(tail).find("list adjacent words by pinyin"), std::string::npos);

  /* in a window's document the usage follows: one match becomes the entry */
  UUsage *u = UUNew();
  Wenjian *uw = WjNew(nullptr, u);
  docs.push_back(uw);
  UUChangeNum(uw, UU_TXCI);
  ASSERT_EQ(CiShowSameCharacters(uw, "\xE4\xB8\xAD\xE5\x9B\xBD"), MV_OK);
  EXPECT_EQ(UUNumber(uw), UU_CI);
  EXPECT_GT(UUKeyLength(u), 1); /* the serial key */
  EXPECT_EQ(UUKey(u)[0], 6);
  WjSetUse(uw, nullptr);
  UUFree(u);

  /* the same pronunciation */
  Wenjian *ty = Doc();
  ASSERT_EQ(CiShowSamePinyin(ty, "shi"), MV_OK);
  EXPECT_NE(Text(ty).find("list adjacent words by pinyin"), std::string::npos) << Text(ty); /* its one entry */
  Wenjian *ty0 = Doc();
  ASSERT_EQ(CiShowSamePinyin(ty0, "qqq"), MV_OK);
  EXPECT_EQ(Text(ty0).rfind("Zero entries\n<wow cmd=\"searchfiles [qqq]\"", 0), 0u) << Text(ty0);

  /* frequency, headword and a line by serial */
  MirvakItem item;
  std::vector<ZiNum> z = Z("\xE4\xBA\x8B");
  ASSERT_EQ(CiaAskIndex(z.data(), 1, &item), vocabStatusFound);
  FILE *f = nullptr;
  MVBool star = 1;
  EXPECT_GT(GetCiFreqFromFpos(item, &f, &star), 0);
  EXPECT_FALSE(star);
  z = Z("\xE5\x9B\xBD");
  ASSERT_EQ(CiaAskIndex(z.data(), 1, &item), vocabStatusFound);
  EXPECT_EQ(GetCiFreqFromFpos(item, &f, nullptr), -1); /* no frequency band */
  fclose(f);
  /* the characters band whole, for conversion to offer both forms, unless
  ** an option hides simple/full equivalents */
  struct {
    MVBool hideInDict, hideInConvert;
    const char *ci;
  } heads[] = {
      {0, 0, "\xE5\x9B\xBD[\xE5\x9C\x8B]"}, /* 国[國] */
      {1, 0, "\xE5\x9B\xBD"},
      {0, 1, "\xE5\x9B\xBD"},
  };
  for (auto &h : heads) {
    CfgOptionDictHideSFEquiv(h.hideInDict ? MV_SET_TRUE : MV_SET_FALSE);
    CfgOptionAlwaysHideSFInConvert(h.hideInConvert ? MV_SET_TRUE : MV_SET_FALSE);
    char ci[50], py[50];
    ASSERT_EQ(GetCiAndPlainPinyin(item, ci, sizeof ci, py, sizeof py), MV_OK);
    EXPECT_STREQ(ci, h.ci);
    EXPECT_STREQ(py, "gu\xC3\xB3");
  }
  CfgOptionDictHideSFEquiv(MV_SET_FALSE);
  CfgOptionAlwaysHideSFInConvert(MV_SET_FALSE);
  char line[300];
  ASSERT_EQ(GetCiLineBySerial(ser.c_str(), line, sizeof line), MV_OK);
  EXPECT_NE(std::string(line).find("China"), std::string::npos);
  EXPECT_EQ(GetCiLineBySerial("NOSUCH", line, sizeof line), MV_NOT_OK);
}

TEST_F(Words, PinyinFirstOptionReachesEntryTitleListLinesAndSearchEntries)
{
  Build();
  const std::string zg = "\xE4\xB8\xAD\xE5\x9B\xBD", py = "Zh\xC5\x8Dnggu\xC3\xB3";
  std::string ser = Serial(zg.c_str());
  ASSERT_FALSE(ser.empty());
  MirvakItem item;
  std::vector<ZiNum> z = Z(zg.c_str());
  ASSERT_EQ(CiaAskIndex(z.data(), 2, &item), vocabStatusFound);
  struct Shown {
    std::string title, entry, listLine, search;
  };
  auto show = [&](MVBool pinyinFirst) {
    CfgOptionPinyinAlwaysFirstInCidian(pinyinFirst);
    Shown s;
    Wenjian *w = Doc();
    EXPECT_EQ(CiShowBySerial(w, ser.c_str()), MV_OK);
    s.title = WjTitle(w);
    s.entry = Text(w);
    Wenjian *l = Doc();
    EXPECT_EQ(CiAppendList(l, &item, 1, 0), MV_OK);
    s.listLine = Text(l);
    s.listLine.erase(0, s.listLine.find("/>") + 2); /* after the serial button */
    FILE *f = OpenDatabaseCZY(CHOOSE_DICT_CIDIAN, "rb");
    Wenjian *d = Doc();
    char serial[32] = "";
    DictOpt o;
    CfgGetDictOptions(&o);
    EXPECT_EQ(GetCidianEntryForDictSearch(d, (MirvakDbRecFile *)f, item, &o, serial, sizeof serial, 1, nullptr),
              MV_OK);
    if (f) fclose(f);
    s.search = Text(d);
    EXPECT_EQ(serial, ser);
    return s;
  };
  Shown off = show(0), on = show(1);
  CfgOptionPinyinAlwaysFirstInCidian(0);
  EXPECT_EQ(off.title, zg + " " + py);
  EXPECT_EQ(on.title, py + " " + zg);
  for (const std::string *t : {&off.entry, &off.listLine, &off.search})
    EXPECT_EQ(t->rfind(zg, 0), 0u) << *t;
  for (const std::string *t : {&on.entry, &on.listLine, &on.search})
    EXPECT_EQ(t->rfind(py + " " + zg, 0), 0u) << *t;
}

TEST_F(Words, SerialPagesOfAHundredEndWithMore)
{
  std::string extra;
  for (int i = 0; i < 130; i++) {
    char w[8];
    ZinToMBCZero(0x4E00 + (ZiNum)i, w);
    extra += std::string(",[\"") + w + w + "\",\"" + w + w + "\",\"yi1 yi1\",\"word " + std::to_string(i) + "\",[],[]]";
  }
  Build(extra);
  Wenjian *w = Doc();
  ASSERT_EQ(CiShowSerialList(w, "0"), MV_OK);
  std::string t = Text(w);
  size_t lines = std::count(t.begin(), t.end(), '\n');
  EXPECT_EQ(lines, 101u);
  size_t more = t.rfind("<wow cmd=\"ciser ");
  ASSERT_NE(more, std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 7), "(more)\n");
  /* the next page starts with the last item of this one */
  std::string next = t.substr(more + 16, t.find('"', more + 16) - more - 16);
  Wenjian *w2 = Doc();
  ASSERT_EQ(CiShowSerialList(w2, next.c_str()), MV_OK);
  std::string t2 = Text(w2);
  EXPECT_EQ(t2.find("(more)"), std::string::npos);
  EXPECT_EQ(t2.rfind("<wow cmd=\"ci " + next + "\"", 0), 0u);
  EXPECT_EQ(CiShowSerialList(Doc(), nullptr), MV_NOT_OK);
}

TEST_F(Words, EnglishEntriesAndTheirKeys)
{
  Build();
  EXPECT_EQ(EngShowWord(Doc(), "123"), MV_ERR_PARAM);
  EXPECT_EQ(EngShowWord(Doc(), ""), MV_ERR_PARAM);
  Wenjian *w = Doc();
  ASSERT_EQ(EngShowWord(w, "China"), MV_OK);
  std::string t = Text(w);
  EXPECT_EQ(t.rfind("China Zh\xC5\x8Dnggu\xC3\xB3 \xE4\xB8\xAD\xE5\x9B\xBD|\xE4\xB8\xAD\xE5\x9C\x8B\n", 0), 0u) << t;
  EXPECT_NE(t.find("\t<wow cmd=\"engalpha [China]\""), std::string::npos);
  Wenjian *mis = Doc();
  ASSERT_EQ(EngShowWord(mis, "countryside"), MV_OK);
  std::string m = Text(mis);
  EXPECT_EQ(m.rfind("\xE2\x80\x98" "countryside\xE2\x80\x99 \xE2\x80\x94 not found\n"
                    "\xE2\x80\x98" "countryside\xE2\x80\x99 might be related to:\n<wow cmd=\"yh ", 0), 0u) << m;
  EXPECT_NE(m.find("/>country "), std::string::npos) << m;

  /* a subentry band pulls that entry's text in once, without recursing */
  char ser[21] = "";
  FILE *f = OpenDatabaseCZY(CHOOSE_DICT_YINGHAN, "rb");
  ASSERT_NE(f, nullptr);
  MirvakItem item;
  ASSERT_EQ(EngAsk("daughter", 8, &item, 1, nullptr), vocabStatusFound);
  Wenjian *rec = Doc();
  ASSERT_EQ(GetYinghanEntryForDictSearch(rec, (MirvakDbRecFile *)f, item, nullptr, ser, sizeof ser, 0, nullptr), MV_OK);
  fclose(f);
  ASSERT_TRUE(ser[0]);
  DictOpt diop = {};
  Wenjian *parent = RecordDoc(Doc(), (std::string("hw   girl\nser   G1\ndf   n\xC3\xBC [\xE5\xA5\xB3]\nsub   daughter [") +
                                      ser + "]\n").c_str());
  Wenjian *out = Doc();
  ASSERT_EQ(EnglishBandToDisplayFormat(parent, out, nullptr, 0, nullptr, 0, BOF_MODERN, &diop), MV_OK);
  std::string p = Text(out);
  EXPECT_EQ(p.find(" || <wow cmd=\"yh "), p.rfind(" || <wow cmd=\"yh ")) << p;
  EXPECT_NE(p.find("/>daughter n\xC7\x9A'\xC3\xA9r \xE5\xA5\xB3"), std::string::npos) << p;

  /* keys */
  struct {
    const char *word;
    MVBool modern;
    std::string shortened;
  } keys[] = {
      {"e.g.", 0, std::string("\x01" "e..", 4)},
      {"u.s.a.", 0, std::string("\x01" "u....", 6)},
      {"Big Deal", 0, std::string("\x01" "big", 4)},
      {"caf\xC3\xA9", 0, std::string("\x01" "caf", 4)},
  };
  for (auto &k : keys) {
    unsigned char key[64];
    size_t n = MakeYinghanKey(k.word, strlen(k.word), key, sizeof key, k.modern);
    n = ShortenYinghanKey(key, n, k.modern);
    EXPECT_EQ(std::string((char *)key, n), k.shortened) << k.word;
  }
  unsigned char a[64], b[64];
  size_t na = MakeYinghanKey("2country", 8, a, sizeof a, 1);
  size_t nb = MakeZOZEnglishKeyWithPrefix("country", 7, 2, b, sizeof b);
  EXPECT_EQ(std::string((char *)a, na), std::string((char *)b, nb));
}

/* A definition that gives a word's simple and full forms shows the one the
** options ask for; a full form is not shown twice when simple forms are off. */
TEST_F(Words, EnglishDefinitionsShowEachFormOnce)
{
  Build();
  const std::string yingyu = "\xE8\x8B\xB1\xE8\xAF\xAD", yingyuFull = "\xE8\x8B\xB1\xE8\xAA\x9E";
  const std::string men = "\xE9\x97\xA8", menFull = "\xE9\x96\x80";
  const std::string rec = "hw   English\nser   E1\ndf   Y\xC4\xABngy\xC7\x94 [" + yingyu + "|" + yingyuFull +
                          "]\ndf   m\xC3\xA9n [" + men + "|" + menFull + "]\ndf   Y\xC4\xABngw\xC3\xA9n [\xE8\x8B\xB1\xE6\x96\x87]\n";
  struct {
    const char *name;
    DictOpt diop;
    std::string shown;
  } cases[] = {
      {"full forms", {}, "Y\xC4\xABngy\xC7\x94 " + yingyuFull + " m\xC3\xA9n " + menFull + " Y\xC4\xABngw\xC3\xA9n \xE8\x8B\xB1\xE6\x96\x87"},
      {"simple forms", {.preferSimple = 1}, "Y\xC4\xABngy\xC7\x94 " + yingyu + "|" + yingyuFull + " m\xC3\xA9n " + men + "|" + menFull},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Wenjian *out = Doc();
    ASSERT_EQ(EnglishBandToDisplayFormat(RecordDoc(Doc(), rec.c_str()), out, nullptr, 0, nullptr, 0, BOF_MODERN, &c.diop),
              MV_OK);
    std::string t = Text(out);
    EXPECT_NE(t.find(c.shown), std::string::npos) << t;
  }
}

/* An English headword that is also the pinyin of a word offers the word
** look-up by that pinyin; other headwords do not. */
TEST_F(Words, PinyinHeadwordsOfferTheWordLookUp)
{
  Build(",[\"\xE5\x8A\x9F\xE5\xA4\xAB\",\"\xE5\x8A\x9F\xE5\xA4\xAB\",\"gong1 fu5\",\"gongfu\",[],[]]"); /* 功夫 */
  struct {
    const char *word;
    MVBool pinyin;
  } cases[] = {{"gongfu", 1}, {"zhongguo", 1}, {"shi", 1}, {"China", 0}, {"zh\xC5\x8Dng", 0}, {"xyz", 0}, {"", 0}};
  for (auto &c : cases) EXPECT_EQ(IsAsciiPinyin(c.word), c.pinyin) << c.word;
  Wenjian *w = Doc();
  ASSERT_EQ(EngShowWord(w, "gongfu"), MV_OK);
  std::string t = Text(w);
  EXPECT_NE(t.find("\t<wow cmd=\"tyci [gongfu]\" gloss='press for P\xC4\xABny\xC4\xABn look-up'/>treat "
                   "\xE2\x80\x98gongfu\xE2\x80\x99 as P\xC4\xABny\xC4\xABn for C\xC3\xAD" "di\xC7\x8En look-up\n"),
            std::string::npos)
      << t;
  Wenjian *country = Doc();
  ASSERT_EQ(EngShowWord(country, "country"), MV_OK);
  EXPECT_EQ(Text(country).find("tyci"), std::string::npos);
}

/* ---- Index information of entries ----------------------------------------------- */

TEST_F(Entries, CharacterEntryGatherer)
{
  struct {
    const char *doc, *msg;
  } cases[] = {
      {"\xE4\xB8\xAD [zh\xC5\x8Dng] [zh\xC3\xB2ng]\n#c \xE5\x8F\xA3\n#i a\n#i b\n", nullptr},
      {"\xE4\xB8\xAD [zh\xC5\x8Dng] [zh\xC5\x8Dng]\n", "Duplicate pinyin"},
      {"\xE4\xB8\xAD [zh\xC5\x8Dng\n", "Missing ']'"},
      {"\xE4\xB8\xAD [qqq]\n", "Invalid pinyin"},
      {"\xE4\xB8\xAD [zh\xC5\x8Dng]\n#c \xE5\x8F\xA3\n#c \xE4\xB8\xA8\n", "Zidian entry cannot have multiple #c lines."},
      {"x [zh\xC5\x8Dng]\n", "Zidian first line must start with Hanzi."},
      {"\xE4\xB8\xAD @@\n", "abridgment notation (0): @@ empty."},
      {"\xE4\xB8\xAD a @{b\n", "abridgment notation (4): @{} unclosed."},
      {"\xE4\xB8\xAD [zh\xC5\x8Dng]\n<mv>x</mv>\n", "Zidian entry cannot contain MVTAG wiki notation."},
      {"\xE4\xB8\xAD [zh\xC5\x8Dng]\n.dot\n", "Zidian entry line cannot start with DOT \xE2\x80\x9C.\xE2\x80\x9D notation."},
      {"", "Zidian entry missing top line."},
  };
  for (auto &c : cases) {
    ZiIndexInfo info;
    MVStatus st = ZiGatherIndexInfo(RecordDoc(Doc(), c.doc), nullptr, &info);
    EXPECT_EQ(st, c.msg ? MV_NOT_OK : MV_OK) << c.doc;
    EXPECT_STREQ(LBBadMessage() ? LBBadMessage() : "", c.msg ? c.msg : "") << c.doc;
  }
  ZiIndexInfo info;
  ASSERT_EQ(ZiGatherIndexInfo(RecordDoc(Doc(), "\xE4\xB8\xAD (S\xE4\xB8\xAD) [zh\xC5\x8Dng] [zh\xC3\xB2ng]\n#c "
                                                "\xE4\xB8\xAD\xE5\x8F\xA3\xE5\x8F\xA3\n"),
                              nullptr, &info),
            MV_OK);
  EXPECT_EQ(info.nspys, 2u);
  EXPECT_TRUE(info.jfArray[1].fanti && !info.jfArray[1].jianti);
  EXPECT_EQ(info.nparts, 1u); /* itself left out, the repeat once */
  PySyl spys[4];
  MVJiantiFanti jf[4];
  ASSERT_EQ(GetZiSpyAndValidate("[zh\xC5\x8Dng] (F\xE4\xB8\xAD) [zh\xC3\xB2ng]", 4, spys, jf, nullptr), 2u);
  EXPECT_TRUE(jf[0].jianti && !jf[0].fanti);
  EXPECT_TRUE(jf[1].jianti && jf[1].fanti);
  /* 了 (F了) [le] ‘particle’ [liǎo] ‘to finish’ (F瞭): the leading mark only
  ** names the preferred form; both readings are read in both scripts */
  ASSERT_EQ(GetZiSpyAndValidate("(F了) [le] ‘particle’ [liǎo] ‘to finish’ (F瞭)", 4, spys, jf, nullptr), 2u);
  EXPECT_TRUE(jf[0].jianti && jf[0].fanti);
  EXPECT_TRUE(jf[1].jianti && jf[1].fanti);
  /* 发 (F發) [fā] (F發) [fà] (F髮): each reading simple only */
  ASSERT_EQ(GetZiSpyAndValidate("(F發) [fā] (F發) [fà] (F髮)", 4, spys, jf, nullptr), 2u);
  EXPECT_TRUE(jf[0].jianti && !jf[0].fanti);
  EXPECT_TRUE(jf[1].jianti && !jf[1].fanti);
}

TEST_F(Entries, WordEntryGatherer)
{
  struct {
    const char *doc, *msg;
    u16 freq;
  } cases[] = {
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD[-\xE5\x9C\x8B]\nser   A1\nfreq   0\n", nullptr, 63487},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD\nser   A1\n", nullptr, 0xFFFF},
      /* counts past 63,487 sort first, never as a word without frequency */
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD\nser   A1\nfreq   63488\n", nullptr, 0},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD\nser   A1\nfreq   200000\n", nullptr, 0},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD\nser   A1\nfreq   63487\n", nullptr, 0},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nser   123456789012345678901\n", "CE serial number too long (0)", 0},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   \xE4\xB8\xAD\xE5\x9B\xBD\n", "CE serial number missing", 0},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nchar   ab//c//de\nser   A1\n", "{B} Invalid slash notation", 0},
      {"Zh\xC5\x8Dnggu\xC3\xB3\nnoband   x\n", "noband   x", 0},
      {"\n", "parsing headword band failed", 0},
  };
  for (auto &c : cases) {
    CiIndexInfo info;
    MVStatus st = CiGatherIndexInfo(nullptr, RecordDoc(Doc(), c.doc), &info);
    EXPECT_EQ(st == MV_OK, c.msg == nullptr) << c.doc;
    EXPECT_STREQ(LBBadMessage() ? LBBadMessage() : "", c.msg ? c.msg : "") << c.doc;
    if (!c.msg) EXPECT_EQ(info.freq, c.freq);
  }
  CiIndexInfo info;
  ASSERT_EQ(CiGatherIndexInfo(nullptr, RecordDoc(Doc(), "zh\nchar   \xE4\xB8\xAD\xE5\x9B\xBD[-\xE5\x9C\x8B]\nser   A1\n"),
                              &info),
            MV_OK);
  EXPECT_EQ(info.ciVarCount, 2);
  EXPECT_EQ(info.sylCount, 2);
  EXPECT_EQ(U(info.ciVarArray[1]), "\xE4\xB8\xAD\xE5\x9C\x8B");
}

TEST_F(Entries, EnglishEntryGathererAndIndexUpdate)
{
  std::string path = db + "/eng.mirvaktree";
  MirvakTree *tree = MirvakTreeCreateDefaultType(path.c_str());
  ASSERT_NE(tree, nullptr);
  GenericSaveInfo gsi = {};
  gsi.tree = tree;
  gsi.dictBands = ENG_BANDS;
  Wenjian *w = RecordDoc(Doc(), "hw   2the\nipa   D@\ndf   x\n");
  YinghanIndexInfo info;
  ASSERT_EQ(ModernYinghanGatherIndexInfo(&gsi, w, &info), MV_OK) << LBBadMessage();
  std::string t = Text(w);
  EXPECT_EQ(t.substr(0, t.find('\n')), "hw   \xC2\xB2the"); /* the homophone number raised */
  size_t second = t.find('\n') + 1;
  EXPECT_EQ(t.compare(second, 6, "ser   "), 0) << t; /* a new serial as the second line */
  EXPECT_NE(t.find("ipa   \xC3\xB0\xC9\x99\n"), std::string::npos) << t;
  EXPECT_GT(info.ser.len, 1u);

  YinghanIndexInfo none = info;
  none.fpos = -1;
  info.fpos = 64;
  MessageList m = {};
  EXPECT_EQ(ModernFixYinghanIndex(tree, &info, &none, &m), MV_OK);
  YinghanIndexInfo moved = info;
  moved.fpos = 128;
  EXPECT_EQ(ModernFixYinghanIndex(tree, &moved, &info, &m), MV_OK);
  EXPECT_EQ(m.count, 0u);
  /* deleting keys that are gone fails, and says so */
  EXPECT_EQ(ModernFixYinghanIndex(tree, &none, &info, &m), MV_NOT_OK);
  EXPECT_GE(m.count, 2u);
  if (m.w) {
    EXPECT_NE(Text(m.w).find("Warning: index (tree) error mfyh 3"), std::string::npos);
    WjFree(m.w);
  }
  EXPECT_EQ(ModernFixYinghanIndex(tree, &none, &none, nullptr), MV_NOT_OK);
  MirvakTreeClose(tree);

  YinghanIndexInfo i2;
  EXPECT_EQ(ModernYinghanGatherIndexInfo(nullptr, RecordDoc(Doc(), "hw   a\nser   123456789012345678901\n"), &i2),
            MV_NOT_OK);
  EXPECT_STREQ(LBBadMessage(), "EC serial number too long (2)");
  EXPECT_EQ(ModernYinghanGatherIndexInfo(nullptr, RecordDoc(Doc(), "hw   a\ndf   x\n"), &i2), MV_NOT_OK);
  EXPECT_STREQ(LBBadMessage(), "EC serial number missing");
}

/* ---- Abbreviation dictionaries -------------------------------------------------- */

class Abbrev : public Entries {
protected:
  void Make()
  {
    std::string dbf = db + "/ab_ce.mirvakdb", tr = db + "/ab_ce.mirvaktree";
    ASSERT_EQ(MvTestRunTool({"mvdb", "create", dbf, tr}).exitCode, 0);
    std::string lines = "\x08n.u.\tn.u. = noun, uncountable = mass nouns\\nsecond line\n"
                        "\x08n.c.\tn.c. = noun, countable = count nouns\n"
                        "\x08v.\tv. = verb =\n";
    ASSERT_EQ(MvTestRunTool({"mvdb", "put", dbf, tr}, lines).exitCode, 0);
  }
};

TEST_F(Abbrev, DescriptionsOfOneAndOfSeveral)
{
  Make();
  Wenjian *w = Doc();
  DescribePS(w, "n.u./c.", "ce");
  std::string t = Text(w);
  EXPECT_EQ(t.rfind("Part of speech n.u./c. = noun, uncountable/noun, countable.\n", 0), 0u) << t;
  EXPECT_NE(t.find("<wow band='p' ab=\"n.u.\" dict='ce'/>n.u. = noun, uncountable = mass nouns\nsecond line\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("<wow band='p' ab=\"n.c.\" dict='ce'/>n.c. = noun"), std::string::npos) << t;
  EXPECT_EQ(t.find("List all"), std::string::npos); /* no usage: no list line */

  /* 31 parts: the first 30 are described */
  std::string many = "v.";
  for (int i = 1; i < 31; i++) many += "/v.";
  Wenjian *m = Doc();
  DescribePS(m, many.c_str(), "ce");
  std::string mt = Text(m);
  size_t count = 0;
  for (size_t at = 0; (at = mt.find("<wow band='p' ab=", at)) != std::string::npos; at++) count++;
  EXPECT_EQ(count, 30u);

  /* instant look-up's one line; a missing abbreviation gives nothing there */
  char line[200];
  DescribeWowBand("<wow value='v.' band='p' dict='ce'/>", line, sizeof line, nullptr, 0);
  EXPECT_STREQ(line, "v. = verb = ");
  DescribeWowBand("<wow value='adj.' band='p'/>", line, sizeof line, nullptr, 0);
  EXPECT_STREQ(line, "");
  DescribeWowBand("<wow value='HSK1 BE' band='gr'/>", line, sizeof line, nullptr, 0);
  EXPECT_STREQ(line, "Grade HSK1 BE; BE = Basic English. For explanation, click, or choose Graded Word Lists from "
                     "the List menu.");
  DescribeWowBand("<wow list='all' band='p'/>", line, sizeof line, nullptr, 0);
  EXPECT_STREQ(line, "Click button for list");
  DescribeWowBand("<wow value='v.'/>", line, sizeof line, nullptr, 0);
  EXPECT_STREQ(line, "");

  Wenjian *bad = Doc();
  DescribePS(bad, "v.//n.c.", "ce");
  EXPECT_EQ(Text(bad), "");
}

/* The shipped list, built as the set-up builds it: every line a record
** whose first line starts with its abbreviation, both dictionaries listing
** all of theirs, and every button of the abbreviations help naming one that
** its dictionary explains. */
TEST_F(Abbrev, ShippedListExplainsWhatTheHelpPoints)
{
  std::string list = MvTestReadFile(MIRVAK_SOURCE_DIR "/tools/abbreviations.txt");
  ASSERT_FALSE(list.empty());
  std::map<std::string, std::string> lines;
  std::map<std::string, size_t> counts;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find('\t'), b = line.find('\t', a + 1);
    ASSERT_NE(b, std::string::npos) << line;
    std::string dict = line.substr(0, a), ab = line.substr(a + 1, b - a - 1), rec = line.substr(b + 1);
    ASSERT_TRUE(dict == "ce" || dict == "ec" || dict == "both") << line;
    ASSERT_LE(ab.size(), 50u) << line;
    ASSERT_EQ(rec.rfind(ab + " = ", 0), 0u) << line;
    ASSERT_NE(rec.find(" = ", ab.size() + 3), std::string::npos) << line; /* a full form, then more */
    for (const char *d : {"ce", "ec"}) {
      if (dict != d && dict != "both") continue;
      lines[d] += std::string(1, d[0] == 'c' ? '\x08' : '\x07') + ab + "\t" + rec + "\n";
      counts[d]++;
    }
  }
  for (const char *d : {"ce", "ec"}) {
    std::string dbf = db + "/ab_" + d + ".mirvakdb", tr = db + "/ab_" + d + ".mirvaktree";
    ASSERT_EQ(MvTestRunTool({"mvdb", "create", dbf, tr}).exitCode, 0);
    MvTestRunResult r = MvTestRunTool({"mvdb", "put", dbf, tr}, lines[d]);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Wenjian *w = Doc();
    ASSERT_EQ(AbbrevShowList(w, "part-of-speech", d), MV_OK);
    std::string t = Text(w);
    size_t listed = 0;
    for (size_t at = 0; (at = t.find("<wow band='p' ab=", at)) != std::string::npos; at++) listed++;
    EXPECT_EQ(listed, counts[d]) << d;
  }
  char line[300];
  DescribeWowBand("<wow ab=\"sb\" band='p' dict='ec'/>", line, sizeof line, nullptr, 0);
  EXPECT_EQ(std::string(line).rfind("sb = somebody = ", 0), 0u) << line;
  std::string help = MvTestReadFile(MIRVAK_SOURCE_DIR "/data/Help/abbrev.mirvak");
  size_t buttons = 0;
  for (size_t at = 0; (at = help.find("<wow band='p' ab=", at)) != std::string::npos; at++, buttons++) {
    std::string tag = help.substr(at, help.find("/>", at) + 2 - at);
    DescribeWowBand(tag.c_str(), line, sizeof line, nullptr, 0);
    EXPECT_NE(line[0], 0) << tag;
  }
  EXPECT_GT(buttons, 5u);
}

TEST_F(Abbrev, ListAndMissingDictionary)
{
  Wenjian *none = Doc();
  EXPECT_EQ(AbbrevShowList(none, "part-of-speech", "ec"), MV_OK); /* no "ec" dictionary: nothing listed */
  EXPECT_EQ(Text(none), "");
  EXPECT_STREQ(WjTitle(none), "Part of Speech abbreviations (English)");
  Make();
  Wenjian *w = Doc();
  ASSERT_EQ(AbbrevShowList(w, "part-of-speech", nullptr), MV_OK);
  std::string t = Text(w);
  EXPECT_EQ(t.rfind("<wow band='p' ab=\"n.c.\" dict='ce'/>n.c. = noun, countable = count nouns\n", 0), 0u) << t;
  EXPECT_NE(t.find("<wow band='p' ab=\"v.\" dict='ce'/>v. = verb =\n"), std::string::npos);
  EXPECT_EQ(AbbrevShowList(Doc(), nullptr, "ce"), MV_NOT_OK);
  EXPECT_EQ(AbbrevShowDescription(Doc(), "part-of-speech", nullptr, nullptr), MV_ERR_PARAM);
  Wenjian *d = Doc();
  ASSERT_EQ(AbbrevShowDescription(d, "part-of-speech", "v.", nullptr), MV_OK);
  EXPECT_STREQ(WjTitle(d), "part-of-speech v.");
  EXPECT_EQ(AbbrevEnableEditing(Doc()), MV_ERR_PARAM);
}

} // namespace
