/*
** The description store at start-up: ZZInitialize of the full store (read,
** unscramble, index) beside a plain read of the same file, and decoding every
** description it holds. The store is the one prepare_data.sh builds
** (MIRVAK_DATA, else ./MirvakData); without it the benchmarks say so.
*/
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ch_path.h"
#include "zdl/ch_zz.h"

static std::string
storePath(void)
{
  static bool ready = false;
  const char *data = std::getenv("MIRVAK_DATA");
  std::string folder = data ? data : "MirvakData";
  if (!ready) {
    setenv("MIRVAK_DATA", folder.c_str(), 1);
    PathForget();
    InitializePath(nullptr);
    ready = true;
  }
  return folder + "/M4DB/zdl.mirvakbin";
}

static void
BM_PlainReadOfTheFile(benchmark::State &state)
{
  std::string path = storePath();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("no store: run tools/prepare_data.sh");
      return;
    }
    std::string all;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) all.append(buf.data(), n);
    std::fclose(f);
    benchmark::DoNotOptimize(all.data());
  }
}
BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond);

static void
BM_ZZInitialize(benchmark::State &state)
{
  storePath();
  for (auto _ : state) {
    if (ZZInitialize() != MV_OK) {
      state.SkipWithError("no store: run tools/prepare_data.sh");
      return;
    }
  }
  state.counters["bytes"] = GetTheBinZdl() ? GetTheBinZdl()->dataSize : 0;
  ZZFinish();
}
BENCHMARK(BM_ZZInitialize)->Unit(benchmark::kMillisecond);

static void
BM_LoadEveryDescription(benchmark::State &state)
{
  storePath();
  if (ZZInitialize() != MV_OK) {
    state.SkipWithError("no store: run tools/prepare_data.sh");
    return;
  }
  BinZDL *s = GetTheBinZdl();
  long loaded = 0;
  for (auto _ : state) {
    loaded = 0;
    for (ZiNum z = s->minZin; z <= s->maxZin; z++) {
      Miaomiao *mm = NewMiaomiaoFromZinVar(z, 0);
      if (mm == nullptr) continue;
      loaded++;
      FreeMiaomiao(mm);
    }
  }
  state.counters["descriptions"] = (double)loaded;
  ZZFinish();
}
BENCHMARK(BM_LoadEveryDescription)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
