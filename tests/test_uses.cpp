/* Window usages, the command grammar and dispatch, endless lists, the number
** list and look-up routing. */
#include "windows_testutil.h"

#include "app/ch_cfgwin.h"
#include "base/ch_zinum.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "dict/ch_bihua.h"
#include "dict/ch_num.h"
#include "dict/ch_dict.h"
#include "dict/ch_pin.h"
#include "dict/ch_xdic.h"
#include "app/ch_menu.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "shell/ch_timer.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "mvtest.h"
#include "dict/ch_feathook.h"
#include "dict/ch_uses.h"
#include "plat_test.h"
#include "strokeindex_testutil.h"
#include "text/ch_la.h"

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

/* ---- Parsing, without windows ------------------------------------------------ */

static std::vector<std::string>
Args(const MirvakCommand &c)
{
  std::vector<std::string> v;
  for (int i = 0; i < c.argC; i++) v.push_back(c.argV[i]);
  return v;
}

TEST(UsesParse, TextGrammar)
{
  struct Case {
    const char *text;
    UUsageNum num;
    std::vector<std::string> args;
  } cases[] = {
      {"PYCI|ci2dian3", UU_PYCI, {"ci2dian3"}},
      {"zi [a b", UU_ZI, {"a b"}},
      {"  |zi \t | 中", UU_ZI, {"中"}},
      {"zi [a b] \"c d\" e", UU_ZI, {"a b", "c d", "e"}},
      {"f \"open", UU_FILE, {"open"}},
      {"nosuchname x", UU_BLANK, {"x"}},
      {"zi\nzc 中", UU_ZI, {}},
  };
  for (const Case &k : cases) {
    MirvakCommand c;
    InitializeMirvakCommand(&c, UU_BLANK);
    UUParseCommand(&c, k.text);
    EXPECT_EQ(c.useNumber, k.num) << k.text;
    EXPECT_EQ(Args(c), k.args) << k.text;
  }
}

TEST(UsesParse, LimitsAndRecordsOfTheirOwn)
{
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_BLANK);
  UUParseCommand(&c, "zi 1 2 3 4 5 6 7 8 9 10 11 12 13");
  ASSERT_EQ(c.argC, 12);
  EXPECT_STREQ(c.argV[11], "12");

  /* a longer text keeps its first MIRVAK_COMMAND_TEXT_MAX bytes; a cut
  ** inside a character keeps the whole ones */
  const size_t most = MIRVAK_COMMAND_TEXT_MAX;
  std::string ascii = "zi " + std::string(most + 997, 'a');
  InitializeMirvakCommand(&c, UU_BLANK);
  UUParseCommand(&c, ascii.c_str());
  EXPECT_EQ(strlen(c.argV[0]), most - 3);
  std::string han = (most - 3) % 3 == 0 ? "zi  " : "zi "; /* the limit falls inside a character */
  size_t room = most - han.size();
  while (han.size() < most + 1000) han += "中";
  InitializeMirvakCommand(&c, UU_BLANK);
  UUParseCommand(&c, han.c_str());
  EXPECT_EQ(strlen(c.argV[0]), room / 3 * 3);

  /* a second parse does not change the first record's arguments */
  MirvakCommand d;
  InitializeMirvakCommand(&c, UU_BLANK);
  InitializeMirvakCommand(&d, UU_BLANK);
  UUParseCommand(&c, "zi one");
  UUParseCommand(&d, "zi two");
  EXPECT_STREQ(c.argV[0], "one");

  /* a record that already has its number takes the first word as an argument */
  InitializeMirvakCommand(&c, UU_PYCI);
  UUParseCommand(&c, "ci2dian3");
  EXPECT_EQ(c.useNumber, UU_PYCI);
  EXPECT_EQ(Args(c), std::vector<std::string>{"ci2dian3"});
  UUParseCommand(&c, ""); /* empty text: unchanged */
  EXPECT_EQ(c.argC, 1);
  InitializeMirvakCommand(&c, UU_BLANK);
  UUParseCommand(&c, " | \t");
  EXPECT_EQ(c.useNumber, UU_BLANK);
  EXPECT_EQ(c.argC, 0);
}

TEST(UsesParse, NamesAndLists)
{
  EXPECT_STREQ(UUCommandName(74), "stroke");
  EXPECT_STREQ(UUCommandName(8), "?");
  EXPECT_EQ(UUCommandNumber("ZcStart"), UU_ZC_STARTING);
  std::vector<int> lists;
  for (int n = 0; n < UU_COUNT; n++)
    if (UnumIsList(n)) lists.push_back(n);
  EXPECT_EQ(lists, (std::vector<int>{3, 4, 9, 10, 11, 12, 13, 17, 18, 41, 49, 50}));
}

TEST(UsesRecord, AccessorsAndNeutralValues)
{
  UUsage *u = UUNew();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(UUFilePos(u), -1);
  UUSetKeyLength(u, 7);
  UUSetKeyLength(u, 513);
  EXPECT_EQ(UUKeyLength(u), 7);
  UUSetKeyLength(u, 512);
  EXPECT_EQ(UUKeyLength(u), 512);
  UUSetKeyMatchLength(u, 600);
  EXPECT_EQ(UUKeyMatchLength(u), 0);
  EXPECT_EQ(UUArg(u, 1), nullptr); /* no command running */
  void *a = MirvakAlloc(8), *b = MirvakAlloc(8);
  UUSetThing(u, a);
  UUSetThing(u, b); /* a is freed by its kind */
  EXPECT_EQ(UUThing(u), b);
  UUSetThing(u, nullptr); /* forgets b without freeing it */
  EXPECT_EQ(UUThing(u), nullptr);
  MirvakFree(b);
  UUFree(u);
  EXPECT_EQ(UUNumber(nullptr), UU_BLANK);
  EXPECT_EQ(UUFileName(nullptr), nullptr);
  EXPECT_EQ(UUDbLoc(nullptr), nullptr);
}

/* A usage's object is freed through its usage's table, once, whether it is
** replaced, freed alone or freed with the record. */
static int freedCount;
static void CountFree(void *thing) { freedCount++; MirvakFree(thing); }

TEST(UsesRecord, ObjectIsFreedThroughItsUsagesTable)
{
  const UUsageNum own = (UUsageNum)(UU_COUNT + 1); /* a feature's own number */
  static const MVUsageOps ops = {.freeThing = CountFree};
  static const MVUsageRecord record = {.num = own, .name = "counting", .ops = &ops};
  ASSERT_EQ(UURegisterUsage(&record), MV_OK);
  freedCount = 0;
  UUsage *u = UUNew();
  ASSERT_NE(u, nullptr);
  u->num = own;
  UUSetThing(u, MirvakAlloc(8));
  UUSetThing(u, MirvakAlloc(8)); /* the first is freed by the table */
  EXPECT_EQ(freedCount, 1);
  FreeThing(u);
  EXPECT_EQ(freedCount, 2);
  EXPECT_EQ(UUThing(u), nullptr);
  FreeThing(u); /* nothing left, nothing freed */
  EXPECT_EQ(freedCount, 2);
  UUSetThing(u, MirvakAlloc(8));
  UUFree(u);
  EXPECT_EQ(freedCount, 3);
  UUForgetUsageForTests(own);
}

/* ---- With windows ------------------------------------------------------------- */

static UUsageNum builtNum;
static std::string builtArg;

static MVStatus
FailingBuilder(Wenjian *)
{
  return MV_NOT_OK;
}

static MVStatus
RecordingBuilder(Wenjian *w)
{
  builtNum = UUNumber(w);
  const char *a = UUArg(WjUse(w), 1);
  builtArg = a ? a : "(none)";
  WjAppendStr(w, "built\n");
  return MV_OK;
}

