/*
** ch_text.cpp: the text buffer Twxt.
**
** A Twxt holds the bytes of one text (normally a document's UTF-8 text) as a
** doubly linked chain of blocks of the temporary block store (ch_b.cpp), so a
** text of many megabytes costs only the few blocks pinned at a time. Access
** is through one cursor: a read returns the byte at the cursor and moves on;
** an insert puts bytes before the cursor and leaves the cursor after them.
** The document (ch_w.cpp) wraps a Twxt; the single-line editor, undo, the
** codecs and the clipboard use it directly.
**
** Invariants every operation keeps:
**   1. an empty text has no blocks (block numbers none, positions 0);
**   2. a non-empty text's chain runs firstBlock..lastBlock through `next`
**      and back through `prev`; every block holds 1..8,176 bytes and the
**      sizes add up to nBytes;
**   3. the cursor's block holds the byte at thisPos (at offset thisPos -
**      blockPos < nbytes); at a boundary the cursor belongs to the later
**      block; only at the end of the text does it stand at offset nbytes of
**      the last block;
**   4. no NUL is stored: byte 0 is written as a space.
**
** Seeking. Besides the chain, each text keeps an in-memory index of its
** blocks (number and size, in chain order) in groups of at most
** IX_GROUP_MAX entries with a byte total per group. Positioning walks the
** group totals and then one group, never the blocks on disk, so a seek costs
** O(sqrt(blocks)) additions and no block reads. The index mirrors the chain
** exactly and is kept in step by every operation that changes a block's size
** or the chain; it can always be rebuilt from the chain (TwxtIx). The block
** format on disk is unchanged by it.
**
** Reading. Sequential readers copy the cursor's block once into the index's
** read cache and read it there; crossing into the next or previous block
** uses the index hint, never a seek. Loading a block opens the text's read
** window on it (ch_text.h), from which the inline character readers decode
** without a call; only a block's first character and those within four
** bytes of its edges come here (counted in TwxtReadCounts). Lines are found
** with memchr and memrchr in the cached block.
**
** Inserting into a full block first spills bytes into a neighbour with room
** and splits the block only when both neighbours are full, so appending
** fills blocks completely.
*/
#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "text/ch_text.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#define DATA BLWCK_DATA_SIZE
#define IX_GROUP_MAX 128 /* entries per index group before it is split */

typedef struct TwxtEntry {
  BlwckNum num; /* block number */
  i32 size;     /* data bytes in use, as the block header says */
} TwxtEntry;

typedef struct TwxtGroup {
  std::vector<TwxtEntry> e; /* 1..IX_GROUP_MAX entries, chain order */
  i64 total;                /* sum of the entries' sizes */
} TwxtGroup;

struct TwxtIndex {
  std::vector<TwxtGroup> g; /* empty for an empty text */
  MVBool built;             /* mirrors the chain */
  size_t cg, ci;            /* where the cursor's block was last seen (a hint) */
  /* Read cache: a copy of one block's data, so that sequential reading pins
  ** each block once instead of once per byte. Dropped by every operation
  ** that changes the text (TwxtChanging). */
  uc *rc;                   /* DATA bytes, allocated on the first read */
  BlwckNum rcNum;           /* block copied, BLWKNUM_NONE when empty */
  i32 rcSize;               /* its data bytes */
  BlwckNum rcNext;          /* its next block */
  ~TwxtIndex() { delete[] rc; }
};

typedef struct IxLoc {
  size_t g, i;
} IxLoc;

/* ---- UTF-8 ---------------------------------------------------------------- */

static inline MVBool
Utf8Cont(uc c)
{
  return (c & 0xC0) == 0x80;
}

/* ---- Counters ------------------------------------------------------------ */

static TwxtReadCounts readCounts;

void
TwxtGetReadCounts(TwxtReadCounts *c)
{
  if (c) *c = readCounts;
}

/* ---- The index ----------------------------------------------------------- */

static TwxtEntry &
IxAt(TwxtIndex *ix, IxLoc L)
{
  return ix->g[L.g].e[L.i];
}

static MVBool
IxNext(TwxtIndex *ix, IxLoc L, IxLoc *out)
{
  if (L.i + 1 < ix->g[L.g].e.size()) {
    *out = {L.g, L.i + 1};
    return 1;
  }
  if (L.g + 1 < ix->g.size()) {
    *out = {L.g + 1, 0};
    return 1;
  }
  return 0;
}

static MVBool
IxPrev(TwxtIndex *ix, IxLoc L, IxLoc *out)
{
  if (L.i > 0) {
    *out = {L.g, L.i - 1};
    return 1;
  }
  if (L.g > 0) {
    *out = {L.g - 1, ix->g[L.g - 1].e.size() - 1};
    return 1;
  }
  return 0;
}

static void
IxSetSize(TwxtIndex *ix, IxLoc L, i32 size)
{
  ix->g[L.g].total += size - IxAt(ix, L).size;
  IxAt(ix, L).size = size;
}

static void
IxSetHint(TwxtIndex *ix, IxLoc L)
{
  ix->cg = L.g;
  ix->ci = L.i;
}

/* Inserts an entry after *at; returns its place and keeps *at right when the
** group is split. */
static IxLoc
IxInsertAfter(TwxtIndex *ix, IxLoc *at, TwxtEntry en)
{
  TwxtGroup &gr = ix->g[at->g];
  gr.e.insert(gr.e.begin() + (long)at->i + 1, en);
  gr.total += en.size;
  IxLoc n = {at->g, at->i + 1};
  if (gr.e.size() > IX_GROUP_MAX) {
    size_t half = gr.e.size() / 2;
    TwxtGroup ng;
    ng.e.assign(gr.e.begin() + (long)half, gr.e.end());
    ng.total = 0;
    for (const TwxtEntry &x : ng.e) ng.total += x.size;
    gr.e.resize(half);
    gr.total -= ng.total;
    ix->g.insert(ix->g.begin() + (long)at->g + 1, std::move(ng));
    if (at->i >= half) *at = {at->g + 1, at->i - half};
    if (n.i >= half) n = {n.g + 1, n.i - half};
  }
  return n;
}

