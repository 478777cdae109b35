/*
** ch_srep.h: replacing a portion of a string held in memory.
*/
#ifndef CH_SREP_H
#define CH_SREP_H

#include "mirvak.h"

/* In the NUL-terminated byte string s of length *plen inside a buffer of
** sSize bytes, replaces the dellen bytes at ofs with the replen bytes of
** repstr and updates *plen. MV_NOT_OK, nothing changed, when the portion lies
** outside the string or the result (with its NUL) would not fit. */
MVStatus ReplaceStringPortion(char *s, size_t *plen, size_t ofs, size_t dellen, const char *repstr, size_t replen,
                              size_t sSize);
/* The same on a 0-terminated array of code points of sDim elements. */
MVStatus ReplaceZinStringPortion(ZiNum *s, size_t *plen, size_t ofs, size_t dellen, const ZiNum *repstr,
                                 size_t replen, size_t sDim);

#endif /* CH_SREP_H */
