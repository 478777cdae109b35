/*
** cbcurr.cpp: the item at the cursor.
*/
#include "cbt_int.h"

int
cbcurr(Cbtree *tree, uint32_t *item)
{
  B_start(CBF_CURR, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_ITEM);
  return B_MAPDONE(B_get_curitem(tree, item));
}
