/*
** ch_dictwait.h: dictionaries that another program is changing.
**
** The start's identity check (DictInitialize) runs before the main window
** shows and never waits there: a dictionary whose index another program
** holds (a dictionary tool's change under way, or a writer stopped half-way)
** is handed to DictWaitForWriter. A thread waits for that program's lock;
** meanwhile the window shows a note of what the program waits for, and
** look-ups asked through the shell (the command line's "/L", the look-up
** dialog, links) are kept, as are windows opened while a dictionary they
** read was in use. When the change is over the thread posts
** MV_MSG_DICT_WAIT; on the GUI thread DictWaitUpdate checks the dictionary
** again, lets the lists that paused for it go on and makes what was kept.
** The program holds no lock of the waits while it waits for its user: the
** thread lets the lock go the moment it has it, and DictWaitUpdate takes its
** own only while it works.
*/
#ifndef CH_DICTWAIT_H
#define CH_DICTWAIT_H

#include "mirvak.h"
#include "dict/ch_dict.h"

/* Starts waiting for the program that holds the index at indexPath (the
** index of dictionary czy). GUI thread, once per dictionary. */
void DictWaitForWriter(ChooseDictCZY czy, const char *indexPath);
/* The same for a file that a look-up or a list found in use later (path:
** the index or the record file of any of the three dictionaries): no note
** unless something is kept meanwhile; its end makes instant look-up look
** again and the lists that paused for it go on (UUListsTakeUpAgain).
** Whether the file is waited for (another is not). */
MVBool DictWaitForWriterQuietly(const char *path);
/* Watching for dictionaries in use around some work (a list's chunk, a
** window's builder): from DictInUseWatchBegin on, an open refused because
** another program holds the file says nothing (the work says so itself, or
** waits); DictInUseWatchEnd puts the reports back as they were and answers
** whether any open was refused meanwhile. */
typedef struct DictInUseWatch {
  u32 refused;  /* the refusals counted before */
  MVBool quiet; /* whether they were said before */
} DictInUseWatch;
void DictInUseWatchBegin(DictInUseWatch *iw);
MVBool DictInUseWatchEnd(DictInUseWatch *iw);
/* A window whose builder met a dictionary in use (the window was closed):
** the command c is kept and run again, at row of the current main window,
** once that change is over; the note says "Waiting to open: " and what.
** Whether it was kept (0: the file in use is none the program waits for). */
MVBool DictKeepCommand(const MirvakCommand *c, MVRow row, const char *what);
/* Whether a dictionary is still awaited. */
MVBool DictWaitPending(void);
/* The shell's look-up (UULookupVocab): kept while a dictionary is awaited,
** or when one is found in use by another program (null then: it is made
** when that program is done), made at once otherwise. */
Wenjian *DictLookupVocabOrWait(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict);
/* On the GUI thread for MV_MSG_DICT_WAIT: shows the note while a dictionary
** is awaited; for each whose change is over, checks it again and lets the
** paused lists go on; once none is awaited, makes the kept look-ups and
** windows and closes the note. A dictionary another program took again
** meanwhile is waited for again. */
void DictWaitUpdate(void);
/* Tests: how many waiting threads have come to their end. A thread's wait
** that ends after the program's end (its exit handlers have run) does
** nothing: it posts into no queue of a program that has gone. */
u32 DictWaitThreadsEnded(void);

#endif /* CH_DICTWAIT_H */
