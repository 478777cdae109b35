/*
** Handwriting recognition beside Zinnia (Debian libzinnia-dev) with the
** Tegaki simplified-Chinese model (tegaki-zinnia-simplified-chinese), on the
** same written strokes in one run: the stroke medians of hanzi-writer-data
** (the npm cache prepare_data.sh fills) for 500 characters of GB2312 level
** 1 (decoded by ICU's converter, picked with a fixed seed among those in
** both the description store and the model), each written 3 times with a
** light perturbation (jitter, +-10% scale, small slant; fixed seed).
**
** Counters: top1 and top5 (fractions of the samples), ms_per_char. Ours is
** scored from its list of 30 (the list the chooser would offer), in stroke
** order and ignoring it; the store and the stroke index are the data
** folder's (MIRVAK_DATA, else MirvakData beside the program). Also times the
** stroke index build of the whole store (FiveIndexInFolder) once.
*/
#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_bihua.h"
#include "text/ch_filfo.h"
#include "zdl/ch_zz.h"

#ifdef MIRVAK_HAVE_ZINNIA
#include <zinnia.h>
#endif

namespace fs = std::filesystem;

namespace {

typedef std::vector<std::vector<std::pair<float, float>>> Strokes; /* on the 0..128 grid */

struct Sample {
  ZiNum zin;
  Strokes strokes;
};

std::vector<Sample> gSamples;
std::string gDataDir, gWhyNot;

/* The medians of a hanzi-writer-data file, mapped to the grid (the data's
** box is 1024 units with y upwards, 900 at the top). */
bool
ReadMedians(const std::string &path, Strokes *out)
{
  std::ifstream f(path);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string t = ss.str();
  size_t at = t.find("\"medians\"");
  if (at == std::string::npos) return false;
  at = t.find('[', at);
  int depth = 0;
  std::vector<std::pair<float, float>> stroke;
  for (size_t i = at; i < t.size(); i++) {
    char c = t[i];
    if (c == '[') {
      depth++;
      if (depth == 2) stroke.clear();
      if (depth == 3) {
        float x = 0, y = 0;
        if (std::sscanf(t.c_str() + i + 1, "%f , %f", &x, &y) != 2) return false;
        stroke.push_back({x * 128 / 1024, (900 - y) * 128 / 1024});
      }
    } else if (c == ']') {
      if (depth == 2) out->push_back(stroke);
      if (--depth == 0) break;
    }
  }
  return !out->empty();
}

/* GB2312 level 1 (rows 0xB0..0xD7) through ICU's converter. */
std::vector<ZiNum>
Gb2312Level1(void)
{
  std::vector<ZiNum> out;
  UErrorCode err = U_ZERO_ERROR;
  UConverter *cv = ucnv_open("gb2312", &err);
  if (U_FAILURE(err)) return out;
  for (int hi = 0xB0; hi <= 0xD7; hi++)
    for (int lo = 0xA1; lo <= 0xFE; lo++) {
      char in[2] = {(char)hi, (char)lo};
      UChar u[4];
      err = U_ZERO_ERROR;
      int32_t n = ucnv_toUChars(cv, u, 4, in, 2, &err);
      if (U_SUCCESS(err) && n == 1 && u[0] >= 0x4E00 && u[0] <= 0x9FFF) out.push_back(u[0]);
    }
  ucnv_close(cv);
  return out;
}

/* Jitter of about 1.5 grid units, a scale of 0.9..1.1 in each direction and
** a slant of up to 0.1, about the centre. */
Strokes
Perturb(const Strokes &s, std::mt19937 &rng)
{
  std::uniform_real_distribution<float> scale(0.9f, 1.1f), slant(-0.1f, 0.1f), jitter(-1.5f, 1.5f);
  float sx = scale(rng), sy = scale(rng), k = slant(rng);
  Strokes out;
  for (const auto &stroke : s) {
    std::vector<std::pair<float, float>> o;
    for (auto [x, y] : stroke) {
      float nx = 64 + (x - 64) * sx + k * (y - 64) + jitter(rng), ny = 64 + (y - 64) * sy + jitter(rng);
      o.push_back({std::clamp(nx, 0.0f, 127.0f), std::clamp(ny, 0.0f, 127.0f)});
    }
    out.push_back(o);
  }
  return out;
}

#ifdef MIRVAK_HAVE_ZINNIA
zinnia_recognizer_t *gZinnia;
#endif

std::set<ZiNum>
ModelCharacters(void)
{
  std::set<ZiNum> out;
#ifdef MIRVAK_HAVE_ZINNIA
  for (size_t i = 0; i < zinnia_recognizer_size(gZinnia); i++) {
    const char *v = zinnia_recognizer_value(gZinnia, i);
    out.insert(ZiNumber(v));
  }
#endif
  return out;
}

bool
Load(void)
{
  const char *data = std::getenv("MIRVAK_DATA");
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string bin = n > 0 ? fs::path(std::string(exe, (size_t)n)).parent_path().string() : ".";
  gDataDir = data ? data : bin + "/MirvakData";
  setenv("MIRVAK_DATA", gDataDir.c_str(), 1);
  PathForget();
  InitializePath(nullptr);
  MirvakTreeInitialize();
  if (BlwckOpenStore() != MV_OK) return (gWhyNot = "no block store", false);
  FFInitializeFromFolder((gDataDir + "/M4DB").c_str());
  if (ZZInitialize() != MV_OK) return (gWhyNot = "no description store: run tools/prepare_data.sh", false);
  ZiNum probe[1];
  if (ZinArrayFromBihuaRecog(1, probe, 1) == 0) return (gWhyNot = "no stroke index", false);
#ifdef MIRVAK_HAVE_ZINNIA
  gZinnia = zinnia_recognizer_new();
  if (!zinnia_recognizer_open(gZinnia, "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model"))
    return (gWhyNot = "no Tegaki model (tegaki-zinnia-simplified-chinese)", false);
#endif
  const char *home = std::getenv("HOME");
  std::string cache = std::getenv("MIRVAK_NPM_CACHE") ? std::getenv("MIRVAK_NPM_CACHE")
                                                      : std::string(home ? home : ".") + "/.cache/mirvak";
  std::string medians = cache + "/npm-hanzi-writer-data/node_modules/hanzi-writer-data/";
  std::vector<ZiNum> level1 = Gb2312Level1();
  std::mt19937 pick(29);
  std::shuffle(level1.begin(), level1.end(), pick);
  std::set<ZiNum> model = ModelCharacters();
  std::mt19937 rng(2029);
  size_t chosen = 0;
  for (ZiNum z : level1) {
    if (chosen == 500) break;
    if (!ZinVarExistsInBinZDL(z, 0)) continue;
#ifdef MIRVAK_HAVE_ZINNIA
    if (!model.count(z)) continue;
#endif
    char mbc[8];
    ZinToMBCZero(z, mbc);
    Strokes s;
    if (!ReadMedians(medians + mbc + ".json", &s)) continue;
    for (int k = 0; k < 3; k++) gSamples.push_back({z, Perturb(s, rng)});
    chosen++;
  }
  if (gSamples.empty()) return (gWhyNot = "no hanzi-writer-data medians in " + medians, false);
  return true;
}

/* Our list of 30 for one sample, as the handwriting window would write it. */
size_t
OursList(RecogData *rd, ZiNum *cands, const Strokes &s, MVBool ignoreOrder, ZiNum *list)
{
  CompletelyClearRecogData(rd);
  RecogInkBox ink;
  RecogInkBoxClear(&ink);
  float qx[RECOG_WRITTEN_POINTS], qy[RECOG_WRITTEN_POINTS];
  for (const auto &stroke : s) {
    std::vector<float> px, py;
    for (auto [x, y] : stroke) {
      px.push_back(x);
      py.push_back(y);
      RecogInkBoxAdd(&ink, (int)x, (int)y);
    }
    NormalizeStroke(px.size(), px.data(), py.data(), RECOG_WRITTEN_POINTS, qx, qy);
    for (int i = 0; i < RECOG_WRITTEN_POINTS; i++) MMStrokeAddPoint(rd, qx[i], qy[i], i == RECOG_WRITTEN_POINTS - 1);
  }
  rd->giveChoices = 1;
  rd->ignoreOrder = ignoreOrder;
  rd->delta = RECOG_REJECTED;
  size_t n = ZinArrayFromBihuaRecog((int)rd->nStrokes, cands, RECOG_MAX_CANDIDATES);
  MVBool taller = RecogNormalizeWritten(rd, &ink);
  RecogDelta dists[RECOG_LIST_MAX];
  size_t count = 0;
  RecogCompareCandidates(rd, cands, n, list, dists, &count);
  if (count > 0) list[0] = RecogSteerLookAlike(list[0], &ink, taller);
  return count;
}

void
Score(benchmark::State &state, size_t top1, size_t top5, double seconds)
{
  double n = (double)gSamples.size();
  state.counters["top1"] = top1 / n;
  state.counters["top5"] = top5 / n;
  state.counters["ms_per_char"] = seconds * 1000 / n;
  state.counters["samples"] = n;
}

void
BM_Ours(benchmark::State &state)
{
  if (gSamples.empty()) {
    state.SkipWithError(gWhyNot.c_str());
    return;
  }
  RecogData *rd = new RecogData;
  std::vector<ZiNum> cands(RECOG_MAX_CANDIDATES);
  for (auto _ : state) {
    size_t top1 = 0, top5 = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const Sample &s : gSamples) {
      ZiNum list[RECOG_LIST_MAX];
      size_t n = OursList(rd, cands.data(), s.strokes, (MVBool)state.range(0), list);
      for (size_t i = 0; i < n && i < 5; i++)
        if (list[i] == s.zin) {
          top5++;
          top1 += i == 0;
          break;
        }
    }
    double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Score(state, top1, top5, sec);
  }
  delete rd;
}

