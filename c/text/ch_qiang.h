/*
** ch_qiang.h: main windows. A Qiang is one top-level OS window of the
** program with its drawing context, its row-sorted list of sub-windows and
** the settings of its look-up pane and toolbar. The module keeps the list of
** main windows, the current one and the hidden spare; the shell makes their
** OS windows (QiangNew, shell/ch_mainwin.h) and lays them out.
*/
#ifndef CH_QIANG_H
#define CH_QIANG_H

#include "mirvak.h"
#include "plat.h"

#define TOOLBAR_LEFT 0
#define TOOLBAR_RIGHT 1
#define TOOLBAR_TOP 2


/* Making, in steps around the OS window the shell makes (QiangNew):
** QiangMake gives a record in no list (the first main window's pane and
** toolbar settings when none is current), null when memory is short, with
** nothing reported; QiangAdopt gives it its drawing context, which it owns
** and which points back to it; QiangList appends it and makes it current,
** with the pane and toolbar settings of the main window current before;
** QiangDiscard frees a record never listed, with its drawing context.
** QiangTakeSpare lists the spare again, alone and current (maximised again
** when it was hidden maximised), or gives null when there is none. */
Qiang *QiangMake(void);
void QiangAdopt(Qiang *q, Disco *D);
void QiangList(Qiang *q);
void QiangDiscard(Qiang *q);
Qiang *QiangTakeSpare(void);
/* QiangClose leaves a window with sub-windows alone; the last window closed
** becomes the hidden spare. */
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
void QiangRestoreIfMinimized(Qiang *q);           /* shows a minimised main window again */
/* Records in the options whether q's window is maximised, which the next
** start follows. A hidden window (the spare, or none) records nothing: the
** state is taken while the window is still shown, before a quit closes the
** sub-windows and with them the last main window. */
void QiangRememberMaximized(Qiang *q);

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

/* The last row a titlebar may take in a main window's grid: above the
** look-up pane when it shows; 0 when there is no room. */
MVRow MaxTitlebarRow(Disco *D);

/* Tests, once the list is empty: frees the spare; no main window is current. */
void QiangFreeSpare(void);

#endif /* CH_QIANG_H */
