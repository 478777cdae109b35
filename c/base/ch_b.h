/*
** ch_b.h: the temporary block store, the file of fixed-size blocks that holds
** the bytes of every open text outside the process heap.
*/
#ifndef CH_B_H
#define CH_B_H

#include "mirvak.h"
#include "base/ch_bufpool.h" /* block numbers and the block size */

#define BLWCK_DATA_SIZE 8176 /* data bytes of one block */

/* One block as it lies in the file and in its buffer (host byte order: the
** file is private to this process and never read by another). */
typedef struct Blwck {
  BlwckNum next;       /* following block of the owner's chain, or of the free chain */
  BlwckNum prev;       /* preceding block of the owner's chain */
  u16 nbytes;          /* data bytes in use, 0..BLWCK_DATA_SIZE */
  u16 zero;            /* always 0 */
  MVStructReady ready; /* cleared with the block; never set by the store */
  uc data[BLWCK_DATA_SIZE];
} Blwck;
static_assert(sizeof(Blwck) == BLWCK_SIZE, "a block is 8,192 bytes");

/* A copy of a block header's first three fields. */
typedef struct BlockDescription {
  BlwckNum next, prev;
  u16 size; /* data bytes in use */
} BlockDescription;

/* Creates the block file and its buffer pool; any failure is fatal
** ("BlwckInitialize error %s"). A second call does nothing. */
void BlwckInitialize(void);
/* The same, returning the failure (MV_ERR_NAME, MV_ERR_MEM_FULL,
** MV_ERR_CREATE, MV_ERR_WRITE, MV_ERR_OPEN) instead of ending the program. */
MVStatus BlwckOpenStore(void);
/* Closes the pool without writing changed buffers and deletes the file. */
void BlwckFinish(void);

/* Pins block n and returns it; null (after a report) when it cannot be had. */
Blwck *BlwckGet(BlwckNum n);
/* A new block, pinned, all zero with next = prev = BLWKNUM_NONE, its number
** in *n; null when none can be had. */
Blwck *BlwckGetEmpty(BlwckNum *n);
/* Unpins an unchanged / a changed block. Always MV_OK. */
MVStatus BlwckRelease(Blwck *b);
MVStatus BlwckPut(Blwck *b);
/* Puts the pinned block b (number n) at the head of the free chain and
** unpins it; MV_NOT_OK (reported) for a bad argument. */
MVStatus BlwckFree(Blwck *b, BlwckNum n);
/* Puts the chain linked by next from first to last on the free chain in one
** step (touching only the last block). */
MVStatus BlwckFreeChain(BlwckNum first, BlwckNum last);

/* Free bytes on the block file's volume (0 without a file; capped at the
** largest WjPos). */
WjPos BytesAvailableOnBlockVolume(void);
/* The block file's full path; null before start-up. */
const char *GetBlockFileName(void);
/* "%lu blocks of size %lu; %lu buffers" into buf. */
void GetBlockFileInfo(char *buf, size_t bufSize);

/* Diagnostics: blocks pinned and not yet unpinned, and blocks in the file. */
int BlwckPinnedCount(void);
BlwckNum BlwckHighBlock(void);

#endif /* CH_B_H */
