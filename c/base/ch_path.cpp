/*
** ch_path.cpp: the data folder and the paths built from it.
**
** Everything the program knows (dictionaries, character descriptions, fonts,
** pictures, help, texts, flashcards, graded lists) is read from one data
** folder, found once at start-up by InitializePath and never changed after.
** Its fixed sub-folders are named by MVPathId; files inside them are opened by
** sub-folder and name. This module also finds the home folder that holds the
** auto-recovery file, says which folders and files a folder search skips, and
** which file names are the program's own data files by their extension.
**
** Invariants: theZiravevor is null or a path ending in "/" of at most
** MV_ZIRAVEVOR_MAX bytes with an "M4DB" folder under it; theExePath is null
** or ends in "/". Every path built here either fits its buffer whole or the
** call fails: nothing is ever opened under a name cut short. Names handed in
** by callers (which may come from documents) are relative and may not climb
** out of their folder.
**
** Leans on plat/ for special folders and file information, on the
** dictionaries (through their hook) for the location of their files, on the tree wrapper to open
** index files, and on the Sorry family for reports.
*/
#include "base/ch_path.h"

#include "base/ch_dbjrnl.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_hook.h"
#include "plat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

static const char *const subFolderNames[] = {
    "",           /* MAINPATH */
    "M4DB/",      /* BINPATH */
    "Help/",      /* HELPPATH */
    "Text/",      /* TEXTPATH */
    "Fonts/",     /* FONTPATH */
    "M4DB/",      /* LOGPATH */
    "Pictures/",  /* PICPATH */
    "Flashcards/",/* FLASHPATH */
    "",           /* EXEPATH: not inside the data folder */
    "Grades/",    /* GRADEPATH */
};
#define N_SUBFOLDERS ((int)(sizeof subFolderNames / sizeof subFolderNames[0]))

/* The names a data folder may have, tried in order; null-terminated. */
static const char *const ziravevorNames[] = {"MirvakQuorvelZiravevor", nullptr};
/* The folder tools/prepare_data.sh fills beside the built program. */
static const char buildTreeDataName[] = "MirvakData";

static char *theZiravevor;      /* the data folder ending in "/", or null */
static char *theExePath;        /* the program's folder ending in "/", or null */
static MVBool pathInitialized;  /* InitializePath has run */
static MVBool missingZiravevor; /* running without data: do not complain */

static MVBool homeSought;       /* the home folder was looked for (found or not) */
static char *homeDir;           /* ending in "/", or null */
static MVBool stateSought;      /* the state folder was looked for (found or not) */
static char *stateDir;          /* ending in "/", or null */
static char *autorecoveryPath;  /* home folder + file name, or null */

/* Joins up to three parts into buf; MV_ERR_BUF_TOO_SMALL when the whole does
** not fit (buf then holds an empty string). */
static MVStatus
joinPath(char *buf, size_t bufSize, const char *a, const char *b, const char *c)
{
  MVStatus st = MV_ERR_BUF_TOO_SMALL;
  if (buf != nullptr && bufSize > 0) {
    int n = snprintf(buf, bufSize, "%s%s%s", a ? a : "", b ? b : "", c ? c : "");
    if (n >= 0 && (size_t)n < bufSize) st = MV_OK;
    else buf[0] = 0;
  }
  return st;
}

static MVBool
endsWithSlash(const char *s)
{
  size_t n = s ? strlen(s) : 0;
  return n > 0 && s[n - 1] == '/';
}

MVBool
PathIsValidZiravevor(const char *path)
{
  char m4db[MV_PATH_BUF];
  PlatFileInfo info;
  MVBool valid = 0;
  if (path != nullptr && endsWithSlash(path) && strlen(path) + 4 <= 411 &&
      joinPath(m4db, sizeof m4db, path, "M4DB", nullptr) == MV_OK &&
      plat_path_info(m4db, &info) == MV_OK && info.exists && info.isDir)
    valid = 1;
  return valid;
}

