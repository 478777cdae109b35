/*
** ch_cnvrt.cpp: the convert key. Turns what the user has just typed into
** Chinese: the user's convert table, built-in punctuation and special
** sequences (quotes, dates, code points, circled and superscript digits,
** full-width letters, description snippets, tone-change marks), numbers,
** Braille cells, and otherwise the candidates of the pinyin before the
** insertion point, shown on the conversion bar. Also the variant-insensitive
** search tables that Find uses.
**
** Callers: the single-line editor and the editing engine (the convert key),
** handwriting recognition (ChooseFromListOfHanzi), Find (the search tables),
** the save code (SetIfConvertFileModified); the editing code below reaches
** these through the one service table registered here when the program is
** loaded (MVConversionService). The bar's window, keys and mouse
** are ch_cnvrt_os.cpp's; the record both halves share is described in
** ch_cnvrt_int.h. Dictionary look-ups come from c/dict.
**
** The convert table ("convert.mirvak" or "convert_custom.mirvak" in the
** text folder) is outside input: one "key<TAB>replacement" a line, lines of
** more than 3,000 bytes are skipped. It is kept in memory sorted by key
** length, longest first; keys of equal length keep file order, so of two
** identical keys the first line wins.
*/
#include "convert/ch_cnvrt_int.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "dict/ch_zilist.h"
#include "dict/ch_bihua.h"
#include "dict/ch_cband.h"
#include "dict/ch_ci.h"
#include "dict/ch_zidian.h"
#include "dict/ch_dict.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_icu.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

ConvertMenuData *mD;

static CvtCallback cvtCallbackFunction;
static void *cvtCallbackData;
static MVBool convertTableModified;
static const char convertFname[] = "convert.mirvak";
static const char convertCustomFname[] = "convert_custom.mirvak";

#define CVT_TABLE_LINE_MAX 3000 /* longer lines of the convert table are skipped */
#define CVT_MAX_ITEMS 100       /* word entries a phrase or syllable look-up takes */
#define CVT_FUZZY_MAX 200       /* bytes of a fuzzy-edited phrase */
#define CVT_BAND_ZI 20          /* characters and written forms of one word */

/* ==== Variant-insensitive search tables =================================== */


static size_t (*variantSource)(ZiNum, ZiNum *) = GetAllZiVariants;

void
CvtSetVariantSourceForTests(size_t (*fn)(ZiNum zin, ZiNum *variants))
{
  variantSource = fn ? fn : GetAllZiVariants;
}

/* One character of the search string, folded; new forms join the table. */
static ZiNum
FoldSearchZin(ZiMapTable *map, ZiNum c)
{
  c = FFXlatCompatible(c);
  if (ZinIsCJK(c)) {
    for (size_t i = 0; i < map->count; i++)
      if (map->simpZin[i] == c) return c;
    for (size_t i = 0; i < map->count; i++)
      if (map->fullZin[i] == c) return map->simpZin[i];
    if (map->count >= ZI_MAP_MAX) return c;
    ZiNum v[16] = {c};
    size_t n = variantSource(c, v);
    if (n <= 1 || n > 12) return c;
    ZiNum r = v[n - 1];
    for (size_t i = 0; i + 1 < n && map->count < ZI_MAP_MAX; i++) {
      map->fullZin[map->count] = v[i];
      map->simpZin[map->count] = r;
      map->count++;
    }
    return r;
  }
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  ZiNum d = SuperscriptToDigit(c);
  return d != ZI_NONE ? d : c;
}

MVBool
MakeSearchStringAndTable(const char *s, ZiNum *z, ZiMapTable *map)
{
  memset(map, 0, sizeof *map);
  MVBool inclusive = CfgOptionSearchInclusive(MV_ASK) ? 1 : 0;
  size_t n = 0;
  const char *p = s;
  while (p && *p) {
    ZiNum c = ZiNumberAdvance(&p);
    z[n++] = inclusive ? FoldSearchZin(map, c) : c;
  }
  z[n] = 0;
  return inclusive;
}

/* ==== The client's text ==================================================== */

/* Replaces bytes [start, end) of the client's text with rep; the insertion
** point goes to the end of rep, which becomes the portion shown. 0 (and
** nothing changed) when the result would not fit. */
static MVBool
CsReplace(ConvertStuff *cs, size_t start, size_t end, const char *rep, size_t repLen)
{
  size_t len = *cs->lenp;
  if (start > end || end > len) return 0;
  size_t newLen = len - (end - start) + repLen;
  if (newLen + 1 > cs->sSize) return 0;
  memmove(cs->s + start + repLen, cs->s + end, len - end);
  memcpy(cs->s + start, rep, repLen);
  cs->s[newLen] = 0;
  *cs->lenp = newLen;
  *cs->ofsp = start + repLen;
  cs->portionLen = repLen;
  return 1;
}

static MVBool
CsReplaceZins(ConvertStuff *cs, size_t start, size_t end, const ZiNum *z, size_t n)
{
  char buf[64];
  size_t len = 0;
  for (size_t i = 0; i < n && len + 4 < sizeof buf; i++) len += (size_t)ZinToMBC(z[i], buf + len);
  return CsReplace(cs, start, end, buf, len);
}

static MVBool
CsReplaceZin(ConvertStuff *cs, size_t start, size_t end, ZiNum z)
{
  return CsReplaceZins(cs, start, end, &z, 1);
}

/* ==== The convert table ==================================================== */

typedef struct CvtTableLine {
  std::string key, rep; /* rep with "\n" and "\t" already turned into LF and TAB */
} CvtTableLine;

static std::vector<CvtTableLine> convertTable;
static MVBool convertTableLoaded;

MVBool
ConvertTableModified(MVBoolOp op)
{
  return GetSetOrToggle(&convertTableModified, op);
}

void
SetIfConvertFileModified(const char *fullPath)
{
  char path[MV_PATH_BUF];
  if (fullPath == nullptr) return;
  for (const char *name : {convertFname, convertCustomFname})
    if (GetMirvakFilePath(path, sizeof path, TEXTPATH, name) == MV_OK && strcmp(path, fullPath) == 0)
      ConvertTableModified(MV_SET_TRUE);
}

/* The replacement of a line: up to the next TAB, with the escapes resolved. */
static std::string
UnescapeReplacement(const char *p, size_t n)
{
  std::string r;
  for (size_t i = 0; i < n; i++) {
    if (p[i] == '\\' && i + 1 < n && (p[i + 1] == 'n' || p[i + 1] == 't')) {
      r += p[i + 1] == 'n' ? '\n' : '\t';
      i++;
    } else
      r += p[i];
  }
  return r;
}

/* Whether a line is UTF-8 throughout, without NUL bytes: other lines are
** not used, so the client's text never receives broken sequences. */
static MVBool
IsWellFormedUTF8(const std::string &line)
{
  const char *p = line.c_str(), *end = p + line.size();
  while (p < end) {
    int n = 0;
    if (*p == 0 || ZiNumberLen(p, &n) == ZI_BAD || n <= 0) return 0;
    p += n;
  }
  return 1;
}

