/*
** ch_cfgwin.cpp: the option windows.
**
** The option windows (Dictionary Display Options, Advanced Options, the transformation
** and toolbar choices) are ordinary documents whose checkbox lines are
** buttons; pressing one runs a command here with the line's id, which flips
** one option and rewrites the document.
**
** Open option documents are remembered in a small list (a document being
** freed leaves it through the documents' freeing hook), so a change made
** elsewhere (the colourising colour, the serial-number prefix: the options
** hook) can refresh every open Dictionary Display Options and Advanced
** Options window.
**
** Leans on the documents module (ch_w) and the options store (ch_cfg).
*/
#include "base/ch_cfg.h"
#include "app/ch_cfgwin.h"

#include "base/ch_err.h"
#include "convert/ch_cnvrt.h"
#include "shell/ch_show.h"
#include "shell/ch_tool.h"
#include "shell/ch_vis.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "base/ch_sys.h"
#include "dict/ch_dict.h"
#include "text/ch_w.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* ---- Open option documents ------------------------------------------------ */

static std::vector<Wenjian *> openOptionDocs; /* documents filled here, still alive */

static void
forgetOptionDoc(Wenjian *w)
{
  for (size_t i = 0; i < openOptionDocs.size(); i++)
    if (openOptionDocs[i] == w) {
      openOptionDocs.erase(openOptionDocs.begin() + (long)i);
      break;
    }
}

static void
rememberOptionDoc(Wenjian *w)
{
  static MVBool hooked = 0;
  if (!hooked) hooked = WjFreeingHookRegister(forgetOptionDoc) == MV_OK;
  /* a document kept without the hook could be freed behind our back */
  if (!hooked) return;
  for (Wenjian *d : openOptionDocs)
    if (d == w) return;
  openOptionDocs.push_back(w);
}

/* ---- Checkbox lines and arguments --------------------------------------- */

MVStatus
WriteCheckboxOpt(Wenjian *w, const char *cmd, int id, MVBool yesNo, const char *description)
{
  MVStatus st = MV_ERR_WRITE;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  if (WjPrintF("a", w, "%s<wow value='%s' cmd='%s %d'/> ", "\xE3\x80\x80", ChineseCheckbox(yesNo), cmd, id) > 0)
    st = WjAppendWithNewline(w, description ? description : "");
  return st;
}

/* The id a button passed: a decimal number from lo to hi, nothing else
** around it but blanks. 0 when the argument is missing or out of range. */
static MVBool
parseId(const char *arg, long lo, long hi, long *id)
{
  char *end = nullptr;
  MVBool ok = 0;
  if (arg != nullptr) {
    while (*arg == ' ') arg++;
    errno = 0;
    long n = strtol(arg, &end, 10);
    if (end != arg && errno == 0) {
      while (*end == ' ') end++;
      if (*end == 0 && n >= lo && n <= hi) {
        *id = n;
        ok = 1;
      }
    }
  }
  return ok;
}

/* Rewrites w with fill, keeping its selection and its top line, and has
** its sub-window repainted. */
static void
refreshWith(Wenjian *w, MVStatus (*fill)(Wenjian *))
{
  WjPos p0 = 0, p1 = 0;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return;
  u32 topLine = LAPaginate(w);
  WjGetHighlightRange(w, &p0, &p1);
  if (WjWipe(w) == MV_OK) fill(w);
  WjSetHighlightRangeAndLegalizeUTF8(w, p0, p1);
  LAGoNthLine(w, topLine);
  InvalidateVindo(w);
}

/* Brings the option window titled title forward when one is open anywhere;
** else opens an untitled document window, gives it the title and the usage
** (UU_BLANK: the one it was made with) and fills it. */
static void
openOptionsWindow(const char *title, UUsageNum usage, MVStatus (*fill)(Wenjian *), MVBool maximise)
{
  Wenjian *w;
  if (EnlargeWindowWithThisTitle(title) == MV_OK) return;
  w = OpenUntitledFileWindow(); /* reports its own failure */
  if (w == nullptr) return;
  WjSetTitle(w, title);
  if (usage != UU_BLANK) UUChangeNum(w, usage);
  fill(w);
  WjHighlightZero(w);
  if (maximise) MaximizeSubWindow(WjVindo(w));
  InvalidateVindo(w);
}

