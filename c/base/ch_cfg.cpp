/*
** ch_cfg.cpp: the options store.
**
** The user's options live in one file, $XDG_CONFIG_HOME/mirvak/options.mirvak,
** one "key=value" line per option, read once at start-up (CfgInitialize, in
** file order) and written back whole at exit (CfgFinish, through a temporary
** file renamed over the old one). The same lines, after four header lines
** whose last carries the "impopt" button, make the export document; pressing
** that button imports the lines again. Before the saved options are read,
** every option is exported into standardOptionsText, so that Restore Standard
** Options is an import of that text.
**
** The key table below lists every key in the order it is written. A key is
** either a flag of this module's accessors (ch_cfgop.cpp), a valued option
** with a reader and a writer here, or a key owned by another module, which
** connects its reader and writer (or its flag accessor) with CfgRegisterOwner
** or CfgRegisterFlag. Until the owner registers, the saved lines of its key are
** held as they were read and written back unchanged, so no module loses its
** settings because it starts later than the store; lines of keys the table
** does not know (a newer version's) are kept in the file the same way.
**
** The options file is outside input: a line that is too long, not UTF-8, or
** not of the form key=value is not applied, every other line is; a copy of
** the file is then kept beside it (options.mirvak.damaged) and one error
** report says so. The store itself writes only lines it reads back: a value
** the file cannot carry as it stands (a file name holding bytes that are not
** UTF-8, or a line break) is written escaped (storedValue).
*/
#include "ch_cfg_int.h"

#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "plat.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#define CFG_MAX_FILE (4L * 1024 * 1024) /* bytes; far above what the store writes */
#define CFG_MAX_LINES 10001             /* option lines read from the file */

struct CfgStorage {
  std::string text; /* "key=value\n" lines written so far */
  MVBool forFile;   /* the options file: also writes lines of unknown keys */
};

typedef enum CfgKind {
  CK_FLAG,  /* a flag of ch_cfgop.cpp; flag is its accessor */
  CK_VALUE, /* a valued option of this module; read and write are set */
  CK_OWNER  /* owned by another module: set when the owner registers */
} CfgKind;

typedef struct CfgKey {
  const char *key;      /* the key, or the prefix of a prefixed key */
  CfgKind kind;
  i16 slotMin, slotMax; /* prefixed keys: slot numbers taken; -1 otherwise */
  MVBool notStandard;   /* not part of the standard options (windowXYWH) */
  CfgFlagFn flag;       /* the flag's accessor, when the key is a flag */
  CfgReadFn read;       /* or its reader and writer */
  CfgWriteFn write;
} CfgKey;

/* A saved line kept as read: a key without an owner yet, or unknown. */
typedef struct HeldLine {
  std::string key;   /* full key, slot number included */
  std::string value;
} HeldLine;

static std::vector<HeldLine> heldLines;      /* in the order read */
static char *standardOptionsText;            /* export of the built-in values */
static size_t standardOptionsLen;            /* bytes */
static MVBool alreadyRememberedStandardOptions;
static unsigned cfgVersionMajor, cfgVersionMinor, cfgVersionMicro; /* 0: none read */
static MVBool keepDamagedFile;               /* the file could not be set aside: never overwrite it */

static char impoptButtonShortString[64];
static char impoptButtonLongString[128];
static char impoptButtonMissingString[96];

/* ---- Valued options of this module -------------------------------------- */

/* A value that does not parse for its key's kind is logged and not
** applied: the option keeps the value it had (at start-up, its built-in
** one). */
static void
valueNotUnderstood(const char *key, const char *value)
{
  std::string line = std::string(key) + "=" + value;
  AppendMessageToErrorLog("Option value not understood, so the option was left as it was:", line.c_str());
}

/* A whole decimal number (optional sign) into *n; 0 when value is anything
** else. */
static MVBool
parseNumber(const char *value, long *n)
{
  char *end = nullptr;
  errno = 0;
  long v = strtol(value, &end, 10);
  if (end == value || *end != 0 || errno == ERANGE) return 0;
  *n = v;
  return 1;
}

/* A flag: "0" (or any number 0) is off, any other number on; the empty
** value is on, as the store has always read it. 0 when value is neither. */
static MVBool
parseFlag(const char *key, const char *value, MVBool *on)
{
  long n = 1;
  if (value[0] != 0 && !parseNumber(value, &n)) {
    valueNotUnderstood(key, value);
    return 0;
  }
  *on = n != 0;
  return 1;
}

static void readColorize(const char *value, int) { SetColorizeColorFromCfg(value); }
static void writeColorize(CfgStorage *cs, const char *key) { CfgPrint(cs, key, GetColorizeColor()); }
static void readDictPrefix(const char *value, int) { SetSNPrefixFromCfg(value); }
static void writeDictPrefix(CfgStorage *cs, const char *key) { CfgPrint(cs, key, GetDictSNPrefixForCfg()); }
static void
readWinMax(const char *value, int)
{
  MVBool on;
  if (parseFlag("windowMaximized", value, &on)) CfgSetWinMaximized(on);
}

static void writeWinMax(CfgStorage *cs, const char *key) { CfgPrint(cs, key, CfgGetWinMaximized() ? "1" : "0"); }

