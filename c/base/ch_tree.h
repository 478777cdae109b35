/*
** ch_tree.h: index files (".mirvaktree") through the B+tree engine.
**
** The rest of the system reaches the engine in cbt/ only through these calls.
** A MirvakTree is one open index file with its cursor; every call passes
** through to the engine and returns an MVTreeStatus. The module owns the
** engine's one pool of 8,192-byte buffers for the whole run.
*/
#ifndef CH_TREE_H
#define CH_TREE_H

#include <cstddef>

#include "mirvak.h"

typedef struct MirvakTree MirvakTree; /* made and freed by this module */

typedef u32 MirvakItem;    /* the item stored with a key, usually a record's file offset */
typedef u16 MVTreeKeyLen;  /* a key's length in bytes */
typedef i32 MVTreeType;    /* what kind of tree a handle holds */
#define MV_TREE_TYPE_CBT 1 /* a tree of the index engine (0 once closed) */

/* The result of the tree calls. 0 passes through from the engine unchanged. */
typedef int MVTreeStatus;
#define MV_TREE_DONE 1       /* the call did what it was asked */
#define MV_TREE_FOUND 2      /* the key was found; the cursor is on its first entry */
#define MV_TREE_NOT_FOUND 3  /* no such key; the cursor is on the next greater key */
#define MV_TREE_ERROR (-1)   /* failure: MirvakTreeGetErrorMessage says which */
#define MV_TREE_BEFORE (-2)  /* before the first key */
#define MV_TREE_PAST (-3)    /* past the last key, or the tree is empty */

#define MV_TREE_BLOCK_SIZE 8192 /* block size of new files, and of the pool's buffers */
#define MV_TREE_MAX_KEY 512     /* longest key the system's own indexes hold */

/* Start-up and shutdown: the pool of 8 (required) to 64 buffers handed to the
** engine, and the engine stopped (closing whatever is still open) before the
** pool is freed. Failures are fatal. Initialising twice does nothing. Once
** the engine has stopped, every open and create gives null at once, with
** nothing reported, until it is initialised again. */
void MirvakTreeInitialize(void);
void MirvakTreeFinish(void);

/* Opening and creating; null on failure (the engine's error is kept for
** MirvakTreeGetErrorMessage). Create makes a new empty file of 8,192-byte
** blocks, replacing any file at the path; a type other than
** MV_TREE_TYPE_CBT gives a warning and a handle every call refuses. */
MirvakTree *MirvakTreeOpen(const char *fullPath);
MirvakTree *MirvakTreeOpenReadOnly(const char *fullPath);
/* How many opens were asked for so far, made or not (a tool tells by it
** whether its work reached for an index). */
u32 MirvakTreeOpenAttempts(void);
MirvakTree *MirvakTreeCreate(const char *fullPath, MVTreeType treeType);
MirvakTree *MirvakTreeCreateDefaultType(const char *fullPath);
/* Create with another block size (the engine's minimum 28 up to 8,192): for
** the index tool and tests that want many small blocks. */
MirvakTree *MirvakTreeCreateBlockSize(const char *fullPath, int blockSize);
/* Creates only a file that does not exist yet (never replacing one made in
** the meantime); blockSize 0 is 8,192. */
MirvakTree *MirvakTreeCreateNew(const char *fullPath, int blockSize);
/* mode 'r' read-only, 'w' read-write, 'c' create. With warn, a failed open
** is reported as a database-file error and an index error. */
MirvakTree *TreeOpenFullPath(const char *fullPath, char mode, MVBool warn);
/* Commits: the changes since the last commit reach the file whole, or (-1,
** a write failed) the file stays as it was at the last commit and every
** later call on it fails until it is closed. A close commits too but cannot
** say that it failed (it reports it, unless a flush reported it already).
** Changes are journaled, so a crash leaves the file as at its last commit;
** an open takes a lock (shared for reading, exclusive for writing) and
** undoes what a crashed program left half-done. */
MVTreeStatus MirvakTreeFlush(MirvakTree *tree);
/* Drops every change since the last commit: 1, or -1. */
MVTreeStatus MirvakTreeRollback(MirvakTree *tree);
/* The change counter of the file's last commit, which every commit that
** changes the file moves on: 1, or -1. */
MVTreeStatus MirvakTreeChangeCounter(MirvakTree *tree, u32 *counter);
/* The path the file was opened by (valid while it is open); null for no handle. */
const char *MirvakTreePath(MirvakTree *tree);
/* Passes a line about a journal on as an open of the engine does (the note
** handler, else a warning among the program's reports). */
void MirvakTreeNote(const char *text);
/* The system's error number of the engine's last failed file operation
** (0 when the failure was not the system's), and whether that failure was
** another program holding the file. */
int MirvakTreeSysError(void);
MVBool MirvakTreeFileInUse(void);
/* How long an open made by the calling thread waits for another program's
** lock, in milliseconds (5,000 unless set; 0 tries once); returns the wait
** set before. */
int MirvakTreeSetLockWait(int ms);
/* Opens refused so far because another program held the file, and the path
** of the last one (empty before any): a caller tells by the count whether
** its work met a file in use. */
u32 MirvakTreeInUseRefusals(void);
const char *MirvakTreeLastInUsePath(void);
/* How often an open of an index found its change counter moved on since
** its last open here: a caller that keeps what it read from a dictionary
** (instant look-up's pane) reads again when this has changed. */
u32 MirvakTreeChangesSeen(void);
/* For a file other than an index (a record file): counts it found in use by
** another program (inUse 1) as a refused open of an index is counted, or
** forgets that it was said to be in use once it opened (0). */
void MirvakTreeCountInUse(const char *path, MVBool inUse);
/* Says that file is in use by another program, once for each change of that
** program, as the index opens do. */
void MirvakTreeSayInUse(const char *path);
/* While on, an open refused because another program holds the file is not
** reported by the opens that report failures (TreeOpenFullPath): the caller
** says so itself (instant look-up, in its pane). */
MVBool MirvakTreeInUseQuietly(MVBoolOp op);
/* Why the last open or create of path failed, in words: the system's reason
** (missing, a folder, no permission), "the file is empty", "the file is in
** use by another program" (with " (process N)" when the system names the
** process holding its lock), or the engine's error. */
void MirvakTreeOpenFailureText(const char *path, char *msg, size_t msgSize);
/* " (process N)" into text: the process other than this one that holds a
** lock on the file at path, as the system lists its locks; "" when none can
** be told. */
void MirvakTreeLockHolderText(const char *path, char *text, size_t size);
/* Closes and frees the handle; null is ignored. */
void MirvakTreeClose(MirvakTree *tree);
/* An open that finds a journal beside the file which it must not apply (of
** another file, damaged, a symbolic link) sets it aside and says so in one
** line: through fn when set (the tools print it), else as a warning among
** the program's reports. */
typedef void (*MirvakTreeNoteFn)(const char *text);
void MirvakTreeSetNoteHandler(MirvakTreeNoteFn fn);

