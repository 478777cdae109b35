/*
** ch_srch.cpp: Search Files and Search Dictionaries.
**
** Each search is a window usage whose object is a TxtSrchInfo: the search
** text and its compiled form, the file list, counts, breadcrumbs and, for
** dictionaries, a DictSearch. The record stays on the window until the
** search is complete, so that a suspended search can be resumed from its
** buttons ("search rf", "search rd"); TxtSrchFree then detaches it.
**
** Search Files: the criteria page; "begin search" walks the folder tree on
** the worker into the file list (a folder's own files first, sorted, then
** its sub-folders; symbolic links to folders are not followed, names of
** any bytes are walked), then searches each file in the format
** FFAnalyze finds (the default format when it cannot tell), listing each
** occurrence with a button that opens the file and a line of context
** re-read from a breadcrumb 100-200 characters behind.
**
** Search Dictionaries: the word, character and English dictionaries in
** turn, their index walked in batches of 1,000 items before the entries are
** read; each entry containing the text is listed once. A suspension keeps
** the entry it interrupted (its key and item), which the resumed search
** reads first.
**
** Text from files, entries, file names and the search text itself is
** written into the results inert (SearchAppendInert): it never forms a tag,
** a stack or a hidden command.
**
** The jobs run on the worker (ch_prog) behind the search dialogs; the
** worker writes the results while it holds the job's lock.
*/
#include "dict/ch_srch.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_dict.h"
#include "draw/ch_big.h"
#include "draw/ch_south.h"
#include "shell/ch_dilog.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_prog.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_above.h"
#include "text/ch_file.h"
#include "text/ch_find.h"
#include "text/ch_la.h"
#include "text/ch_w.h"
#include "plat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

typedef int32_t SearchMode;
#define SEARCH_GET_FILE_LIST 0
#define SEARCH_SEARCH_FILES 1
#define SEARCH_SEARCH_DICTS 2

#define DICT_BATCH 1000
#define CONTEXT_BYTES 1018 /* the context re-read stops once more than this is in hand */
#define CRUMB_CHARS 100
#define SEARCH_CMD "search"

/* One batch entry: where the record is and the key it was found under. */
typedef struct BatchEntry {
  MirvakItem item;
  std::string key;
} BatchEntry;

typedef struct DictSearch {
  FILE *dbFile;               /* the open record file of the dictionary being searched */
  MirvakTree *tree;           /* its open index */
  Wenjian *dictWenjian;       /* one entry at a time */
  std::vector<BatchEntry> batch; /* up to 1,000 */
  char serial[21];            /* the current entry's serial number */
  DictOpt diop;
  MVBool convertToDisplayFormat; /* always set: word and English entries as displayed */
  const char *cyzString;      /* "cyz" */
  size_t cyzIndex;            /* the dictionary being searched */
  const char *dbFileName;     /* shown in the dialog */
  ZiNum zin;                  /* the character of the last character-dictionary key */
  unsigned char typeByte;     /* the kind of key being walked */
  /* Where a resumed search starts: the entry the suspension interrupted
  ** (its key is the usage's key), or the one after the last searched. */
  MirvakItem resumeItem;
  MVBool resumeAfter;
  MVBool haveResume;
} DictSearch;

struct TxtSrchInfo {
  ProgressEventInfo pei;      /* the job's record; pei.info is this record */
  Wenjian *fileListW;         /* "Files": one relative name per line */
  Wenjian *resultW;           /* the window's document */
  Vindo *vindo;
  UUsage *uusage;
  DictSearch *ds;             /* dictionary search state, or none */
  MirvakFileFormat defaultFF; /* for files whose format cannot be told */
  ZiMapTable map;             /* folding table of the plain search */
  ZiNum zinText[SEARCH_STRING_SIZE]; /* the folded pattern, zero-terminated */
  char text[SEARCH_STRING_SIZE];     /* the search text */
  std::string path;           /* root folder (ending "/") followed by the name pattern "*.*" */
  std::string fullPath;       /* the file being searched */
  std::string fname;          /* its name relative to the root, escaped as the file list holds it */
  ul nFiles, alreadyFiles, yesFiles, count;
  MVFpos crumbF, nextCrumbF;  /* file (or entry) positions of the breadcrumbs */
  MVBool crumbHZ, nextCrumbHZ; /* the HZ reading state there (between "~{" and "~}") */
  WjPos crumbW, nextCrumbW;   /* the same points as offsets in the UTF-8 text read */
  u16 crumbCount;             /* characters since the last breadcrumb */
  MVBool startedSearchFiles;
  MVBool searchInclusive;
  MVBool suspended;
  MVBool isRegex;
  MVBool regexByOption;       /* regex by the option, not a "re=" prefix */
  WjPos readPos;              /* UTF-8 bytes read so far in the file or entry */
  MirRegex re;                /* compiled pattern, or re.re null */
  char *regexStringBuf;       /* 32,768 bytes */
  SearchMode searchMode;
  ul progressPrevCount;
  std::string progressPrevName;
  int32_t progressPrevPct;
  MVCLOCK startTick;
  MVStructReady ready;
};

static MirvakFileFormat prevDefaultFF = FF_UTF8;
static MVBool threeMatchEnough = 1;
static std::string prevSearchPath;   /* the folder of the last Search Files window */
static std::string searchPath;       /* the folder chooser's last folder, with "*.*" */
static long suspendAtCheck;          /* tests */
static void (*progressWatch)(Wenjian *); /* tests */

void SearchSuspendAtCheckForTests(long n) { suspendAtCheck = n; }
void SearchWatchProgressForTests(void (*fn)(Wenjian *results)) { progressWatch = fn; }

void
SearchForgetFoldersForTests(void)
{
  prevSearchPath.clear();
  searchPath.clear();
}

/* ---- Inert text -------------------------------------------------------------------------- */

static void
AppendInertStr(Wenjian *w, const char *s)
{
  SearchAppendInert(w, s, strlen(s));
}

/* ---- The toggle line -------------------------------------------------------------------- */

/* Deletes the last n lines of w (a final newline ends the last line). */
static void
DeleteLastLines(Wenjian *w, int n)
{
  WjPos size = WjNBytes(w);
  WjSetPos(w, size);
  for (int i = 0; i < n && WjUpLine(w) == MV_OK; i++) {
  }
  WjPos at = WjGetPos(w);
  if (at < size) {
    WjSetPos(w, at);
    WjDelete(w, size - at);
  }
}

void
SearchToggleSearchRegex(Wenjian *w)
{
  if (w == nullptr) return;
  CfgOptionSearchRegex(MV_TOGGLE);
  DeleteLastLines(w, 1);
  AppendSearchToggleSearchRegexButton(w);
  InvalidateVindo(w);
}

/* ---- The record ---------------------------------------------------------------------------- */

static TxtSrchInfo *
InfoOf(Wenjian *w)
{
  UUsage *u = w ? WjUse(w) : nullptr;
  UUsageNum n = UUNumber(w);
  if (u == nullptr || (n != UU_SEARCH_FILES && n != UU_SEARCH_DICTS)) return nullptr;
  TxtSrchInfo *info = (TxtSrchInfo *)UUThing(u);
  if (info == nullptr) return nullptr;
  if (info->ready != MV_READY) {
    SorryInvalidStruct("TxtSrchInfo", __LINE__);
    return nullptr;
  }
  return info;
}

static void
FreeDictSearch(DictSearch *ds)
{
  if (ds == nullptr) return;
  if (ds->tree) MirvakTreeClose(ds->tree);
  if (ds->dbFile) fclose(ds->dbFile);
  WjFree(ds->dictWenjian);
  delete ds;
}

static void
FreeInfo(TxtSrchInfo *info)
{
  if (info == nullptr) return;
  if (info->re.re) MirRegexFree(&info->re);
  MirvakFreeIfNotNull(info->regexStringBuf);
  FreeDictSearch(info->ds);
  if (info->fileListW) WjFree(info->fileListW);
  info->ready = MV_FREED;
  delete info;
}

