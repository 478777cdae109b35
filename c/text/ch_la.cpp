/*
** ch_la.cpp: the line array, where a document's display rows start.
**
** A display row is the part of a text line that fits the sub-window's width
** under the markup renderer's word wrap (DisplayableLen). The LineArray is a
** ring of LA_NLINES row starts in document order:
**
**   slot(i) = pos[(start + i) mod LA_NLINES], valid for 0 <= i < count;
**   slot(display) is the window's top row; slots before it are rows above
**   the window kept for scrolling back, slots after it rows below the top
**   laid out so far; window row r is slot(display + r).
**
** Invariants: 1 <= count <= LA_NLINES; display < count after every public
** call; starts increase, except that the two rows of a {bottom|top} stack
** (pinyin above the characters) share one start: a start equal to the one
** before marks the lower row of a pair.
**
** The array does not watch edits. The editing engine starts it over
** (LAFlushTop, LASalvage, LASizeAdjust), and every LineArrayGet lays the two
** rows before the one asked for out again, so the rows near the insertion
** point always reflect the text. Measuring uses the drawing context of the
** document's sub-window (VVDisco); a document without one has no rows
** beyond the cached top. topLineNumber, the absolute number of the top row,
** is known from the document's start on and forgotten by LAGoBefore away
** from it; LAPaginate finds it again. The page-break memo lets printing find
** each page's end in one pass.
*/
#include "text/ch_la.h"

#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "draw/ch_south.h"
#include "text/ch_above.h"
#include "text/ch_w.h"

#include <cstring>
#include <vector>

struct LineArray {
  WjPos pos[LA_NLINES];          /* ring of row starts */
  u32 topLineNumber;             /* absolute row number of the top row, or LA_TOP_UNKNOWN */
  LAint start;                   /* ring index of the oldest entry */
  LAint count;                   /* valid entries, 1..LA_NLINES */
  LAint display;                 /* offset from start of the top row's entry */
  u32 lastKnownPageBreakBefore;  /* printing memo: absolute row that starts the page found last */
};

#define SLOT(la, i) ((la)->pos[((la)->start + (unsigned)(i)) % LA_NLINES])

void
LAInitialize(void)
{
  WjSetLineArrayCalls(LANew, LAFree);
}

LineArray *
LANew(void)
{
  LineArray *la = (LineArray *)MirvakAlloc(sizeof *la);
  if (la == nullptr) {
    SorryNoMemory(1500);
    return nullptr;
  }
  memset(la, 0, sizeof *la);
  la->count = 1;
  return la;
}

void
LAFree(LineArray *la)
{
  MirvakFree(la);
}

static LineArray *
LAOf(Wenjian *w)
{
  return w ? WjLineArray(w) : nullptr;
}

static Disco *
LADisco(Wenjian *w)
{
  Vindo *v = WjVindo(w);
  return v ? ShellVVDisco(v) : nullptr;
}

/* Asks the window usage for more of an endless list: 1 when the text grew. */
static MVBool
LAAppendMore(Wenjian *w)
{
  WjPos before = WjNBytes(w);
  WjSetPos(w, before + 1); /* grows the list to reach past its end, if it can */
  return WjNBytes(w) > before;
}

/* Whether p may stand as a row start at or past the end: only the empty
** last row after a final newline. Grows an endless list first. */
static MVBool
LAEndAccepts(Wenjian *w, WjPos p)
{
  while (p >= WjNBytes(w))
    if (!LAAppendMore(w)) return p == WjNBytes(w) && WjEndsInNewline(w);
  return 1;
}

/* Lays out the row starting at p, q being the start of the row before it
** (LA_NONE when not known): *next is where the row after it starts (p again
** for the upper row of a stacked pair). 0 when there is no row at p. */
/* The text a row is laid out from, kept from row to row: a long line is laid
** out a row at a time, and each row reads the same bounded stretch of it. One
** per thread, since a worker's find lays rows out too. */
struct RowText {
  ExtenStr es;
  RowText() { InitializeExtenStr(&es); }
  ~RowText() { FreeExtenStr(&es); }
};

