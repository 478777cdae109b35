/*
** ch_band.cpp: band lines of word and English-Chinese entries.
**
** The band type table holds the 33 named types; the two band lists (words,
** English-Chinese) name which types each dictionary knows, each in the
** order of its medium names. A one-letter name means the same type in both
** dictionaries: the letter table is built on first use from the word list,
** then the English-Chinese list.
**
** Callers: the entry displays (ch_ci, ch_eng), the gatherers of index
** information (ch_lb) and the abbreviation windows (ch_abbrev).
*/
#include "dict/ch_band.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_icu.h"
#include "text/ch_w.h"

typedef struct BandType {
  BandWhat type;
  char compressedName; /* 0 for none */
  const char *mediumName;
  const char *longName;
} BandType;

static const BandType bandTypes[] = {
  {B_AB, 'a', "ab", "abbreviation"},       {B_AUTO, 'u', "auto", "automatic"},
  {B_CAP, 'g', "cap", "capitalized"},      {B_CHAR, 'c', "char", "characters"},
  {B_CLASS, 'v', "class", "class"},        {B_CONS, 'o', "cons", "construction"},
  {B_DA, 'y', "da", "date"},               {B_DF, 'd', "df", "definition"},
  {B_EN, 'n', "en", "environment"},        {B_EX, 'x', "ex", "example"},
  {B_FREQ, 'f', "freq", "frequency"},      {B_GR, 0, "gr", "grade"},
  {B_HORIZ, 'h', "h", "hr"},               {B_HH, 'e', "hh", "hanzi-homograph"},
  {B_HZ, 0, "hz", "hanzi"},                {B_IN, 'b', "in", "in"},
  {B_INFL, 0, "infl", "inflection"},       {B_IPA, 0, "ipa", "ipa"},
  {B_MW, 'm', "mw", "measure-word"},       {B_NOTE, 0, "note", "note"},
  {B_OLD, 'l', "old", "old"},              {B_PS, 'p', "ps", "part-of-speech"},
  {B_PSX, 'q', "psx", "ps-extension"},     {B_REF, 'w', "ref", "reference"},
  {B_REM, 'r', "rem", "remark"},           {B_SEE, 'j', "see", "see"},
  {B_SEEALSO, 'k', "seealso", "see-also"}, {B_SEEP, 'z', "seep", "see-p"},
  {B_SER, 's', "ser", "serial-number"},    {B_SPAN, 'i', "span", "spanish"},
  {B_SUB, 0, "sub", "subentry"},           {B_SUBOF, 0, "subof", "subentry-of"},
  {B_TRAN, 't', "tr", "translation"},
};
#define N_BAND_TYPES (sizeof bandTypes / sizeof bandTypes[0])

/* The two lists, in the order of their medium names. */
static const BandWhat ciBands[] = {
  B_AB, B_CHAR, B_CLASS, B_CONS, B_DA, B_DF, B_EN, B_EX, B_FREQ, B_GR, B_HH, B_HORIZ, B_HZ,
  B_IN, B_MW, B_NOTE, B_PS, B_PSX, B_REF, B_REM, B_SEE, B_SEEALSO, B_SEEP, B_SER, B_TRAN,
};
static const BandWhat engBands[] = {
  B_AB, B_AUTO, B_CAP, B_CLASS, B_DF, B_EN, B_EX, B_GR, B_HORIZ, B_HZ, B_INFL, B_IPA, B_NOTE,
  B_OLD, B_PS, B_PSX, B_REF, B_REM, B_SEE, B_SEEALSO, B_SER, B_SPAN, B_SUB, B_SUBOF, B_TRAN,
};
#define N_LIST_BANDS 25

static const BandType *
bandTypeOf(BandWhat t)
{
  for (size_t i = 0; i < N_BAND_TYPES; i++)
    if (bandTypes[i].type == t) return &bandTypes[i];
  return nullptr;
}

static const BandWhat *
bandList(BandDict dict)
{
  return dict == CI_BANDS ? ciBands : dict == ENG_BANDS ? engBands : nullptr;
}

static MVBool
listHas(BandDict dict, BandWhat t)
{
  const BandWhat *list = bandList(dict);
  for (int i = 0; list && i < N_LIST_BANDS; i++)
    if (list[i] == t) return 1;
  return 0;
}

