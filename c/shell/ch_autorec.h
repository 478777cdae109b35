/*
** ch_autorec.h: the auto-recovery file: unsaved documents copied now and
** then into one document that survives a crash and a reboot.
*/
#ifndef CH_AUTOREC_H
#define CH_AUTOREC_H

#include "mirvak.h"

#define AUTORECOVERY_INTERVAL_MS 180000u /* at most one save in this time */
#define AUTORECOVERY_DOC_LIMIT 1048576u  /* larger documents get a note only */

void SaveEverySoOftenForAutorecovery(void); /* timer task, while the option is on */
Wenjian *OpenLeftoverAutorecoveryFile(void); /* at start-up: the document opened, or null */
void DeleteAutorecoveryFile(void);          /* at exit, unless suppressed */
void SuppressAutorecoveryDelete(void);      /* keeps the file for the next start */
/* The session ends: with work unsaved, writes the copy now (whatever the
** interval or the option) and keeps it for the next start. */
void KeepAutorecoveryForNextStart(void);
void AutorecoveryResetForTests(void);       /* the next save may happen at once */

#endif /* CH_AUTOREC_H */
