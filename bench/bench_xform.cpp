/*
** Full and simple form copies of one 10 MB text beside OpenCC (s2t and t2s)
** in the same run, in MB/s. The text is the hanzi lines of Debian's
** manpages-zh (zh_CN for simple to full, zh_TW for full to simple),
** repeated. The form copy reads each character's counterparts from a top
** line; until the character dictionary answers for itself these lines are
** made here from Unihan's kSimplifiedVariant and kTraditionalVariant
** (unicode-data), in the character dictionary's "(F" and "(S" notation.
** Words that decide an ambiguous character come from the word dictionary
** of $MIRVAK_DATA when it names a prepared data folder.
**
**   bench_xform [benchmark options]
**   bench_xform --agreement N    the first N hanzi lines of zh_CN through
**                                our full-form copy and OpenCC's s2t: the
**                                number of lines that agree and the first
**                                differences
*/
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "base/ch_b.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#ifdef MIRVAK_HAVE_OPENCC
#include <opencc.h>
#endif

#define TEXT_BYTES (10u << 20)

/* ---- The text ----------------------------------------------------------------------------------- */

static MVBool
hasHanzi(const std::string &line)
{
  for (const char *p = line.c_str(); *p;)
    if (ZinIsCJK(ZiNumberAdvance(&p))) return 1;
  return 0;
}

/* The hanzi lines of every man page of a language, in file order. */
static std::vector<std::string>
manLines(const char *lang)
{
  std::vector<std::string> lines;
  for (int sec = 1; sec <= 8; sec++) {
    std::string dir = std::string("/usr/share/man/") + lang + "/man" + std::to_string(sec);
    std::vector<std::string> names;
    plat_dir_list(dir.c_str(), [](const char *name, MVBool, void *d) {
      ((std::vector<std::string> *)d)->push_back(name);
      return 1;
    }, &names);
    std::sort(names.begin(), names.end());
    for (auto &n : names) {
      gzFile f = gzopen((dir + "/" + n).c_str(), "rb");
      if (f == nullptr) continue;
      char buf[4096];
      while (gzgets(f, buf, sizeof buf) != nullptr) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (hasHanzi(line)) lines.push_back(line);
      }
      gzclose(f);
    }
  }
  return lines;
}

static std::string
tenMegabytes(const std::vector<std::string> &lines)
{
  std::string s;
  if (lines.empty()) return s;
  while (s.size() < TEXT_BYTES)
    for (size_t i = 0; i < lines.size() && s.size() < TEXT_BYTES; i++) s += lines[i] + "\n";
  return s;
}

/* ---- Top lines from Unihan ------------------------------------------------------------------------ */

static std::map<ZiNum, std::string> topLines;

static MVStatus
unihanTopLine(ZiNum zin, char *buf, size_t size)
{
  auto it = topLines.find(zin);
  if (it == topLines.end()) return MV_NOT_OK;
  MirvakStrCpy(buf, it->second.c_str(), size);
  return MV_OK;
}

static std::string
utf8(ZiNum z)
{
  char b[8];
  int n = ZinToMBC(z, b);
  return std::string(b, (size_t)(n > 0 ? n : 0));
}

/* Reads Unihan_Variants through bzcat into a private file, then the lines. */
static void
loadUnihanTopLines(void)
{
  char path[512];
  PlatFile fd;
  if (plat_file_create_temp("/tmp", "unihan", ".txt", path, sizeof path, &fd) != MV_OK) return;
  plat_file_close(fd);
  const char *argv[] = {"bzcat", "/usr/share/unicode/Unihan_Variants.txt.bz2", nullptr};
  int status = 0;
  plat_run_process(argv, nullptr, path, nullptr, &status);
  FILE *f = fopen(path, "r");
  std::map<ZiNum, std::vector<ZiNum>> trad, simp;
  char line[1024];
  while (f && fgets(line, sizeof line, f)) {
    unsigned cp;
    char field[64];
    int used = 0;
    if (sscanf(line, "U+%X\t%63s\t%n", &cp, field, &used) < 2) continue;
    MVBool t = strcmp(field, "kTraditionalVariant") == 0, s = strcmp(field, "kSimplifiedVariant") == 0;
    if (!t && !s) continue;
    for (const char *p = line + used; (p = strstr(p, "U+")) != nullptr; p += 2) {
      unsigned v = (unsigned)strtoul(p + 2, nullptr, 16);
      (t ? trad : simp)[(ZiNum)cp].push_back((ZiNum)v);
    }
  }
  if (f) fclose(f);
  plat_path_unlink(path);
  std::map<ZiNum, std::string> out;
  auto build = [&](ZiNum c) {
    std::string l = utf8(c);
    auto t = trad.find(c), s = simp.find(c);
    std::vector<ZiNum> tf, sf;
    MVBool selfT = 0, selfS = 0;
    if (t != trad.end())
      for (ZiNum z : t->second) {
        if (z == c) selfT = 1;
        else tf.push_back(z);
      }
    if (s != simp.end())
      for (ZiNum z : s->second) {
        if (z == c) selfS = 1;
        else sf.push_back(z);
      }
    if (tf.size() == 1 && sf.empty() && !selfT) return l + " (F" + utf8(tf[0]) + ")";
    if (sf.size() == 1 && tf.empty() && !selfS) return l + " (S" + utf8(sf[0]) + ")";
    for (ZiNum z : tf) l += " [x](F" + utf8(z) + ")";
    for (ZiNum z : sf) l += " [x](S" + utf8(z) + ")";
    if (selfT || selfS) l += " [x] itself";
    return l;
  };
  for (auto &kv : trad) out[kv.first] = build(kv.first);
  for (auto &kv : simp) out[kv.first] = build(kv.first);
  topLines.swap(out);
}