class UsesTest : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    UUInitialize();
    builtNum = UU_BLANK;
    builtArg.clear();
  }
  void TearDown() override
  {
    for (int n = 0; n < UU_COUNT; n++) UUSetBuilderForTests(n, nullptr);
    UUSetAppendObserverForTests(nullptr);
    CfgOptionLookupAdjacent(MV_SET_FALSE);
    WindowsTest::TearDown();
  }
  /* The usage that routing picks for text, through recording builders. */
  UUsageNum Route(const char *text, MVBool triangle = 0)
  {
    for (int n = 1; n < UU_COUNT; n++) UUSetBuilderForTests(n, RecordingBuilder);
    builtNum = UU_BLANK;
    UULookupVocabulary(nullptr, D, 0, text, -1, triangle);
    return builtNum;
  }
  std::string FirstLine(Wenjian *w)
  {
    char buf[200];
    WjPos keep = WjGetPos(w);
    WjGoToTop(w);
    WjReadChompLine(w, buf, sizeof buf);
    WjSetPos(w, keep);
    return buf;
  }
  std::string LineAt(Wenjian *w, WjPos pos)
  {
    char buf[200];
    WjSetPos(w, pos);
    WjReadChompLine(w, buf, sizeof buf);
    return buf;
  }
  std::string LastLine(Wenjian *w)
  {
    std::string s;
    WjPos n = WjNBytes(w);
    WjPos p = n - 1;
    while (p > 0) {
      WjSetPos(w, p - 1);
      if (WjGetUTF8Byte(w) == '\n') break;
      p--;
    }
    return LineAt(w, p);
  }
};

TEST_F(UsesTest, HangingIndentFollowsTheNumber)
{
  Vindo *v = Open(0, "x");
  Wenjian *w = VVWenjian(v);
  std::vector<int> hanging;
  for (int n = 0; n < UU_COUNT; n++) {
    UUChangeNum(w, n);
    if (WjHangIndent(w, MV_ASK)) hanging.push_back(n);
  }
  EXPECT_EQ(hanging, (std::vector<int>{3, 4, 9, 10, 11, 13, 17, 18, 22, 23, 34}));
  UUChangeNum(w, UU_ZI);
  EXPECT_FALSE(WjHangIndent(w, MV_ASK));
}

/* Once every feature has registered, the typed commands are the 64 names a
** document may hold and "advopt", each naming one usage; the ones that act
** in place are the usages without a window of their own. */
TEST_F(UsesTest, EveryFeatureRegistersItsCommandsOnce)
{
  std::vector<std::string> names;
  std::vector<int> inPlace;
  for (int i = 0; const MVUsageRecord *r = UURecordAt(i); i++) {
    if (r->command != nullptr) {
      names.push_back(r->command);
      EXPECT_EQ(UUCommandNumber(r->command), r->num) << r->command;
    }
    if (r->actsInPlace) inPlace.push_back(r->num);
  }
  EXPECT_EQ(names.size(), 65u);
  EXPECT_EQ(inPlace, (std::vector<int>{15, 28, 34, 46, 47, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,
                                       66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 82, 83}));
  EXPECT_EQ(UUFirstRegistrationFault(), nullptr);
}

/* ---- The register of usage records --------------------------------------------------- */

static MVStatus BuildNothing(Wenjian *) { return MV_OK; }

/* One record per number: a second record for a taken number is refused,
** the first keeps the number and its command, and the fault names both
** until the number is cleared; the same record again is no fault. */
TEST(UsesRegister, ANumberTakenTwiceIsAFaultNamingBoth)
{
  const UUsageNum own = (UUsageNum)(UU_COUNT + 2);
  static const MVUsageRecord first = {.num = own, .name = "first", .command = "firstcmd", .build = BuildNothing};
  static const MVUsageRecord second = {.num = own, .name = "second", .command = "secondcmd", .build = BuildNothing};
  ASSERT_EQ(UUFirstRegistrationFault(), nullptr);
  ASSERT_EQ(UURegisterUsage(&first), MV_OK);
  EXPECT_EQ(UURegisterUsage(&first), MV_OK);
  EXPECT_EQ(UUFirstRegistrationFault(), nullptr);
  EXPECT_EQ(UURegisterUsage(&second), MV_ERR_DUPLICATE);
  EXPECT_EQ(UURecord(own), &first);
  EXPECT_EQ(UUCommandNumber("FirstCmd"), own);
  EXPECT_EQ(UUCommandNumber("secondcmd"), UU_BLANK);
  const char *fault = UUFirstRegistrationFault();
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(std::string(fault), "usage " + std::to_string(own) + " registered twice: first and second");
  UUForgetUsageForTests(own);
  EXPECT_EQ(UUFirstRegistrationFault(), nullptr);
  EXPECT_EQ(UUCommandNumber("firstcmd"), UU_BLANK);
}

TEST(UsesRegister, RecordsThatCannotBeRegistered)
{
  static const MVUsageRecord noName = {.num = UU_COUNT + 2};
  static const MVUsageRecord below = {.num = -1, .name = "below"};
  static const MVUsageRecord above = {.num = UU_TABLE_MAX, .name = "above"};
  for (const MVUsageRecord *r : {(const MVUsageRecord *)nullptr, &noName, &below, &above})
    EXPECT_EQ(UURegisterUsage(r), MV_ERR_PARAM);
  EXPECT_EQ(UURecord(UU_COUNT + 2)->name, nullptr);
  EXPECT_EQ(UURecord(-1)->name, nullptr);
  EXPECT_EQ(UUFirstRegistrationFault(), nullptr);
}

/* A record whose flags ask for an operation it lacks is a fault too,
** named with the record. */
TEST(UsesRegister, FlagsWithoutTheirOperationAreFaults)
{
  static const MVCommandOps noInPlace = {.refill = [](Wenjian *) { return MV_OK; }};
  static const MVListOps growOnly = {.grow = [](Wenjian *) { return MV_OK; }};
  const UUsageNum own = (UUsageNum)(UU_COUNT + 3);
  struct Case {
    MVUsageRecord record;
    const char *fault; /* null: none */
  } cases[] = {
      {{.num = own, .name = "x", .actsInPlace = 1}, "acts in place without an in-place operation"},
      {{.num = own, .name = "x", .actsInPlace = 1, .commandOps = &noInPlace}, "acts in place without an in-place operation"},
      {{.num = own, .name = "x", .topless = 1, .listOps = &growOnly}, "is an endless list without a chunk builder"},
      {{.num = own, .name = "x", .build = BuildNothing, .menu = UU_MENU_LIST}, "has a menu row without a menu or a text"},
      {{.num = own, .name = "x", .menu = UU_MENU_COUNT, .menuText = "X"}, "has a menu row without a menu or a text"},
      {{.num = own, .name = "x", .menu = UU_MENU_LIST, .menuText = "X"}, "has a menu row but neither builds nor acts in place"},
      {{.num = own, .name = "x", .build = BuildNothing, .menu = UU_MENU_LIST, .menuText = "X"}, nullptr},
  };
  for (const Case &k : cases) {
    ASSERT_EQ(UURegisterUsage(&k.record), MV_OK);
    const char *fault = UUFirstRegistrationFault();
    if (k.fault == nullptr) EXPECT_EQ(fault, nullptr);
    else EXPECT_EQ(std::string(fault ? fault : ""), "usage " + std::to_string(own) + " (x) " + k.fault);
    UUForgetUsageForTests(own);
  }
}

