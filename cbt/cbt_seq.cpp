/*
** cbt_seq.cpp: entry sequences, the one way entries move between blocks.
**
** The entries of a block and its neighbour (and a new entry, when one is
** being placed) are copied in order into a sequence; the caller chooses where
** to cut it and packs each part back into a block. A node's low child is an
** item too, carried with the first key of its leftmost leaf: whichever item
** starts a node's part becomes its low child and drops its key, and a low
** child that lands inside a part gets that key as its separator. Packing
** stores each run of equal keys once, so sizes are computed the same way
** (seq_part) before anything is written.
*/
#include <cstdlib>
#include <cstring>

#include "cbt_int.h"

Seq B_seq;

int
seq_alloc(int bufsize)
{
  /* two blocks of entries as short as 8 bytes, a new entry and low children */
  int cap = 2 * (bufsize / LEAF_ENTRY) + 8;
  uint32_t storeCap = (uint32_t)bufsize * 5;
  if (B_seq.cap >= cap && B_seq.storeCap >= storeCap) return 0;
  seq_free();
  B_seq.items = (SeqItem *)malloc(sizeof(SeqItem) * (size_t)cap);
  B_seq.pre = (int32_t *)malloc(sizeof(int32_t) * (size_t)(cap + 1));
  B_seq.store = (uint8_t *)malloc(storeCap);
  if (B_seq.items == nullptr || B_seq.pre == nullptr || B_seq.store == nullptr) {
    seq_free();
    return -1;
  }
  B_seq.cap = cap;
  B_seq.storeCap = storeCap;
  return 0;
}

void
seq_free(void)
{
  free(B_seq.items);
  free(B_seq.pre);
  free(B_seq.store);
  memset(&B_seq, 0, sizeof B_seq);
  B_free_scratch();
}

void
seq_reset(Seq *s, int isNode)
{
  s->n = 0;
  s->used = 0;
  s->isNode = isNode;
  s->esize = isNode ? NODE_ENTRY : LEAF_ENTRY;
}

static int
seq_room(Seq *s, int len)
{
  return s->n < s->cap && s->used + (uint32_t)len <= s->storeCap;
}

int
seq_add(Seq *s, const uint8_t *key, int len, uint32_t item, uint16_t child, uint16_t srcBlk,
        int srcIdx)
{
  if (!seq_room(s, len)) return -1;
  SeqItem *it = &s->items[s->n++];
  it->koff = s->used;
  it->len = (uint16_t)len;
  it->child = child;
  it->item = item;
  it->srcBlk = srcBlk;
  it->srcIdx = (int16_t)srcIdx;
  it->same = 0;
  if (len > 0) memcpy(s->store + s->used, key, (size_t)len);
  s->used += (uint32_t)len;
  return 0;
}

void
seq_insert_last_at(Seq *s, int at)
{
  SeqItem last = s->items[s->n - 1];
  memmove(&s->items[at + 1], &s->items[at], sizeof(SeqItem) * (size_t)(s->n - 1 - at));
  s->items[at] = last;
}

void
seq_remove(Seq *s, int at)
{
  memmove(&s->items[at], &s->items[at + 1], sizeof(SeqItem) * (size_t)(s->n - 1 - at));
  s->n--;
}

