/* The platform layer's windows, queue, timers and boxes on the headless back
** end. */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "mvtest.h"
#include "plat.h"
#include "plat_int.h"
#include "plat_test.h"

namespace {

/* What a window procedure saw: one line per message. */
struct Seen {
  u32 kind;
  PlatWindow *win;
  i32 x, y, w, h;
  intptr_t wparam, lparam;
  u32 timerId;
  MVCLOCK time;
  std::string text;
};
std::vector<Seen> seen;

intptr_t
RecordProc(PlatWindow *win, PlatMsg *m)
{
  seen.push_back({m->kind, win, m->x, m->y, m->w, m->h, m->wparam, m->lparam, m->timerId, m->time,
                  m->text ? m->text : ""});
  return 0;
}

std::vector<u32>
Kinds(void)
{
  std::vector<u32> k;
  for (auto &s : seen) k.push_back(s.kind);
  return k;
}

class PlatHeadless : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK);
    ASSERT_EQ(plat_backend(), PLAT_BACKEND_HEADLESS);
    seen.clear();
  }
  void TearDown() override { plat_shutdown(); }

  PlatWindow *Make(i32 w = 200, i32 h = 100, u32 flags = 0, PlatWindow *owner = nullptr)
  {
    PlatWindowSpec spec = {"test", 10, 20, w, h, owner, flags, RecordProc, nullptr};
    PlatWindow *win = plat_window_create(&spec);
    EXPECT_NE(win, nullptr);
    return win;
  }
  /* Dispatches everything queued and forgets what was seen before. */
  void Drain(void)
  {
    plat_headless_pump();
    seen.clear();
  }
};

TEST_F(PlatHeadless, PostedMessagesKeepOrderAndPeekHonoursRanges)
{
  PlatWindow *win = Make();
  Drain();
  ASSERT_EQ(plat_post_message(win, PM_USER + 1, 11, 0, "one"), MV_OK);
  ASSERT_EQ(plat_post_message(win, PM_COMMAND, 22, 0, nullptr), MV_OK);
  ASSERT_EQ(plat_post_message(win, PM_USER + 2, 33, 44, nullptr), MV_OK);

  PlatMsg m;
  ASSERT_EQ(plat_peek_message(&m, 0, PM_USER + 2, PM_USER + 9), 1); /* look without taking */
  EXPECT_EQ(m.kind, (u32)PM_USER + 2);
  EXPECT_EQ(m.lparam, 44);
  plat_msg_clear(&m);
  EXPECT_EQ(plat_peek_message(&m, 0, PM_KEYDOWN, PM_CHAR), 0);
  ASSERT_EQ(plat_peek_message(&m, 1, PM_COMMAND, PM_COMMAND), 1); /* take from the middle */
  EXPECT_EQ(m.wparam, 22);
  plat_msg_clear(&m);

  ASSERT_EQ(plat_get_message(&m), 1);
  EXPECT_EQ(m.kind, (u32)PM_USER + 1);
  EXPECT_STREQ(m.text, "one"); /* the text was copied at posting */
  EXPECT_EQ(plat_dispatch_message(&m), 0);
  plat_msg_clear(&m);
  ASSERT_EQ(plat_get_message(&m), 1);
  EXPECT_EQ(m.kind, (u32)PM_USER + 2);
  plat_msg_clear(&m);
  EXPECT_EQ(plat_peek_message(&m, 1, 0, 0), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "one");

  /* The thread's own queue, and a window that is gone. */
  ASSERT_EQ(plat_post_message(nullptr, PM_USER + 5, 0, 0, nullptr), MV_OK);
  ASSERT_EQ(plat_get_message(&m), 1);
  EXPECT_EQ(m.win, nullptr);
  EXPECT_EQ(plat_dispatch_message(&m), 0);
  plat_window_destroy(win);
  EXPECT_FALSE(plat_window_exists(win));
  EXPECT_EQ(plat_post_message(win, PM_USER, 0, 0, nullptr), MV_ERR_PARAM);
}

/* A second start's hand-over (PM_USER + 1) waiting for a window that is
** destroyed before it is read stays in the queue for no window, for the
** program's loop to give to its current main window; the window's other
** messages go with it. */
TEST_F(PlatHeadless, AHandOverOutlivesTheWindowItWasPostedTo)
{
  PlatWindow *win = Make();
  Drain();
  ASSERT_EQ(plat_post_message(win, PM_USER + 2, 0, 0, "mine"), MV_OK);
  ASSERT_EQ(plat_post_message(win, PM_USER + 1, 0, 0, "/tmp/handed.txt"), MV_OK);
  plat_window_destroy(win);
  PlatMsg m;
  ASSERT_EQ(plat_peek_message(&m, 1, 0, 0), 1);
  EXPECT_EQ(m.kind, (u32)PM_USER + 1);
  EXPECT_EQ(m.win, nullptr);
  EXPECT_STREQ(m.text, "/tmp/handed.txt");
  plat_msg_clear(&m);
  EXPECT_EQ(plat_peek_message(&m, 1, 0, 0), 0);
}

