/*
** ch_usage.cpp: the usage record of each document and the command record
** that builds it, and the register of usage records and of the hooks
** features add for documents and keys (ch_usage.h). Records are registered
** by the features that own them; the registers only hold pointers, and a
** number taken twice is kept as a fault that start-up reports. A usage's
** object is freed by its record's table (FreeThing). The questions that
** need only the record and the document (endless or not, the file shown,
** the scrollbar's place) are answered here; what needs the dispatcher or
** the endless-list code goes through the one table their area registers
** (UUSetDispatcher).
*/
#include "text/ch_usage.h"

#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_sys.h"
#include "text/ch_above.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <vector>

static const MVUsageOps emptyOps = {};
static const MVUsageRecord emptyRecord = {};
/* Plain arrays, so that they are set before any record registered when the
** program is loaded. */
static const MVUsageRecord *records[UU_TABLE_MAX];
static const MVUsageRecord *clashFirst[UU_TABLE_MAX], *clashSecond[UU_TABLE_MAX];
static std::vector<UUKeyHookFn> keyHooks;
static std::vector<const MVWindowHooks *> windowHooks;
/* The requests a waiting list keeps (UUPauseList). */
struct UUPausedQueue {
  std::vector<UUPausedAction> asks; /* oldest first */
};

MVStatus
UURegisterUsage(const MVUsageRecord *r)
{
  if (r == nullptr || r->num < 0 || r->num >= UU_TABLE_MAX || r->name == nullptr) return MV_ERR_PARAM;
  const MVUsageRecord *had = records[r->num];
  if (had == r) return MV_OK;
  if (had != nullptr) {
    if (clashFirst[r->num] == nullptr) {
      clashFirst[r->num] = had;
      clashSecond[r->num] = r;
    }
    return MV_ERR_DUPLICATE;
  }
  records[r->num] = r;
  return MV_OK;
}

bool
UURegisterUsageAtLoad(const MVUsageRecord *r)
{
  UURegisterUsage(r);
  return true;
}

const MVUsageRecord *
UURecord(UUsageNum u)
{
  if (u < 0 || u >= UU_TABLE_MAX || records[u] == nullptr) return &emptyRecord;
  return records[u];
}

const MVUsageRecord *
UURecordOfCommand(const char *name)
{
  if (name == nullptr) return nullptr;
  for (const MVUsageRecord *r : records)
    if (r != nullptr && r->command != nullptr && MirvakStrICmp(r->command, name) == 0) return r;
  return nullptr;
}

const MVUsageRecord *
UURecordOfFormat(int ff)
{
  if (ff == 0) return nullptr;
  for (const MVUsageRecord *r : records)
    if (r != nullptr && r->opensFormat == ff) return r;
  return nullptr;
}

const MVUsageRecord *
UURecordAt(int i)
{
  if (i < 0) return nullptr;
  for (const MVUsageRecord *r : records)
    if (r != nullptr && i-- == 0) return r;
  return nullptr;
}

/* What the record's flags ask for that its tables lack, or null. */
static const char *
MissingOperation(const MVUsageRecord *r)
{
  if (r->actsInPlace && (r->commandOps == nullptr || r->commandOps->inPlace == nullptr))
    return "acts in place without an in-place operation";
  if (r->topless && (r->listOps == nullptr || r->listOps->appendChunk == nullptr))
    return "is an endless list without a chunk builder";
  if (r->menu != UU_MENU_NONE && (r->menu >= UU_MENU_COUNT || r->menuText == nullptr))
    return "has a menu row without a menu or a text";
  if (r->menu != UU_MENU_NONE && !r->actsInPlace && r->build == nullptr)
    return "has a menu row but neither builds nor acts in place";
  return nullptr;
}

