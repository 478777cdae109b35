/*
** ch_sbar.cpp: the scrollbar of each sub-window, drawn by the program at the
** right edge of its rows (never an OS scrollbar).
**
** Its geometry (ScrollbarPos) is computed afresh for every drawing and every
** press by GatherScrollbarInfo. The thumb's place comes from the window
** usage for an endless list, from paginated line numbers for documents of at
** most SHORT_DOC_BYTES (the thumb's size then shows the visible part), and
** from byte positions for longer ones, so a long document is never
** paginated just to draw its scrollbar. The arithmetic is 64-bit and the
** thumb's range is clamped, so tiny bars and huge documents stay inside
** their bar. Presses are tracked through the mouse tracking: an arrow
** scrolls a row (again after 500 ms, then every 100 ms), the track a page
** (again after 750 ms, then every 250 ms), the thumb is dragged.
*/
#include "shell/ch_sbar.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"
#include "text/ch_usage.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_mouse.h"
#include "shell/ch_trid.h"
#include "shell/ch_vis.h"
#include "text/ch_above.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_w.h"

#include <cstring>

static MVBool arrowsTogether;
static MVBool upPressed, downPressed;
static Vindo *pressedButtonVindo;

MVXY ScrollbarWidth(void) { return SCROLLBAR_WIDTH; }
MVBool ScrollbarArrowsTogether(MVBoolOp op) { return GetSetOrToggle(&arrowsTogether, op); }

static MVXY
Clamp(i64 v, i64 lo, i64 hi)
{
  if (hi < lo) hi = lo;
  return (MVXY)(v < lo ? lo : v > hi ? hi : v);
}

/* The lowest and highest y of the thumb's top. */
static void
ThumbRange(const ScrollbarPos *sp, MVXY *lo, MVXY *hi)
{
  MVBool together = sp->arrowsTogether;
  *lo = sp->top + (together ? 0 : sp->arrowHeight);
  *hi = sp->bottom - sp->arrowHeight - sp->thumbHeight - (together ? sp->arrowHeight : 0);
  if (*hi < *lo) *hi = *lo;
}

static i64
AbovePlusBelow(const ScrollbarPos *sp)
{
  i64 room = (i64)sp->bottom - sp->top - sp->thumbHeight - 2 * sp->arrowHeight;
  if (!sp->arrowless && !sp->hasUp) room += sp->arrowHeight;
  return room > 0 ? room : 0;
}

static i64
ApproximateSize(Wenjian *w)
{
  i64 n = WjNBytes(w);
  return UUFull(WjUse(w), MV_ASK) || IsFileWindow(w) || UUIsBlank(w) ? n : 4 * n;
}

/* The thumb from line numbers: a short document. */
static void
ComputeThumbPositionAndThumbHeight(ScrollbarPos *sp)
{
  Wenjian *w = sp->w;
  i64 V = sp->nrows, T = LAPaginate(w), N = (i64)LABottomLineNumber(w) + 2;
  if (T == 0 && V >= N) {
    sp->allThumb = 1;
    return;
  }
  i64 track = (i64)sp->bottom - sp->top - 2 * sp->arrowHeight;
  i64 total = N >= V ? N : N + V;
  if (track <= 0 || total <= 0) return;
  i64 h = V * track / total;
  if (h > track - sp->width) h = track - sp->width;
  if (h < sp->width) h = sp->width;
  sp->thumbHeight = (MVXY)h;
  MVXY lo, hi;
  ThumbRange(sp, &lo, &hi);
  i64 y = sp->top + T * track / total + (sp->arrowsTogether ? 0 : sp->arrowHeight);
  sp->thumbPosition = Clamp(y, lo, hi);
}

