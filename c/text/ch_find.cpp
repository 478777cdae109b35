/*
** ch_find.cpp: Find, Find Again, Replace, Replace All and Find Fix.
**
** One search string and one replacement string serve the whole program (the
** Find dialog edits both; Search Files and Search Dictionaries, ch_srch.cpp,
** share the first). A search string beginning "re=" is a regular expression
** whatever the option says. Plain search reads each character once and
** matches with a prefix table, so the text is never re-read whatever the
** pattern; regular expressions go to PCRE 8 one line at a time.
**
** A search is a FindInfo on the caller's stack. FindLocally runs FindWorker
** inline, or on the worker behind "Searching..." when the document is an
** endless list or larger than 1,048,576 bytes; the scans save their
** position before each yield check and re-seat the document after it,
** because the GUI thread may move its cursor while painting.
**
** Rules that keep a search moving:
** - An empty match never repeats at one place: FindInfo.skipEmptyAt names
**   the place just searched from (Find Again with an empty selection, the
**   end of the last empty replacement), and an empty match there is passed
**   over: the scan goes one character on.
** - After a wrap no match may end past FindInfo.stopAt: Find Again stops at
**   the initial selection's end, Replace All at its starting point (moved by
**   the replacements made before it), so it never replaces its own text.
** - A line longer than the regex buffer is searched in pieces cut at
**   character boundaries (the later pieces without "^").
** - Every pattern runs under match and recursion limits.
*/
#include "text/ch_find.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "text/ch_above.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_job.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_text.h"
#include "text/ch_undo.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"
#include "plat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

static char searchString[SEARCH_STRING_SIZE];
static char replaceString[SEARCH_STRING_SIZE];
static std::string subex[9];        /* groups 1-9 of the last regex match; empty: not stored */
static Wenjian *badRegexWenjian;    /* the pending error report, or none */
static MVBool lastJobOnWorker;
static std::thread::id guiThread;

/* The loop guard of empty replacements: where the last one was made and how
** many were made there in a row. */
static Twxt *emptyRepText;
static WjPos emptyRepPos = WJPOS_NONE;
static int emptyRepCount;

#define PLAIN_YIELD_CHARS 501
#define REGEX_YIELD_LINES 101
/* ... or after this many bytes, whichever comes first: a document of few,
** long lines is looked at as often as one of many short ones. */
#define REGEX_YIELD_BYTES 65536
#define TOPLESS_TRIM_CHECKS 2000
/* Matching effort allowed for one line (PCRE's match() calls) and nesting
** depth of its backtracking: generous for real patterns, small enough that
** a runaway pattern ends in well under a second. */
#define REGEX_MATCH_LIMIT 10000000UL
#define REGEX_RECURSION_LIMIT 5000UL

/* ---- The strings ------------------------------------------------------------------- */

char *SearchString(void) { return searchString; }
char *ReplacementString(void) { return replaceString; }

MVStatus
SetSearchString(const char *s)
{
  if (s == nullptr) return MV_ERR_PARAM;
  if (s == searchString) return MV_OK;
  size_t n = strlen(s);
  if (n >= SEARCH_STRING_SIZE) return MV_ERROR;
  memmove(searchString, s, n + 1);
  return MV_OK;
}

MVBool
SearchStringIsRegex(const char *s)
{
  return (s && strncmp(s, "re=", 3) == 0) || CfgOptionSearchRegex(MV_ASK);
}

const char *
SearchRegexPattern(const char *s)
{
  return s && strncmp(s, "re=", 3) == 0 ? s + 3 : s;
}

ZiNum
MapZi(ZiMapTable *map, ZiNum zin)
{
  if (zin >= 'A' && zin <= 'Z') return zin + ('a' - 'A');
  if (zin < 129) return zin;
  zin = FFXlatCompatible(zin);
  for (size_t i = 0; i < map->count; i++)
    if (map->fullZin[i] == zin || map->simpZin[i] == zin) return map->simpZin[i];
  ZiNum d = SuperscriptToDigit(zin);
  return d != ZI_NONE ? d : zin;
}

/* An undo or redo changed the text the groups were taken from (DoUndo). */
void
SearchReplaceUndo(void)
{
  for (std::string &g : subex) g.clear();
}


MVBool FindLastJobRanOnWorker(void) { return lastJobOnWorker; }

static void
NoteJobThread(void)
{
  lastJobOnWorker = std::this_thread::get_id() != guiThread;
}

/* ---- Regular expressions: compiling, running, reporting ------------------------- */

static const char *const pcreErrorNames[29] = {
    "PCRE_ERROR_NOMATCH",        "PCRE_ERROR_NULL",          "PCRE_ERROR_BADOPTION",
    "PCRE_ERROR_BADMAGIC",       "PCRE_ERROR_UNKNOWN_OPCODE", "PCRE_ERROR_NOMEMORY",
    "PCRE_ERROR_NOSUBSTRING",    "PCRE_ERROR_MATCHLIMIT",    "PCRE_ERROR_CALLOUT",
    "PCRE_ERROR_BADUTF8",        "PCRE_ERROR_BADUTF8_OFFSET", "PCRE_ERROR_PARTIAL",
    "PCRE_ERROR_BADPARTIAL",     "PCRE_ERROR_INTERNAL",      "PCRE_ERROR_BADCOUNT",
    "PCRE_ERROR_DFA_UITEM",      "PCRE_ERROR_DFA_UCOND",     "PCRE_ERROR_DFA_UMLIMIT",
    "PCRE_ERROR_DFA_WSSIZE",     "PCRE_ERROR_DFA_RECURSE",   "PCRE_ERROR_RECURSIONLIMIT",
    "PCRE_ERROR_NULLWSLIMIT",    "PCRE_ERROR_BADNEWLINE",    "PCRE_ERROR_BADOFFSET",
    "PCRE_ERROR_SHORTUTF8",      "PCRE_ERROR_RECURSELOOP",   "PCRE_ERROR_JIT_STACKLIMIT",
    "PCRE_ERROR_BADMODE",        "PCRE_ERROR_BADENDIANNESS"};

