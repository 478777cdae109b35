/*
** ch_vis.cpp: sub-windows, the row grid and titlebar arrangement.
**
** Each main window's client area is a grid of equal-height rows: row r
** starts at y = topRowY + r x rowhi. Its sub-windows (Vindo) are stacked in
** that grid, each with a titlebar row and the content rows below it down to
** the row before the next titlebar, the last one down to MaxTitlebarRow
** (text/ch_qiang). Every sub-window owns exactly one document and its
** window usage. The record, its rows, the lists, the current sub-window and
** the histories are read in text/ch_vindo; this module changes them.
**
** Invariants, true after every public call: a main window's sub-windows
** form a doubly linked list sorted by titlebar row; the first has no
** predecessor and its titlebar at RowZero (-1 while the top row is hidden,
** else 0), and no other titlebar is at RowZero. VDebugNextPrev checks them.
**
** Arrangement: UpTitle and DownTitle move one titlebar one row, pushing the
** titlebars that sit directly against it first; a push that fails leaves
** every titlebar where it was, since each step moves its own titlebar only
** after the steps it depends on succeeded. Everything larger (maximising,
** enlarging a new sub-window, dragging, dropping) is made of those two.
*/
#include "shell/ch_vis.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "draw/ch_disco.h"
#include "draw/ch_zi.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_mouse.h"
#include "shell/ch_show.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>

#define VCHECK(v) MV_CHECK_READY((v), "ch_vis")


static u16 initSizeIndex = 8;
static MVBool justMovedDown;

/* ---- Rows ---------------------------------------------------------------- */

MVRow RowZero(void) { return CfgOptionHideTopRow(MV_ASK) ? -1 : 0; }

int
GetRowHeightIndex(Disco *D)
{
  return D ? SizeIndexFromRowHeight(D->rowhi) : initSizeIndex;
}

void
SetRowHeightIndex(Disco *D, int index)
{
  if (D)
    DiscoSetRowhi(D, RowHeightFromSizeIndex(index));
  else
    initSizeIndex = (u16)(index < 0 ? 0 : index > SIZE_INDEX_MAX ? SIZE_INDEX_MAX : index);
}

int
RowHeightMaxIndex(Disco *D)
{
  Qiang *q = DiscoQiang(D);
  int n = VVCount(q);
  if (n < 2) return SIZE_INDEX_MAX;
  /* a minimised window (client height 0) has no rows to share: 0, not the
  ** huge quotient that the height's negative difference would give */
  MVXYi room = OSWinHeight(DiscoOSWindow(D)) - D->topRowY - 1;
  u32 h = room > 0 ? (u32)room / (u32)n : 0;
  if (h <= 22) return 0;
  if (h > 71) return SIZE_INDEX_MAX;
  return SizeIndexFromRowHeight((MVXYi)h);
}

/* ---- Access ---------------------------------------------------------------- */

MVStatus
VVRect(Vindo *v, MVRect *r)
{
  Disco *D = VVDisco(v);
  if (D == nullptr || r == nullptr) return MV_NOT_OK;
  r->x = D->frameLeftX;
  r->w = D->frameRightX - D->frameLeftX + 1;
  r->y = RowY(D, v->row);
  MVXY bottom = RowY(D, VVBottomRow(v) + 1);
  if (v->next == nullptr && !QiangInstantLookupIsOn(v->qiang, MV_ASK)) bottom = OSWinHeight(DiscoOSWindow(D));
  r->h = bottom - r->y;
  if (r->h < 0) r->h = 0;
  return MV_OK;
}

/* ---- Repaint requests -------------------------------------------------------- */

void
InvalidateQiang(Disco *D)
{
  if (D && DiscoOSWindow(D)) OSWinInvalidateContentRect(DiscoOSWindow(D));
}

void
InvalidateVindo(Wenjian *w)
{
  Vindo *v = w ? WjVindo(w) : nullptr;
  MVRect r;
  if (v == nullptr || VVRect(v, &r) != MV_OK) return;
  OSWinInvalidateRect(QiangOSWin(VVQiang(v)), &r);
}

