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
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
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
void ClipCut(void);
void ClipCopy(void);
/* The clipboard's text into buf (terminated): its length, 0 for none. */
size_t ClipGetText(char *buf, size_t bufSize);

/* ---- recent searches --------------------------------------------------- */
const char *GetRecentSearch(int i);     /* the i-th (from 1), or null */
void InsertRecentSearch(const char *s); /* to the front of the list */
void ClearRecentSearches(void);

/* ---- help --------------------------------------------------------------- */
void DoHtmlHelp(const char *page);

/* The narrow code page of clipboard text (FF_UTF8 at first) and whether
** Unicode clipboard text is switched off. */
MirvakFileFormat GetMirvakClipboardFormat(void);
void SetMirvakClipboardFormat(MirvakFileFormat ff); /* 0 or a format off the clipboard list: ignored */
MirvakFileFormat GetMirvakClipboardFormatAndDisableUnicode(MVBool *disabled);
void SetMirvakClipboardFormatAndDisableUnicode(MirvakFileFormat ff, MVBool disable);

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
void DisableMirvakMenu(void);  /* the main windows' menu bars, while a question is up */
void RestoreMirvakMenu(void);
/* The Edit menu works on an own dialog's editor text while one is open. */
void PullEditingDialog(MVBool editing);
void PullSetDialogText(Twxt *t);

/* ---- application timer ------------------------------------------------ */
void MirvakDoTimerAction(void);

/* ---- mouse tracking --------------------------------------------------- */
void MirvakUpdateWaitingMouse(MirvakEvent *e);
/* A tracking callback: the events of one press until its release. */
typedef int32_t (*MirvakMouseWaitFn)(MirvakEvent *e, void *data);
/* Starts tracking a press: fn gets the press at once (its result is
** returned), then the drags, ticks and the release. */
int32_t MirvakWaitForMouseUp(MirvakEvent *e, MirvakMouseWaitFn fn, PlatWindow *osWin, void *data);

/* ---- opening files (the first calls) ----------------------------------- */
Wenjian *OpenFileInNewWindow(MirvakEvent *e, const char *fileName);
/* A new sub-window with an empty untitled document: the document, or null. */
Wenjian *OpenUntitledFileWindow(void);

/* ---- window usages ---------------------------------------------------- */
/* A first form of the usage record: it keeps its number only (UUNumber,
** UUChangeNum); no usage expands titles, extends lists or knows files. */

/* ---- save dispatch ---------------------------------------------------- */
MVStatus SaveChanges(Wenjian *w, MVBool saveAs);    /* MV_NOT_OK: no saver yet */

/* ---- opening files ---------------------------------------------------- */
void RememberRecentFileWhenClosing(Wenjian *w);
const char *UntitledName(void);                     /* "Untitled" */

/* ---- insertion point --------------------------------------------------- */
void IPPaint(Disco *d);
void IPInvalidate(Disco *d);
void IPSolid(void);
void IPBlink(Disco *d);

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

/* ---- the transformation framework ------------------------------------- */
/* Until the transformations exist, XformWrapper runs the worker inline over
** its range (the progress wrapper without a dialog). */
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
