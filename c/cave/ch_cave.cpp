/*
** ch_cave.cpp: the cave game's host, which plays the engine (ch_cavea) in a
** document.
**
** One game runs at a time, in `caveWenjian`: the engine's lines are appended
** at the end of that document, and the last non-empty line is played when
** the player presses Enter there. Saving the document suspends the game:
** the engine's record goes to the top of the document, one number a line,
** under the button line that resumes it. The record is outside input by the
** time it comes back: it is read whole and handed to the engine, which
** checks it before anything changes; only a good record is deleted.
**
** The game's document is forgotten when it is freed (a freeing hook of the
** document layer), which ends the game silently.
*/
#include "cave/ch_cave.h"

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "dict/ch_dict.h"
#include "dict/ch_feathook.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define CAVE_TITLE "Cave Adventure"
#define CAVE_RESUME_BUTTON "<wow cmd='recave'/>Resume Cave Adventure"
#define CAVE_INPUT_MAX 1024

static const char caveNewFileName[] = "cave.mirvak";
static const char caveOldFileName[] = "cave.u8";

static Wenjian *caveWenjian;     /* the running game's document, or null */
static CaveLineSinkFn lineSink;  /* lines go here instead when set */
static void *lineSinkData;
static MVBool freeingHookSet;
static MVBool stopOneCaveWarning;

static void
CaveForgetFreedWenjian(Wenjian *w)
{
  if (w != nullptr && w == caveWenjian) {
    caveWenjian = nullptr;
    CaveAbandon();
  }
}

static void
WatchCaveWenjian(Wenjian *w)
{
  if (!freeingHookSet && WjFreeingHookRegister(CaveForgetFreedWenjian) == MV_OK) freeingHookSet = 1;
  caveWenjian = w;
}

void
CaveSetLineSink(CaveLineSinkFn fn, void *data)
{
  lineSink = fn;
  lineSinkData = data;
}

MVBool
CaveWindowIsAlive(void)
{
  return caveWenjian != nullptr;
}

Wenjian *
CaveWindow(void)
{
  return caveWenjian;
}

void
CaveWriteLine(const char *msg)
{
  if (lineSink) {
    lineSink(msg ? msg : "", lineSinkData);
    return;
  }
  Wenjian *w = caveWenjian;
  if (w == nullptr) return;
  WjAppendWithNewline(w, msg ? msg : "");
  WjHighlightEnd(w);
  WjGoToBottom(w);
}

int
CaveFGets(char *buf, int bufSize, FILE *f)
{
  if (bufSize < 2 || fgets(buf, bufSize, f) == nullptr) return 0;
  size_t n = strlen(buf);
  if (n > 0 && buf[n - 1] == '\n') {
    buf[--n] = '\0';
  } else if (!feof(f)) {
    return -1; /* longer than the buffer */
  }
  if (n > 0 && buf[n - 1] == '\r') buf[--n] = '\0';
  /* UTF-8: each lead byte followed by its continuation bytes */
  for (size_t i = 0; i < n;) {
    unsigned char c = (unsigned char)buf[i];
    size_t more;
    if (c < 0x80) more = 0;
    else if (c >= 0xC2 && c <= 0xDF) more = 1;
    else if ((c & 0xF0) == 0xE0) more = 2;
    else if (c >= 0xF0 && c <= 0xF4) more = 3;
    else return -1;
    if (i + more >= n && more > 0) return -1;
    for (size_t k = 1; k <= more; k++)
      if (((unsigned char)buf[i + k] & 0xC0) != 0x80) return -1;
    i += more + 1;
  }
  return 1;
}

static void
WarnOneCaveAtATime(void)
{
  ReallySorryGenericWarning2("Warning:", "Only one cave at a time!", &stopOneCaveWarning);
}

static MVBool
GameIsRunning(void)
{
  if (caveWenjian != nullptr && !CaveIsRunning()) caveWenjian = nullptr;
  return caveWenjian != nullptr;
}

/* ---- The suspend record in the document -------------------------------------- */

