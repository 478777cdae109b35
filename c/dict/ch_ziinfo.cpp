/*
** ch_ziinfo.cpp: character information beyond the dictionary record.
**
** Character entries (ch_zidian) call it for the encodings line, the radical
** line and the compatibility entry; the stroke index and the radical pages
** (ch_bihua) for radical numbers and the runs of rare characters under each
** radical. It owns the tables of the five CJK extension blocks and the
** Unihan property report.
**
** The Kangxi radicals' characters (NthKXRadical, base/ch_zicompat) rise
** strictly and, in the main CJK block U+4E00..U+9FA5, each starts its
** radical's run, so the block's radical is found by search. The
** block's later additions U+9FA6..U+9FD5 follow no such order and carry a fixed
** list. The extension blocks use generated start tables (ch_ziinfo.h).
**
** The Unihan report reads the text folder's "Unihan" files, which are outside
** input: lines are read with an explicit size, anything that is not a line of
** the character is skipped, and a missing file ends the report with advice.
*/
#include "dict/ch_ziinfo.h"

#include <cstdio>
#include <cstring>
#include <vector>


#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "shell/ch_prog.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"

/* ---- Unihan ranges, blocks and versions -------------------------------------- */

static const ZiNum kUnihanRanges[][2] = {
    {0x4E00, 0x9FD5},   {0xF900, 0xFA6D},   {0xFA70, 0xFAD9},   {0x2F800, 0x2FA1D}, {0x3400, 0x4DB5},
    {0x20000, 0x2A6D6}, {0x2A700, 0x2B734}, {0x2B740, 0x2B81D}, {0x2B820, 0x2CEA1},
};

MVBool
ZinIsUnihan(ZiNum zin)
{
  for (const auto &r : kUnihanRanges)
    if (zin >= r[0] && zin <= r[1]) return 1;
  return 0;
}

/* The twelve unified ideographs of the compatibility block, with their
** radicals. */
static const struct {
  ZiNum zin;
  int radical;
} kUnifiedCompat[] = {{0xFA0E, 29},  {0xFA0F, 32},  {0xFA11, 46},  {0xFA13, 75},  {0xFA14, 75},  {0xFA1F, 140},
                      {0xFA21, 142}, {0xFA23, 156}, {0xFA24, 162}, {0xFA27, 167}, {0xFA28, 167}, {0xFA29, 170}};

static int
unifiedCompatRadical(ZiNum zin)
{
  for (const auto &u : kUnifiedCompat)
    if (u.zin == zin) return u.radical;
  return 0;
}

static const struct {
  ZiNum first, last;
  const char *text;
} kBlockVersions[] = {
    {0x4E00, 0x9FA5, " {CJK, Unicode 1.1}"},
    {0x9FA6, 0x9FBB, " {CJK, Unicode 4.1}"},
    {0x9FBC, 0x9FC3, " {CJK, Unicode 5.1}"},
    {0x9FC4, 0x9FCB, " {CJK, Unicode 5.2}"},
    {0x9FCC, 0x9FCC, " {CJK, Unicode 6.1}"},
    {0x9FCD, 0x9FD5, " {CJK, Unicode 8.0}"},
    {0x3400, 0x4DB5, " {CJK Extension A, Unicode 3.0}"},
    {0x20000, 0x2A6D6, " {CJK Extension B, Unicode 3.1}"},
    {0x2A700, 0x2B734, " {CJK Extension C, Unicode 5.2}"},
    {0x2B740, 0x2B81D, " {CJK Extension D, Unicode 6.0}"},
    {0x2B820, 0x2CEA1, " {CJK Extension E, Unicode 8.0}"},
    {0xF900, 0xFA2D, nullptr}, /* unified or compatibility: see below */
    {0xFA2E, 0xFA2F, " {CJK Compatibility, Unicode 6.1}"},
    {0xFA30, 0xFA6A, " {CJK Compatibility, Unicode 3.2}"},
    {0xFA6B, 0xFA6D, " {CJK Compatibility, Unicode 5.2}"},
    {0xFA70, 0xFAD9, " {CJK Compatibility, Unicode 4.1}"},
    {0x2F800, 0x2FA1D, " {CJK Compatibility Supplement, Unicode 3.1}"},
    {0x2E80, 0x2EF3, " {CJK Radicals Supplement (non-Unihan)}"},
    {0x2F00, 0x2FD5, " {Kangxi Radicals (non-Unihan)}"},
    {0x31C0, 0x31EF, " {CJK Strokes (non-Unihan)}"},
};