const char *
UUFirstRegistrationFault(void)
{
  static char msg[200];
  for (UUsageNum u = 0; u < UU_TABLE_MAX; u++)
    if (clashFirst[u] != nullptr) {
      snprintf(msg, sizeof msg, "usage %d registered twice: %s and %s", (int)u, clashFirst[u]->name,
               clashSecond[u]->name);
      return msg;
    }
  for (UUsageNum u = 0; u < UU_TABLE_MAX; u++) {
    const char *missing = records[u] ? MissingOperation(records[u]) : nullptr;
    if (missing != nullptr) {
      snprintf(msg, sizeof msg, "usage %d (%s) %s", (int)u, records[u]->name, missing);
      return msg;
    }
  }
  return nullptr;
}

void
UUForgetUsageForTests(UUsageNum u)
{
  if (u < 0 || u >= UU_TABLE_MAX) return;
  records[u] = clashFirst[u] = clashSecond[u] = nullptr;
}

const MVUsageOps *
UUOps(UUsageNum u)
{
  const MVUsageOps *ops = UURecord(u)->ops;
  return ops != nullptr ? ops : &emptyOps;
}

/* ---- Questions the record answers ------------------------------------------ */

MVBool UUIsBlank(Wenjian *w) { return UUNumber(w) == UU_BLANK; }

MVBool
UUMayCopy(Wenjian *w)
{
  MVBool (*mayCopy)(Wenjian *) = UUOps(UUNumber(w))->mayCopy;
  return mayCopy == nullptr || mayCopy(w);
}

MVBool
UUIsTopless(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  return u != nullptr && u->topless && u->thing != nullptr;
}

const char *
UUFileName(Wenjian *w)
{
  const MVCommandOps *ops = UURecord(UUNumber(w))->commandOps;
  return ops && ops->fileName ? ops->fileName(w) : nullptr;
}

double
ToplessScrollbarPosition(Wenjian *w)
{
  static MVBool stop;
  const MVListOps *ops = UURecord(UUNumber(w))->listOps;
  if (ops == nullptr || ops->scrollbarPosition == nullptr) return 0.5;
  double f = ops->scrollbarPosition(w);
  if (f < 0 || f > 1) {
    ReallySorryGenericWarning("Invalid scrollbar position", &stop);
    f = f < 0 ? 0 : 1;
  }
  return f;
}

/* ---- The dispatcher ------------------------------------------------------------ */

/* A copy, zero until the dispatcher's area registers it when it is loaded. */
static MVUsageDispatcher dispatcher;

void UUSetDispatcher(const MVUsageDispatcher *d) { dispatcher = d ? *d : MVUsageDispatcher{}; }

bool
UUSetDispatcherAtLoad(const MVUsageDispatcher *d)
{
  UUSetDispatcher(d);
  return true;
}

const MVUsageDispatcher *UUDispatcher(void) { return &dispatcher; }

const char *
UUDispatcherFirstUnplugged(void)
{
  static const MVUsageDispatcher none = {};
  HOOK_NEEDS("UUSetDispatcher", dispatcher, none, openWindow, replaceWindow, rebuild, moveThither, growUp,
             economize, searchMemorize, searchEconomize, searchRestore);
  return nullptr;
}

void
UUAddKeyHook(UUKeyHookFn fn)
{
  if (fn == nullptr) return;
  for (UUKeyHookFn f : keyHooks)
    if (f == fn) return;
  keyHooks.push_back(fn);
}

MVStatus
UURunKeyHooks(Wenjian *w, MVKey key)
{
  for (UUKeyHookFn f : keyHooks)
    if (f(w, key) == MV_OK) return MV_OK;
  return MV_NOT_OK;
}

void
UUAddWindowHooks(const MVWindowHooks *hooks)
{
  if (hooks == nullptr || hooks->owns == nullptr) return;
  for (const MVWindowHooks *h : windowHooks)
    if (h == hooks) return;
  windowHooks.push_back(hooks);
}

const MVWindowHooks *
UUWindowHooks(Wenjian *w)
{
  if (w == nullptr) return nullptr;
  for (const MVWindowHooks *h : windowHooks)
    if (h->owns(w)) return h;
  return nullptr;
}

/* ---- The usage record -------------------------------------------------------------------- */

static MVBool appendingInhibited, pinyinExpected;

