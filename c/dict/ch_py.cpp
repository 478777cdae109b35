/*
** ch_py.cpp: the pinyin syllable codec.
**
** Every part of the program that reads, writes, sorts or compares Mandarin
** syllables goes through here. A syllable is packed into a PySyl (layout in
** ch_py.h): its first letter, how the second letter is spelled, one of the
** 28 finals of orderTable, and the tone. okpy says which (letter, class,
** final) triples are syllables: exactly 425.
**
** Text forms: the toneless ASCII spelling (SpyAsciiPY), the spelling with a
** tone digit (ConvertSpyToAsciiPYWithToneDigit) and tone-marked UTF-8
** (SpyPy). The reader (PySpyLenEx) accepts any of them and more: capitals,
** "v" or "ü" or "u" with a combining diaeresis, precomposed or combining tone
** marks, a tone digit, and the dictionary's tone-change notation (a vowel
** with a dot below is read in the second tone; U+0320 after "yī" turns it to
** the fourth). The reader never backtracks: it takes the longest spelling the
** letters allow and answers 0 when that is no syllable.
**
** The second half holds the two tone conversions built on the codec, over a
** range of a document: tone digits to tone marks and tone marks to digits
** (plain, Latin-1 and TeX); the transformations run them.
**
** No state but constant tables: every call may run on the GUI thread or on a
** transformation's worker thread.
*/
#include "dict/ch_py.h"

#include <cstring>
#include <pcre.h>
#include <string>
#include <unicode/unorm2.h>

#include "base/ch_pymark.h"
#include "base/ch_zinum.h"
#include "shell/ch_prog.h"
#include "shell/ch_show.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

/* ---- Tables ---------------------------------------------------------------- */

/* Each final: bits 5-6 a medial of "iuv", bits 3-4 a main vowel of "aeo",
** bits 0-2 an ending of "imngoru" (each 1-based, 0 for none). */
const unsigned char orderTable[28] = {
    0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x13, 0x14, 0x20, 0x02, 0x03, 0x04, 0x18,
    0x1C, 0x1F, 0x06, 0x40, 0x60, 0x48, 0x49, 0x4B, 0x4C, 0x50, 0x70, 0x41, 0x43, 0x58,
};
static const char iuvString[] = "iuv";
static const char aeoString[] = "aeo";
static const char imngoruString[] = "imngoru";

/* 425 bits; the test suite derives them again from the spelled syllables. */
const unsigned char okpy[PY_OKPY_BYTES] = {
    0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00,
    0x1C, 0x00, 0x07, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x78, 0x30,
    0x00, 0x00, 0x00, 0x44, 0x00, 0x7F, 0xC0, 0x00, 0x03, 0xF7, 0x0D, 0x79,
    0xE0, 0x00, 0x00, 0x00, 0x00, 0x03, 0x44, 0x77, 0xFC, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x03, 0x58, 0x30, 0x80, 0x00, 0x00, 0x34, 0x47, 0x80, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x18, 0x80,
    0x05, 0x9C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
    0x00, 0x54, 0x00, 0x7F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x5E, 0x77, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB5, 0xE7, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x78, 0x34, 0x80, 0x00, 0x00, 0x04,
    0x52, 0x7F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x5E, 0x77, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x78,
    0x30, 0x80, 0x00, 0x00, 0x76, 0x4B, 0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x25, 0x83, 0x08, 0x00, 0x00, 0x05, 0x40, 0x0F, 0xFC, 0x40, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x78, 0x30, 0x80, 0x00, 0x00, 0x36, 0x4B, 0x80,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x40, 0x07, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x58, 0x30, 0x00,
    0x00, 0x00, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37,
    0x83, 0x48, 0x00, 0x00, 0x00, 0x45, 0x29, 0xEC, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x35, 0x47, 0x7E, 0xC0, 0x00,
    0x03, 0xFF, 0x05, 0x79, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x03, 0x44, 0x77,
    0xF4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x58, 0x10, 0x00, 0x00, 0x00,
    0x34, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79, 0xC0, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x40, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x03, 0x78, 0x34, 0x80, 0x00, 0x00, 0x04, 0x52,
    0x5E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03, 0x00, 0x00, 0x00,
    0x07, 0x45, 0x27, 0xFC, 0x00, 0x00, 0x3F, 0xF0, 0xD7, 0x9E, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x34, 0x47,
};


/* ---- Letters and marks ------------------------------------------------------- */

static inline char
lowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
}

static inline MVBool
isVowelLetter(char c)
{
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v';
}

PySyl
LetterSpy(char c)
{
  return (PySyl)((c & 0x1F) << 10);
}

MVBool
ValidSpy(PySyl spy)
{
  int letter = SpyLetterField(spy), fin = SpyFinalField(spy);
  if (letter < 1 || letter > 26 || fin > 28 || (spy & 0x8000)) return 0;
  unsigned idx = (unsigned)(letter - 1) * 116 + (unsigned)SpyClassField(spy) * 29 + (unsigned)fin;
  return (okpy[idx >> 3] & (0x80 >> (idx & 7))) != 0;
}

/* ---- Writing ------------------------------------------------------------------ */

