/*
** Radical strokes, the stroke index and its queries: descriptions made in a
** store of the test's own, with a small radical forms file.
*/
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "dict/ch_bihua.h"
#include "mvtest.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

namespace {

struct BihuaEnvironment : ::testing::Environment {
  void SetUp() override
  {
    std::string dir = MvTestDir("bihua-env");
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_TREE | CORE_STORE), MV_OK);
    /* The hanzi filter asks the Big5 and GB tables. */
    std::string tables = MvTestDir("bihua-tables");
    ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
    FFInitializeFromFolder(tables.c_str());
  }
  void TearDown() override
  {
    FFFinish();
    BlwckFinish();
  }
};
const ::testing::Environment *bihuaEnv = ::testing::AddGlobalTestEnvironment(new BihuaEnvironment);

std::string
messages(MessageList &m)
{
  return MvTestTakeMessages(m);
}

/* Stroke text for a run of classes: 0 h, 1 s, 2 p, 3 d, 4 hz. */
std::string
strokes(const std::string &classes)
{
  static const char *tag[5] = {"<stroke type='h' points='10,10 100,10'/>", "<stroke type='s' points='10,10 10,100'/>",
                               "<stroke type='p' points='90,10 10,100'/>", "<stroke type='d' points='10,10 30,30'/>",
                               "<stroke type='hz' points='10,10 100,10 100,100'/>"};
  std::string s;
  for (char c : classes) s += tag[c - '0'];
  return s;
}

std::string
hex(ZiNum z)
{
  char b[12];
  snprintf(b, sizeof b, "%04X", (unsigned)z);
  return b;
}

std::string
comp(ZiNum z)
{
  return "<comp uni='" + hex(z) + "' points='0,0 128,128'/>";
}

