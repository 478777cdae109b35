/*
** ch_zidian.cpp: character entries.
**
** A character record is lines of text. Line 1, the top line, is the headword
** with variant marks ("(F繁)" names the full form of a simple headword,
** "(S简)" the simple form of a full one), readings in brackets and glosses.
** Later lines, in any order: "#i" + n (a picture in n rows), "#c" the
** components, "#r" references, "#y" the Cantonese reading, "#s" (explain from
** the simple form), "#0" (no common single-syllable words), picture lines,
** and explanation text.
**
** DoUseZi reads the record (GetZidianEntryWithComps), splits it into a
** ZiEntryStuff (GatherZiStuff) and writes the items in the user's order
** (AppendZiStuff, order from ch_ziorder). Instant look-up, lists, flashcards
** and conversions read top lines through GetZiLineNoFreq*; a caller that
** looks up many characters turns ZiCanKeepTreeOpen on, and then the index and
** the record file stay open until ZiCloseTheKeptOpenTree.
**
** Records are outside input to the display: every line is read with an
** explicit size, numbers are range-checked, and a record that cannot be read
** yields the not-found line rather than a half entry.
*/
#include "dict/ch_zidian.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_bihua.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_recent_vocab.h"
#include "dict/ch_feathook.h"
#include "dict/ch_xdic.h"
#include "dict/ch_ziinfo.h"
#include "draw/ch_big.h"
#include "shell/ch_dilog.h"
#include "shell/ch_mouse.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

namespace {

std::string
utf8(ZiNum zin)
{
  char b[8];
  ZinToMBCZero(zin, b);
  return b;
}

/* The whole text of a (small) document. */
std::string
wholeText(Wenjian *w)
{
  std::string s;
  WjGoToTop(w);
  for (int c; (c = WjGetUTF8Byte(w)) >= 0;) s += (char)c;
  return s;
}

std::vector<std::string>
splitLines(const std::string &s)
{
  std::vector<std::string> v;
  size_t from = 0;
  while (from < s.size()) {
    size_t nl = s.find('\n', from);
    if (nl == std::string::npos) nl = s.size();
    v.push_back(s.substr(from, nl - from));
    from = nl + 1;
  }
  return v;
}

/* Copies s into buf (bufSize bytes, terminated), cut on a character boundary. */
void
copyOut(char *buf, size_t bufSize, const std::string &s)
{
  if (bufSize == 0) return;
  size_t n = s.size() < bufSize - 1 ? s.size() : bufSize - 1;
  while (n > 0 && n < s.size() && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
  memcpy(buf, s.data(), n);
  buf[n] = 0;
}

/* The code point at byte i of s and its length in bytes (1 for a bad byte). */
ZiNum
zinAt(const std::string &s, size_t i, size_t *len)
{
  const char *p = s.c_str() + i;
  ZiNum z = ZiNumberAdvance(&p);
  *len = (size_t)(p - (s.c_str() + i));
  if (*len == 0) *len = 1;
  return z;
}

/* A "#s" or "#0" line alone: the third byte ends the line or is a control
** byte. */
bool
tagAlone(const std::string &line, char c)
{
  return line.size() >= 2 && line[0] == '#' && line[1] == c && (line.size() == 2 || (signed char)line[2] <= 31);
}

bool
isPictureLine(const std::string &line)
{
  return line.find("<img") != std::string::npos || line.find("<IMG") != std::string::npos;
}

/* The picture rows of a "#i" line, 0 when the number is outside 1..25. */
int
pictureRows(const std::string &line)
{
  if (line.compare(0, 2, "#i") != 0) return 0;
  int n = 0;
  size_t i = 2;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 1000; i++) n = n * 10 + (line[i] - '0');
  return (i > 2 && n >= 1 && n <= 25) ? n : 0;
}

/* Replaces the first "#i" line from line 2 on by its picture rows; true when
** one was expanded. */
bool
expandPictureLines(std::vector<std::string> &lines, const std::string &zi, bool slash)
{
  for (size_t k = 1; k < lines.size(); k++) {
    if (lines[k].compare(0, 2, "#i") != 0) continue;
    int n = pictureRows(lines[k]);
    if (n == 0) return false;
    std::vector<std::string> rows;
    for (int r = 1; r <= n; r++)
      rows.push_back("<!#i" + std::to_string(n) + "><img row='" + std::to_string(r) + "/" + std::to_string(n) +
                     "' src='" + zi + (slash ? "'/>" : "'>"));
    lines.erase(lines.begin() + (long)k);
    lines.insert(lines.begin() + (long)k, rows.begin(), rows.end());
    return true;
  }
  return false;
}

std::string
joinLines(const std::vector<std::string> &lines)
{
  std::string s;
  for (const std::string &l : lines) s += l + "\n";
  return s;
}

/* ---- The kept-open index and record file -------------------------------------- */

MVBool keepOpen;
MirvakTree *keptTree;
FILE *keptFile;

MirvakTree *
openZiTree(void)
{
  return TreeOpenSetLocW(CZYTreeName(CHOOSE_DICT_ZIDIAN), 'r', nullptr, 0);
}

/* Why the index did not open: MV_ERR_FLCKD while another program changes
** the dictionary (said by the open, or by instant look-up in its pane: no
** damaged dictionary to report), else MV_ERROR. */
MVStatus
openFailure(void)
{
  return MirvakTreeFileInUse() ? MV_ERR_FLCKD : MV_ERROR;
}

} // namespace

MVBool
ZiCanKeepTreeOpen(MVBoolOp op)
{
  return GetSetOrToggle(&keepOpen, op);
}

void
ZiCloseTheKeptOpenTree(void)
{
  keepOpen = 0;
  if (keptTree) MirvakTreeClose(keptTree);
  if (keptFile) fclose(keptFile);
  keptTree = nullptr;
  keptFile = nullptr;
}