/* ---- Set-up ------------------------------------------------------------------------------------------------ */

static void
startOnce(void)
{
  static bool done = false;
  if (done) return;
  done = true;
  if (getenv("MIRVAK_DATA") == nullptr) {
    static char dir[] = "/tmp/bench_xform_XXXXXX";
    if (mkdtemp(dir) != nullptr) {
      mkdir((std::string(dir) + "/M4DB").c_str(), 0700);
      setenv("MIRVAK_DATA", dir, 1);
    }
  }
  setenv("MIRVAK_PLATFORM", "headless", 0);
  plat_init(nullptr, nullptr, 1);
  MirvakTreeInitialize();
  InitializePath(nullptr);
  BlwckOpenStore();
  DictInitialize();
  ProgressRunInline(MV_SET_TRUE);
  loadUnihanTopLines();
  FanJianSetTopLineReader(unihanTopLine);
}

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

static const std::string &
textOf(const char *lang)
{
  static std::map<std::string, std::string> texts;
  auto it = texts.find(lang);
  if (it == texts.end()) it = texts.emplace(lang, tenMegabytes(manLines(lang))).first;
  return it->second;
}

/* ---- Benchmarks ---------------------------------------------------------------------------------------------------- */

static void
BM_OursSimpleToFull(benchmark::State &state)
{
  startOnce();
  const std::string &t = textOf("zh_CN");
  if (t.empty()) state.SkipWithError("manpages-zh is not installed");
  for (auto _ : state) benchmark::DoNotOptimize(ours(t, 0));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)t.size());
}
BENCHMARK(BM_OursSimpleToFull)->Unit(benchmark::kMillisecond)->Iterations(2);

static void
BM_OursFullToSimple(benchmark::State &state)
{
  startOnce();
  const std::string &t = textOf("zh_TW");
  if (t.empty()) state.SkipWithError("manpages-zh is not installed");
  for (auto _ : state) benchmark::DoNotOptimize(ours(t, 1));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)t.size());
}
BENCHMARK(BM_OursFullToSimple)->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef MIRVAK_HAVE_OPENCC
static void
openccRun(benchmark::State &state, const char *config, const char *lang)
{
  startOnce();
  const std::string &t = textOf(lang);
  opencc_t od = opencc_open(config);
  if (od == (opencc_t)-1) {
    state.SkipWithError("OpenCC's configuration does not open");
    return;
  }
  for (auto _ : state) {
    char *out = opencc_convert_utf8(od, t.data(), t.size());
    benchmark::DoNotOptimize(out);
    opencc_convert_utf8_free(out);
  }
  opencc_close(od);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)t.size());
}
static void BM_OpenCC_s2t(benchmark::State &state) { openccRun(state, "s2t.json", "zh_CN"); }
static void BM_OpenCC_t2s(benchmark::State &state) { openccRun(state, "t2s.json", "zh_TW"); }
BENCHMARK(BM_OpenCC_s2t)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenCC_t2s)->Unit(benchmark::kMillisecond)->Iterations(2);

/* Line by line agreement of our full forms (no fix notation: the defaults
** decide) with OpenCC's s2t. */
static int
agreement(size_t n)
{
  startOnce();
  std::vector<std::string> lines = manLines("zh_CN");
  if (lines.size() > n) lines.resize(n);
  opencc_t od = opencc_open("s2t.json");
  if (od == (opencc_t)-1) return 1;
  size_t same = 0, shown = 0;
  std::map<std::string, int> pairs; /* ours -> theirs, per differing character */
  for (auto &l : lines) {
    std::string a = ours(l, 0);
    char *b = opencc_convert_utf8(od, l.data(), l.size());
    std::string bs = b ? b : "";
    opencc_convert_utf8_free(b);
    if (a == bs) {
      same++;
      continue;
    }
    const char *p = a.c_str(), *q = bs.c_str();
    while (*p && *q) {
      ZiNum x = ZiNumberAdvance(&p), y = ZiNumberAdvance(&q);
      if (x != y) pairs[utf8(x) + " / " + utf8(y)]++;
    }
    if (shown++ < 10) printf("ours:   %s\nOpenCC: %s\n", a.c_str(), bs.c_str());
  }
  opencc_close(od);
  printf("%zu of %zu lines agree\ncharacters that differ (ours / OpenCC: lines):\n", same, lines.size());
  std::vector<std::pair<int, std::string>> byCount;
  for (auto &kv : pairs) byCount.push_back({-kv.second, kv.first});
  std::sort(byCount.begin(), byCount.end());
  for (size_t i = 0; i < byCount.size() && i < 40; i++) printf("  %s: %d\n", byCount[i].second.c_str(), -byCount[i].first);
  return 0;
}
#endif

int
main(int argc, char **argv)
{
#ifdef MIRVAK_HAVE_OPENCC
  if (argc == 3 && strcmp(argv[1], "--agreement") == 0) return agreement((size_t)atol(argv[2]));
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
