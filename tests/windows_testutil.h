/* A headless program with main windows: the block store, line arrays, one
** main window of a chosen client size, and clean-up of every window. */
#ifndef WINDOWS_TESTUTIL_H
#define WINDOWS_TESTUTIL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "dict/ch_dict.h"
#include "dict/ch_recent_vocab.h"
#include "draw/ch_disco.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "pump_testutil.h"
#include "shell/ch_dilog.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_show.h"
#include "shell/ch_timer.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

/* The whole text of a document; its position is kept. */
static inline std::string
DocText(Wenjian *d)
{
  std::string s;
  WjPos keep = WjGetPos(d);
  WjGoToTop(d);
  for (int b; s.size() < (size_t)WjNBytes(d) && (b = WjGetUTF8Byte(d)) > 0;) s += (char)b;
  WjSetPos(d, keep);
  return s;
}

/* Answers for the own dialogs a command asks, one key each, typed from the
** GUI thread when the next dialog's loop runs (a PM_USER posted to a window
** of the test's own). */
inline std::vector<u32> dialogAnswers;
inline PlatWindow *dialogAnswerer;

static inline intptr_t
DialogAnswerProc(PlatWindow *, PlatMsg *msg)
{
  if (msg->kind != PM_USER || dialogAnswers.empty() || MirvakDialogWindow() == nullptr) return 0;
  u32 key = dialogAnswers.front();
  dialogAnswers.erase(dialogAnswers.begin());
  for (u32 kind : {PM_KEYDOWN, PM_CHAR}) {
    PlatMsg m = {};
    m.win = MirvakDialogWindow();
    m.kind = kind;
    m.key = key;
    plat_headless_input(&m);
  }
  if (!dialogAnswers.empty()) plat_post_message(dialogAnswerer, PM_USER, 0, 0, nullptr);
  return 0;
}

/* Makes the answering window and starts it on keys; proc answers (a test
** may note what each dialog showed before it calls DialogAnswerProc). */
static inline void
StartAnswering(std::vector<u32> keys, intptr_t (*proc)(PlatWindow *, PlatMsg *) = DialogAnswerProc)
{
  PlatWindowSpec spec = {};
  spec.title = "answerer";
  spec.w = spec.h = 10;
  spec.proc = proc;
  dialogAnswerer = plat_window_create(&spec);
  dialogAnswers = std::move(keys);
  plat_post_message(dialogAnswerer, PM_USER, 0, 0, nullptr);
}

/* The keys no dialog came for. */
static inline const std::vector<u32> &DialogAnswersLeft(void) { return dialogAnswers; }

static inline void
StopAnswering(void)
{
  plat_window_destroy(dialogAnswerer);
  dialogAnswerer = nullptr;
  dialogAnswers.clear();
}

