/*
** Tests of looking up the selection: stacks, hide switches, web addresses and
** links to anchors of the same document.
*/
#include <gtest/gtest.h>

#include <string>

#include "shell/ch_event.h"
#include "shell/ch_look.h"
#include "text/ch_file.h"
#include "text/ch_link.h"
#include "windows_testutil.h"

namespace {

TEST(LookStacks, HanziAreLookedUpWithoutTheirPinyin)
{
  const struct {
    const char *text, *want;
    MVBool clone;
  } cases[] = {
    {"{\xE4\xB8\xAD|zh\xC5\x8Dng}", "\xE4\xB8\xAD", 0},
    {"{\xE4\xB8\xAD|zh\xC5\x8Dng}{\xE5\x9B\xBD|gu\xC3\xB3}", "\xE4\xB8\xAD\xE5\x9B\xBD", 0},
    {"{\xE4\xB8\xAD\xE5\x9B\xBD|zh\xC5\x8Dnggu\xC3\xB3}", "", 1}, /* not a word the index knows here */
    {"{\xE4\xB8\xAD}", "{\xE4\xB8\xAD}", 0},                      /* no "|": as it is */
    {"{a}b|c", "{a}b|c", 0},                                       /* "}" before "|" */
  };
  for (auto &c : cases) {
    MVBool clone = 9;
    EXPECT_EQ(StacksToLookupText(c.text, &clone), c.want) << c.text;
    EXPECT_EQ(clone, c.clone) << c.text;
  }
}

class LookTest : public WindowsTest {
protected:
  MirvakEvent e;
  void Select(Vindo *v, WjPos a, WjPos b)
  {
    VVSetCurrent(v);
    WjSetHighlightRange(VVWenjian(v), a, b);
  }
  static std::string All(Wenjian *d) { return DocText(d); }
};

TEST_F(LookTest, HideSwitchTurnsBothWays)
{
  InitializeMirvakEvent(&e);
  Vindo *v = Open(0, "x <hide0>secret</hide0> y\n");
  ASSERT_NE(v, nullptr);
  Select(v, 2, 9);
  LookupSelection(&e);
  EXPECT_EQ(All(VVWenjian(v)), "x <hide1>secret</hide0> y\n");
  Select(v, 2, 9);
  LookupSelection(&e);
  EXPECT_EQ(All(VVWenjian(v)), "x <hide0>secret</hide0> y\n");
}

TEST_F(LookTest, SelectedAddressLaunchesUnlessAfterHanzi)
{
  InitializeMirvakEvent(&e);
  Vindo *v = Open(0, "see http://x.org/ and \xE4\xB8\xAD http://x.org/\n");
  int n = plat_headless_launches(nullptr, 0);
  Select(v, 4, 17);
  LookupSelection(&e);
  char last[100];
  EXPECT_EQ(plat_headless_launches(last, sizeof last), n + 1);
  EXPECT_STREQ(last, "http://x.org/");
  Select(v, 22, 39); /* begins with a CJK character: looked up, not launched */
  LookupSelection(&e);
  EXPECT_EQ(plat_headless_launches(nullptr, 0), n + 1);
}

TEST_F(LookTest, AnchorLinksSearchTheDocumentByMode)
{
  std::string text;
  for (int i = 0; i < 40; i++) text += "line " + std::to_string(i) + "\n";
  WjPos zhong = (WjPos)text.size();
  text += "Zhong is here\n<a name='end'>last\n";
  Vindo *v = Open(0, text.c_str());
  Wenjian *w = VVWenjian(v);
  OpenFileHREF(nullptr, w, 0, "<a href='#Zhong' mode='1'>");
  EXPECT_EQ(LAGet(w, 0), zhong);
  WjGoToTop(w);
  LAGoRow(w, 0, 0);
  OpenFileHREF(nullptr, w, 0, "<a href='#end'>");
  EXPECT_EQ(LAGet(w, 0), zhong + 14);
  /* a missing anchor warns and leaves the window where it was */
  WjGoToTop(w);
  LAGoRow(w, 0, 0);
  OpenFileHREF(nullptr, w, 0, "<a href='#Nowhere' mode='1'>");
  EXPECT_EQ(LAGet(w, 0), 0);
  EXPECT_EQ(SayIfSorry(), 1);
}

} /* namespace */

/* ---- Pronouncing -------------------------------------------------------------------------------- */

