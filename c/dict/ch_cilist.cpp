/*
** ch_cilist.cpp: word lists and component lists.
**
** The word lists read the word dictionary's index:
**   pyci, engabc  every word by pinyin (compressed ZOZ keys, type 3) or every
**                 English headword, alphabetically: endless lists of 128
**                 entries a chunk, whose usage key is the first or last key
**                 shown (ch_topless.cpp keeps the chunks);
**   cifreq        every word by frequency (keys of type 5);
**   zc, zcstart   the words containing, or starting with, a character;
**   zcend, zcpy   the words containing it, kept only when a form ends with it
**                 or when it is read with a given syllable there.
** The last four grow by 100 words at a time: the usage keeps the key, the
** match length (the leading key bytes every entry shares) and the record
** position after the last word shown, from which AppendCiStuff resumes.
** The component lists (bz) intersect the character dictionary's component
** keys and hand the result to the long character list of ch_zilist.cpp.
*/
#include "dict/ch_cilist.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_cband.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_topless.h"
#include "dict/ch_xdic.h"
#include "dict/ch_zidian.h"
#include "dict/ch_zilist.h"
#include "shell/ch_dilog.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* ---- Alphabetical lists ------------------------------------------------------------ */

void
MakePseudoWordFromScrollbarPos(char *word, size_t wordSize, double pos)
{
  if (word == nullptr || wordSize == 0) return;
  word[0] = 0;
  if (wordSize <= 3) return;
  /* clamped at "zzz": the thumb at the very bottom asks for the last word,
  ** not for a letter after "z" */
  long n = (long)(pos * 26 * 26 * 26);
  if (n < 0) n = 0;
  if (n > 26 * 26 * 26 - 1) n = 26 * 26 * 26 - 1;
  word[0] = (char)('a' + n / 676);
  word[1] = (char)('a' + (n % 676) / 26);
  word[2] = (char)('a' + n % 26);
  word[3] = 0;
}

/* The start key of an alphabetical list for word; its length, < 2 when the
** word cannot be keyed. */
static size_t
AlphaStartKey(const char *word, ChooseDictCZY czy, unsigned char *key, size_t keySize)
{
  if (czy == CHOOSE_DICT_CIDIAN) return MakeCompressedZOZPinyinKey(word, 0, key, keySize);
  MVBool modern = CurrentYinghanIsModern();
  size_t n = MakeYinghanKey(word, strlen(word), key, keySize, modern);
  return n < 2 ? n : ShortenYinghanKey(key, n, modern);
}

static void
SetUsageKey(UUsage *u, const unsigned char *key, size_t len)
{
  if (len > UU_KEY_MAX) len = UU_KEY_MAX;
  memcpy(u->key, key, len);
  u->keyLen = (MVTreeKeyLen)len;
}

/* The key at the cursor into key; its length, 0 when it cannot be read. */
static size_t
CursorKey(MirvakTree *tree, unsigned char *key)
{
  MVTreeKeyLen len = TreeKeyLength(tree);
  if (len == 0 || len > MV_TREE_MAX_KEY || MirvakTreeKey(tree, key, MV_TREE_MAX_KEY + 1) != MV_TREE_DONE) return 0;
  return len;
}

static const char kAlphaContext[] = "Getting items for alphabetical list";

