/*
** ch_cont.cpp: small containers.
**
** Five small shared types with their operations: pixel points and
** rectangles; 16- and 32-bit integers of a fixed byte order in binary files
** (all of Mirvak's own formats are big-endian, read and written here byte by
** byte, never by casting); a least-recently-used cache keyed by two 32-bit
** numbers with limits on items and bytes (the outline fonts keep rendered
** glyphs in it); a string buffer that grows in 512-byte steps up to a fixed
** ceiling; and a message list that gathers report lines in a scratch
** document.
**
** Cache invariants: the items form one doubly linked list from head (most
** recently used) to tail; mem is the sum of their sizes and nItems their
** number; every item is one allocation of its size, at least a header long.
*/
#include "base/ch_cont.h"

#include <atomic>

#include <cstdarg>
#include <cstring>

#include "mirvak_bytes.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "base/ch_hook.h"

/* ---- Points and rectangles --------------------------------------------- */

MVPoint
MakeMVPoint(MVXY x, MVXY y)
{
  MVPoint p = {x, y};
  return p;
}

MVRect
MakeMVRect(MVXY x, MVXY y, MVXY wid, MVXY hi)
{
  MVRect r = {x, y, wid, hi};
  return r;
}

void
SetMVPoint(MVPoint *p, MVXY x, MVXY y)
{
  p->x = x;
  p->y = y;
}

void
SetMVRectXYWH(MVRect *r, MVXY x, MVXY y, MVXY wid, MVXY hi)
{
  r->x = x;
  r->y = y;
  r->w = wid;
  r->h = hi;
}

MVBool
IsMVPointInMVRect(MVPoint p, MVRect r)
{
  /* sums in 64 bits: a rectangle near the edge of the coordinate range must
  ** not wrap */
  return r.x <= p.x && (i64)p.x <= (i64)r.x + r.w && r.y <= p.y && (i64)p.y <= (i64)r.y + r.h;
}

MVBool
DoMVRectsIntersect(MVRect r, MVRect rr)
{
  return (i64)r.x + r.w >= rr.x && r.x < (i64)rr.x + rr.w && (i64)r.y + r.h >= rr.y &&
         r.y < (i64)rr.y + rr.h;
}

MVBool
AreMVRectsSame(MVRect r, MVRect rr)
{
  return r.x == rr.x && r.y == rr.y && r.w == rr.w && r.h == rr.h;
}

void
MicrosoftRectFromMVRect(const MVRect *mR, MVEdgeRect *wR)
{
  wR->left = mR->x;
  wR->top = mR->y;
  wR->right = mR->x + mR->w;
  wR->bottom = mR->y + mR->h;
}

void
MVRectFromMicrosoftRect(const MVEdgeRect *wR, MVRect *mR)
{
  mR->x = wR->left;
  mR->y = wR->top;
  mR->w = wR->right - wR->left;
  mR->h = wR->bottom - wR->top;
}

/* ---- Fixed byte order in files ------------------------------------------ */

static MVStatus
readBytes(FILE *file, uc *b, size_t n)
{
  return file && fread(b, 1, n, file) == n ? MV_OK : MV_ERR_READ;
}

static MVStatus
writeBytes(FILE *file, const uc *b, size_t n)
{
  return file && fwrite(b, 1, n, file) == n ? MV_OK : MV_ERR_WRITE;
}

MVStatus
ReadBigEndianShort(FILE *file, u16 *x)
{
  uc b[2];
  MVStatus st = readBytes(file, b, 2);
  if (st == MV_OK) *x = GetU16BE(b);
  return st;
}

MVStatus
ReadBigEndianU32(FILE *file, u32 *x)
{
  uc b[4];
  MVStatus st = readBytes(file, b, 4);
  if (st == MV_OK) *x = GetU32BE(b);
  return st;
}

MVStatus
ReadLittleEndianShort(FILE *file, u16 *x)
{
  uc b[2];
  MVStatus st = readBytes(file, b, 2);
  if (st == MV_OK) *x = GetU16LE(b);
  return st;
}

MVStatus
ReadLittleEndianU32(FILE *file, u32 *x)
{
  uc b[4];
  MVStatus st = readBytes(file, b, 4);
  if (st == MV_OK) *x = GetU32LE(b);
  return st;
}

MVStatus
WriteBigEndianShort(u16 x, FILE *file)
{
  uc b[2];
  PutU16BE(b, x);
  return writeBytes(file, b, 2);
}

MVStatus
WriteBigEndianU32(u32 x, FILE *file)
{
  uc b[4];
  PutU32BE(b, x);
  return writeBytes(file, b, 4);
}

MVStatus
WriteLittleEndianU32(u32 x, FILE *file)
{
  uc b[4];
  PutU32LE(b, x);
  return writeBytes(file, b, 4);
}

/* ---- Least-recently-used cache ------------------------------------------ */

void
MVCacheInitialize(MVCache *C, u32 maxMem, u32 maxItems)
{
  memset(C, 0, sizeof *C);
  C->maxMem = maxMem;
  C->maxItems = maxItems;
}