void
TxtSrchFree(UUsage *u)
{
  if (u == nullptr) return;
  TxtSrchInfo *info = (TxtSrchInfo *)UUThing(u);
  if (info == nullptr) return;
  UUSetThing(u, nullptr);
  FreeInfo(info);
}

void
SearchFree(void *thing)
{
  TxtSrchInfo *info = (TxtSrchInfo *)thing;
  if (info == nullptr || info->ready != MV_READY) return;
  FreeInfo(info);
}

/* The search windows keep their record (TxtSrchInfo). Registered when the
** program is loaded: a search window can be made before the usages are
** initialised, and its record must then still be freed as one. */
static const MVUsageOps searchOps = {.freeThing = SearchFree};
static const MVUsageRecord searchFilesUsage = {
    .num = UU_SEARCH_FILES, .name = "search", .command = "searchfiles", .build = DoUseSearchFiles, .ops = &searchOps};
static const MVUsageRecord searchDictsUsage = {
    .num = UU_SEARCH_DICTS, .name = "search", .command = "searchdicts", .build = DoUseSearchDicts, .ops = &searchOps};
[[maybe_unused]] static const bool searchUsagesRegistered =
    UURegisterUsageAtLoad(&searchFilesUsage) && UURegisterUsageAtLoad(&searchDictsUsage);

/* A new record for the window of w with the text: MV_OK, or a report. */
static TxtSrchInfo *
TxtSrchNew(Wenjian *w, const char *text)
{
  TxtSrchInfo *info = new (std::nothrow) TxtSrchInfo();
  if (info == nullptr) {
    SorryNoMemory(2510);
    return nullptr;
  }
  info->fileListW = WjTemp();
  if (info->fileListW == nullptr) {
    SorryNoMemory(2520);
    delete info;
    return nullptr;
  }
  WjSetTitle(info->fileListW, "Files");
  info->resultW = w;
  info->vindo = WjVindo(w);
  info->uusage = WjUse(w);
  info->defaultFF = prevDefaultFF;
  snprintf(info->text, sizeof info->text, "%s", text);
  info->text[LegalizeUTF8Position(info->text, strlen(info->text), -1)] = 0;
  info->ready = MV_READY;
  UUSetThing(info->uusage, info);
  return info;
}

/* The usage's search text: its arguments joined by spaces. */
static std::string
UsageText(UUsage *u)
{
  std::string s;
  for (int i = 1; UUArg(u, i) != nullptr; i++) {
    if (i > 1) s += ' ';
    s += UUArg(u, i);
  }
  return s;
}

/* ---- Progress and the yield check ----------------------------------------------------------- */

static void
UpdateSearchProgressInfo(ProgressEventInfo *pei)
{
  TxtSrchInfo *info = (TxtSrchInfo *)pei->info;
  const char *name = "";
  ul n = info->count;
  if (info->searchMode == SEARCH_GET_FILE_LIST) n = info->nFiles;
  else if (info->searchMode == SEARCH_SEARCH_FILES) name = info->fname.c_str();
  else if (info->ds && info->ds->dbFileName) name = info->ds->dbFileName;
  if (progressWatch) progressWatch(info->resultW);
  if (n == info->progressPrevCount && info->progressPrevName == name && pei->percentage == info->progressPrevPct)
    return;
  info->progressPrevCount = n;
  info->progressPrevName = name;
  info->progressPrevPct = pei->percentage;
  if (info->searchMode == SEARCH_GET_FILE_LIST) DialogSearchPrepUpdate(n);
  else DialogSearchUpdate(n, name);
}

/* 1 when the search is to stop: the user suspended it (the mark is set).
** Called after every character: an inline job with no test countdown
** answers at once. */
static MVBool SearchProgressShouldStopMore(TxtSrchInfo *info);

static inline MVBool
SearchProgressShouldStop(TxtSrchInfo *info)
{
  if (!info->pei.doProgress && suspendAtCheck == 0) return 0;
  return SearchProgressShouldStopMore(info);
}

static MVBool
SearchProgressShouldStopMore(TxtSrchInfo *info)
{
  ProgressEventInfo *pei = &info->pei;
  if (suspendAtCheck > 0 && info->searchMode != SEARCH_GET_FILE_LIST && --suspendAtCheck == 0) {
    info->suspended = 1;
    pei->finish.store(1);
    return 1;
  }
  if (!ProgressShouldBreak(pei)) return 0;
  WjPos entryPos = info->ds ? WjGetPos(info->ds->dictWenjian) : 0;
  MVBool stop = GenericProgressShouldStop(pei);
  if (info->ds) WjSetPos(info->ds->dictWenjian, entryPos);
  if (stop) {
    info->suspended = 1;
    pei->finish.store(1);
    return 1;
  }
  if (info->searchMode == SEARCH_SEARCH_FILES) pei->percentage = CalcPercentage(info->alreadyFiles, info->nFiles);
  return 0;
}

/* Runs body as a job behind the search dialog opened by open; the body
** runs inline when tests ask for it or no worker can be made. */
static void
RunSearchJob(TxtSrchInfo *info, void (*open)(Vindo *, const char *), void (*close)(void), ProgressFn body)
{
  ProgressEventInfo *pei = &info->pei;
  InitializeProgressEventInfo(pei, !ProgressRunInline(MV_ASK), info);
  pei->innerWorker = body;
  pei->updateInfo = UpdateSearchProgressInfo;
  info->progressPrevCount = (ul)-1;
  info->progressPrevName.clear();
  info->progressPrevPct = -1;
  if (pei->doProgress && pei->mutex == nullptr) pei->doProgress = 0;
  MirvakThread worker = nullptr;
  if (!pei->doProgress) {
    body(pei);
  } else if (DialogProgressOpenAndThreadCreate(info->vindo, info->text, &worker, GenericProgressWorker, open, pei) !=
             MV_OK) {
    pei->doProgress = 0;
    body(pei);
  } else {
    ProgressEventGuiLoop(pei);
    MirvakThreadJoin(&worker, nullptr);
    /* A stop the worker met has marked the search suspended. The file
    ** search's worker alone knows whether anything is left: a stop met in
    ** the last file, or one that came after the last file was done, ends a
    ** complete search, which has nothing to resume. The listing and the
    ** dictionaries stop at any stop. */
    if (pei->cancel.load() && info->searchMode != SEARCH_SEARCH_FILES) info->suspended = 1;
    close();
  }
  FinishProgressEventInfo(pei);
}

/* ---- Preparing the pattern --------------------------------------------------------------------- */

static MVStatus
TextSearchPrep(TxtSrchInfo *info)
{
  info->isRegex = SearchStringIsRegex(info->text);
  info->regexByOption = strncmp(info->text, "re=", 3) != 0;
  if (info->count == 0) {
    if (info->re.re) MirRegexFree(&info->re);
    if (info->isRegex) {
      if (info->regexStringBuf == nullptr) info->regexStringBuf = (char *)MirvakAlloc(REGEX_LINE_BUFSIZE);
      if (info->regexStringBuf == nullptr) {
        SorryNoMemory(2530);
        return MV_ERR_MEM_FULL;
      }
      MVStatus st = MirRegexCompile(&info->re, SearchRegexPattern(info->text), CfgOptionSearchInclusive(MV_ASK),
                                    info->regexByOption);
      if (st != MV_OK) return st;
    } else {
      info->searchInclusive = TextConversion()->makeSearchStringAndTable(info->text, info->zinText, &info->map);
      if (info->zinText[0] == 0) return MV_ERR_PARAM;
    }
  }
  info->suspended = 0;
  return MV_OK;
}

/* ---- Reading a file or an entry ------------------------------------------------------------------ */

