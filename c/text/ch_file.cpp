/*
** ch_file.cpp: file windows. A file window is a sub-window whose usage is
** UU_FILE; its per-usage object is a MirvakFileInfo holding the file's full
** path and its read and write formats. DoUseFile, the builder of UU_FILE
** windows, reads a file into the window's document by its format: text
** through the codecs (ch_filfo), a picture page, the format chooser for a
** file it cannot decide, the flashcard programs, or a description of a data
** file. The saver (ch_save) leans on the queries here and on the report of
** a save that did not finish (SaveReportUnfinished), which opening makes
** too; what is opened is remembered in the recent lists (ch_recent_stuff).
**
** Everything read from a file and written into a generated document goes
** through the writers that quote markup (FFWritePicturePage, MakeFmtMenu).
*/
#include "text/ch_file.h"
#include "text/ch_above.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_evrec.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "draw/ch_printset.h"
#include "plat_file.h"
#include "plat_loop.h"
#include "text/ch_la.h"
#include "text/ch_link.h"
#include "text/ch_qiang.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_track.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <unistd.h>


MVBool IsFileWindow(Wenjian *w) { return UUNumber(w) == UU_FILE; }
MVBool IsFileFormatWindow(Wenjian *w) { return UUNumber(w) == UU_IMPORT_FILE; }
MVBool
IsEmptyUntitledFileWindow(Wenjian *w)
{
  return w != nullptr && WjNBytes(w) == 0 && IsFileWindow(w) && strcmp(WjTitle(w), UntitledName()) == 0;
}

MirvakFileInfo *
FileGetInfo(Wenjian *w)
{
  if (w == nullptr || !IsFileWindow(w)) return nullptr;
  MirvakFileInfo *fi = (MirvakFileInfo *)UUThing(WjUse(w));
  return fi != nullptr && fi->ready == MV_READY ? fi : nullptr;
}

void
FileFree(void *info)
{
  MirvakFileInfo *fi = (MirvakFileInfo *)info;
  if (fi == nullptr) return;
  if (!MV_CHECK_READY(fi, "MirvakFileInfo")) return;
  fi->ready = MV_FREED;
  free(fi);
}

/* File windows keep their file's record. Registered when the program is
** loaded: a file window can be made before the usages are initialised. */
static const MVUsageOps fileOps = {.saveAsInMenu = 1, .freeThing = FileFree};
static const MVCommandOps fileCommand = {.fileName = FileGetFullPath};
static const MVUsageRecord fileUsage = {
    .num = UU_FILE, .name = "file", .command = "f", .build = DoUseFile, .ops = &fileOps,
    .commandOps = &fileCommand};
/* The window that asks for the format of a file being opened. */
static const MVUsageRecord importUsage = {.num = UU_IMPORT_FILE, .name = "file format question"};
[[maybe_unused]] static const bool fileUsagesRegistered =
    UURegisterUsageAtLoad(&fileUsage) && UURegisterUsageAtLoad(&importUsage);

const char *
FileGetFullPath(Wenjian *w)
{
  MirvakFileInfo *fi = FileGetInfo(w);
  return fi ? fi->fullPath : nullptr;
}

/* Which path of the file record setFilePath sets. */
enum FilePathField { FILE_OWN_PATH, FILE_OFFERED_PATH, FILE_PLACEHOLDER_FOR };

static MVStatus
setFilePath(Wenjian *w, const char *path, FilePathField which)
{
  MirvakFileInfo *fi = FileGetInfo(w);
  if (fi == nullptr || path == nullptr) return MV_NOT_OK;
  char *field = which == FILE_OWN_PATH       ? fi->fullPath
                : which == FILE_OFFERED_PATH ? fi->offeredPath
                                             : fi->placeholderFor;
  if (strlen(path) >= MV_FILE_PATH_MAX) return MV_ERR_BUF_TOO_SMALL; /* never cut a path */
  strcpy(field, path);
  return MV_OK;
}

MVStatus FileSetFullPath(Wenjian *w, const char *path) { return setFilePath(w, path, FILE_OWN_PATH); }
MVStatus FileSetOfferedPath(Wenjian *w, const char *path) { return setFilePath(w, path, FILE_OFFERED_PATH); }
MVStatus FileSetPlaceholderFor(Wenjian *w, const char *path) { return setFilePath(w, path, FILE_PLACEHOLDER_FOR); }

MVBool
FileWouldReplacePlaceholdersFile(Wenjian *w, const char *path)
{
  MirvakFileInfo *fi = FileGetInfo(w);
  if (fi == nullptr || fi->placeholderFor[0] == 0 || path == nullptr) return 0;
  if (strcmp(fi->placeholderFor, path) == 0) return 1;
  /* a save writes through links to the file they name: so is it compared */
  PlatFileInfo a, b;
  return plat_path_info(fi->placeholderFor, &a) == MV_OK && a.exists && plat_path_info(path, &b) == MV_OK &&
         b.exists && a.device == b.device && a.inode == b.inode;
}

