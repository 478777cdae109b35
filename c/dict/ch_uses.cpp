/*
** ch_uses.cpp: window usages and commands.
**
** Every document carries a UUsage (text/ch_usage.h): the number of what it
** shows, which is also the number of the command that built it, with the key,
** record position, location and per-usage object its builder left, so that
** the window can be rebuilt, extended or asked what lies behind it.
**
** Commands are written as text ("zi 中", "pyci [ci2dian3]"): the typed
** command of a usage's record and up to 12 arguments. UUParseCommand cuts
** the text into the command record itself, so one record's arguments never
** change when another is parsed. A command runs either in place (its
** record's in-place operation) or in a new sub-window whose usage builder
** writes the document (UUDoCommand); a builder's MV_OK keeps the window,
** anything else closes it. The dictionaries register the records of their
** own usages here (at the end of this file); every other feature registers
** its own. The sub-windows come from ch_vis, the endless lists from
** ch_topless.cpp, routing of looked-up text from ch_route.cpp. The document
** code below reaches this area's windows, rebuilds and endless lists through
** the one dispatcher table registered here (MVUsageDispatcher).
*/
#include "dict/ch_abbrev.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_dictwait.h"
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
#include "base/ch_tree.h"
#include "dict/ch_cilist.h"
#include "dict/ch_zidian.h"
#include "dict/ch_ziinfo.h"
#include "dict/ch_zilist.h"
#include "shell/ch_mainwin.h"
#include "text/ch_clip.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "shell/ch_help.h"
#include "text/ch_file.h"
#include "dict/ch_srch.h"
#include "text/ch_qiang.h"
#include "zdl/ch_zz.h"
#include "draw/ch_big.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "dict/ch_picdesc.h"
#include "dict/ch_bihua.h"
#include "dict/ch_num.h"
#include "shell/ch_dilog.h"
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

ZiNum
UUEntryCharacter(Wenjian *w)
{
  /* a character entry keeps its character as its key */
  UUsage *u = UUNumber(w) == UU_ZI ? WjUse(w) : nullptr;
  return u && UUKeyLength(u) ? GetZinFromZiKey(UUKey(u)) : 0;
}

