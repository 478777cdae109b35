/*
** ch_w.cpp: the document Wenjian.
**
** Every sub-window shows a document, and every part of the system uses
** documents without a window as its string builder and scratch text
** (WjTemp, WjPrintF, WjFree). A document is a text buffer (ch_text.cpp) plus
** the line array that caches its display rows, the sub-window showing it,
** the window usage that built it, a title and flags. This module checks the
** record, grows endless lists on demand through the usage, reads the text by
** lines, characters, variant pairs and tags, and writes into it. Writing
** never marks a document changed and never touches its line array: the
** editing engine and the callers that show the document do that.
**
** Other modules plug in what a document needs from them: the window usage's
** growth of endless lists, the line array, and the routines to run when a
** document is about to be freed (WjSetUsageCalls, WjSetLineArrayCalls,
** WjFreeingHookRegister). The usages' calls are needed: the application
** plugs them in before main runs and start-up stops when they are missing
** (WjFirstUnplugged). Until the others are set, documents have no line array
** and nothing is told.
**
** Growth loops stop as soon as an append leaves the length unchanged, so a
** usage that reports success without adding text cannot hang a reader.
*/
#include "base/ch_cfg.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "text/ch_w.h"
#include "plat.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define TAG "ch_w"
#define CHECK(w) MV_CHECK_READY((w), TAG)

static MVBool anyWenjianChangedSinceAutorecoverySave;

/* ---- Services of other modules ------------------------------------------------ */

#define MAX_FREEING_HOOKS 16
static WjFreeingFn freeingHooks[MAX_FREEING_HOOKS];
static int nFreeingHooks;
static WjUsageAppendFn usageAppend;
static WjUsageIsToplessFn usageIsTopless;
static WjLineArrayNewFn lineArrayNew;
static WjLineArrayFreeFn lineArrayFree;

/* Adds fn to a list of at most max callbacks, once: MV_NOT_OK for a null
** one or a full list. */
template <typename Fn>
static MVStatus
AddOnce(Fn *list, int *count, int max, Fn fn)
{
  if (fn == nullptr) return MV_NOT_OK;
  for (int i = 0; i < *count; i++)
    if (list[i] == fn) return MV_OK;
  if (*count >= max) return MV_NOT_OK;
  list[(*count)++] = fn;
  return MV_OK;
}

MVStatus
WjFreeingHookRegister(WjFreeingFn fn)
{
  return AddOnce(freeingHooks, &nFreeingHooks, MAX_FREEING_HOOKS, fn);
}

void
WjSetUsageCalls(WjUsageAppendFn append, WjUsageIsToplessFn isTopless)
{
  usageAppend = append;
  usageIsTopless = isTopless;
}

#define MAX_CHANGE_WATCHERS 8
static WjChangeFn changeWatchers[MAX_CHANGE_WATCHERS];
static int nChangeWatchers;

MVStatus
WjWatchChanges(WjChangeFn fn)
{
  return AddOnce(changeWatchers, &nChangeWatchers, MAX_CHANGE_WATCHERS, fn);
}

void
WjAnnounceChange(Wenjian *w, u32 changes)
{
  if (w == nullptr || changes == 0) return;
  for (int i = 0; i < nChangeWatchers; i++) changeWatchers[i](w, changes);
}

const char *
WjFirstUnplugged(void)
{
  if (usageAppend == nullptr || usageIsTopless == nullptr) return "WjSetUsageCalls";
  if (nChangeWatchers == 0) return "WjWatchChanges";
  return nullptr;
}

void
WjSetLineArrayCalls(WjLineArrayNewFn make, WjLineArrayFreeFn release)
{
  lineArrayNew = make;
  lineArrayFree = release;
}

/* Asks the document's usage for one more chunk of its endless list; MV_OK
** only when the text really grew. Without a usage there is nothing more. */
static MVStatus
WjGrow(Wenjian *w)
{
  if (w->use == nullptr) return MV_NOT_OK;
  WjPos before = w->text->nBytes;
  if (usageAppend(w) != MV_OK) return MV_NOT_OK;
  return w->text->nBytes > before ? MV_OK : MV_NOT_OK;
}

static MVBool
WjIsTopless(Wenjian *w)
{
  return w->use != nullptr && usageIsTopless(w);
}

/* Esc is polled while scanning long texts; only a running platform has keys. */
static MVBool
WjEscapeIsDown(void)
{
  return plat_backend() != PLAT_BACKEND_NONE && plat_key_down(PLAT_KEY_ESCAPE);
}

/* ---- Making and freeing ----------------------------------------------------------- */

Wenjian *
MakeWenjian(void)
{
  Wenjian *w = (Wenjian *)MirvakAlloc(sizeof(Wenjian));
  if (w == nullptr) {
    SorryNoMemory(3300);
    return nullptr;
  }
  w->ready = MV_READY;
  if (WjWipe(w) != MV_OK) {
    SorryNoMemory(3300);
    TwxtFree(w->text);
    if (w->LA && lineArrayFree) lineArrayFree(w->LA);
    w->ready = MV_FREED;
    MirvakFree(w);
    return nullptr;
  }
  return w;
}

