/*
** ch_point.cpp: mouse selection in document text and the grab tool.
**
** A pixel position maps to text positions through the display atoms of the
** row under the pointer. An I-beam click puts the insertion point at the
** nearer atom edge; a double click, or a click with another tool, takes the
** whole atom and widens it to the word (or one pinyin syllable); dragging
** extends the selection from what the press selected, scrolling the window
** one row every 125 ms while the pointer is above or below the text. The
** grab tool drags across the atoms of one row and, on release, types them
** into the current window through the key queue (control characters left
** out).
**
** One press at a time: its record (PSDat or PGDat) is static and cleared at
** the press; the mouse tracking of ch_mouse calls the callbacks.
*/
#include "text/ch_point.h"

#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "dict/ch_pin.h"
#include "base/ch_tag.h"
#include "draw/ch_big.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_tool.h"
#include "shell/ch_do.h"
#include "text/ch_above.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstring>

#define AUTOSCROLL_MS 125

/* The atoms of one row. */
typedef struct RowAtoms {
  std::string text;
  WjPos start;          /* document position of the row's start */
  AtomOfs n;
  AtomOfs ofs[SOUTH_ARRAY_SIZE];
  MVXY xs[SOUTH_ARRAY_SIZE];
} RowAtoms;

static RowAtoms ra;

/* Reads and parses window row r (0-based in the sub-window) of w. */
static MVStatus
ReadRow(Wenjian *w, Disco *D, MVRow r, RowAtoms *a)
{
  a->text.clear();
  a->n = 0;
  a->ofs[0] = 0;
  a->start = LAGet(w, r);
  if (a->start == LA_NONE || D == nullptr) return MV_NOT_OK;
  WjPos keep = WjGetPos(w);
  ExtenStr es;
  InitializeExtenStr(&es);
  if (WjSetPos(w, a->start) == MV_OK && WjReadLineExSUpTo(w, &es, SOUTH_ROW_TEXT_MAX) > 0) {
    a->text = es.s;
    DiscoSetX(D, ShellDiscoTextLeftXMaybeHang(D, w, a->start));
    SaveFontInfo(D);
    a->n = ParseStringFillOfsXArrays(D, w, es.s, a->ofs, a->xs);
    RestoreFontInfo(D);
  }
  FreeExtenStr(&es);
  WjSetPos(w, keep);
  return MV_OK;
}

int
XAtom(MVXY x, const MVXY *xs, int count)
{
  if (count <= 0 || x < xs[0]) return -1;
  if (x >= xs[count]) return -2;
  for (int i = 0; i < count; i++)
    if (xs[i] <= x && x < xs[i + 1]) return i;
  return -2;
}

MVBool
IsAlphaOrPinyin(const char *atom, size_t len, MVBool *pinyin, MVBool includeApostrophe)
{
  if (len == 0) return 0;
  unsigned char c = (unsigned char)atom[0];
  if (len == 1) return isalnum(c) || c == '_' || (includeApostrophe && c == '\'');
  int l = 0;
  ZiNum z = ZiNumberLen(atom, &l);
  if (includeApostrophe && z == 0x2019 && (size_t)l == len) return 1;
  int tone = 0;
  if ((size_t)l == len && FeatureUniPyChar(z, &tone) != 0 && tone != 0) {
    *pinyin = 1;
    return 1;
  }
  if ((size_t)l < len) { /* a letter followed by a combining mark */
    ZiNum z2 = ZiNumber(atom + l);
    if (((z < 128 && isalpha((int)z)) || z == 0x320 || VowelWithDotBelow(z) != ZI_NONE) && ZinIsDiacritic(z2)) {
      *pinyin = 1;
      return 1;
    }
  }
  return 0;
}

