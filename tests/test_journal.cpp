/*
** Tests of the index engine's atomic changes: failing writes and syncs leave
** the file as at its last commit, a journal left by a program that died is
** rolled back by the next open (also a read-only one, also of a copy of the
** folder), a journal of another file or a damaged one is set aside and never
** applied, a link in its place is never followed, one cut off while it was
** made is removed, locks keep programs apart, and commits move the change
** counter in block 0. Read-only opens
** read the file in place from a mapping: a change by another program is
** seen whole or not at all, and a file cut short under the mapping is a
** damaged file, not a crash.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

#include "cbt.h"
#include "mvtest.h"

namespace {

const int BS = 256;

std::string
key(int i)
{
  return "key" + std::to_string(100000 + i * 7919 % 100000);
}

int
ins(Cbtree *t, int i)
{
  std::string k = key(i);
  return cbinsert(t, k.data(), (int16_t)k.size(), (uint32_t)i, 0);
}

bool
exists(const std::string &p)
{
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

/* Entries of the file, or -1 when it will not open or is not sound. */
long
entries(const std::string &p)
{
  Cbtree *t = cbopen_rdonly(p.c_str(), nullptr);
  if (t == nullptr) return -1;
  char msg[200];
  long n = cbcheck(t, msg, sizeof msg) == 0 ? 0 : -1;
  uint32_t item;
  for (int s = cbhead(t, &item); n >= 0 && s == CBT_DONE; s = cbnext(t, &item)) n++;
  cbclose(t);
  return n;
}

/* The fault hook's plan: fail the nth operation of kind op (counting from
** the arming), or every write past an offset; or end the process at the
** first sync of the named file. */
struct Plan {
  int op = 0;
  int nth = 0;
  int seen = 0;
  uint64_t fullAt = 0; /* writes ending past it fail, as on a full disk */
  std::string dieAtSyncOf;
  bool dieAtJournalHeader = false; /* end the process as it writes a journal's header */
} plan;

std::string
fdPath(int fd)
{
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, (size_t)n) : std::string();
}

int
hook(int op, int fd, uint64_t offset, size_t n)
{
  if (!plan.dieAtSyncOf.empty() && op == CBIO_SYNC && fdPath(fd) == plan.dieAtSyncOf) _exit(0);
  if (plan.dieAtJournalHeader && op == CBIO_WRITE && offset == 0) {
    std::string f = fdPath(fd);
    if (f.size() > 8 && f.compare(f.size() - 8, 8, "-journal") == 0) _exit(0);
  }
  if (plan.fullAt != 0 && op == CBIO_WRITE && offset + n > plan.fullAt) return ENOSPC;
  if (op == plan.op && ++plan.seen == plan.nth) return op == CBIO_SYNC ? EIO : ENOSPC;
  return 0;
}

class Journal : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override
  {
    ASSERT_EQ(cbinit(8, 8192), CBT_DONE); /* few buffers: changes spill before the commit */
    dir = MvTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    plan = Plan();
    cbsetiofault(hook);
  }
  void TearDown() override
  {
    cbsetiofault(nullptr);
    cbsetlockwait(5000);
    cbexit();
  }
  /* A committed file of n entries. */
  std::string Make(const std::string &name, int n)
  {
    std::string p = dir + "/" + name;
    Cbtree *t = cbcreate(p.c_str(), nullptr, BS);
    EXPECT_NE(t, nullptr);
    for (int i = 0; t != nullptr && i < n; i++) EXPECT_EQ(ins(t, i), CBT_DONE);
    EXPECT_EQ(cbclose(t), CBT_DONE);
    return p;
  }
  /* Leaves path with a hot journal: a child adds entries from..to-1 and
  ** dies at the commit, after the blocks were written, before the file's
  ** sync and the journal's removal. */
  void MakeHot(const std::string &p, int from, int to)
  {
    char real[PATH_MAX];
    ASSERT_NE(realpath(p.c_str(), real), nullptr);
    Plan dies;
    dies.dieAtSyncOf = real;
    DieChanging(p, from, to, dies);
  }
  /* A child adds entries from..to-1 under the fault plan, which must end it
  ** (with status 0) before the commit; a journal is left. */
  void DieChanging(const std::string &p, int from, int to, const Plan &dies)
  {
    pid_t pid = fork();
    if (pid == 0) {
      plan = dies;
      Cbtree *t = cbopen(p.c_str(), nullptr);
      for (int i = from; t != nullptr && i < to; i++) ins(t, i);
      cbflush(t);
      _exit(3); /* the plan did not end it */
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(exists(p + "-journal"));
  }
};

