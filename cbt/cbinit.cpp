/*
** cbinit.cpp: starts the engine with a pool of its own.
*/
#include "cbt_int.h"

int
cbinit(int16_t count, int16_t size)
{
  B_start(CBF_INIT, 0);
  if (B_cbtpool != nullptr) return B_fail(CBE_POOL, CX_POOL);
  if (count == 0) count = 5;
  if (count <= 3) count = 4;
  if (size <= 15) size = CBT_DEFAULT_BLOCK;
  CbtPool *pool = mk_pool(size, count);
  if (pool == nullptr) return B_fail(CBE_MEMORY, CX_POOL);
  if (seq_alloc(size) != 0) {
    free_pool(pool);
    return B_fail(CBE_MEMORY, CX_POOL);
  }
  B_cbtpool = pool;
  poolExternal = 0;
  bufsize_actual = size;
  bufcnt_actual = count;
  return CBT_DONE;
}
