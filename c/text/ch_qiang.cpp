/*
** ch_qiang.cpp: main windows, the record and its list.
**
** A Qiang owns one drawing context (its osWin is the main OS window, its
** qiang points back here), a row-sorted list of sub-windows (text/ch_vindo,
** arranged by shell/ch_vis) with a current one, and the settings of the
** look-up pane and the toolbar that the layout (shell/ch_show) reads. Module
** state: the singly linked list qiangFirst in creation order, qiangCurrent,
** and qiangHidden, the spare.
**
** Invariants: the spare is never in the list; while it exists the list is
** empty and there is no current main window. QiangClose of the last window
** hides it as the spare instead of freeing it, and the next new main window
** (QiangNew, shell/ch_mainwin) shows it again (QiangTakeSpare), so the
** program keeps one OS main window alive while it runs. The shell makes and
** places the OS windows and lays them out; the record, the list and the row
** grid's extent need nothing of it, so they sit here, below it, where the
** documents and the editing code walk the windows directly.
*/
#include "text/ch_qiang.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "draw/ch_disco.h"
#include "text/ch_oswin.h"

#include <cstring>

struct Qiang {
  Qiang *next;              /* next main window in the list, null at the end */
  Disco *disco;             /* drawing context, owned; its osWin is the window */
  Vindo *vFirst;            /* sub-window with the smallest titlebar row */
  Vindo *vCurrent;          /* current sub-window */
  MVBool instantLookupOn;   /* the look-up pane is shown */
  MVRect instantLookupRect; /* the pane, set by the layout */
  MVRow instantLookupRowCount; /* the pane's height in rows */
  MVBool toolbarVisible;
  MVRect toolbarRect;       /* set by the layout */
  MVXY firstToolX;          /* offset of the first tool of a top toolbar */
  MVXY firstToolY;          /* offset of the first tool of a side toolbar */
  int toolbarWhichSide;     /* TOOLBAR_LEFT, _RIGHT or _TOP */
  MVBool isActiveOsWin;     /* kept by the window procedure */
  MVBool resizedBefore;
  MVBool movedBefore;
  MVStructReady ready;
};

#define FIRST_ROW_HEIGHT 38 /* text size 8 */

static Qiang *qiangFirst;
static Qiang *qiangCurrent;
static Qiang *qiangHidden;
static MVBool spareWasMaximized; /* the spare was hidden maximised */

/* A live record, reported when it is not; a null one is reported only when
** loud is set. */
static MVBool
Valid(Qiang *q, MVBool loud, long line)
{
  if (q == nullptr) {
    if (loud) SorryInvalidStruct("ch_qiang", line);
    return 0;
  }
  if (q->ready != MV_READY) {
    SorryInvalidStruct("ch_qiang", line);
    return 0;
  }
  return 1;
}
#define QUIET(q) Valid((q), 0, __LINE__)
#define LOUD(q) Valid((q), 1, __LINE__)

static void
Append(Qiang *q)
{
  q->next = nullptr;
  Qiang **at = &qiangFirst;
  while (*at) at = &(*at)->next;
  *at = q;
}


/* Making a main window takes three steps, so that the shell can make its OS
** window in between: QiangMake, then QiangAdopt of its drawing context, then
** QiangList (or QiangDiscard when the OS window could not be made). */
Qiang *
QiangMake(void)
{
  Qiang *q = (Qiang *)MirvakAlloc(sizeof *q);
  if (q == nullptr) return nullptr;
  memset(q, 0, sizeof *q);
  q->ready = MV_READY;
  if (qiangCurrent == nullptr || qiangCurrent->disco == nullptr) {
    /* the first main window: the look-up pane and the toolbar shown */
    q->toolbarVisible = 1;
    q->instantLookupOn = 1;
    q->instantLookupRowCount = 2;
  }
  return q;
}

void
QiangAdopt(Qiang *q, Disco *D)
{
  if (!LOUD(q)) return;
  q->disco = D;
  DiscoSetQiang(D, q);
}

void
QiangDiscard(Qiang *q)
{
  if (!QUIET(q)) return;
  if (q->disco) FreeDisco(q->disco);
  q->ready = MV_FREED;
  MirvakFree(q);
}

void
QiangList(Qiang *q)
{
  if (!LOUD(q)) return;
  Qiang *prevQ = qiangCurrent;
  MVBool listWasEmpty = qiangFirst == nullptr;
  Append(q);
  qiangCurrent = q;
  if (!listWasEmpty && prevQ) {
    /* a further main window looks like the one current before it */
    q->toolbarVisible = prevQ->toolbarVisible;
    q->instantLookupRowCount = prevQ->instantLookupRowCount;
    q->instantLookupOn = prevQ->instantLookupOn;
    q->firstToolY = prevQ->firstToolY;
    q->toolbarWhichSide = prevQ->toolbarWhichSide;
  }
}

