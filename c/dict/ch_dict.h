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
#include "dict/ch_pin.h" /* pinyin: syllables, runs, keys, the syllable window */
#include "dict/ch_py.h"

#include <cstddef>
#include <cstdio>

/* ---- Window usages and commands --------------------------------------- */

/* What a window shows and the number of a command (84 values). */
typedef int32_t UUsageNum;
#define UU_BLANK 0
#define UU_FILE 1
#define UU_ZI 2
#define UU_ZC 3
#define UU_BZ 4
#define UU_CI 5
#define UU_ENG 6
#define UU_SEARCH_FILES 7
#define UU_PY 8
#define UU_ZC_STARTING 9
#define UU_CIFREQ 10
#define UU_ZIFREQ 11
#define UU_ZINUM 12
#define UU_ENGABC 13
#define UU_BIHUA 14
#define UU_SPLASH 15
#define UU_STUDY 16
#define UU_PYZI 17
#define UU_PYCI 18
#define UU_BOPOMOFO 19
#define UU_IMPORT_FILE 20
#define UU_TXCI 21
#define UU_TYCI 22
#define UU_CISER 23
#define UU_PICDESC 24
#define UU_BUSHOUZI 25
#define UU_BUSHOU_NUM 26
#define UU_BUSHOU_STROKE 27
#define UU_SHOW_DIC 28
#define UU_ZILIST 29
#define UU_LISTNUM 30
#define UU_ZDL 31
#define UU_YINGHAN 32
#define UU_COMPAT 33
#define UU_FLASH_MFX 34
#define UU_FLASH_NEW 35
#define UU_SEARCH_DICTS 36
#define UU_ABBREV 37
#define UU_ABBREV_LIST 38
#define UU_DBASE_CHANGES 39
#define UU_BUSHOU_SEAL 40
#define UU_ENG_HOMOGRAPHS 41
#define UU_NO_OPERATION 42
#define UU_BZ_ZDL 43
#define UU_XDIC 44
#define UU_KANA 45
#define UU_COPY 46
#define UU_COPY_CLOSE 47
#define UU_MV_DATA 48
#define UU_ZC_ENDING 49
#define UU_ZC_PY 50
#define UU_TECH_INFO 51
#define UU_XFORMS 52
#define UU_TBAR 53
#define UU_UNIHANZIP 54
#define UU_CAVE 55
#define UU_RECAVE 56
#define UU_SN_PREFIX 57
#define UU_COLCOL 58
#define UU_IMPOPT 59
#define UU_TBARDEF 60
#define UU_XFALL 61
#define UU_XFNONE 62
#define UU_XFDEF 63
#define UU_CAISE 64
#define UU_BEEP 65
#define UU_HELP 66
#define UU_TEXT 67
#define UU_ADVOPT 68
#define UU_DICOPT 69
#define UU_TBAROPT 70
#define UU_XFOPT 71
#define UU_ZICU 72
#define UU_SIM 73
#define UU_STROKE 74
#define UU_SEARCH 75
#define UU_HELP_ADVOPT 76
#define UU_HELP_HTML 77
#define UU_SETFONT 78
#define UU_SETFONT_ZDL 79
#define UU_SETSOUND 80
#define UU_SETTSG 81
#define UU_WEBSEARCH 82
#define UU_DICCFG 83
#define UU_COUNT 84

#define MIRVAK_COMMAND_MAX_ARGS 12
#define MIRVAK_COMMAND_TEXT_MAX 3000 /* bytes of command text kept by a parse */

/* A parsed command. Parsed arguments point into the record's own text, so a
** later parse of another record cannot change them; arguments added with
** AddMirvakCommandArg are kept by reference, not copied. */
struct MirvakCommand {
  UUsageNum useNumber;
  int32_t argC;                                /* 0..12 */
  const char *argV[MIRVAK_COMMAND_MAX_ARGS];
  MirvakEvent *event;                          /* the triggering event, or null */
  char text[MIRVAK_COMMAND_TEXT_MAX + 1];      /* the parsed text, cut into arguments */
};

MirvakCommand *InitializeMirvakCommand(MirvakCommand *c, UUsageNum u);
void AddMirvakCommandArg(MirvakCommand *c, const char *arg); /* a 13th is ignored */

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

/* Endless-list destinations and scrollbar drag states. */
#define TOPLESS_TOP 3
#define TOPLESS_BOTTOM 4
#define TOPLESS_MOVE 5
#define NOT_DRAGGING_THUMB 0
#define DRAGGING_THUMB 1

