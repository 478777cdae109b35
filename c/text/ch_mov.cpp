/*
** ch_mov.cpp: keyboard motion and the editing engine of document windows.
**
** Motion works on what the user sees: left and right step over display
** atoms (a character with its marks, or a whole tag, which has no width while
** codes are hidden), up and down aim at the document's target x, and row
** starts come from the line array. Every motion goes through the anchor and
** free end of ch_high. The two rows of a stacked pair share one start:
** positions of the pair belong to its lower row, and motion steps over the
** other. Above the top of an endless list the chunk before it is loaded.
** The second half changes text: typing and replacing the selection,
** Backspace and Delete over atoms (hidden codes protected), tones, the
** conversion bar's conversions (one open at a time, in edCvtData), the
** pinyin gloss, cut and paste, and wrapping the selection in quotes or style
** tags. Every change records what the single undo record needs (ch_undo),
** marks the document changed and keeps the insertion point in view.
**
** Called by the dispatcher (HandleQiangEvent); leans on the line array
** (ch_la), the markup parser (ch_south) and the editing mode (ch_edit).
** Repainting: every motion or change invalidates the sub-window; the next
** draw event repaints it.
*/
#include "text/ch_mov.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_evrec.h"
#include "base/ch_pysyl.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_big.h"
#include "text/ch_above.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_la.h"
#include "text/ch_point.h"
#include "text/ch_text.h"
#include "text/ch_undo.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <cstring>
#include <new>
#include <string>

/* The atoms of the row being worked on (ReadScreenTextAndX). */
static AtomOfs ofsArray[SOUTH_ARRAY_SIZE];
static MVXY xArray[SOUTH_ARRAY_SIZE];
static std::string rowText;

/* The bookmark of advanced navigation. */
static Wenjian *bookmarkWenjian;
static WjPos bookmarkStart, bookmarkEnd, bookmarkWindowTop;

static void EdCvtForgetWenjian(Wenjian *w);

static void
MovForgetWenjian(Wenjian *w)
{
  if (w == bookmarkWenjian) bookmarkWenjian = nullptr;
  EdCvtForgetWenjian(w);
}

void
MovInitialize(void)
{
  WjFreeingHookRegister(MovForgetWenjian);
}

MVBool
ZinIsBetweenWords(ZiNum z)
{
  return z <= 127 && z != 0 && strchr(" .,!?;:-", (int)z) != nullptr;
}

MVBool
StringDoesMatch(Twxt *t, WjPos start, const char *s)
{
  size_t n = strlen(s);
  if (start < 0 || start + (WjPos)n > TwxtNBytes(t) || TwxtSetPos(t, start) != MV_OK) return 0;
  for (size_t i = 0; i < n; i++)
    if (TwxtGetByte(t) != (unsigned char)s[i]) return 0;
  return 1;
}

/* ---- Rows ------------------------------------------------------------------ */

MVStatus
MovePrep(Wenjian *w, MoveInfo *m, MVBool shift)
{
  memset(m, 0, sizeof *m);
  m->w = w;
  m->v = WjVindo(w);
  m->t = WjText(w);
  if (m->v == nullptr || m->t == nullptr) return MV_NOT_OK;
  m->nRows = VVGetRows(m->v, &m->topRow, &m->botRow);
  if (m->nRows < 1) return MV_NOT_OK;
  HighlightPrepare(&m->hi, m->t, shift);
  m->row = -2;
  return MV_OK;
}

/* Brings pos into the window; sets row and rowStart. */
static void
RowOfPos(MoveInfo *m, WjPos pos)
{
  MVRow r = LARow(m->w, pos, m->nRows);
  if (r < 0) {
    LAGoAnyRow(m->w, pos, m->nRows);
    m->mustRedraw = 1;
    r = LARow(m->w, pos, m->nRows);
  }
  m->row = r < 0 ? 0 : r;
  m->rowStart = LAGet(m->w, m->row);
  if (m->rowStart == LA_NONE) m->rowStart = 0;
}

WjPos
BeThereEtc(MoveInfo *m)
{
  if (!m->hi.shift && m->hi.start != m->hi.end) {
    m->hi.start = m->hi.end = m->hi.freeEnd;
    UpdateHighlight(&m->hi);
    m->mustRedraw = 1;
  }
  RowOfPos(m, m->hi.freeEnd);
  return m->rowStart;
}

/* Parses the row that starts at rowStart: the atom count; rowText holds it. */
static AtomOfs
ReadScreenTextAndX(MoveInfo *m, WjPos rowStart)
{
  Disco *D = VVDisco(m->v);
  ExtenStr es;
  InitializeExtenStr(&es);
  AtomOfs n = 0;
  rowText.clear();
  ofsArray[0] = 0;
  xArray[0] = 0;
  if (D && WjSetPos(m->w, rowStart) == MV_OK && WjReadLineExSUpTo(m->w, &es, SOUTH_ROW_TEXT_MAX) > 0) {
    rowText = es.s;
    DiscoSetX(D, DiscoTextLeftXMaybeHang(D, m->w, rowStart));
    SaveFontInfo(D);
    n = ParseStringFillOfsXArrays(D, m->w, es.s, ofsArray, xArray);
    RestoreFontInfo(D);
  }
  FreeExtenStr(&es);
  return n;
}

/* Scrolls up one row; at the top of an endless list the chunk above is
** loaded first and every position held in m moves down by its size. */
static MVStatus
ScrollUpOne(MoveInfo *m)
{
  if (LAUp(m->w) == MV_OK) return MV_OK;
  size_t added = 0;
  if (!UUIsTopless(m->w) || UUDispatcher()->growUp(m->w, &added) != MV_OK) return MV_NOT_OK;
  HighlightAdjustTopless(&m->hi, (WjPos)added);
  m->rowStart += (WjPos)added;
  return MV_OK;
}

/* The start of window row r (scrolling one row up or down when r is just
** outside the window); LA_NONE when there is none. r is updated. */
static WjPos
RowStartScrolling(MoveInfo *m, MVRow *r)
{
  if (*r < 0) {
    if (ScrollUpOne(m) != MV_OK) return LA_NONE;
    m->mustRedraw = 1;
    *r = 0;
  } else if (*r >= m->nRows) {
    if (LAGet(m->w, m->nRows) == LA_NONE) return LA_NONE;
    LADown(m->w);
    m->mustRedraw = 1;
    *r = m->nRows - 1;
  }
  return LAGet(m->w, *r);
}

/* The row above the one of the free end (m->row), stepping over the other
** row of a stacked pair: both rows of a pair start at the same position, so
** a step that lands on the row's own start is taken again. LA_NONE when
** nothing is above; *r gets the row's window row. */
static WjPos
StepUpRow(MoveInfo *m, MVRow *r)
{
  *r = m->row;
  for (int i = 0; i < 2; i++) {
    MVRow k = *r - 1;
    WjPos rs = RowStartScrolling(m, &k);
    if (rs == LA_NONE) return LA_NONE;
    *r = k;
    if (rs != m->rowStart) return rs;
  }
  return LA_NONE;
}

