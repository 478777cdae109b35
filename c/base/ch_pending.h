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

/* ---- event and key dispatch ------------------------------------------- */
MVStatus HandleQiangEvent(MirvakEvent *e);
MVStatus DoGlobal(MirvakEvent *e, MVKey key);       /* the global command keys */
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

/* ---- opening files (the first calls) ----------------------------------- */
Wenjian *OpenFileInNewWindow(MirvakEvent *e, const char *fileName);
/* A new sub-window with an empty untitled document: the document, or null. */
Wenjian *OpenUntitledFileWindow(void);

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

/* ---- dictionary windows ------------------------------------------------ */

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
/* The Kangxi radical number (1..214) of a unified ideograph, 0 when unknown. */
int KXRadicalFromZin(ZiNum zin);
/* The character's one-line dictionary entry with the display options
** applied; MV_NOT_OK when the dictionary has none. */
MVStatus GetZiLineNoFreqApplyDictOpts(ZiNum zin, char *buf, size_t bufSize);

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

/* ---- documents: file records, searches and the clipboard ----------------- */
void FileFree(void *info);                          /* a file window's record */
const char *FileGetFullPath(Wenjian *w);            /* null: no file record yet */
void SearchFree(void *search);
/* Copies the document's selection (with its codes) to the clipboard. */
MVStatus ClipCopyWenjianSelection(Wenjian *w);
MVStatus SearchFilomatic(const char *arg, Wenjian *w);
void SearchToggleSearchRegex(Wenjian *w);
MVStatus SearchDictomatic(const char *arg, Wenjian *w);
MVStatus DoUseFile(Wenjian *w);
MVStatus DoUseSearchFiles(Wenjian *w);
MVStatus DoUseSearchDicts(Wenjian *w);

/* ---- own dialogs: the one-line edit dialog and the long OK/Cancel ------- */
typedef void (*RoverCallback)(MVStatus status, const char *text, void *data);
typedef struct RoverDialog {
  char buf[1024];            /* the answer */
  RoverCallback callback;    /* called when the dialog ends */
  void *callbackData;
  const char *prompt, *longPrompt, *defaultValue;
  MVBool convert;            /* offers conversion from pinyin */
  int help;                  /* help topic */
  Vindo *v;                  /* the sub-window to place it near, or null */
} RoverDialog;
void RoverInitialize(RoverDialog *rover);
void RoverEdit(RoverDialog *rover);
MVStatus DialogOKCancelVLongPrompt(Vindo *v, const char *question, const char *q2);

/* ---- help --------------------------------------------------------------- */
void DoHelp(const char *fileName, MVPathId subdir, int mode);
void DoHtmlHelp(const char *fileName);

/* ---- dictionary locations, keys and lists ------------------------------- */
const char *CZYDatabaseNameForLoc(int whichDict, MirDbLocation *loc);
MVBool DbLocationIsOriginal(MirDbLocation *loc);
MirDbLocation *GetCurrentDbLocForCZY(int whichDict);
int CzyFromUnum(UUsageNum u);                       /* -1: none of the three */
MVBool KeyIsSerialNumberKey(const unsigned char *key, MVTreeKeyLen len);
MVStatus SerialNumberFromKey(const unsigned char *key, MVTreeKeyLen len, char *buf, size_t bufSize);
MVStatus GetDictSingleArg(Wenjian *w, char *buf, size_t bufSize);
MVStatus GetPyZiSingleArg(Wenjian *w, char *buf, size_t bufSize);
int AbbrevGetArgs(Wenjian *w, char args[][61], int maxArgs); /* how many */
void FreeZinListInfo(void *info);
MVStatus AppendCiStuff(Wenjian *w);
MVStatus DictAppendZinList(Wenjian *w);
MVStatus UUAppendZiFreqTopless(Wenjian *w, int whither, double pos, const char *newArg);
MVStatus UUAppendZinumTopless(Wenjian *w, int whither, double pos, const char *newArg);
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *w, int whither, double pos, const char *newArg, int when,
                                             int whichDict);
double ZifreqScrollbarPosition(Wenjian *w);
double ZinumScrollbarPosition(Wenjian *w);
double EngABCScrollbarPosition(Wenjian *w);
double PyCiScrollbarPosition(Wenjian *w);
Wenjian *LookupInBible(MirvakEvent *e, Disco *d, MVRow row, const char *text); /* null: no verse */
MVStatus GetUnihanDotZipProps(ZiNum zin);
void ChooseSerialNumberPrefix(void);
MVStatus DoWebSearch(MirvakCommand *c);
void CustomizeZidianOrder(Wenjian *w, const char *arg);
/* The builders of the dictionary usages. */
MVStatus DoUseZi(Wenjian *w);
MVStatus DoUseZC(Wenjian *w);
MVStatus DoUseBZ(Wenjian *w);
MVStatus DoUseCi(Wenjian *w);
MVStatus DoUseEnglish(Wenjian *w);
MVStatus DoUseZC1(Wenjian *w);
MVStatus DoUseCiFreq(Wenjian *w);
MVStatus DoUseZiFreq(Wenjian *w);
MVStatus DoUseZinumTopless(Wenjian *w);
MVStatus DoUseEngAbc(Wenjian *w);
MVStatus DoUsePyCi(Wenjian *w);
MVStatus DoUsePyZi(Wenjian *w);
MVStatus DoUseBopomofo(Wenjian *w);
MVStatus DoUseTongXingCi(Wenjian *w);
MVStatus DoUseTongYinCi(Wenjian *w);
MVStatus DoUseListCiSerial(Wenjian *w);
MVStatus DoUseZiList(Wenjian *w);
MVStatus DoUseYinghan(Wenjian *w);
MVStatus DoUseCompat(Wenjian *w);
MVStatus DoUseDescribeAbbreviation(Wenjian *w);
MVStatus DoUseListAbbreviations(Wenjian *w);
MVStatus DoUseBZ_ZDL(Wenjian *w);
MVStatus DoUseKana(Wenjian *w);
MVStatus DoUseZCN(Wenjian *w);
MVStatus DoUseZCPZ(Wenjian *w);

/* ---- display: picture descriptions -------------------------------------- */
MVStatus DoUsePictureDescription(Wenjian *w);

/* ---- character descriptions: similar characters -------------------------- */
MVStatus ListSimilarCharacters(ZiNum zin);

/* ---- options: importing options written in a document --------------------- */
void ShowCfgImport(Wenjian *w);

/* ---- handwriting recognition ------------------------------------------------ */
typedef struct RecogData RecogData;
/* Takes one stroke's sampled points 0..last; MV_NOT_OK while recognition is
** not available. */
MVStatus DoRecogStroke(RecogData *rd, float *x, float *y, int last);
/* ---- stroking box ------------------------------------------------------------ */
MirvakRGB StrokingForegroundRGB(void);   /* the box's stroke colour, 0x00BBGGRR */

#endif /* CH_PENDING_H */
