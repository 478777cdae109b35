/*
** plat_file.h: folders, files and processes (plat_posix.cpp, shared by both
** back ends): special folders, free space, file descriptors with UTF-8
** paths, the safe replace of a file, launching, child processes, and the
** single-instance lock with its hand-over socket.
*/
#ifndef PLAT_FILE_H
#define PLAT_FILE_H

#include "mirvak.h"

typedef struct PlatWindow PlatWindow; /* plat_loop.h */

/* ---- Folders, files and processes (plat_posix.cpp) --------------------- */

typedef enum PlatFolder {
  PLAT_FOLDER_HOME = 0,    /* $HOME */
  PLAT_FOLDER_DOCUMENTS,   /* $XDG_DOCUMENTS_DIR or ~/Documents */
  PLAT_FOLDER_DATA_HOME,   /* $XDG_DATA_HOME or ~/.local/share */
  PLAT_FOLDER_CONFIG,      /* $XDG_CONFIG_HOME or ~/.config */
  PLAT_FOLDER_RUNTIME,     /* the private per-user folder (created, mode 0700) */
  PLAT_FOLDER_TEMP,        /* $TMPDIR or /tmp */
  PLAT_FOLDER_EXE          /* the folder of the running program */
} PlatFolder;
/* The folder's path without a trailing "/"; MV_ERR_BUF_TOO_SMALL when it does
** not fit (nothing is ever cut short). */
MVStatus plat_special_folder(PlatFolder which, char *buf, size_t bufSize);
/* Free bytes on the volume holding path. */
MVStatus plat_free_space(const char *path, u64 *freeBytes);

/* File descriptors, UTF-8 paths. Flags for plat_file_open: */
#define PLAT_O_READ 1u
#define PLAT_O_WRITE 2u
#define PLAT_O_CREATE 4u
#define PLAT_O_EXCL 8u      /* with CREATE: fail if it exists */
#define PLAT_O_TRUNC 16u
#define PLAT_O_APPEND 32u
#define PLAT_O_PRIVATE 64u  /* mode 0600 and no symlink following */
typedef int PlatFile;       /* -1 for none */
/* Regular files only: a folder, a FIFO, a device or a socket is refused with
** MV_ERR_OPEN, and the open never waits for another program. */
MVStatus plat_file_open(const char *path, u32 flags, PlatFile *fd);
/* Reads up to n bytes; *got < n only at the end of the file. */
MVStatus plat_file_read(PlatFile fd, void *buf, size_t n, size_t *got);
MVStatus plat_file_write(PlatFile fd, const void *buf, size_t n); /* all or error */
MVStatus plat_file_pread(PlatFile fd, void *buf, size_t n, i64 offset, size_t *got);
MVStatus plat_file_pwrite(PlatFile fd, const void *buf, size_t n, i64 offset);
MVStatus plat_file_seek(PlatFile fd, i64 offset, int whence, i64 *newPos);
MVStatus plat_file_size(PlatFile fd, i64 *size);
MVStatus plat_file_truncate(PlatFile fd, i64 size);
MVStatus plat_file_sync(PlatFile fd);
MVStatus plat_file_close(PlatFile fd); /* checked: a failing close is an error */
MVStatus plat_file_lock(PlatFile fd, MVBool exclusive, MVBool wait);
/* Whether path (not followed when it is a link) names the very file fd
** holds: false once another program has removed that file or put another
** in its place. */
MVBool plat_file_is_at(PlatFile fd, const char *path);

