/*
** ch_srep.cpp: splicing in-memory strings: replace a portion of a terminated
** string, in bytes or in code points, inside a buffer of known size. The
** portion and the result are checked against the string and the buffer
** before anything moves, so a bad offset or length changes nothing.
*/
#include "base/ch_srep.h"

#include <cstring>

template <typename T>
static MVStatus
Splice(T *s, size_t *plen, size_t ofs, size_t dellen, const T *rep, size_t replen, size_t size)
{
  if (s == nullptr || plen == nullptr || (replen > 0 && rep == nullptr)) return MV_NOT_OK;
  size_t len = *plen;
  if (len >= size || ofs > len || dellen > len - ofs) return MV_NOT_OK;
  size_t newLen = len - dellen + replen;
  if (replen > dellen && (replen - dellen > size || newLen >= size)) return MV_NOT_OK;
  if (replen != dellen) {
    /* the tail with its terminator moves to its new place */
    memmove(s + ofs + replen, s + ofs + dellen, (len - ofs - dellen + 1) * sizeof(T));
    *plen = newLen;
  }
  if (replen > 0) memmove(s + ofs, rep, replen * sizeof(T));
  return MV_OK;
}

MVStatus
ReplaceStringPortion(char *s, size_t *plen, size_t ofs, size_t dellen, const char *repstr, size_t replen,
                     size_t sSize)
{
  return Splice(s, plen, ofs, dellen, repstr, replen, sSize);
}

MVStatus
ReplaceZinStringPortion(ZiNum *s, size_t *plen, size_t ofs, size_t dellen, const ZiNum *repstr, size_t replen,
                        size_t sDim)
{
  return Splice(s, plen, ofs, dellen, repstr, replen, sDim);
}
