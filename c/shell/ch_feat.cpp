/*
** ch_feat.cpp: the shell's table of calls to the features (see ch_feat.h).
**
** The table starts empty (constant-initialised, so a static initialiser of
** another file may fill it in any order); the application fills it before
** main runs, and start-up stops, naming the member, when one is left null.
*/
#include "shell/ch_feat.h"

#include "base/ch_hook.h"

static MVShellFeatureHooks inUse; /* all null until the application plugs them in */

void
ShellSetFeatureHooks(const MVShellFeatureHooks *hooks)
{
  inUse = hooks != nullptr ? *hooks : MVShellFeatureHooks{};
}

const char *
ShellFeaturesFirstUnplugged(void)
{
  static const MVShellFeatureHooks none = {};
  HOOK_NEEDS("ShellSetFeatureHooks", inUse, none, invalidateInstantLookup, drawInstantLookup,
             setInstantLookupString, instantLookupGloss, redoDictionaryWindows,
             refreshZidianCustomization, dragForZidianCustomization, listRecentVocabulary, lookupVocab,
             dictionaryWaitUpdate,
             newWindowForUnparsedCommand, newWindowForParsedCommand, openHelpWindow, openGlossWindow, describeWowBand,
             processButton, isWord, isDictionaryFile, getExpandedTitle, toplessMoveToString,
             toplessEconomize, pronounce, stopPronouncing, continuePronouncing,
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
