/*
** cbopen_rdonly.cpp: opens an index file for reading only.
*/
#include "cbt_int.h"

Cbtree *
cbopen_rdonly(const char *path, CbtCompare cmp)
{
  return B_open(path, cmp, 1);
}
