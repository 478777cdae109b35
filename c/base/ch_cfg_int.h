/*
** ch_cfg_int.h: calls shared by the options store (ch_cfg.cpp) and the option
** accessors (ch_cfgop.cpp), and by nobody else.
*/
#ifndef CH_CFG_INT_H
#define CH_CFG_INT_H

#include "base/ch_cfg.h"

/* Stores the colourising colour without refreshing any window. */
void SetColorizeColorFromCfg(const char *val);

#endif /* CH_CFG_INT_H */
