/*
** ch_filfo.cpp: which formats a file or a text can have, what each is
** called, which the user may choose where, and how the format of a file
** about to be opened is found: from its extension, its first bytes, a
** whole-file UTF-8 check and the rules file "formats.mirvak".
**
** The rules file lives in the database folder and is outside input: its
** lines are read with the codecs' line reader (at most 200 bytes each) and
** anything it does not recognise resets the current format. The reopen menu
** writes the file's name and samples of its text into a document; that
** text comes from outside too, so it is made inert before it is written
** (see InertText): it can never form a tag or a stack there.
*/
#include "text/ch_filfo_int.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "draw/ch_pic.h"
#include "text/ch_above.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstring>
#include <string>

/* ---- Names and lists ------------------------------------------------------------- */

MVBool FFormatIsUnicode(MirvakFileFormat ff) { return ff >= FF_UNI_BIG && ff <= FF_UTF8; }
MVBool FFormatIsUnsupported(MirvakFileFormat ff) { return ff >= FF_UNSUPPORTED_MIN && ff <= FF_UNSUPPORTED_MAX; }

MVBool
FFormatIsText(MirvakFileFormat ff)
{
  return FFormatIsUnicode(ff) || (ff >= FF_BIG5 && ff <= FF_ASCII) || ff == FF_LATIN1 || ff == FF_MACROMAN;
}

const char *
FFDescriptionString(MirvakFileFormat ff, FilfoContext context)
{
  MVBool lng = context != FF_CONTEXT_MINIMAL;
  switch (ff) {
  case FF_UNI_BIG:
    if (!lng) return "UTF-16BE";
    return context == FF_CONTEXT_SAVE_AS ? "Unicode UTF-16 (recommended, international)"
                                         : "Unicode UTF-16 (ISO 10646, international)";
  case FF_UNI_LIT: return lng ? "Little-endian UTF-16" : "UTF-16LE";
  case FF_UTF8: return lng ? "UTF-8 (8-bit UCS Transformation Format)" : "UTF-8";
  case FF_PICTURE: return "Picture";
  case FF_BIG5: return lng ? "Big5+ (Big Five Plus, Taiwan)" : "Big5+";
  case FF_GB: return lng ? "GB (Guojia Biaozhun 18030, PRC standard)" : "GB";
  case FF_HZ: return lng ? "HZ (old 7-bit variant of GB2312)" : "HZ";
  case FF_ASCII: return lng ? "ASCII (American English, 7-bit)" : "ASCII";
  case FF_SPLASH:
  case FF_FLASH: return "Flashcard";
  case FF_LATIN1: return lng ? "Latin1 (European, ISO-8859-1)" : "Latin1";
  case FF_MACROMAN: return lng ? "Macintosh Roman (extended ASCII)" : "MacRoman";
  case FF_SOUND_WAV: return "Sound";
  default: return "Unknown";
  }
}

static const struct {
  const char *name;
  MirvakFileFormat ff;
} fmtName[9] = {{"big5", FF_BIG5},         {"gb", FF_GB},           {"hz", FF_HZ},
                {"utf8", FF_UTF8},         {"ascii", FF_ASCII},     {"utf-16be", FF_UNI_BIG},
                {"utf-16le", FF_UNI_LIT},  {"latin1", FF_LATIN1},   {"macroman", FF_MACROMAN}};

const char *
FFShortName(MirvakFileFormat ff)
{
  for (const auto &f : fmtName)
    if (f.ff == ff) return f.name;
  return nullptr;
}

static const MirvakFileFormat clipboardList[] = {FF_BIG5, FF_GB, FF_UTF8, FF_ASCII, FF_LATIN1, FF_MACROMAN, FF_UNI_BIG, 0};
static const MirvakFileFormat importList[] = {FF_BIG5,  FF_GB,       FF_HZ,      FF_UTF8,    FF_ASCII,
                                              FF_LATIN1, FF_MACROMAN, FF_UNI_BIG, FF_UNI_LIT, 0};
