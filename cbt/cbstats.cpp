/*
** cbstats.cpp: the pool's counters.
*/
#include "cbt_int.h"

void
cbstats(CbtStats *stats)
{
  if (stats == nullptr) return;
  *stats = B_stats;
  stats->pinned = 0;
  if (B_cbtpool != nullptr)
    for (CbtBuf *b = B_cbtpool->head; b != nullptr; b = b->next) stats->pinned += b->pins != 0;
}
