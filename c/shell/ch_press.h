/*
** ch_press.h: a press in document text tracked until its release (the
** selection it makes), and the grab tool.
*/
#ifndef CH_PRESS_H
#define CH_PRESS_H

#include "mirvak.h"

/* What a release with a selecting tool does with the selection (the tool
** given); also called for an I-beam click on a button, as a hand-tool click. */
typedef void (*PressFinishFn)(MirvakEvent *e, int tool);
/* Starts a selection at a press and tracks the mouse until its release;
** finish null: a release leaves the selection as it is. */
void PointSelectWaitMouseUp(MirvakEvent *e, Disco *D, Vindo *v, MVXY x, MVXY y, int tool, PressFinishFn finish);
/* The grab tool: drags across the atoms of one row; the release types them. */
void GrabWithMouse(MirvakEvent *e, Disco *D, MVXY x, MVXY y);

#endif /* CH_PRESS_H */
