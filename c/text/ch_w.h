/*
** ch_w.h: the document Wenjian, the system's text container and string
** builder: reading it by bytes, characters, variant pairs, lines and tags;
** writing into it; formatted output with WjPrintF.
*/
#ifndef CH_W_H
#define CH_W_H

#include <cstdarg>

#include "mirvak.h"
#include "base/ch_cont.h"
#include "text/ch_text.h"

#define WJ_TITLE_MAX 101      /* bytes of a title, without its terminator */
#define WJ_PRINTF_BUFSIZE 3000 /* WjPrintF writes at most this minus one bytes */
#define WJ_VARIANT_BASE 0xF0000u /* a variant v follows its character as U+F0000 + v */

struct Wenjian {
  Vindo *v;              /* the sub-window showing it, or none */
  UUsage *use;           /* the window usage that built it and can extend it, or none */
  Twxt *text;            /* the text buffer, owned */
  LineArray *LA;         /* the display-row cache, owned (none until line arrays are provided) */
  u32 linesAppended;     /* newlines written by the line-writing calls since the last wipe */
  MVXY targetX;          /* pixel x that vertical motion aims at; 0 after a wipe */
  char title[WJ_TITLE_MAX + 1]; /* terminated; never ends inside a character when set by WjSetTitle */
  MVBool changed;        /* unsaved changes */
  MVBool edit;           /* editing enabled */
  MVBool discardable;    /* changes never need saving */
  MVBool revealCodes;    /* markup shown as codes */
  MVBool stacksShown;    /* {bottom|top} drawn as stacks whatever the option (the program's own pages) */
  MVBool hangIndent;     /* wrapped rows are indented */
  MVBool titleChanged;   /* the title was set since the flag was cleared */
  MVStructReady ready;
};

/* ---- Services of other modules, plugged in by them ------------------------ */

/* Called for every document about to be freed, while it is still whole, so
** that whatever points at it (undo, bookmarks, the stroking box) lets go. */
typedef void (*WjFreeingFn)(Wenjian *w);
/* Registers a routine (at most 16; a second registration of the same one is
** ignored); MV_NOT_OK when the table is full. */
MVStatus WjFreeingHookRegister(WjFreeingFn fn);
/* Window usages extend endless lists: append asks for one more chunk
** (MV_OK when something was appended), isTopless whether the list has no
** fixed top. Both are needed once a document has a usage: the application
** plugs them in, and start-up stops while one is null. */
typedef MVStatus (*WjUsageAppendFn)(Wenjian *w);
typedef MVBool (*WjUsageIsToplessFn)(Wenjian *w);
void WjSetUsageCalls(WjUsageAppendFn append, WjUsageIsToplessFn isTopless);
/* A document announces its changes to whoever shows it: its rows (text,
** layout or selection to repaint), its title, its saved state (the
** unsaved-changes mark), the insertion point moved by a key. The shell watches them and repaints from them. A
** watcher is registered once (at most 8; the same one twice is kept once;
** MV_NOT_OK when the list is full). */
#define WJ_CHANGED_ROWS 1u
#define WJ_CHANGED_TITLE 2u
#define WJ_CHANGED_SAVED 4u
#define WJ_CHANGED_CARET 8u
typedef void (*WjChangeFn)(Wenjian *w, u32 changes);
MVStatus WjWatchChanges(WjChangeFn fn);
void WjAnnounceChange(Wenjian *w, u32 changes); /* changes: WJ_CHANGED_ bits */
/* "WjSetUsageCalls" while a usage call is null, "WjWatchChanges" while no
** one watches the documents' changes, else null. */
const char *WjFirstUnplugged(void);
/* Line arrays: made and freed with each document. Until they are set a
** document has none. */
typedef LineArray *(*WjLineArrayNewFn)(void);
typedef void (*WjLineArrayFreeFn)(LineArray *la);
void WjSetLineArrayCalls(WjLineArrayNewFn make, WjLineArrayFreeFn release);

/* ---- Making and freeing ----------------------------------------------------- */

Wenjian *MakeWenjian(void);             /* null after a report (3300) */
Wenjian *WjNew(Vindo *v, UUsage *u);
Wenjian *WjTemp(void);                  /* scratch document; its maker frees it */
MVStatus WjWipe(Wenjian *w);            /* empties text and rows; title, usage, window, flags stay */
void WjFree(Wenjian *w);
void WjFreeAndNullify(Wenjian **wp);

/* ---- Accessors -------------------------------------------------------------- */

