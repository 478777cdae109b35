/*
** ch_fj.cpp: full-form (fantizi) and simple-form (jiantizi) copies, the fix
** notation that shows what stays ambiguous, and the click that resolves it.
**
** A form copy walks the source with a window of eleven characters (five
** before and five after the one being converted). A character's
** counterparts come from its Zidian top line ("(F" and "(S" marks, before
** its readings for the whole character or after each reading for that
** reading); one counterpart is written at once. Several are decided by the
** longest Cidian word around the character (between overlapping words of
** one length, the leftmost, unless a longer word claims part of it, it ends
** in the particle 的 or 地 right after the other, or the counts hardly meet
** it and meet the other far more often; a few neighbours outweigh any word:
** the sense table's SENSE_OVER rules and formOverWord), then by the
** neighbours (the sense table of ch_sense, which the pinyin copy asks too,
** and contextForm's 里 and 余), then by the form frequency prefers, in both
** directions (the mark the top line puts before the readings) unless the
** sense table's guess there is another form, and only then written as fix
** notation (or, without it, by fixed defaults). A character that is the whole range
** always gets fix notation when it has several forms: there is no text to
** judge it by. Results with a single answer are cached per character for
** long ranges.
**
** Fix notation: U+3010 U+25CE "Fix:" then each alternative after U+25CE,
** ";" between alternatives, U+3011. The segmentation and pinyin copies
** write it too; DisambiguateThis replaces a notation by the clicked
** alternative (one undo).
*/
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"
#include "convert/ch_sense.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_cband.h"
#include "dict/ch_ci.h"
#include "dict/ch_lb.h"
#include "dict/ch_xdic.h"
#include "dict/ch_zidian.h"
#include "shell/ch_dilog.h"
#include "shell/ch_help.h"
#include "shell/ch_prog.h"
#include "shell/ch_vis.h"
#include "text/ch_edit.h"
#include "text/ch_find.h"
#include "text/ch_mov.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#define FJ_WINDOW 11
#define FJ_CUR 5
#define FJ_CACHE_FIRST 0x3400
#define FJ_CACHE_LAST 0x9FA5
#define ZILINE_SIZE 3000
/* How far a click looks for the ends of its notation: a segmentation's
** notation holds two divisions of up to 300 characters. */
#define FIX_LOOK 8000
#define FJ_AMBIGUOUS 1          /* zinTable: several answers, kept in ambigVars */
#define FJ_WORDS_MAX 200000     /* word forms kept before starting afresh */
#define FJ_WORD_ENTRIES 8       /* entries of one written word looked at */

/* Where top lines come from: the Zidian, unless a test or tool gives its own. */
static FjTopLineFn topLineReader;

void FanJianSetTopLineReader(FjTopLineFn fn) { topLineReader = fn; }

static MVStatus
readTopLine(ZiNum zin, char *buf, size_t size)
{
  return topLineReader ? topLineReader(zin, buf, size) : GetZiLineNoFreq(zin, buf, size);
}

/* ---- Fix notation ------------------------------------------------------------------------ */

size_t
WriteFixNotation(char *p, size_t bufSize, const ZiNum *alt, size_t nAlt)
{
  if (bufSize == 0) return 0;
  std::string s = FIX_HEAD;
  size_t written = 0;
  for (size_t i = 0; i < nAlt; i++) {
    MVBool dup = 0;
    for (size_t j = 0; j < i; j++) dup |= alt[j] == alt[i];
    if (dup) continue;
    char b[8];
    int n = ZinToMBC(alt[i], b);
    size_t need = (written ? 1 : 0) + 3 + (size_t)n;
    if (s.size() + need + 20 > bufSize) break;
    if (written) s += ';';
    s += FIX_BULL;
    s.append(b, (size_t)n);
    written++;
  }
  s += FIX_CLOSE;
  size_t n = s.size() < bufSize ? s.size() : bufSize - 1;
  memcpy(p, s.data(), n);
  p[n] = 0;
  return n;
}

/* ---- Counterparts from the top line ---------------------------------------------------------- */

static ZiNum
zinAfter(const char *p)
{
  const char *q = p;
  return ZiNumberAdvance(&q);
}

/* A variant mark "(" + letter + one CJK character + ")" at p: the
** character, else 0. Only such a mark counts: a gloss's "(Si4 chuan1)"
** names no form. */
static ZiNum
markAt(const char *p, char letter)
{
  if (p[0] != '(' || p[1] != letter) return 0;
  const char *q = p + 2;
  ZiNum z = ZiNumberAdvance(&q);
  return ZinIsCJK(z) && *q == ')' ? z : 0;
}

/* The counterparts of zin in the wanted script from its top line, as
** GetVarZi gives them; *preferred receives the form that frequency prefers
** when the forms go by reading and the line names one before its readings
** (else 0). The top line:
**   - marks before the first reading name the one counterpart of every
**     reading, unless readings carry marks of the same script: then the
**     mark before them names the preferred one of those;
**   - after each reading, up to the next "[", every mark of the wanted
**     script adds its character once; a reading followed by other text
**     before any such mark keeps the character itself. */
static size_t
varZiOfLine(const char *line, ZiNum zin, ZiNum *v, MVBool wantJianti, ZiNum *preferred)
{
  *preferred = 0;
  const char want = wantJianti ? 'S' : 'F';
  v[0] = zin;
  const char *p = line;
  ZiNumberAdvance(&p); /* the headword */
  ZiNum lead = 0;
  for (;;) {
    while (*p == ' ') p++;
    ZiNum m = markAt(p, 'S'), f = markAt(p, 'F');
    if (m == 0 && f == 0) break;
    if (want == 'S' ? m : f) lead = want == 'S' ? m : f;
    p = strchr(p, ')') + 1;
  }
  size_t n = 0;
  MVBool keepsSelf = 0;
  ZiNum found[FJ_MAX_VARS];
  while ((p = strchr(p, '[')) != nullptr) {
    const char *close = strchr(p, ']');
    if (close == nullptr) break;
    p = close + 1;
    const char *next = strchr(p, '[');
    const char *stop = next ? next : p + strlen(p);
    const char *q = p;
    while (q < stop && *q == ' ') q++;
    if (q < stop && *q != '\n' && markAt(q, want) == 0) keepsSelf = 1;
    for (q = p; q < stop; q++) {
      ZiNum z = markAt(q, want);
      if (z != 0 && n < FJ_MAX_VARS - 1 && AppendUniqueZin(found, FJ_MAX_VARS - 1, n, z)) n++;
    }
  }
  if (n == 0) { /* no reading has a mark: the leading one, if any, is the answer */
    if (lead != 0) v[0] = lead;
    return 1;
  }
  if (keepsSelf && n < FJ_MAX_VARS - 1 && AppendUniqueZin(found, FJ_MAX_VARS - 1, n, zin)) n++;
  size_t k = 0;
  if (lead != 0) v[k++] = lead; /* the preferred form first */
  for (size_t i = 0; i < n; i++)
    if (found[i] != lead) v[k++] = found[i];
  *preferred = lead;
  return k;
}

/* The same from the Zidian's top line of zin; 0 when it has none. */
static size_t
varZi(ZiNum zin, ZiNum *v, MVBool wantJianti, ZiNum *preferred)
{
  char line[ZILINE_SIZE];
  *preferred = 0;
  if (readTopLine(zin, line, sizeof line) != MV_OK) return 0;
  return varZiOfLine(line, zin, v, wantJianti, preferred);
}

size_t
GetVarZi(ZiNum zin, ZiNum *v, MVBool wantJianti)
{
  ZiNum preferred;
  return varZi(zin, v, wantJianti, &preferred);
}

/* ---- The copy ---------------------------------------------------------------------------------- */

typedef struct FanJianInfo {
  MVBool simplify, showAmbig;
  BandToken *b;
  ZiNum array[FJ_WINDOW];
  ZiNum zinVariants[FJ_MAX_VARS];
  ZiNum *zinTable; /* one entry per U+3400..U+9FA5, 0 when undecided */
  FILE *dbFile;
  MirvakTree *tree;
  MVBool noCidian; /* the word index did not open: no word decides */
  /* with the cache: the counterparts of characters marked ambiguous in
  ** zinTable; the wanted forms of the words read, by record */
  std::unordered_map<ZiNum, std::vector<ZiNum>> *ambigVars;
  std::unordered_map<MirvakItem, std::u32string> *forms;
  std::unordered_map<MirvakItem, i32> *freqs; /* the frequencies of the words read, by record */
  std::unordered_map<MirvakItem, MVBool> *points; /* entryPoints' answers, by record */
  Wenjian *scratch; /* where the bands of word entries are read */
  std::unordered_map<ZiNum, signed char> *scripts; /* scriptOf's answers, by character */
  /* with the cache: varZi's answers, by character << 1 | wantJianti: the
  ** preferred form (or 0), then the forms; empty for no top line */
  std::unordered_map<ZiNum, std::vector<ZiNum>> *varsOf;
  /* with the cache: the word index's answers, by the characters asked */
  XfWordMap<MVBool> *prefixes;                 /* ciPrefixExists' */
  XfWordMap<std::vector<MirvakItem>> *entries; /* ciWords' */
  u32 ambigCount, changeCount;
  WjPos changePos;
  /* the range holds one character to convert and nothing else to judge
  ** it by: the reader chooses among its forms, even where frequency would */
  MVBool alone;
  MVBool resolveYitizi;
  const std::string *text; /* the range's text, and where the current character starts in it */
  size_t at;
} FanJianInfo;