static void
readSpecialKey(const char *value, int)
{
  /* "(" key ")": the key is the character after the first */
  if (value[0] != 0) SetSpecialConvertKeyFromString(value + 1);
}

static void
writeSpecialKey(CfgStorage *cs, const char *key)
{
  char k[2], text[4];
  if (GetSpecialConvertKeyAsString(k, sizeof k) == MV_OK) {
    snprintf(text, sizeof text, "(%s)", k);
    CfgPrint(cs, key, text);
  }
}

static void
readTabWidth(const char *value, int)
{
  long n;
  if (parseNumber(value, &n)) CfgSetTabWidth(n); /* outside 1-100 the setter keeps the old width */
  else valueNotUnderstood("optTabWidth", value);
}

static void writeTabWidth(CfgStorage *cs, const char *key) { CfgPrNum(cs, key, CfgGetTabWidth()); }

/* The hanzi filter's identifier; one this version does not know (a newer
** version's filter) leaves the choice as it was. */
static void
readHanziFilter(const char *value, int)
{
  long n;
  if (!parseNumber(value, &n) || CfgSetHanziFilter(n) != MV_OK) valueNotUnderstood("optHanziFilter", value);
}

static void writeHanziFilter(CfgStorage *cs, const char *key) { CfgPrNum(cs, key, CfgGetHanziFilter()); }

static void
readVersion(const char *value, int)
{
  unsigned a, b, c;
  if (sscanf(value, "%u.%u.%u", &a, &b, &c) == 3) {
    cfgVersionMajor = a;
    cfgVersionMinor = b;
    cfgVersionMicro = c;
  }
}

static void writeVersion(CfgStorage *cs, const char *key) { CfgPrint(cs, key, MIRVAK_VERSION_TEXT); }

/* ---- The key table, in the order written --------------------------------- */

#define FLAG(k, fn) {k, CK_FLAG, -1, -1, 0, fn, nullptr, nullptr}
#define VALUE(k, r, w) {k, CK_VALUE, -1, -1, 0, nullptr, r, w}
#define OWNER(k) {k, CK_OWNER, -1, -1, 0, nullptr, nullptr, nullptr}
#define OWNER_LIST(k, lo, hi) {k, CK_OWNER, lo, hi, 0, nullptr, nullptr, nullptr}