Vindo *WjVindo(Wenjian *w);
void WjSetVindo(Wenjian *w, Vindo *v);
UUsage *WjUse(Wenjian *w);
void WjSetUse(Wenjian *w, UUsage *u);
LineArray *WjLineArray(Wenjian *w);
Twxt *WjText(Wenjian *w);
WjPos WjNBytes(Wenjian *w);
const char *WjTitle(Wenjian *w);
void WjSetTitle(Wenjian *w, const char *s);   /* at most 101 bytes, cut on a character boundary */
int WjSetTitlePrintF(Wenjian *w, const char *format, ...) __attribute__((format(printf, 2, 3)));
MVBool WjTitleIsChanged(Wenjian *w, MVBoolOp op);
MVBool WjEditingIsEnabled(Wenjian *w, MVBoolOp op);
MVBool WjHasUnsavedChanges(Wenjian *w, MVBoolOp op);
MVBool WjHasUnsavedChangesJustAsk(Wenjian *w, void *ignored);
MVBool WjAnyChangedSinceAutorecoverySave(MVBoolOp op);
MVBool WjNeedsToBeSaved(Wenjian *w);
MVBool WjIsDiscardable(Wenjian *w, MVBoolOp op);
MVBool WjHangIndent(Wenjian *w, MVBoolOp op);
MVBool WjCodesAreRevealed(Wenjian *w, MVBoolOp op);
MVBool WjShowsStacksAlways(Wenjian *w, MVBoolOp op); /* the document's own flag */
MVBool WjStacksAreShown(Wenjian *w);                 /* that flag or the stacks option */
MVXY WjTargetX(Wenjian *w);
void WjSetTargetX(Wenjian *w, MVXY x);

/* ---- Selection range and cursor ----------------------------------------------- */

WjPos WjGetHighlightLength(Wenjian *w);
WjPos WjGetHighlightRange(Wenjian *w, WjPos *p0, WjPos *p1);
void WjSetHighlightRange(Wenjian *w, WjPos start, WjPos end);
void WjSetHighlightRangeAndLegalizeUTF8(Wenjian *w, WjPos start, WjPos end);
void WjHighlightZero(Wenjian *w);
void WjHighlightEnd(Wenjian *w);
WjPos WjLegalizeUTF8Position(Wenjian *w, WjPos pos);
WjPos WjGetPos(Wenjian *w);
MVStatus WjSetPos(Wenjian *w, WjPos pos); /* grows an endless list to reach pos */
void WjGoToTop(Wenjian *w);
void WjGoToBottom(Wenjian *w);            /* grows a list that is not topless to its end first */
MVStatus WjUpLine(Wenjian *w);
MVStatus WjDownLine(Wenjian *w);

/* ---- Reading ------------------------------------------------------------------ */

int WjGetUTF8Byte(Wenjian *w);
/* One character forward (ZI_NONE at the end, after growing a document still
** being read in); *len (when given) gets its bytes. A character inside the
** text's read window is decoded inline, so a scan by character makes no
** call for most characters; WjGetZinOutOfWindow does the rest. */
ZiNum WjGetZinOutOfWindow(Wenjian *w, int *len);
static inline ZiNum
WjGetZinLen(Wenjian *w, int *len)
{
  ZiNum z;
  return TwxtZinFromWindow(w->text, &z, len) ? z : WjGetZinOutOfWindow(w, len);
}
static inline ZiNum
WjGetZin(Wenjian *w)
{
  return WjGetZinLen(w, nullptr);
}
ZiNum WjGetZinVar(Wenjian *w, ZiNum *zin, VarSel *var);
MVBool WjPosIsPrecededByZin(Wenjian *w, WjPos pos, ZiNum zin);
MVBool WjPosIsPrecededByNewline(Wenjian *w, WjPos pos);
MVBool WjEndsInZin(Wenjian *w, ZiNum zin);
MVBool WjEndsInNewline(Wenjian *w);
u32 WjCountZinInstances(Wenjian *w, ZiNum zin);
u32 WjLineCount(Wenjian *w);
u32 WjNZinVarSoFar(Wenjian *w);
u32 WjCountZinVarInstances(Wenjian *w, ZiNum zin, VarSel var);
u32 WjNLinesSoFar(Wenjian *w);
/* Lines: each stops at a newline, at the end of the text, or when the buffer
** is full; the buffer is terminated and never ends inside a character. */
int WjReadLine(Wenjian *w, char *buf, int bufSize);              /* newline kept; cursor unchanged */
int WjReadChompLine(Wenjian *w, char *buf, int bufSize);         /* newline dropped; cursor unchanged */
int WjReadLineAndMove(Wenjian *w, char *buf, int bufSize);       /* newline kept; cursor moves */
int WjReadChompLineAndMove(Wenjian *w, char *buf, int bufSize);  /* returns bytes consumed */
/* The line into es (grown as needed, at most 64,000 bytes) with its newline;
** its length. The cursor does not move. */
int WjReadLineExS(Wenjian *w, ExtenStr *es);
/* The same, reading at most most bytes of the line (never half a character):
** a display row is laid out from what it can hold, not from the rest of a
** line that may run on for megabytes. */
int WjReadLineExSUpTo(Wenjian *w, ExtenStr *es, u32 most);
/* The next whole tag from the cursor into buf; its length (0 when none),
** with the positions of its "<" and after its ">". */
int WjGetTag(Wenjian *w, char *buf, int bufSize, WjPos *start, WjPos *end);
/* These four grow a list to its end and search from the top: the first tag
** "a" whose name (else id) is part; the first tag named by spec's tag=
** whose attribute att= has exactly the value val= (each at most 31 bytes);
** the first line beginning with part; the first non-empty line whose
** leading number equals part's. The position found, or WJPOS_NONE. */
WjPos WjGoToAnchor(Wenjian *w, const char *part);
WjPos WjGoToTagAttVal(Wenjian *w, const char *spec);
WjPos WjGoToStrIndex(Wenjian *w, const char *part);
WjPos WjGoToStrInt(Wenjian *w, const char *part);
MVBool WjTextsAreSame(Wenjian *a, Wenjian *b);
MVStatus WjCheckTextSameWhenNFC(Wenjian *a, Wenjian *b, MVBool *sameContent);

