/*
** ch_dbsvc.h: services around the dictionaries' record files that the entry
** and list modules share: reading a record or its first line, the archive
** bit, saving and deleting a record with its metadata and free-space holes,
** the modification log, the changed-entry mark, the buttons under an entry's
** headword and the web search.
*/
#ifndef CH_DBSVC_H
#define CH_DBSVC_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_dbrec.h"
#include "base/ch_tree.h"
#include "dict/ch_dict.h"

/* The largest record length a save writes (attribute byte, time and body). */
#define DICT_MAX_RECORD_LENGTH 30000
/* The longest serial-number prefix, in bytes. */
#define DICT_SN_PREFIX_MAX 10
/* The size of a web-search address, terminator included. */
#define WEB_SEARCH_ADDRESS_SIZE 3000

/* The state of saving one entry (the fields these services use). */
typedef struct GenericSaveInfo {
  Wenjian *w;                   /* the entry's document */
  MirvakTree *tree;             /* the dictionary's index: its holes give the record's place */
  FILE *dbFile;                 /* the record file, open for update */
  MVStatus status;              /* the last read's status */
  ChooseDictCZY czy;
  MirvakDbRecMetadata metadata; /* written with the record */
  int dictBands;                /* the entry's band list (a BandDict) */
} GenericSaveInfo;

/* Appends the text of the record at fpos to the end of w (metadata filled
** when given); the read's status. */
MVStatus DictAppendFlatDbRec(Wenjian *w, FILE *file, MVFpos fpos, MirvakDbRecMetadata *metadata);
/* The first line of the record at fpos into buf, as DbRecordReadOneLine.
** Both readers report a record that will not read as damage of its file. */
MVStatus DictReadRecordLine(FILE *file, MVFpos fpos, char *buf, size_t bufSize);
/* The record at fpos of the dictionary at the usage's location (u may be
** null) read with its metadata into a new scratch document, which the caller
** frees; null when the file does not open or the read fails. */
Wenjian *DictReadRecordForUsage(ChooseDictCZY czy, UUsage *u, MVFpos fpos, MirvakDbRecMetadata *md);
/* The usage keeps key as its key (nothing until usages keep keys). */
void DictSetUsageKey(UUsage *u, const unsigned char *key, size_t keyLen);
/* The first line of a record of the dictionary into buf; MV_ERR_FNF when the
** record file does not open. */
MVStatus GetDbOneLine(ChooseDictCZY czy, MVFpos fpos, char *buf, size_t bufSize);
/* MV_OK when the record's archive bit is set, MV_NOT_OK when not or when it
** cannot be read, MV_ERR_FNF when the record file does not open. */
MVStatus UseCzyFposAskDbAttrArchiveBitIsSet(ChooseDictCZY czy, MVFpos fpos);

/* One list line of the record at fpos into wD, and the first line of what
** such a reader writes, into buf (terminated; the reader's status). */
typedef MVStatus (*DictLineFn)(Wenjian *wD, FILE *file, MVFpos fpos, u32 flags, const DictOpt *diop);
MVStatus DictReadFirstLineIntoBuffer(DictLineFn fn, FILE *file, MVFpos fpos, char *buf, size_t bufSize, u32 flags,
                                     const DictOpt *diop);

/* Copies at most dstSize - 1 bytes of src (srcLen bytes) into dst, cut on a
** whole character, terminated; the length copied. */
size_t UUCopyWhole(char *dst, size_t dstSize, const char *src, size_t srcLen);
/* The closing lines of a list: "Zero entries", or a rule and the count. */
void SummarizeList(Wenjian *w);

/* The dictionary of a usage, and the entry usage of a dictionary. */
ChooseDictCZY CzyFromUnum(UUsageNum u);
UUsageNum UnumFromCZY(ChooseDictCZY czy);

/* The first record's offset after a header of at most 30,000 bytes (the file
** stands there), else -1. */
MVFpos SkipDbHeader(FILE *file);
/* Writes the entry's document as a record: its position, -1 on failure
** (reported; the record file is unchanged then). */
MVFpos DictSaveDbRecordGSI(GenericSaveInfo *gsi);
/* Reads the old record into wold and, when gsi has no time yet, takes over
** its metadata. */
void GSIAppendOldEntryAndIfNeededMetadata(GenericSaveInfo *gsi, Wenjian *wold, MVFpos oldpos);
/* Frees a record's space as a hole. */
MVStatus DictDeleteRecord(FILE *file, MirvakTree *htree, MVFpos fpos);
void ReportEmptyRecordError(MirvakTree *tree);

/* The mark of a new or changed entry, at w's cursor. */
MVStatus WjInsertNewChangedEntryNotation(Wenjian *w);
/* Appends one line to "modification_log.mirvak" in the log folder. */
void AppendToModLog(const char *s);
/* The same on an open file, with today's date given ("YYYY-MM-DD"). */
MVStatus AppendToModLogFile(FILE *f, const char *today, const char *s);

/* The serial-number prefix dialog and its callback (status MV_OK when the
** dialog was accepted). */
void ChooseSerialNumberPrefix(void);
void SNDialogCallback(MVStatus status, const char *buf, void *userData);

/* The buttons under an entry's headword (nothing for a null w or text). */
void AppendAbbreviationsHelpButton(Wenjian *w, const char *ci, const char *indStr, MVBool beBrief);
void AppendWebSearchButton(Wenjian *w, const char *s, const char *indStr, MVBool beBrief);
/* Writes text into a button's attribute: name='...' or name="..."
** with the quote the text lacks, the text in square brackets when
** bracketed, after the command name unless cmdName is null. MV_NOT_OK (nothing written) when the text holds both quotes or,
** bracketed, a "]"; the command grammar has no escapes. MakeCmdAttribute
** writes the same into buf (MV_ERR_BUF_TOO_SMALL when it does not fit). */
MVStatus MakeCmdAttribute(char *buf, size_t bufSize, const char *name, const char *cmdName, const char *text,
                          MVBool bracketed, const char *after);
MVStatus AppendCmdAttribute(Wenjian *w, const char *name, const char *cmdName, const char *text,
                            MVBool bracketed, const char *after);

/* A "wow" button: cmd holds the command and the text in brackets (then
** after), then gloss and the label. 0 (nothing written) when the text cannot
** be quoted. */
MVBool AppendCmdButton(Wenjian *w, UUsageNum u, const char *text, const char *after, const char *gloss,
                       const char *label);

/* The address of a web search for text with engine 0..4 into buf (at least
** WEB_SEARCH_ADDRESS_SIZE bytes); MV_ERR_PARAM for an empty text, an unknown
** engine, a start Google Translate cannot take, or an address too long. */
MVStatus MakeWebSearchAddress(const char *text, int engine, char *buf, size_t bufSize);
/* The websearch command: text and engine number. */
MVStatus DoWebSearch(MirvakCommand *cmd);

#endif /* CH_DBSVC_H */
