/*
** ch_dictbuild.h: a build of a dictionary folder's files (the three
** dictionaries, their tables) as one change.
**
** A build takes the folder's build lock (an flock on the folder itself, so
** no file is left behind for it), writes its files into the staging folder
** "<folder>/.mvdict-build", and commits: every file synced, then the list of
** names written as "<staging>/READY" and synced, which is the commit point,
** then each file renamed over the folder's own, then the staging folder
** removed. Whoever comes next to the folder (a build, the program's start-up,
** "mvdict check") and finds the lock free settles what a stopped build left:
** a staging folder with READY is swapped in to the end (roll forward), one
** without is removed. So the folder holds the old files or the new ones,
** never a mix, once anyone has looked at it; two builds take turns.
*/
#ifndef CH_DICTBUILD_H
#define CH_DICTBUILD_H

#include <cstddef>

#include "mirvak.h"

#define DICT_BUILD_STAGING ".mvdict-build"

typedef struct DictBuild {
  int folderFd;  /* the folder, its build lock held; -1 when none is */
  char *folder;  /* the folder's path (owned) */
  char *staging; /* "<folder>/.mvdict-build" (owned) */
} DictBuild;

/* Takes the folder's build lock, waiting for a build that holds it (calling
** waiting, when given, once before the wait), settles what an earlier build
** left, and makes the empty staging folder. MV_OK; else nothing is held and
** sysErr (when given) has the system's reason. */
MVStatus DictBuildBegin(const char *folder, DictBuild *b, void (*waiting)(const char *folder), int *sysErr);
/* Swaps the named files of the staging folder in as one change and ends the
** build. A failure before the commit point (MV_ERR_WRITE) leaves the folder
** as it was; one after it (MV_NOT_OK) leaves the swap for the next comer to
** finish. */
MVStatus DictBuildCommit(DictBuild *b, const char *const *names, size_t n, int *sysErr);
/* Removes the staging folder and ends the build; the folder is as it was. */
void DictBuildAbort(DictBuild *b);
/* For whoever opens the folder: settles what a stopped build left, unless a
** build holds the lock now. Returns how many files it swapped in or removed
** (0: nothing was left), or -1 with what went wrong in msg. */
int DictFolderSettle(const char *folder, char *msg, size_t msgSize);

#endif /* CH_DICTBUILD_H */