/* Writes intro (none: nothing), then one checkbox line per id 0..n-1 with
** the command cmd. */
static MVStatus
fillCheckboxes(Wenjian *w, const char *intro, const char *cmd, int n, MVBool (*checked)(int id),
               const char *(*description)(int id))
{
  MVStatus st = MV_OK;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  if (intro != nullptr) st = WjAppendWithNewline(w, intro);
  for (int id = 0; id < n && st == MV_OK; id++) st = WriteCheckboxOpt(w, cmd, id, checked(id), description(id));
  rememberOptionDoc(w);
  return st;
}

/* ---- Dictionary Display Options ---------------------------------------- */

static const char *const dictOptionDescriptions[9] = {
    "Hide (abridge) rare/archaic/advanced information",
    "Hide Pinyin (alphabetic Mandarin pronunciation)",
    "Hide IPA (international phonetic alphabet, for English)",
    "Hide Hanzi (Chinese characters)",
    "Hide full/simple form equivalents of simple/full forms",
    "Hide glosses (translations/definitions in the other language)",
    "Hide English subentries separated in alphabetical listing",
    "Hide tone-change notation (dots and lines below vowels) in dictionary entries",
    "Replace \xE2\x88\xBC (tilde) with the headword in dictionary example sentences",
};

/* The nine flags of the window, in id order. */
static MVBool *
dictFlag(DictOpt *d, int id)
{
  MVBool *const flags[9] = {&d->hideRareInfo, &d->hidePinyin, &d->hideIpa, &d->hideHanzi, &d->hideSFEquiv,
                            &d->hideGloss, &d->hideSubentries, &d->hideToneChange, &d->replaceTilde};
  return flags[id];
}

static MVBool
dictChecked(int id)
{
  DictOpt d;
  CfgGetDictOptions(&d);
  return *dictFlag(&d, id) != 0;
}

static const char *dictDescription(int id) { return dictOptionDescriptions[id]; }

MVStatus
FillDictOptionsWindow(Wenjian *w)
{
  return fillCheckboxes(w,
                        "These optional features of dictionary entries are hidden if their boxes are checked. "
                        "Hiding only applies to certain regular parts of entries.",
                        "dicopt", 9, dictChecked, dictDescription);
}

void
RefreshDictOptionsWindow(Wenjian *w)
{
  refreshWith(w, FillDictOptionsWindow);
}

void
DoDictionaryOptions(void)
{
  openOptionsWindow(DICT_OPTIONS_TITLE, UU_BLANK, FillDictOptionsWindow, 0);
}

void
DoDicOptCommand(Wenjian *w, const char *arg)
{
  DictOpt d;
  long id;
  if (!parseId(arg, 0, 8, &id)) return;
  CfgGetDictOptions(&d);
  MVBool *flag = dictFlag(&d, (int)id);
  *flag = !*flag;
  CfgOptionDictHideRareInfo(d.hideRareInfo ? 1 : 0);
  CfgOptionDictHidePinyin(d.hidePinyin ? 1 : 0);
  CfgOptionDictHideIPA(d.hideIpa ? 1 : 0);
  CfgOptionDictHideHanzi(d.hideHanzi ? 1 : 0);
  CfgOptionDictHideSFEquiv(d.hideSFEquiv ? 1 : 0);
  CfgOptionDictHideGloss(d.hideGloss ? 1 : 0);
  CfgOptionDictHideSubentries(d.hideSubentries ? 1 : 0);
  CfgOptionDictHideToneChange(d.hideToneChange ? 1 : 0);
  CfgOptionDictReplaceTilde(d.replaceTilde ? 1 : 0);
  RefreshDictOptionsWindow(w);
  RedoDictionaryWindows();
}

