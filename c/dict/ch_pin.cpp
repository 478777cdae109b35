/*
** ch_pin.cpp: pinyin in running text, sort keys, recent readings, and the
** syllable window with its bopomofo and pronunciation sequence.
**
** On top of the syllable codec (base/ch_pysyl, which also finds the run of
** pinyin around a position: FindPinyin) this module answers the questions
** the rest of the program asks about pinyin words: whether a typed word is
** pinyin or English, which Latin word lies under the mouse, and how
** a pinyin word splits into syllables, guided or not by its characters. It
** builds the text form of the ZOZ pinyin key of word entries:
**
**   letters . umlauts . apostrophes . tones . capitals . homophone
**
** (each position field a run of position codes, at most 49 bytes; at most 49
** tone digits), and hands English headwords to the collation key with the
** same homophone code.
**
** State: the ring of the last 20 (character, reading) choices, touched only
** by the conversion bar on the GUI thread, and the one pronunciation
** sequence, started by PronounceString, stepped by the application timer
** (ContinuePronouncingString) and ended by Esc or its last syllable
** (StopPronouncingString). Everything else is stateless and also runs on
** transformation workers.
**
** The sequence is also spoken: Debian's espeak-ng, run as a program through
** the platform layer (an argument vector, no shell), says the syllables the
** popup shows, tone changes included, at about one syllable a timer tick.
** A program rather than the library: its audio stays out of this process,
** a stop is one kill of its process group that nothing inside it can delay,
** and a missing engine costs nothing but the message saying so.
*/
#include "dict/ch_pin.h"
#include "dict/ch_icu.h"
#include "dict/ch_dict.h"
#include "dict/ch_zilist.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unicode/uchar.h>

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "draw/ch_disco.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"
#include "plat.h"

