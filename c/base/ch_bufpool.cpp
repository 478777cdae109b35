/*
** ch_bufpool.cpp: the buffer pool of the temporary block file.
**
** The block store (ch_b.cpp) reads and writes its 8,192-byte blocks only
** through this pool: a fixed set of buffers (8 to 64) on one doubly linked
** list in least-recently-used order, `head` the oldest and `tail` the newest.
** A block is read on first use, stays in its buffer while pinned, and is
** written back only when its buffer is taken for another block, or at once
** when the caller asks. File access goes through plat/ with 64-bit offsets.
**
** Invariants:
**   - a pinned buffer (refCount > 0) is never reused;
**   - at most one buffer holds a given block number (WBufEmptyBlock drops a
**     stale copy before it claims a new buffer for the number);
**   - a dirty buffer is written before its buffer is reused; a failed write
**     (on reuse or on an explicit flush) leaves it dirty and holding its
**     block, so no change is lost.
*/
#include "base/ch_bufpool.h"
#include "plat.h"

#include <cstring>

typedef struct WBufRec {
  struct WBufRec *next; /* toward tail (newer) */
  struct WBufRec *prev; /* toward head (older) */
  int refCount;         /* pins held */
  BlwckNum blocknbr;    /* block held, BLWKNUM_NONE for none */
  MVBool dirty;         /* changed since read or last written */
  uc *buf;              /* the BLWCK_SIZE bytes, right after the record */
} WBufRec;

/* The record and its bytes are one allocation; the bytes start at this
** offset so that they stay aligned and the record is found from them. */
#define WBUF_REC_SPACE ((sizeof(WBufRec) + 15) / 16 * 16)

struct MirvakBlockFile {
  PlatFile file;
  WBufRec *head; /* least recently used */
  WBufRec *tail; /* most recently used */
};

static MVStatus mirvakBufpoolStatus = MV_OK;

MVStatus
WBufError(void)
{
  return mirvakBufpoolStatus;
}

static WBufRec *
RecFromBuf(uc *buf)
{
  if (buf == nullptr) return nullptr;
  WBufRec *r = (WBufRec *)(void *)(buf - WBUF_REC_SPACE);
  return r->buf == buf ? r : nullptr;
}

/* Adds up to n buffers at head; returns how many were added. */
static int
WBufExpandPool(MirvakBlockFile *bf, int n)
{
  int added = 0;
  for (; added < n; added++) {
    WBufRec *r = (WBufRec *)MirvakAlloc(WBUF_REC_SPACE + BLWCK_SIZE);
    if (r == nullptr) {
      mirvakBufpoolStatus = MV_ERR_MEM_FULL;
      break;
    }
    r->buf = (uc *)r + WBUF_REC_SPACE;
    r->blocknbr = BLWKNUM_NONE;
    r->next = bf->head;
    if (bf->head) bf->head->prev = r;
    bf->head = r;
    if (bf->tail == nullptr) bf->tail = r;
  }
  return added;
}

static void
WBufFreePool(MirvakBlockFile *bf)
{
  WBufRec *r = bf->head;
  while (r) {
    WBufRec *next = r->next;
    MirvakFree(r);
    r = next;
  }
  bf->head = bf->tail = nullptr;
}

static void
WBufSetMostRecentlyUsedRecord(MirvakBlockFile *bf, WBufRec *r)
{
  if (bf->tail == r) return;
  /* unlink */
  if (r->prev) r->prev->next = r->next;
  else bf->head = r->next;
  r->next->prev = r->prev; /* r is not tail, so it has a next */
  /* append after tail */
  r->prev = bf->tail;
  r->next = nullptr;
  bf->tail->next = r;
  bf->tail = r;
}

static MVStatus
WBufWriteBufferToDiskBlock(MirvakBlockFile *bf, WBufRec *r)
{
  MVStatus s = plat_file_pwrite(bf->file, r->buf, BLWCK_SIZE, (i64)r->blocknbr * BLWCK_SIZE);
  return s == MV_OK ? MV_OK : MV_ERR_WRITE;
}

/* The oldest unpinned buffer, written back when dirty and then emptied;
** null (status set) when every buffer is pinned or the write fails. */
static WBufRec *
WBufFindEmptyRecord(MirvakBlockFile *bf)
{
  WBufRec *r = bf->head;
  while (r && r->refCount > 0) r = r->next;
  if (r == nullptr) {
    mirvakBufpoolStatus = MV_ERR_NO_BUFFERS;
    return nullptr;
  }
  if (r->dirty && WBufWriteBufferToDiskBlock(bf, r) != MV_OK) {
    mirvakBufpoolStatus = MV_ERR_IO;
    return nullptr;
  }
  r->dirty = 0;
  r->blocknbr = BLWKNUM_NONE;
  return r;
}

