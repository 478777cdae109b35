/*
** ch_above.cpp: the hook tables of the calls the text area makes upward
** (ch_above.h). The application copies its tables in at start-up; each call
** goes through its hook when one is plugged in, else gives the safe answer
** the header states.
*/
#include "text/ch_above.h"

#include "base/ch_hook.h"
#include "base/ch_zinum.h"

#include <cstring>

/* The search string as it is, unfolded, when no feature folds its forms:
** the search is then exact. */
static MVBool
PlainSearchString(const char *search, ZiNum *zins, ZiMapTable *table)
{
  memset(table, 0, sizeof *table);
  size_t n = 0;
  const char *p = search;
  while (p && *p) zins[n++] = ZiNumberAdvance(&p);
  zins[n] = 0;
  return 0;
}

/* A one-line edit request with every field empty. */
static void ZeroRover(RoverDialog *rover) { memset(rover, 0, sizeof *rover); }

/* With no dialog to open, the callback hears a refusal at once, as when a
** dialog cannot be opened (with the empty answer). */
static void
RefuseRover(RoverDialog *rover)
{
  if (rover->callback) rover->callback(MV_NOT_OK, rover->buf, rover->callbackData);
}

static MVTextViewHooks viewHooks;
void TextSetViewHooks(const MVTextViewHooks *hooks) { viewHooks = hooks ? *hooks : MVTextViewHooks{}; }