Wenjian *
WjNew(Vindo *v, UUsage *u)
{
  Wenjian *w = MakeWenjian();
  if (w) {
    w->v = v;
    w->use = u;
  }
  return w;
}

Wenjian *
WjTemp(void)
{
  return MakeWenjian();
}

MVStatus
WjWipe(Wenjian *w)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (w->text) TwxtWipe(w->text);
  else w->text = TwxtNew();
  if (w->LA && lineArrayFree) lineArrayFree(w->LA);
  w->LA = lineArrayNew ? lineArrayNew() : nullptr;
  if (w->text == nullptr || (lineArrayNew && w->LA == nullptr)) return MV_ERR_MEM_FULL;
  TwxtSetHighlightRange(w->text, 0, 0);
  w->targetX = 0;
  w->linesAppended = 0;
  return MV_OK;
}

void
WjFree(Wenjian *w)
{
  if (w == nullptr || !CHECK(w)) return;
  /* everything that points at the document lets go while it is still whole */
  for (int i = 0; i < nFreeingHooks; i++) freeingHooks[i](w);
  TwxtFree(w->text);
  w->text = nullptr;
  if (w->LA && lineArrayFree) lineArrayFree(w->LA);
  w->LA = nullptr;
  w->ready = MV_FREED;
  MirvakFree(w);
}

void
WjFreeAndNullify(Wenjian **wp)
{
  if (wp == nullptr || *wp == nullptr) return;
  WjFree(*wp);
  *wp = nullptr;
}

/* ---- Accessors ---------------------------------------------------------------------- */

Vindo *
WjVindo(Wenjian *w)
{
  return CHECK(w) ? w->v : nullptr;
}

void
WjSetVindo(Wenjian *w, Vindo *v)
{
  if (CHECK(w)) w->v = v;
}

UUsage *
WjUse(Wenjian *w)
{
  if (w == nullptr) return nullptr;
  return CHECK(w) ? w->use : nullptr;
}

void
WjSetUse(Wenjian *w, UUsage *u)
{
  if (CHECK(w)) w->use = u;
}

LineArray *
WjLineArray(Wenjian *w)
{
  return CHECK(w) ? w->LA : nullptr;
}

Twxt *
WjText(Wenjian *w)
{
  return CHECK(w) ? w->text : nullptr;
}

WjPos
WjNBytes(Wenjian *w)
{
  return CHECK(w) ? w->text->nBytes : 0;
}

const char *
WjTitle(Wenjian *w)
{
  return CHECK(w) ? w->title : "";
}

void
WjSetTitle(Wenjian *w, const char *s)
{
  if (!CHECK(w) || s == nullptr) return;
  size_t n = strlen(s);
  if (n > WJ_TITLE_MAX) {
    n = WJ_TITLE_MAX;
    while (n > 0 && ((uc)s[n] & 0xC0) == 0x80) n--; /* the cut must not split a character */
  }
  memmove(w->title, s, n);
  w->title[n] = 0;
  w->titleChanged = 1;
}

int
WjSetTitlePrintF(Wenjian *w, const char *format, ...)
{
  if (!CHECK(w) || format == nullptr) return 0;
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(w->title, sizeof w->title, format, ap);
  va_end(ap);
  return n < 0 ? 0 : std::min(n, WJ_TITLE_MAX);
}

MVBool
WjTitleIsChanged(Wenjian *w, MVBoolOp op)
{
  return w ? GetSetOrToggle(&w->titleChanged, op) : 0;
}

MVBool
WjEditingIsEnabled(Wenjian *w, MVBoolOp op)
{
  return CHECK(w) ? GetSetOrToggle(&w->edit, op) : 0;
}

MVBool
WjHasUnsavedChanges(Wenjian *w, MVBoolOp op)
{
  if (w == nullptr) return 0;
  MVBool v = GetSetOrToggle(&w->changed, op);
  if (v && (op == MV_SET_TRUE || op == MV_TOGGLE)) anyWenjianChangedSinceAutorecoverySave = 1;
  return v;
}

MVBool
WjHasUnsavedChangesJustAsk(Wenjian *w, void *ignored)
{
  (void)ignored;
  return w ? w->changed : 0;
}

MVBool
WjAnyChangedSinceAutorecoverySave(MVBoolOp op)
{
  return GetSetOrToggle(&anyWenjianChangedSinceAutorecoverySave, op);
}

MVBool
WjNeedsToBeSaved(Wenjian *w)
{
  return w && !w->discardable && w->changed && w->text && w->text->nBytes > 0;
}

MVBool
WjIsDiscardable(Wenjian *w, MVBoolOp op)
{
  return w ? GetSetOrToggle(&w->discardable, op) : 0;
}

MVBool
WjHangIndent(Wenjian *w, MVBoolOp op)
{
  return w ? GetSetOrToggle(&w->hangIndent, op) : 0;
}

MVBool
WjCodesAreRevealed(Wenjian *w, MVBoolOp op)
{
  if (w == nullptr) return 0;
  return CHECK(w) ? GetSetOrToggle(&w->revealCodes, op) : 0;
}

