/*
** cbt_insert.cpp: adding an entry: the descent, the duplicate rules, fitting
** the entry into its block, and making room when it does not fit.
**
** An entry after a leaf's last one goes in loose when it fits (B_append_loose):
** sorted loading then costs each key its own bytes, not a shift of the leaf.
** Room is made in this order: entries shift into the right sibling under the
** same parent, then into the left sibling, and only then is the block split,
** into two parts of about equal bytes (three when a key is too long to share
** a block with either side), or, for an entry after the last one of its
** level with blocks before it (a run of appends), into the full block and a
** fresh one holding the new entry. Blocks that changed their first entry or came
** new need a separator in the level above. A separator is replaced in place
** when it fits; otherwise it is removed and the block is listed as pending,
** and each pending block's separator is then added by a fresh descent from
** the root by its key, which may make room one level up in turn (and a new
** root at the top). Pending blocks are always settled before the level below
** goes on, so every descent runs through levels that are in step; a block
** waiting for its separator is reached, meanwhile, through its left
** neighbour's, which keeps every search right.
*/
#include <cstring>

#include "cbt_int.h"

#define MAX_PEND 8

typedef struct Pend {
  uint16_t blk[MAX_PEND];
  int n;
} Pend;

static int
pend_add(Pend *p, uint16_t blk)
{
  for (int i = 0; i < p->n; i++)
    if (p->blk[i] == blk) return 0;
  if (p->n == MAX_PEND) return B_fail(CBE_CORRUPT, CX_RESYNC);
  p->blk[p->n++] = blk;
  return 0;
}

/* ---- New and released blocks --------------------------------------------- */

uint8_t *
B_get_empty_block(CtlRec *ctl, uint16_t *n)
{
  int bs = ctl->w[CTL_BLKSIZE];
  uint16_t head = ctl->w[CTL_FREE];
  if (head != 0) {
    uint8_t *b = B_get(ctl, head, CX_EMPTY_BLOCK);
    if (b == nullptr) return nullptr;
    uint16_t next = blkleft(b);
    if (blklow(b) != FREE_MARK || next > ctl->w[CTL_HIGHEST] || next == head) {
      B_rlse(ctl, b, CX_EMPTY_BLOCK);
      B_fail(CBE_CORRUPT, CX_EMPTY_BLOCK);
      return nullptr;
    }
    ctl->w[CTL_FREE] = next;
    memset(b, 0, (size_t)bs);
    *n = head;
    return b;
  }
  /* a new block number; past the last one a u16 holds it is an error, never
  ** a wrap onto the control record */
  uint32_t nn = (uint32_t)ctl->w[CTL_HIGHEST] + 1;
  if (nn > MAX_BLOCK) {
    B_fail(CBE_FULL, CX_EMPTY_BLOCK);
    return nullptr;
  }
  uint8_t *b = empty_blk(ctl->bf, (uint16_t)nn);
  if (b == nullptr) {
    B_fail(CBE_EMPTYBLK, CX_EMPTY_BLOCK);
    return nullptr;
  }
  /* written at once, so the file always covers every block in use */
  if (put_blk(ctl->bf, b, 1) != 0) {
    B_fail(CBE_EMPTYBLK, CX_EMPTY_BLOCK);
    return nullptr;
  }
  ctl->w[CTL_HIGHEST] = (uint16_t)nn;
  b = get_blk(ctl->bf, (uint16_t)nn, 1);
  if (b == nullptr) {
    B_fail(CBE_EMPTYBLK, CX_EMPTY_BLOCK);
    return nullptr;
  }
  *n = (uint16_t)nn;
  return b;
}

/* Puts block n, pinned as b, at the head of the free list. */
static int
free_block(CtlRec *ctl, uint16_t n, uint8_t *b)
{
  memset(b, 0, (size_t)ctl->w[CTL_BLKSIZE]);
  wr16(b + 2, ctl->w[CTL_FREE]);
  ctl->w[CTL_FREE] = n;
  return B_put(ctl, b, CX_DEL_UNUSED);
}