Qiang *
QiangTakeSpare(void)
{
  Qiang *q = qiangHidden;
  if (q == nullptr) return nullptr;
  qiangHidden = nullptr;
  qiangFirst = q;
  q->next = nullptr;
  qiangCurrent = q;
  /* hiding forgets the maximised state: the window comes back as it went */
  if (spareWasMaximized) plat_window_show(QiangOSWin(q), PLAT_SHOW_MAXIMIZED);
  spareWasMaximized = 0;
  return q;
}

void
QiangClose(Qiang *q)
{
  if (!QUIET(q) || q->vFirst != nullptr) return;
  Qiang **at = &qiangFirst;
  while (*at && *at != q) at = &(*at)->next;
  if (*at == nullptr) return; /* not in the list: the spare already */
  *at = q->next;
  q->next = nullptr;
  if (qiangCurrent == q) qiangCurrent = qiangFirst;
  /* a window destroyed from outside is no spare: it cannot be shown again */
  if (qiangFirst || plat_window_gone(QiangOSWin(q))) {
    plat_window_destroy(QiangOSWin(q));
    FreeDisco(q->disco);
    q->ready = MV_FREED;
    MirvakFree(q);
    return;
  }
  qiangHidden = q;
  qiangCurrent = nullptr;
  spareWasMaximized = plat_window_show_state(QiangOSWin(q)) == PLAT_SHOW_MAXIMIZED;
  plat_window_show(QiangOSWin(q), PLAT_SHOW_HIDE);
}

int
QiangCount(void)
{
  int n = 0;
  for (Qiang *q = qiangFirst; q; q = q->next) n++;
  return n;
}

MVBool
QiangExists(Qiang *q)
{
  for (Qiang *x = qiangFirst; x; x = x->next)
    if (x == q) return 1;
  return 0;
}

Qiang *QiangFirst(void) { return qiangFirst; }
Qiang *QiangNext(Qiang *q) { return QUIET(q) ? q->next : nullptr; }
Qiang *QiangCurrent(void) { return qiangCurrent; }
Qiang *QiangHidden(void) { return qiangHidden; }

void
QiangSetCurrent(Qiang *q)
{
  /* The spare is never current: its OS window, hidden, may still be told it
  ** has the focus (a focus change the desktop sends late), and documents
  ** made then would go into a window nobody sees, one that the quit, the
  ** saves and the timer do not look at. */
  if (LOUD(q) && QiangExists(q)) qiangCurrent = q;
}

Qiang *
QiangCurrentOrHidden(void)
{
  if (qiangCurrent) return qiangCurrent;
  if (qiangHidden) return qiangHidden;
  SorryGenericWarning("QiangCurrentOrHidden NULL");
  return nullptr;
}

Qiang *
GetQiangFromOSWin(PlatWindow *osWin)
{
  if (osWin == nullptr) return nullptr;
  for (Qiang *q = qiangFirst; q; q = q->next)
    if (DiscoOSWindow(q->disco) == osWin) return q;
  if (qiangHidden && DiscoOSWindow(qiangHidden->disco) == osWin) return qiangHidden;
  return nullptr;
}

MVBool OSWinIsQiang(PlatWindow *osWin) { return osWin != nullptr && GetQiangFromOSWin(osWin) != nullptr; }

Disco *
GetDiscoFromOSWinOrDefault(PlatWindow *osWin)
{
  Qiang *q = GetQiangFromOSWin(osWin);
  return q ? q->disco : DefaultDisco();
}

PlatWindow *
GetMirvakWindow(void)
{
  Qiang *q = qiangCurrent ? qiangCurrent : qiangHidden;
  return q ? DiscoOSWindow(q->disco) : nullptr;
}

void
QiangRestoreIfMinimized(Qiang *q)
{
  PlatWindow *win = QiangOSWin(q);
  if (win && GetOSWinShowState(win) == PLAT_SHOW_MINIMIZED) plat_window_show(win, PLAT_SHOW_NORMAL);
}

void
QiangRememberMaximized(Qiang *q)
{
  PlatWindow *win = QiangOSWin(q);
  int state = win ? plat_window_show_state(win) : PLAT_SHOW_HIDE;
  if (state != PLAT_SHOW_HIDE) CfgSetWinMaximized(state == PLAT_SHOW_MAXIMIZED);
}

Disco *QiangDisco(Qiang *q) { return QUIET(q) ? q->disco : nullptr; }
PlatWindow *QiangOSWin(Qiang *q) { return QUIET(q) ? DiscoOSWindow(q->disco) : nullptr; }
Vindo *QiangVFirst(Qiang *q) { return QUIET(q) ? q->vFirst : nullptr; }

void
QiangSetVFirst(Qiang *q, Vindo *v)
{
  if (QUIET(q)) q->vFirst = v;
}

