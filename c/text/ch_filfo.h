/*
** ch_filfo.h: file formats and their detection, the text codecs that turn
** the bytes of a file or a byte string into code points and write documents
** back out, and the Chinese code tables (Big5, GB2312/GBK/GB18030) the
** codecs call.
**
** Three source files make the module: ch_filfo.cpp (formats, names, lists,
** detection and the reopen menu), ch_filfo_xlat.cpp (the codecs) and
** ch_filfo_cjk.cpp (the code tables and compatibility mapping).
*/
#ifndef CH_FILFO_H
#define CH_FILFO_H

#include <cstdio>

#include "base/ch_zicompat.h"
#include "mirvak.h"

/* ---- Formats ------------------------------------------------------------ */

typedef int32_t MirvakFileFormat;
enum {
  FF_UNKNOWN = 0,
  FF_UNI_BIG = 1,     /* UTF-16 big-endian */
  FF_UNI_LIT = 2,     /* UTF-16 little-endian */
  FF_UTF8 = 3,
  FF_PICTURE = 4,
  FF_BIG5 = 5,        /* Big5 with its extensions ("Big5+") */
  FF_GB = 6,          /* GB2312, GBK and GB18030 */
  FF_HZ = 7,          /* the 7-bit form of GB2312 */
  FF_ASCII = 8,
  FF_SPLASH = 9,      /* classic character flashcard file */
  FF_LATIN1 = 10,     /* bytes 0x80-0x9F read as Windows-1252 */
  FF_MACROMAN = 11,
  FF_FLASH = 12,      /* flexible flashcard file, UTF-8 */
  FF_MV_DATA = 13,    /* the system's own data files */
  FF_BITMAP = 14,
  FF_SOUND_WAV = 15,
  FF_UNSUPPORTED_MIN = 69,
  FF_APP = 70, FF_BZ2, FF_BZIP2, FF_COM, FF_CPT, FF_DMG, FF_EXE, FF_GZ, FF_GZIP, FF_PDF,
  FF_RAR, FF_SIT, FF_SITX, FF_TAR, FF_ZIP, FF_DJVU, FF_XLS, FF_XLSX, FF_DOC, FF_DOCX,
  FF_PPT, FF_PPTX, FF_ONE, FF_ODT, FF_ODS, FF_ODP, /* FF_ODP is 95 */
  FF_UNSUPPORTED_MAX = 99
};

/* The situation a format's name is wanted for. */
typedef int32_t FilfoContext;
enum { FF_CONTEXT_MINIMAL = 0, FF_CONTEXT_SAVE_AS = 1, FF_CONTEXT_OPEN_AS = 2, FF_CONTEXT_MAXIMAL = 3 };

MVBool FFormatIsUnicode(MirvakFileFormat ff);     /* 1, 2, 3 */
MVBool FFormatIsText(MirvakFileFormat ff);        /* what Search Files reads as text */
MVBool FFormatIsUnsupported(MirvakFileFormat ff); /* 69..99 */
const char *FFDescriptionString(MirvakFileFormat ff, FilfoContext context);
const char *FFShortName(MirvakFileFormat ff);     /* "utf8", "big5" ...; null when none */

/* Format lists, each ended by FF_UNKNOWN. */
const MirvakFileFormat *FFListForClipboard(void);
const MirvakFileFormat *FFListForImport(void);
const MirvakFileFormat *FFListForExport(void);
const MirvakFileFormat *FFListForSearchDefault(void);

/* ---- Detection ---------------------------------------------------------- */

/* The format of an open file named fileName; resets the HZ state. Never
** fails: the worst answer is FF_UNKNOWN. */
MirvakFileFormat FFAnalyze(FILE *file, const char *fileName);
/* The format of a file that a usage shows as its own (a flashcard stack),
** else FF_UNKNOWN. */
MirvakFileFormat FFOwnedFormat(FILE *file, const char *fileName);
MirvakFileFormat FFormatFromSignature(FILE *file);        /* 0 when undecided */
MirvakFileFormat FFormatUnicodeFromSignature(FILE *file); /* 1, 2 or 3 from two bytes; rewound */
MirvakFileFormat FFormatFromFileName(const char *fileName, MVBool checkingNameConsistent);
MirvakFileFormat FormatFromAttrib(const char *lowerText);  /* an encoding label at its start */
MirvakFileFormat FFormatFromShortName(const char *name, size_t len);
/* text must begin "charset=" (any case); MV_OK with *ff set when its value
** names a format, MV_NOT_OK otherwise. */
MVStatus ReadFileFormatSpec(const char *text, MirvakFileFormat *ff);
MVBool FileNameHasMirvakExtension(const char *name);
MirvakFileFormat GetUnsupportedFileFormatFromExtension(const char *extWithDot);
MirvakFileFormat FFormatDefaultForSaving(void);
/* Whether name and *ff agree before saving; may ask the user, and may change
** *ff. MV_OK (consistent), MV_NOT_OK (keep as is) or MV_ERR_CANCELED. */
MVStatus ConfirmNameConsistentWithFormat(const char *name, MirvakFileFormat *ff, Vindo *v,
                                         MVBool *consistent);
