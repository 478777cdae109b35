/*
** ch_trid.cpp: buttons and checkboxes drawn by the program.
**
** An MVButton is a plain record owned by its caller (titlebar boxes,
** scrollbar arrows and thumbs, dialogs), initialised before each use. Under
** 3-D shading it is drawn raised or sunk with four shades of the colour
** module; in the flat style as a rounded frame, inverted while pressed. A
** press is tracked through the mouse tracking until the release, one at a
** time, with the button drawn pressed while the pointer is over it.
*/
#include "shell/ch_trid.h"

#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_south.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "text/ch_track.h"

#include <cstring>

typedef struct MooseSquirrelData {
  MVButton *b;
  MVButtonFn fn;
  MVButtonExFn exFn;
  void *data;
  MirvakEvent *e;
} MooseSquirrelData;

static MooseSquirrelData tracking;

void
InitializeMVButton(MVButton *b, Disco *D)
{
  if (b == nullptr) return;
  memset(b, 0, sizeof *b);
  b->disco = D;
}

MVBool
MVButtonPressed(MVButton *b, MVBoolOp op)
{
  if (b == nullptr) return 0;
  MVBool v = GetSetOrToggle(&b->isPressed, op);
  if (op != MV_ASK && b->ownerPressed) *b->ownerPressed = v;
  return v;
}

void
Draw3DOutline(Disco *D, const MVRect *r, MVBool concave)
{
  if (D == nullptr || r == nullptr) return;
  MVXY x = r->x, y = r->y, w = r->w, h = r->h;
  if (!Use3DShading(MV_ASK)) {
    DiscoOutlineMVRect(D, r, ButtonTextColor());
    return;
  }
  const MirvakRGB *outerTL, *innerTL, *innerBR, *outerBR;
  if (concave) {
    outerTL = ButtonMediumShadow(), innerTL = ButtonDarkShadow(), innerBR = ButtonLightColor(),
    outerBR = ButtonHighlightColor();
  } else {
    outerTL = ButtonLightColor(), innerTL = ButtonHighlightColor(), innerBR = ButtonMediumShadow(),
    outerBR = ButtonDarkShadow();
    if (ButtonFaceColor()[0] == ButtonLightColor()[0]) outerTL = ButtonHighlightColor(), innerTL = ButtonFaceColor();
  }
  DiscoDrawLine(D, x, y, x, y + h - 2, outerTL);
  DiscoDrawLine(D, x, y, x + w - 2, y, outerTL);
  DiscoDrawLine(D, x + 1, y + 1, x + 1, y + h - 3, innerTL);
  DiscoDrawLine(D, x + 1, y + 1, x + w - 3, y + 1, innerTL);
  DiscoDrawLine(D, x + 1, y + h - 2, x + w - 2, y + h - 2, innerBR);
  DiscoDrawLine(D, x + w - 2, y + 1, x + w - 2, y + h - 2, innerBR);
  DiscoDrawLine(D, x, y + h - 1, x + w - 1, y + h - 1, outerBR);
  DiscoDrawLine(D, x + w - 1, y, x + w - 1, y + h - 1, outerBR);
}

void
DrawMVButtonText(MVButton *b)
{
  if (b == nullptr || b->disco == nullptr || b->r == nullptr || b->text == nullptr) return;
  Disco *D = b->disco;
  MVRect *r = b->r;
  MVXYi keepRow = D->rowhi, keepAscii = D->asciiFixedWidth;
  Yanse keepColor = D->color;
  DiscoFixAsciiWidth(D, 0); /* labels as documents draw text */
  MVXYi rh = r->h - 6;
  if (rh > 28) rh = 28;
  DiscoSetRowhi(D, rh);
  MVXY width = PixelsWide(D, b->text);
  int p = b->isPressed ? 1 : 0;
  MVXY y = r->y + (r->h - 6 > 28 ? 2 + (r->h - 34) / 2 : r->h - 6 > 17 ? 2 : 1);
  DiscoSetXY(D, r->x + (r->w - width) / 2 + p, y + p);
  DiscoSetColor(D, b->disabled ? ButtonMediumShadow() : ButtonTextColor());
  SouthOne(D, nullptr, b->text, SOUTH_DRAW | SOUTH_ONE_LINE | SOUTH_NO_CLEAR, nullptr);
  DiscoSetRowhi(D, keepRow);
  DiscoFixAsciiWidth(D, keepAscii);
  DiscoSetColor(D, keepColor);
}

static void
DrawLabelAndFace(MVButton *b)
{
  if (b->text) DrawMVButtonText(b);
  if (b->func) b->func(b);
}

