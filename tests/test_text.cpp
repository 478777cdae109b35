/*
** Tests of the temporary block store, its buffer pool, the text buffer Twxt
** and the in-memory string splicing.
*/
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_bufpool.h"
#include "base/ch_err.h"
#include "base/ch_srep.h"
#include "base/ch_zinum.h"
#include "text/ch_text.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

/* Each test gets its own private folder and a fresh block store. */
class StoreTest : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override
  {
    dir = MvTestDir(std::string("store-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
  }
  void TearDown() override
  {
    plat_fault_set(PLAT_FAULT_WRITE, 0);
    EXPECT_EQ(BlwckPinnedCount(), 0);
    BlwckFinish();
  }
};

/* Walks the chain by its headers and checks the text's invariants; returns
** the block sizes in chain order. */
std::vector<int>
CheckChain(Twxt *t)
{
  std::vector<int> sizes;
  if (t->nBytes == 0) {
    EXPECT_EQ(t->thisPos, 0);
    EXPECT_EQ(t->blockPos, 0);
    EXPECT_EQ(t->firstBlock, BLWKNUM_NONE);
    return sizes;
  }
  BlwckNum n = t->firstBlock, prev = BLWKNUM_NONE;
  long sum = 0;
  bool cursorSeen = false;
  while (n != BLWKNUM_NONE) {
    BlockDescription bd;
    EXPECT_EQ(GetBlockDescription(n, &bd), MV_OK);
    EXPECT_EQ(bd.prev, prev);
    EXPECT_GE(bd.size, 1);
    EXPECT_LE(bd.size, BLWCK_DATA_SIZE);
    if (n == t->thisBlock) {
      cursorSeen = true;
      EXPECT_EQ(t->blockPos, sum);
      EXPECT_GE(t->thisPos, t->blockPos);
      if (bd.next == BLWKNUM_NONE) EXPECT_LE(t->thisPos - t->blockPos, bd.size);
      else EXPECT_LT(t->thisPos - t->blockPos, bd.size);
    }
    sizes.push_back(bd.size);
    sum += bd.size;
    prev = n;
    n = bd.next;
    if (sizes.size() > 100000) break;
  }
  EXPECT_EQ(prev, t->lastBlock);
  EXPECT_EQ(sum, t->nBytes);
  EXPECT_TRUE(cursorSeen);
  return sizes;
}

std::string
ReadAll(Twxt *t)
{
  WjPos keep = TwxtGetPos(t);
  TwxtSeekStart(t);
  std::string s((size_t)t->nBytes + 1, '\0');
  WjPos got = TwxtRead(t, s.data(), t->nBytes, t->nBytes + 1);
  s.resize((size_t)got);
  TwxtSetPos(t, keep);
  return s;
}

std::string
Filled(size_t n, char base = 'a')
{
  std::string s(n, ' ');
  for (size_t i = 0; i < n; i++) s[i] = (char)(base + i % 26);
  return s;
}

/* ---- Block store ------------------------------------------------------------ */

TEST_F(StoreTest, FirstBlockIsZeroAndIsReusedAfterFreeing)
{
  BlwckNum n = 7;
  Blwck *b = BlwckGetEmpty(&n);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(b->next, BLWKNUM_NONE);
  EXPECT_EQ(b->prev, BLWKNUM_NONE);
  memset(b->data, 'x', 100);
  b->nbytes = 100;
  ASSERT_EQ(BlwckFree(b, n), MV_OK);
  b = BlwckGetEmpty(&n);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(BlwckHighBlock(), 1u);
  EXPECT_EQ(b->nbytes, 0);
  for (int i = 0; i < BLWCK_DATA_SIZE; i++) ASSERT_EQ(b->data[i], 0) << i;
  BlwckRelease(b);
}

TEST_F(StoreTest, FreedChainIsReusedInChainOrder)
{
  BlwckNum num[3];
  Blwck *b[3];
  for (int i = 0; i < 3; i++) ASSERT_NE(b[i] = BlwckGetEmpty(&num[i]), nullptr);
  /* chain them 2 -> 0 -> 1 */
  b[2]->next = num[0];
  b[0]->next = num[1];
  for (int i = 0; i < 3; i++) BlwckPut(b[i]);
  ASSERT_EQ(BlwckFreeChain(num[2], num[1]), MV_OK);
  BlwckNum got[3];
  for (int i = 0; i < 3; i++) {
    Blwck *x = BlwckGetEmpty(&got[i]);
    ASSERT_NE(x, nullptr);
    BlwckRelease(x);
  }
  EXPECT_EQ(got[0], num[2]);
  EXPECT_EQ(got[1], num[0]);
  EXPECT_EQ(got[2], num[1]);
  EXPECT_EQ(BlwckHighBlock(), 3u);
}

TEST_F(StoreTest, MisusedFreeIsRefusedAndChangesNothing)
{
  BlwckNum n;
  Blwck *b = BlwckGetEmpty(&n);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BlwckFree(nullptr, n), MV_NOT_OK);
  EXPECT_EQ(BlwckFree(b, BLWKNUM_NONE), MV_NOT_OK);
  EXPECT_EQ(BlwckFree(b, 5), MV_NOT_OK);
  EXPECT_EQ(BlwckFreeChain(BLWKNUM_NONE, n), MV_NOT_OK);
  EXPECT_EQ(BlwckFreeChain(n, 9), MV_NOT_OK); /* 9 cannot be pinned */
  BlwckRelease(b);
  EXPECT_EQ(BlwckGet(BLWKNUM_NONE), nullptr);
  EXPECT_EQ(BlwckGet(1), nullptr); /* beyond the file */
  /* nothing went to the free chain: the next block is a new one */
  Blwck *c = BlwckGetEmpty(&n);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(n, 1u);
  BlwckRelease(c);
}

