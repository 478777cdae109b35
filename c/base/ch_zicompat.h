/*
** ch_zicompat.h: compatibility characters mapped to their preferred code
** points, for drawing, look-up and conversion alike.
*/
#ifndef CH_ZICOMPAT_H
#define CH_ZICOMPAT_H

#include "mirvak.h"

/* The preferred code point of zin: the unified ideograph of a CJK
** compatibility ideograph, the plain form of a half- or full-width or
** presentation form, the new hexagram of an old private-use one; zin itself
** when it has none. */
ZiNum FFXlatCompatible(ZiNum zin);

/* The character of Kangxi radical n (1..214); any other n is reported and
** taken as radical 1. */
ZiNum NthKXRadical(int n);

#endif /* CH_ZICOMPAT_H */
