/*
** ch_press.cpp: a press in document text tracked until its release, and the
** grab tool.
**
** A press starts a selection at the atoms under the pointer (text/ch_point
** maps points to text and widens atoms to words); dragging extends the
** selection from what the press selected, scrolling the window one row every
** 125 ms while the pointer is above or below the text. The grab tool drags
** across the atoms of one row and, on release, types them into the current
** window through the key queue (control characters left out).
**
** One press at a time: its record (PSDat or PGDat) is static and cleared at
** the press; the mouse tracking of ch_mouse calls the callbacks, and a
** release on a button or with another tool finishes through the callback
** the caller gave with the press (the dispatcher's look-up or pronunciation).
*/
#include "shell/ch_press.h"

#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "base/ch_tag.h"
#include "draw/ch_big.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_dilog.h"
#include "shell/ch_vis.h"
#include "text/ch_above.h"
#include "text/ch_mov.h"
#include "text/ch_point.h"
#include "text/ch_text.h"
#include "text/ch_track.h"
#include "text/ch_w.h"

#include <cstring>

#define AUTOSCROLL_MS 125

/* ---- Pressing and dragging ---------------------------------------------------- */

static struct {
  int tool;
  PressFinishFn finish;  /* never null while a press is tracked */
  MVBool shift;
  int clickCount;
  MVBool inBlank;
  Disco *D;
  Vindo *v;
  Wenjian *w;
  MVCLOCK then;          /* earliest time of the next automatic scroll */
  MVXY x, y;
  MVXY minY, maxY;       /* y of the first text row and of the row after the last */
  WjPos anchorLeft, anchorRight;
  WjPos oldpos;
} PSDat;

static void noFinish(MirvakEvent *, int) {}

/* A document freed while its press is tracked (a button in it replaced or
** closed its window) is dropped from the press: the release goes on with
** nothing of it, even when a new document has come at its address. */
static void
PressForgetWenjian(Wenjian *w)
{
  if (w != nullptr && w == PSDat.w) {
    PSDat.w = nullptr;
    PSDat.v = nullptr;
  }
}

static void
RangeAt(MVXY x, MVXY y, WjPos *s, WjPos *e)
{
  *s = XYTextPositions(PSDat.w, x, y, e, PSDat.tool, nullptr, 1);
  if (PSDat.clickCount > 1 || PSDat.tool != TOOLBAR_IBEAM) WidenToWord(PSDat.w, s, e, x, y, 0);
}

static void
PointSelectUpdate(MVXY x, MVXY y)
{
  WjPos s, e, freeEnd, fixed;
  RangeAt(x, y, &s, &e);
  if (e <= PSDat.anchorRight) {
    freeEnd = s < PSDat.anchorLeft ? s : PSDat.anchorLeft;
    fixed = PSDat.anchorRight;
  } else {
    freeEnd = e;
    fixed = PSDat.anchorLeft;
  }
  if (freeEnd == PSDat.oldpos) return;
  PSDat.oldpos = freeEnd;
  WjSetHighlightRange(PSDat.w, freeEnd < fixed ? freeEnd : fixed, freeEnd < fixed ? fixed : freeEnd);
  InvalidateVindo(PSDat.w);
}

/* Whether the row at y still shows the document the press began in. */
static MVBool
StillShows(MVXY y)
{
  Vindo *v = VVRowOwner(PSDat.D, YRow(PSDat.D, y));
  return v != nullptr && v == PSDat.v && VVWenjian(v) == PSDat.w;
}

/* Whether the atom at the point is a button a click presses: the triangle
** button U+EFFF, the fix-notation mark U+25CE or, while codes are hidden,
** a whole tag. */
static MVBool
OnButtonAtXY(MVXY x, MVXY y)
{
  std::string text;
  WjPos ofs;
  if (!StillShows(y) || ReadOneRowFromScreen(PSDat.D, x, y, &text, &ofs) != MV_OK) return 0;
  const char *a = text.c_str() + ofs;
  ZiNum z = ZiNumber(a);
  return z == 0xEFFF || z == 0x25CE || (a[0] == '<' && !WjCodesAreRevealed(PSDat.w, MV_ASK));
}