/* A document's announced change, repainted: the current sub-window's
** insertion point when a key moved it; the sub-window showing the document
** when its rows, title or saved state changed, and its main window's title
** for the last two. A document shown nowhere needs nothing more. */
void
VVDocumentChanged(Wenjian *w, u32 changes)
{
  if (changes & WJ_CHANGED_CARET) UpdateInsertionPoint();
  Vindo *v = w ? WjVindo(w) : nullptr;
  if (v == nullptr || (changes & ~WJ_CHANGED_CARET) == 0) return;
  InvalidateVindo(w);
  if (changes & (WJ_CHANGED_TITLE | WJ_CHANGED_SAVED)) UpdateQiangOSWinTitle(VVQiang(v));
}

/* ---- Current ---------------------------------------------------------------- */

void
VVSetCurrent(Vindo *v)
{
  if (v == nullptr) {
    if (QiangCurrent() == nullptr)
      SorryGenericError("VVSetCurrent");
    else
      QiangSetVCurrent(QiangCurrent(), nullptr);
    return;
  }
  if (!VCHECK(v)) return;
  if (v->qiang == nullptr) {
    SorryGenericError("VVSetCurrent no v->qiang");
    return;
  }
  if (QiangCurrent() != v->qiang) {
    QiangSetCurrent(v->qiang);
    OSWinBringToFront(QiangOSWin(v->qiang));
  }
  Vindo *old = QiangVCurrentMaybeNULL(v->qiang);
  if (old == v) return;
  QiangSetVCurrent(v->qiang, v);
  InvalidateVindo(v->w);
  if (old && VVExists(old)) InvalidateVindo(old->w);
}

void
VVSetCurrentAndRestoreIfMinimized(Vindo *v)
{
  QiangRestoreIfMinimized(VVQiang(v));
  VVSetCurrent(v);
}

static MVStatus
SwitchTo(Vindo *v)
{
  VVSetCurrent(v);
  MaximizeSubWindow(v);
  return MV_OK;
}

MVStatus
VVSwitchUp(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr || (v->prev == nullptr && v->next == nullptr)) return MV_NOT_OK;
  return SwitchTo(v->prev ? v->prev : VVLastLocal(v->qiang));
}

MVStatus
VVSwitchDown(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr || (v->prev == nullptr && v->next == nullptr)) return MV_NOT_OK;
  return SwitchTo(v->next ? v->next : QiangVFirst(v->qiang));
}

void
VVSwap(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr) return;
  Vindo *other = v->next ? v->next : QiangVFirst(v->qiang);
  if (other == v || other == nullptr) return;
  Wenjian *w = v->w;
  v->w = other->w;
  other->w = w;
  WjSetVindo(v->w, v);
  WjSetVindo(other->w, other);
  UpdateQiangOSWinTitle(v->qiang);
  InvalidateQiang(QiangDisco(v->qiang));
}

/* ---- Creation -------------------------------------------------------------- */

/* The sub-window of q with the most content rows (the later one on a tie),
** or null when none has any; its row count in *n. */
static Vindo *
Largest(Qiang *q, MVRow *n)
{
  Vindo *largest = nullptr;
  *n = 0;
  for (Vindo *v = QiangVFirst(q); v; v = v->next) {
    MVRow c = VVCountRows(v);
    if (c > 0 && c >= *n) {
      *n = c;
      largest = v;
    }
  }
  return largest;
}

/* No sub-window of q can give a new one a content row: the first titlebar
** stands at the top and none has more than one content row, so a split
** leaves the new sub-window (the current one) a bare titlebar, and none
** has a row to lend it afterwards. */
static MVBool
NoRowToSpare(Qiang *q)
{
  Vindo *first = QiangVFirst(q);
  MVRow n = 0;
  Largest(q, &n);
  return first != nullptr && first->row <= 1 && n <= 1;
}

