/*
** ch_zinum.cpp: characters and UTF-8.
**
** All text inside Mirvak is UTF-8 and one character is handled as a ZiNum,
** its code point. This module is the one decoder and encoder every module
** uses. Decoding is strict: only the well-formed rows of the UTF-8 table
** below decode; overlong forms, surrogates and values above U+10FFFF give
** ZI_BAD with the length of the whole malformed run, so a reader that steps
** by the returned length always moves forward and never splits a run. A zero
** byte is never taken as a continuation byte, so decoding stops at the end of
** a terminated string.
**
**   lead        second   third    fourth
**   00-7F
**   C2-DF       80-BF
**   E0          A0-BF    80-BF
**   E1-EC,EE-EF 80-BF    80-BF
**   ED          80-9F    80-BF
**   F0          90-BF    80-BF    80-BF
**   F1-F3       80-BF    80-BF    80-BF
**   F4          80-8F    80-BF    80-BF
**
** Beside the codec: UTF-16 conversions (file names and window texts at the
** OS boundary), strings of code points, the character classes the
** dictionaries, renderer and editor test, the CJK range set and two tables
** (hexagram symbols, vowels with a dot below). Leans only on the memory
** module; takes no locks.
*/
#include "base/ch_zinum.h"

#include "mirvak_bytes.h"

#include <cstring>

static inline MVBool
isCont(uc c)
{
  return c >= 0x80 && c <= 0xBF;
}

/* ---- Decoding and encoding ---------------------------------------------- */

/* Length of a malformed run starting at p: the lead byte and the continuation
** bytes directly after it, at most 4 bytes in all. */
static int
badRunLength(const uc *p)
{
  int n = 1;
  while (n < 4 && isCont(p[n])) n++;
  return n;
}

ZiNum
ZiNumberLen(const char *mbc, int *lenP)
{
  const uc *p = (const uc *)mbc;
  uc c = p[0];
  ZiNum z = ZI_BAD;
  int len = 0;
  uc lo = 0x80, hi = 0xBF; /* allowed range of the second byte */

  if (c < 0x80) {
    z = c;
    len = 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    if (isCont(p[1])) {
      z = ((ZiNum)(c & 0x1F) << 6) | (p[1] & 0x3F);
      len = 2;
    }
  } else if (c >= 0xE0 && c <= 0xEF) {
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (p[1] >= lo && p[1] <= hi && isCont(p[2])) {
      z = ((ZiNum)(c & 0x0F) << 12) | ((ZiNum)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      len = 3;
    }
  } else if (c >= 0xF0 && c <= 0xF4) {
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (p[1] >= lo && p[1] <= hi && isCont(p[2]) && isCont(p[3])) {
      z = ((ZiNum)(c & 0x07) << 18) | ((ZiNum)(p[1] & 0x3F) << 12) | ((ZiNum)(p[2] & 0x3F) << 6) |
          (p[3] & 0x3F);
      len = 4;
    }
  }
  if (z == ZI_BAD) len = badRunLength(p);
  if (lenP) *lenP = len;
  return z;
}

ZiNum
ZiNumber(const char *mbc)
{
  return ZiNumberLen(mbc, nullptr);
}

ZiNum
ZiNumberAdvance(const char **mbcP)
{
  int len;
  ZiNum z = ZiNumberLen(*mbcP, &len);
  *mbcP += len;
  return z;
}

int
ZinToMBC(ZiNum zin, char *mbc)
{
  uc *p = (uc *)mbc;
  if (zin > 0x10FFFF || (zin >= 0xD800 && zin <= 0xDFFF)) zin = 0xFFFD;
  if (zin < 0x80) {
    p[0] = (uc)zin;
    return 1;
  }
  if (zin < 0x800) {
    p[0] = (uc)(0xC0 | (zin >> 6));
    p[1] = (uc)(0x80 | (zin & 0x3F));
    return 2;
  }
  if (zin >= 0x10000) {
    p[0] = (uc)(0xF0 | (zin >> 18));
    p[1] = (uc)(0x80 | ((zin >> 12) & 0x3F));
    p[2] = (uc)(0x80 | ((zin >> 6) & 0x3F));
    p[3] = (uc)(0x80 | (zin & 0x3F));
    return 4;
  }
  p[0] = (uc)(0xE0 | (zin >> 12));
  p[1] = (uc)(0x80 | ((zin >> 6) & 0x3F));
  p[2] = (uc)(0x80 | (zin & 0x3F));
  return 3;
}

int
ZinToMBCZero(ZiNum zin, char *mbc)
{
  int n = ZinToMBC(zin, mbc);
  mbc[n] = 0;
  return n;
}

int
MBCLenWouldBe(ZiNum zin)
{
  if (zin < 0x80) return 1;
  if (zin < 0x800) return 2;
  if (zin >= 0x10000 && zin <= 0x10FFFF) return 4;
  return 3;
}

int
MBCLenFromFirstByte(uc c)
{
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF7) return 4;
  return 1;
}