MirvakBlockFile *
WBufOpenBlocks(const char *filename, int *poolSize)
{
  mirvakBufpoolStatus = MV_OK;
  if (poolSize) *poolSize = 0;
  MirvakBlockFile *bf = (MirvakBlockFile *)MirvakAlloc(sizeof(MirvakBlockFile));
  if (bf == nullptr) {
    mirvakBufpoolStatus = MV_ERR_MEM_FULL;
    return nullptr;
  }
  bf->file = -1;
  int got = WBufExpandPool(bf, WBUF_MIN_BUFFERS);
  if (got == WBUF_MIN_BUFFERS) {
    got += WBufExpandPool(bf, WBUF_MAX_BUFFERS - WBUF_MIN_BUFFERS);
    mirvakBufpoolStatus = MV_OK; /* fewer extra buffers is not a failure */
    if (filename == nullptr ||
        plat_file_open(filename, PLAT_O_READ | PLAT_O_WRITE | PLAT_O_PRIVATE, &bf->file) != MV_OK) {
      mirvakBufpoolStatus = MV_ERR_FNF;
    }
  } else {
    mirvakBufpoolStatus = MV_ERR_MEM_FULL;
  }
  if (mirvakBufpoolStatus != MV_OK) {
    WBufFreePool(bf);
    MirvakFree(bf);
    return nullptr;
  }
  if (poolSize) *poolSize = got;
  return bf;
}

void
WBufCloseBlocks(MirvakBlockFile *bf)
{
  if (bf == nullptr) return;
  WBufFreePool(bf);
  if (bf->file >= 0) plat_file_close(bf->file);
  MirvakFree(bf);
}

uc *
WBufGetBlock(MirvakBlockFile *bf, BlwckNum blocknbr)
{
  if (bf == nullptr || blocknbr == BLWKNUM_NONE) {
    mirvakBufpoolStatus = MV_ERR_PARAM;
    return nullptr;
  }
  /* the common case: the block asked for last time */
  WBufRec *r = bf->tail;
  if (r->blocknbr == blocknbr) {
    r->refCount++;
    return r->buf;
  }
  for (r = r->prev; r; r = r->prev)
    if (r->blocknbr == blocknbr) break;
  if (r == nullptr) {
    r = WBufFindEmptyRecord(bf);
    if (r == nullptr) return nullptr;
    size_t got = 0;
    if (plat_file_pread(bf->file, r->buf, BLWCK_SIZE, (i64)blocknbr * BLWCK_SIZE, &got) != MV_OK ||
        got != BLWCK_SIZE) {
      mirvakBufpoolStatus = MV_ERR_IO; /* the buffer stays empty and unpinned */
      return nullptr;
    }
    r->blocknbr = blocknbr;
  }
  r->refCount++;
  WBufSetMostRecentlyUsedRecord(bf, r);
  return r->buf;
}

uc *
WBufEmptyBlock(MirvakBlockFile *bf, BlwckNum blocknbr)
{
  if (bf == nullptr || blocknbr == BLWKNUM_NONE) {
    mirvakBufpoolStatus = MV_ERR_PARAM;
    return nullptr;
  }
  /* A buffer may still hold an older image of this number (a new block whose
  ** first write failed is numbered again later); it must not be found in
  ** place of the new one. */
  for (WBufRec *old = bf->tail; old; old = old->prev) {
    if (old->blocknbr != blocknbr) continue;
    if (old->refCount > 0) {
      mirvakBufpoolStatus = MV_ERR_PARAM;
      return nullptr;
    }
    old->blocknbr = BLWKNUM_NONE;
    old->dirty = 0;
    break;
  }
  WBufRec *r = WBufFindEmptyRecord(bf);
  if (r == nullptr) return nullptr;
  r->refCount++;
  r->blocknbr = blocknbr;
  memset(r->buf, 0, BLWCK_SIZE);
  WBufSetMostRecentlyUsedRecord(bf, r);
  return r->buf;
}

MVStatus
WBufPutBlock(MirvakBlockFile *bf, uc *buf, MVBool flush)
{
  WBufRec *r = RecFromBuf(buf);
  if (bf == nullptr || r == nullptr || r->refCount <= 0) {
    mirvakBufpoolStatus = MV_ERR_PARAM;
    return MV_ERR_PARAM;
  }
  r->refCount--;
  if (flush) {
    if (WBufWriteBufferToDiskBlock(bf, r) != MV_OK) {
      /* the caller's changes stay in the buffer, marked for a later write */
      r->dirty = 1;
      mirvakBufpoolStatus = MV_ERR_IO;
      return MV_ERR_IO;
    }
    r->dirty = 0;
  } else {
    r->dirty = 1;
  }
  WBufSetMostRecentlyUsedRecord(bf, r);
  return MV_OK;
}

void
WBufDiscardBlock(MirvakBlockFile *bf, BlwckNum blocknbr)
{
  if (bf == nullptr) return;
  for (WBufRec *r = bf->tail; r; r = r->prev)
    if (r->blocknbr == blocknbr && r->refCount == 0) {
      r->blocknbr = BLWKNUM_NONE;
      r->dirty = 0;
    }
}

MVStatus
WBufReleaseBlock(MirvakBlockFile *bf, uc *buf)
{
  WBufRec *r = RecFromBuf(buf);
  if (bf == nullptr || r == nullptr || r->refCount <= 0) {
    mirvakBufpoolStatus = MV_ERR_PARAM;
    return MV_ERR_PARAM;
  }
  r->refCount--;
  WBufSetMostRecentlyUsedRecord(bf, r);
  return MV_OK;
}