MVStatus
AppendCidianOrYinghanAlphabetically(Wenjian *w, int whither, double pos, const char *newArg, int /*when*/,
                                    int whichDict)
{
  ChooseDictCZY czy = whichDict;
  UUsage *u = UUOfWenjian(w);
  if ((czy != CHOOSE_DICT_CIDIAN && czy != CHOOSE_DICT_YINGHAN) || u == nullptr) return MV_ERR_PARAM;
  /* 1. the start key */
  if (newArg != nullptr || u->keyLen == 0) {
    char pseudo[8];
    const char *word = newArg;
    if (word == nullptr) {
      if (whither == TOPLESS_TOP) word = "a";
      else if (whither == TOPLESS_BOTTOM) word = "zz";
      else MakePseudoWordFromScrollbarPos(pseudo, sizeof pseudo, pos), word = pseudo;
    }
    unsigned char key[MV_TREE_MAX_KEY + 1];
    size_t len = AlphaStartKey(word, czy, key, sizeof key);
    if (len < 2) return MV_NOT_OK;
    SetUsageKey(u, key, len);
    UUToplessSetKeyItem(w, 0, 0);
    WjWipe(w);
    u->full = 0;
  }
  MVBool hasText = WjNBytes(w) != 0;
  MVBool firstChunk = whither == TOPLESS_ZERO && !hasText;
  unsigned char type = u->key[0], found[MV_TREE_MAX_KEY + 1];
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(czy, UUUDbLoc(u)), 'r', u, 0);
  if (tree == nullptr) return MV_ERR_OPEN;
  std::vector<MirvakItem> items;
  MVStatus st = MV_OK;
  MirvakItem item = 0;
  /* 2. the search */
  MVTreeStatus ts = MirvakTreeFind(tree, u->key, u->keyLen, &item);
  MVBool past = ts == MV_TREE_PAST;
  if (ts != MV_TREE_FOUND && ts != MV_TREE_NOT_FOUND && !past) {
    SorryMirvakTree(tree, kAlphaContext, 1);
    MirvakTreeClose(tree);
    return MV_NOT_OK;
  }
  if (!past && CursorKey(tree, found) == 0) past = 1;
  /* 3. a word after the last one shows the end of the list */
  if (firstChunk && ts != MV_TREE_FOUND && (past || found[0] != type)) {
    if (MirvakTreePrev(tree, &item) != MV_TREE_DONE) {
      MirvakTreeClose(tree);
      return MV_NOT_OK;
    }
    size_t len = CursorKey(tree, found);
    if (len == 0 || found[0] != type) {
      MirvakTreeClose(tree);
      return MV_NOT_OK;
    }
    SetUsageKey(u, found, len);
    UUToplessSetKeyItem(w, item, 0);
    past = 0;
  }
  /* Several entries may share a key (one pinyin for several words): the
  ** find stops at the first of them, and the usage key's own entry is
  ** reached by going on through them. */
  MVBool afterItem = 0;
  MirvakItem keyItem = UUToplessKeyItem(w, &afterItem);
  MVBool atKeyItem = 0;
  if (!past && ts == MV_TREE_FOUND && keyItem != 0) {
    MVTreeStatus ns = MV_TREE_DONE;
    while (item != keyItem && ns == MV_TREE_DONE) {
      ns = MirvakTreeNext(tree, &item);
      size_t len = ns == MV_TREE_DONE ? CursorKey(tree, found) : 0;
      if (ns == MV_TREE_DONE && (len != u->keyLen || memcmp(found, u->key, len) != 0)) break;
    }
    if (ns != MV_TREE_DONE) past = 1;
    /* not found among them (the dictionary changed): the first entry after
    ** the key stands for it, as if the chunk began there */
    atKeyItem = ns == MV_TREE_DONE && item == keyItem;
    if (!atKeyItem) afterItem = 0;
  }
  if (whither == TOPLESS_INSERT || whither == TOPLESS_BOTTOM) {
    /* 4. up to 128 entries before the key (and the key's own entry, when
    ** the chunk below begins after it), in their order */
    MVTreeStatus ps = past ? MirvakTreeTail(tree, &item) : atKeyItem && afterItem ? MV_TREE_DONE : MirvakTreePrev(tree, &item);
    std::vector<MirvakItem> back;
    size_t firstLen = 0, lastLen = 0;
    unsigned char first[MV_TREE_MAX_KEY + 1], lastKey[MV_TREE_MAX_KEY + 1];
    while (ps == MV_TREE_DONE && back.size() < ALPHA_LIST_CHUNK) {
      size_t len = CursorKey(tree, found);
      if (len == 0) {
        SorryMirvakTree(tree, kAlphaContext, 3);
        break;
      }
      if (found[0] != type) break;
      if (back.empty()) memcpy(lastKey, found, lastLen = len);
      back.push_back(item);
      memcpy(first, found, len);
      firstLen = len;
      ps = MirvakTreePrev(tree, &item);
    }
    if (ps != MV_TREE_DONE && ps != MV_TREE_BEFORE && ps != MV_TREE_PAST) SorryMirvakTree(tree, kAlphaContext, 2);
    if (back.empty()) {
      MirvakTreeClose(tree);
      return MV_NOT_OK;
    }
    SetUsageKey(u, first, firstLen);
    UUToplessSetKeyItem(w, back.back(), 0);
    items.assign(back.rbegin(), back.rend());
    MirvakTreeClose(tree);
    /* the bottom chunk ends at the entry before the start word; an append
    ** goes on after it */
    if (whither == TOPLESS_BOTTOM) UUToplessSetEndKey(w, (MVTreeKeyLen)lastLen, lastKey, back.front());
    goto write;
  } else {
    /* 5. from the found entry, or the one after it */
    if (past) {
      MirvakTreeClose(tree);
      u->full = 1;
      return MV_NOT_OK;
    }
    /* an append goes on after the key's entry; without a known entry, the
    ** first with the key. A chunk restored without a known entry is one
    ** that a jump or the list's top began at its key (a chunk that began
    ** after an entry knows that entry): it begins at the key again. */
    if (atKeyItem ? afterItem : hasText && keyItem == 0) {
      if (MirvakTreeNext(tree, &item) != MV_TREE_DONE) {
        MirvakTreeClose(tree);
        u->full = 1;
        return MV_NOT_OK;
      }
    }
  }
  /* 6. collect while the type holds */
  {
    size_t lastLen = 0;
    unsigned char last[MV_TREE_MAX_KEY + 1];
    MirvakItem lastItem = 0;
    MVBool more = 1;
    while (items.size() < ALPHA_LIST_CHUNK && more) {
      size_t len = CursorKey(tree, found);
      if (len == 0) {
        SorryMirvakTree(tree, kAlphaContext, 4);
        break;
      }
      if (found[0] != type) break;
      items.push_back(item);
      memcpy(last, found, len);
      lastLen = len;
      lastItem = item;
      more = MirvakTreeNext(tree, &item) == MV_TREE_DONE;
    }
    MirvakTreeClose(tree);
    if (items.size() < ALPHA_LIST_CHUNK) {
      u->full = 1;
      if (items.empty()) return MV_NOT_OK;
    } else if (whither != TOPLESS_INSERT) {
      UUToplessSetEndKey(w, (MVTreeKeyLen)lastLen, last, lastItem);
    }
  }
