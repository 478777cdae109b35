/*
** The index engine against SQLite and LMDB, in one run, on the same random
** keys of 4 to 40 bytes (fixed seed; items are the keys' numbers):
**   insert  all keys in random order into a new file, then close it;
**   insert sorted  the same keys in ascending order into another new file,
**           as the dictionary builder loads its indexes;
**   find    every key once in another random order, in the open file;
**   scan    every entry in key order, reading key and item;
**   cycle   open, find one key, read its key, close: how the dictionaries
**           look words up (100,000 look-ups; 10,000 where each opens a
**           whole database). Beside it SQLite with its connection kept open
**           (each look-up its own statement and so its own read
**           transaction, as separate look-ups are) and LMDB as its
**           documentation has it: the environment opened once per process,
**           the database handle opened once, and one read-only transaction
**           reset and renewed for each look-up. Opening a whole SQLite
**           database (without the mapping, which costs more than one
**           look-up saves) or LMDB environment per look-up is timed too,
**           for what it costs, though neither is meant to be used so.
** Each peer is set up as its users would for this work. SQLite keeps the
** keys in a WITHOUT ROWID table whose primary key is (key, item), so that
** the table is the index, and maps its file for reading (mmap_size); its
** finds and its scan run in one read transaction (outside one, every
** statement takes and drops its own, which makes SQLite several times
** slower). LMDB reads in one read-only transaction, and loads the sorted
** keys with MDB_APPEND, as a bulk load of sorted keys is meant to be done
** (the random-order insert uses plain puts). Before the finds are timed,
** every store is asked for the same 10,000 keys and must give the same
** items.
**
** The engine runs through the tree wrapper as the program uses it (its pool
** of 64 buffers of 8 KB), and again with a pool big enough for the whole file
** ("engine+pool"), which separates the engine's own work from its reads.
** A closed file's blocks stay cached for its next opening while the file is
** unchanged, so the engine's cycle reads nothing once warm. In the two
** insert phases none of the three syncs to disk: the engine runs without
** its journal (which is what syncs), SQLite fills its table in one
** transaction with synchronous=OFF, LMDB in one write transaction with
** MDB_NOSYNC. The durable phases below sync on every side.
**
** Then the same with durability, each in its own files:
**   durable insert  every key into a new file in one committed change;
**   durable modify  100,000 random keys get a new item, committed every
**                   1,000 changes.
** The engine runs with its rollback journal (the default: originals saved
** and synced before blocks are written over, the file synced at each
** commit) and without it (no journal, no sync: as fast as the engine goes,
** and not crash-safe); SQLite with journal_mode=DELETE and synchronous=FULL;
** LMDB with its default durability (a sync at each commit).
**
** Run from a Release build: ./bench_cbt; MIRVAK_BENCH_N sets the number of
** keys (default 1,000,000, in a brief run 2,000); MIRVAK_BENCH_DIR the folder for the files
** (default ./bench_cbt.tmp, removed afterwards). A summary of nanoseconds per
** operation and the ratios follows the benchmark table.
*/
#include "cbt.h"
#include "base/ch_tree.h"

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) keeps every phase and
** every check on the same kind of keys, 2,000 of them, with 2,000 look-ups
** in the cycles (200 where each opens a whole database) and 2,000 durable
** modifications, still committed every 1,000. */
const bool kBrief = getenv("MIRVAK_BENCH_BRIEF") != nullptr;
size_t gN = kBrief ? 2000 : 1000000; /* keys */
const size_t kCycles = kBrief ? 2000 : 100000;   /* open, find, close look-ups */
const size_t kSlowCycles = kBrief ? 200 : 10000; /* the same, where each costs a whole database open */
std::vector<std::string> gKeys;       /* in insertion order; item i belongs to gKeys[i] */
std::vector<uint32_t> gFindOrder;     /* a permutation of 0..N-1 */
std::vector<uint32_t> gSortedOrder;   /* 0..N-1 in ascending order of their keys */
std::vector<uint32_t> gInsertOrder;   /* 0..N-1 */
std::string gDir;
std::map<std::string, double> gNsPerOp; /* "phase/contestant" */
std::map<std::string, double> gReadsPerOp; /* the engine's block reads, same keys */

