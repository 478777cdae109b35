/*
** ch_xdic.h: where the dictionaries live, under which names, and the start-up
** check that each record file and its indexes belong together.
**
** The system keeps one location, the database folder. Its path ends in one
** "/". The calls of this module that the rest of the system has always
** known (DictInitialize, InitializeXdic, CZYDatabaseName, ...) are declared
** in dict/ch_dict.h; the others here.
*/
#ifndef CH_XDIC_H
#define CH_XDIC_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_dbid.h"
#include "dict/ch_dict.h"

/* The dictionary's current location; null for czy > 2 (and before
** InitializeXdic). */
MirDbLocation *GetDictionaryFileLocationFromCZY(ChooseDictCZY czy);
/* The dictionary a file name belongs to, or CHOOSE_DICT_UNKNOWN: current
** names compared exactly, older names case-free. */
ChooseDictCZY GetCZYFromDbFileName(const char *name);
/* Record-file and index-file names at a location (null: the current one):
** the current names when the location has them, else the older ones; "?"
** with a warning for an unknown selector. */
const char *CZYDatabaseNameForLoc(ChooseDictCZY czy, const MirDbLocation *loc);
const char *CZYTreeNameForLoc(ChooseDictCZY czy, const MirDbLocation *loc);
/* The dictionary's record file, at the usage's location when it has one. */
FILE *OpenDatabaseCZYSetLoc(ChooseDictCZY czy, const char *mode, UUsage *u);
FILE *OpenDatabaseCZY(ChooseDictCZY czy, const char *mode);
FILE *OpenZdlDatabase(const char *mode);
MirvakTree *OpenZdlTree(char mode);
/* folder + "/" (unless it ends in one) + name into at most 511 bytes;
** MV_NOT_OK when longer. */
MVStatus GetFullPathFromLocName(char *fullPath, size_t fullPathSize, const char *locStr, const char *name);
/* The dictionary's folder: MV_ERR_PARAM without a location,
** MV_ERR_BUF_TOO_SMALL when it does not fit. */
MVStatus GetCZYDictFullPathString(char *fullPath, size_t size, ChooseDictCZY czy);
MVBool DbLocationIsOriginal(const MirDbLocation *loc);
MVBool CurrentYinghanIsModern(void);
MVBool UsedYinghanIsModern(UUsage *u);
MVBool CurrentZidianIsModern(void);
MVBool UsedZidianIsModern(UUsage *u);
MVBool CurrentCidianHasJianFan(void);
MVBool CurrentYinghanHasJianFan(void);
/* MV_OK with *czyP from a first line beginning "cidian", "zidian" or
** "yinghan"; MV_NOT_OK for any other. */
MVStatus GetCZYLabelFromWenjianTopLine(Wenjian *w, ChooseDictCZY *czyP);
/* The item of key in the dictionary's index, or -1: *statusP MV_OK when
** found or not found, MV_ERROR when the index cannot be opened or searched. */
int64_t CZYFindKeyInTree(const void *key, MVTreeKeyLen keyLen, ChooseDictCZY czy, UUsage *u, MVStatus *statusP);
/* Reads a stamp: kind 3 from the index file, else from the record file (a
** DbIdRead file type). With msgBuf (500 bytes), the outcome as text. */
MVStatus ReadDbID(DBID *d, const MirDbLocation *loc, const char *name, int kind, char *msgBuf);
/* The identity check of one location, as DictInitialize makes it; each
** failing dictionary's message is passed to report (may be null). The
** number of dictionaries that failed. */
typedef void (*DictReportFn)(const char *msg);
int DictCheckLocation(MirDbLocation *loc, DictReportFn report);
/* The check of one dictionary of the run's location made again (after the
** program changing it has finished), without waiting; a failure is
** reported as at the start, except that another program found changing the
** dictionary again gives MV_ERR_FLCKD with the file it holds in waitPath
** (MV_PATH_BUF bytes; "" otherwise), to be waited for. */
MVStatus DictCheckAgain(ChooseDictCZY czy, char *waitPath);
/* Forgets the location (tests and a restart of the start-up only). */
void XdicForget(void);

#endif /* CH_XDIC_H */