const char *
FileLastPlace(Wenjian *w)
{
  MirvakFileInfo *fi = FileGetInfo(w);
  if (fi == nullptr) return nullptr;
  if (fi->fullPath[0] == '/') return fi->fullPath;
  return IsUntitledName(fi->fullPath) && fi->offeredPath[0] == '/' ? fi->offeredPath : nullptr;
}

void
FileNoteDiskState(MirvakFileInfo *fi)
{
  PlatFileInfo pi;
  fi->diskKnown = plat_path_info(fi->fullPath, &pi) == MV_OK && pi.exists && !pi.isDir;
  fi->diskSize = fi->diskKnown ? pi.size : 0;
  fi->diskMtimeSec = fi->diskKnown ? pi.mtimeSec : 0;
  fi->diskMtimeNsec = fi->diskKnown ? pi.mtimeNsec : 0;
}

MVBool
FileChangedOnDisk(const MirvakFileInfo *fi)
{
  PlatFileInfo pi;
  if (fi == nullptr || !fi->diskKnown || plat_path_info(fi->fullPath, &pi) != MV_OK || !pi.exists) return 0;
  return pi.size != fi->diskSize || pi.mtimeSec != fi->diskMtimeSec || pi.mtimeNsec != fi->diskMtimeNsec;
}

static MirvakFileInfo *
newFileInfo(int site)
{
  MirvakFileInfo *fi = (MirvakFileInfo *)calloc(1, sizeof *fi);
  if (fi == nullptr) {
    SorryNoMemory(site);
    return nullptr;
  }
  fi->ready = MV_READY;
  return fi;
}

MVStatus
ChangeUseToFile(Wenjian *w)
{
  UUsage *u = w ? WjUse(w) : nullptr;
  if (u == nullptr) return MV_NOT_OK;
  MirvakFileInfo *fi = newFileInfo(1101);
  if (fi == nullptr) return MV_ERR_MEM_FULL;
  FreeThing(u);
  UUChangeNum(w, UU_FILE);
  UUSetThing(u, fi);
  return MV_OK;
}

void
ChangeFilenameToUntitled(Wenjian *w)
{
  FileSetFullPath(w, UntitledName());
  WjSetTitle(w, UntitledName());
}

MVBool
WindowContainsUntitledFile(Wenjian *w)
{
  const char *path = FileGetFullPath(w);
  return path != nullptr && (*path == 0 || IsUntitledName(path));
}

/* ---- Leftovers of an unfinished save ---------------------------------------- */

/* The user chose to see the text a killed save was writing. */
static void
openKeptText(const char *tmpPath)
{
  OpenFileInNewWindow(nullptr, tmpPath);
}

static void
reportOneUnfinished(const char *tmpPath, i64 size, i64 mtimeSec, void *data)
{
  const char *path = (const char *)data;
  char when[64] = "";
  time_t t = (time_t)mtimeSec;
  struct tm tmv;
  if (localtime_r(&t, &tmv) != nullptr) strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tmv);
  size_t n = strlen(path) + strlen(tmpPath) + 300;
  char *text = (char *)MirvakAlloc(n);
  if (text == nullptr) return;
  snprintf(text, n,
           "%s is as it was before a save that did not finish (%s). The text that save was writing, %lld "
           "bytes, is kept in %s: open it to compare, and delete it when it is no longer needed.\n"
           "Open the kept text now?",
           path, when, (long long)size, tmpPath);
  SorryWarningWithOffer("An earlier save did not finish.", text, openKeptText, tmpPath);
  MirvakFree(text);
}

void
SaveReportUnfinished(const char *path)
{
  if (path != nullptr && *path != 0) plat_replace_leftovers(path, 0, reportOneUnfinished, (void *)path);
}

MVStatus
FileSaveDiskRoom(Wenjian *w, const char *path, MirvakFileFormat ff)
{
  u64 need = (u64)WjNBytes(w);
  if (ff == FF_UNI_BIG || ff == FF_UNI_LIT) need *= 2;
  char folder[MV_FILE_PATH_MAX];
  const char *name = NameAndExtensionOnly(path);
  size_t len = (size_t)(name - path);
  if (len == 0 || len >= sizeof folder) strcpy(folder, ".");
  else {
    memcpy(folder, path, len);
    folder[len] = 0;
  }
  u64 freeBytes = 0;
  /* an unknown figure does not stop a save: the write itself will tell */
  if (plat_free_space(folder, &freeBytes) != MV_OK || freeBytes >= need) return MV_OK;
  SorryDiskFull(205);
  return MV_NOT_OK;
}

