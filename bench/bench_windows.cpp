/* A main window showing a 100 MB document: paging down at several depths
** (the time of a page must not grow with the position), a pass from the top
** to the bottom, and jumps to random positions; then the scrollbar's thumb
** of an endless list dragged to its ends; every page and jump is
** painted into the window's surface as a draw event paints it. Each
** benchmark also reports its slowest step by the wall clock (max_ms) and by
** this thread's CPU time (max_cpu_ms), to hold against the 16 ms of one
** frame; the pass from top to bottom counts the pages over 16 ms by the
** wall clock and by CPU time, and times each page over 16 ms once more
** (over_16ms_again: those slow a second time too, so not the machine's
** other load). */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/ch_b.h"
#include "app/ch_init.h"
#include "dict/ch_dict.h"
#include "dict/ch_uses.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_sbar.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

namespace {

/* a brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) only checks that every
** case still works */
const WjPos kDocBytes = std::getenv("MIRVAK_BENCH_BRIEF") ? 2 * 1000 * 1000 : 100 * 1000 * 1000;

Qiang *gQ;
Vindo *gV;
Wenjian *gW;
Disco *gD;

/* Mixed text: short and long lines, ASCII and hanzi, some stacks. */
void
FillDocument(void)
{
  std::string chunk;
  std::mt19937 rng(7);
  static const char *pieces[] = {"The quick brown fox jumps over the lazy dog. ", "中文的句子没有空格。",
                                 "{我|wǒ}{们|men} ", "<b>bold</b> and <i>italic</i> words ", "12345 67890 "};
  while (chunk.size() < 1000 * 1000) {
    int n = (int)(rng() % 12) + 1;
    for (int i = 0; i < n; i++) chunk += pieces[rng() % 5];
    chunk += "\n";
  }
  while (WjNBytes(gW) + (WjPos)chunk.size() <= kDocBytes) WjAppend(gW, chunk.data(), (WjPos)chunk.size());
  WjGoToTop(gW);
  LAFlushTop(gW);
}

void
Paint(void)
{
  gD->dirtyRect = MVRect{};
  DiscoPaintBegin(gD);
  DrawQiang(gD);
  DiscoPaintEnd(gD);
}

/* One page down: the window's rows less one. */
bool
PageDown(void)
{
  MVRow n = VVCountRows(gV) - 1;
  bool moved = false;
  for (MVRow i = 0; i < n; i++) moved = LADown(gW) == MV_OK || moved;
  Paint();
  return moved;
}

double
Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
  return std::chrono::duration<double, std::milli>(b - a).count();
}

/* This thread's CPU time in ms: on a shared machine the slowest step by the
** clock on the wall also counts the time other programs had the CPU. */
double
CpuMs(void)
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* 50 pages from the given depth (percent of the document). */
void
BM_PageDownAtDepth(benchmark::State &state)
{
  WjPos at = (WjPos)((int64_t)kDocBytes * state.range(0) / 100);
  LAGoRow(gW, WjLegalizeUTF8Position(gW, at), 0);
  Paint();
  double worst = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    PageDown();
    worst = std::max(worst, Ms(t0, std::chrono::steady_clock::now()));
  }
  state.counters["max_ms"] = worst;
}
BENCHMARK(BM_PageDownAtDepth)->Arg(0)->Arg(25)->Arg(50)->Arg(75)->Arg(99)->Iterations(50)->Unit(benchmark::kMillisecond);

/* Every page from the top to the bottom. */
void
BM_PageDownTopToBottom(benchmark::State &state)
{
  double worst = 0, total = 0, worstCpu = 0;
  long pages = 0, over16 = 0, over16Cpu = 0, over16Again = 0;
  for (auto _ : state) {
    LAFlushTop(gW);
    Paint();
    for (;;) {
      WjPos top = LAGet(gW, 0);
      auto t0 = std::chrono::steady_clock::now();
      double c0 = CpuMs();
      bool moved = PageDown();
      double ms = Ms(t0, std::chrono::steady_clock::now());
      double cpu = CpuMs() - c0;
      worstCpu = std::max(worstCpu, cpu);
      if (cpu > 16) over16Cpu++;
      if (ms > 16) {
        /* the same page once more: a page slow again costs that much itself,
        ** one fast the second time waited for the machine */
        WjPos after = LAGet(gW, 0);
        LAGoRow(gW, top, 0);
        auto t1 = std::chrono::steady_clock::now();
        PageDown();
        if (Ms(t1, std::chrono::steady_clock::now()) > 16) over16Again++;
        LAGoRow(gW, after, 0);
      }
      if (ms > 16) over16++;
      worst = std::max(worst, ms);
      total += ms;
      if (!moved) break;
      pages++;
    }
  }
  state.counters["pages"] = (double)pages;
  state.counters["max_cpu_ms"] = worstCpu;
  state.counters["over_16ms"] = (double)over16;
  state.counters["over_16ms_cpu"] = (double)over16Cpu;
  state.counters["over_16ms_again"] = (double)over16Again;
  state.counters["max_ms"] = worst;
  state.counters["ms_per_page"] = pages > 0 ? total / (double)pages : 0;
}
BENCHMARK(BM_PageDownTopToBottom)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