static BandWhat letterTable[26];

static BandWhat
bandOfLetter(char c)
{
  static MVBool built;
  if (!built) {
    for (BandDict d : {CI_BANDS, ENG_BANDS})
      for (int i = 0; i < N_LIST_BANDS; i++) {
        const BandType *bt = bandTypeOf(bandList(d)[i]);
        if (bt->compressedName && letterTable[bt->compressedName - 'a'] == B_NONE)
          letterTable[bt->compressedName - 'a'] = bt->type;
      }
    built = 1;
  }
  return c >= 'a' && c <= 'z' ? letterTable[c - 'a'] : B_NONE;
}

const char *
BandMediumName(BandWhat type)
{
  const BandType *bt = bandTypeOf(type);
  return bt ? bt->mediumName : "";
}

char
BandLetter(BandWhat type)
{
  const BandType *bt = bandTypeOf(type);
  return bt ? bt->compressedName : 0;
}

/* ---- Parsing and writing ---------------------------------------------- */

void
InitializeBandToken(BandToken *b, char *buf, u32 bufSize)
{
  memset(b, 0, sizeof *b);
  b->buf = buf;
  b->bufSize = bufSize;
}

static void
warnOnce(const char *msg, MVBool *given, MVBool suppress)
{
  static MVBool stop;
  if (suppress || *given) return;
  *given = 1;
  ReallySorryGenericWarning(msg, &stop);
}

/* Skips blanks, tabs, line feeds and ideographic spaces. */
static char *
skipWhite(char *p)
{
  for (;;) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    else if ((uc)p[0] == 0xE3 && (uc)p[1] == 0x80 && (uc)p[2] == 0x80) p += 3;
    else return p;
  }
}

MVStatus
ReallyParseBand(BandToken *b, BandDict dict, MVBool allowCompressed, MVBool suppressWarnings)
{
  static MVBool digitsWarned, nameWarned, noteWarned;
  char *p = b->buf;
  b->type = B_NONE;
  b->form = BF_BAD;
  b->digits[0] = b->name[0] = b->note[0] = 0;
  b->content = nullptr;
  b->dict = dict;
  size_t n = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    if (n == BAND_DIGITS_MAX) {
      warnOnce("Band digits cannot exceed 20", &digitsWarned, suppressWarnings);
      return MV_ERR_BAND_DIGITS;
    }
    b->digits[n++] = *p;
  }
  b->digits[n] = 0;
  const char *name = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '@') p++;
  size_t nameLen = (size_t)(p - name);
  if (nameLen > BAND_NAME_MAX) {
    warnOnce("Band name cannot exceed 50 bytes", &nameWarned, suppressWarnings);
    return MV_ERR_BAND_NAME;
  }
  memcpy(b->name, name, nameLen);
  b->name[nameLen] = 0;
  if (*p == '@') {
    const char *note = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    if ((size_t)(p - note) >= BAND_NOTE_MAX) {
      warnOnce("Band comment cannot exceed 100 bytes", &noteWarned, suppressWarnings);
      return MV_ERR_BAND_NAME;
    }
    memcpy(b->note, note, (size_t)(p - note));
    b->note[p - note] = 0;
  }
  if (allowCompressed && nameLen == 1) {
    b->type = bandOfLetter(b->name[0]);
    if (b->type != B_NONE) b->form = BF_COMPRESS;
  } else if (nameLen > 0) {
    const BandWhat *list = bandList(dict);
    for (int i = 0; list && i < N_LIST_BANDS && b->type == B_NONE; i++) {
      const BandType *bt = bandTypeOf(list[i]);
      if (strcmp(b->name, bt->mediumName) == 0) b->type = bt->type, b->form = BF_MEDIUM;
      else if (strcmp(b->name, bt->longName) == 0) b->type = bt->type, b->form = BF_LONG;
    }
  }
  if (b->type == B_NONE) {
    b->form = BF_BAD;
    return MV_ERR_BAND_NAME;
  }
  b->content = skipWhite(p);
  return MV_OK;
}

MVStatus
ParseBand(BandToken *b, BandDict dict, MVBool allowCompressed)
{
  return ReallyParseBand(b, dict, allowCompressed, 0);
}

