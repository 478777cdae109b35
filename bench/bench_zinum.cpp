/*
** The strict UTF-8 decoder against ICU's U8_NEXT over the same mixed text
** (ASCII, Chinese, a few supplementary characters and malformed bytes).
*/
#include <benchmark/benchmark.h>

#include <string>
#include <unicode/utf8.h>

#include "base/ch_zinum.h"

static std::string
mixedText(void)
{
  std::string s;
  for (int i = 0; i < 2000; i++) {
    s += "pinyin zhong1 wen2 ";
    s += "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";
    if (i % 50 == 0) s += "\xF0\x9F\x98\x80\xC0\x80";
  }
  return s;
}

static void
BM_ZiNumberAdvance(benchmark::State &state)
{
  std::string s = mixedText();
  for (auto _ : state) {
    u32 sum = 0;
    for (const char *p = s.c_str(); *p;) sum += ZiNumberAdvance(&p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.size());
}
BENCHMARK(BM_ZiNumberAdvance);

static void
BM_IcuU8Next(benchmark::State &state)
{
  std::string s = mixedText();
  const uint8_t *b = (const uint8_t *)s.data();
  int32_t n = (int32_t)s.size();
  for (auto _ : state) {
    u32 sum = 0;
    for (int32_t i = 0; i < n;) {
      UChar32 c;
      U8_NEXT(b, i, n, c);
      sum += (u32)c;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.size());
}
BENCHMARK(BM_IcuU8Next);

BENCHMARK_MAIN();
