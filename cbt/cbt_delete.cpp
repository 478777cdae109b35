/*
** cbt_delete.cpp: removing an entry, releasing blocks that become empty,
** joining a block that falls below three quarters full with a neighbour
** under the same parent, and shrinking the tree from the top.
**
** The work goes bottom-up along the path of the descent: each level learns
** from the one below whether a child was released (its entry goes) and then
** looks at its own space. Separators are never raised after a deletion: a
** separator stays a lower bound of its child, which is all a search needs.
*/
#include <cstring>

#include "cbt_int.h"

/* Removes the entry of child `child` from node b (at or next to position p):
** a low child gives way to entry 0's child; a node left with no child at all
** gets count -1. */
static int
drop_child(uint8_t *b, int bs, int p, uint16_t child)
{
  int n = blkcount(b);
  if (blklow(b) == child) {
    if (n <= 0) {
      wr16(b + 6, (uint16_t)-1);
      return 0;
    }
    wr16(b, entchild(blkentry(b, 0)));
    B_rmvkey_here(b, bs, 0);
    return 0;
  }
  for (int d = 0; d < 3; d++) {
    int q = p + (d == 0 ? 0 : (d == 1 ? 1 : -1));
    if (q >= 0 && q < n && entchild(blkentry(b, q)) == child) {
      B_rmvkey_here(b, bs, q);
      return 0;
    }
  }
  for (int q = 0; q < n; q++) {
    if (entchild(blkentry(b, q)) == child) {
      B_rmvkey_here(b, bs, q);
      return 0;
    }
  }
  return -1;
}

/* The bytes two neighbouring leaves would use as one block: the right one's
** first key is shared when the left one ends with the same key. */
static int
leaf_pair_space(const uint8_t *lb, const uint8_t *rb, int bs)
{
  int space = blkused(lb, bs) + blkused(rb, bs) - BLK_HDR;
  int ln = blkcount(lb);
  if (ln > 0 && blkcount(rb) > 0) {
    const uint8_t *re = blkentry(rb, 0);
    const uint8_t *le = blkentry(lb, ln - 1);
    if (B_same_key(lb, ln - 1, rb + entkoff(re), entklen(re))) space -= entklen(le);
  }
  return space;
}

/* Joins R into its left neighbour L when the pair qualifies: both nodes with
** only a low child, or together below the join threshold. Returns 1 when
** joined (R released), 0 when not, CBT_ERROR. */
static int
try_join(CtlRec *ctl, int level, uint16_t L, uint16_t R)
{
  int bs = ctl->w[CTL_BLKSIZE];
  Seq *s = &B_seq;
  uint8_t *lb, *rb;
  if (B_pin_pair(ctl, level, L, R, CX_JOIN, &lb, &rb) != 0) return CBT_ERROR;
  int isNode = level > 1;
  /* the common answer for leaves, without dealing entries out */
  if (!isNode && leaf_pair_space(lb, rb, bs) >= B_join_threshold(bs))
    return B_unpin_pair(ctl, lb, rb, 0, CX_JOIN) != 0 ? CBT_ERROR : 0;
  seq_reset(s, isNode);
  if (seq_add_block(s, ctl, lb, L, level) != 0 || seq_add_block(s, ctl, rb, R, level) != 0) {
    B_unpin_pair(ctl, lb, rb, 0, CX_JOIN);
    return CBT_ERROR;
  }
  seq_finish(s);
  int space = seq_part(s, 0, s->n);
  int bothBare = isNode && blkcount(lb) == 0 && blkcount(rb) == 0;
  if (!(bothBare && space <= bs) && space >= B_join_threshold(bs))
    return B_unpin_pair(ctl, lb, rb, 0, CX_JOIN) != 0 ? CBT_ERROR : 0;
  seq_pack(s, lb, bs, 0, s->n, blkleft(lb), R);
  SeqPart part = {0, s->n, L};
  seq_move_cursors(s, ctl, &part, 1);
  if (B_unpin_pair(ctl, lb, rb, 1, CX_JOIN) != 0) return CBT_ERROR;
  /* R still links to L: releasing it sets L's right link */
  return B_release_node(ctl, R) != 0 ? CBT_ERROR : 1;
}

/* Tries the joins around position p of node P (at plevel): the child at p
** into its left neighbour, and then the child after it into the same block;
** for the low child (p = -1) only the second. Entries of released children
** leave P. Returns 1 when P changed, 0 when not, CBT_ERROR. */
static int
compress(CtlRec *ctl, int plevel, uint16_t P, int p)
{
  int bs = ctl->w[CTL_BLKSIZE];
  uint8_t *pb = B_get(ctl, P, CX_COMPRESS);
  if (pb == nullptr) return CBT_ERROR;
  int n = blkcount(pb);
  uint16_t low = blklow(pb);
  auto child = [&](int q) -> uint16_t { return q < 0 ? low : (q < n ? entchild(blkentry(pb, q)) : 0); };
  uint16_t left = p < 0 ? low : child(p - 1);
  uint16_t here = p < 0 ? 0 : child(p);
  uint16_t next = child(p + 1);
  B_rlse(ctl, pb, CX_COMPRESS);
  int changed = 0;
  if (here != 0) {
    int rc = try_join(ctl, plevel - 1, left, here);
    if (rc < 0) return CBT_ERROR;
    if (rc == 0) return 0;
    changed = 1;
    pb = B_get(ctl, P, CX_COMPRESS);
    if (pb == nullptr) return CBT_ERROR;
    int bad = drop_child(pb, bs, p, here);
    if (B_put(ctl, pb, CX_COMPRESS) != 0 || bad) return bad ? B_fail(CBE_CORRUPT, CX_COMPRESS) : CBT_ERROR;
  }
  if (next != 0) {
    int rc = try_join(ctl, plevel - 1, left, next);
    if (rc < 0) return CBT_ERROR;
    if (rc == 1) {
      changed = 1;
      pb = B_get(ctl, P, CX_COMPRESS);
      if (pb == nullptr) return CBT_ERROR;
      int bad = drop_child(pb, bs, p, next);
      if (B_put(ctl, pb, CX_COMPRESS) != 0 || bad)
        return bad ? B_fail(CBE_CORRUPT, CX_COMPRESS) : CBT_ERROR;
    }
  }
  return changed;
}