static std::string
trimmedBlanksTabs(const char *s)
{
  if (s == nullptr) return "";
  while (*s == ' ' || *s == '\t') s++;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) n--;
  return std::string(s, n);
}

MVStatus
MakeBand(BandToken *b, BandDict dict)
{
  static MVBool noneWarned;
  if (b->type == B_NONE) {
    warnOnce("MakeBand:B_NONE", &noneWarned, 0);
    return MV_ERR_BAND_TYPE;
  }
  b->dict = dict;
  /* the content may lie inside the buffer being rebuilt: copy it first */
  std::string content = trimmedBlanksTabs(b->content);
  const BandType *bt = bandTypeOf(b->type);
  if (bt == nullptr || !listHas(dict, b->type)) return MV_ERR_BAND_TYPE;
  std::string line = b->digits;
  MVBool oneLetter = 0;
  switch (b->form) {
  case BF_MEDIUM: line += bt->mediumName; break;
  case BF_LONG: line += bt->longName; break;
  case BF_COMPRESS:
    if (bt->compressedName) line += bt->compressedName;
    else line += bt->mediumName;
    oneLetter = 1;
    break;
  default: return MV_ERR_BAND_FORM;
  }
  if (!(b->type == B_HORIZ && content.empty())) {
    line += b->note;
    if (!content.empty()) line += std::string(oneLetter ? 1 : 3, ' ') + content;
  }
  if (line.size() + 1 > b->bufSize) return MV_ERR_BAND_LENGTH;
  memcpy(b->buf, line.c_str(), line.size() + 1);
  b->content = content.empty() ? b->buf + line.size() : b->buf + line.size() - content.size();
  return MV_OK;
}

MVBool
HeadwordNameMatches(const char *p, const char *name, size_t nameLen)
{
  return strncmp(p, name, nameLen) == 0 && (p[nameLen] == ' ' || p[nameLen] == '\t');
}

MVStatus
ParseHeadwordBand(BandToken *b)
{
  char *p = b->buf;
  if (*p == '.') {
    while (*p && *p != ' ' && *p != '\t') p++;
  } else if (b->dict == CI_BANDS) {
    if (HeadwordNameMatches(p, "pinyin", 6)) p += 6;
    else if (HeadwordNameMatches(p, "py", 2)) p += 2;
  } else if (b->dict == ENG_BANDS) {
    if (HeadwordNameMatches(p, "headword", 8)) p += 8;
    else if (HeadwordNameMatches(p, "hw", 2)) p += 2;
    else if (HeadwordNameMatches(p, "ehw", 3)) p += 3;
  }
  size_t n = strlen(p);
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\n' || p[n - 1] == '\r')) p[--n] = 0;
  p = skipWhite(p);
  b->content = p;
  return *p ? MV_OK : MV_ERR_PARAM;
}

MVStatus
MakeHeadwordBand(BandToken *b, BandDict dict)
{
  std::string content = trimmedBlanksTabs(b->content), line;
  switch (b->form) {
  case BF_MEDIUM: line = std::string(dict == CI_BANDS ? "py" : "hw") + "   " + content; break;
  case BF_LONG: line = std::string(dict == CI_BANDS ? "pinyin" : "headword") + "   " + content; break;
  case BF_COMPRESS: line = content; break;
  default: return MV_ERR_BAND_FORM;
  }
  if (line.size() + 1 > b->bufSize) return MV_ERR_BAND_LENGTH;
  memcpy(b->buf, line.c_str(), line.size() + 1);
  b->content = b->buf + line.size() - content.size();
  return MV_OK;
}

const char *
AdjustBandName(const char *name, BandForm bandForm, BandDict dict)
{
  if (name == nullptr || (bandForm != BF_MEDIUM && bandForm != BF_LONG)) return "?";
  const BandWhat *list = bandList(dict);
  for (int i = 0; list && i < N_LIST_BANDS; i++) {
    const BandType *bt = bandTypeOf(list[i]);
    MVBool match = strcmp(name, bt->mediumName) == 0 || strcmp(name, bt->longName) == 0 ||
                   (bt->compressedName && name[0] == bt->compressedName && name[1] == 0);
    if (match) return bandForm == BF_MEDIUM ? bt->mediumName : bt->longName;
  }
  return "?";
}

/* ---- Abridgment --------------------------------------------------------- */

