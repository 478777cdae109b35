/*
** ch_err.cpp: deferred error reports. (First cut: reports are recorded as
** pending, one per category; showing, logging and stopping follow.)
*/
#include "ch_err.h"

#include <cstdlib>

enum { C_RAM, C_DISK, C_WINDOWS, C_FNF, C_DB, C_CBT, C_BUFPOOL, C_STRUCT, C_IMAGE, C_REGEX, C_ERR, C_WARN, C_COUNT };
static MVBool pending[C_COUNT];
static MVBool warningsOn = 1;

static void
record(int category)
{
  pending[category] = 1;
}

void SorryNoMemory(int) { record(C_RAM); }
void SorryDiskFull(int) { record(C_DISK); }
void SorryTooManyWindows(void) { record(C_WINDOWS); }
void SorryFileNotFound(const char *) { record(C_FNF); }
void SorryDatabaseFileError(const char *) { record(C_DB); }
void SorryGenericError(const char *) { record(C_ERR); }
void SorryGenericError2(const char *, const char *) { record(C_ERR); }
void ReallySorryGenericWarning(const char *, MVBool *stop) { if (warningsOn && !(stop && *stop)) record(C_WARN); }
void ReallySorryGenericWarning2(const char *, const char *, MVBool *stop) { if (warningsOn && !(stop && *stop)) record(C_WARN); }
void SorryCBTError(const char *, const char *) { record(C_CBT); }
void SorryMirvakTreeFpos(MirvakTree *, const char *, int, long) { record(C_CBT); }
void SorryMirvakTree(MirvakTree *, const char *, int) { record(C_CBT); }
void SorryBufpoolError(MVStatus, long) { record(C_BUFPOOL); }
void SorryInvalidStruct(const char *, long) { record(C_STRUCT); }
void SorryImageError(const char *, int) { record(C_IMAGE); }
void SorryRegexWarning(void) { record(C_REGEX); }

MVBool
TemporarilySetWarnings(MVBool onOff)
{
  MVBool was = warningsOn;
  warningsOn = onOff;
  return was;
}

void IgnoreDatabaseErrors(MVBool) {}
void AppendMessageToErrorLog(const char *, const char *) {}

MVBool
SayIfSorry(void)
{
  for (int i = 0; i < C_COUNT; i++)
    if (pending[i]) {
      pending[i] = 0;
      return 1;
    }
  return 0;
}

void
MirvakFatalErrorFileLine(const char *msg, const char *fname, long line)
{
  (void)msg, (void)fname, (void)line;
  _Exit(255);
}