TEST_F(PlatHeadless, CreateAndDestroyTellTheProcedureAndCleanUp)
{
  PlatWindow *owner = Make();
  PlatWindow *pop = Make(50, 40, PLAT_WIN_POPUP, owner);
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_CREATE, PM_SIZE, PM_CREATE, PM_SIZE}));
  EXPECT_EQ(seen[1].w, 200);
  EXPECT_EQ(seen[1].h, 100);
  PlatSurface *s = plat_window_surface(pop);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 50);
  EXPECT_EQ(s->height, 40);
  plat_window_set_category(owner, 65460001u);
  int u = 0;
  plat_window_set_user(owner, &u);
  EXPECT_EQ(plat_window_category(owner), 65460001u);
  EXPECT_EQ(plat_window_user(owner), &u);

  plat_post_message(pop, PM_USER, 0, 0, nullptr);
  plat_window_invalidate(pop, nullptr);
  ASSERT_EQ(plat_set_timer(pop, 3, 10), MV_OK);
  seen.clear();
  plat_window_destroy(owner); /* takes its pop-up along, pop-up first */
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_DESTROY, PM_DESTROY}));
  EXPECT_EQ(seen[0].win, pop);
  EXPECT_FALSE(plat_window_exists(pop));
  EXPECT_EQ(plat_window_surface(pop), nullptr);
  plat_headless_advance(100);
  PlatMsg m;
  EXPECT_EQ(plat_peek_message(&m, 1, 0, 0), 0); /* its messages and timer went with it */
}

/* Destroys its own window when told to close, as main windows do. */
intptr_t
SelfDestroyingProc(PlatWindow *win, PlatMsg *m)
{
  RecordProc(win, m);
  if (m->kind == PM_CLOSE) plat_window_destroy(win);
  return 0;
}

TEST_F(PlatHeadless, WindowDestroyedByItsOwnProcedure)
{
  PlatWindowSpec spec = {"self", 0, 0, 50, 50, nullptr, 0, SelfDestroyingProc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  plat_set_capture(win);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  Drain();
  PlatMsg in = {};
  in.win = win;
  in.kind = PM_CLOSE;
  plat_headless_input(&in);
  plat_post_message(win, PM_USER, 0, 0, "after");
  plat_window_invalidate(win, nullptr);
  plat_headless_pump();
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_CLOSE, PM_DESTROY}));
  EXPECT_FALSE(plat_window_exists(win));
  EXPECT_EQ(plat_get_capture(), nullptr);
  EXPECT_EQ(plat_active_window(), nullptr);
}

TEST_F(PlatHeadless, InvalidationsMergeIntoOnePaint)
{
  PlatWindow *win = Make();
  Drain();
  MVRect a = {10, 10, 20, 20}, b = {50, 5, 10, 10}, outside = {190, 90, 50, 50};
  plat_window_invalidate(win, &a);
  plat_post_message(win, PM_USER, 0, 0, nullptr);
  plat_window_invalidate(win, &b);
  plat_window_invalidate(win, &outside); /* clipped to the client area */
  plat_headless_pump();
  ASSERT_EQ(Kinds(), (std::vector<u32>{PM_PAINT, PM_USER}));
  EXPECT_EQ(seen[0].x, 10);
  EXPECT_EQ(seen[0].y, 5);
  EXPECT_EQ(seen[0].w, 190);
  EXPECT_EQ(seen[0].h, 95);

  seen.clear();
  plat_window_invalidate(win, &a);
  plat_window_validate(win);
  plat_headless_pump();
  EXPECT_TRUE(seen.empty());

  plat_window_invalidate(win, &b);
  plat_window_update(win); /* delivered at once, not through the queue */
  ASSERT_EQ(Kinds(), (std::vector<u32>{PM_PAINT}));
  EXPECT_EQ(seen[0].w, 10);
  PlatMsg m;
  EXPECT_EQ(plat_peek_message(&m, 1, 0, 0), 0);
}

TEST_F(PlatHeadless, ScrollMovesPixelsAndInvalidatesTheUncoveredStrip)
{
  PlatWindow *win = Make(40, 30);
  Drain();
  PlatSurface *s = plat_window_surface(win);
  for (i32 y = 0; y < s->height; y++)
    for (i32 x = 0; x < s->width; x++) s->pixels[y * s->stride + x] = (u32)(y << 8 | x);

  MVRect r = {5, 5, 20, 20};
  plat_window_scroll(win, &r, 0, -4); /* up by 4 inside r */
  EXPECT_EQ(s->pixels[5 * s->stride + 5], (u32)(9 << 8 | 5));
  EXPECT_EQ(s->pixels[20 * s->stride + 24], (u32)(24 << 8 | 24));
  EXPECT_EQ(s->pixels[4 * s->stride + 5], (u32)(4 << 8 | 5));   /* above r: untouched */
  EXPECT_EQ(s->pixels[5 * s->stride + 25], (u32)(5 << 8 | 25)); /* right of r: untouched */
  plat_headless_pump();
  ASSERT_EQ(Kinds(), (std::vector<u32>{PM_PAINT}));
  EXPECT_EQ(seen[0].x, 5);
  EXPECT_EQ(seen[0].y, 21);
  EXPECT_EQ(seen[0].w, 20);
  EXPECT_EQ(seen[0].h, 4);

  /* Sideways over the whole surface, with a pending invalidation that moves
  ** along with its pixels. */
  seen.clear();
  MVRect pending = {10, 0, 2, 2};
  plat_window_invalidate(win, &pending);
  plat_window_scroll(win, nullptr, 3, 0);
  EXPECT_EQ(s->pixels[0 * s->stride + 3], (u32)(0 << 8 | 0));
  EXPECT_EQ(s->pixels[29 * s->stride + 39], (u32)(29 << 8 | 36));
  plat_headless_pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].x, 0); /* union of the strip {0,0,3,30} and the moved {13,0,2,2} */
  EXPECT_EQ(seen[0].w, 15);
  EXPECT_EQ(seen[0].h, 30);
}

