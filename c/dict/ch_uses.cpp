/*
** ch_uses.cpp: window usages and commands.
**
** Every document carries a UUsage (text/ch_usage.h): the number of what it
** shows, which is also the number of the command that built it, with the key,
** record position, location and per-usage object its builder left, so that
** the window can be rebuilt, extended or asked what lies behind it.
**
** Commands are written as text ("zi 中", "pyci [ci2dian3]"): a name from the
** table uCommands and up to 12 arguments. UUParseCommand cuts the text into
** the command record itself, so one record's arguments never change when
** another is parsed. A command runs either in place (the in-place table of
** UUProcessButton) or in a new sub-window whose usage builder writes the
** document (UUDoCommand); a builder's MV_OK keeps the window, anything else
** closes it. The sub-windows come from ch_vis, the endless lists from
** ch_topless.cpp, routing of looked-up text from ch_route.cpp.
*/
#include "dict/ch_abbrev.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_feathook.h"
#include "dict/ch_pin.h"
#include "dict/ch_recent_vocab.h"
#include "dict/ch_xdic.h"
#include "dict/ch_uses.h"
#include "dict/ch_topless.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "dict/ch_cilist.h"
#include "dict/ch_zidian.h"
#include "dict/ch_ziinfo.h"
#include "dict/ch_zilist.h"
#include "text/ch_clip.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "shell/ch_help.h"
#include "text/ch_file.h"
#include "dict/ch_srch.h"
#include "zdl/ch_zz.h"
#include "draw/ch_big.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "dict/ch_picdesc.h"
#include "dict/ch_bihua.h"
#include "dict/ch_num.h"
#include "shell/ch_dilog.h"
#include "shell/ch_qiang.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_w.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

/* ---- The dictionaries' usage tables --------------------------------------------- */

#define TYPE_LINE "\xE2\x80\xA2\xC2\xA0Type: Mirvak " /* a bullet, a no-break space */

static void
DescribeZi(Wenjian *d, Wenjian *)
{
  WjAppendWithNewline(d, TYPE_LINE "Z\xC3\xAC" "di\xC7\x8En (\xE5\xAD\x97\xE5\x85\xB8) \xE2\x80\x98" "Chinese character dictionary\xE2\x80\x99 database window.");
}

static void
DescribeCi(Wenjian *d, Wenjian *)
{
  WjAppendWithNewline(d, TYPE_LINE "C\xC3\xAD" "di\xC7\x8En (\xE8\xAF\x8D\xE5\x85\xB8) \xE2\x80\x98" "Chinese word dictionary\xE2\x80\x99 database window.");
}

static void
DescribeEng(Wenjian *d, Wenjian *)
{
  WjAppendWithNewline(d, TYPE_LINE "Y\xC4\xABng-H\xC3\xA0n (\xE8\x8B\xB1\xE6\xB1\x89) \xE2\x80\x98" "English-Chinese word dictionary\xE2\x80\x99 database window.");
}

static void
DescribeZdl(Wenjian *d, Wenjian *)
{
  WjAppendWithNewline(d, TYPE_LINE "Z\xC3\xACmi\xC3\xA1oy\xC7\x94 (\xE5\xAD\x97\xE6\x8F\x8F\xE8\xAF\xAD) \xE2\x80\x98Zi Description Language (ZDL)\xE2\x80\x99 database window.");
}

static void
DescribeList(Wenjian *d, Wenjian *)
{
  WjAppendWithNewline(d, TYPE_LINE "Bi\xC7\x8Eoli\xC3\xA8 (\xE8\xA1\xA8\xE5\x88\x97) \xE2\x80\x98List\xE2\x80\x99 database/generated window.");
}

/* Two word or English entries are the same when read from the same record. */
static MVBool
SameRecord(Wenjian *a, Wenjian *b)
{
  i64 pa = WjUse(a) ? UUFilePos(WjUse(a)) : -1, pb = WjUse(b) ? UUFilePos(WjUse(b)) : -1;
  return pa != -1 && pa == pb;
}

/* The space key in a character entry opens the stroking box for it. */
static MVStatus
ZiReadKey(Wenjian *w, MVKey key)
{
  if (key != ' ') return MV_NOT_OK;
  UUsage *u = WjUse(w);
  ZiNum zin = u && UUKeyLength(u) ? GetZinFromZiKey(UUKey(u)) : 0;
  if (zin == 0) return MV_NOT_OK;
  StartStrokingBox(zin, 0);
  return MV_OK;
}

static const MVUsageOps ziOps = {
    .readKey = ZiReadKey, .editing = UU_EDIT_EXPLAIN, .entry = 1, .describe = DescribeZi};
static const MVUsageOps ciOps = {
    .editing = UU_EDIT_EXPLAIN, .entry = 1, .sameItem = SameRecord, .describe = DescribeCi};
