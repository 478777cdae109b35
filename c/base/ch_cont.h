/*
** ch_cont.h: small containers: pixel points and rectangles, fixed byte-order
** integers in files, the least-recently-used cache, extensible strings and
** message lists.
*/
#ifndef CH_CONT_H
#define CH_CONT_H

#include <cstdio>

#include "mirvak.h"

/* ---- Points and rectangles --------------------------------------------- */

/* A rectangle by its edges, the form OS rectangles take: right = x + w,
** bottom = y + h (exclusive edges). */
typedef struct MVEdgeRect {
  MVXY left, top, right, bottom; /* pixels */
} MVEdgeRect;

MVPoint MakeMVPoint(MVXY x, MVXY y);
MVRect MakeMVRect(MVXY x, MVXY y, MVXY wid, MVXY hi);
void SetMVPoint(MVPoint *p, MVXY x, MVXY y);
void SetMVRectXYWH(MVRect *r, MVXY x, MVXY y, MVXY wid, MVXY hi);
/* Both edges included: r answers for (w+1) x (h+1) points. */
MVBool IsMVPointInMVRect(MVPoint p, MVRect r);
/* r.x + r.w >= rr.x and r.x < rr.x + rr.w, and the same for y. Not
** symmetric: r touching rr from the left or above intersects, not the other
** way round. */
MVBool DoMVRectsIntersect(MVRect r, MVRect rr);
MVBool AreMVRectsSame(MVRect r, MVRect rr);
void MicrosoftRectFromMVRect(const MVRect *mR, MVEdgeRect *wR);
void MVRectFromMicrosoftRect(const MVEdgeRect *wR, MVRect *mR);

/* ---- Fixed byte order in files ------------------------------------------ */

/* MV_OK, MV_ERR_READ when the bytes could not all be read, MV_ERR_WRITE when a
** byte could not be written. The value comes first in the writers. */
MVStatus ReadBigEndianShort(FILE *file, u16 *x);
MVStatus ReadBigEndianU32(FILE *file, u32 *x);
MVStatus ReadLittleEndianShort(FILE *file, u16 *x);
MVStatus ReadLittleEndianU32(FILE *file, u32 *x);
MVStatus WriteBigEndianShort(u16 x, FILE *file);
MVStatus WriteBigEndianU32(u32 x, FILE *file);
MVStatus WriteLittleEndianU32(u32 x, FILE *file);

/* ---- Least-recently-used cache ------------------------------------------ */

/* The header every cached record begins with; the payload follows it. The
** cache owns its items: each is one allocation of size bytes. */
typedef struct MVCacheItem {
  struct MVCacheItem *next; /* towards the tail (less recently used) */
  struct MVCacheItem *prev; /* towards the head */
  u32 size;                 /* bytes of the whole record, header and payload */
  u32 alpha, beta;          /* the two keys */
} MVCacheItem;

typedef struct MVCache {
  MVCacheItem *head; /* most recently used, null when empty */
  MVCacheItem *tail; /* least recently used */
  u32 mem;           /* bytes held: the sum of the items' sizes */
  u32 maxMem;        /* byte limit */
  u32 nItems;        /* items held */
  u32 maxItems;      /* item limit */
} MVCache;

void MVCacheInitialize(MVCache *C, u32 maxMem, u32 maxItems);
/* The item with both keys, moved to the head; null when none. */
MVCacheItem *MVCacheFind(MVCache *C, u32 alpha, u32 beta);
/* A new zero-filled item of I->size bytes with I's keys, at the head, after
** evicting as the limits require. Null when I->size is at least maxMem / 2,
** smaller than the header, or memory is short. Does not look for an item
** with the same keys: call MVCacheFind first. */
MVCacheItem *MVCacheAdd(MVCache *C, const MVCacheItem *I);
void MVCacheFreeTail(MVCache *C); /* evicts the least recently used item */
void MVCacheClear(MVCache *C);

/* ---- Extensible strings ------------------------------------------------- */

#define EXTENSTR_STEP 512   /* the first size; each growth doubles it, up to the ceiling */
#define EXTENSTR_LIMIT 64510 /* a growth past this fails: at most 64,000 bytes */
/* Bytes copied by growth so far, all strings together (tests and benchmarks
** watch that long lines are not copied over and over). */
u64 ExtenStrBytesCopied(void);

/* Starts as one shared empty string (n 0), readable as "" before growth. */
typedef struct ExtenStr {
  char *s; /* the buffer, always terminated */
  u32 n;   /* capacity in bytes, a multiple of 512; 0 for the shared empty string */
} ExtenStr;

void InitializeExtenStr(ExtenStr *es);
/* Capacity + 512; MV_NOT_OK past the limit, MV_ERR_MEM_FULL (reported) when
** memory is short; nothing changes on failure. */
MVStatus GrowExtenStr(ExtenStr *es);
MVStatus CopyToExtenStr(ExtenStr *es, const char *s);
void FreeExtenStr(ExtenStr *es);

/* ---- Message lists ------------------------------------------------------ */

/* Lines of a report gathered in a scratch document. The owner shows or frees
** the document when done. */
typedef struct MessageList {
  Wenjian *w; /* made on the first append; null before */
  u32 count;  /* lines appended */
} MessageList;

/* Appends s and a line end; MV_OK (also for m null), MV_ERR_MEM_FULL when
** the document cannot be made, MV_ERR_DISK_FULL when the append fails. */
MVStatus MessageListAppend(MessageList *m, const char *s);
/* Formats at most 2,999 bytes and appends them as one line. */
MVStatus MessageListPrintF(MessageList *m, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif /* CH_CONT_H */
