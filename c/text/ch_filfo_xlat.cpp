/*
** ch_filfo_xlat.cpp: the text codecs. Bytes of a file or of a byte string in
** memory, in any text format, become code points; documents are written
** back out in any text format.
**
** Four faces: a character reader over an open file (opening, search and the
** data-file readers of the system read their files line by line with it), a
** whole-file reader into a document (FFRead; a long file's rest is read as a
** long job behind "Reading..."), a reader over a byte string (the clipboard
** and the RTF reader) and the document writer used by saving.
**
** Every reader is one decoder, DecodeOne, over a byte source: the file
** itself (getc, one byte of push-back, or one UTF-16 unit by seeking back),
** a buffer refilled from the file (FFRead, which puts the file back at the
** exact position it consumed), or a terminated string. Bytes from outside
** never stop a read: each bad sequence becomes one FF_ILLEGAL, which the
** callers turn into U+FFFD and count; in UTF-8 and UTF-16, what broke a
** sequence is read again as the start of the next character. Characters a format cannot carry are written as "[U+XXXX]", which
** FFGetRAMXlatToUnicode reads back (legal scalar values only).
*/
#include "text/ch_filfo_int.h"

#include "mirvak_bytes.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "text/ch_above.h"
#include "text/ch_job.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#include <algorithm>
#include <cstring>

MVBool ffHzMode;

void FFResetHZ(void) { ffHzMode = 0; }
MVBool FFHZState(void) { return ffHzMode; }
void FFSetHZState(MVBool inHZ) { ffHzMode = inHZ ? 1 : 0; }

/* ---- Single-byte tables ------------------------------------------------------- */