/* The program's own pages (welcome, help, sample texts) are written with
** pinyin stacked over characters and show them so; other documents follow
** the option "Show stacks as stacks". */
MVBool
WjShowsStacksAlways(Wenjian *w, MVBoolOp op)
{
  if (w == nullptr) return 0;
  return CHECK(w) ? GetSetOrToggle(&w->stacksShown, op) : 0;
}

MVBool
WjStacksAreShown(Wenjian *w)
{
  return CfgOptionHPAsStacks(MV_ASK) || WjShowsStacksAlways(w, MV_ASK);
}

MVXY
WjTargetX(Wenjian *w)
{
  return CHECK(w) ? w->targetX : 0;
}

void
WjSetTargetX(Wenjian *w, MVXY x)
{
  if (CHECK(w)) w->targetX = x;
}

/* ---- Selection range ------------------------------------------------------------------ */

WjPos
WjGetHighlightLength(Wenjian *w)
{
  return CHECK(w) ? TwxtGetHighlightLength(w->text) : 0;
}

WjPos
WjGetHighlightRange(Wenjian *w, WjPos *p0, WjPos *p1)
{
  if (!CHECK(w)) {
    if (p0) *p0 = 0;
    if (p1) *p1 = 0;
    return 0;
  }
  return TwxtGetHighlightRange(w->text, p0, p1);
}

void
WjSetHighlightRange(Wenjian *w, WjPos start, WjPos end)
{
  if (CHECK(w)) TwxtSetHighlightRange(w->text, start, end);
}

WjPos
WjLegalizeUTF8Position(Wenjian *w, WjPos pos)
{
  if (w == nullptr || pos <= 0) return 0;
  Twxt *t = w->text;
  if (pos >= t->nBytes) return t->nBytes;
  WjPos keep = t->thisPos;
  TwxtSetPos(t, pos);
  for (;;) {
    int c = TwxtGetByteNoMove(t);
    if (c < 0) {
      SorryGenericError("WjLegalizeUTF8Position EOF");
      break;
    }
    if ((c & 0xC0) != 0x80 || pos == 0) break;
    TwxtSetPos(t, --pos);
  }
  TwxtSetPos(t, keep);
  return pos;
}

void
WjSetHighlightRangeAndLegalizeUTF8(Wenjian *w, WjPos start, WjPos end)
{
  if (!CHECK(w)) return;
  WjPos a = WjLegalizeUTF8Position(w, start);
  WjPos b = start == end ? a : WjLegalizeUTF8Position(w, end);
  TwxtSetHighlightRange(w->text, a, b);
}

void
WjHighlightZero(Wenjian *w)
{
  if (w == nullptr) return;
  TwxtSetHighlightRange(w->text, 0, 0);
  w->targetX = 0;
}

void
WjHighlightEnd(Wenjian *w)
{
  if (w == nullptr) return;
  TwxtSetHighlightRange(w->text, w->text->nBytes, w->text->nBytes);
  w->targetX = 0;
}

/* ---- Cursor ---------------------------------------------------------------------------- */

WjPos
WjGetPos(Wenjian *w)
{
  return CHECK(w) ? w->text->thisPos : 0;
}

MVStatus
WjSetPos(Wenjian *w, WjPos pos)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  while (pos > w->text->nBytes && WjGrow(w) == MV_OK) {
  }
  return TwxtSetPos(w->text, pos);
}

void
WjGoToTop(Wenjian *w)
{
  if (CHECK(w)) TwxtSeekStart(w->text);
}

void
WjGoToBottom(Wenjian *w)
{
  if (!CHECK(w)) return;
  if (w->use != nullptr && !WjIsTopless(w))
    while (WjGrow(w) == MV_OK) {
    }
  TwxtSeekEnd(w->text);
}

MVStatus
WjUpLine(Wenjian *w)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  Twxt *t = w->text;
  if (t->thisPos == 0) return MV_NOT_OK;
  /* step over the byte before the cursor, then back to the line's start */
  TwxtGetPreviousByte(t);
  TwxtBackToByte(t, '\n');
  return MV_OK;
}

MVStatus
WjDownLine(Wenjian *w)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  Twxt *t = w->text;
  WjPos n = TwxtLengthToByte(t, '\n');
  if (n > 0) return TwxtSetPos(t, t->thisPos + n);
  if (w->use == nullptr) return MV_NOT_OK;
  u32 lines = w->linesAppended;
  WjGrow(w);
  return w->linesAppended != lines ? MV_OK : MV_NOT_OK;
}

/* ---- Reading characters and bytes ------------------------------------------------------ */

int
WjGetUTF8Byte(Wenjian *w)
{
  return CHECK(w) ? TwxtGetByte(w->text) : -1;
}

/* The text ran out at pos: grow it (a document still being read in) and try
** again. Out of line, as it is rare. */
static __attribute__((noinline)) ZiNum
WjGetZinGrowing(Wenjian *w, WjPos pos, int *len)
{
  Twxt *t = w->text;
  int n = 0;
  ZiNum z = ZI_NONE;
  while (z == ZI_NONE && WjGrow(w) == MV_OK) {
    TwxtSetPos(t, pos);
    z = TwxtGetZinLen(t, &n);
  }
  if (z == ZI_NONE) n = 0;
  if (len) *len = n;
  return z;
}

