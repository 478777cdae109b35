/*
** ch_dilog.h: the system's own dialogs (acknowledgements and the OK/Cancel question so far).
*/
#ifndef CH_DILOG_H
#define CH_DILOG_H

#include "mirvak.h"

/* An acknowledgement of one or two lines (msg2 may be null). */
void DialogAck(const char *msg);
void DialogAck2(const char *msg, const char *msg2);
/* An acknowledgement with the checkbox "Stop showing this type of message
** during this session"; its final state goes to *stopFlag (0 when no dialog
** could be shown). */
void DialogAckAndStopReporting(const char *msg, const char *msg2, MVBool *stopFlag);
/* A question with OK and Cancel; MV_OK when answered with OK, MV_NOT_OK
** otherwise. */
MVStatus DialogOKCancel(const char *question);

#endif /* CH_DILOG_H */
