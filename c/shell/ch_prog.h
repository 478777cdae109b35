/*
** ch_prog.h: starting a long job behind a progress dialog.
**
** The job's record, its lock and the worker's check are in text/ch_job.h;
** this module opens the dialog, starts the worker and runs the GUI thread's
** loop until the job is over.
*/
#ifndef CH_PROG_H
#define CH_PROG_H

#include "mirvak.h"
#include "text/ch_job.h"

/* Runs one job to its end: inline when doProgress is 0 (or when no worker
** can be made, or tests ask for it), else on a worker behind the percentage
** dialog placed near v (none: near the current main window's top). */
void GenericProgressWrapper(void *info, MVBool doProgress, const char *progMsg, Vindo *v, ProgressFn innerWorker,
                            ProgressPercentFn calcPercentage, ProgressFn doCancel, ProgressFn runAfterGui,
                            ProgressFn updateDialog);
/* Opens the dialog, then starts startRoutine(pei) on a new thread; MV_OK when
** the thread runs. On failure *thread is null and the dialog is closed. */
MVStatus DialogProgressOpenAndThreadCreate(Vindo *v, const char *msg, MirvakThread *thread,
                                           unsigned (*startRoutine)(void *), void (*dialogOpenRoutine)(Vindo *, const char *),
                                           ProgressEventInfo *pei);
void ProgressEventGuiLoop(ProgressEventInfo *pei);
MVBool ProgressDialogWasStoppedOrSuspended(void);

/* Tests: 1 makes every job run on the calling thread. */
MVBool ProgressRunInline(MVBoolOp op);

#endif /* CH_PROG_H */
