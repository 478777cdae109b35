/*
** ch_topless.cpp: endless lists.
**
** A list with no useful end (characters by frequency or code point, English
** headwords, words by pinyin, numbers) is never built whole. Its document
** holds one to three chunks of consecutive items, described by the usage's
** ToplessThing (ch_topless.h): the chunks tile the text from its first byte
** and each remembers the key it was built from, so that any chunk can be
** rebuilt. Chunks are added at the end (UUAppend, called by the document
** reader whenever it passes the end), at the top (UUToplessUp), merged when
** there would be four, and dropped again by UUToplessEconomize from the
** 250 ms timer once some list has grown to three. A jump (scrollbar thumb,
** top, bottom) restarts the table with one chunk. Each list's usage record
** gives the builder of its chunks and its scrollbar position; a list
** that is not endless (words with a character, long character lists)
** gives how it grows when the reader reaches its end.
**
** A list whose chunk meets a dictionary that another program is changing
** (an open refused: the file is in use) pauses instead of failing: it is
** put back as it was, says nothing in a box (the pane says the dictionary
** is in use), waits for that program (ch_dictwait) and keeps what was asked
** of it, and everything asked of it meanwhile, in order (ch_usage's
** UUPausedAction). When the change is over, UUListsTakeUpAgain makes the
** requests in that order: an append reads on, a jump, a chunk put above,
** a rebuild, a key or the scrollbar's rows are made as they were asked.
*/
#include "mirvak_bytes.h"
#include "dict/ch_topless.h"

#include "base/ch_err.h"
#include "base/ch_tree.h"
#include "dict/ch_dictwait.h"
#include "dict/ch_inslook.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <vector>

static MVBool gigantic;       /* some list reached three chunks: trim at the next tick */
static MVBool appendRunning;  /* UUAppend's re-entry guard */
static void (*appendObserver)(Wenjian *w);

static const MVListOps noListOps;

void UUSetAppendObserverForTests(void (*fn)(Wenjian *w)) { appendObserver = fn; }

/* The list operations of w's usage, never null. */
static const MVListOps *
listOpsOf(Wenjian *w)
{
  const MVListOps *ops = UURecord(UUNumber(w))->listOps;
  return ops ? ops : &noListOps;
}

ToplessThing *
UUToplessThing(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  return u != nullptr && u->topless ? (ToplessThing *)u->thing : nullptr;
}

MVBool UUToplessIsGigantic(void) { return gigantic; }

int
UUToplessChunkCount(Wenjian *w)
{
  ToplessThing *tt = UUToplessThing(w);
  return tt ? tt->count : 0;
}

WjPos
UUToplessChunkSize(Wenjian *w, int i)
{
  ToplessThing *tt = UUToplessThing(w);
  return tt && i >= 0 && i < tt->count ? tt->chunk[i].size : 0;
}

static void
SetChunk(ToplessChunkInfo *c, WjPos size, MVTreeKeyLen keyLen, const unsigned char *key)
{
  c->size = size;
  c->keyLen = keyLen;
  if (keyLen) memmove(c->key, key, keyLen);
  c->item = 0;
  c->afterItem = 0;
  c->endKnown = 0;
}

/* A chunk built from the usage's key and its entry. */
static void
SetChunkFromKey(ToplessThing *tt, ToplessChunkInfo *c, WjPos size, UUsage *u)
{
  SetChunk(c, size, u->keyLen, u->key);
  c->item = tt->keyItem;
  c->afterItem = tt->keyAfterItem;
}

/* The usage's key and its entry become chunk c's. */
static void
UseChunkKey(ToplessThing *tt, UUsage *u, const ToplessChunkInfo *c)
{
  u->keyLen = c->keyLen;
  memmove(u->key, c->key, u->keyLen);
  tt->keyItem = c->item;
  tt->keyAfterItem = c->afterItem;
}

void
UUToplessSetKeyItem(Wenjian *w, MirvakItem item, MVBool after)
{
  ToplessThing *tt = UUToplessThing(w);
  if (tt == nullptr) return;
  tt->keyItem = item;
  tt->keyAfterItem = after;
}

MirvakItem
UUToplessKeyItem(Wenjian *w, MVBool *after)
{
  ToplessThing *tt = UUToplessThing(w);
  if (after) *after = tt ? tt->keyAfterItem : 0;
  return tt ? tt->keyItem : 0;
}