/* A write or sync that fails anywhere in a change leaves the file as it was
** at the last commit, byte for byte, and says so on every later call. */
TEST_F(Journal, FailedWritesLeaveTheFileAsItWas)
{
  std::string p = Make("f", 400);
  std::string before = MvTestReadFile(p);
  struct Case {
    int op, nth;
    bool full;
  };
  std::vector<Case> cases = {{0, 0, true}};
  for (int nth : {1, 2, 3, 5, 8, 13, 21, 34, 55}) cases.push_back({CBIO_WRITE, nth, false});
  for (int nth : {1, 2, 3, 4}) cases.push_back({CBIO_SYNC, nth, false});
  for (const Case &c : cases) {
    SCOPED_TRACE("op " + std::to_string(c.op) + " nth " + std::to_string(c.nth));
    plan = Plan();
    Cbtree *t = cbopen(p.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    plan.op = c.op;
    plan.nth = c.nth;
    if (c.full) plan.fullAt = before.size();
    bool failed = false;
    for (int i = 400; i < 1400 && !failed; i++) failed = ins(t, i) != CBT_DONE;
    if (!failed) failed = cbflush(t) != CBT_DONE;
    ASSERT_TRUE(failed) << "the fault never came";
    EXPECT_EQ(cbsyserr(), c.op == CBIO_SYNC ? EIO : ENOSPC);
    EXPECT_EQ(MvTestReadFile(p), before);
    EXPECT_FALSE(exists(p + "-journal"));
    /* latched: the blocks in memory are no longer the file's */
    uint32_t item;
    EXPECT_EQ(cbfind(t, "key1", 4, &item), CBT_ERROR);
    EXPECT_EQ(cberrcode(), CBE_FLUSH);
    EXPECT_EQ(cbclose(t), CBT_ERROR);
    plan = Plan();
    EXPECT_EQ(entries(p), 400);
  }
}

/* The changes since the last commit can be dropped on purpose as well. */
TEST_F(Journal, RollbackGoesBackToTheLastCommit)
{
  std::string p = Make("r", 100);
  Cbtree *t = cbopen(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  for (int i = 100; i < 200; i++) ASSERT_EQ(ins(t, i), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  std::string committed = MvTestReadFile(p);
  uint32_t counter = 0, after = 0;
  ASSERT_EQ(cbcounter(t, &counter), CBT_DONE);
  for (int i = 200; i < 900; i++) ASSERT_EQ(ins(t, i), CBT_DONE);
  std::string k = key(5);
  ASSERT_EQ(cbdelete(t, k.data(), (int16_t)k.size(), 5), CBT_DONE);
  ASSERT_EQ(cbrollback(t), CBT_DONE);
  EXPECT_EQ(MvTestReadFile(p), committed);
  EXPECT_FALSE(exists(p + "-journal"));
  ASSERT_EQ(cbcounter(t, &after), CBT_DONE);
  EXPECT_EQ(after, counter);
  uint32_t item;
  EXPECT_EQ(cbfind(t, k.data(), (int16_t)k.size(), &item), CBT_FOUND);
  k = key(300);
  EXPECT_NE(cbfind(t, k.data(), (int16_t)k.size(), &item), CBT_FOUND);
  /* and the handle goes on working */
  ASSERT_EQ(ins(t, 300), CBT_DONE);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  EXPECT_EQ(entries(p), 201);
}

/* Every commit that changes the file moves the counter in bytes 16-19 of
** block 0 on; a flush with nothing to write leaves the file alone. */
TEST_F(Journal, CommitsMoveTheChangeCounter)
{
  std::string p = Make("c", 10);
  auto counterOf = [&] {
    std::string b = MvTestReadFile(p);
    return ((uint32_t)(uint8_t)b[16] << 24) | ((uint32_t)(uint8_t)b[17] << 16) | ((uint32_t)(uint8_t)b[18] << 8) |
           (uint8_t)b[19];
  };
  uint32_t c0 = counterOf();
  Cbtree *t = cbopen(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  EXPECT_EQ(counterOf(), c0);
  ASSERT_EQ(ins(t, 50), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  EXPECT_EQ(counterOf(), c0 + 1);
  ASSERT_EQ(ins(t, 51), CBT_DONE);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  EXPECT_EQ(counterOf(), c0 + 2);
  EXPECT_EQ(entries(p), 12); /* the check accepts the counter */

  /* another program's change is seen by the next open, also when this one
  ** kept the file's blocks (kept only once older than a tick of file times) */
  MvTestWaitUntilOlder(p, 25);
  EXPECT_EQ(entries(p), 12);
  pid_t pid = fork();
  if (pid == 0) {
    Cbtree *w = cbopen(p.c_str(), nullptr);
    _exit(w != nullptr && ins(w, 52) == CBT_DONE && cbclose(w) == CBT_DONE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(entries(p), 13);
}

/* A journal left by a program that died is rolled back by whichever open
** comes next: the file is again, byte for byte, as at its last commit. */
TEST_F(Journal, HotJournalIsRolledBackByTheNextOpen)
{
  for (int rdonly : {0, 1}) {
    SCOPED_TRACE(rdonly ? "read-only open" : "open for writing");
    std::string p = Make("hot" + std::to_string(rdonly), 300);
    std::string before = MvTestReadFile(p);
    MakeHot(p, 300, 1300);
    EXPECT_NE(MvTestReadFile(p), before);
    Cbtree *t = rdonly ? cbopen_rdonly(p.c_str(), nullptr) : cbopen(p.c_str(), nullptr);
    ASSERT_NE(t, nullptr) << cberrmsg(cberrcode());
    EXPECT_EQ(MvTestReadFile(p), before);
    EXPECT_FALSE(exists(p + "-journal"));
    ASSERT_EQ(cbclose(t), CBT_DONE);
    EXPECT_EQ(entries(p), 300);
  }
}

/* A closed file kept open for reuse is reused only by the process that kept
** it: a forked child that locked the shared descriptor would leave its lock
** held after it ended, and the parent's next open would wait for itself. */
TEST_F(Journal, AForkedChildNeverLocksTheParentsKeptFile)
{
  std::string p = dir + "/kept";
  Cbtree *t = cbcreate(p.c_str(), nullptr, BS);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 50; i++) ASSERT_EQ(ins(t, i), CBT_DONE);
  ASSERT_EQ(cbflush(t), CBT_DONE);
  MvTestWaitUntilOlder(p, 25); /* older than a tick of file times: the close keeps it */
  ASSERT_EQ(cbclose(t), CBT_DONE);
  pid_t pid = fork();
  if (pid == 0) {
    /* ends holding its lock, as a child that dies mid-change does */
    _exit(cbopen(p.c_str(), nullptr) != nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  cbsetlockwait(150);
  for (int rdonly : {1, 0}) {
    Cbtree *u = rdonly ? cbopen_rdonly(p.c_str(), nullptr) : cbopen(p.c_str(), nullptr);
    ASSERT_NE(u, nullptr) << cberrmsg(cberrcode());
    ASSERT_EQ(cbclose(u), CBT_DONE);
  }
  EXPECT_EQ(entries(p), 50);
}

/* A read-only open that cannot write the file back (no write access, or a
** failing write) is refused as needing recovery, changing nothing; a later
** open that can undoes the change. */
TEST_F(Journal, ReadOnlyOpenThatCannotRollBackNeedsRecovery)
{
  std::string p = Make("ro", 300);
  std::string before = MvTestReadFile(p);
  MakeHot(p, 300, 1300);
  std::string hot = MvTestReadFile(p);
  plan.op = CBIO_WRITE;
  plan.nth = 1;
  EXPECT_EQ(cbopen_rdonly(p.c_str(), nullptr), nullptr);
  EXPECT_EQ(cberrcode(), CBE_RECOVER);
  EXPECT_STREQ(cberrmsg(CBE_RECOVER), "the file needs recovery");
  EXPECT_TRUE(exists(p + "-journal"));
  plan = Plan();
  if (geteuid() != 0) { /* permissions do not bind the superuser */
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    EXPECT_EQ(cbopen_rdonly(p.c_str(), nullptr), nullptr);
    EXPECT_EQ(cberrcode(), CBE_RECOVER);
    EXPECT_TRUE(MvTestReadFile(p) == hot);
    ASSERT_EQ(chmod(p.c_str(), 0644), 0);
  }
  EXPECT_EQ(entries(p), 300);
  EXPECT_TRUE(MvTestReadFile(p) == before);
  EXPECT_FALSE(exists(p + "-journal"));
}

/* A journal that belongs to another file, or whose header does not check,
** is never applied: the file stays as it is and the journal is set aside
** (and said). One too short to hold its header was cut off while it was
** made, before anything was written over, and is removed. */
TEST_F(Journal, ForeignOrTornJournalsAreNeverApplied)
{
  std::string a = Make("a", 300);
  MakeHot(a, 300, 1300);
  std::string hot = MvTestReadFile(a + "-journal");
  std::string badCrc = hot;
  badCrc[20] ^= 1;
  struct Case {
    const char *name;
    std::string journal;
    int entries; /* the file the journal is put beside: 300 makes it a's twin */
    bool removed;
  } cases[] = {
      {"another file's", hot, 200, false},
      {"a file built alike", hot, 300, false},
      {"header checksum", badCrc, 200, false},
      {"not a journal", std::string(600, 'x'), 200, false},
      {"torn header", hot.substr(0, 30), 200, true},
      {"empty", "", 200, true},
      {"header of zeros", std::string(48, '\0'), 200, true},
  };
  int n = 0;
  char note[600];
  cbnote(nullptr, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string b = Make("b" + std::to_string(n++), c.entries);
    std::string before = MvTestReadFile(b);
    MvTestWriteFile(b + "-journal", c.journal);
    Cbtree *t = cbopen_rdonly(b.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(cbclose(t), CBT_DONE);
    EXPECT_EQ(MvTestReadFile(b), before);
    EXPECT_FALSE(exists(b + "-journal"));
    EXPECT_EQ(exists(b + "-journal.bad"), !c.removed);
    if (!c.removed) EXPECT_EQ(MvTestReadFile(b + "-journal.bad"), c.journal);
    EXPECT_EQ(cbnote(note, sizeof note), c.removed ? 0 : 1);
    if (!c.removed) EXPECT_NE(std::string(note).find("it was not applied and is set aside as " + b + "-journal.bad"),
                              std::string::npos) << note;
    EXPECT_EQ(entries(b), c.entries);
  }
  /* a second one set aside (here by a writer, which always looks) does not
  ** replace the first */
  std::string b = dir + "/b0";
  MvTestWriteFile(b + "-journal", std::string(600, 'y'));
  Cbtree *w = cbopen(b.c_str(), nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(cbclose(w), CBT_DONE);
  EXPECT_EQ(MvTestReadFile(b + "-journal.bad1"), std::string(600, 'y'));
  /* the journal's own file still rolls back with it */
  EXPECT_EQ(entries(a), 300);
}

/* A folder copied, or restored from a copy, after a change died holds the
** file and its journal together: the copy's open rolls the copy back,
** though it is another inode. */
TEST_F(Journal, HotJournalRollsBackACopyOfItsFile)
{
  std::string p = Make("orig", 300);
  std::string before = MvTestReadFile(p);
  MakeHot(p, 300, 1300);
  std::string copy = MvTestDir(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                               "-copy") + "/orig";
  MvTestWriteFile(copy, MvTestReadFile(p));
  MvTestWriteFile(copy + "-journal", MvTestReadFile(p + "-journal"));
  EXPECT_EQ(entries(copy), 300);
  EXPECT_EQ(MvTestReadFile(copy), before);
  EXPECT_FALSE(exists(copy + "-journal"));
  EXPECT_FALSE(exists(copy + "-journal.bad"));
  EXPECT_EQ(entries(p), 300);
}

/* A symbolic link named as the journal is no journal of ours, whatever it
** points at: it is never followed, the file opens, and the link is set aside
** (and said), so that no link can make the file unopenable. */
TEST_F(Journal, LinkNamedAsTheJournalIsNeverFollowed)
{
  std::string a = Make("la", 300);
  MakeHot(a, 300, 1300);
  std::string hot = MvTestReadFile(a + "-journal");
  std::string b = Make("lb", 200);
  std::string before = MvTestReadFile(b);
  char note[600];
  for (const std::string &to : {a + "-journal", dir + "/nowhere"}) {
    SCOPED_TRACE(to);
    ASSERT_EQ(symlink(to.c_str(), (b + "-journal").c_str()), 0);
    for (int rdonly : {1, 0}) {
      Cbtree *t = rdonly ? cbopen_rdonly(b.c_str(), nullptr) : cbopen(b.c_str(), nullptr);
      ASSERT_NE(t, nullptr) << cberrmsg(cberrcode());
      ASSERT_EQ(cbclose(t), CBT_DONE);
      if (rdonly) {
        ASSERT_EQ(cbnote(note, sizeof note), 1);
        EXPECT_NE(std::string(note).find("is a symbolic link"), std::string::npos) << note;
      }
    }
    struct stat st;
    EXPECT_NE(lstat((b + "-journal").c_str(), &st), 0);
    ASSERT_EQ(lstat((b + "-journal.bad").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(unlink((b + "-journal.bad").c_str()), 0);
    EXPECT_EQ(MvTestReadFile(b), before);
  }
  EXPECT_EQ(MvTestReadFile(a + "-journal"), hot); /* what it pointed at is untouched */
  EXPECT_EQ(entries(a), 300);
}

/* A change killed while it wrote its journal's header leaves a journal too
** short to hold one; it saved nothing and nothing was written over, so the
** next open removes it, however often that happens. */
TEST_F(Journal, JournalCutOffWhileItWasMadeIsRemoved)
{
  std::string p = Make("cut", 300);
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    Plan dies;
    dies.dieAtJournalHeader = true;
    DieChanging(p, 300, 1300, dies);
    /* the next writer (a reader that kept the unchanged file need not look) */
    Cbtree *t = cbopen(p.c_str(), nullptr);
    ASSERT_NE(t, nullptr) << cberrmsg(cberrcode());
    ASSERT_EQ(cbclose(t), CBT_DONE);
    EXPECT_FALSE(exists(p + "-journal"));
    EXPECT_EQ(entries(p), 300);
  }
  EXPECT_FALSE(exists(p + "-journal.bad"));
  char note[600];
  EXPECT_EQ(cbnote(note, sizeof note), 0);
}

/* A writer holds its file alone; readers share. Another program waits its
** bounded time and is then refused with the in-use error. */
TEST_F(Journal, LocksKeepProgramsApart)
{
  std::string p = Make("l", 50);
  cbsetlockwait(150);
  for (int childWrites : {1, 0}) {
    SCOPED_TRACE(childWrites ? "a writer holds it" : "a reader holds it");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
      Cbtree *t = childWrites ? cbopen(p.c_str(), nullptr) : cbopen_rdonly(p.c_str(), nullptr);
      char c = t != nullptr ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(1);
      _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(cbopen(p.c_str(), nullptr), nullptr);
    EXPECT_EQ(cberrcode(), CBE_BUSY);
    EXPECT_STREQ(cberrmsg(CBE_BUSY), "the file is in use by another program");
    Cbtree *r = cbopen_rdonly(p.c_str(), nullptr);
    if (childWrites) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(cberrcode(), CBE_BUSY);
    } else {
      EXPECT_NE(r, nullptr);
      if (r) cbclose(r);
    }
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    Cbtree *t = cbopen(p.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(cbclose(t), CBT_DONE);
  }
}

/* ---- Reading in place ---------------------------------------------------- */

/* Every item of a read-only scan of p: -1 in the first place when the file
** does not open or a call fails. */
std::vector<long>
scan(const std::string &p)
{
  std::vector<long> items;
  Cbtree *t = cbopen_rdonly(p.c_str(), nullptr);
  if (t == nullptr) return {-1};
  uint32_t item;
  int s;
  for (s = cbhead(t, &item); s == CBT_DONE; s = cbnext(t, &item)) items.push_back((long)item);
  if (s != CBT_PAST || cbclose(t) != CBT_DONE) return {-1};
  return items;
}

/* Read-only opens serve their blocks from the mapping, not the pool;
** read-write opens keep to the pool. */
TEST_F(Journal, ReadOnlyOpensReadInPlace)
{
  std::string p = Make("m", 600);
  CbtStats before, after;
  cbstats(&before);
  Cbtree *t = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 600; i++) {
    uint32_t item = 0;
    std::string k = key(i);
    ASSERT_EQ(cbfind(t, k.data(), (int16_t)k.size(), &item), CBT_FOUND);
    ASSERT_EQ(item, (uint32_t)i);
  }
  cbstats(&after);
  EXPECT_GE(after.mapped - before.mapped, 600u * 2); /* a node and a leaf each, at least */
  EXPECT_EQ(after.hits, before.hits);                /* the pool was never asked */
  EXPECT_GT(after.reads, before.reads);              /* each block counts once */
  EXPECT_LT(after.reads - before.reads, 600u);
  EXPECT_EQ(after.pinned, 0u);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  cbstats(&before);
  t = cbopen(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  uint32_t item;
  ASSERT_EQ(cbfind(t, key(7).data(), (int16_t)key(7).size(), &item), CBT_FOUND);
  ASSERT_EQ(cbclose(t), CBT_DONE);
  cbstats(&after);
  EXPECT_EQ(after.mapped, before.mapped);
  EXPECT_GT(after.hits + after.reads, before.hits + before.reads);
}

/* A reader sees another program's change whole or not at all: before it,
** or after it once committed (the file grown and mapped anew), never a mix.
** Also when its mapping of the old file is still kept from an earlier open,
** and when the change died half-way and the reader rolls it back. */
TEST_F(Journal, ReadersSeeAWritersChangeBeforeOrAfterNeverTorn)
{
  const int round = 40, rounds = 12;
  std::string p = Make("w", round);
  auto whole = [](const std::vector<long> &v) {
    /* all the entries of the first k rounds, none of any other */
    if (v.empty() || v[0] < 0 || v.size() % round != 0) return false;
    std::vector<long> s(v);
    std::sort(s.begin(), s.end());
    for (size_t i = 0; i < s.size(); i++)
      if (s[i] != (long)i) return false;
    return true;
  };
  /* the mapping kept from this open outlives the child's change */
  MvTestWaitUntilOlder(p, 25);
  ASSERT_EQ(scan(p).size(), (size_t)round);
  ASSERT_EQ(scan(p).size(), (size_t)round);
  pid_t pid = fork();
  if (pid == 0) {
    for (int r = 1; r <= rounds; r++) {
      Cbtree *t = cbopen(p.c_str(), nullptr);
      if (t == nullptr) _exit(2);
      for (int i = r * round; i < (r + 1) * round; i++)
        if (ins(t, i) != CBT_DONE) _exit(3);
      if (cbclose(t) != CBT_DONE) _exit(4);
      sched_yield(); /* lets the reader in between rounds */
    }
    _exit(0);
  }
  int status = 0, reads = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    std::vector<long> v = scan(p);
    ASSERT_TRUE(whole(v)) << "read " << reads << ": " << v.size() << " entries";
    reads++;
    if (done == pid) break;
    sched_yield();
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(scan(p).size(), (size_t)(rounds + 1) * round);
  /* a change that died before its commit is rolled back by the reader */
  MakeHot(p, (rounds + 1) * round, (rounds + 3) * round);
  EXPECT_EQ(scan(p).size(), (size_t)(rounds + 1) * round);
  EXPECT_FALSE(exists(p + "-journal"));
}

/* A file cut short behind the engine's back while a reader has it mapped:
** the reads fail with "node in tree is corrupted", every later one too, and
** the check says so; no SIGBUS. Opened again, the file is refused. */
TEST_F(Journal, FileCutShortUnderAMappingIsDamagedNotACrash)
{
  std::string p = Make("t", 3000);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 8 * 4096); /* pages past the new end fault */
  Cbtree *t = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  uint32_t item;
  ASSERT_EQ(cbfind(t, key(5).data(), (int16_t)key(5).size(), &item), CBT_FOUND);
  ASSERT_EQ(truncate(p.c_str(), BS), 0);
  int errors = 0;
  for (int i = 0; i < 3000; i += 97) {
    std::string k = key(i);
    int r = cbfind(t, k.data(), (int16_t)k.size(), &item);
    if (r == CBT_ERROR) {
      EXPECT_EQ(cberrcode(), CBE_CORRUPT) << i;
      errors++;
    }
  }
  EXPECT_GT(errors, 0);
  EXPECT_EQ(cbhead(t, &item), CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_CORRUPT);
  EXPECT_EQ(cbnext(t, &item), CBT_ERROR);
  char msg[200];
  EXPECT_NE(cbcheck(t, msg, sizeof msg), 0);
  EXPECT_EQ(cbclose(t), CBT_DONE);
  EXPECT_EQ(cbopen_rdonly(p.c_str(), nullptr), nullptr);
  EXPECT_EQ(cberrcode(), CBE_CORRUPT);
}

/* The same under a scan: the cursor's steps within a leaf and the key of
** the entry it reached are served without a look-up, and none of that
** survives the cut: the scan ends in error 20, and so does every read of
** the cursor's entry after it. */
TEST_F(Journal, ScanOverAFileCutShortEndsInError)
{
  std::string p = Make("s", 3000);
  Cbtree *t = cbopen_rdonly(p.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  uint32_t item;
  int16_t len;
  ASSERT_EQ(cbhead(t, &item), CBT_DONE);
  for (int i = 0; i < 10; i++) ASSERT_EQ(cbnext(t, &item), CBT_DONE);
  ASSERT_EQ(cbkeylen(t, &len), CBT_DONE);
  /* emptied: every page of the mapping faults, the leaf under the cursor too */
  ASSERT_EQ(truncate(p.c_str(), 0), 0);
  int rc = CBT_DONE, steps = 0;
  while (rc == CBT_DONE && steps < 3000) {
    rc = cbnext(t, &item);
    steps++;
  }
  EXPECT_EQ(rc, CBT_ERROR);
  EXPECT_EQ(cberrcode(), CBE_CORRUPT);
  EXPECT_EQ(cbkeylen(t, &len), CBT_ERROR);
  char key[64];
  EXPECT_EQ(cbkey(t, key, sizeof key), CBT_ERROR);
  EXPECT_EQ(cbclose(t), CBT_DONE);
}

} // namespace
