/*
** Text storage against std::string, in one run: appending 100 MB of mixed
** text to a document, 100,000 random inserts and deletes in it, and reading
** it back in order by code point. The document keeps its bytes in the block
** file, with only the buffer pool (at most 64 blocks) in memory.
**
** Run from a Release build: ./bench_text [--benchmark_filter=...]
*/
#include "base/ch_b.h"
#include "text/ch_w.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

const size_t kTotal = 100u << 20; /* bytes appended */
const int kEdits = 100000;        /* random inserts and deletes, half each */
const int kEditLen = 16;          /* bytes per insert or delete */

/* A 4 KiB chunk of ASCII, Chinese (3-byte) and emoji (4-byte) characters,
** with newlines; appended again and again. */
const std::string &
MixedChunk(void)
{
  static std::string chunk;
  if (chunk.empty()) {
    const char *pieces[] = {"The quick brown fox ", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 ", "\xF0\x9F\x98\x80 ",
                            "jumps over ", "\xE6\xBC\xA2\xE5\xAD\x97", "\n"};
    for (int i = 0; chunk.size() < 4096; i++) chunk += pieces[i % 6];
  }
  return chunk;
}

/* The edit positions, the same for both contestants. */
std::vector<WjPos>
EditPositions(size_t length)
{
  std::mt19937 rng(42);
  std::vector<WjPos> pos((size_t)kEdits);
  for (int i = 0; i < kEdits; i++) pos[(size_t)i] = (WjPos)(rng() % (length - kEditLen));
  return pos;
}

Wenjian *gDoc;
std::string gStr;

void
BM_DocAppend100MB(benchmark::State &state)
{
  const std::string &chunk = MixedChunk();
  for (auto _ : state) {
    WjFree(gDoc);
    gDoc = WjTemp();
    for (size_t done = 0; done < kTotal; done += chunk.size()) WjAppend(gDoc, chunk.data(), (WjPos)chunk.size());
  }
  state.SetBytesProcessed((int64_t)WjNBytes(gDoc));
}

void
BM_StringAppend100MB(benchmark::State &state)
{
  const std::string &chunk = MixedChunk();
  for (auto _ : state) {
    gStr.clear();
    gStr.shrink_to_fit();
    for (size_t done = 0; done < kTotal; done += chunk.size()) gStr.append(chunk);
  }
  state.SetBytesProcessed((int64_t)gStr.size());
}

void
BM_DocRandomEdits(benchmark::State &state)
{
  if (gDoc == nullptr || WjNBytes(gDoc) < 2 * kEditLen) return state.SkipWithError("run the append first");
  std::vector<WjPos> pos = EditPositions((size_t)WjNBytes(gDoc));
  const char *bytes = "0123456789ABCDEF";
  for (auto _ : state) {
    for (int i = 0; i < kEdits; i++) {
      WjSetPos(gDoc, pos[(size_t)i]);
      if (i % 2 == 0) WjInsert(gDoc, bytes, kEditLen);
      else WjDelete(gDoc, kEditLen);
    }
  }
  state.SetItemsProcessed(kEdits);
}

void
BM_StringRandomEdits(benchmark::State &state)
{
  if (gStr.size() < 2 * kEditLen) return state.SkipWithError("run the append first");
  std::vector<WjPos> pos = EditPositions(gStr.size());
  const char *bytes = "0123456789ABCDEF";
  for (auto _ : state) {
    for (int i = 0; i < kEdits; i++) {
      if (i % 2 == 0) gStr.insert((size_t)pos[(size_t)i], bytes, kEditLen);
      else gStr.erase((size_t)pos[(size_t)i], kEditLen);
    }
  }
  state.SetItemsProcessed(kEdits);
}

void
BM_DocReadByCodePoint(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  if (gDoc == nullptr) return state.SkipWithError("run the append first");
  for (auto _ : state) {
    WjGoToTop(gDoc);
    for (ZiNum z; (z = WjGetZin(gDoc)) != ZI_NONE; n++) sum += z;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["codepoints"] = (double)n;
  state.SetBytesProcessed((int64_t)WjNBytes(gDoc));
}

/* The same decoding rules as the text buffer's reader. */
void
BM_StringReadByCodePoint(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  for (auto _ : state) {
    const uc *p = (const uc *)gStr.data(), *end = p + gStr.size();
    while (p < end) {
      ZiNum z = *p++;
      int len = z >= 0xC2 && z <= 0xDF ? 2 : z >= 0xE0 && z <= 0xEF ? 3 : z >= 0xF0 && z <= 0xF7 ? 4 : 1;
      if (len > 1) {
        if (end - p < len - 1) break;
        z &= 0x7Fu >> len;
        for (int i = 1; i < len; i++) z = (z << 6) | (*p++ & 0x3Fu);
      }
      sum += z;
      n++;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["codepoints"] = (double)n;
  state.SetBytesProcessed((int64_t)gStr.size());
}

/* Each phase runs once, in order, on the text the previous phase left. */
BENCHMARK(BM_DocAppend100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringAppend100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocRandomEdits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringRandomEdits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocReadByCodePoint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringReadByCodePoint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (BlwckOpenStore() != MV_OK) return 1;
  benchmark::RunSpecifiedBenchmarks();
  WjFree(gDoc);
  BlwckFinish();
  benchmark::Shutdown();
  return 0;
}
