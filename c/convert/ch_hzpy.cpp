/*
** ch_hzpy.cpp: pinyin copies of Chinese text, the readers of
** {hanzi|pinyin} stacks, and the tone change of yi and bu.
**
** A pinyin copy first segments its range (ch_match, hidden segmentation,
** unless the range already begins with "|"), then writes each word's
** reading: the Cidian's entries for the longest word at each place, the
** Zidian's readings for a lone character. With readings shown, a word of
** several readings is written with all of them in fix notation, the rules
** below choosing only which stands first (readings that differ only in
** capitals, a word and a surname, count as one, in lower case), and a lone
** character takes the Zidian's readings only where the Cidian lacks it;
** otherwise the first alone is taken, the Zidian's before the Cidian's.
** The dictionaries list the likeliest first (a form's word entries by their
** readings' frequencies, 结果 jiéguǒ before jiēguǒ; a character's readings
** most frequent first, words included). A lone character's one-character
** words rank its readings first (loneRank: a reading only used in words or
** as a variant, 漂 piào of 漂亮, goes last; in a line written in simple
** forms a reading only the full form has, 著 zhe, goes after the
** character's own); then the sense table (ch_sense), which the full-form
** copy asks too, puts first the reading its neighbours give it (一个 gè,
** 走得 de, 你得 děi, 还钱 huán, 以人为本 wéi) or that it takes standing
** alone (长 cháng, though 长大 and 校长 make zhǎng the more frequent); the
** copy answers the table's questions about the words around (senseHere,
** senseQuestion), as its segmentation divided them. Where one reading
** a word is written, a rare two-character word whose reading its
** characters would not have alone gives way to them where the counts say
** so (readApartIsLikelier: 都会去 dōu huì, not the metropolis dūhuì).
** Sentences begin with a capital, particles (了 们 着 过) join the word
** before them where one reading a word is written, and the spacing and
** punctuation follow Latin habits.
**
** A run opens each dictionary once: the Cidian's index and record file and
** the Zidian's record file stay open for the run, and what it has asked
** them is kept (a text asks for the same few thousand words again and
** again).
**
** A stack is "{", the hanzi, "|", the pinyin, "}" on one line. The stack
** readers work on a document's read position, as every export uses them.
**
** The quick mode (module state, GUI thread only) lasts one run: 1 takes the
** most likely reading without asking, 2 also leaves out capitals and the
** known-hanzi substitution (the look-up gloss).
*/
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"
#include "convert/ch_sense.h"

#include "base/ch_cfg.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "cards/ch_flasp.h"
#include "dict/ch_zilist.h"
#include "dict/ch_ci.h"
#include "base/ch_dbrec.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_xdic.h"
#include "dict/ch_icu.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "dict/ch_zidian.h"
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
#include "shell/ch_vis.h"
#include "text/ch_find.h"
#include "text/ch_w.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#define CHUNK_MAX 300
#define WORD_MAX 20
#define READINGS_MAX 20

static AutoPinyinMode quickPinyinAutoMode;

void SetQuickPinyinAutoMode(AutoPinyinMode mode) { quickPinyinAutoMode = mode; }
AutoPinyinMode GetQuickPinyinAutoMode(void) { return quickPinyinAutoMode; }

/* ---- Capitals ------------------------------------------------------------------------------- */

MVBool
IsAlreadyCapital(const char *py)
{
  if (py == nullptr || *py == 0) return 0;
  if (*py >= 'A' && *py <= 'Z') return 1;
  if ((unsigned char)*py < 0x80) return 0;
  int tone = 0;
  char v = UniPyChar(ZiNumber(py), &tone);
  return v >= 'A' && v <= 'Z';
}

MVStatus
CapitalizePinyin(char *buf, size_t size)
{
  if (buf == nullptr || *buf == 0) return MV_NOT_OK;
  if (*buf >= 'a' && *buf <= 'z') {
    *buf = (char)(*buf - 32);
    return MV_OK;
  }
  if ((unsigned char)*buf < 0x80) return MV_NOT_OK;
  int len = 0, tone = 0;
  ZiNum z = ZiNumberLen(buf, &len);
  char v = UniPyChar(z, &tone);
  if (!(v >= 'a' && v <= 'z')) return MV_NOT_OK;
  ZiNum up = MakePyUni((char)(v - 32), tone);
  if (up == 0) return MV_NOT_OK;
  char b[8];
  int n = ZinToMBC(up, b);
  size_t rest = strlen(buf + len);
  if ((size_t)n + rest + 1 > size) return MV_NOT_OK;
  memmove(buf + n, buf + len, rest + 1);
  memcpy(buf, b, (size_t)n);
  return MV_OK;
}

/* ---- Stack readers -------------------------------------------------------------------------------- */

MVBool
IsThisHPMarkup(Wenjian *w, WjPos end)
{
  MVBool bar = 0;
  while (WjGetPos(w) < end && WjGetPos(w) < WjNBytes(w)) {
    ZiNum z = WjGetZin(w);
    if (z == '|') bar = 1;
    else if (z == '}') return bar;
    else if (z == '\n' || z == '{') return 0;
  }
  return 0;
}

MVBool
LooksLikeHanziPinyinNotation(Wenjian *w, WjPos start, WjPos end)
{
  if (w == nullptr) return 0;
  WjPos keep = WjGetPos(w);
  WjSetPos(w, start);
  MVBool found = 0;
  for (int i = 0; i < 201 && WjGetPos(w) < end && WjGetPos(w) < WjNBytes(w) && !found; i++) {
    if (WjGetZin(w) != '{') continue;
    WjPos after = WjGetPos(w);
    found = IsThisHPMarkup(w, end);
    WjSetPos(w, after);
  }
  WjSetPos(w, keep);
  return found;
}

WjPos
CountHanziUntil(ZiNum stop, Wenjian *w, WjPos end, MVBool bytesAndNewline)
{
  WjPos keep = WjGetPos(w), count = 0;
  while (WjGetPos(w) < end && WjGetPos(w) < WjNBytes(w)) {
    WjPos at = WjGetPos(w);
    ZiNum z = WjGetZin(w);
    if (z == stop || (bytesAndNewline && z == '\n')) {
      if (bytesAndNewline) count += WjGetPos(w) - at;
      break;
    }
    count += bytesAndNewline ? WjGetPos(w) - at : 1;
  }
  WjSetPos(w, keep);
  return count;
}

PySyl
ReadOneSpy(Wenjian *w, WjPos *endPos, MVBool *capitalized)
{
  for (;;) {
    WjPos at = WjGetPos(w);
    char line[30];
    int n = WjReadChompLine(w, line, sizeof line);
    if (n < 0) n = 0;
    line[n < (int)sizeof line ? n : (int)sizeof line - 1] = 0;
    size_t ofs = 0, lens[FIND_PINYIN_MAX];
    PySyl spy[FIND_PINYIN_MAX];
    if (line[0] != 0 && line[0] != '}' && FindPinyin(line, strlen(line), &ofs, lens, spy) > 0 && ofs == 0) {
      if (endPos) *endPos = at + (WjPos)lens[0];
      if (capitalized) *capitalized = IsAlreadyCapital(line);
      WjSetPos(w, at);
      return spy[0];
    }
    if (line[0] == 0 || line[0] == '}' || at >= WjNBytes(w)) {
      if (endPos) *endPos = at;
      return 0;
    }
    WjGetZin(w);
  }
}

MVStatus
SkipComment(Wenjian *src, Wenjian *dst, WjPos end, const char *commentStart, const char *commentEnd)
{
  WjPos keep = WjGetPos(src);
  char line[1224];
  int n = WjReadChompLine(src, line, sizeof line);
  if (n < 0) n = 0;
  line[n < (int)sizeof line ? n : (int)sizeof line - 1] = 0;
  if (strncmp(line, "!--", 3) != 0) return MV_NOT_OK;
  const char *p = line + 3;
  const char *close = nullptr;
  for (const char *q = p; *q; q++) {
    if (q[0] == '-' && q[1] == '-') {
      const char *r = q;
      while (*r == '-') r++;
      if (*r == '>') {
        close = q;
        p = r + 1; /* just past the ">" */
        break;
      }
    }
  }
  if (close == nullptr || keep + (WjPos)(p - line) > end) return MV_NOT_OK;
  WjAppendStr(dst, commentStart);
  MVBool escape = commentStart[0] == '<';
  for (const char *q = line + 3; q < close; q++) {
    if (escape && *q == '<') WjAppendStr(dst, "&lt;");
    else if (escape && *q == '&') WjAppendStr(dst, "&amp;");
    else WjAppend(dst, q, 1);
  }
  WjAppendStr(dst, commentEnd);
  WjSetPos(src, keep + (WjPos)(p - line));
  return MV_OK;
}

/* ---- The pinyin copy --------------------------------------------------------------------------- */

typedef struct HanziToPinyinInfo {
  MVBool keepHanzi, changePunc, capitalize, fjFlashcardStatus;
  u32 ambigCount;
  MVBool showReadings;
  MirvakTree *tree; /* the Cidian's index, open for the run */
  FILE *dbFile;     /* the Cidian's records, open for the run */
  FILE *ziFile;     /* the Zidian's records, open for the run */
  /* what the run has asked the dictionaries already: the entries of a
  ** word, the reading of an entry, a character's Zidian readings */
  std::unordered_map<std::u32string, std::vector<MirvakItem>> *entries;
  std::unordered_map<MirvakItem, std::string> *readings;
  std::unordered_map<ZiNum, std::vector<PySyl>> *ziSpys;
  /* the script the range is written in (scriptOfRange): -1 simple forms,
  ** 1 full forms, 0 not known; with it, what each character is in the
  ** scripts and the one-character entries of lone characters */
  signed char script;
  std::vector<signed char> *charScripts; /* by character, -1 not yet asked; the basic plane's, and the rest in one */
  std::unordered_map<ZiNum, std::vector<struct LoneEntry>> *loneEntries;
  std::unordered_map<ZiNum, std::vector<PySyl>> *rankedSpys; /* by character << 2 | script + 1 */
  std::unordered_map<std::u32string, int> *verbs; /* verbSenses' answers, by word */
  std::unordered_map<MirvakItem, std::pair<std::string, std::string>> *bands; /* entryBands' answers */
  std::vector<char> *record; /* where entryBands reads a record, made once for the run */
} HanziToPinyinInfo;

#define PY_CACHE_MAX 200000 /* cached answers kept before starting afresh */

/* The Cidian entries of the word z[0..n), at most READINGS_MAX. */
static size_t
ciEntries(HanziToPinyinInfo *hi, const ZiNum *z, size_t n, MirvakItem *items)
{
  std::u32string key(z, z + n);
  auto it = hi->entries->find(key);
  if (it == hi->entries->end()) {
    if (hi->entries->size() >= PY_CACHE_MAX) hi->entries->clear();
    MirvakItem found[READINGS_MAX];
    size_t k = CiaAskIndexMultipleKeepOpen(z, n, found, READINGS_MAX, &hi->tree);
    it = hi->entries->emplace(key, std::vector<MirvakItem>(found, found + k)).first;
  }
  std::copy(it->second.begin(), it->second.end(), items);
  return it->second.size();
}

/* The reading of the Cidian entry at item: its first line without the
** final "*", the homophone number and parenthetical parts; "" when it
** cannot be read or nothing is left. */
static const std::string &
ciReadingOf(HanziToPinyinInfo *hi, MirvakItem item)
{
  auto it = hi->readings->find(item);
  if (it != hi->readings->end()) return it->second;
  char buf[300] = "";
  if (hi->dbFile == nullptr) hi->dbFile = OpenDatabaseCZY(CHOOSE_DICT_CIDIAN, "rb");
  if (hi->dbFile == nullptr || DictReadRecordLine(hi->dbFile, item, buf, sizeof buf) != MV_OK) buf[0] = 0;
  size_t len = strlen(buf);
  while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = 0;
  if (len > 0 && buf[len - 1] == '*') buf[--len] = 0;
  const char *p = buf;
  GetHomophoneNumber(&p);
  char tmp[300];
  MirvakStrCpy(tmp, p, sizeof tmp);
  DeleteParenthetical(tmp);
  if (hi->readings->size() >= PY_CACHE_MAX) hi->readings->clear();
  return hi->readings->emplace(item, std::string(tmp)).first->second;
}

/* The first line of c's Zidian entry into line; false when the character
** has no entry or the Zidian cannot be read. */
static MVBool
ziEntryLine(HanziToPinyinInfo *hi, ZiNum c, char *line, size_t size)
{
  MVFpos pos = ZiAskIndex(c, nullptr);
  if (pos >= 0 && hi->ziFile == nullptr) hi->ziFile = OpenDatabaseCZY(CHOOSE_DICT_ZIDIAN, "rb");
  return pos >= 0 && hi->ziFile != nullptr && DictReadRecordLine(hi->ziFile, pos, line, size) == MV_OK;
}

