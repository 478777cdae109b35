/* The conversion bar on a real X display: a page of phrase candidates
** reaches the screen as the bar drew it, and its picture is kept as
** cnvrt-phrase-page.png in the test's folder (MIRVAK_SHOT_DIR, when set,
** receives a copy). On a desktop with a window manager (openbox), driven as
** the user drives it (xdotool types and moves the pointer): a sentence typed
** in pinyin converts word by word, keys typed faster than the window
** manager moves the focus go where they would go at once, and the pane
** glosses the candidate under the pointer. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "base/ch_zinum.h"
#include "cnvrt_testutil.h"
#include "convert/ch_cnvrt_int.h"
#include "dict/ch_inslook.h"
#include "draw/ch_color.h"
#include "draw/ch_font.h"
#include "gtk_testutil.h"
#include "plat_int.h"
#include "shell/ch_event.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_mov.h"
#include "text/ch_undo.h"
#include "x11_testutil.h"
#include <gdk/gdkx.h> /* after the program's headers: Xlib's macros would clash with their names */
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

class CnvrtGtk : public Cnvrt {
protected:
  MVBool WantHeadless() override { return 0; }
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    unsetenv("MIRVAK_PLATFORM");
    Cnvrt::SetUp();
  }
};

TEST_F(CnvrtGtk, APhrasePageReachesTheScreen)
{
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  const char *gentium = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  const char *uming = "/usr/share/fonts/truetype/arphic/uming.ttc";
  if (access(gentium, R_OK) == 0) OpenMirvakFT(&pyFTInfo, gentium, 0, 1);
  if (access(uming, R_OK) == 0) OpenMirvakFTFamily(&hzFTInfo, uming, "AR PL UMing TW", 0);
  BuildDictionary();
  ASSERT_EQ(Convert("shiyan"), CVT_BAR_OPEN);
  PlatWindow *bar = CvtWindow();
  ASSERT_NE(bar, nullptr);
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(bar, 0, 0, nullptr);
  ASSERT_NE(shot, nullptr) << "the bar never showed its surface";
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 610);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 74);
  /* the room right of the last phrase button shows the button face */
  EXPECT_EQ(PixbufPixel(shot, 480, 72), plat_rgb_from_colorref(ButtonFaceColor()[0]));
  std::string path = dir + "/cnvrt-phrase-page.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
  if (const char *keep = getenv("MIRVAK_SHOT_DIR")) {
    std::string copy = std::string(keep) + "/cnvrt-phrase-page.png";
    gdk_pixbuf_save(shot, copy.c_str(), "png", nullptr, nullptr);
  }
  g_object_unref(shot);
  /* Right moves to the second phrase; the text follows */
  std::string first = c.Text();
  EXPECT_EQ(CvtDealWithKey(MV_KEY(703)), CVT_BAR_OPEN);
  EXPECT_NE(c.Text(), first);
  EXPECT_EQ(CvtDealWithKey(13), CVT_DONE);
}

/* The program's loop runs as it would while xdotool, a process of its own,
** gives the X server the user's keys and pointer. */
class CnvrtOnDesktop : public CnvrtGtk {
protected:
  Display *dpy = nullptr;
  pid_t wm = -1;
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    if (system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openbox";
    dpy = OpenDisplayWhenReady(getenv("DISPLAY"));
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
    wm = StartOpenbox(dpy, MvTestDir("cnvrt-openbox") + "/openbox.log");
    ASSERT_GT(wm, 0) << "openbox did not take the screen";
    CnvrtGtk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    BuildDictionaryFrom(LearnerDictionary());
    UndoResetForTests();
    UndoInitialize();
    MovInitialize();
    ShowChangeInstantLookup(MV_SET_TRUE);
    InstantLookupIsInhibited(MV_SET_FALSE);
  }
  void TearDown() override
  {
    CnvrtGtk::TearDown();
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
    if (dpy) XCloseDisplay(dpy);
  }
  static bool Xdo(const std::string &args) { return system(("xdotool " + args).c_str()) == 0; }
  /* An empty editable document in a window at the top, painted. */
  Wenjian *EditableDocument()
  {
    Vindo *v = Open(RowZero(), "");
    if (v == nullptr) return nullptr;
    Wenjian *w = VVWenjian(v);
    UUChangeNum(w, UU_FILE);
    WjEditingIsEnabled(w, MV_SET_TRUE);
    Paint();
    return w;
  }
  static std::string Xid(PlatWindow *win)
  {
    return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(plat_gtk_parent_window(win)))));
  }
};