/* What a search reads: a file in a format, or an entry document. UTF-8 and
** ASCII files are read through a buffer of their own (the common case, and
** the codec's one-call-a-character path is most of the search's time);
** other formats go through the codec. */
#define SOURCE_CHUNK 65536
typedef struct SearchSource {
  FILE *file;
  MirvakFileFormat ff;
  Wenjian *w;
  uc *buf;         /* SOURCE_CHUNK + 8 bytes when buffered, else null */
  MVFpos bufAt;    /* file position of buf[0] */
  size_t have, i;  /* bytes in buf; the next one to read */
  MVBool eof;      /* buf reaches the end of the file */
} SearchSource;

static void
SourceInit(SearchSource *src, FILE *file, MirvakFileFormat ff, Wenjian *w, uc *buf)
{
  memset(src, 0, sizeof *src);
  src->file = file;
  src->ff = ff;
  src->w = w;
  if (file && (ff == FF_UTF8 || ff == FF_ASCII)) {
    src->buf = buf;
    src->bufAt = (MVFpos)ftello(file);
  }
}

static MVFpos
SourcePos(const SearchSource *src)
{
  if (src->buf) return src->bufAt + (MVFpos)src->i;
  return src->file ? (MVFpos)ftello(src->file) : (MVFpos)WjGetPos(src->w);
}

/* The codec's HZ state where the source stands: a file read through the
** codec and taken back to a breadcrumb must read on in the state it had
** there, or an HZ file's context would be decoded as GB2312 where it is
** ASCII, or the other way round. */
static MVBool
SourceHZ(const SearchSource *src)
{
  return src->file && !src->buf && src->ff == FF_HZ ? FFHZState() : 0;
}

static void
SourceSetHZ(const SearchSource *src, MVBool hz)
{
  if (src->file && !src->buf && src->ff == FF_HZ) FFSetHZState(hz);
}

static void
SourceSeek(SearchSource *src, MVFpos pos)
{
  if (src->buf) {
    if (pos >= src->bufAt && pos <= src->bufAt + (MVFpos)src->have) {
      src->i = (size_t)(pos - src->bufAt);
    } else {
      fseeko(src->file, (off_t)pos, SEEK_SET);
      src->bufAt = pos;
      src->have = src->i = 0;
      src->eof = 0;
    }
  } else if (src->file) {
    fseeko(src->file, (off_t)pos, SEEK_SET);
  } else {
    WjSetPos(src->w, (WjPos)pos);
  }
}

/* The next character of a buffered file as the codec would give it: CR
** and CR LF as LF, U+2028 and U+2029 as LF, NUL and illegal sequences as
** U+FFFD; -1 at the end. */
static int32_t
BufferedGetZin(SearchSource *src)
{
  if (src->have - src->i < 4 && !src->eof) {
    size_t keep = src->have - src->i;
    memmove(src->buf, src->buf + src->i, keep);
    src->bufAt += (MVFpos)src->i;
    src->i = 0;
    size_t got = fread(src->buf + keep, 1, SOURCE_CHUNK - keep, src->file);
    src->eof = got < SOURCE_CHUNK - keep;
    src->have = keep + got;
    memset(src->buf + src->have, 0, 8);
  }
  if (src->i >= src->have) return -1;
  const uc *p = src->buf + src->i;
  if (p[0] < 0x80) {
    src->i++;
    if (p[0] == 0) return 0xFFFD;
    if (p[0] != '\r') return p[0];
    if (src->i < src->have && src->buf[src->i] == '\n') src->i++;
    return '\n';
  }
  if (src->ff == FF_ASCII) {
    src->i++;
    return 0xFFFD;
  }
  int len = 0;
  ZiNum z = ZiNumberLen((const char *)p, &len);
  if (len <= 0 || src->i + (size_t)len > src->have) len = 1;
  src->i += (size_t)len;
  if (z == ZI_BAD || !ZinIsLegal(z)) return 0xFFFD;
  return z == 0x2028 || z == 0x2029 ? '\n' : (int32_t)z;
}

/* The next character, or -1 at the end. */
static inline int32_t
SourceGetZin(SearchSource *src)
{
  if (src->buf) {
    /* the common case of a plain character in hand, here rather than in the call */
    if (src->i + 4 <= src->have) {
      uc b = src->buf[src->i];
      if (b >= 0x20 && b < 0x80) {
        src->i++;
        return b;
      }
    }
    return BufferedGetZin(src);
  }
  if (src->file) {
    int32_t z = FFGetXlatToUnicode(src->file, src->ff);
    return z < 0 ? -1 : z;
  }
  ZiNum z = WjGetZin(src->w);
  return z == ZI_NONE ? -1 : (int32_t)z;
}

/* The next line (with its newline) into buf as UTF-8; its length, 0 at the end. */
static size_t
SourceGetLine(SearchSource *src, char *buf, size_t size)
{
  if (!src->buf) return FFGetLineN(buf, size, src->file, src->ff);
  size_t n = 0;
  int32_t c;
  while (n + 6 < size && (c = BufferedGetZin(src)) >= 0) {
    n += (size_t)ZinToMBC((ZiNum)c, buf + n);
    if (c == '\n') break;
  }
  buf[n] = 0;
  return n;
}

static void
ResetCrumbs(TxtSrchInfo *info, SearchSource *src)
{
  info->readPos = 0;
  info->crumbCount = 0;
  info->crumbF = info->nextCrumbF = SourcePos(src);
  info->crumbHZ = info->nextCrumbHZ = SourceHZ(src);
  info->crumbW = info->nextCrumbW = 0;
}

/* Plain matching: the end of the next occurrence as an offset in the text
** read (its length in *matchLen), or -1 at the end or on a stop. */
static WjPos
NormalFindNextOccurrence(TxtSrchInfo *info, SearchSource *src, WjPos *matchLen)
{
  const ZiNum *pat = info->zinText;
  int n = 0;
  while (pat[n] != 0) n++;
  if (n == 0) return -1;
  std::vector<int> fail((size_t)n), lens((size_t)n);
  fail[0] = 0;
  for (int i = 1, k = 0; i < n; i++) {
    while (k > 0 && pat[i] != pat[k]) k = fail[(size_t)k - 1];
    if (pat[i] == pat[k]) k++;
    fail[(size_t)i] = k;
  }
  int m = 0;
  unsigned long seen = 0;
  for (;;) {
    if (info->crumbCount++ >= CRUMB_CHARS) {
      info->crumbCount = 1;
      info->crumbF = info->nextCrumbF;
      info->crumbHZ = info->nextCrumbHZ;
      info->crumbW = info->nextCrumbW;
      info->nextCrumbF = SourcePos(src);
      info->nextCrumbHZ = SourceHZ(src);
      info->nextCrumbW = info->readPos;
    }
    int32_t c = SourceGetZin(src);
    if (c < 0) return -1;
    int len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; /* its UTF-8 length */
    info->readPos += len;
    ZiNum z = info->searchInclusive ? MapZi(&info->map, (ZiNum)c) : (ZiNum)c;
    lens[seen % (unsigned long)n] = len;
    seen++;
    while (m > 0 && z != pat[m]) m = fail[(size_t)m - 1];
    if (z == pat[m]) m++;
    if (m == n) {
      WjPos bytes = 0;
      for (int i = 1; i <= n; i++) bytes += lens[(seen - (unsigned long)i) % (unsigned long)n];
      *matchLen = bytes;
      return info->readPos;
    }
    if (SearchProgressShouldStop(info)) return -1;
  }
}