TEST_F(PlatHeadless, ScrollInEveryDirectionMatchesAPlainCopy)
{
  struct { i32 dx, dy; } moves[] = {{0, 3}, {0, -3}, {2, 0}, {-2, 0}, {2, 3}, {-2, -3}, {3, -1}, {-1, 2}};
  for (auto mv : moves) {
    PlatWindow *win = Make(30, 20);
    Drain();
    PlatSurface *s = plat_window_surface(win);
    std::vector<u32> before(s->pixels, s->pixels + (size_t)s->height * s->stride);
    for (size_t i = 0; i < before.size(); i++) before[i] = s->pixels[i] = (u32)i;
    MVRect r = {4, 3, 20, 12};
    plat_window_scroll(win, &r, mv.dx, mv.dy);
    plat_headless_pump();
    ASSERT_EQ(seen.size(), 1u);
    MVRect dirty = {seen[0].x, seen[0].y, seen[0].w, seen[0].h};
    for (i32 y = 0; y < s->height; y++) {
      for (i32 x = 0; x < s->width; x++) {
        bool inR = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        i32 sx = x - mv.dx, sy = y - mv.dy;
        bool fromR = sx >= r.x && sx < r.x + r.w && sy >= r.y && sy < r.y + r.h;
        u32 got = s->pixels[(size_t)y * s->stride + x];
        if (!inR) {
          EXPECT_EQ(got, before[(size_t)y * s->stride + x]) << x << "," << y;
        } else if (fromR) {
          EXPECT_EQ(got, before[(size_t)sy * s->stride + sx]) << mv.dx << "," << mv.dy << " at " << x << "," << y;
        } else { /* uncovered: must be repainted */
          EXPECT_TRUE(x >= dirty.x && x < dirty.x + dirty.w && y >= dirty.y && y < dirty.y + dirty.h)
              << mv.dx << "," << mv.dy << " at " << x << "," << y;
        }
      }
    }
    plat_window_destroy(win);
    seen.clear();
  }
}

TEST_F(PlatHeadless, TimersFireOnTheVirtualClockInOrder)
{
  PlatWindow *win = Make();
  Drain();
  MVCLOCK t0 = plat_tick_ms();
  ASSERT_EQ(plat_set_timer(win, 1, 100), MV_OK);
  ASSERT_EQ(plat_set_timer(win, 2, 250), MV_OK);
  ASSERT_EQ(plat_set_timer(nullptr, 9, 300), MV_OK); /* the windowless timer */
  plat_headless_advance(99);
  PlatMsg m;
  EXPECT_EQ(plat_peek_message(&m, 0, 0, 0), 0);
  plat_headless_advance(401);
  EXPECT_EQ(plat_tick_ms(), t0 + 500);

  std::vector<std::pair<u32, MVCLOCK>> fired; /* id, time after t0 */
  while (plat_peek_message(&m, 1, 0, 0)) {
    EXPECT_EQ(m.kind, (u32)PM_TIMER);
    EXPECT_EQ(m.win, m.timerId == 9 ? nullptr : win);
    fired.push_back({m.timerId, m.time - t0});
    plat_msg_clear(&m);
  }
  std::vector<std::pair<u32, MVCLOCK>> want = {{1, 100}, {1, 200}, {2, 250}, {1, 300}, {9, 300},
                                               {1, 400}, {1, 500}, {2, 500}};
  EXPECT_EQ(fired, want);

  /* Killing one leaves the other; setting an id again restarts its period. */
  plat_kill_timer(win, 1);
  plat_set_timer(win, 2, 50);
  plat_kill_timer(nullptr, 0); /* the windowless timer, whatever its number */
  plat_sleep_ms(120);
  fired.clear();
  while (plat_peek_message(&m, 1, 0, 0)) {
    fired.push_back({m.timerId, m.time - t0});
    plat_msg_clear(&m);
  }
  want = {{2, 550}, {2, 600}};
  EXPECT_EQ(fired, want);

  /* A waiting get moves the clock to the next timer. */
  ASSERT_EQ(plat_get_message(&m), 1);
  EXPECT_EQ(m.kind, (u32)PM_TIMER);
  EXPECT_EQ(m.time - t0, 650u);
  plat_msg_clear(&m);
}

TEST_F(PlatHeadless, WaitingWithNothingToWaitForEndsTheLoop)
{
  PlatMsg m;
  EXPECT_EQ(plat_get_message(&m), 0);
  EXPECT_EQ(m.kind, (u32)PM_QUIT);
}