/* Appends to w one link per import format with a sample of the file decoded
** in it; the current format is marked. */
MVStatus MakeFmtMenu(Wenjian *w, const char *fileName, FILE *file, MirvakFileFormat oldFormat);

/* Writes the document shown for a picture file: "Picture File NAME:", the
** character when the name begins with the hexadecimal code point of a CJK
** ideograph ("(2A6D6 is Unicode for X)", every digit), then the picture
** eight rows high. The name comes from outside: it never forms markup, and
** a name that cannot be quoted gets no picture. */
MVStatus FFWritePicturePage(Wenjian *w, const char *fileName);
/* Appends text from outside as one line that never forms markup. */
MVStatus FFWriteInertLine(Wenjian *w, const char *text);

/* ---- Choosers and the newline style ------------------------------------- */

void ChooseNewlineFormat(void);
/* The newline style of saving as its letter: 'm' CR, 'x' LF, 'w' CR LF,
** '8' U+2028, '9' U+2029. */
char GetMirvakNewlineFormat(void);
const char *GetMirvakNewlineFormatName(void);        /* one-letter string */
void SetMirvakNewlineFormatName(const char *name);   /* ignores anything but one known letter */
/* Connects the newline style (optNewlines) with the options store; once, at
** start-up. */
void FFRegisterOptions(void);

/* ---- Codecs --------------------------------------------------------------- */

/* Violations of one read or write. Callers zero it; FFWrite zeroes it itself. */
typedef struct FFBooBoo {
  u32 count;   /* violations seen */
  WjPos pos;   /* writing: document position of the first unsavable character */
  ZiNum first; /* writing: the first unsavable character */
} FFBooBoo;

typedef int32_t FFReadStatus;
enum { FFREAD_OK = 0, FFREAD_DONE = 1, FFREAD_CANCEL = 2, FFREAD_ERROR = 3 };

#define FF_EOF (-1)     /* end of input */
#define FF_ILLEGAL (-2) /* an illegal or unmappable sequence */

/* The next code point of the file, FF_EOF at its end; an illegal sequence
** reads as U+FFFD (AllowIllegal: FF_ILLEGAL). CR and CR LF read as one
** U+000A, U+2028 and U+2029 as U+000A, U+0000 as illegal. */
int32_t FFGetXlatToUnicode(FILE *file, MirvakFileFormat ff);
int32_t FFGetXlatToUnicodeAllowIllegal(FILE *file, MirvakFileFormat ff);
/* The next line as terminated UTF-8 without its newline (cut at size - 5
** bytes); null at the end of the file when nothing was read. */
char *FFGetLine(char *buf, size_t size, FILE *file, MirvakFileFormat ff);
/* The next line with its newline; its byte length, 0 at the end. */
size_t FFGetLineN(char *buf, size_t size, FILE *file, MirvakFileFormat ff);
/* Appends the file, decoded from its current position, to the end of w's
** text; stops early (FFREAD_OK) at stopFpos (0: none) or once bytesWanted
** UTF-8 bytes were appended. Violations are counted in booboo (may be null).
** Without initialize the read runs as a long job behind "Reading...". */
FFReadStatus FFRead(Wenjian *w, FILE *file, MirvakFileFormat ff, WjPos bytesWanted, MVFpos stopFpos,
                    FFBooBoo *booboo, MVBool initialize);
/* The code point at the start of the terminated byte string s and the bytes
** it took (*lenP >= 1 unless s is empty); "[U+XXXX]" reads as its scalar. */
int32_t FFGetRAMXlatToUnicode(const char *s, int *lenP, MirvakFileFormat ff);
/* Writes the whole of w in format ff; MV_ERR_PARAM for a format that cannot
** be written (or Big5/GB/HZ without their tables), MV_ERR_WRITE on a failed
** write. Characters ff cannot carry are written as "[U+XXXX]" and counted. */
MVStatus FFWrite(Wenjian *w, FILE *file, MirvakFileFormat ff, FFBooBoo *booboo);
/* FFWrite as the body, or a step of the body, of a long job: pei's Stop is
** looked at after each 64 KB of the document (MV_ERR_CANCELED, the output
** then cut short), and *done (may be null) follows the document bytes
** written. A null pei writes as FFWrite does. */
MVStatus FFWriteJob(Wenjian *w, FILE *file, MirvakFileFormat ff, FFBooBoo *booboo, ProgressEventInfo *pei,
                    WjPos *done);