/* The space key in a character entry opens the stroking box for it. */
static MVStatus
ZiReadKey(Wenjian *w, MVKey key)
{
  if (key != ' ') return MV_NOT_OK;
  ZiNum zin = UUEntryCharacter(w);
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
static const MVUsageOps listUsageOps = {.describe = DescribeList};
/* the lists a long selection of which is not copied */
static const MVUsageOps bigListOps = {.describe = DescribeList, .mayCopy = WenjianCanBeCopied},
                        ciSerialOps = {.mayCopy = WenjianCanBeCopied};
/* Long character lists keep the characters still to come (ZinListInfo). */
static void FreeCharList(void *thing) { FreeZinListInfo(thing); }
static const MVUsageOps charListOps = {.describe = DescribeList, .freeThing = FreeCharList};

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

static const MVListOps ziFreqList = {.appendChunk = ziFreqChunk, .scrollbarPosition = ZifreqScrollbarPosition};
static const MVListOps ziNumList = {.appendChunk = ziNumChunk, .scrollbarPosition = ZinumScrollbarPosition};
static const MVListOps engAbcList = {.appendChunk = engAbcChunk, .scrollbarPosition = EngABCScrollbarPosition};
static const MVListOps pyCiList = {.appendChunk = pyCiChunk, .scrollbarPosition = PyCiScrollbarPosition};
static const MVListOps listNumList = {.appendChunk = listNumChunk, .scrollbarPosition = NumbersScrollbarPosition};
static const MVListOps wordsList = {.grow = AppendCiStuff};
static const MVListOps charsList = {.grow = DictAppendZinList};

/* ---- File names behind entries ----------------------------------------------------- */

static const char *ZiFileName(Wenjian *w) { return CZYDatabaseNameForLoc(CHOOSE_DICT_ZIDIAN, UUDbLoc(w)); }
static const char *CiFileName(Wenjian *w) { return CZYDatabaseNameForLoc(CHOOSE_DICT_CIDIAN, UUDbLoc(w)); }
static const char *EngFileName(Wenjian *w) { return CZYDatabaseNameForLoc(CHOOSE_DICT_YINGHAN, UUDbLoc(w)); }
static const MVCommandOps ziFile = {.fileName = ZiFileName};
static const MVCommandOps ciFile = {.fileName = CiFileName};
static const MVCommandOps engFile = {.fileName = EngFileName};

/* The radicals by number take the event that opened them (its position). */
static MVStatus
BuildBushouNum(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  return DoUseBushouNum(w, u && u->cmd ? u->cmd->event : nullptr);
}

/* ---- The record ------------------------------------------------------------------ */

static void RegisterDictionaryUsages(void);

void
UURegisterFeatures(void)
{
  RegisterDictionaryUsages();
  RecentVocabularyRegisterHooks();
  UUFeatureHooks()->registerUsages();
}

/* What the document and editing code below asks of this area: opening and
** replacing windows (here), rebuilding a page (ch_route.cpp) and moving or
** trimming endless lists (ch_topless.cpp). Registered when the program is
** loaded, so that it is there for any document; start-up checks it whole. */
static const MVUsageDispatcher dispatcher = {
    .openWindow = UUNewWindowForParsedCommand,
    .replaceWindow = UUReplaceWindow,
    .rebuild = UUReconstruct,
    .moveThither = UUToplessMoveThither,
    .growUp = UUToplessUp,
    .economize = UUToplessEconomize,
    .searchMemorize = UUToplessSearchMemorize,
    .searchEconomize = UUToplessSearchEconomize,
    .searchRestore = UUToplessSearchRestore,
};
[[maybe_unused]] static const bool dispatcherSet = UUSetDispatcherAtLoad(&dispatcher);

void
UUInitialize(void)
{
  WjSetUsageCalls(UUAppend, UUIsTopless);
  UURegisterFeatures();
  /* two features on one number, or a record lacking what its flags ask
  ** for, would misroute commands later: the program does not start */
  const char *fault = UUFirstRegistrationFault();
  if (fault != nullptr) MirvakFatalError(fault);
}

MVBool UnumIsList(UUsageNum n) { return UURecord(n)->list; }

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

const char *
UUCommandName(UUsageNum n)
{
  const char *name = UURecord(n)->command;
  return name ? name : "?";
}

UUsageNum
UUCommandNumber(const char *name)
{
  const MVUsageRecord *r = UURecordOfCommand(name);
  return r ? r->num : UU_BLANK;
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

static UUBuilderFn builderForTests[UU_COUNT];

void
UUSetBuilderForTests(UUsageNum n, UUBuilderFn fn)
{
  if (n >= 0 && n < UU_COUNT) builderForTests[n] = fn;
}

/* The builder of a usage; MV_NOT_OK for a usage without one. */
static MVStatus
RunBuilder(Wenjian *w, UUsage *u)
{
  if (u->num == UU_NO_OPERATION) UUChangeNum(w, UU_FILE); /* runs as a file window */
  if (u->num >= 0 && u->num < UU_COUNT && builderForTests[u->num]) return builderForTests[u->num](w);
  MVStatus (*build)(Wenjian *) = UURecord(u->num)->build;
  return build ? build(w) : MV_NOT_OK;
}

MVStatus
UUDoCommand(Wenjian *w, MirvakCommand *c)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || c == nullptr) return MV_ERR_PARAM;
  u->cmd = c;
  UUChangeNum(w, c->useNumber);
  if (UURecord(u->num)->topless) {
    ToplessThing *tt = (ToplessThing *)MirvakAlloc(sizeof *tt);
    if (tt == nullptr) {
      SorryNoMemory(3110);
      u->cmd = nullptr;
      return MV_ERR_MEM_FULL;
    }
    UUSetThing(u, tt);
    u->topless = 1;
  }
  MVStatus st = RunBuilder(w, u);
  if (st == MV_OK && u->topless) ToplessRestartOneChunk(w);
  u->cmd = nullptr;
  return st;
}

