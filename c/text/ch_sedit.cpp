/*
** ch_sedit.cpp: the single-line editor (SEInfo) of the own dialogs' edit
** boxes. The text lives in a Twxt of its own, at most bufSize - 1 bytes; the
** caret is the text's selection when it is empty. Every drawing (or parse)
** refreshes offset[] and x[], the atoms of the line: offset[i] and x[i] are
** where atom i starts, offset[nAtoms] and x[nAtoms] where the line ends.
** Hit tests and motion read only entries 0..nAtoms, so a text wider than its
** box (whose atoms past the right edge were never measured) never reads
** past what the last drawing filled.
**
** Undo is single-level and the editor's own: a run of typing (or of
** deleting) keeps the text as it was before the run; Ctrl+Z swaps it back.
** The dialog (ch_rover) feeds keys, menu commands and clicks; after every
** change, also one the conversion bar makes later, the editor asks it to
** repaint the box through the repaint call it was made with.
*/
#include "text/ch_sedit.h"
#include "base/ch_cmd.h"
#include "text/ch_above.h"
#include "text/ch_recent_stuff.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_evrec.h"
#include "text/ch_clip.h"
#include "base/ch_pysyl.h"
#include "base/ch_zinum.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_zi.h"
#include "text/ch_high.h"
#include "text/ch_point.h"
#include "text/ch_text.h"

#include <cstring>

#define SE_TAG "../c/ch_sedit"

static struct {
  SEInfo *se; /* the editor being dragged in, or null */
  WjPos start, end;
} SESDat;

/* ---- Text helpers ------------------------------------------------------------ */

/* The whole text into buf (at most bufSize - 1 bytes, terminated). */
static size_t
CopyText(SEInfo *se, char *buf, size_t bufSize)
{
  TwxtSeekStart(se->text);
  WjPos n = TwxtRead(se->text, buf, TwxtNBytes(se->text), (WjPos)bufSize - 1);
  buf[n] = 0;
  return n;
}

static void
Beep(void)
{
  if (!CfgOptionQuiet(MV_ASK)) plat_beep();
}

static void
Changed(SEInfo *se)
{
  se->repaint(0);
}

static void
ForgetUndo(SEInfo *se)
{
  MirvakFree(se->undoText);
  se->undoText = nullptr;
  se->undoKind = 0;
}

/* Starts an undo run of kind unless one of that kind ends at the caret. */
static void
SaveForUndo(SEInfo *se, int kind)
{
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  if (se->undoText && se->undoKind == kind && s0 == s1 && s0 == se->undoRunEnd) return;
  ForgetUndo(se);
  char buf[SEDIT_BUFSIZE];
  size_t n = CopyText(se, buf, sizeof buf);
  se->undoText = (char *)MirvakAlloc(n + 1);
  if (se->undoText == nullptr) return; /* no undo, the edit still goes on */
  memcpy(se->undoText, buf, n + 1);
  se->undoSelStart = s0;
  se->undoSelEnd = s1;
  se->undoKind = kind;
}

static void
Undo(SEInfo *se)
{
  if (se->undoText == nullptr) return;
  char now[SEDIT_BUFSIZE];
  WjPos s0, s1;
  CopyText(se, now, sizeof now);
  TwxtGetHighlightRange(se->text, &s0, &s1);
  TwxtWipe(se->text);
  TwxtAppend(se->text, se->undoText, (WjPos)strlen(se->undoText));
  TwxtSetHighlightRange(se->text, se->undoSelStart, se->undoSelEnd);
  /* the undone state becomes the redo */
  MirvakFree(se->undoText);
  se->undoText = (char *)MirvakAlloc(strlen(now) + 1);
  if (se->undoText) strcpy(se->undoText, now);
  se->undoSelStart = s0;
  se->undoSelEnd = s1;
  se->undoKind = 30;
  SEParse(se);
  Changed(se);
}

/* Replaces the selection by len bytes of s; MV_OK when done. */
static MVStatus
ReplaceSelection(SEInfo *se, const char *s, size_t len)
{
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  TwxtSetPos(se->text, s0);
  MVStatus st = TwxtReplace(se->text, s, s1 - s0, (WjPos)len);
  if (st != MV_OK) return st;
  TwxtSetHighlightRange(se->text, s0 + (WjPos)len, s0 + (WjPos)len);
  return MV_OK;
}

