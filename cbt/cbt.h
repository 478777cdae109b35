/*
** cbt.h: the B+tree index engine, its one public header.
**
** An index file holds entries (key, item) in key order: keys are byte strings
** of up to the file's block size - 20 bytes, items unsigned 32-bit numbers
** (usually the file offset of a record). Several entries may share a key when
** the inserter allows it; a (key, item) pair is always unique. The file is a
** sequence of equal blocks, big-endian; the layout is told at the top of
** cbt_int.h.
**
** The engine keeps one pool of block buffers shared by every open file; it is
** started with cbinit (its own pool) or cbinitwithpool (a pool made with
** mk_pool), and stopped with cbexit. Each open of a file gives a handle with
** its own cursor; handles on one file share its blocks and see each other's
** changes at once. Callers keep threads apart; between programs, an open
** for reading takes a shared lock on the file and an open for writing an
** exclusive one, for as long as the file stays open.
**
** Changes are atomic: the changes made between two commit points (a flush
** or the close) reach the file whole or not at all. Before a block of the
** file is first overwritten after a commit point, its original goes to the
** rollback journal "<file>-journal" beside it, which is synced first; a
** commit syncs the file and removes the journal. An open that finds a
** journal left by a program that stopped half-way rolls the file back
** first. A journal that belongs to another file, or is torn, is never
** applied: it is renamed "<file>-journal.bad" (or ".bad1" and on).
**
** Results are small integers (CBT_*); a failure returns CBT_ERROR (or a null
** handle) and leaves three numbers, the call, the error and the step that
** failed, which cberrmsg, cbfcnmsg and cbconmsg turn into text.
*/
#ifndef CBT_H
#define CBT_H

#include <cstddef>
#include <cstdint>

/* ---- Results ------------------------------------------------------------ */

#define CBT_DONE 1      /* the call did its work; the cursor is on an entry */
#define CBT_FOUND 2     /* the key (and item) was found; the cursor is on it */
#define CBT_NOTFOUND 3  /* not found; the cursor is on the next greater entry */
#define CBT_ERROR (-1)  /* failure: see cbfcncode, cberrcode, cbconcode */
#define CBT_BEFORE (-2) /* the cursor is before the first entry */
#define CBT_PAST (-3)   /* the cursor is past the last entry, or the tree is empty */

/* Error numbers (cberrcode); cberrmsg gives their texts. */
#define CBE_NONE 0
#define CBE_CREATE 1      /* cannot create a btree file */
#define CBE_OPEN 2        /* cannot open a btree file */
#define CBE_NOPOOL 3      /* no buffer pool */
#define CBE_POOL 4        /* buffer pool error */
#define CBE_MEMORY 5      /* out of memory */
#define CBE_GETBLK 6      /* error getting disk block */
#define CBE_EMPTYBLK 7    /* error getting empty block */
#define CBE_PUTBLK 8      /* error putting disk block */
#define CBE_RLSEBLK 9     /* error releasing disk block */
#define CBE_FLUSH 10      /* error flushing blocks to disk */
#define CBE_CLOSE 11      /* error closing LRU buffered file */
#define CBE_PARITY 12     /* control record parity error */
#define CBE_BLKSIZE 13    /* btree block size error */
#define CBE_BADCTL 14     /* invalid control record pointer */
#define CBE_BADTREE 15    /* invalid tree pointer */
#define CBE_CURSOR 16     /* invalid block or index cursor */
#define CBE_DUPKEY 17     /* duplicate key not allowed */
#define CBE_DUPPAIR 18    /* duplicate key/item pair */
#define CBE_EMPTY 19      /* tree has no index entries */
#define CBE_CORRUPT 20    /* node in tree is corrupted */
#define CBE_NOTFOUND 21   /* key not found */
#define CBE_NOMARK 22     /* no mark in index */
#define CBE_BUSY 23       /* the file is in use by another program */
#define CBE_RECOVER 24    /* the file needs recovery: an interrupted change cannot be undone here */
#define CBE_FULL 25       /* the index is full: every block number is in use */

