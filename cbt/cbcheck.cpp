/*
** cbcheck.cpp: walks every block of an index file and verifies the
** structure: the control record, each block's entries and key packing, key
** order within blocks and across separators, the sibling chains of every
** level, the free list, and that every block is in the tree or free.
*/
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "cbt_int.h"

namespace {

/* A bound on the entries below a separator: (key, item), or none. */
struct Bound {
  const uint8_t *key;
  int len;
  uint32_t item;
  bool set;
};

struct Check {
  Cbtree *tree;
  CtlRec *ctl;
  int bs;
  std::vector<uint8_t> seen;              /* 1 in the tree, 2 free */
  std::vector<uint16_t> left, right;      /* sibling words of tree blocks */
  std::vector<std::vector<uint16_t>> lvl; /* blocks of each level in key order */
  char *msg;
  size_t msgSize;
};

int
fault(Check *ck, const char *fmt, ...)
{
  if (ck->msgSize > 0) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(ck->msg, ck->msgSize, fmt, ap);
    va_end(ap);
  }
  return -1;
}

int
cmp_pair(const Check *ck, const uint8_t *k1, int l1, uint32_t i1, const uint8_t *k2, int l2,
         uint32_t i2)
{
  int r = ck->tree->cmp(k1, (int16_t)l1, k2, (int16_t)l2);
  if (r != 0) return r;
  return i1 < i2 ? -1 : (i1 > i2 ? 1 : 0);
}

int
walk(Check *ck, uint16_t n, int level, Bound lo, Bound hi)
{
  CtlRec *ctl = ck->ctl;
  if (n == 0 || n > ctl->w[CTL_HIGHEST]) return fault(ck, "block %u: child number out of range", n);
  if (ck->seen[n]) return fault(ck, "block %u: reached twice in the tree", n);
  ck->seen[n] = 1;
  ck->lvl[level].push_back(n);
  uint8_t *pinned = get_blk(ctl->bf, n, 1);
  if (pinned == nullptr)
    return fault(ck, "block %u: %s", n, bufpool_err == BP_DAMAGED ? "damaged block" : "cannot be read");
  std::vector<uint8_t> copy(pinned, pinned + ck->bs);
  rlse_blk(ctl->bf, pinned);
  const uint8_t *b = copy.data();
  ck->left[n] = blkleft(b);
  ck->right[n] = blkright(b);
  int count = blkcount(b);
  if (blklow(b) == FREE_MARK) return fault(ck, "block %u: free block in the tree", n);
  if (level == 1 && !blkisleaf(b)) return fault(ck, "block %u: node at the leaf level", n);
  if (level > 1 && blkisleaf(b)) return fault(ck, "block %u: leaf at level %d", n, level);
  if (level == 1 && count < 1) return fault(ck, "block %u: empty leaf", n);
  if (level > 1 && count < 0) return fault(ck, "block %u: node without children", n);
  for (int i = 0; i < count; i++) {
    const uint8_t *e = blkentry(b, i);
    const uint8_t *k = b + entkoff(e);
    int l = entklen(e);
    uint32_t it = entitem(e);
    if (i > 0) {
      const uint8_t *pe = blkentry(b, i - 1);
      if (cmp_pair(ck, b + entkoff(pe), entklen(pe), entitem(pe), k, l, it) >= 0)
        return fault(ck, "block %u: entry %d out of order", n, i);
      if (entklen(pe) == l && entkoff(pe) != entkoff(e) && memcmp(b + entkoff(pe), k, (size_t)l) == 0)
        return fault(ck, "block %u: entry %d stores a copy of the previous key", n, i);
    }
    if (lo.set && cmp_pair(ck, k, l, it, lo.key, lo.len, lo.item) < 0)
      return fault(ck, "block %u: entry %d below its separator", n, i);
    if (hi.set && cmp_pair(ck, k, l, it, hi.key, hi.len, hi.item) >= 0)
      return fault(ck, "block %u: entry %d not below the next separator", n, i);
  }
  if (level == 1) return 0;
  for (int i = -1; i < count; i++) {
    Bound clo = lo, chi = hi;
    uint16_t child = blklow(b);
    if (i >= 0) {
      const uint8_t *e = blkentry(b, i);
      clo = {b + entkoff(e), entklen(e), entitem(e), true};
      child = entchild(e);
    }
    if (i + 1 < count) {
      const uint8_t *e = blkentry(b, i + 1);
      chi = {b + entkoff(e), entklen(e), entitem(e), true};
    }
    if (walk(ck, child, level - 1, clo, chi) != 0) return -1;
  }
  return 0;
}

int
check_chains(Check *ck)
{
  CtlRec *ctl = ck->ctl;
  int depth = ctl->w[CTL_DEPTH];
  for (int level = 1; level <= depth; level++) {
    const std::vector<uint16_t> &v = ck->lvl[level];
    for (size_t i = 0; i < v.size(); i++) {
      uint16_t want = i > 0 ? v[i - 1] : 0;
      if (ck->left[v[i]] != want)
        return fault(ck, "block %u: left sibling %u, expected %u", v[i], ck->left[v[i]], want);
      want = i + 1 < v.size() ? v[i + 1] : 0;
      if (ck->right[v[i]] != want)
        return fault(ck, "block %u: right sibling %u, expected %u", v[i], ck->right[v[i]], want);
    }
  }
  if (depth > 0 && (ctl->w[CTL_FIRST] != ck->lvl[1].front() || ctl->w[CTL_LAST] != ck->lvl[1].back()))
    return fault(ck, "control record: first or last leaf is wrong");
  return 0;
}

