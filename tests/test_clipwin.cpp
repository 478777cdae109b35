/*
** Tests of the clipboard window: opening it from the menu, following other
** programs' text (the headless back end plays "another program") and
** Mirvak's own copies, opening by itself when watching, letting go of a
** closed or edited window, and telling a changed desktop clipboard apart.
*/
#include "windows_testutil.h"

#include "base/ch_sys.h"
#include "app/ch_cfgwin.h"
#include "app/ch_menu.h"
#include "shell/ch_mainwin.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_text.h"

#include <string>

namespace {

class ClipWindowTest : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    SetMirvakClipboardFormatAndDisableUnicode(FF_UTF8, 0);
    CfgOptionWatchClipboard(MV_SET_FALSE);
    CfgOptionWatchMirvakClipboard(MV_SET_FALSE);
    CfgOptionAutoPasteNewWindow(MV_SET_FALSE);
  }
  void TearDown() override
  {
    CfgOptionWatchClipboard(MV_SET_FALSE);
    CfgOptionWatchMirvakClipboard(MV_SET_FALSE);
    StopWatchingClipboard();
    QiangResetForTests();
    ClipFinish();
    WindowsTest::TearDown();
  }
  /* Another program puts text on the desktop's clipboard. */
  static void Foreign(const std::string &text)
  {
    PlatClipItem item = {"UTF8_STRING", text.data(), text.size()};
    plat_headless_clipboard_foreign(&item, 1);
    ClipboardMayNeedRefreshing(MV_SET_TRUE);
  }
  static std::string Clip()
  {
    Twxt *t = ClipGetText();
    std::string s((size_t)TwxtNBytes(t) + 1, '\0');
    TwxtSeekStart(t);
    s.resize((size_t)TwxtRead(t, s.data(), TwxtNBytes(t), TwxtNBytes(t) + 1));
    return s;
  }
  /* The clipboard window's document, or null. */
  static Wenjian *Watching()
  {
    for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
      if (IsWatchingWenjian(VVWenjian(v))) return VVWenjian(v);
    return nullptr;
  }
  static void Copy(Wenjian *w, WjPos a, WjPos b)
  {
    WjSetHighlightRange(w, a, b);
    ASSERT_EQ(ClipCopy(WjText(w), 0, 0), MV_OK);
  }
};

TEST_F(ClipWindowTest, MenuOpensItWaitingThenOtherProgramsTextFillsIt)
{
  Vindo *doc = Open(0, "a document\n");
  Foreign("first");
  DoMenuCommand(nullptr, 124);
  Wenjian *w = Watching();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(VVCurrent(), WjVindo(w));
  EXPECT_STREQ(WjTitle(w), "Clipboard (from other applications)");
  EXPECT_EQ(DocText(w), "(waiting for new clipboard text)");
  EXPECT_FALSE(WjHasUnsavedChanges(w, MV_ASK));

  /* opened again: the same window, made current again */
  VVSetCurrent(doc);
  int count = VVCount(q);
  OpenClipboardWindow();
  EXPECT_EQ(VVCount(q), count);
  EXPECT_EQ(Watching(), w);
  EXPECT_EQ(VVCurrent(), WjVindo(w));

  /* the timer sees another program's new text; an unchanged clipboard is
  ** not read into the window again */
  VVSetCurrent(doc);
  Foreign("second text");
  WatchOSClipboardWhileIdle();
  EXPECT_EQ(DocText(w), "second text");
  EXPECT_EQ(VVCurrent(), doc); /* the window that was current stays current */
  WjAppendStr(w, "!");
  WatchOSClipboardWhileIdle();
  EXPECT_EQ(DocText(w), "second text!");
  Foreign("second text"); /* handed over again, same text: no change */
  WatchOSClipboardWhileIdle();
  EXPECT_EQ(DocText(w), "second text!");
  Foreign("");             /* emptied: kept as it was */
  WatchOSClipboardWhileIdle();
  EXPECT_EQ(DocText(w), "second text!");
}

TEST_F(ClipWindowTest, WithNothingOnTheClipboardTheWindowIsEmpty)
{
  OpenClipboardWindow();
  Wenjian *w = Watching();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DocText(w), "");
}

TEST_F(ClipWindowTest, FollowsOwnCopiesButNotCopiesFromItself)
{
  CfgOptionWatchMirvakClipboard(MV_SET_TRUE);
  Vindo *doc = Open(0, "abc xyz\n");
  Wenjian *d = VVWenjian(doc);
  Copy(d, 0, 3);
  EXPECT_EQ(Watching(), nullptr); /* "watch the clipboard" is off: nothing opens */
  OpenClipboardWindow();
  Wenjian *w = Watching();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(WjTitle(w), "Clipboard");
  EXPECT_EQ(DocText(w), "abc"); /* following own copies, the text itself shows */

  Copy(d, 4, 7);
  EXPECT_EQ(DocText(w), "xyz");
  /* filling the window leaves the copy's undo alone: undoing it brings back
  ** what the clipboard held before */
  ASSERT_EQ(ClipUndoCopy(), MV_OK);
  EXPECT_EQ(Clip(), "abc");

  /* a copy out of the clipboard window itself does not refill it */
  WjAppendStr(w, " more");
  Copy(w, 0, 1);
  EXPECT_EQ(Clip(), "x");
  EXPECT_EQ(DocText(w), "xyz more");

  /* the title follows the option, switched in the Advanced Options window
  ** (the option's box is its thirteenth) */
  Wenjian *options = WjTemp();
  DoAdvOptCommand(options, "12");
  WjFree(options);
  EXPECT_FALSE(CfgOptionWatchMirvakClipboard(MV_ASK));
  EXPECT_STREQ(WjTitle(w), "Clipboard (from other applications)");
  EXPECT_EQ(DocText(w), "xyz more");
  Copy(d, 0, 3); /* no longer followed */
  EXPECT_EQ(DocText(w), "xyz more");
}