static void
ComputeThumbPosition(ScrollbarPos *sp)
{
  Wenjian *w = sp->w;
  MVXY lo, hi;
  ThumbRange(sp, &lo, &hi);
  i64 room = AbovePlusBelow(sp);
  if (UUIsTopless(w)) {
    double f = ToplessScrollbarPosition(w);
    if (!(f >= 0 && f <= 1)) f = 0;
    sp->thumbPosition = Clamp(lo + (i64)(f * (double)room), lo, hi);
    return;
  }
  if (sp->variableHeightThumb) {
    ComputeThumbPositionAndThumbHeight(sp);
    return;
  }
  i64 A = LAGet(w, 0);
  WjPos Z = sp->nrows < LA_NLINES ? LAGet(w, sp->nrows) : LA_NONE;
  if (A < 0) A = 0;
  if (Z == LA_NONE) {
    if (A == 0) sp->allThumb = 1;
    sp->thumbPosition = hi;
    return;
  }
  if (A == 0) {
    sp->thumbPosition = lo;
    return;
  }
  i64 t = ApproximateSize(w) + A - Z;
  i64 ofs = t > 0 ? A * room / t : room;
  sp->thumbPosition = Clamp(lo + ofs, lo, hi);
}

void
GatherScrollbarInfo(Vindo *v, ScrollbarPos *sp)
{
  memset(sp, 0, sizeof *sp);
  Disco *D = VVDisco(v);
  if (D == nullptr) return;
  sp->D = D;
  sp->v = v;
  sp->w = VVWenjian(v);
  sp->width = ScrollbarWidth();
  sp->arrowless = CfgOptionArrowlessScrollbars(MV_ASK);
  sp->arrowHeight = sp->arrowless ? 4 : sp->width;
  sp->arrowsTogether = sp->arrowless ? 0 : arrowsTogether;
  sp->use3d = sp->arrowless ? 0 : Use3DShading(MV_ASK);
  sp->nrows = VVCountRows(v);
  sp->top = RowY(D, VVTopRow(v));
  sp->bottom = RowY(D, VVBottomRow(v) + 1);
  Qiang *q = VVQiang(v);
  if (VVNextLocal(v) == nullptr && !QiangInstantLookupIsOn(q, MV_ASK)) {
    MVXY h = OSWinHeight(DiscoOSWindow(D));
    sp->bottom = sp->nrows > 0 ? (h > 0 ? h : 0) : sp->top;
  }
  if (sp->bottom < sp->top) sp->bottom = sp->top;
  sp->hasUp = sp->bottom - sp->top >= 2 * sp->arrowHeight;
  sp->thumbHeight = sp->width;
  sp->left = D->frameRightX - sp->width + 1;
  sp->variableHeightThumb = WjNBytes(sp->w) <= SHORT_DOC_BYTES;
  if (WjNBytes(sp->w) > 0 && sp->bottom - sp->top > 2 * sp->arrowHeight + sp->thumbHeight + 1) {
    sp->hasThumb = 1;
    ComputeThumbPosition(sp);
  } else if (WjNBytes(sp->w) == 0) {
    sp->allThumb = 1;
  }
  MVXY a = sp->arrowHeight;
  if (sp->arrowless) {
    sp->backTop = sp->top + 4;
    sp->backHeight = sp->bottom - sp->top - 8;
  } else if (!sp->hasUp) {
    sp->backTop = sp->top;
    sp->backHeight = sp->bottom - sp->top - a;
  } else if (sp->arrowsTogether) {
    sp->backTop = sp->top;
    sp->backHeight = sp->bottom - sp->top - 2 * a;
  } else {
    sp->backTop = sp->top + a;
    sp->backHeight = sp->bottom - sp->top - 2 * a;
  }
  if (sp->backHeight < 0) sp->backHeight = 0;
}

static MVRect
UpArrowRect(const ScrollbarPos *sp)
{
  MVXY y = sp->arrowsTogether ? sp->bottom - 2 * sp->arrowHeight : sp->top;
  return MVRect{sp->left, y, sp->width, sp->arrowHeight};
}

static MVRect
DownArrowRect(const ScrollbarPos *sp)
{
  return MVRect{sp->left, sp->bottom - sp->arrowHeight, sp->width, sp->arrowHeight};
}

