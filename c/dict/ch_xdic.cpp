/*
** ch_xdic.cpp: dictionary locations, file names and the start-up identity
** check.
**
** Each of the three dictionaries (words, characters, English-Chinese) is a
** record file and one or two index files in the database folder. This
** module owns the one MirDbLocation of the run: its path (ending in one "/")
** and the format flags DictInitialize finds. Every file of a dictionary
** carries the same identity stamp (base/ch_dbid); DictInitialize reads the
** record file's stamp and each index's stamp key and reports a dictionary
** whose files do not match. Files are opened by exact name; the older names
** (".db", ".tre") are recognised case-free but still opened as written in
** the table below. Leans on base/ch_path (the folder, opening) and
** base/ch_tree (index files).
*/
#include "dict/ch_xdic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "dict/ch_dictbuild.h"
#include "dict/ch_dictwait.h"
#include "dict/ch_recent_vocab.h"
#include "text/ch_w.h"
#include "plat.h"

/* Current and older names, record file first, then the index files. */
typedef struct DictNames {
  const char *current[3]; /* null-padded */
  const char *older[3];
  const char *description;
} DictNames;

static const DictNames dictNames[N_CHOOSE_DICT] = {
    {{"cidian.mirvakdb", "cidian.mirvaktree", nullptr}, {"cidian.db", "cidian.tre", nullptr}, "Chinese words"},
    {{"zidian.mirvakdb", "zidian.mirvaktree", "zidian.ndx"},
     {"zidian.db", "zidian.tre", "zidian.ndx"},
     "Chinese characters"},
    {{"yinghan.mirvakdb", "yinghan.mirvaktree", nullptr},
     {"yinghan.db", "yinghan.tre", nullptr},
     "English to Chinese"},
};


static MirDbLocation *theLocation; /* the database folder; null before InitializeXdic */

static MirDbLocation *
currentLocation(ChooseDictCZY czy)
{
  return czy >= 0 && czy < N_CHOOSE_DICT ? theLocation : nullptr;
}

void
XdicForget(void)
{
  if (theLocation != nullptr) {
    MirvakFree((void *)theLocation->path);
    MirvakFree(theLocation);
  }
  theLocation = nullptr;
}

void
InitializeXdic(void)
{
  char path[MV_PATH_BUF];
  size_t len;
  MirDbLocation *loc;
  if (GetMirvakPath(path, sizeof path, BINPATH) != MV_OK) {
    SorryDatabaseFileError("InitializeXdic path");
    return;
  }
  len = strlen(path);
  if (len < 2) {
    SorryDatabaseFileError("InitializeXdic len");
    return;
  }
  loc = (MirDbLocation *)MirvakAlloc(sizeof *loc);
  char *p = (char *)MirvakAlloc(len + 2);
  if (loc == nullptr || p == nullptr) {
    MirvakFreeIfNotNull(loc);
    MirvakFreeIfNotNull(p);
    SorryNoMemory(3400);
    return;
  }
  memset(loc, 0, sizeof *loc);
  memcpy(p, path, len + 1);
  if (p[len - 1] != '/') strcpy(p + len, "/");
  loc->path = p;
  XdicForget();
  theLocation = loc;
  InstantLookupSetCurrentString(nullptr);
}

MirDbLocation *
GetDictionaryFileLocationFromCZY(ChooseDictCZY czy)
{
  return currentLocation(czy);
}

MVBool
DbLocationIsOriginal(const MirDbLocation *loc)
{
  return loc != nullptr && loc == theLocation;
}

ChooseDictCZY
GetCZYFromDbFileName(const char *name)
{
  if (name == nullptr) return CHOOSE_DICT_UNKNOWN;
  for (int czy = 0; czy < N_CHOOSE_DICT; czy++) {
    for (int i = 0; i < 3; i++) {
      const char *cur = dictNames[czy].current[i], *old = dictNames[czy].older[i];
      if (cur != nullptr && strcmp(name, cur) == 0) return czy;
      if (old != nullptr && strcasecmp(name, old) == 0) return czy;
    }
  }
  return CHOOSE_DICT_UNKNOWN;
}

MirDbLocation *
GetDictionaryFileLocationFromName(const char *name)
{
  return currentLocation(GetCZYFromDbFileName(name));
}

