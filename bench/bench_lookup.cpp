/*
** Instant look-up over a real document, on the dictionaries that
** tools/prepare_data.sh built (MirvakData beside this program, or
** MIRVAK_BENCH_DATA). The document is the Chinese manual pages of Debian's
** manpages-zh (simplified and traditional, English mixed in), shown in a
** headless main window.
**   moves   the mouse over every character of the first screens: for each,
**           the identity is reset and the row under the mouse read and looked
**           up (what a mouse move does), timed until the receiver is filled;
**           p50, p99 and max in microseconds (goal: p99 under 1 ms);
**   probes  every word the moves asked the index for, hits and misses: our
**           kept-open index with the records read, against SQLite holding the
**           same keys and records (indexed, one prepared statement).
** Both sides are set up as their users would for many look-ups in a row: our
** index opened once for the pass and each hit's record read from the record
** file; SQLite's connection and statement kept open, the file mapped
** (mmap_size) and every probe of a pass inside one read transaction
** (outside one, each statement takes and drops its own lock and checks the
** schema anew, which makes SQLite tens of times slower). Neither writes.
*/
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#ifdef __has_include
#if __has_include(<sqlite3.h>)
#include <sqlite3.h>
#define HAVE_SQLITE 1
#endif
#endif

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_inslook.h"
#include "dict/ch_lb.h"
#include "dict/ch_xdic.h"
#include "draw/ch_disco.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_point.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

namespace {

Disco *gD;
Vindo *gV;
std::vector<std::vector<ZiNum>> gProbes;
bool gRecording;

void
RecordProbe(const ZiNum *z, size_t n)
{
  if (gRecording) gProbes.emplace_back(z, z + n);
}

/* The text of the manual pages, up to limit bytes. */
std::string
ManualPages(size_t limit)
{
  namespace fs = std::filesystem;
  std::string text;
  for (const char *dir : {"/usr/share/man/zh_CN/man1", "/usr/share/man/zh_TW/man1"}) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto &e : fs::directory_iterator(dir, ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto &f : files) {
      gzFile gz = gzopen(f.c_str(), "rb");
      if (gz == nullptr) continue;
      char buf[8192];
      for (int n; (n = gzread(gz, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
      gzclose(gz);
      if (text.size() >= limit / 2 && std::string(dir).find("zh_CN") != std::string::npos) break;
      if (text.size() >= limit) break;
    }
  }
  return text.substr(0, limit);
}

double
Percentile(std::vector<double> v, double p)
{
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5))];
}

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) moves over the first
** 4 screens instead of 20, and so probes a fifth as many words. */
const int kScreens = std::getenv("MIRVAK_BENCH_BRIEF") ? 4 : 20;