/* Tries folder + name + "/" (folder without its separator); MV_OK and the
** path in out when that is a valid data folder. */
static MVStatus
tryCandidate(char *out, size_t outSize, const char *folder, const char *name)
{
  char cand[MV_PATH_BUF];
  MVStatus st = MV_NOT_OK;
  if (folder != nullptr && *folder != 0) {
    const char *sep = endsWithSlash(folder) ? "" : "/";
    char withSep[MV_PATH_BUF];
    if (joinPath(withSep, sizeof withSep, folder, sep, nullptr) == MV_OK &&
        joinPath(cand, sizeof cand, withSep, name, *name ? "/" : "") == MV_OK &&
        PathIsValidZiravevor(cand))
      st = joinPath(out, outSize, cand, nullptr, nullptr);
  }
  return st;
}

const char *const *
GetZiravevorNames(void)
{
  return ziravevorNames;
}

/* The OS folder which followed by name and "/", when that is a valid data
** folder. */
static MVStatus
FindZiravevorInDocumentsFolderWithTsgName(char *path, size_t pathSize, PlatFolder which, const char *name)
{
  char folder[MV_PATH_BUF];
  MVStatus st = plat_special_folder(which, folder, sizeof folder);
  if (st == MV_OK) st = tryCandidate(path, pathSize, folder, name);
  return st;
}

MVBool
PathIsInProgramFiles(const char *exePath)
{
  /* /usr holds the programs every user shares, one folder for all of them;
  ** an installed copy finds its data under <prefix>/share instead */
  return exePath != nullptr && strncmp(exePath, "/usr/", 5) == 0;
}

/* <prefix>/share/mirvak for a program installed as <prefix>/bin/mirvak: the
** place an installation puts the data folder. */
static MVStatus
GetInstallationZiravevor(char *out, size_t outSize, const char *exePath)
{
  char prefix[MV_PATH_BUF];
  MVStatus st = MV_NOT_OK;
  if (exePath != nullptr && joinPath(prefix, sizeof prefix, exePath, nullptr, nullptr) == MV_OK) {
    size_t n = strlen(prefix);
    while (n > 1 && prefix[n - 1] == '/') prefix[--n] = 0;
    char *slash = strrchr(prefix, '/');
    if (slash != nullptr) {
      slash[1] = 0; /* the parent of the program's folder, with its "/" */
      st = tryCandidate(out, outSize, prefix, "share/mirvak");
    }
  }
  return st;
}

MVStatus
FindMirvakZiravevor(char *path, size_t pathSize, const char *exePath)
{
  MVStatus st = MV_NOT_OK;
  const char *env = getenv("MIRVAK_DATA");
  if (path == nullptr || pathSize == 0) return MV_ERR_PARAM;
  path[0] = 0;
  if (env != nullptr && *env != 0) {
    /* An explicit choice is the only candidate: falling back to another
    ** folder would hide the mistake and mix up data sets. */
    return tryCandidate(path, pathSize, env, "");
  }
  for (const char *const *name = GetZiravevorNames(); *name != nullptr; name++) {
    if (st != MV_OK) st = FindZiravevorInDocumentsFolderWithTsgName(path, pathSize, PLAT_FOLDER_DOCUMENTS, *name);
  }
  if (st != MV_OK) st = FindZiravevorInDocumentsFolderWithTsgName(path, pathSize, PLAT_FOLDER_DATA_HOME, "mirvak");
  if (st != MV_OK) st = GetInstallationZiravevor(path, pathSize, exePath);
  if (!PathIsInProgramFiles(exePath)) {
    for (const char *const *name = GetZiravevorNames(); *name != nullptr; name++) {
      if (st != MV_OK) st = tryCandidate(path, pathSize, exePath, *name);
    }
    if (st != MV_OK) st = tryCandidate(path, pathSize, exePath, buildTreeDataName);
  }
  return st;
}

