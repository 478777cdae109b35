/*
** ch_drawhook.cpp: the drawing area's tables of calls upward (see
** ch_drawhook.h). Each starts as its defaults, which are constant, so it is
** ready before any static initialiser asks for it.
*/
#include "draw/ch_drawhook.h"

#include "base/ch_hook.h"

namespace {

MVStatus noStore(void) { return MV_ERR_IMP_INC; }
MVBool notStored(ZiNum, VarSel) { return 0; }
Miaomiao *noneEmpty(void) { return nullptr; }
Miaomiao *noneStored(ZiNum, VarSel) { return nullptr; }
void freeNothing(Miaomiao *) {}
MVStatus noXml(const char *, Miaomiao *) { return MV_NOT_OK; }
size_t noStrokes(Miaomiao *) { return 0; }
MVStatus
noStrokeMiaomiao(Disco *, Miaomiao *, MVBitmap *, MVXY, MVXY, MVXY, MVXY, Yanse, int32_t, MVBool)
{
  return MV_NOT_OK;
}
MVStatus
noStrokeZinVar(Disco *, ZiNum, VarSel, MVBitmap *, MVXY, MVXY, MVXY, MVXY, Yanse, int32_t, MVBool)
{
  return MV_NOT_OK;
}
MVXYi noDiagramWidth(Disco *, const char *, MVXYi) { return 0; }
void noDiagram(Disco *, const char *, MVXY) {}

MVBool noWenjianFlag(Wenjian *) { return 0; }
MVShownIn shownNowhere(Wenjian *) { return SHOWN_NOWHERE; }
MVBool yes(const char *) { return 1; }
MVBool no(void) { return 0; }
void nothing(void) {}
MVStatus noButton(MirvakEvent *, Wenjian *, const char *, MVRow, MVBool) { return MV_NOT_OK; }

constexpr MVStrokeHooks strokeDefaults = {
  noStore, notStored, noneEmpty, noneStored, freeNothing, noXml, noStrokes,
  noStrokeMiaomiao, noStrokeZinVar, noDiagramWidth, noDiagram,
};
constexpr MVRenderHooks renderDefaults = {
  noWenjianFlag, noWenjianFlag, shownNowhere, yes, nothing, no, noButton,
};

MVStrokeHooks strokes = strokeDefaults;
MVRenderHooks render = renderDefaults;
MVFontTakenFn fontTaken;
MVOwnerWindowFn ownerWindow;

} // namespace

void
DrawSetStrokeHooks(const MVStrokeHooks *hooks)
{
  const MVStrokeHooks &d = strokeDefaults;
  MVStrokeHooks t = hooks != nullptr ? *hooks : d;
  HookOrDefault(t.loadStore, d.loadStore);
  HookOrDefault(t.exists, d.exists);
  HookOrDefault(t.newEmpty, d.newEmpty);
  HookOrDefault(t.newFromZinVar, d.newFromZinVar);
  HookOrDefault(t.free, d.free);
  HookOrDefault(t.fromXml, d.fromXml);
  HookOrDefault(t.strokeCount, d.strokeCount);
  HookOrDefault(t.strokeMiaomiao, d.strokeMiaomiao);
  HookOrDefault(t.strokeZinVar, d.strokeZinVar);
  HookOrDefault(t.diagramWidth, d.diagramWidth);
  HookOrDefault(t.drawDiagram, d.drawDiagram);
  strokes = t;
}

void
DrawSetRenderHooks(const MVRenderHooks *hooks)
{
  const MVRenderHooks &d = renderDefaults;
  MVRenderHooks t = hooks != nullptr ? *hooks : d;
  HookOrDefault(t.codesRevealed, d.codesRevealed);
  HookOrDefault(t.stacksShown, d.stacksShown);
  HookOrDefault(t.shownIn, d.shownIn);
  HookOrDefault(t.confirm, d.confirm);
  HookOrDefault(t.invalidateClocks, d.invalidateClocks);
  HookOrDefault(t.invalidatingClocksOnly, d.invalidatingClocksOnly);
  HookOrDefault(t.pressButton, d.pressButton);
  render = t;
}

void DrawSetFontTaken(MVFontTakenFn fn) { fontTaken = fn; }
void DrawSetOwnerWindow(MVOwnerWindowFn fn) { ownerWindow = fn; }

const char *
DrawFirstUnplugged(void)
{
  HOOK_NEEDS("DrawSetStrokeHooks", strokes, strokeDefaults, loadStore, exists, newEmpty, newFromZinVar, free, fromXml,
             strokeCount, strokeMiaomiao, strokeZinVar, diagramWidth, drawDiagram);
  HOOK_NEEDS("DrawSetRenderHooks", render, renderDefaults, codesRevealed, stacksShown, shownIn, confirm,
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
  if (fontTaken != nullptr) fontTaken(path, hanzi);
}

PlatWindow *DrawOwnerWindow(void) { return ownerWindow != nullptr ? ownerWindow() : nullptr; }
