/*
** ch_dbid.cpp: the identity stamp (DBID) of dictionary databases.
**
** A stamp names the database's format version, the UTC time of its last
** change and a change counter, and (in the long form) the version of the
** program that made it and the published and web-sync flags. It is written
** into the record file at offset 16 and, as a key beginning 0x00 0x01, into
** each index file; the dictionary code compares the copies at start-up
** (DbIdCompare) to see that the files belong together. Dictionary editing
** renews the stamp on every change. Leans on ch_tree for the index copies.
** A change to a database renews the record file's stamp first and the
** index's last, so a change that fails half-way leaves stamps that differ
** and the pair is known to need rebuilding.
**
** Binary forms, big-endian:
**   short (versions "20", "30"), 10 bytes: magic u16, version u16,
**     counter u16 (its low 16 bits), time u32 (seconds since 1970, UTC)
**   long (versions "40", "42", "43"), 43 bytes: magic u16, version u16,
**     2 zero bytes, time text (21 bytes), 1 zero byte, counter u32,
**     creator version (10 bytes), flags (1 byte)
** An index file keeps 0x00 0x01 followed by the short form, or by the first
** 32 bytes of the long form (no creator version, no flags).
*/
#include "base/ch_dbid.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "mirvak_bytes.h"
#include "base/ch_dbrec.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"


/* ---- Time texts ---------------------------------------------------------- */

/* "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970; "" when it cannot be made. */
static void
zuluFromSeconds(i64 secs, char out[21])
{
  struct tm utc;
  out[0] = 0;
  if (MirvakZuluTime(secs, &utc) == MV_OK) MirvakZuluTimeString(out, ZULU_TIME_SIZE, &utc);
}

static void
zuluNow(char out[21])
{
  if (MirvakZuluTimeStringNow(out, ZULU_TIME_SIZE) == nullptr) out[0] = 0;
}

static bool
isShortForm(u16 version)
{
  return version < 0x3430; /* before "40" */
}

void
DbIdFromBinary(DBID *d, const uc *b, int size)
{
  std::memset(d, 0, sizeof *d);
  d->dbidValid = GetU16BE(b);
  d->dbidVersion = GetU16BE(b + 2);
  if (isShortForm(d->dbidVersion)) {
    d->dbidCounter = GetU16BE(b + 4);
    zuluFromSeconds((i64)GetU32BE(b + 6), d->dbidTime);
    return;
  }
  std::memcpy(d->dbidTime, b + 6, 21);
  d->dbidTime[20] = 0;
  d->dbidCounter = GetU32BE(b + 28);
  if (size >= DBID_LONG_SIZE) {
    std::memcpy(d->dbidCreatorVersion, b + 32, 10);
    d->dbidCreatorVersion[9] = 0;
    d->dbidFlags = b[42];
  }
}

/* MV_OK for a stamp of a known version, else why not. */
static MVStatus
dbidCheck(const DBID *d)
{
  static const u16 known[] = {0x3230, 0x3330, 0x3430, 0x3432, 0x3433}; /* 20 30 40 42 43 */
  if (d->dbidValid == ('K' << 8 | 'R') && d->dbidVersion == 0x3230) return MV_ERR_DBID_FIELD;
  if (d->dbidValid != DBID_MAGIC) return MV_ERR_DBID;
  for (u16 v : known)
    if (d->dbidVersion == v) return MV_OK;
  return MV_ERR_DBID;
}

static long
stampOffset(int ftype)
{
  return ftype == 1 ? DBREC_STAMP_OFFSET : ftype == 2 ? 64 : -1;
}

/* ---- Record files ------------------------------------------------------------ */

void
DbIdInitialize(DBID *d)
{
  std::memset(d, 0, sizeof *d);
  d->dbidValid = DBID_MAGIC;
  d->dbidVersion = DBID_VERSION;
  d->dbidCounter = (u32)MirvakRand() + 1;
  std::strcpy(d->dbidCreatorVersion, MIRVAK_VERSION_TEXT);
  zuluNow(d->dbidTime);
}

