/*
** ch_err.cpp: deferred error reports (the Sorry family), the error log and
** the fatal error.
**
** A failure the user should see is recorded here and shown later: every
** category keeps at most one pending report (further reports of a pending
** category are dropped), most reports append an entry to the error log
** "error_log.mirvak" in the user's state folder and beep, and the application timer
** calls SayIfSorry, which shows at most one pending report per tick with a
** checkbox that stops that category for the rest of the session. So a failure
** deep inside drawing, a worker job or an index operation never opens a
** dialog in the middle of that work.
**
** State (all module-level, zero at start, alive until exit):
**   pending[c]   the category has a report waiting for the timer;
**   stopped[c]   the user chose to stop the category (final for the session);
**                generic warnings have no such flag: each call site passes a
**                stop flag of its own, and the last one is kept;
**   anything     set by every recorded report, cleared only by the SayIfSorry
**                call that finds no category pending;
**   held texts   own copies (freed once shown) or, for index errors, the
**                reporter's static buffers.
** A category goes idle -> pending (Sorry...) -> idle (SayIfSorry); stopped is
** final. The worker thread of a long job may record reports while it holds
** the job mutex; only the GUI thread shows them. No lock of our own. The
** boxes, the pattern error window and the quit after a buffer-pool report
** belong to the areas above; they are reached through the report hooks
** (ch_hook) that the application plugs in. The quiet option, the error
** log's folder, the auto-recovery file and an index's failure text come
** through the sources it plugs in too (MVSorrySources), so that this module,
** which every other one reports through, includes none of them.
**
** The fatal error logs, shows the fatal dialog, runs the registered clean-up
** hooks (the block store removes its temporary file) and ends the process
** with exit code 255 (-1). It never returns; a fatal error raised while the
** fatal path is already running ends the process at once.
*/
#include "base/ch_err.h"

#include <string>

#include "base/ch_hook.h"
#include "plat.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

/* Categories, in the order of the pending-flag record. */
enum SorryCategory {
  CAT_RAM = 0,
  CAT_DISK,
  CAT_WINDOWS,
  CAT_UNFOUND_FILE,
  CAT_DATABASE_FILE,
  CAT_CBT,
  CAT_BUFPOOL,
  CAT_BAD_STRUCT,
  CAT_IMAGE,
  CAT_REGEX,
  CAT_GENERIC_ERROR,
  CAT_GENERIC_WARNING, /* no stop flag of its own: see warningStop */
  CAT_COUNT
};

/* The order in which SayIfSorry takes pending categories. */
static const SorryCategory showOrder[] = {
    CAT_RAM,           CAT_DISK,    CAT_WINDOWS,    CAT_UNFOUND_FILE, CAT_DATABASE_FILE, CAT_GENERIC_ERROR,
    CAT_GENERIC_WARNING, CAT_CBT,   CAT_BUFPOOL,    CAT_BAD_STRUCT,   CAT_IMAGE,         CAT_REGEX,
};

static MVBool pending[CAT_COUNT];
static MVBool anything;
static MVBool stopped[CAT_GENERIC_WARNING]; /* ram .. genericError */
static MVBool warningsOn = 1;               /* TemporarilySetWarnings */
static MVBool *warningStop;                 /* the last warning's call-site stop flag */
static SorryOfferFn warningOffer;           /* a warning that offers to act: what OK runs */
static char *warningOfferArg;               /* its argument (own copy) */
static std::atomic<int> errorsRecorded;     /* reports other than warnings, since the start */

/* Held numbers and texts. Own copies unless said otherwise. */
static int noMemoryWhere, diskFullWhere, badImageWhere;
static char *unfoundFileName;
static char unfoundReason[100]; /* why a file that is there could not be opened; "" when it is not there */
static char *databaseFileErrorMessage;
static char *genericErrorMessage, *genericErrorMessage2;
static char *genericWarningMessage, *genericWarningMessage2;
static char *imageErrorMessage;
static const char *cbtErrorMsg1, *cbtErrorMsg2; /* the reporter's texts, not copies */
static MVStatus bufpoolStatus;
static long bufpoolLine;
static const char *badStructName; /* a source tag: a literal of the caller's */
static long badStructLine;

