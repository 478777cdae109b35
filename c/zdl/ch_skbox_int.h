/*
** ch_skbox_int.h: the stroking box's state, shared by its commands and
** animation (ch_skbox.cpp) and its window (ch_skbox_os.cpp).
**
** States: closed (no data; window hidden or not yet made) -> showing (the
** whole character, after StartStrokingBox) -> animating (one stroke, or all
** in a row, driven by the one-shot timer 4 and the paints it asks for) ->
** showing; ReallyCloseStrokingBox goes back to closed from any state.
** `stroke` = `lastStroke` + 1 is the empty state (nothing shown).
**
** The fill queue holds every pixel of the W x W stroke bitmap, so a fill
** front of any length is revealed whole.
*/
#ifndef CH_SKBOX_INT_H
#define CH_SKBOX_INT_H

#include "zdl/ch_zz.h"

#define SKBOX_TIMER_ID 4
#define SKBOX_N_BUTTONS 7
#define SKBOX_BITMAP_ORIGIN 9       /* the stroke bitmap's origin in the window, both axes */
#define SKBOX_MAX_PRACTICE_POINTS STROKE_DETAIL_MAX
#define SKBOX_CTL_THICKER 12340001
#define SKBOX_CTL_THINNER 12340002
#define SKBOX_CTL_BAR0_UP 12340003
#define SKBOX_CTL_BAR0_DOWN 12340004
#define SKBOX_CTL_BAR1_UP 12340005
#define SKBOX_CTL_BAR1_DOWN 12340006
#define SKBOX_CTL_RESET 12340007

typedef uc MVSlowness;

typedef struct SkFillPixel {
  i16 x, y;                     /* in the stroke bitmap */
  uc opacity;                   /* 255 in plain style */
} SkFillPixel;

typedef struct StrokeBoxData {
  CoCo *coco;                   /* screen record: character box in window pixels, colour, pen */
  CoCo *bmpCoco;                /* the off-screen stroke bitmap's record */
  Miaomiao *mm;                 /* owned */
  Wenjian *w;                   /* a document referred to; forgotten when freed */
  size_t strokeCount;           /* through components */
  size_t stroke;                /* current, 0-based; lastStroke + 1 is empty */
  size_t lastStroke;
  size_t slowFillStroke;
  const MirvakRGB *slowFillColor;
  MVXY winWidth, winHeight, frameWidth, zdlWidth, zdlMargin;
  MVBool active, continueStroking, inMiddleOfStroke, doingAllStrokes, quicklyDoingPreviousStrokes;
  MVBool slowlyFilling, mustFinishStrokeThenStartNext;
  u32 pixelIndexForUnfinishedStroke; /* pixels revealed in earlier steps */
  MVBool strokeIsRed;
  MVXYi screenX, screenY, firstX, firstY;
  u32 totalPixels;              /* set pixels of the current stroke's bitmap */
  u32 pixelIndex;               /* revealed in the current pass */
  u32 delayCount;               /* pixels per step */
  size_t queueHead, queueTail;  /* ring indices into fillQueue */
  SkFillPixel *fillQueue;       /* W x W + 1 entries */
  size_t fillQueueSize;
  MVBool antialias;             /* outline style: 8-bit grey bitmap */
  MVSlowness slowness;          /* 0 = no animation */
  MVCLOCK lapse, eta;           /* ms to the next step; tick it is due */
  MVBool keepOldData;           /* the next paint only adds pixels */
  MVBool useBackBmp;
  MVBool buttonIsPressed;
  int buttonPressedId;          /* a button's command */
  MVBool buttonIsBlinking;
  MVCLOCK blinkExpirationTime;
} StrokeBoxData;

/* Module state shared by the two halves. */
extern StrokeBoxData *skData;
extern PlatWindow *skWindow;
extern Disco *skDisco;
extern MVBitmap skBitmap;       /* the W x W stroke bitmap */
extern MVOutlineData skOutline;
extern StrokeDetail *skPractice; /* head of the practice strokes (empty head record) */
extern MVRect skLimitRect;       /* the writing area */
extern MVRect skFrameRect;
extern const MVSlowness skSlownessTable[11];
extern const int skButtonCommands[SKBOX_N_BUTTONS];

/* ch_skbox.cpp */
MVStatus ProcessStrokeCommand(MirvakEvent *e, int command);
MVStatus HandleStrokingBoxEvent(MirvakEvent *e);
void StrokingBoxTimerAction(PlatWindow *win);
void ReallyCloseStrokingBox(void);
/* Remembers the window's placement while it is shown (before it is hidden or destroyed). */
void SkBoxKeepPlace(void);
/* Forgets the kept place, so that the next box opens at its first place. */
void SkBoxForgetPlace(void);
void FreeStrokeData(void);
void ClearUserWrite(void);
void SkDrawStrokes(void);          /* the stroke part of a paint */
int SkPlainPenThickness(MVXY box); /* the screen pen for a character box */
int GetStrokingSpeed(void);

/* ch_skbox_os.cpp */
PlatWindow *CreateSkBoxWindow(MVXY x, MVXY y, MVXY width, MVXY height);
void SkBoxSetWindowDimensions(StrokeBoxData *d, MVXY clientW, MVXY clientH);
void SkBoxWindowBoundsChanged(PlatWindow *win);
MVStatus InitializeStrokingBitmap(StrokeBoxData *d, MVBool resetThickness);
void InvalidateStrokingBoxWindow(void);
void SkboxSetTimer(PlatWindow *win, MVCLOCK lapse);
MVKey StrokeMouseCommand(MirvakEvent *e);
float ScaleLimitXY(float v, float min, float max);
void SetupUserWriteLimitRect(StrokeBoxData *d);
void SkStartPracticeTracking(MirvakEvent *e);
void DrawStrokingBox(void);

#endif /* CH_SKBOX_INT_H */
