/*
** ch_above.h: the calls the text area makes to the areas above it.
**
** The text area (documents, editing, opening, saving, find) never includes
** the shell or the features. Where it must still steer a window, run a
** long job behind a progress dialog, read an input event or use a
** feature's service, it calls one of the functions below, which goes
** through a hook table that the application plugs in when the program is
** loaded (app/ch_plug.cpp). Each function is named after the call it makes
** (ShellInvalidateVindo calls InvalidateVindo), Shell for the shell's and
** Feature for a feature's. Every member is needed: start-up stops, naming
** it, when one is left null (TextFirstUnplugged), so none has a default.
*/
#ifndef CH_ABOVE_H
#define CH_ABOVE_H

#include "mirvak.h"
#include "plat.h"
#include "text/ch_vindo.h" /* ROW_ANY */

#include <cstdio>

/* ---- Records text shares with the areas it calls ------------------------- */

typedef int32_t MirvakFileFormat;                         /* as ch_filfo.h has it */
typedef struct GenericFileSaveInfo GenericFileSaveInfo;   /* ch_save.h */

/* The result of a conversion request to the conversion bar. */
typedef int32_t CvtResult;
#define CVT_CANCELLED 0 /* cancelled, or nothing converted */
#define CVT_DONE 1
#define CVT_NOT_FOR_BAR 2 /* finished without the bar */
#define CVT_BAR_OPEN 3    /* the bar is open and will call back */

typedef void (*CvtCallback)(void *data, CvtResult result);

/* The variant-insensitive search table: every form of the characters of one
** search string, each paired with the one form that stands for them all.
** Built by MakeSearchStringAndTable, read by MapZi; lives on the caller's
** stack for one search. */
#define ZI_MAP_MAX 100
typedef struct ZiMapTable {
  size_t count;              /* pairs in use, at most ZI_MAP_MAX */
  ZiNum fullZin[ZI_MAP_MAX]; /* a form of a character */
  ZiNum simpZin[ZI_MAP_MAX]; /* the representative it maps to */
} ZiMapTable;

/* Endless-list destinations and scrollbar drag states. */
#define TOPLESS_TOP 3
#define TOPLESS_BOTTOM 4
#define TOPLESS_MOVE 5
#define NOT_DRAGGING_THUMB 0
#define DRAGGING_THUMB 1

/* The view of an endless list saved around a search (the dictionaries'). */
typedef struct ToplessSearchRecord ToplessSearchRecord;

/* A one-line edit dialog (the shell's rover) as text asks for one. The
** callback: status MV_OK when accepted, MV_NOT_OK otherwise; text (up to
** 1,023 bytes) is valid during the call. */
typedef void (*RoverCallback)(MVStatus status, const char *text, void *callbackData);
typedef struct RoverDialog {
  char buf[1024];          /* filled from defaultValue; the answer at the end */
  RoverCallback callback;  /* called exactly once */
  void *callbackData;
  Vindo *v;                /* placed near it, or null */
  const char *prompt;      /* first line, or null */
  const char *longPrompt;  /* second line, or null */
  const char *defaultValue;
  char *replaceBuf;        /* find/replace: the caller's 1,024 bytes */
  MVBool convert;          /* a Convert button */
  MVBool searchText;
  MVBool findReplace;
  MVBool lookup;
  int32_t help;            /* 0: no Help button; 1..3 a help page, else the contents */
} RoverDialog;

/* ---- The hooks ------------------------------------------------------------ */

/* The view: what the shell does to sub-windows (make one current, move
** titlebars) and where it draws a titlebar's text. Walking the
** sub-windows, their rows and histories are text's own (ch_vindo.h). */
struct MVTextViewHooks {
  MVXYi (*showGetTitleX)(Wenjian *w, char *buf, size_t size);
  MVStatus (*maximizeSubWindow)(Vindo *v);
  MVStatus (*moveTitlebarDown)(Vindo *v);
  void (*vvSetCurrent)(Vindo *v);
};
void TextSetViewHooks(const MVTextViewHooks *hooks);
MVXYi ShellShowGetTitleX(Wenjian *w, char *buf, size_t size);
MVStatus ShellMaximizeSubWindow(Vindo *v);
MVStatus ShellMoveTitlebarDown(Vindo *v);
void ShellVVSetCurrent(Vindo *v);

