/*
** ch_vis.h: sub-windows (Vindo) and the row grid of a main window: their
** creation, closing with the save question, making one current, and the
** arrangement of titlebars (moving, maximising, dragging, dropping,
** separating into a new main window). The record, its lists and histories
** are text's (text/ch_vindo.h).
*/
#ifndef CH_VIS_H
#define CH_VIS_H

#include "mirvak.h"
#include "plat.h"
#include "draw/ch_disco.h" /* the row grid */
#include "text/ch_la.h"    /* DiscoTextLeftXMaybeHang */
#include "text/ch_vindo.h" /* the record, its rows, lists and histories */

#define SIZE_BIGGER (-1)  /* size commands: one size up, */
#define SIZE_SMALLER (-2) /* one size down */

/* ---- Rows ---------------------------------------------------------------- */
/* RowY, YRow and the size indexes are the drawing context's (draw/ch_disco.h);
** where a row's text starts is the line array's (text/ch_la.h). */
MVRow RowZero(void);          /* -1 while the top row is hidden, else 0 */
int GetRowHeightIndex(Disco *D);
void SetRowHeightIndex(Disco *D, int index);
int RowHeightMaxIndex(Disco *D);

/* ---- Access ----------------------------------------------------------------- */
/* A sub-window's rows, its main window's drawing context, the lists, the
** current sub-window and the histories are the record's (text/ch_vindo.h). */
MVStatus VVRect(Vindo *v, MVRect *r);

/* ---- Repaint requests ------------------------------------------------------- */
void InvalidateQiang(Disco *D);  /* the main window's whole content area */
void InvalidateVindo(Wenjian *w); /* the sub-window showing w; none: nothing */
/* Watches the documents' changes (WjWatchChanges) and repaints from them. */
void VVDocumentChanged(Wenjian *w, u32 changes);

/* ---- Current ------------------------------------------------------------------ */
void VVSetCurrent(Vindo *v);
void VVSetCurrentAndRestoreIfMinimized(Vindo *v);
MVStatus VVSwitchUp(void);
MVStatus VVSwitchDown(void);
void VVSwap(void);

/* ---- Creation and removal ------------------------------------------------------ */
/* A new sub-window of the current main window at row (ROW_ANY: its usual
** place, splitting the largest one), or of a new main window when the
** option asks for separate windows or no sub-window has a row to give it
** (none has more than one content row); null when none could be made. */
Vindo *VVNew(MVRow row);
void VInsert(Vindo *v);
void RemoveFromQiang(Vindo *v);
void VVDelete(Vindo *v, MVBool show);
void VVCloseNoSave(Vindo *v, MVBool show, MVBool mayCloseQiang);
MVStatus VVClose(Vindo *v, MVBool show, MVBool mayCloseQiang);
void VVCloseAllNoSave(Qiang *q);
MVStatus VVSaveAndCloseAll(Qiang *q);
MVStatus VVSaveAllNoClose(Qiang *q);
/* The save question: MV_OK to go on closing, MV_ERR_CANCELED to stop, or the
** save's own failure. */
MVStatus VSave(Vindo *v);
void VDebugNextPrev(Qiang *q);
/* Opens a document of the data folder (the help folder first, then the
** folder itself) read-only in a new current sub-window at row zero, titled
** with its name; null when it cannot be read (nothing is opened). */
Wenjian *VVOpenDataDocumentReadOnly(const char *name);

/* ---- Arrangement ---------------------------------------------------------------- */
MVRow UpTitle(Vindo *v, MVBool recursing);   /* -2 when it cannot move */
MVRow DownTitle(Vindo *v, MVBool recursing);
MVStatus MoveTitlebarUp(Vindo *v);
MVStatus MoveTitlebarDown(Vindo *v);          /* never moves the first titlebar off row zero */
MVStatus MoveTitlebarDownEvenTopRow(Vindo *v);
MVStatus MaximizeSubWindow(Vindo *v);
MVStatus EnlargeWindowWithThisTitle(const char *title);
void VVEnlargeNewWindow(Vindo *v);
MVRow AdjustRowForNewVindo(Qiang *q, MVRow row);
MVStatus MakeWinBigEnough(void);
MVStatus RaiseBottomWindowIfMust(Disco *D);
void DragTitlebar(MirvakEvent *e, Vindo *v);
MVStatus VVMoveInSameQiang(Vindo *v, MVXY y);
MVStatus VVMoveToOtherQiang(Vindo *v, Qiang *q, MVXY y);
MVRow MoveTargetToAllowInsertion(Vindo *target, Disco *D, MVXY y);
void ReleaseSeparateboxGlobally(Vindo *v, MirvakEvent *e);
void VVSeparateIntoNewQiang(Vindo *v);
/* Moves every sub-window of from, in its order and with its current one
** current, into a new main window, which becomes current; from, left
** empty, is closed. The new main window, or null (from unchanged). */
Qiang *VVMoveAllIntoNewQiang(Qiang *from);

#endif /* CH_VIS_H */