static const MVUsageOps engOps = {
    .editing = UU_EDIT_EXPLAIN, .entry = 1, .sameItem = SameRecord, .describe = DescribeEng};
/* A description window keeps its file's record, as a file window does. */
static const MVUsageOps zdlOps = {.describe = DescribeZdl, .freeThing = FileFree};
static const MVUsageOps picDescOps = {.editing = UU_EDIT_EXPLAIN, .keptWhenEditingEnds = 1};
static const MVUsageOps listOps = {.list = 1, .describe = DescribeList};
/* Long character lists keep the characters still to come (ZinListInfo). */
static void FreeCharList(void *thing) { FreeZinListInfo(thing); }
static const MVUsageOps charListOps = {.list = 1, .describe = DescribeList, .freeThing = FreeCharList};

/* ---- The builders of endless and growing lists ------------------------------------ */

static MVStatus
ziFreqChunk(Wenjian *w, int whither, double pos, const char *newArg, int)
{
  return UUAppendZiFreqTopless(w, whither, pos, newArg);
}

static MVStatus
ziNumChunk(Wenjian *w, int whither, double pos, const char *newArg, int)
{
  return UUAppendZinumTopless(w, whither, pos, newArg);
}

static MVStatus
engAbcChunk(Wenjian *w, int whither, double pos, const char *newArg, int when)
{
  return AppendCidianOrYinghanAlphabetically(w, whither, pos, newArg, when, CHOOSE_DICT_YINGHAN);
}

static MVStatus
pyCiChunk(Wenjian *w, int whither, double pos, const char *newArg, int when)
{
  return AppendCidianOrYinghanAlphabetically(w, whither, pos, newArg, when, CHOOSE_DICT_CIDIAN);
}

static MVStatus
listNumChunk(Wenjian *w, int whither, double pos, const char *newArg, int)
{
  return UUAppendListNumbersTopless(w, whither, pos, newArg);
}

static void
RegisterDictionaryLists(void)
{
  static const MVListOps ziFreq = {.appendChunk = ziFreqChunk, .scrollbarPosition = ZifreqScrollbarPosition};
  static const MVListOps ziNum = {.appendChunk = ziNumChunk, .scrollbarPosition = ZinumScrollbarPosition};
  static const MVListOps engAbc = {.appendChunk = engAbcChunk, .scrollbarPosition = EngABCScrollbarPosition};
  static const MVListOps pyCi = {.appendChunk = pyCiChunk, .scrollbarPosition = PyCiScrollbarPosition};
  static const MVListOps listNum = {.appendChunk = listNumChunk, .scrollbarPosition = NumbersScrollbarPosition};
  static const MVListOps words = {.grow = AppendCiStuff};
  static const MVListOps chars = {.grow = DictAppendZinList};
  UUSetListOps(UU_ZIFREQ, &ziFreq);
  UUSetListOps(UU_ZINUM, &ziNum);
  UUSetListOps(UU_ENGABC, &engAbc);
  UUSetListOps(UU_PYCI, &pyCi);
  UUSetListOps(UU_LISTNUM, &listNum);
  for (UUsageNum u : {UU_ZC, UU_ZC_STARTING, UU_CIFREQ, UU_ZC_ENDING, UU_ZC_PY}) UUSetListOps(u, &words);
  for (UUsageNum u : {UU_BZ, UU_PYZI}) UUSetListOps(u, &chars);
}

static void
RegisterDictionaryUsages(void)
{
  UUSetOps(UU_ZI, &ziOps);
  UUSetOps(UU_CI, &ciOps);
  UUSetOps(UU_ENG, &engOps);
  UUSetOps(UU_ZDL, &zdlOps);
  UUSetOps(UU_PICDESC, &picDescOps);
  for (UUsageNum u = 0; u < UU_COUNT; u++)
    if (UnumIsList(u)) UUSetOps(u, HasZinListInfoUnum(u) ? &charListOps : &listOps);
  RegisterDictionaryLists();
}

/* ---- The record ------------------------------------------------------------------ */

void
UURegisterFeatures(void)
{
  RegisterDictionaryUsages();
  RecentVocabularyRegisterHooks();
  UUFeatureHooks()->registerUsages();
}

void
UUInitialize(void)
{
  WjSetUsageCalls(UUAppend, UUIsTopless);
  UURegisterFeatures();
}

MVBool
UnumIsList(UUsageNum n)
{
  switch (n) {
  case UU_ZC: case UU_BZ: case UU_ZC_STARTING: case UU_CIFREQ: case UU_ZIFREQ: case UU_ZINUM: case UU_ENGABC:
  case UU_PYZI: case UU_PYCI: case UU_ENG_HOMOGRAPHS: case UU_ZC_ENDING: case UU_ZC_PY:
    return 1;
  default:
    return 0;
  }
}