class WindowsTest : public ::testing::Test {
protected:
  Qiang *q = nullptr;
  Disco *D = nullptr;
  std::string dir;
  /* The back end the test runs on: headless unless a test says otherwise. */
  virtual MVBool WantHeadless() { return 1; }
  void SetUp() override
  {
    dir = MvTestDir(std::string("win-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    u32 parts = CORE_PATH | CORE_FRESH | CORE_STORE | CORE_LINES;
    ASSERT_EQ(MirvakStartCore(WantHeadless() ? parts : parts | CORE_DISPLAY), MV_OK);
    plat_headless_set_screen(1280, 1024);
    UURegisterFeatures(); /* what each usage's window does, as at start-up */
    CfgOptionHideTopRow(MV_SET_FALSE);
    CfgOptionSeparateWin(MV_SET_FALSE);
    q = QiangNew();
    ASSERT_NE(q, nullptr);
    D = QiangDisco(q);
    Size(600, 400);
  }
  void TearDown() override
  {
    QiangResetForTests();
    /* documents kept by modules go before the block store they live in */
    RecentVocabForgetForTests();
    WjSetLineArrayCalls(nullptr, nullptr);
    BlwckFinish();
    plat_shutdown();
  }
  /* Gives the main window a client area of w x h and lays it out. On a
  ** display, waits until the window stands there, framed when a window
  ** manager runs: a test that clicked at a place on the screen read from
  ** the window earlier would click where a manager still busy with the
  ** window had not yet put it (the title bar's height too high). */
  void Size(int w, int h, Qiang *which = nullptr)
  {
    which = which ? which : q;
    PlatWindow *win = QiangOSWin(which);
    plat_window_show(win, PLAT_SHOW_NORMAL);
    plat_window_move(win, 10, 10, w, h, 0);
    plat_headless_pump();
    if (plat_backend() == PLAT_BACKEND_GTK) {
      MVRect f{}, c{};
      auto placed = [&](bool sized) {
        return PumpUntil([&] {
          plat_window_get_frame_rect(win, &f);
          plat_window_get_client_rect(win, &c);
          return f.x == 10 && f.y == 10 && (!sized || (c.w == w && c.h == h)) && plat_gtk_window_settled(win);
        });
      };
      /* a window not laid out yet is given the size without its menu bar,
      ** which then takes its height from the client area: sized again once
      ** the bar is known */
      bool ok = placed(false) && ((c.w == w && c.h == h) || (plat_window_move(win, 10, 10, w, h, 0), placed(true)));
      EXPECT_TRUE(ok) << "the main window's frame stands at " << f.x << "," << f.y << " with a client area of " << c.w
                      << "x" << c.h << ", not at 10,10 with " << w << "x" << h;
    }
    ShowInitializeDimensions(QiangDisco(which));
  }
  /* A sub-window at row holding text. */
  Vindo *Open(MVRow row, const char *text = "", const char *title = "doc")
  {
    Vindo *v = VVNew(row);
    if (v == nullptr) return nullptr;
    Wenjian *w = VVWenjian(v);
    WjAppendStr(w, text);
    WjGoToTop(w);
    WjSetTitle(w, title);
    VVSetCurrent(v);
    return v;
  }
  u32 Pixel(int x, int y, Qiang *which = nullptr)
  {
    PlatSurface *s = plat_window_surface(QiangOSWin(which ? which : q));
    return s->pixels[(size_t)y * s->stride + (size_t)x];
  }
  /* Input to the main window (or to win) as the user gives it (a key, or
  ** the mouse at x, y), then every message it brings handled. */
  void UserInput(u32 kind, u32 key, u32 mods = 0, MVXY x = 0, MVXY y = 0, PlatWindow *win = nullptr)
  {
    PlatMsg m = {};
    m.win = win ? win : QiangOSWin(q);
    m.kind = kind;
    m.key = key;
    m.mods = mods;
    m.x = x;
    m.y = y;
    ASSERT_EQ(plat_headless_input(&m), MV_OK);
    plat_headless_pump();
  }
  /* Runs the virtual clock ms further in 5 ms steps with the mouse held
  ** still: the windows' timers are handled as they come due, and the
  ** application timer ticks on each whole 250 ms beside them. */
  void RunClock(u32 ms)
  {
    for (u32 t = 0; t < ms; t += 5) {
      plat_headless_advance(5);
      plat_headless_pump();
      if (plat_tick_ms() % 250 < 5) MirvakDoTimerAction();
    }
  }
  /* Paints the main window as a draw event does. */
  void Paint(Qiang *which = nullptr)
  {
    PlatWindow *win = QiangOSWin(which ? which : q);
    plat_window_invalidate(win, nullptr);
    plat_headless_pump();
  }
};

/* The same on the real display, through GTK: skipped when there is none. */
class GtkWindowsTest : public WindowsTest {
protected:
  MVBool WantHeadless() override { return 0; }
  void SetUp() override
  {
    if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == 0) GTEST_SKIP() << "no X display";
    unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
    WindowsTest::SetUp();
    ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  }
};

#endif
