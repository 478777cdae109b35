/*
** ch_dbjrnl.h: changes of a dictionary record file that commit together
** with its index.
**
** A change of a pair (a put) begins with DbChangeBegin, writes records,
** holes and stamps through DbFileWrite, and ends with DbChangeCommit: the
** record file is synced, then the index commits, then the record file's
** journal goes. Every byte of the record file written over is saved first
** in "<record file>-journal", together with the file's size and the index's
** change counter at the start. Should the program stop at any point, the
** next opening of the pair (DbRecoverPair, after the index is open and so
** rolled back itself) finds the index either still at that counter, and
** puts the record file back, or moved on, and keeps it: the pair is as it
** was before the change or whole after it.
*/
#ifndef CH_DBJRNL_H
#define CH_DBJRNL_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_tree.h"

/* Starts a change of the record file db (named dbPath) indexed by tree.
** One change at a time. MV_OK, MV_ERR_PARAM, MV_ERR_WRITE. */
MVStatus DbChangeBegin(FILE *db, const char *dbPath, MirvakTree *tree);
/* Commits the record file with its index. On failure both are as they were
** at the start (MV_ERR_WRITE; the system's reason in *sysErr). */
MVStatus DbChangeCommit(MirvakTree *tree, int *sysErr);
/* Puts both files back as they were at the start. */
MVStatus DbChangeAbort(MirvakTree *tree);
/* Finishes a change a stopped program left behind, on the pair's open index
** (which the open rolled back already). readOnly: db may only be opened for
** reading; a record file that must be put back is then opened for writing
** for the time it takes, and MV_ERR_FLCKD ("needs recovery") when it cannot.
** MV_OK when there was nothing to do or it is done. */
MVStatus DbRecoverPair(const char *dbPath, MirvakTree *tree);

#endif /* CH_DBJRNL_H */