static void
InsertionPointAtXY(MVXY x, MVXY y)
{
  WjPos p = PosAtXY(PSDat.D, x, y);
  if (p == WJPOS_NONE) return;
  WjSetHighlightRange(PSDat.w, p, p);
  InvalidateVindo(PSDat.w);
}

/* An I-beam click on a button presses it as a hand-tool click would: the
** button is selected and acted on; then, unless that changed the document
** under the row, the insertion point goes to the button. A button that
** rewrote its own document's text (a card form put in place of the card,
** with its own insertion point) changed it as much as one that put another
** document there: the point no longer shows the button. */
static void
PressButtonAtXY(MirvakEvent *e)
{
  u64 textBefore = WjText(PSDat.w)->changeSerial;
  if (PointSelectMinimal(PSDat.v, e->x, e->y) > 1) PSDat.finish(e, TOOLBAR_HAND);
  if (PSDat.w != nullptr && VVExists(PSDat.v) && StillShows(e->y) && WjText(PSDat.w)->changeSerial == textBefore)
    InsertionPointAtXY(e->x, e->y);
}

static int32_t
PointSelectCallback(MirvakEvent *e, void *)
{
  if (PSDat.w == nullptr || !VVExists(PSDat.v) || VVWenjian(PSDat.v) != PSDat.w) return 0;
  MVXY x = PSDat.x, y = PSDat.y;
  switch (e->what) {
  case MV_EV_MOUSE_DOWN: return 0;
  case MV_EV_TIMER:
  case MV_EV_MOUSE_DRAGGED:
    if (e->what == MV_EV_MOUSE_DRAGGED) {
      PSDat.x = x = e->x;
      PSDat.y = y = e->y;
    }
    if (PSDat.tool != TOOLBAR_IBEAM || y <= 9 || y < PSDat.minY - 10 || y > PSDat.maxY + 20) {
      if (e->what == MV_EV_MOUSE_DRAGGED && (PSDat.tool != TOOLBAR_IBEAM || y <= 9)) {
        /* another tool or the very top edge: no drag selection */
      } else if (y < PSDat.minY - 10 || y > PSDat.maxY + 20 || y <= 9) {
        WjSetHighlightRange(PSDat.w, PSDat.anchorLeft, PSDat.anchorLeft);
        PSDat.oldpos = PSDat.anchorLeft;
        InvalidateVindo(PSDat.w);
        MirvakTrackingTicks(0);
        return 0;
      }
    }
    /* the application timer ticks every 250 ms: scrolling asks for its own */
    MirvakTrackingTicks(y < PSDat.minY || y >= PSDat.maxY ? AUTOSCROLL_MS : 0);
    if (y < PSDat.minY || y >= PSDat.maxY) {
      if (plat_tick_ms() >= PSDat.then) {
        if (y < PSDat.minY) MoveUp(PSDat.w);
        else MoveDown(PSDat.w);
        PSDat.then = plat_tick_ms() + AUTOSCROLL_MS;
      }
      y = y < PSDat.minY ? PSDat.minY : PSDat.maxY - 3;
    }
    PointSelectUpdate(x, y);
    return 0;
  case MV_EV_MOUSE_UP: {
    WjSetTargetX(PSDat.w, PSDat.inBlank ? -1 : e->x);
    if (PSDat.tool == TOOLBAR_IBEAM && WjGetHighlightLength(PSDat.w) == 0 && OnButtonAtXY(e->x, e->y)) {
      PressButtonAtXY(e);
      return 0;
    }
    PointSelectUpdate(e->x, e->y < PSDat.minY ? PSDat.minY : e->y >= PSDat.maxY ? PSDat.maxY - 3 : e->y);
    if (PSDat.tool != TOOLBAR_IBEAM && WjGetHighlightLength(PSDat.w) > 1) {
      WjPos s0, e0, s1, e1;
      WjGetHighlightRange(PSDat.w, &s0, &e0);
      PSDat.finish(e, PSDat.tool);
      if (PSDat.w == nullptr) return 0; /* the button replaced the document */
      /* a button that did nothing leaves the insertion point on it */
      if (StillShows(e->y) && WjGetHighlightRange(PSDat.w, &s1, &e1) >= 0 && s1 == s0 && e1 == e0 &&
          OnButtonAtXY(e->x, e->y))
        InsertionPointAtXY(e->x, e->y);
    }
    InvalidateVindo(PSDat.w);
    return 0;
  }
  default: return 0; /* a new tracking or a lost capture: the selection stays */
  }
}

