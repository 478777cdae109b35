/*
** mirvak.h: the types every Mirvak module shares.
**
** Status objects, booleans and flag operations, the ready mark of long-lived
** records, characters and pixel geometry, and forward declarations of the
** records that modules pass to one another by pointer. A module's own calls
** live in its own header (ch_<module>.h); this file holds only what nearly
** every module needs.
*/
#ifndef MIRVAK_H
#define MIRVAK_H

#include "mirvak_integer.h"

/* ---- Booleans and flag operations ------------------------------------ */

typedef int32_t MVBool; /* 0 false, anything else true; predicates return 0 or 1 */

/* The argument of every flag and option accessor: 0 sets false, 1 sets true,
** 3 toggles, 2 (or any other value) only asks. The accessor returns the value
** after the operation. */
typedef int32_t MVBoolOp;
#define MV_SET_FALSE 0
#define MV_SET_TRUE 1
#define MV_ASK 2
#define MV_TOGGLE 3

/* Stores, toggles or only reads *option as MVBoolOp says; returns the value
** as stored (not normalised to 0/1). */
MVBool GetSetOrToggle(MVBool *option, MVBoolOp yesNoAskToggle);

/* ---- Ready marks ----------------------------------------------------- */

/* The last field of long-lived records: MV_READY while the record is live,
** MV_FREED once its Free or Finish function has released it. */
typedef uint32_t MVStructReady;
/* The program's version text: written with the options and into the
** identity stamps of the databases it creates. */
#define MIRVAK_VERSION_TEXT "4.3.2"

#define MV_READY ((MVStructReady)0x22446688u)
#define MV_FREED ((MVStructReady)0xBAADBAADu)

/* ---- Status objects -------------------------------------------------- */

/* One of exactly 50 fixed status records, compared by identity (never by
** text). MV_OK is success. */
typedef struct MVStatusStruct {
  const char *name;    /* the identifier as text, "MV_ERR_READ" */
  const char *msg;     /* the message shown to people, "read error" */
  MVStructReady ready; /* MV_READY in every status object */
} MVStatusStruct;
typedef const MVStatusStruct *MVStatus;

#define MV_STATUS_LIST(X)                                        \
  X(MV_OK, "OK")                                                 \
  X(MV_NOT_OK, "not OK")                                         \
  X(MV_ERROR, "general error")                                   \
  X(MV_ERR_READ, "read error")                                   \
  X(MV_ERR_WRITE, "write error")                                 \
  X(MV_ERR_OPEN, "open error")                                   \
  X(MV_ERR_DISK_FULL, "disk full error")                         \
  X(MV_ERR_IO, "input/output error")                             \
  X(MV_ERR_EOF, "end-of-file error")                             \
  X(MV_ERR_MEM_FULL, "memory full error")                        \
  X(MV_ERR_FNF, "file-not-found error")                          \
  X(MV_ERR_FLCKD, "file is locked")                              \
  X(MV_ERR_PARAM, "parameter error")                             \
  X(MV_ERR_SEEK, "seek error")                                   \
  X(MV_ERR_CANCELED, "user-canceled")                            \
  X(MV_ERR_DBID, "bad dbid stamp")                               \
  X(MV_ERR_DBID_FIELD, "dbid field error")                       \
  X(MV_ERR_DB_MISMATCH, "db mismatch error")                     \
  X(MV_ERR_FPOS, "file-position error")                          \
  X(MV_ERR_TPOS, "Wenjian-position error")                       \
  X(MV_ERR_PRT_START_DOC, "printer start doc error")             \
  X(MV_ERR_PRT_START_PAGE, "printer start page error")           \
  X(MV_ERR_PRT_END_PAGE, "printer end page error")               \
  X(MV_ERR_PRT_ENUM, "printer enum print error")                 \
  X(MV_ERR_PRT_PDC, "printer pdc error")                         \
  X(MV_ERR_PRT_ENUM_ZERO, "no printer was found")                \
  X(MV_ERR_PRT_PAGE_NUM, "printer page number error")            \
  X(MV_ERR_PRT_DIMENSIONS, "cannot get printing dimensions")     \
  X(MV_ERR_EOB, "end-of-buffer  error")                          \
  X(MV_ERR_EOL, "end-of-line error")                             \
  X(MV_ERR_NOT_FOUND, "not-found error")                         \
  X(MV_ERR_BAND_DIGITS, "band digit error")                      \
  X(MV_ERR_BAND_NAME, "band name error")                         \
  X(MV_ERR_BAND_TYPE, "band type error")                         \
  X(MV_ERR_BAND_FORM, "band form error")                         \
  X(MV_ERR_BAND_LENGTH, "band length error")                     \
  X(MV_ERR_BAND_EMPTY, "band empty error")                       \
  X(MV_ERR_EMPTY_LINE, "empty line error")                       \
  X(MV_ERR_BMP_NOT_FOUND, "bitmap not found error")              \
  X(MV_ERR_BMP_HBF, "bitmap HBF error")                          \
  X(MV_ERR_BMP_BLANK, "bitmap blank error")                      \
  X(MV_ERR_BMP_XXX, "bitmap XXX error")                          \
  X(MV_ERR_NAME, "name error")                                   \
  X(MV_ERR_CREATE, "create error")                               \
  X(MV_ERR_BMP_UTF8, "bitmap utf8 error")                        \
  X(MV_ERR_DUPLICATE, "duplicate item not handled")              \
  X(MV_ERR_IMP_INC, "implementation incomplete")                 \
  X(MV_ERR_NO_BUFFERS, "all buffers are in use")                 \
  X(MV_ERR_BOGUS_STRUCT, "bogus structure")                      \
  X(MV_ERR_BUF_TOO_SMALL, "buffer too small")

