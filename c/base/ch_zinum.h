/*
** ch_zinum.h: characters as code points (ZiNum), the strict UTF-8 decoder and
** encoder, UTF-16 conversions, strings of code points, character classes and
** two small code tables.
*/
#ifndef CH_ZINUM_H
#define CH_ZINUM_H

#include "mirvak.h"

/* ---- Decoding and encoding ---------------------------------------------- */

/* Decodes the character at mbc; its byte length goes to *lenP (1..4). A
** sequence that is not well-formed yields ZI_BAD, its length being the lead
** byte plus the continuation bytes that directly follow it (at most 4). Never
** reads past a terminating zero byte. */
ZiNum ZiNumberLen(const char *mbc, int *lenP);
ZiNum ZiNumber(const char *mbc);
/* Decodes and moves *mbcP past the sequence (past the whole bad run). */
ZiNum ZiNumberAdvance(const char **mbcP);
static inline ZiNum ZiNumberAdvance(char **mbcP) { return ZiNumberAdvance((const char **)mbcP); }

/* Writes the UTF-8 bytes of zin (no terminator); returns their count (1..4).
** What no well-formed UTF-8 can hold (surrogate values, values above
** 0x10FFFF, ZI_BAD, ZI_NONE) is written as U+FFFD, so the output is always
** well-formed. mbc needs room for 4 bytes (5 for ZinToMBCZero). */
int ZinToMBC(ZiNum zin, char *mbc);
int ZinToMBCZero(ZiNum zin, char *mbc); /* the same, then a zero byte */
int MBCLenWouldBe(ZiNum zin);
/* Length implied by a lead byte alone (1 for continuation and invalid bytes). */
int MBCLenFromFirstByte(uc c);
int MBCLen(const char *mbc);

/* The character ending just before byte offset origOfs of s (its length into
** *lenP when lenP is given); ZI_NONE at offset 0 or when none of the four
** bytes before origOfs starts a sequence. A malformed tail yields ZI_BAD with
** the length of the malformed run, so stepping back by *lenP always lands
** on a sequence start. */
ZiNum PreviousZin(const char *s, size_t origOfs, int *lenP);
/* Moves pos by inc (+1 or -1) while it rests on a continuation byte (never
** below 0); returns the position on a character boundary. */
size_t LegalizeUTF8Position(const char *s, size_t pos, int inc);
/* Makes sure the first len bytes of s do not end inside a character: when the
** last sequence is incomplete a zero byte is written at its lead byte and its
** offset returned; otherwise len is returned. */
size_t LegalizeUTF8Termination(char *s, size_t len);

/* ---- UTF-16 ------------------------------------------------------------- */

ZiNum CombineSurrogates(u16 hi, u16 low);
u16 HighSurrogate(ZiNum zin);
u16 LowSurrogate(ZiNum zin);
/* Terminated UTF-8 into at most toSize units with the terminator; returns the
** units written (terminator not counted) or -1 when it did not fit (the output
** then ends after the last whole character that fitted) or when to or from is
** null or toSize is 0 (nothing written). Malformed sequences are dropped. */
int StringCopyUTF16FromUTF8(u16 *to, const char *from, size_t toSize);
/* Terminated UTF-16 into at most toSize bytes with the terminator; returns the
** bytes written, or -1 when the next character would not fit or a surrogate
** is not half of a pair (output terminated at what was written). */
int StringCopyUTF8FromUTF16(char *to, const u16 *from, size_t toSize);
/* The same over exactly len16 units (no terminator needed in from). */
int CopyUTF8StringFromUTF16Array(char *to, size_t toSize, const u16 *from, size_t len16);
size_t StringLengthWouldBeUTF16FromUTF8(const char *from);       /* units */
size_t StringLengthWouldBeUTF8FromUTF16(const u16 *from);        /* bytes */
size_t StringLengthWouldBeUTF8FromUTF16Array(const u16 *from, size_t len16);

/* The character at p in UTF-16 bytes of the given order, n bytes being left
** (n >= 1); its byte length goes to *lenP: 4 for a surrogate pair, 1 for an
** odd last byte, else 2. A surrogate that is not half of a pair, and an odd
** last byte, yield ZI_BAD; the unit after a lone high surrogate is not taken
** with it, so it is read as a character of its own. */
ZiNum ZiNumberUTF16(const uc *p, size_t n, MVBool big, int *lenP);

/* Room UTF8FromTextBytes needs for len bytes of input, its terminator
** included: a UTF-16 unit never grows past 3 bytes, nor an odd last byte
** (read as U+FFFD). */
#define UTF8_FROM_TEXT_BYTES_ROOM(len) ((len) / 2 * 3 + 4)
/* The bytes of a text file as terminated UTF-8 in to, which has room for
** UTF8_FROM_TEXT_BYTES_ROOM(len) bytes: bytes opening with a UTF-16
** byte-order mark (FE FF or FF FE) are decoded in that order, the mark
** dropped; other bytes are copied as they stand, a UTF-8 byte-order mark
** dropped. Each ill-formed UTF-16 sequence (ZiNumberUTF16) is written as
** U+FFFD and counted into *badP when badP is given; UTF-8 is not checked.
** Returns the bytes written, terminator not counted. */
size_t UTF8FromTextBytes(char *to, const uc *from, size_t len, size_t *badP);