TEST_F(StoreTest, DamagedFreeChainIsDroppedAndTheFileGrows)
{
  BlwckNum n;
  Blwck *b = BlwckGetEmpty(&n);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(BlwckFree(b, n), MV_OK);
  b = BlwckGet(n); /* damage the freed block's link */
  b->next = 4000;
  BlwckPut(b);
  BlwckNum m;
  Blwck *c = BlwckGetEmpty(&m);
  ASSERT_NE(c, nullptr); /* the refused block was unpinned: TearDown checks the count */
  EXPECT_EQ(m, 1u);
  BlwckRelease(c);
}

TEST_F(StoreTest, InfoTextAndPrivateFile)
{
  BlwckNum n;
  for (int i = 0; i < 2; i++) BlwckRelease(BlwckGetEmpty(&n));
  char info[80];
  GetBlockFileInfo(info, sizeof info);
  EXPECT_STREQ(info, "2 blocks of size 8192; 64 buffers");
  std::string name = GetBlockFileName();
  EXPECT_EQ(name, dir + "/mirvak/mirvak00.tmp");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 2 * BLWCK_SIZE);
  EXPECT_GT(BytesAvailableOnBlockVolume(), 0);
  BlwckFinish();
  EXPECT_NE(stat(name.c_str(), &st), 0);
  EXPECT_EQ(GetBlockFileName(), nullptr);
  ASSERT_EQ(BlwckOpenStore(), MV_OK);
}

TEST_F(StoreTest, LockedFileOfAnotherCopyIsSkippedAndLeftoverIsReplaced)
{
  BlwckFinish();
  std::string folder = dir + "/mirvak/";
  /* mirvak00: held by a running copy; mirvak01: left behind by a crash */
  PlatFile held = -1;
  ASSERT_EQ(plat_file_open((folder + "mirvak00.tmp").c_str(), PLAT_O_READ | PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_PRIVATE,
                           &held),
            MV_OK);
  ASSERT_EQ(plat_file_lock(held, 1, 0), MV_OK);
  MvTestWriteFile(folder + "mirvak01.tmp", "old data");
  ASSERT_EQ(BlwckOpenStore(), MV_OK);
  EXPECT_EQ(std::string(GetBlockFileName()), folder + "mirvak01.tmp");
  EXPECT_EQ(MvTestReadFile(folder + "mirvak01.tmp"), std::string(1, '\0'));
  EXPECT_EQ(MvTestReadFile(folder + "mirvak00.tmp"), "");
  plat_file_close(held);
}

/* Another start that made its block file but has not yet locked it: this
** one takes the file for a leftover, removes it and makes its own under the
** name. The other must give up the file it made rather than open the name,
** which is now this one's file (it would write its text there and remove the
** file at its end). */
TEST_F(StoreTest, AStartWhoseNewFileWasTakenForALeftoverLeavesTheNameToItsNewOwner)
{
  BlwckFinish();
  std::string in = dir + "/in.txt", out = dir + "/out.txt", err = dir + "/err.txt";
  MvTestWriteFile(in, "10\n9\n");
  setenv("MIRVAK_STOP_AT", "block-file-made", 1);
  int pid = MvTestStartTool({"mvconvert", "34"}, in, out, err);
  unsetenv("MIRVAK_STOP_AT");
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the other start ended before it made its file: " << MvTestReadFile(err);
  ASSERT_EQ(BlwckOpenStore(), MV_OK);
  std::string mine = GetBlockFileName();
  struct stat before, after;
  ASSERT_EQ(stat(mine.c_str(), &before), 0);
  kill(pid, SIGCONT);
  EXPECT_EQ(MvTestWaitTool(pid), 0) << MvTestReadFile(err);
  EXPECT_EQ(MvTestReadFile(out), "9\n10\n");
  ASSERT_EQ(stat(mine.c_str(), &after), 0) << "the other start removed this one's block file at its end";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size) << "the other start wrote into this one's block file";
}

/* A private folder whose path is exactly len bytes long (runtime folder plus
** "/mirvak"). */
std::string
FolderOfLength(const std::string &base, size_t len)
{
  std::string rt = base;
  while (rt.size() + 7 < len) {
    size_t part = std::min<size_t>(200, len - 7 - rt.size() - 1);
    rt += "/" + std::string(part ? part : 1, 'd');
  }
  return rt;
}

TEST_F(StoreTest, OverlongFolderIsRefused)
{
  BlwckFinish();
  for (size_t len : {498u, 499u}) {
    std::string rt = FolderOfLength(dir + "/n" + std::to_string(len), len);
    ASSERT_EQ(rt.size() + 7, len);
    setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
    std::filesystem::create_directories(rt);
    MVStatus st = BlwckOpenStore();
    if (len == 498) { /* with "/mirvak00.tmp" the path is 511 bytes: it fits */
      EXPECT_EQ(st, MV_OK);
      EXPECT_EQ(strlen(GetBlockFileName()), 511u);
      BlwckFinish();
    } else {
      EXPECT_EQ(st, MV_ERR_NAME);
    }
  }
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ASSERT_EQ(BlwckOpenStore(), MV_OK);
}