void
MakeKeys(void)
{
  if (const char *n = getenv("MIRVAK_BENCH_N")) gN = std::max<size_t>(100, strtoul(n, nullptr, 10));
  std::mt19937_64 rng(0x4D76547265654BULL);
  std::uniform_int_distribution<int> len(4, 40), byte(0, 255);
  std::unordered_set<std::string> seen;
  gKeys.reserve(gN);
  while (gKeys.size() < gN) {
    std::string k((size_t)len(rng), '\0');
    for (char &c : k) c = (char)byte(rng);
    if (seen.insert(k).second) gKeys.push_back(std::move(k));
  }
  gFindOrder.resize(gN);
  for (size_t i = 0; i < gN; i++) gFindOrder[i] = (uint32_t)i;
  std::shuffle(gFindOrder.begin(), gFindOrder.end(), rng);
  gInsertOrder.resize(gN);
  for (size_t i = 0; i < gN; i++) gInsertOrder[i] = (uint32_t)i;
  gSortedOrder = gInsertOrder;
  std::sort(gSortedOrder.begin(), gSortedOrder.end(), [](uint32_t a, uint32_t b) { return gKeys[a] < gKeys[b]; });
}

/* Runs body once under the benchmark's clock and records ns per op. */
template <typename F>
void
Timed(benchmark::State &state, const std::string &name, size_t ops, F body)
{
  for (auto _ : state) {
    CbtStats before, after;
    cbstats(&before);
    auto t0 = std::chrono::steady_clock::now();
    if (!body()) {
      state.SkipWithError("failed");
      return;
    }
    auto t1 = std::chrono::steady_clock::now();
    cbstats(&after);
    gNsPerOp[name] = std::chrono::duration<double, std::nano>(t1 - t0).count() / (double)ops;
    gReadsPerOp[name] = (double)(after.reads - before.reads) / (double)ops;
  }
  state.SetItemsProcessed((int64_t)ops);
}

/* ---- The engine through the wrapper --------------------------------------- */

std::string
EnginePath(bool bigPool)
{
  return gDir + (bigPool ? "/big.mirvaktree" : "/keys.mirvaktree");
}

/* Grows the engine's pool to hold a whole file of this many keys, or shrinks
** it back to the wrapper's 64. */
void
BigPool(bool on)
{
  int want = on ? (int)(gN * 34 / 8192 + 256) : 64;
  int have = cbbufcnt();
  if (want > 32000) want = 32000;
  if (want > have) cbaddbufs(want - have);
  if (want < have) cbrmbufs(have - want);
}

/* Every key into a new file at path in the order given, committed once. */
bool
EngineInsertInto(const std::string &path, const std::vector<uint32_t> &order = gInsertOrder)
{
  fs::remove(path);
  MirvakTree *t = MirvakTreeCreateDefaultType(path.c_str());
  bool ok = t != nullptr;
  for (size_t j = 0; ok && j < gN; j++) {
    uint32_t i = order[j];
    ok = MirvakTreeInsert(t, gKeys[i].data(), (MVTreeKeyLen)gKeys[i].size(), (MirvakItem)i, 0) == MV_TREE_DONE;
  }
  ok = ok && MirvakTreeFlush(t) == MV_TREE_DONE;
  MirvakTreeClose(t);
  return ok;
}

/* The insert phases without the journal, so without syncs, as the others
** run them. */
bool
EngineInsertNoSync(const std::string &path, const std::vector<uint32_t> &order)
{
  cbsetjournal(0);
  bool ok = EngineInsertInto(path, order);
  cbsetjournal(1);
  return ok;
}

bool
EngineInsert(bool bigPool)
{
  BigPool(bigPool);
  return EngineInsertNoSync(EnginePath(bigPool), gInsertOrder);
}

