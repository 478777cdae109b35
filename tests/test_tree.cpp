/* The tree wrapper: new files, the mapped results of the pass-through calls,
** key lengths, handles the engine does not own, error texts and reports, and
** the open, find, close cycle of look-ups. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "cbt.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_tree.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

namespace {

std::string
LastBox(void)
{
  char text[2048] = "";
  plat_headless_last_box(text, sizeof text);
  return text;
}

/* The next pending report's text, "" when none is pending. */
std::string
NextReport(void)
{
  plat_headless_script_answer(PLAT_ID_NO);
  return SayIfSorry() ? LastBox() : "";
}

std::string
ErrorText(MirvakTree *t)
{
  char msg[256];
  MirvakTreeGetErrorMessage(t, msg, sizeof msg);
  return msg;
}

/* The key under the cursor. */
std::string
CursorKey(MirvakTree *t)
{
  MVTreeKeyLen len = 0;
  if (MirvakTreeKeyLength(t, &len) != MV_TREE_DONE) return "<none>";
  std::string key(len + 1u, '\0');
  if (MirvakTreeKey(t, key.data(), key.size()) != MV_TREE_DONE) return "<none>";
  key.resize(len);
  return key;
}

class Tree : public ::testing::Test {
protected:
  std::string dir;
  static void SetUpTestSuite()
  {
    ASSERT_EQ(MirvakStartCore(CORE_TREE), MV_OK);
  }
  static void TearDownTestSuite() { MirvakTreeFinish(); }
  void SetUp() override
  {
    dir = MvTestDir("tree");
    SorryResetForTests();
  }
  std::string Path(const char *name) { return dir + "/" + name; }
  /* A new file holding the entries, closed again. */
  void Make(const std::string &path, const std::vector<std::pair<std::string, MirvakItem>> &entries)
  {
    MirvakTree *t = MirvakTreeCreateDefaultType(path.c_str());
    ASSERT_NE(t, nullptr);
    for (auto &[k, v] : entries)
      ASSERT_EQ(MirvakTreeInsert(t, k.data(), (MVTreeKeyLen)k.size(), v, 1), MV_TREE_DONE) << k;
    MirvakTreeClose(t);
  }
};

