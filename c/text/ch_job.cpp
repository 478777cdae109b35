/*
** ch_job.cpp: the record of one long job, the job's lock and the worker's
** side of the turns the GUI thread and the worker take under it.
**
** A job is a body (innerWorker) with its own record (ProgressJobInfo). The
** shell starts it (GenericProgressWrapper, shell/ch_prog): inline, or on a
** worker made here while its GUI loop shows the progress dialog. The body,
** the worker's check (GenericProgressShouldStop) and the lock need nothing
** of the shell, so they sit here, below it, and the documents' own jobs
** (reading, saving, find and replace) call them directly.
**
** The turn protocol:
** - The worker holds the lock for the whole body except inside
**   GenericProgressShouldStop. That check costs three atomic reads until the
**   GUI thread sets the tick flag; then it hands the lock over
**   (MirvakMutexYieldWorker), waits until the GUI thread has finished one
**   turn, and takes the lock back.
** - The GUI thread, once per pass: sets the tick flag (under the mutex, in
**   the same step as it starts waiting), waits for the turn,
**   updates the dialog and handles at most one message, clears the flag,
**   gives the turn back and sleeps 100 ms (virtual time when headless).
** - The hand-over is explicit (holder, guiWaiting and granted under one
**   mutex with a condition variable): a plain unlock followed by a lock would
**   let the worker take the lock straight back.
** - cancel and finish are atomics. cancel is set only by the GUI thread; the
**   worker's next check then runs doCancel, once, on the worker.
** - When no thread can be made the job runs inline on the calling thread and
**   nothing waits for or joins a worker that was never started.
**
** The worker contract (also in plat/plat_loop.h): a worker may post messages
** (plat_post_message) and read and write its job's flags; it never calls the
** dialog or window functions. A fatal error on the worker ends the process
** as it would on the GUI thread.
*/
#include "text/ch_job.h"

#include "base/ch_err.h"
#include "text/ch_w.h"
#include "plat.h"

#include <new>
#include <system_error>

static std::atomic<MVBool> tickFlag;
static MVBool failThreadMake; /* tests: thread creation fails */

MVBool
ProgressTimerHasTicked(MVBoolOp op)
{
  /* the accessor's usual shape, on an atomic flag */
  if (op == MV_SET_FALSE || op == MV_SET_TRUE) tickFlag.store(op == MV_SET_TRUE);
  else if (op == MV_TOGGLE) tickFlag.store(!tickFlag.load());
  return tickFlag.load();
}

MVBool ProgressFailThreadCreate(MVBoolOp op) { return GetSetOrToggle(&failThreadMake, op); }

void
MirvakThreadSleep(void)
{
  plat_sleep_ms(100);
}

/* ---- Threads and the job lock -------------------------------------------- */

MVStatus
MirvakThreadCreate(MirvakThread *thread, void *, unsigned (*startRoutine)(void *), void *arg)
{
  *thread = nullptr;
  if (failThreadMake) {
    SorryGenericError("MirvakThreadCreate failure: no thread could be made");
    return MV_NOT_OK;
  }
  std::thread *t = new (std::nothrow) std::thread;
  if (t == nullptr) {
    SorryGenericError("MirvakThreadCreate failure: out of memory");
    return MV_NOT_OK;
  }
  try {
    *t = std::thread([startRoutine, arg] { startRoutine(arg); });
  } catch (const std::system_error &e) {
    delete t;
    char msg[160];
    snprintf(msg, sizeof msg, "MirvakThreadCreate failure errno = %d", e.code().value());
    SorryGenericError(msg);
    return MV_NOT_OK;
  }
  *thread = t;
  return MV_OK;
}

int
MirvakThreadJoin(MirvakThread *thread, void *)
{
  if (thread == nullptr || *thread == nullptr) return 0; /* never made: nothing to join */
  try {
    if ((*thread)->joinable()) (*thread)->join();
  } catch (const std::system_error &) {
    SorryGenericError("MirvakThreadJoin join");
  }
  delete *thread;
  *thread = nullptr;
  return 0;
}

void
MirvakMutexInit(MirvakMutex **mutex)
{
  *mutex = new (std::nothrow) MirvakMutex();
  if (*mutex == nullptr) SorryGenericError("MirvakMutexInit");
}

int
MirvakMutexDestroy(MirvakMutex **mutex)
{
  delete *mutex;
  *mutex = nullptr;
  return 0;
}