void
ComplainAboutWriteBooboos(Wenjian *w, MirvakFileFormat ff, const FFBooBoo *booboo)
{
  if (booboo == nullptr || booboo->count == 0) return;
  WjSetHighlightRange(w, booboo->pos, booboo->pos + MBCLenWouldBe(booboo->first));
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  char m1[200], m2[200];
  FFBooBooMessage(booboo, ff, m1, sizeof m1, m2, sizeof m2);
  HookAck(m1, m2);
}

void
RememberRecentFileWhenClosing(Wenjian *w)
{
  MirvakFileInfo *fi = FileGetInfo(w);
  if (fi == nullptr) return;
  RecentFileData rfd;
  FillRecentFileData(&rfd, w, fi->fullPath, fi->writeFormat ? fi->writeFormat : fi->readFormat);
  InsertRecentFile(&rfd, 0);
}

/* ---- DoUseFile ------------------------------------------------------------ */

/* A path of this many bytes or more is shown by its start and its end, so
** that the box stays on the screen and still names the file. */
#define SHOWN_PATH_MAX 700

void
FileSayNameTooLong(const char *path)
{
  std::string name = path ? path : "";
  char why[120];
  snprintf(why, sizeof why, "Cannot open file (its name is %zu bytes long; Linux opens names of at most %d bytes):",
           name.size(), MV_FILE_PATH_MAX - 1);
  if (name.size() >= SHOWN_PATH_MAX) {
    size_t head = LegalizeUTF8Position(name.c_str(), SHOWN_PATH_MAX / 2, -1);
    size_t tail = LegalizeUTF8Position(name.c_str(), name.size() - SHOWN_PATH_MAX / 2, +1);
    name = name.substr(0, head) + "\xE2\x80\xA6" + name.substr(tail); /* U+2026 where bytes are left out */
  }
  SorryGenericWarning2(why, name.c_str());
}

/* The value of a `key="value"` argument (quotes optional, up to the next
** quote) into buf; null when arg does not begin with key. */
static const char *
argValue(const char *arg, const char *key, char *buf, size_t bufSize)
{
  size_t k = strlen(key);
  if (arg == nullptr || strncasecmp(arg, key, k) != 0) return nullptr;
  const char *p = arg + k;
  if (*p == '"') p++;
  size_t n = strcspn(p, "\"");
  if (n >= bufSize) n = bufSize - 1;
  memcpy(buf, p, n);
  buf[n] = 0;
  return buf;
}

/* Opens path for reading, looking for a relative one in the help, text and
** data folders and then beside the ancestor window's file. */
static FILE *
openFileFinding(Wenjian *w, MirvakFileInfo *fi)
{
  FILE *f = MVFileOpen(fi->fullPath, "rb");
  if (f != nullptr || !PathnameIsRelative(fi->fullPath)) return f;
  static const MVPathId where[] = {HELPPATH, TEXTPATH, MAINPATH};
  char found[MV_FILE_PATH_MAX];
  for (MVPathId id : where) {
    f = OpenMirvakFile(id, fi->fullPath, "rb", found, sizeof found);
    if (f != nullptr) {
      strcpy(fi->fullPath, found);
      return f;
    }
  }
  Vindo *anc = UUVAncestor(WjUse(w));
  const char *ancPath = anc ? FileGetFullPath(VVWenjian(anc)) : nullptr;
  if (ancPath != nullptr && !IsUntitledName(ancPath)) {
    size_t dirLen = (size_t)(NameAndExtensionOnly(ancPath) - ancPath);
    if (dirLen + strlen(fi->fullPath) < sizeof found) {
      memcpy(found, ancPath, dirLen);
      strcpy(found + dirLen, fi->fullPath);
      f = MVFileOpen(found, "rb");
      if (f != nullptr) strcpy(fi->fullPath, found);
    }
  }
  return f;
}

/* "Sorry, ZIP files are unsupported." and the like, each format with a
** stop-reporting flag of its own; "Sorry, unsupported file format." for a
** format that no extension names. */
static void
warnUnsupported(MirvakFileFormat ff, const char *path)
{
  static MVBool stop[FF_UNSUPPORTED_MAX - FF_UNSUPPORTED_MIN + 1];
  char ext[16], msg[80]; /* the largest buffer GetFileExtension takes */
  MVBool named = ff > FF_UNSUPPORTED_MIN && ff <= FF_UNSUPPORTED_MAX && GetFileExtension(ext, path, sizeof ext) != nullptr;
  if (named) {
    for (char *p = ext + 1; *p; p++) *p = (char)toupper((unsigned char)*p);
    snprintf(msg, sizeof msg, "Sorry, %s files are unsupported.", ext + 1);
  } else {
    snprintf(msg, sizeof msg, "Sorry, unsupported file format.");
  }
  ReallySorryGenericWarning(msg, &stop[named ? ff - FF_UNSUPPORTED_MIN : 0]);
}