bool
EngineFind(bool bigPool)
{
  BigPool(bigPool);
  MirvakTree *t = MirvakTreeOpenReadOnly(EnginePath(bigPool).c_str());
  if (t == nullptr) return false;
  size_t wrong = 0;
  for (uint32_t i : gFindOrder) {
    MirvakItem item = 0;
    if (MirvakTreeFind(t, gKeys[i].data(), (MVTreeKeyLen)gKeys[i].size(), &item) != MV_TREE_FOUND || item != i)
      wrong++;
  }
  MirvakTreeClose(t);
  return wrong == 0;
}

bool
EngineScan(bool bigPool)
{
  BigPool(bigPool);
  MirvakTree *t = MirvakTreeOpenReadOnly(EnginePath(bigPool).c_str());
  if (t == nullptr) return false;
  char key[64];
  size_t n = 0, bytes = 0;
  MirvakItem item = 0;
  for (MVTreeStatus s = MirvakTreeHead(t, &item); s == MV_TREE_DONE; s = MirvakTreeNext(t, &item)) {
    MVTreeKeyLen len = TreeKeyLength(t);
    MirvakTreeKey(t, key, sizeof key);
    bytes += len + (item & 1);
    n++;
  }
  MirvakTreeClose(t);
  benchmark::DoNotOptimize(bytes);
  return n == gN;
}

/* The dictionaries' look-up: open, find, read the key under the cursor, close. */
bool
EngineCycle(void)
{
  BigPool(false);
  std::string path = EnginePath(false);
  size_t wrong = 0;
  char key[MV_TREE_MAX_KEY + 1];
  for (size_t c = 0; c < kCycles; c++) {
    uint32_t i = gFindOrder[c % gN];
    MirvakTree *t = MirvakTreeOpenReadOnly(path.c_str());
    if (t == nullptr) return false;
    MirvakItem item = 0;
    if (MirvakTreeFind(t, gKeys[i].data(), (MVTreeKeyLen)gKeys[i].size(), &item) != MV_TREE_FOUND ||
        TreeKeyLength(t) != gKeys[i].size() || MirvakTreeKey(t, key, sizeof key) != MV_TREE_DONE)
      wrong++;
    MirvakTreeClose(t);
  }
  return wrong == 0;
}

/* ---- SQLite ---------------------------------------------------------------- */

std::string
SqlitePath(void)
{
  return gDir + "/keys.sqlite";
}

