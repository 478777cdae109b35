/*
** ch_picdb.cpp: reading the picture database (layout in ch_picdb.h).
**
** The picture reader (ch_pic) asks for a picture named without an extension;
** OpenDatabaseForPicture finds its record through the index and hands back
** the record file standing at the picture's first byte. Descriptions are
** records of the same files, read into their windows by dict/ch_picdesc.
** The files are outside input: lengths are checked against the file before
** they are trusted.
*/
#include "draw/ch_picdb.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "mirvak_bytes.h"
#include "base/ch_dbrec.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"

size_t
MakePictureDatabaseKey(const char *name, const char *ext, uc *key)
{
  char buf[PICDB_KEY_MAX + 2];
  const char *rest = name;
  size_t n = 0;
  buf[n++] = 0x01;
  int len = 0;
  ZiNum first = ZiNumberLen(name, &len);
  if (first > 0x7E && first != ZI_NONE && len > 0) {
    n += (size_t)snprintf(buf + n, sizeof buf - n, "%04lX", (unsigned long)first);
    rest = name + len;
  }
  size_t restLen = strlen(rest), extLen = strlen(ext);
  if (n + restLen + extLen > PICDB_KEY_MAX) return 0;
  memcpy(buf + n, rest, restLen);
  n += restLen;
  memcpy(buf + n, ext, extLen);
  n += extLen;
  for (size_t i = 0; i < n; i++) {
    char c = buf[i];
    key[i] = (uc)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  return n;
}

MVFpos
GetPictureDatabasePosition(const uc *key, size_t len)
{
  char path[MV_PATH_BUF];
  if (len == 0 || len > PICDB_KEY_MAX) return -1;
  if (GetMirvakFilePath(path, sizeof path, BINPATH, PICDB_TREE_NAME) != MV_OK) return -1;
  /* an index that is there but cannot be read is reported (once), a
  ** missing one is no database */
  MirvakTree *tree = TreeOpenFullPath(path, 'r', 0);
  if (tree == nullptr) return -1;
  MirvakItem item = 0;
  MVTreeStatus ts = MirvakTreeFind(tree, key, (MVTreeKeyLen)len, &item);
  MirvakTreeClose(tree);
  return ts == 2 ? (MVFpos)item : -1;
}

MVFpos
GetPictureDatabasePositionFromNameAndExtension(const char *name, const char *ext)
{
  uc key[PICDB_KEY_MAX + 1];
  size_t len = MakePictureDatabaseKey(name, ext, key);
  return len ? GetPictureDatabasePosition(key, len) : -1;
}

MVStatus
PicDbSeekBody(FILE *f, MVFpos fpos, u32 *len)
{
  i32 recLen = 0;
  if (fpos < 0 || fseeko(f, (off_t)fpos, SEEK_SET) != 0) return MV_ERR_SEEK;
  if (ReadDbRecLength(f, &recLen) != MV_OK || recLen <= 0) return MV_ERR_READ;
  if (SkipDbRecMetadata(f) != MV_OK) return MV_ERR_READ;
  int c;
  while ((c = getc(f)) != 0) {
    if (c == EOF) return MV_ERR_EOF;
  }
  uc b[4];
  if (fread(b, 1, 4, f) != 4) return MV_ERR_READ;
  *len = GetU32BE(b);
  return MV_OK;
}

/* A record file that does not hold the record its index names is damaged:
** said once a session (pictures are looked for at every paint). */
static void
reportDamagedRecord(const char *path, const char *key, MVFpos at, const char *what)
{
  static MVBool said;
  if (said) return;
  said = 1;
  char msg[MV_PATH_BUF + 200];
  snprintf(msg, sizeof msg, "The picture database %s is damaged: the record of %s at byte %lld %s.", path, key,
           (long long)at, what);
  SorryDatabaseFileError(msg);
}

/* The record file open at the body of name + ext, or null. */
static FILE *
OpenBody(const char *name, const char *ext, u32 *len)
{
  MVFpos at = GetPictureDatabasePositionFromNameAndExtension(name, ext);
  if (at < 0) return nullptr;
  char path[MV_PATH_BUF] = PICDB_DB_NAME;
  FILE *f = OpenMirvakFile(BINPATH, PICDB_DB_NAME, "rb", path, sizeof path);
  if (f == nullptr) return nullptr;
  std::string key = std::string(name) + ext;
  MVStatus st = PicDbSeekBody(f, at, len);
  if (st != MV_OK) {
    reportDamagedRecord(path, key.c_str(), at, "cannot be read whole");
    fclose(f);
    return nullptr;
  }
  MVFpos body = (MVFpos)ftello(f);
  if (body < 0 || (MVFpos)*len > FileSize(f) - body) {
    reportDamagedRecord(path, key.c_str(), at, "says it holds more bytes than the file has");
    fclose(f);
    return nullptr;
  }
  return f;
}

FILE *
OpenDatabaseForPicture(const char *name, char *type, u32 *byteCount)
{
  u32 len = 0;
  FILE *f = OpenBody(name, ".jpg", &len);
  *type = 'J';
  if (f == nullptr) {
    f = OpenBody(name, ".pcc", &len);
    *type = 'P';
  }
  if (f == nullptr) *type = 0;
  if (byteCount) *byteCount = len;
  return f;
}
