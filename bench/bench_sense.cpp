/*
** The quick pinyin copy and the full-form copy of text dense in the words
** whose sense their neighbours decide (the sense table of ch_sense, 余 and
** 为), at 100 KB and at 1 MB: the copies read a bounded stretch around each
** word, so the 1 MB text takes about ten times as long as the 100 KB one
** (the counter "time/KB" stays about the same), where a look to the end of
** the text made the time grow with its square.
**
** The text: the lines of Debian's manpages-zh (zh_CN) that hold a word of
** the table, each followed by a short phrase in which a word of the table
** takes the sense its neighbours give it (干了一杯, 这只手) and by one whose
** word asks its line (大夫们, whose line holds no 曰 nor 兮; 余亦), joined
** with full-width commas into paragraphs of about 4 KB, longer than the
** 600 bytes either side of a word that a look along its line reads.
** The copies are made as mvconvert makes them (codes 7 and 0, inline), with
** the dictionaries of $MIRVAK_DATA or of the prepared data folder beside
** this program (build/MirvakData).
**
**   bench_sense [benchmark options]
*/
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ch_zinum.h"
#include "bench_copies.h"
#include "bench_manpages.h"
#include "convert/ch_sense.h"

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) copies 10 KB and
** 100 KB once each. */
static const bool kBrief = getenv("MIRVAK_BENCH_BRIEF") != nullptr;
static const int kIterations = kBrief ? 1 : 2;
static const int64_t kSmall = kBrief ? 10 << 10 : 100 << 10, kLarge = kBrief ? 100 << 10 : 1 << 20;
#define PARAGRAPH_BYTES 4096

/* Phrases in which a word of the table takes the sense its neighbours
** decide, and 余 and 为, which the copies judge by their clause or line. */
static const char *const kPhrases[] = {
    "请大夫", "余将老", "干了一杯", "泪干了", "这么干", "一头乱发", "不能乱发", "这只手", "三只猫",
    "这只是", "系马", "确系", "所系", "喂，是我", "喂猫", "姓范", "范先生", "征人", "出征", "征兵", "吁嗟",
    "姜汤", "吃面", "斗酒", "无欲", "诗云", "很松", "真丑", "哄我", "托马斯", "汇款", "冲水", "复选", "还钱",
    "长得", "卷号", "粘性", "遗我", "冯虚", "行首", "十里外", "塞进", "边塞", "为人", "以人为本", "为我",
};

/* Whether the line holds a character that begins a word of the table (any
** of the writings a row names), or 余 or 为. */
static bool
holdsTableWord(const std::string &line)
{
  static const std::u32string firsts = [] {
    std::u32string f = U"余为";
    size_t n = 0;
    const SenseRule *t = SenseTable(&n);
    for (size_t k = 0; k < n; k++)
      for (const char *p = t[k].word; *p;) {
        f += (char32_t)ZiNumberAdvance(&p);
        while (*p && *p != ' ') ZiNumberAdvance(&p);
        while (*p == ' ') p++;
      }
    return f;
  }();
  for (const char *p = line.c_str(); *p;)
    if (firsts.find((char32_t)ZiNumberAdvance(&p)) != std::u32string::npos) return true;
  return false;
}

/* The dense text of about the given size; empty without manpages-zh. */
static std::string
denseText(size_t bytes)
{
  static std::vector<std::string> lines;
  if (lines.empty())
    for (const std::string &l : BenchManLines("zh_CN"))
      if (holdsTableWord(l)) lines.push_back(l);
  std::string text, paragraph;
  for (size_t k = 0; !lines.empty() && text.size() + paragraph.size() < bytes; k++) {
    paragraph += lines[k % lines.size()] + "，" + kPhrases[k % (sizeof kPhrases / sizeof kPhrases[0])] + "，" +
                 (k % 2 ? "大夫们" : "余亦") + "，";
    if (paragraph.size() >= PARAGRAPH_BYTES) {
      text += paragraph + "\n";
      paragraph.clear();
    }
  }
  return text + paragraph;
}

static void
runCopy(benchmark::State &state, TransformationCode code)
{
  if (!BenchCopiesReady()) return state.SkipWithError("no prepared data folder: set MIRVAK_DATA");
  std::string text = denseText((size_t)state.range(0));
  if (text.empty()) return state.SkipWithError("manpages-zh is not installed");
  for (auto _ : state) benchmark::DoNotOptimize(BenchCopy(text, code).size());
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  state.counters["time/KB"] = benchmark::Counter((double)text.size() / 1024 * (double)state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void
BM_DenseQuickPinyinCopy(benchmark::State &state)
{
  runCopy(state, MTC_PINYIN_TRANSC);
}
BENCHMARK(BM_DenseQuickPinyinCopy)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

static void
BM_DenseFullFormCopy(benchmark::State &state)
{
  runCopy(state, MTC_FULL_FORM);
}
BENCHMARK(BM_DenseFullFormCopy)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

BENCHMARK_MAIN();
