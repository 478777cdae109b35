/*
** ch_zilist.cpp: lists whose items are characters.
**
** Every list here is a document of its own usage, one line per character
** written by the character list writer AppendZinList:
**   pyzi     the characters read with one syllable (character dictionary's
**            pinyin keys, frequency order), shown 100 at a time;
**   zifreq   the 3,000 characters of "mostused.mirvak" by rank, an endless
**            list of 500-rank chunks whose usage key is the chunk's first
**            rank (4 bytes, big-endian);
**   unicode  every code point, an endless list of 256-code-point chunks whose
**            key is the chunk's first code point;
**   zilist   the characters given in the command.
** A long list keeps the characters it has not shown yet in a ZinListInfo,
** the usage's object (usages bz and pyzi only); the endless-list code calls
** DictAppendZinList when the reader reaches its end. SummarizeList
** (ch_dbsvc.cpp) closes every list document.
*/
#include "dict/ch_zilist.h"

#include "mirvak_bytes.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_lb.h"
#include "dict/ch_topless.h"
#include "dict/ch_xdic.h"
#include "dict/ch_zidian.h"
#include "shell/ch_dilog.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_filfo.h"
#include "text/ch_la.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#define PYZI_MAX 1200                 /* characters a syllable list takes */
#define PYZI_TITLE_PREFIX "Characters pronounced "

const char MostUsedHanziFilename[] = "mostused.mirvak";

/* The rest of a long character list, kept by its usage. zinArray holds
** zinCount characters still to show; both are owned. */
typedef struct ZinListInfo {
  size_t zinCount;
  ZiNum *zinArray;
  MVStatus status;      /* result of the last append */
  MVStructReady ready;
} ZinListInfo;

/* ---- Characters by syllable ------------------------------------------------- */

size_t
ZinArrayFromSpyU(PySyl spy, ZiNum *zinArray, size_t maxCount, UUsage *u)
{
  unsigned char key[8], found[MV_TREE_MAX_KEY + 1];
  size_t keyLen, count = 0;
  MirvakItem item = 0;
  if (spy == 0 || zinArray == nullptr || maxCount == 0) return 0;
  /* no tone given: every tone (type 4); neutral tone: the toneless type-3 keys */
  if (SpyTone(spy) == PY_TONE_NONE)
    keyLen = MakeZiPyZeroKey(key, sizeof key, spy, 0);
  else
    keyLen = MakeZiPyKey(key, sizeof key, SpyTone(spy) == 0 ? SpySetTone(spy, PY_TONE_NONE) : spy, 0);
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(CHOOSE_DICT_ZIDIAN, u ? UUUDbLoc(u) : nullptr), 'r', u, 0);
  if (tree == nullptr || keyLen == 0) {
    if (tree != nullptr) MirvakTreeClose(tree);
    return 0;
  }
  MVBool simple = CfgOptionSimpleForm(MV_ASK);
  MVTreeStatus ts = MirvakTreeFind(tree, key, (MVTreeKeyLen)keyLen, &item);
  if (ts != MV_TREE_FOUND && ts != MV_TREE_NOT_FOUND) {
    if (ts != MV_TREE_PAST) SorryMirvakTree(tree, "zafs", 1);
    MirvakTreeClose(tree);
    return 0;
  }
  while (count < maxCount) {
    if (MirvakTreeKey(tree, found, sizeof found) != MV_TREE_DONE || TreeKeyLength(tree) < 3) {
      SorryMirvakTree(tree, "zafs", 2);
      break;
    }
    if (memcmp(found, key, 3) != 0) break;
    MVJiantiFanti jf;
    GetJiantiFantiFromZiPyItem(&jf, item);
    if (simple ? jf.jianti : jf.fanti) zinArray[count++] = GetZinFromZidianItem(item);
    if (MirvakTreeNext(tree, &item) != MV_TREE_DONE) break;
  }
  MirvakTreeClose(tree);
  return count;
}

size_t
ZinArrayFromSpy(PySyl spy, ZiNum *zinArray, size_t maxCount)
{
  return ZinArrayFromSpyU(spy, zinArray, maxCount, nullptr);
}

