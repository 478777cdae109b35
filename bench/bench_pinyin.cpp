/*
** Pinyin splitting against libpinyin's full-pinyin parser over the pinyin
** of every CC-CEDICT entry (the same prepared strings for both: lower case,
** ü as v, syllables joined by apostrophes), reported as syllables per
** second; and both tone transformations over 10 MB of pinyin text, in MB/s.
** Without the cc-cedict package in the set-up's cache, the strings are
** every syllable of the codec in every tone instead.
**
** The quick pinyin copy (segmentation, then the likeliest reading of each
** word, no tone change) over the first 2,000 hanzi lines of Debian's
** manpages-zh (zh_CN) repeated to 4.6 million characters, in characters per
** second; the same copy of text already segmented, to tell the two steps
** apart. The dictionaries are those of $MIRVAK_DATA, or else of the
** prepared data folder beside this program (build/MirvakData).
** tools/compare_pinyin.py --speed runs pinyin-pro over the same text.
*/
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/cedict_pinyin.h"
#include "bench_copies.h"
#include "base/ch_b.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_w.h"

#include <algorithm>
#include <climits>
#include <glob.h>
#include <zlib.h>

#ifdef MIRVAK_HAVE_LIBPINYIN
#include <pinyin.h>
#endif

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) splits every tenth
** entry's pinyin, transforms 1 MB of pinyin text and copies the same lines
** of manual pages repeated to 460,000 characters, each case once. */
static const bool kBrief = getenv("MIRVAK_BENCH_BRIEF") != nullptr;
static const int kIterations = kBrief ? 1 : 3;

/* The prepared strings and their syllable count (the blank-separated tokens). */
struct PinyinCorpus {
  std::vector<std::string> words;
  size_t syllables = 0;
};

static const PinyinCorpus &
corpus(void)
{
  static PinyinCorpus c = [] {
    PinyinCorpus k;
    std::vector<std::string> all = CedictPinyin(CedictAllJsPath());
    if (all.empty()) {
      for (unsigned v = 8; v < 0x8000; v += 8)
        for (int tone = 1; tone <= 4; tone++) {
          char py[8];
          if (ValidSpy((PySyl)v) && ConvertSpyToAsciiPYWithToneDigit(py, SpySetTone((PySyl)v, tone)))
            all.push_back(py);
        }
    }
    for (size_t j = 0; j < all.size(); j += kBrief ? 10 : 1) {
      const std::string &e = all[j];
      std::string w;
      size_t n = 0;
      for (size_t i = 0; i < e.size(); i++) {
        char ch = e[i];
        if (ch == ' ') {
          if (!w.empty() && w.back() != '\'') w += '\'';
          continue;
        }
        if (ch == 'u' && i + 1 < e.size() && e[i + 1] == ':') ch = 'v', i++;
        if (w.empty() || w.back() == '\'') n++;
        w += (char)((ch >= 'A' && ch <= 'Z') ? ch + 32 : ch);
      }
      k.words.push_back(w);
      k.syllables += n;
    }
    return k;
  }();
  return c;
}