TEST_F(Tree, NewFileIsOneBlockWithItsControlRecord)
{
  MirvakTree *t = MirvakTreeCreateDefaultType(Path("new.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  MirvakTreeClose(t);
  std::string bytes = MvTestReadFile(Path("new.mirvaktree"));
  ASSERT_EQ(bytes.size(), 8192u);
  const unsigned char head[16] = {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0};
  EXPECT_EQ(memcmp(bytes.data(), head, 16), 0);
  /* then the change counter, which starts anywhere, and zeros */
  EXPECT_EQ(bytes.find_first_not_of('\0', 20), std::string::npos);
}

TEST_F(Tree, EmptyTreeResults)
{
  MirvakTree *t = MirvakTreeCreateDefaultType(Path("e.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  MirvakItem item = 7;
  EXPECT_EQ(MirvakTreeFind(t, "a", 1, &item), MV_TREE_PAST);
  EXPECT_EQ(MirvakTreeHead(t, &item), MV_TREE_PAST);
  EXPECT_EQ(MirvakTreeTail(t, &item), MV_TREE_BEFORE);
  EXPECT_EQ(TreeKeyLength(t), 0);
  EXPECT_EQ(MirvakTreeCheck(t, nullptr, 0), MV_TREE_DONE);
  MirvakTreeClose(t);
}

TEST_F(Tree, SearchAndCursorThroughTheWrapper)
{
  Make(Path("s.mirvaktree"), {{"bb", 5}, {"bb", 9}, {"dd", 1}, {"ff", 3}});
  MirvakTree *t = MirvakTreeOpenReadOnly(Path("s.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  MirvakItem item = 0;
  struct Case {
    const char *key;
    MVTreeStatus status;
    MirvakItem item;
    const char *cursorKey;
  } cases[] = {
      {"bb", MV_TREE_FOUND, 5, "bb"},      /* the first entry of the key */
      {"a", MV_TREE_NOT_FOUND, 5, "bb"},   /* smaller than every key */
      {"c", MV_TREE_NOT_FOUND, 1, "dd"},   /* the cursor on the next greater key */
      {"zz", MV_TREE_PAST, 0, "<none>"},   /* greater than every key */
  };
  for (const Case &c : cases) {
    item = 0;
    EXPECT_EQ(MirvakTreeFind(t, c.key, (MVTreeKeyLen)strlen(c.key), &item), c.status) << c.key;
    if (c.status != MV_TREE_PAST) {
      EXPECT_EQ(item, c.item) << c.key;
    }
    EXPECT_EQ(CursorKey(t), c.cursorKey) << c.key;
  }
  /* past the end, a step back is the last entry */
  EXPECT_EQ(MirvakTreePrev(t, &item), MV_TREE_DONE);
  EXPECT_EQ(item, 3u);

  item = 7;
  EXPECT_EQ(MirvakTreeFindItem(t, "bb", 2, &item), MV_TREE_NOT_FOUND);
  EXPECT_EQ(MirvakTreeCurrentItem(t, &item), MV_TREE_DONE);
  EXPECT_EQ(item, 9u);

  /* walks both ways end where they should */
  std::string forward, backward;
  for (MVTreeStatus s = MirvakTreeHead(t, &item); s == MV_TREE_DONE; s = MirvakTreeNext(t, &item))
    forward += CursorKey(t) + ":" + std::to_string(item) + " ";
  EXPECT_EQ(forward, "bb:5 bb:9 dd:1 ff:3 ");
  EXPECT_EQ(MirvakTreeNext(t, &item), MV_TREE_PAST);
  for (MVTreeStatus s = MirvakTreeTail(t, &item); s == MV_TREE_DONE; s = MirvakTreePrev(t, &item))
    backward += CursorKey(t) + " ";
  EXPECT_EQ(backward, "ff dd bb bb ");
  EXPECT_EQ(MirvakTreePrev(t, &item), MV_TREE_BEFORE);
  EXPECT_EQ(MirvakTreeCurrentItem(t, &item), MV_TREE_BEFORE);

  MirvakTreeClose(t);
}

TEST_F(Tree, ChangesAndTheirRefusals)
{
  MirvakTree *t = MirvakTreeCreateDefaultType(Path("c.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  MirvakItem item = 0;
  EXPECT_EQ(MirvakTreeInsert(t, "k", 1, 1, 0), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeInsert(t, "k", 1, 2, 0), MV_TREE_ERROR);
  EXPECT_EQ(ErrorText(t), "cbinsert:duplicate key not allowed:inserting key into node");
  EXPECT_EQ(MirvakTreeInsert(t, "k", 1, 2, 1), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeInsert(t, "k", 1, 2, 1), MV_TREE_ERROR);
  EXPECT_EQ(ErrorText(t), "cbinsert:duplicate key/item pair:inserting key into node");

  EXPECT_EQ(MirvakTreeModify(t, "k", 1, 1, "k", 1, 2, 1), MV_TREE_ERROR); /* (k, 2) exists */
  EXPECT_EQ(MirvakTreeModify(t, "k", 1, 1, "m", 1, 4, 0), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeFind(t, "m", 1, &item), MV_TREE_FOUND);
  EXPECT_EQ(item, 4u);
  EXPECT_EQ(MirvakTreeDelete(t, "k", 1, 1), MV_TREE_ERROR);
  EXPECT_EQ(ErrorText(t), "cbdelete:key not found:deleting key from node");
  EXPECT_EQ(MirvakTreeDelete(t, "k", 1, 2), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeDelete(t, "m", 1, 4), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeHead(t, &item), MV_TREE_PAST);
  EXPECT_EQ(MirvakTreeFlush(t), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeCheck(t, nullptr, 0), MV_TREE_DONE);
  MirvakTreeClose(t);

  /* a read-only handle refuses changes */
  t = MirvakTreeOpenReadOnly(Path("c.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(MirvakTreeInsert(t, "k", 1, 1, 0), MV_TREE_ERROR);
  MirvakTreeClose(t);
}

TEST_F(Tree, KeyLengthsUpToTheLimit)
{
  std::string k512(512, 'a'), k513(513, 'b');
  Make(Path("l.mirvaktree"), {{k512, 1}, {k513, 2}});
  MirvakTree *t = MirvakTreeOpenReadOnly(Path("l.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  MirvakItem item;
  ASSERT_EQ(MirvakTreeFind(t, k512.data(), 512, &item), MV_TREE_FOUND);
  EXPECT_EQ(TreeKeyLength(t), 512);
  ASSERT_EQ(MirvakTreeFind(t, k513.data(), 513, &item), MV_TREE_FOUND);
  EXPECT_EQ(TreeKeyLength(t), 0); /* longer than any key of the system's indexes */
  MVTreeKeyLen len = 0;
  EXPECT_EQ(MirvakTreeKeyLength(t, &len), MV_TREE_DONE);
  EXPECT_EQ(len, 513);
  /* lengths the engine's 16-bit lengths cannot carry are refused here */
  EXPECT_EQ(MirvakTreeFind(t, k513.data(), 40000, &item), MV_TREE_ERROR);
  MirvakTreeClose(t);

  /* the longest key is the block size less 20 */
  t = MirvakTreeCreateDefaultType(Path("m.mirvaktree").c_str());
  ASSERT_NE(t, nullptr);
  std::string big(8172, 'z');
  EXPECT_EQ(MirvakTreeInsert(t, big.data(), 8172, 1, 0), MV_TREE_DONE);
  EXPECT_EQ(MirvakTreeInsert(t, big.data(), 8173, 1, 0), MV_TREE_ERROR);
  MirvakTreeClose(t);
}

TEST_F(Tree, HandlesTheEngineDoesNotOwn)
{
  MirvakTreeClose(nullptr); /* nothing happens */
  MirvakItem item = 0;
  EXPECT_EQ(MirvakTreeFind(nullptr, "a", 1, &item), MV_TREE_ERROR);
  EXPECT_EQ(MirvakTreeNext(nullptr, &item), MV_TREE_ERROR);

  MirvakTree *t = MirvakTreeCreate(Path("other").c_str(), 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(NextReport(), "Warning:\nMirvakTreeCreate\n\nStop showing this type of message during this session?");
  EXPECT_EQ(MirvakTreeInsert(t, "a", 1, 1, 0), MV_TREE_ERROR);
  EXPECT_EQ(MirvakTreeHead(t, &item), MV_TREE_ERROR);
  EXPECT_EQ(TreeKeyLength(t), 0);
  EXPECT_EQ(ErrorText(t), ""); /* no engine tree, no engine text */
  MirvakTreeClose(t);
  EXPECT_NE(access(Path("other").c_str(), F_OK), 0); /* no file was made */
}

TEST_F(Tree, FailedOpensAndTheirReports)
{
  std::string missing = Path("missing.mirvaktree");
  EXPECT_EQ(MirvakTreeOpen(missing.c_str()), nullptr);
  EXPECT_EQ(ErrorText(nullptr), "cbopen:cannot open a btree file:opening btree file for read/write");

  EXPECT_EQ(TreeOpenFullPath(missing.c_str(), 'r', 0), nullptr);
  EXPECT_EQ(NextReport(), "");
  EXPECT_EQ(TreeOpenFullPath(missing.c_str(), 'r', 1), nullptr);
  EXPECT_EQ(NextReport(), "Database file error:\n(r) " + missing +
                              "\n\nStop showing this type of message during this session?");
  EXPECT_EQ(NextReport(), "Index (Tree) Error: TreeOpenFullPath 1\n"
                          "cbopen:cannot open a btree file:opening btree file for read/write"
                          "\n\nStop showing this type of message during this session?");
  EXPECT_EQ(TreeOpenFullPath(missing.c_str(), 'x', 1), nullptr);
  EXPECT_EQ(NextReport(), "Database file error:\nTO\n\nStop showing this type of message during this session?");

  MirvakTree *t = TreeOpenFullPath(missing.c_str(), 'c', 1);
  ASSERT_NE(t, nullptr);
  MirvakTreeClose(t);
  for (char mode : {'r', 'w'}) {
    t = TreeOpenFullPath(missing.c_str(), mode, 1);
    EXPECT_NE(t, nullptr) << mode;
    MirvakTreeClose(t);
  }
  EXPECT_EQ(NextReport(), "");
}

TEST_F(Tree, PoolInformation)
{
  char info[64];
  GetCBTBufpoolInfo(info, sizeof info);
  EXPECT_EQ(std::string(info), "CBT has 64 buffers; block size 8192");
}

/* Open, find, close: the item of key, -1 when absent, -2 when the open fails. */
long
LookUp(const std::string &path, const char *key)
{
  MirvakTree *t = MirvakTreeOpenReadOnly(path.c_str());
  if (t == nullptr) return -2;
  MirvakItem item = 0;
  long r = MirvakTreeFind(t, key, (MVTreeKeyLen)strlen(key), &item) == MV_TREE_FOUND ? (long)item : -1;
  MirvakTreeClose(t);
  return r;
}

/* Once the engine has stopped at the program's end, no index opens, in any
** mode, and a look-up that tries (one the end caught under way) ends
** quietly: nothing is reported, the engine is not asked. Started again (as
** the tests do), the engine opens files as before. */
TEST_F(Tree, NothingOpensOnceTheEngineHasStopped)
{
  std::string p = Path("stopped.mirvaktree");
  Make(p, {{"one", 1}});
  MirvakTreeFinish();
  u32 asked = MirvakTreeOpenAttempts();
  int errors = SorryErrorCount();
  EXPECT_EQ(MirvakTreeOpenReadOnly(p.c_str()), nullptr);
  EXPECT_EQ(MirvakTreeOpen(p.c_str()), nullptr);
  EXPECT_EQ(MirvakTreeCreateDefaultType(Path("new-after-the-end.mirvaktree").c_str()), nullptr);
  for (char mode : {'r', 'w', 'c'})
    for (MVBool warn : {0, 1}) EXPECT_EQ(TreeOpenFullPath(p.c_str(), mode, warn), nullptr) << mode << warn;
  EXPECT_EQ(NextReport(), "");
  EXPECT_EQ(SorryErrorCount(), errors);
  EXPECT_EQ(MirvakTreeOpenAttempts(), asked);
  EXPECT_NE(access(Path("new-after-the-end.mirvaktree").c_str(), F_OK), 0);
  MirvakTreeInitialize();
  EXPECT_EQ(LookUp(p, "one"), 1);
}

/* The dictionaries' look-up cycle: once a file's blocks are cached, opening
** it again while it is unchanged reads nothing from disk. */
TEST_F(Tree, ReopeningAnUnchangedFileReadsNothing)
{
  std::string p = Path("u.mirvaktree");
  Make(p, {{"one", 1}, {"two", 2}});
  /* blocks of a file changed in the last few milliseconds are not kept (file
  ** times move in ticks): let the file settle first */
  usleep(60000);
  ASSERT_EQ(LookUp(p, "one"), 1);
  CbtStats before, after;
  cbstats(&before);
  EXPECT_EQ(LookUp(p, "two"), 2);
  cbstats(&after);
  EXPECT_EQ(after.reads, before.reads);
  EXPECT_EQ(after.reopened, before.reopened + 1);
}

/* Any change of a closed file, by this process or another, is seen by the
** next open. */
TEST_F(Tree, ChangedFilesAreReadAfresh)
{
  std::string p = Path("k.mirvaktree");
  Make(p, {{"one", 1}});
  EXPECT_EQ(LookUp(p, "one"), 1);

  MirvakTree *w = MirvakTreeOpen(p.c_str());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(MirvakTreeInsert(w, "two", 3, 2, 0), MV_TREE_DONE);
  MirvakTreeClose(w);
  EXPECT_EQ(LookUp(p, "two"), 2);

  MvTestRunResult r = MvTestRunTool({"mvtree", "insert", p}, "three\t3\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LookUp(p, "three"), 3);

  /* overwritten in place by a file of the same size */
  std::string q = Path("q.mirvaktree");
  Make(q, {{"four", 4}});
  ASSERT_EQ(MvTestReadFile(q).size(), MvTestReadFile(p).size());
  MvTestWriteFile(p, MvTestReadFile(q));
  EXPECT_EQ(LookUp(p, "four"), 4);
  EXPECT_EQ(LookUp(p, "one"), -1);

  /* created again */
  MirvakTree *c = MirvakTreeCreateDefaultType(p.c_str());
  ASSERT_NE(c, nullptr);
  MirvakTreeClose(c);
  EXPECT_EQ(LookUp(p, "four"), -1);

  unlink(p.c_str());
  EXPECT_EQ(LookUp(p, "four"), -2);
}

} // namespace