size_t
SpyAsciiPY(char *py, PySyl spy)
{
  if (!ValidSpy(spy)) return 0;
  size_t n = 0;
  py[n++] = (char)('a' - 1 + SpyLetterField(spy));
  if (SpyClassField(spy) == 1) py[n++] = 'h';
  else if (SpyClassField(spy) == 2) py[n++] = 'i';
  int fin = SpyFinalField(spy);
  if (fin) {
    unsigned code = orderTable[fin - 1];
    unsigned medial = (code >> 5) & 3, vowel = (code >> 3) & 3, ending = code & 7;
    if (medial) py[n++] = iuvString[medial - 1];
    if (vowel) py[n++] = aeoString[vowel - 1];
    if (ending == 4 && !(n == 1 && py[0] == 'n')) py[n++] = 'n'; /* "ng", but "ng" alone is n + g */
    if (ending) py[n++] = imngoruString[ending - 1];
  }
  py[n] = 0;
  return n;
}

size_t
ConvertSpyToAsciiPYWithToneDigit(char *py, PySyl spy)
{
  size_t n = SpyAsciiPY(py, spy);
  if (n == 0) {
    py[0] = 0;
    return 0;
  }
  int tone = SpyTone(spy);
  py[n++] = (char)('0' + ((tone >= 1 && tone <= 4) ? tone : 0));
  py[n] = 0;
  return n;
}

size_t
TonePosition(const char *py, size_t len)
{
  if (len <= 1) return 0;
  for (size_t i = len - 1; i >= 1; i--) {
    char c = py[i];
    if (c == 'a' || c == 'e' || c == 'm' || c == 'v') return i;
    if (c == 'i' || c == 'o' || c == 'u') {
      char b = py[i - 1];
      return (b == 'a' || b == 'e' || b == 'o') ? i - 1 : i;
    }
  }
  return (py[0] == 'h' && py[1] == 'n') ? 1 : 0;
}

MVStatus
SpyPy(char *py, PySyl spy)
{
  char a[8];
  size_t n = SpyAsciiPY(a, spy);
  if (n == 0) {
    py[0] = 0;
    return MV_NOT_OK;
  }
  int tone = SpyTone(spy);
  size_t at = (tone >= 1 && tone <= 4) ? TonePosition(a, n) : n;
  char *out = py;
  for (size_t i = 0; i < n; i++) {
    if (i == at) {
      ZiNum z = MakePyUni(a[i], tone);
      if (z) {
        out += ZinToMBC(z, out);
      } else {
        *out++ = a[i];
        out += ZinToMBC(PinyinToneDiacritic(tone), out);
      }
    } else if (a[i] == 'v') {
      out += ZinToMBC(0xFC, out);
    } else {
      *out++ = a[i];
    }
  }
  *out = 0;
  return MV_OK;
}

/* ---- Reading ------------------------------------------------------------------ */

#define PY_MAX_LETTERS 7

/* The letters gathered at the start of the text, with the byte offset just
** after each one (marks extend their letter) and what was said of the tone. */
typedef struct PyLetters {
  char letter[PY_MAX_LETTERS + 1]; /* lower-case ASCII, ü as v */
  size_t end[PY_MAX_LETTERS];      /* bytes from the start to just after the letter */
  int n;                           /* letters gathered */
  int tone;                        /* -1 none seen, else 0..4 */
  int toneIndex;                   /* letter carrying the tone */
  MVBool markSeen;                 /* a tone mark (not a dot below) set the tone */
  MVBool fromDigit;                /* the tone came from a digit after the last letter */
  size_t changeOfs;                /* 0, or the offset after a tone-change mark */
} PyLetters;

static void
gatherLetters(const char *py, MVBool changeTone, PyLetters *L)
{
  size_t p = 0;
  L->n = 0;
  L->tone = -1;
  L->toneIndex = -1;
  L->markSeen = L->fromDigit = 0;
  L->changeOfs = 0;
  for (;;) {
    char c = py[p];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      if (L->n == PY_MAX_LETTERS) break;
      L->letter[L->n] = lowerAscii(c);
      L->end[L->n++] = ++p;
      continue;
    }
    if (c >= '0' && c <= '4') {
      if (L->n > 0 && !L->markSeen && L->tone < 0) {
        L->tone = c - '0';
        L->toneIndex = L->n - 1;
        L->fromDigit = 1;
      }
      break;
    }
    if ((uc)c < 0x80) break;
    int len = 0;
    ZiNum z = ZiNumberLen(py + p, &len);
    int tone = 0;
    char base = UniPyChar(z, &tone);
    if (base) {
      char lb = lowerAscii(base);
      if (L->markSeen && tone != 0 && (lb == 'm' || lb == 'n')) break; /* a new syllable */
      if (L->n == PY_MAX_LETTERS) break;
      L->letter[L->n] = lb;
      p += (size_t)len;
      L->end[L->n++] = p;
      if (tone != 0 && !L->markSeen) {
        L->tone = tone;
        L->toneIndex = L->n - 1;
        L->markSeen = 1;
      }
      continue;
    }
    int mark = PinyinDiacritic(z);
    if (mark) {
      if (L->n == 0) break;
      if (L->tone < 0) {
        L->tone = mark;
        L->toneIndex = L->n - 1;
        L->markSeen = 1;
      }
      p += (size_t)len;
      L->end[L->n - 1] = p;
      continue;
    }
    if (z == 0x0308) {
      if (L->n == 0 || L->letter[L->n - 1] != 'u') break;
      L->letter[L->n - 1] = 'v';
      p += (size_t)len;
      L->end[L->n - 1] = p;
      continue;
    }
    if (z == 0x0320) {
      if (L->n == 0) break;
      p += (size_t)len;
      if (changeTone && L->n == 2 && L->tone == 1 && L->changeOfs == 0) {
        L->tone = 4;
        L->changeOfs = p;
      }
      L->end[L->n - 1] = p;
      continue;
    }
    ZiNum plain = VowelWithDotBelow(z);
    if (plain != ZI_NONE) {
      if (L->n == PY_MAX_LETTERS) break;
      L->letter[L->n] = lowerAscii((char)plain);
      p += (size_t)len;
      L->end[L->n++] = p;
      if (changeTone && L->tone < 0) {
        L->tone = 2;
        L->toneIndex = L->n - 1;
        L->changeOfs = p;
      }
      continue;
    }
    break;
  }
  L->letter[L->n] = 0;
}

