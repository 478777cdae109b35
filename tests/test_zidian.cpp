/*
** Tests of character information (radicals, encodings, the small entries,
** the Unihan report), character entries with their item order, and Bible
** verse look-up. Entries are read from a small character dictionary that
** mvdict builds in each test's data folder, with records of our own put in by
** mvdb; Unihan and Bible texts are small fixtures written by the tests.
*/
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "dict/ch_bible.h"
#include "dict/ch_uses.h"
#include "dict/ch_xdic.h"
#include "dict/ch_zidian.h"
#include "dict/ch_ziinfo.h"
#include "mvtest.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_filfo.h"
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

std::string
U8(ZiNum z)
{
  char b[8];
  ZinToMBCZero(z, b);
  return b;
}

size_t
Count(const std::string &s, const std::string &part)
{
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) n++;
  return n;
}

/* A private data folder, the block store, the code tables. */
class Zidian : public ::testing::Test {
protected:
  std::string dir, db;
  std::vector<Wenjian *> docs;
  std::vector<std::string *> args; /* commands keep their arguments by reference */
  void SetUp() override
  {
    dir = MvTestDir(std::string("zidian-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    db = dir + "/M4DB";
    for (std::string d : {db, dir + "/Text", dir + "/Text/Unihan", dir + "/Help"})
      ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    static std::string tables;
    if (tables.empty()) {
      tables = MvTestDir("zidian-tables");
      ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
    }
    FFInitializeFromFolder(tables.c_str());
    ASSERT_EQ(MirvakStartCore(CORE_QUIET | CORE_TREE | CORE_STORE), MV_OK);
    SetZidianOrderString(nullptr);
  }
  void TearDown() override
  {
    for (Wenjian *w : docs) {
      UUsage *u = WjUse(w);
      WjSetUse(w, nullptr);
      if (u) UUFree(u);
      WjFree(w);
    }
    for (std::string *a : args) delete a;
    ZiCloseTheKeptOpenTree();
    XdicForget();
    TemporarilySetWarnings(1);
    BlwckFinish();
    FFFinish();
  }
  Wenjian *Doc()
  {
    Wenjian *w = MakeWenjian();
    docs.push_back(w);
    return w;
  }
  /* A document whose usage is zi with the character. */
  Wenjian *ZiDoc(const char *zi)
  {
    UUsage *u = UUNew();
    Wenjian *w = WjNew(nullptr, u);
    docs.push_back(w);
    MirvakCommand c;
    InitializeMirvakCommand(&c, UU_ZI);
    args.push_back(new std::string(zi));
    AddMirvakCommandArg(&c, args.back()->c_str());
    UUSetCmd(u, &c);
    UUChangeNum(w, UU_ZI);
    return w;
  }
  /* The character dictionary: mvdict's from one reading, then our records
  ** ("character<TAB>record" lines, "\n" between record lines). */
  void Build(const std::string &records, const std::string &moreJunda = "")
  {
    MvTestDictSources src;
    src.entries = "[\"\xE4\xB8\xAD\",\"\xE4\xB8\xAD\",\"zhong1\",\"middle\",[],[]]";
    src.readings = "U+4E2D\tkMandarin\tzh\xC5\x8Dng\n";
    src.wordCounts = "\xE4\xB8\xAD\t3\t1";
    src.junda = "1\t\xE4\xB8\xAD\t10\t1\tzhong1\tm" + moreJunda;
    MvTestRunResult r = MvTestBuildDictionaries(dir, src, db);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string lines;
    for (size_t from = 0; from < records.size();) {
      size_t nl = records.find('\n', from);
      std::string l = records.substr(from, nl - from);
      lines += "\x01" + l + "\n";
      from = nl == std::string::npos ? records.size() : nl + 1;
    }
    r = MvTestRunTool({"mvdb", "put", db + "/zidian.mirvakdb", db + "/zidian.mirvaktree"}, lines);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    MvTestUseDataFolder(dir);
    DictInitialize();
  }
};

/* ---- Character information ------------------------------------------------------------ */

TEST_F(Zidian, BlocksVersionsAndTheEncodingsLine)
{
  struct {
    ZiNum zin;
    const char *text;
  } cases[] = {{0x4E00, " {CJK, Unicode 1.1}"},
               {0x9FCC, " {CJK, Unicode 6.1}"},
               {0xFA0E, " {CJK non-Compatibility, Unicode 1.1}"},
               {0xF900, " {CJK Compatibility, Unicode 1.1}"},
               {0x2B820, " {CJK Extension E, Unicode 8.0}"},
               {0xE000, " {Mirvak PUA, Unicode Private Use Area}"},
               {0x3042, ""}};
  for (auto &c : cases) {
    Wenjian *w = Doc();
    AppendUnihanBlockVersion(w, c.zin);
    EXPECT_EQ(Text(w), c.text) << std::hex << c.zin;
  }
  Wenjian *w = Doc();
  AppendUnicodeEtc(w, 0x4E2D);
  EXPECT_EQ(Text(w), "<a href='codes.mirvak' gloss='press for more information on character encodings' ></a>"
                     "encodings: <wow gloss='press to list characters by USV (Unicode Scalar Value)' cmd='unicode "
                     "4E2D'/>\xE4\xB8\xAD[U+4E2D] {CJK, Unicode 1.1} (UTF-8: E4_B8_AD) (GB: D6_D0) (Big5: A4_A4) "
                     "<wow gloss='press to get Unihan property data' cmd='unihanzip \xE4\xB8\xAD' />Unihan\n");
  Wenjian *x = Doc();
  AppendUnicodeEtc(x, 0x9FD6); /* later than the Unihan ranges kept */
  EXPECT_EQ(Text(x).find("Unihan\n"), std::string::npos) << Text(x);
}

TEST_F(Zidian, RadicalsOfCharacters)
{
  struct {
    ZiNum zin;
    int radical;
  } cases[] = {{0x4E00, 1},   {0x4E2D, 2},    {0x9FA0, 214},  {0x9FA5, 214}, {0x9FA6, 86},  {0x9FD5, 195},
               {0x9FD6, 0},   {0x2A57F, 209}, {0x2AD4A, 66},  {0xFA24, 162}, {0xF900, 151}, {0x3400, 1},
               {0x3403, 2},   {0x3405, 4},    {0x20000, 1},   {0x20061, 2},  {0x2007C, 3},  {0x2A700, 1},
               {0x2B740, 1},  {0x2B744, 4},   {0x2B820, 1},   {0x2B843, 2},  {0x3042, 0},   {0x2F00, 0}};
  for (auto &c : cases) EXPECT_EQ(KXRadicalFromZin(c.zin), c.radical) << std::hex << c.zin;
  EXPECT_EQ(KXRadicalFromZin(0xF9F4), KXRadicalFromZin(FFXlatCompatible(0xF9F4))); /* by its decomposition */
  EXPECT_EQ(NthKXRadical(63), 0x6236u);
  EXPECT_EQ(NthKXRadical(174), 0x9751u);
  EXPECT_EQ(NthKXRadical(201), 0x9EC3u);
  for (int n = 2; n <= 214; n++) EXPECT_LT(NthKXRadical(n - 1), NthKXRadical(n)) << n;
  for (int bad : {0, 215}) {
    SorryResetForTests();
    TemporarilySetWarnings(1);
    EXPECT_EQ(NthKXRadical(bad), 0x4E00u);
    EXPECT_NE(MvTestNextReport().find("NthKXRadical"), std::string::npos) << bad;
    TemporarilySetWarnings(0);
  }
}

TEST_F(Zidian, ExtensionStartTablesRiseAndTheirRangesEndAtTheBlocks)
{
  const u16 *tables[5] = {ZiRadicalStartExtA, ZiRadicalStartExtB, ZiRadicalStartExtC, ZiRadicalStartExtD,
                          ZiRadicalStartExtE};
  for (const u16 *t : tables) {
    u16 last = 0;
    for (int r = 0; r < 214; r++)
      if (t[r]) {
        EXPECT_GT(t[r], last) << r + 1;
        last = t[r];
      }
  }
  for (int r : {3, 51, 71, 80, 95, 101, 105, 114, 132, 138, 165, 171, 192, 204})
    EXPECT_EQ(ZiRadicalStartExtA[r - 1], 0) << r;
  EXPECT_EQ(ZiRadicalStartExtB[0], 0);
  EXPECT_EQ(ZiRadicalStartExtE[0], 0xB820);
  ZiNum z[10];
  GetCJKExtAtoZRadicalRanges(214, z);
  EXPECT_EQ(z[1], 0x4DB5u);
  EXPECT_EQ(z[3], 0x2A6D6u);
  EXPECT_EQ(z[5], 0x2B734u);
  EXPECT_EQ(z[7], 0x2B81Du);
  EXPECT_EQ(z[9], 0x2CEA1u);
  GetCJKExtAtoZRadicalRanges(1, z);
  EXPECT_EQ(z[0], 0x3400u);
  EXPECT_EQ(z[1], 0x3402u);
  EXPECT_EQ(z[2], 0x20000u);
  EXPECT_EQ(z[3], 0x20060u);
  GetCJKExtAtoZRadicalRanges(3, z);
  EXPECT_EQ(z[0], 0u); /* Extension A has no radical 3 */
  EXPECT_EQ(GetExtZRadRangeEnd('d', 2, 0x20000), 0x20000u);
}

TEST_F(Zidian, CompatibilityBopomofoAndKanaEntries)
{
  struct {
    const char *arg;
    MVStatus (*fn)(Wenjian *);
    const char *want;
  } cases[] = {
      {"\xEF\xBC\xA1", DoUseCompat,
       "\xEF\xBC\xA1 [U+FF21] is a (Unicode Compatibility) Full-width Ascii Character corresponding to A [U+0041].\n"},
      {"\xE3\x84\x85", DoUseBopomofo,
       "\xE3\x84\x85 BOPOMOFO LETTER B\n<wow cmd='text bopomofo.mirvak'/>open Bopomofo file\n"
       "<wow cmd='text transcriptions.mirvak'/>open Comparative Transcription Table\n"
       "<wow cmd='text bopomofo_umap.mirvak'/>open BOPOMOFO-to-CJK Mapping Table\n"},
      {"\xE3\x82\xA2", DoUseKana,
       "\xE3\x82\xA2 JAPANESE KANA (Katakana)\n<wow cmd='text hankana.mirvak'/>open Kana Derivations file\n"},
  };
  for (auto &c : cases) {
    UUsage *u = UUNew();
    Wenjian *w = WjNew(nullptr, u);
    docs.push_back(w);
    MirvakCommand cmd;
    InitializeMirvakCommand(&cmd, UU_COMPAT);
    AddMirvakCommandArg(&cmd, c.arg); /* a literal: lives on */
    UUSetCmd(u, &cmd);
    ASSERT_EQ(c.fn(w), MV_OK) << c.arg;
    EXPECT_EQ(Text(w), c.want);
  }
  char line[80];
  GetBopomofoLine(0x312D, line, sizeof line);
  EXPECT_STREQ(line, "\xE3\x84\xAD BOPOMOFO LETTER IH");
  Wenjian *none = WjNew(nullptr, UUNew());
  docs.push_back(none);
  EXPECT_EQ(DoUseBopomofo(none), MV_NOT_OK);
  EXPECT_EQ(DoUseCompat(none), MV_NOT_OK);
}

const char *kUnihanFiles[8] = {"Unihan_DictionaryIndices.txt", "Unihan_DictionaryLikeData.txt",
                               "Unihan_IRGSources.txt",        "Unihan_NumericValues.txt",
                               "Unihan_OtherMappings.txt",     "Unihan_RadicalStrokeCounts.txt",
                               "Unihan_Readings.txt",          "Unihan_Variants.txt"};

TEST_F(Zidian, UnihanReportReadsEachFileUpToTheCharacter)
{
  ProgressRunInline(MV_SET_TRUE);
  for (int i = 0; i < 8; i++) {
    std::string body = "# Unicode version: 15.0.0\n#\tcomment\nU+4E00\tkA\tone\n";
    if (i != 3) body += std::string("U+4E2D\tk") + kUnihanFiles[i][7] + "\tfirst\nU+4E2D\tkB\tsecond\n";
    body += "U+4E2E\tkA\tlater\n";
    if (i != 3) body += "U+4E2D\tkZ\tnever read\n"; /* past the character's lines */
    MvTestWriteFile(dir + "/Text/Unihan/" + kUnihanFiles[i], body);
  }
  Wenjian *w = Doc();
  UnihanReportIntoWenjian(w, 0x4E2D, 0);
  std::string t = Text(w);
  EXPECT_STREQ(WjTitle(w), "Unihan Property Data: \xE4\xB8\xAD[U+4E2D]");
  EXPECT_EQ(Count(t, "\tfirst\n"), 7u) << t;
  EXPECT_EQ(Count(t, "never read"), 0u);
  EXPECT_EQ(Count(t, "# Unicode version: 15.0.0\n"), 8u);
  EXPECT_NE(t.find("\tNo Unihan property data in this category."), std::string::npos);
  EXPECT_NE(t.find("Found a total of 14 property values in 7 of the 8 Unihan categories:"), std::string::npos) << t;
  char line[80];
  snprintf(line, sizeof line, "\t%-32s: % 5d\n", "Unihan_Readings.txt", 2);
  EXPECT_NE(t.find(line), std::string::npos) << t;
  snprintf(line, sizeof line, "\t%-32s: % 5d\n", "Total", 14);
  EXPECT_NE(t.find(line), std::string::npos) << t;

  /* the seventh file missing: six files, then the advice */
  remove((dir + "/Text/Unihan/Unihan_Readings.txt").c_str());
  Wenjian *m = Doc();
  UnihanReportIntoWenjian(m, 0x4E2D, 0);
  t = Text(m);
  EXPECT_EQ(Count(t, "Unihan.zip: <a href="), 6u) << t;
  EXPECT_NE(t.find("The file \xE2\x80\x9CUnihan/Unihan_Readings.txt\xE2\x80\x9D was not found."), std::string::npos);
  EXPECT_NE(t.find("UAX#38"), std::string::npos);
  EXPECT_EQ(t.find("SUMMARY:"), std::string::npos);

  Wenjian *k = Doc();
  UnihanReportIntoWenjian(k, 0x3042, 0);
  EXPECT_EQ(Text(k), "Sorry, \xE3\x81\x82[U+3042] is not a Unihan character.\n");
  EXPECT_STREQ(WjTitle(k), "non-Unihan: \xE3\x81\x82[U+3042]");

  /* a cancel: the lines, and the status the closing error line names */
  UnihanDotZipPropsInfo info = {};
  Wenjian *c = Doc();
  info.w = c;
  info.status = MV_NOT_OK;
  ProgressEventInfo pei;
  InitializeProgressEventInfo(&pei, 0, &info);
  WjAppendStr(c, "U+4E2D\tkA\tcut");
  GetUnihanDotZipPropsDoCancel(&pei);
  FinishProgressEventInfo(&pei);
  EXPECT_EQ(info.status, MV_ERR_CANCELED);
  EXPECT_EQ(Text(c), "U+4E2D\tkA\tcut\n---Interrupted\n---Get Unihan Property Data: User Canceled\n");
  ProgressRunInline(MV_SET_FALSE);
}

/* ---- Character entries -------------------------------------------------------------------- */

TEST(ZidianLines, FrequencyColumnsBigCharactersAndVariants)
{
  struct {
    u16 v;
    const char *col;
  } cols[] = {{0x0190, "100  "}, {0xF123, "---- "}, {0xFC00, "==== "}, {0xFF00, "xxxx "},
              {10000 * 4, "9999 "}, {0x0004, "1    "}};
  for (auto &c : cols) {
    char col[6];
    WriteZiFreq(col, c.v);
    EXPECT_STREQ(col, c.col) << c.v;
  }

  std::string line = "\xE4\xB8\xAD";
  for (int i = 0; i < 12; i++) line += "(F" + U8(0x4E00 + i) + ")";
  ZiNum v[ZI_MAX_VARIANTS];
  MVBool full = 1;
  ASSERT_EQ(GetZiVars(line.c_str(), v, &full), 12u);
  EXPECT_FALSE(full);
  EXPECT_EQ(v[0], 0x4E00u);
  EXPECT_EQ(v[10], 0x4E0Au);
  EXPECT_EQ(v[11], 0x4E2Du); /* the headword last */
  ASSERT_EQ(GetZiVars("\xE9\xBE\x8D (S\xE9\xBE\x99) [l\xC3\xB3ng]", v, &full), 2u);
  EXPECT_TRUE(full);
  EXPECT_EQ(v[0], 0x9F8Du);
  ASSERT_EQ(GetZiVars("\xE9\xBE\x99 (F\xE9\xBE\x8D) [l\xC3\xB3ng]", v, &full), 2u);
  EXPECT_EQ(v[0], 0x9F8Du); /* the full form first either way */
}

TEST_F(Zidian, BigCharacterGroups)
{
  struct {
    size_t n;
    std::vector<size_t> groups;
    int sep;
  } cases[] = {{2, {2}, 4}, {3, {3}, 3}, {5, {5}, 2}, {9, {4, 4, 1}, 3}};
  ZiNum vars[12];
  for (int i = 0; i < 12; i++) vars[i] = 0x4E00 + i;
  for (auto &c : cases) {
    Wenjian *w = Doc();
    ZiAppendBigCharacters(w, c.n, vars);
    std::string t = Text(w);
    std::string nbsp;
    for (int k = 0; k < c.sep; k++) nbsp += "\xC2\xA0";
    EXPECT_EQ(Count(t, "\n"), 3 * c.groups.size()) << c.n;
    EXPECT_EQ(Count(t, "<big row="), 3 * c.n) << c.n;
    EXPECT_EQ(Count(t, nbsp + "<big"), 3 * (c.n - c.groups.size())) << c.n;
    EXPECT_EQ(Count(t, nbsp + "\xC2\xA0<big"), 0u) << c.n;
  }
}

TEST_F(Zidian, ReferencesLines)
{
  Wenjian *w = Doc();
  ZiAppendReferences(w, " K.AD368 D.2.1104.6 XH.7", 0);
  std::string t = Text(w);
  EXPECT_NE(t.find("<wow value='Grammata Serica:' gloss='press to open the blibliographic references file' "
                   "cmd='help references.mirvak#K'/>AD368; <wow value='H\xC3\xA0ny\xC7\x94 D\xC3\xA0 Z\xC3\xAC"
                   "di\xC7\x8En:' gloss='press to open the blibliographic references file' cmd='help "
                   "references.mirvak#D'/>2.1104.6; XH.7\n"),
            std::string::npos)
      << t;
  Wenjian *g = Doc();
  ZiAppendReferences(g, "K.1 K.2\vD.3", 0); /* one group per line after the vertical tab */
  EXPECT_NE(Text(g).find("H\xC3\xA0ny\xC7\x94 D\xC3\xA0 Z\xC3\xAC" "di\xC7\x8En\n3"), std::string::npos) << Text(g);
  /* the line the dictionary builder writes from Unihan: one button and
  ** place per work, kept apart */
  Wenjian *u = Doc();
  ZiAppendReferences(u, " KX..0944.251 D.53429.110 XHC...1506.080", 0);
  EXPECT_NE(Text(u).find("<wow value='K\xC4\x81ngx\xC4\xAB Z\xC3\xAC" "di\xC7\x8En:' gloss='press to open the "
                         "blibliographic references file' cmd='help references.mirvak#KX'/>0944.251; <wow "
                         "value='H\xC3\xA0ny\xC7\x94 D\xC3\xA0 Z\xC3\xAC" "di\xC7\x8En:' gloss='press to open the "
                         "blibliographic references file' cmd='help references.mirvak#D'/>53429.110; <wow "
                         "value='\xE3\x80\x8A\xE7\x8E\xB0\xE4\xBB\xA3\xE6\xB1\x89\xE8\xAF\xAD\xE8\xAF\x8D"
                         "\xE5\x85\xB8\xE3\x80\x8B:' gloss='press to open the blibliographic references file' "
                         "cmd='help references.mirvak#XHC'/>1506.080\n"),
            std::string::npos)
      << Text(u);
  /* words that cite no known work do not run together */
  Wenjian *p = Doc();
  ZiAppendReferences(p, "KangXi 0944.251 HanyuDaZidian 53429.110", 0);
  EXPECT_NE(Text(p).find(": KangXi 0944.251 HanyuDaZidian 53429.110\n"), std::string::npos) << Text(p);
}

TEST(ZidianLines, HidingReadingsAndGlosses)
{
  char a[200] = "\xE4\xB8\xAD [zh\xC5\x8Dng] [zh\xC3\xB2ng] \xE2\x80\x98middle\xE2\x80\x99 \xE5\x85\xB6\xE4\xB8\xAD "
                "q\xC3\xADzh\xC5\x8Dng \xE2\x80\x9C" "among\xE2\x80\x9D";
  char b[200];
  strcpy(b, a);
  HideZidianToplinePinyin(a, 1);
  EXPECT_STREQ(a, "\xE4\xB8\xAD [???] [...] \xE2\x80\x98middle\xE2\x80\x99 \xE5\x85\xB6\xE4\xB8\xAD q\xC3\xAD... "
                  "\xE2\x80\x9C" "among\xE2\x80\x9D");
  HideZidianToplinePinyin(b, 0);
  EXPECT_STREQ(b, "\xE4\xB8\xAD   \xE2\x80\x98middle\xE2\x80\x99 \xE5\x85\xB6\xE4\xB8\xAD q\xC3\xAD... "
                  "\xE2\x80\x9C" "among\xE2\x80\x9D");
  char g[200] = "\xE9\xBE\x99(F\xE9\xBE\x8D) [l\xC3\xB3ng] \xE2\x80\x98" "dragon\xE2\x80\x99";
  DictOpt d = {};
  d.hideGloss = 1;
  HideZiTopLineStuff(g, &d);
  EXPECT_STREQ(g, "\xE9\xBE\x99(F\xE9\xBE\x8D) [l\xC3\xB3ng] ");
  d = {};
  d.hideSFEquiv = 1;
  char f[200] = "\xE9\xBE\x99(F\xE9\xBE\x8D) [l\xC3\xB3ng]";
  HideZiTopLineStuff(f, &d);
  EXPECT_STREQ(f, "\xE9\xBE\x99 [l\xC3\xB3ng]");
  /* the five options on one top line: readings, form marks, glosses and
  ** characters go; the equivalence mark's brackets go with its character */
  d = {};
  d.hideGloss = d.hideHanzi = d.hidePinyin = d.hideSFEquiv = d.hideRareInfo = 1;
  char all[200] = "\xE9\xBE\x99(F\xE9\xBE\x8D) (=\xE7\xAB\x9C) [l\xC3\xB3ng] \xE2\x80\x98" "dragon\xE2\x80\x99";
  HideZiTopLineStuff(all, &d);
  EXPECT_STREQ(all, "   ");
}

TEST_F(Zidian, EntryOfACharacterWithPicturesReferencesAndOrder)
{
  Build("\xE4\xB8\xAD\t\xE4\xB8\xAD [zh\xC5\x8Dng] \xE2\x80\x98middle\xE2\x80\x99\\n#i3\\nFrom a flag.\\n"
        "#r K.AD368 D.2.1104.6\\n#y zung1\\n#c \xE5\x8F\xA3\xE4\xB8\xA8\\n#0\n"
        "\xE4\xB8\x80\t\xE4\xB8\x80 [y\xC4\xAB]\\n#i26\\n#c \xE4\xB8\x80\n"
        "\xE8\xAF\xB4\t\xE8\xAF\xB4(F\xE8\xAA\xAA) [shu\xC5\x8D]\\nTo speak.\\n#c \xE8\xAE\xA0\n"
        "\xE8\xAA\xAA\t\xE8\xAA\xAA(S\xE8\xAF\xB4) [shu\xC5\x8D]\\n#s\\n#c \xE8\xA8\x80\n");
  Wenjian *w = ZiDoc("\xE4\xB8\xAD");
  ASSERT_EQ(DoUseZi(w), MV_OK);
  std::string t = Text(w);
  EXPECT_STREQ(WjTitle(w), "\xE4\xB8\xAD");
  EXPECT_EQ(t.find("1    \xE4\xB8\xAD [zh\xC5\x8Dng] \xE2\x80\x98middle\xE2\x80\x99\n"), 0u) << t; /* rank 1 */
  EXPECT_EQ(Count(t, "<img row="), 3u);
  EXPECT_NE(t.find("<!#i3><img row='2/3' src='\xE4\xB8\xAD'/>\n"), std::string::npos);
  EXPECT_NE(t.find("From a flag.\n"), std::string::npos);
  EXPECT_NE(t.find("monosyllabic entry"), std::string::npos); /* its word 中 */
  EXPECT_NE(t.find("<a href='yueyu.mirvak'></a>Cantonese: zung1\n"), std::string::npos);
  EXPECT_NE(t.find("radical 2 \xE4\xB8\xA8"), std::string::npos);
  EXPECT_NE(t.find("(GB: D6_D0) (Big5: A4_A4)"), std::string::npos);
  EXPECT_NE(t.find("cmd='zicu'/>customize order"), std::string::npos);
  /* the default order: top line, words, pictures, explanation ... references, components, Cantonese */
  size_t top = t.find("[zh"), pic = t.find("<img"), ex = t.find("From a flag"), refs = t.find("references: "),
         comps = t.find("components</a>"), yue = t.find("Cantonese:");
  EXPECT_TRUE(top < pic && pic < ex && ex < refs && refs < comps && comps < yue) << t;
  /* every component of the "#c" line, the first one too */
  EXPECT_NE(t.find("components</a>: \xE5\x8F\xA3\xE4\xB8\xA8\n"), std::string::npos) << t;
  Wenjian *shuo = ZiDoc("\xE8\xAF\xB4");
  ASSERT_EQ(DoUseZi(shuo), MV_OK);
  EXPECT_NE(Text(shuo).find("components</a>: \xE8\xAE\xA0\n"), std::string::npos) << Text(shuo);

  /* a custom order puts the references first, after the top line */
  SetZidianOrderString("zr");
  Wenjian *o = ZiDoc("\xE4\xB8\xAD");
  ASSERT_EQ(DoUseZi(o), MV_OK);
  t = Text(o);
  EXPECT_LT(t.find("references: "), t.find("<img")) << t;
  SetZidianOrderString(nullptr);

  /* "#i26" stays text; the simple form's explanation for a full form */
  Wenjian *one = ZiDoc("\xE4\xB8\x80");
  ASSERT_EQ(DoUseZi(one), MV_OK);
  EXPECT_NE(Text(one).find("#i26\n"), std::string::npos) << Text(one);
  EXPECT_EQ(Text(one).find("<img"), std::string::npos);

  /* not in the dictionary, and a seal glyph: the not-found line, no report */
  SorryResetForTests();
  Wenjian *none = ZiDoc("\xE4\xB8\x81");
  ASSERT_EQ(DoUseZi(none), MV_OK);
  EXPECT_NE(Text(none).find("\xE4\xB8\x81 \xE2\x80\x94 not found\n"), std::string::npos) << Text(none);
  Wenjian *seal = ZiDoc(U8(0x100000).c_str());
  ASSERT_EQ(DoUseZi(seal), MV_OK);
  EXPECT_EQ(Text(seal).find(U8(0x100000) + " (Default Shuowen Seal Glyph) \xE2\x80\x94 not found\n"), 0u)
      << Text(seal);
  EXPECT_EQ(MvTestNextReport(), "");
  EXPECT_EQ(DoUseZi(ZiDoc("a")), MV_ERR_PARAM);

  /* top lines for look-up, with the index kept open */
  char buf[300];
  ZiCanKeepTreeOpen(MV_SET_TRUE);
  ASSERT_EQ(GetZiLineNoFreq(0x4E2D, buf, sizeof buf), MV_OK);
  EXPECT_STREQ(buf, "\xE4\xB8\xAD [zh\xC5\x8Dng] \xE2\x80\x98middle\xE2\x80\x99");
  ASSERT_EQ(GetZiLineNoFreq(0x4E01, buf, sizeof buf), MV_OK);
  EXPECT_STREQ(buf, "\xE4\xB8\x81 \xE2\x80\x94 not found");
  EXPECT_EQ(GetZiLineNoFreq(0x100000, buf, sizeof buf), MV_NOT_OK);
  ZiCloseTheKeptOpenTree();
  EXPECT_FALSE(ZiCanKeepTreeOpen(MV_ASK));
  /* a full form whose record says "#s": the simple form's explanation */
  Wenjian *full = ZiDoc("\xE8\xAA\xAA");
  ASSERT_EQ(DoUseZi(full), MV_OK);
  EXPECT_NE(Text(full).find("(Explanation from the entry for the simple form \xE8\xAF\xB4:) To speak.\n"),
            std::string::npos) << Text(full);
  ZiNum vars[ZI_MAX_VARIANTS];
  ASSERT_EQ(GetAllZiVariants(0x8BF4, vars), 2u);
  EXPECT_EQ(vars[0], 0x8AAAu);
}

/* A list line's frequency column is the record's, whatever display options
** then do to the line: a full form ranks just after its simple form. */
TEST_F(Zidian, ListColumnsDoNotDependOnDisplayOptions)
{
  Build("\xE8\xAF\xB4\t\xE8\xAF\xB4(F\xE8\xAA\xAA) [shu\xC5\x8D] to speak\\n#c \xE8\xAE\xA0\n"
        "\xE8\xAA\xAA\t\xE8\xAA\xAA(S\xE8\xAF\xB4) [shu\xC5\x8D]\\n#s\\n#c \xE8\xA8\x80",
        "\n2\t\xE8\xAF\xB4\t8\t1\tshuo1\tv");
  const ZiNum full = 0x8AAA;
  std::string plain;
  for (int hide = 0; hide < 3; hide++) {
    CfgOptionDictHideSFEquiv(hide == 1 ? MV_SET_TRUE : MV_SET_FALSE);
    CfgOptionDictHideHanzi(hide == 2 ? MV_SET_TRUE : MV_SET_FALSE);
    Wenjian *w = ZiDoc("\xE8\xAA\xAA");
    ASSERT_EQ(AppendZinList(w, &full, 1), MV_OK);
    std::string t = Text(w);
    if (hide == 0) plain = t;
    else EXPECT_EQ(t.substr(0, 5), plain.substr(0, 5)) << hide << " " << t << " / " << plain;
  }
  CfgOptionDictHideSFEquiv(MV_SET_FALSE);
  CfgOptionDictHideHanzi(MV_SET_FALSE);
  EXPECT_EQ(plain.find("(S\xE8\xAF\xB4)"), 8u) << plain;
  EXPECT_NE(plain.substr(0, 4), "----") << plain;
}

/* ---- The order of items ------------------------------------------------------------------ */

TEST(ZidianOrder, CustomStringsAreRepairedAndCompleted)
{
  struct {
    const char *set, *want;
  } cases[] = {{"az", "azpedsvbwinfkulrcy"},
               {"", ZIDIAN_DEFAULT_ORDER},
               {ZIDIAN_DEFAULT_ORDER, ZIDIAN_DEFAULT_ORDER},
               {"yyqqa!z", "yazpedsvbwinfkulrc"}};
  for (auto &c : cases) {
    SetZidianOrderString(c.set);
    EXPECT_STREQ(GetZidianOrderString(), c.want) << c.set;
  }
  SetZidianOrderString("az");
  MoveCodeBeforeCode('y', 'a');
  EXPECT_STREQ(GetZidianOrderString(), "yazpedsvbwinfkulrc");
  MoveCodeBeforeCode('y', 0); /* dropped on a row without a letter: to the end */
  EXPECT_STREQ(GetZidianOrderString(), "azpedsvbwinfkulrcy");
  SetZidianOrderString(nullptr);
}

TEST_F(Zidian, CustomizationWindowListsSixteenItemsAndTwoButtons)
{
  Wenjian *w = Doc();
  WjSetTitle(w, ZIDIAN_CUSTOMIZE_TITLE);
  EXPECT_TRUE(WindowIsForZidianCustomization(w));
  SetZidianOrderString("az");
  FillCustomZidianWenjian(w);
  std::string t = Text(w);
  EXPECT_EQ(Count(t, "\n"), 18u);
  EXPECT_EQ(Count(t, "<wow value=\"("), 16u);
  EXPECT_EQ(t.find("<wow value=\"(a)\t"), 0u);
  EXPECT_EQ(t.find("(d)"), std::string::npos);
  EXPECT_NE(t.find("<wow cmd='zicu s'/>edit code string [azpedsvbwinfkulrcy]\n"), std::string::npos);
  CustomizeZidianOrder(w, "r");
  EXPECT_STREQ(GetZidianOrderString(), ZIDIAN_DEFAULT_ORDER);
  EXPECT_NE(Text(w).find("[" ZIDIAN_DEFAULT_ORDER "]"), std::string::npos);
  /* the edit dialog's answer: blank is the default */
  SetZidianOrderString("az");
  CustomizeZidianOrderDialogCallback(MV_NOT_OK, "zz", nullptr);
  EXPECT_STREQ(GetZidianOrderString(), "azpedsvbwinfkulrcy");
  CustomizeZidianOrderDialogCallback(MV_OK, "  ", nullptr);
  EXPECT_STREQ(GetZidianOrderString(), ZIDIAN_DEFAULT_ORDER);
}

/* ---- Bible verse look-up -------------------------------------------------------------------- */

class Bible : public Zidian {
protected:
  void Write()
  {
    std::string b = dir + "/Text2";
    ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((b + "/Bible").c_str(), 0700), 0);
    MvTestWriteFile(b + "/Bible/_contents.mirvak",
                    "\"Bib01ge.txt\" Genesis\n\"Bib43joh.txt\" John\n\"Bib65jude.txt\" Jude\n\"Bib66../x\"\n");
    MvTestWriteFile(b + "/Bible/Bib01ge.txt", "1:1 \xE8\xB5\xB7\xE5\x88\x9D\nIn the beginning.\n"
                                              "1:2 \xE5\x9C\xB0\nThe earth.\n\n\n2:1 \xE5\xA4\xA9\nHeavens.\n"
                                              "2:2 \xE7\xAC\xAC\xE4\xB8\x83\nSeventh.\n2:3 \xE8\xB5\x90\nBlessed.\n"
                                              "2:4 \xE5\x90\x8E\nAfter.\n");
    MvTestWriteFile(b + "/Bible/Bib43joh.txt", "3:15 \xE5\x8F\xAB\nThat whoever.\n3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4"
                                               "\xB8\x96\xE4\xBA\xBA,\nFor God so loved.\n3:17 \xE5\x9B\xA0\xE4\xB8"
                                               "\xBA!\nFor God sent.\n3:18 \xE4\xBF\xA1\nWhoever believes.\n");
    MvTestWriteFile(b + "/Bible/Bib65jude.txt", "1:3 \xE4\xBA\xB2\xE7\x88\xB1\nBeloved.\n1:4 \xE5\x9B\xA0\nFor.\n");
  }
};

TEST_F(Bible, ReferencesAndTheVersesTheyShow)
{
  Write();
  struct {
    const char *ref, *want; /* null: no reference */
  } cases[] = {
      {"jn 3:16", nullptr},
      {"ge 3", nullptr},
      {"joh 3:16", "3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4\xB8\x96\xE4\xBA\xBA,\nFor God so loved.\n"},
      {"joh 3:16-18", "3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4\xB8\x96\xE4\xBA\xBA,\n3:17 \xE5\x9B\xA0\xE4\xB8\xBA!\n"
                      "3:18 \xE4\xBF\xA1\nFor God so loved.\nFor God sent.\nWhoever believes.\n"},
      {"joh 3:16,18", "3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4\xB8\x96\xE4\xBA\xBA,\nFor God so loved.\n"
                      "3:18 \xE4\xBF\xA1\nWhoever believes.\n"},
      {"ge 1:1-2:3", "(below)"},
      {"jude 3", "1:3 \xE4\xBA\xB2\xE7\x88\xB1\nBeloved.\n"},
      {"joh 3:16 xyz", "3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4\xB8\x96\xE4\xBA\xBA,\nFor God so loved.\n"
                       "('xyz' not available, used default version instead)\n"},
      {"joh 3:16x", "3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4\xB8\x96\xE4\xBA\xBA,\nFor God so loved.\n"
                    "(Notation mistake at 'x' ignored)\n"},
      {"joh 3:16-17*", "3:16 \xE7\xA5\x9E\xE7\x88\xB1\xE4\xB8\x96\xE4\xBA\xBA, 3:17 \xE5\x9B\xA0\xE4\xB8\xBA! \n"
                       "For God so loved.\nFor God sent.\n"},
      {"re 1:1", "Could not open Bible book number 66\n"},
  };
  for (auto &c : cases) {
    Wenjian *w = Doc();
    MVStatus st = BibleLookupIntoWenjian(c.ref, w);
    if (c.want == nullptr) {
      EXPECT_EQ(st, MV_NOT_OK) << c.ref;
      EXPECT_EQ(Text(w), "") << c.ref;
    } else {
      EXPECT_EQ(st, MV_OK) << c.ref;
      if (std::string(c.ref) != "ge 1:1-2:3") EXPECT_EQ(Text(w), c.want) << c.ref;
    }
  }
  /* across the chapter boundary: verses 1:1 to 2:3, no further */
  Wenjian *g = Doc();
  ASSERT_EQ(BibleLookupIntoWenjian("ge 1:1-2:3", g), MV_OK);
  std::string t = Text(g);
  EXPECT_NE(t.find("2:3 \xE8\xB5\x90\nIn the beginning.\nThe earth.\n\nHeavens.\nSeventh.\nBlessed.\n"),
            std::string::npos) << t;
  EXPECT_EQ(t.find("2:4"), std::string::npos);
  /* a version or a book file that would leave the Bible folders */
  EXPECT_FALSE(IsValidBibleVersion("../x"));
  EXPECT_FALSE(IsValidBibleVersion("a/b"));
  EXPECT_TRUE(IsValidBibleVersion(""));
  EXPECT_EQ(OpenBibleBookFile("", 66), nullptr);
  Wenjian *v = Doc();
  ASSERT_EQ(BibleLookupIntoWenjian("joh 3:16 ../x", v), MV_OK);
  EXPECT_NE(Text(v).find("('../x' not available, used default version instead)"), std::string::npos) << Text(v);
}

/* The versions the set-up converts with mkbible, from the listing of the
** "bible" program and from a SWORD module's import form, are read by the
** look-up: verse records, the contents' links, notes and titles dropped,
** books outside the 66 passed over. */
TEST_F(Bible, ConvertedVersionsAreRead)
{
  std::string t2 = dir + "/Text2";
  ASSERT_EQ(mkdir(t2.c_str(), 0700), 0);
  std::string kjv = "\nJohn 3\n\n  16 For God so loved the world.\n  17 For God sent not his Son.\n\n"
                    "Song of Solomon 1\n\n  1 The song of songs.\n";
  MvTestRunResult r = MvTestRunTool({"mkbible", "kjv", t2 + "/Bible", "KJV"}, kjv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2 books, 3 verses\n");
  std::string imp = "$$$[ Module Heading ]\n$$$Genesis 0:0\n<div type='front'/>Preface\n"
                    "$$$Tobit 1:1\nNot one of the 66.\n"
                    "$$$John 3:16\n<title type=\"x\">Heading</title><w lemma=\"s\">For</w> God so loved"
                    "<note placement=\"foot\"><reference>3:16 </reference>a note</note>the world &amp; all.\n"
                    "$$$John 3:17\n<q who=\"Jesus\">For God</q>\ndid not send.\n"
                    "$$$Revelation of John 22:21\nThe grace.\n";
  r = MvTestRunTool({"mkbible", "imp", t2 + "/BibleWEB", "WEB"}, imp);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2 books, 3 verses\n");
  EXPECT_EQ(MvTestReadFile(t2 + "/BibleWEB/_contents.mirvak"),
            "WEB\n\n<a href=\"Bib43.mirvak\">John</a>\n<a href=\"Bib66.mirvak\">Revelation</a>\n");
  struct {
    const char *ref, *want;
  } cases[] = {
      {"joh 3:16", "3:16 For God so loved the world.\n"},
      {"joh 3:16-17", "3:16 For God so loved the world.\n3:17 For God sent not his Son.\n"},
      {"ca 1:1", "1:1 The song of songs.\n"},
      {"joh 3:16-17 WEB", "3:16 For God so loved the world & all.\n3:17 For God did not send.\n"},
      {"re 22:21 WEB", "22:21 The grace.\n"},
      {"ge 1:1 WEB", "Could not open Bible book number 1 (WEB)\n"},
  };
  for (auto &c : cases) {
    Wenjian *w = Doc();
    EXPECT_EQ(BibleLookupIntoWenjian(c.ref, w), MV_OK) << c.ref;
    EXPECT_EQ(Text(w), c.want) << c.ref;
  }
  EXPECT_EQ(MvTestRunTool({"mkbible", "kjv", t2 + "/Empty", "x"}, "nothing\n").exitCode, 1);
}

} // namespace
