/*
** ch_press.h: a press in document text tracked until its release (the
** selection it makes), and the grab tool.
*/
#ifndef CH_PRESS_H
#define CH_PRESS_H

#include "mirvak.h"

/* Starts a selection at a press and tracks the mouse until its release. */
void PointSelectWaitMouseUp(MirvakEvent *e, Disco *D, Vindo *v, MVXY x, MVXY y, int tool);
/* The grab tool: drags across the atoms of one row; the release types them. */
void GrabWithMouse(MirvakEvent *e, Disco *D, MVXY x, MVXY y);

#endif /* CH_PRESS_H */