void
AppendUnihanBlockVersion(Wenjian *w, ZiNum zin)
{
  for (const auto &b : kBlockVersions) {
    if (zin < b.first || zin > b.last) continue;
    if (b.text) WjAppendStr(w, b.text);
    else WjAppendStr(w, unifiedCompatRadical(zin) ? " {CJK non-Compatibility, Unicode 1.1}"
                                                  : " {CJK Compatibility, Unicode 1.1}");
    return;
  }
  if (ZinIsPUA(zin)) WjAppendStr(w, " {Mirvak PUA, Unicode Private Use Area}");
}

void
AppendUnicodeEtc(Wenjian *w, ZiNum zin)
{
  char zi[8];
  ZinToMBCZero(zin, zi);
  WjAppendStr(w, "<a href='codes.mirvak' gloss='press for more information on character encodings' ></a>encodings: ");
  WjPrintF("a", w, "<wow gloss='press to list characters by USV (Unicode Scalar Value)' cmd='%s %04lX'/>", "unicode",
           (unsigned long)zin);
  WjPrintF("a", w, "%s[U+%04lX]", zi, (unsigned long)zin);
  AppendUnihanBlockVersion(w, zin);
  unsigned char b[64]; /* a code the converters cannot map comes back as text */
  int n = ZinToMBC(zin, (char *)b);
  if (n == 3) WjPrintF("a", w, " (UTF-8: %02X_%02X_%02X)", b[0], b[1], b[2]);
  else if (n == 4) WjPrintF("a", w, " (UTF-8: %02X_%02X_%02X_%02X)", b[0], b[1], b[2], b[3]);
  n = FFZinToMBC(zin, (char *)b, FF_GB);
  if (n == 4 && b[0] >= 0x80) WjPrintF("a", w, " (GB+: %02X_%02X_%02X_%02X)", b[0], b[1], b[2], b[3]);
  else if (n == 2 && b[0] >= 0x80) WjPrintF("a", w, " (GB%s: %02X_%02X)", IsOriginalGB(b) ? "" : "+", b[0], b[1]);
  n = FFZinToMBC(zin, (char *)b, FF_BIG5);
  if (n == 2 && b[0] >= 0x80) WjPrintF("a", w, " (Big5%s: %02X_%02X)", IsOriginalBig5(b) ? "" : "+", b[0], b[1]);
  if (ZinIsUnihan(zin))
    WjPrintF("a", w, " <wow gloss='press to get Unihan property data' cmd='%s%s%s' />Unihan", "unihanzip", " ", zi);
  WjAppendStr(w, "\n");
}

/* ---- The Kangxi radicals ------------------------------------------------------- */

/* Radicals of U+9FA6..U+9FD5, which were added after the block was filled in
** radical order. */
static const uc kLateRadicals[0x9FD5 - 0x9FA6 + 1] = {
    86,  72,  22,  140, 156, 159, 167, 187, 187, 167, 77,  31, 167, 32,  5,   64,  32,  140, 42,  12, 24,  149, 32,  86,
    107, 140, 140, 149, 159, 109, 75,  113, 113, 9,   60,  60, 140, 145, 85,  32,  112, 167, 195, 15, 140, 140, 167, 195};

static const u16 *const kExtTables[5] = {ZiRadicalStartExtA, ZiRadicalStartExtB, ZiRadicalStartExtC,
                                         ZiRadicalStartExtD, ZiRadicalStartExtE};