int
seq_add_block(Seq *s, CtlRec *ctl, const uint8_t *b, uint16_t blk, int level)
{
  int count = blkcount(b);
  if (s->isNode) {
    /* the low child, with the first key below it */
    int bs = ctl->w[CTL_BLKSIZE];
    if (!seq_room(s, bs) || count < 0) return B_fail(CBE_CORRUPT, CX_LOW_PATH);
    int16_t len = 0;
    uint32_t item = 0;
    if (B_get_low_path(ctl, blklow(b), level - 1, s->store + s->used, &len, &item) != 0)
      return CBT_ERROR;
    SeqItem *it = &s->items[s->n++];
    it->koff = s->used;
    it->len = (uint16_t)len;
    it->child = blklow(b);
    it->item = item;
    it->srcBlk = 0;
    it->srcIdx = -1;
    it->same = 0;
    s->used += (uint32_t)len;
  }
  int prevOff = -1, prevLen = -1;
  for (int i = 0; i < count; i++) {
    const uint8_t *e = blkentry(b, i);
    int off = entkoff(e), len = entklen(e);
    uint16_t child = s->isNode ? entchild(e) : 0;
    uint16_t src = s->isNode ? 0 : blk;
    if (off == prevOff && len == prevLen) {
      /* a shared key: point at the copy already made */
      if (s->n >= s->cap) return B_fail(CBE_CORRUPT, CX_SPACE);
      SeqItem *it = &s->items[s->n++];
      *it = s->items[s->n - 2];
      it->child = child;
      it->item = entitem(e);
      it->srcBlk = src;
      it->srcIdx = (int16_t)i;
      continue;
    }
    if (seq_add(s, b + off, len, entitem(e), child, src, i) != 0)
      return B_fail(CBE_CORRUPT, CX_SPACE);
    prevOff = off;
    prevLen = len;
  }
  return 0;
}

void
seq_finish(Seq *s)
{
  s->pre[0] = 0;
  for (int i = 0; i < s->n; i++) {
    SeqItem *it = &s->items[i];
    const SeqItem *p = i > 0 ? &s->items[i - 1] : nullptr;
    it->same = p != nullptr && p->len == it->len &&
               (p->koff == it->koff || memcmp(s->store + p->koff, s->store + it->koff, it->len) == 0);
    s->pre[i + 1] = s->pre[i] + s->esize + (it->same ? 0 : it->len);
  }
}

int
seq_part(const Seq *s, int from, int to)
{
  if (to <= from) return BLK_HDR;
  if (!s->isNode)
    return BLK_HDR + s->pre[to] - s->pre[from] + (s->items[from].same ? s->items[from].len : 0);
  /* the first item is the low child: no entry, no key */
  int first = from + 1;
  if (first >= to) return BLK_HDR;
  return BLK_HDR + s->pre[to] - s->pre[first] + (s->items[first].same ? s->items[first].len : 0);
}

void
seq_pack(const Seq *s, uint8_t *b, int bs, int from, int to, uint16_t left, uint16_t right)
{
  memset(b, 0, (size_t)bs);
  int first = from;
  if (s->isNode) {
    wr16(b, s->items[from].child);
    first = from + 1;
  } else {
    wr16(b, LEAF_MARK);
  }
  wr16(b + 2, left);
  wr16(b + 4, right);
  int count = to - first;
  if (count < 0) count = 0;
  wr16(b + 6, (uint16_t)count);
  int total = 0;
  for (int i = first; i < to; i++)
    if (i == first || !s->items[i].same) total += s->items[i].len;
  int pos = bs - total, prevOff = pos;
  wr16(b + 8, (uint16_t)pos);
  uint8_t *e = b + BLK_HDR;
  for (int i = first; i < to; i++, e += s->esize) {
    const SeqItem *it = &s->items[i];
    int off = prevOff;
    if (i == first || !it->same) {
      off = pos;
      if (it->len > 0) memcpy(b + pos, s->store + it->koff, it->len);
      pos += it->len;
    }
    prevOff = off;
    wr16(e, (uint16_t)off);
    wr16(e + 2, it->len);
    wr32(e + 4, it->item);
    if (s->isNode) wr16(e + 8, it->child);
  }
}

void
seq_move_cursors(const Seq *s, CtlRec *ctl, const SeqPart *parts, int nparts)
{
  if (s->isNode) return;
  for (Cbtree *t = B_valid_trees; t != nullptr; t = t->link) {
    CbtCursor *c = &t->cur;
    if (t->ctl != ctl || c->state != CBT_DONE) continue;
    for (int i = 0; i < s->n; i++) {
      const SeqItem *it = &s->items[i];
      if (it->srcBlk != c->blk || it->srcIdx != c->index) continue;
      for (int p = 0; p < nparts; p++) {
        if (i >= parts[p].from && i < parts[p].to) {
          c->blk = parts[p].blk;
          c->index = (int16_t)(i - parts[p].from);
          break;
        }
      }
      break;
    }
  }
}