ZiNum
WjGetZinOutOfWindow(Wenjian *w, int *len)
{
  Twxt *t = w->text;
  WjPos pos = t->thisPos;
  ZiNum z = TwxtGetZinLen(t, len);
  return z != ZI_NONE ? z : WjGetZinGrowing(w, pos, len);
}

ZiNum
WjGetZinVar(Wenjian *w, ZiNum *zin, VarSel *var)
{
  ZiNum z = WjGetZin(w);
  VarSel v = 0;
  if (z != 0 && z != ZI_NONE) {
    WjPos pos = w->text->thisPos;
    ZiNum next = WjGetZin(w);
    if (next >= WJ_VARIANT_BASE && next <= 0xFFFFDu) v = next - WJ_VARIANT_BASE;
    else TwxtSetPos(w->text, pos);
  }
  if (zin) *zin = z;
  if (var) *var = v;
  return z;
}

MVBool
WjPosIsPrecededByZin(Wenjian *w, WjPos pos, ZiNum zin)
{
  char mbc[4], got[5];
  int n = ZinToMBC(zin, mbc);
  if (pos < n || TwxtSetPos(w->text, pos - n) != MV_OK) return 0;
  return TwxtRead(w->text, got, n, sizeof got) == n && memcmp(got, mbc, (size_t)n) == 0;
}

MVBool
WjPosIsPrecededByNewline(Wenjian *w, WjPos pos)
{
  if (pos <= 0 || TwxtSetPos(w->text, pos - 1) != MV_OK) return 0;
  return TwxtGetByte(w->text) == '\n';
}

MVBool
WjEndsInZin(Wenjian *w, ZiNum zin)
{
  return WjPosIsPrecededByZin(w, w->text->nBytes, zin);
}

MVBool
WjEndsInNewline(Wenjian *w)
{
  return WjPosIsPrecededByNewline(w, w->text->nBytes);
}

u32
WjCountZinInstances(Wenjian *w, ZiNum zin)
{
  u32 count = 0;
  TwxtSeekStart(w->text);
  for (ZiNum z; (z = TwxtGetZin(w->text)) != ZI_NONE;) count += z == zin;
  return count;
}

u32
WjLineCount(Wenjian *w)
{
  u32 count = 0;
  Twxt *t = w->text;
  TwxtSeekStart(t);
  for (WjPos n; (n = TwxtLengthToByte(t, '\n')) > 0; count++) TwxtSetPos(t, t->thisPos + n);
  return count;
}

u32
WjNZinVarSoFar(Wenjian *w)
{
  u32 count = 0;
  TwxtSeekStart(w->text);
  while (WjGetZinVar(w, nullptr, nullptr) != ZI_NONE) count++;
  return count;
}

u32
WjCountZinVarInstances(Wenjian *w, ZiNum zin, VarSel var)
{
  u32 count = 0;
  ZiNum z;
  VarSel v;
  TwxtSeekStart(w->text);
  while (WjGetZinVar(w, &z, &v) != ZI_NONE) count += z == zin && v == var;
  return count;
}

u32
WjNLinesSoFar(Wenjian *w)
{
  return w->linesAppended;
}

/* ---- Reading lines --------------------------------------------------------------------- */

/* The bytes from the cursor up to and including the next newline, at most
** max, copied to buf (no terminator) with the cursor moved past them; at
** the end of the text the document is grown once (a list still being read
** in) and read again. 0 when nothing more comes. */
static WjPos
ReadToNewline(Wenjian *w, char *buf, WjPos max)
{
  Twxt *t = w->text;
  WjPos k = TwxtReadToByte(t, buf, '\n', max);
  if (k == 0 && max > 0) {
    WjPos at = t->thisPos;
    if (WjGrow(w) != MV_OK) return 0;
    TwxtSetPos(t, at);
    k = TwxtReadToByte(t, buf, '\n', max);
  }
  return k;
}

/* Reads one line into buf (at most bufSize-1 bytes, terminated); keepNewline
** keeps its newline in buf, keepPos puts the cursor back afterwards. Returns
** the bytes placed in buf; *consumed receives the bytes read from the text
** (the newline included). */
static int
ReallyReadLine(Wenjian *w, char *buf, int bufSize, MVBool keepNewline, MVBool keepPos, int *consumed)
{
  Twxt *t = w->text;
  WjPos start = t->thisPos;
  int n = 0, used = 0;
  MVBool endedByNewline = 0;
  if (consumed) *consumed = 0;
  if (buf == nullptr || bufSize <= 0) return 0;
  while (n < bufSize - 1) {
    int k = (int)ReadToNewline(w, buf + n, bufSize - 1 - n);
    if (k == 0) break;
    used += k;
    n += k;
    if (buf[n - 1] == '\n') {
      endedByNewline = 1;
      if (!keepNewline) n--;
      break;
    }
  }
  buf[n] = 0;
  if (!endedByNewline) {
    char first = buf[0];
    int cut = (int)LegalizeUTF8Termination(buf, (size_t)n);
    if (cut == 0 && n == bufSize - 1) {
      /* a full buffer with no whole character to cut back to (damaged
      ** text): keep its bytes, so that reading line by line goes on */
      buf[0] = first;
      cut = n;
    }
    used -= n - cut;
    if (!keepPos) TwxtSetPos(t, start + used); /* the bytes cut are read next time */
    n = cut;
  }
  if (keepPos) TwxtSetPos(t, start);
  if (consumed) *consumed = used;
  return n;
}