TEST_F(PlatHeadless, CaptureTakesMouseInputAndTellsTheLoser)
{
  PlatWindow *a = Make(100, 100);
  PlatWindow *b = Make(100, 100);
  plat_window_move(b, 300, 300, 100, 100, 0);
  Drain();
  MVRect ra, rb;
  plat_window_get_client_rect(a, &ra);
  plat_window_get_client_rect(b, &rb);

  plat_set_capture(a);
  EXPECT_EQ(plat_get_capture(), a);
  plat_set_capture(b);
  EXPECT_EQ(plat_get_capture(), b);
  ASSERT_EQ(Kinds(), (std::vector<u32>{PM_CAPTURELOST}));
  EXPECT_EQ(seen[0].win, a);

  seen.clear();
  PlatMsg in = {};
  in.win = a;
  in.kind = PM_LBUTTONUP;
  in.x = 7;
  in.y = 8;
  ASSERT_EQ(plat_headless_input(&in), MV_OK);
  plat_headless_pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].win, b); /* in b's own coordinates */
  EXPECT_EQ(seen[0].x, ra.x + 7 - rb.x);
  EXPECT_EQ(seen[0].y, ra.y + 8 - rb.y);
  i32 px, py;
  plat_pointer_position(&px, &py);
  EXPECT_EQ(px, ra.x + 7);
  EXPECT_EQ(py, ra.y + 8);

  seen.clear();
  plat_release_capture();
  EXPECT_EQ(plat_get_capture(), nullptr);
  ASSERT_EQ(Kinds(), (std::vector<u32>{PM_CAPTURELOST}));
  EXPECT_EQ(seen[0].win, b);
}

TEST_F(PlatHeadless, InputRespectsEnableKeyStateAndFlush)
{
  PlatWindow *win = Make();
  Drain();
  PlatMsg in = {};
  in.win = win;
  in.kind = PM_KEYDOWN;
  in.key = PLAT_KEY_SHIFT;
  plat_headless_input(&in);
  EXPECT_TRUE(plat_key_down(PLAT_KEY_SHIFT));
  EXPECT_FALSE(plat_key_down(PLAT_KEY_ESCAPE));
  in.kind = PM_KEYUP;
  plat_headless_input(&in);
  EXPECT_FALSE(plat_key_down(PLAT_KEY_SHIFT));

  in.kind = PM_MOUSEMOVE;
  for (int i = 0; i < 3; i++) {
    in.x = i;
    plat_headless_input(&in); /* merged into one move */
  }
  plat_post_message(win, PM_USER, 0, 0, nullptr);
  plat_headless_pump();
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_KEYDOWN, PM_KEYUP, PM_MOUSEMOVE, PM_USER}));
  EXPECT_EQ(seen[2].x, 2);

  seen.clear();
  in.kind = PM_CHAR;
  in.key = 'a';
  plat_headless_input(&in);
  plat_post_message(win, PM_USER, 0, 0, nullptr);
  in.kind = PM_LBUTTONDOWN;
  plat_headless_input(&in);
  plat_flush_input();
  plat_headless_pump();
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_USER}));

  seen.clear();
  plat_window_enable(win, 0);
  EXPECT_FALSE(plat_window_is_enabled(win));
  plat_headless_input(&in);
  in.kind = PM_CLOSE;
  plat_headless_input(&in);
  plat_headless_pump();
  EXPECT_TRUE(seen.empty());
}

TEST_F(PlatHeadless, ShowMoveAndSizeKeepTheSurfaceInStep)
{
  PlatWindow *win = Make(200, 100);
  Drain();
  MVRect frame, client;
  plat_window_get_frame_rect(win, &frame);
  plat_window_get_client_rect(win, &client);
  EXPECT_EQ(frame.x, 10); /* the requested position is the frame's */
  EXPECT_EQ(frame.y, 20);
  EXPECT_GT(frame.w - client.w, 0);
  EXPECT_GT(frame.h - client.h, 0);
  PlatSurface *s = plat_window_surface(win);
  s->pixels[0] = 0x123456;

  plat_window_move(win, 100, 50, 300, 150, 0);
  plat_headless_pump();
  ASSERT_EQ(Kinds(), (std::vector<u32>{PM_SIZE, PM_MOVE, PM_PAINT}));
  EXPECT_EQ(seen[0].w, 300);
  EXPECT_EQ(seen[0].wparam, PLAT_SHOW_NORMAL);
  EXPECT_EQ(seen[2].w, 300);
  EXPECT_EQ(seen[2].h, 150);
  s = plat_window_surface(win);
  EXPECT_EQ(s->width, 300);
  EXPECT_EQ(s->pixels[0], 0x123456u); /* kept where it fits */
  EXPECT_EQ(s->pixels[299], 0xFFFFFFu);
  plat_window_get_frame_rect(win, &frame);
  EXPECT_EQ(frame.x, 100);
  EXPECT_EQ(frame.y, 50);

  seen.clear();
  plat_window_show(win, PLAT_SHOW_NORMAL);
  EXPECT_EQ(plat_window_show_state(win), PLAT_SHOW_NORMAL);
  EXPECT_EQ(plat_active_window(), win);
  plat_headless_set_screen(640, 480);
  plat_window_show(win, PLAT_SHOW_MAXIMIZED);
  plat_window_get_client_rect(win, &client);
  plat_window_get_frame_rect(win, &frame);
  EXPECT_EQ(frame.w, 640);
  EXPECT_EQ(frame.h, 480);
  plat_window_show(win, PLAT_SHOW_MINIMIZED);
  plat_window_get_client_rect(win, &client);
  EXPECT_EQ(client.w, 0);
  EXPECT_EQ(client.h, 0);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  plat_window_show(win, PLAT_SHOW_MAXIMIZED);
  plat_window_show(win, PLAT_SHOW_NORMAL); /* back to the size before maximizing */
  plat_window_get_client_rect(win, &client);
  EXPECT_EQ(client.w, 300);
  std::vector<intptr_t> states;
  for (auto &e : seen)
    if (e.kind == PM_SIZE) states.push_back(e.wparam);
  EXPECT_EQ(states, (std::vector<intptr_t>{PLAT_SHOW_MAXIMIZED, PLAT_SHOW_MINIMIZED, PLAT_SHOW_NORMAL,
                                           PLAT_SHOW_MAXIMIZED, PLAT_SHOW_NORMAL}));
}