/* Index error texts handed to SorryCBTError by SorryMirvakTreeFpos. */
static char treeErrorText1[64];
static char treeErrorText2[191]; /* 190 bytes used */

/* Fatal path. */
static std::atomic<int> fatalDepth{0};
static std::atomic<int> cleanupStarted{0};
enum { MAX_FATAL_CLEANUPS = 8 };
static void (*fatalCleanups[MAX_FATAL_CLEANUPS])(void);
static int nFatalCleanups;

/* ---- Helpers -------------------------------------------------------- */

/* Whether a report of this category may be recorded now. */
static MVBool
CanRecord(SorryCategory c)
{
  if (pending[c]) return 0;
  if (c < CAT_GENERIC_WARNING && stopped[c]) return 0;
  return 1;
}

static void
MarkPending(SorryCategory c)
{
  pending[c] = 1;
  anything = 1;
  if (c != CAT_GENERIC_WARNING) errorsRecorded++;
}

static const MVSorrySources unplugged = {};
static const MVSorrySources *sources = &unplugged;

void SorrySetSources(const MVSorrySources *s) { sources = s ? s : &unplugged; }

const char *
SorryFirstUnplugged(void)
{
  HOOK_NEEDS("SorrySetSources", *sources, unplugged, quiet, stateFolder, autoRecoveryFile, treeMessage);
  return nullptr;
}

static void
SorryBeep(void)
{
  if (!(sources->quiet && sources->quiet())) plat_beep();
}

static const char *
OrEmpty(const char *s)
{
  return s ? s : "";
}

/* A held copy of s (s may be null: no copy, no failure). Returns 0 when the
** copy could not be made. */
static MVBool
HoldCopy(char **slot, const char *s)
{
  *slot = nullptr;
  if (s == nullptr) return 1;
  *slot = MirvakStrDup(s);
  return *slot != nullptr;
}

static void
FreeHeld(char **slot)
{
  MirvakFreeIfNotNull(*slot);
  *slot = nullptr;
}

static void
FreeHeldTexts(SorryCategory c)
{
  switch (c) {
  case CAT_UNFOUND_FILE: FreeHeld(&unfoundFileName); break;
  case CAT_DATABASE_FILE: FreeHeld(&databaseFileErrorMessage); break;
  case CAT_GENERIC_ERROR:
    FreeHeld(&genericErrorMessage);
    FreeHeld(&genericErrorMessage2);
    break;
  case CAT_GENERIC_WARNING:
    FreeHeld(&genericWarningMessage);
    FreeHeld(&genericWarningMessage2);
    FreeHeld(&warningOfferArg);
    warningOffer = nullptr;
    break;
  case CAT_IMAGE: FreeHeld(&imageErrorMessage); break;
  case CAT_CBT: cbtErrorMsg1 = cbtErrorMsg2 = nullptr; break;
  default: break;
  }
}

/* Records a report of category c that holds a copy of text in *slot; 0 when
** it is refused (pending, stopped, a text still held) or the copy failed (the
** out-of-memory report with call site noMemoryWhereIfCopyFails then takes
** its place). */
static MVBool
RecordWithText(SorryCategory c, char **slot, const char *text, int noMemoryWhereIfCopyFails)
{
  if (!CanRecord(c) || *slot) return 0;
  if (!HoldCopy(slot, OrEmpty(text))) {
    SorryNoMemory(noMemoryWhereIfCopyFails);
    return 0;
  }
  MarkPending(c);
  return 1;
}

