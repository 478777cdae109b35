/*
** ch_feathook.h: what the dictionaries ask of the features above them.
**
** The flashcards, the conversion (simple and full forms, the conversion
** bar), the game and the option windows lie above the dictionaries, so the
** dictionaries never include them: the command dispatcher runs their
** commands through the tables each registers for its usage numbers, and the
** other calls go through hooks that the application plugs in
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

/* The flashcards, the game and the option windows lie above the
** dictionaries, so the dispatcher here runs their commands through what each
** registers for its usage numbers. Unregistered: an in-place command is
** refused (MV_ERR_PARAM), a window is not refilled (MV_NOT_OK) and a
** document has no file name here (null). */
typedef struct MVCommandOps {
  /* runs the command in place; A and B are its first two arguments or null */
  MVStatus (*inPlace)(MirvakEvent *e, Wenjian *w, const char *A, const char *B) = nullptr;
  MVStatus (*refill)(Wenjian *w) = nullptr;      /* writes the wiped window again, where it stands */
  const char *(*fileName)(Wenjian *w) = nullptr; /* the file the document shows */
} MVCommandOps;
/* Registers ops for usage u (the table must outlive the program; null
** restores the empty one); numbers outside 0..UU_TABLE_MAX-1 are ignored. */
void UUSetCommandOps(UUsageNum u, const MVCommandOps *ops);
const MVCommandOps *UUCommandOps(UUsageNum u); /* never null */

/* The other calls. */
typedef struct MVFeatureHooks {
  /* the other features' usage tables, commands and hooks */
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
