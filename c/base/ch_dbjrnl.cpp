/*
** ch_dbjrnl.cpp: the journal of a record file's change (see ch_dbjrnl.h).
**
**   header (big-endian): "MVDBJRN2", u64 the record file's size at the
**     start, u32 the index's change counter at the start, u32 a random
**     number mixed into the checksums, u32 CRC-32 of the record file's first
**     64 bytes at the start (its header and identity stamp), u16 the length
**     L of the index's name, u16 0, the index's name (L bytes: its file name
**     when it lies in the record file's folder, else its absolute path),
**     u32 CRC-32 of everything before
**   record: u64 offset, u32 length, u32 CRC-32 (nonce, offset, length,
**     bytes), the bytes that were there
**
** A range may be saved more than once; rolling back applies the records
** last first, so the first saved bytes, those of the start, win. Each record
** is synced before its bytes are written over, so only a record that was
** never needed can be torn: rolling back stops at the first that does not
** check.
**
** A journal belongs to the record file whose first 64 bytes (its header and
** identity stamp) are those of the start, whose CRC is in the header, or,
** when the dead change touched the stamp, whose stamp is the successor of
** the one the journal saved: the stamp holds a random counter, which every
** change moves on by one, and a time, so a copy or a restore of the folder
** still matches and another file does not. One that does not match, does not
** check, or is no regular file (a symbolic link is never followed) is set
** aside as "<record file>-journal.bad" and never applied; one shorter than
** its header or whose header is all zeros was cut off while it was made,
** before anything was written over, and is removed. The first format
** ("MVDBJRN1", 40 bytes, naming the file by device and inode, the index
** known only to the caller) is still read.
*/
#include "base/ch_dbjrnl.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "mirvak_bytes.h"
#include "cbt.h"
#include "base/ch_dbrec.h"
#include "base/ch_sys.h"

#define JFIXED 32    /* header bytes before the index's name */
#define JV1 40       /* header bytes of the first format */
#define IDENT_LEN 64 /* the record file's header and stamp */
#define MAX_INDEX_NAME 4096
static const char JMAGIC[8] = {'M', 'V', 'D', 'B', 'J', 'R', 'N', '2'};
static const char JMAGIC1[8] = {'M', 'V', 'D', 'B', 'J', 'R', 'N', '1'};

typedef struct DbChange {
  FILE *db;          /* null: no change under way */
  int fd;            /* the record file's descriptor */
  std::string jpath; /* "<record file>-journal" */
  std::string index; /* the index's name as the header gives it */
  int jfd;           /* -1 until the first byte is saved */
  uint64_t jsize;
  uint64_t origSize; /* the record file's size at the start */
  u32 counter;       /* the index's change counter at the start */
  u32 nonce;
  u32 ident;         /* CRC-32 of the first IDENT_LEN bytes at the start */
} DbChange;

static DbChange change = {nullptr, -1, std::string(), std::string(), -1, 0, 0, 0, 0, 0};

/* The ranges of the record file the change's journal holds already, start
** -> end, none touching another: their first saved bytes are those of the
** start, so writing over them again needs no further save, nor a sync. */
static std::map<uint64_t, uint64_t> saved;

/* Why the last recovery could not be made: the system's error number, and
** whether the index had committed the change (then the record file is whole
** and only its journal could not go). */
static int recoverErr;
static bool recoverCommitted;
static std::string recoverIndexWhy; /* the index that would not open, and why */

static u32
recordCrc(u32 nonce, const uc *head, const uc *bytes, size_t n)
{
  uc lead[4];
  PutU32BE(lead, nonce);
  uLong c = crc32(0L, lead, 4);
  c = crc32(c, head, 12);
  return (u32)crc32(c, bytes, (uInt)n);
}

static std::string
folderOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

static std::string
realFolder(const std::string &path)
{
  char real[PATH_MAX];
  return realpath(folderOf(path).c_str(), real) != nullptr ? std::string(real) : std::string();
}