/* The row below the one of the free end, into the lower row when it is a
** stacked pair (where positions of the pair are shown); LA_NONE when there
** is none. *r gets its window row. */
static WjPos
StepDownRow(MoveInfo *m, MVRow *r)
{
  MVRow k = m->row + 1;
  WjPos rs = RowStartScrolling(m, &k);
  while (rs != LA_NONE && rs == m->rowStart) { /* the free end was on an upper row */
    k++;
    rs = RowStartScrolling(m, &k);
  }
  if (rs == LA_NONE) return LA_NONE;
  MVRow k2 = k + 1;
  if (LAGet(m->w, k2) == rs && RowStartScrolling(m, &k2) == rs) k = k2;
  *r = k;
  return rs;
}

/* After a motion up onto the window's top row: when the row just above is
** the upper row of the same stacked pair, it is scrolled into view (the
** pinyin stays above its characters); otherwise the view stays. */
static void
ShowUpperRowOfPair(MoveInfo *m, MVRow r)
{
  if (r != 0 || m->nRows < 2) return;
  WjPos top = LAGet(m->w, 0);
  if (LAUp(m->w) != MV_OK) return;
  if (LAGet(m->w, 0) == top) {
    m->mustRedraw = 1;
    return;
  }
  LADown(m->w);
}

static ZiNum
AtomZin(AtomOfs i)
{
  const char *p = rowText.c_str() + ofsArray[i];
  int len = 0;
  return ZiNumberLen(p, &len);
}

/* The atoms [*lo, *hi) of the word that holds atom i of the row's n atoms,
** as a double click takes it (an apostrophe between letters inside it);
** just atom i when it is no word character or a word of its own. */
static void
WordAtoms(AtomOfs n, AtomOfs i, AtomOfs *lo, AtomOfs *hi)
{
  *lo = i;
  *hi = i + 1;
  AtomOfs s = ofsArray[i], e = ofsArray[i + 1];
  /* a motion is no look-up: what the next look-up expects stays as it was */
  MVBool pinyinExpected = UUPinyinIsExpected(MV_ASK);
  MVStatus st = HighlightWholeWord(rowText.c_str(), n, ofsArray, &s, &e, 0);
  UUPinyinIsExpected(pinyinExpected ? MV_SET_TRUE : MV_SET_FALSE);
  if (st != MV_OK) return;
  *lo = WhichAtom(ofsArray, n, s);
  *hi = WhichAtom(ofsArray, n, e);
}

static void
Repaint(MoveInfo *m)
{
  WjAnnounceChange(m->w, WJ_CHANGED_ROWS);
}

/* ---- Motions --------------------------------------------------------------- */

/* Left or Right without Shift on a selection: it collapses to its start (or
** end); 1 when that was the motion. */
static MVBool
Collapsed(MoveInfo *m, MVBool toEnd)
{
  if (m->hi.shift || m->hi.start == m->hi.end) return 0;
  m->hi.freeEnd = toEnd ? m->hi.end : m->hi.start;
  BeThereEtc(m);
  WjSetTargetX(m->w, -1);
  return 1;
}

static void
MoveLeft(MoveInfo *m, MVBool ctrl)
{
  if (Collapsed(m, 0)) return;
  WjPos f = m->hi.freeEnd;
  BeThereEtc(m);
  if (f == 0 && !UUIsTopless(m->w)) return; /* an endless list may grow above */
  WjPos nf;
  if (f == m->rowStart) { /* to the end of the row above */
    MVRow r;
    WjPos rs = StepUpRow(m, &r);
    if (rs == LA_NONE) return;
    f = m->hi.freeEnd; /* moved when an endless list grew above */
    ShowUpperRowOfPair(m, r);
    AtomOfs n = ReadScreenTextAndX(m, rs);
    nf = rs + ofsArray[n];
    if (nf >= f && n > 0) nf = rs + ofsArray[n - 1];
    if (nf >= f) nf = f - 1;
  } else {
    AtomOfs n = ReadScreenTextAndX(m, m->rowStart);
    AtomOfs i = WhichAtom(ofsArray, n, (AtomOfs)(f - m->rowStart));
    nf = i > 0 ? m->rowStart + ofsArray[i - 1] : m->rowStart;
    if (ctrl && i > 0) { /* to the start of the word */
      AtomOfs k = i - 1, hi;
      while (k > 0 && ZinIsBetweenWords(AtomZin(k))) k--;
      WordAtoms(n, k, &k, &hi);
      nf = m->rowStart + ofsArray[k];
    }
  }
  HighlightMoveLeft(&m->hi, nf);
  WjSetTargetX(m->w, -1);
}

static void
MoveRight(MoveInfo *m, MVBool ctrl)
{
  if (Collapsed(m, 1)) return;
  WjPos f = m->hi.freeEnd;
  BeThereEtc(m);
  AtomOfs n = ReadScreenTextAndX(m, m->rowStart);
  AtomOfs i = WhichAtom(ofsArray, n, (AtomOfs)(f - m->rowStart));
  WjPos next = LAGet(m->w, m->row + 1);
  WjPos nf;
  if (i < n && (i + 1 < n || next == LA_NONE || next != m->rowStart + ofsArray[n] || next >= WjNBytes(m->w))) {
    nf = m->rowStart + ofsArray[i + 1];
    if (ctrl) { /* to the start of the next word */
      AtomOfs lo, k;
      WordAtoms(n, i, &lo, &k);
      while (k < n && ZinIsBetweenWords(AtomZin(k))) k++;
      nf = m->rowStart + ofsArray[k];
    }
  } else {
    if (next == LA_NONE || next <= f) return;
    if (m->row + 1 >= m->nRows) {
      MVRow r = m->row + 1;
      RowStartScrolling(m, &r);
    }
    /* a stacked pair cut by the window's edge: its lower row comes in too */
    if (LAGet(m->w, m->nRows - 1) == next && LAGet(m->w, m->nRows) == next) LADown(m->w);
    nf = next;
  }
  HighlightMoveRight(&m->hi, nf);
  WjSetTargetX(m->w, -1);
}

/* The offset of the first atom boundary at or right of x. */
static AtomOfs
TargetOffset(AtomOfs n, MVXY x)
{
  if (n == 0 || x <= 0) return 0;
  for (AtomOfs i = 0; i <= n; i++)
    if (xArray[i] >= x) return ofsArray[i];
  return ofsArray[n];
}

static MVXY
TargetXOf(MoveInfo *m)
{
  MVXY x = WjTargetX(m->w);
  /* -1 asks for the position's own x; 0 (a fresh document's) is left of
  ** every text and means the same */
  if (x > 0) return x;
  AtomOfs n = ReadScreenTextAndX(m, m->rowStart);
  AtomOfs i = WhichAtom(ofsArray, n, (AtomOfs)(m->hi.freeEnd - m->rowStart));
  x = xArray[i];
  WjSetTargetX(m->w, x);
  return x;
}