/* A second feature on a number that is taken stops start-up, naming both. */
TEST(UsesRegister, StartUpStopsOnANumberTakenTwice)
{
  static const MVUsageRecord demo = {.num = UU_ZI, .name = "demo", .build = BuildNothing};
  EXPECT_EXIT(
      {
        UURegisterUsage(&demo);
        UUInitialize();
        _exit(0);
      },
      ::testing::ExitedWithCode(255), "usage 2 registered twice: dictionaries and demo");
}

TEST_F(UsesTest, LongSelectionsOfBigListsAreNotCopied)
{
  Vindo *v = Open(0, std::string(1500, 'a').c_str());
  Wenjian *w = VVWenjian(v);
  UUChangeNum(w, UU_PYCI);
  WjSetHighlightRange(w, 0, 1000);
  EXPECT_TRUE(WenjianCanBeCopied(w));
  WjSetHighlightRange(w, 0, 1001);
  EXPECT_FALSE(WenjianCanBeCopied(w));
  char text[200];
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "This list cannot be copied.\nPlease look up individual item.");
  UUChangeNum(w, UU_ZC);
  EXPECT_TRUE(WenjianCanBeCopied(w));
}

/* Select All and Copy in a list of words by pinyin: the selection is too
** long, so the notice shows and the clipboard keeps what it held; a short
** selection of the same list, and a long one of another list, are copied. */
TEST_F(UsesTest, CopyKeyRefusesLongSelectionsOfBigLists)
{
  Vindo *v = Open(0, std::string(1500, 'a').c_str());
  Wenjian *w = VVWenjian(v);
  Twxt *clip = ClipGetText();
  TwxtSeekStart(clip);
  TwxtDelete(clip, TwxtNBytes(clip));
  struct {
    UUsageNum num;
    WjPos selected, copied;
  } cases[] = {{UU_PYCI, 1500, 0}, {UU_ENGABC, 1500, 0}, {UU_CISER, 1500, 0}, {UU_PYCI, 1000, 1000},
               {UU_ZIFREQ, 1500, 1500}};
  for (auto &c : cases) {
    TwxtSeekStart(clip);
    TwxtDelete(clip, TwxtNBytes(clip));
    UUChangeNum(w, c.num);
    if (c.selected == 1500) EXPECT_EQ(DoLocal(nullptr, MV_KEY_SELECT_ALL), MV_OK);
    else WjSetHighlightRange(w, 0, c.selected);
    EXPECT_EQ(DoLocal(nullptr, MV_KEY_COPY), MV_OK);
    EXPECT_EQ(TwxtNBytes(clip), c.copied) << c.num << " " << c.selected;
    if (c.copied > 0) continue;
    char text[200] = "";
    plat_headless_last_box(text, sizeof text);
    EXPECT_STREQ(text, "This list cannot be copied.\nPlease look up individual item.") << c.num;
  }
}

TEST_F(UsesTest, WindowsWithoutBuilderCloseAtOnce)
{
  Vindo *v = Open(0, "keep");
  int before = VVCount(q);
  EXPECT_EQ(UUNewWindowForUnparsedCommand(D, 3, UU_XDIC, nullptr, nullptr), nullptr);
  EXPECT_EQ(VVCount(q), before);
  EXPECT_EQ(VVCurrent(), v);
}

TEST_F(UsesTest, FailingEntryBringsBackTheEmptyUntitledWindow)
{
  Vindo *v = Open(0, "", "x");
  UUChangeNum(VVWenjian(v), UU_FILE);
  WjSetTitle(VVWenjian(v), UntitledName());
  UUSetBuilderForTests(UU_ZI, FailingBuilder);
  EXPECT_EQ(UULookupVocab(nullptr, nullptr, ROW_ANY, "中", -1), nullptr); /* the entry fails */
  ASSERT_EQ(VVCount(q), 1);
  Wenjian *w = VVWenjian(VVCurrent());
  EXPECT_STREQ(WjTitle(w), UntitledName());
  EXPECT_EQ(UUNumber(w), UU_FILE);
  EXPECT_TRUE(WjEditingIsEnabled(w, MV_ASK));
  /* a working builder takes the untitled window's place */
  UUSetBuilderForTests(UU_ZI, RecordingBuilder);
  Wenjian *e = UULookupVocab(nullptr, nullptr, ROW_ANY, "中", -1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(VVCount(q), 1);
  EXPECT_EQ(UUNumber(e), UU_ZI);
}

TEST_F(UsesTest, ButtonsRunCommands)
{
  Vindo *v = Open(0, "text");
  Wenjian *w = VVWenjian(v);
  EXPECT_EQ(UUProcessButton(nullptr, w, "\"x", 1, 0), MV_OK);
  char text[200];
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "Triangles in quotes do nothing.");
  EXPECT_EQ(UUProcessButton(nullptr, w, "", 1, 0), MV_ERR_PARAM);
  UUSetBuilderForTests(UU_PYCI, RecordingBuilder);
  EXPECT_EQ(UUProcessButton(nullptr, w, "!pyci ci2dian3", 1, 0), MV_OK);
  EXPECT_EQ(builtNum, UU_PYCI);
  EXPECT_EQ(builtArg, "ci2dian3");
  UUSetBuilderForTests(UU_ZI, RecordingBuilder); /* an enlarged character looks itself up */
  EXPECT_EQ(UUProcessButton(nullptr, w, "<big zi=中 row=1/2>", 1, 0), MV_OK);
  EXPECT_EQ(builtNum, UU_ZI);
  EXPECT_EQ(builtArg, "中");
  /* a code file shows its codes and may be edited */
  UUSetBuilderForTests(UU_TXCI, [](Wenjian *w2) {
    WjSetTitle(w2, "run.sh");
    return MV_OK;
  });
  Wenjian *sh = UUNewWindowForUnparsedCommand(D, 2, UU_TXCI, "x", nullptr);
  ASSERT_NE(sh, nullptr);
  EXPECT_TRUE(WjCodesAreRevealed(sh, MV_ASK));
  EXPECT_TRUE(WjEditingIsEnabled(sh, MV_ASK));
}

/* A command of a feature above the dictionaries runs through what the
** feature registers, from a button (with its arguments) or from the "!cave"
** look-up; with nothing registered it is refused and opens no window. */
TEST_F(UsesTest, FeatureCommandsRunThroughTheirRegisteredTables)
{
  static std::string ran;
  static const MVCommandOps recording = {
      .inPlace = [](MirvakEvent *, Wenjian *, const char *A, const char *B) {
        ran = std::string(A ? A : "-") + "/" + (B ? B : "-");
        return MV_OK;
      }};
  static const MVUsageRecord recordingCave = {
      .num = UU_CAVE, .name = "recording", .command = "cave", .actsInPlace = 1, .commandOps = &recording};
  static const MVUsageRecord emptyCave = {.num = UU_CAVE, .name = "empty", .command = "cave", .actsInPlace = 1};
  Vindo *v = Open(0, "text");
  Wenjian *w = VVWenjian(v);
  UUForgetUsageForTests(UU_CAVE);
  ASSERT_EQ(UURegisterUsage(&recordingCave), MV_OK);
  EXPECT_EQ(UUProcessButton(nullptr, w, "cave a b", 1, 0), MV_OK);
  EXPECT_EQ(ran, "a/b");
  ran.clear();
  UULookupVocabulary(nullptr, D, 0, "!cave", -1, 0);
  EXPECT_EQ(ran, "-/-");

  UUForgetUsageForTests(UU_CAVE);
  ASSERT_EQ(UURegisterUsage(&emptyCave), MV_OK);
  int windows = VVCount(VVQiang(v));
  EXPECT_EQ(UUProcessButton(nullptr, w, "cave", 1, 0), MV_ERR_PARAM);
  EXPECT_EQ(VVCount(VVQiang(v)), windows);
  UUForgetUsageForTests(UU_CAVE);
  UURegisterFeatures(); /* the game's own command again */
  ASSERT_NE(UURecord(UU_CAVE)->commandOps, nullptr);
  EXPECT_NE(UURecord(UU_CAVE)->commandOps->inPlace, nullptr);
  EXPECT_NE(UURecord(UU_CAVE)->commandOps, &recording);
}