static CfgKey keyTable[] = {
    FLAG("advancedNavigation", CfgOptionAdvancedNavigation),
    FLAG("appendOtherTranscriptions", CfgOptionAppendOtherTranscr),
    FLAG("autoPasteNewWindow", CfgOptionAutoPasteNewWindow),
    FLAG("autoRecovery", CfgOptionAutoRecovery),
    FLAG("autoSaveMFX", CfgOptionMfxAutoSave),
    OWNER("brushAuto"),
    OWNER("brushIgnore"),
    OWNER("brushList"),
    OWNER("brushPause"),
    OWNER("brushXYWH"),
    OWNER("closeboxRight"),
    VALUE("colorColorize", readColorize, writeColorize),
    OWNER("colorHighlight"),
    OWNER("colorHighlightBG"),
    OWNER("colorNormal"),
    OWNER("colorNormalBG"),
    FLAG("colorRadList", CfgOptionRadicalsAreColorful),
    OWNER("colorStroke"),
    OWNER("colorStrokeBG"),
    OWNER("colorTitle"),
    OWNER("colorTitleBG"),
    OWNER("colorToolbar"),
    OWNER_LIST("colorWinCustom", 0, 15),
    FLAG("convertFuzzy", CfgOptionFuzzyConvert),
    FLAG("convertNumbers", CfgOptionConvertNumbers),
    FLAG("convertTableCustom", CfgOptionCustomCvrtTable),
    FLAG("copyCodes", CfgOptionCopyOtherCodes),
    FLAG("copyCodesRemWarn", CfgOptionWarnIfCopyingRemovedCodes),
    FLAG("copyWow", CfgOptionCopyWowCodes),
    FLAG("dictAutoFanti", CfgOptionDictAutoFanti),
    FLAG("dictExportDots", CfgOptionDictExportDots),
    FLAG("dictHideGloss", CfgOptionDictHideGloss),
    FLAG("dictHideHanzi", CfgOptionDictHideHanzi),
    FLAG("dictHideIPA", CfgOptionDictHideIPA),
    FLAG("dictHidePinyin", CfgOptionDictHidePinyin),
    FLAG("dictHideRareInfo", CfgOptionDictHideRareInfo),
    FLAG("dictHideSFEquiv", CfgOptionDictHideSFEquiv),
    FLAG("dictHideSFInConvert", CfgOptionAlwaysHideSFInConvert),
    FLAG("dictHideSubentries", CfgOptionDictHideSubentries),
    FLAG("dictHideToneChange", CfgOptionDictHideToneChange),
    FLAG("dictPinyinFirst", CfgOptionPinyinAlwaysFirstInCidian),
    VALUE("dictPrefix", readDictPrefix, writeDictPrefix),
    FLAG("dictReplaceTilde", CfgOptionDictReplaceTilde),
    FLAG("disableOpenRecent", CfgOptionDisableOpenRecent),
    OWNER("editClipDisableUni"),
    OWNER("editClipFormat"),
    FLAG("editingOnShowCodes", CfgOptionEditingOnShowCodes),
    OWNER("editTransform"),
    FLAG("fakeBold", CfgOptionFakeBold),
    OWNER("fontNameHZ"),
    OWNER("fontNamePY"),
    OWNER("fontSettingHZ"),
    OWNER("fontSettingPY"),
    FLAG("grayInvisibles", CfgOptionGrayInvisibles),
    FLAG("hideAmbiguities", CfgOptionHideAmbiguities),
    OWNER("instantLookupHeight"),
    FLAG("lookupAdjacent", CfgOptionLookupAdjacent),
    FLAG("lookupLatinIsPinyin", LookupLatinIsPinyin),
    FLAG("openAsUTF8", CfgOptionOpenAsUTF8),
    FLAG("optBackup", CfgOptionBackup),
    VALUE("optHanziFilter", readHanziFilter, writeHanziFilter),
    OWNER("optInstantLookup"),
    OWNER("optNewlines"),
    FLAG("optOpenEdit", CfgOptionOpenEdit),
    FLAG("optQuiet", CfgOptionQuiet),
    FLAG("optSeparateWindow", CfgOptionSeparateWin),
    FLAG("optShortBand", CfgOptionShortBand),
    FLAG("optSimpleForm", CfgOptionSimpleForm),
    FLAG("optSmoothText", CfgOptionSmoothText),
    FLAG("optSpecialConvert", CfgOptionSpecialConvert),
    VALUE("optSpecialKey", readSpecialKey, writeSpecialKey),
    VALUE("optTabWidth", readTabWidth, writeTabWidth),
    OWNER("optThreeD"),
    FLAG("optToneMark", CfgOptionDigitTone),
    OWNER("optToolbar"),
    OWNER("printColor"),
    OWNER("printMargins"),
    OWNER("printPageBreak"),
    OWNER("printPageNum"),
    FLAG("quitConfirm", CfgOptionQuitConfirm),
    FLAG("quitIfCloseLastWin", CfgOptionQuitIfCloseLastWin),
    OWNER_LIST("recentFile", 1, 35),
    OWNER_LIST("recentHanziFont", 1, 19),
    OWNER_LIST("recentPinyinFont", 1, 19),
    OWNER_LIST("recentSearch", 1, 11),
    OWNER_LIST("recentWord", 1, 49),
    FLAG("redSeal", CfgOptionRedSeal),
    FLAG("replaceNoncharacters", CfgOptionReplaceNoncharacters),
    FLAG("resolveF2JVars", CfgOptionResolveVarsOnF2J),
    FLAG("resolveVars", CfgOptionResolveVars),
    FLAG("rtfClip", CfgOptionRtfClipboard),
    FLAG("saveAsUTF8", CfgOptionSaveAsUTF8),
    FLAG("scrollbarsNoArrows", CfgOptionArrowlessScrollbars),
    FLAG("sealEqualsSong", CfgOptionSealEqualsSong),
    FLAG("searchInclusive", CfgOptionSearchInclusive),
    FLAG("searchIsRegex", CfgOptionSearchRegex),
    FLAG("showHtmlPopups", CfgOptionHTMLPopups),
    FLAG("showVariantNotation", CfgOptionShowVariantNotation),
    OWNER("size"),
    FLAG("spaceDoesPgDn", CfgOptionSpaceDoesPgDn),
    FLAG("stackHP", CfgOptionHPAsStacks),
    OWNER("strokeFade"),
    OWNER("strokeGrid8"),
    OWNER("strokeGrid9"),
    OWNER("strokeLoop"),
    OWNER("strokePlain"),
    OWNER("strokeRedRadical"),
    OWNER("strokeSpeed"),
    OWNER("strokeThickness"),
    OWNER("strokeTrace"),
    OWNER("strokeXYWH"),
    FLAG("substKnownHanzi", CfgOptionSubstituteKnownHanzi),
    OWNER("toolbarCustom"),
    OWNER("toolbarDeco"),
    OWNER("toolbarTool"),
    OWNER("toolbarWhere"),
    OWNER("toolbarXOffset"),
    OWNER("toolbarYOffset"),
    FLAG("topRowHide", CfgOptionHideTopRow),
    OWNER("transformCustom"),
    FLAG("transformToSameDoc", CfgOptionTransformToSameDoc),
    FLAG("transformYibuSandhi", CfgOptionYibuSandhi),
    FLAG("underlineColorize", CfgOptionUnderlineColorize),
    FLAG("usvInZidianTitle", CfgIncludeUSVInHanziTitle),
    FLAG("utf8BOM", CfgOptionUtf8BOM),
    VALUE("version", readVersion, writeVersion),
    FLAG("watchClipboard", CfgOptionWatchClipboard),
    FLAG("watchMClipboard", CfgOptionWatchMirvakClipboard),
    VALUE("windowMaximized", readWinMax, writeWinMax),
    {"windowXYWH", CK_OWNER, -1, -1, 1, nullptr, nullptr, nullptr},
    OWNER("zidianOrder"),
};

