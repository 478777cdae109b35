/*
** cbclose.cpp: closes a handle; the file closes with its last handle.
*/
#include "cbt_int.h"

int
cbclose(Cbtree *tree)
{
  B_start(CBF_CLOSE, 1);
  return B_close(tree, 0);
}