/* ---- Advanced Options ----------------------------------------------------
** The saved flags that neither the Options menu nor the Dictionary Display
** Options window sets. The ids are positions in this table: append new
** options at the end so that ids in saved documents keep their meaning. */

static const struct {
  CfgFlagFn flag;
  const char *description;
} advancedOptions[] = {
    {CfgOptionAutoRecovery, "Save an auto-recovery file while working"},
    {CfgOptionQuitConfirm, "Ask before quitting"},
    {CfgOptionQuitIfCloseLastWin, "Quit when the last window is closed"},
    {CfgOptionAutoPasteNewWindow, "Paste the clipboard into each new window"},
    {CfgOptionDisableOpenRecent, "Disable the Open Recent menu"},
    {CfgOptionEditingOnShowCodes, "Reveal codes when editing is enabled"},
    {CfgOptionOpenAsUTF8, "Open files of unknown format as UTF-8"},
    {CfgOptionSaveAsUTF8, "Save new files as UTF-8"},
    {CfgOptionUtf8BOM, "Write a byte-order mark at the start of UTF-8 files"},
    {CfgOptionReplaceNoncharacters, "Replace noncharacters when reading files"},
    {CfgOptionMfxAutoSave, "Save flashcard files automatically"},
    {CfgOptionWatchClipboard, "Watch the clipboard"},
    {CfgOptionWatchMirvakClipboard, "Watch Mirvak's own cuts and copies too"},
    {CfgOptionRtfClipboard, "Read Rich Text from the clipboard"},
    {CfgOptionCopyWowCodes, "Copy button codes with copied text"},
    {CfgOptionCopyOtherCodes, "Copy other codes with copied text"},
    {CfgOptionWarnIfCopyingRemovedCodes, "Warn when copying leaves codes out"},
    {CfgOptionSearchInclusive, "Searches ignore the difference between capital and small letters"},
    {CfgOptionSearchRegex, "Search patterns are regular expressions"},
    {CfgOptionSpaceDoesPgDn, "The space bar pages down in windows that are not being edited"},
    {CfgOptionAdvancedNavigation, "Advanced navigation"},
    {CfgOptionHideTopRow, "Hide the top row of each window"},
    {CfgOptionArrowlessScrollbars, "Scrollbars without arrows"},
    {CfgOptionGrayInvisibles, "Show invisible codes in grey"},
    {CfgOptionFakeBold, "Imitate bold type for fonts without it"},
    {CfgOptionUnderlineColorize, "Underline colourised text"},
    {CfgOptionRadicalsAreColorful, "Colourful radical lists"},
    {CfgOptionRedSeal, "Colours in dictionary entries"},
    {CfgIncludeUSVInHanziTitle, "Show the Unicode number in character entry titles"},
    {CfgOptionPinyinAlwaysFirstInCidian, "Pinyin first in word entries"},
    {CfgOptionDictAutoFanti, "Show full forms in dictionary entries automatically"},
    {CfgOptionAlwaysHideSFInConvert, "Hide full/simple form equivalents in conversion"},
    {CfgOptionDictExportDots, "Keep tone-change dots when exporting dictionary entries"},
    {CfgOptionLookupAdjacent, "Look up the text next to the selection"},
    {LookupLatinIsPinyin, "Latin letters typed for a look-up are pinyin"},
    {CfgOptionHTMLPopups, "Show HTML pop-ups"},
    {CfgOptionShowVariantNotation, "Show variant notation"},
    {CfgOptionHPAsStacks, "Show stacks as stacks"},
    {CfgOptionSubstituteKnownHanzi, "Substitute known characters"},
    {CfgOptionHideAmbiguities, "Hide ambiguities"},
    {CfgOptionFuzzyConvert, "Fuzzy pinyin conversion"},
    {CfgOptionConvertNumbers, "The conversion bar turns digits into Chinese numerals"},
    {CfgOptionCustomCvrtTable, "Use the custom conversion table"},
    {CfgOptionTransformToSameDoc, "Transformations change the document itself"},
    {CfgOptionYibuSandhi, "Mark the tone changes of yi and bu in transformations"},
    {CfgOptionResolveVars, "Resolve variants"},
    {CfgOptionResolveVarsOnF2J, "Resolve variants when turning full forms into simple forms"},
    {CfgOptionAppendOtherTranscr, "Append other transcriptions"},
    {CfgOptionSealEqualsSong, "Seal script equals Song"},
};
#define N_ADVANCED ((int)(sizeof advancedOptions / sizeof advancedOptions[0]))