static void
MoveVertical(MoveInfo *m, MVBool down, MVBool ctrl)
{
  if (down && !ctrl && !m->hi.shift && m->hi.start != m->hi.end) {
    /* a selection of whole rows (ending at a row's start) collapses to its
    ** end, which is already the row below it */
    RowOfPos(m, m->hi.end);
    if (m->rowStart == m->hi.end) {
      m->hi.freeEnd = m->hi.end;
      BeThereEtc(m);
      return;
    }
  }
  BeThereEtc(m);
  WjPos f = m->hi.freeEnd;
  if (ctrl) { /* to a text line's start */
    WjPos nf = f;
    if (down) {
      WjPos len = 0;
      if (TwxtSetPos(m->t, f) == MV_OK) len = TwxtLengthToByte(m->t, '\n');
      nf = len ? f + len : WjNBytes(m->w);
      HighlightMoveRight(&m->hi, nf);
    } else {
      WjPos p = m->rowStart == f && f > 0 ? f - 1 : m->rowStart;
      while (p > 0 && !WjPosIsPrecededByNewline(m->w, p)) p--;
      HighlightMoveLeft(&m->hi, p);
    }
    WjSetTargetX(m->w, -1);
    BeThereEtc(m);
    return;
  }
  MVXY x = TargetXOf(m);
  MVRow r;
  WjPos rs = down ? StepDownRow(m, &r) : StepUpRow(m, &r);
  if (rs == LA_NONE) { /* nothing further: Home or End */
    AtomOfs n = ReadScreenTextAndX(m, m->rowStart);
    if (down) HighlightMoveRight(&m->hi, m->rowStart + ofsArray[n]);
    else HighlightMoveLeft(&m->hi, m->rowStart);
    WjSetTargetX(m->w, -1);
    return;
  }
  if (!down) ShowUpperRowOfPair(m, r);
  AtomOfs n = ReadScreenTextAndX(m, rs);
  WjPos nf = rs + TargetOffset(n, x);
  if (down) {
    HighlightMoveRight(&m->hi, nf);
  } else if (nf == m->hi.freeEnd) {
    HighlightMoveLeft(&m->hi, rs);
    WjSetTargetX(m->w, -1);
  } else {
    HighlightMoveLeft(&m->hi, nf);
  }
}

static void
MoveTopOrBottom(MoveInfo *m, MVBool bottom)
{
  WjPos end = WjNBytes(m->w);
  if (UUIsTopless(m->w)) {
    /* an endless list starts over at its first or last chunk; Shift has
    ** nothing to extend across the chunks left out */
    if (UUDispatcher()->moveThither(m->w, bottom ? TOPLESS_BOTTOM : TOPLESS_TOP, bottom ? 1 : 0, nullptr,
                             NOT_DRAGGING_THUMB) != MV_OK)
      return;
    end = bottom ? WjNBytes(m->w) : 0;
    TwxtSetHighlightRange(m->t, end, end);
    TwxtHighlightIsBackwards(m->t, MV_SET_FALSE);
    if (bottom) LAGoAnyRow(m->w, end, m->nRows);
    else LAGoRow(m->w, 0, 0);
    WjSetTargetX(m->w, -1);
    return;
  }
  if (bottom) {
    WjGoToBottom(m->w);
    end = WjNBytes(m->w);
    if (m->hi.shift) {
      WjPos anchor = m->hi.backwards ? m->hi.end : m->hi.start;
      TwxtSetHighlightRange(m->t, anchor, end);
      TwxtHighlightIsBackwards(m->t, MV_SET_FALSE);
    } else {
      TwxtSetHighlightRange(m->t, end, end);
    }
    LAGoAnyRow(m->w, end, m->nRows);
  } else {
    if (m->hi.shift) {
      WjPos anchor = m->hi.backwards ? m->hi.end : m->hi.start;
      TwxtSetHighlightRange(m->t, 0, anchor);
      if (anchor > 0) TwxtHighlightIsBackwards(m->t, MV_SET_TRUE);
    } else {
      TwxtSetHighlightRange(m->t, 0, 0);
    }
    LAGoRow(m->w, 0, 0);
  }
  WjSetTargetX(m->w, -1);
}

/* Shift+PgDn: the free end's row scrolls to the top and the free end goes
** to the start of the window's last row; Shift+PgUp: its row scrolls to
** the bottom and the free end goes to the start of the top row. */
static void
MovePageSelecting(MoveInfo *m, MVBool down)
{
  MVRow r = m->row, n = m->nRows;
  if (down) {
    for (MVRow i = 0; i < r; i++)
      if (LAGet(m->w, n) == LA_NONE || LADown(m->w) != MV_OK) break;
    if (r == 0 && n > 1 && LAGet(m->w, 0) == LAGet(m->w, 1)) LAUp(m->w);
    WjPos last = LAGet(m->w, n - 1);
    if (last != LA_NONE && last <= m->hi.freeEnd) last = LAGet(m->w, n); /* already on the last row */
    HighlightMoveRight(&m->hi, last == LA_NONE ? WjNBytes(m->w) : last);
  } else {
    for (MVRow i = 0; i < n - r - 1; i++)
      if (ScrollUpOne(m) != MV_OK) break;
    ShowUpperRowOfPair(m, 0);
    WjPos top = LAGet(m->w, 0);
    HighlightMoveLeft(&m->hi, top == LA_NONE ? 0 : top);
  }
  WjSetTargetX(m->w, -1);
}

static void
MovePage(MoveInfo *m, MVBool down)
{
  BeThereEtc(m);
  if (m->hi.shift) {
    MovePageSelecting(m, down);
    return;
  }
  if (!down && LAGet(m->w, 0) == 0 && !(UUIsTopless(m->w) && ScrollUpOne(m) == MV_OK)) {
    /* the start is in view and nothing is above it: to the top */
    HighlightMoveLeft(&m->hi, 0);
    WjSetTargetX(m->w, -1);
    return;
  }
  MVRow r = m->row;
  for (MVRow i = 0; i < m->nRows; i++) {
    if (down ? (LAGet(m->w, m->nRows) == LA_NONE || LADown(m->w) != MV_OK) : ScrollUpOne(m) != MV_OK) break;
  }
  /* the top row is not left as the lower row of a stacked pair */
  ShowUpperRowOfPair(m, 0);
  WjPos rs = LAGet(m->w, r);
  if (down && (rs == LA_NONE || LAGet(m->w, m->nRows) == LA_NONE)) {
    rs = LAGet(m->w, m->nRows - 1);
    if (rs == LA_NONE || LARow(m->w, WjNBytes(m->w), m->nRows) >= 0) rs = WjNBytes(m->w);
  }
  if (!down && LAGet(m->w, 0) == 0 && r == 0) rs = 0;
  if (rs == LA_NONE) rs = down ? WjNBytes(m->w) : 0;
  if (down) HighlightMoveRight(&m->hi, rs);
  else HighlightMoveLeft(&m->hi, rs);
  WjSetTargetX(m->w, -1);
}

MVStatus
MoveUp(Wenjian *w)
{
  MVStatus st = LAUp(w);
  size_t added = 0;
  if (st != MV_OK && UUIsTopless(w)) st = UUDispatcher()->growUp(w, &added); /* shifts the selection itself */
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  return st;
}

MVStatus
MoveDown(Wenjian *w)
{
  Vindo *v = WjVindo(w);
  if (v == nullptr || LAGet(w, VVCountRows(v)) == LA_NONE) return MV_NOT_OK;
  MVStatus st = LADown(w);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  return st;
}