int
WjReadLine(Wenjian *w, char *buf, int bufSize)
{
  return CHECK(w) ? ReallyReadLine(w, buf, bufSize, 1, 1, nullptr) : 0;
}

int
WjReadChompLine(Wenjian *w, char *buf, int bufSize)
{
  return CHECK(w) ? ReallyReadLine(w, buf, bufSize, 0, 1, nullptr) : 0;
}

int
WjReadLineAndMove(Wenjian *w, char *buf, int bufSize)
{
  return CHECK(w) ? ReallyReadLine(w, buf, bufSize, 1, 0, nullptr) : 0;
}

int
WjReadChompLineAndMove(Wenjian *w, char *buf, int bufSize)
{
  int consumed = 0;
  if (CHECK(w)) ReallyReadLine(w, buf, bufSize, 0, 0, &consumed);
  return consumed;
}

int
WjReadLineExS(Wenjian *w, ExtenStr *es)
{
  return WjReadLineExSUpTo(w, es, UINT32_MAX);
}

int
WjReadLineExSUpTo(Wenjian *w, ExtenStr *es, u32 most)
{
  if (w == nullptr || es == nullptr) return 0;
  Twxt *t = w->text;
  WjPos start = t->thisPos;
  u32 n = 0;
  MVBool endedByNewline = 0;
  for (;;) {
    if (n >= most) break;
    if (n + 2 > es->n && GrowExtenStr(es) != MV_OK) break; /* room for a byte and the terminator */
    u32 room = std::min(es->n - 1 - n, most - n);
    u32 k = (u32)ReadToNewline(w, es->s + n, (WjPos)room);
    if (k == 0) break;
    n += k;
    if (es->s[n - 1] == '\n') {
      endedByNewline = 1;
      break;
    }
  }
  if (es->n > 0) {
    es->s[n] = 0;
    if (!endedByNewline) n = (u32)LegalizeUTF8Termination(es->s, n);
  }
  TwxtSetPos(t, start);
  return (int)n;
}

/* ---- Tags and searches -------------------------------------------------------------------- */

int
WjGetTag(Wenjian *w, char *buf, int bufSize, WjPos *start, WjPos *end)
{
  Twxt *t = w->text;
  long scanned = 0;
  if (buf == nullptr || bufSize < 3) return 0;
  for (;;) {
    /* need-left: skip to "<" */
    int c;
    do {
      if (scanned++ % 1001 == 0 && WjEscapeIsDown()) return 0;
      c = TwxtGetByte(t);
      if (c < 0) return 0;
    } while (c != '<');
    /* got-left: gather up to ">" */
    WjPos at = t->thisPos - 1;
    int n = 0;
    buf[n++] = '<';
    for (;;) {
      if (scanned++ % 1001 == 0 && WjEscapeIsDown()) return 0;
      c = TwxtGetByte(t);
      if (c < 0) return 0;
      if (c == '<') { /* a further "<" restarts the tag */
        at = t->thisPos - 1;
        n = 1;
        continue;
      }
      if (n + 1 >= bufSize - 1) break; /* too long: skipped */
      buf[n++] = (char)c;
      if (c == '>') {
        buf[n] = 0;
        if (start) *start = at;
        if (end) *end = t->thisPos;
        return n;
      }
    }
  }
}

#define WJ_TAG_BUFSIZE 1024 /* longest tag the anchor searches read, with its terminator */

/* Whether the attribute att of the tag in buf has exactly the value val. */
static MVBool
TagAttributeIs(const char *tag, const char *att, const char *val)
{
  size_t len = 0;
  const char *v = FindTagAttributeEquals(tag, att, &len);
  return v != nullptr && len == strlen(val) && memcmp(v, val, len) == 0;
}

/* From the top of the whole list, the first tag named name whose attribute
** att (or, when it has none and alt is given, alt) has the value val; the
** selection becomes the empty range at its "<". */
static WjPos
WjFindTag(Wenjian *w, const char *name, const char *att, const char *alt, const char *val)
{
  char tag[WJ_TAG_BUFSIZE];
  WjPos start = 0, end = 0;
  WjGoToBottom(w);
  WjGoToTop(w);
  while (WjGetTag(w, tag, sizeof tag, &start, &end) > 0) {
    if (MatchTag(tag, name) == 0) continue;
    const char *which = att;
    if (alt && FindTagAttributeEquals(tag, att, nullptr) == nullptr) which = alt;
    if (TagAttributeIs(tag, which, val)) {
      TwxtSetHighlightRange(w->text, start, start);
      return start;
    }
  }
  return WJPOS_NONE;
}

WjPos
WjGoToAnchor(Wenjian *w, const char *part)
{
  if (!CHECK(w) || part == nullptr) return WJPOS_NONE;
  return WjFindTag(w, "a", "name", "id", part);
}