static void
IxRemove(TwxtIndex *ix, IxLoc L)
{
  TwxtGroup &gr = ix->g[L.g];
  gr.total -= gr.e[L.i].size;
  gr.e.erase(gr.e.begin() + (long)L.i);
  if (gr.e.empty()) ix->g.erase(ix->g.begin() + (long)L.g);
}

/* The block holding position pos (the later one at a boundary, the last one
** at the end) and the position of its first byte. */
static MVBool
IxLocate(TwxtIndex *ix, WjPos pos, WjPos nBytes, IxLoc *L, WjPos *start)
{
  if (ix->g.empty()) return 0;
  if (pos >= nBytes) {
    L->g = ix->g.size() - 1;
    L->i = ix->g[L->g].e.size() - 1;
    *start = nBytes - IxAt(ix, *L).size;
    return 1;
  }
  readCounts.seeks++;
  i64 s = 0;
  for (size_t g = 0; g < ix->g.size(); g++) {
    if (pos >= s + ix->g[g].total) {
      s += ix->g[g].total;
      continue;
    }
    const std::vector<TwxtEntry> &e = ix->g[g].e;
    for (size_t i = 0; i < e.size(); i++) {
      if (pos < s + e[i].size) {
        *L = {g, i};
        *start = (WjPos)s;
        return 1;
      }
      s += e[i].size;
    }
  }
  return 0;
}

/* Rebuilds the index from the chain; 0 when the chain cannot be read or does
** not add up to the text's length. */
static MVBool
IxBuild(Twxt *t, TwxtIndex *ix)
{
  ix->g.clear();
  ix->built = 0;
  ix->rcNum = BLWKNUM_NONE;
  i64 sum = 0;
  BlwckNum n = t->nBytes > 0 ? t->firstBlock : BLWKNUM_NONE;
  while (n != BLWKNUM_NONE) {
    BlockDescription bd = {BLWKNUM_NONE, BLWKNUM_NONE, 0};
    if (sum >= t->nBytes || GetBlockDescription(n, &bd) != MV_OK || bd.size == 0 || bd.size > DATA) return 0;
    if (ix->g.empty() || ix->g.back().e.size() >= IX_GROUP_MAX / 2) ix->g.push_back(TwxtGroup{{}, 0});
    ix->g.back().e.push_back({n, bd.size});
    ix->g.back().total += bd.size;
    sum += bd.size;
    if (bd.next == BLWKNUM_NONE && n != t->lastBlock) return 0;
    n = bd.next;
  }
  if (sum != t->nBytes) return 0;
  ix->built = 1;
  ix->cg = ix->ci = (size_t)-1;
  return 1;
}

/* The text's index, built when needed; null when it cannot be had. */
static TwxtIndex *
TwxtIx(Twxt *t)
{
  if (t->index == nullptr) {
    t->index = new (std::nothrow) TwxtIndex();
    if (t->index == nullptr) {
      SorryNoMemory(3801);
      return nullptr;
    }
    t->index->rcNum = BLWKNUM_NONE;
  }
  if (!t->index->built && !IxBuild(t, t->index)) {
    SorryGenericError("Twxt chain does not match its length");
    return nullptr;
  }
  return t->index;
}

/* Where the cursor's block stands in the index. */
static MVBool
IxCursor(Twxt *t, TwxtIndex *ix, IxLoc *L)
{
  if (ix->cg < ix->g.size() && ix->ci < ix->g[ix->cg].e.size() && ix->g[ix->cg].e[ix->ci].num == t->thisBlock) {
    *L = {ix->cg, ix->ci};
    return 1;
  }
  WjPos start = 0;
  if (!IxLocate(ix, t->thisPos, t->nBytes, L, &start) || IxAt(ix, *L).num != t->thisBlock ||
      start != t->blockPos)
    return 0;
  IxSetHint(ix, *L);
  return 1;
}

/* A position in the cursor's block or in a neighbour of it, found from the
** index hint without walking the index: how line readers and short moves
** cross block boundaries. 0 when pos lies further away (or at the end of the
** text, which IxLocate finds at once). */
static MVBool
IxNear(Twxt *t, TwxtIndex *ix, WjPos pos, IxLoc *L, WjPos *start)
{
  if (pos >= t->nBytes || !(ix->cg < ix->g.size() && ix->ci < ix->g[ix->cg].e.size()) ||
      ix->g[ix->cg].e[ix->ci].num != t->thisBlock)
    return 0;
  IxLoc H = {ix->cg, ix->ci}, N;
  WjPos at = t->blockPos, size = IxAt(ix, H).size;
  if (pos >= at && pos < at + size) {
    *L = H;
    *start = at;
    return 1;
  }
  if (pos >= at + size && IxNext(ix, H, &N) && pos < at + size + IxAt(ix, N).size) {
    *L = N;
    *start = at + size;
    return 1;
  }
  if (pos < at && IxPrev(ix, H, &N) && pos >= at - IxAt(ix, N).size) {
    *L = N;
    *start = at - IxAt(ix, N).size;
    return 1;
  }
  return 0;
}

/* ---- Small helpers --------------------------------------------------------- */

/* Every operation that changes a text's bytes or chain calls this first,
** with the lowest position it changes. */
static std::atomic<u64> lastChangeSerial{0};

