/*
** ch_cfg.h: the options store and the option accessors.
**
** Options are module-level flags and values behind accessors. The store reads
** them all at start-up from the options file and writes them back at exit,
** one "key=value" line per option; the same lines make the export document
** that the "impopt" button imports again. Options owned by other modules
** reach the store through CfgRegisterOwner / CfgRegisterFlag (see below).
*/
#ifndef CH_CFG_H
#define CH_CFG_H

#include "mirvak.h"

/* One length limit for options, in bytes, both when reading and writing: a
** longer key or value is never applied cut short, and one that cannot be
** saved is logged. A value holds an Open Recent entry whose path is as long
** as the OS allows (4,095 bytes) after its format and positions, each byte
** of the path escaped as three (a name of bytes that are not UTF-8). A whole
** line of a file or export document is at most CFG_MAX_LINE bytes. */
#define CFG_MAX_KEY 399
#define CFG_MAX_VALUE 12599
#define CFG_MAX_LINE (CFG_MAX_KEY + 1 + CFG_MAX_VALUE)

/* ---- The store ---------------------------------------------------------- */

/* Where options are written: the options file's text or an export text. */
typedef struct CfgStorage CfgStorage;

/* Start-up: remembers the built-in values (for CfgRestoreDefaults), then
** reads the options file. Calling it again (a second start within one
** process) first returns every option to its built-in value. */
void CfgInitialize(void);
/* Shutdown: writes every option to the options file; a failure also goes
** to the error log, and its status is returned for the caller to say. */
MVStatus CfgFinish(void);
#define CFG_NOT_SAVED "The options could not be saved:"
/* The two halves, with their result: reading (MV_OK also when there is no
** file yet) and writing (a temporary file renamed over the old one). */
MVStatus LoadSavedOptions(void);
MVStatus CfgSaveOptions(void);
/* $XDG_CONFIG_HOME/mirvak/options.mirvak (default ~/.config/...). */
MVStatus CfgOptionsFilePath(char *buf, size_t bufSize);

/* Applies one "key=value" line; with whichOpt only the line of that key.
** Lines not starting with a lower-case letter, without "=", or with an
** unknown key are ignored (MV_OK); MV_ERR_BUF_TOO_SMALL for a key or value
** over the limit, which is not applied. */
MVStatus CfgReadLine(const char *buf, const char *whichOpt);
/* Writes every option, in the table's order, to cs. */
void CfgWriteAll(CfgStorage *cs);
/* One option: nothing for an empty key or value; a key or value over the
** limit is not written but logged. */
void CfgPrint(CfgStorage *cs, const char *s, const char *t);
void CfgPrNum(CfgStorage *cs, const char *s, long n);
/* s followed by slot, as one key ("recentFile" 3 -> "recentFile3"). */
void CfgPrintSlot(CfgStorage *cs, const char *s, int slot, const char *t);
/* Forgets values named s followed by i .. n-1, so entries of a list that got
** shorter do not come back. */
void DeleteExtraKeys(CfgStorage *cs, const char *s, int i, int n);

/* The export document's text: four header lines (the import button on the
** fourth), then every option. Freed with MirvakFree; null without memory. */
char *CfgExportText(void);
/* Reads an export text: every line after the one holding the import button
** is applied with CfgReadLine(line, whichOpt). Without the button, warns
** "Import Options button (impopt) not found.", changes nothing and returns
** MV_ERR_NOT_FOUND. */
MVStatus CfgImportText(const char *text, size_t len, const char *whichOpt);
/* Applies the lines of an options file's text in order, as at start-up.
** Returns null when every line was sound, else what was wrong with the first
** damaged line (its number in *badLine); damaged lines are not applied. */
const char *CfgReadOptionsText(const char *text, size_t len, long *badLine);
/* All options (whichOpt null) or one back to the built-in values. */
void CfgRestoreDefaults(const char *whichOpt);
/* Whether the options read were saved by a version before 4.3.2 (or carried
** no version). */
MVBool CfgWasSavedByOldVersion(void);

/* The parts of a recentFile value "[format;top;selStart;selEnd]path": the
** format's short name (non-empty), the three numbers (0 unless all three are
** there) and a pointer to the path inside value. MV_ERR_PARAM for a value of
** another form, MV_ERR_BUF_TOO_SMALL when the name does not fit. */
MVStatus CfgSplitRecentFile(const char *value, char *format, size_t formatSize, long numbers[3],
                            const char **path);