WjPos
WjGoToTagAttVal(Wenjian *w, const char *spec)
{
  if (!CHECK(w) || spec == nullptr) return WJPOS_NONE;
  size_t n = strlen(spec);
  if (n < 1 || n > 512) return WJPOS_NONE;
  /* read the three attributes as those of a tag */
  char wrapped[512 + 8], name[32], att[32], val[32];
  snprintf(wrapped, sizeof wrapped, "<x %s>", spec);
  size_t ln = CopyTagAttributeEquals(wrapped, "tag", name, sizeof name);
  size_t la = CopyTagAttributeEquals(wrapped, "att", att, sizeof att);
  size_t lv = CopyTagAttributeEquals(wrapped, "val", val, sizeof val);
  if (ln == 0 || la == 0 || lv == 0 || ln > 31 || la > 31 || lv > 31) return WJPOS_NONE;
  for (char *p = name; *p; p++) *p = (char)tolower((uc)*p);
  for (char *p = att; *p; p++) *p = (char)tolower((uc)*p);
  return WjFindTag(w, name, att, nullptr, val);
}

WjPos
WjGoToStrIndex(Wenjian *w, const char *part)
{
  char line[100];
  if (part == nullptr) return WJPOS_NONE;
  size_t plen = strlen(part);
  WjGoToBottom(w);
  WjGoToTop(w);
  for (;;) {
    WjPos pos = w->text->thisPos;
    if (ReallyReadLine(w, line, sizeof line, 0, 1, nullptr) >= (int)plen && strncmp(line, part, plen) == 0) return pos;
    WjPos n = TwxtLengthToByte(w->text, '\n');
    if (n == 0) return WJPOS_NONE;
    TwxtSetPos(w->text, pos + n);
  }
}

WjPos
WjGoToStrInt(Wenjian *w, const char *part)
{
  char line[100];
  if (part == nullptr) return WJPOS_NONE;
  long want = atol(part);
  WjGoToBottom(w);
  WjGoToTop(w);
  for (;;) {
    WjPos pos = w->text->thisPos;
    if (ReallyReadLine(w, line, sizeof line, 0, 1, nullptr) > 0 && atol(line) == want) return pos;
    WjPos n = TwxtLengthToByte(w->text, '\n');
    if (n == 0) return WJPOS_NONE;
    TwxtSetPos(w->text, pos + n);
  }
}

/* ---- Comparing --------------------------------------------------------------------------- */

static std::string
WjWholeText(Wenjian *w)
{
  Twxt *t = w->text;
  std::string s((size_t)t->nBytes + 1, '\0');
  TwxtSeekStart(t);
  s.resize((size_t)TwxtRead(t, s.data(), t->nBytes, t->nBytes + 1));
  return s;
}

MVBool
WjTextsAreSame(Wenjian *a, Wenjian *b)
{
  if (a == nullptr || b == nullptr) return 0;
  if (a->text->nBytes != b->text->nBytes) return 0;
  char x[2049], y[2049];
  TwxtSeekStart(a->text);
  TwxtSeekStart(b->text);
  for (WjPos left = a->text->nBytes; left > 0;) {
    WjPos k = std::min<WjPos>(left, 2048);
    if (TwxtRead(a->text, x, k, sizeof x) != k || TwxtRead(b->text, y, k, sizeof y) != k ||
        memcmp(x, y, (size_t)k) != 0)
      return 0;
    left -= k;
  }
  return 1;
}

MVStatus
WjCheckTextSameWhenNFC(Wenjian *a, Wenjian *b, MVBool *sameContent)
{
  if (sameContent) *sameContent = 0;
  if (!CHECK(a) || !CHECK(b) || sameContent == nullptr) return MV_ERROR;
  std::string sa = WjWholeText(a), sb = WjWholeText(b);
  if (sa == sb) {
    *sameContent = 1;
    return MV_OK;
  }
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err)) return MV_ERROR;
  icu::UnicodeString ua = icu::UnicodeString::fromUTF8(sa), ub = icu::UnicodeString::fromUTF8(sb);
  icu::UnicodeString na = nfc->normalize(ua, err);
  icu::UnicodeString nb = nfc->normalize(ub, err);
  if (U_FAILURE(err)) return MV_ERROR;
  *sameContent = na == nb;
  return MV_OK;
}

/* ---- Writing ----------------------------------------------------------------------------- */

/* Inserts at the cursor; a failure of the text buffer is the disk-full
** report with the caller's site number. */
static MVStatus
WjPut(Wenjian *w, const char *s, WjPos len, int site)
{
  if (len <= 0) return MV_OK;
  MVStatus st = TwxtInsert(w->text, s, len);
  if (st != MV_OK) SorryDiskFull(site);
  return st;
}

MVStatus
WjInsert(Wenjian *w, const char *s, WjPos len)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (len > 0 && s == nullptr) return MV_ERR_PARAM;
  return WjPut(w, s, len, 3335);
}

MVStatus
WjInsertStr(Wenjian *w, const char *s)
{
  return s ? WjInsert(w, s, (WjPos)strlen(s)) : MV_OK;
}

MVStatus
WjInsertZin(Wenjian *w, ZiNum zin)
{
  char mbc[4];
  return WjInsert(w, mbc, ZinToMBC(zin, mbc));
}

