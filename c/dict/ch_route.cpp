/*
** ch_route.cpp: look-up routing and the rebuilding of windows.
**
** Routing takes a piece of text the user typed, pointed at or pressed and
** decides what it is (a character, a word, pinyin, English, a Bible
** reference, a bopomofo or kana letter, a compatibility character); it then
** opens the window of that usage through ch_uses.cpp. Rebuilding remakes a
** window from what its usage remembers, keeping the reader's selection and
** scroll position; after an option changes RedoDictionaryWindows rebuilds
** every dictionary window. A few small openers live here too.
*/
#include "dict/ch_abbrev.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_lb.h"
#include "dict/ch_xdic.h"
#include "dict/ch_topless.h"
#include "dict/ch_uses.h"
#include "dict/ch_feathook.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tag.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_bible.h"
#include "dict/ch_cilist.h"
#include "dict/ch_pin.h"
#include "dict/ch_zilist.h"
#include "draw/ch_big.h"
#include "shell/ch_event.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_cfgdoc.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_la.h"
#include "text/ch_link.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <string>

#define LOOKUP_TEXT_MAX 1024   /* bytes of the routing work buffer, terminator included */
#define REBUILD_ARG_MAX 61     /* bytes of a rebuilt command's argument, terminator included */
#define GLOSS_LINE_MAX 3000

static MVBool IsZeroWidthSpace(ZiNum z) { return z == 0x200B || z == 0xFEFF; }

/* Cleans the look-up text into buf: cut at the triangle button's text,
** markup tags removed (an unclosed "<" ends the text), variant marks removed. */
static void
CleanLookupText(char *buf, size_t bufSize, const char *text)
{
  std::string s(text);
  const char *tri = TriangleButtonString();
  size_t cut = tri && tri[0] ? s.find(tri) : std::string::npos;
  if (cut != std::string::npos) s.resize(cut);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      size_t close = s.find('>', i);
      if (close == std::string::npos) break;
      i = close + 1;
      continue;
    }
    int len = 0;
    ZiNum z = ZiNumberLen(s.c_str() + i, &len);
    if (len <= 0) break;
    if (!(z >= 0xF0000 && z <= 0xFFFFD)) out.append(s, i, (size_t)len);
    i += (size_t)len;
  }
  UUCopyWhole(buf, bufSize, out.data(), out.size());
}

static MVBool
AllDigits(const char *s)
{
  for (; *s; s++)
    if (*s < '0' || *s > '9') return 0;
  return 1;
}

static MVBool IsLatinLetter(ZiNum z) { return (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z'); }

/* The usage that the first character of buf calls for; UU_BLANK for none.
** *existing is set when a window already showing the character was raised. */
static UUsageNum
ClassifyByFirstCharacter(const char *buf, MVBool triangle, MVBool shift, MVBool *raised)
{
  const char *p = buf;
  ZiNum z = ZiNumberAdvance(&p);
  if (z < 0x80) {
    if (triangle) return UU_ENG;
    MVBool sawCJK = 0;
    for (const char *q = buf; *q;) {
      ZiNum c = ZiNumberAdvance(&q);
      if (ZinIsCJK(c))
        sawCJK = 1;
      else if (!(c == 0x2026 || c == ',' || IsLatinLetter(c)))
        return UU_ENG;
    }
    return sawCJK ? UU_TXCI : UU_ENG;
  }
  if ((z >= 0x4DC0 && z <= 0x4DFF) || (z >= 0xF000 && z <= 0xF03F) || (z >= 0x2630 && z <= 0x2637) ||
      (z >= 0x268A && z <= 0x268F) || (z >= 0x1D300 && z <= 0x1D356))
    return UU_BLANK; /* symbols of the classics: nothing to show */
  if (ZinIsCJK(z)) {
    const char *q = p;
    while (*q && ZinIsWhiteSpace(ZiNumber(q))) ZiNumberAdvance(&q);
    ZiNum next = ZiNumber(q);
    if (ZinIsCJK(next) || (!triangle && (next == 0x2026 || next == ',' || IsLatinLetter(next)))) return UU_TXCI;
    if (!shift) {
      for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v)) {
        Wenjian *w = VVWenjian(v);
        UUsage *u = UUOfWenjian(w);
        if (u && u->num == UU_ZI && !WjEditingIsEnabled(w, MV_ASK) && u->keyLen > 0 && GetZinFromZiKey(u->key) == z) {
          VVSetCurrent(v);
          MaximizeSubWindow(v);
          *raised = 1;
          return UU_BLANK;
        }
      }
    }
    return UU_ZI;
  }
  if (z >= 0x3105 && z <= 0x312D) return *p == 0 ? UU_BOPOMOFO : UU_BLANK;
  if (z >= 0x3040 && z <= 0x30FF) return *p == 0 ? UU_KANA : UU_BLANK;
  if (FFXlatCompatible(z) != z) return UU_COMPAT;
  return CharacterOkayForEnglishOrPinyin(z) ? UU_ENG : UU_BLANK;
}