MVFpos
ZiAskModernIndexWithTree(MirvakTree *tree, ZiNum zin, MVStatus *statusP)
{
  unsigned char key[8];
  size_t len = MakeZiKey(key, sizeof key, zin);
  MVStatus st = MV_OK;
  MVFpos pos = -1;
  if (len == 0 || tree == nullptr) {
    st = MV_ERROR;
  } else {
    MirvakItem item = 0;
    MVTreeStatus ts = MirvakTreeFind(tree, key, (MVTreeKeyLen)len, &item);
    if (ts == 2) pos = (MVFpos)item;
    else if (ts != 3 && ts != -3) st = MV_ERROR;
  }
  if (statusP) *statusP = st;
  return pos;
}

MVFpos
ZiAskIndex(ZiNum zin, MVStatus *statusP)
{
  MVStatus st = MV_OK;
  MVFpos pos = -1;
  if (zin == 0) {
    SorryDatabaseFileError("ZiAskIndex(0)");
    st = MV_ERROR;
  } else if (ZinIsSealGlyph(zin)) {
    st = MV_NOT_OK;
  } else if (keepOpen) {
    if (keptTree == nullptr) keptTree = openZiTree();
    if (keptTree == nullptr) st = openFailure();
    else pos = ZiAskModernIndexWithTree(keptTree, zin, &st);
  } else {
    MirvakTree *tree = openZiTree();
    if (tree == nullptr) st = openFailure();
    else pos = ZiAskModernIndexWithTree(tree, zin, &st);
    MirvakTreeClose(tree);
  }
  if (statusP) *statusP = st;
  return pos;
}

/* The first line of the record at fpos; the kept record file while the
** kept-open flag is on. */
static MVStatus
readTopLine(MVFpos fpos, char *buf, size_t bufSize)
{
  if (!keepOpen) return GetDbOneLine(CHOOSE_DICT_ZIDIAN, fpos, buf, bufSize);
  if (keptFile == nullptr) keptFile = OpenDatabaseFile(CZYDatabaseName(CHOOSE_DICT_ZIDIAN), "rb");
  if (keptFile == nullptr) return MV_ERR_FNF;
  return DictReadRecordLine(keptFile, fpos, buf, bufSize);
}

MVStatus
GetZiLineNoFreq(ZiNum zin, char *buf, size_t bufSize)
{
  if (bufSize > 0) buf[0] = 0;
  MVStatus st = MV_OK;
  MVFpos pos = ZiAskIndex(zin, &st);
  if (pos >= 0) return readTopLine(pos, buf, bufSize);
  if (st == MV_ERR_FLCKD) return MV_NOT_OK;
  if (st == MV_ERROR) {
    SorryDatabaseFileError("error getting Zidian file position (C)");
    return MV_NOT_OK;
  }
  if (st == MV_NOT_OK || !ZinIsCJK(zin)) return MV_NOT_OK;
  copyOut(buf, bufSize, utf8(zin) + ZiNotFoundString());
  return MV_OK;
}

MVStatus
GetZiLineNoFreqApplyDictOpts(ZiNum zin, char *buf, size_t bufSize)
{
  if (GetZiLineNoFreq(zin, buf, bufSize) != MV_OK) return MV_NOT_OK;
  DictOpt diop;
  CfgGetDictOptions(&diop);
  HideZiTopLineStuff(buf, &diop);
  return MV_OK;
}

/* ---- Display options on a top line ---------------------------------------------- */

/* A variant mark "(F" or "(S" + one CJK character + ")" at byte i: its length,
** 0 for none. */
static size_t
variantMarkAt(const std::string &s, size_t i)
{
  if (s.compare(i, 2, "(F") != 0 && s.compare(i, 2, "(S") != 0) return 0;
  size_t len;
  ZiNum z = zinAt(s, i + 2, &len);
  if (!ZinIsCJK(z) || i + 2 + len >= s.size() || s[i + 2 + len] != ')') return 0;
  return 2 + len + 1;
}

/* Masks the headword's syllables in the example words that follow it. */
static void
maskHeadwordSyllables(std::string &s)
{
  size_t hlen;
  ZiNum head = zinAt(s, 0, &hlen);
  if (!ZinIsCJK(head)) return;
  size_t i = hlen;
  while (i < s.size()) {
    size_t len;
    ZiNum z = zinAt(s, i, &len);
    if (z != head) {
      i += len;
      continue;
    }
    /* the run of CJK characters around the occurrence */
    std::vector<size_t> starts; /* byte offsets of the word's characters */
    size_t b = i;
    while (b > 0) {
      size_t p = b - 1;
      while (p > 0 && ((unsigned char)s[p] & 0xC0) == 0x80) p--;
      size_t l;
      if (!ZinIsCJK(zinAt(s, p, &l))) break;
      b = p;
    }
    size_t e = b;
    while (e < s.size()) {
      size_t l;
      if (!ZinIsCJK(zinAt(s, e, &l))) break;
      starts.push_back(e);
      e += l;
    }
    size_t k = starts.size(), idx = 0;
    for (size_t j = 0; j < k; j++)
      if (starts[j] == i) idx = j;
    long other = -1;
    for (size_t j = idx + 1; j < k; j++)
      if (zinAt(s, starts[j], &len) == head) other = (long)j;
    if (other < 0)
      for (size_t j = 0; j < idx; j++)
        if (zinAt(s, starts[j], &len) == head) {
          other = (long)j;
          break;
        }
    size_t p = e;
    while (p < s.size() && s[p] == ' ') p++;
    size_t pyofs = 0, pylens[FIND_PINYIN_MAX];
    PySyl spy[FIND_PINYIN_MAX];
    size_t n = p < s.size() ? FindPinyin(s.c_str() + p, s.size() - p, &pyofs, pylens, spy) : 0;
    bool toned = false;
    for (size_t j = 0; j < n; j++) toned = toned || (SpyTone(spy[j]) != 0 && SpyTone(spy[j]) != 7);
    if (n > 0 && pyofs == 0 && n == k && toned) {
      /* rebuild the pinyin with the noted syllables masked */
      std::string py;
      size_t q = p;
      for (size_t j = 0; j < n; j++) {
        py += (j == idx || (long)j == other) ? std::string("...") : s.substr(q, pylens[j]);
        q += pylens[j];
      }
      s.replace(p, q - p, py);
      i = p + py.size();
    } else {
      i = e;
    }
  }
}

