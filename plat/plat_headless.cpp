/*
** plat_headless.cpp: the back end without a display, for tests and for
** running the whole program with --headless.
**
** Windows are surfaces in memory with a fixed decoration size. Time is a
** virtual clock that only plat_sleep_ms, plat_headless_advance and a waiting
** plat_get_message move; each due timer period becomes one PM_TIMER, queued
** in time order (not merged, so a test sees every period it stepped over).
** Message boxes and the fatal dialog take answers scripted by the test, or
** the first button's answer when none is left; the last box's text is kept
** for the test to read. Descriptors watched by the session plumbing are
** polled without blocking whenever the queue is read; a waiting
** plat_get_message with such descriptors waits for them in real time until
** the next timer is due, so the headless program still answers SIGTERM.
*/
#include "mirvak_bytes.h"
#include "plat_int.h"
#include "plat_test.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <poll.h>
#include <string>
#include <vector>
#include <zlib.h>

#define HL_FRAME_SIDE 4   /* pixels of border left, right and below */
#define HL_FRAME_TITLE 24 /* pixels of title bar */
#define HL_SCREEN_W 1024
#define HL_SCREEN_H 768

typedef struct HlWindow {
  MVRect restore;     /* client rectangle before maximizing */
  MVBool haveRestore;
} HlWindow;

/* The virtual clock; never reset, like a real one. Only the GUI thread moves
** it; a worker may read it (plat_tick_ms), so it is an atomic. */
static std::atomic<MVCLOCK> hlNow{1000};
static std::deque<int> hlAnswers;
static std::string hlLastText;
static int hlLastAnswer;
static int hlBeeps;
static int hlBeepsOffThread; /* beeps sounded by a thread other than the GUI's */
static int hlMoveDrags; /* desktop moves of a window started */
static i32 hlScreenW = HL_SCREEN_W, hlScreenH = HL_SCREEN_H;
static i64 hlFreeSpace = -1;
static u32 hlPlaced; /* windows placed by us so far (cascade) */

static void
hlReset(void)
{
  hlAnswers.clear();
  hlLastText.clear();
  hlLastAnswer = 0;
  hlBeeps = 0;
  hlBeepsOffThread = 0;
  hlMoveDrags = 0;
  hlScreenW = HL_SCREEN_W;
  hlScreenH = HL_SCREEN_H;
  hlFreeSpace = -1;
  hlPlaced = 0;
}

MVStatus
plat_headless_start(void)
{
  return MV_OK;
}

/* ---- Virtual clock ---------------------------------------------------------- */

/* The live timer due first at or before target (ties: the older timer). */
static PlatTimer *
nextDue(MVCLOCK target)
{
  PlatTimer *best = nullptr;
  for (size_t i = 0; i < plat_core_timer_count(); i++) {
    PlatTimer *t = plat_core_timer_at(i);
    if ((i32)(t->due - target) > 0) continue;
    if (best == nullptr || (i32)(t->due - best->due) < 0 ||
        (t->due == best->due && t->order < best->order))
      best = t;
  }
  return best;
}

void
plat_headless_advance(u32 ms)
{
  MVCLOCK target = hlNow + ms;
  PlatTimer *t;
  while ((t = nextDue(target)) != nullptr) {
    if ((i32)(t->due - hlNow) > 0) hlNow = t->due;
    t->due += t->periodMs;
    plat_core_timer_fire(t, 0, hlNow);
  }
  hlNow = target;
}

void
plat_headless_set_time(MVCLOCK t)
{
  /* Timers keep the time they still had to run. */
  for (size_t i = 0; i < plat_core_timer_count(); i++) {
    PlatTimer *tm = plat_core_timer_at(i);
    tm->due = t + (tm->due - hlNow);
  }
  hlNow = t;
}

static MVCLOCK
hlTick(void)
{
  return hlNow;
}

static void
hlSleep(u32 ms)
{
  plat_headless_advance(ms);
}

/* ---- Watched descriptors and waiting ------------------------------------------ */

