/* The cave game: its data file, engine, shipped world, suspend record and host. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "cave/ch_cave.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "text/ch_w.h"

namespace {

std::vector<std::string> said;

void
Collect(const char *line, void *)
{
  said.push_back(line);
}

std::string
Said(void)
{
  std::string all;
  for (const std::string &s : said) all += s + "\n";
  return all;
}

/* A tiny world. Location 1 has one travel entry of each kind; 99 and 100
** are the two ends of a crack that only the gem (59) may pass with; the
** pool (45) lies one location beyond 1, so the sleeper's word kills there. */
const char kTravel[] =
    "3\n"
    "1 2 45 0\n"
    "1 105003 43 0\n1 561 43 0\n"
    "1 206004 44 0\n1 562 44 0\n"
    "1 307005 46 0\n1 563 46 0\n"
    "1 100006 29 0\n"
    "1 564 30 0\n"
    "1 99 9 0\n"
    "1 301 19 0\n"
    "2 1 46 0\n3 1 44 0\n4 1 43 0\n5 1 45 0\n6 1 30 0\n"
    "99 301 9 0\n99 159302 44 0\n99 1 44 0\n"
    "100 301 9 0\n"
    "-1\n";

const char kLocations[] =
    "1\n1 L1\n2 L2\n3 L3\n4 L4\n5 L5\n6 L6\n99 L99\n100 L100\n-1\n";

const char kWords[] =
    "4\n19 climb\n45 north\n46 south\n43 east\n44 west\n29 up\n30 down\n9 crawl\n8 back\n21 stay\n57 look\n67 cave\n"
    "62 x'yzq\n1002 lamp\n1002 灯\n1005 rod\n1006 box\n1007 statue\n1045 pool\n1056 eggs\n1059 gem\n"
    "2001 take\n2001 拿\n2002 drop\n2020 inven\n2024 score\n2034 zzz\n"
    "2025 fee\n2025 fie\n2025 foe\n2025 foo\n3001 fee\n3002 fie\n3003 foe\n3004 foo\n3271 是\n3054 不\n-1\n";

const char kObjects[] =
    "5\n2 Lamp\n0 Lamp here\n1000 Lamp lit\n5 Rod\n0 Rod here\n6 Box\n0 Box here\n"
    "7 Statue\n0 Statue still\n45 Pool\n0 Pool calm\n1000 Pool stirs\n2000 Pool settles\n"
    "56 Eggs\n0 Eggs here\n1000 Eggs gone\n2000 Eggs far\n59 Gem\n0 Gem here\n-1\n";

const char kMessages[] =
    "6\n12 No way.\n16 Dark.\n23 You fell.\n24 Already.\n42 Nothing happens.\n53 One or two words.\n54 OK.\n"
    "61 Blocked east.\n62 Blocked west.\n63 Blocked south.\n64 Message down.\n65 Instructions?\n"
    "81 Dead 1?\n82 Back 1\n83 Dead 2?\n84 Back 2\n85 Dead 3?\n86 Back 3\n87 Dead 4?\n88 Back 4\n"
    "89 Dead 5?\n90 No more.\n117 Too narrow.\n66 Want a hint?\n67 The hint.\n175 Still want it?\n261 It costs %1.\n151 Wrong order.\n185 Yes or no.\n241 Drowned.\n"
    "254 What is %W?\n255 What to do with %W?\n256 No %W here.\n257 %C what?\n"
    "262 Score %1 of %2 in %3 turns.\n-1\n";

const char kRest[] =
    "7\n2 1 0\n5 1 0\n6 1 0\n7 2 -1\n45 7 2\n56 2 0\n59 99 0\n-1\n"
    "8\n1 24\n2 24\n34 42\n-1\n"
    "9\n0 1 2 3 4 5 99 100 0\n16 4 0\n-1\n"
    "11\n6 2 3 66 67\n-1\n"
    "10\n100 Class\n-1\n";

std::string
TinyWorld(void)
{
  return std::string(kLocations) + kTravel + kWords + kObjects + kMessages + kRest + "0\n";
}