#define N_KEYS ((int)(sizeof keyTable / sizeof keyTable[0]))

/* The slot number of key under a prefixed entry: MV_OK with *slot when the
** key is the prefix followed by at most four digits (none: slot 0) and the
** number is in the entry's range; MV_ERR_PARAM when it is the prefix with a
** slot out of range; MV_NOT_OK when the key does not belong to the entry. */
static MVStatus
prefixedSlot(const CfgKey *e, const char *key, int *slot)
{
  size_t n = strlen(e->key);
  const char *digits = key + n;
  size_t nd = strlen(digits);
  if (strncmp(key, e->key, n) != 0 || nd > 4 || strspn(digits, "0123456789") != nd) return MV_NOT_OK;
  *slot = nd ? atoi(digits) : 0;
  return (*slot >= e->slotMin && *slot <= e->slotMax) ? MV_OK : MV_ERR_PARAM;
}

/* The table entry of key (and its slot), or null; *outOfRange is set for a
** prefixed key whose slot number is outside its range. */
static CfgKey *
findKey(const char *key, int *slot, MVBool *outOfRange)
{
  CfgKey *found = nullptr;
  *slot = 0;
  *outOfRange = 0;
  for (int i = 0; i < N_KEYS && found == nullptr; i++) {
    CfgKey *e = &keyTable[i];
    if (e->slotMin < 0) {
      if (strcmp(e->key, key) == 0) found = e;
    } else {
      MVStatus st = prefixedSlot(e, key, slot);
      if (st == MV_OK) found = e;
      else if (st == MV_ERR_PARAM) *outOfRange = 1;
    }
  }
  return found;
}

static MVBool
keyBelongsTo(const CfgKey *e, const char *key)
{
  int slot;
  return e->slotMin < 0 ? strcmp(e->key, key) == 0 : prefixedSlot(e, key, &slot) == MV_OK;
}

static void
holdLine(const char *key, const char *value)
{
  for (HeldLine &h : heldLines)
    if (h.key == key) {
      h.value = value;
      return;
    }
  heldLines.push_back(HeldLine{key, value});
}

/* ---- Reading ------------------------------------------------------------- */

static MVBool
isBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* Applies key=value to its owner. Lines of keys without an owner yet are
** held; unknown keys are held only when they come from the options file. */
static void
applyOption(const char *key, const char *value, MVBool fromFile)
{
  int slot;
  MVBool outOfRange;
  CfgKey *e = findKey(key, &slot, &outOfRange);
  if (e == nullptr) {
    if (fromFile && !outOfRange) holdLine(key, value);
  } else if (e->flag != nullptr) {
    MVBool on;
    if (parseFlag(key, value, &on)) e->flag(on);
  } else if (e->read != nullptr) {
    e->read(value, slot);
  } else {
    holdLine(key, value);
  }
}

/* A value as the file holds it. Most are written as they are; one that
** could not be read back so (bytes that are not UTF-8, which would make the
** file unreadable text, a line break or another control character, blanks
** at either end, which the reader trims) is written as "%" and its escaped
** form (EscapeBytes), and so is one that begins with "%"; a "%" further on
** is no escape in a value written as it is. A file name, which may hold any
** bytes but "/" and NUL, is thus kept whole. */
static std::string
storedValue(const char *t)
{
  size_t n = strlen(t);
  MVBool edges = n > 0 && (t[0] == ' ' || t[n - 1] == ' ');
  if (!edges && t[0] != '%' && !BytesNeedEscape(t, nullptr)) return t; /* a "%" within needs no escape */
  std::string e = EscapeBytes(t, nullptr);
  size_t lead = 0, trail = 0;
  while (lead < e.size() && e[lead] == ' ') lead++;
  while (trail < e.size() - lead && e[e.size() - 1 - trail] == ' ') trail++;
  std::string out = "%";
  for (size_t i = 0; i < lead; i++) out += "%20";
  out += e.substr(lead, e.size() - lead - trail);
  for (size_t i = 0; i < trail; i++) out += "%20";
  return out;
}

/* A value read from the file: one storedValue escaped, given back as it was;
** any other as it stands. A value that begins with "%" is taken as escaped
** only when escaping what it gives back writes it again exactly, so that one
** of an older file that merely begins with "%" ("%d" searched for) keeps its
** meaning. */
static std::string
readValue(const char *v)
{
  std::string raw;
  if (v[0] != '%' || !UnescapeBytes(v + 1, &raw) || raw.find('\0') != std::string::npos) return v;
  return storedValue(raw.c_str()) == v ? raw : std::string(v);
}