/* The bookmark keys m, x and z of advanced navigation. */
static MVStatus
BookmarkKey(Wenjian *w, MVKey key)
{
  if (key == 'm') {
    bookmarkWenjian = w;
    WjGetHighlightRange(w, &bookmarkStart, &bookmarkEnd);
    bookmarkWindowTop = LAGet(w, 0);
    return MV_OK;
  }
  if (bookmarkWenjian == nullptr) return MV_NOT_OK;
  if (bookmarkWenjian != w) return MV_OK;
  WjPos s, e, top = LAGet(w, 0);
  WjGetHighlightRange(w, &s, &e);
  WjSetHighlightRange(w, bookmarkStart, bookmarkEnd);
  LAGoRow(w, bookmarkWindowTop, 0);
  bookmarkStart = s;
  bookmarkEnd = e;
  bookmarkWindowTop = top;
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  return MV_OK;
}

/* Enter on a button line presses the button: the line at the selection's
** start begins with a link, button, clock or hide tag, the fix-notation
** mark or a triangle button. The press is a minimal click just right of and
** below the insertion point, then the look-up of what it selected; when
** that left the selection at the click, the old selection comes back.
** MV_NOT_OK when the line is no button line. */
static MVStatus
KeyPressWowButton(Wenjian *w)
{
  static const char *const tags[] = {"<a ", "<a>", "<wow", "<clock", "<hide0", "<hide1"};
  WjPos s, e;
  WjGetHighlightRange(w, &s, &e);
  char line[1224];
  WjPos keep = WjGetPos(w);
  if (WjSetPos(w, s) != MV_OK) return MV_NOT_OK;
  int n = WjReadChompLine(w, line, (int)sizeof line);
  WjSetPos(w, keep);
  if (n <= 0) return MV_NOT_OK;
  MVBool button = strncmp(line, "\xE2\x97\x8E", 3) == 0 || IsTriangleButton(line);
  for (const char *tag : tags) button = button || strncmp(line, tag, strlen(tag)) == 0;
  if (!button) return MV_NOT_OK;
  /* the insertion point's place, from the row that shows the selection's start */
  MoveInfo m;
  if (MovePrep(w, &m, 0) != MV_OK) return MV_NOT_OK;
  Vindo *v = m.v;
  RowOfPos(&m, s);
  AtomOfs na = ReadScreenTextAndX(&m, m.rowStart);
  MVXY x = xArray[WhichAtom(ofsArray, na, (AtomOfs)(s - m.rowStart))];
  MVXY y = RowY(VVDisco(v), VVTopRow(v) + m.row);
  MVXY targetX = WjTargetX(w);
  PointSelectMinimal(v, x + 3, y + 2);
  WjPos cs, ce;
  WjGetHighlightRange(w, &cs, &ce);
  ShellLookupSelection(nullptr);
  WjPos ls, le;
  if (VVExists(v) && VVWenjian(v) == w) { /* the button may have closed the window */
    WjGetHighlightRange(w, &ls, &le);
    if (ls >= cs && le <= ce) { /* still at the click: nothing went elsewhere */
      WjSetHighlightRange(w, s, e);
      WjSetTargetX(w, targetX);
    }
    WjAnnounceChange(w, WJ_CHANGED_ROWS);
  }
  return MV_OK;
}

/* Enter: presses a button, else a newline typed where editing is allowed. */
static MVStatus
EnterKey(Wenjian *w)
{
  if (!WjCodesAreRevealed(w, MV_ASK) && KeyPressWowButton(w) == MV_OK) return MV_OK;
  if (!CanEdit(w, "type", 13)) return MV_OK;
  const MVWindowHooks *h = UUWindowHooks(w);
  if (h && h->enterAtEnd) WjHighlightEnd(w);
  InsertTypingKey(w, '\n');
  if (h && h->afterEnter) h->afterEnter(w);
  return MV_OK;
}

/* A key whose motion met a dictionary in use, or that came while its list
** waited: pressed again once that change is over. */
static void
PressAgain(Wenjian *w, const UUPausedAction *a)
{
  Vindo *v = WjVindo(w);
  MirvakEvent e = a->event;
  if (v != nullptr) LocalMotion(v, &e);
}

/* Whether LocalMotion takes key in w (editing on or off as given). */
static MVBool
TakesKey(Wenjian *w, MVKey key, MVBool editing)
{
  switch (key) {
  case MV_KEY_LEFT: case MV_KEY_RIGHT: case MV_KEY_UP: case MV_KEY_DOWN: case MV_KEY_TOP: case MV_KEY_BOTTOM:
  case MV_KEY_HOME: case MV_KEY_END: case MV_KEY_PAGE_UP: case MV_KEY_PAGE_DOWN: case MV_KEY_BACK:
  case MV_KEY_FORWARD: case 13: return 1;
  case ' ': return !editing && CfgOptionSpaceDoesPgDn(MV_ASK) && !UUOps(UUNumber(w))->spaceIsOwn;
  case 'm': case 'x': case 'z': return !editing && CfgOptionAdvancedNavigation(MV_ASK);
  default: return 0;
  }
}

/* Keeps the key e of a list that waits for a dictionary in use, in place of
** what the list kept from number from on (UU_PAUSED_MAX: after all it
** keeps); a key refused because too many are kept beeps. */
static void
KeepKey(Wenjian *w, u32 from, const MirvakEvent *e)
{
  UUPausedAction again = {};
  again.run = PressAgain;
  again.event = *e;
  if (UUPauseListInstead(w, from, &again) != MV_OK && !CfgOptionQuiet(MV_ASK)) plat_beep();
}