/* ---- Life ---------------------------------------------------------------------- */

MVStatus
SESetupText(SEInfo *se, const char *buf, size_t bufSize)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return MV_ERR_BOGUS_STRUCT;
  if (se->text == nullptr && (se->text = TwxtNew()) == nullptr) return MV_ERR_MEM_FULL;
  if (bufSize > SEDIT_BUFSIZE) bufSize = SEDIT_BUFSIZE;
  size_t n = buf ? strlen(buf) : 0;
  if (n >= bufSize) return MV_NOT_OK;
  se->bufSize = (AtomOfs)bufSize;
  TwxtWipe(se->text);
  if (n) TwxtAppend(se->text, buf, (WjPos)n);
  TwxtSetHighlightRange(se->text, 0, (WjPos)n);
  se->nAtoms = 0;
  se->offset[0] = 0;
  se->x[0] = se->x0 + 3;
  return MV_OK;
}

SEInfo *
SENew(Disco *disco, const char *buf, size_t bufSize, MVXY maxWid, SERepaintFn repaint)
{
  if (repaint == nullptr) {
    SorryGenericWarning("SENew without a repaint call");
    return nullptr;
  }
  SEInfo *se = (SEInfo *)MirvakAlloc(sizeof *se);
  if (se == nullptr) {
    SorryNoMemory(2600);
    return nullptr;
  }
  memset(se, 0, sizeof *se);
  se->ready = MV_READY;
  se->disco = disco;
  se->repaint = repaint;
  se->maxWid = maxWid;
  if (SESetupText(se, buf, bufSize) != MV_OK) {
    if (se->text) TwxtFree(se->text);
    se->ready = MV_FREED;
    MirvakFree(se);
    return nullptr;
  }
  return se;
}

void
SEFree(SEInfo *se)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  if (SESDat.se == se) SESDat.se = nullptr;
  ForgetUndo(se);
  MirvakFree(se->si);
  if (se->text) TwxtFree(se->text);
  se->ready = MV_FREED;
  MirvakFree(se);
}

void
SESetXY(SEInfo *se, MVXY x, MVXY y)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  se->x0 = x;
  se->y = y;
}

void SERecentSearchCanIndicateRegex(SEInfo *se) { if (se) se->recentSearchCanIndicateRegex = 1; }

/* ---- Drawing and parsing ---------------------------------------------------------- */

static void
SEShowOrParse(SEInfo *se, MVBool show, MVBool highlight)
{
  Disco *D = se->disco;
  if (D == nullptr) return;
  char buf[SEDIT_BUFSIZE];
  CopyText(se, buf, sizeof buf);
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  WjPos high[2] = {s0, s1};
  const WjPos *hp = highlight && s0 < s1 ? high : nullptr;
  MVXYi keepLeft = D->textLeftX, keepRight = D->textRightX, keepAscii = D->asciiFixedWidth;
  if (show) {
    const MirvakRGB *lead = hp && s0 == 0 ? &HighlightColor()[1] : &BodyColor()[1];
    DiscoFillXYWH(D, se->x0, se->y, 3, D->rowhi, lead);
  }
  DiscoSetXY(D, se->x0 + 3, se->y);
  DiscoSetTextXRange(D, se->x0, se->x0 + se->maxWid);
  DiscoFixAsciiWidth(D, 0);
  DiscoSetColor(D, BodyColor());
  se->nAtoms = show ? DisplayStringForEditDialog(D, buf, hp, se->offset, se->x)
                    : ParseStringForEditDialog(D, buf, hp, se->offset, se->x);
  if (se->nAtoms >= SOUTH_ARRAY_SIZE) se->nAtoms = SOUTH_ARRAY_SIZE - 1;
  DiscoFixAsciiWidth(D, keepAscii);
  DiscoSetTextXRange(D, keepLeft, keepRight);
  SEMoveIP(se);
}

void
SEShowText(SEInfo *se)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  SEShowOrParse(se, 1, 1);
  if (SEHighlightLength(se) == 0) IPPaint(se->disco);
}

void SEShowNoHighlight(SEInfo *se) { if (MV_CHECK_READY(se, SE_TAG)) SEShowOrParse(se, 1, 0); }
void SEParse(SEInfo *se) { if (MV_CHECK_READY(se, SE_TAG)) SEShowOrParse(se, 0, 1); }