/* Counts into booboo (zeroed first) the characters of w that format ff
** cannot carry, writing nothing: the count FFWrite would make. MV_OK, or
** FFWrite's failure for a format it cannot write. */
MVStatus FFCountUnsavable(Wenjian *w, MirvakFileFormat ff, FFBooBoo *booboo);
/* The character's bytes in UTF-8, Big5 or GB (else its "[U+XXXX]" text)
** into buf (room for 13 bytes); their count. */
int FFZinToMBC(ZiNum zin, char *buf, MirvakFileFormat ff);
int FFMBCLength(ZiNum zin, MirvakFileFormat ff);
/* The length of zin's "[U+XXXX]" text, written terminated into buf when
** given (13 bytes). */
int ZinToASCII(ZiNum zin, char *buf);
/* The two lines that tell the user about the characters a write could not
** carry: "1 character could not be saved as Big5+." and "First unsavable
** character is X [U+XXXX]." */
void FFBooBooMessage(const FFBooBoo *booboo, MirvakFileFormat ff, char *line1, size_t size1, char *line2,
                     size_t size2);
/* Resets the HZ reading and writing state ("~{" not yet seen). */
void FFResetHZ(void);
/* The HZ reading state (between "~{" and "~}"), and setting it back: a
** reader that returns to a position it passed reads on in the state it had
** there. */
MVBool FFHZState(void);
void FFSetHZState(MVBool inHZ);

/* ---- Chinese code tables --------------------------------------------------- */

/* The sizes of the two table files: Big5 is 126 lead bytes (0x81-0xFE) of
** 191 trail bytes (0x40-0xFE); GB is 81 GB2312 rows of 94 entries, then 288
** entries of the GBK symbol rows A8, A9 and FE (trails 0x40-0xA0 but 0x7F). */
#define B5_TABLE_ENTRIES (126 * 191)
#define GB_TABLE_ENTRIES (81 * 94 + 288)
#define B5_TABLE_BYTES (B5_TABLE_ENTRIES * 2) /* 48,132 */
#define GB_TABLE_BYTES (GB_TABLE_ENTRIES * 2) /* 15,804 */

/* The Big5 and GB entries in file order, for the table writer and checker:
** the index of the entry for a byte pair, -1 for a pair outside the file. */
int FFBig5TableIndex(int lead, int trail);
int FFGBTableIndex(int lead, int trail);


/* Loads "b5puni.mirvakbin" and "gbkuni.mirvakbin" (else their ".dat" forms)
** from the database folder and builds the reverse tables and the GBK
** extension; a missing or short table is reported and leaves Big5 and GB
** unavailable. May run again: replaces everything. */
void FFInitialize(void);
/* The same from the given folder (the code table tool and tests). */
void FFInitializeFromFolder(const char *folder);
/* Frees every table (the decoders then give FF_ILLEGAL). */
void FFFinish(void);
MVBool FFBig5Available(void);
MVBool FFGBAvailable(void);
int32_t Big5ToUnicode(int lead, int trail); /* code point or FF_ILLEGAL */
int32_t GBToUnicode(int lead, int trail);
int32_t GB4ToUni(const uc *four);
MVBool UniToB5TwoBytes(ZiNum zin, uc *two);
MVBool UniToGBTwoBytes(ZiNum zin, uc *two);
MVBool UniToB5TwoBytesNoExtension(ZiNum zin, uc *two);
MVBool UniToGBTwoBytesNoExtension(ZiNum zin, uc *two);
/* MV_OK, MV_ERR_PARAM (no four-byte code) or MV_ERR_MEM_FULL. */
MVStatus UniToGB4(ZiNum zin, uc *four);
MVBool IsOriginalBig5(const uc *two);
MVBool IsOriginalGB(const uc *two);
ZiNum FFXlatCompatibleKangxiRadical(ZiNum zin);
/* The index of value in the sorted array, count when absent. */
size_t Bsearch16(u16 value, const u16 *array, size_t count);

#endif /* CH_FILFO_H */