static void
TwxtChanging(Twxt *t, WjPos from)
{
  t->changeSerial = lastChangeSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  if (t->changedFrom == WJPOS_NONE || from < t->changedFrom) t->changedFrom = from < 0 ? 0 : from;
  if (t->index) t->index->rcNum = BLWKNUM_NONE;
  t->rdData = nullptr;
  t->rdStart = t->rdSpan = t->rdBackEnd = 0;
}

/* The cursor's block's data, through the read cache; null when the block
** cannot be read. The cursor must not be at the end. */
static const uc *TwxtCursorDataLoad(Twxt *t, i32 *size, BlwckNum *next);

static inline const uc *
TwxtCursorData(Twxt *t, i32 *size, BlwckNum *next)
{
  TwxtIndex *ix = t->index;
  if (ix != nullptr && ix->rcNum == t->thisBlock) { /* the common case: a cache hit */
    *size = ix->rcSize;
    *next = ix->rcNext;
    return ix->rc;
  }
  return TwxtCursorDataLoad(t, size, next);
}

static const uc *
TwxtCursorDataLoad(Twxt *t, i32 *size, BlwckNum *next)
{
  TwxtIndex *ix = t->index;
  if (ix == nullptr && (ix = TwxtIx(t)) == nullptr) return nullptr;
  if (ix->rcNum != t->thisBlock) {
    if (ix->rc == nullptr && (ix->rc = new (std::nothrow) uc[DATA]) == nullptr) return nullptr;
    Blwck *b = BlwckGet(t->thisBlock);
    if (b == nullptr) return nullptr;
    readCounts.blockLoads++;
    memcpy(ix->rc, b->data, b->nbytes);
    ix->rcSize = b->nbytes;
    ix->rcNext = b->next;
    ix->rcNum = t->thisBlock;
    BlwckRelease(b);
  }
  *size = ix->rcSize;
  *next = ix->rcNext;
  /* the cursor stands in the cached block: its positions open the window */
  t->rdData = ix->rc;
  t->rdStart = t->blockPos;
  t->rdSpan = std::max(ix->rcSize - 4, 0);
  t->rdBackEnd = t->blockPos + ix->rcSize - (ix->rcNext != BLWKNUM_NONE);
  return ix->rc;
}

/* After a read moved the cursor to offset ofs of its block (size bytes): at
** the block's end, unless it is the last, the cursor enters the next block. */
static void
TwxtReadStepped(Twxt *t, int ofs, i32 size, BlwckNum next)
{
  if (ofs < size || next == BLWKNUM_NONE) return;
  TwxtIndex *ix = t->index;
  IxLoc N;
  if (ix && ix->cg < ix->g.size() && ix->ci < ix->g[ix->cg].e.size() && ix->g[ix->cg].e[ix->ci].num == t->thisBlock &&
      IxNext(ix, {ix->cg, ix->ci}, &N))
    IxSetHint(ix, N);
  t->blockPos += size;
  t->thisBlock = next;
}

/* Copies k bytes, storing byte 0 as a space. */
static void
StoreBytes(uc *dst, const uc *src, int k)
{
  memcpy(dst, src, (size_t)k);
  for (uc *p = (uc *)memchr(dst, 0, (size_t)k); p; p = (uc *)memchr(p, 0, (size_t)(dst + k - p))) *p = ' ';
}

static void
TwxtSetEmpty(Twxt *t)
{
  t->blockPos = t->thisPos = t->nBytes = 0;
  t->firstBlock = t->thisBlock = t->lastBlock = BLWKNUM_NONE;
  if (t->index) {
    t->index->g.clear();
    t->index->built = 1;
    t->index->cg = t->index->ci = (size_t)-1;
  }
}

/* The cursor moved within block L (now at offset ofs of nb bytes): at the end
** of a block that is not the last, it belongs to the next block. */
static void
TwxtAfterStep(Twxt *t, TwxtIndex *ix, IxLoc L, int ofs, int nb)
{
  IxLoc N;
  if (ofs >= nb && IxNext(ix, L, &N)) {
    t->blockPos += nb;
    t->thisBlock = IxAt(ix, N).num;
    IxSetHint(ix, N);
  } else {
    IxSetHint(ix, L);
  }
}

MVStatus
GetBlockDescription(BlwckNum n, BlockDescription *bd)
{
  Blwck *b = BlwckGet(n);
  if (b == nullptr) return MV_NOT_OK;
  bd->next = b->next;
  bd->prev = b->prev;
  bd->size = b->nbytes;
  BlwckRelease(b);
  return MV_OK;
}

/* ---- Making, wiping, freeing ------------------------------------------------ */

Twxt *
TwxtNew(void)
{
  Twxt *t = (Twxt *)MirvakAlloc(sizeof(Twxt));
  if (t == nullptr) SorryNoMemory(3800);
  return t;
}

void
TwxtWipe(Twxt *t)
{
  if (t == nullptr) return;
  TwxtChanging(t, 0);
  if (t->nBytes > 0 && BlwckFreeChain(t->firstBlock, t->lastBlock) != MV_OK) {
    char msg[96];
    snprintf(msg, sizeof msg, "BlwckFreeChain failure in TwxtWipe: %lu %lu %lu", (unsigned long)t->nBytes,
             (unsigned long)t->firstBlock, (unsigned long)t->lastBlock);
    SorryGenericError(msg);
  }
  TwxtSetEmpty(t);
  t->selStart = t->selEnd = 0;
  t->highlightIsBackwards = 0;
}

void
TwxtFree(Twxt *t)
{
  if (t == nullptr) return;
  TwxtWipe(t);
  delete t->index;
  MirvakFree(t);
}

void
TwxtForgetIndex(Twxt *t)
{
  if (t == nullptr) return;
  delete t->index;
  t->index = nullptr;
  t->rdData = nullptr;
  t->rdStart = t->rdSpan = t->rdBackEnd = 0;
}

