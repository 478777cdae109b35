/*
** ch_dbsvc.cpp: record services of the dictionaries and the buttons under an
** entry's headword.
**
** The record file format, its coding and its free-space holes belong to
** base/ch_dbrec and base/ch_hole; this module only calls them. The entry
** modules (words, English-Chinese) read records through here, and every list
** closes with the same summary (SummarizeList).
**
** Every text written into a button's command attribute goes through one
** writer, AppendCmdAttribute: the command grammar has no escapes, so the
** attribute takes the quote its text lacks, and a text that cannot be
** quoted gets no button rather than a broken tag.
*/
#include "dict/ch_dbsvc.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

#include "mirvak_bytes.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hole.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "dict/ch_xdic.h"
#include "shell/ch_dilog.h"
#include "text/ch_w.h"

/* ---- Reading records ---------------------------------------------------- */

/* A record an index names that will not read means its record file is
** damaged (cut short, or written over): said through the reports, naming the
** file, once for each file in a run, so that a damaged dictionary is never
** taken for one that lacks the entry (a tool's output is then degraded).
** What only the caller's buffer or memory stopped is no damage, and neither
** is a block store that could not take the entry (a full disk): that is said
** as "Not enough room on disk", and a later read of the file may still find
** it damaged and say so. */
static void
recordUnreadable(FILE *file, MVFpos fpos, MVStatus st)
{
  static std::mutex lock;
  static std::set<std::string> said;
  if (st == MV_ERR_DISK_FULL) SorryDiskFull(3414);
  if (!DbRecordReadIsDamage(st)) return;
  int fd = file != nullptr ? fileno(file) : -1;
  if (fd < 0) return; /* a stream in memory, not a dictionary's file */
  char link[40], path[1024];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = 0;
  std::string name = n > 0 ? path : "a dictionary's record file";
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!said.insert(name).second) return;
  }
  char why[200];
  DbRecordReadFailureText(file, fpos, st, why, sizeof why);
  std::string msg = name + ": " + why + ". Build the dictionaries again, or restore the data folder.";
  SorryDatabaseFileError(msg.c_str());
}

MVStatus
DictAppendFlatDbRec(Wenjian *w, FILE *file, MVFpos fpos, MirvakDbRecMetadata *metadata)
{
  if (w == nullptr || file == nullptr) return MV_ERR_PARAM;
  WjSetPos(w, WjNBytes(w));
  MVStatus st = DbRecordRead(WjText(w), file, fpos, metadata);
  recordUnreadable(file, fpos, st);
  return st;
}

MVStatus
DictReadRecordLine(FILE *file, MVFpos fpos, char *buf, size_t bufSize)
{
  MVStatus st = DbRecordReadOneLine(file, fpos, buf, bufSize);
  recordUnreadable(file, fpos, st);
  return st;
}

Wenjian *
DictReadRecordForUsage(ChooseDictCZY czy, UUsage *u, MVFpos fpos, MirvakDbRecMetadata *md)
{
  FILE *f = OpenDatabaseCZYSetLoc(czy, "rb", u);
  if (f == nullptr) return nullptr;
  Wenjian *w = WjTemp();
  if (w != nullptr && DictAppendFlatDbRec(w, f, fpos, md) != MV_OK) {
    WjFree(w);
    w = nullptr;
  }
  fclose(f);
  return w;
}

void
DictSetUsageKey(UUsage *u, const unsigned char *key, size_t keyLen)
{
  unsigned char *uk = u ? UUKey(u) : nullptr;
  if (uk == nullptr || keyLen == 0 || keyLen > MV_TREE_MAX_KEY) return;
  memcpy(uk, key, keyLen);
  UUSetKeyLength(u, (MVTreeKeyLen)keyLen);
}

MVStatus
GetDbOneLine(ChooseDictCZY czy, MVFpos fpos, char *buf, size_t bufSize)
{
  if (bufSize > 0) buf[0] = 0;
  FILE *f = OpenDatabaseFile(CZYDatabaseName(czy), "rb");
  if (f == nullptr) return MV_ERR_FNF;
  MVStatus st = DictReadRecordLine(f, fpos, buf, bufSize);
  fclose(f);
  return st;
}