class Cave : public ::testing::Test {
protected:
  void SetUp() override
  {
    said.clear();
    CaveSetLineSink(Collect, nullptr);
  }
  void TearDown() override
  {
    CaveAbandon();
    CaveSetLineSink(nullptr, nullptr);
  }
  /* Reads text as the data file; 1 when a game is ready. */
  int Load(const std::string &text, MVBool resuming = 0, unsigned seed = 1)
  {
    FILE *f = fmemopen((void *)text.data(), text.size(), "r");
    if (f == nullptr) return 0;
    MirvakRandSeed(seed);
    int ok = InitializeCaveAdventure(f, resuming);
    fclose(f);
    return ok;
  }
  /* A new game in the tiny world, past the instructions, at location 1. */
  void Start(unsigned seed = 1)
  {
    ASSERT_EQ(Load(TinyWorld(), 0, seed), 1) << Said();
    ASSERT_EQ(DoCaveAdventure("no"), 1);
    ASSERT_EQ(CaveAsk(CAVE_Q_LOC, 0), 1);
    said.clear();
  }
  int Play(const std::string &lines)
  {
    std::istringstream in(lines);
    std::string line;
    int r = 1;
    while (std::getline(in, line))
      if (!line.empty()) r = DoCaveAdventure(line.c_str());
    return r;
  }
  std::string Last(void) { return said.empty() ? "" : said.back(); }
};

/* ---- Data file ---------------------------------------------------------------- */

TEST_F(Cave, SectionsInAnyOrderReadTheSame)
{
  std::string reordered = std::string(kRest) + kMessages + kObjects + kWords + kTravel + kLocations + "0\n";
  std::string transcript[2];
  const std::string *worlds[2] = {nullptr, &reordered};
  std::string normal = TinyWorld();
  worlds[0] = &normal;
  for (int i = 0; i < 2; i++) {
    said.clear();
    ASSERT_EQ(Load(*worlds[i], 0, 5), 1) << Said();
    Play("no\ntake rod\neast\nwest\ncrawl\ncrawl\nscore\n");
    transcript[i] = Said();
    CaveAbandon();
  }
  EXPECT_EQ(transcript[0], transcript[1]);
  EXPECT_NE(transcript[0].find("L3"), std::string::npos);
}

TEST_F(Cave, LinesWithOneNumberFormOneMessageAndCommentsAreCut)
{
  std::string world = TinyWorld();
  world.replace(world.find("65 Instructions?\n"), strlen("65 Instructions?\n"),
                "65 First line   # a note for the world's author\n65\tSecond line\n66 Another\n");
  ASSERT_EQ(Load(world), 1) << Said();
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[1], "First line");
  EXPECT_EQ(said[2], "Second line");
  EXPECT_EQ(said.size(), 3u) << "message 66 is not part of message 65";
}

TEST_F(Cave, AVocabularyWordWrittenAsTwoKeepsTheFirst)
{
  std::string world = TinyWorld();
  world.replace(world.find("1005 rod\n"), strlen("1005 rod\n"), "1005 rod stick\n");
  ASSERT_EQ(Load(world), 1);
  Play("no\ntake rod\n");
  EXPECT_EQ(Last(), "OK.");
  Play("stick\n");
  EXPECT_EQ(Last(), "What is stick?");
}

TEST_F(Cave, DamagedDataFilesGiveTheirFatalError)
{
  std::string good = TinyWorld();
  std::string travel884 = "3\n";
  for (int i = 0; i < 884; i++) travel884 += std::to_string(1 + i % 6) + " 2 45 0\n";
  /* each location's lines must follow one another: keep them in order */
  travel884 = "3\n";
  for (int loc = 1; loc <= 6; loc++)
    for (int i = 0; i < 148; i++) travel884 += std::to_string(loc) + " 2 45 0\n";
  travel884 += "-1\n";
  std::string words501 = "4\n";
  for (int i = 0; i < 501; i++) words501 += "45 w" + std::to_string(i) + "\n";
  words501 += "-1\n";
  struct Case {
    const char *name;
    std::string text;
    long error;
  } cases[] = {
      {"no section 0", good.substr(0, good.size() - 2), 30},
      {"884 travel entries", std::string(kLocations) + travel884 + "0\n", 3},
      {"501 words", words501 + "0\n", 4},
      {"object 250 placed", "7\n250 1 0\n-1\n0\n", 31},
      {"section 12", "12\n-1\n0\n", 9},
      {"location 186", "1\n186 far\n-1\n0\n", 10},
      {"message 278", "6\n278 late\n-1\n0\n", 6},
      {"hint 21", "11\n21 1 1 1 1\n-1\n0\n", 7},
      {"a bit given twice", "9\n0 1 1 0\n-1\n0\n", 8},
      {"a number with letters", "6\n5x text\n-1\n0\n", 32},
      {"a number out of 32 bits", "6\n99999999999 text\n-1\n0\n", 32},
      {"a destination past the locations", "3\n1 190 45 0\n-1\n0\n", 31},
      {"a message destination past the messages", "3\n1 900 45 0\n-1\n0\n", 31},
      {"a location's lines apart", "3\n1 2 45 0\n2 1 46 0\n1 3 43 0\n-1\n0\n", 31},
      {"an overlong line", "6\n5 " + std::string(600, 'a') + "\n-1\n0\n", 33},
      {"a line that is not UTF-8", "6\n5 caf\xe9\n-1\n0\n", 33},
      {"a word of type 4", "4\n4001 odd\n-1\n0\n", 31},
  };
  for (const Case &c : cases) {
    said.clear();
    EXPECT_EQ(Load(c.text), 0) << c.name;
    std::string expect = "Fatal error " + std::to_string(c.error) + " in Cave.";
    ASSERT_GE(said.size(), 3u) << c.name;
    EXPECT_EQ(said[said.size() - 2], expect) << c.name;
    EXPECT_EQ(said.back(), "Cave initialization failed!") << c.name;
    EXPECT_FALSE(CaveIsRunning()) << c.name;
  }
}