/* The final's code built from the letters from k on; *kp moves past the
** letters it uses. */
static unsigned
buildFinal(const PyLetters *L, int *kp)
{
  const char *s = L->letter;
  int k = *kp, n = L->n;
  unsigned code = 0;
  if (k < n && (s[k] == 'u' || s[k] == 'v' || s[k] == 'i')) {
    code |= s[k] == 'u' ? 0x40 : s[k] == 'v' ? 0x60 : 0x20;
    k++;
  }
  if (k < n && (s[k] == 'e' || s[k] == 'o' || s[k] == 'a')) {
    code |= s[k] == 'e' ? 0x10 : s[k] == 'o' ? 0x18 : 0x08;
    k++;
  }
  if (k < n) {
    char c = s[k];
    MVBool vowelNext = k + 1 < n && isVowelLetter(s[k + 1]);
    if (c == 'i') code |= 1, k++;
    else if (c == 'o') code |= 5, k++;
    else if (c == 'u') code |= 7, k++;
    else if (c == 'n' && !vowelNext) {
      if (k + 1 < n && s[k + 1] == 'g' && !(k + 2 < n && isVowelLetter(s[k + 2]))) code |= 4, k += 2;
      else code |= 3, k++;
    } else if (c == 'g' && !vowelNext) code |= 4, k++;
    else if (c == 'm' && s[0] == 'h' && k == 1) code |= 2, k++;
    else if (c == 'r' && s[0] == 'e' && k == 1 && !vowelNext) code |= 6, k++;
  }
  *kp = k;
  return code;
}

PySyl
PySpyLenEx(const char *py, size_t *lenp, MVBool changeTone, MVBool *toneChanged)
{
  PyLetters L;
  if (lenp) *lenp = 0;
  if (toneChanged) *toneChanged = 0;
  if (py == nullptr) return 0;
  gatherLetters(py, changeTone, &L);
  if (L.n == 0) return 0;
  const char *s = L.letter;
  PySyl spy = LetterSpy(s[0]);
  int cls = 0, k = 1, used;
  char second = L.n > 1 ? s[1] : 0;
  MVBool remembered = 0;
  if (second == 'h' && (s[0] == 'c' || s[0] == 's' || s[0] == 'z')) cls = 1, k = 2;
  else if (second == 'i') cls = 2, k = 2;
  else if (second >= 'j' && second <= 'z') remembered = 1;
  if (second == 'h' && cls == 0) {
    used = 1; /* "h" after another letter: that letter alone */
  } else {
    int start = k;
    unsigned code = buildFinal(&L, &k);
    if (code) {
      const unsigned char *f = (const unsigned char *)memchr(orderTable, (int)code, sizeof orderTable);
      if (f == nullptr) return 0;
      spy |= (PySyl)((f - orderTable + 1) << 3);
    }
    if (remembered && k > start) cls = 3;
    used = k;
  }
  spy |= (PySyl)(cls << 8);
  if (!ValidSpy(spy)) return 0;
  size_t len = L.end[used - 1];
  int tone = PY_TONE_NONE;
  if (L.tone >= 0 && L.toneIndex < used) {
    tone = L.tone;
    if (L.fromDigit) len++;
  }
  if (toneChanged) *toneChanged = L.changeOfs != 0 && L.changeOfs <= len && tone != PY_TONE_NONE;
  if (lenp) *lenp = len;
  return SpySetTone(spy, tone);
}

PySyl
PySpyLen(const char *py, size_t *lenp)
{
  return PySpyLenEx(py, lenp, 0, nullptr);
}

PySyl
PySpy(const char *py)
{
  return PySpyLenEx(py, nullptr, 0, nullptr);
}

PySyl
PySpyLenChangeTone(const char *py, size_t *lenp, MVBool *toneChanged)
{
  return PySpyLenEx(py, lenp, 1, toneChanged);
}