/* Pinyin written in letters and tone digits ("zhong1guo2"): English words
** carry no digits, so such a text is pinyin whenever it is all syllables. */
static MVBool
IsPinyinWithToneDigits(const char *buf, size_t n)
{
  MVBool digit = 0;
  for (size_t i = 0; i < n; i++) {
    if ((uc)buf[i] & 0x80) return 0;
    if (buf[i] >= '0' && buf[i] <= '5') digit = 1;
  }
  return digit && AllPinyin(buf, n);
}

/* Pinyin written in letters without tones ("zhongguo") is pinyin unless the
** English-Chinese dictionary has it as a headword ("hang", "men", "change"
** stay English, as routing has always taken bare letters); with no English
** dictionary to ask, the letters stay English too. */
static MVBool
IsTonelessPinyinNotEnglish(const char *buf, size_t n)
{
  if (!AllAscii(buf, n) || !AllPinyin(buf, n)) return 0;
  MirvakTree *english = TreeOpenSetLocW(CZYTreeName(CHOOSE_DICT_YINGHAN), 'r', nullptr, 0);
  if (english == nullptr) return 0;
  MirvakTreeClose(english);
  return EnglishAskIndex(buf, n, 1, nullptr) < 0;
}

static MVBool
EventShift(MirvakEvent *e)
{
  return e != nullptr && WEGetShift(e);
}

Wenjian *
UULookupVocabulary(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict, MVBool triangle)
{
  if (text == nullptr) return nullptr;
  if (strcmp(text, "!cave") == 0) {
    const MVUsageRecord *cave = UURecordOfCommand("cave");
    if (cave && cave->commandOps && cave->commandOps->inPlace) cave->commandOps->inPlace(e, nullptr, nullptr, nullptr);
    return nullptr;
  }
  while (*text) {
    int len = 0;
    ZiNum z = ZiNumberLen(text, &len);
    if (len <= 0 || !(ZinIsWhiteSpace(z) || IsZeroWidthSpace(z))) break;
    text += len;
  }
  if (*text == 0) return nullptr;
  char buf[LOOKUP_TEXT_MAX];
  CleanLookupText(buf, sizeof buf, text);
  if (buf[0] == 0 || AllDigits(buf)) return nullptr;
  Wenjian *bible = LookupInBible(e, d, row, buf);
  if (bible != nullptr) return bible;
  size_t n = strlen(buf);
  UUsageNum num = UU_BLANK;
  /* pinyin with marks, with tone digits or without tones reaches the same
  ** pinyin look-up, whichever way the text came */
  if (whichDict == CHOOSE_DICT_UNKNOWN &&
      (StringIsPinyinNotEnglish(buf, n) || (UUPinyinIsExpected(MV_ASK) && AllPinyin(buf, n)) ||
       ReallyAllPinyin(buf, n) || IsPinyinWithToneDigits(buf, n) || IsTonelessPinyinNotEnglish(buf, n)))
    num = UU_PY;
  MVBool raised = 0;
  if (num == UU_BLANK) num = ClassifyByFirstCharacter(buf, triangle, EventShift(e), &raised);
  UUPinyinIsExpected(MV_SET_FALSE);
  if (num == UU_BLANK) return nullptr;
  if (num == UU_ENG && triangle) buf[strcspn(buf, " \t")] = 0;
  if (num == UU_PY) {
    PySyl syl[2];
    if (PyToSpyArray(buf, syl, 2, nullptr) >= 2) num = UU_TYCI;
  }
  if (d == nullptr && row == ROW_ANY && CfgOptionLookupAdjacent(MV_ASK)) {
    if (num == UU_PY || num == UU_TYCI) num = UU_PYCI;
    else if (num == UU_ENG) num = UU_ENGABC;
  }
  if (num == UU_TXCI && !triangle) MBCStringRemoveWhiteSpace(buf);
  MirvakCommand c;
  InitializeMirvakCommand(&c, num);
  UUCopyWhole(c.text, sizeof c.text, buf, strlen(buf));
  AddMirvakCommandArg(&c, c.text);
  c.event = e;
  return UUNewWindowForParsedCommand(d, row, &c);
}

