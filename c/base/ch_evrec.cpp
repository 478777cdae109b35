/*
** ch_evrec.cpp: the input event record's accessors (ch_evrec.h). Each
** checks the record's ready mark; a getter then gives 0.
*/
#include "base/ch_evrec.h"

#include "base/ch_err.h"

#include <cstring>

MirvakEvent *
InitializeMirvakEvent(MirvakEvent *e)
{
  memset(e, 0, sizeof *e);
  e->ready = MV_READY;
  return e;
}

#define EV_OK(e) MV_CHECK_READY(e, "ch_event")

WEWhat WEGetWhat(const MirvakEvent *e) { return EV_OK(e) ? e->what : 0; }
void WESetWhat(MirvakEvent *e, WEWhat what) { if (EV_OK(e)) e->what = what; }
MVKey WEGetKey(const MirvakEvent *e) { return EV_OK(e) ? e->key : 0; }
void WESetKey(MirvakEvent *e, MVKey key) { if (EV_OK(e)) e->key = key; }
MVBool WEGetShift(const MirvakEvent *e) { return e == nullptr ? 0 : EV_OK(e) ? e->shift : 0; }
void WESetShift(MirvakEvent *e, MVBool shift) { if (EV_OK(e)) e->shift = shift; }
MVBool WEGetCtrl(const MirvakEvent *e) { return e == nullptr ? 0 : EV_OK(e) ? e->ctrl : 0; }
void WESetCtrl(MirvakEvent *e, MVBool ctrl) { if (EV_OK(e)) e->ctrl = ctrl; }
int32_t WEGetClickCount(const MirvakEvent *e) { return e == nullptr ? 0 : EV_OK(e) ? e->clickCount : 0; }
void WESetClickCount(MirvakEvent *e, int32_t n) { if (EV_OK(e)) e->clickCount = n; }
MVMenuCommand WEGetPullCommand(const MirvakEvent *e) { return EV_OK(e) ? e->pullCommand : 0; }
void WESetPullCommand(MirvakEvent *e, MVMenuCommand c) { if (EV_OK(e)) e->pullCommand = c; }
PlatWindow *WEGetOSWin(const MirvakEvent *e) { return EV_OK(e) ? e->osWin : nullptr; }
void WESetOSWin(MirvakEvent *e, PlatWindow *w) { if (EV_OK(e)) e->osWin = w; }
MVBool KeyIsFromGrabberEtc(const MirvakEvent *e) { return EV_OK(e) ? e->fromGrabEtc : 0; }

void
WESetXY(MirvakEvent *e, MVXY x, MVXY y)
{
  if (!EV_OK(e)) return;
  e->x = x;
  e->y = y;
}

void
WEGetXY(const MirvakEvent *e, MVXY *x, MVXY *y)
{
  *x = *y = 0;
  if (!EV_OK(e)) return;
  if (e->what == MV_EV_TIMER) SorryGenericWarning("WEGetXY called for MV_EV_TIMER");
  *x = e->x;
  *y = e->y;
}