/* Function numbers (cbfcncode); cbfcnmsg gives their texts. */
#define CBF_NONE 0
#define CBF_INIT 1
#define CBF_EXIT 2
#define CBF_CLOSE 3
#define CBF_CREATE 4
#define CBF_FLUSH 5
#define CBF_OPEN 6
#define CBF_HEAD 7
#define CBF_TAIL 8
#define CBF_NEXT 9
#define CBF_PREV 10
#define CBF_CURR 11
#define CBF_KEY 12
#define CBF_KEYLEN 13
#define CBF_INSERT 14
#define CBF_DELETE 15
#define CBF_MODIFY 16
#define CBF_FIND 17
#define CBF_FINDITEM 18
#define CBF_BUFCNT 21
#define CBF_BUFSIZE 22
#define CBF_ADDBUFS 23
#define CBF_RMBUFS 24

/* Block sizes: the engine's default and least, and the wrapper's. */
#define CBT_DEFAULT_BLOCK 512
#define CBT_MIN_BLOCK 28

/* ---- Types -------------------------------------------------------------- */

typedef struct Cbtree Cbtree;   /* a handle on an open index file, with its cursor */
typedef struct CbtPool CbtPool; /* a pool of block buffers */

/* Key order: returns -1, 0 or 1 as key1 sorts before, with or after key2. */
typedef int (*CbtCompare)(const void *key1, int16_t len1, const void *key2, int16_t len2);

/* The default order: unsigned bytes, a shorter key before its extensions,
** the empty key before every other. */
int cbkeycmp(const void *key1, int16_t len1, const void *key2, int16_t len2);

/* ---- Start and stop ----------------------------------------------------- */

/* Makes the engine's own pool: count buffers (0: 5; at most 3: 4) of size
** bytes (0 or at most 15: 512), every one of which must be had. CBT_DONE or
** CBT_ERROR (a pool exists already: error 4; no memory: error 5). */
int cbinit(int16_t count, int16_t size);
/* Adopts a pool made by mk_pool with count buffers of size bytes; the caller
** frees it (free_pool) after cbexit. CBT_DONE, or CBT_ERROR for no pool, a
** pool already in use or a size below the least block size. */
int cbinitwithpool(CbtPool *pool, int16_t count, int16_t size);
/* Closes every open handle, frees the pool when it is the engine's own.
** CBT_DONE, or CBT_ERROR with the first error met (no pool: error 3). */
int cbexit(void);

/* A pool of count buffers of size bytes (16 to 32,767), every one had; null
** when memory runs out. */
CbtPool *mk_pool(int16_t size, int16_t count);
/* Adds up to n buffers to the pool; returns how many it got. */
int expand_pool(CbtPool *pool, int n);
/* Writes the changed buffers and frees the pool; CBT_ERROR when a buffer is
** still pinned or a write failed (the pool is freed all the same). */
int free_pool(CbtPool *pool);

/* The pool's buffer size and count (0 without a pool). */
int16_t cbbufsize(void);
int16_t cbbufcnt(void);
/* Adds up to n buffers, returns how many (fewer than n: error 5). */
int cbaddbufs(int n);
/* Removes up to n unpinned buffers but leaves at least 4; returns how many. */
int cbrmbufs(int n);

/* ---- Files -------------------------------------------------------------- */