static const char *
nameForLoc(ChooseDictCZY czy, const MirDbLocation *loc, int which, const char *zdlName, const char *warning,
           MVBool *stop)
{
  if (czy == CHOOSE_DICT_ZDL) return zdlName;
  if (czy < 0 || czy >= N_CHOOSE_DICT) {
    ReallySorryGenericWarning(warning, stop);
    return "?";
  }
  if (loc == nullptr) loc = currentLocation(czy);
  return loc != nullptr && loc->hasNewName[czy] ? dictNames[czy].current[which] : dictNames[czy].older[which];
}

const char *
CZYDatabaseNameForLoc(ChooseDictCZY czy, const MirDbLocation *loc)
{
  static MVBool stop;
  return nameForLoc(czy, loc, 0, "zdl.mirvakdb", "CZYDatabaseNameForLoc", &stop);
}

const char *
CZYTreeNameForLoc(ChooseDictCZY czy, const MirDbLocation *loc)
{
  static MVBool stop;
  return nameForLoc(czy, loc, 1, "zdl.mirvaktree", "CZYTreeNameForLoc", &stop);
}

const char *CZYDatabaseName(int czy) { return CZYDatabaseNameForLoc(czy, nullptr); }
const char *CZYTreeName(int czy) { return CZYTreeNameForLoc(czy, nullptr); }

FILE *
OpenDatabaseCZYSetLoc(ChooseDictCZY czy, const char *mode, UUsage *u)
{
  MirDbLocation *loc = u != nullptr ? UUUDbLoc(u) : nullptr;
  return OpenDictionaryFileSetLoc(CZYDatabaseNameForLoc(czy, loc), mode, u);
}

FILE *
OpenDatabaseCZY(ChooseDictCZY czy, const char *mode)
{
  return OpenDatabaseCZYSetLoc(czy, mode, nullptr);
}

FILE *
OpenZdlDatabase(const char *mode)
{
  return OpenDatabaseFile("zdl.mirvakdb", mode);
}

MirvakTree *
OpenZdlTree(char mode)
{
  MirvakTree *t = TreeOpenNoWarning("zdl.mirvaktree", mode);
  return t != nullptr ? t : TreeOpen("zdl.mirvaktree", mode);
}

MVStatus
GetFullPathFromLocName(char *fullPath, size_t fullPathSize, const char *locStr, const char *name)
{
  size_t cap = fullPathSize < 512 ? fullPathSize : 512;
  size_t fl, nl;
  MVBool sep;
  if (fullPath == nullptr || cap == 0 || locStr == nullptr || name == nullptr) return MV_ERR_PARAM;
  fullPath[0] = 0;
  fl = strlen(locStr);
  nl = strlen(name);
  sep = fl == 0 || locStr[fl - 1] != '/';
  if (fl + (sep ? 1 : 0) + nl + 1 > cap) return MV_NOT_OK;
  snprintf(fullPath, cap, "%s%s%s", locStr, sep ? "/" : "", name);
  return MV_OK;
}

FILE *
OpenFileFromDbLoc(const MirDbLocation *loc, const char *name, const char *mode)
{
  char path[MV_PATH_BUF];
  if (loc == nullptr || loc->path == nullptr) {
    SorryGenericError("OpenFileFromDbLoc loc");
    return nullptr;
  }
  if (GetFullPathFromLocName(path, sizeof path, loc->path, name) != MV_OK) return nullptr;
  return OpenDataFile(path, mode);
}

MVStatus
GetCZYDictFullPathString(char *fullPath, size_t size, ChooseDictCZY czy)
{
  MirDbLocation *loc = currentLocation(czy);
  if (loc == nullptr || loc->path == nullptr) return MV_ERR_PARAM;
  if (fullPath == nullptr || strlen(loc->path) + 1 > size) return MV_ERR_BUF_TOO_SMALL;
  strcpy(fullPath, loc->path);
  return MV_OK;
}

/* This system reads only the newer formats of these two dictionaries. */
MVBool CurrentYinghanIsModern(void) { return 1; }
MVBool UsedYinghanIsModern(UUsage *) { return 1; }
MVBool CurrentZidianIsModern(void) { return 1; }
MVBool UsedZidianIsModern(UUsage *) { return 1; }