static const ZiNum kExtFirst[5] = {0x3400, 0x20000, 0x2A700, 0x2B740, 0x2B820};
static const ZiNum kExtLast[5] = {0x4DB5, 0x2A6D6, 0x2B734, 0x2B81D, 0x2CEA1};

/* The largest radical whose start is not 0 and not above off; at least 1.
** The walk down begins below the first of radicals 53, 99, 149 that starts
** above off (a table's non-zero starts rise, so nothing above can qualify). */
static int
searchStarts(const u16 *starts, u32 off)
{
  int from = 214;
  if (starts[52] && off < starts[52]) from = 52;
  else if (starts[98] && off < starts[98]) from = 98;
  else if (starts[148] && off < starts[148]) from = 148;
  for (int r = from; r > 1; r--)
    if (starts[r - 1] != 0 && starts[r - 1] <= off) return r;
  return 1;
}

int
KXRadicalFromZin(ZiNum zin)
{
  if (ZinIsCJKCompat(zin)) {
    int u = unifiedCompatRadical(zin);
    if (u) return u;
    zin = FFXlatCompatible(zin);
  }
  if (zin >= 0x4E00 && zin <= 0x9FA5) {
    int lo = 1, hi = 214; /* the largest n whose radical's character is at most zin */
    while (lo < hi) {
      int mid = (lo + hi + 1) / 2;
      if (NthKXRadical(mid) <= zin) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }
  if (zin >= 0x9FA6 && zin <= 0x9FD5) return kLateRadicals[zin - 0x9FA6];
  if (zin == 0x2A57F) return 209;
  if (zin == 0x2AD4A) return 66;
  for (int b = 0; b < 5; b++)
    if (zin >= kExtFirst[b] && zin <= kExtLast[b]) return searchStarts(kExtTables[b], b ? zin - 0x20000 : zin);
  return unifiedCompatRadical(zin);
}

ZiNum
GetExtZRadRangeEnd(char extz, int rad, ZiNum firstInRange)
{
  int b = extz == 'c' ? 2 : extz == 'd' ? 3 : extz == 'e' ? 4 : -1;
  if (b < 0 || rad < 1 || rad > 214 || firstInRange == 0x20000) return 0x20000;
  const u16 *t = kExtTables[b];
  for (int r = rad + 1; r <= 214; r++)
    if (t[r - 1] != 0) return 0x20000 + (ZiNum)t[r - 1] - 1;
  return kExtLast[b];
}

void
GetCJKExtAtoZRadicalRanges(int rad, ZiNum *z)
{
  for (int i = 0; i < 10; i++) z[i] = 0;
  if (rad < 1 || rad > 214) return;
  /* Extension A: the value itself, 0 for none; the next two radicals decide
  ** where the run ends (no later radical of the block lacks characters
  ** twice in a row there). */
  const u16 *a = ZiRadicalStartExtA;
  z[0] = a[rad - 1];
  if (z[0]) {
    ZiNum next = 0;
    if (rad < 214) next = a[rad] ? a[rad] : (rad < 213 ? a[rad + 1] : 0);
    z[1] = next ? next - 1 : kExtLast[0];
  }
  /* Extension B: U+20000 plus the value; radical 1 starts at the base */
  const u16 *t = ZiRadicalStartExtB;
  z[2] = z[3] = 0x20000 + t[rad - 1];
  if (t[rad - 1] || rad == 1) {
    z[3] = kExtLast[1];
    for (int r = rad + 1; r <= 214; r++)
      if (t[r - 1]) {
        z[3] = 0x20000 + (ZiNum)t[r - 1] - 1;
        break;
      }
  }
  static const char ext[3] = {'c', 'd', 'e'};
  for (int b = 2; b < 5; b++) {
    z[2 * b] = 0x20000 + kExtTables[b][rad - 1];
    z[2 * b + 1] = GetExtZRadRangeEnd(ext[b - 2], rad, z[2 * b]);
  }
  /* the last radical's runs end with their blocks */
  if (rad == 214)
    for (int b = 0; b < 5; b++) z[2 * b + 1] = kExtLast[b];
}


void
AppendStrokeOrder(Wenjian *w, const char *zi, int strokeCount)
{
  WjPrintF("a", w, "<wow gloss='press to open the Stroking Box' cmd='%s %s'/>stroke %s (%d%s)", "stroke", zi, zi,
           strokeCount, " strokes");
  WjPrintF("a", w, " <skdig zi='%s'/>\n", zi);
}

/* ---- Compatibility characters, bopomofo and kana ------------------------------- */

static void
setCharacterTitle(Wenjian *w, const char *zi, ZiNum zin)
{
  if (CfgIncludeUSVInHanziTitle(MV_ASK)) WjSetTitlePrintF(w, "%s[U+%04lX]", zi, (unsigned long)zin);
  else WjSetTitle(w, zi);
}

MVStatus
DoUseCompat(Wenjian *w)
{
  const char *arg = w ? UUArg(WjUse(w), 1) : nullptr;
  if (arg == nullptr || *arg == 0) return MV_NOT_OK;
  ZiNum zin = ZiNumber(arg);
  char zi[8], dz[8];
  ZinToMBCZero(zin, zi);
  UUFull(WjUse(w), MV_SET_TRUE);
  setCharacterTitle(w, zi, zin);
  ZiNum d = FFXlatCompatible(zin);
  ZinToMBCZero(d, dz);
  const char *kind = "Unicode Compatibility";
  unsigned long z = zin, dl = d;
  if (!ZinIsCJK(d)) {
    if ((zin >= 0xF000 && zin <= 0xF03F) || (zin >= 0xEFA0 && zin <= 0xEFA1)) kind = "Mirvak Private-Use";
    WjPrintF("N", w, "%s [U+%04lX] is a (%s) %s Character corresponding to %s [U+%04lX].", zi, z, kind,
             (zin >= 0xFF01 && zin <= 0xFF5E) ? "Full-width Ascii" : "non-CJK", dz, dl);
    return MV_OK;
  }
  WjPrintF("N", w, "%s [U+%04lX] is a %s Character, with Canonical Decomposition to <wow cmd='%s %s'/>%s [U+%04lX].",
           zi, z, kind, "zi", dz, dz, dl);
  ZiNum master = zin;
  VarSel var = 0;
  u16 depth = 0;
  if (IsCloneGetMasterZinVar(&master, &var, 1, &depth)) {
    char mz[8], vz[8] = "";
    ZinToMBCZero(master, mz);
    if (var) ZinToMBCZero(0xF0000 + var, vz);
    WjPrintF("N", w, "%s [U+%04lX] is a ZDL clone of %s%s [U+%04lX](V=%ld) (at recursion depth %d).", zi, z, mz, vz,
             (unsigned long)master, (long)var, (int)depth);
  } else {
    WjPrintF("N", w, "%s [U+%04lX] is slated to become a ZDL clone (possibly of a var > 0) of %s [U+%04lX].", zi, z,
             dz, dl);
  }
  int r = KXRadicalFromZin(zin);
  if (r) {
    char rz[8];
    ZinToMBCZero(NthKXRadical(r), rz);
    WjPrintF("N", w, "<wow cmd='%s %d'/>radical %d %s (according to the above Unicode Decomposition)", "bs", r, r,
             rz);
  }
  size_t strokes = GetStrokeCountFromZinVar(zin, 0);
  if (strokes) AppendStrokeOrder(w, zi, (int)strokes);
  AppendUnicodeEtc(w, zin);
  WjHangIndent(w, MV_SET_TRUE);
  WjAppendWithNewline(w,
                      "Note: Unicode Compatibility Characters are deprecated, and their use is discouraged. Instead, "
                      "use the Normalized character (given after the button in the top line above). Processes may "
                      "freely Normalize Compatibility Characters by means of the standard Compatibility "
                      "Decompositions. To Normalize CJK Compatibility Characters in a text, choose \xE2\x80\x9C"
                      "Edit: Make Transformed Copy...: Compatible characters\xE2\x80\x9D. For more information on "
                      "Compatibility Characters and Normalization, see The Unicode Standard.");
  return MV_OK;
}

static const char *const kBopomofoNames[0x312D - 0x3105 + 1] = {
    "B",  "P",  "M",  "F",  "D",  "T",  "N",  "L",   "G",   "K",  "H", "J", "Q",  "X",  "ZH", "CH", "SH", "R", "Z",  "C", "S",
    "A",  "O",  "E",  "EH", "AI", "EI", "AU", "OU",  "AN",  "EN", "ANG", "ENG", "ER", "I", "U", "IU", "V",  "NG", "GN", "IH"};

void
GetBopomofoLine(ZiNum zin, char *buf, size_t bufSize)
{
  if (bufSize == 0) return;
  buf[0] = 0;
  if (zin < 0x3105 || zin > 0x312D) return;
  char zi[8];
  ZinToMBCZero(zin, zi);
  snprintf(buf, bufSize, "%s BOPOMOFO LETTER %s", zi, kBopomofoNames[zin - 0x3105]);
}

/* The character of argument 1 when it lies in first..last (its UTF-8 into
** zi, the usage marked full), else 0. */
static ZiNum
argumentInRange(Wenjian *w, ZiNum first, ZiNum last, char *zi)
{
  const char *arg = w ? UUArg(WjUse(w), 1) : nullptr;
  ZiNum zin = arg ? ZiNumber(arg) : 0;
  if (zin < first || zin > last) return 0;
  UUFull(WjUse(w), MV_SET_TRUE);
  ZinToMBCZero(zin, zi);
  return zin;
}

MVStatus
DoUseBopomofo(Wenjian *w)
{
  char line[80], zi[8];
  ZiNum zin = argumentInRange(w, 0x3105, 0x312D, zi);
  if (zin == 0) return MV_NOT_OK;
  WjSetTitle(w, zi);
  GetBopomofoLine(zin, line, sizeof line);
  WjAppendWithNewline(w, line);
  WjPrintF("N", w, "<wow cmd='%s %s'/>open Bopomofo file", "text", "bopomofo.mirvak");
  WjPrintF("N", w, "<wow cmd='%s %s'/>open Comparative Transcription Table", "text", "transcriptions.mirvak");
  WjPrintF("N", w, "<wow cmd='%s %s'/>open BOPOMOFO-to-CJK Mapping Table", "text", "bopomofo_umap.mirvak");
  return MV_OK;
}

MVStatus
DoUseKana(Wenjian *w)
{
  char zi[8];
  ZiNum zin = argumentInRange(w, 0x3040, 0x30FF, zi);
  if (zin == 0) return MV_NOT_OK;
  setCharacterTitle(w, zi, zin);
  WjPrintF("N", w, "%s JAPANESE KANA %s", zi, zin >= 0x30A0 ? "(Katakana)" : "(Hiragana)");
  WjPrintF("N", w, "<wow cmd='%s %s'/>open Kana Derivations file", "text", "hankana.mirvak");
  return MV_OK;
}

/* ---- The Unihan report ----------------------------------------------------------- */

static const char *const unihanFileNames[8] = {
    "Unihan_DictionaryIndices.txt", "Unihan_DictionaryLikeData.txt", "Unihan_IRGSources.txt",
    "Unihan_NumericValues.txt",     "Unihan_OtherMappings.txt",      "Unihan_RadicalStrokeCounts.txt",
    "Unihan_Readings.txt",          "Unihan_Variants.txt"};

#define UNIHAN_LINE_MAX 3000
/* The host of the Unicode Consortium's site, for the report's two links. */
static const char kUnicodeHost[] = "www.unicode.org";

/* One file: its lines for the character into the report. The file is sorted
** by code point, so reading stops at the first line after the character's. */
static MVStatus
unihanOneFile(UnihanDotZipPropsInfo *info, int i, const char *prefix, MVBool *stopped)
{
  char rel[80], full[MV_PATH_BUF];
  snprintf(rel, sizeof rel, "Unihan/%s", unihanFileNames[i]);
  FILE *f = OpenMirvakFile(TEXTPATH, rel, "rb", full, sizeof full);
  if (f == nullptr) {
    snprintf(info->missingFileName, sizeof info->missingFileName, "%s", rel);
    return MV_ERR_FNF;
  }
  Wenjian *w = info->w;
  if (i > 0) WjAppendHorizontalRule(w);
  WjPrintF("N", w, "\xE2\x80\xA2\xC2\xA0Unihan.zip: <a href='%s' charset='%s' gloss='%s'/>\xE2\x80\x9C%s\xE2\x80\x9D:",
           full, "utf-8", "click to open file", rel);
  MirvakFileFormat ff = FFormatUnicodeFromSignature(f);
  size_t plen = strlen(prefix);
  MVBool found = 0;
  std::vector<char> buf(UNIHAN_LINE_MAX + 1);
  char *line = buf.data();
  while (FFGetLine(line, buf.size(), f, ff)) {
    if (line[0] == '#') {
      if (strncmp(line, "# Unicode version: ", 19) == 0) {
        WjAppendStr(w, line);
        WjMakeSureEndsInNewline(w);
      }
      continue;
    }
    if (strncmp(line, prefix, plen) == 0) {
      WjAppendStr(w, line);
      WjMakeSureEndsInNewline(w);
      info->hitsPerCat[i]++;
      info->totalHits++;
      found = 1;
    } else if (found) {
      break;
    }
    if (GenericProgressShouldStop(info->pei)) {
      *stopped = 1;
      break;
    }
  }
  fclose(f);
  return MV_OK;
}

void
GetUnihanDotZipPropsWorkerInner(ProgressEventInfo *pei)
{
  UnihanDotZipPropsInfo *info = (UnihanDotZipPropsInfo *)pei->info;
  info->pei = pei;
  char prefix[20];
  snprintf(prefix, sizeof prefix, "U+%04lX\t", (unsigned long)info->zin);
  while (info->fileCountSoFar < info->totalFileCount) {
    int i = info->fileCountSoFar;
    MVBool stopped = 0;
    u32 before = info->hitsPerCat[i];
    MVStatus st = unihanOneFile(info, i, prefix, &stopped);
    if (st != MV_OK) {
      info->status = st;
      return;
    }
    if (stopped || (info->status != MV_OK && info->status != MV_NOT_OK)) return;
    if (info->hitsPerCat[i] == before)
      WjPrintF("N", info->w, "%s\tNo Unihan property data in this category.%s", info->tagOpen, info->tagClose);
    if (GenericProgressShouldStop(pei)) return;
    info->fileCountSoFar++;
  }
  if (info->totalHits > 0) info->status = MV_OK;
}

int32_t
GetUnihanDotZipPropsCalcPercentage(ProgressEventInfo *pei)
{
  UnihanDotZipPropsInfo *info = (UnihanDotZipPropsInfo *)pei->info;
  return CalcPercentage(info->fileCountSoFar, info->totalFileCount);
}

void
GetUnihanDotZipPropsDoCancel(ProgressEventInfo *pei)
{
  UnihanDotZipPropsInfo *info = (UnihanDotZipPropsInfo *)pei->info;
  info->status = MV_ERR_CANCELED;
  WjMakeSureEndsInNewline(info->w);
  WjAppendWithNewline(info->w, "---Interrupted");
  WjAppendWithNewline(info->w, "---Get Unihan Property Data: User Canceled");
}

static void
unihanSummary(UnihanDotZipPropsInfo *info)
{
  Wenjian *w = info->w;
  unsigned long z = info->zin;
  if (info->status == MV_ERR_FNF) {
    WjPrintF("N", w, "The file \xE2\x80\x9C%s\xE2\x80\x9D was not found.", info->missingFileName);
    WjPrintF("N", w,
             "<a href='https://%s/Public/UNIDATA/Unihan.zip' gloss='Press to download the file Unihan.zip'>Download a "
             "copy of the \xE2\x80\x9CUnihan.zip\xE2\x80\x9D archive</a> from the Unicode Consortium's web site (%s).",
             kUnicodeHost, kUnicodeHost);
    WjAppendWithNewline(w, "After downloading the archive, decompress it and put the resulting ");
    WjAppendWithNewline(w, "\xE2\x80\x9CUnihan\xE2\x80\x9D folder in the \xE2\x80\x9CText\xE2\x80\x9D folder in your "
                           "Mirvak Ziravevor.");
    WjPrintF("N", w,
             "The Unihan data files are documented in the Unicode annex <a href='https://%s/reports/tr38/'>UAX#38</a>.",
             kUnicodeHost);
  } else if (info->status == MV_OK) {
    u32 filesWithHits = 0;
    for (u32 h : info->hitsPerCat) filesWithHits += h ? 1 : 0;
    WjAppendHorizontalRule(w);
    WjAppendWithNewline(w, "SUMMARY:");
    WjPrintF("N", w, "\xE2\x97\xA6\xC2\xA0" "Found a total of %d property values in %d of the %d Unihan categories:",
             (int)info->totalHits, (int)filesWithHits, (int)info->totalFileCount);
    for (int i = 0; i < 8; i++) {
      if (info->hitsPerCat[i]) WjPrintF("N", w, "\t%-32s: % 5d", unihanFileNames[i], (int)info->hitsPerCat[i]);
      else WjPrintF("N", w, "%s\t%-32s: % 5d%s", info->tagOpen, unihanFileNames[i], 0, info->tagClose);
    }
    WjPrintF("N", w, "\t%-32s: % 5d", "Total", (int)info->totalHits);
  } else if (info->status == MV_NOT_OK) {
    WjPrintF("N", w, "Error (%s): ZinIsUnihan(U+%04lX) should have Unihan properties!", MVStatusMessage(info->status),
             z);
  } else {
    WjPrintF("N", w, "Error (%s): ZinIsUnihan(U+%04lX) error (BAD_FPOS?).", MVStatusMessage(info->status), z);
  }
}

void
UnihanReportIntoWenjian(Wenjian *w, ZiNum zin, MVBool doProgress)
{
  u32 start = (u32)plat_tick_ms();
  char zi[8];
  ZinToMBCZero(zin, zi);
  if (!ZinIsUnihan(zin)) {
    WjSetTitlePrintF(w, "non-Unihan: %s[U+%04lX]", zi, (unsigned long)zin);
    WjPrintF("N", w, "Sorry, %s[U+%04lX] is not a Unihan character.", zi, (unsigned long)zin);
    return;
  }
  WjSetTitlePrintF(w, "Unihan Property Data: %s[U+%04lX]", zi, (unsigned long)zin);
  UnihanDotZipPropsInfo info = {};
  info.doProgress = doProgress;
  info.w = w;
  info.zin = zin;
  info.totalFileCount = 8;
  info.status = MV_NOT_OK;
  info.startTime = start;
  SetFontTagColor(&info.tagOpen, &info.tagClose, 'r');
  GenericProgressWrapper(&info, doProgress, "Getting Unihan Property Data...", nullptr,
                         GetUnihanDotZipPropsWorkerInner, GetUnihanDotZipPropsCalcPercentage,
                         GetUnihanDotZipPropsDoCancel, nullptr, nullptr);
  unihanSummary(&info);
  WjAppendHorizontalRule(w);
  WjPrintF("N", w, "\xE2\x97\xA6\xC2\xA0%f seconds elapsed.", ((u32)plat_tick_ms() - info.startTime) / 1000.0);
}

MVStatus
GetUnihanDotZipProps(ZiNum zin)
{
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return MV_OK;
  UnihanReportIntoWenjian(w, zin, 1);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
  InvalidateVindo(w);
  return MV_OK;
}