MVStatus
HighlightWholeWord(const char *s, AtomOfs n, const AtomOfs *ofs, AtomOfs *start, AtomOfs *end,
                   MVBool pinyinOneSyllableOnly)
{
  AtomOfs a = WhichAtom(ofs, n, *start);
  if (a >= n || ofs[a] != *start) return MV_NOT_OK;
  if (*end != *start && (a + 1 > n || ofs[a + 1] != *end)) return MV_NOT_OK;
  MVBool py = 0;
#define ATOMLEN(i) ((size_t)(ofs[(i) + 1] - ofs[(i)]))
  if (ATOMLEN(a) > 4 || s[ofs[a]] == '<' || !IsAlphaOrPinyin(s + ofs[a], ATOMLEN(a), &py, 0)) return MV_NOT_OK;
  AtomOfs lo = a, hi = a;
  for (;;) { /* leftwards; an apostrophe counts between two word characters */
    if (lo > 0 && IsAlphaOrPinyin(s + ofs[lo - 1], ATOMLEN(lo - 1), &py, 0)) lo--;
    else if (lo > 1 && IsAlphaOrPinyin(s + ofs[lo - 1], ATOMLEN(lo - 1), &py, 1) &&
             IsAlphaOrPinyin(s + ofs[lo - 2], ATOMLEN(lo - 2), &py, 0))
      lo -= 2;
    else break;
  }
  for (;;) {
    if (hi + 1 < n && IsAlphaOrPinyin(s + ofs[hi + 1], ATOMLEN(hi + 1), &py, 0)) hi++;
    else if (hi + 2 < n && IsAlphaOrPinyin(s + ofs[hi + 1], ATOMLEN(hi + 1), &py, 1) &&
             IsAlphaOrPinyin(s + ofs[hi + 2], ATOMLEN(hi + 2), &py, 0))
      hi += 2;
    else break;
  }
#undef ATOMLEN
  if (lo == a && hi == a) return MV_NOT_OK; /* CJK characters and punctuation stay single */
  AtomOfs given = *start;
  *start = ofs[lo];
  *end = ofs[hi + 1];
  if (py) {
    UUPinyinIsExpected(MV_SET_TRUE);
    if (pinyinOneSyllableOnly) {
      size_t pyofs = given - *start, lens[FIND_PINYIN_MAX];
      PySyl syl[FIND_PINYIN_MAX];
      const char *word = s + *start;
      size_t cnt = FindPinyin(word, (size_t)(*end - *start), &pyofs, lens, syl);
      size_t p = pyofs;
      for (size_t i = 0; i < cnt; i++) {
        if ((size_t)(given - *start) < p + lens[i]) {
          *end = (AtomOfs)(*start + p + lens[i]);
          *start = (AtomOfs)(*start + p);
          break;
        }
        p += lens[i];
      }
    }
  }
  return MV_OK;
}

WjPos
XYTextPositions(Wenjian *w, MVXY x, MVXY y, WjPos *right, int tool, MVBool *inBlank, int clickCount)
{
  Vindo *v = WjVindo(w);
  Disco *D = ShellVVDisco(v);
  WjPos end = WjNBytes(w), left;
  if (inBlank) *inBlank = 0;
  MVRow r = ShellYRow(D, y), t = ShellVVTopRow(v);
  if (r < t) {
    *right = 0;
    return 0;
  }
  if (ReadRow(w, D, r - t, &ra) != MV_OK) {
    *right = end;
    return end;
  }
  int a = XAtom(x, ra.xs, ra.n);
  if (a == -1 || ra.n == 0) {
    left = *right = ra.start;
  } else if (a == -2) {
    left = *right = ra.start + ra.ofs[ra.n];
  } else {
    WjPos l = ra.start + ra.ofs[a], rr = ra.start + ra.ofs[a + 1];
    MVXY dl = x - ra.xs[a], dr = ra.xs[a + 1] - x;
    if (clickCount > 1 || (tool != TOOLBAR_IBEAM && rr - l > 1)) {
      if (dl <= 1) left = *right = l;
      else if (dr <= 1) left = *right = rr;
      else {
        left = l;
        *right = rr;
      }
    } else {
      char c = ra.text[ra.ofs[a]];
      if (inBlank) *inBlank = c == ' ' || c == '\t';
      left = *right = dl <= dr ? l : rr;
    }
  }
  if (left > end) left = end;
  if (*right > end) *right = end;
  return left;
}

