/*
** ch_cband.h: the characters band's notation and its expansion.
**
** A word's characters band writes the simple form, the full form in square
** brackets ("-" for the simple form's character at that place), single
** slashes for alternative characters of one syllable and double slashes for
** alternative writings of a run of syllables. The notation is an array of
** code points ended by 0.
*/
#ifndef CH_CBAND_H
#define CH_CBAND_H

#include <cstddef>

#include "mirvak.h"

/* A status: a pointer to a constant record, compared by identity. */
typedef struct CharBandStatusRec {
  const char *msg;
  int count;
} CharBandStatusRec;
typedef const CharBandStatusRec *CharBandStatus;

extern const CharBandStatusRec cbNoErr, cbBadBracket, cbBadSlash, cbTooLong, cbTooShort, cbTooManyVars,
    cbMemoryError, cbFixBadZi, cbFixBadPy, cbBadJianFan, cbFixBadJF, cbFixAmbig, cbMissingChar, cbFixBothJF,
    cbFixChanged, cbFixFantiAmbig, cbFixNotBoth;
#define CB_NO_ERR (&cbNoErr)
#define CB_BAD_BRACKET (&cbBadBracket)
#define CB_BAD_SLASH (&cbBadSlash)
#define CB_TOO_LONG (&cbTooLong)
#define CB_TOO_SHORT (&cbTooShort)
#define CB_TOO_MANY_VARS (&cbTooManyVars)
#define CB_MEMORY_ERROR (&cbMemoryError)
#define CB_FIX_BAD_ZI (&cbFixBadZi)
#define CB_FIX_BAD_PY (&cbFixBadPy)
#define CB_BAD_JIAN_FAN (&cbBadJianFan)
#define CB_FIX_BAD_JF (&cbFixBadJF)
#define CB_FIX_AMBIG (&cbFixAmbig)
#define CB_MISSING_CHAR (&cbMissingChar)
#define CB_FIX_BOTH_JF (&cbFixBothJF)
#define CB_FIX_CHANGED (&cbFixChanged)
#define CB_FIX_FANTI_AMBIG (&cbFixFantiAmbig)
#define CB_FIX_NOT_BOTH (&cbFixNotBoth)

#define CB_MAX_SLASHES 20    /* single slashes in one syllable */
#define CB_MAX_KET_INDEX 79  /* the furthest index "]" may stand at */
#define CB_MAX_SYLLABLES 80  /* syllables a kept record tracks */

/* The double-slash counts of one part. */
typedef struct DSCount {
  int doubleSlashCount, sylCount, alphaSylCount, omegaSylCount, middleSylCount, prefixSylCount, suffixSylCount;
  int startOfs, endOfs; /* the part's indexes in the notation, end exclusive */
} DSCount;

/* The work record, kept for the fixing queries by CreateCharBandInfo. */
typedef struct CharBandInfo {
  ZiNum *in;             /* the notation (owned copy, room for brackets added) */
  size_t inSize;         /* code points in's buffer holds */
  ZiNum *out;            /* output forms, or null */
  int sylCount, maxZiPerCi, ciVarCount, maxCiVars, ciVarIndex;
  int jiantiVarCount, fantiVarCount;
  int slashType;         /* 0 none, 1 single, 2 double */
  int bra, ket;          /* indexes of "[" and "]", 0 when absent */
  uc jSlashes[CB_MAX_SYLLABLES], fSlashes[CB_MAX_SYLLABLES], combo[CB_MAX_SYLLABLES];
  DSCount jds, fds;
} CharBandInfo;

/* Expands the notation into out (maxCiVars forms of maxZiPerCi + 1 code
** points each, one after the other); counts 0 on failure. */
CharBandStatus ExpandCharBand(const ZiNum *in, ZiNum *out, int maxZiPerCi, int maxCiVars, int *sylCountP,
                              int *ciVarCountP);
const char *CharBandMessage(CharBandStatus status);
/* Full form first, in place; returns the new length (shorter when the
** simple form is dropped with the brackets). */
size_t SwapCharBandJiantiFanti(ZiNum *s, size_t sLen);
/* One plain form into to (toSize code points with the terminator):
** CB_TOO_LONG when it does not fit (to then empty). */
CharBandStatus GetCharBandNoBracketsNoVariants(ZiNum *to, size_t toSize, const ZiNum *from, size_t fromLen,
                                               MVBool preferSimple);
/* At most nZi characters of the first simple (simplify) or full form, then
** a terminator; the count written. */
size_t GetCharBandJiantiFantiNoVariants(ZiNum *to, size_t nZi, const ZiNum *from, MVBool simplify);

CharBandStatus CreateCharBandInfo(const ZiNum *in, CharBandInfo **charBandP, int maxZiPerCi, int maxCiVars);
void DestroyCharBandInfo(CharBandInfo *charBand);
MVBool CharBandHasBrackets(const CharBandInfo *cb);
int CharBandSyllableCount(const CharBandInfo *cb);
int CharBandNumberOfVariantsInSyllable(const CharBandInfo *cb, int jorf, int syl);
unsigned CharBandJiantiOrFantiOffset(const CharBandInfo *cb, int jorf, int syl, int var); /* 0xFFFF: none */
CharBandStatus CharBandAddBrackets(CharBandInfo *cb, size_t zinBufSize);
CharBandStatus SubstituteHyphensIfNeeded(CharBandInfo *cb);

#endif /* CH_CBAND_H */