static u32 lastChangeCount, lastAmbigCount;

void
FanJianLastCounts(u32 *changeCount, u32 *ambigCount)
{
  if (changeCount) *changeCount = lastChangeCount;
  if (ambigCount) *ambigCount = lastAmbigCount;
}

/* varZi's answer for zin, each character's top line read once a run and
** its counterparts in both scripts kept: the main pass and the script of
** the window ask of the same characters, and a top line costs more to read
** than to keep. */
static size_t
fjVarZi(FanJianInfo *fi, ZiNum zin, ZiNum *v, MVBool wantJianti, ZiNum *preferred)
{
  if (fi->varsOf == nullptr || zin > 0x10FFFF) return varZi(zin, v, wantJianti, preferred);
  auto it = fi->varsOf->find(zin << 1 | (wantJianti ? 1 : 0));
  if (it == fi->varsOf->end()) {
    char line[ZILINE_SIZE];
    MVBool read = readTopLine(zin, line, sizeof line) == MV_OK;
    for (MVBool jianti : {0, 1}) {
      ZiNum found[FJ_MAX_VARS], pref = 0;
      size_t n = read ? varZiOfLine(line, zin, found, jianti, &pref) : 0;
      std::vector<ZiNum> kept;
      if (n > 0) {
        kept.assign(1, pref);
        kept.insert(kept.end(), found, found + n);
      }
      fi->varsOf->emplace(zin << 1 | (jianti ? 1 : 0), std::move(kept));
    }
    it = fi->varsOf->find(zin << 1 | (wantJianti ? 1 : 0));
  }
  const std::vector<ZiNum> &kept = it->second;
  *preferred = kept.empty() ? 0 : kept[0];
  if (kept.empty()) return 0;
  std::copy(kept.begin() + 1, kept.end(), v);
  return kept.size() - 1;
}

static MVBool
fjIsCJK(ZiNum c)
{
  if (c < 0x3400) return 0;
  if (c <= 0x9FFF) return 1;
  return (c >= 0x20000 && c <= 0x2A6D6) || (c >= 0x2A700 && c <= 0x2B734) || (c >= 0x2B740 && c <= 0x2B81D) ||
         (c >= 0x2B820 && c <= 0x2CEA1);
}

/* Variant full forms that a simple copy writes as the standard simple form. */
static ZiNum
tableA(ZiNum c)
{
  static const ZiNum a[][2] = {{0x50DE, 0x4F2A}, {0x53A0, 0x5395}, {0x6D44, 0x51C0}, {0x6DE8, 0x51C0}, {0x6ED9, 0x6C47},
                               {0x7232, 0x4E3A}, {0x7523, 0x4EA7}, {0x7D76, 0x7EDD}, {0x7DD1, 0x7EFF}, {0x85F4, 0x8574},
                               {0x88CF, 0x91CC}, {0x8947, 0x88E5}, {0x8AAC, 0x8BF4}, {0x8B21, 0x8C23}, {0x8F3C, 0x8F92},
                               {0x9031, 0x5468}, {0x9196, 0x915D}, {0x9332, 0x5F55}, {0x95B2, 0x9605}, {0x9854, 0x989C},
                               {0x9C1B, 0x9CC1}};
  for (auto &e : a)
    if (e[0] == c) return e[1];
  return c;
}

/* Default full forms of simple characters with several ("=": itself). */
static ZiNum
tableB(ZiNum c, ZiNum first)
{
  static const ZiNum b[][2] = {
      {0x4E11, 0x919C}, {0x4E48, 0x9EBC}, {0x4E8E, 0x65BC}, {0x4E91, 0x96F2}, {0x4EF7, 0x50F9}, {0x514B, 0},
      {0x51B2, 0x885D}, {0x51C6, 0x6E96}, {0x51E0, 0x5E7E}, {0x5212, 0},      {0x522E, 0},      {0x5236, 0},
      {0x5377, 0},      {0x53D1, 0x767C}, {0x53EA, 0},      {0x53F0, 0},      {0x53F6, 0x8449}, {0x540C, 0},
      {0x540E, 0x5F8C}, {0x5411, 0},      {0x54B8, 0x9E79}, {0x56F0, 0},      {0x574F, 0x58DE}, {0x575B, 0x58C7},
      {0x5C38, 0x5C4D}, {0x5C3D, 0x76E1}, {0x5E18, 0x7C3E}, {0x5E72, 0},      {0x5E76, 0x4E26}, {0x5F53, 0x7576},
      {0x5F81, 0x5FB5}, {0x6746, 0},      {0x677E, 0x9B06}, {0x677F, 0},      {0x6CE8, 0x8A3B}, {0x6D12, 0x7051},
      {0x70DF, 0x7159}, {0x75C7, 0},      {0x7CFB, 0},      {0x7D2F, 0},      {0x810F, 0x9AD2}, {0x81F4, 0},
      {0x820D, 0},      {0x83B7, 0x7372}, {0x8868, 0},      {0x8C37, 0x7A40}, {0x91C7, 0},      {0x91CC, 0x88E1},
      {0x949F, 0x9418}, {0x9762, 0},      {0x987B, 0x9B1A}};
  for (auto &e : b)
    if (e[0] == c) return e[1] ? e[1] : c;
  return first;
}

/* The first of the characters s (a U"" list) that is z, or null; the lists
** below are written as characters. */
static const char32_t *
inChars(const char32_t *s, ZiNum z)
{
  for (; *s; s++)
    if ((ZiNum)*s == z) return s;
  return nullptr;
}

static MVBool
contentHas(BandToken *b, const char *s)
{
  return b && b->content && strstr(b->content, s) != nullptr;
}

/* The full form of c with several answers, where neither a word nor fix
** notation decides: a dictionary band's own rules, then the form that
** frequency prefers (preferred, 0 for none), then the fixed defaults. */
static ZiNum
fullFormDefault(FanJianInfo *fi, ZiNum c, ZiNum first, ZiNum preferred)
{
  BandToken *b = fi->b;
  if (b == nullptr) return preferred ? preferred : tableB(c, first);
  const char *sf = strstr(b->note, "[SF");
  if (sf) {
    const char *p = sf + 3;
    const char *close = strchr(p, ']');
    while (p && close && p < close) {
      ZiNum z = ZiNumberAdvance(&p);
      if (z == c) {
        const char *colon = strchr(p, ':');
        if (colon && colon < close) {
          const char *q = colon + 1;
          ZiNum f = ZiNumberAdvance(&q);
          return ZinIsCJK(f) ? f : c;
        }
        return c;
      }
    }
  }
  if (b->type == B_MW) {
    if (c == 0x53EA) return 0x96BB;
    if (c == 0x53D1) return 0x767C;
    if (c == 0x6746) return 0x687F;
    if (c == 0x9762) return 0x9762;
  }
  if (b->dict == CI_BANDS && !CurrentCidianHasJianFan()) return c;
  if (b->dict == ENG_BANDS && !CurrentYinghanHasJianFan()) return c;
  switch (c) {
  case 0x53D1: return b->type == B_DF && contentHas(b, "f\xC3\xA0") ? 0x9AEE : 0x767C;
  case 0x5E72: return b->type == B_DF && contentHas(b, "g\xC4\x81n") ? 0x4E7E : 0x5E79;
  case 0x6746: return b->type == B_MW || (b->type == B_DF && contentHas(b, "g\xC7\x8En")) ? 0x687F : 0x6746;
  case 0x7CFB: return b->type == B_DF && contentHas(b, "j\xC3\xAC") ? 0x7E6B : 0x7CFB;
  case 0x91CC: {
    const char *li = b->content ? strstr(b->content, "\xE9\x87\x8C") : nullptr;
    if (li && li - b->content >= 3) {
      int len;
      ZiNum before = PreviousZin(b->content, (size_t)(li - b->content), &len);
      static const char32_t numerals[] = U"一二三四五六七八九十百千万";
      if (inChars(numerals, before)) return 0x91CC;
    }
    return 0x88E1;
  }
  default: return preferred ? preferred : tableB(c, first);
  }
}

