/* The index tool, run as a process: making files, entries in and out, bad
** input lines, keys holding any byte, and checks of sound and damaged files. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "mvtest.h"

namespace {

class MvTree : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override { dir = MvTestDir("mvtree"); }
  std::string Path(const std::string &name) { return dir + "/" + name; }
  MvTestRunResult Run(const std::vector<std::string> &args, const std::string &input = "")
  {
    std::vector<std::string> all{"mvtree"};
    all.insert(all.end(), args.begin(), args.end());
    return MvTestRunTool(all, input);
  }
  /* A new file (block size given or default) holding the lines. */
  std::string Make(const std::string &name, const std::string &lines, const std::string &blockSize = "")
  {
    std::string p = Path(name);
    std::vector<std::string> args{"create", p};
    if (!blockSize.empty()) args.push_back(blockSize);
    MvTestRunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (!lines.empty()) {
      r = Run({"insert", "--dup", p}, lines);
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return p;
  }
};

TEST_F(MvTree, EntriesInAndOut)
{
  std::string p = Make("a.mirvaktree", "");
  /* an empty key is refused, and with it the whole input */
  MvTestRunResult r = Run({"insert", p}, "pear\t3\n\t7\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 2: empty key"), std::string::npos) << r.err;
  EXPECT_EQ(Run({"dump", p}).out, "");
  EXPECT_EQ(Run({"find", p, ""}).exitCode, 2);
  r = Run({"insert", p}, "pear\t3\napple\t10\r\nfig\t4294967295");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Run({"insert", "--dup", p}, "apple\t2\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  r = Run({"dump", p});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "apple\t2\napple\t10\nfig\t4294967295\npear\t3\n");

  r = Run({"find", p, "apple"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "apple\t2\napple\t10\n");
  r = Run({"find", p, "app"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("not found"), std::string::npos);

  r = Run({"delete", p}, "apple\t10\npear\t3\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = Run({"dump", p});
  EXPECT_EQ(r.out, "apple\t2\nfig\t4294967295\n");
  r = Run({"check", p});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, p + ": sound\n");
}

TEST_F(MvTree, CreateMakesOneControlBlockAndReplacesNothing)
{
  struct Case {
    const char *size;
    size_t bytes;
    std::string head;
  } cases[] = {
      {"", 8192, std::string("\x20\0\0\0\0\0\0\0\0\0\0\0\0\0\x20\0", 16)},
      {"512", 512, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\x02\0", 16)},
      {"28", 28, std::string("\x00\x1C\0\0\0\0\0\0\0\0\0\0\0\0\x00\x1C", 16)},
  };
  for (const Case &c : cases) {
    std::string p = Make(std::string("b") + c.size, "", c.size);
    std::string bytes = MvTestReadFile(p);
    EXPECT_EQ(bytes.size(), c.bytes) << c.size;
    EXPECT_EQ(bytes.substr(0, 16), c.head) << c.size;
  }
  std::string p = Make("keep.mirvaktree", "k\t1\n");
  std::string before = MvTestReadFile(p);
  MvTestRunResult r = Run({"create", p});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists already"), std::string::npos);
  EXPECT_EQ(MvTestReadFile(p), before);
  for (const char *bad : {"27", "8193", "12x", "-512"}) {
    r = Run({"create", Path("bad"), bad});
    EXPECT_EQ(r.exitCode, 2) << bad;
  }
}

TEST_F(MvTree, BadLinesChangeNothing)
{
  std::string p = Make("c.mirvaktree", "keep\t1\n");
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"a\t1\nno tab here\n", "line 2: no TAB between key and item"},
      {"a\t-1\n", "line 1: the item is not a decimal number"},
      {"a\t4294967296\n", "line 1: the item is not a decimal number"},
      {"a\t12x\n", "line 1: the item is not a decimal number"},
      {"a\t\n", "line 1: the item is not a decimal number"},
      {"a\t1\n\nb\t2\n", "line 2: no TAB"},
  };
  for (const Case &c : cases) {
    for (const char *command : {"insert", "delete"}) {
      MvTestRunResult r = Run({command, p}, c.input);
      EXPECT_EQ(r.exitCode, 1) << c.input;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    }
  }
  MvTestRunResult r = Run({"insert", "--escaped", p}, "a\\q\t1\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 1: unknown escape"), std::string::npos) << r.err;
  r = Run({"insert", "--escaped", p}, "a\\x4\t1\n");
  EXPECT_NE(r.err.find("line 1: \\x needs two hexadecimal digits"), std::string::npos) << r.err;
  EXPECT_EQ(Run({"dump", p}).out, "keep\t1\n");
}

