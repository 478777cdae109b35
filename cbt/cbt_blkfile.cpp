/*
** cbt_blkfile.cpp: index files as rows of blocks, read and written through
** the shared pool.
**
** A block file has an identity (fileId) under which the pool caches its
** blocks. Closing a file writes its changed blocks and detaches them from the
** file record; when asked, they stay cached under the same identity together
** with the file's device, inode, size and times, and the next opening of that
** file takes them back when none of these changed. Any other opening gets a
** fresh identity, so a block is never taken for a block of another file.
** The kept file stays open too: an opening by the same path and mode that
** finds the path still naming the same, unchanged file needs no new
** descriptor, which makes the open, find, close cycle of look-ups cheap. At
** most RETAINED_MAX files are kept, the oldest going first.
**
** File times move in clock ticks, not nanoseconds: a file written twice
** within one tick can keep its times (and its size). A file changed less than
** RACY_NS before its closing is therefore never kept; any later change then
** lands in a later tick and shows.
*/
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cbt_int.h"

static uint32_t lastFileId;

/* ---- Blocks kept after closing ------------------------------------------ */

typedef struct Retained {
  uint32_t id; /* 0: slot unused */
  CbtPool *pool;
  dev_t dev;
  ino_t ino;
  off_t size;
  struct timespec mtime, ctime;
  int16_t blksize;
  uint64_t age;
  int fd;         /* still open (unlocked), or -1 */
  uint32_t counter; /* the change counter in its control record */
  uint8_t rdonly; /* the mode it was opened in */
  char *path;     /* the name it was opened by */
  const uint8_t *map; /* a read-only file's mapping, kept with it (or null) */
  uint64_t mapLen;
  MapState *mapState;
  pid_t pid;      /* the process that kept it: a forked child shares the
                  ** descriptor's open file, so a lock the child took on it
                  ** would outlive the child; only the keeper reuses it */
} Retained;

#define RETAINED_MAX 16
#define RACY_NS 20000000LL /* 20 ms: above the coarsest tick of file times (10 ms) */
static Retained retained[RETAINED_MAX];
static uint64_t retainedAge;