int
check_free(Check *ck)
{
  CtlRec *ctl = ck->ctl;
  uint16_t n = ctl->w[CTL_FREE];
  while (n != 0) {
    if (n > ctl->w[CTL_HIGHEST]) return fault(ck, "free list: block %u out of range", n);
    if (ck->seen[n] == 1) return fault(ck, "free list: block %u is in the tree", n);
    if (ck->seen[n] == 2) return fault(ck, "free list: block %u listed twice", n);
    ck->seen[n] = 2;
    uint8_t *b = get_blk(ctl->bf, n, 1);
    if (b == nullptr) return fault(ck, "free list: block %u cannot be read", n);
    uint16_t w0 = blklow(b), next = blkleft(b);
    rlse_blk(ctl->bf, b);
    if (w0 != FREE_MARK) return fault(ck, "free list: block %u is not marked free", n);
    n = next;
  }
  for (uint32_t i = 1; i <= ctl->w[CTL_HIGHEST]; i++)
    if (ck->seen[i] == 0) return fault(ck, "block %u: neither in the tree nor free", i);
  return 0;
}

int
check_ctl(Check *ck)
{
  CtlRec *ctl = ck->ctl;
  const uint16_t *w = ctl->w;
  uint8_t *b = get_blk(ctl->bf, 0, 0);
  if (b == nullptr) return fault(ck, "control record cannot be read");
  uint16_t disk[8];
  for (int i = 0; i < 8; i++) disk[i] = rd16(b + 2 * i);
  int tail = 0;
  for (int i = CTL_COUNTER_AT + 4; i < ck->bs; i++) tail |= b[i]; /* after the change counter */
  rlse_blk(ctl->bf, b);
  if (disk[CTL_PARITY] != B_parity(disk)) return fault(ck, "control record parity error");
  if (tail != 0) return fault(ck, "control record: block 0 is not zero after the record");
  if (w[CTL_BLKSIZE] != ck->bs) return fault(ck, "control record: block size %u", w[CTL_BLKSIZE]);
  if (w[CTL_HIGHEST] > MAX_BLOCK) return fault(ck, "control record: highest block out of range");
  if (w[CTL_DEPTH] > MAX_DEPTH) return fault(ck, "control record: depth %u", w[CTL_DEPTH]);
  if ((w[CTL_ROOT] == 0) != (w[CTL_DEPTH] == 0))
    return fault(ck, "control record: root %u with depth %u", w[CTL_ROOT], w[CTL_DEPTH]);
  if (w[CTL_ROOT] == 0 && (w[CTL_FIRST] != 0 || w[CTL_LAST] != 0))
    return fault(ck, "control record: empty tree with leaves");
  return 0;
}

} // namespace

int
cbcheck(Cbtree *tree, char *msg, size_t msgSize)
{
  int16_t fcn = B_fcncode, err = B_errcode, con = B_concode;
  if (msgSize > 0) msg[0] = 0;
  if (tree == nullptr || !is_member(B_valid_trees, tree) || !is_member(valid_ctl, tree->ctl)) {
    if (msgSize > 0) snprintf(msg, msgSize, "invalid tree pointer");
    return -1;
  }
  Check ck;
  ck.tree = tree;
  ck.ctl = tree->ctl;
  ck.bs = tree->ctl->bf->blksize;
  ck.msg = msg;
  ck.msgSize = msgSize;
  size_t blocks = (size_t)tree->ctl->w[CTL_HIGHEST] + 1;
  ck.seen.assign(blocks, 0);
  ck.left.assign(blocks, 0);
  ck.right.assign(blocks, 0);
  int rc = 0;
  /* a mapped file is read in place: one cut short since it was mapped would
  ** fault, so its size is looked at first */
  struct stat st;
  BlkFile *bf = tree->ctl->bf;
  if (bf->map != nullptr && (bf->mapBad || fstat(bf->fd, &st) != 0 || (uint64_t)st.st_size < bf->mapLen))
    rc = fault(&ck, "the file is shorter than when it was opened");
  /* and one cut short during the walk faults into the guard */
  MapGuard guard(bf);
  if (rc == 0) rc = check_ctl(&ck);
  if (rc == 0) {
    ck.lvl.resize((size_t)tree->ctl->w[CTL_DEPTH] + 1);
    Bound none = {nullptr, 0, 0, false};
    if (tree->ctl->w[CTL_ROOT] != 0) rc = walk(&ck, tree->ctl->w[CTL_ROOT], tree->ctl->w[CTL_DEPTH], none, none);
    if (rc == 0) rc = check_chains(&ck);
    if (rc == 0) rc = check_free(&ck);
  }
  if (guard.done(0, CX_NONE) != 0 && rc == 0) rc = fault(&ck, "the file is shorter than when it was opened");
  B_fcncode = fcn;
  B_errcode = err;
  B_concode = con;
  return rc;
}