/* Records on chunk c the end key its builder has just left. */
static void
RememberEnd(ToplessThing *tt, ToplessChunkInfo *c)
{
  c->endKnown = 1;
  c->endKeyLen = tt->endChunk.keyLen;
  memmove(c->endKey, tt->endChunk.key, c->endKeyLen);
  c->endItem = tt->endChunk.endItem;
}

void
ToplessRestartOneChunk(Wenjian *w)
{
  ToplessThing *tt = UUToplessThing(w);
  UUsage *u = UUOfWenjian(w);
  if (tt == nullptr) return;
  tt->count = 1;
  SetChunkFromKey(tt, &tt->chunk[0], WjNBytes(w), u);
  RememberEnd(tt, &tt->chunk[0]);
}

void
UUToplessSetEndKey(Wenjian *w, MVTreeKeyLen keyLen, const unsigned char *key, MirvakItem item)
{
  ToplessThing *tt = UUToplessThing(w);
  if (tt == nullptr || keyLen > UU_KEY_MAX) return;
  SetChunk(&tt->endChunk, 0, keyLen, key);
  tt->endChunk.endItem = item;
}



/* The first item and the count of the next chunk of a numbered endless list
** (numbers lowest..last, the usage's 4-byte big-endian key the first number
** of the chunk last built): before it for TOPLESS_INSERT, after it when the
** document holds text, at it into an empty document; without a key, the
** top, the bottom or the relative position pos, the document wiped.
** MV_NOT_OK (the usage marked full at the end) when no chunk can follow. */
MVStatus
UUToplessChunkStart(Wenjian *w, int whither, double pos, u32 lowest, u32 last, u32 chunk, u32 *start, u32 *count)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  *count = chunk;
  if (u->keyLen == 4) {
    u32 stored = GetU32BE(u->key);
    if (whither == TOPLESS_INSERT) {
      if (stored <= lowest) return MV_NOT_OK;
      *start = stored < lowest + chunk ? lowest : stored - chunk;
      *count = stored - *start;
    } else if (WjNBytes(w) != 0) {
      if (stored > last - chunk) {
        u->full = 1;
        return MV_NOT_OK;
      }
      *start = stored + chunk;
    } else {
      *start = stored > last ? last : stored;
    }
    return MV_OK;
  }
  if (whither == TOPLESS_TOP)
    *start = lowest;
  else if (whither == TOPLESS_BOTTOM)
    *start = last - chunk + 1;
  else
    *start = (u32)(lowest + (pos < 0 ? 0 : pos > 1 ? 1 : pos) * (last - lowest));
  WjWipe(w);
  u->full = 0;
  return MV_OK;
}

MVStatus
AppendOrInsertToplessChunk(Wenjian *w, int whither, double pos, const char *newArg, int when)
{
  const MVListOps *ops = listOpsOf(w);
  return ops->appendChunk ? ops->appendChunk(w, whither, pos, newArg, when) : MV_NOT_OK;
}

/* Chunks i and i + 1 become one. */
static void
MergeChunks(ToplessThing *tt, int i)
{
  tt->chunk[i].size += tt->chunk[i + 1].size;
  tt->chunk[i].endKnown = tt->chunk[i + 1].endKnown; /* the end after both */
  tt->chunk[i].endKeyLen = tt->chunk[i + 1].endKeyLen;
  memmove(tt->chunk[i].endKey, tt->chunk[i + 1].endKey, tt->chunk[i].endKeyLen);
  tt->chunk[i].endItem = tt->chunk[i + 1].endItem;
  for (int k = i + 1; k + 1 < tt->count; k++) tt->chunk[k] = tt->chunk[k + 1];
  tt->count--;
  gigantic = 1;
}

/* What an append may change of a list besides appending: the usage's place
** in the index and the endless list's chunk table. */
typedef struct ListState {
  WjPos nBytes;
  MVTreeKeyLen keyLen, keyMatchLen;
  unsigned char key[UU_KEY_MAX];
  int64_t fpos;
  MirDbLocation *dbLoc;
  MVBool topless;
  ToplessThing tt;
} ListState;

static void
SaveListState(Wenjian *w, ListState *s)
{
  UUsage *u = WjUse(w);
  ToplessThing *tt = UUToplessThing(w);
  s->nBytes = WjNBytes(w);
  s->keyLen = u->keyLen;
  s->keyMatchLen = u->keyMatchLen;
  memcpy(s->key, u->key, u->keyLen);
  s->fpos = u->fpos;
  s->dbLoc = u->dbLoc;
  s->topless = tt != nullptr;
  if (tt != nullptr) s->tt = *tt;
}

