/*
** cbtail.cpp: moves the cursor to the last entry and gives its item.
*/
#include "cbt_int.h"

int
cbtail(Cbtree *tree, uint32_t *item)
{
  B_start(CBF_TAIL, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_LASTLEAF);
  int state = B_pos_lastkey(tree);
  if (state != CBT_DONE) return B_MAPDONE(state);
  return B_MAPDONE(B_get_curitem(tree, item));
}