static void
BM_PyToSpyArray(benchmark::State &state)
{
  const PinyinCorpus &c = corpus();
  PySyl spy[128];
  size_t bytes = 0, parsed = 0;
  for (const std::string &w : c.words) bytes += w.size();
  for (auto _ : state) {
    size_t total = 0, used = 0;
    parsed = 0;
    for (const std::string &w : c.words) total += PyToSpyArray(w.c_str(), spy, 128, &used), parsed += used;
    benchmark::DoNotOptimize(total);
  }
  state.counters["parsed%"] = 100.0 * (double)parsed / (double)(bytes ? bytes : 1);
  state.counters["syllables/s"] =
      benchmark::Counter((double)c.syllables * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PyToSpyArray)->Unit(benchmark::kMillisecond);

#ifdef MIRVAK_HAVE_LIBPINYIN
static void
BM_LibpinyinFullPinyin(benchmark::State &state)
{
  const PinyinCorpus &c = corpus();
  char userDir[] = "/tmp/bench_pinyin.XXXXXX";
  if (mkdtemp(userDir) == nullptr) {
    state.SkipWithError("no user folder");
    return;
  }
  pinyin_context_t *ctx = pinyin_init(MIRVAK_LIBPINYIN_DATA, userDir);
  if (ctx == nullptr) {
    state.SkipWithError("libpinyin did not start");
    return;
  }
  pinyin_set_options(ctx, IS_PINYIN | USE_TONE);
  pinyin_instance_t *inst = pinyin_alloc_instance(ctx);
  size_t total = 0, bytes = 0;
  for (const std::string &w : c.words) bytes += w.size();
  for (auto _ : state) {
    total = 0;
    for (const std::string &w : c.words) total += pinyin_parse_more_full_pinyins(inst, w.c_str());
    benchmark::DoNotOptimize(total);
  }
  state.counters["parsed%"] = 100.0 * (double)total / (double)(bytes ? bytes : 1);
  state.counters["syllables/s"] =
      benchmark::Counter((double)c.syllables * (double)state.iterations(), benchmark::Counter::kIsRate);
  pinyin_free_instance(inst);
  pinyin_fini(ctx);
  std::string rm = std::string("rm -rf ") + userDir;
  if (system(rm.c_str()) != 0) {
  }
}
BENCHMARK(BM_LibpinyinFullPinyin)->Unit(benchmark::kMillisecond);
#endif

/* ---- The tone transformations over 10 MB --------------------------------------- */

static const size_t kTextBytes = kBrief ? 1u << 20 : 10u << 20;

static std::string
digitText(void)
{
  const PinyinCorpus &c = corpus();
  std::string s;
  s.reserve(kTextBytes + 256);
  for (size_t i = 0; s.size() < kTextBytes; i = (i + 1) % c.words.size()) {
    for (char ch : c.words[i]) s += ch == '\'' ? ' ' : ch;
    s += i % 8 == 7 ? ".\n" : ", ";
  }
  return s;
}

static void
runTransform(benchmark::State &state, const std::string &in, int how)
{
  if (MirvakStartCore(CORE_STORE) != MV_OK) {
    state.SkipWithError("no block store");
    return;
  }
  Wenjian *src = WjTemp();
  WjAppend(src, in.data(), (WjPos)in.size());
  for (auto _ : state) {
    Wenjian *dst = WjTemp();
    XformOptions xf = {src, dst, 0, (WjPos)in.size(), 0, nullptr};
    if (how == 0) TransformDigitsToToneMarks(&xf);
    else TransformToneMarksToDigits(&xf, nullptr, how == 2, 0);
    state.PauseTiming();
    WjFree(dst);
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
  WjFree(src);
  BlwckFinish();
}

static void
BM_DigitsToToneMarks(benchmark::State &state)
{
  runTransform(state, digitText(), 0);
}
BENCHMARK(BM_DigitsToToneMarks)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

/* Marked text made by the first transformation, so both read the same pinyin. */
static std::string
markedText(void)
{
  std::string in = digitText(), out;
  if (MirvakStartCore(CORE_STORE) != MV_OK) return in;
  Wenjian *src = WjTemp(), *dst = WjTemp();
  WjAppend(src, in.data(), (WjPos)in.size());
  XformOptions xf = {src, dst, 0, (WjPos)in.size(), 0, nullptr};
  TransformDigitsToToneMarks(&xf);
  out.resize((size_t)WjNBytes(dst) + 1);
  WjGoToTop(dst);
  out.resize((size_t)TwxtRead(WjText(dst), out.data(), WjNBytes(dst), WjNBytes(dst) + 1));
  WjFree(src);
  WjFree(dst);
  BlwckFinish();
  return out;
}

static void
BM_ToneMarksToDigits(benchmark::State &state)
{
  runTransform(state, markedText(), 1);
}
BENCHMARK(BM_ToneMarksToDigits)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

static void
BM_ToneMarksToDigitsTeX(benchmark::State &state)
{
  runTransform(state, markedText(), 2);
}
BENCHMARK(BM_ToneMarksToDigitsTeX)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

/* ---- The quick pinyin copy over manual pages -------------------------------- */

static const size_t kCopyChars = kBrief ? 460000 : 4600000; /* characters of text, as pinyin-pro was timed on */
#define MAN_LINES 2000

/* The first MAN_LINES lines holding hanzi of the zh_CN manual pages, by
** section and then file name, as tools/compare_pinyin.py takes them. */
static std::string
manText(void)
{
  std::vector<std::string> lines;
  glob_t g = {};
  if (glob("/usr/share/man/zh_CN/man[1-8]/*", 0, nullptr, &g) == 0) /* sorted: by section, then name */
    for (size_t k = 0; k < g.gl_pathc && lines.size() < MAN_LINES; k++) {
      gzFile f = gzopen(g.gl_pathv[k], "rb");
      char buf[8192];
      while (f != nullptr && lines.size() < MAN_LINES && gzgets(f, buf, sizeof buf) != nullptr) {
        std::string line = buf;
        MVBool hanzi = 0;
        for (const char *p = line.c_str(); *p && !hanzi;) hanzi = ZinIsCJK(ZiNumberAdvance(&p));
        if (hanzi) lines.push_back(line.back() == '\n' ? line : line + "\n");
      }
      if (f != nullptr) gzclose(f);
    }
  globfree(&g);
  std::string one, text;
  for (const std::string &l : lines) one += l;
  size_t chars = 0;
  for (const char *p = one.c_str(); *p; chars++) ZiNumberAdvance(&p);
  for (size_t n = 0; chars > 0 && n + chars <= kCopyChars; n += chars) text += one;
  return text;
}

static void
runCopy(benchmark::State &state, MVBool segmentedFirst)
{
  if (!BenchCopiesReady()) {
    state.SkipWithError("no prepared data folder: set MIRVAK_DATA");
    return;
  }
  static const std::string text = manText();
  if (text.empty()) {
    state.SkipWithError("manpages-zh is not installed");
    return;
  }
  static const std::string segmented = BenchCopy(text, MTC_SEGMENT_HANZI);
  const std::string &in = segmentedFirst ? segmented : text;
  size_t chars = 0;
  for (const char *p = text.c_str(); *p; chars++) ZiNumberAdvance(&p);
  for (auto _ : state) benchmark::DoNotOptimize(BenchCopy(in, MTC_PINYIN_TRANSC).size());
  state.counters["characters/s"] =
      benchmark::Counter((double)chars * (double)state.iterations(), benchmark::Counter::kIsRate);
}

static void
BM_QuickPinyinCopy(benchmark::State &state)
{
  runCopy(state, 0);
}
BENCHMARK(BM_QuickPinyinCopy)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

static void
BM_QuickPinyinCopyOfSegmentedText(benchmark::State &state)
{
  runCopy(state, 1);
}
BENCHMARK(BM_QuickPinyinCopyOfSegmentedText)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

BENCHMARK_MAIN();