/* The usual place of a new sub-window in q, or ROW_NO_ROOM when a new main
** window must take it. */
static MVRow
FindPlace(Qiang *q)
{
  Vindo *first = QiangVFirst(q);
  MVRow zero = RowZero();
  if (first == nullptr) return zero;
  MVRow n = 0;
  Vindo *largest = Largest(q, &n);
  MVRow r = first->row;
  if (r >= 2 && r - 1 >= n) return zero;
  if (NoRowToSpare(q)) return ROW_NO_ROOM;
  MVRow t = largest->row;
  MVRow split;
  if (n <= 5)
    split = (t == -1 && n > 2) ? 1 : t + 1;
  else if (n <= 10)
    split = t + 2;
  else if (n <= 15)
    split = t + 3;
  else
    split = t + 4;
  if (r >= 2) {
    MVRow need = n <= 5 ? n : n <= 10 ? n - 1 : n <= 15 ? n - 2 : n - 3;
    if (n > 5 && r - 1 >= need) return zero;
  }
  return split;
}

static MVBool
TitlebarAt(Qiang *q, MVRow row)
{
  for (Vindo *v = QiangVFirst(q); v; v = v->next)
    if (v->row == row) return 1;
  return 0;
}

Vindo *
VVNew(MVRow row)
{
  Qiang *q = QiangCurrent();
  if (q == nullptr || (CfgOptionSeparateWin(MV_ASK) && QiangVFirst(q) != nullptr)) {
    q = QiangNew();
    if (q == nullptr) {
      SorryNoMemory(3201);
      return nullptr;
    }
    row = ROW_ANY;
  }
  /* a row asked for inside a crowded window would leave the new one no row
  ** of its own either: it goes where FindPlace puts it */
  if (row == ROW_ANY || row == ROW_NO_ROOM || TitlebarAt(q, row) || NoRowToSpare(q)) {
    row = FindPlace(q);
    if (row == ROW_NO_ROOM) {
      q = QiangNew();
      if (q == nullptr) {
        SorryTooManyWindows();
        return nullptr;
      }
      row = RowZero();
    }
  }
  Vindo *v = (Vindo *)MirvakAlloc(sizeof *v);
  if (v == nullptr) {
    SorryNoMemory(3200);
    return nullptr;
  }
  memset(v, 0, sizeof *v);
  v->row = row;
  v->qiang = q;
  v->ready = MV_READY;
  UUsage *u = UUNew();
  if (u == nullptr) {
    v->ready = MV_FREED;
    MirvakFree(v);
    return nullptr;
  }
  v->w = WjNew(v, u);
  if (v->w == nullptr) {
    SorryNoMemory(3210);
    UUFree(u);
    v->ready = MV_FREED;
    MirvakFree(v);
    return nullptr;
  }
  VInsert(v);
  return v;
}

void
VInsert(Vindo *v)
{
  Qiang *q = v->qiang;
  Vindo *first = QiangVFirst(q);
  if (first == nullptr || v->row < first->row) {
    v->prev = nullptr;
    v->next = first;
    if (first) first->prev = v;
    QiangSetVFirst(q, v);
    return;
  }
  Vindo *after = first;
  while (after->next && after->next->row < v->row) after = after->next;
  v->prev = after;
  v->next = after->next;
  if (after->next) after->next->prev = v;
  after->next = v;
}

/* Unlinks v from its main window's list; its successor becomes first when
** it was first. */
static void
Unlink(Vindo *v)
{
  Qiang *q = v->qiang;
  if (v->prev)
    v->prev->next = v->next;
  else
    QiangSetVFirst(q, v->next);
  if (v->next) v->next->prev = v->prev;
  if (v->prev == nullptr && v->next) v->next->row = RowZero();
  v->next = v->prev = nullptr;
}

void
RemoveFromQiang(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return;
  Qiang *q = v->qiang;
  Vindo *prev = v->prev, *next = v->next;
  MVBool wasCurrent = QiangVCurrentMaybeNULL(q) == v;
  Unlink(v);
  if (wasCurrent) QiangSetVCurrent(q, prev ? prev : next);
  v->row = RowZero();
  if (QiangVFirst(q) == nullptr) {
    QiangSetVCurrent(q, nullptr);
    QiangSetVFirst(q, nullptr);
    QiangClose(q);
  } else {
    UpdateQiangOSWinTitle(q);
    InvalidateQiang(QiangDisco(q));
  }
}