void
InitializePath(const char *appPath)
{
  char found[MV_PATH_BUF];
  if (pathInitialized) return;
  pathInitialized = 1;
  if (appPath != nullptr && *appPath != 0) {
    /* kept whole, whatever its length: a path that does not fit a buffer
    ** later fails where it is used */
    size_t n = strlen(appPath);
    theExePath = (char *)MirvakAlloc(n + 2);
    if (theExePath == nullptr) MirvakFatalError("No memory for theExePath");
    memcpy(theExePath, appPath, n + 1);
    if (!endsWithSlash(theExePath)) strcpy(theExePath + n, "/");
  }
  if (FindMirvakZiravevor(found, sizeof found, theExePath) != MV_OK) {
    /* Run on without data: say so once, then keep quiet about each file. */
    SorryGenericError2("No data folder was found, so Mirvak runs without dictionaries.",
                       getenv("MIRVAK_DATA") && *getenv("MIRVAK_DATA")
                           ? "MIRVAK_DATA names no folder holding an \"M4DB\" folder."
                           : "Set MIRVAK_DATA, or make ~/Documents/MirvakQuorvelZiravevor.");
    missingZiravevor = 1;
    return;
  }
  if (strlen(found) > MV_ZIRAVEVOR_MAX) MirvakFatalError("InitializePath SetZiravevor");
  theZiravevor = MirvakStrDup(found);
  if (theZiravevor == nullptr) {
    SorryGenericError("Allocation failed for Ziravevor");
    MirvakFatalError("InitializePath SetZiravevor");
  }
  missingZiravevor = 0;
  HookDictionaries()->dataFolderFound();
}

const char *
GetZiravevor(void)
{
  return theZiravevor;
}

MVBool
MissingZiravevor(MVBoolOp op)
{
  return GetSetOrToggle(&missingZiravevor, op);
}

void
RunWithoutDataComplain(const char *msg)
{
  if (!missingZiravevor) SorryGenericError(msg);
}

MVStatus
GetMirvakPath(char *buf, size_t bufSize, MVPathId subdir)
{
  MVStatus st = MV_NOT_OK;
  if (buf != nullptr && bufSize > 0) buf[0] = 0;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  if (subdir == EXEPATH) {
    if (theExePath != nullptr) st = joinPath(buf, bufSize, theExePath, nullptr, nullptr);
  } else if (theZiravevor != nullptr) {
    int i = (int)subdir;
    if (i < 0 || i >= N_SUBFOLDERS) {
      SorryGenericWarning("GetMirvakPath p=NULL");
      i = MAINPATH;
    }
    st = joinPath(buf, bufSize, theZiravevor, subFolderNames[i], nullptr);
  }
  return st;
}

/* A name that stays inside its folder: not absolute and no ".." part. */
static MVBool
nameStaysInFolder(const char *fname)
{
  MVBool ok = fname != nullptr && *fname != 0 && fname[0] != '/';
  for (const char *p = fname; ok && *p; ) {
    const char *end = strchr(p, '/');
    size_t len = end ? (size_t)(end - p) : strlen(p);
    if (len == 2 && p[0] == '.' && p[1] == '.') ok = 0;
    p += len + (end ? 1 : 0);
  }
  return ok;
}

MVStatus
GetMirvakFilePath(char *buf, size_t bufSize, MVPathId subdir, const char *fname)
{
  char folder[MV_PATH_BUF];
  MVStatus st;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  if (!nameStaysInFolder(fname)) return MV_ERR_NAME;
  st = GetMirvakPath(folder, sizeof folder, subdir);
  if (st == MV_OK) st = joinPath(buf, bufSize, folder, fname, nullptr);
  return st;
}

FILE *
OpenDataFile(const char *fullPath, const char *mode)
{
  const char *dot = fullPath != nullptr ? strrchr(fullPath, '.') : nullptr;
  if (dot != nullptr && strchr(dot, '/') == nullptr && (strcasecmp(dot, ".mirvakdb") == 0 || strcasecmp(dot, ".db") == 0))
    return DbRecFileOpen(fullPath, mode);
  return MVFileOpen(fullPath, mode);
}

