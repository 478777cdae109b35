/*
** cbkey.cpp: the key at the cursor.
*/
#include "cbt_int.h"

int
cbkey(Cbtree *tree, void *buf, size_t size)
{
  B_start(CBF_KEY, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  B_MAPGUARD(tree->ctl->bf, CX_CURKEY_POS);
  return B_MAPDONE(B_cur_key(tree, buf, size, nullptr));
}
