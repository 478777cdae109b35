/* Long jobs on the worker thread: the turns under the job's lock, the
** hidden-then-revealed percentage dialog, stopping with Esc, and jobs that
** run inline. Headless, so the GUI loop's 100 ms sleeps are virtual. This
** suite is also built and run under ThreadSanitizer by ./test.sh. */
#include "base/ch_err.h"
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
#include "windows_testutil.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

/* The job's record: how far the body went and what the GUI saw. */
struct Job {
  int yieldsWanted = 0;          /* the body ends after this many turns handed over */
  std::atomic<int> turns{0};
  std::atomic<int> steps{0};
  std::atomic<int> cancels{0};
  std::thread::id cancelThread;
  std::thread::id bodyThread;
  std::atomic<bool> bodyEnded{false};
  MVBool stoppedByCheck = 0;
  int guiPasses = 0;             /* GUI thread only */
  MVBool dialogWasShown = 0;     /* GUI thread only */
  int escAtPass = -1;            /* the GUI presses Esc on this pass */
  long shared = 0;               /* touched by both threads, only under the lock */
};

void
Body(ProgressEventInfo *pei)
{
  Job *job = (Job *)pei->info;
  job->bodyThread = std::this_thread::get_id();
  for (;;) {
    job->shared++;
    job->steps++;
    MVBool handing = ProgressShouldBreak(pei);
    if (GenericProgressShouldStop(pei)) {
      job->stoppedByCheck = 1;
      break;
    }
    if (handing && ++job->turns >= job->yieldsWanted && job->yieldsWanted > 0) break;
    if (!pei->doProgress && job->steps >= 10) break;
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20)); /* a slow end: the join must wait for it */
  job->bodyEnded = true;
}

int32_t
Percent(ProgressEventInfo *pei)
{
  Job *job = (Job *)pei->info;
  return job->turns * 5;
}

void
Cancel(ProgressEventInfo *pei)
{
  Job *job = (Job *)pei->info;
  job->cancels++;
  job->cancelThread = std::this_thread::get_id();
}

/* Runs on the GUI thread once per pass, holding the lock. */
void
Watch(ProgressEventInfo *pei)
{
  Job *job = (Job *)pei->info;
  job->shared++;
  PlatWindow *dw = MirvakDialogWindow();
  if (dw && plat_window_show_state(dw) != PLAT_SHOW_HIDE) job->dialogWasShown = 1;
  if (job->guiPasses++ == job->escAtPass) {
    PlatMsg m = {};
    m.win = dw ? dw : GetMirvakWindow();
    m.kind = PM_KEYDOWN;
    m.key = PLAT_KEY_ESCAPE;
    plat_headless_input(&m);
  }
}

class Prog : public WindowsTest {
protected:
  void TearDown() override
  {
    ProgressRunInline(MV_SET_FALSE);
    ProgressFailThreadCreate(MV_SET_FALSE);
    PlatMsg up = {};
    up.win = GetMirvakWindow();
    up.kind = PM_KEYUP;
    up.key = PLAT_KEY_ESCAPE;
    plat_headless_input(&up);
    WindowsTest::TearDown();
  }
  void Run(Job &job, MVBool doProgress = 1)
  {
    GenericProgressWrapper(&job, doProgress, "Reading...", nullptr, Body, Percent, Cancel, nullptr, Watch);
  }
};

} // namespace

TEST_F(Prog, WithoutProgressTheJobRunsHereAndIsNeverAskedToStop)
{
  Job job;
  Run(job, 0);
  EXPECT_EQ(job.bodyThread, std::this_thread::get_id());
  EXPECT_EQ(job.steps, 10);
  EXPECT_EQ(job.turns, 0);
  EXPECT_FALSE(job.stoppedByCheck);
  EXPECT_EQ(job.guiPasses, 0);
  EXPECT_EQ(MirvakDialogWindow(), nullptr);
  EXPECT_FALSE(GenericProgressShouldStop(nullptr));
}

TEST_F(Prog, AShortJobRunsOnTheWorkerAndShowsNoDialog)
{
  Job job;
  job.yieldsWanted = 5; /* about half a second of turns */
  Run(job);
  EXPECT_NE(job.bodyThread, std::this_thread::get_id());
  EXPECT_TRUE(job.bodyEnded);
  EXPECT_GE(job.guiPasses, 5);
  EXPECT_FALSE(job.dialogWasShown) << job.guiPasses << " passes, " << job.turns << " turns";
  EXPECT_EQ(job.cancels, 0);
  EXPECT_FALSE(DialogExists());
  EXPECT_EQ(MirvakDialogWindow(), nullptr);
  EXPECT_EQ(job.shared, job.steps + job.guiPasses); /* no update was lost to a race */
}

TEST_F(Prog, ALongJobRevealsItsDialogAfterASecond)
{
  Job job;
  job.yieldsWanted = 15;
  Run(job);
  EXPECT_TRUE(job.dialogWasShown);
  EXPECT_EQ(job.cancels, 0);
  EXPECT_EQ(MirvakDialogWindow(), nullptr);
}

TEST_F(Prog, EscWhileTheDialogIsHiddenStopsTheJobOnce)
{
  Job job; /* runs until stopped */
  job.escAtPass = 2;
  Run(job);
  EXPECT_FALSE(job.dialogWasShown);
  EXPECT_TRUE(job.stoppedByCheck);
  EXPECT_EQ(job.cancels, 1);
  EXPECT_NE(job.cancelThread, std::this_thread::get_id()); /* on the worker */
  EXPECT_EQ(job.cancelThread, job.bodyThread);
  EXPECT_TRUE(job.bodyEnded); /* joined before the wrapper closed the dialog and returned */
  EXPECT_EQ(MirvakDialogWindow(), nullptr);
  EXPECT_FALSE(DialogExists());
}