/* ---- Opening windows for commands ----------------------------------------------- */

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
  if (vPrev != nullptr && IsEmptyUntitledFileWindow(VVWenjian(vPrev)) && !opensUntitled) {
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
  /* A builder that met a dictionary another program is changing (an open
  ** refused: the file is in use) gives no half-built window and no report:
  ** the window closes and the command is kept, and made once that change is
  ** over, as a look-up asked for meanwhile is. */
  DictInUseWatch iw;
  DictInUseWatchBegin(&iw);
  st = UUDoCommand(w, c);
  MVBool inUse = DictInUseWatchEnd(&iw);
  std::string what;
  if (inUse && VVExists(v)) {
    /* what the note says it waits to open: the window's title, else the
    ** command's name, and the arguments the title does not hold */
    const char *name = UURecord(c->useNumber)->command;
    what = WjTitle(w)[0] != 0 && strcmp(WjTitle(w), UntitledName()) != 0 ? WjTitle(w) : name ? name : "";
    for (int i = 0; i < c->argC; i++)
      if (c->argV[i] != nullptr && what.find(c->argV[i]) == std::string::npos) what += std::string(" ") + c->argV[i];
    st = MV_ERR_FLCKD;
  } else if (inUse) {
    MirvakTreeSayInUse(MirvakTreeLastInUsePath());
  }
  if (st != MV_OK || !VVExists(v)) {
    Qiang *vq = VVExists(v) ? VVQiang(v) : nullptr;
    if (vPrev && VVExists(vPrev)) VVSetCurrent(vPrev);
    if (vq) VVCloseNoSave(v, 0, madeQiang || vq != q);
    if (!(madeQiang && !QiangExists(q))) {
      if (QiangExists(q)) InvalidateQiang(QiangDisco(q));
      if (removedUntitled) ReopenUntitled(q, untitledRow);
    }
    if (st == MV_ERR_FLCKD && !DictKeepCommand(c, row, what.c_str())) MirvakTreeSayInUse(MirvakTreeLastInUsePath());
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
  const char *path = IsFileWindow(w) ? FileGetFullPath(w) : nullptr;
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
    const char *file = IsFileWindow(w) ? FileGetFullPath(w) : nullptr;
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

/* Windows that refill themselves where they stand (the option windows)
** are rebuilt after options were imported. */
static void
RedoOptionWindows(void)
{
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v)) {
    Wenjian *w = VVWenjian(v);
    const MVCommandOps *ops = UURecord(UUNumber(w))->commandOps;
    if (ops && ops->refill) UUReconstruct(w);
  }
}

/* The dictionaries' own in-place commands; A and B are the first two
** arguments or null. */
static MVStatus ShowDicCommand(MirvakEvent *, Wenjian *, const char *, const char *) { return UUFindAndEnlargeWindow(UU_SHOW_DIC); }
static MVStatus CopyCommand(MirvakEvent *, Wenjian *, const char *A, const char *) { return A ? CopyText(A) : MV_ERR_PARAM; }

static MVStatus
CopyCloseCommand(MirvakEvent *, Wenjian *, const char *A, const char *)
{
  if (A == nullptr) return MV_ERR_PARAM;
  MVStatus st = CopyText(A);
  if (st == MV_OK && VVCurrent()) VVClose(VVCurrent(), 1, 1);
  return st;
}

static MVStatus UnihanZipCommand(MirvakEvent *, Wenjian *, const char *A, const char *) { return A ? GetUnihanDotZipProps(ZiNumber(A)) : MV_ERR_PARAM; }
static MVStatus SnPrefixCommand(MirvakEvent *, Wenjian *, const char *, const char *) { ChooseSerialNumberPrefix(); return MV_OK; }
static MVStatus ColColCommand(MirvakEvent *, Wenjian *, const char *, const char *) { ChooseColorizationColor(); return MV_OK; }

static MVStatus
ImpOptCommand(MirvakEvent *, Wenjian *w, const char *, const char *)
{
  if (w == nullptr) return MV_ERR_PARAM;
  if (!UserAgrees(w, "Import the options written in this window?", WjTitle(w))) return MV_ERR_CANCELED;
  ShowCfgImport(w);
  RedoOptionWindows();
  return MV_OK;
}

static MVStatus
CaiseCommand(MirvakEvent *e, Wenjian *w, const char *, const char *)
{
  if (e == nullptr || UUNumber(w) != UU_BUSHOU_NUM) return MV_ERR_PARAM;
  BushouNumToggleColor(w);
  return MV_OK;
}

static MVStatus BeepCommand(MirvakEvent *, Wenjian *, const char *, const char *) { plat_beep(); return MV_OK; }

static MVStatus
OpenInFolder(const char *A, MVPathId dir)
{
  if (!NameStaysInFolder(A, dir)) return MV_ERR_PARAM;
  DoHelp(A, dir, 0);
  return MV_OK;
}

static MVStatus HelpCommand(MirvakEvent *, Wenjian *, const char *A, const char *) { return OpenInFolder(A, HELPPATH); }
static MVStatus TextCommand(MirvakEvent *, Wenjian *, const char *A, const char *) { return OpenInFolder(A, TEXTPATH); }