void
VVDelete(Vindo *v, MVBool show)
{
  if (v == nullptr || !VCHECK(v)) return;
  Qiang *q = v->qiang;
  if (!QiangExists(q)) {
    SorryGenericWarning("VVDelete QiangExists");
    return;
  }
  UUsage *u = WjUse(v->w);
  WjSetUse(v->w, nullptr);
  UUFree(u);
  WjFree(v->w);
  v->w = nullptr;
  v->ready = MV_FREED;
  if (QiangVCurrentMaybeNULL(q) == v) QiangSetVCurrent(q, nullptr);
  Vindo *prev = v->prev, *next = v->next;
  MVBool wasFirst = prev == nullptr;
  if (prev)
    prev->next = next;
  else
    QiangSetVFirst(q, next);
  if (next) {
    next->prev = prev;
    if (wasFirst) next->row = RowZero();
  }
  ClearVindoHistoryStack(&v->history);
  ClearVindoHistoryStack(&v->future);
  MirvakFree(v);
  if (show) {
    if (wasFirst && next)
      InvalidateVindo(next->w);
    else if (prev)
      InvalidateVindo(prev->w);
  }
}

void
VVCloseNoSave(Vindo *v, MVBool show, MVBool mayCloseQiang)
{
  if (v == nullptr || !VCHECK(v)) return;
  Qiang *q = v->qiang;
  QiangSetVCurrent(q, v->prev ? v->prev : v->next);
  VVDelete(v, show);
  if (QiangVFirst(q))
    UpdateQiangOSWinTitle(q);
  else if (mayCloseQiang)
    QiangClose(q);
}

MVStatus
VVClose(Vindo *v, MVBool show, MVBool mayCloseQiang)
{
  MVStatus st = VSave(v);
  if (st == MV_OK) VVCloseNoSave(v, show, mayCloseQiang);
  return st;
}

void
VVCloseAllNoSave(Qiang *q)
{
  while (q && QiangExists(q) && QiangVFirst(q)) VVCloseNoSave(VVLastLocal(q), 0, 1);
}

MVStatus
VVSaveAndCloseAll(Qiang *q)
{
  if (q == nullptr) return MV_OK;
  if (QiangVFirst(q) == nullptr) {
    QiangClose(q);
    return MV_OK;
  }
  while (QiangExists(q) && QiangVFirst(q)) {
    MVStatus st = VVClose(VVLastLocal(q), 1, 1);
    if (st != MV_OK) return MV_NOT_OK;
  }
  return MV_OK;
}

MVStatus
VVSaveAllNoClose(Qiang *q)
{
  for (Vindo *v = q ? QiangVFirst(q) : nullptr; v; v = v->next) {
    MVStatus st = VSave(v);
    if (st != MV_OK) return st;
  }
  return MV_OK;
}

/* Whether the document stands for a file of the user's: a file window whose
** title is not the untitled name. */
static MVBool
HasAFile(Wenjian *w)
{
  return IsFileWindow(w) && strcmp(WjTitle(w), UntitledName()) != 0;
}

/* The save question in the own dialog, placed over v: MV_OK for "  Save  ",
** MV_NOT_OK for "Discard !", MV_ERR_CANCELED for " Cancel " (Esc, or no
** dialog could be shown: nothing is lost by not closing). */
static MVStatus
AskSaveDiscardCancel(Vindo *v, const char *question)
{
  MirvakFlushEvents();
  MVKey answer = DialogSaveV(v, question);
  if (answer == 's') return MV_OK;
  if (answer == '!') return MV_NOT_OK;
  return MV_ERR_CANCELED;
}