/* Polls the watched descriptors for up to timeoutMs (-1: no limit) and runs
** the callbacks of the readable ones; 1 when any was. */
static MVBool
pollWatches(int timeoutMs)
{
  size_t n = plat_core_watch_count();
  if (n == 0) return 0;
  std::vector<struct pollfd> fds(n);
  for (size_t i = 0; i < n; i++) fds[i] = {plat_core_watch_at(i)->fd, POLLIN, 0};
  int got = poll(fds.data(), (nfds_t)n, timeoutMs);
  if (got <= 0) return got < 0; /* interrupted: a signal, whose pipe is now readable */
  std::vector<PlatWatch> ready;
  for (size_t i = 0; i < n; i++)
    if (fds[i].revents != 0) ready.push_back(*plat_core_watch_at(i));
  for (PlatWatch &w : ready) w.fn(w.data); /* copies: a callback may watch more */
  return 1;
}

static int
hlGather(MVBool wait)
{
  /* A callback run here may have posted (a signal taken from its pipe
  ** becomes the end of the session): the caller looks at the queue again
  ** before anything waits, or that message would wait with it, for ever
  ** when no timer runs. */
  if (pollWatches(0) || !wait) return 1;
  PlatTimer *next = nullptr;
  for (size_t i = 0; i < plat_core_timer_count(); i++) {
    PlatTimer *t = plat_core_timer_at(i);
    if (next == nullptr || (i32)(t->due - next->due) < 0) next = t;
  }
  if (plat_core_watch_count() > 0) {
    int timeout = next == nullptr ? -1 : std::max(0, (i32)(next->due - hlNow));
    if (pollWatches(timeout)) return 1;
  }
  if (next == nullptr) return plat_core_watch_count() > 0;
  plat_headless_advance((u32)std::max(0, (i32)(next->due - hlNow)));
  return 1;
}

/* ---- Windows ------------------------------------------------------------------- */

static MVBool
hlWindowCreate(PlatWindow *win, const PlatWindowSpec *spec)
{
  HlWindow *hw = (HlWindow *)calloc(1, sizeof *hw);
  if (hw == nullptr) return 0;
  win->native = hw;
  MVBool bare = (spec->flags & PLAT_WIN_NODECOR) != 0;
  win->frameLeft = win->frameRight = win->frameBottom = bare ? 0 : HL_FRAME_SIDE;
  win->frameTop = bare ? 0 : HL_FRAME_TITLE;
  i32 fx = win->client.x, fy = win->client.y;
  if (fx < 0 || fy < 0) { /* placed by the "OS": a cascade from the top left */
    fx = fy = 32 + 24 * (i32)(hlPlaced++ % 8);
  }
  win->client.x = fx + win->frameLeft;
  win->client.y = fy + win->frameTop;
  return 1;
}

static void
hlWindowDestroy(PlatWindow *win)
{
  free(win->native);
  win->native = nullptr;
}

static void
hlWindowShow(PlatWindow *win, int showState, MVRect *client)
{
  HlWindow *hw = (HlWindow *)win->native;
  if (showState == PLAT_SHOW_MAXIMIZED) {
    if (!hw->haveRestore) { /* a window minimized from maximized keeps its old size */
      hw->restore = win->client;
      hw->haveRestore = 1;
    }
    *client = MVRect{win->frameLeft, win->frameTop, hlScreenW - win->frameLeft - win->frameRight,
                     hlScreenH - win->frameTop - win->frameBottom};
  } else if (showState == PLAT_SHOW_NORMAL && hw->haveRestore) {
    *client = hw->restore;
    hw->haveRestore = 0;
  }
}

static void hlWindowNothing(PlatWindow *) {}
static void hlWindowMove(PlatWindow *, i32, i32, i32, i32) {}
static void hlWindowTopmost(PlatWindow *, MVBool) {}
static void hlWindowPresent(PlatWindow *, const MVRect *) {}
static void hlWindowCursor(PlatWindow *, PlatCursor) {}
static void hlCapture(PlatWindow *, MVBool) {}
static void hlTimerNothing(PlatTimer *) {}
static MVBool hlWatch(PlatWatch *) { return 1; }
static void hlUnwatch(PlatWatch *) {}