/* "error_log.mirvak" in the user's own state folder (never the shared data
** folder, which other users read and may not be ours to write); 0 when
** there is no state folder or the path does not fit. */
static MVBool
ErrorLogPath(char *path, size_t pathSize)
{
  const char *folder = sources->stateFolder ? sources->stateFolder() : nullptr;
  if (folder == nullptr) return 0;
  int n = snprintf(path, pathSize, "%serror_log.mirvak", folder);
  return n > 0 && (size_t)n < pathSize;
}

/* Headless runs have no one to show a report to: each report taken is also
** printed to standard error, as its dialog would show it, after the name of
** the program or tool that took it. */
static void ReportLines(SorryCategory c, char *line1, size_t line1Size, const char **first, const char **second);
static const char *echoName = "mirvak";

void
SorrySetEchoName(const char *name)
{
  echoName = name != nullptr && *name ? name : "mirvak";
}

static void
EchoReport(SorryCategory c)
{
  if (plat_backend() != PLAT_BACKEND_HEADLESS) return;
  char line1[256];
  const char *first, *second;
  ReportLines(c, line1, c == CAT_BUFPOOL ? 256 : 128, &first, &second);
  if (c == CAT_REGEX) first = "The search pattern is not a valid regular expression.";
  fprintf(stderr, "%s: %s%s%s\n", echoName, first, second ? " " : "", second ? second : "");
}

int
SorryErrorCount(void)
{
  return errorsRecorded;
}

/* ---- Recording reports ---------------------------------------------- */

void
SorryNoMemory(int where)
{
  if (!CanRecord(CAT_RAM)) return;
  noMemoryWhere = where;
  MarkPending(CAT_RAM);
  char num[24];
  snprintf(num, sizeof num, "%d", where);
  AppendMessageToErrorLog("SorryNoMemory", num);
  SorryBeep();
  EchoReport(CAT_RAM);
}

static std::atomic<bool> diskFullHushed;  /* SorryHushDiskFull */
static std::atomic<int> diskFullReports; /* SorryDiskFullCount */

MVBool
SorryHushDiskFull(MVBool hush)
{
  return diskFullHushed.exchange(hush != 0) ? 1 : 0;
}

int
SorryDiskFullCount(void)
{
  return diskFullReports;
}

void
SorryDiskFull(int where)
{
  diskFullReports++;
  if (diskFullHushed || !CanRecord(CAT_DISK)) return;
  diskFullWhere = where;
  MarkPending(CAT_DISK);
  char num[24];
  snprintf(num, sizeof num, "%d", where);
  AppendMessageToErrorLog("SorryDiskFull", num); /* no beep: the disk may be busy failing */
  EchoReport(CAT_DISK);
}

void
SorryTooManyWindows(void)
{
  if (!CanRecord(CAT_WINDOWS)) return;
  MarkPending(CAT_WINDOWS);
  SorryBeep();
  EchoReport(CAT_WINDOWS);
}

void
SorryFileNotFound(const char *fileName)
{
  if (!RecordWithText(CAT_UNFOUND_FILE, &unfoundFileName, fileName, 4800)) return;
  /* something at a full path that could not be opened: the OS says why */
  unfoundReason[0] = 0;
  if (fileName != nullptr && fileName[0] == '/' &&
      plat_path_unreadable_reason(fileName, unfoundReason, sizeof unfoundReason) != MV_OK)
    unfoundReason[0] = 0;
  AppendMessageToErrorLog("SorryFileNotFound", unfoundFileName);
  SorryBeep();
  EchoReport(CAT_UNFOUND_FILE);
}

void
SorryDatabaseFileError(const char *message)
{
  if (!RecordWithText(CAT_DATABASE_FILE, &databaseFileErrorMessage, message, 4850)) return;
  AppendMessageToErrorLog("SorryDatabaseFileError", databaseFileErrorMessage);
  SorryBeep();
  EchoReport(CAT_DATABASE_FILE);
}

