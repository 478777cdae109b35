/*
** ch_show.h: a main window on screen. The layout of its client area
** (toolbar strip, grid of text rows with the scrollbar column, look-up pane),
** text size and pane commands, remembered placement, repaint requests; the
** painting of every sub-window; titlebars with their boxes, the OS window
** title and where the insertion point goes.
*/
#ifndef CH_SHOW_H
#define CH_SHOW_H

#include "mirvak.h"
#include "plat.h"

#define TOOLBAR_THICKNESS 32
#define TEXT_MARGIN 8            /* text starts this far right of frameLeftX */
#define MIRVAK_MIN_WIDTH 64
#define MIRVAK_MIN_HEIGHT 64
#define MIRVAK_MAX_WIDTH 32000
#define MIRVAK_MAX_HEIGHT 32000
#define OS_TITLE_LIMIT 200       /* bytes of joined titles before " - Mirvak" */
#define TITLEBAR_TITLE_MAX 151

/* ---- Layout ---------------------------------------------------------------- */
void ShowInitializeDimensions(Disco *D);
void ShowLayOutAllWindowsAgain(void); /* after an option that changes rows in every document */
void SetToolbarDimensions(Disco *D);
void SetInstantLookupDimensions(Disco *D);
void ReduceInstantLookupRowsIfMust(Disco *D);
MVXY MirvakCurrentRequiredHeight(Disco *D);
MVBool InMirvakWindow(Disco *D, MVXY x, MVXY y);
MVBool InToolbar(Disco *D, MVXY x, MVXY y);
const char *ShowPointingToInstantLookup(Disco *D);

/* ---- Start-up, options, placement ---------------------------------------------- */
void ShowInitialize(void);
/* Moves the first main window to the size and place kept in the options. */
void DecideWindowSizeFromCfg(PlatWindow *win);
void ShowSetXYWHFromCfg(long x, long y, long w, long h);
void ShowGetXYWHForCfg(long *x, long *y, long *w, long *h);
void RememberUserChosenQiangXYWH(PlatWindow *osWin);
const int32_t *Show_xywh(void);  /* the placement to apply; width 0 when none */
MVRow ShowInstantLookupNRows(void);
void ShowSetInstantLookupNRows(MVRow n);

/* ---- Commands ---------------------------------------------------------------- */
MVStatus ShowSizeAdjust(MirvakEvent *e, int sizeIndex);
MVStatus ShowSizeIncrease(MirvakEvent *e);
MVStatus ShowSizeDecrease(MirvakEvent *e);
void ShowOrHideToolbar(MVBoolOp op);
void ShowFlipToolbar(MirvakEvent *e, Disco *D);
void ShowChangeInstantLookup(MVBoolOp op);
/* The look-up pane's text into a new untitled window (menu command 121). */
void CloneInstantLookup(void);
/* Applies the options imported from w, or the built-in ones when w is null,
** and brings the windows showing options and dictionary text up to date. */
void ShowCfgImport(Wenjian *w);
/* A press on the look-up pane: dragging its top border up or down gives it
** rows or takes them away, a row at a time. */
void ResizeInstantLookup(MirvakEvent *e, Disco *D, MVXY x0, MVXY yy0);
/* Option switches that lay out again or repaint what they change. */
void ShowChangeSimpleFormOption(MVBoolOp op);
void ShowChangeSmoothTextOption(MVBoolOp op);
void ShowChangeInvisiblesOption(MVBoolOp op);
void ShowChangeRevealCodesOption(MVBoolOp op); /* the current sub-window's document */

/* ---- Repaint requests ---------------------------------------------------------- */
void InvalidateCurrentQiang(void);
void InvalidateAllQiangs(void);
void ShowTitlebar(Wenjian *w);
void ShowNewFileWin(Wenjian *w);

/* ---- Painting ------------------------------------------------------------------ */
void DrawQiang(Disco *D);
void ShowQiangVindos(Qiang *q, Disco *D, MVRow r0, MVRow r1);
void InvalidateAllClocks(void);
MVBool InvalidatingClocksOnly(void);
void ShowDrawInstantLookup(Disco *D, const char *s);
void ShowDrawInstantLookupNothing(Disco *D);
/* Whether page breaks are drawn (the printing setting). */
MVBool ShowPageBreaks(MVBoolOp op);
/* Tests: a fixed count of rows per page for the dotted page breaks (0: the
** printer's count, measured once). */
void ShowSetLinesPerPage(u32 n);

/* ---- Titlebars ------------------------------------------------------------------ */
typedef struct TitlebarStuff {
  Vindo *v;
  Wenjian *w;
  Disco *D;
  MVXY y;                  /* y of the titlebar row */
  MVXYi rowhi;
  MVXYi buttonY;           /* top of the boxes */
  MVXYi closeX, zoomX, liX;
  MVXYi buttonWid;         /* side of the square boxes */
  MVBool active;           /* current sub-window of the active main window */
  MVBool hasClose, hasZoom, hasLi;
  char title[TITLEBAR_TITLE_MAX];
  MVXYi textLeftX, textRightX, textWidth;
  MVBool titleTruncated;
  Yanse frameColor, backColor, titleColor;
} TitlebarStuff;

#define BOX_CLOSE 1
#define BOX_ZOOM 2
#define BOX_SEPARATE 3

MVBool VindoHasClosebox(Vindo *v);
MVBool VindoHasZoombox(Vindo *v);
MVBool VindoHasSeparatebox(Vindo *v);
MVBool CloseboxIsOnRightSide(MVBoolOp op);
MVXYi CloseboxWidth(MVXYi rowhi);
MVXYi CloseboxY(Disco *D, MVRow row, MVXYi side);
MVXYi FirstBoxX(Disco *D, MVXYi side);
MVXYi ZoomboxX(Disco *D, MVXYi side, MVBool hasClose);
MVXYi SeparateboxX(Disco *D, MVXYi side, MVBool hasClose, MVBool hasZoom);
MVBool InClosebox(Disco *D, MVXY x, MVXY y, MVRow row);
MVBool InZoombox(Disco *D, MVXY x, MVXY y, MVRow row, MVBool hasClose);
MVBool InSeparatebox(Disco *D, MVXY x, MVXY y, MVRow row, MVBool hasClose, MVBool hasZoom);
void GetTitlebarStuff(Vindo *v, TitlebarStuff *ts);
MVXYi ShowGetTitleX(Wenjian *w, char *buf, size_t size);
void MouseDownVVTitlebar(MirvakEvent *e, Vindo *v, Disco *D, MVXY x, MVXY y, MVRow row);
void TitlebarButtonCallback(MirvakEvent *e, MVBool releasedInside, void *data);
const char *DescribeTitlebarControl(Disco *D, MVXY x, MVXY y);
MVStatus UpdateTitlebarIfCloseboxChanged(Vindo *v, MVBool hadClosebox);
void DrawSeparateboxIcon(Disco *D, MVXY x, MVXY y, MVXY halfLength, const MirvakRGB *color);
void UpdateQiangOSWinTitle(Qiang *q);
/* The text the OS window title of q gets (tests read it). */
void QiangOSWinTitleText(Qiang *q, char *buf, size_t size);
const char *TitlebarEditingUnsavedString(Wenjian *w);

/* ---- Insertion point --------------------------------------------------------------- */
void ShowIP(void);
void UpdateInsertionPoint(void);
void BlinkIfEditing(void);
MVXYi DiscoTextLeftXForScrolling(Disco *D);
/* Where ShowIP last placed the insertion point; 0 when it placed none. */
MVBool ShowIPPosition(MVXY *x, MVXY *y);

#endif /* CH_SHOW_H */