Wenjian *
UULookupVocab(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict)
{
  return UULookupVocabulary(e, d, row, text, whichDict, 0);
}

Wenjian *
UUOpenGlossWindow(Disco *d, MVRow row, const char *tag)
{
  (void)d;
  (void)row;
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr || tag == nullptr) return w;
  WjMakeSureEndsInNewline(w);
  const char *names[2] = {"value", "gloss"};
  for (int i = 0; i < 2; i++) {
    size_t len = 0;
    const char *v = FindTagAttributeEquals(tag, names[i], &len);
    if (v == nullptr) continue;
    char line[GLOSS_LINE_MAX + 1];
    UUCopyWhole(line, sizeof line, v, len);
    WjAppendWithNewline(w, line);
    if (i == 0) WjSetTitle(w, line);
  }
  InvalidateVindo(w);
  return w;
}

/* ---- Rebuilding ------------------------------------------------------------------ */

/* Appends until the document holds pos, then selects [start, end] and puts
** top at the top of the window, each limited to the text's end. */
static void
RestoreView(Wenjian *w, WjPos start, WjPos end, WjPos top, MVBool grow)
{
  if (grow) {
    WjPos want = end > top ? end : top;
    while (WjNBytes(w) < want && UUAppend(w) == MV_OK) {
    }
  }
  WjPos n = WjNBytes(w);
  WjSetHighlightRange(w, start < n ? start : n, end < n ? end : n);
  LAGoRow(w, top < n ? top : n, 0);
}

static MVStatus
ReconstructTopless(Wenjian *w, UUsage *u, ToplessThing *tt)
{
  WjPos top = LAGet(w, 0), start, end, before = 0;
  WjGetHighlightRange(w, &start, &end);
  int i = 0;
  for (; i < tt->count; i++) {
    if (top < before + tt->chunk[i].size) break;
    before += tt->chunk[i].size;
  }
  if (i >= tt->count) {
    if (tt->count == 0 || top != WjNBytes(w)) return MV_NOT_OK;
    i = tt->count - 1; /* the top row at the very end: its last chunk */
    before -= tt->chunk[i].size;
  }
  ToplessChunkInfo chunk = tt->chunk[i];
  WjWipe(w);
  LAFlushTop(w);
  u->full = 0;
  u->keyLen = chunk.keyLen;
  memmove(u->key, chunk.key, chunk.keyLen);
  AppendOrInsertToplessChunk(w, TOPLESS_APPEND, 0, nullptr, NOT_DRAGGING_THUMB);
  ToplessRestartOneChunk(w);
  tt->chunk[0].keyLen = chunk.keyLen;
  memmove(tt->chunk[0].key, chunk.key, chunk.keyLen);
  auto back = [before](WjPos p) { return p > before ? p - before : 0; };
  RestoreView(w, back(start), back(end), back(top), 1);
  return MV_OK;
}