/* Windows-1252 for bytes 0x80-0x9F; its five unassigned bytes read as
** themselves. */
static const u16 win1252_809F[32] = {
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
  0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/* Mac OS Roman, bytes 0x80-0xFF, with U+20AC at 0xDB and U+F8FF at 0xF0. */
static const u16 macRoman[128] = {
  0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
  0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
  0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
  0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
  0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
  0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
  0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
  0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
  0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
  0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
  0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

static int
ByteFromTable(const u16 *table, int n, ZiNum zin)
{
  for (int i = 0; i < n; i++)
    if (table[i] == zin) return i;
  return -1;
}

/* The Mac OS Roman byte of a BMP character, 0 when it has none. */
static uc
MacRomanByte(ZiNum zin)
{
  static uc reverse[0x10000];
  static MVBool built;
  if (!built) {
    for (int i = 0; i < 128; i++) reverse[macRoman[i]] = (uc)(0x80 + i);
    built = 1;
  }
  return zin <= 0xFFFF ? reverse[zin] : 0;
}

/* ---- Byte sources ----------------------------------------------------------------- */

/* The open file itself: every byte read moves the file. */
struct FileSrc {
  FILE *f;
  int get() { return getc(f); }
  void unget(int c) { if (c >= 0) ungetc(c, f); }
  void unget2() { fseeko(f, -2, SEEK_CUR); } /* the last two bytes got */
};

/* A terminated string: the terminator is the end and is never passed. */
struct StrSrc {
  const uc *p;
  int get() { return *p ? *p++ : -1; }
  void unget(int c) { if (c >= 0) p--; }
  void unget2() { p -= 2; }
};

/* A buffer refilled from the file; pos() is the file position of the next
** byte, so the file can be put back exactly where the reading stopped. */
struct BufSrc {
  FILE *f;
  uc *buf;
  size_t cap, at, len;
  MVFpos base; /* file position of buf[0] */
  MVBool eof;
  int get()
  {
    if (at < len) return buf[at++];
    return Refill() ? buf[at++] : -1;
  }
  void unget(int c) { if (c >= 0) at--; }
  void unget2() { at -= 2; }
  MVFpos pos() const { return base + (MVFpos)at; }
  MVBool Refill()
  {
    if (eof) return 0;
    /* keep the last two bytes so that one UTF-16 unit can always be pushed
    ** back */
    size_t keep = len < 2 ? len : 2;
    memmove(buf, buf + len - keep, keep);
    base += (MVFpos)(len - keep);
    size_t n = fread(buf + keep, 1, cap - keep, f);
    len = keep + n;
    at = keep;
    if (n == 0) eof = 1;
    return n > 0;
  }
};

/* ---- Decoding one character --------------------------------------------------------- */

static inline MVBool IsCont(int c) { return (c & 0xC0) == 0x80; }

/* A UTF-8 character, strict. After a bad sequence the reading resumes just
** after its first byte, skipping at most three following continuation bytes,
** so that one bad sequence gives one FF_ILLEGAL. */
template <class S>
static int32_t
DecodeUTF8(S &s, int c)
{
  int len = MBCLenFromFirstByte((uc)c);
  char seq[5] = {(char)c, 0, 0, 0, 0};
  int got = 1, d = -1;
  while (got < len && (d = s.get()) >= 0 && IsCont(d)) seq[got++] = (char)d;
  if (got == len && len > 1) {
    int n;
    ZiNum z = ZiNumberLen(seq, &n);
    if (z != ZI_BAD && n == len && ZinIsLegal(z)) return z == 0x2028 || z == 0x2029 ? 0x0A : (int32_t)z;
  } else if (d >= 0 && !IsCont(d)) {
    s.unget(d); /* the byte that broke the sequence starts the next one */
    return FF_ILLEGAL;
  }
  while (got < 4 && (d = s.get()) >= 0 && IsCont(d)) got++;
  if (d >= 0 && !IsCont(d)) s.unget(d);
  return FF_ILLEGAL;
}

/* The UTF-16 unit of the two bytes a and b, as read in that order. */
static inline u32
Utf16Unit(int a, int b, MVBool big)
{
  const uc two[2] = {(uc)a, (uc)b};
  return big ? GetU16BE(two) : GetU16LE(two);
}

template <class S>
static int32_t
DecodeUTF16(S &s, MVBool big)
{
  for (;;) {
    int a = s.get();
    if (a < 0) return FF_EOF;
    int b = s.get();
    if (b < 0) return FF_ILLEGAL; /* an odd last byte is a violation, not silence */
    u32 u = Utf16Unit(a, b, big);
    if (u == 0xFEFF) continue;
    if (u >= 0xD800 && u <= 0xDBFF) {
      /* a lone high surrogate is one violation; what follows it is read on
      ** its own, as the byte that breaks a UTF-8 sequence is */
      int c = s.get(), d = c < 0 ? -1 : s.get();
      if (d < 0) {
        s.unget(c);
        return FF_ILLEGAL;
      }
      u32 lo = Utf16Unit(c, d, big);
      if (lo < 0xDC00 || lo > 0xDFFF) {
        s.unget2();
        return FF_ILLEGAL;
      }
      return (int32_t)CombineSurrogates((u16)u, (u16)lo);
    }
    if (u == 0x2028 || u == 0x2029) return 0x0A;
    return ZinIsLegal(u) ? (int32_t)u : FF_ILLEGAL;
  }
}

/* HZ reads bytes with CR and CR LF turned into LF. */
template <class S>
static int
HZByte(S &s)
{
  int c = s.get();
  if (c == 0x0D) {
    int d = s.get();
    if (d != 0x0A) s.unget(d);
    return 0x0A;
  }
  return c;
}

template <class S>
static int32_t
DecodeHZ(S &s)
{
  for (;;) {
    int c = HZByte(s);
    if (c < 0) return FF_EOF;
    if (!ffHzMode) {
      if (c != '~') return c < 0x80 ? c : FF_ILLEGAL;
      int d = HZByte(s);
      if (d == '{') {
        ffHzMode = 1;
        continue;
      }
      if (d == '~') return '~';
      if (d == 0x0A) continue;
      return d < 0 ? FF_EOF : FF_ILLEGAL;
    }
    if (c == 0x0A) {
      ffHzMode = 0;
      return 0x0A;
    }
    if (c < 0x80 && c != '~' && (c < 0x21 || c > 0x77)) return c;
    int d = HZByte(s);
    if (d < 0) {
      ffHzMode = 0;
      return FF_EOF;
    }
    if (c == '~') {
      if (d == '}') ffHzMode = 0;
      continue;
    }
    c &= 0x7F;
    d &= 0x7F;
    if (c >= 0x21 && c <= 0x77 && d >= 0x21 && d <= 0x7E) return GBToUnicode(c + 0x80, d + 0x80);
    ffHzMode = 0;
    return FF_ILLEGAL;
  }
}

/* The next character by format, before the CR and NUL rules. */
template <class S>
static int32_t
DecodeOne(S &s, MirvakFileFormat ff)
{
  int c;
  switch (ff) {
  case FF_UNI_BIG:
  case FF_UNI_LIT:
    return DecodeUTF16(s, ff == FF_UNI_BIG);
  case FF_HZ:
    return DecodeHZ(s);
  default:
    break;
  }
  if ((c = s.get()) < 0) return FF_EOF;
  if (c < 0x80) return c;
  switch (ff) {
  case FF_BIG5: {
    int t = s.get();
    return t < 0 ? FF_EOF : Big5ToUnicode(c, t);
  }
  case FF_GB: {
    int t = s.get();
    if (t < 0) return FF_ILLEGAL;
    if (t >= '0' && t <= '9') {
      uc four[4] = {(uc)c, (uc)t, 0, 0};
      int x = s.get(), y = x < 0 ? -1 : s.get();
      if (y < 0) return FF_ILLEGAL;
      four[2] = (uc)x;
      four[3] = (uc)y;
      return GB4ToUni(four);
    }
    return GBToUnicode(c, t);
  }
  case FF_ASCII:
    return FF_ILLEGAL;
  case FF_LATIN1:
    return c <= 0x9F ? win1252_809F[c - 0x80] : c;
  case FF_MACROMAN:
    return macRoman[c - 0x80];
  default:
    return DecodeUTF8(s, c);
  }
}

/* ---- Reading from a file ---------------------------------------------------------------- */

int32_t
FFGetXlatToUnicodeAllowIllegal(FILE *file, MirvakFileFormat ff)
{
  FileSrc s = {file};
  int32_t c = DecodeOne(s, ff);
  if (c == 0) return FF_ILLEGAL;
  if (c != 0x0D) return c;
  /* a CR takes a directly following LF with it; anything else is read again */
  MVFpos at = ftello(file);
  MVBool hz = ffHzMode;
  if (DecodeOne(s, ff) != 0x0A && at >= 0) {
    fseeko(file, at, SEEK_SET);
    ffHzMode = hz;
  }
  return 0x0A;
}

int32_t
FFGetXlatToUnicode(FILE *file, MirvakFileFormat ff)
{
  int32_t c = FFGetXlatToUnicodeAllowIllegal(file, ff);
  return c == FF_ILLEGAL ? 0xFFFD : c;
}

/* Reads one line into buf (at most size - 5 bytes of it, and always a whole
** character); *nl tells whether a newline ended it. Its length, -1 at the
** end of the file when nothing was read. */
static long
ReadLineInto(char *buf, size_t size, FILE *file, MirvakFileFormat ff, MVBool *nl)
{
  size_t n = 0;
  *nl = 0;
  if (size < 6) return -1;
  int32_t c = FF_EOF;
  while (n + 5 < size && (c = FFGetXlatToUnicode(file, ff)) != FF_EOF) {
    if (c == 0x0A) {
      *nl = 1;
      break;
    }
    n += (size_t)ZinToMBC((ZiNum)c, buf + n);
  }
  buf[n] = 0;
  return n == 0 && !*nl && c == FF_EOF ? -1 : (long)n;
}

char *
FFGetLine(char *buf, size_t size, FILE *file, MirvakFileFormat ff)
{
  MVBool nl;
  return ReadLineInto(buf, size, file, ff, &nl) < 0 ? nullptr : buf;
}

size_t
FFGetLineN(char *buf, size_t size, FILE *file, MirvakFileFormat ff)
{
  MVBool nl;
  long n = ReadLineInto(buf, size > 1 ? size - 1 : size, file, ff, &nl);
  if (n < 0) return 0;
  if (nl) {
    buf[n++] = '\n';
    buf[n] = 0;
  }
  return (size_t)n;
}

/* ---- Reading from memory ------------------------------------------------------------------ */

/* "[U+" (either case of U), one to eight hex digits and "]" naming a legal
** scalar value: that value and the bytes taken; 0 when s holds no such text. */
static int
ReadUPlusText(const char *s, ZiNum *zin)
{
  if (s[0] != '[' || (s[1] != 'U' && s[1] != 'u') || s[2] != '+') return 0;
  int n = 0;
  u32 v = 0;
  while (n < 8 && IsHexDigit((uc)s[3 + n])) {
    int c = (uc)s[3 + n];
    v = v * 16 + (u32)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    n++;
  }
  if (n == 0 || s[3 + n] != ']' || !ZinIsLegal(v)) return 0;
  *zin = v;
  return n + 4;
}

/* One character of the string by format (no "[U+" text, no CR rule). */
static int32_t
FFGetRAMXUWow(const uc *s, int *lenP, MirvakFileFormat ff)
{
  *lenP = 1;
  switch (ff) {
  case FF_UTF8:
  case FF_FLASH: {
    int32_t z = (int32_t)ZiNumberLen((const char *)s, lenP);
    if ((ZiNum)z == ZI_BAD || !ZinIsLegal((ZiNum)z)) return FF_ILLEGAL;
    return z == 0x2028 || z == 0x2029 ? 0x0A : z;
  }
  case FF_UNI_BIG:
  case FF_UNI_LIT: {
    /* The string ends with a zero unit, both its bytes there. A surrogate
    ** pair makes one character and a lone surrogate reads as illegal, so
    ** that no ill-formed UTF-8 reaches a document. */
    MVBool big = ff == FF_UNI_BIG;
    ZiNum z;
    int used;
    *lenP = 0;
    /* the zero unit ends the string, so a unit after a high surrogate is always there to look at */
    while ((z = ZiNumberUTF16(s + *lenP, SIZE_MAX, big, &used)) == 0xFEFF) *lenP += used;
    if (z == 0) return 0; /* only byte-order marks before the end */
    *lenP += used;
    if (z == ZI_BAD) return FF_ILLEGAL;
    return z == 0x2028 || z == 0x2029 ? 0x0A : (int32_t)z;
  }
  case FF_GB:
    if (s[0] >= 0x80 && s[1] != 0 && s[1] <= '9') {
      if (s[2] == 0 || s[3] == 0) {
        *lenP = s[2] == 0 ? 2 : 3;
        return FF_ILLEGAL;
      }
      *lenP = 4;
      return GB4ToUni(s);
    }
    if (s[0] >= 0x80 && s[1] != 0) {
      *lenP = 2;
      return GBToUnicode(s[0], s[1]);
    }
    return s[0] < 0x80 ? s[0] : FF_ILLEGAL;
  case FF_BIG5:
  case FF_HZ:
  case FF_ASCII:
  case FF_LATIN1:
  case FF_MACROMAN: {
    StrSrc src = {s};
    int32_t z = DecodeOne(src, ff);
    *lenP = (int)(src.p - s);
    if (*lenP == 0) *lenP = 1, z = FF_ILLEGAL; /* cannot happen for a non-empty string */
    return z == FF_EOF ? FF_ILLEGAL : z;
  }
  default:
    return FF_ILLEGAL;
  }
}

int32_t
FFGetRAMXlatToUnicode(const char *str, int *lenP, MirvakFileFormat ff)
{
  const uc *s = (const uc *)str;
  ZiNum u;
  int n;
  if (*s == 0 && (!(ff == FF_UNI_BIG || ff == FF_UNI_LIT) || s[1] == 0)) {
    *lenP = 0;
    return 0;
  }
  if ((n = ReadUPlusText(str, &u)) > 0) {
    *lenP = n;
    return (int32_t)u;
  }
  int32_t z = FFGetRAMXUWow(s, &n, ff);
  *lenP = n;
  if (z == 0x0D) {
    int m;
    if (s[n] != 0 && FFGetRAMXUWow(s + n, &m, ff) == 0x0A) *lenP += m;
    return 0x0A;
  }
  return z == FF_ILLEGAL ? 0xFFFD : z;
}

/* ---- Whole-file reading ------------------------------------------------------------------- */

/* The job record of one whole-file read. */
typedef struct FFReadInfo {
  ProgressEventInfo *pei; /* the running job's shared record */
  MVBool doProgress;
  Wenjian *w;
  Twxt *t;
  FILE *file;
  MVFpos fileSize;
  MVFpos startPos;  /* where the reading began */
  MVFpos atPos;     /* file position reached so far */
  MirvakFileFormat ff;
  WjPos bytesWanted;
  WjPos bytesGotten; /* UTF-8 bytes appended so far */
  MVFpos stopFpos;   /* 0: none */
  FFBooBoo *booboo;  /* may be null */
  FFReadStatus result;
  MVBool noRoom;     /* the document store could not take the text (a full disk) */
} FFReadInfo;

#define FFREAD_CHUNK 65536
/* Cancel, and the GUI thread's turn, are looked at after this many bytes of
** the file, however they were read: a pass of a fast decoder takes up to a
** chunk, a pass of the full one a single character. */
#define FFREAD_CHECK_BYTES 65536

/* The longest run of well-formed UTF-8 from p that needs no change: no CR,
** NUL, U+2028 or U+2029. Stops before anything else. */
static size_t
CleanUTF8Run(const uc *p, size_t n)
{
  size_t i = 0;
  while (i < n) {
    uc c = p[i];
    if (c < 0x80) {
      if (c == 0x0D || c == 0) break;
      i++;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || !IsCont(p[i + 1])) break;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= n || !IsCont(p[i + 1]) || !IsCont(p[i + 2])) break;
      if (c == 0xE0 && p[i + 1] < 0xA0) break;      /* overlong */
      if (c == 0xED && p[i + 1] >= 0xA0) break;     /* surrogate */
      if (c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) break;
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (i + 3 >= n || !IsCont(p[i + 1]) || !IsCont(p[i + 2]) || !IsCont(p[i + 3])) break;
      if (c == 0xF0 && p[i + 1] < 0x90) break;
      if (c == 0xF4 && p[i + 1] >= 0x90) break;
      i += 4;
    } else break;
  }
  return i;
}