void
DrawMVButton(MVButton *b)
{
  if (b == nullptr || b->disco == nullptr || b->r == nullptr) return;
  Disco *D = b->disco;
  MVRect r = *b->r;
  DiscoFillMVRect(D, &r, ButtonFaceColor());
  if (Use3DShading(MV_ASK)) {
    if (b->def) {
      DiscoOutlineMVRect(D, &r, ButtonDarkShadow());
      r = MVRect{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    }
    if (b->def && b->isPressed)
      DiscoOutlineMVRect(D, &r, ButtonMediumShadow());
    else
      Draw3DOutline(D, &r, b->isPressed);
    DrawLabelAndFace(b);
    return;
  }
  if (b->def)
    DiscoThickFrameButtonMVRect(D, &r, ButtonTextColor());
  else
    DiscoOutlineRoundMVRect(D, &r, ButtonTextColor());
  if (b->isPressed) {
    b->isPressed = 0;
    DrawLabelAndFace(b);
    DiscoHighlightRoundMVRect(D, &r);
    b->isPressed = 1;
    return;
  }
  DrawLabelAndFace(b);
}

void *
ButtonFaceUp(void)
{
  static char up;
  return &up;
}

void
DrawUpDownButtonGraphic(MVButton *b)
{
  if (b == nullptr || b->disco == nullptr || b->r == nullptr) return;
  const MVRect *r = b->r;
  int p = b->isPressed ? 1 : 0;
  MVXY size = r->h / 2 - 4;
  if (size < 1) size = 1;
  Disco *D = b->disco;
  Yanse keep = D->color;
  DiscoSetColor(D, b->disabled ? ButtonMediumShadow() : ButtonTextColor());
  MVXY cx = r->x + r->w / 2 + p, cy = r->y + r->h / 2 - size / 2 + p;
  if (b->funcData == ButtonFaceUp())
    DiscoFillUpPointingTriangle(D, cx, cy, size);
  else
    DiscoFillDownPointingTriangle(D, cx, cy, size);
  DiscoSetColor(D, keep);
}

void
DrawButtonThisColor(MVButton *b, Yanse color)
{
  if (b == nullptr || b->disco == nullptr || b->r == nullptr) return;
  MVRect *r = b->r;
  int p = b->isPressed ? 1 : 0;
  DiscoFillXYWH(b->disco, r->x + 4 + p, r->y + 4 + p, r->w - 8, r->h - 8, color);
}

void
DrawCheckbox(Disco *D, MVXY x, MVXY y, MVBool checked)
{
  if (D == nullptr) return;
  if (Use3DShading(MV_ASK)) {
    MVRect r = {x, y, 15, 15};
    Draw3DOutline(D, &r, 1);
    DiscoFillXYWH(D, x + 2, y + 2, 11, 11, &ButtonTextColor()[1]);
  } else {
    DiscoFillXYWH(D, x + 1, y + 1, 13, 13, &ButtonTextColor()[1]);
    DiscoOutlineXYWH(D, x, y, 15, 15, ButtonTextColor());
  }
  if (!checked) return;
  const MirvakRGB *c = ButtonTextColor();
  DiscoDrawLine(D, x + 2, y + 8, x + 4, y + 10, c);
  DiscoDrawLine(D, x + 3, y + 8, x + 5, y + 10, c);
  DiscoDrawLine(D, x + 6, y + 11, x + 14, y + 3, c);
  DiscoDrawLine(D, x + 5, y + 11, x + 13, y + 3, c);
}

static void
RepaintButtonWindow(MVButton *b)
{
  PlatWindow *win = DiscoOSWindow(b->disco);
  if (win) plat_window_invalidate(win, nullptr);
}

int32_t
MooseSquirrelCallback(MirvakEvent *e, void *data)
{
  MooseSquirrelData *t = (MooseSquirrelData *)data;
  MVButton *b = t->b;
  t->e = e;
  MVRect *r = b->r;
  MVBool inside = r && e->x >= r->x && e->x < r->x + r->w && e->y >= r->y && e->y < r->y + r->h;
  switch (e->what) {
  case MV_EV_MOUSE_DOWN:
    MVButtonPressed(b, MV_SET_TRUE);
    if (r && DiscoOSWindow(b->disco)) plat_window_invalidate(DiscoOSWindow(b->disco), r);
    break;
  case MV_EV_MOUSE_UP: {
    MVBool wasPressed = b->isPressed;
    if (wasPressed) {
      MVButtonPressed(b, MV_SET_FALSE);
      RepaintButtonWindow(b);
      if (t->fn) t->fn(e, t->data);
    }
    if (t->exFn) t->exFn(e, wasPressed, t->data);
    break;
  }
  case MV_EV_WAIT_MOUSE_FREE:
    /* the tracking ended without a release (the capture was taken away):
    ** the button comes up and nothing is reported */
    if (b->isPressed) {
      MVButtonPressed(b, MV_SET_FALSE);
      RepaintButtonWindow(b);
    }
    break;
  default:
    if (e->what == MV_EV_MOUSE_DRAGGED && inside != b->isPressed) {
      MVButtonPressed(b, inside ? MV_SET_TRUE : MV_SET_FALSE);
      RepaintButtonWindow(b);
    }
    break;
  }
  return 0;
}

void
TrackMouseInMVButtonWaitMouseUpEither(MirvakEvent *e, MVButton *b, MVButtonFn fn, MVButtonExFn exFn, void *data)
{
  if (e == nullptr || b == nullptr) return;
  tracking = MooseSquirrelData{b, fn, exFn, data, e};
  MirvakWaitForMouseUp(e, MooseSquirrelCallback, DiscoOSWindow(b->disco), &tracking);
}

void
TrackMouseInMVButtonWaitMouseUp(MirvakEvent *e, MVButton *b, MVButtonFn fn, void *data)
{
  TrackMouseInMVButtonWaitMouseUpEither(e, b, fn, nullptr, data);
}

void
TrackMouseInMVButtonWaitMouseUpEx(MirvakEvent *e, MVButton *b, MVButtonExFn fn, void *data)
{
  TrackMouseInMVButtonWaitMouseUpEither(e, b, nullptr, fn, data);
}

void BlinkMVButton(void) {}
