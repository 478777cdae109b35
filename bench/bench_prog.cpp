/*
** A long job through the worker protocol against the same job inline: a
** scan of a 100 MB document (counting its newlines by code point, with a
** yield check every 501 characters, as Find does) run by
** GenericProgressWrapper on a worker while the GUI thread takes its turn
** every 100 ms of real time, and run with no progress on the calling thread.
** The difference is the protocol's overhead (goal: under 5%). Also the
** time Stop takes during "Reading..." of a 200 MB file, during the save of a
** 200 MB document and during the .odt export of a 16 MB one.
**
** Run from a Release build: ./bench_prog
*/
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "plat.h"
#include "plat_test.h"
#include "convert/ch_cnvrt.h"
#include "shell/ch_prog.h"
#include "text/ch_filfo.h"
#include "text/ch_save.h"
#include "text/ch_w.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) checks that each case
** still works, in fewer iterations on documents of the same kind but a few
** megabytes long: the scan reads 4 MB, "Reading..." and the save have 8 MB,
** the export 1 MB, and the late Esc comes as late in those (turn 120 of the
** 8 MB save instead of 3000 of the 200 MB one, turn 187 of the 1 MB export
** instead of 3000 of the 16 MB one), so that each job is still stopped,
** early and late. */
const bool kBrief = std::getenv("MIRVAK_BENCH_BRIEF") != nullptr;
const size_t kTotal = kBrief ? 4u << 20 : 100u << 20;
const int kFileMB = kBrief ? 8 : 200, kExportMB = kBrief ? 1 : 16;
const int kLateSaveTurn = 3000 * kFileMB / 200, kLateExportTurn = 3000 * kExportMB / 16;

/* 0 when path now holds text. */
int
WriteWhole(const std::string &path, const std::string &text)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return -1;
  size_t n = fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0 && n == text.size() ? 0 : -1;
}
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

/* Stop during "Reading..." of a 200 MB UTF-8 file: the time from the moment
** Esc goes down (pressed on the GUI thread by a timer at 500 ms of the job,
** on the headless back end, whose pauses between turns take no real time)
** to the end of the job, the worker joined and the reader back. On a display
** the GUI thread's pause adds at most 10 ms: it ends when events come. */
std::chrono::steady_clock::time_point escDown;
int escPresses;

intptr_t
PressEscOnTimer(PlatWindow *win, PlatMsg *msg)
{
  if (msg->kind != PM_TIMER || escPresses > 0) return 0;
  PlatMsg key = {};
  key.win = win;
  key.kind = PM_KEYDOWN;
  key.key = PLAT_KEY_ESCAPE;
  escDown = std::chrono::steady_clock::now();
  escPresses++;
  plat_headless_input(&key);
  return 0;
}

/* A path of this process's own in the temporary folder: runs of the
** benchmark side by side (two test runs on one machine) must not write,
** read or remove each other's files. */
std::string
TmpPath(const char *name)
{
  return std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + std::to_string(getpid()) + "-" + name;
}

/* mb megabytes of line, line after line. */
std::string
Repeated(const char *line, int mb)
{
  std::string block, all;
  while (block.size() < (1u << 20)) block += line;
  for (int i = 0; i < mb; i++) all += block;
  return all;
}

/* Runs job once an iteration, Esc going down at the job's turn given as
** the benchmark's argument (a turn is 100 ms of the virtual clock; the GUI
** thread takes one at about each of the job's looks at Stop), and counts
** the runs it answers were stopped and their mean time from the key to the
** job's return. */
template <typename Job>
void
TimeStops(benchmark::State &state, Job job)
{
  plat_init(nullptr, nullptr, 1);
  PlatWindowSpec spec = {};
  spec.proc = PressEscOnTimer;
  PlatWindow *win = plat_window_create(&spec);
  double ms = 0;
  int stopped = 0;
  for (auto _ : state) {
    escPresses = 0;
    plat_set_timer(win, 1, (u32)state.range(0) * 100);
    bool wasStopped = job();
    auto end = std::chrono::steady_clock::now();
    if (wasStopped && escPresses > 0) {
      stopped++;
      ms += std::chrono::duration<double, std::milli>(end - escDown).count();
    }
    plat_kill_timer(win, 1);
    PlatMsg up = {};
    up.win = win;
    up.kind = PM_KEYUP;
    up.key = PLAT_KEY_ESCAPE;
    plat_headless_input(&up);
    plat_headless_pump();
  }
  state.counters["stopped"] = stopped;
  state.counters["esc_to_end_ms"] = stopped ? ms / stopped : 0;
  plat_shutdown();
}

