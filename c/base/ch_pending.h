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
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "text/ch_filfo.h"

/* ---- recent lists ----------------------------------------------------- */
void InsertRecentPinyinFont(const char *name, int position);
void InsertRecentHanziFont(const char *name, int position);
const char *GetRecentPinyinFontName(int i); /* the i-th (from 1), or null */
const char *GetRecentHanziFontName(int i);
/* Offers to remove the i-th recent font (name) from its list. */
void ClearOneRecentFontItem(int i, const char *name, MVBool shiftWasDown, MVBool hanziNotPinyin);

/* ---- clipboard -------------------------------------------------------- */
void ClipFromOS(void);
/* The narrow code page of clipboard text (FF_UTF8 at first) and whether
** Unicode clipboard text is switched off. */
MirvakFileFormat GetMirvakClipboardFormat(void);
void SetMirvakClipboardFormat(MirvakFileFormat ff); /* 0 or a format off the clipboard list: ignored */
MirvakFileFormat GetMirvakClipboardFormatAndDisableUnicode(MVBool *disabled);
void SetMirvakClipboardFormatAndDisableUnicode(MirvakFileFormat ff, MVBool disable);

/* ---- progress dialogs and worker threads ------------------------------- */
/* The record a long job's GUI thread and worker share. */
typedef void (*ProgressFn)(ProgressEventInfo *pei);
typedef int32_t (*ProgressPercentFn)(ProgressEventInfo *pei);
struct ProgressEventInfo {
  void *mutex;              /* the job's mutex; only while doProgress */
  int32_t percentage;       /* latest computed, 0..100 */
  int32_t latestPercentage; /* last shown; 101 at first */
  MVBool doProgress;        /* 1: on a worker behind a dialog; 0: inline */
  MVBool cancel, finish;
  void *info;               /* the job's own record */
  ProgressFn innerWorker;
  ProgressPercentFn calcPercentage;
  ProgressFn doCancel, runAfterGui, updateDialog, updateInfo;
};
/* Runs one job to its end (results travel in info). */
void GenericProgressWrapper(void *info, MVBool doProgress, const char *progMsg, Vindo *v, ProgressFn innerWorker,
                            ProgressPercentFn calcPercentage, ProgressFn doCancel, ProgressFn runAfterGui,
                            ProgressFn updateDialog);
/* The worker's yield and cancel check: 1 when the job should stop. */
MVBool GenericProgressShouldStop(ProgressEventInfo *pei);

/* ---- pictures ----------------------------------------------------------- */
int PicFileType(const char *fileName); /* > 0 for a picture file's name */

/* ---- Search Files ------------------------------------------------------- */
void SearchFilesSetDefaultFormat(MirvakFileFormat ff);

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
MVBool InvalidatingClocksOnly(void); /* only the inline clocks are being redrawn */
void InvalidateAllClocks(void);      /* redraws the clocks of every main window */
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
/* A Yes/No/Cancel question of two lines: 'y', 'n' or 27 (Esc). */
MVKey DialogYesNoCancelV(Vindo *v, const char *question, const char *q2);
/* The popup choice: names[0..count-1], *value preselected; the callback
** gets the chosen index (and the checkbox) when the user accepts. */
typedef void (*PopupCallback)(u16 index, MVBool checkbox);
void DialogChooseFromPopupV(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                            PopupCallback callback);
void DialogChooseFromPopupWithCheckbox(const char *prompt, int count, const char *const *names, u16 *value,
                                       const char *checkboxPrompt, MVBool checkboxOn, PopupCallback callback);
MVBool DialogExists(void);
void DialogRestore(void);
/* What the pinyin popup shows next to the mouse. */
typedef struct DialogPinyinInfo {
  Disco *disco;          /* the drawing context the position is in */
  MVXY x, y;             /* the mouse position, pixels */
  const char *pinyin;    /* the tone-marked syllable */
  ZiNum zin;             /* the character read, 0 for typed pinyin */
  size_t readingNumber;  /* 1-based, 0 for pinyin */
  size_t nReadings;
  MVBool toneUnmarked;   /* the tone is not 1..4 */
  MVBool toneChanged;
} DialogPinyinInfo;
void DialogPinyin(DialogPinyinInfo *dpi);
PlatWindow *MirvakDialogWindow(void);             /* null while no dialog is open */
void BringDialogWindowToFront(void);
void DialogSimulateEscKey(void);                  /* cancels an open dialog as Esc does */

