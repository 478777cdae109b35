/*
** ch_filfo_int.h: what the three files of the format module share.
*/
#ifndef CH_FILFO_INT_H
#define CH_FILFO_INT_H

#include "text/ch_filfo.h"

/* The module's HZ state: between "~{" and "~}". One read or write runs at
** a time, so one flag serves every reader and the writer. */
extern MVBool ffHzMode;

#endif /* CH_FILFO_INT_H */