MVStatus
VSave(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return MV_OK;
  Wenjian *w = v->w;
  const MVWindowHooks *hooks = UUWindowHooks(w);
  if (hooks && hooks->closeQuietly) {
    hooks->closeQuietly(w);
    return MV_OK;
  }
  if (hooks && hooks->beforeClose) hooks->beforeClose(w);
  const MVUsageOps *ops = UUOps(UUNumber(w));
  MVBool changed = WjHasUnsavedChanges(w, MV_ASK);
  /* An empty document may go silently, unless it is a file the user emptied:
  ** closing that without asking would lose the file's contents on the next
  ** save of nothing, or the edit that emptied it. */
  if (WjNBytes(w) == 0 && !(changed && HasAFile(w))) return MV_OK;
  if (!changed) {
    if (IsFileWindow(w)) RememberRecentFileWhenClosing(w);
    return MV_OK;
  }
  if (WjIsDiscardable(w, MV_ASK)) return MV_OK;
  VVSetCurrentAndRestoreIfMinimized(v);
  if (ops->closeQuestion == nullptr) {
    OSWinBringToFront(QiangOSWin(v->qiang));
    MaximizeSubWindow(v);
    InvalidateVindo(w);
  }
  MVStatus answer = AskSaveDiscardCancel(v, ops->closeQuestion ? ops->closeQuestion : "Unsaved changes. Save now?");
  if (answer == MV_ERR_CANCELED) return MV_ERR_CANCELED;
  if (answer == MV_NOT_OK) return MV_OK; /* discard */
  /* a save that fails leaves the window as editable as it was (a flashcard
  ** form whose card was refused is still to be filled in) */
  MVBool wasEditing = WjEditingIsEnabled(w, MV_ASK);
  if (ops->editsToSave) WjEditingIsEnabled(w, MV_SET_TRUE);
  MVStatus st = SaveChanges(w, 0);
  if (ops->editsToSave && st != MV_OK) WjEditingIsEnabled(w, wasEditing ? MV_SET_TRUE : MV_SET_FALSE);
  return st;
}

void
VDebugNextPrev(Qiang *q)
{
  Vindo *first = QiangVFirst(q);
  if (first == nullptr) return;
  MVRow zero = RowZero();
  if (first->row != zero) SorryGenericError("VDebugNextPrev vFirst->row");
  if (first->prev) SorryGenericError("VDebugNextPrev prev");
  for (Vindo *v = first; v; v = v->next) {
    if (v->next && v->next->prev != v) SorryGenericError("VDebugNextPrev next-prev");
    if (v->prev && v->prev->next != v) SorryGenericError("VDebugNextPrev prev-next");
    if (v != first && v->row == zero) SorryGenericError("VDebugNextPrev v->row == 0");
  }
}

Wenjian *
VVOpenDataDocumentReadOnly(const char *name)
{
  FILE *f = OpenMirvakFile(HELPPATH, name, "rb", nullptr, 0);
  if (f == nullptr) f = OpenMirvakFile(MAINPATH, name, "rb", nullptr, 0);
  if (f == nullptr) return nullptr;
  Qiang *q = QiangCurrent();
  Vindo *v = VVNew(q && QiangVFirst(q) ? ROW_ANY : RowZero());
  if (v == nullptr) {
    fclose(f);
    return nullptr;
  }
  Wenjian *w = v->w;
  char buf[8192];
  size_t n;
  MVStatus st = MV_OK;
  while (st == MV_OK && (n = fread(buf, 1, sizeof buf, f)) > 0) st = WjAppend(w, buf, (WjPos)n);
  MVBool failed = ferror(f) || st != MV_OK;
  fclose(f);
  if (failed) {
    VVCloseNoSave(v, 0, 0);
    return nullptr;
  }
  UUChangeNum(w, UU_FILE);
  WjSetTitle(w, name);
  WjEditingIsEnabled(w, MV_SET_FALSE);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
  WjGoToTop(w);
  WjHighlightZero(w);
  LAFlushTop(w);
  VVSetCurrent(v);
  VVEnlargeNewWindow(v);
  UpdateQiangOSWinTitle(v->qiang);
  return w;
}

