/*
** Character entries on the character dictionary that tools/prepare_data.sh
** built (MirvakData beside this program, or MIRVAK_BENCH_DATA):
**   entry     "zi 中" from the command to the drawn headless window: the
**             window opened, the entry built, the main window painted, the
**             window closed again (goal under 16 ms);
**   topline   GetZiLineNoFreqApplyDictOpts over the 3,000 most used
**             characters ("mostused.mirvak"), with the index kept open,
**             against opening it for each line (goal under 20 µs a line).
*/
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_uses.h"
#include "dict/ch_zidian.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

namespace {

Qiang *gQ;
Disco *gD;
std::vector<ZiNum> gMostUsed;

void
BM_EntryDrawn(benchmark::State &state)
{
  for (auto _ : state) {
    Wenjian *w = UUNewWindowForUnparsedCommand(gD, 0, UU_ZI, "\xE4\xB8\xAD", nullptr);
    if (w == nullptr) {
      state.SkipWithError("zi failed");
      break;
    }
    gD->dirtyRect = MVRect{};
    DiscoPaintBegin(gD);
    DrawQiang(gD);
    DiscoPaintEnd(gD);
    state.PauseTiming();
    VVCloseNoSave(WjVindo(w), 0, 0);
    state.ResumeTiming();
  }
}

void
BM_TopLines(benchmark::State &state)
{
  bool keep = state.range(0) != 0;
  char line[ZI_LINE_MAX + 1];
  for (auto _ : state) {
    if (keep) ZiCanKeepTreeOpen(MV_SET_TRUE);
    for (ZiNum z : gMostUsed) benchmark::DoNotOptimize(GetZiLineNoFreqApplyDictOpts(z, line, sizeof line));
    if (keep) ZiCloseTheKeptOpenTree();
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)gMostUsed.size());
  state.counters["us_per_line"] =
      benchmark::Counter((double)gMostUsed.size(), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

} // namespace

int
main(int argc, char **argv)
{
  namespace fs = std::filesystem;
  benchmark::Initialize(&argc, argv);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string bin = n > 0 ? fs::path(std::string(exe, (size_t)n)).parent_path().string() : ".";
  std::string data = std::getenv("MIRVAK_BENCH_DATA") ? std::getenv("MIRVAK_BENCH_DATA") : bin + "/MirvakData";
  std::string run = "/tmp/mirvak-bench-zidian-" + std::to_string(getpid());
  mkdir(run.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  setenv("MIRVAK_DATA", data.c_str(), 1);
  if (MirvakStartCore(CORE_PATH | CORE_QUIET | CORE_TREE | CORE_STORE | CORE_LINES | CORE_USAGES | CORE_DICT) != MV_OK)
    return 1;
  plat_headless_set_screen(1280, 1024);
  char line[ZI_LINE_MAX + 1];
  if (ZiAskIndex(0x4E2D, nullptr) < 0) {
    std::fprintf(stderr, "bench_zidian: no character dictionary in %s (run tools/prepare_data.sh)\n", data.c_str());
    return 0;
  }
  /* the 3,000 most used characters, in rank order */
  FILE *f = std::fopen((data + "/Text/mostused.mirvak").c_str(), "rb");
  for (int c; f && gMostUsed.size() < 3000 && std::fgets(line, sizeof line, f);)
    for (const char *p = line; *p && gMostUsed.size() < 3000;) {
      ZiNum z = ZiNumberAdvance(&p);
      c = ZinIsCJK(z);
      if (c) gMostUsed.push_back(z);
    }
  if (f) std::fclose(f);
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
  benchmark::RegisterBenchmark("entry/zi-zhong-drawn", BM_EntryDrawn)->Unit(benchmark::kMillisecond);
  if (!gMostUsed.empty()) {
    benchmark::RegisterBenchmark("topline/most-used-3000", BM_TopLines)
        ->ArgName("kept_open")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  QiangResetForTests();
  MirvakTreeFinish();
  BlwckFinish();
  plat_shutdown();
  benchmark::Shutdown();
  rmdir((run + "/mirvak").c_str());
  rmdir(run.c_str());
  return 0;
}