/* The Zidian's readings of c, each once, most frequent first; empty when
** the character has no entry or the Zidian cannot be read. */
static const std::vector<PySyl> &
ziSpysOf(HanziToPinyinInfo *hi, ZiNum c)
{
  auto it = hi->ziSpys->find(c);
  if (it != hi->ziSpys->end()) return it->second;
  std::vector<PySyl> v;
  char line[3000];
  if (ziEntryLine(hi, c, line, sizeof line)) {
    PySyl spy[READINGS_MAX];
    size_t n = GetZiSpy(line, READINGS_MAX, spy);
    for (size_t i = 0; i < n; i++)
      if (std::find(v.begin(), v.end(), spy[i]) == v.end()) v.push_back(spy[i]);
  }
  if (hi->ziSpys->size() >= PY_CACHE_MAX) hi->ziSpys->clear();
  return hi->ziSpys->emplace(c, std::move(v)).first->second;
}

/* Whether the syllable is written without a tone: the neutral tone, which
** the dictionaries write as no tone mark. */
static MVBool
isNeutral(PySyl spy)
{
  return SpyTone(spy) == 0 || SpyTone(spy) == PY_TONE_NONE;
}

/* Whether a and b are the same reading, a neutral tone and no tone alike. */
static MVBool
sameReading(PySyl a, PySyl b)
{
  return a == b || (isNeutral(a) && isNeutral(b) && SpySetTone(a, 0) == SpySetTone(b, 0));
}

/* ---- Scripts and the entries of a lone character -------------------------------------------- */

/* What c is in the two scripts: CS_SIMPLE_ONLY (it has full forms, none
** of them itself: 们), CS_FULL_ONLY (its one simple form is another
** character: 們), else 0 (the same in both, or either: 著 is zhù in both
** and the full form of 着). */
#define CS_SIMPLE_ONLY 1
#define CS_FULL_ONLY 2
static signed char
charScript(HanziToPinyinInfo *hi, ZiNum c)
{
  /* the basic plane's characters each in its place, the others share the
  ** last one (asked anew each time: they are rare in text) */
  size_t at = c < 0x10000 ? (size_t)c : 0x10000;
  signed char known = (*hi->charScripts)[at];
  if (known >= 0 && at < 0x10000) return known;
  ZiNum v[20];
  signed char r = 0;
  size_t n = GetVarZi(c, v, 0);
  if (n >= 1 && std::find(v, v + n, c) == v + n) r |= CS_SIMPLE_ONLY;
  n = GetVarZi(c, v, 1);
  if (n == 1 && v[0] != c) r |= CS_FULL_ONLY;
  (*hi->charScripts)[at] = r;
  return r;
}

/* The script of simple-only and full-only character counts: -1 simple
** forms when characters found only in simple text (们 这 说) outnumber
** those found only in full text (們 這 說) more than twice, 1 for the other
** way round, 0 when neither does (the text shows no script, or mixes them). */
static signed char
scriptOfCounts(long simple, long full)
{
  return simple > 2 * full ? -1 : full > 2 * simple ? 1 : 0;
}

/* The script of each line of t (where it shows one, else the whole
** text's), by the offset where the line ends. */
static std::vector<std::pair<size_t, signed char>>
scriptsOfLines(HanziToPinyinInfo *hi, const std::string &t)
{
  std::vector<std::pair<size_t, signed char>> lines;
  std::vector<std::pair<long, long>> counts;
  long simple = 0, full = 0, allSimple = 0, allFull = 0;
  for (size_t i = 0; i < t.size();) {
    int len = 0;
    ZiNum c = XfZinAt(t, i, &len);
    i += (size_t)(len > 0 ? len : 1);
    if (ZinIsCJK(c)) {
      signed char r = charScript(hi, c);
      simple += (r & CS_SIMPLE_ONLY) != 0;
      full += (r & CS_FULL_ONLY) != 0;
    }
    if (c == '\n' || i >= t.size()) {
      lines.push_back({i, 0});
      counts.push_back({simple, full});
      allSimple += simple, allFull += full;
      simple = full = 0;
    }
  }
  signed char whole = scriptOfCounts(allSimple, allFull);
  for (size_t k = 0; k < lines.size(); k++) {
    signed char own = scriptOfCounts(counts[k].first, counts[k].second);
    lines[k].second = own != 0 ? own : whole;
  }
  return lines;
}

/* One one-character Cidian entry of a character, as a lone character's
** readings are ranked by it. */
typedef struct LoneEntry {
  PySyl spy;
  MVBool bound;        /* only a part of words or a variant's note: "used in 漂亮", "variant of 拉" */
  MVBool rare;         /* a name (capitalised) or a literary or archaic sense */
  MVBool simple, full; /* the entry writes the character so in simple text, in full text */
} LoneEntry;

/* Whether a gloss says only that the reading belongs to other words or to
** another character, not to the character standing by itself: each of its
** parts is "used in 漂亮", "see 吐蕃", "variant of 拉" or a note on the
** pronunciation ("Taiwan pr. [zhuo2]"). "used in place of 缺" is a sense,
** and so is any other part ("variant of 番; foreign"). */
static MVBool
boundGloss(const std::string &g)
{
  MVBool any = 0;
  for (size_t at = 0; at < g.size();) {
    size_t end = g.find(';', at);
    if (end == std::string::npos) end = g.size();
    size_t b = g.find_first_not_of(' ', at);
    std::string part = b < end ? g.substr(b, end - b) : std::string();
    at = end + 1;
    if (part.empty()) continue;
    MVBool note = part.compare(0, 11, "Taiwan pr. ") == 0 || part.compare(0, 9, "also pr. ") == 0;
    MVBool ref = (part.compare(0, 8, "used in ") == 0 && part.compare(0, 17, "used in place of ") != 0) ||
                 part.compare(0, 4, "see ") == 0 || part.find("variant of") != std::string::npos;
    if (!note && !ref) return 0;
    any |= ref;
  }
  return any;
}

/* The characters band and the first gloss of the Cidian entry at item
** (either "" when the entry has none); false when it cannot be read. */
static MVBool
entryBands(HanziToPinyinInfo *hi, MirvakItem item, std::string *band, std::string *gloss)
{
  if (hi->bands != nullptr) {
    auto it = hi->bands->find(item);
    if (it != hi->bands->end()) {
      *band = it->second.first;
      *gloss = it->second.second;
      return 1;
    }
  }
  /* a record of the longest size is read into a buffer made once: filling
  ** one afresh for every entry cost more than reading the entry */
  std::vector<char> own;
  std::vector<char> &buf = hi->record != nullptr ? *hi->record : own;
  if (buf.size() < DBREC_MAX_TEXT + 1) buf.assign(DBREC_MAX_TEXT + 1, 0);
  size_t len = 0;
  band->clear();
  gloss->clear();
  if (hi->dbFile == nullptr) hi->dbFile = OpenDatabaseCZY(CHOOSE_DICT_CIDIAN, "rb");
  if (hi->dbFile == nullptr || DbRecordReadBuf(hi->dbFile, item, buf.data(), buf.size(), &len, nullptr) != MV_OK)
    return 0;
  std::string_view rec(buf.data(), std::min(len, buf.size()));
  for (size_t at = 0; at < len;) {
    size_t end = rec.find('\n', at);
    if (end == std::string_view::npos || end > len) end = len;
    std::string line(rec.substr(at, end - at));
    at = end + 1;
    size_t sp = line.find_first_of(" \t"), body = line.find_first_not_of(" \t", sp);
    if (sp == std::string::npos || body == std::string::npos) continue;
    if (line.compare(0, sp, "char") == 0 && band->empty()) *band = line.substr(body);
    else if (line.compare(0, sp, "df") == 0 && gloss->empty()) *gloss = line.substr(body);
  }
  if (hi->bands != nullptr) {
    if (hi->bands->size() >= PY_CACHE_MAX) hi->bands->clear();
    hi->bands->emplace(item, std::make_pair(*band, *gloss));
  }
  return 1;
}

/* Whether the Cidian entry at item writes the word z[0..n) in the other
** script only: its characters band "合着[合著]" names the text's characters
** as the full form and another simple form, in simple text (script -1), or
** the other way round in full text (1). Such an entry is another word of
** the other script (合着 "so, after all" beside 合著 "to co-author"). */
static MVBool
otherScriptEntry(HanziToPinyinInfo *hi, MirvakItem item, const ZiNum *z, size_t n)
{
  if (hi->script == 0) return 0;
  std::string band, gloss;
  if (!entryBands(hi, item, &band, &gloss)) return 0;
  std::vector<ZiNum> zs;
  for (const char *q = band.c_str(); *q;) zs.push_back(ZiNumberAdvance(&q));
  size_t bra = (size_t)(std::find(zs.begin(), zs.end(), (ZiNum)'[') - zs.begin());
  if (bra != n || zs.size() != 2 * n + 2 || zs.back() != (ZiNum)']') return 0; /* no other form, or a band of alternatives */
  std::u32string word(z, z + n), simple(zs.begin(), zs.begin() + (long)n), full(zs.begin() + (long)n + 1, zs.end() - 1);
  return hi->script < 0 ? simple != word && full == word : full != word && simple == word;
}

/* Whether the Cidian entry at item is a word of dialect: its gloss begins
** "(dialect)" (合著 hézhe "so, after all" beside hézhù "to co-author"). */
static MVBool
dialectEntry(HanziToPinyinInfo *hi, MirvakItem item)
{
  std::string band, gloss;
  return entryBands(hi, item, &band, &gloss) && gloss.compare(0, 9, "(dialect)") == 0;
}

/* Puts the entries of the word z[0..n) that write it in the other script
** only, or that are words of dialect, after the others; whether any moved. */
static MVBool
entriesInScriptFirst(HanziToPinyinInfo *hi, const ZiNum *z, size_t n, MirvakItem *items, size_t count)
{
  if (count < 2) return 0;
  std::vector<MirvakItem> mine, other;
  for (size_t k = 0; k < count; k++)
    (otherScriptEntry(hi, items[k], z, n) || dialectEntry(hi, items[k]) ? other : mine).push_back(items[k]);
  if (other.empty() || mine.empty()) return 0;
  MVBool moved = !(std::equal(mine.begin(), mine.end(), items));
  std::copy(mine.begin(), mine.end(), items);
  std::copy(other.begin(), other.end(), items + mine.size());
  return moved;
}

/* How the word z[0..n) is a verb by its senses, as the gloss of its first
** entry that is not a name gives them (SenseGlossVerbs). A word the Cidian
** lacks is no verb. */
#define VERB_FIRST SENSE_VERB_FIRST
#define VERB_SOME SENSE_VERB_SOME
static int
verbSenses(HanziToPinyinInfo *hi, const ZiNum *z, size_t n)
{
  std::u32string key(z, z + n);
  auto it = hi->verbs->find(key);
  if (it != hi->verbs->end()) return it->second;
  MirvakItem items[READINGS_MAX];
  size_t ne = ciEntries(hi, z, n, items);
  int verb = 0;
  for (size_t k = 0; k < ne; k++) {
    const std::string &py = ciReadingOf(hi, items[k]);
    std::string band, gloss;
    if (py.empty() || IsAlreadyCapital(py.c_str()) || !entryBands(hi, items[k], &band, &gloss) || gloss.empty())
      continue;
    verb = SenseGlossVerbs(gloss);
    break;
  }
  if (hi->verbs->size() >= PY_CACHE_MAX) hi->verbs->clear();
  hi->verbs->emplace(key, verb);
  return verb;
}

/* Puts first, of the entries of a word standing where a noun stands, the
** first that is not a name and whose first sense is not a verb (的同行, 同行们:
** tóngháng "a colleague" before tóngxíng "to travel together"); whether
** one moved. */
static MVBool
nounEntryFirst(HanziToPinyinInfo *hi, MirvakItem *items, size_t count)
{
  std::string band, gloss;
  if (count < 2 || !entryBands(hi, items[0], &band, &gloss) || !(SenseGlossVerbs(gloss) & VERB_FIRST)) return 0;
  for (size_t k = 1; k < count; k++) {
    const std::string &py = ciReadingOf(hi, items[k]);
    if (py.empty() || IsAlreadyCapital(py.c_str()) || !entryBands(hi, items[k], &band, &gloss) || gloss.empty() ||
        (SenseGlossVerbs(gloss) & VERB_FIRST))
      continue;
    std::rotate(items, items + k, items + k + 1);
    return 1;
  }
  return 0;
}

