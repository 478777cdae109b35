/*
** cbt_node.cpp: blocks and their entries: the check every block read from a
** file passes, pinning with the engine's error numbers, comparing and
** locating (key, item) pairs, placing and removing one entry, and the
** cursor adjustments that follow entries when a leaf changes.
*/
#include <cassert>
#include <cstring>

#include "cbt_int.h"

/* ---- The check of a block read from a file ------------------------------- */

int
blkhdrok(const uint8_t *b, int bs, uint16_t n)
{
  uint16_t w0 = rd16(b);
  if (w0 == FREE_MARK) return 1;
  int leaf = w0 == LEAF_MARK;
  if ((!leaf && w0 == n) || blkleft(b) == n || blkright(b) == n) return 0;
  int count = blkcount(b), ks = blkkstart(b);
  if (count < 0) return !leaf && count == -1 && ks == bs;
  return ks <= bs && BLK_HDR + count * (leaf ? LEAF_ENTRY : NODE_ENTRY) <= ks;
}

int
blkvalid(const uint8_t *b, int bs, uint16_t n)
{
  uint16_t w0 = rd16(b);
  if (w0 == FREE_MARK) return 1; /* only its next-free word is ever read */
  int leaf = w0 == LEAF_MARK;
  if (!leaf && w0 == n) return 0;
  if (blkleft(b) == n || blkright(b) == n) return 0;
  int count = blkcount(b);
  int ks = blkkstart(b);
  int es = leaf ? LEAF_ENTRY : NODE_ENTRY;
  if (count < 0) return !leaf && count == -1 && ks == bs;
  if (ks > bs || BLK_HDR + count * es > ks) return 0;
  int expected = ks, prevOff = -1, prevLen = -1;
  for (int i = 0; i < count; i++) {
    const uint8_t *e = b + BLK_HDR + i * es;
    int off = entkoff(e), len = entklen(e);
    if (!leaf) {
      uint16_t child = entchild(e);
      if (child == 0 || child == LEAF_MARK || child == n) return 0;
    }
    if (off == prevOff && len == prevLen) continue; /* shares the previous key */
    if (off != expected) return 0;
    expected += len;
    if (expected > bs) return 0;
    prevOff = off;
    prevLen = len;
  }
  return expected == bs;
}

/* ---- Pinning with the engine's errors ------------------------------------ */

static uint8_t *
pin(CtlRec *ctl, uint16_t n, int ctx, int full)
{
  if (n == 0 || n > ctl->w[CTL_HIGHEST]) {
    B_fail(CBE_CORRUPT, ctx);
    return nullptr;
  }
  uint8_t *b = get_blk(ctl->bf, n, full);
  if (b == nullptr) B_fail(bufpool_err == BP_DAMAGED ? CBE_CORRUPT : CBE_GETBLK, ctx);
  return b;
}

uint8_t *
B_get(CtlRec *ctl, uint16_t n, int ctx)
{
  return pin(ctl, n, ctx, GET_FULL);
}

uint8_t *
B_peek(CtlRec *ctl, uint16_t n, int ctx)
{
  return pin(ctl, n, ctx, 0);
}

uint8_t *
B_get_loose(CtlRec *ctl, uint16_t n, int ctx)
{
  return pin(ctl, n, ctx, GET_FULL | GET_LOOSE);
}

static int
kind_ok(const uint8_t *b, int level)
{
  if (level == 1) return blkisleaf(b);
  return !blkisleaf(b) && blklow(b) != FREE_MARK && blkcount(b) >= 0;
}

int
B_pin_pair(CtlRec *ctl, int level, uint16_t L, uint16_t R, int ctx, uint8_t **lb, uint8_t **rb)
{
  *lb = B_get(ctl, L, ctx);
  if (*lb == nullptr) return CBT_ERROR;
  *rb = B_get(ctl, R, ctx);
  if (*rb == nullptr) {
    B_rlse(ctl, *lb, ctx);
    return CBT_ERROR;
  }
  if (!kind_ok(*lb, level) || !kind_ok(*rb, level) || blkright(*lb) != R || blkleft(*rb) != L) {
    B_unpin_pair(ctl, *lb, *rb, 0, ctx);
    return B_fail(CBE_CORRUPT, ctx);
  }
  return 0;
}

