/*
** ch_pending.h: calls of modules that are not built yet.
**
** The start-up and shutdown order, the program entry and the error reports
** call into modules that arrive later. Each such call is declared here, in a
** block named after its owning module, and defined in ch_pending.cpp with
** the least it can honestly do ("not available", nothing loaded, nothing
** found). When the real module lands, its block moves to the module's own
** header and the definitions in ch_pending.cpp are deleted.
*/
#ifndef CH_PENDING_H
#define CH_PENDING_H

#include "mirvak.h"
#include "plat.h"

#include <cstddef>

#include "base/ch_cfg.h"
#include "base/ch_path.h"

/* ---- Chinese code tables ---------------------------------------------- */
void FFInitialize(void);

/* ---- clipboard -------------------------------------------------------- */
void ClipFromOS(void);

/* ---- auto-recovery ---------------------------------------------------- */
void DeleteAutorecoveryFile(void);
void SuppressAutorecoveryDelete(void);
void OpenLeftoverAutorecoveryFile(void);

/* ---- HTTP client ------------------------------------------------------ */
void MirCurlCleanup(void);

/* ---- find and replace ------------------------------------------------- */
void OpenRegexErrorWindow(void);

/* ---- main windows ----------------------------------------------------- */
/* A first form of the main window record: its OS window only. */
Qiang *QiangNew(void);                            /* null on failure */
Qiang *QiangCurrent(void);
Qiang *QiangFirst(void);                          /* main windows in list order */
Qiang *QiangNext(Qiang *q);                       /* null after the last, and for null */
MVBool QiangInstantLookupIsOn(Qiang *q, MVBoolOp op); /* the look-up pane's switch */
Qiang *GetQiangFromOSWin(PlatWindow *osWin);
PlatWindow *QiangOSWin(Qiang *q);
Disco *QiangDisco(Qiang *q);                      /* the window's drawing context */
PlatWindow *GetMirvakWindow(void);                /* current main window's OS window */
void QiangSetCurrent(Qiang *q);
MVBool QiangIsActiveOSWin(Qiang *q, MVBoolOp op);
MVBool QiangResizedBefore(Qiang *q);
MVBool QiangMovedBefore(Qiang *q);

/* ---- window layout ---------------------------------------------------- */
void ShowInitialize(void);
void ShowInitializeDimensions(Qiang *q);
void RememberUserChosenQiangXYWH(PlatWindow *osWin);
/* The kept place {x, y, w, h} of the main window's client area, screen
** coordinates; w 0 when none is kept. */
const int32_t *Show_xywh(void);
/* The smallest client height that shows every titlebar and the pane. */
MVXY MirvakCurrentRequiredHeight(Disco *d);

/* ---- painting --------------------------------------------------------- */
void DrawQiang(Disco *d);
/* First form of main-window painting: fills the window's surface. */
void DrawQiangPlain(PlatWindow *osWin);

/* ---- event and key dispatch ------------------------------------------- */
MVStatus HandleQiangEvent(MirvakEvent *e);
MVStatus HandleMouseRightDown(MirvakEvent *e);
void FixTheGrabber(void);
void MakeSureMirvakHasAWindow(void);
void OpenWelcomeDocument(void);
MVBool MirvakIsTheActiveApplication(MVBoolOp op);

/* ---- menu commands and menus ------------------------------------------ */
void DoMenuCommand(MirvakEvent *e, MVMenuCommand command);
void MirvakRefreshMenu(void);

/* ---- application timer ------------------------------------------------ */
void MirvakDoTimerAction(void);

/* ---- mouse tracking --------------------------------------------------- */
void MirvakUpdateWaitingMouse(MirvakEvent *e);
/* A tracking callback: the events of one press until its release. */
typedef int32_t (*MirvakMouseWaitFn)(MirvakEvent *e, void *data);
/* Starts tracking a press: fn gets the press at once (its result is
** returned), then the drags, ticks and the release. */
int32_t MirvakWaitForMouseUp(MirvakEvent *e, MirvakMouseWaitFn fn, PlatWindow *osWin, void *data);

