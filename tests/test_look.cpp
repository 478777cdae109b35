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