/* Puts the list back as SaveListState found it, text included: a builder
** that failed may have moved its place on, or written part of a chunk. */
static void
RestoreListState(Wenjian *w, const ListState *s)
{
  UUsage *u = WjUse(w);
  ToplessThing *tt = UUToplessThing(w);
  if (WjNBytes(w) > s->nBytes) {
    WjPos keep = WjGetPos(w);
    WjSetPos(w, s->nBytes);
    WjDelete(w, WjNBytes(w) - s->nBytes);
    WjSetPos(w, keep < s->nBytes ? keep : s->nBytes);
  }
  u->keyLen = s->keyLen;
  u->keyMatchLen = s->keyMatchLen;
  memcpy(u->key, s->key, s->keyLen);
  u->fpos = s->fpos;
  u->dbLoc = s->dbLoc;
  u->full = 0;
  if (tt != nullptr && s->topless) *tt = s->tt;
}

/* ---- Pausing for a dictionary in use ------------------------------------------------- */

/* A list as it stood before a change that may pause it: its place (the
** ListState), its text and its view. */
typedef struct ListSnapshot {
  ListState state;
  Wenjian *text; /* a copy of the document's text; null when none could be made */
  WjPos start, end, top;
} ListSnapshot;

static void
TakeSnapshot(Wenjian *w, ListSnapshot *s)
{
  SaveListState(w, &s->state);
  WjGetHighlightRange(w, &s->start, &s->end);
  s->top = LAGet(w, 0);
  s->text = WjTemp();
  if (s->text != nullptr && WjCopyAll(s->text, w) != MV_OK) WjFreeAndNullify(&s->text);
}

/* Puts w back as the snapshot found it. */
static void
PutBack(Wenjian *w, ListSnapshot *s)
{
  /* the text is put back whole, without reading on at its end (the setting
  ** asked first: setting it answers with the value set) */
  MVBool inhibited = UUAppendingIsInhibited(MV_ASK);
  UUAppendingIsInhibited(MV_SET_TRUE);
  if (s->text != nullptr) {
    WjWipe(w);
    WjCopyAll(w, s->text);
  }
  s->state.nBytes = WjNBytes(w);
  RestoreListState(w, &s->state);
  WjPos n = WjNBytes(w);
  WjSetHighlightRange(w, s->start < n ? s->start : n, s->end < n ? s->end : n);
  if (s->top != LA_NONE) LAGoRow(w, s->top < n ? s->top : n, 0);
  UUAppendingIsInhibited(inhibited ? MV_SET_TRUE : MV_SET_FALSE);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  InvalidateVindo(w);
}

static void
DropSnapshot(ListSnapshot *s)
{
  if (s->text != nullptr) WjFreeAndNullify(&s->text);
}

/* w, left as it was, met a file another program holds: it waits for that
** program, quietly (the pane looks again and says the dictionary is in
** use), with again (null: only to read on). MV_ERR_FLCKD; MV_NOT_OK when
** the file is none that can be waited for, which is then said as any file
** in use is. */
static MVStatus
PauseList(Wenjian *w, const UUPausedAction *again)
{
  const char *path = MirvakTreeLastInUsePath();
  if (!DictWaitForWriterQuietly(path)) {
    MirvakTreeSayInUse(path);
    return MV_NOT_OK;
  }
  UUPauseList(w, again);
  InstantLookupLookAgain();
  return MV_ERR_FLCKD;
}

MVStatus
UUListChangeOrPause(Wenjian *w, MVStatus (*change)(Wenjian *w, void *data), void *data, const UUPausedAction *again)
{
  /* a list that waits already keeps the change after what it keeps, to be
  ** made in its turn */
  if (UUListWaits(w)) return UUPauseList(w, again) == MV_OK ? MV_ERR_FLCKD : MV_NOT_OK;
  ListSnapshot snap;
  TakeSnapshot(w, &snap);
  DictInUseWatch iw;
  DictInUseWatchBegin(&iw);
  MVStatus st = change(w, data);
  if (DictInUseWatchEnd(&iw)) {
    /* a chunk of it could not be read: the whole change waits */
    PutBack(w, &snap);
    st = PauseList(w, again);
  } else if (st == MV_OK) {
    UUListGoesOn(w); /* what it waited with before is overtaken */
  }
  DropSnapshot(&snap);
  return st;
}