/* Reads the open table file into convertTable; MV_OK, or MV_ERR_READ. */
static MVStatus
ReadConvertTable(FILE *f)
{
  std::vector<CvtTableLine> lines;
  std::string line;
  MVBool tooLong = 0;
  int c;
  for (;;) {
    c = getc(f);
    if (c != EOF && c != '\n') {
      if (line.size() < CVT_TABLE_LINE_MAX) line += (char)c;
      else tooLong = 1;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (!tooLong && line.size() >= 3 && line[0] != '\t' && line[0] != '#' && tab != std::string::npos &&
        IsWellFormedUTF8(line)) {
      size_t end = line.find('\t', tab + 1);
      if (end == std::string::npos) end = line.size();
      CvtTableLine l = {line.substr(0, tab), UnescapeReplacement(line.data() + tab + 1, end - tab - 1)};
      if (!l.rep.empty()) lines.push_back(std::move(l));
    }
    line.clear();
    tooLong = 0;
    if (c == EOF) break;
  }
  if (ferror(f)) return MV_ERR_READ;
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CvtTableLine &a, const CvtTableLine &b) { return a.key.size() > b.key.size(); });
  convertTable.swap(lines);
  return MV_OK;
}

/* Loads the table when it is not loaded yet or has been flagged for a
** reload. Returns whether a table is loaded. */
static MVBool
LoadConvertTableIfNeeded(void)
{
  if (convertTableLoaded && !ConvertTableModified(MV_ASK) && !CfgOptConvertTableChanged(MV_ASK)) return 1;
  MVBool reload = convertTableLoaded;
  convertTable.clear();
  convertTableLoaded = 0;
  ConvertTableModified(MV_SET_FALSE);
  CfgOptConvertTableChanged(MV_SET_FALSE);
  const char *name = CfgOptionCustomCvrtTable(MV_ASK) ? convertCustomFname : convertFname;
  FILE *f = OpenMirvakFile(TEXTPATH, name, "rb", nullptr, 0);
  if (f == nullptr && name == convertCustomFname) {
    CfgOptionCustomCvrtTable(MV_SET_FALSE);
    HookOptionsChanged();
    name = convertFname;
    f = OpenMirvakFile(TEXTPATH, name, "rb", nullptr, 0);
  }
  char msg[200];
  if (f == nullptr) {
    if (reload) {
      snprintf(msg, sizeof msg, "File missing: %s", name);
      DialogAck(msg);
    }
    return 0;
  }
  MVStatus st = ReadConvertTable(f);
  fclose(f);
  if (st != MV_OK) {
    if (reload) {
      snprintf(msg, sizeof msg, "Error reading file: %s", name);
      DialogAck(msg);
    }
    return 0;
  }
  convertTableLoaded = 1;
  return 1;
}

/* The first line whose key ends at the insertion point. */
static MVBool
SearchConvertTable(ConvertStuff *cs)
{
  size_t ins = *cs->ofsp;
  for (const CvtTableLine &l : convertTable) {
    size_t k = l.key.size();
    if (k > ins || memcmp(cs->s + ins - k, l.key.data(), k) != 0) continue;
    return CsReplace(cs, ins - k, ins, l.rep.data(), l.rep.size());
  }
  return 0;
}

/* ==== Built-in sequences =================================================== */

/* Punctuation, used only while no convert table is loaded; w is the working
** offset. */
static MVBool
ConvertPunctuation(ConvertStuff *cs, size_t w)
{
  const char *s = cs->s;
  char c = s[w - 1];
  switch (c) {
  case '!': return CsReplaceZin(cs, w - 1, w, 0xFF01);
  case ',': return CsReplaceZin(cs, w - 1, w, 0xFF0C);
  case '\\': return CsReplaceZin(cs, w - 1, w, 0x3001);
  case '~': return CsReplaceZin(cs, w - 1, w, 0x223C);
  case '.': {
    static const ZiNum dots[5] = {0, 0x3002, 0x2022, 0x25E6, 0x2026};
    size_t n = 0;
    while (n < w && s[w - 1 - n] == '.') n++;
    return n <= 4 && CsReplaceZin(cs, w - n, w, dots[n]);
  }
  case ':':
    if (w >= 3 && s[w - 3] == 't' && s[w - 2] == 'p') return 0; /* a web address */
    return CsReplaceZin(cs, w - 1, w, 0xFF1A);
  case '?':
    if (w >= 2 && s[w - 2] == '?') return CsReplaceZin(cs, w - 2, w, 0x0294);
    return CsReplaceZin(cs, w - 1, w, 0xFF1F);
  case '_': return w >= 3 && ZiNumber(s + w - 3) == 0x012B && CsReplaceZin(cs, w - 1, w, 0x0320);
  default: return 0;
  }
}

/* The "%" date codes; code is the byte before the "%" (0 when none). */
static MVBool
ConvertDate(ConvertStuff *cs, size_t w)
{
  char code = w >= 2 ? cs->s[w - 2] : 0;
  i64 now = MirvakTimeNow();
  struct tm local, utc;
  char user[128] = "", date[128] = "", out[300];
  const char *isoLocal = "%Y-%m-%dT%H:%M:%S%Z", *chinese = "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5";
  if (MirvakLocalTime(now, &local) != MV_OK) return 0;
  size_t n = 0;
  switch (code) {
  case '-': n = strftime(out, sizeof out, "%Y-%m-%d", &local); break;
  case ':': n = strftime(out, sizeof out, "%Y%m%d: ", &local); break;
  case 'l': n = strftime(out, sizeof out, isoLocal, &local); break;
  case 'z':
    if (MirvakZuluTime(now, &utc) != MV_OK) return 0;
    n = strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &utc);
    break;
  case 'r':
  case 's':
    if (MirvakGetUserName(user, 101) != MV_OK) return 0;
    if (strftime(date, sizeof date, code == 'r' ? chinese : isoLocal, &local) == 0) return 0;
    n = (size_t)snprintf(out, sizeof out, code == 'r' ? "rem@%s%s   " : "%s %s: ", user, date);
    if (n >= sizeof out) return 0;
    break;
  default:
    n = strftime(out, sizeof out, chinese, &local);
    return n > 0 && CsReplace(cs, w - 1, w, out, n);
  }
  return n > 0 && CsReplace(cs, w - 2, w, out, n);
}