/* Removes every occurrence of s. */
static void
removeAll(std::string &t, const char *s)
{
  size_t n = strlen(s);
  for (size_t at; (at = t.find(s)) != std::string::npos;) t.erase(at, n);
}

MVStatus
AbridgeString(char *content)
{
  std::string t = content;
  size_t at = t.find("@@");
  if (at != std::string::npos) {
    t.erase(at);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n')) t.pop_back();
  }
  removeAll(t, "@a@");
  for (size_t open; (open = t.find("@{")) != std::string::npos;) {
    size_t close = t.find('}', open + 2);
    if (close == std::string::npos) break;
    t.erase(open, close + 1 - open);
  }
  if (t == content) return MV_NOT_OK;
  memcpy(content, t.c_str(), t.size() + 1);
  return MV_OK;
}

MVStatus
UnabridgeString(char *content)
{
  std::string t = content;
  if (t.find("@a@") != std::string::npos) {
    t.clear();
  } else {
    removeAll(t, "@@");
    for (size_t open; (open = t.find("@{")) != std::string::npos;) {
      size_t close = t.find('}', open + 2);
      if (close == std::string::npos) break;
      t.erase(close, 1);
      t.erase(open, 2);
    }
  }
  if (t == content) return MV_NOT_OK;
  memcpy(content, t.c_str(), t.size() + 1);
  return MV_OK;
}

MVStatus
AbridgeOrUnabridgeString(char *content, MVBool abridge)
{
  return abridge ? AbridgeString(content) : UnabridgeString(content);
}

MVStatus
AbridgeOrUnabridgeBand(BandToken *b, MVBool abridge)
{
  if (b->type == B_REM || b->content == nullptr) return MV_NOT_OK;
  return AbridgeOrUnabridgeString(b->content, abridge);
}

MVStatus
UnabridgeBand(BandToken *b)
{
  return AbridgeOrUnabridgeBand(b, 0);
}

/* ---- Below the rule ----------------------------------------------------- */

void
CopyBelowHorizontalRule(Wenjian *wD, Wenjian *wB, BandToken *b)
{
  WjAppendHorizontalRule(wD);
  MVBool atLineStart = 1, dropping = 0;
  for (;;) {
    int n = WjReadLineAndMove(wB, b->buf, (int)b->bufSize);
    if (n <= 0) break;
    MVBool endsLine = b->buf[n - 1] == '\n';
    if (atLineStart) {
      dropping = 0;
      std::string piece = b->buf;
      if (ReallyParseBand(b, CI_BANDS, 1, 1) == MV_OK && b->type == B_REM) {
        dropping = 1;
      } else if (b->type == B_NOTE) {
        WjAppendStr(wD, b->content);
      } else {
        WjAppendStr(wD, piece.c_str());
      }
    } else if (!dropping) {
      WjAppendStr(wD, b->buf);
    }
    atLineStart = endsLine;
  }
  WjMakeSureEndsInNewline(wD);
}

MVStatus
NormalizeHomophoneNumber(BandToken *b)
{
  if (b->content == nullptr || *b->content < '0' || *b->content > '9') return MV_NOT_OK;
  RaiseHomophoneNumber(b->content, b->bufSize - (u32)(b->content - b->buf));
  return MV_OK;
}

/* ---- Numbering marks ---------------------------------------------------- */

void
CircledSenseNumber(int n, char *buf, size_t bufSize)
{
  ZiNum z = ZI_NONE;
  if (n >= 0 && n <= 19) z = 0x2460 + (ZiNum)n;
  else if (n >= 20 && n <= 34) z = 0x3251 + (ZiNum)(n - 20);
  else if (n >= 35 && n <= 49) z = 0x32B1 + (ZiNum)(n - 35);
  if (z != ZI_NONE && bufSize >= 5) ZinToMBCZero(z, buf);
  else snprintf(buf, bufSize, "(%d)", n + 1);
}

static void
blankFirst(Wenjian *wD, WjPos startPos)
{
  if (WjNBytes(wD) > startPos) WjAppendStr(wD, " ");
}

