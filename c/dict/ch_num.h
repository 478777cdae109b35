/*
** ch_num.h: "List Numbers", the endless list of the whole numbers from 0 to
** 2,000,000,000 in digits, Chinese numerals and pinyin, in chunks of 256.
*/
#ifndef CH_NUM_H
#define CH_NUM_H

#include "mirvak.h"
#include "dict/ch_dict.h"

#define NUM_LIST_MAX 2000000000u  /* the largest number listed */
#define NUM_LIST_CHUNK 256u       /* numbers per chunk */

void DoListNumbers(void);                                    /* the menu command's dialog */
void ListNumbersDialogCallback(MVStatus status, const char *buf);
MVStatus DoUseListNumbersTopless(Wenjian *w);                /* the builder of UU_LISTNUM */
MVStatus UUAppendListNumbersTopless(Wenjian *w, int whither, double pos, const char *newArg);
double NumbersScrollbarPosition(Wenjian *w);                 /* 0..1 */
/* Appends the syllable codes (0..14) of n, 1..9,999, at sylArray[count];
** the new count. */
int WriteSmallNumberAsSyllables(int *sylArray, int count, u32 n);
/* The numerals and the pinyin of n into the buffers (each at least 128
** bytes), as one line of the list shows them. */
void NumberAsChineseAndPinyin(u32 n, char *hz, size_t hzSize, char *py, size_t pySize);

#endif /* CH_NUM_H */