static int
sametime(const struct timespec &a, const struct timespec &b)
{
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static int
unchanged(const Retained *r, const struct stat *st)
{
  return r->dev == st->st_dev && r->ino == st->st_ino && r->size == st->st_size &&
         sametime(r->mtime, st->st_mtim) && sametime(r->ctime, st->st_ctim);
}

/* Empties a slot; with dropBlocks its cached blocks go as well. */
static void
retained_empty(Retained *r, int dropBlocks)
{
  if (dropBlocks && r->id != 0 && r->pool != nullptr && is_member(valid_pools, r->pool))
    pool_forget(r->pool, r->id);
  if (r->id != 0 && r->fd >= 0) close(r->fd);
  unmap_region(r->map, r->mapLen, r->mapState);
  free(r->path);
  memset(r, 0, sizeof *r);
}

static void
retained_clear(Retained *r)
{
  retained_empty(r, 1);
}

void
retained_drop(dev_t dev, ino_t ino)
{
  for (Retained &r : retained)
    if (r.id != 0 && r.dev == dev && r.ino == ino) retained_clear(&r);
}

void
retained_drop_all(void)
{
  for (Retained &r : retained) retained_clear(&r);
}

/* Takes back the blocks kept for this file when it is unchanged, with its
** block size; 0 if none. */
static uint32_t
retained_take(CbtPool *pool, const struct stat *st, int16_t *blksize, uint32_t *counter)
{
  for (Retained &r : retained) {
    if (r.id == 0 || r.dev != st->st_dev || r.ino != st->st_ino) continue;
    if (r.pool == pool && unchanged(&r, st)) {
      uint32_t id = r.id;
      *blksize = r.blksize;
      *counter = r.counter;
      retained_empty(&r, 0);
      return id;
    }
    retained_clear(&r);
  }
  return 0;
}

/* A kept file that path still names, unchanged, kept in the same mode: its
** slot, with *st filled; null otherwise. */
static Retained *
retained_by_path(CbtPool *pool, const char *path, int rdonly, struct stat *st)
{
  for (Retained &r : retained) {
    if (r.id == 0 || r.fd < 0 || r.pool != pool || r.rdonly != (rdonly != 0) || strcmp(r.path, path) != 0)
      continue;
    if (r.pid == getpid() && stat(path, st) == 0 && S_ISREG(st->st_mode) && unchanged(&r, st)) return &r;
    retained_clear(&r);
    return nullptr;
  }
  return nullptr;
}

/* 1 when the file changed so recently that a change to come could leave its
** size and times as they are. */
static int
racy(const struct stat *st)
{
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 1;
  long long n = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
  long long m = (long long)st->st_mtim.tv_sec * 1000000000LL + st->st_mtim.tv_nsec;
  long long c = (long long)st->st_ctim.tv_sec * 1000000000LL + st->st_ctim.tv_nsec;
  return m > n - RACY_NS || c > n - RACY_NS;
}

/* Keeps the closed file's blocks and its descriptor; the slot owns both. */
static void
retained_put(BlkFile *bf, const struct stat *st)
{
  Retained *slot = &retained[0];
  for (Retained &r : retained) {
    if (r.id == 0) {
      slot = &r;
      break;
    }
    if (r.age < slot->age) slot = &r;
  }
  retained_clear(slot);
  slot->id = bf->id;
  slot->pool = bf->pool;
  slot->dev = st->st_dev;
  slot->ino = st->st_ino;
  slot->size = st->st_size;
  slot->mtime = st->st_mtim;
  slot->ctime = st->st_ctim;
  slot->blksize = bf->blksize;
  slot->age = ++retainedAge;
  slot->fd = bf->fd;
  slot->pid = getpid();
  slot->counter = bf->counter;
  B_unlock(bf->fd); /* kept open, never kept locked */
  slot->rdonly = bf->rdonly;
  slot->path = bf->path;
  slot->map = bf->map;
  slot->mapLen = bf->mapLen;
  slot->mapState = bf->mapState;
  bf->fd = -1;
  bf->path = nullptr;
  bf->map = nullptr;
  bf->mapState = nullptr;
}

/* ---- Raw blocks ---------------------------------------------------------- */

int
readblk(BlkFile *bf, uint16_t n, uint8_t *data)
{
  size_t want = (size_t)bf->blksize;
  off_t at = (off_t)n * bf->blksize;
  size_t got = 0;
  while (got < want) {
    ssize_t r = pread(bf->fd, data + got, want - got, at + (off_t)got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    got += (size_t)r;
  }
  B_stats.reads++;
  return 0;
}

int
writeblk(BlkFile *bf, uint16_t n, const uint8_t *data)
{
  uint64_t at = (uint64_t)n * (uint64_t)bf->blksize;
  if (cbio_pwrite(bf->fd, data, (size_t)bf->blksize, at) != 0) return -1;
  B_stats.writes++;
  bf->wrote = 1;
  if (at + (uint64_t)bf->blksize > bf->size) bf->size = at + (uint64_t)bf->blksize;
  return 0;
}

/* ---- Pinning ------------------------------------------------------------- */

static void
make_recent(CbtPool *pool, CbtBuf *b)
{
  if (pool->tail == b) return;
  if (b->prev != nullptr) b->prev->next = b->next;
  else pool->head = b->next;
  b->next->prev = b->prev;
  b->prev = pool->tail;
  b->next = nullptr;
  pool->tail->next = b;
  pool->tail = b;
}

/* The least recently used unpinned buffer, written back and emptied. */
static CbtBuf *
reusable(CbtPool *pool)
{
  CbtBuf *b = pool->head;
  while (b != nullptr && b->pins != 0) b = b->next;
  if (b == nullptr) {
    bufpool_err = BP_NOBUF;
    return nullptr;
  }
  if (b->changed && pool_writebuf(b) != 0) {
    bufpool_err = BP_IO;
    return nullptr;
  }
  pool_unhash(pool, b);
  b->fileId = 0;
  b->blocknbr = -1;
  b->bf = nullptr;
  return b;
}

static CbtBuf *
cached(BlkFile *bf, uint16_t n)
{
  CbtBuf *b = bf->pool->tail;
  if (b != nullptr && b->blocknbr == n && b->fileId == bf->id) return b;
  return pool_lookup(bf->pool, bf->id, n);
}

uint8_t *
get_blk(BlkFile *bf, uint16_t n, int how)
{
  int full = how & GET_FULL;
  if (bf->map != nullptr) return map_blk(bf, n, full);
  CbtPool *pool = bf->pool;
  CbtBuf *b = cached(bf, n);
  if (b != nullptr) {
    B_stats.hits++;
    b->bf = bf;
  } else {
    b = reusable(pool);
    if (b == nullptr) return nullptr;
    if (readblk(bf, n, b->data) != 0) {
      bufpool_err = BP_IO;
      return nullptr;
    }
    if (n != 0 && !blkhdrok(b->data, bf->blksize, n)) {
      bufpool_err = BP_DAMAGED;
      return nullptr;
    }
    b->fileId = bf->id;
    b->blocknbr = n;
    b->bf = bf;
    b->len = bf->blksize;
    b->changed = 0;
    b->checked = n == 0;
    b->loose = 0;
    pool_hash(pool, b);
  }
  if (b->loose && !(how & GET_LOOSE)) B_tidy(b->data, bf->blksize);
  if (full && !b->checked) {
    if (!blkvalid(b->data, bf->blksize, n)) {
      bufpool_err = BP_DAMAGED;
      return nullptr;
    }
    b->checked = 1;
  }
  b->pins++;
  make_recent(pool, b);
  return b->data;
}

uint8_t *
empty_blk(BlkFile *bf, uint16_t n)
{
  CbtPool *pool = bf->pool;
  CbtBuf *b = cached(bf, n);
  if (b == nullptr) {
    b = reusable(pool);
    if (b == nullptr) return nullptr;
    b->fileId = bf->id;
    b->blocknbr = n;
    b->len = bf->blksize;
    b->changed = 0;
    pool_hash(pool, b);
  }
  b->bf = bf;
  b->checked = 1;
  b->loose = 0;
  memset(b->data, 0, (size_t)bf->blksize);
  b->pins++;
  make_recent(pool, b);
  return b->data;
}

static CbtBuf *
pinned(BlkFile *bf, uint8_t *data)
{
  CbtBuf *b = bufof(data);
  if (b->fileId != bf->id || b->pins == 0) {
    bufpool_err = BP_BADFILE;
    return nullptr;
  }
  return b;
}

int
put_blk(BlkFile *bf, uint8_t *data, int flush)
{
  if (in_map(bf, data)) {
    bufpool_err = BP_BADFILE; /* a mapped file is never written */
    return -1;
  }
  CbtBuf *b = pinned(bf, data);
  if (b == nullptr) return -1;
  b->pins--;
  b->changed = 1;
  bf->txn = 1;
  make_recent(bf->pool, b);
  if (flush && pool_writebuf(b) != 0) {
    bufpool_err = BP_IO;
    return -1;
  }
  return 0;
}

int
rlse_blk(BlkFile *bf, uint8_t *data)
{
  if (in_map(bf, data)) return 0; /* blocks read in place are never pinned */
  CbtBuf *b = pinned(bf, data);
  if (b == nullptr) return -1;
  b->pins--;
  make_recent(bf->pool, b);
  return 0;
}

/* ---- Files --------------------------------------------------------------- */

/* Takes the lock for the mode; a reader that finds a journal left behind
** takes the exclusive lock to roll it back, then goes back to sharing.
** 0, 1 when the file was rolled back, -1 (bufpool_err set). */
static int
lock_and_recover(const char *path, int fd, int rdonly, int unchangedSinceKept)
{
  int lk = B_lock(fd, !rdonly);
  if (lk != 0) {
    bufpool_err = lk == 1 ? BP_BUSY : BP_IO;
    return -1;
  }
  if (!B_journal_on && !rdonly) return 0;
  /* A kept file is kept only once its times are older than a tick, so any
  ** write since would show in them: a reader finding it unchanged reads
  ** committed blocks, whatever journal a dead writer left before writing. */
  if (rdonly && unchangedSinceKept) return 0;
  /* the common case, a file without a journal, costs one lstat */
  char name[512];
  struct stat js;
  size_t len = strlen(path);
  if (len + sizeof "-journal" <= sizeof name) {
    memcpy(name, path, len);
    memcpy(name + len, "-journal", sizeof "-journal");
    if (lstat(name, &js) != 0) return 0;
  } else if (lstat((std::string(path) + "-journal").c_str(), &js) != 0) {
    return 0;
  }
  if (rdonly && (lk = B_lock(fd, 1)) != 0) {
    bufpool_err = lk == 1 ? BP_BUSY : BP_IO;
    return -1;
  }
  int rc = jrnl_recover(path, fd, rdonly);
  if (rdonly && rc >= 0 && B_lock(fd, 0) != 0) {
    bufpool_err = BP_IO;
    return -1;
  }
  return rc;
}

BlkFile *
open_blks(const char *path, CbtPool *pool, int rdonly)
{
  struct stat st;
  int16_t kept = 0;
  uint32_t id = 0, keptCounter = 0;
  int fd = -1;
  char *name = strdup(path);
  if (name == nullptr) {
    bufpool_err = BP_MEMORY;
    return nullptr;
  }
  Retained was = {};
  Retained *r = retained_by_path(pool, path, rdonly, &st);
  if (r != nullptr) {
    /* kept open: nothing to open, and nothing to read while it is unchanged */
    was = *r;
    fd = r->fd;
    r->fd = -1;
    r->map = nullptr; /* now held by was */
    r->mapState = nullptr;
    retained_empty(r, 0);
  } else {
    /* O_NONBLOCK keeps a named pipe from stalling the open; it is a regular
    ** file or nothing, and regular files ignore the flag. */
    fd = open(path, (rdonly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      B_syserr = fd < 0 ? errno : EISDIR;
      if (fd >= 0) close(fd);
      free(name);
      bufpool_err = BP_IO;
      return nullptr;
    }
  }
  /* another program's change is whole, or undone, before anything is read */
  int rec = lock_and_recover(path, fd, rdonly, was.id != 0);
  uint8_t head[CTL_COUNTER_AT + 4] = {};
  ssize_t got = -1;
  if (rec >= 0) got = pread(fd, head, sizeof head, 0);
  uint32_t counter = got >= (ssize_t)sizeof head ? rd32(head + CTL_COUNTER_AT) : 0;
  /* a kept file was stat-ed a moment ago, and a commit since (before this
  ** lock was had) would show in its counter; else it is looked at afresh */
  if (rec >= 0 && got >= 2 && !(was.id != 0 && rec == 0 && counter == was.counter) && fstat(fd, &st) != 0) got = -1;
  if (rec < 0 || got < 2) {
    if (rec >= 0) {
      B_syserr = got < 0 ? errno : 0;
      bufpool_err = BP_IO;
    }
    if (was.id != 0) pool_forget(pool, was.id);
    unmap_region(was.map, was.mapLen, was.mapState);
    close(fd);
    free(name);
    return nullptr;
  }
  if (was.id != 0) {
    if (unchanged(&was, &st)) {
      id = was.id;
      kept = was.blksize;
      keptCounter = was.counter;
    } else {
      pool_forget(pool, was.id);
    }
  } else {
    id = retained_take(pool, &st, &kept, &keptCounter);
  }
  /* the counter moves with every commit, also one made within a tick of
  ** the file times */
  if (id != 0 && (rec == 1 || keptCounter != counter || kept != (int16_t)rd16(head))) {
    pool_forget(pool, id);
    id = 0;
  }
  uint16_t bs = rd16(head);
  BlkFile *bf = nullptr;
  if (bs > (uint16_t)pool->bufsize || bs < CBT_MIN_BLOCK) bufpool_err = BP_TOOBIG;
  else if ((bf = (BlkFile *)calloc(1, sizeof *bf)) == nullptr) bufpool_err = BP_MEMORY;
  if (bf == nullptr) {
    if (id != 0) pool_forget(pool, id);
    unmap_region(was.map, was.mapLen, was.mapState);
    close(fd);
    free(name);
    return nullptr;
  }
  bf->fd = fd;
  bf->jfd = -1;
  bf->path = name;
  bf->pool = pool;
  bf->blksize = (int16_t)bs;
  bf->rdonly = (uint8_t)(rdonly != 0);
  bf->dev = st.st_dev;
  bf->ino = st.st_ino;
  bf->st = st;
  bf->size = bf->origSize = (uint64_t)st.st_size;
  bf->counter = counter;
  bf->id = id;
  /* read-only: read in place. A kept mapping serves while the file is the
  ** one it was made of (the same checks as kept blocks: id survived them);
  ** a file that changed since is mapped anew, under the lock taken above. */
  if (rdonly && id != 0 && was.map != nullptr && was.mapLen == (uint64_t)st.st_size) {
    bf->map = was.map;
    bf->mapLen = was.mapLen;
    bf->mapState = was.mapState;
  } else {
    unmap_region(was.map, was.mapLen, was.mapState);
    if (rdonly) map_file(bf, (uint64_t)st.st_size); /* else through the pool */
  }
  if (bf->id != 0) B_stats.reopened++;
  else {
    if (++lastFileId == 0) ++lastFileId;
    bf->id = lastFileId;
  }
  add_member((void **)&valid_blkfiles, bf);
  return bf;
}

int
flush_blks(BlkFile *bf)
{
  if (!is_member(valid_blkfiles, bf)) {
    bufpool_err = BP_BADFILE;
    return -1;
  }
  int rc = 0;
  for (CbtBuf *b = bf->pool->head; b != nullptr; b = b->next) {
    if (b->fileId != bf->id || !b->changed) continue;
    b->bf = bf;
    if (pool_writebuf(b) != 0) {
      bufpool_err = BP_IO;
      rc = -1;
    }
  }
  return rc;
}

int
close_blks(BlkFile *bf, int keep)
{
  if (!is_member(valid_blkfiles, bf)) {
    bufpool_err = BP_BADFILE;
    return -1;
  }
  int rc = bf->failed ? -1 : flush_blks(bf);
  for (CbtBuf *b = bf->pool->head; b != nullptr; b = b->next) {
    if (b->fileId != bf->id) continue;
    if (b->pins != 0) {
      bufpool_err = BP_PINNED;
      rc = -1;
    }
  }
  struct stat st = bf->st;
  if (rc == 0 && keep && !bf->mapBad && (!bf->wrote || fstat(bf->fd, &st) == 0) && !racy(&st)) {
    for (CbtBuf *b = bf->pool->head; b != nullptr; b = b->next)
      if (b->fileId == bf->id) b->bf = nullptr;
    retained_put(bf, &st);
  } else {
    /* pinned or unwritten blocks go too: nothing may point at the record */
    for (CbtBuf *b = bf->pool->head; b != nullptr; b = b->next)
      if (b->fileId == bf->id) b->pins = 0;
    pool_forget(bf->pool, bf->id);
  }
  /* a mapping not handed to a kept slot goes (a faulted one is never kept:
  ** the file changed size, so its next opening maps it anew anyway) */
  unmap_region(bf->map, bf->mapLen, bf->mapState);
  bf->map = nullptr;
  bf->mapState = nullptr;
  if (bf->fd >= 0 && close(bf->fd) != 0) {
    bufpool_err = BP_IO;
    rc = -1;
  }
  del_member((void **)&valid_blkfiles, bf);
  jrnl_free(bf);
  free(bf->path);
  free(bf);
  return rc;
}