/* The one-character Cidian entries of c with what the ranking needs. */
static const std::vector<LoneEntry> &
loneEntriesOf(HanziToPinyinInfo *hi, ZiNum c)
{
  auto it = hi->loneEntries->find(c);
  if (it != hi->loneEntries->end()) return it->second;
  std::vector<LoneEntry> v;
  MirvakItem items[READINGS_MAX];
  size_t n = ciEntries(hi, &c, 1, items);
  for (size_t k = 0; k < n; k++) {
    const std::string &py = ciReadingOf(hi, items[k]);
    std::string band, gloss;
    if (py.empty() || !entryBands(hi, items[k], &band, &gloss)) continue;
    LoneEntry e = {PySpy(py.c_str()), 0, IsAlreadyCapital(py.c_str()), 0, 0};
    e.bound = boundGloss(gloss);
    e.rare = e.rare || gloss.compare(0, 10, "(literary)") == 0 || gloss.compare(0, 9, "(archaic)") == 0 ||
             gloss.compare(0, 5, "(old)") == 0 || gloss.compare(0, 11, "(classical)") == 0;
    /* the simple form before "[", the full form inside, "-" for the same */
    std::vector<ZiNum> z;
    for (const char *q = band.c_str(); *q;) z.push_back(ZiNumberAdvance(&q));
    size_t bra = (size_t)(std::find(z.begin(), z.end(), (ZiNum)'[') - z.begin());
    e.simple = std::find(z.begin(), z.begin() + (long)bra, c) != z.begin() + (long)bra;
    e.full = bra == z.size() ? e.simple
                             : std::find(z.begin() + (long)bra, z.end(), c) != z.end() ||
                                   (e.simple && std::find(z.begin() + (long)bra, z.end(), (ZiNum)'-') != z.end());
    if (e.spy != 0) v.push_back(e);
  }
  if (hi->loneEntries->size() >= PY_CACHE_MAX) hi->loneEntries->clear();
  return hi->loneEntries->emplace(c, std::move(v)).first->second;
}

/* How a lone c read spy stands among its readings, by its one-character
** entries: 2 when its entries only make it part of words or a variant (漂
** piào: 漂亮; 俟 qí: 万俟) while some other reading stands by itself; 1
** when it stands by itself only in the other script, while a common
** reading of the character's own is in the text's script (著 zhe and zháo
** in simple text, which writes them 着, beside zhù); else 0, also for a
** reading no entry names (谁 shuí beside the entry's shéi). A character
** whose own readings in the text's script are only names or literary (於:
** the surname Yū and wū, "alas") is read as the text's choice of form. */
static int
loneRank(HanziToPinyinInfo *hi, ZiNum c, PySyl spy)
{
  const std::vector<LoneEntry> &v = loneEntriesOf(hi, c);
  /* a neutral tone no entry has stands for the syllable's entries (卜 bo:
  ** the bó of 萝卜) */
  MVBool loose = isNeutral(spy) && std::none_of(v.begin(), v.end(), [&](const LoneEntry &e) { return sameReading(e.spy, spy); });
  MVBool anyFree = 0, ownCommon = 0, named = 0, free = 0, inScript = 0;
  for (const LoneEntry &e : v) {
    MVBool ours = hi->script < 0 ? e.simple : e.full;
    anyFree |= !e.bound;
    ownCommon |= !e.bound && !e.rare && ours;
    if (!(loose ? SpySetTone(e.spy, 0) == SpySetTone(spy, 0) : sameReading(e.spy, spy))) continue;
    named = 1;
    free |= !e.bound;
    inScript |= !e.bound && ours;
  }
  if (named && !free && anyFree) return 2;
  return hi->script != 0 && ownCommon && free && !inScript ? 1 : 0;
}

/* Orders a lone c's readings by loneRank, the dictionaries' order kept
** among equals. */
template <typename T, typename F>
static void
rankLoneReadings(HanziToPinyinInfo *hi, ZiNum c, std::vector<T> &v, F readingOf)
{
  if (v.size() < 2 || loneEntriesOf(hi, c).empty()) return;
  std::vector<std::pair<int, T>> ranked;
  for (const T &x : v) ranked.push_back({loneRank(hi, c, readingOf(x)), x});
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (size_t k = 0; k < v.size(); k++) v[k] = ranked[k].second;
}

static MVBool
isOpeningQuote(ZiNum c)
{
  return c == 0x2018 || c == 0x201C || c == 0x300A || c == 0x300C || c == 0xAB;
}

static MVBool
isClosingQuote(ZiNum c)
{
  return c == 0x2019 || c == 0x201D || c == 0x300B || c == 0x300D || c == 0xBB;
}

static MVBool
inSet(ZiNum c, const ZiNum *set)
{
  return StringZin(set, c) != nullptr;
}

/* The same for a set written as characters (U"以而所"). */
static MVBool
inSet(ZiNum c, const char32_t *set)
{
  for (; *set; set++)
    if ((ZiNum)*set == c) return 1;
  return 0;
}

/* Words of classical grammar that no aspect particle follows, before which
** 著 is to write or to make plain (以著此書, 而著, 所著, 乃著, 遂著): 以 而 所 之 其
** 乃 则 則 遂 亦 且 */
static const char32_t grammarWords[] = U"以而所之其乃则則遂亦且";

static const char32_t useFirstCiOnly[] = U"的这這那都誰谁吗嗎有和从吃";
/* the markers of what is handled or where it goes: 把, 被, 往, 給 and 给 */
static const char32_t handlingMarks[] = U"把被往给給";

/* Moves the first element whose reading is want to the front, the others
** keeping their order. */
template <typename T, typename F>
static void
moveReadingToFront(std::vector<T> &v, PySyl want, F readingOf)
{
  if (want == 0) return;
  for (size_t i = 1; i < v.size(); i++)
    if (sameReading(readingOf(v[i]), want)) {
      std::rotate(v.begin(), v.begin() + (long)i, v.begin() + (long)i + 1);
      return;
    }
}

typedef struct PyCopyState {
  HanziToPinyinInfo *hi;
  XfOut *out;
  ZiNum prevLast;     /* the previous word's last character, 0 when forgotten */
  MVBool prevSingle;  /* it was one character */
  MVBool prevProper;  /* it was a proper noun */
  MVBool afterDigit;  /* digits come right before the next word */
  std::string lastSyl; /* the last syllable written, in lower case; what 々 repeats */
  ZiNum nextFirst;     /* the first hanzi of the next segmented word, 0 when none follows at once */
  int sinceYi = -1;    /* hanzi read since a lone 以 in this clause, -1 when none */
  int sinceBa = -1;    /* hanzi read since a lone 把, 被, 往 or 给 in this clause, -1 when none */
  ZiNum prevFirst = 0; /* the previous word's first character, when it was more than one */
  MVBool clauseEnds = 0; /* punctuation follows the chunk */
  MVBool verseEnds = 0;  /* and ends a line of verse: five or seven hanzi, the next clause as long */
  std::u32string prevWord = {}; /* the previous word, while prevLast is set */
  MVBool prevAdjacent = 0;   /* nothing but blanks and separators between it and the word being read */
  const std::string *text = nullptr; /* the range's text */
  size_t textAfter = 0;              /* where the chunk being read ends in it */
  const size_t *chunkOfs = nullptr;  /* where each hanzi of the chunk begins in it, and where the last ends */
  const ZiNum *chunk = nullptr;      /* the chunk being read, chunkLen hanzi */
  size_t chunkLen = 0, at = 0;       /* and the place of the word being read in it */
  MVBool stillFor = 0; /* the 还 being read is hái before the preposition 给 (stillGivesFor) */
  std::u32string prevWhole = {}; /* the previous word whole, while prevLast is set (prevWord leaves out a verb that took a particle) */
  size_t aheadAt = (size_t)-1;   /* where weiAhead's answer ahead was found; -1 for none */
  int ahead = 0;
} PyCopyState;

/* What follows a lone 为 in its clause (weiAhead). */
enum { AHEAD_VERB, AHEAD_PLAIN, AHEAD_VALUE, AHEAD_NOTHING, AHEAD_PERSON, AHEAD_PASSIVE };

/* Whether x (with next after it) ends a clause for weiAhead: an empty
** line, the text's end and punctuation other than quotation marks, brackets of a placeholder and the characters of
** names, numbers and options (%s, <文件>, --size=N, 1.5, a_b). A line's
** end alone does not: lines are wrapped mid-sentence. */
static MVBool
endsWeiClause(ZiNum x, ZiNum next)
{
  if ((x == '\n' && (next == '\n' || next == 0)) || x == ',' || x == ';' || x == '!' || x == '?' || x == '(' || x == ')' || x == '[' || x == ']')
    return 1;
  if (x == ':' || x == '.') return next == 0 || next == ' ' || next == '\n' || next >= 0x3000;
  if (x >= 0x3000 && x <= 0x303F) return x != 0x3005 && x != 0x3008 && x != 0x3009 && x != 0x300C && x != 0x300D;
  return (x >= 0xFF01 && x <= 0xFF0F && x != 0xFF02 && x != 0xFF07) || (x >= 0xFF1A && x <= 0xFF1F) ||
         x == 0xFF3B || x == 0xFF3D;
}

/* What follows the lone 为 at ps->at in its clause: the words of the rest
** of its chunk and of the text after it up to the clause's end, each hanzi
** run read by its longest Cidian words. AHEAD_PERSON when a pronoun or a
** person comes first (为我, 为大家, 为之: for), AHEAD_PASSIVE when a lone 所
** comes within four words (为人所知: by), AHEAD_VERB when a verb comes
** (为数组赋值, 为不同的机器设置; the word right after 的 is a noun it
** qualifies, whatever its sense: 为默认的设置) or 而 comes (为…而: for the
** sake of), AHEAD_NOTHING when the clause ends at once, AHEAD_VALUE when
** what follows opens with other than hanzi (为 TRUE, 为 0), else
** AHEAD_PLAIN (为空, 为主机). A classical verb that the glosses give only
** as a noun or a quality counts as a verb where it ends the clause after
** what it is done for: 寿 to drink to one's long life (为先生寿), 隐 to
** hide a fault (君为臣隐); 为寿 and 君为臣纲 stay as they are. */
static int
weiAhead(const PyCopyState *ps)
{
  HanziToPinyinInfo *hi = ps->hi;
  /* the hanzi runs, in order, each ended by a 0 */
  std::vector<ZiNum> seq;
  MVBool any = 0, latinFirst = 0;
  for (size_t k = ps->at + 1; k < ps->chunkLen; k++) seq.push_back(ps->chunk[k]);
  if (!seq.empty()) seq.push_back(0);
  const std::string &t = *ps->text;
  size_t j = ps->textAfter;
  for (; j < t.size() && seq.size() < 60;) {
    int len = 0, l2 = 0;
    ZiNum x = XfZinAt(t, j, &len);
    ZiNum next = j + (size_t)len < t.size() ? XfZinAt(t, j + (size_t)len, &l2) : 0;
    if (endsWeiClause(x, next)) break;
    if (ZinIsCJK(x)) {
      seq.push_back(x);
    } else {
      if (!seq.empty() && seq.back() != 0) seq.push_back(0);
      if (x != ' ' && x != '|' && x != '\n' && x != '\t' && x != '\r') {
        if (seq.empty()) latinFirst = 1;
        any = 1;
      }
    }
    j += (size_t)(len > 0 ? len : 1);
  }
  XfLooked(j - ps->textAfter);
  if (!seq.empty() && seq.back() != 0) seq.push_back(0);
  /* 我 你 您 他 她 它 君 汝 尔 爾 谁 誰 之 其 吾 彼 卿 己; 我们 你们 他们 她们 它们 咱们
  ** and their full forms, 大家, 自己, 别人, 他人, 人们, 阿谁 */
  static const char32_t persons[] = U"我你您他她它君汝尔爾谁誰之其吾彼卿己";
  static const char32_t plural[] = U"们們";
  size_t words = 0;
  MVBool afterDe = 0; /* the word after 的 is what it qualifies: 为不同的设置 names a setting */
  /* so is a lone character after a lone word of place right after 为:
  ** 为内朝 names the inner court, 为东门 the east gate. 内 內 外 东 東 西 南 北 中 前 后 後
  ** 左 右 */
  static const char32_t placeWords[] = U"内內外东東西南北中前后後左右";
  MVBool afterPlace = 0;
  for (size_t k = 0; k < seq.size();) {
    if (seq[k] == 0) {
      k++;
      continue;
    }
    size_t runEnd = k;
    while (seq[runEnd] != 0) runEnd++;
    size_t n = std::min<size_t>(runEnd - k, 6);
    MirvakItem items[READINGS_MAX];
    while (n > 1 && ciEntries(hi, &seq[k], n, items) == 0) n--;
    const ZiNum *w = &seq[k];
    any = 1;
    if (words == 0 && !latinFirst && n == 1 && w[0] == 0x4E4B) { /* 之 */
      /* 之 is what is done where the clause ends after it or asks what is
      ** to be done with it (勉而为之, 为之奈何: wéi); else what it is done
      ** for (为之动容, 为之久低昂: wèi). 奈何 如何 若何 */
      static const ZiNum howQuestions[][2] = {{0x5948, 0x4F55}, {0x5982, 0x4F55}, {0x82E5, 0x4F55}};
      size_t j = k + 1;
      while (j < seq.size() && seq[j] == 0) j++;
      if (j == seq.size()) return AHEAD_NOTHING;
      for (auto &q : howQuestions)
        if (j + 1 < seq.size() && seq[j] == q[0] && seq[j + 1] == q[1]) return AHEAD_PLAIN;
      return AHEAD_PERSON;
    }
    if (words == 0 && !latinFirst) {
      MVBool person = (n == 1 && inSet(w[0], persons)) || (n == 2 && inSet(w[0], persons) && inSet(w[1], plural));
      /* 大家 自己 别人 別人 他人 人们 人們 */
      static const ZiNum people[][2] = {{0x5927, 0x5BB6}, {0x81EA, 0x5DF1}, {0x522B, 0x4EBA}, {0x5225, 0x4EBA},
                                        {0x4ED6, 0x4EBA}, {0x4EBA, 0x4EEC}, {0x4EBA, 0x5011}, {0x963F, 0x8C01},
                                        {0x963F, 0x8AB0}};
      for (auto &p : people) person |= n == 2 && w[0] == p[0] && w[1] == p[1];
      if (person) return AHEAD_PERSON;
    }
    if (n == 1 && w[0] == 0x6240 && words < 4) return AHEAD_PASSIVE; /* 所 */
    if (!afterDe && !(afterPlace && n == 1) && ((n == 1 && w[0] == 0x800C) || (verbSenses(hi, w, n) & VERB_SOME)))
      return AHEAD_VERB; /* 而 */
    /* 寿 壽 隐 隱, the last word of the clause and not the first */
    static const char32_t classicalVerbs[] = U"寿壽隐隱";
    if (n == 1 && words > 0 && inSet(w[0], classicalVerbs) && k + 2 == seq.size()) return AHEAD_VERB;
    afterDe = n == 1 && w[0] == 0x7684; /* 的 */
    afterPlace = words == 0 && n == 1 && inSet(w[0], placeWords);
    words++;
    k += n;
  }
  if (!any) return AHEAD_NOTHING;
  return latinFirst ? AHEAD_VALUE : AHEAD_PLAIN;
}