const char *
MirRegexErrorName(int rc)
{
  return rc <= -1 && rc >= -29 ? pcreErrorNames[-rc - 1] : "?";
}

MVBool RegexErrorIsPending(void) { return badRegexWenjian != nullptr; }

/* Writes a report of lines (at most one pending at a time) and notes the
** regex warning. byOption: the option, not a "re=" prefix, made the search
** a regular expression, so the report says how to turn it off. */
static void
ReportRegexProblem(const std::string *lines, int n, MVBool byOption, const char *pattern)
{
  if (badRegexWenjian != nullptr) return;
  Wenjian *w = WjTemp();
  if (w == nullptr) {
    SorryNoMemory(3616);
    return;
  }
  for (int i = 0; i < n; i++) {
    if (pattern && i == n - 1) { /* the pattern is outside text: it never forms markup */
      WjAppendStr(w, "Pattern: ");
      SearchAppendInert(w, pattern, strlen(pattern));
      WjAppendWithNewline(w, "");
    }
    WjAppendWithNewline(w, lines[i].c_str());
  }
  if (byOption) {
    WjAppendHorizontalRule(w);
    WjPrintF("N", w, "The \xE2\x80\x9C%s\xE2\x80\x9D checkbox was checked in the Find dialog.", SearchRegexLabelString());
    WjAppendWithNewline(w, "Uncheck it (in the dialog or below) for non-regex search.");
    AppendSearchToggleSearchRegexButton(w);
  }
  badRegexWenjian = w;
  SorryRegexWarning();
}

MVStatus
MirRegexCompile(MirRegex *rx, const char *pattern, MVBool caseless, MVBool byOption)
{
  memset(rx, 0, sizeof *rx);
  const char *err = nullptr;
  int code = 0, offset = 0;
  int options = PCRE_UTF8 | (caseless ? PCRE_CASELESS : 0);
  rx->re = pcre_compile2(pattern, options, &code, &err, &offset, nullptr);
  if (rx->re == nullptr) {
    char l2[300], l4[40];
    snprintf(l2, sizeof l2, "%s (ERR%d)", err ? err : "?", code);
    snprintf(l4, sizeof l4, "Offset: %d", offset);
    std::string lines[3] = {"Regular expression compilation error:", l2, l4};
    ReportRegexProblem(lines, 3, byOption, pattern);
    return MV_NOT_OK;
  }
  const char *studyErr = nullptr;
  rx->extra = pcre_study(rx->re, PCRE_STUDY_JIT_COMPILE | PCRE_STUDY_EXTRA_NEEDED, &studyErr);
  if (rx->extra == nullptr) {
    /* pcre_study answers null only when it failed: nothing to carry the limits */
    MirRegexFree(rx);
    SorryNoMemory(3616);
    return MV_ERR_MEM_FULL;
  }
  rx->extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
  rx->extra->match_limit = REGEX_MATCH_LIMIT;
  rx->extra->match_limit_recursion = REGEX_RECURSION_LIMIT;
  int jit = 0;
  if (pcre_fullinfo(rx->re, rx->extra, PCRE_INFO_JIT, &jit) == 0 && jit) {
    rx->jitStack = pcre_jit_stack_alloc(32 * 1024, 1024 * 1024);
    if (rx->jitStack) pcre_assign_jit_stack(rx->extra, nullptr, rx->jitStack);
  }
  return MV_OK;
}

int
MirRegexExec(MirRegex *rx, const char *subject, int len, int startOffset, int options, int *ovector, int ovecSize)
{
  return pcre_exec(rx->re, rx->extra, subject, len, startOffset, options, ovector, ovecSize);
}

void
MirRegexFree(MirRegex *rx)
{
  if (rx->extra) pcre_free_study(rx->extra);
  if (rx->jitStack) pcre_jit_stack_free(rx->jitStack);
  if (rx->re) pcre_free(rx->re);
  memset(rx, 0, sizeof *rx);
}

void
MirRegexReportExecError(int rc, MVBool byOption)
{
  char l2[80];
  snprintf(l2, sizeof l2, "%s (%d)", MirRegexErrorName(rc), rc);
  std::string lines[2] = {"Regular expression execution errror:", l2};
  ReportRegexProblem(lines, 2, byOption, nullptr);
}

void
OpenRegexErrorWindow(void)
{
  Wenjian *bad = badRegexWenjian;
  if (bad == nullptr) return;
  badRegexWenjian = nullptr;
  Wenjian *w = OpenUntitledFileWindow();
  if (w != nullptr) {
    WjCopyAll(w, bad);
    WjSetTitle(w, "Regular Expression Error");
    WjHasUnsavedChanges(w, MV_SET_FALSE);
    WjIsDiscardable(w, MV_SET_TRUE);
    WjGoToTop(w);
    WjAnnounceChange(w, WJ_CHANGED_ROWS);
  }
  WjFree(bad);
}

