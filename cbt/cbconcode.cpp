/*
** cbconcode.cpp: the engine's last context number.
*/
#include "cbt_int.h"

int16_t
cbconcode(void)
{
  return B_concode;
}