/* Every box of every option window names a command the buttons know (the
** Advanced Options boxes once opened "'advopt 1' — not found"), and pressing
** "Show stacks as stacks" switches the option and ticks its box. */
TEST_F(UsesTest, EveryOptionWindowsBoxesRunTheirCommands)
{
  for (void (*open)(void) : {DoDictionaryOptions, DoAdvancedOptions, DoTransformationOptions, DoToolbarOptions}) {
    open();
    ASSERT_NE(VVCurrent(), nullptr);
    Wenjian *w = VVWenjian(VVCurrent());
    std::string t = DocText(w);
    int boxes = 0;
    for (size_t p = 0; (p = t.find("cmd='", p)) != std::string::npos; p++) {
      std::string cmd = t.substr(p + 5, t.find('\'', p + 5) - p - 5);
      EXPECT_NE(UUCommandNumber(cmd.substr(0, cmd.find(' ')).c_str()), UU_BLANK) << WjTitle(w) << ": " << cmd;
      boxes++;
    }
    EXPECT_GT(boxes, 0) << WjTitle(w);
  }
  DoAdvancedOptions();
  Wenjian *w = VVWenjian(VVCurrent());
  ASSERT_STREQ(WjTitle(w), "Advanced Options");
  auto stacksLine = [&] {
    std::string t = DocText(w);
    size_t end = t.find("Show stacks as stacks");
    EXPECT_NE(end, std::string::npos);
    return t.substr(t.rfind('\n', end) + 1, end - t.rfind('\n', end) - 1);
  };
  std::string line = stacksLine();
  std::string cmd = line.substr(line.find("cmd='") + 5);
  cmd = cmd.substr(0, cmd.find('\''));
  ASSERT_FALSE(CfgOptionHPAsStacks(MV_ASK));
  EXPECT_EQ(UUProcessButton(nullptr, w, cmd.c_str(), 1, 0), MV_OK);
  EXPECT_TRUE(CfgOptionHPAsStacks(MV_ASK));
  EXPECT_NE(stacksLine().find(ChineseCheckbox(1)), std::string::npos);
  EXPECT_EQ(UUProcessButton(nullptr, w, cmd.c_str(), 1, 0), MV_OK);
  EXPECT_FALSE(CfgOptionHPAsStacks(MV_ASK));
  EXPECT_NE(stacksLine().find(ChineseCheckbox(0)), std::string::npos);
}

TEST_F(UsesTest, ButtonsOfFilesStayInTheirFolders)
{
  ASSERT_EQ(mkdir((dir + "/Help").c_str(), 0700), 0);
  Vindo *v = Open(0, "text");
  Wenjian *w = VVWenjian(v);
  const char *refused[] = {"help /etc/passwd", "help ../secret.mirvak", "text a/../../b", "helphtml x.txt",
                           "helphtml ../x.html", "text \\abs"};
  for (const char *b : refused) EXPECT_EQ(UUProcessButton(nullptr, w, b, 1, 0), MV_ERR_PARAM) << b;
  EXPECT_EQ(UUProcessButton(nullptr, w, "help guide.mirvak#start", 1, 0), MV_OK);
  EXPECT_EQ(UUProcessButton(nullptr, w, "helphtml page.HTM", 1, 0), MV_OK);
  /* a font button of a user's file asks first; Cancel loads nothing */
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(UUProcessButton(nullptr, w, "setfont /nonexistent/font.ttf 1", 1, 0), MV_ERR_CANCELED);
  char text[300];
  plat_headless_last_box(text, sizeof text);
  EXPECT_NE(std::string(text).find("/nonexistent/font.ttf"), std::string::npos) << text;
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(UUProcessButton(nullptr, w, "impopt", 1, 0), MV_ERR_CANCELED);
}

TEST_F(UsesTest, Routing)
{
  Open(0, "x");
  struct Case {
    const char *text;
    MVBool triangle;
    UUsageNum num;
  } cases[] = {
      {"中", 0, UU_ZI},          {"中 文", 0, UU_TXCI},       {"中a", 0, UU_TXCI},
      {"123", 0, UU_BLANK},      {"ㄅㄆ", 0, UU_BLANK},        {"ㄅ", 0, UU_BOPOMOFO},
      {"a<b>bc</b>", 0, UU_ENG}, {"ab中", 0, UU_TXCI},         {"well-known", 0, UU_ENG},
      {"nǐhǎo", 0, UU_TYCI},     {"nǐ", 0, UU_PY},            {"   ", 0, UU_BLANK},
      {"ni3hao3", 0, UU_TYCI},   {"hao3", 0, UU_PY},           {"mp3", 0, UU_ENG},
      {"\xe4\xb8\xad abc", 1, UU_ZI}, {"䷀", 0, UU_BLANK},
  };
  for (const Case &k : cases) EXPECT_EQ(Route(k.text, k.triangle), k.num) << k.text;
  Route("a<b>bc</b>");
  EXPECT_EQ(builtArg, "abc");
  Route("中 文");
  EXPECT_EQ(builtArg, "中文");
  /* plain letters are pinyin when the dialog expects pinyin, once */
  UUPinyinIsExpected(MV_SET_TRUE);
  EXPECT_EQ(Route("nihao"), UU_TYCI);
  EXPECT_FALSE(UUPinyinIsExpected(MV_ASK));
  EXPECT_EQ(Route("nihao"), UU_ENG); /* no English dictionary here to say it is no English word */
  UUPinyinIsExpected(MV_SET_TRUE);
  EXPECT_EQ(Route("ni"), UU_PY);
  /* adjacent look-up from the dialog: the list at the place */
  CfgOptionLookupAdjacent(MV_SET_TRUE);
  for (int n = 1; n < UU_COUNT; n++) UUSetBuilderForTests(n, RecordingBuilder);
  UUPinyinIsExpected(MV_SET_TRUE);
  UULookupVocabulary(nullptr, nullptr, ROW_ANY, "ni3hao3", -1, 0);
  EXPECT_EQ(builtNum, UU_PYCI);
  UULookupVocabulary(nullptr, nullptr, ROW_ANY, "hello", -1, 0);
  EXPECT_EQ(builtNum, UU_ENGABC);
}

/* Pinyin written with marks, with tone digits or without tones reaches the
** pinyin look-up from every route: the look-up dialog (which once asked the
** word dictionary only and said "not found"), the command line's "/L" (the
** list at the place) and a button. Letters that are an English headword
** ("hang") stay English, as routing has always taken bare letters. */
TEST_F(UsesTest, PinyinReachesThePinyinLookUpWhateverItsSpellingOrRoute)
{
  Open(0, "x");
  MvTestDictSources src;
  src.entries = "[\"\xE4\xB8\xAD\xE5\x9C\x8B\",\"\xE4\xB8\xAD\xE5\x9B\xBD\",\"Zhong1 guo2\",\"China\",[],[]],"
                "[\"\xE6\x8E\x9B\",\"\xE6\x8C\x82\",\"gua4\",\"hang\",[],[]],"
                "[\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"ni3 hao3\",\"hello\",[],[]]";
  MvTestRunResult r = MvTestBuildDictionaries(dir, src, dir + "/M4DB");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  MvTestUseDataFolder(dir);
  MirvakTreeInitialize();
  DictInitialize();
  struct {
    const char *text;
    UUsageNum viaDialog, viaCommandLine;
  } cases[] = {
      {"zh\xC5\x8Dnggu\xC3\xB3", UU_TYCI, UU_PYCI}, /* zhōngguó */
      {"zhong1guo2", UU_TYCI, UU_PYCI},
      {"zhongguo", UU_TYCI, UU_PYCI},
      {"zhong", UU_PY, UU_PYCI},
      {"hang", UU_ENG, UU_ENGABC},
      {"China", UU_ENG, UU_ENGABC},
  };
  for (int n = 1; n < UU_COUNT; n++) UUSetBuilderForTests(n, RecordingBuilder);
  for (auto &k : cases) {
    builtNum = UU_BLANK;
    LookupWordDialogCallback(MV_OK, k.text, nullptr);
    EXPECT_EQ(builtNum, k.viaDialog) << "Look Up Word: " << k.text;
    builtNum = UU_BLANK;
    DoLookupWord(k.text);
    EXPECT_EQ(builtNum, k.viaCommandLine) << "/L " << k.text;
    EXPECT_EQ(Route(k.text), k.viaDialog) << "button: " << k.text;
  }
  XdicForget();
}