/* The word after the one at ps->at: the longest Cidian word that begins
** the rest of its chunk, else the next run of hanzi past blanks and
** separators; empty when something else comes first. A run is read up to
** NEXT_RUN_MAX hanzi, more than a key of the word index can hold: a longer
** run is no word all the same, and a long run of unsegmented text is not
** read again to its end at every chunk. */
#define NEXT_RUN_MAX 64
static std::vector<ZiNum>
nextWord(const PyCopyState *ps)
{
  std::vector<ZiNum> w;
  if (ps->chunk != nullptr && ps->at + 1 < ps->chunkLen) { /* within a chunk: its longest word there */
    const ZiNum *z = ps->chunk + ps->at + 1;
    size_t n = std::min<size_t>(ps->chunkLen - ps->at - 1, WORD_MAX);
    MirvakItem items[READINGS_MAX];
    while (n > 1 && ciEntries(ps->hi, z, n, items) == 0) n--;
    return std::vector<ZiNum>(z, z + n);
  }
  if (ps->text == nullptr) return w;
  const std::string &t = *ps->text;
  size_t j = ps->textAfter;
  while (j < t.size() && (t[j] == ' ' || t[j] == '|')) j++;
  for (int len = 0; j < t.size() && w.size() < NEXT_RUN_MAX; j += (size_t)(len > 0 ? len : 1)) {
    ZiNum x = XfZinAt(t, j, &len);
    if (!ZinIsCJK(x)) break;
    w.push_back(x);
  }
  XfLooked(j - ps->textAfter);
  return w;
}

/* Up to max hanzi after the word at ps->at: the rest of its chunk, then
** the runs of hanzi after it past blanks and separators; fewer when
** something else comes first. */
static std::vector<ZiNum>
hanziAhead(const PyCopyState *ps, size_t max)
{
  std::vector<ZiNum> w;
  if (ps->chunk != nullptr)
    for (size_t k = ps->at + 1; k < ps->chunkLen && w.size() < max; k++) w.push_back(ps->chunk[k]);
  if (ps->text == nullptr || (ps->chunk != nullptr && ps->at + 1 < ps->chunkLen && w.size() >= max)) return w;
  const std::string &t = *ps->text;
  size_t j = ps->textAfter;
  for (; j < t.size() && w.size() < max;) {
    if (t[j] == ' ' || t[j] == '|') {
      j++;
      continue;
    }
    int len = 0;
    ZiNum x = XfZinAt(t, j, &len);
    if (!ZinIsCJK(x)) break;
    w.push_back(x);
    j += (size_t)(len > 0 ? len : 1);
  }
  XfLooked(j - ps->textAfter);
  return w;
}

static const char *
particlePinyin(ZiNum p)
{
  switch (p) {
  case 0x4E86: return "le";
  case 0x4EEC:
  case 0x5011: return "men";
  case 0x7740:
  case 0x8457: return "zhe";
  case 0x8FC7:
  case 0x904E: return "guo";
  default: return "";
  }
}

/* Writes one word with its readings; the number of readings written (none
** for a word the user knows, written as its hanzi alone: nothing there is
** left to settle). */
static size_t
appendWord(PyCopyState *ps, const std::vector<std::string> &readings, const ZiNum *zins, size_t n, ZiNum particle,
           MVBool fromCidian)
{
  HanziToPinyinInfo *hi = ps->hi;
  XfOut *o = ps->out;
  if (readings.empty()) return 0;
  if (hi->fjFlashcardStatus) {
    std::vector<ZiNum> all(zins, zins + n);
    if (particle) all.push_back(particle);
    if (StudiedAllBefore(all.data(), all.size())) {
      for (ZiNum z : all) XfPutZin(o, z);
      return 0;
    }
  }
  if (hi->keepHanzi && n >= 5 && readings.size() == 1 && fromCidian) {
    /* a long word whose reading has word breaks becomes a stack per part */
    std::vector<ZiNum> zz(zins, zins + n);
    zz.push_back(0);
    const char *py = readings[0].c_str();
    PySyl spy[WORD_MAX + 1];
    size_t breaks[WORD_MAX + 1] = {0}, used = 0;
    size_t ns = PyToSpyArrayWithChars(py, spy, WORD_MAX, &used, zz.data(), breaks);
    if (ns == n) {
      size_t cs = 0, ps = SkipHarmlessPinyinPunct(py, 0);
      XfPut(o, py, ps);
      MVBool hyphenKept = 0;
      for (size_t k = 1; k < ns; k++) {
        if (breaks[k] == 0) continue;
        size_t after = SkipHarmlessPinyinPunct(py, breaks[k]);
        char first = py[breaks[k]];
        if (first == '\'' || (first == '-' && (k - cs < 5 || hyphenKept))) {
          if (first == '-') hyphenKept = 1;
          continue;
        }
        XfPut(o, "{", 1);
        for (size_t i = cs; i < k; i++) XfPutZin(o, zins[i]);
        XfPut(o, "|", 1);
        XfPut(o, py + ps, breaks[k] - ps);
        XfPut(o, "}", 1);
        XfPut(o, py + breaks[k], after - breaks[k]);
        cs = k;
        ps = after;
      }
      XfPut(o, "{", 1);
      for (size_t i = cs; i < n; i++) XfPutZin(o, zins[i]);
      if (particle) XfPutZin(o, particle);
      XfPut(o, "|", 1);
      XfPutStr(o, py + ps);
      if (particle) XfPutStr(o, particlePinyin(particle));
      XfPut(o, "}", 1);
      return 1;
    }
  }
  if (hi->keepHanzi) {
    XfPut(o, "{", 1);
    for (size_t i = 0; i < n; i++) XfPutZin(o, zins[i]);
    if (particle) XfPutZin(o, particle);
    XfPut(o, "|", 1);
  }
  if (readings.size() > 1) XfPutStr(o, FIX_HEAD);
  for (size_t i = 0; i < readings.size(); i++) {
    if (i > 0) XfPut(o, ";", 1);
    if (readings.size() > 1) XfPutStr(o, FIX_BULL);
    XfPutStr(o, readings[i].c_str());
  }
  if (readings.size() > 1) XfPutStr(o, FIX_CLOSE);
  if (particle) XfPutStr(o, particlePinyin(particle));
  if (hi->keepHanzi) XfPut(o, "}", 1);
  return readings.size();
}

/* One Cidian entry's reading, as the dictionary writes it (homophone
** number, final "*" and parenthetical parts taken out). */
typedef struct CiReading {
  std::string py;
  MVBool proper; /* written with a capital: a name */
} CiReading;

/* The readings of the Cidian entries, each once, in the dictionary's
** order (the likeliest first, as the dictionary builder writes them). */
static std::vector<CiReading>
ciReadings(PyCopyState *ps, const MirvakItem *items, size_t count)
{
  std::vector<CiReading> r;
  for (size_t i = 0; i < count; i++) {
    const std::string &py = ciReadingOf(ps->hi, items[i]);
    /* "xx5" is the source dictionary's placeholder for a character without a reading of its own */
    if (py.empty() || py.find("xx5") != std::string::npos) continue;
    MVBool dup = 0;
    for (auto &e : r) dup |= e.py == py;
    if (!dup) r.push_back({py, IsAlreadyCapital(py.c_str())});
  }
  return r;
}

/* A reading in lower case, tone marks kept; *capitals gets the number of
** letters that were upper case. */
static std::string
lowerCasePinyin(const std::string &py, size_t *capitals)
{
  std::string out;
  *capitals = 0;
  for (size_t i = 0; i < py.size();) {
    unsigned char b = (unsigned char)py[i];
    if (b < 0x80) {
      if (b >= 'A' && b <= 'Z') ++*capitals, b = (unsigned char)(b + 32);
      out += (char)b;
      i++;
      continue;
    }
    int len = 0, tone = 0;
    ZiNum z = ZiNumberLen(py.c_str() + i, &len);
    if (len <= 0) len = 1;
    char v = UniPyChar(z, &tone);
    ZiNum low = v >= 'A' && v <= 'Z' ? MakePyUni((char)(v + 32), tone) : 0;
    if (low != 0) {
      char m[8];
      int n = ZinToMBC(low, m);
      out.append(m, (size_t)n);
      ++*capitals;
    } else {
      out.append(py, i, (size_t)len);
    }
    i += (size_t)len;
  }
  return out;
}

/* Readings that differ only in capitals (a surname beside the common
** word: fú and Fú) are one reading, written in lower case, so that no
** question is asked for a capital letter alone; the first one's place is
** kept. A sentence's first word is still capitalised when written. */
static std::vector<CiReading>
mergeReadingsDifferingInCapitals(const std::vector<CiReading> &r)
{
  std::vector<CiReading> out;
  std::vector<std::string> keys;
  std::vector<size_t> caps;
  for (const CiReading &e : r) {
    size_t n = 0;
    std::string key = lowerCasePinyin(e.py, &n);
    size_t at = (size_t)(std::find(keys.begin(), keys.end(), key) - keys.begin());
    if (at == keys.size()) {
      out.push_back(e);
      keys.push_back(key);
      caps.push_back(n);
    } else if (n < caps[at]) {
      out[at] = e;
      caps[at] = n;
    }
  }
  return out;
}

/* The readings as written: capitalised when a sentence begins, the tone
** change notation removed when the option asks; proper is set when every
** one was capitalised in the dictionary. */
static std::vector<std::string>
writtenReadings(PyCopyState *ps, const std::vector<CiReading> &given, MVBool *proper)
{
  std::vector<std::string> out;
  const std::vector<CiReading> r = mergeReadingsDifferingInCapitals(given);
  MVBool allCaps = !r.empty();
  for (const CiReading &e : r) {
    char tmp[300];
    MirvakStrCpy(tmp, e.py.c_str(), sizeof tmp);
    if (!e.proper) allCaps = 0;
    if (ps->hi->capitalize) CapitalizePinyin(tmp, sizeof tmp);
    if (CfgOptionDictHideToneChange(MV_ASK)) RemoveToneChangeNotation(tmp, sizeof tmp);
    if (std::find(out.begin(), out.end(), tmp) == out.end()) out.push_back(tmp);
  }
  *proper = allCaps;
  return out;
}

/* The sense table's questions, answered from the word dictionary. */
static MVBool
senseIsWord(void *ask, const ZiNum *w, size_t n)
{
  MirvakItem items[READINGS_MAX];
  return ciEntries(((PyCopyState *)ask)->hi, w, n, items) > 0;
}

static int
senseVerbs(void *ask, const ZiNum *w, size_t n)
{
  HanziToPinyinInfo *hi = ((PyCopyState *)ask)->hi;
  for (size_t len = std::min<size_t>(n, WORD_MAX); len >= 1; len--) {
    MirvakItem items[READINGS_MAX];
    if (ciEntries(hi, w, len, items) > 0) return verbSenses(hi, w, len);
  }
  return 0;
}

