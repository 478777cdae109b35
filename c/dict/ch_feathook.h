/*
** ch_feathook.h: what the dictionaries ask of the features above them.
**
** The flashcards, the conversion (simple and full forms, the conversion
** bar), the game and the option windows lie above the dictionaries, so the
** dictionaries never include them: the command dispatcher runs their
** commands through the usage records each registers (text/ch_usage.h), and
** the other calls go through hooks that the application plugs in
** (app/ch_plug.cpp). Every hook is needed: start-up stops, naming it, when
** one is left null, so none has a default.
*/
#ifndef CH_FEATHOOK_H
#define CH_FEATHOOK_H

#include "mirvak.h"
#include "text/ch_usage.h"

#include <cstddef>

typedef struct BandToken BandToken;
typedef struct PlatWindow PlatWindow;

/* The other calls. */
typedef struct MVFeatureHooks {
  /* the other features' usage records and hooks */
  void (*registerUsages)(void);
  /* a classic flashcard file is open */
  MVBool (*classicCardsOpen)(void);
  /* Appends the characters of band b to w in full forms where the option
  ** asks for them, with the tilde replaced by ciBuf when given. */
  void (*appendFullForms)(Wenjian *w, BandToken *b, const char *ciBuf);
  /* The standard form of a character. */
  ZiNum (*standardForm)(ZiNum zin);
  /* The conversion bar for instant look-up. */
  MVBool (*barActive)(void);
  MVStatus (*barTextAt)(PlatWindow *win, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
  MVStatus (*barSelection)(char *buf, size_t bufSize, size_t *offset);
} MVFeatureHooks;
/* The hooks plugged in (null empties the table). */
void UUSetFeatureHooks(const MVFeatureHooks *hooks);
const char *UUFeaturesFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */
const MVFeatureHooks *UUFeatureHooks(void); /* never null */

/* The dictionaries' calls through the hooks. */
void DictAppendFullForms(Wenjian *w, BandToken *b, const char *ciBuf);
ZiNum DictStandardForm(ZiNum zin);
MVBool DictConversionBarActive(void);
MVStatus DictConversionBarTextAt(PlatWindow *win, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
MVStatus DictConversionBarSelection(char *buf, size_t bufSize, size_t *offset);

#endif /* CH_FEATHOOK_H */