#define MV_STATUS_DECLARE(id, text) extern const MVStatusStruct id##_struct;
MV_STATUS_LIST(MV_STATUS_DECLARE)
#undef MV_STATUS_DECLARE

#define MV_OK (&MV_OK_struct)
#define MV_NOT_OK (&MV_NOT_OK_struct)
#define MV_ERROR (&MV_ERROR_struct)
#define MV_ERR_READ (&MV_ERR_READ_struct)
#define MV_ERR_WRITE (&MV_ERR_WRITE_struct)
#define MV_ERR_OPEN (&MV_ERR_OPEN_struct)
#define MV_ERR_DISK_FULL (&MV_ERR_DISK_FULL_struct)
#define MV_ERR_IO (&MV_ERR_IO_struct)
#define MV_ERR_EOF (&MV_ERR_EOF_struct)
#define MV_ERR_MEM_FULL (&MV_ERR_MEM_FULL_struct)
#define MV_ERR_FNF (&MV_ERR_FNF_struct)
#define MV_ERR_FLCKD (&MV_ERR_FLCKD_struct)
#define MV_ERR_PARAM (&MV_ERR_PARAM_struct)
#define MV_ERR_SEEK (&MV_ERR_SEEK_struct)
#define MV_ERR_CANCELED (&MV_ERR_CANCELED_struct)
#define MV_ERR_DBID (&MV_ERR_DBID_struct)
#define MV_ERR_DBID_FIELD (&MV_ERR_DBID_FIELD_struct)
#define MV_ERR_DB_MISMATCH (&MV_ERR_DB_MISMATCH_struct)
#define MV_ERR_FPOS (&MV_ERR_FPOS_struct)
#define MV_ERR_TPOS (&MV_ERR_TPOS_struct)
#define MV_ERR_PRT_START_DOC (&MV_ERR_PRT_START_DOC_struct)
#define MV_ERR_PRT_START_PAGE (&MV_ERR_PRT_START_PAGE_struct)
#define MV_ERR_PRT_END_PAGE (&MV_ERR_PRT_END_PAGE_struct)
#define MV_ERR_PRT_ENUM (&MV_ERR_PRT_ENUM_struct)
#define MV_ERR_PRT_PDC (&MV_ERR_PRT_PDC_struct)
#define MV_ERR_PRT_ENUM_ZERO (&MV_ERR_PRT_ENUM_ZERO_struct)
#define MV_ERR_PRT_PAGE_NUM (&MV_ERR_PRT_PAGE_NUM_struct)
#define MV_ERR_PRT_DIMENSIONS (&MV_ERR_PRT_DIMENSIONS_struct)
#define MV_ERR_EOB (&MV_ERR_EOB_struct)
#define MV_ERR_EOL (&MV_ERR_EOL_struct)
#define MV_ERR_NOT_FOUND (&MV_ERR_NOT_FOUND_struct)
#define MV_ERR_BAND_DIGITS (&MV_ERR_BAND_DIGITS_struct)
#define MV_ERR_BAND_NAME (&MV_ERR_BAND_NAME_struct)
#define MV_ERR_BAND_TYPE (&MV_ERR_BAND_TYPE_struct)
#define MV_ERR_BAND_FORM (&MV_ERR_BAND_FORM_struct)
#define MV_ERR_BAND_LENGTH (&MV_ERR_BAND_LENGTH_struct)
#define MV_ERR_BAND_EMPTY (&MV_ERR_BAND_EMPTY_struct)
#define MV_ERR_EMPTY_LINE (&MV_ERR_EMPTY_LINE_struct)
#define MV_ERR_BMP_NOT_FOUND (&MV_ERR_BMP_NOT_FOUND_struct)
#define MV_ERR_BMP_HBF (&MV_ERR_BMP_HBF_struct)
#define MV_ERR_BMP_BLANK (&MV_ERR_BMP_BLANK_struct)
#define MV_ERR_BMP_XXX (&MV_ERR_BMP_XXX_struct)
#define MV_ERR_NAME (&MV_ERR_NAME_struct)
#define MV_ERR_CREATE (&MV_ERR_CREATE_struct)
#define MV_ERR_BMP_UTF8 (&MV_ERR_BMP_UTF8_struct)
#define MV_ERR_DUPLICATE (&MV_ERR_DUPLICATE_struct)
#define MV_ERR_IMP_INC (&MV_ERR_IMP_INC_struct)
#define MV_ERR_NO_BUFFERS (&MV_ERR_NO_BUFFERS_struct)
#define MV_ERR_BOGUS_STRUCT (&MV_ERR_BOGUS_STRUCT_struct)
#define MV_ERR_BUF_TOO_SMALL (&MV_ERR_BUF_TOO_SMALL_struct)

