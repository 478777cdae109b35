/*
** ch_dictwait.h: dictionaries that another program was changing when the
** program started.
**
** The start's identity check (DictInitialize) runs before the main window
** shows and never waits there: a dictionary whose index another program
** holds (a dictionary tool's change under way, or a writer stopped half-way)
** is handed to DictWaitForWriter. A thread waits for that program's lock;
** meanwhile the window shows a note of what the program waits for, and
** look-ups asked through the shell (the command line's "/L", the look-up
** dialog, links) are kept. When the change is over the thread posts
** MV_MSG_DICT_WAIT; on the GUI thread DictWaitUpdate checks the dictionary
** again and makes the kept look-ups, still holding the lock the thread took,
** so that a writer run again at once cannot come between.
*/
#ifndef CH_DICTWAIT_H
#define CH_DICTWAIT_H

#include "mirvak.h"
#include "dict/ch_dict.h"

/* Starts waiting for the program that holds the index at indexPath (the
** index of dictionary czy). GUI thread, once per dictionary. */
void DictWaitForWriter(ChooseDictCZY czy, const char *indexPath);
/* The same for a file that a look-up found in use later (path: the index or
** the record file of any of the three dictionaries; another is not waited
** for): no note unless a look-up is kept meanwhile; its end makes instant
** look-up look again and the lists that paused for it read on. */
void DictWaitForWriterQuietly(const char *path);
/* Whether a dictionary is still awaited. */
MVBool DictWaitPending(void);
/* The shell's look-up (UULookupVocab): kept while a dictionary is awaited,
** or when one is found in use by another program (null then: it is made
** when that program is done), made at once otherwise. */
Wenjian *DictLookupVocabOrWait(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict);
/* On the GUI thread for MV_MSG_DICT_WAIT: shows the note while a dictionary
** is awaited; once none is, checks what was awaited, makes the kept
** look-ups, closes the note and lets the locks go. */
void DictWaitUpdate(void);
/* Tests: how many waiting threads have come to their end. A thread's wait
** that ends after the program's end (its exit handlers have run) does
** nothing: it posts into no queue of a program that has gone. */
u32 DictWaitThreadsEnded(void);

#endif /* CH_DICTWAIT_H */