/* ---- Positioning --------------------------------------------------------- */

u64
TwxtChangeSerial(const Twxt *t)
{
  return t ? t->changeSerial : 0;
}

WjPos
TwxtTakeChangedFrom(Twxt *t)
{
  if (t == nullptr) return WJPOS_NONE;
  WjPos from = t->changedFrom;
  t->changedFrom = WJPOS_NONE;
  return from;
}

WjPos
TwxtGetPos(Twxt *t)
{
  return t->thisPos;
}

WjPos
TwxtNBytes(Twxt *t)
{
  return t->nBytes;
}

void
TwxtSeekStart(Twxt *t)
{
  t->thisPos = t->blockPos = 0;
  t->thisBlock = t->firstBlock;
  if (t->index) t->index->cg = t->index->ci = 0;
}

WjPos
TwxtSeekEnd(Twxt *t)
{
  if (t->nBytes == 0) {
    TwxtSeekStart(t);
    return 0;
  }
  TwxtIndex *ix = TwxtIx(t);
  IxLoc L;
  WjPos start;
  if (ix == nullptr || !IxLocate(ix, t->nBytes, t->nBytes, &L, &start)) return (WjPos)0xFFFFFFFF;
  t->thisPos = t->nBytes;
  t->blockPos = start;
  t->thisBlock = IxAt(ix, L).num;
  IxSetHint(ix, L);
  return t->nBytes;
}

MVStatus
TwxtSetPos(Twxt *t, WjPos pos)
{
  if (pos == t->thisPos) return MV_OK;
  if (pos < 0 || pos > t->nBytes) return MV_NOT_OK;
  if (pos == 0) {
    TwxtSeekStart(t);
    return MV_OK;
  }
  TwxtIndex *ix = TwxtIx(t);
  IxLoc L;
  WjPos start;
  if (ix == nullptr) return MV_NOT_OK;
  if (!IxNear(t, ix, pos, &L, &start) && !IxLocate(ix, pos, t->nBytes, &L, &start)) return MV_NOT_OK;
  t->thisPos = pos;
  t->blockPos = start;
  t->thisBlock = IxAt(ix, L).num;
  IxSetHint(ix, L);
  return MV_OK;
}

/* ---- Reading ---------------------------------------------------------------- */

int
TwxtGetByte(Twxt *t)
{
  if (t->thisPos >= t->nBytes) return -1;
  i32 size;
  BlwckNum next;
  const uc *data = TwxtCursorData(t, &size, &next);
  if (data == nullptr) return -1;
  int ofs = t->thisPos - t->blockPos;
  int c = data[ofs];
  t->thisPos++;
  TwxtReadStepped(t, ofs + 1, size, next);
  return c;
}

int
TwxtGetByteNoMove(Twxt *t)
{
  if (t->thisPos >= t->nBytes) return -1;
  i32 size;
  BlwckNum next;
  const uc *data = TwxtCursorData(t, &size, &next);
  return data ? data[t->thisPos - t->blockPos] : -1;
}

/* The cursor stands at the start of its block (and not at 0): it is moved to
** the end of the block before, the same position, so that the bytes behind
** it are its block's. 0 when the index cannot be had. */
static MVBool
TwxtEnterPreviousBlock(Twxt *t)
{
  TwxtIndex *ix = TwxtIx(t);
  IxLoc L, P;
  if (ix == nullptr || !IxCursor(t, ix, &L) || !IxPrev(ix, L, &P)) return 0;
  t->blockPos -= IxAt(ix, P).size;
  t->thisBlock = IxAt(ix, P).num;
  IxSetHint(ix, P);
  return 1;
}

int
TwxtGetPreviousByte(Twxt *t)
{
  TwxtIndex *fix = t->index;
  if (fix != nullptr && fix->rcNum == t->thisBlock && t->thisPos > t->blockPos && t->thisPos <= t->nBytes) {
    /* inside the cached block: one step back, nothing to look up */
    t->thisPos--;
    return fix->rc[t->thisPos - t->blockPos];
  }
  if (t->thisPos <= 0) return -1;
  if (t->thisPos == t->blockPos && !TwxtEnterPreviousBlock(t)) return -1;
  t->thisPos--;
  return TwxtGetByteNoMove(t);
}

WjPos
TwxtReadToByte(Twxt *t, void *buf, int c, WjPos max)
{
  uc *out = (uc *)buf;
  WjPos got = 0;
  while (got < max && t->thisPos < t->nBytes) {
    i32 size;
    BlwckNum next;
    const uc *data = TwxtCursorData(t, &size, &next);
    if (data == nullptr) break;
    int ofs = t->thisPos - t->blockPos;
    int avail = (int)std::min<WjPos>(max - got, size - ofs);
    const uc *hit = (const uc *)memchr(data + ofs, c, (size_t)avail);
    int k = hit ? (int)(hit - (data + ofs)) + 1 : avail;
    memcpy(out + got, data + ofs, (size_t)k);
    got += k;
    t->thisPos += k;
    TwxtReadStepped(t, ofs + k, size, next);
    if (hit) break;
  }
  return got;
}

MVBool
TwxtBackToByte(Twxt *t, int c)
{
  while (t->thisPos > 0) {
    if (t->thisPos == t->blockPos && !TwxtEnterPreviousBlock(t)) break;
    i32 size;
    BlwckNum next;
    const uc *data = TwxtCursorData(t, &size, &next);
    if (data == nullptr) break;
    const uc *hit = (const uc *)memrchr(data, c, (size_t)(t->thisPos - t->blockPos));
    if (hit) {
      int after = (int)(hit - data) + 1;
      t->thisPos = t->blockPos + after;
      TwxtReadStepped(t, after, size, next);
      return 1;
    }
    t->thisPos = t->blockPos;
  }
  return 0;
}