static MVBool
hasZin(const ZiNum *v, size_t n, ZiNum z)
{
  return std::find(v, v + n, z) != v + n;
}

/* Whether x is white space between words: a blank, a tab, a line's end,
** the no-break and ideographic spaces and the typographic spaces (a caption
** "表\u00A01.1" is set with a no-break space). */
static MVBool
isBlank(ZiNum x)
{
  return x == ' ' || x == '\t' || x == '\n' || x == '\r' || x == 0xA0 || x == 0x3000 || (x >= 0x2000 && x <= 0x200B) ||
         x == 0x202F;
}

/* The nearest characters before and after the window's current one, past
** one blank; -1 when there is none. */
static ZiNum
neighbour(const FanJianInfo *fi, int dir)
{
  int k = FJ_CUR + dir;
  if (k >= 0 && k < FJ_WINDOW && fi->array[k] != '\n' && isBlank(fi->array[k])) k += dir;
  return k >= 0 && k < FJ_WINDOW ? fi->array[k] : (ZiNum)-1;
}

/* Whether the text around the current character is already written in full
** forms: some character of the window has a simple form other than itself,
** and none has only full forms other than itself. */
/* What a character says of the script of its text: 1 a full form (its
** simple form differs), -1 a simple form (no full form is itself), 0 both
** or neither. */
static signed char
scriptOf(FanJianInfo *fi, ZiNum x)
{
  if (fi->scripts) {
    auto it = fi->scripts->find(x);
    if (it != fi->scripts->end()) return it->second;
  }
  ZiNum v[FJ_MAX_VARS], preferred;
  signed char r = 0;
  size_t n = fjVarZi(fi, x, v, 0, &preferred);
  if (n >= 1 && !hasZin(v, n, x)) r = -1;
  else if (fjVarZi(fi, x, v, 1, &preferred) == 1 && v[0] != x) r = 1;
  if (fi->scripts) (*fi->scripts)[x] = r;
  return r;
}

static MVBool
windowIsFull(FanJianInfo *fi)
{
  MVBool full = 0;
  for (int k = 0; k < FJ_WINDOW; k++) {
    ZiNum x = fi->array[k];
    if (k == FJ_CUR || !fjIsCJK(x)) continue;
    signed char r = scriptOf(fi, x);
    if (r < 0) return 0;
    full |= r > 0;
  }
  return full;
}

/* Syllables of transliterated names and numerals, for a measure after them
** (三十里, 百余里, 一斗): the sense table's. */
static const char32_t nameSyllables[] = U"" SENSE_NAME_SYLLABLES;
static const char32_t numerals[] = U"" SENSE_NUMERALS;

/* Whether x is punctuation that ends a clause (，。！？；：、 and their ASCII
** forms, a closing quotation mark or bracket). Neither a line's end nor the
** range's end counts: lines may be wrapped mid-sentence. */
static MVBool
endsClause(ZiNum x)
{
  static const ZiNum marks[] = {0xFF0C, 0x3002, 0xFF01, 0xFF1F, 0xFF1B, 0xFF1A, 0x3001, ',', '.', '!',
                                '?', ';', ':', 0x201D, 0x300D, 0x300F, 0xFF09, ')', 0x300B, 0};
  return StringZin(marks, x) != nullptr;
}

static MVBool ciPrefixExists(FanJianInfo *fi, const ZiNum *w, size_t n);

/* Whether the window's characters from k on may begin some Cidian word of
** two or more characters (影响 after 只; 只影 alone is no word). Without
** the word index any two hanzi may. */
static MVBool
beginsWord(FanJianInfo *fi, int k)
{
  if (k + 1 >= FJ_WINDOW || !fjIsCJK(fi->array[k]) || !fjIsCJK(fi->array[k + 1])) return 0;
  MVBool exists = !fi->noCidian && ciPrefixExists(fi, &fi->array[k], 2);
  return exists || fi->noCidian;
}

/* Whether the character before the current one (past one blank) is a
** number that a measure follows (三十里, 两只, 第一只, 10 里): with digits,
** ASCII digits not ending a name (X11, GTK3); else a numeral that does not
** end a word of other characters (参数, 优先数, 其余, 统一: there 里 is
** inside and 只 only), unless the word is an ordinal, a demonstrative or
** "there is" with its numeral (第一, 这一, 另一, 有一). Without the word index a numeral always
** counts. */
static MVBool
numeralBefore(FanJianInfo *fi, MVBool digits)
{
  int k = FJ_CUR - 1;
  if (fi->array[k] == ' ') k--;
  ZiNum x = fi->array[k];
  if (x >= '0' && x <= '9') {
    if (!digits) return 0;
    while (k > 0 && fi->array[k - 1] >= '0' && fi->array[k - 1] <= '9') k--;
    ZiNum p = k > 0 ? fi->array[k - 1] : (ZiNum)-1;
    return !((p >= 'A' && p <= 'Z') || (p >= 'a' && p <= 'z') || p == '_');
  }
  if (!inChars(numerals, x)) return 0;
  /* 第 这 這 那 哪 每 某 另 有 (另一只, 有一只) */
  static const char32_t countLeads[] = U"" SENSE_COUNT_LEADS;
  ZiNum p = k > 0 ? fi->array[k - 1] : (ZiNum)-1;
  if (!fjIsCJK(p) || inChars(numerals, p) || inChars(countLeads, p) || fi->noCidian) return 1;
  for (int len = 2; len <= 3 && k - len + 1 >= 0; len++) {
    if (!fjIsCJK(fi->array[k - len + 1])) break;
    if (ciPrefixExists(fi, &fi->array[k - len + 1], (size_t)len)) return 0;
  }
  return 1;
}

/* The Cidian entries of the word w[0..n) into items (at most
** FJ_WORD_ENTRIES; items[0] is -1 when there is none), as
** CiaAskIndexMultipleKeepOpen gives them, each word asked once a run. */
static size_t
ciWords(FanJianInfo *fi, const ZiNum *w, size_t n, MirvakItem *items)
{
  XfWordKey k;
  MVBool keep = fi->entries != nullptr && XfWordKeyOf(&k, w, n);
  if (keep) {
    auto it = fi->entries->find(k);
    if (it != fi->entries->end()) {
      std::copy(it->second.begin(), it->second.end(), items);
      if (it->second.empty()) items[0] = (MirvakItem)-1;
      return it->second.size();
    }
  }
  size_t found = CiaAskIndexMultipleKeepOpen(w, n, items, FJ_WORD_ENTRIES, &fi->tree);
  if (keep && fi->tree != nullptr) { /* an index that did not open is asked again */
    if (fi->entries->size() >= FJ_WORDS_MAX) fi->entries->clear();
    fi->entries->emplace(k, std::vector<MirvakItem>(items, items + found));
  }
  return found;
}

/* The sense table's questions, answered from the word dictionary. */
static MVBool
senseIsWord(void *ask, const ZiNum *w, size_t n)
{
  FanJianInfo *fi = (FanJianInfo *)ask;
  MirvakItem items[FJ_WORD_ENTRIES];
  return !fi->noCidian && ciWords(fi, w, n, items) > 0;
}

/* How the longest word at w[0..n) (at most four characters) is a verb by
** the senses of its first entry that has a gloss (SenseGlossVerbs). */
static int
senseVerbs(void *ask, const ZiNum *w, size_t n)
{
  FanJianInfo *fi = (FanJianInfo *)ask;
  if (fi->noCidian) return 0;
  for (size_t len = std::min<size_t>(n, 4); len >= 1; len--) {
    MirvakItem items[FJ_WORD_ENTRIES];
    size_t found = ciWords(fi, w, len, items);
    for (size_t k = 0; k < found; k++) {
      char gloss[600];
      if (GetCiBandWithScratch(fi->scratch, items[k], &fi->dbFile, B_DF, gloss, sizeof gloss) && gloss[0])
        return SenseGlossVerbs(gloss);
    }
    if (found > 0) return 0;
  }
  return 0;
}

/* The full form of c that the sense table gives it here (ch_sense), of at
** least the given strength, when it is one of c's forms (vars, n); else 0. */
static ZiNum
senseForm(FanJianInfo *fi, ZiNum c, const ZiNum *vars, size_t n, int strength)
{
  if (fi->text == nullptr || !SenseMayDecide(&c, 1, strength)) return 0;
  SenseView v = {};
  v.word = &c;
  v.len = 1;
  int len = 0;
  XfZinAt(*fi->text, fi->at, &len);
  SenseViewFromText(&v, *fi->text, fi->at, fi->at + (size_t)std::max(len, 1));
  v.ask = fi;
  v.isWord = senseIsWord;
  v.verbsOf = senseVerbs;
  ZiNum z = SenseFormAt(SenseOf(&v, strength), 0);
  return z != 0 && (z == c || hasZin(vars, n, z)) ? z : 0;
}

