/*
** ch_icu.cpp: collation and normalisation through the system's ICU.
**
** ICU finds its own data (the system's libicudata); the system hands it no
** data block. One collator, opened on first use from the short-string
** "AS_LEN_NO_S4" (shifted, English, normalisation on, quaternary strength),
** lives for the run. Constants that depend on the collation data (the
** collator self-test's key, the primary weights of the letters a..z) are
** taken from the running library when the collator opens, not written in
** here, so an ICU upgrade cannot make them lie. Callers: the English-Chinese
** keys (dict/ch_pin MakeZOZEnglishKey), the pinyin key maker (tone-change
** removal), normalising transformations, instant look-up (names).
*/
#include "dict/ch_icu.h"

#include <cstring>
#include <string>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "dict/ch_dict.h"
#include "text/ch_w.h"

static UCollator *theCollator;
static uint8_t variableTopByte; /* 0 until fetched */
/* The primary weights of a..z (bytes before the first level separator). */
static struct {
  uint8_t w[8];
  int len;
} letterWeight[26];

static const char selfTestText[] = "a \xC3\x86gyPt-\xC3\xAF\xC3\x9F_l\xC7\x9C\xE7\xBB\xBF\xE2\x88\x9E";

MVStatus
MirvakInitializeICU(void)
{
  return MV_OK;
}

/* The sort key of a UTF-8 text into key; its length with the final zero,
** 0 on failure or when it does not fit. */
static int32_t
sortKeyOf(const char *s, uint8_t *key, int32_t keySize)
{
  UChar u[128];
  int32_t n = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8(u, 128, &n, s, -1, &err);
  if (U_FAILURE(err) || n >= 128) return 0;
  int32_t len = ucol_getSortKey(theCollator, u, n, key, keySize);
  return len > 0 && len <= keySize ? len : 0;
}

/* Opens and tests the collator and reads the letters' weights; 0 when it
** cannot be had (each failure warned once). */
static MVBool
collatorReady(void)
{
  static MVBool stopCreate, stopTest1, stopTest2;
  UErrorCode err = U_ZERO_ERROR;
  uint8_t k1[300], k2[300], ka[64];
  if (theCollator != nullptr) return 1;
  theCollator = ucol_openFromShortString("AS_LEN_NO_S4", 0, nullptr, &err);
  if (theCollator == nullptr || U_FAILURE(err)) {
    ReallySorryGenericWarning("ICU Collator creation failed", &stopCreate);
    theCollator = nullptr;
    return 0;
  }
  /* the test text's key must exist and be made the same way twice, and its
  ** first byte must be the primary weight of "a" */
  int32_t n1 = sortKeyOf(selfTestText, k1, sizeof k1), n2 = sortKeyOf(selfTestText, k2, sizeof k2);
  int32_t na = sortKeyOf("a", ka, sizeof ka);
  if (n1 == 0 || na == 0) {
    ReallySorryGenericWarning("ICU Collator test failure 1", &stopTest1);
  } else if (n1 != n2 || memcmp(k1, k2, (size_t)n1) != 0 || k1[0] != ka[0]) {
    ReallySorryGenericWarning("ICU Collator test failure 2", &stopTest2);
  } else {
    for (int i = 0; i < 26; i++) {
      char s[2] = {(char)('a' + i), 0};
      uint8_t k[64];
      int32_t n = sortKeyOf(s, k, sizeof k);
      int len = 0;
      while (len < n && len < 8 && k[len] > 1) len++;
      memcpy(letterWeight[i].w, k, (size_t)len);
      letterWeight[i].len = len;
    }
    return 1;
  }
  ucol_close(theCollator);
  theCollator = nullptr;
  return 0;
}

static uint8_t
getVariableTopByte(void)
{
  if (variableTopByte == 0) {
    UErrorCode err = U_ZERO_ERROR;
    uint32_t vt = ucol_getVariableTop(theCollator, &err);
    if (U_SUCCESS(err)) variableTopByte = (uint8_t)(vt >> 24);
  }
  return variableTopByte;
}