/* ---- Arrangement ------------------------------------------------------------ */

MVRow
UpTitle(Vindo *v, MVBool recursing)
{
  if (v == nullptr || !VCHECK(v) || v->row < 1) return ROW_NO_ROOM;
  MVRow answer = v->row - 1;
  if (v->prev && v->prev->row == v->row - 1) {
    answer = UpTitle(v->prev, 1);
    if (answer == ROW_NO_ROOM) return ROW_NO_ROOM;
  }
  v->row--;
  if (!recursing) InvalidateQiang(QiangDisco(v->qiang));
  return answer;
}

MVRow
DownTitle(Vindo *v, MVBool recursing)
{
  if (v == nullptr || !VCHECK(v)) return ROW_NO_ROOM;
  MVRow max = MaxTitlebarRow(QiangDisco(v->qiang));
  if (v->row >= max) return ROW_NO_ROOM;
  MVRow answer = VVBottomRow(v);
  if (v->next && v->next->row == v->row + 1) {
    answer = DownTitle(v->next, 1);
    if (answer == ROW_NO_ROOM) return ROW_NO_ROOM;
  }
  v->row++;
  if (!recursing) InvalidateQiang(QiangDisco(v->qiang));
  return answer;
}

MVStatus MoveTitlebarUp(Vindo *v) { return UpTitle(v, 0) == ROW_NO_ROOM ? MV_NOT_OK : MV_OK; }

MVStatus
MoveTitlebarDown(Vindo *v)
{
  if (v == nullptr || v->prev == nullptr) return MV_NOT_OK;
  return MoveTitlebarDownEvenTopRow(v);
}

MVStatus
MoveTitlebarDownEvenTopRow(Vindo *v)
{
  justMovedDown = 1;
  return DownTitle(v, 0) == ROW_NO_ROOM ? MV_NOT_OK : MV_OK;
}

MVStatus
MaximizeSubWindow(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return MV_NOT_OK;
  MVBool moved = 0;
  while (UpTitle(v, 1) != ROW_NO_ROOM) moved = 1;
  while (v->next && DownTitle(v->next, 1) != ROW_NO_ROOM) moved = 1;
  if (!moved) return MV_NOT_OK;
  InvalidateQiang(QiangDisco(v->qiang));
  return MV_OK;
}

MVStatus
EnlargeWindowWithThisTitle(const char *title)
{
  if (title == nullptr) return MV_NOT_OK;
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
    if (strcmp(WjTitle(v->w), title) == 0) {
      VVSetCurrent(v);
      MaximizeSubWindow(v);
      return MV_OK;
    }
  return MV_NOT_OK;
}

void
VVEnlargeNewWindow(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return;
  if (v->prev) {
    for (;;) {
      MVRow mine = VVCountRows(v), theirs = VVCountRows(v->prev);
      if (!(mine <= 5 || mine < 2 * theirs)) break;
      if (UpTitle(v, 1) == ROW_NO_ROOM) break;
    }
  }
  InvalidateQiang(QiangDisco(v->qiang));
}

MVRow
AdjustRowForNewVindo(Qiang *q, MVRow row)
{
  if (row == ROW_ANY) return row;
  Vindo *owner = VVRowOwner(QiangDisco(q), row);
  if (owner == nullptr) return row;
  MVRow t = owner->row, bottom = VVBottomRow(owner);
  while (row - 1 > t) {
    MVRow below = bottom - row + 1, above = row - 1 - t;
    if (!(below <= 5 || below < 2 * above)) break;
    row--;
  }
  return row;
}

MVStatus
MakeWinBigEnough(void)
{
  if (justMovedDown) {
    justMovedDown = 0;
    return MV_NOT_OK;
  }
  Vindo *v = VVCurrent();
  if (v == nullptr || VVCountRows(v) > 0) return MV_NOT_OK;
  if (MoveTitlebarUp(v) == MV_OK) return MV_OK;
  return v->next && DownTitle(v->next, 0) != ROW_NO_ROOM ? MV_OK : MV_NOT_OK;
}

