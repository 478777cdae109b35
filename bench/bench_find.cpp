/*
** Find in a 100 MB document whose only match is at its end, plain exact,
** plain inclusive and by regular expression, side by side with GNU grep on
** the same text and pattern (grep -F, grep -i -F, grep -P, output to
** /dev/null); and Search Files over 1,000 files beside grep -r -F. The goal
** is to stay within five times grep's time in each pair.
**
** The document is a scratch document (no window), searched inline: the
** time is the scan itself. Run from a Release build:
**   ./bench_find [--benchmark_filter=...]
** MIRVAK_BENCH_MB sets a smaller document (in MB) for a quick run.
*/
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "dict/ch_dict.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_prog.h"
#include "text/ch_find.h"
#include "text/ch_la.h"
#include "dict/ch_srch.h"
#include "text/ch_w.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <vector>

extern char **environ;

namespace {

size_t kMB = 100;
std::string benchDir;
std::string bigFile;      /* the document's text as a file, for grep */
Wenjian *bigDoc;
const char kNeedle[] = "Needle in the haystack";

void
MakeBigText(void)
{
  std::string line = "The quick brown fox jumps over the lazy dog, \xE4\xB8\xAD\xE6\x96\x87 text.\n";
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += line;
  bigDoc = WjTemp();
  FILE *f = fopen(bigFile.c_str(), "wb");
  for (size_t done = 0; done < kMB << 20; done += chunk.size()) {
    WjAppend(bigDoc, chunk.data(), (WjPos)chunk.size());
    fwrite(chunk.data(), 1, chunk.size(), f);
  }
  std::string last = std::string(kNeedle) + "\n";
  WjAppend(bigDoc, last.data(), (WjPos)last.size());
  fwrite(last.data(), 1, last.size(), f);
  fclose(f);
}

/* Runs a program with its arguments, output to /dev/null; its exit code. */
int
Run(const std::vector<std::string> &args)
{
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void
FindOnce(benchmark::State &state, const char *pattern, MVBool inclusive)
{
  CfgOptionSearchInclusive(inclusive ? MV_SET_TRUE : MV_SET_FALSE);
  CfgOptionSearchRegex(MV_SET_FALSE);
  for (auto _ : state) {
    WjSetHighlightRange(bigDoc, 0, 0);
    FindInfo fi = {};
    fi.w = bigDoc;
    fi.stopAt = fi.skipEmptyAt = WJPOS_NONE;
    fi.wjSize = WjNBytes(bigDoc);
    SetSearchString(pattern);
    if (FindLocally(&fi) != SEARCH_FOUND) state.SkipWithError("not found");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * WjNBytes(bigDoc));
}

void BM_FindPlainExact(benchmark::State &state) { FindOnce(state, kNeedle, 0); }
void BM_FindPlainInclusive(benchmark::State &state) { FindOnce(state, "NEEDLE IN THE HAYSTACK", 1); }
void BM_FindRegex(benchmark::State &state) { FindOnce(state, "re=Ne+dle\\s+in", 0); }

void
GrepOnce(benchmark::State &state, std::vector<std::string> args)
{
  args.push_back(bigFile);
  for (auto _ : state)
    if (Run(args) != 0) state.SkipWithError("grep found nothing");
  state.SetBytesProcessed((int64_t)state.iterations() * WjNBytes(bigDoc));
}

void BM_GrepF(benchmark::State &state) { GrepOnce(state, {"grep", "-F", kNeedle}); }
void BM_GrepIF(benchmark::State &state) { GrepOnce(state, {"grep", "-i", "-F", "NEEDLE IN THE HAYSTACK"}); }
void BM_GrepP(benchmark::State &state) { GrepOnce(state, {"grep", "-P", "Ne+dle\\s+in"}); }

/* ---- Search Files over 1,000 files ------------------------------------------------ */

std::string filesDir;

void
MakeFiles(void)
{
  filesDir = benchDir + "/files";
  mkdir(filesDir.c_str(), 0700);
  std::string body;
  for (int i = 0; i < 200; i++) body += "Some ordinary line of a text file, " + std::to_string(i) + ".\n";
  for (int d = 0; d < 10; d++) {
    std::string sub = filesDir + "/d" + std::to_string(d);
    mkdir(sub.c_str(), 0700);
    for (int i = 0; i < 100; i++) {
      FILE *f = fopen((sub + "/f" + std::to_string(i) + ".txt").c_str(), "wb");
      fwrite(body.data(), 1, body.size(), f);
      if (i % 10 == 0) fputs("a line with the needle\n", f);
      fclose(f);
    }
  }
}

void
BM_SearchFiles(benchmark::State &state)
{
  CfgOptionSearchInclusive(MV_SET_FALSE);
  CfgOptionSearchRegex(MV_SET_FALSE);
  ProgressRunInline(MV_SET_TRUE);
  for (auto _ : state)
    if (SearchFilesInFolder(filesDir.c_str(), "needle") != 100) state.SkipWithError("wrong count");
}

void
BM_GrepRF(benchmark::State &state)
{
  for (auto _ : state)
    if (Run({"grep", "-r", "-F", "needle", filesDir}) != 0) state.SkipWithError("grep found nothing");
}

} // namespace

BENCHMARK(BM_FindPlainExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPlainInclusive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepIF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepRF)->Unit(benchmark::kMillisecond);

int
main(int argc, char **argv)
{
  if (const char *mb = getenv("MIRVAK_BENCH_MB")) kMB = (size_t)atoi(mb);
  char tmpl[] = "/tmp/mvbenchfindXXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  benchDir = tmpl;
  bigFile = benchDir + "/big.txt";
  if (MirvakStartCore(CORE_STORE) != MV_OK) return 1;
  MakeBigText();
  MakeFiles();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  WjFree(bigDoc);
  BlwckFinish();
  Run({"rm", "-rf", benchDir});
  return 0;
}