size_t
MakeZOZEnglishKeyWithICU(const char *s, size_t sLen, char *buf, size_t bufSize, const char *homBuf,
                         size_t homLen)
{
  static MVBool stopVarTop;
  char text[64];
  UChar u[121];
  int32_t n = 0, m = 0, keyLen;
  UErrorCode err = U_ZERO_ERROR;
  uint8_t *key = (uint8_t *)buf;
  if (s == nullptr || sLen == 0 || sLen > 60 || buf == nullptr || bufSize < homLen + 3) return 0;
  if (!collatorReady()) return 0;
  memcpy(text, s, sLen);
  text[sLen] = 0;
  DeleteParenthetical(text);
  u_strFromUTF8(u, 120, &n, text, -1, &err);
  if (U_FAILURE(err) || n > 120) return 0;
  for (int32_t i = 0; i < n; i++)
    if (u[i] != 0x00B7 && u[i] != 0x2032) u[m++] = u[i];
  keyLen = ucol_getSortKey(theCollator, u, m, key, (int32_t)(bufSize - homLen - 1));
  if (keyLen <= 0 || (size_t)keyLen > bufSize - homLen - 1) return 0;
  /* trailing weights above the variable top (the quaternary level of
  ** trailing punctuation) are dropped so that "word." keys as "word" */
  uint8_t vt = getVariableTopByte();
  if (vt == 0) {
    ReallySorryGenericWarning("Failed to get variable top for ICU collator", &stopVarTop);
  } else {
    while (keyLen > 1 && key[keyLen - 2] > vt) keyLen--;
    key[keyLen - 1] = 0;
  }
  if (keyLen < 2) return 0;
  key[keyLen - 1] = 1;
  memcpy(buf + keyLen, homBuf, homLen);
  buf[keyLen + homLen] = 0;
  return (size_t)keyLen + homLen;
}

/* ---- Normalisation -------------------------------------------------------- */

static const UNormalizer2 *
normalizer(MVNormForm form, UErrorCode *err)
{
  switch (form) {
  case MV_NFC: return unorm2_getNFCInstance(err);
  case MV_NFD: return unorm2_getNFDInstance(err);
  case MV_NFKC: return unorm2_getNFKCInstance(err);
  case MV_NFKD: return unorm2_getNFKDInstance(err);
  }
  *err = U_ILLEGAL_ARGUMENT_ERROR;
  return nullptr;
}

