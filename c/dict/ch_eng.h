/*
** ch_eng.h: English-Chinese entries: a record's display form and list
** lines, the entry windows (yh, eng, engalpha) and the English index keys
** in the current (collation) and old (plain) forms.
*/
#ifndef CH_ENG_H
#define CH_ENG_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_cfg.h"
#include "base/ch_tree.h"
#include "dict/ch_ci.h"

MVStatus EnglishBandToDisplayFormat(Wenjian *wB, Wenjian *wD, char *getHW, size_t hwSize, char *getSer,
                                    size_t serSize, BandOptionFlags flags, const DictOpt *diop);
MVStatus EngReadOneLineToWenjian(FILE *file, MVFpos fpos, Wenjian *wD, BandOptionFlags flags, const DictOpt *diop);
MVStatus EngReadOneLineToBuffer(FILE *file, MVFpos fpos, char *buf, size_t bufSize, BandOptionFlags flags,
                                const DictOpt *diop);
MVStatus GetEnglishLineBySerialIntoWenjian(Wenjian *w, const char *serialNumber, BandOptionFlags flags,
                                           const DictOpt *diop);
MVStatus DoUseYinghan(Wenjian *w);
MVStatus DoUseEnglish(Wenjian *w);
MVStatus EngShowBySerial(Wenjian *w, const char *serial);
MVStatus EngShowWord(Wenjian *w, const char *word);
MVStatus EngAppendList(Wenjian *w, const MirvakItem *itemArray, size_t nItems);
size_t MakeYinghanKey(const char *word, size_t wordLen, unsigned char *buf, size_t bufSize, MVBool modern);
size_t ShortenYinghanKey(unsigned char *key, size_t len, MVBool modern);
VocabStatus EngAsk(const char *word, size_t len, MirvakItem *itemP, MVBool modern, UUsage *u);
MVFpos EnglishAskIndex(const char *word, size_t len, MVBool modern, UUsage *u);
MVBool EntryIsSubentry(Wenjian *w);
/* Whether word is plain ASCII and some word entry has it as its pinyin. */
MVBool IsAsciiPinyin(const char *word);
double EngABCScrollbarPosition(Wenjian *w); /* 0..1 */

/* The first lines of several word or English-Chinese records joined by " □"
** into buf. */
void GetMultipleCiOrYinghanLines(ChooseDictCZY czy, const MirvakItem *itemArray, size_t count, char *buf,
                                 size_t bufSize, u32 flags);

#endif /* CH_ENG_H */
