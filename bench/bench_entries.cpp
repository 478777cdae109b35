/*
** Word and English-Chinese entries on the dictionaries that
** tools/prepare_data.sh built (MirvakData beside this program, or
** MIRVAK_BENCH_DATA):
**   convert  one record's display conversion: the word 中国 and the English
**            word China, record already read into a document;
**   entry    the whole entry document from its argument: index look-up,
**            record read, conversion, title and buttons (ci by serial, eng
**            by headword).
**   window   from the command to the drawn window: a sub-window opened
**            for "ci SERIAL" or "eng China" in a headless main window,
**            painted into its surface as a draw event paints it, then
**            closed ("China" has homographs: their page is the entry);
**            max_ms is the slowest by the wall clock.
** Goals: conversion under 50 µs, entry window under 16 ms.
*/
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_lb.h"
#include "dict/ch_uses.h"
#include "dict/ch_xdic.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

namespace {

Wenjian *gCiRecord, *gEngRecord;
std::string gSerial;

void
BM_ConvertWord(benchmark::State &state)
{
  DictOpt diop;
  CfgGetDictOptions(&diop);
  Wenjian *wD = MakeWenjian();
  for (auto _ : state) {
    WjWipe(wD);
    TranslateBandToDisplayFormat(gCiRecord, wD, nullptr, nullptr, 0, nullptr, 0, 0, &diop);
  }
  WjFree(wD);
}

void
BM_ConvertEnglish(benchmark::State &state)
{
  DictOpt diop;
  CfgGetDictOptions(&diop);
  Wenjian *wD = MakeWenjian();
  for (auto _ : state) {
    WjWipe(wD);
    EnglishBandToDisplayFormat(gEngRecord, wD, nullptr, 0, nullptr, 0, BOF_MODERN, &diop);
  }
  WjFree(wD);
}

void
BM_EntryWord(benchmark::State &state)
{
  for (auto _ : state) {
    Wenjian *w = MakeWenjian();
    if (CiShowBySerial(w, gSerial.c_str()) != MV_OK) state.SkipWithError("ci failed");
    WjFree(w);
  }
}

void
BM_EntryEnglish(benchmark::State &state)
{
  for (auto _ : state) {
    Wenjian *w = MakeWenjian();
    if (EngShowWord(w, "China") != MV_OK) state.SkipWithError("eng failed");
    WjFree(w);
  }
}

Qiang *gQ;

/* Opens the command's window, paints the main window and closes it again. */
void
WindowForCommand(benchmark::State &state, UUsageNum u, const char *param)
{
  Disco *d = QiangDisco(gQ);
  double worst = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Wenjian *w = UUNewWindowForUnparsedCommand(d, ROW_ANY, u, param, nullptr);
    if (w == nullptr || WjVindo(w) == nullptr || WjNBytes(w) == 0 ||
        (UUNumber(w) != u && !(u == UU_ENG && UUNumber(w) == UU_ENG_HOMOGRAPHS))) {
      state.SkipWithError("no entry window");
      break;
    }
    d->dirtyRect = MVRect{};
    DiscoPaintBegin(d);
    DrawQiang(d);
    DiscoPaintEnd(d);
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    VVCloseNoSave(WjVindo(w), 0, 0);
    state.ResumeTiming();
  }
  state.counters["max_ms"] = worst;
}

void
BM_WindowWord(benchmark::State &state)
{
  WindowForCommand(state, UU_CI, gSerial.c_str());
}

void
BM_WindowEnglish(benchmark::State &state)
{
  WindowForCommand(state, UU_ENG, "China");
}

/* The record of the first entry found under the key, into a new document. */
Wenjian *
ReadRecord(ChooseDictCZY czy, MirvakItem item)
{
  Wenjian *w = MakeWenjian();
  FILE *f = OpenDatabaseCZY(czy, "rb");
  if (f == nullptr || DictAppendFlatDbRec(w, f, item, nullptr) != MV_OK) {
    if (f) fclose(f);
    WjFree(w);
    return nullptr;
  }
  fclose(f);
  return w;
}

} // namespace

int
main(int argc, char **argv)
{
  namespace fs = std::filesystem;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string bin = n > 0 ? fs::path(std::string(exe, (size_t)n)).parent_path().string() : ".";
  std::string data = std::getenv("MIRVAK_BENCH_DATA") ? std::getenv("MIRVAK_BENCH_DATA") : bin + "/MirvakData";
  setenv("MIRVAK_DATA", data.c_str(), 1);
  if (MirvakStartCore(CORE_PATH | CORE_QUIET | CORE_TREE | CORE_STORE | CORE_DICT) != MV_OK) return 1;
  plat_headless_set_screen(1280, 1024);
  MirvakItem item;
  ZiNum zhongguo[] = {0x4E2D, 0x56FD, 0};
  if (CiaAskIndex(zhongguo, 2, &item) != vocabStatusFound || (gCiRecord = ReadRecord(CHOOSE_DICT_CIDIAN, item)) == nullptr) {
    std::fprintf(stderr, "bench_entries: no word dictionary in %s (run tools/prepare_data.sh)\n", data.c_str());
    return 0;
  }
  char line[3000];
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  if (FindEntryBand(gCiRecord, &b, CI_BANDS, B_SER, 1) == MV_OK) gSerial = b.content;
  MirvakItem items[4];
  if (GetListOfMatchingYinghan("China", items, 4, nullptr) == 0 ||
      (gEngRecord = ReadRecord(CHOOSE_DICT_YINGHAN, items[0])) == nullptr) {
    std::fprintf(stderr, "bench_entries: no English-Chinese dictionary in %s\n", data.c_str());
    return 0;
  }
  /* a main window as bench_windows makes it, with Debian's AR PL UMing and
  ** Gentium Plus (without them characters draw as boxes) */
  LAInitialize();
  UUInitialize();
  if (UseFtHanziFont("/usr/share/fonts/truetype/arphic/uming.ttc") == MV_OK &&
      UseFtPinyinFont("/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf") == MV_OK) {
    SetMirvakFontSettingHanzi('f');
    SetMirvakFontSettingPinyin('f');
  }
  if ((gQ = QiangNew()) == nullptr) return 1;
  plat_window_show(QiangOSWin(gQ), PLAT_SHOW_NORMAL);
  plat_window_move(QiangOSWin(gQ), 0, 0, 960, 740, 0);
  ShowInitializeDimensions(QiangDisco(gQ));
  benchmark::RegisterBenchmark("convert/ci-zhongguo", BM_ConvertWord)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("convert/eng-china", BM_ConvertEnglish)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("entry/ci-zhongguo", BM_EntryWord)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("entry/eng-china", BM_EntryEnglish)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("window/ci-zhongguo", BM_WindowWord)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("window/eng-china", BM_WindowEnglish)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WjFree(gCiRecord);
  WjFree(gEngRecord);
  QiangResetForTests();
  MirvakTreeFinish();
  BlwckFinish();
  plat_shutdown();
  return 0;
}
