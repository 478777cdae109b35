/*
** ch_eng.cpp: English-Chinese entries.
**
** An English record is a headword band, then bands of the English list
** (ch_band). EnglishBandToDisplayFormat turns it into display text; a
** parent shows its subentries in place, each converted without headword and
** without further subentries, so the pull-in never recurses. The entry
** windows (yh by serial, eng by headword) are built on it; the alphabetical
** list (engabc) is ch_cilist.cpp's. English index keys come in the current
** form (type 3, a collation key, ch_icu) and the old plain form (type 1,
** lower-cased bytes).
** GetMultipleCiOrYinghanLines joins the first lines of several records of
** either dictionary, for glosses.
*/
#include "dict/ch_recent_vocab.h"
#include "dict/ch_eng.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/ch_dbrec.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_zinum.h"
#include "dict/ch_feathook.h"
#include "dict/ch_band.h"
#include "dict/ch_cband.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_icu.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_xdic.h"
#include "text/ch_w.h"

#define HW_MAX 80          /* characters of a headword */
#define HW_BUF_SIZE (HW_MAX * 4 + 1)
#define SER_MAX 20
#define LINE_SIZE 3000
#define ENG_WORD_MAX 60    /* bytes of a word the index is asked for */

namespace {

/* The entry with that serial in the usage's location: its record position,
** or -1. */
int64_t
findSerial(const char *ser, UUsage *u)
{
  unsigned char key[32];
  size_t keyLen = ser && strlen(ser) <= SER_MAX ? MakeSerialNumberKey(key, sizeof key, ser) : 0;
  if (keyLen == 0) return -1;
  MVStatus st = MV_OK;
  int64_t item = CZYFindKeyInTree(key, (MVTreeKeyLen)keyLen, CHOOSE_DICT_YINGHAN, u, &st);
  return st == MV_OK ? item : -1;
}

struct EngConv {
  Wenjian *wD;
  WjPos startPos;
  DiamondCircle dc;
  int dfCount = 0;
  bool autoSeen = false;
  void sepBlank()
  {
    if (!dc.didCircle) WjAppendStr(wD, " ");
  }
};

void
appendSub(EngConv &c, BandToken *b, BandOptionFlags flags, const DictOpt *diop, const char *hw)
{
  Wenjian *wD = c.wD;
  WjAppendStr(wD, " || ");
  if (b->type == B_SUBOF) WjAppendStr(wD, "(Subentry of:) ");
  std::string text(strlen(b->content) * 2 + 16, '\0');
  memcpy(&text[0], b->content, strlen(b->content) + 1);
  char *ser = ChopNumBrackets(&text[0], wD, UU_YINGHAN);
  std::string serial = ser ? ser : "";
  RaiseHomophoneNumber(&text[0], text.size());
  BandToken t = *b;
  t.content = &text[0];
  if (diop->replaceTilde) ReplaceTilde(wD, &t, hw);
  else WjAppendStr(wD, text.c_str());
  if (serial.empty() || (b->type == B_SUBOF && (flags & BOF_NO_PARENT))) return;
  int64_t item = findSerial(serial.c_str(), WjUse(wD));
  if (item < 0) return;
  FILE *f = OpenDatabaseCZYSetLoc(CHOOSE_DICT_YINGHAN, "rb", WjUse(wD));
  if (f == nullptr) return;
  Wenjian *wB = WjTemp();
  MirvakDbRecMetadata md = {};
  if (wB && DictAppendFlatDbRec(wB, f, item, &md) == MV_OK) {
    DictOpt now;
    CfgGetDictOptions(&now);
    BandOptionFlags sub = 0x10C00 | ((md.dbAttr & DBATTR_ARCHIVE) ? BOF_CHANGED_MARK : 0);
    EnglishBandToDisplayFormat(wB, wD, nullptr, 0, nullptr, 0, sub, &now);
  }
  if (wB) WjFree(wB);
  fclose(f);
}

/* A definition with full forms: a bracketed "simple|full" pair names the
** word's full form itself, which is shown as it stands (once); the rest of
** the text is converted to full forms piece by piece. */
void
AppendDefinitionFullForms(Wenjian *wD, BandToken *b)
{
  const char *t = b->content;
  std::string piece;
  auto flush = [&]() {
    if (piece.empty()) return;
    BandToken part = *b;
    part.content = &piece[0];
    DictAppendFullForms(wD, &part, nullptr);
    piece.clear();
  };
  while (*t) {
    const char *open = strchr(t, '[');
    const char *close = open ? strchr(open, ']') : nullptr;
    const char *bar = close ? (const char *)memchr(open, '|', (size_t)(close - open)) : nullptr;
    if (bar == nullptr) {
      piece += open && close ? std::string(t, close + 1) : std::string(t);
      t = open && close ? close + 1 : t + strlen(t);
      continue;
    }
    piece.append(t, open);
    flush();
    WjAppendStr(wD, std::string(bar + 1, close).c_str());
    t = close + 1;
  }
  flush();
}

/* One band; false when the walk ends. */
bool
appendEngBand(EngConv &c, BandToken *b, BandOptionFlags flags, const DictOpt *diop, const char *hw, char firstLetter,
              char *getSer, size_t serSize, bool &serSeen)
{
  Wenjian *wD = c.wD;
  const char *t = b->content;
  switch (b->type) {
  case B_DF: {
    if (diop->hideGloss || (diop->hidePinyin && diop->hideHanzi)) break;
    if (++c.dfCount > 1 && (c.autoSeen || !(flags & BOF_MODERN))) WjAppendStr(wD, ";");
    c.sepBlank();
    if (strstr(t, " [") != nullptr) {
      if (diop->hideHanzi) {
        AppendBracketPart(wD, t, 0);
      } else if (diop->hidePinyin) {
        /* the characters inside the brackets, "; " between them */
        std::string out;
        int depth = 0;
        for (const char *p = t; *p; p++) {
          if (*p == '[') depth++;
          else if (*p == ']') depth = depth > 0 ? depth - 1 : 0;
          else if (depth > 0) out += *p == ';' ? std::string("; ") : std::string(1, *p);
        }
        WjAppendStr(wD, out.c_str());
      } else if (diop->preferSimple) {
        AppendWithoutBrackets(wD, t);
      } else {
        AppendDefinitionFullForms(wD, b);
      }
    } else if (!diop->preferSimple) {
      const char *blank = strchr(t, ' ');
      std::string first = blank ? std::string(t, blank) : std::string(t);
      std::vector<ZiNum> z;
      for (const char *p = first.c_str(); *p && z.size() < HW_MAX;) z.push_back(ZiNumberAdvance(&p));
      size_t n = SwapCharBandJiantiFanti(z.data(), z.size());
      std::string swapped;
      char mb[8];
      for (size_t i = 0; i < n; i++) {
        int k = ZinToMBC(z[i], mb);
        if (k > 0) swapped.append(mb, (size_t)k);
      }
      WjAppendStr(wD, swapped.c_str());
      if (blank) WjAppendStr(wD, blank);
    } else {
      WjAppendStr(wD, t);
    }
    break;
  }
  case B_EN:
    if (c.dfCount > 0 && c.autoSeen) WjAppendStr(wD, ";"), c.dfCount = 0;
    c.sepBlank();
    WjAppendStr(wD, "\xE3\x80\x88");
    WjPrintF("a", wD,
             "<wow value='%s' gloss='click for an explanation of this environment abbreviation' "
             "help='abbrev.mirvak#%s'/>",
             t, t);
    WjAppendStr(wD, "\xE3\x80\x89");
    break;
  case B_EX:
    WjAppendStr(wD, " | ");
    if (diop->replaceTilde) ReplaceTilde(wD, b, hw);
    else WjAppendStr(wD, t);
    break;
  case B_PS:
    if (c.autoSeen) WjAppendStr(wD, "\xE2\x88\xBE");
    if (!WjEndsInZin(wD, ' ') && !WjEndsInZin(wD, 0x25C6)) WjAppendStr(wD, " ");
    WjPrintF("a", wD, "<wow value='%s' band='%s' dict='ec'/>", t, b->name);
    c.dfCount = 0;
    break;
  case B_PSX:
    if (c.dfCount > 0 && c.autoSeen) WjAppendStr(wD, ";");
    WjAppendStr(wD, " (");
    WjAppendStr(wD, t);
    WjAppendStr(wD, ")");
    c.dfCount = 0;
    break;
  case B_REM: case B_REF: case B_CLASS: break;
  case B_SEE: case B_SEEALSO: AppendSeeBand(wD, diop, c.startPos, b, flags); break;
  case B_SER:
    if ((flags & BOF_MODERN) && !serSeen && getSer) CopyCutAtCharacter(getSer, serSize, t);
    serSeen = true;
    break;
  case B_TRAN:
    if (diop->hideGloss || diop->hidePinyin) break;
    c.sepBlank();
    if (diop->hideToneChange) RemoveToneChangeNotation(b->content, b->bufSize - (u32)(b->content - b->buf));
    WjAppendStr(wD, b->content);
    break;
  case B_AUTO: c.autoSeen = true; break;
  case B_CAP:
    WjAppendStr(wD, " -- [capitalized: ");
    if (firstLetter >= 'a' && firstLetter <= 'z') WjAppendZin(wD, (ZiNum)(firstLetter - 0x20));
    else if (firstLetter) WjAppendZin(wD, (ZiNum)(uc)firstLetter);
    WjAppendStr(wD, "\xE2\x88\xBC]");
    break;
  case B_SPAN:
    if (!(flags & BOF_LIST)) WjPrintF("a", wD, "-- Spanish: \n%s", t);
    break;
  case B_GR: AppendGradeNotation(wD, t, 1); break;
  case B_IPA:
    if (diop->hideIpa || strcmp(t, "*") == 0) break;
    WjPrintF("a", wD, " [%s]", t);
    break;
  case B_INFL: {
    c.sepBlank();
    std::string s = t;
    size_t br = s.find('[');
    if (br != std::string::npos) {
      s.erase(br);
      while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    WjAppendStr(wD, s.c_str());
    break;
  }
  case B_HZ:
    if (diop->hideHanzi) break;
    c.sepBlank();
    if (diop->preferSimple) WjAppendStr(wD, t);
    else DictAppendFullForms(wD, b, nullptr);
    break;
  case B_SUB: case B_SUBOF:
    if (flags & (BOF_NO_HEADWORD | BOF_NO_SUB)) return false;
    appendSub(c, b, flags, diop, hw);
    break;
  default:
    c.sepBlank();
    WjAppendStr(wD, t);
    break;
  }
  return true;
}

} // namespace

MVStatus
EnglishBandToDisplayFormat(Wenjian *wB, Wenjian *wD, char *getHW, size_t hwSize, char *getSer, size_t serSize,
                           BandOptionFlags flags, const DictOpt *diop)
{
  if (wB == nullptr || wD == nullptr || diop == nullptr) return MV_ERR_PARAM;
  char hwLocal[HW_BUF_SIZE], line[LINE_SIZE];
  if (getHW == nullptr) getHW = hwLocal, hwSize = sizeof hwLocal;
  if (getSer && serSize) getSer[0] = 0;
  getHW[0] = 0;
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  b.dict = ENG_BANDS;
  WjSetPos(wD, WjNBytes(wD));
  if ((flags & BOF_SERIAL_BUTTON) && (flags & BOF_MODERN)) {
    if (FindEntryBand(wB, &b, ENG_BANDS, B_SER, 1) != MV_OK) return MV_NOT_OK;
    char attr[120];
    if (MakeCmdAttribute(attr, sizeof attr, "cmd", UUCommandName(UU_YINGHAN), b.content, 0, nullptr) == MV_OK) {
      WjPrintF("a", wD, "<wow %s%s />", attr, (flags & BOF_SHAPE6) ? " shape='6'" : "");
      if (flags & BOF_SHOW_SERIAL) WjPrintF("a", wD, "%s ", b.content);
    }
  }
  EngConv c;
  c.wD = wD;
  c.startPos = WjNBytes(wD);
  c.dc = {};
  WjGoToTop(wB);
  WjReadChompLineAndMove(wB, line, sizeof line);
  b.dict = ENG_BANDS;
  if (ParseHeadwordBand(&b) != MV_OK) return MV_NOT_OK;
  char hw[HW_BUF_SIZE * 2];
  CopyCutAtCharacter(hw, HW_BUF_SIZE, b.content);
  const char *bare = hw;
  GetHomophoneNumber(&bare);
  char firstLetter = *bare;
  std::string plainHw = bare;
  RaiseHomophoneNumber(hw, sizeof hw);
  if (!(flags & BOF_NO_HEADWORD)) WjAppendStr(wD, hw);
  CopyCutAtCharacter(getHW, hwSize, hw);

  bool serSeen = false;
  while (WjReadChompLineAndMove(wB, line, sizeof line) > 0) {
    if (line[0] == 0) continue;
    if (ReallyParseBand(&b, ENG_BANDS, 1, 1) != MV_OK) break;
    if (b.type == B_HORIZ) {
      if (!(flags & BOF_LIST)) CopyBelowHorizontalRule(wD, wB, &b);
      break;
    }
    AbridgeOrUnabridgeBand(&b, diop->hideRareInfo);
    if (b.content == nullptr || *b.content == 0) continue;
    ProcessBandDiamondsAndCircles(&c.dc, &b, wD, c.startPos);
    if (!appendEngBand(c, &b, flags, diop, plainHw.c_str(), firstLetter, getSer, serSize, serSeen)) break;
  }
  if (!(flags & BOF_NO_HEADWORD)) WjAppendStr(wD, "\n");
  if (flags & BOF_CHANGED_MARK) {
    WjSetPos(wD, c.startPos);
    WjInsertNewChangedEntryNotation(wD);
    WjSetPos(wD, WjNBytes(wD));
  }
  return MV_OK;
}

/* ---- Lines ------------------------------------------------------------------- */

MVStatus
EngReadOneLineToWenjian(FILE *file, MVFpos fpos, Wenjian *wD, BandOptionFlags flags, const DictOpt *diop)
{
  Wenjian *wB = WjTemp();
  if (wB == nullptr) return MV_ERR_MEM_FULL;
  MirvakDbRecMetadata md = {};
  MVStatus st = DictAppendFlatDbRec(wB, file, fpos, &md);
  if (st == MV_OK) {
    flags |= BOF_LIST | ((md.dbAttr & DBATTR_ARCHIVE) ? BOF_CHANGED_MARK : 0);
    EnglishBandToDisplayFormat(wB, wD, nullptr, 0, nullptr, 0, flags, diop);
  }
  WjFree(wB);
  return st;
}

MVStatus
EngReadOneLineToBuffer(FILE *file, MVFpos fpos, char *buf, size_t bufSize, BandOptionFlags flags, const DictOpt *diop)
{
  DictLineFn intoWenjian = [](Wenjian *w, FILE *f, MVFpos at, u32 fl, const DictOpt *d) {
    return EngReadOneLineToWenjian(f, at, w, fl, d);
  };
  return DictReadFirstLineIntoBuffer(intoWenjian, file, fpos, buf, bufSize, flags, diop);
}

MVStatus
GetEnglishLineBySerialIntoWenjian(Wenjian *w, const char *serialNumber, BandOptionFlags flags, const DictOpt *diop)
{
  int64_t item = findSerial(serialNumber, nullptr);
  if (item < 0) return MV_NOT_OK;
  FILE *f = OpenDatabaseCZY(CHOOSE_DICT_YINGHAN, "rb");
  if (f == nullptr) return MV_ERR_FNF;
  MVStatus st = EngReadOneLineToWenjian(f, item, w, flags, diop);
  fclose(f);
  return st;
}

MVStatus
EngAppendList(Wenjian *w, const MirvakItem *itemArray, size_t nItems)
{
  DictOpt diop;
  CfgGetDictOptions(&diop);
  BandOptionFlags flags = UUNumber(w) == UU_ENGABC ? 0x5420 : 0x4420;
  FILE *f = OpenDatabaseCZYSetLoc(CHOOSE_DICT_YINGHAN, "rb", WjUse(w));
  if (f == nullptr) return MV_ERR_FNF;
  Wenjian *wB = WjTemp();
  if (wB == nullptr) {
    fclose(f);
    return MV_ERR_MEM_FULL;
  }
  for (size_t i = 0; i < nItems; i++) {
    WjWipe(wB);
    MirvakDbRecMetadata md = {};
    MVStatus st = DictAppendFlatDbRec(wB, f, itemArray[i], &md);
    if (st != MV_OK) {
      char msg[200];
      snprintf(msg, sizeof msg, "EngAppendList (%s)", MVStatusMessage(st));
      SorryDatabaseFileError(msg);
      break;
    }
    if (diop.hideSubentries && EntryIsSubentry(wB)) continue;
    EnglishBandToDisplayFormat(wB, w, nullptr, 0, nullptr, 0,
                               flags | ((md.dbAttr & DBATTR_ARCHIVE) ? BOF_CHANGED_MARK : 0), &diop);
  }
  WjFree(wB);
  fclose(f);
  return MV_OK;
}

MVBool
EntryIsSubentry(Wenjian *w)
{
  char line[LINE_SIZE];
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  return FindEntryBand(w, &b, ENG_BANDS, B_SUBOF, 1) == MV_OK;
}

/* ---- Keys -------------------------------------------------------------------- */

size_t
MakeYinghanKey(const char *word, size_t wordLen, unsigned char *buf, size_t bufSize, MVBool modern)
{
  if (word == nullptr || buf == nullptr || bufSize < 3) return 0;
  if (modern) {
    std::string w(word, wordLen);
    const char *p = w.c_str();
    int hom = GetHomophoneNumber(&p);
    return MakeZOZEnglishKeyWithPrefix(p, strlen(p), hom, buf, bufSize);
  }
  size_t n = 1;
  buf[0] = 1;
  for (size_t i = 0; i < wordLen && n + 1 < bufSize; i++) {
    signed char ch = (signed char)word[i];
    if (ch <= 32) break;
    buf[n++] = (unsigned char)(ch >= 'A' && ch <= 'Z' ? ch + 0x20 : ch);
  }
  buf[n] = 0;
  return n > 1 ? n : 0;
}

size_t
ShortenYinghanKey(unsigned char *key, size_t len, MVBool modern)
{
  if (key == nullptr) return 0;
  if (modern) {
    const unsigned char *one = len > 1 ? (const unsigned char *)memchr(key + 1, 1, len - 1) : nullptr;
    return one ? (size_t)(one - key) : len;
  }
  const unsigned char *dot = len > 1 ? (const unsigned char *)memchr(key + 1, '.', len - 1) : nullptr;
  if (dot == nullptr) return len;
  size_t at = (size_t)(dot - key), replaced = len - at;
  size_t stops = replaced - 1 < 4 ? replaced - 1 : 4;
  memset(key + at, '.', stops);
  key[at + stops] = 0;
  return strlen((const char *)key + 1) + 1;
}

VocabStatus
EngAsk(const char *word, size_t len, MirvakItem *itemP, MVBool modern, UUsage *u)
{
  *itemP = (MirvakItem)-1;
  if (word == nullptr || len > ENG_WORD_MAX) return vocabStatusNo;
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(CHOOSE_DICT_YINGHAN, u ? UUUDbLoc(u) : nullptr), 'r', u, 0);
  if (tree == nullptr) return vocabStatusNo;
  unsigned char key[ENG_WORD_MAX + 1 + 512];
  size_t n;
  if (modern) {
    n = MakeYinghanKey(word, len, key, sizeof key, 1);
    if (word[0] != '#') n = ShortenYinghanKey(key, n, 1);
  } else {
    n = MakeYinghanKey(word, len, key, sizeof key, 0);
  }
  VocabStatus result = vocabStatusNo;
  if (n >= 2) {
    MirvakItem item;
    MVTreeStatus ts = MirvakTreeFind(tree, key, (MVTreeKeyLen)n, &item);
    unsigned char found[MV_TREE_MAX_KEY + 1];
    if (ts == MV_TREE_FOUND) {
      *itemP = item;
      result = vocabStatusFound;
    } else if (ts == MV_TREE_NOT_FOUND && TreeKeyLength(tree) > n &&
               MirvakTreeKey(tree, found, sizeof found) == MV_TREE_DONE && memcmp(found, key, n) == 0) {
      /* the exact headword sits past its collation key's first level */
      *itemP = item;
      result = modern && found[n] == 1 ? vocabStatusFound : vocabStatusSuperstring;
    } else if (ts == MV_TREE_ERROR) {
      SorryMirvakTree(tree, "engdai", 0);
    }
  }
  MirvakTreeClose(tree);
  return result;
}

