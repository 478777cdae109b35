/*
** cbkeycmp.cpp: the default key order: unsigned bytes, a key before its own
** extensions, the empty key before every other key.
*/
#include <cstring>

#include "cbt_int.h"

/* -1 until the first comparison; memcmp always compares unsigned bytes, so
** the whole common part is compared in one call. */
static int memcmpIsUnsigned = -1;

int
cbkeycmp(const void *key1, int16_t len1, const void *key2, int16_t len2)
{
  if (len1 <= 0 || len2 <= 0) {
    if (len1 > 0) return 1;
    return len2 > 0 ? -1 : 0;
  }
  if (memcmpIsUnsigned < 0) memcmpIsUnsigned = 1;
  int r = memcmp(key1, key2, (size_t)(len1 < len2 ? len1 : len2));
  if (r != 0) return r < 0 ? -1 : 1;
  return len1 < len2 ? -1 : (len1 > len2 ? 1 : 0);
}