static MVBool
LayOutRow(Disco *D, Wenjian *w, WjPos p, WjPos q, WjPos *next)
{
  static thread_local RowText row;
  ExtenStr &es = row.es;
  if (WjSetPos(w, p) != MV_OK) return 0;
  int n = WjReadLineExSUpTo(w, &es, SOUTH_ROW_TEXT_MAX);
  if (n <= 0) return 0;
  DiscoSetX(D, ShellDiscoTextLeftXMaybeHang(D, w, p));
  ClearStackFlag();
  SaveFontInfo(D);
  size_t len = DisplayableLen(D, w, es.s);
  if (len == 0) len = 1; /* a row always moves on, whatever the width */
  if (len > (size_t)n) len = (size_t)n;
  if (GetStackFlag() && q != p) {
    *next = p; /* the lower row of the pair starts here too */
    RestoreFontInfo(D);
  } else {
    ForgetSavedFontInfo();
    *next = WjLegalizeUTF8Position(w, p + (WjPos)len);
  }
  return 1;
}

void
LineArrayFlushTop(LineArray *la)
{
  if (la == nullptr) return;
  la->start = 0;
  la->count = 1;
  la->display = 0;
  la->pos[0] = 0;
  la->topLineNumber = 0;
}

void
LAFlushTop(Wenjian *w)
{
  LineArrayFlushTop(LAOf(w));
}

/* Stores p after the last entry; a full ring lets its oldest entry go. */
static MVBool
LAPush(LineArray *la, WjPos p, int report)
{
  if (la->count < LA_NLINES) {
    SLOT(la, la->count) = p;
    la->count++;
    return 1;
  }
  if (la->display == 0) {
    SorryInvalidStruct("L", report);
    return 0;
  }
  la->pos[la->start] = p;
  la->start = (LAint)((la->start + 1) % LA_NLINES);
  la->display--;
  return 1;
}

WjPos
LineArrayGet(LineArray *la, Wenjian *w, MVRow row)
{
  if (row < 0) {
    SorryGenericError("LAGet row<topRow");
    return LA_NONE;
  }
  if (row > LA_NLINES - 1) {
    SorryGenericError("LA_NLINES");
    return LA_NONE;
  }
  if (la == nullptr || w == nullptr) return LA_NONE;
  int want = la->display + row;
  if (want - 1 < la->count) la->count = (LAint)(want - 1 > 1 ? want - 1 : 1);
  if (want < la->count) {
    WjPos p = SLOT(la, want);
    return p <= WjNBytes(w) ? p : LA_NONE;
  }
  Disco *D = LADisco(w);
  if (D == nullptr) {
    SorryGenericError("D NULL in LineArrayGetWithExS");
    return LA_NONE;
  }
  WjPos p = WjLegalizeUTF8Position(w, SLOT(la, la->count - 1));
  WjPos q = la->count >= 2 ? SLOT(la, la->count - 2) : LA_NONE;
  int todo = want - la->count + 1;
  if (todo <= 0) {
    SorryGenericWarning("rowsToCalculate");
    return LA_NONE;
  }
  while (todo-- > 0) {
    WjPos next;
    if (!LayOutRow(D, w, p, q, &next)) return LA_NONE;
    q = p;
    p = next;
    if (!LAEndAccepts(w, p)) return LA_NONE;
    if (!LAPush(la, p, 1000)) return LA_NONE;
  }
  return p;
}

WjPos
LAGet(Wenjian *w, MVRow row)
{
  LineArray *la = LAOf(w);
  if (la == nullptr) return 0;
  return LineArrayGet(la, w, row);
}

MVStatus
LASet(Wenjian *w, MVRow row, WjPos pos)
{
  LineArray *la = LAOf(w);
  if (la == nullptr || row < 0) return MV_NOT_OK;
  int i = la->display + row;
  if (i > la->count) {
    SorryInvalidStruct("L", 1002);
    return MV_NOT_OK;
  }
  if (pos == 0 && i != 0) {
    SorryInvalidStruct("L", 1001);
    return MV_NOT_OK;
  }
  if (i < la->count) {
    SLOT(la, i) = pos;
    la->count = (LAint)(i + 1);
    return MV_OK;
  }
  return LAPush(la, pos, 1003) ? MV_OK : MV_NOT_OK;
}