MVFpos
EnglishAskIndex(const char *word, size_t len, MVBool modern, UUsage *u)
{
  MirvakItem item;
  if (len > ENG_WORD_MAX) return -1;
  return EngAsk(word, len, &item, modern, u) == vocabStatusFound ? (MVFpos)item : -1;
}

/* ---- Windows --------------------------------------------------------------------- */

MVBool
IsAsciiPinyin(const char *word)
{
  MirvakItem item;
  if (word == nullptr || *word == 0 || !AllAscii(word, strlen(word))) return 0;
  return GetCiFromPy(word, &item, 1, 0, nullptr) > 0;
}

static void
yinghanAddButtons(Wenjian *w, const char *word)
{
  const char *p = word;
  GetHomophoneNumber(&p);
  std::string s = p;
  for (char &ch : s)
    if (ch == '"') ch = '\'';
  std::string adj = s;
  if (adj.size() > ENG_WORD_MAX) {
    size_t n = 59;
    while (n > 0 && ((uc)adj[n] & 0xC0) == 0x80) n--;
    adj.resize(n);
  }
  WjMakeSureEndsInNewline(w);
  WjAppendStr(w, "\t");
  if (AppendCmdButton(w, UU_ENGABC, adj.c_str(), nullptr,
                      "gloss='press to look-up alphabetically adjacent English words'",
                      "list alphabetically adjacent English words"))
    WjAppendStr(w, "\n");
  if (IsAsciiPinyin(s.c_str())) {
    std::string label = "treat \xE2\x80\x98" + s + "\xE2\x80\x99 as P\xC4\xABny\xC4\xABn for C\xC3\xAD" "di\xC7\x8En look-up";
    WjAppendStr(w, "\t");
    if (AppendCmdButton(w, UU_TYCI, s.c_str(), nullptr, "gloss='press for P\xC4\xABny\xC4\xABn look-up'", label.c_str()))
      WjAppendStr(w, "\n");
  }
  std::string files = "search files for \xE2\x80\x98" + s + "\xE2\x80\x99";
  std::string dicts = "search dictionaries for \xE2\x80\x98" + s + "\xE2\x80\x99";
  WjAppendStr(w, "\t");
  if (AppendCmdButton(w, UU_SEARCH_FILES, s.c_str(), nullptr, "gloss='press to search files'", files.c_str())) {
    WjAppendStr(w, "\t");
    AppendCmdButton(w, UU_SEARCH_DICTS, s.c_str(), nullptr, "gloss='press to search dictionaries'", dicts.c_str());
  }
  WjMakeSureEndsInNewline(w);
  AppendWebSearchButton(w, s.c_str(), "\t", 0);
  WjMakeSureEndsInNewline(w);
  AppendCopyButton(w, s.c_str(), "\t", 0);
  WjMakeSureEndsInNewline(w);
  AppendAbbreviationsHelpButton(w, s.c_str(), "\t", 0);
  WjMakeSureEndsInNewline(w);
}