TEST_F(ClipWindowTest, WatchingOpensItBelowTheCurrentWindow)
{
  Vindo *doc = Open(0, "text\n");
  Foreign("from elsewhere");
  WatchOSClipboardWhileIdle();
  EXPECT_EQ(Watching(), nullptr); /* the option is off */
  RetitleClipboardWindow();
  EXPECT_EQ(Watching(), nullptr);

  CfgOptionWatchClipboard(MV_SET_TRUE);
  Foreign("from elsewhere, again");
  WatchOSClipboardWhileIdle();
  Wenjian *w = Watching();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DocText(w), "from elsewhere, again");
  EXPECT_EQ(VVCurrent(), doc);
  ASSERT_EQ(VVQiang(WjVindo(w)), VVQiang(doc));
  EXPECT_GE(VVTitlebarRow(WjVindo(w)), VVTitlebarRow(doc) + 3);
}

TEST_F(ClipWindowTest, AtStartUpItOpensOnlyWhenWatchingAndTheClipboardHoldsText)
{
  CheckIfNeedToOpenClipboardWatcherAtStartup();
  EXPECT_EQ(Watching(), nullptr);
  Foreign("on the clipboard at start");
  CheckIfNeedToOpenClipboardWatcherAtStartup();
  EXPECT_EQ(Watching(), nullptr); /* not watching */
  CfgOptionWatchClipboard(MV_SET_TRUE);
  Foreign("on the clipboard at start");
  CheckIfNeedToOpenClipboardWatcherAtStartup();
  ASSERT_NE(Watching(), nullptr);
  EXPECT_EQ(DocText(Watching()), "on the clipboard at start");
  EXPECT_EQ(VVCurrent(), WjVindo(Watching())); /* nothing else was current */
}

TEST_F(ClipWindowTest, ClosedOrEditedWindowIsLetGo)
{
  OpenClipboardWindow();
  Wenjian *w = Watching();
  ASSERT_NE(w, nullptr);
  VVCloseNoSave(WjVindo(w), 0, 0);
  EXPECT_EQ(Watching(), nullptr);
  Foreign("after closing");
  WatchOSClipboardWhileIdle(); /* nothing is watched and the option is off */
  EXPECT_EQ(Watching(), nullptr);

  OpenClipboardWindow();
  w = Watching();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DocText(w), "(waiting for new clipboard text)");
  ASSERT_EQ(EnableEditing(w), MV_OK);
  EXPECT_FALSE(IsWatchingWenjian(w));
  EXPECT_STREQ(WjTitle(w), UntitledName());
  Foreign("not into the edited window");
  WatchOSClipboardWhileIdle();
  EXPECT_EQ(DocText(w), "(waiting for new clipboard text)");
}

TEST_F(ClipWindowTest, DesktopClipboardChanges)
{
  Vindo *doc = Open(0, "ours\n");
  Copy(VVWenjian(doc), 0, 4);
  EXPECT_FALSE(OSClipboardHasChanged(0)); /* our own text is on it */
  const struct {
    const char *before, *after;
    MVBool changed, cjkChanged;
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "abcd", 1, 0},        /* longer */
      {"abc", "abd", 1, 0},         /* same length, another letter */
      {"a\xE4\xB8\xAD", "a\xE6\x96\x87", 1, 1}, /* 中 to 文 */
      {"abc", "", 0, 0},            /* an empty reading is no change */
  };
  for (auto &c : cases)
    for (MVBool cjkOnly : {0, 1}) {
      Foreign(c.before);
      ClipFromOS();
      Foreign(c.after);
      EXPECT_EQ(OSClipboardHasChanged(cjkOnly), cjkOnly ? c.cjkChanged : c.changed)
          << c.before << " -> " << c.after << " cjk only " << (int)cjkOnly;
    }
  /* only the first 1,000 bytes are compared */
  std::string a(1200, 'x'), b = a;
  b[1100] = 'y';
  Foreign(a);
  ClipFromOS();
  Foreign(b);
  EXPECT_FALSE(OSClipboardHasChanged(0));
  b[999] = 'y';
  Foreign(b);
  EXPECT_TRUE(OSClipboardHasChanged(0));
}

} /* namespace */
