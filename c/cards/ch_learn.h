/*
** ch_learn.h: the classic character flashcard file (".mirvakfc") and its
** study in piles, phases and cycles; the record window, score page and
** score lists; the known-characters list.
**
** One classic file is open at a time; its header and the links of its piles
** are the module's state. The window calls that the rest of the system
** makes are in ch_flasp.h; this header adds what the flashcard modules and
** their tests use.
*/
#ifndef CH_LEARN_H
#define CH_LEARN_H

#include "mirvak.h"

#include <cstdio>

#define SPLASH_N_PILES 4
#define SPLASH_N_ADDED 12
#define SPLASH_N_SOON 250
#define SPLASH_FIRST_ZI 0x4E00u
#define SPLASH_LAST_ZI 0x9FA5u
#define SPLASH_N_INDEX (SPLASH_LAST_ZI - SPLASH_FIRST_ZI + 1) /* 20,902 */
#define SPLASH_NEW_FILE_SIZE 42584

typedef u16 SplashRecNum; /* 1-based; 0 = none */

/* The header as stored at offset 8 (173 bytes, big-endian fields). */
typedef struct SplashHead {
  char studentName[50];     /* NUL-padded; terminated in memory */
  char currency[64];
  uc versionNeeded;         /* 0 to open */
  uc versionUsed;
  u16 nZi;                  /* cards (records) */
  u32 creationDate;         /* seconds since 1970, UTC */
  u32 cycle;                /* cycles begun */
  SplashRecNum pileTop[SPLASH_N_PILES];
  SplashRecNum taboo[SPLASH_N_PILES];
  u16 addedZi[SPLASH_N_ADDED];
  uc nSoon;                 /* <= 250 */
  uc nAdded;                /* <= 12 */
  uc situation;             /* 1 during a cycle */
  uc pile;                  /* current phase 0..3 */
  uc recordSize;            /* >= 12 */
  uc depth;                 /* questions left in the phase */
  uc flags;                 /* bit 0: a wrong choice was picked */
} SplashHead;

/* The first 12 bytes of a record slot. */
typedef struct SplashRecord {
  u32 date;     /* seconds since 1970: added, then last answered right */
  u16 unicode;
  SplashRecNum next;
  uc score;     /* 0..100 */
  uc alpha;     /* bit 7: on hold */
  uc beta, gamma;
} SplashRecord;

/* The open file's header, or null while none is open. */
SplashHead *SplashHeader(void);
u32 SplashTotalScore(void);
/* Creates a classic file at path (".mirvakfc" added when the name has
** neither extension) for the student, written whole into a temporary file
** and renamed into place, then opens it in window w. */
MVStatus SplashCreateFile(Wenjian *w, const char *name, const char *currency, const char *path);
MVStatus FinishOpeningSplashFile(int context);
/* The student's name of a classic file (50 bytes into buf). */
MVStatus SplashStudentName(char *buf, const char *fileName);
MVStatus ReadSplashRecord(SplashRecord *rec, SplashRecNum n);
MVStatus WriteSplashRecord(const SplashRecord *rec, SplashRecNum n);
SplashRecNum GetSplashRecNum(ZiNum zin);
MVStatus WriteSplashHeader(void);
MVStatus ReadSoonList(u16 *soon);
MVStatus WriteSoonList(const u16 *soon);
int CurrentSplashZin(void);
/* The records of pile p from its top (a loop or a bad link ends it). */
int SplashPileCards(int p, SplashRecNum *out, int max);
void FindDepth(void);
void SplashShuffle(void);
void SplashRight(void);
void SplashWrong(void);
void SplashQuestion(void);
void IntroduceNewCycle(void);
/* Adds the characters of the added list as new cards; those it cannot write
** (the file cannot grow) stay in the list, said in one box: MV_NOT_OK. */
MVStatus ReallyAddNew(void);
/* Dialog callbacks (the text typed, null when cancelled). */
void SplashAddNewCharactersDialogCallback(const char *text);
void SplashEditScoreDialogCallback(Wenjian *recordWindow, ZiNum zin, const char *text);
void SplashNamePleaseDialogCallback(const char *text);
void SplashChoosePaymentDialogCallback(const char *text);
/* The record window of one character. */
MVStatus FillStudyInfo(Wenjian *w, ZiNum zin, MVBool afterScoreChange);
/* Appends a score list ("a", "c" or a band digit) to w. */
void AppendSplashListCat(Wenjian *w, const char *arg);
/* The score page into the classic window. */
void SplashScore(void);
/* The shuffle pile that spreads cards leaving the last phase (tests reset it). */
void SplashResetShufflePile(void);
/* The character's one-line entry with the character hidden. */
void GetZiLineAndHideZi(ZiNum zin, char *buf, size_t bufSize);

/* ---- What the rest of the system calls --------------------------------------- */
MVStatus DoSplashcardFile(Wenjian *w, UUsage *u, const char *path);
MVStatus HandleSplashKey(MVKey key);
/* Whether the file is named as a classic flashcard file (".mirvakfc",
** ".mfc"): then it is opened as one, and one that is damaged is reported. */
MVBool IsSplashFile(FILE *f, const char *name);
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

#endif /* CH_LEARN_H */
