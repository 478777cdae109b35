/*
** cbpath.cpp: the path a file was opened by.
*/
#include "cbt_int.h"

const char *
cbpath(Cbtree *tree)
{
  if (B_check_tree(tree) != 0) return nullptr;
  return tree->ctl->path;
}