size_t
FilteredZinArrayFromSpy(PySyl spy, ZiNum *zinArray, size_t maxCount, UUsage *u)
{
  size_t n = ZinArrayFromSpyU(spy, zinArray, maxCount, u);
  return GetHanziFilter() != 0 ? FilterHanziArray(zinArray, n) : n;
}

size_t
SpyArrayFromZin(ZiNum zin, PySyl *spyArray, size_t maxCount, MVBool abridge)
{
  char line[3000];
  MVFpos fpos = ZiAskIndex(zin, nullptr);
  if (fpos < 0) return 0;
  if (GetDbOneLine(CHOOSE_DICT_ZIDIAN, fpos, line, sizeof line) != MV_OK) return 0;
  /* MV_NOT_OK from the abridging only says the line had nothing to hide */
  if (abridge) AbridgeString(line);
  return GetZiSpy(line, maxCount, spyArray);
}

void
DoPinyin(void)
{
  UUDoComDialogDef(UU_PYZI, "Chinese syllable in pinyin:", "");
}

MVStatus
DoUsePyZi(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  const char *arg = u ? UUArg(u, 1) : nullptr;
  if (arg == nullptr) return MV_ERR_PARAM;
  size_t len = 0;
  PySyl spy = PySpyLen(arg, &len);
  char py[16] = "";
  size_t n = 0;
  ZiNum *zins = nullptr;
  if (spy != 0) {
    SpyPy(py, spy);
    zins = (ZiNum *)MirvakAlloc(PYZI_MAX * sizeof(ZiNum));
    if (zins == nullptr) {
      SorryNoMemory(4612);
      return MV_ERR_MEM_FULL;
    }
    n = FilteredZinArrayFromSpy(spy, zins, PYZI_MAX, u);
    if (n == 0) {
      SummarizeList(w);
      AppendHanziFilterDescription(w);
    }
  } else {
    WjAppendStr(w, "Invalid Pinyin\n");
    WjAppendStr(w, arg);
    WjAppendStr(w, "\n");
    u->full = 1;
  }
  char title[128];
  snprintf(title, sizeof title, "%s%s", PYZI_TITLE_PREFIX, spy != 0 ? py : arg);
  WjSetTitle(w, title);
  ShowTitlebar(w);
  MVStatus st = n > 0 ? DictUseZinList(w, zins, n) : MV_OK;
  MirvakFreeIfNotNull(zins);
  return st;
}

MVStatus
GetPyZiSingleArg(Wenjian *w, char *buf, size_t bufSize)
{
  const char *t = w ? WjTitle(w) : nullptr;
  size_t pre = sizeof PYZI_TITLE_PREFIX - 1;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  if (t == nullptr || strncmp(t, PYZI_TITLE_PREFIX, pre) != 0) return MV_NOT_OK;
  UUCopyWhole(buf, bufSize, t + pre, strlen(t + pre));
  return MV_OK;
}

/* ---- Long character lists ----------------------------------------------------- */

MVBool HasZinListInfoUnum(UUsageNum u) { return u == UU_BZ || u == UU_PYZI; }

MVStatus
FreeZinListInfo(void *p)
{
  ZinListInfo *info = (ZinListInfo *)p;
  if (info == nullptr) return MV_OK;
  if (!MV_CHECK_READY(info, "ch_dict")) return MV_ERR_BOGUS_STRUCT;
  MVStatus st = info->status;
  MirvakFreeIfNotNull(info->zinArray);
  info->ready = MV_FREED;
  MirvakFree(info);
  return st;
}

/* The closing lines of a long list once its last characters are shown. */
static void
CloseZinList(Wenjian *w, UUsage *u)
{
  u->full = 1;
  SummarizeList(w);
  AppendHanziFilterDescription(w);
}