/* The page or list w written again from its usage (UUReconstruct). */
static MVStatus
Reconstruct(Wenjian *w, void *)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  if (u->dbLoc != nullptr) {
    int czy = CzyFromUnum(u->num);
    if (czy >= 0 && u->dbLoc != GetDictionaryFileLocationFromCZY((ChooseDictCZY)czy)) return MV_NOT_OK;
  }
  ToplessThing *tt = UUToplessThing(w);
  if (tt != nullptr) return ReconstructTopless(w, u, tt);
  MirvakCommand c;
  InitializeMirvakCommand(&c, u->num);
  char arg[3][REBUILD_ARG_MAX];
  arg[0][0] = 0;
  switch (u->num) {
  case UU_ENG:
  case UU_CI:
  case UU_CISER:
  case UU_YINGHAN:
    if (u->num == UU_ENG && !(u->keyLen >= 2 && u->key[0] == 0x06) /* not a serial-number key */) {
      UUCopyWhole(arg[0], sizeof arg[0], WjTitle(w), strlen(WjTitle(w)));
      break;
    }
    if (u->num == UU_ENG) c.useNumber = UU_YINGHAN;
    if (GetSerialNumberFromKey(u->key, u->keyLen, arg[0], sizeof arg[0]) != MV_OK) return MV_NOT_OK;
    break;
  case UU_ZI: {
    ZiNum z = u->keyLen ? GetZinFromZiKey(u->key) : 0;
    if (z == 0) return MV_NOT_OK;
    ZinToMBCZero(z, arg[0]);
    break;
  }
  case UU_ZC: case UU_BZ: case UU_ZC_STARTING: case UU_ZC_ENDING: case UU_ZC_PY:
    if (GetDictSingleArg(w, arg[0], sizeof arg[0]) != MV_OK) return MV_NOT_OK;
    break;
  case UU_TXCI: case UU_TYCI: case UU_ENG_HOMOGRAPHS:
    UUCopyWhole(arg[0], sizeof arg[0], WjTitle(w), strlen(WjTitle(w)));
    break;
  case UU_CIFREQ:
    break;
  case UU_PYZI:
    if (GetPyZiSingleArg(w, arg[0], sizeof arg[0]) != MV_OK) return MV_NOT_OK;
    break;
  case UU_ABBREV: case UU_ABBREV_LIST: {
    int n = AbbrevGetArgs(w, arg, 3);
    if (n <= 0) return MV_NOT_OK;
    for (int i = 0; i < n && i < 3; i++) AddMirvakCommandArg(&c, arg[i]);
    break;
  }
  default: { /* a window of a feature above the dictionaries (the option windows) */
    const MVCommandOps *ops = UURecord(u->num)->commandOps;
    if (ops == nullptr || ops->refill == nullptr) return MV_NOT_OK;
    WjWipe(w);
    return ops->refill(w);
  }
  }
  if (c.argC == 0 && u->num != UU_CIFREQ) AddMirvakCommandArg(&c, arg[0]);
  WjPos start, end, top = LAGet(w, 0);
  WjGetHighlightRange(w, &start, &end);
  u->dbLoc = nullptr;
  WjWipe(w);
  u->full = 0;
  MVStatus st = UUDoCommand(w, &c);
  RestoreView(w, start, end, top, u->num != UU_ZI);
  return st;
}

static void
ReconstructAgain(Wenjian *w, const UUPausedAction *)
{
  UUReconstruct(w);
  InvalidateVindo(w);
}

/* A rebuild that meets a dictionary another program is changing leaves the
** window as it was, and is made once that change is over. */
MVStatus
UUReconstruct(Wenjian *w)
{
  if (UUOfWenjian(w) == nullptr) return MV_ERR_PARAM;
  UUPausedAction again = {};
  again.run = ReconstructAgain;
  return UUListChangeOrPause(w, Reconstruct, nullptr, &again);
}