/* ---- Engine ---------------------------------------------------------------------- */

TEST_F(Cave, TravelConditionsAndDestinations)
{
  struct Case {
    const char *before, *motion;
    Plongh loc;
    const char *last;
  } cases[] = {
      {"", "north", 2, "L2"},                      /* always */
      {"", "east", 1, "Blocked east."},            /* carrying the rod: no */
      {"take rod", "east", 3, "L3"},               /* carrying the rod: yes */
      {"", "west", 4, "L4"},                       /* the box here */
      {"take box", "west", 4, "L4"},               /* the box carried */
      {"", "south", 1, "Blocked south."},          /* the statue's property is 0 */
      {"", "up", 6, "Dark."},                      /* with probability 100 */
      {"", "down", 1, "Message down."},            /* a message */
      {"crawl", "crawl", 100, "L100"},             /* 301, nothing carried */
      {"take rod\ncrawl", "crawl", 99, "Too narrow."}, /* 301, carrying */
      {"crawl\ntake gem", "crawl", 100, "L100"},   /* 301, carrying the gem only */
      {"crawl\ntake gem", "west", 1, "L1"},        /* 302 drops the gem, next entry */
      {"north", "back", 1, "L1"},                  /* back */
      {"", "cave", 1, ""},                         /* no entry for the word: stays */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.before) + " / " + c.motion);
    Start();
    Play(c.before);
    said.clear();
    EXPECT_EQ(DoCaveAdventure(c.motion), 1);
    EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), c.loc);
    if (*c.last) {
      EXPECT_NE(Said().find(std::string(c.last) + "\n"), std::string::npos) << Said();
    }
    CaveAbandon();
  }
  Start();
  Play("crawl\ntake gem\nwest\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 59), 99) << "the gem stays on its side of the crack";
}

TEST_F(Cave, ALocationComputedOffTheMapIsAFatalError)
{
  Start();
  EXPECT_EQ(DoCaveAdventure("climb"), 0) << "the crack at 1 leads to 198";
  EXPECT_EQ(Last(), "Fatal error 34 in Cave.");
  EXPECT_FALSE(CaveIsRunning());
}

TEST_F(Cave, TheDarkKillsSometimes)
{
  /* the fall takes a draw of the program's generator below 35 in 100 */
  int deaths = 0, tries = 40;
  for (unsigned seed = 1; seed <= (unsigned)tries; seed++) {
    Start(seed);
    Play("up\n");
    ASSERT_EQ(Last(), "Dark.");
    Play("stay\n");
    deaths += CaveAsk(CAVE_Q_SITUATION, 0) == 3;
    CaveAbandon();
  }
  EXPECT_GT(deaths, 0);
  EXPECT_LT(deaths, tries);
}

