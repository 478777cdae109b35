/*
** ch_sense.h: the sense of a word that its neighbours decide, asked by the
** full-form copy (ch_fj) and the pinyin copy (ch_hzpy) alike, so that both
** take one sense of a word: its reading and its full form come together.
*/
#ifndef CH_SENSE_H
#define CH_SENSE_H

#include "mirvak.h"
#include "base/ch_pysyl.h"

#include <cstddef>
#include <string>

#define SENSE_REACH 6 /* characters a view holds on each side of its word */

/* Characters of a kind that the copies' own rules use too, spelled once:
** numerals that count what follows them, the leads that make a word ending
** in a numeral count all the same (第一, 这一, 另一, 有一), and syllables of
** transcribed names (not 兹, "this" in classical text: 赖兹托). */
#define SENSE_NUMERALS "一二三四五六七八九十百千万萬两兩几幾零半数數余餘"
#define SENSE_COUNT_LEADS "第这這那哪每某另有"
#define SENSE_NAME_SYLLABLES                                                                                           \
  "特尼达達斯克亚亞格哈马馬德奥奧利拉布弗卡萨薩佩埃瓦伊基莫普纳納诺諾罗羅洛巴加兰蘭贝貝吉塔米索维維费費阿尔爾坦科帕曼哥鲁魯蒂姆莱萊赫霍伯"

/* How far a rule's evidence reaches. */
enum {
  SENSE_GUESS = 1, /* the likelier reading only: the quick pinyin copy takes it, the form copy still asks */
  SENSE_SURE = 2,  /* decides both copies, where no dictionary word around the word decides */
  SENSE_OVER = 3   /* decides both copies even over a word of the same length (百里 | 外 under 里外) */
};

/* A word in its text, as a copy sees it. The characters around it skip
** blanks and the " | " of segmented text; a line's end is kept (it stops
** the evidence), 0 stands past the text. The copy answers the dictionary
** questions; a null question answers no. */
typedef struct SenseView {
  const ZiNum *word; /* the word, len characters */
  size_t len;
  ZiNum before[SENSE_REACH]; /* before[0] right before the word, before[1] before that ... */
  ZiNum after[SENSE_REACH];  /* after[0] right after the word ... */
  const std::string *text;   /* the text, for evidence on the word's line; null for none */
  size_t at;                 /* the word's byte offset in text */
  void *ask;                 /* handed to the questions */
  /* whether the Cidian has a word w[0..n) */
  MVBool (*isWord)(void *ask, const ZiNum *w, size_t n);
  /* how the word that begins at w (at most n hanzi there) is a verb:
  ** SENSE_VERB_FIRST, SENSE_VERB_SOME and SENSE_VERB_PLAIN (SenseGlossVerbs), 0 for neither */
  int (*verbsOf)(void *ask, const ZiNum *w, size_t n);
  /* What the pinyin copy knows of the words around, its segmentation read
  ** (the form copy knows none of it: prevKnown 0, question null). */
  MVBool prevKnown;    /* prev and prevLen say the word before (prev null: forgotten after punctuation) */
  const ZiNum *prev;   /* the previous word, prevLen characters */
  size_t prevLen;
  MVBool prevProper;   /* it was a proper noun */
  MVBool afterDigit;   /* digits stand right before the word */
  /* the copy's answer to a question "#name" of the table that the module
  ** does not answer itself; null or false for no */
  MVBool (*question)(void *ask, const char *name, const SenseView *v);
} SenseView;

/* One rule of the sense table (ch_sense.cpp says how evidence is written). */
typedef struct SenseRule {
  const char *word;      /* the word or character, UTF-8; with form "", several writings separated by blanks */
  const char *before;    /* what must stand before it: alternatives; "" for anything */
  const char *after;     /* what must stand after it */
  const char *notBefore; /* what must not stand before it; "" for nothing */
  const char *notAfter;  /* what must not stand after it */
  const char *line;      /* characters one of which its line must hold; "" for any line */
  const char *reading;   /* the sense's reading, one syllable a character with tone numbers: "da4 fu1" */
  const char *form;      /* the sense's full form, UTF-8, as long as word; "" for a reading alone */
  int strength;          /* SENSE_GUESS, SENSE_SURE or SENSE_OVER */
} SenseRule;

/* Fills v's characters around the word at text[from, to) (blanks and the
** segmentation's "|" skipped); word and len are the caller's. */
void SenseViewFromText(SenseView *v, const std::string &text, size_t from, size_t to);

/* The first rule of the table for v's word whose evidence holds, of at
** least the given strength; null when none does. */
const SenseRule *SenseOf(const SenseView *v, int strength);

/* Whether the table has a rule of at least the given strength for the word
** w[0..len): where it has none, SenseOf answers null whatever the view, and
** the caller need not fill one. */
MVBool SenseMayDecide(const ZiNum *word, size_t len, int strength);

/* The full form the rule gives the word's k-th character, 0 when it gives none. */
ZiNum SenseFormAt(const SenseRule *r, size_t k);

/* The rule's reading of the word's k-th character, 0 when it has none. */
PySyl SenseSpyAt(const SenseRule *r, size_t k);

/* How a word is a verb by the senses of its gloss: SENSE_VERB_FIRST when
** its first sense is a verb, SENSE_VERB_SOME when some sense is ("to mount
** (a storage device)", "preparation; to prepare"); a label in parentheses
** before a sense is passed over ("(literary) to give"); SENSE_VERB_PLAIN
** when some sense without such a label is. */
#define SENSE_VERB_FIRST 1
#define SENSE_VERB_SOME 2
#define SENSE_VERB_PLAIN 4 /* some sense is a verb and no label marks it */
int SenseGlossVerbs(const std::string &gloss);

/* Whether the line of text holding the byte at (within 600 bytes either
** side: a line of verse is short, a document of one long line is not read
** whole for every character) holds one of the characters of set (UTF-8). */
MVBool SenseLineHolds(const std::string &text, size_t at, const char *set);

/* The whole table and its size, for the tests. */
const SenseRule *SenseTable(size_t *count);

#endif