/* One pass of the mouse over every character of the first screens. */
void
BM_Moves(benchmark::State &state)
{
  std::vector<double> us;
  Wenjian *w = VVWenjian(gV);
  for (auto _ : state) {
    us.clear();
    gProbes.clear();
    gRecording = true;
    for (int screen = 0; screen < kScreens; screen++) {
      for (MVRow row = VVTopRow(gV); row <= VVBottomRow(gV); row++) {
        MVXY y = RowY(gD, row) + gD->rowhi / 2;
        for (MVXY x = gD->textLeftX + 1; x < gD->textRightX; x += std::max(2, gD->rowhi / 3)) {
          auto t0 = std::chrono::steady_clock::now();
          InstantLookupSetCurrentString(nullptr);
          std::string text;
          WjPos pos;
          if (ReadOneRowFromScreen(gD, x, y, &text, &pos) == MV_OK) {
            ILGlossReceiver r;
            r.gloss[0] = 0;
            InsLook(&r, gD, y, text.c_str(), pos, 0);
          }
          auto t1 = std::chrono::steady_clock::now();
          us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
      }
      for (MVRow i = 0; i < VVCountRows(gV); i++) LADown(w);
    }
    gRecording = false;
    LAGoRow(w, 0, 0); /* back to the top for the next pass */
  }
  state.counters["moves"] = (double)us.size();
  state.counters["p50_us"] = Percentile(us, 0.50);
  state.counters["p99_us"] = Percentile(us, 0.99);
  state.counters["max_us"] = us.empty() ? 0 : *std::max_element(us.begin(), us.end());
  state.counters["probes"] = (double)gProbes.size();
}

/* Every probe through our index, kept open, with each hit's record read. */
void
BM_ProbesOurs(benchmark::State &state)
{
  FILE *f = OpenDatabaseCZY(CHOOSE_DICT_CIDIAN, "rb");
  Wenjian *rec = MakeWenjian();
  size_t hits = 0;
  for (auto _ : state) {
    MirvakTree *tree = nullptr;
    hits = 0;
    for (auto &p : gProbes) {
      MirvakItem items[10];
      size_t n = CiaAskIndexMultipleKeepOpen(p.data(), p.size(), items, 10, &tree);
      for (size_t i = 0; i < n; i++) {
        WjWipe(rec);
        DictAppendFlatDbRec(rec, f, items[i], nullptr);
      }
      hits += n > 0;
    }
    if (tree) MirvakTreeClose(tree);
  }
  state.counters["hits"] = (double)hits;
  WjFree(rec);
  if (f) fclose(f);
}

#ifdef HAVE_SQLITE
sqlite3 *gDb;
sqlite3_stmt *gSelect;

/* The prefix of a word key shared by every entry of those characters. */
std::string
WordKey(const ZiNum *z, size_t n)
{
  unsigned char key[200];
  size_t len = MakeTongXingCiKeyFromCiArray(key, sizeof key, z, n, 0);
  return len >= 2 ? std::string((char *)key, len - 2) : "";
}

/* The same keys and records into an SQLite file with an index on the key. */
bool
BuildSqlite(const std::string &path)
{
  unlink(path.c_str());
  if (sqlite3_open(path.c_str(), &gDb) != SQLITE_OK) return false;
  sqlite3_exec(gDb, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                    "CREATE TABLE w(key BLOB, rec BLOB); BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(gDb, "INSERT INTO w VALUES(?, ?)", -1, &ins, nullptr);
  MirvakTree *tree = TreeOpenNoWarning(CZYTreeName(CHOOSE_DICT_CIDIAN), 'r');
  FILE *f = OpenDatabaseCZY(CHOOSE_DICT_CIDIAN, "rb");
  Wenjian *rec = MakeWenjian();
  unsigned char key[MV_TREE_MAX_KEY + 1];
  unsigned char start[1] = {1};
  MirvakItem item = 0;
  long rows = 0;
  MVTreeStatus ts = tree ? MirvakTreeFind(tree, start, 1, &item) : MV_TREE_ERROR;
  while (ts >= 1) {
    MVTreeKeyLen len = TreeKeyLength(tree);
    if (len < 3 || MirvakTreeKey(tree, key, sizeof key) != MV_TREE_DONE || key[0] != 1) break;
    WjWipe(rec);
    DictAppendFlatDbRec(rec, f, item, nullptr);
    std::string body;
    WjGoToTop(rec);
    for (int c; (c = WjGetUTF8Byte(rec)) >= 0;) body += (char)c;
    sqlite3_bind_blob(ins, 1, key, len - 2, SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 2, body.data(), (int)body.size(), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    rows++;
    ts = MirvakTreeNext(tree, &item);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(gDb, "COMMIT; CREATE INDEX wk ON w(key); PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
  WjFree(rec);
  if (f) fclose(f);
  if (tree) MirvakTreeClose(tree);
  std::fprintf(stderr, "bench_lookup: %ld word keys in SQLite\n", rows);
  return sqlite3_prepare_v2(gDb, "SELECT rec FROM w WHERE key = ? LIMIT 10", -1, &gSelect, nullptr) == SQLITE_OK;
}

void
BM_ProbesSqlite(benchmark::State &state)
{
  std::vector<std::string> keys;
  for (auto &p : gProbes) keys.push_back(WordKey(p.data(), p.size()));
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    sqlite3_exec(gDb, "BEGIN", nullptr, nullptr, nullptr);
    for (auto &k : keys) {
      sqlite3_bind_blob(gSelect, 1, k.data(), (int)k.size(), SQLITE_STATIC);
      size_t n = 0;
      while (sqlite3_step(gSelect) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_blob(gSelect, 0));
        benchmark::DoNotOptimize(sqlite3_column_bytes(gSelect, 0));
        n++;
      }
      sqlite3_reset(gSelect);
      hits += n > 0;
    }
    sqlite3_exec(gDb, "COMMIT", nullptr, nullptr, nullptr);
  }
  state.counters["hits"] = (double)hits;
}
#endif

} // namespace

int
main(int argc, char **argv)
{
  namespace fs = std::filesystem;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string bin = n > 0 ? fs::path(std::string(exe, (size_t)n)).parent_path().string() : ".";
  std::string data = std::getenv("MIRVAK_BENCH_DATA") ? std::getenv("MIRVAK_BENCH_DATA") : bin + "/MirvakData";
  setenv("MIRVAK_DATA", data.c_str(), 1);
  std::string text = ManualPages(400000);
  if (text.empty()) {
    std::fprintf(stderr, "bench_lookup: no manual pages (install manpages-zh)\n");
    return 0;
  }
  if (MirvakStartCore(CORE_PATH | CORE_QUIET | CORE_TREE | CORE_STORE | CORE_LINES | CORE_DICT) != MV_OK) return 1;
  plat_headless_set_screen(1280, 1024);
  ZiNum zhongguo[] = {0x4E2D, 0x56FD};
  if (CiaAskIndex(zhongguo, 2, nullptr) != vocabStatusFound) {
    std::fprintf(stderr, "bench_lookup: no word dictionary in %s (run tools/prepare_data.sh)\n", data.c_str());
    return 0;
  }
  Qiang *q = QiangNew();
  PlatWindow *win = QiangOSWin(q);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  plat_window_move(win, 10, 10, 1000, 800, 0);
  plat_headless_pump();
  gD = QiangDisco(q);
  ShowInitializeDimensions(gD);
  gV = VVNew(0);
  if (gV == nullptr) return 1;
  WjAppendStr(VVWenjian(gV), text.c_str());
  WjGoToTop(VVWenjian(gV));
  VVSetCurrent(gV);
  InsLookSetProbeObserver(RecordProbe);
  benchmark::RegisterBenchmark("lookup/moves", BM_Moves)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("lookup/probes-ours", BM_ProbesOurs)->Unit(benchmark::kMillisecond);
#ifdef HAVE_SQLITE
  if (BuildSqlite(bin + "/bench_lookup.sqlite"))
    benchmark::RegisterBenchmark("lookup/probes-sqlite", BM_ProbesSqlite)->Unit(benchmark::kMillisecond);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  InsLookSetProbeObserver(nullptr);
  return 0;
}