void
ProcessBandDiamondsAndCircles(DiamondCircle *dc, BandToken *b, Wenjian *wD, WjPos startPos)
{
  dc->didCircle = 0;
  if (b->type == B_PS) {
    dc->circNumber = dc->secondaryCircNumber = 0;
    blankFirst(wD, startPos);
    if (dc->partOfSpeechCount++ == 0) dc->multiplePS = b->digits[0] != 0;
    else WjAppendStr(wD, "\u25C6");
    return;
  }
  if (b->digits[0] == 0 || b->type == B_CHAR || b->type == B_EX || b->type == B_TRAN || b->type == B_MW ||
      b->type == B_HZ)
    return;
  size_t k = dc->multiplePS ? 1 : 0;
  if (strlen(b->digits) <= k) return;
  int digit = b->digits[k] - '0';
  char mark[16];
  if (digit == (dc->circNumber + 1) % 10) {
    blankFirst(wD, startPos);
    CircledSenseNumber(dc->circNumber, mark, sizeof mark);
    WjAppendStr(wD, mark);
    dc->circNumber++;
    dc->secondaryCircNumber = 0;
    dc->didCircle = 1;
  } else if (b->digits[k + 1] != 0) {
    blankFirst(wD, startPos);
    ZinToMBCZero(0x24D0 + (ZiNum)dc->secondaryCircNumber, mark);
    WjAppendStr(wD, mark);
    if (dc->secondaryCircNumber < 25) dc->secondaryCircNumber++;
    dc->didCircle = 1;
  }
}

/* ---- Small writers ------------------------------------------------------ */

void
AppendGradeNotation(Wenjian *w, const char *content, MVBool space)
{
  if (content == nullptr || *content == '*') return;
  if (space && !WjEndsInZin(w, ' ')) WjAppendStr(w, " ");
  WjPrintF("a", w, "<wow value='{%s}' band='gr' />", content);
}

/* The serial is the last bracketed group: the words before it may carry
** brackets of their own (a full form, "砖[甎] [serial]"), which stay text. */
char *
ChopNumBrackets(char *buf, Wenjian *w, UUsageNum unum)
{
  char *open = strrchr(buf, '[');
  if (open == nullptr) return nullptr;
  char *q = open;
  while (q > buf && (q[-1] == ' ' || q[-1] == '\t')) q--;
  *q = 0;
  char *ser = open + 1;
  char *close = strchr(ser, ']');
  if (close == nullptr) return nullptr;
  *close = 0;
  char attr[300];
  if (w != nullptr && MakeCmdAttribute(attr, sizeof attr, "cmd", UUCommandName(unum), ser, 0, nullptr) == MV_OK)
    WjPrintF("a", w, "<wow %s shape='6' />", attr);
  return ser;
}

static int seeDepth; /* see-references showing the referenced entry's line */

void
AppendSeeBand(Wenjian *wD, const DictOpt *diop, WjPos startPos, BandToken *b, u32 flags)
{
  MVBool word = b->dict == CI_BANDS;
  if (word && diop->hidePinyin && diop->hideHanzi) return;
  blankFirst(wD, startPos);
  std::string content = b->content ? b->content : "";
  if (content.find('[') == std::string::npos) WjAppendStr(wD, "\u2192");
  std::string text(content.size() * 2 + 16, '\0');
  memcpy(&text[0], content.c_str(), content.size() + 1);
  RaiseHomophoneNumber(&text[0], text.size());
  char *ser = ChopNumBrackets(&text[0], wD, word ? UU_CI : UU_YINGHAN);
  WjAppendStr(wD, "See ");
  if (b->type == B_SEEALSO || b->type == B_HH) WjAppendStr(wD, "also ");
  if (diop->hideToneChange) RemoveToneChangeNotation(&text[0], text.size());
  WjAppendStr(wD, text.c_str());
  if ((flags & 0x4000) && (flags & 0x100) && !(flags & 0x8000) && (b->type == B_SEE || b->type == B_SEEP) &&
      ser != nullptr && seeDepth < 3) {
    std::string serial = ser;
    u32 f = flags | 0x8000 | 0x10000;
    WjAppendStr(wD, " || ");
    seeDepth++;
    if (word) GetCiLineBySerialIntoWenjian(wD, serial.c_str(), f, diop);
    else GetEnglishLineBySerialIntoWenjian(wD, serial.c_str(), f, diop);
    seeDepth--;
  }
}

