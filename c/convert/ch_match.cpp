/*
** ch_match.cpp: word segmentation ("Segment Hanzi" and the hidden first
** step of every pinyin copy).
**
** Every run of hanzi is read in chunks of at most 300 characters and divided
** twice by maximum matching against the word dictionary (Cidian): forwards
** and backwards, words of at most 20 characters. The junction after each
** character records which matching ends a word there (bit 0 forwards, bit 1
** backwards); where the two disagree, the stretch between agreed junctions
** is written as fix notation holding both divisions, the preferred one
** first (visible segmentation), or as the preferred one alone (hidden).
** Words are separated by " | "; markup tags and existing {hanzi|pinyin}
** stacks pass through unchanged. Neighbouring chunks of one long run are
** separated by " | " too, so that no two words merge at the seam.
**
** The Cidian's index and record file stay open for the whole run (the
** look-ups that keep them open) and are closed at its end.
*/
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"

#include "base/ch_tag.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_ci.h"
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
#include "shell/ch_show.h"
#include "text/ch_filfo.h"
#include "text/ch_find.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <string>

#define CHUNK_MAX 300
#define WORD_MAX 20
#define SEPARATOR " | "
#define FREQ_UNKNOWN 65535

typedef struct SegInfo {
  MVBool hiddenSegmentation;
  MVBool calledFromPinyin;
  u32 ambigCount;
  MirvakTree *tree; /* the Cidian index, opened by the first look-up */
  FILE *dbFile;     /* the Cidian record file, likewise */
} SegInfo;

/* ---- Reading hanzi from a document --------------------------------------------------------- */

ZiNum
WjLookaheadZin(Wenjian *w)
{
  WjPos keep = WjGetPos(w);
  if (keep >= WjNBytes(w)) return (ZiNum)-1;
  ZiNum z = WjGetZin(w);
  WjSetPos(w, keep);
  return z;
}

size_t
ReadChunkOfHanzi(Wenjian *w, WjPos end, ZiNum *zins, size_t maxCount)
{
  size_t n = 0;
  while (n < maxCount && WjGetPos(w) < end) {
    WjPos at = WjGetPos(w);
    ZiNum z = WjGetZin(w);
    if (!ZinIsCJK(z)) {
      WjSetPos(w, at);
      break;
    }
    zins[n++] = FFXlatCompatible(z);
  }
  return n;
}

MVStatus
AdvancePastChunkSeparator(Wenjian *w)
{
  ZiNum z = WjGetZin(w);
  if (z == ' ') z = WjGetZin(w);
  if (z != '|') return MV_NOT_OK;
  if (WjLookaheadZin(w) == ' ') WjGetZin(w);
  return MV_OK;
}

/* ---- Dictionary look-ups ------------------------------------------------------------------------ */

static MVBool
isWord(SegInfo *si, const ZiNum *z, size_t n)
{
  if (n == 1) return 1;
  MirvakItem item;
  return CiaAskIndexKeepOpen(z, n, &item, &si->tree) == vocabStatusFound;
}

static MVBool
allNumerals(const ZiNum *z, size_t n)
{
  static const ZiNum numerals[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03,
                                   0x516B, 0x4E5D, 0x5341, 0x767E, 0x96F6, 0};
  for (size_t i = 0; i < n; i++)
    if (StringZin(numerals, z[i]) == nullptr) return 0;
  return 1;
}

/* The frequency of the word z[first..last] (larger is more frequent),
** FREQ_UNKNOWN when the Cidian does not know it. */
static u32
GetCidianFreq(SegInfo *si, const ZiNum *z, size_t first, size_t last, MVBool *hasStar)
{
  size_t n = last - first + 1;
  MirvakItem item;
  u32 freq = FREQ_UNKNOWN;
  if (hasStar) *hasStar = 0;
  if (CiaAskIndexKeepOpen(z + first, n, &item, &si->tree) == vocabStatusFound) {
    i32 f = GetCiFreqFromFpos(item, &si->dbFile, hasStar);
    if (f >= 0) freq = (u32)f;
  }
  if ((freq == FREQ_UNKNOWN || freq == 5) && allNumerals(z + first, n)) freq = 6;
  return freq;
}

/* ---- Matching --------------------------------------------------------------------------------- */

/* The longest run from each start that begins some word (1 at least), so
** that no longer candidate is asked: most starts begin no word of more
** than two or three characters. */
static void
prefixLengths(SegInfo *si, const ZiNum *z, size_t n, unsigned char *maxLen)
{
  for (size_t i = 0; i < n; i++) {
    size_t limit = n - i < WORD_MAX ? n - i : WORD_MAX, len = 1;
    while (len < limit && XfCiPrefixExists(&si->tree, z + i, len + 1)) len++;
    maxLen[i] = (unsigned char)len;
  }
}

