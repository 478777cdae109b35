/*
** Text storage against the standard library's structures, in one run:
** appending 100 MB of mixed text to a document, 100,000 random inserts and
** deletes in it, and reading it back by code point and by line, forwards
** and backwards. The document keeps its bytes in the block file, with only
** the buffer pool (at most 64 blocks) in memory.
**
** Each side is what a program would choose for the work. Appending is timed
** into a std::string and into a rope (libstdc++'s __gnu_cxx::crope, a tree
** of shared pieces, as an editor holds long text that changes in the
** middle); the random edits run on the rope, since a flat std::string moves
** half of 100 MB at each one. The rope's text after the edits is copied,
** untimed, into the std::string, and each reading walk of the document is
** followed by the same walk of that std::string (a flat array, the
** fastest a reader can walk), which must find the same characters or lines.
** Everything on the other side stays in memory.
**
** Run from a Release build: ./bench_text [--benchmark_filter=...]
** To time the reading alone, leave both edit phases out, so that the two
** sides still hold the same text: --benchmark_filter=-RandomEdits
*/
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "text/ch_w.h"

#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cstring>
#include <ext/rope>
#include <random>
#include <string>

namespace {

/* bytes appended; a brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) only
** checks that every case still works */
const size_t kTotal = std::getenv("MIRVAK_BENCH_BRIEF") ? (2u << 20) : (100u << 20);
const int kEdits = std::getenv("MIRVAK_BENCH_BRIEF") ? 2000 : 100000; /* random inserts and deletes, half each */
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

__gnu_cxx::crope gRope;

void
BM_RopeAppend100MB(benchmark::State &state)
{
  const std::string &chunk = MixedChunk();
  for (auto _ : state) {
    gRope.clear();
    for (size_t done = 0; done < kTotal; done += chunk.size()) gRope.append(chunk.data(), chunk.size());
  }
  state.SetBytesProcessed((int64_t)gRope.size());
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

/* The same edits on the rope; its text then becomes the std::string's, for
** the reading walks (not timed). */
void
BM_RopeRandomEdits(benchmark::State &state)
{
  if (gRope.size() < 2 * kEditLen) return state.SkipWithError("run the append first");
  std::vector<WjPos> pos = EditPositions(gRope.size());
  const char *bytes = "0123456789ABCDEF";
  for (auto _ : state) {
    for (int i = 0; i < kEdits; i++) {
      if (i % 2 == 0) gRope.insert((size_t)pos[(size_t)i], bytes, kEditLen);
      else gRope.erase((size_t)pos[(size_t)i], kEditLen);
    }
  }
  state.SetItemsProcessed(kEdits);
  gStr.assign(gRope.c_str(), gRope.size());
}

/* What each document walk found, for the std::string walk after it to match:
** both sides must decode the same characters or lines, or the comparison is
** not of equal work. The std::string walks decode with the text buffer's own
** UTF-8 rules (TwxtUtf8Len, TwxtUtf8Decode), so both check every character
** alike. */
u64 gDocSum, gDocCount;

void
DocWalked(benchmark::State &state, u64 sum, u64 n)
{
  benchmark::DoNotOptimize(sum);
  gDocSum = sum;
  gDocCount = n;
  state.counters["items"] = (double)n;
  state.SetBytesProcessed((int64_t)WjNBytes(gDoc));
}

void
CheckSame(benchmark::State &state, u64 sum, u64 n)
{
  benchmark::DoNotOptimize(sum);
  state.counters["items"] = (double)n;
  state.SetBytesProcessed((int64_t)gStr.size());
  if (sum != gDocSum || n != gDocCount) state.SkipWithError("the std::string walk disagrees with the document's");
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
  DocWalked(state, sum, n);
}

void
BM_StringReadByCodePoint(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  for (auto _ : state) {
    const uc *p = (const uc *)gStr.data(), *end = p + gStr.size();
    while (p < end) {
      int len = TwxtUtf8Len(*p);
      if (end - p < len) break;
      sum += len == 1 ? (ZiNum)*p : TwxtUtf8Decode(p, len);
      p += len;
      n++;
    }
  }
  CheckSame(state, sum, n);
}

void
BM_DocReadByCodePointBack(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  if (gDoc == nullptr) return state.SkipWithError("run the append first");
  Twxt *t = WjText(gDoc);
  for (auto _ : state) {
    TwxtSeekEnd(t);
    for (; TwxtGetPos(t) > 0; n++) sum += TwxtGetPreviousZin(t);
  }
  DocWalked(state, sum, n);
}

/* Back by character with the text buffer's rules: up to four bytes back to
** the first that is not a continuation byte (four continuation bytes in a
** row are stepped over as ZI_NONE); a lead byte that promises more than
** follows it is ZI_BAD. */
void
BM_StringReadByCodePointBack(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  for (auto _ : state) {
    const uc *begin = (const uc *)gStr.data(), *p = begin + gStr.size();
    for (; p > begin; n++) {
      int k = 1;
      while (k < 4 && p - k > begin && (p[-k] & 0xC0) == 0x80) k++;
      if (k == 4 && (p[-4] & 0xC0) == 0x80) {
        sum += ZI_NONE;
        p -= 4;
        continue;
      }
      int len = TwxtUtf8Len(p[-k]);
      sum += len > k ? ZI_BAD : TwxtUtf8Decode(p - k, len);
      p -= k;
    }
  }
  CheckSame(state, sum, n);
}

/* By line as the layout reads: the line from the cursor into a growing
** string, then the cursor moved past it. */
void
BM_DocReadByLine(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  if (gDoc == nullptr) return state.SkipWithError("run the append first");
  ExtenStr es;
  InitializeExtenStr(&es);
  for (auto _ : state) {
    WjGoToTop(gDoc);
    for (int len; (len = WjReadLineExS(gDoc, &es)) > 0; n++) {
      sum += (uc)es.s[len - 1] + (u64)len;
      WjSetPos(gDoc, WjGetPos(gDoc) + len);
    }
  }
  FreeExtenStr(&es);
  DocWalked(state, sum, n);
}

void
BM_StringReadByLine(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  std::string line;
  for (auto _ : state) {
    for (size_t at = 0; at < gStr.size(); n++) {
      size_t nl = gStr.find('\n', at);
      size_t len = (nl == std::string::npos ? gStr.size() : nl + 1) - at;
      line.assign(gStr, at, len);
      sum += (uc)line[len - 1] + (u64)len;
      at += len;
    }
  }
  CheckSame(state, sum, n);
}

/* Back by line as the layout steps up: to the start of the line before. */
void
BM_DocReadByLineBack(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  if (gDoc == nullptr) return state.SkipWithError("run the append first");
  for (auto _ : state) {
    WjGoToBottom(gDoc);
    for (; WjUpLine(gDoc) == MV_OK; n++) sum += (u64)WjGetPos(gDoc);
  }
  DocWalked(state, sum, n);
}

void
BM_StringReadByLineBack(benchmark::State &state)
{
  u64 sum = 0, n = 0;
  for (auto _ : state) {
    const char *begin = gStr.data();
    for (size_t at = gStr.size(); at > 0; n++) {
      const char *nl = at >= 2 ? (const char *)memrchr(begin, '\n', at - 1) : nullptr;
      at = nl ? (size_t)(nl - begin) + 1 : 0;
      sum += at;
    }
  }
  CheckSame(state, sum, n);
}

/* Each phase runs once, in order, on the text the previous phase left. */
BENCHMARK(BM_DocAppend100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringAppend100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RopeAppend100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocRandomEdits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RopeRandomEdits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocReadByCodePoint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringReadByCodePoint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocReadByCodePointBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringReadByCodePointBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocReadByLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringReadByLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocReadByLineBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringReadByLineBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (MirvakStartCore(CORE_STORE) != MV_OK) return 1;
  benchmark::RunSpecifiedBenchmarks();
  WjFree(gDoc);
  gRope.clear();
  BlwckFinish();
  benchmark::Shutdown();
  return 0;
}