int
B_release_node(CtlRec *ctl, uint16_t n)
{
  uint8_t *b = B_get(ctl, n, CX_DEL_UNUSED);
  if (b == nullptr) return CBT_ERROR;
  uint16_t left = blkleft(b), right = blkright(b);
  int leaf = blkisleaf(b);
  if (left != 0) {
    uint8_t *lb = B_get(ctl, left, CX_FIX_RIGHT);
    if (lb == nullptr || blkright(lb) != n) {
      if (lb != nullptr) B_rlse(ctl, lb, CX_FIX_RIGHT);
      B_rlse(ctl, b, CX_DEL_UNUSED);
      return lb == nullptr ? CBT_ERROR : B_fail(CBE_CORRUPT, CX_FIX_RIGHT);
    }
    wr16(lb + 4, right);
    if (B_put(ctl, lb, CX_FIX_RIGHT) != 0) return CBT_ERROR;
  }
  if (right != 0) {
    uint8_t *rb = B_get(ctl, right, CX_FIX_LEFT);
    if (rb == nullptr || blkleft(rb) != n) {
      if (rb != nullptr) B_rlse(ctl, rb, CX_FIX_LEFT);
      B_rlse(ctl, b, CX_DEL_UNUSED);
      return rb == nullptr ? CBT_ERROR : B_fail(CBE_CORRUPT, CX_FIX_LEFT);
    }
    wr16(rb + 2, left);
    if (B_put(ctl, rb, CX_FIX_LEFT) != 0) return CBT_ERROR;
  }
  if (leaf) {
    if (ctl->w[CTL_FIRST] == n) ctl->w[CTL_FIRST] = right;
    if (ctl->w[CTL_LAST] == n) ctl->w[CTL_LAST] = left;
  }
  return free_block(ctl, n, b);
}

/* ---- Where a new entry goes ---------------------------------------------- */

/* The position of kd in block b at level; in a node, *newLow tells that it
** sorts before everything below the low child and becomes the low child.
** Error 18 when the pair is there already. */
static int
locate_pos(Cbtree *tree, int level, const uint8_t *b, const KeyDesc *kd, int *h, int *newLow)
{
  *newLow = 0;
  if (B_loc_key(tree->cmp, kd->key, kd->len, kd->item, b, tree->ctl->w[CTL_BLKSIZE], h) == 0)
    return B_fail(CBE_DUPPAIR, CX_INS_NODE);
  if (level > 1 && *h == 0) {
    uint8_t *ck = B_cmpkey();
    int16_t cl = 0;
    uint32_t ci = 0;
    if (ck == nullptr) return B_fail(CBE_MEMORY, CX_INS_NODE);
    if (B_get_low_path(tree->ctl, blklow(b), level - 1, ck, &cl, &ci) != 0) return CBT_ERROR;
    int c = tree->cmp(kd->key, kd->len, ck, cl);
    if (c == 0) c = kd->item < ci ? -1 : (kd->item > ci ? 1 : 0);
    if (c == 0) return B_fail(CBE_DUPPAIR, CX_INS_NODE);
    *newLow = c < 0;
  }
  return 0;
}

static int
key_at(Cbtree *tree, const uint8_t *b, int i, const KeyDesc *kd)
{
  const uint8_t *e = blkentry(b, i);
  return tree->cmp(kd->key, kd->len, b + entkoff(e), (int16_t)entklen(e)) == 0;
}

/* Without the duplicate flag no other entry may have the key. Entries of one
** key are neighbours, so the entries just before and after the position tell,
** in this leaf or across its sibling links. */
int
B_dup_check(Cbtree *tree, const uint8_t *b, int h, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  int n = blkcount(b);
  if ((h < n && key_at(tree, b, h, kd)) || (h > 0 && key_at(tree, b, h - 1, kd)))
    return B_fail(CBE_DUPKEY, CX_INS_NODE);
  uint16_t side = h == n ? blkright(b) : (h == 0 ? blkleft(b) : 0);
  if (side == 0) return 0;
  uint8_t *sb = B_get(ctl, side, CX_INS_NODE);
  if (sb == nullptr) return CBT_ERROR;
  int sn = blkcount(sb);
  int same = blkisleaf(sb) && sn > 0 && key_at(tree, sb, h == n ? 0 : sn - 1, kd);
  B_rlse(ctl, sb, CX_INS_NODE);
  return same ? B_fail(CBE_DUPKEY, CX_INS_NODE) : 0;
}

