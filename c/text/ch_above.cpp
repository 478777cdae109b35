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
static MVTextDialogHooks dialogHooks;
void TextSetDialogHooks(const MVTextDialogHooks *hooks) { dialogHooks = hooks ? *hooks : MVTextDialogHooks{}; }

MVBool ShellDialogExists(void) { return dialogHooks.dialogExists(); }
void
ShellDialogChooseFromPopupV(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                            void (*callback)(u16 index, MVBool checkbox))
{
  dialogHooks.dialogChooseFromPopupV(v, prompt, count, names, value, callback);
}
void
ShellDialogChooseFromPopupWithCheckbox(const char *prompt, int count, const char *const *names, u16 *value,
                                       const char *checkboxPrompt, MVBool checkboxOn,
                                       void (*callback)(u16 index, MVBool checkbox))
{
  dialogHooks.dialogChooseFromPopupWithCheckbox(prompt, count, names, value, checkboxPrompt, checkboxOn, callback);
}
void ShellDialogRestore(void) { dialogHooks.dialogRestore(); }
void
ShellDialogSavingV(Vindo *v, const char *name)
{
  dialogHooks.dialogSavingV(v, name);
}
void
ShellDialogInvalidateEditBox(void)
{
  dialogHooks.dialogInvalidateEditBox();
}
void ShellDialogInvalidateWindow(void) { dialogHooks.dialogInvalidateWindow(); }
MVStatus
ShellGenericFileSaveChangesDialog(GenericFileSaveInfo *gfsi)
{
  return dialogHooks.genericFileSaveChangesDialog(gfsi);
}
MVStatus
ShellMirvakFileSaveChangesDialog(char *fileName, MirvakFileFormat *ff)
{
  return dialogHooks.mirvakFileSaveChangesDialog(fileName, ff);
}
MVBool
ShellMirdowsInFileDialog(MVBoolOp op)
{
  return dialogHooks.mirdowsInFileDialog(op);
}
void
ShellPullEditingDialog(MVBool editing)
{
  dialogHooks.pullEditingDialog(editing);
}
void ShellPullSetDialogText(Twxt *t) { dialogHooks.pullSetDialogText(t); }
void ShellDialogAckV(Vindo *v, const char *msg) { dialogHooks.dialogAckV(v, msg); }
void
ShellRoverInitialize(RoverDialog *rover)
{
  dialogHooks.roverInitialize(rover);
}
void ShellRoverEdit(RoverDialog *rover) { dialogHooks.roverEdit(rover); }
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