/* The shell's dialogs (text asks its questions through HookAsk). */
struct MVTextDialogHooks {
  MVBool (*dialogExists)(void);
  void (*dialogChooseFromPopupV)(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                                 void (*callback)(u16 index, MVBool checkbox));
  void (*dialogChooseFromPopupWithCheckbox)(const char *prompt, int count, const char *const *names, u16 *value,
                                            const char *checkboxPrompt, MVBool checkboxOn,
                                            void (*callback)(u16 index, MVBool checkbox));
  void (*dialogRestore)(void);
  void (*dialogSavingV)(Vindo *v, const char *name);
  void (*dialogInvalidateEditBox)(void);
  void (*dialogInvalidateWindow)(void);
  MVStatus (*genericFileSaveChangesDialog)(GenericFileSaveInfo *gfsi);
  MVStatus (*mirvakFileSaveChangesDialog)(char *fileName, MirvakFileFormat *ff);
  MVBool (*mirdowsInFileDialog)(MVBoolOp op);
  void (*pullEditingDialog)(MVBool editing);
  void (*pullSetDialogText)(Twxt *t);
  void (*dialogAckV)(Vindo *v, const char *msg);
  void (*roverInitialize)(RoverDialog *rover);
  void (*roverEdit)(RoverDialog *rover);
};
void TextSetDialogHooks(const MVTextDialogHooks *hooks);
MVBool ShellDialogExists(void);
void ShellDialogChooseFromPopupV(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                                 void (*callback)(u16 index, MVBool checkbox));
void ShellDialogChooseFromPopupWithCheckbox(const char *prompt, int count, const char *const *names, u16 *value,
                                            const char *checkboxPrompt, MVBool checkboxOn,
                                            void (*callback)(u16 index, MVBool checkbox));
void ShellDialogRestore(void);
void ShellDialogSavingV(Vindo *v, const char *name);
void ShellDialogInvalidateEditBox(void);
void ShellDialogInvalidateWindow(void);
MVStatus ShellGenericFileSaveChangesDialog(GenericFileSaveInfo *gfsi);
MVStatus ShellMirvakFileSaveChangesDialog(char *fileName, MirvakFileFormat *ff);
MVBool ShellMirdowsInFileDialog(MVBoolOp op);
void ShellPullEditingDialog(MVBool editing);
void ShellPullSetDialogText(Twxt *t);
void ShellDialogAckV(Vindo *v, const char *msg);
void ShellRoverInitialize(RoverDialog *rover);
void ShellRoverEdit(RoverDialog *rover);

/* Starting a long job: on a worker behind the shell's progress dialog, or
** inline. The job's record, its lock and the worker's check are text's own
** (ch_job.h). */
struct MVTextJobHooks {
  void (*genericProgressWrapper)(void *info, MVBool doProgress, const char *progMsg, Vindo *v,
                                 void (*innerWorker)(ProgressEventInfo *pei),
                                 int32_t (*calcPercentage)(ProgressEventInfo *pei),
                                 void (*doCancel)(ProgressEventInfo *pei),
                                 void (*runAfterGui)(ProgressEventInfo *pei),
                                 void (*updateDialog)(ProgressEventInfo *pei));
};
void TextSetJobHooks(const MVTextJobHooks *hooks);
void ShellGenericProgressWrapper(void *info, MVBool doProgress, const char *progMsg, Vindo *v,
                                 void (*innerWorker)(ProgressEventInfo *pei),
                                 int32_t (*calcPercentage)(ProgressEventInfo *pei),
                                 void (*doCancel)(ProgressEventInfo *pei),
                                 void (*runAfterGui)(ProgressEventInfo *pei),
                                 void (*updateDialog)(ProgressEventInfo *pei));

/* Input: making sure a window exists, and looking the selection up. Whether
** a press is being tracked is text's own (ch_track.h). */
struct MVTextInputHooks {
  void (*makeSureMirvakHasAWindow)(void);
  void (*lookupSelection)(MirvakEvent *e);
};
void TextSetInputHooks(const MVTextInputHooks *hooks);
void ShellMakeSureMirvakHasAWindow(void);
void ShellLookupSelection(MirvakEvent *e);