const char *MirRegexVersionString(void) { return pcre_version(); }

/* ---- Progress ---------------------------------------------------------------------- */

int32_t
FindCalculatePercentage(ProgressEventInfo *pei)
{
  FindInfo *fi = (FindInfo *)ProgressJobInfo(pei);
  if (UUIsTopless(fi->w)) return (int32_t)(ToplessScrollbarPosition(fi->w) * 100);
  WjPos done = fi->pos > fi->origin ? fi->pos - fi->origin : 0;
  WjPos all = fi->wjSize > fi->origin ? fi->wjSize - fi->origin : 0;
  return CalcPercentage((u32)done, (u32)all);
}

/* The endless-list side of a yield check: every 2,000th check remembers the
** list's view once, then trims the part already searched. */
typedef struct ToplessWatch {
  ToplessSearchRecord *record; /* the view, once remembered */
  long checks;
  MVBool topless;
} ToplessWatch;

static void
ToplessWatchStep(FindInfo *fi, ToplessWatch *tw)
{
  if (!tw->topless || ++tw->checks % TOPLESS_TRIM_CHECKS != 0) return;
  if (tw->record == nullptr) {
    tw->record = (ToplessSearchRecord *)MirvakAlloc(sizeof(ToplessSearchRecord));
    if (tw->record == nullptr) return;
    UUDispatcher()->searchMemorize(fi->w, tw->record);
  }
  UUDispatcher()->searchEconomize(fi->w);
}

static void
ToplessWatchEnd(FindInfo *fi, ToplessWatch *tw, MVBool found)
{
  if (tw->record == nullptr) return;
  if (!found) UUDispatcher()->searchRestore(fi->w, tw->record);
  MirvakFree(tw->record);
  tw->record = nullptr;
}

/* The yield check: saves the position, lets the GUI thread have its turn,
** re-seats the document. 1 when the job is to stop. */
static MVBool
FindShouldStop(FindInfo *fi, WjPos pos)
{
  fi->pos = pos;
  MVBool stop = GenericProgressShouldStop(fi->pei);
  WjSetPos(fi->w, fi->pos);
  return stop;
}

/* Before the scan reads on from pos: the yield check when due, with the
** endless list's trimming. SEARCH_CANCELED to stop, SEARCH_REACHED_END at
** the stop of a wrapped scan, else SEARCH_FOUND (go on). */
static MVSearchResult
ScanStep(FindInfo *fi, ToplessWatch *tw, WjPos pos, MVBool due)
{
  if (due) {
    if (FindShouldStop(fi, pos)) return SEARCH_CANCELED;
    ToplessWatchStep(fi, tw);
  }
  if (fi->stopAt != WJPOS_NONE && pos >= fi->stopAt) return SEARCH_REACHED_END;
  return SEARCH_FOUND;
}

/* ---- Plain search -------------------------------------------------------------------- */

/* For each prefix of the pattern, the length of its longest proper border
** (a prefix that is also a suffix): where a partial match falls back. */
static void
BuildFallbacks(const ZiNum *pat, int n, int *fail)
{
  fail[0] = 0;
  for (int i = 1, k = 0; i < n; i++) {
    while (k > 0 && pat[i] != pat[k]) k = fail[k - 1];
    if (pat[i] == pat[k]) k++;
    fail[i] = k;
  }
}

/* The prepared plain pattern of one search. */
typedef struct PlainPattern {
  ZiNum pat[SEARCH_STRING_SIZE];
  int fail[SEARCH_STRING_SIZE];
  int lens[SEARCH_STRING_SIZE]; /* byte lengths of the last n text characters, by count mod n */
  ZiMapTable map;
  MVBool fold;
  int n;
} PlainPattern;

/* Selects the match that ends at pos, after seen characters. */
static MVSearchResult
PlainFound(FindInfo *fi, PlainPattern *pp, unsigned long seen, WjPos pos)
{
  WjPos bytes = 0;
  for (int i = 1; i <= pp->n; i++) bytes += pp->lens[(seen - (unsigned long)i) % (unsigned long)pp->n];
  fi->start = pos - bytes;
  fi->end = fi->pos = pos;
  WjSetHighlightRange(fi->w, fi->start, fi->end);
  WjSetPos(fi->w, pos);
  return SEARCH_FOUND;
}

#define FAST_CHUNK 65536

