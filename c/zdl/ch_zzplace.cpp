/*
** ch_zzplace.cpp: where the stroking box and the handwriting window are
** kept in the options. Each remembers its window's own placement
** ("strokeXYWH", "brushXYWH" as "%ld %ld %ld %ld"): the position at which
** the window system puts the window and its client size, without any frame
** a window manager adds (plat_window_get_placement). Put back with
** plat_window_set_placement, it gives the very window that was kept,
** whatever the frame, which is not known before the window is shown: a
** client rectangle kept instead gained the frame's extents at every start.
** Without a window manager the placement is the client rectangle. A
** rectangle read back is taken only when it fits the screen
** (ScreenFitsXYWH). A window is asked for its placement only while it is
** shown; each module keeps the placement when it hides or destroys its
** window (ZdlPlaceKeep). Also the plumbing both windows share: turning
** their mouse and key messages into events for the window's handler.
*/
#include "zdl/ch_zz.h"

#include "base/ch_cfg.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_mainwin.h"
#include "text/ch_track.h"

#include <cstdio>
#include <cstring>

void
ZdlPlaceSet(ZdlWindowPlace *p, MVXY x, MVXY y, MVXY w, MVXY h)
{
  long xywh[4] = {x, y, w, h};
  if (ScreenFitsXYWH(xywh)) std::memcpy(p->xywh, xywh, sizeof xywh);
}

/* Whether win is a live window shown in its normal state (not minimised or
** maximised, when its placement is not where it stands on its own). */
static MVBool
Shown(PlatWindow *win)
{
  return win && plat_window_exists(win) && plat_window_show_state(win) == PLAT_SHOW_NORMAL;
}

MVStatus
ZdlPlaceGet(const ZdlWindowPlace *p, PlatWindow *win, MVRect *r)
{
  MVRect live;
  if (Shown(win) && plat_window_get_placement(win, &live) == MV_OK && live.w > 0 && live.h > 0) {
    *r = live;
    return MV_OK;
  }
  if (p->xywh[2] < 1) return MV_NOT_OK;
  *r = {(MVXY)p->xywh[0], (MVXY)p->xywh[1], (MVXY)p->xywh[2], (MVXY)p->xywh[3]};
  return MV_OK;
}

void
ZdlPlaceKeep(ZdlWindowPlace *p, PlatWindow *win)
{
  MVRect live;
  if (!Shown(win)) return;
  if (plat_window_get_placement(win, &live) != MV_OK || live.w < 1 || live.h < 1) return;
  p->xywh[0] = live.x, p->xywh[1] = live.y, p->xywh[2] = live.w, p->xywh[3] = live.h;
}

void
ZdlPlaceRead(ZdlWindowPlace *p, const char *value)
{
  long v[4];
  if (std::sscanf(value, "%ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3]) == 4)
    ZdlPlaceSet(p, (MVXY)v[0], (MVXY)v[1], (MVXY)v[2], (MVXY)v[3]);
}

void
ZdlPlaceWrite(const ZdlWindowPlace *p, PlatWindow *win, CfgStorage *cs, const char *key)
{
  MVRect r;
  if (ZdlPlaceGet(p, win, &r) != MV_OK) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld %ld %ld %ld", (long)r.x, (long)r.y, (long)r.w, (long)r.h);
  CfgPrint(cs, key, buf);
}

/* ---- The two windows' OS windows and input ----------------------------- */

MVBool
ZdlWindowInput(PlatWindow *win, PlatMsg *msg, ZdlEventFn handler, MVKey *unusedKey)
{
  MirvakEvent e;
  MVKey key = 0;
  *unusedKey = 0;
  switch (msg->kind) {
  case PM_MOUSEMOVE:
    if (TranslateWindowsMessageIntoMirvakEvent(&e, msg) != MV_OK) return 1;
    if (e.what == MV_EV_MOUSE_DRAGGED) MirvakUpdateWaitingMouse(&e); /* a drag belongs to the tracking */
    else handler(&e);
    return 1;
  case PM_LBUTTONUP: /* only the tracking waits for a release */
    TranslateWindowsMessageIntoMirvakEvent(&e, msg);
    e.what = MV_EV_MOUSE_UP;
    e.shift = (msg->mods & PLAT_MOD_SHIFT) != 0;
    MirvakUpdateWaitingMouse(&e);
    return 1;
  case PM_CAPTURELOST:
    if (MirvakIsWaitingForMouseUp()) MirvakMouseCaptureLost();
    return 1;
  case PM_LBUTTONDOWN:
  case PM_LBUTTONDBLCLK:
    if (TranslateWindowsMessageIntoMirvakEvent(&e, msg) != MV_OK) return 1;
    e.what = MV_EV_MOUSE_DOWN;
    handler(&e);
    return 1;
  case PM_KEYDOWN: key = TranslateWindowsKey(msg->key, msg->mods); break;
  case PM_CHAR: /* control characters were taken on their key-down */
    if (msg->key >= 32 && msg->key != 127 && msg->key < 0x110000 && !(msg->mods & PLAT_MOD_CTRL)) key = msg->key;
    break;
  default: return 0;
  }
  if (key == 0) return 1;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_KEY_PRESSED;
  e.key = key;
  e.osWin = win;
  e.shift = (msg->mods & PLAT_MOD_SHIFT) != 0;
  e.ctrl = (msg->mods & PLAT_MOD_CTRL) != 0;
  if (handler(&e) != MV_OK) *unusedKey = key;
  return 1;
}