void
PointSelectWaitMouseUp(MirvakEvent *e, Disco *D, Vindo *v, MVXY x, MVXY y, int tool, PressFinishFn finish)
{
  static MVBool hooked;
  if (!hooked) hooked = WjFreeingHookRegister(PressForgetWenjian) == MV_OK;
  memset(&PSDat, 0, sizeof PSDat);
  PSDat.tool = tool;
  PSDat.finish = finish != nullptr ? finish : noFinish;
  PSDat.D = D;
  PSDat.v = v;
  PSDat.w = VVWenjian(v);
  PSDat.x = x;
  PSDat.y = y;
  PSDat.shift = tool == TOOLBAR_IBEAM ? WEGetShift(e) : 0;
  PSDat.clickCount = tool == TOOLBAR_IBEAM ? WEGetClickCount(e) : 1;
  if (PSDat.clickCount < 1) PSDat.clickCount = 1;
  Wenjian *w = PSDat.w;
  WjPos s, r;
  s = XYTextPositions(w, x, y, &r, tool, &PSDat.inBlank, PSDat.clickCount);
  WjPos os, oe;
  WjGetHighlightRange(w, &os, &oe);
  if (PSDat.clickCount > 1 || tool != TOOLBAR_IBEAM) {
    WidenToWord(w, &s, &r, x, y, PSDat.clickCount == 1);
    if (s != os || r != oe) WjSetHighlightRange(w, s, r);
  } else if (PSDat.shift) {
    if (s > os) WjSetHighlightRange(w, os, s);
    else WjSetHighlightRange(w, s, oe);
  } else {
    WjSetHighlightRange(w, s, r);
  }
  InvalidateVindo(w);
  PSDat.anchorLeft = PSDat.shift ? (s > os ? os : s) : s;
  PSDat.anchorRight = PSDat.shift ? (s > os ? s : oe) : r;
  PSDat.oldpos = PSDat.anchorRight;
  PSDat.minY = RowY(D, VVTopRow(v));
  PSDat.maxY = RowY(D, VVBottomRow(v) + 1);
  MirvakWaitForMouseUp(e, PointSelectCallback, D ? D->osWin : nullptr, nullptr);
}

/* ---- The grab tool ------------------------------------------------------------------ */

static struct {
  Disco *D;
  MVRow row;
  MVXY rowY, rowHi;
  RowAtoms atoms;
  int origAtom, leftAtom, rightAtom;
  MVBool onRow;
  MVBool codesHidden; /* the row is a document's text shown without its codes */
  MVBool intoDialog;  /* an own dialog with a field was open at the press: it takes the text */
  Vindo *vDestination; /* else the window current at the press */
} PGDat;

/* What a grab of exactly one tag types while codes are hidden: an enlarged
** character's zi, a picture's src (only the first character when the
** value begins with a CJK one); any other grab types as it is. */
static std::string
GrabbedTagValue(const std::string &grabbed)
{
  const char *g = grabbed.c_str(), *attribute = nullptr;
  if (MatchBigTag(g) == grabbed.size()) attribute = "zi";
  else if (MatchTag(g, "img") == grabbed.size()) attribute = "src";
  if (attribute == nullptr) return grabbed;
  std::string value(grabbed.size() + 1, 0);
  size_t n = CopyTagAttributeEquals(g, attribute, value.data(), value.size());
  value.resize(n < value.size() ? n : 0);
  int first = 0;
  if (!value.empty() && ZinIsCJK(ZiNumberLen(value.c_str(), &first)) && first > 0) value.resize((size_t)first);
  return value;
}