void
HideZidianToplinePinyin(char *buf, MVBool flashcard)
{
  std::string s = buf;
  if (!flashcard) {
    for (size_t o; (o = s.find('[')) != std::string::npos;) {
      size_t c = s.find(']', o);
      if (c == std::string::npos) break;
      s.erase(o, c - o + 1);
    }
  } else {
    DictOpt diop;
    CfgGetDictOptions(&diop);
    std::vector<char> tmp(s.begin(), s.end());
    tmp.push_back(0);
    if (AbridgeOrUnabridgeString(tmp.data(), diop.hideRareInfo) == MV_OK) s = tmp.data();
    int group = 0;
    for (size_t o = 0; (o = s.find('[', o)) != std::string::npos;) {
      size_t c = s.find(']', o);
      if (c == std::string::npos) break;
      const char *mask = group++ == 0 ? "???" : "...";
      s.replace(o + 1, c - o - 1, mask);
      o += 5;
    }
  }
  maskHeadwordSyllables(s);
  copyOut(buf, strlen(buf) + 1, s);
}

void
HideZiTopLineStuff(char *buf, const DictOpt *diop)
{
  size_t size = strlen(buf) + 1;
  AbridgeOrUnabridgeString(buf, diop->hideRareInfo);
  if (diop->hidePinyin) HideZidianToplinePinyin(buf, 0);
  std::string s = buf;
  if (diop->hideSFEquiv) {
    for (size_t i = 0; i < s.size();) {
      if (variantMarkAt(s, i)) {
        size_t c = s.find(')', i);
        s.erase(i, c - i + 1);
      } else {
        i++;
      }
    }
  }
  if (diop->hideGloss) {
    std::string t;
    for (size_t i = 0; i < s.size();) {
      size_t len, m;
      if (s[i] == ' ') {
        t += ' ';
        i++;
      } else if (s[i] == '[' && s.find(']', i) != std::string::npos) {
        size_t c = s.find(']', i);
        t += s.substr(i, c - i + 1);
        i = c + 1;
      } else if ((m = variantMarkAt(s, i)) != 0) {
        t += s.substr(i, m);
        i += m;
      } else if (ZinIsCJK(zinAt(s, i, &len))) {
        t += s.substr(i, len);
        i += len;
      } else {
        i += len;
      }
    }
    s = t;
  }
  if (diop->hideHanzi) {
    std::string t;
    for (size_t i = 0; i < s.size();) {
      size_t len;
      if (!ZinIsCJK(zinAt(s, i, &len))) t += s.substr(i, len);
      i += len;
    }
    for (size_t o; (o = t.find("(=)")) != std::string::npos;) t.erase(o, 3);
    s = t;
  }
  copyOut(buf, size, s);
}

/* ---- Variants --------------------------------------------------------------------- */

size_t
GetZiVars(const char *line, ZiNum *zinVariants, MVBool *fullForm)
{
  std::string s = line ? line : "";
  size_t hlen;
  ZiNum head = zinAt(s, 0, &hlen);
  std::vector<ZiNum> vars;
  bool full = false, firstMark = true;
  for (size_t i = hlen; i < s.size() && vars.size() < ZI_MAX_VARIANTS - 1;) {
    size_t m = variantMarkAt(s, i);
    if (m == 0) {
      i++;
      continue;
    }
    if (firstMark) full = s[i + 1] == 'S';
    firstMark = false;
    size_t len;
    ZiNum z = zinAt(s, i + 2, &len);
    bool seen = z == head;
    for (ZiNum v : vars) seen = seen || v == z;
    if (!seen) vars.push_back(z);
    i += m;
  }
  size_t n = 0;
  if (full) zinVariants[n++] = head;
  for (ZiNum v : vars) zinVariants[n++] = v;
  if (!full) zinVariants[n++] = head;
  if (fullForm) *fullForm = full;
  return n;
}

size_t
GetAllZiVariants(ZiNum zin, ZiNum *zinVariants)
{
  char line[ZI_LINE_MAX + 1];
  if (GetZiLineNoFreq(zin, line, sizeof line) != MV_OK) return 1;
  ZiNum v[ZI_MAX_VARIANTS];
  size_t n = GetZiVars(line, v, nullptr);
  if (n == 1) {
    zinVariants[0] = v[0];
    return 1;
  }
  bool present = false;
  for (size_t i = 0; i < n; i++) present = present || v[i] == zin;
  if (!present && n + 1 <= 11) {
    v[n] = v[n - 1];
    v[n - 1] = zin;
    n++;
  }
  for (size_t i = 0; i < n; i++) zinVariants[i] = v[i];
  return n;
}

void
WriteZiFreq(char *col, u16 v)
{
  if (v < 0xF000) {
    /* ranks above 9999 show as 9999: four places, and never a wrapped rank */
    unsigned rank = v >> 2;
    snprintf(col, 6, "%-4u ", rank > 9999 ? 9999u : rank);
  } else {
    snprintf(col, 6, "%s ", v < 0xFB00 ? "----" : v < 0xFF00 ? "====" : "xxxx");
  }
}

static std::string
freqColumn(ZiNum zin, const char *line)
{
  char col[6];
  WriteZiFreq(col, GetZiFreq(nullptr, zin, line));
  return col;
}

/* ---- Titles, notes, pictures ---------------------------------------------------------- */

void
WjSetZidianEntryTitle(Wenjian *w, const char *zi, ZiNum zin)
{
  if (CfgIncludeUSVInHanziTitle(MV_ASK)) WjSetTitlePrintF(w, "%s[U+%04lX]", zi, (unsigned long)zin);
  else WjSetTitle(w, zi);
}