MVStatus
WjInsertZinVar(Wenjian *w, ZiNum zin, VarSel var)
{
  MVStatus st = WjInsertZin(w, zin);
  if (st == MV_OK && var != 0) st = WjInsertZin(w, WJ_VARIANT_BASE + var);
  return st;
}

MVStatus
WjAppend(Wenjian *w, const char *s, WjPos len)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  TwxtSeekEnd(w->text);
  return WjInsert(w, s, len);
}

MVStatus
WjAppendStr(Wenjian *w, const char *s)
{
  return WjAppend(w, s, s ? (WjPos)strlen(s) : 0);
}

MVStatus
WjAppendZin(Wenjian *w, ZiNum zin)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  TwxtSeekEnd(w->text);
  return WjInsertZin(w, zin);
}

MVStatus
WjAppendZinVar(Wenjian *w, ZiNum zin, VarSel var)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  TwxtSeekEnd(w->text);
  return WjInsertZinVar(w, zin, var);
}

/* The line writers take a length so that WjPrintF writes every byte it
** formatted, a NUL among them (stored as a space) included. */
static MVStatus
WjAppendWithNewlineLen(Wenjian *w, const char *s, WjPos len)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (s != nullptr) {
    TwxtSeekEnd(w->text);
    MVStatus st = WjPut(w, s, len, 3316);
    if (st != MV_OK) return st;
  }
  MVStatus st = WjPut(w, "\n", 1, 3316);
  if (st == MV_OK) w->linesAppended++;
  return st;
}

static MVStatus
WjInsertWithNewlineLen(Wenjian *w, const char *s, WjPos len)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  MVStatus st = s ? WjPut(w, s, len, 3346) : MV_OK;
  if (st == MV_OK) st = WjPut(w, "\n", 1, 3347);
  if (st == MV_OK) w->linesAppended++;
  return st;
}

MVStatus
WjAppendWithNewline(Wenjian *w, const char *s)
{
  return WjAppendWithNewlineLen(w, s, s ? (WjPos)strlen(s) : 0);
}

MVStatus
WjInsertWithNewline(Wenjian *w, const char *s)
{
  return WjInsertWithNewlineLen(w, s, s ? (WjPos)strlen(s) : 0);
}

MVStatus
WjInsertLine(Wenjian *w, const char *s, WjPos len)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (len > 0 && s == nullptr) return MV_ERR_PARAM;
  WjPos at = w->text->thisPos;
  MVStatus st = WjPut(w, s, len, 3344);
  if (st == MV_OK) st = WjPut(w, "\n", 1, 3345);
  if (st == MV_OK) {
    w->linesAppended++;
    TwxtSetPos(w->text, at);
  }
  return st;
}

MVStatus
WjInsertSortedLine(Wenjian *w, const char *s)
{
  char line[WJ_PRINTF_BUFSIZE];
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (s == nullptr) return MV_ERR_PARAM;
  Twxt *t = w->text;
  WjGoToTop(w);
  for (;;) {
    WjPos pos = t->thisPos;
    int consumed = 0;
    ReallyReadLine(w, line, sizeof line, 0, 1, &consumed);
    if (consumed == 0 || strcmp(line, s) >= 0) break;
    /* pass the whole line: only its first bytes take part in the order, and
    ** a long line must not be split by the new one */
    WjPos n = TwxtLengthToByte(t, '\n');
    if (n == 0) {
      TwxtSeekEnd(t);
      break;
    }
    TwxtSetPos(t, pos + n);
  }
  /* at the end of a last line without a newline, the new line must not be
  ** joined to it */
  if (t->thisPos == t->nBytes && t->nBytes > 0 && !WjEndsInNewline(w)) {
    MVStatus st = WjPut(w, "\n", 1, 3346);
    if (st != MV_OK) return st;
  }
  return WjInsertWithNewline(w, s);
}

MVStatus
WjDelete(Wenjian *w, WjPos nbytes)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  return TwxtDelete(w->text, nbytes);
}

MVStatus
WjDeleteLine(Wenjian *w)
{
  Twxt *t = w->text;
  if (t->nBytes == 0 || t->thisPos >= t->nBytes) return MV_NOT_OK;
  WjPos n = TwxtLengthToByte(t, '\n');
  return TwxtDelete(t, n > 0 ? n : t->nBytes - t->thisPos);
}

MVStatus
WjReplace(Wenjian *w, const char *s, WjPos oldlen, WjPos len)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  MVStatus st = TwxtReplace(w->text, s, oldlen, len);
  if (st != MV_OK) SorryDiskFull(3305);
  return st;
}

MVStatus
WjReplaceLine(Wenjian *w, const char *s, WjPos len)
{
  Twxt *t = w->text;
  WjPos at = t->thisPos;
  WjPos n = TwxtLengthToByte(t, '\n');
  WjPos rest = n > 0 ? n - 1 : t->nBytes - at;
  MVStatus st = WjReplace(w, s, rest, len);
  TwxtSetPos(t, at);
  return st;
}