/* Typed into a document, Ctrl+T, Enter in the bar, and Ctrl+T again while
** pinyin follows the insertion point: each press converts the rest of the
** sentence as a phrase. The bar takes the keys while it is open and hands
** them back to the main window when it closes. Steps are the text with "|"
** at the insertion point. */
TEST_F(CnvrtOnDesktop, ASentenceTypedInPinyinConvertsWordByWord)
{
  Wenjian *w = EditableDocument();
  ASSERT_NE(w, nullptr);
  PlatWindow *main = QiangOSWin(q);
  ASSERT_TRUE(Xdo("windowactivate --sync " + Xid(main) + " type --delay 20 woxihuanxuexi"));
  ASSERT_TRUE(PumpUntil([&] { return DocText(w) == "woxihuanxuexi"; })) << DocText(w);
  std::vector<std::string> steps;
  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(Xdo("key ctrl+t"));
    ASSERT_TRUE(PumpUntil([&] { return ConversionBarIsActive() && plat_active_window() == CvtWindow(); }))
        << "the bar has the keys: " << DocText(w);
    ASSERT_TRUE(Xdo("key Return"));
    ASSERT_TRUE(PumpUntil([&] { return !ConversionBarIsActive() && plat_active_window() == main; }))
        << "the main window has the keys again: " << DocText(w);
    steps.push_back(TextWithCaret(w));
    if (steps.back().back() == '|') break;
  }
  const char *wo = "\xE6\x88\x91", *xihuan = "\xE5\x96\x9C\xE6\xAC\xA2", *xuexi = "\xE5\xAD\xA6\xE4\xB9\xA0";
  EXPECT_EQ(steps, (std::vector<std::string>{std::string(wo) + "|xihuanxuexi", std::string(wo) + xihuan + "|xuexi",
                                             std::string(wo) + xihuan + xuexi + "|"}));
  w->changed = 0;
}

