/*
** ch_feathook.h: what the dictionaries ask of the features above them.
**
** The flashcards, the conversion (simple and full forms, the conversion
** bar), the game and the option windows lie above the dictionaries, so the
** dictionaries never include them: the command dispatcher runs their
** commands through the usage records each registers (text/ch_usage.h), and
** the other calls go through hooks that the application plugs in
** (app/ch_plug.cpp). What an unplugged call does is said beside it.
*/
#ifndef CH_FEATHOOK_H
#define CH_FEATHOOK_H

#include "mirvak.h"
#include "text/ch_usage.h"

#include <cstddef>

typedef struct BandToken BandToken;
typedef struct PlatWindow PlatWindow;

/* The other calls. Every field may be null (unplugged). */
typedef struct MVFeatureHooks {
  /* the other features' usage records and hooks; unplugged,
  ** UURegisterFeatures registers the dictionaries' own only */
  void (*registerUsages)(void);
  /* a classic flashcard file is open; unplugged, entries offer no record */
  MVBool (*classicCardsOpen)(void);
  /* Appends the characters of band b to w in full forms where the option
  ** asks for them, with the tilde replaced by ciBuf when given; unplugged,
  ** as written, without brackets. */
  void (*appendFullForms)(Wenjian *w, BandToken *b, const char *ciBuf);
  /* The standard form of a character; unplugged, the character itself. */
  ZiNum (*standardForm)(ZiNum zin);
  /* The conversion bar for instant look-up; unplugged, there is no bar. */
  MVBool (*barActive)(void);
  MVStatus (*barTextAt)(PlatWindow *win, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
  MVStatus (*barSelection)(char *buf, size_t bufSize, size_t *offset);
} MVFeatureHooks;
/* The hooks plugged in (null restores the unplugged ones). */
void UUSetFeatureHooks(const MVFeatureHooks *hooks);
const char *UUFeaturesFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */
const MVFeatureHooks *UUFeatureHooks(void); /* never null */

/* The dictionaries' calls through the hooks, doing the unplugged thing
** when a hook is missing. */
void DictAppendFullForms(Wenjian *w, BandToken *b, const char *ciBuf);
ZiNum DictStandardForm(ZiNum zin);
MVBool DictConversionBarActive(void);
MVStatus DictConversionBarTextAt(PlatWindow *win, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
MVStatus DictConversionBarSelection(char *buf, size_t bufSize, size_t *offset);

#endif /* CH_FEATHOOK_H */