static void
DrawArrow(ScrollbarPos *sp, MVBool up)
{
  Disco *D = sp->D;
  MVRect r = up ? UpArrowRect(sp) : DownArrowRect(sp);
  MVBool pressed = (up ? upPressed : downPressed) && pressedButtonVindo == sp->v;
  if (sp->use3d) {
    MVButton b;
    InitializeMVButton(&b, D);
    b.r = &r;
    b.func = DrawUpDownButtonGraphic;
    b.funcData = up ? ButtonFaceUp() : nullptr;
    b.disabled = sp->allThumb;
    b.isPressed = pressed;
    DrawMVButton(&b);
    return;
  }
  DiscoFillMVRect(D, &r, &ButtonTextColor()[1]);
  DiscoOutlineMVRect(D, &r, ButtonTextColor());
  MVXY size = sp->arrowHeight / 2 - 4;
  if (size < 1) size = 1;
  Yanse keep = D->color;
  DiscoSetColor(D, ButtonTextColor());
  MVXY cx = r.x + r.w / 2, cy = r.y + r.h / 2 - size / 2;
  if (up)
    DiscoFillUpPointingTriangle(D, cx, cy, size);
  else
    DiscoFillDownPointingTriangle(D, cx, cy, size);
  DiscoSetColor(D, keep);
  if (pressed) DiscoHighlightMVRect(D, &r);
}

static MirvakRGB
TrackColor(void)
{
  MirvakRGB light = ButtonLightColor()[0], face = ButtonFaceColor()[0];
  if (light != face) return light;
  MirvakRGB a = plat_system_color(PLAT_COLOR_BTNFACE), b = plat_system_color(PLAT_COLOR_BTNHIGHLIGHT);
  MirvakRGB out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((a >> shift) & 255) + ((b >> shift) & 255)) / 2) << shift;
  return out;
}

void
ShowScrollbar(Vindo *v)
{
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  Disco *D = sp.D;
  if (D == nullptr || sp.bottom - sp.top < sp.arrowHeight) return;
  if (!sp.arrowless) {
    if (sp.hasUp) DrawArrow(&sp, 1);
    DrawArrow(&sp, 0);
  }
  MirvakRGB track = TrackColor();
  if (sp.backHeight > 0) {
    if (sp.arrowless)
      DiscoFillXYWH(D, sp.left, sp.top, sp.width, sp.bottom - sp.top, &track);
    else if (sp.use3d)
      DiscoFillXYWH(D, sp.left, sp.backTop, sp.width, sp.backHeight, &track);
    else {
      DiscoFillXYWH(D, sp.left + 1, sp.backTop, sp.width - 2, sp.backHeight, &ButtonTextColor()[1]);
      DiscoDrawLine(D, sp.left, sp.backTop, sp.left, sp.bottom - sp.arrowHeight, ButtonTextColor());
      DiscoDrawLine(D, sp.left + sp.width - 1, sp.backTop, sp.left + sp.width - 1, sp.bottom - sp.arrowHeight,
                    ButtonTextColor());
    }
  }
  if (!sp.hasThumb || sp.allThumb) return;
  MVXY y = sp.thumbPosition;
  if (sp.arrowless) {
    DiscoThickFrameButtonXYWH(D, sp.left + 8, y + 4, sp.width - 16, sp.thumbHeight - 8, ButtonMediumShadow());
    DiscoFillXYWH(D, sp.left + 6, y + 2, sp.width - 12, sp.thumbHeight - 4, ButtonMediumShadow());
  } else if (sp.use3d) {
    MVRect r = {sp.left, y, sp.width - 1, sp.thumbHeight};
    MVButton b;
    InitializeMVButton(&b, D);
    b.r = &r;
    DrawMVButton(&b);
  } else {
    DiscoFillXYWH(D, sp.left, y, sp.width, sp.thumbHeight, ButtonTextColor());
  }
}

static void
InvalidateScrollbar(Vindo *v)
{
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  MVRect r = {sp.left, sp.top, sp.width, sp.bottom - sp.top};
  if (sp.D) OSWinInvalidateRect(DiscoOSWindow(sp.D), &r);
}

/* Scrolls the sub-window's document n rows (positive: down), as the
** keyboard's scrolling does: above the top of an endless list the chunk
** before it is loaded. */
static void ScrollRows(Vindo *v, int n);

