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
typedef struct ZiMapTable ZiMapTable;

/* ---- The conversion bar -------------------------------------------------- */
MVBool ConversionBarIsActive(void);
CvtResult ConvertPinyinToHanzi(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                               CvtCallback callback, void *data, MVBool oneSyllable);
CvtResult ConvertHanziToOtherHomophone(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                       CvtCallback callback, void *data);
void CvtDoneWithCallback(void);
void CvtFinish(void);
void CvtWrapUp(void);
void DestroyCvtWindow(void);

/* ---- Forms, folding and fixes ------------------------------------------- */
ZiNum ConvertDigitToSuperscript(ZiNum zin);
void DisambiguateThis(Wenjian *w, const char *textAtSelection);
MVBool MakeSearchStringAndTable(const char *search, ZiNum *zins, ZiMapTable *table);
ZiNum MapZi(ZiMapTable *table, ZiNum zin);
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
