/*
** ch_rover.cpp: one-line edit dialogs.
*/
#include "shell/ch_dilog_int.h"

void RoverFinish(MirvakDialog *, MVStatus) { DialogRestoreEx(1); }
void RoverHandleEvent(MirvakDialog *, MirvakEvent *) {}
void RoverDraw(MirvakDialog *) {}
void RoverBlinkWhileIdle(void) {}
void DialogAttachMenuBar(PlatWindow *) {}
