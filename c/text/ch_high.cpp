/*
** ch_high.cpp: turning a motion into a new selection range, and the one
** insertion point of the program.
**
** A selection has a fixed end (the anchor) and a moving end (the free end);
** the text's backwards flag says the free end is the start. A Shift motion
** that carries the free end across the anchor reverses the selection; a
** motion without Shift always ends with an empty selection at the new place.
**
** The insertion point is a thin bar inverted into the window where the
** painter met the cursor's position. States: IP_STATE_RESET (not shown yet)
** -> IP_STATE_VISIBLE <-> IP_STATE_INVISIBLE at each blink time (IPBlink);
** IPSolid and IPPaint force IP_STATE_VISIBLE.
*/
#include "text/ch_high.h"

#include "base/ch_time.h"
#include "draw/ch_disco.h"
#include "text/ch_above.h"
#include "text/ch_text.h"

/* The caret blink time GTK uses unless the desktop says otherwise. */

WjPos
HighlightPrepare(HighlightInfo *hi, Twxt *text, MVBool shift)
{
  hi->text = text;
  hi->shift = shift;
  TwxtGetHighlightRange(text, &hi->start, &hi->end); /* repairs an invalid range */
  hi->len = hi->end - hi->start;
  if (hi->len == 0) TwxtHighlightIsBackwards(text, MV_SET_FALSE);
  hi->backwards = TwxtHighlightIsBackwards(text, MV_ASK);
  hi->freeEnd = hi->backwards ? hi->start : hi->end;
  return hi->freeEnd;
}

void
UpdateHighlight(HighlightInfo *hi)
{
  if (!hi->shift) hi->start = hi->end = hi->freeEnd;
  if (hi->start == hi->end) TwxtHighlightIsBackwards(hi->text, MV_SET_FALSE);
  TwxtSetHighlightRange(hi->text, hi->start, hi->end);
}

void
HighlightMoveLeft(HighlightInfo *hi, WjPos f)
{
  hi->freeEnd = f;
  if (hi->shift) {
    MVBool back = TwxtHighlightIsBackwards(hi->text, MV_ASK);
    if (back) {
      hi->start = f;
    } else if (hi->start > f) { /* crosses the anchor: reverses */
      hi->end = hi->start;
      hi->start = f;
      TwxtHighlightIsBackwards(hi->text, MV_SET_TRUE);
    } else {
      hi->end = f;
    }
  }
  UpdateHighlight(hi);
}

void
HighlightMoveRight(HighlightInfo *hi, WjPos f)
{
  hi->freeEnd = f;
  if (hi->shift) {
    MVBool back = TwxtHighlightIsBackwards(hi->text, MV_ASK);
    if (back && hi->end < f) { /* crosses the anchor: forward again */
      hi->start = hi->end;
      hi->end = f;
      TwxtHighlightIsBackwards(hi->text, MV_SET_FALSE);
    } else if (back) {
      hi->start = f;
    } else {
      hi->end = f;
    }
  }
  UpdateHighlight(hi);
}

void
HighlightAdjustTopless(HighlightInfo *hi, WjPos addedSize)
{
  hi->start += addedSize;
  hi->end += addedSize;
  hi->freeEnd += addedSize;
}

/* ---- The insertion point ---------------------------------------------- */

static MVXY ipX, ipY;
static MVXYi ipWidth, ipHeight; /* ipHeight 0: never placed */
static IPState ipState;
static MVCLOCK ipWhen;          /* the tick of the next blink */

void
IPSet(Disco *D)
{
  ipX = D->x - 1;
  ipY = D->y + 1;
  ipWidth = SizeIndexFromRowHeight(D->rowhi) / 9 + 1;
  ipHeight = D->rowhi - 2;
  MVRect r = {ipX, ipY, ipWidth, ipHeight};
  if (D->osWin) plat_window_set_text_cursor(D->osWin, &r);
}

void
IPPaint(Disco *D)
{
  if (D == nullptr || ipState == IP_STATE_INVISIBLE) return;
  IPSet(D);
  if (ipHeight > 0) DiscoHighlightXYWH(D, ipX, ipY, ipWidth, ipHeight);
  ipState = IP_STATE_VISIBLE;
}

void
IPInvalidate(Disco *D)
{
  if (D == nullptr || D->osWin == nullptr || ipHeight <= 0) return;
  MVRect r = {ipX, ipY, ipWidth, ipHeight};
  plat_window_invalidate(D->osWin, &r);
}

u32
IPBlinkPeriod(u32 blinkTimeMs)
{
  return (blinkTimeMs + 125) / 250 * 250;
}

void
IPBlink(Disco *D)
{
  if (D == nullptr) return;
  if (ipHeight == 0) {
    ipState = IP_STATE_RESET;
    return;
  }
  u32 blinkMs = plat_caret_blink_ms();
  if (blinkMs == 0) { /* the desktop wants it steady */
    if (ipState == IP_STATE_INVISIBLE) IPInvalidate(D);
    ipState = IP_STATE_VISIBLE;
    return;
  }
  if (!MirvakTickTocked(ipWhen)) return;
  if (ipState == IP_STATE_RESET) {
    ipState = IP_STATE_VISIBLE;
  } else {
    IPInvalidate(D);
    ipState = ipState == IP_STATE_VISIBLE ? IP_STATE_INVISIBLE : IP_STATE_VISIBLE;
  }
  MVCLOCK now = plat_tick_ms(), period = IPBlinkPeriod(blinkMs);
  if (period == 0) period = 250; /* never faster than a phase of 250 ms */
  if (now < ipWhen + period) ipWhen += period; /* the rhythm holds */
  else ipWhen = now + period;
}

void IPSolid(void) { ipState = IP_STATE_VISIBLE; }
MVBool IPStateIsReset(void) { return ipState == IP_STATE_RESET; }
IPState IPGetState(void) { return ipState; }
MVXYi IPGetWidth(void) { return ipWidth; }

MVXYi
IPGetXY(MVXY *x, MVXY *y)
{
  if (x) *x = ipX;
  if (y) *y = ipY;
  return ipHeight;
}
