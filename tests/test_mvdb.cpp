/* The database tool mvdb, run as a process: a new pair, plain and coded
** records, replacing a key's text, stamps, and clear errors on bad input. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/ch_tree.h"
#include "mvtest.h"

namespace {

MvTestRunResult
mvdb(std::vector<std::string> args, const std::string &input = "")
{
  args.insert(args.begin(), "mvdb");
  return MvTestRunTool(args, input);
}

class Mvdb : public ::testing::Test {
protected:
  std::string dir, db, tree;
  void SetUp() override
  {
    dir = MvTestDir(std::string("mvdb-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    db = dir + "/words.mirvakdb";
    tree = dir + "/words.mirvaktree";
    MvTestRunResult r = mvdb({"create", db, tree});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::string get(const std::string &key, int want = 0)
  {
    MvTestRunResult r = mvdb({"get", db, tree, key});
    EXPECT_EQ(r.exitCode, want) << key << ": " << r.err;
    return r.out;
  }
};

/* The items of key in an index, in order. */
std::vector<MirvakItem>
ItemsOf(const std::string &tree, const std::string &key)
{
  std::vector<MirvakItem> items;
  MirvakTree *t = MirvakTreeOpenReadOnly(tree.c_str());
  EXPECT_NE(t, nullptr);
  MirvakItem item = 0;
  unsigned char k[MV_TREE_MAX_KEY + 1];
  MVTreeStatus ts = t != nullptr ? MirvakTreeFind(t, key.data(), (MVTreeKeyLen)key.size(), &item) : MV_TREE_ERROR;
  for (; ts == MV_TREE_FOUND || ts == MV_TREE_DONE; ts = MirvakTreeNext(t, &item)) {
    if (TreeKeyLength(t) != key.size() || MirvakTreeKey(t, k, sizeof k) != MV_TREE_DONE || key.compare(0, key.size(), (char *)k, key.size()) != 0) break;
    items.push_back(item);
  }
  if (t != nullptr) MirvakTreeClose(t);
  return items;
}

} // namespace

/* The character key of U+4E00 + i. */
std::string
CharKey(int i)
{
  char32_t z = 0x4E00 + (char32_t)i;
  std::string k = "\x01";
  k += (char)(0xE0 | (z >> 12));
  k += (char)(0x80 | ((z >> 6) & 0x3F));
  k += (char)(0x80 | (z & 0x3F));
  return k;
}