static inline MVBool
isAsciiLetter(ZiNum c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/* ---- Pinyin in text --------------------------------------------------------- */

MVBool
IsHarmlessPinyinPunct(ZiNum zin)
{
  switch (zin) {
  case 0x20: case 0x22: case 0x27: case 0x2D: case 0x3D: case 0x0320:
  case 0x2018: case 0x2019: case 0x201C: case 0x201D:
    return 1;
  default:
    return 0;
  }
}

size_t
SkipHarmlessPinyinPunct(const char *py, size_t len)
{
  int n = 0;
  while (py[len] && IsHarmlessPinyinPunct(ZiNumberLen(py + len, &n))) len += (size_t)n;
  return len;
}

MVBool
AllAscii(const char *s, size_t len)
{
  for (size_t i = 0; i < len; i++)
    if ((uc)s[i] & 0x80) return 0;
  return 1;
}

/* Whether the text is syllables separated by harmless punctuation, or also
** by sentence punctuation when withSentence is set. */
static MVBool
allSyllables(const char *s, size_t len, MVBool withSentence)
{
  std::string t(s, strnlen(s, len)); /* the syllables must end within len */
  const char *p = t.c_str();
  size_t at = 0, n = 0, l = 0;
  for (;;) {
    for (;;) {
      size_t next = SkipHarmlessPinyinPunct(p, at);
      if (withSentence) {
        while (p[next] && strchr("!,.:;?", p[next])) next++;
      }
      if (next == at) break;
      at = next;
    }
    if (p[at] == 0) break;
    if (PySpyLen(p + at, &l) == 0) return 0;
    at += l;
    n++;
  }
  return n > 0;
}

MVBool
AllPinyin(const char *s, size_t len)
{
  return allSyllables(s, len, 0);
}

MVBool
ReallyAllPinyin(const char *s, size_t len)
{
  return !AllAscii(s, strnlen(s, len)) && allSyllables(s, len, 1);
}

static const char *const pyWords[7] = {"de", "yi", "ge", "le", "ne", "ma", "me"};

MVBool
StringIsPinyinNotEnglish(const char *s, size_t len)
{
  if (len == 2) {
    for (const char *w : pyWords)
      if (memcmp(s, w, 2) == 0) return 1;
  }
  if (len == 3 && memcmp(s, "zhe", 3) == 0) return 1;
  for (size_t i = 0; i < len;) {
    uc c = (uc)s[i];
    if (c < 0x80) i++;
    else if (c < 0xE2) return AllPinyin(s, len);
    else i += 3;
  }
  return 0;
}


MVBool
CharacterOkayForEnglishOrPinyin(ZiNum zin)
{
  if (zin < 0x80) return isAsciiLetter(zin) || zin == '-' || zin == '\'';
  if (zin == 0x2019 || zin == 0x0320 || zin == 0xB7 || zin == 0x2032) return 1;
  if (UniPyChar(zin, nullptr) || PinyinDiacritic(zin) || VowelWithDotBelow(zin) != ZI_NONE) return 1;
  if (zin == ZI_BAD || zin == ZI_NONE || ZinIsCJK(zin)) return 0;
  return u_isUAlphabetic((UChar32)zin) ? 1 : 0;
}

const char *
FindEnglishOrPinyinSubstring(const char *s, size_t ofs, size_t *lenp)
{
  int n = 0;
  if (!CharacterOkayForEnglishOrPinyin(ZiNumberLen(s + ofs, &n))) return nullptr;
  size_t b = ofs, e = ofs;
  while (b > 0) {
    ZiNum z = PreviousZin(s, b, &n);
    if (!CharacterOkayForEnglishOrPinyin(z)) break;
    b -= (size_t)n;
  }
  for (;;) {
    ZiNum z = ZiNumberLen(s + e, &n);
    if (z == 0) break;
    if (CharacterOkayForEnglishOrPinyin(z)) {
      e += (size_t)n;
      continue;
    }
    /* English phrases are looked up whole: a blank joins the next word
    ** while what was gathered is not pinyin */
    if (z == ' ' && CharacterOkayForEnglishOrPinyin(ZiNumber(s + e + 1)) &&
        !StringIsPinyinNotEnglish(s + b, e - b)) {
      e++;
      continue;
    }
    break;
  }
  while (e > b && (s[e - 1] == '-' || s[e - 1] == '\'')) e--;
  while (e > b && (s[b] == '-' || s[b] == '\'' || (s[b] >= '0' && s[b] <= '9'))) b++;
  if (e == b) return nullptr;
  *lenp = e - b;
  return s + b;
}

static PySyl
eSyllable(void)
{
  return PySpy("e") & (PySyl)~7u;
}

size_t
PyToSpyArrayWithChars(const char *py, PySyl *spyArray, size_t maxSyls, size_t *lenP, const ZiNum *zinArray,
                      size_t *breaksArray)
{
  size_t p = 0, n = 0, l = 0;
  MVBool zinsLeft = zinArray != nullptr;
  for (; n < maxSyls; n++) {
    size_t q = SkipHarmlessPinyinPunct(py, p);
    if (breaksArray) breaksArray[n] = q > p ? p : 0;
    p = q;
    char c = py[p];
    if (c == 0) break;
    ZiNum zin = zinsLeft ? zinArray[n] : 0;
    if (zinsLeft && zin == 0) zinsLeft = 0;
    PySyl spy;
    if (c == ',') {
      spy = PY_COMMA_MARKER;
      l = 1;
    } else if (c == '.') {
      for (l = 0; py[p + l] == '.'; l++) {
      }
      spy = PY_COMMA_MARKER;
    } else if (zin && zin <= 'z') {
      if ((c | 0x20) != (char)(zin | 0x20)) return 0; /* the pinyin does not fit the word */
      spy = LetterSpy(c);
      l = 1;
    } else {
      spy = PySpyLen(py + p, &l);
      if (spy == 0) {
        if (!isAsciiLetter((uc)c)) break;
        spy = (c == 'd' || c == 'D') ? (PySyl)(PySpy("de") | 7) : LetterSpy(c);
        l = 1;
      } else if (zin && zin != 0x8033 && (zinArray[n + 1] == 0x513F || zinArray[n + 1] == 0x5152) &&
                 (spy | 7) == (PySpy("er") | 7)) {
        /* erhua: the "r" belongs to the next character */
        size_t r = l;
        while (r > 0 && py[p + r - 1] != 'r' && py[p + r - 1] != 'R') r--;
        if (r > 0) {
          spy = (PySyl)(eSyllable() | (spy & 7));
          l = r - 1;
        }
      }
    }
    if (spyArray) spyArray[n] = spy;
    p += l;
  }
  if (lenP) *lenP = p;
  return n;
}

size_t
PyToSpyArray(const char *py, PySyl *spyArray, size_t maxSyls, size_t *lenP)
{
  return PyToSpyArrayWithChars(py, spyArray, maxSyls, lenP, nullptr, nullptr);
}

/* ---- Sort keys ------------------------------------------------------------------- */

size_t
ZYXPosition(char *buf, int p)
{
  if (p < 0 || p > 700) return 0;
  if (p <= 24) {
    buf[0] = (char)('z' - p);
    return 1;
  }
  buf[0] = 'a';
  buf[1] = (char)('z' - (p - 25) / 26);
  buf[2] = (char)('z' - (p - 25) % 26);
  return 3;
}

size_t
HomNumZOZ(char *buf, int n)
{
  size_t len = 0;
  auto letters = [&](int v, int count) {
    int div = count == 3 ? 676 : 26;
    for (int k = 0; k < count; k++, div /= 26) buf[len++] = (char)('a' + (v / div) % 26);
  };
  if (n == -1) buf[len++] = 'a';
  else if (n == 0) buf[len++] = 'z';
  else if (n >= 1 && n <= 23) buf[len++] = (char)('a' + n);
  else if (n >= 24 && n <= 699) buf[len++] = 'y', letters(n - 24, 2);
  else if (n >= 700 && n <= 1000) memcpy(buf, "yzz", 3), len = 3, letters(n - 700, 2);
  else if (n >= 1001 && n <= 1676) buf[len++] = 'z', letters(n - 1001, 2);
  else if (n >= 1677 && n <= 19252) memcpy(buf, "zzz", 3), len = 3, letters(n - 1677, 3);
  buf[len] = 0;
  return len;
}

#define ZOZ_FIELD_MAX 49

/* The fields of a ZOZ pinyin key while it is built. */
typedef struct ZozFields {
  std::string letters, umlauts, apostrophes, tones, capitals;
  MVBool failed;
} ZozFields;

static void
addPosition(ZozFields *z, std::string *field, size_t pos)
{
  char code[4];
  size_t n = ZYXPosition(code, pos > 700 ? 701 : (int)pos);
  if (n == 0 || field->size() + n > ZOZ_FIELD_MAX) z->failed = 1;
  else field->append(code, n);
}

static void
addTone(ZozFields *z, int tone)
{
  if (z->tones.size() >= ZOZ_FIELD_MAX) z->failed = 1;
  else z->tones.push_back((char)('0' + tone));
}

size_t
MakeZOZPinyinKey(const char *s, int homNumber, char *buf, size_t bufSize, size_t *toneOfs)
{
  char hom[8];
  size_t homLen = HomNumZOZ(hom, homNumber);
  if (homLen == 0 || s == nullptr || bufSize < 2) return 0;

  /* the caller's text is not touched: tone-change marks go from a copy */
  size_t sLen = strlen(s);
  std::string copy(s, sLen);
  copy.resize(sLen + 16);
  MVStatus st = RemoveToneChangeNotation(&copy[0], copy.size());
  if (st != MV_OK && st != MV_NOT_OK) return 0;
  const char *p = copy.c_str();

  ZozFields z;
  z.failed = 0;
  MVBool hasVowel = 0, hasLetter = 0, toned = 0, afterSeparator = 0;
  size_t sylStart = 0; /* letters before the current syllable */
  ZiNum prev = 0;
  while (*p && !z.failed) {
    if (*p == '(') { /* a parenthesis counts as a hyphen */
      while (*p && *p != ')') p++;
      if (*p) p++;
      prev = '-';
      afterSeparator = 1;
      goto endSyllable;
    }
    {
      const char *here = p;
      ZiNum c = ZiNumberAdvance(&p);
      int tone = -1;
      char letter = 0;
      if (c < 0x80) {
        if (isAsciiLetter(c)) letter = (char)c;
        else if (c >= '0' && c <= '4') {
          if (hasLetter && !toned) addTone(&z, (int)(c - '0'));
          hasVowel = hasLetter = toned = 0;
          prev = c;
          afterSeparator = 0;
          continue;
        }
      } else if (PinyinDiacritic(c)) {
        if (hasLetter && !toned) addTone(&z, PinyinDiacritic(c)), toned = 1;
        continue;
      } else if (c == 0x0308) {
        if (prev == 'u' && !z.letters.empty()) addPosition(&z, &z.umlauts, z.letters.size() - 1);
        else z.failed = 1;
        continue;
      } else if ((letter = UniPyChar(c, &tone)) == 0) {
        if (!IsHarmlessPinyinPunct(c)) {
          z.failed = 1;
          break;
        }
        c = c == 0x2019 ? '\'' : ' ';
      }
      if (letter == 0) { /* punctuation, blanks, apostrophes, hyphens */
        afterSeparator = c == ' ' || c == '\'' || c == '-';
        prev = c;
        goto endSyllable;
      }
      size_t pos = z.letters.size();
      if (pos + 1 >= bufSize) {
        z.failed = 1;
        break;
      }
      if (letter >= 'A' && letter <= 'Z') addPosition(&z, &z.capitals, pos), letter = (char)(letter + 32);
      if (letter == 'v') addPosition(&z, &z.umlauts, pos), letter = 'u';
      MVBool vowel = strchr("aeiou", letter) != nullptr;
      if (hasVowel && !vowel) {
        /* a consonant after the vowel ends the syllable unless it is the n,
        ** ng or the r of "er" that waits for its digit */
        MVBool waits = 0;
        if (!toned) {
          const char *q = here + 1;
          if (letter == 'n' && (*q == 'g' || *q == 'G')) q++;
          MVBool digitNext = *q >= '0' && *q <= '4';
          waits = digitNext && (letter == 'n' || (letter == 'g' && prev == 'n') ||
                                (letter == 'r' && z.letters.size() == sylStart + 1 && z.letters.back() == 'e'));
          if (!waits) addTone(&z, 0);
        }
        if (!waits) hasVowel = hasLetter = toned = 0;
      }
      if (!hasLetter) sylStart = pos;
      if (vowel && afterSeparator && (letter == 'a' || letter == 'e' || letter == 'o'))
        addPosition(&z, &z.apostrophes, pos);
      afterSeparator = 0;
      z.letters.push_back(letter);
      hasLetter = 1;
      if (vowel) hasVowel = 1;
      if (tone > 0 && !toned) addTone(&z, tone), toned = 1;
      prev = (ZiNum)letter;
      continue;
    }
  endSyllable:
    if (hasVowel && !toned) addTone(&z, 0);
    hasVowel = hasLetter = toned = 0;
  }
  if (!z.failed && hasVowel && !toned) addTone(&z, 0);
  if (z.failed) return 0;

  std::string key = z.letters + "." + z.umlauts + "." + z.apostrophes + ".";
  size_t tOfs = key.size();
  key += z.tones + "." + z.capitals + "." + std::string(hom, homLen);
  if (key.size() + 1 > bufSize) return 0;
  memcpy(buf, key.c_str(), key.size() + 1);
  if (toneOfs) *toneOfs = tOfs;
  return key.size();
}

size_t
MakeZOZEnglishKey(const char *s, size_t sLen, int homNumber, char *buf, size_t bufSize)
{
  if (sLen > 0 && s[0] == '#') {
    if (sLen >= bufSize) return 0;
    memcpy(buf, s, sLen);
    buf[sLen] = 0;
    return sLen;
  }
  char hom[8];
  size_t homLen = HomNumZOZ(hom, homNumber);
  if (homLen == 0) return 0;
  return MakeZOZEnglishKeyWithICU(s, sLen, buf, bufSize, hom, homLen);
}

size_t
MakeZOZEnglishKeyWithPrefix(const char *headword, size_t len, int homograph, unsigned char *key, size_t keySize)
{
  size_t n;
  if (key == nullptr || keySize < 2) return 0;
  n = MakeZOZEnglishKey(headword, len, homograph, (char *)key + 1, keySize - 1);
  if (n == 0) return 0;
  key[0] = 3;
  return n + 1;
}

int
GetHomophoneNumber(const char **p)
{
  static const ZiNum sup[10] = {0x2070, 0xB9, 0xB2, 0xB3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
  const char *s = *p;
  long n = 0;
  for (;;) {
    int len = 0, d = -1;
    ZiNum z = ZiNumberLen(s, &len);
    if (z >= '0' && z <= '9') d = (int)(z - '0');
    for (int i = 0; i < 10 && d < 0; i++)
      if (z == sup[i]) d = i;
    if (d < 0 || len <= 0) break;
    if (n < INT_MAX / 10) n = n * 10 + d;
    s += len;
  }
  *p = s;
  return (int)n;
}

/* ---- Readings ---------------------------------------------------------------------- */

PySyl
RandomSpy(void)
{
  const PySyl bareR = LetterSpy('r');
  for (;;) {
    PySyl spy = (PySyl)(MirvakRand() & 0x7FF8);
    if (ValidSpy(spy) && spy != bareR) return spy;
  }
}

MVBool
SpyLikeList(PySyl spy, const PySyl *spyArray, size_t nReadings)
{
  for (size_t i = 0; i < nReadings; i++)
    if ((spyArray[i] & (PySyl)~7u) == spy) return 1;
  return 0;
}

static ZiNum recentZin[RECENT_READINGS];
static PySyl recentSpy[RECENT_READINGS];
static size_t recentReadingIndex; /* the next slot to write */

void
RememberRecentReading(ZiNum zin, PySyl spy)
{
  recentZin[recentReadingIndex] = zin;
  recentSpy[recentReadingIndex] = spy;
  recentReadingIndex = (recentReadingIndex + 1) % RECENT_READINGS;
}

size_t
RecentReading(ZiNum zin, const PySyl *spyArray, size_t readings)
{
  if (readings < 2 || zin == 0) return 0;
  /* newest first, all 20 slots: the oldest choice still counts */
  for (size_t k = 1; k <= RECENT_READINGS; k++) {
    size_t slot = (recentReadingIndex + RECENT_READINGS - k) % RECENT_READINGS;
    if (recentZin[slot] != zin) continue;
    for (size_t i = 0; i < readings; i++)
      if (spyArray[i] == recentSpy[slot]) return i;
  }
  return 0;
}

void
ForgetRecentReadings(void)
{
  memset(recentZin, 0, sizeof recentZin);
  memset(recentSpy, 0, sizeof recentSpy);
  recentReadingIndex = 0;
}

/* ---- The syllable window ------------------------------------------------------------ */

static const char *const toneNames[4] = {"1st", "2nd", "3rd", "4th"};

void
DescribePinyinSyllable(Wenjian *w, PySyl spy)
{
  char py[8], plain[8];
  if (SpyPy(py, spy) != MV_OK) return;
  SpyPy(plain, SpySetTone(spy, PY_TONE_NONE));
  int tone = SpyTone(spy);
  if (tone > 4) tone = 0;
  const char *tyci = UUCommandName(UU_TYCI), *pyzi = UUCommandName(UU_PYZI);
  WjSetTitlePrintF(w, "%s (Pīnyīn)", py);
  WjPrintF("N", w, "%s (Mandarin syllable in Pīnyīn Romanization)", py);
  if (tone == 0) {
    WjPrintF("N", w, "Tone is neutral (or not specified)");
  } else {
    WjPrintF("N", w, "List <wow cmd='%s %s'/>words / <wow cmd='%s %s'/>characters pronounced “%s” (%s tone)", tyci,
             py, pyzi, py, py, toneNames[tone - 1]);
  }
  WjPrintF("N", w, "List <wow cmd='%s %s'/>words / <wow cmd='%s %s'/>characters pronounced “%s” (%s tone)", tyci,
           plain, pyzi, plain, plain, "any");
  std::string line = "Tones:";
  for (int t = 1; t <= 4; t++) {
    char marked[8];
    SpyPy(marked, SpySetTone(spy, t));
    line += t == tone ? "  [" + std::string(marked) + "]" : "  " + std::string(marked);
  }
  WjAppendWithNewline(w, line.c_str());
  UUFull(WjUse(w), MV_SET_TRUE);
}

MVStatus
BuildPinyinDocument(Wenjian *w, const char *arg)
{
  UUFull(WjUse(w), MV_SET_TRUE);
  if (arg == nullptr || arg[0] == 0) return MV_ERR_PARAM;
  PySyl spy = PySpy(arg);
  if (spy) {
    DescribePinyinSyllable(w, spy);
  } else {
    WjAppendWithNewline(w, "Invalid Pinyin");
    WjSetTitle(w, arg);
  }
  return MV_OK;
}

MVStatus
DoUsePinyin(Wenjian *w)
{
  return BuildPinyinDocument(w, UUArg(WjUse(w), 1));
}

/* ---- Bopomofo --------------------------------------------------------------------------- */

const char BopomofoFileName[] = "bopomofo.mirvak";
#define BOPOMOFO_FILE_MAX (1L << 20) /* a much larger file is no table of syllables */
#define BOPOMOFO_LINE_MAX 100
#define BOPOMOFO_LETTERS_MAX 12

/* The whole file as UTF-8: UTF-16 of either order after its signature,
** else UTF-8 (a signature skipped). False when it cannot be read. */
static MVBool
readTextFileAsUTF8(FILE *f, std::string *out)
{
  std::string raw;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
    raw.append(chunk, got);
    if (raw.size() > (size_t)BOPOMOFO_FILE_MAX) return 0;
  }
  if (ferror(f)) return 0;
  out->assign(UTF8_FROM_TEXT_BYTES_ROOM(raw.size()), '\0');
  out->resize(UTF8FromTextBytes(out->data(), (const uc *)raw.data(), raw.size(), nullptr));
  return 1;
}

MVStatus
GetBopomofo(char *bopomofo, PySyl spy)
{
  static const ZiNum uniTone[4] = {0x02C9, 0x02CA, 0x02C7, 0x02CB};
  char asc[8];
  size_t alen = SpyAsciiPY(asc, spy);
  bopomofo[0] = 0;
  if (alen == 0) return MV_NOT_OK;
  FILE *f = OpenMirvakFile(TEXTPATH, BopomofoFileName, "rb", nullptr, 0);
  if (f == nullptr) return MV_NOT_OK;
  std::string text;
  MVBool ok = readTextFileAsUTF8(f, &text);
  fclose(f);
  if (!ok) return MV_NOT_OK;

  /* lines of at most 100 bytes: a longer one goes on as the next line */
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl;
    if (end - at > BOPOMOFO_LINE_MAX) end = at + BOPOMOFO_LINE_MAX;
    const char *line = text.c_str() + at;
    size_t lineLen = end - at;
    at = (end < text.size() && text[end] == '\n') ? end + 1 : end;
    if (lineLen <= alen || memcmp(line, asc, alen) != 0 || line[alen] != '=') continue;
    size_t n = 0;
    for (size_t i = alen + 1; i < lineLen && n < BOPOMOFO_LETTERS_MAX; i++)
      if ((uc)line[i] >= 0x80) bopomofo[n++] = line[i];
    n = LegalizeUTF8Termination(bopomofo, n);
    int tone = SpyTone(spy);
    if (tone != 1) n += (size_t)ZinToMBC((tone >= 2 && tone <= 4) ? uniTone[tone - 1] : 0x02D9, bopomofo + n);
    bopomofo[n] = 0;
    return MV_OK;
  }
  return MV_NOT_OK;
}