TEST_F(PlatHeadless, ActivationAndModalOwners)
{
  PlatWindow *main = Make();
  plat_window_show(main, PLAT_SHOW_NORMAL);
  PlatWindow *dlg = Make(80, 60, PLAT_WIN_POPUP | PLAT_WIN_MODAL, main);
  PlatWindow *bar = Make(80, 20, PLAT_WIN_POPUP, main);
  Drain();
  plat_window_show(bar, PLAT_SHOW_NORMAL); /* a plain pop-up does not take the focus */
  EXPECT_EQ(plat_active_window(), main);
  plat_window_show(dlg, PLAT_SHOW_NORMAL);
  EXPECT_EQ(plat_active_window(), dlg);
  EXPECT_FALSE(plat_window_is_enabled(main));
  std::vector<std::pair<PlatWindow *, intptr_t>> acts;
  for (auto &e : seen)
    if (e.kind == PM_ACTIVATE) acts.push_back({e.win, e.wparam});
  EXPECT_EQ(acts, (std::vector<std::pair<PlatWindow *, intptr_t>>{{main, 0}, {dlg, 1}}));
  plat_window_destroy(dlg);
  EXPECT_TRUE(plat_window_is_enabled(main));
  EXPECT_EQ(plat_active_window(), main);
}

TEST_F(PlatHeadless, BoxesTakeScriptedAnswersOrTheFirstButton)
{
  char text[64];
  EXPECT_EQ(plat_message_box(nullptr, "Mirvak", "Save changes?", PLAT_MB_YESNOCANCEL), PLAT_ID_YES);
  EXPECT_EQ(plat_message_box(nullptr, "Mirvak", "Done.", PLAT_MB_OKCANCEL), PLAT_ID_OK);
  plat_headless_script_answer(PLAT_ID_NO);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(plat_message_box(nullptr, "Mirvak", "first", PLAT_MB_YESNO), PLAT_ID_NO);
  EXPECT_EQ(plat_message_box(nullptr, "Mirvak", "second", PLAT_MB_YESNOCANCEL), PLAT_ID_CANCEL);
  EXPECT_EQ(plat_headless_last_box(text, sizeof text), PLAT_ID_CANCEL);
  EXPECT_STREQ(text, "second");
  EXPECT_EQ(plat_fatal_dialog("Fatal Error", "Disk Full", "ch_mem.cpp line 12", "Quit"), 1);
  EXPECT_EQ(plat_headless_last_box(text, 5), 1);
  EXPECT_STREQ(text, "Disk"); /* cut to the buffer given */
  EXPECT_EQ(plat_headless_beeps(), 0);
  plat_beep();
  plat_beep();
  EXPECT_EQ(plat_headless_beeps(), 2);
  EXPECT_EQ(plat_headless_free_space_override(), -1);
  plat_headless_set_free_space(99999);
  EXPECT_EQ(plat_headless_free_space_override(), 99999);
}