ZiNum
CapitalizePinyinLetter(ZiNum z)
{
  if (z >= 'a' && z <= 'z') return z - 0x20;
  if (z >= 0xE0 && z <= 0xFE && z != 0xF7) return z - 0x20;
  if (z == 0x101 || z == 0x113 || z == 0x11B || z == 0x12B || z == 0x14D || z == 0x16B) return z - 1;
  if (z >= 0x1CE && z <= 0x1DC && (z & 1) == 0) return z - 1;
  return z;
}

void
ReplaceTilde(Wenjian *w, BandToken *b, const char *headword)
{
  const char *p = b->content ? b->content : "";
  std::string s = p;
  MVBool capitalize = 0;
  if (s.compare(0, 3, "\u223C") == 0 && !s.empty()) {
    char last = s.back();
    capitalize = last == '!' || last == '.' || last == '?';
  }
  while (*p) {
    const char *at = p;
    ZiNum z = ZiNumberAdvance(&p);
    if (z != 0x223C) {
      WjAppend(w, at, (WjPos)(p - at));
      continue;
    }
    const char *after = p;
    ZiNum next = *p ? ZiNumberAdvance(&after) : 0;
    if (next == 0x0320 || next == 0x0323) {
      WjAppend(w, at, (WjPos)(after - at));
      p = after;
      continue;
    }
    const char *hw = headword ? headword : "\u223C";
    if (capitalize && headword) {
      const char *h = hw;
      ZiNum first = ZiNumberAdvance(&h);
      WjAppendZin(w, CapitalizePinyinLetter(first));
      WjAppendStr(w, h);
    } else {
      WjAppendStr(w, hw);
    }
    capitalize = 0;
  }
}

void
AppendWithoutBrackets(Wenjian *w, const char *text)
{
  std::string s;
  for (const char *p = text ? text : ""; *p; p++)
    if (*p != '[' && *p != ']') s += *p;
  WjAppendStr(w, s.c_str());
}

MVStatus
FindEntryBandAndWjPos(Wenjian *w, BandToken *b, BandDict dict, BandWhat type, MVBool doRewind, WjPos *posP)
{
  if (w == nullptr || b == nullptr || dict == UNK_BANDS || type == B_NONE) return MV_NOT_OK;
  if (doRewind) {
    /* the first line is the headword, never a band */
    WjGoToTop(w);
    if (WjReadChompLineAndMove(w, b->buf, (int)b->bufSize) <= 0) return MV_NOT_OK;
  }
  for (;;) {
    WjPos at = WjGetPos(w);
    if (WjReadChompLineAndMove(w, b->buf, (int)b->bufSize) <= 0) return MV_NOT_OK;
    if (posP) *posP = at;
    if (b->buf[0] == 0 || ReallyParseBand(b, dict, 1, 1) != MV_OK) continue;
    /* the rule under an entry's bands ends them: what follows is not the entry's */
    if (b->type == B_HORIZ) return MV_NOT_OK;
    if (b->type == type) return MV_OK;
  }
}

MVStatus
FindEntryBand(Wenjian *w, BandToken *b, BandDict dict, BandWhat type, MVBool doRewind)
{
  return FindEntryBandAndWjPos(w, b, dict, type, doRewind, nullptr);
}

void
CopyCutAtCharacter(char *to, size_t toSize, const char *from)
{
  if (to == nullptr || toSize == 0) return;
  size_t n = strlen(from);
  if (n >= toSize) {
    n = toSize - 1;
    while (n > 0 && ((uc)from[n] & 0xC0) == 0x80) n--; /* never half a character */
  }
  memcpy(to, from, n);
  to[n] = 0;
}

void
AppendBracketPart(Wenjian *w, const char *text, MVBool inside)
{
  std::string r;
  int depth = 0;
  for (const char *p = text ? text : ""; *p; p++) {
    if (*p == '[') depth++;
    else if (*p == ']') depth = depth > 0 ? depth - 1 : 0;
    else if ((depth > 0) == (inside != 0)) r += *p;
  }
  WjAppendStr(w, r.c_str());
}

void
CopyEntrySerial(Wenjian *w, BandDict dict, char *serial, size_t serialSize)
{
  char line[3000];
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  if (serial == nullptr || serialSize == 0) return;
  serial[0] = 0;
  if (FindEntryBand(w, &b, dict, B_SER, 1) == MV_OK) CopyCutAtCharacter(serial, serialSize, b.content);
}