const char *
UUFileName(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return nullptr;
  switch (u->num) {
  case UU_FILE: return FileGetFullPath(w);
  case UU_ZI: return CZYDatabaseNameForLoc(CHOOSE_DICT_ZIDIAN, u->dbLoc);
  case UU_CI: return CZYDatabaseNameForLoc(CHOOSE_DICT_CIDIAN, u->dbLoc);
  case UU_ENG: return CZYDatabaseNameForLoc(CHOOSE_DICT_YINGHAN, u->dbLoc);
  default: {
    const MVCommandOps *ops = UUCommandOps(u->num);
    return ops->fileName ? ops->fileName(w) : nullptr;
  }
  }
}

MVBool
UUGetExpandedTitle(Wenjian *w, char *buf, size_t bufSize)
{
  if (buf == nullptr || bufSize == 0) return 0;
  buf[0] = 0;
  if (w == nullptr || w->ready != MV_READY) return 0;
  MVBool marked = 0;
  std::string s;
  if (WjEditingIsEnabled(w, MV_ASK) || WjHasUnsavedChanges(w, MV_ASK)) {
    s = TitlebarEditingUnsavedString(w);
    marked = 1;
  }
  s += WjTitle(w);
  MirDbLocation *loc = UUDbLoc(w);
  if (loc != nullptr && !DbLocationIsOriginal(loc)) {
    s += " (D)";
    marked = 1;
  }
  UUCopyWhole(buf, bufSize, s.data(), s.size());
  return marked;
}

MVBool IsFlashWindow(Wenjian *w) { return UUNumber(w) == UU_FLASH_MFX; }

MVBool
WenjianCanBeCopied(Wenjian *w)
{
  UUsageNum n = UUNumber(w);
  if (n != UU_ENGABC && n != UU_PYCI && n != UU_CISER) return 1;
  WjPos p0, p1;
  if (WjGetHighlightRange(w, &p0, &p1) <= 1000) return 1;
  DialogAck2("This list cannot be copied.", "Please look up individual item.");
  return 0;
}

/* ---- Texts every entry and list writer shares ------------------------------------ */

MVStatus WjAppendZeroEntriesForString(Wenjian *w) { return WjAppendStr(w, "Zero entries"); }
const char *ZiNotFoundString(void) { return " — not found"; }
const char *EngNotFoundString(void) { return " — not found"; }

/* ---- The command table --------------------------------------------------------- */

typedef struct UCommand {
  const char *name;
  UUsageNum num;
} UCommand;

static const UCommand uCommands[] = {
    {"advopt", UU_ADVOPT},
    {"beep", UU_BEEP},        {"bihua", UU_BIHUA},         {"bs", UU_BUSHOUZI},       {"bz", UU_BZ},
    {"bzzdl", UU_BZ_ZDL},     {"caise", UU_CAISE},         {"cave", UU_CAVE},         {"ci", UU_CI},
    {"cifreq", UU_CIFREQ},    {"ciser", UU_CISER},         {"colcol", UU_COLCOL},     {"copy", UU_COPY},
    {"copyclose", UU_COPY_CLOSE}, {"diccfg", UU_DICCFG},   {"dicopt", UU_DICOPT},     {"eng", UU_ENG},
    {"engalpha", UU_ENGABC},  {"f", UU_FILE},              {"help", UU_HELP},         {"helpadvopt", UU_HELP_ADVOPT},
    {"helphtml", UU_HELP_HTML}, {"impopt", UU_IMPOPT},     {"mfx", UU_FLASH_MFX},     {"noop", UU_NO_OPERATION},
    {"pyci", UU_PYCI},        {"pyzi", UU_PYZI},           {"recave", UU_RECAVE},     {"search", UU_SEARCH},
    {"searchdicts", UU_SEARCH_DICTS}, {"searchfiles", UU_SEARCH_FILES}, {"setfont", UU_SETFONT},
    {"setfontzdl", UU_SETFONT_ZDL}, {"setsound", UU_SETSOUND}, {"settsg", UU_SETTSG}, {"show", UU_SHOW_DIC},
    {"sim", UU_SIM},          {"sn", UU_SN_PREFIX},        {"splash", UU_SPLASH},     {"stroke", UU_STROKE},
    {"study", UU_STUDY},      {"tbar", UU_TBAR},           {"tbardef", UU_TBARDEF},   {"tbaropt", UU_TBAROPT},
    {"text", UU_TEXT},        {"txci", UU_TXCI},           {"tyci", UU_TYCI},         {"unicode", UU_ZINUM},
    {"unihanzip", UU_UNIHANZIP}, {"websearch", UU_WEBSEARCH}, {"xdic", UU_XDIC},     {"xfall", UU_XFALL},
    {"xfdef", UU_XFDEF},      {"xfnone", UU_XFNONE},       {"xfopt", UU_XFOPT},       {"xforms", UU_XFORMS},
    {"yh", UU_YINGHAN},       {"zc", UU_ZC},               {"zcend", UU_ZC_ENDING},   {"zcpy", UU_ZC_PY},
    {"zcstart", UU_ZC_STARTING}, {"zi", UU_ZI},            {"zicu", UU_ZICU},         {"zifreq", UU_ZIFREQ},
    {"zilist", UU_ZILIST},
};
/* the 64 names every document may hold, and "advopt", the buttons of the
** Advanced Options window */
static_assert(sizeof uCommands / sizeof uCommands[0] == 65, "65 command names");

