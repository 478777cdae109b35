/*
** cbmodify.cpp: replaces the entry (old key, old item) by (new key, new
** item). When the new pair belongs in the old one's leaf and fits there,
** only that leaf changes; otherwise the old entry is deleted and the new one
** inserted through the tree.
*/
#include "cbt_int.h"

/* The pair is its own replacement: the cursor steps off it. */
static int
same_pair(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item)
{
  if (tree->cur.state != CBT_DONE) return CBT_DONE;
  uint16_t leaf;
  int pos;
  int r = B_locate(tree, key, len, item, &leaf, &pos);
  if (r < 0) return CBT_ERROR;
  if (r != 0) return B_fail(CBE_NOTFOUND, CX_FIND_LEAF);
  if (tree->cur.blk == leaf && tree->cur.index == pos && B_pos_nextkey(tree) == CBT_ERROR)
    return CBT_ERROR;
  return CBT_DONE;
}

static int
modify(Cbtree *tree, const uint8_t *oldKey, int16_t oldLen, uint32_t oldItem, const KeyDesc *kd)
{
  CtlRec *ctl = tree->ctl;
  int bs = ctl->w[CTL_BLKSIZE];
  int sameKey = tree->cmp(oldKey, oldLen, kd->key, kd->len) == 0;
  if (sameKey && oldItem == kd->item) return same_pair(tree, oldKey, oldLen, oldItem);

  uint16_t nl, ol;
  int h, o;
  int r = B_locate(tree, kd->key, kd->len, kd->item, &nl, &h);
  if (r < 0) return CBT_ERROR;
  if (r == 0) return B_fail(CBE_DUPPAIR, CX_INS_NODE);
  uint8_t *b = B_get(ctl, nl, CX_INS_NODE);
  if (b == nullptr) return CBT_ERROR;
  if (!blkisleaf(b)) {
    B_rlse(ctl, b, CX_INS_NODE);
    return B_fail(CBE_CORRUPT, CX_INS_NODE);
  }
  if (!sameKey && !kd->dup && B_dup_check(tree, b, h, kd) != 0) {
    B_rlse(ctl, b, CX_INS_NODE);
    return CBT_ERROR;
  }
  r = B_locate(tree, oldKey, oldLen, oldItem, &ol, &o);
  if (r != 0) {
    B_rlse(ctl, b, CX_INS_NODE);
    return r < 0 ? CBT_ERROR : B_fail(CBE_NOTFOUND, CX_FIND_LEAF);
  }
  if (ol != nl) {
    B_rlse(ctl, b, CX_INS_NODE);
    if (B_del_tree(tree, oldKey, oldLen, oldItem) != CBT_DONE) return CBT_ERROR;
    return B_ins_tree(tree, kd);
  }
  B_rmvkey_here(b, bs, o);
  B_cursors_removed(ctl, nl, o, blkcount(b), blkright(b));
  if (o < h) h--;
  if (B_fits(b, bs, h, kd)) {
    B_addkey_here(b, bs, h, kd->key, kd->len, kd->item, 0);
    B_cursors_added(ctl, nl, h);
    return B_put(ctl, b, CX_INS_NODE) != 0 ? CBT_ERROR : CBT_DONE;
  }
  if (B_put(ctl, b, CX_INS_NODE) != 0) return CBT_ERROR;
  return B_ins_tree(tree, kd);
}

int
cbmodify(Cbtree *tree, const void *oldKey, int16_t oldLen, uint32_t oldItem, const void *newKey,
         int16_t newLen, uint32_t newItem, int dup)
{
  B_start(CBF_MODIFY, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  if ((uint16_t)newLen > B_max_key(tree->ctl) || (newKey == nullptr && newLen > 0)) return CBT_ERROR;
  if (oldLen < 0 || (oldKey == nullptr && oldLen > 0)) return B_fail(CBE_NOTFOUND, CX_ARGS);
  if (tree->ctl->rdonly) return B_fail(CBE_PUTBLK, CX_ARGS);
  KeyDesc kd = {(const uint8_t *)newKey, newLen, newItem, (int16_t)(dup != 0), 0};
  int rc = modify(tree, (const uint8_t *)oldKey, oldLen, oldItem, &kd);
  B_fcncode = CBF_MODIFY;
  return rc;
}