/* ---- Strings of code points (ended by a 0 element) --------------------- */

size_t ZinStringLength(const ZiNum *s);
void ZinStringCopy(ZiNum *to, const ZiNum *from); /* copies the terminator too */
ZiNum *StringZin(const ZiNum *s, ZiNum zin);      /* first element equal to zin, or null */
int ZinStringCompare(const ZiNum *a, const ZiNum *b); /* -1, 0, 1 as unsigned */
/* Writes z at array[count] when count < maxCount; returns 1 when z did not
** occur in array[0..count-1] (the caller then counts it), else 0. A full
** array gets nothing written and 0. */
MVBool AppendUniqueZin(ZiNum *array, size_t maxCount, size_t count, ZiNum z);
/* Decodes UTF-8 into at most toSize elements with the terminator; a bad
** sequence becomes one ZI_BAD element; returns the count or -1 when cut. */
int StringCopyZinFromMBC(ZiNum *to, const char *from, size_t toSize);
/* Encodes into at most toSize bytes with the terminator; -1 when cut. */
int StringCopyMBCFromZin(char *to, const ZiNum *from, size_t toSize);
/* Elements StringCopyZinFromMBC would produce (terminator not counted). */
size_t ZinStringLengthIfCopiedFromMBC(const char *from);
/* Bytes StringCopyMBCFromZin would need (terminator not counted). */
size_t MBCStringLengthIfCopiedFromZin(const ZiNum *from);

/* ---- Character classes (each 0 or 1) ------------------------------------ */

MVBool ZinIsLegal(ZiNum zin);
MVBool ZinIsNoncharacter(ZiNum zin);
MVBool ZinIsPUA(ZiNum zin);
MVBool ZinIsPUACJK(ZiNum zin);
MVBool ZinIsPUABMPCJK(ZiNum zin);
MVBool ZinIsNotReallyCJKBMPCompat(ZiNum zin);
MVBool ZinIsCJK(ZiNum zin);
MVBool ZinIsCJKCompat(ZiNum zin);
MVBool ZinCanUseSongStyle(ZiNum zin);
MVBool ZinRequiresOutlineZdlRendering(ZiNum zin);
MVBool ZinIsWhiteSpace(ZiNum zin); /* tab, line feed, blank, U+3000 */
MVBool ZinIsSpace(ZiNum zin);      /* white space or U+00A0 */
MVBool ZinIsDiacritic(ZiNum zin);
MVBool DiacriticIsTop(ZiNum zin);

/* ---- The CJK range set -------------------------------------------------- */

#define ZIN_RANGE_MAX 30
/* A set of closed ranges [A[k], Z[k]] walked in order k = 0 .. n-1. */
typedef struct ZinRangeSet {
  ZiNum A[ZIN_RANGE_MAX]; /* first code point of each range */
  ZiNum Z[ZIN_RANGE_MAX]; /* last code point of each range (inclusive) */
  ZiNum z;                /* current code point of a walk */
  int i;                  /* current range, 0-based */
  int n;                  /* ranges in use */
  u32 zinCount;           /* code points in all ranges */
} ZinRangeSet;
/* The 14 ranges of CJK ideographs (86,830 code points), walk at the start. */
void InitCJKZinRangeSet(ZinRangeSet *zr);
/* The walk: the current code point, then moves to the next; ZI_NONE when the
** walk has passed the last range. */
ZiNum ZinRangeSetNext(ZinRangeSet *zr);

/* The next code point after zin that is neither a surrogate nor a
** noncharacter; 0x110000 when it passes 0x10FFFF. */
ZiNum NextZinCharacter(ZiNum zin);

/* ---- In-place text operations and tables ------------------------------- */

/* Replaces every private-use character by "..." in place; returns s. The
** string can only shrink (a 3-byte character becomes 3 bytes, a 4-byte one
** 3 bytes). */
char *MaskUTF8PUACharacters(char *s);
/* Removes every white-space character (ZinIsWhiteSpace) in place; returns s. */
char *MBCStringRemoveWhiteSpace(char *s);
ZiNum ConvertCombiningToSpacingDiacritic(ZiNum zin);
ZiNum AddDotBelowVowel(ZiNum zin);  /* A->U+1EA0 ...; ZI_NONE for others */
ZiNum VowelWithDotBelow(ZiNum zin); /* the inverse; ZI_NONE for others */
ZiNum OldHexagramFromNew(ZiNum zin); /* U+4DC0+k -> U+F000+T[k] */
ZiNum NewHexagramFromOld(ZiNum oldZin);

/* The superscript form of an ASCII digit (anything else as it is), and the
** ASCII digit of a superscript digit (ZI_NONE for anything else). */
ZiNum ConvertDigitToSuperscript(ZiNum zin);
ZiNum SuperscriptToDigit(ZiNum zin);

#endif /* CH_ZINUM_H */