/* The plain scan of a document that is not an endless list: the text is
** read a chunk at a time (each character still once), and while nothing is
** matched an exact search skips to the next byte that can begin a match
** (UTF-8 never has a character's first byte inside another character). */
static MVSearchResult
FindNormalFast(FindInfo *fi, PlainPattern *pp)
{
  static uc buf[FAST_CHUNK + 8];
  Twxt *t = WjText(fi->w);
  const ZiNum *pat = pp->pat;
  const int n = pp->n;
  char first[8];
  ZinToMBC(pat[0], first);
  /* Skipping while nothing is matched: an exact search to the first byte of
  ** the pattern's first character; an inclusive one whose first character is
  ** a letter to either case of it (folding brings only A-Z to a small letter:
  ** other characters fold to CJK representatives or digits); else none. */
  int skip = !pp->fold ? 1 : pat[0] >= 'a' && pat[0] <= 'z' ? 2 : 0;
  uc startsMatch[256] = {};
  if (skip == 2) startsMatch[pat[0]] = startsMatch[pat[0] - 32] = 1;
  WjPos bufAt = fi->pos; /* text position of buf[0] */
  WjPos have = 0, i = 0;
  MVBool atEnd = 0;
  int m = 0;
  unsigned long seen = 0, nextCheck = 0;
  for (;;) {
    if (seen >= nextCheck) {
      nextCheck = seen + PLAIN_YIELD_CHARS;
      if (FindShouldStop(fi, bufAt + i)) return SEARCH_CANCELED;
    }
    if (fi->stopAt != WJPOS_NONE && bufAt + i >= fi->stopAt) break;
    if (have - i < 4 && !atEnd) { /* refill, keeping a character cut at the chunk's end */
      WjPos keep = have - i;
      memmove(buf, buf + i, (size_t)keep);
      bufAt += i;
      i = 0;
      TwxtSetPos(t, bufAt + keep);
      WjPos got = TwxtRead(t, buf + keep, FAST_CHUNK - keep, FAST_CHUNK - keep + 1);
      atEnd = got < FAST_CHUNK - keep;
      have = keep + got;
      memset(buf + have, 0, 8);
    }
    if (i >= have) break;
    if (m == 0 && skip) {
      WjPos to;
      if (skip == 1) {
        const uc *p = (const uc *)memchr(buf + i, (uc)first[0], (size_t)(have - i));
        to = p ? (WjPos)(p - buf) : have;
      } else {
        for (to = i; to < have && !startsMatch[buf[to]]; to++) {
        }
      }
      if (to > i) { /* skipped: look at the refill and the yield again first */
        seen += (unsigned long)(to - i);
        i = to;
        continue;
      }
    }
    int len = 0;
    ZiNum z = ZiNumberLen((const char *)buf + i, &len);
    if (len <= 0) len = 1;
    i += len;
    if (pp->fold) z = MapZi(&pp->map, z);
    pp->lens[seen % (unsigned long)n] = len;
    seen++;
    while (m > 0 && z != pat[m]) m = pp->fail[m - 1];
    if (z == pat[m]) m++;
    if (m == n) return PlainFound(fi, pp, seen, bufAt + i);
  }
  fi->pos = bufAt + i;
  return SEARCH_REACHED_END;
}

static MVSearchResult
FindNormalLocally(FindInfo *fi)
{
  static PlainPattern pp;
  pp.fold = TextConversion()->makeSearchStringAndTable(searchString, pp.pat, &pp.map);
  int n = 0;
  while (n < SEARCH_STRING_SIZE - 1 && pp.pat[n] != 0) n++;
  if (n == 0) return SEARCH_CANCELED;
  pp.n = n;
  BuildFallbacks(pp.pat, n, pp.fail);
  const ZiNum *pat = pp.pat;
  const int *fail = pp.fail;
  int *lens = pp.lens;
  Wenjian *w = fi->w;
  if (!UUIsTopless(w)) return FindNormalFast(fi, &pp);
  ToplessWatch tw = {nullptr, 0, UUIsTopless(w)};
  if (tw.topless) UUDispatcher()->economize();
  WjPos pos = fi->pos;
  WjSetPos(w, pos);
  MVSearchResult result = SEARCH_REACHED_END;
  int m = 0;
  unsigned long seen = 0;
  for (;;) {
    MVSearchResult step = ScanStep(fi, &tw, pos, seen % PLAIN_YIELD_CHARS == 0);
    if (step != SEARCH_FOUND) {
      result = step;
      break;
    }
    int len = 0;
    ZiNum z = WjGetZinLen(w, &len);
    if (z == ZI_NONE || len == 0) break;
    pos += len;
    if (pp.fold) z = MapZi(&pp.map, z);
    lens[seen % n] = len;
    seen++;
    while (m > 0 && z != pat[m]) m = fail[m - 1];
    if (z == pat[m]) m++;
    if (m == n) {
      result = PlainFound(fi, &pp, seen, pos);
      break;
    }
  }
  if (result != SEARCH_FOUND) fi->pos = pos;
  ToplessWatchEnd(fi, &tw, result == SEARCH_FOUND);
  return result;
}

/* ---- Regular-expression search ------------------------------------------------------- */

/* Keeps groups 1..9 of a match in buf (ovector from pcre_exec's result rc). */
static void
KeepGroups(const char *buf, const int *ov, int rc)
{
  int n = rc - 1;
  if (rc == 0 || n > 9) n = 9;
  for (int g = 1; g <= n; g++) {
    int s = ov[2 * g], e = ov[2 * g + 1];
    if (s < 0 || e < 0) continue;
    size_t bs = LegalizeUTF8Position(buf, (size_t)s, -1), be = LegalizeUTF8Position(buf, (size_t)e, 1);
    if (be <= bs) continue;
    subex[g - 1].assign(buf + bs, be - bs);
  }
}

/* Where the regex scan gets its lines: an endless list line by line through
** the document (which grows it), any other document through a buffer of
** chunks read straight from its text. */
#define REGEX_CHUNK (4 * REGEX_LINE_BUFSIZE)
typedef struct RegexLines {
  Wenjian *w;
  MVBool chunked;
  char *buf;     /* REGEX_LINE_BUFSIZE bytes, or REGEX_CHUNK + 8 when chunked */
  WjPos bufAt;   /* text position of buf[0] (chunked) */
  WjPos have;    /* bytes in buf (chunked) */
  MVBool atEnd;  /* buf reaches the end of the text (chunked) */
} RegexLines;

