/*
** ch_cfg_int.h: calls shared by the options store (ch_cfg.cpp) and the option
** accessors and windows (ch_cfgop.cpp), and by nobody else.
*/
#ifndef CH_CFG_INT_H
#define CH_CFG_INT_H

#include "ch_cfg.h"

/* Stores the colourising colour without refreshing any window. */
void SetColorizeColorFromCfg(const char *val);

/* Applies the lines of an options file's text in order, as at start-up.
** Returns null when every line was sound, else what was wrong with the first
** damaged line (its number in *badLine); damaged lines are not applied. */
const char *CfgReadOptionsText(const char *text, size_t len, long *badLine);

#endif /* CH_CFG_INT_H */
