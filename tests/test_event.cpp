/* Events: the Ctrl tables, typed command keys, key and message translation,
** and the main window's start-up timer ticks. */
#include <gtest/gtest.h>

#include <string>

#include "base/ch_err.h"
#include "app/ch_init.h"
#include "shell/ch_event.h"
#include "shell/ch_mainwin.h"
#include "text/ch_oswin.h"
#include "plat.h"
#include "plat_test.h"

namespace {

TEST(Event, ControlTables)
{
  struct { ZiNum letter; MVBool shift; MVKey key; } cases[] = {
      {'S', 1, MV_KEY(15)}, {'S', 0, MV_KEY(14)}, {'s', 0, MV_KEY(14)}, {'H', 0, 0},   {'U', 0, 252},
      {'U', 1, 220},        {'K', 1, MV_K},       {'Q', 0, MV_KEY(21)}, {'1', 0, 0},   {'z', 0, MV_KEY(30)},
  };
  for (auto &c : cases) EXPECT_EQ(MirvakControlKey(c.letter, c.shift), c.key) << (char)c.letter << c.shift;
}

TEST(Event, TypedCommandKeys)
{
  struct { std::vector<MVKey> typed; std::vector<MVKey> delivered; } cases[] = {
      {{MV_K, '9', '0', '1', ';'}, {0, 0, 0, 0, MV_KEY(901)}},
      {{MV_K, '1', '0', '0', '0', '1', ';'}, {0, 0, 0, 0, 0, 0, 0}}, /* 10,001 is out of range */
      {{MV_K, '1', '2', 'x'}, {0, 0, 0, 'x'}},
      {{MV_K, ';'}, {0, 0}},
      {{'a', MV_KEY(5)}, {'a', MV_KEY(5)}},
  };
  for (auto &c : cases)
    for (size_t i = 0; i < c.typed.size(); i++) EXPECT_EQ(DoMirvakKeySequence(c.typed[i]), c.delivered[i]) << i;
}

TEST(Event, MessagesBecomeEvents)
{
  MirvakEvent e;
  PlatMsg m = {};
  m.kind = PM_KEYDOWN;
  m.key = 's';
  m.mods = PLAT_MOD_CTRL | PLAT_MOD_SHIFT;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.what, MV_EV_KEY_PRESSED);
  EXPECT_EQ(e.key, MV_KEY(15));

  m = {};
  m.kind = PM_KEYDOWN;
  m.key = PLAT_KEY_HOME;
  m.mods = PLAT_MOD_CTRL;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.key, MV_KEY(706));

  m = {};
  m.kind = MV_MSG_QUEUED_KEY;
  m.wparam = (intptr_t)MV_K;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.key, MV_K) << "a queued K+0 is delivered as it is";
  EXPECT_EQ(e.fromGrabEtc, 1);

  m = {};
  m.kind = PM_LBUTTONDBLCLK;
  m.x = 5;
  m.y = -7;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.what, MV_EV_MOUSE_DOWN);
  EXPECT_EQ(e.clickCount, 2);
  EXPECT_EQ(e.y, -7);

  m = {};
  m.kind = PM_CHAR;
  m.key = 27;
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK) << "Esc was taken on its key-down";

  /* Alt+Left is Back on its release only; its press moves nothing */
  m = {};
  m.kind = PM_KEYDOWN;
  m.key = PLAT_KEY_LEFT;
  m.mods = PLAT_MOD_ALT;
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK);
  m.kind = PM_KEYUP;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.key, MV_KEY(910));
  /* Alt let go before the arrow: its release still goes forward, once */
  m.kind = PM_KEYDOWN;
  m.key = PLAT_KEY_RIGHT;
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK);
  m.kind = PM_KEYUP;
  m.mods = 0;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.key, MV_KEY(911));
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK);
  /* a plain arrow moves on its press and does nothing on release */
  m.kind = PM_KEYDOWN;
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.key, MV_KEY(703));
  m.kind = PM_KEYUP;
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK);
}

/* The keys left to a window's menu bar are only those the program gives no
** meaning: never one that becomes an event. */
TEST(Event, OnlyKeysWithoutAMeaningAreLeftToTheMenus)
{
  const u32 A = PLAT_MOD_ALT, C = PLAT_MOD_CTRL, S = PLAT_MOD_SHIFT;
  struct {
    u32 key, mods;
    bool left;
  } cases[] = {
      {'f', A, true},           {'F', A | S, true},           {PLAT_KEY_F10, 0, true},
      {PLAT_KEY_HOME, A, true}, {PLAT_KEY_LEFT, A, false},    {PLAT_KEY_RIGHT, A | S, false},
      {'n', A | C, false},      {PLAT_KEY_F10, C, false},     {'f', 0, false},
      {PLAT_KEY_F1, 0, false},  {PLAT_KEY_ALT, A, false},     {PLAT_KEY_SHIFT, A | S, false},
  };
  for (auto &c : cases) {
    EXPECT_EQ(KeyIsLeftToMenus(c.key, c.mods), c.left) << std::hex << c.key << " " << c.mods;
    if (!c.left) continue;
    /* what the menus take gives the program nothing */
    PlatMsg m{};
    m.kind = PM_KEYDOWN;
    m.key = c.key;
    m.mods = c.mods;
    MirvakEvent e;
    EXPECT_NE(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK) << std::hex << c.key << " " << c.mods;
  }
}

TEST(Event, AccessorsCheckTheReadyMark)
{
  SorryResetForTests();
  MirvakEvent e = {};
  EXPECT_EQ(WEGetKey(&e), 0u);
  EXPECT_EQ(WEGetShift(nullptr), 0);
  InitializeMirvakEvent(&e);
  WESetKey(&e, 'x');
  EXPECT_EQ(WEGetKey(&e), (MVKey)'x');
  plat_headless_script_answer(PLAT_ID_NO);
  EXPECT_EQ(SayIfSorry(), 1) << "the unready record was reported";
}

TEST(MainWindow, FirstTenTimerTicksDoNothing)
{
  ASSERT_EQ(MirvakStartCore(CORE_FRESH), MV_OK);
  PlatWindow *win = CreateNewQiangOSWin(nullptr);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(OSWinCategory(win), OSWIN_CATEGORY_QIANG);
  SorryTooManyWindows(); /* the tick's work shows pending reports */
  PlatMsg tick = {};
  tick.kind = PM_TIMER;
  tick.win = win;
  tick.timerId = 1;
  char box[512];
  for (int i = 0; i < 10; i++) {
    WndProc(win, &tick);
    plat_headless_last_box(box, sizeof box);
    EXPECT_EQ(std::string(box).find("Too many windows"), std::string::npos) << "tick " << i + 1;
  }
  plat_headless_script_answer(PLAT_ID_NO);
  WndProc(win, &tick);
  plat_headless_last_box(box, sizeof box);
  EXPECT_EQ(std::string(box).rfind("Too many windows", 0), 0u) << box;
  plat_window_destroy(win);
}

} // namespace