write:
  /* 8. the lines */
  if (czy == CHOOSE_DICT_CIDIAN)
    st = CiAppendList(w, items.data(), items.size(), BOF_PINYIN_FIRST);
  else
    st = EngAppendList(w, items.data(), items.size());
  return st;
}

/* The English headwords alphabetically from the argument ("a" when none). */
MVStatus
DoUseEngAbc(Wenjian *w)
{
  UUsage *u = WjUse(w);
  const char *arg = UUArg(u, 1);
  if (arg == nullptr || *arg == 0) arg = "a";
  unsigned char key[512];
  size_t n = MakeYinghanKey(arg, strlen(arg), key, sizeof key, CurrentYinghanIsModern());
  if (n < 2) return MV_NOT_OK;
  n = ShortenYinghanKey(key, n, CurrentYinghanIsModern());
  DictSetUsageKey(u, key, n);
  WjSetTitle(w, "English words alphabetically");
  UUSetFilePos(u, 0);
  AppendCidianOrYinghanAlphabetically(w, TOPLESS_TOP, 0, nullptr, NOT_DRAGGING_THUMB, CHOOSE_DICT_YINGHAN);
  return MV_OK;
}

double
PyCiScrollbarPosition(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || u->keyLen == 0) return 0;
  char zoz[600];
  size_t toneOfs = 0;
  if (ExpandZOZPinyinKey(zoz, u->key, u->keyLen, sizeof zoz - 1, &toneOfs) == 0) return 0;
  if (zoz[0] < 'a' || zoz[0] > 'z') return 0;
  if (zoz[0] == 'z') return 1;
  if (zoz[1] >= 'a' && zoz[1] <= 'z' && zoz[2] >= 'a' && zoz[2] <= 'z') {
    double f = ((zoz[0] - 'a') * 676 + (zoz[1] - 'a') * 26 + (zoz[2] - 'a')) / 17576.0;
    return f > 1 ? 1 : f;
  }
  return (zoz[0] - 'a') / 26.0;
}

