/*
** ch_dilog_int.h: the own dialog record, shared by the portable half
** (ch_dilog.cpp), its OS half (ch_dilog_os.cpp) and the one-line edit
** dialogs (ch_rover.cpp).
**
** Lifecycle: NewMirvakDialog clears the per-dialog fields (closing a dialog
** still open); DialogSetup places it and makes its OS window; the status goes
** none -> choice, edit or progress -> none (DialogRestoreEx), always through
** DialogSetStatus, which keeps text's OwnDialogIsOpen in step. The kind and
** the status are independent: the message and pinyin dialogs have a kind but
** no status, so they take no input.
*/
#ifndef CH_DILOG_INT_H
#define CH_DILOG_INT_H

#include "shell/ch_dilog.h"


struct MirvakDialog {
  PlatWindow *osWin;          /* the dialog's window; null when closed */
  Disco *disco;               /* made once, kept for the program's life */
  MVDialogStatus status;
  MVDialogType type;
  MVBool findOrReplace;       /* two edit boxes */
  MVBool hasRecentMenu;       /* recent-searches triangle right of the box */
  MVBool willBeRover;         /* the window gets the edit menu bar */
  MVBool useMainEventLoop;    /* modeless: answered through the main loop */
  MVXYi leftX, topY;          /* client pixels of the current main window */
  MVXYi width, height;        /* client size */
  MVXYi buttonX, buttonY;     /* origin of the button row */
  MVXYi edX, edY, edWidth;    /* active edit box; 30 high */
  char *msg, *msg2;           /* owned copies, or null */
  DialogButtonSet *buttons;   /* or null */
  SEInfo *findSEInfo, *repSEInfo;
  SEInfo *dogSEInfo;          /* the active editor */
  const char *checkboxString; /* label of the own checkbox, or null */
  MVBool checkboxValue;
  MVBool *checkboxValuePointer;
  MVStatus dogEdResult;       /* MV_OK (Enter) or MV_NOT_OK (Esc) */
  MVBool dogEdFinished;
  MVKey equivKey;             /* the answer; 0 while unanswered */
  int mouseORamaButtonNumber; /* button pressed with the mouse, -1 none */
  RoverDialog *rover;         /* the one-line edit request being served */
  int32_t percentage;         /* 12345: none yet; 1234: show the remembered one */
  DialogPinyinInfo dpi;
  ul progressCount;
  const char *progressName;   /* not owned */
  MVBool isStillHiding;       /* a progress dialog not yet revealed */
  MVCLOCK whenToReveal;
};

extern MirvakDialog theOnlyMirvakDialog;

void DrawDialogWindow(void);
/* The modal loop found nothing queued that could answer: 1 when the back end
** answered for the user (headless), the answer then set. */
MVBool DialogAnswerWhenNothingCan(void);
/* Rover hooks of the portable half. */
void RoverFinish(MirvakDialog *dog, MVStatus status);
/* Every change of the status goes through here: text's OwnDialogIsOpen
** follows it. */
void DialogSetStatus(MirvakDialog *dog, MVDialogStatus status);
void RoverHandleEvent(MirvakDialog *dog, MirvakEvent *e);
void RoverDraw(MirvakDialog *dog);
void RoverBlinkWhileIdle(void);
/* The cursor for where the pointer rests in the dialog, chosen again when
** the active edit box changes under a pointer that has not moved. */
void DialogChooseCursorAtPointer(void);
/* The edit menu bar of one-line edit dialogs. */
void DialogAttachMenuBar(PlatWindow *osWin);
/* The edit dialog's Edit and Options menus as a popup at (x, y). */
void DialogShowMenuAsPopup(PlatWindow *osWin, MVXYi x, MVXYi y);

#endif /* CH_DILOG_INT_H */
