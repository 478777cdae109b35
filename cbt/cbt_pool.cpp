/*
** cbt_pool.cpp: the pool of block buffers shared by every open index file.
**
** Buffers sit in one list from the least recently used (head) to the most
** recently used (tail); a lookup table keyed by (file identity, block number)
** finds a cached block in one step. A buffer holding no block has fileId 0
** and is in no chain of the table. The pool never reads or writes by itself
** except to write back a changed buffer it is about to reuse or free.
*/
#include <cstdlib>
#include <cstring>

#include "cbt_int.h"

static const size_t BUF_HDR = (sizeof(CbtBuf) + 15) & ~(size_t)15;

static uint32_t
slot(const CbtPool *pool, uint32_t fileId, int32_t blk)
{
  uint32_t h = fileId * 0x9E3779B1u + (uint32_t)blk;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  return h & pool->tableMask;
}

void
pool_hash(CbtPool *pool, CbtBuf *buf)
{
  uint32_t s = slot(pool, buf->fileId, buf->blocknbr);
  buf->hnext = pool->table[s];
  pool->table[s] = buf;
}

void
pool_unhash(CbtPool *pool, CbtBuf *buf)
{
  if (buf->fileId == 0) return;
  CbtBuf **at = &pool->table[slot(pool, buf->fileId, buf->blocknbr)];
  while (*at != nullptr && *at != buf) at = &(*at)->hnext;
  if (*at != nullptr) *at = buf->hnext;
  buf->hnext = nullptr;
}

/* Finds the buffer holding the block, or null. */
CbtBuf *
pool_lookup(CbtPool *pool, uint32_t fileId, int32_t blk)
{
  for (CbtBuf *b = pool->table[slot(pool, fileId, blk)]; b != nullptr; b = b->hnext)
    if (b->fileId == fileId && b->blocknbr == blk) return b;
  return nullptr;
}

int
pool_rehash(CbtPool *pool)
{
  uint32_t size = 16;
  while (size < (uint32_t)pool->count * 2) size <<= 1;
  CbtBuf **table = (CbtBuf **)calloc(size, sizeof(CbtBuf *));
  if (table == nullptr) return -1;
  free(pool->table);
  pool->table = table;
  pool->tableMask = size - 1;
  for (CbtBuf *b = pool->head; b != nullptr; b = b->next) {
    b->hnext = nullptr;
    if (b->fileId != 0) pool_hash(pool, b);
  }
  return 0;
}

static CbtBuf *
newbuf(int16_t size)
{
  CbtBuf *b = (CbtBuf *)malloc(BUF_HDR + (size_t)size);
  if (b == nullptr) return nullptr;
  memset(b, 0, sizeof *b);
  b->blocknbr = -1;
  b->data = (uint8_t *)b + BUF_HDR;
  return b;
}

static void
append(CbtPool *pool, CbtBuf *b)
{
  b->prev = pool->tail;
  b->next = nullptr;
  if (pool->tail != nullptr) pool->tail->next = b;
  else pool->head = b;
  pool->tail = b;
  pool->count++;
}

static void
unlink(CbtPool *pool, CbtBuf *b)
{
  if (b->prev != nullptr) b->prev->next = b->next;
  else pool->head = b->next;
  if (b->next != nullptr) b->next->prev = b->prev;
  else pool->tail = b->prev;
  b->next = b->prev = nullptr;
  pool->count--;
}

CbtPool *
mk_pool(int16_t size, int16_t count)
{
  if (size < 16 || count <= 0) {
    bufpool_err = BP_BADPOOL;
    return nullptr;
  }
  CbtPool *pool = (CbtPool *)calloc(1, sizeof *pool);
  if (pool == nullptr) {
    bufpool_err = BP_MEMORY;
    return nullptr;
  }
  pool->bufsize = size;
  int got = 0;
  for (; got < count; got++) {
    CbtBuf *b = newbuf(size);
    if (b == nullptr) break;
    append(pool, b);
  }
  if (got < count || pool_rehash(pool) != 0) {
    while (pool->head != nullptr) {
      CbtBuf *h = pool->head;
      unlink(pool, h);
      free(h);
    }
    free(pool->table);
    free(pool);
    bufpool_err = BP_MEMORY;
    return nullptr;
  }
  add_member((void **)&valid_pools, pool);
  return pool;
}

int
expand_pool(CbtPool *pool, int n)
{
  if (!is_member(valid_pools, pool)) {
    bufpool_err = BP_BADPOOL;
    return 0;
  }
  int got = 0;
  for (; got < n; got++) {
    CbtBuf *b = newbuf(pool->bufsize);
    if (b == nullptr) break;
    /* a fresh buffer is the first to be reused */
    b->next = pool->head;
    b->prev = nullptr;
    if (pool->head != nullptr) pool->head->prev = b;
    else pool->tail = b;
    pool->head = b;
    pool->count++;
  }
  if (got > 0 && pool_rehash(pool) != 0) {
    /* the old table still finds every cached block; new buffers hold none */
  }
  if (got < n) bufpool_err = BP_MEMORY;
  return got;
}

int
pool_writebuf(CbtBuf *buf)
{
  if (!buf->changed) return 0;
  BlkFile *bf = buf->bf;
  if (bf == nullptr || buf->blocknbr < 0) return -1;
  if (bf->failed) {
    /* the file went back to its last commit: this change is lost already */
    buf->changed = 0;
    return 0;
  }
  /* the file holds keys in entry order */
  if (buf->loose) B_tidy(buf->data, buf->len);
  /* the block's original is safe in the journal before it is written over */
  if (jrnl_before_write(bf, (uint16_t)buf->blocknbr) != 0 ||
      writeblk(bf, (uint16_t)buf->blocknbr, buf->data) != 0) {
    jrnl_fail(bf, B_syserr);
    return -1;
  }
  buf->changed = 0;
  return 0;
}

int
shrink_pool(CbtPool *pool, int n, int keep)
{
  int freed = 0;
  CbtBuf *b = pool->head;
  while (b != nullptr && freed < n && pool->count > keep) {
    CbtBuf *next = b->next;
    if (b->pins == 0 && pool_writebuf(b) == 0) {
      B_poolgen++;
      pool_unhash(pool, b);
      unlink(pool, b);
      free(b);
      freed++;
    }
    b = next;
  }
  return freed;
}

void
pool_forget(CbtPool *pool, uint32_t fileId)
{
  for (CbtBuf *b = pool->head; b != nullptr; b = b->next) {
    if (b->fileId != fileId) continue;
    pool_unhash(pool, b);
    b->fileId = 0;
    b->blocknbr = -1;
    b->bf = nullptr;
    b->changed = 0;
  }
}

int
free_pool(CbtPool *pool)
{
  if (!is_member(valid_pools, pool)) {
    bufpool_err = BP_BADPOOL;
    return CBT_ERROR;
  }
  if (pool == B_cbtpool) {
    /* still the engine's: cbexit first */
    bufpool_err = BP_BADPOOL;
    return CBT_ERROR;
  }
  int rc = 1;
  B_poolgen++;
  while (pool->head != nullptr) {
    CbtBuf *b = pool->head;
    if (b->pins != 0) {
      bufpool_err = BP_PINNED;
      rc = CBT_ERROR;
    }
    if (pool_writebuf(b) != 0) {
      bufpool_err = BP_IO;
      rc = CBT_ERROR;
    }
    unlink(pool, b);
    free(b);
  }
  del_member((void **)&valid_pools, pool);
  free(pool->table);
  free(pool);
  return rc;
}