/* How the header names the index: its file name when it lies in the
** record file's folder (so that the pair can move together), else its
** absolute path. */
static std::string
indexName(const char *dbPath, const char *treePath)
{
  if (treePath == nullptr) return std::string();
  std::string t = treePath, folder = realFolder(t);
  size_t slash = t.rfind('/');
  std::string name = slash == std::string::npos ? t : t.substr(slash + 1);
  if (folder.empty()) return std::string();
  if (folder == realFolder(dbPath)) return name;
  return folder + (folder == "/" ? "" : "/") + name;
}

/* The CRC-32 of the first IDENT_LEN bytes of fd (zeros past its end). */
static int
identOf(int fd, u32 *ident)
{
  uc b[IDENT_LEN] = {};
  ssize_t got = pread(fd, b, sizeof b, 0);
  if (got < 0) return -1;
  *ident = (u32)crc32(0L, b, sizeof b);
  return 0;
}

/* ---- Writing ---------------------------------------------------------------- */

static std::vector<uc>
makeHeader(void)
{
  std::vector<uc> h(JFIXED + change.index.size() + 4, 0);
  memcpy(h.data(), JMAGIC, 8);
  PutU64BE(h.data() + 8, change.origSize);
  PutU32BE(h.data() + 16, change.counter);
  PutU32BE(h.data() + 20, change.nonce);
  PutU32BE(h.data() + 24, change.ident);
  PutU16BE(h.data() + 28, (u16)change.index.size());
  memcpy(h.data() + JFIXED, change.index.data(), change.index.size());
  size_t n = h.size() - 4;
  PutU32BE(h.data() + n, (u32)crc32(0L, h.data(), (uInt)n));
  return h;
}

