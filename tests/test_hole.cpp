/* Free space of record files: choosing a place for a record, splitting and
** taking holes, giving records back with merging, and failures that leave
** the file and its index in step. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/ch_dbrec.h"
#include "base/ch_hole.h"
#include "base/ch_tree.h"
#include "mvtest.h"
#include "tree_testutil.h"

namespace {

typedef std::pair<Rec_Ptr, Rec_Len> HoleAt; /* offset, size */

class Hole : public TreeSuite {
protected:
  std::string dir, dbPath, treePath;
  FILE *db = nullptr;
  MirvakTree *tree = nullptr;

  void SetUp() override { open("main"); }
  void TearDown() override { close(); }
  /* A new record file with its header and a new index, in a folder of the
  ** test's own. */
  void open(const std::string &name)
  {
    dir = TestDir("hole-" + name + "-");
    dbPath = dir + "/d.mirvakdb";
    treePath = dir + "/d.mirvaktree";
    db = fopen(dbPath.c_str(), "w+b");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(DbRecFileWriteHeader(db), MV_OK);
    tree = MirvakTreeCreateDefaultType(treePath.c_str());
    ASSERT_NE(tree, nullptr);
    /* ordinary keys and a stamp key live beside the hole keys */
    ASSERT_EQ(MirvakTreeInsert(tree, "\x00\x01stamp", 7, 0, 0), MV_TREE_DONE);
    ASSERT_EQ(MirvakTreeInsert(tree, "\xE4\xBD\xA0", 3, 64, 0), MV_TREE_DONE);
  }
  void close()
  {
    MirvakTreeClose(tree);
    tree = nullptr;
    if (db) fclose(db);
    db = nullptr;
  }

  /* Places a plain record of len bytes as an editor would; returns where
  ** and, through len, the length it was written with. */
  Rec_Ptr put(Rec_Len *len)
  {
    Rec_Ptr at = H_emptyrec(tree, db, len);
    EXPECT_NE(at, 0) << "hole_errno " << H_error_number(tree);
    MirvakDbRecMetadata md = {DBATTR_VALID, {0, 0, 0, 0, 0}};
    size_t textLen = std::min<size_t>(3, (size_t)*len - 1);
    EXPECT_EQ(DbRecordWriteBytes("rec", textLen, db, at, (size_t)*len, &md), MV_OK);
    return at;
  }
  Rec_Ptr put(Rec_Len len) { return put(&len); }

  /* Every hole by its offset key, checked against its size key and the
  ** length field in the file. */
  std::vector<HoleAt> holes()
  {
    std::vector<HoleAt> found;
    MirvakItem item = 0;
    const uc first[1] = {HOLE_OFFSET_KEY};
    MVTreeStatus ts = MirvakTreeFind(tree, first, 1, &item);
    for (; ts == MV_TREE_FOUND || ts == MV_TREE_NOT_FOUND || ts == MV_TREE_DONE; ts = MirvakTreeNext(tree, &item)) {
      uc key[8] = {};
      if (TreeKeyLength(tree) != HOLE_OFFSET_KEY_LEN || MirvakTreeKey(tree, key, sizeof key) != MV_TREE_DONE ||
          key[0] != HOLE_OFFSET_KEY)
        break;
      found.push_back({(Rec_Ptr)((key[1] << 24) | (key[2] << 16) | (key[3] << 8) | key[4]), (Rec_Len)item});
    }
    size_t sizeKeys = 0;
    for (ts = MirvakTreeFind(tree, "\xFF", 1, &item); ts == MV_TREE_NOT_FOUND || ts == MV_TREE_DONE;
         ts = MirvakTreeNext(tree, &item))
      sizeKeys++;
    EXPECT_EQ(sizeKeys, found.size());
    for (auto &[p, s] : found) {
      uc key[HOLE_SIZE_KEY_MAX_LEN];
      int n = H_mk_size_key(key, s);
      MirvakItem at = (MirvakItem)p;
      EXPECT_EQ(MirvakTreeFindItem(tree, key, (MVTreeKeyLen)n, &at), MV_TREE_FOUND) << p;
      EXPECT_EQ(at, (MirvakItem)p);
      i32 field = 0;
      fseeko(db, p, SEEK_SET);
      EXPECT_EQ(ReadDbRecLength(db, &field), MV_OK);
      EXPECT_EQ(field, -s) << "hole at " << p;
    }
    return found;
  }
  off_t fileSize()
  {
    fflush(db);
    fseeko(db, 0, SEEK_END);
    return ftello(db);
  }
};

} // namespace