TEST_F(StoreTest, FailedWriteOfNewBlockGivesNoBlockAndNoStaleCopy)
{
  BlwckNum n;
  Blwck *b = BlwckGetEmpty(&n);
  ASSERT_NE(b, nullptr);
  BlwckRelease(b);
  plat_fault_set(PLAT_FAULT_WRITE, 1);
  EXPECT_EQ(BlwckGetEmpty(&n), nullptr);
  EXPECT_EQ(BlwckHighBlock(), 1u);
  /* the number is given again, and its block reads back what is written */
  b = BlwckGetEmpty(&n);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(n, 1u);
  b->data[0] = 'q';
  BlwckPut(b);
  for (int i = 0; i < 100; i++) BlwckRelease(BlwckGetEmpty(&n)); /* push block 1 out of the pool */
  b = BlwckGet(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data[0], 'q');
  BlwckRelease(b);
}

TEST_F(StoreTest, FatalErrorRemovesTheBlockFile)
{
  std::string name = GetBlockFileName();
  setenv("MIRVAK_DATA", dir.c_str(), 1); /* the error log goes to the scratch folder */
  EXPECT_EXIT(MirvakFatalError("test"), ::testing::ExitedWithCode(255), "");
  unsetenv("MIRVAK_DATA");
  struct stat st;
  EXPECT_NE(stat(name.c_str(), &st), 0);
}

/* ---- Buffer pool ---------------------------------------------------------------- */

class PoolTest : public ::testing::Test {
protected:
  std::string path;
  MirvakBlockFile *bf = nullptr;
  int size = 0;
  void SetUp() override
  {
    path = MvTestDir(std::string("pool-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "/blocks";
    std::string bytes;
    for (int i = 0; i < 100; i++) bytes += std::string(BLWCK_SIZE, (char)i);
    MvTestWriteFile(path, bytes);
    bf = WBufOpenBlocks(path.c_str(), &size);
    ASSERT_NE(bf, nullptr);
    ASSERT_EQ(size, WBUF_MAX_BUFFERS);
  }
  void TearDown() override
  {
    plat_fault_set(PLAT_FAULT_WRITE, 0);
    WBufCloseBlocks(bf);
  }
};

TEST_F(PoolTest, AllBuffersPinnedRefusesAnother)
{
  std::vector<uc *> held;
  for (int i = 0; i < size; i++) {
    uc *b = WBufGetBlock(bf, (BlwckNum)i);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b[0], (uc)i);
    held.push_back(b);
  }
  EXPECT_EQ(WBufGetBlock(bf, (BlwckNum)size), nullptr);
  EXPECT_EQ(WBufError(), MV_ERR_NO_BUFFERS);
  EXPECT_EQ(WBufEmptyBlock(bf, (BlwckNum)size), nullptr);
  for (int i = 0; i < size; i++) EXPECT_EQ(held[i][5], (uc)i); /* no buffer changed */
  /* freeing the most recent one lets it be reused, and the list stays whole */
  EXPECT_EQ(WBufReleaseBlock(bf, held.back()), MV_OK);
  held.pop_back();
  uc *b = WBufGetBlock(bf, 80);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0], 80);
  WBufReleaseBlock(bf, b);
  for (uc *h : held) WBufReleaseBlock(bf, h);
  for (int i = 0; i < 100; i++) {
    uc *c = WBufGetBlock(bf, (BlwckNum)(99 - i));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[1], (uc)(99 - i));
    WBufReleaseBlock(bf, c);
  }
}

TEST_F(PoolTest, ChangedBlockIsWrittenBeforeItsBufferIsReused)
{
  uc *b = WBufGetBlock(bf, 3);
  memset(b, 'Z', BLWCK_SIZE);
  ASSERT_EQ(WBufPutBlock(bf, b, 0), MV_OK);
  for (int i = 10; i < 10 + size; i++) WBufReleaseBlock(bf, WBufGetBlock(bf, (BlwckNum)i));
  EXPECT_EQ(MvTestReadFile(path).substr(3 * BLWCK_SIZE, 4), "ZZZZ");
  b = WBufGetBlock(bf, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[BLWCK_SIZE - 1], 'Z');
  WBufReleaseBlock(bf, b);
}

TEST_F(PoolTest, FailingWritesLoseNothing)
{
  /* a flush that fails: MV_ERR_IO, the buffer unpinned but still changed */
  uc *b = WBufGetBlock(bf, 4);
  memset(b, 'W', 10);
  plat_fault_set(PLAT_FAULT_WRITE, 1);
  EXPECT_EQ(WBufPutBlock(bf, b, 1), MV_ERR_IO);
  /* a changed block whose write-back fails stays in its buffer, changed */
  b = WBufGetBlock(bf, 5);
  memset(b, 'V', 10);
  WBufPutBlock(bf, b, 0);
  for (int i = 10; i < 10 + size - 2; i++) WBufReleaseBlock(bf, WBufGetBlock(bf, (BlwckNum)i));
  /* blocks 4 (clean, unwritten) and 5 (dirty) are now the oldest */
  plat_fault_set(PLAT_FAULT_WRITE, 1);
  EXPECT_EQ(WBufGetBlock(bf, 90), nullptr);
  EXPECT_EQ(WBufError(), MV_ERR_IO);
  plat_fault_set(PLAT_FAULT_WRITE, 0);
  b = WBufGetBlock(bf, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0], 'V');
  WBufReleaseBlock(bf, b);
  for (int i = 20; i < 20 + size; i++) WBufReleaseBlock(bf, WBufGetBlock(bf, (BlwckNum)i));
  EXPECT_EQ(MvTestReadFile(path).substr(5 * BLWCK_SIZE, 2), "VV");
  EXPECT_EQ(MvTestReadFile(path).substr(4 * BLWCK_SIZE, 2), "WW"); /* the failed flush was retried */
}