/* ---- Numbers -------------------------------------------------------------------- */

TEST(UsesNumbers, NumeralsAndPinyin)
{
  struct Case {
    u32 n;
    const char *hz, *py;
  } cases[] = {
      {0, "零", "líng"},
      {10001, "一万零一", "yīwàn líng yī"},
      {12, "十二", "shí'èr"},
      {120, "一百二十", "yībǎi èrshí"},
      {1015, "一千零十五", "yīqiān líng shíwǔ"},
      {10100, "一万零一百", "yīwàn líng yībǎi"},
      {115, "一百一十五", "yībǎi yīshíwǔ"},
      {120000, "十二万", "shí'èr wàn"},
      {10000, "一万", "yīwàn"},
      {100005000, "一亿五千", "yīyì wǔqiān"},
      {2000000000, "二十亿", "èrshí yì"},
  };
  for (const Case &k : cases) {
    char hz[128], py[160];
    NumberAsChineseAndPinyin(k.n, hz, sizeof hz, py, sizeof py);
    EXPECT_STREQ(hz, k.hz) << k.n;
    EXPECT_STREQ(py, k.py) << k.n;
  }
}

TEST_F(UsesTest, NumberListChunks)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "10001", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(WjTitle(w), "List Numbers");
  EXPECT_EQ(FirstLine(w), "10001 一万零一 yīwàn líng yī");
  EXPECT_EQ(UUToplessChunkCount(w), 1);

  /* from 100, Up prepends 0..99 and keeps the item on screen */
  ASSERT_EQ(UUToplessMoveThither(w, TOPLESS_MOVE, 0, "100", NOT_DRAGGING_THUMB), MV_OK);
  LAFlushTop(w);
  size_t added = 0;
  ASSERT_EQ(UUToplessUp(w, &added), MV_OK);
  EXPECT_EQ(FirstLine(w), "0 零 líng");
  EXPECT_EQ(LineAt(w, (WjPos)added), "100 一百 yībǎi");
  EXPECT_EQ(LAGet(w, 1), (WjPos)added); /* moved up one row only */
  EXPECT_EQ(UUToplessChunkCount(w), 2);
  EXPECT_EQ(UUToplessUp(w, nullptr), MV_NOT_OK); /* nothing before 0 */
  EXPECT_EQ(UUToplessChunkCount(w), 2);

  /* the scrollbar's bottom: the last chunk, its end in view, the list full */
  ASSERT_EQ(UUToplessMoveThither(w, TOPLESS_BOTTOM, 1, nullptr, DRAGGING_THUMB), MV_OK);
  EXPECT_EQ(FirstLine(w), "1999999745 十九亿九千九百九十九万九千七百四十五 shíjiǔ yì jiǔqiān jiǔbǎi jiǔshíjiǔ wàn jiǔqiān qībǎi sìshíwǔ");
  EXPECT_EQ(LastLine(w), "2000000000 二十亿 èrshí yì");
  EXPECT_TRUE(UUFull(WjUse(w), MV_ASK));
  EXPECT_EQ(UUAppend(w), MV_NOT_OK);
  EXPECT_GT(LAGet(w, 0), 0);
  EXPECT_NEAR(ToplessScrollbarPosition(w), 1999999745.0 / 2e9, 1e-12);
  /* a typed number past the end is capped */
  ASSERT_EQ(UUToplessMoveThither(w, TOPLESS_MOVE, 0, "9999999999", NOT_DRAGGING_THUMB), MV_OK);
  EXPECT_EQ(FirstLine(w), "2000000000 二十亿 èrshí yì");
  EXPECT_TRUE(UUFull(WjUse(w), MV_ASK));
}

static Wenjian *nestedSeen;
static void
AppendAgain(Wenjian *w)
{
  nestedSeen = w;
  UUSetAppendObserverForTests(nullptr);
  EXPECT_EQ(UUAppend(w), MV_NOT_OK);
}

TEST_F(UsesTest, NumberListGrowsMergesAndTrims)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "0", nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(UUAppend(w), MV_OK);
  ASSERT_EQ(UUAppend(w), MV_OK);
  EXPECT_EQ(UUToplessChunkCount(w), 3);
  EXPECT_TRUE(UUToplessIsGigantic());
  WjPos third = UUToplessChunkSize(w, 0) + UUToplessChunkSize(w, 1);
  EXPECT_EQ(LineAt(w, third), "512 五百一十二 wǔbǎi yīshí'èr");
  ASSERT_EQ(UUAppend(w), MV_OK); /* a fourth: the first two merge */
  EXPECT_EQ(UUToplessChunkCount(w), 3);

  /* view and selection in the last chunk: the next tick trims the top */
  WjPos last = UUToplessChunkSize(w, 0) + UUToplessChunkSize(w, 1);
  WjSetHighlightRange(w, last + 5, last + 5);
  LASet(w, 0, last);
  UUToplessEconomize();
  EXPECT_EQ(UUToplessChunkCount(w), 2);
  EXPECT_FALSE(UUToplessIsGigantic());
  WjPos s0, s1;
  WjGetHighlightRange(w, &s0, &s1);
  EXPECT_EQ(LineAt(w, LAGet(w, 0)), "768 七百六十八 qībǎi liùshíbā");

  /* a nested append is refused with a report */
  SorryResetForTests();
  UUSetAppendObserverForTests(AppendAgain);
  UUAppend(w);
  EXPECT_EQ(nestedSeen, w);
  EXPECT_TRUE(SayIfSorry());
  char text[300];
  plat_headless_last_box(text, sizeof text);
  EXPECT_NE(std::string(text).find("UUAppend; num=30, title=List Numbers"), std::string::npos) << text;
}

TEST_F(UsesTest, RebuildFromTheThirdChunkKeepsTheRows)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "1000", nullptr);
  ASSERT_NE(w, nullptr);
  UUAppend(w);
  UUAppend(w);
  WjPos third = UUToplessChunkSize(w, 0) + UUToplessChunkSize(w, 1);
  WjPos top = third + (WjPos)LineAt(w, third).size() + 1; /* the chunk's second line */
  LASet(w, 0, top);
  WjSetHighlightRange(w, top + 2, top + 4);
  std::string topLine = LineAt(w, LAGet(w, 0));
  ASSERT_EQ(topLine.substr(0, 5), "1513 ");
  ASSERT_EQ(UUReconstruct(w), MV_OK);
  EXPECT_EQ(UUToplessChunkCount(w), 1);
  EXPECT_EQ(FirstLine(w).substr(0, 5), "1512 ");
  EXPECT_EQ(LineAt(w, LAGet(w, 0)), topLine);
  WjPos s0, s1;
  WjGetHighlightRange(w, &s0, &s1);
  EXPECT_EQ(s0, LAGet(w, 0) + 2);
  /* RedoDictionaryWindows rebuilds it too, and a window being edited is left alone */
  RedoDictionaryWindows();
  EXPECT_EQ(LineAt(w, LAGet(w, 0)), topLine);
}