/* The index of the last atom starting at or before pos. */
static int
AtomIndexAt(SEInfo *se, WjPos pos)
{
  int i = 0;
  while (i < se->nAtoms && se->offset[i + 1] <= pos) i++;
  return i;
}

void
SEMoveIP(SEInfo *se)
{
  if (!MV_CHECK_READY(se, SE_TAG) || se->disco == nullptr) return;
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  if (s0 != s1) return;
  DiscoSetXY(se->disco, se->x[AtomIndexAt(se, s0)], se->y);
}

WjPos SEHighlightLength(SEInfo *se) { return MV_CHECK_READY(se, SE_TAG) ? TwxtGetHighlightLength(se->text) : 0; }

void
SETextToBuffer(SEInfo *se, char *buf, size_t bufSize)
{
  if (!MV_CHECK_READY(se, SE_TAG) || buf == nullptr || bufSize == 0) return;
  CopyText(se, buf, bufSize);
}

MVBool
SEInBox(SEInfo *se, MVXY x, MVXY y)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return 0;
  MVXYi rowhi = se->disco ? se->disco->rowhi : 30;
  return x >= se->x0 && x < se->x0 + se->maxWid && y >= se->y && y < se->y + rowhi;
}

/* ---- Keys ------------------------------------------------------------------------- */

static void
InsertChar(SEInfo *se, ZiNum zin)
{
  char mbc[8];
  int len = ZinToMBC(zin, mbc);
  WjPos n = TwxtNBytes(se->text), sel = TwxtGetHighlightLength(se->text);
  MVBool allSelected = sel == n && n > 0;
  if (n - sel + (WjPos)len >= (WjPos)se->bufSize - 1) {
    Beep();
    return;
  }
  if (!allSelected && se->disco) {
    MVXYi drawn = se->x[se->nAtoms] - se->x[0];
    if (drawn + PwidChar(se->disco, zin) >= se->maxWid - 3) {
      Beep();
      return;
    }
  }
  SaveForUndo(se, 1);
  if (ReplaceSelection(se, mbc, (size_t)len) != MV_OK) {
    ForgetUndo(se);
    return;
  }
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  se->undoRunEnd = s0;
  SEParse(se);
  Changed(se);
}

static void
DeleteAtom(SEInfo *se, MVBool forward)
{
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  if (s0 == s1) {
    SEParse(se);
    int i = AtomIndexAt(se, s0);
    if (forward) {
      if (s0 >= TwxtNBytes(se->text)) return;
      s1 = i < se->nAtoms ? se->offset[i + 1] : TwxtNBytes(se->text);
      if (s1 <= s0) s1 = s0 + 1;
    } else {
      if (s0 == 0) return;
      s0 = se->offset[i] < s0 ? se->offset[i] : (i > 0 ? se->offset[i - 1] : 0);
    }
    TwxtSetHighlightRange(se->text, s0, s1);
  }
  SaveForUndo(se, 8);
  ReplaceSelection(se, "", 0);
  se->undoRunEnd = s0;
  SEParse(se);
  Changed(se);
}

/* Moves the caret to pos, extending the selection with shift. */
static void
MoveTo(SEInfo *se, WjPos pos, MVBool shift)
{
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  MVBool back = TwxtHighlightIsBackwards(se->text, MV_ASK);
  if (!shift) {
    TwxtSetHighlightRange(se->text, pos, pos);
  } else {
    WjPos anchor = s0 == s1 ? s0 : back ? s1 : s0;
    if (pos < anchor) {
      TwxtSetHighlightRange(se->text, pos, anchor);
      TwxtHighlightIsBackwards(se->text, MV_SET_TRUE);
    } else {
      TwxtSetHighlightRange(se->text, anchor, pos);
      TwxtHighlightIsBackwards(se->text, MV_SET_FALSE);
    }
  }
  Changed(se);
}

