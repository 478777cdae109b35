/*
** ch_err.cpp: deferred error reports. (First cut: invalid-structure reports
** are recorded; the rest of the family follows.)
*/
#include "ch_err.h"

static MVBool badStructPending;
static const char *badStructName;
static long badStructLine;

void
SorryInvalidStruct(const char *structName, long line)
{
  if (badStructPending) return;
  badStructPending = 1;
  badStructName = structName;
  badStructLine = line;
}