/* Whether the sense table's likelier but unsure sense of c here (a guess,
** which the quick pinyin copy takes) is another form than preferred: then
** the form frequency prefers does not decide either, and the reader is
** asked, so that no copy writes one sense where the pinyin copy reads the
** other unasked (那只下蛋的母鸡: 隻 zhī is likelier, 只 more frequent). */
static MVBool
guessedOther(FanJianInfo *fi, ZiNum c, const ZiNum *vars, size_t n, ZiNum preferred)
{
  ZiNum z = senseForm(fi, c, vars, n, SENSE_GUESS);
  return z != 0 && z != preferred;
}

/* The full form that the characters around c decide where no word does,
** or 0: c itself inside text already in full forms (載沈載浮); the sense
** the sense table gives it (ch_sense: 干, 发, 只, 系, 征, 松, 云 ...); and
** two whose evidence reaches further than the table's: 里 as the distance
** after a number or digits (三十里, 百余里, 10 里, but not 参数里 or X11 里),
** between the syllables of a foreign name (特里尼达) or ending one (阿克里，)
** and in 长干里; 余 the classical I before what it does (余亦, 余将老),
** after what is done to it (与余, 况余) and heading a clause (余公孙大娘,
** 余七岁时) unless what is left over follows (余花, 余情), not after a
** number (百余里) and not beginning a place's name (余江县, 余江人).
** vars holds c's n full forms. */
static ZiNum
contextForm(FanJianInfo *fi, ZiNum c, const ZiNum *vars, size_t n)
{
  ZiNum before = neighbour(fi, -1), after = neighbour(fi, 1);
  if (!hasZin(vars, n, c)) return senseForm(fi, c, vars, n, SENSE_SURE);
  if (windowIsFull(fi)) return c;
  ZiNum sensed = senseForm(fi, c, vars, n, SENSE_SURE);
  if (sensed != 0) return sensed;
  if (c == 0x91CC) { /* 里 */
    if (numeralBefore(fi, 1)) return c;
    if (inChars(nameSyllables, before) && inChars(nameSyllables, after)) return c;
    /* the lane of the place name 长干里 */
    if (before == 0x5E72 && (fi->array[FJ_CUR - 2] == 0x957F || fi->array[FJ_CUR - 2] == 0x9577)) return c;
    /* a name's last syllable: two syllables of transcription before it, then
    ** punctuation, the line's or the range's end (a list of names), a word
    ** that follows a name (阿克里，阿克里说) or what a place, people or
    ** language is named with (阿克里州, 格拉哥里语): 的 说 說 和 与 與 是 也 曰 道
    ** 问 問 答 对 對 又 就 便 却 卻 呢 吗 嗎, 语 語 文 字 人 族 州 省 市 岛 島 城 港 山
    ** 河 湖 湾 灣 */
    static const char32_t nameFollowers[] = U"的说說和与與是也曰道问問答对對又就便却卻呢吗嗎语語文字人族州省市岛島城港山河湖湾灣";
    if (inChars(nameSyllables, fi->array[FJ_CUR - 2]) && inChars(nameSyllables, fi->array[FJ_CUR - 1]) &&
        (endsClause(after) || after == '\n' || after == (ZiNum)-1 || inChars(nameFollowers, after)))
      return c;
  }
  switch (c) {
  case 0x4F59: { /* 余 I, me (余) in classical text; else the rest (餘) */
    /* before what I do or am: 亦 尚 将 將 独 獨 闻 聞 尝 嘗 曰 谓 謂 乃 既 欲 方 始 虽 雖 每
    ** 则 則 少 幼 左 未 且 又 今 昔 居 见 見 观 觀 读 讀 问 問 游 遊 来 來 归 歸 心 之 */
    static const char32_t doing[] = U"亦尚将將独獨闻聞尝嘗曰谓謂乃既欲方始虽雖每则則少幼左未且又今昔居见見观觀读讀问問游遊来來归歸心之";
    /* after what is said, given or done to me, or felt for me: 况 況 与 與 嗟 识 識 使 令 告 语
    ** 語 视 視 顾 顧 示 为 為 怜 憐 赠 贈 遗 遺 谓 謂 悯 憫 悲 哀 */
    static const char32_t toMe[] = U"况況与與嗟识識使令告语語视視顾顧示为為怜憐赠贈遗遺谓謂悯憫悲哀";
    /* what is left over, heading a clause all the same (余花, 余情, 余子): 花 情 子 音 香 波 光
    ** 晖 暉 霞 生 年 力 粮 糧 钱 錢 味 韵 韻 温 溫 热 熱 威 勇 烬 燼 兴 興 事 业 業 孽 辉 輝 寒
    ** 春 芳 醉 梦 夢 响 響 地 数 數 款 额 額 量 下 声 聲 */
    static const char32_t leftOver[] = U"花情子音香波光晖暉霞生年力粮糧钱錢味韵韻温溫热熱威勇烬燼兴興事业業孽辉輝寒春芳醉梦夢响響地数數款额額量下声聲";
    /* what ends a place's name: 县 縣 市 镇 鎮 区 區 村 乡 鄉 州 郡 城 */
    static const char32_t placeEnds[] = U"县縣市镇鎮区區村乡鄉州郡城";
    if (numeralBefore(fi, 1)) return 0;
    /* what is left after "only", "in vain", "still" (唯余昔时泪, 空余黄鹤楼, 犹余):
    ** 唯 惟 只 但 空 犹 猶 尚 徒 仅 僅 */
    static const char32_t remains[] = U"唯惟只但空犹猶尚徒仅僅";
    if (inChars(remains, before) && hasZin(vars, n, 0x9918)) return 0x9918;
    if (fjIsCJK(after) && inChars(doing, after)) return c;
    /* the first character of a place's name (余江县, 余江人; 余杭, 余姚 and 余干 are
    ** words): another hanzi and a place's ending after it, or 江 beginning no word */
    ZiNum afterNext = fi->array[FJ_CUR + 2];
    /* but I go to, stay in or govern a place: 至 到 过 過 入 出 登 抵 返 还 還 往 宿 住 离 離 经
    ** 經 赴 在 于 於 守 治 任 宰 (余至县, 余入城) */
    static const char32_t goes[] = U"至到过過入出登抵返还還往宿住离離经經赴在于於守治任宰";
    if (fjIsCJK(after) && fi->array[FJ_CUR + 1] == after && inChars(placeEnds, afterNext) && !inChars(goes, after))
      return 0;
    if (after == 0x6C5F && fi->array[FJ_CUR + 1] == after && !beginsWord(fi, FJ_CUR + 1)) return 0;
    /* what is left over outweighs what is done to me (悯余声之寂寞: the lingering voice) */
    if (fjIsCJK(after) && inChars(leftOver, after)) return 0;
    MVBool heads = !fjIsCJK(before) && fjIsCJK(after);
    return inChars(toMe, before) || heads ? c : 0;
  }
  default: return 0;
  }
}

/* The full form that the characters around c decide against the word the
** dictionary finds, or 0, besides the sense table's rules that outweigh a
** word (征人, 被发, 只须发送, 数百里外): 余 in a line of the Songs of Chu is I
** (余情, 余马). */
static ZiNum
formOverWord(FanJianInfo *fi, ZiNum c)
{
  ZiNum before = fi->array[FJ_CUR - 1];
  /* 余 is I in a line of the Songs of Chu, whose lines hold 兮 (苟余情其信姱以练要兮,
  ** 饮余马于咸池兮), over a word it begins (余情); not after a number or
  ** ending a word (百余, 其余) */
  if (c == 0x4F59 && fi->text != nullptr && SenseLineHolds(*fi->text, fi->at, "兮") && !numeralBefore(fi, 1)) {
    MirvakItem items[FJ_WORD_ENTRIES];
    ZiNum pair[2] = {before, c};
    if (!fjIsCJK(before) || ciWords(fi, pair, 2, items) == 0) return c;
  }
  return 0;
}

static ZiNum phraseLookup(FanJianInfo *fi, const ZiNum *w, int lo, int hi);