/* The previous word when it stands right before the word being read (only
** blanks and separators between), else empty. */
static const std::u32string &
adjacentWord(const PyCopyState *ps)
{
  static const std::u32string none;
  return ps->prevLast != 0 && ps->prevAdjacent ? ps->prevWord : none;
}

/* What wills, begins or brings what is done for someone, before a lone 为
** (愿意为, 继续为, 负责为, 来为): 为 is then "for" what follows; and 是, whose 为
** is for what follows too (是为了, 是为控制台调入). */
static const char32_t *const intents[] = {
    U"愿",   U"愿意", U"願",   U"願意", U"希望", U"想",   U"要",   U"肯",   U"敢",   U"请",   U"請",   U"来",
    U"來",   U"去",   U"继续", U"繼續", U"开始", U"開始", U"负责", U"負責", U"准备", U"準備", U"打算", U"决定",
    U"決定", U"努力", U"致力", U"用来", U"用來", U"用于", U"用於", U"需要", U"必须", U"必須", U"值得", U"乐意",
    U"樂意", U"专门", U"專門", U"在",   U"是",   U"想要", U"尝试", U"嘗試", U"正在", U"能够", U"能夠"};
/* Only, just: what follows 为 is what it is for or because of (只为贫, 岂止为
** 蛾眉), unless it does something to the subject (只为欲字所累) or is a value
** (正为 0). */
static const char32_t *const onlyFor[] = {U"只", U"祇", U"衹", U"正", U"岂止", U"豈止", U"不止"};

/* Whether the word w is one of the n words of list. */
static MVBool
wordIn(const std::u32string &w, const char32_t *const *list, size_t n)
{
  return !w.empty() && std::any_of(list, list + n, [&](const char32_t *x) { return w == x; });
}

/* The pinyin copy's own questions of the sense table ("#name"; ch_sense):
**   #handled   a lone 把, 被, 往 or 给 stands at most four hanzi before, in
**              the clause (往嘴里塞)
**   #verse     the chunk ends a line of verse (five or seven hanzi, the
**              next clause as long); #verseend and the word ends it
**   #simple    the line is written in simple forms
**   #yi        a lone 以 stands one to three hanzi before (以人为本)
**   #person #passive #value #plain #nothing
**              what follows a lone 为 in its clause (weiAhead)
**   #intent    the previous word wills, begins or brings what is done for
**              someone (愿意, 继续, 负责, 来, 是; intents)
**   #only      it is "only" (只, 岂止; onlyFor)
**   #verbfirst it is a verb by its first sense and took no particle
**   #nextword  the word after, as the segmentation divides it, has two
**              hanzi or more (塞 | 鼻子, not 塞 | 通 | 人烟)
**   #actnext   the word after is a verb: by its first sense, or by any when
**              it is a lone character with more hanzi after it (为人排患) */
static MVBool
senseQuestion(void *ask, const char *name, const SenseView *v)
{
  PyCopyState *ps = (PyCopyState *)ask;
  std::string q = name;
  if (q == "handled") return ps->sinceBa >= 0 && ps->sinceBa <= 4;
  if (q == "verse") return ps->verseEnds;
  if (q == "verseend") return ps->verseEnds && ps->at + v->len >= ps->chunkLen && ps->nextFirst == 0;
  if (q == "simple") return ps->hi->script < 0;
  if (q == "yi") return ps->sinceYi >= 1 && ps->sinceYi <= 3;
  if (q == "person" || q == "passive" || q == "value" || q == "plain" || q == "nothing") {
    if (ps->text == nullptr) return 0;
    if (ps->aheadAt != ps->chunkOfs[ps->at]) {
      ps->ahead = weiAhead(ps);
      ps->aheadAt = ps->chunkOfs[ps->at];
    }
    static const struct {
      const char *name;
      int ahead;
    } aheads[] = {{"person", AHEAD_PERSON}, {"passive", AHEAD_PASSIVE}, {"value", AHEAD_VALUE},
                  {"plain", AHEAD_PLAIN},   {"nothing", AHEAD_NOTHING}};
    for (auto &a : aheads)
      if (q == a.name) return ps->ahead == a.ahead;
    return 0;
  }
  const std::u32string &prev = adjacentWord(ps);
  if (q == "intent") return wordIn(prev, intents, std::size(intents));
  if (q == "only") return wordIn(prev, onlyFor, std::size(onlyFor));
  if (q == "verbfirst") {
    std::vector<ZiNum> w(prev.begin(), prev.end());
    return !w.empty() && (verbSenses(ps->hi, w.data(), w.size()) & VERB_FIRST) != 0;
  }
  if (q == "nextword") {
    PyCopyState after = *ps;
    after.at = ps->at + v->len - 1;
    return nextWord(&after).size() >= 2;
  }
  if (q == "actnext") {
    PyCopyState after = *ps;
    after.at = ps->at + v->len - 1;
    std::vector<ZiNum> w = nextWord(&after);
    int verb = w.size() == 1 && hanziAhead(&after, 2).size() > 1 ? VERB_SOME : VERB_FIRST;
    return !w.empty() && (verbSenses(ps->hi, w.data(), w.size()) & verb) != 0;
  }
  return 0;
}

/* The rule of the sense table (ch_sense) that decides the word of len
** characters at ps->at of the chunk, of at least the given strength; null
** when none does. The full-form copy asks the same table, so both copies
** take one sense of a word; the table holds every rule that reads a word by
** its neighbours, for lone characters and for words of several readings
** alike (干一杯 gān, 卿大夫 dàfū, 你得走 děi), and the reading a character
** takes standing alone. */
static const SenseRule *
senseHere(PyCopyState *ps, size_t len, int strength)
{
  if (ps->text == nullptr || ps->chunk == nullptr || ps->chunkOfs == nullptr || ps->at + len > ps->chunkLen)
    return nullptr;
  /* most words have no rule: no view is made for them */
  if (!SenseMayDecide(ps->chunk + ps->at, len, strength)) return nullptr;
  SenseView v = {};
  v.word = ps->chunk + ps->at;
  v.len = len;
  SenseViewFromText(&v, *ps->text, ps->chunkOfs[ps->at], ps->chunkOfs[ps->at + len]);
  v.ask = ps;
  v.isWord = senseIsWord;
  v.verbsOf = senseVerbs;
  v.prevKnown = 1;
  if (ps->prevLast != 0 && !ps->prevWhole.empty()) {
    v.prev = reinterpret_cast<const ZiNum *>(ps->prevWhole.data());
    v.prevLen = ps->prevWhole.size();
  }
  v.prevProper = ps->prevProper;
  v.afterDigit = ps->afterDigit;
  v.question = senseQuestion;
  return SenseOf(&v, strength);
}

/* The reading of the rule r for its whole word as the word's readings are
** compared: lower case, tone marks, no blanks (dàfū). */
static std::string
senseWordReading(const SenseRule *r, size_t len)
{
  std::string py;
  for (size_t k = 0; k < len; k++) {
    char b[40];
    PySyl spy = SenseSpyAt(r, k);
    if (spy == 0 || SpyPy(b, spy) != MV_OK) return std::string();
    py += b;
  }
  return py;
}

/* The Zidian readings of the lone character c, the one its use alone and
** its neighbours give first; empty when the Zidian has none. */
static std::vector<PySyl>
orderedZiSpys(PyCopyState *ps, ZiNum c)
{
  HanziToPinyinInfo *hi = ps->hi;
  /* the ranked readings of c in the line's script, made once */
  ZiNum key = c << 2 | (ZiNum)(hi->script + 1);
  auto it = hi->rankedSpys->find(key);
  if (it == hi->rankedSpys->end()) {
    std::vector<PySyl> r = ziSpysOf(hi, c);
    /* readings the Zidian leaves out and a one-character word has (乘 shèng,
    ** chariots), after the Zidian's, for the rules below to choose */
    if (!r.empty())
      for (const LoneEntry &e : loneEntriesOf(hi, c))
        if (!e.bound && std::none_of(r.begin(), r.end(), [&](PySyl x) { return sameReading(x, e.spy); }))
          r.push_back(e.spy);
    rankLoneReadings(hi, c, r, [](PySyl x) { return x; });
    if (hi->rankedSpys->size() >= PY_CACHE_MAX) hi->rankedSpys->clear();
    it = hi->rankedSpys->emplace(key, std::move(r)).first;
  }
  std::vector<PySyl> v = it->second;
  if (v.empty()) return v;
  /* the reading the sense table gives the character here, but for 还 hái
  ** before the preposition 给 (stillGivesFor) */
  PySyl before = c == (ps->chunk && ps->at < ps->chunkLen ? ps->chunk[ps->at] : 0)
                     ? SenseSpyAt(senseHere(ps, 1, SENSE_GUESS), 0) : 0;
  if (ps->stillFor && (c == 0x8FD8 || c == 0x9084)) before = PySpy("hai2");
  /* a reading the Zidian lacks comes in, unless it only differs in its tone
  ** from one the Zidian gives (个 ge beside gè: the Zidian's tone stays) */
  if (before != 0 && std::none_of(v.begin(), v.end(), [&](PySyl x) { return SpySetTone(x, 0) == SpySetTone(before, 0); }))
    v.insert(v.begin(), before);
  moveReadingToFront(v, before, [](PySyl x) { return x; });
  return v;
}

/* The Zidian readings of the lone character c as written, the one the
** context gives first; all of them or the first alone. */
static std::vector<std::string>
ziReadings(PyCopyState *ps, ZiNum c, MVBool all)
{
  std::vector<PySyl> v = orderedZiSpys(ps, c);
  std::vector<std::string> r;
  if (v.empty()) return r;
  if (!all || inSet(c, useFirstCiOnly)) v.resize(1);
  for (PySyl s : v) {
    char b[40];
    if (SpyPy(b, s) != MV_OK) continue;
    if (ps->hi->capitalize) CapitalizePinyin(b, sizeof b);
    r.push_back(b);
  }
  return r;
}

static MVBool
isCiWordRun(PyCopyState *ps, const ZiNum *z, size_t k)
{
  /* some run of 2 to k characters starting at z is a word */
  for (size_t n = 2; n <= k; n++) {
    MirvakItem items[READINGS_MAX];
    if (ciEntries(ps->hi, z, n, items) > 0) return 1;
  }
  return 0;
}

/* Whether x (the character after the candidate, with y after it and k
** characters available in all) joins the candidate as a particle. */
/* fromLookahead: x is the next chunk's lone character, not part of this
** chunk; a lone 了 there ends the phrase and joins it (走了。). */
static MVBool
particleJoins(PyCopyState *ps, const ZiNum *cand, size_t candLen, const ZiNum *after, size_t k, MVBool fromLookahead)
{
  if (k == 0) return 0;
  ZiNum x = after[0], y = k > 1 ? after[1] : 0;
  /* simple text writes the particle 着: its 著 is zhù (而不著, 故重著) */
  if (x == 0x8457 && ps->hi->script < 0) return 0;
  /* the particle follows what is done, never a word of grammar (以著此書: zhù) */
  if (x == 0x8457 && candLen == 1 && inSet(cand[0], grammarWords)) return 0;
  if (x == 0x7740 || x == 0x8457 || x == 0x4EEC || x == 0x5011) return 1;
  if (x == 0x4E86) {
    if (k == 1) return fromLookahead;
    if (y != 0x5417 && y != 0x55CE) return 1;
    return k >= 3 && isCiWordRun(ps, after + 1, k - 1);
  }
  if (x == 0x8FC7 || x == 0x904E) {
    if (cand[candLen - 1] == 0x6709) return 0;
    if (candLen == 1 && cand[0] == 0x6240) return 0;
    if (k == 1 || (y != 0x4E86 && y != 0x5F97)) return 1;
    return k >= 3 && isCiWordRun(ps, after + 1, k - 1);
  }
  return 0;
}

/* Moves the first reading that is want (lower case, without spaces) to the
** front, the others keeping their order. */
static void
putWordReadingFirst(std::vector<CiReading> &cr, const char *want)
{
  for (size_t k = 1; k < cr.size(); k++) {
    size_t caps = 0;
    std::string low = lowerCasePinyin(cr[k].py, &caps);
    low.erase(std::remove(low.begin(), low.end(), ' '), low.end());
    if (low == want) {
      std::rotate(cr.begin(), cr.begin() + (long)k, cr.begin() + (long)k + 1);
      return;
    }
  }
}

/* Remembers the last syllable of the reading py (lower case, without the
** punctuation around it) for an iteration mark that may follow. */
static void
rememberLastSyllable(PyCopyState *ps, const std::string &py)
{
  std::vector<XfSyl> s = XfSyllablesOf(py);
  if (s.empty()) {
    ps->lastSyl.clear();
    return;
  }
  size_t caps = 0;
  ps->lastSyl = lowerCasePinyin(py.substr(s.back().ofs, s.back().len), &caps);
  while (!ps->lastSyl.empty() && (ps->lastSyl.back() == '-' || ps->lastSyl.back() == '\'' ||
                                  ps->lastSyl.back() == ' ' || ps->lastSyl.back() == ','))
    ps->lastSyl.pop_back();
}