MVStatus
LocalMotion(Vindo *v, MirvakEvent *e)
{
  Wenjian *w = VVWenjian(v);
  MVKey key = WEGetKey(e);
  MVBool shift = WEGetShift(e), ctrl = WEGetCtrl(e);
  MoveInfo m;
  if (w == nullptr || MovePrep(w, &m, shift) != MV_OK) return MV_NOT_OK;
  MVBool editing = WjEditingIsEnabled(w, MV_ASK);
  if (!TakesKey(w, key, editing)) return MV_NOT_OK;
  /* An endless list that waits for a dictionary another program is
  ** changing keeps the key after those it keeps already: it is pressed in
  ** its turn once that change is over, so that keys typed ahead are done in
  ** their order and none is lost. */
  if (UUListWaits(w)) {
    KeepKey(w, UU_PAUSED_MAX, e);
    return MV_OK;
  }
  /* A list that was to grow or move on the way may meet such a dictionary:
  ** it then waits, as it was, and the caret and the view go back to where
  ** they stood before the key, which is pressed again whole once the change
  ** is over, so that the motion lands where it would have. */
  u32 pauses = UUListPauses(w), kept = UUListKeptCount(w);
  WjPos wasStart, wasEnd, wasTop = LAGet(w, 0);
  WjGetHighlightRange(w, &wasStart, &wasEnd);
  MVBool wasBackwards = TwxtHighlightIsBackwards(m.t, MV_ASK);
  MVXY wasTargetX = WjTargetX(w);
  if (!editing && CfgOptionAdvancedNavigation(MV_ASK) && (key == 'm' || key == 'x' || key == 'z'))
    return BookmarkKey(w, key);
  switch (key) {
  case MV_KEY_LEFT: MoveLeft(&m, ctrl); break;
  case MV_KEY_RIGHT: MoveRight(&m, ctrl); break;
  case MV_KEY_UP: MoveVertical(&m, 0, ctrl); break;
  case MV_KEY_DOWN: MoveVertical(&m, 1, ctrl); break;
  case MV_KEY_TOP: MoveTopOrBottom(&m, 0); break;
  case MV_KEY_BOTTOM: MoveTopOrBottom(&m, 1); break;
  case MV_KEY_HOME:
    BeThereEtc(&m);
    HighlightMoveLeft(&m.hi, m.rowStart);
    WjSetTargetX(w, -1);
    break;
  case MV_KEY_END: {
    BeThereEtc(&m);
    AtomOfs n = ReadScreenTextAndX(&m, m.rowStart);
    HighlightMoveRight(&m.hi, m.rowStart + ofsArray[n]);
    WjSetTargetX(w, -1);
    break;
  }
  case MV_KEY_PAGE_UP: MovePage(&m, 0); break;
  case MV_KEY_PAGE_DOWN: MovePage(&m, 1); break;
  case MV_KEY_BACK:
  case MV_KEY_FORWARD: VVGoToRememberedPos(v, (int)(key - MV_K)); break;
  case 13:
    EnterKey(w);
    /* a pressed button may have closed this window (a format chosen in the
    ** "Open File" chooser replaces it, and a new window may take its
    ** place in memory): the motion record is taken afresh from what the
    ** window shows now, or nothing is left to update */
    if (!VVExists(v) || VVWenjian(v) != w || MovePrep(w, &m, shift) != MV_OK) return MV_OK;
    break;
  default: /* the space key (TakesKey) */
    MovePage(&m, 1);
    break;
  }
  if (VVExists(v) && VVWenjian(v) == w && UUListPauses(w) != pauses && UUListWaits(w)) {
    WjPos n = WjNBytes(w);
    WjSetHighlightRange(w, wasStart < n ? wasStart : n, wasEnd < n ? wasEnd : n);
    TwxtHighlightIsBackwards(m.t, wasBackwards ? MV_SET_TRUE : MV_SET_FALSE);
    WjSetTargetX(w, wasTargetX);
    if (wasTop != LA_NONE) LAGoRow(w, wasTop < n ? wasTop : n, 0);
    KeepKey(w, kept, e);
    if (MovePrep(w, &m, shift) != MV_OK) return MV_OK;
  }
  {
    WjPos s0, e0;
    TwxtGetHighlightRange(m.t, &s0, &e0);
    RowOfPos(&m, TwxtHighlightIsBackwards(m.t, MV_ASK) ? s0 : e0);
  }
  Repaint(&m);
  WjAnnounceChange(w, WJ_CHANGED_CARET);
  return MV_OK;
}

/* ---- Typing and replacing ----------------------------------------------------- */

MVStatus
ReplaceSelectedText(Wenjian *w, const char *newText, WjPos len, MVBool typing, MVBool replaceAll)
{
  MoveInfo m;
  if (MovePrep(w, &m, 0) != MV_OK) {
    /* a document without rows is still edited at its selection (by Replace
    ** All too); only the view is skipped */
    memset(&m, 0, sizeof m);
    m.w = w;
    m.t = WjText(w);
    if (m.t == nullptr) return MV_NOT_OK;
    HighlightPrepare(&m.hi, m.t, 0);
  }
  WjPos s = m.hi.start, e = m.hi.end, sel = e - s;
  if (len == 0 && sel == 0) return MV_NOT_OK;
  if (!replaceAll && sel > 0) UndoSetText(m.t, TXT_REPLACE, s, sel);
  WjSetPos(w, s);
  MVStatus st = WjReplace(w, newText, sel, len);
  if (st != MV_OK) {
    if (!replaceAll) {
      UndoClearText();
      UndoSetStatusSource(0, nullptr);
    }
    return st;
  }
  if (!replaceAll) {
    WjPos us, ue;
    MirvakUndoStatus ust = UndoGetRangeStatus(0, &us, &ue);
    if (typing && ust == UNDO_TYPING && UndoGetSource() == m.t && sel == 0 && ue == e) {
      UndoSetRange(0, us, s + len);
    } else {
      if (sel == 0) UndoClearText();
      UndoSetStatusSource(typing ? UNDO_TYPING : UNDO_REPLACE, m.t);
      UndoSetRange(1, s, e);
      UndoSetRange(0, s, s + len);
    }
  }
  WjSetHighlightRange(w, s + len, s + len);
  if (m.v && m.nRows > 0) {
    LASalvage(w, m.nRows);
    RowOfPos(&m, s + len);
    if (WjStacksAreShown(w)) ShowUpperRowOfPair(&m, m.row); /* the pinyin above stays in view */
  }
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  return MV_OK;
}

void
InsertTypingKey(Wenjian *w, MVKey key)
{
  char buf[8];
  int n = ZinToMBC(key, buf);
  if (n <= 0) return;
  if (ReplaceSelectedText(w, buf, n, 1, 0) != MV_OK) return;
  WjSetTargetX(w, -1);
  WjAnnounceChange(w, WJ_CHANGED_CARET);
}

void
BeHereNowShow(Wenjian *w)
{
  Vindo *v = WjVindo(w);
  if (v) LASalvage(w, VVCountRows(v));
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
}

MVBool
HighlightRangeIsHidden(Wenjian *w)
{
  MoveInfo m;
  if (MovePrep(w, &m, 0) != MV_OK || m.hi.start == m.hi.end) return 0;
  RowOfPos(&m, m.hi.start);
  AtomOfs n = ReadScreenTextAndX(&m, m.rowStart);
  WjPos rowEnd = m.rowStart + ofsArray[n];
  if (m.hi.end > rowEnd) return 0; /* reaches past the row: something shows */
  AtomOfs a = WhichAtom(ofsArray, n, (AtomOfs)(m.hi.start - m.rowStart));
  AtomOfs b = WhichAtom(ofsArray, n, (AtomOfs)(m.hi.end - m.rowStart));
  return xArray[a] == xArray[b];
}

MVBool
HiddenCodesCanBeDeleted(Wenjian *w)
{
  static MVBool stop;
  if (WjCodesAreRevealed(w, MV_ASK)) return 1;
  ReallySorryGenericWarning("To delete hidden codes, first you need to\nchoose Reveal Codes from the Options menu.",
                            &stop);
  return 0;
}

/* Deletes dellen bytes at start, recording a Delete. */
static void
EditDeleteStuff(MoveInfo *m, WjPos start, WjPos dellen)
{
  WjSetPos(m->w, start);
  if (WjDelete(m->w, dellen) != MV_OK) return;
  WjHasUnsavedChanges(m->w, MV_SET_TRUE);
  UndoSetStatusSource(UNDO_DELETE, m->t);
  UndoSetRange(0, start, start);
  WjSetHighlightRange(m->w, start, start);
  WjSetTargetX(m->w, -1);
  LASalvage(m->w, m->nRows);
  RowOfPos(m, start);
  WjAnnounceChange(m->w, WJ_CHANGED_ROWS);
}

