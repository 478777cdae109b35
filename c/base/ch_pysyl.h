/*
** ch_pysyl.h: the pinyin syllable codec (one syllable packed into a PySyl,
** read from and written to text), putting a tone on the syllable before the
** caret, and the syllables of a run of pinyin in text. Pure tables and
** arithmetic over base's character codec: the editors call it directly, the
** dictionaries build their pinyin words, keys and tone conversions on it.
*/
#ifndef CH_PYSYL_H
#define CH_PYSYL_H

#include "mirvak.h"
#include "base/ch_pymark.h" /* the tone-marked letters */

#include <cstddef>

/* One Mandarin syllable in 16 bits:
**   bit 15    always 0
**   10-14     first letter AND 0x1F (a = 1 ... z = 26)
**   8-9       class of the second letter: 0 none, 1 "h" after c/s/z,
**             2 "i" (written by the class), 3 the final's first letter
**   3-7       final: 0 none, 1..28 a row of orderTable
**   0-2       tone 1..4, 0 neutral, 7 none given
** The value 0 is no syllable. "ü" is the letter "v" inside the codec. */
typedef uint16_t PySyl;

#define PY_TONE_NONE 7
#define PY_OKPY_BYTES 377
#define PY_SYLLABLE_COUNT 425 /* bits set in okpy */

static inline int SpyTone(PySyl spy) { return spy & 7; }
static inline PySyl SpySetTone(PySyl spy, int tone) { return (PySyl)((spy & ~7u) | (unsigned)(tone & 7)); }
static inline int SpyLetterField(PySyl spy) { return (spy >> 10) & 0x1F; }
static inline int SpyClassField(PySyl spy) { return (spy >> 8) & 3; }
static inline int SpyFinalField(PySyl spy) { return (spy >> 3) & 0x1F; }

/* The finals (28 codes: medial, main vowel, ending) and the validity bits,
** index (letter - 'a') * 116 + class * 29 + final, most significant bit
** first within each byte. */
extern const unsigned char orderTable[28];
extern const unsigned char okpy[PY_OKPY_BYTES];

PySyl LetterSpy(char c);                        /* the first-letter field of c alone */
MVBool ValidSpy(PySyl spy);                     /* the okpy bit; tone ignored */
/* The toneless ASCII spelling and a terminator (py holds 7 bytes); its
** length, 0 (nothing written) for an invalid syllable. */
size_t SpyAsciiPY(char *py, PySyl spy);
/* The spelling and the tone digit, "0" for tones 0 and 7 (py holds 8 bytes);
** "" and 0 for an invalid syllable. */
size_t ConvertSpyToAsciiPYWithToneDigit(char *py, PySyl spy);
/* The tone-marked UTF-8 spelling (py holds 8 bytes), lower case, every
** other v as ü; MV_NOT_OK for an invalid syllable. */
MVStatus SpyPy(char *py, PySyl spy);

/* The tone-marked letters as characters (MakePyUni, UniPyChar,
** PinyinDiacritic, PinyinToneDiacritic, IsAsciiPinyinVowel) are base's:
** base/ch_pymark.h, included above. */

/* Index in an ASCII spelling of the letter that carries the tone mark. */
size_t TonePosition(const char *py, size_t len);

/* Reads one syllable at the start of py: the syllable or 0, its byte length
** into *lenp (may be null); with changeTone the dictionary's tone-change
** notation sets the tone, and *toneChanged (may be null) tells whether it
** did. */
PySyl PySpyLenEx(const char *py, size_t *lenp, MVBool changeTone, MVBool *toneChanged);
PySyl PySpyLen(const char *py, size_t *lenp);
PySyl PySpy(const char *py);
PySyl PySpyLenChangeTone(const char *py, size_t *lenp, MVBool *toneChanged);

/* Whether the character at p + ofs is an apostrophe between two syllables. */
MVBool IsPinyinApostrophe(const char *p, size_t ofs);
/* Puts tone 1..4 on, or removes the tone (0) from, the syllable ending at
** *ofsp in s (slen bytes, a buffer of sSize), in place, and moves *ofsp
** behind it. MV_ERR_PARAM for a tone above 4; MV_NOT_OK when there is no
** syllable, it already has that tone, or the result does not fit. */
MVStatus AddTone(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize);
/* Whether two readings are the same syllable in different tones. */
MVBool TwoTones(const PySyl *spyArray, size_t nReadings);

/* ---- Syllables in running text ------------------------------------------- */

#define FIND_PINYIN_MAX 20 /* syllables FindPinyin reports */

/* The pinyin run around *pyofsp in the terminated text s, its syllables
** together at most len bytes long (a run may start at *pyofsp): up to 20
** syllables into spyp and their byte lengths into pylenp (an apostrophe or
** hyphen after a syllable counts in its length); *pyofsp becomes the offset
** of the first. Returns the count, 0 when none (*pyofsp unchanged). */
size_t FindPinyin(const char *s, size_t len, size_t *pyofsp, size_t *pylenp, PySyl *spyp);
/* The syllable of the pinyin run in the first len bytes of s that holds byte
** at (the run's first when at lies before it): its bounds into *start and
** *end. Returns 0, bounds untouched, when there is no pinyin there. */
MVBool PinyinSyllableAt(const char *s, size_t len, size_t at, size_t *start, size_t *end);

#endif /* CH_PYSYL_H */