/* Reads the whole file into w; reports violations and read failures. */
static MVStatus
appendFile(Wenjian *w, FILE *f, MirvakFileInfo *fi, WjPos targetStart, WjPos targetEnd)
{
  if (fi->readFormat == FF_UNI_BIG || fi->readFormat == FF_UNI_LIT) {
    MirvakFileFormat sig = FFormatUnicodeFromSignature(f);
    if ((sig == FF_UNI_BIG || sig == FF_UNI_LIT) && sig != fi->readFormat) fi->readFormat = fi->writeFormat = sig;
  }
  FFBooBoo booboo;
  memset(&booboo, 0, sizeof booboo);
  /* The start is read at once; the rest of a long file is read as a long
  ** job behind a progress dialog. */
  WjPos inline_ = (targetEnd > 0 ? targetEnd : 0) + 10000;
  FFReadStatus rs = FFRead(w, f, fi->readFormat, inline_, 0, &booboo, 1);
  if (rs == FFREAD_OK) {
    WjAnnounceChange(w, WJ_CHANGED_ROWS);
    rs = FFRead(w, f, fi->readFormat, -1, 0, &booboo, 0);
  }
  fclose(f);
  if (rs == FFREAD_CANCEL) return MV_NOT_OK;
  if (rs != FFREAD_OK && rs != FFREAD_DONE) {
    SorryGenericWarning2("Unable to read file.", fi->fullPath);
    return MV_NOT_OK;
  }
  if (targetStart >= 0 && targetEnd >= targetStart) {
    /* the target is selected and its first row shown at the window's top */
    WjSetHighlightRangeAndLegalizeUTF8(w, targetStart, targetEnd);
    if (WjVindo(w) != nullptr) LAGoRow(w, WjLegalizeUTF8Position(w, targetStart), 0);
  }
  if (booboo.count > 0) {
    /* the format as the program names it to the user (UTF-8, Big5+) */
    const char *name = FFDescriptionString(fi->readFormat, FF_CONTEXT_MINIMAL);
    char m1[120], m2[120];
    WjSetPos(w, 0);
    snprintf(m1, sizeof m1, "%lu %s-format violation%s.", (unsigned long)booboo.count, name,
             booboo.count == 1 ? "" : "s");
    snprintf(m2, sizeof m2, "Possibly the file format is not really %s.", name);
    SorryGenericWarning2(m1, m2);
  }
  return MV_OK;
}

/* Turns Reveal Codes on for markup and program files, judged by the first
** lines that say something. */
static void
revealCodesForMarkup(Wenjian *w)
{
  char line[65];
  WjPos saved = WjGetPos(w);
  WjSetPos(w, 0);
  for (int i = 0; i < 64; i++) {
    int n = WjReadLineAndMove(w, line, sizeof line);
    if (n <= 0) break;
    size_t len = strlen(line);
    if (len <= 4) continue;
    if (strncmp(line, "<wow ", 5) == 0) break;
    if (strncmp(line, "<?xml", 5) == 0 || strncmp(line, "<html", 5) == 0 ||
        (len > 8 && (strncmp(line, "<!DOCTYPE", 9) == 0 || strncmp(line, "<zdl-list", 9) == 0)) ||
        (len > 14 && strncmp(line, "#!/usr/bin/perl", 15) == 0) ||
        (len > 20 && strncmp(line, "#!/usr/bin/env python", 21) == 0) ||
        (len > 16 && strncmp(line, "our @ISA = (\"Exporter\");", 17) == 0)) {
      w->revealCodes = 1;
      break;
    }
  }
  WjSetPos(w, saved);
}

/* The format chooser: the file's name, the question and the reopen menu;
** the window becomes the chooser and its file record is freed. */
static void
importFile(Wenjian *w, UUsage *u, MirvakFileInfo *fi, FILE *f)
{
  WjSetTitle(w, "Open File");
  FFWriteInertLine(w, NameAndExtensionOnly(fi->fullPath));
  WjPrintF("N", w, "%s", "What format is this file?");
  MakeFmtMenu(w, fi->fullPath, f, fi->writeFormat);
  UUChangeNum(w, UU_IMPORT_FILE);
  FreeThing(u);
}

/* Fills w from a file of its usage's own format (the flashcards'); the
** stream, when given, is closed either way. */
static MVStatus
OpenOwnFile(Wenjian *w, UUsage *u, const char *path, FILE *f)
{
  const MVUsageOps *ops = UUOps(UUNumber(w));
  if (ops->openFile == nullptr) {
    if (f) fclose(f);
    return MV_NOT_OK;
  }
  return ops->openFile(w, u, path, f);
}

#define FILE_URI "file://"