static MVStatus
DeleteKey(Wenjian *w, MVKey key)
{
  if (!CanEdit(w, "delete", key)) return MV_OK;
  MoveInfo m;
  if (MovePrep(w, &m, 0) != MV_OK) return MV_NOT_OK;
  WjPos s = m.hi.start, e = m.hi.end;
  RowOfPos(&m, s);
  if (e > s) {
    UndoSetText(m.t, TXT_REPLACE, s, e - s);
    UndoSetRange(1, s, e);
    EditDeleteStuff(&m, s, e - s);
    return MV_OK;
  }
  WjPos from, len;
  if (key == 8) {
    if (s == 0) return MV_OK;
    if (s == m.rowStart) { /* the row above: its last atom, or the newline */
      MVRow r;
      WjPos rs = StepUpRow(&m, &r);
      s = m.hi.start; /* moved when an endless list grew above */
      if (rs == LA_NONE) rs = 0;
      AtomOfs n = ReadScreenTextAndX(&m, rs);
      WjPos endAtoms = rs + ofsArray[n];
      from = endAtoms < s ? endAtoms : (n > 0 ? rs + ofsArray[n - 1] : rs);
      if (from >= s) from = s - 1;
    } else {
      AtomOfs n = ReadScreenTextAndX(&m, m.rowStart);
      AtomOfs i = WhichAtom(ofsArray, n, (AtomOfs)(s - m.rowStart));
      from = i > 0 ? m.rowStart + ofsArray[i - 1] : m.rowStart;
      if (i > 0 && xArray[i - 1] == xArray[i] && s - from > 1 && !HiddenCodesCanBeDeleted(w)) return MV_OK;
    }
    len = s - from;
    WjPos us, ue;
    if (UndoGetRangeStatus(0, &us, &ue) == UNDO_DELETE && UndoGetSource() == m.t && us == s) {
      UndoSetText(m.t, TXT_INSERT, from, len);
    } else {
      UndoSetText(m.t, TXT_REPLACE, from, len);
      UndoSetRange(1, s, s);
    }
  } else {
    if (s >= WjNBytes(w)) return MV_OK;
    AtomOfs n = ReadScreenTextAndX(&m, m.rowStart);
    AtomOfs i = WhichAtom(ofsArray, n, (AtomOfs)(s - m.rowStart));
    from = s;
    if (i < n) {
      if (xArray[i] == xArray[i + 1] && !HiddenCodesCanBeDeleted(w)) return MV_OK;
      len = m.rowStart + ofsArray[i + 1] - s;
    } else {
      WjPos next = LAGet(w, m.row + 1);
      if (next == LA_NONE || next <= s) {
        next = s + 1; /* the last newline of the text */
      }
      len = next - s;
    }
    WjPos us, ue;
    if (UndoGetRangeStatus(0, &us, &ue) == UNDO_DELETE && UndoGetSource() == m.t && us == s)
      UndoSetText(m.t, TXT_APPEND, from, len);
    else
      UndoSetText(m.t, TXT_REPLACE, from, len);
    UndoSetRange(1, s, s);
  }
  if (len > 0) EditDeleteStuff(&m, from, len);
  return MV_OK;
}

/* ---- Quotes and tags ------------------------------------------------------------ */

/* Puts the key's quotes or tags around the selection, or takes them away;
** whether the text was changed. */
static MVBool
EditAddTags(Wenjian *w, MVKey key)
{
  const char *verb, *open, *close = nullptr;
  char colorTag[128];
  MirvakUndoStatus ust = UNDO_CURLY_QUOTE;
  switch (key) {
  case MV_KEY_CURLY_SINGLE_QUOTES: verb = "curly-quote"; open = "\xE2\x80\x98"; close = "\xE2\x80\x99"; break;
  case MV_KEY_CURLY_DOUBLE_QUOTES: verb = "curly-quote"; open = "\xE2\x80\x9C"; close = "\xE2\x80\x9D"; break;
  case MV_KEY_STRAIGHT_SINGLE_QUOTES: verb = "straight-quote"; open = close = "'"; break;
  case MV_KEY_STRAIGHT_DOUBLE_QUOTES: verb = "straight-quote"; open = close = "\""; break;
  case MV_KEY_BOLD: verb = "embolden"; open = "<b>"; close = "</b>"; ust = UNDO_BOLD; break;
  case MV_KEY_UNDERLINE: verb = "underline"; open = "<u>"; close = "</u>"; ust = UNDO_UNDERLINE; break;
  case MV_KEY_COLORIZE: {
    verb = "colorize";
    ust = UNDO_COLORIZE;
    const char *color = GetColorizeColor();
    /* the colour goes inside a quoted attribute: refuse what would end it */
    if (color == nullptr || strpbrk(color, "'\"<>") != nullptr) {
      SorryGenericError("The colour name cannot be used in a tag.");
      return 0;
    }
    if ((size_t)snprintf(colorTag, sizeof colorTag, "<font color='%s'>", color) >= sizeof colorTag) {
      SorryGenericError("The colour name is too long.");
      return 0;
    }
    open = colorTag;
    close = "</font>";
    break;
  }
  default: SorryGenericError("EditAddTags unknown key."); return 0;
  }
  if (!CanEdit(w, verb, key)) return 0;
  Twxt *t = WjText(w);
  WjPos s, e;
  WjGetHighlightRange(w, &s, &e);
  if (s == e) {
    char msg[200];
    snprintf(msg, sizeof msg, "Please select some text to %s", verb);
    HookAck(msg, nullptr);
    return 0;
  }
  WjPos lo = (WjPos)strlen(open), lc = (WjPos)strlen(close);
  UndoSetText(t, TXT_REPLACE, s, e - s);
  /* removing: the pair inside the selection's ends, or just outside them */
  WjPos os = -1, cs = -1;
  if (e - s > lo && StringDoesMatch(t, s, open)) os = s;
  else if (s >= lo && StringDoesMatch(t, s - lo, open)) os = s - lo;
  if (os >= 0) {
    if (e - s >= lc && e - lc > os + lo - 1 && StringDoesMatch(t, e - lc, close) && e - lc >= os + lo) cs = e - lc;
    else if (StringDoesMatch(t, e, close)) cs = e;
  }
  WjPos ns = s, ne;
  if (os >= 0 && cs >= 0) {
    WjPos ws = os < s ? os : s, we = cs + lc > e ? cs + lc : e;
    if (ws != s || we != e) UndoSetText(t, TXT_REPLACE, ws, we - ws);
    s = ws;
    e = we;
    TwxtSetPos(t, cs);
    TwxtDelete(t, lc);
    TwxtSetPos(t, os);
    TwxtDelete(t, lo);
    ns = s;
    ne = e - lo - lc;
  } else if (key == MV_KEY_UNDERLINE || key == MV_KEY_COLORIZE) { /* a pair around each text line */
    std::string sel((size_t)(e - s) + 1, '\0');
    TwxtSetPos(t, s);
    TwxtRead(t, sel.data(), e - s, e - s + 1);
    sel.resize((size_t)(e - s));
    std::string out = open;
    for (size_t i = 0; i < sel.size(); i++) {
      if (sel[i] == '\n') {
        out += close;
        out += '\n';
        if (i + 1 < sel.size()) out += open;
      } else {
        out += sel[i];
      }
    }
    if (sel.back() != '\n') out += close;
    TwxtSetPos(t, s);
    TwxtReplace(t, out.data(), e - s, (WjPos)out.size());
    ne = s + (WjPos)out.size();
  } else {
    TwxtSetPos(t, e);
    TwxtInsert(t, close, lc);
    TwxtSetPos(t, s);
    TwxtInsert(t, open, lo);
    ne = e + lo + lc;
  }
  UndoSetStatusSource(ust, t);
  UndoSetRange(1, s, e);
  UndoSetRange(0, ns, ne);
  WjSetHighlightRange(w, ns, ne);
  return 1;
}