const char *
UUCommandName(UUsageNum n)
{
  for (const UCommand &c : uCommands)
    if (c.num == n) return c.name;
  return "?";
}

UUsageNum
UUCommandNumber(const char *name)
{
  for (const UCommand &c : uCommands)
    if (MirvakStrICmp(c.name, name) == 0) return c.num;
  return UU_BLANK;
}

static MVBool IsSep(char ch) { return ch == ' ' || ch == '\t' || ch == '|'; }

/* Where the command text of text begins: after leading separators; an
** enlarged character (a big tag with a zi attribute) stands for that
** character alone, written into zi (8 bytes). */
static const char *
CommandTextStart(const char *text, char *zi)
{
  while (IsSep(*text)) text++;
  if (!MatchBigTag(text)) return text;
  size_t len = 0;
  const char *att = FindTagAttributeEquals(text, "zi", &len);
  zi[0] = 0;
  if (att != nullptr && len > 0) ZinToMBCZero(ZiNumber(att), zi);
  return zi;
}

void
UUParseCommand(MirvakCommand *c, const char *text)
{
  if (c == nullptr || text == nullptr || text[0] == 0) return;
  char zi[8];
  text = CommandTextStart(text, zi);
  if (*text == 0) return; /* only separators: nothing to parse */
  size_t n = strcspn(text, "\r\n");
  UUCopyWhole(c->text, sizeof c->text, text, n);
  char *p = c->text;
  if (c->useNumber == UU_BLANK) {
    c->argC = 0;
    char *end = p;
    do end++; while (*end && !IsSep(*end)); /* the name: at least one byte */
    char save = *end;
    *end = 0;
    c->useNumber = UUCommandNumber(p);
    p = save ? end + 1 : end;
  }
  while (c->argC < MIRVAK_COMMAND_MAX_ARGS) {
    while (IsSep(*p)) p++;
    if (*p == 0) break;
    char *arg, *end;
    if (*p == '"' || *p == '[') {
      char close = *p == '"' ? '"' : ']';
      arg = p + 1;
      end = strchr(arg, close);
    } else {
      arg = p;
      for (end = p; *end && !IsSep(*end); end++) {
      }
      if (*end == 0) end = nullptr;
    }
    c->argV[c->argC++] = arg;
    if (end == nullptr) break;
    *end = 0;
    p = end + 1;
  }
}

/* ---- Running a command ------------------------------------------------------------ */

static MVBool
IsToplessUsage(UUsageNum n)
{
  return n == UU_ZIFREQ || n == UU_ZINUM || n == UU_ENGABC || n == UU_PYCI || n == UU_LISTNUM;
}

static UUBuilderFn builderForTests[UU_COUNT];

void
UUSetBuilderForTests(UUsageNum n, UUBuilderFn fn)
{
  if (n >= 0 && n < UU_COUNT) builderForTests[n] = fn;
}

