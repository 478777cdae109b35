/*
** ch_bihua.cpp: which strokes of a character form each of its radicals, the
** stroke index built from that, and the queries that list its characters.
**
** Radical strokes come from the description's radical-information codes,
** from built-in codes for a few radicals, or from a search of the
** description: a component that is a form of the radical, two special rules
** for radicals 31 and 7, nested components, a run of matching stroke
** classes, and one rule for radical 134. The forms of each radical are read
** once from "radforms.mirvak" (outside input: any encoding fault or
** overlong line gives a clear error, never a crash).
**
** The stroke index "bihua.mirvaktree" holds two kinds of keys, each with
** the character's code point as its item:
**   by stroke count: n (1..98), the packed classes of all n strokes;
**   by radical:      99, radical 1..214, r remaining strokes, their packed
**                    classes in order.
** Packed classes: three to a byte, c1 * 25 + c2 * 5 + c3. Every stroke-count
** key sorts before every radical key. The builder writes the new index
** through the safe replace (plat_replace_*: a temporary beside the old one,
** synced, renamed over it, the folder synced), so a failed or killed build
** never loses the old index.
*/
#include "dict/ch_bihua.h"
#include "plat.h"

#include "base/ch_cont.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_time.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_dict.h"
#include "dict/ch_ziinfo.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_prog.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>
#include <string>
#include <vector>

#define N_KX_RADICALS 214
#define KX_RADICAL_BASE 0x2F00u
#define RADFORMS_FILE "radforms.mirvak"
#define BIHUA_FILE "bihua.mirvaktree"
#define BIHUA_OLD_FILE "bi3.tre"
#define ZERO_STROKE_FILE "s0.mirvak"
#define RAD_KEY_MAX_PACKED 39   /* packed bytes of a radical key */
#define COUNT_KEY_MAX_PACKED 33 /* packed bytes of a stroke-count key */

/* ---- Radical forms ----------------------------------------------------------- */

static std::vector<ZiNum> radForms[N_KX_RADICALS + 1]; /* index 1..214 */
static MVBool radFormsRead;                            /* tried once; a failure is not retried */

void
RadFormsForget(void)
{
  for (auto &f : radForms) f.clear();
  radFormsRead = 0;
}