/* UTF-8 to UTF-16 and back, with std::u16string doing the memory. */
static MVStatus
toUTF16(const char *s, std::u16string &u)
{
  int32_t n = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8(nullptr, 0, &n, s, -1, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return MV_ERROR;
  u.resize((size_t)n);
  err = U_ZERO_ERROR;
  u_strFromUTF8((UChar *)u.data(), n, &n, s, -1, &err);
  return U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING ? MV_ERROR : MV_OK;
}

static MVStatus
toUTF8(const std::u16string &u, std::string &s)
{
  int32_t n = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &n, (const UChar *)u.data(), (int32_t)u.size(), &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return MV_ERROR;
  s.resize((size_t)n);
  err = U_ZERO_ERROR;
  u_strToUTF8(s.data(), n, &n, (const UChar *)u.data(), (int32_t)u.size(), &err);
  return U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING ? MV_ERROR : MV_OK;
}

/* Normalises u in place; *changed says whether it was not normalised. */
static MVStatus
normalize16(std::u16string &u, MVNormForm form, MVBool *changed)
{
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2 *nz = normalizer(form, &err);
  if (nz == nullptr || U_FAILURE(err)) return MV_ERROR;
  *changed = 0;
  if (unorm2_isNormalized(nz, (const UChar *)u.data(), (int32_t)u.size(), &err)) return MV_OK;
  if (U_FAILURE(err)) return MV_ERROR;
  err = U_ZERO_ERROR;
  int32_t n = unorm2_normalize(nz, (const UChar *)u.data(), (int32_t)u.size(), nullptr, 0, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return MV_ERROR;
  std::u16string out((size_t)n, u'\0');
  err = U_ZERO_ERROR;
  unorm2_normalize(nz, (const UChar *)u.data(), (int32_t)u.size(), (UChar *)out.data(), n, &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return MV_ERROR;
  u.swap(out);
  *changed = 1;
  return MV_OK;
}

/* Copies s into es, growing it as needed. */
static MVStatus
storeExtenStr(ExtenStr *es, const std::string &s)
{
  while (es->n < s.size() + 1) {
    MVStatus st = GrowExtenStr(es);
    if (st != MV_OK) return st;
  }
  memcpy(es->s, s.c_str(), s.size() + 1);
  return MV_OK;
}

MVStatus
NormalizeStringToNFX(ExtenStr *es, MVNormForm form)
{
  std::u16string u;
  std::string out;
  MVBool changed;
  if (es == nullptr || es->s == nullptr) return MV_ERR_PARAM;
  if (toUTF16(es->s, u) != MV_OK || normalize16(u, form, &changed) != MV_OK) return MV_ERROR;
  if (!changed) return MV_OK;
  if (toUTF8(u, out) != MV_OK) return MV_ERROR;
  return storeExtenStr(es, out);
}

/* The text without tone-change marks (U+0320, U+0323) into out; MV_OK when
** some were removed, MV_NOT_OK when there were none. */
static MVStatus
removeToneChange(const char *s, std::string &out)
{
  std::u16string u, kept;
  MVBool changed;
  if (toUTF16(s, u) != MV_OK || normalize16(u, MV_NFD, &changed) != MV_OK) return MV_ERROR;
  for (char16_t c : u)
    if (c != 0x0320 && c != 0x0323) kept.push_back(c);
  if (kept.size() == u.size()) return MV_NOT_OK;
  if (normalize16(kept, MV_NFC, &changed) != MV_OK || toUTF8(kept, out) != MV_OK) return MV_ERROR;
  return MV_OK;
}

MVStatus
RemoveToneChangeNotationX(ExtenStr *es)
{
  std::string out;
  MVStatus st;
  if (es == nullptr || es->s == nullptr) return MV_ERR_PARAM;
  st = removeToneChange(es->s, out);
  if (st == MV_NOT_OK) return MV_OK;
  return st == MV_OK ? storeExtenStr(es, out) : st;
}

MVStatus
RemoveToneChangeNotation(char *buf, size_t bufSize)
{
  std::string out;
  MVStatus st;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  st = removeToneChange(buf, out);
  if (st != MV_OK) return st;
  if (out.size() + 1 > bufSize) return MV_ERR_BUF_TOO_SMALL;
  memcpy(buf, out.c_str(), out.size() + 1);
  return MV_OK;
}

MVStatus
ZinChangesUnderNFC(ZiNum zin, MVBool *wouldChangeP)
{
  char s[8];
  std::u16string u;
  if (wouldChangeP == nullptr || ZinToMBCZero(zin, s) <= 0) return MV_ERR_PARAM;
  if (toUTF16(s, u) != MV_OK) return MV_ERROR;
  return normalize16(u, MV_NFC, wouldChangeP);
}

MVStatus
CheckWhetherWenjianIsNFC(Wenjian *w, MVBool *isNFC)
{
  char line[3000];
  WjPos saved;
  MVStatus st = MV_OK;
  if (w == nullptr || isNFC == nullptr) return MV_ERR_PARAM;
  *isNFC = 1;
  saved = WjGetPos(w);
  WjGoToTop(w);
  for (;;) {
    std::u16string u;
    MVBool changed;
    if (WjReadLineAndMove(w, line, sizeof line) <= 0) break;
    if (line[0] == '\n' || line[0] == 0) continue;
    if (toUTF16(line, u) != MV_OK || normalize16(u, MV_NFC, &changed) != MV_OK) {
      st = MV_ERROR;
      break;
    }
    if (changed) {
      *isNFC = 0;
      break;
    }
  }
  WjSetPos(w, saved);
  return st;
}

MVStatus
NormalizeWenjianToNFC(Wenjian *w)
{
  MVBool isNFC;
  std::string text, out;
  std::u16string u;
  MVBool changed;
  char line[3000];
  MVStatus st = CheckWhetherWenjianIsNFC(w, &isNFC);
  if (st != MV_OK || isNFC) return st;
  WjGoToTop(w);
  for (int n; (n = WjReadLineAndMove(w, line, sizeof line)) > 0;) text.append(line, (size_t)n);
  if (toUTF16(text.c_str(), u) != MV_OK || normalize16(u, MV_NFC, &changed) != MV_OK || toUTF8(u, out) != MV_OK)
    return MV_ERROR;
  st = WjWipe(w);
  if (st == MV_OK) st = WjAppend(w, out.data(), (WjPos)out.size());
  WjGoToTop(w);
  return st;
}

/* ---- Names, positions, versions -------------------------------------------- */

MVStatus
GetUnicodeName(ZiNum uni, char *buf, size_t bufSize)
{
  UErrorCode err = U_ZERO_ERROR;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  int32_t n = u_charName((UChar32)uni, U_UNICODE_CHAR_NAME, buf, (int32_t)bufSize, &err);
  if (U_FAILURE(err) || n <= 0 || (size_t)n >= bufSize) {
    buf[0] = 0;
    return MV_NOT_OK;
  }
  return MV_OK;
}

/* The letter whose primary weight starts the key at *p (primary compression
** may have dropped the lead byte shared with the letter before); -1 when
** none. */
static int
letterAt(const unsigned char *key, size_t keyLen, size_t *p, int prevLetter)
{
  for (int i = 0; i < 26; i++) {
    size_t len = (size_t)letterWeight[i].len;
    if (len == 0) continue;
    if (*p + len <= keyLen && memcmp(key + *p, letterWeight[i].w, len) == 0) {
      *p += len;
      return i;
    }
    if (prevLetter >= 0 && len > 1 && letterWeight[prevLetter].w[0] == letterWeight[i].w[0] &&
        *p + len - 1 <= keyLen && memcmp(key + *p, letterWeight[i].w + 1, len - 1) == 0) {
      *p += len - 1;
      return i;
    }
  }
  return -1;
}

double
ICUCollationScrollbarPosition(const unsigned char *key, size_t keyLen)
{
  size_t p = 1;
  int first, second, third;
  if (key == nullptr || keyLen <= 1 || !collatorReady()) return 0;
  first = letterAt(key, keyLen, &p, -1);
  if (first == 25) return 1;
  if (first < 0) return 0;
  second = letterAt(key, keyLen, &p, first);
  if (second < 0) return first / 26.0;
  third = letterAt(key, keyLen, &p, second);
  if (third < 0) return first / 26.0;
  double v = (first * 676 + second * 26 + third) / 17576.0;
  return v > 1 ? 1 : v;
}

void
GetIcuVersion(Wenjian *w)
{
  UVersionInfo v;
  char s[U_MAX_VERSION_STRING_LENGTH];
  u_getVersion(v);
  u_versionToString(v, s);
  WjPrintF("N", w, "ICU (International Components for Unicode) version %s (%s)", U_ICU_VERSION, s);
}

void
GetIcuCollationVersion(char *buf, size_t bufSize)
{
  UVersionInfo v;
  char s[U_MAX_VERSION_STRING_LENGTH];
  if (buf == nullptr || bufSize == 0) return;
  buf[0] = 0;
  if (!collatorReady()) return;
  ucol_getVersion(theCollator, v);
  u_versionToString(v, s);
  snprintf(buf, bufSize, "%s", s);
}
