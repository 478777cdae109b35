/*
** cbt_map.cpp: read-only index files read in place.
**
** A file opened read-only is mapped whole (shared, read-only) once its lock
** is held and any journal left beside it is dealt with, and its blocks are
** read where they lie instead of being copied into the pool: a look-up then
** costs no system call and no copy. Every block is header-checked each time
** it is handed out (blkhdrok), and checked whole when a caller asks, as the
** pool checks the blocks it reads.
**
** The mapping covers the file as it was under the shared lock, which no
** writer of this engine can change while the lock is held. A mapping kept
** with a closed file (cbt_blkfile.cpp) is used again only when the file is
** unchanged at its next opening; a file that grew, shrank, was rolled back
** or replaced is mapped anew, again under the lock.
**
** What the lock cannot stop is another program cutting the file short: its
** pages past the new end then fault (SIGBUS). Reads of a mapped file run
** under a guard (MapGuard, set by B_MAPGUARD in each public call that reads),
** and a fault inside the guarded mapping jumps back to the call, which fails
** with error 20 and marks the file so that every later read fails at once.
** Faults anywhere else go to the handler that was there before.
*/
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "cbt_int.h"

/* ---- Mapping ------------------------------------------------------------- */

int
map_file(BlkFile *bf, uint64_t len)
{
  if (len < (uint64_t)bf->blksize || len > (uint64_t)SIZE_MAX) return -1;
  void *m = mmap(nullptr, (size_t)len, PROT_READ, MAP_SHARED, bf->fd, 0);
  if (m == MAP_FAILED) return -1;
  /* a bit per block that can exist, to count each block's first read */
  uint8_t *seen = (uint8_t *)calloc((MAX_BLOCK + 8) / 8, 1);
  if (seen == nullptr) {
    munmap(m, (size_t)len);
    return -1;
  }
  bf->map = (const uint8_t *)m;
  bf->mapLen = len;
  bf->mapSeen = seen;
  bf->mapBad = 0;
  return 0;
}

void
unmap_region(const uint8_t *map, uint64_t len, uint8_t *seen)
{
  if (map != nullptr) munmap((void *)map, (size_t)len);
  free(seen);
}

uint8_t *
map_blk(BlkFile *bf, uint16_t n, int full)
{
  uint64_t at = (uint64_t)n * (uint64_t)bf->blksize;
  if (bf->mapBad) {
    bufpool_err = BP_DAMAGED;
    return nullptr;
  }
  /* as a short read is: the open checked that every block in use lies inside */
  if (at + (uint64_t)bf->blksize > bf->mapLen) {
    bufpool_err = BP_IO;
    return nullptr;
  }
  uint8_t *b = (uint8_t *)bf->map + at;
  if (n != 0 && (!blkhdrok(b, bf->blksize, n) || (full && !blkvalid(b, bf->blksize, n)))) {
    bufpool_err = BP_DAMAGED;
    return nullptr;
  }
  uint8_t bit = (uint8_t)(1u << (n & 7));
  if (!(bf->mapSeen[n >> 3] & bit)) {
    bf->mapSeen[n >> 3] |= bit;
    B_stats.reads++;
  }
  B_stats.mapped++;
  return b;
}

/* ---- The guard ----------------------------------------------------------- */

thread_local sigjmp_buf *B_guardJmp;
thread_local const uint8_t *B_guardLo, *B_guardHi;
int B_busHandlerSet;
static struct sigaction previousBus;

static void
onbus(int sig, siginfo_t *info, void *uc)
{
  const uint8_t *at = (const uint8_t *)info->si_addr;
  if (B_guardJmp != nullptr && at >= B_guardLo && at < B_guardHi) siglongjmp(*B_guardJmp, 1);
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

/* SA_NODEFER leaves SIGBUS unblocked after the jump out of the handler. */
void
B_set_bus_handler(void)
{
  if (B_busHandlerSet) return;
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
  B_guardJmp = g->prevJmp;
  B_guardLo = g->prevLo;
  B_guardHi = g->prevHi;
  g->bf->mapBad = 1;
  bufpool_err = BP_DAMAGED;
  return B_fail(CBE_CORRUPT, ctx);
}
