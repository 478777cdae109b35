/*
** ch_filfo_int.h: what the three files of the format module share.
*/
#ifndef CH_FILFO_INT_H
#define CH_FILFO_INT_H

#include "text/ch_filfo.h"

/* The module's HZ state: between "~{" and "~}". One read or write runs at
** a time, so one flag serves every reader and the writer. */
extern MVBool ffHzMode;

/* The code point of every Big5 or GB byte pair with a lead byte of 0x80 or
** above, at (lead - 0x80) * 256 + trail; 0 where the pair has none (or is
** a GB four-byte start); null when the tables are not loaded. */
const u16 *FFPairTable(MirvakFileFormat ff);

#endif /* CH_FILFO_INT_H */
