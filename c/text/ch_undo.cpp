/*
** ch_undo.cpp: the program's single undo record.
**
** The record is the last change made to one text: a saved piece of text
** (undoText) and the range of the source text (range 0) that replaced it,
** with the selection to restore (range 1). Undoing swaps the saved piece and
** range 0, so the same swap again is the redo; the status changes sign.
**
** The swap is made safe against a half-done exchange: both pieces are read
** into memory first, and the source's range is replaced in one call; when
** that fails nothing has changed and the record keeps its status. The record
** lets go of its source when that text's document is freed (a later text at
** the same address must never receive a swap meant for the old one).
**
** The clipboard's own cut, copy and paste undo (statuses 2 to 7) is not
** wired in yet: those statuses are refused.
*/
#include "text/ch_undo.h"

#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "text/ch_clip.h"
#include "text/ch_find.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#include <string>

static struct {
  Twxt *undoText;          /* the saved text; made on first use */
  Twxt *sourceText;        /* the text the record belongs to, or null */
  WjPos s[2], e[2];        /* range 0: the change in the source now; range 1: selection to restore */
  MirvakUndoStatus status;
} U;

static const char *const undoNames[22] = {
    "",       "Typing", "Cut",     "Paste",     "Copy",      "Copy",        "Copy",       "Copy",
    "Delete", "Replace", "Convert", "",         "Colorize",  "Bold",        "Underline",  "Curly Quote",
    "Tab Shift", "Pinyin", "",     "",          "",          "Transform",
};

static void
UndoForgetWenjian(Wenjian *w)
{
  if (w && WjText(w) == U.sourceText && U.sourceText) {
    UndoClearText();
    U.status = 0;
    U.sourceText = nullptr;
  }
}

void
UndoInitialize(void)
{
  WjFreeingHookRegister(UndoForgetWenjian);
}

MirvakUndoStatus
UndoGetRangeStatus(int n, WjPos *s, WjPos *e)
{
  n = n ? 1 : 0;
  if (s) *s = U.s[n];
  if (e) *e = U.e[n];
  return U.status;
}

Twxt *UndoGetSource(void) { return U.sourceText; }
MirvakUndoStatus UndoGetStatus(void) { return U.status; }

void
UndoClearText(void)
{
  if (U.undoText) TwxtWipe(U.undoText);
}

void
UndoSetStatusSource(MirvakUndoStatus status, Twxt *sourceText)
{
  U.status = status;
  U.sourceText = sourceText;
}

void
UndoSetRange(int n, WjPos s, WjPos e)
{
  n = n ? 1 : 0;
  U.s[n] = s;
  U.e[n] = e;
}

void
UndoCannot(Twxt *sourceText)
{
  if (sourceText == nullptr || sourceText != U.sourceText) return;
  UndoClearText();
  U.status = 0;
  U.sourceText = nullptr;
}

Twxt *
UndoGetText(void)
{
  if (U.undoText == nullptr) {
    U.undoText = TwxtNew();
    if (U.undoText == nullptr) SorryDiskFull(25000);
  }
  return U.undoText;
}

MVStatus
UndoSetText(Twxt *t, ReplaceAppendInsert action, WjPos start, WjPos length)
{
  Twxt *u = UndoGetText();
  if (u == nullptr || t == nullptr) return MV_NOT_OK;
  if (action == TXT_REPLACE) TwxtWipe(u);
  else if (action == TXT_APPEND) TwxtSeekEnd(u);
  else TwxtSeekStart(u);
  if (length <= 0) return MV_OK;
  if (TwxtSetPos(t, start) != MV_OK) return MV_NOT_OK;
  return TwxtCopy(u, t, length);
}

MirvakUndoStatus
UndoStatusName(char *buf, size_t bufSize)
{
  MirvakUndoStatus st = U.status;
  MirvakUndoStatus mag = st < 0 ? -st : st;
  const char *name = mag >= 1 && mag <= 21 ? undoNames[mag] : "";
  MirvakStrCpy(buf, st < 0 ? "Redo " : "Undo ", bufSize);
  MirvakStrCat(buf, name, bufSize);
  return st;
}

/* Reads n bytes of t from pos into out; MV_ERR_READ when the text ends first. */
static MVStatus
ReadPiece(Twxt *t, WjPos pos, WjPos n, std::string *out)
{
  out->clear();
  if (n <= 0) return MV_OK;
  if (TwxtSetPos(t, pos) != MV_OK) return MV_ERR_READ;
  out->resize((size_t)n + 1); /* TwxtRead terminates what it reads */
  if (TwxtRead(t, out->data(), n, n + 1) != n) return MV_ERR_READ;
  out->resize((size_t)n);
  return MV_OK;
}

/* Exchanges range 0 of the source with the saved text. Both pieces are read
** before anything is written, so a failure leaves the two texts whole. */
static MVStatus
UndoSwap(Twxt *src)
{
  Twxt *u = UndoGetText();
  if (u == nullptr) return MV_NOT_OK;
  WjPos s0 = U.s[0], a = U.e[0] - U.s[0], b = TwxtNBytes(u);
  if (a < 0 || s0 < 0 || U.e[0] > TwxtNBytes(src)) return MV_ERR_READ;
  std::string inSource, saved;
  MVStatus st = ReadPiece(src, s0, a, &inSource);
  if (st == MV_OK) st = ReadPiece(u, 0, b, &saved);
  if (st != MV_OK) return st;
  WjPos p0, p1;
  TwxtGetHighlightRange(src, &p0, &p1);
  if (TwxtSetPos(src, s0) != MV_OK) return MV_ERR_READ;
  st = TwxtReplace(src, saved.data(), a, b);
  if (st != MV_OK) return st;
  TwxtWipe(u);
  if (a > 0 && TwxtAppend(u, inSource.data(), a) != MV_OK) {
    /* the source is changed but the piece taken out cannot be kept: put it
    ** back, so the record still describes the texts */
    TwxtSetPos(src, s0);
    TwxtReplace(src, inSource.data(), b, a);
    TwxtWipe(u);
    TwxtAppend(u, saved.data(), b);
    return MV_ERR_WRITE;
  }
  U.e[0] = s0 + b;
  TwxtSetHighlightRange(src, U.s[1], U.e[1]);
  U.s[1] = p0;
  U.e[1] = p1;
  return MV_OK;
}

MVStatus
DoUndo(Twxt *sourceText)
{
  if (U.status == 0 || sourceText == nullptr || sourceText != U.sourceText) return MV_NOT_OK;
  MirvakUndoStatus mag = U.status < 0 ? -U.status : U.status;
  MVStatus st;
  if (mag >= 2 && mag <= 7) { /* cut, paste and copy keep their own pieces in the clipboard module */
    if (U.status < 0) st = ClipRedoCCP(sourceText);
    else if (mag == UNDO_CUT) st = ClipUndoCut(sourceText);
    else if (mag == UNDO_PASTE) st = ClipUndoPaste(sourceText);
    else st = ClipUndoCopy();
    if (st != MV_OK) return st;
    U.status = -U.status;
    return MV_OK;
  }
  st = UndoSwap(sourceText);
  if (st != MV_OK) {
    SorryDatabaseFileError("Undo Swap");
    return st;
  }
  U.status = -U.status;
  SearchReplaceUndo(); /* the groups of the last match no longer fit the text */
  return MV_OK;
}

void
UndoResetForTests(void)
{
  if (U.undoText) TwxtFree(U.undoText);
  U = {};
}
