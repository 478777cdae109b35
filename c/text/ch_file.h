/*
** ch_file.h: file windows: the per-usage record of a UU_FILE window,
** reading a file into a window, the queries on a file window's path, and
** the report of a save that did not finish.
*/
#ifndef CH_FILE_H
#define CH_FILE_H

#include "mirvak.h"
#include "text/ch_filfo.h"
#include "text/ch_la.h"

#include <climits>
#include <string>

/* Bytes of MirvakFileInfo.fullPath, terminator included: any path the OS
** opens (PATH_MAX); a longer one is refused with a message. */
#define MV_FILE_PATH_MAX PATH_MAX

typedef struct MirvakFileInfo {
  char fullPath[MV_FILE_PATH_MAX]; /* full path, terminated; "Untitled" for a new document */
  MirvakFileFormat readFormat;     /* the format the file was read in */
  MirvakFileFormat writeFormat;    /* the format it will be saved in; 0: readFormat */
  /* the file as it was when last read or saved, so that a save sees a change
  ** another program made meanwhile; diskKnown 0: not noted */
  MVBool diskKnown;
  i64 diskSize;                    /* bytes */
  i64 diskMtimeSec, diskMtimeNsec; /* modification time */
  /* the file a Save As proposes while fullPath is untitled: the one a
  ** recovered document was last saved to; empty: none */
  char offeredPath[MV_FILE_PATH_MAX];
  /* the file a recovered placeholder stands for (a document too large for
  ** the auto-recovery copy, of which only a note came back): no save of
  ** this window ever writes over it; empty: none */
  char placeholderFor[MV_FILE_PATH_MAX];
  MVStructReady ready;
} MirvakFileInfo;

MVStatus DoUseFile(Wenjian *w);                   /* the builder of UU_FILE windows */
/* Says (a warning among the reports) that path is longer than the OS opens:
** its length, the limit and the path, shortened in the middle when long. */
void FileSayNameTooLong(const char *path);
void FileFree(void *info);                        /* refuses a record that is not ready */
MirvakFileInfo *FileGetInfo(Wenjian *w);          /* null: not a file window */
MVBool IsFileWindow(Wenjian *w);                  /* w shows a file (the file usage) */
MVBool IsFileFormatWindow(Wenjian *w);            /* w asks for the format of a file being opened */
MVBool IsEmptyUntitledFileWindow(Wenjian *w);     /* w is a new file window nothing was typed into yet */
const char *FileGetFullPath(Wenjian *w);          /* null: not a file window */
MVStatus FileSetFullPath(Wenjian *w, const char *path); /* MV_ERR_BUF_TOO_SMALL over MV_FILE_PATH_MAX - 1 bytes */
/* The file w's text was last saved to, a full path: its own file, or, for an
** untitled document, the one a Save As proposes (see offeredPath); null
** when there is none. */
const char *FileLastPlace(Wenjian *w);
MVStatus FileSetOfferedPath(Wenjian *w, const char *path); /* as FileSetFullPath */
MVStatus FileSetPlaceholderFor(Wenjian *w, const char *path); /* as FileSetFullPath */
/* Whether saving w to path would write over the file w stands for as a
** recovered placeholder: the same name, or the same file by another name
** (a link, another spelling of its folder). */
MVBool FileWouldReplacePlaceholdersFile(Wenjian *w, const char *path);
/* Notes the size and modification time of fi's file as it is now (after a
** read or a save). */
void FileNoteDiskState(MirvakFileInfo *fi);
/* Whether fi's file changed on disk since it was noted: its size or its
** modification time differ. A file never noted, or gone, has not changed. */
MVBool FileChangedOnDisk(const MirvakFileInfo *fi);
MVStatus ChangeUseToFile(Wenjian *w);             /* a new record with an empty path */
void ChangeFilenameToUntitled(Wenjian *w);
MVBool WindowContainsUntitledFile(Wenjian *w);
/* MV_OK when the volume of path has room for w in format ff (twice the bytes
** for UTF-16); else the disk-full report 205 and MV_NOT_OK. */
MVStatus FileSaveDiskRoom(Wenjian *w, const char *path, MirvakFileFormat ff);
/* Says (a warning among the reports) where each temporary that a killed
** save of path left lies, with the text it was writing; removes nothing.
** Opening and saving a document both ask. */
void SaveReportUnfinished(const char *path);
/* Selects the first unsavable character and reports the count. */
void ComplainAboutWriteBooboos(Wenjian *w, MirvakFileFormat ff, const FFBooBoo *booboo);
void RememberRecentFileWhenClosing(Wenjian *w);