void
NoteMultipleCorrectPronunciationsOneRightChoice(Wenjian *w, ZiNum zin, int nReadings)
{
  if (nReadings < 2) return;
  WjAppendHorizontalRule(w);
  WjPrintF("N", w,
           "Note: %s has %d correct pronunciations (possibly including rare pronunciations), but only one of the "
           "choices shown is correct.",
           utf8(zin).c_str(), nReadings);
}

MVStatus
ZiExpandPicture(Wenjian *w)
{
  std::vector<std::string> lines = splitLines(wholeText(w));
  std::string zi = utf8(ZiNumber(WjTitle(w)));
  if (!expandPictureLines(lines, zi, false)) return MV_NOT_OK;
  WjWipe(w);
  WjAppendStr(w, joinLines(lines).c_str());
  return MV_OK;
}

/* ---- Reading and splitting the record --------------------------------------------------- */

MVStatus
GetZidianEntryWithComps(Wenjian *w, Wenjian *wTmp, ZiNum zin, ZiEntryStuff *zes)
{
  UUsage *u = WjUse(w);
  unsigned char key[8];
  size_t keyLen = MakeZiKey(key, sizeof key, zin);
  if (u && keyLen) DictSetUsageKey(u, key, keyLen);
  std::string zi = utf8(zin);
  MVStatus st = MV_OK;
  MVFpos pos = ZiAskIndex(zin, &st);
  bool complete = false;
  if (pos < 0 && st == MV_ERR_FLCKD) return MV_ERROR; /* in use by another program: said by the open */
  if (pos < 0 && st == MV_ERROR) {
    SorryDatabaseFileError("error getting Zidian file position (B)");
    return MV_ERROR;
  }
  if (pos < 0) {
    WjPrintF("N", wTmp, "%s%s%s", zi.c_str(), ZinIsSealGlyph(zin) ? " (Default Shuowen Seal Glyph)" : "",
             ZiNotFoundString());
  } else {
    zes->localEntryExists = 1;
    FILE *f = OpenDatabaseCZYSetLoc(CHOOSE_DICT_ZIDIAN, "rb", u);
    if (f == nullptr) return MV_ERR_OPEN;
    st = DictAppendFlatDbRec(wTmp, f, pos, &zes->metadata);
    fclose(f);
    if (st != MV_OK) {
      char msg[200];
      snprintf(msg, sizeof msg, "Error (%s) reading Zidian entry", MVStatusMessage(st));
      DialogAck(msg);
      WjWipe(wTmp);
      return st;
    }
    std::vector<std::string> lines = splitLines(wholeText(wTmp));
    if (expandPictureLines(lines, zi, true)) {
      WjWipe(wTmp);
      WjAppendStr(wTmp, joinLines(lines).c_str());
    }
    for (size_t k = 1; k < lines.size(); k++) complete = complete || lines[k].compare(0, 2, "#c") == 0;
  }
  if (!complete) {
    WjGoToBottom(wTmp);
    WjAppendZinVarMMCompParts(wTmp, zin, 0, 0);
    WjMakeSureEndsInNewline(wTmp);
  }
  return MV_OK;
}

static Wenjian *
part(Wenjian **wp)
{
  if (*wp == nullptr) *wp = WjTemp();
  return *wp;
}

/* The reference works: key, label, fragment (null: none). The author labels
** name a kind of work, no person. */
static const struct {
  const char *key, *label, *fragment;
} kRefWorks[] = {
    {"A", "Etymology notes", "A"},
    {"B", "B\xC7\x90sh\xC3\xB9n Gu\xC4\xAB" "f\xC3\xA0n", "B"},
    {"C", "H\xC3\xA0ny\xC7\x94 D\xC3\xA0 C\xC3\xAD" "di\xC7\x8En", "C"},
    {"D", "H\xC3\xA0ny\xC7\x94 D\xC3\xA0 Z\xC3\xAC" "di\xC7\x8En", "D"},
    {"E", "EDOC", "E"},
    {"G", "Gu\xC7\x8Engy\xC3\xB9n", "G"},
    {"H", "Character history", "H"},
    {"K", "Grammata Serica", "K"},
    {"L", "Character lexicon", "L"},
    {"M", "Character etymologies", "M"},
    {"S", "\xE3\x80\x8A\xE8\xAA\xAA\xE6\x96\x87\xE8\xA7\xA3\xE5\xAD\x97\xC2\xB7\xE6\xB3\xA8\xE3\x80\x8B", "S"},
    {"W", "Script studies", nullptr},
    {"BX", "Bronze inscriptions", "BX"},
    {"CY", "Character origins", "CY"},
    {"DZ", "\xE3\x80\x8A\xE8\xAA\xAA\xE6\x96\x87\xE5\xA4\xA7\xE5\xAD\x97\xE5\x85\xB8\xE3\x80\x8B", "DZ"},
    {"FJ", "\xE3\x80\x8A\xE8\xAA\xAA\xE6\x96\x87\xE8\xA7\xA3\xE5\xAD\x97\xC2\xB7\xE9\x99\x84\xE6\xAA\xA2\xE5\xAD\x97"
           "\xE3\x80\x8B",
     "FJ"},
    {"GL", "\xE3\x80\x8A\xE8\xAA\xAA\xE6\x96\x87\xE8\xA7\xA3\xE5\xAD\x97\xC2\xB7\xE8\xA9\x81\xE6\x9E\x97\xE3\x80\x8B",
     "GL"},
    {"GS", "Grammata Serica Recensa", "K"},
    {"GY", "\xE3\x80\x8A\xE5\xAE\x8B\xE6\x9C\xAC\xE5\xBB\xA3\xE9\x9F\xBB\xE3\x80\x8B", "GY"},
    {"KX", "K\xC4\x81ngx\xC4\xAB Z\xC3\xAC" "di\xC7\x8En", "KX"},
    {"TH", "\xE3\x80\x8A\xE8\xAA\xAA\xE6\x96\x87\xE8\xA7\xA3\xE5\xAD\x97\xE2\x80\xA7\xE8\x97\xA4\xE8\x8A\xB1\xE6\xA6"
           "\xAD\xE6\x9C\xAC\xE3\x80\x8B",
     "TH"},
    {"XK", "\xE3\x80\x8A\xE8\xAA\xAA\xE6\x96\x87\xE8\xA7\xA3\xE5\xAD\x97\xC2\xB7\xE7\xB9\xAB\xE5\x82\xB3\xE3\x80\x8B",
     "XK"},
    {"LLY", "Oracle-bone studies", "LLY"},
    {"WHY", "Ancient script survey", "WHY"},
    {"XHC", "\xE3\x80\x8A\xE7\x8E\xB0\xE4\xBB\xA3\xE6\xB1\x89\xE8\xAF\xAD\xE8\xAF\x8D\xE5\x85\xB8\xE3\x80\x8B", "XHC"},
    {"XHG", "Phonetic series", "XHG"},
    {"XYY", "Phonetic series, second work", "XYY"},
    {"LCII", "Character dictionary, second edition", "LCII"},
    {"LLYJ", "Oracle-bone studies, collected", "LLYJ"},
};