/* The line at pos (at most 32,767 bytes, cut at a character boundary)
** without its newline: its bytes, its length, the bytes it takes in the
** text (newline included) and whether the text line goes on after it. */
static const char *
RegexNextLine(RegexLines *rl, WjPos pos, int *len, int *consumed, MVBool *goesOn)
{
  const int most = REGEX_LINE_BUFSIZE - 1;
  if (!rl->chunked) {
    WjSetPos(rl->w, pos);
    *consumed = WjReadChompLineAndMove(rl->w, rl->buf, REGEX_LINE_BUFSIZE);
    *len = (int)strlen(rl->buf);
    *goesOn = *consumed == *len && WjGetPos(rl->w) < WjNBytes(rl->w);
    return rl->buf;
  }
  if (pos < rl->bufAt || pos > rl->bufAt + rl->have || (rl->bufAt + rl->have - pos < most + 1 && !rl->atEnd)) {
    Twxt *t = WjText(rl->w);
    TwxtSetPos(t, pos);
    rl->bufAt = pos;
    rl->have = TwxtRead(t, rl->buf, REGEX_CHUNK, REGEX_CHUNK + 1);
    rl->atEnd = rl->have < REGEX_CHUNK;
    memset(rl->buf + rl->have, 0, 8);
  }
  const char *line = rl->buf + (pos - rl->bufAt);
  WjPos left = rl->bufAt + rl->have - pos;
  const char *nl = (const char *)memchr(line, '\n', (size_t)std::min<WjPos>(left, most));
  *goesOn = 0;
  if (nl != nullptr) {
    *len = (int)(nl - line);
    *consumed = *len + 1;
  } else if (left <= most) {
    *len = *consumed = (int)left;
  } else {
    *len = *consumed = (int)LegalizeUTF8Position(line, (size_t)most, -1);
    *goesOn = 1;
  }
  return line;
}

static MVSearchResult
FindRegexLocally(FindInfo *fi)
{
  const char *pattern = SearchRegexPattern(searchString);
  MVBool byOption = strncmp(searchString, "re=", 3) != 0;
  MirRegex rx;
  if (MirRegexCompile(&rx, pattern, CfgOptionSearchInclusive(MV_ASK), byOption) != MV_OK) return SEARCH_CANCELED;
  Wenjian *w = fi->w;
  RegexLines rl = {w, !UUIsTopless(w), nullptr, 0, 0, 0};
  rl.buf = (char *)MirvakAlloc(rl.chunked ? REGEX_CHUNK + 8 : REGEX_LINE_BUFSIZE);
  if (rl.buf == nullptr) {
    SorryNoMemory(3603);
    MirRegexFree(&rx);
    return SEARCH_CANCELED;
  }
  SearchReplaceUndo();
  ToplessWatch tw = {nullptr, 0, UUIsTopless(w)};
  if (tw.topless) UUDispatcher()->economize();
  WjPos pos = fi->pos;
  WjSetPos(w, pos);
  MVBool notbol = pos != 0 && !WjPosIsPrecededByNewline(w, pos);
  MVSearchResult result = SEARCH_REACHED_END;
  int ov[30];
  WjPos checkedAt = pos;
  for (unsigned long lines = 0;; lines++) {
    MVBool due = lines % REGEX_YIELD_LINES == 0 || pos - checkedAt >= REGEX_YIELD_BYTES;
    if (due) checkedAt = pos;
    MVSearchResult step = ScanStep(fi, &tw, pos, due);
    if (step != SEARCH_FOUND) {
      result = step;
      break;
    }
    int len = 0, consumed = 0;
    MVBool lineGoesOn = 0; /* cut by the buffer */
    const char *buf = RegexNextLine(&rl, pos, &len, &consumed, &lineGoesOn);
    if (consumed <= 0) {
      /* nothing left; an empty last line may still match ("^$") */
      if (pos < WjNBytes(w) || (pos > 0 && !WjPosIsPrecededByNewline(w, pos))) break;
    }
    int startOffset = 0, rc;
    for (;;) {
      rc = MirRegexExec(&rx, buf, len, startOffset, notbol ? PCRE_NOTBOL : 0, ov, 30);
      if (rc >= 0 && ov[0] == ov[1] && pos + ov[0] == fi->skipEmptyAt) {
        /* the empty match just searched from: one character on */
        if (ov[0] >= len) {
          rc = PCRE_ERROR_NOMATCH;
          break;
        }
        startOffset = (int)LegalizeUTF8Position(buf, (size_t)ov[0] + 1, 1);
        continue;
      }
      break;
    }
    if (rc >= 0) {
      WjPos s = pos + (WjPos)LegalizeUTF8Position(buf, (size_t)ov[0], -1);
      WjPos e = pos + (WjPos)LegalizeUTF8Position(buf, (size_t)ov[1], 1);
      if (fi->stopAt != WJPOS_NONE && e > fi->stopAt) break;
      fi->start = s;
      fi->end = fi->pos = e;
      WjSetHighlightRange(w, s, e);
      WjSetPos(w, e);
      KeepGroups(buf, ov, rc);
      result = SEARCH_FOUND;
      break;
    }
    if (rc != PCRE_ERROR_NOMATCH) {
      MirRegexReportExecError(rc, byOption);
      result = SEARCH_CANCELED;
      break;
    }
    if (consumed <= 0) break;
    pos += consumed;
    notbol = lineGoesOn;
  }
  if (result != SEARCH_FOUND) fi->pos = pos;
  ToplessWatchEnd(fi, &tw, result == SEARCH_FOUND);
  MirvakFree(rl.buf);
  MirRegexFree(&rx);
  return result;
}