/* Widens [*s, *e) to the whole word on the row at y. */
static WjPos
WidenToWord(Wenjian *w, WjPos *s, WjPos *e, MVXY x, MVXY y, MVBool oneSyllable)
{
  WjPos t = 0;
  XYTextPositions(w, x, y, &t, TOOLBAR_HAND, nullptr, 2); /* fills ra with the row */
  if (*s < ra.start || *e > ra.start + ra.ofs[ra.n]) return *e - *s;
  AtomOfs a = (AtomOfs)(*s - ra.start), b = (AtomOfs)(*e - ra.start);
  if (HighlightWholeWord(ra.text.c_str(), ra.n, ra.ofs, &a, &b, oneSyllable) == MV_OK) {
    *s = ra.start + a;
    *e = ra.start + b;
  }
  return *e - *s;
}

/* ---- Pressing and dragging ---------------------------------------------------- */

static struct {
  int tool;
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
  ShellInvalidateVindo(PSDat.w);
}

/* Whether the row at y still shows the document the press began in. */
static MVBool
StillShows(MVXY y)
{
  Vindo *v = ShellVVRowOwner(PSDat.D, ShellYRow(PSDat.D, y));
  return v != nullptr && v == PSDat.v && ShellVVWenjian(v) == PSDat.w;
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
  ShellInvalidateVindo(PSDat.w);
}

/* An I-beam click on a button presses it as a hand-tool click would: the
** button is selected and acted on; then, unless that changed the document
** under the row, the insertion point goes to the button. */
static void
PressButtonAtXY(MirvakEvent *e)
{
  if (PointSelectMinimal(PSDat.v, e->x, e->y) > 1) FinishMouseInText(e, TOOLBAR_HAND);
  if (ShellVVExists(PSDat.v) && StillShows(e->y)) InsertionPointAtXY(e->x, e->y);
}

static int32_t
PointSelectCallback(MirvakEvent *e, void *)
{
  if (!ShellVVExists(PSDat.v) || ShellVVWenjian(PSDat.v) != PSDat.w) return 0;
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
        ShellInvalidateVindo(PSDat.w);
        return 0;
      }
    }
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
      FinishMouseInText(e, PSDat.tool);
      /* a button that did nothing leaves the insertion point on it */
      if (StillShows(e->y) && WjGetHighlightRange(PSDat.w, &s1, &e1) >= 0 && s1 == s0 && e1 == e0 &&
          OnButtonAtXY(e->x, e->y))
        InsertionPointAtXY(e->x, e->y);
    }
    ShellInvalidateVindo(PSDat.w);
    return 0;
  }
  default: return 0; /* a new tracking or a lost capture: the selection stays */
  }
}

void
PointSelectWaitMouseUp(MirvakEvent *e, Disco *D, Vindo *v, MVXY x, MVXY y, int tool)
{
  memset(&PSDat, 0, sizeof PSDat);
  PSDat.tool = tool;
  PSDat.D = D;
  PSDat.v = v;
  PSDat.w = ShellVVWenjian(v);
  PSDat.x = x;
  PSDat.y = y;
  PSDat.shift = tool == TOOLBAR_IBEAM ? ShellWEGetShift(e) : 0;
  PSDat.clickCount = tool == TOOLBAR_IBEAM ? ShellWEGetClickCount(e) : 1;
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
  ShellInvalidateVindo(w);
  PSDat.anchorLeft = PSDat.shift ? (s > os ? os : s) : s;
  PSDat.anchorRight = PSDat.shift ? (s > os ? s : oe) : r;
  PSDat.oldpos = PSDat.anchorRight;
  PSDat.minY = ShellRowY(D, ShellVVTopRow(v));
  PSDat.maxY = ShellRowY(D, ShellVVBottomRow(v) + 1);
  MirvakWaitForMouseUp(e, PointSelectCallback, D ? D->osWin : nullptr, nullptr);
}

