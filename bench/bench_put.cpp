/*
** Puts into a dictionary pair (a record file and its index) through the
** code of "mvdb put" (tools/mvdb_pair.h), each case one change of N
** entries, on a pair shaped like the word dictionary: N entries, each
** record named by its serial number (0x06), its written form (0x01) and its
** pinyin (0x03, one pinyin shared by four words).
**   new     N entries with new serial numbers and texts longer than the
**           pair's: each record goes to the end of the file, its key is
**           added;
**   move    the same N texts put through the pair's own serial numbers:
**           each record is too long for its place, so it moves, its three
**           keys turn to the new place and its old place becomes free space;
**   rewrite the pair's own texts with one letter changed: each record is
**           written over in its place.
** Each case starts from a fresh copy of the pair; both put the same texts,
** so "move" costs over "new" only what moving and freeing take. The summary
** gives the time per put and the ratio of move to new.
** Run from a Release build: ./bench_put (40,000 entries). Files go to
** MIRVAK_BENCH_DIR (default ./bench_put.tmp, removed afterwards).
*/
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/ch_tree.h"
#include "../tools/mvdb_pair.h"

namespace {

namespace fs = std::filesystem;

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) puts 1,000 entries. */
const bool kBrief = std::getenv("MIRVAK_BENCH_BRIEF") != nullptr;
const int kN = kBrief ? 1000 : 40000;
std::string gDir;
std::map<std::string, double> gUsPerPut;

std::string
Serial(const char *prefix, int i)
{
  char b[32];
  std::snprintf(b, sizeof b, "\x06%s%07d", prefix, i);
  return b;
}

std::string
Text(int i, bool longer)
{
  std::string t = "df   the gloss of word number " + std::to_string(i) + ", as a dictionary would give it";
  return longer ? t + "; with a second gloss that makes it too long for its old place" : t;
}

/* The pair every case starts from: N entries, three keys naming each. */
bool
MakeBase(const std::string &db, const std::string &tree)
{
  if (cmdCreate(db, tree) != 0) return false;
  std::vector<Entry> entries(kN);
  for (int i = 0; i < kN; i++) {
    entries[i].key = Serial("S", i);
    entries[i].text = Text(i, false);
  }
  if (putEntries(db, tree, entries, (MirvakDbAttribute)(DBATTR_VALID | DBATTR_CODED)) != 0) return false;
  MirvakTree *t = MirvakTreeOpen(tree.c_str());
  if (t == nullptr) return false;
  bool ok = true;
  for (int i = 0; ok && i < kN; i++) {
    MirvakItem at = 0;
    std::string s = Serial("S", i);
    ok = MirvakTreeFind(t, s.data(), (MVTreeKeyLen)s.size(), &at) == MV_TREE_FOUND;
    /* a word's characters as UTF-16, 0x00 0x00, a frequency; a pinyin */
    std::string word = std::string("\x01\x4E") + (char)(i >> 8) + (char)(i & 0xFF) + std::string("\0\0\x12\x34", 4);
    std::string py = "\x03pinyin" + std::to_string(i / 4);
    ok = ok && MirvakTreeInsert(t, word.data(), (MVTreeKeyLen)word.size(), at, 1) == MV_TREE_DONE &&
         MirvakTreeInsert(t, py.data(), (MVTreeKeyLen)py.size(), at, 1) == MV_TREE_DONE;
  }
  MirvakTreeClose(t);
  return ok;
}

void
Put(benchmark::State &state, const char *name)
{
  std::string base = gDir + "/base", db = gDir + "/work.mirvakdb", tree = gDir + "/work.mirvaktree";
  std::string c = name;
  std::vector<Entry> entries(kN);
  for (int i = 0; i < kN; i++) {
    entries[i].key = Serial(c == "new" ? "T" : "S", i);
    entries[i].text = c == "rewrite" ? "dF" + Text(i, false).substr(2) : Text(i, true);
  }
  double us = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(base + ".mirvakdb", db, fs::copy_options::overwrite_existing);
    fs::copy_file(base + ".mirvaktree", tree, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    if (putEntries(db, tree, entries, (MirvakDbAttribute)(DBATTR_VALID | DBATTR_CODED)) != 0) {
      state.SkipWithError("the put failed");
      return;
    }
    us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kN;
  }
  /* the change must have landed: a moved or new entry reads back */
  MirvakTree *t = MirvakTreeOpenReadOnly(tree.c_str());
  FILE *f = std::fopen(db.c_str(), "rb");
  MirvakItem at = 0;
  char text[512];
  size_t len = 0;
  const Entry &last = entries.back();
  bool ok = t != nullptr && f != nullptr &&
            MirvakTreeFind(t, last.key.data(), (MVTreeKeyLen)last.key.size(), &at) == MV_TREE_FOUND &&
            DbRecordReadBuf(f, (MVFpos)at, text, sizeof text, &len, nullptr) == MV_OK &&
            std::string(text, len) == last.text;
  if (t != nullptr) MirvakTreeClose(t);
  if (f != nullptr) std::fclose(f);
  if (!ok) state.SkipWithError("the put did not land");
  gUsPerPut[c] = us;
  state.counters["us_per_put"] = us;
}

} // namespace

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  toolName = "bench_put";
  const char *dir = std::getenv("MIRVAK_BENCH_DIR");
  gDir = dir && *dir ? dir : "bench_put.tmp";
  fs::remove_all(gDir);
  fs::create_directories(gDir);
  MirvakTreeInitialize();
  if (!MakeBase(gDir + "/base.mirvakdb", gDir + "/base.mirvaktree")) {
    std::fprintf(stderr, "bench_put: the pair to start from could not be made\n");
    return 1;
  }
  for (const char *name : {"new", "move", "rewrite"})
    benchmark::RegisterBenchmark((std::string("put/") + name).c_str(), [name](benchmark::State &s) { Put(s, name); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%d puts of one change, per put:\n", kN);
  for (auto &[name, us] : gUsPerPut) std::printf("  %-8s %10.1f us\n", name.c_str(), us);
  if (gUsPerPut.count("new") && gUsPerPut["new"] > 0) {
    if (gUsPerPut.count("move")) std::printf("  move / new    %8.2fx\n", gUsPerPut["move"] / gUsPerPut["new"]);
    if (gUsPerPut.count("rewrite")) std::printf("  rewrite / new %8.2fx\n", gUsPerPut["rewrite"] / gUsPerPut["new"]);
  }
  MirvakTreeFinish();
  benchmark::Shutdown();
  fs::remove_all(gDir);
  return 0;
}
