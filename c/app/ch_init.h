/*
** ch_init.h: the order in which the system's modules start and stop.
*/
#ifndef CH_INIT_H
#define CH_INIT_H

#include "mirvak.h"

#include <ctime>

/* Brings every module up, in the one order that works; appPath is the
** program's own folder (UTF-8). Ends the process through the fatal error
** when a step the system cannot run without fails. Run once. */
void MirvakInitialize(const char *appPath);
/* Takes every module down; runs once per process (later calls return). */
void MirvakFinish(void);
/* Whether MirvakFinish has run. */
MVBool MirvakFinished(void);

/* The parts of the core that a test, benchmark, tool or fuzz target starts
** by MirvakStartCore, without the windows, options and dialogs of the
** program's own start-up. */
enum MVCorePart : u32 {
  CORE_DISPLAY = 1u << 0, /* the desktop back end (else headless) */
  CORE_PATH = 1u << 1,    /* the data folder found anew */
  CORE_FRESH = 1u << 2,   /* the error reports made so far dropped (a test's own start) */
  CORE_QUIET = 1u << 3,   /* warnings held back */
  CORE_TREE = 1u << 4,    /* the index engine's pool */
  CORE_STORE = 1u << 5,   /* the block store */
  CORE_LINES = 1u << 6,   /* line arrays */
  CORE_USAGES = 1u << 7,  /* window usages */
  CORE_DICT = 1u << 8,    /* the dictionaries (wants the path, the tree and the store) */
};
/* Starts the platform layer and then the parts asked for, in the order of
** MirvakInitialize; calling it again starts only what is not running (the
** path is always found anew). MV_OK, or the status of the first step that
** failed (the later steps are not run). */
MVStatus MirvakStartCore(u32 parts);

/* Test hooks: the clock the start-up date check reads (null: the real one),
** and an observer told the name of each start-up and shutdown step as it
** begins. */
void MirvakSetClockForTests(time_t (*clockFn)(void));
void MirvakSetInitObserverForTests(void (*observer)(const char *step));

#endif /* CH_INIT_H */
