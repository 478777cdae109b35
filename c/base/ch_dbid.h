/*
** ch_dbid.h: the identity stamp of a dictionary database.
**
** Each database (a record file and its index files) carries the same stamp
** in every file: the format version, the time of the last change and a
** change counter, so that a record file and its indexes can be checked to
** belong together. The layout is described at the top of ch_dbid.cpp.
*/
#ifndef CH_DBID_H
#define CH_DBID_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_tree.h"

#define DBID_MAGIC 0x4D56u    /* "MV" */
#define DBID_VERSION 0x3433u  /* "43", the version of new stamps */
#define DBID_PUBLISHED 0x01u  /* dbidFlags: the database was published */
#define DBID_WEBSYNC 0x02u    /* dbidFlags: the database may be synchronised over the web */
#define DBID_SHORT_SIZE 10    /* bytes of the short form (versions "20" and "30") */
#define DBID_LONG_SIZE 43     /* bytes of the long form (versions "40" and later) */
#define DBID_TREE_DATA 32     /* bytes of a long form kept in an index file's stamp key */
#define DBID_TREE_KEY_MAX 510 /* longest data a stamp key may carry after its 0x00 0x01 */

typedef struct DBID {
  u16 dbidValid;               /* DBID_MAGIC, "M" in the high byte */
  u16 dbidVersion;             /* two ASCII digits, high byte first: "43" is 0x3433 */
  char dbidTime[21];           /* UTC time of the last change, "YYYY-MM-DDTHH:MM:SSZ" or "" */
  u32 dbidCounter;             /* change counter */
  char dbidCreatorVersion[10]; /* version text of the program that made it, "" in old stamps */
  uc dbidFlags;                /* DBID_PUBLISHED, DBID_WEBSYNC */
} DBID;

/* A new stamp: version "43", a random counter, this program's version, now. */
void DbIdInitialize(DBID *d);
/* Reads and checks the stamp of a record file; ftype 1: at offset 16, 2: at
** offset 64. MV_ERR_PARAM, MV_ERR_SEEK, MV_ERR_READ; MV_ERR_DBID for a stamp
** of no known version, MV_ERR_DBID_FIELD for a field-test stamp. */
MVStatus DbIdRead(DBID *d, FILE *file, int ftype);
/* Why DbIdRead failed with st, in the words every reader of a record file
** uses: for a file that ends before the stamp's end, "the file ends at byte
** N, before its identity stamp at byte 16: it was cut short" (or "inside its
** identity stamp"); otherwise the status's own message. Into buf
** (terminated); the bytes written. */
size_t DbIdReadFailureText(FILE *file, int ftype, MVStatus st, char *buf, size_t bufSize);
/* Writes the stamp into a record file (short form for versions before "40").
** MV_ERR_PARAM for a bad magic or file type, MV_ERR_SEEK, MV_ERR_WRITE. */
MVStatus DbIdWrite(const DBID *d, FILE *file, int ftype);
/* The binary form into buf (at least DBID_LONG_SIZE bytes); returns its size. */
int DbIdToBinary(const DBID *d, uc *buf);
/* Fills d from a binary form of size bytes (10, 32 or 43); what a shorter
** long form lacks (creator version, flags) stays empty. Nothing is checked. */
void DbIdFromBinary(DBID *d, const uc *b, int size);
/* Reads the stamp of a record file, counts one more change, sets the time to
** now and writes it back; d gets the new stamp. */
MVStatus DbIdTouchDbFile(DBID *d, FILE *dbFile);

/* ---- The stamp key of index files ------------------------------------- */

/* Opens the index file read-only, reads its stamp and closes it. MV_ERR_FNF
** when it cannot be opened; MV_ERR_READ for a missing or malformed stamp key.
** The magic and version are not checked. */
MVStatus DbIdReadFromModernTree(DBID *d, const char *fullPath);
/* The same on an index that is already open. */
MVStatus DbIdReadFromTree(DBID *d, MirvakTree *tree);
/* Stores the stamp key (the first 32 bytes of a long form: no creator
** version, no flags). MV_OK or MV_ERR_WRITE. */
MVStatus DbIdWriteToTree(const DBID *d, MirvakTree *tree);
/* Read the record file's stamp, set the published flag, set or clear the
** web-sync flag, and write it to the index (flushed) and the record file:
** to both or, on failure, to neither. MV_ERR_PARAM for a stamp without
** creator version (it has no flags). */
MVStatus DbIdSetPublishFlag(FILE *dbFile, MirvakTree *tree);
MVStatus DbIdSetWebSyncFlag(FILE *dbFile, MirvakTree *tree);
MVStatus DbIdClearWebSyncFlag(FILE *dbFile, MirvakTree *tree);
/* The key 0x00 0x01 followed by len bytes of data (at most 510), replacing
** any stamp key there is. 1, or -1. */
MVTreeStatus MirvakTreeWriteStamp(MirvakTree *tree, const uc *data, MVTreeKeyLen len);
/* The stamp key's data (a key of 12, 34 or 45 bytes) into a zeroed 43-byte
** buf. 1, or -1 when there is none. */
MVTreeStatus MirvakTreeReadStamp(MirvakTree *tree, uc *buf);

/* ---- Comparing and describing ------------------------------------------ */

/* 0 when magic, version, counter and time are the same, else 1. */
int DbIdCompare(const DBID *d0, const DBID *d1);
/* One line describing the stamp: "MV format 4.3; creator: 4.3.2; modified:
** ...; counter: 7; unpublished; NOT websyncable". */
void DbIdString(const DBID *d, char *dbidStrBuf, size_t dbidStrBufSize);
u16 DbIdVersion(const DBID *d);
const char *DbIdCreatorVersion(const DBID *d);
/* Whether a version is "40" or later. */
MVBool DbIdVersionIsNewZidian(u16 version);
MVBool DbIdVersionIsNewYinghan(u16 version);

#endif /* CH_DBID_H */