static void
GrabShow(void)
{
  Disco *D = PGDat.D;
  MVRect old = D->pointGrabRect;
  D->pointGrabRect.x = PGDat.atoms.xs[PGDat.leftAtom];
  D->pointGrabRect.y = PGDat.rowY;
  D->pointGrabRect.w = PGDat.atoms.xs[PGDat.rightAtom + 1] - D->pointGrabRect.x;
  D->pointGrabRect.h = PGDat.rowHi;
  if (D->osWin) {
    plat_window_invalidate(D->osWin, &old);
    plat_window_invalidate(D->osWin, &D->pointGrabRect);
  }
}

static int32_t
PointGrabCallback(MirvakEvent *e, void *)
{
  Disco *D = PGDat.D;
  if (e->what == MV_EV_MOUSE_DRAGGED || e->what == MV_EV_MOUSE_DOWN) {
    PGDat.onRow = YRow(D, e->y) == PGDat.row;
    if (PGDat.onRow) {
      int a = XAtom(e->x, PGDat.atoms.xs, PGDat.atoms.n);
      if (a == -1) a = 0;
      if (a == -2) a = PGDat.atoms.n - 1;
      PGDat.leftAtom = a < PGDat.origAtom ? a : PGDat.origAtom;
      PGDat.rightAtom = a < PGDat.origAtom ? PGDat.origAtom : a;
      GrabShow();
    }
    return 0;
  }
  if (e->what != MV_EV_MOUSE_UP && e->what != MV_EV_WAIT_MOUSE_FREE) return 0;
  if (D->osWin) plat_window_invalidate(D->osWin, &D->pointGrabRect);
  D->pointGrabRect = MVRect{};
  if (e->what != MV_EV_MOUSE_UP) return 0;
  AtomOfs s = PGDat.atoms.ofs[PGDat.leftAtom], t = PGDat.atoms.ofs[PGDat.rightAtom + 1];
  if (PGDat.onRow) {
    AtomOfs a = s, b = (AtomOfs)(PGDat.atoms.ofs[PGDat.leftAtom + 1]);
    if (HighlightWholeWord(PGDat.atoms.text.c_str(), PGDat.atoms.n, PGDat.atoms.ofs, &a, &b, 0) == MV_OK && a < s) s = a;
    a = PGDat.atoms.ofs[PGDat.rightAtom];
    b = t;
    if (HighlightWholeWord(PGDat.atoms.text.c_str(), PGDat.atoms.n, PGDat.atoms.ofs, &a, &b, 0) == MV_OK && b > t) t = b;
  }
  std::string grabbed = PGDat.atoms.text.substr(s, (size_t)(t - s));
  if (PGDat.codesHidden) grabbed = GrabbedTagValue(grabbed);
  /* typed as keys (control characters are left out, FillKeyQueueWithUTF8):
  ** into the field of the dialog open at the press, or the window current
  ** then; a dialog of buttons takes nothing (a grabbed letter would answer
  ** its question) */
  MVBool destined = PGDat.intoDialog ? DialogHasEditControl() : PGDat.vDestination && VVExists(PGDat.vDestination);
  if (destined) FillKeyQueueWithUTF8(grabbed.c_str(), grabbed.size());
  return 0;
}

void
GrabWithMouse(MirvakEvent *e, Disco *D, MVXY x, MVXY y)
{
  PGDat.D = D;
  PGDat.row = YRow(D, y);
  if (x < D->textLeftX && x >= D->frameLeftX) x = D->textLeftX;
  if (ReadRowAtomsFromScreen(D, x, y, &PGDat.atoms) != MV_OK) return;
  const RowAtoms &ra = PGDat.atoms;
  Vindo *rowOwner = VVRowOwner(D, PGDat.row);
  PGDat.codesHidden = ra.start != WJPOS_NONE && rowOwner && !WjCodesAreRevealed(VVWenjian(rowOwner), MV_ASK);
  PGDat.rowY = RowY(D, PGDat.row);
  PGDat.rowHi = D->rowhi;
  PGDat.origAtom = PGDat.leftAtom = PGDat.rightAtom = XAtom(x, ra.xs, ra.n);
  PGDat.intoDialog = DialogHasEditControl();
  PGDat.vDestination = DialogExists() ? nullptr : VVCurrent();
  PGDat.onRow = 1;
  MirvakWaitForMouseUp(e, PointGrabCallback, D->osWin, nullptr);
}
