/*
** Tests of the record services, entry bands, the characters band notation and
** the word and English-Chinese entries. Entries are read from small
** dictionaries that mvdict builds in each test's data folder from a few
** CC-CEDICT lines.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_dbrec.h"
#include "base/ch_err.h"
#include "base/ch_hole.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_cband.h"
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
    static bool platReady = false;
    if (!platReady) {
      int argc = 1;
      char arg0[] = "test_entries", *argv0[] = {arg0, nullptr}, **argv = argv0;
      ASSERT_EQ(plat_init(&argc, &argv, 1), MV_OK);
      platReady = true;
    }
    dir = MvTestDir(std::string("entries-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    db = dir + "/M4DB";
    ASSERT_EQ(mkdir(db.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    TemporarilySetWarnings(0);
    ASSERT_EQ(BlwckOpenStore(), MV_OK);
    MirvakTreeInitialize();
  }
  void TearDown() override
  {
    for (Wenjian *w : docs) WjFree(w);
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
    /* the space goes back to the holes */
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
