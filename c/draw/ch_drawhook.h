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
** fills when the program is loaded (app/ch_plug.cpp). The getters never give
** a null member: one left unset does the plainest safe thing, said beside
** it. Unset stroke hooks behave as a build without the description store,
** so the outline fonts draw every character. A document is only passed
** through (`Wenjian` is opaque here).
*/
#ifndef CH_DRAWHOOK_H
#define CH_DRAWHOOK_H

#include "mirvak.h"

#include <cstddef>

typedef struct PlatWindow PlatWindow; /* plat_loop.h */

/* The character-description engine. */
struct MVStrokeHooks {
  MVStatus (*loadStore)(void);                        /* unset: MV_ERR_IMP_INC, no store */
  MVBool (*exists)(ZiNum zin, VarSel var);            /* unset: no */
  Miaomiao *(*newEmpty)(void);                        /* unset: null */
  Miaomiao *(*newFromZinVar)(ZiNum zin, VarSel var);  /* unset: null */
  void (*free)(Miaomiao *m);                          /* unset: nothing */
  MVStatus (*fromXml)(const char *zdl, Miaomiao *m);  /* unset: MV_NOT_OK */
  size_t (*strokeCount)(Miaomiao *m);                 /* unset: 0 */
  /* strokes into the box x, y, w, h of b (or of d); unset: MV_NOT_OK */
  MVStatus (*strokeMiaomiao)(Disco *d, Miaomiao *m, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h, Yanse color,
                             int32_t thickness, MVBool antialias);
  MVStatus (*strokeZinVar)(Disco *d, ZiNum zin, VarSel var, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h,
                           Yanse color, int32_t thickness, MVBool antialias);
  /* the stroke diagram of a <skdig> tag */
  MVXYi (*diagramWidth)(Disco *d, const char *tag, MVXYi maxWidth); /* unset: 0 */
  void (*drawDiagram)(Disco *d, const char *tag, MVXY width);       /* unset: nothing */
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
  MVBool (*codesRevealed)(Wenjian *w);                /* unset: no */
  MVBool (*stacksShown)(Wenjian *w);                  /* unset: no */
  MVShownIn (*shownIn)(Wenjian *w);                   /* unset: SHOWN_NOWHERE */
  /* a question answered with OK (1) or Cancel; unset: yes */
  MVBool (*confirm)(const char *question);
  /* the clocks repainted, and whether the repaint under way is for them only */
  void (*invalidateClocks)(void);                     /* unset: nothing */
  MVBool (*invalidatingClocksOnly)(void);             /* unset: no */
  /* a markup button pressed in w; unset: MV_NOT_OK */
  MVStatus (*pressButton)(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle);
};

/* A font file taken for the hanzi or the pinyin, so the recent-fonts list
** can show it; unset: nothing. */
typedef void (*MVFontTakenFn)(const char *path, MVBool hanzi);

/* The window that owns a dialog drawing opens (the font chooser): the
** current main window's; unset: null, an unowned dialog. */
typedef PlatWindow *(*MVOwnerWindowFn)(void);

/* Each copies its table; null members get the defaults said above. */
void DrawSetStrokeHooks(const MVStrokeHooks *hooks);
void DrawSetRenderHooks(const MVRenderHooks *hooks);
void DrawSetFontTaken(MVFontTakenFn fn);
void DrawSetOwnerWindow(MVOwnerWindowFn fn);
/* The first of the hooks above left unplugged ("Setter.member"), or null;
** start-up stops on one. */
const char *DrawFirstUnplugged(void);

/* The tables in use: never null, and no member is null. */
const MVStrokeHooks *DrawStrokes(void);
const MVRenderHooks *DrawRender(void);
void DrawFontTaken(const char *path, MVBool hanzi);
PlatWindow *DrawOwnerWindow(void);

#endif /* CH_DRAWHOOK_H */