WjPos
TwxtRead(Twxt *t, void *buf, WjPos count, WjPos bufSize)
{
  if (buf == nullptr || count < 0 || (i64)bufSize < (i64)count + 1) return 0;
  uc *out = (uc *)buf;
  WjPos got = 0;
  TwxtIndex *ix = count > 0 && t->thisPos < t->nBytes ? TwxtIx(t) : nullptr;
  IxLoc L;
  while (ix && got < count && t->thisPos < t->nBytes) {
    if (ix->rcNum == t->thisBlock) {
      /* the cached block first: a line read after its length was measured */
      int ofs = t->thisPos - t->blockPos;
      int k = std::min<i64>(count - got, ix->rcSize - ofs);
      memcpy(out + got, ix->rc + ofs, (size_t)k);
      got += k;
      t->thisPos += k;
      TwxtReadStepped(t, ofs + k, ix->rcSize, ix->rcNext);
      continue;
    }
    if (!IxCursor(t, ix, &L)) break;
    Blwck *b = BlwckGet(t->thisBlock);
    if (b == nullptr) break;
    int ofs = t->thisPos - t->blockPos;
    int k = std::min<i64>(count - got, b->nbytes - ofs);
    memcpy(out + got, b->data + ofs, (size_t)k);
    got += k;
    t->thisPos += k;
    TwxtAfterStep(t, ix, L, ofs + k, b->nbytes);
    BlwckRelease(b);
  }
  out[got] = 0;
  return got;
}

WjPos
TwxtLengthToByte(Twxt *t, int c)
{
  if (t->thisPos >= t->nBytes) return 0;
  int ofs = t->thisPos - t->blockPos;
  WjPos dist = 0;
  {
    /* the cursor's block through the read cache: a line is mostly inside it */
    i32 size;
    BlwckNum next;
    const uc *data = TwxtCursorData(t, &size, &next);
    if (data == nullptr) return 0;
    const uc *hit = (const uc *)memchr(data + ofs, c, (size_t)(size - ofs));
    if (hit) return (WjPos)(hit - (data + ofs)) + 1;
    if (next == BLWKNUM_NONE) return 0;
    dist = size - ofs;
    ofs = 0;
  }
  TwxtIndex *ix = TwxtIx(t);
  IxLoc L;
  if (ix == nullptr || !IxCursor(t, ix, &L) || !IxNext(ix, L, &L)) return 0;
  for (;;) {
    Blwck *b = BlwckGet(IxAt(ix, L).num);
    if (b == nullptr) return 0;
    const uc *hit = (const uc *)memchr(b->data + ofs, c, (size_t)(b->nbytes - ofs));
    WjPos here = hit ? (WjPos)(hit - (b->data + ofs)) + 1 : b->nbytes - ofs;
    BlwckRelease(b);
    dist += here;
    if (hit) return dist;
    if (!IxNext(ix, L, &L)) return 0;
    ofs = 0;
  }
}

/* ---- Inserting ---------------------------------------------------------------- */

/* The first block of an empty text, holding up to DATA bytes of s. */
static MVStatus
TwxtStartChain(Twxt *t, TwxtIndex *ix, const uc **s, WjPos *count)
{
  BlwckNum n;
  Blwck *b = BlwckGetEmpty(&n);
  if (b == nullptr) return MV_NOT_OK;
  int k = (int)std::min<WjPos>(*count, DATA);
  StoreBytes(b->data, *s, k);
  b->nbytes = (u16)k;
  BlwckPut(b);
  t->firstBlock = t->thisBlock = t->lastBlock = n;
  t->blockPos = 0;
  t->thisPos = t->nBytes = k;
  ix->g.assign(1, TwxtGroup{{{n, k}}, k});
  IxSetHint(ix, {0, 0});
  *s += k;
  *count -= k;
  return MV_OK;
}

