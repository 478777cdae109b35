/*
** cbnext.cpp: moves the cursor to the next entry and gives its item.
*/
#include "cbt_int.h"

int
cbnext(Cbtree *tree, uint32_t *item)
{
  B_start(CBF_NEXT, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_NEXT);
  if (B_step_mapped(tree)) {
    if (item != nullptr) *item = tree->mapItem;
    return B_MAPDONE(CBT_DONE);
  }
  int state = B_pos_nextkey(tree);
  if (state != CBT_DONE) return B_MAPDONE(state);
  return B_MAPDONE(B_get_curitem(tree, item));
}