FILE *
OpenMirvakFile(MVPathId subdir, const char *fname, const char *mode, char *fullPath, size_t fullPathSize)
{
  char own[MV_PATH_BUF];
  char *path = fullPath ? fullPath : own;
  size_t size = fullPath ? fullPathSize : sizeof own;
  FILE *f = nullptr;
  if (mode != nullptr && GetMirvakFilePath(path, size, subdir, fname) == MV_OK) f = OpenDataFile(path, mode);
  return f;
}

MVBool
FilePathExists(const char *fileName, MVPathId subdir)
{
  char path[MV_PATH_BUF];
  return GetMirvakFilePath(path, sizeof path, subdir, fileName) == MV_OK && FileExists(path);
}

MVBool
MirvakDirectoryExists(MVPathId subdir)
{
  char path[MV_PATH_BUF];
  PlatFileInfo info;
  return GetMirvakPath(path, sizeof path, subdir) == MV_OK && plat_path_info(path, &info) == MV_OK &&
         info.exists && info.isDir;
}

FILE *
OpenMirvakLogFile(const char *name)
{
  FILE *f = OpenMirvakFile(LOGPATH, name, "r+", nullptr, 0);
  if (f == nullptr && !FilePathExists(name, LOGPATH)) f = OpenMirvakFile(LOGPATH, name, "w+", nullptr, 0);
  return f;
}

/* ---- Dictionary and database files ------------------------------------ */

/* The dictionary location a file of that name is opened from (asked of the
** dictionaries through their hook): the usage's own, else the one of the
** dictionary owning the name (then kept in the usage); null when there is
** none and the file lives in BINPATH. */
static MVDictLocation *
dictionaryLocation(const char *name, UUsage *u)
{
  const MVDictHooks *d = HookDictionaries();
  return d->location(name, u);
}

/* The location's folder followed by name; fails when it does not fit. */
static MVStatus
locationFilePath(MVDictLocation *loc, const char *name, char *fullPath, size_t fullPathSize)
{
  const char *folder = HookDictionaries()->folder(loc);
  if (folder == nullptr || folder[0] == 0) return MV_NOT_OK;
  return joinPath(fullPath, fullPathSize, folder, endsWithSlash(folder) ? "" : "/", name);
}

MVStatus
DictionaryFilePath(const char *name, UUsage *u, char *fullPath, size_t fullPathSize)
{
  MVDictLocation *loc;
  if (fullPath == nullptr || fullPathSize == 0) return MV_ERR_PARAM;
  fullPath[0] = 0;
  if (!nameStaysInFolder(name)) return MV_ERR_NAME;
  loc = dictionaryLocation(name, u);
  if (loc != nullptr) return locationFilePath(loc, name, fullPath, fullPathSize);
  return GetMirvakFilePath(fullPath, fullPathSize, BINPATH, name);
}

FILE *
OpenDictionaryFileSetLocMayWarn(const char *name, const char *mode, UUsage *u, MVBool warning)
{
  char path[MV_PATH_BUF];
  MVDictLocation *loc = nullptr;
  FILE *f = nullptr;
  if (mode != nullptr && nameStaysInFolder(name)) {
    loc = dictionaryLocation(name, u);
    if (loc != nullptr) f = HookDictionaries()->open(loc, name, mode);
    else if (GetMirvakFilePath(path, sizeof path, BINPATH, name) == MV_OK) f = OpenDataFile(path, mode);
  }
  if (f == nullptr && errno == EWOULDBLOCK && MirvakTreeFileInUse()) {
    /* another program's change of the file is under way: said as an index
    ** found in use is, unless the caller says so itself */
    if (warning && !MirvakTreeInUseQuietly(MV_ASK)) MirvakTreeSayInUse(MirvakTreeLastInUsePath());
    return nullptr;
  }
  /* without a data folder there is no file to open: said once at the start */
  if (f == nullptr && warning && !missingZiravevor) {
    char msg[MV_PATH_BUF + 64];
    /* the last number: 1 when the location is read-only or there is none */
    snprintf(msg, sizeof msg, "%s %s %d", name ? name : "", mode ? mode : "",
             loc == nullptr || HookDictionaries()->readOnly(loc) ? 1 : 0);
    SorryDatabaseFileError(msg);
  }
  return f;
}