/* Search and cursor. Find puts the cursor on the first entry of the key (2)
** or on the next greater key (3), with that entry's item in *item; -3 when
** every key is smaller. FindItem positions at the first entry not less than
** (key, *item). */
MVTreeStatus MirvakTreeFind(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem *item);
MVTreeStatus MirvakTreeFindItem(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem *item);
MVTreeStatus MirvakTreeNext(MirvakTree *tree, MirvakItem *item); /* 1, or -3 past the end */
MVTreeStatus MirvakTreePrev(MirvakTree *tree, MirvakItem *item); /* 1, or -2 before the first */
MVTreeStatus MirvakTreeHead(MirvakTree *tree, MirvakItem *item); /* 1, or -3 when empty */
MVTreeStatus MirvakTreeTail(MirvakTree *tree, MirvakItem *item); /* 1, or -2 when empty */
MVTreeStatus MirvakTreeCurrentItem(MirvakTree *tree, MirvakItem *item);
/* The cursor's key: min(length, keySize) bytes, and a 0 byte after them when
** the key is shorter than keySize. */
MVTreeStatus MirvakTreeKey(MirvakTree *tree, void *key, size_t keySize);
MVTreeStatus MirvakTreeKeyLength(MirvakTree *tree, MVTreeKeyLen *len);
/* The cursor key's length when the cursor is on an entry and the key is at
** most MV_TREE_MAX_KEY bytes long; otherwise 0. */
MVTreeKeyLen TreeKeyLength(MirvakTree *tree);

/* Changes. dupe allows several entries with one key (the (key, item) pair
** must still be unique). */
MVTreeStatus MirvakTreeInsert(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem item,
                              MVBool dupe);
MVTreeStatus MirvakTreeDelete(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem item);
MVTreeStatus MirvakTreeModify(MirvakTree *tree, const void *oldKey, MVTreeKeyLen oldKeyLen, MirvakItem oldItem,
                              const void *newKey, MVTreeKeyLen newKeyLen, MirvakItem newItem, MVBool dupe);

/* Walks every block of the file and checks its structure; 1 when sound,
** else -1 with the first fault described in msg. */
MVTreeStatus MirvakTreeCheck(MirvakTree *tree, char *msg, size_t msgSize);

/* The engine's last error as "function:error:context" texts; empty for a
** handle the engine does not own. A null tree asks for the engine's last
** error as it stands (a failed open). */
void MirvakTreeGetErrorMessage(MirvakTree *tree, char *msg, size_t msgSize);
/* "CBT has N buffers; block size 8192". */
void GetCBTBufpoolInfo(char *buf, size_t bufSize);

#endif /* CH_TREE_H */