/* ---- The pronunciation sequence ------------------------------------------------------------ */

#define PRONOUNCE_MAX 20

/* The one running sequence. */
typedef struct StringPronunciationInfo {
  char pinyin[20];                  /* the spelling shown */
  SyllableInfo info[PRONOUNCE_MAX];
  DialogPinyinInfo dpi;             /* what the popup is handed */
  size_t count;                     /* entries collected */
  size_t index;                     /* the next entry to show */
} StringPronunciationInfo;

static StringPronunciationInfo *theSpi;

/* ---- Speech ---------------------------------------------------------------------------- */

/* The voice that reads pinyin as Mandarin syllables: Debian's plain "cmn"
** reads Latin letters, and even the readings it finds for characters, as
** English. 240 words a minute gives about one syllable a tick (250 ms). */
static const char *const speechProgram = "espeak-ng";
static const char *const speechVoice = "cmn-latn-pinyin";
static const char *const speechRate = "240";

static PlatChild speech; /* the engine speaking, or pid 0 */

/* Reaps an engine that has finished; one that failed says so once. */
static void
speechReap(void)
{
  static MVBool told, stop;
  int status = 0;
  if (speech.pid == 0 || plat_child_running(&speech, &status)) return;
  if (status != 0 && !told) {
    told = 1;
    ReallySorryGenericWarning2("The speech engine espeak-ng could not speak Mandarin:",
                               "its voice cmn-latn-pinyin (Debian package espeak-ng-data) may be missing.", &stop);
  }
}