/* Splits and applies one line of len bytes. MV_ERR_PARAM for a line that is
** not key=value (not applied), MV_ERR_BUF_TOO_SMALL for a key or value over
** the limit (not applied), else MV_OK (applied, or not the key asked for). */
static MVStatus
readOneLine(const char *buf, size_t len, const char *whichOpt, MVBool fromFile)
{
  char key[CFG_MAX_KEY + 1];
  char value[CFG_MAX_VALUE + 1];
  const char *end = buf + len;
  const char *p = buf;
  /* a NUL would cut the key or value short once copied */
  if (memchr(buf, 0, len) != nullptr) return MV_ERR_PARAM;
  while (p < end && isBlank(*p)) p++;
  if (p == end || *p < 'a' || *p > 'z') return MV_ERR_PARAM;
  const char *eq = (const char *)memchr(p, '=', (size_t)(end - p));
  if (eq == nullptr) return MV_ERR_PARAM;
  const char *keyEnd = eq;
  while (keyEnd > p && isBlank(keyEnd[-1])) keyEnd--;
  const char *v = eq + 1;
  while (v < end && isBlank(*v)) v++;
  const char *vEnd = end;
  while (vEnd > v && isBlank(vEnd[-1])) vEnd--;
  if ((size_t)(keyEnd - p) > CFG_MAX_KEY || (size_t)(vEnd - v) > CFG_MAX_VALUE) return MV_ERR_BUF_TOO_SMALL;
  memcpy(key, p, (size_t)(keyEnd - p));
  key[keyEnd - p] = 0;
  memcpy(value, v, (size_t)(vEnd - v));
  value[vEnd - v] = 0;
  if (whichOpt == nullptr || strcmp(whichOpt, key) == 0) applyOption(key, readValue(value).c_str(), fromFile);
  return MV_OK;
}

MVStatus
CfgReadLine(const char *buf, const char *whichOpt)
{
  MVStatus st = MV_OK;
  if (buf != nullptr) st = readOneLine(buf, strlen(buf), whichOpt, 0);
  return st == MV_ERR_PARAM ? MV_OK : st;
}

/* ---- Writing ------------------------------------------------------------- */

static MVBool
fitsOneLine(const char *s)
{
  return strpbrk(s, "\n\r") == nullptr;
}

void
CfgPrint(CfgStorage *cs, const char *s, const char *t)
{
  if (cs == nullptr || s == nullptr || t == nullptr || *s == 0 || *t == 0) return;
  std::string v = storedValue(t);
  /* A key or value that could not be read back whole, or a key that would
  ** split the line, is not written: it is logged instead. */
  if (strlen(s) > CFG_MAX_KEY || v.size() > CFG_MAX_VALUE || !fitsOneLine(s) || strchr(s, '=') != nullptr) {
    AppendMessageToErrorLog("Option not saved (too long or not one line):", s);
    return;
  }
  cs->text += s;
  cs->text += '=';
  cs->text += v;
  cs->text += '\n';
}

void
CfgPrNum(CfgStorage *cs, const char *s, long n)
{
  char num[24];
  snprintf(num, sizeof num, "%ld", n);
  CfgPrint(cs, s, num);
}

void
CfgPrintSlot(CfgStorage *cs, const char *s, int slot, const char *t)
{
  char key[CFG_MAX_KEY + 1];
  if (s != nullptr && snprintf(key, sizeof key, "%s%d", s, slot) < (int)sizeof key) CfgPrint(cs, key, t);
}

void
DeleteExtraKeys(CfgStorage *cs, const char *s, int i, int n)
{
  /* The file is written whole, so what a list no longer writes is gone;
  ** only lines held from the old file need forgetting. */
  char key[CFG_MAX_KEY + 1];
  if (cs == nullptr || s == nullptr) return;
  for (int k = i; k < n; k++) {
    snprintf(key, sizeof key, "%s%d", s, k);
    for (size_t h = 0; h < heldLines.size(); h++)
      if (heldLines[h].key == key) {
        heldLines.erase(heldLines.begin() + (long)h);
        break;
      }
  }
}

static void
writeOneKey(CfgStorage *cs, const CfgKey *e)
{
  if (e->notStandard && !alreadyRememberedStandardOptions) return;
  if (e->flag != nullptr) {
    CfgPrint(cs, e->key, e->flag(MV_ASK) ? "1" : "0");
  } else if (e->write != nullptr) {
    e->write(cs, e->key);
  } else {
    for (const HeldLine &h : heldLines)
      if (keyBelongsTo(e, h.key.c_str())) CfgPrint(cs, h.key.c_str(), h.value.c_str());
  }
}

void
CfgWriteAll(CfgStorage *cs)
{
  if (cs == nullptr) return;
  for (int i = 0; i < N_KEYS; i++) writeOneKey(cs, &keyTable[i]);
  if (cs->forFile) {
    for (const HeldLine &h : heldLines) {
      int slot;
      MVBool outOfRange;
      if (findKey(h.key.c_str(), &slot, &outOfRange) == nullptr) CfgPrint(cs, h.key.c_str(), h.value.c_str());
    }
  }
}

/* ---- Export and import --------------------------------------------------- */

static void
InitGetImpOptStrings(void)
{
  if (impoptButtonShortString[0] != 0) return;
  snprintf(impoptButtonShortString, sizeof impoptButtonShortString, "<wow cmd='%s'/>", "impopt");
  snprintf(impoptButtonLongString, sizeof impoptButtonLongString, " To restore them now, press %sthis button.<hr/>",
           impoptButtonShortString);
  snprintf(impoptButtonMissingString, sizeof impoptButtonMissingString, "Import Options button (%s) not found.",
           "impopt");
}