static const MirvakFileFormat exportList[] = {FF_UNI_BIG, FF_UTF8,  FF_UNI_LIT, FF_GB,
                                              FF_BIG5,    FF_ASCII, FF_LATIN1,  FF_MACROMAN, 0};
static const MirvakFileFormat searchList[] = {FF_UTF8, FF_BIG5, FF_GB, FF_HZ, FF_UNI_BIG, FF_UNI_LIT, 0};

const MirvakFileFormat *FFListForClipboard(void) { return clipboardList; }
const MirvakFileFormat *FFListForImport(void) { return importList; }
const MirvakFileFormat *FFListForExport(void) { return exportList; }
const MirvakFileFormat *FFListForSearchDefault(void) { return searchList; }

/* ---- Labels and attribute values --------------------------------------------------- */

static MVBool StartsWith(const char *s, const char *p) { return strncmp(s, p, strlen(p)) == 0; }

MirvakFileFormat
FormatFromAttrib(const char *t)
{
  if (t == nullptr) return FF_UNKNOWN;
  if (StartsWith(t, "utf8") || StartsWith(t, "utf-8")) return FF_UTF8;
  if (StartsWith(t, "utf-16be")) return FF_UNI_BIG;
  if (StartsWith(t, "utf-16le")) return FF_UNI_LIT;
  if (StartsWith(t, "gb")) return FF_GB;
  if (StartsWith(t, "big5")) return FF_BIG5;
  if (StartsWith(t, "latin1") || StartsWith(t, "iso-8859-1")) return FF_LATIN1;
  if (StartsWith(t, "macroman")) return FF_MACROMAN;
  return FF_UNKNOWN;
}

MirvakFileFormat
FFormatFromShortName(const char *name, size_t len)
{
  char buf[20];
  if (name == nullptr || len < 1 || len > 19) return FF_UNKNOWN;
  memcpy(buf, name, len);
  buf[len] = 0;
  MirvakStrLwr(buf);
  for (const auto &f : fmtName)
    if (strcmp(buf, f.name) == 0) return f.ff;
  return FormatFromAttrib(buf);
}

MVStatus
ReadFileFormatSpec(const char *text, MirvakFileFormat *ff)
{
  if (text == nullptr || MirvakStrNICmp(text, "charset=", 8) != 0 || strlen(text) < 8) return MV_NOT_OK;
  const char *v = text + 8;
  if (*v == '\'' || *v == '"') v++;
  size_t n = strcspn(v, "'\"\n\r \t");
  MirvakFileFormat f = FFormatFromShortName(v, n);
  if (f == FF_UNKNOWN) return MV_NOT_OK;
  *ff = f;
  return MV_OK;
}

MVBool
FileNameHasMirvakExtension(const char *name)
{
  char ext[16];
  return name != nullptr && GetFileExtension(ext, name, sizeof ext) != nullptr && MirvakStrICmp(ext, ".mirvak") == 0;
}

MirvakFileFormat
GetUnsupportedFileFormatFromExtension(const char *ext)
{
  static const char *const exts[26] = {".app", ".bz2", ".bzip2", ".com", ".cpt", ".dmg", ".exe",
                                       ".gz",  ".gzip", ".pdf",  ".rar", ".sit", ".sitx", ".tar",
                                       ".zip", ".djvu", ".xls",  ".xlsx", ".doc", ".docx", ".ppt",
                                       ".pptx", ".one", ".odt",  ".ods", ".odp"};
  for (int i = 0; ext != nullptr && i < 26; i++)
    if (MirvakStrICmp(ext, exts[i]) == 0) return FF_APP + i;
  return FF_UNKNOWN;
}

MirvakFileFormat FFormatDefaultForSaving(void) { return CfgOptionSaveAsUTF8(MV_ASK) ? FF_UTF8 : FF_UNI_BIG; }

/* ---- Detection ---------------------------------------------------------------------- */