int
MBCLen(const char *mbc)
{
  return MBCLenFromFirstByte((uc)mbc[0]);
}

ZiNum
PreviousZin(const char *s, size_t origOfs, int *lenP)
{
  const uc *p = (const uc *)s;
  ZiNum z = ZI_NONE;
  int len = 0;
  size_t start = origOfs, k;

  /* the nearest of the (at most) four bytes before origOfs that is no
  ** continuation byte */
  for (k = 1; k <= 4 && k <= origOfs; k++) {
    if (!isCont(p[origOfs - k])) {
      start = origOfs - k;
      break;
    }
  }
  if (start != origOfs) {
    int dist = (int)(origOfs - start);
    z = ZiNumberLen(s + start, &len);
    if (len < dist) {
      /* the sequence at start is followed by stray continuation bytes: those
      ** are the malformed character just before origOfs */
      z = ZI_BAD;
      len = dist - len;
    } else if (len > dist) {
      /* origOfs lies inside a sequence: report the bytes up to it as bad */
      z = ZI_BAD;
      len = dist;
    }
  }
  if (lenP) *lenP = len;
  return z;
}

size_t
LegalizeUTF8Position(const char *s, size_t pos, int inc)
{
  while (pos != 0 && isCont((uc)s[pos])) pos += inc;
  return pos;
}

size_t
LegalizeUTF8Termination(char *s, size_t len)
{
  const uc *p = (const uc *)s;
  size_t i = len;

  if (len == 0) return 0;
  while (i > 0 && isCont(p[i - 1])) i--;
  if (i == 0) { /* nothing but continuation bytes */
    s[0] = 0;
    return 0;
  }
  i--; /* the lead byte */
  if ((size_t)MBCLenFromFirstByte(p[i]) == len - i) return len;
  s[i] = 0;
  return i;
}

/* ---- UTF-16 ------------------------------------------------------------- */

ZiNum
CombineSurrogates(u16 hi, u16 low)
{
  return (ZiNum)hi * 0x400 + low - 0x35FDC00;
}

u16
HighSurrogate(ZiNum zin)
{
  return (u16)(0xD800 + ((zin - 0x10000) >> 10));
}

u16
LowSurrogate(ZiNum zin)
{
  return (u16)(0xDC00 + (zin & 0x3FF));
}

int
StringCopyUTF16FromUTF8(u16 *to, const char *from, size_t toSize)
{
  size_t n = 0;
  int result = 0;

  if (to == nullptr || from == nullptr || toSize == 0) return -1;
  while (*from) {
    int len;
    ZiNum z = ZiNumberLen(from, &len);
    size_t need = z == ZI_BAD ? 0 : z >= 0x10000 ? 2 : 1;
    if (n + need + 1 > toSize) {
      result = -1;
      break;
    }
    if (need == 1) {
      to[n++] = (u16)z;
    } else if (need == 2) {
      to[n++] = HighSurrogate(z);
      to[n++] = LowSurrogate(z);
    }
    from += len;
  }
  to[n] = 0;
  return result < 0 ? -1 : (int)n;
}

/* Converts len16 units (stopping at a zero unit when stopAtZero) into to. */
static int
utf8FromUTF16(char *to, size_t toSize, const u16 *from, size_t len16, MVBool stopAtZero)
{
  size_t n = 0, i = 0;
  int result = 0;

  if (to == nullptr || from == nullptr || toSize == 0) return -1;
  while (i < len16 && !(stopAtZero && from[i] == 0)) {
    ZiNum z = from[i];
    size_t used = 1;
    if (z >= 0xDC00 && z <= 0xDFFF) {
      result = -1; /* a low surrogate with no high one before it */
      break;
    }
    if (z >= 0xD800 && z <= 0xDBFF) {
      if (i + 1 >= len16 || from[i + 1] < 0xDC00 || from[i + 1] > 0xDFFF) {
        result = -1; /* unpaired high surrogate */
        break;
      }
      z = CombineSurrogates((u16)z, from[i + 1]);
      used = 2;
    }
    size_t need = (size_t)MBCLenWouldBe(z);
    if (n + need + 1 > toSize) {
      result = -1;
      break;
    }
    n += (size_t)ZinToMBC(z, to + n);
    i += used;
  }
  to[n] = 0;
  return result < 0 ? -1 : (int)n;
}