UUsage *
UUNew(void)
{
  UUsage *u = (UUsage *)MirvakAlloc(sizeof *u);
  if (u == nullptr) {
    SorryNoMemory(3100);
    return nullptr;
  }
  u->fpos = -1;
  u->ready = MV_READY;
  return u;
}

/* Whether u is a live record; a damaged one is reported, null is not. */
static MVBool
Live(UUsage *u)
{
  if (u == nullptr) return 0;
  return MV_CHECK_READY(u, "ch_uses");
}

/* As Live, but null is reported too (the calls that must have a record). */
static MVBool
LiveStrict(UUsage *u)
{
  return MV_CHECK_READY(u, "ch_uses");
}

void
UUFree(UUsage *u)
{
  if (u == nullptr || !Live(u)) return;
  FreeThing(u);
  delete u->kept;
  u->ready = MV_FREED;
  MirvakFree(u);
}

UUsage *
UUOfWenjian(Wenjian *w)
{
  if (w == nullptr || w->ready != MV_READY) return nullptr;
  UUsage *u = WjUse(w);
  return Live(u) ? u : nullptr;
}

UUsageNum UUUNumber(UUsage *u) { return Live(u) ? u->num : UU_BLANK; }
UUsageNum UUNumber(Wenjian *w) { return UUUNumber(UUOfWenjian(w)); }

static void
SetNum(Wenjian *w, UUsage *u, UUsageNum n)
{
  u->num = n;
  WjHangIndent(w, UURecord(n)->hangs ? MV_SET_TRUE : MV_SET_FALSE);
}

void
UUChangeNum(Wenjian *w, UUsageNum n)
{
  UUsage *u = UUOfWenjian(w);
  if (u) SetNum(w, u, n);
}

int64_t UUFilePos(UUsage *u) { return Live(u) ? u->fpos : -1; }
void UUSetFilePos(UUsage *u, int64_t pos) { if (LiveStrict(u)) u->fpos = pos; }
unsigned char *UUKey(UUsage *u) { return Live(u) ? u->key : nullptr; }
MVTreeKeyLen UUKeyLength(UUsage *u) { return Live(u) ? u->keyLen : 0; }
void UUSetKeyLength(UUsage *u, MVTreeKeyLen len) { if (Live(u) && len <= UU_KEY_MAX) u->keyLen = len; }
MVTreeKeyLen UUKeyMatchLength(UUsage *u) { return Live(u) ? u->keyMatchLen : 0; }
void UUSetKeyMatchLength(UUsage *u, MVTreeKeyLen len) { if (Live(u) && len <= UU_KEY_MAX) u->keyMatchLen = len; }
MirDbLocation *UUUDbLoc(UUsage *u) { return Live(u) ? u->dbLoc : nullptr; }
MirDbLocation *UUDbLoc(Wenjian *w) { return UUUDbLoc(UUOfWenjian(w)); }
void UUSetDbLoc(UUsage *u, MirDbLocation *loc) { if (Live(u) && u->num != UU_FILE) u->dbLoc = loc; }
void *UUThing(UUsage *u) { return Live(u) ? u->thing : nullptr; }

void
FreeThing(UUsage *u)
{
  if (UUThing(u) == nullptr) return; /* none, or not a live record */
  const MVUsageOps *ops = UUOps(u->num);
  if (ops->freeThing != nullptr) ops->freeThing(u->thing);
  else MirvakFree(u->thing);
  u->thing = nullptr;
}

void
UUSetThing(UUsage *u, void *thing)
{
  if (!Live(u)) return;
  if (thing != nullptr && u->thing != nullptr) FreeThing(u);
  u->thing = thing;
}

MVBool UUFull(UUsage *u, MVBoolOp op) { return LiveStrict(u) ? GetSetOrToggle(&u->full, op) : 0; }
MVBool UUNewlyConstructed(UUsage *u, MVBoolOp op) { return LiveStrict(u) ? GetSetOrToggle(&u->newlyConstructed, op) : 0; }
void UUSetCmd(UUsage *u, MirvakCommand *c) { if (LiveStrict(u)) u->cmd = c; }
void UUSetVAncestor(UUsage *u, Vindo *v) { if (Live(u)) u->vAncestor = v; }