static void
CiPinyinRoverCallback(MVStatus status, const char *text, void *)
{
  CiPinyinDialogCallback(status, text);
}

void
DoCiPinyin(void)
{
  static RoverDialog rover;
  RoverInitialize(&rover);
  rover.prompt = "Chinese word in pinyin (or starting letters):";
  rover.defaultValue = "a";
  rover.help = 3;
  rover.callback = CiPinyinRoverCallback;
  RoverEdit(&rover);
}

void
CiPinyinDialogCallback(MVStatus status, const char *buf)
{
  if (status != MV_OK || buf == nullptr || buf[0] == 0) return;
  UUNewWindowForUnparsedCommand(nullptr, ROW_ANY, UU_PYCI, buf, nullptr);
}

MVStatus
DoUsePyCi(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  const char *arg = u ? UUArg(u, 1) : nullptr;
  if (arg == nullptr) return MV_NOT_OK;
  WjSetTitle(w, "Words by Pinyin");
  ShowTitlebar(w);
  return AppendOrInsertToplessChunk(w, TOPLESS_ZERO, 0, arg, NOT_DRAGGING_THUMB);
}

/* ---- Words with a character, words by frequency ------------------------------------- */

MVStatus
DoUseCiFreq(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  u->key[0] = 5;
  u->keyLen = 1;
  u->keyMatchLen = 1;
  u->fpos = 0;
  WjSetTitle(w, "Words by Frequency");
  if (AppendCiStuff(w) != MV_OK && WjNBytes(w) == 0) WjAppendStr(w, "Empty List\n");
  return MV_OK;
}

static MVBool
ZCStartAllowed(ZiNum z)
{
  return ZinIsCJK(z) || z == 0x2026 || z == ',' || (z < 0x80 && ((z | 0x20) >= 'a' && (z | 0x20) <= 'z'));
}

MVStatus
UseZC(Wenjian *w, const char *title, int kind)
{
  UUsage *u = UUOfWenjian(w);
  const char *arg = u ? UUArg(u, 1) : nullptr;
  if (arg == nullptr || title == nullptr) return MV_ERR_PARAM;
  const char *p = arg;
  ZiNum zin = ZiNumberAdvance(&p);
  if (!ZCStartAllowed(zin)) return MV_ERR_PARAM;
  std::string t = std::string(title) + std::string(arg, (size_t)(p - arg));
  if (kind == 8) {
    const char *reading = UUArg(u, 2);
    if (reading == nullptr) {
      while (*p == ' ' || *p == '\t') p++;
      reading = p;
    }
    t += " ";
    t += reading;
  }
  WjSetTitle(w, t.c_str()); /* at most 101 bytes, on a character boundary */
  unsigned char key[16];
  size_t len;
  if (kind == 2 || kind == 7 || kind == 8) {
    len = MakeZCKey(key, sizeof key, zin, 0, nullptr, 0);
    len = len >= 2 ? len - 2 : 0; /* without the frequency */
  } else if (kind == 4) {
    len = MakeCiZiPyKey(key, sizeof key, zin, nullptr, 0);
  } else {
    return MV_ERR_PARAM;
  }
  if (len == 0) return MV_ERR_PARAM;
  SetUsageKey(u, key, len);
  u->keyMatchLen = (MVTreeKeyLen)len;
  u->fpos = 0;
  return MV_OK;
}