typedef struct DictOpt DictOpt;                     /* the dictionary display flags */
typedef struct ToplessSearchRecord ToplessSearchRecord;
typedef struct MirvakDbRecFile MirvakDbRecFile;     /* an open record file */
typedef struct MirvakDbRecMetadata MirvakDbRecMetadata;
typedef uint16_t MVTreeKeyLen;                      /* key length in bytes, as ch_tree.h has it */

/* The status CiaAskIndex gives when the characters form an indexed word. */
extern const MVStatusStruct vocabStatusFound_struct;
#define vocabStatusFound (&vocabStatusFound_struct)

/* ---- Dictionaries and databases ---------------------------------------- */
void DictInitialize(void);
void InitializeXdic(void);
const char *CZYDatabaseName(int whichDict);
const char *CZYTreeName(int whichDict);
MirDbLocation *GetDictionaryFileLocationFromName(const char *name);
FILE *OpenFileFromDbLoc(const MirDbLocation *loc, const char *name, const char *mode);
MVBool FileNameHasMirvakDataExtension(const char *name);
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
extern const char MostUsedHanziFilename[];        /* "mostused.mirvak" */
ZiNum NthKXRadical(int n);                        /* Kangxi radical 1..214 */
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
MVBool IsFlashWindow(Wenjian *w);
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
MVBool InstantLookupIsInhibited(MVBoolOp op);
void InstantLookupSetCurrentString(const char *text);
void InvalidateInstantLookupIfNecessary(void);

/* ---- Window usages ----------------------------------------------------- */
void UUInitialize(void); /* lets documents extend endless lists */
MVBool UnumIsList(UUsageNum u);
MVStatus UUAppend(Wenjian *w);
const char *UUArg(UUsage *u, int n);
void UUCfgExport(void);
void UUChangeNum(Wenjian *w, UUsageNum u);
const char *UUCommandName(UUsageNum u);
MirDbLocation *UUDbLoc(Wenjian *w);
void UUDoComDialogDef(UUsageNum u, const char *prompt, const char *defaultText);
const char *UUFileName(Wenjian *w);
int64_t UUFilePos(UUsage *u);
MVStatus UUFindAndEnlargeWindow(UUsageNum u);
void UUFree(UUsage *u);
MVBool UUFull(UUsage *u, MVBoolOp op);
MVBool UUGetExpandedTitle(Wenjian *w, char *buf, size_t bufSize);
MVBool UUIsTopless(Wenjian *w);
unsigned char *UUKey(UUsage *u);
MVTreeKeyLen UUKeyLength(UUsage *u);
void UUSetKeyLength(UUsage *u, MVTreeKeyLen len);
void UUSetFilePos(UUsage *u, int64_t pos);
Wenjian *UULookupVocab(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict);
UUsage *UUNew(void);
Wenjian *UUNewWindowForParsedCommand(Disco *d, MVRow row, MirvakCommand *c);
Wenjian *UUNewWindowForUnparsedCommand(Disco *d, MVRow row, UUsageNum u, const char *param, MirvakEvent *e);
UUsageNum UUNumber(Wenjian *w);
Wenjian *UUOpenGlossWindow(Disco *d, MVRow row, const char *tag);
Wenjian *UUOpenHelpWindow(MirvakCommand *c);
MVBool UUPinyinIsExpected(MVBoolOp op);
MVStatus UUProcessButton(MirvakEvent *e, Wenjian *w, const char *command, MVRow row, MVBool triangle);
MVStatus UUReconstruct(Wenjian *w);
Wenjian *UUReplaceWindow(Vindo *v, MirvakCommand *c);
void UUSetDbLoc(UUsage *u, MirDbLocation *loc);
void UUSetThing(UUsage *u, void *thing);
void *UUThing(UUsage *u);
MVBool UUNewlyConstructed(UUsage *u, MVBoolOp op);
void UUToplessEconomize(void);
MVStatus UUToplessMoveThither(Wenjian *w, int destination, double position, const char *newArg, int dragging);
MVStatus UUToplessMoveToString(Wenjian *w, const char *s);
void UUToplessSearchEconomize(Wenjian *w);
void UUToplessSearchMemorize(Wenjian *w, ToplessSearchRecord *r);
void UUToplessSearchRestore(Wenjian *w, ToplessSearchRecord *r);
MVStatus UUToplessUp(Wenjian *w, size_t *added);
MirDbLocation *UUUDbLoc(UUsage *u);
Vindo *UUVAncestor(UUsage *u);
double ToplessScrollbarPosition(Wenjian *w);

#endif /* CH_DICT_H */
