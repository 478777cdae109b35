/*
** ch_point.cpp: what lies under a point of document text, and the widening
** of a pointed atom to its word.
**
** A pixel position maps to text positions through the display atoms of the
** row under the pointer. An I-beam click puts the insertion point at the
** nearer atom edge; a double click, or a click with another tool, takes the
** whole atom and widens it to the word (or one pinyin syllable, found by the
** syllable codec's PinyinSyllableAt). The tracking of a press
** until its release, and the grab tool, need the event loop and live in
** shell/ch_press.
**
** The last row read is kept in one static RowAtoms (ra): the readers fill
** it and the widening reads it back.
*/
#include "text/ch_point.h"

#include "base/ch_cmd.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_pymark.h"
#include "base/ch_pysyl.h"
#include "base/ch_zinum.h"
#include "base/ch_tag.h"
#include "draw/ch_disco.h"
#include "text/ch_above.h"
#include "text/ch_la.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <cstring>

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
    DiscoSetX(D, DiscoTextLeftXMaybeHang(D, w, a->start));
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

AtomOfs
WhichAtom(const AtomOfs *ofs, AtomOfs count, AtomOfs offset)
{
  AtomOfs i = 0;
  while (i < count && ofs[i] < offset) i++;
  return i;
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
  if ((size_t)l == len && UniPyChar(z, &tone) != 0 && tone != 0) {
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
    size_t a0, a1;
    if (pinyinOneSyllableOnly &&
        PinyinSyllableAt(s + *start, (size_t)(*end - *start), (size_t)(given - *start), &a0, &a1)) {
      *end = (AtomOfs)(*start + a1);
      *start = (AtomOfs)(*start + a0);
    }
  }
  return MV_OK;
}

WjPos
XYTextPositions(Wenjian *w, MVXY x, MVXY y, WjPos *right, int tool, MVBool *inBlank, int clickCount)
{
  Vindo *v = WjVindo(w);
  Disco *D = VVDisco(v);
  WjPos end = WjNBytes(w), left;
  if (inBlank) *inBlank = 0;
  MVRow r = YRow(D, y), t = VVTopRow(v);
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

WjPos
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


WjPos
PointSelectMinimal(Vindo *v, MVXY x, MVXY y)
{
  Wenjian *w = VVWenjian(v);
  WjPos s, r;
  s = XYTextPositions(w, x, y, &r, TOOLBAR_HAND, nullptr, 1);
  WidenToWord(w, &s, &r, x, y, 1);
  WjSetHighlightRange(w, s, r);
  WjSetTargetX(w, x);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  return r - s;
}

/* ---- What lies under a point ------------------------------------------------------ */

MVStatus
ReadOneRowFromScreen(Disco *D, MVXY x, MVXY y, std::string *text, WjPos *pos)
{
  MVRow row = YRow(D, y);
  Vindo *v = VVRowOwner(D, row);
  if (v == nullptr) return MV_NOT_OK;
  Wenjian *w = VVWenjian(v);
  if (row == VVTitlebarRow(v)) {
    char buf[1001];
    MVXY tx = ShellShowGetTitleX(w, buf, sizeof buf);
    DiscoSetX(D, tx);
    SaveFontInfo(D);
    ra.n = ParseStringFillOfsXArrays(D, nullptr, buf, ra.ofs, ra.xs);
    RestoreFontInfo(D);
    ra.text = buf;
    ra.start = WJPOS_NONE;
  } else if (ReadRow(w, D, row - VVTopRow(v), &ra) != MV_OK) {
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

MVStatus
ReadRowAtomsFromScreen(Disco *D, MVXY x, MVXY y, RowAtoms *a)
{
  if (ReadOneRowFromScreen(D, x, y, nullptr, nullptr) != MV_OK) return MV_NOT_OK;
  *a = ra;
  return MV_OK;
}
