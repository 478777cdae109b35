/*
** Full and simple form copies of one 10 MB text beside OpenCC (s2tw and
** t2s) in the same run, in MB/s. The text is the hanzi lines of Debian's
** manpages-zh (zh_CN for simple to full, zh_TW for full to simple),
** repeated. Our copies read the shipped data folder ($MIRVAK_DATA, else
** MirvakData beside this program, as tools/prepare_data.sh makes it) and,
** like OpenCC, choose one form for every character (no fix notation). Each
** side gets the text as UTF-8 in memory and gives it back the same way.
**
** Before either side is timed the two must give the same answer: over the
** distinct lines of the text, at least MIN_AGREEMENT of the hanzi agree
** (OpenCC's s2t or s2tw for full forms, t2s for simple forms; the
** differences left are listed and judged by tools/compare_forms.py). The
** share is shown as the counter "agree".
**
**   bench_xform [benchmark options]
*/
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "base/ch_b.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "bench_manpages.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#ifdef MIRVAK_HAVE_OPENCC
#include <opencc.h>
#endif

#define MIN_AGREEMENT 0.99

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) takes every eighth
** hanzi line of the manual pages (about 440 KB a language), checks the
** agreement with OpenCC on those and times one copy of each kind of 1 MB
** of them. */
static const bool kBrief = getenv("MIRVAK_BENCH_BRIEF") != nullptr;
static const size_t kTextBytes = kBrief ? 1u << 20 : 10u << 20;
static const int kIterations = kBrief ? 1 : 2;

/* ---- The text ----------------------------------------------------------------------------------- */

static std::string
repeatedText(const std::vector<std::string> &lines)
{
  std::string s;
  if (lines.empty()) return s;
  while (s.size() < kTextBytes)
    for (size_t i = 0; i < lines.size() && s.size() < kTextBytes; i++) s += lines[i] + "\n";
  return s;
}

struct Text {
  std::string distinct; /* every line once */
  std::string repeated; /* the lines repeated to 10 MB (1 MB when brief) */
};

static const Text &
textOf(const char *lang)
{
  static std::map<std::string, Text> texts;
  auto it = texts.find(lang);
  if (it == texts.end()) {
    std::vector<std::string> lines = BenchManLines(lang);
    if (kBrief) {
      std::vector<std::string> sample;
      for (size_t i = 0; i < lines.size(); i += 8) sample.push_back(lines[i]);
      lines.swap(sample);
    }
    Text t;
    for (auto &l : lines) t.distinct += l + "\n";
    t.repeated = repeatedText(lines);
    it = texts.emplace(lang, t).first;
  }
  return it->second;
}

/* ---- Set-up ------------------------------------------------------------------------------------------------ */

static const char *whyNot; /* why our side cannot run, or null */

static void
startOnce(void)
{
  static bool done = false;
  if (done) return;
  done = true;
  std::string data;
  if (const char *d = getenv("MIRVAK_DATA")) data = d;
  else {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string bin = n > 0 ? std::string(exe, (size_t)n) : std::string("./x");
    data = bin.substr(0, bin.rfind('/') + 1) + "MirvakData";
  }
  struct stat sb;
  if (stat((data + "/M4DB/zidian.mirvakdb").c_str(), &sb) != 0 || stat((data + "/M4DB/cidian.mirvakdb").c_str(), &sb) != 0) {
    whyNot = "no prepared data folder: run tools/prepare_data.sh or set MIRVAK_DATA";
    return;
  }
  setenv("MIRVAK_DATA", data.c_str(), 1);
  setenv("MIRVAK_PLATFORM", "headless", 0);
  MirvakStartCore(CORE_PATH | CORE_TREE | CORE_STORE | CORE_DICT);
  ProgressRunInline(MV_SET_TRUE);
}

/* Our copy of text, one form for each character. */
static std::string
ours(const std::string &text, MVBool simplify)
{
  Wenjian *src = WjTemp(), *dst = WjTemp();
  WjAppend(src, text.data(), (WjPos)text.size());
  XformOptions xf = {src, dst, 0, (WjPos)text.size(), 0, nullptr, 0, 0, simplify ? MTC_SIMPLE_FORM : MTC_FULL_FORM};
  FanJian(&xf, simplify, 0, nullptr);
  WjPos n = WjNBytes(dst);
  std::string out((size_t)n + 1, '\0');
  WjGoToTop(dst);
  out.resize((size_t)TwxtRead(WjText(dst), &out[0], n, n + 1));
  WjFree(src);
  WjFree(dst);
  return out;
}