/* Rebuilds the rows above the top from the text line before it. */
static MVStatus
LARebuildAbove(LineArray *la, Wenjian *w)
{
  Disco *D = LADisco(w);
  WjPos p0 = SLOT(la, la->display);
  if (D == nullptr || WjNBytes(w) == 0) return MV_NOT_OK;
  WjSetPos(w, p0);
  WjUpLine(w);
  WjPos p = WjGetPos(w), q = LA_NONE;
  std::vector<WjPos> starts{p};
  while (starts.back() < p0) {
    WjPos next;
    if (!LayOutRow(D, w, p, q, &next) || (next >= WjNBytes(w) && next < p0)) {
      SorryInvalidStruct("L", 1004);
      return MV_NOT_OK;
    }
    q = p;
    p = next;
    starts.push_back(p);
  }
  std::vector<WjPos> old;
  for (int i = la->display; i < la->count; i++) old.push_back(SLOT(la, i));
  size_t n = starts.size();
  if (n > LA_NLINES - 1) {
    for (size_t k = n - LA_NLINES; k < n; k++) la->pos[k % LA_NLINES] = starts[k];
    la->count = LA_NLINES;
    la->display = LA_NLINES - 2;
    la->start = (LAint)(n % LA_NLINES);
  } else {
    for (size_t k = 0; k < n; k++) la->pos[k] = starts[k];
    la->start = 0;
    la->count = (LAint)n;
    la->display = (LAint)(n - 2);
    if (starts.back() == p0)
      for (size_t k = 1; k < old.size() && la->count < LA_NLINES; k++) la->pos[la->count++] = old[k];
  }
  return MV_OK;
}

MVStatus
LAUp(Wenjian *w)
{
  LineArray *la = LAOf(w);
  if (la == nullptr) return MV_NOT_OK;
  if (la->display > 0) {
    la->display--;
  } else {
    if (SLOT(la, 0) == 0) return MV_NOT_OK;
    if (LARebuildAbove(la, w) != MV_OK) return MV_NOT_OK;
  }
  if (la->topLineNumber != LA_TOP_UNKNOWN && la->topLineNumber > 0) la->topLineNumber--;
  return MV_OK;
}

MVStatus
LineArrayDown(LineArray *la, Wenjian *w)
{
  if (la == nullptr || w == nullptr) return MV_NOT_OK;
  if (la->display + 1 < la->count) {
    la->display++;
  } else {
    Disco *D = LADisco(w);
    WjPos p = SLOT(la, la->display), q = la->display > 0 ? SLOT(la, la->display - 1) : LA_NONE, next;
    if (D == nullptr || !LayOutRow(D, w, p, q, &next) || !LAEndAccepts(w, next)) return MV_NOT_OK;
    if (la->count < LA_NLINES) {
      SLOT(la, la->count) = next;
      la->count++;
      la->display++;
    } else {
      la->pos[la->start] = next;
      la->start = (LAint)((la->start + 1) % LA_NLINES);
    }
  }
  if (la->topLineNumber != LA_TOP_UNKNOWN) la->topLineNumber++;
  return MV_OK;
}

MVStatus
LADown(Wenjian *w)
{
  return LineArrayDown(LAOf(w), w);
}

void
LAGoBefore(Wenjian *w, WjPos pos)
{
  LineArray *la = LAOf(w);
  if (la == nullptr) return;
  WjSetPos(w, pos);
  WjUpLine(w);
  WjPos s = WjGetPos(w);
  la->start = 0;
  la->count = 1;
  la->display = 0;
  la->pos[0] = s;
  la->topLineNumber = s == 0 ? 0 : LA_TOP_UNKNOWN;
}

/* A row start, with "no such row" ordered after every position. */
static inline bool
Before(WjPos pos, WjPos rowStart)
{
  return rowStart == LA_NONE || pos < rowStart;
}