TEST(PoolOpen, MissingFileIsRefused)
{
  int n = -1;
  EXPECT_EQ(WBufOpenBlocks((MvTestDir("pool-missing") + "/none").c_str(), &n), nullptr);
  EXPECT_EQ(WBufError(), MV_ERR_FNF);
  EXPECT_EQ(n, 0);
}

/* ---- Text buffer ------------------------------------------------------------------ */

class TextTest : public StoreTest {
protected:
  Twxt *t = nullptr;
  void SetUp() override
  {
    StoreTest::SetUp();
    t = TwxtNew();
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override
  {
    TwxtFree(t);
    StoreTest::TearDown();
  }
};

TEST_F(TextTest, AppendingFillsBlocksCompletely)
{
  std::string s = Filled(8177);
  ASSERT_EQ(TwxtAppend(t, s.data(), (WjPos)s.size()), MV_OK);
  EXPECT_EQ(CheckChain(t), (std::vector<int>{8176, 1}));
  EXPECT_EQ(t->thisBlock, t->lastBlock);
  EXPECT_EQ(t->thisPos - t->blockPos, 1);
  EXPECT_EQ(ReadAll(t), s);
  /* byte by byte gives the same */
  Twxt *u = TwxtNew();
  for (char c : s) ASSERT_EQ(TwxtInsertByte(u, c), MV_OK);
  EXPECT_EQ(CheckChain(u), (std::vector<int>{8176, 1}));
  TwxtFree(u);
}

TEST_F(TextTest, InsertAtBoundaryUsesTheNeighbourWithRoom)
{
  std::string s = Filled(8186);
  TwxtAppend(t, s.data(), (WjPos)s.size()); /* 8176 + 10 */
  ASSERT_EQ(TwxtSetPos(t, 8176), MV_OK);
  ASSERT_EQ(TwxtInsertByte(t, 'X'), MV_OK);
  EXPECT_EQ(CheckChain(t), (std::vector<int>{8176, 11}));
  s.insert(8176, "X");
  EXPECT_EQ(ReadAll(t), s);

  /* a full second block with room in the first: the byte goes to the first */
  std::string u = Filled(2 * 8176, 'A');
  TwxtWipe(t);
  TwxtAppend(t, u.data(), (WjPos)u.size());
  TwxtSetPos(t, 0);
  TwxtDelete(t, 10);
  u.erase(0, 10);
  EXPECT_EQ(CheckChain(t), (std::vector<int>{8166, 8176}));
  TwxtSetPos(t, 8166);
  ASSERT_EQ(TwxtInsertByte(t, 'Y'), MV_OK);
  u.insert(8166, "Y");
  EXPECT_EQ(CheckChain(t), (std::vector<int>{8167, 8176}));
  EXPECT_EQ(TwxtGetPos(t), 8167);
  EXPECT_EQ(ReadAll(t), u);
}

TEST_F(TextTest, NulIsStoredAsSpace)
{
  ASSERT_EQ(TwxtInsert(t, "a\0b", 3), MV_OK);
  TwxtSetPos(t, 0);
  ASSERT_EQ(TwxtPutByte(t, 0), MV_OK);
  EXPECT_EQ(ReadAll(t), "  b");
}

TEST_F(TextTest, DeletingBlocksKeepsTheChainAndReturnsBlocks)
{
  std::string s = Filled(3 * 8176 + 5);
  TwxtAppend(t, s.data(), (WjPos)s.size());
  /* the last block's whole content from its start */
  TwxtSetPos(t, 3 * 8176);
  ASSERT_EQ(TwxtDelete(t, 5), MV_OK);
  EXPECT_EQ(CheckChain(t), (std::vector<int>{8176, 8176, 8176}));
  EXPECT_EQ(TwxtGetPos(t), t->nBytes);
  /* a deletion across blocks */
  TwxtSetPos(t, 100);
  ASSERT_EQ(TwxtDelete(t, 8176 + 50), MV_OK);
  s.erase(3 * 8176);
  s.erase(100, 8176 + 50);
  CheckChain(t);
  EXPECT_EQ(ReadAll(t), s);
  /* everything from 0 */
  BlwckNum high = BlwckHighBlock();
  TwxtSetPos(t, 0);
  ASSERT_EQ(TwxtDelete(t, t->nBytes), MV_OK);
  EXPECT_EQ(t->nBytes, 0);
  CheckChain(t);
  TwxtAppend(t, s.data(), (WjPos)s.size());
  EXPECT_EQ(BlwckHighBlock(), high); /* freed blocks were reused */
}

TEST_F(TextTest, BadCountsAndPositionsChangeNothing)
{
  TwxtAppend(t, "hello", 5);
  EXPECT_EQ(TwxtDelete(t, 1), MV_NOT_OK); /* at the end */
  EXPECT_EQ(TwxtSetPos(t, 5), MV_OK);
  EXPECT_EQ(TwxtSetPos(t, 6), MV_NOT_OK);
  EXPECT_EQ(TwxtGetPos(t), 5);
  TwxtSetPos(t, 2);
  EXPECT_EQ(TwxtDelete(t, 4), MV_NOT_OK);
  EXPECT_EQ(TwxtDelete(t, -1), MV_NOT_OK);
  EXPECT_EQ(TwxtReplace(t, "abcd", 4, 4), MV_NOT_OK);
  /* a length that would not fit a position is refused before anything is read */
  char one = 'x';
  EXPECT_EQ(TwxtInsert(t, &one, INT32_MAX - 2), MV_NOT_OK);
  EXPECT_EQ(ReadAll(t), "hello");
  EXPECT_EQ(TwxtGetPos(t), 2);
  char buf[8];
  EXPECT_EQ(TwxtRead(t, buf, 3, 3), 0);
  EXPECT_EQ(TwxtGetPos(t), 2);
}

TEST_F(TextTest, SelectionRangeIsRepaired)
{
  TwxtAppend(t, "0123456789", 10);
  TwxtSetHighlightRange(t, 2, 7);
  TwxtHighlightIsBackwards(t, MV_SET_TRUE);
  WjPos a, b;
  EXPECT_EQ(TwxtGetHighlightRange(t, &a, &b), 5);
  EXPECT_EQ(TwxtHighlightIsBackwards(t, MV_ASK), 1);
  TwxtSetHighlightRange(t, 5, 3);
  EXPECT_EQ(TwxtGetHighlightRange(t, &a, &b), 0);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(TwxtHighlightIsBackwards(t, MV_ASK), 0);
  t->selStart = 11; /* stale after a deletion elsewhere */
  EXPECT_EQ(TwxtGetHighlightRange(t, &a, &b), 0);
  EXPECT_EQ(a, 10);
}

TEST_F(TextTest, CharactersForwardAndBack)
{
  const char *s = "a\xE4\xB8\xAD\xF0\x9F\x98\x80\x80z\xE4\xB8";
  TwxtAppend(t, s, (WjPos)strlen(s));
  TwxtSeekStart(t);
  int len = -1;
  EXPECT_EQ(TwxtGetZinLen(t, &len), (ZiNum)'a');
  EXPECT_EQ(len, 1);
  EXPECT_EQ(TwxtGetZinLen(t, &len), 0x4E2Du);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(TwxtGetZin(t), 0x1F600u);
  EXPECT_EQ(TwxtGetZin(t), 0x80u); /* a stray continuation byte reads as itself */
  EXPECT_EQ(TwxtGetZin(t), (ZiNum)'z');
  EXPECT_EQ(TwxtGetZinLen(t, &len), ZI_NONE); /* ends inside a sequence */
  EXPECT_EQ(len, 3);
  EXPECT_EQ(TwxtGetZinLen(t, &len), ZI_NONE);
  EXPECT_EQ(len, 0);
  TwxtSetPos(t, 9);
  EXPECT_EQ(TwxtGetPreviousZin(t), ZI_NONE); /* four continuation bytes in a row */
  EXPECT_EQ(TwxtGetPos(t), 5);
  TwxtSetPos(t, 8);
  EXPECT_EQ(TwxtGetPreviousZin(t), 0x1F600u);
  EXPECT_EQ(TwxtGetPos(t), 4);
  EXPECT_EQ(TwxtGetPreviousZin(t), 0x4E2Du);
  EXPECT_EQ(TwxtGetPreviousZin(t), (ZiNum)'a');
  EXPECT_EQ(TwxtGetPreviousZin(t), ZI_NONE);
  TwxtSeekEnd(t);
  EXPECT_EQ(TwxtGetPreviousZin(t), ZI_BAD); /* E4 B8: announces more than is there */
  TwxtWipe(t);
  ASSERT_EQ(TwxtPutZin(t, 0x110000), MV_OK);
  EXPECT_EQ(ReadAll(t), "\xEF\xBF\xBD");
}

/* The sequential readers against a model of their rules, on a text of many
** blocks with good and bad UTF-8 falling inside blocks and across their
** boundaries: by character forward and back, by line forward (measured and
** read, or measured and stepped over) and byte by byte back. Every walk
** loads each block into the read cache once and never walks the index; by
** character, all but a few characters a block are read inline from the read
** window, bad sequences included. */
TEST_F(TextTest, SequentialReadersWalkBlocksInOrder)
{
  const char *pieces[] = {"abc ", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80", "\n",
                          "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\x80",
                          "\xE4\xB8z", "\xF4\x90\x80\x80", "\xDF\xBF"};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < 200000) s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
  s += "end\n";
  ASSERT_EQ(TwxtAppend(t, s.data(), (WjPos)s.size()), MV_OK);
  const u64 blocks = (s.size() + BLWCK_DATA_SIZE - 1) / BLWCK_DATA_SIZE;
  /* the model: a character is as long as its first byte says; a single byte
  ** reads as itself, a longer one as ZiNumber decodes it */
  std::vector<ZiNum> fwd;
  for (size_t i = 0; i < s.size();) {
    int n = MBCLenFromFirstByte((uc)s[i]);
    fwd.push_back(n == 1 ? (ZiNum)(uc)s[i] : ZiNumber(s.substr(i, (size_t)n).c_str()));
    i += (size_t)n;
  }
  TwxtReadCounts c0, c1;
  auto counted = [&](const char *what, u64 maxLoads) {
    TwxtGetReadCounts(&c1);
    EXPECT_LE(c1.blockLoads - c0.blockLoads, maxLoads) << what;
    EXPECT_EQ(c1.seeks, c0.seeks) << what;
    /* out of line: opening the window on a block, and the characters
    ** within four bytes of its edge */
    if (strstr(what, "character")) EXPECT_LE(c1.slowZins - c0.slowZins, 6 * blocks + 2) << what;
    c0 = c1;
  };
  TwxtSeekStart(t);
  TwxtGetReadCounts(&c0);
  std::vector<ZiNum> got;
  for (ZiNum z; (z = TwxtGetZin(t)) != ZI_NONE;) got.push_back(z);
  EXPECT_EQ(got, fwd);
  counted("forward by character", blocks);
  /* back: up to four bytes to the first that is not a continuation byte */
  std::vector<ZiNum> back, want;
  for (size_t pos = s.size(); pos > 0;) {
    size_t k = 1;
    while (k < 4 && k < pos && ((uc)s[pos - k] & 0xC0) == 0x80) k++;
    if (((uc)s[pos - k] & 0xC0) == 0x80 && k == 4) {
      want.push_back(ZI_NONE); /* four continuation bytes: stepped over */
      pos -= 4;
      continue;
    }
    int n = MBCLenFromFirstByte((uc)s[pos - k]);
    want.push_back((size_t)n > k ? ZI_BAD : ZiNumber(s.substr(pos - k, (size_t)n).c_str()));
    pos -= k;
  }
  while (TwxtGetPos(t) > 0) back.push_back(TwxtGetPreviousZin(t));
  EXPECT_EQ(back, want);
  counted("back by character", blocks);
  for (int stepOver : {0, 1}) {
    TwxtSeekStart(t);
    TwxtGetReadCounts(&c0);
    std::string all;
    std::vector<char> line(s.size() + 1);
    for (WjPos n; (n = TwxtLengthToByte(t, '\n')) > 0;) {
      WjPos at = TwxtGetPos(t);
      if (stepOver) {
        all.append(s, (size_t)at, (size_t)n);
        ASSERT_EQ(TwxtSetPos(t, at + n), MV_OK);
      } else {
        ASSERT_EQ(TwxtRead(t, line.data(), n, (WjPos)line.size()), n);
        all.append(line.data(), (size_t)n);
      }
    }
    EXPECT_EQ(all, s);
    counted(stepOver ? "forward by line, stepping" : "forward by line, reading", blocks);
  }
  size_t newlines = 0;
  for (int b; (b = TwxtGetPreviousByte(t)) >= 0;) newlines += b == '\n';
  EXPECT_EQ(newlines, (size_t)std::count(s.begin(), s.end(), '\n'));
  counted("back by byte", blocks);
  /* the line readers: forward to each newline in pieces of at most 100
  ** bytes, then back to the start of each line before */
  std::string all;
  char piece[100];
  for (WjPos k; (k = TwxtReadToByte(t, piece, '\n', sizeof piece)) > 0; all.append(piece, (size_t)k)) {
    size_t at = all.size(), nl = s.find('\n', at);
    ASSERT_EQ(std::string(piece, (size_t)k), s.substr(at, std::min<size_t>(100, nl + 1 - at)));
  }
  EXPECT_EQ(all, s);
  counted("forward to each newline", blocks);
  std::vector<WjPos> starts, wantStarts;
  while (TwxtGetPos(t) > 0) {
    TwxtGetPreviousByte(t);
    MVBool found = TwxtBackToByte(t, '\n');
    EXPECT_EQ(found, TwxtGetPos(t) > 0);
    starts.push_back(TwxtGetPos(t));
  }
  for (size_t at = s.size(); at > 0;) {
    size_t nl = at >= 2 ? s.rfind('\n', at - 2) : std::string::npos;
    at = nl == std::string::npos ? 0 : nl + 1;
    wantStarts.push_back((WjPos)at);
  }
  EXPECT_EQ(starts, wantStarts);
  counted("back to each line's start", blocks);
}