/* A letter of pinyin, marks allowed: ASCII, precomposed or dotted. */
static MVBool
isPinyinLetterZin(ZiNum z)
{
  if (z < 0x80) return (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z');
  return UniPyChar(z, nullptr) != 0 || VowelWithDotBelow(z) != ZI_NONE;
}

static char
baseLetterOf(ZiNum z)
{
  if (z < 0x80) return (char)z;
  char c = UniPyChar(z, nullptr);
  if (c) return c;
  ZiNum v = VowelWithDotBelow(z);
  return v != ZI_NONE ? (char)v : 0;
}

MVBool
IsPinyinApostrophe(const char *p, size_t ofs)
{
  int len = 0;
  ZiNum z = ZiNumberLen(p + ofs, &len);
  if (z != 0x27 && z != 0x2019) return 0;
  char next = lowerAscii(baseLetterOf(ZiNumber(p + ofs + (size_t)len)));
  if (next != 'a' && next != 'e' && next != 'o') return 0;
  if (ofs == 0) return 0;
  ZiNum b = PreviousZin(p, ofs, nullptr);
  if (b >= '0' && b <= '4') return 1;
  return isPinyinLetterZin(b) || PinyinDiacritic(b) != 0 || b == 0x0308 || b == 0x0320;
}

MVBool
TwoTones(const PySyl *spyArray, size_t nReadings)
{
  for (size_t i = 0; i < nReadings; i++)
    for (size_t j = i + 1; j < nReadings; j++)
      if ((spyArray[i] | 7) == (spyArray[j] | 7)) return 1;
  return 0;
}

/* ---- Putting a tone on edited text --------------------------------------------- */

/* Replaces oldLen bytes at s + at by the rep bytes, in place. */
static MVStatus
spliceBytes(char *s, size_t *slen, size_t sSize, size_t at, size_t oldLen, const char *rep, size_t repLen)
{
  if (*slen - oldLen + repLen + 1 > sSize) return MV_NOT_OK;
  memmove(s + at + repLen, s + at + oldLen, *slen - at - oldLen + 1);
  memcpy(s + at, rep, repLen);
  *slen = *slen - oldLen + repLen;
  return MV_OK;
}

/* No syllable ends at the insertion point: marks the one letter before it. */
static MVStatus
markSingleLetter(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize)
{
  int plen = 0;
  size_t ofs = *ofsp;
  ZiNum prev = PreviousZin(s, ofs, &plen);
  int oldTone = 0;
  char base;
  if (prev < 0x80 && isPinyinLetterZin(prev)) {
    if (tone == 0) return MV_NOT_OK;
    base = (char)prev;
  } else {
    base = UniPyChar(prev, &oldTone);
    if (base == 0 || oldTone == tone) return MV_NOT_OK;
  }
  size_t at = ofs - (size_t)plen, oldLen = (size_t)plen;
  int mlen = 0;
  if (PinyinDiacritic(ZiNumberLen(s + ofs, &mlen))) oldLen += (size_t)mlen;
  ZiNum z = MakePyUni(base, tone);
  if (z == 0 && tone == 0) z = (ZiNum)(uc)base; /* a marked n or m made plain */
  if (z == 0) return MV_NOT_OK;
  char rep[8];
  size_t repLen = (size_t)ZinToMBC(z, rep);
  if (spliceBytes(s, &slen, sSize, at, oldLen, rep, repLen) != MV_OK) return MV_NOT_OK;
  *ofsp = at + repLen;
  return MV_OK;
}

MVStatus
AddTone(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize)
{
  if (tone < 0 || tone > 4) return MV_ERR_PARAM;
  if (s == nullptr || ofsp == nullptr || *ofsp > slen || slen >= sSize) return MV_ERR_PARAM;
  size_t ofs = *ofsp, start = ofs;

  /* back over at most 7 letters and marks */
  for (int steps = 0; steps < PY_MAX_LETTERS && start > 0; steps++) {
    int plen = 0;
    ZiNum z = PreviousZin(s, start, &plen);
    if (!(isPinyinLetterZin(z) || PinyinDiacritic(z))) break;
    start -= (size_t)plen;
  }
  if (start == ofs) return MV_NOT_OK;

  /* the syllable that ends at the insertion point, or one character before
  ** it with an erhua "r" there; read from a copy that ends at the point */
  char part[4 * PY_MAX_LETTERS + 1];
  size_t partLen = ofs - start;
  memcpy(part, s + start, partLen);
  part[partLen] = 0;
  PySyl spy = 0;
  size_t pos = 0, len = 0;
  while (pos < partLen) {
    PySyl got = PySpyLen(part + pos, &len);
    if (got == 0) {
      pos++;
      continue;
    }
    if (pos + len == partLen ||
        (pos + len + 1 == partLen && (part[pos + len] == 'r' || part[pos + len] == 'R'))) {
      spy = got;
      break;
    }
    pos += len;
  }
  if (spy == 0) return markSingleLetter(tone, s, ofsp, slen, sSize);

  int had = SpyTone(spy);
  if (had == tone || (tone == 0 && had == PY_TONE_NONE)) return MV_NOT_OK;

  /* the letter at the tone position, stepping whole characters */
  char ascii[8];
  size_t alen = SpyAsciiPY(ascii, spy), target = TonePosition(ascii, alen);
  size_t at = start + pos, letterNo = 0, prevLetterAt = (size_t)-1;
  int zlen = 0;
  ZiNum z = 0;
  for (;;) {
    if (at >= ofs) return MV_NOT_OK; /* cannot happen: the reader counted these letters */
    z = ZiNumberLen(s + at, &zlen);
    if (isPinyinLetterZin(z)) {
      if (letterNo == target) break;
      letterNo++;
      prevLetterAt = at;
    }
    at += (size_t)zlen;
  }
  char base = baseLetterOf(z);
  size_t oldLen = (size_t)zlen;
  int mlen = 0;
  ZiNum after = ZiNumberLen(s + at + oldLen, &mlen);
  if (PinyinDiacritic(after)) oldLen += (size_t)mlen;

  char rep[16];
  size_t repLen = 0, repAt = at;
  if (target >= 2 && prevLetterAt != (size_t)-1 && (s[prevLetterAt] == 'v' || s[prevLetterAt] == 'V') &&
      prevLetterAt + 1 == at) {
    repLen += (size_t)ZinToMBC(s[prevLetterAt] == 'v' ? 0xFC : 0xDC, rep);
    repAt = prevLetterAt;
    oldLen += 1;
  }
  char lb = lowerAscii(base);
  ZiNum m = MakePyUni(base, tone);
  if (tone == 0 && lb != 'v') {
    rep[repLen++] = base; /* the plain letter */
  } else if (m == 0) {
    /* m, n and r where no precomposed letter exists: the letter and the
    ** combining mark, as SpyPy writes them */
    rep[repLen++] = base;
    repLen += (size_t)ZinToMBC(PinyinToneDiacritic(tone), rep + repLen);
  } else {
    repLen += (size_t)ZinToMBC(m, rep + repLen);
  }
  size_t newLen = slen;
  if (spliceBytes(s, &newLen, sSize, repAt, oldLen, rep, repLen) != MV_OK) return MV_NOT_OK;
  *ofsp = ofs + repLen - oldLen;
  return MV_OK;
}

/* ==== Tone digits and tone marks ================================================
**
** Both workers read the source range whole, write into a local buffer that
** is handed to the destination in pieces, and call the progress check after
** every character. The last bytes stay in the buffer until the end, since
** the TeX variant may still move a digit back among them. */

#define DST_FLUSH_AT 65536
#define DST_KEEP 32 /* bytes a digit may still move back over */

typedef struct ToneOut {
  Wenjian *w;
  std::string buf;  /* bytes not yet in the destination */
} ToneOut;

static void
toneOutFlush(ToneOut *o, MVBool all)
{
  size_t n = all ? o->buf.size() : (o->buf.size() > DST_KEEP ? o->buf.size() - DST_KEEP : 0);
  if (!all) n = LegalizeUTF8Position(o->buf.c_str(), n, -1);
  if (n == 0) return;
  WjAppend(o->w, o->buf.data(), (WjPos)n);
  o->buf.erase(0, n);
}

static void
toneOutPut(ToneOut *o, const char *s, size_t n)
{
  o->buf.append(s, n);
  if (o->buf.size() >= DST_FLUSH_AT) toneOutFlush(o, 0);
}

/* The source range as bytes; false when it cannot be read. */
static MVBool
readRange(const PyToneRange *xf, std::string *text)
{
  if (xf == nullptr || xf->wSrc == nullptr || xf->wDst == nullptr || xf->start < 0 || xf->end < xf->start)
    return 0;
  WjPos end = xf->end < WjNBytes(xf->wSrc) ? xf->end : WjNBytes(xf->wSrc);
  if (end <= xf->start) return 1;
  text->resize((size_t)(end - xf->start) + 1);
  if (WjSetPos(xf->wSrc, xf->start) != MV_OK) return 0;
  WjPos got = TwxtRead(WjText(xf->wSrc), &(*text)[0], end - xf->start, end - xf->start + 1);
  text->resize(got > 0 ? (size_t)got : 0);
  return 1;
}

/* ---- Tone digits to tone marks ------------------------------------------------------ */

#define PENDING_SIZE 100

void
DigitsToTones(PyToneRange *xf, ProgressEventInfo *pei)
{
  std::string text;
  if (!readRange(xf, &text)) return;
  ToneOut out = {xf->wDst, std::string()};
  char buf[PENDING_SIZE];
  size_t blen = 0;
  MVBool closed = 0;
  char last = 0; /* the last byte kept */
  size_t i = 0;
  for (; i < text.size(); i++) {
    *xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
    char c = text[i];
    if (closed && strchr("aeoAEO", c) != nullptr && c != 0) buf[blen++] = '\'';
    closed = 0;
    if (c >= '1' && c <= '4') {
      buf[blen] = 0;
      size_t ofs = blen;
      if (AddTone(c - '0', buf, &ofs, blen, PENDING_SIZE) == MV_OK) {
        toneOutPut(&out, buf, strlen(buf));
        blen = 0;
        closed = 1;
        last = c;
        continue;
      }
    } else if ((c == '0' || c == '5') && last != 0 && strchr("aeiouvngAEIOUVNG", last) != nullptr) {
      closed = 1; /* neutral tone: no mark */
      last = c;
      continue;
    }
    if (c == 0) continue;
    buf[blen++] = c;
    last = c;
    if (blen > 75) {
      /* keep a tail for the syllable still being typed */
      size_t k = LegalizeUTF8Position(buf, 50, -1);
      if (k < 24) k = 50;
      toneOutPut(&out, buf, k);
      memmove(buf, buf + k, blen - k);
      blen -= k;
    }
  }
  if (i >= text.size()) *xf->pos = xf->start + (WjPos)text.size();
  toneOutPut(&out, buf, blen);
  toneOutFlush(&out, 1);
}

/* ---- TeX ------------------------------------------------------------------------------ */

const char validTexPinyinRegexp[] =
    "([bpmBPM](i|ie|ia[on]|ing?|u)|[bpmBPM]?([aoAO]|[aeAE]i|[Aa]o|[aeAE]ng?)|[mM][oi]u|[fF]([ao]|ei|ou|[ae]ng?|u)|"
    "[dtnlgkhDTNLGKH]([ae]|a[io]|ou|ang?|eng|uo?|uan|ong)|[dnlghDNLGH]ei|[ngkhNGKH]en|[dtnlDTNL]i(e|ao|an|ng)?|"
    "[dnlDNL]iu|[nlNL](in|iang|v|ve)|[gkhGKH]u([ain]|ai|ang)|[dtDT]ui|[dtlDTL]un|[lL](ia|va?n)|"
    "[jqxJQX](i[aeun]?|ia[on]g?|ing|ue?|ua?n)|([zcsZCS]h?)([aieu]|a[io]|ou|[ae]ng?|u[oi]|ua?n)|"
    "[rR]([ieuIEU]|ao|ou|[ae]ng?|u[oi]|ua?n)|([zsZS]h|[zZ])ei|[zcsZCS]hua(i|ng)?|([zcZC]h|[rzcsRZCS])ong|"
    "[yY]([iaoeu]|a[ion]|ou|in|[aio]ng|ue|ua?n)|[wW]([uao]|[ae]i|[ae]ng?)|[eE]r?|[pP]?[oO]u)[1-4]";

/* The pattern compiled once (and studied, so PCRE can compile it to machine
** code), anchored at both ends of a stretch. Made on first use; C++ makes
** that safe when two workers get there together. */
typedef struct TexPattern {
  pcre *re;
  pcre_extra *extra;
} TexPattern;

static const TexPattern *
texPinyinPattern(void)
{
  static const TexPattern p = [] {
    const char *err = nullptr;
    int errOfs = 0;
    std::string anchored = std::string("^(?:") + validTexPinyinRegexp + ")$";
    TexPattern t = {pcre_compile(anchored.c_str(), 0, &err, &errOfs, nullptr), nullptr};
    if (t.re) t.extra = pcre_study(t.re, PCRE_STUDY_JIT_COMPILE, &err);
    return t;
  }();
  return &p;
}

static MVBool
texStretchMatches(const char *s, size_t len)
{
  const TexPattern *p = texPinyinPattern();
  int ov[30];
  return p->re != nullptr && pcre_exec(p->re, p->extra, s, (int)len, 0, 0, ov, 30) >= 0;
}

/* The digit at the end of s moves back past the letters after backupLimit
** until one of the stretches ending with it is a valid TeX syllable. */
static void
backupDigit(std::string *s, size_t base, size_t backupLimit)
{
  if (s->empty()) return;
  size_t d = s->size() - 1;
  for (;;) {
    for (size_t back = 1; back <= 5 && back <= d - base; back++) {
      size_t st = d - back;
      if (st > backupLimit) continue;
      if (texStretchMatches(s->c_str() + st, back + 1)) return;
    }
    if (d == base || d - 1 <= backupLimit) return;
    std::swap((*s)[d - 1], (*s)[d]);
    d--;
  }
}

void
MaybeBackupToneDigit(MVBool texMode, Wenjian *w, WjPos backupLimit)
{
  if (!texMode || w == nullptr) return;
  WjPos n = WjNBytes(w), from = n > 16 ? n - 16 : 0;
  if (backupLimit < from) return;
  std::string tail((size_t)(n - from) + 1, 0);
  WjSetPos(w, from);
  WjPos got = TwxtRead(WjText(w), &tail[0], n - from, n - from + 1);
  if (got != n - from) return;
  tail.resize((size_t)got);
  std::string before = tail;
  backupDigit(&tail, 0, (size_t)(backupLimit - from));
  if (tail != before) {
    WjSetPos(w, from);
    WjReplace(w, tail.data(), n - from, n - from);
  }
}

static void
romanianComma(std::string *s, char letter)
{
  *s += "\\makebox[0pt]{\\raisebox{-0.3ex}[0pt][0pt]{\\kern ";
  *s += letter == 'S' ? "1.2" : letter == 'T' ? "1.5" : "0.8";
  *s += "ex ,}}";
  *s += letter;
}

void
TeXRomanianCommaHack(Wenjian *wDst, char letter)
{
  std::string s;
  romanianComma(&s, letter);
  WjAppendStr(wDst, s.c_str());
}

/* Greek letters by their base letter, U+0391..U+03C9. */
static const char *const greekTex[57] = {
    "$A$", "$B$", "$\\Gamma$", "$\\Delta$", "$E$", "$Z$", "$H$", "$\\Theta$", "$I$", "$K$", "$\\Lambda$", "$M$",
    "$N$", "$\\PYdeactivate\\Xi\\PYactivate$", "$O$", "$\\PYdeactivate\\Pi\\PYactivate$", "$P$", nullptr,
    "$\\Sigma$", "$T$", "$\\Upsilon$", "$\\Phi$", "$X$", "$\\Psi$", "$\\Omega$", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "$\\alpha$", "$\\beta$", "$\\gamma$", "$\\delta$", "$\\epsilon$",
    "$\\zeta$", "$\\eta$", "$\\theta$", "$\\iota$", "$\\kappa$", "$\\lambda$", "$\\PYdeactivate\\mu\\PYactivate$",
    "$\\PYdeactivate\\nu\\PYactivate$", "$\\PYdeactivate\\xi\\PYactivate$", "$o$",
    "$\\PYdeactivate\\pi\\PYactivate$", "$\\rho$", "$\\varsigma$", "$\\sigma$", "$\\tau$", "$\\upsilon$",
    "$\\phi$", "$\\PYdeactivate\\chi\\PYactivate$", "$\\psi$", "$\\omega$",
};

/* The base letter of a Greek letter with tonos, dialytika or the marks of
** the extended block; 0 for anything else. */
static ZiNum
greekBase(ZiNum z)
{
  static const struct { ZiNum from, base; } tonos[] = {
      {0x386, 0x391}, {0x388, 0x395}, {0x389, 0x397}, {0x38A, 0x399}, {0x38C, 0x39F}, {0x38E, 0x3A5},
      {0x38F, 0x3A9}, {0x390, 0x3B9}, {0x3AA, 0x399}, {0x3AB, 0x3A5}, {0x3AC, 0x3B1}, {0x3AD, 0x3B5},
      {0x3AE, 0x3B7}, {0x3AF, 0x3B9}, {0x3B0, 0x3C5}, {0x3CA, 0x3B9}, {0x3CB, 0x3C5}, {0x3CC, 0x3BF},
      {0x3CD, 0x3C5}, {0x3CE, 0x3C9}, {0x2129, 0x3B9},
  };
  /* the letters with marks first: U+03AA..U+03B0 lie inside the plain run */
  for (auto &t : tonos)
    if (t.from == z) return t.base;
  if (z >= 0x391 && z <= 0x3C9) return z;
  if (z >= 0x1F00 && z <= 0x1FFC) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&err);
    UChar dec[8];
    if (U_FAILURE(err)) return 0;
    int32_t n = unorm2_getDecomposition(nfd, (UChar32)z, dec, 8, &err);
    if (U_FAILURE(err) || n < 1) return 0;
    ZiNum b = dec[0];
    return (b >= 0x391 && b <= 0x3C9) ? b : 0;
  }
  return 0;
}