TEST_F(Cave, AHintIsOfferedAndPaidFor)
{
  Start();
  Play("west\n");
  Plongh score = CaveAsk(CAVE_Q_SCORE, 0);
  Play("look\n");
  EXPECT_EQ(Last(), "Want a hint?");
  EXPECT_EQ(CaveAsk(CAVE_Q_SITUATION, 0), 4);
  Play("perhaps\n");
  EXPECT_EQ(Last(), "Yes or no.");
  Play("yes\n");
  EXPECT_EQ(said[said.size() - 2], "It costs 3.");
  EXPECT_EQ(Last(), "Still want it?");
  Play("是\n");
  EXPECT_EQ(Last(), "The hint.");
  EXPECT_EQ(CaveAsk(CAVE_Q_SITUATION, 0), 2);
  EXPECT_EQ(CaveAsk(CAVE_Q_SCORE, 0), score - 3);
  Play("look\nlook\nlook\n");
  EXPECT_NE(Last(), "Want a hint?") << "a hint is given once";
}

TEST_F(Cave, ThreeWordsUseNoTurn)
{
  Start();
  Plongh turns = CaveAsk(CAVE_Q_TURNS, 0);
  Play("take the rod\n");
  EXPECT_EQ(Last(), "One or two words.");
  EXPECT_EQ(CaveAsk(CAVE_Q_TURNS, 0), turns);
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 5), 1);
  Play("take rod\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_TURNS, 0), turns + 1);
}

TEST_F(Cave, WordsAreLookedUpAsTyped)
{
  struct Case {
    const char *line;
    Plongh loc;
    const char *last;
  } cases[] = {
      {"northward", 2, "L2"},        /* a six-letter word matches its first five */
      {"NORTH", 2, "L2"},            /* any case of A to Z */
      {"nort", 1, "What is nort?"},  /* but not a shorter one */
  };
  for (const Case &c : cases) {
    Start();
    Play(c.line);
    EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), c.loc) << c.line;
    EXPECT_NE(Said().find(std::string(c.last) + "\n"), std::string::npos) << c.line << "\n" << Said();
    CaveAbandon();
  }
  Start();
  Play("拿灯\n");
  EXPECT_EQ(Last(), "OK.") << "two Chinese words typed together are split";
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 2), -1);
}