/* The features' services text leans on: instant look-up, the usages'
** rebuild and file names, the program's data files, pinyin tones and
** syllables, the radicals, the conversion bar, the variant-insensitive
** search table and the endless lists. */
struct MVTextFeatureHooks {
  MVBool (*instantLookupIsInhibited)(MVBoolOp op);
  MVStatus (*uuReconstruct)(Wenjian *w);
  const char *(*uuFileName)(Wenjian *w);
  MVBool (*fileNameHasMirvakDataExtension)(const char *name);
  void (*describeMirvakDataFile)(Wenjian *w, const char *path, FILE *f);
  ZiNum (*nthKXRadical)(int n);
  MVStatus (*addTone)(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize);
  MVBool (*pinyinSyllableAt)(const char *s, size_t len, size_t at, size_t *start, size_t *end);
  MVBool (*cvtBarIsOpen)(void);
  void (*setIfConvertFileModified)(const char *path);
  CvtResult (*convertPinyinToHanzi)(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                    CvtCallback callback, void *data, MVBool oneSyllable);
  CvtResult (*convertHanziToOtherHomophone)(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                            CvtCallback callback, void *data);
  void (*cvtDoneWithCallback)(void);
  Wenjian *(*quickPinyinGlossToTempWenjian)(void);
  MVBool (*makeSearchStringAndTable)(const char *search, ZiNum *zins, ZiMapTable *table);
  MVBool (*uuIsTopless)(Wenjian *w);
  MVStatus (*uuToplessMoveThither)(Wenjian *w, int destination, double position, const char *newArg, int dragging);
  MVStatus (*uuToplessUp)(Wenjian *w, size_t *added);
  void (*uuToplessEconomize)(void);
  void (*uuToplessSearchEconomize)(Wenjian *w);
  void (*uuToplessSearchMemorize)(Wenjian *w, ToplessSearchRecord *r);
  void (*uuToplessSearchRestore)(Wenjian *w, ToplessSearchRecord *r);
  size_t (*uuToplessSearchRecordSize)(void);
  double (*toplessScrollbarPosition)(Wenjian *w);
  Wenjian *(*uuNewWindowForParsedCommand)(Disco *d, MVRow row, MirvakCommand *c);
  Wenjian *(*uuReplaceWindow)(Vindo *v, MirvakCommand *c);
};
void TextSetFeatureHooks(const MVTextFeatureHooks *hooks);
/* The first of the tables above that the application left a member of
** unplugged ("Setter.member"), or null; start-up stops on one. */
const char *TextFirstUnplugged(void);
MVBool FeatureInstantLookupIsInhibited(MVBoolOp op);
MVStatus FeatureUUReconstruct(Wenjian *w);
const char *FeatureUUFileName(Wenjian *w);
MVBool FeatureFileNameHasMirvakDataExtension(const char *name);
void FeatureDescribeMirvakDataFile(Wenjian *w, const char *path, FILE *f);
ZiNum FeatureNthKXRadical(int n);
MVStatus FeatureAddTone(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize);
MVBool FeaturePinyinSyllableAt(const char *s, size_t len, size_t at, size_t *start, size_t *end);
MVBool FeatureCvtBarIsOpen(void);
void FeatureSetIfConvertFileModified(const char *path);
CvtResult FeatureConvertPinyinToHanzi(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                      CvtCallback callback, void *data, MVBool oneSyllable);
CvtResult FeatureConvertHanziToOtherHomophone(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                              CvtCallback callback, void *data);
void FeatureCvtDoneWithCallback(void);
Wenjian *FeatureQuickPinyinGlossToTempWenjian(void);
MVBool FeatureMakeSearchStringAndTable(const char *search, ZiNum *zins, ZiMapTable *table);
MVBool FeatureUUIsTopless(Wenjian *w);
MVStatus FeatureUUToplessMoveThither(Wenjian *w, int destination, double position, const char *newArg, int dragging);
MVStatus FeatureUUToplessUp(Wenjian *w, size_t *added);
void FeatureUUToplessEconomize(void);
void FeatureUUToplessSearchEconomize(Wenjian *w);
void FeatureUUToplessSearchMemorize(Wenjian *w, ToplessSearchRecord *r);
void FeatureUUToplessSearchRestore(Wenjian *w, ToplessSearchRecord *r);
size_t FeatureUUToplessSearchRecordSize(void);
double FeatureToplessScrollbarPosition(Wenjian *w);
Wenjian *FeatureUUNewWindowForParsedCommand(Disco *d, MVRow row, MirvakCommand *c);
Wenjian *FeatureUUReplaceWindow(Vindo *v, MirvakCommand *c);

#endif /* CH_ABOVE_H */