MVStatus
UUAppend(Wenjian *w)
{
  if (w == nullptr || WjUse(w) == nullptr) return MV_ERR_PARAM;
  UUsage *u = WjUse(w);
  if (!MV_CHECK_READY(u, "ch_uses")) return MV_ERR_BOGUS_STRUCT;
  if (UUAppendingIsInhibited(MV_ASK) || u->full || u->waits) return MV_NOT_OK;
  if (appendRunning) {
    char msg[200];
    snprintf(msg, sizeof msg, "UUAppend; num=%d, title=%s", (int)u->num, WjTitle(w));
    SorryDatabaseFileError(msg);
    return MV_NOT_OK;
  }
  appendRunning = 1;
  MVStatus st;
  ToplessThing *tt = UUToplessThing(w);
  ListState before;
  SaveListState(w, &before);
  DictInUseWatch iw;
  DictInUseWatchBegin(&iw);
  if (tt != nullptr) {
    if (tt->count >= TOPLESS_MAX_CHUNKS) MergeChunks(tt, 0);
    /* the end key's entry is the endChunk's end item (UUToplessSetEndKey) */
    u->keyLen = tt->endChunk.keyLen;
    memmove(u->key, tt->endChunk.key, u->keyLen);
    tt->keyItem = tt->endChunk.endItem;
    tt->keyAfterItem = 1;
    WjPos before = WjNBytes(w);
    st = AppendOrInsertToplessChunk(w, TOPLESS_APPEND, 0, nullptr, NOT_DRAGGING_THUMB);
    if (st == MV_OK) {
      SetChunkFromKey(tt, &tt->chunk[tt->count], WjNBytes(w) - before, u);
      RememberEnd(tt, &tt->chunk[tt->count++]);
      if (tt->count >= TOPLESS_MAX_CHUNKS) gigantic = 1;
    }
  } else {
    const MVListOps *ops = listOpsOf(w);
    st = ops->grow ? ops->grow(w) : MV_NOT_OK;
  }
  if (appendObserver) appendObserver(w);
  MVBool inUse = DictInUseWatchEnd(&iw);
  if (st != MV_OK && inUse) {
    /* another program is changing a dictionary the list reads: no end of the
    ** list, only a pause. The list is left as it was, so that it takes up
    ** where it stopped once the change is over (UUListsTakeUpAgain). */
    RestoreListState(w, &before);
    if (PauseList(w, nullptr) != MV_ERR_FLCKD) u->full = 1;
  } else if (st != MV_OK) {
    u->full = 1;
  }
  appendRunning = 0;
  return st;
}

void
UUListsTakeUpAgain(void)
{
  std::vector<Vindo *> waiting;
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
    if (UUListWaits(VVWenjian(v))) waiting.push_back(v);
  for (Vindo *v : waiting) {
    if (!VVExists(v)) continue;
    /* what was asked of the list is done again (it may pause again); one
    ** that only waited reads on when its window is read again */
    UUTakeUpPausedList(VVWenjian(v));
    if (VVExists(v)) InvalidateVindo(VVWenjian(v));
  }
}

/* The chunk before the list's first, put above it (UUToplessUp). */
static MVStatus
GrowUp(Wenjian *w, void *addedP)
{
  ToplessThing *tt = UUToplessThing(w);
  if (tt == nullptr || tt->count == 0) return MV_NOT_OK;
  UUsage *u = WjUse(w);
  if (tt->count >= TOPLESS_MAX_CHUNKS) MergeChunks(tt, 1);
  UseChunkKey(tt, u, &tt->chunk[0]);
  Wenjian *tmp = WjTemp();
  if (tmp == nullptr) return MV_ERR_MEM_FULL;
  WjSetUse(tmp, u);
  WjSetTitle(tmp, WjTitle(w));
  MVStatus st = AppendOrInsertToplessChunk(tmp, TOPLESS_INSERT, 0, nullptr, NOT_DRAGGING_THUMB);
  WjSetUse(tmp, nullptr);
  if (st != MV_OK) {
    WjFree(tmp);
    return MV_NOT_OK;
  }
  WjMakeSureEndsInNewline(tmp);
  WjPos added = WjNBytes(tmp);
  WjPos p0, p1;
  WjGetHighlightRange(w, &p0, &p1);
  if (WjConcatenate(tmp, w) != MV_OK) {
    WjFree(tmp);
    return MV_NOT_OK;
  }
  for (int k = tt->count; k > 0; k--) tt->chunk[k] = tt->chunk[k - 1];
  tt->count++;
  SetChunkFromKey(tt, &tt->chunk[0], added, u);
  WjSetHighlightRange(w, p0 + added, p1 + added);
  LASet(w, 0, added);
  LAUp(w);
  if (addedP) *(size_t *)addedP = (size_t)added;
  return MV_OK;
}

