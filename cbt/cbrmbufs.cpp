/*
** cbrmbufs.cpp: fewer buffers in the pool, never below four.
*/
#include "cbt_int.h"

int
cbrmbufs(int n)
{
  B_start(CBF_RMBUFS, 0);
  if (B_cbtpool == nullptr) return B_fail(CBE_NOPOOL, CX_POOL);
  if (n <= 0) return 0;
  int freed = shrink_pool(B_cbtpool, n, 4);
  if (freed > 0) pool_rehash(B_cbtpool);
  bufcnt_actual = (int16_t)(bufcnt_actual - freed);
  return freed;
}