static MVStatus
ZCList(Wenjian *w, const char *title, int kind)
{
  MVStatus st = UseZC(w, title, kind);
  if (st != MV_OK) return st;
  ShowTitlebar(w);
  AppendCiStuff(w);
  return MV_OK;
}

MVStatus DoUseZC(Wenjian *w) { return ZCList(w, "Words containing ", 2); }
MVStatus DoUseZC1(Wenjian *w) { return ZCList(w, "Words starting with ", 4); }
MVStatus DoUseZCN(Wenjian *w) { return ZCList(w, "Words ending with ", 7); }

MVStatus
DoUseZCPZ(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  const char *a1 = u ? UUArg(u, 1) : nullptr;
  if (a1 == nullptr) return MV_ERR_PARAM;
  const char *a2 = UUArg(u, 2);
  std::string keep = std::string(a1) + " " + (a2 ? a2 : "");
  char *thing = MirvakStrDup(keep.c_str());
  if (thing == nullptr) return MV_ERR_MEM_FULL;
  FreeThing(u);
  UUSetThing(u, thing);
  return ZCList(w, "Words containing ", 8);
}

/* The check of one word of a filtered list: the record read whole into a
** scratch document, its character forms spelled out. */
typedef struct WordsWithData {
  Wenjian *wTmp;               /* the record being checked */
  FILE *file;                  /* the word dictionary's record file */
  ZiNum out[LB_MAX_FORMS * (LB_MAX_FORM_ZI + 1)]; /* the forms, each terminated */
  int nForms;
} WordsWithData;

/* The forms of the record's character band into ww; MV_OK when there are any. */
static MVStatus
WordForms(WordsWithData *ww)
{
  char line[3000];
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  if (FindEntryBand(ww->wTmp, &b, CI_BANDS, B_CHAR, 1) != MV_OK) return MV_NOT_OK;
  UnabridgeBand(&b);
  std::vector<ZiNum> z;
  for (const char *q = b.content; *q && z.size() <= 80;) z.push_back(ZiNumberAdvance(&q));
  z.push_back(0);
  int syl = 0;
  CharBandStatus cs = ExpandCharBand(z.data(), ww->out, LB_MAX_FORM_ZI, LB_MAX_FORMS, &syl, &ww->nForms);
  if (cs == CB_MEMORY_ERROR) SorryNoMemory(4668);
  return (cs == CB_NO_ERR || cs == CB_FIX_CHANGED) && ww->nForms > 0 ? MV_OK : MV_NOT_OK;
}

static const ZiNum *Form(WordsWithData *ww, int i) { return ww->out + (size_t)i * (LB_MAX_FORM_ZI + 1); }

/* Whether some form ends with zin. */
static MVBool
FormEndsWith(WordsWithData *ww, ZiNum zin)
{
  for (int i = 0; i < ww->nForms; i++) {
    const ZiNum *f = Form(ww, i);
    size_t n = 0;
    while (n < LB_MAX_FORM_ZI && f[n]) n++;
    if (n > 0 && f[n - 1] == zin) return 1;
  }
  return 0;
}

/* The word's headword pinyin, plain: no homophone number, no trailing "*",
** nothing from an "(r)", "(zi)" or "(r/zi)" note on. */
static std::string
PlainHeadwordPinyin(Wenjian *w)
{
  char line[3000];
  WjGoToTop(w);
  if (WjReadChompLine(w, line, sizeof line) <= 0) return "";
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  if (ParseHeadwordBand(&b) != MV_OK) return "";
  const char *p = b.content;
  GetHomophoneNumber(&p);
  std::string py = p;
  for (const char *cut : {"(r/zi)", "(r)", "(zi)"}) {
    size_t at = py.find(cut);
    if (at != std::string::npos) py.erase(at);
  }
  while (!py.empty() && (py.back() == ' ' || py.back() == '*')) py.pop_back();
  return py;
}

