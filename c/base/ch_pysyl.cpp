/*
** ch_pysyl.cpp: the pinyin syllable codec, and syllables in running text.
**
** Every part of the program that reads, writes, sorts or compares Mandarin
** syllables goes through here. A syllable is packed into a PySyl (layout in
** ch_pysyl.h): its first letter, how the second letter is spelled, one of the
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
** On top of the reader: putting a tone on the syllable before the caret
** (AddTone, for the editors' tone keys) and finding the run of pinyin around
** a position and the syllable under it (FindPinyin, PinyinSyllableAt, for
** double-clicks). The dictionaries' tone conversions over documents
** (dict/ch_py) and their questions about pinyin words (dict/ch_pin) build on
** these.
**
** Nothing here but constant tables and the characters' codec (ch_zinum,
** ch_pymark): every call may run on the GUI thread or on a worker thread.
*/
#include "base/ch_pysyl.h"

#include <cstring>

#include "base/ch_pymark.h"
#include "base/ch_zinum.h"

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

/* ---- Pinyin in running text ------------------------------------------------------ */

static inline MVBool
isAsciiLetter(ZiNum c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t
FindPinyin(const char *s, size_t len, size_t *pyofsp, size_t *pylenp, PySyl *spyp)
{
  size_t origin = *pyofsp, p = origin;
  if (p > len) return 0;
  /* back to the start of the run */
  while (p > 0) {
    int pl = 0;
    ZiNum z = PreviousZin(s, p, &pl);
    MVBool ok = isAsciiLetter(z) || (z >= '0' && z <= '4') || z == '-' || UniPyChar(z, nullptr) != 0 ||
                PinyinDiacritic(z) != 0 ||
                ((z == 0x27 || z == 0x2019) && p - (size_t)pl > 0 && IsPinyinApostrophe(s, p - (size_t)pl));
    if (!ok) break;
    p -= (size_t)pl;
  }
  while (p < len && s[p] == '-') p++;

  /* The syllables read may run past the offset (a run that starts at the
  ** insertion point converts); it is their lengths together that len bounds.
  ** s is terminated, so the reading stops at its end. */
  size_t n = 0, first = 0, l = 0;
  while (n < FIND_PINYIN_MAX && s[p] != 0) {
    PySyl spy = PySpyLen(s + p, &l);
    if (spy == 0) {
      if (n > 0) break;
      if (++p > origin) return 0;
      continue;
    }
    if ((n > 0 ? p - first : 0) + l > len) break;
    if (n == 0) first = p;
    size_t sl = l;
    if (s[p + l] == '-') sl++;
    else if (IsPinyinApostrophe(s, p + l)) sl += (size_t)MBCLen(s + p + l);
    if (spyp) spyp[n] = spy;
    if (pylenp) pylenp[n] = sl;
    n++;
    p += sl;
  }
  if (n) *pyofsp = first;
  return n;
}

MVBool
PinyinSyllableAt(const char *s, size_t len, size_t at, size_t *start, size_t *end)
{
  size_t pyofs = at, lens[FIND_PINYIN_MAX];
  size_t cnt = FindPinyin(s, len, &pyofs, lens, nullptr);
  size_t p = pyofs;
  for (size_t i = 0; i < cnt; i++) {
    if (at < p + lens[i]) {
      *start = p;
      *end = p + lens[i];
      return 1;
    }
    p += lens[i];
  }
  return 0;
}
