/*
** ch_bihua.h: the strokes of a character's radicals, the stroke index
** "bihua.mirvaktree" and the pages that list characters by stroke count and
** by radical.
*/
#ifndef CH_BIHUA_H
#define CH_BIHUA_H

#include "mirvak.h"
#include "zdl/ch_zdlhook.h" /* RAD_MAX_STROKES */

#include <cstddef>

typedef struct Miaomiao Miaomiao;
typedef struct MessageList MessageList;
typedef struct MirvakTree MirvakTree;

#define RAD_MAX_FORMS 500       /* forms of one radical, its Kangxi character included */
#define BIHUA_MAX_STROKES 98    /* strokes a stroke-count key covers */
#define BIHUA_RADICAL_KEY 99    /* first byte of every radical key ("c") */
#define BIHUA_MAX_KEY 48

/* ---- Radical strokes ------------------------------------------------------ */
/* Marks in isRadical (RAD_MAX_STROKES bytes) the strokes of radical number
** whichRad (0 = the first) of the description; MV_NOT_OK when they cannot be
** found. */
MVStatus GetRadStrokesFromMiaomiao(const Miaomiao *mm, int whichRad, uc *isRadical);
/* radRes[0]: strokes of the whichRad-th radical (0 = the first) of the
** character's description, radRes[1]: the other strokes; both 0 without a
** description. */
void GetRadResStrokeCountsFromZinVar(ZiNum zin, VarSel var, int whichRad, uc *radRes);
/* The search for radical radNumber in a description without codes; fiveBuf
** holds the classes of its strokeCount strokes. */
MVStatus GetRadStrokesFromNoodles(const Miaomiao *mm, int radNumber, size_t strokeCount, uc *isRadical,
                                  const uc *fiveBuf);
/* The number of forms of radical 1..214 (0 for others or without the forms
** file), copied into radForms (RAD_MAX_FORMS) when it is not null. */
u16 GetRadForms(ZiNum *radForms, int radNumber);
/* Reads the forms from the file at path instead of the database folder's
** (tools); MV_ERR_FNF when it cannot be opened. */
MVStatus RadFormsLoadFile(const char *path);
/* Forgets the forms read, so the next call reads the file again (tests). */
void RadFormsForget(void);

/* ---- Stroke index ------------------------------------------------------- */
/* Packs classes 0..4 three to a byte (c1 * 25 + c2 * 5 + c3); bytes written,
** at most keySize (a longer result warns and is cut). */
size_t CompressFiveBuf(uc *key, size_t keySize, const uc *classes, size_t n);
/* Files the radical keys of one description in index (when not null); the
** stroke count, or 0 when the character is not to be indexed. fiveBuf
** receives the classes (BIHUA_MAX_STROKES). */
size_t RadicalIndexFromStrokedFontWithMiaomiao(const Miaomiao *mm, MirvakTree *index, int uniRad, uc *fiveBuf,
                                               MessageList *m);
MVStatus CheckZdlRadicalConsistent(const Miaomiao *mm, MessageList *m);

typedef struct ProgressEventInfo ProgressEventInfo;

/* The builder's job record. */
typedef struct FiveIndexInfo {
  MVBool doProgress;            /* 1: on the worker behind "Indexing strokes..." */
  MVCLOCK startTime;            /* tick when the job began */
  MVBool success;
  MessageList *m;               /* messages for the user; may be null */
  Wenjian *w;                   /* the results document, or null */
  ProgressEventInfo *pei;       /* the running job, polled for a stop; null inline */
  MirvakTree *biTree;           /* the index being written */
  struct PlatReplace *out;      /* its replace of the old index, while a build runs */
  u32 countSoFar;               /* code points visited */
  u32 totalCount;               /* code points to visit */
  u32 indexedCount;             /* characters filed by stroke count */
  u32 totalNoZdlCount;          /* without a description */
  u32 totalNoZdlPuaBmpCount;    /* of those, private use U+E000..U+F8FF */
  u32 totalNoZdlUroUnassignedCount; /* of those, U+9FD6..U+9FFF */
  u32 totalNonCjkCount;
} FiveIndexInfo;
/* Visits every described code point and files it (the worker's body). */
void FiveIndexWorkerInner(FiveIndexInfo *job);
int FiveIndexCalcPercentage(const FiveIndexInfo *job);
/* Builds "bihua.mirvaktree" in folder on the calling thread: written under
** a temporary name beside the old index and put in its place in one step;
** a failure leaves the old index in place.
** MV_OK, or MV_NOT_OK with the reason in m. */
MVStatus FiveIndexInFolder(const char *folder, FiveIndexInfo *job);
/* Rebuilds the data folder's stroke index from the loaded descriptions on
** the worker, behind the progress dialog "Indexing strokes...", then
** acknowledges the total and (unless the caller is about to quit) shows the
** counts in a window "ZDL Indexing Results" and any messages in a window
** "Message". MV_OK when the new index is in place and nothing was said. */
MVStatus FiveIndex(MVBool callerWillQuit);
/* Whether the data folder has descriptions but no stroke index. */
MVBool StrokeIndexIsMissing(void);

/* The stroke index for reading, or null. */
MirvakTree *OpenBihuaTree(void);
/* Characters with strokeCount strokes (30 and more as one when maxThirty),
** at most maxCount, those the hanzi filter in force drops left out; count25
** (25 counters, or null) counts them by the classes of their first two
** strokes. */
size_t ZinEtcFromBihua(int strokeCount, ZiNum *zinArray, size_t maxCount, u32 *count25, MVBool maxThirty);
size_t ZinArrayFromBihua(int strokeCount, ZiNum *array, size_t maxCount);
size_t ZinArrayFromBihuaRecog(int strokeCount, ZiNum *array, size_t maxCount);

/* ---- Pages ---------------------------------------------------------------- */
typedef struct MirvakEvent MirvakEvent;
int KXRadicalStrokeCount(int radNumber);        /* 1..214, else 0 */
/* The colour of the n-th stroke-count group (0 first) of the colourful
** radicals page: thirteen colours in turn. */
const char *BushouGroupColor(int group);
void BiHuaTitle(int strokeCount, char *buf, size_t bufSize);
/* The builders of the pages: characters by stroke count ("bihua N"), the
** radicals by number and by stroke count, one radical's characters ("bs N
** [character to highlight]"). MV_NOT_OK closes the window. */
MVStatus DoUseBiHua(Wenjian *w);
MVStatus DoUseBushouHanzi(Wenjian *w);
MVStatus DoUseBushouNum(Wenjian *w, MirvakEvent *e);
MVStatus DoUseBushouStroke(Wenjian *w);
void FillBushouNum(MirvakEvent *e, Wenjian *w);
void BushouNumToggleColor(Wenjian *w);          /* the "caise" button */
void WjAppendRadPrevNextLine(Wenjian *w, int radical);

#endif /* CH_BIHUA_H */