void
SorryGenericError2(const char *message1, const char *message2)
{
  if (!CanRecord(CAT_GENERIC_ERROR) || genericErrorMessage) return;
  if (!HoldCopy(&genericErrorMessage, OrEmpty(message1)) || !HoldCopy(&genericErrorMessage2, message2)) {
    FreeHeld(&genericErrorMessage);
    SorryNoMemory(4852);
    return;
  }
  MarkPending(CAT_GENERIC_ERROR);
  AppendMessageToErrorLog("GenericError", genericErrorMessage);
  if (genericErrorMessage2) AppendMessageToErrorLog("GenericError", genericErrorMessage2);
  SorryBeep();
  EchoReport(CAT_GENERIC_ERROR);
}

void
SorryGenericError(const char *message)
{
  SorryGenericError2("Error:", message);
}

void
ReallySorryGenericWarning2(const char *message1, const char *message2, MVBool *stop)
{
  if (!warningsOn || (stop && *stop)) return;
  if (!CanRecord(CAT_GENERIC_WARNING) || genericWarningMessage) return;
  if (!HoldCopy(&genericWarningMessage, OrEmpty(message1)) || !HoldCopy(&genericWarningMessage2, message2)) {
    FreeHeld(&genericWarningMessage);
    SorryNoMemory(4853);
    return;
  }
  warningStop = stop;
  MarkPending(CAT_GENERIC_WARNING); /* warnings are not logged */
  SorryBeep();
  EchoReport(CAT_GENERIC_WARNING);
}

void
SorryWarningWithOffer(const char *message1, const char *message2, SorryOfferFn accept, const char *arg)
{
  if (!warningsOn || accept == nullptr) return;
  if (!CanRecord(CAT_GENERIC_WARNING) || genericWarningMessage) return;
  if (!HoldCopy(&genericWarningMessage, OrEmpty(message1)) || !HoldCopy(&genericWarningMessage2, message2) ||
      !HoldCopy(&warningOfferArg, OrEmpty(arg))) {
    FreeHeldTexts(CAT_GENERIC_WARNING);
    SorryNoMemory(4854);
    return;
  }
  warningStop = nullptr;
  warningOffer = accept;
  MarkPending(CAT_GENERIC_WARNING); /* warnings are not logged */
  SorryBeep();
  EchoReport(CAT_GENERIC_WARNING);
}

void
ReallySorryGenericWarning(const char *message, MVBool *stop)
{
  ReallySorryGenericWarning2("Warning:", message, stop);
}

void
SorryCBTError(const char *message1, const char *message2)
{
  if (!CanRecord(CAT_CBT)) return;
  cbtErrorMsg1 = message1;
  cbtErrorMsg2 = message2;
  MarkPending(CAT_CBT);
  AppendMessageToErrorLog(OrEmpty(message1), OrEmpty(message2));
  SorryBeep();
  EchoReport(CAT_CBT);
}

void
SorryMirvakTreeFpos(MirvakTree *tree, const char *context, int number, long fpos)
{
  /* The texts live in our static buffers and the pending report points at
  ** them, so they are only rewritten when the report can be taken. */
  if (!CanRecord(CAT_CBT)) return;
  int n = snprintf(treeErrorText1, sizeof treeErrorText1, "Index (Tree) Error: %s %d", OrEmpty(context), number);
  if (fpos != 0 && n >= 0 && n <= 63)
    snprintf(treeErrorText1 + n, sizeof treeErrorText1 - (size_t)n, " fpos = %ld", fpos);
  treeErrorText2[0] = '\0';
  if (sources->treeMessage) sources->treeMessage(tree, treeErrorText2, 190);
  treeErrorText2[190] = '\0';
  SorryCBTError(treeErrorText1, treeErrorText2);
}

void
SorryMirvakTree(MirvakTree *tree, const char *context, int number)
{
  SorryMirvakTreeFpos(tree, context, number, 0);
}