/* Shows the entry at fpos (UseEnglishFilePos). */
static MVStatus
useEnglishFilePos(Wenjian *w, MVFpos fpos, bool buttons)
{
  static MVBool stopSer, stopHw;
  UUsage *u = WjUse(w);
  UUFull(u, MV_SET_TRUE);
  MirvakDbRecMetadata md = {};
  Wenjian *wB = DictReadRecordForUsage(CHOOSE_DICT_YINGHAN, u, fpos, &md);
  if (wB == nullptr) return MV_NOT_OK;
  char hw[HW_BUF_SIZE], ser[SER_MAX + 1];
  DictOpt diop;
  CfgGetDictOptions(&diop);
  MVStatus st = EnglishBandToDisplayFormat(wB, w, hw, sizeof hw, ser, sizeof ser,
                                           BOF_MODERN | ((md.dbAttr & DBATTR_ARCHIVE) ? BOF_CHANGED_MARK : 0), &diop);
  WjFree(wB);
  if (st != MV_OK) return MV_NOT_OK;
  if (!ser[0]) ReallySorryGenericWarning("UseEnglishFilePos: ser?", &stopSer);
  if (!hw[0]) ReallySorryGenericWarning("UseEnglishFilePos: headword?", &stopHw);
  if (!ser[0] || !hw[0]) return MV_NOT_OK;
  unsigned char key[32];
  size_t keyLen = MakeSerialNumberKey(key, sizeof key, ser);
  if (keyLen == 0) return MV_NOT_OK;
  DictSetUsageKey(u, key, keyLen);
  WjSetTitle(w, hw);
  if (buttons) yinghanAddButtons(w, hw);
  RememberRecentVocabulary(hw);
  UUSetFilePos(u, fpos);
  return MV_OK;
}