/* ---- Converting through the conversion bar ---------------------------------------- */

/* The context of a pinyin operation: bytes of the text around the
** insertion point, copied into buf for the conversion bar to rewrite. */
typedef struct ShowPZInfo {
  Wenjian *w;
  WjPos pos;       /* where the context starts in the text */
  size_t len;      /* its length now, bytes */
  size_t len0;     /* its length in the text, before the bar's change is applied */
  size_t ofs;      /* the insertion point's offset in it */
  MVRow row;       /* its row in the window */
  char buf[512];   /* the context, NUL-terminated */
} ShowPZInfo;

/* One open conversion; the bar calls back with it while it stays open. */
typedef struct EditConvertData {
  ShowPZInfo si;
  MoveInfo m;
  CvtResult result; /* CVT_BAR_OPEN while the bar is open */
  MVBool update;    /* the bar changed si.buf */
  MVBool otherZi;   /* other characters of the same sound: no undo */
  MVStructReady ready;
} EditConvertData;

static EditConvertData *edCvtData;

/* Fills the context: the selection, or the text from the start of the
** insertion point's text line (at most 256 bytes back, row by row) to the
** start of the next row; at most 510 bytes either way. */
static MVStatus
SIPrep(Wenjian *w, MoveInfo *m, ShowPZInfo *si)
{
  WjPos s = m->hi.start, e = m->hi.end, from = s, to = e;
  si->w = w;
  if (s == e) {
    RowOfPos(m, s);
    from = m->rowStart;
    MVRow r = m->row;
    while (from > 0 && r > 0 && !WjPosIsPrecededByNewline(w, from)) {
      WjPos up = LAGet(w, r - 1);
      if (up == LA_NONE || s - up > 256) break;
      r--;
      from = up;
    }
    WjPos next = LAGet(w, m->row + 1);
    to = next == LA_NONE || next < s ? WjNBytes(w) : next;
    if (to - from > 510) to = WjLegalizeUTF8Position(w, from + 510);
    if (to < s) return MV_NOT_OK;
  } else if (to - from > 510) {
    return MV_NOT_OK;
  }
  WjSetPos(w, from);
  WjPos n = TwxtRead(m->t, si->buf, to - from, (WjPos)sizeof si->buf);
  si->buf[n] = 0;
  si->pos = from;
  si->len = si->len0 = (size_t)n;
  si->ofs = (size_t)(s == e ? s - from : 0);
  si->row = m->row;
  return MV_OK;
}

/* The document of an open conversion is being freed: the conversion ends
** there, and the bar is told its caller is gone, so no later report of the
** bar writes into the freed text. */
static void
EdCvtForgetWenjian(Wenjian *w)
{
  EditConvertData *d = edCvtData;
  if (d == nullptr || d->si.w != w) return;
  edCvtData = nullptr;
  d->ready = MV_FREED;
  delete d;
  TextConversion()->cvtDoneWithCallback();
}

/* Puts the bar's change of the context into the text. */
static void
EdCvtUpdate(EditConvertData *d)
{
  ShowPZInfo *si = &d->si;
  d->update = 0;
  WjSetPos(si->w, si->pos);
  if (WjReplace(si->w, si->buf, (WjPos)si->len0, (WjPos)si->len) != MV_OK) return;
  si->len0 = si->len;
  WjPos ip = si->pos + (WjPos)si->ofs;
  WjSetHighlightRange(si->w, ip, ip);
  WjHasUnsavedChanges(si->w, MV_SET_TRUE);
  BeHereNowShow(si->w);
}

static void
EdCvtFinish(EditConvertData *d)
{
  ShowPZInfo *si = &d->si;
  Twxt *t = WjText(si->w);
  if (d->result == CVT_CANCELLED || d->otherZi) UndoCannot(t);
  else UndoSetRange(0, si->pos, si->pos + (WjPos)si->len);
  Vindo *v = WjVindo(si->w);
  if (v) LAGoAnyRow(si->w, si->pos, VVCountRows(v));
  WjAnnounceChange(si->w, WJ_CHANGED_ROWS);
  if (edCvtData == d) edCvtData = nullptr;
  d->ready = MV_FREED;
  delete d;
  TextConversion()->cvtDoneWithCallback();
}

/* The bar's report while it is open: an update to apply, and at a final
** result the end of the conversion. */
static void
EdCvtCallback(void *data, CvtResult result)
{
  EditConvertData *d = (EditConvertData *)data;
  if (d != edCvtData || !MV_CHECK_READY(d, "EdCvt")) return;
  if (d->update) EdCvtUpdate(d);
  if (result == CVT_BAR_OPEN) return;
  d->result = result;
  EdCvtFinish(d);
}

/* Pinyin to characters (otherZi 0) or characters to others of the same
** sound (1) on the context; MV_NOT_OK when the bar ended at once without
** converting anything, MV_ERR_CANCELED when editing was refused (the user
** was told why). */
static MVStatus
EditConvertOrOther(Wenjian *w, MVBool singleSyllable, MVBool otherZi)
{
  if (!CanEdit(w, "convert", otherZi ? MV_KEY_OTHER_HOMOPHONE : MV_KEY_CONVERT)) return MV_ERR_CANCELED;
  if (edCvtData != nullptr) {
    SorryGenericError("EdCvtPrep");
    edCvtData->ready = MV_FREED;
    delete edCvtData;
    edCvtData = nullptr;
  }
  EditConvertData *d = new (std::nothrow) EditConvertData();
  if (d == nullptr) {
    SorryNoMemory(1900);
    return MV_NOT_OK;
  }
  if (MovePrep(w, &d->m, 0) != MV_OK || SIPrep(w, &d->m, &d->si) != MV_OK) {
    delete d;
    return MV_NOT_OK;
  }
  d->ready = MV_READY;
  d->otherZi = otherZi;
  d->result = CVT_BAR_OPEN;
  edCvtData = d;
  ShowPZInfo *si = &d->si;
  if (!otherZi) {
    UndoSetText(d->m.t, TXT_REPLACE, si->pos, (WjPos)si->len0);
    UndoSetStatusSource(UNDO_CONVERT, d->m.t);
    UndoSetRange(1, d->m.hi.start, d->m.hi.end);
    UndoSetRange(0, si->pos, si->pos + (WjPos)si->len0);
  }
  const MVConversionService *cvt = TextConversion();
  CvtResult r = otherZi ? cvt->convertHanziToOtherHomophone(si->buf, &si->len, &si->ofs, sizeof si->buf, &d->update,
                                                            EdCvtCallback, d)
                        : cvt->convertPinyinToHanzi(si->buf, &si->len, &si->ofs, sizeof si->buf, &d->update,
                                                    EdCvtCallback, d, singleSyllable);
  if (edCvtData != d) return MV_OK; /* the bar already called back with a final result */
  if (d->update) EdCvtUpdate(d);
  if (r == CVT_BAR_OPEN) {
    WjHasUnsavedChanges(w, MV_SET_TRUE);
    return MV_OK;
  }
  d->result = r;
  EdCvtFinish(d);
  if (r == CVT_CANCELLED) return MV_NOT_OK;
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  return MV_OK;
}

MVStatus
EditConvert(Wenjian *w, MVBool singleSyllable)
{
  return EditConvertOrOther(w, singleSyllable, 0);
}

