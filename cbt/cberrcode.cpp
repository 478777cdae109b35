/*
** cberrcode.cpp: the engine's last error number.
*/
#include "cbt_int.h"

int16_t
cberrcode(void)
{
  return B_errcode;
}