/* The builder of a usage; MV_NOT_OK for a usage without one. */
static MVStatus
RunBuilder(Wenjian *w, UUsage *u, MirvakCommand *c)
{
  if (u->num == UU_NO_OPERATION) UUChangeNum(w, UU_FILE); /* runs as a file window */
  if (u->num >= 0 && u->num < UU_COUNT && builderForTests[u->num]) return builderForTests[u->num](w);
  switch (u->num) {
  case UU_FILE: return DoUseFile(w);
  case UU_ZI: return DoUseZi(w);
  case UU_ZC: return DoUseZC(w);
  case UU_BZ: return DoUseBZ(w);
  case UU_CI: return DoUseCi(w);
  case UU_ENG:
  case UU_ENG_HOMOGRAPHS: return DoUseEnglish(w);
  case UU_SEARCH_FILES: return DoUseSearchFiles(w);
  case UU_PY: return DoUsePinyin(w);
  case UU_ZC_STARTING: return DoUseZC1(w);
  case UU_CIFREQ: return DoUseCiFreq(w);
  case UU_ZIFREQ: return DoUseZiFreq(w);
  case UU_ZINUM: return DoUseZinumTopless(w);
  case UU_ENGABC: return DoUseEngAbc(w);
  case UU_PYCI: return DoUsePyCi(w);
  case UU_LISTNUM: return DoUseListNumbersTopless(w);
  case UU_BIHUA: return DoUseBiHua(w);
  case UU_PYZI: return DoUsePyZi(w);
  case UU_BOPOMOFO: return DoUseBopomofo(w);
  case UU_TXCI: return DoUseTongXingCi(w);
  case UU_TYCI: return DoUseTongYinCi(w);
  case UU_CISER: return DoUseListCiSerial(w);
  case UU_PICDESC: return DoUsePictureDescription(w);
  case UU_BUSHOUZI: return DoUseBushouHanzi(w);
  case UU_BUSHOU_NUM: return DoUseBushouNum(w, c->event);
  case UU_BUSHOU_STROKE: return DoUseBushouStroke(w);
  case UU_ZILIST: return DoUseZiList(w);
  case UU_YINGHAN: return DoUseYinghan(w);
  case UU_COMPAT: return DoUseCompat(w);
  case UU_SEARCH_DICTS: return DoUseSearchDicts(w);
  case UU_ABBREV: return DoUseDescribeAbbreviation(w);
  case UU_ABBREV_LIST: return DoUseListAbbreviations(w);
  case UU_BZ_ZDL: return DoUseBZ_ZDL(w);
  case UU_KANA: return DoUseKana(w);
  case UU_ZC_ENDING: return DoUseZCN(w);
  case UU_ZC_PY: return DoUseZCPZ(w);
  default: {
    const MVUsageOps *ops = UUOps(u->num); /* a usage its feature builds */
    return ops->build ? ops->build(w) : MV_NOT_OK;
  }
  }
}

MVStatus
UUDoCommand(Wenjian *w, MirvakCommand *c)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || c == nullptr) return MV_ERR_PARAM;
  u->cmd = c;
  UUChangeNum(w, c->useNumber);
  if (IsToplessUsage(u->num)) {
    ToplessThing *tt = (ToplessThing *)MirvakAlloc(sizeof *tt);
    if (tt == nullptr) {
      SorryNoMemory(3110);
      u->cmd = nullptr;
      return MV_ERR_MEM_FULL;
    }
    UUSetThing(u, tt);
    u->topless = 1;
  }
  MVStatus st = RunBuilder(w, u, c);
  if (st == MV_OK && u->topless) ToplessRestartOneChunk(w);
  u->cmd = nullptr;
  return st;
}

/* ---- Opening windows for commands ----------------------------------------------- */

static MVBool
IsEmptyUntitled(Wenjian *w)
{
  return w != nullptr && WjNBytes(w) == 0 && UUNumber(w) == UU_FILE && strcmp(WjTitle(w), UntitledName()) == 0;
}

/* File names whose text is code: shown with its markup as plain text. */
static MVBool
TitleIsCode(const char *title)
{
  static const char *const ext[] = {".c", ".cgi", ".conf", ".h", ".java", ".php", ".pl", ".plx",
                                    ".pm", ".py", ".rb", ".scpt", ".sh"};
  size_t n = strlen(title);
  if (strcmp(title, ".bash_history") == 0) return 1;
  for (const char *e : ext) {
    size_t k = strlen(e);
    if (n >= k && MirvakStrICmp(title + n - k, e) == 0) return 1;
  }
  return 0;
}

/* Brings back an empty untitled window that a failed command had replaced:
** at its old row of its main window, editing enabled. */
static void
ReopenUntitled(Qiang *q, MVRow row)
{
  if (!QiangExists(q)) return;
  QiangSetCurrent(q);
  Vindo *v = VVNew(row);
  if (v == nullptr) return;
  Wenjian *w = VVWenjian(v);
  UUChangeNum(w, UU_FILE);
  WjSetTitle(w, UntitledName());
  WjEditingIsEnabled(w, MV_SET_TRUE);
  VVSetCurrent(v);
}

