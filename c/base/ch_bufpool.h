/*
** ch_bufpool.h: the buffer pool of the temporary block file: a fixed set of
** 8,192-byte buffers in least-recently-used order. Only the block store
** (ch_b.cpp) calls it; the block store's header takes the block numbers and
** the block size from here.
*/
#ifndef CH_BUFPOOL_H
#define CH_BUFPOOL_H

#include "mirvak.h"

/* A block number; block n lies at file offset n * BLWCK_SIZE. */
typedef u32 BlwckNum;
#define BLWKNUM_NONE ((BlwckNum)0xFFFFFFFFu)

#define BLWCK_SIZE 8192 /* bytes of one block, header included */

typedef struct MirvakBlockFile MirvakBlockFile;

#define WBUF_MIN_BUFFERS 8  /* buffers a pool must get */
#define WBUF_MAX_BUFFERS 64 /* buffers a pool takes when memory allows */

/* Makes the pool and opens the existing file for reading and writing; the
** number of buffers it got goes to *poolSize. Null on failure (WBufError). */
MirvakBlockFile *WBufOpenBlocks(const char *filename, int *poolSize);
/* Frees every buffer (changed ones are dropped), closes the file. */
void WBufCloseBlocks(MirvakBlockFile *bfile);
/* Pins the block, reading it when no buffer holds it; null on failure. */
uc *WBufGetBlock(MirvakBlockFile *bfile, BlwckNum blocknbr);
/* Pins a buffer for the block without reading it: all bytes 0. */
uc *WBufEmptyBlock(MirvakBlockFile *bfile, BlwckNum blocknbr);
/* Unpins; with flush writes the block now (MV_ERR_IO when that fails: the
** block then stays changed for a later write), without it marks the block
** changed. */
MVStatus WBufPutBlock(MirvakBlockFile *bfile, uc *buf, MVBool flush);
/* Unpins, leaving the changed mark as it was. */
MVStatus WBufReleaseBlock(MirvakBlockFile *bfile, uc *buf);
/* Forgets an unpinned buffer's copy of the block without writing it. */
void WBufDiscardBlock(MirvakBlockFile *bfile, BlwckNum blocknbr);
/* The status of the pool's last failure (MV_OK after opening). */
MVStatus WBufError(void);

#endif /* CH_BUFPOOL_H */