/* Decodes the UTF-16 units at p (n bytes) that need no rule of their own
** (no CR, NUL, BOM, surrogate, U+2028 or U+2029) into out, at most room
** bytes; returns the bytes taken, *made the bytes written. */
template <MVBool big>
static size_t
Utf16RunOrder(const uc *p, size_t n, char *out, size_t room, size_t *made)
{
  size_t i = 0, o = 0;
  while (i + 1 < n && o + 3 <= room) {
    u32 u = big ? GetU16BE(p + i) : GetU16LE(p + i);
    if (u < 0x80) {
      if (u == 0x0D || u == 0) break;
      out[o++] = (char)u;
    } else if (u < 0x800) {
      out[o++] = (char)(0xC0 | u >> 6);
      out[o++] = (char)(0x80 | (u & 0x3F));
    } else {
      if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFEFF || u == 0x2028 || u == 0x2029) break;
      out[o++] = (char)(0xE0 | u >> 12);
      out[o++] = (char)(0x80 | ((u >> 6) & 0x3F));
      out[o++] = (char)(0x80 | (u & 0x3F));
    }
    i += 2;
  }
  *made = o;
  return i;
}

static size_t
Utf16Run(const uc *p, size_t n, MirvakFileFormat ff, char *out, size_t room, size_t *made)
{
  return ff == FF_UNI_BIG ? Utf16RunOrder<1>(p, n, out, room, made) : Utf16RunOrder<0>(p, n, out, room, made);
}