static void
hlScreenSize(i32 *w, i32 *h)
{
  *w = hlScreenW;
  *h = hlScreenH;
}

/* ---- Boxes ------------------------------------------------------------------------ */

static int
nextAnswer(int dflt)
{
  if (hlAnswers.empty()) return dflt;
  int a = hlAnswers.front();
  hlAnswers.pop_front();
  return a;
}

static int
hlMessageBox(PlatWindow *, const char *, const char *text, int buttons)
{
  hlLastText = text;
  int dflt = (buttons & PLAT_MB_DEFAULT_NO) ? PLAT_ID_NO : (buttons >= PLAT_MB_YESNO ? PLAT_ID_YES : PLAT_ID_OK);
  hlLastAnswer = nextAnswer(dflt);
  return hlLastAnswer;
}

static int
hlFatalDialog(const char *, const char *message, const char *, const char *)
{
  hlLastText = message;
  hlLastAnswer = nextAnswer(1);
  return hlLastAnswer;
}

static void
hlBeep(void)
{
  hlBeeps++;
  if (!plat_core_on_gui_thread()) hlBeepsOffThread++;
}

static void
hlWindowMoveDrag(PlatWindow *)
{
  hlMoveDrags++; /* no desktop to move it: counted for the tests */
}

int
plat_headless_move_drags(void)
{
  return hlMoveDrags;
}

static void
hlShutdown(void)
{
  hlReset();
}

/* ---- Test controls ------------------------------------------------------------------ */

void
plat_headless_script_answer(int answer)
{
  hlAnswers.push_back(answer);
}

int
plat_headless_last_box(char *textOut, size_t textSize)
{
  if (textOut != nullptr && textSize > 0) {
    size_t n = std::min(hlLastText.size(), textSize - 1);
    memcpy(textOut, hlLastText.data(), n);
    textOut[n] = '\0';
  }
  return hlLastAnswer;
}

void
plat_headless_set_screen(i32 w, i32 h)
{
  hlScreenW = std::max(w, 1);
  hlScreenH = std::max(h, 1);
}

void
plat_headless_set_free_space(i64 bytes)
{
  hlFreeSpace = bytes < 0 ? -1 : bytes;
}

i64
plat_headless_free_space_override(void)
{
  return hlFreeSpace;
}

int
plat_headless_beeps(void)
{
  return hlBeeps;
}

int
plat_headless_beeps_off_thread(void)
{
  return hlBeepsOffThread;
}

MVStatus
plat_headless_input(const PlatMsg *msg)
{
  if (msg == nullptr || !plat_window_exists(msg->win)) return MV_ERR_PARAM;
  PlatMsg m = *msg;
  m.text = nullptr;
  if (msg->text != nullptr && (m.text = strdup(msg->text)) == nullptr) return MV_ERR_MEM_FULL;
  plat_core_input(&m);
  return MV_OK;
}

/* The next code point of UTF-8 text, advancing *s; U+FFFD for a bad byte. */
static u32
nextCodePoint(const unsigned char **s)
{
  const unsigned char *p = *s;
  u32 c = *p++;
  int more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
  if (c >= 0x80 && more == 0) c = 0xFFFD;
  else if (more > 0) c &= 0x3Fu >> more;
  for (; more > 0; more--) {
    if ((*p & 0xC0) != 0x80) {
      c = 0xFFFD;
      break;
    }
    c = c << 6 | (*p++ & 0x3Fu);
  }
  *s = p;
  return c;
}

MVStatus
plat_headless_type(PlatWindow *win, const char *utf8)
{
  if (!plat_window_exists(win) || utf8 == nullptr) return MV_ERR_PARAM;
  const unsigned char *p = (const unsigned char *)utf8;
  while (*p != 0) {
    u32 c = nextCodePoint(&p);
    u32 key = c; /* control characters are typed with their keys */
    if (c == '\n' || c == '\r') key = PLAT_KEY_RETURN, c = 13;
    else if (c == '\t') key = PLAT_KEY_TAB;
    else if (c == '\b') key = PLAT_KEY_BACKSPACE;
    else if (c == 27) key = PLAT_KEY_ESCAPE;
    static const u32 kinds[] = {PM_KEYDOWN, PM_CHAR, PM_KEYUP};
    for (u32 kind : kinds) {
      PlatMsg m = {};
      m.win = win;
      m.kind = kind;
      m.key = kind == PM_CHAR ? c : key;
      plat_core_input(&m);
    }
  }
  return MV_OK;
}

