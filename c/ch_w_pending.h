/*
** ch_w_pending.h: the few document calls the foundation modules make
** (scratch documents and appending), declared here until the documents
** module's own header provides them. The declarations match that module's
** calls; once its header exists, include it instead and drop this file with
** ch_w_pending.cpp.
*/
#ifndef CH_W_PENDING_H
#define CH_W_PENDING_H

#include "mirvak.h"

Wenjian *WjTemp(void);                                     /* a scratch document, null on failure */
MVStatus WjAppendStr(Wenjian *w, const char *s);           /* appends the terminated string */
MVStatus WjAppendWithNewline(Wenjian *w, const char *s);   /* s (may be null), then a line end */

#endif
