/*
** ch_py.h: the two tone transformations over documents (tone digits to tone
** marks and back). The syllable codec they are built on (PySyl and its
** readers and writers, AddTone, FindPinyin) is base's: base/ch_pysyl.h,
** included here for the dictionaries that use both.
*/
#ifndef CH_PY_H
#define CH_PY_H

#include "mirvak.h"
#include "base/ch_pysyl.h" /* the syllable codec */

#include <cstddef>

/* ---- Tone digits and tone marks ------------------------------------------ */

/* A range of a document converted into the end of another; pos follows the
** reading, for the progress dialog. */
typedef struct PyToneRange {
  Wenjian *wSrc;
  Wenjian *wDst;
  WjPos start; /* source bytes: start inclusive */
  WjPos end;   /* end exclusive */
  WjPos *pos;  /* the source position reached */
} PyToneRange;

/* What tone marks to digits is asked to do. */
typedef struct ToneToDigitInfo {
  const char *stopCharacters; /* characters up to U+00FF that end the run, or null */
  MVBool texMode;             /* special characters as TeX, digits where the TeX macros want them */
  MVBool latinOne;            /* keep the acute and grave vowels and ü that Latin-1 shows */
} ToneToDigitInfo;

/* Tone digits to tone marks, and tone marks to tone digits (info null: plain),
** over r; they stop early when the job pei is asked to stop. */
void DigitsToTones(PyToneRange *r, ProgressEventInfo *pei);
void TonesToDigits(PyToneRange *r, const ToneToDigitInfo *info, ProgressEventInfo *pei);
/* TeX variant: moves the digit just written at the end of w back over the
** letters after backupLimit until the stretch before it is a syllable the
** TeX pinyin macros accept. */
void MaybeBackupToneDigit(MVBool texMode, Wenjian *w, WjPos backupLimit);
/* Writes a comma-below letter (Ș ș Ț ț) as TeX. */
void TeXRomanianCommaHack(Wenjian *wDst, char letter);
/* The pattern a TeX syllable and its digit must match. */
extern const char validTexPinyinRegexp[];

#endif /* CH_PY_H */
