/*
** ch_high.h: selection ranges moved by one motion (anchor and free end) and
** the program's one insertion point.
*/
#ifndef CH_HIGH_H
#define CH_HIGH_H

#include "mirvak.h"

/* The selection being changed by one motion; on the caller's stack. */
typedef struct HighlightInfo {
  Twxt *text;        /* the text whose selection is edited */
  WjPos start, end;  /* the selection range, bytes */
  WjPos len;         /* its length when prepared */
  WjPos freeEnd;     /* the moving end: start when backwards, else end */
  MVBool shift;      /* Shift held: the motion extends the selection */
  MVBool backwards;  /* the text's backwards flag when prepared */
} HighlightInfo;

/* Fills hi from the text's selection (repaired when invalid); returns freeEnd. */
WjPos HighlightPrepare(HighlightInfo *hi, Twxt *text, MVBool shift);
void HighlightMoveLeft(HighlightInfo *hi, WjPos newFreeEnd);
void HighlightMoveRight(HighlightInfo *hi, WjPos newFreeEnd);
void UpdateHighlight(HighlightInfo *hi); /* stores the range in the text */
void HighlightAdjustTopless(HighlightInfo *hi, WjPos addedSize);

/* ---- The insertion point ---------------------------------------------- */
typedef enum IPState { IP_STATE_RESET = 0, IP_STATE_VISIBLE = 1, IP_STATE_INVISIBLE = 2 } IPState;
void IPSet(Disco *D);        /* places it at the pen */
void IPPaint(Disco *D);      /* draws it unless in the off phase */
void IPInvalidate(Disco *D); /* asks for its rectangle to be repainted */
void IPBlink(Disco *D);      /* the blink step of the application timer */
void IPSolid(void);          /* shown steadily until the next blink */
MVBool IPStateIsReset(void);
IPState IPGetState(void);
MVXYi IPGetXY(MVXY *x, MVXY *y);   /* position; returns its height */
MVXYi IPGetWidth(void);
/* The blink period: the caret blink time to the nearest 250 ms. */
u32 IPBlinkPeriod(u32 blinkTimeMs);

#endif /* CH_HIGH_H */