/* Silences the engine at once (Esc, or a new sequence). */
static void
speechStop(void)
{
  plat_child_stop(&speech);
}

/* Speaks the syllables of the sequence's entries, as the popup will show
** them, spelled with tone digits: espeak-ng reads every syllable so (all
** 2,125 with their tones), while a tone mark on m or n (ḿ, ňg) makes it
** spell the letters out. Its neutral tone is the digit 5; no digit would be
** read as the first tone. With no engine installed the user is told once
** per run; the popup still shows the syllables. */
static void
speechStart(const StringPronunciationInfo *spi)
{
  static MVBool told, stop;
  speechStop();
  std::string text;
  for (size_t i = 0; i < spi->count; i++) {
    char py[20];
    size_t n = SpyAsciiPY(py, spi->info[i].spy);
    if (n == 0) continue;
    int tone = SpyTone(spi->info[i].spy);
    py[n++] = (char)('0' + (tone >= 1 && tone <= 4 ? tone : 5));
    py[n] = 0;
    if (!text.empty()) text += ' ';
    text += py;
  }
  if (text.empty()) return;
  const char *argv[] = {speechProgram, "-b", "1", "-v", speechVoice, "-s", speechRate, "--", text.c_str(), nullptr};
  if (plat_child_start(argv, &speech) == MV_ERR_FNF && !told) {
    told = 1;
    ReallySorryGenericWarning2("No speech engine is installed, so pronunciations are shown but not spoken.",
                               "Install the Debian package espeak-ng to hear them.", &stop);
  }
}