MVStatus
UseCzyFposAskDbAttrArchiveBitIsSet(ChooseDictCZY czy, MVFpos fpos)
{
  FILE *f = OpenDatabaseFile(CZYDatabaseName(czy), "rb");
  if (f == nullptr) return MV_ERR_FNF;
  MVStatus result = MV_NOT_OK;
  Wenjian *w = WjTemp();
  MirvakDbRecMetadata md;
  memset(&md, 0, sizeof md);
  if (w != nullptr && DictAppendFlatDbRec(w, f, fpos, &md) == MV_OK && (md.dbAttr & DBATTR_ARCHIVE))
    result = MV_OK;
  if (w != nullptr) WjFree(w);
  fclose(f);
  return result;
}

MVStatus
DictReadFirstLineIntoBuffer(DictLineFn fn, FILE *file, MVFpos fpos, char *buf, size_t bufSize, u32 flags,
                            const DictOpt *diop)
{
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  Wenjian *w = WjTemp();
  if (w == nullptr) return MV_ERR_MEM_FULL;
  MVStatus st = fn(w, file, fpos, flags, diop);
  if (st == MV_OK) {
    WjGoToTop(w);
    WjReadChompLine(w, buf, (int)bufSize);
  }
  WjFree(w);
  return st;
}

/* ---- Text helpers ------------------------------------------------------------ */

size_t
UUCopyWhole(char *dst, size_t dstSize, const char *src, size_t srcLen)
{
  if (dstSize == 0) return 0;
  size_t n = srcLen < dstSize - 1 ? srcLen : dstSize - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
  if (n < srcLen) n = LegalizeUTF8Termination(dst, n);
  return n;
}

/* ---- The closing summary ------------------------------------------------------- */

/* The newlines in w's text. */
static unsigned long
CountTextLines(Wenjian *w)
{
  unsigned long n = 0;
  WjPos keep = WjGetPos(w);
  WjGoToTop(w);
  for (int c; (c = WjGetUTF8Byte(w)) >= 0;)
    if (c == '\n') n++;
  WjSetPos(w, keep);
  return n;
}

void
SummarizeList(Wenjian *w)
{
  if (w == nullptr) return;
  unsigned long n = WjNLinesSoFar(w);
  /* the word and English list writers append their lines without the
  ** document's line counter: their lines are counted in the text */
  if (n == 0) n = CountTextLines(w);
  if (n == 0) n = WjNZinVarSoFar(w);
  if (n == 0 || WjNBytes(w) == 0) {
    WjAppendStr(w, "Zero entries\n");
    return;
  }
  WjAppendHorizontalRule(w); /* the rule's line ends with it */
  char line[64];
  if (n == 1)
    snprintf(line, sizeof line, "End of list. Only one item.");
  else
    snprintf(line, sizeof line, "End of list. Total %lu items.", n);
  WjAppendStr(w, line);
}

/* ---- Usages and dictionaries -------------------------------------------- */

ChooseDictCZY
CzyFromUnum(UUsageNum u)
{
  switch (u) {
  case UU_CI: case UU_ZC_STARTING: case UU_CIFREQ: case UU_PYCI: case UU_TXCI: case UU_TYCI: case UU_CISER:
  case UU_ZC_ENDING: case UU_ZC_PY:
    return CHOOSE_DICT_CIDIAN;
  case UU_ZI: case UU_ZC: case UU_BZ: case UU_ZIFREQ: case UU_ZINUM: case UU_PYZI: case UU_BUSHOUZI:
  case UU_ZILIST: case UU_COMPAT: case UU_BUSHOU_SEAL:
    return CHOOSE_DICT_ZIDIAN;
  case UU_ENG: case UU_ENGABC: case UU_YINGHAN: case UU_ENG_HOMOGRAPHS:
    return CHOOSE_DICT_YINGHAN;
  default:
    return CHOOSE_DICT_UNKNOWN;
  }
}