/* Decodes bytes at p (n bytes) into out, at most room bytes, up to anything
** that needs a rule of its own (CR, NUL, a four-byte GB code, a bad pair,
** an illegal byte); returns the bytes taken, *made the bytes written. Big5
** and GB pairs, and the single-byte formats, all read by table. */
static size_t
PlainRun(const uc *p, size_t n, MirvakFileFormat ff, char *out, size_t room, size_t *made)
{
  const u16 *pairs = FFPairTable(ff);
  size_t i = 0, o = 0;
  while (i < n && o + 3 <= room) {
    uc c = p[i];
    if (c < 0x80) {
      if (c == 0x0D || c == 0) break;
      out[o++] = (char)c;
      i++;
      continue;
    }
    ZiNum z;
    int used = 1;
    if (ff == FF_LATIN1) z = c <= 0x9F ? win1252_809F[c - 0x80] : c;
    else if (ff == FF_MACROMAN) z = macRoman[c - 0x80];
    else {
      if (pairs == nullptr || i + 1 >= n) break;
      z = pairs[(c - 0x80) << 8 | p[i + 1]];
      if (z == 0) break;
      used = 2;
    }
    if (z >= 0x800) { /* Chinese, most of the time */
      out[o++] = (char)(0xE0 | z >> 12);
      out[o++] = (char)(0x80 | ((z >> 6) & 0x3F));
      out[o++] = (char)(0x80 | (z & 0x3F));
    } else o += (size_t)ZinToMBC(z, out + o);
    i += (size_t)used;
  }
  *made = o;
  return i;
}

/* Plain ASCII (no CR or NUL), and clean UTF-8, copied as they stand. */
static size_t
AsciiRun(const uc *p, size_t n, MirvakFileFormat, char *out, size_t room, size_t *made)
{
  size_t i = 0;
  n = std::min(n, room);
  while (i < n && p[i] < 0x80 && p[i] != 0x0D && p[i] != 0) i++;
  memcpy(out, p, i);
  *made = i;
  return i;
}

static size_t
Utf8Run(const uc *p, size_t n, MirvakFileFormat, char *out, size_t room, size_t *made)
{
  size_t i = CleanUTF8Run(p, std::min(n, room));
  memcpy(out, p, i);
  *made = i;
  return i;
}

/* A decoder of the common case: bytes taken from p (n of them), bytes
** written to out (at most room) into *made; 0 when the next character needs
** the full decoder. */
typedef size_t (*FastRunFn)(const uc *p, size_t n, MirvakFileFormat ff, char *out, size_t room, size_t *made);