Wenjian *
UUNewWindowForParsedCommandGetStatus(Disco *d, MVRow row, MirvakCommand *c, MVStatus *statusP)
{
  MVStatus st = MV_ERR_PARAM;
  Wenjian *result = nullptr;
  if (statusP) *statusP = st;
  if (c == nullptr) return nullptr;
  Qiang *q = d ? DiscoQiang(d) : QiangCurrent();
  MVBool madeQiang = 0;
  if (q == nullptr) {
    q = QiangNew();
    if (q == nullptr) return nullptr;
    madeQiang = 1;
    row = ROW_ANY;
  }
  QiangSetCurrent(q);
  Vindo *vPrev = QiangVCurrentMaybeNULL(q);
  MVBool removedUntitled = 0;
  MVRow untitledRow = ROW_ANY;
  MVBool opensUntitled = c->useNumber == UU_FILE && c->argC == 1 && strcmp(c->argV[0], UntitledName()) == 0;
  if (vPrev != nullptr && IsEmptyUntitled(VVWenjian(vPrev)) && !opensUntitled) {
    untitledRow = VVTitlebarRow(vPrev);
    if (row == ROW_ANY) row = untitledRow;
    if (VVCount(q) == 1)
      VVDelete(vPrev, 0);
    else
      VVCloseNoSave(vPrev, 0, 0);
    removedUntitled = 1;
    vPrev = QiangVCurrentMaybeNULL(q);
  }
  Vindo *v = VVNew(AdjustRowForNewVindo(q, row));
  if (v == nullptr) {
    if (removedUntitled) ReopenUntitled(q, untitledRow);
    return nullptr;
  }
  Wenjian *w = VVWenjian(v);
  UUSetVAncestor(WjUse(w), vPrev);
  VVSetCurrent(v);
  st = UUDoCommand(w, c);
  if (st != MV_OK || !VVExists(v)) {
    Qiang *vq = VVExists(v) ? VVQiang(v) : nullptr;
    if (vPrev && VVExists(vPrev)) VVSetCurrent(vPrev);
    if (vq) VVCloseNoSave(v, 0, madeQiang || vq != q);
    if (!(madeQiang && !QiangExists(q))) {
      if (QiangExists(q)) InvalidateQiang(QiangDisco(q));
      if (removedUntitled) ReopenUntitled(q, untitledRow);
    }
  } else {
    VVEnlargeNewWindow(v);
    UpdateQiangOSWinTitle(VVQiang(v));
    if (TitleIsCode(WjTitle(w))) {
      WjCodesAreRevealed(w, MV_SET_TRUE);
      WjEditingIsEnabled(w, MV_SET_TRUE);
    }
    InvalidateVindo(w);
    result = w;
  }
  if (statusP) *statusP = st;
  return result;
}

Wenjian *
UUNewWindowForParsedCommand(Disco *d, MVRow row, MirvakCommand *c)
{
  return UUNewWindowForParsedCommandGetStatus(d, row, c, nullptr);
}

Wenjian *
UUNewWindowForUnparsedCommand(Disco *d, MVRow row, UUsageNum n, const char *param, MirvakEvent *e)
{
  MirvakCommand c;
  InitializeMirvakCommand(&c, n);
  UUParseCommand(&c, param);
  c.event = e;
  return UUNewWindowForParsedCommand(d, row, &c);
}

Wenjian *
UUReplaceWindow(Vindo *v, MirvakCommand *c)
{
  if (v == nullptr || !VVExists(v)) return nullptr;
  Qiang *q = VVQiang(v);
  MVRow row = VVTitlebarRow(v);
  if (VVClose(v, 0, 0) != MV_OK) return nullptr;
  return UUNewWindowForParsedCommand(QiangDisco(q), row, c);
}

/* ---- In-place commands ------------------------------------------------------------- */

/* Whether name, a document name given by a button, stays inside the folder
** dir (no absolute path, no "..", and the resolved path within dir). */
static MVBool
NameStaysInFolder(const char *name, MVPathId dir)
{
  if (name == nullptr || name[0] == 0 || name[0] == '/' || name[0] == '\\') return 0;
  for (const char *p = name; (p = strstr(p, "..")) != nullptr; p += 2) {
    MVBool startsPart = p == name || p[-1] == '/' || p[-1] == '\\';
    MVBool endsPart = p[2] == 0 || p[2] == '/' || p[2] == '\\' || p[2] == '#';
    if (startsPart && endsPart) return 0;
  }
  char folder[PATH_MAX], full[PATH_MAX];
  if (GetMirvakPath(folder, sizeof folder, dir) != MV_OK) return 0;
  std::string file(name);
  size_t hash = file.find('#'); /* an anchor after the name */
  if (hash != std::string::npos) file.resize(hash);
  if (snprintf(full, sizeof full, "%s%s", folder, file.c_str()) >= (int)sizeof full) return 0;
  char realFolder[PATH_MAX], realFull[PATH_MAX];
  if (realpath(folder, realFolder) == nullptr) return 0;
  if (realpath(full, realFull) == nullptr) return 1; /* a missing file: opening it reports that */
  size_t n = strlen(realFolder);
  return strncmp(realFull, realFolder, n) == 0 && realFull[n] == '/';
}

static MVBool
EndsWithCaseFree(const char *s, const char *ext)
{
  size_t n = strlen(s), k = strlen(ext);
  return n >= k && MirvakStrICmp(s + n - k, ext) == 0;
}

/* Whether w is a help document of the data folder (its buttons are ours). */
static MVBool
IsOwnHelpDocument(Wenjian *w)
{
  const char *path = UUNumber(w) == UU_FILE ? FileGetFullPath(w) : nullptr;
  char folder[PATH_MAX];
  if (path == nullptr || GetMirvakPath(folder, sizeof folder, HELPPATH) != MV_OK) return 0;
  return strncmp(path, folder, strlen(folder)) == 0 && strstr(path + strlen(folder), "..") == nullptr;
}