int
WjVPrintF(const char *how, Wenjian *w, const char *format, va_list ap)
{
  char buf[WJ_PRINTF_BUFSIZE];
  if (!CHECK(w) || format == nullptr) return 0;
  int n = vsnprintf(buf, sizeof buf, format, ap);
  if (n <= 0) return 0;
  if (n >= (int)sizeof buf) n = (int)LegalizeUTF8Termination(buf, sizeof buf - 1); /* cut at a whole character */
  if (n == 0) return 0;
  MVStatus st;
  switch (how ? how[0] : 0) {
  case 'I': st = WjInsertLine(w, buf, n); break;
  case 'R': st = WjReplaceLine(w, buf, n); break;
  case 'a': st = WjAppend(w, buf, n); break;
  case 'i': st = WjInsert(w, buf, n); break;
  case 'n': st = WjInsertWithNewlineLen(w, buf, n); break;
  case 'N': st = WjAppendWithNewlineLen(w, buf, n); break;
  default:
    SorryGenericError("Unexpected argument in WjPrintF");
    st = WjAppendWithNewlineLen(w, buf, n);
    break;
  }
  return st == MV_OK ? n : 0;
}

int
WjPrintF(const char *how, Wenjian *w, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  int n = WjVPrintF(how, w, format, ap);
  va_end(ap);
  return n;
}

MVStatus
WjRemoveAdjacentNewlines(Wenjian *w)
{
  MVStatus st = MV_OK;
  while (st == MV_OK && TwxtGetByteNoMove(w->text) == '\n') st = TwxtDelete(w->text, 1);
  return st;
}

MVStatus
WjRemoveLeadingNewlines(Wenjian *w)
{
  TwxtSeekStart(w->text);
  return WjRemoveAdjacentNewlines(w);
}

MVStatus
WjChomp(Wenjian *w)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  Twxt *t = w->text;
  if (t->nBytes == 0) return MV_OK;
  TwxtSeekEnd(t);
  while (TwxtGetPreviousByte(t) == '\n') {
  }
  if (t->thisPos < t->nBytes && TwxtGetByteNoMove(t) != '\n') TwxtGetByte(t);
  return TwxtDelete(t, t->nBytes - t->thisPos);
}

MVStatus
WjMakeSureEndsInNewline(Wenjian *w)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (w->text->nBytes == 0) return MV_OK;
  MVBool ends = WjEndsInNewline(w);
  TwxtSeekEnd(w->text);
  if (ends) return MV_OK;
  MVStatus st = WjPut(w, "\n", 1, 3304);
  if (st == MV_OK) w->linesAppended++;
  return st;
}

MVStatus
WjMakeSureEndsInExactlyOneNewline(Wenjian *w)
{
  if (!CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  MVStatus st = WjChomp(w);
  return st == MV_OK ? WjMakeSureEndsInNewline(w) : st;
}

MVStatus
WjAppendHorizontalRule(Wenjian *w)
{
  MVStatus st = WjMakeSureEndsInNewline(w);
  return st == MV_OK ? WjAppendWithNewline(w, "<hr/>") : st;
}

MVStatus
WjRemoveAllEmptyLines(Wenjian *w)
{
  Twxt *t = w->text;
  if (t->nBytes == 0) return MV_OK;
  MVStatus st = WjRemoveLeadingNewlines(w);
  for (WjPos n; st == MV_OK && (n = TwxtLengthToByte(t, '\n')) > 0;) {
    TwxtSetPos(t, t->thisPos + n);
    st = WjRemoveAdjacentNewlines(w);
  }
  return st == MV_OK ? WjMakeSureEndsInExactlyOneNewline(w) : st;
}

MVStatus
WjCopyPortion(Wenjian *wTo, Wenjian *wFrom, WjPos nBytes)
{
  return TwxtCopy(wTo->text, wFrom->text, nBytes);
}

MVStatus
WjCopyAll(Wenjian *wTo, Wenjian *wFrom)
{
  if (!CHECK(wTo) || !CHECK(wFrom)) return MV_ERR_BOGUS_STRUCT;
  TwxtSeekStart(wFrom->text);
  return TwxtCopy(wTo->text, wFrom->text, wFrom->text->nBytes);
}

MVStatus
WjConcatenate(Wenjian *wTmp, Wenjian *w)
{
  if (!CHECK(wTmp) || !CHECK(w)) return MV_ERR_BOGUS_STRUCT;
  if (wTmp == w || TwxtConcatenate(wTmp->text, w->text) == nullptr) return MV_NOT_OK;
  wTmp->text = nullptr; /* its record was freed, its blocks now belong to w */
  WjFree(wTmp);
  return MV_OK;
}

MVBool
WjZinVarExists(Wenjian *wTmp, ZiNum zin, VarSel var, MVBool autoViv)
{
  if (wTmp == nullptr || zin == ZI_NONE || !ZinIsLegal(zin)) return 0;
  WjGoToTop(wTmp);
  WjPos pos;
  for (;;) {
    pos = wTmp->text->thisPos;
    ZiNum z;
    VarSel v;
    if (WjGetZinVar(wTmp, &z, &v) == ZI_NONE) break;
    if (z == zin && v == var) return 1;
    if (z > zin || (z == zin && v > var)) break;
  }
  if (autoViv) {
    TwxtSetPos(wTmp->text, pos);
    WjInsertZinVar(wTmp, zin, var);
  }
  return 0;
}
