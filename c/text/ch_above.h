/*
** ch_above.h: the calls the text area makes to the areas above it.
**
** The text area (documents, editing, opening, saving, find) never includes
** the shell or the features. Where it must still have the shell act on a
** sub-window, start a long job behind the progress dialog, make sure a
** window exists, look a selection up or describe a data file, it calls one
** of the functions below, which goes through a hook table that the
** application plugs in when the program is loaded (app/ch_plug.cpp). Each
** function is named after the call it makes (ShellMaximizeSubWindow calls
** MaximizeSubWindow), Shell for the shell's and Feature for a feature's.
** The conversion feature's services are one table it registers itself
** (MVConversionService). Every member is needed: start-up stops, naming it,
** when one is left null (TextFirstUnplugged), so none has a default.
*/
#ifndef CH_ABOVE_H
#define CH_ABOVE_H

#include "mirvak.h"
#include "plat.h"
#include "text/ch_vindo.h" /* ROW_ANY */

#include <cstdio>

/* ---- Records text shares with the areas it calls ------------------------- */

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

/* ---- The hooks ------------------------------------------------------------ */

/* The view: what the shell does to sub-windows (make one current, move
** titlebars), where it draws a titlebar's text, and the toolbar's
** navigation tools shown (for the document that is navigated with them).
** Walking the sub-windows, their rows and histories are text's own
** (ch_vindo.h). */
struct MVTextViewHooks {
  MVXYi (*showGetTitleX)(Wenjian *w, char *buf, size_t size);
  MVStatus (*maximizeSubWindow)(Vindo *v);
  MVStatus (*moveTitlebarDown)(Vindo *v);
  void (*vvSetCurrent)(Vindo *v);
  void (*showNavigationTools)(void);
};
void TextSetViewHooks(const MVTextViewHooks *hooks);
MVXYi ShellShowGetTitleX(Wenjian *w, char *buf, size_t size);
MVStatus ShellMaximizeSubWindow(Vindo *v);
MVStatus ShellMoveTitlebarDown(Vindo *v);
void ShellVVSetCurrent(Vindo *v);
void ShellShowNavigationTools(void);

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

/* The features' services text leans on: describing one of the program's
** data files (which dictionary it belongs to) in the window opening it.
** (The usages' windows, rebuilds and endless lists go through the
** dispatcher's table of ch_usage.h, the conversion's services through
** MVConversionService below.) */
struct MVTextFeatureHooks {
  void (*describeMirvakDataFile)(Wenjian *w, const char *path, FILE *f);
};
void TextSetFeatureHooks(const MVTextFeatureHooks *hooks);
/* The conversion feature's one service to text: the conversion bar (open
** or not; the pinyin or characters before the caret converted, the result
** told through callback; a conversion with a callback ended), the
** conversion file saved under path, the quick pinyin gloss of the
** selection in a scratch document, and the variant-insensitive search
** string and table. The conversion feature registers it once, when the
** program is loaded (TextSetConversionServiceAtLoad); start-up checks it
** whole. */
struct MVConversionService {
  MVBool (*cvtBarIsOpen)(void);
  void (*setIfConvertFileModified)(const char *path);
  CvtResult (*convertPinyinToHanzi)(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                    CvtCallback callback, void *data, MVBool oneSyllable);
  CvtResult (*convertHanziToOtherHomophone)(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                            CvtCallback callback, void *data);
  void (*cvtDoneWithCallback)(void);
  Wenjian *(*quickPinyinGlossToTempWenjian)(void);
  MVBool (*makeSearchStringAndTable)(const char *search, ZiNum *zins, ZiMapTable *table);
};
void TextSetConversionService(const MVConversionService *service); /* copied; null clears it */
bool TextSetConversionServiceAtLoad(const MVConversionService *service);
const MVConversionService *TextConversion(void);
/* The first of the tables above that the application left a member of
** unplugged ("Setter.member"), or null; start-up stops on one. */
const char *TextFirstUnplugged(void);
void FeatureDescribeMirvakDataFile(Wenjian *w, const char *path, FILE *f);

#endif /* CH_ABOVE_H */