/* B (pinned, at L) is full: spills bytes into a neighbour with room, or
** splits B, so that B has room at the cursor. Some paths store bytes of s
** themselves (into the previous block, or into a new last block) and return
** with *done set; B is then unpinned. On failure B is unpinned. */
static MVStatus
TwxtMakeRoom(Twxt *t, TwxtIndex *ix, IxLoc *L, Blwck *B, int *ofs, const uc **s, WjPos *count, MVBool *done)
{
  *done = 0;
  IxLoc P, N;
  /* spill backwards into a previous block with room */
  if (IxPrev(ix, *L, &P) && IxAt(ix, P).size < DATA) {
    Blwck *pb = BlwckGet(IxAt(ix, P).num);
    if (pb != nullptr) {
      int d = pb->nbytes;
      int m = std::min(DATA - d, *ofs);
      if (*ofs == 0) { /* the new bytes themselves go to the end of P */
        m = (int)std::min<WjPos>(*count, DATA - d);
        StoreBytes(pb->data + d, *s, m);
        t->thisPos += m;
        t->nBytes += m;
        *s += m;
        *count -= m;
        *done = 1;
      } else {
        memcpy(pb->data + d, B->data, (size_t)m);
        memmove(B->data, B->data + m, (size_t)(DATA - m));
        B->nbytes = (u16)(DATA - m);
        IxSetSize(ix, *L, DATA - m);
        *ofs -= m;
      }
      pb->nbytes = (u16)(d + m);
      IxSetSize(ix, P, d + m);
      t->blockPos += m;
      BlwckPut(pb);
      if (*done) BlwckRelease(B);
      return MV_OK;
    }
  }
  /* spill forwards into a next block with room */
  if (*ofs < DATA && IxNext(ix, *L, &N) && IxAt(ix, N).size < DATA) {
    Blwck *nb = BlwckGet(IxAt(ix, N).num);
    if (nb != nullptr) {
      int n = nb->nbytes;
      int m = std::min(DATA - *ofs, DATA - n);
      memmove(nb->data + m, nb->data, (size_t)n);
      memcpy(nb->data, B->data + DATA - m, (size_t)m);
      nb->nbytes = (u16)(n + m);
      IxSetSize(ix, N, n + m);
      B->nbytes = (u16)(DATA - m);
      IxSetSize(ix, *L, DATA - m);
      BlwckPut(nb);
      return MV_OK;
    }
  }
  /* split: a new block R after B takes the bytes right of the cursor */
  BlwckNum rn;
  Blwck *R = BlwckGetEmpty(&rn);
  if (R == nullptr) {
    BlwckRelease(B);
    return MV_NOT_OK;
  }
  if (B->next != BLWKNUM_NONE) {
    Blwck *after = BlwckGet(B->next);
    if (after == nullptr) {
      BlwckFree(R, rn);
      BlwckRelease(B);
      return MV_NOT_OK;
    }
    after->prev = rn;
    BlwckPut(after);
  } else {
    t->lastBlock = rn;
  }
  R->next = B->next;
  R->prev = t->thisBlock;
  B->next = rn;
  IxLoc RL = IxInsertAfter(ix, L, {rn, 0});
  if (*ofs == DATA) { /* at the very end of the full last block */
    int k = (int)std::min<WjPos>(*count, DATA);
    StoreBytes(R->data, *s, k);
    R->nbytes = (u16)k;
    IxSetSize(ix, RL, k);
    t->thisBlock = rn;
    t->blockPos += DATA;
    t->thisPos += k;
    t->nBytes += k;
    *s += k;
    *count -= k;
    *done = 1;
    IxSetHint(ix, RL);
    BlwckPut(R);
    BlwckPut(B);
    return MV_OK;
  }
  int moved = DATA - *ofs;
  memcpy(R->data, B->data + *ofs, (size_t)moved);
  R->nbytes = (u16)moved;
  IxSetSize(ix, RL, moved);
  B->nbytes = (u16)*ofs;
  IxSetSize(ix, *L, *ofs);
  BlwckPut(R);
  return MV_OK;
}

/* Inserts as many bytes of s as the cursor's block can take (making room
** first when it is full). */
static MVStatus
TwxtInsertStep(Twxt *t, TwxtIndex *ix, const uc **s, WjPos *count)
{
  IxLoc L;
  if (!IxCursor(t, ix, &L)) return MV_NOT_OK;
  Blwck *B = BlwckGet(t->thisBlock);
  if (B == nullptr) return MV_NOT_OK;
  int ofs = t->thisPos - t->blockPos;
  if (B->nbytes >= DATA) {
    MVBool done = 0;
    MVStatus st = TwxtMakeRoom(t, ix, &L, B, &ofs, s, count, &done);
    if (st != MV_OK || done) return st;
  }
  int nb = B->nbytes;
  int k = (int)std::min<WjPos>(*count, DATA - nb);
  memmove(B->data + ofs + k, B->data + ofs, (size_t)(nb - ofs));
  StoreBytes(B->data + ofs, *s, k);
  B->nbytes = (u16)(nb + k);
  IxSetSize(ix, L, nb + k);
  t->thisPos += k;
  t->nBytes += k;
  *s += k;
  *count -= k;
  TwxtAfterStep(t, ix, L, ofs + k, nb + k);
  BlwckPut(B);
  return MV_OK;
}

MVStatus
TwxtInsert(Twxt *t, const void *s, WjPos count)
{
  if (count == 0) return MV_OK;
  TwxtChanging(t, t->thisPos);
  if (count < 0 || s == nullptr || count > INT32_MAX - t->nBytes) return MV_NOT_OK; /* length must fit a WjPos */
  TwxtIndex *ix = TwxtIx(t);
  if (ix == nullptr) return MV_NOT_OK;
  const uc *p = (const uc *)s;
  MVStatus st = MV_OK;
  while (count > 0 && st == MV_OK) st = t->nBytes == 0 ? TwxtStartChain(t, ix, &p, &count) : TwxtInsertStep(t, ix, &p, &count);
  return st;
}

MVStatus
TwxtInsertByte(Twxt *t, int c)
{
  uc b = (uc)c;
  return TwxtInsert(t, &b, 1);
}

MVStatus
TwxtAppend(Twxt *t, const void *s, WjPos count)
{
  if (TwxtSeekEnd(t) != t->nBytes) return MV_NOT_OK;
  return TwxtInsert(t, s, count);
}

MVStatus
TwxtPutZin(Twxt *t, ZiNum zin)
{
  char mbc[4];
  return TwxtInsert(t, mbc, ZinToMBC(zin, mbc));
}

/* ---- Overwriting ---------------------------------------------------------------- */

MVStatus
TwxtWrite(Twxt *t, const void *s, WjPos count)
{
  if (count < 0 || (count > 0 && s == nullptr)) return MV_NOT_OK;
  TwxtChanging(t, t->thisPos);
  const uc *p = (const uc *)s;
  TwxtIndex *ix = count > 0 ? TwxtIx(t) : nullptr;
  if (count > 0 && ix == nullptr) return MV_NOT_OK;
  while (count > 0) {
    if (t->thisPos >= t->nBytes) return TwxtInsert(t, p, count) == MV_OK ? MV_OK : MV_NOT_OK;
    IxLoc L;
    Blwck *b = IxCursor(t, ix, &L) ? BlwckGet(t->thisBlock) : nullptr;
    if (b == nullptr) return MV_NOT_OK;
    int ofs = t->thisPos - t->blockPos;
    int k = (int)std::min<WjPos>(count, b->nbytes - ofs);
    StoreBytes(b->data + ofs, p, k);
    t->thisPos += k;
    p += k;
    count -= k;
    TwxtAfterStep(t, ix, L, ofs + k, b->nbytes);
    BlwckPut(b);
  }
  return MV_OK;
}