TEST_F(Hole, WithoutHolesRecordsGoToTheEnd)
{
  EXPECT_EQ(put(50), DBREC_FIRST_RECORD);
  EXPECT_EQ(put(30), DBREC_FIRST_RECORD + 52);
  EXPECT_EQ(fileSize(), DBREC_FIRST_RECORD + 52 + 32);
  EXPECT_TRUE(holes().empty());
}

TEST_F(Hole, ARecordTakesTheFrontOrTheWholeOfTheLargestHole)
{
  struct {
    Rec_Len want, got;    /* length asked for, length to write */
    std::vector<HoleAt> left; /* relative to the hole's offset */
  } cases[] = {
      {98, 100, {}},
      {100, 100, {}},
      {97, 97, {{99, 1}}},
      {50, 50, {{52, 48}}},
      {1, 1, {{3, 97}}},
  };
  int i = 0;
  for (auto &c : cases) {
    close();
    open(std::to_string(i++));
    Rec_Ptr p = put(100);
    put(10); /* keeps the hole off the end of the file */
    ASSERT_EQ(H_add_hole(tree, db, p, 100), 1);
    ASSERT_EQ(holes(), (std::vector<HoleAt>{{p, 100}}));
    Rec_Len len = c.want;
    EXPECT_EQ(put(&len), p) << c.want;
    EXPECT_EQ(len, c.got) << c.want;
    std::vector<HoleAt> left;
    for (auto &[o, s] : c.left) left.push_back({p + o, s});
    EXPECT_EQ(holes(), left) << c.want;
  }
  /* a record bigger than the hole goes to the end */
  close();
  open("bigger");
  Rec_Ptr p = put(100);
  off_t end = put(10) + 12;
  ASSERT_EQ(H_add_hole(tree, db, p, 100), 1);
  EXPECT_EQ(put(101), end);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{p, 100}}));
}

TEST_F(Hole, GivingBackMergesWithTheHolesAround)
{
  /* records a, b, c side by side, then d of 10 bytes; given back in every order, a, b
  ** and c end as one hole over their three extents */
  int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  int n = 0;
  for (auto &order : orders) {
    close();
    open(std::to_string(n++));
    Rec_Len lens[3] = {20, 30, 40};
    Rec_Ptr at[3];
    for (int i = 0; i < 3; i++) at[i] = put(lens[i]);
    put(10);
    for (int i : order) ASSERT_EQ(H_add_hole(tree, db, at[i], lens[i]), 1) << i;
    EXPECT_EQ(holes(), (std::vector<HoleAt>{{at[0], 22 + 32 + 42 - 2}}));
    /* the merged hole's bytes are zero up to d's length field, 00 0A */
    std::string bytes = MvTestReadFile(dbPath);
    EXPECT_EQ(bytes.find_first_not_of('\0', at[0] + 2), (size_t)at[0] + 97);
  }
}

TEST_F(Hole, MergingStopsAtTheLargestHole)
{
  /* a hole of 32,700 followed by a record of 100: one hole would be 32,802,
  ** too big, so the record becomes a hole of its own */
  Rec_Ptr big = put(30000), rest = put(2698), r = put(100);
  put(10);
  ASSERT_EQ(H_add_hole(tree, db, big, 30000), 1);
  ASSERT_EQ(H_add_hole(tree, db, rest, 2698), 1);
  ASSERT_EQ(holes(), (std::vector<HoleAt>{{big, 32700}}));
  ASSERT_EQ(H_add_hole(tree, db, r, 100), 1);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{big, 32700}, {r, 100}}));
}

TEST_F(Hole, AHoleTooLargeToHandOutSendsRecordsToTheEnd)
{
  /* a hole of 40,000 (6-byte length field and size key) sorts last */
  Rec_Ptr small = put(50);
  put(10);
  ASSERT_EQ(H_add_hole(tree, db, small, 50), 1);
  Rec_Ptr big = (Rec_Ptr)fileSize();
  ASSERT_EQ(WriteDbRecLength(db, -40000), MV_OK);
  ASSERT_EQ(fwrite(std::string(40000, '\0').data(), 1, 40000, db), 40000u);
  ASSERT_EQ(H_index_hole(tree, 40000, big), 1);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{small, 50}, {big, 40000}}));
  uc key[HOLE_SIZE_KEY_MAX_LEN];
  EXPECT_EQ(H_mk_size_key(key, 40000), 6);
  EXPECT_EQ(std::string((char *)key, 6), std::string("\xFF\x80\x00\x00\x9C\x40", 6));
  off_t end = fileSize();
  EXPECT_EQ(put(20), end);
}