int
B_fits(const uint8_t *b, int bs, int h, const KeyDesc *kd)
{
  return bs - blkused(b, bs) >= B_entry_cost(b, h, kd->key, kd->len);
}

/* Places kd in block n (pinned as b) when it fits there; 1 placed, 0 not. */
static int
place_here(Cbtree *tree, uint16_t n, uint8_t *b, int h, int newLow, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  if (newLow || !B_fits(b, bs, h, kd)) return 0;
  B_addkey_here(b, bs, h, kd->key, kd->len, kd->item, kd->child);
  if (blkisleaf(b)) B_cursors_added(ctl, n, h);
  return 1;
}

/* ---- Moving entries to a sibling ----------------------------------------- */

/* Adds the new entry to the sequence at the place of position h of a block
** whose items start at base. */
static int
seq_add_new(Seq *s, int base, int h, int newLow, const KeyDesc *kd, int *hs)
{
  if (seq_add(s, kd->key, kd->len, kd->item, kd->child, 0, -1) != 0)
    return B_fail(CBE_CORRUPT, CX_SPACE);
  *hs = base + (s->isNode ? (newLow ? 0 : h + 1) : h);
  seq_insert_last_at(s, *hs);
  return 0;
}

/* Leaves: the moves one entry at a time, in place. Moving the last entry of
** X to the front of R (or the first of X to the end of L) costs a shift of
** one block's entries and keys, far less than dealing both blocks out again,
** and a leaf offload usually moves one or two entries. */
static int
leaf_offload_right(Cbtree *tree, uint16_t X, uint16_t R, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  uint8_t *xb, *rb;
  int h, newLow, moved = 0, placed = 0;
  if (B_pin_pair(ctl, 1, X, R, CX_SHIFT_RIGHT, &xb, &rb) != 0) return CBT_ERROR;
  if (locate_pos(tree, 1, xb, kd, &h, &newLow) != 0) {
    B_unpin_pair(ctl, xb, rb, 0, CX_SHIFT_RIGHT);
    return CBT_ERROR;
  }
  while (blkcount(xb) > h) {
    int j = blkcount(xb) - 1;
    const uint8_t *e = blkentry(xb, j);
    const uint8_t *key = xb + entkoff(e);
    int len = entklen(e);
    if (bs - blkused(rb, bs) < B_entry_cost(rb, 0, key, len)) break;
    B_addkey_here(rb, bs, 0, key, len, entitem(e), 0);
    B_cursors_added(ctl, R, 0);
    B_cursors_moved(ctl, X, j, R, 0);
    B_rmvkey_here(xb, bs, j);
    moved++;
    if (place_here(tree, X, xb, h, 0, kd)) {
      placed = 1;
      break;
    }
  }
  if (!placed && blkcount(xb) == h && h > 0 && place_here(tree, R, rb, 0, 0, kd)) placed = 1;
  if (B_unpin_pair(ctl, xb, rb, moved || placed, CX_MOVE_RIGHT) != 0) return CBT_ERROR;
  return placed ? 5 : (moved ? 4 : 1);
}

