/*
** ch_above.cpp: the hook tables of the calls the text area makes upward
** (ch_above.h). The application copies its tables in before main runs, and
** start-up stops, naming the hook, when one member is left null
** (TextFirstUnplugged), so each call goes straight through its hook.
*/
#include "text/ch_above.h"

#include "base/ch_hook.h"

static MVTextViewHooks viewHooks;
void TextSetViewHooks(const MVTextViewHooks *hooks) { viewHooks = hooks ? *hooks : MVTextViewHooks{}; }

MVXYi
ShellShowGetTitleX(Wenjian *w, char *buf, size_t size)
{
  return viewHooks.showGetTitleX(w, buf, size);
}
MVStatus
ShellMaximizeSubWindow(Vindo *v)
{
  return viewHooks.maximizeSubWindow(v);
}
MVStatus
ShellMoveTitlebarDown(Vindo *v)
{
  return viewHooks.moveTitlebarDown(v);
}
void ShellVVSetCurrent(Vindo *v) { viewHooks.vvSetCurrent(v); }
void ShellShowNavigationTools(void) { viewHooks.showNavigationTools(); }
static MVTextJobHooks jobHooks;
void TextSetJobHooks(const MVTextJobHooks *hooks) { jobHooks = hooks ? *hooks : MVTextJobHooks{}; }

void
ShellGenericProgressWrapper(void *info, MVBool doProgress, const char *progMsg, Vindo *v,
                            void (*innerWorker)(ProgressEventInfo *pei),
                            int32_t (*calcPercentage)(ProgressEventInfo *pei),
                            void (*doCancel)(ProgressEventInfo *pei), void (*runAfterGui)(ProgressEventInfo *pei),
                            void (*updateDialog)(ProgressEventInfo *pei))
{
  jobHooks.genericProgressWrapper(info, doProgress, progMsg, v, innerWorker, calcPercentage, doCancel, runAfterGui,
                                    updateDialog);
}
static MVTextInputHooks inputHooks;
void TextSetInputHooks(const MVTextInputHooks *hooks) { inputHooks = hooks ? *hooks : MVTextInputHooks{}; }

void
ShellMakeSureMirvakHasAWindow(void)
{
  inputHooks.makeSureMirvakHasAWindow();
}
void ShellLookupSelection(MirvakEvent *e) { inputHooks.lookupSelection(e); }
static MVTextFeatureHooks featureHooks;
void TextSetFeatureHooks(const MVTextFeatureHooks *hooks) { featureHooks = hooks ? *hooks : MVTextFeatureHooks{}; }

void
FeatureDescribeMirvakDataFile(Wenjian *w, const char *path, FILE *f)
{
  featureHooks.describeMirvakDataFile(w, path, f);
}

static MVConversionService conversion;
void TextSetConversionService(const MVConversionService *service) { conversion = service ? *service : MVConversionService{}; }
bool
TextSetConversionServiceAtLoad(const MVConversionService *service)
{
  TextSetConversionService(service);
  return true;
}
const MVConversionService *TextConversion(void) { return &conversion; }

/* The first of the text area's needed hooks that is unplugged, or null. */
const char *
TextFirstUnplugged(void)
{
  static const MVTextViewHooks noView = {};
  static const MVTextJobHooks noJob = {};
  static const MVTextInputHooks noInput = {};
  static const MVTextFeatureHooks noFeature = {};
  static const MVConversionService noConversion = {};
  HOOK_NEEDS("TextSetViewHooks", viewHooks, noView, showGetTitleX, maximizeSubWindow, moveTitlebarDown, vvSetCurrent,
             showNavigationTools);
  HOOK_NEEDS("TextSetJobHooks", jobHooks, noJob, genericProgressWrapper);
  HOOK_NEEDS("TextSetInputHooks", inputHooks, noInput, makeSureMirvakHasAWindow, lookupSelection);
  HOOK_NEEDS("TextSetFeatureHooks", featureHooks, noFeature, describeMirvakDataFile);
  HOOK_NEEDS("TextSetConversionService", conversion, noConversion, cvtBarIsOpen, setIfConvertFileModified,
             convertPinyinToHanzi, convertHanziToOtherHomophone, cvtDoneWithCallback, quickPinyinGlossToTempWenjian,
             makeSearchStringAndTable);
  return nullptr;
}
