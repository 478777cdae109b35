/*
** ch_prog.cpp: starting a long job behind the progress dialog, and the GUI
** thread's side of the turns.
**
** GenericProgressWrapper runs a job (its record, lock and worker are in
** text/ch_job) inline when the job asks for no progress, else it opens the
** percentage dialog, starts GenericProgressWorker on a new thread and runs
** ProgressEventGuiLoop until the job is over, then joins the worker before
** closing the dialog. Whoever holds the job's lock may touch documents, the
** block store, the index engine and the windows; nothing else takes a lock.
** Each pass of the GUI loop takes one turn under the lock (the protocol is
** in text/ch_job.cpp): it updates the dialog, handles at most one message
** (Stop, Suspend or Esc cancel the job) and sleeps. A quit posted meanwhile
** stays pending until the job's GUI loop has ended. The end of the session
** stops the job as Stop does: the worker ends and is joined before the
** program's finish closes the stores it writes into.
*/
#include "shell/ch_prog.h"

#include "base/ch_err.h"
#include "draw/ch_disco.h"
#include "shell/ch_dilog.h"
#include "shell/ch_feat.h"
#include "shell/ch_mouse.h"
#include "text/ch_file.h"
#include "plat.h"

#include <chrono>

static MVBool runInline; /* tests: every job on the calling thread */

MVBool ProgressRunInline(MVBoolOp op) { return GetSetOrToggle(&runInline, op); }

/* The GUI loop's pause between turns: 100 ms, cut short when the worker
** ends meanwhile, so a finished job is not left waiting for the rest of a
** pause, and when the desktop has events for us (looked at every 10 ms), so
** that Stop or Esc is taken at its next turn, not a pause later. Headless,
** time is the back end's virtual clock. */
static void
SleepUnlessFinished(MirvakMutex *mx)
{
  if (plat_backend() == PLAT_BACKEND_HEADLESS || mx == nullptr) {
    MirvakThreadSleep();
    return;
  }
  auto over = [mx] { return mx->workerStarted && !mx->workerInside; };
  for (int waited = 0; waited < 100; waited += 10) {
    {
      std::unique_lock<std::mutex> g(mx->m);
      if (mx->cv.wait_for(g, std::chrono::milliseconds(10), over)) return;
    }
    if (plat_events_waiting()) return;
  }
}

/* ---- The GUI loop ---------------------------------------------------------- */

void
ProgressEventGuiLoop(ProgressEventInfo *pei)
{
  MirvakPaintIsInhibited(MV_SET_TRUE);
  while (!pei->finish.load() && !pei->cancel.load()) {
    MirvakMutexLockGui(pei->mutex); /* raises the tick flag */
    MirvakPaintIsInhibited(MV_SET_FALSE);
    if (pei->updateInfo) {
      pei->updateInfo(pei);
    } else {
      if (!pei->finish.load()) pei->percentage = pei->calcPercentage ? pei->calcPercentage(pei) : 0;
      if (pei->updateDialog) pei->updateDialog(pei);
      pei->latestPercentage = pei->percentage;
      DialogProgressUpdate(pei->percentage);
    }
    /* nobody is left to wait for the job at the end of the session */
    MVBool stop = ProgressDialogWasStoppedOrSuspended() || EscapeKeyIsDown() || plat_session_ending();
    MirvakPaintIsInhibited(MV_SET_TRUE);
    ProgressTimerHasTicked(MV_SET_FALSE);
    MirvakMutexUnlockGui(pei->mutex);
    if (stop) {
      pei->cancel.store(1);
      break;
    }
    if (pei->finish.load()) break;
    SleepUnlessFinished(pei->mutex);
  }
  ProgressTimerHasTicked(MV_SET_FALSE);
  MirvakPaintIsInhibited(MV_SET_FALSE);
  pei->finish.store(1);
}

MVBool
ProgressDialogWasStoppedOrSuspended(void)
{
  if (EscapeKeyIsDown()) return 1;
  DialogSetStatusAndAnswer(DIALOG_STATUS_PROGRESS, 0);
  DialogGetOneEventForStopOrSuspend();
  return DialogAnswerKey() == 27;
}

MVStatus
DialogProgressOpenAndThreadCreate(Vindo *v, const char *msg, MirvakThread *thread, unsigned (*startRoutine)(void *),
                                  void (*dialogOpenRoutine)(Vindo *, const char *), ProgressEventInfo *pei)
{
  dialogOpenRoutine(v, msg);
  MVStatus st = MirvakThreadCreate(thread, nullptr, startRoutine, pei);
  if (st != MV_OK) DialogRestore();
  return st;
}

void
GenericProgressWrapper(void *info, MVBool doProgress, const char *progMsg, Vindo *v, ProgressFn innerWorker,
                       ProgressPercentFn calcPercentage, ProgressFn doCancel, ProgressFn runAfterGui,
                       ProgressFn updateDialog)
{
  ProgressEventInfo pei;
  if (runInline) doProgress = 0;
  InitializeProgressEventInfo(&pei, doProgress, info);
  pei.innerWorker = innerWorker;
  if (doProgress && pei.mutex == nullptr) pei.doProgress = 0; /* no lock: inline */
  if (!pei.doProgress) {
    innerWorker(&pei);
    FinishProgressEventInfo(&pei);
    return;
  }
  pei.calcPercentage = calcPercentage;
  pei.doCancel = doCancel;
  pei.runAfterGui = runAfterGui;
  pei.updateDialog = updateDialog;
  MVBool liftInhibit = 0;
  if (!InstantLookupIsInhibited(MV_ASK)) {
    InstantLookupIsInhibited(MV_SET_TRUE);
    liftInhibit = 1;
  }
  MirvakThread worker = nullptr;
  if (DialogProgressOpenAndThreadCreate(v, progMsg, &worker, GenericProgressWorker, DialogProgressOpenV, &pei) != MV_OK) {
    /* no worker: the job runs here, with nobody to hand turns to */
    pei.doProgress = 0;
    innerWorker(&pei);
  } else {
    ProgressEventGuiLoop(&pei);
    MirvakThreadJoin(&worker, nullptr);
    DialogRestore();
  }
  if (liftInhibit) InstantLookupIsInhibited(MV_SET_FALSE);
  FinishProgressEventInfo(&pei);
}

