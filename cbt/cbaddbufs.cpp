/*
** cbaddbufs.cpp: more buffers for the pool.
*/
#include "cbt_int.h"

int
cbaddbufs(int n)
{
  B_start(CBF_ADDBUFS, 0);
  if (B_cbtpool == nullptr) return B_fail(CBE_NOPOOL, CX_POOL);
  if (n <= 0) return 0;
  if (n > 32767 - bufcnt_actual) n = 32767 - bufcnt_actual;
  int got = expand_pool(B_cbtpool, n);
  bufcnt_actual = (int16_t)(bufcnt_actual + got);
  if (got < n) B_fail(CBE_MEMORY, CX_POOL);
  return got;
}