MirvakFileFormat
FFormatUnicodeFromSignature(FILE *file)
{
  uc b[2];
  rewind(file);
  size_t n = fread(b, 1, 2, file);
  rewind(file);
  if (n == 2 && b[0] == 0xFE && b[1] == 0xFF) return FF_UNI_BIG;
  if (n == 2 && b[0] == 0xFF && b[1] == 0xFE) return FF_UNI_LIT;
  return FF_UTF8;
}

/* A label after "charset=" or in an XML declaration: lower case already. */
static MirvakFileFormat
LabelAfter(const char *p)
{
  while (*p == ' ' || *p == '"' || *p == '\'') p++;
  return FormatFromAttrib(p);
}

MirvakFileFormat
FFormatFromSignature(FILE *file)
{
  char head[257];
  rewind(file);
  size_t n = fread(head, 1, 256, file);
  rewind(file);
  if (n < 2) return FF_UNKNOWN;
  const uc *u = (const uc *)head;
  if (u[0] == 0xFE && u[1] == 0xFF) return FF_UNI_BIG;
  if (u[0] == 0xFF && u[1] == 0xFE) return FF_UNI_LIT;
  if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) return FF_UTF8;
  head[n] = 0;
  MirvakStrLwr(head);
  if (MatchTag(head, "?xml") > 0) {
    char label[40];
    if (CopyTagAttributeEquals(head, "encoding", label, sizeof label) == 0) return FF_UTF8;
    MirvakFileFormat f = LabelAfter(label);
    return f ? f : FF_UTF8;
  }
  const char *cs = strstr(head, "charset=");
  if (cs) {
    MirvakFileFormat f = LabelAfter(cs + 8);
    if (f) return f;
  }
  const char *utf = strstr(head, "utf");
  if (utf && (utf[3] == '8' || (utf[3] == '-' && utf[4] == '8'))) return FF_UTF8;
  MVFpos size = FileSize(file);
  if (size < 0 || size > 299999) return FF_UNKNOWN;
  MirvakFileFormat verdict = FF_UTF8;
  int32_t c;
  while ((c = FFGetXlatToUnicodeAllowIllegal(file, FF_UTF8)) != FF_EOF)
    if (c == FF_ILLEGAL) {
      verdict = FF_UNKNOWN;
      break;
    }
  rewind(file);
  return verdict;
}

/* The rules of "formats.mirvak" for an extension (with its dot). */
static MirvakFileFormat
FormatFromRulesFile(const char *ext)
{
  FILE *f = OpenMirvakFile(BINPATH, "formats.mirvak", "rb", nullptr, 0);
  if (f == nullptr) return FF_UNKNOWN;
  MirvakFileFormat enc = FFormatUnicodeFromSignature(f), current = FF_UNKNOWN, answer = FF_UNKNOWN;
  char line[205];
  while (FFGetLine(line, sizeof line, f, enc) != nullptr) {
    if (line[0] == '*') {
      char *frag = line + 1, *end = strchr(frag, '*');
      if (end) *end = 0;
      MirvakStrLwr(frag);
      if (strstr(ext, frag) != nullptr) {
        answer = current;
        break;
      }
    } else if (line[0] != 0) {
      if (ReadFileFormatSpec(line, &current) != MV_OK) current = FF_UNKNOWN;
    }
  }
  fclose(f);
  return answer;
}

MirvakFileFormat
FFormatFromFileName(const char *fileName, MVBool checkingNameConsistent)
{
  MVBool armed = 0;
  char ext[16];
  if (fileName == nullptr) return FF_UNKNOWN;
  if (!checkingNameConsistent && CfgOptionOpenAsUTF8(MV_ASK)) {
    if (strcmp(NameAndExtensionOnly(fileName), ".bash_history") == 0) return FF_UTF8;
    armed = 1;
  }
  if (GetFileExtension(ext, fileName, sizeof ext) == nullptr) return FF_UNKNOWN;
  if (armed) {
    static const char *const textExts[] = {".txt", ".htm", ".html", ".csv", ".xml", ".cmap"};
    for (const char *e : textExts)
      if (MirvakStrICmp(ext, e) == 0) return FF_UTF8;
  }
  MirvakFileFormat f = GetUnsupportedFileFormatFromExtension(ext);
  return f ? f : FormatFromRulesFile(ext);
}