void
URAW(UUsageNum num, ZiNum zin)
{
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v)) {
    Wenjian *w = VVWenjian(v);
    UUsage *u = UUOfWenjian(w);
    if (u == nullptr || u->num != num || WjEditingIsEnabled(w, MV_ASK)) continue;
    if (zin != (ZiNum)-1 && (u->keyLen == 0 || GetZinFromZiKey(u->key) != zin)) continue;
    UUReconstruct(w);
    InvalidateVindo(w);
  }
}

void UURedoAnyWindow(UUsageNum num) { URAW(num, (ZiNum)-1); }
void UURedoAnyZiWindow(ZiNum zin) { URAW(UU_ZI, zin); }

void
RedoDictionaryWindows(void)
{
  static const UUsageNum order[] = {UU_ZI,      UU_ZC,      UU_ZC_STARTING, UU_ZC_ENDING, UU_ZC_PY,  UU_BZ,
                                    UU_CI,      UU_ENG,     UU_ENG_HOMOGRAPHS, UU_CIFREQ, UU_ZIFREQ, UU_ENGABC,
                                    UU_PYZI,    UU_PYCI,    UU_TXCI,        UU_TYCI,      UU_CISER,  UU_ZILIST,
                                    UU_LISTNUM, UU_YINGHAN, UU_COMPAT};
  static_assert(sizeof order / sizeof order[0] == 21, "21 dictionary usages");
  for (UUsageNum n : order) UURedoAnyWindow(n);
}

/* ---- Small openers ------------------------------------------------------------------ */

void
UUCfgExport(void)
{
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return;
  CfgExport(w);
  InvalidateVindo(w);
}

Wenjian *
UUOpenHelpWindow(MirvakCommand *c)
{
  MVBool was = CfgOptionOpenEdit(MV_ASK);
  CfgOptionOpenEdit(MV_SET_FALSE);
  Qiang *q = QiangCurrent();
  Wenjian *w = UUNewWindowForParsedCommand(q ? QiangDisco(q) : nullptr, 0, c);
  CfgOptionOpenEdit(was ? MV_SET_TRUE : MV_SET_FALSE);
  /* the program's own pages stack pinyin over characters as they say they
  ** do; their stacked lines take two rows, so the rows are laid out again */
  Vindo *v = w ? WjVindo(w) : nullptr;
  if (v && !WjShowsStacksAlways(w, MV_ASK)) {
    WjShowsStacksAlways(w, MV_SET_TRUE);
    LASizeAdjust(w);
    LASalvage(w, VVCountRows(v));
    InvalidateVindo(w);
  }
  return w;
}

void
OpenHanziWindowForFlashcardAnswer(Vindo *v, ZiNum zi)
{
  if (v == nullptr || !VVExists(v)) return;
  char buf[8];
  ZinToMBCZero(zi, buf);
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_ZI);
  AddMirvakCommandArg(&c, buf);
  MVBool was = CfgOptionSeparateWin(MV_ASK);
  CfgOptionSeparateWin(MV_SET_FALSE);
  UUNewWindowForParsedCommand(VVDisco(v), VVTopRow(v) + 1, &c);
  CfgOptionSeparateWin(was ? MV_SET_TRUE : MV_SET_FALSE);
  if (VVExists(v)) {
    VVSetCurrent(v);
    InvalidateQiang(VVDisco(v));
  }
}

void
ListGradedWordLists(void)
{
  static const char name[] = "Graded Word Lists.mirvak";
  char path[1024];
  if (GetMirvakFilePath(path, sizeof path, GRADEPATH, name) != MV_OK) {
    SorryFileNotFound(name);
    return;
  }
  Wenjian *shown = FindFileWindow(path);
  if (shown != nullptr) {
    VVSetCurrent(WjVindo(shown));
    MaximizeSubWindow(WjVindo(shown));
    return;
  }
  MVBool was = CfgOptionOpenEdit(MV_ASK);
  CfgOptionOpenEdit(MV_SET_FALSE);
  UUNewWindowForUnparsedCommand(nullptr, ROW_ANY, UU_FILE, ("[" + std::string(path) + "]").c_str(), nullptr);
  CfgOptionOpenEdit(was ? MV_SET_TRUE : MV_SET_FALSE);
}