MVStatus plat_path_rename(const char *from, const char *to);
MVStatus plat_path_unlink(const char *path);
MVStatus plat_path_mkdir(const char *path, u32 mode);
/* Makes the folder and whichever of its parents are missing, each with mode;
** MV_OK when the folder exists at the end. */
MVStatus plat_path_mkdirs(const char *path, u32 mode);
typedef struct PlatFileInfo {
  MVBool exists, isDir, isLink;
  i64 size;      /* bytes */
  i64 mtimeSec;  /* seconds since 1970, UTC */
  i64 mtimeNsec; /* nanoseconds past mtimeSec */
  i64 ctimeSec;  /* last change of contents or attributes, seconds since 1970 */
  i64 ctimeNsec; /* nanoseconds past ctimeSec */
  u64 device;    /* with inode: which file this is, while it exists */
  u64 inode;
  u32 mode;      /* permission bits */
} PlatFileInfo;
MVStatus plat_path_info(const char *path, PlatFileInfo *info); /* MV_OK even when absent */
/* The same calls on a name taken relative to a folder (an empty folder is
** the working one): the name is reached however long folder + "/" + name
** grows, past the limit Linux sets on a whole path, as long as the folder's
** own path is within it. */
MVStatus plat_path_info_in(const char *folder, const char *name, PlatFileInfo *info);
MVStatus plat_path_mkdir_in(const char *folder, const char *name, u32 mode);
MVStatus plat_path_rename_in(const char *folder, const char *from, const char *to);
/* Why path cannot be opened as a file to read, in the OS's words ("Not a
** regular file", "Permission denied", "Too many levels of symbolic links")
** into reason: MV_OK with a reason; MV_ERR_FNF when nothing is there;
** MV_NOT_OK when it can be read. Nothing but a regular file is opened to
** find out, so a FIFO or a device is never touched. */
MVStatus plat_path_unreadable_reason(const char *path, char *reason, size_t reasonSize);
/* Calls fn for each entry of a folder (not "." or ".."); stops when fn
** returns 0. */
typedef int (*PlatDirFn)(const char *name, MVBool isDir, void *data);
MVStatus plat_dir_list(const char *path, PlatDirFn fn, void *data);
/* Creates a new private file (O_EXCL|O_NOFOLLOW, 0600) in folder, named
** prefix + unique part + suffix; its path goes to pathOut. */
MVStatus plat_file_create_temp(const char *folder, const char *prefix, const char *suffix,
                               char *pathOut, size_t pathSize, PlatFile *fd);
/* Writes data to path safely: a temporary file in the same folder, write,
** fsync, checked close, rename over the target; the old file's mode is kept and
** a symlink is written through to its target. */
MVStatus plat_file_replace(const char *path, const void *data, size_t n);

/* The same safe replace for a writer that writes in steps, or through a
** path of its own (an index the engine builds, a record file written
** through a stream): plat_replace_begin makes the temporary file beside the
** target, ".mirvak-save-NAME.XXXXXXXX.tmp" (O_EXCL, 0600), and holds a lock
** on it for as long as its writer lives, so that a temporary left by a
** killed run is known by its lock being free; the writer writes fd or
** tmpPath; plat_replace_commit syncs, closes with a check, gives it its
** mode, renames it over the target and syncs the folder; until then the
** target is as it was. plat_replace_abort removes the temporary.
**
** The target's folder is held open and every name (the temporary, the
** target, a backup) is taken in its folder, so a file whose path is as long
** as Linux allows is saved although the temporary's or the backup's whole
** path is longer; a writer that goes through tmpPath cannot reach such a
** temporary and fails as an open of too long a path does. */
typedef struct PlatReplace {
  char *target;     /* the file to replace, a symlink resolved (owned) */
  char *targetName; /* its name in its folder (owned) */
  char *tmpPath;    /* the temporary file's whole path (owned); null when none is open */
  char *tmpName;    /* its name in the target's folder (owned) */
  PlatFile fd;      /* the temporary, open for reading and writing; -1: none */
  int dirFd;        /* the target's folder, open; -1: none */
  int givenDirFd;   /* the folder of the path as given (a link's own), open; -1: none */
  u32 mode;         /* the mode the file gets */
  MVBool hadOld;    /* the target existed: its owner and group are kept */
  u32 oldUid, oldGid;
  int sysErr;       /* errno of the last failure, 0 when none is known */
} PlatReplace;
/* newMode -1 keeps an old file's mode (a new file gets the usual mode). */
MVStatus plat_replace_begin(const char *path, int newMode, PlatReplace *r);
/* backupPath as for plat_file_replace_backup, or null; a relative one is
** taken in the folder of the path given to plat_replace_begin (a link's own
** folder, not its target's). Ends r either way. */
MVStatus plat_replace_commit(PlatReplace *r, const char *backupPath);
void plat_replace_abort(PlatReplace *r);
/* Calls fn for each temporary that an earlier replace of path left behind
** and whose writer is gone (killed, or stopped by a crash); returns how
** many. With removeThem each is removed first, under its lock, and fn (if
** any) is told its name afterwards. */
typedef void (*PlatLeftoverFn)(const char *tmpPath, i64 size, i64 mtimeSec, void *data);
int plat_replace_leftovers(const char *path, MVBool removeThem, PlatLeftoverFn fn, void *data);
/* plat_file_replace, and when backupPath is given and the target exists, its
** old contents go to backupPath (a hard link, or a copy where links fail),
** replacing any file there in one step, before the rename. The folders are
** synced after each rename. On failure the target is untouched. */
MVStatus plat_file_replace_backup(const char *path, const void *data, size_t n, const char *backupPath);
/* plat_file_replace giving the file this mode (as 0600) whatever it had. */
MVStatus plat_file_replace_mode(const char *path, const void *data, size_t n, u32 mode);

