/*
** ch_job.h: the record of one long job, its lock and the worker's check.
**
** One job at a time. The GUI thread that starts a job (shell/ch_prog.h)
** stays inside the job's GUI loop until the worker has ended; the two
** threads take turns holding the job's lock (see ch_job.cpp for the
** protocol). The worker may call only GenericProgressShouldStop,
** ProgressShouldBreak, ProgressJobInfo, the job's own routines and
** plat_post_message; everything else of the program belongs to whoever holds
** the lock, and the windows to the GUI thread alone.
*/
#ifndef CH_JOB_H
#define CH_JOB_H

#include "mirvak.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

/* The job's lock, handed over explicitly: a mutex and a condition variable
** guard who holds the turn. An unlock followed by a lock would not let the
** waiting thread in on Linux, so a yield waits until the GUI had its turn. */
typedef struct MirvakMutex {
  std::mutex m;
  std::condition_variable cv;
  int holder;          /* 0 nobody, 1 the GUI thread, 2 the worker (guarded by m) */
  MVBool workerStarted; /* the worker has taken the lock once (guarded by m) */
  MVBool workerInside; /* the worker runs its body: the GUI waits for a granted turn */
  MVBool guiWaiting;   /* the GUI thread waits for its turn (guarded by m) */
  MVBool granted;      /* the worker has handed the GUI thread one turn (guarded by m) */
} MirvakMutex;

typedef std::thread *MirvakThread; /* null: no thread */

typedef void (*ProgressFn)(ProgressEventInfo *pei);
typedef int32_t (*ProgressPercentFn)(ProgressEventInfo *pei);

/* The record the GUI thread and the worker share for one job. */
struct ProgressEventInfo {
  MirvakMutex *mutex;            /* the job's lock; made only when doProgress is set */
  int32_t percentage;            /* latest computed percentage, 0-100 (written under the lock) */
  int32_t latestPercentage;      /* last handed to the dialog; starts at 101 */
  MVBool doProgress;             /* 1: on a worker behind a dialog; 0: inline, checks answer 0 */
  std::atomic<MVBool> cancel;    /* set by the GUI thread: stop or suspend */
  std::atomic<MVBool> finish;    /* the job is over */
  void *info;                    /* the job's own record */
  ProgressFn innerWorker;        /* the job's body */
  ProgressPercentFn calcPercentage; /* optional */
  ProgressFn doCancel;           /* optional; once, on the worker, when it sees cancel or finish */
  ProgressFn runAfterGui;        /* optional; on the worker after each yield */
  ProgressFn updateDialog;       /* optional; GUI loop, after the percentage */
  ProgressFn updateInfo;         /* optional; GUI loop, instead of the percentage steps */
};

ProgressEventInfo *InitializeProgressEventInfo(ProgressEventInfo *pei, MVBool doProgress, void *info);
void FinishProgressEventInfo(ProgressEventInfo *pei);
void *ProgressJobInfo(ProgressEventInfo *pei);   /* the job's own record; null for a null record */
unsigned GenericProgressWorker(void *pei);   /* the worker's entry */
MVBool GenericProgressShouldStop(ProgressEventInfo *pei); /* the worker's yield and cancel check */
MVBool ProgressShouldBreak(ProgressEventInfo *pei);
MVBool ProgressTimerHasTicked(MVBoolOp op);
void MirvakThreadSleep(void);                /* 100 ms through the platform's clock */
void AppendInterruptedString(Wenjian *w);

/* Thin layer over the OS's threads and the job lock; failures go to
** SorryGenericError. MirvakThreadCreate answers MV_OK when the thread runs. */
MVStatus MirvakThreadCreate(MirvakThread *thread, void *ignored, unsigned (*startRoutine)(void *), void *arg);
int MirvakThreadJoin(MirvakThread *thread, void *ignored); /* nothing for a null thread */
void MirvakMutexInit(MirvakMutex **mutex);
int MirvakMutexDestroy(MirvakMutex **mutex);
void MirvakMutexLockGui(MirvakMutex *mutex);    /* the GUI thread raises the tick flag and takes its turn */
void MirvakMutexUnlockGui(MirvakMutex *mutex);
void MirvakMutexLockWorker(MirvakMutex *mutex); /* the worker takes the lock */
void MirvakMutexUnlockWorker(MirvakMutex *mutex);
/* The worker lets a waiting GUI thread have one turn, then takes the lock back. */
void MirvakMutexYieldWorker(MirvakMutex *mutex);

/* Tests: 1 makes thread creation fail as the OS would. */
MVBool ProgressFailThreadCreate(MVBoolOp op);

#endif /* CH_JOB_H */