/* ---- opening files ---------------------------------------------------- */
Wenjian *OpenFileInNewWindow(MirvakEvent *e, const char *fileName);
/* A new sub-window with an empty untitled document: the document, or null. */
Wenjian *OpenUntitledFileWindow(void);

/* ---- sub-windows ------------------------------------------------------ */
MVStatus VVSaveAllNoClose(Qiang *q);
MVStatus VVSaveAndCloseAll(Qiang *q);
void VVCloseAllNoSave(Qiang *q);                  /* closes every sub-window without asking */
/* Makes the first sub-window whose document has exactly this title current
** and maximises it; MV_NOT_OK when none has it. */
MVStatus EnlargeWindowWithThisTitle(const char *title);
MVStatus MaximizeSubWindow(Vindo *v);
/* Marks the document's sub-window for repainting (nothing without one). */
void InvalidateVindo(Wenjian *w);

/* ---- line array ------------------------------------------------------- */
u32 LAPaginate(Wenjian *w);           /* the number of the top line shown */
void LAGoNthLine(Wenjian *w, u32 n);  /* scrolls so that line n is on top */

/* ---- own dialogs ------------------------------------------------------ */
MVBool DialogExists(void);
void DialogRestore(void);
PlatWindow *MirvakDialogWindow(void);             /* null while no dialog is open */
void BringDialogWindowToFront(void);
void DialogSimulateEscKey(void);                  /* cancels an open dialog as Esc does */

/* ---- dictionary windows ------------------------------------------------ */
void RedoDictionaryWindows(void);       /* rebuilds open dictionary windows */
void ResetSerialNumberRandomizer(void); /* serial numbers start a new sequence */

/* ---- Chinese text conversion -------------------------------------------- */
int NumTransformations(void);                       /* 0: none yet */
MVBool IsTransformationHidden(int index, MVBoolOp value);
const char *TransformDescription(int index);        /* "-" marks a separator */

/* ---- toolbar ------------------------------------------------------------ */
int NumTools(void);                                 /* 0: none yet */
int ToolIdentifierFromIndex(int index);             /* -1 for none */
MVBool IsToolHidden(int tool, MVBoolOp op);         /* unknown tools count as hidden */
const char *GetToolDescriptionFromIdentifier(int tool);
void ShowAllToolbars(void);

/* ---- fonts ---------------------------------------------------------------- */
MVXYi PwidHanzi(Disco *d);               /* a Chinese character's cell width; 0 while no font is known */
MVBool HanziFontIsPlainStrokes(void);    /* the hanzi font setting is plain strokes ('p') */

/* ---- stroke outline geometry ------------------------------------------------ */
/* Sets the two stroke radii (1/64 pixel) for a glyph of the given width. */
void CalculateStrokeRadii(i32 *radius, const i16 *radiusFactor, MVXYi glyphWidth, size_t strokeCount,
                          MVBool antialias);

/* ---- stroking engine ------------------------------------------------------- */
typedef struct MVOutlineData MVOutlineData;
/* Appends the strokes of mm as path text in the given format to w, over the
** grid box 0, 0, 128, 128 in 1/64 units, in the plain style of the given
** thickness or the outline style of od. */
MVStatus StrokeMiaomiaoText(Miaomiao *mm, Wenjian *w, int format, MVBool plainStyle, int32_t thickness,
                            MVOutlineData *od, MVBool fixMargin);
/* ---- stroking box ------------------------------------------------------------ */
MirvakRGB StrokingForegroundRGB(void);   /* the box's stroke colour, 0x00BBGGRR */
/* Draws strokes first..last (0-based, through components) of mm into the box
** side x side at (x, y) of bitmap, in the outline style or the plain style of
** the given thickness, with the stroke margin fixed. */
MVStatus StrokeMiaomiaoRangeInBitmap(Miaomiao *mm, MVBitmap *b, MVXY x, MVXY y, MVXY side, MVBool outline,
                                     int32_t thickness, MVBool antialias, size_t first, size_t last);

#endif /* CH_PENDING_H */