void
LAGoUpDown(Wenjian *w, WjPos pos, MVRow row)
{
  for (;;) {
    WjPos g = LAGet(w, row);
    if (g == LA_NONE || !(pos < g) || LAUp(w) != MV_OK) break;
  }
  MVRow k = row + 1;
  if (row + 1 < LA_NLINES && LAGet(w, row) == LAGet(w, row + 1)) k = row + 2;
  if (k > LA_NLINES - 1) return;
  while (!Before(pos, LAGet(w, k)) && LADown(w) == MV_OK) {
  }
}

void
LAGoRow(Wenjian *w, WjPos pos, MVRow row)
{
  if (LAOf(w) == nullptr) return;
  if (pos == 0) {
    LAFlushTop(w);
    return;
  }
  WjPos g = LAGet(w, row);
  if (g != LA_NONE && g <= pos && (row + 1 > LA_NLINES - 1 || Before(pos, LAGet(w, row + 1)))) return;
  if (g == LA_NONE || pos - g > 1000 || g - pos > 1000) LAGoBefore(w, pos);
  LAGoUpDown(w, pos, row);
}

void
LASizeAdjust(Wenjian *w)
{
  if (LAOf(w) == nullptr) return;
  WjPos p = LAGet(w, 0);
  LAFlushTop(w);
  if (p != 0 && p != LA_NONE) LAGoRow(w, p, 0);
}

MVRow
LARow(Wenjian *w, WjPos pos, MVRow nrows)
{
  WjPos g0 = LAGet(w, 0);
  if (g0 == LA_NONE || pos < g0) return -2;
  if (nrows > LA_NLINES - 2) nrows = LA_NLINES - 2;
  for (MVRow r = 1; r <= nrows; r++) {
    WjPos g = LAGet(w, r);
    if (Before(pos, g)) return r - 1;
    if (pos != g) continue;
    if (LAGet(w, r - 1) == pos) return r < nrows ? r : -2;
    if (LAGet(w, r + 1) == pos) return r + 1 < nrows ? r + 1 : -2;
    while (pos >= WjNBytes(w)) {
      if (LAAppendMore(w)) continue;
      if (!WjEndsInNewline(w)) return r - 1;
      break;
    }
    return r < nrows ? r : -2;
  }
  return -2;
}

void
LAGoAnyRow(Wenjian *w, WjPos pos, MVRow nrows)
{
  if (nrows < 1 || nrows > LA_NLINES) {
    SorryInvalidStruct("L", 1006);
    return;
  }
  WjPos g0 = LAGet(w, 0);
  WjPos gn = nrows < LA_NLINES ? LAGet(w, nrows) : LA_NONE;
  if (g0 != LA_NONE && g0 <= pos && Before(pos, gn)) return;
  LAGoRow(w, pos, nrows / 2);
  if (nrows > 1) {
    while (LAGet(w, nrows - 1) == LA_NONE && LAUp(w) == MV_OK) {
    }
  } else if (LARow(w, pos, 1) == -2) {
    LADown(w);
  }
}

void
LASalvage(Wenjian *w, MVRow nrows)
{
  if (LAOf(w) == nullptr) return;
  WjPos s = 0, e = 0;
  WjGetHighlightRange(w, &s, &e);
  WjPos p = LAGet(w, 0), p1 = LAGet(w, 1);
  if (p == LA_NONE || s < p || s - p > 100000) {
    LAGoBefore(w, s);
    LAGoUpDown(w, s, 0);
  } else {
    LAGoBefore(w, p);
    LAGoUpDown(w, p, 0);
    if (nrows > 0 && LARow(w, e, nrows) == -2) LAGoUpDown(w, e, nrows - 1);
  }
  if (p != p1 && LAGet(w, 0) == p && LAGet(w, 1) == p) LADown(w);
}

u32
LATopLineNumber(LineArray *la)
{
  return la ? la->topLineNumber : 0;
}

