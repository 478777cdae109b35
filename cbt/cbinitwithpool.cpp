/*
** cbinitwithpool.cpp: starts the engine with a pool its caller made.
*/
#include "cbt_int.h"

int
cbinitwithpool(CbtPool *pool, int16_t count, int16_t size)
{
  B_start(CBF_INIT, 0);
  if (B_cbtpool != nullptr) return B_fail(CBE_POOL, CX_POOL);
  if (pool == nullptr || !is_member(valid_pools, pool)) return B_fail(CBE_NOPOOL, CX_POOL);
  /* the pool's own figures rule; the caller's are only a statement of them */
  (void)count;
  (void)size;
  if (pool->bufsize < CBT_MIN_BLOCK) return B_fail(CBE_POOL, CX_POOL);
  if (seq_alloc(pool->bufsize) != 0) return B_fail(CBE_MEMORY, CX_POOL);
  B_cbtpool = pool;
  poolExternal = 1;
  bufsize_actual = pool->bufsize;
  bufcnt_actual = (int16_t)(pool->count > 32767 ? 32767 : pool->count);
  return CBT_DONE;
}
