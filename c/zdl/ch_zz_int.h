/*
** ch_zz_int.h: helpers shared by the character-description modules only.
*/
#ifndef CH_ZZ_INT_H
#define CH_ZZ_INT_H

#include "zdl/ch_zz.h"

#endif