/* A citation key at the start of item: 1 to 4 capitals, as many full stops,
** then a character that is no white space; its row, or -1. */
static int
citationAt(const std::string &item, size_t *skip)
{
  size_t n = 0;
  while (n < item.size() && n < 5 && item[n] >= 'A' && item[n] <= 'Z') n++;
  if (n < 1 || n > 4 || item.size() < 3) return -1;
  for (size_t j = 0; j < n; j++)
    if (n + j >= item.size() || item[n + j] != '.') return -1;
  size_t after = 2 * n;
  if (after >= item.size() || item[after] == ' ' || item[after] == '\t' || item[after] == '\n') return -1;
  std::string key = item.substr(0, n);
  for (size_t r = 0; r < sizeof kRefWorks / sizeof kRefWorks[0]; r++)
    if (key == kRefWorks[r].key) {
      *skip = after;
      return (int)r;
    }
  return -1;
}

void
ZiAppendReferences(Wenjian *w, const char *refs, MVBool seal)
{
  WjPrintF("a", w, "<wow cmd='%s %s%s' gloss='press for %sbibliographic references'></a>%s: ", "help",
           "references.mirvak", seal ? "#sw" : "#refs", seal ? "Shu\xC5\x8Dw\xC3\xA9n " : "",
           seal ? "\xE5\x8F\x83\xE8\x80\x83\xE6\x9B\xB8" : "references");
  std::string s = refs;
  int mode = 0;
  MVBool anyItem = 0; /* something was copied already */
  std::string lastLabel;
  size_t i = 0;
  static const char kVT = '\v';
  const std::string u3037 = "\xE3\x80\xB7";
  while (i < s.size()) {
    /* blanks (copied in one-group-per-line mode) and line breaks */
    while (i < s.size()) {
      if (s[i] == ' ') {
        if (mode == 2) WjAppendStr(w, " ");
        i++;
      } else if (s[i] == kVT || s.compare(i, 3, u3037) == 0) {
        i += s[i] == kVT ? 1 : 3;
        WjMakeSureEndsInNewline(w);
        mode = 2;
      } else {
        break;
      }
    }
    if (i >= s.size()) break;
    size_t end = i;
    while (end < s.size() && s[end] != ' ' && s[end] != kVT && s.compare(end, 3, u3037) != 0) end++;
    std::string item = s.substr(i, end - i);
    size_t skip = 0;
    int row = citationAt(item, &skip);
    if (row >= 0) {
      const auto &r = kRefWorks[row];
      std::string frag = r.fragment ? std::string("#") + r.fragment : "";
      if (mode == 2) {
        if (lastLabel != r.label) {
          WjAppendHorizontalRule(w);
          WjAppendStr(w, r.label);
        }
        WjAppendStr(w, "\n");
      } else {
        if (mode == 1) WjAppendStr(w, "; ");
        WjPrintF("a", w, "<wow value='%s:' gloss='%s' cmd='%s%s%s'/>", r.label,
                 "press to open the blibliographic references file", "help references.mirvak", frag.c_str(), "");
      }
      lastLabel = r.label;
      if (mode == 0) mode = 1;
      item = item.substr(skip);
    } else if (mode == 1) {
      WjAppendStr(w, "; ");
    } else if (mode == 0 && anyItem) {
      /* words of a line without citations stay apart */
      WjAppendStr(w, " ");
    }
    WjAppendStr(w, item.c_str());
    anyItem = 1;
    i = end;
  }
  if (mode == 2) WjAppendHorizontalRule(w);
  else WjAppendStr(w, "\n");
}

void
GatherZiStuff(Wenjian *wTmp, ZiEntryStuff *zes, ZiNum zin, MVBool onlyExplanation)
{
  std::vector<std::string> lines = splitLines(wholeText(wTmp));
  if (lines.empty()) return;
  bool seal = ZinIsSealGlyph(zin);
  if (!onlyExplanation) {
    std::string top = lines[0].substr(0, ZI_LINE_MAX);
    if (!seal) top = freqColumn(zin, top.c_str()) + top;
    WjAppendWithNewline(part(&zes->zW), top.c_str());
  }
  std::string zi = utf8(zin);
  for (size_t k = 1; k < lines.size(); k++) {
    const std::string &l = lines[k];
    if (isPictureLine(l)) {
      if (zes->eW) WjAppendWithNewline(zes->eW, l.c_str());
      else if (!onlyExplanation) WjAppendWithNewline(part(&zes->pW), l.c_str());
    } else if (tagAlone(l, 's')) {
      zes->seeSimp = 1;
    } else if (tagAlone(l, '0')) {
      zes->noSSW = 1;
    } else if (l.compare(0, 2, "#c") == 0) {
      if (onlyExplanation) continue;
      ZiNum comps[LB_MAX_PARTS];
      size_t n = GetZiComponents(l.c_str(), comps, 0, zin); /* the whole line: it passes over "#c" itself */
      if (n == 0) continue;
      char help[MV_PATH_BUF];
      if (GetMirvakPath(help, sizeof help, HELPPATH) != MV_OK) help[0] = 0;
      Wenjian *c = part(&zes->cW);
      WjPrintF("a", c, "<a href='%scomponents.mirvak%s' gloss='press for more information on %s components'>%s</a>: ",
               help, seal ? "#sw" : "#comps", seal ? "Shu\xC5\x8Dw\xC3\xA9n Seal" : "character",
               seal ? "\xE7\xAF\x86\xE5\xAD\x97\xE9\x83\xA8" : "components");
      for (size_t j = 0; j < n; j++) WjAppendZin(c, comps[j]);
      WjAppendStr(c, "\n");
    } else if (l.compare(0, 2, "#r") == 0) {
      if (!onlyExplanation) ZiAppendReferences(part(&zes->rW), l.c_str() + 2, seal);
    } else if (l.compare(0, 3, "#y ") == 0 && l.size() > 3) {
      if (!onlyExplanation)
        WjPrintF("N", part(&zes->yW), "<a href='yueyu.mirvak'></a>Cantonese:%s", l.c_str() + 2);
    } else {
      WjAppendWithNewline(part(&zes->eW), l.c_str());
    }
  }
}