static int
leaf_offload_left(Cbtree *tree, uint16_t L, uint16_t X, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  uint8_t *lb, *xb;
  int h, newLow, moved = 0, placed = 0;
  if (B_pin_pair(ctl, 1, L, X, CX_SHIFT_LEFT, &lb, &xb) != 0) return CBT_ERROR;
  if (locate_pos(tree, 1, xb, kd, &h, &newLow) != 0) {
    B_unpin_pair(ctl, lb, xb, 0, CX_SHIFT_LEFT);
    return CBT_ERROR;
  }
  while (h > 0) {
    int at = blkcount(lb);
    const uint8_t *e = blkentry(xb, 0);
    const uint8_t *key = xb + entkoff(e);
    int len = entklen(e);
    if (bs - blkused(lb, bs) < B_entry_cost(lb, at, key, len)) break;
    B_addkey_here(lb, bs, at, key, len, entitem(e), 0);
    B_cursors_moved(ctl, X, 0, L, at);
    B_rmvkey_here(xb, bs, 0);
    B_cursors_removed(ctl, X, 0, blkcount(xb), blkright(xb));
    h--;
    moved++;
    if (place_here(tree, X, xb, h, 0, kd)) {
      placed = 1;
      break;
    }
  }
  if (!placed && h == 0 && blkcount(xb) > 0 && place_here(tree, L, lb, blkcount(lb), 0, kd)) placed = 1;
  if (B_unpin_pair(ctl, lb, xb, moved || placed, CX_MOVE_LEFT) != 0) return CBT_ERROR;
  return placed ? 5 : (moved ? 4 : 1);
}

/* Nodes: both neighbours and the new entry are laid out in one sequence
** (the new entry in the left block, or in the right one with newInRight),
** and dealt out again once the place of the cut is chosen. */
static int
build_pair(Cbtree *tree, int level, const uint8_t *lb, uint16_t L, const uint8_t *rb, uint16_t R,
           const KeyDesc *kd, int newInRight, int *nl, int *hs)
{
  Seq *s = &B_seq;
  CtlRec *ctl = tree->ctl;
  int h, newLow;
  seq_reset(s, level > 1);
  if (locate_pos(tree, level, newInRight ? rb : lb, kd, &h, &newLow) != 0) return CBT_ERROR;
  if (seq_add_block(s, ctl, lb, L, level) != 0) return CBT_ERROR;
  if (!newInRight && seq_add_new(s, 0, h, newLow, kd, hs) != 0) return CBT_ERROR;
  *nl = s->n;
  if (seq_add_block(s, ctl, rb, R, level) != 0) return CBT_ERROR;
  if (newInRight && seq_add_new(s, *nl, h, newLow, kd, hs) != 0) return CBT_ERROR;
  seq_finish(s);
  return 0;
}

/* Packs items 0..cut-1 into L and the rest into R; without placed, the new
** entry (item hs) stays out. Returns 5 (placed) or 4. */
static int
deal_pair(CtlRec *ctl, uint16_t L, uint8_t *lb, uint16_t R, uint8_t *rb, int cut, int placed,
          int hs, int ctx)
{
  Seq *s = &B_seq;
  int bs = ctl->w[CTL_BLKSIZE];
  if (!placed) {
    seq_remove(s, hs);
    seq_finish(s);
    if (cut > hs) cut--;
  }
  int n = s->n;
  uint16_t ll = blkleft(lb), rr = blkright(rb);
  seq_pack(s, lb, bs, 0, cut, ll, R);
  seq_pack(s, rb, bs, cut, n, L, rr);
  SeqPart parts[2] = {{0, cut, L}, {cut, n, R}};
  seq_move_cursors(s, ctl, parts, 2);
  if (B_unpin_pair(ctl, lb, rb, 1, ctx) != 0) return CBT_ERROR;
  return placed ? 5 : 4;
}

