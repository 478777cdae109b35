/*
** ch_qiang.h: main windows. A Qiang is one top-level OS window of the
** program with its drawing context, its row-sorted list of sub-windows and
** the settings of its look-up pane and toolbar. The module keeps the list of
** main windows, the current one and the hidden spare.
*/
#ifndef CH_QIANG_H
#define CH_QIANG_H

#include "mirvak.h"
#include "plat.h"

#define TOOLBAR_LEFT 0
#define TOOLBAR_RIGHT 1
#define TOOLBAR_TOP 2


/* Making and closing. QiangNew re-shows the spare when there is one; null
** on failure (after a report). QiangClose leaves a window with sub-windows
** alone; the last window closed becomes the hidden spare. */
Qiang *QiangNew(void);
void QiangClose(Qiang *q);

/* The list, in creation order (the spare not in it). */
int QiangCount(void);
MVBool QiangExists(Qiang *q);
Qiang *QiangFirst(void);
Qiang *QiangNext(Qiang *q);                       /* null after the last, and for null */
Qiang *QiangCurrent(void);
void QiangSetCurrent(Qiang *q);                   /* a main window of the list; the spare is refused */
Qiang *QiangHidden(void);
Qiang *QiangCurrentOrHidden(void);                /* the current, else the spare */
Qiang *GetQiangFromOSWin(PlatWindow *osWin);
MVBool OSWinIsQiang(PlatWindow *osWin);
Disco *GetDiscoFromOSWinOrDefault(PlatWindow *osWin);
PlatWindow *GetMirvakWindow(void);                /* current main window's OS window, else the spare's */

/* Fields; each checks the record. */
Disco *QiangDisco(Qiang *q);
PlatWindow *QiangOSWin(Qiang *q);
Vindo *QiangVFirst(Qiang *q);
void QiangSetVFirst(Qiang *q, Vindo *v);
Vindo *QiangVCurrent(Qiang *q);                   /* reports a missing current beside a first */
Vindo *QiangVCurrentMaybeNULL(Qiang *q);
void QiangSetVCurrent(Qiang *q, Vindo *v);        /* also the first when there was none */
MVBool QiangInstantLookupIsOn(Qiang *q, MVBoolOp op);
/* Whether any main window shows its instant look-up pane. */
MVBool InstantLookupIsOn(void);
/* The drawing context of the current main window, or null when there is none. */
Disco *DefaultDisco(void);
Disco *DefaultDiscoOrNULL(void);
MVBool QiangToolbarIsVisible(Qiang *q, MVBoolOp op);
MVBool QiangIsActiveOSWin(Qiang *q, MVBoolOp op);
MVRect *QiangInstantLookupRect(Qiang *q);
MVRect *QiangToolbarRect(Qiang *q);
MVRow QiangInstantLookupRowCount(Qiang *q);       /* 1 for a null or invalid record */
void QiangSetInstantLookupRowCount(Qiang *q, MVRow n);
int QiangToolbarSide(Qiang *q);
void QiangSetToolbarSide(Qiang *q, int side);     /* 0 to 2; anything else is refused */
MVXY QiangToolbarX(Qiang *q);
void QiangSetToolbarX(Qiang *q, MVXY x);
MVXY QiangToolbarY(Qiang *q);
void QiangSetToolbarY(Qiang *q, MVXY y);
/* The flag's value, then sets it: placement changes made while creating the
** window are not remembered as the user's. */
MVBool QiangResizedBefore(Qiang *q);
MVBool QiangMovedBefore(Qiang *q);

/* Tests: closes and frees every main window and the spare. */
void QiangResetForTests(void);

#endif /* CH_QIANG_H */