WjPos
PointSelectMinimal(Vindo *v, MVXY x, MVXY y)
{
  Wenjian *w = ShellVVWenjian(v);
  WjPos s, r;
  s = XYTextPositions(w, x, y, &r, TOOLBAR_HAND, nullptr, 1);
  WidenToWord(w, &s, &r, x, y, 1);
  WjSetHighlightRange(w, s, r);
  WjSetTargetX(w, x);
  ShellInvalidateVindo(w);
  return r - s;
}

/* ---- What lies under a point ------------------------------------------------------ */

MVStatus
ReadOneRowFromScreen(Disco *D, MVXY x, MVXY y, std::string *text, WjPos *pos)
{
  MVRow row = ShellYRow(D, y);
  Vindo *v = ShellVVRowOwner(D, row);
  if (v == nullptr) return MV_NOT_OK;
  Wenjian *w = ShellVVWenjian(v);
  if (row == ShellVVTitlebarRow(v)) {
    char buf[1001];
    MVXY tx = ShellShowGetTitleX(w, buf, sizeof buf);
    DiscoSetX(D, tx);
    SaveFontInfo(D);
    ra.n = ParseStringFillOfsXArrays(D, nullptr, buf, ra.ofs, ra.xs);
    RestoreFontInfo(D);
    ra.text = buf;
    ra.start = WJPOS_NONE;
  } else if (ReadRow(w, D, row - ShellVVTopRow(v), &ra) != MV_OK) {
    return MV_NOT_OK;
  }
  int a = XAtom(x, ra.xs, ra.n);
  if (ra.n == 0 || a < 0) return MV_NOT_OK;
  if (text) *text = ra.text;
  if (pos) *pos = ra.ofs[a];
  return MV_OK;
}

WjPos
PosAtXY(Disco *D, MVXY x, MVXY y)
{
  WjPos ofs;
  if (ReadOneRowFromScreen(D, x, y, nullptr, &ofs) != MV_OK || ra.start == WJPOS_NONE) return WJPOS_NONE;
  return ra.start + ofs;
}

ZiNum
ZiNumberAtXY(Disco *D, MVXY x, MVXY y)
{
  std::string s;
  WjPos ofs;
  if (ReadOneRowFromScreen(D, x, y, &s, &ofs) != MV_OK) return ZI_NONE;
  return ZiNumber(s.c_str() + ofs);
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
  Vindo *vDestination;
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
    PGDat.onRow = ShellYRow(D, e->y) == PGDat.row;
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
  /* typed as keys: control characters are left out (FillKeyQueueWithUTF8) */
  if (PGDat.vDestination && ShellVVExists(PGDat.vDestination)) ShellFillKeyQueueWithUTF8(grabbed.c_str(), grabbed.size());
  return 0;
}

void
GrabWithMouse(MirvakEvent *e, Disco *D, MVXY x, MVXY y)
{
  PGDat.D = D;
  PGDat.row = ShellYRow(D, y);
  if (x < D->textLeftX && x >= D->frameLeftX) x = D->textLeftX;
  if (ReadOneRowFromScreen(D, x, y, &PGDat.atoms.text, nullptr) != MV_OK) return;
  PGDat.atoms = ra;
  Vindo *rowOwner = ShellVVRowOwner(D, PGDat.row);
  PGDat.codesHidden = ra.start != WJPOS_NONE && rowOwner && !WjCodesAreRevealed(ShellVVWenjian(rowOwner), MV_ASK);
  PGDat.rowY = ShellRowY(D, PGDat.row);
  PGDat.rowHi = D->rowhi;
  PGDat.origAtom = PGDat.leftAtom = PGDat.rightAtom = XAtom(x, ra.xs, ra.n);
  PGDat.vDestination = ShellDialogExists() ? nullptr : ShellVVCurrent();
  PGDat.onRow = 1;
  MirvakWaitForMouseUp(e, PointGrabCallback, D->osWin, nullptr);
}