/* Asks before a button of a user's file changes the fonts or the options. */
static MVBool
UserAgrees(Wenjian *w, const char *question, const char *what)
{
  if (IsOwnHelpDocument(w)) return 1;
  return DialogOKCancelVLongPrompt(w ? WjVindo(w) : nullptr, question, what) == MV_OK;
}

static MVStatus
CopyText(const char *s)
{
  Wenjian *t = WjTemp();
  if (t == nullptr) return MV_ERR_MEM_FULL;
  WjAppendStr(t, s);
  WjSetHighlightRange(t, 0, WjNBytes(t));
  MVStatus st = ClipCopyWenjianSelection(t);
  WjFree(t);
  return st;
}

static MVStatus
DoSetFontCommand(Wenjian *w, const char *a, const char *b)
{
  if (a == nullptr || b == nullptr || w == nullptr || a[0] == 0) return MV_ERR_PARAM;
  std::string path(a);
  for (char &ch : path)
    if (ch == '\\') ch = '/';
  if (path[0] != '/') { /* relative: only to the folder of the file holding the button */
    const char *file = UUNumber(w) == UU_FILE ? FileGetFullPath(w) : nullptr;
    if (file == nullptr || file[0] != '/') return MV_ERR_PARAM;
    std::string dir(file);
    dir.resize(dir.rfind('/') + 1);
    path = dir + path;
    if (path.size() >= 512) return MV_ERR_BUF_TOO_SMALL;
  }
  if (!UserAgrees(w, "Load this font file?", path.c_str())) return MV_ERR_CANCELED;
  MVStatus st = DoSetFontFromPath(path.c_str(), atol(b) != 0);
  if (st == MV_OK) InvalidateAllQiangs();
  return st;
}

static void
RedoOptionWindows(void)
{
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v)) {
    Wenjian *w = VVWenjian(v);
    UUsageNum n = UUNumber(w);
    if (n == UU_XFORMS || n == UU_TBAR) UUReconstruct(w);
  }
}

/* Runs an in-place command; MV_NOT_OK asks for a window instead. */
static MVStatus
DoInPlace(MirvakEvent *e, Wenjian *w, MirvakCommand *c)
{
  const char *A = c->argC >= 1 ? c->argV[0] : nullptr, *B = c->argC >= 2 ? c->argV[1] : nullptr;
  const MVCommandOps *ops = UUCommandOps(c->useNumber); /* a command of a feature above */
  if (ops->inPlace) return ops->inPlace(e, w, A, B);
  switch (c->useNumber) {
  case UU_SHOW_DIC: return UUFindAndEnlargeWindow(UU_SHOW_DIC);
  case UU_COPY: return A ? CopyText(A) : MV_ERR_PARAM;
  case UU_COPY_CLOSE: {
    if (A == nullptr) return MV_ERR_PARAM;
    MVStatus st = CopyText(A);
    if (st == MV_OK && VVCurrent()) VVClose(VVCurrent(), 1, 1);
    return st;
  }
  case UU_UNIHANZIP: return A ? GetUnihanDotZipProps(ZiNumber(A)) : MV_ERR_PARAM;
  case UU_SN_PREFIX: ChooseSerialNumberPrefix(); return MV_OK;
  case UU_COLCOL: ChooseColorizationColor(); return MV_OK;
  case UU_IMPOPT:
    if (w == nullptr) return MV_ERR_PARAM;
    if (!UserAgrees(w, "Import the options written in this window?", WjTitle(w))) return MV_ERR_CANCELED;
    ShowCfgImport(w);
    RedoOptionWindows();
    return MV_OK;
  case UU_CAISE:
    if (e == nullptr || UUNumber(w) != UU_BUSHOU_NUM) return MV_ERR_PARAM;
    BushouNumToggleColor(w);
    return MV_OK;
  case UU_BEEP: plat_beep(); return MV_OK;
  case UU_HELP:
  case UU_TEXT: {
    MVPathId dir = c->useNumber == UU_HELP ? HELPPATH : TEXTPATH;
    if (!NameStaysInFolder(A, dir)) return MV_ERR_PARAM;
    DoHelp(A, dir, 0);
    return MV_OK;
  }
  case UU_ZICU: if (!w) return MV_ERR_PARAM; CustomizeZidianOrder(w, A ? A : ""); return MV_OK;
  case UU_SIM: return A && ZinIsCJK(ZiNumber(A)) ? ListSimilarCharacters(ZiNumber(A)) : MV_ERR_PARAM;
  case UU_STROKE: return e ? DoStrokeCommand(e, A ? A : "", B ? B : "") : MV_ERR_PARAM;
  case UU_SEARCH: {
    if (w == nullptr || A == nullptr) return MV_ERR_PARAM;
    UUsageNum n = UUNumber(w);
    if (n == UU_SEARCH_FILES) return SearchFilomatic(A, w);
    if (n == UU_FILE) {
      if (strncmp(A, "re", 2) != 0) return MV_ERR_PARAM;
      SearchToggleSearchRegex(w);
      return MV_OK;
    }
    if (n == UU_SEARCH_DICTS) return SearchDictomatic(A, w);
    return MV_ERR_PARAM;
  }
  case UU_HELP_ADVOPT: DoHtmlHelp("advanced_options.html"); return MV_OK;
  case UU_HELP_HTML:
    if (A == nullptr) return MV_OK;
    if (!NameStaysInFolder(A, HELPPATH) || !(EndsWithCaseFree(A, ".html") || EndsWithCaseFree(A, ".htm")))
      return MV_ERR_PARAM;
    DoHtmlHelp(A);
    return MV_OK;
  case UU_SETFONT: return DoSetFontCommand(w, A, B);
  case UU_SETFONT_ZDL: {
    if (A == nullptr || B == nullptr) return MV_ERR_PARAM;
    DoSetFontZdl(atol(A) != 0, atol(B) != 0);
    InvalidateAllQiangs();
    return MV_OK;
  }
  case UU_WEBSEARCH: return A ? DoWebSearch(c) : MV_ERR_PARAM;
  default: /* a feature's command that nobody registered */
    return UUCommandActsInPlace(c->useNumber) ? MV_ERR_PARAM : MV_NOT_OK;
  }
}