/* A key naming the same record as the one put through goes with the
** record when it moves or goes, also when the same key names many other
** records (a pinyin shared by many words, whose entries fill several blocks
** of the index). In the character dictionary only character keys (0x01 and
** one character) name records, and a character item that equals the
** record's offset stays as it is, whatever the pair's files are called: the
** index's keys tell its kind. */
TEST_F(Mvdb, KeysNamingAMovedRecordFollowItButNotCharacterItems)
{
  MirvakTreeInitialize();
  const std::string py = "\x03zhong";
  const int others = 1500;
  for (const char *name : {"cidian", "zidian", "zcopy"}) {
    SCOPED_TRACE(name);
    bool charIndex = std::string(name) != "cidian";
    std::string d = dir + "/" + name + ".mirvakdb", t = dir + "/" + name + ".mirvaktree";
    auto key = [&](int i) { return charIndex ? CharKey(i) : "\x01w" + std::to_string(1000 + i); };
    const std::string zi = key(others);
    ASSERT_EQ(mvdb({"create", d, t}).exitCode, 0);
    std::string lines = zi + "\tshort\n";
    for (int i = 0; i < others; i++) lines += key(i) + "\tanother entry\n";
    ASSERT_EQ(mvdb({"put", d, t}, lines).exitCode, 0);
    MirvakItem at = ItemsOf(t, zi).at(0);
    std::vector<MirvakItem> rest;
    for (int i = 0; i < others; i++) rest.push_back(ItemsOf(t, key(i)).at(0));
    MirvakTree *w = MirvakTreeOpen(t.c_str());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(MirvakTreeInsert(w, py.data(), (MVTreeKeyLen)py.size(), at, 1), MV_TREE_DONE);
    for (MirvakItem i : rest) ASSERT_EQ(MirvakTreeInsert(w, py.data(), (MVTreeKeyLen)py.size(), i, 1), MV_TREE_DONE);
    MirvakTreeClose(w);
    MvTestRunResult r = mvdb({"put", d, t}, zi + "\ta longer text that moves the record\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    MirvakItem moved = ItemsOf(t, zi).at(0);
    std::vector<MirvakItem> want = rest;
    want.insert(charIndex ? want.begin() : want.end(), charIndex ? at : moved);
    EXPECT_TRUE(ItemsOf(t, py) == want);
    r = mvdb({"delete", d, t}, zi + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ItemsOf(t, zi).empty());
    if (!charIndex) want.pop_back();
    EXPECT_TRUE(ItemsOf(t, py) == want);
    EXPECT_EQ(mvdb({"get", d, t, key(0)}).out, "another entry\n");
  }
}

/* A change of a pair whose keys do not tell which of them name records
** (made so through the index itself), or through a key that names none, is
** refused with the reason, and changes nothing. So is a change whose keys
** would leave the index so (a one-character key 0x01 beside the word
** dictionary's keys 0x01, keys 0x02 to 0x04 with nothing to tell whose they
** are, the last character of a character dictionary deleted beside its
** pinyin key), which would close it to every later change: the pair still
** takes the changes it took before. A change that turns the index into one
** of another kind is judged by the kind it leaves: a key 0x02 put beside the
** first one-character key 0x01 (in either order) would be a character
** dictionary's, which holds a character and could be neither changed nor
** deleted, and keys 0x02 to 0x04 already there would change their meaning
** (an English dictionary's headwords read as characters, a character
** dictionary's pinyin keys as records' places). */
TEST_F(Mvdb, AChangeThatCannotTellWhichKeysNameRecordsIsRefused)
{
  MirvakTreeInitialize();
  const std::string zhong = CharKey(0x2D), word = "\x01w1000"; /* U+4E2D, a word's key */
  const std::string pinyin("\x03\x01\x02\x00\x10", 5);      /* a pinyin key holding U+4E2D */
  const std::string untold = "do not tell which of them name records",
                    wouldBe = "would leave the index's keys unable to tell which of them name records",
                    longer = "\ta much longer text than before, which moves the record\n",
                    component = "key \\x02zhong: in the character dictionary the keys of types 0x02 to 0x04 hold "
                                "characters, not records";
  struct Case {
    const char *what;
    std::string made;   /* lines of the pair before */
    std::string direct; /* and a key made through the index, or "" */
    const char *cmd;    /* "put" or "delete" */
    std::string input, said;
    std::string after;  /* a put the pair must still take afterwards, or "" */
  } cases[] = {
      {"character keys of both forms", zhong + "\tmiddle\n", word, "put", zhong + longer, untold, ""},
      {"character items without characters", "", pinyin, "put", zhong + "\tmiddle\n", untold, ""},
      {"a character item put through", zhong + "\tmiddle\n", pinyin, "put", "\x02N-\x01\x02\tcomponent\n",
       "keys of types 0x02 to 0x04 hold characters, not records", ""},
      {"a word key in the character dictionary", zhong + "\tmiddle\n", pinyin, "put", word + "\tword\n",
       "a character key of the character dictionary holds one character", ""},
      {"a character key put into the word dictionary", word + "\tword\n", "", "put", zhong + "\tmiddle\n", wouldBe,
       word + longer},
      {"a character key and another word", word + "\tword\n", "", "put", "\x01w1001\tanother\n" + zhong + "\tmiddle\n",
       wouldBe, word + longer},
      {"a pinyin key alone into an empty pair", "", "", "put", "\x03zhong\tpinyin\n", wouldBe, word + "\tword\n"},
      {"the last character deleted beside its pinyin key", zhong + "\tmiddle\n", pinyin, "delete", zhong + "\n",
       wouldBe, zhong + longer},
      {"a character key, then a component key, into an empty pair", "", "", "put",
       zhong + "\tmiddle\n\x02zhong\tcomponent\n", component, zhong + "\tmiddle\n"},
      {"a component key, then a character key, into an empty pair", "", "", "put",
       "\x02zhong\tcomponent\n" + zhong + "\tmiddle\n", component, zhong + "\tmiddle\n"},
      {"a character key put beside an English dictionary's keys", "\x03hello\tgreeting\n\x06S1\tserial\n", "", "put",
       zhong + "\tmiddle\n",
       "adding the key \\x01\xE4\xB8\xAD would make the index the character dictionary's, whose keys 0x02 to 0x04 hold "
       "characters, but 1 key of types 0x02 to 0x04 in it names a record",
       "\x03hello" + longer},
      {"the last character deleted beside a serial key and its pinyin key", zhong + "\tmiddle\n\x06Z1\tserial\n", pinyin,
       "delete", zhong + "\n",
       "deleting the entry of \\x01\xE4\xB8\xAD would make the index one whose keys all name records, but 1 key of "
       "types 0x02 to 0x04 in it holds a character",
       zhong + longer},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = dir + "/p" + std::to_string(n) + ".mirvakdb", t = dir + "/p" + std::to_string(n) + ".mirvaktree";
    n++;
    ASSERT_EQ(mvdb({"create", d, t}).exitCode, 0);
    if (!c.made.empty()) ASSERT_EQ(mvdb({"put", d, t}, c.made).exitCode, 0);
    if (!c.direct.empty()) {
      MirvakTree *w = MirvakTreeOpen(t.c_str());
      ASSERT_NE(w, nullptr);
      ASSERT_EQ(MirvakTreeInsert(w, c.direct.data(), (MVTreeKeyLen)c.direct.size(), 0x14E2D, 1), MV_TREE_DONE);
      MirvakTreeClose(w);
    }
    const std::string beforeDb = MvTestReadFile(d), beforeTree = MvTestReadFile(t);
    MvTestRunResult r = mvdb({c.cmd, d, t}, c.input);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    EXPECT_TRUE(MvTestReadFile(d) == beforeDb) << "the record file changed";
    EXPECT_TRUE(MvTestReadFile(t) == beforeTree) << "the index changed";
    if (c.after.empty()) continue;
    r = mvdb({"put", d, t}, c.after);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

/* Whether a change leaves the index's kind told is judged by what the whole
** run leaves: a pinyin key put before the word key that tells whose it is
** is taken, and the pair takes later changes. */
TEST_F(Mvdb, KeysThatTellTheIndexsKindByTheRunsEndAreTaken)
{
  MirvakTreeInitialize();
  const std::string word = "\x01w1000";
  MvTestRunResult r = mvdb({"put", db, tree}, "\x03zhong\tpinyin\n" + word + "\tword\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = mvdb({"put", db, tree}, word + "\ta much longer text than before, which moves the record\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(get(word), "a much longer text than before, which moves the record\n");
}

/* A move that finds a key naming the record's new place already (an index
** out of step with its record file) says so in the user's words. */
TEST_F(Mvdb, AMoveIntoAPlaceAKeyNamesAlreadySaysTheIndexIsOutOfStep)
{
  MirvakTreeInitialize();
  const std::string word = "\x01w1000", py = "\x03py";
  ASSERT_EQ(mvdb({"put", db, tree}, word + "\tshort\n").exitCode, 0);
  MirvakItem at = ItemsOf(tree, word).at(0);
  size_t end = MvTestReadFile(db).size(); /* where a longer record goes */
  MirvakTree *w = MirvakTreeOpen(tree.c_str());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(MirvakTreeInsert(w, py.data(), (MVTreeKeyLen)py.size(), at, 1), MV_TREE_DONE);
  ASSERT_EQ(MirvakTreeInsert(w, py.data(), (MVTreeKeyLen)py.size(), (MirvakItem)end, 1), MV_TREE_DONE);
  MirvakTreeClose(w);
  const std::string before = MvTestReadFile(db);
  MvTestRunResult r = mvdb({"put", db, tree}, word + "\ta longer text that moves the record\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the key \\x03py names the record's new place (byte " + std::to_string(end) +
                       ") already: the index does not match its record file"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("cbmodify"), std::string::npos) << r.err;
  EXPECT_EQ(MvTestReadFile(db), before);
  EXPECT_EQ(get(word), "short\n");
}

/* A record file cut short by another program (a truncate) is said as the
** program says it: the file named, where it ends, and "it was cut short",
** before the entry asked for or inside it, or inside or before the stamp
** that ties it to its index. */
TEST_F(Mvdb, ARecordFileCutShortIsSaidAsTheProgramSaysIt)
{
  MirvakTreeInitialize();
  ASSERT_EQ(mvdb({"put", db, tree}, "first\tthe first text\nsecond\tthe second text\n").exitCode, 0);
  MirvakItem first = ItemsOf(tree, "first").at(0), second = ItemsOf(tree, "second").at(0);
  ASSERT_LT(first, second);
  struct {
    off_t size;
    const char *key;
    std::string said;
  } cases[] = {
      {(off_t)second, "second",
       "mvdb: " + db + ": the file ends at byte " + std::to_string(second) + ", before the entry its index names at byte " +
           std::to_string(second) + ": it was cut short\n"},
      {(off_t)first + 5, "first",
       "mvdb: " + db + ": the file ends at byte " + std::to_string(first + 5) + ", inside the entry its index names at byte " +
           std::to_string(first) + ": it was cut short\n"},
      {20, "first", "mvdb: " + db + ": the file ends at byte 20, inside its identity stamp at byte 16: it was cut short\n"},
      {0, "first", "mvdb: " + db + ": the file ends at byte 0, before its identity stamp at byte 16: it was cut short\n"},
  };
  for (auto &c : cases) {
    ASSERT_EQ(truncate(db.c_str(), c.size), 0);
    MvTestRunResult r = mvdb({"get", db, tree, c.key});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.said);
  }
  MvTestRunResult r = mvdb({"stamp", db});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, cases[3].said);
}

TEST_F(Mvdb, PutAndGetPlainAndCodedTexts)
{
  MvTestRunResult r = mvdb({"put", db, tree}, "ni3hao3\t你好 hello\nxie4xie5\tthanks\\nsecond line\n\nzai4jian4\ttab\\there\\\\\r\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = mvdb({"put", "--coded", db, tree}, "coded\t编码的文字 coded text");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(get("ni3hao3"), "你好 hello\n");
  EXPECT_EQ(get("xie4xie5"), "thanks\nsecond line\n");
  EXPECT_EQ(get("zai4jian4"), "tab\there\\\n");
  EXPECT_EQ(get("coded"), "编码的文字 coded text\n");
  std::string bytes = MvTestReadFile(db);
  EXPECT_EQ(bytes.find("coded text"), std::string::npos); /* really coded */
  EXPECT_NE(bytes.find("thanks\nsecond line"), std::string::npos);
  EXPECT_EQ(get("missing", 1), "");
}

TEST_F(Mvdb, ReplacingATextReusesTheSpace)
{
  ASSERT_EQ(mvdb({"put", db, tree}, "a\t" + std::string(100, 'x') + "\nb\tbee\n").exitCode, 0);
  size_t size = MvTestReadFile(db).size();
  /* a text that fits the old record is written over it ... */
  ASSERT_EQ(mvdb({"put", db, tree}, "a\t" + std::string(50, 'y') + "\n").exitCode, 0);
  EXPECT_EQ(get("a"), std::string(50, 'y') + "\n");
  EXPECT_EQ(MvTestReadFile(db).size(), size);
  /* ... a longer one goes at the end, and the old one becomes a hole ... */
  ASSERT_EQ(mvdb({"put", db, tree}, "a\t" + std::string(120, 'z') + "\n").exitCode, 0);
  EXPECT_EQ(get("a"), std::string(120, 'z') + "\n");
  size_t grown = MvTestReadFile(db).size();
  EXPECT_GT(grown, size);
  /* ... which the next record takes */
  ASSERT_EQ(mvdb({"put", db, tree}, "c\tsee\n").exitCode, 0);
  EXPECT_EQ(MvTestReadFile(db).size(), grown);
  EXPECT_EQ(get("b"), "bee\n");
  EXPECT_EQ(get("c"), "see\n");
}

TEST_F(Mvdb, StampsMatchAndChangeWithEachPut)
{
  MvTestRunResult first = mvdb({"stamp", db});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out.rfind("MV format 4.3; creator: ", 0), 0u) << first.out;
  EXPECT_NE(first.out.find("; unpublished; NOT websyncable\n"), std::string::npos) << first.out;
  ASSERT_EQ(mvdb({"put", db, tree}, "k\tv\n").exitCode, 0);
  MvTestRunResult second = mvdb({"stamp", db});
  EXPECT_NE(second.out, first.out); /* the counter moved on */
  /* a record file from another pair is refused by put */
  std::string db2 = dir + "/other.mirvakdb", tree2 = dir + "/other.mirvaktree";
  ASSERT_EQ(mvdb({"create", db2, tree2}).exitCode, 0);
  MvTestRunResult r = mvdb({"put", db2, tree}, "k\tw\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("stamps"), std::string::npos) << r.err;
  EXPECT_EQ(get("k"), "v\n");
}

TEST_F(Mvdb, BadInputIsReportedByLineAndWritesNothing)
{
  std::string before = MvTestReadFile(db);
  MvTestRunResult r = mvdb({"put", "--coded", db, tree},
               "good\tfine\nno tab here\n\tempty key\nbad\t\xC0\x80\nesc\tbad \\q escape\nlong\t" +
                   std::string(30001, 'z') + "\n");
  EXPECT_EQ(r.exitCode, 1);
  for (const char *want : {":2: no tab", ":3: empty key", ":4: text is not UTF-8", ":5: bad escape",
                           ":6: text too long"})
    EXPECT_NE(r.err.find(want), std::string::npos) << want << "\n" << r.err;
  EXPECT_EQ(MvTestReadFile(db), before);
  EXPECT_EQ(get("good", 1), "");

  EXPECT_EQ(mvdb({"put", db}).exitCode, 2);
  EXPECT_EQ(mvdb({"frobnicate"}).exitCode, 2);
  MvTestRunResult again = mvdb({"create", db, tree});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos);
  MvTestRunResult missing = mvdb({"stamp", dir + "/nothing.mirvakdb"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nothing.mirvakdb"), std::string::npos);
}

TEST_F(Mvdb, APutThatFailsHalfWayChangesNothing)
{
  ASSERT_EQ(mvdb({"put", db, tree}, "k1\tone\nk2\ttwo\n").exitCode, 0);
  /* damage the length field of k1's record, the first one after the header */
  std::string bytes = MvTestReadFile(db);
  bytes[64] = 0x7F;
  bytes[65] = (char)0xFF;
  MvTestWriteFile(db, bytes);
  std::string index = MvTestReadFile(tree);
  MvTestRunResult r = mvdb({"put", db, tree}, "a\tfirst\nk1\treplaced\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("k1: the record it names is damaged; nothing was changed"), std::string::npos) << r.err;
  /* the record and key written before the failure went with it: both files
  ** are as they were, byte for byte, stamps and all */
  EXPECT_EQ(MvTestReadFile(db), bytes);
  EXPECT_EQ(MvTestReadFile(tree), index);
  EXPECT_EQ(get("a", 1), "");
  r = mvdb({"put", db, tree}, "b\tsecond\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(get("b"), "second\n");
}

/* The tool says what happened: skipped lines, files it cannot open and why,
** empty keys, and standard output it cannot write. */
TEST_F(Mvdb, ToolSaysWhatHappened)
{
  MvTestRunResult r = mvdb({"put", db, tree}, "a\tone\n\n\nb\ttwo\n\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("skipped 3 empty input lines"), std::string::npos) << r.err;
  r = mvdb({"get", db, tree, ""});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("empty key"), std::string::npos) << r.err;
  r = mvdb({"get", dir + "/none.db", tree, "a"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("opening " + dir + "/none.db for reading: No such file or directory"), std::string::npos)
      << r.err;
  r = mvdb({"put", db, dir + "/none.mvt"}, "c\tthree\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("opening " + dir + "/none.mvt for writing: No such file or directory"), std::string::npos)
      << r.err;
  for (std::vector<std::string> args : {std::vector<std::string>{"mvdb", "get", db, tree, "a"}, {"mvdb", "stamp", db}}) {
    std::string in = dir + "/in", err = dir + "/err";
    MvTestWriteFile(in, "");
    EXPECT_EQ(MvTestWaitTool(MvTestStartTool(args, in, "/dev/full", err)), 1) << args[1];
    EXPECT_NE(MvTestReadFile(err).find("writing to standard output"), std::string::npos) << args[1];
  }
}

/* A put that the disk cannot hold (here a cap on the size of every file the
** tool writes) fails with the system's reason, whether the record file or
** the index is the one that cannot grow, and leaves both files as they were,
** the index sound. */
TEST_F(Mvdb, APutThatTheDiskCannotHoldSaysWhyAndChangesNothing)
{
  ASSERT_EQ(mvdb({"put", db, tree}, "first\tone\n").exitCode, 0);
  const std::string oldDb = MvTestReadFile(db), oldTree = MvTestReadFile(tree);
  std::string longKeys, longTexts, keysOnly;
  for (int i = 0; i < 3000; i++) {
    longKeys += "key" + std::to_string(i) + std::string(120, 'k') + "\tt\n";
    longTexts += "k" + std::to_string(i) + "\t" + std::string(200, 'x') + "\n";
  }
  struct Case {
    const char *what;
    std::vector<std::string> args;
    const std::string &input;
  } cases[] = {
      {"the index cannot grow", {"mvdb", "put", db, tree}, longKeys},
      {"the record file cannot grow", {"mvdb", "put", db, tree}, longTexts},
  };
  std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MvTestWriteFile(in, c.input);
    EXPECT_EQ(MvTestWaitTool(MvTestStartTool(c.args, in, out, err, 64 * 1024)), 1);
    std::string said = MvTestReadFile(err);
    EXPECT_NE(said.find("File too large; nothing was changed, both files are as they were"), std::string::npos) << said;
    EXPECT_EQ(MvTestReadFile(db), oldDb);
    EXPECT_EQ(MvTestReadFile(tree), oldTree);
    MvTestRunResult check = MvTestRunTool({"mvtree", "check", tree});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  }
  EXPECT_EQ(get("first"), "one\n");
}

/* On a really full disk, at every amount of room left, a put either
** succeeds or fails saying "No space left on device" with both files as
** they were and the index sound, whichever write met the end of the room:
** the record, the index, a stamp or the journal. */
TEST_F(Mvdb, PutsOnAFullDiskSayWhyAndChangeNothing)
{
  ASSERT_EQ(mvdb({"put", db, tree}, "first\tone\n").exitCode, 0);
  std::string input;
  for (int i = 0; i < 600; i++)
    input += "key" + std::to_string(i) + std::string(60, 'k') + "\t" + std::string(100 + i % 50, 'x') + "\n";
  std::string small = dir + "/small";
  int rc = MvTestInSmallFileSystem(small, 1024, [&] {
    int failures = 0;
    for (long room = 0; room <= 160 * 1024; room += 8 * 1024) {
      std::string cdb = small + "/w.mirvakdb", ctree = small + "/w.mirvaktree", filler = small + "/filler";
      unlink(filler.c_str());
      MvTestWriteFile(cdb, MvTestReadFile(db));
      MvTestWriteFile(ctree, MvTestReadFile(tree));
      if (!MvTestFillLeaving(small, filler, room)) return 2;
      MvTestRunResult r = mvdb({"put", cdb, ctree}, input);
      if (r.exitCode == 0) continue;
      failures++;
      bool said = r.err.find("No space left on device; nothing was changed, both files are as they were") !=
                  std::string::npos;
      bool same = MvTestReadFile(cdb) == MvTestReadFile(db) && MvTestReadFile(ctree) == MvTestReadFile(tree);
      MvTestRunResult check = MvTestRunTool({"mvtree", "check", ctree});
      if (r.exitCode != 1 || !said || !same || check.exitCode != 0) {
        fprintf(stderr, "room %ld: exit %d, %s, index %s: %s\n", room, r.exitCode, same ? "unchanged" : "CHANGED",
                check.exitCode == 0 ? "sound" : "NOT sound", r.err.c_str());
        return 1;
      }
    }
    return failures > 0 ? 0 : 3;
  });
  if (rc == 77) GTEST_SKIP() << "this system does not let the test mount a small file system";
  EXPECT_EQ(rc, 0);
}
