/*
** ch_w_pending.cpp: stand-ins for the document calls of ch_w_pending.h while
** the documents module is not yet part of the build. They are weak, so the
** real definitions take their place as soon as that module is linked; until
** then no document can be made (WjTemp gives null) and nothing can be
** appended (MV_ERR_IMP_INC).
*/
#include "ch_w_pending.h"

__attribute__((weak)) Wenjian *
WjTemp(void)
{
  return nullptr;
}

__attribute__((weak)) MVStatus
WjAppendStr(Wenjian *, const char *)
{
  return MV_ERR_IMP_INC;
}

__attribute__((weak)) MVStatus
WjAppendWithNewline(Wenjian *, const char *)
{
  return MV_ERR_IMP_INC;
}