/* The iteration mark 々 repeats the character before it: it is read as
** that character's syllable (the dictionaries only hold a placeholder). */
static MVBool
writeIterationMark(PyCopyState *ps, ZiNum particle)
{
  if (ps->lastSyl.empty()) return 0;
  std::string py = ps->lastSyl;
  if (ps->hi->capitalize) {
    char tmp[64];
    MirvakStrCpy(tmp, py.c_str(), sizeof tmp);
    CapitalizePinyin(tmp, sizeof tmp);
    py = tmp;
  }
  static const ZiNum mark = 0x3005;
  appendWord(ps, std::vector<std::string>{py}, &mark, 1, particle, 0);
  return 1;
}

/* A two-character word of loading, z[0..2), read zǎi where the source
** dictionary gives only the older reading: 下载, 上载 and 载入 of files are
** zài, as 装载, 加载 and 卸载 already are (载 carries: its neighbour in the
** word loads, unloads, fills or bears). Words where 载 records or prints
** (记载, 转载, 刊载), years (三年五载) and longer words (载入史册) keep
** their reading. */
static void
readLoadingWordZai(const ZiNum *z, std::vector<CiReading> &cr)
{
  static const char32_t loading[] = U"下上入装裝加卸挂掛承满滿运運负負超过過";
  static const char32_t zai[] = U"载載";
  size_t at = inSet(z[0], zai) ? 0 : inSet(z[1], zai) ? 1 : 2;
  if (at == 2 || !inSet(z[1 - at], loading)) return;
  for (CiReading &e : cr) {
    std::vector<XfSyl> syl = XfSyllablesOf(e.py);
    if (syl.size() != 2 || !sameReading(syl[at].spy, PySpy("zai3"))) continue;
    /* ǎ and à are two bytes each: the syllable's place stays */
    size_t a = e.py.find("\xC7\x8E", syl[at].ofs);
    if (a != std::string::npos && a < syl[at].ofs + syl[at].len) e.py.replace(a, 2, "\xC3\xA0");
  }
}

#define APART_RATIO 4.0 /* how much likelier the lone characters must be than their word */
#define RARE_WORD 6      /* counts per million up to which a word is rare enough to weigh */
#define UNCOUNTED_WORD 0.2 /* counts per million of a word the counts never met (or rounded to 0) */

/* Whether the two-character word z[0..2), whose Cidian entries are items,
** is better read as two lone characters (next: the character after it, 0
** when none). The segmentation takes the longest word its counts allow,
** but a rare word of the dictionary also stands for two common words side
** by side: 都会 (a metropolis) for 都 会 "all will", 面的 (a minibus) for
** 面 的, 一行 (a party) for 一 行 "a line". Where the word's reading
** differs from what its characters read alone here, a rare word (at most
** RARE_WORD per million) gives way when the product of its characters'
** counts is APART_RATIO times its own. A word ending in 了 read liǎo gives
** way to the particle le when its first character alone is that much more
** frequent than the word (到了 "finally" beside 到 了 "arrived"), except
** after a negation, where liǎo is the complement (不了, 未了). A word the
** counts never met counts as UNCOUNTED_WORD: 端的 (indeed) gives way to
** 服务端 | 的 "the server's", while 行长 and 难为, whose characters are
** rarer, keep their reading. */
static MVBool
readApartIsLikelier(PyCopyState *ps, const ZiNum *z, const MirvakItem *items, size_t count)
{
  HanziToPinyinInfo *hi = ps->hi;
  u32 fw = 0, f0 = 0, f1 = 0;
  if (hi->tree == nullptr || !GetCiFreqFromCia(hi->tree, z, 2, &fw)) return 0;
  if (!GetCiFreqFromCia(hi->tree, z, 1, &f0) || !GetCiFreqFromCia(hi->tree, z + 1, 1, &f1) || f0 == 0xFFFF ||
      f1 == 0xFFFF)
    return 0;
  std::vector<CiReading> cr = ciReadings(ps, items, count);
  if (cr.empty()) return 0;
  std::vector<XfSyl> word = XfSyllablesOf(cr[0].py);
  if (word.size() != 2) return 0;
  /* the lone readings, the second after the first as a lone word */
  std::vector<PySyl> a0 = orderedZiSpys(ps, z[0]);
  PyCopyState second = *ps;
  second.prevLast = z[0];
  second.prevSingle = 1;
  second.prevProper = 0;
  second.afterDigit = 0;
  second.prevWhole = second.prevWord = std::u32string(1, z[0]);
  second.prevAdjacent = 1;
  second.at = ps->at + 1;
  std::vector<PySyl> a1 = orderedZiSpys(&second, z[1]);
  if (a0.empty() || a1.empty()) return 0;
  if (sameReading(word[0].spy, a0[0]) && sameReading(word[1].spy, a1[0])) return 0; /* read alike either way */
  static const char32_t negations[] = U"不没沒未";
  double pw = fw == 0 || fw == 0xFFFF ? UNCOUNTED_WORD : (double)fw;
  if (z[1] == 0x4E86 && sameReading(word[1].spy, PySpy("liao3")) && !inSet(z[0], negations))
    return (double)f0 > APART_RATIO * pw;
  return pw <= RARE_WORD && (double)f0 * (double)f1 / 1e6 > APART_RATIO * pw;
}

/* Whether the 还给 at z[i] of the chunk is 还 hái "also, still" and the
** preposition 给 "for": a person and a verb follow it (还给自己买了, 还给他
** 打电话), where 还给 "to give back" takes the person and the thing given
** (还给我一本书, 还给他。). */
static MVBool
stillGivesFor(const PyCopyState *ps, size_t i)
{
  PyCopyState after = *ps;
  after.at = i + 1;
  std::vector<ZiNum> w = hanziAhead(&after, 5);
  /* 自己 我们 你们 他们 她们 咱们 大家 人家 before 我 你 您 他 她 它 */
  static const char32_t *const people[] = {U"自己", U"我们", U"我們", U"你们", U"你們", U"他们", U"他們", U"她们",
                                           U"她們", U"咱们", U"咱們", U"大家", U"人家", U"我",  U"你",  U"您",
                                           U"他",  U"她",  U"它"};
  for (const char32_t *p : people) {
    size_t len = std::char_traits<char32_t>::length(p);
    if (w.size() <= len || !std::equal(p, p + len, w.begin())) continue;
    for (size_t m = std::min<size_t>(w.size() - len, 3); m >= 1; m--)
      if (verbSenses(ps->hi, w.data() + len, m) & (m == 1 ? VERB_SOME : VERB_FIRST)) return 1; /* 打 "dozen; to beat" */
    return 0;
  }
  return 0;
}

/* Converts one chunk z[0..n) (with look-ahead characters after it, la of
** them); *usedLookahead gets the look-ahead characters consumed. */
static void
convertChunk(PyCopyState *ps, ZiNum *z, size_t n, size_t la, size_t *usedLookahead)
{
  HanziToPinyinInfo *hi = ps->hi;
  /* With the readings shown, every reading of a word is written for the
  ** user to settle, the rules choosing only which stands first. Joining
  ** particles, taking the Zidian's likeliest reading before the Cidian's
  ** entries and reading a dictionary word as its characters serve only the
  ** copy that writes one reading a word. */
  MVBool oneReading = !hi->showReadings;
  *usedLookahead = 0;
  ps->chunk = z;
  ps->chunkLen = n;
  for (size_t i = 0; i < n;) {
    if (i > 0) XfPut(ps->out, " ", 1);
    ps->at = i;
    ps->stillFor = 0;
    size_t len = n - i < WORD_MAX ? n - i : WORD_MAX;
    MVBool apart = 0; /* a two-character word is read as two lone characters: a particle may join the first */
    for (;; len--) {
      ZiNum particle = 0;
      size_t avail = n + la - (i + len);
      if (oneReading && avail > 0 && particleJoins(ps, z + i, len, z + i + len, avail, i + len >= n || apart))
        particle = z[i + len];
      ZiNum c = z[i];
      if (len == 1 && c == 0x3005 && writeIterationMark(ps, particle)) {
        hi->capitalize = 0;
        goto done;
      }
      if (len == 1 && oneReading && c != 0x8FC7 && c != 0x51E0 && c != 0x904E) {
        std::vector<std::string> r = ziReadings(ps, c, 0);
        if (!r.empty()) {
          if (appendWord(ps, r, z + i, 1, particle, 0) > 1) hi->ambigCount++;
          rememberLastSyllable(ps, r[0]);
          hi->capitalize = 0;
          ps->prevLast = c;
          ps->prevSingle = 1;
          ps->prevProper = 0;
          goto done;
        }
      }
      {
        MirvakItem items[READINGS_MAX];
        size_t ne = ciEntries(hi, z + i, len, items);
        if (ne > 0 && len == 2 && oneReading && readApartIsLikelier(ps, z + i, items, ne)) {
          apart = 1;
          continue;
        }
        if (ne > 0 && len == 2 && oneReading && (z[i] == 0x8FD8 || z[i] == 0x9084) &&
            (z[i + 1] == 0x7ED9 || z[i + 1] == 0x7D66) && stillGivesFor(ps, i)) { /* 还 | 给自己买 */
          apart = 1;
          ps->stillFor = 1;
          continue;
        }
        if (ne > 0) {
          if (len > 1) entriesInScriptFirst(hi, z + i, len, items, ne);
          /* where a noun stands: after 的 or a measure of people, before 们 */
          static const ZiNum nounBefore[] = {0x7684, 0x4F4D, 0x4E2A, 0x500B, 0x4E9B, 0};
          ZiNum follow = i + len < n ? z[i + len] : ps->nextFirst;
          if (len > 1 && ((ps->prevSingle && inSet(ps->prevLast, nounBefore)) || follow == 0x4EEC || follow == 0x5011))
            nounEntryFirst(hi, items, ne);
          std::vector<CiReading> cr = ciReadings(ps, items, ne);
          if (len == 2) readLoadingWordZai(z + i, cr);
          if (len == 2 && z[i] == 0x5377 && z[i + 1] == 0x5B50) /* 卷子: an exam paper; the steamed roll is rarer */
            putWordReadingFirst(cr, "ju\xC3\xA0nzi");
          if (len == 1 && cr.size() > 1) {
            rankLoneReadings(hi, c, cr, [](const CiReading &e) { return PySpy(e.py.c_str()); });
            PySyl before = SenseSpyAt(senseHere(ps, 1, SENSE_GUESS), 0);
            moveReadingToFront(cr, before, [](const CiReading &e) { return PySpy(e.py.c_str()); });
          }
          if (len > 1 && cr.size() > 1) { /* a word of several senses that its neighbours decide (卿大夫) */
            std::string want = senseWordReading(senseHere(ps, len, SENSE_GUESS), len);
            if (!want.empty()) putWordReadingFirst(cr, want.c_str());
          }
          if (len == 2 && z[i] == 0x4E0D && z[i + 1] == 0x4E86 && ps->prevSingle && ps->prevLast != 0)
            putWordReadingFirst(cr, "b\xC3\xB9li\xC7\x8Eo"); /* 走不了: cannot, the complement liǎo */
          if (!cr.empty() && ((len == 1 && inSet(c, useFirstCiOnly)) || oneReading)) cr.resize(1);
          MVBool proper = 0;
          std::vector<std::string> r = writtenReadings(ps, cr, &proper);
          if (proper) particle = 0;
          if (r.empty()) {
            /* entries without a usable reading: the characters stay as they are */
            for (size_t k = 0; k < len; k++) XfPutZin(ps->out, z[i + k]);
            particle = 0;
            goto done;
          }
          if (appendWord(ps, r, z + i, len, particle, 1) > 1) hi->ambigCount++;
          rememberLastSyllable(ps, r[0]);
          hi->capitalize = 0;
          ps->prevLast = z[i + len - 1];
          ps->prevFirst = z[i];
          ps->prevSingle = len == 1;
          ps->prevProper = proper;
          goto done;
        }
      }
      if (len > 1) continue;
      {
        std::vector<std::string> r;
        if (hi->showReadings || c == 0x51E0 || c == 0x8FC7 || c == 0x904E)
          r = ziReadings(ps, c, hi->showReadings);
        if (!r.empty()) {
          if (appendWord(ps, r, z + i, 1, 0, 0) > 1) hi->ambigCount++;
          rememberLastSyllable(ps, r[0]);
          hi->capitalize = 0;
          ps->prevLast = c;
          ps->prevSingle = 1;
          ps->prevProper = 0;
        } else {
          XfPutZin(ps->out, c);
          ps->lastSyl.clear();
          particle = 0;
        }
      }
    done:
      ps->afterDigit = 0;
      /* a verb that took a particle is done with (包含了为解析库声明的) */
      if (ps->prevLast == z[i + len - 1]) {
        ps->prevWord.assign(z + i, z + i + (particle ? 0 : len));
        ps->prevWhole.assign(z + i, z + i + len);
      }
      ps->prevAdjacent = 1;
      if (len == 1 && c == 0x4EE5) ps->sinceYi = 0;
      else if (ps->sinceYi >= 0) ps->sinceYi += (int)len + (particle != 0);
      if (len == 1 && inSet(c, handlingMarks)) ps->sinceBa = 0;
      else if (ps->sinceBa >= 0) ps->sinceBa += (int)len + (particle != 0);
      i += len;
      if (particle) {
        if (i >= n) (*usedLookahead)++;
        i++;
      }
      break;
    }
  }
}

