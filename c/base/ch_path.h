/*
** ch_path.h: the data folder, its fixed sub-folders, the home folder with the
** auto-recovery file, and the openers of data and dictionary files.
*/
#ifndef CH_PATH_H
#define CH_PATH_H

#include "mirvak.h"

#include <cstdio>

/* The sub-folders of the data folder (EXEPATH is the program's own folder). */
typedef enum MVPathId {
  MAINPATH = 0,  /* the data folder itself */
  BINPATH = 1,   /* "M4DB": dictionary databases and other binary data */
  HELPPATH = 2,  /* "Help" */
  TEXTPATH = 3,  /* "Text" */
  FONTPATH = 4,  /* "Fonts" */
  LOGPATH = 5,   /* "M4DB": the dictionaries' modification log lives beside them */
  PICPATH = 6,   /* "Pictures" */
  FLASHPATH = 7, /* "Flashcards" */
  EXEPATH = 8,   /* the program's own folder */
  GRADEPATH = 9  /* "Grades" */
} MVPathId;

/* Longest data folder path, in bytes with its trailing "/", such that the
** folder and "M4DB" together stay within 411 bytes. */
#define MV_ZIRAVEVOR_MAX 407
/* Size of the buffers the openers build full paths in when the caller gives
** none; a path that does not fit fails, it is never cut short. */
#define MV_PATH_BUF 512

#define WelcomeFileName "welcome.mirvak"
#define SampleFileName "sample.mirvak"

/* Finds the data folder once (later calls return at once): $MIRVAK_DATA when
** set, else the first valid of the Documents folder, $XDG_DATA_HOME/mirvak,
** <prefix>/share/mirvak and beside the program (unless it is installed under
** /usr). appPath is the program's folder. With a data folder, sets up the
** dictionary location; without one the program says so once and runs on. */
void InitializePath(const char *appPath);
/* The search itself: the first valid data folder (ending in "/") into path;
** MV_NOT_OK when there is none. exePath is the program's folder. */
MVStatus FindMirvakZiravevor(char *path, size_t pathSize, const char *exePath);
/* The names a data folder may have, in the order tried; null-terminated. */
const char *const *GetZiravevorNames(void);
/* Whether the program's folder lies where every installed program lives
** (/usr/...): such a program does not look for data beside itself. */
MVBool PathIsInProgramFiles(const char *exePath);
/* A non-empty path ending in "/" with an "M4DB" folder under it. */
MVBool PathIsValidZiravevor(const char *path);
const char *GetZiravevor(void); /* the data folder ending in "/", or null */

/* Whether the program runs without a data folder and should not complain
** about each missing data file (MVBoolOp accessor). */
MVBool MissingZiravevor(MVBoolOp op);
/* Reports msg as a generic error unless the program runs without data. */
void RunWithoutDataComplain(const char *msg);

/* The folder for subdir ending in "/"; MV_NOT_OK without a data folder (or,
** for EXEPATH, without a program folder); MV_ERR_BUF_TOO_SMALL when it does
** not fit in buf. */
MVStatus GetMirvakPath(char *buf, size_t bufSize, MVPathId subdir);
/* The folder for subdir followed by fname. fname is relative and may not
** leave its folder (no leading "/", no ".." part): MV_ERR_NAME otherwise. */
MVStatus GetMirvakFilePath(char *buf, size_t bufSize, MVPathId subdir, const char *fname);
/* Opens fname in subdir with the fopen mode; the full path goes to fullPath
** when given. Null when the folder is unknown, the name is refused, the path
** does not fit or the open fails. */
FILE *OpenMirvakFile(MVPathId subdir, const char *fname, const char *mode, char *fullPath,
                     size_t fullPathSize);
/* Opens a data file by its full path: a record file (".mirvakdb", ".db")
** first has what a stopped change of it left finished or undone
** (DbRecFileOpen); any other file is opened as it is. */
FILE *OpenDataFile(const char *fullPath, const char *mode);
MVBool FilePathExists(const char *fileName, MVPathId subdir);
MVBool MirvakDirectoryExists(MVPathId subdir);
/* Opens name in LOGPATH for update, creating it when it does not exist. */
FILE *OpenMirvakLogFile(const char *name);

/* Dictionary and database files: opened in the window usage u's dictionary
** location (u may be null), else in the location of the dictionary owning the
** name (then kept in u), else in BINPATH. The warning on failure is the
** database-file error "name mode n", n 1 for a read-only or no location. */
FILE *OpenDictionaryFileSetLocMayWarn(const char *name, const char *mode, UUsage *u, MVBool warning);
FILE *OpenDictionaryFileSetLoc(const char *name, const char *mode, UUsage *u);
FILE *OpenDictionaryFileSetLocNoWarning(const char *name, const char *mode, UUsage *u);
FILE *OpenDatabaseFile(const char *name, const char *mode);
FILE *OpenDatabaseFileNoWarning(const char *name, const char *mode);
/* The full path a dictionary file of that name is opened from, chosen as
** above; MV_NOT_OK when not even BINPATH is known, MV_ERR_NAME for a name
** leaving its folder, MV_ERR_BUF_TOO_SMALL when the path does not fit. */
MVStatus DictionaryFilePath(const char *name, UUsage *u, char *fullPath, size_t fullPathSize);

/* Index files, found as the dictionary files above and opened with
** TreeOpenFullPath (mode 'r' read-only, 'w' read-write, 'c' create; with
** warn a failed open is reported). When no path can be made for the name
** (no folder, a name leaving it, too long) the database-file error
** "TreeOpenSetLocW" is reported and the result is null. */
typedef struct MirvakTree MirvakTree;
MirvakTree *TreeOpenSetLocW(const char *name, char mode, UUsage *u, MVBool warn);
MirvakTree *TreeOpenSetLoc(const char *name, char mode, UUsage *u); /* warns */
MirvakTree *TreeOpenNoWarning(const char *name, char mode);         /* no usage, no warning */
MirvakTree *TreeOpen(const char *name, char mode);                  /* no usage, warns */

/* Whether a folder search passes over this folder or file name. */
MVBool SearchShouldSkipFolder(const char *name);
MVBool SearchShouldSkipFile(const char *name);

/* Whether a file name ends in an extension of the program's data files
** (".mirvakdb", ".mirvaktree", ".mirvakbin", or the older ".db" and ".tre"),
** compared case-free; the older ones alone for FileNameHasOldMirvakDataExtension. */
MVBool FileNameHasMirvakDataExtension(const char *name);
MVBool FileNameHasOldMirvakDataExtension(const char *fileName);

/* The home folder ending in "/" ($MIRVAK_AUTORECOVERY when set, an empty
** value meaning none; else the per-user private folder), or null. */
const char *GetHomeDir(void);
/* The user's own state folder ending in "/" ($XDG_STATE_HOME/mirvak, made
** private when missing): the error log lives there. Null when it cannot be
** had. */
const char *GetStateDir(void);
/* The auto-recovery file's full path, or null without a home folder. */
const char *GetAutorecoveryPathname(void);

/* Appends the sound line of the technical information to w. */
MVStatus GetSoundInfo(Wenjian *w);

/* Forgets the folders found so far, so the next call searches again (tests
** and a restart of the start-up sequence only). */
void PathForget(void);

#endif /* CH_PATH_H */