/* ---- Running a search ------------------------------------------------------------------- */

void
FindWorker(ProgressEventInfo *pei)
{
  FindInfo *fi = (FindInfo *)ProgressJobInfo(pei);
  fi->pei = pei;
  NoteJobThread();
  fi->searchResult = SearchStringIsRegex(searchString) ? FindRegexLocally(fi) : FindNormalLocally(fi);
}

MVSearchResult
FindLocally(FindInfo *fi)
{
  if (searchString[0] == '\0') return fi->searchResult = SEARCH_CANCELED;
  guiThread = std::this_thread::get_id();
  fi->searchResult = SEARCH_CANCELED;
  ShellGenericProgressWrapper(fi, fi->doProgress, "Searching...", WjVindo(fi->w), FindWorker, FindCalculatePercentage,
                         nullptr, nullptr, nullptr);
  return fi->searchResult;
}

static MVBool
NeedsProgress(Wenjian *w)
{
  return UUIsTopless(w) || WjNBytes(w) > SEARCH_PROGRESS_BYTES;
}

static void
QuietBeep(void)
{
  if (!CfgOptionQuiet(MV_ASK)) plat_beep();
}

/* After a wrap: an endless list to its top, the document to its top. */
static void
WrapToTop(FindInfo *fi)
{
  fi->wrappedAround = 1;
  if (UUIsTopless(fi->w)) UUDispatcher()->moveThither(fi->w, TOPLESS_TOP, 0, nullptr, NOT_DRAGGING_THUMB);
  WjGoToTop(fi->w);
  fi->pos = fi->origin = 0;
}

static MVStatus
AskToWrap(Wenjian *w)
{
  MVAnswer answer = HookAsk(MV_QUESTION_OK_STOP, WjVindo(w), "Searching reached the end of the text. Do you",
                            "want to continue searching from the beginning?");
  return answer == MV_ANSWER_YES ? MV_OK : MV_NOT_OK;
}

static void
FindInfoInit(FindInfo *fi, Wenjian *w)
{
  memset(fi, 0, sizeof *fi);
  fi->w = w;
  WjGetHighlightRange(w, &fi->start, &fi->end);
  fi->wjSize = WjNBytes(w);
  fi->doProgress = NeedsProgress(w);
  fi->stopAt = fi->skipEmptyAt = WJPOS_NONE;
  fi->searchResult = SEARCH_CANCELED;
}

static void
ShowMatch(Wenjian *w, WjPos at)
{
  Vindo *v = WjVindo(w);
  if (v == nullptr) return;
  MVRow rows = VVCountRows(v);
  if (rows >= 1) LAGoAnyRow(w, at, rows);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
}

MVStatus
SearchAgain(MirvakEvent *, Wenjian *w)
{
  if (w == nullptr) return MV_ERR_PARAM;
  FindInfo fi;
  FindInfoInit(&fi, w);
  WjPos initialEnd = fi.end;
  fi.origin = fi.start;
  fi.pos = fi.end;
  fi.startedAtTop = fi.end == 0;
  if (fi.start == fi.end) fi.skipEmptyAt = fi.end;
  for (;;) {
    MVSearchResult r = FindLocally(&fi);
    if (r == SEARCH_CANCELED) return MV_ERR_CANCELED;
    if (r == SEARCH_FOUND) {
      ShowMatch(w, fi.start);
      return MV_OK;
    }
    if (fi.startedAtTop || fi.wrappedAround) {
      QuietBeep();
      return MV_NOT_OK;
    }
    if (AskToWrap(w) != MV_OK) return MV_ERR_CANCELED;
    WrapToTop(&fi);
    fi.stopAt = initialEnd;
  }
}

void
FindDialogCallback(MVStatus status, const char *buf, void *)
{
  if (status != MV_OK || buf == nullptr) return;
  if (SetSearchString(buf) != MV_OK || searchString[0] == '\0') return;
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  if (w) SearchAgain(nullptr, w);
}

void
SearchFind(Wenjian *w)
{
  RoverDialog r = {};
  r.findReplace = 1;
  r.v = w ? WjVindo(w) : nullptr;
  r.defaultValue = searchString;
  r.replaceBuf = replaceString;
  r.help = 2;
  r.callback = FindDialogCallback;
  HookAskLine(&r);
}

void
SearchFindFix(Wenjian *w)
{
  char saved[SEARCH_STRING_SIZE];
  memcpy(saved, searchString, sizeof saved);
  SetSearchString("Fix:");
  /* the mark is a literal, whatever the regular-expression option says */
  MVBool regex = CfgOptionSearchRegex(MV_ASK);
  if (regex) CfgOptionSearchRegex(MV_SET_FALSE);
  SearchAgain(nullptr, w);
  if (regex) CfgOptionSearchRegex(MV_SET_TRUE);
  memcpy(searchString, saved, sizeof saved);
}

/* ---- Replacing ------------------------------------------------------------------------- */

