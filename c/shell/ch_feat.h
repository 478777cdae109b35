/*
** ch_feat.h: the calls the shell makes to the features above it.
**
** The shell (windows, events, repaint, dialogs, timers, the tool bar) knows
** no feature. Where a key, a click, a repaint or a tick must still reach the
** dictionaries, the conversion bar, pronunciation, the stroking box or the
** menu commands, it calls through this table, which the application fills
** when the program is loaded (app/ch_plug.cpp). Every member is needed:
** start-up stops, naming it, when one is left null, so none has a default.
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
  void (*invalidateInstantLookup)(void);
  void (*drawInstantLookup)(Disco *d);
  void (*setInstantLookupString)(const char *text);
  const char *(*instantLookupGloss)(void);

  /* ---- windows of the dictionaries ---- */
  void (*redoDictionaryWindows)(void);
  void (*refreshZidianCustomization)(void);
  /* a drag in the character-order window */
  MVStatus (*dragForZidianCustomization)(MirvakEvent *e, Qiang *q, Vindo *v, MVXY x, MVXY y);
  void (*listRecentVocabulary)(void);
  /* the window opened, or null */
  Wenjian *(*lookupVocab)(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict);
  /* a dictionary another program was changing at the start may be free
  ** now (MV_MSG_DICT_WAIT came): what waited for it is done */
  void (*dictionaryWaitUpdate)(void);
  Wenjian *(*newWindowForUnparsedCommand)(Disco *d, MVRow row, UUsageNum u, const char *param, MirvakEvent *e);
  Wenjian *(*newWindowForParsedCommand)(Disco *d, MVRow row, MirvakCommand *c);
  Wenjian *(*openHelpWindow)(MirvakCommand *c);
  Wenjian *(*openGlossWindow)(Disco *d, MVRow row, const char *tag);
  void (*describeWowBand)(Disco *d, MVRow row, const char *tag);
  /* a button of the markup pressed in w */
  MVStatus (*processButton)(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle);
  MVBool (*isWord)(const ZiNum *zins, size_t count);  /* in the word dictionary */
  MVBool (*isDictionaryFile)(Wenjian *w);             /* kept in a dictionary */
  /* the title with the usage's own words */
  MVBool (*getExpandedTitle)(Wenjian *w, char *buf, size_t bufSize);

  /* ---- endless lists ---- */
  MVStatus (*toplessMoveToString)(Wenjian *w, const char *s);
  void (*toplessEconomize)(void);

  /* ---- pronunciation ---- */
  void (*pronounce)(MirvakEvent *e, const char *pinyin);
  void (*stopPronouncing)(void);
  void (*continuePronouncing)(void);

  /* ---- conversion ---- */
  void (*disambiguate)(Wenjian *w, const char *textAtSelection);
  void (*conversionWrapUp)(void);
  MVBool (*conversionBarIsOpen)(void);
  void (*numberLinesFromZero)(void);

  /* ---- the stroking box and the recogniser ---- */
  PlatWindow *(*strokingBoxWindow)(void);
  MVBool (*strokingBoxIsActive)(void);
  void (*strokingBoxUnblink)(void);
  void (*recogBegin)(MirvakEvent *e);
  void (*recogCheckAutoOK)(void);

  /* ---- menu commands and the small commands behind command keys ---- */
  void (*menuCommand)(MirvakEvent *e, MVMenuCommand command);
  void (*lookupWordDialog)(void);
  void (*chooseSpecialConvertKey)(void);
  void (*combineWindows)(void);
  void (*describeWindow)(Wenjian *w);
};

/* Copies the table (null empties it). */
void ShellSetFeatureHooks(const MVShellFeatureHooks *hooks);
const char *ShellFeaturesFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */
/* The table in use: never null, and after start-up's check no member is null. */
const MVShellFeatureHooks *ShellFeatures(void);

#endif /* CH_FEAT_H */
