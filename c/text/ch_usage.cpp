/*
** ch_usage.cpp: the register of usage tables and of the hooks features add
** for documents and keys (ch_usage.h). Tables are registered at start-up by
** the features' own initialisers; the registers only hold pointers.
*/
#include "text/ch_usage.h"

#include <vector>

static const MVUsageOps emptyOps = {};
static const MVUsageOps *opsOf[UU_TABLE_MAX];
static std::vector<UUKeyHookFn> keyHooks;
static std::vector<const MVWindowHooks *> windowHooks;

void
UUSetOps(UUsageNum u, const MVUsageOps *ops)
{
  if (u < 0 || u >= UU_TABLE_MAX) return;
  opsOf[u] = ops;
}

const MVUsageOps *
UUOps(UUsageNum u)
{
  if (u < 0 || u >= UU_TABLE_MAX || opsOf[u] == nullptr) return &emptyOps;
  return opsOf[u];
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
