/*
** ch_feat.h: the calls the shell makes to the features above it.
**
** The shell (windows, events, repaint, dialogs, timers, the tool bar) knows
** no feature. Where a key, a click, a repaint or a tick must still reach the
** dictionaries, the conversion bar, pronunciation, the stroking box or the
** menu commands, it calls through this table, which the application fills
** when the program is loaded (app/ch_plug.cpp). ShellFeatures never gives a
** null member: a member left unset does the plainest safe thing, said beside
** it (nothing happens, nothing is found, no window opens).
*/
#ifndef CH_FEAT_H
#define CH_FEAT_H

#include "base/ch_cmd.h"
#include "mirvak.h"
#include "plat.h"
#include "text/ch_usage.h"

#include <cstddef>

struct MVShellFeatureHooks {
  /* ---- the instant look-up pane ---- */
  void (*invalidateInstantLookup)(void);              /* unset: nothing */
  void (*drawInstantLookup)(Disco *d);                /* unset: nothing */
  void (*setInstantLookupString)(const char *text);   /* unset: nothing */
  const char *(*instantLookupGloss)(void);            /* unset: "" */
  MVBool (*instantLookupIsInhibited)(MVBoolOp op);    /* unset: always inhibited */

  /* ---- windows of the dictionaries ---- */
  void (*redoDictionaryWindows)(void);                /* unset: nothing */
  void (*refreshZidianCustomization)(void);           /* unset: nothing */
  /* a drag in the character-order window; unset: MV_NOT_OK (not taken) */
  MVStatus (*dragForZidianCustomization)(MirvakEvent *e, Qiang *q, Vindo *v, MVXY x, MVXY y);
  void (*listRecentVocabulary)(void);                 /* unset: nothing */
  /* the window opened, or null; unset: null */
  Wenjian *(*lookupVocab)(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict);
  Wenjian *(*newWindowForUnparsedCommand)(Disco *d, MVRow row, UUsageNum u, const char *param, MirvakEvent *e);
  Wenjian *(*newWindowForParsedCommand)(Disco *d, MVRow row, MirvakCommand *c);
  Wenjian *(*openHelpWindow)(MirvakCommand *c);
  Wenjian *(*openGlossWindow)(Disco *d, MVRow row, const char *tag);
  void (*describeWowBand)(Disco *d, MVRow row, const char *tag); /* unset: nothing */
  /* a button of the markup pressed in w; unset: MV_NOT_OK */
  MVStatus (*processButton)(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle);
  MVBool (*isWord)(const ZiNum *zins, size_t count);  /* in the word dictionary; unset: no */
  MVBool (*isDictionaryFile)(Wenjian *w);             /* kept in a dictionary; unset: no */
  /* the title with the usage's own words; unset: no, buf untouched */
  MVBool (*getExpandedTitle)(Wenjian *w, char *buf, size_t bufSize);

  /* ---- endless lists ---- */
  MVBool (*isTopless)(Wenjian *w);                    /* unset: no */
  MVBool (*usageIsList)(UUsageNum u);                 /* unset: no */
  MVStatus (*toplessMoveToString)(Wenjian *w, const char *s); /* unset: MV_NOT_OK */
  double (*toplessScrollbarPosition)(Wenjian *w);     /* 0 to 1; unset: 0 */
  void (*toplessEconomize)(void);                     /* unset: nothing */

  /* ---- pronunciation ---- */
  void (*pronounce)(MirvakEvent *e, const char *pinyin); /* unset: nothing */
  void (*stopPronouncing)(void);                      /* unset: nothing */
  void (*continuePronouncing)(void);                  /* unset: nothing */

  /* ---- conversion ---- */
  void (*disambiguate)(Wenjian *w, const char *textAtSelection); /* unset: nothing */
  void (*conversionWrapUp)(void);                     /* unset: nothing */
  MVBool (*conversionBarIsOpen)(void);                /* unset: no */
  void (*numberLinesFromZero)(void);                  /* unset: nothing */

  /* ---- the stroking box and the recogniser ---- */
  PlatWindow *(*strokingBoxWindow)(void);             /* unset: null */
  MVBool (*strokingBoxIsActive)(void);                /* unset: no */
  void (*strokingBoxUnblink)(void);                   /* unset: nothing */
  void (*recogBegin)(MirvakEvent *e);                 /* unset: nothing */
  void (*recogCheckAutoOK)(void);                     /* unset: nothing */

  /* ---- menu commands and the small commands behind command keys ---- */
  void (*menuCommand)(MirvakEvent *e, MVMenuCommand command); /* unset: nothing */
  void (*lookupWordDialog)(void);                     /* unset: nothing */
  void (*chooseSpecialConvertKey)(void);              /* unset: nothing */
  void (*combineWindows)(void);                       /* unset: nothing */
  void (*describeWindow)(Wenjian *w);                 /* unset: nothing */
};

/* Copies the table; its null members get the safe defaults. */
void ShellSetFeatureHooks(const MVShellFeatureHooks *hooks);
const char *ShellFeaturesFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */
/* The table in use: never null, and no member is null. */
const MVShellFeatureHooks *ShellFeatures(void);

#endif /* CH_FEAT_H */