MVStatus
TwxtPutByte(Twxt *t, int c)
{
  uc b = (uc)c;
  return TwxtWrite(t, &b, 1);
}

/* ---- Deleting ---------------------------------------------------------------- */

/* Removes the block at L (pinned as B, holding the cursor at offset 0) from
** the chain and frees it; its neighbours are relinked first, so a neighbour
** that cannot be had leaves everything as it was. */
static MVStatus
TwxtUnlinkBlock(Twxt *t, TwxtIndex *ix, IxLoc L, Blwck *B)
{
  BlwckNum prevN = B->prev, nextN = B->next, self = t->thisBlock;
  Blwck *pb = prevN != BLWKNUM_NONE ? BlwckGet(prevN) : nullptr;
  Blwck *nb = nextN != BLWKNUM_NONE ? BlwckGet(nextN) : nullptr;
  if ((prevN != BLWKNUM_NONE && pb == nullptr) || (nextN != BLWKNUM_NONE && nb == nullptr)) {
    if (pb) BlwckRelease(pb);
    if (nb) BlwckRelease(nb);
    BlwckRelease(B);
    return MV_NOT_OK;
  }
  int size = B->nbytes;
  if (pb) {
    pb->next = nextN;
    BlwckPut(pb);
  } else {
    t->firstBlock = nextN;
  }
  if (nb) {
    nb->prev = prevN;
    BlwckPut(nb);
  } else {
    t->lastBlock = prevN;
  }
  BlwckFree(B, self);
  IxLoc P;
  MVBool hasPrev = IxPrev(ix, L, &P);
  IxRemove(ix, L);
  t->nBytes -= size;
  if (t->nBytes == 0) {
    TwxtSetEmpty(t);
  } else if (nextN != BLWKNUM_NONE) {
    t->thisBlock = nextN; /* same position, start of the next block */
    ix->cg = ix->ci = (size_t)-1;
  } else if (hasPrev) {
    t->thisBlock = prevN; /* the freed block was the last: cursor at the end */
    t->blockPos -= IxAt(ix, P).size;
    IxSetHint(ix, P);
  }
  return MV_OK;
}

MVStatus
TwxtDelete(Twxt *t, WjPos count)
{
  if (count < 0 || count > t->nBytes || (i64)count + t->thisPos > t->nBytes) {
    SorryGenericError("TwxtDelete bad count");
    return MV_NOT_OK;
  }
  TwxtChanging(t, t->thisPos);
  TwxtIndex *ix = count > 0 ? TwxtIx(t) : nullptr;
  if (count > 0 && ix == nullptr) return MV_NOT_OK;
  while (count > 0) {
    IxLoc L;
    Blwck *B = IxCursor(t, ix, &L) ? BlwckGet(t->thisBlock) : nullptr;
    if (B == nullptr) return MV_NOT_OK;
    int ofs = t->thisPos - t->blockPos;
    int nb = B->nbytes;
    int r = nb - ofs; /* bytes right of the cursor in B */
    if (count < r) {
      memmove(B->data + ofs, B->data + ofs + count, (size_t)(r - count));
      B->nbytes = (u16)(nb - count);
      IxSetSize(ix, L, nb - count);
      t->nBytes -= count;
      count = 0;
      BlwckPut(B);
    } else if (ofs > 0) {
      B->nbytes = (u16)ofs;
      IxSetSize(ix, L, ofs);
      t->nBytes -= r;
      count -= r;
      TwxtAfterStep(t, ix, L, ofs, ofs);
      BlwckPut(B);
    } else {
      if (TwxtUnlinkBlock(t, ix, L, B) != MV_OK) return MV_NOT_OK;
      count -= r;
    }
  }
  return MV_OK;
}

MVStatus
TwxtReplace(Twxt *t, const void *s, WjPos oldlen, WjPos len)
{
  if (oldlen < 0 || len < 0 || (len > 0 && s == nullptr) || (i64)oldlen + t->thisPos > t->nBytes) return MV_NOT_OK;
  const uc *p = (const uc *)s;
  MVStatus st;
  if (len > oldlen) {
    st = TwxtInsert(t, p, len - oldlen);
    if (st == MV_OK) st = TwxtWrite(t, p + (len - oldlen), oldlen);
  } else {
    st = TwxtWrite(t, p, len);
    if (st == MV_OK) st = TwxtDelete(t, oldlen - len);
  }
  return st == MV_OK ? MV_OK : MV_NOT_OK;
}

MVStatus
TwxtCopy(Twxt *tDst, Twxt *tSrc, WjPos length)
{
  uc buf[2048 + 1];
  while (length > 0) {
    WjPos want = std::min<WjPos>(length, 2048);
    if (TwxtRead(tSrc, buf, want, sizeof buf) != want) return MV_ERR_EOF;
    MVStatus st = TwxtInsert(tDst, buf, want);
    if (st != MV_OK) return st;
    length -= want;
  }
  return MV_OK;
}

/* ---- Selection ------------------------------------------------------------- */

static MVBool
RangeIsValid(Twxt *t, WjPos a, WjPos b)
{
  return a >= 0 && a <= b && b <= t->nBytes;
}

WjPos
TwxtGetHighlightLength(Twxt *t)
{
  return t->selEnd - t->selStart;
}

WjPos
TwxtGetHighlightRange(Twxt *t, WjPos *p0, WjPos *p1)
{
  if (!RangeIsValid(t, t->selStart, t->selEnd)) t->selStart = t->selEnd = t->nBytes;
  if (p0) *p0 = t->selStart;
  if (p1) *p1 = t->selEnd;
  return t->selEnd - t->selStart;
}

