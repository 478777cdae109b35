/*
** ch_do.h: what a key press, a mouse press or a mouse move in a main window
** does: the chain of key consumers, the per-window and global command keys,
** the routing of presses, the cursor choice and the one-shot grab.
*/
#ifndef CH_DO_H
#define CH_DO_H

#include "mirvak.h"

MVStatus HandleQiangEvent(MirvakEvent *e);
MVStatus HandleMouseRightDown(MirvakEvent *e);
/* Run one command key: MV_OK when taken. */
MVStatus DoLocal(MirvakEvent *e, MVKey key);
MVStatus DoGlobal(MirvakEvent *e, MVKey key);
void QiangMouseMoved(MirvakEvent *e, Qiang *q, MVXY x, MVXY y);
/* A left press (or double click) in a main window while an own dialog is
** open: on the toolbar only the brush tool is taken; in the text the
** pressed characters are grabbed and typed into the dialog (GrabWithMouse);
** elsewhere nothing. The dialog is activated again when the press had
** activated the main window. */
void MouseDownWhileDialogOpen(MirvakEvent *e);
void PretendMouseMoved(void);
MVStatus StartTheGrabber(void);
void FixTheGrabber(void);
int GrabMode(void);                  /* 0 none, 2 just started, 1 armed */
int GetAdjustedCurrentTool(MVBool ctrl);
void FinishMouseInText(MirvakEvent *e, int tool);
void MakeSureMirvakHasAWindow(void);
void MakeSureQiangHasAVindo(Qiang *q);
Wenjian *DoNew(void);
void DoSave(MVBool saveAs);
void MaybeUpdateTitlebar(void);
MVBool MirvakIsTheActiveApplication(MVBoolOp op);
void OpenWelcomeDocument(void);
/* The typed search of endless lists; MV_NOT_OK for other documents. */
MVStatus ScrollListForAlphanumericKeys(Wenjian *w, MVKey key);

#endif /* CH_DO_H */
