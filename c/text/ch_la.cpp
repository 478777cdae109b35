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
** from it; LAPaginate finds it again. What laying rows out from a line's
** start or the document's start found (row starts far into long lines, the
** page starts) is kept until the text or the layout changes, so that a paint
** or a key far into a long line costs no more than near its start.
*/
#include "text/ch_la.h"

#include "base/ch_cont.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "draw/ch_disco.h"
#include "draw/ch_drawhook.h"
#include "draw/ch_font.h"
#include "draw/ch_south.h"
#include "draw/ch_zi.h"
#include "text/ch_above.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

struct LineArray {
  WjPos pos[LA_NLINES];          /* ring of row starts */
  u32 topLineNumber;             /* absolute row number of the top row, or LA_TOP_UNKNOWN */
  LAint start;                   /* ring index of the oldest entry */
  LAint count;                   /* valid entries, 1..LA_NLINES */
  LAint display;                 /* offset from start of the top row's entry */
  u32 lastKnownPageBreakBefore;  /* printing memo: absolute row that starts the page found last */
  struct RowMemo *memo;          /* rows and page starts found so far (below), or none yet */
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

static void MemoFree(LineArray *la);

void
LAFree(LineArray *la)
{
  if (la == nullptr) return;
  MemoFree(la);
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
  return v ? VVDisco(v) : nullptr;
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

/* ---- The text of a row ---------------------------------------------------------------
** A row is laid out from the bytes of its text line from its start on, up to
** and including the newline, at most SOUTH_ROW_TEXT_MAX of them (the stretch
** WjReadLineExSUpTo reads). Rows follow one another a few dozen bytes apart,
** so a window of several such stretches is read once and each row is served
** from it, with a terminator put in for the moment: a long line costs each of
** its bytes once, not a whole stretch per row. A row whose stretch reaches the
** end of the text is read the ordinary way, which lets an endless list grow.
** One window per thread, since a worker's find lays rows out too. */

#define ROW_WINDOW_BYTES (4 * (size_t)SOUTH_ROW_TEXT_MAX)

struct RowWindow {
  const Twxt *text = nullptr; /* the text and the state of it the window holds */
  u64 serial = 0;
  WjPos nBytes = -1;
  WjPos start = 0;            /* text position of buf[0] */
  size_t len = 0;             /* bytes held */
  size_t nlFrom = 0, nlAt = 0; /* the first newline at or after buf[nlFrom] is buf[nlAt] (len: none) */
  std::vector<char> buf;
  ExtenStr es;                /* a row read the ordinary way */
  RowWindow() { InitializeExtenStr(&es); }
  ~RowWindow() { FreeExtenStr(&es); }
};

/* One row's text: s is terminated, n bytes long; Done puts back the byte the
** terminator replaced. */
struct RowText {
  char *s = nullptr;
  int n = 0;
  char *patched = nullptr;
  char saved = 0;
  void Done()
  {
    if (patched) *patched = saved;
    patched = nullptr;
  }
};

/* The length of the first n bytes of s without an unfinished character at
** their end (as LegalizeUTF8Termination cuts it, without writing). */
static size_t
CompleteUTF8Length(const char *s, size_t n)
{
  const uc *p = (const uc *)s;
  size_t i = n;
  if (n == 0) return 0;
  while (i > 0 && p[i - 1] >= 0x80 && p[i - 1] <= 0xBF) i--;
  if (i == 0) return 0;
  i--;
  return (size_t)MBCLenFromFirstByte(p[i]) == n - i ? n : i;
}

/* The text of the row at p (the cursor is at p): 0 when there is none. */
static MVBool
ReadRowText(Wenjian *w, WjPos p, RowText *rt)
{
  static thread_local RowWindow win;
  Twxt *t = WjText(w);
  WjPos nBytes = WjNBytes(w);
  const size_t most = SOUTH_ROW_TEXT_MAX;
  MVBool loaded = 0;
  while (p < nBytes) {
    MVBool held = win.text == t && win.serial == TwxtChangeSerial(t) && win.nBytes == nBytes && p >= win.start &&
                  (size_t)(p - win.start) < win.len;
    if (!held) {
      if (loaded) break;
      loaded = 1;
      if (win.buf.size() < ROW_WINDOW_BYTES + 1) win.buf.resize(ROW_WINDOW_BYTES + 1);
      WjPos want = (WjPos)std::min<i64>((i64)ROW_WINDOW_BYTES, (i64)nBytes - p);
      WjPos got = TwxtRead(t, win.buf.data(), want, (WjPos)win.buf.size());
      TwxtSetPos(t, p);
      win.text = t;
      win.serial = TwxtChangeSerial(t);
      win.nBytes = nBytes;
      win.start = p;
      win.len = got > 0 ? (size_t)got : 0;
      win.nlFrom = win.len + 1; /* not looked for yet */
      if (got != want) {
        win.text = nullptr; /* a block that cannot be read: the ordinary way */
        break;
      }
    }
    size_t off = (size_t)(p - win.start), avail = win.len - off;
    char *s = win.buf.data() + off;
    if (off < win.nlFrom || off > win.nlAt) { /* each byte of the window is looked at once */
      const char *nl = (const char *)memchr(s, '\n', avail);
      win.nlFrom = off;
      win.nlAt = nl ? (size_t)(nl - win.buf.data()) : win.len;
    }
    size_t n;
    if (win.nlAt < win.len && win.nlAt - off < most) {
      n = win.nlAt - off + 1;
    } else if (avail >= most) {
      n = CompleteUTF8Length(s, most);
    } else if (win.start + (WjPos)win.len < nBytes && !loaded) {
      win.text = nullptr; /* the stretch runs past the window: read a new one */
      continue;
    } else {
      break; /* the stretch reaches the end of the text */
    }
    rt->s = s;
    rt->n = (int)n;
    rt->patched = s + n;
    rt->saved = s[n];
    s[n] = 0;
    return n > 0;
  }
  int n = WjReadLineExSUpTo(w, &win.es, SOUTH_ROW_TEXT_MAX);
  rt->s = win.es.s;
  rt->n = n;
  rt->patched = nullptr;
  return n > 0;
}

/* Lays out the row starting at p, q being the start of the row before it
** (LA_NONE when not known): *next is where the row after it starts (p again
** for the upper row of a stacked pair). *endsLine (when asked) tells whether
** the row took its line's newline. 0 when there is no row at p. */
static u64 rowsLaidOut;

u64
LARowsLaidOut(void)
{
  return rowsLaidOut;
}

static MVBool
LayOutRow(Disco *D, Wenjian *w, WjPos p, WjPos q, WjPos *next, MVBool *endsLine = nullptr)
{
  rowsLaidOut++;
  if (WjSetPos(w, p) != MV_OK) return 0;
  RowText rt;
  if (!ReadRowText(w, p, &rt)) {
    rt.Done();
    return 0;
  }
  int n = rt.n;
  DiscoSetX(D, DiscoTextLeftXMaybeHang(D, w, p));
  ClearStackFlag();
  SaveFontInfo(D);
  size_t len = DisplayableLen(D, w, rt.s);
  MVBool newline = rt.s[n - 1] == '\n';
  rt.Done();
  if (len == 0) len = 1; /* a row always moves on, whatever the width */
  if (len > (size_t)n) len = (size_t)n;
  if (endsLine) *endsLine = newline && len == (size_t)n;
  if (GetStackFlag() && q != p) {
    *next = p; /* the lower row of the pair starts here too */
    RestoreFontInfo(D);
    if (endsLine) *endsLine = 0;
  } else {
    ForgetSavedFontInfo();
    *next = WjLegalizeUTF8Position(w, p + (WjPos)len);
  }
  return 1;
}

/* ---- What is known of the rows --------------------------------------------------------
** Positioning far into a long text line, scrolling above it, and the page
** breaks all lay rows out from a line's start (or the document's). What they
** found is kept, so that the next paint or key does not lay the same rows out
** again:
** - for a few long lines, every ROW_MARK_STEP-th row start (a row that is no
**   lower row of a stacked pair) with its number within the line, and where
**   the walk along the line stopped;
** - the page starts for one number of lines per page: absolute rows from the
**   document's start with their start positions.
** Each is what laying the rows out afresh would give as long as the text
** before it and the layout stay as they were: a change of the text drops
** what lies within one row's reach (SOUTH_ROW_TEXT_MAX bytes) before the
** change and everything after it; a change of the row range, the row height,
** the fonts or the document's display drops it all, and so does LAForgetRows
** (options that change how rows are laid out). The
** document's own line array keeps it; a printing line array has none. */

#define ROW_MARK_STEP 32          /* rows between two marks */
#define MEMO_LINES 4              /* long lines kept */
#define FAR_BYTES 16384           /* nearer than this, rows are laid out one by one */
#define ROW_REACH ((WjPos)SOUTH_ROW_TEXT_MAX + 16) /* bytes a row's layout may read */

struct RowMark {
  WjPos pos; /* a row start, not the lower row of a stacked pair */
  u32 row;   /* its number within its text line (0: the line's start) */
};

struct LineRows {
  std::vector<RowMark> marks; /* marks[0] is the line's start */
  WjPos next = 0;             /* the row the walk lays out next */
  u32 nextRow = 0;
  MVBool nextLower = 0;       /* it is the lower row of a pair */
  MVBool done = 0;            /* the walk came to the line's end */
};

struct PageStart {
  u32 row;   /* absolute row number */
  WjPos pos; /* its start */
  MVBool lower;
};

/* What the widths of the rows depend on besides the text. */
struct LayoutKey {
  Disco *D;
  MVXYi left, right, rowhi, ascii;
  MVBool printer, codes, hang, stacks, fakeBold;
  char hanzi, pinyin, pinyinInUse; /* the font settings and the fonts' files */
  std::string hanziPath, pinyinPath;
  bool operator==(const LayoutKey &o) const
  {
    return D == o.D && left == o.left && right == o.right && rowhi == o.rowhi && ascii == o.ascii &&
           printer == o.printer && codes == o.codes && hang == o.hang && stacks == o.stacks &&
           fakeBold == o.fakeBold && hanzi == o.hanzi && pinyin == o.pinyin && pinyinInUse == o.pinyinInUse &&
           hanziPath == o.hanziPath && pinyinPath == o.pinyinPath;
  }
};

struct RowMemo {
  const Twxt *text = nullptr;
  u64 serial = 0;
  LayoutKey key{};
  std::vector<LineRows> lines;  /* the most recently used last */
  u32 pageLines = 0;            /* lines per page of the page starts */
  std::vector<PageStart> pages; /* page starts found, pages[0] the first page */
  MVBool pagesEnded = 0;        /* the rows end on the last page found */
};

static void
MemoFree(LineArray *la)
{
  delete la->memo;
  la->memo = nullptr;
}

static void
MemoClear(RowMemo *m)
{
  m->lines.clear();
  m->pages.clear();
  m->pagesEnded = 0;
}

/* Drops what a change of the text from position from on may have changed. */
static void
MemoTrim(RowMemo *m, WjPos from)
{
  WjPos keep = from - ROW_REACH; /* starts at or before this stay */
  for (size_t i = m->lines.size(); i-- > 0;) {
    LineRows &L = m->lines[i];
    if (L.marks.empty() || L.marks[0].pos > keep) {
      m->lines.erase(m->lines.begin() + (long)i);
      continue;
    }
    while (L.marks.back().pos > keep) L.marks.pop_back();
    if (L.done || L.next > keep) {
      L.next = L.marks.back().pos;
      L.nextRow = L.marks.back().row;
      L.nextLower = 0;
      L.done = 0;
    }
  }
  while (m->pages.size() > 1 && m->pages.back().pos > keep) m->pages.pop_back();
  m->pagesEnded = 0;
}

/* The memo of the document's own line array, brought up to date with the
** text and the layout; none for another line array or without a context. */
static RowMemo *
MemoOf(LineArray *la, Wenjian *w, Disco *D)
{
  if (la == nullptr || w == nullptr || D == nullptr || WjLineArray(w) != la) return nullptr;
  if (la->memo == nullptr) la->memo = new (std::nothrow) RowMemo();
  RowMemo *m = la->memo;
  if (m == nullptr) return nullptr;
  const char *hanziPath = MirvakFreetypePathHanzi(), *pinyinPath = MirvakFreetypePathPinyin();
  LayoutKey key{D,
                D->textLeftX,
                D->textRightX,
                D->rowhi,
                D->asciiFixedWidth,
                D->isPrinter,
                WjCodesAreRevealed(w, MV_ASK),
                WjHangIndent(w, MV_ASK),
                DrawRender()->stacksShown(w),
                CfgOptionFakeBold(MV_ASK),
                GetMirvakFontSettingHanzi(),
                GetMirvakFontSettingPinyin(),
                MirvakPinyinFontInUse(),
                hanziPath ? hanziPath : "",
                pinyinPath ? pinyinPath : ""};
  Twxt *t = WjText(w);
  if (!(key == m->key) || m->text != t) {
    MemoClear(m);
    m->key = key;
    m->text = t;
    m->serial = TwxtChangeSerial(t);
    TwxtTakeChangedFrom(t);
  } else if (m->serial != TwxtChangeSerial(t)) {
    WjPos from = TwxtTakeChangedFrom(t);
    m->serial = TwxtChangeSerial(t);
    if (from == WJPOS_NONE)
      MemoClear(m);
    else
      MemoTrim(m, from);
  }
  return m;
}

/* The rows of the text line that starts at start, the line made the most
** recently used. */
static LineRows &
MemoLine(RowMemo *m, WjPos start)
{
  for (size_t i = 0; i < m->lines.size(); i++) {
    if (m->lines[i].marks[0].pos != start) continue;
    if (i + 1 < m->lines.size()) std::rotate(m->lines.begin() + (long)i, m->lines.begin() + (long)i + 1, m->lines.end());
    return m->lines.back();
  }
  if (m->lines.size() >= MEMO_LINES) m->lines.erase(m->lines.begin());
  LineRows L;
  L.marks.push_back(RowMark{start, 0});
  L.next = start;
  m->lines.push_back(L);
  return m->lines.back();
}

/* Walks the line on until its next row starts after pos or the line ends. */
static void
WalkLineTo(Disco *D, Wenjian *w, LineRows &L, WjPos pos)
{
  while (!L.done && L.next <= pos) {
    WjPos p = L.next, next;
    MVBool endsLine = 0;
    if (!LayOutRow(D, w, p, L.nextLower ? p : LA_NONE, &next, &endsLine)) {
      L.done = 1;
      break;
    }
    L.nextLower = next == p;
    L.next = next;
    L.nextRow++;
    if (endsLine || next >= WjNBytes(w)) {
      L.done = 1;
    } else if (!L.nextLower && L.nextRow - L.marks.back().row >= ROW_MARK_STEP) {
      L.marks.push_back(RowMark{next, L.nextRow});
    }
  }
}

/* The last mark of L at or before pos whose row number is at most the
** number of the last mark at or before pos less back (the line's start when
** none is). */
static const RowMark &
MarkBefore(const LineRows &L, WjPos pos, u32 back)
{
  auto after = std::upper_bound(L.marks.begin(), L.marks.end(), pos,
                                [](WjPos v, const RowMark &k) { return v < k.pos; });
  if (after == L.marks.begin()) return L.marks[0];
  u32 last = (after - 1)->row;
  if (last < back) return L.marks[0];
  u32 want = last - back;
  auto upto = std::upper_bound(L.marks.begin(), after, want, [](u32 v, const RowMark &k) { return v < k.row; });
  return upto == L.marks.begin() ? L.marks[0] : *(upto - 1);
}

/* Whether the bytes from a up to b (not included) hold a newline. */
static MVBool
NewlineBetween(Wenjian *w, WjPos a, WjPos b)
{
  char buf[8192];
  Twxt *t = WjText(w);
  while (a < b) {
    if (TwxtSetPos(t, a) != MV_OK) return 1;
    WjPos k = std::min<WjPos>(b - a, (WjPos)sizeof buf - 1);
    WjPos got = TwxtRead(t, buf, k, (WjPos)sizeof buf);
    if (got <= 0) return 1;
    if (memchr(buf, '\n', (size_t)got)) return 1;
    a += got;
  }
  return 0;
}

/* The start of the text line that holds the byte before pos (pos itself when
** it is 0), as WjUpLine finds it, with the cursor there: from a known line
** when one holds that byte, so that a long line is not read back to its
** start. */
static WjPos
LineStartBefore(Wenjian *w, WjPos pos)
{
  LineArray *la = LAOf(w);
  RowMemo *m = la ? MemoOf(la, w, LADisco(w)) : nullptr;
  if (m && pos > 0) {
    for (const LineRows &L : m->lines) {
      /* the last known row start of the line at or before the byte before pos */
      WjPos c = L.marks[0].pos;
      if (c > pos - 1) continue;
      if (!L.done && L.next <= pos - 1 && !L.nextLower)
        c = L.next;
      else
        c = MarkBefore(L, pos - 1, 0).pos;
      if (c + FAR_BYTES * 8 < pos - 1) continue; /* too far to read back to */
      if (NewlineBetween(w, c, pos - 1)) continue;
      WjSetPos(w, L.marks[0].pos);
      return L.marks[0].pos;
    }
  }
  WjSetPos(w, pos);
  WjUpLine(w);
  return WjGetPos(w);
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
  WjPos p = LineStartBefore(w, p0), q = LA_NONE;
  /* far into a long line, from a known row a whole ring's worth before p0:
  ** the ring keeps the same last starts */
  RowMemo *m = p0 - p > FAR_BYTES ? MemoOf(la, w, D) : nullptr;
  if (m) {
    LineRows &L = MemoLine(m, p);
    WalkLineTo(D, w, L, p0);
    p = MarkBefore(L, p0, LA_NLINES + 1).pos;
  }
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
  WjPos s = LineStartBefore(w, pos);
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

/* Before scrolling down row by row until pos is above window row k: when
** the top row starts a text line far before pos, the top moves at once to a
** known row of that line which the scrolling would pass anyway (k rows
** further on still start at or before pos). */
static void
SkipKnownRows(Wenjian *w, WjPos pos, MVRow k)
{
  LineArray *la = LAOf(w);
  Disco *D = LADisco(w);
  if (la == nullptr || D == nullptr) return;
  WjPos top = SLOT(la, la->display);
  if (top == LA_NONE || pos - top <= FAR_BYTES) return;
  if (la->display > 0 && SLOT(la, la->display - 1) == top) return; /* the lower row of a pair */
  if (top > 0) {
    WjSetPos(w, top - 1);
    if (WjGetUTF8Byte(w) != '\n') return;
  }
  RowMemo *m = MemoOf(la, w, D);
  if (m == nullptr) return;
  LineRows &L = MemoLine(m, top);
  WalkLineTo(D, w, L, pos);
  const RowMark &j = MarkBefore(L, pos, (u32)k);
  if (j.row == 0) return;
  la->start = 0;
  la->count = 1;
  la->display = 0;
  la->pos[0] = j.pos;
  if (la->topLineNumber != LA_TOP_UNKNOWN) la->topLineNumber += j.row;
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
  SkipKnownRows(w, pos, k);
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
LAForgetRows(Wenjian *w)
{
  LineArray *la = LAOf(w);
  if (la && la->memo) MemoClear(la->memo);
}

void
LASizeAdjust(Wenjian *w)
{
  LineArray *la = LAOf(w);
  if (la == nullptr) return;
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

/* ---- Page breaks --------------------------------------------------------------------------
** A page holds linesPerPage rows from its first, except that when its last
** row and the first row of the next page would be the two rows of a stacked
** pair, the page ends one row earlier, so the pair goes to the next page
** whole. The page starts are found once from the document's start, by laying
** the rows out in order, and kept (see the memo above): a paint asks only
** about the rows it shows. The window's own rows are left alone. */

/* Lays out the rows of the page after the last page found and adds its
** start; 0 when the rows ended. */
static MVBool
FindNextPage(Disco *D, Wenjian *w, RowMemo *m)
{
  u32 L = m->pageLines;
  const PageStart P = m->pages.back();
  std::vector<WjPos> R(1, P.pos); /* R[i]: the start of row P.row + i, LA_NONE when there is none */
  WjPos p = P.pos;
  MVBool lower = P.lower;
  for (u32 i = 1; i <= L; i++) {
    WjPos next;
    if (p == LA_NONE || !LayOutRow(D, w, p, lower ? p : LA_NONE, &next) || !LAEndAccepts(w, next)) next = LA_NONE;
    lower = next != LA_NONE && next == p;
    R.push_back(next);
    p = next;
  }
  PageStart n;
  if (L >= 2 && R[L - 1] != LA_NONE && R[L - 1] == R[L])
    n = PageStart{P.row + L - 1, R[L - 1], 0};
  else
    n = PageStart{P.row + L, R[L], R[L] != LA_NONE && R[L] == R[L - 1]};
  if (n.pos == LA_NONE) {
    m->pagesEnded = 1; /* every later page holds linesPerPage rows */
    return 0;
  }
  m->pages.push_back(n);
  return 1;
}

/* Whether no row can be the upper row of a stacked pair: the document shows
** no stacks. Every page then holds linesPerPage rows, and no row need be
** laid out to find the page starts. */
static MVBool
PagesAreFull(Wenjian *w)
{
  return !DrawRender()->stacksShown(w);
}

/* The memo with the page starts for L lines per page found up to row a
** (through the first start after a, or up to where the rows end). */
static RowMemo *
PagesThrough(Wenjian *w, u64 a, u32 L)
{
  LineArray *la = LAOf(w);
  Disco *D = LADisco(w);
  RowMemo *m = MemoOf(la, w, D);
  if (m == nullptr) return nullptr;
  if (m->pageLines != L || m->pages.empty()) {
    m->pages.assign(1, PageStart{0, 0, 0});
    m->pagesEnded = 0;
    m->pageLines = L;
  }
  if (!m->pagesEnded && m->pages.back().row <= a) {
    SaveFontInfo(D);
    while (m->pages.back().row <= a && FindNextPage(D, w, m)) {
    }
    RestoreFontInfo(D);
  }
  return m;
}

/* The number of page starts after the first up to row a. */
static u64
PageStartsUpTo(const RowMemo *m, u64 a)
{
  auto after = std::upper_bound(m->pages.begin(), m->pages.end(), a,
                                [](u64 v, const PageStart &p) { return v < p.row; });
  u64 n = (u64)(after - m->pages.begin()) - 1;
  const PageStart &last = m->pages.back();
  if (m->pagesEnded && a > last.row) n += (a - last.row) / m->pageLines;
  return n;
}

/* Where a break is asked about a page's second-to-last row, the window's top
** row number is made known, as the rows around it are found by number. */
static void
KnowTopRowNumber(Wenjian *w, u64 a, u32 L)
{
  if (L >= 2 && a + 2 >= L) LAPaginate(w);
}

MVBool
ShouldPageBreakAfter(Wenjian *w, u32 absoluteRow, u32 linesPerPage)
{
  LineArray *la = LAOf(w);
  if (la == nullptr || linesPerPage == 0) return 0;
  u64 a = absoluteRow;
  KnowTopRowNumber(w, a, linesPerPage);
  RowMemo *m = PagesAreFull(w) ? nullptr : PagesThrough(w, a + 1, linesPerPage);
  MVBool brk = m ? PageStartsUpTo(m, a + 1) != PageStartsUpTo(m, a) : (a + 1) % linesPerPage == 0;
  if (brk) la->lastKnownPageBreakBefore = absoluteRow + 1;
  return brk;
}

int
PageNumberOf(Wenjian *w, u32 absoluteRow, u32 linesPerPage)
{
  LineArray *la = LAOf(w);
  if (la == nullptr || linesPerPage == 0 || absoluteRow == 0) return 1;
  KnowTopRowNumber(w, (u64)absoluteRow - 1, linesPerPage);
  RowMemo *m = PagesAreFull(w) ? nullptr : PagesThrough(w, absoluteRow, linesPerPage);
  if (m == nullptr) return 1 + (int)(absoluteRow / linesPerPage);
  return 1 + (int)PageStartsUpTo(m, absoluteRow);
}

/* Where a row's text starts: a document with a hanging indent starts its
** rows after the first of a paragraph one hanzi width further right. */
MVXYi
DiscoTextLeftXMaybeHang(Disco *D, Wenjian *w, WjPos pos)
{
  if (D == nullptr) return 0;
  if (w && WjHangIndent(w, MV_ASK) && pos > 0 && !WjPosIsPrecededByNewline(w, pos)) return D->textLeftX + PwidHanzi(D);
  return D->textLeftX;
}