void
SEDoKey(SEInfo *se, MVKey key, MVBool shift)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  WjPos s0, s1, n = TwxtNBytes(se->text);
  TwxtGetHighlightRange(se->text, &s0, &s1);
  MVBool back = TwxtHighlightIsBackwards(se->text, MV_ASK);
  WjPos moving = s0 == s1 ? s0 : back ? s0 : s1;
  SEParse(se);
  if (key == 9 || (key >= 32 && key <= 126) || (key > 159 && key < MV_K && ZinIsLegal(key))) {
    InsertChar(se, key);
    return;
  }
  switch (key) {
  case 8: DeleteAtom(se, 0); return;
  case 127: DeleteAtom(se, 1); return;
  case MV_KEY_LEFT: {
    if (!shift && s0 != s1) MoveTo(se, s0, 0);
    else {
      int i = AtomIndexAt(se, moving);
      WjPos to = se->offset[i] < moving ? se->offset[i] : i > 0 ? se->offset[i - 1] : 0;
      MoveTo(se, to, shift);
    }
    return;
  }
  case MV_KEY_RIGHT: {
    if (moving >= n) MoveTo(se, n, shift);
    else if (!shift && s0 != s1) MoveTo(se, s1, 0);
    else {
      int i = AtomIndexAt(se, moving);
      WjPos to = i < se->nAtoms ? se->offset[i + 1] : n;
      MoveTo(se, to > n ? n : to, shift);
    }
    return;
  }
  case MV_KEY_UP:
  case MV_KEY_HOME: MoveTo(se, 0, shift); return;
  case MV_KEY_DOWN:
  case MV_KEY_END: MoveTo(se, n, shift); return;
  case MV_KEY_UNDO: Undo(se); return;
  case MV_KEY_CUT:
    if (ClipCut(se->text) == MV_OK) Changed(se);
    return;
  case MV_KEY_COPY: ClipCopy(se->text, 0, 0); return;
  case MV_KEY_PASTE: SEPaste(se); return;
  case MV_KEY_SELECT_ALL:
    TwxtSetHighlightRange(se->text, 0, n);
    Changed(se);
    return;
  case MV_KEY_CONVERT: SEConvert(se, 0); return;
  case MV_KEY_CONVERT_SYLLABLE: SEConvert(se, 1); return;
  case MV_KEY_OTHER_HOMOPHONE: SEOtherHomophone(se); return;
  case MV_KEY_OPT_SIMPLE_FORM: CfgOptionSimpleForm(MV_TOGGLE); return;
  case MV_KEY_OPT_ON(MV_KEY_OPT_SIMPLE_FORM): CfgOptionSimpleForm(MV_SET_TRUE); return;
  case MV_KEY_OPT_OFF(MV_KEY_OPT_SIMPLE_FORM): CfgOptionSimpleForm(MV_SET_FALSE); return;
  case MV_KEY_OPT_SPECIAL_CONVERT: CfgOptionSpecialConvert(MV_TOGGLE); return;
  case MV_KEY_OPT_ON(MV_KEY_OPT_SPECIAL_CONVERT): CfgOptionSpecialConvert(MV_SET_TRUE); return;
  case MV_KEY_OPT_OFF(MV_KEY_OPT_SPECIAL_CONVERT): CfgOptionSpecialConvert(MV_SET_FALSE); return;
  case MV_KEY_OPT_DIGIT_TONE: CfgOptionDigitTone(MV_TOGGLE); return;
  case MV_KEY_OPT_ON(MV_KEY_OPT_DIGIT_TONE): CfgOptionDigitTone(MV_SET_TRUE); return;
  case MV_KEY_OPT_OFF(MV_KEY_OPT_DIGIT_TONE): CfgOptionDigitTone(MV_SET_FALSE); return;
  default:
    if (key >= MV_KEY_TONE_0 && key <= MV_KEY_TONE_4) SETone(se, (int)(key - MV_KEY_TONE_0));
    return;
  }
}

/* ---- Menu commands ---------------------------------------------------------------- */

/* Recent search i wholly replaces the text, caret at the end. */
static void
PutRecentSearch(SEInfo *se, int i)
{
  const char *s = GetRecentSearch(i);
  if (s == nullptr) return;
  if (se->recentSearchCanIndicateRegex) {
    MVBool re = strncmp(s, "re=", 3) == 0;
    CfgOptionSearchRegex(re ? MV_SET_TRUE : MV_SET_FALSE);
    if (re) s += 3;
    se->repaint(1); /* the dialog shows the option */
  }
  size_t n = strlen(s);
  if (n >= se->bufSize) n = LegalizeUTF8Position(s, se->bufSize - 1, -1);
  TwxtWipe(se->text);
  TwxtAppend(se->text, s, (WjPos)n);
  TwxtSetHighlightRange(se->text, (WjPos)n, (WjPos)n);
  ForgetUndo(se);
  SEParse(se);
  Changed(se);
}