static MVBool
WholeCharacters(const std::string &s)
{
  std::string copy = s;
  return LegalizeUTF8Termination(copy.data(), copy.size()) == copy.size();
}

TEST_F(UsesTest, CutsEndOnWholeCharacters)
{
  Open(0, "x");
  /* the look-up text keeps at most 1,023 bytes */
  std::string han;
  while (han.size() < 2000) han += "中文";
  EXPECT_EQ(Route(han.c_str()), UU_TXCI);
  EXPECT_LE(builtArg.size(), 1023u);
  EXPECT_GT(builtArg.size(), 1000u);
  EXPECT_TRUE(WholeCharacters(builtArg));
  /* a rebuilt word list takes at most 60 bytes of its title */
  UUSetBuilderForTests(UU_TXCI, [](Wenjian *w) {
    const char *a = UUArg(WjUse(w), 1);
    builtArg = a ? a : "";
    WjSetTitle(w, std::string(90, 'x').append("文文文").c_str());
    return MV_OK;
  });
  Wenjian *w = UUNewWindowForUnparsedCommand(D, 2, UU_TXCI, "中文", nullptr);
  ASSERT_NE(w, nullptr);
  WjSetTitle(w, "一二三四五六七八九十一二三四五六七八九十一二三");
  ASSERT_EQ(UUReconstruct(w), MV_OK);
  EXPECT_EQ(builtArg, "一二三四五六七八九十一二三四五六七八九十");
}

/* What a list is asked while it waits for another program's change of its
** dictionary is kept in its order and made in that order when the wait
** ends; a request that meets the change again keeps itself and the rest
** behind it, unmade. A drop of the thumb takes the place of the one kept
** just before it, rows of the scroll arrows add up, and a list keeps at
** most UU_PAUSED_MAX requests (the next is refused, never lost quietly). */
static std::vector<std::string> madeAsks;
static bool askPausesAgain;

/* The three kinds of request: a key (kept after), a thumb's drop (in the
** place of one kept just before it) and arrow rows (added up). */
static void
MadeKey(Wenjian *w, const UUPausedAction *a)
{
  madeAsks.push_back(a->text);
  if (askPausesAgain && std::string(a->text) == "b") {
    askPausesAgain = false;
    UUPauseList(w, a);
  }
}
static void MadeThumb(Wenjian *, const UUPausedAction *a) { madeAsks.push_back(std::string("thumb ") + a->text); }
static void MadeRows(Wenjian *, const UUPausedAction *a) { madeAsks.push_back("rows " + std::to_string(a->whither)); }

static UUPausedAction
Ask(UUPausedFn run, const char *text, int joins = UU_ASK_AFTER, int rows = 0)
{
  UUPausedAction a = {};
  a.run = run;
  snprintf(a.text, sizeof a.text, "%s", text);
  a.joins = joins;
  a.whither = rows;
  return a;
}

TEST_F(UsesTest, AWaitingListMakesWhatItWasAskedInItsOrder)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "0", nullptr);
  ASSERT_NE(w, nullptr);
  madeAsks.clear();
  ASSERT_EQ(UUPauseList(w, nullptr), MV_OK); /* only to read on */
  EXPECT_TRUE(UUListWaits(w));
  EXPECT_EQ(UUListKeptCount(w), 0u);
  const UUPausedAction asks[] = {Ask(MadeKey, "a"),
                                 Ask(MadeKey, "b"),
                                 Ask(MadeRows, "", UU_ASK_ADDS_ROWS, -1),
                                 Ask(MadeRows, "", UU_ASK_ADDS_ROWS, -2),
                                 Ask(MadeThumb, "0.2", UU_ASK_REPLACES),
                                 Ask(MadeThumb, "0.7", UU_ASK_REPLACES),
                                 Ask(MadeKey, "c")};
  for (const UUPausedAction &a : asks) ASSERT_EQ(UUPauseList(w, &a), MV_OK);
  EXPECT_EQ(UUListKeptCount(w), 5u);
  /* "b" meets the change again: the rest wait behind it */
  askPausesAgain = true;
  EXPECT_TRUE(UUTakeUpPausedList(w));
  EXPECT_EQ(madeAsks, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(UUListWaits(w));
  EXPECT_EQ(UUListKeptCount(w), 4u);
  madeAsks.clear();
  EXPECT_TRUE(UUTakeUpPausedList(w));
  EXPECT_EQ(madeAsks, (std::vector<std::string>{"b", "rows -3", "thumb 0.7", "c"}));
  EXPECT_FALSE(UUListWaits(w));
  EXPECT_FALSE(UUTakeUpPausedList(w));

  /* keys typed ahead past the bound are refused, one by one */
  for (int i = 0; i < UU_PAUSED_MAX; i++) ASSERT_EQ(UUPauseList(w, &asks[0]), MV_OK) << i;
  EXPECT_NE(UUPauseList(w, &asks[1]), MV_OK);
  EXPECT_EQ(UUListKeptCount(w), (u32)UU_PAUSED_MAX);
  /* what the calls under an asker kept gives way to the asker's own */
  UUPausedAction own = Ask(MadeKey, "own");
  EXPECT_EQ(UUPauseListInstead(w, 2, &own), MV_OK);
  EXPECT_EQ(UUListKeptCount(w), 3u);
  UUListGoesOn(w);
  EXPECT_FALSE(UUListWaits(w));
  EXPECT_EQ(UUListKeptCount(w), 0u);
}

TEST_F(UsesTest, TheTimerTrimsListsAndSharedTexts)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "0", nullptr);
  ASSERT_NE(w, nullptr);
  UUAppend(w);
  UUAppend(w);
  ASSERT_TRUE(UUToplessIsGigantic());
  WjSetHighlightRange(w, 0, 0);
  LASet(w, 0, 0);
  MirvakDoTimerAction(); /* the view is at the top: the last chunk goes */
  EXPECT_EQ(UUToplessChunkCount(w), 2);
  EXPECT_FALSE(UUToplessIsGigantic());
  EXPECT_EQ(UUAppend(w), MV_OK); /* and is built again from its key */
  EXPECT_EQ(LineAt(w, UUToplessChunkSize(w, 0) + UUToplessChunkSize(w, 1)), "512 五百一十二 wǔbǎi yīshí'èr");

  Wenjian *t = WjTemp();
  WjAppendZeroEntriesForString(t);
  EXPECT_EQ(FirstLine(t), "Zero entries");
  WjFree(t);
  EXPECT_STREQ(ZiNotFoundString(), " — not found");
  EXPECT_STREQ(EngNotFoundString(), " — not found");
}

/* The pinyin syllable window through its usage, and the pronunciation
** sequence stepped by the application timer's ticks. */
TEST_F(UsesTest, PinyinWindowAndTheTimerStepsPronunciation)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_PY, "hao", nullptr);
  ASSERT_NE(w, nullptr);
  std::string all;
  char buf[300];
  WjGoToTop(w);
  while (WjReadLineAndMove(w, buf, sizeof buf) > 0) all += buf;
  EXPECT_NE(all.find("Tone is neutral (or not specified)"), std::string::npos) << all;
  EXPECT_STREQ(WjTitle(w), "hao (Pīnyīn)");

  PronounceString(nullptr, "hěn hǎo le");
  EXPECT_STREQ(PronunciationShown(), "hén");
  MirvakDoTimerAction();
  EXPECT_STREQ(PronunciationShown(), "hǎo");
  MirvakDoTimerAction();
  EXPECT_STREQ(PronunciationShown(), "le");
  MirvakDoTimerAction();
  EXPECT_EQ(PronunciationEntries(nullptr, nullptr), nullptr);
}