/* Whether the usage that shows files of format ff recognises this one. */
static MVBool
IsFileOfFormat(MirvakFileFormat ff, FILE *file, const char *fileName)
{
  const MVUsageRecord *r = UURecordOfFormat(ff);
  const MVUsageOps *ops = r ? r->ops : nullptr;
  return ops != nullptr && ops->isOwnFile != nullptr && ops->isOwnFile(file, fileName);
}

MirvakFileFormat
FFOwnedFormat(FILE *file, const char *fileName)
{
  if (file == nullptr) return FF_UNKNOWN;
  for (MirvakFileFormat ff : {FF_FLASH, FF_SPLASH})
    if (IsFileOfFormat(ff, file, fileName)) return ff;
  return FF_UNKNOWN;
}

MirvakFileFormat
FFAnalyze(FILE *file, const char *fileName)
{
  ffHzMode = 0;
  if (file == nullptr) return FF_UNKNOWN;
  if (IsFileOfFormat(FF_FLASH, file, fileName)) return FF_FLASH;
  if (FileNameHasMirvakExtension(fileName)) return FFormatUnicodeFromSignature(file);
  if (fileName && FileNameHasMirvakDataExtension(fileName)) return FF_MV_DATA;
  MirvakFileFormat f = FFormatFromSignature(file);
  if (f == FF_UNKNOWN) {
    if (fileName && PicFileType(fileName) > 0) return FF_PICTURE;
    if (IsFileOfFormat(FF_SPLASH, file, fileName)) return FF_SPLASH;
    return FFormatFromFileName(fileName, 0);
  }
  if (f == FF_UTF8) {
    MirvakFileFormat byName = FFormatFromFileName(fileName, 0);
    return byName ? byName : FF_UTF8;
  }
  return f;
}

/* ---- Consistency before saving --------------------------------------------------------- */

static const char *
ShortLabel(MirvakFileFormat ff)
{
  return FFDescriptionString(ff, FF_CONTEXT_MINIMAL);
}

MVStatus
ConfirmNameConsistentWithFormat(const char *name, MirvakFileFormat *ff, Vindo *v, MVBool *consistent)
{
  MirvakFileFormat implied;
  *consistent = 1;
  if (!FileNameHasMirvakExtension(name)) {
    implied = FFormatFromFileName(name, 1);
    if (implied == FF_UNKNOWN || implied == *ff) return MV_OK;
  } else {
    if (FFormatIsUnicode(*ff)) return MV_OK;
    implied = FFormatDefaultForSaving();
  }
  char q1[700], q2[200];
  snprintf_safer(q1, sizeof q1, "The name %s implies %s format,", NameAndExtensionOnly(name), ShortLabel(implied));
  snprintf_safer(q2, sizeof q2, "not %s format. Change the format to %s now?", ShortLabel(*ff), ShortLabel(implied));
  MVAnswer answer = HookAsk(MV_QUESTION_YES_NO_CANCEL, v, q1, q2);
  if (answer == MV_ANSWER_YES) {
    *ff = implied;
    return MV_OK;
  }
  *consistent = 0;
  return answer == MV_ANSWER_NO ? MV_NOT_OK : MV_ERR_CANCELED;
}

/* ---- Text from outside in generated documents ------------------------------------------- */

/* Appends zin to s, made inert: "<" and "{" would begin a tag or a stack in
** a document, so they are written as their full-width forms. */
static void
AppendInert(std::string &s, ZiNum zin)
{
  char mbc[5];
  if (zin == '<') zin = 0xFF1C;
  else if (zin == '{') zin = 0xFF5B;
  s.append(mbc, (size_t)ZinToMBC(zin, mbc));
}