/* Regular-expression matching: the first match of the next line with one. */
static WjPos
RegexFindNextOccurrenceMore(TxtSrchInfo *info, SearchSource *src, WjPos *matchLen)
{
  char *buf = info->regexStringBuf;
  int ov[33];
  for (;;) {
    MVFpos lineF = SourcePos(src);
    MVBool lineHZ = SourceHZ(src);
    WjPos lineW = info->readPos;
    size_t len;
    if (src->file) {
      len = SourceGetLine(src, buf, REGEX_LINE_BUFSIZE);
    } else {
      /* the subject is the line without its newline; readPos counts the newline too */
      int consumed = WjReadChompLineAndMove(src->w, buf, REGEX_LINE_BUFSIZE);
      len = consumed > 0 ? (size_t)consumed : 0;
    }
    if (len == 0) return -1;
    info->readPos += (WjPos)len;
    int subjectLen = (int)strlen(buf);
    int rc = MirRegexExec(&info->re, buf, subjectLen, 0, 0, ov, 33);
    if (rc == PCRE_ERROR_NOMATCH) {
      if (SearchProgressShouldStop(info)) return -1;
      continue;
    }
    if (rc < 0) {
      MirRegexReportExecError(rc, info->regexByOption);
      return -1;
    }
    if (SearchProgressShouldStop(info)) return -1;
    size_t s = LegalizeUTF8Position(buf, (size_t)ov[0], -1), e = LegalizeUTF8Position(buf, (size_t)ov[1], 1);
    if (e < s) return -1;
    info->crumbF = lineF;
    info->crumbHZ = lineHZ;
    info->crumbW = lineW;
    *matchLen = (WjPos)(e - s);
    return lineW + (WjPos)e;
  }
}

static WjPos
FindNextOccurrence(TxtSrchInfo *info, SearchSource *src, WjPos *matchLen)
{
  return info->isRegex ? RegexFindNextOccurrenceMore(info, src, matchLen) : NormalFindNextOccurrence(info, src, matchLen);
}

/* ---- Writing occurrences ------------------------------------------------------------------------- */

/* The context line of an occurrence ending at matchEnd (matchLen bytes):
** the display row holding the match's start (and the next when the match
** runs on), re-read from the current breadcrumb; "?" when the match does
** not lie within the text re-read. */
static void
AppendContext(TxtSrchInfo *info, SearchSource *src, WjPos matchEnd, WjPos matchLen)
{
  MVFpos keep = SourcePos(src);
  MVBool keepHZ = SourceHZ(src);
  SourceSeek(src, info->crumbF);
  SourceSetHZ(src, info->crumbHZ);
  std::string buf;
  while (buf.size() <= CONTEXT_BYTES) {
    int32_t c = SourceGetZin(src);
    if (c < 0) break;
    char mbc[8];
    int n = ZinToMBC((ZiNum)c, mbc);
    if (n > 0) buf.append(mbc, (size_t)n);
  }
  SourceSeek(src, keep);
  SourceSetHZ(src, keepHZ);
  WjPos ms = matchEnd - matchLen - info->crumbW, me = matchEnd - info->crumbW;
  if (ms < 0 || me > (WjPos)buf.size()) {
    WjAppendWithNewline(info->resultW, "?");
    return;
  }
  size_t lineStart = 0;
  if (ms > 0) {
    size_t nl = buf.rfind('\n', (size_t)ms - 1);
    lineStart = nl == std::string::npos ? 0 : nl + 1;
  }
  size_t lineEnd = buf.find('\n', (size_t)ms);
  if (lineEnd == std::string::npos) lineEnd = buf.size();
  /* the line as the window shows it: inert, then cut into rows */
  Wenjian *tmp = WjTemp();
  if (tmp == nullptr) return;
  SearchAppendInert(tmp, buf.data() + lineStart, (size_t)ms - lineStart);
  size_t inertMs = (size_t)WjNBytes(tmp);
  SearchAppendInert(tmp, buf.data() + ms, (size_t)(me - ms));
  size_t inertMe = (size_t)WjNBytes(tmp);
  SearchAppendInert(tmp, buf.data() + me, lineEnd - (size_t)me);
  std::string line((size_t)WjNBytes(tmp), 0);
  WjGoToTop(tmp);
  for (size_t i = 0; i < line.size(); i++) line[i] = (char)WjGetUTF8Byte(tmp);
  WjHangIndent(tmp, WjHangIndent(info->resultW, MV_ASK) ? MV_SET_TRUE : MV_SET_FALSE);
  Disco *D = info->vindo && VVExists(info->vindo) ? VVDisco(info->vindo) : nullptr;
  size_t rowStart = 0, rowEnd = line.size();
  if (D != nullptr) {
    /* Each row is measured from where the window starts that row, as its
    ** line array does: the pen is wherever the last paint left it. The
    ** context's pen and font state are the window's again afterwards. */
    MVXY keepX = D->x;
    SaveFontInfo(D);
    auto rowLen = [&](size_t at) {
      DiscoSetX(D, DiscoTextLeftXMaybeHang(D, tmp, (WjPos)at));
      return DisplayableLen(D, info->resultW, line.c_str() + at);
    };
    while (rowStart < line.size()) {
      size_t n = rowLen(rowStart);
      if (n == 0) n = line.size() - rowStart;
      if (inertMs < rowStart + n || rowStart + n >= line.size()) {
        rowEnd = rowStart + n;
        if (inertMe > rowEnd && rowEnd < line.size()) {
          size_t n2 = rowLen(rowEnd);
          rowEnd = n2 == 0 ? line.size() : std::min(line.size(), rowEnd + n2);
        }
        break;
      }
      rowStart += n;
    }
    RestoreFontInfo(D);
    DiscoSetX(D, keepX);
  }
  WjFree(tmp);
  std::string row = line.substr(rowStart, rowEnd - rowStart);
  while (!row.empty() && row.back() == '\n') row.pop_back();
  WjAppendWithNewline(info->resultW, row.c_str());
}

static void
AppendFileOccurrence(TxtSrchInfo *info, SearchSource *src, WjPos matchEnd, WjPos matchLen)
{
  Wenjian *w = info->resultW;
  WjMakeSureEndsInNewline(w);
  unsigned long s = (unsigned long)(matchEnd - matchLen), e = (unsigned long)matchEnd;
  /* every file gets its button: a name the line cannot carry as it is (a
  ** quote, a line break, bytes that are not UTF-8) is written in the file
  ** command's escaped form, which opens that very file */
  std::string line = std::string(TriangleButtonString()) + "f|\"" + FileCommandArgument(info->fullPath.c_str()) + "\"";
  WjAppendStr(w, line.c_str());
  WjPrintF("N", w, " [%lu-%lu]:", s, e);
  AppendContext(info, src, matchEnd, matchLen);
}

static void
AppendMayHaveMore(TxtSrchInfo *info)
{
  size_t slash = info->fullPath.rfind('/');
  std::string base = slash == std::string::npos ? info->fullPath : info->fullPath.substr(slash + 1);
  WjMakeSureEndsInNewline(info->resultW);
  WjAppendStr(info->resultW, "\t\t\t(");
  AppendInertStr(info->resultW, base.c_str());
  WjAppendWithNewline(info->resultW, " may have more)");
}

/* ---- The folder walk ------------------------------------------------------------------------------ */

typedef struct DirEntry {
  std::string name;
  MVBool isDir;
} DirEntry;

static int
CollectEntry(const char *name, MVBool isDir, void *data)
{
  ((std::vector<DirEntry> *)data)->push_back({name, isDir});
  return 1;
}

