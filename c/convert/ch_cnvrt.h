/*
** ch_cnvrt.h: what the rest of the system calls of the conversion bar, the
** full and simple form tables and the transformations.
**
** Declarations only; the conversion modules define them.
*/
#ifndef CH_CNVRT_H
#define CH_CNVRT_H

#include "mirvak.h"
#include "plat.h"

#include <cstddef>

#define OSWIN_CATEGORY_CONVERSION_BAR 65460003u

/* The result of a conversion request. */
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

/* ---- The conversion bar -------------------------------------------------- */
/* The client's text is buf (UTF-8, NUL-terminated, bufSize bytes of room with
** the terminator), *len bytes long, the insertion point at byte *caret; all
** three are edited in place and *updated is set whenever the text changed.
** The callback hears every later step of an open bar (CVT_BAR_OPEN) and the
** final result; after a final result the bar never touches buf again. */
MVBool ConversionBarIsActive(void);
MVBool CvtBarIsOpen(void);  /* the same question, asked by the timer */
MVBool CvtDoingGeneric(void); /* a bar is open and chooses from a given list */
CvtResult ConvertPinyinToHanzi(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                               CvtCallback callback, void *data, MVBool oneSyllable);
CvtResult ConvertHanziToOtherHomophone(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                       CvtCallback callback, void *data);
/* Opens the bar on a copy of the count characters; the choice is typed
** through the key queue. */
CvtResult ChooseFromListOfHanzi(const ZiNum *zinArray, size_t count);
MVBool ConvertTableModified(MVBoolOp op); /* the convert table must be reloaded */
void CvtDoneWithCallback(void);
void CvtFinish(void);
void CvtWrapUp(void);
void DestroyCvtWindow(void);
PlatWindow *CvtWindow(void);              /* the bar's window, or null */
/* Keys and mouse presses of the bar (also reached from its window). */
CvtResult CvtDealWithKey(MVKey key);
CvtResult CvtDealWithKeyEvent(MirvakEvent *e);
CvtResult CvtDealWithMouse(MirvakEvent *e);
MVStatus HandleConversionBarEvent(MirvakEvent *e);
void DrawConversionBar(void);
/* Instant look-up over the bar: the candidate under x, or the current one. */
MVStatus CvtGetTextForInstantLookup(PlatWindow *osWin, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
MVStatus CvtGetSelectionForInstantLookup(char *buf, size_t bufSize, size_t *offset);

/* ---- Forms, folding and fixes ------------------------------------------- */
ZiNum ConvertDigitToSuperscript(ZiNum zin);
void DisambiguateThis(Wenjian *w, const char *textAtSelection);
/* The search string's characters into zins (one entry a character and a
** closing 0), folded and with the table filled when the inclusive search
** option is on; returns that option (map the text with MapZi when set). */
MVBool MakeSearchStringAndTable(const char *search, ZiNum *zins, ZiMapTable *table);
ZiNum MapZi(ZiMapTable *table, ZiNum zin); /* the representative of a text character */
/* Tests: where the variant lists of characters come from (null: the
** character dictionary). */
void CvtSetVariantSourceForTests(size_t (*fn)(ZiNum zin, ZiNum *variants));
void SetIfConvertFileModified(const char *path);
Wenjian *QuickPinyinGlossToTempWenjian(void);
void SortWenjian(Wenjian *w, WjPos start, WjPos end);

/* ---- Transformations ---------------------------------------------------- */
/* One transformation run: the source range, the destination and progress.
** (The fields the workers built so far use; the framework adds its own.) */
typedef struct XformOptions {
  Wenjian *wSrc;  /* the source document */
  Wenjian *wDst;  /* the destination document, written at its end */
  WjPos start;    /* the source range, bytes */
  WjPos end;
  WjPos pos;      /* progress: the source position reached */
  void *foo;      /* the worker's own record */
} XformOptions;
int NumTransformations(void); /* 43 */
const char *TransformDescription(int index);
const char *GetCurrentTransform(void);
void SetCurrentTransform(const char *descriptionOrName);
MVBool IsTransformationHidden(int index, int value);
char *CustomTransformVisibilities(void); /* caller frees; null when none differs */
void LoadCustomTransformVisibilities(const char *text);
void MakeTransformedCopy(MirvakEvent *e);
void MtcNumberLinesZero(void);

#endif /* CH_CNVRT_H */
