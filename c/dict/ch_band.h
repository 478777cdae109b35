/*
** ch_band.h: the band lines of word and English-Chinese entries.
**
** An entry is a headword line, then one band per line: an optional sense
** number, the band's name (one letter, medium or long form) with an optional
** "@" comment, white space and the content. This module parses and writes
** band lines and the headword line, knows the two band lists, and holds the
** small writers the entry displays share: abridgment, circled sense marks,
** see-references, grade notation, the headword placeholder.
*/
#ifndef CH_BAND_H
#define CH_BAND_H

#include <cstddef>

#include "mirvak.h"
#include "base/ch_cfg.h"
#include "dict/ch_dict.h"

typedef enum BandDict { CI_BANDS = 0, ENG_BANDS = 1, ZI_BANDS = 2, UNK_BANDS = 3 } BandDict;

typedef enum BandForm {
  BF_UNKNOWN = 0,
  BF_BAD = 1,
  BF_COMPRESS = 2, /* the one-letter name */
  BF_MEDIUM = 3,
  BF_LONG = 4,
  BF_ZIDIAN = 5,
} BandForm;

typedef enum BandWhat {
  B_NONE = 0, B_PY = 1, B_AB = 2, B_CHAR = 3, B_CONS = 4, B_DA = 5, B_DF = 6, B_EN = 7, B_EX = 8, B_FREQ = 9,
  B_PS = 10, B_PSX = 11, B_REM = 12, B_SEE = 13, B_SEEALSO = 14, B_SEEP = 15, B_SER = 16, B_TRAN = 17,
  B_HORIZ = 18, B_AUTO = 19, B_CAP = 20, B_OLD = 21, B_SPAN = 22, B_IN = 23, B_MW = 24, B_HH = 25,
  B_CLASS = 26, B_REF = 27, B_GR = 28, B_IPA = 29, B_INFL = 30, B_HZ = 31, B_SUB = 33, B_SUBOF = 34,
  B_NOTE = 35, B_HW = 36,
} BandWhat;

#define BAND_DIGITS_MAX 20 /* digits of a sense number */
#define BAND_NAME_MAX 50   /* bytes of a name as written */
#define BAND_NOTE_MAX 100  /* bytes of an "@" comment, "@" included, exclusive */

/* One band line being read or written. */
typedef struct BandToken {
  char *buf;                      /* the line; owned by the caller */
  char *content;                  /* the content: inside buf after parsing, anywhere when writing */
  u32 bufSize;                    /* bytes of buf */
  BandDict dict;                  /* the list the token was written for */
  BandWhat type;
  BandForm form;                  /* found when parsing, wanted when writing */
  char digits[BAND_DIGITS_MAX + 1];
  char name[BAND_NAME_MAX + 1];
  char note[BAND_NOTE_MAX + 1];   /* with its "@" */
} BandToken;

void InitializeBandToken(BandToken *b, char *buf, u32 bufSize);
MVStatus ParseBand(BandToken *b, BandDict dict, MVBool allowCompressed);
MVStatus ReallyParseBand(BandToken *b, BandDict dict, MVBool allowCompressed, MVBool suppressWarnings);
MVStatus MakeBand(BandToken *b, BandDict dict);
MVStatus ParseHeadwordBand(BandToken *b);
MVStatus MakeHeadwordBand(BandToken *b, BandDict dict);
MVBool HeadwordNameMatches(const char *p, const char *name, size_t nameLen);
/* The medium or long name of the band named name (medium, long or letter) in
** the list; "?" when none or for another form. */
const char *AdjustBandName(const char *name, BandForm bandForm, BandDict dict);
/* The band's names ("" for none). */
const char *BandMediumName(BandWhat type);
char BandLetter(BandWhat type); /* 0 for none */

/* Abridgment: MV_OK when the text changed, else MV_NOT_OK; the band forms
** leave a B_REM band alone. */
MVStatus AbridgeString(char *content);
MVStatus UnabridgeString(char *content);
MVStatus AbridgeOrUnabridgeString(char *content, MVBool abridge);
MVStatus UnabridgeBand(BandToken *b);
MVStatus AbridgeOrUnabridgeBand(BandToken *b, MVBool abridge);

void CopyBelowHorizontalRule(Wenjian *wD, Wenjian *wB, BandToken *b);
MVStatus NormalizeHomophoneNumber(BandToken *b);

/* Numbering marks of one displayed entry. */
typedef struct DiamondCircle {
  MVBool multiplePS;        /* the parts of speech are numbered */
  MVBool didCircle;         /* the last band wrote a mark */
  int partOfSpeechCount;
  int circNumber;           /* circled numbers written, 0-based */
  int secondaryCircNumber;  /* circled letters written, 0..25 */
} DiamondCircle;
void ProcessBandDiamondsAndCircles(DiamondCircle *dc, BandToken *b, Wenjian *wD, WjPos startPos);
/* The circled sense mark for n (0-based) into buf (at least 8 bytes). */
void CircledSenseNumber(int n, char *buf, size_t bufSize);

void AppendGradeNotation(Wenjian *w, const char *content, MVBool space);
/* Cuts the serial number in brackets off buf, writes its button and returns
** it (inside buf), or null. */
char *ChopNumBrackets(char *buf, Wenjian *w, UUsageNum unum);
void AppendSeeBand(Wenjian *wD, const DictOpt *diop, WjPos startPos, BandToken *b, u32 flags);
void ReplaceTilde(Wenjian *w, BandToken *b, const char *headword);
/* Copies from into to (toSize bytes), cut on a character boundary. */
void CopyCutAtCharacter(char *to, size_t toSize, const char *from);
/* Appends the characters of text inside (inside) or outside square brackets. */
void AppendBracketPart(Wenjian *w, const char *text, MVBool inside);
/* Appends text without its "[" and "]" characters. */
void AppendWithoutBrackets(Wenjian *w, const char *text);
/* Finds the first band of the type in the record document (from its second
** line when doRewind, else from the cursor) and parses it into b: MV_OK, or
** MV_NOT_OK when there is none before the document's end or the horizontal
** rule that ends the entry's bands, and for UNK_BANDS or B_NONE. Empty lines
** and lines that are no band are passed over. The cursor stays after the
** band's line; posP, when given, receives where that line starts. */
MVStatus FindEntryBandAndWjPos(Wenjian *w, BandToken *b, BandDict dict, BandWhat type, MVBool doRewind, WjPos *posP);
MVStatus FindEntryBand(Wenjian *w, BandToken *b, BandDict dict, BandWhat type, MVBool doRewind);
/* The content of the record document's first serial band into serial (cut
** to serialSize - 1 bytes; empty when there is none). */
void CopyEntrySerial(Wenjian *w, BandDict dict, char *serial, size_t serialSize);
/* A lower-case letter, plain or pinyin with a tone mark, as its capital. */
ZiNum CapitalizePinyinLetter(ZiNum zin);

#endif /* CH_BAND_H */