static MVBool
FlushOut(FFReadInfo *ri, char *out, size_t *outLen)
{
  if (*outLen == 0) return 1;
  if (TwxtAppend(ri->t, out, (WjPos)*outLen) != MV_OK) {
    ri->noRoom = 1; /* said on the GUI thread when the job has ended */
    return 0;
  }
  ri->bytesGotten += (WjPos)*outLen;
  *outLen = 0;
  return 1;
}

static void
FFReadWorker(ProgressEventInfo *pei)
{
  FFReadInfo *ri = (FFReadInfo *)ProgressJobInfo(pei);
  ri->pei = pei;
  uc *in = (uc *)MirvakAlloc(FFREAD_CHUNK);
  char *out = (char *)MirvakAlloc(FFREAD_CHUNK + 16);
  if (in == nullptr || out == nullptr) {
    SorryNoMemory(3900);
    ri->result = FFREAD_ERROR;
    MirvakFreeIfNotNull(in);
    MirvakFreeIfNotNull(out);
    return;
  }
  BufSrc s = {ri->file, in, FFREAD_CHUNK, 0, 0, ri->startPos, 0};
  FastRunFn fast;
  switch (ri->ff) {
  case FF_UNI_BIG: case FF_UNI_LIT: fast = Utf16Run; break;
  case FF_BIG5: case FF_GB: case FF_LATIN1: case FF_MACROMAN: fast = PlainRun; break;
  case FF_ASCII: fast = AsciiRun; break;
  case FF_HZ: fast = nullptr; break; /* its state changes within a line */
  default: fast = Utf8Run; break;
  }
  if (ri->stopFpos != 0) fast = nullptr; /* the position is checked after each character */
  size_t outLen = 0;
  MVFpos nextCheck = s.pos() + FFREAD_CHECK_BYTES;
  TwxtSeekEnd(ri->t);
  ri->result = FFREAD_OK;
  for (;;) {
    WjPos room = ri->bytesWanted - ri->bytesGotten - (WjPos)outLen;
    if (room <= 0 || (ri->stopFpos > 0 && s.pos() >= ri->stopFpos)) break;
    if (outLen + 4 > FFREAD_CHUNK && !FlushOut(ri, out, &outLen)) {
      ri->result = FFREAD_ERROR;
      break;
    }
    if (s.pos() >= nextCheck) {
      nextCheck = s.pos() + FFREAD_CHECK_BYTES;
      ri->atPos = s.pos();
      if (GenericProgressShouldStop(pei)) {
        ri->result = FFREAD_CANCEL;
        break;
      }
    }
    if (fast && s.at < s.len) {
      size_t made, k = fast(s.buf + s.at, s.len - s.at, ri->ff, out + outLen,
                            std::min<size_t>((size_t)FFREAD_CHUNK - outLen, (size_t)room), &made);
      if (k > 0) {
        outLen += made;
        s.at += k;
        continue;
      }
    }
    int32_t c = DecodeOne(s, ri->ff);
    if (c == FF_EOF) {
      ri->result = ferror(ri->file) ? FFREAD_ERROR : FFREAD_DONE;
      break;
    }
    if (c == 0) c = FF_ILLEGAL;
    if (c == 0x0D) {
      MVFpos at = s.pos();
      size_t keepAt = s.at;
      MVBool hz = ffHzMode;
      if (DecodeOne(s, ri->ff) != 0x0A) {
        if (s.base + (MVFpos)keepAt == at) s.at = keepAt; /* still in the buffer */
        else {
          fseeko(ri->file, at, SEEK_SET); /* the look-ahead refilled: read it again */
          s.base = at;
          s.at = s.len = 0;
          s.eof = 0;
        }
        ffHzMode = hz;
      }
      c = 0x0A;
    }
    if (c == FF_ILLEGAL) {
      if (ri->booboo) ri->booboo->count++;
      c = 0xFFFD;
    }
    outLen += (size_t)ZinToMBC((ZiNum)c, out + outLen);
  }
  if (!FlushOut(ri, out, &outLen)) ri->result = FFREAD_ERROR;
  ri->atPos = s.pos();
  fseeko(ri->file, ri->atPos, SEEK_SET); /* exactly after what was consumed */
  MirvakFree(in);
  MirvakFree(out);
}

static int32_t
FFReadPercentage(ProgressEventInfo *pei)
{
  FFReadInfo *ri = (FFReadInfo *)ProgressJobInfo(pei);
  return ri->fileSize > 0 ? (int32_t)(ri->atPos * 100 / ri->fileSize) : 0;
}

static void
FFReadCancel(ProgressEventInfo *pei)
{
  ((FFReadInfo *)ProgressJobInfo(pei))->result = FFREAD_CANCEL;
}

FFReadStatus
FFRead(Wenjian *w, FILE *file, MirvakFileFormat ff, WjPos bytesWanted, MVFpos stopFpos, FFBooBoo *booboo,
       MVBool initialize)
{
  if (!MV_CHECK_READY(w, "ch_filfo") || file == nullptr) return FFREAD_ERROR;
  if (initialize) ffHzMode = 0;
  FFReadInfo ri;
  memset(&ri, 0, sizeof ri);
  ri.doProgress = !initialize;
  ri.w = w;
  ri.t = WjText(w);
  ri.file = file;
  ri.fileSize = FileSize(file);
  ri.startPos = ri.atPos = ftello(file);
  ri.ff = ff;
  ri.bytesWanted = bytesWanted < 0 ? INT32_MAX : bytesWanted;
  ri.stopFpos = stopFpos;
  ri.booboo = booboo;
  ri.result = FFREAD_OK;
  if (ri.startPos < 0) return FFREAD_ERROR;
  ShellGenericProgressWrapper(&ri, ri.doProgress, "Reading...", WjVindo(w), FFReadWorker, FFReadPercentage,
                         FFReadCancel, nullptr, nullptr);
  /* the reason beside the caller's own "cannot read": the file was fine */
  if (ri.noRoom && ri.result == FFREAD_ERROR) SorryDiskFull(3902);
  return ri.result;
}

