/*
** cbfind.cpp: puts the cursor on the first entry of a key, or on the next
** greater one.
*/
#include "cbt_int.h"

int
cbfind(Cbtree *tree, const void *key, int16_t len, uint32_t *item)
{
  B_start(CBF_FIND, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_FIND_LEAF);
  if (len < 0 || (key == nullptr && len > 0)) return B_fail(CBE_NOTFOUND, CX_ARGS);
  uint32_t got = 0;
  int rc = B_MAPDONE(B_find(tree, (const uint8_t *)key, len, &got, 1));
  if (item != nullptr && (rc == CBT_FOUND || rc == CBT_NOTFOUND)) *item = got;
  return rc;
}