/* The share of the hanzi of src whose form in ours is their form in one of
** the references; -1 when the lengths disagree. */
static double
agreement(const std::string &src, const std::string &mine, const std::vector<std::string> &refs)
{
  const char *s = src.c_str(), *m = mine.c_str();
  std::vector<const char *> r;
  for (auto &x : refs) r.push_back(x.c_str());
  long hanzi = 0, same = 0;
  while (*s) {
    ZiNum a = ZiNumberAdvance(&s), b = *m ? ZiNumberAdvance(&m) : 0;
    MVBool agrees = 0;
    for (auto &p : r) agrees |= (*p ? ZiNumberAdvance(&p) : 0) == b;
    if (ZinIsCJK(a)) {
      hanzi++;
      same += agrees;
    }
  }
  if (*m) return -1;
  return hanzi ? (double)same / (double)hanzi : 1;
}

#ifdef MIRVAK_HAVE_OPENCC
static std::string
openccOf(const char *config, const std::string &text)
{
  opencc_t od = opencc_open(config);
  if (od == (opencc_t)-1) return "";
  char *out = opencc_convert_utf8(od, text.data(), text.size());
  std::string s = out ? out : "";
  opencc_convert_utf8_free(out);
  opencc_close(od);
  return s;
}

/* Whether both sides give the same answer on the distinct lines of a
** language (the share in *share); checked once per direction. */
static bool
sameAnswer(MVBool simplify, double *share)
{
  static std::map<int, double> checked;
  auto it = checked.find(simplify);
  if (it == checked.end()) {
    const std::string &t = textOf(simplify ? "zh_TW" : "zh_CN").distinct;
    std::vector<std::string> refs;
    if (simplify) refs.push_back(openccOf("t2s.json", t));
    else refs = {openccOf("s2t.json", t), openccOf("s2tw.json", t)};
    it = checked.emplace(simplify, agreement(t, ours(t, simplify), refs)).first;
  }
  *share = it->second;
  return *share >= MIN_AGREEMENT;
}
#endif

/* ---- Benchmarks ---------------------------------------------------------------------------------------------------- */

static void
runOurs(benchmark::State &state, MVBool simplify)
{
  startOnce();
  const std::string &t = textOf(simplify ? "zh_TW" : "zh_CN").repeated;
  if (whyNot) return state.SkipWithError(whyNot);
  if (t.empty()) return state.SkipWithError("manpages-zh is not installed");
#ifdef MIRVAK_HAVE_OPENCC
  double share;
  if (!sameAnswer(simplify, &share)) return state.SkipWithError("our copy and OpenCC's disagree: not compared");
  state.counters["agree"] = share;
#endif
  for (auto _ : state) benchmark::DoNotOptimize(ours(t, simplify));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)t.size());
}
static void BM_OursSimpleToFull(benchmark::State &state) { runOurs(state, 0); }
static void BM_OursFullToSimple(benchmark::State &state) { runOurs(state, 1); }
BENCHMARK(BM_OursSimpleToFull)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_OursFullToSimple)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

#ifdef MIRVAK_HAVE_OPENCC
/* OpenCC as it is ordinarily used: one converter opened, the text converted
** in one call. */
static void
openccRun(benchmark::State &state, const char *config, MVBool simplify)
{
  startOnce();
  const std::string &t = textOf(simplify ? "zh_TW" : "zh_CN").repeated;
  if (t.empty()) return state.SkipWithError("manpages-zh is not installed");
  double share;
  if (!whyNot && !sameAnswer(simplify, &share)) return state.SkipWithError("our copy and OpenCC's disagree: not compared");
  opencc_t od = opencc_open(config);
  if (od == (opencc_t)-1) return state.SkipWithError("OpenCC's configuration does not open");
  for (auto _ : state) {
    char *out = opencc_convert_utf8(od, t.data(), t.size());
    benchmark::DoNotOptimize(out);
    opencc_convert_utf8_free(out);
  }
  opencc_close(od);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)t.size());
}
static void BM_OpenCC_s2tw(benchmark::State &state) { openccRun(state, "s2tw.json", 0); }
static void BM_OpenCC_t2s(benchmark::State &state) { openccRun(state, "t2s.json", 1); }
BENCHMARK(BM_OpenCC_s2tw)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_OpenCC_t2s)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
#endif

BENCHMARK_MAIN();