MVBool
CurrentCidianHasJianFan(void)
{
  MirDbLocation *loc = currentLocation(CHOOSE_DICT_CIDIAN);
  return loc != nullptr && loc->jianFanCidian;
}

MVBool
CurrentYinghanHasJianFan(void)
{
  MirDbLocation *loc = currentLocation(CHOOSE_DICT_YINGHAN);
  return loc != nullptr && loc->jianFanYinghan;
}

MVStatus
GetCZYLabelFromWenjianTopLine(Wenjian *w, ChooseDictCZY *czyP)
{
  static const char *const labels[N_CHOOSE_DICT] = {"cidian", "zidian", "yinghan"};
  char line[31];
  WjPos saved;
  if (w == nullptr || czyP == nullptr) return MV_ERR_PARAM;
  saved = WjGetPos(w);
  WjGoToTop(w);
  WjReadChompLine(w, line, sizeof line);
  WjSetPos(w, saved);
  for (int czy = 0; czy < N_CHOOSE_DICT; czy++) {
    if (strncmp(line, labels[czy], strlen(labels[czy])) == 0) {
      *czyP = czy;
      return MV_OK;
    }
  }
  return MV_NOT_OK;
}

int64_t
CZYFindKeyInTree(const void *key, MVTreeKeyLen keyLen, ChooseDictCZY czy, UUsage *u, MVStatus *statusP)
{
  MirvakItem item = 0;
  MVTreeStatus ts;
  int64_t result = -1;
  MVStatus st = MV_ERROR;
  MirvakTree *tree = TreeOpenSetLocW(CZYTreeNameForLoc(czy, u != nullptr ? UUUDbLoc(u) : nullptr), 'r', u, 0);
  if (tree != nullptr) {
    ts = MirvakTreeFind(tree, key, keyLen, &item);
    if (ts == MV_TREE_FOUND) {
      result = item;
      st = MV_OK;
    } else if (ts == MV_TREE_NOT_FOUND || ts == MV_TREE_PAST) {
      st = MV_OK;
    }
    MirvakTreeClose(tree);
  }
  if (statusP != nullptr) *statusP = st;
  return result;
}

/* ---- Identity check ------------------------------------------------------ */

MVStatus
ReadDbID(DBID *d, const MirDbLocation *loc, const char *name, int kind, char *msgBuf)
{
  enum { MSG_SIZE = 500 };
  char path[MV_PATH_BUF];
  MVStatus st;
  memset(d, 0, sizeof *d);
  if (msgBuf != nullptr) msgBuf[0] = 0;
  if (loc == nullptr || loc->path == nullptr) return MV_ERR_PARAM;
  if (GetFullPathFromLocName(path, sizeof path, loc->path, name) != MV_OK) return MV_ERR_PARAM;
  if (kind == 3) {
    st = DbIdReadFromModernTree(d, path);
  } else {
    FILE *f = OpenDataFile(path, "rb");
    if (f == nullptr) {
      /* another program's change of the records is under way */
      st = errno == EWOULDBLOCK && MirvakTreeFileInUse() ? MV_ERR_FLCKD : MV_ERR_FNF;
    } else {
      st = DbIdRead(d, f, kind);
      fclose(f);
    }
  }
  if (msgBuf == nullptr || st == MV_OK) return st;
  PlatFileInfo info;
  if (st == MV_ERR_FNF && kind == 3 && plat_path_info(path, &info) == MV_OK && info.exists) {
    /* there, but it will not open: say what is wrong with it */
    char why[300];
    MirvakTreeOpenFailureText(path, why, sizeof why);
    snprintf(msgBuf, MSG_SIZE, "Cannot read %s (%s): %s", name, loc->path, why);
    return MV_ERR_READ;
  }
  if (st == MV_ERR_FLCKD) {
    char why[300];
    MirvakTreeOpenFailureText(path, why, sizeof why);
    snprintf(msgBuf, MSG_SIZE, "Cannot read %s (%s): %s", name, loc->path, why);
  } else if (st == MV_ERR_FNF) snprintf(msgBuf, MSG_SIZE, "File not found: %s (%s)", name, loc->path);
  else if (st == MV_ERR_SEEK || st == MV_ERR_READ) snprintf(msgBuf, MSG_SIZE, "Error reading file: %s", name);
  else if (st == MV_ERR_DBID)
    snprintf(msgBuf, MSG_SIZE, "The database id is unrecognized or incompatible: %s", name);
  else if (st == MV_ERR_DBID_FIELD) snprintf(msgBuf, MSG_SIZE, "Field test version: %s", name);
  else snprintf(msgBuf, MSG_SIZE, "Database error (%s): %s", MVStatusMessage(st), name);
  return st;
}