FILE *
OpenDictionaryFileSetLoc(const char *name, const char *mode, UUsage *u)
{
  return OpenDictionaryFileSetLocMayWarn(name, mode, u, 1);
}

FILE *
OpenDictionaryFileSetLocNoWarning(const char *name, const char *mode, UUsage *u)
{
  return OpenDictionaryFileSetLocMayWarn(name, mode, u, 0);
}

FILE *
OpenDatabaseFile(const char *name, const char *mode)
{
  return OpenDictionaryFileSetLocMayWarn(name, mode, nullptr, 1);
}

FILE *
OpenDatabaseFileNoWarning(const char *name, const char *mode)
{
  return OpenDictionaryFileSetLocMayWarn(name, mode, nullptr, 0);
}

/* ---- Index files ----------------------------------------------------------- */

MirvakTree *
TreeOpenSetLocW(const char *name, char mode, UUsage *u, MVBool warn)
{
  char path[MV_PATH_BUF];
  /* no folder to open it in (or a name that does not stay in it, or a path
  ** too long to hold): said whatever warn asks, since no open was tried */
  if (DictionaryFilePath(name, u, path, sizeof path) != MV_OK) {
    /* without a data folder every look-up lands here (the pane looks again
    ** at each repaint): the start said once that there is none */
    if (!missingZiravevor) SorryDatabaseFileError("TreeOpenSetLocW");
    return nullptr;
  }
  return TreeOpenFullPath(path, mode, warn);
}

MirvakTree *
TreeOpenSetLoc(const char *name, char mode, UUsage *u)
{
  return TreeOpenSetLocW(name, mode, u, 1);
}

MirvakTree *
TreeOpenNoWarning(const char *name, char mode)
{
  return TreeOpenSetLocW(name, mode, nullptr, 0);
}

MirvakTree *
TreeOpen(const char *name, char mode)
{
  return TreeOpenSetLocW(name, mode, nullptr, 1);
}

/* ---- Folder searches --------------------------------------------------- */

MVBool
SearchShouldSkipFolder(const char *name)
{
  static const char *const skipped[] = {"Backup1", "Backup2", "M4DB", "Flashcards", "Fonts", "Help", "Pictures"};
  MVBool skip = 0;
  if (name == nullptr) return 0;
  if (strstr(name, ".app") != nullptr || name[0] == '.') skip = 1;
  for (const char *s : skipped)
    if (strcasecmp(name, s) == 0) skip = 1;
  return skip;
}

MVBool
SearchShouldSkipFile(const char *name)
{
  static const char *const skipped[] = {"bin", "datdb", "dll", "exe", "gif", "jpg", "jpeg",
                                        "ndx", "otf", "pdf", "png", "tre", "ttf", "wav",
                                        "mirvakdb", "mirvakfc", "mirvakfx", "mirvaktree", "zip"};
  char ext[16];
  MVBool skip = 0;
  /* an extension has at most 15 characters with its dot */
  if (name != nullptr && GetFileExtension(ext, name, sizeof ext) != nullptr) {
    for (const char *s : skipped)
      if (strcasecmp(ext + 1, s) == 0) skip = 1;
  }
  return skip;
}

/* ---- The program's data files ------------------------------------------ */

static const char *const dataExtensions[] = {".mirvakdb", ".mirvaktree", ".db", ".tre", ".mirvakbin"};
static const char *const oldDataExtensions[] = {".db", ".tre"};

/* Whether the name's extension (with its dot, at most 16 bytes) is one of
** the list's, compared case-free. */
static MVBool
hasExtension(const char *fileName, const char *const *list, size_t n)
{
  const char *dot = fileName != nullptr ? strrchr(fileName, '.') : nullptr;
  if (dot == nullptr || strchr(dot, '/') != nullptr || strlen(dot) > 16) return 0;
  for (size_t i = 0; i < n; i++)
    if (strcasecmp(dot, list[i]) == 0) return 1;
  return 0;
}