/* Walks root + rel (rel empty or ending "/"): its files first, sorted, then
** its folders; 0 when the walk was stopped. Every name is walked, whatever
** its bytes: the file list holds each relative name escaped (EscapeBytes),
** so that a name with a line break is still one line and one that is not
** UTF-8 is still text. */
static MVBool
GetDir(TxtSrchInfo *info, const std::string &root, const std::string &rel)
{
  std::vector<DirEntry> entries;
  if (plat_dir_list((root + rel).c_str(), CollectEntry, &entries) != MV_OK) return 1;
  std::vector<std::string> files;
  for (const DirEntry &e : entries) {
    if (SearchProgressShouldStop(info)) return 0;
    if (e.isDir || SearchShouldSkipFile(e.name.c_str())) continue;
    files.push_back(rel + e.name);
  }
  std::sort(files.begin(), files.end());
  for (const std::string &f : files) {
    WjAppendWithNewline(info->fileListW, EscapeBytes(f, nullptr).c_str());
    info->nFiles++;
  }
  for (const DirEntry &e : entries) {
    if (!e.isDir || SearchShouldSkipFolder(e.name.c_str())) continue;
    PlatFileInfo fi;
    std::string sub = rel + e.name + "/";
    /* a link to a folder is not followed: a folder linked into itself is walked once */
    if (plat_path_info((root + rel + e.name).c_str(), &fi) != MV_OK || fi.isLink) continue;
    if (!GetDir(info, root, sub)) return 0;
    if (info->suspended) return 0;
  }
  return 1;
}

static std::string
RootOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static void
FileListWorker(ProgressEventInfo *pei)
{
  TxtSrchInfo *info = (TxtSrchInfo *)pei->info;
  GetDir(info, RootOf(info->path), "");
}

/* ---- Searching the files ---------------------------------------------------------------------------- */

/* The file list's current line: a relative name escaped; empty at the end. */
static std::string
CurrentListedFile(TxtSrchInfo *info)
{
  static char name[3 * PATH_MAX + 1]; /* every byte of a name escaped; on the worker, one file at a time */
  if (WjGetPos(info->fileListW) >= WjNBytes(info->fileListW)) return "";
  WjReadChompLine(info->fileListW, name, sizeof name);
  return name;
}

static MVBool
NextListedFile(TxtSrchInfo *info)
{
  if (WjDownLine(info->fileListW) != MV_OK) return 0;
  return WjGetPos(info->fileListW) < WjNBytes(info->fileListW);
}

/* Searches one file: the occurrences listed. */
static ul
SearchOneFile(TxtSrchInfo *info)
{
  FILE *f = MVFileOpen(info->fullPath.c_str(), "rb");
  if (f == nullptr) return 0;
  MirvakFileFormat ff = FFAnalyze(f, info->fullPath.c_str());
  if (ff == FF_UNKNOWN) ff = info->defaultFF;
  ul k = 0;
  if (FFormatIsText(ff) && ff <= FF_UNSUPPORTED_MIN - 1) {
    static uc fileBuf[SOURCE_CHUNK + 8]; /* one file at a time, on the worker */
    SearchSource src;
    SourceInit(&src, f, ff, nullptr, fileBuf);
    ResetCrumbs(info, &src);
    for (;;) {
      WjPos len = 0, end = FindNextOccurrence(info, &src, &len);
      if (end < 0) break;
      AppendFileOccurrence(info, &src, end, len);
      k++;
      if (threeMatchEnough && k == 3) {
        AppendMayHaveMore(info);
        break;
      }
      if (info->suspended) break;
    }
  }
  fclose(f);
  return k;
}

static void
SearchFileWorker(ProgressEventInfo *pei)
{
  TxtSrchInfo *info = (TxtSrchInfo *)pei->info;
  std::string root = RootOf(info->path);
  for (;;) {
    info->fname = CurrentListedFile(info); /* escaped, as the search dialog shows it */
    if (info->fname.empty()) return;
    std::string rel;
    if (!UnescapeBytes(info->fname, &rel)) rel = info->fname;
    info->fullPath = root + rel;
    ul k = SearchOneFile(info);
    if (k > 0) {
      info->yesFiles++;
      info->count += k;
    }
    if (k == 0 && info->suspended) return; /* searched again on resume */
    info->alreadyFiles++;
    if (info->suspended) {
      if (!(threeMatchEnough && k == 3)) AppendMayHaveMore(info);
      if (!NextListedFile(info)) info->suspended = 0; /* nothing left: complete */
      return;
    }
    if (!NextListedFile(info)) return;
    if (SearchProgressShouldStop(info)) return;
  }
}

static void
SummarizeFiles(TxtSrchInfo *info)
{
  Wenjian *w = info->resultW;
  WjMakeSureEndsInNewline(w);
  if (info->suspended) {
    WjPrintF("a", w, "Search suspended. So far %lu occurrences of \"", (unsigned long)info->count);
    AppendInertStr(w, info->text);
    WjPrintF("N", w, "\" in %lu files.", (unsigned long)info->yesFiles);
    WjPrintF("N", w, "<wow cmd='%s rf'/>resume search (%lu files already searched, %lu files remain)", SEARCH_CMD,
             (unsigned long)info->alreadyFiles, (unsigned long)(info->nFiles - info->alreadyFiles));
    return;
  }
  WjAppendWithNewline(w, "*");
  WjPrintF("a", w, "* %lu occurrences of \"", (unsigned long)info->count);
  AppendInertStr(w, info->text);
  WjPrintF("N", w, "\" in %lu out of %lu files", (unsigned long)info->yesFiles, (unsigned long)info->nFiles);
  WjAppendWithNewline(w, "*");
}

/* Searches the listed files from the list's current line and summarises;
** the record is freed when the search is complete. */
static void
SearchFileList(TxtSrchInfo *info)
{
  MVStatus st = TextSearchPrep(info);
  if (st != MV_OK) {
    WjMakeSureEndsInNewline(info->resultW);
    WjAppendWithNewline(info->resultW, "Error preparing search");
    return;
  }
  info->searchMode = SEARCH_SEARCH_FILES;
  RunSearchJob(info, DialogSearchOpen, DialogSearchClose, SearchFileWorker);
  SummarizeFiles(info);
  Wenjian *w = info->resultW;
  if (!info->suspended && info->uusage) TxtSrchFree(info->uusage);
  InvalidateVindo(w);
}

/* ---- The Search Files window ----------------------------------------------------------------------- */

/* The chooser of the format Search Files reads a file in when it cannot
** tell; the choice goes to the current search window. */
static const MirvakFileFormat *defaultFFChoices;

static void
SearchDefaultChosen(u16 index, MVBool, MirvakEvent *)
{
  SearchFilesSetDefaultFormat(defaultFFChoices[index]);
}

static void
ChooseSearchDefaultFileFormat(Vindo *v, MirvakFileFormat current)
{
  static const char *names[25];
  static u16 value;
  int n = 0;
  defaultFFChoices = FFListForSearchDefault();
  value = 0;
  for (; defaultFFChoices[n] && n < 25; n++) {
    names[n] = FFDescriptionString(defaultFFChoices[n], FF_CONTEXT_OPEN_AS);
    if (defaultFFChoices[n] == current) value = (u16)n;
  }
  DialogChooseFromPopupV(v, "Default file format:", n, names, &value, SearchDefaultChosen);
}

static void
SearchFilesShowCriteria(TxtSrchInfo *info)
{
  Wenjian *w = info->resultW;
  WjWipe(w);
  WjPrintF("N", w, "<wow cmd='%s rf'/>begin search", SEARCH_CMD);
  WjPrintF("a", w, "<wow cmd='%s es'/>search for: ", SEARCH_CMD);
  AppendInertStr(w, info->text);
  WjAppendWithNewline(w, "");
  WjPrintF("a", w, "<wow cmd='%s cf'/>folder to search: ", SEARCH_CMD);
  AppendInertStr(w, info->path.c_str());
  WjAppendWithNewline(w, "");
  WjPrintF("N", w, "<wow value='%s' cmd='%s ti'/> %s", ChineseCheckbox(CfgOptionSearchInclusive(MV_ASK)), SEARCH_CMD,
           SearchInclusiveLabelString());
  WjPrintF("N", w, "<wow value='%s' cmd='%s re'/> %s", ChineseCheckbox(CfgOptionSearchRegex(MV_ASK)), SEARCH_CMD,
           SearchRegexLabelString());
  WjPrintF("N", w, "<wow value='%s' cmd='%s te'/> %s", ChineseCheckbox(threeMatchEnough), SEARCH_CMD,
           "Search next file after 3 matches");
  WjPrintF("N", w, "<wow cmd='%s cd'/>default file format: %s", SEARCH_CMD,
           FFDescriptionString(info->defaultFF, FF_CONTEXT_MINIMAL));
  WjGoToTop(w);
  InvalidateVindo(w);
}

