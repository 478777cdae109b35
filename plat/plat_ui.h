/*
** plat_ui.h: the desktop's user-interface services: system colours and the
** colour chooser, message boxes, the fatal-error dialog and the beep. Menus,
** the clipboard, the other common dialogs and printing join them here.
*/
#ifndef PLAT_UI_H
#define PLAT_UI_H

#include "plat_loop.h"

/* ---- Colours (plat_color.cpp) ------------------------------------------ */

/* The desktop's colours for drawn buttons, as 0x00BBGGRR like every system
** colour; convert with plat_rgb_from_colorref. */
typedef enum PlatSysColor {
  PLAT_COLOR_BTNFACE = 0, PLAT_COLOR_BTNTEXT, PLAT_COLOR_BTNSHADOW, PLAT_COLOR_BTNHIGHLIGHT,
  PLAT_COLOR_3DDKSHADOW, PLAT_COLOR_3DLIGHT
} PlatSysColor;
u32 plat_system_color(PlatSysColor which);
/* The desktop's colour chooser, modal over owner (may be null), with
** *rgbInOut (0x00RRGGBB) preselected, offering the basic colours and the 16
** custom colours custom[] (0x00RRGGBB; may be null). MV_OK and *rgbInOut
** replaced when the user accepts; a colour the user mixed (found in neither
** palette) then joins the custom colours at the front, the last one dropping
** out. MV_ERR_CANCELED otherwise, custom[] unchanged. Headless: the next
** scripted answer, else cancel. */
MVStatus plat_choose_color(PlatWindow *owner, u32 *rgbInOut, u32 custom[16]);

/* ---- Clipboard (plat_clip.cpp) ------------------------------------------ */

/* One form of the clipboard's content: a target ("UTF8_STRING",
** "text/plain;charset=GB18030", "text/rtf") and its bytes. */
typedef struct PlatClipItem {
  const char *target;
  const void *data;
  size_t len;
} PlatClipItem;
/* Puts all n forms on the desktop's clipboard at once (copied); the
** program then owns the clipboard until another program takes it. */
MVStatus plat_clipboard_set(const PlatClipItem *items, int n);
/* The bytes of one target, exactly len of them (*data is followed by one
** NUL byte not counted; release it with free). MV_ERR_FNF when the target
** is not offered or the clipboard cannot be read. */
MVStatus plat_clipboard_get(const char *target, char **data, size_t *len);
/* Whether the clipboard offers target now. */
MVBool plat_clipboard_offers(const char *target);
/* The targets offered, each ended by '\n', into buf; their count. */
int plat_clipboard_targets(char *buf, size_t bufSize);
MVBool plat_clipboard_owned(void);   /* our own forms are on it */
u32 plat_clipboard_serial(void);     /* changes whenever the clipboard changes */

/* ---- Font chooser (plat_font.cpp) ------------------------------------- */

/* The desktop's font chooser, modal over owner (may be null): MV_OK with the
** chosen font's file (UTF-8) in path and its family in family ("" when the
** back end cannot tell); MV_ERR_CANCELED when the user cancels or the font
** has no file; MV_ERR_BUF_TOO_SMALL when an answer does not fit. Headless:
** the next scripted answer, else cancel. */
MVStatus plat_choose_font_file(PlatWindow *owner, char *path, size_t pathSize, char *family, size_t familySize);

/* ---- Boxes, dialogs, beep ---------------------------------------------- */

#define PLAT_MB_OK 0
#define PLAT_MB_OKCANCEL 1
#define PLAT_MB_YESNO 2
#define PLAT_MB_YESNOCANCEL 3
/* Or-ed with the above: "No" is the default answer (Enter, and the headless
** back end's answer when none is scripted). */
#define PLAT_MB_DEFAULT_NO 0x100
#define PLAT_ID_OK 1
#define PLAT_ID_CANCEL 2
#define PLAT_ID_YES 6
#define PLAT_ID_NO 7

/* A modal message box; returns a PLAT_ID_*. Works before the main loop runs
** and while a fatal error is being handled (it runs a loop of its own). */
int plat_message_box(PlatWindow *owner, const char *title, const char *text, int buttons);
/* The fatal-error dialog: a title, the message, the place it came from and
** one button; returns 1 when the button was pressed, 0 when it could not be
** shown. Never returns into the caller's message loop. */
int plat_fatal_dialog(const char *title, const char *message, const char *where, const char *button);
void plat_beep(void);

#endif /* PLAT_UI_H */
