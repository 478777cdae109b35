/*
** ch_cnvrt_int.h: the conversion bar's record, shared by its logic
** (ch_cnvrt.cpp: special sequences, candidates, the client's text) and its
** window (ch_cnvrt_os.cpp: layout, drawing, keys and mouse).
**
** There is at most one bar record, `mD`, null while no bar is open. While it
** exists the client's text already holds the current candidate in place of
** what was typed: `portionLen` bytes before the client's insertion point.
** States of a choice: open (each step answers CVT_BAR_OPEN), done
** (CVT_DONE), cancelled (CVT_CANCELLED), handed back (CVT_NOT_FOR_BAR);
** CvtFinish ends all but the open one and frees the record.
*/
#ifndef CH_CNVRT_INT_H
#define CH_CNVRT_INT_H

#include "convert/ch_cnvrt.h"
#include "dict/ch_py.h"

#include <cstddef>

#define CVT_BAR_WIDTH 610
#define CVT_BAR_HEIGHT 74
#define CVT_BUTTON_LEFT 46   /* left edge of the first candidate button */
#define CVT_BUTTON_WIDTH 44  /* a character button */
#define CVT_PAGE_RIGHT 484   /* phrase buttons end left of this */
#define CVT_MAX_PHRASES_A_PAGE 7
#define CVT_CHARS_A_PAGE 10
#define CVT_MAX_CHARS 1200   /* character candidates of a syllable or reading */
#define CVT_MAX_STROKE_CHARS 8000
#define CVT_MAX_READINGS 20

/* The client's text (see ConvertPinyinToHanzi). */
typedef struct ConvertStuff {
  char *s;           /* UTF-8, NUL-terminated, edited in place */
  size_t *lenp;      /* its length, bytes */
  size_t *ofsp;      /* the insertion point, bytes */
  size_t sSize;      /* capacity of s with the terminator */
  size_t portionLen; /* bytes before *ofsp that hold the candidate shown now */
} ConvertStuff;

/* One phrase candidate. */
typedef struct PhrasePYInfo {
  size_t lengthTop, lengthBottom;        /* bytes of ciTop and ciBottom */
  MVXY pixWidTop, pixWidBottom;          /* pixels at row heights 44 and 26 */
  MVXY pixWidButton;                     /* the larger plus 8 */
  char ciTop[81];                        /* the word */
  char ciBottom[403];                    /* "0 " and the plain pinyin; the 0 is the button's digit */
  MVBool isVariant;                      /* another written form of the entry before it */
} PhrasePYInfo;

/* One page of phrase buttons. */
typedef struct PhraseMenu {
  size_t base;                          /* index of the page's first phrase */
  size_t count;                         /* phrases on the page, 1..7 */
  MVXY x[CVT_MAX_PHRASES_A_PAGE];       /* left edge of each button */
} PhraseMenu;

typedef struct ConvertMenuData {
  ConvertStuff *cs;       /* the client's text; null when choosing from a list */
  PhraseMenu *pm;         /* phrase mode: one per page (lastMenu + 1 used) */
  PhrasePYInfo *ppi;      /* phrase mode: totalCount records */
  char *origString;       /* the client's text before the bar opened */
  size_t origLen, origOfs;
  ZiNum origZin;          /* other-homophone mode: the character that was there */
  ZiNum *zinArray;        /* character candidates */
  PySyl *spyArray;        /* other-homophone mode: the readings offered */
  PySyl spy;              /* the reading of the candidates; 0 for strokes or a list */
  size_t totalCount;      /* candidates */
  size_t visCount;        /* candidates on the current page */
  size_t maxVisCount;     /* characters a page: 10 */
  size_t current;         /* index on the page of the chosen candidate */
  size_t thisMenu, lastMenu; /* current and last page, 0-based */
  size_t nSyls;           /* 0 stroke count, 1 characters, 2+ phrase syllables */
  size_t thisReading, nReadings;
  int strokeCount;        /* the count typed, or -1 */
  MVBool done, canceled, mustFixClient, doingOther, doingGeneric;
  MVBool *updateP;        /* the client's flag: its text changed */
  MVBool shift;           /* Shift with the last key or mouse event */
  char leftButtonText[6], rightButtonText[6];
} ConvertMenuData;

extern ConvertMenuData *mD;

/* ch_cnvrt.cpp */
MVStatus ReallyConvert(MVBool singleSyllable);
void CvtOtherUpdate(void);
void CMDPrep(void);
void CvtFixClient(void);
void CvtDoCallback(CvtResult status);
void FreeConvertMenuData(void);  /* frees mD and everything it owns */
MVBool CvtPhraseMode(void);      /* nSyls >= 2 */
/* The index among all candidates of the page's entry i. */
size_t CvtAbsoluteIndex(size_t i);

/* ch_cnvrt_os.cpp */
MVStatus CvtDiscoPrep(void);
void CvtLayoutPhrasePages(void);
void CvtRecountVisible(void);
void CvtUpdate(void);
void CvtShowWindow(void);        /* brings the prepared bar to the front and updates it */
void CvtHideWindow(void);
Disco *CvtDisco(void);            /* the bar's drawing context, or null */

#endif /* CH_CNVRT_INT_H */