#ifdef MIRVAK_HAVE_ZINNIA
void
BM_Zinnia(benchmark::State &state)
{
  if (gSamples.empty()) {
    state.SkipWithError(gWhyNot.c_str());
    return;
  }
  zinnia_character_t *ch = zinnia_character_new();
  for (auto _ : state) {
    size_t top1 = 0, top5 = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const Sample &s : gSamples) {
      zinnia_character_clear(ch);
      zinnia_character_set_width(ch, 1000);
      zinnia_character_set_height(ch, 1000);
      for (size_t k = 0; k < s.strokes.size(); k++)
        for (auto [x, y] : s.strokes[k]) zinnia_character_add(ch, k, (int)(x * 1000 / 128), (int)(y * 1000 / 128));
      zinnia_result_t *r = zinnia_recognizer_classify(gZinnia, ch, 5);
      if (r == nullptr) continue;
      for (size_t i = 0; i < zinnia_result_size(r) && i < 5; i++)
        if (ZiNumber(zinnia_result_value(r, i)) == s.zin) {
          top5++;
          top1 += i == 0;
          break;
        }
      zinnia_result_destroy(r);
    }
    double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Score(state, top1, top5, sec);
  }
  zinnia_character_destroy(ch);
}
#endif

/* The stroke index of the whole store, built into a scratch folder. */
void
BM_StrokeIndexBuild(benchmark::State &state)
{
  if (gSamples.empty()) {
    state.SkipWithError(gWhyNot.c_str());
    return;
  }
  std::string scratch = "bench_recog.tmp";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::copy_file(gDataDir + "/M4DB/radforms.mirvak", scratch + "/radforms.mirvak",
                fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    FiveIndexInfo job;
    std::memset(&job, 0, sizeof job);
    if (FiveIndexInFolder(scratch.c_str(), &job) != MV_OK) state.SkipWithError("index not built");
    state.counters["indexed"] = job.indexedCount;
    state.counters["visited"] = job.countSoFar;
  }
  fs::remove_all(scratch);
}

} // namespace

int
main(int argc, char **argv)
{
  if (!Load()) std::fprintf(stderr, "bench_recog: %s\n", gWhyNot.c_str());
  else std::printf("bench_recog: %zu samples of %zu characters\n", gSamples.size(), gSamples.size() / 3);
  benchmark::RegisterBenchmark("recog/ours-ordered", BM_Ours)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("recog/ours-any-order", BM_Ours)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
#ifdef MIRVAK_HAVE_ZINNIA
  benchmark::RegisterBenchmark("recog/zinnia-tegaki", BM_Zinnia)->Iterations(1)->Unit(benchmark::kSecond);
#endif
  benchmark::RegisterBenchmark("strokeindex/build", BM_StrokeIndexBuild)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