std::string
FileCommandArgument(const char *path)
{
  std::string p = path != nullptr ? path : "";
  /* as it stands: nothing to escape but a "%" (read as it is there), and no
  ** ".mirvak#", which would be read as a name and an anchor */
  if (!BytesNeedEscape(p, "\"<{|") && p.find("\xEE\xBF\xBF") == std::string::npos &&
      p.find(".mirvak#") == std::string::npos && p.compare(0, sizeof FILE_URI - 1, FILE_URI) != 0)
    return p;
  if (p.empty() || p[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) p = std::string(cwd) + (strcmp(cwd, "/") == 0 ? "" : "/") + p;
  }
  std::string e = EscapeBytes(p, "\"<{|#");
  for (size_t at; (at = e.find("\xEE\xBF\xBF")) != std::string::npos;) e.replace(at, 3, "%EE%BF%BF");
  return FILE_URI + e;
}

/* The path that the file command's argument arg[0..n) names: a "file://"
** form (FileCommandArgument) with its escapes undone; any other as it
** stands. */
static std::string
pathOfArgument(const char *arg, size_t n)
{
  std::string a(arg, n), raw;
  size_t k = sizeof FILE_URI - 1;
  if (a.compare(0, k, FILE_URI) == 0 && a.size() > k && a[k] == '/' && UnescapeBytes(a.substr(k), &raw) &&
      raw.find('\0') == std::string::npos)
    return raw;
  return a;
}

MVStatus
DoUseFile(Wenjian *w)
{
  UUsage *u = w ? WjUse(w) : nullptr;
  if (u == nullptr) return MV_NOT_OK;
  /* 1. the record */
  MirvakFileInfo *fi = newFileInfo(1100);
  if (fi == nullptr) return MV_ERR_MEM_FULL;
  UUFull(u, 1);
  UUSetThing(u, fi);
  /* 2. path and anchor */
  const char *arg = UUArg(u, 1);
  if (arg == nullptr) arg = UntitledName();
  if (*arg == '"') arg++;
  size_t n = strcspn(arg, "\"");
  char anchor[100] = "";
  const char *hash = strchr(arg, '#');
  const char *mv = strstr(arg, ".mirvak#");
  if (hash != nullptr && mv != nullptr && mv + 7 == hash && (size_t)(hash - arg) < n) {
    snprintf(anchor, sizeof anchor, "%.*s", (int)(n - (size_t)(hash - arg) - 1), hash + 1);
    n = (size_t)(hash - arg);
  }
  std::string path = pathOfArgument(arg, n);
  if (path.size() >= sizeof fi->fullPath) { /* never cut short: said, and not opened */
    FileSayNameTooLong(path.c_str());
    return MV_NOT_OK;
  }
  memcpy(fi->fullPath, path.c_str(), path.size() + 1);
  /* 3. untitled: an empty document */
  if (IsUntitledName(fi->fullPath)) {
    WjSetTitle(w, UntitledName());
    return MV_OK;
  }
  /* 4. the file */
  FILE *f = openFileFinding(w, fi);
  if (f == nullptr) {
    SorryFileNotFound(fi->fullPath);
    return MV_NOT_OK;
  }
  /* 5. canonical path and format */
  char canon[PATH_MAX];
  if (realpath(fi->fullPath, canon) != nullptr && strlen(canon) < sizeof fi->fullPath) strcpy(fi->fullPath, canon);
  FileNoteDiskState(fi); /* before reading: a change made while it reads is a change */
  SaveReportUnfinished(fi->fullPath);
  int cur = 2;
  const char *a = UUArg(u, cur);
  if (a != nullptr && ReadFileFormatSpec(a, &fi->readFormat) == MV_OK) a = UUArg(u, ++cur);
  else fi->readFormat = FFAnalyze(f, fi->fullPath);
  /* 6. unsupported formats */
  if (fi->readFormat >= FF_UNSUPPORTED_MIN && fi->readFormat <= FF_UNSUPPORTED_MAX) {
    fclose(f);
    warnUnsupported(fi->readFormat, fi->fullPath);
    return MV_NOT_OK;
  }
  /* 7. by format */
  fi->writeFormat = fi->readFormat;
  switch (fi->readFormat) {
  case FF_UNKNOWN:
    importFile(w, u, fi, f);
    fclose(f);
    return MV_OK;
  case FF_PICTURE:
    fclose(f);
    FFWritePicturePage(w, fi->fullPath);
    if (strchr(NameAndExtensionOnly(fi->fullPath), '.') == nullptr) ChangeFilenameToUntitled(w);
    else WjSetTitle(w, NameAndExtensionOnly(fi->fullPath));
    return MV_OK;
  case FF_SPLASH: /* read by name: the stream is not passed on */
    fclose(f);
    f = nullptr;
    [[fallthrough]];
  case FF_FLASH: {
    /* a format some usage shows: the document becomes that usage's */
    const MVUsageRecord *r = UURecordOfFormat(fi->readFormat);
    if (r == nullptr) {
      if (f) fclose(f);
      return MV_NOT_OK;
    }
    char path[MV_FILE_PATH_MAX];
    strcpy(path, fi->fullPath);
    UUChangeNum(w, r->num);
    FreeThing(u);
    return OpenOwnFile(w, u, path, f);
  }
  case FF_MV_DATA:
    FeatureDescribeMirvakDataFile(w, fi->fullPath, f);
    fclose(f);
    return MV_OK;
  default: break;
  }
  /* text: title, position, target range */
  char val[100];
  if (argValue(a, "title=", val, sizeof val)) {
    WjSetTitle(w, val);
    a = UUArg(u, ++cur);
  } else {
    WjSetTitle(w, NameAndExtensionOnly(fi->fullPath));
  }
  long topRow = -1;
  if (argValue(a, "pos=", val, sizeof val)) {
    topRow = strtol(val, nullptr, 10);
    if (topRow < 0 || topRow > DiskFileSize(fi->fullPath)) topRow = -1;
    a = UUArg(u, ++cur);
  }
  unsigned long t0 = 0, t1 = 0;
  WjPos targetStart = -1, targetEnd = -1;
  if (a != nullptr && (sscanf(a, "%lu-%lu", &t0, &t1) == 2 || sscanf(a, "[%lu-%lu]", &t0, &t1) == 2) &&
      t0 <= t1 && t1 <= (unsigned long)INT32_MAX) {
    targetStart = (WjPos)t0;
    targetEnd = (WjPos)t1;
  }
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  if (appendFile(w, f, fi, targetStart, targetEnd) != MV_OK) return MV_NOT_OK;
  /* the proverbs file is read with the toolbar's back and forward tools */
  if (strcmp(NameAndExtensionOnly(fi->fullPath), "yanyu.mirvak") == 0) ShellShowNavigationTools();
  revealCodesForMarkup(w);
  if (anchor[0] != 0) {
    WjPos at = WjGoToAnchor(w, anchor);
    if (at < 0) SorryGenericWarning2("Anchor not found:", anchor);
    else LAGoRow(w, at, 0); /* the row holding the anchor, from its start */
  } else if (topRow >= 0) {
    LASet(w, 0, (WjPos)topRow);
  }
  if (CfgOptionOpenEdit(2)) WjEditingIsEnabled(w, 1);
  RememberRecentFileWhenClosing(w);
  return MV_OK;
}