TEST_F(PlatHeadless, SurfaceWrittenAsPng)
{
  PlatWindow *win = Make(3, 2);
  PlatSurface *s = plat_window_surface(win);
  s->pixels[0] = 0xFF0000;
  s->pixels[s->stride + 2] = 0x0000FF;
  std::string path = MvTestDir("plat_png") + "/w.png";
  ASSERT_EQ(plat_headless_write_png(win, path.c_str()), MV_OK);
  std::string png = MvTestReadFile(path);
  ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  auto be32 = [&](size_t at) {
    return (u32)(uc)png[at] << 24 | (u32)(uc)png[at + 1] << 16 | (u32)(uc)png[at + 2] << 8 | (uc)png[at + 3];
  };
  EXPECT_EQ(be32(16), 3u);
  EXPECT_EQ(be32(20), 2u);
  EXPECT_EQ(be32(29), (u32)crc32(0, (const Bytef *)png.data() + 12, 17)); /* IHDR's CRC */
  u32 idatLen = be32(33);
  ASSERT_EQ(png.substr(37, 4), "IDAT");
  uc raw[2 * (1 + 9)];
  uLongf rawLen = sizeof raw;
  ASSERT_EQ(uncompress(raw, &rawLen, (const Bytef *)png.data() + 41, idatLen), Z_OK);
  ASSERT_EQ(rawLen, sizeof raw);
  EXPECT_EQ(raw[1], 0xFF); /* red at (0,0) */
  EXPECT_EQ(raw[2], 0);
  EXPECT_EQ(raw[10 + 1 + 6 + 2], 0xFF); /* blue at (2,1) */
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  EXPECT_EQ(plat_headless_write_png(nullptr, path.c_str()), MV_ERR_PARAM);
}

/* A procedure that runs a modal loop of its own on PM_USER + 1 until it
** sees PM_USER + 3, as dialogs do. */
int nestedDepth;
intptr_t
NestingProc(PlatWindow *win, PlatMsg *m)
{
  RecordProc(win, m);
  if (m->kind != PM_USER + 1) return 0;
  nestedDepth++;
  PlatMsg n;
  while (plat_get_message(&n)) {
    u32 k = n.kind;
    plat_dispatch_message(&n);
    plat_msg_clear(&n);
    if (k == PM_USER + 3) break;
  }
  nestedDepth--;
  return 0;
}

TEST_F(PlatHeadless, NestedLoopsPumpTheSameQueueAndQuitEndsThemAll)
{
  PlatWindowSpec spec = {"nest", 0, 0, 50, 50, nullptr, 0, NestingProc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  Drain();
  plat_post_message(win, PM_USER + 1, 0, 0, nullptr);
  plat_post_message(win, PM_USER + 2, 0, 0, nullptr);
  plat_post_message(win, PM_USER + 3, 0, 0, nullptr);
  plat_post_message(win, PM_USER + 4, 0, 0, nullptr);
  PlatMsg m;
  ASSERT_EQ(plat_get_message(&m), 1);
  plat_dispatch_message(&m); /* the nested loop takes 2 and 3 */
  plat_msg_clear(&m);
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_USER + 1, PM_USER + 2, PM_USER + 3}));
  ASSERT_EQ(plat_get_message(&m), 1);
  EXPECT_EQ(m.kind, (u32)PM_USER + 4);
  plat_msg_clear(&m);

  /* A quit posted inside the nested loop ends it and the outer loop too,
  ** after what was already queued. */
  seen.clear();
  plat_post_message(win, PM_USER + 1, 0, 0, nullptr);
  plat_post_quit(7);
  plat_post_message(win, PM_USER + 2, 0, 0, nullptr);
  int outer = 0;
  while (plat_get_message(&m)) {
    outer++;
    plat_dispatch_message(&m);
    plat_msg_clear(&m);
  }
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(nestedDepth, 0);
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_USER + 1, PM_USER + 2}));
  EXPECT_EQ(m.kind, (u32)PM_QUIT);
  EXPECT_EQ(plat_quit_code(), 7);
  EXPECT_EQ(plat_peek_message(&m, 1, 0, 0), 0);         /* a pump does not spin on it */
  EXPECT_EQ(plat_peek_message(&m, 1, PM_QUIT, PM_QUIT), 1); /* asked for by kind */
  EXPECT_EQ(plat_get_message(&m), 0);
}

TEST_F(PlatHeadless, TypedTextBecomesKeysAndCharacters)
{
  PlatWindow *win = Make();
  Drain();
  std::vector<PlatMsg> keys;
  ASSERT_EQ(plat_headless_type(win, "a\xE4\xB8\xAD\n"), MV_OK); /* a, U+4E2D, Return */
  PlatMsg m;
  while (plat_peek_message(&m, 1, 0, 0)) keys.push_back(m);
  ASSERT_EQ(keys.size(), 9u);
  EXPECT_EQ(keys[0].kind, (u32)PM_KEYDOWN);
  EXPECT_EQ(keys[1].kind, (u32)PM_CHAR);
  EXPECT_EQ(keys[1].key, (u32)'a');
  EXPECT_EQ(keys[2].kind, (u32)PM_KEYUP);
  EXPECT_EQ(keys[4].key, 0x4E2Du);
  EXPECT_EQ(keys[6].key, (u32)PLAT_KEY_RETURN);
  EXPECT_EQ(keys[7].key, 13u);
}

TEST_F(PlatHeadless, CursorsAreRememberedPerWindow)
{
  PlatWindow *a = Make();
  PlatWindow *b = Make();
  plat_set_cursor(a, PLAT_CURSOR_IBEAM);
  EXPECT_EQ(plat_get_cursor(a), PLAT_CURSOR_IBEAM);
  EXPECT_EQ(plat_get_cursor(b), PLAT_CURSOR_ARROW);
  plat_set_cursor(nullptr, PLAT_CURSOR_WAIT);
  EXPECT_EQ(plat_get_cursor(a), PLAT_CURSOR_WAIT);
  EXPECT_EQ(plat_get_cursor(b), PLAT_CURSOR_WAIT);
}

