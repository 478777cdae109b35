/*
** ch_vindo.h: the sub-window record (Vindo), its plain reads, the walks over
** every sub-window, the current one and the back and forward histories.
**
** The shell makes, places, moves and closes sub-windows (shell/ch_vis.h).
** The record itself, the reads that only look at its fields and its main
** window's (text/ch_qiang.h), and the histories sit here, below the shell,
** so that the documents and the editing code can ask a sub-window for its
** document, its main window and its rows, and walk the sub-windows, without
** a call up to the shell. Each read gives null or 0 for a null or dead
** record.
*/
#ifndef CH_VINDO_H
#define CH_VINDO_H

#include "mirvak.h"

#define ROW_NO_ROOM (-2)       /* no row free for a titlebar */
#define ROW_ANY (-3)           /* asks for a new sub-window's usual place */
#define VINDO_HISTORY_MAX 50   /* entries of a back or forward stack */
#define KEY_GO_BACK 910
#define KEY_GO_FORWARD 911

typedef struct VindoHistory {
  struct VindoHistory *next;
  WjPos topRowPos;            /* document position of the top display row */
  WjPos startPos, endPos;     /* the selection */
} VindoHistory;

typedef struct VindoHistoryStack {
  VindoHistory *head;         /* newest entry, or null */
  u32 count;                  /* at most VINDO_HISTORY_MAX */
} VindoHistoryStack;

struct Vindo {
  Vindo *next;                /* next sub-window of the same main window (larger row) */
  Vindo *prev;
  Wenjian *w;                 /* the document shown, owned; it points back here */
  Qiang *qiang;               /* the main window */
  MVRow row;                  /* titlebar row */
  VindoHistoryStack history;  /* back stack */
  VindoHistoryStack future;   /* forward stack */
  MVStructReady ready;
};

Wenjian *VVWenjian(Vindo *v);
Qiang *VVQiang(Vindo *v);
Vindo *VVPreviousLocal(Vindo *v);
Vindo *VVNextLocal(Vindo *v);
MVRow VVTitlebarRow(Vindo *v);
MVRow VVTopRow(Vindo *v); /* the first row of text, below the titlebar */

/* Rows in the main window's grid: the last row of the sub-window (the row
** before the next titlebar, or the last a titlebar may take), the count of
** text rows, and both ends at once (a null end is not written). VVRowOwner
** is the sub-window whose titlebar or text takes a row, or null. */
Disco *VVDisco(Vindo *v);
MVRow VVBottomRow(Vindo *v);
MVRow VVCountRows(Vindo *v);
MVRow VVGetRows(Vindo *v, MVRow *top, MVRow *bottom);
Vindo *VVRowOwner(Disco *D, MVRow row);

/* Lists: a main window's, then every main window's in list order. */
int VVCount(Qiang *q);
Vindo *VVLastLocal(Qiang *q);
Vindo *VVFirstGlobal(void);
Vindo *VVNextGlobal(Vindo *v);
MVBool VVExists(Vindo *v);
typedef MVBool (*WenjianVisitFn)(Wenjian *w, void *arg);
/* 0 as soon as fn answers stopValue, else 1. */
int DoAllWenjian(WenjianVisitFn fn, void *arg, MVBool stopValue);
/* The current main window's current sub-window, or null. Making one
** current is the shell's (VVSetCurrent). */
Vindo *VVCurrent(void);

/* Histories: where link navigation came from. VVRememberBackPos pushes the
** top row and the selection on the back stack and empties the forward one;
** VVGoToRememberedPos (KEY_GO_BACK or KEY_GO_FORWARD) goes to an entry and
** announces the document's rows changed. */
void VVRememberBackPos(Vindo *v);
void VVGoToRememberedPos(Vindo *v, int key);
MVStatus PushVindoHistory(VindoHistoryStack *s, VindoHistory *h);
void ClearVindoHistoryStack(VindoHistoryStack *s);

#endif /* CH_VINDO_H */