TEST_F(Cave, AVerbOrAnObjectAloneIsCompletedOnTheNextLine)
{
  Start();
  Play("take\n");
  EXPECT_EQ(Last(), "Take what?");
  Play("rod\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 5), -1);
  Play("box\n");
  EXPECT_EQ(Last(), "What to do with box?");
  Play("take\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 6), -1);
  Play("rod drop\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 5), 1) << "an object before its verb";
}

TEST_F(Cave, TheFifthDeathEndsTheGame)
{
  Start();
  for (int death = 1; death <= 5; death++) {
    SCOPED_TRACE(death);
    Play("zzz\n");
    ASSERT_EQ(CaveAsk(CAVE_Q_SITUATION, 0), 3);
    EXPECT_EQ(Last(), "Dead " + std::to_string(death) + "?");
    if (death < 5) {
      ASSERT_EQ(DoCaveAdventure("yes"), 1);
      EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), 3);
      Play("west\n");
    }
  }
  EXPECT_EQ(DoCaveAdventure("yes"), 0);
  EXPECT_NE(Said().find("No more."), std::string::npos);
  EXPECT_FALSE(CaveIsRunning());
}

TEST_F(Cave, MagicWordsInOrderBringTheEggsBack)
{
  Start();
  Play("fee\nfoe\n");
  EXPECT_EQ(Last(), "Wrong order.");
  Play("north\ntake eggs\nsouth\ndrop eggs\n");
  ASSERT_EQ(CaveAsk(CAVE_Q_PLACE, 56), 1);
  Play("fee\nfie\nfoe\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 56), 1);
  Play("foo\n");
  EXPECT_EQ(CaveAsk(CAVE_Q_PLACE, 56), 2);
  EXPECT_EQ(Last(), "Eggs gone");
}

TEST_F(Cave, TheEnglishSwitch)
{
  std::string world = TinyWorld();
  world.replace(world.find("54 OK.\n"), strlen("54 OK.\n"), "54 好的。\n54 =OK.\n");
  ASSERT_EQ(Load(world), 1);
  Play("no\ntake rod\n");
  EXPECT_EQ(Last(), "好的。");
  Play("SPEAK english\ntake box\n");
  EXPECT_EQ(Last(), "OK.");
  Play("别说英语\ntake lamp\n");
  EXPECT_EQ(Last(), "好的。");
}

/* ---- The shipped world ---------------------------------------------------------- */

std::string
ShippedWorld(void)
{
  return MvTestReadFile(MIRVAK_SOURCE_DIR "/data/M4DB/cave.mirvak");
}

TEST_F(Cave, TheShippedWorldLeavesNoRoleWithoutText)
{
  ASSERT_EQ(Load(ShippedWorld(), 1), 1) << Said();
  said.clear();
  EXPECT_EQ(CaveListMissingRoles(), 0) << Said();
  MvTestRunResult r = MvTestRunTool({"mvcave", "check", MIRVAK_SOURCE_DIR "/data/M4DB/cave.mirvak", "--roles"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("missing 0"), std::string::npos) << r.out;
}

TEST_F(Cave, TheWalkthroughEndsAtTheFullScore)
{
  ASSERT_EQ(Load(ShippedWorld(), 0, 34), 1);
  std::string walk = MvTestReadFile(MvTestFixtures() + "/cave/walkthrough.txt");
  std::istringstream in(walk);
  std::string line;
  int r = 1, n = 0;
  Plongh treasuresHome = 0;
  while (r && std::getline(in, line)) {
    if (line.empty()) continue;
    if (line == "h'ong" && CaveAsk(CAVE_Q_LOC, 0) == 3) {
      treasuresHome = 0;
      for (int o = 50; o <= 68; o++) treasuresHome += CaveAsk(CAVE_Q_PLACE, o) == 3;
    }
    r = DoCaveAdventure(line.c_str());
    n++;
  }
  EXPECT_EQ(r, 0) << "the game ends with the blast";
  EXPECT_FALSE(std::getline(in, line)) << "lines left after the end";
  EXPECT_EQ(treasuresHome, 15) << "every treasure in the belfry before the cave closed";
  EXPECT_NE(Said().find("你的得分是382，满分382"), std::string::npos) << Said().substr(Said().size() - 400);
  EXPECT_NE(Said().find("铸钟窟之主"), std::string::npos);
}

TEST_F(Cave, TheToolPlaysFromStandardInput)
{
  MvTestRunResult r = MvTestRunTool({"mvcave", "play", MIRVAK_SOURCE_DIR "/data/M4DB/cave.mirvak", "--seed", "3"},
                                    "no\n说英语\n北\n北\n东\nquit\nyes\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("You are inside the foundry's belfry."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Game Over."), std::string::npos);
  r = MvTestRunTool({"mvcave", "check", "/nonexistent/cave.mirvak"});
  EXPECT_EQ(r.exitCode, 1);
}

/* ---- The suspend record's values ------------------------------------------------- */

TEST_F(Cave, TheCheckIsPinned)
{
  const Plongh values[] = {52, 0, -1, 1000000, 185};
  EXPECT_EQ(CaveRecordCheck(values, 0), 0);
  EXPECT_EQ(CaveRecordCheck(values, 1), 0x17533); /* worked by hand, bit by bit */
  EXPECT_EQ(CaveRecordCheck(values, 5), 0x05A38);
}

/* ---- Host ------------------------------------------------------------------------- */

class CaveHost : public ::testing::Test {
protected:
  Wenjian *w = nullptr;
  void SetUp() override
  {
    std::string dir = MvTestDir(std::string("cave-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    MvTestWriteFile(dir + "/M4DB/cave.mirvak", ShippedWorld());
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_PATH | CORE_FRESH | CORE_STORE), MV_OK);
    CaveSetLineSink(nullptr, nullptr);
    w = WjTemp();
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override
  {
    WjFree(w);
    EXPECT_FALSE(CaveIsRunning()) << "freeing the game's document ends the game";
    EXPECT_EQ(CaveWindow(), nullptr);
    BlwckFinish();
  }
  std::string All(Wenjian *d = nullptr)
  {
    d = d ? d : w;
    std::string s((size_t)WjNBytes(d) + 1, '\0');
    WjGoToTop(d);
    s.resize((size_t)TwxtRead(WjText(d), s.data(), WjNBytes(d), WjNBytes(d) + 1));
    WjGoToBottom(d);
    return s;
  }
  void Type(const std::string &line)
  {
    WjAppendStr(w, (line + "\n").c_str());
    CaveDealWithEnterKey(w);
  }
  struct Snapshot {
    Plongh loc, score, turns, holding, place[101], prop[101], dwarf[7];
  };
  Snapshot Take(void)
  {
    Snapshot s;
    s.loc = CaveAsk(CAVE_Q_LOC, 0);
    s.score = CaveAsk(CAVE_Q_SCORE, 0);
    s.turns = CaveAsk(CAVE_Q_TURNS, 0);
    s.holding = CaveAsk(CAVE_Q_HOLDING, 0);
    for (int o = 1; o <= 100; o++) {
      s.place[o] = CaveAsk(CAVE_Q_PLACE, o);
      s.prop[o] = CaveAsk(CAVE_Q_PROP, o);
    }
    for (int i = 1; i <= 6; i++) s.dwarf[i] = CaveAsk(CAVE_Q_DWARF_LOC, i);
    return s;
  }
  /* A game well under way: dwarves roused, objects moved, turns spent. */
  void PlayAWhile(void)
  {
    ASSERT_EQ(CaveStartInDocument(w), MV_OK);
    EXPECT_TRUE(WjEditingIsEnabled(w, MV_ASK));
    MirvakRandSeed(34);
    std::istringstream in(MvTestReadFile(MvTestFixtures() + "/cave/walkthrough.txt"));
    std::string line;
    /* up to the fourth trip's chimes: back in the belfry, where the
    ** dwarves, already roused, do not move while the player stays */
    while (std::getline(in, line) && line != "放 编钟") Type(line);
    Type(line);
    ASSERT_TRUE(CaveIsRunning());
    ASSERT_EQ(CaveAsk(CAVE_Q_LOC, 0), 3);
    ASSERT_NE(CaveAsk(CAVE_Q_DWARF_LOC, 6), 114) << "the robber is about";
  }
  /* The record's lines: the button line, then the numbers. */
  std::vector<std::string> RecordLines(void)
  {
    std::vector<std::string> lines;
    std::istringstream in(All());
    std::string line;
    for (int i = 0; i < 1 + CAVE_RECORD_VALUES + 1 && std::getline(in, line); i++) lines.push_back(line);
    return lines;
  }
  void ReplaceRecordLine(int index, const std::string &text)
  {
    std::string all = All();
    size_t pos = 0;
    for (int i = 0; i < index; i++) pos = all.find('\n', pos) + 1;
    size_t end = all.find('\n', pos);
    all.replace(pos, end - pos, text);
    WjWipe(w);
    WjAppendStr(w, all.c_str());
  }
};

TEST_F(CaveHost, SuspendThenResumeRestoresTheGame)
{
  PlayAWhile();
  Snapshot before = Take();
  ASSERT_EQ(SuspendCaveAdventure(w), MV_OK);
  EXPECT_FALSE(CaveIsRunning());
  std::vector<std::string> record = RecordLines();
  ASSERT_EQ(record.size(), (size_t)(CAVE_RECORD_VALUES + 2));
  EXPECT_EQ(record[0], "<wow cmd='recave'/>Resume Cave Adventure");
  EXPECT_EQ(record[1], "52");
  EXPECT_NE(All().find("(Suspended)"), std::string::npos);

  ASSERT_EQ(ResumeCaveAdventure(w), MV_OK) << All().substr(All().size() - 300);
  ASSERT_TRUE(CaveIsRunning());
  EXPECT_EQ(CaveWindow(), w);
  EXPECT_TRUE(WjEditingIsEnabled(w, MV_ASK));
  Snapshot after = Take();
  EXPECT_EQ(after.loc, before.loc);
  EXPECT_EQ(after.turns, before.turns);
  EXPECT_EQ(after.holding, before.holding);
  EXPECT_EQ(after.score, before.score - 5) << "suspending costs five points";
  for (int o = 1; o <= 100; o++) {
    EXPECT_EQ(after.place[o], before.place[o]) << o;
    EXPECT_EQ(after.prop[o], before.prop[o]) << o;
  }
  for (int i = 1; i <= 6; i++) EXPECT_EQ(after.dwarf[i], before.dwarf[i]) << i;
  EXPECT_EQ(All().find("<wow cmd='recave'/>"), std::string::npos) << "the record is gone";
  /* the game goes on where it was */
  Type("score");
  EXPECT_EQ(CaveAsk(CAVE_Q_TURNS, 0), before.turns + 1);
}

TEST_F(CaveHost, AnAlteredRecordIsRefusedAndKept)
{
  struct Case {
    int line;            /* 1 the version, 20 the location */
    const char *message; /* part of what the game says */
  } cases[] = {{20, "存档被改动过"}, {1, "第5.1版"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    WjWipe(w);
    PlayAWhile();
    ASSERT_EQ(SuspendCaveAdventure(w), MV_OK);
    std::vector<std::string> record = RecordLines();
    std::string changed = c.line == 1 ? "51" : std::to_string(atol(record[c.line].c_str()) + 1);
    ReplaceRecordLine(c.line, changed);
    std::vector<std::string> kept = RecordLines();
    EXPECT_EQ(ResumeCaveAdventure(w), MV_NOT_OK);
    EXPECT_FALSE(CaveIsRunning());
    EXPECT_EQ(CaveWindow(), nullptr);
    std::string all = All();
    EXPECT_NE(all.find(c.message), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - strlen("Cannot resume.\n")), "Cannot resume.\n");
    EXPECT_EQ(RecordLines(), kept) << "the record stays whole";
  }
}

TEST_F(CaveHost, AValueOutOfItsTableIsRefusedEvenWithAGoodCheck)
{
  PlayAWhile();
  ASSERT_EQ(SuspendCaveAdventure(w), MV_OK);
  std::string whole = All();
  /* value positions: the version is 0, the 49 numbers follow, then the arrays */
  const int atLoc1 = 1 + 49 + 185, link1 = atLoc1 + 185 + 6 + 6 + 100 + 20 + 20;
  struct Case {
    const char *name;
    int index;     /* of the value changed */
    long value;
    bool loop;     /* object 1 also made to follow itself */
  } cases[] = {
      {"a location past the map", 19, 999, false},
      {"a list that never ends", atLoc1, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WjWipe(w);
    WjAppendStr(w, whole.c_str());
    std::vector<std::string> lines = RecordLines();
    std::vector<Plongh> values;
    for (size_t i = 1; i < lines.size(); i++) values.push_back((Plongh)atol(lines[i].c_str()));
    values[c.index] = (Plongh)c.value;
    if (c.loop) values[link1] = 1;
    values[CAVE_RECORD_VALUES] = CaveRecordCheck(values.data(), CAVE_RECORD_VALUES);
    for (size_t i = 1; i < lines.size(); i++) ReplaceRecordLine((int)i, std::to_string(values[i - 1]));
    std::vector<std::string> kept = RecordLines();
    EXPECT_EQ(ResumeCaveAdventure(w), MV_NOT_OK);
    EXPECT_EQ(RecordLines(), kept);
    EXPECT_NE(All().find("存档被改动过"), std::string::npos);
  }
}

TEST_F(CaveHost, ADeadDwarfNoLongerFollowsOrBlocks)
{
  ASSERT_EQ(CaveStartInDocument(w), MV_OK);
  MirvakRandSeed(34);
  std::istringstream in(MvTestReadFile(MvTestFixtures() + "/cave/walkthrough.txt"));
  std::string line;
  while (All().find("你杀死了一个矮人") == std::string::npos && std::getline(in, line)) Type(line);
  ASSERT_NE(All().find("你杀死了一个矮人"), std::string::npos) << "the walkthrough kills a dwarf";
  ASSERT_EQ(SuspendCaveAdventure(w), MV_OK);
  std::vector<std::string> lines = RecordLines();
  /* value positions: the version is 0, the 49 numbers follow, then the arrays */
  const int dwarfLoc1 = 1 + 49 + 185 + 185, seen1 = dwarfLoc1 + 6;
  const int oldDwarfLoc1 = seen1 + 6 + 100 + 20 + 20 + 200;
  int dead = 0;
  for (int i = 0; i < 5; i++) {
    if (atol(lines[dwarfLoc1 + i + 1].c_str()) != 0) continue;
    dead++;
    EXPECT_EQ(atol(lines[seen1 + i + 1].c_str()), 0) << "dwarf " << i + 1 << " still watches the player";
    EXPECT_EQ(atol(lines[oldDwarfLoc1 + i + 1].c_str()), 0) << "dwarf " << i + 1 << " still guards a way";
  }
  EXPECT_GE(dead, 1);
}

TEST_F(CaveHost, RecordsCutShortOrNotNumbersAreRefused)
{
  PlayAWhile();
  ASSERT_EQ(SuspendCaveAdventure(w), MV_OK);
  std::string whole = All();
  const char *damage[] = {"x", "", "99999999999", "-1"};
  for (const char *d : damage) {
    WjWipe(w);
    WjAppendStr(w, whole.c_str());
    ReplaceRecordLine(300, d); /* inside the arrays */
    std::string before = All();
    EXPECT_EQ(ResumeCaveAdventure(w), MV_NOT_OK) << d;
    EXPECT_EQ(All().substr(0, before.size()), before) << d;
  }
}

TEST_F(CaveHost, OneCaveAtATime)
{
  PlayAWhile();
  Wenjian *other = WjTemp();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(CaveStartInDocument(other), MV_NOT_OK);
  ASSERT_TRUE(SayIfSorry());
  char box[2048] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_NE(std::string(box).find("Only one cave at a time!"), std::string::npos) << box;
  EXPECT_EQ(WjNBytes(other), 0u);
  EXPECT_EQ(CaveWindow(), w);
  /* once the first window is gone a new game starts */
  WjFree(w);
  w = nullptr;
  EXPECT_FALSE(CaveIsRunning());
  EXPECT_EQ(CaveStartInDocument(other), MV_OK);
  w = other;
}

TEST_F(CaveHost, EnterPlaysTheLastLineWithText)
{
  ASSERT_EQ(CaveStartInDocument(w), MV_OK);
  EXPECT_NE(All().find("Beginning Cave Adventure . . ."), std::string::npos);
  WjAppendStr(w, "no\n\n\n");
  CaveDealWithEnterKey(w);
  EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), 1);
  WjAppendStr(w, "quit\n");
  CaveDealWithEnterKey(w);
  WjAppendStr(w, "yes\n");
  CaveDealWithEnterKey(w);
  EXPECT_FALSE(CaveIsRunning());
  std::string all = All();
  EXPECT_EQ(all.substr(all.size() - strlen("Game Over.\n")), "Game Over.\n");
  EXPECT_EQ(CaveWindow(), nullptr);
}

TEST_F(CaveHost, WithoutTheDataFileNoGameStarts)
{
  setenv("MIRVAK_DATA", MvTestDir("cave-empty").c_str(), 1);
  mkdir((MvTestDir("cave-empty") + "/M4DB").c_str(), 0700);
  PathForget();
  InitializePath(nullptr);
  EXPECT_EQ(CaveStartInDocument(w), MV_NOT_OK);
  EXPECT_FALSE(CaveIsRunning());
  ASSERT_TRUE(SayIfSorry());
  char box[2048] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_NE(std::string(box).find("cave.mirvak"), std::string::npos) << box;
}

TEST_F(CaveHost, TheMagicWordShownAfterAResumeIsTheWordAccepted)
{
  /* the walkthrough up to its first magic word, with the cricket in hand */
  std::vector<std::string> lines;
  {
    std::istringstream in(MvTestReadFile(MvTestFixtures() + "/cave/walkthrough.txt"));
    for (std::string line; std::getline(in, line) && line != "h'ong";) lines.push_back(line);
  }
  ASSERT_EQ(CaveStartInDocument(w), MV_OK);
  MirvakRandSeed(34);
  for (const std::string &line : lines) Type(line);
  Plongh from = CaveAsk(CAVE_Q_LOC, 0);
  Type("h'ong");
  Plongh to = CaveAsk(CAVE_Q_LOC, 0);
  ASSERT_NE(to, from) << "the old word carries the player";

  WjFree(w);
  w = WjTemp();
  ASSERT_EQ(CaveStartInDocument(w), MV_OK);
  MirvakRandSeed(34);
  for (const std::string &line : lines) Type(line);
  ASSERT_EQ(CaveAsk(CAVE_Q_LOC, 0), from);
  ASSERT_EQ(SuspendCaveAdventure(w), MV_OK);
  ASSERT_EQ(ResumeCaveAdventure(w), MV_OK);
  /* the cricket says the new word */
  size_t before = All().size();
  Type("listen");
  std::string said = All().substr(before);
  size_t open = said.find("\u201C"), close = said.find("\u201D");
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << said;
  std::string word = said.substr(open + 3, close - open - 3);
  ASSERT_EQ(word.size(), 5u) << said;
  EXPECT_EQ(word[1], '\'');
  EXPECT_NE(word, "h'ong");
  /* that word, typed as shown, does what the old one did; the old one no longer does */
  Type("h'ong");
  EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), from);
  Type(word);
  EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), to) << All().substr(before);
}

} // namespace
