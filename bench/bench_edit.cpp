/*
** Typing into the middle of a large document: 10,000 characters in lines of
** 64 (Return ends each), one key message at a time through the main window
** procedure, each followed by the
** repaint of the window, in documents of 1 MB, 10 MB and 100 MB. The time
** per key should stay flat as the document grows. Headless back end; fonts
** as the data folder gives them (none: the drawing falls back to boxes).
**
** Also Ctrl+End in a document that is one long line of 128 KB to 2 MB.
**
** Run from a Release build: ./bench_edit [--benchmark_filter=...]
*/
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_qiang.h"
#include "text/ch_undo.h"
#include "text/ch_w.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) types 320 characters
** (five lines, each ended by Return) into documents of 1, 2 and 4 MB, and
** presses Ctrl+End once at each line length. */
const bool kBrief = std::getenv("MIRVAK_BENCH_BRIEF") != nullptr;

int kKeys = kBrief ? 320 : 10000; /* MIRVAK_BENCH_KEYS sets fewer, for profiling */

/* A main window of 800 x 600 holding one empty sub-window, the current one. */
Vindo *
NewWindowWithDocument(PlatWindow **win)
{
  Qiang *q = QiangNew();
  *win = QiangOSWin(q);
  plat_window_show(*win, PLAT_SHOW_NORMAL);
  plat_window_move(*win, 10, 10, 800, 600, 0);
  plat_headless_pump();
  ShowInitializeDimensions(QiangDisco(q));
  Vindo *v = VVNew(RowZero());
  VVSetCurrent(v);
  return v;
}

void
BM_TypeIntoMiddle(benchmark::State &state)
{
  size_t total = (size_t)state.range(0) << 20;
  PlatWindow *win = nullptr;
  Vindo *v = NewWindowWithDocument(&win);
  Wenjian *w = VVWenjian(v);
  std::string line = "The quick brown fox jumps over the lazy dog, \xE4\xB8\xAD\xE6\x96\x87.\n";
  std::string chunk;
  while (chunk.size() < 65536) chunk += line;
  for (size_t done = 0; done < total; done += chunk.size()) WjAppend(w, chunk.data(), (WjPos)chunk.size());
  WjPos mid = WjNBytes(w) / 2;
  mid -= mid % (WjPos)line.size(); /* at a line's start */
  WjEditingIsEnabled(w, MV_SET_TRUE);
  WjSetHighlightRange(w, mid, mid);
  LAGoAnyRow(w, mid, VVCountRows(v));
  for (auto _ : state) {
    for (int i = 0; i < kKeys; i++) {
      PlatMsg m = {};
      m.win = win;
      /* lines of 64 characters, as typed: a Return ends each */
      m.kind = i % 64 == 63 ? PM_KEYDOWN : PM_CHAR;
      m.key = i % 64 == 63 ? (u32)PLAT_KEY_RETURN : (u32)('a' + i % 26);
      plat_headless_input(&m);
      plat_headless_pump();
      plat_window_update(win); /* the repaint that follows the key */
    }
  }
  /* seconds per key, shown as a rate inverted */
  state.counters["per_key"] = benchmark::Counter((double)kKeys * (double)state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  VVCloseNoSave(v, 0, 0);
  QiangResetForTests();
}

/* Ctrl+End in a document that is one long line of 中 (range(0) KB), with
** the repaint that follows: the layout of the rows on the way costs the
** same per row however long the line is, so the time should grow with the
** line, not with its square. */
void
BM_CtrlEndOnOneLongLine(benchmark::State &state)
{
  PlatWindow *win = nullptr;
  Vindo *v = NewWindowWithDocument(&win);
  Wenjian *w = VVWenjian(v);
  std::string line;
  while (line.size() < ((size_t)state.range(0) << 10)) line += "\xE4\xB8\xAD";
  WjAppend(w, line.data(), (WjPos)line.size());
  WjEditingIsEnabled(w, MV_SET_TRUE);
  for (auto _ : state) {
    state.PauseTiming();
    WjSetHighlightRange(w, 0, 0);
    LAFlushTop(w);
    state.ResumeTiming();
    PlatMsg m = {};
    m.win = win;
    m.kind = PM_KEYDOWN;
    m.key = PLAT_KEY_END;
    m.mods = PLAT_MOD_CTRL;
    plat_headless_input(&m);
    plat_headless_pump();
    plat_window_update(win);
  }
  state.SetBytesProcessed((int64_t)line.size() * state.iterations());
  VVCloseNoSave(v, 0, 0);
  QiangResetForTests();
}

} // namespace

const int kEndPresses = kBrief ? 1 : 3;
BENCHMARK(BM_CtrlEndOnOneLongLine)->Arg(128)->Arg(512)->Arg(2048)->Iterations(kEndPresses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeIntoMiddle)->Arg(1)->Arg(kBrief ? 2 : 10)->Arg(kBrief ? 4 : 100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (getenv("MIRVAK_BENCH_KEYS")) kKeys = atoi(getenv("MIRVAK_BENCH_KEYS"));
  if (MirvakStartCore(CORE_STORE | CORE_LINES) != MV_OK) return 1;
  UndoInitialize();
  MovInitialize();
  benchmark::RunSpecifiedBenchmarks();
  BlwckFinish();
  plat_shutdown();
  return 0;
}
