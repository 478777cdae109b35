/*
** ch_flasp.h: what the rest of the system calls of the flexible and classic
** flashcards (the classic ones through ch_learn.h, included here).
**
** Declarations only; the flashcard modules define them.
*/
#ifndef CH_FLASP_H
#define CH_FLASP_H

#include "mirvak.h"

#include <cstdio>

#include "cards/ch_flax.h"
#include "cards/ch_learn.h" /* the classic flashcards */

typedef enum AddOrEdit { FLASH_ADD_NEW_CARD = 0, FLASH_EDIT_OLD_CARD = 1 } AddOrEdit;

/* The study state of one window showing a flexible stack. */
typedef struct MirvakFlashInfo {
  char owner[100];            /* "Anonymous" by default */
  char reward[100];           /* "points" by default */
  Wenjian *screenW;           /* the window's document */
  Wenjian *xmlW;              /* the stack document (normalised), owned */
  char cardType[20];          /* of the card being added or edited */
  char flashFullPath[512];    /* "" while the stack has no file */
  WjPos currentCardPosition;  /* the first card position: the card asked */
  u32 cardCount;
  u32 cardScoreCount[FLAX_N_CATEGORIES];
  u32 totalScore;
  u32 currentCardScore, currentCardTrials;
  AddOrEdit addOrEdit;
  MVBool mchoicewrong;        /* a wrong choice was picked for the question shown */
  MVBool showMoreOptions;
  RandomHanziList rh;
} MirvakFlashInfo;

/* The window's study record, or null. */
MirvakFlashInfo *FlaspInfo(Wenjian *w);
MirvakFlashInfo *FlaspAllocateNew(Wenjian *w);
/* Frees the window's study record and its stack document. */
void FlaspRelease(Wenjian *w);
/* Frees every window's study record and stack document (the end of the
** program, which may come without the windows being closed). */
void FlaspFinish(void);
/* Runs an "mfx" command (a leading "mfx" and one character are skipped). */
MVStatus ExtendedFlashomatic(Wenjian *w, const char *command);
MVStatus DoUseFlash(Wenjian *w);
const char *FlaspGetFullPath(Wenjian *w);
MVStatus FlaspSaveForm(MirvakFlashInfo *info);
void FlaspShowTheQuestion(MirvakFlashInfo *info);
/* Dialog callbacks (the text typed, null when cancelled). */
void FlaspOwnerNameDialogCallback(Wenjian *w, const char *text);
void FlaspRewardDialogCallback(Wenjian *w, const char *text);

MVStatus DoFlashcardFile(Wenjian *w, const char *path, FILE *f);
MVStatus DoFormTabMFX(Wenjian *w);
MVStatus FlaspSave(Wenjian *w, MVBool saveAs, MVBool autoSaving);
MVStatus HandleExtendedFlashKey(Wenjian *w, MVKey key);
MVBool IsMFXFile(FILE *f, const char *name);
MVStatus OkayEditMFX(Wenjian *w, MVKey key);

/* Registers the tables of the flashcard usages (the flexible stack's, the
** classic file's, a student's record and a new stack), the commands their
** buttons run, the classic window's hooks and the flashcards' key hook. */
void CardsRegisterUsages(void);

#endif /* CH_FLASP_H */
