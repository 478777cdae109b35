/*
** ch_pull.h: the menus. Every main window carries the menu bar "Mirvak",
** the own dialog's window a small Edit and Options bar; a right press in text
** opens one of two right-click menus, a right press on the toolbar its
** popup. Just before a menu opens (PM_MENUOPEN) its items are set from the
** current sub-window, its document and the options. Choices arrive as menu
** commands (low byte the command number, high byte its parameter) for
** DoMenuCommand (ch_menu).
*/
#ifndef CH_PULL_H
#define CH_PULL_H

#include "mirvak.h"
#include "plat.h"

/* Menu identifiers of the bars (the commands of the items holding them):
** the nine top-level menus are PULL_MENU_TOP + position. */
#define PULL_MENU_TOP 0xF000u
#define PULL_MENU_OPEN_RECENT 0xF100u
#define PULL_MENU_RECENT_PINYIN 0xF101u
#define PULL_MENU_RECENT_HANZI 0xF102u
#define PULL_MENU_HANZI_FILTER 0xF103u
#define PULL_MENU_DIALOG_EDIT 0xF200u
#define PULL_MENU_DIALOG_OPTIONS 0xF201u
#define PULL_TOP_MENUS 9

/* What the File menu may offer for a document. */
typedef struct FileMenuStatus {
  MVBool selectable, savable, savableAs, savableAll, reopenable, disablable, enablable, explainable;
} FileMenuStatus;

/* Start-up hook of the window start-up; the bar keeps its table's states
** until its first refresh. */
void PullInitialize(void);
/* Gives a new main window the bar, and an own dialog's window its menu. */
MVStatus PullAttachMenuBar(PlatWindow *osWin);
MVStatus PullAttachDialogMenu(PlatWindow *osWin);
/* Sets the items of the menu menuId of osWin (its position within its
** parent) before it opens: PM_MENUOPEN of main and dialog windows. */
void MirvakRefreshMenu(PlatWindow *osWin, u32 menuId, int position);
/* All eight flags 0 without a document. */
void GetFileMenuStatus(Wenjian *w, FileMenuStatus *fms);

/* Dialog editing: the one-line dialogs' editor text whose Edit menu the
** dialog shows; PullEditingDialog(1) disables the nine top-level menus of
** the current main window, (0) forgets the text and enables them again. */
void PullSetDialogText(Twxt *t);
void PullEditingDialog(MVBool starting);
MVBool MirvakMenubarIsInDialogEditingMode(void);
/* Around a modal choice: the current main window's nine menus. */
void DisableMirvakMenu(void);
void RestoreMirvakMenu(void);

/* Item primitives, on the bar of the window whose menu is being refreshed,
** else the current main window's (the dialog's while it is refreshed). */
void MSWinEnabDisabItem(MVMenuCommand command, MVBool on);
void MSWinSetMenuItemText(MVMenuCommand command, const char *text);
void MSWinCheckItem(MVMenuCommand command, MVBool on); /* no menu: warns "MSWinCheckItem NULL" once */
void MVEnabDisabMenu(int position, MVBool on);

/* The right-click menu for a press in v's text (the event's point), and the
** toolbar's popup at (x, y) of q's client area. */
void MVRightClickPopup(MirvakEvent *e, Vindo *v);
void ToolbarRightClickMenu(Qiang *q, MVXY x, MVXY y);
/* The own dialog's Edit and Options items as a popup at (x, y) of its window. */
void PullDialogMenuPopup(PlatWindow *osWin, MVXY x, MVXY y);

/* Tests: the bar's table (top-level items with their submenus). */
const PlatMenuItem *PullMainMenuTable(void);

#endif /* CH_PULL_H */
