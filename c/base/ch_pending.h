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
/* moved to their modules; included here for the callers of the stand-ins */
#include "shell/ch_do.h"
#include "shell/ch_mouse.h"
#include "shell/ch_timer.h"
#include "text/ch_edit.h"
#include "text/ch_high.h"
#include "zdl/ch_zz.h"

#include "text/ch_file.h"
#include "shell/ch_autorec.h"


/* ---- recent searches --------------------------------------------------- */
const char *GetRecentSearch(int i);     /* the i-th (from 1), or null */
void InsertRecentSearch(const char *s); /* to the front of the list */
void ClearRecentSearches(void);



/* ---- Search Files ------------------------------------------------------- */
void SearchFilesSetDefaultFormat(MirvakFileFormat ff);


/* ---- find and replace ------------------------------------------------- */
void OpenRegexErrorWindow(void);

/* ---- menu commands and menus ------------------------------------------ */
void DoMenuCommand(MirvakEvent *e, MVMenuCommand command);
void MirvakRefreshMenu(void);
void DisableMirvakMenu(void);  /* the main windows' menu bars, while a question is up */
void RestoreMirvakMenu(void);
/* The Edit menu works on an own dialog's editor text while one is open. */
void PullEditingDialog(MVBool editing);
void PullSetDialogText(Twxt *t);


/* ---- OS common dialogs and the saving dialog ----------------------------- */
/* The save dialog: the name chosen (starting from name) and the export
** format; MV_ERR_CANCELED when nothing was chosen. */
void DialogSavingV(Vindo *v, const char *name); /* "Saving" with the name */



/* ---- character and word lists: no closing summary yet --------------------- */
void SummarizeList(Wenjian *w);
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

/* ---- Chinese text conversion -------------------------------------------- */
int NumTransformations(void);                       /* 0: none yet */
MVBool IsTransformationHidden(int index, MVBoolOp value);
const char *TransformDescription(int index);        /* "-" marks a separator */


/* ---- the transformation framework ------------------------------------- */
/* Until the transformations exist, XformWrapper runs the worker inline over
** its range (the progress wrapper without a dialog). */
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

/* ---- documents: file records, searches and the clipboard ----------------- */
void SearchFree(void *search);
MVStatus SearchFilomatic(const char *arg, Wenjian *w);
void SearchToggleSearchRegex(Wenjian *w);
MVStatus SearchDictomatic(const char *arg, Wenjian *w);
MVStatus DoUseSearchFiles(Wenjian *w);
MVStatus DoUseSearchDicts(Wenjian *w);

/* ---- toolbar: the current tool ------------------------------------------- */
#define TOOLBAR_HAND 0
#define TOOLBAR_IBEAM 1
#define TOOLBAR_GRAB 2
#define TOOLBAR_BRUSH 3
#define TOOLBAR_MOUTH 4
int ToolbarGetCurrentTool(void);        /* the I-beam until the toolbar exists */
void ToolbarSetCurrentTool(int tool);

/* ---- menus: the right-click menu ----------------------------------------- */
void MVRightClickPopup(MirvakEvent *e, Vindo *v);

/* ---- looking up the selection -------------------------------------------- */
void LookupSelection(void);

/* ---- window usages: typed search of endless lists ------------------------ */
MVStatus UUToplessMoveToString(Wenjian *w, const char *s);

/* ---- opening and saving files -------------------------------------------- */

/* ---- clipboard watching -------------------------------------------------- */
MVBool IsWatchingWenjian(Wenjian *w);
void StopWatchingClipboard(void);
void WatchOSClipboardWhileIdle(void);


/* ---- dictionary locations, keys and lists ------------------------------- */
const char *CZYDatabaseNameForLoc(int whichDict, MirDbLocation *loc);
MVBool DbLocationIsOriginal(MirDbLocation *loc);
MirDbLocation *GetCurrentDbLocForCZY(int whichDict);
MVBool KeyIsSerialNumberKey(const unsigned char *key, MVTreeKeyLen len);
MVStatus SerialNumberFromKey(const unsigned char *key, MVTreeKeyLen len, char *buf, size_t bufSize);
MVStatus GetDictSingleArg(Wenjian *w, char *buf, size_t bufSize);
MVStatus GetPyZiSingleArg(Wenjian *w, char *buf, size_t bufSize);
void FreeZinListInfo(void *info);
MVStatus AppendCiStuff(Wenjian *w);
MVStatus DictAppendZinList(Wenjian *w);
MVStatus UUAppendZiFreqTopless(Wenjian *w, int whither, double pos, const char *newArg);
MVStatus UUAppendZinumTopless(Wenjian *w, int whither, double pos, const char *newArg);
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *w, int whither, double pos, const char *newArg, int when,
                                             int whichDict);
double ZifreqScrollbarPosition(Wenjian *w);
double ZinumScrollbarPosition(Wenjian *w);
double PyCiScrollbarPosition(Wenjian *w);
Wenjian *LookupInBible(MirvakEvent *e, Disco *d, MVRow row, const char *text); /* null: no verse */
MVStatus GetUnihanDotZipProps(ZiNum zin);
void CustomizeZidianOrder(Wenjian *w, const char *arg);
/* The builders of the dictionary usages. */
MVStatus DoUseZi(Wenjian *w);
MVStatus DoUseZC(Wenjian *w);
MVStatus DoUseBZ(Wenjian *w);
MVStatus DoUseZC1(Wenjian *w);
MVStatus DoUseCiFreq(Wenjian *w);
MVStatus DoUseZiFreq(Wenjian *w);
MVStatus DoUseZinumTopless(Wenjian *w);
MVStatus DoUsePyCi(Wenjian *w);
MVStatus DoUsePyZi(Wenjian *w);
MVStatus DoUseBopomofo(Wenjian *w);
MVStatus DoUseZiList(Wenjian *w);
MVStatus DoUseCompat(Wenjian *w);
MVStatus DoUseBZ_ZDL(Wenjian *w);
MVStatus DoUseKana(Wenjian *w);
MVStatus DoUseZCN(Wenjian *w);
MVStatus DoUseZCPZ(Wenjian *w);

/* ---- display: picture descriptions -------------------------------------- */
MVStatus DoUsePictureDescription(Wenjian *w);


/* ---- options: importing options written in a document --------------------- */
void ShowCfgImport(Wenjian *w);

/* ---- look-up pane ------------------------------------------------------------ */
void CloneInstantLookup(void); /* the pane's content into a new window */
/* ---- conversion ---------------------------------------------------------------- */
/* DisambiguateThis (convert/ch_cnvrt.h) has its stand-in in ch_pending.cpp. */

/* ---- character entries ------------------------------------------------------- */
/* The character's variant list into zinVariants (at most 12, the character
** itself first); its count, 1 when the character has no other forms (the
** array is then left as it was). */
size_t GetAllZiVariants(ZiNum zin, ZiNum *zinVariants);
/* ---- character lists ------------------------------------------------------------ */
/* The characters read with a syllable, most frequent first, at most maxCount. */
size_t ZinArrayFromSpy(PySyl spy, ZiNum *zinArray, size_t maxCount);

#endif /* CH_PENDING_H */