/* The TeX form of a character, or null when it is written unchanged. */
static const char *
texFor(ZiNum z)
{
  static const struct { ZiNum z; const char *tex; } table[] = {
      {0xB5, "$\\PYdeactivate\\mu\\PYactivate$"}, {0x3BC, "$\\PYdeactivate\\mu\\PYactivate$"},
      {0xF0, "\\textipa{D}"},
      {0x106, "\\'{C}"}, {0x107, "\\'{c}"}, {0x10C, "\\v{C}"}, {0x10D, "\\v{c}"}, {0x10E, "\\v{D}"},
      {0x139, "\\'{L}"}, {0x13A, "\\'{l}"}, {0x141, "\\L{}"}, {0x142, "\\l{}"}, {0x14B, "\\textipa{N}"},
      {0x152, "\\OE{}"}, {0x153, "\\oe{}"}, {0x154, "\\'{R}"}, {0x155, "\\'{r}"}, {0x158, "\\v{R}"},
      {0x159, "\\v{r}"}, {0x15A, "\\'{S}"}, {0x15B, "\\'{s}"}, {0x15F, "\\c{s}"}, {0x160, "\\v{S}"},
      {0x161, "\\v{s}"}, {0x163, "\\c{t}"}, {0x164, "\\v{T}"}, {0x179, "\\'{Z}"}, {0x17A, "\\'{z}"},
      {0x17B, "\\.{Z}"}, {0x17C, "\\.{z}"}, {0x17D, "\\v{Z}"}, {0x17E, "\\v{z}"},
      {0x250, "\\textipa{5}"}, {0x251, "\\textipa{A}"}, {0x252, "\\textipa{6}"}, {0x254, "\\textipa{O}"},
      {0x258, "\\textipa{9}"}, {0x259, "\\textipa{@}"}, {0x25B, "\\textipa{E}"}, {0x25C, "\\textipa{3}"},
      {0x261, "\\textipa{g}"}, {0x265, "\\textipa{4}"}, {0x266, "\\textipa{H}"}, {0x268, "\\textipa{1}"},
      {0x26A, "\\textipa{I}"}, {0x26F, "\\textipa{W}"}, {0x271, "\\textipa{M}"}, {0x275, "\\textipa{8}"},
      {0x278, "\\textipa{F}"}, {0x279, "\\textipa{\\textturnr{}}"}, {0x27E, "\\textipa{R}"},
      {0x281, "\\textipa{K}"}, {0x283, "\\textipa{S}"}, {0x289, "\\textipa{0}"}, {0x28A, "\\textipa{U}"},
      {0x28B, "\\textipa{V}"}, {0x28C, "\\textipa{2}"}, {0x28E, "\\textipa{L}"}, {0x28F, "\\textipa{Y}"},
      {0x292, "\\textipa{Z}"}, {0x294, "\\textipa{P}"}, {0x295, "\\textipa{Q}"}, {0x2C8, "\\textipa{\"}"},
      {0x2CC, "\\textipa{\\textsecstress{}}"}, {0x2D0, "\\textipa{:}"}, {0x2D1, "\\textipa{;}"},
  };
  for (auto &t : table)
    if (t.z == z) return t.tex;
  ZiNum g = greekBase(z);
  return g ? greekTex[g - 0x391] : nullptr; /* null for the unassigned U+03A2 */
}