/* Frees the sequence; the speech goes on unless silence is asked for. */
static void
endSequence(MVBool silence)
{
  if (silence) speechStop();
  if (theSpi == nullptr) return;
  DialogRestore();
  MirvakFree(theSpi);
  theSpi = nullptr;
}


/* Entries for the text: readings of characters, syllables of pinyin. */
static void
collectSyllables(StringPronunciationInfo *spi, const char *p)
{
  GetHomophoneNumber(&p);
  while (spi->count < PRONOUNCE_MAX && *p) {
    if (*p == ' ' || *p == '\'' || *p == ',' || *p == '-') {
      p++;
      continue;
    }
    int zlen = 0;
    ZiNum z = ZiNumberLen(p, &zlen);
    if (ZinIsCJK(z)) {
      PySyl readings[PRONOUNCE_MAX];
      size_t n = SpyArrayFromZin(z, readings, PRONOUNCE_MAX - spi->count, 1);
      for (size_t i = 0; i < n; i++) {
        SyllableInfo *e = &spi->info[spi->count++];
        e->spy = readings[i];
        e->zin = z;
        e->readingNumber = i + 1;
        e->nReadings = n;
        e->toneChanged = 0;
      }
      p += zlen;
      continue;
    }
    size_t l = 0;
    MVBool changed = 0;
    PySyl spy = PySpyLenChangeTone(p, &l, &changed);
    if (spy == 0) break;
    SyllableInfo *e = &spi->info[spi->count++];
    e->spy = spy;
    e->zin = 0;
    e->readingNumber = e->nReadings = 0;
    e->toneChanged = changed;
    p += l;
  }
}

