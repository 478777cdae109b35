/*
** ch_zdlhook.cpp: the hooks of the character descriptions (ch_zdlhook.h).
*/
#include "zdl/ch_zdlhook.h"

static const MVZdlHooks unplugged = {};
static const MVZdlHooks *hooks = &unplugged;

void ZdlSetHooks(const MVZdlHooks *h) { hooks = h ? h : &unplugged; }
const MVZdlHooks *ZdlHooks(void) { return hooks; }
