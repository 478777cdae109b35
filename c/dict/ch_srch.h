/*
** ch_srch.h: Search Files and Search Dictionaries, two searches whose
** results are documents in windows of their own (the usages
** UU_SEARCH_FILES and UU_SEARCH_DICTS), suspended and resumed through the
** buttons they write ("search" and a two-letter verb).
*/
#ifndef CH_SRCH_H
#define CH_SRCH_H

#include "mirvak.h"
#include "text/ch_filfo.h"

typedef struct TxtSrchInfo TxtSrchInfo; /* a search window's record (the usage's object) */

/* Menu commands: the search-text dialog, then a new search window. */
void DoSearchFiles(void);
void DoSearchDict(void);
void SearchDialogCallback(MVStatus status, const char *buf, void *userData);
void SearchDictDialogCallback(MVStatus status, const char *buf, void *userData);

/* The builders of the two usages: MV_ERR_PARAM without a search text. */
MVStatus DoUseSearchFiles(Wenjian *w);
MVStatus DoUseSearchDicts(Wenjian *w);
/* The verbs of the "search" command in the two windows; MV_NOT_OK for a
** verb the window does not know. */
MVStatus SearchFilomatic(const char *arg, Wenjian *w);
MVStatus SearchDictomatic(const char *arg, Wenjian *w);

/* The regular-expression toggle line at the end of a document. */
void SearchToggleSearchRegex(Wenjian *w);
void SearchFilesSetDefaultFormat(MirvakFileFormat ff);

void TxtSrchFree(UUsage *u); /* frees the window's record and detaches it */
void SearchFree(void *thing); /* frees a record left on a usage being freed */

/* Benchmarks: a whole Search Files of folder for text without a window;
** the occurrences found. */
ul SearchFilesInFolder(const char *folder, const char *text);

/* Tests: the nth yield check from now suspends the search as the Suspend
** button would (0: never). */
void SearchSuspendAtCheckForTests(long n);
/* Tests: fn runs on the GUI thread at each turn of a search's job on the
** worker, with the window's document as the worker has written it so far
** (null: none). */
void SearchWatchProgressForTests(void (*fn)(Wenjian *results));
/* Tests: forgets the folders searched and chosen, as at the start of a run. */
void SearchForgetFoldersForTests(void);

#endif /* CH_SRCH_H */
