/*
** ch_zdlhook.h: what the character descriptions ask of the features above
** them.
**
** The stroking box and the handwriting window draw from descriptions alone,
** but three of their services belong to the dictionaries and the conversion
** bar above them: the radical of a character (to stroke it in red), the
** characters of a stroke count (recognition's candidates) and the bar that
** offers a list of characters to choose from. They call through these hooks,
** which the application plugs in (app/ch_plug.cpp). Every one is needed:
** start-up stops, naming it, when one is left null (ZdlFirstUnplugged).
*/
#ifndef CH_ZDLHOOK_H
#define CH_ZDLHOOK_H

#include "mirvak.h"

#include <cstddef>

#define RAD_MAX_STROKES 151 /* strokes a radical flag array covers */

typedef struct MVZdlHooks {
  /* Marks in isRadical (RAD_MAX_STROKES bytes) the strokes of radical
  ** number whichRad (0 = the first) of the description. */
  MVStatus (*radicalStrokes)(const Miaomiao *mm, int whichRad, uc *isRadical);
  /* Writes up to maxCount characters of strokeCount strokes into array and
  ** answers how many. */
  size_t (*strokeCountCharacters)(int strokeCount, ZiNum *array, size_t maxCount);
  /* Offers count characters to choose from in the conversion bar, and
  ** closes the bar. */
  void (*chooseFromList)(const ZiNum *list, size_t count);
  void (*closeBar)(void);
} MVZdlHooks;

void ZdlSetHooks(const MVZdlHooks *hooks); /* null empties the table; every member is needed */
const char *ZdlFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */
const MVZdlHooks *ZdlHooks(void);          /* never null */

#endif /* CH_ZDLHOOK_H */