/* A newline that is the last byte of a block: the line after it starts in
** the next block, reached both ways with the cursor in that block. */
TEST_F(TextTest, LineReadersAtABlocksLastByte)
{
  std::string s(BLWCK_DATA_SIZE - 1, 'a');
  s += "\nbcd\n";
  ASSERT_EQ(TwxtAppend(t, s.data(), (WjPos)s.size()), MV_OK);
  char buf[BLWCK_DATA_SIZE + 8];
  TwxtSeekStart(t);
  EXPECT_EQ(TwxtReadToByte(t, buf, '\n', sizeof buf), BLWCK_DATA_SIZE);
  EXPECT_EQ(TwxtGetByteNoMove(t), 'b');
  EXPECT_EQ(TwxtGetZin(t), (ZiNum)'b');
  TwxtSeekEnd(t);
  TwxtGetPreviousByte(t);
  EXPECT_TRUE(TwxtBackToByte(t, '\n'));
  EXPECT_EQ(TwxtGetPos(t), BLWCK_DATA_SIZE);
  EXPECT_EQ(TwxtGetByteNoMove(t), 'b');
  EXPECT_EQ(TwxtGetPreviousZin(t), (ZiNum)'\n');
  EXPECT_FALSE(TwxtBackToByte(t, '\n'));
  EXPECT_EQ(TwxtGetPos(t), 0);
  EXPECT_EQ(TwxtReadToByte(t, buf, 'a', 0), 0); /* no room: nothing read */
  EXPECT_EQ(TwxtGetPos(t), 0);
  CheckChain(t);
}