/* ---- Tone marks to tone digits ------------------------------------------------------- */

static inline MVBool
isPlainVowel(ZiNum c)
{
  return c < 0x80 && c != 0 && strchr("aeiouAEIOUvV", (int)c) != nullptr;
}

/* The state of one run of tone marks to digits. */
typedef struct ToneToDigitRun {
  ToneOut out;
  MVBool texMode, latinOne;
  int pending;         /* 0, or the tone waiting for its digit */
  char held[2];        /* a letter held back: 'n', 'g' or 'r' in its case, or 0 */
  size_t markAt;       /* buffer index of the letter that carried the mark */
  MVBool markOnN;      /* that letter was an n (ňg: the digit goes after the g) */
} ToneToDigitRun;

static void
putDigit(ToneToDigitRun *r)
{
  char d = (char)('0' + r->pending);
  r->pending = 0;
  toneOutPut(&r->out, &d, 1);
  if (r->texMode) backupDigit(&r->out.buf, 0, r->markAt);
}

static void
putHeld(ToneToDigitRun *r)
{
  if (r->held[0]) toneOutPut(&r->out, r->held, 1);
  r->held[0] = 0;
}

/* With a tone pending, the character c decides where the digit goes; true
** when c has been written and needs no further handling. c 0 is the end. */
static MVBool
placePendingDigit(ToneToDigitRun *r, ZiNum c)
{
  MVBool vowelOrMarked = isPlainVowel(c) || (c >= 0x80 && UniPyChar(c, nullptr) != 0);
  char h = r->held[0];
  if (h == 0) {
    std::string &b = r->out.buf;
    char just = b.empty() ? 0 : b.back();
    if (c == 'n' || c == 'N' || ((c == 'g' || c == 'G') && r->markOnN)) {
      r->held[0] = (char)c;
      return 1;
    }
    if ((c == 'r' || c == 'R') && (just == 'e' || just == 'E') &&
        !(b.size() >= 2 && ((b[b.size() - 2] | 0x20) >= 'a' && (b[b.size() - 2] | 0x20) <= 'z'))) {
      r->held[0] = (char)c;
      return 1;
    }
    if (isPlainVowel(c) && (char)c != just) {
      char v = (char)c;
      toneOutPut(&r->out, &v, 1);
      putDigit(r);
      return 1;
    }
    putDigit(r);
    return 0;
  }
  if ((h == 'n' || h == 'N') && (c == 'g' || c == 'G')) {
    putHeld(r);
    r->held[0] = (char)c;
    return 1;
  }
  /* a held n, g or r: before a vowel it begins the next syllable */
  if (vowelOrMarked) {
    putDigit(r);
    putHeld(r);
  } else {
    putHeld(r);
    putDigit(r);
  }
  return 0;
}

