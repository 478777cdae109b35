/*
** ch_err.h: deferred error reports (the Sorry family), the error log and the
** fatal error.
**
** A failure deep inside drawing, a worker job or an index operation never
** opens a dialog where it happens: it is recorded in a pending slot (at most
** one per category), logged and beeped, and the application timer shows one
** pending report per tick through SayIfSorry.
*/
#ifndef CH_ERR_H
#define CH_ERR_H

#include "mirvak.h"

#include <cstddef>

typedef struct MirvakTree MirvakTree;

/* What the reports take from the modules that report through them (the
** options, the folders, the index files), plugged in at start-up
** (app/ch_plug.cpp) so that this module includes none of them. Unplugged:
** reports beep, no error log is written, an index report has no detail and
** a broken buffer pool advises quitting without saving. */
typedef struct MVSorrySources {
  MVBool (*quiet)(void);                 /* the user silenced the beep */
  const char *(*stateFolder)(void);      /* the error log's folder ("/" at the end), or null */
  const char *(*autoRecoveryFile)(void); /* the auto-recovery file when that option is on, or null */
  void (*treeMessage)(MirvakTree *tree, char *msg, size_t msgSize); /* the index's last failure */
} MVSorrySources;
void SorrySetSources(const MVSorrySources *sources); /* null restores the unplugged ones */
const char *SorryFirstUnplugged(void); /* the first source left unplugged, or null */

/* Recording reports. None of these fail outwards or show anything at once. */
void SorryNoMemory(int where);
void SorryDiskFull(int where);
/* While hushed, disk-full reports are counted but neither shown nor logged:
** for work the user did not ask for that runs again at every tick (the
** instant look-up), which would bring the report back as soon as it is
** acknowledged. Returns the previous setting. */
MVBool SorryHushDiskFull(MVBool hush);
/* Disk-full reports made since the start, hushed ones too. */
int SorryDiskFullCount(void);
void SorryTooManyWindows(void);
void SorryFileNotFound(const char *fileName);
void SorryDatabaseFileError(const char *message);
void SorryGenericError(const char *message);
void SorryGenericError2(const char *message1, const char *message2);
void ReallySorryGenericWarning(const char *message, MVBool *stop);
void ReallySorryGenericWarning2(const char *message1, const char *message2, MVBool *stop);
/* A warning that offers to do something about it: shown (when its turn
** comes) as an OK/Cancel question, message2 ending with what OK does; OK
** calls accept with a copy of arg. Refused as another warning would be. */
typedef void (*SorryOfferFn)(const char *arg);
void SorryWarningWithOffer(const char *message1, const char *message2, SorryOfferFn accept, const char *arg);
void SorryCBTError(const char *message1, const char *message2);
void SorryMirvakTreeFpos(MirvakTree *tree, const char *context, int number, long fpos);
void SorryMirvakTree(MirvakTree *tree, const char *context, int number);
void SorryBufpoolError(MVStatus status, long line);
void SorryInvalidStruct(const char *structName, long line);
void SorryImageError(const char *message, int where);
void SorryRegexWarning(void);

/* A generic warning with a stop flag of the call site's own. */
#define SorryGenericWarning2(m1, m2)        \
  do {                                      \
    static MVBool stopThisWarning_ = 0;     \
    ReallySorryGenericWarning2((m1), (m2), &stopThisWarning_); \
  } while (0)
#define SorryGenericWarning(m) SorryGenericWarning2("Warning:", (m))

/* Switches generic warnings off (0) or on (1); returns the previous setting. */
MVBool TemporarilySetWarnings(MVBool onOff);

/* Sets the stop flags of the database-file, index and image categories. */
void IgnoreDatabaseErrors(MVBool ignore);

/* Appends "UTC-time msg1\nmsg2\n\n" to the error log; skipped when the log
** cannot be opened. */
void AppendMessageToErrorLog(const char *msg1, const char *msg2);
/* Writes the entries held while no log folder was known; start-up calls it
** once the data folder is found. */
void ErrorLogWriteHeld(void);
/* The end of the run: entries the log still cannot take (its disk full, no
** folder for it) are written to standard error, the one trace left. */
void ErrorLogFinish(void);

/* Shows at most one pending report; 1 when one was pending, else 0. */
MVBool SayIfSorry(void);
/* How many reports other than warnings were recorded since the start (a
** tool's output is degraded when any was). */
int SorryErrorCount(void);
/* The name before each report echoed to standard error ("mirvak", the
** default): a tool that runs the program's code names itself. */
void SorrySetEchoName(const char *name);

/* Tests only: forgets every pending report, held text and stop choice, as at
** the start of a session. */
void SorryResetForTests(void);

/* Registers a clean-up the fatal error runs before the process ends (the
** block store removes its temporary file). Each function runs at most once;
** up to 8 are kept. */
void MirvakFatalCleanupRegister(void (*fn)(void));

/* Whether the given ready mark belongs to a live record; reports an invalid
** structure (with the caller's tag and line) when it does not. */
#define MV_CHECK_READY(p, tag) \
  ((p) != nullptr && (p)->ready == MV_READY ? 1 : (SorryInvalidStruct((tag), __LINE__), 0))

#endif /* CH_ERR_H */
