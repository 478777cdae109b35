/*
** ch_zzplace.cpp: where the stroking box and the handwriting window are
** kept in the options. Each remembers its client rectangle on the screen
** ("strokeXYWH", "brushXYWH" as "%ld %ld %ld %ld"); a rectangle read back is
** taken only when it fits the screen (ScreenFitsXYWH), and a window made
** at a remembered place is moved so that its client area lands there.
*/
#include "zdl/ch_zz.h"

#include "base/ch_cfg.h"
#include "draw/ch_disco.h"

#include <cstdio>
#include <cstring>

void
ZdlPlaceSet(ZdlWindowPlace *p, MVXY x, MVXY y, MVXY w, MVXY h)
{
  long xywh[4] = {x, y, w, h};
  if (ScreenFitsXYWH(xywh)) std::memcpy(p->xywh, xywh, sizeof xywh);
}

MVStatus
ZdlPlaceGet(const ZdlWindowPlace *p, PlatWindow *win, MVRect *r)
{
  MVRect live;
  if (win && plat_window_exists(win) && plat_window_get_client_rect(win, &live) == MV_OK) {
    *r = live;
    return MV_OK;
  }
  if (p->xywh[2] < 1) return MV_NOT_OK;
  *r = {(MVXY)p->xywh[0], (MVXY)p->xywh[1], (MVXY)p->xywh[2], (MVXY)p->xywh[3]};
  return MV_OK;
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

void
ZdlPlaceClientAt(PlatWindow *win, MVXY x, MVXY y)
{
  MVRect client, frame;
  if (plat_window_get_client_rect(win, &client) != MV_OK || plat_window_get_frame_rect(win, &frame) != MV_OK) return;
  if (client.x == x && client.y == y) return;
  plat_window_move(win, x - (client.x - frame.x), y - (client.y - frame.y), client.w, client.h, 0);
}