/* ---- Writing ---------------------------------------------------------------------------------- */

int
ZinToASCII(ZiNum zin, char *buf)
{
  char tmp[16];
  int n = snprintf(tmp, sizeof tmp, "[U+%04lX]", (unsigned long)zin);
  if (buf) memcpy(buf, tmp, (size_t)n + 1);
  return n;
}

void
FFBooBooMessage(const FFBooBoo *b, MirvakFileFormat ff, char *line1, size_t size1, char *line2, size_t size2)
{
  char mbc[5], code[16];
  ZinToMBCZero(b->first, mbc);
  ZinToASCII(b->first, code);
  snprintf_safer(line1, size1, "%lu character%s could not be saved as %s.", (unsigned long)b->count,
                 Plural((long)b->count), FFDescriptionString(ff, FF_CONTEXT_MINIMAL));
  snprintf_safer(line2, size2, "First unsavable character is %s %s.", mbc, code);
}

/* An HZ pair is written only when the reader will decode it back to the
** same character: a GB2312-area code (lead 0xA1-0xF7, trail 0xA1-0xFE). */
static MVBool
HZCode(ZiNum zin, uc *two)
{
  if (!UniToGBTwoBytes(zin, two)) return 0;
  if (two[0] < 0xA1 || two[0] > 0xF7 || two[1] < 0xA1 || two[1] > 0xFE) return 0;
  return GBToUnicode(two[0], two[1]) == (int32_t)zin;
}

int
FFZinToMBC(ZiNum zin, char *buf, MirvakFileFormat ff)
{
  uc two[4];
  if (zin < 0x80) {
    buf[0] = (char)zin;
    return 1;
  }
  if (ff == FF_UTF8 || ff == FF_FLASH) return ZinToMBC(zin, buf);
  if (ff == FF_BIG5 && UniToB5TwoBytes(zin, two)) return memcpy(buf, two, 2), 2;
  if (ff == FF_GB) {
    if (UniToGBTwoBytes(zin, two)) return memcpy(buf, two, 2), 2;
    if (UniToGB4(zin, two) == MV_OK) return memcpy(buf, two, 4), 4;
  }
  return ZinToASCII(zin, buf);
}

int
FFMBCLength(ZiNum zin, MirvakFileFormat ff)
{
  uc two[2];
  if (ff == FF_GB && zin >= 0x80 && !UniToGBTwoBytes(zin, two)) return ZinToASCII(zin, nullptr);
  char buf[16];
  return FFZinToMBC(zin, buf, ff);
}

/* The writer's state: a buffer in front of the file and the counts. */
typedef struct FFWriter {
  FILE *file;
  uc buf[65536];
  size_t n;
  MVBool failed;
  MirvakFileFormat ff;
  char nlStyle;
  FFBooBoo *booboo;
  int hzCount;
} FFWriter;

static void
Put(FFWriter *o, const void *p, size_t len)
{
  if (o->n + len > sizeof o->buf) {
    if (!o->failed && fwrite(o->buf, 1, o->n, o->file) != o->n) o->failed = 1;
    o->n = 0;
    if (len > sizeof o->buf) { /* too long to buffer: straight out */
      if (!o->failed && fwrite(p, 1, len, o->file) != len) o->failed = 1;
      return;
    }
  }
  memcpy(o->buf + o->n, p, len);
  o->n += len;
}

static inline void PutByte(FFWriter *o, int c) { uc b = (uc)c; Put(o, &b, 1); }

static void
PutUnit(FFWriter *o, u32 u)
{
  uc b[2];
  if (o->ff == FF_UNI_LIT) PutU16LE(b, (u16)u);
  else PutU16BE(b, (u16)u);
  Put(o, b, 2);
}

static void
Unsavable(FFWriter *o, ZiNum zin, WjPos pos)
{
  char t[16];
  Put(o, t, (size_t)ZinToASCII(zin, t));
  if (o->booboo) {
    if (o->booboo->count++ == 0) {
      o->booboo->first = zin;
      o->booboo->pos = pos;
    }
  }
}

static void
PutNewline(FFWriter *o)
{
  char st = o->nlStyle;
  if (o->ff == FF_UNI_BIG || o->ff == FF_UNI_LIT) {
    if (st == 'm' || st == 'w') PutUnit(o, 0x0D);
    if (st == 'x' || st == 'w') PutUnit(o, 0x0A);
    if (st == '8') PutUnit(o, 0x2028);
    if (st == '9') PutUnit(o, 0x2029);
  } else if (o->ff == FF_UTF8 || o->ff == FF_FLASH) {
    if (st == 'm' || st == 'w') PutByte(o, 0x0D);
    if (st == 'x' || st == 'w') PutByte(o, 0x0A);
    if (st == '8') Put(o, "\xE2\x80\xA8", 3);
    if (st == '9') Put(o, "\xE2\x80\xA9", 3);
  } else {
    if (st != 'x') PutByte(o, 0x0D);
    if (st != 'm') PutByte(o, 0x0A);
  }
}