/* The window with the white space next to the current character squeezed
** out, in w, and the run of Chinese characters around the current one,
** w[*lo..*hi]. */
static void
phraseRun(const FanJianInfo *fi, ZiNum *w, int *lo, int *hi)
{
  memcpy(w, fi->array, FJ_WINDOW * sizeof(ZiNum));
  /* squeeze out white space next to the current character */
  for (int k = FJ_CUR + 1; k < FJ_WINDOW; k++)
    if (isBlank(w[k])) {
      memmove(&w[k], &w[k + 1], (size_t)(FJ_WINDOW - 1 - k) * sizeof(ZiNum));
      w[FJ_WINDOW - 1] = (ZiNum)-1;
      break;
    }
  for (int k = FJ_CUR - 1; k >= 0; k--)
    if (isBlank(w[k])) {
      memmove(&w[1], &w[0], (size_t)k * sizeof(ZiNum));
      w[0] = (ZiNum)-1;
      break;
    }
  *lo = *hi = FJ_CUR;
  while (*lo > 0 && fjIsCJK(w[*lo - 1])) (*lo)--;
  while (*hi < FJ_WINDOW - 1 && fjIsCJK(w[*hi + 1])) (*hi)++;
}

/* The form of the window's current character inside the longest Cidian word
** around it; -1 (as ZiNum) when no word decides. */
static ZiNum
GetZiVarFromPhrase(FanJianInfo *fi)
{
  ZiNum w[FJ_WINDOW];
  int lo, hi;
  phraseRun(fi, w, &lo, &hi);
  return phraseLookup(fi, w, lo, hi);
}

/* Whether x, standing between the current character and another Chinese
** one, is a lone mark or letter that keeps them apart, as in a list (中x发,
** 头,发): an ASCII letter or mark. A number belongs with the character
** (打了3发); quotation marks and brackets set off a word or a placeholder
** within the sentence (选择"日语"并"添加"), "|" divides the words of
** segmented text, and the marks that end a sentence or a clause and the
** Chinese punctuation of running text do so there too, not divide a list
** (过程中.并, 障碍，它): none of these makes the character stand alone. */
static MVBool
keepsApart(ZiNum x)
{
  /* " ' ` ( ) [ ] { } < > % $ |, and . ; : ! ? that end a sentence or a clause */
  static const ZiNum setsOff[] = {'"', '\'', '`', '(', ')', '[', ']', '{', '}', '<', '>', '%',
                                  '$', '|', '.', ';', ':', '!', '?', 0};
  if (x <= ' ' || x > '~' || (x >= '0' && x <= '9')) return 0;
  return StringZin(setsOff, x) == nullptr;
}

