/*
** Tests of the index engine: the file format to the byte, search and cursor
** rules, insertion, deletion and modification against a model, cursors of
** other handles, sharing and modes of open files, damaged files and the
** block limit.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cbt.h"
#include "mvtest.h"

namespace {

uint16_t
be16(const std::string &s, size_t at)
{
  return (uint16_t)(((uint8_t)s[at] << 8) | (uint8_t)s[at + 1]);
}

void
put16(std::string &s, size_t at, uint16_t v)
{
  s[at] = (char)(v >> 8);
  s[at + 1] = (char)v;
}

/* The control record's eight words, read from the file. */
std::vector<uint16_t>
ctlWords(const std::string &path)
{
  std::string f(16, '\0');
  FILE *in = fopen(path.c_str(), "rb");
  if (in != nullptr) {
    if (fread(f.data(), 1, 16, in) != 16) f.assign(16, '\0');
    fclose(in);
  }
  std::vector<uint16_t> w;
  for (int i = 0; i < 8; i++) w.push_back(be16(f, 2 * (size_t)i));
  return w;
}

int
ins(Cbtree *t, const std::string &k, uint32_t item, int dup = 0)
{
  return cbinsert(t, k.data(), (int16_t)k.size(), item, dup);
}

int
del(Cbtree *t, const std::string &k, uint32_t item)
{
  return cbdelete(t, k.data(), (int16_t)k.size(), item);
}

std::string
curKey(Cbtree *t)
{
  int16_t len = 0;
  if (cbkeylen(t, &len) != CBT_DONE) return "<none>";
  std::string k((size_t)len, '\0');
  cbkey(t, k.data(), k.size());
  return k;
}

class CbtTest : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override
  {
    ASSERT_EQ(cbinit(8, 8192), CBT_DONE);
    dir = MvTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { EXPECT_EQ(cbexit(), CBT_DONE); }
  std::string path(const char *name) { return dir + "/" + name; }
};

/* ---- Format -------------------------------------------------------------- */

TEST_F(CbtTest, NewFileIsOneBlockWithItsControlRecord)
{
  std::string p = path("new.mirvaktree");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 8192);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  std::string f = MvTestReadFile(p);
  ASSERT_EQ(f.size(), 8192u);
  const unsigned char head[16] = {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0};
  EXPECT_EQ(memcmp(f.data(), head, 16), 0);
  /* then the change counter, which starts anywhere, and zeros */
  EXPECT_EQ(f.find_first_not_of('\0', 20), std::string::npos);
}

TEST_F(CbtTest, BlockSizesAreSettledAtCreation)
{
  struct {
    int16_t asked;
    uint16_t stored;
  } cases[] = {{0, 512}, {10, 28}, {27, 28}, {28, 28}, {1000, 1000}};
  for (auto &c : cases) {
    std::string p = path("bs.mirvaktree");
    Cbtree *t = cbcreate(p.c_str(), nullptr, c.asked);
    ASSERT_NE(t, nullptr) << c.asked;
    ASSERT_EQ(cbclose(t), CBT_DONE);
    EXPECT_EQ(ctlWords(p)[0], c.stored);
    EXPECT_EQ(MvTestReadFile(p).size(), c.stored);
  }
  EXPECT_EQ(cbcreate(path("big").c_str(), nullptr, 16384), nullptr);
  EXPECT_EQ(cberrcode(), CBE_BLKSIZE);
}

TEST_F(CbtTest, EqualKeysShareTheirBytes)
{
  std::string p = path("shared.mirvaktree");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ins(t, "ab", 1), CBT_DONE);
  EXPECT_EQ(ins(t, "ab", 2, 1), CBT_DONE);
  EXPECT_EQ(ins(t, "c", 3), CBT_DONE);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  std::string f = MvTestReadFile(p);
  ASSERT_EQ(f.size(), 1024u);
  std::string leaf = f.substr(512);
  EXPECT_EQ(be16(leaf, 0), 0xFFFF); /* a leaf */
  EXPECT_EQ(be16(leaf, 6), 3);      /* three entries */
  EXPECT_EQ(be16(leaf, 8), 512 - 3); /* three key bytes */
  EXPECT_EQ(be16(leaf, 10), be16(leaf, 18)); /* one copy of "ab" */
  EXPECT_EQ(leaf.substr(509), "abc");
  /* the item is a big-endian u32 after the offset and length */
  EXPECT_EQ(leaf.substr(14, 4), std::string("\0\0\0\x01", 4));
  EXPECT_EQ(ctlWords(p), (std::vector<uint16_t>{512, 1, 1, 1, 1, 0, 1, 512 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1}));
}

TEST_F(CbtTest, RootLeafSplitMakesANodeAbove)
{
  std::string p = path("split.mirvaktree");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 128);
  ASSERT_NE(t, nullptr);
  /* 8 + 8 bytes an entry: seven fill the 118 bytes after the header */
  int n = 0;
  char key[9];
  for (;; n++) {
    snprintf(key, sizeof key, "key%05d", n);
    ASSERT_EQ(ins(t, key, (uint32_t)n), CBT_DONE);
    ASSERT_EQ(cbflush(t), CBT_DONE);
    if (ctlWords(p)[6] == 2) break;
  }
  EXPECT_EQ(n, 7); /* the leaf was full before it split */
  std::vector<uint16_t> w = ctlWords(p);
  std::string f = MvTestReadFile(p);
  std::string root = f.substr((size_t)w[1] * 128, 128);
  EXPECT_EQ(be16(root, 0), 1); /* its low child is the old leaf */
  EXPECT_EQ(be16(root, 6), 1); /* one separator */
  uint16_t right = be16(root, 18);
  std::string leaf = f.substr((size_t)right * 128, 128);
  std::string sep = root.substr(be16(root, 10), be16(root, 12));
  EXPECT_EQ(sep, leaf.substr(be16(leaf, 10), be16(leaf, 12)));
  EXPECT_EQ(be16(leaf, 2), 1);                      /* chained to the old leaf */
  EXPECT_EQ(be16(f.substr(128, 128), 4), right);
  /* split by bytes: both halves hold about the same */
  int a = be16(f.substr(128, 128), 6), b = be16(leaf, 6);
  EXPECT_LE(std::abs(a - b), 1);
  char msg[200];
  EXPECT_EQ(cbcheck(t, msg, sizeof msg), 0) << msg;
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

