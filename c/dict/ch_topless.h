/*
** ch_topless.h: endless lists, and the lists that grow as they are read.
**
** The record of an endless list (the chunks of its document) and the calls
** of the endless-list code (ch_topless.cpp), shared by the usage, command
** and routing code and the list builders of this folder. Each list's usage
** record gives what builds it (its MVListOps), so the endless-list code
** calls the builders through the record and includes none of them. Other modules
** go through ch_uses.h and ch_dict.h; the text area below through the
** dispatcher table ch_uses.cpp registers (text/ch_usage.h).
*/
#ifndef CH_TOPLESS_H
#define CH_TOPLESS_H

#include "mirvak.h"
#include "dict/ch_dict.h"

#include <cstddef>

/* Where a chunk goes (besides TOPLESS_TOP, TOPLESS_BOTTOM and TOPLESS_MOVE
** of text/ch_above.h). */
#define TOPLESS_ZERO 0
#define TOPLESS_APPEND 1
#define TOPLESS_INSERT 2
#define TOPLESS_RESTORE 6

/* Where one chunk of an endless list begins in the list. */
typedef struct ToplessChunkInfo {
  WjPos size;                /* bytes of document text the chunk occupies */
  MVTreeKeyLen keyLen;
  unsigned char key[UU_KEY_MAX]; /* the key the chunk was built from (its first item) */
  MirvakItem item;           /* the entry of key the chunk begins at (0: the first with key) ... */
  MVBool afterItem;          /* ... or, when set, the entry it begins after */
  MVBool endKnown;           /* endKey holds the end key its builder left after it */
  MVTreeKeyLen endKeyLen;
  unsigned char endKey[UU_KEY_MAX]; /* an append from it builds the chunk that follows this one */
  MirvakItem endItem;        /* the item of the last entry shown under endKey (0: unknown), which
                             ** tells apart the entries of an index that share one key */
} ToplessChunkInfo;

#define TOPLESS_MAX_CHUNKS 3

/* The per-usage object of an endless list: the chunks tile the document from
** its first byte, top first; count is 1..3 once the first chunk is built. */
typedef struct ToplessThing {
  u16 count;
  ToplessChunkInfo chunk[TOPLESS_MAX_CHUNKS];
  ToplessChunkInfo endChunk; /* only the key and its item (endItem): where the next append continues */
  /* The entry of the usage's key for the builder at work: where its chunk
  ** begins (at or after it), or where the one above it ends; the builders
  ** set it with the key, the endless-list code when it sets the key. */
  MirvakItem keyItem;
  MVBool keyAfterItem;
} ToplessThing;

/* The document's endless-list record, or null. */
ToplessThing *UUToplessThing(Wenjian *w);
/* Restarts the chunk table with one chunk: the whole text and the usage's key. */
void ToplessRestartOneChunk(Wenjian *w);
/* The first number and count of the next chunk of a numbered endless list
** (ch_topless.cpp says how); MV_NOT_OK when none can follow. */
MVStatus UUToplessChunkStart(Wenjian *w, int whither, double pos, u32 lowest, u32 last, u32 chunk, u32 *start,
                             u32 *count);
MVStatus AppendOrInsertToplessChunk(Wenjian *w, int whither, double pos, const char *newArg, int when);
/* Where the next append continues: after the entry with key and item (item
** 0 for lists whose keys are unique). */
void UUToplessSetEndKey(Wenjian *w, MVTreeKeyLen keyLen, const unsigned char *key, MirvakItem item);
/* The entry of the usage's key, for lists whose index holds several
** entries under one key (one pinyin for several words): item (0: the first
** entry with the key) and whether the chunk begins after it rather than at
** it. A builder that sets the usage's key sets its entry too. */
void UUToplessSetKeyItem(Wenjian *w, MirvakItem item, MVBool after);
MirvakItem UUToplessKeyItem(Wenjian *w, MVBool *after);
/* Every list that paused because another program was changing a dictionary
** it reads (a chunk met a file in use: the list was left as it was, not
** ended) does again what was asked of it then, and has its window read
** again, which appends what follows. Called when the wait for that program
** is over. */
void UUListsTakeUpAgain(void);
/* Makes change (with data) on the list or page w, watching for dictionaries
** in use: when an open was refused meanwhile, w is put back as it was
** (text, view, place) and waits for that program with again (see
** UUPausedAction in text/ch_usage.h); the result is then MV_ERR_FLCKD.
** Otherwise change's result, and a wait w had is over. */
MVStatus UUListChangeOrPause(Wenjian *w, MVStatus (*change)(Wenjian *w, void *data), void *data,
                             const UUPausedAction *again);
/* Tests: the chunk count (0 for a document that is no endless list) and the
** size of chunk i. */
int UUToplessChunkCount(Wenjian *w);
WjPos UUToplessChunkSize(Wenjian *w, int i);
MVBool UUToplessIsGigantic(void);
/* Tests: called inside UUAppend after a chunk was built, while the re-entry
** guard is held (null: nothing). */
void UUSetAppendObserverForTests(void (*fn)(Wenjian *w));

#endif /* CH_TOPLESS_H */