MVStatus
RaiseBottomWindowIfMust(Disco *D)
{
  Vindo *last = VVLastLocal(DiscoQiang(D));
  if (last == nullptr) return MV_OK;
  while (last->row > MaxTitlebarRow(D))
    if (UpTitle(last, 0) == ROW_NO_ROOM) return MV_NOT_OK;
  return MV_OK;
}

/* ---- Titlebar drags ------------------------------------------------------- */

typedef struct TitleDrag {
  Vindo *v;
  MVRow origRow;
  MVBool moved;
} TitleDrag;

static int32_t
ReleaseTitlebarLocally(MirvakEvent *e, void *data)
{
  TitleDrag *d = (TitleDrag *)data;
  Vindo *v = d->v;
  if (!VVExists(v)) return 0;
  Disco *D = VVDisco(v);
  if (e->what == MV_EV_MOUSE_DOWN) {
    d->origRow = v->row;
    d->moved = 0;
    return 0;
  }
  if (e->what == MV_EV_MOUSE_DRAGGED) {
    MVRow under = e->y < 1 ? 0 : YRow(D, e->y);
    MVStatus st = MV_NOT_OK;
    if (under < v->row)
      st = MoveTitlebarUp(v);
    else if (under > v->row)
      st = MoveTitlebarDown(v);
    if (st == MV_OK) {
      d->moved = 1;
      InvalidateVindo(v->w);
    }
    return 0;
  }
  if (e->what == MV_EV_MOUSE_UP) {
    if (v->row > d->origRow && VVCountRows(v) == 0 && v->prev)
      VVSetCurrent(v->prev);
    else if (v->row != d->origRow && (v->row == 0 || d->origRow == 0))
      InvalidateVindo(v->w);
    InvalidateVindo(v->w);
  }
  return 0;
}

void
DragTitlebar(MirvakEvent *e, Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return;
  if (v->prev == nullptr && v->row == 0) {
    OSWinDragAsThoughPointingToTitlebar(QiangOSWin(v->qiang));
    return;
  }
  static TitleDrag drag;
  drag.v = v;
  MirvakWaitForMouseUp(e, ReleaseTitlebarLocally, QiangOSWin(v->qiang), &drag);
}

MVRow
MoveTargetToAllowInsertion(Vindo *target, Disco *D, MVXY y)
{
  MVRow r = target->row;
  MVXY Y = RowY(D, r);
  if (y < Y + D->rowhi / 2) {
    if (MoveTitlebarDownEvenTopRow(target) == MV_OK) return r;
    if (target->prev == nullptr) return r != 0 ? 0 : ROW_NO_ROOM;
    if (target->prev->row != r - 1) return r - 1;
    return MoveTitlebarUp(target->prev) == MV_OK ? r - 1 : ROW_NO_ROOM;
  }
  if (MoveTitlebarUp(target) == MV_OK) return r;
  if (VVCountRows(target) > 0) return r + 1;
  if (target->next == nullptr || MoveTitlebarDown(target->next) != MV_OK) return ROW_NO_ROOM;
  return r + 1;
}

/* The sub-window of q whose titlebar is at row, or null. */
static Vindo *
TitlebarOwner(Qiang *q, MVRow row)
{
  for (Vindo *v = QiangVFirst(q); v; v = v->next)
    if (v->row == row) return v;
  return nullptr;
}

MVStatus
VVMoveInSameQiang(Vindo *v, MVXY y)
{
  if (v == nullptr || !VCHECK(v)) return MV_NOT_OK;
  Disco *D = VVDisco(v);
  MVRow row = y < 1 ? 0 : YRow(D, y);
  if (row > MaxTitlebarRow(D)) return MV_NOT_OK;
  if (VVRowOwner(D, row) == v) return MV_NOT_OK;
  Vindo *target = TitlebarOwner(v->qiang, row);
  if (target) {
    row = MoveTargetToAllowInsertion(target, D, y);
    if (row == ROW_NO_ROOM) return MV_NOT_OK;
  }
  Unlink(v);
  v->row = row;
  VInsert(v);
  UpdateQiangOSWinTitle(v->qiang);
  QiangVFirst(v->qiang)->row = RowZero();
  VDebugNextPrev(v->qiang);
  InvalidateQiang(D);
  return MV_OK;
}