int
B_unpin_pair(CtlRec *ctl, uint8_t *lb, uint8_t *rb, int changed, int ctx)
{
  int bad = (changed ? B_put(ctl, lb, ctx) : B_rlse(ctl, lb, ctx)) != 0;
  bad |= (changed ? B_put(ctl, rb, ctx) : B_rlse(ctl, rb, ctx)) != 0;
  return bad ? CBT_ERROR : 0;
}

int
B_put(CtlRec *ctl, uint8_t *b, int ctx)
{
  if (put_blk(ctl->bf, b, 0) != 0) return B_fail(CBE_PUTBLK, ctx);
  return 0;
}

int
B_rlse(CtlRec *ctl, uint8_t *b, int ctx)
{
  if (rlse_blk(ctl->bf, b) != 0) return B_fail(CBE_RLSEBLK, ctx);
  return 0;
}

/* ---- Order --------------------------------------------------------------- */

/* The default order inlined: the common comparison of every search. */
static inline int
keycmp(CbtCompare cmp, const uint8_t *k1, int l1, const uint8_t *k2, int l2)
{
  if (cmp != cbkeycmp) return cmp(k1, (int16_t)l1, k2, (int16_t)l2);
  int m = l1 < l2 ? l1 : l2;
  /* most comparisons of a search are settled by the first byte */
  if (m > 0 && k1[0] != k2[0]) return k1[0] < k2[0] ? -1 : 1;
  int r = m > 1 ? memcmp(k1 + 1, k2 + 1, (size_t)m - 1) : 0;
  if (r != 0) return r < 0 ? -1 : 1;
  return l1 < l2 ? -1 : (l1 > l2 ? 1 : 0);
}

int
B_cmp_entry(CbtCompare cmp, const uint8_t *key, int16_t len, uint32_t item, const uint8_t *b,
            int bs, int i)
{
  const uint8_t *e = blkentry(b, i);
  int elen;
  const uint8_t *ekey = entkey(b, e, bs, &elen);
  int r = keycmp(cmp, key, len, ekey, elen);
  if (r != 0) return r;
  uint32_t other = entitem(e);
  return item < other ? -1 : (item > other ? 1 : 0);
}

int
B_loc_key_in(CbtCompare cmp, const uint8_t *key, int16_t len, uint32_t item, const uint8_t *b,
             int bs, int lo, int end, int *pos)
{
  int hi = end - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int r = B_cmp_entry(cmp, key, len, item, b, bs, mid);
    if (r == 0) {
      *pos = mid;
      return 0;
    }
    if (r > 0) lo = mid + 1;
    else hi = mid - 1;
  }
  *pos = lo;
  return 1;
}

int
B_loc_key(CbtCompare cmp, const uint8_t *key, int16_t len, uint32_t item, const uint8_t *b,
          int bs, int *pos)
{
  int n = blkcount(b);
  if (n <= 0) {
    *pos = 0;
    return 1;
  }
  if (B_loc_key_in(cmp, key, len, item, b, bs, 0, n, pos) == 0) return 0;
  return *pos == n ? 1 : -1;
}

int
B_loc_key_blk(Cbtree *tree, uint16_t n, const uint8_t *b, const uint8_t *key, int16_t len,
              uint32_t item, int *pos)
{
  BlkFile *bf = tree->ctl->bf;
  if (bf->map != nullptr && tree->cmp == cbkeycmp && in_map(bf, b))
    return map_loc_key(bf, n, b, key, len, item, pos);
  return B_loc_key(tree->cmp, key, len, item, b, tree->ctl->w[CTL_BLKSIZE], pos);
}

int
B_same_key(const uint8_t *b, int i, const uint8_t *key, int len)
{
  const uint8_t *e = blkentry(b, i);
  return entklen(e) == len && (len == 0 || memcmp(b + entkoff(e), key, (size_t)len) == 0);
}

int
B_entry_cost(const uint8_t *b, int pos, const uint8_t *key, int len)
{
  int n = blkcount(b);
  int shared = (pos > 0 && B_same_key(b, pos - 1, key, len)) ||
               (pos < n && B_same_key(b, pos, key, len));
  return blkesize(b) + (shared ? 0 : len);
}

/* ---- One entry in, one entry out ----------------------------------------- */