/* How many of the engine's lock waits (five seconds each) the check waits
** for another program that is changing a dictionary: two minutes. */
#define WRITER_WAITS 24

/* The program's start checks before its window shows, so it never waits
** there for another program's change: a dictionary found in use is left to
** ch_dictwait, which checks it again once the change is over. */
static MVBool checkWithoutWaiting;

/* Opens a dictionary's main index read-only for the identity check. A
** program changing the dictionary holds the index locked until its change is
** whole (or undone, should it die); the check waits for that, longer than an
** ordinary open does and saying so once, so that neither a start nor a tool
** goes on without the dictionary, or reads half a change, while the writer
** is at work. Null with msg and *st set when it will not open. */
static MirvakTree *
openIndexForCheck(const MirDbLocation *loc, const char *name, char *msg, char *waitPath, MVStatus *st)
{
  enum { MSG_SIZE = 500 };
  char path[MV_PATH_BUF];
  *st = MV_ERR_FNF;
  if (GetFullPathFromLocName(path, sizeof path, loc->path, name) != MV_OK) {
    snprintf(msg, MSG_SIZE, "File not found: %s (%s)", name, loc->path);
    return nullptr;
  }
  MirvakTree *tree = MirvakTreeOpenReadOnly(path);
  if (tree == nullptr && checkWithoutWaiting && MirvakTreeFileInUse()) {
    /* the index to wait for */
    snprintf(msg, MSG_SIZE, "%s", path);
    snprintf(waitPath, MV_PATH_BUF, "%s", path);
    *st = MV_ERR_FLCKD;
    return nullptr;
  }
  for (int i = 0; tree == nullptr && MirvakTreeFileInUse() && i < WRITER_WAITS; i++) {
    if (i == 0) {
      char note[MV_PATH_BUF + 200];
      snprintf(note, sizeof note,
               "%s is being changed by another program: waiting for the change to finish (at most two minutes)", path);
      MirvakTreeNote(note);
    }
    tree = MirvakTreeOpenReadOnly(path);
  }
  if (tree != nullptr) return tree;
  PlatFileInfo info;
  if (plat_path_info(path, &info) == MV_OK && info.exists) {
    char why[300];
    MirvakTreeOpenFailureText(path, why, sizeof why);
    snprintf(msg, MSG_SIZE, "Cannot read %s (%s): %s", name, loc->path, why);
    *st = MV_ERR_READ;
  } else {
    snprintf(msg, MSG_SIZE, "File not found: %s (%s)", name, loc->path);
  }
  return nullptr;
}