void
SorryBufpoolError(MVStatus status, long line)
{
  if (!CanRecord(CAT_BUFPOOL)) return;
  bufpoolStatus = status;
  bufpoolLine = line;
  MarkPending(CAT_BUFPOOL);
  char text[256];
  snprintf(text, sizeof text, "status=[%s], line=%ld", MVStatusMessage(status), line);
  AppendMessageToErrorLog("SorryBufpoolError", text);
  SorryBeep();
  EchoReport(CAT_BUFPOOL);
}

void
SorryInvalidStruct(const char *structName, long line)
{
  if (!CanRecord(CAT_BAD_STRUCT)) return;
  badStructName = structName;
  badStructLine = line;
  MarkPending(CAT_BAD_STRUCT);
  char text[256];
  snprintf(text, sizeof text, "%s-%ld", OrEmpty(structName), line);
  AppendMessageToErrorLog("SorryInvalidStruct", text);
  SorryBeep();
  EchoReport(CAT_BAD_STRUCT);
}

void
SorryImageError(const char *message, int where)
{
  if (!RecordWithText(CAT_IMAGE, &imageErrorMessage, message, 4855)) return;
  badImageWhere = where;
  AppendMessageToErrorLog("SorryImageError", imageErrorMessage);
  SorryBeep();
  EchoReport(CAT_IMAGE);
}

void
SorryRegexWarning(void)
{
  if (!CanRecord(CAT_REGEX)) return;
  MarkPending(CAT_REGEX); /* the report itself is the pending regex document */
  SorryBeep();
  EchoReport(CAT_REGEX);
}

/* ---- Other operations ----------------------------------------------- */

MVBool
TemporarilySetWarnings(MVBool onOff)
{
  MVBool was = warningsOn;
  warningsOn = onOff;
  return was;
}

void
IgnoreDatabaseErrors(MVBool ignore)
{
  stopped[CAT_DATABASE_FILE] = ignore;
  stopped[CAT_CBT] = ignore;
  stopped[CAT_IMAGE] = ignore;
}

/* Entries made before the data folder is known (a file named on the command
** line that does not exist, a fatal error early in start-up) are held here
** and written as soon as the log can be opened. Bounded: a runaway caller
** cannot eat memory before start-up ends. */
static std::string heldLogEntries;
static const size_t heldLogMax = 64 * 1024;

/* Appends text to the log file; 1 when written. */
static MVBool
WriteToErrorLog(const std::string &text)
{
  char path[1100];
  if (!ErrorLogPath(path, sizeof path)) return 0;
  PlatFile fd = -1;
  if (plat_file_open(path, PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_APPEND, &fd) != MV_OK) return 0;
  /* One write per entry, so entries of two processes never interleave. */
  MVStatus st = plat_file_write(fd, text.data(), text.size());
  plat_file_close(fd);
  return st == MV_OK;
}

void
ErrorLogWriteHeld(void)
{
  if (!heldLogEntries.empty() && WriteToErrorLog(heldLogEntries)) heldLogEntries.clear();
}

void
ErrorLogFinish(void)
{
  ErrorLogWriteHeld();
  if (heldLogEntries.empty()) return;
  fprintf(stderr, "%s: the error log could not be written; its entries follow.\n%s", echoName, heldLogEntries.c_str());
  heldLogEntries.clear();
}