/* Decodes the file into lines of code points: UTF-16 of either order after
** its byte-order mark, else UTF-8. MV_NOT_OK for a malformed encoding. */
static MVStatus
decodeLines(const std::string &bytes, std::vector<std::vector<ZiNum>> &lines)
{
  std::string text(UTF8_FROM_TEXT_BYTES_ROOM(bytes.size()), '\0');
  size_t bad, n = UTF8FromTextBytes(text.data(), (const uc *)bytes.data(), bytes.size(), &bad);
  if (bad > 0) return MV_NOT_OK;
  std::vector<ZiNum> cur;
  for (size_t i = 0; i < n;) {
    int len;
    ZiNum z = ZiNumberLen(text.data() + i, &len); /* text is terminated, so never reads past n */
    if (z == ZI_BAD) return MV_NOT_OK;
    i += (size_t)len;
    if (z == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(z);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return MV_OK;
}

/* Whether the line begins with the radical's number and ":"; the position
** after the colon. */
static MVBool
lineStartsWith(const std::vector<ZiNum> &line, int radical, size_t *after)
{
  char want[8];
  int len = snprintf(want, sizeof want, "%d:", radical);
  if (line.size() < (size_t)len) return 0;
  for (int k = 0; k < len; k++)
    if (line[(size_t)k] != (ZiNum)(uc)want[k]) return 0;
  *after = (size_t)len;
  return 1;
}

static MVBool
isFormSeparator(ZiNum z)
{
  return z == '\t' || z == '\n' || z == '\r' || z == ' ' || z == 0x3000 ||
         (z >= KX_RADICAL_BASE && z <= 0x2FD5) || (z >= 0xF0000 && z <= 0xFFFFD);
}

/* Reads the forms from an open file (closed here). */
static void
readRadFormsFrom(FILE *f)
{
  std::string bytes;
  char buf[8192];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  fclose(f);
  std::vector<std::vector<ZiNum>> lines;
  if (decodeLines(bytes, lines) != MV_OK) {
    SorryDatabaseFileError("File encoding is invalid.");
    return;
  }
  size_t li = 0;
  for (int r = 1; r <= N_KX_RADICALS; r++) {
    size_t after = 0;
    while (li < lines.size() && !lineStartsWith(lines[li], r, &after)) li++;
    if (li >= lines.size()) {
      char msg[200];
      snprintf(msg, sizeof msg, "%s\nEnd of file, expected %d: at start of line.", RADFORMS_FILE, r);
      SorryDatabaseFileError(msg);
      return;
    }
    std::vector<ZiNum> &forms = radForms[r];
    forms.push_back(KX_RADICAL_BASE + (ZiNum)r - 1);
    const std::vector<ZiNum> &line = lines[li++];
    for (size_t k = after; k < line.size() && line[k] != '#'; k++) {
      if (isFormSeparator(line[k])) continue;
      if (forms.size() >= RAD_MAX_FORMS) {
        char msg[120];
        snprintf(msg, sizeof msg, "Too many forms for radical %d (max is %d).", r, RAD_MAX_FORMS);
        SorryDatabaseFileError(msg);
        break;
      }
      forms.push_back(line[k]);
    }
  }
}

static void
readRadForms(void)
{
  radFormsRead = 1;
  FILE *f = OpenDatabaseFileNoWarning(RADFORMS_FILE, "rb");
  if (f == nullptr) {
    SorryFileNotFound(RADFORMS_FILE);
    return;
  }
  readRadFormsFrom(f);
}

MVStatus
RadFormsLoadFile(const char *path)
{
  RadFormsForget();
  radFormsRead = 1;
  FILE *f = MVFileOpen(path, "rb");
  if (f == nullptr) {
    SorryFileNotFound(path);
    return MV_ERR_FNF;
  }
  readRadFormsFrom(f);
  return MV_OK;
}

u16
GetRadForms(ZiNum *out, int radNumber)
{
  if (!radFormsRead) readRadForms();
  if (radNumber < 1 || radNumber > N_KX_RADICALS) return 0;
  const std::vector<ZiNum> &forms = radForms[radNumber];
  if (out != nullptr && !forms.empty()) memcpy(out, forms.data(), forms.size() * sizeof(ZiNum));
  return (u16)forms.size();
}

/* ---- Radical strokes ------------------------------------------------------------ */

static MVBool
isForm(ZiNum z, const ZiNum *forms, size_t nForms)
{
  for (size_t i = 0; i < nForms; i++)
    if (forms[i] == z) return 1;
  return 0;
}

static void
markRun(uc *isRadical, size_t from, size_t count, size_t strokeCount)
{
  for (size_t k = from; k < from + count && k < strokeCount; k++) isRadical[k] = 1;
}

/* Depth-first search of nested components; *pos is the number of the first
** stroke of mm in the whole character. 1 found, 0 not here, -1 the search
** ends (a component missing, counting no strokes, or met again on its own
** path). */
static int
searchNested(const Miaomiao *mm, ZdlPath *path, size_t *pos, const ZiNum *forms, size_t nForms, uc *isRadical,
             size_t strokeCount)
{
  for (const Noodle *noo = &mm->noo; noo != nullptr && mm->noodleCount > 0; noo = noo->next) {
    if (noo->isStroke) {
      (*pos)++;
      continue;
    }
    Miaomiao *comp = ZdlLoadComponent(path, noo->compZin, noo->compVar);
    if (comp == nullptr) return -1;
    size_t k = GetStrokeCountFromMiaomiao(comp);
    int found = -1;
    if (k > 0) {
      if (isForm(noo->compZin, forms, nForms)) {
        markRun(isRadical, *pos, k, strokeCount);
        found = 1;
      } else if (ZdlPathPush(path, noo->compZin, noo->compVar)) {
        size_t start = *pos;
        found = searchNested(comp, path, pos, forms, nForms, isRadical, strokeCount);
        path->n--;
        *pos = start + k;
      }
    }
    FreeMiaomiao(comp);
    if (found != 0) return found;
  }
  return 0;
}

/* A run of consecutive strokes whose classes are those of a stored form. */
static MVStatus
matchFormClasses(const ZiNum *forms, size_t nForms, size_t strokeCount, uc *isRadical, const uc *fiveBuf)
{
  uc formFive[RAD_MAX_STROKES];
  for (size_t f = 0; f < nForms; f++) {
    Miaomiao *fm = NewMiaomiaoFromZinVar(forms[f], 0);
    if (fm == nullptr) continue;
    size_t n = GetStrokeCountFromMiaomiao(fm);
    size_t got = n > 0 && n <= strokeCount ? MMStrokeFiveTypesMiaomiao(fm, formFive, RAD_MAX_STROKES) : 0;
    FreeMiaomiao(fm);
    if (got != n || n == 0) continue;
    for (size_t start = 0; start + n <= strokeCount; start++) {
      if (memcmp(fiveBuf + start, formFive, n) == 0) {
        markRun(isRadical, start, n, strokeCount);
        return MV_OK;
      }
    }
  }
  return MV_NOT_OK;
}

MVStatus
GetRadStrokesFromNoodles(const Miaomiao *mm, int radNumber, size_t strokeCount, uc *isRadical, const uc *fiveBuf)
{
  ZiNum forms[RAD_MAX_FORMS];
  size_t nForms = GetRadForms(forms, radNumber);
  if (strokeCount == 0 || strokeCount > RAD_MAX_STROKES || mm->noodleCount == 0) return MV_NOT_OK;
  if (isForm(mm->zin, forms, nForms)) {
    markRun(isRadical, 0, strokeCount, strokeCount);
    return MV_OK;
  }
  /* A top-level component that is a form. */
  size_t pos = 0;
  for (const Noodle *noo = &mm->noo; noo != nullptr && nForms > 0; noo = noo->next) {
    size_t k = GetStrokeCountFromNoodle(noo);
    if (!noo->isStroke && k > 0 && isForm(noo->compZin, forms, nForms)) {
      markRun(isRadical, pos, k, strokeCount);
      return MV_OK;
    }
    pos += k;
  }
  if (radNumber == 31 && strokeCount >= 3) {
    isRadical[0] = isRadical[1] = isRadical[strokeCount - 1] = 1;
    return MV_OK;
  }
  if (radNumber == 7 && strokeCount >= 2 && fiveBuf[0] == 0 && fiveBuf[strokeCount - 1] == 0) {
    isRadical[0] = isRadical[strokeCount - 1] = 1;
    return MV_OK;
  }
  if (nForms > 0) {
    ZdlPath path;
    ZdlPathStart(&path, mm);
    pos = 0;
    uc trial[RAD_MAX_STROKES] = {0};
    if (searchNested(mm, &path, &pos, forms, nForms, trial, strokeCount) == 1) {
      memcpy(isRadical, trial, strokeCount);
      return MV_OK;
    }
    if (matchFormClasses(forms, nForms, strokeCount, isRadical, fiveBuf) == MV_OK) return MV_OK;
  }
  if (radNumber == 134 && strokeCount >= 4 && fiveBuf[0] == 2 && fiveBuf[1] == 1 && fiveBuf[2] == 0 &&
      fiveBuf[3] == 0) {
    for (size_t j = 4; j + 4 < strokeCount; j++) {
      if (fiveBuf[j] == 4 && fiveBuf[j + 1] == 0 && fiveBuf[j + 2] == 0) {
        markRun(isRadical, 0, 4, strokeCount);
        markRun(isRadical, j, 3, strokeCount);
        return MV_OK;
      }
    }
  }
  return MV_NOT_OK;
}

/* The description's radicals: its own Kangxi radical (when uniRad is not 0)
** and those its radical information names; the first one without codes
** takes its built-in codes. The number of radicals. */
static int
radicalList(const Miaomiao *mm, int uniRad, RadInfoEntry *rads, const uc **codes, size_t *codesLen)
{
  int n = 0;
  if (uniRad > 0) rads[n++] = RadInfoEntry{uniRad, -1};
  if (mm->radInfo != nullptr && mm->radInfoLen > 0) n = RadInfoParse(mm->radInfo, mm->radInfoLen, rads, n);
  for (int i = 0; i < n; i++) {
    codes[i] = nullptr, codesLen[i] = 0;
    if (rads[i].codesAt >= 0 && rads[i].codesAt < mm->radInfoLen) {
      codes[i] = mm->radInfo + rads[i].codesAt;
      codesLen[i] = (size_t)(mm->radInfoLen - rads[i].codesAt);
    }
  }
  if (n > 0 && codes[0] == nullptr) codes[0] = RadicalBuiltInCodes(rads[0].radical, &codesLen[0]);
  return n;
}

/* Marks the strokes of one radical of the list; MV_NOT_OK when not found. */
static MVStatus
markRadical(const Miaomiao *mm, const RadInfoEntry *rad, const uc *codes, size_t codesLen, size_t strokeCount,
            const uc *fiveBuf, uc *isRadical)
{
  memset(isRadical, 0, RAD_MAX_STROKES);
  if (codes != nullptr) {
    GetRadStrokesFromDXZQ(codes, codesLen, isRadical, strokeCount);
    return MV_OK;
  }
  if (rad->radical <= 0) return MV_NOT_OK;
  return GetRadStrokesFromNoodles(mm, rad->radical, strokeCount, isRadical, fiveBuf);
}

/* The stroke count and the classes of all strokes (RAD_MAX_STROKES); 0 for
** a character of no strokes or more than the flags hold. */
static size_t
strokesAndClasses(const Miaomiao *mm, uc *five)
{
  size_t n = GetStrokeCountFromMiaomiao((Miaomiao *)mm);
  if (n == 0 || n > RAD_MAX_STROKES) return 0;
  memset(five, 0, RAD_MAX_STROKES);
  if (MMStrokeFiveTypesMiaomiao(mm, five, RAD_MAX_STROKES) != n) return 0;
  return n;
}

MVStatus
GetRadStrokesFromMiaomiao(const Miaomiao *mm, int whichRad, uc *isRadical)
{
  uc five[RAD_MAX_STROKES];
  RadInfoEntry rads[RADINFO_MAX_RADICALS + 1];
  const uc *codes[RADINFO_MAX_RADICALS + 1];
  size_t codesLen[RADINFO_MAX_RADICALS + 1];
  if (!MV_CHECK_READY(mm, "GetRadStrokesFromMiaomiao")) return MV_NOT_OK;
  memset(isRadical, 0, RAD_MAX_STROKES);
  size_t n = strokesAndClasses(mm, five);
  if (n == 0) return MV_NOT_OK;
  int nRads = radicalList(mm, KXRadicalFromZin(mm->zin), rads, codes, codesLen);
  if (nRads == 1 && rads[0].radical == 0) return MV_NOT_OK;
  if (whichRad < 0 || whichRad >= nRads) return MV_NOT_OK;
  return markRadical(mm, &rads[whichRad], codes[whichRad], codesLen[whichRad], n, five, isRadical);
}

void
GetRadResStrokeCountsFromZinVar(ZiNum zin, VarSel var, int whichRad, uc *radRes)
{
  radRes[0] = radRes[1] = 0;
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return;
  uc isRadical[RAD_MAX_STROKES] = {};
  size_t count = GetStrokeCountFromMiaomiao(mm);
  size_t n = count < RAD_MAX_STROKES ? count : RAD_MAX_STROKES;
  if (GetRadStrokesFromMiaomiao(mm, whichRad, isRadical) == MV_OK) {
    size_t rad = 0;
    for (size_t i = 0; i < n; i++) rad += isRadical[i] ? 1 : 0;
    radRes[0] = (uc)rad;
    radRes[1] = (uc)(n - rad);
  } else {
    radRes[1] = (uc)n;
  }
  FreeMiaomiao(mm);
}

/* ---- Stroke index: keys ------------------------------------------------------------ */

size_t
CompressFiveBuf(uc *key, size_t keySize, const uc *classes, size_t n)
{
  size_t bytes = (n + 2) / 3, written = 0;
  if (bytes > keySize) {
    SorryGenericWarning("CompressFiveBuf");
    bytes = keySize;
  }
  for (size_t b = 0; b < bytes; b++) {
    uc c[3] = {0, 0, 0};
    for (size_t k = 0; k < 3 && 3 * b + k < n; k++) c[k] = classes[3 * b + k] <= 4 ? classes[3 * b + k] : 0;
    key[written++] = (uc)(c[0] * 25 + c[1] * 5 + c[2]);
  }
  return written;
}

static void
radicalMessage(MessageList *m, const char *format, int radical, const Miaomiao *mm)
{
  char radChar[8] = "", zinChar[8] = "";
  if (radical >= 1 && radical <= N_KX_RADICALS) ZinToMBCZero(KX_RADICAL_BASE + (ZiNum)radical - 1, radChar);
  if (ZinIsLegal(mm->zin)) ZinToMBCZero(mm->zin, zinChar);
  MessageListPrintF(m, format, radical, radChar, zinChar, (unsigned long)mm->zin);
}

size_t
RadicalIndexFromStrokedFontWithMiaomiao(const Miaomiao *mm, MirvakTree *index, int uniRad, uc *fiveBuf,
                                        MessageList *m)
{
  uc five[RAD_MAX_STROKES], isRadical[RAD_MAX_STROKES], rest[RAD_MAX_STROKES];
  RadInfoEntry rads[RADINFO_MAX_RADICALS + 1];
  const uc *codes[RADINFO_MAX_RADICALS + 1];
  size_t codesLen[RADINFO_MAX_RADICALS + 1];
  size_t n = strokesAndClasses(mm, five);
  if (n == 0) return 0;
  memcpy(fiveBuf, five, n < BIHUA_MAX_STROKES ? n : BIHUA_MAX_STROKES);
  int nRads = radicalList(mm, uniRad, rads, codes, codesLen);
  if (nRads == 1 && rads[0].radical == 0) return 0;
  for (int i = 0; i < nRads; i++) {
    if (i > 0 && rads[i].radical == rads[0].radical) {
      radicalMessage(m, "Superfluous 'K' for %3d (%s) in description for %s (U+%04lX).", rads[i].radical, mm);
      continue;
    }
    if (codes[i] == nullptr && rads[i].radical == 0) continue;
    if (markRadical(mm, &rads[i], codes[i], codesLen[i], n, five, isRadical) != MV_OK) {
      radicalMessage(m, "Radical %3d (%s) not found in description for %s (U+%04lX).", rads[i].radical, mm);
      continue;
    }
    size_t r = 0;
    for (size_t k = 0; k < n; k++)
      if (!isRadical[k]) rest[r++] = five[k];
    uc key[3 + RAD_KEY_MAX_PACKED];
    key[0] = BIHUA_RADICAL_KEY;
    key[1] = (uc)rads[i].radical;
    key[2] = (uc)r;
    size_t len = 3 + CompressFiveBuf(key + 3, RAD_KEY_MAX_PACKED, rest, r);
    if (index != nullptr && MirvakTreeInsert(index, key, (MVTreeKeyLen)len, mm->zin, 1) < 0) {
      SorryMirvakTree(index, "atri", 0);
      return 0;
    }
  }
  return n;
}

MVStatus
CheckZdlRadicalConsistent(const Miaomiao *mm, MessageList *m)
{
  uc five[BIHUA_MAX_STROKES];
  MessageList mine = {nullptr, 0};
  size_t n = RadicalIndexFromStrokedFontWithMiaomiao(mm, nullptr, KXRadicalFromZin(mm->zin), five, &mine);
  MVBool clean = mine.count == 0;
  if (mine.w != nullptr) WjFree(mine.w);
  if (n > 0 && clean) return MV_OK;
  MessageListAppend(m, "Radical not found.");
  return MV_ERR_PARAM;
}

/* ---- Stroke index: building ----------------------------------------------------------- */

static MVBool
inRange(ZiNum z, ZiNum lo, ZiNum hi)
{
  return z >= lo && z <= hi;
}

int
FiveIndexCalcPercentage(const FiveIndexInfo *job)
{
  if (job->totalCount == 0) return 0;
  return (int)((u64)job->countSoFar * 100 / job->totalCount);
}

/* Files one described character; MV_NOT_OK when the index fails. */
static MVStatus
indexOne(FiveIndexInfo *job, ZiNum z)
{
  Miaomiao *mm = NewMiaomiaoFromZinVar(z, 0);
  if (mm == nullptr) return MV_OK;
  uc five[BIHUA_MAX_STROKES];
  size_t n = RadicalIndexFromStrokedFontWithMiaomiao(mm, job->biTree, KXRadicalFromZin(z), five, job->m);
  FreeMiaomiao(mm);
  if (n == 0) return MV_OK;
  if (n > BIHUA_MAX_STROKES) {
    MessageListAppend(job->m, "FiveIndex: nStrokes > MAX_POSSIBLE_STROKE_COUNT");
    return MV_OK;
  }
  uc key[1 + COUNT_KEY_MAX_PACKED];
  key[0] = (uc)n;
  size_t len = 1 + CompressFiveBuf(key + 1, COUNT_KEY_MAX_PACKED, five, n);
  if (MirvakTreeInsert(job->biTree, key, (MVTreeKeyLen)len, z, 1) < 0) {
    SorryMirvakTree(job->biTree, "five-i", 0);
    return MV_NOT_OK;
  }
  job->indexedCount++;
  return MV_OK;
}

void
FiveIndexWorkerInner(FiveIndexInfo *job)
{
  BinZDL *store = GetTheBinZdl();
  ZiNum lo = 0, hi = 0;
  job->success = 0;
  if (store == nullptr || GetFirstAndLastZinWithDescriptions(store, &lo, &hi) != MV_OK || hi < lo) {
    job->success = 1; /* nothing described: an empty index */
    return;
  }
  job->totalCount = hi - lo + 1;
  for (ZiNum z = lo; z <= hi; z++) {
    job->countSoFar++;
    if ((job->countSoFar & 255) == 0 && job->pei && GenericProgressShouldStop(job->pei)) return;
    if (!ZinVarExistsInBinZDL(z, 0)) {
      if (!ZinIsCJK(z)) continue;
      job->totalNoZdlCount++;
      if (inRange(z, 0xE000, 0xF8FF)) job->totalNoZdlPuaBmpCount++;
      if (inRange(z, 0x9FD6, 0x9FFF)) job->totalNoZdlUroUnassignedCount++;
      continue;
    }
    if (inRange(z, 0xEFFF, 0xF03F) || !ZinIsCJK(z) || inRange(z, 0xE7F3, 0xE7FF)) {
      job->totalNonCjkCount++;
      continue;
    }
    if (indexOne(job, z) != MV_OK) return;
  }
  job->success = 1;
}

/* The two ends of a build: the new index made beside the old one under a
** temporary name (with the radical forms loaded), what a killed build left
** there removed first; and after the job the old index replaced in one step
** (synced, renamed over it) or the new one dropped. */
static MVStatus
fiveIndexBegin(const std::string &dir, FiveIndexInfo *job)
{
  std::string final = dir + BIHUA_FILE;
  plat_replace_leftovers(final.c_str(), 1, nullptr, nullptr); /* a killed build's */
  job->out = new (std::nothrow) PlatReplace;
  if (job->out == nullptr) return MV_NOT_OK;
  job->biTree = plat_replace_begin(final.c_str(), -1, job->out) == MV_OK ? MirvakTreeCreateDefaultType(job->out->tmpPath) : nullptr;
  if (job->biTree == nullptr) {
    plat_replace_abort(job->out);
    delete job->out;
    job->out = nullptr;
    return MV_NOT_OK;
  }
  GetRadForms(nullptr, 1);
  return MV_OK;
}

static MVStatus
fiveIndexEnd(FiveIndexInfo *job)
{
  MVTreeStatus flushed = MirvakTreeFlush(job->biTree);
  MirvakTreeClose(job->biTree);
  job->biTree = nullptr;
  MVStatus st = MV_OK;
  if (!job->success || flushed != MV_TREE_DONE) {
    plat_replace_abort(job->out);
    st = MV_NOT_OK;
  } else if (plat_replace_commit(job->out, nullptr) != MV_OK) {
    /* the old index stays whole in place */
    MessageListAppend(job->m, "Unable to replace old index.");
    st = MV_NOT_OK;
  }
  delete job->out;
  job->out = nullptr;
  if (st != MV_OK) job->success = 0;
  return st;
}

MVStatus
FiveIndexInFolder(const char *folder, FiveIndexInfo *job)
{
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (fiveIndexBegin(dir, job) != MV_OK) {
    MessageListAppend(job->m, "Stroke Index Failure");
    return MV_NOT_OK;
  }
  FiveIndexWorkerInner(job);
  return fiveIndexEnd(job);
}

static void
fiveIndexWorker(ProgressEventInfo *pei)
{
  FiveIndexInfo *job = (FiveIndexInfo *)pei->info;
  job->pei = pei;
  FiveIndexWorkerInner(job);
  job->pei = nullptr;
}

static int32_t
fiveIndexPercent(ProgressEventInfo *pei)
{
  return FiveIndexCalcPercentage((const FiveIndexInfo *)pei->info);
}

/* The counts of a finished (or stopped) build. */
static void
writeIndexingResults(const FiveIndexInfo *job)
{
  Wenjian *w = job->w;
  u32 ms = (u32)(MirvakFutureTick(0) - job->startTime);
  WjPrintF("N", w, "Stroke index \"%s\" %s.", BIHUA_FILE, job->success ? "rebuilt" : "not rebuilt");
  WjPrintF("N", w, "Code points visited: %lu of %lu", (unsigned long)job->countSoFar, (unsigned long)job->totalCount);
  WjPrintF("N", w, "Indexed by stroke count (V=0): %lu", (unsigned long)job->indexedCount);
  WjPrintF("N", w, "CJK code points without a description: %lu", (unsigned long)job->totalNoZdlCount);
  WjPrintF("N", w, "  of them private use (U+E000..U+F8FF): %lu", (unsigned long)job->totalNoZdlPuaBmpCount);
  WjPrintF("N", w, "  of them unassigned (U+9FD6..U+9FFF): %lu", (unsigned long)job->totalNoZdlUroUnassignedCount);
  WjPrintF("N", w, "Descriptions that are not CJK characters: %lu", (unsigned long)job->totalNonCjkCount);
  WjPrintF("N", w, "Time: %lu.%lu seconds", (unsigned long)(ms / 1000), (unsigned long)(ms % 1000 / 100));
}

/* Opens a window titled title holding the text of d. */
static Wenjian *
showInWindow(Wenjian *d, const char *title, MVBool maximize)
{
  Wenjian *win = OpenUntitledFileWindow();
  if (win == nullptr) return nullptr;
  WjSetTitle(win, title);
  std::string text((size_t)WjNBytes(d) + 1, '\0');
  WjGoToTop(d);
  text.resize((size_t)TwxtRead(WjText(d), &text[0], WjNBytes(d), WjNBytes(d) + 1));
  WjAppend(win, text.data(), (WjPos)text.size());
  WjGoToTop(win);
  WjHasUnsavedChanges(win, MV_SET_FALSE);
  if (maximize && WjVindo(win)) MaximizeSubWindow(WjVindo(win));
  InvalidateVindo(win);
  return win;
}

MVStatus
FiveIndex(MVBool callerWillQuit)
{
  char folder[2048];
  if (GetMirvakPath(folder, sizeof folder, BINPATH) != MV_OK) {
    SorryDatabaseFileError("Stroke Index Failure");
    return MV_NOT_OK;
  }
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  MessageList m = {nullptr, 0};
  FiveIndexInfo job = {};
  job.doProgress = 1;
  job.startTime = MirvakFutureTick(0);
  job.m = &m;
  job.w = WjTemp();
  if (job.w == nullptr || fiveIndexBegin(dir, &job) != MV_OK) {
    SorryDatabaseFileError("Stroke Index Failure");
    if (job.w) WjFree(job.w);
    return MV_NOT_OK;
  }
  GenericProgressWrapper(&job, job.doProgress, "Indexing strokes...", nullptr, fiveIndexWorker, fiveIndexPercent,
                         nullptr, nullptr, nullptr);
  MVStatus st = fiveIndexEnd(&job);
  if (st == MV_OK) {
    char total[80];
    snprintf(total, sizeof total, "Total indexed V=0:%lu)", (unsigned long)job.indexedCount);
    DialogAck(total);
  }
  writeIndexingResults(&job);
  if (!callerWillQuit) showInWindow(job.w, "ZDL Indexing Results", 1);
  WjFree(job.w);
  if (m.w != nullptr) {
    if (!callerWillQuit) showInWindow(m.w, "Message", 0);
    WjFree(m.w);
    return MV_NOT_OK;
  }
  return st;
}

MVBool
StrokeIndexIsMissing(void)
{
  char path[2048];
  PlatFileInfo info = {};
  if (GetTheBinZdl() == nullptr || GetMirvakFilePath(path, sizeof path, BINPATH, BIHUA_FILE) != MV_OK) return 0;
  if (plat_path_info(path, &info) != MV_OK || info.exists) return 0;
  if (GetMirvakFilePath(path, sizeof path, BINPATH, BIHUA_OLD_FILE) != MV_OK) return 0;
  return plat_path_info(path, &info) == MV_OK && !info.exists;
}

/* ---- Stroke index: queries --------------------------------------------------------- */

MirvakTree *
OpenBihuaTree(void)
{
  MirvakTree *t = TreeOpenNoWarning(BIHUA_FILE, 'r');
  if (t == nullptr) t = TreeOpen(BIHUA_OLD_FILE, 'r');
  return t;
}

/* The characters of no strokes (such as 〇): the list "s0.mirvak" in the
** text folder, else in the help folder, read as UTF-8 characters; tabs, line
** ends and bad bytes are passed over. None when neither file opens. */
static size_t
zeroStrokeCharacters(ZiNum *zinArray, size_t maxCount)
{
  FILE *f = OpenMirvakFile(TEXTPATH, ZERO_STROKE_FILE, "rb", nullptr, 0);
  if (f == nullptr) f = OpenMirvakFile(HELPPATH, ZERO_STROKE_FILE, "rb", nullptr, 0);
  if (f == nullptr) return 0;
  std::string bytes;
  char buf[4096];
  for (size_t n; bytes.size() < (size_t)1 << 20 && (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  fclose(f);
  size_t count = 0;
  for (const char *p = bytes.c_str(), *end = p + bytes.size(); p < end && count < maxCount;) {
    int len = 0;
    ZiNum z = ZiNumberLen(p, &len);
    if (len <= 0) len = 1;
    p += len;
    if (z == ZI_BAD || z == 0 || z == '\t' || z == '\n' || z == '\r') continue;
    zinArray[count++] = z;
  }
  return count;
}

size_t
ZinEtcFromBihua(int strokeCount, ZiNum *zinArray, size_t maxCount, u32 *count25, MVBool maxThirty)
{
  size_t count = 0;
  if (count25 != nullptr) memset(count25, 0, 25 * sizeof *count25);
  if (strokeCount == 0) return zeroStrokeCharacters(zinArray, maxCount);
  if (strokeCount < 0 || strokeCount > BIHUA_MAX_STROKES || maxCount == 0) return 0;
  MirvakTree *t = OpenBihuaTree();
  if (t == nullptr) return 0;
  int want = maxThirty && strokeCount > 30 ? 30 : strokeCount;
  MVBool thirtyUp = maxThirty && want == 30;
  MVBool filtered = GetHanziFilter() != 0;
  uc key[1] = {(uc)want};
  MirvakItem item = 0;
  MVTreeStatus st = MirvakTreeFind(t, key, 1, &item);
  if (st == MV_TREE_ERROR) SorryMirvakTree(t, "zefb", st);
  while (st == MV_TREE_FOUND || st == MV_TREE_NOT_FOUND || st == MV_TREE_DONE) {
    uc k[2] = {0, 0};
    if (MirvakTreeKey(t, k, sizeof k) < 0) break;
    if (k[0] > BIHUA_MAX_STROKES || (k[0] != want && !thirtyUp)) break;
    if (!filtered || HanziPassesFilter((ZiNum)item)) {
      zinArray[count++] = (ZiNum)item;
      if (count25 != nullptr) count25[(k[1] / 5) % 25]++;
      if (count >= maxCount) break;
    }
    st = MirvakTreeNext(t, &item);
    if (st == MV_TREE_ERROR) SorryMirvakTree(t, "zefb", st);
  }
  MirvakTreeClose(t);
  return count;
}

size_t
ZinArrayFromBihua(int strokeCount, ZiNum *array, size_t maxCount)
{
  return ZinEtcFromBihua(strokeCount, array, maxCount, nullptr, 1);
}

size_t
ZinArrayFromBihuaRecog(int strokeCount, ZiNum *array, size_t maxCount)
{
  return ZinEtcFromBihua(strokeCount, array, maxCount, nullptr, 0);
}

/* ---- Pages ------------------------------------------------------------------------ */

#define MAX_ZI_PER_BH 8000

/* The last radical (1..214) of each stroke count 1..17. */
static const uc kxLastOfCount[17] = {6, 29, 60, 94, 117, 146, 166, 175, 186, 194, 200, 204, 208, 210, 211, 213, 214};

int
KXRadicalStrokeCount(int radNumber)
{
  if (radNumber < 1 || radNumber > N_KX_RADICALS) return 0;
  int n = 0;
  while (radNumber > kxLastOfCount[n]) n++;
  return n + 1;
}

const char *
BushouGroupColor(int group)
{
  static const char *colors[] = {"maroon", "red",  "orange", "lime",    "green", "teal", "aqua",
                                 "blue",   "navy", "purple", "fuchsia", "black", "olive"};
  return colors[(group % 13 + 13) % 13];
}

/* The radical as a unified ideograph, else its Kangxi radical character. */
static ZiNum
radicalZin(int radNumber)
{
  ZiNum z = NthKXRadical(radNumber);
  return z == ZI_NONE || z == 0 ? KX_RADICAL_BASE + (ZiNum)radNumber - 1 : z;
}

static std::string
utf8Of(ZiNum z)
{
  char b[8];
  ZinToMBCZero(z, b);
  return b;
}

/* A stroke count argument: the number, 0 when missing or not a number. */
static long
numberArg(const char *arg)
{
  if (arg == nullptr) return 0;
  char *end = nullptr;
  long v = strtol(arg, &end, 10);
  while (end != nullptr && *end == ' ') end++;
  return end == arg || (end != nullptr && *end != 0) ? 0 : v;
}

void
BiHuaTitle(int strokeCount, char *buf, size_t bufSize)
{
  int n = strokeCount > 29 ? 30 : strokeCount;
  snprintf(buf, bufSize, "Characters with %d%s stroke%s", n, strokeCount > 29 ? "+" : "", n == 1 ? "" : "s");
}

MVStatus
DoUseBiHua(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  long count = numberArg(UUArg(u, 1));
  if (count <= 0) return MV_NOT_OK;
  /* every count above 29, however large, lists the characters of 30 strokes
  ** and more */
  if (count > 29) count = 30;
  int shown = (int)count;
  const char *plus = shown >= 30 ? "+" : "", *plural = shown == 1 ? "" : "s";
  char title[100];
  BiHuaTitle((int)count, title, sizeof title);
  WjSetTitle(w, title);
  ShowTitlebar(w);
  std::vector<ZiNum> zi;
  u32 groups[25];
  try {
    zi.resize(MAX_ZI_PER_BH);
  } catch (...) {
    SorryNoMemory(4000);
    return MV_ERR_MEM_FULL;
  }
  size_t n = ZinEtcFromBihua(shown, zi.data(), MAX_ZI_PER_BH, groups, 1);
  if (n == MAX_ZI_PER_BH) SorryGenericWarning("There may be more than MAX_ZI_PER_BH characters with this stroke count");
  if (shown >= 30) {
    for (size_t i = 0; i < n; i++) WjAppendZin(w, zi[i]);
  } else {
    /* The index orders each count by the classes of all strokes, so the
    ** characters of each group of the first two classes lie together. */
    size_t at = 0;
    MVBool first = 1;
    for (int g = 0; g < 25; g++) {
      if (groups[g] == 0) continue;
      if (!first) WjAppendWithNewline(w, nullptr);
      first = 0;
      WjAppendZin(w, 0x3014);
      WjAppendZin(w, ftZin[g / 5]);
      if (shown > 1) WjAppendZin(w, ftZin[g % 5]);
      WjAppendZin(w, 0x3015);
      WjAppendStr(w, ":  ");
      for (u32 k = 0; k < groups[g] && at < n; k++) WjAppendZin(w, zi[at++]);
    }
  }
  WjAppendWithNewline(w, nullptr);
  WjPrintF("a", w, "Total %lu character%s with %d%s stroke%s.", (unsigned long)n, n == 1 ? "" : "s", shown, plus,
           plural);
  AppendHanziFilterDescription(w);
  WjGoToTop(w);
  return MV_OK;
}

void
WjAppendRadPrevNextLine(Wenjian *w, int radical)
{
  if (radical < 1 || radical > N_KX_RADICALS) return;
  WjAppendZin(w, 0x2022);
  WjAppendZin(w, 0x301A);
  if (radical > 1) {
    std::string p = utf8Of(radicalZin(radical - 1));
    WjPrintF("a", w, "<wow cmd='%s %d' value='%s\xE2\x97\x81' gloss='click for previous radical: %s(%d)' />", "bs",
             radical - 1, p.c_str(), p.c_str(), radical - 1);
  }
  WjPrintF("a", w, "<font color='red'>%s</font>", utf8Of(radicalZin(radical)).c_str());
  if (radical < N_KX_RADICALS) {
    std::string q = utf8Of(radicalZin(radical + 1));
    WjPrintF("a", w, "<wow cmd='%s %d' value='\xE2\x96\xB7%s' gloss='click for next radical: %s(%d)' />", "bs",
             radical + 1, q.c_str(), q.c_str(), radical + 1);
  }
  WjAppendZin(w, 0x301B);
  WjAppendWithNewline(w, nullptr);
}

/* With no hanzi filter, the radical's page ends with a heading and every
** code point of its runs in the extension blocks, stroke index or not, a
** block to a line: the label, the characters and their number. A block the
** radical has no run in is left out (a start of U+20000 in B to E names
** none, except for radical 1, whose run in B begins there). */
static void
appendRareCharactersByBlock(Wenjian *w, int rad)
{
  static const char *const label[5] = {"CJK Extension A:", "CJK Extension B:", "CJK Extension C:",
                                       "CJK Extension D:", "CJK Extension E:"};
  ZiNum z[10];
  GetCJKExtAtoZRadicalRanges(rad, z);
  WjAppendWithNewline(w, "Rare characters under this radical, by Unicode block:");
  for (int b = 0; b < 5; b++) {
    ZiNum first = z[2 * b], last = z[2 * b + 1];
    MVBool present = b == 0 ? first != 0 : (first != 0x20000 || (b == 1 && rad == 1));
    if (!present || last < first) continue;
    WjAppendStr(w, label[b]);
    WjAppendStr(w, " ");
    for (ZiNum c = first; c <= last; c++) WjAppendZin(w, c);
    WjPrintF("a", w, " (%d)", (int)(last - first + 1));
    WjAppendWithNewline(w, nullptr);
  }
}

MVStatus
DoUseBushouHanzi(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  long rad = numberArg(UUArg(u, 1));
  if (rad < 1 || rad > N_KX_RADICALS) return MV_NOT_OK;
  const char *hl = UUArg(u, 2);
  ZiNum highlight = hl != nullptr && hl[0] != 0 ? ZiNumber(hl) : ZI_NONE;
  MirvakTree *t = OpenBihuaTree();
  if (t == nullptr) return MV_NOT_OK;
  char title[64];
  snprintf(title, sizeof title, "Radical %ld %s", rad, utf8Of(radicalZin((int)rad)).c_str());
  WjSetTitle(w, title);
  ShowTitlebar(w);
  WjAppendRadPrevNextLine(w, (int)rad);
  WjAppendZin(w, KX_RADICAL_BASE + (ZiNum)rad - 1);
  uc key[3] = {BIHUA_RADICAL_KEY, (uc)rad, 0};
  MirvakItem item = 0;
  MVTreeStatus st = MirvakTreeFind(t, key, 3, &item);
  if (st == MV_TREE_ERROR) SorryMirvakTree(t, "dubh", st);
  unsigned long total = 0;
  /* No marker has been shown at first, so the first run of every group
  ** shows its class. */
  int lastR = -1, markerClass = 0, markerR = -1, sinceHeader = 0;
  int prevByte = -1;
  MVBool anyHeader = 0, filtered = GetHanziFilter() != 0;
  while (st == MV_TREE_FOUND || st == MV_TREE_NOT_FOUND || st == MV_TREE_DONE) {
    uc k[5] = {0, 0, 0, 0, 0};
    MVTreeKeyLen len = TreeKeyLength(t);
    if (MirvakTreeKey(t, k, sizeof k) < 0 || len < 3 || k[0] != BIHUA_RADICAL_KEY || k[1] != (uc)rad) break;
    ZiNum z = (ZiNum)item;
    if (!filtered || HanziPassesFilter(z)) {
      int r = k[2];
      if (r != lastR) {
        if (r > 0) {
          if (!anyHeader || sinceHeader < 8) WjAppendStr(w, " ");
          else WjAppendWithNewline(w, nullptr);
          WjPrintF("a", w, "<font color='blue'>\xE3\x80\x94%d\xE3\x80\x95</font>", r);
          anyHeader = 1;
          sinceHeader = 0;
        }
        lastR = r;
        prevByte = -1;
      }
      if (r > 0 && len > 3 && k[3] != prevByte) {
        if (k[3] == 125) {
          WjAppendStr(w, "*");
        } else if (!(k[3] / 25 == markerClass && r == markerR)) {
          WjPrintF("a", w, "<font color='green'>%s</font>", utf8Of(0xF100 + k[3] / 25).c_str());
          markerClass = k[3] / 25;
          markerR = r;
        }
      }
      if (len > 3) prevByte = k[3];
      if (z == highlight) WjPrintF("a", w, "<font color='red'>%s</font>", utf8Of(z).c_str());
      else WjAppendZin(w, z);
      sinceHeader++;
      total++;
    }
    st = MirvakTreeNext(t, &item);
    if (st == MV_TREE_ERROR) SorryMirvakTree(t, "dubh", st);
  }
  MirvakTreeClose(t);
  WjAppendWithNewline(w, nullptr);
  WjPrintF("a", w, "Total %lu character%s.", total, total == 1 ? "" : "s");
  AppendHanziFilterDescription(w);
  WjAppendWithNewline(w, nullptr);
  WjAppendRadPrevNextLine(w, (int)rad);
  if (!filtered) {
    appendRareCharactersByBlock(w, (int)rad);
    WjAppendRadPrevNextLine(w, (int)rad);
  }
  WjGoToTop(w);
  return total > 0 ? MV_OK : MV_NOT_OK;
}

void
FillBushouNum(MirvakEvent *e, Wenjian *w)
{
  MVBool colorful = CfgOptionRadicalsAreColorful(MV_ASK);
  MVBool shift = e != nullptr && e->shift;
  int prevCount = 0, group = -1;
  for (int r = 1; r <= N_KX_RADICALS; r++) {
    int c = KXRadicalStrokeCount(r);
    if (c != prevCount) {
      if (shift && group >= 0) WjAppendWithNewline(w, nullptr);
      WjPrintF("a", w, "(%d): ", c);
      prevCount = c;
      group++;
    }
    if (colorful)
      WjPrintF("a", w, "<wow cmd='%s %d' value='%d%s' color='%s'> ", "bs", r, r,
               utf8Of(KX_RADICAL_BASE + (ZiNum)r - 1).c_str(), BushouGroupColor(group));
    else
      WjPrintF("a", w, "<wow cmd='%s %d' value='%d%s'> ", "bs", r, r, utf8Of(radicalZin(r)).c_str());
  }
  WjAppendWithNewline(w, nullptr);
  WjAppendHorizontalRule(w);
  WjPrintF("a", w, "<wow value='%s' cmd='%s'/> Colorful", ChineseCheckbox(colorful), "caise");
}

MVStatus
DoUseBushouNum(Wenjian *w, MirvakEvent *e)
{
  WjSetTitle(w, "Radicals by Number 1-214");
  ShowTitlebar(w);
  FillBushouNum(e, w);
  WjGoToTop(w);
  return MV_OK;
}

void
BushouNumToggleColor(Wenjian *w)
{
  WjGoToTop(w);
  WjDelete(w, WjNBytes(w));
  CfgOptionRadicalsAreColorful(MV_TOGGLE);
  FillBushouNum(nullptr, w);
  WjGoToTop(w);
}

MVStatus
DoUseBushouStroke(Wenjian *w)
{
  char path[2048];
  WjSetTitle(w, "Radicals by Stroke Count");
  ShowTitlebar(w);
  if (GetMirvakFilePath(path, sizeof path, BINPATH, "bushou.mirvak") != MV_OK) return MV_NOT_OK;
  FILE *f = MVFileOpen(path, "rb");
  if (f == nullptr) {
    /* a file that is there but will not open (a folder, a forbidden file) is unreadable, not missing */
    WjPrintF("a", w, FileExists(path) ? "Error reading file: %s" : "Missing file: %s", path);
    return MV_OK;
  }
  MirvakFileFormat ff = FFormatFromSignature(f);
  if (ff == 0) ff = FF_UTF8;
  rewind(f);
  /* -1: the whole file (0 would ask for no bytes at all) */
  if (FFRead(w, f, ff, -1, 0, nullptr, 1) == FFREAD_ERROR) WjPrintF("a", w, "Error reading file: %s", path);
  fclose(f);
  WjGoToTop(w);
  return MV_OK;
}

static void
biHuaDialogCallback(MVStatus status, const char *text, void *)
{
  if (status != MV_OK || text == nullptr || text[0] == 0) return;
  UUNewWindowForUnparsedCommand(nullptr, -3, UU_BIHUA, text, nullptr);
}

void
DoBiHua(void)
{
  static RoverDialog rover;
  /* the lists come from the stroke index: one that is missing can be made
  ** here from the character descriptions */
  if (StrokeIndexIsMissing() &&
      DialogOKCancel("There is no stroke index yet. Build it now from the character descriptions?") == MV_OK)
    FiveIndex(0);
  RoverInitialize(&rover);
  rover.prompt = "List characters with how many strokes:";
  rover.defaultValue = "1";
  rover.callback = biHuaDialogCallback;
  RoverEdit(&rover);
}