static void
matchForwards(SegInfo *si, const ZiNum *z, size_t n, const unsigned char *maxLen, unsigned char *j)
{
  for (size_t i = 0; i < n;) {
    size_t len = maxLen[i];
    while (len > 1 && !isWord(si, z + i, len)) len--;
    if (i + len < n) j[i + len - 1] |= 1;
    i += len;
  }
}

static void
matchBackwards(SegInfo *si, const ZiNum *z, size_t n, const unsigned char *maxLen, unsigned char *j)
{
  for (size_t e = n; e > 0;) {
    size_t len = e < WORD_MAX ? e : WORD_MAX;
    while (len > 1 && (len > maxLen[e - len] || !isWord(si, z + e - len, len))) len--;
    if (e - len > 0) j[e - len - 1] |= 2;
    e -= len;
  }
}

static size_t
countWords(const unsigned char *j, size_t w, size_t i, int bit, size_t *longest)
{
  size_t words = 0, start = w;
  *longest = 0;
  for (size_t k = w; k <= i; k++) {
    if (k == i || (j[k] & bit)) {
      words++;
      if (k - start + 1 > *longest) *longest = k - start + 1;
      start = k + 1;
    }
  }
  return words;
}

/* The best frequency among the words of length len of one division. */
static long
bestFreq(SegInfo *si, const ZiNum *z, const unsigned char *j, size_t w, size_t i, int bit, size_t len,
         MVBool *star, MVBool isBackward, MVBool *stopped)
{
  long best = -1;
  *star = 0;
  size_t start = w;
  for (size_t k = w; k <= i; k++) {
    if (!(k == i || (j[k] & bit))) continue;
    size_t wl = k - start + 1;
    if (wl == len) {
      MVBool last = k == i;
      if (isBackward && last) {
        MVBool shiStretch = i - w + 1 == 3 && z[w] == 0x662F;
        if (z[i] == 0x7684 || (z[i] == 0x4E86 && !shiStretch)) {
          *stopped = 1;
          return best;
        }
      }
      MVBool hasStar = 0;
      u32 f = GetCidianFreq(si, z, start, k, &hasStar);
      if (isBackward && last && (z[i] == 0x5730 || z[i] == 0x4EBA)) hasStar = 0;
      if (f != FREQ_UNKNOWN && (long)f > best) {
        best = (long)f;
        if (!hasStar) *star = 0;
      }
      if (hasStar && (f == FREQ_UNKNOWN || (long)f >= best)) *star = 1;
    }
    start = k + 1;
  }
  return best;
}

/* Whether the forward division of z[w..i] is preferred to the backward one. */
static MVBool
preferForwards(SegInfo *si, const ZiNum *z, const unsigned char *j, size_t w, size_t i)
{
  size_t lf, lb;
  size_t nf = countWords(j, w, i, 1, &lf), nb = countWords(j, w, i, 2, &lb);
  if (nf != nb) return nf < nb;
  MVBool near = (lf == 2 && lb == 3) || (lf == 3 && lb == 2) || (lf == 4 && lb == 3);
  if (lf != lb && !near) return lf > lb;
  size_t tf = lf, tb = lb;
  while (tf > 1 && tb > 1) {
    MVBool sf, sb, stopped = 0;
    long bf = bestFreq(si, z, j, w, i, 1, tf, &sf, 0, &stopped);
    long bb = bestFreq(si, z, j, w, i, 2, tb, &sb, 1, &stopped);
    if (bf != bb) return bf > bb;
    if (tf != tb) return tf > tb;
    if (sf != sb) return !sb;
    tf--;
    tb--;
  }
  if (z[w] == 0x6240) return !(j[w] & 2); /* 所 */
  return 1;
}

static void
writeDivision(XfOut *o, const ZiNum *z, const unsigned char *j, size_t w, size_t i, int bit)
{
  for (size_t k = w; k <= i; k++) {
    XfPutZin(o, z[k]);
    if (k < i && (j[k] & bit)) XfPutStr(o, SEPARATOR);
  }
}

/* Hidden segmentation: 人, 是 and 了 after a short word stand alone. */
static void
hiddenRules(SegInfo *si, const ZiNum *z, size_t n, unsigned char *j)
{
  for (size_t i = 2; i < n; i++) {
    if (z[i] != 0x4EBA && z[i] != 0x662F && z[i] != 0x4E86) continue;
    if (!j[i] || !j[i - 1] || j[i - 2] == 3) continue;
    MVBool tail = n - i - 1 < 2 || (j[i] & 2) || (i + 1 < n && (j[i + 1] & 2)) || (i + 2 < n && (j[i + 2] & 2));
    if (!tail) continue;
    size_t k = i;
    while (k < n && !(j[k] & 2)) k++;
    if (k >= n) k = n - 1;
    if (k == i || GetCidianFreq(si, z, i, k, nullptr) < 501) j[i] = 3;
  }
}

