/*
** The exports of {hanzi|pinyin} text on 1 MB of stacks, as the GUI thread
** runs them inline: the web page, CJK-LaTeX (through the documents, with
** the tone converter and the pinyin passes) and the office document's
** content and container. The text is a sentence of stacks with markup,
** repeated.
**
**   bench_xport [benchmark options]
*/
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ch_b.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "convert/ch_xport.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_w.h"

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) exports 128 KB of the
** same text once each way, and runs the pinyin passes once on 16 KB. */
static const bool kBrief = getenv("MIRVAK_BENCH_BRIEF") != nullptr;
static const size_t kTextBytes = kBrief ? 128u << 10 : 1u << 20;
static const size_t kTexBytes = kBrief ? 16u << 10 : 64u << 10;
static const int kIterations = kBrief ? 1 : 3;

static void
setUp(void)
{
  static bool done = false;
  if (done) return;
  done = true;
  if (getenv("MIRVAK_DATA") == nullptr) {
    static char dir[] = "/tmp/bench_xport_XXXXXX";
    if (mkdtemp(dir) != nullptr) {
      mkdir((std::string(dir) + "/M4DB").c_str(), 0700);
      setenv("MIRVAK_DATA", dir, 1);
    }
  }
  setenv("MIRVAK_PLATFORM", "headless", 0);
  MirvakStartCore(CORE_PATH | CORE_TREE | CORE_STORE);
  ProgressRunInline(MV_SET_TRUE);
}

static const std::string &
text(void)
{
  static std::string t;
  if (t.empty()) {
    const std::string line = "{\xE4\xB8\xAD\xE5\x9B\xBD|Zh\xC5\x8Dnggu\xC3\xB3} {\xE4\xBA\xBA|r\xC3\xA9n} <b>{\xE4\xBD\xA0"
                             "\xE5\xA5\xBD|n\xC7\x90h\xC7\x8Eo}</b>, said the 3 friends & <i>{\xE5\xA5\xBD|h\xC7\x8Eo}</i>.\n";
    while (t.size() < kTextBytes) t += line;
  }
  return t;
}

static void
BM_Html(benchmark::State &state)
{
  setUp();
  for (auto _ : state) {
    std::string o;
    HanziPinyinToHtmlText(text(), 0, &o);
    benchmark::DoNotOptimize(o.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text().size());
}
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

static void
BM_CjkLatex(benchmark::State &state)
{
  setUp();
  for (auto _ : state) {
    Wenjian *src = WjTemp(), *dst = WjTemp();
    WjAppend(src, text().data(), (WjPos)text().size());
    XformOptions xf = {src, dst, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_PINYIN_TEX};
    HanziPinyinToTeX(&xf);
    WjFree(src);
    WjFree(dst);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text().size());
}
BENCHMARK(BM_CjkLatex)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

static void
BM_Odt(benchmark::State &state)
{
  setUp();
  for (auto _ : state) {
    std::string content, file;
    OpenOfficeContentText(text(), &content);
    OpenOfficeContainer(content, &file);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text().size());
}
BENCHMARK(BM_Odt)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

/* The pinyin passes of CJK-LaTeX on 64 KB of a body with tone digits: on
** a string with PCRE directly, as the writer runs them, and over a document
** through the find module's replace. */
static const std::string &
texBody(void)
{
  static std::string t;
  if (t.empty()) {
    const std::string line = "\\mirvakPY{\xE4\xB8\xAD\xE5\x9B\xBD}{Zhong1guo2} \\mirvakPY{\xE4\xBA\xBA}{ren2} "
                             "\\bf{}\\mirvakPY{\xE4\xBD\xA0\xE5\xA5\xBD}{ni3hao3}\\rm{}, said the %%3 friends "
                             "\\& \\mirvakEmph{}\\mirvakPY{\xE5\xA5\xBD}{hao3}\\mirvakNormal{} lv4.\\\\\n";
    while (t.size() < kTexBytes) t += line;
  }
  return t;
}

static void
BM_TexifyString(benchmark::State &state)
{
  setUp();
  for (auto _ : state) {
    std::string s = texBody();
    TexifyPinyinText(&s);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)texBody().size());
}
BENCHMARK(BM_TexifyString)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

static void
BM_TexifyDocument(benchmark::State &state)
{
  setUp();
  for (auto _ : state) {
    Wenjian *w = WjTemp();
    WjAppend(w, texBody().data(), (WjPos)texBody().size());
    TexifyPinyin(w, 0);
    WjFree(w);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)texBody().size());
}
BENCHMARK(BM_TexifyDocument)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

BENCHMARK_MAIN();