TEST_F(MvTree, RefusedEntryStopsTheRunWithItsLine)
{
  std::string p = Make("d.mirvaktree", "");
  MvTestRunResult r = Run({"insert", p}, "a\t1\nb\t2\na\t3\nc\t4\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 3: cbinsert:duplicate key not allowed"), std::string::npos) << r.err;
  EXPECT_EQ(Run({"dump", p}).out, "a\t1\nb\t2\n");

  r = Run({"delete", p}, "b\t2\nb\t2\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 2: cbdelete:key not found"), std::string::npos) << r.err;
  EXPECT_EQ(Run({"dump", p}).out, "a\t1\n");

  /* the key limit comes from the file's own block size */
  std::string small = Make("small.mirvaktree", "", "512");
  r = Run({"insert", small}, std::string(493, 'k') + "\t1\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 1: a key of 493 bytes is longer than this index allows (492)"), std::string::npos)
      << r.err;
  r = Run({"insert", small}, std::string(492, 'k') + "\t1\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;

  /* an index of small blocks whose every block number is taken is full,
  ** and says so in words */
  std::string full = Make("full.mirvaktree", "", "512");
  std::string f = MvTestReadFile(full);
  uint16_t w[8] = {512, 0, 65533, 0, 0, 0, 0, 0};
  for (int i = 0; i < 7; i++) w[7] ^= w[i];
  for (int i = 0; i < 8; i++) f[(size_t)(2 * i)] = (char)(w[i] >> 8), f[(size_t)(2 * i + 1)] = (char)w[i];
  MvTestWriteFile(full, f);
  ASSERT_EQ(truncate(full.c_str(), 65534LL * 512), 0);
  std::string many;
  for (int i = 0; i < 200; i++) many += "key" + std::to_string(i) + "\t1\n";
  r = Run({"insert", full}, many);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(": the index is full: it holds the most blocks an index can have (65,534); build it again "
                       "with larger blocks, or split it; the entries before that line were inserted"),
            std::string::npos)
      << r.err;

  r = Run({"insert", Path("none.mirvaktree")}, "a\t1\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("opening " + Path("none.mirvaktree") + " for writing: No such file or directory"),
            std::string::npos)
      << r.err;
}

TEST_F(MvTree, EscapedKeysHoldAnyByte)
{
  std::string p = Make("e.mirvaktree", "");
  const std::string lines = "tab\\there\t1\nnew\\nline\t2\nnul\\x00\\x01\t3\nback\\\\slash\t4\ncr\\r\t5\n";
  MvTestRunResult r = Run({"insert", "--escaped", p}, lines);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Run({"dump", "--escaped", p});
  EXPECT_EQ(r.out, "back\\\\slash\t4\ncr\\r\t5\nnew\\nline\t2\nnul\\x00\\x01\t3\ntab\\there\t1\n");
  r = Run({"dump", p});
  EXPECT_EQ(r.out.substr(0, 15), "back\\slash\t4\ncr");
  r = Run({"find", "--escaped", p, "nul\\x00\\x01"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "nul\\x00\\x01\t3\n");
  r = Run({"delete", "--escaped", p}, lines);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Run({"dump", p}).out, "");
}

TEST_F(MvTree, WrongUse)
{
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"frob", "x"}, {"dump"}, {"find", "x"}, {"dump", "--what", "x"}, {"create", "--dup", "x"}}) {
    MvTestRunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: mvtree"), std::string::npos);
  }
}

/* Many random entries in and out of a file of small blocks (several levels),
** against a model; the file is checked after every batch. */
TEST_F(MvTree, RandomBatchesAgainstAModel)
{
  std::string p = Make("r.mirvaktree", "", "256");
  std::multimap<std::string, unsigned> model;
  std::mt19937 rng(6);
  auto randomKey = [&] {
    std::string k(1 + rng() % 20, 'a');
    for (char &c : k) c = (char)('a' + rng() % 4); /* few letters: many shared keys */
    return k;
  };
  for (int batch = 0; batch < 6; batch++) {
    std::string ins, del;
    for (int i = 0; i < 400; i++) {
      std::string k = randomKey();
      unsigned item = rng() % 1000;
      bool present = false;
      auto [lo, hi] = model.equal_range(k);
      for (auto it = lo; it != hi; ++it) present |= it->second == item;
      if (present || ins.find(k + "\t" + std::to_string(item) + "\n") != std::string::npos) continue;
      ins += k + "\t" + std::to_string(item) + "\n";
      model.emplace(k, item);
    }
    MvTestRunResult r = Run({"insert", "--dup", p}, ins);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int n = 0;
    for (auto it = model.begin(); it != model.end();) {
      if (rng() % 3 == 0) {
        del += it->first + "\t" + std::to_string(it->second) + "\n";
        it = model.erase(it);
        n++;
      } else {
        ++it;
      }
    }
    r = Run({"delete", p}, del);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run({"check", p});
    ASSERT_EQ(r.exitCode, 0) << "batch " << batch << ": " << r.err;
    std::vector<std::pair<std::string, unsigned>> sorted(model.begin(), model.end());
    std::sort(sorted.begin(), sorted.end());
    std::string want;
    for (auto &[k, v] : sorted) want += k + "\t" + std::to_string(v) + "\n";
    ASSERT_EQ(Run({"dump", p}).out, want) << "batch " << batch;
  }
}