/* Writes c as the variant wants it, making a tone pending for a marked letter. */
static void
writeToneChar(ToneToDigitRun *r, ZiNum c, const char *src, int len)
{
  int tone = 0;
  char base = c >= 0x80 ? UniPyChar(c, &tone) : 0;
  if (base) {
    char lb = (char)(base | 0x20);
    MVBool latinShows = (tone == 2 || tone == 4) ? strchr("aeiou", lb) != nullptr : (tone == 0 && lb == 'v');
    if (!(r->latinOne && latinShows)) {
      toneOutPut(&r->out, &base, 1);
      if (tone) {
        r->pending = tone;
        r->markAt = r->out.buf.size() - 1;
        r->markOnN = lb == 'n';
      }
      return;
    }
  }
  if (c == ZI_BAD) {
    toneOutPut(&r->out, src, (size_t)len); /* malformed bytes pass through as they are */
    return;
  }
  if (r->texMode) {
    if (c >= 0x218 && c <= 0x21B) {
      std::string s;
      romanianComma(&s, "SsTt"[c - 0x218]);
      toneOutPut(&r->out, s.data(), s.size());
      return;
    }
    const char *tex = texFor(c);
    if (tex) {
      toneOutPut(&r->out, tex, strlen(tex));
      return;
    }
  }
  char mbc[4];
  int n = ZinToMBC(c, mbc);
  toneOutPut(&r->out, mbc, (size_t)n);
}