/* Appends the UTF-8 text s to out, made inert. */
static void
AppendInertText(std::string &out, const char *s)
{
  while (*s) {
    int n;
    ZiNum z = ZiNumberLen(s, &n);
    AppendInert(out, z == ZI_BAD ? 0xFFFD : z);
    s += n;
  }
}

MVStatus
FFWriteInertLine(Wenjian *w, const char *text)
{
  if (w == nullptr || text == nullptr) return MV_ERR_PARAM;
  std::string shown;
  AppendInertText(shown, text);
  return WjPrintF("N", w, "%s", shown.c_str()) == 0 ? MV_ERR_DISK_FULL : MV_OK;
}

MVStatus
FFWritePicturePage(Wenjian *w, const char *fileName)
{
  if (w == nullptr || fileName == nullptr) return MV_ERR_PARAM;
  const char *name = NameAndExtensionOnly(fileName);
  std::string shown;
  AppendInertText(shown, name);
  if (WjPrintF("N", w, "Picture File %s:", shown.c_str()) == 0) return MV_ERR_DISK_FULL;
  /* a name such as "2A6D6.png" names its character; every digit is shown */
  size_t digits = 0;
  while (digits < 8 && IsHexDigit((uc)name[digits])) digits++;
  ZiNum z = digits ? (ZiNum)strtoul(std::string(name, digits).c_str(), nullptr, 16) : 0;
  if (digits && ZinIsCJK(z)) {
    char mbc[5];
    ZinToMBCZero(z, mbc);
    WjPrintF("N", w, "(%.*s is Unicode for %s)", (int)digits, name, mbc);
  }
  MVBool apos = strchr(fileName, '\'') != nullptr, quote = strchr(fileName, '"') != nullptr;
  if (apos && quote) return MV_OK; /* no quoting can hold it */
  char q = apos ? '"' : '\'';
  /* built whole: a formatted line is cut at 2,999 bytes, and a long path
  ** would lose the tag's end */
  for (int row = 1; row <= 8; row++) {
    std::string line = std::string("<center><img row=") + q + std::to_string(row) + "/8" + q + " src=" + q + fileName +
                       q + "></center>";
    if (WjAppendWithNewline(w, line.c_str()) != MV_OK) return MV_ERR_DISK_FULL;
  }
  return MV_OK;
}

/* ---- The reopen menu ------------------------------------------------------------------ */

/* A sample of the file decoded in ff from its current position: white space
** folded, runs cut to two, at most 54 bytes and then one more character.
** *cjk tells whether a character at or above U+3400 was seen; *eof whether
** the file ended. */
static std::string
TakeSample(FILE *file, MirvakFileFormat ff, MVBool *cjk, MVBool *eof)
{
  std::string s;
  ZiNum prev = 0, prev2 = 0;
  *cjk = *eof = 0;
  while (s.size() <= 54) {
    int32_t c = FFGetXlatToUnicode(file, ff);
    if (c == FF_EOF) {
      *eof = 1;
      break;
    }
    ZiNum z = (c == '\t' || c == '\n') ? ' ' : (ZiNum)c;
    if (z >= 0x3400 && z != 0xFFFD) *cjk = 1;
    if (z == ' ' && prev == ' ') continue;
    if (z == prev && prev == prev2) continue;
    prev2 = prev;
    prev = z;
    AppendInert(s, z);
  }
  return s;
}

/* For ASCII, samples without any Chinese are thrown away and new ones taken
** further on: the first eleven always, later ones until 250 ms have passed
** or the first SAMPLE_SEARCH_BYTES of the file were looked at (a clock that
** stands still, as the headless one does on the GUI thread, must not make it
** read a whole large file). Reaching the end of the file starts once more
** from the top. */
#define SAMPLE_SEARCH_BYTES (4 << 20)
static std::string
SampleFor(FILE *file, MirvakFileFormat ff)
{
  MVBool cjk, eof;
  rewind(file);
  ffHzMode = 0;
  std::string s = TakeSample(file, ff, &cjk, &eof);
  if (ff != FF_ASCII) return s;
  MVCLOCK until = MirvakFutureTick(250);
  for (int tries = 1; !cjk && !eof; tries++) {
    if (tries > 11 && (MirvakTickTockedB(until, 250) || ftello(file) > SAMPLE_SEARCH_BYTES)) return s;
    s = TakeSample(file, ff, &cjk, &eof);
  }
  if (eof && !cjk) {
    rewind(file);
    s = TakeSample(file, ff, &cjk, &eof);
  }
  return s;
}

