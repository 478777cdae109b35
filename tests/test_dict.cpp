/*
** Tests of the dictionary layer: locations and the start-up identity check,
** index keys and the compressed pinyin key, character frequencies, serial
** numbers, the variant cache, English collation keys and normalisation,
** and the hanzi filter. Databases are made by the mvdb tool in each test's
** own data folder; the Big5 and GB tables by mvcodetab.
*/
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_icu.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_xdic.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "mvtest.h"
#include "plat.h"

namespace {

std::string
Hex(const unsigned char *k, size_t n)
{
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, i ? " %02X" : "%02X", k[i]);
    s += b;
  }
  return s;
}

std::vector<std::string> reports;
void
Collect(const char *msg)
{
  reports.push_back(msg);
}

/* A data folder of its own with the dictionary location made. */
class Dict : public ::testing::Test {
protected:
  std::string dir, db;
  void SetUp() override
  {
    dir = MvTestDir(std::string("dict-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    db = dir + "/M4DB/";
    ASSERT_EQ(mkdir(db.c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_TREE), MV_OK); /* headless: the reports' boxes */
    reports.clear();
  }
  void TearDown() override { XdicForget(); }
  void Make(const std::string &name, const std::string &treeName)
  {
    ASSERT_EQ(MvTestRunTool({"mvdb", "create", db + name, db + treeName}).exitCode, 0);
  }
  void Put(const std::string &name, const std::string &treeName, const std::string &lines)
  {
    ASSERT_EQ(MvTestRunTool({"mvdb", "put", db + name, db + treeName}, lines).exitCode, 0);
  }
};

TEST_F(Dict, LocationEndsInOneSlashAndNamesFollowTheFilesFound)
{
  MirDbLocation *loc = GetDictionaryFileLocationFromCZY(CHOOSE_DICT_CIDIAN);
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(std::string(loc->path), db);
  EXPECT_EQ(GetDictionaryFileLocationFromCZY(3), nullptr);
  EXPECT_TRUE(DbLocationIsOriginal(loc));

  /* only the older names of the word dictionary: they are used from then on */
  Make("cidian.db", "cidian.tre");
  Make("zidian.mirvakdb", "zidian.mirvaktree");
  Make("yinghan.mirvakdb", "yinghan.mirvaktree");
  EXPECT_EQ(DictCheckLocation(loc, Collect), 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_STREQ(CZYDatabaseName(CHOOSE_DICT_CIDIAN), "cidian.db");
  EXPECT_STREQ(CZYTreeName(CHOOSE_DICT_CIDIAN), "cidian.tre");
  EXPECT_STREQ(CZYDatabaseName(CHOOSE_DICT_ZIDIAN), "zidian.mirvakdb");
  EXPECT_STREQ(CZYTreeName(CHOOSE_DICT_ZDL), "zdl.mirvaktree");
  EXPECT_STREQ(CZYDatabaseName(7), "?");
  /* stamps made by this program carry a creator version */
  EXPECT_TRUE(CurrentCidianHasJianFan());
  EXPECT_TRUE(CurrentZidianIsModern());
}

TEST_F(Dict, IdentityCheckNamesTheFilesThatDoNotBelongTogether)
{
  MirDbLocation *loc = GetDictionaryFileLocationFromCZY(CHOOSE_DICT_CIDIAN);
  Make("cidian.mirvakdb", "cidian.mirvaktree");
  Make("zidian.mirvakdb", "zidian.mirvaktree");
  Make("yinghan.mirvakdb", "other.mirvaktree");
  Make("other.mirvakdb", "yinghan.mirvaktree"); /* a foreign index */
  remove((db + "cidian.mirvaktree").c_str());
  EXPECT_EQ(DictCheckLocation(loc, Collect), 2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "File not found: cidian.mirvaktree (" + db + ")");
  EXPECT_EQ(reports[1], "yinghan.mirvakdb and yinghan.mirvaktree database I.D. mismatch");

  /* neither name of the record file: the older name and the folder */
  remove((db + "zidian.mirvakdb").c_str());
  reports.clear();
  DictCheckLocation(loc, Collect);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports[1], "File not found: zidian.db (" + db + ")");
}

/* An index that is there but will not open is named with what is wrong
** with it, not as a missing file; a look-up that meets it (and asks for no
** warning of a missing index) says so as well, once a session. */
TEST_F(Dict, DamagedIndexIsNamedWithWhatIsWrong)
{
  MirDbLocation *loc = GetDictionaryFileLocationFromCZY(CHOOSE_DICT_CIDIAN);
  Make("cidian.mirvakdb", "cidian.mirvaktree");
  Make("zidian.mirvakdb", "zidian.mirvaktree");
  Make("yinghan.mirvakdb", "yinghan.mirvaktree");
  std::string t = MvTestReadFile(db + "cidian.mirvaktree");
  t[14] ^= 0x55; /* the control record's parity */
  MvTestWriteFile(db + "cidian.mirvaktree", t);
  EXPECT_EQ(DictCheckLocation(loc, Collect), 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Cannot read cidian.mirvaktree (" + db + "): the file is damaged (control record parity error)");
  MVStatus st = MV_OK;
  unsigned char key[] = {1, 0x4E, 0x2D};
  EXPECT_EQ(CZYFindKeyInTree(key, sizeof key, CHOOSE_DICT_CIDIAN, nullptr, &st), -1);
  std::string report = MvTestNextReport();
  EXPECT_NE(report.find("The index " + db + "cidian.mirvaktree cannot be read: the file is damaged (control record "
                        "parity error)"), std::string::npos) << report;
  CZYFindKeyInTree(key, sizeof key, CHOOSE_DICT_CIDIAN, nullptr, &st);
  EXPECT_EQ(MvTestNextReport(), "");
}

/* The frequency table is a table's size or none: one cut short is said to
** be damaged, not read past its end character by character. */
TEST_F(Dict, FrequencyTableOfTheWrongSizeIsReported)
{
  MvTestWriteFile(db + "zifreq.mirvakbin", std::string(1000, '\x10'));
  EXPECT_EQ(OpenZiFreqBinaryFile(), nullptr);
  std::string report = MvTestNextReport();
  EXPECT_NE(report.find("The character frequency table zifreq.mirvakbin is damaged: it holds 1000 bytes, not the "
                        "41804 of a frequency table"), std::string::npos) << report;
}

TEST_F(Dict, NamesExtensionsAndPaths)
{
  struct {
    const char *name;
    ChooseDictCZY czy;
  } names[] = {{"cidian.mirvakdb", 0}, {"zidian.ndx", 1}, {"YINGHAN.TRE", 2}, {"Cidian.Db", 0},
               {"CIDIAN.MIRVAKDB", -1}, {"zdl.mirvakdb", -1}, {"", -1}};
  for (auto &c : names) EXPECT_EQ(GetCZYFromDbFileName(c.name), c.czy) << c.name;
  EXPECT_TRUE(FileNameHasMirvakDataExtension("a/b.MirvakTree"));
  EXPECT_TRUE(FileNameHasMirvakDataExtension("zifreq.mirvakbin"));
  EXPECT_FALSE(FileNameHasMirvakDataExtension("a.db/b"));
  EXPECT_TRUE(FileNameHasOldMirvakDataExtension("x.TRE"));
  EXPECT_FALSE(FileNameHasOldMirvakDataExtension("x.mirvakdb"));

  char p[600];
  EXPECT_EQ(GetFullPathFromLocName(p, sizeof p, "/d/", "f"), MV_OK);
  EXPECT_STREQ(p, "/d/f");
  EXPECT_EQ(GetFullPathFromLocName(p, sizeof p, "/d", "f"), MV_OK);
  EXPECT_STREQ(p, "/d/f");
  std::string longDir(510, 'x');
  EXPECT_EQ(GetFullPathFromLocName(p, sizeof p, longDir.c_str(), "f"), MV_NOT_OK);
}

TEST_F(Dict, KeysInTheIndexAndAnIndexThatCannotBeOpened)
{
  MVStatus st = MV_OK;
  unsigned char k[8];
  size_t n = MakeZiKey(k, sizeof k, 0x4E2D);
  EXPECT_EQ(CZYFindKeyInTree(k, (MVTreeKeyLen)n, CHOOSE_DICT_ZIDIAN, nullptr, &st), -1);
  EXPECT_EQ(st, MV_ERROR);
  Make("zidian.mirvakdb", "zidian.mirvaktree");
  DictCheckLocation(GetDictionaryFileLocationFromCZY(0), nullptr);
  Put("zidian.mirvakdb", "zidian.mirvaktree", std::string((const char *)k, n) + "\t\xE4\xB8\xAD\n");
  EXPECT_GT(CZYFindKeyInTree(k, (MVTreeKeyLen)n, CHOOSE_DICT_ZIDIAN, nullptr, &st), 0);
  EXPECT_EQ(st, MV_OK);
  n = MakeZiKey(k, sizeof k, 0x4E2E);
  EXPECT_EQ(CZYFindKeyInTree(k, (MVTreeKeyLen)n, CHOOSE_DICT_ZIDIAN, nullptr, &st), -1);
  EXPECT_EQ(st, MV_OK);
}

TEST_F(Dict, DataFileDocumentOffersActivationOnlyForSafeForeignPaths)
{
  ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
  struct {
    std::string path;
    const char *has, *lacks;
  } cases[] = {
      {db + "cidian.mirvaktree", "part of an active dictionary of Chinese words", "<wow"},
      {"/elsewhere/yinghan.tre", "<wow cmd='xdic c 2 [/elsewhere/yinghan.tre]'", "active"},
      {"/else]where/cidian.db", "part of a dictionary of Chinese words", "<wow"},
      {"/else'where/cidian.db", "part of a dictionary", "<wow"},
  };
  for (auto &c : cases) {
    Wenjian *w = WjTemp();
    DescribeMirvakDataFile(w, c.path.c_str(), nullptr);
    std::string s((size_t)WjNBytes(w) + 1, '\0');
    WjGoToTop(w);
    s.resize((size_t)TwxtRead(WjText(w), s.data(), WjNBytes(w), WjNBytes(w) + 1));
    EXPECT_NE(s.find(c.has), std::string::npos) << s;
    EXPECT_EQ(s.find(c.lacks), std::string::npos) << s;
    WjFree(w);
  }
  BlwckFinish();
}

/* ---- Keys ------------------------------------------------------------------ */

TEST(DictKeys, LayoutsOfTheKeyMakers)
{
  unsigned char k[64];
  EXPECT_EQ(Hex(k, MakeZiKey(k, sizeof k, 0x4E2D)), "01 E4 B8 AD");
  EXPECT_EQ(Hex(k, MakeZiKey(k, sizeof k, 0x20000)), "01 F0 A0 80 80");
  EXPECT_EQ(MakeZiKey(k, 5, 0x4E2D), 0u);
  EXPECT_EQ(GetZinFromZiKey(k), 0x20000u);
  EXPECT_EQ(Hex(k, MakeBZKey(k, sizeof k, 0x20000, 0x12)), "02 D8 40 DC 00 00 12");
  EXPECT_EQ(MakeBZKey(k, 6, 0x4E2D, 1), 0u);
  PySyl spy = PySpy("zhong2");
  size_t n = MakeZiPyZeroKey(k, sizeof k, spy, 8);
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(k[0], 4);
  EXPECT_EQ(SpyTone((PySyl)(k[1] << 8 | k[2])), 7);

  u32 item = MakeZidianItem(0x20000, 0);
  EXPECT_EQ(item & 0xFFFF, 0xD840u);
  EXPECT_TRUE(item & (1u << 28));
  EXPECT_EQ((item >> 18) & 0x3FF, 0u);
  EXPECT_EQ(GetZinFromZidianItem(item), 0x20000u);
  EXPECT_EQ(GetZinFromZidianItem(MakeZidianItem(0x2A6D6, ZI_ITEM_FANTI)), 0x2A6D6u);

  ZiNum cia[] = {0x4E2D, 0x56FD};
  EXPECT_EQ(Hex(k, MakeTongXingCiKeyFromCiArray(k, sizeof k, cia, 2, 0xF7FF)), "01 4E 2D 56 FD 00 00 F7 FF");
  unsigned char abc[] = {3, 0x28};
  EXPECT_EQ(Hex(k, MakeZCKey(k, sizeof k, 0x4E2D, 0x0102, abc, 2)), "02 4E 2D 01 02 28");
  EXPECT_EQ(Hex(k, MakeCiZiPyKey(k, sizeof k, 0x20000, abc, 2)), "04 D8 40 DC 00 28");
  EXPECT_EQ(MakeZCKey(k, 7, 0x4E2D, 1, abc, 2), 0u);
  EXPECT_EQ(GetZinFromZCXKey(k, 6), 0x20000u);
  const unsigned char lone[] = {4, 0xD8, 0x40, 0x00, 0x28}; /* a high surrogate, then no low one */
  EXPECT_EQ(GetZinFromZCXKey(lone, sizeof lone), ZI_BAD);

  EXPECT_EQ(Hex(k, MakeSerialNumberKey(k, sizeof k, "ab12")), "06 41 42 31 32");
  EXPECT_EQ(MakeSerialNumberKey(k, sizeof k, std::string(21, '1').c_str()), 0u);
  EXPECT_EQ(MakeSerialNumberKey(k, 4, "ab12"), 0u);
  char ser[32];
  ASSERT_EQ(GetSerialNumberFromKey(k, 5, ser, sizeof ser), MV_OK);
  EXPECT_STREQ(ser, "AB12");

  struct {
    unsigned long n;
    u16 freq;
  } freqs[] = {{0, 63487}, {1, 63486}, {63487, 0}, {63488, 0}, {200000, 0}};
  for (auto &c : freqs) EXPECT_EQ(CiFreqFromNumber(c.n), c.freq) << c.n;

  const char *p = "\xC2\xB9\xC2\xB2x";
  EXPECT_EQ(GetHomophoneNumber(&p), 12);
  EXPECT_STREQ(p, "x");
  p = "3a";
  EXPECT_EQ(GetHomophoneNumber(&p), 3);
}

TEST(DictKeys, CompressedPinyinKeysRoundTripAndRefuseWhatCannotBeRead)
{
  unsigned char k[64];
  char t[64];
  size_t tone = 0;
  EXPECT_EQ(Hex(k, CompressZOZPinyinKey(k, "a.", sizeof k)), "03 28");
  EXPECT_EQ(ExpandZOZPinyinKey(t, k, 2, sizeof t, nullptr), 2u);
  EXPECT_STREQ(t, "a.");
  /* the ZOZ texts of real pinyin round-trip, the tone section found */
  for (const char *py : {"Zhong1 guo2", "nu:3 er2", "Xi1 'an1", "a", "lu:e4", "ma5"}) {
    char zoz[128];
    size_t ofs = 0;
    ASSERT_GT(MakeZOZPinyinKey(py, 0, zoz, sizeof zoz, &ofs), 0u) << py;
    size_t n = CompressZOZPinyinKey(k, zoz, sizeof k);
    ASSERT_GT(n, 1u) << py;
    EXPECT_GT(ExpandZOZPinyinKey(t, k, n, sizeof t, &tone), 0u);
    std::string want(zoz);
    if (std::count(want.begin(), want.end(), '.') >= 6) want.resize(want.rfind('.'));
    EXPECT_EQ(std::string(t).substr(0, strlen(zoz)), std::string(zoz).substr(0, strlen(t))) << py;
    EXPECT_EQ(tone, ofs) << py;
  }
  /* only a-z, "." and tone digits in the tone section */
  for (const char *bad : {"A.", "a1.", "a...b", "a.#", "a...5"}) EXPECT_EQ(CompressZOZPinyinKey(k, bad, sizeof k), 0u) << bad;
  EXPECT_EQ(CompressZOZPinyinKey(k, "abcdef", 3), 0u);
  /* codes outside a-z are refused on expansion */
  unsigned char junk[] = {3, 0xFF, 0xFF};
  EXPECT_EQ(ExpandZOZPinyinKey(t, junk, sizeof junk, sizeof t, nullptr), 0u);
  unsigned char four[] = {3, 0x20}; /* 00100: 92 + 4 */
  EXPECT_EQ(ExpandZOZPinyinKey(t, four, sizeof four, sizeof t, nullptr), 0u);
  EXPECT_EQ(ExpandZOZPinyinKey(t, k, 2, 1, nullptr), 0u);
}

TEST_F(Dict, FrequenciesFromTheFile)
{
  std::string f(2 * ZIFREQ_COUNT, '\xF0');
  auto set = [&](ZiNum z, u16 v) {
    f[2 * (z - 0x4E00)] = (char)(v >> 8);
    f[2 * (z - 0x4E00) + 1] = (char)v;
  };
  set(0x4E00, 2);
  set(0x56FD, 10);   /* 国, rank 10 */
  set(0x9FA5, 0x3C00); /* too large a rank: none */
  MvTestWriteFile(db + "zifreq.mirvakbin", f);
  FILE *ff = OpenZiFreqBinaryFile();
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(ZiFreqFromFile(ff, 0x4E00), 8);
  EXPECT_EQ(ZiFreqFromFile(ff, 0x9FA5), ZIFREQ_UNRANKED);
  EXPECT_EQ(ZiFreqFromFile(ff, 0x4E01), 0xF0F0);
  EXPECT_EQ(GetZiFreq(ff, 0x570B, "\xE5\x9C\x8B (S\xE5\x9B\xBD) [gu\xC3\xB3]"), 41);
  EXPECT_EQ(GetZiFreq(ff, 0x9FA6, "x"), 0xFFFF);
  EXPECT_EQ(GetZiFreq(ff, 0x3400, "x"), 0xFFFF);
  fclose(ff);
  EXPECT_EQ(ZiFreqFromFile(nullptr, 0x4E00), 8); /* opened and closed around the read */
  remove((db + "zifreq.mirvakbin").c_str());
  IgnoreDatabaseErrors(1);
  EXPECT_EQ(ZiFreqFromFile(nullptr, 0x4E00), 0xFF00);
  IgnoreDatabaseErrors(0);
}

TEST_F(Dict, SerialNumbersAreNewAndWellFormed)
{
  MirvakTree *t = MirvakTreeCreateDefaultType((db + "s.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  unsigned char k[32];
  SetDictSNPrefix("()");
  MirvakRandSeed(7);
  for (int i = 0; i < 20; i++) {
    size_t n = GenerateRandomUniqueSerialNumberWithTree(k, sizeof k, t);
    ASSERT_EQ(n, 17u);
    uc b[7];
    for (int j = 0; j < 8; j++) {
      unsigned v;
      ASSERT_EQ(sscanf((const char *)k + 1 + 2 * j, "%2X", &v), 1);
      if (j < 7) b[j] = (uc)v;
      else EXPECT_EQ(v, SerialCrc8(b, 7));
    }
    ASSERT_EQ(MirvakTreeInsert(t, k, (MVTreeKeyLen)n, 1, 0), 1);
  }
  SetDictSNPrefix("ab%");
  size_t n = GenerateRandomUniqueSerialNumberWithTree(k, sizeof k, t);
  ASSERT_GT(n, 11u);
  EXPECT_EQ(std::string((const char *)k + 1, 2), "AB");
  /* a candidate that would fill the buffer fails rather than being cut */
  SetDictSNPrefix("abcdefghijklmnop");
  EXPECT_EQ(GenerateRandomUniqueSerialNumberWithTree(k, 21, t), 0u);
  SetDictSNPrefix("q");
  n = GenerateRandomUniqueSerialNumberWithTree(k, 21, t);
  EXPECT_EQ(n, 7u); /* prefix and 5 digits at first */
  SetDictSNPrefix("()");
  MirvakTreeClose(t);
}

TEST(DictCache, TableAndRing)
{
  CfgOptionResolveVars(1);
  LBCacheCanStartUsingTable();
  AskCache(0x4E2D, 0x4E00);
  AskCache(0x4E2D, 0x4E01);
  EXPECT_EQ(AskCache(0x4E2D, 0), 0x4E01u);
  AskCache(0x20000, 0x4E02);
  EXPECT_EQ(AskCache(0x20000, 0), 0x4E02u);
  for (ZiNum z = 0x30000; z < 0x30000 + 40; z++) AskCache(z, 0x4E03);
  EXPECT_EQ(AskCache(0x20000, 0), 0u);
  LBCacheStopUsingTable();
  EXPECT_EQ(AskCache(0x4E2D, 0), 0u);
}

/* ---- Collation, normalisation, names ---------------------------------------- */

std::string
EngKey(const char *hw)
{
  char k[300];
  size_t n = MakeZOZEnglishKeyWithICU(hw, strlen(hw), k, sizeof k, "z", 1);
  return std::string(k, n);
}

TEST(DictIcu, EnglishKeys)
{
  std::string apple = EngKey("Apple"), accented = EngKey("\xC3\xA0pple"), lower = EngKey("apple");
  ASSERT_FALSE(apple.empty());
  EXPECT_EQ(apple.substr(0, apple.find('\x01')), accented.substr(0, accented.find('\x01')));
  EXPECT_NE(apple, lower);
  EXPECT_EQ(apple.back(), 'z');
  EXPECT_EQ(EngKey("wor\xC2\xB7" "d"), EngKey("word"));
  EXPECT_EQ(EngKey("bank (river)"), EngKey("bank (money)"));
  EXPECT_EQ(EngKey(std::string(61, 'a').c_str()), "");
  EXPECT_NE(EngKey(std::string(60, 'a').c_str()), "");
  EXPECT_EQ(EngKey(""), "");
  EXPECT_LT(EngKey("apple"), EngKey("banana"));

  unsigned char k[300];
  size_t n = MakeZOZEnglishKeyWithPrefix("zebra", 5, 0, k, sizeof k);
  ASSERT_GT(n, 2u);
  EXPECT_EQ(k[0], 3);
  EXPECT_DOUBLE_EQ(ICUCollationScrollbarPosition(k, n), 1.0);
  EXPECT_DOUBLE_EQ(ICUCollationScrollbarPosition(k, 1), 0.0);
  n = MakeZOZEnglishKeyWithPrefix("map", 3, 0, k, sizeof k);
  EXPECT_NEAR(ICUCollationScrollbarPosition(k, n), (12 * 676 + 0 * 26 + 15) / 17576.0, 1e-9);
  n = MakeZOZEnglishKeyWithPrefix("m", 1, 0, k, sizeof k);
  EXPECT_NEAR(ICUCollationScrollbarPosition(k, n), 12 / 26.0, 1e-9);
}

TEST(DictIcu, NormalisationAndToneChangeRemoval)
{
  char buf[64] = "ha\xCC\x8C\xCC\xA3o"; /* ǎ written as a, caron, dot below */
  EXPECT_EQ(RemoveToneChangeNotation(buf, sizeof buf), MV_OK);
  EXPECT_STREQ(buf, "h\xC7\x8Eo");
  EXPECT_EQ(RemoveToneChangeNotation(buf, sizeof buf), MV_NOT_OK);
  char small[8] = "a\xCC\xA3\xCC\xA3\xCC\xA3";
  EXPECT_EQ(RemoveToneChangeNotation(small, 1), MV_ERR_BUF_TOO_SMALL);

  ExtenStr es;
  InitializeExtenStr(&es);
  ASSERT_EQ(CopyToExtenStr(&es, "e\xCC\x81"), MV_OK);
  ASSERT_EQ(NormalizeStringToNFX(&es, MV_NFC), MV_OK);
  EXPECT_STREQ(es.s, "\xC3\xA9");
  ASSERT_EQ(NormalizeStringToNFX(&es, MV_NFD), MV_OK);
  EXPECT_STREQ(es.s, "e\xCC\x81");
  FreeExtenStr(&es);

  MVBool changes = 1;
  EXPECT_EQ(ZinChangesUnderNFC(0x4E2D, &changes), MV_OK);
  EXPECT_FALSE(changes);
  EXPECT_EQ(ZinChangesUnderNFC(0x2126, &changes), MV_OK); /* OHM SIGN becomes omega */
  EXPECT_TRUE(changes);

  char name[100];
  EXPECT_EQ(GetUnicodeName(0x4E2D, name, sizeof name), MV_OK);
  EXPECT_STREQ(name, "CJK UNIFIED IDEOGRAPH-4E2D");
  EXPECT_EQ(GetUnicodeName(0xE000, name, sizeof name), MV_NOT_OK);
}

/* ---- Hanzi filter ---------------------------------------------------------- */

TEST(DictFilter, CombinedGbBig5)
{
  std::string tables = MvTestDir("dict-tables");
  ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
  FFInitializeFromFolder(tables.c_str());
  size_t pass = 0;
  for (ZiNum z = 0x3000; z < 0xA000; z++) pass += HanziPassesFilter(z);
  EXPECT_EQ(pass, 15442u);
  EXPECT_TRUE(HanziPassesFilter(0x4E00));
  EXPECT_TRUE(HanziPassesFilter(0x3007));
  EXPECT_FALSE(HanziPassesFilter(0x9FA6));
  EXPECT_FALSE(HanziPassesFilter(0x3400));
  ZiNum z[] = {0x4E2D, 0x3400, 0x56FD, 0x9FA6, 0x3007};
  EXPECT_EQ(FilterHanziArray(z, 5), 3u);
  EXPECT_EQ(z[0], 0x4E2Du);
  EXPECT_EQ(z[1], 0x56FDu);
  EXPECT_EQ(z[2], 0x3007u);
  EXPECT_NE(GetHanziFilter(), 0);
  FFFinish();
}

TEST(DictFilter, RaisedHomophoneNumbers)
{
  struct {
    const char *in, *out;
    size_t size;
  } cases[] = {
      {"12go", "\xC2\xB9\xC2\xB2go", 64},
      {"go1", "go1", 64},
      {"0", "\xE2\x81\xB0", 64},
      {"12go", "12go", 6}, /* the longer text would not fit */
      {"12go", "\xC2\xB9\xC2\xB2go", 7},
  };
  for (auto &c : cases) {
    char buf[64];
    strcpy(buf, c.in);
    RaiseHomophoneNumber(buf, c.size);
    EXPECT_STREQ(buf, c.out) << c.in << " in " << c.size;
  }
}

} // namespace