TEST_F(CbtTest, MessageTables)
{
  EXPECT_STREQ(cberrmsg(0), "no error");
  EXPECT_STREQ(cberrmsg(12), "control record parity error");
  EXPECT_STREQ(cberrmsg(22), "no mark in index");
  EXPECT_STREQ(cberrmsg(23), "the file is in use by another program");
  EXPECT_STREQ(cberrmsg(24), "the file needs recovery");
  EXPECT_STREQ(cberrmsg(25), "the index is full: it holds the most blocks an index can have (65,534)");
  EXPECT_STREQ(cberrmsg(26), "Unknown cbt error number");
  EXPECT_STREQ(cbfcnmsg(6), "cbopen");
  EXPECT_STREQ(cbfcnmsg(26), "cbblksize");
  EXPECT_STREQ(cbfcnmsg(27), "Unknown cbt function number");
  EXPECT_STREQ(cbconmsg(42), "re-syncronizing parent and child nodes");
  EXPECT_STREQ(cbconmsg(50), "positioning to mark in index");
  EXPECT_STREQ(cbconmsg(51), "Unknown cbt context number");
  EXPECT_STREQ(cbconmsg(-1), "Unknown cbt context number");
}

/* ---- Search and cursor ---------------------------------------------------- */

TEST_F(CbtTest, FindAndCursorRules)
{
  Cbtree *t = cbcreate(path("find").c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  uint32_t item = 77;
  EXPECT_EQ(cbfind(t, "a", 1, &item), CBT_PAST);
  EXPECT_EQ(cbhead(t, &item), CBT_PAST);
  EXPECT_EQ(cbtail(t, &item), CBT_BEFORE);
  ASSERT_EQ(ins(t, "k", 5), CBT_DONE);
  ASSERT_EQ(ins(t, "k", 9, 1), CBT_DONE);
  ASSERT_EQ(ins(t, "m", 1), CBT_DONE);
  ASSERT_EQ(ins(t, "", 4), CBT_DONE);

  Cbtree *u = cbopen(path("find").c_str(), nullptr);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(cbnext(u, &item), CBT_DONE); /* a fresh handle starts before the first */
  EXPECT_EQ(item, 4u);
  EXPECT_EQ(curKey(u), ""); /* the empty key sorts first */
  ASSERT_EQ(cbclose(u), CBT_DONE);

  EXPECT_EQ(cbfind(t, "z", 1, &item), CBT_PAST);
  EXPECT_EQ(cbprev(t, &item), CBT_DONE);
  EXPECT_EQ(item, 1u);
  EXPECT_EQ(cbfind(t, "j", 1, &item), CBT_NOTFOUND);
  EXPECT_EQ(item, 5u);
  EXPECT_EQ(cbfind(t, "k", 1, &item), CBT_FOUND);
  EXPECT_EQ(item, 5u);
  item = 7;
  EXPECT_EQ(cbfinditem(t, "k", 1, &item), CBT_NOTFOUND);
  EXPECT_EQ(item, 9u);
  item = 9;
  EXPECT_EQ(cbfinditem(t, "k", 1, &item), CBT_FOUND);
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(cbkey(t, buf, 1), CBT_DONE); /* exactly the key: no 0 byte */
  EXPECT_EQ(std::string(buf, 2), "kx");
  EXPECT_EQ(cbkey(t, buf, 4), CBT_DONE);
  EXPECT_EQ(std::string(buf, 3), std::string("k\0x", 3));
  EXPECT_EQ(cbnext(t, &item), CBT_DONE);
  EXPECT_EQ(cbnext(t, &item), CBT_PAST);
  EXPECT_EQ(cbcurr(t, &item), CBT_PAST);
  EXPECT_EQ(cbkey(t, buf, 4), CBT_PAST);
  EXPECT_EQ(cbhead(t, &item), CBT_DONE);
  EXPECT_EQ(cbprev(t, &item), CBT_BEFORE);
  EXPECT_EQ(cbprev(t, &item), CBT_BEFORE);
  EXPECT_EQ(cbtail(t, &item), CBT_DONE);
  EXPECT_EQ(item, 1u);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  EXPECT_EQ(cbnext(t, &item), CBT_ERROR); /* a closed handle */
  EXPECT_EQ(cberrcode(), CBE_BADTREE);
  EXPECT_EQ(cbconcode(), 10);
}

TEST_F(CbtTest, InsertionRules)
{
  Cbtree *t = cbcreate(path("ins").c_str(), nullptr, 256);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ins(t, "k", 1), CBT_DONE);
  for (int dup = 0; dup <= 1; dup++) {
    EXPECT_EQ(ins(t, "k", 1, dup), CBT_ERROR);
    EXPECT_EQ(cberrcode(), CBE_DUPPAIR);
    EXPECT_EQ(cbconcode(), 21);
  }
  EXPECT_EQ(ins(t, "k", 2), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_DUPKEY);
  EXPECT_EQ(ins(t, "k", 2, 1), CBT_DONE);
  /* the limit is the file's block size less 20 */
  EXPECT_EQ(ins(t, std::string(236, 'x'), 1), CBT_DONE);
  EXPECT_EQ(ins(t, std::string(237, 'y'), 1), CBT_ERROR);
  EXPECT_EQ(cbinsert(t, "z", -1, 1, 0), CBT_ERROR);
  char msg[200];
  EXPECT_EQ(cbcheck(t, msg, sizeof msg), 0) << msg;
  ASSERT_EQ(cbclose(t), CBT_DONE);

  Cbtree *r = cbopen_rdonly(path("ins").c_str(), nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ins(r, "new", 1), CBT_ERROR);
  EXPECT_EQ(del(r, "k", 1), CBT_ERROR);
  uint32_t item;
  EXPECT_EQ(cbfind(r, "x", 1, &item), CBT_NOTFOUND);
  EXPECT_EQ(curKey(r), std::string(236, 'x'));
  ASSERT_EQ(cbclose(r), CBT_DONE);
}