/* Moves entries between node X and a neighbour under the same parent, one
** at a time while each fits there, until kd fits in X. Towards the right
** (pair X, R) X's last entries go to R's front, and when every entry from
** kd's place on has moved kd may go to R's front as its low child; towards
** the left (pair L, X) X's first entries, its low child first, go to L's
** end, and kd may follow them. Returns 5 when kd was placed, 4 when entries
** moved but kd was not placed, 1 when nothing moved. */
static int
offload_node(Cbtree *tree, int level, uint16_t L, uint16_t R, const KeyDesc *kd, int toRight)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  Seq *s = &B_seq;
  int ctx = toRight ? CX_SHIFT_RIGHT : CX_SHIFT_LEFT;
  uint8_t *lb, *rb;
  int nl, hs;
  if (B_pin_pair(ctl, level, L, R, ctx, &lb, &rb) != 0) return CBT_ERROR;
  if (build_pair(tree, level, lb, L, rb, R, kd, !toRight, &nl, &hs) != 0) {
    B_unpin_pair(ctl, lb, rb, 0, ctx);
    return CBT_ERROR;
  }
  /* the cut moves one item at a time from nl towards the new entry */
  int n = s->n, cut = nl, placed = 0, step = toRight ? -1 : 1;
  int stop = toRight ? hs + 1 : hs; /* the last cut that keeps kd in X */
  for (int c = nl + step; toRight ? c >= stop : c <= stop; c += step) {
    int gaining = toRight ? seq_part(s, c, n) : seq_part(s, 0, c);
    if (gaining > bs) break;
    cut = c;
    if ((toRight ? seq_part(s, 0, c) : seq_part(s, c, n)) <= bs) {
      placed = 1;
      break;
    }
  }
  if (!placed && cut == stop) {
    /* every entry on kd's side of it moved: kd may follow them */
    int kdCut = toRight ? hs : hs + 1;
    int fitsThere = toRight ? hs >= 1 && seq_part(s, hs, n) <= bs : hs + 1 < n && seq_part(s, 0, hs + 1) <= bs;
    if (fitsThere) {
      cut = kdCut;
      placed = 1;
    }
  }
  if (cut == nl) return B_unpin_pair(ctl, lb, rb, 0, ctx) != 0 ? CBT_ERROR : 1;
  return deal_pair(ctl, L, lb, R, rb, cut, placed, hs, toRight ? CX_MOVE_RIGHT : CX_MOVE_LEFT);
}

/* ---- Splitting ----------------------------------------------------------- */

/* Splits X with kd into two blocks of about equal bytes, or three when kd
** cannot share a block with either side; the new blocks go right of X in its
** level's chain and become pending. Returns 2. */
static int
split_block(Cbtree *tree, int level, uint16_t X, const KeyDesc *kd, Pend *pend)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  Seq *s = &B_seq;
  uint8_t *xb = B_get(ctl, X, CX_INS_NODE);
  if (xb == nullptr) return CBT_ERROR;
  int h, newLow, hs;
  seq_reset(s, level > 1);
  if (locate_pos(tree, level, xb, kd, &h, &newLow) != 0 || seq_add_block(s, ctl, xb, X, level) != 0 ||
      seq_add_new(s, 0, h, newLow, kd, &hs) != 0) {
    B_rlse(ctl, xb, CX_INS_NODE);
    return CBT_ERROR;
  }
  seq_finish(s);
  int n = s->n, best = -1, bestDiff = 0;
  /* The new entry at the very end of a level that has blocks before this
  ** one: a run of appends, as in sorted loading. The block stays full and
  ** the entry starts a fresh one; an even cut would leave the next appends
  ** to move half a block back, one entry at a time, into this one when the
  ** new block fills. (A level's first block is cut evenly: one split cannot
  ** tell a run of appends from scattered inserts.) */
  int atEnd = blkleft(xb) != 0 && blkright(xb) == 0 && hs == n - 1 && n >= 2 &&
              seq_part(s, 0, n - 1) <= bs && seq_part(s, n - 1, n) <= bs;
  if (atEnd) best = n - 1;
  for (int c = 1; !atEnd && c < n; c++) {
    int l = seq_part(s, 0, c), r = seq_part(s, c, n);
    if (l > bs || r > bs) continue;
    int d = l > r ? l - r : r - l;
    if (best < 0 || d < bestDiff) {
      best = c;
      bestDiff = d;
    }
  }
  SeqPart parts[3];
  int nparts;
  if (best > 0) {
    parts[0] = {0, best, X};
    parts[1] = {best, n, 0};
    nparts = 2;
  } else if (!s->isNode && hs > 0 && hs < n - 1) {
    parts[0] = {0, hs, X};
    parts[1] = {hs, hs + 1, 0};
    parts[2] = {hs + 1, n, 0};
    nparts = 3;
  } else {
    B_rlse(ctl, xb, CX_INS_NODE);
    return B_fail(CBE_CORRUPT, CX_SPACE);
  }
  uint8_t *nb[3] = {xb, nullptr, nullptr};
  for (int i = 1; i < nparts; i++) {
    nb[i] = B_get_empty_block(ctl, &parts[i].blk);
    if (nb[i] == nullptr) {
      if (i == 2) free_block(ctl, parts[1].blk, nb[1]);
      B_rlse(ctl, xb, CX_INS_NODE);
      return CBT_ERROR;
    }
  }
  uint16_t left = blkleft(xb), right = blkright(xb);
  for (int i = 0; i < nparts; i++) {
    uint16_t l = i == 0 ? left : parts[i - 1].blk;
    uint16_t r = i + 1 < nparts ? parts[i + 1].blk : right;
    seq_pack(s, nb[i], bs, parts[i].from, parts[i].to, l, r);
  }
  seq_move_cursors(s, ctl, parts, nparts);
  int bad = 0;
  for (int i = 0; i < nparts; i++) bad |= B_put(ctl, nb[i], CX_INS_NODE) != 0;
  if (bad) return CBT_ERROR;
  uint16_t last = parts[nparts - 1].blk;
  if (right != 0) {
    uint8_t *rb = B_get(ctl, right, CX_FIX_LEFT);
    if (rb == nullptr) return CBT_ERROR;
    wr16(rb + 2, last);
    if (B_put(ctl, rb, CX_FIX_LEFT) != 0) return CBT_ERROR;
  } else if (level == 1) {
    ctl->w[CTL_LAST] = last;
  }
  for (int i = 1; i < nparts; i++)
    if (pend_add(pend, parts[i].blk) != 0) return CBT_ERROR;
  return 2;
}

