#include "text/ch_oswin.h"
/*
** ch_oswin.cpp: the small calls on OS windows (see ch_oswin.h); a null
** window is answered plainly (nothing done, a zero size, hidden).
*/

void
SetOSWinTitle(PlatWindow *win, const char *utf8Title)
{
  if (win) plat_window_set_title(win, utf8Title ? utf8Title : "");
}

u32
OSWinCategory(PlatWindow *win)
{
  return win ? plat_window_category(win) : 0;
}

void
OSWinSetCategory(PlatWindow *win, u32 category)
{
  if (win) plat_window_set_category(win, category);
}

PlatWindow *
OSWinCreate(const char *title, MVXY x, MVXY y, MVXY w, MVXY h, PlatWindow *owner, u32 flags, PlatWndProc proc,
            u32 category)
{
  PlatWindowSpec spec = {};
  spec.title = title;
  spec.x = x;
  spec.y = y;
  spec.w = w;
  spec.h = h;
  spec.owner = owner;
  spec.flags = flags;
  spec.proc = proc;
  PlatWindow *win = plat_window_create(&spec);
  if (win && category) OSWinSetCategory(win, category);
  return win;
}

void
WindowWidthHeightMinusClient(PlatWindow *win, MVXY *w, MVXY *h)
{
  MVRect frame = {}, client = {};
  if (win == nullptr || plat_window_get_frame_rect(win, &frame) != MV_OK ||
      plat_window_get_client_rect(win, &client) != MV_OK)
    frame = client = MVRect{};
  if (w) *w = frame.w - client.w;
  if (h) *h = frame.h - client.h;
}

MVStatus
OSWinGetContentRect(PlatWindow *win, MVRect *r)
{
  if (win == nullptr) return MV_NOT_OK;
  return plat_window_get_client_rect(win, r) == MV_OK ? MV_OK : MV_NOT_OK;
}

MVStatus
OSWinGetXYWH(PlatWindow *win, int32_t xywh[4])
{
  MVRect r;
  if (OSWinGetContentRect(win, &r) != MV_OK) return MV_NOT_OK;
  xywh[0] = r.x, xywh[1] = r.y, xywh[2] = r.w, xywh[3] = r.h;
  return MV_OK;
}

MVXY
OSWinWidth(PlatWindow *win)
{
  MVRect r;
  return OSWinGetContentRect(win, &r) == MV_OK ? r.w : 0;
}

MVXY
OSWinHeight(PlatWindow *win)
{
  MVRect r;
  if (GetOSWinShowState(win) == PLAT_SHOW_MINIMIZED) return 0;
  return OSWinGetContentRect(win, &r) == MV_OK ? r.h : 0;
}

int
GetOSWinShowState(PlatWindow *win)
{
  return win ? plat_window_show_state(win) : PLAT_SHOW_HIDE;
}

void
OSWinBringToFront(PlatWindow *win)
{
  if (win == nullptr) return;
  if (GetOSWinShowState(win) != PLAT_SHOW_MAXIMIZED) plat_window_show(win, PLAT_SHOW_NORMAL);
  plat_window_activate(win);
}

void
OSWinInvalidateContentRect(PlatWindow *win)
{
  if (win) plat_window_invalidate(win, nullptr);
}

void
OSWinInvalidateRect(PlatWindow *win, const MVRect *r)
{
  if (win && r) plat_window_invalidate(win, r);
}