MVStatus
DictUseZinList(Wenjian *w, const ZiNum *zinList, size_t zinCount)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || !HasZinListInfoUnum(u->num) || (zinList == nullptr && zinCount > 0)) return MV_ERR_PARAM;
  if (zinCount <= ZINLIST_CHUNK) {
    u->full = 1;
    MVStatus st = AppendZinList(w, zinList, zinCount);
    if (st == MV_OK) CloseZinList(w, u);
    return st;
  }
  MVStatus st = AppendZinList(w, zinList, ZINLIST_CHUNK);
  if (st != MV_OK) return st;
  FreeThing(u);
  ZinListInfo *info = (ZinListInfo *)MirvakAlloc(sizeof *info);
  size_t rest = zinCount - ZINLIST_CHUNK;
  ZiNum *arr = info ? (ZiNum *)MirvakAlloc(rest * sizeof(ZiNum)) : nullptr;
  if (info == nullptr || arr == nullptr) {
    SorryNoMemory(info == nullptr ? 4670 : 4671);
    SorryNoMemory(4611);
    MirvakFreeIfNotNull(info);
    return MV_ERR_MEM_FULL;
  }
  memcpy(arr, zinList + ZINLIST_CHUNK, rest * sizeof(ZiNum));
  info->zinArray = arr;
  info->zinCount = rest;
  info->status = MV_OK;
  info->ready = MV_READY;
  UUSetThing(u, info);
  return MV_OK;
}

MVStatus
DictAppendZinList(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || !HasZinListInfoUnum(u->num)) return MV_ERR_PARAM;
  ZinListInfo *info = (ZinListInfo *)u->thing;
  if (info == nullptr) return MV_NOT_OK;
  if (!MV_CHECK_READY(info, "ch_dict")) return MV_ERR_BOGUS_STRUCT;
  if (info->zinCount <= ZINLIST_CHUNK) {
    MVStatus st = AppendZinList(w, info->zinArray, info->zinCount);
    FreeThing(u);
    if (st == MV_OK) CloseZinList(w, u);
    else u->full = 1;
    return st;
  }
  MVStatus st = AppendZinList(w, info->zinArray, ZINLIST_CHUNK);
  if (st != MV_OK) return info->status = st;
  info->zinCount -= ZINLIST_CHUNK;
  memmove(info->zinArray, info->zinArray + ZINLIST_CHUNK, info->zinCount * sizeof(ZiNum));
  ZiNum *shrunk = (ZiNum *)MirvakRealloc(info->zinArray, info->zinCount * sizeof(ZiNum));
  if (shrunk == nullptr) return info->status = MV_ERR_MEM_FULL;
  info->zinArray = shrunk;
  return info->status = MV_OK;
}

/* ---- Given characters ----------------------------------------------------------- */

MVStatus
DoUseZiList(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  const char *arg = u ? UUArg(u, 1) : nullptr;
  if (arg == nullptr) return MV_NOT_OK;
  WjSetTitle(w, "List");
  u->full = 1;
  ZiNum zins[ZINLIST_CHUNK];
  size_t n = 0;
  for (const char *p = arg; *p && n < ZINLIST_CHUNK;) {
    ZiNum z = ZiNumberAdvance(&p);
    if (z == 0) break;
    if (z >= 0x3400) zins[n++] = z;
  }
  if (n == 0) return WjAppendStr(w, "Empty List\n");
  return AppendZinList(w, zins, n);
}

/* ---- Endless lists: shared key handling ----------------------------------------- */

static void
PutKeyU32(UUsage *u, u32 n)
{
  PutU32BE(u->key, n);
  u->keyLen = 4;
}

/* ---- Characters by frequency ---------------------------------------------------- */