void ShellInvalidateVindo(Wenjian *w) { if (viewHooks.invalidateVindo) viewHooks.invalidateVindo(w); }
void ShellUpdateInsertionPoint(void) { if (viewHooks.updateInsertionPoint) viewHooks.updateInsertionPoint(); }
void ShellUpdateQiangOSWinTitle(Qiang *q) { if (viewHooks.updateQiangOSWinTitle) viewHooks.updateQiangOSWinTitle(q); }
MVXYi
ShellDiscoTextLeftXMaybeHang(Disco *d, Wenjian *w, WjPos pos)
{
  return viewHooks.discoTextLeftXMaybeHang ? viewHooks.discoTextLeftXMaybeHang(d, w, pos) : 0;
}
MVXYi
ShellShowGetTitleX(Wenjian *w, char *buf, size_t size)
{
  return viewHooks.showGetTitleX ? viewHooks.showGetTitleX(w, buf, size) : 0;
}
void
ShellOSWinInvalidateRect(PlatWindow *win, const MVRect *r)
{
  if (viewHooks.oswinInvalidateRect)
    viewHooks.oswinInvalidateRect(win, r);
}
int
ShellDoAllWenjian(MVBool (*fn)(Wenjian *w, void *arg), void *arg, MVBool stopValue)
{
  return viewHooks.doAllWenjian ? viewHooks.doAllWenjian(fn, arg, stopValue) : 1;
}
MVStatus
ShellMaximizeSubWindow(Vindo *v)
{
  return viewHooks.maximizeSubWindow ? viewHooks.maximizeSubWindow(v) : MV_NOT_OK;
}
MVStatus
ShellMoveTitlebarDown(Vindo *v)
{
  return viewHooks.moveTitlebarDown ? viewHooks.moveTitlebarDown(v) : MV_NOT_OK;
}
MVXY ShellRowY(Disco *d, MVRow row) { return viewHooks.rowY ? viewHooks.rowY(d, row) : 0; }
MVRow ShellYRow(Disco *d, MVXY y) { return viewHooks.yRow ? viewHooks.yRow(d, y) : 0; }
int
ShellSizeIndexFromRowHeight(MVXYi height)
{
  return viewHooks.sizeIndexFromRowHeight ? viewHooks.sizeIndexFromRowHeight(height) : 0;
}
MVRow ShellVVBottomRow(Vindo *v) { return viewHooks.vvBottomRow ? viewHooks.vvBottomRow(v) : 0; }
MVRow ShellVVCountRows(Vindo *v) { return viewHooks.vvCountRows ? viewHooks.vvCountRows(v) : 0; }
Vindo *ShellVVCurrent(void) { return viewHooks.vvCurrent ? viewHooks.vvCurrent() : nullptr; }
Disco *ShellVVDisco(Vindo *v) { return viewHooks.vvDisco ? viewHooks.vvDisco(v) : nullptr; }
MVBool ShellVVExists(Vindo *v) { return viewHooks.vvExists ? viewHooks.vvExists(v) : 0; }
Vindo *ShellVVFirstGlobal(void) { return viewHooks.vvFirstGlobal ? viewHooks.vvFirstGlobal() : nullptr; }
MVRow
ShellVVGetRows(Vindo *v, MVRow *top, MVRow *bottom)
{
  return viewHooks.vvGetRows ? viewHooks.vvGetRows(v, top, bottom) : 0;
}
void
ShellVVGoToRememberedPos(Vindo *v, int key)
{
  if (viewHooks.vvGoToRememberedPos)
    viewHooks.vvGoToRememberedPos(v, key);
}
Vindo *ShellVVNextGlobal(Vindo *v) { return viewHooks.vvNextGlobal ? viewHooks.vvNextGlobal(v) : nullptr; }
Qiang *ShellVVQiang(Vindo *v) { return viewHooks.vvQiang ? viewHooks.vvQiang(v) : nullptr; }
void ShellVVRememberBackPos(Vindo *v) { if (viewHooks.vvRememberBackPos) viewHooks.vvRememberBackPos(v); }
Vindo *ShellVVRowOwner(Disco *d, MVRow row) { return viewHooks.vvRowOwner ? viewHooks.vvRowOwner(d, row) : nullptr; }
void ShellVVSetCurrent(Vindo *v) { if (viewHooks.vvSetCurrent) viewHooks.vvSetCurrent(v); }
void
ShellVVSetCurrentAndRestoreIfMinimized(Vindo *v)
{
  if (viewHooks.vvSetCurrentAndRestoreIfMinimized)
    viewHooks.vvSetCurrentAndRestoreIfMinimized(v);
}
MVRow ShellVVTitlebarRow(Vindo *v) { return viewHooks.vvTitlebarRow ? viewHooks.vvTitlebarRow(v) : 0; }
MVRow ShellVVTopRow(Vindo *v) { return viewHooks.vvTopRow ? viewHooks.vvTopRow(v) : 0; }
Wenjian *ShellVVWenjian(Vindo *v) { return viewHooks.vvWenjian ? viewHooks.vvWenjian(v) : nullptr; }
static MVTextDialogHooks dialogHooks;
void TextSetDialogHooks(const MVTextDialogHooks *hooks) { dialogHooks = hooks ? *hooks : MVTextDialogHooks{}; }

