/*
** ch_flax.h: the flexible flashcard stack file (".mirvakfx") and the
** operations on a stack document: the load pass that normalises it, reading
** one card, rewriting one card, deleting and placing cards, shuffling,
** removing histories, listing questions, and the text and attribute rules.
**
** Positions are byte offsets into the stack document. A card position is
** the start of a line that begins with "<card ".
*/
#ifndef CH_FLAX_H
#define CH_FLAX_H

#include "mirvak.h"

#define FLAX_N_CATEGORIES 5  /* score categories 0..4 of the counts */
#define FLAX_RECENT_MAX 49   /* answer letters kept in `recent` */
#define FLAX_RANDOM_HANZI 100

/* One card in memory: a zero-filled local of its user, who frees its
** documents with FlaspFreeCardWenjian. */
typedef struct FlaxCardData {
  char type[20];          /* "d", "qa" or "mc" */
  char date[21];          /* the event's UTC time; the reader leaves the last event's */
  u32 score;
  u32 oldScore;           /* the score found in the stored history on rewriting */
  u32 trials;             /* answers given */
  char recentHistory[50]; /* the answer letters, oldest first */
  const char *eventWhat;  /* "create", "edit", "y" or "n" */
  MVBool scoreIsSet;      /* the rewrite stores the score even when it is 0 */
  Wenjian *questionW;     /* owned, or null */
  Wenjian *answerW;
  Wenjian *menuW;         /* one line per choice: "y" or "n", then its text */
} FlaxCardData;

/* The distinct CJK characters of a stack's questions, in order of first
** appearance (at most 100); offset is where the next draw of wrong choices
** continues. */
typedef struct RandomHanziList {
  u32 count;
  u32 offset;
  ZiNum zinArray[FLAX_RANDOM_HANZI];
} RandomHanziList;

/* The load pass: writes the normalised stack of wIn into wOut and gathers
** the counts. MV_ERR_PARAM on a parse error (shown in a "Message" window)
** or when the text has no stack; MV_ERR_MEM_FULL without a parser. */
MVStatus FlaxNormalizeAndGetOwnerRewardEtc(Wenjian *wIn, Wenjian *wOut, u32 *cardCount, u32 *categories,
                                          int nCategories, char *owner, char *reward, size_t bufSize,
                                          u32 *totalScore, WjPos *firstCardPos, RandomHanziList *rh);
/* Reads the card at pos into card (its documents made here). */
MVStatus FlaxGetCardDataFromXML(Wenjian *w, WjPos pos, FlaxCardData *card);
/* Appends to wOut the new version of the card at pos. */
MVStatus FlaxUpdateCard(Wenjian *w, WjPos pos, Wenjian *wOut, FlaxCardData *card);
/* Appends a whole card built from the record. */
MVStatus FlaxConvertCardStructToXML(Wenjian *w, FlaxCardData *card);
/* Deletes the card at pos: MV_OK; MV_NOT_OK (and a warning, nothing
** deleted) when its end tag is missing before the next card. */
MVStatus FlaxDeleteCard(Wenjian *w, WjPos pos);
/* Replaces the header (or writes one with the stack end tag when
** oldFirstCardPos is 0); the new first card position. */
WjPos FlaxWriteXMLHeader(Wenjian *w, WjPos oldFirstCardPos, const char *owner, const char *reward);
WjPos FlaxGoToBackOfStack(Wenjian *w);
WjPos FlaxGoToNewPlace(Wenjian *w, WjPos pos, int n);
MVStatus FlaxShuffle(Wenjian *wIn, Wenjian *wOut, u32 count, WjPos firstCardPos);
MVStatus FlaxRemoveHistory(Wenjian *wIn, Wenjian *wOut);
MVStatus FlaxExtractQuestions(Wenjian *wIn, Wenjian *wOut);
/* The stored form of a card's text, in place. */
MVStatus CleanUpFieldXML(Wenjian *w);
void SanitizeXmlAttribute(char *s);
void FlaspFreeCardWenjian(FlaxCardData *card);

/* The text of the last "Message" window the passes asked for (kept also
** when no window could be opened); "" when none since the last clear. */
const char *FlaxLastMessages(void);
void FlaxClearLastMessages(void);

#endif /* CH_FLAX_H */
