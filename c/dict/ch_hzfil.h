/*
** ch_hzfil.h: the hanzi filter of the character lists, and homophone
** numbers raised to superscript digits.
*/
#ifndef CH_HZFIL_H
#define CH_HZFIL_H

#include <cstddef>

#include "mirvak.h"

/* Whether a character passes the filter: U+4E00..U+9FA5 with a two-byte
** code in Big5 or GB (no extension areas), or U+3007. */
MVBool HanziPassesFilter(ZiNum zin);
/* Keeps the passing characters in order, in place; the new count. */
size_t FilterHanziArray(ZiNum *z, size_t count);
int GetHanziFilter(void); /* the filter in force; 0 when the user chose none */
/* The filter in force as the closing line of a list names it. */
const char *FFCurrentHanziFilterDescription(void);
/* Ends w with a newline and the line saying which filter made the list. */
void AppendHanziFilterDescription(Wenjian *w);
/* The ASCII digits at the start of buf become superscript digits; buf is
** unchanged when the longer text would not fit in bufSize. */
void RaiseHomophoneNumber(char *buf, size_t bufSize);

#endif /* CH_HZFIL_H */
