/* The identity stamp of databases: both binary forms in record files,
** checking, comparing, describing and renewing. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/ch_dbid.h"
#include "base/ch_dbrec.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_tree.h"
#include "tree_testutil.h"
#include "mvtest.h"

namespace {

struct StampFile {
  std::string path;
  FILE *f = nullptr;
  StampFile(const std::string &name, const std::string &fromOffset16)
  {
    path = MvTestDir("dbid-" + name) + "/d.mirvakdb";
    MvTestWriteFile(path, std::string(16, '\0') + fromOffset16);
    f = fopen(path.c_str(), "rb+");
  }
  ~StampFile()
  {
    if (f) fclose(f);
  }
  std::string bytes()
  {
    fflush(f);
    return MvTestReadFile(path);
  }
};

/* A long-form stamp as it lies in a file from offset 16. */
std::string
longForm(const char *magicVersion, const char *time, uint32_t counter, const char *creator, uint8_t flags)
{
  std::string s(magicVersion, 4);
  s += std::string(2, '\0');
  std::string t(time);
  t.resize(21, '\0');
  s += t + '\0';
  s += (char)(counter >> 24);
  s += (char)(counter >> 16);
  s += (char)(counter >> 8);
  s += (char)counter;
  std::string c(creator);
  c.resize(10, '\0');
  s += c;
  s += (char)flags;
  return s;
}

} // namespace

TEST(DbId, ReadsTheLongForm)
{
  StampFile sf("long", longForm("MV43", "2016-07-24T13:05:09Z", 70000, "4.3.2", DBID_PUBLISHED));
  DBID d;
  ASSERT_EQ(DbIdRead(&d, sf.f, 1), MV_OK);
  EXPECT_EQ(d.dbidValid, 0x4D56);
  EXPECT_EQ(DbIdVersion(&d), 0x3433);
  EXPECT_STREQ(d.dbidTime, "2016-07-24T13:05:09Z");
  EXPECT_EQ(d.dbidCounter, 70000u);
  EXPECT_STREQ(DbIdCreatorVersion(&d), "4.3.2");
  EXPECT_EQ(d.dbidFlags, DBID_PUBLISHED);
  char line[200];
  DbIdString(&d, line, sizeof line);
  EXPECT_STREQ(line, "MV format 4.3; creator: 4.3.2; modified: 2016-07-24T13:05:09Z; counter: 70000; "
                     "published; NOT websyncable");
  EXPECT_TRUE(DbIdVersionIsNewZidian(d.dbidVersion));
  EXPECT_TRUE(DbIdVersionIsNewYinghan(d.dbidVersion));
  EXPECT_FALSE(DbIdVersionIsNewZidian(0x3330));
}

TEST(DbId, UnknownAndForeignStampsAreRefused)
{
  struct { std::string bytes; MVStatus want; } cases[] = {
      {longForm("MV41", "2016-07-24T13:05:09Z", 1, "", 0), MV_ERR_DBID},
      {longForm("XY43", "2016-07-24T13:05:09Z", 1, "", 0), MV_ERR_DBID},
      {std::string("KR20\0\1\0\0\0\0", 10), MV_ERR_DBID_FIELD},
      {std::string("MV43\0\0" "2016", 10), MV_ERR_READ},
      {std::string("MV", 2), MV_ERR_READ},
      {longForm("MV40", "2001-01-01T00:00:00Z", 1, "", 0), MV_OK},
      {longForm("MV42", "2001-01-01T00:00:00Z", 1, "", 0), MV_OK},
      {std::string("MV20\0\1\0\0\0\0", 10), MV_OK},
  };
  int i = 0;
  for (auto &c : cases) {
    StampFile sf("refuse" + std::to_string(i++), c.bytes);
    DBID d;
    EXPECT_EQ(DbIdRead(&d, sf.f, 1), c.want) << c.bytes;
  }
  StampFile sf("ftype", longForm("MV43", "2016-07-24T13:05:09Z", 1, "", 0));
  DBID d;
  EXPECT_EQ(DbIdRead(&d, sf.f, 3), MV_ERR_PARAM);
  EXPECT_EQ(DbIdRead(&d, sf.f, 2), MV_ERR_READ);
  d.dbidValid = 0x4B52;
  EXPECT_EQ(DbIdWrite(&d, sf.f, 1), MV_ERR_PARAM);
}

TEST(DbId, ShortFormKeepsItsTimeToTheSecond)
{
  StampFile sf("short", "");
  DBID d;
  memset(&d, 0, sizeof d);
  d.dbidValid = DBID_MAGIC;
  d.dbidVersion = 0x3330; /* "30" */
  strcpy(d.dbidTime, "2009-02-13T23:31:30Z");
  d.dbidCounter = 0x12345;
  ASSERT_EQ(DbIdWrite(&d, sf.f, 1), MV_OK);
  EXPECT_EQ(sf.bytes().substr(16), std::string("MV30\x23\x45\x49\x96\x02\xD2", 10));
  DBID back;
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_STREQ(back.dbidTime, "2009-02-13T23:31:30Z");
  EXPECT_EQ(back.dbidCounter, 0x2345u); /* the short form keeps 16 bits */
  char line[200];
  DbIdString(&back, line, sizeof line);
  EXPECT_STREQ(line, "MV format 3.0; modified: 2009-02-13T23:31:30Z; counter: 9029");
}

