/*
** ch_oswin.h: the small calls on OS windows every window of the program
** uses: making one, its title and category, its size and show state,
** raising it and asking for a repaint. They wrap the platform layer and
** know nothing of what a window shows, so they sit in text, below the
** shell, beside the main window record (ch_qiang) that reads its window's
** size.
*/
#ifndef CH_OSWIN_H
#define CH_OSWIN_H

#include "mirvak.h"
#include "plat.h"

/* Window categories kept in every window's category slot. */
#define OSWIN_CATEGORY_QIANG 65460001u
#define OSWIN_CATEGORY_DIALOG 65460002u

void SetOSWinTitle(PlatWindow *win, const char *utf8Title);
u32 OSWinCategory(PlatWindow *win);
void OSWinSetCategory(PlatWindow *win, u32 category);
/* A new OS window with its title, frame place and size, owner (null: none),
** PLAT_WIN_* flags, window procedure and category (0: left as the platform
** makes it); null when the platform could not make it. Every window of the
** program is made here. */
PlatWindow *OSWinCreate(const char *title, MVXY x, MVXY y, MVXY w, MVXY h, PlatWindow *owner, u32 flags,
                        PlatWndProc proc, u32 category);
/* The outer size minus the client size; either output may be null. */
void WindowWidthHeightMinusClient(PlatWindow *win, MVXY *w, MVXY *h);
MVStatus OSWinGetContentRect(PlatWindow *win, MVRect *r);
MVStatus OSWinGetXYWH(PlatWindow *win, int32_t xywh[4]);
MVXY OSWinWidth(PlatWindow *win);
MVXY OSWinHeight(PlatWindow *win);                /* 0 while minimized */
int GetOSWinShowState(PlatWindow *win);           /* 1 normal, 2 minimized, 3 maximized */
void OSWinBringToFront(PlatWindow *win);
void OSWinInvalidateContentRect(PlatWindow *win);
void OSWinInvalidateRect(PlatWindow *win, const MVRect *r);

#endif /* CH_OSWIN_H */