static void
segmentChunk(SegInfo *si, XfOut *o, ZiNum *z, size_t n)
{
  unsigned char j[CHUNK_MAX];
  unsigned char maxLen[CHUNK_MAX];
  if (n == 0 || n > CHUNK_MAX) return;
  memset(j, 0, n);
  prefixLengths(si, z, n, maxLen);
  matchForwards(si, z, n, maxLen, j);
  matchBackwards(si, z, n, maxLen, j);
  j[n - 1] = 3;
  if (si->hiddenSegmentation) hiddenRules(si, z, n, j);
  size_t w = 0;
  MVBool disagree = 0;
  for (size_t i = 0; i < n; i++) {
    if (j[i] == 1 || j[i] == 2) disagree = 1;
    if (j[i] != 3) continue;
    if (!disagree) {
      for (size_t k = w; k <= i; k++) XfPutZin(o, z[k]);
    } else {
      MVBool fwd = preferForwards(si, z, j, w, i);
      if (!si->hiddenSegmentation) XfPutStr(o, FIX_HEAD FIX_BULL);
      writeDivision(o, z, j, w, i, fwd ? 1 : 2);
      if (!si->hiddenSegmentation) {
        XfPutStr(o, ";" FIX_BULL);
        writeDivision(o, z, j, w, i, fwd ? 2 : 1);
        XfPutStr(o, FIX_CLOSE);
      }
      si->ambigCount++;
    }
    if (i + 1 < n) XfPutStr(o, SEPARATOR);
    w = i + 1;
    disagree = 0;
  }
}

/* ---- The worker ------------------------------------------------------------------------------------ */

static void
segmentInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  SegInfo *si = (SegInfo *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  XfPut(&out, "|", 1);
  ZiNum z[CHUNK_MAX];
  MVBool chunkWasFull = 0; /* the last chunk stopped at CHUNK_MAX inside a run */
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    if (c == '<' && (n = XfTagLength(t, i)) > 0 && i + n < t.size() /* a byte of the range must follow it */) {
      XfPut(&out, t.data() + i, n);
      i += n;
    } else if (c == '{' && (n = XfStackLength(t, i)) > 0) {
      XfPut(&out, t.data() + i, n);
      i += n;
    } else if (ZinIsCJK(c)) {
      if (chunkWasFull) XfPutStr(&out, SEPARATOR);
      size_t k = XfReadHanzi(t, &i, z, CHUNK_MAX);
      segmentChunk(si, &out, z, k);
      int l2;
      chunkWasFull = k == CHUNK_MAX && i < t.size() && ZinIsCJK(XfZinAt(t, i, &l2));
      xf->pos = xf->start + (WjPos)i;
      if (GenericProgressShouldStop(pei)) break;
      continue;
    } else {
      XfPut(&out, t.data() + i, (size_t)len);
      i += (size_t)len;
    }
    chunkWasFull = 0;
  }
  XfFlush(&out);
}

u32
MakeSegmentedCopy(XformOptions *xf, MVBool hiddenSegmentation, MVBool calledFromPinyin)
{
  if (xf == nullptr || xf->wDst == nullptr) return 0;
  SegInfo si = {hiddenSegmentation, calledFromPinyin, 0, nullptr, nullptr};
  void *oldFoo = xf->foo;
  xf->foo = &si;
  XformWrapper(xf, hiddenSegmentation ? "Auto-segmenting..." : "Segmenting...", segmentInner);
  xf->foo = oldFoo;
  if (si.tree) MirvakTreeClose(si.tree);
  if (si.dbFile) fclose(si.dbFile);
  InvalidateVindo(xf->wDst);
  if (!hiddenSegmentation && si.ambigCount > 0) {
    char line[120];
    snprintf(line, sizeof line,
             calledFromPinyin ? "%lu ambiguities need fixing. After making the needed" : "%lu ambiguities need fixing",
             (unsigned long)si.ambigCount);
    if (calledFromPinyin) DialogAck2(line, "changes you may repeat the command to make a pinyin copy.");
    else DialogAck(line);
    if (xf->end - xf->start > 50 && WjVindo(xf->wDst)) SearchFindFix(xf->wDst);
  }
  return si.ambigCount;
}