/* ---- opening in a new window ------------------------------------------------ */

static MirvakRecentStuffList *postponedFileStuff; /* files waiting to be opened */
static MVBool openingPostponed;                   /* OpenPostponedFile is running */
static MVBool inFileChooser;                      /* MirdowsInFileDialog */
static MVBool ownDialogOpen;                      /* OwnDialogIsOpen */
static MVBool instantLookupHeld;                  /* InstantLookupIsInhibited */

MVBool MirdowsInFileDialog(MVBoolOp op) { return GetSetOrToggle(&inFileChooser, op); }
MVBool OwnDialogIsOpen(MVBoolOp op) { return GetSetOrToggle(&ownDialogOpen, op); }
MVBool InstantLookupIsInhibited(MVBoolOp op) { return GetSetOrToggle(&instantLookupHeld, op); }

/* Opens arriving while a dialog (ours or the OS's) is open, a job prints,
** the conversion bar is up or the mouse is tracked wait for the timer. */
MVBool
MirvakIsTooBusyToOpenFile(void)
{
  return inFileChooser || MirdowsPrinting() || ownDialogOpen || TextConversion()->cvtBarIsOpen() ||
         MirvakIsWaitingForMouseUp();
}

Wenjian *
FindAndEnlargeFileWindow(const char *path, MVBool enlarge)
{
  for (Vindo *v = VVFirstGlobal(); v != nullptr; v = VVNextGlobal(v)) {
    Wenjian *w = VVWenjian(v);
    const char *p = FileGetFullPath(w);
    if (p == nullptr || strcmp(p, path) != 0) continue;
    if (enlarge) {
      QiangRestoreIfMinimized(VVQiang(v));
      ShellVVSetCurrent(v);
      ShellMaximizeSubWindow(v);
    }
    return w;
  }
  return nullptr;
}

/* The window already showing the file an absolute fileName names, made
** current and maximised; null when none. A window keeps its file's path
** with every link, "." and ".." resolved, and so is the name asked for
** (typed by hand, or reached through a link) before the two are compared. */
static Wenjian *
bringShownFileForward(const char *fileName)
{
  char canon[PATH_MAX];
  if (fileName[0] == '/' && realpath(fileName, canon) != nullptr) fileName = canon;
  return FindAndEnlargeFileWindow(fileName, 1);
}

