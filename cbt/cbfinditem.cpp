/*
** cbfinditem.cpp: puts the cursor on the first entry not less than a key and
** item.
*/
#include "cbt_int.h"

int
cbfinditem(Cbtree *tree, const void *key, int16_t len, uint32_t *item)
{
  B_start(CBF_FINDITEM, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_FIND_LEAF);
  if (len < 0 || item == nullptr || (key == nullptr && len > 0)) return B_fail(CBE_NOTFOUND, CX_ARGS);
  uint32_t got = *item;
  int rc = B_MAPDONE(B_find(tree, (const uint8_t *)key, len, &got, 0));
  if (rc == CBT_FOUND || rc == CBT_NOTFOUND) *item = got;
  return rc;
}
