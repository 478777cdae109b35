/*
** cbstats.cpp: the pool's counters.
*/
#include "cbt_int.h"

void
cbstats(CbtStats *stats)
{
  if (stats != nullptr) *stats = B_stats;
}