/* The argument of the file command ("f") that names path in a line of a
** document, between double quotes: path itself where it can stand there and
** be read back whole; else "file://" and the path made absolute with every
** byte that the line cannot carry (a quote, a line break, a byte that is not
** UTF-8, markup's "<" and "{", the button character U+EFFF, "|", "#" and
** "%") written as "%" and two hexadecimal digits (EscapeBytes). The file
** command undoes the escapes, so the argument opens that very file. */
std::string FileCommandArgument(const char *path);

/* Opens a file (detecting its format) in a new sub-window, or brings the
** window already showing it forward; queued while the program is too busy.
** The document, or null. */
Wenjian *OpenFileInNewWindow(MirvakEvent *e, const char *fileName);
Wenjian *OpenUntitledFileWindow(void);        /* an empty untitled window, or null */
Wenjian *FindAndEnlargeFileWindow(const char *path, MVBool enlarge);
/* Files arriving wait (OpenPostponedFile) while one of the flags below is
** set, a print job runs, the conversion bar is up or the mouse is tracked. */
MVBool MirvakIsTooBusyToOpenFile(void);
/* Kept here and set by the shell: a file chooser of the desktop is open
** (the main windows take no input meanwhile), and an own dialog that takes
** input is open (its status is not none). */
MVBool MirdowsInFileDialog(MVBoolOp op);
MVBool OwnDialogIsOpen(MVBoolOp op);
/* Instant look-up is held off: set while an entry window saves, a long job
** runs behind the progress dialog or the dictionaries are searched; the
** look-up pane then shows nothing and looks nothing up. A plain flag, kept
** here so that the editors, the shell and the dictionaries all reach it
** directly. */
MVBool InstantLookupIsInhibited(MVBoolOp op);
void OpenPostponedFile(void);                 /* timer task: opens one queued file */
/* Opens the index-th (from 1) file of Open Recent with its format, top row
** and selection; offers to remove a missing one (or any, with Shift held). */
void DoOpenRecentFile(MirvakEvent *e, int index);
/* Opens like OpenFileInNewWindow in format ff (0: detect) at row of d, with
** the option to enable editing on opening suspended for this open. */
Wenjian *OpenFileWindowWithoutEditing(MirvakEvent *e, const char *fileName, Disco *d, MVRow row,
                                      MirvakFileFormat ff);
/* A scratch document (freed by the caller) holding the whole file read with
** detection; null when missing, not text, or unreadable. */
Wenjian *QuickOpenFile(const char *fileName);
/* Reopens the current window's file in a new window through the format chooser. */
void DoReopen(void);
/* A new untitled window holding a copy of w's text, titled when title is given. */
Wenjian *CloneWenjianWithTitle(Wenjian *w, const char *title);
Wenjian *CloneWenjianWithTitleRevealCodes(Wenjian *w, const char *title);
Wenjian *CloneWenjianAsUntitled(Wenjian *w);
/* The file's folder (with its final '/'); MV_NOT_OK when w is not a file
** window or the folder does not fit. */
MVStatus GetFolderFromWindow(Wenjian *w, char *buf, size_t bufSize);
MVBool FileIsReadOnly(Wenjian *w);                    /* exists and we may not write it */
MVBool WindowContainsGeneratedFileForSaveAs(Wenjian *w); /* one of the data folder's own pages: save under a new name */

#endif /* CH_FILE_H */