/* Appends the bytes at [at, at + n) to the journal, unsynced; 0 or -1. */
static int
appendRecord(uint64_t at, size_t n)
{
  if (change.jfd < 0) {
    change.jfd = open(change.jpath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (change.jfd < 0) return -1;
    std::vector<uc> h = makeHeader();
    if (cbio_pwrite(change.jfd, h.data(), h.size(), 0) != 0 || cbio_syncdir(change.jpath.c_str()) != 0) return -1;
    change.jsize = h.size();
  }
  std::vector<uc> rec(16 + n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(change.fd, rec.data() + 16 + got, n - got, (off_t)(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    got += (size_t)r;
  }
  PutU64BE(rec.data(), at);
  PutU32BE(rec.data() + 8, (u32)n);
  PutU32BE(rec.data() + 12, recordCrc(change.nonce, rec.data(), rec.data() + 16, n));
  if (cbio_pwrite(change.jfd, rec.data(), rec.size(), change.jsize) != 0) return -1;
  change.jsize += rec.size();
  return 0;
}

/* Journals the parts of [at, at + n) inside the start's size that the
** journal does not hold yet, unsynced; *added tells whether any were. */
static int
saveUnsynced(uint64_t at, uint64_t n, bool *added)
{
  if (at >= change.origSize || n == 0) return 0;
  uint64_t end = at + n > change.origSize ? change.origSize : at + n;
  /* the first saved range ending after at, and on */
  auto it = saved.upper_bound(at);
  if (it != saved.begin() && std::prev(it)->second > at) --it;
  uint64_t from = at;
  while (from < end) {
    uint64_t gapEnd = it != saved.end() && it->first < end ? it->first : end;
    if (gapEnd > from) {
      /* a journal record holds at most 1 MB */
      for (uint64_t p = from; p < gapEnd;) {
        size_t len = (size_t)std::min<uint64_t>(gapEnd - p, 1u << 20);
        if (appendRecord(p, len) != 0) return -1;
        p += len;
      }
      *added = true;
    }
    if (it == saved.end() || it->first >= end) break;
    from = std::max(from, it->second);
    ++it;
  }
  /* the range joins the saved ones, merged with those it touches */
  uint64_t lo = at, hi = end;
  auto m = saved.upper_bound(at);
  if (m != saved.begin() && std::prev(m)->second >= at) --m;
  while (m != saved.end() && m->first <= hi) {
    lo = std::min(lo, m->first);
    hi = std::max(hi, m->second);
    m = saved.erase(m);
  }
  saved[lo] = hi;
  return 0;
}

/* Saves the bytes at [at, at + n) that lie inside the start's size, synced
** before the caller writes over them; bytes the journal holds already cost
** nothing. */
static int
saveRange(uint64_t at, size_t n)
{
  bool added = false;
  if (saveUnsynced(at, n, &added) != 0) return -1;
  return added ? cbio_fsync(change.jfd) : 0;
}

MVStatus
DbChangeSaveAhead(FILE *db, const uint64_t *at, const uint64_t *len, size_t count)
{
  bool added = false;
  if (db == nullptr || db != change.db || (count > 0 && (at == nullptr || len == nullptr))) return MV_ERR_PARAM;
  for (size_t i = 0; i < count; i++)
    if (saveUnsynced(at[i], len[i], &added) != 0) return MV_ERR_WRITE;
  if (added && cbio_fsync(change.jfd) != 0) return MV_ERR_WRITE;
  return MV_OK;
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
  u32 counter = 0, ident = 0;
  if (db == nullptr || dbPath == nullptr || change.db != nullptr) return MV_ERR_PARAM;
  if (std::fflush(db) != 0 || fstat(fileno(db), &st) != 0 || identOf(fileno(db), &ident) != 0) return MV_ERR_WRITE;
  if (MirvakTreeChangeCounter(tree, &counter) != MV_TREE_DONE) return MV_ERR_PARAM;
  std::string index = indexName(dbPath, MirvakTreePath(tree));
  if (index.empty() || index.size() > MAX_INDEX_NAME) return MV_ERR_PARAM;
  /* held until the journal is gone: a recovery never takes a live change's
  ** journal for a dead one's */
  int lk = cbio_lock(fileno(db), 1);
  if (lk != 0) return lk == 1 ? MV_ERR_FLCKD : MV_ERR_WRITE;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  change.db = db;
  change.fd = fileno(db);
  change.jpath = std::string(dbPath) + "-journal";
  change.index = index;
  change.jfd = -1;
  change.jsize = 0;
  change.origSize = (uint64_t)st.st_size;
  change.counter = counter;
  change.nonce = (u32)ts.tv_nsec ^ ((u32)getpid() << 12) ^ (u32)ts.tv_sec;
  change.ident = ident;
  saved.clear();
  return MV_OK;
}

static void
endChange(void)
{
  if (change.jfd >= 0) close(change.jfd);
  cbio_unlock(change.fd);
  change.jfd = -1;
  change.db = nullptr;
  change.fd = -1;
  saved.clear();
}

/* ---- Reading a journal ---------------------------------------------------- */

struct JRec {
  uint64_t at, jpos;
  u32 len;
};

/* The records of a journal from hdrLen on, up to the first that does not
** check; false when one cannot be read. */
static bool
readRecords(int jfd, uint64_t hdrLen, u32 nonce, std::vector<JRec> *recs)
{
  struct stat js;
  if (fstat(jfd, &js) != 0) return false;
  uint64_t pos = hdrLen, end = (uint64_t)js.st_size;
  std::vector<uc> bytes;
  while (pos + 16 <= end) {
    uc head[16];
    if (pread(jfd, head, 16, (off_t)pos) != 16) return false;
    u32 len = GetU32BE(head + 8);
    if (len == 0 || pos + 16 + len > end) break;
    bytes.resize(len);
    if (pread(jfd, bytes.data(), len, (off_t)(pos + 16)) != (ssize_t)len) return false;
    if (GetU32BE(head + 12) != recordCrc(nonce, head, bytes.data(), len)) break;
    recs->push_back({GetU64BE(head), pos + 16, len});
    pos += 16 + len;
  }
  return true;
}

/* Whether the journal belongs to the record file fd: its first IDENT_LEN
** bytes are those of the start (their CRC is ident), or the dead change
** touched the stamp there, and then the journal saved the start's bytes and
** the file's stamp is their successor: the same header, magic and version,
** and the change counter one on (DbIdTouchDbFile). */
static bool
identMatches(int jfd, int fd, const std::vector<JRec> &recs, u32 ident)
{
  uc cur[IDENT_LEN] = {}, start[IDENT_LEN];
  if (pread(fd, cur, sizeof cur, 0) < 0) return false;
  if ((u32)crc32(0L, cur, sizeof cur) == ident) return true;
  memcpy(start, cur, sizeof start);
  for (size_t i = recs.size(); i-- > 0;) {
    const JRec &r = recs[i];
    if (r.at >= IDENT_LEN) continue;
    size_t n = r.at + r.len > IDENT_LEN ? (size_t)(IDENT_LEN - r.at) : r.len;
    if (pread(jfd, start + r.at, n, (off_t)r.jpos) != (ssize_t)n) return false;
  }
  const uc *was = start + DBREC_STAMP_OFFSET, *now = cur + DBREC_STAMP_OFFSET;
  if ((u32)crc32(0L, start, sizeof start) != ident || memcmp(cur, start, DBREC_STAMP_OFFSET + 4) != 0) return false;
  /* the long form from version "40" on: u32 counter 28 bytes into the
  ** stamp; the short form: u16 counter 4 bytes in */
  if (GetU16BE(was + 2) >= 0x3430) return GetU32BE(now + 28) == GetU32BE(was + 28) + 1;
  return GetU16BE(now + 4) == (u16)(GetU16BE(was + 4) + 1);
}

/* Writes the records back (last first) into fd and cuts the file to
** origSize; 0 or -1. */
static int
applyRecords(int jfd, int fd, const std::vector<JRec> &recs, uint64_t origSize)
{
  std::vector<uc> bytes;
  for (size_t i = recs.size(); i-- > 0;) {
    const JRec &r = recs[i];
    if (r.at >= origSize) continue;
    bytes.resize(r.len);
    if (pread(jfd, bytes.data(), r.len, (off_t)r.jpos) != (ssize_t)r.len) return -1;
    size_t n = r.at + r.len > origSize ? (size_t)(origSize - r.at) : r.len;
    if (cbio_pwrite(fd, bytes.data(), n, r.at) != 0) return -1;
  }
  if (cbio_ftruncate(fd, origSize) != 0 || cbio_fsync(fd) != 0) return -1;
  return 0;
}

/* A journal's header, read and checked. */
struct JHeader {
  bool v1 = false;
  uint64_t len = 0, origSize = 0;
  u32 counter = 0, nonce = 0, ident = 0;
  uint64_t dev = 0;
  u32 ino = 0;
  std::string index;
};

enum { HDR_OK, HDR_UNWRITTEN, HDR_FOREIGN, HDR_ENGINE, HDR_DAMAGED };

static int
readHeader(int jfd, JHeader *h)
{
  uc fixed[JV1] = {};
  struct stat js;
  ssize_t got = pread(jfd, fixed, sizeof fixed, 0);
  if (got < 0 || fstat(jfd, &js) != 0) return HDR_DAMAGED;
  bool zeros = true;
  for (ssize_t i = 0; i < got; i++) zeros = zeros && fixed[i] == 0;
  if (got < 8 || zeros) return HDR_UNWRITTEN;
  h->v1 = memcmp(fixed, JMAGIC1, 8) == 0;
  /* an index engine's journal beside a file named like a record file is
  ** the engine's to deal with */
  if (memcmp(fixed, "MVJRNL", 6) == 0) return HDR_ENGINE;
  if (!h->v1 && memcmp(fixed, JMAGIC, 8) != 0) return HDR_FOREIGN;
  h->len = h->v1 ? JV1 : JFIXED + (uint64_t)GetU16BE(fixed + 28) + 4;
  if ((uint64_t)js.st_size < h->len) return HDR_UNWRITTEN; /* cut off while it was made */
  std::vector<uc> all((size_t)h->len);
  if (pread(jfd, all.data(), all.size(), 0) != (ssize_t)all.size()) return HDR_DAMAGED;
  size_t n = all.size() - 4;
  if (GetU32BE(all.data() + n) != (u32)crc32(0L, all.data(), (uInt)n)) return HDR_DAMAGED;
  h->origSize = GetU64BE(all.data() + 8);
  h->counter = GetU32BE(all.data() + 16);
  h->nonce = GetU32BE(all.data() + 20);
  if (h->v1) {
    h->dev = GetU64BE(all.data() + 24);
    h->ino = GetU32BE(all.data() + 32);
  } else {
    h->ident = GetU32BE(all.data() + 24);
    h->index.assign((const char *)all.data() + JFIXED, GetU16BE(all.data() + 28));
    if (h->index.empty() || h->index.find('\0') != std::string::npos) return HDR_DAMAGED;
  }
  return HDR_OK;
}

/* Renames a journal that must not be applied out of the way and says so. */
static void
setAside(const std::string &j, const char *why)
{
  char text[600];
  cbio_setaside(j.c_str(), why, text, sizeof text);
  MirvakTreeNote(text);
}

/* The index of a journal's pair: as the header names it, beside the record
** file; for the first format, the usual sibling name. */
static std::string
indexPathFor(const char *dbPath, const JHeader &h)
{
  std::string db = dbPath;
  if (!h.v1) return h.index[0] == '/' ? h.index : folderOf(db) + "/" + h.index;
  for (auto ext : {std::pair<const char *, const char *>{".mirvakdb", ".mirvaktree"}, {".db", ".tre"}}) {
    size_t n = strlen(ext.first);
    if (db.size() > n && db.compare(db.size() - n, n, ext.first) == 0) return db.substr(0, db.size() - n) + ext.second;
  }
  return std::string();
}

/* Whether fd is the file of the change this process has under way: its
** journal is live, never a dead writer's. */
static bool
ownChange(int fd)
{
  struct stat a, b;
  return change.db != nullptr && fstat(fd, &a) == 0 && fstat(change.fd, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

/* The index a journal names, read without any lock (only to know which
** index to lock; everything is read again under the locks): as the header
** names it, else the usual sibling name. */
static std::string
indexPathGuess(const char *dbPath, const std::string &j)
{
  JHeader h;
  int jfd = open(j.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (jfd >= 0 && readHeader(jfd, &h) == HDR_OK) {
    close(jfd);
    return indexPathFor(dbPath, h);
  }
  if (jfd >= 0) close(jfd);
  h.v1 = true; /* the sibling name */
  return indexPathFor(dbPath, h);
}

/* The journal's work, under the locks: nothing else can change the pair. */
static MVStatus recoverLocked(const char *dbPath, const std::string &j, int fd, MirvakTree *tree,
                              const std::string *guess, bool *otherIndex);

/* The recovery of the record file dbPath; tree is its open index, or null to
** open the one the journal names.
**
** A writer holds its index's lock (exclusive) from before its change to
** after it, and the record file's own lock (exclusive) from the change's
** start until its journal is gone. Nothing of the journal is read, let alone
** applied, removed or set aside, before both locks are had here: the index's
** (shared, by opening it, which waits for a writer's commit) and then the
** record file's (exclusive, only for the recovery). A journal read while
** its writer lives is one it is still adding to; undone from what it said at
** that moment, the writer's later writes would stay with no journal left to
** undo them. When a live writer keeps either lock past the wait, nothing is
** touched: MV_ERR_FLCKD. */
static MVStatus
recover(const char *dbPath, MirvakTree *tree)
{
  std::string j = std::string(dbPath) + "-journal";
  struct stat js;
  for (int attempt = 0; attempt < 2; attempt++) {
    if (lstat(j.c_str(), &js) != 0) return errno == ENOENT ? MV_OK : MV_ERR_READ;
    MirvakTree *own = nullptr;
    std::string t;
    if (tree == nullptr) {
      t = indexPathGuess(dbPath, j);
      own = t.empty() ? nullptr : MirvakTreeOpenReadOnly(t.c_str());
      /* a writer at work on the pair: its journal is live */
      if (own == nullptr && MirvakTreeFileInUse()) return MV_ERR_FLCKD;
      recoverIndexWhy.clear();
      if (own == nullptr && !t.empty()) {
        char why[300];
        MirvakTreeOpenFailureText(t.c_str(), why, sizeof why);
        recoverIndexWhy = "its index " + t + " cannot be opened: " + why;
      }
    }
    MirvakTree *use = tree != nullptr ? tree : own;
    int fd = open(dbPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    /* a file that cannot be written (a read-only folder): looked at all the
    ** same, and that is why a recovery it needs fails */
    int rwErr = fd < 0 ? errno : 0;
    if (fd < 0) fd = open(dbPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && ownChange(fd)) {
      close(fd);
      MirvakTreeClose(own);
      return MV_OK;
    }
    int lk = fd >= 0 ? cbio_lock(fd, 1) : 0;
    if (lk != 0) {
      close(fd);
      MirvakTreeClose(own);
      return lk == 1 ? MV_ERR_FLCKD : MV_ERR_READ;
    }
    bool otherIndex = false;
    recoverErr = 0;
    recoverCommitted = false;
    MVStatus st = recoverLocked(dbPath, j, fd, use, tree == nullptr ? &t : nullptr, &otherIndex);
    if (st == MV_ERR_WRITE && rwErr != 0 && recoverErr != rwErr && (recoverErr == EBADF || recoverErr == 0))
      recoverErr = rwErr;
    if (fd >= 0) close(fd); /* and with it the record file's lock */
    MirvakTreeClose(own);
    /* the header named an index other than the one guessed: once more,
    ** locking that one */
    if (!otherIndex || tree != nullptr) return st;
  }
  return MV_ERR_FLCKD;
}

static MVStatus
recoverLocked(const char *dbPath, const std::string &j, int fd, MirvakTree *tree, const std::string *guess,
              bool *otherIndex)
{
  struct stat js, st;
  /* looked at afresh: a writer may have finished before the locks were had */
  if (lstat(j.c_str(), &js) != 0) return errno == ENOENT ? MV_OK : MV_ERR_READ;
  if (!S_ISREG(js.st_mode)) {
    setAside(j, S_ISLNK(js.st_mode) ? "is a symbolic link, not a journal" : "is not a regular file");
    return MV_OK;
  }
  int jfd = open(j.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (jfd < 0) return errno == ENOENT ? MV_OK : MV_ERR_READ;
  JHeader h;
  std::vector<JRec> recs;
  int hs = readHeader(jfd, &h);
  const char *why = nullptr;
  if (hs == HDR_UNWRITTEN || hs == HDR_ENGINE) {
    close(jfd);
    /* cut off while it was made, by a writer now gone: nothing was written
    ** over yet */
    if (hs == HDR_UNWRITTEN) unlink(j.c_str());
    return MV_OK;
  }
  if (hs == HDR_FOREIGN) why = "is not a journal of a record file";
  else if (hs == HDR_DAMAGED) why = "is damaged";
  else if (fd < 0 || fstat(fd, &st) != 0 || !readRecords(jfd, h.len, h.nonce, &recs)) why = "cannot be read with its file";
  else if (h.v1 ? h.dev != (uint64_t)st.st_dev || h.ino != (u32)st.st_ino : !identMatches(jfd, fd, recs, h.ident))
    why = "belongs to another file, or to this one at another time";
  if (why != nullptr) {
    close(jfd);
    setAside(j, why);
    return MV_OK;
  }
  MVStatus result = MV_OK;
  if (guess != nullptr) {
    /* the index locked is the one the header named when it was first looked
    ** at; should it name another now, that one is locked instead */
    std::string named = indexPathFor(dbPath, h);
    char a[PATH_MAX], b[PATH_MAX];
    if (!named.empty() && realpath(named.c_str(), a) != nullptr &&
        (realpath(guess->c_str(), b) == nullptr || strcmp(a, b) != 0))
      *otherIndex = true;
    if (*otherIndex) result = MV_ERR_FLCKD;
    else if (tree == nullptr) result = MV_ERR_FNF;
  }
  u32 counter = 0;
  if (result == MV_OK && MirvakTreeChangeCounter(tree, &counter) != MV_TREE_DONE) result = MV_ERR_PARAM;
  /* the index never committed the change: the record file goes back */
  recoverCommitted = counter != h.counter;
  if (result == MV_OK && counter == h.counter && applyRecords(jfd, fd, recs, h.origSize) != 0) {
    recoverErr = errno;
    result = MV_ERR_WRITE;
  }
  close(jfd);
  if (result == MV_OK && unlink(j.c_str()) != 0 && errno != ENOENT) {
    recoverErr = errno;
    result = MV_ERR_WRITE;
  }
  return result;
}

/* ---- Committing, aborting, recovering ---------------------------------------- */

/* Puts the record file back; 0 or -1 (the journal then stays). */
static int
rollBackRecords(void)
{
  std::fflush(change.db);
  int rc = 0;
  if (change.jfd >= 0) {
    std::vector<JRec> recs;
    uint64_t hdrLen = JFIXED + change.index.size() + 4;
    rc = readRecords(change.jfd, hdrLen, change.nonce, &recs) ? applyRecords(change.jfd, change.fd, recs, change.origSize)
                                                               : -1;
  } else {
    rc = cbio_ftruncate(change.fd, change.origSize) == 0 ? 0 : -1;
  }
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
  if (dbPath == nullptr || tree == nullptr) return MV_ERR_PARAM;
  return recover(dbPath, tree);
}

MVStatus
DbRecFileRecover(const char *dbPath)
{
  if (dbPath == nullptr) return MV_ERR_PARAM;
  return recover(dbPath, nullptr);
}

MVBool
DbRecoverFailureText(const char *dbPath, MVStatus st, char *text, size_t size)
{
  MVBool unfinished = !(st == MV_ERR_WRITE && recoverCommitted);
  if (text == nullptr || size == 0) return unfinished;
  int e = recoverErr;
  std::string why = st == MV_ERR_FNF && !recoverIndexWhy.empty() ? recoverIndexWhy
                    : e == EROFS                  ? "the folder is on a read-only file system"
                    : e == EACCES || e == EPERM ? std::string("this user may not write there: ") + strerror(e)
                    : e != 0                    ? std::string(MVStatusMessage(st)) + ": " + strerror(e)
                                                : std::string(MVStatusMessage(st));
  if (!unfinished)
    snprintf(text, size, "%s-journal is left by a change that was finished; it cannot be removed (%s); the file is whole",
             dbPath ? dbPath : "", why.c_str());
  else
    snprintf(text, size, "%s needs recovery: a change left unfinished cannot be undone (%s)", dbPath ? dbPath : "",
             why.c_str());
  return unfinished;
}

/* A mode that only reads ("r" without "+"). */
static bool
readOnlyMode(const char *mode)
{
  return mode[0] == 'r' && strchr(mode, '+') == nullptr;
}

FILE *
DbRecFileOpen(const char *dbPath, const char *mode)
{
  /* said once a run for each file: every open finds the same journal */
  static std::vector<std::string> said;
  if (dbPath == nullptr || mode == nullptr) return nullptr;
  std::string j = std::string(dbPath) + "-journal";
  for (int attempt = 0;; attempt++) {
    MVStatus st = recover(dbPath, nullptr);
    if (st != MV_OK && st != MV_ERR_FLCKD && std::find(said.begin(), said.end(), dbPath) == said.end()) {
      if (said.size() < 64) said.push_back(dbPath);
      char why[MAX_INDEX_NAME + 400];
      DbRecoverFailureText(dbPath, st, why, sizeof why);
      MirvakTreeNote(why);
    }
    FILE *f = MVFileOpen(dbPath, mode);
    if (f == nullptr || !readOnlyMode(mode) || ownChange(fileno(f))) return f;
    /* A reader holds the record file's lock (shared) for as long as the file
    ** is open: a writer's change holds it exclusively from its start to its
    ** commit, so no record is read while it is half written. The wait is the
    ** calling thread's own (none on the GUI thread). */
    int lk = cbio_lock(fileno(f), 0);
    if (lk != 0) {
      int e = lk == 1 ? EWOULDBLOCK : MirvakTreeSysError();
      std::fclose(f);
      if (lk == 1) MirvakTreeCountInUse(dbPath, 1);
      errno = e;
      return nullptr;
    }
    /* a journal beside the file while no writer holds it is a dead writer's,
    ** found after the recovery above gave way to it: recovered first */
    struct stat js;
    if (attempt > 0 || lstat(j.c_str(), &js) != 0) {
      MirvakTreeCountInUse(dbPath, 0);
      return f;
    }
    std::fclose(f);
  }
}