typedef struct PyFlags {
  MVBool needSpace, afterBreak, skipSpace, afterDigit, afterLatin, afterNewline, afterSpace, afterLess, sinceChunk;
} PyFlags;

static ZiNum
mapPunct(ZiNum c, PyFlags *f)
{
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  if (c == 0x3001) {
    f->needSpace = 1;
    return ',';
  }
  if (c == 0x300A) return 0xAB;
  if (c == 0x300B) return 0xBB;
  return c;
}

static MVBool
isLatin(ZiNum c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7);
}

static void
pinyinInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  HanziToPinyinInfo *hi = (HanziToPinyinInfo *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  /* each line in its own script where it shows one (a poem in full forms
  ** quoted in simple text), else in the range's */
  std::vector<std::pair<size_t, signed char>> lineScripts = scriptsOfLines(hi, t);
  size_t line = 0;
  hi->script = lineScripts.empty() ? 0 : lineScripts[0].second;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  PyCopyState ps = {hi, &out, 0, 0, 0, 0, std::string(), 0};
  /* lines are paragraphs when there is no empty line and some long line */
  MVBool paragraphs = t.find("\n\n") == std::string::npos;
  if (paragraphs) {
    MVBool longLine = 0;
    size_t chars = 0;
    for (size_t i = 0; i < t.size(); i++) {
      if (t[i] == '\n') chars = 0;
      else if (((unsigned char)t[i] & 0xC0) != 0x80 && ++chars > 80) longLine = 1;
    }
    paragraphs = longLine;
  }
  if (hi->fjFlashcardStatus) LoadOmitHanziWenjian();
  PyFlags f = {};
  MVBool parenCapital = 0, afterChunk = 0;
  ZiNum prevChar = 0;
  ZiNum z[CHUNK_MAX + WORD_MAX + 2];
  size_t zOfs[CHUNK_MAX + 1]; /* where each hanzi of the chunk begins in t */
  size_t clauseHanzi = 0; /* hanzi since the last punctuation, in chunks before this one */
  size_t lastChunkEnd = std::string::npos; /* where the last chunk ended */
  for (size_t i = 0; i < t.size();) {
    while (line < lineScripts.size() && i >= lineScripts[line].first) line++;
    if (line < lineScripts.size()) hi->script = lineScripts[line].second;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    if (c == '<' && (n = XfTagLength(t, i)) > 0 && i + n <= t.size()) {
      if ((afterChunk && !hi->capitalize) || f.needSpace) {
        if (n < XF_TAG_LOOK && t[i + 1] == '/') {
          XfPut(&out, t.data() + i, n);
          int l2;
          ZiNum nx = i + n < t.size() ? mapPunct(XfZinAt(t, i + n, &l2), &f) : 0;
          if (!(nx == 0x3001 || nx == 0x3002 || (nx && strchr(":;.?!,\"'", (int)nx) && nx < 0x80)))
            XfPut(&out, " ", 1);
        } else {
          XfPut(&out, " ", 1);
          XfPut(&out, t.data() + i, n);
        }
        f.afterSpace = 1;
      } else {
        XfPut(&out, t.data() + i, n);
      }
      f.needSpace = 0;
      i += n;
      afterChunk = 0;
      continue;
    }
    if (c == '{' && (n = XfStackLength(t, i)) > 0) {
      XfPut(&out, t.data() + i, n);
      hi->capitalize = 0;
      /* a separator before the stack owes nothing after it: the space that
      ** follows is the text's own */
      f.skipSpace = 0;
      i += n;
      afterChunk = 0;
      continue;
    }
    if (ZinIsCJK(c)) {
      int l2;
      ZiNum nextAfter = 0;
      size_t cl = (size_t)len;
      if (i + cl < t.size()) nextAfter = XfZinAt(t, i + cl, &l2);
      if (hi->capitalize && f.afterDigit && (c == 0x5E74 || c == 0x6708) && !ZinIsCJK(nextAfter))
        hi->capitalize = 0;
      if (f.afterDigit || f.afterLatin || f.needSpace) XfPut(&out, " ", 1);
      if (f.afterBreak) {
        ps.prevLast = 0;
        ps.prevProper = 0;
      }
      /* the word before this chunk is its neighbour when only blanks and
      ** separators stand between them */
      ps.prevAdjacent = lastChunkEnd != std::string::npos && lastChunkEnd <= i &&
                        t.find_first_not_of(" |", lastChunkEnd) >= i;
      size_t k = XfReadHanzi(t, &i, z, CHUNK_MAX, zOfs);
      ps.chunkOfs = zOfs;
      ps.text = &t;
      ps.textAfter = i;
      /* look-ahead for a particle in the next chunk */
      size_t la = 0, laEnd = i;
      ps.nextFirst = 0;
      {
        size_t j = i;
        if (j < t.size() && t[j] == ' ') j++;
        if (j < t.size() && t[j] == '|') {
          j++;
          if (j < t.size() && t[j] == ' ') j++;
          int l3 = 0;
          ZiNum p = j < t.size() ? XfZinAt(t, j, &l3) : 0;
          size_t after = j + (size_t)l3;
          if (p && ZinIsCJK(p)) ps.nextFirst = p;
          int l4;
          /* a particle joins only where one reading a word is written */
          MVBool alone = p && ZinIsCJK(p) && !(after < t.size() && ZinIsCJK(XfZinAt(t, after, &l4)));
          if (!hi->showReadings && alone &&
              (p == 0x7740 || p == 0x8457 || p == 0x4EEC || p == 0x5011 || p == 0x4E86 || p == 0x8FC7 || p == 0x904E)) {
            z[k + la++] = p;
            laEnd = after;
            if (p == 0x4E86 || p == 0x8FC7 || p == 0x904E) {
              size_t q = after;
              if (q < t.size() && t[q] == ' ') q++;
              if (q < t.size() && t[q] == '|') {
                q++;
                if (q < t.size() && t[q] == ' ') q++;
                while (la < 1 + WORD_MAX && q < t.size()) {
                  ZiNum y = XfZinAt(t, q, &l4);
                  if (!ZinIsCJK(y)) break;
                  z[k + la++] = y;
                  q += (size_t)l4;
                }
              }
            }
          }
        }
      }
      {
        /* what follows the chunk past the separators of the segmentation */
        size_t j = i;
        while (j < t.size() && (t[j] == ' ' || t[j] == '|')) j++;
        int l5 = 0;
        ZiNum y = j < t.size() ? XfZinAt(t, j, &l5) : 0;
        /* neither a line's end (lines are wrapped mid-sentence) nor the range's end (a selection may stop
        ** anywhere) ends a clause: punctuation does */
        ps.clauseEnds = y > ' ' && !ZinIsCJK(y) && !isLatin(y) && !(y >= '0' && y <= '9') && y != '<' && y != '|';
        ps.verseEnds = 0;
        size_t lineLen = clauseHanzi + k;
        if (ps.clauseEnds && (lineLen == 5 || lineLen == 7)) {
          /* the next clause, as far as it can still be as long */
          size_t nextLen = 0, scan = j;
          for (j += (size_t)l5; j < t.size() && nextLen <= lineLen;) {
            ZiNum w = XfZinAt(t, j, &l5);
            if (ZinIsCJK(w)) nextLen++;
            else if (w != ' ' && w != '|') break;
            j += (size_t)l5;
          }
          XfLooked(j - scan);
          ps.verseEnds = nextLen == lineLen;
        }
      }
      clauseHanzi += k;
      size_t used = 0;
      ps.afterDigit = f.afterDigit;
      convertChunk(&ps, z, k, la, &used);
      if (used > 0) i = laEnd;
      lastChunkEnd = i;
      f = PyFlags{};
      afterChunk = 1;
      prevChar = z[k - 1];
      xf->pos = xf->start + (WjPos)i;
      if (GenericProgressShouldStop(pei)) break;
      continue;
    }
    /* an ordinary character */
    i += (size_t)len;
    if (c != ' ' && c != '|') { /* a clause ends */
      ps.sinceYi = -1;
      ps.sinceBa = -1;
      clauseHanzi = 0;
    }
    if (f.skipSpace) {
      f.skipSpace = 0;
      if (c == ' ') continue;
    }
    ZiNum p = mapPunct(c, &f);
    int l2;
    ZiNum next = i < t.size() ? XfZinAt(t, i, &l2) : 0;
    MVBool punct = 0;
    if ((p == '.' && next == ' ') || c == 0x3002) {
      p = '.';
      hi->capitalize = 1;
      punct = 1;
    } else if ((p == '?' || p == '!') && !f.afterLess) {
      hi->capitalize = 1;
      punct = 1;
    } else if (p == ',' || p == ';' || (p == ':' && !f.afterDigit) || p == ')' || p == ']' ||
               (isClosingQuote(p) && !f.afterLatin)) {
      punct = 1;
    }
    if (punct) {
      f.skipSpace = 0;
      f.needSpace = 1;
      f.afterBreak = 1;
    }
    if (p == '|') {
      if (!f.afterSpace && i - (size_t)len != 0) f.needSpace = 1;
      f.afterLatin = 0;
      f.skipSpace = 1;
      continue;
    }
    MVBool spaceBefore = 0;
    if (isLatin(p)) {
      spaceBefore = (afterChunk && !hi->capitalize) || f.needSpace;
      hi->capitalize = 0;
    } else {
      spaceBefore = f.needSpace && p != ' ' && p != '\n' && p != '.' && p != '/' &&
                    !(p >= '0' && p <= '9' && afterChunk);
      if (punct && (p == ',' || p == '.' || p == ';' || p == ':' || p == ')' || p == ']' || p == '?' || p == '!'))
        spaceBefore = 0;
    }
    if (isLatin(p) || !punct) {
      if (spaceBefore && !punct) XfPut(&out, " ", 1);
      if (!punct) f.needSpace = 0;
      if (isOpeningQuote(p) || isClosingQuote(p)) f.afterBreak = 1;
    }
    if (p >= '0' && p <= '9') {
      if (afterChunk && !f.needSpace) XfPut(&out, " ", 1);
      f.afterDigit = 1;
    } else if (p != ' ') {
      f.afterDigit = 0;
    }
    if (((p == '(' && !f.afterLatin) || p == '[' || isOpeningQuote(p)) && !f.afterSpace) {
      ZiNum last = XfLastZin(&out);
      if (last != 0 && last != ' ' && last != '\n') XfPut(&out, " ", 1);
    }
    if (p == '\n' && (prevChar == '\n' || paragraphs)) hi->capitalize = 1;
    if (p == '(' && hi->capitalize) parenCapital = 1;
    if (p == ')' && parenCapital) {
      f.needSpace = 1;
      hi->capitalize = 1;
      parenCapital = 0;
    }
    if (p == 0x300C) p = 0x201C;
    if (p == 0x300D) p = 0x201D;
    if (c == 0x300C) c = 0x201C;
    if (c == 0x300D) c = 0x201D;
    XfPutZin(&out, hi->changePunc ? p : c);
    f.afterLatin = isLatin(p);
    f.afterNewline = p == '\n';
    f.afterSpace = p == ' ' || p == '\n';
    f.afterLess = p == '<';
    f.sinceChunk = 1;
    afterChunk = 0;
    prevChar = p;
  }
  XfFlush(&out);
  if (hi->fjFlashcardStatus) CloseOmitHanziWenjian();
  if (hi->tree) MirvakTreeClose(hi->tree);
  if (hi->dbFile) fclose(hi->dbFile);
  if (hi->ziFile) fclose(hi->ziFile);
  hi->tree = nullptr;
  hi->dbFile = hi->ziFile = nullptr;
}

