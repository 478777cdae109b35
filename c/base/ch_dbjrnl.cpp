/*
** ch_dbjrnl.cpp: the journal of a record file's change (see ch_dbjrnl.h).
**
**   header (40 bytes, big-endian): "MVDBJRN1", u64 the record file's size at
**     the start, u32 the index's change counter at the start, u32 a random
**     number mixed into the checksums, u64 device, u32 inode's low bits, u32
**     CRC-32 of the 36 bytes before
**   record: u64 offset, u32 length, u32 CRC-32 (nonce, offset, length,
**     bytes), the bytes that were there
**
** A range may be saved more than once; rolling back applies the records
** last first, so the first saved bytes, those of the start, win. Each record
** is synced before its bytes are written over, so only a record that was
** never needed can be torn: rolling back stops at the first that does not
** check.
*/
#include "base/ch_dbjrnl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "base/ch_bytes.h"
#include "cbt.h"
#include "base/ch_dbrec.h"

#define JHDR 40
static const char JMAGIC[8] = {'M', 'V', 'D', 'B', 'J', 'R', 'N', '1'};

typedef struct DbChange {
  FILE *db;          /* null: no change under way */
  int fd;            /* the record file's descriptor */
  std::string jpath; /* "<record file>-journal" */
  int jfd;           /* -1 until the first byte is saved */
  uint64_t jsize;
  uint64_t origSize; /* the record file's size at the start */
  u32 counter;       /* the index's change counter at the start */
  u32 nonce;
  dev_t dev;
  ino_t ino;
} DbChange;

static DbChange change = {nullptr, -1, std::string(), -1, 0, 0, 0, 0, 0, 0};

static void
put64(uc *p, uint64_t v)
{
  PutU32BE(p, (u32)(v >> 32));
  PutU32BE(p + 4, (u32)v);
}

static uint64_t
get64(const uc *p)
{
  return ((uint64_t)GetU32BE(p) << 32) | GetU32BE(p + 4);
}

static u32
recordCrc(u32 nonce, const uc *head, const uc *bytes, size_t n)
{
  uc lead[4];
  PutU32BE(lead, nonce);
  uLong c = crc32(0L, lead, 4);
  c = crc32(c, head, 12);
  return (u32)crc32(c, bytes, (uInt)n);
}

static void
makeHeader(uc *h, uint64_t origSize, u32 counter, u32 nonce, dev_t dev, ino_t ino)
{
  memset(h, 0, JHDR);
  memcpy(h, JMAGIC, 8);
  put64(h + 8, origSize);
  PutU32BE(h + 16, counter);
  PutU32BE(h + 20, nonce);
  put64(h + 24, (uint64_t)dev);
  PutU32BE(h + 32, (u32)ino);
  PutU32BE(h + 36, (u32)crc32(0L, h, 36));
}