/* ---- Separators ----------------------------------------------------------- */

/* Child at position q of node P (at plevel) has a new first entry: its
** separator is replaced in place when the new one fits, else removed and the
** child listed as pending. */
static int
sep_update(Cbtree *tree, int plevel, uint16_t P, int q, uint16_t child, Pend *pend)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  uint8_t *key = B_levelkey(plevel);
  int16_t len = 0;
  uint32_t item = 0;
  if (key == nullptr) return B_fail(CBE_MEMORY, CX_SWAP_KEY);
  if (B_get_low_path(ctl, child, plevel - 1, key, &len, &item) != 0) return CBT_ERROR;
  uint8_t *pb = B_get(ctl, P, CX_SWAP_KEY);
  if (pb == nullptr) return CBT_ERROR;
  if (blkisleaf(pb) || q < 0 || q >= blkcount(pb) || entchild(blkentry(pb, q)) != child) {
    B_rlse(ctl, pb, CX_SWAP_KEY);
    return B_fail(CBE_CORRUPT, CX_SWAP_KEY);
  }
  B_rmvkey_here(pb, bs, q);
  int pos;
  int r = B_loc_key(tree->cmp, key, len, item, pb, bs, &pos);
  if (r != 0 && pos == q && bs - blkused(pb, bs) >= B_entry_cost(pb, q, key, len)) {
    B_addkey_here(pb, bs, q, key, len, item, child);
  } else if (pend_add(pend, child) != 0) {
    B_put(ctl, pb, CX_SWAP_KEY);
    return CBT_ERROR;
  }
  return B_put(ctl, pb, CX_SWAP_KEY);
}

/* ---- Insertion at one level ---------------------------------------------- */

static int make_room_here(Cbtree *tree, int level, const Path *path, const KeyDesc *kd, Pend *pend,
                          int *fixRight, int *fixSelf);

