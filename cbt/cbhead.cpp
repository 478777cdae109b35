/*
** cbhead.cpp: moves the cursor to the first entry and gives its item.
*/
#include "cbt_int.h"

int
cbhead(Cbtree *tree, uint32_t *item)
{
  B_start(CBF_HEAD, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_ITEM);
  int state = B_pos_firstkey(tree);
  if (state != CBT_DONE) return B_MAPDONE(state);
  return B_MAPDONE(B_get_curitem(tree, item));
}
