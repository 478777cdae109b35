/*
** ch_mem.cpp: memory helpers, the status messages and the flag primitive.
**
** Every fallible call in Mirvak returns an MVStatus, a pointer to one of the
** fifty records of c/mirvak.cpp; callers compare by identity, and
** MVStatusMessage reads a record's message after checking it. Allocation is plain
** calloc/realloc: the callers report exhaustion themselves (SorryNoMemory with
** their own call-site number), so nothing here reports. The one exception is
** operator new, used by the standard containers inside modules: it has no
** caller that could report, so its exhaustion is a fatal error.
*/
#include "mirvak.h"
#include "base/ch_err.h"

#include <cstdlib>
#include <cstring>
#include <new>

const char *
MVStatusMessage(MVStatus status)
{
  if (status == nullptr || status->ready != MV_READY) {
    SorryInvalidStruct("ch_mem", __LINE__);
    return "bogus status";
  }
  return status->msg;
}

void *
MirvakAlloc(size_t nBytes)
{
  /* calloc(0) may return null; a zero-byte request still deserves a block */
  return calloc(nBytes ? nBytes : 1, 1);
}

char *
MirvakStrDup(const char *s)
{
  if (s == nullptr) return nullptr;
  size_t n = strlen(s) + 1;
  char *copy = (char *)MirvakAlloc(n);
  if (copy) memcpy(copy, s, n);
  return copy;
}

void *
MirvakRealloc(void *mem, size_t nBytes)
{
  return realloc(mem, nBytes ? nBytes : 1);
}

MVStatus
MirvakFree(void *mem)
{
  free(mem);
  return MV_OK;
}

void
MirvakFreeIfNotNull(void *mem)
{
  if (mem) free(mem);
}

MVBool
GetSetOrToggle(MVBool *option, MVBoolOp yesNoAskToggle)
{
  switch (yesNoAskToggle) {
  case MV_SET_FALSE:
  case MV_SET_TRUE: *option = yesNoAskToggle; break;
  case MV_TOGGLE: *option = (*option == 0) ? 1 : 0; break;
  default: break; /* 2 and anything else only ask */
  }
  return *option;
}

/* operator new found no memory. Throwing std::bad_alloc would cross module
** and GTK callback boundaries that have no handler, so the program ends here
** through its own fatal path, which logs the reason. */
static void
NewFoundNoMemory(void)
{
  MirvakFatalError("Out of memory");
}

void
MirvakInstallNewHandler(void)
{
  std::set_new_handler(NewFoundNoMemory);
}