const char kLine[] = "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE4\xB8\x80\xE8\xA1\x8C, and English too.\n";

void
BM_StopDuringReading(benchmark::State &state)
{
  std::string path = TmpPath("bench_prog_reading.txt");
  if (WriteWhole(path, Repeated(kLine, kFileMB)) != 0) {
    state.SkipWithError("cannot write the file");
    return;
  }
  /* Read through one handle, the name gone at once: nothing else can
  ** change or remove the file meanwhile, and a run killed while it reads
  ** leaves nothing behind. */
  FILE *f = fopen(path.c_str(), "rb");
  unlink(path.c_str());
  if (f == nullptr) {
    state.SkipWithError("cannot open the file");
    return;
  }
  double readMB = 0;
  TimeStops(state, [&] {
    Wenjian *w = WjTemp();
    fseeko(f, 0, SEEK_SET);
    FFReadStatus st = FFRead(w, f, FF_UTF8, -1, 0, nullptr, 0);
    if (st == FFREAD_CANCEL) readMB += WjNBytes(w) / 1048576.0;
    WjFree(w);
    return st == FFREAD_CANCEL;
  });
  fclose(f);
  state.counters["read_MB"] = state.counters["stopped"] > 0 ? readMB / state.counters["stopped"] : 0;
}

/* Stop during the save of a 200 MB document: the replace aborted, its
** temporary removed, the old file kept. */
void
BM_StopDuringSaving(benchmark::State &state)
{
  std::string path = TmpPath("bench_prog_saving.txt"), text = Repeated(kLine, kFileMB);
  Wenjian *w = WjTemp();
  WjAppend(w, text.data(), (WjPos)text.size());
  if (WriteWhole(path, "old") != 0) {
    state.SkipWithError("cannot write the file");
    return;
  }
  TimeStops(state, [&] { return SaveWenjianToPath(w, path.c_str(), FF_UTF8, 0, nullptr) == MV_ERR_CANCELED; });
  WjFree(w);
  unlink(path.c_str());
}

/* Stop during the .odt export of a 16 MB {hanzi|pinyin} document: the old
** file kept. */
void
BM_StopDuringExport(benchmark::State &state)
{
  std::string path = TmpPath("bench_prog_export.odt"), text = Repeated("{\xE4\xB8\xAD\xE5\x9B\xBD|Zh\xC5\x8Dnggu\xC3\xB3} text\n", kExportMB);
  Wenjian *src = WjTemp();
  WjAppend(src, text.data(), (WjPos)text.size());
  TimeStops(state, [&] {
    if (WriteWhole(path, "old") != 0) return false;
    plat_headless_script_file(1, path.c_str(), 0);
    SetCurrentTransformByNumber(MTC_PINYIN_OPENOFFICE);
    XformOptions xf = {};
    xf.doProgress = 1;
    ReallyMakeTransformedCopy(src, nullptr, &xf);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size == 3;
  });
  WjFree(src);
  unlink(path.c_str());
}

const int kScans = kBrief ? 1 : 3, kStops = kBrief ? 2 : 10;

BENCHMARK(BM_ScanInline)->Iterations(kScans)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanOnWorker)->Iterations(kScans)->Unit(benchmark::kMillisecond)->UseRealTime();
/* Esc at the fifth turn; for the save also late in its writing, for the
** export late in its conversion. */
BENCHMARK(BM_StopDuringReading)->Arg(5)->Iterations(kStops)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StopDuringSaving)->Arg(5)->Arg(kLateSaveTurn)->Iterations(kStops)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StopDuringExport)->Arg(5)->Arg(kLateExportTurn)->Iterations(kStops)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (MirvakStartCore(CORE_STORE) != MV_OK) return 1;
  benchmark::RunSpecifiedBenchmarks();
  WjFree(gDoc);
  BlwckFinish();
  benchmark::Shutdown();
  return 0;
}
