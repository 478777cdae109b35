/*
** ch_picdesc.cpp: the picture description window (UU_PICDESC).
**
** A picture's description is a record of the picture database (draw/
** ch_picdb) named after the picture with ".txt". It is read into the
** window's document through the codecs, so it arrives as UTF-8 with line
** feeds whichever encoding it was stored in. The record is outside input:
** its length is checked against the file before it is trusted.
*/
#include "dict/ch_picdesc.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/ch_path.h"
#include "dict/ch_dict.h"
#include "draw/ch_pic.h"
#include "draw/ch_picdb.h"
#include "shell/ch_show.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"

MVStatus
ReadPictureDescription(const char *name, Wenjian *w)
{
  u32 len = 0;
  MVFpos at = GetPictureDatabasePositionFromNameAndExtension(name, ".txt");
  if (at < 0) return MV_ERR_FPOS;
  FILE *f = OpenMirvakFile(BINPATH, PICDB_DB_NAME, "rb", nullptr, 0);
  if (f == nullptr) return MV_ERR_FNF;
  MVStatus st = PicDbSeekBody(f, at, &len);
  if (st != MV_OK) {
    fclose(f);
    return st;
  }
  MirvakFileFormat ff = FF_UTF8;
  off_t start = ftello(f);
  int c0 = getc(f), c1 = c0 == EOF ? EOF : getc(f);
  if (len >= 1 && c0 == 0xFE && (len < 2 || c1 == 0xFF)) {
    /* UTF-16 big-endian after the mark; a mark without room is damage,
    ** never read with a length that wrapped */
    if (len < 2) st = MV_NOT_OK;
    ff = FF_UNI_BIG;
    start += 2;
    len -= 2;
  }
  if (st == MV_OK && fseeko(f, start, SEEK_SET) != 0) st = MV_ERR_SEEK;
  if (st == MV_OK && len > 0) {
    MVFpos stop = (MVFpos)start + len;
    FFReadStatus r = FFRead(w, f, ff, INT32_MAX, stop, nullptr, 1);
    if (r == FFREAD_ERROR || r == FFREAD_CANCEL || ftello(f) < stop) st = MV_ERR_READ;
  }
  fclose(f);
  return st;
}

/* The title "Picture Description NAME", the name cut to 100 bytes at a
** character boundary. */
static void
SetDescriptionTitle(Wenjian *w, const char *name)
{
  size_t n = strlen(name);
  if (n > 100) {
    n = 100;
    while (n > 0 && ((uc)name[n] & 0xC0) == 0x80) n--;
  }
  char title[140];
  snprintf(title, sizeof title, "Picture Description %.*s", (int)n, name);
  WjSetTitle(w, title);
}

MVStatus
DoUsePictureDescription(Wenjian *w)
{
  UUsage *u = WjUse(w);
  const char *tag = u ? UUArg(u, 1) : nullptr;
  if (tag == nullptr || *tag == 0) return MV_ERR_PARAM;
  char name[PICDB_KEY_MAX + 1];
  MVStatus st = GetPictureName(name, sizeof name, tag);
  if (st != MV_OK) return st;
  SetDescriptionTitle(w, name);
  UUFull(u, MV_SET_TRUE);
  uc key[PICDB_KEY_MAX + 1];
  size_t len = MakePictureDatabaseKey(name, ".txt", key);
  if (len == 0 || UUKey(u) == nullptr) return MV_NOT_OK;
  memcpy(UUKey(u), key, len);
  UUSetKeyLength(u, (MVTreeKeyLen)len);
  MVFpos at = GetPictureDatabasePosition(key, len);
  if (at < 0) return MV_ERR_FPOS;
  UUSetFilePos(u, at);
  ShowTitlebar(w);
  return ReadPictureDescription(name, w);
}