/* The 3,000 characters of the most-used file into ranks; MV_OK only when
** all 3,000 were there. A short file is reported with its count, so that an
** empty list is not taken for a list of nothing. */
static MVStatus
ReadMostUsed(ZiNum *ranks)
{
  char path[1024];
  FILE *f = OpenMirvakFile(TEXTPATH, MostUsedHanziFilename, "rb", path, sizeof path);
  if (f == nullptr) {
    SorryFileNotFound(MostUsedHanziFilename);
    return MV_ERR_FNF;
  }
  MirvakFileFormat ff = FFormatUnicodeFromSignature(f);
  size_t n = 0;
  for (int32_t c; n < ZIFREQ_LIST_RANKS && (c = FFGetXlatToUnicode(f, ff)) != EOF;) {
    if (c < 0x3400 || !ZinIsLegal((ZiNum)c) || ZinIsNoncharacter((ZiNum)c)) continue;
    ranks[n++] = (ZiNum)c;
  }
  fclose(f);
  if (n == ZIFREQ_LIST_RANKS) return MV_OK;
  char msg[160];
  snprintf(msg, sizeof msg, "%s holds %zu characters instead of %d.", MostUsedHanziFilename, n,
           ZIFREQ_LIST_RANKS);
  SorryGenericWarning(msg);
  return MV_NOT_OK;
}

MVStatus
UUAppendZiFreqTopless(Wenjian *w, int whither, double pos, const char *newArg)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  u32 start, count;
  if (newArg != nullptr) {
    unsigned long v = strtoul(newArg, nullptr, 10);
    start = v == 0 ? 1 : v > ZIFREQ_LIST_RANKS ? ZIFREQ_LIST_RANKS : (u32)v;
    count = ZIFREQ_LIST_CHUNK;
    WjWipe(w);
    u->full = 0;
  } else if (UUToplessChunkStart(w, whither, pos, 1, ZIFREQ_LIST_RANKS, ZIFREQ_LIST_CHUNK, &start, &count) != MV_OK) {
    return MV_NOT_OK;
  }
  PutKeyU32(u, start);
  ZiNum *ranks = (ZiNum *)MirvakAlloc(ZIFREQ_LIST_RANKS * sizeof(ZiNum));
  if (ranks == nullptr) {
    SorryNoMemory(4631);
    return MV_ERR_MEM_FULL;
  }
  MVStatus st = MV_OK;
  if (start <= ZIFREQ_LIST_RANKS && ReadMostUsed(ranks) == MV_OK) {
    u32 end = start + count - 1;
    if (end >= ZIFREQ_LIST_RANKS) {
      end = ZIFREQ_LIST_RANKS;
      u->full = 1;
    }
    st = AppendZinList(w, ranks + start - 1, end - start + 1);
  }
  MirvakFree(ranks);
  if (whither != TOPLESS_INSERT) UUToplessSetEndKey(w, 4, u->key, 0);
  return st;
}

MVStatus
DoUseZiFreq(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  WjSetTitle(w, "List Characters by Frequency");
  ShowTitlebar(w);
  const char *arg = UUArg(u, 1);
  return AppendOrInsertToplessChunk(w, TOPLESS_APPEND, 0, arg ? arg : "1", NOT_DRAGGING_THUMB);
}

double
ZifreqScrollbarPosition(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  Vindo *v = w ? WjVindo(w) : nullptr;
  if (u == nullptr || v == nullptr || WjLineArray(w) == nullptr) return 0;
  /* the rank at the start of the line after the top row (or of the top
  ** row's line when none follows) */
  char buf[32];
  WjPos keep = WjGetPos(w);
  WjPos top = LAGet(w, 0);
  WjSetPos(w, top);
  if (WjDownLine(w) != MV_OK) WjSetPos(w, top);
  WjReadChompLine(w, buf, sizeof buf);
  WjSetPos(w, keep);
  long n = strtol(buf, nullptr, 10);
  if (n < 1 || n > ZIFREQ_LIST_RANKS) return 0;
  if (n + VVCountRows(v) > ZIFREQ_LIST_RANKS) return 1;
  return (double)(n - 1) / ZIFREQ_LIST_RANKS;
}

/* ---- Characters by code point ---------------------------------------------------- */

static void
RoverCallbackForUnicode(MVStatus status, const char *text, void *)
{
  ListUnicodeDialogCallback(status, text);
}

void
ListUnicode(void)
{
  static RoverDialog rover;
  RoverInitialize(&rover);
  rover.prompt = "List Unicode characters starting with...";
  rover.longPrompt = "(enter a character or a Unicode number):";
  rover.defaultValue = "4E00";
  rover.help = 3;
  rover.callback = RoverCallbackForUnicode;
  RoverEdit(&rover);
}