/* The GUI thread raises the tick flag and waits for the lock while nobody
** holds it and either the worker has granted it a turn or the worker has
** ended. The flag goes up under the mutex together with guiWaiting, so a
** worker that sees the tick always finds the GUI thread waiting: every tick
** it acts on hands over exactly one turn. A worker not started yet is waited
** for: the GUI's passes, and its clock (virtual when headless), do not run
** ahead of a job that has not begun. */
void
MirvakMutexLockGui(MirvakMutex *mx)
{
  if (mx == nullptr) return;
  std::unique_lock<std::mutex> g(mx->m);
  tickFlag.store(1);
  mx->guiWaiting = 1;
  mx->cv.wait(g, [mx] { return mx->holder == 0 && (mx->granted || (mx->workerStarted && !mx->workerInside)); });
  mx->guiWaiting = 0;
  mx->holder = 1;
}

void
MirvakMutexUnlockGui(MirvakMutex *mx)
{
  if (mx == nullptr) return;
  std::lock_guard<std::mutex> g(mx->m);
  mx->holder = 0;
  mx->granted = 0;
  mx->cv.notify_all();
}

void
MirvakMutexLockWorker(MirvakMutex *mx)
{
  if (mx == nullptr) return;
  std::unique_lock<std::mutex> g(mx->m);
  mx->cv.wait(g, [mx] { return mx->holder == 0; });
  mx->holder = 2;
  mx->workerStarted = 1;
  mx->workerInside = 1;
}

void
MirvakMutexUnlockWorker(MirvakMutex *mx)
{
  if (mx == nullptr) return;
  std::lock_guard<std::mutex> g(mx->m);
  mx->holder = 0;
  mx->workerInside = 0;
  mx->cv.notify_all();
}

/* Hands one turn to a GUI thread that waits for it and takes the lock back
** when that turn is over. A GUI thread that has only set the tick flag so
** far is met at the worker's next check. */
void
MirvakMutexYieldWorker(MirvakMutex *mx)
{
  if (mx == nullptr) return;
  std::unique_lock<std::mutex> g(mx->m);
  if (!mx->guiWaiting) return;
  mx->holder = 0;
  mx->granted = 1;
  mx->cv.notify_all();
  mx->cv.wait(g, [mx] { return mx->holder == 0 && !mx->granted; });
  mx->holder = 2;
}

/* ---- The shared record ---------------------------------------------------- */

ProgressEventInfo *
InitializeProgressEventInfo(ProgressEventInfo *pei, MVBool doProgress, void *info)
{
  pei->mutex = nullptr;
  pei->percentage = 0;
  pei->latestPercentage = 101;
  pei->doProgress = doProgress;
  pei->cancel.store(0);
  pei->finish.store(0);
  pei->info = info;
  pei->innerWorker = nullptr;
  pei->calcPercentage = nullptr;
  pei->doCancel = pei->runAfterGui = pei->updateDialog = pei->updateInfo = nullptr;
  if (doProgress) MirvakMutexInit(&pei->mutex);
  return pei;
}

void
FinishProgressEventInfo(ProgressEventInfo *pei)
{
  if (pei->mutex) MirvakMutexDestroy(&pei->mutex);
}

void *ProgressJobInfo(ProgressEventInfo *pei) { return pei ? pei->info : nullptr; }

MVBool
ProgressShouldBreak(ProgressEventInfo *pei)
{
  if (pei == nullptr || !pei->doProgress) return 0;
  return pei->finish.load() || pei->cancel.load() || tickFlag.load();
}

MVBool
GenericProgressShouldStop(ProgressEventInfo *pei)
{
  if (!ProgressShouldBreak(pei)) return 0;
  MirvakMutexYieldWorker(pei->mutex);
  if (pei->runAfterGui) pei->runAfterGui(pei);
  if (pei->cancel.load() || pei->finish.load()) {
    /* doCancel is taken out of the record as it runs: once per job */
    ProgressFn fn = pei->doCancel;
    pei->doCancel = nullptr;
    pei->finish.store(1);
    if (fn) fn(pei);
    return 1;
  }
  pei->percentage = pei->calcPercentage ? pei->calcPercentage(pei) : 0;
  return 0;
}

/* ---- The worker ------------------------------------------------------------ */

unsigned
GenericProgressWorker(void *arg)
{
  ProgressEventInfo *pei = (ProgressEventInfo *)arg;
  MirvakMutexLockWorker(pei->mutex);
  pei->innerWorker(pei);
  pei->percentage = 100;
  pei->finish.store(1);
  MirvakMutexUnlockWorker(pei->mutex);
  return 0;
}

void
AppendInterruptedString(Wenjian *w)
{
  if (w == nullptr) return;
  if (!WjEndsInNewline(w)) WjAppendWithNewline(w, nullptr);
  WjAppendStr(w, "--Interrupted!");
}
