/*
** A long job through the worker protocol against the same job inline: a
** scan of a 100 MB document (counting its newlines by code point, with a
** yield check every 501 characters, as Find does) run by
** GenericProgressWrapper on a worker while the GUI thread takes its turn
** every 100 ms of real time, and run with no progress on the calling thread.
** The difference is the protocol's overhead (goal: under 5%).
**
** Run from a Release build: ./bench_prog
*/
#include "base/ch_b.h"
#include "shell/ch_prog.h"
#include "text/ch_w.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const size_t kTotal = 100u << 20;
Wenjian *gDoc;

struct Scan {
  Wenjian *w;
  u64 newlines;
  u64 yields;
};

void
ScanBody(ProgressEventInfo *pei)
{
  Scan *s = (Scan *)pei->info;
  WjGoToTop(s->w);
  int sinceCheck = 0;
  for (ZiNum z; (z = WjGetZin(s->w)) != ZI_NONE;) {
    if (z == '\n') s->newlines++;
    if (++sinceCheck == 501) {
      sinceCheck = 0;
      if (ProgressShouldBreak(pei)) s->yields++;
      if (GenericProgressShouldStop(pei)) return;
    }
  }
}

void
MakeDocument(void)
{
  if (gDoc) return;
  std::string chunk;
  const char *pieces[] = {"The quick brown fox ", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 ", "jumps over\n"};
  for (int i = 0; chunk.size() < 4096; i++) chunk += pieces[i % 3];
  gDoc = WjTemp();
  for (size_t done = 0; done < kTotal; done += chunk.size()) WjAppend(gDoc, chunk.data(), (WjPos)chunk.size());
}

void
Run(benchmark::State &state, MVBool doProgress)
{
  MakeDocument();
  Scan s = {gDoc, 0, 0};
  for (auto _ : state) {
    s.newlines = s.yields = 0;
    GenericProgressWrapper(&s, doProgress, "Searching...", nullptr, ScanBody, nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["newlines"] = (double)s.newlines;
  state.counters["turns"] = (double)s.yields;
  state.SetBytesProcessed((int64_t)WjNBytes(gDoc) * state.iterations());
}

void BM_ScanInline(benchmark::State &state) { Run(state, 0); }
void BM_ScanOnWorker(benchmark::State &state) { Run(state, 1); }

BENCHMARK(BM_ScanInline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanOnWorker)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