/* Number of status objects and the table of all of them, in the order above
** (tests walk it; nothing else should need it). */
#define MV_STATUS_COUNT 50
extern const MVStatus MVAllStatuses[MV_STATUS_COUNT];

/* The status's message, or "bogus status" (with an invalid-structure report
** left pending) for a null or damaged status. */
const char *MVStatusMessage(MVStatus status);

/* ---- Memory ---------------------------------------------------------- */

void *MirvakAlloc(size_t nBytes);              /* zero-filled, null when exhausted */
char *MirvakStrDup(const char *s);             /* copy, null when exhausted */
void *MirvakRealloc(void *mem, size_t nBytes); /* new part not cleared; null on failure */
MVStatus MirvakFree(void *mem);                /* always MV_OK */
void MirvakFreeIfNotNull(void *mem);
/* Makes exhaustion inside the standard containers (operator new) end the
** program through the fatal-error path instead of an exception escaping a
** callback. Safe to call more than once. */
void MirvakInstallNewHandler(void);

/* ---- Fatal error ----------------------------------------------------- */

/* Logs, shows the fatal-error dialog and ends the process with exit code -1
** (255). Never returns, not even when a fatal error is already being handled:
** the process then ends at once. */
[[noreturn]] void MirvakFatalErrorFileLine(const char *msg, const char *fname, long line);
#define MirvakFatalError(msg) MirvakFatalErrorFileLine((msg), __FILE__, __LINE__)

/* ---- Characters and geometry ----------------------------------------- */

typedef uint32_t ZiNum; /* one character as a Unicode code point */
#define ZI_BAD ((ZiNum)0xFFFFFFFEu)  /* a sequence that is not well-formed UTF-8 */
#define ZI_NONE ((ZiNum)0xFFFFFFFFu) /* no character */

typedef int32_t MVXY;  /* a pixel coordinate */
typedef int32_t MVXYi; /* a pixel coordinate, signed, in intermediate arithmetic */
typedef int32_t MVRow; /* a row of a main window's grid of equal-height rows */

typedef struct MVPoint {
  MVXY x, y; /* pixels */
} MVPoint;

typedef struct MVRect {
  MVXY x, y; /* top-left corner, pixels */
  MVXY w, h; /* width and height, pixels; empty when either is <= 0 */
} MVRect;

/* ---- Records passed between modules by pointer ----------------------- */

typedef struct Wenjian Wenjian;         /* a document */
typedef struct Twxt Twxt;               /* a document's text buffer */
typedef struct LineArray LineArray;     /* display rows of a document */
typedef struct Disco Disco;             /* a drawing context */
typedef struct Qiang Qiang;             /* a main window */
typedef struct Vindo Vindo;             /* a sub-window */
typedef struct UUsage UUsage;           /* a window usage */
typedef struct MirvakEvent MirvakEvent; /* one input event */
typedef struct MirvakCommand MirvakCommand;
typedef struct MVBitmap MVBitmap;
typedef struct Miaomiao Miaomiao;       /* a character description */
typedef struct ProgressEventInfo ProgressEventInfo;
typedef struct MVButton MVButton;

/* ---- In-memory bitmaps ------------------------------------------------ */

/* An in-memory raster: glyphs, stroke-drawn characters, button faces,
** pictures and handwriting all pass through it (calls in ch_bitmap.h).
** The depth is explicit: 1 bit per pixel (leftmost pixel in the most
** significant bit, a set bit is ink), 8 bits (coverage, 0 = nothing) or 32
** bits (0x00RRGGBB in a u32 in host order). Rows are rowBytes apart, top row
** first; every call keeps its reads and writes inside width x height. The
** record owns its pixels only when BitmapAllocatePixels made them. */
struct MVBitmap {
  uc *baseAddr;    /* pixel bytes, top row first; null when none */
  size_t rowBytes; /* bytes from one row to the next */
  MVXYi width;     /* pixels */
  MVXYi height;    /* pixels (rows) */
  i32 depth;       /* bits per pixel: 1, 8 or 32 */
};

typedef int32_t WjPos;      /* byte offset into a document's text, -1 for none */
#define WJPOS_NONE ((WjPos)-1)
typedef uint32_t MVKey;     /* a character or a command key */
typedef uint16_t MVMenuCommand;
typedef uint32_t VarSel;    /* variant number of a character description */
typedef uint32_t MirvakRGB; /* 0x00BBGGRR */
typedef MirvakRGB *Yanse;   /* [foreground, background] */

#endif /* MIRVAK_H */
