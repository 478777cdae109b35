/*
** ch_edit.h: whether a document window may be edited, switching editing on
** and off, and sending a save to the saver of the window's usage.
*/
#ifndef CH_EDIT_H
#define CH_EDIT_H

#include "mirvak.h"

/* Whether the command (named by the verb what) may change the document now;
** explains or offers to enable editing when not. */
MVBool CanEdit(Wenjian *w, const char *what, MVKey key);
MVBool CanEnableEditing(Wenjian *w, MVBool *explainable);
void DoEnableEditing(void);          /* Enable/Disable Editing for the current sub-window */
MVBool AlreadyEdOtherWin(Wenjian *w);
MVBool IsDuplicateEdit(Wenjian *visited, void *w);
void CannotEditListShowDialog(Vindo *v);
/* Switches editing on for w (a file, or the technical page becoming one). */
MVStatus EnableEditing(Wenjian *w);
MVStatus SaveChanges(Wenjian *w, MVBool saveAs);
void SaveAllChanges(void);

#endif /* CH_EDIT_H */