/* The start of both builders: the usage's list is complete, its argument
** is the text, the record is made and the text becomes the search string.
** Null with *st set on failure. */
static TxtSrchInfo *
StartSearchWindow(Wenjian *w, MVStatus *st)
{
  UUsage *u = WjUse(w);
  *st = MV_ERR_PARAM;
  if (u == nullptr) return nullptr;
  UUFull(u, MV_SET_TRUE);
  std::string text = UsageText(u);
  if (text.empty()) return nullptr;
  TxtSrchInfo *info = TxtSrchNew(w, text.c_str());
  *st = info ? MV_OK : MV_ERR_MEM_FULL;
  if (info && strcmp(SearchString(), info->text) != 0) SetSearchString(info->text);
  return info;
}

MVStatus
DoUseSearchFiles(Wenjian *w)
{
  MVStatus st;
  TxtSrchInfo *info = StartSearchWindow(w, &st);
  if (info == nullptr) return st;
  WjSetTitle(w, "Search Files");
  const char *data = GetZiravevor();
  info->path = !prevSearchPath.empty() ? prevSearchPath : std::string(data ? data : "./") + "*.*";
  SearchFilesShowCriteria(info);
  return MV_OK;
}

/* "rf": begin (list the files, then search them) or resume. */
static void
SearchFilesBeginOrResume(TxtSrchInfo *info)
{
  Wenjian *w = info->resultW;
  if (info->startedSearchFiles) {
    DeleteLastLines(w, 2);
    SearchFileList(info);
    return;
  }
  if (info->path.empty() || info->path.back() == '/') info->path += "*.*";
  info->searchMode = SEARCH_GET_FILE_LIST;
  info->suspended = 0;
  info->nFiles = info->alreadyFiles = info->yesFiles = info->count = 0;
  WjWipe(info->fileListW);
  RunSearchJob(info, DialogSearchPrepOpen, DialogSearchPrepClose, FileListWorker);
  if (info->suspended) {
    WjWipe(info->fileListW);
    info->nFiles = 0;
    info->suspended = 0;
    info->path = RootOf(info->path) + "*.*";
    return;
  }
  if (info->nFiles == 0) {
    WjMakeSureEndsInNewline(w);
    WjAppendWithNewline(w, "No matching files");
    InvalidateVindo(w);
    return;
  }
  WjWipe(w);
  WjAppendStr(w, "Search ");
  AppendInertStr(w, info->path.c_str());
  WjAppendStr(w, " for ");
  AppendInertStr(w, info->text);
  WjAppendWithNewline(w, "");
  info->startedSearchFiles = 1;
  WjGoToTop(info->fileListW);
  SearchFileList(info);
}

static void
SearchDialogEditStringCallback(MVStatus status, const char *buf, void *data)
{
  Vindo *v = (Vindo *)data;
  if (status != MV_OK || buf == nullptr || buf[0] == 0 || !VVExists(v)) return;
  TxtSrchInfo *info = InfoOf(VVWenjian(v));
  if (info == nullptr || SetSearchString(buf) != MV_OK) return;
  snprintf(info->text, sizeof info->text, "%s", buf);
  SearchFilesShowCriteria(info);
}

/* The search-text dialog: prompt, the search string, and callback. */
static void
SearchTextDialog(Vindo *v, const char *longPrompt, RoverCallback callback, void *data)
{
  static RoverDialog r;
  RoverInitialize(&r);
  r.prompt = "Text to search for:";
  r.longPrompt = longPrompt;
  r.defaultValue = SearchString();
  r.searchText = 1;
  r.convert = 1;
  r.help = 2;
  r.v = v;
  r.callback = callback;
  r.callbackData = data;
  RoverEdit(&r);
}

MVStatus
SearchFilomatic(const char *arg, Wenjian *w)
{
  if (arg == nullptr) return MV_ERR_PARAM;
  TxtSrchInfo *info = InfoOf(w);
  if (info == nullptr) return MV_OK; /* a finished search: its buttons do nothing */
  if (strcmp(arg, "rf") == 0) {
    SearchFilesBeginOrResume(info);
  } else if (strcmp(arg, "es") == 0) {
    SearchTextDialog(info->vindo, nullptr, SearchDialogEditStringCallback, info->vindo);
  } else if (strcmp(arg, "cf") == 0) {
    if (searchPath.empty()) {
      const char *data = GetZiravevor();
      searchPath = std::string(data ? data : "") + "*.*";
    }
    info->path = searchPath;
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", RootOf(info->path).c_str());
    if (MirvakChooseFolder(folder, sizeof folder) == MV_OK) {
      info->path = std::string(folder) + "*.*";
      searchPath = info->path;
      if (prevSearchPath != info->path) prevSearchPath = info->path;
    }
    SearchFilesShowCriteria(info);
  } else if (strcmp(arg, "ti") == 0) {
    CfgOptionSearchInclusive(MV_TOGGLE);
    SearchFilesShowCriteria(info);
  } else if (strcmp(arg, "re") == 0) {
    CfgOptionSearchRegex(MV_TOGGLE);
    SearchFilesShowCriteria(info);
  } else if (strcmp(arg, "te") == 0) {
    threeMatchEnough = !threeMatchEnough;
    SearchFilesShowCriteria(info);
  } else if (strcmp(arg, "cd") == 0) {
    ChooseSearchDefaultFileFormat(info->vindo, info->defaultFF);
  } else {
    return MV_NOT_OK;
  }
  return MV_OK;
}

void
SearchFilesSetDefaultFormat(MirvakFileFormat ff)
{
  Vindo *v = VVCurrent();
  TxtSrchInfo *info = v ? InfoOf(VVWenjian(v)) : nullptr;
  if (info == nullptr || UUNumber(info->resultW) != UU_SEARCH_FILES) return;
  info->defaultFF = prevDefaultFF = ff;
  if (!info->startedSearchFiles) SearchFilesShowCriteria(info);
  InvalidateVindo(info->resultW);
}

ul
SearchFilesInFolder(const char *folder, const char *text)
{
  TxtSrchInfo *info = new (std::nothrow) TxtSrchInfo();
  if (info == nullptr) return 0;
  info->fileListW = WjTemp();
  info->resultW = WjTemp();
  info->defaultFF = FF_UTF8;
  info->ready = MV_READY;
  snprintf(info->text, sizeof info->text, "%s", text);
  info->path = std::string(folder) + "/*.*";
  ul count = 0;
  if (info->fileListW && info->resultW) {
    SearchFilesBeginOrResume(info);
    count = info->count;
  }
  WjFree(info->resultW);
  FreeInfo(info);
  return count;
}

/* ---- The dictionary walk ------------------------------------------------------------------------------ */

static ChooseDictCZY
DictOfLetter(char c)
{
  return c == 'c' ? CHOOSE_DICT_CIDIAN : c == 'z' ? CHOOSE_DICT_ZIDIAN : CHOOSE_DICT_YINGHAN;
}

static std::string
CursorKey(MirvakTree *tree)
{
  unsigned char key[MV_TREE_MAX_KEY + 1];
  MVTreeKeyLen len = TreeKeyLength(tree);
  if (len == 0 || MirvakTreeKey(tree, key, sizeof key) < 0) return "";
  return std::string((const char *)key, len);
}