/* The replacement with $1-$9 expanded into out; 0 when it would pass 2,999
** bytes. */
static MVBool
ExpandReplacement(const char *rep, std::string *out)
{
  out->clear();
  for (const char *p = rep; *p; p++) {
    if (p[0] == '$' && p[1] >= '1' && p[1] <= '9') {
      *out += subex[p[1] - '1'];
      p++;
    } else {
      *out += *p;
    }
    if (out->size() > 2999) return 0;
  }
  return 1;
}

static MVBool
AnyGroupKept(void)
{
  for (const std::string &g : subex)
    if (!g.empty()) return 1;
  return 0;
}

/* Replaces the selection by rep (regex: with its groups expanded). MV_OK
** when replaced; the selection then is empty, after the new text. */
static MVStatus
LocalReplaceWith(Wenjian *w, const char *rep, MVBool regex, MVBool replaceAll)
{
  WjPos s, e;
  WjGetHighlightRange(w, &s, &e);
  std::string text = rep;
  if (regex) {
    if (s == e) {
      if (emptyRepText == WjText(w) && emptyRepPos == s) {
        if (++emptyRepCount >= 1000) {
          SorryGenericWarning("Breaking from suspected infinite loop");
          emptyRepCount = 0;
          return MV_NOT_OK;
        }
      } else {
        emptyRepText = WjText(w);
        emptyRepPos = s;
        emptyRepCount = 1;
      }
    } else {
      emptyRepCount = 0;
      emptyRepText = nullptr;
    }
    if (strchr(rep, '$') != nullptr) {
      if (!AnyGroupKept()) {
        /* recapture the groups: the pattern again at the selection's start */
        FindInfo fi;
        FindInfoInit(&fi, w);
        WjSetHighlightRange(w, s, s);
        fi.pos = fi.origin = s;
        fi.doProgress = 0;
        fi.stopAt = WJPOS_NONE;
        if (FindLocally(&fi) != SEARCH_FOUND || fi.start != s) WjSetHighlightRange(w, s, e);
        WjGetHighlightRange(w, &s, &e);
      }
      if (!ExpandReplacement(rep, &text)) {
        SorryGenericError("Regex: subex too big");
        text = rep;
      }
    }
    if (text.empty() && s == e) return MV_NOT_OK;
  }
  MVStatus st = ReplaceSelectedText(w, text.data(), (WjPos)text.size(), 0, replaceAll);
  if (st == MV_OK && regex && s == e) emptyRepPos = s + (WjPos)text.size();
  return st;
}

static MVStatus
LocalReplace(Wenjian *w, MVBool replaceAll)
{
  return LocalReplaceWith(w, replaceString, SearchStringIsRegex(searchString), replaceAll);
}

void
SearchReplace(Wenjian *w)
{
  if (w == nullptr || !CanEdit(w, "replace", 0)) return;
  WjPos s, e;
  WjGetHighlightRange(w, &s, &e);
  if (s == e && replaceString[0] == '\0') return;
  if (LocalReplace(w, 0) != MV_OK) return;
  LASizeAdjust(w);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
}

/* Replaces every match from fi->pos on until the end (or fi->stopAt). */
void
ReplaceAllWorker(ProgressEventInfo *pei)
{
  FindInfo *fi = (FindInfo *)ProgressJobInfo(pei);
  fi->pei = pei;
  NoteJobThread();
  MVBool regex = SearchStringIsRegex(searchString);
  for (;;) {
    FindWorker(pei);
    if (fi->searchResult != SEARCH_FOUND) break;
    WjPos oldLen = fi->end - fi->start;
    if (LocalReplace(fi->w, 1) != MV_OK) {
      fi->searchResult = SEARCH_CANCELED;
      break;
    }
    fi->count++;
    WjPos s, e;
    WjGetHighlightRange(fi->w, &s, &e);
    WjPos newLen = e - fi->start;
    if (fi->stopAt != WJPOS_NONE) fi->stopAt += newLen - oldLen;
    fi->wjSize += newLen - oldLen;
    fi->pos = e;
    /* after an empty match the next search moves one character on */
    fi->skipEmptyAt = regex && oldLen == 0 ? e : WJPOS_NONE;
  }
}

void
SearchRepAll(Wenjian *w)
{
  if (w == nullptr || !CanEdit(w, "replace", 0)) return;
  if (searchString[0] == '\0') return;
  FindInfo fi;
  FindInfoInit(&fi, w);
  WjPos selStart = fi.start, selEnd = fi.end;
  WjSetHighlightRange(w, selStart, selStart);
  fi.pos = fi.origin = selStart;
  fi.startedAtTop = selStart == 0;
  guiThread = std::this_thread::get_id();
  emptyRepCount = 0;
  emptyRepText = nullptr;
  for (;;) {
    fi.searchResult = SEARCH_CANCELED;
    ShellGenericProgressWrapper(&fi, fi.doProgress, "Replacing all...", WjVindo(w), ReplaceAllWorker,
                           FindCalculatePercentage, nullptr, nullptr, nullptr);
    if (fi.searchResult != SEARCH_REACHED_END || fi.startedAtTop || fi.wrappedAround) break;
    if (AskToWrap(w) != MV_OK) break;
    WrapToTop(&fi);
    fi.stopAt = selStart;
    fi.skipEmptyAt = WJPOS_NONE;
  }
  if (fi.count > 0) {
    UndoCannot(WjText(w));
    LAFlushTop(w);
    WjPos s, e;
    WjGetHighlightRange(w, &s, &e);
    ShowMatch(w, s);
    WjAnnounceChange(w, WJ_CHANGED_ROWS);
    char msg[64];
    snprintf(msg, sizeof msg, "%lu instance(s) replaced", (unsigned long)fi.count);
    HookAckV(WjVindo(w), msg, nullptr);
  } else {
    WjSetHighlightRange(w, selStart, selEnd);
    if (fi.searchResult == SEARCH_REACHED_END) QuietBeep();
  }
}

