/*
** ch_find.h: Find, Find Again, Replace, Replace All and Find Fix in the
** current document; the program's one search string and one replacement
** string; the regular-expression engine (PCRE 8) that the file and
** dictionary searches share, with its error report.
*/
#ifndef CH_FIND_H
#define CH_FIND_H

#include "mirvak.h"
#include "text/ch_above.h" /* ZiMapTable */

#include <pcre.h>

#define SEARCH_STRING_SIZE 1024   /* bytes of each buffer, terminator included */
#define REGEX_LINE_BUFSIZE 32768  /* bytes of a line handed to PCRE, terminator included */
#define SEARCH_PROGRESS_BYTES 1048576 /* documents larger than this are searched on the worker */

typedef int32_t MVSearchResult;
#define SEARCH_FOUND 0
#define SEARCH_CANCELED 1
#define SEARCH_REACHED_END 2

/* One search in one document, on the caller's stack. */
typedef struct FindInfo {
  Wenjian *w;
  WjPos start, end;        /* the match found; at first the selection */
  WjPos pos;               /* where scanning continues */
  WjPos origin;            /* where this search began, for the percentage */
  MVBool startedAtTop;
  MVBool wrappedAround;
  MVSearchResult searchResult;
  ProgressEventInfo *pei;  /* the job's record while a scan runs */
  WjPos wjSize;            /* the document's size when the search began */
  ul count;                /* replacements made */
  MVBool doProgress;       /* on the worker behind a progress dialog */
  WjPos stopAt;            /* after a wrap: no match may end past this; WJPOS_NONE: none */
  WjPos skipEmptyAt;       /* an empty match here is passed over; WJPOS_NONE: none */
} FindInfo;

/* ---- The strings ---------------------------------------------------------- */
char *SearchString(void);          /* the program's search string (1,024 bytes) */
char *ReplacementString(void);     /* the replacement string (1,024 bytes) */
/* Copies s (which may be the buffer itself); MV_ERROR when it has 1,024
** bytes or more. */
MVStatus SetSearchString(const char *s);
/* Whether s is searched as a regular expression: a "re=" prefix, or the
** regular-expression option. */
MVBool SearchStringIsRegex(const char *s);
/* The pattern of a regular-expression search string: s without "re=". */
const char *SearchRegexPattern(const char *s);

/* ---- Commands --------------------------------------------------------------- */
void SearchFind(Wenjian *w);          /* the find/replace dialog */
void FindDialogCallback(MVStatus status, const char *buf, void *userData);
/* Find Again from the end of the selection: MV_OK found, MV_NOT_OK not
** found, MV_ERR_CANCELED stopped, refused to wrap or a bad pattern. */
MVStatus SearchAgain(MirvakEvent *E, Wenjian *w);
void SearchReplace(Wenjian *w);
void SearchRepAll(Wenjian *w);
void SearchFindFix(Wenjian *w);
void SearchReplaceUndo(void);         /* an undo forgets the captured groups */
/* The representative of a text character in a variant-insensitive search:
** lower case for ASCII capitals, its table entry's form, an ASCII digit
** for a superscript one, else the character itself. */
ZiNum MapZi(ZiMapTable *table, ZiNum zin);

/* ---- Scanning ------------------------------------------------------------------ */
/* One search from fi->pos: SEARCH_FOUND with the match selected,
** SEARCH_REACHED_END, or SEARCH_CANCELED (stopped, empty string, bad
** pattern). On the worker when fi->doProgress is set. */
MVSearchResult FindLocally(FindInfo *fi);
void FindWorker(ProgressEventInfo *pei);
void ReplaceAllWorker(ProgressEventInfo *pei);
int32_t FindCalculatePercentage(ProgressEventInfo *pei);

/* ---- For other subsystems (each sets the program's search string) ------------- */
/* Every match of the pattern search from startPos on is replaced by replace
** ($1-$9 expanded), or with replace null gets a backslash before it. */
MVStatus WenjianRegexReplace(Wenjian *w, const char *search, const char *replace, WjPos startPos);
/* Whether search occurs in w (by the current options); the match is
** selected and the position left after it. */
MVBool WenjianHasString(Wenjian *w, const char *search);
/* Whether the first match of the pattern at or after startPos covers
** exactly startPos..endPos; w's selection and position are kept. */
MVBool WenjianRegexMatch(Wenjian *w, const char *match, WjPos startPos, WjPos endPos);

/* ---- Regular expressions -------------------------------------------------------- */
/* A compiled pattern with its study data. Match and recursion limits are
** always set, so a runaway pattern ends with PCRE_ERROR_MATCHLIMIT or
** PCRE_ERROR_RECURSIONLIMIT instead of running for ever. */
typedef struct MirRegex {
  pcre *re;
  pcre_extra *extra;      /* never null once compiled: carries the limits */
  pcre_jit_stack *jitStack; /* for the JIT, when PCRE has one */
} MirRegex;
/* Compiles pattern (UTF-8, caseless when asked). A failure is reported
** (the error window; the toggle line when byOption) and answers MV_NOT_OK;
** out of memory MV_ERR_MEM_FULL. */
MVStatus MirRegexCompile(MirRegex *rx, const char *pattern, MVBool caseless, MVBool byOption);
/* pcre_exec on subject[0..len) from startOffset, ovector of ovecSize ints. */
int MirRegexExec(MirRegex *rx, const char *subject, int len, int startOffset, int options, int *ovector,
                 int ovecSize);
void MirRegexFree(MirRegex *rx);
/* Reports a pcre_exec result other than a match or "no match". */
void MirRegexReportExecError(int rc, MVBool byOption);
const char *MirRegexErrorName(int rc);    /* "PCRE_ERROR_..." or "?" */
void OpenRegexErrorWindow(void);          /* the pending report, in a window of its own */
MVBool RegexErrorIsPending(void);
const char *MirRegexVersionString(void);  /* PCRE's version */

/* Appends len bytes of outside text (a file's, an entry's, a name) that
** never forms markup: "<", "{" and the triangle character are written as
** look-alikes, a newline and a broken sequence as U+FFFD. */
MVStatus SearchAppendInert(Wenjian *w, const char *s, size_t len);

/* The labels of the search options, and the line that toggles the
** regular-expression option ("search re") at the end of a document. */
const char *SearchInclusiveLabelString(void);
const char *SearchRegexLabelString(void);
void AppendSearchToggleSearchRegexButton(Wenjian *w);

/* Tests: whether the last Find or Replace All job ran on a worker thread. */
MVBool FindLastJobRanOnWorker(void);

#endif /* CH_FIND_H */