/* A header line: "==" and the text (CfgPrint would refuse the key "="). */
static void
printHeader(CfgStorage *cs, const char *text)
{
  cs->text += "==";
  cs->text += text;
  cs->text += '\n';
}

char *
CfgExportText(void)
{
  CfgStorage cs;
  char when[120];
  time_t now = time(nullptr);
  struct tm local;
  InitGetImpOptStrings();
  if (localtime_r(&now, &local) == nullptr || strftime(when, sizeof when, " at %I:%M %p, %B %d, %Y.", &local) == 0)
    when[0] = 0;
  cs.forFile = 0;
  printHeader(&cs, " The following Mirvak options were in use");
  printHeader(&cs, when);
  printHeader(&cs, " To save them, choose \xE2\x80\x9CSave As...\xE2\x80\x9D from the File menu.");
  printHeader(&cs, impoptButtonLongString);
  CfgWriteAll(&cs);
  char *out = (char *)MirvakAlloc(cs.text.size() + 1);
  if (out != nullptr) memcpy(out, cs.text.data(), cs.text.size());
  return out;
}

/* The next line of text[*pos..len) without its line end; advances *pos. */
static MVBool
nextLine(const char *text, size_t len, size_t *pos, const char **line, size_t *lineLen)
{
  if (*pos >= len) return 0;
  const char *start = text + *pos;
  const char *nl = (const char *)memchr(start, '\n', len - *pos);
  size_t n = nl ? (size_t)(nl - start) : len - *pos;
  *pos += n + (nl ? 1 : 0);
  if (n > 0 && start[n - 1] == '\r') n--;
  *line = start;
  *lineLen = n;
  return 1;
}

MVStatus
CfgImportText(const char *text, size_t len, const char *whichOpt)
{
  static MVBool stopMissing, stopTooLong;
  size_t pos = 0, n;
  const char *line;
  MVBool found = 0;
  int tooLong = 0;
  InitGetImpOptStrings();
  if (text == nullptr) len = 0;
  while (!found && nextLine(text, len, &pos, &line, &n)) {
    std::string l(line, n);
    found = l.find(impoptButtonShortString) != std::string::npos;
  }
  if (!found) {
    ReallySorryGenericWarning(impoptButtonMissingString, &stopMissing);
    return MV_ERR_NOT_FOUND;
  }
  while (nextLine(text, len, &pos, &line, &n)) {
    if (n > CFG_MAX_LINE || readOneLine(line, n, whichOpt, 0) == MV_ERR_BUF_TOO_SMALL) tooLong++;
  }
  if (tooLong > 0) {
    char msg[96];
    snprintf(msg, sizeof msg, "%d option line(s) too long to import were left out.", tooLong);
    ReallySorryGenericWarning(msg, &stopTooLong);
  }
  return MV_OK;
}

void
CfgRestoreDefaults(const char *whichOpt)
{
  if (standardOptionsText != nullptr) CfgImportText(standardOptionsText, standardOptionsLen, whichOpt);
}

MVBool
CfgWasSavedByOldVersion(void)
{
  return cfgVersionMajor < 4 || (cfgVersionMajor == 4 && cfgVersionMinor < 3) ||
         (cfgVersionMajor == 4 && cfgVersionMinor == 3 && cfgVersionMicro < 2);
}

MVStatus
CfgSplitRecentFile(const char *value, char *format, size_t formatSize, long numbers[3], const char **path)
{
  const char *close = value ? strchr(value, ']') : nullptr;
  if (value == nullptr || value[0] != '[' || close == nullptr || format == nullptr || formatSize == 0)
    return MV_ERR_PARAM;
  const char *semi = (const char *)memchr(value + 1, ';', (size_t)(close - value - 1));
  size_t nameLen = (size_t)((semi ? semi : close) - value - 1);
  if (nameLen == 0) return MV_ERR_PARAM;
  if (nameLen >= formatSize) return MV_ERR_BUF_TOO_SMALL;
  memcpy(format, value + 1, nameLen);
  format[nameLen] = 0;
  numbers[0] = numbers[1] = numbers[2] = 0;
  if (semi != nullptr) {
    long a, b, c;
    std::string inside(semi, (size_t)(close - semi));
    if (sscanf(inside.c_str(), ";%ld;%ld;%ld", &a, &b, &c) == 3) {
      numbers[0] = a;
      numbers[1] = b;
      numbers[2] = c;
    }
  }
  if (path) *path = close + 1;
  return MV_OK;
}

/* ---- Owners -------------------------------------------------------------- */