/* Checks one dictionary of loc; MV_OK or the failure, with msg set. The
** record file's stamp and the main index's are read while the index is held
** open (its shared lock): no change of the pair can be under way between the
** two reads, so a writer at work never looks like a mismatch. MV_ERR_FLCKD
** when another program's change holds the index or the record file, whose
** path is then in waitPath (MV_PATH_BUF bytes). */
static MVStatus
checkOneDictionary(MirDbLocation *loc, ChooseDictCZY czy, char *msg, char *waitPath)
{
  DBID dbStamp, treeStamp;
  const char *const *names;
  MVStatus st;
  MVBool newZidian;
  msg[0] = 0;
  waitPath[0] = 0;
  if (loc == nullptr || loc->path == nullptr) {
    snprintf(msg, 500, "ConfirmDictionaryIsUsable loc");
    return MV_ERR_PARAM;
  }
  st = ReadDbID(&dbStamp, loc, dictNames[czy].current[0], 1, msg);
  if (st == MV_ERR_FNF) {
    loc->hasNewName[czy] = 0;
    st = ReadDbID(&dbStamp, loc, dictNames[czy].older[0], 1, msg);
  } else {
    loc->hasNewName[czy] = 1;
  }
  /* records in use by a writer: read once its change is over, below */
  if (st != MV_OK && st != MV_ERR_DBID && st != MV_ERR_FLCKD) return st;
  names = loc->hasNewName[czy] ? dictNames[czy].current : dictNames[czy].older;
  MirvakTree *held = openIndexForCheck(loc, names[1], msg, waitPath, &st);
  if (held == nullptr) return st;
  /* read again under the index's lock: the one before may have been taken
  ** while a change was under way */
  st = ReadDbID(&dbStamp, loc, names[0], 1, msg);
  /* a change holds the records alone (its index free): the record file is
  ** what to wait for */
  if (st == MV_ERR_FLCKD && GetFullPathFromLocName(waitPath, MV_PATH_BUF, loc->path, names[0]) != MV_OK)
    waitPath[0] = 0;
  newZidian = czy == CHOOSE_DICT_ZIDIAN && DbIdVersionIsNewZidian(DbIdVersion(&dbStamp));
  for (int i = 1; st == MV_OK && i < 3; i++) {
    if (names[i] == nullptr || (i == 2 && newZidian)) continue;
    st = i == 1 ? DbIdReadFromTree(&treeStamp, held) : ReadDbID(&treeStamp, loc, names[i], 3, msg);
    /* the same read again for the words of its failure */
    if (st != MV_OK && i == 1) st = ReadDbID(&treeStamp, loc, names[i], 3, msg);
    if (st != MV_OK) break;
    if (DbIdCompare(&dbStamp, &treeStamp) != 0) {
      snprintf(msg, 500, "%s and %s database I.D. mismatch", names[0], names[i]);
      st = MV_ERR_DB_MISMATCH;
    }
  }
  MirvakTreeClose(held);
  if (st != MV_OK) return st;
  MVBool hasCreator = DbIdCreatorVersion(&dbStamp)[0] != 0;
  if (czy == CHOOSE_DICT_YINGHAN) {
    loc->modernYinghan = DbIdVersionIsNewYinghan(DbIdVersion(&dbStamp));
    loc->jianFanYinghan = hasCreator;
  } else if (czy == CHOOSE_DICT_ZIDIAN) {
    loc->modernZidian = newZidian;
  } else {
    loc->jianFanCidian = hasCreator;
  }
  return MV_OK;
}

/* A dictionary whose index another program holds is, when the check does
** not wait (the program's start), handed to the waiter instead of being
** reported. */
int
DictCheckLocation(MirDbLocation *loc, DictReportFn report)
{
  char msg[500], waitPath[MV_PATH_BUF];
  int failed = 0;
  /* a build that stopped half-way is finished (or its leavings removed)
  ** before anything of the folder is read */
  if (loc != nullptr && loc->path != nullptr && DictFolderSettle(loc->path, msg, sizeof msg) < 0) {
    failed++;
    if (report != nullptr) report(msg);
  }
  for (ChooseDictCZY czy = 0; czy < N_CHOOSE_DICT; czy++) {
    MVStatus st = checkOneDictionary(loc, czy, msg, waitPath);
    if (st == MV_ERR_FLCKD && checkWithoutWaiting && waitPath[0] != 0) {
      DictWaitForWriter(czy, waitPath);
    } else if (st != MV_OK) {
      failed++;
      if (report != nullptr) report(msg);
    }
  }
  return failed;
}

MVStatus
DictCheckAgain(ChooseDictCZY czy, char *waitPath)
{
  char msg[500], path[MV_PATH_BUF];
  /* as at the start, the check does not wait: a writer met again is
  ** handed back to be waited for, not reported */
  MVBool was = checkWithoutWaiting;
  checkWithoutWaiting = 1;
  MVStatus st = checkOneDictionary(theLocation, czy, msg, path);
  checkWithoutWaiting = was;
  if (waitPath != nullptr) waitPath[0] = 0;
  if (st == MV_ERR_FLCKD && path[0] != 0 && waitPath != nullptr) {
    snprintf(waitPath, MV_PATH_BUF, "%s", path);
    return st;
  }
  if (st != MV_OK) RunWithoutDataComplain(msg);
  return st;
}

void
DictInitialize(void)
{
  DictCheckLocation(theLocation, RunWithoutDataComplain);
  RecentVocabInitialize(); /* the saved recent words come back with the options */
}