/* A named point of a long write (a rename of a build's swap, a replace's
** last step) where a test may stop the process to kill it there: with
** MIRVAK_STOP_AT=name[:n] in the environment the n-th pass (1 when not
** given) stops the process with SIGSTOP, a state the test waits for. Does
** nothing otherwise. */
void plat_test_point(const char *name);

/* Launches an address (http, https, mailto, file only) or a document with the
** desktop's handler; never runs executables; no shell. */
MVStatus plat_launch(const char *uriOrPath);
/* Told (on the GUI thread, from the message loop) when the helper a launch
** started ends without success: what it was to open, and its exit status
** (-1 when a signal ended it). Null: nobody is told. */
typedef void (*PlatLaunchFailedFn)(const char *what, int exitStatus);
void plat_set_launch_failed(PlatLaunchFailedFn fn);
/* Runs argv[0] with an argument vector, stdin and stdout on the given files,
** no shell; waits unless *cancel becomes set (then kills it). */
MVStatus plat_run_process(const char *const *argv, const char *stdinPath, const char *stdoutPath,
                          const volatile int *cancel, int *exitStatus);
/* The same, asking cancelled(data) while it waits; a cancel kills the
** child's whole process group. */
typedef MVBool (*PlatCancelFn)(void *data);
MVStatus plat_run_process_until(const char *const *argv, const char *stdinPath, const char *stdoutPath,
                                PlatCancelFn cancelled, void *data, int *exitStatus);
MVStatus plat_user_name(char *buf, size_t bufSize);

/* A child that runs beside the program instead of being waited for (the
** speech engine): an argument vector and no shell, standard input, output
** and error on /dev/null, a process group of its own so that a stop ends
** whatever it started. pid 0 is no child. */
typedef struct PlatChild {
  i32 pid; /* -1: the headless back end's recorded child */
} PlatChild;
/* Starts argv[0], looked for on the PATH; MV_ERR_FNF when it is not there.
** The headless back end looks for it the same way and records the argument
** vector instead of running it (plat_headless_children). */
MVStatus plat_child_start(const char *const *argv, PlatChild *child);
/* Whether the child still runs. One that has ended is reaped, its pid set
** to 0 and its exit status stored (-1 when a signal ended it). */
MVBool plat_child_running(PlatChild *child, int *exitStatus);
/* Ends the child's process group at once and reaps it. */
void plat_child_stop(PlatChild *child);

/* ---- Single instance and hand-over (plat_posix.cpp) -------------------- */

/* Takes the per-user instance lock; 1 when this copy is the first (its
** hand-over socket is then bound), 0 when another copy holds it, -1 on
** error. */
int plat_instance_lock(void);
void plat_instance_unlock(void);
/* After a lock that failed (-1): why, naming the file ("its lock file PATH
** is a symbolic link, which it does not follow"); "" otherwise. */
const char *plat_instance_error(void);
/* One try at sending the argument (any length) to the running copy: MV_OK
** when it took it, MV_ERR_FNF when nobody listens, MV_ERR_WRITE when the
** peer went away before answering, MV_ERR_IO when it did not answer. */
MVStatus plat_instance_handover(const char *arg);
typedef enum PlatInstance {
  PLAT_INSTANCE_ERROR = -1,     /* the private folder cannot hold the lock */
  PLAT_INSTANCE_NO_ANSWER = 0,  /* the lock stays held, the holder never took the argument */
  PLAT_INSTANCE_FIRST = 1,      /* this copy holds the lock and listens */
  PLAT_INSTANCE_HANDED_OVER = 2 /* the running copy took the argument */
} PlatInstance;
/* Either takes the lock or hands arg to the copy holding it, trying both
** again for up to waitMs while the holder is not yet (or no longer)
** listening, so that copies started at the same moment never both run. */
PlatInstance plat_instance_start(const char *arg, u32 waitMs);
/* In the running copy: listens for hand-overs and posts each to win (or,
** once win is gone, to the thread's queue, where one already queued for win
** also goes when win is destroyed) as message PM_USER + 1 (0x8001)
** with text = the argument (only from a peer of the same uid). Each
** connection is read as its bytes arrive; one that has not sent its whole
** argument within PLAT_HANDOVER_DEADLINE_MS (MIRVAK_HANDOVER_DEADLINE_MS
** when set) is dropped. */
#define PLAT_HANDOVER_DEADLINE_MS 2000
MVStatus plat_instance_listen(PlatWindow *win);
/* In the running copy once it is ending: takes no more hand-overs (those
** not yet answered are dropped). The lock stays held to the end of the
** process, so that a second start waits for it and then runs itself. */
void plat_instance_stop_listening(void);

#endif /* PLAT_FILE_H */