MVStatus
EngShowBySerial(Wenjian *w, const char *serial)
{
  if (serial == nullptr || *serial == 0) return MV_NOT_OK;
  UUFull(WjUse(w), MV_SET_TRUE);
  UUChangeNum(w, UU_ENG);
  int64_t item = findSerial(serial, WjUse(w));
  return item >= 0 ? useEnglishFilePos(w, item, true) : MV_NOT_OK;
}

MVStatus
DoUseYinghan(Wenjian *w)
{
  return EngShowBySerial(w, UUArg(WjUse(w), 1));
}

/* Offers the entry at item under the line saying the word might be related. */
static void
offerEntry(Wenjian *w, const char *word, MirvakItem item)
{
  WjPrintF("N", w, "\xE2\x80\x98%s\xE2\x80\x99 might be related to:", word);
  WjPos at = WjNBytes(w);
  Wenjian *tmp = WjTemp();
  if (tmp == nullptr) return;
  WjSetUse(tmp, WjUse(w));
  char ser[SER_MAX + 1] = "";
  FILE *f = OpenDatabaseCZYSetLoc(CHOOSE_DICT_YINGHAN, "rb", WjUse(w));
  Wenjian *wB = WjTemp();
  if (f && wB && DictAppendFlatDbRec(wB, f, item, nullptr) == MV_OK) {
    DictOpt diop;
    CfgGetDictOptions(&diop);
    EnglishBandToDisplayFormat(wB, w, nullptr, 0, ser, sizeof ser, BOF_MODERN, &diop);
  }
  if (wB) WjFree(wB);
  if (f) fclose(f);
  WjSetUse(tmp, nullptr);
  WjFree(tmp);
  char attr[64];
  if (ser[0] && MakeCmdAttribute(attr, sizeof attr, "cmd", UUCommandName(UU_YINGHAN), ser, 0, nullptr) == MV_OK) {
    WjSetPos(w, at);
    WjPrintF("i", w, "<wow %s/>", attr);
    WjSetPos(w, WjNBytes(w));
  }
  UUSetKeyLength(WjUse(w), 0);
}