/* A character entry stand-in that keys its window by the character, as the
** real entry does. */
static MVStatus
ZiKeyBuilder(Wenjian *w)
{
  UUsage *u = WjUse(w);
  const char *a = UUArg(u, 1);
  size_t n = a ? MakeZiKey(UUKey(u), 512, ZiNumber(a)) : 0;
  UUSetKeyLength(u, (MVTreeKeyLen)n);
  WjAppendStr(w, "entry\n");
  return MV_OK;
}

/* Looking up a character a window already shows raises that window; with
** Shift held a second one opens. */
TEST_F(UsesTest, TheSameCharacterAgainRaisesItsWindow)
{
  Open(0, "x");
  UUSetBuilderForTests(UU_ZI, ZiKeyBuilder);
  Wenjian *first = UULookupVocabulary(nullptr, D, ROW_ANY, "\xE4\xB8\xAD", -1, 0);
  ASSERT_NE(first, nullptr);
  Open(0, "y"); /* another window becomes current */
  int count = VVCount(q);
  EXPECT_EQ(UULookupVocabulary(nullptr, D, ROW_ANY, "\xE4\xB8\xAD", -1, 0), nullptr);
  EXPECT_EQ(VVCount(q), count);
  EXPECT_EQ(VVWenjian(VVCurrent()), first);
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.shift = 1;
  Wenjian *second = UULookupVocabulary(&e, D, ROW_ANY, "\xE4\xB8\xAD", -1, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(VVCount(q), count + 1);
}

static int builds;

TEST_F(UsesTest, NoopRunsAsAFileAndEditedWindowsAreNotRebuilt)
{
  Open(0, "x");
  UUSetBuilderForTests(UU_FILE, RecordingBuilder);
  Wenjian *f = UUNewWindowForUnparsedCommand(D, 2, UU_NO_OPERATION, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(UUNumber(f), UU_FILE);
  EXPECT_EQ(builtNum, UU_FILE);

  builds = 0;
  UUSetBuilderForTests(UU_TXCI, [](Wenjian *w) {
    builds++;
    WjSetTitle(w, "中文");
    return WjAppendStr(w, "line\n");
  });
  Wenjian *a = UUNewWindowForUnparsedCommand(D, 4, UU_TXCI, "中文", nullptr);
  Wenjian *b = UUNewWindowForUnparsedCommand(D, 6, UU_TXCI, "中文", nullptr);
  ASSERT_TRUE(a && b);
  WjEditingIsEnabled(b, MV_SET_TRUE);
  builds = 0;
  RedoDictionaryWindows();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(WjNBytes(a), 5);
}

TEST_F(UsesTest, FontButtonPathsUseSlashes)
{
  Vindo *v = Open(0, "text");
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(UUProcessButton(nullptr, VVWenjian(v), "setfont \\nonexistent\\font.ttf 1", 1, 0), MV_ERR_CANCELED);
  char text[300];
  plat_headless_last_box(text, sizeof text);
  EXPECT_NE(std::string(text).find("/nonexistent/font.ttf"), std::string::npos) << text;
  /* a relative path needs a file window with a path of its own */
  EXPECT_EQ(UUProcessButton(nullptr, VVWenjian(v), "setfont font.ttf 1", 1, 0), MV_ERR_PARAM);
}

TEST_F(UsesTest, ImportButtonAppliesOptionsAfterAskingAndRebuildsLists)
{
  Vindo *v = Open(0, "Options: <wow cmd='impopt'/>\nlookupAdjacent=1\n");
  Wenjian *w = VVWenjian(v);
  CfgOptionLookupAdjacent(MV_SET_FALSE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(UUProcessButton(nullptr, w, "impopt", 1, 0), MV_ERR_CANCELED);
  EXPECT_FALSE(CfgOptionLookupAdjacent(MV_ASK));
  builds = 0;
  UUSetBuilderForTests(UU_TXCI, [](Wenjian *d) {
    builds++;
    WjSetTitle(d, "中文");
    return MV_OK;
  });
  ASSERT_NE(UUNewWindowForUnparsedCommand(D, 4, UU_TXCI, "中文", nullptr), nullptr);
  plat_headless_script_answer(PLAT_ID_OK);
  EXPECT_EQ(UUProcessButton(nullptr, w, "impopt", 1, 0), MV_OK);
  EXPECT_TRUE(CfgOptionLookupAdjacent(MV_ASK));
  EXPECT_EQ(builds, 2); /* the word list was rebuilt after the import */
}

TEST_F(UsesTest, NumberListDialogUsesTheChosenForms)
{
  CfgOptionSimpleForm(MV_SET_FALSE);
  ListNumbersDialogCallback(MV_OK, "100005000");
  Wenjian *w = VVWenjian(VVCurrent());
  EXPECT_EQ(FirstLine(w), "100005000 一億五千 yīyì wǔqiān");
  CfgOptionSimpleForm(MV_SET_TRUE);
  ListNumbersDialogCallback(MV_OK, "10001");
  EXPECT_EQ(FirstLine(VVWenjian(VVCurrent())), "10001 一万零一 yīwàn líng yī");
  Vindo *before = VVCurrent();
  ListNumbersDialogCallback(MV_ERR_CANCELED, "5"); /* Cancel opens nothing */
  ListNumbersDialogCallback(MV_OK, "");
  EXPECT_EQ(VVCurrent(), before);
}

TEST_F(UsesTest, SearchingAnEndlessListKeepsOneChunkAndRestoresTheView)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "300", nullptr);
  ASSERT_NE(w, nullptr);
  WjPos line2 = (WjPos)FirstLine(w).size() + 1;
  WjSetHighlightRange(w, line2, line2 + 3);
  LASet(w, 0, line2);
  ToplessSearchRecord *r = (ToplessSearchRecord *)MirvakAlloc(sizeof(ToplessSearchRecord));
  ASSERT_NE(r, nullptr);
  UUToplessSearchMemorize(w, r);
  UUAppend(w);
  UUAppend(w);
  UUToplessSearchEconomize(w);
  EXPECT_EQ(UUToplessChunkCount(w), 1);
  EXPECT_EQ(FirstLine(w), "812 八百一十二 bābǎi yīshí'èr");
  UUToplessSearchRestore(w, r);
  MirvakFree(r);
  EXPECT_EQ(FirstLine(w), "300 三百 sānbǎi");
  EXPECT_EQ(LAGet(w, 0), line2);
  WjPos s0, s1;
  WjGetHighlightRange(w, &s0, &s1);
  EXPECT_EQ(s0, line2);
  EXPECT_EQ(s1, line2 + 3);
}

/* ---- Stroke and radical pages ------------------------------------------------- */

class RadicalPagesTest : public UsesTest {
protected:
  void SetUp() override
  {
    UsesTest::SetUp();
    LoadCodeTables("uses-radical-tables");
    WriteStrokeIndex({
        {{2, 1 * 25 + 2 * 5}, 0x4EBA},  /* 人 under 〔丨丿〕 for the test's sake */
        {{2, 0 * 25 + 3 * 5}, 0x4E8C},
        {{31, 0}, 0x4E00},
        {{35, 0}, 0x4E09},
        {{99, 9, 0}, 0x4EBA},
        {{99, 9, 3, 0 * 25 + 3 * 5 + 4}, 0x4F60},
        {{99, 9, 3, 125}, 0x4F4F},
        {{99, 9, 4, 2 * 25}, 0x4F5C},
        {{2, 0 * 25 + 1 * 5}, 0x3400},  /* 㐀 and 㐱 (Extension A): the hanzi filter drops them */
        {{99, 9, 5, 0}, 0x3431},
    });
  }
  void TearDown() override
  {
    CfgSetHanziFilter(1);
    FFFinish();
    UsesTest::TearDown();
  }
  std::string Text(Wenjian *w)
  {
    std::string s;
    char buf[4000];
    WjGoToTop(w);
    while (WjReadLineAndMove(w, buf, sizeof buf) > 0) s += buf;
    return s;
  }
};

TEST_F(RadicalPagesTest, CharactersByStrokeCount)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BIHUA, "2", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(WjTitle(w), "Characters with 2 strokes");
  std::string t = Text(w);
  /* 〔一丶〕:  二 */
  EXPECT_NE(t.find("\xE3\x80\x94\xE4\xB8\x80\xE4\xB8\xB6\xE3\x80\x95:  \xE4\xBA\x8C"), std::string::npos) << t;
  EXPECT_NE(t.find("Total 2 characters with 2 strokes."), std::string::npos) << t;

  /* every count above 29, even one no character reaches, lists 30 and more */
  for (const char *count : {"35", "99", "100", "1000"}) {
    w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BIHUA, count, nullptr);
    ASSERT_NE(w, nullptr) << count;
    EXPECT_STREQ(WjTitle(w), "Characters with 30+ strokes") << count;
    std::string t = Text(w);
    EXPECT_NE(t.find("\xE4\xB8\x80\xE4\xB8\x89\n"), std::string::npos) << count << ": " << t; /* 一三, no groups */
    EXPECT_NE(t.find("Total 2 characters with 30+ strokes."), std::string::npos) << count << ": " << t;
    VVCloseNoSave(WjVindo(w), 0, 0);
  }
  EXPECT_EQ(UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BIHUA, "0", nullptr), nullptr);
}

