/*
** Tests of the clipboard: copying with and without codes, cut, paste and
** their undo, and the exchange with the desktop's clipboard through the
** headless back end (which lets a test play "another program").
*/
#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <string>
#include <sys/stat.h>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "text/ch_clip.h"
#include "text/ch_text.h"

namespace {

class ClipTest : public ::testing::Test {
protected:
  std::string dir;
  Twxt *t = nullptr;
  void SetUp() override
  {
    dir = MvTestDir(std::string("clip-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_PATH | CORE_FRESH | CORE_STORE), MV_OK);
    t = TwxtNew();
    SetMirvakClipboardFormatAndDisableUnicode(FF_UTF8, 0);
  }
  void TearDown() override
  {
    TwxtFree(t);
    ClipFinish();
    FFFinish();
    CfgOptionRtfClipboard(MV_SET_FALSE);
    BlwckFinish();
    plat_shutdown();
  }
  static std::string All(Twxt *x)
  {
    std::string s((size_t)TwxtNBytes(x) + 1, '\0');
    TwxtSeekStart(x);
    s.resize((size_t)TwxtRead(x, s.data(), TwxtNBytes(x), TwxtNBytes(x) + 1));
    return s;
  }
  void SetText(const std::string &s, WjPos a, WjPos b)
  {
    TwxtWipe(t);
    TwxtAppend(t, s.data(), (WjPos)s.size());
    TwxtSetHighlightRange(t, a, b);
  }
  static std::string Target(const char *target)
  {
    char *data = nullptr;
    size_t len = 0;
    if (plat_clipboard_get(target, &data, &len) != MV_OK) return "(none)";
    std::string s(data, len);
    free(data);
    return s;
  }
  static void Foreign(const char *target, const std::string &bytes, size_t len = std::string::npos)
  {
    PlatClipItem item = {target, bytes.data(), len == std::string::npos ? bytes.size() : len};
    plat_headless_clipboard_foreign(&item, 1);
    ClipboardMayNeedRefreshing(MV_SET_TRUE);
  }
};

TEST_F(ClipTest, CopyLeavesOutCodesUnlessKept)
{
  CfgOptionWarnIfCopyingRemovedCodes(MV_SET_TRUE);
  const struct {
    const char *text;
    MVBool wow, other;
    const char *want;
    int warnings;
  } cases[] = {
    {"<b>x</b><wow value='OK' cmd='f a'/>y", 0, 0, "xOKy", 1},
    {"<b>x</b><wow value='OK'/>y", 1, 0, "x<wow value='OK'/>y", 1},
    {"<b>x</b><wow value='OK'/>y", 0, 1, "<b>x</b>OKy", 1},
    {"<b>x</b><wow value='OK'/>y", 1, 1, "<b>x</b><wow value='OK'/>y", 0},
    {"a< b", 0, 0, "a< b", 0},
    {"<5", 0, 0, "<5", 0},
    {"<-x", 0, 0, "<-x", 0},
    {"<b", 0, 0, "<b", 0},     /* no end: text */
    {"x<b y", 0, 0, "x<b y", 0}, /* no '>' at all */
    /* a name the markup does not know is text, shown and copied; its
    ** closing tag is hidden like every closing tag, and left out */
    {"<Z\xC3\xACji\xC3\xA9sh\xC3\xB9> k\xC4\x9By\xC7\x90 <file>", 0, 0,
     "<Z\xC3\xACji\xC3\xA9sh\xC3\xB9> k\xC4\x9By\xC7\x90 <file>", 0},
    {"<zz>a</zz><i>b</i>", 0, 0, "<zz>ab", 1},
    {"<zz a='>'>", 0, 0, "<zz a='>'>", 0},
  };
  for (auto &c : cases) {
    SetText(c.text, 0, (WjPos)strlen(c.text));
    ASSERT_EQ(ClipCopy(t, c.wow, c.other), MV_OK) << c.text;
    EXPECT_EQ(All(ClipGetText()), c.want) << c.text;
    EXPECT_EQ(All(t), c.text);
    int n = 0;
    while (SayIfSorry()) n++;
    EXPECT_EQ(n, c.warnings) << c.text;
  }
  SetText("abc", 1, 1);
  EXPECT_EQ(ClipCopy(t, 0, 0), MV_NOT_OK);
}

TEST_F(ClipTest, DesktopGetsUnicodeAndNarrowText)
{
  ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", dir + "/M4DB"}).exitCode, 0);
  FFInitialize();
  const struct {
    MirvakFileFormat ff;
    const char *text, *target, *narrow;
  } cases[] = {
    {FF_GB, "\xE4\xB8\xAD", "text/plain;charset=GB18030", "\xD6\xD0"},
    {FF_BIG5, "\xE4\xB8\xAD", "text/plain;charset=Big5", "\xA4\xA4"},
    {FF_LATIN1, "\xC3\xA9", "text/plain;charset=ISO-8859-1", "[U+00E9]"},
    {FF_UTF8, "a\nb", "text/plain;charset=UTF-8", "a\nb"},
  };
  for (auto &c : cases) {
    SetMirvakClipboardFormat(c.ff);
    SetText(c.text, 0, (WjPos)strlen(c.text));
    ASSERT_EQ(ClipCopy(t, 1, 1), MV_OK);
    EXPECT_TRUE(plat_clipboard_owned());
    EXPECT_EQ(Target("UTF8_STRING"), c.text);
    EXPECT_EQ(Target(c.target), c.narrow) << c.target;
    EXPECT_EQ(plat_clipboard_targets(nullptr, 0), 2);
  }
  /* UTF-16 on the list: no narrow text; Unicode off too: nothing at all */
  SetMirvakClipboardFormat(FF_UNI_BIG);
  SetText("q", 0, 1);
  ClipCopy(t, 1, 1);
  EXPECT_EQ(plat_clipboard_targets(nullptr, 0), 1);
  SetMirvakClipboardDisableUnicode(1);
  u32 serial = plat_clipboard_serial();
  ClipCopy(t, 1, 1);
  EXPECT_EQ(plat_clipboard_serial(), serial);
}

TEST_F(ClipTest, PasteCutAndTheirUndo)
{
  SetText("X", 0, 1);
  ASSERT_EQ(ClipCopy(t, 1, 1), MV_OK);
  SetText("hello world", 6, 11);
  ASSERT_EQ(ClipPaste(t), MV_OK);
  EXPECT_EQ(All(t), "hello X");
  EXPECT_EQ(ClipLastKind(), 3);
  ASSERT_EQ(ClipUndoPaste(t), MV_OK);
  EXPECT_EQ(All(t), "hello world");
  WjPos a, b;
  TwxtGetHighlightRange(t, &a, &b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 11);

  ASSERT_EQ(ClipCut(t), MV_OK);
  EXPECT_EQ(All(t), "hello ");
  EXPECT_EQ(All(ClipGetText()), "world");
  EXPECT_EQ(Target("UTF8_STRING"), "world");
  ASSERT_EQ(ClipUndoCut(t), MV_OK);
  EXPECT_EQ(All(t), "hello world");
  EXPECT_EQ(All(ClipGetText()), "X"); /* the clipboard as it was before the cut */
  EXPECT_EQ(Target("UTF8_STRING"), "X");

  TwxtWipe(ClipGetText());
  ClipboardMayNeedRefreshing(MV_SET_FALSE);
  EXPECT_EQ(ClipPaste(t), MV_NOT_OK);
}

/* When the block store cannot grow (a full disk; here a cap on the size of
** the files the test process writes, set in a child process just above what
** the store holds), a copy, a cut, a paste of another program's text and a
** paste of our own either do the whole of it or say so and change nothing
** half: the document stays as it was and the desktop gets no cut-short
** copy. */
TEST_F(ClipTest, ANoRoomFailureIsSaidAndChangesNothingHalf)
{
  std::string big;
  for (int i = 0; i < 4000; i++) big += "line " + std::to_string(i) + " of a long text\n";
  const std::string doc = "hello world";
  struct Case {
    const char *what;
    std::function<void()> setUp;
    std::function<MVStatus()> step;
    std::string before, after; /* the document */
  } cases[] = {
      {"copy", [&] { SetText(big, 0, (WjPos)big.size()); }, [&] { return ClipCopy(t, 1, 1); }, big, big},
      {"cut", [&] { SetText(big, 0, (WjPos)big.size()); }, [&] { return ClipCut(t); }, big, ""},
      {"paste from another program",
       [&] {
         SetText(doc, 6, 11);
         Foreign("UTF8_STRING", big);
       },
       [&] { return ClipPaste(t); }, doc, "hello " + big},
      {"paste of our own",
       [&] {
         SetText(big, 0, (WjPos)big.size());
         ClipCopy(t, 1, 1);
         SetText(doc + big, 6, 11); /* the store keeps as many blocks as before: the paste must grow it */
       },
       [&] { return ClipPaste(t); }, doc + big, "hello " + big + big},
  };
  for (const Case &c : cases) {
    for (int room = 0; room <= 6; room += 3) { /* blocks the store may still grow by */
      SCOPED_TRACE(std::string(c.what) + ", room for " + std::to_string(room) + " blocks");
      auto run = [&] {
        SetText("before", 0, 6);
        if (ClipCopy(t, 1, 1) != MV_OK) return 9;
        c.setUp();
        /* the store's own blocks, not the file's size: the test's children share the file */
        struct rlimit lim = {((rlim_t)BlwckHighBlock() + (rlim_t)room) * BLWCK_SIZE, RLIM_INFINITY};
        signal(SIGXFSZ, SIG_IGN); /* a write past the cap fails instead of ending the process */
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 9;
        MVStatus st = c.step();
        std::string desktop = Target("UTF8_STRING"), said = MvTestNextReport();
        if (desktop != "before" && desktop != big) fprintf(stderr, "the desktop got %zu bytes\n", desktop.size());
        else if (st == MV_OK && (All(t) != c.after || All(ClipGetText()) != big))
          fprintf(stderr, "done, but the document has %zu bytes, the clipboard %zu\n", All(t).size(),
                  All(ClipGetText()).size());
        else if (st != MV_OK && said.find("Not enough room on disk") == std::string::npos)
          fprintf(stderr, "failed, saying \"%s\"\n", said.c_str());
        else if (st != MV_OK && All(t) != c.before)
          fprintf(stderr, "failed, the document changed to %zu bytes\n", All(t).size());
        else
          return 0;
        return 1;
      };
      EXPECT_EXIT({ fflush(nullptr); _exit(run()); }, ::testing::ExitedWithCode(0), "");
    }
  }
}

TEST_F(ClipTest, ReadsOtherProgramsTextByItsLength)
{
  /* our own copy is not read back */
  SetText("mine", 0, 4);
  ClipCopy(t, 1, 1);
  ClipboardMayNeedRefreshing(MV_SET_TRUE);
  EXPECT_EQ(ClipSize(), 4);
  EXPECT_EQ(All(ClipGetText()), "mine");

  CfgOptionReplaceNoncharacters(MV_SET_TRUE);
  const struct {
    std::string bytes;
    size_t len;
    const char *want;
  } cases[] = {
    {"a\r\nb", std::string::npos, "a\nb"},
    {"abcdef", 3, "abc"},                                  /* never past the length */
    {"x\xC3", std::string::npos, "x\xEF\xBF\xBD"},          /* cut short */
    {"\xED\xA0\x80!", std::string::npos, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"}, /* a surrogate's bytes */
    {"\xEF\xBF\xBE", std::string::npos, "\xEF\xBF\xBD"},   /* a noncharacter */
    {"p\xE2\x80\xA8q", std::string::npos, "p\nq"},          /* line separator */
  };
  for (auto &c : cases) {
    Foreign("UTF8_STRING", c.bytes, c.len);
    EXPECT_FALSE(plat_clipboard_owned());
    ClipFromOS();
    EXPECT_EQ(All(ClipGetText()), c.want) << c.bytes;
  }
  /* narrow text in the clipboard format, its [U+...] texts read back */
  SetMirvakClipboardFormat(FF_LATIN1);
  Foreign("text/plain;charset=ISO-8859-1", "caf\xE9 [U+4E2D]");
  ClipFromOS();
  EXPECT_EQ(All(ClipGetText()), "caf\xC3\xA9 \xE4\xB8\xAD");
  /* no narrow text is taken for UTF-16, and what is not offered is not read */
  SetMirvakClipboardFormatAndDisableUnicode(FF_UNI_BIG, 1);
  Foreign("text/plain;charset=ISO-8859-1", "zz");
  ClipFromOS();
  EXPECT_EQ(All(ClipGetText()), "caf\xC3\xA9 \xE4\xB8\xAD");
}

TEST_F(ClipTest, RichTextFromAnotherProgramPastesTagged)
{
  CfgOptionRtfClipboard(MV_SET_TRUE);
  PlatClipItem items[2] = {{"UTF8_STRING", "plain", 5}, {"text/rtf", "{\\rtf1 {\\b bold}\\par next}", 25}};
  plat_headless_clipboard_foreign(items, 2);
  ClipboardMayNeedRefreshing(MV_SET_TRUE);
  SetText("", 0, 0);
  ASSERT_EQ(ClipPaste(t), MV_OK);
  EXPECT_EQ(All(t), "<b>bold</b>\n\nnext");
  CfgOptionRtfClipboard(MV_SET_FALSE);
  ClipboardMayNeedRefreshing(MV_SET_TRUE);
  EXPECT_EQ(ClipSize(), 5);
}

} /* namespace */