/* Without the duplicate flag a key is refused when an entry in a
** neighbouring leaf has it, not only in the leaf the pair goes to. */
TEST_F(CbtTest, DuplicateKeyIsFoundAcrossLeaves)
{
  Cbtree *t = cbcreate(path("dupacross").c_str(), nullptr, 64);
  ASSERT_NE(t, nullptr);
  /* leaves of 64 bytes hold a few entries; many items of one key spread over
  ** several leaves */
  for (uint32_t i = 0; i < 40; i += 2) ASSERT_EQ(ins(t, "kk", i, 1), CBT_DONE);
  ASSERT_EQ(ins(t, "a", 1), CBT_DONE);
  ASSERT_EQ(ins(t, "z", 1), CBT_DONE);
  for (uint32_t i = 1; i < 41; i += 2) {
    EXPECT_EQ(ins(t, "kk", i), CBT_ERROR) << i;
    EXPECT_EQ(cberrcode(), CBE_DUPKEY);
  }
  char msg[200];
  EXPECT_EQ(cbcheck(t, msg, sizeof msg), 0) << msg;
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

/* ---- Deletion and modification ------------------------------------------- */

TEST_F(CbtTest, DeletingTheLastEntryEmptiesTheTree)
{
  std::string p = path("del");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  uint32_t item;
  EXPECT_EQ(del(t, "a", 1), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_EMPTY);
  EXPECT_EQ(cbconcode(), 25);
  ASSERT_EQ(ins(t, "a", 1), CBT_DONE);
  EXPECT_EQ(del(t, "a", 2), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_NOTFOUND);
  EXPECT_EQ(del(t, "a", 1), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  EXPECT_EQ(ctlWords(p), (std::vector<uint16_t>{512, 0, 1, 0, 0, 1, 0, 512 ^ 1 ^ 1}));
  EXPECT_EQ(cbhead(t, &item), CBT_PAST);
  ASSERT_EQ(ins(t, "b", 2), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  EXPECT_EQ(ctlWords(p), (std::vector<uint16_t>{512, 1, 1, 1, 1, 0, 1, 512 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1}));
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

TEST_F(CbtTest, DeletingASharedKeyKeepsItsBytes)
{
  std::string p = path("delshared");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  for (uint32_t i = 1; i <= 3; i++) ASSERT_EQ(ins(t, "key", i, 1), CBT_DONE);
  ASSERT_EQ(del(t, "key", 2), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  std::string leaf = MvTestReadFile(p).substr(512);
  EXPECT_EQ(be16(leaf, 6), 2);
  EXPECT_EQ(be16(leaf, 8), 512 - 3);
  ASSERT_EQ(del(t, "key", 1), CBT_DONE);
  ASSERT_EQ(del(t, "key", 3), CBT_DONE);
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

TEST_F(CbtTest, CursorsFollowDeletions)
{
  std::string p = path("cursors");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  for (const char *k : {"a", "b", "c"}) ASSERT_EQ(ins(t, k, 1), CBT_DONE);
  Cbtree *u = cbopen(p.c_str(), nullptr);
  Cbtree *v = cbopen(p.c_str(), nullptr);
  uint32_t item;
  ASSERT_EQ(cbfind(u, "b", 1, &item), CBT_FOUND);
  ASSERT_EQ(cbfind(v, "c", 1, &item), CBT_FOUND);
  ASSERT_EQ(del(t, "a", 1), CBT_DONE);
  EXPECT_EQ(curKey(u), "b");
  EXPECT_EQ(curKey(v), "c");
  ASSERT_EQ(del(t, "b", 1), CBT_DONE); /* a cursor on the entry lands on the next */
  EXPECT_EQ(curKey(u), "c");
  ASSERT_EQ(del(t, "c", 1), CBT_DONE);
  EXPECT_EQ(cbcurr(u, &item), CBT_PAST);
  EXPECT_EQ(cbcurr(v, &item), CBT_PAST);
  for (Cbtree *h : {t, u, v}) ASSERT_EQ(cbclose(h), CBT_DONE);
}

TEST_F(CbtTest, ModifyRules)
{
  Cbtree *t = cbcreate(path("mod").c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(ins(t, "k", 1), CBT_DONE);
  ASSERT_EQ(ins(t, "k", 2, 1), CBT_DONE);
  ASSERT_EQ(ins(t, "m", 1), CBT_DONE);
  EXPECT_EQ(cbmodify(t, "k", 1, 1, "k", 1, 2, 1), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_DUPPAIR);
  EXPECT_EQ(cbmodify(t, "m", 1, 1, "k", 1, 3, 0), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_DUPKEY);
  EXPECT_EQ(cbmodify(t, "q", 1, 1, "r", 1, 3, 0), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_NOTFOUND);
  EXPECT_EQ(cbfcncode(), CBF_MODIFY);
  EXPECT_EQ(cbmodify(t, "k", 1, 1, "l", 1, 7, 0), CBT_DONE);
  uint32_t item;
  EXPECT_EQ(cbfind(t, "l", 1, &item), CBT_FOUND);
  EXPECT_EQ(item, 7u);
  EXPECT_EQ(cbmodify(t, "k", 1, 2, "k", 1, 9, 0), CBT_DONE); /* only the item */
  EXPECT_EQ(cbfind(t, "k", 1, &item), CBT_FOUND);
  EXPECT_EQ(item, 9u);
  /* a pair replaced by itself moves a cursor on it to the next entry */
  EXPECT_EQ(cbmodify(t, "k", 1, 9, "k", 1, 9, 0), CBT_DONE);
  EXPECT_EQ(curKey(t), "l");
  char msg[200];
  EXPECT_EQ(cbcheck(t, msg, sizeof msg), 0) << msg;
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

TEST_F(CbtTest, ModifyWithinALeafChangesOnlyThatLeaf)
{
  std::string p = path("modleaf");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 256);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 200; i += 2) ASSERT_EQ(ins(t, "key" + std::to_string(1000 + i), (uint32_t)i), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  std::string before = MvTestReadFile(p);
  ASSERT_EQ(cbmodify(t, "key1100", 7, 100, "key1101", 7, 5, 0), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  std::string after = MvTestReadFile(p);
  ASSERT_EQ(before.size(), after.size());
  /* the leaf, and block 0's change counter */
  int changed = 0;
  for (size_t b = 256; b < before.size(); b += 256) changed += before.compare(b, 256, after, b, 256) != 0;
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(before.compare(0, 16, after, 0, 16), 0);
  EXPECT_NE(before.compare(16, 4, after, 16, 4), 0);
  uint32_t item;
  EXPECT_EQ(cbfind(t, "key1100", 7, &item), CBT_NOTFOUND);
  EXPECT_EQ(curKey(t), "key1101");
  EXPECT_EQ(item, 5u);
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

/* ---- The model test ------------------------------------------------------ */

/* Entries in engine order: by key bytes, then by item. */
typedef std::multimap<std::string, uint32_t> Model;

Model::iterator
modelFind(Model &m, const std::string &k, uint32_t item)
{
  auto r = m.equal_range(k);
  for (auto it = r.first; it != r.second; ++it)
    if (it->second == item) return it;
  return m.end();
}

/* The first entry not less than (k, item). */
Model::iterator
modelLower(Model &m, const std::string &k, uint32_t item)
{
  auto it = m.lower_bound(k);
  while (it != m.end() && it->first == k && it->second < item) ++it;
  return it;
}

void
modelInsert(Model &m, const std::string &k, uint32_t item)
{
  m.insert(modelLower(m, k, item), {k, item});
}

struct ModelRun {
  Cbtree *t;     /* makes the changes */
  Cbtree *watch; /* sits on an entry; must stay on it or move to the next */
  Model m;
  bool watching = false;
  std::string wKey;
  uint32_t wItem = 0;
  std::mt19937 rng;
  int maxKey;

  std::string randomKey()
  {
    int r = (int)(rng() % 100);
    int len = r < 3 ? 0 : (r < 8 ? maxKey - (int)(rng() % 3) : 1 + (int)(rng() % 6));
    std::string k;
    for (int i = 0; i < len; i++) k += (char)("abc\xff"[rng() % 4]);
    return k;
  }
  /* The watcher's entry went: it now expects the entry after it. */
  void watchedGone(Model::iterator next)
  {
    if (next == m.end()) {
      watching = false;
      return;
    }
    wKey = next->first;
    wItem = next->second;
  }
  void place()
  {
    if (m.empty()) return;
    auto it = m.begin();
    std::advance(it, rng() % m.size());
    uint32_t item = it->second;
    ASSERT_EQ(cbfinditem(watch, it->first.data(), (int16_t)it->first.size(), &item), CBT_FOUND);
    watching = true;
    wKey = it->first;
    wItem = it->second;
  }
  void checkWatch()
  {
    uint32_t item = 0;
    if (!watching) {
      return;
    }
    ASSERT_EQ(cbcurr(watch, &item), CBT_DONE);
    ASSERT_EQ(curKey(watch), wKey);
    ASSERT_EQ(item, wItem);
  }
  void step()
  {
    int op = (int)(rng() % 100);
    std::string k = randomKey();
    uint32_t item = rng() % 8;
    int dup = (int)(rng() % 4 != 0);
    if (op < 55) {
      bool pair = modelFind(m, k, item) != m.end();
      bool key = m.count(k) > 0;
      int rc = ins(t, k, item, dup);
      if (pair || (key && !dup)) {
        ASSERT_EQ(rc, CBT_ERROR);
        ASSERT_EQ(cberrcode(), pair ? CBE_DUPPAIR : CBE_DUPKEY);
      } else {
        ASSERT_EQ(rc, CBT_DONE) << cberrmsg(cberrcode()) << " / " << cbconmsg(cbconcode());
        modelInsert(m, k, item);
      }
    } else if (op < 80) {
      if (!m.empty() && rng() % 5 != 0) {
        auto it = m.begin();
        std::advance(it, rng() % m.size());
        k = it->first;
        item = it->second;
      }
      auto it = modelFind(m, k, item);
      int rc = del(t, k, item);
      if (it == m.end()) {
        ASSERT_EQ(rc, CBT_ERROR);
        ASSERT_EQ(cberrcode(), m.empty() ? CBE_EMPTY : CBE_NOTFOUND);
      } else {
        ASSERT_EQ(rc, CBT_DONE) << cberrmsg(cberrcode()) << " / " << cbconmsg(cbconcode());
        bool watched = watching && wKey == k && wItem == item;
        auto next = m.erase(it);
        if (watched) watchedGone(next);
      }
    } else if (op < 92) {
      if (m.empty()) return;
      auto it = m.begin();
      std::advance(it, rng() % m.size());
      std::string ok = it->first;
      uint32_t oi = it->second;
      if (ok == k && oi == item) return;
      int rc = cbmodify(t, ok.data(), (int16_t)ok.size(), oi, k.data(), (int16_t)k.size(), item, dup);
      bool pair = modelFind(m, k, item) != m.end();
      bool key = ok != k && m.count(k) > 0;
      if (pair || (key && !dup)) {
        ASSERT_EQ(rc, CBT_ERROR);
        ASSERT_EQ(cberrcode(), pair ? CBE_DUPPAIR : CBE_DUPKEY);
      } else {
        ASSERT_EQ(rc, CBT_DONE) << cberrmsg(cberrcode()) << " / " << cbconmsg(cbconcode());
        bool watched = watching && wKey == ok && wItem == oi;
        auto next = m.erase(it);
        if (watched) watchedGone(next);
        modelInsert(m, k, item);
      }
    } else {
      uint32_t got = 0;
      int rc = cbfind(t, k.data(), (int16_t)k.size(), &got);
      auto it = modelLower(m, k, 0);
      if (it == m.end()) {
        ASSERT_EQ(rc, CBT_PAST);
      } else {
        ASSERT_EQ(rc, it->first == k ? CBT_FOUND : CBT_NOTFOUND);
        ASSERT_EQ(got, it->second);
        ASSERT_EQ(curKey(t), it->first);
      }
      if (rng() % 3 == 0) place();
    }
    checkWatch();
    CbtStats st;
    cbstats(&st);
    ASSERT_EQ(st.pinned, 0u);
  }
  void walk()
  {
    char msg[300];
    ASSERT_EQ(cbcheck(t, msg, sizeof msg), 0) << msg;
    uint32_t item;
    int rc = cbhead(t, &item);
    for (auto &e : m) {
      ASSERT_EQ(rc, CBT_DONE);
      ASSERT_EQ(curKey(t), e.first);
      ASSERT_EQ(item, e.second);
      rc = cbnext(t, &item);
    }
    ASSERT_EQ(rc, CBT_PAST);
    rc = cbprev(t, &item);
    for (auto it = m.rbegin(); it != m.rend(); ++it) {
      ASSERT_EQ(rc, CBT_DONE);
      ASSERT_EQ(curKey(t), it->first);
      ASSERT_EQ(item, it->second);
      rc = cbprev(t, &item);
    }
    ASSERT_EQ(rc, CBT_BEFORE);
  }
};

class CbtModel : public CbtTest, public ::testing::WithParamInterface<int> {};

TEST_P(CbtModel, MatchesAMultimap)
{
  int bs = GetParam();
  /* a small pool: blocks come and go, and every step must make do with four */
  ASSERT_EQ(cbexit(), CBT_DONE);
  ASSERT_EQ(cbinit(4, 2048), CBT_DONE);
  std::string p = path("model");
  ModelRun run;
  run.rng.seed((unsigned)bs * 7919u);
  run.maxKey = bs - 20;
  run.t = cbcreate(p.c_str(), nullptr, (int16_t)bs);
  ASSERT_NE(run.t, nullptr);
  run.watch = cbopen(p.c_str(), nullptr);
  ASSERT_NE(run.watch, nullptr);
  int steps = bs <= 128 ? 6000 : 4000;
  for (int i = 1; i <= steps; i++) {
    /* grow for a while, then shrink to nothing and grow again */
    ASSERT_NO_FATAL_FAILURE(run.step()) << "step " << i;
    if (i % 250 == 0) {
      ASSERT_NO_FATAL_FAILURE(run.walk()) << "step " << i;
    }
    if (i == steps / 2) {
      while (!run.m.empty()) {
        auto it = run.m.begin();
        std::advance(it, run.rng() % run.m.size());
        ASSERT_EQ(del(run.t, it->first, it->second), CBT_DONE);
        run.m.erase(it);
      }
      ASSERT_NO_FATAL_FAILURE(run.walk());
      run.watching = false;
    }
  }
  ASSERT_EQ(cbclose(run.watch), CBT_DONE);
  ASSERT_EQ(cbclose(run.t), CBT_DONE);
  /* what was written reads back the same */
  run.t = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(run.t, nullptr);
  ASSERT_NO_FATAL_FAILURE(run.walk());
  ASSERT_EQ(cbclose(run.t), CBT_DONE);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, CbtModel, ::testing::Values(64, 128, 512, 2048));

/* ---- Sorted loading and read-only search --------------------------------- */

/* Keys of up to a few bytes from a small alphabet (so that many tie in
** their first bytes), some empty, some nearly a block long. */
std::vector<std::string>
tieKeys(std::mt19937 &rng, int count, int maxKey)
{
  std::vector<std::string> keys;
  for (int i = 0; i < count; i++) {
    int r = (int)(rng() % 100);
    int len = r < 2 ? 0 : (r < 6 ? maxKey - (int)(rng() % 3) : (r < 40 ? 9 + (int)(rng() % 4) : 1 + (int)(rng() % 7)));
    std::string k;
    for (int j = 0; j < len; j++) k += (char)("ab\x01\xff"[rng() % 4]);
    keys.push_back(k);
  }
  return keys;
}

/* Every key and item of the model, and keys it lacks, found as the model
** says: the first entry not less than the key (or key and item). */
void
findsMatch(Cbtree *t, Model &m, const std::vector<std::string> &absent)
{
  for (auto it = m.begin(); it != m.end(); ++it) {
    uint32_t item = it->second;
    ASSERT_EQ(cbfinditem(t, it->first.data(), (int16_t)it->first.size(), &item), CBT_FOUND);
    ASSERT_EQ(item, it->second);
    ASSERT_EQ(curKey(t), it->first);
    auto next = std::next(it);
    int rc = cbnext(t, &item);
    if (next == m.end()) {
      ASSERT_EQ(rc, CBT_PAST);
    } else {
      ASSERT_EQ(rc, CBT_DONE);
      ASSERT_EQ(item, next->second);
      ASSERT_EQ(curKey(t), next->first);
    }
  }
  for (const std::string &k : absent) {
    uint32_t got = 0;
    int rc = cbfind(t, k.data(), (int16_t)k.size(), &got);
    auto it = modelLower(m, k, 0);
    if (it == m.end()) {
      ASSERT_EQ(rc, CBT_PAST) << k;
      continue;
    }
    ASSERT_EQ(rc, it->first == k ? CBT_FOUND : CBT_NOTFOUND) << k;
    ASSERT_EQ(got, it->second);
    ASSERT_EQ(curKey(t), it->first);
  }
}

/* Keys added in ascending order, as the dictionary builder adds them: runs
** of one key under several items, empty and block-long keys, a pool of four
** buffers (leaves still taking appends are written out and read back), finds,
** a deletion and a commit along the way. The file passes the check and
** reads back as the model. A read-only open then finds every entry, twice, the second time through
** its blocks' tables of first key bytes. */
TEST_F(CbtTest, SortedLoadingFillsBlocksAndReadsBackTheSame)
{
  ASSERT_EQ(cbexit(), CBT_DONE);
  ASSERT_EQ(cbinit(4, 2048), CBT_DONE);
  const int bs = 512;
  std::mt19937 rng(20261212);
  std::vector<std::string> keys = tieKeys(rng, 3000, bs - 20);
  Model m;
  for (size_t i = 0; i < keys.size(); i++)
    if (modelFind(m, keys[i], (uint32_t)(i % 5)) == m.end()) modelInsert(m, keys[i], (uint32_t)(i % 5));
  std::string p = path("sorted");
  Cbtree *t = cbcreate(p.c_str(), nullptr, bs);
  ASSERT_NE(t, nullptr);
  Model loaded;
  size_t n = 0;
  for (auto it = m.begin(); it != m.end(); ++it, ++n) {
    ASSERT_EQ(ins(t, it->first, it->second, 1), CBT_DONE) << cberrmsg(cberrcode()) << " at " << n;
    modelInsert(loaded, it->first, it->second);
    if (n % 97 == 0) {
      auto probe = loaded.begin();
      std::advance(probe, rng() % loaded.size());
      uint32_t item = probe->second;
      ASSERT_EQ(cbfinditem(t, probe->first.data(), (int16_t)probe->first.size(), &item), CBT_FOUND);
      ASSERT_EQ(curKey(t), probe->first);
    }
    if (n == m.size() / 3) ASSERT_EQ(cbflush(t), CBT_DONE);
    if (n == m.size() / 2) {
      auto gone = loaded.begin();
      std::advance(gone, loaded.size() / 2);
      ASSERT_EQ(del(t, gone->first, gone->second), CBT_DONE);
      loaded.erase(gone);
    }
  }
  char msg[300];
  ASSERT_EQ(cbcheck(t, msg, sizeof msg), 0) << msg;
  ASSERT_EQ(cbclose(t), CBT_DONE);

  std::vector<std::string> absent = tieKeys(rng, 400, bs - 20);
  CbtStats before, after;
  cbstats(&before);
  t = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  for (int round = 0; round < 2; round++) ASSERT_NO_FATAL_FAILURE(findsMatch(t, loaded, absent));
  ModelRun run; /* its walk: the check, then every entry forwards and backwards */
  run.t = t;
  run.m = loaded;
  ASSERT_NO_FATAL_FAILURE(run.walk());
  cbstats(&after);
  EXPECT_GT(after.tabled - before.tabled, loaded.size());
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

/* ---- Open files ---------------------------------------------------------- */

TEST_F(CbtTest, HandlesOnOneFileShareIt)
{
  std::string p = path("shared");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  /* another spelling of the same path is the same file */
  std::string other = dir + "/./shared";
  Cbtree *u = cbopen(other.c_str(), nullptr);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(ins(t, "k", 1), CBT_DONE);
  uint32_t item;
  EXPECT_EQ(cbfind(u, "k", 1, &item), CBT_FOUND);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  ASSERT_EQ(ins(u, "l", 2), CBT_DONE);
  EXPECT_EQ(cbfind(u, "l", 1, &item), CBT_FOUND);

  /* no second opener in the other mode, no re-creation under its handles */
  EXPECT_EQ(cbopen_rdonly(p.c_str(), nullptr), nullptr);
  EXPECT_EQ(cberrcode(), CBE_OPEN);
  EXPECT_EQ(cbconcode(), 2);
  EXPECT_EQ(cbcreate(p.c_str(), nullptr, 512), nullptr);
  EXPECT_EQ(cberrcode(), CBE_CREATE);
  EXPECT_EQ(cbcreate(other.c_str(), nullptr, 512), nullptr);
  ASSERT_EQ(cbclose(u), CBT_DONE);

  Cbtree *r = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cbopen(p.c_str(), nullptr), nullptr);
  EXPECT_EQ(cbhead(r, &item), CBT_DONE);
  EXPECT_EQ(cbnext(r, &item), CBT_DONE);
  EXPECT_EQ(item, 2u);
  ASSERT_EQ(cbclose(r), CBT_DONE);
}

TEST_F(CbtTest, OpenFailures)
{
  EXPECT_EQ(cbopen(path("missing").c_str(), nullptr), nullptr);
  EXPECT_EQ(cbfcncode(), CBF_OPEN);
  EXPECT_EQ(cberrcode(), CBE_OPEN);
  EXPECT_EQ(cbconcode(), 2);
  EXPECT_EQ(cbopen(dir.c_str(), nullptr), nullptr); /* a folder */
  EXPECT_EQ(cberrcode(), CBE_OPEN);
  EXPECT_EQ(cbclose(nullptr), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_BADTREE);
  ASSERT_EQ(cbexit(), CBT_DONE);
  EXPECT_EQ(cbopen(path("missing").c_str(), nullptr), nullptr);
  EXPECT_EQ(cberrcode(), CBE_NOPOOL);
  EXPECT_EQ(cbexit(), CBT_ERROR);
  ASSERT_EQ(cbinit(0, 0), CBT_DONE);
  EXPECT_EQ(cbbufcnt(), 5);
  EXPECT_EQ(cbbufsize(), 512);
  EXPECT_EQ(cbinit(8, 8192), CBT_ERROR); /* a pool exists */
  EXPECT_EQ(cberrcode(), CBE_POOL);
  EXPECT_EQ(cbaddbufs(3), 3);
  EXPECT_EQ(cbrmbufs(100), 4);
  EXPECT_EQ(cbbufcnt(), 4);
}

/* An external pool: made by the caller, adopted, and freed after cbexit. */
TEST_F(CbtTest, ExternalPool)
{
  ASSERT_EQ(cbexit(), CBT_DONE);
  CbtPool *pool = mk_pool(8192, 8);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(expand_pool(pool, 2), 2);
  ASSERT_EQ(cbinitwithpool(pool, 10, 8192), CBT_DONE);
  EXPECT_EQ(cbbufcnt(), 10);
  Cbtree *t = cbcreate(path("ext").c_str(), nullptr, 8192);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(ins(t, "k", 1), CBT_DONE);
  EXPECT_EQ(free_pool(pool), CBT_ERROR); /* still in use */
  ASSERT_EQ(cbexit(), CBT_DONE);        /* closes the handle */
  EXPECT_EQ(free_pool(pool), CBT_DONE);
  ASSERT_EQ(cbinit(8, 8192), CBT_DONE);
  t = cbopen_rdonly(path("ext").c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  uint32_t item;
  EXPECT_EQ(cbfind(t, "k", 1, &item), CBT_FOUND);
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

/* A closed file's blocks serve its next opening while the file is unchanged. */
TEST_F(CbtTest, ClosedFilesKeepTheirBlocksWhileUnchanged)
{
  std::string p = path("kept");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 1024);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 50; i++) ASSERT_EQ(ins(t, "key" + std::to_string(i), (uint32_t)i), CBT_DONE);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  struct timespec closed;
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &closed), 0);
  /* a file changed within the last moments is never kept: file times move
  ** in ticks, and a change in the same tick could go unseen */
  auto settle = [&] { MvTestWaitUntilOlder(p, 25); }; /* older than the engine's 20 ms window */
  auto lookup = [&](const char *key, uint32_t want) -> std::pair<uint64_t, uint64_t> {
    CbtStats before, after;
    cbstats(&before);
    Cbtree *r = cbopen_rdonly(p.c_str(), nullptr);
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return {0, 0};
    uint32_t item = 0;
    EXPECT_EQ(cbfind(r, key, (int16_t)strlen(key), &item), CBT_FOUND);
    EXPECT_EQ(item, want);
    EXPECT_EQ(cbclose(r), CBT_DONE);
    cbstats(&after);
    return std::make_pair(after.reopened - before.reopened, after.reads - before.reads);
  };
  auto first = lookup("key6", 6);
  /* Written just now: the close, which wrote it last, kept nothing when the
  ** file's times were within 20 ms of its end. Whether they were depends on
  ** the machine's load (a close held up longer rightly keeps the file), so
  ** it is checked when the file's times show it. */
  struct stat written;
  ASSERT_EQ(stat(p.c_str(), &written), 0);
  auto ns = [](const struct timespec &t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; };
  if (std::max(ns(written.st_mtim), ns(written.st_ctim)) > ns(closed) - 20000000LL) EXPECT_EQ(first.first, 0u);
  settle();
  lookup("key7", 7);
  first = lookup("key7", 7);
  EXPECT_EQ(first.first, 1u);
  EXPECT_EQ(first.second, 0u);
  /* a file changed behind the engine's back is read again */
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  auto second = lookup("key8", 8);
  EXPECT_EQ(second.first, 0u);
  EXPECT_GT(second.second, 0u);
  settle();
  lookup("key9", 9);
  auto third = lookup("key9", 9);
  EXPECT_EQ(third.first, 1u);
  EXPECT_EQ(third.second, 0u);
  /* a new file under the name is another file */
  MvTestWriteFile(p, MvTestReadFile(p));
  auto fourth = lookup("key10", 10);
  EXPECT_EQ(fourth.first, 0u);
  settle();
  lookup("key10", 10);
  /* so is one renamed over it, even of the same size and time */
  std::string q = path("other");
  t = cbcreate(q.c_str(), nullptr, 1024);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 50; i++) ASSERT_EQ(ins(t, "key" + std::to_string(i), (uint32_t)i + 100), CBT_DONE);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  struct timespec same[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, q.c_str(), same, 0), 0);
  ASSERT_EQ(rename(q.c_str(), p.c_str()), 0);
  auto fifth = lookup("key11", 111);
  EXPECT_EQ(fifth.first, 0u);
  /* rewritten at once with the same size: read again, never served stale */
  std::string bytes = MvTestReadFile(p);
  for (int round = 0; round < 3; round++) {
    lookup("key12", 112);
    size_t at = bytes.rfind("key12");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = (char)('5' + round); /* key12 becomes key5x in place */
    MvTestWriteFile(p, bytes);
    Cbtree *r = cbopen_rdonly(p.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    uint32_t item;
    EXPECT_NE(cbfind(r, "key12", 5, &item), CBT_FOUND) << round;
    ASSERT_EQ(cbclose(r), CBT_DONE);
    bytes[at + 3] = '1';
    MvTestWriteFile(p, bytes);
  }
}

/* ---- Limits and damage --------------------------------------------------- */

std::string
withCtl(std::string f, std::vector<uint16_t> w)
{
  w[7] = 0;
  for (int i = 0; i < 7; i++) w[7] ^= w[(size_t)i];
  for (size_t i = 0; i < 8; i++) {
    f[2 * i] = (char)(w[i] >> 8);
    f[2 * i + 1] = (char)w[i];
  }
  return f;
}

TEST_F(CbtTest, BlockNumbersStopAtTheLastOne)
{
  std::string p = path("limit");
  Cbtree *t = cbcreate(p.c_str(), nullptr, 512);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  /* as if 65,533 blocks were in use: the file reaches that far, sparsely */
  MvTestWriteFile(p, withCtl(MvTestReadFile(p), {512, 0, 65533, 0, 0, 0, 0, 0}));
  ASSERT_EQ(truncate(p.c_str(), 65534LL * 512), 0);
  t = cbopen(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(ins(t, "first", 1), CBT_DONE); /* takes block 65,534 */
  int i = 0, rc;
  while ((rc = ins(t, "key" + std::to_string(i), (uint32_t)i)) == CBT_DONE) i++;
  EXPECT_EQ(rc, CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_FULL);
  EXPECT_EQ(cbconcode(), 23);
  EXPECT_GT(i, 10);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  EXPECT_EQ(ctlWords(p)[2], 65534);
  EXPECT_EQ(ctlWords(p)[1], 65534);
  t = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  uint32_t item;
  int n = cbhead(t, &item) == CBT_DONE;
  while (cbnext(t, &item) == CBT_DONE) n++;
  EXPECT_EQ(n, i + 1);
  ASSERT_EQ(cbclose(t), CBT_DONE);
}

class CbtDamage : public CbtTest {
protected:
  std::string good;
  void SetUp() override
  {
    CbtTest::SetUp();
    std::string p = path("good");
    Cbtree *t = cbcreate(p.c_str(), nullptr, 128);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 300; i++) ASSERT_EQ(ins(t, "k" + std::to_string(i * 7919 % 1000), (uint32_t)i), CBT_DONE);
    ASSERT_EQ(cbclose(t), CBT_DONE);
    good = MvTestReadFile(p);
    ASSERT_GE(ctlWords(p)[6], 3); /* three levels at least */
  }
  /* Opens the bytes read-only; when that works, walks both ways, finds, and
  ** checks: every call returns a result, the walks end. Returns the open's
  ** error (0 when it opened) and whether anything reported damage. */
  std::pair<int, bool> exercise(const std::string &bytes, bool write = false)
  {
    std::string p = path("bad");
    MvTestWriteFile(p, bytes);
    Cbtree *t = write ? cbopen(p.c_str(), nullptr) : cbopen_rdonly(p.c_str(), nullptr);
    if (t == nullptr) return {cberrcode(), true};
    bool hurt = false;
    uint32_t item;
    int steps = 0, rc = cbhead(t, &item);
    while (rc == CBT_DONE && steps++ < 100000) rc = cbnext(t, &item);
    EXPECT_LT(steps, 100000);
    hurt |= rc == CBT_ERROR;
    steps = 0;
    rc = cbtail(t, &item);
    while (rc == CBT_DONE && steps++ < 100000) rc = cbprev(t, &item);
    EXPECT_LT(steps, 100000);
    hurt |= rc == CBT_ERROR;
    for (int i = 0; i < 1000; i += 37) {
      std::string k = "k" + std::to_string(i);
      hurt |= cbfind(t, k.data(), (int16_t)k.size(), &item) == CBT_ERROR;
      if (write) {
        hurt |= ins(t, k + "x", 1) == CBT_ERROR;
        hurt |= del(t, k, (uint32_t)i) == CBT_ERROR;
      }
    }
    char msg[200];
    hurt |= cbcheck(t, msg, sizeof msg) != 0;
    CbtStats st;
    cbstats(&st);
    EXPECT_EQ(st.pinned, 0u); /* no failure leaves a block pinned */
    cbclose(t);
    return {0, hurt};
  }
  uint16_t w(int i) { return be16(good, 2 * (size_t)i); }
};

TEST_F(CbtDamage, ControlRecordFaultsRefuseTheOpen)
{
  std::string bad = good;
  bad[15] ^= 1; /* parity */
  EXPECT_EQ(exercise(bad).first, CBE_PARITY);
  EXPECT_EQ(cbconcode(), 7);
  bad = good;
  put16(bad, 0, 16384);
  EXPECT_EQ(exercise(bad).first, CBE_BLKSIZE);
  put16(bad, 0, 10);
  EXPECT_EQ(exercise(bad).first, CBE_BLKSIZE);
  EXPECT_EQ(exercise(good.substr(0, good.size() / 2)).first, CBE_CORRUPT); /* truncated */
  EXPECT_EQ(exercise(good.substr(0, 1)).first, CBE_OPEN);
  EXPECT_EQ(exercise("").first, CBE_OPEN);
  std::vector<uint16_t> words;
  for (int i = 0; i < 8; i++) words.push_back(w(i));
  auto v = words;
  v[1] = 0; /* a root of 0 with a depth */
  EXPECT_EQ(exercise(withCtl(good, v)).first, CBE_CORRUPT);
  v = words;
  v[6] = 40;
  EXPECT_EQ(exercise(withCtl(good, v)).first, CBE_CORRUPT);
  v = words;
  v[2] = 65535;
  EXPECT_EQ(exercise(withCtl(good, v)).first, CBE_CORRUPT);
  EXPECT_EQ(exercise(good), std::make_pair(0, false));
}

TEST_F(CbtDamage, DamagedBlocksGiveErrors)
{
  uint16_t root = w(1), first = w(3), last = w(4);
  size_t bs = 128;
  struct Case {
    const char *what;
    size_t at;
    uint16_t value;
  } cases[] = {
    {"root count", root * bs + 6, 0x7FFF},
    {"root key area", root * bs + 8, 200},
    {"root key offset", root * bs + 10, 127},
    {"root low child 0", root * bs, 0},
    {"root child past the end", root * bs + 18, 60000},
    {"root child is itself", root * bs + 18, root},
    {"leaf key length", first * bs + 12, 300},
    {"leaf marked free", first * bs, 0},
    {"leaf turned node", first * bs, 2},
    {"last leaf loops back", last * bs + 4, first},
    {"first leaf loops back", first * bs + 2, last},
    {"root depth lie", 12, 2},
  };
  for (const Case &c : cases) {
    std::string bad = good;
    put16(bad, c.at, c.value);
    if (c.at < 16) bad = withCtl(bad, {w(0), w(1), w(2), w(3), w(4), w(5), c.value, 0});
    auto r = exercise(bad);
    EXPECT_TRUE(r.second) << c.what;
    auto rw = exercise(bad, true);
    EXPECT_TRUE(rw.second) << c.what;
  }
}

/* Random damage: whatever the bytes, every call returns and nothing crashes. */
TEST_F(CbtDamage, RandomDamageNeverCrashes)
{
  std::mt19937 rng(12345);
  for (int round = 0; round < 150; round++) {
    std::string bad = good;
    int flips = 1 + (int)(rng() % 6);
    for (int i = 0; i < flips; i++) {
      size_t at = 16 + rng() % (bad.size() - 16);
      bad[at] = (char)(rng() % 4 == 0 ? 0 : rng());
    }
    exercise(bad, round % 2 == 1);
  }
}

} // namespace
