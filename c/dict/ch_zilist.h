/*
** ch_zilist.h: lists of characters: the characters read with a syllable,
** every character by frequency and every code point in order (two endless
** lists), characters given in a command, long character lists shown 100 at a
** time, and the closing summary of every list document.
*/
#ifndef CH_ZILIST_H
#define CH_ZILIST_H

#include "mirvak.h"
#include "dict/ch_dict.h"

#define ZINLIST_CHUNK 100        /* characters a long list appends at a time */
#define ZIFREQ_LIST_CHUNK 500    /* ranks per chunk of the frequency list */
#define ZIFREQ_LIST_RANKS 3000   /* characters in "mostused.mirvak" */
#define ZINUM_LIST_CHUNK 256     /* code points per chunk of the code-point list */
#define ZINUM_LIST_LAST 0x10FFFF

/* The characters read with spy, most frequent first, at most maxCount, from
** the character dictionary at the usage's location (u null: the current
** one); only those of the form the simple-form option asks for. An index
** that cannot be read is reported; what was found so far is returned. */
size_t ZinArrayFromSpyU(PySyl spy, ZiNum *zinArray, size_t maxCount, UUsage *u);
size_t ZinArrayFromSpy(PySyl spy, ZiNum *zinArray, size_t maxCount);
/* The same through the hanzi filter, unless none is in force. */
size_t FilteredZinArrayFromSpy(PySyl spy, ZiNum *zinArray, size_t maxCount, UUsage *u);
/* The readings on the first line of a character's entry; 0 when any step
** fails. */
size_t SpyArrayFromZin(ZiNum zin, PySyl *spyArray, size_t maxCount, MVBool abridge);

/* The menu commands' dialogs and their answers. */
void DoPinyin(void);
void ListUnicode(void);
void ListUnicodeDialogCallback(MVStatus status, const char *buf);

/* The builders of the usages pyzi, zifreq, unicode and zilist. */
MVStatus DoUsePyZi(Wenjian *w);
MVStatus DoUseZiFreq(Wenjian *w);
MVStatus DoUseZinumTopless(Wenjian *w);
MVStatus DoUseZiList(Wenjian *w);
/* A pyzi list's syllable from its title, terminated (MV_NOT_OK when the
** title has no such prefix). */
MVStatus GetPyZiSingleArg(Wenjian *w, char *buf, size_t bufSize);

/* One chunk of the two endless lists, and the thumb position of each. */
MVStatus UUAppendZiFreqTopless(Wenjian *w, int whither, double pos, const char *newArg);
MVStatus UUAppendZinumTopless(Wenjian *w, int whither, double pos, const char *newArg);
double ZifreqScrollbarPosition(Wenjian *w);
double ZinumScrollbarPosition(Wenjian *w);

/* Long lists (usages bz and pyzi only): the first 100 characters now, the
** rest kept in the usage and appended 100 at a time by DictAppendZinList. */
MVStatus DictUseZinList(Wenjian *w, const ZiNum *zinList, size_t zinCount);
MVStatus DictAppendZinList(Wenjian *w);
MVBool HasZinListInfoUnum(UUsageNum u);
/* Frees a usage's kept list (null: MV_OK); the last append's status, or
** MV_ERR_BOGUS_STRUCT (reported) for a record that is not live. */
MVStatus FreeZinListInfo(void *info);

#endif /* CH_ZILIST_H */
