/*
** ch_trid.h: buttons and checkboxes the program draws itself (titlebar
** boxes, scrollbar arrows, toolbar, own dialogs), raised or sunk with four
** shades under 3-D shading or as rounded frames in the flat style, and the
** tracking of a press until the release.
*/
#ifndef CH_TRID_H
#define CH_TRID_H

#include "mirvak.h"

typedef struct MVButton MVButton;
typedef void (*MVButtonFaceFn)(MVButton *b);

struct MVButton {
  Disco *disco;          /* drawing context; a button without one is not drawn */
  MVRect *r;             /* the rectangle, owned by the caller */
  const char *text;      /* label (markup), or null */
  MVButtonFaceFn func;   /* draws the face after the label, or null */
  void *funcData;        /* the face routine's data */
  MVBool isPressed;
  MVBool def;            /* a dialog's default button: thicker frame */
  MVBool disabled;       /* label in the medium shadow */
  MVBool *ownerPressed;  /* when set, every change of isPressed is copied here */
};

typedef void (*MVButtonFn)(MirvakEvent *e, void *data);
typedef void (*MVButtonExFn)(MirvakEvent *e, MVBool pressedAtRelease, void *data);

void InitializeMVButton(MVButton *b, Disco *D);
MVBool MVButtonPressed(MVButton *b, MVBoolOp op);
void DrawMVButton(MVButton *b);
void DrawMVButtonText(MVButton *b);
void Draw3DOutline(Disco *D, const MVRect *r, MVBool concave);
void DrawButtonThisColor(MVButton *b, Yanse color);
/* The face of an arrow button: a filled triangle centred in the button, of
** size half its height less 4, pointing up when funcData is ButtonFaceUp()
** and down otherwise; in the button text colour, the medium shadow while
** disabled, one pixel right and down while pressed. */
void DrawUpDownButtonGraphic(MVButton *b);
void *ButtonFaceUp(void);
void DrawCheckbox(Disco *D, MVXY x, MVXY y, MVBool checked);
void TrackMouseInMVButtonWaitMouseUp(MirvakEvent *e, MVButton *b, MVButtonFn fn, void *data);
void TrackMouseInMVButtonWaitMouseUpEx(MirvakEvent *e, MVButton *b, MVButtonExFn fn, void *data);
void TrackMouseInMVButtonWaitMouseUpEither(MirvakEvent *e, MVButton *b, MVButtonFn fn, MVButtonExFn exFn,
                                           void *data);
/* The mouse-tracking callback of a button press (data: the tracking record). */
int32_t MooseSquirrelCallback(MirvakEvent *e, void *data);
void BlinkMVButton(void);

#endif /* CH_TRID_H */
