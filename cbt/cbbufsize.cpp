/*
** cbbufsize.cpp: the pool's buffer size.
*/
#include "cbt_int.h"

int16_t
cbbufsize(void)
{
  B_start(CBF_BUFSIZE, 0);
  return bufsize_actual;
}