/* Saves the bytes at [at, at + n) that lie inside the start's size. */
static int
saveRange(uint64_t at, size_t n)
{
  if (at >= change.origSize || n == 0) return 0;
  if (at + n > change.origSize) n = (size_t)(change.origSize - at);
  if (change.jfd < 0) {
    change.jfd = open(change.jpath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (change.jfd < 0) return -1;
    uc h[JHDR];
    makeHeader(h, change.origSize, change.counter, change.nonce, change.dev, change.ino);
    if (cbio_pwrite(change.jfd, h, JHDR, 0) != 0 || cbio_syncdir(change.jpath.c_str()) != 0) return -1;
    change.jsize = JHDR;
  }
  std::vector<uc> rec(16 + n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(change.fd, rec.data() + 16 + got, n - got, (off_t)(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    got += (size_t)r;
  }
  put64(rec.data(), at);
  PutU32BE(rec.data() + 8, (u32)n);
  PutU32BE(rec.data() + 12, recordCrc(change.nonce, rec.data(), rec.data() + 16, n));
  if (cbio_pwrite(change.jfd, rec.data(), rec.size(), change.jsize) != 0) return -1;
  change.jsize += rec.size();
  return cbio_fsync(change.jfd);
}

MVStatus
DbFileWrite(FILE *file, const void *buf, size_t n)
{
  if (file == nullptr || (buf == nullptr && n > 0)) return MV_ERR_PARAM;
  if (std::fflush(file) != 0) return MV_ERR_WRITE;
  off_t at = ftello(file);
  if (at < 0) return MV_ERR_SEEK;
  if (file == change.db && saveRange((uint64_t)at, n) != 0) return MV_ERR_WRITE;
  if (cbio_pwrite(fileno(file), buf, n, (uint64_t)at) != 0) return MV_ERR_WRITE;
  /* the stream goes on after the bytes, its buffer dropped */
  if (fseeko(file, at + (off_t)n, SEEK_SET) != 0) return MV_ERR_SEEK;
  return MV_OK;
}

MVStatus
DbChangeBegin(FILE *db, const char *dbPath, MirvakTree *tree)
{
  struct stat st;
  u32 counter = 0;
  if (db == nullptr || dbPath == nullptr || change.db != nullptr) return MV_ERR_PARAM;
  if (std::fflush(db) != 0 || fstat(fileno(db), &st) != 0) return MV_ERR_WRITE;
  if (MirvakTreeChangeCounter(tree, &counter) != MV_TREE_DONE) return MV_ERR_PARAM;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  change.db = db;
  change.fd = fileno(db);
  change.jpath = std::string(dbPath) + "-journal";
  change.jfd = -1;
  change.jsize = 0;
  change.origSize = (uint64_t)st.st_size;
  change.counter = counter;
  change.nonce = (u32)ts.tv_nsec ^ ((u32)getpid() << 12) ^ (u32)ts.tv_sec;
  change.dev = st.st_dev;
  change.ino = st.st_ino;
  return MV_OK;
}

static void
endChange(void)
{
  if (change.jfd >= 0) close(change.jfd);
  change.jfd = -1;
  change.db = nullptr;
  change.fd = -1;
}

/* Writes the journal's records back (last first) into fd and cuts the file
** to origSize; 0 or -1. */
static int
applyJournal(int jfd, int fd, uint64_t origSize, u32 nonce)
{
  struct Rec {
    uint64_t at, jpos;
    u32 len;
  };
  std::vector<Rec> recs;
  struct stat js;
  if (fstat(jfd, &js) != 0) return -1;
  uint64_t pos = JHDR, end = (uint64_t)js.st_size;
  std::vector<uc> bytes;
  while (pos + 16 <= end) {
    uc head[16];
    if (pread(jfd, head, 16, (off_t)pos) != 16) break;
    u32 len = GetU32BE(head + 8);
    if (len == 0 || pos + 16 + len > end) break;
    bytes.resize(len);
    if (pread(jfd, bytes.data(), len, (off_t)(pos + 16)) != (ssize_t)len) break;
    if (GetU32BE(head + 12) != recordCrc(nonce, head, bytes.data(), len)) break;
    recs.push_back({get64(head), pos + 16, len});
    pos += 16 + len;
  }
  for (size_t i = recs.size(); i-- > 0;) {
    const Rec &r = recs[i];
    if (r.at >= origSize) continue;
    bytes.resize(r.len);
    if (pread(jfd, bytes.data(), r.len, (off_t)r.jpos) != (ssize_t)r.len) return -1;
    size_t n = r.at + r.len > origSize ? (size_t)(origSize - r.at) : r.len;
    if (cbio_pwrite(fd, bytes.data(), n, r.at) != 0) return -1;
  }
  if (cbio_ftruncate(fd, origSize) != 0 || cbio_fsync(fd) != 0) return -1;
  return 0;
}

/* Puts the record file back; 0 or -1 (the journal then stays). */
static int
rollBackRecords(void)
{
  std::fflush(change.db);
  int rc = change.jfd >= 0 ? applyJournal(change.jfd, change.fd, change.origSize, change.nonce)
                           : (cbio_ftruncate(change.fd, change.origSize) == 0 ? 0 : -1);
  /* the stream must not keep bytes read before */
  fseeko(change.db, 0, SEEK_SET);
  if (rc == 0 && change.jfd >= 0) unlink(change.jpath.c_str());
  return rc;
}

MVStatus
DbChangeAbort(MirvakTree *tree)
{
  if (change.db == nullptr) return MV_ERR_PARAM;
  MVStatus st = MirvakTreeRollback(tree) == MV_TREE_DONE ? MV_OK : MV_ERR_WRITE;
  if (rollBackRecords() != 0) st = MV_ERR_WRITE;
  endChange();
  return st;
}

MVStatus
DbChangeCommit(MirvakTree *tree, int *sysErr)
{
  if (sysErr) *sysErr = 0;
  if (change.db == nullptr) return MV_ERR_PARAM;
  /* the records and holes reach the disk before the keys that name them */
  if (std::fflush(change.db) != 0 || cbio_fsync(change.fd) != 0) {
    if (sysErr) *sysErr = errno;
    DbChangeAbort(tree);
    return MV_ERR_WRITE;
  }
  if (MirvakTreeFlush(tree) != MV_TREE_DONE) {
    /* the index went back to its last commit by itself */
    if (sysErr) *sysErr = MirvakTreeSysError();
    rollBackRecords();
    endChange();
    return MV_ERR_WRITE;
  }
  /* committed: the journal has nothing more to undo */
  if (change.jfd >= 0 && unlink(change.jpath.c_str()) != 0 && errno != ENOENT) {
    if (cbio_ftruncate(change.jfd, 0) == 0) cbio_fsync(change.jfd);
  }
  endChange();
  return MV_OK;
}

MVStatus
DbRecoverPair(const char *dbPath, MirvakTree *tree)
{
  std::string j = std::string(dbPath) + "-journal";
  int jfd = open(j.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (jfd < 0) return errno == ENOENT ? MV_OK : MV_ERR_FLCKD;
  uc h[JHDR];
  u32 counter = 0;
  struct stat st;
  int fd = -1;
  MVStatus result = MV_OK;
  int ok = pread(jfd, h, JHDR, 0) == JHDR && memcmp(h, JMAGIC, 8) == 0 && GetU32BE(h + 36) == (u32)crc32(0L, h, 36) &&
           stat(dbPath, &st) == 0 && get64(h + 24) == (uint64_t)st.st_dev && GetU32BE(h + 32) == (u32)st.st_ino;
  if (!ok) {
    /* torn (never needed) or another file's: kept aside, never applied */
    close(jfd);
    for (int i = 0; i < 100; i++) {
      std::string to = j + ".bad" + (i == 0 ? std::string() : std::to_string(i));
      if (link(j.c_str(), to.c_str()) == 0) {
        unlink(j.c_str());
        break;
      }
      if (errno != EEXIST) break;
    }
    return MV_OK;
  }
  if (MirvakTreeChangeCounter(tree, &counter) != MV_TREE_DONE) {
    close(jfd);
    return MV_ERR_PARAM;
  }
  if (counter == GetU32BE(h + 16)) {
    /* the index never committed the change: the record file goes back */
    fd = open(dbPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || applyJournal(jfd, fd, get64(h + 8), GetU32BE(h + 20)) != 0) result = MV_ERR_FLCKD;
    if (fd >= 0) close(fd);
  }
  close(jfd);
  if (result == MV_OK && unlink(j.c_str()) != 0 && errno != ENOENT) result = MV_ERR_FLCKD;
  return result;
}