void
FreeZiEntryStuff(ZiEntryStuff *zes)
{
  for (Wenjian **wp : {&zes->zW, &zes->pW, &zes->eW, &zes->rW, &zes->cW, &zes->yW})
    if (*wp) WjFreeAndNullify(wp);
}

/* ---- Appending the entry ------------------------------------------------------------------ */

void
ZiAppendBigRowsNvars(Wenjian *w, size_t nVars, const ZiNum *zinVariants, int sepWidth)
{
  for (int r = 1; r <= 3; r++) {
    for (size_t i = 0; i < nVars; i++) {
      if (i > 0)
        for (int k = 0; k < sepWidth; k++) WjAppendStr(w, "\xC2\xA0");
      WjPrintF("a", w, "<big row='%d/%d' zi='%s'/>", r, 3, utf8(zinVariants[i]).c_str());
    }
    WjAppendStr(w, "\n");
  }
}


static void
appendCopy(Wenjian *w, Wenjian *from)
{
  if (from) WjAppendStr(w, wholeText(from).c_str());
}

void
ZiAppendBigCharacters(Wenjian *w, size_t n, const ZiNum *vars)
{
  if (n <= 4) {
    ZiAppendBigRowsNvars(w, n, vars, n < 3 ? 4 : 3);
    return;
  }
  size_t group = n < 7 ? 6 : 4;
  int sep = n < 7 ? 2 : 3;
  for (size_t i = 0; i < n; i += group) ZiAppendBigRowsNvars(w, n - i < group ? n - i : group, vars + i, sep);
}

static void
appendSingleSyllableWords(Wenjian *w, ZiEntryStuff *zes, ZiNum zin, MVBool fullForm)
{
  MirvakItem items[25];
  size_t n = 0;
  UUsage *u = WjUse(w);
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(CHOOSE_DICT_CIDIAN, u ? UUUDbLoc(u) : nullptr), 'r', u, 0);
  if (tree) {
    n = GetCiItemArrayFromCia(tree, &zin, 1, items, 25);
    MirvakTreeClose(tree);
  }
  if (n > 0) CiAppendListSSW(w, items, n, fullForm);
  else if (zes->noSSW) WjAppendWithNewline(w, "No common single-syllable words.");
}

static void
appendSimpleFormExplanation(Wenjian *w, ZiNum simp)
{
  MVStatus st = MV_OK;
  MVFpos pos = ZiAskIndex(simp, &st);
  if (pos < 0) {
    if (st != MV_OK && st != MV_ERR_FLCKD) SorryDatabaseFileError("appending explanation from Simple form entry");
    return;
  }
  Wenjian *rec = DictReadRecordForUsage(CHOOSE_DICT_ZIDIAN, WjUse(w), pos, nullptr);
  if (rec == nullptr) return;
  std::string sz = utf8(simp);
  WjSetTitle(rec, sz.c_str());
  ZiExpandPicture(rec);
  ZiEntryStuff other = {};
  GatherZiStuff(rec, &other, simp, 1);
  WjFree(rec);
  if (other.eW) {
    WjPrintF("a", w, "(Explanation from the entry for the simple form %s:) ", sz.c_str());
    appendCopy(w, other.eW);
  }
  FreeZiEntryStuff(&other);
}

static void
appendRadicalLine(Wenjian *w, const char *zi, ZiNum zin)
{
  int r = KXRadicalFromZin(zin);
  if (r == 0) return;
  std::string rz = utf8(NthKXRadical(r));
  WjPrintF("a", w, "<wow gloss='press to list characters under this radical' cmd='%s %d %s'/>radical %d %s", "bs", r,
           zi, r, rz.c_str());
  uc radRes[2];
  GetRadResStrokeCountsFromZinVar(zin, 0, 0, radRes);
  if (radRes[0]) {
    WjPrintF("a", w, "; %s has %d radical stroke%s, and %d residual stroke%s", zi, radRes[0],
             radRes[0] == 1 ? "" : "s", radRes[1], radRes[1] == 1 ? "" : "s");
    if (radRes[1] == 0) {
      char db[MV_PATH_BUF];
      if (GetMirvakPath(db, sizeof db, BINPATH) != MV_OK) db[0] = 0;
      WjPrintF("a", w,
               " (it is a <a href='%sradforms.mirvak#%d:' gloss='press to open radforms.mirvak' mode='%d'>form</a> of "
               "the radical)",
               db, r, 1);
    }
  }
  WjAppendStr(w, "\n");
}

/* The kind of a clone for its note. */
static const char *
cloneKind(ZiNum z)
{
  if (z >= 0xE000 && z <= 0xF8FF) return "Mirvak Private-Use Character";
  if (z >= 0x2F00 && z <= 0x2FD5) return "Kangxi Radical";
  if (z >= 0x2E80 && z <= 0x2EF3) return "Radical Supplement";
  if (ZinIsCJKCompat(z)) return "Compatibility Character";
  if (z >= 0x31C0 && z <= 0x31EF) return "CJK Stroke";
  if (z >= 0x2B820 && z <= 0x2CEA1) return "rare variant";
  return ZinIsUnihan(z) ? "Unihan Duplicate" : "non-Unihan Duplicate";
}

