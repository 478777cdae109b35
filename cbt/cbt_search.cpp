/*
** cbt_search.cpp: the descent from the root and the cursor.
**
** A search pins one block per level and lets it go before it goes down, so
** it never holds more than one block. Every child number is checked against
** the file's highest block and every block against the kind its level needs
** (nodes above, leaves at level 1), so a damaged file ends a search with
** error 20 after at most depth steps.
*/
#include <cstring>

#include "cbt_int.h"

void
B_cursor_past(CbtCursor *c)
{
  c->state = CBT_PAST;
  c->blk = -1;
  c->index = -1;
}

void
B_cursor_before(CbtCursor *c)
{
  c->state = CBT_BEFORE;
  c->blk = -1;
  c->index = -1;
}

static void
cursor_on(CbtCursor *c, uint16_t blk, int index)
{
  c->state = CBT_DONE;
  c->blk = blk;
  c->index = (int16_t)index;
}

int
B_descend(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item, int toLevel, Path *path,
          int ctx)
{
  CtlRec *ctl = tree->ctl;
  int depth = ctl->w[CTL_DEPTH];
  uint16_t n = ctl->w[CTL_ROOT];
  if (n == 0 || depth < toLevel || depth > MAX_DEPTH) return B_fail(CBE_CORRUPT, ctx);
  path->depth = depth;
  for (int level = depth;; level--) {
    path->at[level].blk = n;
    path->at[level].pos = -1;
    if (level == toLevel) return 0;
    uint8_t *b = B_peek(ctl, n, ctx);
    if (b == nullptr) return CBT_ERROR;
    if (blkisleaf(b) || blklow(b) == FREE_MARK || blkcount(b) < 0) {
      B_rlse(ctl, b, ctx);
      return B_fail(CBE_CORRUPT, ctx);
    }
    int pos;
    int r = B_loc_key_blk(tree, n, b, key, len, item, &pos);
    if (r != 0) pos--;
    uint16_t child = pos >= 0 ? entchild(blkentry(b, pos)) : blklow(b);
    path->at[level].pos = (int16_t)pos;
    B_rlse(ctl, b, ctx);
    if (child == 0 || child > ctl->w[CTL_HIGHEST]) return B_fail(CBE_CORRUPT, ctx);
    n = child;
  }
}

/* Pins the leaf at level 1 of path, checking that it is one. */
static uint8_t *
get_leaf(CtlRec *ctl, uint16_t n, int ctx)
{
  uint8_t *b = B_peek(ctl, n, ctx);
  if (b != nullptr && !blkisleaf(b)) {
    B_rlse(ctl, b, ctx);
    B_fail(CBE_CORRUPT, ctx);
    return nullptr;
  }
  return b;
}

int
B_loc_leaf_blk(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item)
{
  CtlRec *ctl = tree->ctl;
  CbtCursor *c = &tree->cur;
  if (ctl->w[CTL_ROOT] == 0) {
    B_cursor_past(c);
    return CBT_PAST;
  }
  Path path;
  if (B_descend(tree, key, len, item, 1, &path, CX_FIND_LEAF) != 0) return CBT_ERROR;
  uint16_t n = path.at[1].blk;
  uint8_t *b = get_leaf(ctl, n, CX_FIND_LEAF);
  if (b == nullptr) return CBT_ERROR;
  int pos;
  int r = B_loc_key_blk(tree, n, b, key, len, item, &pos);
  uint16_t right = blkright(b);
  B_rlse(ctl, b, CX_FIND_LEAF);
  if (ctl->bf->map != nullptr) {
    /* the entry found is read next: keep its leaf at hand (cursor_block) */
    tree->mapLeaf = b;
    tree->mapLeafBlk = n;
  }
  if (r == 1) {
    /* greater than every entry here: the next one starts the right sibling */
    if (right == 0) {
      B_cursor_past(c);
      return CBT_PAST;
    }
    cursor_on(c, right, 0);
    return CBT_DONE;
  }
  cursor_on(c, n, pos);
  return CBT_DONE;
}

int
B_pos_firstkey(Cbtree *tree)
{
  CtlRec *ctl = tree->ctl;
  if (ctl->w[CTL_ROOT] == 0) {
    B_cursor_past(&tree->cur);
    return CBT_PAST;
  }
  cursor_on(&tree->cur, ctl->w[CTL_FIRST], 0);
  return CBT_DONE;
}

int
B_pos_lastkey(Cbtree *tree)
{
  CtlRec *ctl = tree->ctl;
  if (ctl->w[CTL_ROOT] == 0) {
    B_cursor_before(&tree->cur);
    return CBT_BEFORE;
  }
  uint16_t n = ctl->w[CTL_LAST];
  uint8_t *b = get_leaf(ctl, n, CX_LASTLEAF);
  if (b == nullptr) return CBT_ERROR;
  int count = blkcount(b);
  B_rlse(ctl, b, CX_LASTLEAF);
  if (count < 1) return B_fail(CBE_CORRUPT, CX_LASTLEAF);
  cursor_on(&tree->cur, n, count - 1);
  return CBT_DONE;
}