/* Third-tone sandhi: in a run of single-reading third tones, all but the
** last are read in the second tone. */
static void
applyThirdToneSandhi(StringPronunciationInfo *spi)
{
  size_t i = 0;
  while (i < spi->count) {
    size_t j = i;
    while (j < spi->count && spi->info[j].nReadings <= 1 && SpyTone(spi->info[j].spy) == 3) j++;
    if (j - i >= 2) {
      for (size_t k = i; k + 1 < j; k++) {
        spi->info[k].spy = SpySetTone(spi->info[k].spy, 2);
        spi->info[k].toneChanged = 1;
      }
    }
    i = j > i ? j : i + 1;
  }
}

void
PronounceString(MirvakEvent *E, const char *p)
{
  StopPronouncingString();
  StringPronunciationInfo *spi = (StringPronunciationInfo *)MirvakAlloc(sizeof *spi);
  if (spi == nullptr || p == nullptr) {
    MirvakFreeIfNotNull(spi);
    return;
  }
  theSpi = spi;
  spi->dpi.disco = DefaultDiscoOrNULL();
  /* A menu choice or a key carries no position: the popup then goes beside
  ** the pointer, in the pixels of the window it opens over. */
  MVBool placed = E && (E->what == MV_EV_MOUSE_DOWN || E->what == MV_EV_MOUSE_RIGHT_DOWN ||
                        E->what == MV_EV_MOUSE_UP || E->what == MV_EV_MOUSE_MOVED || E->what == MV_EV_MOUSE_DRAGGED);
  if (placed) WEGetXY(E, &spi->dpi.x, &spi->dpi.y);
  else LaoshuXY(spi->dpi.disco ? DiscoOSWindow(spi->dpi.disco) : nullptr, &spi->dpi.x, &spi->dpi.y);
  if (EscapeKeyIsDown()) {
    StopPronouncingString();
    return;
  }
  collectSyllables(spi, p);
  applyThirdToneSandhi(spi);
  if (spi->count == 0) {
    StopPronouncingString();
    return;
  }
  speechStart(spi);
  ContinuePronouncingString();
}