MVBool ShellDialogExists(void) { return dialogHooks.dialogExists ? dialogHooks.dialogExists() : 0; }
void ShellDialogAck(const char *msg) { if (dialogHooks.dialogAck) dialogHooks.dialogAck(msg); }
void
ShellDialogAck2(const char *msg, const char *msg2)
{
  if (dialogHooks.dialogAck2)
    dialogHooks.dialogAck2(msg, msg2);
}
MVStatus
ShellDialogOKCancel(const char *question)
{
  return dialogHooks.dialogOKCancel ? dialogHooks.dialogOKCancel(question) : MV_NOT_OK;
}
MVStatus
ShellDialogOKCancelVLongPrompt(Vindo *v, const char *question, const char *q2)
{
  return dialogHooks.dialogOKCancelVLongPrompt ? dialogHooks.dialogOKCancelVLongPrompt(v, question, q2) : MV_NOT_OK;
}
MVStatus
ShellDialogOKStopVLongPrompt(Vindo *v, const char *question, const char *q2)
{
  return dialogHooks.dialogOKStopVLongPrompt ? dialogHooks.dialogOKStopVLongPrompt(v, question, q2) : MV_NOT_OK;
}
MVKey
ShellDialogYesNoCancelLongPromptV(Vindo *v, const char *question, const char *q2)
{
  return dialogHooks.dialogYesNoCancelLongPromptV ? dialogHooks.dialogYesNoCancelLongPromptV(v, question, q2) : 27;
}
void
ShellDialogChooseFromPopupV(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                            void (*callback)(u16 index, MVBool checkbox))
{
  if (dialogHooks.dialogChooseFromPopupV)
    dialogHooks.dialogChooseFromPopupV(v, prompt, count, names, value, callback);
}
void
ShellDialogChooseFromPopupWithCheckbox(const char *prompt, int count, const char *const *names, u16 *value,
                                       const char *checkboxPrompt, MVBool checkboxOn,
                                       void (*callback)(u16 index, MVBool checkbox))
{
  if (dialogHooks.dialogChooseFromPopupWithCheckbox)
    dialogHooks.dialogChooseFromPopupWithCheckbox(prompt, count, names, value, checkboxPrompt, checkboxOn, callback);
}
void ShellDialogRestore(void) { if (dialogHooks.dialogRestore) dialogHooks.dialogRestore(); }
void
ShellDialogSavingV(Vindo *v, const char *name)
{
  if (dialogHooks.dialogSavingV)
    dialogHooks.dialogSavingV(v, name);
}
void
ShellDialogInvalidateEditBox(void)
{
  if (dialogHooks.dialogInvalidateEditBox)
    dialogHooks.dialogInvalidateEditBox();
}
void ShellDialogInvalidateWindow(void) { if (dialogHooks.dialogInvalidateWindow) dialogHooks.dialogInvalidateWindow(); }
MVStatus
ShellGenericFileSaveChangesDialog(GenericFileSaveInfo *gfsi)
{
  return dialogHooks.genericFileSaveChangesDialog ? dialogHooks.genericFileSaveChangesDialog(gfsi) : MV_NOT_OK;
}
MVStatus
ShellMirvakFileSaveChangesDialog(char *fileName, MirvakFileFormat *ff)
{
  return dialogHooks.mirvakFileSaveChangesDialog ? dialogHooks.mirvakFileSaveChangesDialog(fileName, ff) : MV_NOT_OK;
}
MVBool
ShellMirdowsInFileDialog(MVBoolOp op)
{
  return dialogHooks.mirdowsInFileDialog ? dialogHooks.mirdowsInFileDialog(op) : 0;
}
void
ShellPullEditingDialog(MVBool editing)
{
  if (dialogHooks.pullEditingDialog)
    dialogHooks.pullEditingDialog(editing);
}
void ShellPullSetDialogText(Twxt *t) { if (dialogHooks.pullSetDialogText) dialogHooks.pullSetDialogText(t); }
void ShellDialogAckV(Vindo *v, const char *msg) { if (dialogHooks.dialogAckV) dialogHooks.dialogAckV(v, msg); }
void
ShellRoverInitialize(RoverDialog *rover)
{
  dialogHooks.roverInitialize ? dialogHooks.roverInitialize(rover) : ZeroRover(rover);
}
void ShellRoverEdit(RoverDialog *rover) { dialogHooks.roverEdit ? dialogHooks.roverEdit(rover) : RefuseRover(rover); }
static MVTextJobHooks jobHooks;
void TextSetJobHooks(const MVTextJobHooks *hooks) { jobHooks = hooks ? *hooks : MVTextJobHooks{}; }

