/*
** cbdelete.cpp: removes the entry (key, item).
*/
#include "cbt_int.h"

int
cbdelete(Cbtree *tree, const void *key, int16_t len, uint32_t item)
{
  B_start(CBF_DELETE, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  if (tree->ctl->rdonly) return B_fail(CBE_PUTBLK, CX_ARGS);
  if (len < 0 || (key == nullptr && len > 0)) return B_fail(CBE_NOTFOUND, CX_ARGS);
  return B_del_tree(tree, (const uint8_t *)key, len, item);
}