MVStatus
MakeFmtMenu(Wenjian *w, const char *fileName, FILE *file, MirvakFileFormat oldFormat)
{
  if (w == nullptr || fileName == nullptr || file == nullptr) return MV_ERR_PARAM;
  const char *colorOpen = "", *colorClose = "";
  SetFontTagColor(&colorOpen, &colorClose, 'r');
  /* The name stands quoted inside the link; a name holding both kinds of
  ** quote could leave its quotes and form markup, so it gets no link. */
  MVBool hasApos = strchr(fileName, '\'') != nullptr, hasQuote = strchr(fileName, '"') != nullptr;
  char q = hasApos ? '"' : '\'';
  for (const MirvakFileFormat *f = FFListForImport(); *f; f++) {
    MVBool cur = *f == oldFormat;
    const char *mark1 = cur ? colorOpen : "", *mark2 = cur ? "\xE2\x86\x90[current format]" : "", *mark3 = cur ? colorClose : "";
    if (hasApos && hasQuote)
      WjPrintF("N", w, "%s%s%s%s", FFDescriptionString(*f, FF_CONTEXT_OPEN_AS), mark1, mark2, mark3);
    else
      WjPrintF("N", w, "<a href=%c%s%c %s'%s'>%s</a>%s%s%s", q, fileName, q, "charset=", FFShortName(*f),
               FFDescriptionString(*f, FF_CONTEXT_OPEN_AS), mark1, mark2, mark3);
    std::string sample = SampleFor(file, *f);
    WjPrintF("N", w, " ...%s...", sample.c_str());
  }
  ffHzMode = 0;
  rewind(file);
  return MV_OK;
}

/* ---- The newline style's option text ----------------------------------------------------- */

static char newlineFormat = 'w';
static const char formatArray[] = "mxw89";
static const char *const newlineDescriptions[5] = {
  "Carriage return (Mac Classic, U+000D)", "Line feed (Mac OS X or Unix, U+000A)",
  "CR/LF (MS-Windows, U+000D U+000A)", "Line separator (Unicode, U+2028)", "Paragraph separator (Unicode, U+2029)"};

char GetMirvakNewlineFormat(void) { return newlineFormat; }

const char *
GetMirvakNewlineFormatName(void)
{
  static char name[2];
  name[0] = newlineFormat;
  name[1] = 0;
  return name;
}

void
SetMirvakNewlineFormatName(const char *name)
{
  if (name != nullptr && name[0] != 0 && name[1] == 0 && strchr(formatArray, name[0])) newlineFormat = name[0];
}

static void readNewlines(const char *value, int) { SetMirvakNewlineFormatName(value); }
static void writeNewlines(CfgStorage *cs, const char *key) { CfgPrint(cs, key, GetMirvakNewlineFormatName()); }

void
FFRegisterOptions(void)
{
  static MVBool done;
  if (done) return;
  done = 1;
  CfgRegisterOwner("optNewlines", readNewlines, writeNewlines);
}

/* ---- Choosers ------------------------------------------------------------------------- */

static void
NewlineChosen(u16 index, MVBool, MirvakEvent *)
{
  if (index < 5) newlineFormat = formatArray[index];
}

void
ChooseNewlineFormat(void)
{
  static u16 value;
  const char *p = strchr(formatArray, newlineFormat);
  value = p ? (u16)(p - formatArray) : 0;
  const MVChoice choice = {
      .prompt = "How to write newlines when saving files:",
      .count = 5,
      .names = newlineDescriptions,
      .value = &value,
      .chosen = NewlineChosen,
  };
  HookChoose(&choice);
}
