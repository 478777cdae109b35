/*
** ch_cfgop.cpp: the option accessors and the valued options.
**
** Every on/off option is a flag private to its accessor, which asks, sets or
** toggles it with an MVBoolOp: menus toggle with 3, the options store sets
** with 0 or 1, everyone else asks with 2. The built-in value of each flag is
** its initial value here; the options store (ch_cfg.cpp) remembers them all
** before it reads the saved ones. The few options with values (tab width,
** special convert key, maximised main window, colourising colour, serial
** number prefix) and the dictionary display options record live here too.
*/
#include "ch_cfg_int.h"

#include "base/ch_err.h"
#include "base/ch_hook.h"

#include <cstring>

/* One flag and its accessor; the accessor's name is the first argument, so
** grep finds each one. */
#define CFG_FLAG(name, builtIn)                                        \
  static MVBool name##Flag = (builtIn);                                \
  MVBool name(MVBoolOp op) { return GetSetOrToggle(&name##Flag, op); }
/* The same, for the accessors that answer strictly 0 or 1. */
#define CFG_FLAG01(name, builtIn)                                      \
  static MVBool name##Flag = (builtIn);                                \
  MVBool name(MVBoolOp op) { return GetSetOrToggle(&name##Flag, op) != 0; }

CFG_FLAG(CfgOptionSealEqualsSong, 0)
CFG_FLAG(CfgOptionSimpleForm, 1)
CFG_FLAG(CfgOptionSpecialConvert, 1)
CFG_FLAG(CfgOptionDigitTone, 1)
CFG_FLAG(CfgOptionBackup, 1)
CFG_FLAG(CfgOptionQuiet, 0)
CFG_FLAG(CfgOptionSmoothText, 1)
CFG_FLAG(CfgOptionShortBand, 0)
CFG_FLAG(CfgOptionOpenAsUTF8, 0)
CFG_FLAG(CfgOptionOpenEdit, 0)
CFG_FLAG(CfgOptionReplaceNoncharacters, 1)
CFG_FLAG(CfgOptionSeparateWin, 0)
CFG_FLAG(CfgOptionDictExportDots, 0)
CFG_FLAG(CfgOptionDictHidePinyin, 0)
CFG_FLAG(CfgOptionDictHideRareInfo, 1)
CFG_FLAG(CfgOptionDictReplaceTilde, 1)
CFG_FLAG01(CfgOptionDictHideToneChange, 0)
CFG_FLAG(CfgOptionAlwaysHideSFInConvert, 0)
CFG_FLAG(CfgOptionDictHideIPA, 0)
CFG_FLAG(CfgOptionDictHideHanzi, 0)
CFG_FLAG(CfgOptionDictHideSFEquiv, 0)
CFG_FLAG(CfgOptionDictHideGloss, 0)
CFG_FLAG(CfgOptionDictHideSubentries, 0)
CFG_FLAG(CfgOptionDictAutoFanti, 1)
CFG_FLAG(CfgOptionWatchClipboard, 0)
CFG_FLAG(CfgOptionWatchMirvakClipboard, 0)
CFG_FLAG(CfgOptionRtfClipboard, 0)
CFG_FLAG(CfgOptionTransformToSameDoc, 0)
CFG_FLAG01(CfgOptionYibuSandhi, 0)
CFG_FLAG(CfgOptionHideTopRow, 0)
CFG_FLAG(CfgIncludeUSVInHanziTitle, 0)
CFG_FLAG(CfgOptionDisableOpenRecent, 0)
CFG_FLAG(CfgOptionAppendOtherTranscr, 0)
CFG_FLAG(CfgOptionAutoPasteNewWindow, 0)
CFG_FLAG(CfgOptionAutoRecovery, 1)
CFG_FLAG(CfgOptionMfxAutoSave, 1)
CFG_FLAG(CfgOptionAdvancedNavigation, 0)
CFG_FLAG01(CfgOptionFuzzyConvert, 0)
CFG_FLAG(CfgOptionFakeBold, 0)
CFG_FLAG(CfgOptionUtf8BOM, 0)
CFG_FLAG(CfgOptionGrayInvisibles, 1)
CFG_FLAG(CfgOptionHideAmbiguities, 0)
CFG_FLAG(CfgOptionEditingOnShowCodes, 0)
CFG_FLAG(CfgOptionConvertNumbers, 0)
CFG_FLAG(CfgOptionLookupAdjacent, 0)
CFG_FLAG(CfgOptionHTMLPopups, 0)
CFG_FLAG(CfgOptionSpaceDoesPgDn, 0)
CFG_FLAG(CfgOptionSubstituteKnownHanzi, 0)
CFG_FLAG(CfgOptionHPAsStacks, 0)
CFG_FLAG(CfgOptionShowVariantNotation, 0)
CFG_FLAG(CfgOptionSaveAsUTF8, 0)
CFG_FLAG(CfgOptionRedSeal, 1)
CFG_FLAG01(CfgOptionResolveVars, 0)
CFG_FLAG01(CfgOptionResolveVarsOnF2J, 0)
CFG_FLAG(CfgOptionQuitConfirm, 0)
CFG_FLAG(CfgOptionQuitIfCloseLastWin, 1)
CFG_FLAG(CfgOptionRadicalsAreColorful, 0)
CFG_FLAG(CfgOptionUnderlineColorize, 0)
CFG_FLAG(CfgOptionCustomCvrtTable, 0)
CFG_FLAG(CfgOptConvertTableChanged, 0)
CFG_FLAG(CfgOptionCopyWowCodes, 0)
CFG_FLAG(CfgOptionWarnIfCopyingRemovedCodes, 1)
CFG_FLAG(CfgOptionCopyOtherCodes, 0)
CFG_FLAG(CfgOptionArrowlessScrollbars, 0)
CFG_FLAG(CfgOptionSearchInclusive, 1)
CFG_FLAG(CfgOptionSearchRegex, 0)
CFG_FLAG(LookupLatinIsPinyin, 0)
CFG_FLAG(CfgOptionPinyinAlwaysFirstInCidian, 0)

/* ---- Valued options ------------------------------------------------------ */

static u16 tabWidth = 4;             /* columns, 1 to 100 */
static char specialConvertKey = '/'; /* printable ASCII, 0x20 to 0x7E */
static MVBool winMaximized;          /* set by the shutdown sequence */
static char *colorizeColor;          /* own copy, or null for "blue" */
static char *dictSNPrefix;           /* own copy, or null for "" */
static int hanziFilter = 1;          /* 0 to CFG_HANZI_FILTER_LAST */

u16
CfgGetTabWidth(void)
{
  return tabWidth;
}

long
CfgSetTabWidth(long n)
{
  if (n >= 1 && n <= 100) tabWidth = (u16)n;
  return n;
}

MVBool
IsSpecialConvertKey(MVKey key)
{
  return key == (MVKey)(unsigned char)specialConvertKey;
}

MVStatus
GetSpecialConvertKeyAsString(char *keyName, size_t bufSize)
{
  MVStatus st = MV_NOT_OK;
  if (keyName != nullptr && bufSize >= 2) {
    keyName[0] = specialConvertKey;
    keyName[1] = 0;
    st = MV_OK;
  } else if (keyName != nullptr && bufSize > 0) {
    keyName[0] = 0;
  }
  return st;
}

MVStatus
SetSpecialConvertKeyFromString(const char *keyName)
{
  MVStatus st = MV_NOT_OK;
  if (keyName != nullptr && keyName[0] >= 0x20 && keyName[0] <= 0x7E) {
    specialConvertKey = keyName[0];
    st = MV_OK;
  }
  return st;
}

MVBool
CfgGetWinMaximized(void)
{
  return winMaximized;
}

void
CfgSetWinMaximized(MVBool maximized)
{
  winMaximized = maximized;
}

int
CfgGetHanziFilter(void)
{
  return hanziFilter;
}

MVStatus
CfgSetHanziFilter(long id)
{
  if (id < 0 || id > CFG_HANZI_FILTER_LAST) return MV_ERR_PARAM;
  hanziFilter = (int)id;
  return MV_OK;
}

/* Replaces *slot with a copy of val; keeps the old value without memory. */
static void
replaceCopy(char **slot, const char *val)
{
  char *copy = MirvakStrDup(val ? val : "");
  if (copy == nullptr) {
    SorryNoMemory(1070);
    return;
  }
  MirvakFreeIfNotNull(*slot);
  *slot = copy;
}

const char *
GetColorizeColor(void)
{
  return colorizeColor ? colorizeColor : "blue";
}

void
SetColorizeColorFromCfg(const char *val)
{
  replaceCopy(&colorizeColor, val);
}

void
SetColorizeColor(const char *val)
{
  SetColorizeColorFromCfg(val);
  HookOptionsChanged();
}

const char *
GetDictSNPrefix(void)
{
  return dictSNPrefix ? dictSNPrefix : "";
}

const char *
GetDictSNPrefixForCfg(void)
{
  return GetDictSNPrefix()[0] ? GetDictSNPrefix() : "()";
}

void
SetSNPrefixFromCfg(const char *val)
{
  replaceCopy(&dictSNPrefix, val && strcmp(val, "()") == 0 ? "" : val);
}

void
SetDictSNPrefix(const char *val)
{
  SetSNPrefixFromCfg(val);
  HookOptionsChanged();
  HookSerialPrefixChanged();
}

void
CfgGetDictOptions(DictOpt *diop)
{
  if (diop == nullptr) return;
  diop->hideSubentries = CfgOptionDictHideSubentries(MV_ASK);
  diop->hideGloss = CfgOptionDictHideGloss(MV_ASK);
  diop->hideHanzi = CfgOptionDictHideHanzi(MV_ASK);
  diop->hideIpa = CfgOptionDictHideIPA(MV_ASK);
  diop->hidePinyin = CfgOptionDictHidePinyin(MV_ASK);
  diop->hideSFEquiv = CfgOptionDictHideSFEquiv(MV_ASK);
  diop->preferSimple = CfgOptionSimpleForm(MV_ASK);
  diop->preferSimpleHeadword = CfgOptionSimpleForm(MV_ASK);
  diop->shortBand = CfgOptionShortBand(MV_ASK);
  diop->hideToneChange = CfgOptionDictHideToneChange(MV_ASK);
  diop->hideRareInfo = CfgOptionDictHideRareInfo(MV_ASK);
  diop->replaceTilde = CfgOptionDictReplaceTilde(MV_ASK);
}

void
SetFontTagColor(const char **tagOpen, const char **tagClose, char rgb)
{
  static const struct { char letter; const char *tag; } colours[] = {
      {'a', "<font color='aqua'>"},   {'b', "<font color='blue'>"},  {'f', "<font color='fuchsia'>"},
      {'g', "<font color='green'>"},  {'i', "<font color='olive'>"}, {'l', "<font color='lime'>"},
      {'n', "<font color='navy'>"},   {'o', "<font color='orange'>"}, {'p', "<font color='purple'>"},
      {'r', "<font color='red'>"},    {'s', "<font color='silver'>"}, {'t', "<font color='teal'>"},
      {'w', "<font color='white'>"},  {'y', "<font color='yellow'>"}};
  const char *open = "", *close = "";
  if (CfgOptionRedSeal(MV_ASK)) {
    open = "<font color='black'>";
    close = "</font>";
    for (const auto &c : colours)
      if (c.letter == rgb) open = c.tag;
  }
  if (tagOpen) *tagOpen = open;
  if (tagClose) *tagClose = close;
}