MVStatus
VVMoveToOtherQiang(Vindo *v, Qiang *q, MVXY y)
{
  if (v == nullptr || !VCHECK(v) || q == nullptr || q == v->qiang) return MV_NOT_OK;
  Disco *D = QiangDisco(q);
  MVRow row = y < 1 ? 0 : YRow(D, y);
  if (row > MaxTitlebarRow(D)) row = MaxTitlebarRow(D);
  Vindo *target = TitlebarOwner(q, row);
  if (target) {
    row = MoveTargetToAllowInsertion(target, D, y);
    if (row == ROW_NO_ROOM) return MV_NOT_OK;
  }
  RemoveFromQiang(v);
  v->row = row;
  v->qiang = q;
  VInsert(v);
  QiangVFirst(q)->row = RowZero();
  VDebugNextPrev(q);
  UpdateQiangOSWinTitle(q);
  InvalidateQiang(D);
  return MV_OK;
}

/* The drop goes to the window the user sees under the pointer: where main
** windows overlap, the one in front. */
void
ReleaseSeparateboxGlobally(Vindo *v, MirvakEvent *e)
{
  if (v == nullptr || e == nullptr) return;
  PlatWindow *win = LaoshuOSWin();
  Qiang *q = win ? GetQiangFromOSWin(win) : nullptr;
  if (q == nullptr) return; /* not over a main window */
  MVXY x = 0, y = 0;
  LaoshuXY(win, &x, &y);
  if (q == v->qiang)
    VVMoveInSameQiang(v, y);
  else
    VVMoveToOtherQiang(v, q, y);
}

void
VVSeparateIntoNewQiang(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return;
  if (v->prev == nullptr && v->next == nullptr) {
    DialogAck2("You can drag the \xE2\x98\xB2 L\xC3\xAD button to insert the sub-window elsewhere. Simply",
               "clicking it has no effect when it is the only sub-window in its main window.");
    return;
  }
  Qiang *old = v->qiang;
  Qiang *q = QiangNew();
  if (q == nullptr) {
    SorryNoMemory(3203);
    return;
  }
  RemoveFromQiang(v);
  v->qiang = q;
  v->row = RowZero();
  VInsert(v);
  QiangSetVCurrent(q, v);
  QiangSetCurrent(q);
  UpdateQiangOSWinTitle(q);
  UpdateQiangOSWinTitle(old);
  OSWinBringToFront(QiangOSWin(q));
  InvalidateQiang(QiangDisco(q));
}

Qiang *
VVMoveAllIntoNewQiang(Qiang *from)
{
  if (from == nullptr || !QiangExists(from) || QiangVFirst(from) == nullptr) return nullptr;
  Vindo *current = QiangVCurrentMaybeNULL(from);
  Qiang *q = QiangNew();
  if (q == nullptr) {
    SorryNoMemory(3204);
    return nullptr;
  }
  /* the last one first: the others keep their rows (the first one's
  ** successor would be moved to row zero), and the last one out closes from */
  while (QiangExists(from) && QiangVFirst(from)) {
    Vindo *v = VVLastLocal(from);
    MVRow row = v->row;
    RemoveFromQiang(v);
    v->qiang = q;
    v->row = row;
    VInsert(v);
  }
  QiangVFirst(q)->row = RowZero();
  QiangSetVCurrent(q, current && current->qiang == q ? current : QiangVFirst(q));
  QiangSetCurrent(q);
  VDebugNextPrev(q);
  UpdateQiangOSWinTitle(q);
  RaiseBottomWindowIfMust(QiangDisco(q));
  OSWinBringToFront(QiangOSWin(q));
  InvalidateQiang(QiangDisco(q));
  return q;
}
