/*
** ch_dbrec.h: records of the dictionary record files (".mirvakdb").
**
** A record is reached by its file offset (the item of its index keys) and
** holds a length, an attribute byte, an optional 5-byte UTC time and a body
** of UTF-8 text, stored plain or coded. The layout is described at the top
** of ch_dbrec.cpp.
*/
#ifndef CH_DBREC_H
#define CH_DBREC_H

#include <cstdio>

#include "mirvak.h"

/* The attribute byte of a record. */
typedef uc MirvakDbAttribute;
#define DBATTR_ARCHIVE 0x01u /* the archive bit; also changes the coding parameters */
#define DBATTR_CODED 0x02u   /* the body is coded, not plain */
#define DBATTR_TIMED 0x04u   /* a 5-byte UTC time follows the attribute byte */
#define DBATTR_DICT 0x08u    /* a flag of the dictionaries; also changes the coding parameters */
#define DBATTR_DICT2 0x10u   /* carried for the dictionaries */
#define DBATTR_VALID 0x40u   /* every readable record has it */

/* Largest record length (attribute byte, time and body) readers accept. */
#define DBREC_MAX_LENGTH 30000
/* Bound on the text of one record: every coded byte costs at least one bit. */
#define DBREC_MAX_TEXT ((size_t)DBREC_MAX_LENGTH * 8)
/* Where the first record of a file made by DbRecFileWriteHeader begins. */
#define DBREC_FIRST_RECORD 64
/* Offset of the identity stamp in a record file. */
#define DBREC_STAMP_OFFSET 16

typedef struct MirvakDbRecMetadata {
  MirvakDbAttribute dbAttr; /* DBATTR_* */
  uc timestamp[5];          /* packed UTC time; all 0 when the record has none */
} MirvakDbRecMetadata;

/* ---- Whole records ----------------------------------------------------- */

/* Reads the record at fpos and inserts its text at t's cursor; fills
** metadata when given. Seek: MV_ERR_SEEK; bad length or short file:
** MV_ERR_READ; no attribute byte: MV_ERR_EOF; not a valid record: MV_NOT_OK;
** damaged coded text: MV_ERR_BMP_UTF8; text buffer full: MV_ERR_DISK_FULL.
** The whole-record readers take the bytes from the file itself (a mapping,
** or pread), after writing out what the stream still holds, and leave the
** stream's position alone; only a stream without a descriptor (fmemopen)
** is read through stdio and moved. */
MVStatus DbRecordRead(Twxt *t, FILE *file, MVFpos fpos, MirvakDbRecMetadata *metadata);
/* The same into buf (at most bufSize - 1 bytes, always terminated); *textLen
** gets the bytes stored. MV_ERR_EOB when the text did not fit (what fits is
** kept, never half a character of a coded body). */
MVStatus DbRecordReadBuf(FILE *file, MVFpos fpos, char *buf, size_t bufSize, size_t *textLen,
                         MirvakDbRecMetadata *metadata);
/* The record's first line (up to the first line feed, at most bufSize - 1
** bytes) into buf, terminated; MV_OK also when the line was cut. */
MVStatus DbRecordReadOneLine(FILE *file, MVFpos fpos, char *buf, size_t bufSize);
/* Whether a read of a record that ended with st found the file damaged
** (cut short, or written over), rather than stopped by the caller's buffer,
** memory or a full disk. */
MVBool DbRecordReadIsDamage(MVStatus st);
/* Why the read of the record at fpos ended with st, in the words every
** reader of a record file shows, the program and the tools alike: for
** damage, "the file ends at byte N, before the entry its index names at
** byte M: it was cut short" (or "inside the entry", when the file ends
** within the record), else "the entry its index names at byte M is not a
** whole entry"; otherwise the status's own message. Into buf (terminated);
** the bytes written. */
size_t DbRecordReadFailureText(FILE *file, MVFpos fpos, MVStatus st, char *buf, size_t bufSize);
/* Tests only: fn is called with the file's descriptor after a whole-record
** read has sized the file and before it copies from the file's mapping,
** where another program may cut the file short; null: none. */
void DbRecSetMapCopyHookForTests(void (*fn)(int fd));

