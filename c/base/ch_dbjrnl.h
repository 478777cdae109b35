/*
** ch_dbjrnl.h: changes of a dictionary record file that commit together
** with its index, and the opening of a record file that finishes what a
** stopped program left.
**
** A change of a pair (a put) begins with DbChangeBegin, writes records,
** holes and stamps through DbFileWrite, and ends with DbChangeCommit: the
** record file is synced, then the index commits, then the record file's
** journal goes. Every byte of the record file written over is saved first
** in "<record file>-journal", together with the file's size, the index's
** change counter at the start and the index's name. Should the program stop
** at any point, the next opening of the record file (DbRecFileOpen, or
** DbRecoverPair on the pair's open index) opens the index, which rolls back
** itself, and finds it either still at that counter, and puts the record
** file back, or moved on, and keeps it: the pair is as it was before the
** change or whole after it. The journal knows its record file by the
** file's header and identity stamp as they were at the start, so it still
** applies after the folder was copied or restored, and never to another
** file.
*/
#ifndef CH_DBJRNL_H
#define CH_DBJRNL_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_tree.h"

/* Starts a change of the record file db (named dbPath) indexed by tree,
** whose open for writing holds the index's lock; the record file's own lock
** (flock, exclusive) is held from here until the change ends, so that no
** other program's recovery touches the live journal. One change at a time.
** MV_OK, MV_ERR_PARAM, MV_ERR_WRITE, MV_ERR_FLCKD (another program holds
** the record file's lock past the wait). */
MVStatus DbChangeBegin(FILE *db, const char *dbPath, MirvakTree *tree);
/* Journals ahead, with one sync, the ranges [at[i], at[i] + len[i]) of the
** change's record file db that the change is going to write over (records
** it rewrites, moves or frees): each write through DbFileWrite saves and
** syncs what it writes over first, unless the journal holds those bytes
** already, so a change that names its ranges ahead costs one sync where it
** would cost one a write. MV_OK, MV_ERR_PARAM (db is not the change's),
** MV_ERR_WRITE. */
MVStatus DbChangeSaveAhead(FILE *db, const uint64_t *at, const uint64_t *len, size_t count);
/* Commits the record file with its index. On failure both are as they were
** at the start (MV_ERR_WRITE; the system's reason in *sysErr). */
MVStatus DbChangeCommit(MirvakTree *tree, int *sysErr);
/* Puts both files back as they were at the start. */
MVStatus DbChangeAbort(MirvakTree *tree);
/* Finishes a change a stopped program left behind, on the pair's open index
** (which the open rolled back already). The journal is looked at only under
** the record file's lock, which a live change holds: MV_ERR_FLCKD when it is
** still held after the wait, and nothing was touched. The record file is opened for
** writing for the time it takes. MV_OK when there was nothing to do or it is
** done (a journal that is not the file's own is set aside, never applied,
** and said through MirvakTreeNote); MV_ERR_WRITE or MV_ERR_READ when the
** file needs recovery and it cannot be made here. */
MVStatus DbRecoverPair(const char *dbPath, MirvakTree *tree);
/* The same, opening (read-only, which waits for a writer's commit) the index
** the journal names first; MV_ERR_FLCKD when another program keeps that
** index or the record file locked (its change is under way: its journal is
** left alone), MV_ERR_FNF when the index cannot be opened. */
MVStatus DbRecFileRecover(const char *dbPath);
/* Every open of a record file: DbRecFileRecover (a failure other than the
** index being in use is said through MirvakTreeNote, once a run for each
** file), then MVFileOpen. */
FILE *DbRecFileOpen(const char *dbPath, const char *mode);
/* What the last recovery that failed with st (DbRecoverPair,
** DbRecFileRecover) left, in words, with the reason (a read-only folder, no
** permission, the system's error): the change still to be undone, or a
** finished change whose journal could not go. 1 when the file still holds
** the unfinished change, 0 when it is whole. */
MVBool DbRecoverFailureText(const char *dbPath, MVStatus st, char *text, size_t size);

#endif /* CH_DBJRNL_H */
