/*
** cbt_int.h: the index engine's private records and helpers.
**
** File layout (every number big-endian):
**
**   The file is a row of blocks of one size, the block size; block n lies at
**   n x block size. Block 0 holds the control record, eight u16 words:
**     [0] block size     [1] root (0: empty tree)   [2] highest block in use
**     [3] first leaf     [4] last leaf               [5] head of the free list
**     [6] depth (levels; 1 when the root is a leaf)  [7] parity: xor of 0..6
**   then, in bytes 16-19, the change counter (u32), which every commit that
**   changed the file moves on, and zeros after it. Every other block starts with five u16 words:
**     [0] 0xFFFF: a leaf; 0: a free block; else a node, and the word is its
**         low child, which holds every entry below the node's first key
**     [1] left sibling (in a free block: the next free block; 0 = none)
**     [2] right sibling (0 = none)
**     [3] count of entries (i16); in a node 0 = the low child only
**     [4] start of the key area, which runs to the block's end
**   Entries follow at offset 10 in key order: a leaf entry is 8 bytes, key
**   offset u16, key length u16, item u32; a node entry adds the child u16
**   (10 bytes), the block holding every entry from the entry's (key, item)
**   up to the next entry's. Keys are packed in entry order from the key area
**   start to the block's end; an entry whose key bytes equal those of the
**   entry before it stores no bytes and repeats its offset and length.
**
**   A separator (a node entry's key and item) is a lower bound of every entry
**   below its child: it is made from the first entry of the child's leftmost
**   leaf and may grow stale after deletions, never wrong. The blocks of each
**   level are chained through words [1] and [2]. Freed blocks go to the head
**   of the free list; new blocks come from it or from the file's end.
**
** In memory the pool keeps blocks exactly as they are on disk (big-endian),
** so nothing is translated on reading or writing; fields are read through the
** byte accessors below. Every block read from the file has its header checked
** (blkhdrok: its entries lie inside it), and searches keep each key they read
** inside the block (entkey); a block pinned to be changed is checked whole
** once (blkvalid: key packing, child numbers), so the code that moves entries
** may trust every offset and count it meets.
**
** A file opened read-only bypasses the pool: it is mapped whole and its
** blocks are read where they lie (cbt_map.cpp), header-checked the first
** time they are handed out in that mapping; nothing is pinned, and writers
** never see a mapping.
*/
#ifndef CBT_INT_H
#define CBT_INT_H

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

#include "cbt.h"

/* ---- Byte accessors ----------------------------------------------------- */