/* Keys typed faster than the window manager moves the focus go where they
** would go at once. A space typed at once after the Return that closes
** the bar, which had the focus, goes into the document, not to the bar's
** frame, where the focus would fall until the manager gives it back. Return
** typed at once after Ctrl+T comes to the main window, which still has the
** focus; it is the bar's: it takes the phrase, and no line break goes into
** the document. Keys are pressed through XTEST, as the X server takes a
** keyboard's: with the manager stopped, a space once the bar has closed;
** then Ctrl+T and Return before the program has read either; then, with the
** manager stopped again, Return once the bar is open. */
TEST_F(CnvrtOnDesktop, KeysTypedWhileTheBarOpensOrClosesGoWhereTheyWouldAtOnce)
{
  Wenjian *w = EditableDocument();
  ASSERT_NE(w, nullptr);
  PlatWindow *main = QiangOSWin(q);
  GtkWindow *top = GTK_WINDOW(plat_gtk_parent_window(main));
  auto press = [&](std::vector<KeySym> keys) {
    for (int down : {True, False})
      for (size_t i = 0; i < keys.size(); i++)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keys[down ? i : keys.size() - 1 - i]), down, CurrentTime);
    XSync(dpy, False); /* the server has given them to the window with the focus */
  };
  /* pinyin typed into the document, which has the focus */
  auto type = [&](const std::string &pinyin) {
    std::string before = DocText(w);
    return PumpUntil([&] { return gtk_window_is_active(top); }) && Xdo("type --delay 20 " + pinyin) &&
           PumpUntil([&] { return DocText(w) == before + pinyin; });
  };
  const std::string wo = "\xE6\x88\x91", xuexi = "\xE5\xAD\xA6\xE4\xB9\xA0", nihao = "\xE4\xBD\xA0\xE5\xA5\xBD";
  ASSERT_TRUE(Xdo("windowactivate --sync " + Xid(main)));
  ASSERT_TRUE(type("wo")) << DocText(w);
  press({XK_Control_L, XK_t});
  /* the server's focus is on the bar, or on the window GTK keeps inside it for the focus */
  ASSERT_TRUE(PumpUntil([&] {
    Window focus = None, root = None, *kids = nullptr;
    int revert = 0;
    unsigned n = 0;
    XGetInputFocus(dpy, &focus, &revert);
    for (int up = 0; up < 2 && focus != None && focus != PointerRoot; up++) {
      if (ConversionBarIsActive() && Xid(CvtWindow()) == std::to_string(focus)) return true;
      if (!XQueryTree(dpy, focus, &root, &focus, &kids, &n)) break;
      if (kids) XFree(kids);
    }
    return false;
  })) << "the bar never had the focus";
  ASSERT_TRUE(StopWindowManager(dpy, wm)); /* the manager moves no focus now */
  press({XK_Return});
  bool closed = PumpUntil([] { return !ConversionBarIsActive(); });
  press({XK_space});
  bool typed = closed && PumpUntil([&] { return DocText(w) == wo + " "; });
  kill(wm, SIGCONT);
  ASSERT_TRUE(closed) << "the bar never closed";
  EXPECT_TRUE(typed) << "a space typed once the bar had closed: " << TextWithCaret(w);

  std::string before = DocText(w);
  ASSERT_TRUE(type("xuexi")) << DocText(w);
  press({XK_Control_L, XK_t});
  press({XK_Return});
  ASSERT_TRUE(PumpUntil([&] { return DocText(w) != before + "xuexi" && !ConversionBarIsActive(); })) << DocText(w);
  EXPECT_EQ(TextWithCaret(w), before + xuexi + "|") << "Ctrl+T and Return before the program read them";

  before = DocText(w);
  ASSERT_TRUE(type("nihao")) << DocText(w);
  ASSERT_TRUE(StopWindowManager(dpy, wm));
  press({XK_Control_L, XK_t});
  bool opened = PumpUntil([] { return ConversionBarIsActive(); });
  press({XK_Return});
  closed = opened && PumpUntil([] { return !ConversionBarIsActive(); });
  kill(wm, SIGCONT);
  ASSERT_TRUE(closed) << (opened ? "the bar never closed" : "the bar never opened");
  EXPECT_EQ(TextWithCaret(w), before + nihao + "|") << "Return while the manager had not moved the focus";
  EXPECT_TRUE(PumpUntil([&] { return plat_active_window() == main && gtk_window_is_active(top); }))
      << "the main window has the keys again";
  w->changed = 0;
}

/* The pointer resting on a candidate of the bar glosses that candidate,
** not the one chosen: the pane follows the pointer over the three
** candidates of hao (好, 号, 濠), the second and third first. */
TEST_F(CnvrtOnDesktop, TheCandidateUnderThePointerIsGlossed)
{
  ASSERT_EQ(Convert("hao"), CVT_BAR_OPEN);
  PlatWindow *bar = CvtWindow();
  ASSERT_NE(bar, nullptr);
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(bar, 0, 0, nullptr);
  ASSERT_NE(shot, nullptr) << "the bar never showed its surface";
  g_object_unref(shot);
  struct Gloss {
    ZiNum zi;
    const char *shows;
  } glosses[] = {{0x597D, "good"}, {0x53F7, "number"}, {0x6FE0, "moat"}};
  ASSERT_EQ(mD->totalCount, 3u);
  MVRect r{};
  ASSERT_EQ(plat_window_get_client_rect(bar, &r), MV_OK);
  for (size_t i : {1, 2, 0}) {
    const Gloss *g = nullptr;
    for (const Gloss &k : glosses)
      if (k.zi == mD->zinArray[i]) g = &k;
    ASSERT_NE(g, nullptr) << "candidate " << i << " is U+" << std::hex << mD->zinArray[i];
    int x = r.x + 46 + 44 * (int)i + 22, y = r.y + 30;
    ASSERT_TRUE(Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    EXPECT_TRUE(PumpUntil([&] { return std::string(InstantLookupGloss()).find(g->shows) != std::string::npos; }))
        << "the pointer on candidate " << i + 1 << ", the pane shows: " << InstantLookupGloss();
  }
  char first[8] = "";
  ZinToMBCZero(mD->zinArray[0], first);
  EXPECT_EQ(c.Text(), first); /* pointing chooses nothing */
  EXPECT_TRUE(ConversionBarIsActive());
}

} // namespace
