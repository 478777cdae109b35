/*
** ch_uses_int.h: the window usage record and the endless-list record, shared
** by the usage, command, endless-list, routing and number-list code of this
** folder only. Other modules go through the accessors of ch_uses.h.
*/
#ifndef CH_USES_INT_H
#define CH_USES_INT_H

#include "dict/ch_uses.h"

#define UU_KEY_MAX 512

/* One per document; made with the document (UUNew), freed with it (UUFree). */
struct UUsage {
  UUsageNum num;             /* what the document shows; the command that built it */
  MirvakCommand *cmd;        /* the command being run: set only while its builder runs */
  MVBool full;               /* nothing more can be appended at the end */
  MVBool topless;            /* an endless list; thing is then a ToplessThing */
  MVBool newlyConstructed;   /* an entry built new and never saved */
  int64_t fpos;              /* record-file position of the entry shown, -1 for none */
  unsigned char key[UU_KEY_MAX]; /* index key of what is shown, keyLen bytes */
  MVTreeKeyLen keyLen;       /* 0..512 */
  MVTreeKeyLen keyMatchLen;  /* 0..512: leading bytes a list's entries share with key */
  MirDbLocation *dbLoc;      /* where the entry or list was read from; never on UU_FILE */
  Vindo *vAncestor;          /* current sub-window when this one was opened; may be gone */
  void *thing;               /* per-usage object, owned; freed by kind (FreeThing) */
  MVStructReady ready;
};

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

/* The usage of a document when it is live; null otherwise (with a report
** for a damaged record). */
UUsage *UUOfWenjian(Wenjian *w);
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

#endif /* CH_USES_INT_H */