MVBool
UUCommandActsInPlace(UUsageNum n)
{
  switch (n) {
  case UU_SPLASH: case UU_SHOW_DIC: case UU_FLASH_MFX: case UU_COPY: case UU_COPY_CLOSE: case UU_XFORMS:
  case UU_TBAR: case UU_UNIHANZIP: case UU_CAVE: case UU_RECAVE: case UU_SN_PREFIX: case UU_COLCOL:
  case UU_IMPOPT: case UU_TBARDEF: case UU_XFALL: case UU_XFNONE: case UU_XFDEF: case UU_CAISE: case UU_BEEP:
  case UU_HELP: case UU_TEXT: case UU_DICOPT: case UU_ADVOPT: case UU_TBAROPT: case UU_XFOPT: case UU_ZICU:
  case UU_SIM: case UU_STROKE: case UU_SEARCH: case UU_HELP_ADVOPT: case UU_HELP_HTML: case UU_SETFONT: case UU_SETFONT_ZDL:
  case UU_WEBSEARCH: case UU_DICCFG:
    return 1;
  default:
    return 0;
  }
}

MVStatus
UUProcessButton(MirvakEvent *e, Wenjian *w, const char *text, MVRow row, MVBool triangle)
{
  if (text == nullptr) return MV_ERR_PARAM;
  if (text[0] == '!') text++;
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_BLANK);
  c.event = e;
  UUParseCommand(&c, text);
  Disco *d = w && WjVindo(w) ? VVDisco(WjVindo(w)) : nullptr;
  if (c.useNumber == UU_BLANK) {
    if (text[0] == 0) return MV_ERR_PARAM;
    if (text[0] == '"') {
      DialogAck("Triangles in quotes do nothing.");
      return MV_OK;
    }
    char zi[8];
    UULookupVocabulary(e, d, row, CommandTextStart(text, zi), -1, triangle);
    return MV_OK;
  }
  MVStatus st = UUCommandActsInPlace(c.useNumber) ? DoInPlace(e, w, &c) : MV_NOT_OK;
  if (st != MV_NOT_OK) return st;
  UUNewWindowForParsedCommandGetStatus(d, row, &c, &st);
  return st;
}

/* ---- The one-line command dialog --------------------------------------------------- */

static UUsageNum comDialogNum;

static void
ComDialogCallback(MVStatus status, const char *text, void *)
{
  if (status == MV_OK && text != nullptr && text[0] != 0)
    UUNewWindowForUnparsedCommand(nullptr, ROW_ANY, comDialogNum, text, nullptr);
}

void
UUDoComDialogDef(UUsageNum n, const char *prompt, const char *defaultText)
{
  static RoverDialog rover;
  RoverInitialize(&rover);
  comDialogNum = n;
  rover.prompt = prompt;
  rover.defaultValue = defaultText;
  rover.help = 3;
  rover.convert = 0;
  rover.callback = ComDialogCallback;
  RoverEdit(&rover);
}

MVStatus
UUFindAndEnlargeWindow(UUsageNum n)
{
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
    if (UUNumber(VVWenjian(v)) == n) {
      VVSetCurrent(v);
      MaximizeSubWindow(v);
      return MV_OK;
    }
  return MV_NOT_OK;
}
