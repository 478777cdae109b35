/*
** cbt_map.cpp: read-only index files read in place.
**
** A file opened read-only is mapped whole (shared, read-only) once its lock
** is held and any journal left beside it is dealt with, and its blocks are
** read where they lie instead of being copied into the pool: a look-up then
** costs no system call and no copy. Every block is header-checked the first
** time it is handed out (blkhdrok), and checked whole when a caller asks, as
** the pool checks the blocks it reads; what a mapping has checked is kept
** with it (MapState), as are the tables that speed up searching its blocks.
**
** The mapping covers the file as it was under the shared lock, which no
** writer of this engine can change while the lock is held. A mapping kept
** with a closed file (cbt_blkfile.cpp) is used again only when the file is
** unchanged at its next opening; a file that grew, shrank, was rolled back
** or replaced is mapped anew, again under the lock.
**
** What the lock cannot stop is another program cutting the file short: its
** pages past the new end then fault (SIGBUS). Reads of a mapped file run
** under a guard (MapGuard, set by B_MAPGUARD in each public call that reads):
** a fault inside the guarded mapping puts a page of zeros in the lost page's
** place and lets the read go on, and the call then fails with error 20 and
** marks the file so that every later read fails at once.
** Faults anywhere else go to the handler that was there before. The record
** files' reader copies out of its own mappings under the same guard
** (cbio_mapcopy), so the process has one handler for both.
*/
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "cbt_int.h"

/* ---- Mapping ------------------------------------------------------------- */

/* What is known of a mapping's blocks. The mapped bytes cannot change while
** the mapping serves (its file holds the shared lock, or was found unchanged
** when a kept mapping was taken again), so a block checked once stays
** checked, and a table made from it stays true. */
#define MS_HEADER 1u   /* its header passed blkhdrok */
#define MS_WHOLE 2u    /* it passed blkvalid */
#define MS_SEARCHED 4u /* a search went through it: the next one makes its table */
#define MS_NOTABLE 8u  /* no table: the memory budget was spent */

/* The first eight key bytes of a block's entries, as big-endian numbers,
** zero-padded: under the default order (bytes, then length) they never
** decrease along the block, and two keys whose numbers differ compare as
** their numbers do. top[g] repeats pre[g * PFX_GROUP], so a search reads
** the short top row and then one group of PFX_GROUP numbers (a cache line). */
#define PFX_GROUP 8
typedef struct PrefixTable {
  int count; /* the block's entries */
  int ntop;  /* groups: count / PFX_GROUP rounded up */
  uint64_t *top;
  uint64_t *pre;
} PrefixTable;

/* Tables of one mapping may hold this many bytes; blocks past it are
** searched as before. */
#define PFX_BUDGET ((size_t)32 << 20)

struct MapState {
  uint32_t nblocks;     /* blocks the mapping covers */
  uint8_t *flags;       /* MS_* per block */
  PrefixTable **table;  /* per block, or null */
  size_t tableBytes;    /* held by the tables */
};

static void
state_free(MapState *ms)
{
  if (ms == nullptr) return;
  for (uint32_t i = 0; i < ms->nblocks; i++) free(ms->table[i]);
  free(ms->table);
  free(ms->flags);
  free(ms);
}

int
map_file(BlkFile *bf, uint64_t len)
{
  if (len < (uint64_t)bf->blksize || len > (uint64_t)SIZE_MAX) return -1;
  uint64_t nblocks = len / (uint64_t)bf->blksize;
  if (nblocks > (uint64_t)MAX_BLOCK + 1) nblocks = (uint64_t)MAX_BLOCK + 1;
  MapState *ms = (MapState *)calloc(1, sizeof *ms);
  if (ms != nullptr) {
    ms->nblocks = (uint32_t)nblocks;
    ms->flags = (uint8_t *)calloc((size_t)nblocks, 1);
    ms->table = (PrefixTable **)calloc((size_t)nblocks, sizeof *ms->table);
    if (ms->flags == nullptr || ms->table == nullptr) {
      ms->nblocks = 0;
      state_free(ms);
      ms = nullptr;
    }
  }
  if (ms == nullptr) return -1;
  void *m = mmap(nullptr, (size_t)len, PROT_READ, MAP_SHARED, bf->fd, 0);
  if (m == MAP_FAILED) {
    state_free(ms);
    return -1;
  }
  bf->map = (const uint8_t *)m;
  bf->mapLen = len;
  bf->mapState = ms;
  bf->mapBad = 0;
  return 0;
}

