/*
** ch_dict.h: what the rest of the system calls of the dictionaries, the
** window usages and their commands, instant look-up and the pinyin codec.
**
** Declarations only, so that the documents, display and shell modules
** compile against them; the dictionary modules define them.
*/
#ifndef CH_DICT_H
#define CH_DICT_H

#include "mirvak.h"
#include "dict/ch_py.h"
#include "text/ch_above.h" /* endless-list destinations */
#include "text/ch_usage.h" /* usage numbers, the command record, usage tables */

#include <cstddef>
#include <cstdio>

/* ---- Window usages and commands --------------------------------------- */


/* Which dictionary: words, characters, English-Chinese; the character
** descriptions; none. */
typedef int ChooseDictCZY;
#define CHOOSE_DICT_CIDIAN 0
#define CHOOSE_DICT_ZIDIAN 1
#define CHOOSE_DICT_YINGHAN 2
#define N_CHOOSE_DICT 3
#define CHOOSE_DICT_ZDL 4
#define CHOOSE_DICT_UNKNOWN (-1)

/* A dictionary folder location, made by InitializeXdic; its flags are set
** once by DictInitialize. */
typedef struct MirDbLocation {
  struct MirDbLocation *next;     /* chain of locations: one in this system, null */
  const char *path;               /* the folder, ending in exactly one "/" */
  MVBool readOnly;                /* 0 */
  MVBool modernYinghan;           /* English-Chinese dictionary in the newer format */
  MVBool modernZidian;            /* character dictionary in the newer format */
  MVBool jianFanYinghan;          /* English-Chinese stamp carries a creator version */
  MVBool jianFanCidian;           /* word dictionary stamp carries a creator version */
  MVBool hasNewName[N_CHOOSE_DICT]; /* the files have the current names */
} MirDbLocation;

typedef struct DictOpt DictOpt;                     /* the dictionary display flags */
typedef struct MirvakDbRecFile MirvakDbRecFile;     /* an open record file */
typedef struct MirvakDbRecMetadata MirvakDbRecMetadata;
typedef uint16_t MVTreeKeyLen;                      /* key length in bytes, as ch_tree.h has it */

/* The status CiaAskIndex gives when the characters form an indexed word. */
extern const MVStatusStruct vocabStatusFound_struct;
#define vocabStatusFound (&vocabStatusFound_struct)

/* ---- Dictionaries and databases ---------------------------------------- */
void DictInitialize(void);
/* The program's start, before its window shows: DictInitialize, except that
** a dictionary another program is changing is not waited for here but
** behind the window (ch_dictwait); and the calling (GUI) thread's opens
** never wait for another program's lock from here on. Tools wait, as
** DictInitialize does. */
void DictInitializeBehindWindow(void);
void InitializeXdic(void);
const char *CZYDatabaseName(int whichDict);
const char *CZYTreeName(int whichDict);
MirDbLocation *GetDictionaryFileLocationFromName(const char *name);
FILE *OpenFileFromDbLoc(const MirDbLocation *loc, const char *name, const char *mode);
void DescribeMirvakDataFile(Wenjian *w, const char *path, FILE *f);
/* vocabStatusFound when the characters form an indexed word; the first
** item goes to items (a MirvakItem), which may be null. */
MVStatus CiaAskIndex(const ZiNum *zins, size_t count, void *items);
MVStatus GetCidianEntryForDictSearch(Wenjian *w, MirvakDbRecFile *f, int64_t pos, const DictOpt *opt,
                                     char *serial, size_t serialSize, MVBool convertToDisplayFormat,
                                     MirvakDbRecMetadata *meta);
MVStatus GetYinghanEntryForDictSearch(Wenjian *w, MirvakDbRecFile *f, int64_t pos, const DictOpt *opt,
                                      char *serial, size_t serialSize, MVBool convertToDisplayFormat,
                                      MirvakDbRecMetadata *meta);
MVStatus GetZidianEntryForDictSearch(Wenjian *w, MirvakDbRecFile *f, int64_t pos, const DictOpt *opt,
                                     char *serial, size_t serialSize, MVBool convertToDisplayFormat,
                                     MirvakDbRecMetadata *meta);
const char *GetZidianOrderString(void);
void SetZidianOrderString(const char *order);
ZiNum GetZinFromZiKey(const unsigned char *key);
size_t MakeZiKey(unsigned char *key, size_t keySize, ZiNum zin);
size_t MakeZOZEnglishKeyWithPrefix(const char *headword, size_t len, int homograph, unsigned char *key,
                                   size_t keySize);