bool
SqlExec(sqlite3 *db, const char *sql)
{
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

/* Every key into a new database at path in one transaction, with the
** pragmas given, in the order given. */
bool
SqliteInsertInto(const std::string &path, const char *pragmas, const std::vector<uint32_t> &order = gInsertOrder)
{
  fs::remove(path);
  sqlite3 *db = nullptr;
  sqlite3_stmt *st = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && SqlExec(db, pragmas) &&
            SqlExec(db, "CREATE TABLE t(k BLOB NOT NULL, v INTEGER NOT NULL, PRIMARY KEY(k, v)) WITHOUT ROWID") &&
            SqlExec(db, "BEGIN") &&
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &st, nullptr) == SQLITE_OK;
  for (size_t j = 0; ok && j < gN; j++) {
    uint32_t i = order[j];
    sqlite3_bind_blob(st, 1, gKeys[i].data(), (int)gKeys[i].size(), SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, (sqlite3_int64)i);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  ok = ok && SqlExec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

bool
SqliteInsert(void)
{
  return SqliteInsertInto(SqlitePath(), "PRAGMA synchronous=OFF");
}

/* One look-up with a prepared statement; the item or -1. */
int64_t
SqliteFindOne(sqlite3_stmt *st, const std::string &key)
{
  sqlite3_bind_blob(st, 1, key.data(), (int)key.size(), SQLITE_STATIC);
  int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_reset(st);
  return v;
}

const char *kSqlFind = "SELECT v FROM t WHERE k = ? ORDER BY v LIMIT 1";

/* The keys' database opened for reading, its file mapped (256 MB at most),
** as a program that reads a database much would open it. */
bool
SqliteOpenRead(sqlite3 **db)
{
  return sqlite3_open_v2(SqlitePath().c_str(), db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
         SqlExec(*db, "PRAGMA mmap_size=268435456");
}

/* Every key of gFindOrder (the first `count`) in one read transaction. */
bool
SqliteFindIn(size_t count)
{
  sqlite3 *db = nullptr;
  sqlite3_stmt *st = nullptr;
  if (!SqliteOpenRead(&db) ||
      sqlite3_prepare_v2(db, kSqlFind, -1, &st, nullptr) != SQLITE_OK || !SqlExec(db, "BEGIN")) {
    sqlite3_finalize(st);
    sqlite3_close(db);
    return false;
  }
  size_t wrong = 0;
  for (size_t c = 0; c < count; c++)
    if (SqliteFindOne(st, gKeys[gFindOrder[c]]) != (int64_t)gFindOrder[c]) wrong++;
  sqlite3_finalize(st);
  bool ok = SqlExec(db, "COMMIT");
  sqlite3_close(db);
  return ok && wrong == 0;
}

bool
SqliteFind(void)
{
  return SqliteFindIn(gN);
}

bool
SqliteScan(void)
{
  sqlite3 *db = nullptr;
  sqlite3_stmt *st = nullptr;
  if (!SqliteOpenRead(&db) ||
      sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k, v", -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  size_t n = 0, bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    bytes += (size_t)sqlite3_column_bytes(st, 0) + (sqlite3_column_int64(st, 1) & 1);
    n++;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  benchmark::DoNotOptimize(bytes);
  return n == gN;
}

/* The connection kept open and the statement prepared once; each look-up
** runs alone, in a read transaction of its own. */
bool
SqliteCycleKeptOpen(void)
{
  sqlite3 *db = nullptr;
  sqlite3_stmt *st = nullptr;
  size_t wrong = kCycles;
  if (SqliteOpenRead(&db) &&
      sqlite3_prepare_v2(db, kSqlFind, -1, &st, nullptr) == SQLITE_OK) {
    wrong = 0;
    for (size_t c = 0; c < kCycles; c++) {
      uint32_t i = gFindOrder[c % gN];
      if (SqliteFindOne(st, gKeys[i]) != (int64_t)i) wrong++;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return wrong == 0;
}

bool
SqliteCycle(void)
{
  size_t wrong = 0;
  for (size_t c = 0; c < kSlowCycles; c++) {
    uint32_t i = gFindOrder[c % gN];
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(SqlitePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, kSqlFind, -1, &st, nullptr) != SQLITE_OK || SqliteFindOne(st, gKeys[i]) != (int64_t)i)
      wrong++;
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  return wrong == 0;
}

/* ---- LMDB ------------------------------------------------------------------ */

std::string
LmdbPath(void)
{
  return gDir + "/keys.lmdb";
}

MDB_env *
LmdbOpenAt(const std::string &path, unsigned flags)
{
  MDB_env *env = nullptr;
  if (mdb_env_create(&env) != 0) return nullptr;
  mdb_env_set_mapsize(env, (size_t)4 << 30);
  if (mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | flags, 0600) != 0) {
    mdb_env_close(env);
    return nullptr;
  }
  return env;
}

MDB_env *
LmdbOpen(bool readOnly)
{
  return LmdbOpenAt(LmdbPath(), MDB_NOSYNC | (readOnly ? MDB_RDONLY : 0));
}

/* Every key into a new environment at path in one write transaction, in
** the order given; with append, keys given in ascending order are put with
** MDB_APPEND (filled pages left full, no search from the root). */
bool
LmdbInsertInto(const std::string &path, unsigned flags, const std::vector<uint32_t> &order = gInsertOrder,
               bool append = false)
{
  fs::remove(path);
  fs::remove(path + "-lock");
  MDB_env *env = LmdbOpenAt(path, flags);
  if (env == nullptr) return false;
  MDB_txn *txn = nullptr;
  MDB_dbi dbi = 0;
  bool ok = mdb_txn_begin(env, nullptr, 0, &txn) == 0 && mdb_dbi_open(txn, nullptr, 0, &dbi) == 0;
  for (size_t j = 0; ok && j < gN; j++) {
    uint32_t i = order[j], item = i;
    MDB_val k{gKeys[i].size(), (void *)gKeys[i].data()}, v{sizeof item, &item};
    ok = mdb_put(txn, dbi, &k, &v, append ? MDB_APPEND : 0) == 0;
  }
  ok = ok && mdb_txn_commit(txn) == 0;
  if (!ok && txn) mdb_txn_abort(txn);
  mdb_env_close(env);
  return ok;
}

bool
LmdbInsert(void)
{
  return LmdbInsertInto(LmdbPath(), MDB_NOSYNC);
}

/* One look-up in a read transaction; the item or -1. */
int64_t
LmdbFindOne(MDB_txn *txn, MDB_dbi dbi, const std::string &key)
{
  MDB_val k{key.size(), (void *)key.data()}, v;
  if (mdb_get(txn, dbi, &k, &v) != 0 || v.mv_size != 4) return -1;
  uint32_t item;
  memcpy(&item, v.mv_data, 4);
  return item;
}

bool
LmdbFind(void)
{
  MDB_env *env = LmdbOpen(true);
  if (env == nullptr) return false;
  MDB_txn *txn = nullptr;
  MDB_dbi dbi = 0;
  size_t wrong = gN;
  if (mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) == 0 && mdb_dbi_open(txn, nullptr, 0, &dbi) == 0) {
    wrong = 0;
    for (uint32_t i : gFindOrder)
      if (LmdbFindOne(txn, dbi, gKeys[i]) != (int64_t)i) wrong++;
  }
  if (txn) mdb_txn_abort(txn);
  mdb_env_close(env);
  return wrong == 0;
}

bool
LmdbScan(void)
{
  MDB_env *env = LmdbOpen(true);
  if (env == nullptr) return false;
  MDB_txn *txn = nullptr;
  MDB_dbi dbi = 0;
  MDB_cursor *cur = nullptr;
  size_t n = 0, bytes = 0;
  if (mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) == 0 && mdb_dbi_open(txn, nullptr, 0, &dbi) == 0 &&
      mdb_cursor_open(txn, dbi, &cur) == 0) {
    MDB_val k, v;
    for (int r = mdb_cursor_get(cur, &k, &v, MDB_FIRST); r == 0; r = mdb_cursor_get(cur, &k, &v, MDB_NEXT)) {
      uint32_t item;
      memcpy(&item, v.mv_data, 4);
      bytes += k.mv_size + (item & 1);
      n++;
    }
    mdb_cursor_close(cur);
  }
  if (txn) mdb_txn_abort(txn);
  mdb_env_close(env);
  benchmark::DoNotOptimize(bytes);
  return n == gN;
}

/* A whole environment opened and closed per look-up (LMDB asks for one
** opening per process; timed only for what it costs). */
bool
LmdbCycleReopen(void)
{
  size_t wrong = 0;
  for (size_t c = 0; c < kSlowCycles; c++) {
    uint32_t i = gFindOrder[c % gN];
    MDB_env *env = LmdbOpen(true);
    if (env == nullptr) return false;
    MDB_txn *txn = nullptr;
    MDB_dbi dbi = 0;
    if (mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) != 0 || mdb_dbi_open(txn, nullptr, 0, &dbi) != 0 ||
        LmdbFindOne(txn, dbi, gKeys[i]) != (int64_t)i)
      wrong++;
    if (txn) mdb_txn_abort(txn);
    mdb_env_close(env);
  }
  return wrong == 0;
}

/* As LMDB documents it: the environment and the database handle opened
** once, one read-only transaction reset after each look-up and renewed for
** the next. */
bool
LmdbCycle(void)
{
  MDB_env *env = LmdbOpen(true);
  if (env == nullptr) return false;
  MDB_txn *txn = nullptr;
  MDB_dbi dbi = 0;
  size_t wrong = kCycles;
  if (mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) == 0 && mdb_dbi_open(txn, nullptr, 0, &dbi) == 0) {
    mdb_txn_reset(txn);
    wrong = 0;
    for (size_t c = 0; c < kCycles; c++) {
      uint32_t i = gFindOrder[c % gN];
      if (mdb_txn_renew(txn) != 0 || LmdbFindOne(txn, dbi, gKeys[i]) != (int64_t)i) wrong++;
      mdb_txn_reset(txn);
    }
  }
  if (txn) mdb_txn_abort(txn);
  mdb_env_close(env);
  return wrong == 0;
}

/* The engine, SQLite and LMDB asked for the same keys before any find is
** timed: every one must give each key's own item. */
bool
SameAnswers(void)
{
  const size_t count = std::min<size_t>(gN, 10000);
  MirvakTree *t = MirvakTreeOpenReadOnly(EnginePath(false).c_str());
  size_t wrong = t ? 0 : count;
  for (size_t c = 0; t && c < count; c++) {
    uint32_t i = gFindOrder[c];
    MirvakItem item = 0;
    if (MirvakTreeFind(t, gKeys[i].data(), (MVTreeKeyLen)gKeys[i].size(), &item) != MV_TREE_FOUND || item != i) wrong++;
  }
  if (t) MirvakTreeClose(t);
  MDB_env *env = LmdbOpen(true);
  MDB_txn *txn = nullptr;
  MDB_dbi dbi = 0;
  if (env == nullptr || mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) != 0 || mdb_dbi_open(txn, nullptr, 0, &dbi) != 0)
    wrong += count;
  else
    for (size_t c = 0; c < count; c++)
      if (LmdbFindOne(txn, dbi, gKeys[gFindOrder[c]]) != (int64_t)gFindOrder[c]) wrong++;
  if (txn) mdb_txn_abort(txn);
  if (env) mdb_env_close(env);
  return wrong == 0 && SqliteFindIn(count);
}