static inline uint16_t
rd16(const uint8_t *p)
{
  return (uint16_t)((p[0] << 8) | p[1]);
}
static inline void
wr16(uint8_t *p, uint16_t v)
{
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}
static inline uint32_t
rd32(const uint8_t *p)
{
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
static inline void
wr32(uint8_t *p, uint32_t v)
{
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

/* ---- Block fields ------------------------------------------------------- */

#define BLK_HDR 10          /* bytes of a block header */
#define LEAF_ENTRY 8        /* bytes of a leaf entry */
#define NODE_ENTRY 10       /* bytes of a node entry */
#define LEAF_MARK 0xFFFFu   /* word [0] of a leaf */
#define FREE_MARK 0u        /* word [0] of a free block */
#define MAX_BLOCK 0xFFFEu   /* highest block number: 0xFFFF is the leaf mark */
#define MAX_DEPTH 32        /* more levels than 65,534 blocks can make */
#define KEY_SLACK 20        /* a key may be the block size less this */

static inline uint16_t blklow(const uint8_t *b) { return rd16(b); }
static inline uint16_t blkleft(const uint8_t *b) { return rd16(b + 2); }
static inline uint16_t blkright(const uint8_t *b) { return rd16(b + 4); }
static inline int blkcount(const uint8_t *b) { return (int16_t)rd16(b + 6); }
static inline int blkkstart(const uint8_t *b) { return rd16(b + 8); }
static inline bool blkisleaf(const uint8_t *b) { return rd16(b) == LEAF_MARK; }
static inline int blkesize(const uint8_t *b) { return blkisleaf(b) ? LEAF_ENTRY : NODE_ENTRY; }
static inline uint8_t *blkentry(uint8_t *b, int i) { return b + BLK_HDR + i * blkesize(b); }
static inline const uint8_t *blkentry(const uint8_t *b, int i)
{
  return b + BLK_HDR + i * blkesize(b);
}
static inline int entkoff(const uint8_t *e) { return rd16(e); }
static inline int entklen(const uint8_t *e) { return rd16(e + 2); }
static inline uint32_t entitem(const uint8_t *e) { return rd32(e + 4); }
static inline uint16_t entchild(const uint8_t *e) { return rd16(e + 8); }
/* The key of entry e of block b, kept inside the block's bs bytes whatever
** its offset and length say (a block only header-checked may lie). */
static inline const uint8_t *
entkey(const uint8_t *b, const uint8_t *e, int bs, int *len)
{
  int off = entkoff(e), l = entklen(e);
  if (off > bs) off = bs;
  if (l > bs - off) l = bs - off;
  *len = l;
  return b + off;
}
/* Bytes in use: header, entries and key area. */
static inline int
blkused(const uint8_t *b, int bs)
{
  int n = blkcount(b);
  return BLK_HDR + (n > 0 ? n : 0) * blkesize(b) + (bs - blkkstart(b));
}

/* ---- Records ------------------------------------------------------------ */

typedef struct BlkFile BlkFile;
typedef struct MapState MapState;

/* One buffer of the pool; its bytes follow the record. */
typedef struct CbtBuf {
  struct CbtBuf *next, *prev; /* pool list: head is the least recently used */
  struct CbtBuf *hnext;       /* chain of the pool's lookup table */
  BlkFile *bf;                /* the open file the block belongs to; null when detached */
  uint32_t fileId;            /* identity of the file's blocks; 0: holds no block */
  int32_t blocknbr;           /* -1: none */
  uint16_t pins;              /* pin count */
  int16_t len;                /* bytes of the block (the file's block size) */
  uint8_t changed;            /* to be written before reuse */
  uint8_t checked;            /* passed the full check (blkvalid), not only the header's */
  uint8_t loose;              /* a leaf whose last keys were appended below the key area
                              ** (B_append_loose): tidied (B_tidy) before the block is
                              ** handed out to anyone else or written */
  uint8_t *data;              /* the block, as on disk */
} CbtBuf;

struct CbtPool {
  CbtPool *link;      /* list of valid pools */
  CbtBuf *head;       /* least recently used */
  CbtBuf *tail;       /* most recently used */
  int16_t bufsize;    /* bytes of each buffer */
  int count;          /* buffers */
  CbtBuf **table;     /* lookup by (fileId, block): chains through hnext */
  uint32_t tableMask; /* table size - 1 (a power of two) */
};

/* An open index file as the pool sees it. */
struct BlkFile {
  BlkFile *link;   /* list of valid block files */
  int fd;
  CbtPool *pool;
  int16_t blksize; /* from the file's first two bytes */
  uint8_t rdonly;
  uint32_t id;     /* identity of its blocks in the pool */
  dev_t dev;       /* device and inode: one record per file, whatever the path */
  ino_t ino;
  struct stat st;  /* the file as it was opened; still true until a write */
  char *path;      /* the name it was opened by (owned) */
  uint8_t wrote;   /* a block was written since the open */
  /* the change under way since the last commit point */
  uint8_t txn;       /* a block was changed */
  int failed;        /* a write or sync failed (errno): latched until the close */
  uint64_t size;     /* bytes of the file now */
  uint64_t origSize; /* bytes at the last commit point */
  uint32_t counter;  /* the change counter of the last commit */
  /* the rollback journal */
  char *jpath;       /* "<path>-journal" (owned) */
  int jfd;           /* -1: none made since the last commit */
  uint64_t jsize;    /* bytes written to it */
  uint32_t jnonce;   /* mixed into its checksums */
  uint8_t jdirty;    /* records written since its last sync */
  uint8_t *jdone;    /* bit per block below origSize: its original is in the journal */
  uint32_t jdoneBits;
  /* a read-only file is read in place from a shared mapping of it (cbt_map.cpp) */
  const uint8_t *map; /* its first mapLen bytes; null: read through the pool */
  uint64_t mapLen;    /* bytes mapped: the file's size when mapped, under the lock */
  MapState *mapState; /* what is known of each mapped block (cbt_map.cpp) */
  uint8_t mapBad;     /* a read faulted (the file was cut short): every later read fails */
};

/* The control record of an open file, shared by all handles on it. */
typedef struct CtlRec {
  struct CtlRec *link;  /* list of open files (first: the lists share one walk) */
  uint16_t w[8];        /* block 0's words in host order (CTL_*) */
  int opencount;        /* handles using it */
  BlkFile *bf;
  uint8_t rdonly;
  char *path;           /* as the first opener gave it */
} CtlRec;

#define CTL_BLKSIZE 0
#define CTL_ROOT 1
#define CTL_HIGHEST 2
#define CTL_FIRST 3
#define CTL_LAST 4
#define CTL_FREE 5
#define CTL_DEPTH 6
#define CTL_PARITY 7

/* A position: state CBT_DONE (on an entry), CBT_BEFORE or CBT_PAST; block
** and index of the entry when on one, else -1. */
typedef struct CbtCursor {
  int16_t state;
  int32_t blk;
  int16_t index;
} CbtCursor;

struct Cbtree {
  Cbtree *link;     /* list of open handles, newest first */
  CtlRec *ctl;
  CbtCompare cmp;   /* cbkeycmp unless the opener gave another */
  CbtCursor cur;
  CbtCursor mark;   /* kept for the format of the handle; never set */
  CbtBuf *hint;     /* the buffer that last held the cursor's leaf; may be stale */
  uint32_t hintGen; /* B_poolgen when it was taken */
  /* the same for a mapped file: the cursor's leaf where it lies in the
  ** mapping, header-checked when taken; good while the file stays open */
  const uint8_t *mapLeaf;
  int32_t mapLeafBlk;
  /* entry mapKeyIdx of leaf mapKeyBlk of a mapped file as last read: its
  ** key where it lies, the key's length and the item. A mapped file never
  ** changes while it is open, so this stays true for that position; null
  ** (none) after a fault in the mapping. */
  const uint8_t *mapKey;
  int32_t mapKeyBlk;
  int16_t mapKeyIdx;
  int16_t mapKeyLen;
  uint32_t mapItem;
};

/* Records entry e of the cursor's mapped leaf b as the cursor's entry. */
static inline void
B_note_entry(Cbtree *tree, const uint8_t *b, const uint8_t *e)
{
  int l;
  tree->mapKey = entkey(b, e, tree->ctl->w[CTL_BLKSIZE], &l);
  tree->mapKeyLen = (int16_t)l;
  tree->mapKeyBlk = tree->cur.blk;
  tree->mapKeyIdx = tree->cur.index;
  tree->mapItem = entitem(e);
}

/* The common step of a scan of a mapped file, to the next entry of the
** same leaf, which it records (call under the guard): 1 when taken, 0 when
** the step needs the full path (B_pos_nextkey). The leaf stays where it is
** while the file is open, and a fault forgets it (B_map_fault). */
static inline int
B_step_mapped(Cbtree *tree)
{
  CbtCursor *c = &tree->cur;
  const uint8_t *lb = tree->mapLeaf;
  if (lb == nullptr || c->state != CBT_DONE || tree->mapLeafBlk != c->blk || c->index + 1 >= blkcount(lb))
    return 0;
  c->index++;
  B_note_entry(tree, lb, lb + BLK_HDR + c->index * LEAF_ENTRY);
  return 1;
}

/* 1 when the handle's mapped-entry record describes the cursor's entry. */
static inline int
B_entry_known(const Cbtree *t)
{
  return t->mapKey != nullptr && t->cur.state == CBT_DONE && t->mapKeyBlk == t->cur.blk &&
         t->mapKeyIdx == t->cur.index;
}

/* What insertion passes around: a key with its item, and for separators the
** child block. */
typedef struct KeyDesc {
  const uint8_t *key;
  int16_t len;
  uint32_t item;
  int16_t dup;    /* 1: other entries may share the key */
  uint16_t child; /* separators only */
} KeyDesc;

/* ---- Engine state (cbt_state.cpp) --------------------------------------- */

extern CbtPool *B_cbtpool;
extern int poolExternal;
extern int16_t bufsize_actual, bufcnt_actual;
extern int16_t bufpool_err;
extern int16_t B_fcncode, B_errcode, B_concode;
extern Cbtree *B_valid_trees;
extern CtlRec *valid_ctl;
extern CbtStats B_stats;
/* Goes up whenever buffers are freed, so a remembered buffer is known stale. */
extern uint32_t B_poolgen;

/* Pool error numbers (bufpool_err). */
#define BP_BADPOOL 1
#define BP_MEMORY 2
#define BP_NOBUF 3
#define BP_IO 4
#define BP_PINNED 6
#define BP_TOOBIG 7
#define BP_BADFILE 8
#define BP_DAMAGED 9
#define BP_BUSY 10    /* another program holds the lock */
#define BP_RECOVER 11 /* a journal must be rolled back and cannot be here */

/* Context numbers (cbconcode) the engine uses by name. */
enum {
  CX_NONE = 0, CX_CREATE = 1, CX_OPEN = 2, CX_RELEASE_ALL = 3, CX_POOL = 4,
  CX_CTL_READ = 7, CX_CTL_WRITE = 8, CX_CTL_MAKE = 9, CX_ARGS = 10, CX_NEWTREE = 11,
  CX_ITEM = 13, CX_LASTLEAF = 14, CX_CURKEY_POS = 15, CX_NEXT = 16, CX_PREV = 17,
  CX_CLOSE = 18, CX_CURKEY = 19, CX_FIND_LEAF = 20, CX_INS_NODE = 21, CX_FIRST_NODE = 22,
  CX_EMPTY_BLOCK = 23, CX_LOW_PATH = 24, CX_DEL_EMPTY = 25, CX_DEL_UNUSED = 26,
  CX_DEL_NODE = 27, CX_SHIFT_RIGHT = 28, CX_SHIFT_LEFT = 29, CX_SUBTREE = 30,
  CX_LOW_LEAF = 31, CX_FIX_RIGHT = 32, CX_FIX_LEFT = 33, CX_MOVE_RIGHT = 34,
  CX_MOVE_LEFT = 35, CX_NEW_ROOT = 38, CX_GET_RIGHT = 39, CX_GET_LEFT = 40,
  CX_RESYNC = 42, CX_SWAP_KEY = 43, CX_SPACE = 45, CX_COMPRESS = 46, CX_JOIN = 47,
  CX_RMV_ROOT = 48, CX_FLUSH = 49
};

/* Records the failure and returns CBT_ERROR. */
int B_fail(int err, int ctx);
/* Starts a public call: records its number; for the calls that open, close,
** flush or stop, clears the error and context. */
void B_start_clear(int fcn);
static inline void
B_start(int fcn, int clear)
{
  if (clear) B_start_clear(fcn);
  else B_fcncode = (int16_t)fcn;
}

/* ---- Validity lists (cbt_state.cpp) ------------------------------------- */

/* Lists are singly linked through each record's first field, newest first. */
void add_member(void **list, void *item);
int is_member(void *list, const void *item);
void del_member(void **list, const void *item);
extern CbtPool *valid_pools;
extern BlkFile *valid_blkfiles;

/* ---- Pool and block files (cbt_pool.cpp, cbt_blkfile.cpp) ---------------- */

/* Frees unpinned buffers (writing changed ones first) down to at least keep
** buffers; returns how many were freed. */
int shrink_pool(CbtPool *pool, int n, int keep);
/* Rebuilds the lookup table after buffers came or went. */
int pool_rehash(CbtPool *pool);
void pool_unhash(CbtPool *pool, CbtBuf *buf);
void pool_hash(CbtPool *pool, CbtBuf *buf);
CbtBuf *pool_lookup(CbtPool *pool, uint32_t fileId, int32_t blk);
/* Writes one buffer's block; 0 or -1 (the buffer stays changed). */
int pool_writebuf(CbtBuf *buf);
/* Forgets every buffer of the file identity (none may be changed). */
void pool_forget(CbtPool *pool, uint32_t fileId);
/* The buffer record of a pinned block's bytes. */
static inline CbtBuf *
bufof(uint8_t *data)
{
  return (CbtBuf *)(data - ((sizeof(CbtBuf) + 15) & ~(size_t)15));
}

BlkFile *open_blks(const char *path, CbtPool *pool, int rdonly);
int flush_blks(BlkFile *bf);
/* Flushes, detaches every buffer and closes; keep asks to keep the blocks
** for the file's next opening while the file stays unchanged. */
int close_blks(BlkFile *bf, int keep);
/* Pins block n, reading it when no buffer holds it. Every block read is
** checked: its header always (blkhdrok), and all its entries (blkvalid) once
** a caller asks with GET_FULL, as every caller that changes blocks does. A
** loose block is tidied first unless the caller asks with GET_LOOSE. */
#define GET_FULL 1
#define GET_LOOSE 2
uint8_t *get_blk(BlkFile *bf, uint16_t n, int full);
uint8_t *empty_blk(BlkFile *bf, uint16_t n);
int put_blk(BlkFile *bf, uint8_t *data, int flush);
int rlse_blk(BlkFile *bf, uint8_t *data);
int readblk(BlkFile *bf, uint16_t n, uint8_t *data);
int writeblk(BlkFile *bf, uint16_t n, const uint8_t *data);
/* ---- Mapped read-only files (cbt_map.cpp) -------------------------------- */

/* Maps the file's first len bytes; 0, or -1 when it cannot be (the file is
** then read through the pool). */
int map_file(BlkFile *bf, uint64_t len);
/* Undoes a mapping made by map_file; takes the fields as a kept file holds them. */
void unmap_region(const uint8_t *map, uint64_t len, MapState *state);
/* Block n of a mapped file, its header checked (all of it with full); null
** with bufpool_err set. */
uint8_t *map_blk(BlkFile *bf, uint16_t n, int full);
/* Locates (key, item) in block n of a mapped file (b, as map_blk gave it)
** under the default order, as B_loc_key does. A block searched more than
** once gets a table of its entries' first eight key bytes, kept with the
** mapping, so that later searches compare whole keys only among entries
** whose first bytes tie. */
int map_loc_key(BlkFile *bf, uint16_t n, const uint8_t *b, const uint8_t *key, int16_t len,
                uint32_t item, int *pos);
/* 1 when data lies in the file's mapping. */
static inline int
in_map(const BlkFile *bf, const uint8_t *data)
{
  return bf->map != nullptr && data >= bf->map && data < bf->map + bf->mapLen;
}

/* Reads of a mapped file run under a guard: a file cut short behind the
** engine's back (its pages then fault with SIGBUS) makes the call fail with
** error 20, "node in tree is corrupted", instead of killing the program.
** The fault handler puts a page of zeros where the lost page was, so the
** read that faulted goes on; the engine treats every block's bytes as
** untrusted, and zeros make it find nothing and stop. When the call ends,
** B_MAPDONE turns its result into error 20 and marks the file so that
** every later read fails at once (B_map_fault). B_MAPGUARD opens a public
** call that may read blocks, and each of its results after it passes
** through B_MAPDONE. The guard costs a few stores, so the short paths of
** cursor steps keep it. */
/* This thread's innermost guard: the mapping it covers, and whether a read
** in it faulted. Plain thread storage (no constructor), so reaching it
** costs no initialisation check. */
typedef struct GuardState {
  const uint8_t *lo, *hi;
  int fault;
} GuardState;
extern __thread GuardState B_guard;
extern int B_busHandlerSet;
/* Installs the fault handler once, before the first guarded read. */
void B_set_bus_handler(void);
struct MapGuard;
int B_map_fault(MapGuard *g, int ctx);
struct MapGuard {
  BlkFile *bf;          /* the mapped file, or null: no guard needed */
  const uint8_t *prevLo, *prevHi; /* the guard this one nests in */
  int prevFault;
  explicit MapGuard(BlkFile *file)
  {
    bf = file != nullptr && file->map != nullptr ? file : nullptr;
    if (bf == nullptr) return;
    if (!B_busHandlerSet) B_set_bus_handler();
    GuardState *g = &B_guard;
    prevLo = g->lo;
    prevHi = g->hi;
    prevFault = g->fault;
    g->lo = bf->map;
    g->hi = bf->map + bf->mapLen;
    g->fault = 0;
  }
  ~MapGuard()
  {
    if (bf == nullptr) return;
    GuardState *g = &B_guard;
    g->lo = prevLo;
    g->hi = prevHi;
    g->fault = prevFault;
  }
  /* rc, or error 20 when a read under the guard faulted */
  int done(int rc, int ctx)
  {
    if (bf != nullptr && B_guard.fault) return B_map_fault(this, ctx);
    return rc;
  }
};
#define B_MAPGUARD(file, ctx)                                                                      \
  MapGuard mapGuard_((file));                                                                      \
  const int mapCtx_ = (ctx)
#define B_MAPDONE(rc) mapGuard_.done((rc), mapCtx_)

/* Drops the kept blocks of the file at (dev, ino), or of every file. */
void retained_drop(dev_t dev, ino_t ino);
void retained_drop_all(void);

/* ---- Writes, locks and the journal (cbt_io.cpp, cbt_journal.cpp) -------- */

extern int B_journal_on;
extern int B_syserr;
/* Takes the shared or exclusive lock, waiting a bounded time: 0, 1 when
** another program still holds it, -1 on another failure. */
int B_lock(int fd, int exclusive);
void B_unlock(int fd);
/* Offset of the change counter in block 0. */
#define CTL_COUNTER_AT 16
/* Puts the original of block n in the journal (synced) unless it is there
** or the block lies past the last commit's end. 0 or -1 (errno in B_syserr). */
int jrnl_before_write(BlkFile *bf, uint16_t n);
/* The file's changes are written: syncs it and removes the journal. */
int jrnl_commit(BlkFile *bf);
/* A write or sync failed: puts the originals back, cuts the file to its
** committed size, latches the failure and drops the changed buffers. */
void jrnl_fail(BlkFile *bf, int err);
/* At open, with the lock held: rolls back a journal left beside the file
** (fd, opened read-only when rdonly), or sets a foreign or torn one aside.
** 0: nothing to do; 1: rolled back; -1: failed (bufpool_err set). */
int jrnl_recover(const char *path, int fd, int rdonly);
/* Puts the originals back and cuts the file to its committed size, dropping
** every changed buffer of the file; the change is over. 0 or -1 (latched). */
int jrnl_rollback(BlkFile *bf);
/* Drops a journal beside a file being made anew. */
void jrnl_discard(const char *path);
/* A number for a new file's change counter, unlike any other file's. */
uint32_t B_fresh_counter(void);
void jrnl_free(BlkFile *bf);

/* ---- Control record and handles (cbt_ctl.cpp) ---------------------------- */

int B_ctlload(CtlRec *ctl);
int B_ctlsave(CtlRec *ctl);
int B_ctlmake(CtlRec *ctl, int16_t blockSize);
uint16_t B_parity(const uint16_t *w);
/* The control record of an open file: by path, else by device and inode. */
CtlRec *B_find_ctl(const char *path);
CtlRec *B_new_ctl(const char *path);
void B_free_ctl(CtlRec *ctl);
Cbtree *B_new_tree(CtlRec *ctl, CbtCompare cmp);
void B_free_tree(Cbtree *tree);
/* Checks the handle and its control record (errors 15, 14, context 10).
** The handle last found valid is remembered until it or its control record
** is freed, so the calls that follow on it skip the walk of the lists. */
extern Cbtree *B_checkedTree;
int B_check_tree_slow(Cbtree *tree);
static inline int
B_check_tree(Cbtree *tree)
{
  if (tree != nullptr && tree == B_checkedTree) {
    const BlkFile *bf = tree->ctl->bf;
    if (bf == nullptr || !bf->failed) return 0;
  }
  return B_check_tree_slow(tree);
}
/* Opens a path (shared by cbopen and cbopen_rdonly). */
Cbtree *B_open(const char *path, CbtCompare cmp, int rdonly);
/* Closes a handle; force closes the file even when the flush failed. */
int B_close(Cbtree *tree, int force);
/* Writes the changed blocks and the control record of the handle's file. */
int B_flush_tree(Cbtree *tree);
/* Creates and opens (shared by cbcreate and cbcreate_new). */
Cbtree *B_create(const char *path, CbtCompare cmp, int16_t blockSize, int exclusive);

/* ---- Blocks and entries (cbt_node.cpp) ---------------------------------- */

/* 1 when block n's bytes are a sound block of size bs, else 0. */
int blkvalid(const uint8_t *b, int bs, uint16_t n);
/* 1 when its header is sound: the entries lie inside the block. */
int blkhdrok(const uint8_t *b, int bs, uint16_t n);
/* Pins block n of the tree's file; null with error 6 (20 when the block is
** damaged) and the context set. */
uint8_t *B_get(CtlRec *ctl, uint16_t n, int ctx);
/* The same for a leaf about to take an entry at its end: a leaf left loose
** by earlier appends is handed out as it is (B_append_loose, B_tidy). */
uint8_t *B_get_loose(CtlRec *ctl, uint16_t n, int ctx);
/* The same for reading only: the header is checked, and readers keep every
** key they touch inside the block (entkey), so a search costs no full check. */
uint8_t *B_peek(CtlRec *ctl, uint16_t n, int ctx);
int B_put(CtlRec *ctl, uint8_t *b, int ctx);
/* Pins neighbours L and R of one level (1: leaves), both of its kind and
** linked to each other; CBT_ERROR (error 20 for a broken pair) with nothing
** pinned. B_unpin_pair writes both back when changed, else releases them. */
int B_pin_pair(CtlRec *ctl, int level, uint16_t L, uint16_t R, int ctx, uint8_t **lb, uint8_t **rb);
int B_unpin_pair(CtlRec *ctl, uint8_t *lb, uint8_t *rb, int changed, int ctx);
int B_rlse(CtlRec *ctl, uint8_t *b, int ctx);
/* Compares (key, item) with entry i of block b (bs bytes) under cmp. */
int B_cmp_entry(CbtCompare cmp, const uint8_t *key, int16_t len, uint32_t item,
                const uint8_t *b, int bs, int i);
/* Binary search: *pos gets the position; returns 0 for an exact match, -1 when
** (key, item) sorts before the entry at *pos, 1 when *pos is the count. */
int B_loc_key(CbtCompare cmp, const uint8_t *key, int16_t len, uint32_t item,
              const uint8_t *b, int bs, int *pos);
/* The same among entries lo..end-1 only, known to hold (key, item)'s place:
** 0 and its position when there, else 1 and the position it would take. */
int B_loc_key_in(CbtCompare cmp, const uint8_t *key, int16_t len, uint32_t item, const uint8_t *b,
                 int bs, int lo, int end, int *pos);
/* The same for block n of the tree's file, through its mapping's tables
** when it has them. */
int B_loc_key_blk(Cbtree *tree, uint16_t n, const uint8_t *b, const uint8_t *key, int16_t len,
                  uint32_t item, int *pos);
/* 1 when entry i's key bytes equal key. */
int B_same_key(const uint8_t *b, int i, const uint8_t *key, int len);
/* Bytes an entry with this key costs at position pos (0 when shared). */
int B_entry_cost(const uint8_t *b, int pos, const uint8_t *key, int len);
/* Places (key, item, child) at pos; the caller made sure it fits. */
void B_addkey_here(uint8_t *b, int bs, int pos, const uint8_t *key, int len, uint32_t item,
                   uint16_t child);
/* Appends (key, item) after the last entry of pooled leaf b when it fits,
** in time of the key's length: its bytes go just below the key area, out
** of entry order, and the buffer is marked loose. 1 when placed, 0 when it
** does not fit. */
int B_append_loose(uint8_t *b, int bs, const uint8_t *key, int len, uint32_t item);
/* Puts a loose pooled block's keys back in entry order (the file's layout),
** rewriting their offsets; nothing for a tidy one. */
void B_tidy(uint8_t *b, int bs);
/* Removes entry pos, freeing its key bytes when no neighbour shares them. */
void B_rmvkey_here(uint8_t *b, int bs, int pos);
/* Starts an empty leaf or node (node: low child given, count 0, or -1). */
void B_init_leaf(uint8_t *b, int bs, uint16_t left, uint16_t right);
void B_init_node(uint8_t *b, int bs, uint16_t low, uint16_t left, uint16_t right);

/* The first entry of the leftmost leaf below block n (level levels above
** the leaves, 1 = n is a leaf) into keybuf; its length in *len. */
int B_get_low_path(CtlRec *ctl, uint16_t n, int level, uint8_t *keybuf, int16_t *len,
                   uint32_t *item);

/* Cursor moves made by block changes, applied to every handle on ctl. */
void B_cursors_added(CtlRec *ctl, uint16_t blk, int pos);
/* A cursor on entry fromIdx of leaf fromBlk follows it to toBlk, toIdx. */
void B_cursors_moved(CtlRec *ctl, uint16_t fromBlk, int fromIdx, uint16_t toBlk, int toIdx);
/* After entry pos of leaf blk went: cursors above it move down, one left on
** the new count moves to the right sibling (or past the end). */
void B_cursors_removed(CtlRec *ctl, uint16_t blk, int pos, int newCount, uint16_t right);

/* ---- Entry sequences: moving entries between blocks (cbt_seq.cpp) -------- */

/* One entry of a sequence. Its key is copied into the sequence's store. */
typedef struct SeqItem {
  uint32_t koff;   /* key offset in the store */
  uint16_t len;
  uint16_t child;  /* nodes: the child block */
  uint32_t item;
  uint16_t srcBlk; /* the leaf it came from (0: none), for cursors */
  int16_t srcIdx;
  uint8_t same;    /* its key bytes equal the previous item's */
} SeqItem;

/* The entries of one or two neighbouring blocks (and a new one) laid out in
** order, to be dealt out again. For nodes the first item of each block is its
** low child, carried with the key of its leftmost leaf's first entry; when a
** block is packed, its first item's key is dropped. */
typedef struct Seq {
  SeqItem *items;
  int n, cap;
  uint8_t *store;
  uint32_t used, storeCap;
  int32_t *pre;    /* pre[i]: cost of items 0..i-1 */
  int isNode;
  int esize;
} Seq;

extern Seq B_seq;
int seq_alloc(int bufsize);
void seq_free(void);
void seq_reset(Seq *s, int isNode);
int seq_add(Seq *s, const uint8_t *key, int len, uint32_t item, uint16_t child, uint16_t srcBlk,
            int srcIdx);
void seq_insert_last_at(Seq *s, int at);
void seq_remove(Seq *s, int at);
/* Appends a block's entries; a node's low child comes first with the key of
** its leftmost leaf (level: the block's level). */
int seq_add_block(Seq *s, CtlRec *ctl, const uint8_t *b, uint16_t blk, int level);
/* Marks shared keys and sums the costs; call after the last change. */
void seq_finish(Seq *s);
/* Bytes a block holding items from..to-1 uses (header included). */
int seq_part(const Seq *s, int from, int to);
/* Writes items from..to-1 into block b; links left and right. */
void seq_pack(const Seq *s, uint8_t *b, int bs, int from, int to, uint16_t left, uint16_t right);
/* Moves cursors on leaf items to where the parts put them. */
typedef struct SeqPart {
  int from, to;
  uint16_t blk;
} SeqPart;
void seq_move_cursors(const Seq *s, CtlRec *ctl, const SeqPart *parts, int nparts);

/* ---- Search (cbt_search.cpp) -------------------------------------------- */

/* A path from the root down: the block at each level and the position of the
** child taken (-1: the low child). Level 1 is the leaves. */
typedef struct PathStep {
  uint16_t blk;
  int16_t pos;
} PathStep;
typedef struct Path {
  PathStep at[MAX_DEPTH + 2]; /* at[level] */
  int depth;
} Path;

/* Descends from the root to the block at level toLevel (1: a leaf) along
** (key, item); fills path for the levels above and at toLevel. Returns 0 or
** CBT_ERROR (error 20 for a damaged tree, with ctx). */
int B_descend(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item, int toLevel,
              Path *path, int ctx);
/* Puts the cursor on the first entry not less than (key, item): returns the
** cursor's state, or CBT_ERROR. */
int B_loc_leaf_blk(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item);
int B_pos_firstkey(Cbtree *tree);
int B_pos_lastkey(Cbtree *tree);
int B_pos_nextkey(Cbtree *tree);
int B_pos_prevkey(Cbtree *tree);
/* The item at the cursor (CBT_DONE) or the cursor's state, or CBT_ERROR. */
int B_get_curitem(Cbtree *tree, uint32_t *item);
int B_cur_key(Cbtree *tree, void *buf, size_t size, int16_t *len);
/* The leaf and position where (key, item) is or would go: 0 when it is
** there, 1 when not, CBT_ERROR (error 19 for an empty tree). */
int B_locate(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item, uint16_t *leaf,
             int *pos);
int B_find(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t *item, int keyOnly);
void B_cursor_past(CbtCursor *c);
void B_cursor_before(CbtCursor *c);

/* ---- Changes (cbt_insert.cpp, cbt_delete.cpp) ---------------------------- */

/* The engine's longest key for the file. */
static inline int
B_max_key(const CtlRec *ctl)
{
  return (int)ctl->w[CTL_BLKSIZE] - KEY_SLACK;
}
int B_ins_tree(Cbtree *tree, const KeyDesc *kd);
/* Without the duplicate flag: error 17 when an entry next to position h of
** leaf b (or across its sibling links) has kd's key. */
int B_dup_check(Cbtree *tree, const uint8_t *b, int h, const KeyDesc *kd);
/* 1 when kd fits at position h of block b. */
int B_fits(const uint8_t *b, int bs, int h, const KeyDesc *kd);
int B_del_tree(Cbtree *tree, const uint8_t *key, int16_t len, uint32_t item);
/* A new block (from the free list or the file's end), pinned, zero-filled. */
uint8_t *B_get_empty_block(CtlRec *ctl, uint16_t *n);
/* Unlinks block n from its level's chain and puts it on the free list. */
int B_release_node(CtlRec *ctl, uint16_t n);
/* Join threshold: three quarters of a block without its header. */
static inline int
B_join_threshold(int bs)
{
  return (3 * bs - 30) / 4;
}

/* Bytes a key buffer needs: the largest key of any file the pool can hold. */
static inline size_t
B_keybuf_size(void)
{
  return (size_t)(bufsize_actual > 0 ? bufsize_actual : CBT_DEFAULT_BLOCK);
}
/* Scratch for a key per level of the tree and one for comparisons, each of
** the pool's buffer size; made on first use, freed with the pool. */
uint8_t *B_levelkey(int level);
uint8_t *B_cmpkey(void);
void B_free_scratch(void);

#endif /* CBT_INT_H */