UUsageNum
UnumFromCZY(ChooseDictCZY czy)
{
  switch (czy) {
  case CHOOSE_DICT_CIDIAN: return UU_CI;
  case CHOOSE_DICT_ZIDIAN: return UU_ZI;
  case CHOOSE_DICT_YINGHAN: return UU_ENG;
  case CHOOSE_DICT_ZDL: return UU_ZDL;
  default: return UU_BLANK;
  }
}

/* ---- Saving and deleting ------------------------------------------------ */

MVFpos
SkipDbHeader(FILE *file)
{
  uc b[2];
  if (file == nullptr || fseek(file, 0, SEEK_SET) != 0 || fread(b, 1, 2, file) != 2) return -1;
  long len = GetU16BE(b);
  if (len > 30000 || fseek(file, len + 4, SEEK_SET) != 0) return -1;
  return len + 4;
}

void
ReportEmptyRecordError(MirvakTree *tree)
{
  int n = H_error_number(tree);
  if (n == HOLE_ERR_PARAM) {
    SorryMirvakTree(tree, "emptyrec", 0);
    return;
  }
  const char *why = n == HOLE_ERR_FIELD ? "Index or Data File corrupt"
                    : n == HOLE_ERR_SEEK ? "Seek"
                    : n == HOLE_ERR_READ ? "Read"
                    : n == HOLE_ERR_WRITE ? "Write"
                                          : "???";
  char msg[100];
  snprintf(msg, sizeof msg, "H_emptyrec -- %s", why);
  SorryDatabaseFileError(msg);
}

static MVBool stopSaveNormalize, stopSaveLength;

static void
saveRefused(const char *why, MVBool *stop)
{
  ReallySorryGenericWarning2("Dictionary entry cannot be saved", why, stop);
}

/* Stamps an entry without a time with the current UTC time. */
static MVStatus
stampNow(MirvakDbRecMetadata *md)
{
  char now[22];
  if (MirvakZuluTimeStringNow(now, sizeof now) == nullptr) return MV_ERROR;
  if (ConvertIso8601ToFiveBytes(now, md->timestamp) != MV_OK) return MV_ERROR;
  md->dbAttr |= (md->dbAttr & DBATTR_ARCHIVE) ? (DBATTR_TIMED | DBATTR_DICT2) : DBATTR_TIMED;
  return MV_OK;
}

MVFpos
DictSaveDbRecordGSI(GenericSaveInfo *gsi)
{
  if (gsi == nullptr || gsi->w == nullptr || gsi->dbFile == nullptr) return -1;
  MirvakDbRecMetadata *md = &gsi->metadata;
  if (gsi->czy >= 0 && gsi->czy < N_CHOOSE_DICT && md->timestamp[2] == 0 && stampNow(md) != MV_OK) return -1;
  if (NormalizeWenjianToNFC(gsi->w) != MV_OK) {
    saveRefused("because normalization failed.", &stopSaveNormalize);
    return -1;
  }
  md->dbAttr |= DBATTR_CODED | DBATTR_VALID;
  size_t body = (size_t)TextLengthIfCompressed(WjText(gsi->w));
  Rec_Len length = (Rec_Len)(body + ((md->dbAttr & DBATTR_TIMED) ? 6 : 1));
  if (body > DICT_MAX_RECORD_LENGTH || length > DICT_MAX_RECORD_LENGTH) {
    saveRefused("because it exceeds the maximum length.", &stopSaveLength);
    return -1;
  }
  Rec_Ptr at = H_emptyrec(gsi->tree, gsi->dbFile, &length);
  if (at == 0) {
    ReportEmptyRecordError(gsi->tree);
    return -1;
  }
  MVStatus st = DbRecordWrite(WjText(gsi->w), gsi->dbFile, at, (size_t)length, md);
  if (st != MV_OK) {
    char msg[200];
    snprintf(msg, sizeof msg, "DSR %s", MVStatusMessage(st));
    SorryDatabaseFileError(msg);
    return -1;
  }
  return at;
}

