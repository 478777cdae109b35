/*
** ch_flasp.h: what the rest of the system calls of the flexible and classic
** flashcards.
**
** Declarations only; the flashcard modules define them.
*/
#ifndef CH_FLASP_H
#define CH_FLASP_H

#include "mirvak.h"

#include <cstdio>

MVStatus DoFlashcardFile(Wenjian *w, const char *path, FILE *f);
MVStatus DoFormTabMFX(Wenjian *w);
MVStatus DoSplashcardFile(Wenjian *w, UUsage *u, const char *path);
MVStatus FlaspSave(Wenjian *w, MVBool saveAs, MVBool autoSaving);
MVStatus HandleExtendedFlashKey(Wenjian *w, MVKey key);
MVStatus HandleSplashKey(MVKey key);
MVBool IsMFXFile(FILE *f, const char *name);
MVBool IsSplashFile(FILE *f, const char *name);
MVStatus OkayEditMFX(Wenjian *w, MVKey key);
void SplashClose(void);
Wenjian *SplashWindow(void);

/* Runs a "splash" button's argument in window w (the classic window, or
** any window for "H", "c", "f" and "z"). */
MVStatus Splashomatic(Wenjian *w, const char *arg);
/* The record window of the character named by the usage's first argument. */
MVStatus DoUseStudyRecord(Wenjian *w);
/* Whether every character is known: has a classic card (or is to be added)
** while a classic file is open, else occurs in the known-characters list. */
MVBool StudiedAllBefore(const ZiNum *zin, size_t count);
void LoadOmitHanziWenjian(void);
void CloseOmitHanziWenjian(void);

#endif /* CH_FLASP_H */