/* Makes room for kd around the block at level of path and places it. The
** separators of blocks whose first entry changed are brought up to date only
** at the end, so that they carry the first entry as it finally is (kd may
** land in front of a block after entries left it). */
static int
make_room(Cbtree *tree, int level, const Path *path, const KeyDesc *kd, Pend *pend)
{
  int fixRight = 0, fixSelf = 0;
  int rc = make_room_here(tree, level, path, kd, pend, &fixRight, &fixSelf);
  if (rc < 0 || (!fixRight && !fixSelf)) return rc;
  uint16_t P = path->at[level + 1].blk;
  int p = path->at[level + 1].pos;
  /* the right one first: dropping its entry leaves position p where it is */
  if (fixRight && sep_update(tree, level + 1, P, p + 1, (uint16_t)fixRight, pend) != 0) return CBT_ERROR;
  if (fixSelf && sep_update(tree, level + 1, P, p, path->at[level].blk, pend) != 0) return CBT_ERROR;
  return rc;
}

static int
make_room_here(Cbtree *tree, int level, const Path *path, const KeyDesc *kd, Pend *pend,
               int *fixRight, int *fixSelf)
{
  CtlRec *ctl = tree->ctl;
  uint16_t X = path->at[level].blk;
  int moved = 0;
  if (level < path->depth) {
    uint16_t P = path->at[level + 1].blk;
    int p = path->at[level + 1].pos;
    uint8_t *pb = B_get(ctl, P, CX_INS_NODE);
    if (pb == nullptr) return CBT_ERROR;
    int pc = blkcount(pb);
    uint16_t rightCand = p + 1 < pc ? entchild(blkentry(pb, p + 1)) : 0;
    uint16_t leftCand = p > 0 ? entchild(blkentry(pb, p - 1)) : (p == 0 ? blklow(pb) : 0);
    B_rlse(ctl, pb, CX_INS_NODE);
    uint8_t *xb = B_get(ctl, X, CX_INS_NODE);
    if (xb == nullptr) return CBT_ERROR;
    uint16_t xl = blkleft(xb), xr = blkright(xb);
    B_rlse(ctl, xb, CX_INS_NODE);
    if (rightCand != 0 && rightCand == xr) {
      int rc = level == 1 ? leaf_offload_right(tree, X, xr, kd) : offload_node(tree, level, X, xr, kd, 1);
      if (rc < 0) return rc;
      if (rc >= 4) {
        moved = 1;
        *fixRight = xr;
      }
      if (rc == 5) return 5;
    }
    if (leftCand != 0 && leftCand == xl) {
      int rc = level == 1 ? leaf_offload_left(tree, xl, X, kd) : offload_node(tree, level, xl, X, kd, 0);
      if (rc < 0) return rc;
      if (rc >= 4) {
        moved = 1;
        *fixSelf = 1;
      }
      if (rc == 5) return 5;
    }
  }
  uint8_t *xb = B_get(ctl, X, CX_INS_NODE);
  if (xb == nullptr) return CBT_ERROR;
  int h, newLow;
  if (locate_pos(tree, level, xb, kd, &h, &newLow) != 0) {
    B_rlse(ctl, xb, CX_INS_NODE);
    return CBT_ERROR;
  }
  if (place_here(tree, X, xb, h, newLow, kd)) {
    if (B_put(ctl, xb, CX_INS_NODE) != 0) return CBT_ERROR;
    return moved ? 4 : 1;
  }
  B_rlse(ctl, xb, CX_INS_NODE);
  return split_block(tree, level, X, kd, pend);
}