void
GSIAppendOldEntryAndIfNeededMetadata(GenericSaveInfo *gsi, Wenjian *wold, MVFpos oldpos)
{
  if (gsi->metadata.timestamp[2] != 0) {
    gsi->status = DictAppendFlatDbRec(wold, gsi->dbFile, oldpos, nullptr);
    return;
  }
  uc archive = gsi->metadata.dbAttr & DBATTR_ARCHIVE;
  gsi->status = DictAppendFlatDbRec(wold, gsi->dbFile, oldpos, &gsi->metadata);
  if (gsi->status != MV_OK) return;
  gsi->metadata.dbAttr |= archive;
  if ((gsi->metadata.dbAttr & DBATTR_ARCHIVE) && (gsi->metadata.dbAttr & DBATTR_DICT))
    gsi->metadata.dbAttr &= (uc)~DBATTR_DICT;
}

MVStatus
DictDeleteRecord(FILE *file, MirvakTree *htree, MVFpos fpos)
{
  if (file == nullptr || fseek(file, (long)fpos, SEEK_SET) != 0) {
    SorryDatabaseFileError("dd seek");
    return MV_ERR_SEEK;
  }
  i32 len = 0;
  MVStatus st = ReadDbRecLength(file, &len);
  if (st != MV_OK) {
    char msg[200];
    snprintf(msg, sizeof msg, "dd len %s", MVStatusMessage(st));
    SorryDatabaseFileError(msg);
    return st;
  }
  if (len <= 0) {
    SorryDatabaseFileError("dd len <= 0");
    return MV_NOT_OK;
  }
  /* only a record no key names any more: a key left naming it would name
  ** free space, and later another entry's record */
  if (H_free_record(htree, file, (Rec_Ptr)fpos, len) != 1) {
    if (H_error_number(htree) == HOLE_ERR_NAMED) SorryDatabaseFileError("dd a key still names the record");
    else if (H_error_number(htree) == HOLE_ERR_KIND) SorryDatabaseFileError("dd the index's keys do not tell which of them name records");
    else SorryMirvakTree(htree, "ddr", 0);
    return MV_NOT_OK;
  }
  return MV_OK;
}

/* ---- The changed-entry mark and the modification log --------------------- */

MVStatus
WjInsertNewChangedEntryNotation(Wenjian *w)
{
  return WjInsertStr(w, "<wow value='+' gloss='\u201C+\u201D indicates a new or changed entry "
                        "(created or edited by the user)'>");
}

MVStatus
AppendToModLogFile(FILE *f, const char *today, const char *s)
{
  if (s == nullptr || *s == 0 || *s == '\n') return MV_NOT_OK;
  if (f == nullptr || today == nullptr || strlen(today) != 10) return MV_ERR_PARAM;
  char first[11] = {0};
  MVBool newDay = fseek(f, 0, SEEK_SET) != 0 || fread(first, 1, 10, f) != 10 || memcmp(first, today, 10) != 0;
  MVBool ok = 1;
  if (newDay) {
    /* the date line at the top has the same length as the one it replaces */
    ok = fseek(f, 0, SEEK_SET) == 0 && fprintf(f, "%s\n", today) == 11;
    ok = ok && fseek(f, 0, SEEK_END) == 0 && fprintf(f, "%s\n", today) == 11;
  }
  ok = ok && fseek(f, 0, SEEK_END) == 0 && fprintf(f, "%s\n", s) > 0;
  ok = fflush(f) == 0 && ok;
  return ok ? MV_OK : MV_ERR_WRITE;
}

void
AppendToModLog(const char *s)
{
  if (s == nullptr || *s == 0 || *s == '\n') return;
  struct tm tmm;
  if (MirvakLocalTime(MirvakTimeNow(), &tmm) != MV_OK) return;
  char today[32];
  snprintf(today, sizeof today, "%04d-%02d-%02d", tmm.tm_year + 1900, tmm.tm_mon + 1, tmm.tm_mday);
  FILE *f = OpenMirvakLogFile("modification_log.mirvak");
  if (f == nullptr) return;
  AppendToModLogFile(f, today, s);
  fclose(f);
}

/* ---- The serial-number prefix ------------------------------------------- */