/* The root keeps only what it needs: a node with just its low child gives
** way to it, a node with no child at all leaves an empty tree. */
static int
rmv_root(CtlRec *ctl)
{
  while (ctl->w[CTL_DEPTH] > 1) {
    uint16_t root = ctl->w[CTL_ROOT];
    uint8_t *b = B_get(ctl, root, CX_RMV_ROOT);
    if (b == nullptr) return CBT_ERROR;
    int n = blkcount(b);
    uint16_t low = blklow(b);
    B_rlse(ctl, b, CX_RMV_ROOT);
    if (n > 0) return 0;
    if (B_release_node(ctl, root) != 0) return CBT_ERROR;
    ctl->w[CTL_DEPTH]--;
    if (n < 0) {
      ctl->w[CTL_ROOT] = ctl->w[CTL_FIRST] = ctl->w[CTL_LAST] = 0;
      ctl->w[CTL_DEPTH] = 0;
      return 0;
    }
    ctl->w[CTL_ROOT] = low;
  }
  return 0;
}

int
B_del_tree(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  if (ctl->w[CTL_ROOT] == 0) return B_fail(CBE_EMPTY, CX_DEL_EMPTY);
  Path path;
  if (B_descend(tree, key, len, item, 1, &path,
                ctl->w[CTL_DEPTH] > 1 ? CX_DEL_NODE : CX_DEL_UNUSED) != 0)
    return CBT_ERROR;
  int depth = path.depth;
  uint16_t X = path.at[1].blk;
  uint8_t *b = B_get(ctl, X, CX_DEL_NODE);
  if (b == nullptr) return CBT_ERROR;
  int pos;
  if (!blkisleaf(b)) {
    B_rlse(ctl, b, CX_DEL_NODE);
    return B_fail(CBE_CORRUPT, CX_DEL_NODE);
  }
  if (B_loc_key(tree->cmp, key, len, item, b, bs, &pos) != 0) {
    B_rlse(ctl, b, CX_DEL_NODE);
    return B_fail(CBE_NOTFOUND, CX_DEL_NODE);
  }
  B_rmvkey_here(b, bs, pos);
  int count = blkcount(b);
  B_cursors_removed(ctl, X, pos, count, blkright(b));
  int used = blkused(b, bs);
  if (B_put(ctl, b, CX_DEL_NODE) != 0) return CBT_ERROR;

  /* released: the block at the level below that went; changed: whether the
  ** block at this level changed and must be looked at */
  uint16_t released = 0;
  int changed = 0;
  if (count == 0) {
    if (B_release_node(ctl, X) != 0) return CBT_ERROR;
    if (depth == 1) {
      ctl->w[CTL_ROOT] = ctl->w[CTL_FIRST] = ctl->w[CTL_LAST] = 0;
      ctl->w[CTL_DEPTH] = 0;
      return CBT_DONE;
    }
    released = X;
  } else if (depth > 1 && used < B_join_threshold(bs)) {
    int rc = compress(ctl, 2, path.at[2].blk, path.at[2].pos);
    if (rc < 0) return CBT_ERROR;
    changed = rc;
  }

  for (int level = 2; level <= depth && (released != 0 || changed); level++) {
    uint16_t P = path.at[level].blk;
    uint8_t *pb = B_get(ctl, P, CX_DEL_NODE);
    if (pb == nullptr) return CBT_ERROR;
    if (released != 0 && drop_child(pb, bs, path.at[level].pos, released) != 0) {
      B_rlse(ctl, pb, CX_DEL_NODE);
      return B_fail(CBE_CORRUPT, CX_DEL_NODE);
    }
    int n = blkcount(pb);
    int pused = blkused(pb, bs);
    if (B_put(ctl, pb, CX_DEL_NODE) != 0) return CBT_ERROR;
    released = 0;
    changed = 0;
    if (level == depth) return rmv_root(ctl) != 0 ? CBT_ERROR : CBT_DONE;
    if (n < 0) {
      if (B_release_node(ctl, P) != 0) return CBT_ERROR;
      released = P;
    } else if (pused < B_join_threshold(bs)) {
      int rc = compress(ctl, level + 1, path.at[level + 1].blk, path.at[level + 1].pos);
      if (rc < 0) return CBT_ERROR;
      changed = rc;
    }
  }
  return CBT_DONE;
}