static MVStatus
registerOwner(const char *key, CfgFlagFn flag, CfgReadFn read, CfgWriteFn write)
{
  CfgKey *e = nullptr;
  for (int i = 0; i < N_KEYS && e == nullptr; i++)
    if (key != nullptr && strcmp(keyTable[i].key, key) == 0) e = &keyTable[i];
  if (e == nullptr || e->kind != CK_OWNER) return MV_ERR_NOT_FOUND;
  if (e->flag != nullptr || e->read != nullptr || e->write != nullptr) return MV_ERR_DUPLICATE;
  e->flag = flag;
  e->read = read;
  e->write = write;
  if (alreadyRememberedStandardOptions && standardOptionsText != nullptr && !e->notStandard) {
    /* the owner's values now are its built-in ones: add them to the standard */
    CfgStorage cs;
    cs.forFile = 0;
    std::vector<HeldLine> saved;
    saved.swap(heldLines); /* so only the owner's own values are written */
    writeOneKey(&cs, e);
    saved.swap(heldLines);
    char *grown = (char *)MirvakRealloc(standardOptionsText, standardOptionsLen + cs.text.size() + 1);
    if (grown != nullptr) {
      memcpy(grown + standardOptionsLen, cs.text.data(), cs.text.size());
      standardOptionsLen += cs.text.size();
      grown[standardOptionsLen] = 0;
      standardOptionsText = grown;
    }
  }
  /* hand over what was read before the owner came, in file order */
  std::vector<HeldLine> mine;
  for (size_t h = 0; h < heldLines.size();) {
    if (keyBelongsTo(e, heldLines[h].key.c_str())) {
      mine.push_back(heldLines[h]);
      heldLines.erase(heldLines.begin() + (long)h);
    } else {
      h++;
    }
  }
  for (const HeldLine &h : mine) applyOption(h.key.c_str(), h.value.c_str(), 0);
  return MV_OK;
}

const char *
CfgKeyAt(int i, int *firstSlot)
{
  if (i < 0 || i >= N_KEYS) return nullptr;
  if (firstSlot) *firstSlot = keyTable[i].slotMin;
  return keyTable[i].key;
}

MVBool
CfgKeyIsConnected(const char *key)
{
  for (int i = 0; i < N_KEYS; i++)
    if (key != nullptr && strcmp(keyTable[i].key, key) == 0)
      return keyTable[i].flag != nullptr || keyTable[i].read != nullptr;
  return 0;
}

MVStatus
CfgRegisterOwner(const char *key, CfgReadFn read, CfgWriteFn write)
{
  if (read == nullptr || write == nullptr) return MV_ERR_PARAM;
  return registerOwner(key, nullptr, read, write);
}

MVStatus
CfgRegisterFlag(const char *key, CfgFlagFn accessor)
{
  if (accessor == nullptr) return MV_ERR_PARAM;
  return registerOwner(key, accessor, nullptr, nullptr);
}

/* ---- The options file ---------------------------------------------------- */

MVStatus
CfgOptionsFilePath(char *buf, size_t bufSize)
{
  char config[1024];
  MVStatus st = plat_special_folder(PLAT_FOLDER_CONFIG, config, sizeof config);
  if (st == MV_OK) {
    int n = snprintf(buf, bufSize, "%s/mirvak/options.mirvak", config);
    if (n < 0 || (size_t)n >= bufSize) st = MV_ERR_BUF_TOO_SMALL;
  }
  return st;
}

/* Keeps a damaged options file beside the new one, so writing the options
** at exit loses none of it, and reports once. lineNo 0: the file was not
** read at all, and is moved aside. Otherwise every other line was read, and
** a copy of text (the file as read) is kept: the file itself stays where it
** is until the options are written, so a run that ends without writing them
** (killed, or a crash) leaves the next start every option it had. */
static MVStatus readWholeFile(const char *path, std::string *text);

static void
setDamagedFileAside(const char *path, long lineNo, const char *why, const std::string &text)
{
  MVBool noneRead = lineNo == 0;
  std::string aside = std::string(path) + ".damaged";
  char msg1[160], msg2[1200];
  PlatFileInfo info;
  /* an earlier damaged copy is kept too: take the first free name, unless
  ** a copy already holds this very text (the same damaged file read again
  ** by starts that never wrote the options) */
  MVBool same = 0;
  std::string had;
  for (int i = 2; plat_path_info(aside.c_str(), &info) == MV_OK && info.exists; i++) {
    if (!noneRead && readWholeFile(aside.c_str(), &had) == MV_OK && had == text) {
      same = 1;
      break;
    }
    if (i > 99) break;
    aside = std::string(path) + ".damaged" + std::to_string(i);
  }
  /* every name taken: renaming would replace a kept copy */
  MVBool nameFree = plat_path_info(aside.c_str(), &info) == MV_OK && !info.exists;
  MVStatus kept = same       ? MV_OK
                  : !nameFree ? MV_ERR_CREATE
                  : noneRead  ? plat_path_rename(path, aside.c_str())
                              : plat_file_replace_mode(aside.c_str(), text.data(), text.size(), 0600);
  if (kept == MV_OK) {
    snprintf(msg2, sizeof msg2, noneRead ? "It was kept as %s." : "Every other option was read; the file as it was is kept as %s.",
             aside.c_str());
  } else {
    keepDamagedFile = 1;
    snprintf(msg2, sizeof msg2, "It could not be set aside, so %s will not be overwritten.", path);
  }
  if (lineNo > 0) snprintf(msg1, sizeof msg1, "The options file is damaged (line %ld: %s).", lineNo, why);
  else snprintf(msg1, sizeof msg1, "The options file is %s, so no option was read from it.", why);
  SorryGenericError2(msg1, msg2);
}