/* ---- Durable changes -------------------------------------------------------- */

/* keys given a new item, each at most once (a second change would look for
** the item the first one replaced): no more than the keys */
const size_t kModifies = kBrief ? 2000 : 100000;
const size_t kBatch = 1000;      /* changes per commit */

std::string
DurablePath(const char *who)
{
  return gDir + "/durable." + who;
}

/* The new item of key i in the modify phase. */
uint32_t
NewItem(uint32_t i)
{
  return i + 0x40000000u;
}

bool
EngineDurableInsert(bool journal)
{
  BigPool(false);
  cbsetjournal(journal);
  bool ok = EngineInsertInto(DurablePath(journal ? "journal" : "nojournal"));
  cbsetjournal(1);
  return ok;
}

bool
EngineDurableModify(bool journal)
{
  BigPool(false);
  cbsetjournal(journal);
  MirvakTree *t = MirvakTreeOpen(DurablePath(journal ? "journal" : "nojournal").c_str());
  bool ok = t != nullptr;
  for (size_t c = 0; ok && c < kModifies; c++) {
    uint32_t i = gFindOrder[c % gN];
    const std::string &k = gKeys[i];
    ok = MirvakTreeModify(t, k.data(), (MVTreeKeyLen)k.size(), i, k.data(), (MVTreeKeyLen)k.size(), NewItem(i), 0) ==
         MV_TREE_DONE;
    if (ok && (c + 1) % kBatch == 0) ok = MirvakTreeFlush(t) == MV_TREE_DONE;
  }
  ok = ok && MirvakTreeFlush(t) == MV_TREE_DONE;
  MirvakTreeClose(t);
  cbsetjournal(1);
  return ok;
}