/* What a worker asks of the windows and the desktop is done on the GUI
** thread: a report raised there beeps on the GUI thread, and an invalidation
** asked there reaches the window as a paint on the GUI thread. */
PlatWindow *paintedWin;
std::vector<std::pair<MVRect, std::thread::id>> paints;

intptr_t
PaintRecorder(PlatWindow *, PlatMsg *msg)
{
  if (msg->kind == PM_PAINT) paints.push_back({MVRect{msg->x, msg->y, msg->w, msg->h}, std::this_thread::get_id()});
  return 0;
}

void
AskingBody(ProgressEventInfo *pei)
{
  Job *job = (Job *)pei->info;
  job->bodyThread = std::this_thread::get_id();
  SorryGenericError("a report raised on the worker");
  MVRect r = {3, 4, 20, 10};
  plat_window_invalidate(paintedWin, &r);
  while (!GenericProgressShouldStop(pei) && ++job->turns < 3) std::this_thread::yield();
}

TEST_F(Prog, AWorkersBeepAndInvalidationHappenOnTheGuiThread)
{
  PlatWindowSpec spec = {};
  spec.proc = PaintRecorder;
  paintedWin = plat_window_create(&spec);
  ASSERT_NE(paintedWin, nullptr);
  plat_headless_pump();
  paints.clear();
  Job job;
  int beeps = plat_headless_beeps();
  GenericProgressWrapper(&job, 1, "Reading...", nullptr, AskingBody, Percent, Cancel, nullptr, Watch);
  EXPECT_NE(job.bodyThread, std::this_thread::get_id());
  plat_headless_pump(); /* what the worker left is served as the queue is read */
  EXPECT_EQ(plat_headless_beeps(), beeps + 1);
  EXPECT_EQ(plat_headless_beeps_off_thread(), 0);
  ASSERT_EQ(paints.size(), 1u);
  MVRect p = paints[0].first;
  EXPECT_TRUE(p.x <= 3 && p.y <= 4 && p.x + p.w >= 23 && p.y + p.h >= 14) << p.x << "," << p.y << " " << p.w << "x" << p.h;
  EXPECT_EQ(paints[0].second, std::this_thread::get_id());
  plat_window_destroy(paintedWin);
  SorryResetForTests();
}

TEST_F(Prog, WithoutAThreadTheJobRunsHere)
{
  struct {
    bool failCreate;
  } cases[] = {{true}, {false}};
  for (auto &c : cases) {
    Job job;
    job.yieldsWanted = 3;
    if (c.failCreate) ProgressFailThreadCreate(MV_SET_TRUE);
    else ProgressRunInline(MV_SET_TRUE);
    Run(job);
    EXPECT_EQ(job.bodyThread, std::this_thread::get_id()) << c.failCreate;
    EXPECT_EQ(job.steps, 10);
    EXPECT_EQ(job.guiPasses, 0); /* no GUI loop waited for a worker never started */
    EXPECT_EQ(MirvakDialogWindow(), nullptr);
    EXPECT_FALSE(DialogExists());
    ProgressFailThreadCreate(MV_SET_FALSE);
    ProgressRunInline(MV_SET_FALSE);
  }
}

TEST_F(Prog, PercentageDialogWidthsAndBar)
{
  struct {
    std::string msg;
    MVXYi width;
  } cases[] = {{std::string(47, 'a'), 432},      /* 376 px */
               {std::string(50, 'a'), 432},      /* 400 px */
               {std::string(57, 'a'), 488},      /* 456 px: its width + 32 */
               {"Reading\tfile", 576},
               {"", 432}};
  for (auto &c : cases) {
    DialogProgressOpenV(nullptr, c.msg.c_str());
    MVXYi w = 0;
    DialogGetGeometry(nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, c.width) << c.msg;
    EXPECT_TRUE(DialogIsStillHiding());
    DialogRestore();
  }
  DialogProgressOpenV(nullptr, "Reading...");
  plat_headless_advance(2000);
  DialogProgressUpdate(12345); /* "none yet" never reveals */
  EXPECT_TRUE(DialogIsStillHiding());
  struct {
    int32_t given, drawn;
  } bars[] = {{150, 100}, {-5, 0}, {42, 42}, {1234, 42}};
  for (auto &b : bars) {
    DialogProgressUpdate(b.given);
    plat_window_update(MirvakDialogWindow());
    EXPECT_EQ(DialogRememberedPercentage(), b.drawn) << b.given;
  }
  EXPECT_FALSE(DialogIsStillHiding());
  DialogRestore();
}

TEST_F(Prog, InterruptedJobsEndWithTheLine)
{
  Wenjian *w = WjTemp();
  WjAppendStr(w, "half");
  AppendInterruptedString(w);
  char buf[64] = "";
  WjGoToTop(w);
  size_t n = 0;
  for (int c; (c = WjGetUTF8Byte(w)) >= 0 && n + 1 < sizeof buf;) buf[n++] = (char)c;
  buf[n] = 0;
  EXPECT_STREQ(buf, "half\n--Interrupted!");
  WjFree(w);
}