void
SNDialogCallback(MVStatus status, const char *buf, void *)
{
  if (status != MV_OK || buf == nullptr) return;
  if (strlen(buf) > DICT_SN_PREFIX_MAX) {
    char msg[100];
    snprintf(msg, sizeof msg, "Maximum length for serial number prefix is %d.", DICT_SN_PREFIX_MAX);
    DialogAck(msg);
    return;
  }
  SetDictSNPrefix(buf);
}

void
ChooseSerialNumberPrefix(void)
{
  static RoverDialog rover; /* lives while the dialog is open */
  RoverInitialize(&rover);
  rover.prompt = "Prefix for new serial numbers (%=date):";
  rover.defaultValue = GetDictSNPrefix();
  rover.callback = SNDialogCallback;
  RoverEdit(&rover);
}

/* ---- Buttons ------------------------------------------------------------ */

MVStatus
MakeCmdAttribute(char *buf, size_t bufSize, const char *name, const char *cmdName, const char *text,
                 MVBool bracketed, const char *after)
{
  if (buf == nullptr || bufSize == 0 || text == nullptr) return MV_ERR_PARAM;
  buf[0] = 0;
  MVBool hasSingle = strchr(text, '\'') != nullptr, hasDouble = strchr(text, '"') != nullptr;
  if ((hasSingle && hasDouble) || (bracketed && strchr(text, ']') != nullptr)) return MV_NOT_OK;
  char q = hasDouble ? '\'' : '"';
  /* without a command name the attribute holds the text alone (ab, create) */
  const char *gap = cmdName ? (bracketed ? " [" : " ") : (bracketed ? "[" : "");
  int n = snprintf(buf, bufSize, "%s=%c%s%s%s%s%s%c", name, q, cmdName ? cmdName : "", gap, text,
                   bracketed ? "]" : "", after ? after : "", q);
  if (n < 0 || (size_t)n >= bufSize) {
    buf[0] = 0;
    return MV_ERR_BUF_TOO_SMALL;
  }
  return MV_OK;
}

MVStatus
AppendCmdAttribute(Wenjian *w, const char *name, const char *cmdName, const char *text, MVBool bracketed,
                   const char *after)
{
  if (w == nullptr || text == nullptr) return MV_ERR_PARAM;
  std::string buf(strlen(text) + strlen(name) + (cmdName ? strlen(cmdName) : 0) + (after ? strlen(after) : 0) + 16,
                  '\0');
  MVStatus st = MakeCmdAttribute(&buf[0], buf.size(), name, cmdName, text, bracketed, after);
  return st == MV_OK ? WjAppendStr(w, buf.c_str()) : st;
}

MVBool
AppendCmdButton(Wenjian *w, UUsageNum u, const char *text, const char *after, const char *gloss, const char *label)
{
  std::string attr(strlen(text) + 64, '\0');
  if (MakeCmdAttribute(&attr[0], attr.size(), "cmd", UUCommandName(u), text, 1, after) != MV_OK) return 0;
  std::string s = std::string("<wow ") + attr.c_str() + " " + gloss + "/>" + label;
  WjAppendStr(w, s.c_str());
  return 1;
}

static void
appendIndent(Wenjian *w, const char *indStr)
{
  if (indStr != nullptr) WjAppendStr(w, indStr);
}

void
AppendAbbreviationsHelpButton(Wenjian *w, const char *ci, const char *indStr, MVBool)
{
  if (w == nullptr || ci == nullptr) return;
  appendIndent(w, indStr);
  WjPrintF("a", w, "<wow cmd='%s %s' %s/>open abbreviations help file", UUCommandName(UU_FILE), "abbrev.mirvak",
           "gloss='press to open the abbreviations help file'");
}

void
AppendCopyButton(Wenjian *w, const char *hw, const char *indStr, MVBool beBrief)
{
  if (w == nullptr || hw == nullptr) return;
  appendIndent(w, indStr);
  std::string label = beBrief ? std::string("copy") : std::string("copy \u2018") + hw + "\u2019 to clipboard";
  if (!AppendCmdButton(w, UU_COPY, hw, nullptr, "gloss='press to copy to clipboard'", label.c_str())) return;
  WjAppendStr(w, " ");
  AppendCmdButton(w, UU_COPY_CLOSE, hw, nullptr, "gloss='press to copy and close this window'",
                  beBrief ? "copy/close" : "copy/close window");
}