void
SEDoMenuCommand(MirvakEvent *e, SEInfo *se, MVMenuCommand command)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  switch (command & 0xFF) {
  case MV_CMD_UNDO: SEDoKey(se, MV_KEY_UNDO, 0); break;
  case MV_CMD_COPY: SEDoKey(se, MV_KEY_COPY, 0); break;
  case MV_CMD_PASTE: SEDoKey(se, MV_KEY_PASTE, 0); break;
  case MV_CMD_CLEAR: SEDoKey(se, 8, 0); break;
  case MV_CMD_SELECT_ALL: SEDoKey(se, MV_KEY_SELECT_ALL, 0); break;
  case MV_CMD_CONVERT: SEConvert(se, WEGetShift(e)); break;
  case MV_CMD_OPT_SIMPLE_FORM: CfgOptionSimpleForm(MV_TOGGLE); break;
  case MV_CMD_OPT_SPECIAL_CONVERT: CfgOptionSpecialConvert(MV_TOGGLE); break;
  case MV_CMD_OPT_DIGIT_TONE: CfgOptionDigitTone(MV_TOGGLE); break;
  case MV_CMD_RECENT_SEARCH: {
    int i = (command >> 8) & 0xFF;
    if (i >= 1 && i <= 12) PutRecentSearch(se, i);
    break;
  }
  case MV_CMD_CLEAR_RECENT_SEARCHES: ClearRecentSearches(); break;
  case MV_CMD_CUT: SEDoKey(se, MV_KEY_CUT, 0); break;
  default: break;
  }
}

/* ---- Mouse ------------------------------------------------------------------------ */

WjPos
SEBoundaryAt(SEInfo *se, MVXY x)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return 0;
  for (int i = 0; i < se->nAtoms; i++) {
    if (se->x[i + 1] > x) return x - se->x[i] <= se->x[i + 1] - x ? se->offset[i] : se->offset[i + 1];
  }
  return se->offset[se->nAtoms];
}

void
SESelect(MirvakEvent *e, SEInfo *se, MVXY x, MVBool shift, int32_t clickCount)
{
  (void)e;
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  SEParse(se);
  WjPos c = SEBoundaryAt(se, x);
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  MVBool hadSelection = s0 != s1;
  if (!shift) TwxtSetHighlightRange(se->text, c, c);
  else if (c > s0) TwxtSetHighlightRange(se->text, s0, c);
  else TwxtSetHighlightRange(se->text, c, s1);
  if (clickCount >= 2) {
    /* the atom under the pointer widened to its word as in documents: a
    ** Chinese character or a punctuation mark stays alone */
    TwxtGetHighlightRange(se->text, &s0, &s1);
    if (s0 == s1) {
      int i = 0;
      while (i < se->nAtoms && se->x[i + 1] <= x) i++;
      if (i < se->nAtoms) {
        s0 = se->offset[i];
        s1 = se->offset[i + 1];
      }
    }
    char buf[SEDIT_BUFSIZE];
    CopyText(se, buf, sizeof buf);
    AtomOfs a = (AtomOfs)s0, b = (AtomOfs)s1;
    if (HighlightWholeWord(buf, se->nAtoms, se->offset, &a, &b, 0) == MV_OK) {
      s0 = a;
      s1 = b;
    }
    TwxtSetHighlightRange(se->text, s0, s1);
    Changed(se);
    return;
  }
  if (hadSelection || TwxtGetHighlightLength(se->text) > 0) Changed(se);
  if (clickCount == 1) {
    TwxtGetHighlightRange(se->text, &s0, &s1);
    SESDat.se = se;
    SESDat.start = s0;
    SESDat.end = s1;
  }
}

void
SEDrag(SEInfo *se, MVXY x)
{
  if (SESDat.se != se || !MV_CHECK_READY(se, SE_TAG)) return;
  WjPos c = SEBoundaryAt(se, x);
  if (c == SESDat.end) return;
  if (c > SESDat.end) SESDat.end = c;
  else SESDat.start = c;
  TwxtSetHighlightRange(se->text, SESDat.start, SESDat.end);
  Changed(se);
}