/* Creates a new empty index file with blockSize-byte blocks (0: 512; below
** 28: 28; above the pool's buffer size: error 13) and opens it for reading
** and writing. A path that is open already is refused (error 1). cmp null
** means cbkeycmp. Null on failure, and nothing of the attempt remains. */
Cbtree *cbcreate(const char *path, CbtCompare cmp, int16_t blockSize);
/* The same, but a file that exists already is never touched: error 1. */
Cbtree *cbcreate_new(const char *path, CbtCompare cmp, int16_t blockSize);
/* Opens an existing index file for reading and writing, or read-only. A file
** that is open already is shared with its handles; opening it in the other
** mode is refused (error 2). Null on failure: error 2 (cannot open), 12
** (parity), 13 (block size above the buffer size, or not a valid size), 20
** (a control record that no file of this size can hold). A file closed
** unchanged keeps its blocks in the pool for its next opening. */
Cbtree *cbopen(const char *path, CbtCompare cmp);
Cbtree *cbopen_rdonly(const char *path, CbtCompare cmp);
/* Commits: writes every changed block of the file and its control record,
** syncs the file and removes its journal. CBT_DONE (at once for a read-only
** file) or CBT_ERROR (error 10). A failed write or sync rolls the file back
** to its last commit and is kept: every later call on the file fails with
** error 10 until it is closed. */
int cbflush(Cbtree *tree);
/* Flushes, frees the handle, and closes the file with its last handle.
** CBT_DONE or CBT_ERROR (the handle stays valid when the flush failed). */
int cbclose(Cbtree *tree);
/* Drops every change since the file's last commit: the file and the blocks
** in memory go back to it, and the cursors of its handles before the first
** entry. CBT_DONE, or CBT_ERROR (error 10, latched as for a failed flush). */
int cbrollback(Cbtree *tree);
/* The change counter of the file's last commit, which every commit that
** changes the file moves on. CBT_DONE or CBT_ERROR. */
int cbcounter(Cbtree *tree, uint32_t *counter);
/* The path the handle's file was first opened by; null for a bad handle. */
const char *cbpath(Cbtree *tree);

/* ---- Search and cursor -------------------------------------------------- */

/* The cursor goes to the first entry whose key is not less than key.
** CBT_FOUND (that entry has the key), CBT_NOTFOUND (a greater key), with its
** item in *item; CBT_PAST when every key is smaller or the tree is empty. */
int cbfind(Cbtree *tree, const void *key, int16_t len, uint32_t *item);
/* The cursor goes to the first entry not less than (key, *item). CBT_FOUND
** when both match, CBT_NOTFOUND otherwise (its item in *item), CBT_PAST. */
int cbfinditem(Cbtree *tree, const void *key, int16_t len, uint32_t *item);
/* First entry: CBT_DONE with its item, or CBT_PAST for an empty tree. */
int cbhead(Cbtree *tree, uint32_t *item);
/* Last entry: CBT_DONE with its item, or CBT_BEFORE for an empty tree. */
int cbtail(Cbtree *tree, uint32_t *item);
/* Next entry (from before the first: the first): CBT_DONE or CBT_PAST. */
int cbnext(Cbtree *tree, uint32_t *item);
/* Previous entry (from past the end: the last): CBT_DONE or CBT_BEFORE. */
int cbprev(Cbtree *tree, uint32_t *item);
/* The item at the cursor: CBT_DONE, else the cursor's state (-2 or -3). */
int cbcurr(Cbtree *tree, uint32_t *item);
/* Copies min(key length, size) bytes of the cursor's key into buf and a 0
** byte after them when the key is shorter than size. CBT_DONE, else the
** cursor's state. */
int cbkey(Cbtree *tree, void *buf, size_t size);
/* The cursor key's length: CBT_DONE, else the cursor's state. */
int cbkeylen(Cbtree *tree, int16_t *len);

/* ---- Changes ------------------------------------------------------------ */

/* Adds (key, item). dup 1 allows another entry with the same key. CBT_DONE,
** or CBT_ERROR: a length outside 0..block size - 20, a read-only file, error
** 17 (the key exists, dup 0), 18 (the pair exists), or a step's error. */
int cbinsert(Cbtree *tree, const void *key, int16_t len, uint32_t item, int dup);
/* Removes the entry (key, item). CBT_DONE, or CBT_ERROR: error 19 (empty
** tree), 21 (no such pair), or a step's error. */
int cbdelete(Cbtree *tree, const void *key, int16_t len, uint32_t item);
/* Replaces the entry (oldKey, oldItem) by (newKey, newItem). CBT_DONE or
** CBT_ERROR (18: the new pair exists; 17: the new key exists, dup 0; 21: the
** old pair is missing). */
int cbmodify(Cbtree *tree, const void *oldKey, int16_t oldLen, uint32_t oldItem,
             const void *newKey, int16_t newLen, uint32_t newItem, int dup);

/* ---- Errors ------------------------------------------------------------- */