static MVStatus
ZicuCommand(MirvakEvent *, Wenjian *w, const char *A, const char *)
{
  if (!w) return MV_ERR_PARAM;
  CustomizeZidianOrder(w, A ? A : "");
  return MV_OK;
}

static MVStatus SimCommand(MirvakEvent *, Wenjian *, const char *A, const char *) { return A && ZinIsCJK(ZiNumber(A)) ? ListSimilarCharacters(ZiNumber(A)) : MV_ERR_PARAM; }
static MVStatus StrokeCommand(MirvakEvent *e, Wenjian *, const char *A, const char *B) { return e ? DoStrokeCommand(e, A ? A : "", B ? B : "") : MV_ERR_PARAM; }

/* A search window's command: regular expressions in a file window, the
** search itself in a search window. */
static MVStatus
SearchCommand(MirvakEvent *, Wenjian *w, const char *A, const char *)
{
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

static MVStatus HelpAdvOptCommand(MirvakEvent *, Wenjian *, const char *, const char *) { DoHtmlHelp("advanced_options.html"); return MV_OK; }

static MVStatus
HelpHtmlCommand(MirvakEvent *, Wenjian *, const char *A, const char *)
{
  if (A == nullptr) return MV_OK;
  if (!NameStaysInFolder(A, HELPPATH) || !(EndsWithCaseFree(A, ".html") || EndsWithCaseFree(A, ".htm")))
    return MV_ERR_PARAM;
  DoHtmlHelp(A);
  return MV_OK;
}

static MVStatus SetFontCommand(MirvakEvent *, Wenjian *w, const char *A, const char *B) { return DoSetFontCommand(w, A, B); }

static MVStatus
SetFontZdlCommand(MirvakEvent *, Wenjian *, const char *A, const char *B)
{
  if (A == nullptr || B == nullptr) return MV_ERR_PARAM;
  DoSetFontZdl(atol(A) != 0, atol(B) != 0);
  InvalidateAllQiangs();
  return MV_OK;
}

static MVStatus
WebSearchCommand(MirvakEvent *, Wenjian *, const char *A, const char *B)
{
  if (A == nullptr) return MV_ERR_PARAM;
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_WEBSEARCH);
  AddMirvakCommandArg(&c, A);
  if (B) AddMirvakCommandArg(&c, B);
  return DoWebSearch(&c);
}

/* Runs an in-place command through its record; MV_NOT_OK asks for a window
** instead, and a command that should act in place but has no operation is
** refused. */
static MVStatus
DoInPlace(MirvakEvent *e, Wenjian *w, MirvakCommand *c)
{
  const char *A = c->argC >= 1 ? c->argV[0] : nullptr, *B = c->argC >= 2 ? c->argV[1] : nullptr;
  const MVUsageRecord *r = UURecord(c->useNumber);
  if (r->commandOps && r->commandOps->inPlace) return r->commandOps->inPlace(e, w, A, B);
  return r->actsInPlace ? MV_ERR_PARAM : MV_NOT_OK;
}

MVBool UUCommandActsInPlace(UUsageNum n) { return UURecord(n)->actsInPlace; }