/* A tone mark on the syllable before the insertion point, in the context
** the conversions use; undo is not possible afterwards. */
MVStatus
EditTone(Wenjian *w, int tone)
{
  if (!CanEdit(w, "add tone", 0)) return MV_NOT_OK;
  MoveInfo m;
  ShowPZInfo si;
  if (MovePrep(w, &m, 0) != MV_OK || SIPrep(w, &m, &si) != MV_OK) return MV_NOT_OK;
  if (m.hi.start == m.hi.end && si.len == 0) return MV_NOT_OK;
  if (m.hi.start != m.hi.end) si.ofs = si.len; /* the syllable that ends the selection */
  if (AddTone(tone, si.buf, &si.ofs, si.len, sizeof si.buf) != MV_OK) return MV_NOT_OK;
  WjSetPos(w, si.pos);
  if (WjReplace(w, si.buf, (WjPos)si.len0, (WjPos)strlen(si.buf)) != MV_OK) return MV_NOT_OK;
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  WjPos ip = si.pos + (WjPos)si.ofs;
  WjSetHighlightRange(w, ip, ip);
  UndoCannot(m.t);
  BeHereNowShow(w);
  return MV_OK;
}

/* ---- Pinyin gloss ------------------------------------------------------------------- */

/* Adds the pinyin of the selection (or of the characters just before the
** insertion point) after it, separated by a space; whether the text was
** changed (or may have been, by a copy that failed part of the way). */
static MVBool
EditAddPinyin(Wenjian *w)
{
  static MVBool stopEmpty, stopFailed;
  if (!CanEdit(w, "add pinyin", MV_KEY_ADD_PINYIN)) return 0;
  Twxt *t = WjText(w);
  WjPos s0, e0;
  WjGetHighlightRange(w, &s0, &e0);
  WjPos s = s0, e = e0;
  if (s == e) { /* the run of characters that ends at the insertion point */
    WjPos p = e;
    while (p > 0) {
      TwxtSetPos(t, p);
      ZiNum z = TwxtGetPreviousZin(t);
      if (!ZinIsCJK(z)) break;
      p = TwxtGetPos(t);
    }
    if (p == e) {
      HookAck("Please select (or move after) some Hanzi first", nullptr);
      return 0;
    }
    s = p;
    WjSetHighlightRange(w, s, e);
  }
  Wenjian *py = TextConversion()->quickPinyinGlossToTempWenjian();
  if (py == nullptr || WjNBytes(py) == 0) {
    if (py == nullptr) ReallySorryGenericWarning("Pinyin conversion failed", &stopFailed);
    else ReallySorryGenericWarning("Pinyin gloss is empty", &stopEmpty);
    if (py) WjFree(py);
    WjSetHighlightRange(w, s0, e0);
    return 0;
  }
  UndoSetText(t, TXT_REPLACE, s, e - s);
  WjPos at = e;
  TwxtSetPos(t, e);
  int before = TwxtGetPreviousByte(t);
  MVStatus st = MV_OK;
  if (before != '\n' && before != ' ') {
    TwxtSetPos(t, e);
    st = TwxtInsert(t, " ", 1);
    at++;
  }
  WjPos n = WjNBytes(py);
  TwxtSetPos(t, at);
  TwxtSeekStart(WjText(py));
  if (st == MV_OK) st = TwxtCopy(t, WjText(py), n);
  WjFree(py);
  if (st != MV_OK) { /* the text is whatever the failed copy left: no undo of it */
    UndoCannot(t);
    return 1;
  }
  UndoSetStatusSource(UNDO_PINYIN, t);
  UndoSetRange(1, s0, e0);
  UndoSetRange(0, s, at + n);
  if (s0 != e0) WjSetHighlightRange(w, s, at + n);
  else WjSetHighlightRange(w, at + n, at + n);
  return 1;
}

/* ---- Cut and paste ------------------------------------------------------------------ */

/* Cut (K+31) or paste (K+33) through the clipboard, recorded for undo;
** whether the text was changed (or may have been, by a failure part of the
** way). */
static MVBool
EditClip(Wenjian *w, MVKey key)
{
  MVBool cut = key == MV_KEY_CUT;
  if (!CanEdit(w, cut ? "cut" : "paste", key)) return 0;
  Twxt *t = WjText(w);
  WjPos s, e;
  WjGetHighlightRange(w, &s, &e);
  MVStatus st = cut ? ClipCut(t) : ClipPaste(t);
  if (st != MV_OK) {
    if (st == MV_NOT_OK) { /* nothing selected, or nothing to paste */
      if (!CfgOptionQuiet(MV_ASK)) plat_beep();
      return 0;
    }
    UndoCannot(t); /* a failure part of the way: the text may have changed */
    return 1;
  }
  UndoSetStatusSource(cut ? UNDO_CUT : UNDO_PASTE, t);
  WjSetTargetX(w, -1);
  return 1;
}

MVStatus
DoEdit(Wenjian *w, MVKey key)
{
  if (w == nullptr) return MV_NOT_OK;
  switch (key) {
  case 8:
  case 127: return DeleteKey(w, key);
  case MV_KEY_TONE_0: case MV_KEY_TONE_0 + 1: case MV_KEY_TONE_0 + 2: case MV_KEY_TONE_0 + 3: case MV_KEY_TONE_4:
    EditTone(w, (int)(key - MV_KEY_TONE_0));
    return MV_OK;
  case MV_KEY_CONVERT:
  case MV_KEY_CONVERT_SYLLABLE:
  case MV_KEY_OTHER_HOMOPHONE: {
    /* With nothing before the insertion point to convert (a space typed
    ** after the pinyin, say) the key is not taken, so that the main window
    ** beeps for it as for any key nothing takes. */
    MVStatus st = EditConvertOrOther(w, key == MV_KEY_CONVERT_SYLLABLE, key == MV_KEY_OTHER_HOMOPHONE);
    return st == MV_NOT_OK ? MV_NOT_OK : MV_OK;
  }
  case MV_KEY_PASTE:
    /* with editing off, paste may go to a new window instead (DoGlobal) */
    if (CfgOptionAutoPasteNewWindow(MV_ASK) && !WjEditingIsEnabled(w, MV_ASK)) return MV_NOT_OK;
    /* fall through */
  case MV_KEY_CUT:
  case MV_KEY_ADD_PINYIN:
    /* a command refused, or with nothing to do, leaves the document as
    ** it was: not marked changed */
    if (key == MV_KEY_ADD_PINYIN ? EditAddPinyin(w) : EditClip(w, key)) WjHasUnsavedChanges(w, MV_SET_TRUE);
    BeHereNowShow(w);
    return MV_OK;
  case MV_KEY_CURLY_SINGLE_QUOTES: case MV_KEY_CURLY_DOUBLE_QUOTES: case MV_KEY_STRAIGHT_SINGLE_QUOTES: case MV_KEY_STRAIGHT_DOUBLE_QUOTES:
  case MV_KEY_BOLD: case MV_KEY_UNDERLINE: case MV_KEY_COLORIZE:
    if (!CfgOptionUnderlineColorize(MV_ASK)) return MV_NOT_OK;
    if (EditAddTags(w, key)) WjHasUnsavedChanges(w, MV_SET_TRUE);
    BeHereNowShow(w);
    return MV_OK;
  default: return MV_NOT_OK;
  }
}