/* Writes a record of recordLength bytes (attribute byte, time and body)
** holding the text of t at fpos (0: the current position). MV_ERR_PARAM for a
** length outside 1..30,000 (6..30,000 with a time) or an attribute without
** DBATTR_VALID;
** MV_ERR_EOF when the text does not fit the body; MV_ERR_BMP_UTF8 for a coded
** text that is not UTF-8; nothing is written then. MV_ERR_SEEK, MV_ERR_WRITE. */
MVStatus DbRecordWrite(Twxt *t, FILE *file, MVFpos fpos, size_t recordLength,
                       MirvakDbRecMetadata *metadata);
/* The same for a text of textLen bytes (it ends early at a 0 byte). */
MVStatus DbRecordWriteBytes(const char *text, size_t textLen, FILE *file, MVFpos fpos,
                            size_t recordLength, const MirvakDbRecMetadata *metadata);

/* Codes a whole record (length field, attribute byte, time and body) into
** out without writing it, for writers that gather many records into one
** write; *outLen gets its size. recordLength 0: the length the text needs
** (MV_ERR_EOF when that is beyond DBREC_MAX_LENGTH).
** The checks and results of DbRecordWriteBytes; MV_ERR_EOB when outSize is
** too small (DBREC_MAX_LENGTH + 6 always suffices). */
MVStatus DbRecordEncode(const char *text, size_t textLen, size_t recordLength, const MirvakDbRecMetadata *metadata,
                        uc *out, size_t outSize, size_t *outLen);

/* Body bytes the coded form of t's text needs. */
WjPos TextLengthIfCompressed(Twxt *t);
/* The same for a text of textLen bytes (up to its first 0 byte). */
size_t TextLengthIfCompressedBytes(const char *text, size_t textLen);
/* The record length that holds the text with the given attribute: 1 for the
** attribute byte, 5 more with a time, and the plain or coded body. */
size_t DbRecordLengthFor(const char *text, size_t textLen, MirvakDbAttribute attr);

/* ---- Fields ------------------------------------------------------------ */

/* Reads a length field at the current position: positive for a record,
** negative for a hole; MV_ERR_READ when short. */
MVStatus ReadDbRecLength(FILE *file, i32 *len);
/* Writes a length field: an i16 for -32,767..32,767, else 0 and a u32.
** 0 is MV_ERR_PARAM. */
MVStatus WriteDbRecLength(FILE *file, i32 len);
/* Bytes a length field of len takes: 2 or 6. */
int DbRecLengthFieldSize(i32 len);

/* Reads the attribute byte and time. fpos -1: the file stands at the
** attribute byte (its length already read); else fpos is the record's offset
** and its length is read and checked first. *attrTsSize gets 1 or 6. */
MVStatus ReadDbRecMetadata(FILE *file, MVFpos fpos, MirvakDbRecMetadata *metadata, int *attrTsSize);
/* Reads past the attribute byte and time at the current position. */
MVStatus SkipDbRecMetadata(FILE *file);
/* Rewrites the attribute byte (and the time) of the record at fpos (0: here).
** Changes that would make the body unreadable are refused with MV_ERR_PARAM:
** adding or removing the time or the coded bit, and on a coded record
** changing whether 0x01 or 0x08 is set. */
MVStatus WriteDbRecMetadata(FILE *file, MVFpos fpos, const MirvakDbRecMetadata *metadata);
/* Whether the record at fpos has the archive bit. */
MVStatus UseDbFileFposAskDbAttrArchiveBitIsSet(FILE *dbFile, MVFpos fpos, MVBool *archiveBitIsSet);

/* Writes n bytes at the file's current position and leaves it after them.
** Every write of a record file goes through here: while a change of the
** file is under way (ch_dbjrnl.h), the bytes written over are saved first.
** MV_OK, MV_ERR_SEEK, MV_ERR_WRITE. */
MVStatus DbFileWrite(FILE *file, const void *buf, size_t n);

/* ---- The file header --------------------------------------------------- */

/* Writes the first DBREC_FIRST_RECORD bytes of a new record file: the header
** length word (60, so the first record is at 64), a signature and zeros where
** the identity stamp goes (DbIdWrite fills it). */
MVStatus DbRecFileWriteHeader(FILE *file);
/* The offset of the first record from the header length word. */
MVStatus DbRecFileFirstRecord(FILE *file, MVFpos *fpos);

#endif /* CH_DBREC_H */