size_t MakeCompressedZOZPinyinKey(const char *pinyin, int homograph, unsigned char *key, size_t keySize);
/* The character frequency table (zifreq.mirvakbin): two bytes for each
** character from ZIFREQ_FIRST to ZIFREQ_LAST. */
#define ZIFREQ_FIRST 0x4E00
#define ZIFREQ_LAST 0x9FA5
#define ZIFREQ_COUNT (ZIFREQ_LAST - ZIFREQ_FIRST + 1)
extern const char MostUsedHanziFilename[];        /* "mostused.mirvak" */
void ResetSerialNumberRandomizer(void);
void RedoDictionaryWindows(void);
void RefreshZidianCustomizationWindowGlobal(void);
MVStatus DragForZidianCustomization(MirvakEvent *e, Qiang *q, Vindo *v, MVXY x, MVXY y);
void OpenWindowToDescribeWowBand(Disco *d, MVRow row, const char *tag);
void GetIcuVersion(Wenjian *w);

/* ---- Lists and look-up ------------------------------------------------- */
void DoPinyin(void);
void DoBiHua(void);
void ListUnicode(void);
void DoCiPinyin(void);
void DoListEnglishAlphabetically(void);
void DoListNumbers(void);
void ListGradedWordLists(void);
void ListRecentVocabulary(void);
MVStatus GetRecentWord(int position, char *buf, size_t bufSize);
void InsertRecentWord(const char *word, int position);
MVBool IsRecentVocabularyWenjian(Wenjian *w);
void PrepareToCloseVocabularyWenjian(Wenjian *w);
void AppendCopyButton(Wenjian *w, const char *text, const char *indent, MVBool brief);
MVStatus CheckWhetherWenjianIsNFC(Wenjian *w, MVBool *isNFC);
MVStatus NormalizeWenjianToNFC(Wenjian *w);

/* The closing line of an empty list or look-up, and the mark after a
** character or English word without an entry. */
MVStatus WjAppendZeroEntriesForString(Wenjian *w);  /* appends "Zero entries" */
const char *ZiNotFoundString(void);                 /* " — not found" */
const char *EngNotFoundString(void);                /* " — not found" */

/* ---- Instant look-up --------------------------------------------------- */
void DrawInstantLookup(Disco *d);
void InstantLookupSetCurrentString(const char *text);
void InvalidateInstantLookupIfNecessary(void);

/* ---- Window usages ----------------------------------------------------- */
void UUInitialize(void); /* lets documents extend endless lists; registers the features (below) */
/* Registers every feature's usage tables and hooks: the dictionaries', and
** those of the features above them through the hook the application plugs
** in (UUSetFeatureHooks); registering again changes nothing. */
void UURegisterFeatures(void);
MVBool UnumIsList(UUsageNum u);
MVStatus UUAppend(Wenjian *w);
void UUCfgExport(void);
const char *UUCommandName(UUsageNum u);
void UUDoComDialogDef(UUsageNum u, const char *prompt, const char *defaultText);
ZiNum UUEntryCharacter(Wenjian *w); /* the character a character entry shows; 0 for any other window */
MVStatus UUFindAndEnlargeWindow(UUsageNum u);
MVBool UUGetExpandedTitle(Wenjian *w, char *buf, size_t bufSize);
Wenjian *UULookupVocab(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict);
Wenjian *UUNewWindowForParsedCommand(Disco *d, MVRow row, MirvakCommand *c);
Wenjian *UUNewWindowForUnparsedCommand(Disco *d, MVRow row, UUsageNum u, const char *param, MirvakEvent *e);
Wenjian *UUOpenGlossWindow(Disco *d, MVRow row, const char *tag);
Wenjian *UUOpenHelpWindow(MirvakCommand *c);
MVStatus UUProcessButton(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle);
MVStatus UUReconstruct(Wenjian *w);
Wenjian *UUReplaceWindow(Vindo *v, MirvakCommand *c);
void UUToplessEconomize(void);
MVStatus UUToplessMoveThither(Wenjian *w, int destination, double position, const char *newArg, int dragging);
MVStatus UUToplessMoveToString(Wenjian *w, const char *s);
void UUToplessSearchEconomize(Wenjian *w);
void UUToplessSearchMemorize(Wenjian *w, ToplessSearchRecord *r);
void UUToplessSearchRestore(Wenjian *w, ToplessSearchRecord *r);
MVStatus UUToplessUp(Wenjian *w, size_t *added);

#endif /* CH_DICT_H */