static MVBool advancedChecked(int id) { return advancedOptions[id].flag(MV_ASK) != 0; }
static const char *advancedDescription(int id) { return advancedOptions[id].description; }

/* The boxes follow a line of buttons for the two choices that have windows
** of their own and no menu item: which transformations "Make Transformed
** Copy..." offers, and which tools the toolbar shows. */
MVStatus
FillAdvancedOptionsWindow(Wenjian *w)
{
  MVStatus st;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  st = WjAppendWithNewline(w, "Options checked below are on. Click a box to switch its option on or off.");
  if (st == MV_OK &&
      WjPrintF("N", w,
               "<wow cmd='%s' />choose the transformations of \xE2\x80\x9CMake Transformed Copy...\xE2\x80\x9D   "
               "<wow cmd='%s' />choose the tools of the toolbar",
               "xforms", "tbar") == 0)
    st = MV_ERR_WRITE;
  if (st == MV_OK) st = WjAppendHorizontalRule(w);
  if (st == MV_OK) st = fillCheckboxes(w, nullptr, "advopt", N_ADVANCED, advancedChecked, advancedDescription);
  return st;
}

void
RefreshAdvancedOptionsWindow(Wenjian *w)
{
  refreshWith(w, FillAdvancedOptionsWindow);
}

void
DoAdvancedOptions(void)
{
  openOptionsWindow(ADVANCED_OPTIONS_TITLE, UU_BLANK, FillAdvancedOptionsWindow, 1);
}

void
DoAdvOptCommand(Wenjian *w, const char *arg)
{
  long id;
  if (!parseId(arg, 0, N_ADVANCED - 1, &id)) return;
  advancedOptions[id].flag(MV_TOGGLE);
  /* the clipboard window's title says whether it follows our own copies */
  if (advancedOptions[id].flag == CfgOptionWatchMirvakClipboard) RetitleClipboardWindow();
  RefreshAdvancedOptionsWindow(w);
  /* stacks, hidden top rows, arrowless scrollbars and the like change how
  ** every window is laid out and drawn */
  ShowLayOutAllWindowsAgain();
}

void
RefreshDictOptsAndAdvOptsWindows(void)
{
  /* refreshing does not free documents, so the list stays as it is */
  std::vector<Wenjian *> docs = openOptionDocs;
  for (Wenjian *w : docs) {
    const char *title = WjTitle(w);
    if (title != nullptr && strcmp(title, DICT_OPTIONS_TITLE) == 0) RefreshDictOptionsWindow(w);
    else if (title != nullptr && strcmp(title, ADVANCED_OPTIONS_TITLE) == 0) RefreshAdvancedOptionsWindow(w);
  }
}

/* ---- Transformations ------------------------------------------------------ */

MVStatus
FillTransformationOptionsWindow(Wenjian *w)
{
  MVStatus st;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  st = WjAppendWithNewline(w, "Transformations checked below appear when \xE2\x80\x9CMake Transformed Copy...\xE2\x80\x9D "
                              "is chosen from the \xE2\x80\x9C" "Edit\xE2\x80\x9D menu.");
  if (st == MV_OK && WjPrintF("N", w, "<wow cmd='%s' />check all <wow cmd='%s' />check none <wow cmd='%s' />restore defaults",
                              "xfall", "xfnone", "xfdef") == 0)
    st = MV_ERR_WRITE;
  if (st == MV_OK) st = WjAppendHorizontalRule(w);
  for (int id = 0, n = NumTransformations(); id < n && st == MV_OK; id++) {
    const char *desc = TransformDescription(id);
    if (desc == nullptr || strcmp(desc, "-") == 0) {
      st = WjAppendHorizontalRule(w);
      continue;
    }
    /* a "{" would open a stack: write it as a plain character */
    std::string shown;
    for (const char *p = desc; *p; p++) shown += *p == '{' ? std::string("<wow value=\"{\">") : std::string(1, *p);
    st = WriteCheckboxOpt(w, "xfopt", id, !IsTransformationHidden(id, MV_ASK), shown.c_str());
  }
  rememberOptionDoc(w);
  return st;
}

