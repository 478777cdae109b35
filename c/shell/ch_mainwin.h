/*
** ch_mainwin.h: the program's entry and the platform-facing half of main
** windows: command line, single instance and hand-over, the main window
** procedure, the application timer, placement and the plain message box.
*/
#ifndef CH_MAINWIN_H
#define CH_MAINWIN_H

#include "mirvak.h"
#include "text/ch_filfo.h"
#include "plat.h"

/* The exit code of a second start that handed its argument over (1234 & 255). */
#define MIRVAK_EXIT_HANDED_OVER 210
/* The exit code of a start that could neither become the running copy nor
** hand its argument to the one running. */
#define MIRVAK_EXIT_NOT_ANSWERED 211
/* The exit code when there is no display to open (and --headless was not
** asked for). */
#define MIRVAK_EXIT_NO_DISPLAY 255
/* The exit code of a command line with an option the program does not know
** (as Linux programs end on a usage error). */
#define MIRVAK_EXIT_USAGE 2

/* The whole program: command line, single instance, start-up, message loop.
** Returns the process's exit code. */
int MirvakMain(int argc, char **argv);

/* The start-up order (MirvakInitialize) and the shutdown (MirvakFinish) that
** MirvakMain, the quit and the end of the session run; set at load time. */
void ShellSetProgramHooks(void (*start)(const char *appPath), void (*finish)(void));
const char *ShellProgramFirstUnplugged(void); /* the first hook left unplugged ("Setter.member"), or null */

/* The message loop: runs until the quit message and returns its code.
** Messages the platform could not address (their window is gone) go to the
** current main window. */
int MirvakRunMessageLoop(void);

/* The window procedure of main windows. */
intptr_t WndProc(PlatWindow *win, PlatMsg *msg);

/* A plain modal message box for failures before or outside the own dialogs. */
void MirdowsBox(const char *utf8Text);
/* Shows prefix with the last OS error number. */
void MessageBoxLastError(const char *prefix);

void PasteInNewWindow(void);
void DoLookupWord(const char *utf8Word);
/* Opens each dropped path (one per line) in a new sub-window. */
void DoDropFiles(PlatWindow *win, const char *paths);
/* True once the session is ending (SIGTERM, SIGHUP, the display gone): the
** finish then asks nothing and shows no box, as nobody is there to answer. */
MVBool ShellSessionEnding(void);
/* Kills the application timer, runs MirvakFinish and posts the quit message. */
void ReallyQuitMirvak(void);

/* Creates and places a main window after prev (or the first one); null on
** failure (after telling the user). */
PlatWindow *CreateNewQiangOSWin(PlatWindow *prev);
/* A new main window (text/ch_qiang.h), made current: the spare shown again
** when there is one; null on failure (after a report). */
Qiang *QiangNew(void);
/* Tests: closes and frees every main window and the spare. */
void QiangResetForTests(void);
/* ---- The desktop's file and folder choosers (ch_mainwin_files.cpp) -------- */
/* Open: fname (fnameSize bytes) is the initial name and receives the
** choice; MV_OK only with a non-empty name that fits (a longer one is
** refused with a box). */
/* Runs one file chooser (plat_choose_file's arguments, owned by the current
** main window) with the in-file-dialog flag set around it, so the main
** windows take no input while it is up: every chooser of the program goes
** through here. */
MVStatus MirdowsChooseFile(PlatFileMode mode, const char *title, const PlatFileFilter *filters, int n, int *fi,
                           const char *defExt, char *path, size_t pathSize);
MVStatus MSWinGetFile(char *fname, size_t fnameSize);
void DoOpen(void);                              /* Open, then the file in a new window */
void OpenFilesInThisFolder(const char *path);   /* the same, starting in path */
MVStatus ChooseDictDialog(char *fullPath, size_t pathSize);
/* path: a folder ending in "/" (or "" for none); MV_OK with the chosen folder,
** ending in "/". */
MVStatus MirvakChooseFolder(char *path, size_t pathSize);
/* fullPath names the new dictionary file; MV_OK with the folder chosen for
** it (the name cut off), when the name was kept. */
MVStatus ChooseEmptyDictLocation(char *fullPath, size_t pathSize);

#endif /* CH_MAINWIN_H */