const char *kSqlDurable = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL";

sqlite3 *
SqliteDurableOpen(void)
{
  sqlite3 *db = nullptr;
  if (sqlite3_open(DurablePath("sqlite").c_str(), &db) != SQLITE_OK || !SqlExec(db, kSqlDurable)) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

bool
SqliteDurableInsert(void)
{
  return SqliteInsertInto(DurablePath("sqlite"), kSqlDurable);
}

bool
SqliteDurableModify(void)
{
  sqlite3 *db = SqliteDurableOpen();
  sqlite3_stmt *st = nullptr;
  bool ok = db != nullptr && sqlite3_prepare_v2(db, "UPDATE t SET v = ? WHERE k = ? AND v = ?", -1, &st, nullptr) == SQLITE_OK &&
            SqlExec(db, "BEGIN");
  for (size_t c = 0; ok && c < kModifies; c++) {
    uint32_t i = gFindOrder[c % gN];
    sqlite3_bind_int64(st, 1, NewItem(i));
    sqlite3_bind_blob(st, 2, gKeys[i].data(), (int)gKeys[i].size(), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, i);
    ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_reset(st);
    if (ok && (c + 1) % kBatch == 0) ok = SqlExec(db, "COMMIT") && SqlExec(db, "BEGIN");
  }
  sqlite3_finalize(st);
  ok = ok && SqlExec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

bool
LmdbDurableInsert(void)
{
  return LmdbInsertInto(DurablePath("lmdb"), 0);
}

bool
LmdbDurableModify(void)
{
  MDB_env *env = LmdbOpenAt(DurablePath("lmdb"), 0);
  if (env == nullptr) return false;
  MDB_txn *txn = nullptr;
  MDB_dbi dbi = 0;
  bool ok = mdb_txn_begin(env, nullptr, 0, &txn) == 0 && mdb_dbi_open(txn, nullptr, 0, &dbi) == 0;
  for (size_t c = 0; ok && c < kModifies; c++) {
    uint32_t i = gFindOrder[c % gN], item = NewItem(i);
    MDB_val k{gKeys[i].size(), (void *)gKeys[i].data()}, v{sizeof item, &item};
    ok = mdb_put(txn, dbi, &k, &v, 0) == 0;
    if (ok && (c + 1) % kBatch == 0) {
      ok = mdb_txn_commit(txn) == 0;
      txn = nullptr;
      ok = ok && mdb_txn_begin(env, nullptr, 0, &txn) == 0;
    }
  }
  ok = ok && mdb_txn_commit(txn) == 0;
  mdb_env_close(env);
  return ok;
}

/* ---- The table ------------------------------------------------------------- */

struct Case {
  const char *name; /* "phase/contestant" */
  bool (*run)(void);
  size_t ops; /* look-ups it makes; 0: one per key */
};

const Case kCases[] = {
    {"insert/engine", [] { return EngineInsert(false); }, 0},
    {"insert/engine+pool", [] { return EngineInsert(true); }, 0},
    {"insert/sqlite", SqliteInsert, 0},
    {"insert/lmdb", LmdbInsert, 0},
    {"insert sorted/engine", [] {
       BigPool(false);
       return EngineInsertNoSync(gDir + "/sorted.mirvaktree", gSortedOrder);
     }, 0},
    {"insert sorted/sqlite", [] { return SqliteInsertInto(gDir + "/sorted.sqlite", "PRAGMA synchronous=OFF", gSortedOrder); }, 0},
    {"insert sorted/lmdb", [] { return LmdbInsertInto(gDir + "/sorted.lmdb", MDB_NOSYNC, gSortedOrder, true); }, 0},
    {"check/same answers", SameAnswers, 10000},
    {"find/engine", [] { return EngineFind(false); }, 0},
    {"find/engine+pool", [] { return EngineFind(true); }, 0},
    {"find/sqlite", SqliteFind, 0},
    {"find/lmdb", LmdbFind, 0},
    {"scan/engine", [] { return EngineScan(false); }, 0},
    {"scan/engine+pool", [] { return EngineScan(true); }, 0},
    {"scan/sqlite", SqliteScan, 0},
    {"scan/lmdb", LmdbScan, 0},
    {"cycle/engine", EngineCycle, kCycles},
    {"cycle/sqlite,kept open", SqliteCycleKeptOpen, kCycles},
    {"cycle/lmdb,txn renewed", LmdbCycle, kCycles},
    {"cycle/sqlite,open+close", SqliteCycle, kSlowCycles},
    {"cycle/lmdb,open+close", LmdbCycleReopen, kSlowCycles},
    {"durable insert/engine,journal", [] { return EngineDurableInsert(true); }, 0},
    {"durable insert/engine,no journal", [] { return EngineDurableInsert(false); }, 0},
    {"durable insert/sqlite", SqliteDurableInsert, 0},
    {"durable insert/lmdb", LmdbDurableInsert, 0},
    {"durable modify/engine,journal", [] { return EngineDurableModify(true); }, kModifies},
    {"durable modify/engine,no journal", [] { return EngineDurableModify(false); }, kModifies},
    {"durable modify/sqlite", SqliteDurableModify, kModifies},
    {"durable modify/lmdb", LmdbDurableModify, kModifies},
};

void
PrintSummary(void)
{
  printf("\nnanoseconds per operation, %zu keys\n", gN);
  for (const Case &c : kCases) {
    auto it = gNsPerOp.find(c.name);
    if (it == gNsPerOp.end() || strncmp(c.name, "check/", 6) == 0) continue;
    printf("  %-34s %12.1f", c.name, it->second);
    if (strncmp(c.name + strcspn(c.name, "/"), "/engine", 7) == 0)
      printf("   (%.2f block reads per operation)", gReadsPerOp[c.name]);
    printf("\n");
  }
  printf("\nratios (engine time / other time)\n");
  const char *phases[] = {"insert", "insert sorted", "find", "scan"};
  for (const char *p : phases) {
    std::string ph = p;
    for (const char *eng : {"engine", "engine+pool"})
      for (const char *other : {"lmdb", "sqlite"}) {
        auto a = gNsPerOp.find(ph + "/" + eng), b = gNsPerOp.find(ph + "/" + other);
        if (a != gNsPerOp.end() && b != gNsPerOp.end() && b->second > 0)
          printf("  %-13s %-12s vs %-7s %8.2fx\n", p, eng, other, a->second / b->second);
      }
  }
  auto cycle = gNsPerOp.find("cycle/engine");
  for (const char *other : {"cycle/lmdb,txn renewed", "cycle/sqlite,kept open", "cycle/lmdb,open+close",
                            "cycle/sqlite,open+close"}) {
    auto b = gNsPerOp.find(other);
    if (cycle != gNsPerOp.end() && b != gNsPerOp.end() && b->second > 0)
      printf("  cycle   engine       vs %-22s %8.2fx\n", other + 6, cycle->second / b->second);
  }
  for (const char *p : {"durable insert", "durable modify"}) {
    std::string ph = p;
    auto a = gNsPerOp.find(ph + "/engine,journal");
    for (const char *other : {"engine,no journal", "sqlite", "lmdb"}) {
      auto b = gNsPerOp.find(ph + "/" + other);
      if (a != gNsPerOp.end() && b != gNsPerOp.end() && b->second > 0)
        printf("  %-15s engine,journal vs %-18s %8.2fx\n", p, other, a->second / b->second);
    }
  }
}

} // namespace

int
main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  MakeKeys();
  const char *dir = getenv("MIRVAK_BENCH_DIR");
  gDir = dir && *dir ? dir : "bench_cbt.tmp";
  fs::remove_all(gDir);
  fs::create_directories(gDir);
  MirvakTreeInitialize();
  for (const Case &c : kCases) {
    const Case *cp = &c;
    benchmark::RegisterBenchmark(c.name, [cp](benchmark::State &state) {
      Timed(state, cp->name, cp->ops ? cp->ops : gN, cp->run);
    })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  for (const char *f : {"/keys.mirvaktree", "/big.mirvaktree", "/sorted.mirvaktree", "/keys.sqlite", "/keys.lmdb", "/durable.journal",
                        "/durable.sqlite", "/durable.lmdb"}) {
    std::error_code ec;
    auto size = fs::file_size(gDir + f, ec);
    if (!ec) printf("  file %-18s %10.1f MB\n", f + 1, (double)size / 1e6);
  }
  MirvakTreeFinish();
  benchmark::Shutdown();
  fs::remove_all(gDir);
  return 0;
}