TEST(DbId, NewStampsRoundTripAndCompare)
{
  StampFile sf("new", "");
  ASSERT_EQ(DbRecFileWriteHeader(sf.f), MV_OK);
  DBID d, back, again;
  MirvakRandSeed(99);
  DbIdInitialize(&d);
  MirvakRandSeed(99);
  DbIdInitialize(&again);
  EXPECT_EQ(again.dbidCounter, d.dbidCounter); /* the program's own seeded generator */
  EXPECT_EQ(d.dbidValid, DBID_MAGIC);
  EXPECT_EQ(d.dbidVersion, DBID_VERSION);
  EXPECT_GE(d.dbidCounter, 1u);
  EXPECT_LE(d.dbidCounter, 32768u);
  EXPECT_EQ(strlen(d.dbidTime), 20u);
  ASSERT_EQ(DbIdWrite(&d, sf.f, 1), MV_OK);
  EXPECT_EQ(sf.bytes().size(), (size_t)DBREC_FIRST_RECORD); /* the stamp fits the header */
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_EQ(DbIdCompare(&d, &back), 0);
  EXPECT_EQ(memcmp(&d, &back, sizeof d), 0);
  back.dbidFlags = DBID_WEBSYNC; /* flags do not take part */
  EXPECT_EQ(DbIdCompare(&d, &back), 0);
  back.dbidCounter++;
  EXPECT_EQ(DbIdCompare(&d, &back), 1);
  DBID touched;
  MirvakTimeSetWallClock([]() -> i64 { return 1234567890; });
  ASSERT_EQ(DbIdTouchDbFile(&touched, sf.f), MV_OK);
  MirvakTimeSetWallClock(nullptr);
  EXPECT_EQ(touched.dbidCounter, d.dbidCounter + 1);
  EXPECT_STREQ(touched.dbidTime, "2009-02-13T23:31:30Z");
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_EQ(DbIdCompare(&touched, &back), 0);
  char small[12];
  DbIdString(&d, small, sizeof small);
  EXPECT_STREQ(small, "MV format 4");
}

/* ---- The stamp key of index files ----------------------------------------- */

namespace {

class DbIdTree : public TreeSuite {
protected:
  std::string dir, treePath;
  MirvakTree *tree = nullptr;
  void SetUp() override
  {
    dir = TestDir("dbid-tree-");
    treePath = dir + "/d.mirvaktree";
    tree = MirvakTreeCreateDefaultType(treePath.c_str());
    ASSERT_NE(tree, nullptr);
    /* ordinary keys on both sides of the stamp key */
    ASSERT_EQ(MirvakTreeInsert(tree, "\x00\x00", 2, 1, 0), MV_TREE_DONE);
    ASSERT_EQ(MirvakTreeInsert(tree, "\x00\x02", 2, 2, 0), MV_TREE_DONE);
    ASSERT_EQ(MirvakTreeInsert(tree, "abc", 3, 3, 0), MV_TREE_DONE);
  }
  void TearDown() override { MirvakTreeClose(tree); }
  /* Every key of the index in order. */
  std::vector<std::string> keys()
  {
    std::vector<std::string> all;
    MirvakItem item;
    for (MVTreeStatus ts = MirvakTreeHead(tree, &item); ts == MV_TREE_DONE; ts = MirvakTreeNext(tree, &item)) {
      std::string k(TreeKeyLength(tree) + 1u, '\0');
      MirvakTreeKey(tree, k.data(), k.size());
      k.pop_back();
      all.push_back(k);
    }
    return all;
  }
};

} // namespace

