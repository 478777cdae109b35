/*
** cbinsert.cpp: adds an entry (key, item).
*/
#include "cbt_int.h"

int
cbinsert(Cbtree *tree, const void *key, int16_t len, uint32_t item, int dup)
{
  B_start(CBF_INSERT, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  /* the limit is the file's own: every key must fit a node with its header */
  if ((uint16_t)len > B_max_key(tree->ctl) || (key == nullptr && len > 0)) return CBT_ERROR;
  if (tree->ctl->rdonly) return B_fail(CBE_PUTBLK, CX_ARGS);
  KeyDesc kd = {(const uint8_t *)key, len, item, (int16_t)(dup != 0), 0};
  return B_ins_tree(tree, &kd);
}