TEST_F(Hole, DamagedOrWrongRequestsAreRefused)
{
  Rec_Ptr a = put(40);
  Rec_Ptr b = put(40);
  put(10);
  ASSERT_EQ(H_add_hole(tree, db, a, 40), 1);
  std::string before = MvTestReadFile(dbPath);
  struct { Rec_Ptr p; Rec_Len len; } bad[] = {
      {a, 40},     /* already free */
      {a + 10, 5}, /* inside a hole */
      {b - 1, 40}, /* overlaps the hole before it */
      {0, 40},
      {b, 0},
      {b, -3},
  };
  for (auto &c : bad) {
    EXPECT_EQ(H_add_hole(tree, db, c.p, c.len), -1) << c.p << " " << c.len;
    EXPECT_EQ(H_error_number(tree), HOLE_ERR_PARAM);
  }
  Rec_Len zero = 0;
  EXPECT_EQ(H_emptyrec(tree, db, &zero), 0);
  EXPECT_EQ(H_error_number(tree), HOLE_ERR_PARAM);
  fflush(db);
  EXPECT_EQ(MvTestReadFile(dbPath), before);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{a, 40}}));

  /* the index names a hole whose length field the file does not hold */
  fseeko(db, a, SEEK_SET);
  ASSERT_EQ(WriteDbRecLength(db, 40), MV_OK);
  Rec_Len len = 10;
  EXPECT_EQ(H_emptyrec(tree, db, &len), 0);
  EXPECT_EQ(H_error_number(tree), HOLE_ERR_FIELD);
  EXPECT_EQ(H_add_hole(tree, db, b, 40), -1); /* would merge with it */
  EXPECT_EQ(H_error_number(tree), HOLE_ERR_FIELD);
}

TEST_F(Hole, FailuresLeaveNoKeyForSpaceThatIsNotAHole)
{
  Rec_Ptr a = put(40), b = put(40), c = put(40);
  put(10);
  ASSERT_EQ(H_add_hole(tree, db, a, 40), 1);
  fclose(db);

  /* the file cannot be written: the index is left as it was */
  db = fopen(dbPath.c_str(), "rb");
  EXPECT_EQ(H_add_hole(tree, db, c, 40), -1);
  EXPECT_EQ(H_error_number(tree), HOLE_ERR_WRITE);
  EXPECT_EQ(H_add_hole(tree, db, b, 40), -1); /* a merge */
  EXPECT_EQ(H_error_number(tree), HOLE_ERR_WRITE);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{a, 40}}));
  Rec_Len len = 20; /* a split of the hole */
  EXPECT_EQ(H_emptyrec(tree, db, &len), 0);
  EXPECT_EQ(H_error_number(tree), HOLE_ERR_WRITE);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{a, 40}}));
  fclose(db);

  /* the index cannot be changed: what the file gained is free space no key
  ** names, and every key still names a hole of its size */
  db = fopen(dbPath.c_str(), "r+b");
  MirvakTreeClose(tree);
  tree = MirvakTreeOpenReadOnly(treePath.c_str());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(H_add_hole(tree, db, b, 40), -1);
  EXPECT_EQ(H_add_hole(tree, db, c, 40), -1);
  len = 20;
  EXPECT_EQ(H_emptyrec(tree, db, &len), 0);
  EXPECT_EQ(holes(), (std::vector<HoleAt>{{a, 40}}));
  i32 field = 0;
  fseeko(db, a, SEEK_SET);
  EXPECT_EQ(ReadDbRecLength(db, &field), MV_OK);
  EXPECT_EQ(field, -40); /* the failed merge put a's length field back */
  fseeko(db, c, SEEK_SET);
  EXPECT_EQ(ReadDbRecLength(db, &field), MV_OK);
  EXPECT_EQ(field, -40); /* c is free space, though no key names it */
}