void
B_addkey_here(uint8_t *b, int bs, int pos, const uint8_t *key, int len, uint32_t item,
              uint16_t child)
{
  int n = blkcount(b);
  if (n < 0) n = 0;
  int es = blkesize(b);
  int off;
  if (pos > 0 && B_same_key(b, pos - 1, key, len)) {
    off = entkoff(blkentry(b, pos - 1));
  } else if (pos < n && B_same_key(b, pos, key, len)) {
    off = entkoff(blkentry(b, pos));
  } else {
    /* the new bytes go right before the key of the entry now at pos */
    int ip = pos < n ? entkoff(blkentry(b, pos)) : bs;
    int ks = blkkstart(b);
    memmove(b + ks - len, b + ks, (size_t)(ip - ks));
    for (int i = 0; i < pos; i++) {
      uint8_t *e = blkentry(b, i);
      wr16(e, (uint16_t)(entkoff(e) - len));
    }
    wr16(b + 8, (uint16_t)(ks - len));
    off = ip - len;
    if (len > 0) memcpy(b + off, key, (size_t)len);
  }
  uint8_t *e = blkentry(b, pos);
  memmove(e + es, e, (size_t)((n - pos) * es));
  wr16(e, (uint16_t)off);
  wr16(e + 2, (uint16_t)len);
  wr32(e + 4, item);
  if (es == NODE_ENTRY) wr16(e + 8, child);
  wr16(b + 6, (uint16_t)(n + 1));
}

/* Sorted loading appends at the end of a leaf again and again; the file's
** layout would have every append move all the leaf's key bytes up and
** rewrite every offset. Instead the new key's bytes go just below the key
** area (which stays one run of bytes, so B_fits and blkused still hold)
** and the leaf is put back in entry order once, by B_tidy, when it is next
** handed out by get_blk for anything but another append, or written. */
int
B_append_loose(uint8_t *b, int bs, const uint8_t *key, int len, uint32_t item)
{
  int n = blkcount(b);
  if (n < 0 || !blkisleaf(b)) return 0;
  int shared = n > 0 && B_same_key(b, n - 1, key, len);
  int cost = LEAF_ENTRY + (shared ? 0 : len);
  if (bs - blkused(b, bs) < cost) return 0;
  int off;
  if (shared) {
    off = entkoff(blkentry(b, n - 1));
  } else {
    int ks = blkkstart(b);
    off = ks - len;
    if (len > 0) memcpy(b + off, key, (size_t)len);
    wr16(b + 8, (uint16_t)off);
    /* the first entry's key at the block's end is in order already */
    if (n > 0 && len > 0) bufof(b)->loose = 1;
  }
  uint8_t *e = blkentry(b, n);
  wr16(e, (uint16_t)off);
  wr16(e + 2, (uint16_t)len);
  wr32(e + 4, item);
  wr16(b + 6, (uint16_t)(n + 1));
  return 1;
}

void
B_tidy(uint8_t *b, int bs)
{
  CbtBuf *buf = bufof(b);
  if (!buf->loose) return;
  buf->loose = 0;
  uint8_t keys[INT16_MAX]; /* a block is at most this long (its size is an int16_t) */
  int n = blkcount(b), ks = blkkstart(b), es = blkesize(b);
  memcpy(keys, b + ks, (size_t)(bs - ks));
  int out = ks, prevOff = -1, prevLen = -1, newOff = ks;
  for (int i = 0; i < n; i++) {
    uint8_t *e = b + BLK_HDR + i * es;
    int off = entkoff(e), len = entklen(e);
    if (off != prevOff || len != prevLen) {
      /* a key of its own; entries sharing the previous one follow it */
      assert(off >= ks && off + len <= bs && out + len <= bs);
      memcpy(b + out, keys + (off - ks), (size_t)len);
      prevOff = off;
      prevLen = len;
      newOff = out;
      out += len;
    }
    wr16(e, (uint16_t)newOff);
  }
}

