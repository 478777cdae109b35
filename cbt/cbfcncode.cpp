/*
** cbfcncode.cpp: the engine's last call number.
*/
#include "cbt_int.h"

int16_t
cbfcncode(void)
{
  return B_fcncode;
}
