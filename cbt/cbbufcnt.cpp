/*
** cbbufcnt.cpp: the pool's buffer count.
*/
#include "cbt_int.h"

int16_t
cbbufcnt(void)
{
  B_start(CBF_BUFCNT, 0);
  return bufcnt_actual;
}