static void
WriteHZ(FFWriter *o, ZiNum zin, WjPos pos)
{
  uc two[2];
  if (zin < 0x80) {
    if (ffHzMode) {
      Put(o, "~}", 2);
      o->hzCount += 2;
      ffHzMode = 0;
    }
    if (zin == 0x0A) {
      o->hzCount = 0;
      PutNewline(o);
      return;
    }
    if (++o->hzCount > 75) {
      PutByte(o, '~');
      PutNewline(o);
      o->hzCount = 0;
    }
    if (zin == '~') Put(o, "~~", 2);
    else PutByte(o, (int)zin);
    return;
  }
  o->hzCount += 2;
  MVBool has = HZCode(zin, two);
  if (!has || o->hzCount > 70) {
    if (ffHzMode) {
      Put(o, "~}", 2);
      ffHzMode = 0;
    }
    if (has) {
      PutByte(o, '~');
      PutNewline(o);
      o->hzCount = 0;
    }
  }
  if (!has) {
    Unsavable(o, zin, pos);
    return;
  }
  if (!ffHzMode) {
    Put(o, "~{", 2);
    o->hzCount += 2;
    ffHzMode = 1;
  }
  PutByte(o, two[0] & 0x7F);
  PutByte(o, two[1] & 0x7F);
}

/* Writes one character (not a newline) in a narrow or UTF-16 format. */
static void
WriteZin(FFWriter *o, ZiNum zin, WjPos pos)
{
  uc b[4];
  int k;
  switch (o->ff) {
  case FF_UNI_BIG:
  case FF_UNI_LIT:
    if (zin > 0xFFFF) {
      PutUnit(o, HighSurrogate(zin));
      PutUnit(o, LowSurrogate(zin));
    } else PutUnit(o, zin);
    return;
  case FF_HZ:
    WriteHZ(o, zin, pos);
    return;
  default:
    break;
  }
  if (zin < 0x80) {
    PutByte(o, (int)zin);
    return;
  }
  switch (o->ff) {
  case FF_BIG5:
    if (UniToB5TwoBytes(zin, b)) return Put(o, b, 2);
    break;
  case FF_GB:
    if (UniToGBTwoBytes(zin, b)) return Put(o, b, 2);
    if (UniToGB4(zin, b) == MV_OK) return Put(o, b, 4);
    break;
  case FF_LATIN1:
    /* Bytes 0x80-0x9F read as Windows-1252, so a character takes the byte
    ** that reads back as itself: U+20AC is 0x80 and the five unassigned
    ** U+0081, U+008D, U+008F, U+0090, U+009D are their own bytes, while
    ** the rest of U+0080-U+009F has no byte of its own. */
    if (zin >= 0xA0 && zin <= 0xFF) return PutByte(o, (int)zin);
    if ((k = ByteFromTable(win1252_809F, 32, zin)) >= 0) return PutByte(o, 0x80 + k);
    break;
  case FF_MACROMAN:
    if ((k = MacRomanByte(zin)) != 0) return PutByte(o, k);
    break;
  default:
    break;
  }
  Unsavable(o, zin, pos);
}

/* Writes the characters of the BMP at in[i..n) straight into the buffer as
** UTF-16, up to a newline, a character that needs more, or a full buffer;
** returns where it stopped. */
template <MVBool big>
static size_t
Utf16Out(FFWriter *o, const char *in, size_t n, size_t i)
{
  uc *b = o->buf + o->n, *end = o->buf + sizeof o->buf - 1;
  while (i < n && b < end) {
    u32 c = (uc)in[i], u;
    if (c < 0x80) {
      if (c == 0x0A) break;
      u = c;
      i++;
    } else if (c >= 0xC2 && c < 0xE0 && i + 1 < n && IsCont((uc)in[i + 1])) {
      u = (c & 0x1F) << 6 | ((uc)in[i + 1] & 0x3F);
      i += 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n && IsCont((uc)in[i + 1]) && IsCont((uc)in[i + 2])) {
      u = (c & 0x0F) << 12 | (u32)((uc)in[i + 1] & 0x3F) << 6 | ((uc)in[i + 2] & 0x3F);
      if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) break;
      i += 3;
    } else break;
    if (big) PutU16BE(b, (u16)u);
    else PutU16LE(b, (u16)u);
    b += 2;
  }
  o->n = (size_t)(b - o->buf);
  return i;
}

MVStatus
FFWrite(Wenjian *w, FILE *file, MirvakFileFormat ff, FFBooBoo *booboo)
{
  return FFWriteJob(w, file, ff, booboo, nullptr, nullptr);
}

/* A stream that takes every byte and keeps none. */
static ssize_t
discardBytes(void *, const char *, size_t n)
{
  return (ssize_t)n;
}

MVStatus
FFCountUnsavable(Wenjian *w, MirvakFileFormat ff, FFBooBoo *booboo)
{
  if (booboo == nullptr) return MV_ERR_PARAM;
  memset(booboo, 0, sizeof *booboo);
  if (FFormatIsUnicode(ff) || ff == FF_FLASH) return MV_OK; /* every character fits */
  cookie_io_functions_t io = {nullptr, discardBytes, nullptr, nullptr};
  FILE *sink = fopencookie(nullptr, "wb", io);
  if (sink == nullptr) return MV_ERR_MEM_FULL;
  MVStatus st = FFWrite(w, sink, ff, booboo);
  fclose(sink);
  return st;
}