/* The rows left to scroll when an endless list met a dictionary in use,
** or asked of it while it waited. */
static void
ScrollRowsAgain(Wenjian *w, const UUPausedAction *a)
{
  Vindo *v = WjVindo(w);
  if (v != nullptr) ScrollRows(v, a->whither);
}

static void
ScrollRows(Vindo *v, int n)
{
  Wenjian *w = VVWenjian(v);
  UUPausedAction again = {};
  again.run = ScrollRowsAgain;
  again.joins = UU_ASK_ADDS_ROWS;
  /* a list that waits for another program's change of its dictionary
  ** keeps the rows, after what it keeps already: scrolled in their turn
  ** once that change is over (each click on an arrow counts) */
  if (UUListWaits(w)) {
    again.whither = n;
    UUPauseList(w, &again);
    InvalidateVindo(w);
    return;
  }
  u32 pauses = UUListPauses(w), kept = UUListKeptCount(w);
  for (; n > 0; n--)
    if (MoveDown(w) != MV_OK) break;
  for (; n < 0; n++)
    if (MoveUp(w) != MV_OK) break;
  if (n != 0 && UUListPauses(w) != pauses && UUListWaits(w)) {
    /* the list met such a change on the way: the rows left are scrolled
    ** once it is over */
    again.whither = n;
    UUPauseListInstead(w, kept, &again);
  }
  InvalidateVindo(w);
}

static int
PageRows(Vindo *v)
{
  int n = VVCountRows(v) - 1;
  return n > 0 ? n : 1;
}

/* A held arrow repeats 500 ms after the press, then every 100 ms; a held
** track 750 ms after it, then every 250 ms. The tracking ticks at the repeat
** period from the press on, so that each repeat comes when it is due rather
** than at the next tick of the 250 ms application timer. */
#define ARROW_FIRST_MS 500
#define ARROW_REPEAT_MS 100
#define PAGE_FIRST_MS 750
#define PAGE_REPEAT_MS 250

/* A held arrow or track: the sub-window, the direction, when the next
** repeat is due, and the arrow's rectangle (unused for the track). */
typedef struct UpDownData {
  Vindo *v;
  MVBool up;
  MVCLOCK nextRepeat;
  MVRect arrow;
} UpDownData;

static int32_t
UpDownCallback(MirvakEvent *e, void *data)
{
  UpDownData *d = (UpDownData *)data;
  if (!VVExists(d->v)) return 0;
  MVBool *flag = d->up ? &upPressed : &downPressed;
  MVCLOCK now = plat_tick_ms();
  switch (e->what) {
  case MV_EV_MOUSE_DOWN:
    *flag = 1;
    pressedButtonVindo = d->v;
    InvalidateScrollbar(d->v);
    ScrollRows(d->v, d->up ? -1 : 1);
    d->nextRepeat = now + ARROW_FIRST_MS;
    MirvakTrackingTicks(ARROW_REPEAT_MS);
    break;
  case MV_EV_MOUSE_UP:
    upPressed = downPressed = 0;
    pressedButtonVindo = nullptr;
    InvalidateScrollbar(d->v);
    break;
  default:
    if (e->what == MV_EV_MOUSE_DRAGGED) {
      MVBool inside = e->x >= d->arrow.x && e->x < d->arrow.x + d->arrow.w && e->y >= d->arrow.y &&
                      e->y < d->arrow.y + d->arrow.h;
      if (inside != *flag) {
        *flag = inside;
        InvalidateScrollbar(d->v);
      }
    }
    if (now >= d->nextRepeat) {
      d->nextRepeat = now + ARROW_REPEAT_MS;
      if (*flag) ScrollRows(d->v, d->up ? -1 : 1);
    }
    break;
  }
  return 0;
}

