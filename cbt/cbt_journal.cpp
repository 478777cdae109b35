/*
** cbt_journal.cpp: the rollback journal that makes a file's changes atomic.
**
** Between two commit points the file may only be overwritten where the
** journal already holds, synced, what was there at the last commit, and
** may only grow once the journal, whose header gives the size to cut back
** to, is synced. The
** journal "<file>-journal" starts with a header naming the file by what it
** was at the last commit (its block 0, which holds the control record and
** the change counter, as a CRC-32), its block size and size then, and a
** random number mixed into every checksum; records follow, each a block
** number, a checksum and the block's original bytes:
**
**   header (48 bytes, big-endian):
**     "MVJRNL2\n"  u32 block size  u32 nonce  u32 CRC-32 of block 0 at the
**     last commit  u32 the change counter of the last commit  u64 0
**     u64 size at the last commit  u32 0  u32 CRC-32 of the 44 bytes before
**   record: u32 block number, u32 CRC-32 (nonce, number, bytes), the bytes
**
** A commit writes the changed blocks, syncs the file and removes the
** journal. Rolling back writes every record's bytes back and cuts the file to
** the size in the header. Records are synced before the blocks they save are
** written over, so a torn record at the end saved a block that was never
** touched: rolling back stops at the first record that does not check.
**
** A journal belongs to the file whose block 0 is the one of the last commit
** (its CRC is in the header), or, when the dead change wrote block 0 over,
** whose block 0 carries the next change counter while the journal's copy of
** it is the committed one. The counter starts at a random number when a
** file is made and moves by one with every commit, so another file, or this
** one at another commit, does not match; a copy or a restore of the folder
** keeps the pair together and so still rolls back. A journal that does not match, whose
** header does not check, or that is no regular file (a symbolic link is
** never followed) is set aside as "<file>-journal.bad" and never applied; one
** shorter than its header, or whose header is all zeros, was cut off while
** it was being made, before anything it would save was written over, and is
** removed. Journals of the first format ("MVJRNL1\n", naming the file by
** device and inode) are still read.
*/
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "cbt_int.h"

#define JHDR 48
static const char JMAGIC[8] = {'M', 'V', 'J', 'R', 'N', 'L', '2', '\n'};
static const char JMAGIC1[8] = {'M', 'V', 'J', 'R', 'N', 'L', '1', '\n'};

static void
wr64(uint8_t *p, uint64_t v)
{
  wr32(p, (uint32_t)(v >> 32));
  wr32(p + 4, (uint32_t)v);
}

static uint64_t
rd64(const uint8_t *p)
{
  return ((uint64_t)rd32(p) << 32) | rd32(p + 4);
}

static uint32_t
crc(const uint8_t *p, size_t n)
{
  return (uint32_t)crc32(0L, p, (uInt)n);
}

static uint32_t
record_crc(uint32_t nonce, uint32_t n, const uint8_t *data, size_t len)
{
  uint8_t head[8];
  wr32(head, nonce);
  wr32(head + 4, n);
  uLong c = crc32(0L, head, 8);
  return (uint32_t)crc32(c, data, (uInt)len);
}

static std::string
journal_name(const char *path)
{
  return std::string(path) + "-journal";
}

/* The CRC-32 of block 0 of fd (bs bytes, zeros past the file's end); 0 or -1. */
static int
block0_crc(int fd, uint32_t bs, uint32_t *out)
{
  uint8_t *b = (uint8_t *)calloc(bs, 1);
  if (b == nullptr) return B_syserr = ENOMEM, -1;
  size_t got = 0;
  while (got < bs) {
    ssize_t r = pread(fd, b + got, bs - got, (off_t)got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      B_syserr = errno;
      free(b);
      return -1;
    }
    if (r == 0) break;
    got += (size_t)r;
  }
  *out = crc(b, bs);
  free(b);
  return 0;
}

static uint32_t
fresh_nonce(void)
{
  static uint32_t seq;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  uint32_t v = (uint32_t)ts.tv_nsec ^ ((uint32_t)ts.tv_sec << 7) ^ ((uint32_t)getpid() << 16) ^ (++seq * 0x9E3779B1u);
  return v == 0 ? 1 : v;
}

uint32_t
B_fresh_counter(void)
{
  /* far from the top, so that commits never wrap it within a file's life */
  return fresh_nonce() & 0x7FFFFFFFu;
}