const char *
UUArg(UUsage *u, int n)
{
  if (!Live(u) || n < 1 || u->cmd == nullptr || n > u->cmd->argC) return nullptr;
  return u->cmd->argV[n - 1];
}

Vindo *
UUVAncestor(UUsage *u)
{
  if (!Live(u) || u->vAncestor == nullptr) return nullptr;
  return VVExists(u->vAncestor) ? u->vAncestor : nullptr;
}

MVBool UUAppendingIsInhibited(MVBoolOp op) { return GetSetOrToggle(&appendingInhibited, op); }

/* Keeps a at the end of u's requests, joined with the one kept just before
** it as a asks; MV_NOT_OK when the list keeps UU_PAUSED_MAX already. */
static MVStatus
Keep(UUsage *u, const UUPausedAction *a)
{
  if (a == nullptr || a->run == nullptr) return MV_OK;
  if (u->kept == nullptr) u->kept = new UUPausedQueue();
  std::vector<UUPausedAction> &asks = u->kept->asks;
  UUPausedAction *last = asks.empty() ? nullptr : &asks.back();
  if (last != nullptr && last->run == a->run && a->joins == UU_ASK_REPLACES) {
    *last = *a;
  } else if (last != nullptr && last->run == a->run && a->joins == UU_ASK_ADDS_ROWS &&
             (last->whither < 0) == (a->whither < 0)) {
    last->whither += a->whither;
  } else {
    if (asks.size() >= UU_PAUSED_MAX) return MV_NOT_OK;
    asks.push_back(*a);
    asks.back().text[sizeof asks.back().text - 1] = 0;
  }
  return MV_OK;
}

static void
Forget(UUsage *u)
{
  delete u->kept;
  u->kept = nullptr;
}

MVStatus
UUPauseListInstead(Wenjian *w, u32 from, const UUPausedAction *a)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  u->waits = 1;
  u->pauses++;
  if (u->kept != nullptr && from < u->kept->asks.size()) u->kept->asks.resize(from);
  return Keep(u, a);
}

MVStatus
UUPauseList(Wenjian *w, const UUPausedAction *a)
{
  return UUPauseListInstead(w, UU_PAUSED_MAX, a);
}

MVBool
UUListWaits(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  return u != nullptr && u->waits;
}

u32
UUListPauses(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  return u != nullptr ? u->pauses : 0;
}

u32
UUListKeptCount(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  return u != nullptr && u->kept != nullptr ? (u32)u->kept->asks.size() : 0;
}

MVBool
UUTakeUpPausedList(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || !u->waits) return 0;
  /* the requests run from a copy: each may pause the list again, and keep
  ** itself anew; the ones after it then join it, in their order, unmade */
  std::vector<UUPausedAction> asks;
  if (u->kept != nullptr) asks.swap(u->kept->asks);
  Forget(u);
  u->waits = 0;
  Vindo *v = WjVindo(w);
  for (const UUPausedAction &a : asks) {
    /* a request may have closed the list's window (a button pressed) */
    if (v != nullptr && (!VVExists(v) || VVWenjian(v) != w)) break;
    if ((u = UUOfWenjian(w)) == nullptr) break;
    if (u->waits) Keep(u, &a);
    else a.run(w, &a);
  }
  return 1;
}

void
UUListGoesOn(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return;
  u->waits = 0;
  Forget(u);
}
MVBool UUPinyinIsExpected(MVBoolOp op) { return GetSetOrToggle(&pinyinExpected, op); }

MirvakCommand *
InitializeMirvakCommand(MirvakCommand *c, UUsageNum n)
{
  if (c == nullptr) return nullptr;
  memset(c, 0, sizeof *c);
  c->useNumber = n;
  return c;
}

void
AddMirvakCommandArg(MirvakCommand *c, const char *arg)
{
  if (c == nullptr || c->argC >= MIRVAK_COMMAND_MAX_ARGS) return;
  c->argV[c->argC++] = arg;
}