/* Whether no Chinese character stands beside the current one (white space
** aside) and a lone mark or letter keeps it apart from the Chinese text
** next to it (中x发, 头,发): like a range of one character, it is no
** running text. A character beside a number or a name it belongs with (3发,
** BY 表.列), or among other text, at a line's edge or between quotation
** marks, brackets and placeholders, is running text all the same. */
static MVBool
standsAlone(const FanJianInfo *fi)
{
  ZiNum w[FJ_WINDOW];
  int lo, hi;
  phraseRun(fi, w, &lo, &hi);
  if (lo != FJ_CUR || hi != FJ_CUR) return 0;
  /* a number or a name it belongs with on either side (BY 表.列, 3发) */
  auto latin = [](ZiNum z) { return (z >= '0' && z <= '9') || (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z'); };
  if ((w[FJ_CUR - 1] >= '0' && w[FJ_CUR - 1] <= '9') || (w[FJ_CUR + 1] >= '0' && w[FJ_CUR + 1] <= '9') ||
      (latin(w[FJ_CUR - 1]) && latin(w[FJ_CUR - 2])) || (latin(w[FJ_CUR + 1]) && latin(w[FJ_CUR + 2])))
    return 0;
  /* the mark right beside the current character and a Chinese character
  ** beyond it; a mark past a blank goes with the text beyond (文件F 为) */
  for (int dir = -1; dir <= 1; dir += 2) {
    int k = FJ_CUR + dir;
    int beyond = k + dir;
    if (beyond >= 0 && beyond < FJ_WINDOW && keepsApart(fi->array[k]) && fjIsCJK(fi->array[beyond])) return 1;
  }
  return 0;
}

/* The word look-ups of GetZiVarFromPhrase over the run w[lo..hi]. */
/* Whether some Cidian word begins with w[0..n); the first question that
** finds no index sets noCidian. */
static MVBool
ciPrefixExists(FanJianInfo *fi, const ZiNum *w, size_t n)
{
  XfWordKey k;
  MVBool keep = fi->prefixes != nullptr && XfWordKeyOf(&k, w, n);
  if (keep) {
    auto it = fi->prefixes->find(k);
    if (it != fi->prefixes->end()) return it->second;
  }
  MVBool exists = XfCiPrefixExists(&fi->tree, w, n);
  if (fi->tree == nullptr) fi->noCidian = 1; /* asked once: not again for every character */
  if (keep && fi->tree != nullptr) {
    if (fi->prefixes->size() >= FJ_WORDS_MAX) fi->prefixes->clear();
    fi->prefixes->emplace(k, exists);
  }
  return exists;
}

/* The written forms of the word at item in the wanted script that have n
** characters, one after another in out, the usual one first (a band may
** give several: 宣佈/布破產); false when there is none, or its characters
** band cannot be read. */
static MVBool
wordForm(FanJianInfo *fi, MirvakItem item, size_t n, std::u32string *out)
{
  if (fi->forms) {
    auto it = fi->forms->find(item);
    if (it != fi->forms->end()) {
      *out = it->second;
      return !out->empty();
    }
    if (fi->forms->size() >= FJ_WORDS_MAX) fi->forms->clear();
  }
  ZiNum band[84];
  out->clear();
  if (n > 0 && n <= LB_MAX_FORM_ZI && GetCiCharBandAsZin(item, band, 84, &fi->dbFile) == MV_OK) {
    /* the wanted script's part of the band, alone: full forms come first
    ** once swapped, their hyphens resolved */
    size_t len = 0;
    while (len < 83 && band[len]) len++;
    band[len] = 0;
    if (!fi->simplify) SwapCharBandJiantiFanti(band, len);
    for (size_t k = 0; k < len; k++)
      if (band[k] == '[') band[k] = 0;
    ZiNum forms[LB_MAX_FORMS * (LB_MAX_FORM_ZI + 1)];
    int syl = 0, count = 0;
    CharBandStatus st = ExpandCharBand(band, forms, LB_MAX_FORM_ZI, LB_MAX_FORMS, &syl, &count);
    for (int k = 0; (st == CB_NO_ERR || st == CB_FIX_CHANGED) && k < count; k++) {
      const ZiNum *f = forms + (size_t)k * (LB_MAX_FORM_ZI + 1);
      size_t m = 0;
      while (m < LB_MAX_FORM_ZI && f[m]) m++;
      if (m == n) out->append(f, f + n);
    }
  }
  if (fi->forms) (*fi->forms)[item] = *out;
  return !out->empty();
}

/* What read(item) says of the word entry at item, kept in the map m (when
** there is one) so that each entry is read once; a full map starts afresh. */
template <class V, class Read>
static V
byItem(std::unordered_map<MirvakItem, V> *m, MirvakItem item, Read read)
{
  if (m) {
    auto it = m->find(item);
    if (it != m->end()) return it->second;
    if (m->size() >= FJ_WORDS_MAX) m->clear();
  }
  V v = read();
  if (m) (*m)[item] = v;
  return v;
}

/* How often the word at item is used (its frequency band; -1 without one). */
static i32
wordFreq(FanJianInfo *fi, MirvakItem item)
{
  return byItem(fi->freqs, item, [&] { return GetCiFreqFromFpos(item, &fi->dbFile, nullptr); });
}

/* Whether the word entry at item only points at another writing of its
** word ("variant of", with a "see" band). */
static MVBool
entryPoints(FanJianInfo *fi, MirvakItem item)
{
  return byItem(fi->points, item, [&] {
    char see[200];
    return GetCiBandWithScratch(fi->scratch, item, &fi->dbFile, B_SEE, see, sizeof see);
  });
}

/* The answer of the word w[s..s+n) for the current character: the
** character itself when one of the word's entries writes it in the wanted
** script just as the text does (the text is in that script already), else
** its first entry's form (the word dictionary puts the usual writing
** first); -1 when the word is not in the dictionary or its forms cannot be
** read. An entry that only points at another writing keeps no character
** (老板 as a variant of 老闆), and when the usual writing is itself such an
** entry (傢伙, a variant of 家伙 that the full-form standard writes), no
** other entry keeps one: then the text's writing is the less usual one.
** *item receives the first entry. */
static ZiNum
wordAnswer(FanJianInfo *fi, const ZiNum *w, int s, size_t n, MirvakItem *item)
{
  MirvakItem items[FJ_WORD_ENTRIES];
  size_t found = ciWords(fi, &w[s], n, items);
  ZiNum answer = (ZiNum)-1;
  int firstPoints = -1; /* whether the first entry only points; asked once */
  for (size_t k = 0; k < found; k++) {
    std::u32string forms;
    if (!wordForm(fi, items[k], n, &forms)) continue;
    for (size_t at = 0; at < forms.size(); at += n)
      if (std::equal(forms.begin() + (long)at, forms.begin() + (long)(at + n), &w[s])) {
        if (firstPoints < 0) firstPoints = entryPoints(fi, items[0]);
        if (!(k > 0 && firstPoints) && !entryPoints(fi, items[k])) answer = w[FJ_CUR];
      }
    if (answer == (ZiNum)-1) answer = (ZiNum)forms[(size_t)(FJ_CUR - s)];
    if (answer == w[FJ_CUR]) break;
  }
  *item = found ? items[0] : 0;
  return answer;
}

/* Whether some Cidian word of at least minLen characters in w[lo..hi]
** overlaps w[s..s+len) without holding the current character: then the
** characters it shares with w[s..s+len) most likely belong to it (天网恢恢 |
** 复用 claims the second 恢 from 恢复; 限制 | 造成 claims 造 from 制造). A
** word as long as w[s..s+len) does not claim when the counts meet it at
** most RARE_CLAIM times in a million words and less often than that word
** (freq): 把头 (a gangmaster, met once) does not take 头 from 头发 in
** 他把头发给剪了. */
#define RARE_CLAIM 1
#define RARE_LEFT 2    /* counts per million up to which the leftmost word gives way to a far commoner one */
#define RARE_LEFT_BY 3 /* how many times as often the commoner one must be met */
static MVBool
claimedByWord(FanJianInfo *fi, const ZiNum *w, int lo, int hi, int s, int len, int minLen, i32 freq)
{
  int e = s + len - 1;
  for (int a = lo; a <= hi; a++)
    for (int b = a + minLen - 1; b <= hi && b - a + 1 <= 8; b++) {
      if (a <= FJ_CUR && b >= FJ_CUR) continue;                /* holds the current character */
      if (b < s || a > e || (a <= s && b >= e)) continue;       /* no overlap, or covers the word */
      MirvakItem items[FJ_WORD_ENTRIES];
      if (ciWords(fi, &w[a], (size_t)(b - a + 1), items) == 0) continue;
      i32 f = b - a + 1 > len ? 0x7FFF : wordFreq(fi, items[0]);
      if (f < 0 || f > RARE_CLAIM || f >= freq) return 1; /* a word the counts never met claims */
    }
  return 0;
}

/* The longest word of the window that holds the current character decides
** it. Between words of one length that overlap it differently, a word that
** a longer word of the window claims part of gives way (恢恢 | 复用 after
** 天网: not 恢复), a word ending in 的 or 地 gives way to one that ends just
** before it, as the particle mostly stands by itself (显著 | 地, not 著地;
** 前面 | 的, not 面的), then a word that a word of its own length claims
** part of gives way (限制 | 造成: not 制造), and else the leftmost wins, as
** the text is read (皇后 | 来了, not 后来; 标签 | 名, not 签名), unless the
** counts meet it at most RARE_LEFT times in a million words and meet a
** later one RARE_LEFT_BY times as often (不复 | 杂 gives way to 复杂). A start whose first
** characters begin no word at all is passed over after one question, and no
** candidate longer than the longest prefix of some word is asked. */
static ZiNum
phraseLookup(FanJianInfo *fi, const ZiNum *w, int lo, int hi)
{
  int reach[FJ_WINDOW]; /* w[s..reach[s]] begins some word */
  int maxLen = 0;
  for (int s = lo; s <= FJ_CUR && !fi->noCidian; s++) {
    int e = s;
    while (e < hi && ciPrefixExists(fi, &w[s], (size_t)(e + 2 - s))) e++;
    reach[s] = e;
    if (e >= FJ_CUR && e - s + 1 > maxLen) maxLen = e - s + 1;
  }
  for (int len = maxLen; len >= 2 && !fi->noCidian; len--) {
    ZiNum answers[FJ_WINDOW];
    MirvakItem items[FJ_WINDOW];
    int count = 0;
    MVBool differ = 0;
    int starts[FJ_WINDOW];
    for (int s = lo; s <= FJ_CUR; s++) {
      int e = s + len - 1;
      if (e < FJ_CUR || e > reach[s]) continue;
      ZiNum a = wordAnswer(fi, w, s, (size_t)len, &items[count]);
      if (a == (ZiNum)-1) continue;
      differ |= count > 0 && a != answers[0];
      starts[count] = s;
      answers[count++] = a;
    }
    if (count == 0) continue;
    int best = 0;
    if (differ) {
      auto particleEnds = [&](int k) {
        ZiNum last = w[starts[k] + len - 1];
        if (last != 0x7684 && last != 0x5730) return false; /* 的 地 */
        for (int j = 0; j < count; j++)
          if (starts[j] + len == starts[k] + len - 1) return true; /* another word ends just before it */
        return false;
      };
      int bestRank = 8, ranks[FJ_WINDOW];
      i32 freqs[FJ_WINDOW];
      for (int k = 0; k < count; k++) {
        i32 f = freqs[k] = wordFreq(fi, items[k]);
        int rank = (claimedByWord(fi, w, lo, hi, starts[k], len, len + 1, f) ? 4 : 0) + (particleEnds(k) ? 2 : 0);
        if (rank == 0 && claimedByWord(fi, w, lo, hi, starts[k], len, len, f)) rank = 1;
        ranks[k] = rank;
        if (rank < bestRank) best = k, bestRank = rank;
      }
      /* the leftmost of the best, unless the counts hardly meet it and meet
      ** another of them far more often (不复 | 杂 gives way to 复杂, 能干 | 净
      ** to 干净; 皇后 | 来 stays, 后来 though more used) */
      int common = best;
      for (int k = best + 1; k < count; k++)
        if (ranks[k] == bestRank && freqs[k] > freqs[common]) common = k;
      if (freqs[best] <= RARE_LEFT && freqs[common] > RARE_LEFT &&
          freqs[common] >= RARE_LEFT_BY * std::max<i32>(freqs[best], 1))
        best = common;
    }
    return answers[best];
  }
  return (ZiNum)-1;
}

/* Equivalent variants "(=X)" on the top line; the list ends with zin. */
size_t
ResolveYitizi(ZiNum zin, ZiNum *v)
{
  char line[ZILINE_SIZE];
  v[0] = zin;
  if (readTopLine(zin, line, sizeof line) != MV_OK) return 0;
  const char *p = strchr(line, '[');
  const char *eq = strstr(line, "(=");
  if (eq && (p == nullptr || eq < p)) p = eq;
  else if (p) {
    while (*p == '[') {
      const char *c = strchr(p, ']');
      if (c == nullptr) break;
      p = c + 1;
    }
  }
  size_t n = 0;
  for (; p && *p && *p != ';' && !(*p == '[' && p != eq); p++) {
    if (strncmp(p, "(=", 2) != 0) continue;
    ZiNum z = zinAfter(p + 2);
    if (ZinIsCJK(z) && !(z >= 0x100000 && z <= 0x102BED) && n < FJ_MAX_VARS - 1 && AppendUniqueZin(v, FJ_MAX_VARS - 1, n, z))
      n++;
  }
  v[n++] = zin;
  return n;
}

static ZiNum
ScanVariantsMoreCarefully(ZiNum *v, size_t n)
{
  for (size_t i = 0; i + 1 < n; i++) {
    ZiNum own[FJ_MAX_VARS];
    size_t k = ResolveYitizi(v[i], own);
    if (k <= 1 || own[0] == v[i]) {
      v[0] = v[i];
      return v[i];
    }
  }
  v[0] = v[n - 1];
  return v[n - 1];
}

ZiNum
ZinStandardForm(ZiNum zin)
{
  ZiNum v[FJ_MAX_VARS];
  size_t n = ResolveYitizi(zin, v);
  if (n > 1) {
    ZiNum t = ScanVariantsMoreCarefully(v, n);
    if (t != zin) return t;
  }
  /* no equivalent variant: the simple counterpart, if the character has one */
  n = GetVarZi(zin, v, 1);
  if (n >= 1 && v[0] != zin && ZinIsCJK(v[0])) return v[0];
  return zin;
}

/* Drops from the n simple forms v of c those beyond the Basic Multilingual
** Plane while c is within it (覩's 𬢎, 鰊's 𬶠): few fonts show them, so
** the reader would see an empty box where the full form showed; a
** character left without forms keeps itself. A preferred form dropped
** leaves no preference. Returns the count left. */
static size_t
dropUnshownForms(ZiNum c, ZiNum *v, size_t n, ZiNum *preferred)
{
  if (c > 0xFFFF) return n;
  size_t k = 0;
  for (size_t i = 0; i < n; i++)
    if (v[i] <= 0xFFFF) v[k++] = v[i];
  if (*preferred > 0xFFFF) *preferred = 0;
  if (k == 0 && n > 0) v[k++] = c;
  return k;
}

static void
fjWrite(FanJianInfo *fi, XfOut *out, ZiNum c, ZiNum z, MVBool *changed)
{
  XfPutZin(out, z);
  if (z != c) {
    fi->changeCount++;
    *changed = 1;
  }
}

static void
fanJianInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  FanJianInfo *fi = (FanJianInfo *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  int hanzi = 0;
  for (size_t i = 0; i < t.size() && hanzi < 2;) {
    int len;
    hanzi += fjIsCJK(XfZinAt(t, i, &len)) ? 1 : 0;
    i += (size_t)(len > 0 ? len : 1);
  }
  fi->alone = hanzi == 1;
  size_t lens[FJ_WINDOW] = {0};
  for (int k = 0; k < FJ_WINDOW; k++) fi->array[k] = 0;
  size_t rd = 0;
  for (;;) {
    memmove(&fi->array[0], &fi->array[1], (FJ_WINDOW - 1) * sizeof(ZiNum));
    memmove(&lens[0], &lens[1], (FJ_WINDOW - 1) * sizeof(size_t));
    if (rd < t.size()) {
      int len;
      fi->array[FJ_WINDOW - 1] = XfZinAt(t, rd, &len);
      lens[FJ_WINDOW - 1] = (size_t)len;
      rd += (size_t)len;
    } else {
      fi->array[FJ_WINDOW - 1] = (ZiNum)-1;
      lens[FJ_WINDOW - 1] = 0;
    }
    ZiNum c = fi->array[FJ_CUR];
    if (c == (ZiNum)-1) break;
    if (c == 0 && lens[FJ_CUR] == 0) continue; /* the window is still filling */
    size_t srcOfs = rd;
    for (int k = FJ_CUR; k < FJ_WINDOW; k++) srcOfs -= lens[k];
    xf->pos = xf->start + (WjPos)srcOfs;
    fi->text = &t;
    fi->at = srcOfs;
    MVBool changed = 0;
    if (c == 0x3010 && fi->array[FJ_CUR + 1] == 0x25CE) {
      /* an existing fix notation passes through whole */
      size_t close = t.find(FIX_CLOSE, srcOfs);
      size_t stop = close == std::string::npos ? t.size() : close + 3;
      XfPut(&out, t.data() + srcOfs, stop - srcOfs);
      /* refill the window from after the notation */
      rd = stop;
      for (int k = 0; k < FJ_WINDOW; k++) {
        fi->array[k] = 0;
        lens[k] = 0;
      }
      for (int k = FJ_CUR + 1; k < FJ_WINDOW; k++) {
        if (rd < t.size()) {
          int len;
          fi->array[k] = XfZinAt(t, rd, &len);
          lens[k] = (size_t)len;
          rd += (size_t)len;
        } else fi->array[k] = (ZiNum)-1;
      }
      fi->array[FJ_CUR] = 0;
      lens[FJ_CUR] = 1; /* not "filling": the next shift brings the next character */
      if (GenericProgressShouldStop(pei)) break;
      continue;
    }
    if (!fjIsCJK(c)) {
      XfPut(&out, t.data() + srcOfs, lens[FJ_CUR]);
    } else if (fi->zinTable && c >= FJ_CACHE_FIRST && c <= FJ_CACHE_LAST &&
               fi->zinTable[c - FJ_CACHE_FIRST] >= FJ_CACHE_FIRST) {
      fjWrite(fi, &out, c, fi->zinTable[c - FJ_CACHE_FIRST], &changed);
    } else {
      ZiNum tz = c;
      if (fi->resolveYitizi) {
        ZiNum v[FJ_MAX_VARS];
        size_t n = ResolveYitizi(c, v);
        if (n > 1) tz = ScanVariantsMoreCarefully(v, n);
      } else if (fi->simplify) {
        tz = tableA(c);
      }
      size_t n = 0;
      ZiNum single = 0, preferred = 0;
      MVBool cached = fi->zinTable && c >= FJ_CACHE_FIRST && c <= FJ_CACHE_LAST;
      if (cached && fi->zinTable[c - FJ_CACHE_FIRST] == FJ_AMBIGUOUS) {
        const std::vector<ZiNum> &v = (*fi->ambigVars)[c]; /* the preferred form (or 0), then the forms */
        n = v.size() - 1;
        preferred = v[0];
        std::copy(v.begin() + 1, v.end(), fi->zinVariants);
      } else if (!fi->simplify && tz == 0x5B81) single = 0x5BE7, n = 1;
      else if (!fi->simplify && tz == 0x3749) single = 0x5B81, n = 1;
      else {
        n = fjVarZi(fi, tz, fi->zinVariants, fi->simplify, &preferred);
        if (fi->simplify) n = dropUnshownForms(c, fi->zinVariants, n, &preferred);
        single = n ? fi->zinVariants[0] : tz;
      }
      if (n <= 1) {
        fjWrite(fi, &out, c, single, &changed);
        /* one answer, or none (the character itself): decided for good */
        if (cached && single >= FJ_CACHE_FIRST) fi->zinTable[c - FJ_CACHE_FIRST] = single;
      } else {
        if (cached && fi->zinTable[c - FJ_CACHE_FIRST] != FJ_AMBIGUOUS) {
          fi->zinTable[c - FJ_CACHE_FIRST] = FJ_AMBIGUOUS;
          std::vector<ZiNum> &v = (*fi->ambigVars)[c];
          v.assign(1, preferred);
          v.insert(v.end(), fi->zinVariants, fi->zinVariants + n);
        }
        /* a few neighbours outweigh the dictionary's word; else the word,
        ** then the neighbours, then the form frequency prefers */
        MVBool judged = !(fi->alone && fi->showAmbig) && fi->b == nullptr;
        ZiNum z = judged && !fi->simplify ? formOverWord(fi, c) : 0;
        if (z == 0 && judged && !fi->simplify && SenseMayDecide(&c, 1, SENSE_OVER) &&
            !(hasZin(fi->zinVariants, n, c) && windowIsFull(fi)))
          z = senseForm(fi, c, fi->zinVariants, n, SENSE_OVER);
        if (z == 0) z = GetZiVarFromPhrase(fi);
        ZiNum near = 0;
        if (z != (ZiNum)-1 && z != 0) {
          fjWrite(fi, &out, c, z, &changed);
        } else if (judged && (near = fi->simplify ? senseForm(fi, c, fi->zinVariants, n, SENSE_SURE)
                                                  : contextForm(fi, c, fi->zinVariants, n)) != 0) {
          fjWrite(fi, &out, c, near, &changed);
        } else if (preferred != 0 && judged && !standsAlone(fi) &&
                   !(fi->showAmbig && !fi->simplify && guessedOther(fi, c, fi->zinVariants, n, preferred))) {
          fjWrite(fi, &out, c, preferred, &changed);
        } else if (fi->showAmbig) {
          char buf[200];
          WriteFixNotation(buf, sizeof buf, fi->zinVariants, n);
          XfPutStr(&out, buf);
          fi->ambigCount++;
          fi->changeCount++;
          changed = 1;
        } else if (fi->simplify) {
          fjWrite(fi, &out, c, fi->zinVariants[0], &changed);
        } else {
          fjWrite(fi, &out, c, fullFormDefault(fi, c, fi->zinVariants[0], preferred), &changed);
        }
      }
    }
    if (changed && fi->changePos < 0 && fi->ambigCount == 0) fi->changePos = xf->start + (WjPos)srcOfs;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
  xf->pos = xf->start + (WjPos)t.size();
}

void
FanJian(XformOptions *xf, MVBool simplify, MVBool showAmbig, BandToken *b)
{
  if (xf == nullptr || xf->wDst == nullptr) return;
  FanJianInfo fi = {};
  fi.simplify = simplify;
  fi.showAmbig = showAmbig;
  fi.b = b;
  fi.changePos = -1;
  fi.resolveYitizi = simplify && CfgOptionResolveVarsOnF2J(MV_ASK);
  std::vector<ZiNum> cache;
  std::unordered_map<ZiNum, std::vector<ZiNum>> ambigVars;
  std::unordered_map<MirvakItem, std::u32string> forms;
  std::unordered_map<MirvakItem, i32> freqs;
  std::unordered_map<MirvakItem, MVBool> points;
  std::unordered_map<ZiNum, signed char> scripts;
  std::unordered_map<ZiNum, std::vector<ZiNum>> varsOf;
  XfWordMap<MVBool> prefixes;
  XfWordMap<std::vector<MirvakItem>> entries;
  if (xf->end - xf->start > 100) {
    fi.scripts = &scripts;
    fi.varsOf = &varsOf;
    fi.prefixes = &prefixes;
    fi.entries = &entries;
    cache.assign(FJ_CACHE_LAST - FJ_CACHE_FIRST + 1, 0);
    fi.ambigVars = &ambigVars;
    fi.forms = &forms;
    fi.freqs = &freqs;
    fi.points = &points;
  }
  fi.zinTable = cache.empty() ? nullptr : cache.data();
  fi.scratch = WjTemp();
  char msg[100];
  snprintf(msg, sizeof msg, "Making %s form copy... %s", simplify ? "simple" : "full", fi.zinTable ? "" : "  (slow)");
  void *oldFoo = xf->foo;
  xf->foo = &fi;
  XformWrapper(xf, msg, fanJianInner);
  xf->foo = oldFoo;
  if (fi.tree) MirvakTreeClose(fi.tree);
  if (fi.dbFile) fclose(fi.dbFile);
  if (fi.scratch) WjFree(fi.scratch);
  lastChangeCount = fi.changeCount;
  lastAmbigCount = fi.ambigCount;
  if (b != nullptr) return; /* a band's conversion says nothing */
  InvalidateVindo(xf->wDst);
  if (fi.ambigCount > 0) {
    char line[200];
    snprintf(line, sizeof line, "%lu character%s changed; %lu need%s fixing", (unsigned long)fi.changeCount,
             fi.changeCount == 1 ? "" : "s", (unsigned long)fi.ambigCount, fi.ambigCount == 1 ? "s" : "");
    DialogAck(line);
    if (xf->end - xf->start > 50 && WjVindo(xf->wDst)) SearchFindFix(xf->wDst);
  } else {
    char line[200];
    snprintf(line, sizeof line, "%lu character%s changed.", (unsigned long)fi.changeCount,
             fi.changeCount == 1 ? "" : "s");
    DialogAck(line);
    if (xf->end - xf->start > 50 && fi.changePos >= 0 && WjVindo(xf->wDst)) {
      WjSetHighlightRange(xf->wDst, 0, 0);
    }
  }
}

/* ---- Bands of dictionary entries ---------------------------------------------------------------- */

void
ConvertEcceJiantiziToFantizi(Wenjian *w, BandToken *b, const char *ciBuf)
{
  if (w == nullptr || b == nullptr) return;
  Wenjian *src = CfgOptionDictAutoFanti(MV_ASK) ? WjTemp() : nullptr;
  if (src == nullptr) {
    AppendWithoutBrackets(w, b->content);
    return;
  }
  if (ciBuf) ReplaceTilde(src, b, ciBuf);
  else AppendWithoutBrackets(src, b->content);
  XformOptions xf = {src, w, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_FULL_FORM};
  FanJian(&xf, 0, 0, b);
  WjFree(src);
}

/* Full forms inside the bands of a dictionary entry document (code 41). */
void
XformFantiBands(XformOptions *xf)
{
  ChooseDictCZY czy = CHOOSE_DICT_CIDIAN;
  if (GetCZYLabelFromWenjianTopLine(xf->wSrc, &czy) != MV_OK) {
    SorryGenericWarning("Missing dictionary name, assuming cidian.");
    czy = CHOOSE_DICT_CIDIAN;
  }
  BandDict dict = czy == CHOOSE_DICT_YINGHAN ? ENG_BANDS : CI_BANDS;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  Wenjian *a = WjTemp(), *bdoc = WjTemp();
  if (a == nullptr || bdoc == nullptr) {
    SorryGenericWarning("Out of memory in ConvertJiantiToFantiInBandNotation.");
    if (a) WjFree(a);
    if (bdoc) WjFree(bdoc);
    return;
  }
  XfOut out;
  XfOutInit(&out, xf->wDst);
  for (size_t i = 0; i < t.size();) {
    const char *nl = (const char *)memchr(t.data() + i, '\n', t.size() - i);
    size_t n = nl ? (size_t)(nl - t.data() - i) : t.size() - i;
    std::string line = t.substr(i, n);
    i += n + (nl ? 1 : 0);
    char buf[3000], content[3000];
    BandToken b;
    InitializeBandToken(&b, buf, sizeof buf);
    MirvakStrCpy(buf, line.c_str(), sizeof buf);
    MVBool convert = line.size() < 2999 && !line.empty() && line[0] != '.' &&
                     ReallyParseBand(&b, dict, 0, 1) == MV_OK &&
                     (dict == CI_BANDS ? (b.type == B_MW || b.type == B_HZ)
                                       : (b.type == B_DF || b.type == B_EN || b.type == B_PSX || b.type == B_HZ));
    if (convert && b.content) {
      WjWipe(a);
      WjWipe(bdoc);
      WjAppendStr(a, b.content);
      XformOptions sub = {a, bdoc, 0, WjNBytes(a), 0, nullptr, 0, 0, MTC_FULL_FORM};
      FanJian(&sub, 0, 0, &b);
      WjPos m = WjNBytes(bdoc);
      WjGoToTop(bdoc);
      m = TwxtRead(WjText(bdoc), content, m < 2999 ? m : 2999, sizeof content);
      content[m > 0 ? m : 0] = 0;
      b.content = content;
      if (MakeBand(&b, dict) == MV_OK) line = b.buf;
    }
    XfPutStr(&out, line.c_str());
    XfPut(&out, "\n", 1);
    xf->pos = xf->start + (WjPos)i;
  }
  XfFlush(&out);
  WjFree(a);
  WjFree(bdoc);
}

/* ---- Resolving fix notation --------------------------------------------------------------------- */

void
DisambiguateThis(Wenjian *w, const char *p)
{
  if (w == nullptr || p == nullptr) return;
  if (ZiNumber(p) != 0x25CE) return;
  if (strncmp(p + 3, FIX_STRING, 4) == 0) {
    DoHelp("fix_help.mirvak", HELPPATH, 0);
    return;
  }
  if (!CanEdit(w, "disambiguate", 0)) return;
  WjPos selStart = 0, selEnd = 0;
  WjGetHighlightRange(w, &selStart, &selEnd);
  WjPos n = WjNBytes(w);
  /* forward from just after the clicked U+25CE: the alternative's end and the notation's end */
  WjPos from = selStart + 3 <= n ? selStart + 3 : n;
  WjPos ahead = n - from < FIX_LOOK ? n - from : FIX_LOOK;
  std::string rest((size_t)ahead + 1, '\0');
  WjSetPos(w, from);
  rest.resize((size_t)TwxtRead(WjText(w), &rest[0], ahead, ahead + 1));
  size_t altEnd = std::string::npos, close = std::string::npos;
  for (size_t i = 0; i < rest.size();) {
    if (rest[i] == '\n') return;
    if (rest.compare(i, 3, FIX_BULL) == 0 && altEnd == std::string::npos) altEnd = i > 0 && rest[i - 1] == ';' ? i - 1 : i;
    if (rest.compare(i, 3, FIX_CLOSE) == 0) {
      close = i;
      break;
    }
    int len;
    XfZinAt(rest, i, &len);
    i += (size_t)len;
  }
  if (close == std::string::npos) return;
  if (altEnd == std::string::npos || altEnd > close) altEnd = close;
  std::string alt = rest.substr(0, altEnd);
  if (alt.empty()) return;
  /* backward from the click: the notation's start */
  WjPos lineStart = selStart > FIX_LOOK ? selStart - FIX_LOOK : 0;
  std::string before((size_t)(selStart - lineStart) + 1, '\0');
  WjSetPos(w, lineStart);
  before.resize((size_t)TwxtRead(WjText(w), &before[0], selStart - lineStart, selStart - lineStart + 1));
  size_t open = before.rfind(FIX_OPEN);
  if (open == std::string::npos || before.compare(open, 10, FIX_HEAD) != 0) return;
  WjPos start = lineStart + (WjPos)open, end = from + (WjPos)close + 3;
  if (open > 0 && before[open - 1] == ' ' && (alt == "zhe" || alt == "guo")) start--;
  if (open > 0 && before[open - 1] == ' ' && alt == "le") {
    MVBool keep = close + 3 < rest.size() && (strchr("!,.?", rest[close + 3]) != nullptr ||
                                              rest.compare(close + 3, 2, "ma") == 0);
    if (!keep) start--;
  }
  WjSetHighlightRange(w, start, end);
  ReplaceSelectedText(w, alt.data(), (WjPos)alt.size(), 0, 0);
  InvalidateVindo(w);
}