static void
CaveSuspendWriteNumber(Plongh number, int count, void *data)
{
  Wenjian *w = (Wenjian *)data;
  char buf[32];
  if (count == 0) {
    WjGoToTop(w);
    WjInsert(w, CAVE_RESUME_BUTTON "\n", (WjPos)strlen(CAVE_RESUME_BUTTON "\n"));
  }
  int n = snprintf(buf, sizeof buf, "%ld\n", (long)number);
  WjInsert(w, buf, (WjPos)n);
  if (count == -1) {
    /* the view goes up with the caret, so the Resume button shows */
    WjSetHighlightRange(w, 0, 0);
    WjGoToTop(w);
    LAFlushTop(w);
    InvalidateVindo(w);
  }
}

/* Reads the record at the top of w without changing it: the values and the
** bytes it takes. MV_NOT_OK when the top is not a whole record. */
static MVStatus
ReadRecord(Wenjian *w, std::vector<Plongh> &values, WjPos *recordBytes)
{
  char line[104];
  WjGoToTop(w);
  int used = WjReadChompLineAndMove(w, line, sizeof line);
  if (used <= 0 || strcmp(line, CAVE_RESUME_BUTTON) != 0) return MV_NOT_OK;
  WjPos bytes = (WjPos)used;
  for (int i = 0; i <= CAVE_RECORD_VALUES; i++) {
    used = WjReadChompLineAndMove(w, line, sizeof line);
    if (used <= 0) break;
    bytes += (WjPos)used;
    char *end;
    errno = 0;
    long v = strtol(line, &end, 10);
    if (end == line || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) break;
    values.push_back((Plongh)v);
  }
  *recordBytes = bytes;
  return values.empty() ? MV_NOT_OK : MV_OK;
}

static void
DeleteRecord(Wenjian *w, WjPos bytes)
{
  WjGoToTop(w);
  WjDelete(w, bytes);
}

/* ---- Starting, playing, suspending --------------------------------------------- */

static MVStatus
LocalStartCaveAdventure(MVBool resuming)
{
  Wenjian *w = caveWenjian;
  FILE *f = OpenDatabaseFileNoWarning(caveNewFileName, "r");
  if (f == nullptr) f = OpenDatabaseFileNoWarning(caveOldFileName, "r");
  if (f == nullptr) {
    SorryDatabaseFileError(caveNewFileName);
    return MV_NOT_OK;
  }
  /* the game's own document takes typing, whatever it was before */
  WjEditingIsEnabled(w, MV_SET_TRUE);
  MVStatus st = MV_NOT_OK;
  if (InitializeCaveAdventure(f, resuming)) {
    st = MV_OK;
    if (resuming) {
      std::vector<Plongh> values;
      WjPos bytes = 0;
      if (ReadRecord(w, values, &bytes) != MV_OK) {
        CaveAbandon();
        st = MV_NOT_OK;
      } else {
        int r = CaveResume(values.data(), (int)values.size());
        if (r < 0) st = MV_NOT_OK;
        else DeleteRecord(w, bytes);
        if (r == 0) CaveWriteLine("Game Over.");
      }
    }
    if (st == MV_OK) CaveWriteLine("");
  }
  fclose(f);
  InvalidateVindo(w);
  return st;
}

/* Makes w the game's document and starts a game in it, new or resumed;
** MV_NOT_OK (after the warning) while another game runs. */
static MVStatus
PlayInDocument(Wenjian *w, MVBool resuming)
{
  if (GameIsRunning()) {
    WarnOneCaveAtATime();
    return MV_NOT_OK;
  }
  if (w == nullptr) return MV_NOT_OK;
  WatchCaveWenjian(w);
  MVStatus st = LocalStartCaveAdventure(resuming);
  if (st != MV_OK && resuming) CaveWriteLine("Cannot resume.");
  if (resuming) { /* the view comes down from the record's button to the game's last line */
    Vindo *v = WjVindo(w);
    if (v != nullptr && VVCountRows(v) > 0) LAGoAnyRow(w, WjNBytes(w), VVCountRows(v));
    InvalidateVindo(w);
  }
  if (st != MV_OK || !CaveIsRunning()) caveWenjian = nullptr;
  return st;
}