int
DbIdToBinary(const DBID *d, uc *buf)
{
  PutU16BE(buf, (u16)d->dbidValid);
  PutU16BE(buf + 2, (u16)d->dbidVersion);
  if (isShortForm(d->dbidVersion)) {
    PutU16BE(buf + 4, (u16)(d->dbidCounter & 0xFFFFu));
    PutU32BE(buf + 6, (u32)MirvakZulu_time_t_FromString(d->dbidTime));
    return DBID_SHORT_SIZE;
  }
  std::memset(buf + 4, 0, DBID_LONG_SIZE - 4);
  std::memcpy(buf + 6, d->dbidTime, strnlen(d->dbidTime, 20));
  PutU32BE(buf + 28, d->dbidCounter);
  std::memcpy(buf + 32, d->dbidCreatorVersion, strnlen(d->dbidCreatorVersion, 9));
  buf[42] = d->dbidFlags;
  return DBID_LONG_SIZE;
}

MVStatus
DbIdRead(DBID *d, FILE *file, int ftype)
{
  uc b[DBID_LONG_SIZE];
  long at = stampOffset(ftype);
  if (d == nullptr || file == nullptr || at < 0) return MV_ERR_PARAM;
  if (fseeko(file, at, SEEK_SET) != 0) return MV_ERR_SEEK;
  std::memset(d, 0, sizeof *d);
  if (std::fread(b, 1, 4, file) != 4) return MV_ERR_READ;
  int size = isShortForm(GetU16BE(b + 2)) ? DBID_SHORT_SIZE : DBID_LONG_SIZE;
  if (std::fread(b + 4, 1, size - 4, file) != (size_t)(size - 4)) return MV_ERR_READ;
  DbIdFromBinary(d, b, size);
  return dbidCheck(d);
}

size_t
DbIdReadFailureText(FILE *file, int ftype, MVStatus st, char *buf, size_t bufSize)
{
  int fd = file != nullptr ? fileno(file) : -1;
  struct stat sb;
  long at = stampOffset(ftype);
  int n;
  if (buf == nullptr || bufSize == 0) return 0;
  long long size = fd >= 0 && fstat(fd, &sb) == 0 ? (long long)sb.st_size : -1;
  /* where the stamp ends, by its version; unknown while its first four bytes are missing */
  long long end = -1;
  uc head[4];
  if (at >= 0 && size >= at + 4 && pread(fd, head, 4, (off_t)at) == 4)
    end = at + (isShortForm(GetU16BE(head + 2)) ? DBID_SHORT_SIZE : DBID_LONG_SIZE);
  if (st != MV_ERR_READ || at < 0 || size < 0 || (end >= 0 && size >= end))
    n = std::snprintf(buf, bufSize, "%s", MVStatusMessage(st));
  else if (size <= at)
    n = std::snprintf(buf, bufSize, "the file ends at byte %lld, before its identity stamp at byte %ld: it was cut short",
                      size, at);
  else
    n = std::snprintf(buf, bufSize, "the file ends at byte %lld, inside its identity stamp at byte %ld: it was cut short",
                      size, at);
  return n < 0 ? 0 : (size_t)n < bufSize ? (size_t)n : bufSize - 1;
}

MVStatus
DbIdWrite(const DBID *d, FILE *file, int ftype)
{
  uc b[DBID_LONG_SIZE];
  long at = stampOffset(ftype);
  if (d == nullptr || file == nullptr || at < 0 || d->dbidValid != DBID_MAGIC) return MV_ERR_PARAM;
  if (fseeko(file, at, SEEK_SET) != 0) return MV_ERR_SEEK;
  size_t n = (size_t)DbIdToBinary(d, b);
  return DbFileWrite(file, b, n) == MV_OK ? MV_OK : MV_ERR_WRITE;
}