void SEDragEnd(void) { SESDat.se = nullptr; }
MVBool SEDragging(SEInfo *se) { return se != nullptr && SESDat.se == se; }

/* ---- Tones, conversion, paste ---------------------------------------------------- */

MVStatus
SETone(SEInfo *se, int tone)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return MV_ERR_BOGUS_STRUCT;
  char buf[SEDIT_BUFSIZE];
  size_t n = CopyText(se, buf, sizeof buf);
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  size_t ofs = s0;
  MVStatus st = AddTone(tone, buf, &ofs, n, se->bufSize);
  if (st != MV_OK) return st;
  TwxtWipe(se->text);
  TwxtAppend(se->text, buf, (WjPos)strlen(buf));
  TwxtSetHighlightRange(se->text, (WjPos)ofs, (WjPos)ofs);
  ForgetUndo(se);
  SEParse(se);
  Changed(se);
  return MV_OK;
}

/* Applies a converter update: the piece's old extent becomes the new piece. */
static void
SECvtUpdate(SEInfo *se)
{
  SEShowPZInfo *si = se->si;
  if (si == nullptr || !si->update) return;
  TwxtSetPos(se->text, si->pos);
  if (TwxtReplace(se->text, si->buf, (WjPos)si->oldLen, (WjPos)si->len) == MV_OK) {
    TwxtSetHighlightRange(se->text, si->pos + (WjPos)si->ofs, si->pos + (WjPos)si->ofs);
    si->oldLen = si->len;
  }
  si->update = 0;
  Changed(se);
}

static void
SECvtFinish(SEInfo *se, MVBool successful)
{
  if (!successful) ForgetUndo(se);
  MirvakFree(se->si);
  se->si = nullptr;
  se->converting = NOT_CONVERTING;
  SEParse(se);
}

static void
SECvtCallback(void *data, CvtResult status)
{
  SEInfo *se = (SEInfo *)data;
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  SECvtUpdate(se);
  if (status != CVT_BAR_OPEN) SECvtFinish(se, status != CVT_CANCELLED);
}

/* The piece to convert: the selection, else the whole text with the caret.
** Its room is what the editor's capacity leaves: never past bufSize. */
static MVStatus
SECvtPrep(SEInfo *se, size_t *room)
{
  WjPos s0, s1, n = TwxtNBytes(se->text);
  TwxtGetHighlightRange(se->text, &s0, &s1);
  SEShowPZInfo *si = (SEShowPZInfo *)MirvakAlloc(sizeof *si);
  if (si == nullptr) {
    SorryNoMemory(2610);
    return MV_ERR_MEM_FULL;
  }
  memset(si, 0, sizeof *si);
  char buf[SEDIT_BUFSIZE];
  CopyText(se, buf, sizeof buf);
  WjPos start = s0 != s1 ? s0 : 0, end = s0 != s1 ? s1 : n;
  if (end - start > SEDIT_BUFSIZE - 1) {
    MirvakFree(si);
    SorryGenericError("SECvtPrep SEDIT_BUFSIZE");
    return MV_NOT_OK;
  }
  memcpy(si->buf, buf + start, end - start);
  si->pos = start;
  si->len = si->oldLen = end - start;
  si->ofs = s0 != s1 ? 0 : s0;
  /* the rest of the text keeps its bytes; the piece may grow into the rest
  ** of the capacity, terminator included */
  *room = (size_t)se->bufSize - (n - si->len);
  MirvakFree(se->si);
  se->si = si;
  return MV_OK;
}

MVStatus
SEConvert(SEInfo *se, MVBool singleSyllable)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return MV_ERR_BOGUS_STRUCT;
  size_t room = 0;
  if (SECvtPrep(se, &room) != MV_OK) return MV_NOT_OK;
  SaveForUndo(se, 10);
  SEShowPZInfo *si = se->si;
  se->converting = CONVERTING_PYZI;
  CvtResult r = TextConversion()->convertPinyinToHanzi(si->buf, &si->len, &si->ofs, room, &si->update, SECvtCallback, se,
                                                       singleSyllable);
  SECvtUpdate(se);
  if (r == CVT_BAR_OPEN) return MV_OK;
  SECvtFinish(se, r != CVT_CANCELLED);
  return r != CVT_CANCELLED ? MV_OK : MV_NOT_OK;
}

