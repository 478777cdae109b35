/*
** ch_pin.h: runs of pinyin in text (finding them, telling pinyin from
** English, splitting words into syllables), the ZOZ sort keys of pinyin and
** English headwords, the ring of recently chosen readings, random syllables,
** and the syllable window, bopomofo and the pronunciation sequence.
*/
#ifndef CH_PIN_H
#define CH_PIN_H

#include "mirvak.h"
#include "dict/ch_py.h"

#include <cstddef>

#define PY_COMMA_MARKER ((PySyl)0x7C00) /* a comma or run of full stops in a syllable array */
#define RECENT_READINGS 20              /* slots of the recent-readings ring */

/* ---- Pinyin in text ---------------------------------------------------------- */

/* FindPinyin and PinyinSyllableAt, the syllables of a run, are the codec's
** (base/ch_pysyl.h, through ch_py.h). */
MVBool AllAscii(const char *s, size_t len);
MVBool IsHarmlessPinyinPunct(ZiNum zin);
/* The offset of the first character at or after len that is not harmless. */
size_t SkipHarmlessPinyinPunct(const char *py, size_t len);
MVBool AllPinyin(const char *s, size_t len);
MVBool ReallyAllPinyin(const char *s, size_t len);
MVBool StringIsPinyinNotEnglish(const char *s, size_t len);
MVBool CharacterOkayForEnglishOrPinyin(ZiNum zin);
/* The English or pinyin word through the character at ofs (its length into
** *lenp), or null. */
const char *FindEnglishOrPinyinSubstring(const char *s, size_t ofs, size_t *lenp);

/* Splits pinyin into at most maxSyls syllables, guided by the word's
** characters when zinArray is given; the count, 0 when the pinyin does not
** fit the characters. *lenP gets the bytes used; breaksArray the offset
** where skipped punctuation began before each syllable (0 where none).
** spyArray, lenP, zinArray and breaksArray may be null. */
size_t PyToSpyArrayWithChars(const char *py, PySyl *spyArray, size_t maxSyls, size_t *lenP,
                             const ZiNum *zinArray, size_t *breaksArray);
size_t PyToSpyArray(const char *py, PySyl *spyArray, size_t maxSyls, size_t *lenP);

/* ---- Sort keys ----------------------------------------------------------------- */

/* The text form of the ZOZ pinyin key of s with a homophone number; its
** length, 0 when none can be made. s is left as it was. *toneOfs (may be
** null) gets the offset of the tone field. */
size_t MakeZOZPinyinKey(const char *s, int homNumber, char *buf, size_t bufSize, size_t *toneOfs);
size_t MakeZOZEnglishKey(const char *s, size_t sLen, int homNumber, char *buf, size_t bufSize);
/* The position and homophone codes of the key (buf holds at least 6 bytes);
** their length, 0 when the number cannot be coded. */
size_t ZYXPosition(char *buf, int position);
size_t HomNumZOZ(char *buf, int homNumber);
/* The number formed by the ASCII and superscript digits at the start of *p,
** which moves past them; 0 when there are none. */
int GetHomophoneNumber(const char **p);

/* ---- Readings ------------------------------------------------------------------ */

PySyl RandomSpy(void);                   /* a valid syllable in tone 0, never the bare "r" */
MVBool SpyLikeList(PySyl spy, const PySyl *spyArray, size_t nReadings);
void RememberRecentReading(ZiNum zin, PySyl spy);
/* The index among the character's readings of the one chosen last for it,
** 0 when none was remembered or it has one reading. */
size_t RecentReading(ZiNum zin, const PySyl *spyArray, size_t readings);
void ForgetRecentReadings(void);         /* empties the ring (tests) */

/* ---- The syllable window and bopomofo -------------------------------------------- */

/* The UU_PY command: describes the syllable of its argument. */
MVStatus DoUsePinyin(Wenjian *w);
/* The same for a given argument; MV_ERR_PARAM without one. */
MVStatus BuildPinyinDocument(Wenjian *w, const char *arg);
void DescribePinyinSyllable(Wenjian *w, PySyl spy);
/* The bopomofo spelling and tone mark of the syllable (bopomofo holds 32
** bytes); MV_NOT_OK when the file does not open or has no line for it. */
MVStatus GetBopomofo(char *bopomofo, PySyl spy);
extern const char BopomofoFileName[]; /* "bopomofo.mirvak", in TEXTPATH */

/* ---- The pronunciation sequence --------------------------------------------------- */

/* One syllable of a pronunciation. */
typedef struct SyllableInfo {
  PySyl spy;
  ZiNum zin;            /* the character it reads, 0 for typed pinyin */
  size_t readingNumber; /* 1-based among the character's readings, 0 for pinyin */
  size_t nReadings;
  MVBool toneChanged;
} SyllableInfo;

/* Starts showing the syllables of p one a tick (E, when given, supplies the
** mouse position for the popup); ends any sequence already running. */
void PronounceString(MirvakEvent *E, const char *p);
void ContinuePronouncingString(void);    /* the application timer's tick */
void StopPronouncingString(void);        /* Esc, or the end of the sequence */
/* While a sequence runs: the entries collected and the one shown last
** (index 0 before the first tick); null when none runs. */
const SyllableInfo *PronunciationEntries(size_t *count, size_t *index);
const char *PronunciationShown(void);    /* the spelling shown last, "" when none */


#endif /* CH_PIN_H */