/* Damaged files: a clean fault from check and an error from the readers,
** never a crash. */
TEST_F(MvTree, DamagedFiles)
{
  std::string lines;
  for (int i = 0; i < 300; i++) lines += "key" + std::to_string(i * 7919 % 1000) + "\t" + std::to_string(i) + "\n";
  std::string good = MvTestReadFile(Make("good.mirvaktree", lines, "256"));
  ASSERT_GT(good.size(), 256u * 8);

  struct Case {
    const char *name;
    std::string bytes;
  };
  std::vector<Case> cases;
  std::string b = good;
  b[15] ^= 1; /* the parity word */
  cases.push_back({"parity", b});
  cases.push_back({"truncated", good.substr(0, good.size() / 2)});
  b = good;
  b[256 + 6] = 0x7F; /* a count far beyond the block */
  cases.push_back({"count", b});
  b = good;
  b[256 + 8] = 0; /* key area start inside the header */
  b[256 + 9] = 3;
  cases.push_back({"keystart", b});
  b = good;
  for (size_t blk = 1; blk * 256 < b.size(); blk++) { /* every right sibling to itself */
    b[blk * 256 + 4] = (char)(blk >> 8);
    b[blk * 256 + 5] = (char)blk;
  }
  cases.push_back({"siblingloop", b});
  cases.push_back({"short", good.substr(0, 1)});

  for (const Case &c : cases) {
    std::string p = Path(c.name);
    MvTestWriteFile(p, c.bytes);
    MvTestRunResult r = Run({"check", p});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_NE(r.err.find(p), std::string::npos) << c.name << ": " << r.err;
    r = Run({"dump", p});
    EXPECT_LT(r.exitCode, 2) << c.name << ": " << r.err; /* an error or a partial dump, never a crash */
    r = Run({"find", p, "key500"});
    EXPECT_LE(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(MvTestReadFile(p), c.bytes) << c.name << ": reading changed the file";
  }
  EXPECT_NE(Run({"check", Path("parity")}).err.find("parity"), std::string::npos);
}

/* A file that cannot be opened is reported with the system's reason; a
** refused first line changes nothing and says so; standard output that
** cannot be written is a failure for every verb that prints. */
TEST_F(MvTree, ToolSaysWhatHappened)
{
  std::string folder = Path("folder"), empty = Path("empty"), missing = Path("missing");
  mkdir(folder.c_str(), 0755);
  MvTestWriteFile(empty, "");
  struct Case {
    std::string file, why;
  } cases[] = {
      {missing, "No such file or directory"},
      {folder, "Is a directory"},
      {empty, "the file is empty"},
  };
  for (const Case &c : cases) {
    for (const char *verb : {"check", "dump", "find", "insert"}) {
      std::vector<std::string> args{verb, c.file};
      if (std::string(verb) == "find") args.push_back("k");
      MvTestRunResult r = Run(args, "k\t1\n");
      std::string how = std::string(verb) == "insert" ? " for writing: " : " for reading: ";
      EXPECT_NE(r.exitCode, 0) << verb << " " << c.file;
      EXPECT_NE(r.err.find("opening " + c.file + how + c.why), std::string::npos) << verb << ": " << r.err;
    }
  }

  std::string p = Make("t", "a\t1\n");
  MvTestRunResult r = Run({"insert", p}, "a\t2\nb\t3\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 1: cbinsert:duplicate key not allowed:inserting key into node; nothing was inserted"), std::string::npos)
      << r.err;

  for (std::vector<std::string> args : {std::vector<std::string>{"dump", p}, {"find", p, "a"}, {"check", p}}) {
    std::string in = Path("in"), err = Path("err");
    MvTestWriteFile(in, "");
    std::vector<std::string> all{"mvtree"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(MvTestWaitTool(MvTestStartTool(all, in, "/dev/full", err)), 1) << args[0];
    EXPECT_NE(MvTestReadFile(err).find("writing to standard output: No space left on device"), std::string::npos)
        << args[0];
  }
}

} // namespace