/* Whether the word reads zin with spy at some position where it has zin. */
static MVBool
WordReadsZinWith(WordsWithData *ww, ZiNum zin, PySyl spy)
{
  std::string py = PlainHeadwordPinyin(ww->wTmp);
  if (py.empty()) return 0;
  ZiNum simple[LB_MAX_FORM_ZI + 1];
  size_t n = GetCharBandJiantiFantiNoVariants(simple, LB_MAX_FORM_ZI, Form(ww, 0), 1);
  PySyl spys[LB_MAX_FORM_ZI + 1];
  size_t used = 0;
  size_t nSyl = PyToSpyArrayWithChars(py.c_str(), spys, LB_MAX_FORM_ZI, &used, simple, nullptr);
  if (nSyl != n) return 0;
  /* the whole pinyin but for one harmless punctuation mark */
  size_t rest = py.size() - used;
  if (rest > 1 || (rest == 1 && strchr(",.!?;:", py[used]) == nullptr)) return 0;
  for (int i = 0; i < ww->nForms; i++) {
    const ZiNum *f = Form(ww, i);
    for (size_t k = 0; k < nSyl && f[k]; k++)
      if (f[k] == zin && spys[k] == spy) return 1;
  }
  return 0;
}

MVStatus
AppendCiStuff(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  UUsageNum num = u->num;
  MVBool filtered = num == UU_ZC_ENDING || num == UU_ZC_PY;
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(CHOOSE_DICT_CIDIAN, UUUDbLoc(u)), 'r', u, 0);
  if (tree == nullptr) return MV_ERR_OPEN;
  MirvakItem item = (MirvakItem)(u->fpos < 0 ? 0 : u->fpos);
  MVTreeStatus ts = MirvakTreeFindItem(tree, u->key, u->keyLen, &item);
  if (ts != MV_TREE_FOUND && ts != MV_TREE_NOT_FOUND && ts != MV_TREE_PAST) {
    SorryMirvakTree(tree, "acs", 1);
    MirvakTreeClose(tree);
    return MV_NOT_OK;
  }
  WordsWithData *ww = nullptr;
  ZiNum listZin = GetZinFromZCXKey(u->key, u->keyMatchLen);
  PySyl listSpy = 0;
  if (filtered) {
    ww = (WordsWithData *)MirvakAlloc(sizeof *ww);
    if (ww == nullptr) {
      SorryNoMemory(4665);
      MirvakTreeClose(tree);
      return MV_NOT_OK;
    }
    ww->file = OpenDatabaseCZYSetLoc(CHOOSE_DICT_CIDIAN, "rb", u);
    ww->wTmp = ww->file ? WjTemp() : nullptr;
    if (ww->file == nullptr || ww->wTmp == nullptr) {
      if (ww->file != nullptr) fclose(ww->file);
      /* a file in use was said by its open */
      else if (!MirvakTreeFileInUse()) SorryDatabaseFileError("WordsWithAlloc(2): MV_ERR_OPEN");
      MirvakFree(ww);
      MirvakTreeClose(tree);
      return MV_NOT_OK;
    }
    if (num == UU_ZC_PY && u->thing != nullptr) {
      const char *p = (const char *)u->thing;
      if (ZiNumberAdvance(&p) == listZin) {
        while (*p == ' ' || *p == '\t') p++;
        listSpy = PySpy(p);
      }
    }
  }
  std::vector<MirvakItem> items;
  unsigned char found[MV_TREE_MAX_KEY + 1], atCursor[MV_TREE_MAX_KEY + 1];
  size_t atCursorLen = 0;
  MVBool complete = 0;
  while (ts != MV_TREE_PAST && items.size() < CI_LIST_CHUNK) {
    size_t len = CursorKey(tree, found);
    if (len == 0) {
      SorryMirvakTree(tree, "acs", 2);
      break;
    }
    if (len < u->keyMatchLen || memcmp(found, u->key, u->keyMatchLen) != 0) break;
    MVBool accept = 1;
    if (filtered) {
      WjWipe(ww->wTmp);
      if (DictAppendFlatDbRec(ww->wTmp, ww->file, item, nullptr) != MV_OK || WordForms(ww) != MV_OK) {
        complete = 1; /* what was accepted before it is shown */
        break;
      }
      accept = num == UU_ZC_ENDING ? FormEndsWith(ww, listZin) : WordReadsZinWith(ww, listZin, listSpy);
    }
    if (accept) {
      items.push_back(item);
      memcpy(atCursor, found, len);
      atCursorLen = len;
      if (items.size() == CI_LIST_CHUNK) break;
    }
    ts = MirvakTreeNext(tree, &item);
    if (ts != MV_TREE_DONE && ts != MV_TREE_PAST) {
      SorryMirvakTree(tree, "acs", 3);
      break;
    }
  }
  MirvakTreeClose(tree);
  if (ww != nullptr) {
    WjFree(ww->wTmp);
    fclose(ww->file);
    MirvakFree(ww);
  }
  MVStatus st = items.empty() ? MV_OK : CiAppendList(w, items.data(), items.size(), num == UU_PYCI ? BOF_PINYIN_FIRST : 0);
  if (items.size() == CI_LIST_CHUNK && !complete) {
    SetUsageKey(u, atCursor, atCursorLen);
    u->fpos = (int64_t)items.back() + 1;
    return st;
  }
  u->full = 1;
  SummarizeList(w);
  return st;
}

