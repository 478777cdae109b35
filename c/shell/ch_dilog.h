/*
** ch_dilog.h: the system's own dialogs: questions, acknowledgements,
** messages, the progress dialogs of long jobs, the pinyin popup and the
** one-line edit dialogs. At most one exists at a time (theOnlyMirvakDialog);
** opening one closes the one before.
*/
#ifndef CH_DILOG_H
#define CH_DILOG_H

#include "mirvak.h"
#include "plat.h"
#include "base/ch_hook.h" /* RoverDialog, MVChoice */

typedef int32_t MVDialogStatus;
#define DIALOG_STATUS_NONE 0
#define DIALOG_STATUS_CHOICE 1   /* waiting for a button answer */
#define DIALOG_STATUS_EDIT 2     /* one-line edit dialog */
#define DIALOG_STATUS_PROGRESS 3

typedef int32_t MVDialogType;
#define DIALOG_TYPE_NONE 0
#define DIALOG_TYPE_PLAIN 1
#define DIALOG_TYPE_FIND 2
#define DIALOG_TYPE_REPLACE 3
#define DIALOG_TYPE_SEARCH_FILES 4
#define DIALOG_TYPE_SEARCH_DICTS 5
#define DIALOG_TYPE_SEARCH_TEXT 6
#define DIALOG_TYPE_MESSAGE 8
#define DIALOG_TYPE_PROGRESS 9
#define DIALOG_TYPE_COLORS 10
#define DIALOG_TYPE_POPUP 11
#define DIALOG_TYPE_PINYIN 12
#define DIALOG_TYPE_LOOKUP 13
#define DIALOG_TYPE_SEARCH_PREP 16

typedef struct DialogButton {
  MVXY x;          /* relative to the button row's origin */
  MVXY width;
  const char *str; /* label, with its own blanks */
  MVKey key;       /* the answer it gives; 0: inert */
  MVBool pressed;
} DialogButton;

typedef struct DialogButtonSet {
  u16 count; /* 1 to 4 */
  DialogButton db[4];
} DialogButtonSet;

extern DialogButtonSet okCancel, okStop, okConvertCancel, okConvertCancelHelp, okCancelHelp, yesNoCancel,
    saveDiscardCancel, importTestCancel, acknowledge, searchSuspend, progressStop, closeButton, utf8GbCodesCancel;

/* What the pinyin popup shows next to the mouse. */
typedef struct DialogPinyinInfo {
  Disco *disco;          /* the drawing context the position is in */
  MVXY x, y;             /* the mouse position, pixels */
  const char *pinyin;    /* the tone-marked syllable */
  ZiNum zin;             /* the character read, 0 for typed pinyin */
  size_t readingNumber;  /* 1-based, 0 for pinyin */
  size_t nReadings;
  MVBool toneUnmarked;   /* the tone is not 1..4 */
  MVBool toneChanged;
} DialogPinyinInfo;

typedef struct MirvakDialog MirvakDialog;
typedef struct SEInfo SEInfo; /* the single own dialog; see ch_dilog_int.h */