MVStatus
FFWriteJob(Wenjian *w, FILE *file, MirvakFileFormat ff, FFBooBoo *booboo, ProgressEventInfo *pei, WjPos *done)
{
  if (done) *done = 0;
  if (!MV_CHECK_READY(w, "ch_filfo") || file == nullptr) return MV_ERR_PARAM;
  if (booboo) memset(booboo, 0, sizeof *booboo);
  MVBool unicode = FFormatIsUnicode(ff) || ff == FF_FLASH;
  if (!unicode && !FFormatIsText(ff)) return MV_ERR_PARAM;
  if ((ff == FF_BIG5 && !FFBig5Available()) || ((ff == FF_GB || ff == FF_HZ) && !FFGBAvailable())) return MV_ERR_PARAM;
  FFWriter *o = (FFWriter *)MirvakAlloc(sizeof *o);
  char *in = (char *)MirvakAlloc(FFREAD_CHUNK + 8);
  if (o == nullptr || in == nullptr) {
    MirvakFreeIfNotNull(o);
    MirvakFreeIfNotNull(in);
    SorryNoMemory(3901);
    return MV_ERR_MEM_FULL;
  }
  o->file = file;
  o->ff = ff;
  o->nlStyle = GetMirvakNewlineFormat();
  o->booboo = booboo;
  if (ff == FF_HZ) ffHzMode = 0;
  Twxt *t = WjText(w);
  TwxtSeekStart(t);
  WjPos total = TwxtNBytes(t), pos = 0;
  size_t carry = 0; /* bytes of a character cut by the chunk's end */
  if (ff == FF_UNI_BIG || ff == FF_UNI_LIT) PutUnit(o, 0xFEFF);
  if ((ff == FF_UTF8 || ff == FF_FLASH) && CfgOptionUtf8BOM(MV_ASK)) {
    char head[4] = {0, 0, 0, 0};
    TwxtRead(t, head, std::min<WjPos>(3, total), 4);
    TwxtSeekStart(t);
    if (memcmp(head, "\xEF\xBB\xBF", 3) != 0) Put(o, "\xEF\xBB\xBF", 3);
  }
  MVBool canceled = 0;
  while (pos < total || carry > 0) {
    /* one chunk of the document per check: the GUI thread's turn may move
    ** the text's cursor, so the read goes on from where it was */
    if (done) *done = pos;
    if (pei != nullptr && pos > 0 && GenericProgressShouldStop(pei)) {
      canceled = 1;
      break;
    }
    if (pei != nullptr && TwxtGetPos(t) != pos && TwxtSetPos(t, pos) != MV_OK) break;
    WjPos want = std::min<WjPos>(FFREAD_CHUNK - (WjPos)carry, total - pos);
    WjPos got = want > 0 ? TwxtRead(t, in + carry, want, want + 1) : 0;
    if (got != want) break;
    pos += got;
    size_t n = carry + (size_t)got, i = 0;
    in[n] = 0;
    WjPos chunkPos = pos - (WjPos)n; /* document position of in[0] */
    while (i < n) {
      uc c = (uc)in[i];
      if (c == 0x0A) {
        if (ff == FF_HZ) WriteHZ(o, 0x0A, chunkPos + (WjPos)i);
        else PutNewline(o);
        i++;
        continue;
      }
      if (ff == FF_UTF8 || ff == FF_FLASH) {
        size_t k = i;
        while (k < n && in[k] != 0x0A) k++;
        Put(o, in + i, k - i);
        i = k;
        continue;
      }
      if (ff == FF_UNI_BIG || ff == FF_UNI_LIT) {
        size_t k = ff == FF_UNI_BIG ? Utf16Out<1>(o, in, n, i) : Utf16Out<0>(o, in, n, i);
        if (k > i) {
          i = k;
          continue;
        }
      }
      if ((ff == FF_BIG5 || ff == FF_GB) && c >= 0xE0 && c < 0xF0 && i + 2 < n && o->n + 2 <= sizeof o->buf) {
        /* the common case: a character with a two-byte code */
        ZiNum z = (ZiNum)(c & 0x0F) << 12 | (ZiNum)((uc)in[i + 1] & 0x3F) << 6 | ((uc)in[i + 2] & 0x3F);
        if (IsCont((uc)in[i + 1]) && IsCont((uc)in[i + 2]) && z >= 0x800 &&
            (ff == FF_BIG5 ? UniToB5TwoBytes(z, o->buf + o->n) : UniToGBTwoBytes(z, o->buf + o->n))) {
          o->n += 2;
          i += 3;
          continue;
        }
      }
      if (c < 0x80 && ff != FF_UNI_BIG && ff != FF_UNI_LIT && ff != FF_HZ) {
        size_t k = i;
        while (k < n && (uc)in[k] < 0x80 && in[k] != 0x0A) k++;
        Put(o, in + i, k - i);
        i = k;
        continue;
      }
      int len = MBCLenFromFirstByte(c);
      if (i + (size_t)len > n && pos < total) break; /* finish it with the next chunk */
      int used;
      ZiNum z = ZiNumberLen(in + i, &used);
      if (z == ZI_BAD) z = 0xFFFD;
      WriteZin(o, z, chunkPos + (WjPos)i);
      i += (size_t)used;
    }
    carry = n - i;
    memmove(in, in + i, carry);
    if (carry > 0 && pos >= total && i == 0) break;
  }
  if (ff == FF_HZ && ffHzMode) {
    Put(o, "~}", 2);
    ffHzMode = 0;
  }
  if (o->n > 0 && !o->failed && !canceled && fwrite(o->buf, 1, o->n, file) != o->n) o->failed = 1;
  MVBool failed = o->failed || fflush(file) != 0 || ferror(file);
  MVBool whole = pos >= total && carry == 0;
  MirvakFree(o);
  MirvakFree(in);
  if (canceled) return MV_ERR_CANCELED;
  if (done && whole) *done = total;
  return failed ? MV_ERR_WRITE : MV_OK;
}