void
ListUnicodeDialogCallback(MVStatus status, const char *buf)
{
  if (status != MV_OK || buf == nullptr || buf[0] == 0) return;
  if (strncasecmp(buf, "U+", 2) == 0 || strncasecmp(buf, "0x", 2) == 0) {
    buf += 2;
    if (buf[0] == 0) return;
  }
  UUNewWindowForUnparsedCommand(nullptr, -3, UU_ZINUM, buf, nullptr);
}

/* The start of a code-point list for a name of a script, else the text. */
static const char *
ZinumNamedStart(const char *arg)
{
  static const struct {
    const char *name, *start;
  } names[] = {{"greek", "3B1"},   {"hebrew", "5D0"},   {"kana", "3041"}, {"hiragana", "3041"},
               {"katakana", "30A1"}, {"bopomofo", "3105"}, {"jamo", "3131"}, {"hangul", "AC00"},
               {"emoji", "1F300"}};
  for (const auto &n : names)
    if (strcasecmp(arg, n.name) == 0) return n.start;
  return arg;
}

/* The first code point a new argument names: one character is itself; else
** hexadecimal (capped at U+10FFFF); text that is no number: its first
** character. */
static u32
ZinumFromArg(const char *arg)
{
  const char *p = arg;
  ZiNum first = ZiNumberAdvance(&p);
  if (*p == 0) return first;
  char *end = nullptr;
  unsigned long long v = strtoull(arg, &end, 16);
  if (end == arg) return first;
  return v > ZINUM_LIST_LAST ? ZINUM_LIST_LAST : (u32)v;
}

/* One entry of the code-point list: "XXXX:\t", then the character as shown. */
static void
AppendZinumEntry(Wenjian *w, u32 c)
{
  char head[16];
  snprintf(head, sizeof head, "%04lX:\t", (unsigned long)c);
  WjAppendStr(w, head);
  ZiNum z = (ZiNum)c;
  if (ZinIsDiacritic(z)) WjAppendZin(w, 0xA0);
  MVBool replace = !ZinIsLegal(z) || z == '\t' || z == '\n' || z == '\r' ||
                   (ZinIsNoncharacter(z) && CfgOptionReplaceNoncharacters(MV_ASK));
  WjAppendZin(w, replace ? 0xFFFD : z);
}

MVStatus
UUAppendZinumTopless(Wenjian *w, int whither, double pos, const char *newArg)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  u32 start, count;
  if (newArg != nullptr) {
    start = ZinumFromArg(newArg);
    count = ZINUM_LIST_CHUNK;
    WjWipe(w);
    u->full = 0;
  } else if (UUToplessChunkStart(w, whither, pos, 0, ZINUM_LIST_LAST, ZINUM_LIST_CHUNK, &start, &count) != MV_OK) {
    return MV_NOT_OK;
  }
  PutKeyU32(u, start);
  u32 i = 0;
  for (; i < count; i++) {
    u32 c = start + i;
    AppendZinumEntry(w, c);
    if (c >= ZINUM_LIST_LAST) {
      u->full = 1;
      i++;
      break;
    }
    WjAppendStr(w, i % 4 == 3 || i + 1 == count ? "\n" : " \t");
  }
  if (u->full && WjNBytes(w) > 0 && !WjEndsInNewline(w)) WjAppendStr(w, "\n");
  if (whither != TOPLESS_INSERT) UUToplessSetEndKey(w, 4, u->key, 0);
  return MV_OK;
}

MVStatus
DoUseZinumTopless(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  const char *arg = UUArg(u, 1);
  WjSetTitle(w, "List Characters by Unicode");
  ShowTitlebar(w);
  return AppendOrInsertToplessChunk(w, TOPLESS_APPEND, 0, ZinumNamedStart(arg ? arg : "4E00"),
                                    NOT_DRAGGING_THUMB);
}

double
ZinumScrollbarPosition(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || u->keyLen != 4) return 0;
  u32 c = GetU32BE(u->key);
  return c > ZINUM_LIST_LAST ? 0 : (double)c / ZINUM_LIST_LAST;
}