TEST_F(TextTest, LengthToByteCopyAndRead)
{
  std::string s = Filled(20000);
  s[15000] = '\n';
  TwxtAppend(t, s.data(), (WjPos)s.size());
  TwxtSetPos(t, 10);
  EXPECT_EQ(TwxtLengthToByte(t, '\n'), 14991);
  EXPECT_EQ(TwxtGetPos(t), 10);
  TwxtSetPos(t, 15001);
  EXPECT_EQ(TwxtLengthToByte(t, '\n'), 0);
  Twxt *u = TwxtNew();
  TwxtSetPos(t, 100);
  EXPECT_EQ(TwxtCopy(u, t, 9000), MV_OK);
  EXPECT_EQ(ReadAll(u), s.substr(100, 9000));
  TwxtSetPos(t, 19000);
  EXPECT_EQ(TwxtCopy(u, t, 5000), MV_ERR_EOF);
  EXPECT_EQ(TwxtNBytes(u), 9000); /* the incomplete chunk is not inserted */
  TwxtFree(u);
}

TEST_F(TextTest, ConcatenateLinksWithoutCopying)
{
  std::string a = Filled(9000, 'a'), b = Filled(12000, 'A');
  Twxt *t1 = TwxtNew();
  TwxtAppend(t1, a.data(), (WjPos)a.size());
  TwxtAppend(t, b.data(), (WjPos)b.size());
  TwxtSetPos(t, 500);
  TwxtSetHighlightRange(t, 400, 600);
  BlwckNum high = BlwckHighBlock();
  ASSERT_EQ(TwxtConcatenate(t1, t), t);
  EXPECT_EQ(BlwckHighBlock(), high);
  CheckChain(t);
  EXPECT_EQ(TwxtGetPos(t), 9500);
  EXPECT_EQ(TwxtGetByteNoMove(t), b[500]);
  WjPos p0, p1;
  TwxtGetHighlightRange(t, &p0, &p1);
  EXPECT_EQ(p0, 9400);
  EXPECT_EQ(ReadAll(t), a + b);
  /* into an empty text, and of an empty text */
  Twxt *e = TwxtNew(), *f = TwxtNew();
  ASSERT_EQ(TwxtConcatenate(e, t), t);
  EXPECT_EQ(TwxtNBytes(t), (WjPos)(a.size() + b.size()));
  TwxtAppend(f, "xyz", 3);
  Twxt *g = TwxtNew();
  ASSERT_EQ(TwxtConcatenate(f, g), g);
  CheckChain(g);
  EXPECT_EQ(ReadAll(g), "xyz");
  EXPECT_EQ(TwxtConcatenate(g, g), nullptr);
  EXPECT_EQ(TwxtConcatenate(nullptr, g), nullptr);
  TwxtFree(g);
}