/* ---- Characters containing components ---------------------------------------------- */

size_t
IntersectZinListsBZ(ZiNum buZin, ZiNum *zinList, size_t nZin, size_t maxZinPerBuAlloc, UUsage *u)
{
  unsigned char key[16], found[MV_TREE_MAX_KEY + 1];
  size_t keyLen = MakeBZKey(key, sizeof key, buZin, 0);
  if (keyLen < 3) return 0;
  size_t match = keyLen - 2; /* the component, without the frequency */
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(CHOOSE_DICT_ZIDIAN, u ? UUUDbLoc(u) : nullptr), 'r', u, 0);
  if (tree == nullptr) return 0;
  MirvakItem item = 0;
  size_t count = 0, kept = 0;
  MVBool filtered = GetHanziFilter() != 0;
  MVTreeStatus ts = MirvakTreeFind(tree, key, (MVTreeKeyLen)match, &item);
  if (ts != MV_TREE_FOUND && ts != MV_TREE_NOT_FOUND) {
    if (ts != MV_TREE_PAST) SorryMirvakTree(tree, "ibz", 1);
    MirvakTreeClose(tree);
    return 0;
  }
  for (;;) {
    size_t len = CursorKey(tree, found);
    if (len == 0) {
      SorryMirvakTree(tree, "ibz", 2);
      break;
    }
    if (len < match || memcmp(found, key, match) != 0) break;
    ZiNum z = GetZinFromZidianItem(item);
    if (!filtered || HanziPassesFilter(z)) {
      if (zinList == nullptr) {
        count++;
      } else if (nZin == 0) {
        if (count >= maxZinPerBuAlloc) break;
        zinList[count++] = z;
      } else {
        /* kept ones move to the front, in the list's order of discovery */
        for (size_t i = kept; i < nZin; i++)
          if (zinList[i] == z) {
            std::swap(zinList[i], zinList[kept++]);
            break;
          }
      }
    }
    ts = MirvakTreeNext(tree, &item);
    if (ts != MV_TREE_DONE) {
      if (ts != MV_TREE_PAST) SorryMirvakTree(tree, "ibz", 3);
      break;
    }
  }
  MirvakTreeClose(tree);
  return zinList != nullptr && nZin > 0 ? kept : count;
}