/* ---- Options owned by other modules --------------------------------------
** The key table names every key the store knows; the keys owned by other
** modules (colours, fonts, recent lists, toolbar, windows, strokes ...) are
** connected by their owner, once, usually from its initialiser:
**   CfgRegisterFlag("strokeFade", SkboxOptionStrokeFade);
**   CfgRegisterOwner("recentFile", ReadRecentFileOption, WriteRecentFiles);
** The reader gets each value read (with the slot number of a prefixed key:
** colorWinCustom 0-15, recentFile 1-35, recentHanziFont and recentPinyinFont
** 1-19, recentSearch 1-11, recentWord 1-49; 0 for other keys); the writer
** writes its key(s) with CfgPrint / CfgPrNum / CfgPrintSlot. Until its owner
** registers, a key's saved values are kept as they were read and written back
** unchanged; on registration they are handed to the reader in file order,
** and the owner's values at that moment become its built-in values. */
typedef void (*CfgReadFn)(const char *value, int slot);
typedef void (*CfgWriteFn)(CfgStorage *cs, const char *key);
typedef MVBool (*CfgFlagFn)(MVBoolOp op);
/* MV_ERR_NOT_FOUND for a key not in the table or not owned by another module;
** MV_ERR_DUPLICATE when it is owned already. */
MVStatus CfgRegisterOwner(const char *key, CfgReadFn read, CfgWriteFn write);
MVStatus CfgRegisterFlag(const char *key, CfgFlagFn accessor);
/* The table's keys in the order written, null past the last; a prefixed
** key is given as its prefix with its first slot number in *firstSlot (-1
** for other keys). Whether a key reaches its flag or reader: a key of
** another module whose owner never registered is only kept as read, so a
** change made while the program runs is lost at exit. */
const char *CfgKeyAt(int i, int *firstSlot);
MVBool CfgKeyIsConnected(const char *key);

/* ---- Option flags (MVBoolOp accessors: 0 off, 1 on, 3 toggle, else ask) - */

MVBool CfgOptionSealEqualsSong(MVBoolOp op);
MVBool CfgOptionSimpleForm(MVBoolOp op);
MVBool CfgOptionSpecialConvert(MVBoolOp op);
MVBool CfgOptionDigitTone(MVBoolOp op);
MVBool CfgOptionBackup(MVBoolOp op);
MVBool CfgOptionQuiet(MVBoolOp op);
MVBool CfgOptionSmoothText(MVBoolOp op);
MVBool CfgOptionShortBand(MVBoolOp op);
MVBool CfgOptionOpenAsUTF8(MVBoolOp op);
MVBool CfgOptionOpenEdit(MVBoolOp op);
MVBool CfgOptionReplaceNoncharacters(MVBoolOp op);
MVBool CfgOptionSeparateWin(MVBoolOp op);
MVBool CfgOptionDictExportDots(MVBoolOp op);
MVBool CfgOptionDictHidePinyin(MVBoolOp op);
MVBool CfgOptionDictHideRareInfo(MVBoolOp op);
MVBool CfgOptionDictReplaceTilde(MVBoolOp op);
MVBool CfgOptionDictHideToneChange(MVBoolOp op); /* 0 or 1 */
MVBool CfgOptionAlwaysHideSFInConvert(MVBoolOp op);
MVBool CfgOptionDictHideIPA(MVBoolOp op);
MVBool CfgOptionDictHideHanzi(MVBoolOp op);
MVBool CfgOptionDictHideSFEquiv(MVBoolOp op);
MVBool CfgOptionDictHideGloss(MVBoolOp op);
MVBool CfgOptionDictHideSubentries(MVBoolOp op);
MVBool CfgOptionDictAutoFanti(MVBoolOp op);
MVBool CfgOptionWatchClipboard(MVBoolOp op);
MVBool CfgOptionWatchMirvakClipboard(MVBoolOp op);
MVBool CfgOptionRtfClipboard(MVBoolOp op);
MVBool CfgOptionTransformToSameDoc(MVBoolOp op);
MVBool CfgOptionYibuSandhi(MVBoolOp op); /* 0 or 1 */
MVBool CfgOptionHideTopRow(MVBoolOp op);
MVBool CfgIncludeUSVInHanziTitle(MVBoolOp op);
MVBool CfgOptionDisableOpenRecent(MVBoolOp op);
MVBool CfgOptionAppendOtherTranscr(MVBoolOp op);
MVBool CfgOptionAutoPasteNewWindow(MVBoolOp op);
MVBool CfgOptionAutoRecovery(MVBoolOp op);
MVBool CfgOptionMfxAutoSave(MVBoolOp op);
MVBool CfgOptionAdvancedNavigation(MVBoolOp op);
MVBool CfgOptionFuzzyConvert(MVBoolOp op); /* 0 or 1 */
MVBool CfgOptionFakeBold(MVBoolOp op);
MVBool CfgOptionUtf8BOM(MVBoolOp op);
MVBool CfgOptionGrayInvisibles(MVBoolOp op);
MVBool CfgOptionHideAmbiguities(MVBoolOp op);
MVBool CfgOptionEditingOnShowCodes(MVBoolOp op);
MVBool CfgOptionConvertNumbers(MVBoolOp op);
MVBool CfgOptionLookupAdjacent(MVBoolOp op);
MVBool CfgOptionHTMLPopups(MVBoolOp op);
MVBool CfgOptionSpaceDoesPgDn(MVBoolOp op);
MVBool CfgOptionSubstituteKnownHanzi(MVBoolOp op);
MVBool CfgOptionHPAsStacks(MVBoolOp op);
MVBool CfgOptionShowVariantNotation(MVBoolOp op);
MVBool CfgOptionSaveAsUTF8(MVBoolOp op);
MVBool CfgOptionRedSeal(MVBoolOp op);
MVBool CfgOptionResolveVars(MVBoolOp op);      /* 0 or 1 */
MVBool CfgOptionResolveVarsOnF2J(MVBoolOp op); /* 0 or 1 */
MVBool CfgOptionQuitConfirm(MVBoolOp op);
MVBool CfgOptionQuitIfCloseLastWin(MVBoolOp op);
MVBool CfgOptionRadicalsAreColorful(MVBoolOp op);
MVBool CfgOptionUnderlineColorize(MVBoolOp op);
MVBool CfgOptionCustomCvrtTable(MVBoolOp op);
MVBool CfgOptConvertTableChanged(MVBoolOp op); /* a session flag, never saved */
MVBool CfgOptionCopyWowCodes(MVBoolOp op);
MVBool CfgOptionWarnIfCopyingRemovedCodes(MVBoolOp op);
MVBool CfgOptionCopyOtherCodes(MVBoolOp op);
MVBool CfgOptionArrowlessScrollbars(MVBoolOp op);
MVBool CfgOptionSearchInclusive(MVBoolOp op);
MVBool CfgOptionSearchRegex(MVBoolOp op);
MVBool LookupLatinIsPinyin(MVBoolOp op);
MVBool CfgOptionPinyinAlwaysFirstInCidian(MVBoolOp op);