static const struct {
  const char *name, *gloss;
} engines[5] = {
  {"Google", "gloss='press for Google search in your web browser'"},
  {"GT", "gloss='press for Google Translate in your web browser'"},
  {"Baidu", "gloss='press for Baidu search in your web browser'"},
  {"Bing", "gloss='press for Bing search in your web browser'"},
  {"Yahoo", "gloss='press for Yahoo search in your web browser'"},
};

void
AppendWebSearchButton(Wenjian *w, const char *s, const char *indStr, MVBool beBrief)
{
  if (w == nullptr || s == nullptr || *s == 0) return;
  const char *p = s;
  if (ZinIsPUA(ZiNumberAdvance(&p))) return;
  /* a text that cannot be quoted gets no buttons, and then no label either */
  if (strchr(s, ']') != nullptr || (strchr(s, '\'') && strchr(s, '"'))) return;
  appendIndent(w, indStr);
  WjAppendStr(w, "search web");
  if (!beBrief) WjPrintF("a", w, " for \u2018%s\u2019", s);
  WjAppendStr(w, ":");
  for (int i = 0; i < 5; i++) {
    char after[8];
    snprintf(after, sizeof after, " %d", i);
    WjAppendStr(w, " ");
    AppendCmdButton(w, UU_WEBSEARCH, s, after, engines[i].gloss, engines[i].name);
  }
}

/* ---- Web search --------------------------------------------------------- */

/* The engines' query addresses; the text follows, percent-encoded. */
static const char *const engineAddress[5] = {
  "https://www.google.com/search?ie=UTF-8&oe=UTF-8&q=",
  "https://translate.google.com/",
  "https://www.baidu.com/s?ie=utf-8&wd=",
  "https://www.bing.com/search?q=",
  "https://search.yahoo.com/yhs/search?ei=UTF-8&p=",
};

MVStatus
MakeWebSearchAddress(const char *text, int engine, char *buf, size_t bufSize)
{
  if (text == nullptr || *text == 0 || engine < 0 || engine > 4 || buf == nullptr) return MV_ERR_PARAM;
  if (bufSize > WEB_SEARCH_ADDRESS_SIZE) bufSize = WEB_SEARCH_ADDRESS_SIZE;
  std::string a = engineAddress[engine];
  if (engine == 1) {
    const char *p = text;
    ZiNum first = ZiNumberAdvance(&p);
    if (first < 128 && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z')) a += "#en/zh-CN/";
    else if (ZinIsCJK(first) && !ZinIsPUA(first)) a += "#zh-CN/en/";
    else return MV_ERR_PARAM;
  }
  static const char hex[] = "0123456789ABCDEF";
  for (const uc *p = (const uc *)text; *p; p++) {
    if (a.size() > bufSize - 2) return MV_ERR_PARAM;
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) {
      a += (char)*p;
    } else {
      a += '%';
      a += hex[*p >> 4];
      a += hex[*p & 15];
    }
  }
  if (a.size() >= bufSize) return MV_ERR_PARAM;
  memcpy(buf, a.c_str(), a.size() + 1);
  return MV_OK;
}

MVStatus
DoWebSearch(MirvakCommand *cmd)
{
  if (cmd == nullptr || cmd->argC < 2 || cmd->argV[0] == nullptr || cmd->argV[1] == nullptr) return MV_ERR_PARAM;
  char *end = nullptr;
  long engine = strtol(cmd->argV[1], &end, 10);
  if (end == cmd->argV[1] || *end != 0) return MV_ERR_PARAM;
  char address[WEB_SEARCH_ADDRESS_SIZE];
  MVStatus st = MakeWebSearchAddress(cmd->argV[0], (int)engine, address, sizeof address);
  if (st != MV_OK) return st;
  return LaunchURL(address);
}