/* Opens fileName in a new window with format ff (0: detect) and top row
** topRow (-1: none); the document, or null (also when the open was queued). */
static Wenjian *
openInNewWindow(MirvakEvent *e, const char *fileName, MirvakFileFormat ff, long topRow)
{
  if (fileName == nullptr || *fileName == 0) return nullptr;
  MVBool untitled = IsUntitledName(fileName);
  if (!untitled && MirvakIsTooBusyToOpenFile()) {
    StuffMetadata md = {(u32)ff, (u32)topRow, 0, 0};
    if (postponedFileStuff == nullptr) postponedFileStuff = NewRecentStuff(1000);
    InsertRecentStuff(postponedFileStuff, 2, fileName, &md);
    return nullptr;
  }
  if (!untitled) {
    Wenjian *shown = bringShownFileForward(fileName);
    if (shown != nullptr) {
      RecentFileData rfd;
      FillRecentFileData(&rfd, nullptr, FileGetFullPath(shown), ff);
      InsertRecentFile(&rfd, 0);
      return shown;
    }
  }
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_FILE);
  c.event = e;
  /* the command reads its argument up to a double quote: a name holding
  ** one goes in its escaped form (kept here: the command holds pointers) */
  std::string arg = FileCommandArgument(fileName);
  AddMirvakCommandArg(&c, arg.c_str());
  char charset[40], pos[40];
  if (ff != FF_UNKNOWN && FFShortName(ff) != nullptr) {
    snprintf(charset, sizeof charset, "charset=\"%s\"", FFShortName(ff));
    AddMirvakCommandArg(&c, charset);
  }
  if (topRow >= 0) {
    snprintf(pos, sizeof pos, "pos=\"%ld\"", topRow);
    AddMirvakCommandArg(&c, pos);
  }
  return UUDispatcher()->openWindow(nullptr, ROW_ANY, &c);
}

Wenjian *
OpenFileInNewWindow(MirvakEvent *e, const char *fileName)
{
  return openInNewWindow(e, fileName, FF_UNKNOWN, -1);
}

Wenjian *
OpenUntitledFileWindow(void)
{
  return openInNewWindow(nullptr, UntitledName(), FF_UNKNOWN, -1);
}

void
OpenPostponedFile(void)
{
  if (openingPostponed || postponedFileStuff == nullptr || postponedFileStuff->count == 0) return;
  if (MirvakIsTooBusyToOpenFile()) return;
  openingPostponed = 1;
  char name[MV_FILE_PATH_MAX];
  StuffMetadata md;
  MVStatus st = ShiftRecentStuff(postponedFileStuff, name, sizeof name, &md);
  if (st == MV_OK) openInNewWindow(nullptr, name, (MirvakFileFormat)md.alpha, (long)(i32)md.beta);
  else if (st == MV_ERR_BOGUS_STRUCT) SorryGenericWarning("A queued file name was lost.");
  else if (st == MV_ERR_BUF_TOO_SMALL) { /* never fits: said, and dropped */
    const char *first = GetRecentStuffItemStr(postponedFileStuff, 1, nullptr);
    FileSayNameTooLong(first ? first : "");
    ClearOneRecentStuffItem(postponedFileStuff, 1);
  }
  openingPostponed = 0;
}

void
DoOpenRecentFile(MirvakEvent *e, int index)
{
  RecentFileData rfd;
  const char *name = GetRecentFileName(index, &rfd);
  if (name == nullptr) return;
  MVBool shift = e != nullptr ? WEGetShift(e) : plat_key_down(PLAT_KEY_SHIFT);
  if (shift || !FileExists(name)) {
    ClearOneRecentFileItem(index, name, shift);
    return;
  }
  /* the list entry may move while the file opens: keep what is needed */
  char path[MV_FILE_PATH_MAX];
  if (strlen(name) >= sizeof path) {
    FileSayNameTooLong(name);
    return;
  }
  strcpy(path, name);
  WjPos s0 = rfd.highlightStart, s1 = rfd.highlightEnd;
  /* a flashcard stack that an older list recorded as text opens as a stack */
  MirvakFileFormat ff = rfd.ff;
  if (FILE *f = MVFileOpen(path, "rb")) {
    if (FFOwnedFormat(f, path) != FF_UNKNOWN) ff = FF_UNKNOWN;
    fclose(f);
  }
  Wenjian *w = openInNewWindow(e, path, ff, rfd.topRowPos >= 0 ? (long)rfd.topRowPos : -1);
  if (w == nullptr) {
    ShellMakeSureMirvakHasAWindow();
    return;
  }
  if (IsFileFormatWindow(w)) return; /* the format chooser */
  if (s0 >= 0 && s1 >= s0 && s1 <= WjNBytes(w)) WjSetHighlightRangeAndLegalizeUTF8(w, s0, s1);
}

/* ---- Other ways in ---------------------------------------------------------- */