TEST_F(PlatHeadless, SignalsBecomeSessionMessages)
{
  PlatWindow *win = Make();
  Drain();
  plat_session_watch(win);
  raise(SIGTERM);
  raise(SIGINT);
  raise(SIGHUP);
  plat_headless_pump();
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_ENDSESSION, PM_CLOSE, PM_ENDSESSION}));
  for (auto &e : seen) EXPECT_EQ(e.win, win);

  /* With nothing else to wait for, a waiting get sleeps until the signal. */
  std::thread late([] {
    usleep(50 * 1000);
    kill(getpid(), SIGTERM);
  });
  PlatMsg m;
  int got = plat_get_message(&m);
  late.join();
  ASSERT_EQ(got, 1);
  EXPECT_EQ(m.kind, (u32)PM_ENDSESSION);
  plat_msg_clear(&m);
}

/* Descriptor A's callback makes B readable, and B's callback posts, as the
** signal pipe's does. B's readiness is first seen by the loop's last look
** before it waits: the waiting get returns the posted message instead of
** sleeping with it queued (here for ever: no timer runs). A third
** descriptor, written only if the get has not returned after a minute,
** keeps a regression from hanging the suite. */
namespace {
int pipeA[2], pipeB[2], pipeLate[2];
std::atomic<bool> lateWritten;
void
OnA(void *)
{
  char c;
  EXPECT_EQ(read(pipeA[0], &c, 1), 1);
  EXPECT_EQ(write(pipeB[1], "b", 1), 1);
}
void
OnB(void *)
{
  char c;
  EXPECT_EQ(read(pipeB[0], &c, 1), 1);
  plat_post_message(nullptr, PM_USER + 7, 0, 0, nullptr);
}
void
OnLate(void *)
{
  char c;
  EXPECT_EQ(read(pipeLate[0], &c, 1), 1);
}
} // namespace

TEST_F(PlatHeadless, APostFromADescriptorsCallbackEndsTheWait)
{
  ASSERT_EQ(pipe(pipeA), 0);
  ASSERT_EQ(pipe(pipeB), 0);
  ASSERT_EQ(pipe(pipeLate), 0);
  ASSERT_EQ(plat_core_watch_fd(pipeA[0], OnA, nullptr), MV_OK);
  ASSERT_EQ(plat_core_watch_fd(pipeB[0], OnB, nullptr), MV_OK);
  ASSERT_EQ(plat_core_watch_fd(pipeLate[0], OnLate, nullptr), MV_OK);
  ASSERT_EQ(write(pipeA[1], "a", 1), 1);
  lateWritten = false;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> g(m);
    if (!cv.wait_for(g, std::chrono::seconds(60), [&] { return done; })) {
      lateWritten = true;
      (void)!write(pipeLate[1], "l", 1);
    }
  });
  PlatMsg msg;
  int got = plat_get_message(&msg);
  {
    std::lock_guard<std::mutex> g(m);
    done = true;
  }
  cv.notify_one();
  guard.join();
  EXPECT_FALSE(lateWritten) << "the get slept with the posted message queued";
  ASSERT_EQ(got, 1);
  EXPECT_EQ(msg.kind, (u32)(PM_USER + 7));
  plat_msg_clear(&msg);
  for (int *p : {pipeA, pipeB, pipeLate}) {
    plat_core_unwatch_fd(p[0]);
    close(p[0]);
    close(p[1]);
  }
}

/* The end of the session before the main window exists: boxes shown
** meanwhile wait for no one, and the end reaches the window once it is
** watched. */
TEST_F(PlatHeadless, SessionEndDuringStartUpReachesTheFirstWindow)
{
  plat_session_watch(nullptr);
  raise(SIGTERM);
  plat_headless_pump();
  EXPECT_TRUE(plat_session_ending());
  plat_headless_script_answer(PLAT_ID_YES);
  EXPECT_EQ(plat_message_box(nullptr, "Mirvak", "Go on?", PLAT_MB_YESNO | PLAT_MB_DEFAULT_NO), PLAT_ID_NO);
  PlatWindow *win = Make();
  Drain();
  plat_session_watch(win);
  plat_headless_pump();
  EXPECT_EQ(Kinds(), (std::vector<u32>{PM_ENDSESSION}));
}

TEST_F(PlatHeadless, HandOverArrivesAsUserMessage)
{
  std::string dir = MvTestDir("plat_handover");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ASSERT_EQ(plat_instance_lock(), 1);
  PlatWindow *win = Make();
  Drain();
  ASSERT_EQ(plat_instance_listen(win), MV_OK);
  std::string path = "/" + std::string(5000, 'd') + "/file.txt"; /* longer than any fixed buffer */
  MVStatus sent = MV_ERROR;
  std::thread second([&] { sent = plat_instance_handover(path.c_str()); });
  for (int i = 0; i < MvTestPatience(500) && seen.empty(); i++) { /* a bound against a hang only */
    plat_headless_pump();
    usleep(10 * 1000);
  }
  second.join();
  EXPECT_EQ(sent, MV_OK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, (u32)PM_USER + 1);
  EXPECT_EQ(seen[0].win, win);
  EXPECT_EQ(seen[0].text, path);
  plat_instance_unlock();
  EXPECT_EQ(plat_instance_listen(win), MV_ERR_OPEN); /* no lock, no socket */
}