/* ---- The record and questions about it ---------------------------------- */
MirvakDialog *NewMirvakDialog(void); /* closes an open one first; null without a drawing context */
void DialogSetup(MirvakDialog *dog, Vindo *v, MVXYi width, MVXYi height, MVDialogType type);
MVXYi BoxY(Vindo *v, MVXYi height);
void AllocateMessages(MirvakDialog *dog, const char *msg, const char *msg2);
void DialogUpdateMessages(const char *msg, const char *msg2);
void DialogRestore(void);
void DialogRestoreEx(MVBool fromRover);
/* Closes the open own dialog as Esc does: a look-up box's callback is told
** it was cancelled, any other dialog is restored. For what comes from outside
** while one is up (a drop, a second start's hand-over, a close). */
void DialogCancel(void);
MVDialogStatus DialogStatus(void);
MVBool DialogExists(void);
MVBool DialogHasEditControl(void);
/* (x, y) of the dialog's client area lies in the active edit box. */
MVBool DialogInEditBox(MVXY x, MVXY y);
/* For instant look-up: the edit box's text (at most bufSize - 1 bytes) and
** the offset under the point (x, y) of the dialog's client area, or its
** selection; MV_NOT_OK when the dialog has no edit box there. */
MVStatus DialogGetTextForInstantLookup(MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
MVStatus DialogGetSelectionForInstantLookup(char *buf, size_t bufSize, size_t *offset);
Disco *DialogDisco(void);
PlatWindow *MirvakDialogWindow(void); /* null while no dialog window exists */
void BringDialogWindowToFront(void);
void DialogInvalidateWindow(void);
void DialogInvalidateEditBox(void); /* after a change in the active edit box */
/* The dialog's own checkbox: its label (null without one) with its state
** into *value (may be null); and setting that state. */
const char *DialogGetCheckboxStringAndValue(MVBool *value);
void DialogSetCheckboxValue(MVBool value);
MVKey DialogAnswerKey(void);
void DialogSetStatusAndAnswer(MVDialogStatus status, MVKey answer);
/* The geometry of the open dialog (tests and the drawing code). */
void DialogGetGeometry(MVXYi *left, MVXYi *top, MVXYi *width, MVXYi *height);
MVDialogType DialogType(void);

/* ---- Questions, acknowledgements and messages --------------------------- */
MVKey DialogChoice(MirvakDialog *dog, Vindo *v);
void DialogAckV2(Vindo *v, const char *msg, const char *msg2);
void DialogAckV(Vindo *v, const char *msg);
void DialogAck(const char *msg);
void DialogAck2(const char *msg, const char *msg2);
void DialogAckVPrintF(Vindo *v, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* With the checkbox "Stop showing this type of message during this
** session"; its final state goes to *stopFlag (0 when no dialog could be
** shown). */
void DialogAckAndStopReporting(const char *msg, const char *msg2, MVBool *stopFlag);
MVStatus DialogOKCancelVLongPrompt(Vindo *v, const char *question, const char *q2);
MVStatus DialogOKCancelV(Vindo *v, const char *question);
MVStatus DialogOKCancel(const char *question);

/* The desktop's colour chooser, owned by the context's window (the main
** window's for a null context), with *color preselected and the custom
** colours offered: MV_OK and *color replaced when the user accepts (a colour
** the user mixed joins the custom colours), else MV_NOT_OK and *color
** unchanged. */
MVStatus MirvakChooseColor(MirvakRGB *color, Disco *D);
MVStatus DialogOKStopVLongPrompt(Vindo *v, const char *question, const char *q2);
MVKey DialogSaveV(Vindo *v, const char *question);               /* 's', '!' or 27 */
MVKey DialogYesNoCancelLongPromptV(Vindo *v, const char *question, const char *q2); /* 'y', 'n' or 27 */
MVKey DialogYesNoCancelV(Vindo *v, const char *question);
MVKey DialogYesNoCancel(const char *question);
MVKey DialogImportTestCancelLongPromptV(Vindo *v, const char *question, const char *q2);
/* How to save text the chosen format cannot carry: Enter (13) for UTF-8,
** 'g' for GB18030, 'c' to save with "[U+XXXX]" codes, or 27 to cancel. */
MVKey DialogUnsavableLongPromptV(Vindo *v, const char *question, const char *q2);
/* A message without buttons, shown at once; the caller closes it. */
void DialogMsgV(Vindo *v, const char *msg);
void DialogMsg(const char *msg);
void DialogSavingV(Vindo *v, const char *name);
void DialogPinyin(DialogPinyinInfo *dpi);
/* The colour-scheme dialog (modeless): six colour buttons that run the
** desktop's colour chooser for the body, highlight and titlebar pairs, and
** the "3D Shading" checkbox. Returns at once; Close, Enter or Esc ends it. */
void ChooseColorScheme(void);
/* Every main window (the current one first) and the stroking box repainted
** with the colours as they are now. */
void ShowAllQiangsWithNewColors(void);
/* The popup choice: names[0..count-1], *value preselected, in the desktop's
** small form dialog; the callback gets the chosen index, the checkbox and
** the accepting event (Return, with the modifier keys held as the user
** accepted) only when the user accepts, at most once. */
typedef void (*PopupCallback)(u16 index, MVBool checkbox, MirvakEvent *e);
void DialogChooseFromPopupV(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                            PopupCallback callback);
void DialogChooseFromPopup(const char *prompt, int count, const char *const *names, u16 *value, PopupCallback callback);
/* The same popup for a choice described by a record (HookChoose), with its
** checkbox when it has a prompt for one. */
void DialogChooseOneOf(const MVChoice *choice);
void DialogSimulateKey(MVKey key);
void DialogSimulateEscKey(void); /* cancels an open dialog as Esc does */

/* ---- Progress dialogs (long jobs) ---------------------------------------- */
void DialogProgressOpenV(Vindo *v, const char *msg);
void DialogProgressUpdate(int32_t percentage);
void DialogProgressClose(void);
void DialogSearchOpen(Vindo *v, const char *msg);      /* searching files */
void DialogSearchDictsOpen(Vindo *v, const char *msg); /* searching the dictionaries */
void DialogSearchUpdate(ul count, const char *fname);
void DialogSearchClose(void);
void DialogSearchPrepOpen(Vindo *v, const char *msg);
void DialogSearchPrepUpdate(ul count);
void DialogSearchPrepClose(void);
MVBool DialogIsStillHiding(void);
int32_t DialogRememberedPercentage(void); /* the percentage the bar last drew */
/* The texts progress dialogs opened with since the last call, each followed
** by a newline, into buf (cut to size); the list is then emptied. */
void DialogProgressTextsTake(char *buf, size_t size);

/* ---- One-line edit dialogs (ch_rover.cpp) ---------------------------------- */
/* The request (RoverDialog) is in base/ch_hook.h. */
void RoverInitialize(RoverDialog *rover);
/* Opens the dialog and returns at once; the request is copied, and its
** callback runs later, once, also when the dialog cannot be opened (then
** with MV_NOT_OK). */
void RoverEdit(const RoverDialog *rover);
SEInfo *DialogActiveEditor(void); /* the editor keys go to, or null */

/* ---- Events -------------------------------------------------------------- */
void HandleDialogEvent(MirvakEvent *e);

/* ---- The OS window and the loops (ch_dilog_os.cpp) ------------------------ */
PlatWindow *CreateDialogOSWindow(MVXYi x, MVXYi y, MVXYi width, MVXYi height, MVBool movable);
PlatWindow *CreateDialogOSWindowWithMenu(MVXYi x, MVXYi y, MVXYi width, MVXYi height);
void DialogKillTimer(PlatWindow *osWin);
intptr_t DialogWndProc(PlatWindow *osWin, PlatMsg *msg);
void DialogDoEventLoopForDialogGetChoice(PlatWindow *osWin);
void DialogGetOneEventForStopOrSuspend(void);
/* A main window's close request that came during a modal loop: kept and
** posted again once the outermost loop has ended. 1 when it was kept. */
MVBool DialogDeferCloseRequest(PlatWindow *win);

/* ---- The Colorize colour --------------------------------------------------- */

/* The Colorize colour: the chooser over the current main window, starting
** from the current colour; the answer goes to ColColDialogCallback. */
void ChooseColorizationColor(void);
/* Takes an answer (status, text) for the Colorize colour: a cancel or an
** empty text changes nothing; more than 10 bytes is refused with a message;
** anything else is stored and acknowledged. */
void ColColDialogCallback(MVStatus status, const char *text, void *data);

#endif /* CH_DILOG_H */