void
unmap_region(const uint8_t *map, uint64_t len, MapState *state)
{
  if (map != nullptr) munmap((void *)map, (size_t)len);
  state_free(state);
}

/* Each block is checked the first time it is handed out (its header, and
** all of it when a caller asks), as the pool checks a block when it reads
** it; the check holds for the mapping's life. */
uint8_t *
map_blk(BlkFile *bf, uint16_t n, int full)
{
  uint64_t at = (uint64_t)n * (uint64_t)bf->blksize;
  if (bf->mapBad) {
    bufpool_err = BP_DAMAGED;
    return nullptr;
  }
  /* as a short read is: the open checked that every block in use lies inside */
  if (at + (uint64_t)bf->blksize > bf->mapLen || n >= bf->mapState->nblocks) {
    bufpool_err = BP_IO;
    return nullptr;
  }
  uint8_t *b = (uint8_t *)bf->map + at;
  uint8_t *f = &bf->mapState->flags[n];
  if (!(*f & MS_HEADER)) {
    if (n != 0 && !blkhdrok(b, bf->blksize, n)) {
      bufpool_err = BP_DAMAGED;
      return nullptr;
    }
    *f |= MS_HEADER;
    B_stats.reads++;
  }
  if (full && !(*f & MS_WHOLE)) {
    if (n != 0 && !blkvalid(b, bf->blksize, n)) {
      bufpool_err = BP_DAMAGED;
      return nullptr;
    }
    *f |= MS_WHOLE;
  }
  B_stats.mapped++;
  return b;
}

/* ---- Searching by the first key bytes ------------------------------------ */

/* The first eight bytes of a key as a number, zero-padded. */
static inline uint64_t
key_prefix(const uint8_t *k, int len)
{
  if (len >= 8) {
    uint64_t v;
    memcpy(&v, k, 8);
    return __builtin_bswap64(v);
  }
  uint64_t v = 0;
  for (int i = 0; i < len; i++) v |= (uint64_t)k[i] << (56 - 8 * i);
  return v;
}

/* The table of block b (header-checked), or null when memory is short. */
static PrefixTable *
table_make(MapState *ms, const uint8_t *b, int bs)
{
  int count = blkcount(b);
  if (count < 0) count = 0;
  int ntop = (count + PFX_GROUP - 1) / PFX_GROUP;
  size_t bytes = sizeof(PrefixTable) + (size_t)(ntop + count) * sizeof(uint64_t);
  if (ms->tableBytes + bytes > PFX_BUDGET) return nullptr;
  PrefixTable *t = (PrefixTable *)malloc(bytes);
  if (t == nullptr) return nullptr;
  t->count = count;
  t->ntop = ntop;
  t->top = (uint64_t *)(t + 1);
  t->pre = t->top + ntop;
  for (int i = 0; i < count; i++) {
    int l;
    const uint8_t *k = entkey(b, blkentry(b, i), bs, &l);
    t->pre[i] = key_prefix(k, l);
  }
  for (int g = 0; g < ntop; g++) t->top[g] = t->pre[g * PFX_GROUP];
  ms->tableBytes += bytes;
  return t;
}

/* The first entry whose number is not below want; count when none. */
static int
table_lower(const PrefixTable *t, uint64_t want)
{
  /* the first group whose first number is not below want */
  int lo = 0, hi = t->ntop;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (t->top[mid] < want) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return 0;
  /* the answer lies after the previous group's first entry, up to this group's */
  int i = (lo - 1) * PFX_GROUP + 1, end = lo == t->ntop ? t->count : lo * PFX_GROUP;
  while (i < end && t->pre[i] < want) i++;
  return i;
}