/* The list ends before it began: its summary, and marked full. */
static void
EmptyComponentList(Wenjian *w, UUsage *u)
{
  SummarizeList(w);
  AppendHanziFilterDescription(w);
  u->full = 1;
}

MVStatus
DoUseBZ(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  const char *ss = nullptr;
  int poundc = SetStrGetListPoundcValue(u, &ss);
  if (ss == nullptr || *ss == 0) return MV_NOT_OK;
  WjSetTitlePrintF(w, "%s%.50s%s%s%s", "Characters containing ", UUArg(u, 1), poundc ? " (" : "",
                   poundc ? "direct: comps" : "", poundc ? ")" : "");
  ShowTitlebar(w);
  ZiNum comps[BZ_MAX_COMPONENTS];
  size_t counts[BZ_MAX_COMPONENTS], n = 0;
  for (const char *p = ss; *p && n < BZ_MAX_COMPONENTS;) {
    ZiNum z = ZiNumberAdvance(&p);
    if (z == 0) break;
    if (ZinIsCJK(z) && z != 0x3007) comps[n++] = z;
  }
  if (n == 0) {
    WjAppendStr(w, "No valid components in this query.\n");
    u->full = 1;
    return MV_OK;
  }
  for (size_t i = 0; i < n; i++) {
    counts[i] = IntersectZinListsBZ(comps[i], nullptr, 0, 0, u);
    if (counts[i] == 0) {
      EmptyComponentList(w, u);
      return MV_OK;
    }
  }
  /* largest count first; the intersection starts from the smallest */
  size_t order[BZ_MAX_COMPONENTS];
  for (size_t i = 0; i < n; i++) order[i] = i;
  std::sort(order, order + n, [&](size_t a, size_t b) { return counts[a] > counts[b]; });
  size_t size = counts[order[n - 1]];
  size = size < 1 ? 1 : size > BZ_MAX_CHARS ? BZ_MAX_CHARS : size;
  ZiNum *list = (ZiNum *)MirvakAlloc(size * sizeof(ZiNum));
  if (list == nullptr) {
    SorryNoMemory(4632);
    return MV_ERR_MEM_FULL;
  }
  size_t have = IntersectZinListsBZ(comps[order[n - 1]], list, 0, size, u);
  for (size_t k = n - 1; k-- > 0 && have > 0;) have = IntersectZinListsBZ(comps[order[k]], list, have, size, u);
  MVStatus st = MV_OK;
  if (have > 0)
    st = DictUseZinList(w, list, have);
  else
    EmptyComponentList(w, u);
  MirvakFree(list);
  return st;
}

MVStatus
DoUseBZ_ZDL(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  const char *arg = u ? UUArg(u, 1) : nullptr;
  if (arg == nullptr || *arg == 0) return MV_NOT_OK;
  const char *p = arg;
  ZiNum comp = ZiNumberAdvance(&p);
  ZiNum next = *p ? ZiNumber(p) : 0;
  VarSel var = 0;
  if (next >= 0xF0000 && next - 0xF0000 < 0xFFFE) var = (VarSel)(next - 0xF0000);
  ListCharsWithZdlComp(w, comp, var, 0);
  return MV_OK;
}

MVStatus
GetDictSingleArg(Wenjian *w, char *buf, size_t bufSize)
{
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  size_t skip;
  switch (UUNumber(w)) {
  case UU_ZC:
  case UU_ZC_PY: skip = 17; break;
  case UU_ZC_STARTING: skip = 20; break;
  case UU_ZC_ENDING: skip = 18; break;
  case UU_BZ: skip = 22; break;
  default: return MV_NOT_OK;
  }
  const char *t = WjTitle(w);
  if (t == nullptr || strlen(t) < skip) return MV_NOT_OK;
  UUCopyWhole(buf, bufSize, t + skip, strlen(t + skip));
  return MV_OK;
}