MVBool
FileNameHasMirvakDataExtension(const char *fileName)
{
  return hasExtension(fileName, dataExtensions, sizeof dataExtensions / sizeof dataExtensions[0]);
}

MVBool
FileNameHasOldMirvakDataExtension(const char *fileName)
{
  return hasExtension(fileName, oldDataExtensions, sizeof oldDataExtensions / sizeof oldDataExtensions[0]);
}

/* ---- Home folder and auto-recovery file -------------------------------- */

/* The user's own state folder, $XDG_STATE_HOME/mirvak (default
** ~/.local/state/mirvak), made with mode 0700 when missing: it outlives a
** reboot, unlike the runtime folder, and no other user shares it. */
static MVStatus
findStateFolder(char *folder, size_t size)
{
  const char *state = getenv("XDG_STATE_HOME");
  char base[MV_PATH_BUF], home[MV_PATH_BUF];
  MVStatus st;
  if (state != nullptr && *state == '/') st = joinPath(base, sizeof base, state, nullptr, nullptr);
  else if ((st = plat_special_folder(PLAT_FOLDER_HOME, home, sizeof home)) == MV_OK)
    st = joinPath(base, sizeof base, home, "/.local/state", nullptr);
  if (st == MV_OK) st = joinPath(folder, size, base, "/mirvak", nullptr);
  /* with whichever parents are missing (a state folder named but never made) */
  if (st == MV_OK) plat_path_mkdirs(folder, 0700);
  return st;
}

static void
findHomeDir(void)
{
  char folder[MV_PATH_BUF];
  char withSep[MV_PATH_BUF];
  const char *env = getenv("MIRVAK_AUTORECOVERY");
  MVStatus st = MV_NOT_OK;
  homeSought = 1;
  if (env != nullptr) {
    /* set but empty: no home folder, so no auto-recovery file */
    if (*env != 0) st = joinPath(folder, sizeof folder, env, nullptr, nullptr);
    if (st == MV_OK) plat_path_mkdirs(folder, 0700);
  } else {
    st = findStateFolder(folder, sizeof folder);
  }
  if (st == MV_OK) st = joinPath(withSep, sizeof withSep, folder, endsWithSlash(folder) ? "" : "/", nullptr);
  if (st == MV_OK) homeDir = MirvakStrDup(withSep);
}

const char *
GetStateDir(void)
{
  char folder[MV_PATH_BUF];
  if (!stateSought) {
    stateSought = 1;
    if (findStateFolder(folder, sizeof folder) == MV_OK) stateDir = MirvakStrDup((std::string(folder) + "/").c_str());
  }
  return stateDir;
}

const char *
GetHomeDir(void)
{
  if (!homeSought) findHomeDir();
  return homeDir;
}

const char *
GetAutorecoveryPathname(void)
{
  char path[MV_PATH_BUF];
  const char *home = GetHomeDir();
  if (autorecoveryPath == nullptr && home != nullptr &&
      joinPath(path, sizeof path, home, "mirvak_autorecovery.mirvak", nullptr) == MV_OK)
    autorecoveryPath = MirvakStrDup(path);
  return autorecoveryPath;
}

MVStatus
GetSoundInfo(Wenjian *w)
{
  return DocAppendWithNewline(w, "This version of Mirvak does not use sound files.");
}

void
PathForget(void)
{
  MirvakFreeIfNotNull(theZiravevor);
  MirvakFreeIfNotNull(theExePath);
  MirvakFreeIfNotNull(homeDir);
  MirvakFreeIfNotNull(stateDir);
  MirvakFreeIfNotNull(autorecoveryPath);
  theZiravevor = theExePath = homeDir = stateDir = autorecoveryPath = nullptr;
  pathInitialized = homeSought = stateSought = missingZiravevor = 0;
}
