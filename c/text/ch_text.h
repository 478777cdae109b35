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
  /* The read window, for the inline readers below: rdData holds the text
  ** from position rdStart on (the block in the index's read cache). A
  ** character that starts in the first rdSpan bytes ends inside it, before
  ** the block's last byte; a cursor in rdStart + 4 .. rdBackEnd has four bytes of the
  ** block behind it and belongs to the block (rdBackEnd is the block's last
  ** byte, or the end of the text when it is the last block). Empty (all 0)
  ** from any change of the text until the next read. Points into the index,
  ** so it goes with it. */
  const uc *rdData;
  WjPos rdStart, rdSpan, rdBackEnd;
  MVStructReady ready; /* present for the document layer; not set or checked here */
  /* Changes, for the caches kept over a text (a document's display rows):
  ** changeSerial is a number no other change of any text shares (0 before
  ** the first change), changedFrom the lowest position changed since
  ** TwxtTakeChangedFrom last read it (WJPOS_NONE: none). */
  u64 changeSerial;
  WjPos changedFrom;
};

Twxt *TwxtNew(void);                 /* null after an out-of-memory report (3800) */
void TwxtWipe(Twxt *t);              /* frees the chain; empty text, selection at 0 */
void TwxtFree(Twxt *t);              /* wipe, then free the record */
WjPos TwxtGetPos(Twxt *t);
/* The number of the text's last change (0: never changed), and the lowest
** position changed since the previous call of TwxtTakeChangedFrom
** (WJPOS_NONE when nothing was); one reader per text. */
u64 TwxtChangeSerial(const Twxt *t);
WjPos TwxtTakeChangedFrom(Twxt *t);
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
/* Copies the bytes from the cursor up to and including the next c, at most
** max of them (no terminator), and moves the cursor past them; the bytes
** copied, 0 at the end. Reads each block once, where it lies. */
WjPos TwxtReadToByte(Twxt *t, void *buf, int c, WjPos max);
/* Moves the cursor back to just after the nearest c before it; 1 when there
** is one, else 0 with the cursor at 0 (or, when a block cannot be read,
** where the scan stopped). */
MVBool TwxtBackToByte(Twxt *t, int c);
MVStatus TwxtCopy(Twxt *tDst, Twxt *tSrc, WjPos length); /* MV_ERR_EOF when the source ends first */
WjPos TwxtRead(Twxt *t, void *buf, WjPos count, WjPos bufSize);
WjPos TwxtGetHighlightLength(Twxt *t);
WjPos TwxtGetHighlightRange(Twxt *t, WjPos *p0, WjPos *p1);
void TwxtSetHighlightRange(Twxt *t, WjPos start, WjPos end);
MVBool TwxtHighlightIsBackwards(Twxt *t, MVBoolOp yesNoAskToggle);
/* UTF-8 as the readers decode it: a character is as long as its lead byte
** says (C2-DF two bytes, E0-EF three, F0-F7 four, any other byte one). */
static inline int
TwxtUtf8Len(uc c)
{
  return c < 0xC2 ? 1 : c <= 0xDF ? 2 : c <= 0xEF ? 3 : c <= 0xF7 ? 4 : 1;
}
/* Strict decoding of the n bytes at s, n as TwxtUtf8Len gives it for s[0]:
** the same result as ZiNumber on a terminated copy (a byte of its own above
** 7F, overlongs, surrogates and values past U+10FFFF are ZI_BAD). */
static inline ZiNum
TwxtUtf8Decode(const uc *s, int n)
{
  uc c = s[0];
  switch (n) {
  case 1:
    return c < 0x80 ? (ZiNum)c : ZI_BAD;
  case 2:
    return (s[1] & 0xC0) == 0x80 ? ((ZiNum)(c & 0x1F) << 6) | (s[1] & 0x3F) : ZI_BAD;
  case 3: {
    uc lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    if (s[1] < lo || s[1] > hi || (s[2] & 0xC0) != 0x80) return ZI_BAD;
    return ((ZiNum)(c & 0x0F) << 12) | ((ZiNum)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  }
  default: {
    uc lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    if (c > 0xF4 || s[1] < lo || s[1] > hi || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80) return ZI_BAD;
    return ((ZiNum)(c & 0x07) << 18) | ((ZiNum)(s[1] & 0x3F) << 12) | ((ZiNum)(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  }
  }
}
/* One character forward: ZI_NONE at the end, a byte of its own as itself,
** a longer character as TwxtUtf8Decode gives it. *len (when given) gets its
** bytes, 0 at the end. Out of line: what the inline readers below leave. */
ZiNum TwxtGetZinLen(Twxt *t, int *len);
/* One character back: up to four bytes back to the first that is not a
** continuation byte (four continuation bytes are stepped over as ZI_NONE);
** ZI_BAD when its lead byte promises more than follows; ZI_NONE at 0. */
ZiNum TwxtGetPreviousZinLen(Twxt *t, int *len); /* *len: the bytes stepped back */
/* The inline readers: a character inside the read window is decoded where
** it lies, with no call; 0 sends the caller to the out-of-line reader, which
** also opens the window on the next block. How a scan by character costs
** close to a walk in memory. */
static inline MVBool
TwxtZinFromWindow(Twxt *t, ZiNum *z, int *len)
{
  /* one unsigned comparison: a cursor before rdStart wraps to a large offset */
  WjPos p = t->thisPos;
  u32 o = (u32)(p - t->rdStart);
  if (__builtin_expect(o >= (u32)t->rdSpan, 0)) return 0;
  const uc *d = t->rdData + o;
  int n = TwxtUtf8Len(d[0]);
  t->thisPos = p + n;
  if (len) *len = n;
  *z = n == 1 ? (ZiNum)d[0] : TwxtUtf8Decode(d, n);
  return 1;
}
static inline MVBool
TwxtPreviousZinFromWindow(Twxt *t, ZiNum *z)
{
  WjPos p = t->thisPos;
  if (p < t->rdStart + 4 || p > t->rdBackEnd) return 0;
  const uc *d = t->rdData + (p - t->rdStart);
  int k = 1;
  while (k <= 4 && (d[-k] & 0xC0) == 0x80) k++;
  if (k > 4) {
    t->thisPos = p - 4;
    *z = ZI_NONE;
    return 1;
  }
  t->thisPos = p - k;
  int n = TwxtUtf8Len(d[-k]);
  *z = n > k ? ZI_BAD : TwxtUtf8Decode(d - k, n);
  return 1;
}
static inline ZiNum
TwxtGetZinQuick(Twxt *t, int *len)
{
  ZiNum z;
  return TwxtZinFromWindow(t, &z, len) ? z : TwxtGetZinLen(t, len);
}
static inline ZiNum
TwxtGetZin(Twxt *t)
{
  return TwxtGetZinQuick(t, nullptr);
}
static inline ZiNum
TwxtGetPreviousZin(Twxt *t)
{
  ZiNum z;
  return TwxtPreviousZinFromWindow(t, &z) ? z : TwxtGetPreviousZinLen(t, nullptr);
}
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
  u64 slowZins;   /* characters read out of line, not from the read window:
                  ** a walk by character takes a few per block */
} TwxtReadCounts;
void TwxtGetReadCounts(TwxtReadCounts *c);
/* Copies the header of block n. */
MVStatus GetBlockDescription(BlwckNum n, BlockDescription *bd);

#endif /* CH_TEXT_H */
