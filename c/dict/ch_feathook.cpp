/*
** ch_feathook.cpp: the tables and hooks of the features above the
** dictionaries (ch_feathook.h).
*/
#include "dict/ch_feathook.h"
#include "base/ch_hook.h"
#include "dict/ch_band.h"

static const MVFeatureHooks noFeatureHooks = {};
static const MVFeatureHooks *featureHooks = &noFeatureHooks;

void UUSetFeatureHooks(const MVFeatureHooks *hooks) { featureHooks = hooks ? hooks : &noFeatureHooks; }

const char *
UUFeaturesFirstUnplugged(void)
{
  HOOK_NEEDS("UUSetFeatureHooks", *featureHooks, noFeatureHooks, registerUsages, classicCardsOpen, appendFullForms,
             standardForm, barActive, barTextAt, barSelection);
  return nullptr;
}
const MVFeatureHooks *UUFeatureHooks(void) { return featureHooks; }

void
DictAppendFullForms(Wenjian *w, BandToken *b, const char *ciBuf)
{
  featureHooks->appendFullForms(w, b, ciBuf);
}

ZiNum DictStandardForm(ZiNum zin) { return featureHooks->standardForm(zin); }
MVBool DictConversionBarActive(void) { return featureHooks->barActive(); }

MVStatus
DictConversionBarTextAt(PlatWindow *win, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset)
{
  return featureHooks->barTextAt(win, x, y, buf, bufSize, offset);
}

MVStatus
DictConversionBarSelection(char *buf, size_t bufSize, size_t *offset)
{
  return featureHooks->barSelection(buf, bufSize, offset);
}