u32
LAPaginate(Wenjian *w)
{
  LineArray *la = LAOf(w);
  if (la == nullptr) return 0;
  if (la->topLineNumber != LA_TOP_UNKNOWN) return la->topLineNumber;
  WjPos h = LAGet(w, 0), h1 = LAGet(w, 1);
  if (h == LA_NONE) h = WjNBytes(w);
  LAFlushTop(w);
  for (;;) {
    WjPos g = LAGet(w, 0);
    if (g == LA_NONE || g >= h || LADown(w) != MV_OK) break;
  }
  if (h != h1 && LAGet(w, 1) == h) LADown(w);
  return la->topLineNumber;
}

u32
LABottomLineNumber(Wenjian *w)
{
  LineArray *la = LAOf(w);
  Disco *D = LADisco(w);
  if (la == nullptr) return 0;
  u32 num = LAPaginate(w) + (u32)(la->count - la->display - 1); /* the last cached row's number */
  if (D == nullptr) return num + 1;
  WjPos p = SLOT(la, la->count - 1), q = la->count >= 2 ? SLOT(la, la->count - 2) : LA_NONE;
  WjPos keep = WjGetPos(w);
  SaveFontInfo(D);
  for (;;) {
    WjPos next;
    if (!LayOutRow(D, w, p, q, &next)) break;
    q = p;
    p = next;
    if (!LAEndAccepts(w, p)) break;
    num++;
  }
  RestoreFontInfo(D);
  WjSetPos(w, keep);
  return num + 1;
}

u32
LAGoNthLine(Wenjian *w, u32 lineNumber)
{
  LineArray *la = LAOf(w);
  if (la == nullptr) return 0;
  LAPaginate(w);
  while (la->topLineNumber < lineNumber && LADown(w) == MV_OK) {
  }
  while (la->topLineNumber > lineNumber && LAUp(w) == MV_OK) {
  }
  return la->topLineNumber;
}

/* The page-break test with the scrolling it did counted in *scroll (up
** negative, down positive). */
static MVBool
PageBreakInner(Wenjian *w, LineArray *la, u32 a, u32 L, int *scroll)
{
  if (a < la->lastKnownPageBreakBefore) la->lastKnownPageBreakBefore = 0;
  while ((i64)L + la->lastKnownPageBreakBefore - a < 1) {
    for (u32 i = la->lastKnownPageBreakBefore;; i++) {
      if (i >= a) return 0;
      if (PageBreakInner(w, la, i, L, scroll)) break;
    }
  }
  i64 left = (i64)L + la->lastKnownPageBreakBefore - a;
  if (left == 1) {
    la->lastKnownPageBreakBefore = a + 1;
    return 1;
  }
  if (left != 2) return 0;
  /* a is the page's second-to-last row: a stacked pair after it goes to the
  ** next page whole */
  Disco *D = LADisco(w);
  LAPaginate(w);
  SaveFontInfo(D);
  while (la->topLineNumber > a + 1 && LAUp(w) == MV_OK) (*scroll)--;
  while (a > la->topLineNumber + 509 && LADown(w) == MV_OK) (*scroll)++;
  MVBool brk = 0;
  i64 d = (i64)a - la->topLineNumber;
  if (d + 2 >= 0 && d + 2 < LA_NLINES) {
    WjPos r1 = LAGet(w, (MVRow)(d + 1)), r2 = LAGet(w, (MVRow)(d + 2));
    if (r1 == r2 && r1 != LA_NONE) {
      la->lastKnownPageBreakBefore = a + 1;
      brk = 1;
    }
  }
  RestoreFontInfo(D);
  return brk;
}

MVBool
ShouldPageBreakAfter(Wenjian *w, u32 absoluteRow, u32 linesPerPage)
{
  LineArray *la = LAOf(w);
  if (la == nullptr || linesPerPage == 0) return 0;
  int scroll = 0;
  MVBool brk = PageBreakInner(w, la, absoluteRow, linesPerPage, &scroll);
  for (; scroll < 0; scroll++) LADown(w);
  for (; scroll > 0; scroll--) LAUp(w);
  return brk;
}

int
PageNumberOf(Wenjian *w, u32 absoluteRow, u32 linesPerPage)
{
  int page = 1;
  for (u32 i = 0; i < absoluteRow; i++)
    if (ShouldPageBreakAfter(w, i, linesPerPage)) page++;
  return page;
}
