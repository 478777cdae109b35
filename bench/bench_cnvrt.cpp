/*
** Plain search over 32 MB of mixed Chinese and English text, as Find does
** it: each character of the text decoded and compared with the search
** string's characters, with the inclusive option off (compared as they
** are) and on (each text character mapped through the search table first:
** case, superscript digits and the forms of the searched characters), beside
** grep -c -F on the same bytes in a file.
**
** Run from a Release build: ./bench_cnvrt [--benchmark_filter=...]
*/
#include "base/ch_cfg.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) searches 4 MB of the
** same text. */
const size_t kTotal = std::getenv("MIRVAK_BENCH_BRIEF") ? 4u << 20 : 32u << 20;
/* the search: 发展 (to develop); the text also holds 發展 and 髮展 */
const char kSearch[] = "\xE5\x8F\x91\xE5\xB1\x95";

const std::string &
Text(void)
{
  static std::string text;
  if (text.empty()) {
    const char *pieces[] = {"Economic ", "\xE5\x8F\x91\xE5\xB1\x95", " of the ", "\xE4\xB8\xAD\xE5\x9B\xBD",
                            "\xE7\x99\xBC\xE5\xB1\x95", " region ", "\xE9\xAB\xAE\xE5\xB1\x95", "\n"};
    for (int i = 0; text.size() < kTotal; i++) text += pieces[i % 8];
  }
  return text;
}

size_t
BenchVariants(ZiNum zin, ZiNum *v)
{
  const ZiNum fa[3] = {0x767C, 0x9AEE, 0x53D1};
  for (ZiNum x : fa)
    if (x == zin) {
      for (int i = 0; i < 3; i++) v[i] = fa[i];
      return 3;
    }
  return 1;
}

/* Matches of the search in the text, every character mapped when asked. */
size_t
Scan(MVBool inclusive)
{
  CfgOptionSearchInclusive(inclusive ? MV_SET_TRUE : MV_SET_FALSE);
  ZiMapTable map;
  ZiNum z[8];
  MVBool mapText = MakeSearchStringAndTable(kSearch, z, &map);
  size_t n = ZinStringLength(z), matched = 0, count = 0;
  const char *p = Text().data(), *end = p + Text().size();
  while (p < end) {
    ZiNum c = ZiNumberAdvance(&p);
    if (mapText) c = MapZi(&map, c);
    if (c == z[matched]) {
      if (++matched == n) {
        count++;
        matched = 0;
      }
    } else
      matched = c == z[0] ? 1 : 0;
  }
  return count;
}

/* Argument 0: the inclusive option off; 1: on. */
void
BM_Search(benchmark::State &state)
{
  CvtSetVariantSourceForTests(BenchVariants);
  size_t found = 0;
  for (auto _ : state) found = Scan(state.range(0) != 0);
  state.counters["matches"] = (double)found;
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Text().size());
}
BENCHMARK(BM_Search)->ArgName("inclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void
BM_GrepFixedString(benchmark::State &state)
{
  char path[] = "/tmp/bench_cnvrt_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, Text().data(), Text().size()) != (ssize_t)Text().size()) {
    state.SkipWithError("cannot write the text file");
    return;
  }
  close(fd);
  std::string cmd = std::string("grep -c -F '") + kSearch + "' " + path + " > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) < 0) state.SkipWithError("grep did not run");
  unlink(path);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Text().size());
}
BENCHMARK(BM_GrepFixedString)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
