/*
** cbflush.cpp: writes a file's changed blocks and its control record.
*/
#include "cbt_int.h"

int
cbflush(Cbtree *tree)
{
  B_start(CBF_FLUSH, 1);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  return B_flush_tree(tree);
}