static void
appendCloneNote(Wenjian *w, const char *zi, ZiNum zin)
{
  if (zin == 0x56D7) return;
  ZiNum master = zin;
  VarSel var = 0;
  u16 depth = 0;
  if (zin == 0x2F1E) {
    master = 0x56D7;
  } else if (!IsCloneGetMasterZinVar(&master, &var, 1, &depth)) {
    return;
  }
  std::string mz = utf8(master), vz = var ? utf8(0xF0000 + var) : "";
  const char *kind = cloneKind(zin);
  if (zin >= 0x2B820 && zin <= 0x2CEA1) {
    WjPrintF("N", w,
             "Additional information relating to \xE2\x80\x9C%s\xE2\x80\x9D (%s) may be available at the entry for "
             "\xE2\x80\x9C%s\xE2\x80\x9D.",
             zi, kind, mz.c_str());
    return;
  }
  WjPrintF("N", w, "Use of %s [U+%04lX] (%s) is deprecated (for most purposes):", zi, (unsigned long)zin, kind);
  WjPrintF("N", w, "   please consider using %s%s[U+%04lX] instead (which is more %sstandard).", mz.c_str(), vz.c_str(),
           (unsigned long)master,
           "<a href='codes.mirvak#uni' gloss='press for information on Unicode usage recommendations' ></a>");
}

static void
appendWebLinks(Wenjian *w, const char *zi, ZiNum zin)
{
  if (ZinIsPUA(zin)) return;
  if (CiWebLinksHost[0])
    WjPrintF("a", w,
             "<a gloss='press for Mirvak web links' href='https://%s/cgi-bin/mirti.cgi?mirti=U_%04lX'>web links for "
             "\xE2\x80\x98%s\xE2\x80\x99</a>",
             CiWebLinksHost, (unsigned long)zin, zi);
  AppendWebSearchButton(w, zi, CiWebLinksHost[0] ? "; " : "", 0);
  WjAppendStr(w, "\n");
}

void
AppendZiStuff(Wenjian *w, ZiEntryStuff *zes, const char *zi, ZiNum zin)
{
  char order[1024];
  SetupZidianOrder(order, sizeof order);
  size_t strokes = GetStrokeCountFromZinVar(zin, 0);
  ZiNum vars[ZI_MAX_VARIANTS];
  size_t nVars = 0;
  MVBool fullForm = 0;
  std::string top;
  if (zes->zW) {
    top = splitLines(wholeText(zes->zW)).front();
    size_t skip = ZinIsSealGlyph(zin) || top.size() < 5 ? 0 : 5;
    nVars = GetZiVars(top.c_str() + skip, vars, &fullForm);
  }
  for (const char *p = order; *p; p++) {
    switch (*p) {
    case 'z':
      if (zes->zW) {
        size_t skip = ZinIsSealGlyph(zin) || top.size() < 5 ? 0 : 5;
        DictOpt diop;
        CfgGetDictOptions(&diop);
        std::vector<char> rest(top.begin() + (long)skip, top.end());
        rest.push_back(0);
        HideZiTopLineStuff(rest.data(), &diop);
        WjPrintF("N", w, "%s%s", top.substr(0, skip).c_str(), rest.data());
      }
      appendCloneNote(w, zi, zin);
      break;
    case 'a': appendSingleSyllableWords(w, zes, zin, fullForm); break;
    case 'p':
      if (zes->pW) appendCopy(w, zes->pW);
      else if (strokes != 0 && nVars > 0) ZiAppendBigCharacters(w, nVars, vars);
      break;
    case 'e':
      appendCopy(w, zes->eW);
      if (zes->seeSimp && nVars > 1) appendSimpleFormExplanation(w, vars[1]);
      break;
    case 'd':
      if (UUFeatureHooks()->classicCardsOpen())
        WjPrintF("N", w, "<wow cmd='%s %s' %s/>see flashcard record for %s", "study", zi,
                 "gloss='press to see flashcard record'", zi);
      break;
    case 's':
      if (strokes) AppendStrokeOrder(w, zi, (int)strokes);
      break;
    case 'b':
      WjPrintF("N", w,
               "<wow cmd='%s %s' gloss='press to list characters containing this component' />list characters "
               "containing %s as a component",
               "bz", zi, zi);
      break;
    case 'w':
      WjPrintF("N", w,
               "<wow gloss='press to list words containing this character' cmd='%s %s'/>list words containing %s "
               "(most common words first)",
               "zc", zi, zi);
      break;
    case 'i':
      WjPrintF("N", w,
               "<wow gloss='press to list words starting with this character' cmd='%s %s'/>list words starting with "
               "%s (in alphabetical order)",
               "zcstart", zi, zi);
      break;
    case 'n':
      WjPrintF("N", w,
               "<wow gloss='press to list words ending with this character' cmd='%s %s'/>list words ending with %s "
               "(most common words first)",
               "zcend", zi, zi);
      break;
    case 'f':
      WjPrintF("N", w,
               "<wow gloss='press to search files for this character' cmd='%s %s'/>search files for "
               "\xE2\x80\x98%s\xE2\x80\x99",
               "searchfiles", zi, zi);
      WjPrintF("N", w,
               "<wow gloss='press to search dictionaries for this character' cmd='%s %s'/>search dictionaries for "
               "\xE2\x80\x98%s\xE2\x80\x99",
               "searchdicts", zi, zi);
      break;
    case 'k': appendRadicalLine(w, zi, zin); break;
    case 'u':
      if (ZinIsCJK(zin)) AppendUnicodeEtc(w, zin);
      break;
    case 'l': appendWebLinks(w, zi, zin); break;
    case 'r': appendCopy(w, zes->rW); break;
    case 'c': appendCopy(w, zes->cW); break;
    case 'y': appendCopy(w, zes->yW); break;
    default: break; /* 'v': no part of the entry */
    }
  }
  WjAppendHorizontalRule(w);
  WjPrintF("N", w,
           "<wow gloss='press to customize order for Z\xC3\xAC" "di\xC7\x8En entry items' cmd='%s'/>customize order "
           "for Z\xC3\xAC" "di\xC7\x8En entry items",
           "zicu");
}