#include "dict/ch_pin.h"
#include "shell/ch_do.h"
#include "shell/ch_tool.h"
#include "mvtest.h"
#include "plat_test.h"

#include <sys/stat.h>

namespace {

/* The speech engine is looked for on a PATH of the test's own: a stand-in
** "espeak-ng" there (the headless back end only records what it would run),
** or nothing at all. */
class SpeechTest : public LookTest {
protected:
  std::string oldPath;
  void SetUp() override
  {
    LookTest::SetUp();
    oldPath = getenv("PATH") ? getenv("PATH") : "";
    std::string bin = dir + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    MvTestWriteFile(bin + "/espeak-ng", "#!/bin/sh\n");
    ASSERT_EQ(chmod((bin + "/espeak-ng").c_str(), 0755), 0);
    setenv("PATH", bin.c_str(), 1);
    InitializeMirvakEvent(&e);
  }
  void TearDown() override
  {
    StopPronouncingString();
    setenv("PATH", oldPath.c_str(), 1);
    LookTest::TearDown();
  }
  static std::string LastChild()
  {
    char last[300];
    plat_headless_children(last, sizeof last);
    return last;
  }
};

} // namespace

/* The mouth tool pronounces the selection instead of looking it up: the
** popup steps through the syllables and the engine is asked to say them,
** tone changes included. The speech outlives the popup's last syllable;
** Esc silences it. */
TEST_F(SpeechTest, MouthToolSpeaksTheSyllablesTheSequenceShows)
{
  Vindo *v = Open(0, "h\xC4\x9Bn h\xC7\x8Eo le\n");
  int windows = 0;
  for (Vindo *w = VVFirstGlobal(); w; w = VVNextGlobal(w)) windows++;
  int children = plat_headless_children(nullptr, 0), stopped = plat_headless_children_stopped();
  Select(v, 0, 12);
  FinishMouseInText(&e, TOOLBAR_MOUTH);
  EXPECT_STREQ(PronunciationShown(), "h\xC3\xA9n");
  ASSERT_EQ(plat_headless_children(nullptr, 0), children + 1);
  EXPECT_EQ(LastChild(), "espeak-ng\n-b\n1\n-v\ncmn-latn-pinyin\n-s\n240\n--\nhen2 hao3 le5");
  int after = 0;
  for (Vindo *w = VVFirstGlobal(); w; w = VVNextGlobal(w)) after++;
  EXPECT_EQ(after, windows); /* nothing was looked up */
  for (int tick = 0; tick < 3; tick++) ContinuePronouncingString();
  EXPECT_EQ(PronunciationEntries(nullptr, nullptr), nullptr);
  EXPECT_EQ(plat_headless_children_stopped(), stopped);
  ASSERT_EQ(DoGlobal(&e, 27), MV_OK); /* Esc */
  EXPECT_EQ(plat_headless_children_stopped(), stopped + 1);

  /* the Pronounce command takes the same way; a stack says its pinyin */
  Vindo *s = Open(0, "{\xE8\xA1\x8C|h\xC3\xA1ng}\n");
  Select(s, 0, 11);
  LookupOrPronounceSelection(&e, 1);
  EXPECT_EQ(LastChild().substr(LastChild().rfind('\n') + 1), "hang2");
  PronounceString(&e, "n\xC7\x9A l\xC3\xBC\xCC\x80 \xC5\x84g"); /* nǚ lǜ ńg: ü as v, a syllabic nasal */
  EXPECT_EQ(LastChild().substr(LastChild().rfind('\n') + 1), "nv3 lv4 ng2");
  PronounceString(&e, "ni hao"); /* a new sequence silences the one before */
  EXPECT_EQ(plat_headless_children_stopped(), stopped + 3);
}

/* Without an engine the popup still shows the syllables, and the user is
** told once. */
TEST_F(SpeechTest, MissingEngineIsSaidOnce)
{
  setenv("PATH", (dir + "/M4DB").c_str(), 1);
  int children = plat_headless_children(nullptr, 0);
  PronounceString(&e, "ni hao");
  EXPECT_STREQ(PronunciationShown(), "ni");
  EXPECT_EQ(plat_headless_children(nullptr, 0), children);
  EXPECT_NE(MvTestNextReport().find("No speech engine is installed"), std::string::npos);
  PronounceString(&e, "ni hao");
  EXPECT_EQ(MvTestNextReport(), "");
}