/* Reads the whole file into text; MV_ERR_BUF_TOO_SMALL when it is larger
** than the store ever writes. */
static MVStatus
readWholeFile(const char *path, std::string *text)
{
  PlatFile fd = -1;
  i64 size = 0;
  size_t got = 0;
  MVStatus st = plat_file_open(path, PLAT_O_READ, &fd);
  if (st == MV_OK) st = plat_file_size(fd, &size);
  if (st == MV_OK && size > CFG_MAX_FILE) st = MV_ERR_BUF_TOO_SMALL;
  if (st == MV_OK) {
    text->resize((size_t)size);
    st = plat_file_read(fd, text->data(), (size_t)size, &got);
    text->resize(got);
  }
  if (fd >= 0) plat_file_close(fd);
  return st;
}

const char *
CfgReadOptionsText(const char *text, size_t len, long *badLine)
{
  size_t pos = 0, n;
  const char *line;
  long lineNo = 0, options = 0;
  const char *why = nullptr;
  *badLine = 0;
  while (nextLine(text, len, &pos, &line, &n)) {
    const char *bad = nullptr;
    lineNo++;
    size_t first = 0;
    while (first < n && isBlank(line[first])) first++;
    if (first == n || line[first] == '=') continue; /* blank, or an export header */
    if (++options > CFG_MAX_LINES) bad = "too many lines";
    else if (n > CFG_MAX_LINE) bad = "line too long";
    else if (memchr(line, 0, n) != nullptr || !g_utf8_validate(line, (gssize)n, nullptr)) bad = "not UTF-8 text";
    else {
      MVStatus r = readOneLine(line, n, nullptr, 1);
      if (r == MV_ERR_BUF_TOO_SMALL) bad = "option too long";
      else if (r != MV_OK) bad = "not key=value";
    }
    if (bad != nullptr && why == nullptr) {
      why = bad;
      *badLine = lineNo;
    }
    if (options > CFG_MAX_LINES) break;
  }
  return why;
}

MVStatus
LoadSavedOptions(void)
{
  char path[1200];
  PlatFileInfo info;
  std::string text;
  MVStatus st = CfgOptionsFilePath(path, sizeof path);
  if (st != MV_OK) return st;
  if (plat_path_info(path, &info) != MV_OK || !info.exists) return MV_OK; /* built-in values hold */
  st = readWholeFile(path, &text);
  if (st == MV_ERR_BUF_TOO_SMALL) {
    setDamagedFileAside(path, 0, "too large", text);
    return st;
  }
  if (st != MV_OK) {
    keepDamagedFile = 1; /* unread: it must not be replaced by the built-in values */
    SorryGenericError2("The options file could not be read:", MVStatusMessage(st));
    return st;
  }
  /* editors may start a UTF-8 file with a byte-order mark */
  size_t mark = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  long badLine = 0;
  const char *why = CfgReadOptionsText(text.data() + mark, text.size() - mark, &badLine);
  if (why != nullptr) setDamagedFileAside(path, badLine, why, text);
  return why ? MV_ERR_READ : MV_OK;
}

MVStatus
CfgSaveOptions(void)
{
  char path[1200], config[1024];
  CfgStorage cs;
  MVStatus st = MV_OK;
  if (keepDamagedFile) return MV_ERR_WRITE;
  cs.forFile = 1;
  CfgWriteAll(&cs);
  if (st == MV_OK) st = plat_special_folder(PLAT_FOLDER_CONFIG, config, sizeof config);
  if (st == MV_OK) st = (snprintf(path, sizeof path, "%s/mirvak", config) < (int)sizeof path) ? MV_OK : MV_ERR_BUF_TOO_SMALL;
  if (st == MV_OK) st = plat_path_mkdirs(path, 0700); /* $XDG_CONFIG_HOME itself may not exist yet */
  if (st == MV_OK) st = CfgOptionsFilePath(path, sizeof path);
  if (st == MV_OK) plat_replace_leftovers(path, 1, nullptr, nullptr); /* a killed write's, of options only */
  /* A file that says the same already stays as it is: most quits change no
  ** option, and the safe replacement's flushes to the disk were most of the
  ** time a quit took. */
  std::string old;
  if (st == MV_OK && readWholeFile(path, &old) == MV_OK && old == cs.text) return MV_OK;
  if (st == MV_OK) st = plat_file_replace(path, cs.text.data(), cs.text.size());
  return st;
}

/* ---- Start and end ------------------------------------------------------- */

void
CfgInitialize(void)
{
  if (alreadyRememberedStandardOptions) {
    /* a second start in this process: back to the built-in values first */
    CfgRestoreDefaults(nullptr);
    heldLines.clear();
    keepDamagedFile = 0;
  } else {
    standardOptionsText = CfgExportText();
    if (standardOptionsText == nullptr) {
      SorryGenericWarning("Out of memory in RememberStandardOptions");
    } else {
      standardOptionsLen = strlen(standardOptionsText);
      alreadyRememberedStandardOptions = 1;
    }
  }
  cfgVersionMajor = cfgVersionMinor = cfgVersionMicro = 0;
  LoadSavedOptions();
}

MVStatus
CfgFinish(void)
{
  MVStatus st = CfgSaveOptions();
  if (st != MV_OK) AppendMessageToErrorLog(CFG_NOT_SAVED, MVStatusMessage(st));
  return st;
}