void
B_rmvkey_here(uint8_t *b, int bs, int pos)
{
  (void)bs;
  int n = blkcount(b);
  int es = blkesize(b);
  uint8_t *e = blkentry(b, pos);
  int off = entkoff(e), len = entklen(e);
  auto shares = [&](int i) {
    const uint8_t *o = blkentry(b, i);
    return entkoff(o) == off && entklen(o) == len;
  };
  int shared = (pos > 0 && shares(pos - 1)) || (pos < n - 1 && shares(pos + 1));
  if (!shared && len > 0) {
    int ks = blkkstart(b);
    memmove(b + ks + len, b + ks, (size_t)(off - ks));
    memset(b + ks, 0, (size_t)len);
    for (int i = 0; i < pos; i++) {
      uint8_t *o = blkentry(b, i);
      wr16(o, (uint16_t)(entkoff(o) + len));
    }
    wr16(b + 8, (uint16_t)(ks + len));
  }
  memmove(e, e + es, (size_t)((n - pos - 1) * es));
  memset(blkentry(b, n - 1), 0, (size_t)es);
  wr16(b + 6, (uint16_t)(n - 1));
}

void
B_init_leaf(uint8_t *b, int bs, uint16_t left, uint16_t right)
{
  memset(b, 0, (size_t)bs);
  wr16(b, LEAF_MARK);
  wr16(b + 2, left);
  wr16(b + 4, right);
  wr16(b + 8, (uint16_t)bs);
}

void
B_init_node(uint8_t *b, int bs, uint16_t low, uint16_t left, uint16_t right)
{
  memset(b, 0, (size_t)bs);
  wr16(b, low);
  wr16(b + 2, left);
  wr16(b + 4, right);
  wr16(b + 8, (uint16_t)bs);
}

/* ---- The first entry below a block --------------------------------------- */

int
B_get_low_path(CtlRec *ctl, uint16_t n, int level, uint8_t *keybuf, int16_t *len, uint32_t *item)
{
  int bs = ctl->w[CTL_BLKSIZE];
  for (; level > 1; level--) {
    uint8_t *b = B_get(ctl, n, CX_LOW_PATH);
    if (b == nullptr) return CBT_ERROR;
    int bad = blkisleaf(b) || blklow(b) == FREE_MARK || blkcount(b) < 0;
    uint16_t low = blklow(b);
    if (B_rlse(ctl, b, CX_LOW_PATH) != 0) return CBT_ERROR;
    if (bad) return B_fail(CBE_CORRUPT, CX_LOW_LEAF);
    n = low;
  }
  uint8_t *b = B_get(ctl, n, CX_LOW_PATH);
  if (b == nullptr) return CBT_ERROR;
  if (!blkisleaf(b) || blkcount(b) < 1) {
    B_rlse(ctl, b, CX_LOW_PATH);
    return B_fail(CBE_CORRUPT, CX_LOW_LEAF);
  }
  const uint8_t *e = blkentry(b, 0);
  int l = entklen(e);
  if (l > bs) l = bs;
  memcpy(keybuf, b + entkoff(e), (size_t)l);
  *len = (int16_t)l;
  *item = entitem(e);
  return B_rlse(ctl, b, CX_LOW_PATH);
}

/* ---- Cursors of every handle on the file --------------------------------- */

void
B_cursors_added(CtlRec *ctl, uint16_t blk, int pos)
{
  for (Cbtree *t = B_valid_trees; t != nullptr; t = t->link) {
    CbtCursor *c = &t->cur;
    if (t->ctl == ctl && c->state == CBT_DONE && c->blk == blk && c->index >= pos) c->index++;
  }
}

void
B_cursors_moved(CtlRec *ctl, uint16_t fromBlk, int fromIdx, uint16_t toBlk, int toIdx)
{
  for (Cbtree *t = B_valid_trees; t != nullptr; t = t->link) {
    CbtCursor *c = &t->cur;
    if (t->ctl == ctl && c->state == CBT_DONE && c->blk == fromBlk && c->index == fromIdx) {
      c->blk = toBlk;
      c->index = (int16_t)toIdx;
    }
  }
}

void
B_cursors_removed(CtlRec *ctl, uint16_t blk, int pos, int newCount, uint16_t right)
{
  for (Cbtree *t = B_valid_trees; t != nullptr; t = t->link) {
    CbtCursor *c = &t->cur;
    if (t->ctl != ctl || c->state != CBT_DONE || c->blk != blk) continue;
    if (c->index > pos) c->index--;
    if (c->index >= newCount) {
      if (right != 0) {
        c->blk = right;
        c->index = 0;
      } else {
        B_cursor_past(c);
      }
    }
  }
}
