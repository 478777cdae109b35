/*
** ch_feat.cpp: the shell's table of calls to the features (see ch_feat.h).
**
** The table in use starts as the safe defaults, so a program or a test that
** links the shell without the features still runs; the application replaces
** it at load time. The defaults are constant, so the table is ready before
** any static initialiser asks for it.
*/
#include "shell/ch_feat.h"

#include "base/ch_hook.h"

namespace {

void nothing(void) {}
void nothingDisco(Disco *) {}
void nothingText(const char *) {}
void nothingWenjian(Wenjian *) {}
void nothingEvent(MirvakEvent *) {}
const char *noGloss(void) { return ""; }
MVBool alwaysInhibited(MVBoolOp) { return 1; }
MVBool noneOpen(void) { return 0; }
MVBool notWenjian(Wenjian *) { return 0; }
MVStatus noDrag(MirvakEvent *, Qiang *, Vindo *, MVXY, MVXY) { return MV_NOT_OK; }
Wenjian *noLookup(MirvakEvent *, Disco *, MVRow, const char *, int) { return nullptr; }
Wenjian *noUnparsed(Disco *, MVRow, UUsageNum, const char *, MirvakEvent *) { return nullptr; }
Wenjian *noParsed(Disco *, MVRow, MirvakCommand *) { return nullptr; }
Wenjian *noHelp(MirvakCommand *) { return nullptr; }
Wenjian *noGlossWindow(Disco *, MVRow, const char *) { return nullptr; }
void noBand(Disco *, MVRow, const char *) {}
MVStatus noButton(MirvakEvent *, Wenjian *, const char *, MVRow, MVBool) { return MV_NOT_OK; }
MVBool noWord(const ZiNum *, size_t) { return 0; }
MVBool noExpandedTitle(Wenjian *, char *, size_t) { return 0; }
MVBool noList(UUsageNum) { return 0; }
MVStatus noMove(Wenjian *, const char *) { return MV_NOT_OK; }
double atTop(Wenjian *) { return 0; }
void noPronounce(MirvakEvent *, const char *) {}
void noDisambiguate(Wenjian *, const char *) {}
PlatWindow *noWindow(void) { return nullptr; }
void noCommand(MirvakEvent *, MVMenuCommand) {}

constexpr MVShellFeatureHooks defaults = {
  nothing, nothingDisco, nothingText, noGloss, alwaysInhibited,
  nothing, nothing, noDrag, nothing, noLookup, noUnparsed, noParsed, noHelp, noGlossWindow, noBand, noButton,
  noWord, notWenjian, noExpandedTitle,
  notWenjian, noList, noMove, atTop, nothing,
  noPronounce, nothing, nothing,
  noDisambiguate, nothing, noneOpen, nothing,
  noWindow, noneOpen, nothing, nothingEvent, nothing,
  noCommand, nothing, nothing, nothing, nothingWenjian,
};

MVShellFeatureHooks inUse = defaults;

} // namespace

void
ShellSetFeatureHooks(const MVShellFeatureHooks *hooks)
{
  MVShellFeatureHooks t = hooks != nullptr ? *hooks : defaults;
  const MVShellFeatureHooks &d = defaults;
  HookOrDefault(t.invalidateInstantLookup, d.invalidateInstantLookup);
  HookOrDefault(t.drawInstantLookup, d.drawInstantLookup);
  HookOrDefault(t.setInstantLookupString, d.setInstantLookupString);
  HookOrDefault(t.instantLookupGloss, d.instantLookupGloss);
  HookOrDefault(t.instantLookupIsInhibited, d.instantLookupIsInhibited);
  HookOrDefault(t.redoDictionaryWindows, d.redoDictionaryWindows);
  HookOrDefault(t.refreshZidianCustomization, d.refreshZidianCustomization);
  HookOrDefault(t.dragForZidianCustomization, d.dragForZidianCustomization);
  HookOrDefault(t.listRecentVocabulary, d.listRecentVocabulary);
  HookOrDefault(t.lookupVocab, d.lookupVocab);
  HookOrDefault(t.newWindowForUnparsedCommand, d.newWindowForUnparsedCommand);
  HookOrDefault(t.newWindowForParsedCommand, d.newWindowForParsedCommand);
  HookOrDefault(t.openHelpWindow, d.openHelpWindow);
  HookOrDefault(t.openGlossWindow, d.openGlossWindow);
  HookOrDefault(t.describeWowBand, d.describeWowBand);
  HookOrDefault(t.processButton, d.processButton);
  HookOrDefault(t.isWord, d.isWord);
  HookOrDefault(t.isDictionaryFile, d.isDictionaryFile);
  HookOrDefault(t.getExpandedTitle, d.getExpandedTitle);
  HookOrDefault(t.isTopless, d.isTopless);
  HookOrDefault(t.usageIsList, d.usageIsList);
  HookOrDefault(t.toplessMoveToString, d.toplessMoveToString);
  HookOrDefault(t.toplessScrollbarPosition, d.toplessScrollbarPosition);
  HookOrDefault(t.toplessEconomize, d.toplessEconomize);
  HookOrDefault(t.pronounce, d.pronounce);
  HookOrDefault(t.stopPronouncing, d.stopPronouncing);
  HookOrDefault(t.continuePronouncing, d.continuePronouncing);
  HookOrDefault(t.disambiguate, d.disambiguate);
  HookOrDefault(t.conversionWrapUp, d.conversionWrapUp);
  HookOrDefault(t.conversionBarIsOpen, d.conversionBarIsOpen);
  HookOrDefault(t.numberLinesFromZero, d.numberLinesFromZero);
  HookOrDefault(t.strokingBoxWindow, d.strokingBoxWindow);
  HookOrDefault(t.strokingBoxIsActive, d.strokingBoxIsActive);
  HookOrDefault(t.strokingBoxUnblink, d.strokingBoxUnblink);
  HookOrDefault(t.recogBegin, d.recogBegin);
  HookOrDefault(t.recogCheckAutoOK, d.recogCheckAutoOK);
  HookOrDefault(t.menuCommand, d.menuCommand);
  HookOrDefault(t.lookupWordDialog, d.lookupWordDialog);
  HookOrDefault(t.chooseSpecialConvertKey, d.chooseSpecialConvertKey);
  HookOrDefault(t.combineWindows, d.combineWindows);
  HookOrDefault(t.describeWindow, d.describeWindow);
  inUse = t;
}

const char *
ShellFeaturesFirstUnplugged(void)
{
  HOOK_NEEDS("ShellSetFeatureHooks", inUse, defaults, invalidateInstantLookup, drawInstantLookup,
             setInstantLookupString, instantLookupGloss, instantLookupIsInhibited, redoDictionaryWindows,
             refreshZidianCustomization, dragForZidianCustomization, listRecentVocabulary, lookupVocab,
             newWindowForUnparsedCommand, newWindowForParsedCommand, openHelpWindow, openGlossWindow, describeWowBand,
             processButton, isWord, isDictionaryFile, getExpandedTitle, isTopless, usageIsList, toplessMoveToString,
             toplessScrollbarPosition, toplessEconomize, pronounce, stopPronouncing, continuePronouncing,
             disambiguate, conversionWrapUp, conversionBarIsOpen, numberLinesFromZero, strokingBoxWindow,
             strokingBoxIsActive, strokingBoxUnblink, recogBegin, recogCheckAutoOK, menuCommand, lookupWordDialog,
             chooseSpecialConvertKey, combineWindows, describeWindow);
  return nullptr;
}

const MVShellFeatureHooks *
ShellFeatures(void)
{
  return &inUse;
}