TEST_F(RadicalPagesTest, CharactersUnderARadical)
{
  EXPECT_EQ(UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BUSHOUZI, "215", nullptr), nullptr);
  EXPECT_EQ(UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BUSHOUZI, "0", nullptr), nullptr);
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BUSHOUZI, "9 \xE4\xBD\xA0", nullptr);
  ASSERT_NE(w, nullptr);
  std::string t = Text(w);
  EXPECT_NE(t.find("cmd='bs 8'"), std::string::npos);
  EXPECT_NE(t.find("cmd='bs 10'"), std::string::npos);
  /* 人 without a header; 〔3〕 with the class-0 glyph, 你 in red, then "*"
  ** before 住; 〔4〕 with the class-2 glyph. */
  EXPECT_NE(t.find("<font color='blue'>\xE3\x80\x94" "3\xE3\x80\x95</font><font color='green'>\xEF\x84\x80</font>"
                   "<font color='red'>\xE4\xBD\xA0</font>*\xE4\xBD\x8F"),
            std::string::npos) << t;
  EXPECT_NE(t.find("<font color='green'>\xEF\x84\x82</font>\xE4\xBD\x9C"), std::string::npos) << t;
  EXPECT_NE(t.find("Total 4 characters."), std::string::npos) << t;
}

static std::string
Utf8Run(ZiNum first, ZiNum last)
{
  std::string s;
  char b[8];
  for (ZiNum z = first; z <= last; z++) s += (ZinToMBCZero(z, b), b);
  return s;
}

/* The pages follow the hanzi filter chosen: in force, it drops the two
** Extension A characters of the index; with none they are listed, and the
** radical's page then also lists every code point of the radical's runs in
** the extension blocks (人's run in Extension A is U+3430 to U+34AA, as
** Unihan's radical-stroke counts have it). Each page's closing line names
** the filter. */
TEST_F(RadicalPagesTest, PagesFollowTheHanziFilterChosen)
{
  const std::string a3400 = "\xE3\x90\x80", group5 = "<font color='blue'>\xE3\x80\x94" "5\xE3\x80\x95</font>";
  struct {
    int filter;
    const char *strokes2, *radical9, *named;
  } cases[] = {{1, "Total 2 characters with 2 strokes.", "Total 4 characters.", "15,442 combined GB/Big5 Hanzi only"},
               {0, "Total 3 characters with 2 strokes.", "Total 5 characters.", "None (all characters)"}};
  for (auto &c : cases) {
    ASSERT_EQ(CfgSetHanziFilter(c.filter), MV_OK);
    std::string named = std::string("This list was produced with \u201CHanzi filter\u201D (in the Options menu) set to "
                                    "\u201C") + c.named + "\u201D.";
    Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BIHUA, "2", nullptr);
    ASSERT_NE(w, nullptr);
    std::string t = Text(w);
    EXPECT_EQ(t.find(a3400) != std::string::npos, c.filter == 0) << t;
    EXPECT_EQ(t.substr(t.rfind(c.strokes2)), std::string(c.strokes2) + "\n" + named) << t;
    VVCloseNoSave(WjVindo(w), 0, 0);

    w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BUSHOUZI, "9", nullptr);
    ASSERT_NE(w, nullptr);
    t = Text(w);
    EXPECT_EQ(t.find(group5) != std::string::npos, c.filter == 0) << t; /* 㐱's group */
    size_t total = t.find(c.radical9);
    ASSERT_NE(total, std::string::npos) << t;
    std::string after = t.substr(total + strlen(c.radical9));
    std::string nav = t.substr(0, t.find('\n') + 1);
    if (c.filter != 0) {
      EXPECT_EQ(after, "\n" + named + "\n" + nav) << t;
    } else {
      std::string rare = "\n" + named + "\n" + nav + "Rare characters under this radical, by Unicode block:\n" +
                         "CJK Extension A: " + Utf8Run(0x3430, 0x34AA) + " (123)\nCJK Extension B: " +
                         Utf8Run(0x201A2, 0x201A2);
      EXPECT_EQ(after.substr(0, rare.size()), rare) << after.substr(0, 2000);
      /* C, D and E follow, each with its count, and the navigation line again */
      size_t c = after.find("\nCJK Extension C: "), d = after.find("\nCJK Extension D: "),
             e = after.find("\nCJK Extension E: " + Utf8Run(0x2B885, 0x2B885));
      EXPECT_TRUE(c != std::string::npos && d > c && e > d && e != std::string::npos) << after;
      ASSERT_GT(after.size(), nav.size() + 2);
      EXPECT_EQ(after.substr(after.size() - nav.size() - 2), ")\n" + nav);
    }
    VVCloseNoSave(WjVindo(w), 0, 0);
  }
}

TEST_F(RadicalPagesTest, RadicalsByNumberCycleThirteenColours)
{
  CfgOptionRadicalsAreColorful(MV_SET_TRUE);
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BUSHOU_NUM, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(WjTitle(w), "Radicals by Number 1-214");
  std::string t = Text(w);
  EXPECT_NE(t.find("(1): <wow cmd='bs 1' value='1\xE2\xBC\x80' color='maroon'>"), std::string::npos) << t;
  EXPECT_NE(t.find("(14): <wow cmd='bs 209' value='209\xE2\xBF\x90' color='maroon'>"), std::string::npos) << t;
  EXPECT_NE(t.find("(17): <wow cmd='bs 214' value='214\xE2\xBF\x95' color='lime'>"), std::string::npos) << t;
  BushouNumToggleColor(w);
  EXPECT_FALSE(CfgOptionRadicalsAreColorful(MV_ASK));
  EXPECT_EQ(Text(w).find("color="), std::string::npos);
}