MVStatus
UURunUsage(MirvakEvent *e, Wenjian *w, UUsageNum n)
{
  if (UURecord(n)->name == nullptr) return MV_ERR_PARAM;
  MirvakCommand c;
  InitializeMirvakCommand(&c, n);
  c.event = e;
  if (UUCommandActsInPlace(n)) return DoInPlace(e, w, &c);
  MVStatus st = MV_ERR_PARAM;
  UUNewWindowForParsedCommandGetStatus(nullptr, ROW_ANY, &c, &st);
  return st;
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

/* ---- The dictionaries' usages ------------------------------------------------------- */

static const MVCommandOps showDicOps = {.inPlace = ShowDicCommand}, copyOps = {.inPlace = CopyCommand},
                          copyCloseOps = {.inPlace = CopyCloseCommand}, unihanZipOps = {.inPlace = UnihanZipCommand},
                          snPrefixOps = {.inPlace = SnPrefixCommand}, colColOps = {.inPlace = ColColCommand},
                          impOptOps = {.inPlace = ImpOptCommand}, caiseOps = {.inPlace = CaiseCommand},
                          beepOps = {.inPlace = BeepCommand}, helpOps = {.inPlace = HelpCommand},
                          textOps = {.inPlace = TextCommand}, zicuOps = {.inPlace = ZicuCommand},
                          simOps = {.inPlace = SimCommand}, strokeOps = {.inPlace = StrokeCommand},
                          searchOps = {.inPlace = SearchCommand}, helpAdvOptOps = {.inPlace = HelpAdvOptCommand},
                          helpHtmlOps = {.inPlace = HelpHtmlCommand}, setFontOps = {.inPlace = SetFontCommand},
                          setFontZdlOps = {.inPlace = SetFontZdlCommand}, webSearchOps = {.inPlace = WebSearchCommand};

#define D "dictionaries"
static const MVUsageRecord dictionaryUsages[] = {
    {.num = UU_ZI, .name = D, .command = "zi", .build = DoUseZi, .ops = &ziOps, .commandOps = &ziFile},
    {.num = UU_ZC, .name = D, .command = "zc", .list = 1, .hangs = 1, .build = DoUseZC, .ops = &listUsageOps,
     .listOps = &wordsList},
    {.num = UU_BZ, .name = D, .command = "bz", .list = 1, .hangs = 1, .build = DoUseBZ, .ops = &charListOps,
     .listOps = &charsList},
    {.num = UU_CI, .name = D, .command = "ci", .build = DoUseCi, .ops = &ciOps, .commandOps = &ciFile},
    {.num = UU_ENG, .name = D, .command = "eng", .build = DoUseEnglish, .ops = &engOps, .commandOps = &engFile},
    {.num = UU_PY, .name = D, .build = DoUsePinyin},
    {.num = UU_ZC_STARTING, .name = D, .command = "zcstart", .list = 1, .hangs = 1, .build = DoUseZC1,
     .ops = &listUsageOps, .listOps = &wordsList},
    {.num = UU_CIFREQ, .name = D, .command = "cifreq", .list = 1, .hangs = 1, .build = DoUseCiFreq, .ops = &listUsageOps,
     .listOps = &wordsList},
    {.num = UU_ZIFREQ, .name = D, .command = "zifreq", .list = 1, .topless = 1, .hangs = 1, .build = DoUseZiFreq,
     .ops = &listUsageOps, .listOps = &ziFreqList},
    {.num = UU_ZINUM, .name = D, .command = "unicode", .list = 1, .topless = 1, .build = DoUseZinumTopless,
     .ops = &listUsageOps, .listOps = &ziNumList},
    {.num = UU_ENGABC, .name = D, .command = "engalpha", .list = 1, .topless = 1, .hangs = 1, .build = DoUseEngAbc,
     .ops = &bigListOps, .listOps = &engAbcList},
    {.num = UU_BIHUA, .name = D, .command = "bihua", .build = DoUseBiHua},
    {.num = UU_PYZI, .name = D, .command = "pyzi", .list = 1, .hangs = 1, .build = DoUsePyZi, .ops = &charListOps,
     .listOps = &charsList},
    {.num = UU_PYCI, .name = D, .command = "pyci", .list = 1, .topless = 1, .hangs = 1, .build = DoUsePyCi,
     .ops = &bigListOps, .listOps = &pyCiList},
    {.num = UU_BOPOMOFO, .name = D, .build = DoUseBopomofo},
    {.num = UU_TXCI, .name = D, .command = "txci", .build = DoUseTongXingCi},
    {.num = UU_TYCI, .name = D, .command = "tyci", .hangs = 1, .build = DoUseTongYinCi},
    {.num = UU_CISER, .name = D, .command = "ciser", .hangs = 1, .build = DoUseListCiSerial,
     .ops = &ciSerialOps},
    {.num = UU_PICDESC, .name = D, .build = DoUsePictureDescription, .ops = &picDescOps},
    {.num = UU_BUSHOUZI, .name = D, .command = "bs", .build = DoUseBushouHanzi},
    {.num = UU_BUSHOU_NUM, .name = D, .build = BuildBushouNum},
    {.num = UU_BUSHOU_STROKE, .name = D, .build = DoUseBushouStroke},
    {.num = UU_SHOW_DIC, .name = D, .command = "show", .actsInPlace = 1, .commandOps = &showDicOps},
    {.num = UU_ZILIST, .name = D, .command = "zilist", .build = DoUseZiList},
    {.num = UU_LISTNUM, .name = D, .topless = 1, .build = DoUseListNumbersTopless, .listOps = &listNumList},
    {.num = UU_ZDL, .name = D, .ops = &zdlOps},
    {.num = UU_YINGHAN, .name = D, .command = "yh", .build = DoUseYinghan},
    {.num = UU_COMPAT, .name = D, .build = DoUseCompat},
    {.num = UU_ABBREV, .name = D, .build = DoUseDescribeAbbreviation},
    {.num = UU_ABBREV_LIST, .name = D, .build = DoUseListAbbreviations},
    {.num = UU_ENG_HOMOGRAPHS, .name = D, .list = 1, .build = DoUseEnglish, .ops = &listUsageOps},
    /* runs as a file window: the dispatcher renumbers it before building */
    {.num = UU_NO_OPERATION, .name = D, .command = "noop"},
    {.num = UU_BZ_ZDL, .name = D, .command = "bzzdl", .build = DoUseBZ_ZDL},
    {.num = UU_XDIC, .name = D, .command = "xdic"},
    {.num = UU_KANA, .name = D, .build = DoUseKana},
    {.num = UU_COPY, .name = D, .command = "copy", .actsInPlace = 1, .commandOps = &copyOps},
    {.num = UU_COPY_CLOSE, .name = D, .command = "copyclose", .actsInPlace = 1, .commandOps = &copyCloseOps},
    {.num = UU_ZC_ENDING, .name = D, .command = "zcend", .list = 1, .build = DoUseZCN, .ops = &listUsageOps,
     .listOps = &wordsList},
    {.num = UU_ZC_PY, .name = D, .command = "zcpy", .list = 1, .build = DoUseZCPZ, .ops = &listUsageOps,
     .listOps = &wordsList},
    {.num = UU_UNIHANZIP, .name = D, .command = "unihanzip", .actsInPlace = 1, .commandOps = &unihanZipOps},
    {.num = UU_SN_PREFIX, .name = D, .command = "sn", .actsInPlace = 1, .commandOps = &snPrefixOps},
    {.num = UU_COLCOL, .name = D, .command = "colcol", .actsInPlace = 1, .commandOps = &colColOps},
    {.num = UU_IMPOPT, .name = D, .command = "impopt", .actsInPlace = 1, .commandOps = &impOptOps},
    {.num = UU_CAISE, .name = D, .command = "caise", .actsInPlace = 1, .commandOps = &caiseOps},
    {.num = UU_BEEP, .name = D, .command = "beep", .actsInPlace = 1, .commandOps = &beepOps},
    {.num = UU_HELP, .name = D, .command = "help", .actsInPlace = 1, .commandOps = &helpOps},
    {.num = UU_TEXT, .name = D, .command = "text", .actsInPlace = 1, .commandOps = &textOps},
    {.num = UU_ZICU, .name = D, .command = "zicu", .actsInPlace = 1, .commandOps = &zicuOps},
    {.num = UU_SIM, .name = D, .command = "sim", .actsInPlace = 1, .commandOps = &simOps},
    {.num = UU_STROKE, .name = D, .command = "stroke", .actsInPlace = 1, .commandOps = &strokeOps},
    {.num = UU_SEARCH, .name = D, .command = "search", .actsInPlace = 1, .commandOps = &searchOps},
    {.num = UU_HELP_ADVOPT, .name = D, .command = "helpadvopt", .actsInPlace = 1, .commandOps = &helpAdvOptOps},
    {.num = UU_HELP_HTML, .name = D, .command = "helphtml", .actsInPlace = 1, .commandOps = &helpHtmlOps},
    {.num = UU_SETFONT, .name = D, .command = "setfont", .actsInPlace = 1, .commandOps = &setFontOps},
    {.num = UU_SETFONT_ZDL, .name = D, .command = "setfontzdl", .actsInPlace = 1, .commandOps = &setFontZdlOps},
    {.num = UU_SETSOUND, .name = D, .command = "setsound"},
    {.num = UU_SETTSG, .name = D, .command = "settsg"},
    {.num = UU_WEBSEARCH, .name = D, .command = "websearch", .actsInPlace = 1, .commandOps = &webSearchOps},
};
#undef D

static void
RegisterDictionaryUsages(void)
{
  for (const MVUsageRecord &r : dictionaryUsages) UURegisterUsage(&r);
}

/* Registered when the program is loaded as well, so that commands parse and
** name themselves before start-up (tools, tests); start-up's registration
** then changes nothing. */
static bool
RegisterDictionaryUsagesAtLoad(void)
{
  RegisterDictionaryUsages();
  return true;
}
[[maybe_unused]] static const bool dictionaryUsagesRegistered = RegisterDictionaryUsagesAtLoad();