/* The last call's number, and the error and step of the last failure. */
int16_t cbfcncode(void);
int16_t cberrcode(void);
int16_t cbconcode(void);
/* The texts of an error, function or context number ("Unknown cbt ..."
** beyond the tables). */
const char *cberrmsg(int n);
const char *cbfcnmsg(int n);
const char *cbconmsg(int n);

/* ---- Durability and locks ---------------------------------------------- */

/* Opens made by the calling thread wait at most ms milliseconds (default
** 5,000 in every thread) for another program's lock before failing with
** error 23; 0 tries once. Returns the thread's wait that was set before. */
int cbsetlockwait(int ms);
/* 0 turns the journal and the syncs off (benchmarks): a crash can then
** leave a damaged file. On by default. */
void cbsetjournal(int on);
/* The system's error number (errno) of the last failed read, write, sync,
** open or lock. */
int cbsyserr(void);
/* What an open did with a journal beside the file that it did not apply
** (set aside, and why), in words: 1 and the text into buf (cut to size)
** once, then 0 until another such journal is met. */
int cbnote(char *buf, size_t size);

/* Every write, sync and truncation goes through these; a test hook may make
** any of them fail. They return 0, or -1 with errno set. */
#define CBIO_WRITE 1
#define CBIO_SYNC 2
#define CBIO_TRUNC 3
/* A lock found held by another program, before the wait for it begins
** (offset: 1 for an exclusive lock, 0 for a shared one); an errno from the
** hook ends the wait at once, as a wait that lasted too long. */
#define CBIO_LOCKWAIT 4
typedef int (*CbtIoFault)(int op, int fd, uint64_t offset, size_t n); /* 0 or an errno */
void cbsetiofault(CbtIoFault hook);
int cbio_pwrite(int fd, const void *buf, size_t n, uint64_t offset);
int cbio_fsync(int fd);
int cbio_ftruncate(int fd, uint64_t size);
/* Takes an advisory lock (flock) on fd, shared or exclusive, waiting for
** another program's as the opens do (cbsetlockwait): 0, 1 when it waited
** too long, -1 on another failure (cbsyserr). */
int cbio_lock(int fd, int exclusive);
void cbio_unlock(int fd);
/* Copies n bytes from src, inside a shared mapping of a file that starts at
** map and is mapLen bytes long, to dst, under the guard the engine's own
** mapped reads run under: another program may cut the file short at any
** time, and a read of a page past its new end then faults (SIGBUS). Such a
** page is replaced by zeros in the mapping and the copy goes on; the result
** is then -1, and the mapping no longer shows the file (unmap it). 0 when
** every byte came from the file. Safe on any thread. */
int cbio_mapcopy(void *dst, const void *src, size_t n, const void *map, size_t mapLen);
/* Syncs the folder holding path, so that a file made in it lasts. */
int cbio_syncdir(const char *path);
/* Renames a journal that must never be applied out of the way, to
** "<journal>.bad" (".bad1", ... when taken; a symbolic link as the link
** itself), and puts what was done, and why, into text (cut to size). */
void cbio_setaside(const char *journal, const char *why, char *text, size_t size);

/* ---- Checks and counters ------------------------------------------------ */

/* Walks every block of the handle's file and verifies the structure: the
** control record and its parity, block headers, entries and key packing,
** key order within and across blocks, separators against their children,
** sibling chains of every level, counts, and the free list. Returns 0 when
** sound; otherwise -1 with the first fault as text in msg (always
** terminated when msgSize > 0). Changes nothing and moves no cursor. */
int cbcheck(Cbtree *tree, char *msg, size_t msgSize);

/* Pool counters since the engine started, for benchmarks and tests. */
typedef struct CbtStats {
  uint64_t hits;      /* pins served by a buffer already holding the block */
  uint64_t reads;     /* blocks read from files */
  uint64_t writes;    /* blocks written to files */
  uint64_t reopened;  /* opens that found the file's blocks still cached */
  uint64_t pinned;    /* buffers pinned now: 0 between calls */
  uint64_t mapped;    /* blocks of read-only files read in place from their mapping */
  uint64_t tabled;    /* searches of a mapped block through its table of first key bytes */
} CbtStats;
void cbstats(CbtStats *stats);

#endif /* CBT_H */
