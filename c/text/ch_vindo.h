/*
** ch_vindo.h: the sub-window record (Vindo) and its plain reads.
**
** The shell makes, places, moves and closes sub-windows (shell/ch_vis.h).
** The record itself and the reads that only look at its fields sit here,
** below the shell, so that the documents and the editing code can ask a
** sub-window for its document, its main window and its rows without a call
** up to the shell. Each read gives null or 0 for a null or dead record.
*/
#ifndef CH_VINDO_H
#define CH_VINDO_H

#include "mirvak.h"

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

#endif /* CH_VINDO_H */
