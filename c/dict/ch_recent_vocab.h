/*
** ch_recent_vocab.h: the headwords of the entries opened lately, newest
** first, kept in one document that becomes the "Recent Words" window's while
** that window is open, and saved as the options recentWord1..49.
*/
#ifndef CH_RECENT_VOCAB_H
#define CH_RECENT_VOCAB_H

#include "mirvak.h"

#define RECENT_WORDS_SAVED 49   /* options recentWord1 .. recentWord49 */
#define RECENT_WORDS_SEARCHED 50 /* lines a word is looked for among */
#define RECENT_WORD_OPTION_SIZE 100 /* bytes of one saved word, terminator included */

/* Connects the recentWord options to the list (a second call changes nothing). */
void RecentVocabInitialize(void);
/* The list's document, made when missing; null (with a warning) when it
** cannot be made. */
Wenjian *GetVocabularyWenjian(void);
/* A headword of an entry just opened: moved or put at the top. */
void RememberRecentVocabulary(const char *word);
/* position 0: the word becomes the first line; otherwise the last. */
void InsertRecentWord(const char *word, int position);
/* position 0 or 1 starts at the top; each call gives the next non-empty
** line (cut on a character boundary to fit buf); MV_NOT_OK after the last. */
MVStatus GetRecentWord(int position, char *buf, size_t bufSize);
MVBool RecentWordExists(const char *word);  /* among the first 50 lines */
void PromoteRecentWord(const char *word);
/* The "Recent Words" window: brought forward, or opened with the list. */
void ListRecentVocabulary(void);
/* Before w is closed: when it holds the list, the list moves to a new
** hidden document. */
void PrepareToCloseVocabularyWenjian(Wenjian *w);
MVBool IsRecentVocabularyWenjian(Wenjian *w);
/* Adds the window hooks of the recent-words window (see above). */
void RecentVocabularyRegisterHooks(void);
/* Tests: forgets the list, as at the start of a session. */
void RecentVocabForgetForTests(void);

#endif /* CH_RECENT_VOCAB_H */