void
ReallyMakePinyinCopy(XformOptions *xf, MVBool keepHanzi, MVBool changePunc)
{
  if (xf == nullptr || xf->wDst == nullptr) return;
  HanziToPinyinInfo hi = {};
  hi.keepHanzi = keepHanzi;
  hi.changePunc = changePunc;
  hi.capitalize = quickPinyinAutoMode != 2;
  hi.fjFlashcardStatus = quickPinyinAutoMode != 2 && CfgOptionSubstituteKnownHanzi(MV_ASK);
  hi.showReadings = quickPinyinAutoMode == 0 && !CfgOptionHideAmbiguities(MV_ASK);
  std::unordered_map<std::u32string, std::vector<MirvakItem>> entries;
  std::unordered_map<MirvakItem, std::string> readings;
  std::unordered_map<ZiNum, std::vector<PySyl>> ziSpys;
  std::vector<signed char> charScripts(0x10001, -1);
  std::unordered_map<ZiNum, std::vector<LoneEntry>> loneEntries;
  std::unordered_map<ZiNum, std::vector<PySyl>> rankedSpys;
  std::unordered_map<std::u32string, int> verbs;
  std::unordered_map<MirvakItem, std::pair<std::string, std::string>> bands;
  std::vector<char> record;
  hi.verbs = &verbs;
  hi.bands = &bands;
  hi.record = &record;
  hi.entries = &entries;
  hi.readings = &readings;
  hi.ziSpys = &ziSpys;
  hi.charScripts = &charScripts;
  hi.loneEntries = &loneEntries;
  hi.rankedSpys = &rankedSpys;
  void *oldFoo = xf->foo;
  xf->foo = &hi;
  XformWrapper(xf, "Making pinyin copy...", pinyinInner);
  xf->foo = oldFoo;
  InvalidateVindo(xf->wDst);
  if (hi.ambigCount > 0) {
    char line[120];
    snprintf(line, sizeof line, "%lu ambiguities need fixing (can be suppressed in Advanced Options)",
             (unsigned long)hi.ambigCount);
    DialogAck(line);
    if (xf->end - xf->start > 50 && WjVindo(xf->wDst)) SearchFindFix(xf->wDst);
  }
}

void
MakePinyinCopyEx(XformOptions *xf, MVBool keepHanzi, MVBool changePunc)
{
  if (xf == nullptr || xf->wSrc == nullptr || xf->wDst == nullptr) return;
  std::string head;
  WjPos keep = WjGetPos(xf->wSrc);
  WjSetPos(xf->wSrc, xf->start);
  ZiNum first = xf->start < xf->end ? WjGetZin(xf->wSrc) : 0;
  WjPos afterFirst = WjGetPos(xf->wSrc);
  WjSetPos(xf->wSrc, keep);
  if (first == '|' || xf->end - afterFirst <= 2) {
    ReallyMakePinyinCopy(xf, keepHanzi, changePunc);
    return;
  }
  if (quickPinyinAutoMode == 0) {
    MVKey k = DialogYesNoCancel("Show segmentation first? ('Yes' is recommended.)");
    if (k != 'y' && k != 'n') return;
    if (k == 'y') {
      if (MakeSegmentedCopy(xf, 0, 1) == 0)
        DialogAck2("After making any needed corrections to the segmentation,",
                   "you may repeat the command to make a pinyin copy.");
      return;
    }
  }
  Wenjian *seg = WjTemp();
  if (seg == nullptr) return;
  XformOptions sx = *xf;
  sx.wDst = seg;
  MakeSegmentedCopy(&sx, 1, 0);
  XformOptions px = *xf;
  px.wSrc = seg;
  px.start = px.pos = 0;
  px.end = WjNBytes(seg);
  ReallyMakePinyinCopy(&px, keepHanzi, changePunc);
  WjFree(seg);
}

void MakePinyinCopy(XformOptions *xf, MVBool keepHanzi) { MakePinyinCopyEx(xf, keepHanzi, !keepHanzi); }

void
XformPinyin(XformOptions *xf, MVBool keepHanzi)
{
  if (keepHanzi && CfgOptionHPAsStacks(MV_ASK) && quickPinyinAutoMode == 0) WjCodesAreRevealed(xf->wDst, MV_SET_TRUE);
  if (!CfgOptionYibuSandhi(MV_ASK)) {
    MakePinyinCopy(xf, keepHanzi);
    return;
  }
  Wenjian *scratch = WjTemp();
  if (scratch == nullptr) return;
  XformOptions sx = *xf;
  sx.wDst = scratch;
  MakePinyinCopyEx(&sx, 1, !keepHanzi);
  HanziPinyinYiBuSandhi(scratch, xf->wDst, keepHanzi);
  WjFree(scratch);
}

/* ---- Yi and bu -------------------------------------------------------------------------------------- */

static MVBool
isSpaceOrQuote(ZiNum c)
{
  return c == '\t' || c == '\n' || c == ' ' || c == '"' || c == '\'' || (c >= 0x2018 && c <= 0x201F) ||
         c == 0x300A || c == 0x300B;
}

/* One stack of the text, or the text between stacks. */
typedef struct HpPiece {
  MVBool stack;
  std::string text;          /* between stacks */
  std::vector<ZiNum> hanzi;  /* a stack's characters */
  std::string pinyin;        /* its pinyin part */
} HpPiece;

static std::vector<HpPiece>
splitStacks(const std::string &t)
{
  std::vector<HpPiece> v;
  std::string text;
  for (size_t i = 0; i < t.size();) {
    size_t n;
    if (t[i] == '{' && (n = XfStackLength(t, i)) > 0) {
      if (!text.empty()) v.push_back({0, text, {}, ""});
      text.clear();
      std::string body = t.substr(i + 1, n - 2);
      size_t bar = body.find('|');
      HpPiece p = {1, "", {}, body.substr(bar + 1)};
      const char *q = body.c_str(), *e = body.c_str() + bar;
      while (q < e) p.hanzi.push_back(ZiNumberAdvance(&q));
      v.push_back(p);
      i += n;
    } else {
      text += t[i++];
    }
  }
  if (!text.empty()) v.push_back({0, text, {}, ""});
  return v;
}

typedef XfSyl Syl;

std::vector<XfSyl>
XfSyllablesOf(const std::string &py)
{
  std::vector<XfSyl> v;
  for (size_t i = 0; i < py.size();) {
    size_t look = py.size() - i < 29 ? py.size() - i : 29;
    size_t ofs = 0, lens[FIND_PINYIN_MAX];
    PySyl spy[FIND_PINYIN_MAX];
    if (FindPinyin(py.c_str() + i, look, &ofs, lens, spy) > 0 && ofs == 0 && lens[0] > 0) {
      v.push_back({i, lens[0], spy[0]});
      i += lens[0];
    } else {
      int len;
      XfZinAt(py, i, &len);
      i += (size_t)len;
    }
  }
  return v;
}

/* The stack after piece k reached over spaces and quotes only, or -1;
** *skipped whether a space or "-" lay between. */
static long
nextStack(const std::vector<HpPiece> &v, size_t k, MVBool *skipped)
{
  *skipped = 0;
  size_t j = k + 1;
  if (j < v.size() && !v[j].stack) {
    const std::string &s = v[j].text;
    for (size_t i = 0; i < s.size();) {
      int len;
      ZiNum c = XfZinAt(s, i, &len);
      /* a line break ends the phrase: the next line's first word changes no tone */
      if (!isSpaceOrQuote(c) || c == '\n' || c == '\r') return -1;
      if (c == ' ') *skipped = 1;
      i += (size_t)len;
    }
    j++;
  }
  return j < v.size() && v[j].stack ? (long)j : -1;
}

void
HanziPinyinYiBuSandhi(Wenjian *wSrc, Wenjian *wDst, MVBool keepHanzi)
{
  if (wSrc == nullptr || wDst == nullptr) return;
  XformOptions all = {wSrc, wDst, 0, WjNBytes(wSrc), 0, nullptr, 0, 0, MTC_PINYIN_HANZI};
  std::string t;
  if (!XfReadRange(&all, &t)) return;
  std::vector<HpPiece> v = splitStacks(t);
  std::vector<std::vector<Syl>> syls(v.size());
  for (size_t k = 0; k < v.size(); k++)
    if (v[k].stack) syls[k] = XfSyllablesOf(v[k].pinyin);
  XfOut out;
  XfOutInit(&out, wDst);
  MVBool afterNumber = 0;
  for (size_t k = 0; k < v.size(); k++) {
    const HpPiece &p = v[k];
    if (!p.stack) {
      XfPutStr(&out, p.text.c_str());
      continue;
    }
    if (keepHanzi) {
      XfPut(&out, "{", 1);
      for (ZiNum z : p.hanzi) XfPutZin(&out, z);
      XfPut(&out, "|", 1);
    }
    MVBool single = p.hanzi.size() == 1 || (p.hanzi.size() == 2 && p.hanzi[0] == 0x53E6 && p.hanzi[1] == 0x4E00);
    MVBool skippedToNext = 0;
    long nk = nextStack(v, k, &skippedToNext);
    const std::vector<Syl> &s = syls[k];
    size_t done = 0;
    MVBool spaceOrDash = 0;
    for (size_t m = 0; m < s.size(); m++) {
      std::string between = p.pinyin.substr(done, s[m].ofs - done);
      if (between.find(' ') != std::string::npos || between.find('-') != std::string::npos) spaceOrDash = 1;
      XfPutStr(&out, between.c_str());
      ZiNum hz = m < p.hanzi.size() ? p.hanzi[m] : 0;
      /* the next character and syllable, looking into the next word when single */
      ZiNum nextHz = m + 1 < p.hanzi.size() ? p.hanzi[m + 1] : 0;
      PySyl nextSpy = m + 1 < s.size() ? s[m + 1].spy : 0;
      MVBool skipped = 0;
      if (m + 1 < s.size()) {
        std::string gap = p.pinyin.substr(s[m].ofs + s[m].len - 1, 1);
        std::string mid = p.pinyin.substr(s[m].ofs + s[m].len, s[m + 1].ofs - s[m].ofs - s[m].len);
        skipped = (!mid.empty() && (mid[0] == ' ' || mid[0] == '-')) || gap == "-";
      }
      /* a word's last 不 changes by the next word's tone too (并不是 bìng bú shì) */
      MVBool reach = single || (hz == 0x4E0D && m + 1 == p.hanzi.size());
      if (m + 1 >= p.hanzi.size() && reach && nk >= 0) nextHz = v[(size_t)nk].hanzi.empty() ? 0 : v[(size_t)nk].hanzi[0];
      if (m + 1 >= s.size() && reach && nk >= 0) {
        nextSpy = syls[(size_t)nk].empty() ? 0 : syls[(size_t)nk][0].spy;
        skipped = skippedToNext;
      }
      PySyl spy = s[m].spy, changed = 0;
      if (hz == 0x4E00 && SpyTone(spy) == 1 && !afterNumber) {
        /* not before 一 书 書 月 十, nor before a digit (一九四九年 is read digit by digit) */
        static const char32_t stop[] = U"一书書月十〇零二三四五六七八九";
        if (!(nextHz && inSet(nextHz, stop)) && nextSpy != 0 && (!skipped || spaceOrDash || single)) {
          PySyl ge = PySpy("ge");
          /* ge in the neutral tone, or written without a tone */
          MVBool geNeutral = SpySetTone(nextSpy, 0) == SpySetTone(ge, 0) && isNeutral(nextSpy);
          changed = SpySetTone(spy, SpyTone(nextSpy) == 4 || geNeutral ? 2 : 4);
        }
      } else if (hz == 0x4E0D && SpyTone(spy) == 4 && nextSpy != 0 && SpyTone(nextSpy) == 4) {
        changed = SpySetTone(spy, 2);
      }
      std::string orig = p.pinyin.substr(s[m].ofs, s[m].len);
      if (changed) {
        char b[40];
        SpyPy(b, changed);
        if (IsAlreadyCapital(orig.c_str())) CapitalizePinyin(b, sizeof b);
        XfPutStr(&out, b);
        for (char ch : orig)
          if (ch == '-' || ch == '\'') XfPut(&out, &ch, 1);
        if (orig.find("\xE2\x80\x99") != std::string::npos) XfPutStr(&out, "\xE2\x80\x99");
      } else {
        XfPutStr(&out, orig.c_str());
      }
      /* 一 after 十, 第 or a digit is a number read as written (十一, 第一, 一九四九) */
      static const char32_t numberBefore[] = U"十第一〇零二三四五六七八九";
      afterNumber = hz != 0 && inSet(hz, numberBefore);
      spaceOrDash = 0;
      done = s[m].ofs + s[m].len;
    }
    XfPutStr(&out, p.pinyin.substr(done).c_str());
    if (keepHanzi) XfPut(&out, "}", 1);
  }
  XfFlush(&out);
  if (WjNBytes(wSrc) > 50 && WjVindo(wDst)) {
    MVBool quiet = CfgOptionQuiet(MV_ASK);
    CfgOptionQuiet(MV_SET_TRUE);
    SearchFindFix(wDst);
    CfgOptionQuiet(quiet ? MV_SET_TRUE : MV_SET_FALSE);
  }
  InvalidateVindo(wDst);
}