TEST(PlatInit, HeadlessArgumentIsTakenOut)
{
  char a0[] = "mirvak", a1[] = "--headless", a2[] = "file.txt";
  char *args[] = {a0, a1, a2, nullptr};
  char **argv = args;
  int argc = 3;
  unsetenv("MIRVAK_PLATFORM"); /* the argument alone chooses */
  MVStatus st = plat_init(&argc, &argv, 0);
  setenv("MIRVAK_PLATFORM", "headless", 1);
  ASSERT_EQ(st, MV_OK);
  EXPECT_EQ(plat_backend(), PLAT_BACKEND_HEADLESS);
  EXPECT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "file.txt");
  EXPECT_EQ(argv[2], nullptr);
  EXPECT_EQ(plat_init(&argc, &argv, 0), MV_OK); /* a second call changes nothing */
  plat_shutdown();
  EXPECT_EQ(plat_backend(), PLAT_BACKEND_NONE);
}

TEST(PlatInit, FatalDialogBeforeInitFollowsTheHeadlessChoice)
{
  setenv("MIRVAK_PLATFORM", "headless", 1);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_NONE);
  EXPECT_EQ(plat_fatal_dialog("Fatal Error", "timer", "ch_mainwin.cpp line 5", "Quit"), 1);
  char text[16];
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "timer");
}

/* A message fitted to a box on the screen (measured at 8 pixels a byte):
** a path wider than a row gives up its middle and keeps its start and its
** file's name, the words beside it stay, and a message of more rows than
** the screen holds keeps its first and last lines around one "…". */
int
EightPixelsAByte(const char *text, void *)
{
  return 8 * (int)strlen(text);
}

TEST(PlatFitMessage, LongPathsAndManyLinesGiveUpTheirMiddles)
{
  std::string path = "/home/me";
  while (path.size() < 4000) path += "/" + std::string(200, 'd');
  path += "/notes.txt";
  const std::string ell = "\xE2\x80\xA6";
  char *fit = plat_fit_message(("Couldn't make backup. [" + path + "]\nFile not found: " + path).c_str(), 800, 20,
                               EightPixelsAByte, nullptr);
  ASSERT_NE(fit, nullptr);
  std::string text = fit;
  free(fit);
  size_t nl = text.find('\n');
  ASSERT_NE(nl, std::string::npos) << text;
  std::string one = text.substr(0, nl), two = text.substr(nl + 1);
  EXPECT_EQ(one.rfind("Couldn't make backup. [/home/me/ddd", 0), 0u) << one;
  EXPECT_EQ(one.substr(one.size() - 11), "/notes.txt]") << one;
  EXPECT_EQ(two.rfind("File not found: /home/me/ddd", 0), 0u) << two;
  EXPECT_EQ(two.substr(two.size() - 10), "/notes.txt") << two;
  for (const std::string &l : {one, two}) {
    EXPECT_NE(l.find(ell), std::string::npos) << l;
    EXPECT_LE(8 * (l.size() - ell.size() + 1), 800u + 8 * 24) << l; /* the path a row, the words beside it */
  }
  /* no room at all (a screen narrower than the box's margins): the text
  ** gives way to "…" as far as it must, and nothing divides by the width */
  fit = plat_fit_message(("File not found:\n" + path + "\nmore\nand more").c_str(), 0, 3, EightPixelsAByte, nullptr);
  ASSERT_NE(fit, nullptr);
  EXPECT_LE(std::count(fit, fit + strlen(fit), '\n'), 2) << fit;
  free(fit);
  /* a short message is left as it is */
  fit = plat_fit_message("File not found:\n/tmp/a.txt", 800, 20, EightPixelsAByte, nullptr);
  EXPECT_STREQ(fit, "File not found:\n/tmp/a.txt");
  free(fit);
  /* 80 lines where 20 rows fit: the first lines and the last, "…" between */
  std::string many;
  for (int i = 0; i < 80; i++) many += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  fit = plat_fit_message(many.c_str(), 800, 20, EightPixelsAByte, nullptr);
  std::vector<std::string> lines;
  for (std::string rest = fit; !rest.empty();) {
    size_t at = rest.find('\n');
    lines.push_back(rest.substr(0, at));
    rest = at == std::string::npos ? "" : rest.substr(at + 1);
  }
  free(fit);
  ASSERT_EQ(lines.size(), 20u);
  size_t gap = 0;
  while (gap < lines.size() && lines[gap] != ell) gap++;
  ASSERT_LT(gap, lines.size());
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 79");
  EXPECT_EQ(lines[gap - 1], "line " + std::to_string(gap - 1)); /* the lines run on up to the gap */
  EXPECT_EQ(lines[gap + 1], "line " + std::to_string(80 - (lines.size() - gap - 1))); /* and on to the end */
  EXPECT_LE(gap > 10 ? gap - 10 : 10 - gap, 1u); /* as many kept above as below */
}

} // namespace