/* ---- Writing (none of these marks the document changed) ------------------------ */

MVStatus WjInsert(Wenjian *w, const char *s, WjPos len);
MVStatus WjInsertStr(Wenjian *w, const char *s);
MVStatus WjInsertZin(Wenjian *w, ZiNum zin);
MVStatus WjInsertZinVar(Wenjian *w, ZiNum zin, VarSel var);
MVStatus WjAppend(Wenjian *w, const char *s, WjPos len);
MVStatus WjAppendStr(Wenjian *w, const char *s);
MVStatus WjAppendZin(Wenjian *w, ZiNum zin);
MVStatus WjAppendZinVar(Wenjian *w, ZiNum zin, VarSel var);
MVStatus WjAppendWithNewline(Wenjian *w, const char *s); /* s may be null: only the newline, at the cursor */
MVStatus WjInsertWithNewline(Wenjian *w, const char *s);
MVStatus WjInsertLine(Wenjian *w, const char *s, WjPos len); /* cursor returns before the new line */
MVStatus WjInsertSortedLine(Wenjian *w, const char *s);
MVStatus WjDelete(Wenjian *w, WjPos nbytes);
MVStatus WjDeleteLine(Wenjian *w);
MVStatus WjReplace(Wenjian *w, const char *s, WjPos oldlen, WjPos len);
MVStatus WjReplaceLine(Wenjian *w, const char *s, WjPos len);
/* Formats at most 2,999 bytes (a longer result is cut at a whole character)
** and writes them by mode: "I" a line inserted before the cursor, "R" the
** rest of the current line replaced, "a" appended, "i" inserted, "n"
** inserted with a newline, "N" appended with a newline. Returns the bytes
** formatted, 0 when nothing was written. */
int WjPrintF(const char *how, Wenjian *w, const char *format, ...) __attribute__((format(printf, 3, 4)));
int WjVPrintF(const char *how, Wenjian *w, const char *format, va_list ap);
MVStatus WjRemoveAdjacentNewlines(Wenjian *w);
MVStatus WjRemoveLeadingNewlines(Wenjian *w);
MVStatus WjChomp(Wenjian *w);
MVStatus WjMakeSureEndsInNewline(Wenjian *w);
MVStatus WjMakeSureEndsInExactlyOneNewline(Wenjian *w);
MVStatus WjAppendHorizontalRule(Wenjian *w);
MVStatus WjRemoveAllEmptyLines(Wenjian *w);
MVStatus WjCopyPortion(Wenjian *wTo, Wenjian *wFrom, WjPos nBytes);
MVStatus WjCopyAll(Wenjian *wTo, Wenjian *wFrom);
/* w's text becomes wTmp's text followed by its own (blocks linked, not
** copied) and wTmp is freed. On failure both are unchanged and the caller
** still owns wTmp. */
MVStatus WjConcatenate(Wenjian *wTmp, Wenjian *w);
MVBool WjZinVarExists(Wenjian *wTmp, ZiNum zin, VarSel var, MVBool autoViv);

#endif /* CH_W_H */
