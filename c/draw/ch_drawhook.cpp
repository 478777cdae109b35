/*
** ch_drawhook.cpp: the drawing area's tables of calls upward (see
** ch_drawhook.h). Each starts empty (constant-initialised, so a static
** initialiser of another file may fill it in any order); start-up stops,
** naming the member, when one is still null.
*/
#include "draw/ch_drawhook.h"

#include "base/ch_hook.h"

/* All null until the application plugs them in. */
static MVStrokeHooks strokes;
static MVRenderHooks render;
static MVFontTakenFn fontTaken;
static MVOwnerWindowFn ownerWindow;

void DrawSetStrokeHooks(const MVStrokeHooks *hooks) { strokes = hooks != nullptr ? *hooks : MVStrokeHooks{}; }
void DrawSetRenderHooks(const MVRenderHooks *hooks) { render = hooks != nullptr ? *hooks : MVRenderHooks{}; }
void DrawSetFontTaken(MVFontTakenFn fn) { fontTaken = fn; }
void DrawSetOwnerWindow(MVOwnerWindowFn fn) { ownerWindow = fn; }

const char *
DrawFirstUnplugged(void)
{
  static const MVStrokeHooks noStrokes = {};
  static const MVRenderHooks noRender = {};
  HOOK_NEEDS("DrawSetStrokeHooks", strokes, noStrokes, loadStore, exists, newEmpty, newFromZinVar, free, fromXml,
             strokeCount, strokeMiaomiao, strokeZinVar, diagramWidth, drawDiagram);
  HOOK_NEEDS("DrawSetRenderHooks", render, noRender, codesRevealed, stacksShown, shownIn,
             invalidateClocks, invalidatingClocksOnly, pressButton);
  if (fontTaken == nullptr) return "DrawSetFontTaken";
  if (ownerWindow == nullptr) return "DrawSetOwnerWindow";
  return nullptr;
}

const MVStrokeHooks *DrawStrokes(void) { return &strokes; }
const MVRenderHooks *DrawRender(void) { return &render; }

void
DrawFontTaken(const char *path, MVBool hanzi)
{
  fontTaken(path, hanzi);
}

PlatWindow *DrawOwnerWindow(void) { return ownerWindow(); }