MVStatus
CaveStartInDocument(Wenjian *w)
{
  return PlayInDocument(w, 0);
}

void
StartCaveAdventure(void)
{
  if (GameIsRunning()) {
    WarnOneCaveAtATime();
    return;
  }
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return;
  WjSetTitle(w, CAVE_TITLE);
  PlayInDocument(w, 0);
}

MVStatus
ResumeCaveAdventure(Wenjian *w)
{
  return PlayInDocument(w, 1);
}

/* The last line of w with text, at most CAVE_INPUT_MAX bytes from its start. */
static std::string
LastLineWithText(Wenjian *w)
{
  Twxt *t = WjText(w);
  WjPos end = TwxtSeekEnd(t);
  if ((u32)end == 0xFFFFFFFFu) return "";
  std::string rev;
  int c;
  while ((c = TwxtGetPreviousByte(t)) != -1) {
    if (c == '\n') {
      if (!rev.empty()) break;
      continue;
    }
    if (c == '\r' && rev.empty()) continue;
    rev += (char)c;
  }
  std::string line(rev.rbegin(), rev.rend());
  if (line.size() > CAVE_INPUT_MAX) {
    size_t n = CAVE_INPUT_MAX;
    while (n > 0 && ((unsigned char)line[n] & 0xC0) == 0x80) n--;
    line.resize(n);
  }
  TwxtSeekEnd(t);
  return line;
}

void
CaveDealWithEnterKey(Wenjian *w)
{
  if (w == nullptr || w != caveWenjian || !CaveIsRunning()) return;
  std::string input = LastLineWithText(w);
  if (input.empty()) return;
  if (DoCaveAdventure(input.c_str())) {
    CaveWriteLine("");
  } else {
    if (input != "suspend") CaveWriteLine("Game Over.");
    caveWenjian = nullptr;
  }
  InvalidateVindo(w);
}

MVStatus
SuspendCaveAdventure(Wenjian *w)
{
  if (w == nullptr || w != caveWenjian || !CaveIsRunning()) return MV_NOT_OK;
  CaveSuspend(CaveSuspendWriteNumber, w);
  caveWenjian = nullptr;
  InvalidateVindo(w);
  return MV_OK;
}

/* ---- Hooks for the game's window ----------------------------------------------- */

static MVBool IsCaveWindow(Wenjian *w) { return w != nullptr && w == CaveWindow(); }
static void SuspendBeforeSave(Wenjian *w) { SuspendCaveAdventure(w); }

static const MVWindowHooks caveHooks = {
    .owns = IsCaveWindow,
    .beforeSave = SuspendBeforeSave,
    .enterAtEnd = 1,
    .afterEnter = CaveDealWithEnterKey,
};

/* The game's commands: "cave" starts a game, "recave" resumes the one a file
** window holds. */
static MVStatus
CaveCommand(MirvakEvent *, Wenjian *, const char *, const char *)
{
  StartCaveAdventure();
  return MV_OK;
}

static MVStatus
RecaveCommand(MirvakEvent *, Wenjian *w, const char *, const char *)
{
  return IsFileWindow(w) ? ResumeCaveAdventure(w) : MV_ERR_PARAM;
}

static const MVCommandOps caveCommand = {.inPlace = CaveCommand};
static const MVCommandOps recaveCommand = {.inPlace = RecaveCommand};
static const MVUsageRecord caveUsage = {
    .num = UU_CAVE, .name = "cave", .command = "cave", .actsInPlace = 1, .commandOps = &caveCommand};
static const MVUsageRecord recaveUsage = {
    .num = UU_RECAVE, .name = "cave", .command = "recave", .actsInPlace = 1, .commandOps = &recaveCommand};

void
CaveRegisterHooks(void)
{
  UUAddWindowHooks(&caveHooks);
  UURegisterUsage(&caveUsage);
  UURegisterUsage(&recaveUsage);
}