int
StringCopyUTF8FromUTF16(char *to, const u16 *from, size_t toSize)
{
  return utf8FromUTF16(to, toSize, from, SIZE_MAX, 1);
}

int
CopyUTF8StringFromUTF16Array(char *to, size_t toSize, const u16 *from, size_t len16)
{
  return utf8FromUTF16(to, toSize, from, len16, 0);
}

size_t
StringLengthWouldBeUTF16FromUTF8(const char *from)
{
  size_t n = 0;
  while (*from) {
    ZiNum z = ZiNumberAdvance(&from);
    if (z != ZI_BAD) n += z >= 0x10000 ? 2 : 1;
  }
  return n;
}

static size_t
utf8LengthFromUTF16(const u16 *from, size_t len16, MVBool stopAtZero)
{
  size_t n = 0, i = 0;
  while (i < len16 && !(stopAtZero && from[i] == 0)) {
    ZiNum z = from[i++];
    if (z >= 0xDC00 && z <= 0xDFFF) break;
    if (z >= 0xD800 && z <= 0xDBFF) {
      if (i >= len16 || from[i] < 0xDC00 || from[i] > 0xDFFF) break;
      z = CombineSurrogates((u16)z, from[i++]);
    }
    n += (size_t)MBCLenWouldBe(z);
  }
  return n;
}

size_t
StringLengthWouldBeUTF8FromUTF16(const u16 *from)
{
  return utf8LengthFromUTF16(from, SIZE_MAX, 1);
}

size_t
StringLengthWouldBeUTF8FromUTF16Array(const u16 *from, size_t len16)
{
  return utf8LengthFromUTF16(from, len16, 0);
}

ZiNum
ZiNumberUTF16(const uc *p, size_t n, MVBool big, int *lenP)
{
  if (n < 2) {
    *lenP = 1;
    return ZI_BAD;
  }
  *lenP = 2;
  u16 u = big ? GetU16BE(p) : GetU16LE(p);
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u >= 0xDC00 || n < 4) return ZI_BAD;
  u16 lo = big ? GetU16BE(p + 2) : GetU16LE(p + 2);
  if (lo < 0xDC00 || lo > 0xDFFF) return ZI_BAD;
  *lenP = 4;
  return CombineSurrogates(u, lo);
}

size_t
UTF8FromTextBytes(char *to, const uc *from, size_t len, size_t *badP)
{
  size_t i = 0, n = 0, bad = 0;
  MVBool big = len >= 2 && from[0] == 0xFE && from[1] == 0xFF;
  MVBool little = len >= 2 && from[0] == 0xFF && from[1] == 0xFE;

  if (big || little) {
    for (i = 2; i < len;) {
      int used;
      ZiNum z = ZiNumberUTF16(from + i, len - i, big, &used);
      if (z == ZI_BAD) bad++;
      n += (size_t)ZinToMBC(z, to + n); /* ZI_BAD is written as U+FFFD */
      i += (size_t)used;
    }
  } else {
    if (len >= 3 && from[0] == 0xEF && from[1] == 0xBB && from[2] == 0xBF) i = 3;
    n = len - i;
    if (n > 0) memcpy(to, from + i, n);
  }
  to[n] = 0;
  if (badP) *badP = bad;
  return n;
}

/* ---- Strings of code points --------------------------------------------- */