/* Ctrl+Y: the character before the caret (or after it) replaced by another
** character of the same reading, chosen on the conversion bar. A choice of
** homophone is not undone: the undo record goes. */
MVStatus
SEOtherHomophone(SEInfo *se)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return MV_ERR_BOGUS_STRUCT;
  size_t room = 0;
  if (SECvtPrep(se, &room) != MV_OK) return MV_NOT_OK;
  ForgetUndo(se);
  SEShowPZInfo *si = se->si;
  se->converting = CONVERTING_OTHER;
  CvtResult r = TextConversion()->convertHanziToOtherHomophone(si->buf, &si->len, &si->ofs, room, &si->update,
                                                               SECvtCallback, se);
  SECvtUpdate(se);
  if (r == CVT_BAR_OPEN) return MV_OK;
  SECvtFinish(se, r != CVT_CANCELLED);
  return r != CVT_CANCELLED ? MV_OK : MV_NOT_OK;
}

/* The clipboard's text into buf (terminated): its length; 0 when it is
** empty; bufSize when it does not fit (a paste is never cut short). */
static size_t
ClipTextInto(char *buf, size_t bufSize)
{
  buf[0] = 0;
  WjPos size = ClipSize();
  Twxt *t = ClipGetText();
  if (t == nullptr || size == 0) return 0;
  if ((size_t)size >= bufSize) return bufSize;
  TwxtSeekStart(t);
  WjPos n = TwxtRead(t, buf, size, (WjPos)(bufSize - 1));
  buf[n] = 0;
  return (size_t)n;
}

/* The drawn width of s summed character by character. */
static MVXYi
WidthOf(Disco *D, const char *s)
{
  MVXYi width = 0;
  while (*s) width += PwidChar(D, ZiNumberAdvance(&s));
  return width;
}

void
SEPaste(SEInfo *se)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return;
  char clip[SEDIT_BUFSIZE * 4];
  size_t n = ClipTextInto(clip, sizeof clip);
  if (n == 0) return;
  WjPos len = TwxtNBytes(se->text) - TwxtGetHighlightLength(se->text);
  if (n >= sizeof clip || len + n >= se->bufSize) {
    Beep();
    return;
  }
  if (se->disco) {
    /* the width of the text the paste makes: what stays of the old text
    ** around the selection and the pasted piece */
    char now[SEDIT_BUFSIZE];
    CopyText(se, now, sizeof now);
    WjPos s0, s1;
    TwxtGetHighlightRange(se->text, &s0, &s1);
    MVXYi width = WidthOf(se->disco, now + s1) + WidthOf(se->disco, clip);
    now[s0] = 0;
    width += WidthOf(se->disco, now);
    if (width >= se->maxWid - 3) {
      Beep();
      return;
    }
  }
  ForgetUndo(se);
  SaveForUndo(se, 13);
  ReplaceSelection(se, clip, n);
  SEParse(se);
  Changed(se);
}

/* ---- Instant look-up ---------------------------------------------------------------- */

MVStatus
SEGetStringForInstantLookup(SEInfo *se, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset)
{
  (void)y;
  if (!MV_CHECK_READY(se, SE_TAG)) return MV_ERR_BOGUS_STRUCT;
  for (int i = 0; i < se->nAtoms; i++) {
    if (se->x[i + 1] > x) {
      *offset = se->offset[i];
      CopyText(se, buf, bufSize);
      return MV_OK;
    }
  }
  return MV_NOT_OK;
}

MVStatus
SEGetSelectionForInstantLookup(SEInfo *se, char *buf, size_t bufSize, size_t *offset)
{
  if (!MV_CHECK_READY(se, SE_TAG)) return MV_ERR_BOGUS_STRUCT;
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  if (s0 != s1) {
    TwxtSetPos(se->text, s0);
    WjPos n = TwxtRead(se->text, buf, s1 - s0, (WjPos)bufSize - 1);
    buf[n] = 0;
    *offset = 0;
  } else {
    CopyText(se, buf, bufSize);
    *offset = s0;
  }
  return MV_OK;
}