/* Makes the journal and writes its header (not yet synced). */
static int
journal_start(BlkFile *bf)
{
  if (bf->jpath == nullptr) {
    std::string j = journal_name(bf->path);
    bf->jpath = strdup(j.c_str());
    if (bf->jpath == nullptr) return B_syserr = ENOMEM, -1;
  }
  uint32_t bits = (uint32_t)(bf->origSize / (uint64_t)bf->blksize) + 1;
  if (bf->jdone == nullptr || bf->jdoneBits < bits) {
    free(bf->jdone);
    bf->jdone = (uint8_t *)calloc((bits + 7) / 8, 1);
    if (bf->jdone == nullptr) return B_syserr = ENOMEM, -1;
    bf->jdoneBits = bits;
  }
  /* nothing below the last commit's end has been written over yet, so the
  ** file's block 0 is the committed one */
  uint32_t block0 = 0;
  if (block0_crc(bf->fd, (uint32_t)bf->blksize, &block0) != 0) return -1;
  int fd = open(bf->jpath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return B_syserr = errno, -1;
  uint8_t h[JHDR] = {};
  memcpy(h, JMAGIC, 8);
  wr32(h + 8, (uint32_t)bf->blksize);
  bf->jnonce = fresh_nonce();
  wr32(h + 12, bf->jnonce);
  wr32(h + 16, block0);
  wr32(h + 20, bf->counter);
  wr64(h + 32, bf->origSize);
  wr32(h + 44, crc(h, 44));
  if (cbio_pwrite(fd, h, JHDR, 0) != 0) {
    close(fd);
    unlink(bf->jpath);
    return -1;
  }
  bf->jfd = fd;
  bf->jsize = JHDR;
  bf->jdirty = 2; /* 2: the folder needs a sync as well */
  return 0;
}

static int
journaled(const BlkFile *bf, uint32_t n)
{
  return n < bf->jdoneBits && (bf->jdone[n / 8] >> (n % 8)) & 1;
}

/* Whether block n must be saved before it is written over. */
static int
needs_saving(const BlkFile *bf, uint32_t n)
{
  return (uint64_t)n * (uint64_t)bf->blksize < bf->origSize && !(bf->jfd >= 0 && journaled(bf, n));
}

/* Appends the original of block n. */
static int
save_block(BlkFile *bf, uint32_t n, uint8_t *scratch)
{
  size_t bs = (size_t)bf->blksize;
  uint64_t at = (uint64_t)n * bs;
  memset(scratch + 8, 0, bs);
  size_t got = 0;
  while (got < bs && at + got < bf->origSize) {
    ssize_t r = pread(bf->fd, scratch + 8 + got, bs - got, (off_t)(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return B_syserr = errno, -1;
    if (r == 0) break;
    got += (size_t)r;
  }
  wr32(scratch, n);
  wr32(scratch + 4, record_crc(bf->jnonce, n, scratch + 8, bs));
  if (cbio_pwrite(bf->jfd, scratch, bs + 8, bf->jsize) != 0) return -1;
  bf->jsize += bs + 8;
  bf->jdone[n / 8] |= (uint8_t)(1u << (n % 8));
  bf->jdirty |= 1;
  return 0;
}

int
jrnl_before_write(BlkFile *bf, uint16_t n)
{
  if (!B_journal_on || bf->rdonly) return 0;
  if ((uint64_t)n * (uint64_t)bf->blksize >= bf->origSize) {
    /* the file grows (a new block is written at once): a journal naming
    ** the size to cut back to must exist first, synced, or a change that
    ** dies before it writes over any block leaves the new ones behind */
    if (bf->jfd >= 0) return 0;
    if (journal_start(bf) != 0 || cbio_fsync(bf->jfd) != 0) return -1;
    if ((bf->jdirty & 2) && cbio_syncdir(bf->path) != 0) return -1;
    bf->jdirty = 0;
    return 0;
  }
  if (!needs_saving(bf, n)) return 0;
  if (bf->jfd < 0 && journal_start(bf) != 0) return -1;
  uint8_t *scratch = (uint8_t *)malloc((size_t)bf->blksize + 8);
  if (scratch == nullptr) return B_syserr = ENOMEM, -1;
  /* every changed block that will need saving goes in now, so the pool's
  ** later write-backs cost no further syncs */
  int rc = save_block(bf, n, scratch);
  for (CbtBuf *b = bf->pool->head; rc == 0 && b != nullptr; b = b->next)
    if (b->fileId == bf->id && b->changed && b->blocknbr >= 0 && b->blocknbr != n &&
        needs_saving(bf, (uint32_t)b->blocknbr))
      rc = save_block(bf, (uint32_t)b->blocknbr, scratch);
  free(scratch);
  if (rc != 0) return -1;
  if (cbio_fsync(bf->jfd) != 0) return -1;
  if ((bf->jdirty & 2) && cbio_syncdir(bf->path) != 0) return -1;
  bf->jdirty = 0;
  return 0;
}

static void
journal_close(BlkFile *bf)
{
  if (bf->jfd >= 0) close(bf->jfd);
  bf->jfd = -1;
  bf->jsize = 0;
  bf->jdirty = 0;
  if (bf->jdone != nullptr) memset(bf->jdone, 0, (bf->jdoneBits + 7) / 8);
}

/* Removes the journal; one that cannot go is emptied, which makes it torn
** and so never applied. */
static int
journal_remove(const char *jpath, int jfd)
{
  if (unlink(jpath) == 0 || errno == ENOENT) return 0;
  int e = errno;
  if (jfd >= 0 && cbio_ftruncate(jfd, 0) == 0 && cbio_fsync(jfd) == 0) return 0;
  B_syserr = e;
  return -1;
}

int
jrnl_commit(BlkFile *bf)
{
  if (B_journal_on && cbio_fsync(bf->fd) != 0) return -1;
  if (bf->jfd >= 0 && journal_remove(bf->jpath, bf->jfd) != 0) return -1;
  journal_close(bf);
  bf->origSize = bf->size;
  bf->txn = 0;
  return 0;
}

/* Writes the journal's records back into wfd and cuts the file to the size
** of the last commit; 0 or -1. The header was checked by the caller. */
static int
apply(int jfd, int wfd, uint32_t bs, uint32_t nonce, uint64_t origSize)
{
  uint8_t *rec = (uint8_t *)malloc(bs + 8);
  if (rec == nullptr) return B_syserr = ENOMEM, -1;
  uint64_t at = JHDR;
  int rc = 0;
  for (;;) {
    ssize_t r = pread(jfd, rec, bs + 8, (off_t)at);
    if (r != (ssize_t)(bs + 8)) break; /* the end, or a torn record never synced */
    uint32_t n = rd32(rec);
    if (rd32(rec + 4) != record_crc(nonce, n, rec + 8, bs)) break;
    at += bs + 8;
    uint64_t off = (uint64_t)n * bs;
    if (off >= origSize) continue;
    size_t len = origSize - off < bs ? (size_t)(origSize - off) : bs;
    if (cbio_pwrite(wfd, rec + 8, len, off) != 0) {
      rc = -1;
      break;
    }
  }
  free(rec);
  if (rc == 0 && cbio_ftruncate(wfd, origSize) != 0) rc = -1;
  if (rc == 0 && cbio_fsync(wfd) != 0) rc = -1;
  return rc;
}

void
jrnl_fail(BlkFile *bf, int err)
{
  if (bf->failed) return;
  bf->failed = err != 0 ? err : EIO;
  B_syserr = bf->failed;
  /* nothing of the change may reach the file any more */
  for (CbtBuf *b = bf->pool->head; b != nullptr; b = b->next)
    if (b->fileId == bf->id) b->changed = 0;
  if (!B_journal_on) return;
  /* every block written over since the commit is in the journal: put the
  ** originals back now; should that fail too, the journal stays for the
  ** next open */
  int rc = bf->jfd >= 0 ? apply(bf->jfd, bf->fd, (uint32_t)bf->blksize, bf->jnonce, bf->origSize)
                        : cbio_ftruncate(bf->fd, bf->origSize);
  if (rc == 0 && bf->jfd >= 0) journal_remove(bf->jpath, bf->jfd);
  if (rc == 0) {
    journal_close(bf);
    bf->size = bf->origSize;
  }
  B_syserr = bf->failed;
}

int
jrnl_rollback(BlkFile *bf)
{
  if (bf->failed) return -1;
  for (CbtBuf *b = bf->pool->head; b != nullptr; b = b->next)
    if (b->fileId == bf->id) b->changed = 0;
  pool_forget(bf->pool, bf->id);
  int rc = 0;
  if (B_journal_on && bf->jfd >= 0)
    rc = apply(bf->jfd, bf->fd, (uint32_t)bf->blksize, bf->jnonce, bf->origSize);
  else if (bf->size != bf->origSize)
    rc = cbio_ftruncate(bf->fd, bf->origSize);
  if (rc == 0 && bf->jfd >= 0) rc = journal_remove(bf->jpath, bf->jfd);
  if (rc != 0) {
    jrnl_fail(bf, B_syserr);
    return -1;
  }
  journal_close(bf);
  bf->size = bf->origSize;
  bf->txn = 0;
  return 0;
}

/* What the last open did with a journal it would not apply, for the
** caller to pass on (cbnote). */
static std::string note;

int
cbnote(char *buf, size_t size)
{
  if (note.empty()) return 0;
  if (buf != nullptr && size > 0) snprintf(buf, size, "%s", note.c_str());
  note.clear();
  return 1;
}

/* Renames a journal that must not be applied out of the way, and notes why. */
static void
set_aside(const std::string &j, const char *why)
{
  char text[600];
  cbio_setaside(j.c_str(), why, text, sizeof text);
  note = text;
}

/* Whether the journal (header h) belongs to the file fd: its block 0 is the
** committed one, or the dead change's successor of the committed one the
** journal saved. 1, 0, or -1 when it cannot be told (B_syserr). */
static int
journal_is_files(int jfd, int fd, const uint8_t *h)
{
  uint32_t bs = rd32(h + 8), nonce = rd32(h + 12), committed = rd32(h + 16), counter = rd32(h + 20);
  uint32_t now = 0;
  if (block0_crc(fd, bs, &now) != 0) return -1;
  if (now == committed) return 1;
  uint8_t *rec = (uint8_t *)malloc(bs + 8), cur[CTL_COUNTER_AT + 4] = {};
  if (rec == nullptr) return B_syserr = ENOMEM, -1;
  int saved = 0;
  for (uint64_t at = JHDR; !saved; at += bs + 8) {
    if (pread(jfd, rec, bs + 8, (off_t)at) != (ssize_t)(bs + 8)) break;
    uint32_t n = rd32(rec);
    if (rd32(rec + 4) != record_crc(nonce, n, rec + 8, bs)) break;
    saved = n == 0 && crc(rec + 8, bs) == committed;
  }
  int ok = saved && pread(fd, cur, sizeof cur, 0) == (ssize_t)sizeof cur && rd16(cur) == rd16(rec + 8) &&
           rd32(cur + CTL_COUNTER_AT) == counter + 1;
  free(rec);
  return ok;
}

/* Whether a header's bytes were never written: a journal cut off while it
** was being made, before anything it would save was written over. */
static int
never_written(const uint8_t *h, ssize_t got)
{
  if (got < JHDR) return 1;
  for (int i = 0; i < JHDR; i++)
    if (h[i] != 0) return 0;
  return 1;
}

int
jrnl_recover(const char *path, int fd, int rdonly)
{
  std::string j = journal_name(path);
  struct stat st, js;
  /* a link is never followed: whatever it names, it is no journal of ours */
  if (lstat(j.c_str(), &js) != 0) {
    if (errno == ENOENT) return 0;
    B_syserr = errno;
    bufpool_err = BP_RECOVER;
    return -1;
  }
  if (!S_ISREG(js.st_mode)) {
    set_aside(j, S_ISLNK(js.st_mode) ? "is a symbolic link, not a journal" : "is not a regular file");
    return 0;
  }
  int jfd = open(j.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (jfd < 0) {
    if (errno == ENOENT) return 0;
    B_syserr = errno;
    bufpool_err = BP_RECOVER;
    return -1;
  }
  uint8_t h[JHDR] = {};
  ssize_t got = pread(jfd, h, JHDR, 0);
  if (got >= 0 && never_written(h, got)) {
    close(jfd);
    unlink(j.c_str());
    return 0;
  }
  const char *why = nullptr;
  uint32_t bs = got == JHDR ? rd32(h + 8) : 0;
  bool v1 = memcmp(h, JMAGIC1, 8) == 0;
  if (fstat(fd, &st) != 0 || fstat(jfd, &js) != 0 || !S_ISREG(js.st_mode)) why = "cannot be read";
  else if (got != JHDR || (memcmp(h, JMAGIC, 8) != 0 && !v1)) why = "is not a journal";
  else if (rd32(h + 44) != crc(h, 44) || bs < CBT_MIN_BLOCK || bs > 0x7FFF) why = "is damaged";
  else if (v1 && (rd64(h + 16) != (uint64_t)st.st_dev || rd64(h + 24) != (uint64_t)st.st_ino))
    why = "belongs to another file";
  int mine = why == nullptr && !v1 ? journal_is_files(jfd, fd, h) : 1;
  if (mine < 0) {
    close(jfd);
    bufpool_err = BP_RECOVER;
    return -1;
  }
  if (why == nullptr && !mine) why = "belongs to another file, or to this one at another time";
  if (why != nullptr) {
    close(jfd);
    set_aside(j, why);
    return 0;
  }
  int wfd = rdonly ? open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK) : fd;
  if (wfd < 0) {
    B_syserr = errno;
    close(jfd);
    bufpool_err = BP_RECOVER;
    return -1;
  }
  int rc = apply(jfd, wfd, bs, rd32(h + 12), rd64(h + 32));
  if (wfd != fd) close(wfd);
  close(jfd);
  if (rc == 0 && (unlink(j.c_str()) == 0 || errno == ENOENT)) return 1;
  if (rc == 0) B_syserr = errno;
  bufpool_err = BP_RECOVER;
  return -1;
}

void
jrnl_discard(const char *path)
{
  unlink(journal_name(path).c_str());
}

void
jrnl_free(BlkFile *bf)
{
  if (bf->jfd >= 0) close(bf->jfd);
  bf->jfd = -1;
  free(bf->jpath);
  bf->jpath = nullptr;
  free(bf->jdone);
  bf->jdone = nullptr;
  bf->jdoneBits = 0;
}