static void
GrowUpAgain(Wenjian *w, const UUPausedAction *)
{
  UUToplessUp(w, nullptr);
}

MVStatus
UUToplessUp(Wenjian *w, size_t *addedP)
{
  if (UUToplessThing(w) == nullptr) return MV_NOT_OK;
  UUPausedAction again = {};
  again.run = GrowUpAgain;
  return UUListChangeOrPause(w, GrowUp, addedP, &again);
}

/* Where a list is moved to (UUToplessMoveThither). */
typedef struct Destination {
  int whither;
  double pos;
  const char *newArg;
  int when;
} Destination;

static MVStatus
MoveThither(Wenjian *w, void *data)
{
  const Destination *d = (const Destination *)data;
  int whither = d->whither, when = d->when;
  double pos = d->pos;
  const char *newArg = d->newArg;
  UUsage *u = UUOfWenjian(w);
  u->full = 0;
  u->keyLen = 0;
  UUToplessSetKeyItem(w, 0, 0);
  MVStatus st = AppendOrInsertToplessChunk(w, whither, pos, newArg, when);
  MVBool fellBack = 0;
  if (st != MV_OK) {
    if (whither != TOPLESS_MOVE) return st;
    u->keyLen = 0;
    st = AppendOrInsertToplessChunk(w, TOPLESS_BOTTOM, 1, nullptr, when);
    if (st != MV_OK) return st;
    fellBack = 1;
  }
  ToplessRestartOneChunk(w);
  if (whither == TOPLESS_MOVE || whither == TOPLESS_BOTTOM) {
    Vindo *v = WjVindo(w);
    MVRow rows = v ? VVCountRows(v) : 0;
    if (fellBack || whither == TOPLESS_BOTTOM) {
      /* the rows known were those of the text replaced; laid out afresh, the
      ** window fills with the rows before the end */
      MVRow want = rows >= 2 ? rows - 2 : 0;
      LAFlushTop(w);
      LAGoRow(w, WjNBytes(w), want);
      for (MVRow r; (r = LARow(w, WjNBytes(w), rows)) >= 0 && r < want && LAUp(w) == MV_OK;) {
      }
    }
    InvalidateVindo(w);
  }
  return MV_OK;
}

static void
MoveThitherAgain(Wenjian *w, const UUPausedAction *a)
{
  UUToplessMoveThither(w, a->whither, a->pos, a->text[0] ? a->text : nullptr, a->when);
}

MVStatus
UUToplessMoveThither(Wenjian *w, int whither, double pos, const char *newArg, int when)
{
  if (UUToplessThing(w) == nullptr) return MV_NOT_OK;
  Destination d = {whither, pos, newArg, when};
  UUPausedAction again = {};
  again.run = MoveThitherAgain;
  again.joins = UU_ASK_REPLACES; /* the list is rebuilt wherever it stood */
  again.whither = whither;
  again.pos = pos;
  again.when = when;
  /* a text too long to keep (none that is typed) is gone to from the top */
  if (newArg != nullptr && strlen(newArg) < sizeof again.text) snprintf(again.text, sizeof again.text, "%s", newArg);
  else if (newArg != nullptr) again.whither = TOPLESS_TOP;
  return UUListChangeOrPause(w, MoveThither, &d, &again);
}

/* Typing letters or digits into an endless list moves it to the typed text:
** the list's builder reads it as its own kind of argument (a word or English
** headword for the alphabetical lists, a number or a code point for the
** others), and a text past the end shows the list's last chunk. */
MVStatus
UUToplessMoveToString(Wenjian *w, const char *s)
{
  if (s == nullptr || s[0] == 0) return MV_NOT_OK;
  return UUToplessMoveThither(w, TOPLESS_MOVE, 0, s, NOT_DRAGGING_THUMB);
}

