/*
** ch_menu.h: what every menu command does. A menu command carries a command
** number in its low byte and a parameter in its high byte; DoMenuCommand
** runs it through the owning module. Beside the dispatcher live the small
** commands it owns: the one-line dialogs of look-up, frequency and
** component lists, the special convert key and the tab width; combining main
** windows; the web links of a selection; opening the data folder; and the
** window description.
*/
#ifndef CH_MENU_H
#define CH_MENU_H

#include "base/ch_cmd.h"
#include "mirvak.h"

#include <string>

/* Runs the command, then MaybeUpdateTitlebar. An unknown command number
** warns "DoMenuCommand: %x" with the whole command. */
void DoMenuCommand(MirvakEvent *e, MVMenuCommand command);

/* One-line dialogs; the callbacks act only on MV_OK with a non-empty text. */
void DoLookupWordDialog(void);
void ListCharsByFrequency(void);
void ListCharsContaining(void);
void ChooseSpecialConvertKey(void);
void DoTabDialog(void);
void LookupWordDialogCallback(MVStatus status, const char *text, void *data);
void ListCharsByFreqDialogCallback(MVStatus status, const char *text, void *data);
void ListCharsContainingDialogCallback(MVStatus status, const char *text, void *data);
void ChooseSpecialConvertKeyCallback(MVStatus status, const char *text, void *data);
void SetTabWidthCallback(MVStatus status, const char *text, void *data);

/* Moves every sub-window of the other main windows into the current one. */
void CombineAllWindows(void);
/* The current selection's first line as a web search (MV_CMD_WEB_SEARCH) or
** a question to the maker's site (MV_CMD_WEB_LINKS), launched by the
** desktop. */
void WebvakSelection(int command);
/* The address WebvakSelection launches for text (tests); "" for MV_CMD_WEB_LINKS when
** no maker's site is configured. */
std::string WebvakAddress(int command, const char *text);
void DoOpenMirvakFiles(void);
void DoOpenMirvakFolder(void);
/* A new window describing w (null: the current sub-window's document). */
void DescribeCurrentWindow(Wenjian *w);

#endif /* CH_MENU_H */