MVStatus
EngShowWord(Wenjian *w, const char *word)
{
  if (word == nullptr || *word == 0 || strspn(word, "0123456789") == strlen(word)) return MV_ERR_PARAM;
  UUsage *u = WjUse(w);
  UUFull(u, MV_SET_TRUE);
  WjSetTitle(w, word);
  MirvakItem items[100];
  size_t n = GetListOfMatchingYinghan(word, items, 100, u);
  if (n == 1) return useEnglishFilePos(w, items[0], true);
  if (n > 1) {
    EngAppendList(w, items, n);
    UUChangeNum(w, UU_ENG_HOMOGRAPHS);
    SummarizeList(w);
    RememberRecentVocabulary(word);
    return MV_OK;
  }
  size_t len = strlen(word);
  MirvakItem item = (MirvakItem)-1;
  VocabStatus vs = len <= ENG_WORD_MAX ? EngAsk(word, len, &item, 1, u) : vocabStatusNo;
  if (vs != vocabStatusFound) {
    WjPrintF("N", w, "\xE2\x80\x98%s\xE2\x80\x99%s", word, " \xE2\x80\x94 not found");
    if (vs == vocabStatusNo) {
      /* ever shorter starts of the word, cut on character boundaries, until
      ** one is a headword */
      std::string s = word;
      auto cutTo = [&s](size_t n) {
        while (n > 0 && n < s.size() && ((uc)s[n] & 0xC0) == 0x80) n--;
        s.resize(n);
      };
      if (s.size() > 59) cutTo(59);
      while (s.size() >= 2) {
        MirvakItem exact[1];
        if (GetListOfMatchingYinghan(s.c_str(), exact, 1, u) == 1) {
          item = exact[0];
          vs = vocabStatusSuperstring;
          break;
        }
        cutTo(s.size() - 1);
      }
    }
    if (vs == vocabStatusSuperstring) UUChangeNum(w, UU_ENG_HOMOGRAPHS);
  }
  if (item != (MirvakItem)-1) offerEntry(w, word, item);
  else if (WjNBytes(w) == 0) WjAppendStr(w, "Zero entries\n");
  yinghanAddButtons(w, word);
  return MV_OK;
}

