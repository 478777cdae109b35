/*
** ch_drawhook.h: the calls the drawing area makes to the areas above it.
**
** Drawing knows pixels, fonts and the markup, not documents, windows or
** features. Three of its services must still ask above: characters,
** enlarged characters and stroke diagrams are drawn from their stroke
** descriptions (`Miaomiao`) by the engine in zdl/; the markup renderer
** (ch_south) asks how a document is shown, runs its clocks and hands a
** pressed button on; the fonts tell which font file was taken, for the
** recent-fonts list, and ask which window owns the font chooser. Each goes through a table here, which the application
** fills when the program is loaded (app/ch_plug.cpp). Every member is
** needed: start-up stops, naming it, when one is left null, so none has a
** default. A document is only passed
** through (`Wenjian` is opaque here).
*/
#ifndef CH_DRAWHOOK_H
#define CH_DRAWHOOK_H

#include "mirvak.h"

#include <cstddef>

typedef struct PlatWindow PlatWindow; /* plat_loop.h */

/* The character-description engine. */
struct MVStrokeHooks {
  MVStatus (*loadStore)(void);
  MVBool (*exists)(ZiNum zin, VarSel var);
  Miaomiao *(*newEmpty)(void);
  Miaomiao *(*newFromZinVar)(ZiNum zin, VarSel var);
  void (*free)(Miaomiao *m);
  MVStatus (*fromXml)(const char *zdl, Miaomiao *m);
  size_t (*strokeCount)(Miaomiao *m);
  /* strokes into the box x, y, w, h of b (or of d) */
  MVStatus (*strokeMiaomiao)(Disco *d, Miaomiao *m, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h, Yanse color,
                             int32_t thickness, MVBool antialias);
  MVStatus (*strokeZinVar)(Disco *d, ZiNum zin, VarSel var, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h,
                           Yanse color, int32_t thickness, MVBool antialias);
  /* the stroke diagram of a <skdig> tag */
  MVXYi (*diagramWidth)(Disco *d, const char *tag, MVXYi maxWidth);
  void (*drawDiagram)(Disco *d, const char *tag, MVXY width);
};

/* Where a document is shown, for the colours of its active-field rows. */
typedef enum MVShownIn {
  SHOWN_NOWHERE, /* no sub-window shows it */
  SHOWN_BEHIND,  /* a sub-window that is not its main window's current one */
  SHOWN_CURRENT, /* the current sub-window of a main window not in front */
  SHOWN_FOCUSED, /* the current sub-window of the active main window, no dialog open */
} MVShownIn;

/* What the markup renderer asks of documents and windows. */
struct MVRenderHooks {
  MVBool (*codesRevealed)(Wenjian *w);
  MVBool (*stacksShown)(Wenjian *w);
  MVShownIn (*shownIn)(Wenjian *w);
  /* the clocks repainted, and whether the repaint under way is for them only */
  void (*invalidateClocks)(void);
  MVBool (*invalidatingClocksOnly)(void);
  /* a markup button pressed in w */
  MVStatus (*pressButton)(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle);
};

/* A font file taken for the hanzi or the pinyin, so the recent-fonts list
** can show it. */
typedef void (*MVFontTakenFn)(const char *path, MVBool hanzi);

/* The window that owns a dialog drawing opens (the font chooser): the
** current main window's. */
typedef PlatWindow *(*MVOwnerWindowFn)(void);

/* Each copies its table (null empties it). */
void DrawSetStrokeHooks(const MVStrokeHooks *hooks);
void DrawSetRenderHooks(const MVRenderHooks *hooks);
void DrawSetFontTaken(MVFontTakenFn fn);
void DrawSetOwnerWindow(MVOwnerWindowFn fn);
/* The first of the hooks above left unplugged ("Setter.member"), or null;
** start-up stops on one. */
const char *DrawFirstUnplugged(void);

/* The tables in use: never null; after start-up's check no member is null. */
const MVStrokeHooks *DrawStrokes(void);
const MVRenderHooks *DrawRender(void);
void DrawFontTaken(const char *path, MVBool hanzi);
PlatWindow *DrawOwnerWindow(void);

#endif /* CH_DRAWHOOK_H */