static int32_t
PageUpDownCallback(MirvakEvent *e, void *data)
{
  UpDownData *d = (UpDownData *)data;
  if (!VVExists(d->v)) return 0;
  MVCLOCK now = plat_tick_ms();
  if (e->what == MV_EV_MOUSE_DOWN) {
    ScrollRows(d->v, d->up ? -PageRows(d->v) : PageRows(d->v));
    d->nextRepeat = now + PAGE_FIRST_MS;
    MirvakTrackingTicks(PAGE_REPEAT_MS);
  } else if (e->what != MV_EV_MOUSE_UP && now >= d->nextRepeat) {
    ScrollRows(d->v, d->up ? -PageRows(d->v) : PageRows(d->v));
    d->nextRepeat = now + PAGE_REPEAT_MS;
  }
  return 0;
}

typedef struct DragThumbData {
  Vindo *v;
  MVXY pressY, thumbAtPress, grab, lo, hi, lastThumb;
} DragThumbData;

/* Moves the document so that its thumb comes as near the dragged y as the
** search by halving finds (within 2 pixels). */
/* An endless list is never laid out row by row to find a place: its usage
** rebuilds the document around the list position that the thumb stands for,
** and only the rows in view are laid out. */
/* Moves the endless list w to where its thumb was dropped. */
static void
MoveEndless(Wenjian *w, int whither, double pos, int when)
{
  if (UUDispatcher()->moveThither(w, whither, pos, nullptr, when) == MV_OK && whither != TOPLESS_BOTTOM)
    LAFlushTop(w);
}

/* A drop that met a dictionary in use, made again once its change is over. */
static void
MoveEndlessAgain(Wenjian *w, const UUPausedAction *a)
{
  MoveEndless(w, a->whither, a->pos, a->when);
  InvalidateVindo(w);
}

static void
DragThumbDisplayEndless(DragThumbData *d, Wenjian *w, MVXY thumbY, MVBool dragging)
{
  int when = dragging ? DRAGGING_THUMB : NOT_DRAGGING_THUMB;
  UUPausedAction again = {};
  again.run = MoveEndlessAgain;
  again.when = NOT_DRAGGING_THUMB; /* made once the drag is over */
  again.joins = UU_ASK_REPLACES;  /* only the thumb's last place counts */
  if (thumbY <= d->lo) {
    again.whither = TOPLESS_TOP;
    again.pos = 0;
  } else if (thumbY >= d->hi) {
    again.whither = TOPLESS_BOTTOM;
    again.pos = 1;
  } else if (thumbY != d->thumbAtPress || !dragging) {
    ScrollbarPos sp;
    GatherScrollbarInfo(d->v, &sp);
    i64 room = AbovePlusBelow(&sp);
    double f = room > 0 ? (double)(thumbY - sp.top - (sp.arrowsTogether ? 0 : sp.arrowHeight)) / (double)room : -1;
    if (!(f >= 0 && f <= 1)) {
      SorryGenericWarning("GoWhereDragged pos");
      f = 0;
    }
    again.whither = TOPLESS_MOVE;
    again.pos = f;
  } else {
    return;
  }
  if (UUListWaits(w)) {
    /* the list waits for another program's change of its dictionary: the
    ** thumb's place is gone to in its turn once that change is over */
    UUPauseList(w, &again);
  } else {
    u32 pauses = UUListPauses(w), kept = UUListKeptCount(w);
    MoveEndless(w, again.whither, again.pos, when);
    /* the move met such a change: made again once it is over */
    if (UUListPauses(w) != pauses && UUListWaits(w)) UUPauseListInstead(w, kept, &again);
  }
  InvalidateVindo(w);
}