size_t
ZinStringLength(const ZiNum *s)
{
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

void
ZinStringCopy(ZiNum *to, const ZiNum *from)
{
  while ((*to++ = *from++) != 0) {}
}

ZiNum *
StringZin(const ZiNum *s, ZiNum zin)
{
  for (; *s; s++)
    if (*s == zin) return (ZiNum *)s;
  return nullptr;
}

int
ZinStringCompare(const ZiNum *a, const ZiNum *b)
{
  for (;; a++, b++) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

MVBool
AppendUniqueZin(ZiNum *array, size_t maxCount, size_t count, ZiNum z)
{
  if (count >= maxCount) return 0;
  for (size_t k = 0; k < count; k++)
    if (array[k] == z) return 0;
  array[count] = z;
  return 1;
}

int
StringCopyZinFromMBC(ZiNum *to, const char *from, size_t toSize)
{
  size_t n = 0;

  if (to == nullptr || from == nullptr || toSize == 0) return -1;
  while (*from) {
    if (n + 1 >= toSize) {
      to[n] = 0;
      return -1;
    }
    to[n++] = ZiNumberAdvance(&from);
  }
  to[n] = 0;
  return (int)n;
}

int
StringCopyMBCFromZin(char *to, const ZiNum *from, size_t toSize)
{
  size_t n = 0;

  if (to == nullptr || from == nullptr || toSize == 0) return -1;
  for (; *from; from++) {
    if (n + (size_t)MBCLenWouldBe(*from) + 1 > toSize) {
      to[n] = 0;
      return -1;
    }
    n += (size_t)ZinToMBC(*from, to + n);
  }
  to[n] = 0;
  return (int)n;
}

/* Counted with the strict decoder, so that the figure is exactly what
** StringCopyZinFromMBC produces; counting by lead bytes alone would undercount
** a truncated sequence followed by ASCII. */
size_t
ZinStringLengthIfCopiedFromMBC(const char *from)
{
  size_t n = 0;
  while (*from) {
    ZiNumberAdvance(&from);
    n++;
  }
  return n;
}

size_t
MBCStringLengthIfCopiedFromZin(const ZiNum *from)
{
  size_t n = 0;
  for (; *from; from++) n += (size_t)MBCLenWouldBe(*from);
  return n;
}

/* ---- Character classes -------------------------------------------------- */

static inline MVBool
in(ZiNum z, ZiNum lo, ZiNum hi)
{
  return z >= lo && z <= hi;
}

MVBool
ZinIsLegal(ZiNum zin)
{
  return zin >= 1 && zin <= 0x10FFFF && !in(zin, 0xD800, 0xDFFF);
}

MVBool
ZinIsNoncharacter(ZiNum zin)
{
  if (in(zin, 0xFDD0, 0xFDEF)) return 1;
  return zin >= 0xFDD0 && (zin & 0xFFFE) == 0xFFFE;
}

MVBool
ZinIsPUA(ZiNum zin)
{
  return in(zin, 0xE000, 0xF8FF) || in(zin, 0xF0000, 0xFFFFD) || in(zin, 0x100000, 0x10FFFD);
}

MVBool
ZinIsPUACJK(ZiNum zin)
{
  /* plane 15 holds variant numbers (VarSel), and three BMP code points are
  ** used for symbols that are not characters */
  if (zin == 0xEFFF || zin == 0xE091 || zin == 0xECCC || in(zin, 0xF0000, 0xFFFFD)) return 0;
  return ZinIsPUA(zin);
}

MVBool
ZinIsPUABMPCJK(ZiNum zin)
{
  return zin < 0x10000 && ZinIsPUACJK(zin);
}

MVBool
ZinIsNotReallyCJKBMPCompat(ZiNum zin)
{
  switch (zin) {
  case 0xFA0E: case 0xFA0F: case 0xFA11: case 0xFA13: case 0xFA14: case 0xFA1F:
  case 0xFA21: case 0xFA23: case 0xFA24: case 0xFA27: case 0xFA28: case 0xFA29:
    return 1;
  default:
    return 0;
  }
}

MVBool
ZinIsCJK(ZiNum zin)
{
  if (zin < 0x2E80) return 0;
  return in(zin, 0x4E00, 0x9FFF) || in(zin, 0x3400, 0x4DB5) || in(zin, 0x20000, 0x2CEA1) ||
         ZinIsPUACJK(zin) || ZinIsNotReallyCJKBMPCompat(zin) || in(zin, 0x2E80, 0x2FDF) ||
         in(zin, 0x3021, 0x3029) || in(zin, 0x3038, 0x303B) || in(zin, 0x31C0, 0x31EF) ||
         zin == 0x3005 || zin == 0x3007;
}

MVBool
ZinIsCJKCompat(ZiNum zin)
{
  if (zin < 0x100) return 0;
  return (in(zin, 0xF900, 0xFA2D) && !ZinIsNotReallyCJKBMPCompat(zin)) || in(zin, 0xFA2E, 0xFA6D) ||
         in(zin, 0xFA70, 0xFAD9) || in(zin, 0x2F800, 0x2FA1D);
}

MVBool
ZinCanUseSongStyle(ZiNum zin)
{
  if (zin < 0x100) return 0;
  return in(zin, 0x4E00, 0x9FFF) || in(zin, 0x3400, 0x4DB5) || in(zin, 0x20000, 0x2CEA1) ||
         ZinIsPUABMPCJK(zin) || ZinIsNotReallyCJKBMPCompat(zin) || in(zin, 0x2E80, 0x2FDF) ||
         in(zin, 0x31C0, 0x31EF) || ZinIsCJKCompat(zin) || zin == 0x3001 || zin == 0x3005 ||
         zin == 0x3007 || in(zin, 0x3021, 0x3029) || in(zin, 0x3038, 0x303B);
}

MVBool
ZinRequiresOutlineZdlRendering(ZiNum zin)
{
  switch (zin) {
  case 0x2022: case 0x2024: case 0x2026: case 0x2027: case 0x25CF: case 0x3001: case 0x3002:
    return 1;
  default:
    return in(zin, 0x3190, 0x319F) || in(zin, 0x337B, 0x337F) || in(zin, 0x2800, 0x28FF);
  }
}

MVBool
ZinIsWhiteSpace(ZiNum zin)
{
  return zin == 0x09 || zin == 0x0A || zin == 0x20 || zin == 0x3000;
}

MVBool
ZinIsSpace(ZiNum zin)
{
  return ZinIsWhiteSpace(zin) || zin == 0xA0;
}

MVBool
ZinIsDiacritic(ZiNum zin)
{
  return in(zin, 0x300, 0x304) || in(zin, 0x306, 0x308) || zin == 0x30A || zin == 0x30C ||
         zin == 0x311 || zin == 0x31E || zin == 0x320 || in(zin, 0x323, 0x325) || zin == 0x32F ||
         zin == 0x331;
}

MVBool
DiacriticIsTop(ZiNum zin)
{
  return zin == 0x2C7 || in(zin, 0x2C9, 0x2CB) || zin == 0x2D8 || in(zin, 0x300, 0x304) ||
         in(zin, 0x306, 0x308) || zin == 0x30A || zin == 0x30C || zin == 0x311;
}

/* ---- The CJK range set -------------------------------------------------- */

static const ZiNum cjkRanges[][2] = {
    {0x4E00, 0x9FFF},   {0x3400, 0x4DB5},   {0x20000, 0x2A6D6}, {0x2A700, 0x2B734},
    {0x2B740, 0x2B81D}, {0x2B820, 0x2CEA1}, {0xE000, 0xF8FF},   {0xFA0E, 0xFA0F},
    {0xFA11, 0xFA11},   {0xFA13, 0xFA14},   {0xFA1F, 0xFA1F},   {0xFA21, 0xFA21},
    {0xFA23, 0xFA24},   {0xFA27, 0xFA29},
};

void
InitCJKZinRangeSet(ZinRangeSet *zr)
{
  int n = (int)(sizeof cjkRanges / sizeof cjkRanges[0]);
  memset(zr, 0, sizeof *zr);
  for (int k = 0; k < n; k++) {
    zr->A[k] = cjkRanges[k][0];
    zr->Z[k] = cjkRanges[k][1];
    zr->zinCount += cjkRanges[k][1] - cjkRanges[k][0] + 1;
  }
  zr->n = n;
  zr->i = 0;
  zr->z = zr->A[0];
}

ZiNum
ZinRangeSetNext(ZinRangeSet *zr)
{
  ZiNum z = ZI_NONE;
  if (zr->i >= 0 && zr->i < zr->n && zr->i < ZIN_RANGE_MAX) {
    z = zr->z;
    if (zr->z < zr->Z[zr->i]) {
      zr->z++;
    } else if (++zr->i < zr->n) {
      zr->z = zr->A[zr->i];
    }
  }
  return z;
}

ZiNum
NextZinCharacter(ZiNum zin)
{
  if (zin >= 0xD7FF && zin <= 0xDFFE) return 0xE000;
  if (zin >= 0x10FFFF) return 0x110000;
  do {
    zin++;
  } while (zin <= 0x10FFFF && ZinIsNoncharacter(zin));
  return zin > 0x10FFFF ? 0x110000 : zin;
}

/* ---- In-place text operations and tables -------------------------------- */

char *
MaskUTF8PUACharacters(char *s)
{
  const char *r = s;
  char *w = s;
  while (*r) {
    int len;
    ZiNum z = ZiNumberLen(r, &len);
    if (ZinIsPUA(z)) {
      /* a private-use character takes 3 or 4 bytes, so "..." never outruns
      ** the reader */
      memcpy(w, "...", 3);
      w += 3;
    } else {
      memmove(w, r, (size_t)len);
      w += len;
    }
    r += len;
  }
  *w = 0;
  return s;
}

char *
MBCStringRemoveWhiteSpace(char *s)
{
  const char *r = s;
  char *w = s;
  while (*r) {
    int len;
    ZiNum z = ZiNumberLen(r, &len);
    if (!ZinIsWhiteSpace(z)) {
      memmove(w, r, (size_t)len);
      w += len;
    }
    r += len;
  }
  *w = 0;
  return s;
}

ZiNum
ConvertCombiningToSpacingDiacritic(ZiNum zin)
{
  switch (zin) {
  case 0x300: return 0x2CB;
  case 0x301: return 0x2CA;
  case 0x302: return 0x5E;
  case 0x303: return 0x7E;
  case 0x304: return 0x2C9;
  case 0x306: return 0x2D8;
  case 0x307: return 0x2D9;
  case 0x308: return 0xA8;
  case 0x30A: return 0x2DA;
  case 0x30C: return 0x2C7;
  case 0x31E: return 0x2D5;
  case 0x324: return 0xA8;
  case 0x325: return 0x2F3;
  case 0x331: return 0x2CD;
  default: return zin;
  }
}

/* Upper-case vowels and their dotted forms; the lower-case form is one more. */
static const ZiNum dotBelow[][2] = {
    {'A', 0x1EA0}, {'E', 0x1EB8}, {'I', 0x1ECA}, {'O', 0x1ECC}, {'U', 0x1EE4},
};

ZiNum
AddDotBelowVowel(ZiNum zin)
{
  for (auto &d : dotBelow) {
    if (zin == d[0]) return d[1];
    if (zin == d[0] + 0x20) return d[1] + 1;
  }
  return ZI_NONE;
}

ZiNum
VowelWithDotBelow(ZiNum zin)
{
  for (auto &d : dotBelow) {
    if (zin == d[1]) return d[0];
    if (zin == d[1] + 1) return d[0] + 0x20;
  }
  return ZI_NONE;
}

/* Old private-use hexagram codes (U+F000 + T[k]) of the hexagram symbol
** U+4DC0 + k; a permutation of 0..63. */
static const uc hexagramOld[64] = {
    0,  63, 29, 46, 5,  40, 47, 61, 4,  8,  7,  56, 16, 2,  55, 59, 25, 38, 15, 60, 26, 22,
    62, 31, 24, 6,  30, 33, 45, 18, 49, 35, 48, 3,  58, 23, 20, 10, 53, 43, 14, 28, 1,  32,
    57, 39, 41, 37, 17, 34, 27, 54, 52, 11, 19, 50, 36, 9,  44, 13, 12, 51, 21, 42,
};

ZiNum
OldHexagramFromNew(ZiNum zin)
{
  if (!in(zin, 0x4DC0, 0x4DFF)) return zin;
  return 0xF000 + hexagramOld[zin & 0x3F];
}

ZiNum
NewHexagramFromOld(ZiNum oldZin)
{
  for (ZiNum k = 0; k < 64; k++)
    if (0xF000 + (ZiNum)hexagramOld[k] == oldZin) return 0x4DC0 + k;
  return oldZin;
}

/* ---- Superscript digits ---------------------------------------------------- */

static const ZiNum superscriptDigits[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                            0x2075, 0x2076, 0x2077, 0x2078, 0x2079};

ZiNum
ConvertDigitToSuperscript(ZiNum zin)
{
  return zin >= '0' && zin <= '9' ? superscriptDigits[zin - '0'] : zin;
}

ZiNum
SuperscriptToDigit(ZiNum zin)
{
  for (int i = 0; i < 10; i++)
    if (superscriptDigits[i] == zin) return (ZiNum)('0' + i);
  return ZI_NONE;
}
