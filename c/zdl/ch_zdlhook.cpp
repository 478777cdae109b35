/*
** ch_zdlhook.cpp: the hooks of the character descriptions (ch_zdlhook.h).
*/
#include "zdl/ch_zdlhook.h"
#include "base/ch_hook.h"

static const MVZdlHooks unplugged = {};
static const MVZdlHooks *hooks = &unplugged;

void ZdlSetHooks(const MVZdlHooks *h) { hooks = h ? h : &unplugged; }

const char *
ZdlFirstUnplugged(void)
{
  HOOK_NEEDS("ZdlSetHooks", *hooks, unplugged, radicalStrokes, strokeCountCharacters, chooseFromList, closeBar);
  return nullptr;
}
const MVZdlHooks *ZdlHooks(void) { return hooks; }
