/*
** cbcounter.cpp: the change counter of a file's last commit.
*/
#include "cbt_int.h"

int
cbcounter(Cbtree *tree, uint32_t *counter)
{
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  *counter = tree->ctl->bf->counter;
  return CBT_DONE;
}
