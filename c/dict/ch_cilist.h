/*
** ch_cilist.h: lists built from the word dictionary's index (words by pinyin
** and English headwords alphabetically, words by frequency, words with a
** character) and the lists of characters containing given components.
*/
#ifndef CH_CILIST_H
#define CH_CILIST_H

#include "mirvak.h"
#include "dict/ch_dict.h"

#define ALPHA_LIST_CHUNK 128  /* entries per chunk of an alphabetical list */
#define CI_LIST_CHUNK 100     /* words per chunk of the other word lists */
#define BZ_MAX_COMPONENTS 4
#define BZ_MAX_CHARS 2500

/* The menu command's dialog and its answer. */
void DoCiPinyin(void);
void CiPinyinDialogCallback(MVStatus status, const char *buf);

MVStatus DoUseEngAbc(Wenjian *w); /* English headwords alphabetically */
/* One chunk of the alphabetical list of the word (CHOOSE_DICT_CIDIAN) or
** English (CHOOSE_DICT_YINGHAN) dictionary; MV_ERR_PARAM for another. */
MVStatus AppendCidianOrYinghanAlphabetically(Wenjian *w, int whither, double pos, const char *newArg, int when,
                                             int whichDict);
double PyCiScrollbarPosition(Wenjian *w);
/* The three-letter word at a relative position 0..1, "aaa" to "zzz"; an
** empty word when wordSize is 3 or less. */
void MakePseudoWordFromScrollbarPos(char *word, size_t wordSize, double pos);

/* The builders of pyci, cifreq, zc, zcstart, zcend, zcpy, bz and bzzdl. */
MVStatus DoUsePyCi(Wenjian *w);
MVStatus DoUseCiFreq(Wenjian *w);
MVStatus DoUseZC(Wenjian *w);
MVStatus DoUseZC1(Wenjian *w);
MVStatus DoUseZCN(Wenjian *w);
MVStatus DoUseZCPZ(Wenjian *w);
MVStatus DoUseBZ(Wenjian *w);
MVStatus DoUseBZ_ZDL(Wenjian *w);
/* Title and key of a words-with-character list: kind 2, 7 or 8 the
** containing key, 4 the starting key. */
MVStatus UseZC(Wenjian *w, const char *title, int kind);
/* The next 100 words of a word list. */
MVStatus AppendCiStuff(Wenjian *w);
/* The characters containing buZin: counted (zinList null), filled into an
** empty list (nZin 0, at most maxZinPerBuAlloc), or the list kept to those
** that contain it too (moved to the front); the count. */
size_t IntersectZinListsBZ(ZiNum buZin, ZiNum *zinList, size_t nZin, size_t maxZinPerBuAlloc, UUsage *u);
/* A list's argument read back from its title (zc, zcpy, zcstart, zcend and
** bz); MV_NOT_OK for other lists. */
MVStatus GetDictSingleArg(Wenjian *w, char *buf, size_t bufSize);

#endif /* CH_CILIST_H */