MVStatus
DbIdTouchDbFile(DBID *d, FILE *dbFile)
{
  DBID n;
  MVStatus st = DbIdRead(&n, dbFile, 1);
  if (st != MV_OK) return st;
  n.dbidCounter++;
  zuluNow(n.dbidTime);
  st = DbIdWrite(&n, dbFile, 1);
  if (st == MV_OK && d != nullptr) *d = n;
  return st;
}

/* ---- Index files ------------------------------------------------------------- */

/* The stamp key: these two bytes and the stamp's binary form. */
static const uc stampKeyPrefix[2] = {0x00, 0x01};

MVTreeStatus
MirvakTreeWriteStamp(MirvakTree *tree, const uc *data, MVTreeKeyLen len)
{
  uc key[2 + DBID_TREE_KEY_MAX];
  uc old[DBID_TREE_KEY_MAX + 3];
  MirvakItem item = 0;
  if (tree == nullptr || data == nullptr || len > DBID_TREE_KEY_MAX) return -1;
  std::memcpy(key, stampKeyPrefix, 2);
  std::memcpy(key + 2, data, len);
  MVTreeStatus ts = MirvakTreeFind(tree, stampKeyPrefix, 2, &item);
  if (ts == -3) return MirvakTreeInsert(tree, key, (MVTreeKeyLen)(len + 2), 0, 0) == 1 ? 1 : -1;
  if (ts != 2 && ts != 3) return -1;
  MVTreeKeyLen oldLen = TreeKeyLength(tree);
  if (oldLen >= 2 && oldLen <= sizeof old - 1 && MirvakTreeKey(tree, old, sizeof old) == 1 &&
      std::memcmp(old, stampKeyPrefix, 2) == 0)
    ts = MirvakTreeModify(tree, old, oldLen, item, key, (MVTreeKeyLen)(len + 2), item, 0);
  else
    ts = MirvakTreeInsert(tree, key, (MVTreeKeyLen)(len + 2), 0, 0);
  return ts == 1 ? 1 : -1;
}

MVTreeStatus
MirvakTreeReadStamp(MirvakTree *tree, uc *buf)
{
  uc key[DBID_LONG_SIZE + 3];
  MirvakItem item = 0;
  if (tree == nullptr || buf == nullptr) return -1;
  std::memset(buf, 0, DBID_LONG_SIZE);
  MVTreeStatus ts = MirvakTreeFind(tree, stampKeyPrefix, 2, &item);
  if (ts != 2 && ts != 3) return -1;
  MVTreeKeyLen len = TreeKeyLength(tree);
  if (len != 2 + DBID_SHORT_SIZE && len != 2 + DBID_TREE_DATA && len != 2 + DBID_LONG_SIZE) return -1;
  if (MirvakTreeKey(tree, key, sizeof key) != 1 || std::memcmp(key, stampKeyPrefix, 2) != 0)
    return -1;
  std::memcpy(buf, key + 2, len - 2u);
  return 1;
}

MVStatus
DbIdReadFromTree(DBID *d, MirvakTree *tree)
{
  uc b[DBID_LONG_SIZE];
  if (d == nullptr || tree == nullptr) return MV_ERR_PARAM;
  std::memset(d, 0, sizeof *d);
  if (MirvakTreeReadStamp(tree, b) != 1) return MV_ERR_READ;
  DbIdFromBinary(d, b, DBID_LONG_SIZE);
  return MV_OK;
}

MVStatus
DbIdReadFromModernTree(DBID *d, const char *fullPath)
{
  if (d == nullptr || fullPath == nullptr) return MV_ERR_PARAM;
  std::memset(d, 0, sizeof *d);
  MirvakTree *tree = MirvakTreeOpenReadOnly(fullPath);
  if (tree == nullptr) return MV_ERR_FNF;
  MVStatus st = DbIdReadFromTree(d, tree);
  MirvakTreeClose(tree);
  return st;
}