/* ---- Valued options ----------------------------------------------------- */

u16 CfgGetTabWidth(void);
long CfgSetTabWidth(long n); /* kept only when 1 <= n <= 100; returns n */

MVBool IsSpecialConvertKey(MVKey key);
/* The key as a one-character string; MV_NOT_OK (and "" when bufSize > 0) when
** bufSize is below 2. */
MVStatus GetSpecialConvertKeyAsString(char *keyName, size_t bufSize);
/* Takes the first character when it is printable ASCII (0x20-0x7E). */
MVStatus SetSpecialConvertKeyFromString(const char *keyName);

MVBool CfgGetWinMaximized(void);
void CfgSetWinMaximized(MVBool maximized);

const char *GetColorizeColor(void);     /* "blue" until one is set */
void SetColorizeColor(const char *val); /* stores a copy; refreshes option windows */

/* The hanzi filter the character lists apply (dict/ch_hzfil): 0 for none,
** 1 for the combined GB/Big5 one, which is in force until the user chooses
** none (Options > Hanzi Filter). Identifiers above CFG_HANZI_FILTER_LAST
** are unknown: CfgSetHanziFilter keeps the old choice and answers
** MV_ERR_PARAM. */
#define CFG_HANZI_FILTER_LAST 1
int CfgGetHanziFilter(void);
MVStatus CfgSetHanziFilter(long id);

const char *GetDictSNPrefix(void);       /* "" until one is set */
const char *GetDictSNPrefixForCfg(void); /* "()" for the empty prefix */
void SetSNPrefixFromCfg(const char *val);
void SetDictSNPrefix(const char *val);   /* also refreshes and restarts serial numbers */

/* The dictionary display options handed to the dictionary code. */
typedef struct DictOpt {
  MVBool hideSubentries;
  MVBool hideGloss;
  MVBool hideHanzi;
  MVBool hideIpa;
  MVBool hidePinyin;
  MVBool hideSFEquiv;
  MVBool preferSimple;
  MVBool preferSimpleHeadword;
  MVBool shortBand;
  MVBool hideToneChange;
  MVBool hideRareInfo;
  MVBool replaceTilde;
} DictOpt;
void CfgGetDictOptions(DictOpt *diop);

/* The markup that colours text by a colour letter ("r" red, "b" blue ...);
** both empty while CfgOptionRedSeal is off. The strings are constant. */
void SetFontTagColor(const char **tagOpen, const char **tagClose, char rgb);

#endif /* CH_CFG_H */
