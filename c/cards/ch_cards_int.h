/*
** ch_cards_int.h: helpers shared by the flashcard modules only: a
** document's bytes as a string and back, and the "Message" window of the
** stack passes.
*/
#ifndef CH_CARDS_INT_H
#define CH_CARDS_INT_H

#include <string>

#include "mirvak.h"
#include "base/ch_cont.h"
#include "dict/ch_py.h"

/* The bytes [from, to) of the document (to -1: its end); the cursor is
** left where it was. */
std::string CardsDocBytes(Wenjian *w, WjPos from = 0, WjPos to = -1);
/* Replaces the whole text of w by s. */
MVStatus CardsDocSetText(Wenjian *w, const std::string &s);
/* A new scratch document holding s; null after a report. */
Wenjian *CardsDocFromString(const std::string &s);
/* The command of the button a key runs in a flashcard window: from the
** top line shown, on the first of maxLines lines holding a button of the
** command name; "y" buttons take y and n, "m" buttons the digit after their
** tag, others their own letter or, for the letters in spaceRuns, the space
** bar. "" when the key runs nothing. */
std::string CardsKeyButton(Wenjian *w, const char *name, int maxLines, MVKey key, const char *spaceRuns);
/* Readies a flashcard window for the button a key runs in it: shown from
** its top, without a selection, and made the current window (its main
** window brought to the front), since the key may have been typed in
** another window and the learner must see the card it answers. */
void CardsReadyWindowForKey(Wenjian *w);
/* Closes the entry window of zin directly below w's sub-window (within
** four rows of its titlebar), opened there by a phase-2 answer page;
** MV_NOT_OK when there is none. */
MVStatus RemoveFlashcardHanziDefinitionWindow(Wenjian *w, ZiNum zin);
/* The pinyin question of a character card, shared by both kinds of
** flashcards. line: the top line with its readings hidden ("" when it
** cannot be read); spy: its readings (nSpy of them, 0 when none);
** choices: tone-marked syllables, the right one at index right, to be shown
** shuffled when shuffle is set. *testTones alternates the two kinds of
** question: toggled when the first reading has one of the four tones and no
** two readings share a syllable, else cleared. With no readings, spy[0] is
** the neutral syllable 0x1030 and the choices are made from it. */
struct CardsPinyinQuestion {
  std::string line;
  PySyl spy[20];
  size_t nSpy;
  std::string choices[4];
  int nChoices;
  int right;
  bool shuffle;
};
void CardsMakePinyinQuestion(ZiNum zin, MVBool *testTones, CardsPinyinQuestion *q);
/* Shows the list's lines in a new untitled window titled "Message" and
** frees the list's document. */
void CardsShowMessages(MessageList *m);

#endif /* CH_CARDS_INT_H */