MVStatus
DbIdWriteToTree(const DBID *d, MirvakTree *tree)
{
  uc b[DBID_LONG_SIZE];
  if (d == nullptr || tree == nullptr) return MV_ERR_PARAM;
  int n = DbIdToBinary(d, b);
  if (n == DBID_LONG_SIZE) n = DBID_TREE_DATA; /* no creator version, no flags */
  return MirvakTreeWriteStamp(tree, b, (MVTreeKeyLen)n) == 1 ? MV_OK : MV_ERR_WRITE;
}

/* Reads the record file's stamp, changes its flags (set, then clear) and
** writes it to both files: the index first, flushed, then the record file.
** When the record file cannot take it, the old stamp goes back into both. */
static MVStatus
changeFlags(FILE *dbFile, MirvakTree *tree, uc set, uc clear)
{
  DBID old, d;
  if (dbFile == nullptr || tree == nullptr) return MV_ERR_PARAM;
  MVStatus st = DbIdRead(&old, dbFile, 1);
  if (st != MV_OK) return st;
  if (old.dbidCreatorVersion[0] == 0) return MV_ERR_PARAM; /* an old stamp has no flags */
  d = old;
  d.dbidFlags = (uc)((d.dbidFlags | set) & ~clear);
  if (DbIdWriteToTree(&d, tree) != MV_OK || MirvakTreeFlush(tree) != 1) {
    DbIdWriteToTree(&old, tree);
    return MV_ERR_WRITE;
  }
  st = DbIdWrite(&d, dbFile, 1);
  if (st != MV_OK) {
    DbIdWrite(&old, dbFile, 1); /* part of it may have gone out */
    DbIdWriteToTree(&old, tree);
    MirvakTreeFlush(tree);
  }
  return st;
}

MVStatus
DbIdSetPublishFlag(FILE *dbFile, MirvakTree *tree)
{
  return changeFlags(dbFile, tree, DBID_PUBLISHED, 0);
}

MVStatus
DbIdSetWebSyncFlag(FILE *dbFile, MirvakTree *tree)
{
  return changeFlags(dbFile, tree, DBID_WEBSYNC, 0);
}

MVStatus
DbIdClearWebSyncFlag(FILE *dbFile, MirvakTree *tree)
{
  return changeFlags(dbFile, tree, 0, DBID_WEBSYNC);
}

/* ---- Comparing and describing -------------------------------------------------- */

int
DbIdCompare(const DBID *d0, const DBID *d1)
{
  bool same = d0->dbidValid == d1->dbidValid && d0->dbidVersion == d1->dbidVersion &&
              d0->dbidCounter == d1->dbidCounter && std::strncmp(d0->dbidTime, d1->dbidTime, 21) == 0;
  return same ? 0 : 1;
}

void
DbIdString(const DBID *d, char *dbidStrBuf, size_t dbidStrBufSize)
{
  char creator[32] = "";
  const char *published = "", *websync = "";
  if (dbidStrBuf == nullptr || dbidStrBufSize == 0) return;
  if (d->dbidCreatorVersion[0] != 0) {
    std::snprintf(creator, sizeof creator, "creator: %.9s; ", d->dbidCreatorVersion);
    published = (d->dbidFlags & DBID_PUBLISHED) ? "; published" : "; unpublished";
    websync = (d->dbidFlags & DBID_WEBSYNC) ? "; websyncable" : "; NOT websyncable";
  }
  std::snprintf(dbidStrBuf, dbidStrBufSize, "%c%c format %c.%c; %smodified: %.20s; counter: %lu%s%s",
                (char)(d->dbidValid >> 8), (char)d->dbidValid, (char)(d->dbidVersion >> 8),
                (char)d->dbidVersion, creator, d->dbidTime, (unsigned long)d->dbidCounter, published,
                websync);
}

u16
DbIdVersion(const DBID *d)
{
  return d->dbidVersion;
}

const char *
DbIdCreatorVersion(const DBID *d)
{
  return d->dbidCreatorVersion;
}

MVBool
DbIdVersionIsNewZidian(u16 version)
{
  return version > 0x342F;
}

MVBool
DbIdVersionIsNewYinghan(u16 version)
{
  return version > 0x342F;
}
