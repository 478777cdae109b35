/*
** ch_sbar.h: the vertical scrollbar each sub-window draws at the right edge
** of its rows: arrows (apart, together at the bottom, or none), a track and
** a thumb placed from line numbers, byte positions or the window usage.
*/
#ifndef CH_SBAR_H
#define CH_SBAR_H

#include "mirvak.h"

/* One width for every scrollbar: GTK's overlay scrollbars have none of their
** own, so the program fixes it. */
#define SCROLLBAR_WIDTH 17
#define SHORT_DOC_BYTES 14999 /* up to this the thumb comes from line numbers */

typedef struct ScrollbarPos {
  Disco *D;
  Wenjian *w;
  Vindo *v;
  MVXY left;                /* x of the bar */
  MVXY top, bottom;         /* y of the first content row; y below the last */
  MVXY thumbPosition, thumbHeight;
  MVXY backTop, backHeight; /* the track between the arrows */
  MVXY arrowHeight;
  MVXY width;
  MVRow nrows;
  MVBool hasThumb, allThumb, variableHeightThumb, arrowless, arrowsTogether, hasUp, use3d;
} ScrollbarPos;

MVXY ScrollbarWidth(void);
void GatherScrollbarInfo(Vindo *v, ScrollbarPos *sp);
void ShowScrollbar(Vindo *v);
void MouseWindowScroll(Vindo *v, MirvakEvent *e);
void WheelMouseUpDown(Vindo *v, int rows);
MVBool ScrollbarArrowsTogether(MVBoolOp op);

#endif /* CH_SBAR_H */
