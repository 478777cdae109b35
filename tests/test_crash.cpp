/*
** The index and database tools under crashes, full disks and concurrent
** writers, run as processes: runs killed at random moments are wholly
** present or wholly absent, a run that cannot write leaves its files as they
** were, parallel writers either finish whole or are refused, and a change a
** dead program left half-done is undone by whichever tool comes next, or by
** the program's own open of the record file, also in a copy of the folder.
** A tool killed as it puts an output file in place leaves the old one.
*/
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/ch_dbid.h"
#include "base/ch_dbjrnl.h"
#include "base/ch_dbrec.h"
#include "base/ch_hole.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "cbt.h"
#include "dict/ch_dict.h"
#include "dict/ch_xdic.h"
#include "mvtest.h"
#include "plat.h"

#include "../tools/mvdb_pair.h"

namespace {

bool
exists(const std::string &p)
{
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

/* Every entry of an index (key -> items), read in this process, whose open
** undoes what a killed run left; sound is false when the check fails. */
struct Contents {
  bool sound = false;
  std::string fault;
  std::multimap<std::string, uint32_t> entries;
};

Contents
ReadIndex(const std::string &path)
{
  Contents c;
  MirvakTree *t = MirvakTreeOpenReadOnly(path.c_str());
  if (t == nullptr) {
    c.fault = "cannot open";
    return c;
  }
  char msg[300];
  c.sound = MirvakTreeCheck(t, msg, sizeof msg) == MV_TREE_DONE;
  c.fault = msg;
  MirvakItem item = 0;
  for (MVTreeStatus s = MirvakTreeHead(t, &item); c.sound && s == MV_TREE_DONE; s = MirvakTreeNext(t, &item)) {
    MVTreeKeyLen len = 0;
    MirvakTreeKeyLength(t, &len);
    std::string k((size_t)len + 1, '\0');
    MirvakTreeKey(t, k.data(), k.size());
    k.resize(len);
    c.entries.emplace(k, item);
  }
  MirvakTreeClose(t);
  return c;
}

/* The texts of a dictionary pair by key, read in this process after its
** recovery; empty fault when the pair is sound and its stamps agree. */
struct Pair {
  std::string fault;
  std::map<std::string, std::string> texts;
};

Pair
ReadPair(const std::string &db, const std::string &tree)
{
  Pair p;
  MirvakTree *t = MirvakTreeOpenReadOnly(tree.c_str());
  if (t == nullptr) return p.fault = "index will not open", p;
  char msg[300];
  FILE *f = nullptr;
  DBID a, b;
  if (DbRecoverPair(db.c_str(), t) != MV_OK) p.fault = "recovery";
  else if (MirvakTreeCheck(t, msg, sizeof msg) != MV_TREE_DONE) p.fault = msg;
  else if ((f = fopen(db.c_str(), "rb")) == nullptr) p.fault = "record file will not open";
  else if (DbIdRead(&a, f, 1) != MV_OK || DbIdReadFromTree(&b, t) != MV_OK || DbIdCompare(&a, &b) != 0)
    p.fault = "stamps differ";
  MirvakItem item = 0;
  for (MVTreeStatus s = MirvakTreeHead(t, &item); p.fault.empty() && s == MV_TREE_DONE; s = MirvakTreeNext(t, &item)) {
    MVTreeKeyLen len = 0;
    MirvakTreeKeyLength(t, &len);
    std::string k((size_t)len + 1, '\0');
    MirvakTreeKey(t, k.data(), k.size());
    k.resize(len);
    if (k.empty() || (uint8_t)k[0] == 0 || (uint8_t)k[0] >= HOLE_OFFSET_KEY) continue; /* stamp, holes */
    static char text[DBREC_MAX_TEXT + 1];
    size_t n = 0;
    if (DbRecordReadBuf(f, (MVFpos)item, text, sizeof text, &n, nullptr) != MV_OK) p.fault = "record of " + k;
    else p.texts[k] = std::string(text, n);
  }
  if (f) fclose(f);
  MirvakTreeClose(t);
  return p;
}

class Crash : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override
  {
    MirvakTreeInitialize();
    dir = MvTestDir(std::string("crash-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override
  {
    cbsetiofault(nullptr);
    MirvakTreeFinish();
  }
  /* Runs a tool to its end: exit code, with its errors in *err. */
  int Run(const std::vector<std::string> &args, const std::string &input, std::string *err = nullptr,
          long long sizeLimit = 0, std::string *out = nullptr)
  {
    std::string in = dir + "/in", o = dir + "/out", e = dir + "/err";
    MvTestWriteFile(in, input);
    int code = MvTestWaitTool(MvTestStartTool(args, in, o, e, sizeLimit));
    if (err) *err = MvTestReadFile(e);
    if (out) *out = MvTestReadFile(o);
    return code;
  }
};

/* Occurrences of text in s. */
int
Count(const std::string &s, const std::string &text)
{
  int n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) n++;
  return n;
}

/* Runs a tool and kills it (SIGKILL) while it works on its files. A run
** spends most of its life starting up (a sanitizer build's start alone takes
** hundreds of milliseconds) and, under the leak checker, ending, and a kill
** then tests nothing. So the killer watches the folder (inotify) and kills
** at a random moment after the tool first opens one of its files, within
** about the time a run's changes to the files take, which it learns from
** the runs it lets finish. Kills also land before the first change and after
** the last, so the edges are tried too. Without inotify the moment is drawn
** from the start of the run over the whole run's time. */
struct Killer {
  using Clock = std::chrono::steady_clock;
  std::string dir;
  std::mt19937 rng;
  double typical = 20.0; /* ms from the first open of a file to its last change */
  int killed = 0, finished = 0;
  int inside = 0; /* killed runs that left a journal: stopped inside their changes */
  std::string err;
  Killer(const std::string &d, unsigned seed) : dir(d), rng(seed) {}

  /* What happened to a file of the folder other than the tool's standard
  ** streams: 'o' opened, 'c' changed (written, made, removed, renamed). */
  static char Touch(const struct inotify_event *ev)
  {
    if (ev->len == 0) return 0;
    std::string name = ev->name;
    if (name == "in" || name == "out" || name == "err") return 0;
    if (ev->mask & (IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO)) return 'c';
    if (ev->mask & IN_OPEN) return 'o';
    return 0;
  }
  /* Waits until the tool touches a file (true, the time in *when; with
  ** changesOnly, a change) or ends (false). */
  bool WaitForTouch(int watch, int pidfd, bool changesOnly, Clock::time_point *when)
  {
    for (;;) {
      struct pollfd fds[2] = {{watch, POLLIN, 0}, {pidfd, POLLIN, 0}};
      int n = poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bool touched = false;
      if (fds[0].revents & POLLIN) {
        alignas(struct inotify_event) char buf[8192];
        ssize_t got;
        while ((got = read(watch, buf, sizeof buf)) > 0)
          for (char *p = buf; p < buf + got; p += sizeof(struct inotify_event) + ((struct inotify_event *)p)->len) {
            char t = Touch((struct inotify_event *)p);
            if (t == 'c' || (t == 'o' && !changesOnly)) touched = true;
          }
      }
      if (touched) {
        *when = Clock::now();
        return true;
      }
      if (fds[1].revents & POLLIN) return false;
    }
  }
  /* The exit code; letFinish runs it to its end. */
  int Run(const std::vector<std::string> &args, const std::string &input, bool letFinish)
  {
    std::string in = dir + "/in", out = dir + "/out", e = dir + "/err";
    MvTestWriteFile(in, input);
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0 && inotify_add_watch(watch, dir.c_str(), IN_OPEN | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO) < 0) {
      close(watch);
      watch = -1;
    }
    auto start = Clock::now();
    int pid = MvTestStartTool(args, in, out, e);
    int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (pidfd < 0 && watch >= 0) {
      close(watch);
      watch = -1;
    }
    Clock::time_point first = start, last = start;
    bool opened = false;
    if (watch >= 0) opened = WaitForTouch(watch, pidfd, false, &first);
    if (letFinish) {
      /* the last change before the end: the length of the run's work */
      for (Clock::time_point t; opened && WaitForTouch(watch, pidfd, true, &t);) last = t;
    } else if (watch < 0 || opened) {
      /* the moment, or the end of the run if that comes first */
      double ms = std::uniform_real_distribution<double>(0, 1.3 * typical)(rng);
      struct timespec delay = {(time_t)(ms / 1000), (long)(std::fmod(ms, 1000.0) * 1e6)};
      if (pidfd >= 0) {
        struct pollfd end = {pidfd, POLLIN, 0};
        while (ppoll(&end, 1, &delay, nullptr) < 0 && errno == EINTR) {
        }
      } else {
        nanosleep(&delay, nullptr);
      }
      kill(pid, SIGKILL);
    }
    int code = MvTestWaitTool(pid);
    if (pidfd >= 0) close(pidfd);
    if (watch >= 0) close(watch);
    err = MvTestReadFile(e);
    if (code == 0) {
      finished++;
      if (watch < 0 || letFinish) {
        double ms = std::chrono::duration<double, std::milli>(watch >= 0 ? last - first : Clock::now() - start).count();
        typical = 0.8 * typical + 0.2 * std::max(ms, 1.0);
      }
    } else {
      killed++;
      if (watch < 0) typical *= 1.1; /* the whole run's time is what it learns */
      for (const char *f : {"/t-journal", "/d.mirvakdb-journal", "/d.mirvaktree-journal"})
        if (exists(dir + f)) {
          inside++;
          break;
        }
    }
    return code;
  }
};

/* The two long series of killed runs, each in two halves with seeds of
** their own: the halves are separate cases, which the test's shards run side
** by side, and together they kill as many runs as one long series would. */
class KilledSeries : public Crash, public ::testing::WithParamInterface<unsigned> {};
INSTANTIATE_TEST_SUITE_P(Halves, KilledSeries, ::testing::Values(0u, 1u));

/* mvtree insert and delete runs killed at random moments: after each, the
** index is sound, every finished run is there whole, and a killed run is
** wholly present or wholly absent. */
TEST_P(KilledSeries, IndexRunsAreWholeOrAbsent)
{
  std::string file = dir + "/t";
  ASSERT_EQ(Run({"mvtree", "create", file, "256"}, ""), 0);
  std::mt19937 rng(35 + GetParam());
  struct RunRec {
    int n;
    bool present;
  };
  std::map<int, RunRec> runs;
  Killer killer(dir, 35 + GetParam());
  const int rounds = 110;
  for (int r = 1; r <= rounds; r++) {
    std::vector<int> live;
    for (auto &[id, rec] : runs)
      if (rec.present) live.push_back(id);
    bool deleting = !live.empty() && rng() % 10 < 3;
    int id = deleting ? live[rng() % live.size()] : r;
    if (!deleting) runs[id] = {20 + (int)(rng() % 200), false};
    std::string input;
    for (int i = 0; i < runs[id].n; i++) input += "r" + std::to_string(id) + "-" + std::to_string(i) + "\t" + std::to_string(id) + "\n";
    int code = killer.Run({"mvtree", deleting ? "delete" : "insert", file}, input, r % 4 == 0);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << "round " << r << ": " << code << " " << killer.err;
    Contents c = ReadIndex(file);
    ASSERT_TRUE(c.sound) << "round " << r << ": " << c.fault;
    std::map<int, int> counts;
    for (auto &[k, item] : c.entries) counts[(int)item]++;
    for (auto &[rid, rec] : runs) {
      int have = counts[rid];
      if (rid == id && code != 0) {
        ASSERT_TRUE(have == 0 || have == rec.n) << "round " << r << ": run " << rid << " is half there (" << have << ")";
        rec.present = have == rec.n;
      } else if (rid == id) {
        rec.present = !deleting;
      }
      ASSERT_EQ(have, rec.present ? rec.n : 0) << "round " << r << ": run " << rid;
    }
    if (r % 50 == 0) {
      std::string e;
      ASSERT_EQ(Run({"mvtree", "check", file}, "", &e), 0) << e;
    }
  }
  printf("%d runs killed (%d inside their changes), %d finished\n", killer.killed, killer.inside, killer.finished);
  EXPECT_GT(killer.killed, 10);
  EXPECT_GT(killer.finished, 10);
  /* a run killed while it made its journal leaves one shorter than its
  ** header, which the next run removes; none is ever set aside */
  EXPECT_FALSE(exists(file + "-journal.bad"));
}

/* mvdb put runs, adding keys and replacing earlier texts, killed at random
** moments: the pair is sound with equal stamps, every finished run's texts
** are there, and a killed run's texts are all new or all old. */
TEST_P(KilledSeries, DictionaryPutsAreWholeOrAbsent)
{
  std::string db = dir + "/d.mirvakdb", tree = dir + "/d.mirvaktree";
  ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
  std::mt19937 rng(3535 + GetParam());
  std::map<std::string, std::string> model;
  Killer killer(dir, 3535 + GetParam());
  const int rounds = 75;
  for (int r = 1; r <= rounds; r++) {
    std::map<std::string, std::string> change;
    int n = 10 + (int)(rng() % 80);
    for (int i = 0; i < n; i++) {
      /* about a third replace the text of an earlier key, of another length */
      std::string k = !model.empty() && rng() % 3 == 0 ? std::next(model.begin(), (long)(rng() % model.size()))->first
                                                         : "r" + std::to_string(r) + "-" + std::to_string(i);
      change[k] = "text of round " + std::to_string(r) + " " + std::string(rng() % 80, 'x');
    }
    std::string input;
    for (auto &[k, v] : change) input += k + "\t" + v + "\n";
    int code = killer.Run({"mvdb", "put", db, tree}, input, r % 4 == 0);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << "round " << r << ": " << code << " " << killer.err;
    Pair p = ReadPair(db, tree);
    ASSERT_EQ(p.fault, "") << "round " << r;
    std::map<std::string, std::string> after = model;
    for (auto &[k, v] : change) after[k] = v;
    if (code == 0) {
      ASSERT_TRUE(p.texts == after) << "round " << r << ": a finished put is not whole";
    } else {
      ASSERT_TRUE(p.texts == after || p.texts == model) << "round " << r << ": a killed put is half there";
    }
    model = p.texts;
  }
  printf("%d puts killed (%d inside their changes), %d finished\n", killer.killed, killer.inside, killer.finished);
  EXPECT_GT(killer.killed, 10);
  EXPECT_GT(killer.finished, 10);
  std::string e;
  EXPECT_EQ(Run({"mvtree", "check", tree}, "", &e), 0) << e;
}

/* On a full disk (here: a cap on the size of any file the tool writes) a
** run fails, says so once, and leaves its files as they were. */
TEST_F(Crash, FullDiskLeavesTheFilesAsTheyWere)
{
  std::string file = dir + "/t";
  ASSERT_EQ(Run({"mvtree", "create", file, "256"}, ""), 0);
  std::string first, more;
  for (int i = 0; i < 300; i++) first += "old" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
  for (int i = 0; i < 3000; i++) more += "new" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
  ASSERT_EQ(Run({"mvtree", "insert", file}, first), 0);
  std::string before = MvTestReadFile(file), err;
  EXPECT_EQ(Run({"mvtree", "insert", file}, more, &err, (long long)before.size() + 4096), 1);
  EXPECT_EQ(Count(err, "File too large"), 1) << err;
  EXPECT_EQ(Count(err, "nothing was inserted, the file is as it was"), 1) << err;
  EXPECT_EQ(Count(err, "\n"), 1) << err;
  EXPECT_TRUE(MvTestReadFile(file) == before);
  EXPECT_FALSE(exists(file + "-journal"));
  Contents c = ReadIndex(file);
  EXPECT_TRUE(c.sound) << c.fault;
  EXPECT_EQ(c.entries.size(), 300u);

  std::string db = dir + "/d.mirvakdb", tree = dir + "/d.mirvaktree";
  ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
  std::string put;
  for (int i = 0; i < 200; i++) put += "k" + std::to_string(i) + "\t" + std::string(100, 'a') + "\n";
  ASSERT_EQ(Run({"mvdb", "put", db, tree}, put), 0);
  std::string dbBefore = MvTestReadFile(db), treeBefore = MvTestReadFile(tree);
  put.clear();
  for (int i = 0; i < 400; i++) put += "k" + std::to_string(i * 3) + "\t" + std::string(300, 'b') + "\n";
  EXPECT_EQ(Run({"mvdb", "put", db, tree}, put, &err, (long long)dbBefore.size() + 20000), 1);
  EXPECT_EQ(Count(err, "nothing was changed, both files are as they were"), 1) << err;
  EXPECT_EQ(Count(err, "\n"), 1) << err;
  EXPECT_TRUE(MvTestReadFile(db) == dbBefore);
  EXPECT_TRUE(MvTestReadFile(tree) == treeBefore);
  EXPECT_FALSE(exists(db + "-journal"));
  EXPECT_FALSE(exists(tree + "-journal"));
}

/* Twenty writers at once on one file: each finishes with all its entries,
** or is refused as the file being in use, having changed nothing. */
TEST_F(Crash, ParallelWritersFinishWholeOrAreRefused)
{
  const int writers = 20;
  std::string file = dir + "/t", db = dir + "/d.mirvakdb", tree = dir + "/d.mirvaktree";
  ASSERT_EQ(Run({"mvtree", "create", file, "512"}, ""), 0);
  ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
  for (int tool = 0; tool < 2; tool++) {
    SCOPED_TRACE(tool == 0 ? "mvtree insert" : "mvdb put");
    std::vector<int> pids;
    for (int w = 0; w < writers; w++) {
      std::string input;
      for (int i = 0; i < 200; i++)
        input += "w" + std::to_string(w) + "-" + std::to_string(i) + "\t" + (tool == 0 ? std::to_string(w) : "text") + "\n";
      std::string base = dir + "/w" + std::to_string(w);
      MvTestWriteFile(base + ".in", input);
      std::vector<std::string> args = tool == 0 ? std::vector<std::string>{"mvtree", "insert", file}
                                                : std::vector<std::string>{"mvdb", "put", db, tree};
      pids.push_back(MvTestStartTool(args, base + ".in", base + ".out", base + ".err"));
    }
    std::vector<int> codes;
    for (int pid : pids) codes.push_back(MvTestWaitTool(pid));
    std::map<int, int> counts;
    if (tool == 0) {
      Contents c = ReadIndex(file);
      ASSERT_TRUE(c.sound) << c.fault;
      for (auto &[k, item] : c.entries) counts[(int)item]++;
    } else {
      Pair p = ReadPair(db, tree);
      ASSERT_EQ(p.fault, "");
      for (auto &[k, v] : p.texts) counts[atoi(k.c_str() + 1)]++;
    }
    int done = 0;
    for (int w = 0; w < writers; w++) {
      std::string err = MvTestReadFile(dir + "/w" + std::to_string(w) + ".err");
      if (codes[(size_t)w] == 0) {
        done++;
        EXPECT_EQ(counts[w], 200) << "writer " << w;
      } else {
        EXPECT_EQ(codes[(size_t)w], 1) << err;
        EXPECT_NE(err.find("the file is in use by another program"), std::string::npos) << err;
        EXPECT_EQ(counts[w], 0) << "writer " << w;
      }
    }
    EXPECT_GT(done, 0);
  }
}

/* The path of an open descriptor, as the fault hooks below match files by
** their path ("" when it cannot be read). */
static std::string
PathOfFd(int fd)
{
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, (size_t)n) : std::string();
}

/* The fault hook of a child that dies at the sync of one file. */
std::string dieAtSyncOf;
int
dieAtSync(int op, int fd, uint64_t, size_t)
{
  if (op != CBIO_SYNC) return 0;
  if (PathOfFd(fd) == dieAtSyncOf) _exit(0);
  return 0;
}

/* A child that changes the index (and, given db, the record file as a put
** does) and dies at the index's commit, leaving both journals behind. */
void
DieInTheMiddle(const std::string &tree, const std::string &db)
{
  pid_t pid = fork();
  if (pid == 0) {
    char real[PATH_MAX];
    if (realpath(tree.c_str(), real) == nullptr) _exit(2);
    dieAtSyncOf = real;
    cbsetiofault(dieAtSync);
    MirvakTree *t = MirvakTreeOpen(tree.c_str());
    if (t == nullptr) _exit(2);
    FILE *f = db.empty() ? nullptr : fopen(db.c_str(), "r+b");
    DBID d;
    if (f != nullptr && (DbIdRead(&d, f, 1) != MV_OK || DbChangeBegin(f, db.c_str(), t) != MV_OK ||
                         DbIdTouchDbFile(&d, f) != MV_OK))
      _exit(2);
    for (int i = 0; i < 2000; i++) {
      std::string k = "late" + std::to_string(i);
      MirvakItem at = i;
      if (f != nullptr) {
        fseeko(f, 0, SEEK_END);
        at = (MirvakItem)ftello(f);
        MirvakDbRecMetadata md = {DBATTR_VALID, {0, 0, 0, 0, 0}};
        if (DbRecordWriteBytes("late", 4, f, (MVFpos)at, DbRecordLengthFor("late", 4, DBATTR_VALID), &md) != MV_OK)
          _exit(2);
      }
      MirvakTreeInsert(t, k.data(), (MVTreeKeyLen)k.size(), at, 0);
    }
    int err = 0;
    if (f != nullptr) {
      DbIdWriteToTree(&d, t);
      DbChangeCommit(t, &err);
    } else {
      MirvakTreeFlush(t);
    }
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(exists(tree + "-journal"));
  if (!db.empty()) ASSERT_TRUE(exists(db + "-journal"));
}

/* The syncs of the record file's journal a put makes (the hook counts
** them by the file's path). */
std::string syncsOf;
int syncs;

int
countSyncs(int op, int fd, uint64_t, size_t)
{
  if (op != CBIO_SYNC) return 0;
  if (PathOfFd(fd) == syncsOf) syncs++;
  return 0;
}

/* A put that moves many records (each freed place written over, merged
** with its neighbours and taken by later records) journals what it writes
** over ahead with one sync, not one a write; one that fails after all its
** moves still leaves both files as they were, byte for byte. */
TEST_F(Crash, APutOfManyMovesSyncsItsJournalOnceAndStillRollsBack)
{
  std::string db = dir + "/moves.mirvakdb", tree = dir + "/moves.mirvaktree";
  ASSERT_EQ(cmdCreate(db, tree), 0);
  const int n = 300;
  std::vector<Entry> first(n), longer(n);
  for (int i = 0; i < n; i++) {
    first[i].key = longer[i].key = "\x06S" + std::to_string(1000 + i);
    first[i].text = "text " + std::to_string(i);
    longer[i].text = first[i].text + " made longer" + std::string((size_t)(i % 40), '+');
  }
  ASSERT_EQ(putEntries(db, tree, first, DBATTR_VALID), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  syncsOf = std::string(real) + "/moves.mirvakdb-journal";
  const std::string beforeDb = MvTestReadFile(db), beforeTree = MvTestReadFile(tree);
  std::vector<Entry> failing = longer;
  Entry missing;
  missing.key = "\x06missing";
  missing.remove = true;
  failing.push_back(missing); /* "not found" after every move */
  syncs = 0;
  cbsetiofault(countSyncs);
  EXPECT_EQ(putEntries(db, tree, failing, DBATTR_VALID), 1);
  cbsetiofault(nullptr);
  EXPECT_LE(syncs, 2);
  EXPECT_EQ(MvTestReadFile(db), beforeDb);
  EXPECT_EQ(MvTestReadFile(tree), beforeTree);
  syncs = 0;
  cbsetiofault(countSyncs);
  EXPECT_EQ(putEntries(db, tree, longer, DBATTR_VALID), 0);
  cbsetiofault(nullptr);
  EXPECT_LE(syncs, 2);
  Pair p = ReadPair(db, tree);
  EXPECT_EQ(p.fault, "");
  for (const Entry &e : longer) EXPECT_EQ(p.texts[e.key], e.text);
}

/* The write that makes an index grow, and the program's death at the next
** write or sync after it. */
std::string growOf;
uint64_t growFrom;
bool grew;

int
dieAfterGrowing(int op, int fd, uint64_t offset, size_t)
{
  if (grew) _exit(0);
  if (op == CBIO_WRITE && offset >= growFrom && PathOfFd(fd) == growOf) grew = true;
  return 0;
}

/* A change that dies right after the index has grown by a new block, before
** it wrote over any block the file had, leaves the file as it was: its size
** too, with no empty block at its end. */
TEST_F(Crash, AChangeKilledAsTheIndexGrowsLeavesItsSize)
{
  std::string tree = dir + "/grow.mirvaktree";
  MirvakTree *t = MirvakTreeCreateNew(tree.c_str(), 0);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 50; i++) {
    std::string k = "early" + std::to_string(i);
    ASSERT_EQ(MirvakTreeInsert(t, k.data(), (MVTreeKeyLen)k.size(), (MirvakItem)i, 0), MV_TREE_DONE);
  }
  MirvakTreeClose(t);
  const std::string before = MvTestReadFile(tree);
  pid_t pid = fork();
  if (pid == 0) {
    char real[PATH_MAX];
    if (realpath(tree.c_str(), real) == nullptr) _exit(2);
    growOf = real;
    growFrom = before.size();
    cbsetiofault(dieAfterGrowing);
    MirvakTree *w = MirvakTreeOpen(tree.c_str());
    if (w == nullptr) _exit(2);
    for (int i = 0; i < 5000; i++) {
      std::string k = "late" + std::to_string(i) + std::string(100, 'k');
      MirvakTreeInsert(w, k.data(), (MVTreeKeyLen)k.size(), (MirvakItem)i, 0);
    }
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  Contents c = ReadIndex(tree); /* its open undoes what the dead change left */
  EXPECT_TRUE(c.sound) << c.fault;
  EXPECT_EQ(c.entries.size(), 50u);
  const std::string after = MvTestReadFile(tree);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before);
  EXPECT_FALSE(exists(tree + "-journal"));
}

/* What a dead program left half-done is undone by each tool's open. */
TEST_F(Crash, EachToolRollsBackAHotJournal)
{
  std::string file = dir + "/t", input;
  for (int i = 0; i < 500; i++) input += "early" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
  ASSERT_EQ(Run({"mvtree", "create", file, "512"}, ""), 0);
  ASSERT_EQ(Run({"mvtree", "insert", file}, input), 0);
  std::string before = MvTestReadFile(file);
  struct Use {
    std::vector<std::string> args;
    std::string input;
    int code;
  } uses[] = {
      {{"mvtree", "check", file}, "", 0},
      {{"mvtree", "dump", file}, "", 0},
      {{"mvtree", "find", file, "late5"}, "", 1},
      {{"mvtree", "insert", file}, "x\t1\n", 0},
      {{"mvtree", "delete", file}, "x\t1\n", 0},
  };
  for (const Use &u : uses) {
    SCOPED_TRACE(u.args[1]);
    DieInTheMiddle(file, "");
    EXPECT_FALSE(MvTestReadFile(file) == before);
    std::string err, out;
    EXPECT_EQ(Run(u.args, u.input, &err, 0, &out), u.code) << err;
    EXPECT_FALSE(exists(file + "-journal"));
    if (u.args[1] == "dump") EXPECT_EQ(Count(out, "\n"), 500);
    if (u.code == 0 && u.input.empty()) EXPECT_TRUE(MvTestReadFile(file) == before);
    Contents c = ReadIndex(file);
    EXPECT_TRUE(c.sound) << c.fault;
    EXPECT_EQ(c.entries.count("late5"), 0u);
  }

  std::string db = dir + "/d.mirvakdb", tree = dir + "/d.mirvaktree";
  ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
  ASSERT_EQ(Run({"mvdb", "put", db, tree}, "early\tthe first text\n"), 0);
  std::string dbBefore = MvTestReadFile(db), treeBefore = MvTestReadFile(tree);
  for (const char *verb : {"get", "put"}) {
    SCOPED_TRACE(verb);
    DieInTheMiddle(tree, db);
    std::string err, out;
    if (std::string(verb) == "get") {
      EXPECT_EQ(Run({"mvdb", "get", db, tree, "early"}, "", &err, 0, &out), 0) << err;
      EXPECT_EQ(out, "the first text\n");
      EXPECT_TRUE(MvTestReadFile(db) == dbBefore);
      EXPECT_TRUE(MvTestReadFile(tree) == treeBefore);
      EXPECT_EQ(Run({"mvdb", "get", db, tree, "late5"}, "", &err), 1) << err;
    } else {
      EXPECT_EQ(Run({"mvdb", "put", db, tree}, "next\tanother\n", &err), 0) << err;
      Pair p = ReadPair(db, tree);
      EXPECT_EQ(p.fault, "");
      EXPECT_EQ(p.texts, (std::map<std::string, std::string>{{"early", "the first text"}, {"next", "another"}}));
    }
    EXPECT_FALSE(exists(db + "-journal"));
    EXPECT_FALSE(exists(tree + "-journal"));
  }
}

/* The program's own open of a record file (OpenDataFile, as its identity
** check at start-up and its look-ups open one) finishes a dead put too,
** opening the index the journal names, also in a copy of the folder made
** after the put died; a link or an empty file in the journal's place never
** blocks the open, and what a link points at is never touched. */
TEST_F(Crash, ProgramsOpenOfARecordFileFinishesADeadPut)
{
  std::string db = dir + "/cidian.mirvakdb", tree = dir + "/cidian.mirvaktree";
  ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
  ASSERT_EQ(Run({"mvdb", "put", db, tree}, "early\tthe first text\n"), 0);
  std::string dbBefore = MvTestReadFile(db);
  auto pairAgrees = [](const std::string &d, const std::string &t) {
    FILE *f = OpenDataFile(d.c_str(), "rb");
    DBID a, b;
    bool same = f != nullptr && DbIdRead(&a, f, 1) == MV_OK && DbIdReadFromModernTree(&b, t.c_str()) == MV_OK &&
                DbIdCompare(&a, &b) == 0;
    if (f != nullptr) fclose(f);
    return same;
  };
  std::string copy = MvTestDir(std::string("crash-copy-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  for (bool copied : {false, true}) {
    SCOPED_TRACE(copied ? "a copy of the folder" : "the folder itself");
    DieInTheMiddle(tree, db);
    std::string d = db, t = tree;
    if (copied) {
      for (const char *n : {"/cidian.mirvakdb", "/cidian.mirvaktree", "/cidian.mirvakdb-journal", "/cidian.mirvaktree-journal"})
        MvTestWriteFile(copy + n, MvTestReadFile(dir + n));
      d = copy + "/cidian.mirvakdb";
      t = copy + "/cidian.mirvaktree";
    }
    EXPECT_TRUE(pairAgrees(d, t));
    EXPECT_TRUE(MvTestReadFile(d) == dbBefore);
    EXPECT_FALSE(exists(d + "-journal"));
    EXPECT_FALSE(exists(d + "-journal.bad"));
  }
  ASSERT_TRUE(pairAgrees(db, tree));
  std::string elsewhere = dir + "/elsewhere";
  MvTestWriteFile(elsewhere, "not to be touched");
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "an empty journal");
    if (link) ASSERT_EQ(symlink(elsewhere.c_str(), (db + "-journal").c_str()), 0);
    else MvTestWriteFile(db + "-journal", "");
    EXPECT_TRUE(pairAgrees(db, tree));
    struct stat st;
    EXPECT_NE(lstat((db + "-journal").c_str(), &st), 0);
    EXPECT_EQ(lstat((db + "-journal.bad").c_str(), &st) == 0, link);
    unlink((db + "-journal.bad").c_str());
  }
  EXPECT_EQ(MvTestReadFile(elsewhere), "not to be touched");
  EXPECT_TRUE(MvTestReadFile(db) == dbBefore);
}

/* A child that begins a change of the record file (its stamp, as every put
** does first) and dies before anything reaches the index: the record file's
** journal stays, and the index never committed the change. */
void
DieBeforeTheIndexChanges(const std::string &tree, const std::string &db)
{
  pid_t pid = fork();
  if (pid == 0) {
    MirvakTree *t = MirvakTreeOpen(tree.c_str());
    FILE *f = t == nullptr ? nullptr : fopen(db.c_str(), "r+b");
    DBID d;
    if (f == nullptr || DbIdRead(&d, f, 1) != MV_OK || DbChangeBegin(f, db.c_str(), t) != MV_OK ||
        DbIdTouchDbFile(&d, f) != MV_OK || fflush(f) != 0)
      _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(exists(db + "-journal"));
}

/* Every write fails as on a read-only file system. */
int
readOnlyDisk(int op, int, uint64_t, size_t)
{
  return op == CBIO_WRITE || op == CBIO_TRUNC ? EROFS : 0;
}

/* A dead writer's journal in a folder that cannot be written: however often
** the record file is opened (each look-up opens it), the recovery that
** cannot be made is said once, with the real reason, and the file is left
** as it is; once the folder can be written the next open makes it. The
** dictionary check says what it found, and why. */
TEST_F(Crash, ARecoveryThatCannotBeMadeIsSaidOnceWithItsReason)
{
  struct {
    const char *name;
    void (*die)(const std::string &tree, const std::string &db);
    const char *why; /* what the one note says after the file's name */
  } cases[] = {
      {"dead before the index changed", DieBeforeTheIndexChanges,
       " needs recovery: a change left unfinished cannot be undone (the folder is on a read-only file system)"},
      {"dead at the index's commit", [](const std::string &t, const std::string &d) { DieInTheMiddle(t, d); },
       " needs recovery: a change left unfinished cannot be undone (its index "},
  };
  static std::vector<std::string> notes;
  MirvakTreeSetNoteHandler([](const char *m) { notes.push_back(m); });
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = dir + "/" + std::to_string(&c - cases);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string db = folder + "/cidian.mirvakdb", tree = folder + "/cidian.mirvaktree";
    ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
    ASSERT_EQ(Run({"mvdb", "put", db, tree}, "early\tthe first text\n"), 0);
    std::string dbBefore = MvTestReadFile(db);
    c.die(tree, db);
    std::string left = MvTestReadFile(db);
    ASSERT_FALSE(left == dbBefore);

    notes.clear();
    cbsetiofault(readOnlyDisk);
    for (int i = 0; i < 5; i++) {
      FILE *f = OpenDataFile(db.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      fclose(f);
    }
    cbsetiofault(nullptr);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind(db + c.why, 0), 0u) << notes[0];
    EXPECT_TRUE(MvTestReadFile(db) == left);
    EXPECT_TRUE(exists(db + "-journal"));

    /* the check, run where the folder is read-only (a mount of its own,
    ** when this user may make one) */
    std::string ro = folder + "-ro", check = folder + "-check.out";
    ASSERT_EQ(mkdir(ro.c_str(), 0700), 0);
    std::string script = "mount --bind '" + folder + "' '" + ro + "' && mount -o remount,ro,bind '" + ro + "' && '" +
                         MvTestBin() + "/mvdict' check '" + ro + "' > '" + check + "' 2>&1";
    if (system(("unshare -m sh -c \"" + script + "\" 2>/dev/null").c_str()) != -1 && exists(check)) {
      std::string out = MvTestReadFile(check);
      EXPECT_NE(out.find("problem: " + ro + "/cidian.mirvakdb" + c.why), std::string::npos) << out;
      EXPECT_NE(out.find("NOT sound"), std::string::npos) << out;
    } else {
      printf("no mount of its own for this user: the check on a read-only folder is not tried\n");
    }

    /* writable again: the next open undoes the change */
    FILE *f = OpenDataFile(db.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(MvTestReadFile(db) == dbBefore);
    EXPECT_FALSE(exists(db + "-journal"));
  }
}

/* A tool stopped just before it puts an output file in place, and killed
** there, leaves the old file whole and its temporary beside it; the tool's
** next run removes the temporary and writes the file. */
TEST_F(Crash, ToolKilledAsItReplacesAFileLeavesTheOldOne)
{
  struct Tool {
    std::vector<std::string> args;
    std::string input, file;
  } tools[] = {
      {{"mkbopomofo", dir + "/bopomofo"}, "", dir + "/bopomofo"},
      {{"mknewhanzi", dir + "/newhanzi"}, "U+4E00\tkGradeLevel\t1\n", dir + "/newhanzi"},
      {{"mvcodetab", "write", dir}, "", dir + "/b5puni.mirvakbin"},
      {{"mkbible", "kjv", dir + "/bible", "KJV"}, "\nJohn 3\n\n  16 For God so loved the world.\n",
       dir + "/bible/Bib43.mirvak"},
      {{"mkpdfhelp", MIRVAK_SOURCE_DIR "/docs/zoz-help.txt", dir + "/zoz.pdf"}, "", dir + "/zoz.pdf"},
  };
  ASSERT_EQ(mkdir((dir + "/bible").c_str(), 0700), 0);
  for (const Tool &t : tools) {
    SCOPED_TRACE(t.args[0]);
    MvTestWriteFile(t.file, "old");
    MvTestWriteFile(dir + "/in", t.input);
    setenv("MIRVAK_STOP_AT", "replace-rename", 1);
    int pid = MvTestStartTool(t.args, dir + "/in", dir + "/out", dir + "/err");
    unsetenv("MIRVAK_STOP_AT");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the tool never came to its rename: " << MvTestReadFile(dir + "/err");
    kill(pid, SIGKILL);
    MvTestWaitTool(pid);
    EXPECT_EQ(MvTestReadFile(t.file), "old");
    EXPECT_EQ(plat_replace_leftovers(t.file.c_str(), 0, nullptr, nullptr), 1);
    std::string err;
    EXPECT_EQ(Run(t.args, t.input, &err), 0) << err;
    EXPECT_NE(MvTestReadFile(t.file), "old");
    EXPECT_EQ(plat_replace_leftovers(t.file.c_str(), 0, nullptr, nullptr), 0);
  }
}

/* A record file and an index of two different pairs are refused by get as by
** put; create never makes a pair of one file. */
TEST_F(Crash, MismatchedPairsAndOneNameForBoth)
{
  std::string p1 = dir + "/p1.db", p1t = dir + "/p1.mvt", p2 = dir + "/p2.db", p2t = dir + "/p2.mvt", err;
  ASSERT_EQ(Run({"mvdb", "create", p1, p1t}, ""), 0);
  ASSERT_EQ(Run({"mvdb", "create", p2, p2t}, ""), 0);
  ASSERT_EQ(Run({"mvdb", "put", p2, p2t}, "poison\tanother file's text\n"), 0);
  ASSERT_EQ(Run({"mvdb", "put", p1, p1t}, "other\tmine\n"), 0);
  std::string out;
  EXPECT_EQ(Run({"mvdb", "get", p1, p2t, "poison"}, "", &err, 0, &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("the stamps of the record file and the index differ"), std::string::npos) << err;

  std::string same = dir + "/same";
  for (const std::string &second : {same, dir + "/./same", dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/same"}) {
    EXPECT_EQ(Run({"mvdb", "create", same, second}, "", &err), 1) << second;
    EXPECT_NE(err.find("must be two files; nothing was created"), std::string::npos) << err;
    EXPECT_FALSE(exists(same));
    EXPECT_FALSE(exists(same + "-journal"));
  }
}


/* ---- A writer that dies beside readers ------------------------------------ */

/* The writer's plan: its io operations (writes and syncs of the record file,
** the index and their journals) are counted; at the pauseAt-th it says 'P'
** and waits for the go, at the dieAt-th it ends by the signal. */
struct WriterPlan {
  int seen = 0, pauseAt = 0, dieAt = 0, sig = SIGKILL;
  int toParent = -1, fromParent = -1;
} writerPlan;

int
writerHook(int op, int, uint64_t, size_t)
{
  if (op != CBIO_WRITE && op != CBIO_SYNC && op != CBIO_TRUNC) return 0;
  int n = ++writerPlan.seen;
  if (n == writerPlan.pauseAt) {
    char c = 'P';
    if (write(writerPlan.toParent, &c, 1) != 1 || read(writerPlan.fromParent, &c, 1) != 1) _exit(4);
  }
  if (n == writerPlan.dieAt) kill(getpid(), writerPlan.sig);
  return 0;
}

/* A reader says 'W' each time it finds a lock held and begins to wait; the
** first readerGivesUp waits end at once, as when the engine's wait of some
** seconds ran out. */
int readerSays = -1, readerGivesUp = 0;

int
readerHook(int op, int, uint64_t, size_t)
{
  char c = 'W';
  if (op != CBIO_LOCKWAIT) return 0;
  if (write(readerSays, &c, 1) != 1) _exit(5);
  return readerGivesUp-- > 0 ? EWOULDBLOCK : 0;
}

/* The reports of a reader's identity check and its notes, one a line. */
std::string readerMessages, readerNotes;

/* One byte from fd, or 0 at its end. */
char
ReadEvent(int fd)
{
  char c = 0;
  while (read(fd, &c, 1) < 0 && errno == EINTR) {
  }
  return c;
}

/* A put (the database tools' own code) that pauses at one of its io
** operations while a reader process opens the pair the way the program does
** (its record file's open, then the start's identity check of the folder,
** which waits for the writer's commit past the engine's usual wait, saying
** so), and is killed at a later one. The reader may never touch the live
** writer's journal: the pair is afterwards sound and holds exactly the texts
** of before or after the put, and the reader saw no mismatch and did not go
** on without the dictionary. Pauses and kills are counted operations, and
** each step waits on the other process's word, never on time. */
TEST_F(Crash, AReaderNeverTouchesALiveWritersJournal)
{
  std::string folder = dir + "/", db = dir + "/cidian.mirvakdb", tree = dir + "/cidian.mirvaktree";
  ASSERT_EQ(cmdCreate(db, tree), 0);
  std::string first, second;
  for (int i = 0; i < 120; i++) first += "k" + std::to_string(1000 + i) + "\tthe first text of entry " + std::to_string(i) + "\n";
  ASSERT_EQ(Run({"mvdb", "put", db, tree}, first), 0);
  /* records named by more than one key, as a word's are: the put below
  ** moves some of them, and turns their other keys with them */
  {
    MirvakTree *t = MirvakTreeOpen(tree.c_str());
    ASSERT_NE(t, nullptr);
    for (int i = 40; i < 100; i += 3) {
      std::string k = "k" + std::to_string(1000 + i);
      MirvakItem item = 0;
      ASSERT_EQ(MirvakTreeFind(t, k.data(), (MVTreeKeyLen)k.size(), &item), MV_TREE_FOUND);
      for (const char *also : {"py", "zi"}) {
        std::string a = also + std::to_string(1000 + i);
        ASSERT_EQ(MirvakTreeInsert(t, a.data(), (MVTreeKeyLen)a.size(), item, 0), MV_TREE_DONE);
      }
    }
    ASSERT_EQ(MirvakTreeFlush(t), MV_TREE_DONE);
    MirvakTreeClose(t);
  }
  std::vector<Entry> change;
  for (int i = 60; i < 180; i++) {
    Entry e;
    e.key = "k" + std::to_string(1000 + i);
    e.text = "a second, longer text of entry " + std::to_string(i) + std::string((size_t)(i % 7) * 9, '+');
    change.push_back(e);
  }
  std::string dbBefore = MvTestReadFile(db), treeBefore = MvTestReadFile(tree);
  Pair before = ReadPair(db, tree);
  ASSERT_EQ(before.fault, "");
  std::map<std::string, std::string> after = before.texts;
  for (const Entry &e : change) {
    after[e.key] = e.text;
    for (const char *also : {"py", "zi"})
      if (after.count(also + e.key.substr(1))) after[also + e.key.substr(1)] = e.text;
  }
  auto restore = [&] {
    MvTestWriteFile(db, dbBefore);
    MvTestWriteFile(tree, treeBefore);
    for (const char *j : {"-journal", "-journal.bad"}) {
      unlink((db + j).c_str());
      unlink((tree + j).c_str());
    }
  };
  /* the whole put, counted */
  int p2wParent = -1; /* the parent's end of the pipe to the writer, closed in the writer */
  auto runWriter = [&](int pauseAt, int dieAt, int sig, int toParent, int fromParent) {
    pid_t pid = fork();
    if (pid == 0) {
      close(p2wParent);
      writerPlan = WriterPlan();
      writerPlan.pauseAt = pauseAt;
      writerPlan.dieAt = dieAt;
      writerPlan.sig = sig;
      writerPlan.toParent = toParent;
      writerPlan.fromParent = fromParent;
      cbsetiofault(writerHook);
      int rc = putEntries(db, tree, change, DBATTR_VALID);
      /* the count of operations, for the plan of the rounds */
      if (pauseAt == 0 && write(toParent, &writerPlan.seen, sizeof writerPlan.seen) != sizeof writerPlan.seen) _exit(6);
      _exit(rc);
    }
    return pid;
  };
  int total = 0;
  {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t w = runWriter(0, 0, 0, p[1], -1);
    close(p[1]);
    ASSERT_EQ(read(p[0], &total, sizeof total), (ssize_t)sizeof total);
    close(p[0]);
    int status = 0;
    ASSERT_EQ(waitpid(w, &status, 0), w);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Pair done = ReadPair(db, tree);
    ASSERT_EQ(done.fault, "");
    ASSERT_TRUE(done.texts == after);
  }
  ASSERT_GT(total, 40);
  int killedRounds = 0, finished = 0, unsound = 0;
  for (int r = 0; r < 24; r++) {
    /* pauses from the first operation (the journal's header, before the
    ** stamp changes) on, kills from just after the pause to past the end
    ** (the put then finishes) */
    int pauseAt = r % 8 == 3 ? 1 : 1 + (r * 37) % (total - 1);
    int dieAt = r % 4 == 3 ? total + 1 : pauseAt + 1 + (r * 53 + 11) % (total - pauseAt);
    int sig = r % 2 == 0 ? SIGKILL : SIGTERM;
    SCOPED_TRACE("pause at " + std::to_string(pauseAt) + ", die at " + std::to_string(dieAt) + " of " +
                 std::to_string(total) + (sig == SIGKILL ? ", SIGKILL" : ", SIGTERM"));
    restore();
    int w2p[2], p2w[2], r2p[2];
    ASSERT_EQ(pipe(w2p), 0);
    ASSERT_EQ(pipe(p2w), 0);
    p2wParent = p2w[1];
    pid_t w = runWriter(pauseAt, dieAt, sig, w2p[1], p2w[0]);
    close(w2p[1]);
    close(p2w[0]);
    ASSERT_EQ(ReadEvent(w2p[0]), 'P');
    /* made now, so that only the reader holds its writing end: its end is
    ** the reader's end */
    ASSERT_EQ(pipe(r2p), 0);
    /* every third reader finds the writer still at work when five waits
    ** of the engine's length have run out: the record file's two opens (each
    ** for the index's lock, then the record file's), and the identity
    ** check's first open of the index */
    int givesUp = r % 3 == 2 ? 5 : 0;
    pid_t rd = fork();
    if (rd == 0) {
      signal(SIGPIPE, SIG_IGN);
      readerSays = r2p[1];
      readerGivesUp = givesUp;
      MirvakTreeSetNoteHandler([](const char *m) { readerNotes += std::string(m) + "\n"; });
      close(r2p[0]);
      cbsetiofault(readerHook);
      FILE *f = OpenDataFile(db.c_str(), "rb");
      if (f != nullptr) fclose(f);
      MirDbLocation loc = {};
      loc.path = folder.c_str();
      readerMessages.clear();
      DictCheckLocation(&loc, [](const char *m) { readerMessages += std::string(m) + "\n"; });
      MvTestWriteFile(folder + "reader-said", readerMessages);
      MvTestWriteFile(folder + "reader-noted", readerNotes);
      _exit(0);
    }
    close(r2p[1]);
    /* the reader waits for a lock the writer holds (after giving up as
    ** many times as planned), or is done */
    for (int waits = 0; waits <= givesUp && ReadEvent(r2p[0]) == 'W'; waits++) {
    }
    char go = 'G';
    ASSERT_EQ(write(p2w[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(w, &status, 0), w);
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == sig;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    ASSERT_EQ(waitpid(rd, &status, 0), rd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {w2p[0], p2w[1], r2p[0]}) close(fd);
    std::string said = MvTestReadFile(folder + "reader-said");
    EXPECT_EQ(said.find("cidian"), std::string::npos) << said;
    if (givesUp > 0)
      EXPECT_NE(MvTestReadFile(folder + "reader-noted").find("cidian.mirvaktree is being changed by another program"),
                std::string::npos);
    EXPECT_FALSE(exists(db + "-journal.bad"));
    Pair p = ReadPair(db, tree);
    bool whole = p.fault.empty() && (p.texts == after || (killed && p.texts == before.texts));
    EXPECT_TRUE(whole) << (p.fault.empty() ? "the pair is neither as before nor as after the put" : p.fault);
    unsound += !whole;
    killedRounds += killed;
    finished += !killed;
  }
  printf("%d writers killed beside a reader, %d finished; %d rounds left the pair unsound or changed\n", killedRounds,
         finished, unsound);
  EXPECT_GT(killedRounds, 12);
  EXPECT_GT(finished, 3);
}

/* The program reads a record the way a look-up does (index, then the
** record file, read, both closed) and goes idle: the record file is no
** longer held, so another program's put goes through, and the next read
** shows its text, in place or moved to the grown end of the file. A reader
** that still has the file open holds its lock: the put gives up naming that
** reader's process, having changed nothing. */
TEST_F(Crash, APutGoesThroughOnceAReaderHasClosedTheRecordFile)
{
  std::string db = dir + "/cidian.mirvakdb", tree = dir + "/cidian.mirvaktree";
  ASSERT_EQ(Run({"mvdb", "create", db, tree}, ""), 0);
  ASSERT_EQ(Run({"mvdb", "put", db, tree}, "word\tthe first text\nother\tanother entry\n"), 0);
  auto lookUp = [&](const std::string &key) {
    MirvakTree *t = MirvakTreeOpenReadOnly(tree.c_str());
    FILE *f = DbRecFileOpen(db.c_str(), "rb");
    MirvakItem item = 0;
    static char text[DBREC_MAX_TEXT + 1];
    size_t n = 0;
    std::string got = "(not read)";
    if (t != nullptr && f != nullptr && MirvakTreeFind(t, key.data(), (MVTreeKeyLen)key.size(), &item) == 2 &&
        DbRecordReadBuf(f, (MVFpos)item, text, sizeof text, &n, nullptr) == MV_OK)
      got.assign(text, n);
    if (f != nullptr) fclose(f);
    MirvakTreeClose(t);
    return got;
  };
  EXPECT_EQ(lookUp("word"), "the first text");
  std::string err;
  for (const char *text : {"the next text", "a text too long for the record the word had, so it moves to the end"}) {
    EXPECT_EQ(Run({"mvdb", "put", db, tree}, std::string("word\t") + text + "\n", &err), 0) << err;
    EXPECT_EQ(lookUp("word"), text);
    EXPECT_EQ(lookUp("other"), "another entry");
  }
  FILE *open = DbRecFileOpen(db.c_str(), "rb");
  ASSERT_NE(open, nullptr);
  std::string before = MvTestReadFile(db);
  EXPECT_EQ(Run({"mvdb", "put", db, tree}, "word\tnot now\n", &err), 1);
  EXPECT_NE(err.find(db + ": the file is in use by another program (process " + std::to_string(getpid()) + ")"),
            std::string::npos)
      << err;
  fclose(open);
  EXPECT_TRUE(MvTestReadFile(db) == before);
  EXPECT_EQ(lookUp("word"), "a text too long for the record the word had, so it moves to the end");
}

} // namespace