MVStatus
DoUseEnglish(Wenjian *w)
{
  return EngShowWord(w, UUArg(WjUse(w), 1));
}

/* The menu's English Words Alphabetically: the starting letters, then the
** list from them. */
void
DoListEnglishAlphabetically(void)
{
  UUDoComDialogDef(UU_ENGABC, "English by ZOZ, starting with letter(s):", "a");
}

double
EngABCScrollbarPosition(Wenjian *w)
{
  UUsage *u = WjUse(w);
  unsigned char *k = UUKey(u);
  MVTreeKeyLen n = UUKeyLength(u);
  if (k == nullptr || n < 2) return 0;
  if (CurrentYinghanIsModern()) return ICUCollationScrollbarPosition(k, n);
  return k[1] >= 'a' && k[1] <= 'z' ? (k[1] - 'a') / 26.0 : 0;
}

MVStatus
GetYinghanEntryForDictSearch(Wenjian *w, MirvakDbRecFile *f, int64_t pos, const DictOpt *opt, char *serial,
                             size_t serialSize, MVBool convertToDisplayFormat, MirvakDbRecMetadata *meta)
{
  FILE *file = (FILE *)f;
  WjWipe(w);
  if (convertToDisplayFormat) {
    Wenjian *wB = WjTemp();
    if (wB == nullptr) return MV_ERR_MEM_FULL;
    MirvakDbRecMetadata md = {};
    MVStatus st = DictAppendFlatDbRec(wB, file, pos, &md);
    if (meta) *meta = md;
    if (st == MV_OK)
      st = EnglishBandToDisplayFormat(wB, w, nullptr, 0, serial, serialSize,
                                      (CurrentYinghanIsModern() ? 0x3400 : 0x3000) |
                                          ((md.dbAttr & DBATTR_ARCHIVE) ? BOF_CHANGED_MARK : 0),
                                      opt);
    WjFree(wB);
    return st;
  }
  MVStatus st = DictAppendFlatDbRec(w, file, pos, meta);
  if (st == MV_OK) CopyEntrySerial(w, ENG_BANDS, serial, serialSize);
  return st;
}

