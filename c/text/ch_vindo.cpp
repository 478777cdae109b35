/*
** ch_vindo.cpp: the sub-window record's plain reads, the walks over the
** sub-windows of every main window, the current one, a sub-window's rows in
** its main window's grid, and the back and forward histories (ch_vindo.h).
** None of them moves a titlebar or paints: the shell does that
** (shell/ch_vis), and repaints a sub-window whose document announces a
** change (WjAnnounceChange).
**
** The back and forward stacks remember where link navigation came from
** (document position of the top row and the selection), at most 50 each.
*/
#include "text/ch_vindo.h"

#include "base/ch_err.h"
#include "draw/ch_disco.h"
#include "text/ch_la.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

#include <cstring>

#define VCHECK(v) MV_CHECK_READY((v), "ch_vindo")

Wenjian *VVWenjian(Vindo *v) { return v && VCHECK(v) ? v->w : nullptr; }
Qiang *VVQiang(Vindo *v) { return v && VCHECK(v) ? v->qiang : nullptr; }
Vindo *VVPreviousLocal(Vindo *v) { return v && VCHECK(v) ? v->prev : nullptr; }
Vindo *VVNextLocal(Vindo *v) { return v && VCHECK(v) ? v->next : nullptr; }
MVRow VVTitlebarRow(Vindo *v) { return v && VCHECK(v) ? v->row : 0; }
MVRow VVTopRow(Vindo *v) { return v && VCHECK(v) ? v->row + 1 : 0; }

/* ---- Rows ------------------------------------------------------------------ */

Disco *VVDisco(Vindo *v) { return v && VCHECK(v) ? QiangDisco(v->qiang) : nullptr; }

MVRow
VVBottomRow(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return 0;
  if (v->next) return v->next->row - 1;
  return MaxTitlebarRow(QiangDisco(v->qiang));
}

MVRow
VVCountRows(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return 0;
  MVRow n = VVBottomRow(v) - v->row;
  return n > 0 ? n : 0;
}

MVRow
VVGetRows(Vindo *v, MVRow *top, MVRow *bottom)
{
  if (v == nullptr) {
    SorryGenericError("VVGetRows NULL");
    return 0;
  }
  if (top) *top = VVTopRow(v);
  if (bottom) *bottom = VVBottomRow(v);
  return VVCountRows(v);
}

Vindo *
VVRowOwner(Disco *D, MVRow row)
{
  if (D == nullptr || row == ROW_ANY || row == ROW_NO_ROOM) return nullptr;
  if (row > MaxTitlebarRow(D)) return nullptr;
  Vindo *owner = nullptr;
  for (Vindo *v = QiangVFirst(DiscoQiang(D)); v; v = v->next)
    if (v->row <= row) owner = v;
  return owner;
}

/* ---- Lists and the current sub-window -------------------------------------- */

int
VVCount(Qiang *q)
{
  int n = 0;
  for (Vindo *v = q ? QiangVFirst(q) : nullptr; v; v = v->next) n++;
  return n;
}

Vindo *
VVLastLocal(Qiang *q)
{
  Vindo *v = q ? QiangVFirst(q) : nullptr;
  while (v && v->next) v = v->next;
  return v;
}

Vindo *
VVFirstGlobal(void)
{
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q))
    if (QiangVFirst(q)) return QiangVFirst(q);
  return nullptr;
}

Vindo *
VVNextGlobal(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return nullptr;
  if (v->next) return v->next;
  for (Qiang *q = QiangNext(v->qiang); q; q = QiangNext(q))
    if (QiangVFirst(q)) return QiangVFirst(q);
  return nullptr;
}

MVBool
VVExists(Vindo *x)
{
  if (x == nullptr) return 0;
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
    if (v == x) return 1;
  return 0;
}

int
DoAllWenjian(WenjianVisitFn fn, void *arg, MVBool stopValue)
{
  for (Vindo *v = VVFirstGlobal(), *next; v; v = next) {
    next = VVNextGlobal(v);
    if (fn(v->w, arg) == stopValue) return 0;
  }
  return 1;
}

Vindo *
VVCurrent(void)
{
  Qiang *q = QiangCurrent();
  return q ? QiangVCurrentMaybeNULL(q) : nullptr;
}

/* ---- History --------------------------------------------------------------- */

MVStatus
PushVindoHistory(VindoHistoryStack *s, VindoHistory *h)
{
  if (s == nullptr || h == nullptr || h->topRowPos == -1 || h->startPos == -1 || h->endPos == -1)
    return MV_ERR_PARAM;
  if (s->head && s->head->topRowPos == h->topRowPos) return MV_ERR_DUPLICATE;
  h->next = s->head;
  s->head = h;
  if (s->count < VINDO_HISTORY_MAX) {
    s->count++;
    return MV_OK;
  }
  /* drop the oldest */
  VindoHistory *e = s->head;
  while (e->next && e->next->next) e = e->next;
  MirvakFree(e->next);
  e->next = nullptr;
  return MV_OK;
}

static VindoHistory *
PopVindoHistory(VindoHistoryStack *s)
{
  VindoHistory *h = s->head;
  if (h == nullptr) return nullptr;
  s->head = h->next;
  s->count--;
  h->next = nullptr;
  return h;
}

void
ClearVindoHistoryStack(VindoHistoryStack *s)
{
  if (s == nullptr) return;
  while (s->head) MirvakFree(PopVindoHistory(s));
  s->count = 0;
}

void
VVRememberBackPos(Vindo *v)
{
  if (v == nullptr || !VCHECK(v)) return;
  VindoHistory *h = (VindoHistory *)MirvakAlloc(sizeof *h);
  if (h == nullptr) {
    SorryNoMemory(3220);
  } else {
    memset(h, 0, sizeof *h);
    h->topRowPos = LAGet(v->w, 0);
    WjGetHighlightRange(v->w, &h->startPos, &h->endPos);
    if (PushVindoHistory(&v->history, h) != MV_OK) MirvakFree(h);
  }
  ClearVindoHistoryStack(&v->future);
}

/* Pops the head of from and pushes it on to; the entry, or null when from
** was empty or the push was refused (the entry is then freed). */
static VindoHistory *
MoveEntry(VindoHistoryStack *from, VindoHistoryStack *to)
{
  VindoHistory *h = PopVindoHistory(from);
  if (h == nullptr) return nullptr;
  if (PushVindoHistory(to, h) != MV_OK) {
    MirvakFree(h);
    return nullptr;
  }
  return h;
}

void
VVGoToRememberedPos(Vindo *v, int key)
{
  if (v == nullptr || !VCHECK(v) || (key != KEY_GO_BACK && key != KEY_GO_FORWARD)) return;
  VindoHistoryStack *from = key == KEY_GO_BACK ? &v->history : &v->future;
  VindoHistoryStack *to = key == KEY_GO_BACK ? &v->future : &v->history;
  if (from->head == nullptr) return;
  VindoHistory *h = MoveEntry(from, to);
  if (h == nullptr) return;
  if (h->topRowPos == LAGet(v->w, 0)) {
    if (from->head == nullptr) return;
    h = MoveEntry(from, to);
    if (h == nullptr) return;
  }
  /* the document may have shrunk since: positions past its end go to it */
  WjPos n = WjNBytes(v->w);
  LAGoRow(v->w, WjLegalizeUTF8Position(v->w, h->topRowPos < n ? h->topRowPos : n), 0);
  WjSetHighlightRangeAndLegalizeUTF8(v->w, h->startPos < n ? h->startPos : n, h->endPos < n ? h->endPos : n);
  WjAnnounceChange(v->w, WJ_CHANGED_ROWS);
}