/* Drops the chunks of one list that lie outside its view and selection. */
static void
EconomizeOne(Vindo *v)
{
  Wenjian *w = VVWenjian(v);
  ToplessThing *tt = UUToplessThing(w);
  if (tt == nullptr || tt->count < 2) return;
  WjPos start, end;
  WjGetHighlightRange(w, &start, &end);
  WjPos a = LAGet(w, 0);
  WjPos b = LAGet(w, VVCountRows(v));
  if (b == LA_NONE) b = WjNBytes(w);
  WjPos lastBegin = 0;
  for (int i = 0; i + 1 < tt->count; i++) lastBegin += tt->chunk[i].size;
  /* The dropped last chunk must come back whole at the next append: the end
  ** key becomes the one its predecessor's builder left (builders advance
  ** from the end key, so the dropped chunk's own key would skip it). A
  ** predecessor without a known end key (one put before the top) keeps the
  ** last chunk. */
  ToplessChunkInfo *prev = &tt->chunk[tt->count - 2];
  if (end < lastBegin && b < lastBegin && prev->endKnown) {
    ToplessChunkInfo *last = &tt->chunk[tt->count - 1];
    WjPos keep = WjGetPos(w);
    WjSetPos(w, lastBegin);
    WjDelete(w, last->size);
    WjSetPos(w, keep < lastBegin ? keep : lastBegin);
    SetChunk(&tt->endChunk, 0, prev->endKeyLen, prev->endKey);
    tt->endChunk.endItem = prev->endItem;
    tt->count--;
    WjUse(w)->full = 0; /* the dropped end can be built again */
  }
  WjPos size0 = tt->chunk[0].size;
  if (tt->count >= 2 && size0 < start && size0 < a) {
    WjPos keep = WjGetPos(w);
    WjSetPos(w, 0);
    WjDelete(w, size0);
    WjSetPos(w, keep > size0 ? keep - size0 : 0);
    WjSetHighlightRange(w, start - size0, end - size0);
    /* the window keeps its top row, now size0 bytes nearer the start. The
    ** rows held above it still name places of the text as it was, and the
    ** top row is laid out anew from the one above it: the rows are found
    ** again from the top row's text line */
    LAGoRow(w, a - size0, 0);
    for (int k = 0; k + 1 < tt->count; k++) tt->chunk[k] = tt->chunk[k + 1];
    tt->count--;
  }
}

void
UUToplessEconomize(void)
{
  if (!gigantic) return;
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v)) EconomizeOne(v);
  gigantic = 0;
}

void
UUToplessSearchMemorize(Wenjian *w, ToplessSearchRecord *r)
{
  ToplessThing *tt = UUToplessThing(w);
  if (tt == nullptr || r == nullptr) return;
  WjGetHighlightRange(w, &r->start, &r->end);
  r->topRowPos = LAGet(w, 0);
  r->keyLen = tt->chunk[0].keyLen;
  memmove(r->key, tt->chunk[0].key, r->keyLen);
  r->item = tt->chunk[0].item;
  r->afterItem = tt->chunk[0].afterItem;
}

void
UUToplessSearchEconomize(Wenjian *w)
{
  ToplessThing *tt = UUToplessThing(w);
  if (tt == nullptr || tt->count < 2) return;
  WjPos drop = 0;
  for (int i = 0; i + 1 < tt->count; i++) drop += tt->chunk[i].size;
  WjPos keep = WjGetPos(w);
  WjSetPos(w, 0);
  WjDelete(w, drop);
  WjSetPos(w, keep > drop ? keep - drop : 0);
  tt->chunk[0] = tt->chunk[tt->count - 1];
  tt->count = 1;
}

/* Appends until the document reaches pos or appending fails. */
static void
AppendUntil(Wenjian *w, WjPos pos)
{
  while (WjNBytes(w) < pos && UUAppend(w) == MV_OK) {
  }
}

void
UUToplessSearchRestore(Wenjian *w, ToplessSearchRecord *r)
{
  ToplessThing *tt = UUToplessThing(w);
  UUsage *u = UUOfWenjian(w);
  if (tt == nullptr || r == nullptr) return;
  WjWipe(w);
  u->full = 0;
  u->keyLen = r->keyLen;
  memmove(u->key, r->key, r->keyLen);
  tt->keyItem = r->item;
  tt->keyAfterItem = r->afterItem;
  AppendOrInsertToplessChunk(w, TOPLESS_RESTORE, 0, nullptr, NOT_DRAGGING_THUMB);
  ToplessRestartOneChunk(w);
  AppendUntil(w, r->end > r->topRowPos ? r->end : r->topRowPos);
  WjPos n = WjNBytes(w);
  WjSetHighlightRange(w, r->start < n ? r->start : n, r->end < n ? r->end : n);
  LAGoRow(w, r->topRowPos < n ? r->topRowPos : n, 0);
}