/* ---- Glosses of several words ------------------------------------------- */

void
GetMultipleCiOrYinghanLines(ChooseDictCZY czy, const MirvakItem *itemArray, size_t count, char *buf,
                            size_t bufSize, u32 flags)
{
  if (buf == nullptr || bufSize == 0) return;
  buf[0] = 0;
  if (czy != CHOOSE_DICT_CIDIAN && czy != CHOOSE_DICT_YINGHAN) return;
  FILE *f = OpenDatabaseCZY(czy, "rb");
  if (f == nullptr) return;
  DictOpt diop;
  CfgGetDictOptions(&diop);
  size_t len = 0;
  for (size_t i = 0; i < count; i++) {
    if (i > 0) {
      const char *sep = " \u25A1";
      size_t n = strlen(sep);
      if (len + n >= bufSize) break;
      memcpy(buf + len, sep, n + 1);
      len += n;
    }
    /* a line that cannot be read leaves its separator: the reader of the
    ** gloss sees that one word had none */
    MVStatus st = czy == CHOOSE_DICT_YINGHAN ? EngReadOneLineToBuffer(f, itemArray[i], buf + len, bufSize - len, flags, &diop)
                                             : GetCiSingleLine(f, itemArray[i], buf + len, bufSize - len, flags, &diop);
    if (st != MV_OK)
      buf[len] = 0;
    len += strlen(buf + len);
    if (bufSize - len <= 20) break;
  }
  fclose(f);
}