/* Places the cursor at the first key not less than the character's key;
** its item and key. 0 when none. */
static MVBool
JumpToZin(DictSearch *ds, ZiNum zin, BatchEntry *e)
{
  unsigned char key[8];
  size_t n = MakeZiKey(key, sizeof key, zin);
  if (n == 0 || MirvakTreeFind(ds->tree, key, (MVTreeKeyLen)n, &e->item) < 0) return 0;
  e->key = CursorKey(ds->tree);
  return !e->key.empty() && (unsigned char)e->key[0] == ds->typeByte;
}

static ZiNum
KeyZin(const std::string &key)
{
  return GetZinFromZiKey((const unsigned char *)key.c_str());
}

/* The character dictionary's order: U+4E00..U+9FA5, then U+0001..U+4DFF,
** then U+9FA6 on. Given the entry the walk reached (ok: there is one of
** this kind), keeps it or jumps to the next part; 0 at the end. The end of
** the first part also leads to the characters below U+4E00, so they are
** searched even when no key above U+9FA5 exists. */
static MVBool
ZidianOrder(DictSearch *ds, BatchEntry *e, MVBool ok)
{
  ZiNum last = ds->zin;
  ZiNum z = ok ? KeyZin(e->key) : 0;
  if (last >= 0x4E00 && last <= 0x9FA5 && (!ok || z >= 0x9FA6)) {
    ok = JumpToZin(ds, 1, e);
    z = ok ? KeyZin(e->key) : 0;
    last = 1;
  }
  if (last < 0x4E00 && (!ok || z >= 0x4E00)) {
    ok = JumpToZin(ds, 0x9FA6, e);
    z = ok ? KeyZin(e->key) : 0;
  }
  if (ok) ds->zin = z;
  return ok;
}

/* The next entry of the walk; 0 at its end (or an index error, reported). */
static MVBool
NextEntry(DictSearch *ds, BatchEntry *e, MVBool zidian)
{
  MVTreeStatus ts = MirvakTreeNext(ds->tree, &e->item);
  MVBool ok = 0;
  if (ts == MV_TREE_DONE) {
    e->key = CursorKey(ds->tree);
    if (e->key.empty()) SorryMirvakTree(ds->tree, "DictSearchGetKey", 1);
    else ok = (unsigned char)e->key[0] == ds->typeByte;
  } else if (ts != MV_TREE_PAST) {
    SorryMirvakTree(ds->tree, "DictSearchGetKey", 2);
    return 0;
  }
  return zidian ? ZidianOrder(ds, e, ok) : ok;
}

/* The first entry: the resume point, or the first key of the dictionary. */
static MVStatus
FirstEntry(TxtSrchInfo *info, ChooseDictCZY d, BatchEntry *e, MVBool *have)
{
  DictSearch *ds = info->ds;
  UUsage *u = info->uusage;
  unsigned char key[MV_TREE_MAX_KEY + 1];
  size_t n;
  MVBool resume = UUKeyLength(u) != 0;
  *have = 0;
  if (resume) {
    n = UUKeyLength(u);
    memcpy(key, UUKey(u), n);
  } else if (d == CHOOSE_DICT_YINGHAN) {
    n = MakeZOZEnglishKeyWithPrefix("a", 1, 0, key, sizeof key);
  } else if (d == CHOOSE_DICT_ZIDIAN) {
    n = MakeZiKey(key, sizeof key, 0x4E00);
  } else {
    n = MakeCompressedZOZPinyinKey("a", 0, key, sizeof key);
  }
  if (n == 0) return MV_ERR_PARAM;
  if (!resume) {
    memcpy(UUKey(u), key, n);
    UUSetKeyLength(u, (MVTreeKeyLen)n);
  }
  ds->typeByte = key[0];
  MVTreeStatus ts = resume && ds->haveResume ? MirvakTreeFindItem(ds->tree, key, (MVTreeKeyLen)n, &ds->resumeItem)
                                             : MirvakTreeFind(ds->tree, key, (MVTreeKeyLen)n, &e->item);
  if (ts == MV_TREE_PAST || ts == MV_TREE_BEFORE) return MV_OK;
  if (ts < 0) {
    SorryMirvakTree(ds->tree, "DictSearchPrep", 1);
    return MV_ERR_SEEK;
  }
  if (resume && ds->haveResume) MirvakTreeCurrentItem(ds->tree, &e->item);
  e->key = CursorKey(ds->tree);
  MVBool ok = !e->key.empty() && (unsigned char)e->key[0] == ds->typeByte;
  MVBool zidian = d == CHOOSE_DICT_ZIDIAN;
  if (zidian) {
    ds->zin = resume ? KeyZin(std::string((const char *)key, n)) : 0x4E00;
    ok = ZidianOrder(ds, e, ok);
  }
  if (ok && resume && ds->haveResume && ds->resumeAfter && e->item == ds->resumeItem) ok = NextEntry(ds, e, zidian);
  *have = ok;
  return MV_OK;
}

static MVStatus
ReadEntry(TxtSrchInfo *info, ChooseDictCZY d, MirvakItem item)
{
  DictSearch *ds = info->ds;
  MirvakDbRecFile *f = (MirvakDbRecFile *)ds->dbFile;
  ds->serial[0] = 0;
  if (d == CHOOSE_DICT_CIDIAN)
    return GetCidianEntryForDictSearch(ds->dictWenjian, f, item, &ds->diop, ds->serial, sizeof ds->serial,
                                       ds->convertToDisplayFormat, nullptr);
  if (d == CHOOSE_DICT_YINGHAN)
    return GetYinghanEntryForDictSearch(ds->dictWenjian, f, item, &ds->diop, ds->serial, sizeof ds->serial,
                                        ds->convertToDisplayFormat, nullptr);
  /* character entries are searched as stored */
  return GetZidianEntryForDictSearch(ds->dictWenjian, f, item, &ds->diop, ds->serial, sizeof ds->serial, 0, nullptr);
}

/* Whether a serial number can stand in a button's command. */
static MVBool
SerialIsPlain(const char *s)
{
  if (*s == 0) return 0;
  for (; *s; s++)
    if (*s == '\'' || *s == '"' || *s == '<' || *s == '>' || *s == '{' || *s == ' ' || (unsigned char)*s < 0x20)
      return 0;
  return 1;
}

static void
AppendDictionaryOccurrence(TxtSrchInfo *info, ChooseDictCZY d)
{
  DictSearch *ds = info->ds;
  Wenjian *w = info->resultW;
  char line[3001];
  WjGoToTop(ds->dictWenjian);
  WjReadChompLine(ds->dictWenjian, line, sizeof line);
  WjMakeSureEndsInNewline(w);
  if (d != CHOOSE_DICT_ZIDIAN && SerialIsPlain(ds->serial))
    WjPrintF("a", w, "<wow cmd='%s %s'/>", d == CHOOSE_DICT_CIDIAN ? "ci" : "yh", ds->serial);
  AppendInertStr(w, line);
  WjAppendWithNewline(w, "");
}

/* Searches one entry from its top: whether it contains the text. */
static MVBool
EntryHasText(TxtSrchInfo *info)
{
  Wenjian *dw = info->ds->dictWenjian;
  WjGoToTop(dw);
  SearchSource src;
  SourceInit(&src, nullptr, FF_UTF8, dw, nullptr);
  ResetCrumbs(info, &src);
  WjPos len = 0;
  return FindNextOccurrence(info, &src, &len) >= 0;
}

/* Where a resumed search starts: at entry b, or (after) just after it. */
static void
SetResumePoint(TxtSrchInfo *info, const BatchEntry &b, MVBool after)
{
  DictSearch *ds = info->ds;
  memcpy(UUKey(info->uusage), b.key.data(), b.key.size());
  UUSetKeyLength(info->uusage, (MVTreeKeyLen)b.key.size());
  ds->resumeItem = b.item;
  ds->resumeAfter = after;
  ds->haveResume = 1;
}