void
DictInitializeBehindWindow(void)
{
  /* the record file's opens (which look at a journal beside it under the
  ** index's lock) do not wait either; nor does any later open on this, the
  ** GUI thread: a look-up, a list or the conversion bar that meets another
  ** program's change is told "in use" at once instead of freezing the
  ** window for the wait (the worker thread's jobs still wait) */
  MirvakTreeSetLockWait(0);
  checkWithoutWaiting = 1;
  DictInitialize();
  checkWithoutWaiting = 0;
}

/* ---- The document of a dictionary data file ------------------------------ */

/* Whether the folder part of fullPath is the location's folder (case-free). */
static MVBool
inFolder(const char *fullPath, const MirDbLocation *loc)
{
  const char *slash = strrchr(fullPath, '/');
  size_t n;
  if (slash == nullptr || loc == nullptr || loc->path == nullptr) return 0;
  n = (size_t)(slash - fullPath) + 1;
  return strlen(loc->path) == n && strncasecmp(fullPath, loc->path, n) == 0;
}

/* The activation button runs a command with the path as an argument in
** square brackets inside a quoted attribute: a path holding "]", a quote or
** a control character could end either early, so it gets no button. */
static MVBool
pathFitsButton(const char *p)
{
  for (; *p; p++)
    if (*p == ']' || *p == '\'' || *p == '"' || (unsigned char)*p < 0x20 || *p == 0x7F) return 0;
  return 1;
}

void
DescribeMirvakDataFile(Wenjian *w, const char *fullPath, FILE *file)
{
  const char *name;
  ChooseDictCZY czy;
  i64 size = 0;
  if (w == nullptr || fullPath == nullptr) return;
  name = strrchr(fullPath, '/');
  name = name != nullptr ? name + 1 : fullPath;
  if (file != nullptr && fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
  WjSetTitle(w, name);
  WjPrintF("N", w, "Data File:");
  WjPrintF("N", w, "\t%s", fullPath);
  WjPrintF("N", w, "\t%lu bytes", (unsigned long)size);
  czy = GetCZYFromDbFileName(name);
  if (czy >= 0 && czy < N_CHOOSE_DICT) {
    const char *d = dictNames[czy].description;
    if (inFolder(fullPath, currentLocation(czy))) {
      WjPrintF("N", w, "The file \u201C%s\u201D is part of an active dictionary of %s.", name, d);
    } else {
      WjPrintF("N", w, "The file \u201C%s\u201D is part of a dictionary of %s.", name, d);
      if (pathFitsButton(fullPath)) {
        WjPrintF("N", w, "\u2022\u00A0You may want to activate this dictionary: ");
        WjPrintF("N", w,
                 "\t<wow cmd='%s c %d [%s]' gloss='press to choose this dictionary'/>activate this dictionary "
                 "for the current session only",
                 "xdic", czy, fullPath);
        WjPrintF("N", w,
                 "After activating this dictionary with the above button, you may re-activate this "
                 "dictionary again at any time:");
        WjPrintF("N", w, "\t(A) choose \u201CShow Dictionaries\u201D from the \u201CDictionary\u201D menu;");
        WjPrintF("N", w, "\t(B) choose this item from the list of recent dictionaries.");
      }
    }
    WjAppendHorizontalRule(w);
    WjPrintF("N", w, "A Mirvak dictionary includes two files:");
    if (FileNameHasOldMirvakDataExtension(name)) {
      WjPrintF("N", w, "\t(1) a database (with extension \u201C.mirvakdb\u201D or \u201C.db\u201D);");
      WjPrintF("N", w, "\t(2) an index (with extension \u201C.mirvaktree\u201D or \u201C.tre\u201D).");
      WjPrintF("N", w, "(The \u201C.db\u201D and \u201C.tre\u201D extensions are deprecated starting");
      WjPrintF("N", w, " with Mirvak 4.1, but still supported for compatibility.)");
    } else {
      WjPrintF("N", w, "\t(1) a database (with extension \u201C.mirvakdb\u201D);");
      WjPrintF("N", w, "\t(2) an index (with extension \u201C.mirvaktree\u201D).");
      WjPrintF("N", w, "Double-clicking (or otherwise trying to open) any such file will open a window like this one.");
    }
  }
  UUChangeNum(w, UU_MV_DATA);
}
