/*
** Word segmentation of 4 MB of Debian's manpages-zh text (the hanzi lines
** of zh_CN, and of zh_TW, repeated), in MB/s: the hidden segmentation that
** every pinyin copy runs first, and the visible one with fix notation. The
** dictionaries are those of $MIRVAK_DATA, which must name a prepared data
** folder (the shipped word dictionary and its frequencies decide).
**
**   bench_segment [benchmark options]
*/
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/ch_b.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_w.h"

#include "bench_manpages.h"

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) segments the first
** 512 KB of the same lines once each way. */
static const bool kBrief = getenv("MIRVAK_BENCH_BRIEF") != nullptr;
static const size_t kTextBytes = kBrief ? 512u << 10 : 4u << 20;
static const int kIterations = kBrief ? 1 : 3;

/* The hanzi lines of the man pages of a language, repeated to kTextBytes. */
static std::string
manText(const char *lang)
{
  std::vector<std::string> lines = BenchManLines(lang);
  std::string s;
  while (!lines.empty() && s.size() < kTextBytes)
    for (size_t i = 0; i < lines.size() && s.size() < kTextBytes; i++) s += lines[i] + "\n";
  return s;
}

static const std::string &
textOf(const char *lang)
{
  static std::map<std::string, std::string> texts;
  auto it = texts.find(lang);
  if (it == texts.end()) it = texts.emplace(lang, manText(lang)).first;
  return it->second;
}

static MVBool
startOnce(void)
{
  static int state = -1;
  if (state >= 0) return (MVBool)state;
  state = 0;
  if (getenv("MIRVAK_DATA") == nullptr) return 0;
  setenv("MIRVAK_PLATFORM", "headless", 0);
  if (MirvakStartCore(CORE_PATH | CORE_TREE | CORE_STORE | CORE_DICT) != MV_OK) return 0;
  ProgressRunInline(MV_SET_TRUE);
  state = 1;
  return 1;
}

static void
segmentRun(benchmark::State &state, const char *lang, MVBool hidden)
{
  if (!startOnce()) {
    state.SkipWithError("MIRVAK_DATA must name a prepared data folder");
    return;
  }
  const std::string &t = textOf(lang);
  if (t.empty()) {
    state.SkipWithError("manpages-zh is not installed");
    return;
  }
  Wenjian *src = WjTemp();
  WjAppend(src, t.data(), (WjPos)t.size());
  u32 ambiguities = 0;
  for (auto _ : state) {
    Wenjian *dst = WjTemp();
    XformOptions xf = {src, dst, 0, (WjPos)t.size(), 0, nullptr, 0, 0, MTC_SEGMENT_HANZI};
    ambiguities = MakeSegmentedCopy(&xf, hidden, 0);
    benchmark::DoNotOptimize(WjNBytes(dst));
    WjFree(dst);
  }
  WjFree(src);
  state.counters["ambiguities"] = (double)ambiguities;
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)t.size());
}

static void BM_SegmentHidden_zh_CN(benchmark::State &state) { segmentRun(state, "zh_CN", 1); }
static void BM_SegmentVisible_zh_CN(benchmark::State &state) { segmentRun(state, "zh_CN", 0); }
static void BM_SegmentHidden_zh_TW(benchmark::State &state) { segmentRun(state, "zh_TW", 1); }
BENCHMARK(BM_SegmentHidden_zh_CN)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_SegmentVisible_zh_CN)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_SegmentHidden_zh_TW)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

BENCHMARK_MAIN();
