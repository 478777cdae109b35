/*
** ch_pymark.h: the tone-marked pinyin letters as characters.
**
** A pinyin vowel carries its tone either as one precomposed code point
** (U+00E1 for a with the second tone) or as the plain letter followed by a
** combining mark. These functions map between the two and the (letter,
** tone) pair. They are character arithmetic over constant tables, with no
** state, so every area may use them: the pinyin codec of the dictionaries,
** and the editing code that tells a pinyin letter from another one.
*/
#ifndef CH_PYMARK_H
#define CH_PYMARK_H

#include "mirvak.h"

/* The precomposed letter for a vowel of "AaEeIiOoUuVv" and tone 0..4, for n
** and N in tones 2..4 and m and M in tone 2; 0 where none exists. */
ZiNum MakePyUni(char vowel, int tone);
/* The base letter and tone (into *toneP when given) of a precomposed pinyin
** letter; 0 and tone 0 for any other code point. */
char UniPyChar(ZiNum zin, int *toneP);
int PinyinDiacritic(ZiNum zin);                 /* tone of a combining mark, else 0 */
ZiNum PinyinToneDiacritic(int tone);             /* the combining mark written for tone 1..4, else 0 */
MVBool IsAsciiPinyinVowel(char c);               /* one of "AaEeIiOoUuVv" */

#endif /* CH_PYMARK_H */
