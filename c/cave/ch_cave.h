/*
** ch_cave.h: what the rest of the system calls of the cave adventure game.
**
** Two modules: ch_cavea is the engine (data file, turns, verbs, the suspend
** record's values and check) and writes only through CaveWriteLine;
** ch_cave is the host, which plays the game in a document, routes Enter to
** it, and keeps the suspend record at the top of that document.
*/
#ifndef CH_CAVE_H
#define CH_CAVE_H

#include <cstdio>

#include "mirvak.h"

typedef int32_t Plongh; /* the game's integer */

/* ---- Host (ch_cave.cpp) ---------------------------------------------------- */

/* The command "cave": opens a window titled "Cave Adventure" and starts a
** new game in it; only warns "Only one cave at a time!" while one runs. */
void StartCaveAdventure(void);
/* Starts a new game in the document w (the window opening is the caller's);
** MV_NOT_OK when a game runs already or the game could not start. */
MVStatus CaveStartInDocument(Wenjian *w);
/* The command "recave": resumes the game suspended at the top of w. A bad
** record stays in place and "Cannot resume." is written; MV_NOT_OK. */
MVStatus ResumeCaveAdventure(Wenjian *w);
/* After Enter was typed in the game's document: plays its last line. */
void CaveDealWithEnterKey(Wenjian *w);
/* The document of the running game, or null. */
Wenjian *CaveWindow(void);
/* Adds the game's hooks for the file window it plays in (saving suspends
** the game; Enter types at the end and is answered) and registers its
** commands ("cave", "recave"). */
void CaveRegisterHooks(void);
MVBool CaveWindowIsAlive(void);
/* Called by the save code: suspends the game into w; MV_NOT_OK for any
** other document. */
MVStatus SuspendCaveAdventure(Wenjian *w);
/* Appends one line (msg null: an empty line) to the game's document, or
** hands it to the sink set below. */
void CaveWriteLine(const char *msg);
/* Tests and tools take the engine's lines themselves; null restores the
** document. */
typedef void (*CaveLineSinkFn)(const char *line, void *data);
void CaveSetLineSink(CaveLineSinkFn fn, void *data);
/* Reads one line of the data file (at most bufSize - 1 bytes, the newline
** and a carriage return dropped). 1 for a line, 0 at the end, -1 for a line
** that is too long or not UTF-8. */
int CaveFGets(char *buf, int bufSize, FILE *f);

/* ---- Engine (ch_cavea.cpp) ------------------------------------------------- */

#define CAVE_RECORD_VERSION 52
#define CAVE_RECORD_VALUES 978 /* version and values, without the check */

/* Reads the data file and sets up a game: 1 when ready (a new game has
** asked its first question), 0 after the failure was written. */
int InitializeCaveAdventure(FILE *initFile, MVBool resuming);
/* Plays one line: 1 while the game goes on, 0 when it has ended (its
** record is then freed). */
int DoCaveAdventure(const char *input);
MVBool CaveIsRunning(void);
/* Ends the game without a word (window closed). */
void CaveAbandon(void);
/* Writes "(Suspended)", hands every value of the record and then its check
** to write(number, count) (count 0 for the version, -1 for the check), and
** ends the game. */
typedef void (*CaveRecordWriteFn)(Plongh number, int count, void *data);
void CaveSuspend(CaveRecordWriteFn write, void *data);
/* Resumes from a whole record: values[0] the version, then the values,
** then the check (CAVE_RECORD_VALUES + 1 numbers). Nothing changes unless
** every value is good; 1 when the game goes on, -1 when the record is
** refused (message 269 or 270 said), 0 when the game ended at once. The
** game is freed unless the result is 1. */
int CaveResume(const Plongh *values, int count);
/* The 17-bit check over the values (used by both directions). */
Plongh CaveRecordCheck(const Plongh *values, int count);

/* What tests and the tool ask about the running game (0 without one). */
enum CaveQuery {
  CAVE_Q_LOC, CAVE_Q_SCORE, CAVE_Q_MAX_SCORE, CAVE_Q_TURNS, CAVE_Q_DEATHS, CAVE_Q_SITUATION,
  CAVE_Q_PLACE, CAVE_Q_PROP, CAVE_Q_DWARF_LOC, CAVE_Q_HOLDING, CAVE_Q_CLOSED,
  CAVE_Q_LOCATIONS, CAVE_Q_OBJECTS, CAVE_Q_MESSAGES, CAVE_Q_WORDS, CAVE_Q_TRAVEL,
  CAVE_Q_CLASSES, CAVE_Q_HINTS, CAVE_Q_THRESHOLDS, CAVE_Q_LINES
};
Plongh CaveAsk(int what, int index);
/* Every number with a role in the engine that the loaded data leaves
** without text: one line each through CaveWriteLine; the count. */
int CaveListMissingRoles(void);

#endif /* CH_CAVE_H */