TEST_F(TextTest, IndexIsRebuiltFromTheChainAndADamagedChainIsRefused)
{
  std::string s = Filled(5 * 8176 + 77);
  TwxtAppend(t, s.data(), (WjPos)s.size());
  /* a record that lost its index (copied, say) finds its blocks again */
  Twxt copy = *t;
  copy.index = nullptr;
  ASSERT_EQ(TwxtSetPos(&copy, 3 * 8176 + 5), MV_OK);
  EXPECT_EQ(TwxtGetByte(&copy), (int)(uc)s[3 * 8176 + 5]);
  ASSERT_NE(copy.index, nullptr);
  /* a chain that does not add up to its length is refused, not walked past */
  Twxt bad = copy;
  bad.index = nullptr;
  bad.nBytes += 10;
  EXPECT_EQ(TwxtSetPos(&bad, 100), MV_NOT_OK);
  EXPECT_EQ(TwxtInsert(&bad, "x", 1), MV_NOT_OK);
  TwxtForgetIndex(&bad); /* the records share one chain: only t frees it */
  TwxtForgetIndex(&copy);
  EXPECT_EQ(ReadAll(t), s);
}

TEST_F(TextTest, ReplaceGrowsAndShrinks)
{
  TwxtAppend(t, "abcdef", 6);
  TwxtSetPos(t, 1);
  ASSERT_EQ(TwxtReplace(t, "XYZW", 2, 4), MV_OK);
  EXPECT_EQ(ReadAll(t), "aXYZWdef");
  EXPECT_EQ(TwxtGetPos(t), 5);
  ASSERT_EQ(TwxtReplace(t, "q", 3, 1), MV_OK);
  EXPECT_EQ(ReadAll(t), "aXYZWq");
  EXPECT_EQ(TwxtGetPos(t), 6);
}