int
map_loc_key(BlkFile *bf, uint16_t n, const uint8_t *b, const uint8_t *key, int16_t len,
            uint32_t item, int *pos)
{
  MapState *ms = bf->mapState;
  int bs = bf->blksize;
  PrefixTable *t = n < ms->nblocks ? ms->table[n] : nullptr;
  if (t == nullptr && n < ms->nblocks) {
    uint8_t *f = &ms->flags[n];
    /* a block met once is searched as it is: a table pays off when it is met again */
    if ((*f & (MS_SEARCHED | MS_NOTABLE)) != MS_SEARCHED) {
      *f |= MS_SEARCHED;
      return B_loc_key(cbkeycmp, key, len, item, b, bs, pos);
    }
    if ((t = table_make(ms, b, bs)) == nullptr) {
      *f |= MS_NOTABLE;
      return B_loc_key(cbkeycmp, key, len, item, b, bs, pos);
    }
    ms->table[n] = t;
  }
  if (t == nullptr || t->count != blkcount(b)) return B_loc_key(cbkeycmp, key, len, item, b, bs, pos);
  B_stats.tabled++;
  uint64_t want = key_prefix(key, len);
  int lo = table_lower(t, want);
  int end = want == UINT64_MAX ? t->count : table_lower(t, want + 1);
  /* entries below lo sort before the key, those from end on after it */
  if (B_loc_key_in(cbkeycmp, key, len, item, b, bs, lo, end, pos) == 0) return 0;
  return *pos == t->count ? 1 : -1;
}

/* ---- The guard ----------------------------------------------------------- */

__thread GuardState B_guard;
int B_busHandlerSet;
static struct sigaction previousBus;
static uintptr_t pageSize;

static void
onbus(int sig, siginfo_t *info, void *uc)
{
  const uint8_t *at = (const uint8_t *)info->si_addr;
  if (B_guard.lo != nullptr && at >= B_guard.lo && at < B_guard.hi) {
    /* a page of zeros where the file's page was: the read goes on, and the
    ** call fails when it ends */
    void *page = (void *)((uintptr_t)at & ~(pageSize - 1));
    if (mmap(page, (size_t)pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      B_guard.fault = 1;
      return;
    }
  }
  /* not a read of ours: whatever was there before decides */
  if (previousBus.sa_flags & SA_SIGINFO) {
    if (previousBus.sa_sigaction != nullptr) previousBus.sa_sigaction(sig, info, uc);
    return;
  }
  if (previousBus.sa_handler == SIG_IGN) return;
  if (previousBus.sa_handler != SIG_DFL && previousBus.sa_handler != nullptr) {
    previousBus.sa_handler(sig);
    return;
  }
  signal(SIGBUS, SIG_DFL);
  raise(SIGBUS);
}

void
B_set_bus_handler(void)
{
  if (B_busHandlerSet) return;
  long ps = sysconf(_SC_PAGESIZE);
  pageSize = ps > 0 ? (uintptr_t)ps : 4096;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = onbus;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  if (sigaction(SIGBUS, &sa, &previousBus) == 0) B_busHandlerSet = 1;
}

int
B_map_fault(MapGuard *g, int ctx)
{
  B_guard.fault = 0;
  g->bf->mapBad = 1;
  /* no handle reads its leaf or entry from this mapping again */
  for (Cbtree *t = B_valid_trees; t != nullptr; t = t->link)
    if (t->ctl != nullptr && t->ctl->bf == g->bf) {
      t->mapLeaf = nullptr;
      t->mapKey = nullptr;
    }
  bufpool_err = BP_DAMAGED;
  return B_fail(CBE_CORRUPT, ctx);
}

int
cbio_mapcopy(void *dst, const void *src, size_t n, const void *map, size_t mapLen)
{
  if (!B_busHandlerSet) B_set_bus_handler();
  GuardState *g = &B_guard;
  GuardState outer = *g;
  g->lo = (const uint8_t *)map;
  g->hi = g->lo + mapLen;
  g->fault = 0;
  /* the handler sets the flag between these fences: neither the copy nor
  ** the look at the flag may move across them */
  std::atomic_signal_fence(std::memory_order_seq_cst);
  memcpy(dst, src, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int fault = g->fault;
  *g = outer;
  return fault ? -1 : 0;
}