void
TwxtSetHighlightRange(Twxt *t, WjPos start, WjPos end)
{
  if (t == nullptr) return;
  if (!RangeIsValid(t, start, end)) start = end = t->nBytes;
  t->selStart = start;
  t->selEnd = end;
  if (start == end) t->highlightIsBackwards = 0;
}

MVBool
TwxtHighlightIsBackwards(Twxt *t, MVBoolOp yesNoAskToggle)
{
  return GetSetOrToggle(&t->highlightIsBackwards, yesNoAskToggle);
}

/* ---- Characters -------------------------------------------------------------- */

/* The common case of reading a character: its bytes all lie in the cursor's
** block, which is pinned once. 0 when the slow path must be taken. */
static MVBool
TwxtGetZinInBlock(Twxt *t, ZiNum *z, int *len)
{
  if (t->thisPos >= t->nBytes) return 0;
  i32 size;
  BlwckNum next;
  const uc *data = TwxtCursorData(t, &size, &next);
  if (data == nullptr) return 0;
  int ofs = t->thisPos - t->blockPos;
  int c = data[ofs];
  int n = TwxtUtf8Len((uc)c);
  if (ofs + n > size) return 0;
  *z = n == 1 ? (ZiNum)c : TwxtUtf8Decode(data + ofs, n);
  *len = n;
  t->thisPos += n;
  TwxtReadStepped(t, ofs + n, size, next);
  return 1;
}

/* Reading a character out of line: the inline readers in the header found
** the cursor outside the read window (a new block, a character near a block's
** end or across it, the end of the text). The cursor's block is loaded into
** the read cache, which opens the window on it for the characters after. */
ZiNum
TwxtGetZinLen(Twxt *t, int *len)
{
  readCounts.slowZins++;
  ZiNum z;
  int n;
  if (TwxtZinFromWindow(t, &z, len)) return z;
  if (TwxtGetZinInBlock(t, &z, &n)) {
    if (len) *len = n;
    return z;
  }
  /* across a block boundary, byte by byte */
  int c = TwxtGetByte(t);
  if (len) *len = 0;
  if (c < 0) return ZI_NONE;
  n = TwxtUtf8Len((uc)c);
  if (len) *len = n;
  if (n == 1) return (ZiNum)c;
  uc mbc[4] = {(uc)c};
  for (int i = 1; i < n; i++) {
    int d = TwxtGetByte(t);
    if (d < 0) return ZI_NONE;
    mbc[i] = (uc)d;
  }
  return TwxtUtf8Decode(mbc, n);
}

ZiNum
TwxtGetPreviousZinLen(Twxt *t, int *len)
{
  readCounts.slowZins++;
  WjPos from = t->thisPos;
  ZiNum z = ZI_NONE;
  if (!TwxtPreviousZinFromWindow(t, &z)) {
    /* byte by byte, stepping into the block before when the cursor's block
    ** runs out; the rules are those of the window reader */
    uc mbc[4];
    int k = 0;
    for (;;) {
      int c = k < 4 ? TwxtGetPreviousByte(t) : -1;
      if (c < 0) break;
      memmove(mbc + 1, mbc, (size_t)k);
      mbc[0] = (uc)c;
      k++;
      if (!Utf8Cont((uc)c)) {
        int n = TwxtUtf8Len(mbc[0]);
        z = n > k ? ZI_BAD : TwxtUtf8Decode(mbc, n);
        break;
      }
    }
  }
  if (len) *len = from - t->thisPos;
  return z;
}

/* ---- Joining ------------------------------------------------------------------- */

Twxt *
TwxtConcatenate(Twxt *t1, Twxt *t2)
{
  if (t1 == nullptr || t2 == nullptr || t1 == t2) return nullptr;
  TwxtChanging(t1, 0);
  TwxtChanging(t2, 0);
  if (t1->nBytes == 0) {
    TwxtFree(t1);
    return t2;
  }
  if (t1->nBytes > INT32_MAX - t2->nBytes) return nullptr;
  TwxtIndex *ix1 = TwxtIx(t1);
  TwxtIndex *ix2 = TwxtIx(t2);
  if (ix1 == nullptr || ix2 == nullptr) return nullptr;
  WjPos len = t1->nBytes;
  if (t2->nBytes == 0) {
    t2->firstBlock = t1->firstBlock;
    t2->lastBlock = t1->lastBlock;
    t2->nBytes = len;
    ix2->g.swap(ix1->g);
  } else {
    /* both links are made only when both blocks are in hand */
    Blwck *last1 = BlwckGet(t1->lastBlock);
    Blwck *first2 = last1 ? BlwckGet(t2->firstBlock) : nullptr;
    if (first2 == nullptr) {
      if (last1) BlwckRelease(last1);
      return nullptr;
    }
    last1->next = t2->firstBlock;
    first2->prev = t1->lastBlock;
    BlwckPut(last1);
    BlwckPut(first2);
    t2->firstBlock = t1->firstBlock;
    t2->nBytes += len;
    ix2->g.insert(ix2->g.begin(), std::make_move_iterator(ix1->g.begin()), std::make_move_iterator(ix1->g.end()));
    ix2->cg = ix2->ci = (size_t)-1;
  }
  /* t2 keeps its cursor on the same byte and its selection on the same text */
  t2->thisPos += len;
  t2->selStart += len;
  t2->selEnd += len;
  if (t2->nBytes == len) {
    TwxtSeekEnd(t2);
  } else {
    t2->blockPos += len;
  }
  /* the blocks now belong to t2: forget them before freeing the record */
  TwxtSetEmpty(t1);
  TwxtFree(t1);
  return t2;
}