static MVBool
IsHexDigit(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/* "#" after 1 to 6 hexadecimal digits: the character with that code point. */
static MVBool
ConvertCodePoint(ConvertStuff *cs, size_t w)
{
  size_t k = 0;
  while (k < 6 && k + 1 < w && IsHexDigit(cs->s[w - 2 - k])) k++;
  if (k == 0) return 0;
  ZiNum z = (ZiNum)strtoul(std::string(cs->s + w - 1 - k, k).c_str(), nullptr, 16);
  if (z == 0 || z == 13 || z == 127 || !ZinIsLegal(z)) return 0;
  if (ZinIsNoncharacter(z) && CfgOptionReplaceNoncharacters(MV_ASK)) z = 0xFFFD;
  return CsReplaceZin(cs, w - 1 - k, w, z);
}

/* "|": tone-change notation after U+223C, U+01DA or a third-tone vowel. */
static MVBool
ConvertToneChangeMark(ConvertStuff *cs, size_t w)
{
  int pl = 0;
  ZiNum z = PreviousZin(cs->s, w - 1, &pl);
  if (z == ZI_NONE || z == ZI_BAD) return 0;
  if (z == 0x223C) return CsReplaceZin(cs, w - 1, w, 0x0323);
  size_t start = w - 1 - (size_t)pl;
  if (z == 0x01DA) {
    const ZiNum seq[3] = {0x1EE5, 0x0308, 0x030C};
    return CsReplaceZins(cs, start, w, seq, 3);
  }
  int tone = 0;
  char base = UniPyChar(z, &tone);
  MVBool special = z == 0x012B || z == 0x012A || z == 0x00F9 || z == 0x00D9;
  if (base == 0 || (tone != 3 && !special)) return 0;
  ZiNum dotted = AddDotBelowVowel((ZiNum)(uc)base);
  if (dotted == ZI_NONE || tone < 1 || tone > 4) return 0;
  static const ZiNum marks[5] = {0, 0x0304, 0x0301, 0x030C, 0x0300};
  const ZiNum seq[2] = {dotted, marks[tone]};
  return CsReplaceZins(cs, start, w, seq, 2);
}

/* The sample description that "zdl" inserts: 江 as water radical and 工. */
static const char zdlSample[] = "\xEE\xBF\xBFzdl\n"
                                "<zdl char='' uni='' points='0,0 128,128' radical='K85'>\n"
                                "\t<comp char='\xEE\x80\x80' points='0,0 32,128' />\n"
                                "\t<comp char='\xE5\xB7\xA5' points='40,0 128,128' />\n"
                                "</zdl>\n";

static MVBool
EndsWith(const char *s, size_t w, const char *tail)
{
  size_t n = strlen(tail);
  return w >= n && memcmp(s + w - n, tail, n) == 0;
}

/* The letter is the first byte of the text and the line ends after it. */
static MVBool
AloneAtStart(ConvertStuff *cs, size_t w)
{
  return w == 1 && (cs->s[w] == '\n' || w == *cs->lenp);
}

static MVBool
ConvertSpecialSequence(ConvertStuff *cs, size_t w)
{
  const char *s = cs->s;
  char c = s[w - 1], prev = w >= 2 ? s[w - 2] : 0;
  MVBool opening = w == 1 || prev == ' ' || prev == '\t';
  switch (c) {
  case '"': return CsReplaceZin(cs, w - 1, w, opening ? 0x201C : 0x201D);
  case '\'': return CsReplaceZin(cs, w - 1, w, opening ? 0x2018 : 0x2019);
  case '#': return ConvertCodePoint(cs, w);
  case '%': return ConvertDate(cs, w);
  case ';': {
    char key[8];
    return GetSpecialConvertKeyAsString(key, sizeof key) == MV_OK && CsReplace(cs, w - 1, w, key, strlen(key));
  }
  case '@':
    if (prev >= 'a' && prev <= 'z') return CsReplaceZin(cs, w - 2, w, 0x24D0 + (ZiNum)(prev - 'a'));
    if (w >= 3 && s[w - 3] == '1' && prev >= '0' && prev <= '9')
      return CsReplaceZin(cs, w - 3, w, 0x2460 + 9 + (ZiNum)(prev - '0'));
    if (w >= 3 && s[w - 3] == '2' && prev == '0') return CsReplaceZin(cs, w - 3, w, 0x2473);
    if (prev >= '1' && prev <= '9') return CsReplaceZin(cs, w - 2, w, 0x2460 + (ZiNum)(prev - '1'));
    if (prev == '0') return CsReplaceZin(cs, w - 2, w, 0x24EA);
    return 0;
  case '^': return prev >= '0' && prev <= '9' && CsReplaceZin(cs, w - 2, w, ConvertDigitToSuperscript(prev));
  case 'c':
    if (AloneAtStart(cs, w)) {
      static const char comp[] = "\t<comp char='\xE4\xB8\x80' points='0,0 128,128' />";
      return CsReplace(cs, 0, 1, comp, sizeof comp - 1);
    }
    if (EndsWith(s, w, "ccc")) {
      static const char t[] = "\xEE\xBF\xBFzdl\n<zdl >\n\n</zdl>";
      return CsReplace(cs, w - 3, w, t, sizeof t - 1);
    }
    if (EndsWith(s, w, "cc")) return CsReplace(cs, w - 2, w, "\xEE\xBF\xBFzdl\n", 7);
    return 0;
  case 'l':
    if (EndsWith(s, w, "zdll")) {
      static const char t[] = "\xEE\xBF\xBFzdllist\n<zdl-list>\n\n</zdl-list>";
      return CsReplace(cs, w - 4, w, t, sizeof t - 1);
    }
    if (EndsWith(s, w, "zdl")) return CsReplace(cs, w - 3, w, zdlSample, sizeof zdlSample - 1);
    return 0;
  default: break;
  }
  if (c == 's' && AloneAtStart(cs, w)) {
    static const char t[] = "\t<stroke type='h' points='0,64 128,64' />";
    return CsReplace(cs, 0, 1, t, sizeof t - 1);
  }
  if (c == 's' && EndsWith(s, w, "sss")) return CsReplace(cs, w - 3, w, "\xEE\xBF\xBFstroke ", 10);
  if ((c == 't' || c == 'w') && AloneAtStart(cs, w)) return CsReplace(cs, 0, 1, "\xEE\xBF\xBFzdl", 6);
  const char *attr = nullptr;
  switch (c) {
  case 'h': attr = " head='cut'"; break;
  case 'p': attr = " points='0,0 128,128'"; break;
  case 'r': attr = " radical='K0'"; break;
  case 't': attr = " tail='cut'"; break;
  case 'v': attr = " variant='1'"; break;
  default: break;
  }
  if (attr && (prev == ' ' || prev == '\'') && w >= 2 && (s[w] == ' ' || s[w] == '>'))
    return CsReplace(cs, w - 1, w, attr, strlen(attr));
  if (c == 'w' && w >= 3 && prev == 'f') {
    char a = s[w - 3];
    if (a >= '!' && a <= '~') return CsReplaceZin(cs, w - 3, w, 0xFF01 + (ZiNum)(a - '!'));
    if (a == ' ') return CsReplaceZin(cs, w - 3, w, 0x3000);
  }
  if (c == '|') return ConvertToneChangeMark(cs, w);
  return 0;
}

/* A letter that can end a pinyin final: a digit after it is a tone. */
static MVBool
IsLastCharOfFinal(char c)
{
  return c && strchr("aeginoruvAEGINORUV", c) != nullptr;
}

/* Digits into Chinese numerals (the option's step). */
static MVBool
ConvertNumber(ConvertStuff *cs)
{
  static const ZiNum numerals[10] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
  const char *s = cs->s;
  size_t ins = *cs->ofsp;
  char c = s[ins - 1];
  if (c < '0' || c > '9') return 0;
  char prev = ins >= 2 ? s[ins - 2] : 0;
  if (c >= '1' && c <= '4' && IsLastCharOfFinal(prev)) return 0; /* a tone digit */
  if (prev == 's' || (ins >= 3 && s[ins - 3] == 's' && prev >= '0' && prev <= '9')) return 0; /* strokes */
  if (c != '0') return CsReplaceZin(cs, ins - 1, ins, numerals[c - '0']);
  struct {
    const char *tail;
    ZiNum zin;
  } endings[] = {{"10000", CfgOptionSimpleForm(MV_ASK) ? (ZiNum)0x4E07 : (ZiNum)0x842C},
                 {"1000", 0x5343},
                 {"100", 0x767E},
                 {"10", 0x5341}};
  for (auto &e : endings)
    if (EndsWith(s, ins, e.tail)) return CsReplaceZin(cs, ins - strlen(e.tail), ins, e.zin);
  return CsReplaceZin(cs, ins - 1, ins, 0x3007);
}

/* Digits 0 to 8 and "b" into one Braille cell. */
static MVBool
ConvertBraille(ConvertStuff *cs)
{
  const char *s = cs->s;
  size_t ins = *cs->ofsp;
  if (ins < 2 || s[ins - 1] != 'b' || s[ins - 2] < '0' || s[ins - 2] > '8') return 0;
  unsigned dots = 0;
  size_t start = ins - 1;
  for (size_t p = ins - 1; p-- > 0;) {
    char d = s[p];
    if (d < '0' || d > '8') break;
    if (d == '0') {
      if (dots) break;
    } else {
      unsigned bit = 1u << (d - '1');
      if (dots & (bit - 1)) break; /* the digits must not fall from left to right */
      dots |= bit;
    }
    start = p;
  }
  return CsReplaceZin(cs, start, ins, 0x2800 + dots);
}

/* Steps 2 to 8 of the convert key: 1 when something was converted. */
static MVBool
ConvertWithoutBar(ConvertStuff *cs)
{
  const char *s = cs->s;
  size_t ins = *cs->ofsp;
  int pl = 0;
  ZiNum before = ins > 0 ? PreviousZin(s, ins, &pl) : ZI_NONE;
  if (ins > 0 && s[ins] == ' ' && (before == 0x3002 || ZinIsCJK(before))) {
    CsReplace(cs, ins, ins + 1, "", 0);
    *cs->ofsp = ins;
    return 1;
  }
  if (ins == 0) return 0;
  size_t w = ins;
  if (s[ins] == '.' && ZinIsCJK(before)) w++;
  MVBool haveTable = LoadConvertTableIfNeeded();
  if (haveTable && SearchConvertTable(cs)) return 1;
  if (!haveTable && ConvertPunctuation(cs, w)) return 1;
  if (ConvertSpecialSequence(cs, w)) return 1;
  if (CfgOptionConvertNumbers(MV_ASK) && ConvertNumber(cs)) return 1;
  return ConvertBraille(cs);
}

/* ==== Candidates ============================================================ */

/* Appends z when it is not ASCII, passes the hanzi filter and is new. */
static void
AppendUniqueFilteredHanzi(ZiNum *arr, size_t max, size_t *count, ZiNum z)
{
  if (z > 0x7F && HanziPassesFilter(z) && AppendUniqueZin(arr, max, *count, z)) (*count)++;
}

/* Orders word entries as the bar offers them: entries marked frequent
** ("*") first, then those with a word count, commonest first, then the
** rest in the order found (the index's order). Returns how many have a
** count or the mark. The counts take the place of homophone letters,
** which the dictionary does not keep. */
static size_t
SortItemsByFrequency(MirvakItem *items, size_t n)
{
  struct Ranked {
    MirvakItem item;
    MVBool star;
    i32 freq;
  };
  std::vector<Ranked> v(n);
  FILE *f = nullptr;
  Wenjian *scratch = n > 1 ? WjTemp() : nullptr;
  for (size_t i = 0; i < n; i++) {
    v[i].item = items[i];
    v[i].star = 0;
    v[i].freq = scratch ? GetCiFreqWithScratch(scratch, items[i], &f, &v[i].star) : -1;
  }
  if (f) fclose(f);
  if (scratch) WjFree(scratch);
  std::stable_sort(v.begin(), v.end(), [](const Ranked &a, const Ranked &b) {
    if (a.star != b.star) return a.star > b.star;
    return a.freq > b.freq;
  });
  size_t counted = 0;
  for (size_t i = 0; i < n; i++) {
    items[i] = v[i].item;
    if (v[i].star || v[i].freq >= 0) counted++;
  }
  return counted;
}

/* The characters of one syllable, commonest first: those of the syllable's
** one-character words with a word count, by count (for the toneless de,
** the three particles 地 得 德 after the first); then every character of
** the syllable by its frequency as a character; then the words without a
** count. */
static size_t
CvtZinArrayFromPinSyl(const char *py, PySyl spy, ZiNum *arr, size_t max)
{
  std::vector<MirvakItem> items(CVT_MAX_CHARS);
  std::vector<ZiNum> first(CVT_MAX_CHARS);
  size_t n = GetCiFromPy(py, items.data(), items.size(), 1, nullptr);
  size_t counted = SortItemsByFrequency(items.data(), n);
  size_t m = counted ? GetSSWZiNumberArrayFromFposArray(first.data(), first.size(), items.data(), counted) : 0;
  size_t count = 0;
  for (size_t i = 0; i < m; i++) {
    AppendUniqueFilteredHanzi(arr, max, &count, first[i]);
    int tone = SpyTone(spy);
    if (i == 0 && (tone == PY_TONE_NONE || tone == 0) && (spy & ~7u) == 0x1030) /* toneless de */
      for (ZiNum z : {(ZiNum)0x5730, (ZiNum)0x5F97, (ZiNum)0x5FB7})
        if (AppendUniqueZin(arr, max, count, z)) count++;
  }
  ZiNum *byFreq = (ZiNum *)MirvakAlloc(CVT_MAX_CHARS * sizeof(ZiNum));
  if (byFreq) {
    size_t k = ZinArrayFromSpy(spy, byFreq, CVT_MAX_CHARS);
    for (size_t i = 0; i < k; i++) AppendUniqueFilteredHanzi(arr, max, &count, byFreq[i]);
    MirvakFree(byFreq);
  }
  m = n > counted ? GetSSWZiNumberArrayFromFposArray(first.data(), first.size(), items.data() + counted, n - counted) : 0;
  for (size_t i = 0; i < m; i++) AppendUniqueFilteredHanzi(arr, max, &count, first[i]);
  return count;
}

/* Pinyin with tone marks as ASCII with tone digits, syllable by syllable. */
static void
PinyinToToneDigits(const char *py, char *out, size_t outSize)
{
  size_t o = 0;
  while (*py && o + 8 < outSize) {
    size_t l = 0;
    PySyl spy = (uc)*py >= 0x80 || isalpha((uc)*py) ? PySpyLen(py, &l) : 0;
    if (spy != 0 && l > 0) {
      o += ConvertSpyToAsciiPYWithToneDigit(out + o, spy);
      py += l;
    } else
      out[o++] = *py++;
  }
  out[o] = 0;
}

static char
Lower(char c)
{
  return c >= 'A' && c <= 'Z' ? (char)(c | 0x20) : c;
}

/* The look-ups of the fuzzy edits: each edit deletes d bytes at o of the
** phrase, inserts t and adds what the edited pinyin finds. */
typedef struct FuzzyRun {
  const char *base;
  MirvakItem *items;
  size_t count, max;
} FuzzyRun;

static void
FuzzyEdit(FuzzyRun *f, size_t o, size_t d, const char *t)
{
  size_t len = strlen(f->base), tl = t ? strlen(t) : 0;
  if (f->count >= f->max || o > CVT_FUZZY_MAX - 1 || o + d > len || len - d + tl > CVT_FUZZY_MAX) return;
  char buf[CVT_FUZZY_MAX + 1];
  memcpy(buf, f->base, o);
  memcpy(buf + o, t ? t : "", tl);
  memcpy(buf + o + tl, f->base + o + d, len - o - d + 1);
  f->count += GetCiFromPy(buf, f->items + f->count, f->max - f->count, 1, nullptr);
}

static MVBool
IsIn(char c, const char *set)
{
  return c && strchr(set, c) != nullptr;
}

/* More words for a phrase from likely mistakes in its pinyin (a learner's
** z/zh, n/ng, q/j/x and similar confusions). */
static size_t
FuzzyConvertPinyinPhrase(const char *phrase, MirvakItem *items, size_t count, size_t max)
{
  char base[CVT_FUZZY_MAX * 2 + 16];
  if (AllAscii(phrase, strlen(phrase))) snprintf(base, sizeof base, "%s", phrase);
  else PinyinToToneDigits(phrase, base, sizeof base);
  FuzzyRun f = {base, items, count, max};
  size_t len = strlen(base);
  auto at = [&](size_t i) -> char { return i < len ? Lower(base[i]) : 0; };
  for (size_t k = 1; k <= len && base[k - 1]; k++) {
    char c0 = at(k - 1), c1 = at(k), p = k >= 2 ? at(k - 2) : 0;
    char c2 = c1 ? at(k + 1) : 0, c3 = c2 ? at(k + 2) : 0;
    switch (c0) {
    case 'j':
      if (c1 == 'i' && c2 == 'a' && c3 == 'n') FuzzyEdit(&f, k, 1, "u");
      else if (c1 == 'i' && c2 == 'a' && c3 == 'o') FuzzyEdit(&f, k - 1, 2, "zh");
      else if (c1 == 'u' && c2 == 'a' && c3 == 'n') FuzzyEdit(&f, k, 1, "i");
      break;
    case 'k':
      if (c1 == 'a' && c2 == 'i') FuzzyEdit(&f, k, 0, "u");
      break;
    case 'n':
      if (c1 == 'a' && c2 == 'n') FuzzyEdit(&f, k - 1, 1, "l");
      if (IsIn(p, "aei")) {
        if (c1 == 'g') FuzzyEdit(&f, k, 1, nullptr);
        FuzzyEdit(&f, k, 0, "g");
      }
      break;
    case 'q':
      if (c1 == 'i' && c2 == 'a') {
        FuzzyEdit(&f, k - 1, 1, "t");
        FuzzyEdit(&f, k, 1, "u");
      } else if (c1 == 'i' && c2 == 'e')
        FuzzyEdit(&f, k, 1, "u");
      else if (c1 == 'u' && IsIn(c2, "ae"))
        FuzzyEdit(&f, k, 1, "i");
      break;
    case 'r':
      if (!IsIn(c1, "eiu")) FuzzyEdit(&f, k - 1, 1, nullptr);
      break;
    case 's':
      if (IsIn(c1, "eio")) FuzzyEdit(&f, k, 0, "h");
      else if (IsIn(c1, "au")) {
        FuzzyEdit(&f, k - 1, 1, c1 == 'a' ? "xi" : "x");
        FuzzyEdit(&f, k, 0, "h");
      } else if (c1 == 'h') {
        if (c2 == 'e') FuzzyEdit(&f, k + 1, 1, "i");
        else if (c2 == 'a') FuzzyEdit(&f, k - 1, 2, "xi");
        else if (c2 == 'i') FuzzyEdit(&f, k + 1, 1, "e");
        else if (c2 == 'u') FuzzyEdit(&f, k - 1, 2, "x");
        if (IsIn(c2, "aeiou")) FuzzyEdit(&f, k, 1, nullptr);
      }
      break;
    case 'u':
      if (p == 'j') FuzzyEdit(&f, k - 2, 1, "zh");
      else if (p == 'l') FuzzyEdit(&f, k - 1, 1, "v");
      else if (p == 'h' && k >= 3 && at(k - 3) == 'z') FuzzyEdit(&f, k - 3, 2, "j");
      break;
    case 'v':
      if (IsIn(p, "ln")) FuzzyEdit(&f, k - 1, 1, "u");
      break;
    case 'x':
      if (c1 == 'i' && c2 == 'a') FuzzyEdit(&f, k - 1, 2, "sh");
      else if (c1 == 'u') FuzzyEdit(&f, k - 1, 1, "sh");
      break;
    case 'y':
      if (c1 == 'e') FuzzyEdit(&f, k, 0, "u");
      break;
    default: break;
    }
    if (c0 == 'z') {
      if (c1 == 'h' && c2 == 'a') FuzzyEdit(&f, k - 1, 2, "ji");
      else if (c1 == 'h' && c2 == 'e') FuzzyEdit(&f, k + 1, 1, "i");
      else if (c1 == 'i') {
        FuzzyEdit(&f, k, 1, "e");
        FuzzyEdit(&f, k - 1, 1, "s");
      }
    }
    if (c0 == 'c' || c0 == 'z') {
      if (IsIn(c1, "aeiou")) FuzzyEdit(&f, k, 0, "h");
      else if (c1 == 'h' && IsIn(c2, "aou")) {
        FuzzyEdit(&f, k - 1, 2, c2 == 'u' ? "q" : "qi");
        if (c3 == 'o') FuzzyEdit(&f, k - 1, 2, "qi");
        FuzzyEdit(&f, k, 1, nullptr);
      } else if (c1 == 'h' && IsIn(c2, "ei")) {
        FuzzyEdit(&f, k, 1, nullptr);
        if (c2 == 'e' && c3 == 'n') {
          FuzzyEdit(&f, k - 1, 3, "qua");
          if (at(k + 3) == 'g') FuzzyEdit(&f, k + 1, 1, "a");
        }
      }
    }
  }
  return f.count;
}

/* The records of one word entry: its first written form, then each further
** form as a variant record. 0 when the entry cannot be read or its band is
** not usable. */
static size_t
ReadPhrasePYInfo(MirvakItem item, std::vector<PhrasePYInfo> &out)
{
  char ci[CVT_BAND_ZI * 8 + 64], py[400];
  if (GetCiAndPlainPinyin(item, ci, sizeof ci, py, sizeof py) != MV_OK) return 0;
  if (CfgOptionDictHideToneChange(MV_ASK)) RemoveToneChangeNotation(py, sizeof py);
  ZiNum band[sizeof ci];
  int bandLen = StringCopyZinFromMBC(band, ci, sizeof ci);
  if (bandLen < 0) return 0;
  if (!CfgOptionSimpleForm(MV_ASK)) band[SwapCharBandJiantiFanti(band, (size_t)bandLen)] = 0;
  ZiNum forms[CVT_BAND_ZI * (CVT_BAND_ZI + 1)];
  int syls = 0, nForms = 0;
  CharBandStatus st = ExpandCharBand(band, forms, CVT_BAND_ZI, CVT_BAND_ZI, &syls, &nForms);
  if ((st != CB_NO_ERR && st != CB_FIX_CHANGED) || nForms < 1) return 0;
  PhrasePYInfo first = {};
  snprintf(first.ciBottom, sizeof first.ciBottom, "0 %s", py);
  LegalizeUTF8Termination(first.ciBottom, strlen(first.ciBottom));
  first.lengthBottom = strlen(first.ciBottom);
  for (int k = 0; k < nForms; k++) {
    PhrasePYInfo r = first;
    const ZiNum *word = forms + (size_t)k * (CVT_BAND_ZI + 1);
    if (StringCopyMBCFromZin(r.ciTop, word, sizeof r.ciTop) < 0) strcpy(r.ciTop, "?");
    r.lengthTop = strlen(r.ciTop);
    r.isVariant = k > 0;
    out.push_back(r);
  }
  return (size_t)nForms;
}

/* The phrase candidates of the found word entries into mD->ppi. */
static MVStatus
BuildPhraseList(const MirvakItem *items, size_t n)
{
  std::vector<PhrasePYInfo> recs;
  for (size_t i = 0; i < n; i++)
    if (ReadPhrasePYInfo(items[i], recs) == 0 && i == 0) return MV_NOT_OK;
  std::stable_partition(recs.begin(), recs.end(), [](const PhrasePYInfo &r) { return !r.isVariant; });
  size_t L = recs.empty() ? 0 : recs[0].lengthTop;
  std::vector<PhrasePYInfo> kept;
  for (const PhrasePYInfo &r : recs) {
    MVBool dup = 0;
    for (const PhrasePYInfo &k : kept)
      if (strncmp(k.ciTop, r.ciTop, L) == 0) dup = 1;
    if (!dup) kept.push_back(r);
  }
  if (kept.empty()) return MV_NOT_OK;
  mD->ppi = (PhrasePYInfo *)MirvakAlloc(kept.size() * sizeof(PhrasePYInfo));
  if (mD->ppi == nullptr) {
    SorryNoMemory(4492);
    return MV_ERR_MEM_FULL;
  }
  memcpy(mD->ppi, kept.data(), kept.size() * sizeof(PhrasePYInfo));
  mD->totalCount = kept.size();
  mD->pm = (PhraseMenu *)MirvakAlloc(kept.size() * sizeof(PhraseMenu));
  if (mD->pm == nullptr) {
    SorryNoMemory(4493);
    return MV_ERR_MEM_FULL;
  }
  return MV_OK;
}

/* A stroke count typed as "s" and one or two digits just before the
** insertion point: its first byte, or SIZE_MAX when there is none. */
static size_t
FindStrokeCount(const char *s, size_t ins, int *count)
{
  for (size_t back = 1; back <= 3 && back <= ins; back++) {
    size_t p = ins - back;
    if (s[p] != 's') continue;
    size_t digits = back - 1;
    if (digits == 0) return SIZE_MAX;
    int n = 0;
    for (size_t i = p + 1; i < ins; i++) {
      if (s[i] < '0' || s[i] > '9') return SIZE_MAX;
      n = n * 10 + (s[i] - '0');
    }
    *count = n;
    return p;
  }
  return SIZE_MAX;
}

/* The text of the first n syllables of the run, without a separator after
** the last. */
static std::string
SyllableText(const char *s, size_t pyofs, const size_t *pylen, size_t n, size_t *bytes)
{
  size_t len = 0;
  for (size_t i = 0; i < n; i++) len += pylen[i];
  *bytes = len;
  std::string t(s + pyofs, len);
  while (!t.empty() && (t.back() == '-' || t.back() == '\'')) t.pop_back();
  if (t.size() >= 3 && t.compare(t.size() - 3, 3, "\xE2\x80\x99") == 0) t.resize(t.size() - 3);
  return t;
}

MVStatus
ReallyConvert(MVBool singleSyllable)
{
  ConvertStuff *cs = mD->cs;
  const char *s = cs->s;
  size_t ins = *cs->ofsp, seqStart = 0, seqEnd = ins;
  int strokes = 0;
  size_t sp = FindStrokeCount(s, ins, &strokes);
  if (sp != SIZE_MAX) {
    mD->zinArray = (ZiNum *)MirvakAlloc(CVT_MAX_STROKE_CHARS * sizeof(ZiNum));
    if (mD->zinArray == nullptr) {
      SorryNoMemory(4490);
      return MV_ERR_MEM_FULL;
    }
    mD->totalCount = ZinArrayFromBihua(strokes, mD->zinArray, CVT_MAX_STROKE_CHARS);
    mD->nSyls = 0;
    mD->strokeCount = strokes;
    seqStart = sp;
  } else {
    /* The whole run around the insertion point, also the part after it: a
    ** sentence converted word by word leaves the insertion point after the
    ** word taken, before the rest of the run, and the next press converts
    ** that rest as a phrase again, not only its first syllable. */
    size_t pyofs = ins, pylen[FIND_PINYIN_MAX];
    PySyl spys[FIND_PINYIN_MAX];
    size_t n = FindPinyin(s, *cs->lenp, &pyofs, pylen, spys);
    if (n == 0) return MV_NOT_OK;
    mD->nSyls = singleSyllable ? 1 : n;
    MirvakItem items[CVT_MAX_ITEMS];
    for (; mD->nSyls >= 2; mD->nSyls--) {
      size_t bytes = 0;
      std::string py = SyllableText(s, pyofs, pylen, mD->nSyls, &bytes);
      size_t found = GetCiFromPy(py.c_str(), items, CVT_MAX_ITEMS, 1, nullptr);
      SortItemsByFrequency(items, found); /* the near misses of fuzzy edits stay after them */
      if (CfgOptionFuzzyConvert(MV_ASK) && found <= 4)
        found = FuzzyConvertPinyinPhrase(py.c_str(), items, found, CVT_MAX_ITEMS);
      if (found == 0) continue;
      MVStatus st = BuildPhraseList(items, found);
      if (st != MV_OK) return st;
      if (!CsReplace(cs, pyofs, pyofs + bytes, mD->ppi[0].ciTop, mD->ppi[0].lengthTop)) return MV_NOT_OK;
      CMDPrep();
      return MV_OK;
    }
    mD->zinArray = (ZiNum *)MirvakAlloc(CVT_MAX_CHARS * sizeof(ZiNum));
    if (mD->zinArray == nullptr) {
      SorryNoMemory(4491);
      return MV_ERR_MEM_FULL;
    }
    size_t bytes = 0;
    std::string py = SyllableText(s, pyofs, pylen, 1, &bytes);
    mD->totalCount = CvtZinArrayFromPinSyl(py.c_str(), spys[0], mD->zinArray, CVT_MAX_CHARS);
    mD->spy = spys[0];
    seqStart = pyofs;
    seqEnd = pyofs + bytes;
  }
  if (mD->totalCount == 0) return MV_NOT_OK;
  if (!CsReplaceZin(cs, seqStart, seqEnd, mD->zinArray[0])) return MV_NOT_OK;
  CMDPrep();
  return MV_OK;
}

/* ==== The bar record ========================================================= */

MVBool CvtPhraseMode(void) { return mD != nullptr && mD->nSyls >= 2; }

size_t
CvtAbsoluteIndex(size_t i)
{
  if (CvtPhraseMode()) return mD->pm[mD->thisMenu].base + i;
  return mD->thisMenu * mD->maxVisCount + i;
}

void
CMDPrep(void)
{
  mD->thisMenu = 0;
  mD->current = 0;
  mD->done = 0;
  mD->canceled = 0;
  mD->mustFixClient = 1;
  if (!CvtPhraseMode()) mD->lastMenu = mD->totalCount ? (mD->totalCount - 1) / mD->maxVisCount : 0;
}

void
FreeConvertMenuData(void)
{
  if (mD == nullptr) return;
  MirvakFreeIfNotNull(mD->cs);
  MirvakFreeIfNotNull(mD->pm);
  MirvakFreeIfNotNull(mD->ppi);
  MirvakFreeIfNotNull(mD->origString);
  MirvakFreeIfNotNull(mD->zinArray);
  MirvakFreeIfNotNull(mD->spyArray);
  MirvakFree(mD);
  mD = nullptr;
}

/* Puts the client's text back as it was before the bar opened. */
static void
RestoreClientText(void)
{
  ConvertStuff *cs = mD ? mD->cs : nullptr;
  if (cs == nullptr || mD->origString == nullptr) return;
  MVBool changed = *cs->lenp != mD->origLen || memcmp(cs->s, mD->origString, mD->origLen) != 0;
  memcpy(cs->s, mD->origString, mD->origLen + 1);
  *cs->lenp = mD->origLen;
  *cs->ofsp = mD->origOfs;
  if (changed && mD->updateP) *mD->updateP = 1;
}

void
CvtFixClient(void)
{
  if (mD == nullptr || mD->cs == nullptr) return;
  size_t idx = CvtAbsoluteIndex(mD->current);
  if (idx >= mD->totalCount) {
    if (CvtPhraseMode()) SorryGenericWarning("CvtFixClient 0");
    else SorryGenericWarning("CvtFixClient 1");
    return;
  }
  ConvertStuff *cs = mD->cs;
  size_t ins = *cs->ofsp;
  if (cs->portionLen > ins) return;
  if (CvtPhraseMode()) CsReplace(cs, ins - cs->portionLen, ins, mD->ppi[idx].ciTop, mD->ppi[idx].lengthTop);
  else CsReplaceZin(cs, ins - cs->portionLen, ins, mD->zinArray[idx]);
}

void
CvtDoCallback(CvtResult status)
{
  CvtCallback fn = cvtCallbackFunction;
  void *data = cvtCallbackData;
  if (status != CVT_BAR_OPEN) { /* a final result ends the client's conversion */
    cvtCallbackFunction = nullptr;
    cvtCallbackData = nullptr;
  }
  if (fn) fn(data, status);
}

void
CvtDoneWithCallback(void)
{
  cvtCallbackFunction = nullptr;
  cvtCallbackData = nullptr;
}

MVBool ConversionBarIsActive(void) { return mD != nullptr; }
MVBool CvtBarIsOpen(void) { return mD != nullptr; }
MVBool CvtDoingGeneric(void) { return mD != nullptr && mD->doingGeneric; }

void
CvtFinish(void)
{
  if (mD == nullptr) return;
  if (mD->canceled) {
    if (mD->updateP) *mD->updateP = 1;
    if (mD->doingOther && mD->cs) {
      size_t ins = *mD->cs->ofsp;
      if (mD->cs->portionLen <= ins) CsReplaceZin(mD->cs, ins - mD->cs->portionLen, ins, mD->origZin);
    } else
      RestoreClientText();
  } else if (!CvtPhraseMode()) {
    size_t idx = CvtAbsoluteIndex(mD->current);
    if (idx < mD->totalCount) {
      ZiNum zin = mD->zinArray[idx];
      if (zin != mD->origZin && mD->spy != 0) RememberRecentReading(zin, mD->spy);
      if (mD->doingGeneric) {
        FillKeyQueueWithZin(&zin, 1);
        SetMostRecentlyWrittenZin(zin);
      }
    }
  }
  CvtHideWindow();
  FreeConvertMenuData();
}

void
CvtWrapUp(void)
{
  if (mD == nullptr) return;
  CvtFinish();
  CvtDoCallback(CVT_NOT_FOR_BAR);
}

/* Shows the prepared bar; on failure frees the record and gives the
** client back its text. */
static CvtResult
OpenPreparedBar(void)
{
  if (CvtDiscoPrep() != MV_OK) {
    RestoreClientText();
    FreeConvertMenuData();
    return CVT_CANCELLED;
  }
  if (CvtPhraseMode()) CvtLayoutPhrasePages();
  CvtShowWindow();
  return CVT_BAR_OPEN;
}

/* A new bar record over the client's text (which it then owns). */
static MVStatus
MakeBarRecord(ConvertStuff *cs, MVBool *updateP, int reportRecord, int reportCopy)
{
  mD = (ConvertMenuData *)MirvakAlloc(sizeof *mD);
  if (mD == nullptr) {
    SorryNoMemory(reportRecord);
    MirvakFree(cs);
    return MV_ERR_MEM_FULL;
  }
  mD->cs = cs;
  mD->updateP = updateP;
  mD->maxVisCount = CVT_CHARS_A_PAGE;
  mD->strokeCount = -1;
  if (cs) {
    mD->origLen = *cs->lenp;
    mD->origOfs = *cs->ofsp;
    mD->origString = (char *)MirvakAlloc(mD->origLen + 1);
    if (mD->origString == nullptr) {
      SorryNoMemory(reportCopy);
      FreeConvertMenuData();
      return MV_ERR_MEM_FULL;
    }
    memcpy(mD->origString, cs->s, mD->origLen + 1);
  }
  return MV_OK;
}

static ConvertStuff *
MakeConvertStuff(char *s, size_t *lenp, size_t *ofsp, size_t sSize, int report)
{
  ConvertStuff *cs = (ConvertStuff *)MirvakAlloc(sizeof *cs);
  if (cs == nullptr) {
    SorryNoMemory(report);
    return nullptr;
  }
  *cs = ConvertStuff{s, lenp, ofsp, sSize, 0};
  return cs;
}

/* A leftover bar is dropped before a new conversion starts. */
static void
DropLeftoverBar(void)
{
  if (mD == nullptr) return;
  CvtHideWindow();
  FreeConvertMenuData();
}

static MVBool
ClientTextIsSound(const char *s, const size_t *lenp, const size_t *ofsp, size_t sSize)
{
  return s && lenp && ofsp && *lenp < sSize && *ofsp <= *lenp && s[*lenp] == 0;
}

CvtResult
ConvertPinyinToHanzi(char *s, size_t *lenp, size_t *ofsp, size_t sSize, MVBool *updateP, CvtCallback callback,
                     void *callbackData, MVBool singleSyllable)
{
  DropLeftoverBar();
  cvtCallbackFunction = callback;
  cvtCallbackData = callbackData;
  if (!ClientTextIsSound(s, lenp, ofsp, sSize)) return CVT_CANCELLED;
  ConvertStuff *cs = MakeConvertStuff(s, lenp, ofsp, sSize, 4400);
  if (cs == nullptr) return CVT_CANCELLED;
  if (ConvertWithoutBar(cs)) {
    if (updateP) *updateP = 1;
    MirvakFree(cs);
    return CVT_DONE;
  }
  if (MakeBarRecord(cs, updateP, 4410, 4420) != MV_OK) return CVT_CANCELLED;
  if (ReallyConvert(singleSyllable) != MV_OK) {
    RestoreClientText();
    FreeConvertMenuData();
    return CVT_CANCELLED;
  }
  return OpenPreparedBar();
}

void
CvtOtherUpdate(void)
{
  if (mD == nullptr || mD->spyArray == nullptr || mD->thisReading >= mD->nReadings) return;
  mD->spy = mD->spyArray[mD->thisReading];
  mD->totalCount = ZinArrayFromSpy(mD->spy, mD->zinArray, CVT_MAX_CHARS);
  CMDPrep();
}

CvtResult
ConvertHanziToOtherHomophone(char *s, size_t *lenp, size_t *ofsp, size_t sSize, MVBool *updateP,
                             CvtCallback callback, void *callbackData)
{
  DropLeftoverBar();
  cvtCallbackFunction = callback;
  cvtCallbackData = callbackData;
  if (!ClientTextIsSound(s, lenp, ofsp, sSize)) return CVT_CANCELLED;
  int pl = 0;
  size_t ins = *ofsp;
  ZiNum zin = ins > 0 ? PreviousZin(s, ins, &pl) : ZI_NONE;
  if (zin == ZI_NONE || !ZinIsCJK(zin)) {
    zin = ins < *lenp ? ZiNumberLen(s + ins, &pl) : ZI_NONE;
    if (zin == ZI_NONE || !ZinIsCJK(zin)) return CVT_CANCELLED;
    ins += (size_t)pl;
  }
  PySyl readings[CVT_MAX_READINGS * 2];
  size_t n = SpyArrayFromZin(zin, readings, CVT_MAX_READINGS, 0);
  if (n == 0) return CVT_CANCELLED;
  for (size_t i = n; i-- > 0;) { /* the toneless forms, taken from the last reading */
    int tone = SpyTone(readings[i]);
    if (tone == 7 || tone == 0) continue;
    PySyl toneless = SpySetTone(readings[i], 7);
    if (std::find(readings, readings + n, toneless) == readings + n) readings[n++] = toneless;
  }
  *ofsp = ins;
  ConvertStuff *cs = MakeConvertStuff(s, lenp, ofsp, sSize, 4430);
  if (cs == nullptr) return CVT_CANCELLED;
  cs->portionLen = (size_t)pl;
  if (MakeBarRecord(cs, updateP, 4440, 4440) != MV_OK) return CVT_CANCELLED;
  mD->nSyls = 1;
  mD->doingOther = 1;
  mD->origZin = zin;
  mD->zinArray = (ZiNum *)MirvakAlloc(CVT_MAX_CHARS * sizeof(ZiNum));
  mD->spyArray = (PySyl *)MirvakAlloc(n * sizeof(PySyl));
  if (mD->zinArray == nullptr || mD->spyArray == nullptr) {
    SorryNoMemory(mD->zinArray == nullptr ? 4450 : 4460);
    FreeConvertMenuData();
    return CVT_CANCELLED;
  }
  memcpy(mD->spyArray, readings, n * sizeof(PySyl));
  mD->nReadings = n;
  mD->thisReading = RecentReading(zin, readings, n);
  CvtOtherUpdate();
  mD->mustFixClient = 0; /* the text changes only when a candidate is chosen */
  if (mD->totalCount == 0) {
    FreeConvertMenuData();
    return CVT_CANCELLED;
  }
  return OpenPreparedBar();
}

CvtResult
ChooseFromListOfHanzi(const ZiNum *zinArray, size_t count)
{
  if (mD != nullptr) {
    SorryGenericWarning("ChooseFromListOfHanzi unfinished business");
    mD->canceled = 1;
    CvtFinish();
    CvtDoCallback(CVT_CANCELLED);
  }
  CvtDoneWithCallback();
  if (zinArray == nullptr || count == 0) return CVT_CANCELLED;
  mD = (ConvertMenuData *)MirvakAlloc(sizeof *mD);
  if (mD == nullptr) {
    SorryNoMemory(4470);
    return CVT_CANCELLED;
  }
  mD->zinArray = (ZiNum *)MirvakAlloc(count * sizeof(ZiNum));
  if (mD->zinArray == nullptr) {
    SorryNoMemory(4480);
    FreeConvertMenuData();
    return CVT_CANCELLED;
  }
  memcpy(mD->zinArray, zinArray, count * sizeof(ZiNum));
  mD->totalCount = count;
  mD->maxVisCount = CVT_CHARS_A_PAGE;
  mD->nSyls = 1;
  mD->doingGeneric = 1;
  mD->strokeCount = -1;
  CMDPrep();
  return OpenPreparedBar();
}

/* ---- The service to the editing code --------------------------------------------- */

static const MVConversionService service = {
    .cvtBarIsOpen = CvtBarIsOpen,
    .setIfConvertFileModified = SetIfConvertFileModified,
    .convertPinyinToHanzi = ConvertPinyinToHanzi,
    .convertHanziToOtherHomophone = ConvertHanziToOtherHomophone,
    .cvtDoneWithCallback = CvtDoneWithCallback,
    .quickPinyinGlossToTempWenjian = QuickPinyinGlossToTempWenjian,
    .makeSearchStringAndTable = MakeSearchStringAndTable,
};
[[maybe_unused]] static const bool serviceRegistered = TextSetConversionServiceAtLoad(&service);