static void
unlinkItem(MVCache *C, MVCacheItem *I)
{
  if (I->prev) I->prev->next = I->next; else C->head = I->next;
  if (I->next) I->next->prev = I->prev; else C->tail = I->prev;
  I->next = I->prev = nullptr;
}

static void
linkAtHead(MVCache *C, MVCacheItem *I)
{
  I->prev = nullptr;
  I->next = C->head;
  if (C->head) C->head->prev = I; else C->tail = I;
  C->head = I;
}

MVCacheItem *
MVCacheFind(MVCache *C, u32 alpha, u32 beta)
{
  MVCacheItem *I = C->head;
  while (I && !(I->alpha == alpha && I->beta == beta)) I = I->next;
  if (I && I != C->head) {
    unlinkItem(C, I);
    linkAtHead(C, I);
  }
  return I;
}

void
MVCacheFreeTail(MVCache *C)
{
  MVCacheItem *I = C->tail;
  if (I == nullptr) return;
  if (C->nItems <= 1) {
    /* the last item: start again from a clean empty state */
    MirvakFree(I);
    C->head = C->tail = nullptr;
    C->mem = 0;
    C->nItems = 0;
    return;
  }
  unlinkItem(C, I);
  C->mem -= I->size;
  C->nItems--;
  MirvakFree(I);
}

MVCacheItem *
MVCacheAdd(MVCache *C, const MVCacheItem *I)
{
  MVCacheItem *item;

  /* an item smaller than its own header would be written past its end */
  if (I->size < sizeof(MVCacheItem) || I->size >= C->maxMem / 2) return nullptr;
  if (C->nItems >= C->maxItems) MVCacheFreeTail(C);
  while (C->head && C->mem + I->size > C->maxMem) MVCacheFreeTail(C);
  item = (MVCacheItem *)MirvakAlloc(I->size);
  if (item == nullptr) return nullptr; /* the evictions stand */
  item->size = I->size;
  item->alpha = I->alpha;
  item->beta = I->beta;
  linkAtHead(C, item);
  C->mem += item->size;
  C->nItems++;
  return item;
}

void
MVCacheClear(MVCache *C)
{
  while (C->head) MVCacheFreeTail(C);
}

/* ---- Extensible strings ------------------------------------------------- */

static char zeroBuf[1] = ""; /* the shared empty string; never written, never freed */
static std::atomic<u64> extenStrCopied; /* bytes moved by growth, for tests and benchmarks */

u64
ExtenStrBytesCopied(void)
{
  return extenStrCopied.load();
}

void
InitializeExtenStr(ExtenStr *es)
{
  es->s = zeroBuf;
  es->n = 0;
}

MVStatus
GrowExtenStr(ExtenStr *es)
{
  /* doubling: a string grown to its limit a step at a time would be copied
  ** over and over, the cost going with the square of its length */
  const u32 ceiling = EXTENSTR_LIMIT - EXTENSTR_LIMIT % EXTENSTR_STEP; /* 64,000 */
  u32 n = es->n < EXTENSTR_STEP ? EXTENSTR_STEP : es->n * 2;
  char *s;

  if (es->n >= ceiling) return MV_NOT_OK;
  if (n > ceiling) n = ceiling;
  s = (char *)MirvakAlloc(n);
  if (s == nullptr) {
    SorryNoMemory(5600);
    return MV_ERR_MEM_FULL;
  }
  if (es->s != zeroBuf && es->n) {
    memcpy(s, es->s, es->n);
    extenStrCopied += es->n;
  }
  if (es->s != zeroBuf) MirvakFree(es->s);
  es->s = s;
  es->n = n;
  return MV_OK;
}

MVStatus
CopyToExtenStr(ExtenStr *es, const char *s)
{
  size_t need = strlen(s) + 1;
  MVStatus st = MV_OK;
  while (st == MV_OK && es->n < need) st = GrowExtenStr(es);
  if (st == MV_OK) memcpy(es->s, s, need);
  return st == MV_OK ? MV_OK : MV_NOT_OK;
}

void
FreeExtenStr(ExtenStr *es)
{
  if (es->s != zeroBuf) MirvakFreeIfNotNull(es->s);
  InitializeExtenStr(es);
}

/* ---- Message lists ------------------------------------------------------ */

MVStatus
MessageListAppend(MessageList *m, const char *s)
{
  if (m == nullptr) return MV_OK;
  if (m->w == nullptr) {
    m->count = 0;
    m->w = DocTemp();
    if (m->w == nullptr) return MV_ERR_MEM_FULL;
  }
  if (DocAppendWithNewline(m->w, s) != MV_OK) return MV_ERR_DISK_FULL;
  m->count++;
  return MV_OK;
}

MVStatus
MessageListPrintF(MessageList *m, const char *format, ...)
{
  char buf[3000];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  LegalizeUTF8Termination(buf, strlen(buf)); /* a cut never leaves half a character */
  return MessageListAppend(m, buf);
}
