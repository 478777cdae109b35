/*
** ch_abbrev.h: the abbreviation dictionaries: what a part-of-speech or other
** abbreviation of the word ("ce") or English-Chinese ("ec") dictionary
** stands for, in a window or one line for instant look-up, and the list of
** all of them.
*/
#ifndef CH_ABBREV_H
#define CH_ABBREV_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_tree.h"
#include "dict/ch_dict.h"

#define ABBREV_MAX 50        /* bytes of one abbreviation */
#define ABBREV_MAX_PARTS 30  /* abbreviations joined by "/" */
#define ABBREV_TYPE_EC 7     /* index key type bytes */
#define ABBREV_TYPE_CE 8

/* dict 1 is "ec", 0 "ce"; null (with a warning naming the last path tried)
** when neither the current nor the older name opens. */
MirvakTree *OpenAbbrevTree(int dict, MVBool readOnly);
FILE *OpenAbbrevDatabase(int dict, const char *mode);
/* The index key of an abbreviation: its length, 0 when over 50 bytes. */
size_t MakeAbbrevKey(unsigned char *key, size_t keySize, const char *ab, int dict);

void DescribeSinglePS(Wenjian *w, const char *ps, const char *wowDict, char *unabList, size_t unabListSize);
void DescribeMultiplePS(Wenjian *w, const char *wowValue, const char *wowDict);
void DescribePS(Wenjian *w, const char *wowValue, const char *wowDict);
/* With lineBuf: one line of text for instant look-up; without: a window. */
void DescribeWowBand(const char *tag, char *lineBuf, size_t sizeofLineBuf, Disco *D, MVRow row);
MVStatus DoUseDescribeAbbreviation(Wenjian *w);
MVStatus DoUseListAbbreviations(Wenjian *w);
/* The two windows' documents from their arguments. */
MVStatus AbbrevShowDescription(Wenjian *w, const char *band, const char *value, const char *dict);
MVStatus AbbrevShowList(Wenjian *w, const char *band, const char *dict);
/* The arguments that rebuild an abbreviation window into args (nArgs
** buffers of 61 bytes): their number, 0 when w is not one. */
int AbbrevGetArgs(Wenjian *w, char (*args)[61], int nArgs);
MVStatus AbbrevEnableEditing(Wenjian *w);

#endif /* CH_ABBREV_H */