/* A jump puts a random position on the top row, as a link or a search does. */
void
BM_JumpToRandomPosition(benchmark::State &state)
{
  std::mt19937 rng(11);
  double worst = 0, worstCpu = 0;
  for (auto _ : state) {
    WjPos at = WjLegalizeUTF8Position(gW, (WjPos)(rng() % (u32)kDocBytes));
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuMs();
    LAGoAnyRow(gW, at, VVCountRows(gV));
    Paint();
    worst = std::max(worst, Ms(t0, std::chrono::steady_clock::now()));
    worstCpu = std::max(worstCpu, CpuMs() - c0);
  }
  state.counters["max_ms"] = worst;
  state.counters["max_cpu_ms"] = worstCpu;
}
BENCHMARK(BM_JumpToRandomPosition)->Iterations(500)->Unit(benchmark::kMillisecond);

void
Mouse(u32 kind, MVXY x, MVXY y)
{
  PlatMsg m = {};
  m.win = QiangOSWin(gQ);
  m.kind = kind;
  m.mods = kind == PM_LBUTTONUP ? 0 : PLAT_MOD_LBUTTON;
  m.x = x;
  m.y = y;
  plat_headless_input(&m);
  plat_headless_pump();
}

/* The thumb of the code-point list (1,114,112 entries, from U+4E00) dragged
** to the middle, to the bottom and back to the top; each drag is painted.
** Only the rows in view are laid out: a drag must answer within a frame or
** two, wherever it goes (max_ms, max_cpu_ms: the slowest drag). */
void
BM_DragThumbOfAnEndlessList(benchmark::State &state)
{
  Wenjian *list = UUNewWindowForUnparsedCommand(gD, ROW_ANY, UU_ZINUM, "4E00", nullptr);
  if (list == nullptr) {
    state.SkipWithError("no list");
    return;
  }
  Vindo *v = WjVindo(list);
  VVSetCurrent(v);
  Paint();
  double worst = 0, worstCpu = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuMs();
    ScrollbarPos sp;
    GatherScrollbarInfo(v, &sp);
    MVXY x = sp.left + sp.width / 2, lo = sp.top + sp.arrowHeight, hi = sp.bottom - sp.arrowHeight - sp.thumbHeight;
    Mouse(PM_LBUTTONDOWN, x, sp.thumbPosition + 2);
    Mouse(PM_MOUSEMOVE, x, (lo + hi) / 2 + 2);
    Paint();
    Mouse(PM_MOUSEMOVE, x, hi + 40);
    Mouse(PM_LBUTTONUP, x, hi + 40);
    Paint();
    GatherScrollbarInfo(v, &sp);
    Mouse(PM_LBUTTONDOWN, x, sp.thumbPosition + 2);
    Mouse(PM_MOUSEMOVE, x, sp.top - 40);
    Mouse(PM_LBUTTONUP, x, sp.top - 40);
    Paint();
    worst = std::max(worst, Ms(t0, std::chrono::steady_clock::now()));
    worstCpu = std::max(worstCpu, CpuMs() - c0);
  }
  state.counters["max_ms"] = worst;
  state.counters["max_cpu_ms"] = worstCpu;
  VVCloseNoSave(v, 0, 0);
  VVSetCurrent(gV);
}
BENCHMARK(BM_DragThumbOfAnEndlessList)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  std::string run = "/tmp/mirvak-bench-windows-" + std::to_string(getpid());
  mkdir(run.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  if (MirvakStartCore(CORE_STORE | CORE_LINES) != MV_OK) return 1;
  UURegisterFeatures(); /* the endless list's window, as at start-up */
  UUInitialize();
  plat_headless_set_screen(1280, 1024);
  /* Debian's AR PL UMing for hanzi and Gentium Plus for pinyin, as the
  ** renderer's tests pin them; without them characters draw as boxes */
  if (UseFtHanziFont("/usr/share/fonts/truetype/arphic/uming.ttc") == MV_OK &&
      UseFtPinyinFont("/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf") == MV_OK) {
    SetMirvakFontSettingHanzi('f');
    SetMirvakFontSettingPinyin('f');
  }
  gQ = QiangNew();
  if (gQ == nullptr) return 1;
  gD = QiangDisco(gQ);
  plat_window_show(QiangOSWin(gQ), PLAT_SHOW_NORMAL);
  plat_window_move(QiangOSWin(gQ), 0, 0, 960, 740, 0);
  ShowInitializeDimensions(gD);
  gV = VVNew(0);
  if (gV == nullptr) return 1;
  gW = VVWenjian(gV);
  VVSetCurrent(gV);
  FillDocument();
  benchmark::RunSpecifiedBenchmarks();
  QiangResetForTests();
  BlwckFinish();
  plat_shutdown();
  benchmark::Shutdown();
  rmdir((run + "/mirvak").c_str());
  rmdir(run.c_str());
  return 0;
}