void
ShellGenericProgressWrapper(void *info, MVBool doProgress, const char *progMsg, Vindo *v,
                            void (*innerWorker)(ProgressEventInfo *pei),
                            int32_t (*calcPercentage)(ProgressEventInfo *pei),
                            void (*doCancel)(ProgressEventInfo *pei), void (*runAfterGui)(ProgressEventInfo *pei),
                            void (*updateDialog)(ProgressEventInfo *pei))
{
  if (jobHooks.genericProgressWrapper)
    jobHooks.genericProgressWrapper(info, doProgress, progMsg, v, innerWorker, calcPercentage, doCancel, runAfterGui,
                                    updateDialog);
}
MVBool
ShellGenericProgressShouldStop(ProgressEventInfo *pei)
{
  return jobHooks.genericProgressShouldStop ? jobHooks.genericProgressShouldStop(pei) : 0;
}
void *
ShellProgressJobInfo(ProgressEventInfo *pei)
{
  return jobHooks.progressJobInfo ? jobHooks.progressJobInfo(pei) : nullptr;
}
static MVTextInputHooks inputHooks;
void TextSetInputHooks(const MVTextInputHooks *hooks) { inputHooks = hooks ? *hooks : MVTextInputHooks{}; }

MVKey ShellWEGetKey(const MirvakEvent *e) { return inputHooks.weGetKey ? inputHooks.weGetKey(e) : 0; }
MVBool ShellWEGetShift(const MirvakEvent *e) { return inputHooks.weGetShift ? inputHooks.weGetShift(e) : 0; }
MVBool ShellWEGetCtrl(const MirvakEvent *e) { return inputHooks.weGetCtrl ? inputHooks.weGetCtrl(e) : 0; }
int32_t
ShellWEGetClickCount(const MirvakEvent *e)
{
  return inputHooks.weGetClickCount ? inputHooks.weGetClickCount(e) : 0;
}
void
ShellFillKeyQueueWithUTF8(const char *s, size_t len)
{
  if (inputHooks.fillKeyQueueWithUTF8)
    inputHooks.fillKeyQueueWithUTF8(s, len);
}
MVBool
ShellMirvakIsWaitingForMouseUp(void)
{
  return inputHooks.mirvakIsWaitingForMouseUp ? inputHooks.mirvakIsWaitingForMouseUp() : 0;
}
void
ShellMakeSureMirvakHasAWindow(void)
{
  if (inputHooks.makeSureMirvakHasAWindow)
    inputHooks.makeSureMirvakHasAWindow();
}
void ShellLookupSelection(MirvakEvent *e) { if (inputHooks.lookupSelection) inputHooks.lookupSelection(e); }
static MVTextFeatureHooks featureHooks;
void TextSetFeatureHooks(const MVTextFeatureHooks *hooks) { featureHooks = hooks ? *hooks : MVTextFeatureHooks{}; }