MVBool
FeatureInstantLookupIsInhibited(MVBoolOp op)
{
  return featureHooks.instantLookupIsInhibited(op);
}
MVStatus
FeatureUUReconstruct(Wenjian *w)
{
  return featureHooks.uuReconstruct(w);
}
const char *FeatureUUFileName(Wenjian *w) { return featureHooks.uuFileName(w); }
MVBool
FeatureFileNameHasMirvakDataExtension(const char *name)
{
  return featureHooks.fileNameHasMirvakDataExtension(name);
}
void
FeatureDescribeMirvakDataFile(Wenjian *w, const char *path, FILE *f)
{
  featureHooks.describeMirvakDataFile(w, path, f);
}
ZiNum FeatureNthKXRadical(int n) { return featureHooks.nthKXRadical(n); }
MVStatus
FeatureAddTone(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize)
{
  return featureHooks.addTone(tone, s, ofsp, slen, sSize);
}
MVBool
FeaturePinyinSyllableAt(const char *s, size_t len, size_t at, size_t *start, size_t *end)
{
  return featureHooks.pinyinSyllableAt(s, len, at, start, end);
}
MVBool FeatureCvtBarIsOpen(void) { return featureHooks.cvtBarIsOpen(); }
void
FeatureSetIfConvertFileModified(const char *path)
{
  featureHooks.setIfConvertFileModified(path);
}
CvtResult
FeatureConvertPinyinToHanzi(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                            CvtCallback callback, void *data, MVBool oneSyllable)
{
  return featureHooks.convertPinyinToHanzi(buf, len, caret, bufSize, updated, callback, data, oneSyllable);
}
CvtResult
FeatureConvertHanziToOtherHomophone(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                    CvtCallback callback, void *data)
{
  return featureHooks.convertHanziToOtherHomophone(buf, len, caret, bufSize, updated, callback, data);
}
void FeatureCvtDoneWithCallback(void) { featureHooks.cvtDoneWithCallback(); }
Wenjian *
FeatureQuickPinyinGlossToTempWenjian(void)
{
  return featureHooks.quickPinyinGlossToTempWenjian();
}
MVBool
FeatureMakeSearchStringAndTable(const char *search, ZiNum *zins, ZiMapTable *table)
{
  return featureHooks.makeSearchStringAndTable(search, zins, table);
}
MVBool FeatureUUIsTopless(Wenjian *w) { return featureHooks.uuIsTopless(w); }
MVStatus
FeatureUUToplessMoveThither(Wenjian *w, int destination, double position, const char *newArg, int dragging)
{
  return featureHooks.uuToplessMoveThither(w, destination, position, newArg, dragging);
}
MVStatus
FeatureUUToplessUp(Wenjian *w, size_t *added)
{
  return featureHooks.uuToplessUp(w, added);
}
void FeatureUUToplessEconomize(void) { featureHooks.uuToplessEconomize(); }
void
FeatureUUToplessSearchEconomize(Wenjian *w)
{
  featureHooks.uuToplessSearchEconomize(w);
}
void
FeatureUUToplessSearchMemorize(Wenjian *w, ToplessSearchRecord *r)
{
  featureHooks.uuToplessSearchMemorize(w, r);
}
void
FeatureUUToplessSearchRestore(Wenjian *w, ToplessSearchRecord *r)
{
  featureHooks.uuToplessSearchRestore(w, r);
}
size_t
FeatureUUToplessSearchRecordSize(void)
{
  return featureHooks.uuToplessSearchRecordSize();
}
double
FeatureToplessScrollbarPosition(Wenjian *w)
{
  return featureHooks.toplessScrollbarPosition(w);
}
Wenjian *
FeatureUUNewWindowForParsedCommand(Disco *d, MVRow row, MirvakCommand *c)
{
  return featureHooks.uuNewWindowForParsedCommand(d, row, c);
}
Wenjian *
FeatureUUReplaceWindow(Vindo *v, MirvakCommand *c)
{
  return featureHooks.uuReplaceWindow(v, c);
}

/* The first of the text area's needed hooks that is unplugged, or null. */
const char *
TextFirstUnplugged(void)
{
  static const MVTextViewHooks noView = {};
  static const MVTextDialogHooks noDialog = {};
  static const MVTextJobHooks noJob = {};
  static const MVTextInputHooks noInput = {};
  static const MVTextFeatureHooks noFeature = {};
  HOOK_NEEDS("TextSetViewHooks", viewHooks, noView, showGetTitleX, maximizeSubWindow, moveTitlebarDown, vvSetCurrent);
  HOOK_NEEDS("TextSetDialogHooks", dialogHooks, noDialog, dialogExists, dialogChooseFromPopupV,
             dialogChooseFromPopupWithCheckbox, dialogRestore, dialogSavingV, dialogInvalidateEditBox,
             dialogInvalidateWindow, genericFileSaveChangesDialog, mirvakFileSaveChangesDialog, mirdowsInFileDialog,
             pullEditingDialog, pullSetDialogText, dialogAckV, roverInitialize, roverEdit);
  HOOK_NEEDS("TextSetJobHooks", jobHooks, noJob, genericProgressWrapper);
  HOOK_NEEDS("TextSetInputHooks", inputHooks, noInput, makeSureMirvakHasAWindow, lookupSelection);
  HOOK_NEEDS("TextSetFeatureHooks", featureHooks, noFeature, instantLookupIsInhibited, uuReconstruct, uuFileName,
             fileNameHasMirvakDataExtension, describeMirvakDataFile, nthKXRadical, addTone,
             pinyinSyllableAt, cvtBarIsOpen, setIfConvertFileModified,
             convertPinyinToHanzi, convertHanziToOtherHomophone, cvtDoneWithCallback, quickPinyinGlossToTempWenjian,
             makeSearchStringAndTable, uuIsTopless, uuToplessMoveThither, uuToplessUp, uuToplessEconomize,
             uuToplessSearchEconomize, uuToplessSearchMemorize, uuToplessSearchRestore, uuToplessSearchRecordSize,
             toplessScrollbarPosition, uuNewWindowForParsedCommand, uuReplaceWindow);
  return nullptr;
}