Wenjian *
OpenFileWindowWithoutEditing(MirvakEvent *e, const char *fileName, Disco *d, MVRow row, MirvakFileFormat ff)
{
  if (fileName == nullptr || *fileName == 0) return nullptr;
  if (!IsUntitledName(fileName) && MirvakIsTooBusyToOpenFile()) return openInNewWindow(e, fileName, ff, -1);
  if (!IsUntitledName(fileName)) {
    Wenjian *shown = bringShownFileForward(fileName);
    if (shown != nullptr) return shown;
  }
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_FILE);
  c.event = e;
  std::string arg = FileCommandArgument(fileName); /* a name holding a quote, escaped */
  AddMirvakCommandArg(&c, arg.c_str());
  char charset[40];
  if (ff != FF_UNKNOWN && FFShortName(ff) != nullptr) {
    snprintf(charset, sizeof charset, "charset=\"%s\"", FFShortName(ff));
    AddMirvakCommandArg(&c, charset);
  }
  /* the option is suspended for this one open and restored whatever happens */
  MVBool openEdit = CfgOptionOpenEdit(MV_ASK);
  CfgOptionOpenEdit(0);
  Wenjian *w = UUDispatcher()->openWindow(d, row, &c);
  CfgOptionOpenEdit(openEdit);
  return w;
}

Wenjian *
QuickOpenFile(const char *fileName)
{
  if (fileName == nullptr || *fileName == 0) return nullptr;
  FILE *f = MVFileOpen(fileName, "rb");
  if (f == nullptr) return nullptr;
  MirvakFileFormat ff = FFAnalyze(f, fileName);
  if (ff == FF_UNKNOWN || !FFormatIsText(ff)) {
    fclose(f);
    return nullptr;
  }
  Wenjian *w = WjTemp();
  if (w == nullptr) {
    fclose(f);
    return nullptr;
  }
  FFReadStatus rs = FFRead(w, f, ff, -1, 0, nullptr, 1);
  fclose(f);
  if (rs != FFREAD_OK && rs != FFREAD_DONE) {
    WjFree(w);
    return nullptr;
  }
  WjSetPos(w, 0);
  return w;
}

void
DoReopen(void)
{
  Vindo *v = VVCurrent();
  Wenjian *cur = v ? VVWenjian(v) : nullptr;
  MirvakFileInfo *fi = FileGetInfo(cur);
  if (fi == nullptr || IsUntitledName(fi->fullPath)) return;
  FILE *f = MVFileOpen(fi->fullPath, "rb");
  if (f == nullptr) {
    SorryFileNotFound(fi->fullPath);
    return;
  }
  /* the record is copied before the new window can move the current one */
  MirvakFileInfo copy = *fi;
  Wenjian *w = OpenUntitledFileWindow();
  MirvakFileInfo *nfi = FileGetInfo(w);
  if (nfi == nullptr) {
    fclose(f);
    return;
  }
  *nfi = copy;
  WjWipe(w);
  importFile(w, WjUse(w), nfi, f);
  fclose(f);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
}

static Wenjian *
cloneInto(Wenjian *from, const char *title, MVBool revealCodes)
{
  if (from == nullptr) return nullptr;
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return nullptr;
  if (WjCopyAll(w, from) != MV_OK) {
    SorryGenericWarning("Unable to copy the document.");
    return w;
  }
  if (title != nullptr && *title != 0) WjSetTitle(w, title);
  if (revealCodes) WjCodesAreRevealed(w, 1);
  WjSetPos(w, 0);
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
  return w;
}

Wenjian *CloneWenjianWithTitle(Wenjian *w, const char *title) { return cloneInto(w, title, 0); }
Wenjian *CloneWenjianWithTitleRevealCodes(Wenjian *w, const char *title) { return cloneInto(w, title, 1); }
Wenjian *CloneWenjianAsUntitled(Wenjian *w) { return cloneInto(w, nullptr, 0); }

MVStatus
GetFolderFromWindow(Wenjian *w, char *buf, size_t bufSize)
{
  const char *path = FileGetFullPath(w);
  if (path == nullptr || buf == nullptr || IsUntitledName(path)) return MV_NOT_OK;
  size_t n = (size_t)(NameAndExtensionOnly(path) - path);
  if (n >= bufSize) return MV_NOT_OK;
  memcpy(buf, path, n);
  buf[n] = 0;
  return MV_OK;
}

/* Read-only here means the file exists and we may not write it. */
MVBool
FileIsReadOnly(Wenjian *w)
{
  const char *path = FileGetFullPath(w);
  if (path == nullptr || IsUntitledName(path) || !FileExists(path)) return 0;
  return access(path, W_OK) != 0;
}

/* A file window holding one of the program's own pages (a relative path,
** or the data folder's welcome page or help documents) must be saved under
** a new name: a Save would write over the data folder's copy. */
MVBool
WindowContainsGeneratedFileForSaveAs(Wenjian *w)
{
  const char *path = FileGetFullPath(w);
  if (path == nullptr || *path == 0 || IsUntitledName(path)) return 0;
  /* opened under its full path like any other file, so told by its place */
  return PathnameIsRelative(path) || IsDataFoldersOwnPage(path);
}