MVBool
FeatureInstantLookupIsInhibited(MVBoolOp op)
{
  return featureHooks.instantLookupIsInhibited ? featureHooks.instantLookupIsInhibited(op) : 0;
}
MVStatus
FeatureUUReconstruct(Wenjian *w)
{
  return featureHooks.uuReconstruct ? featureHooks.uuReconstruct(w) : MV_NOT_OK;
}
const char *FeatureUUFileName(Wenjian *w) { return featureHooks.uuFileName ? featureHooks.uuFileName(w) : nullptr; }
MVBool
FeatureFileNameHasMirvakDataExtension(const char *name)
{
  return featureHooks.fileNameHasMirvakDataExtension ? featureHooks.fileNameHasMirvakDataExtension(name) : 0;
}
void
FeatureDescribeMirvakDataFile(Wenjian *w, const char *path, FILE *f)
{
  if (featureHooks.describeMirvakDataFile)
    featureHooks.describeMirvakDataFile(w, path, f);
}
ZiNum FeatureNthKXRadical(int n) { return featureHooks.nthKXRadical ? featureHooks.nthKXRadical(n) : 0; }
MVStatus
FeatureAddTone(int tone, char *s, size_t *ofsp, size_t slen, size_t sSize)
{
  return featureHooks.addTone ? featureHooks.addTone(tone, s, ofsp, slen, sSize) : MV_NOT_OK;
}
char FeatureUniPyChar(ZiNum zin, int *toneP) { return featureHooks.uniPyChar ? featureHooks.uniPyChar(zin, toneP) : 0; }
MVBool
FeaturePinyinSyllableAt(const char *s, size_t len, size_t at, size_t *start, size_t *end)
{
  return featureHooks.pinyinSyllableAt ? featureHooks.pinyinSyllableAt(s, len, at, start, end) : 0;
}
ZiNum
FeatureConvertDigitToSuperscript(ZiNum zin)
{
  return featureHooks.convertDigitToSuperscript ? featureHooks.convertDigitToSuperscript(zin) : zin;
}
MVBool FeatureCvtBarIsOpen(void) { return featureHooks.cvtBarIsOpen ? featureHooks.cvtBarIsOpen() : 0; }
void
FeatureSetIfConvertFileModified(const char *path)
{
  if (featureHooks.setIfConvertFileModified)
    featureHooks.setIfConvertFileModified(path);
}
CvtResult
FeatureConvertPinyinToHanzi(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                            CvtCallback callback, void *data, MVBool oneSyllable)
{
  return featureHooks.convertPinyinToHanzi ? featureHooks.convertPinyinToHanzi(buf, len, caret, bufSize, updated,
    callback, data, oneSyllable) : CVT_CANCELLED;
}
CvtResult
FeatureConvertHanziToOtherHomophone(char *buf, size_t *len, size_t *caret, size_t bufSize, MVBool *updated,
                                    CvtCallback callback, void *data)
{
  return featureHooks.convertHanziToOtherHomophone ? featureHooks.convertHanziToOtherHomophone(buf, len, caret, bufSize,
    updated, callback, data) : CVT_CANCELLED;
}
void FeatureCvtDoneWithCallback(void) { if (featureHooks.cvtDoneWithCallback) featureHooks.cvtDoneWithCallback(); }
Wenjian *
FeatureQuickPinyinGlossToTempWenjian(void)
{
  return featureHooks.quickPinyinGlossToTempWenjian ? featureHooks.quickPinyinGlossToTempWenjian() : nullptr;
}
MVBool
FeatureMakeSearchStringAndTable(const char *search, ZiNum *zins, ZiMapTable *table)
{
  return featureHooks.makeSearchStringAndTable ? featureHooks.makeSearchStringAndTable(search, zins,
    table) : PlainSearchString(search, zins, table);
}
ZiNum FeatureMapZi(ZiMapTable *table, ZiNum zin) { return featureHooks.mapZi ? featureHooks.mapZi(table, zin) : zin; }
MVBool FeatureUUIsTopless(Wenjian *w) { return featureHooks.uuIsTopless ? featureHooks.uuIsTopless(w) : 0; }
MVStatus
FeatureUUToplessMoveThither(Wenjian *w, int destination, double position, const char *newArg, int dragging)
{
  return featureHooks.uuToplessMoveThither ? featureHooks.uuToplessMoveThither(w, destination, position, newArg,
    dragging) : MV_NOT_OK;
}
MVStatus
FeatureUUToplessUp(Wenjian *w, size_t *added)
{
  return featureHooks.uuToplessUp ? featureHooks.uuToplessUp(w, added) : MV_NOT_OK;
}
void FeatureUUToplessEconomize(void) { if (featureHooks.uuToplessEconomize) featureHooks.uuToplessEconomize(); }
void
FeatureUUToplessSearchEconomize(Wenjian *w)
{
  if (featureHooks.uuToplessSearchEconomize)
    featureHooks.uuToplessSearchEconomize(w);
}
void
FeatureUUToplessSearchMemorize(Wenjian *w, ToplessSearchRecord *r)
{
  if (featureHooks.uuToplessSearchMemorize)
    featureHooks.uuToplessSearchMemorize(w, r);
}
void
FeatureUUToplessSearchRestore(Wenjian *w, ToplessSearchRecord *r)
{
  if (featureHooks.uuToplessSearchRestore)
    featureHooks.uuToplessSearchRestore(w, r);
}
size_t
FeatureUUToplessSearchRecordSize(void)
{
  return featureHooks.uuToplessSearchRecordSize ? featureHooks.uuToplessSearchRecordSize() : 0;
}
double
FeatureToplessScrollbarPosition(Wenjian *w)
{
  return featureHooks.toplessScrollbarPosition ? featureHooks.toplessScrollbarPosition(w) : 0;
}
Wenjian *
FeatureUUNewWindowForParsedCommand(Disco *d, MVRow row, MirvakCommand *c)
{
  return featureHooks.uuNewWindowForParsedCommand ? featureHooks.uuNewWindowForParsedCommand(d, row, c) : nullptr;
}
Wenjian *
FeatureUUReplaceWindow(Vindo *v, MirvakCommand *c)
{
  return featureHooks.uuReplaceWindow ? featureHooks.uuReplaceWindow(v, c) : nullptr;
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
  HOOK_NEEDS("TextSetViewHooks", viewHooks, noView, invalidateVindo, updateInsertionPoint, updateQiangOSWinTitle,
             discoTextLeftXMaybeHang, showGetTitleX, oswinInvalidateRect, doAllWenjian, maximizeSubWindow,
             moveTitlebarDown, rowY, yRow, sizeIndexFromRowHeight, vvBottomRow, vvCountRows, vvCurrent, vvDisco,
             vvExists, vvFirstGlobal, vvGetRows, vvGoToRememberedPos, vvNextGlobal, vvQiang, vvRememberBackPos,
             vvRowOwner, vvSetCurrent, vvSetCurrentAndRestoreIfMinimized, vvTitlebarRow, vvTopRow, vvWenjian);
  HOOK_NEEDS("TextSetDialogHooks", dialogHooks, noDialog, dialogExists, dialogAck, dialogAck2, dialogOKCancel,
             dialogOKCancelVLongPrompt, dialogOKStopVLongPrompt, dialogYesNoCancelLongPromptV, dialogChooseFromPopupV,
             dialogChooseFromPopupWithCheckbox, dialogRestore, dialogSavingV, dialogInvalidateEditBox,
             dialogInvalidateWindow, genericFileSaveChangesDialog, mirvakFileSaveChangesDialog, mirdowsInFileDialog,
             pullEditingDialog, pullSetDialogText, dialogAckV, roverInitialize, roverEdit);
  HOOK_NEEDS("TextSetJobHooks", jobHooks, noJob, genericProgressWrapper, genericProgressShouldStop, progressJobInfo);
  HOOK_NEEDS("TextSetInputHooks", inputHooks, noInput, weGetKey, weGetShift, weGetCtrl, weGetClickCount,
             fillKeyQueueWithUTF8, mirvakIsWaitingForMouseUp, makeSureMirvakHasAWindow, lookupSelection);
  HOOK_NEEDS("TextSetFeatureHooks", featureHooks, noFeature, instantLookupIsInhibited, uuReconstruct, uuFileName,
             fileNameHasMirvakDataExtension, describeMirvakDataFile, nthKXRadical, addTone, uniPyChar,
             pinyinSyllableAt, convertDigitToSuperscript, cvtBarIsOpen, setIfConvertFileModified,
             convertPinyinToHanzi, convertHanziToOtherHomophone, cvtDoneWithCallback, quickPinyinGlossToTempWenjian,
             makeSearchStringAndTable, mapZi, uuIsTopless, uuToplessMoveThither, uuToplessUp, uuToplessEconomize,
             uuToplessSearchEconomize, uuToplessSearchMemorize, uuToplessSearchRestore, uuToplessSearchRecordSize,
             toplessScrollbarPosition, uuNewWindowForParsedCommand, uuReplaceWindow);
  return nullptr;
}