/* ---- For other subsystems ------------------------------------------------------------------ */

/* The pattern as a search string with the "re=" prefix; MV_ERROR when too long. */
static MVStatus
SetRegexSearchString(const char *pattern)
{
  std::string s = std::string("re=") + (pattern ? pattern : "");
  return SetSearchString(s.c_str());
}

MVStatus
WenjianRegexReplace(Wenjian *w, const char *search, const char *replace, WjPos startPos)
{
  if (w == nullptr || search == nullptr) return MV_ERR_PARAM;
  if (SetRegexSearchString(search) != MV_OK) return MV_ERROR;
  if (replace != nullptr) {
    if (strlen(replace) >= SEARCH_STRING_SIZE) return MV_ERROR;
    strcpy(replaceString, replace);
  }
  FindInfo fi;
  FindInfoInit(&fi, w);
  fi.doProgress = 0;
  fi.pos = fi.origin = startPos;
  for (;;) {
    if (FindLocally(&fi) != SEARCH_FOUND) break;
    WjPos oldLen = fi.end - fi.start, newEnd;
    if (replace != nullptr) {
      if (LocalReplaceWith(w, replaceString, 1, 1) != MV_OK) break;
      WjPos s;
      WjGetHighlightRange(w, &s, &newEnd);
    } else {
      WjSetPos(w, fi.start);
      if (WjInsertStr(w, "\\") != MV_OK) break;
      newEnd = fi.end + 1;
    }
    fi.pos = newEnd;
    fi.skipEmptyAt = oldLen == 0 ? newEnd : WJPOS_NONE;
  }
  return fi.searchResult == SEARCH_CANCELED ? MV_ERR_CANCELED : MV_OK;
}

MVBool
WenjianHasString(Wenjian *w, const char *search)
{
  if (w == nullptr || search == nullptr || SetSearchString(search) != MV_OK) return 0;
  FindInfo fi;
  FindInfoInit(&fi, w);
  fi.doProgress = 0;
  fi.pos = fi.origin = 0;
  fi.startedAtTop = 1;
  return FindLocally(&fi) == SEARCH_FOUND;
}

MVBool
WenjianRegexMatch(Wenjian *w, const char *match, WjPos startPos, WjPos endPos)
{
  if (w == nullptr || match == nullptr || SetRegexSearchString(match) != MV_OK) return 0;
  WjPos s, e, pos = WjGetPos(w);
  WjGetHighlightRange(w, &s, &e);
  FindInfo fi;
  FindInfoInit(&fi, w);
  fi.doProgress = 0;
  fi.pos = fi.origin = startPos;
  MVBool same = FindLocally(&fi) == SEARCH_FOUND && fi.start == startPos && fi.end == endPos;
  WjSetHighlightRange(w, s, e);
  WjSetPos(w, pos);
  return same;
}

/* ---- Text for the search windows --------------------------------------------------------- */

MVStatus
SearchAppendInert(Wenjian *w, const char *s, size_t len)
{
  std::string out;
  out.reserve(len + 16);
  size_t i = 0;
  while (i < len) {
    int n = 0;
    ZiNum z = ZiNumberLen(s + i, &n);
    if (n <= 0 || i + (size_t)n > len) {
      z = 0xFFFD;
      n = 1;
    }
    if (z == ZI_BAD || z == '\n' || z == '\r' || z == 0xEFFF) z = 0xFFFD;
    else if (z == '<') z = 0xFF1C;
    else if (z == '{') z = 0xFF5B;
    char mbc[8];
    int m = ZinToMBC(z, mbc);
    if (m > 0) out.append(mbc, (size_t)m);
    i += (size_t)n;
  }
  return WjAppend(w, out.data(), (WjPos)out.size());
}

const char *
SearchInclusiveLabelString(void)
{
  return CfgOptionSearchRegex(MV_ASK) ? "Capital=small (XYZ=xyz)"
                                      : "Full=simple (\xE8\xA6\x8B=\xE8\xA7\x81), Capital=small (XYZ=xyz)";
}

const char *SearchRegexLabelString(void) { return "Regular expression"; }

void
AppendSearchToggleSearchRegexButton(Wenjian *w)
{
  if (w == nullptr) return;
  WjMakeSureEndsInNewline(w);
  WjPrintF("a", w, "<wow value='%s' cmd='%s %s'/> ", ChineseCheckbox(CfgOptionSearchRegex(MV_ASK)), "search", "re");
  WjAppendStr(w, SearchRegexLabelString());
  WjAppendStr(w, " (toggle the ");
  char help[MV_PATH_BUF];
  if (GetMirvakPath(help, sizeof help, HELPPATH) == MV_OK && strchr(help, '\'') == nullptr &&
      strchr(help, '<') == nullptr && strchr(help, '>') == nullptr)
    WjPrintF("a", w, "<a href='%s%s' gloss='%s'/>", "file://",
             (std::string(help) + "html/searching.html#Regular_Expressions").c_str(), "click for regex help");
  WjAppendStr(w, "Regular Expression Search feature ON/OFF)");
  WjMakeSureEndsInExactlyOneNewline(w);
}