Vindo *
QiangVCurrent(Qiang *q)
{
  if (!QUIET(q)) return nullptr;
  if (q->vCurrent == nullptr && q->vFirst != nullptr)
    SorryGenericError("QiangVCurrent: q->vCurrent == NULL && q->vFirst != NULL");
  return q->vCurrent;
}

Vindo *QiangVCurrentMaybeNULL(Qiang *q) { return QUIET(q) ? q->vCurrent : nullptr; }

void
QiangSetVCurrent(Qiang *q, Vindo *v)
{
  if (!QUIET(q)) return;
  q->vCurrent = v;
  if (q->vFirst == nullptr) q->vFirst = v;
}

MVRow
MaxTitlebarRow(Disco *D)
{
  if (D == nullptr || DiscoOSWindow(D) == nullptr) {
    SorryGenericError("osWin == NULL in MaxTitlebarRow");
    return 0;
  }
  MVXY H = OSWinHeight(DiscoOSWindow(D));
  if (H <= D->rowhi + 1) return 0;
  if (D->rowhi == 0) {
    SorryGenericError("rowhi==0 in MaxTitlebarRow");
    return 0;
  }
  MVRow n = (H - D->topRowY - 1) / D->rowhi;
  if (n > 0) n--;
  Qiang *q = DiscoQiang(D);
  if (q == nullptr || !QiangInstantLookupIsOn(q, MV_ASK)) return n;
  MVRow pane = QiangInstantLookupRowCount(q);
  return pane < n ? n - pane : 0;
}

MVBool QiangInstantLookupIsOn(Qiang *q, MVBoolOp op) { return LOUD(q) ? GetSetOrToggle(&q->instantLookupOn, op) : 0; }

MVBool
InstantLookupIsOn(void)
{
  MVBool on = 0;
  for (Qiang *q = QiangFirst(); q != nullptr && !on; q = QiangNext(q)) on = QiangInstantLookupIsOn(q, MV_ASK) != 0;
  return on;
}

Disco *
DefaultDiscoOrNULL(void)
{
  Qiang *q = QiangCurrent();
  return q != nullptr ? QiangDisco(q) : nullptr;
}

Disco *
DefaultDisco(void)
{
  return DefaultDiscoOrNULL();
}
MVBool QiangToolbarIsVisible(Qiang *q, MVBoolOp op) { return LOUD(q) ? GetSetOrToggle(&q->toolbarVisible, op) : 0; }
MVBool QiangIsActiveOSWin(Qiang *q, MVBoolOp op) { return q ? GetSetOrToggle(&q->isActiveOsWin, op) : 0; }
MVRect *QiangInstantLookupRect(Qiang *q) { return LOUD(q) ? &q->instantLookupRect : nullptr; }
MVRect *QiangToolbarRect(Qiang *q) { return LOUD(q) ? &q->toolbarRect : nullptr; }
MVRow QiangInstantLookupRowCount(Qiang *q) { return QUIET(q) ? q->instantLookupRowCount : 1; }

void
QiangSetInstantLookupRowCount(Qiang *q, MVRow n)
{
  if (QUIET(q)) q->instantLookupRowCount = n;
}

int QiangToolbarSide(Qiang *q) { return LOUD(q) ? q->toolbarWhichSide : 0; }

void
QiangSetToolbarSide(Qiang *q, int side)
{
  if (!LOUD(q)) return;
  if (side < TOOLBAR_LEFT || side > TOOLBAR_TOP) {
    SorryGenericWarning("QiangSetToolbarSide");
    return;
  }
  q->toolbarWhichSide = side;
}

MVXY QiangToolbarX(Qiang *q) { return LOUD(q) ? q->firstToolX : 0; }
void QiangSetToolbarX(Qiang *q, MVXY x) { if (LOUD(q)) q->firstToolX = x; }
MVXY QiangToolbarY(Qiang *q) { return LOUD(q) ? q->firstToolY : 0; }
void QiangSetToolbarY(Qiang *q, MVXY y) { if (LOUD(q)) q->firstToolY = y; }

static MVBool
TakeFirstTime(MVBool *flag)
{
  MVBool was = *flag;
  *flag = 1;
  return was;
}

MVBool QiangResizedBefore(Qiang *q) { return q ? TakeFirstTime(&q->resizedBefore) : 0; }
MVBool QiangMovedBefore(Qiang *q) { return q ? TakeFirstTime(&q->movedBefore) : 0; }

void
QiangFreeSpare(void)
{
  if (qiangHidden) {
    Qiang *q = qiangHidden;
    qiangHidden = nullptr;
    plat_window_destroy(DiscoOSWindow(q->disco));
    FreeDisco(q->disco);
    q->ready = MV_FREED;
    MirvakFree(q);
  }
  spareWasMaximized = 0;
  qiangCurrent = nullptr;
}