static void
SearchDictWorker(ProgressEventInfo *pei)
{
  TxtSrchInfo *info = (TxtSrchInfo *)pei->info;
  DictSearch *ds = info->ds;
  ChooseDictCZY d = DictOfLetter(ds->cyzString[ds->cyzIndex]);
  MVBool zidian = d == CHOOSE_DICT_ZIDIAN;
  ds->tree = TreeOpen(CZYTreeName(d), 'r');
  ds->dbFile = ds->tree ? OpenDatabaseFile(CZYDatabaseName(d), "rb") : nullptr;
  if (ds->tree == nullptr || ds->dbFile == nullptr) goto done;
  CfgGetDictOptions(&ds->diop);
  {
    BatchEntry e;
    MVBool have = 0;
    if (FirstEntry(info, d, &e, &have) != MV_OK || !have) goto done;
    MVBool pending = 1; /* e holds the next entry, not yet in a batch */
    for (;;) {
      ds->batch.clear();
      while (ds->batch.size() < DICT_BATCH) {
        if (!pending && !NextEntry(ds, &e, zidian)) break;
        pending = 0;
        ds->batch.push_back(e);
      }
      if (ds->batch.empty()) break;
      for (size_t i = 0; i < ds->batch.size(); i++) {
        BatchEntry &b = ds->batch[i];
        if (ReadEntry(info, d, b.item) != MV_OK) {
          SorryDatabaseFileError("error getting entry for search");
          goto done;
        }
        MVBool found = EntryHasText(info);
        if (info->suspended && !found) {
          SetResumePoint(info, b, 0); /* the entry this suspension interrupted */
          goto done;
        }
        if (found) {
          AppendDictionaryOccurrence(info, d);
          info->count++;
        }
        if (info->suspended) {
          SetResumePoint(info, b, 1);
          goto done;
        }
      }
      if (SearchProgressShouldStop(info)) {
        SetResumePoint(info, ds->batch.back(), 1);
        goto done;
      }
    }
  }
done:
  if (ds->tree) MirvakTreeClose(ds->tree);
  if (ds->dbFile) fclose(ds->dbFile);
  ds->tree = nullptr;
  ds->dbFile = nullptr;
}

static void
SummarizeDicts(TxtSrchInfo *info)
{
  Wenjian *w = info->resultW;
  unsigned long n = (unsigned long)info->count;
  WjMakeSureEndsInNewline(w);
  if (info->suspended) {
    WjPrintF("a", w, "Search suspended. So far %lu entr%s containing \xE2\x80\x9C", n, n == 1 ? "y" : "ies");
    AppendInertStr(w, info->text);
    WjAppendWithNewline(w, "\xE2\x80\x9D.");
    WjPrintF("N", w, "<wow cmd='%s rd'/>resume search", SEARCH_CMD);
    return;
  }
  WjAppendWithNewline(w, "*");
  WjPrintF("a", w, "* %lu entr%s containing \xE2\x80\x9C", n, n == 1 ? "y" : "ies");
  AppendInertStr(w, info->text);
  WjAppendWithNewline(w, "\xE2\x80\x9D.");
  WjPrintF("N", w, "* %f seconds elapsed.", (double)(MVCLOCK)(plat_tick_ms() - info->startTick) / 1000.0);
  WjAppendWithNewline(w, "*");
}

static void
SearchAllTheDictionaries(TxtSrchInfo *info)
{
  DictSearch *ds = info->ds;
  MVStatus st = TextSearchPrep(info);
  if (st != MV_OK) {
    WjMakeSureEndsInNewline(info->resultW);
    WjPrintF("N", info->resultW, "Error preparing search (%s)", MVStatusMessage(st));
    return;
  }
  for (; ds->cyzString[ds->cyzIndex] != 0; ds->cyzIndex++) {
    ds->dbFileName = CZYDatabaseName(DictOfLetter(ds->cyzString[ds->cyzIndex]));
    info->searchMode = SEARCH_SEARCH_DICTS;
    RunSearchJob(info, DialogSearchDictsOpen, DialogSearchClose, SearchDictWorker);
    WjMakeSureEndsInNewline(info->resultW);
    if (info->suspended) return;
    UUSetKeyLength(info->uusage, 0);
    ds->haveResume = 0;
  }
}

/* Searches, summarises and frees the record when complete. */
static void
SearchDictsRun(TxtSrchInfo *info)
{
  MVBool inhibit = !InstantLookupIsInhibited(MV_ASK);
  if (inhibit) InstantLookupIsInhibited(MV_SET_TRUE);
  SearchAllTheDictionaries(info);
  if (inhibit) InstantLookupIsInhibited(MV_SET_FALSE);
  SummarizeDicts(info);
  Wenjian *w = info->resultW;
  if (!info->suspended) TxtSrchFree(info->uusage);
  InvalidateVindo(w);
}

MVStatus
DoUseSearchDicts(Wenjian *w)
{
  MVStatus st;
  TxtSrchInfo *info = StartSearchWindow(w, &st);
  if (info == nullptr) return st;
  UUsage *u = info->uusage;
  DictSearch *ds = new (std::nothrow) DictSearch();
  if (ds == nullptr) {
    SorryNoMemory(2550);
    TxtSrchFree(u);
    return MV_ERR_MEM_FULL;
  }
  ds->dictWenjian = WjTemp();
  if (ds->dictWenjian == nullptr) {
    SorryNoMemory(2551);
    delete ds;
    TxtSrchFree(u);
    return MV_ERR_MEM_FULL;
  }
  try {
    ds->batch.reserve(DICT_BATCH);
  } catch (const std::bad_alloc &) {
    SorryNoMemory(2552);
    FreeDictSearch(ds);
    TxtSrchFree(u);
    return MV_ERR_MEM_FULL;
  }
  ds->convertToDisplayFormat = 1;
  ds->cyzString = "cyz";
  info->ds = ds;
  UUSetKeyLength(u, 0);
  WjSetTitlePrintF(w, "Search Dictionaries for \xE2\x80\x98%s\xE2\x80\x99", info->text);
  info->startTick = plat_tick_ms();
  SearchDictsRun(info);
  return MV_OK;
}

MVStatus
SearchDictomatic(const char *arg, Wenjian *w)
{
  if (arg == nullptr) return MV_ERR_PARAM;
  if (strcmp(arg, "rd") != 0) return MV_NOT_OK;
  TxtSrchInfo *info = InfoOf(w);
  if (info == nullptr || info->ds == nullptr) return MV_OK;
  DeleteLastLines(info->resultW, 2);
  SearchDictsRun(info);
  return MV_OK;
}

/* ---- Menu commands --------------------------------------------------------------------------------- */

static void
OpenSearchWindow(UUsageNum n, const char *buf)
{
  if (SetSearchString(buf) != MV_OK) return;
  MirvakCommand c;
  InitializeMirvakCommand(&c, n);
  AddMirvakCommandArg(&c, SearchString());
  UUNewWindowForParsedCommand(nullptr, -3, &c);
}

void
SearchDialogCallback(MVStatus status, const char *buf, void *)
{
  if (status == MV_OK && buf && buf[0]) OpenSearchWindow(UU_SEARCH_FILES, buf);
}

void
SearchDictDialogCallback(MVStatus status, const char *buf, void *)
{
  if (status == MV_OK && buf && buf[0]) OpenSearchWindow(UU_SEARCH_DICTS, buf);
}

void
DoSearchFiles(void)
{
  SearchTextDialog(VVCurrent(), nullptr, SearchDialogCallback, nullptr);
}

void
DoSearchDict(void)
{
  SearchTextDialog(VVCurrent(), "(Slower than Look Up Word; search entry contents, not only headword.)",
                   SearchDictDialogCallback, nullptr);
}