MVStatus
DoUseZi(Wenjian *w)
{
  const char *arg = w ? UUArg(WjUse(w), 1) : nullptr;
  if (arg == nullptr || *arg == 0) return MV_ERR_PARAM;
  ZiNum zin = ZiNumber(arg);
  if (!ZinIsCJK(zin)) return MV_ERR_PARAM;
  if (FFXlatCompatible(zin) != zin) return DoUseCompat(w);
  std::string zi = utf8(zin);
  UUFull(WjUse(w), MV_SET_TRUE);
  WjSetZidianEntryTitle(w, zi.c_str(), zin);
  Wenjian *wTmp = WjTemp();
  if (wTmp == nullptr) return MV_ERR_MEM_FULL;
  ZiEntryStuff zes = {};
  if (GetZidianEntryWithComps(w, wTmp, zin, &zes) == MV_OK) GatherZiStuff(wTmp, &zes, zin, 0);
  WjFree(wTmp);
  AppendZiStuff(w, &zes, zi.c_str(), zin);
  FreeZiEntryStuff(&zes);
  RememberRecentVocabulary(zi.c_str());
  return MV_OK;
}

/* ---- Lists of characters ---------------------------------------------------------------- */

MVStatus
AppendZinListOneItem(Wenjian *w, ZiNum zin, FILE *file, MVFpos fpos, const DictOpt *diop, int listPoundc,
                     MVBool includeFreq)
{
  std::string zi = utf8(zin);
  std::vector<char> line(ZI_LINE_MAX + 6);
  MVStatus st = fpos >= 0 ? MV_OK : MV_NOT_OK;
  if (st == MV_OK && listPoundc != POUNDC_GLOSS_MODE) {
    Wenjian *rec = WjTemp();
    if (rec == nullptr) return MV_ERR_MEM_FULL;
    st = DictAppendFlatDbRec(rec, file, fpos, nullptr);
    if (st == MV_OK) {
      std::string comps = "\xE3\x80\x87";
      std::vector<std::string> lines = splitLines(wholeText(rec));
      for (size_t k = 1; k < lines.size(); k++)
        if (lines[k].compare(0, 2, "#c") == 0) {
          comps = lines[k].substr(2);
          break;
        }
      WjPrintF("N", w, "%s: %s", zi.c_str(), comps.c_str());
    }
    WjFree(rec);
  } else if (st == MV_OK) {
    st = DictReadRecordLine(file, fpos, line.data() + 5, ZI_LINE_MAX + 1);
    if (st == MV_OK) {
      /* the column comes from the line as stored: hiding a full form's
      ** simple-form mark or its characters must not change its rank */
      std::string col = includeFreq ? freqColumn(zin, line.data() + 5) : "";
      HideZiTopLineStuff(line.data() + 5, diop);
      WjPrintF("N", w, "%s%s", col.c_str(), line.data() + 5);
    }
  }
  if (st != MV_OK) {
    std::string col = includeFreq ? freqColumn(zin, nullptr) : "";
    WjPrintF("N", w, "%s%s%s%s", col.c_str(), zi.c_str(), ZinIsSealGlyph(zin) ? " (Default Shuowen Seal Glyph)" : "",
             ZiNotFoundString());
  }
  return MV_OK;
}

/* The list mode of a character list: the "!" marks of its argument. */
int
SetStrGetListPoundcValue(UUsage *u, const char **ss)
{
  const char *arg = u ? UUArg(u, 1) : nullptr;
  if (ss) *ss = arg;
  if (arg == nullptr) return 0;
  int n = 0;
  while (arg[n] == '!') n++;
  if (ss) *ss = arg + n;
  return n <= 2 ? n : 0;
}

MVStatus
AppendZinList(Wenjian *w, const ZiNum *zinList, size_t nZi)
{
  DictOpt diop;
  CfgGetDictOptions(&diop);
  UUsage *u = WjUse(w);
  const char *rest = nullptr;
  int mode = u ? SetStrGetListPoundcValue(u, &rest) : POUNDC_GLOSS_MODE;
  FILE *f = OpenDatabaseCZYSetLoc(CHOOSE_DICT_ZIDIAN, "rb", u);
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(CHOOSE_DICT_ZIDIAN, u ? UUUDbLoc(u) : nullptr), 'r', u, 0);
  MVStatus st = MV_OK;
  if (f == nullptr || tree == nullptr) st = MV_ERR_OPEN;
  else if (!UsedZidianIsModern(u)) st = MV_NOT_OK;
  for (size_t i = 0; st == MV_OK && i < nZi; i++) {
    MVStatus ist = MV_OK;
    MVFpos pos = ZinIsSealGlyph(zinList[i]) ? -1 : ZiAskModernIndexWithTree(tree, zinList[i], &ist);
    st = AppendZinListOneItem(w, zinList[i], f, pos, &diop, mode,
                              mode == POUNDC_GLOSS_MODE && !ZinIsSealGlyph(zinList[i]));
    if (st == MV_OK && EscapeKeyIsDown()) {
      WjAppendWithNewline(w, "---Broke for ESC");
      break;
    }
  }
  if (tree) MirvakTreeClose(tree);
  if (f) fclose(f);
  return st;
}

MVStatus
GetZidianEntryForDictSearch(Wenjian *w, MirvakDbRecFile *f, int64_t pos, const DictOpt *, char *, size_t, MVBool,
                            MirvakDbRecMetadata *meta)
{
  WjWipe(w);
  return DictAppendFlatDbRec(w, (FILE *)f, pos, meta);
}