TEST_F(DbIdTree, StampKeyRoundTripsAndIsReplacedInPlace)
{
  StampFile sf("tree", "");
  DBID d, fromTree;
  DbIdInitialize(&d);
  d.dbidFlags = DBID_PUBLISHED;
  ASSERT_EQ(DbIdWrite(&d, sf.f, 1), MV_OK);
  ASSERT_EQ(DbIdWriteToTree(&d, tree), MV_OK);
  ASSERT_EQ(DbIdReadFromTree(&fromTree, tree), MV_OK);
  EXPECT_STREQ(fromTree.dbidCreatorVersion, ""); /* the index keeps no creator and no flags */
  EXPECT_EQ(fromTree.dbidFlags, 0);
  EXPECT_EQ(DbIdCompare(&d, &fromTree), 0);

  /* a second write replaces the key; the neighbours stay */
  d.dbidCounter++;
  ASSERT_EQ(DbIdWriteToTree(&d, tree), MV_OK);
  std::vector<std::string> k = keys();
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0], std::string("\x00\x00", 2));
  EXPECT_EQ(k[1].size(), 2u + DBID_TREE_DATA);
  EXPECT_EQ(k[1].substr(0, 6), std::string("\x00\x01MV43", 6));
  EXPECT_EQ(k[2], std::string("\x00\x02", 2));
  MirvakTreeClose(tree);
  tree = nullptr;
  ASSERT_EQ(DbIdReadFromModernTree(&fromTree, treePath.c_str()), MV_OK);
  EXPECT_EQ(fromTree.dbidCounter, d.dbidCounter);
  tree = MirvakTreeOpen(treePath.c_str());
  ASSERT_NE(tree, nullptr);

  /* the short form: 12-byte key, time kept to the second */
  DBID old;
  memset(&old, 0, sizeof old);
  old.dbidValid = DBID_MAGIC;
  old.dbidVersion = 0x3330;
  strcpy(old.dbidTime, "2009-02-13T23:31:30Z");
  old.dbidCounter = 77;
  ASSERT_EQ(DbIdWriteToTree(&old, tree), MV_OK);
  ASSERT_EQ(DbIdReadFromTree(&fromTree, tree), MV_OK);
  EXPECT_EQ(DbIdCompare(&old, &fromTree), 0);
  EXPECT_EQ(keys()[1].size(), 12u);
}

TEST_F(DbIdTree, MissingAndMalformedStampKeys)
{
  DBID d;
  uc buf[DBID_LONG_SIZE];
  EXPECT_EQ(DbIdReadFromTree(&d, tree), MV_ERR_READ);
  EXPECT_EQ(DbIdReadFromModernTree(&d, (dir + "/none.mirvaktree").c_str()), MV_ERR_FNF);
  ASSERT_EQ(MirvakTreeInsert(tree, "\x00\x01MV43", 6, 0, 0), MV_TREE_DONE); /* 6 bytes: no known length */
  EXPECT_EQ(MirvakTreeReadStamp(tree, buf), -1);
  EXPECT_EQ(DbIdReadFromTree(&d, tree), MV_ERR_READ);
  std::string big(511, 'x');
  EXPECT_EQ(MirvakTreeWriteStamp(tree, (const uc *)big.data(), 511), -1);
  EXPECT_EQ(MirvakTreeWriteStamp(tree, (const uc *)big.data(), 10), 1); /* replaces the odd key */
  EXPECT_EQ(MirvakTreeReadStamp(tree, buf), 1);
  EXPECT_EQ(std::string((char *)buf, 11), std::string(10, 'x') + '\0');
}

TEST_F(DbIdTree, FlagsGoToBothFilesOrNeither)
{
  StampFile sf("flags", "");
  DBID d, back, fromTree;
  DbIdInitialize(&d);
  ASSERT_EQ(DbIdWrite(&d, sf.f, 1), MV_OK);
  ASSERT_EQ(DbIdWriteToTree(&d, tree), MV_OK);
  ASSERT_EQ(DbIdSetPublishFlag(sf.f, tree), MV_OK);
  ASSERT_EQ(DbIdSetWebSyncFlag(sf.f, tree), MV_OK);
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_EQ(back.dbidFlags, DBID_PUBLISHED | DBID_WEBSYNC);
  ASSERT_EQ(DbIdClearWebSyncFlag(sf.f, tree), MV_OK);
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_EQ(back.dbidFlags, DBID_PUBLISHED);
  ASSERT_EQ(DbIdReadFromTree(&fromTree, tree), MV_OK);
  EXPECT_EQ(DbIdCompare(&back, &fromTree), 0);
  std::string before = sf.bytes();

  /* a record file that cannot be written: both keep the old stamp */
  FILE *ro = fopen(sf.path.c_str(), "rb");
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(DbIdSetWebSyncFlag(ro, tree), MV_ERR_WRITE);
  fclose(ro);
  EXPECT_EQ(sf.bytes(), before);
  ASSERT_EQ(DbIdReadFromTree(&fromTree, tree), MV_OK);
  EXPECT_EQ(DbIdCompare(&back, &fromTree), 0);

  /* an index that cannot be written: the record file is left alone */
  MirvakTreeClose(tree);
  tree = MirvakTreeOpenReadOnly(treePath.c_str());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(DbIdSetWebSyncFlag(sf.f, tree), MV_ERR_WRITE);
  EXPECT_EQ(sf.bytes(), before);

  /* an old stamp has no flags */
  StampFile old("flags-old", std::string("MV30\0\1\0\0\0\0", 10));
  EXPECT_EQ(DbIdSetPublishFlag(old.f, tree), MV_ERR_PARAM);
}