void
ContinuePronouncingString(void)
{
  StringPronunciationInfo *spi = theSpi;
  speechReap();
  if (spi == nullptr) return;
  if (EscapeKeyIsDown()) {
    StopPronouncingString();
    return;
  }
  if (spi->index >= spi->count) {
    endSequence(0); /* the last syllable may still be sounding */
    return;
  }
  const SyllableInfo *e = &spi->info[spi->index++];
  MouseMouthShape();
  SpyPy(spi->pinyin, e->spy);
  int tone = SpyTone(e->spy);
  spi->dpi.pinyin = spi->pinyin;
  spi->dpi.zin = e->zin;
  spi->dpi.readingNumber = e->readingNumber;
  spi->dpi.nReadings = e->nReadings;
  spi->dpi.toneChanged = e->toneChanged;
  spi->dpi.toneUnmarked = tone < 1 || tone > 4;
  DialogPinyin(&spi->dpi);
}

void
StopPronouncingString(void)
{
  endSequence(1);
}

const SyllableInfo *
PronunciationEntries(size_t *count, size_t *index)
{
  if (theSpi == nullptr) return nullptr;
  if (count) *count = theSpi->count;
  if (index) *index = theSpi->index;
  return theSpi->info;
}

const char *
PronunciationShown(void)
{
  return theSpi ? theSpi->pinyin : "";
}