class Bihua : public ::testing::Test {
protected:
  std::string db;
  BinZDL *s = nullptr;
  void SetUp() override
  {
    SorryResetForTests();
    char path[1024];
    ASSERT_EQ(GetMirvakPath(path, sizeof path, BINPATH), MV_OK);
    db = path;
    if (db.back() != '/') db += '/';
    remove((db + "bihua.mirvaktree").c_str());
    s = LoadBinZdlFile(nullptr, nullptr, 0);
    ASSERT_NE(s, nullptr);
    SetTheBinZdl(s);
    /* 亻 (U+4EBB) is a form of radical 9, 口 (U+53E3) of radical 30. */
    writeForms("9: \xE4\xBA\xBB # person\n30:\xE5\x8F\xA3\n");
  }
  void TearDown() override
  {
    SetTheBinZdl(nullptr);
    RadFormsForget();
    remove((db + "radforms.mirvak").c_str());
  }
  /* A forms file with the given lines for some radicals and empty lines for
  ** the others. */
  void writeForms(const std::string &some)
  {
    std::string text;
    for (int r = 1; r <= 214; r++) {
      std::string head = std::to_string(r) + ":";
      size_t at = some.find(head);
      if (at != std::string::npos && (at == 0 || some[at - 1] == '\n'))
        text += some.substr(at, some.find('\n', at) - at + 1);
      else
        text += head + "\n";
    }
    writeFile("radforms.mirvak", text);
  }
  void writeFile(const std::string &name, const std::string &bytes)
  {
    FILE *f = fopen((db + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    RadFormsForget();
  }
  void put(ZiNum z, const std::string &body, const std::string &radical = "")
  {
    std::string xml = "<zdl uni='" + hex(z) + "'" + (radical.empty() ? "" : " radical='" + radical + "'") + ">" +
                      body + "</zdl>";
    Miaomiao *mm = NewEmptyMiaomiao();
    ASSERT_EQ(ConvertXmlStringToMiaomiao(xml.c_str(), mm), MV_OK) << xml;
    ASSERT_EQ(SaveMiaomiaoToBinZDL(mm, s), MV_OK);
    FreeMiaomiao(mm);
  }
  /* The marked strokes (0-based) of radical which, or "none". */
  std::string radStrokes(ZiNum z, int which = 0)
  {
    Miaomiao *mm = NewMiaomiaoFromZinVar(z, 0);
    if (mm == nullptr) return "no description";
    uc flags[RAD_MAX_STROKES];
    memset(flags, 7, sizeof flags);
    MVStatus st = GetRadStrokesFromMiaomiao(mm, which, flags);
    FreeMiaomiao(mm);
    if (st != MV_OK) return "none";
    std::string out;
    for (int i = 0; i < RAD_MAX_STROKES; i++)
      if (flags[i]) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
  }
};

/* ---- Radical strokes ------------------------------------------------------------ */

/* The page of radicals by stroke count is the file bushou.mirvak of the
** database folder, read whole; a missing or unreadable file says so. */
TEST_F(Bihua, RadicalsByStrokeCountShowTheirFileOrSayWhyNot)
{
  auto page = [](void) {
    Wenjian *w = WjTemp();
    std::string s;
    EXPECT_EQ(DoUseBushouStroke(w), MV_OK);
    WjGoToTop(w);
    for (int c; (c = WjGetUTF8Byte(w)) >= 0;) s += (char)c;
    EXPECT_STREQ(WjTitle(w), "Radicals by Stroke Count");
    WjFree(w);
    return s;
  };
  std::string text = "(1): <wow cmd='bs 1' value='1\xE4\xB8\x80'> \n(2): <wow cmd='bs 9' value='9\xE4\xBA\xBA'> \n";
  writeFile("bushou.mirvak", text);
  EXPECT_EQ(page(), text);
  remove((db + "bushou.mirvak").c_str());
  EXPECT_EQ(page(), "Missing file: " + db + "bushou.mirvak");
  ASSERT_EQ(mkdir((db + "bushou.mirvak").c_str(), 0700), 0); /* opens, but cannot be read */
  EXPECT_EQ(page(), "Error reading file: " + db + "bushou.mirvak");
  rmdir((db + "bushou.mirvak").c_str());
}

TEST_F(Bihua, RadicalCodesAndSpecialRules)
{
  struct Case {
    const char *radical, *classes, *want;
    int which;
  } cases[] = {
      {"M K85 Z3", "01230", "2,3,4", 0},   /* the last three strokes */
      {"K85 X2 K9 D4", "01230", "0,1", 0}, /* two radicals with codes */
      {"K85 X2 K9 D4", "01230", "3", 1},
      {"K85 X2", "01230", "none", 2},      /* beyond the list */
      {"K0", "0123", "none", 0},           /* no radical at all */
      {"K31", "01212300", "0,1,7", 0},     /* radical 31: first, second, last */
      {"K7", "0120", "0,3", 0},            /* radical 7: first and last of class 0 */
      {"K7", "0121", "none", 0},
      {"K134", "2100300400100", "0,1,2,3,7,8,9", 0},
      {"K6", "0101", "3", 0},              /* built-in codes: the last stroke */
  };
  ZiNum z = 0xE100; /* private use: no Kangxi radical of their own */
  for (const Case &c : cases) {
    put(z, strokes(c.classes), c.radical);
    EXPECT_EQ(radStrokes(z, c.which), c.want) << c.radical << " over " << c.classes;
    z++;
  }
}

TEST_F(Bihua, ComponentsThatAreFormsGiveExactlyTheirStrokes)
{
  put(0x4EBB, strokes("21"));                              /* 亻 */
  put(0x53E3, strokes("140"));                             /* 口 */
  put(0x4F60, comp(0x4EBB) + strokes("0") + comp(0x53E3), "K9"); /* at the start */
  put(0x4F61, strokes("3") + comp(0x53E3) + comp(0x4EBB), "K9");  /* after others */
  put(0x4F62, comp(0x4F61) + strokes("00"), "K9");          /* nested */
  put(0x4F63, strokes("00") + strokes("21") + strokes("3"), "K9"); /* matched by classes */
  put(0x4F64, strokes("3333"), "K9");                        /* nowhere */
  EXPECT_EQ(radStrokes(0x4F60), "0,1");
  EXPECT_EQ(radStrokes(0x4F61), "4,5");
  EXPECT_EQ(radStrokes(0x4F62), "4,5");
  EXPECT_EQ(radStrokes(0x4F63), "2,3");
  EXPECT_EQ(radStrokes(0x4F64), "none");
  /* The character itself listed as a form: all its strokes. */
  put(0x53E3, strokes("140"), "K30");
  EXPECT_EQ(radStrokes(0x53E3), "0,1,2");
}

TEST_F(Bihua, ANestedLoopEndsTheSearch)
{
  /* A description reaching itself through a component is treated as
  ** missing: the search ends without a result and without recursing on. */
  put(0x4F70, strokes("3") + comp(0x4F71), "K9");
  put(0x4F71, strokes("0") + comp(0x4F70));
  EXPECT_EQ(radStrokes(0x4F70), "none");
}

TEST_F(Bihua, FormsFileMissingOrDamaged)
{
  put(0x4EBB, strokes("21"));
  put(0xE160, comp(0x4EBB) + strokes("0"), "K9");
  put(0xE161, strokes("012"), "K9 Z1");
  remove((db + "radforms.mirvak").c_str());
  RadFormsForget();
  EXPECT_EQ(GetRadForms(nullptr, 9), 0);
  EXPECT_EQ(radStrokes(0xE160), "none");
  EXPECT_EQ(radStrokes(0xE161), "2");

  writeFile("radforms.mirvak", "1:\xFF\xFE\n");
  EXPECT_EQ(GetRadForms(nullptr, 1), 0);
  /* UTF-16 with its byte-order mark, little-endian: "9:亻". */
  std::string u16 = "\xFF\xFE";
  for (int r = 1; r <= 214; r++) {
    std::string line = std::to_string(r) + ":";
    for (char c : line) u16 += c, u16 += '\0';
    if (r == 9) u16 += "\xBB\x4E";
    u16 += std::string("\n\0", 2);
  }
  writeFile("radforms.mirvak", u16);
  ZiNum forms[RAD_MAX_FORMS];
  ASSERT_EQ(GetRadForms(forms, 9), 2);
  EXPECT_EQ(forms[0], 0x2F08u);
  EXPECT_EQ(forms[1], 0x4EBBu);
  EXPECT_EQ(radStrokes(0xE160), "0,1");
  /* A line of too many forms keeps the first 500; a file ending early
  ** leaves the later radicals without forms. */
  writeFile("radforms.mirvak", "1:" + std::string(600 * 3, 'x').replace(0, 0, "") + "\n2:a\n");
  EXPECT_EQ(GetRadForms(nullptr, 1), RAD_MAX_FORMS);
  EXPECT_EQ(GetRadForms(nullptr, 2), 2);
  EXPECT_EQ(GetRadForms(nullptr, 3), 0);
}

/* ---- Stroke index -------------------------------------------------------------------- */

TEST(BihuaKeys, ClassesPackThreeToAByte)
{
  uc in[] = {1, 2, 3, 4}, key[4];
  ASSERT_EQ(CompressFiveBuf(key, sizeof key, in, 4), 2u);
  EXPECT_EQ(key[0], 38);
  EXPECT_EQ(key[1], 100);
  uc many[12] = {0};
  EXPECT_EQ(CompressFiveBuf(key, 2, many, 12), 2u); /* cut at the buffer */
}

TEST_F(Bihua, IndexFilesByStrokesAndRadicals)
{
  put(0x4EBB, strokes("21"));
  put(0x4E2D, strokes("1401"));                         /* 中, radical-free */
  put(0x4F60, comp(0x4EBB) + strokes("034"), "K9");    /* 你 */
  put(0xE200, strokes("0"), "K0");                      /* not indexed at all (no radical of its own) */
  put(0x4EBA, strokes("23"), "K9 Q K30");              /* radical 30 not found */
  put(0x4E8C, strokes(std::string(31, '0')));          /* 31 strokes */
  put(0x4E09, strokes(std::string(35, '1')));          /* 35 strokes */
  FiveIndexInfo job = {};
  MessageList m = {nullptr, 0};
  job.m = &m;
  ASSERT_EQ(FiveIndexInFolder(db.c_str(), &job), MV_OK);
  std::string said = messages(m);
  EXPECT_NE(said.find("Radical  30 (\xE2\xBC\x9D) not found in description for \xE4\xBA\xBA (U+4EBA)."),
            std::string::npos) << said;
  EXPECT_EQ(job.indexedCount, 6u);

  ZiNum z[20];
  u32 groups[25];
  EXPECT_EQ(ZinEtcFromBihua(4, z, 20, groups, 0), 1u);
  EXPECT_EQ(z[0], 0x4E2Du);
  EXPECT_EQ(groups[1 * 5 + 4], 1u); /* first strokes s, hz */
  EXPECT_EQ(ZinEtcFromBihua(5, z, 20, nullptr, 0), 1u);
  EXPECT_EQ(ZinEtcFromBihua(1, z, 20, nullptr, 0), 0u); /* K0: not indexed */
  EXPECT_EQ(ZinEtcFromBihua(35, z, 20, nullptr, 0), 1u);
  ASSERT_EQ(ZinEtcFromBihua(35, z, 20, nullptr, 1), 2u); /* 30 to 98 */
  EXPECT_EQ(z[0], 0x4E8Cu);
  EXPECT_EQ(z[1], 0x4E09u);
  EXPECT_EQ(ZinArrayFromBihua(99, z, 20), 0u);

  /* Radical keys: 99, the radical, the remaining strokes and their classes. */
  MirvakTree *t = OpenBihuaTree();
  ASSERT_NE(t, nullptr);
  uc key[] = {99, 9, 3, 3 * 5 + 4, 0};
  MirvakItem item = 0;
  ASSERT_EQ(MirvakTreeFind(t, key, 4, &item), MV_TREE_FOUND);
  EXPECT_EQ(item, 0x4F60u);
  uc whole[] = {99, 9, 0};
  EXPECT_EQ(MirvakTreeFind(t, whole, 3, &item), MV_TREE_FOUND); /* 亻: all strokes are the radical */
  EXPECT_EQ(item, 0x4EBBu);
  MirvakTreeClose(t);
}

TEST_F(Bihua, AFailedRenameKeepsTheOldIndex)
{
  put(0xE22D, strokes("1401")); /* private use: no Kangxi radical to look for */
  ASSERT_EQ(mkdir((db + "bihua.mirvaktree").c_str(), 0700), 0);
  writeFile("bihua.mirvaktree/old", "kept");
  FiveIndexInfo job = {};
  MessageList m = {nullptr, 0};
  job.m = &m;
  EXPECT_EQ(FiveIndexInFolder(db.c_str(), &job), MV_NOT_OK);
  EXPECT_EQ(messages(m), "Unable to replace old index.\n");
  struct stat st;
  EXPECT_EQ(stat((db + "bihua.mirvaktree/old").c_str(), &st), 0);
  EXPECT_NE(stat((db + "bi.tmp").c_str(), &st), 0);
  remove((db + "bihua.mirvaktree/old").c_str());
  rmdir((db + "bihua.mirvaktree").c_str());
}

} // namespace

namespace {

std::string
readAll(const std::string &path)
{
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "(missing)";
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
  fclose(f);
  return s;
}

void
writeText(const std::string &path, const std::string &text)
{
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

} // namespace

TEST(BihuaTool, RadicalFormsAndTheRadicalsPage)
{
  std::string dir = MvTestDir("bihua-tool");
  writeText(dir + "/CJKRadicals.txt", "# comment\n9; 2F08; 4EBA\n149; 2F94; 8A00\n149'; 2EC8; 8BA0\n");
  writeText(dir + "/Equiv.txt", "2E85       ; 4EBB  #     CJK RADICAL PERSON\n2F08 ; 4EBA\n");
  writeText(dir + "/Unihan.txt", "U+4EBA\tkTotalStrokes\t2\nU+4EBB\tkRSUnicode\t9.0\nU+4EBB\tkTotalStrokes\t2\n"
                                 "U+8A00\tkTotalStrokes\t7\nU+8BA0\tkTotalStrokes\t2\n");
  ASSERT_EQ(MvTestRunTool({"mvzdl", "radforms", dir + "/CJKRadicals.txt", dir + "/Equiv.txt", dir + "/radforms.mirvak",
                           "--unihan", dir + "/Unihan.txt"}).exitCode, 0);
  std::string forms = readAll(dir + "/radforms.mirvak");
  EXPECT_NE(forms.find("\n9:\xE4\xBA\xBA\xE4\xBA\xBB\n"), std::string::npos) << forms;   /* 人亻 */
  EXPECT_NE(forms.find("\n149:\xE8\xA8\x80\xE8\xAE\xA0\n"), std::string::npos) << forms; /* 言讠 */
  EXPECT_NE(forms.find("\n214:\n"), std::string::npos);
  ASSERT_EQ(MvTestRunTool({"mvzdl", "bushou", dir + "/radforms.mirvak", dir + "/Unihan.txt", dir + "/bushou.mirvak"})
                .exitCode, 0);
  std::string page = readAll(dir + "/bushou.mirvak");
  EXPECT_NE(page.find("(2): <wow cmd='bs 9' value='9\xE4\xBA\xBA'> <wow cmd='bs 9' value='9\xE4\xBA\xBB'> "
                      "<wow cmd='bs 149' value='149\xE8\xAE\xA0'> "), std::string::npos) << page;
  EXPECT_NE(page.find("(7): <wow cmd='bs 149' value='149\xE8\xA8\x80'> "), std::string::npos) << page;
  EXPECT_NE(MvTestRunTool({"mvzdl", "strokeindex", dir + "/nowhere"}).exitCode, 0);
}