/* A randomised model test: every operation is done on a std::string too, and
** the two must agree at every step, across many block boundaries. */
TEST_F(TextTest, AgreesWithStdStringUnderRandomEdits)
{
  std::mt19937 rng(12345);
  auto rnd = [&](long n) { return n <= 0 ? 0L : (long)(rng() % (unsigned long)n); };
  std::string model;
  size_t cursor = 0, largest = 0;
  for (int step = 0; step < 3000; step++) {
    int op = (int)rnd(10);
    long n = (long)model.size();
    if (op <= 2) { /* insert, now and then a long run */
      long len = rnd(10) == 0 ? rnd(20000) : rnd(40);
      std::string s = Filled((size_t)len, (char)('a' + rnd(20)));
      ASSERT_EQ(TwxtInsert(t, s.data(), (WjPos)len), MV_OK);
      model.insert(cursor, s);
      cursor += (size_t)len;
    } else if (op == 3) {
      long len = rnd(n - (long)cursor + 1);
      if (rnd(4) == 0) len = std::min<long>(len, 3);
      ASSERT_EQ(TwxtDelete(t, (WjPos)len), MV_OK);
      model.erase(cursor, (size_t)len);
    } else if (op == 4) {
      long oldlen = rnd(std::min<long>(n - (long)cursor, 9000) + 1), len = rnd(9000);
      std::string s = Filled((size_t)len, 'K');
      ASSERT_EQ(TwxtReplace(t, s.data(), (WjPos)oldlen, (WjPos)len), MV_OK);
      model.replace(cursor, (size_t)oldlen, s);
      cursor += (size_t)len;
    } else if (op == 5) {
      cursor = (size_t)rnd(n + 1);
      ASSERT_EQ(TwxtSetPos(t, (WjPos)cursor), MV_OK);
    } else if (op == 6) { /* step forwards and back by bytes */
      for (int k = (int)rnd(30); k > 0; k--) {
        int c = TwxtGetByte(t);
        ASSERT_EQ(c, cursor < model.size() ? (int)(uc)model[cursor] : -1);
        if (cursor < model.size()) cursor++;
      }
      for (int k = (int)rnd(30); k > 0; k--) {
        int c = TwxtGetPreviousByte(t);
        ASSERT_EQ(c, cursor > 0 ? (int)(uc)model[cursor - 1] : -1);
        if (cursor > 0) cursor--;
      }
    } else if (op == 7) {
      WjPos a = (WjPos)rnd(n + 2), b = (WjPos)rnd(n + 2);
      TwxtSetHighlightRange(t, a, b);
      WjPos p0, p1;
      TwxtGetHighlightRange(t, &p0, &p1);
      if (a <= b && b <= n) {
        EXPECT_EQ(p0, a);
        EXPECT_EQ(p1, b);
      } else {
        EXPECT_EQ(p0, n);
        EXPECT_EQ(p1, n);
      }
    } else if (op == 8) { /* overwrite */
      long len = rnd(12000);
      std::string s = Filled((size_t)len, 'W');
      ASSERT_EQ(TwxtWrite(t, s.data(), (WjPos)len), MV_OK);
      model.replace(cursor, std::min(model.size() - cursor, (size_t)len), s);
      cursor += (size_t)len;
    } else { /* read a stretch */
      long len = rnd(9000);
      std::string buf((size_t)len + 1, '\0');
      WjPos got = TwxtRead(t, buf.data(), (WjPos)len, (WjPos)len + 1);
      long want = std::min<long>(len, (long)model.size() - (long)cursor);
      ASSERT_EQ(got, want);
      ASSERT_EQ(buf.substr(0, (size_t)got), model.substr(cursor, (size_t)got));
      cursor += (size_t)got;
    }
    ASSERT_EQ(TwxtNBytes(t), (WjPos)model.size()) << "step " << step;
    ASSERT_EQ(TwxtGetPos(t), (WjPos)cursor) << "step " << step;
    if (step % 50 == 0 || model.size() < 30000) {
      CheckChain(t);
      ASSERT_EQ(ReadAll(t), model) << "step " << step;
    }
    largest = std::max(largest, model.size());
    if (model.size() > 400000) { /* keep it quick */
      TwxtSetPos(t, 0);
      TwxtDelete(t, 300000);
      model.erase(0, 300000);
      cursor = 0;
    }
  }
  CheckChain(t);
  EXPECT_EQ(ReadAll(t), model);
  EXPECT_GT(largest, (size_t)20 * BLWCK_DATA_SIZE); /* the text spanned many blocks */
}

/* ---- String splicing --------------------------------------------------------------- */

TEST(Splice, ReplacesWithinBounds)
{
  struct Case {
    const char *s;
    size_t ofs, del;
    const char *rep;
    size_t size;
    MVStatus want;
    const char *result;
  } cases[] = {
      {"hello world", 6, 5, "there", 32, MV_OK, "hello there"},
      {"hello world", 0, 6, "", 32, MV_OK, "world"},
      {"abc", 3, 0, "def", 32, MV_OK, "abcdef"},
      {"abc", 1, 1, "XYZ", 6, MV_OK, "aXYZc"},
      {"abc", 1, 1, "XYZW", 6, MV_NOT_OK, "abc"}, /* would not fit with its NUL */
      {"abc", 4, 0, "x", 32, MV_NOT_OK, "abc"},   /* offset beyond the string */
      {"abc", 2, 5, "x", 32, MV_NOT_OK, "abc"},   /* portion beyond the string */
      {"abc", 1, 1, "Q", 32, MV_OK, "aQc"},
  };
  for (const Case &c : cases) {
    char buf[32] = {0};
    strcpy(buf, c.s);
    size_t len = strlen(buf);
    EXPECT_EQ(ReplaceStringPortion(buf, &len, c.ofs, c.del, c.rep, strlen(c.rep), c.size), c.want) << c.s << c.ofs;
    EXPECT_STREQ(buf, c.result);
    EXPECT_EQ(len, strlen(c.result));
  }
  ZiNum z[8] = {1, 2, 3, 0}, rep[2] = {9, 9};
  size_t zl = 3;
  EXPECT_EQ(ReplaceZinStringPortion(z, &zl, 1, 1, rep, 2, 8), MV_OK);
  EXPECT_EQ(zl, 4u);
  EXPECT_EQ(z[3], 3u);
  EXPECT_EQ(z[4], 0u);
}

} // namespace
