/*
** ch_zidian.h: character entries (the command zi), the character
** dictionary's look-up of one character with its index kept open on demand,
** the record's top line under the display options, a character's variants,
** and lists of characters built from top lines.
*/
#ifndef CH_ZIDIAN_H
#define CH_ZIDIAN_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_cfg.h"
#include "base/ch_dbrec.h"
#include "base/ch_tree.h"
#include "dict/ch_dict.h"

#define ZI_LINE_MAX 3000        /* bytes of a record line read at once */
#define ZI_MAX_VARIANTS 12      /* a variant list, the headword included */
#define ZI_SEAL_FIRST 0x100000  /* Shuowen seal glyphs: private-use, never indexed */
#define ZI_SEAL_LAST 0x102BED

static inline MVBool ZinIsSealGlyph(ZiNum zin) { return zin >= ZI_SEAL_FIRST && zin <= ZI_SEAL_LAST; }

/* The parts of one entry while it is assembled; each document exists only
** once a line for it arrived. FreeZiEntryStuff frees those that exist. */
typedef struct ZiEntryStuff {
  Wenjian *zW;                 /* the top line, frequency column in front */
  Wenjian *pW;                 /* picture lines before the first explanation line */
  Wenjian *eW;                 /* explanation lines (and later picture lines) */
  Wenjian *rW;                 /* the references line as shown */
  Wenjian *cW;                 /* the components line as shown */
  Wenjian *yW;                 /* the Cantonese line as shown */
  MVBool seeSimp;              /* "#s": the explanation is the simple form's */
  MVBool noSSW;                /* "#0": no common single-syllable words */
  MVBool localEntryExists;     /* the index gave a position */
  MirvakDbRecMetadata metadata;
} ZiEntryStuff;

/* The command zi for w (argument 1 of its usage is the character):
** MV_ERR_PARAM for no or a non-CJK character, MV_ERR_MEM_FULL without a
** scratch document, else MV_OK. */
MVStatus DoUseZi(Wenjian *w);

/* The record position of a character, -1 for none; *statusP (may be null)
** MV_OK found or simply absent, MV_NOT_OK a seal glyph, MV_ERR_FLCKD an
** index another program is changing (its open said so, or was told to be
** quiet), MV_ERROR a zero character or an index that cannot be opened or
** searched. */
MVFpos ZiAskIndex(ZiNum zin, MVStatus *statusP);
MVFpos ZiAskModernIndexWithTree(MirvakTree *tree, ZiNum zin, MVStatus *statusP);
/* The kept-open index: while the flag is on the first look-up opens the
** index and later ones reuse it; closing turns the flag off. */
MVBool ZiCanKeepTreeOpen(MVBoolOp op);
void ZiCloseTheKeptOpenTree(void);

/* The top line without frequency column (a CJK character without entry: the
** character and the not-found text, MV_OK); with the display options applied
** (any failure: MV_NOT_OK). */
MVStatus GetZiLineNoFreq(ZiNum zin, char *buf, size_t bufSize);
MVStatus GetZiLineNoFreqApplyDictOpts(ZiNum zin, char *buf, size_t bufSize);
/* The display options, and the hiding of readings, applied to a top line in
** place (buf keeps its terminator; the line only shrinks). */
void HideZiTopLineStuff(char *buf, const DictOpt *diop);
void HideZidianToplinePinyin(char *s, MVBool flashcard);
/* The variant list of a top line (at most ZI_MAX_VARIANTS entries, the
** headword included); *fullForm set when the headword is a full form. */
size_t GetZiVars(const char *line, ZiNum *zinVariants, MVBool *fullForm);
size_t GetAllZiVariants(ZiNum zin, ZiNum *zinVariants);

/* Five bytes written in front of a top line: the rank (capped at 9999) or
** "----", "====", "xxxx", and a blank. */
void WriteZiFreq(char *col, u16 freqValue);

/* Lists of characters, one line each; Esc ends a long list. */
MVStatus AppendZinList(Wenjian *w, const ZiNum *zinList, size_t nZi);
MVStatus AppendZinListOneItem(Wenjian *w, ZiNum zin, FILE *file, MVFpos fpos, const DictOpt *diop, int listPoundc,
                              MVBool includeFreq);

MVStatus GetZidianEntryForDictSearch(Wenjian *w, MirvakDbRecFile *f, int64_t pos, const DictOpt *opt, char *serial,
                                     size_t serialSize, MVBool convertToDisplayFormat, MirvakDbRecMetadata *meta);
void NoteMultipleCorrectPronunciationsOneRightChoice(Wenjian *w, ZiNum zin, int nReadings);
/* Expands the "#i" line of a record document (character from its title):
** MV_OK when a line was expanded. */
MVStatus ZiExpandPicture(Wenjian *w);
void WjSetZidianEntryTitle(Wenjian *w, const char *zi, ZiNum zin);

/* The steps of the entry. */
MVStatus GetZidianEntryWithComps(Wenjian *w, Wenjian *wTmp, ZiNum zin, ZiEntryStuff *zes);
void GatherZiStuff(Wenjian *wTmp, ZiEntryStuff *zes, ZiNum zin, MVBool onlyExplanation);
void AppendZiStuff(Wenjian *w, ZiEntryStuff *zes, const char *zi, ZiNum zin);
void FreeZiEntryStuff(ZiEntryStuff *zes);
void ZiAppendBigRowsNvars(Wenjian *w, size_t nVars, const ZiNum *zinVariants, int sepWidth);
/* The big characters of a variant list: one group of up to 4, else groups of
** 6 (up to 6 variants) or 4. */
void ZiAppendBigCharacters(Wenjian *w, size_t nVars, const ZiNum *zinVariants);
/* The references line of a "#r" record line (the text after the tag). */
void ZiAppendReferences(Wenjian *w, const char *refs, MVBool seal);

/* ---- The order of an entry's items (ch_ziorder.cpp) ---------------------------- */
#define ZIDIAN_DEFAULT_ORDER "zapedsvbwinfkulrcy"
#define ZIDIAN_CUSTOMIZE_TITLE "Drag elements up/down to customize order"
/* The effective order (a permutation of the default letters) into order
** (orderSize at least 19). */
void SetupZidianOrder(char *order, size_t orderSize);
void MoveCodeBeforeCode(char c, char d);
void CustomizeZidianOrder(Wenjian *w, const char *arg); /* the command zicu */
void CustomizeZidianOrderEditString(Wenjian *w);
void CustomizeZidianOrderDialogCallback(MVStatus status, const char *buf, void *userData);
void FillCustomZidianWenjian(Wenjian *w);
MVBool WindowIsForZidianCustomization(Wenjian *w);
void RefreshZidianCustomizationWindow(Wenjian *w);
/* The letter shown on the sub-window's screen row at y, 0 for none. */
char ReadZidianCustomizationCode(Disco *D, MVXY x, MVXY y);

/* The "!" marks opening the usage's first argument: 1 or 2, else 0 (none,
** or more than 2); *ss (may be null) the text after all of them. */
#define POUNDC_GLOSS_MODE 0   /* top lines */
#define POUNDC_DIRECT_COMP 1  /* "!": components */
#define POUNDC_DIRECT_SIMP 2  /* "!!": components, simple forms */
int SetStrGetListPoundcValue(UUsage *u, const char **ss);

#endif /* CH_ZIDIAN_H */