/* The neighbour a cursor steps to must be a leaf linked back to this one
** whose entries continue the order; a damaged chain that loops thus ends
** with error 20 instead of a walk that never ends. */
static int
step_ok(Cbtree *tree, const uint8_t *from, uint16_t fromBlk, const uint8_t *to, int forward)
{
  int fn = blkcount(from), tn = blkcount(to);
  if (tn < 1 || fn < 1) return tn >= 1;
  if ((forward ? blkleft(to) : blkright(to)) != fromBlk) return 0;
  const uint8_t *a = forward ? from : to, *b = forward ? to : from;
  int bs = tree->ctl->w[CTL_BLKSIZE], llen;
  const uint8_t *last = blkentry(a, blkcount(a) - 1);
  const uint8_t *lkey = entkey(a, last, bs, &llen);
  return B_cmp_entry(tree->cmp, lkey, (int16_t)llen, entitem(last), b, bs, 0) < 0;
}

/* The cursor's leaf for reading: its bytes, unpinned, good until the next
** call into the pool. The buffer that held it last time is tried first, so
** stepping along a leaf costs no lookup. Null with error 6 or 20. */
static const uint8_t *
cursor_block_slow(Cbtree *tree, int ctx)
{
  CtlRec *ctl = tree->ctl;
  BlkFile *bf = ctl->bf;
  if (bf->map != nullptr) {
    uint8_t *b = get_leaf(ctl, (uint16_t)tree->cur.blk, ctx);
    if (b == nullptr) return nullptr;
    B_rlse(ctl, b, ctx);
    tree->mapLeaf = b;
    tree->mapLeafBlk = tree->cur.blk;
    return b;
  }
  CbtBuf *h = tree->hint;
  if (h != nullptr && tree->hintGen == B_poolgen && h->fileId == ctl->bf->id &&
      h->blocknbr == tree->cur.blk && blkisleaf(h->data))
    return h->data;
  uint8_t *b = get_leaf(ctl, (uint16_t)tree->cur.blk, ctx);
  if (b == nullptr) return nullptr;
  B_rlse(ctl, b, ctx);
  tree->hint = bufof(b);
  tree->hintGen = B_poolgen;
  return b;
}

/* A mapped file's leaf stays where it is while the file is open, and a
** fault in the mapping forgets every handle's leaf (B_map_fault): the leaf
** taken last is good while the cursor stays on it. */
static inline const uint8_t *
cursor_block(Cbtree *tree, int ctx)
{
  if (tree->mapLeaf != nullptr && tree->mapLeafBlk == tree->cur.blk) return tree->mapLeaf;
  return cursor_block_slow(tree, ctx);
}

/* Moves the cursor from leaf `here` to its sibling, the right one going
** forward; the state it reaches, or CBT_ERROR. */
static int
step_leaf(Cbtree *tree, uint16_t here, int forward, int ctx)
{
  CtlRec *ctl = tree->ctl;
  CbtCursor *c = &tree->cur;
  uint8_t *b = get_leaf(ctl, here, ctx);
  if (b == nullptr) return CBT_ERROR;
  uint16_t next = forward ? blkright(b) : blkleft(b);
  if (next == 0) {
    B_rlse(ctl, b, ctx);
    if (forward) B_cursor_past(c);
    else B_cursor_before(c);
    return forward ? CBT_PAST : CBT_BEFORE;
  }
  uint8_t *nb = get_leaf(ctl, next, ctx);
  if (nb == nullptr) {
    B_rlse(ctl, b, ctx);
    if (!forward) cursor_on(c, here, 0);
    return CBT_ERROR;
  }
  int ok = step_ok(tree, b, here, nb, forward);
  int ncount = blkcount(nb);
  B_rlse(ctl, nb, ctx);
  B_rlse(ctl, b, ctx);
  if (!ok) {
    if (!forward) cursor_on(c, here, 0);
    return B_fail(CBE_CORRUPT, ctx);
  }
  cursor_on(c, next, forward ? 0 : ncount - 1);
  return CBT_DONE;
}

int
B_pos_nextkey(Cbtree *tree)
{
  CbtCursor *c = &tree->cur;
  if (B_step_mapped(tree)) return CBT_DONE;
  if (c->state == CBT_PAST) return CBT_PAST;
  if (c->state != CBT_DONE) return B_pos_firstkey(tree);
  const uint8_t *b = cursor_block(tree, CX_NEXT);
  if (b == nullptr) return CBT_ERROR;
  if (c->index + 1 < blkcount(b)) {
    c->index++;
    return CBT_DONE;
  }
  return step_leaf(tree, (uint16_t)c->blk, 1, CX_NEXT);
}