/* Adds kd to the block at level of path. */
static int
ins_block(Cbtree *tree, int level, const Path *path, const KeyDesc *kd, Pend *pend)
{
  CtlRec *ctl = tree->ctl;
  uint16_t X = path->at[level].blk;
  /* a leaf may come loose: reading it needs only its offsets */
  uint8_t *b = level == 1 ? B_get_loose(ctl, X, CX_INS_NODE) : B_get(ctl, X, CX_INS_NODE);
  if (b == nullptr) return CBT_ERROR;
  int ok = level == 1 ? blkisleaf(b) : (!blkisleaf(b) && blklow(b) != FREE_MARK && blkcount(b) >= 0);
  int h, newLow;
  if (!ok) {
    B_rlse(ctl, b, CX_INS_NODE);
    return B_fail(CBE_CORRUPT, CX_INS_NODE);
  }
  if (locate_pos(tree, level, b, kd, &h, &newLow) != 0 ||
      (level == 1 && !kd->dup && B_dup_check(tree, b, h, kd) != 0)) {
    B_rlse(ctl, b, CX_INS_NODE);
    return CBT_ERROR;
  }
  if (level == 1 && h == blkcount(b)) {
    /* after the leaf's last entry, as sorted loading adds them */
    if (B_append_loose(b, ctl->w[CTL_BLKSIZE], kd->key, kd->len, kd->item)) {
      B_cursors_added(ctl, X, h);
      return B_put(ctl, b, CX_INS_NODE) != 0 ? CBT_ERROR : 1;
    }
  }
  if (level == 1) B_tidy(b, ctl->w[CTL_BLKSIZE]);
  if (place_here(tree, X, b, h, newLow, kd)) return B_put(ctl, b, CX_INS_NODE) != 0 ? CBT_ERROR : 1;
  B_rlse(ctl, b, CX_INS_NODE);
  return make_room(tree, level, path, kd, pend);
}

/* A new root above the old one, which is its low child. */
static int
make_root(Cbtree *tree)
{
  CtlRec *ctl = tree->ctl;
  uint16_t n;
  uint8_t *b = B_get_empty_block(ctl, &n);
  if (b == nullptr) return CBT_ERROR;
  B_init_node(b, ctl->w[CTL_BLKSIZE], ctl->w[CTL_ROOT], 0, 0);
  if (B_put(ctl, b, CX_NEW_ROOT) != 0) return CBT_ERROR;
  ctl->w[CTL_ROOT] = n;
  ctl->w[CTL_DEPTH]++;
  return 0;
}

static int ins_level(Cbtree *tree, int level, const KeyDesc *kd);

/* Adds the separator of pending block blk (a child at level - 1). */
static int
ins_pending(Cbtree *tree, int level, uint16_t blk)
{
  uint8_t *key = B_levelkey(level);
  if (key == nullptr) return B_fail(CBE_MEMORY, CX_RESYNC);
  KeyDesc kd = {key, 0, 0, 1, blk};
  if (B_get_low_path(tree->ctl, blk, level - 1, key, &kd.len, &kd.item) != 0) return CBT_ERROR;
  return ins_level(tree, level, &kd);
}

static int
ins_level(Cbtree *tree, int level, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  if (level > MAX_DEPTH) return B_fail(CBE_CORRUPT, CX_NEW_ROOT);
  if (level > ctl->w[CTL_DEPTH]) {
    if (level != ctl->w[CTL_DEPTH] + 1 || make_root(tree) != 0) return CBT_ERROR;
  }
  Path path;
  if (B_descend(tree, kd->key, kd->len, kd->item, level, &path, CX_INS_NODE) != 0) return CBT_ERROR;
  Pend pend;
  pend.n = 0;
  if (ins_block(tree, level, &path, kd, &pend) < 0) return CBT_ERROR;
  for (int i = 0; i < pend.n; i++)
    if (ins_pending(tree, level + 1, pend.blk[i]) < 0) return CBT_ERROR;
  return CBT_DONE;
}

int
B_ins_tree(Cbtree *tree, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  if (ctl->w[CTL_ROOT] == 0) {
    uint16_t n;
    uint8_t *b = B_get_empty_block(ctl, &n);
    if (b == nullptr) return CBT_ERROR;
    B_init_leaf(b, ctl->w[CTL_BLKSIZE], 0, 0);
    if (B_put(ctl, b, CX_FIRST_NODE) != 0) return CBT_ERROR;
    ctl->w[CTL_ROOT] = ctl->w[CTL_FIRST] = ctl->w[CTL_LAST] = n;
    ctl->w[CTL_DEPTH] = 1;
  }
  return ins_level(tree, 1, kd);
}