void
TonesToDigits(PyToneRange *xf, const ToneToDigitInfo *info, ProgressEventInfo *pei)
{
  std::string text;
  if (!readRange(xf, &text)) return;
  ToneToDigitRun r;
  r.out.w = xf->wDst;
  r.texMode = info ? info->texMode : 0;
  r.latinOne = info ? info->latinOne : 0;
  r.pending = 0;
  r.held[0] = r.held[1] = 0;
  r.markAt = 0;
  r.markOnN = 0;
  const char *stops = info ? info->stopCharacters : nullptr;
  const char *s = text.c_str();
  size_t i = 0, n = text.size();
  while (i < n) {
    *xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
    int len = 1;
    ZiNum c = (uc)s[i] < 0x80 ? (ZiNum)(uc)s[i] : ZiNumberLen(s + i, &len);
    if (len < 1) len = 1;
    if (stops && (c > 0x1FFF || (c <= 0xFF && c != 0 && strchr(stops, (int)c) != nullptr))) break;
    i += (size_t)len;
    if (c == 0x0320 || c == 0x0323) continue; /* tone-change marks */
    ZiNum plain = c >= 0x80 ? VowelWithDotBelow(c) : ZI_NONE;
    if (plain != ZI_NONE) {
      c = plain;
      if ((c == 'u' || c == 'U') && i + 1 < n && (uc)s[i] == 0xCC && (uc)s[i + 1] == 0x88) {
        c = c == 'u' ? 'v' : 'V'; /* a dotted u with a diaeresis */
        i += 2;
      }
    }
    int mark = c >= 0x80 ? PinyinDiacritic(c) : 0;
    if (mark) {
      if (r.pending == 0 && !r.out.buf.empty()) {
        r.pending = mark;
        r.markAt = r.out.buf.size() - 1;
        r.markOnN = (r.out.buf.back() | 0x20) == 'n';
      }
      continue;
    }
    if (r.pending && placePendingDigit(&r, c)) continue;
    if (c == 0) continue;
    writeToneChar(&r, c, s + i - len, len);
  }
  if (i >= n) *xf->pos = xf->start + (WjPos)n;
  if (r.pending) placePendingDigit(&r, 0);
  putHeld(&r);
  toneOutFlush(&r.out, 1);
}
