/*
** ch_text.h: the text buffer Twxt, the bytes of one text held in a chain of
** blocks of the temporary block store, read and written through one cursor.
*/
#ifndef CH_TEXT_H
#define CH_TEXT_H

#include "mirvak.h"
#include "base/ch_b.h"

typedef struct TwxtIndex TwxtIndex; /* private to ch_text.cpp */

/* Positions are byte offsets 0..nBytes. A record fresh from TwxtNew is all
** zeros: the empty text with the cursor and an empty selection at 0. */
struct Twxt {
  WjPos blockPos;  /* text position of the first byte of the cursor's block */
  WjPos thisPos;   /* the cursor, 0..nBytes */
  WjPos nBytes;    /* length in bytes */
  WjPos selStart;  /* selection range: valid when selStart <= selEnd <= nBytes; */
  WjPos selEnd;    /*   selStart == selEnd is the insertion point */
  BlwckNum firstBlock, thisBlock, lastBlock; /* none (and unused) while nBytes is 0 */
  MVBool highlightIsBackwards; /* the selection's moving end is its start */
  TwxtIndex *index; /* in-memory table of the chain's blocks and sizes, owned;
                    ** rebuilt from the chain when null */
  /* The read window, for the inline reader below: rdData holds the text from
  ** position rdStart on (the block in the index's read cache), and a
  ** character that starts before rdLimit ends inside it, before the block's
  ** last byte. Empty (rdLimit 0) from any change of the text until the next
  ** read. Points into the index, so it goes with it. */
  const uc *rdData;
  WjPos rdStart, rdLimit;
  MVStructReady ready; /* present for the document layer; not set or checked here */
};

Twxt *TwxtNew(void);                 /* null after an out-of-memory report (3800) */
void TwxtWipe(Twxt *t);              /* frees the chain; empty text, selection at 0 */
void TwxtFree(Twxt *t);              /* wipe, then free the record */
WjPos TwxtGetPos(Twxt *t);
WjPos TwxtNBytes(Twxt *t);
void TwxtSeekStart(Twxt *t);
WjPos TwxtSeekEnd(Twxt *t);          /* nBytes, or 0xFFFFFFFF on failure */
MVStatus TwxtSetPos(Twxt *t, WjPos pos); /* MV_NOT_OK beyond the end, cursor unchanged */
int TwxtGetByte(Twxt *t);            /* byte at the cursor and moves on; -1 at the end */
int TwxtGetByteNoMove(Twxt *t);
int TwxtGetPreviousByte(Twxt *t);    /* steps back one byte and returns it; -1 at 0 */
MVStatus TwxtInsertByte(Twxt *t, int c);             /* before the cursor; 0 stored as ' ' */
MVStatus TwxtInsert(Twxt *t, const void *s, WjPos count);
MVStatus TwxtAppend(Twxt *t, const void *s, WjPos count);
MVStatus TwxtPutByte(Twxt *t, int c);                /* overwrite and move on; inserts at the end */
MVStatus TwxtWrite(Twxt *t, const void *s, WjPos count);
MVStatus TwxtDelete(Twxt *t, WjPos count);           /* at the cursor; the cursor keeps its place */
MVStatus TwxtReplace(Twxt *t, const void *s, WjPos oldlen, WjPos len);
WjPos TwxtLengthToByte(Twxt *t, int c); /* bytes up to and including the next c; 0 when none */
MVStatus TwxtCopy(Twxt *tDst, Twxt *tSrc, WjPos length); /* MV_ERR_EOF when the source ends first */
WjPos TwxtRead(Twxt *t, void *buf, WjPos count, WjPos bufSize);
WjPos TwxtGetHighlightLength(Twxt *t);
WjPos TwxtGetHighlightRange(Twxt *t, WjPos *p0, WjPos *p1);
void TwxtSetHighlightRange(Twxt *t, WjPos start, WjPos end);
MVBool TwxtHighlightIsBackwards(Twxt *t, MVBoolOp yesNoAskToggle);
ZiNum TwxtGetZinLen(Twxt *t, int *len); /* one UTF-8 character; ZI_NONE at the end */
ZiNum TwxtGetZin(Twxt *t);
/* TwxtGetZinLen with its most common cases inline: a character inside the
** read window that is one byte, or three bytes with a lead byte that admits
** every continuation (E1-EC, EE, EF: most of the basic plane); how scans by
** character cost close to a walk in memory. */
static inline ZiNum
TwxtGetZinQuick(Twxt *t, int *len)
{
  WjPos p = t->thisPos;
  if (p >= t->rdStart && p < t->rdLimit) {
    const uc *d = t->rdData + (p - t->rdStart);
    uc c = d[0];
    if (c < 0x80) {
      t->thisPos = p + 1;
      if (len) *len = 1;
      return c;
    }
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && (d[1] & 0xC0) == 0x80 && (d[2] & 0xC0) == 0x80) {
      t->thisPos = p + 3;
      if (len) *len = 3;
      return ((ZiNum)(c & 0x0F) << 12) | ((ZiNum)(d[1] & 0x3F) << 6) | (d[2] & 0x3F);
    }
  }
  return TwxtGetZinLen(t, len);
}
ZiNum TwxtGetPreviousZin(Twxt *t);
MVStatus TwxtPutZin(Twxt *t, ZiNum zin); /* inserts the character's UTF-8 bytes */
/* t2 becomes t1's bytes followed by its own (blocks linked, not copied) and
** the t1 record is freed; returns t2, or null with both texts unchanged. */
Twxt *TwxtConcatenate(Twxt *t1, Twxt *t2);
/* Drops the record's in-memory index (rebuilt from the chain on next use),
** leaving the text alone: for a record copied by value, whose copy must not
** share or free the original's index. */
void TwxtForgetIndex(Twxt *t);
/* Counters of the sequential readers since start-up, for tests and
** benchmarks: a walk by character or by line loads each block once and
** never walks the index. */
typedef struct TwxtReadCounts {
  u64 blockLoads; /* blocks copied into a text's read cache */
  u64 seeks;      /* positionings that walked the index from its start */
} TwxtReadCounts;
void TwxtGetReadCounts(TwxtReadCounts *c);
/* Copies the header of block n. */
MVStatus GetBlockDescription(BlwckNum n, BlockDescription *bd);

#endif /* CH_TEXT_H */