void
plat_headless_pump(void)
{
  PlatMsg m;
  while (plat_peek_message(&m, 1, 0, 0)) {
    plat_dispatch_message(&m);
    plat_msg_clear(&m);
  }
}

/* ---- PNG ------------------------------------------------------------------------------ */

static void
putBE32(std::string *out, u32 v)
{
  uc b[4];
  PutU32BE(b, v);
  out->append((const char *)b, 4);
}

static void
putChunk(std::string *out, const char *type, const std::string &data)
{
  putBE32(out, (u32)data.size());
  std::string body = std::string(type, 4) + data;
  out->append(body);
  putBE32(out, (u32)crc32(0L, (const Bytef *)body.data(), (uInt)body.size()));
}

/* Writes the window's surface as an 8-bit RGB PNG. */
MVStatus
plat_headless_write_png(PlatWindow *win, const char *path)
{
  PlatSurface *s = plat_window_surface(win);
  if (s == nullptr || path == nullptr) return MV_ERR_PARAM;
  std::string raw;
  raw.reserve((size_t)s->height * ((size_t)s->width * 3 + 1));
  for (i32 y = 0; y < s->height; y++) {
    raw.push_back('\0'); /* filter: none */
    const u32 *row = s->pixels + (size_t)y * s->stride;
    for (i32 x = 0; x < s->width; x++) {
      raw.push_back((char)(row[x] >> 16));
      raw.push_back((char)(row[x] >> 8));
      raw.push_back((char)row[x]);
    }
  }
  uLongf zlen = compressBound((uLong)raw.size());
  std::string z(zlen, '\0');
  if (compress2((Bytef *)z.data(), &zlen, (const Bytef *)raw.data(), (uLong)raw.size(), 6) != Z_OK)
    return MV_ERR_MEM_FULL;
  z.resize(zlen);
  std::string ihdr;
  putBE32(&ihdr, (u32)s->width);
  putBE32(&ihdr, (u32)s->height);
  ihdr.append("\x08\x02\x00\x00\x00", 5); /* 8 bits, RGB, deflate, no filter choice, no interlace */
  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(&png, "IHDR", ihdr);
  putChunk(&png, "IDAT", z);
  putChunk(&png, "IEND", std::string());
  FILE *f = fopen(path, "wb");
  if (f == nullptr) return MV_ERR_OPEN;
  MVBool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
  if (fclose(f) != 0) ok = 0;
  return ok ? MV_OK : MV_ERR_WRITE;
}

const PlatOps plat_headless_ops = {
    .kind = PLAT_BACKEND_HEADLESS,
    .shutdown = hlShutdown,
    .window_create = hlWindowCreate,
    .window_destroy = hlWindowDestroy,
    .window_show = hlWindowShow,
    .window_title = hlWindowNothing,
    .window_move = hlWindowMove,
    .window_activate = hlWindowNothing,
    .window_topmost = hlWindowTopmost,
    .window_present = hlWindowPresent,
    .window_cursor = hlWindowCursor,
    .window_text_cursor = nullptr, /* no input method headless */
    .capture = hlCapture,
    .gather = hlGather,
    .wakeup = nullptr, /* nothing sleeps but the poll of the watched descriptors */
    .tick = hlTick,
    .sleep = hlSleep,
    .timer_start = hlTimerNothing, /* the core set the due time */
    .timer_stop = hlTimerNothing,
    .watch_fd = hlWatch,
    .unwatch_fd = hlUnwatch,
    .message_box = hlMessageBox,
    .fatal_dialog = hlFatalDialog,
    .beep = hlBeep,
    .screen_size = hlScreenSize,
    .pointer_position = nullptr, /* the core's, from the input given */
    .window_move_drag = hlWindowMoveDrag,
};