static void
DragThumbDisplay(DragThumbData *d, MVXY thumbY, MVBool dragging)
{
  Vindo *v = d->v;
  Wenjian *w = VVWenjian(v);
  if (UUIsTopless(w)) {
    DragThumbDisplayEndless(d, w, thumbY, dragging);
    return;
  }
  if (thumbY <= d->lo) {
    LAFlushTop(w);
  } else if (thumbY >= d->hi) {
    LAGoAnyRow(w, WjNBytes(w), VVCountRows(v) > 0 ? VVCountRows(v) : 1);
  } else if (thumbY != d->thumbAtPress || !dragging) {
    MVBool shortDoc = WjNBytes(w) <= SHORT_DOC_BYTES;
    i64 lo = 0, hi = shortDoc ? (i64)LABottomLineNumber(w) + 2 : ApproximateSize(w);
    i64 best = 0, bestDiff = -1;
    for (int guard = 0; guard < 64 && lo <= hi; guard++) {
      i64 mid = (lo + hi) / 2;
      if (shortDoc)
        LAGoNthLine(w, (u32)mid);
      else
        LAGoRow(w, WjLegalizeUTF8Position(w, (WjPos)mid), 0);
      ScrollbarPos sp;
      GatherScrollbarInfo(v, &sp);
      i64 diff = (i64)sp.thumbPosition - thumbY;
      i64 ad = diff < 0 ? -diff : diff;
      if (bestDiff < 0 || ad <= bestDiff) {
        bestDiff = ad;
        best = mid;
      }
      if (ad <= 2) break;
      if (diff < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    if (shortDoc)
      LAGoNthLine(w, (u32)best);
    else
      LAGoRow(w, WjLegalizeUTF8Position(w, (WjPos)best), 0);
  }
  InvalidateVindo(w);
}

static int32_t
DragThumbCallback(MirvakEvent *e, void *data)
{
  DragThumbData *d = (DragThumbData *)data;
  if (!VVExists(d->v)) return 0;
  if (e->what == MV_EV_MOUSE_DOWN) return 0;
  MVXY y = e->y - d->grab;
  if (y < d->lo) y = d->lo;
  if (y > d->hi) y = d->hi;
  if (e->what == MV_EV_MOUSE_UP) {
    DragThumbDisplay(d, y, 0);
  } else if (e->what == MV_EV_MOUSE_DRAGGED && y != d->lastThumb) {
    d->lastThumb = y;
    DragThumbDisplay(d, y, 1);
  }
  return 0;
}

void
MouseWindowScroll(Vindo *v, MirvakEvent *e)
{
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  if (sp.D == nullptr || e == nullptr) return;
  PlatWindow *win = DiscoOSWindow(sp.D);
  MVXY y = e->y, a = sp.arrowHeight;
  if (!sp.arrowless) {
    MVBool inUp = sp.hasUp && (sp.arrowsTogether ? (y > sp.bottom - 2 * a + 1 && y < sp.bottom - a)
                                                 : y <= sp.top + a);
    if (inUp) {
      static UpDownData d;
      d = UpDownData{v, 1, 0, UpArrowRect(&sp)};
      MirvakWaitForMouseUp(e, UpDownCallback, win, &d);
      return;
    }
    if (y > sp.bottom - a || !sp.hasThumb) {
      if (e->shift) {
        arrowsTogether = !arrowsTogether;
        InvalidateScrollbar(v);
        return;
      }
      static UpDownData d;
      d = UpDownData{v, 0, 0, DownArrowRect(&sp)};
      MirvakWaitForMouseUp(e, UpDownCallback, win, &d);
      return;
    }
  }
  if (sp.allThumb) return;
  if (y < sp.thumbPosition || y > sp.thumbPosition + sp.thumbHeight) {
    static UpDownData d;
    d = UpDownData{v, y < sp.thumbPosition, 0, MVRect{}};
    MirvakWaitForMouseUp(e, PageUpDownCallback, win, &d);
    return;
  }
  static DragThumbData d;
  MVXY lo, hi;
  ThumbRange(&sp, &lo, &hi);
  d = DragThumbData{v, y, sp.thumbPosition, y - sp.thumbPosition, lo, hi, sp.thumbPosition};
  MirvakWaitForMouseUp(e, DragThumbCallback, win, &d);
}

void
WheelMouseUpDown(Vindo *v, int rows)
{
  MVRow n = VVCountRows(v);
  if (n <= 0) return;
  if (n == 1) {
    ScrollRows(v, rows < 0 ? -1 : 1);
    return;
  }
  if (rows > n - 1) rows = n - 1;
  if (rows < -(n - 1)) rows = -(n - 1);
  if (rows == 0) rows = 1;
  ScrollRows(v, rows);
}