void
RefreshTransformationOptionsWindow(Wenjian *w)
{
  if (MV_CHECK_READY(w, "ch_cfgwin") && UUNumber(w) == UU_XFORMS) refreshWith(w, FillTransformationOptionsWindow);
}

void
DoTransformationOptions(void)
{
  openOptionsWindow(TRANSFORMATION_OPTIONS_TITLE, UU_XFORMS, FillTransformationOptionsWindow, 0);
}

void
DoTransformationOptCommand(Wenjian *w, const char *arg)
{
  long id;
  if (!parseId(arg, 0, (long)NumTransformations() - 1, &id)) return;
  IsTransformationHidden((int)id, IsTransformationHidden((int)id, MV_ASK) ? 0 : 1);
  RefreshTransformationOptionsWindow(w);
}

static void
showAllOrNone(Wenjian *w, MVBool hidden)
{
  for (int id = 0, n = NumTransformations(); id < n; id++) IsTransformationHidden(id, hidden);
  RefreshTransformationOptionsWindow(w);
}

void ShowAllTransformations(Wenjian *w) { showAllOrNone(w, 0); }
void ShowNoTransformations(Wenjian *w) { showAllOrNone(w, 1); }

void
ShowDefaultTransformations(Wenjian *w)
{
  CfgRestoreDefaults("transformCustom");
  RefreshTransformationOptionsWindow(w);
}

/* ---- Toolbar ---------------------------------------------------------------- */

MVStatus
FillToolbarOptionsWindow(Wenjian *w)
{
  MVStatus st;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  st = WjAppendWithNewline(w, "Items checked below appear in the toolbar.");
  if (st == MV_OK && WjPrintF("N", w, "<wow cmd='%s' />restore defaults", "tbardef") == 0) st = MV_ERR_WRITE;
  if (st == MV_OK)
    st = WjAppendWithNewline(w, "(The entire toolbar can be hidden or shown by choosing Toolbar from the Options menu.)");
  if (st == MV_OK) st = WjAppendHorizontalRule(w);
  for (int i = 0, n = NumTools(); i < n && st == MV_OK; i++) {
    int tool = ToolIdentifierFromIndex(i);
    st = WriteCheckboxOpt(w, "tbaropt", tool, !IsToolHidden(tool, MV_ASK), GetToolDescriptionFromIdentifier(tool));
  }
  rememberOptionDoc(w);
  return st;
}

void
RefreshToolbarOptionsWindow(Wenjian *w)
{
  refreshWith(w, FillToolbarOptionsWindow);
}

void
DoToolbarOptions(void)
{
  openOptionsWindow(TOOLBAR_OPTIONS_TITLE, UU_TBAR, FillToolbarOptionsWindow, 0);
}

void
DoToolbarOptCommand(Wenjian *w, const char *arg)
{
  long tool;
  MVBool known = 0;
  /* the argument is a tool's identifier: it must name one of the tools */
  if (!parseId(arg, 0, 0x7FFF, &tool)) return;
  for (int i = 0, n = NumTools(); i < n; i++)
    if (ToolIdentifierFromIndex(i) == tool) known = 1;
  if (!known) return;
  IsToolHidden((int)tool, MV_TOGGLE);
  RefreshToolbarOptionsWindow(w);
  ShowAllToolbars();
}

void
ShowDefaultTools(Wenjian *w)
{
  CfgRestoreDefaults("toolbarCustom");
  RefreshToolbarOptionsWindow(w);
  ShowAllToolbars();
}
