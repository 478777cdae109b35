/*
** ch_topless.h: the endless-list record, shared by the usage, command,
** endless-list, routing and number-list code of this folder only. Other
** modules go through the accessors of ch_uses.h.
*/
#ifndef CH_TOPLESS_H
#define CH_TOPLESS_H

#include "dict/ch_uses.h"

/* Where one chunk of an endless list begins in the list. */
typedef struct ToplessChunkInfo {
  WjPos size;                /* bytes of document text the chunk occupies */
  MVTreeKeyLen keyLen;
  unsigned char key[UU_KEY_MAX]; /* the key the chunk was built from (its first item) */
  MVBool endKnown;           /* endKey holds the end key its builder left after it */
  MVTreeKeyLen endKeyLen;
  unsigned char endKey[UU_KEY_MAX]; /* an append from it builds the chunk that follows this one */
} ToplessChunkInfo;

#define TOPLESS_MAX_CHUNKS 3

/* The per-usage object of an endless list: the chunks tile the document from
** its first byte, top first; count is 1..3 once the first chunk is built. */
typedef struct ToplessThing {
  u16 count;
  ToplessChunkInfo chunk[TOPLESS_MAX_CHUNKS];
  ToplessChunkInfo endChunk; /* only the key: where the next append continues */
} ToplessThing;

/* The view of an endless list saved around a search. */
struct ToplessSearchRecord {
  WjPos start, end;          /* the selection */
  WjPos topRowPos;           /* position of the top visible row */
  MVTreeKeyLen keyLen;
  unsigned char key[UU_KEY_MAX]; /* chunk 0's key */
};

/* The document's endless-list record, or null. */
ToplessThing *UUToplessThing(Wenjian *w);
/* Restarts the chunk table with one chunk: the whole text and the usage's key. */
void ToplessRestartOneChunk(Wenjian *w);
/* The first number and count of the next chunk of a numbered endless list
** (ch_topless.cpp says how); MV_NOT_OK when none can follow. */
MVStatus UUToplessChunkStart(Wenjian *w, int whither, double pos, u32 lowest, u32 last, u32 chunk, u32 *start,
                             u32 *count);
/* Copies at most dstSize - 1 bytes of src (srcLen bytes) into dst, cut on a
** whole character, terminated; the length copied. */
size_t UUCopyWhole(char *dst, size_t dstSize, const char *src, size_t srcLen);

#endif /* CH_TOPLESS_H */
