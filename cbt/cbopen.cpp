/*
** cbopen.cpp: opens an index file for reading and writing.
*/
#include "cbt_int.h"

Cbtree *
cbopen(const char *path, CbtCompare cmp)
{
  return B_open(path, cmp, 0);
}