int
B_pos_prevkey(Cbtree *tree)
{
  CbtCursor *c = &tree->cur;
  if (c->state == CBT_BEFORE) return CBT_BEFORE;
  if (c->state != CBT_DONE) return B_pos_lastkey(tree);
  const uint8_t *b = cursor_block(tree, CX_PREV);
  if (b == nullptr) return CBT_ERROR;
  int count = blkcount(b);
  if (c->index > 0) {
    c->index = (int16_t)(c->index > count ? count - 1 : c->index - 1);
    return CBT_DONE;
  }
  return step_leaf(tree, (uint16_t)c->blk, 0, CX_PREV);
}

/* The cursor's entry, unpinned as cursor_block; null with error 6, 16 or 20. */
static const uint8_t *
cursor_entry(Cbtree *tree, int ctx, const uint8_t **block)
{
  CbtCursor *c = &tree->cur;
  const uint8_t *b = cursor_block(tree, ctx);
  if (b == nullptr) return nullptr;
  if (c->index < 0 || c->index >= blkcount(b)) {
    B_fail(CBE_CURSOR, ctx);
    return nullptr;
  }
  *block = b;
  const uint8_t *e = blkentry(b, c->index);
  if (b == tree->mapLeaf) B_note_entry(tree, b, e);
  return e;
}

int
B_get_curitem(Cbtree *tree, uint32_t *item)
{
  if (tree->cur.state != CBT_DONE) return tree->cur.state;
  if (B_entry_known(tree)) {
    if (item != nullptr) *item = tree->mapItem;
    return CBT_DONE;
  }
  const uint8_t *b;
  const uint8_t *e = cursor_entry(tree, CX_ITEM, &b);
  if (e == nullptr) return CBT_ERROR;
  if (item != nullptr) *item = entitem(e);
  return CBT_DONE;
}

/* The key at the cursor: copies up to size bytes, *len gets its length. */
int
B_cur_key(Cbtree *tree, void *buf, size_t size, int16_t *len)
{
  if (tree->cur.state != CBT_DONE) return tree->cur.state;
  int l;
  const uint8_t *ekey;
  if (B_entry_known(tree)) {
    ekey = tree->mapKey;
    l = tree->mapKeyLen;
  } else {
    const uint8_t *b;
    const uint8_t *e = cursor_entry(tree, CX_CURKEY_POS, &b);
    if (e == nullptr) return CBT_ERROR;
    ekey = entkey(b, e, tree->ctl->w[CTL_BLKSIZE], &l);
  }
  if (buf != nullptr && size > 0) {
    size_t n = (size_t)l < size ? (size_t)l : size;
    memcpy(buf, ekey, n);
    if ((size_t)l < size) ((uint8_t *)buf)[l] = 0;
  }
  if (len != nullptr) *len = (int16_t)l;
  return CBT_DONE;
}

/* cbfind and cbfinditem: the cursor on the first entry not less than (key,
** item); CBT_FOUND when it matches (the key alone when keyOnly), else
** CBT_NOTFOUND, CBT_PAST or CBT_ERROR. */
int
B_find(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t *item, int keyOnly)
{
  uint32_t want = keyOnly ? 0 : *item;
  int state = B_loc_leaf_blk(tree, key, len, want);
  if (state != CBT_DONE) return state;
  const uint8_t *b;
  const uint8_t *e = cursor_entry(tree, CX_ITEM, &b);
  if (e == nullptr) return CBT_ERROR;
  int elen;
  const uint8_t *ekey = entkey(b, e, tree->ctl->w[CTL_BLKSIZE], &elen);
  int same = tree->cmp(key, len, ekey, (int16_t)elen) == 0;
  uint32_t got = entitem(e);
  *item = got;
  if (!keyOnly) same = same && got == want;
  return same ? CBT_FOUND : CBT_NOTFOUND;
}

int
B_locate(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item, uint16_t *leaf, int *pos)
{
  CtlRec *ctl = tree->ctl;
  if (ctl->w[CTL_ROOT] == 0) return B_fail(CBE_EMPTY, CX_FIND_LEAF);
  Path path;
  if (B_descend(tree, key, len, item, 1, &path, CX_FIND_LEAF) != 0) return CBT_ERROR;
  *leaf = path.at[1].blk;
  uint8_t *b = get_leaf(ctl, *leaf, CX_FIND_LEAF);
  if (b == nullptr) return CBT_ERROR;
  int r = B_loc_key_blk(tree, *leaf, b, key, len, item, pos);
  B_rlse(ctl, b, CX_FIND_LEAF);
  return r == 0 ? 0 : 1;
}