/* The one-line edit dialog: prompt and proposal; the callback gets MV_OK and
** the text when the user accepts. */
typedef void (*EditLineCallback)(MVStatus status, const char *buf, void *userData);
void DialogEditLine(const char *prompt, const char *proposal, EditLineCallback callback, void *userData);

/* ---- character and word lists: no closing summary yet --------------------- */
void SummarizeList(Wenjian *w);
/* ---- word and English lists: the alphabetical lists do not grow yet ------- */
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *w, int destination, double position, const char *newArg,
                                             int dragging, int czy);
/* ---- window usages: no window opens for a parsed command yet -------------- */
/* ---- graded word lists: not built yet -------------------------------------- */
/* ---- documents: a list cannot be edited (the dialog says so) --------------- */
void CannotEditListShowDialog(void);
/* ---- recent words: nothing is remembered yet ------------------------------ */
void RememberRecentVocabulary(const char *word);
/* ---- full and simple form copies: no conversion yet, so a band's text is
** appended without its "[" and "]" ---------------------------------------- */
typedef struct BandToken BandToken;
void ConvertEcceJiantiziToFantizi(Wenjian *w, BandToken *b, const char *ciBuf);

/* ---- dictionary windows ------------------------------------------------ */
void RedoDictionaryWindows(void);       /* rebuilds open dictionary windows */

/* ---- Chinese text conversion -------------------------------------------- */
int NumTransformations(void);                       /* 0: none yet */
MVBool IsTransformationHidden(int index, MVBoolOp value);
const char *TransformDescription(int index);        /* "-" marks a separator */

/* ---- events and the mouse ---------------------------------------------- */
MVBool EscapeKeyIsDown(void);                       /* Esc held at this moment */
void MouseMouthShape(void);                         /* the mouth-shaped cursor */
void LaoshuXY(PlatWindow *win, MVXY *xp, MVXY *yp); /* the mouse in win's client area */

/* ---- progress and the transformation framework -------------------------- */
/* Until the progress dialog and the worker thread exist, XformWrapper runs
** the worker inline over its range and the check never asks it to stop. */
typedef void (*XformInnerWorker)(ProgressEventInfo *pei);
void XformWrapper(XformOptions *xf, const char *progMsg, XformInnerWorker inner);
XformOptions *ProgressXformOptions(ProgressEventInfo *pei); /* the run's options */

/* ---- character readings ------------------------------------------------ */
size_t SpyArrayFromZin(ZiNum zin, PySyl *spyArray, size_t maxCount, MVBool abridge);

/* ---- character entries and stroke counts --------------------------------- */
/* The character's one-line dictionary entry with the display options
** applied; MV_NOT_OK when the dictionary has none. */
MVStatus GetZiLineNoFreqApplyDictOpts(ZiNum zin, char *buf, size_t bufSize);

/* ---- window usages ------------------------------------------------------- */
const char *UUArg(UUsage *u, int n);
MVBool UUFull(UUsage *u, MVBoolOp op);
const char *UUCommandName(UUsageNum u);

/* ---- toolbar ------------------------------------------------------------ */
int NumTools(void);                                 /* 0: none yet */
int ToolIdentifierFromIndex(int index);             /* -1 for none */
MVBool IsToolHidden(int tool, MVBoolOp op);         /* unknown tools count as hidden */
const char *GetToolDescriptionFromIdentifier(int tool);
void ShowAllToolbars(void);

/* ---- pictures ------------------------------------------------------------ */
/* The width of the tag's picture; 50 when the picture cannot be had. */
MVXYi PicWid(Disco *D, Wenjian *w, const char *tag);
/* Draws the tag's picture slice at the pen; a rule of width wid when the
** picture cannot be had. */
void DrawPic(Disco *D, Wenjian *w, const char *tag, MVXYi wid);

/* ---- printing ------------------------------------------------------------ */
MVBool ColorsArePrinted(MVBoolOp op); /* font colours are printed */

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