void
AppendMessageToErrorLog(const char *msg1, const char *msg2)
{
  char stamp[32];
  time_t now = time(nullptr);
  struct tm utc;
  if (gmtime_r(&now, &utc) == nullptr || strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
    snprintf(stamp, sizeof stamp, "?");

  std::string entry = std::string(stamp) + " " + OrEmpty(msg1) + "\n" + OrEmpty(msg2) + "\n\n";
  ErrorLogWriteHeld();
  if (!heldLogEntries.empty() || !WriteToErrorLog(entry)) {
    if (heldLogEntries.size() + entry.size() <= heldLogMax) heldLogEntries += entry;
  }
}

/* The two lines of a pending report, formatted into line1 when needed. */
static void
ReportLines(SorryCategory c, char *line1, size_t line1Size, const char **first, const char **second)
{
  *first = line1;
  *second = nullptr;
  switch (c) {
  case CAT_RAM: snprintf(line1, line1Size, "Not enough memory (%d).", noMemoryWhere); break;
  case CAT_DISK: snprintf(line1, line1Size, "Not enough room on disk (%d).", diskFullWhere); break;
  case CAT_WINDOWS:
    *first = "Too many windows are open. To close a window, click";
    *second = "on the close box on the left side of its title-bar.";
    break;
  case CAT_UNFOUND_FILE:
    if (unfoundReason[0] != 0) snprintf(line1, line1Size, "Cannot open file (%s):", unfoundReason);
    else *first = "File not found:";
    *second = unfoundFileName;
    break;
  case CAT_DATABASE_FILE:
    *first = "Database file error:";
    *second = databaseFileErrorMessage;
    break;
  case CAT_GENERIC_ERROR:
    *first = OrEmpty(genericErrorMessage);
    *second = genericErrorMessage2;
    break;
  case CAT_GENERIC_WARNING:
    *first = OrEmpty(genericWarningMessage);
    *second = genericWarningMessage2;
    break;
  case CAT_CBT:
    *first = OrEmpty(cbtErrorMsg1);
    *second = cbtErrorMsg2;
    break;
  case CAT_BUFPOOL:
    snprintf(line1, line1Size, "Bufpool error (%s) at %ld.", MVStatusMessage(bufpoolStatus), bufpoolLine);
    *second = "You should report this error and quit!";
    break;
  case CAT_BAD_STRUCT:
    snprintf(line1, line1Size, "Invalid structure error %s-%ld.", OrEmpty(badStructName), badStructLine);
    *second = "You should report this error and quit!";
    break;
  case CAT_IMAGE:
    snprintf(line1, line1Size, "Image error (%d):", badImageWhere);
    *second = imageErrorMessage;
    break;
  default: *first = ""; break;
  }
}

/* After a buffer-pool report: the pool can no longer be trusted. */
static void
AfterBufpoolReport(void)
{
  const MVReportHooks *r = HookReports();
  const char *autoPath = sources->autoRecoveryFile ? sources->autoRecoveryFile() : nullptr;
  PlatFileInfo info = {};
  if (autoPath && plat_path_info(autoPath, &info) == MV_OK && info.exists) {
    r->ack(nullptr, "Mirvak will now quit without saving,", "so you can load the last auto-recovery file.");
    r->quitWithoutSaving();
  } else {
    r->ack(nullptr, "You should quit without saving", "to avoid overwriting good files.");
  }
}

MVBool
SayIfSorry(void)
{
  if (!anything) return 0;
  const MVReportHooks *r = HookReports();

  SorryCategory c = CAT_COUNT;
  for (SorryCategory k : showOrder)
    if (pending[k]) {
      c = k;
      break;
    }
  if (c == CAT_COUNT) {
    /* Everything was taken by earlier ticks: nothing to show. */
    anything = 0;
    return 0;
  }
  pending[c] = 0;
  /* Keys typed before a report must not act on its box, so they are dropped
  ** as a box is about to show, and only then: a look that finds nothing to
  ** show, or a report no longer shown, keeps what the user typed after the
  ** last box closed (Ctrl+Q at once after its Return, before the next tick). */

  if (c == CAT_GENERIC_WARNING && warningOffer != nullptr) {
    /* asked as a question; what OK does runs once the texts are let go,
    ** since it may record reports of its own */
    char unused[2];
    const char *l1, *l2;
    ReportLines(c, unused, sizeof unused, &l1, &l2);
    SorryOfferFn accept = warningOffer;
    std::string arg = OrEmpty(warningOfferArg);
    r->flushInput();
    MVBool yes = r->ask(MV_QUESTION_OK_CANCEL, nullptr, l1, l2) == MV_ANSWER_YES;
    FreeHeldTexts(c);
    if (yes) accept(arg.c_str());
    return 1;
  }
  if (c == CAT_GENERIC_WARNING) {
    MVBool *stop = warningStop;
    if (stop && !*stop) {
      char unused[2];
      const char *l1, *l2;
      ReportLines(c, unused, sizeof unused, &l1, &l2);
      r->flushInput();
      r->ackAndStop(l1, l2, stop);
    }
  } else if (!stopped[c]) {
    r->flushInput();
    if (c == CAT_REGEX) {
      r->showRegexError();
    } else {
      char line1[256];
      const char *l1, *l2;
      /* formatted first lines are cut to 127 bytes, the buffer error's to 255 */
      ReportLines(c, line1, c == CAT_BUFPOOL ? 256 : 128, &l1, &l2);
      r->ackAndStop(l1, l2, &stopped[c]);
    }
  }
  FreeHeldTexts(c);
  if (c == CAT_BUFPOOL) AfterBufpoolReport();
  return 1;
}

void
SorryResetForTests(void)
{
  for (int c = 0; c < CAT_COUNT; c++) {
    FreeHeldTexts((SorryCategory)c);
    pending[c] = 0;
  }
  for (MVBool &s : stopped) s = 0;
  anything = 0;
  warningsOn = 1;
  warningStop = nullptr;
  errorsRecorded = 0;
}

/* ---- Fatal error ---------------------------------------------------- */

void
MirvakFatalCleanupRegister(void (*fn)(void))
{
  if (fn == nullptr) return;
  for (int i = 0; i < nFatalCleanups; i++)
    if (fatalCleanups[i] == fn) return;
  if (nFatalCleanups < MAX_FATAL_CLEANUPS) fatalCleanups[nFatalCleanups++] = fn;
}

/* Runs the clean-up hooks once per process, whoever gets here first. */
static void
RunFatalCleanups(void)
{
  if (cleanupStarted.exchange(1) != 0) return;
  for (int i = 0; i < nFatalCleanups; i++) fatalCleanups[i]();
}

[[noreturn]] static void
EndProcessAfterFatalError(void)
{
  RunFatalCleanups();
  fflush(nullptr);
  /* No destructors or atexit handlers: the program's state is not to be
  ** trusted any more, and the shutdown order must not run. */
  _exit(255);
}

static const char *
BaseName(const char *path)
{
  if (path == nullptr) return "";
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void
MirvakFatalErrorFileLine(const char *msg, const char *fname, long line)
{
  char where[128];
  snprintf(where, sizeof where, "%s line %ld", BaseName(fname), line);

  int depth = ++fatalDepth;
  if (depth > 1) {
    /* A fatal error inside the fatal path (a paint behind the dialog, a
    ** failing clean-up): returning would carry on in broken state. */
    if (depth == 2) AppendMessageToErrorLog(where, OrEmpty(msg));
    EndProcessAfterFatalError();
  }

  AppendMessageToErrorLog(where, OrEmpty(msg));
  /* The log needs the data folder, which a fatal error early in start-up
  ** comes before; standard error always reaches whoever started us. */
  fprintf(stderr, "Mirvak Internal Error: %s (%s)\n", OrEmpty(msg), where);
  int savedErrno = errno;
  plat_beep();
  char fileLine[600];
  snprintf(fileLine, sizeof fileLine, "%s %ld", BaseName(fname), line);
  int shown = plat_fatal_dialog("Mirvak Internal Error", OrEmpty(msg), fileLine, "Terminate Mirvak");
  if (shown == 1) {
    AppendMessageToErrorLog("DialogBox shown.", "Quitting.");
  } else {
    char err[64];
    snprintf(err, sizeof err, "Last error=%d", savedErrno);
    AppendMessageToErrorLog("DialogBox failed; quitting.", err);
  }
  EndProcessAfterFatalError();
}
