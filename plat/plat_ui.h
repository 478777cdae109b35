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
/* Offers UTF-8 text as the desktop's primary selection (what a middle click
** pastes elsewhere), as programs do when text is selected in them. */
MVStatus plat_primary_set(const char *utf8, size_t len);

/* ---- Font chooser (plat_font.cpp) ------------------------------------- */

/* The desktop's font chooser, modal over owner (may be null): MV_OK with the
** chosen font's file (UTF-8) in path and its family in family ("" when the
** back end cannot tell); MV_ERR_CANCELED when the user cancels or the font
** has no file; MV_ERR_BUF_TOO_SMALL when an answer does not fit. Headless:
** the next scripted answer, else cancel. */
MVStatus plat_choose_font_file(PlatWindow *owner, char *path, size_t pathSize, char *family, size_t familySize);

/* An installed outline font that has the character code: its file (UTF-8)
** in path and the face's index in the file; fonts made for Chinese text come
** first. MV_ERR_FNF when no installed outline font has it (or the font
** configuration cannot be read), MV_ERR_BUF_TOO_SMALL when the path does not
** fit. Both back ends ask fontconfig. */
MVStatus plat_font_file_with_char(u32 code, char *path, size_t pathSize, int *faceIndex);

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
/* A message's text as a box shows it on the screen, never the text itself
** (which reports and logs keep whole). width measures a string in pixels.
** plat_shorten_line_paths: one line whose paths (words holding a "/") are
** each at most maxWidth wide, a wider one giving up its middle to "…"
** (U+2026), so that wrapped at maxWidth it takes one row; the rest of the
** line is unchanged. plat_fit_message: every line of text so, and then at
** most maxLines rows
** when wrapped at maxWidth: a line that would wrap over many gives up its
** middle, and lines in the middle give way to one "…" line. Both return a
** malloc'd string (free it); null when out of memory. */
typedef int (*PlatTextWidthFn)(const char *text, void *data);
char *plat_shorten_line_paths(const char *line, int maxWidth, PlatTextWidthFn width, void *data);
char *plat_fit_message(const char *text, int maxWidth, int maxLines, PlatTextWidthFn width, void *data);
/* The fatal-error dialog: a title, the message, the place it came from and
** one button; returns 1 when the button was pressed, 0 when it could not be
** shown. Never returns into the caller's message loop. */
int plat_fatal_dialog(const char *title, const char *message, const char *where, const char *button);
void plat_beep(void);
/* The desktop's caret blink time: milliseconds from one phase of a
** blinking text cursor to the next (shown, hidden); 0 when the desktop wants
** the cursor steady. */
u32 plat_caret_blink_ms(void);
/* The program's own modal dialog waits and nothing queued can answer it.
** With a user to wait for (GTK) this answers 0 and the loop goes on waiting;
** headless, the dialog is answered as a message box of that text and those
** buttons would be (the scripted answer, else the default: see
** plat_message_box), so a question asked where no input comes ends. */
int plat_modal_unanswerable(const char *text, int buttons);

/* ---- Menus, form dialog and file choosers (plat_dialogs.cpp) ----------- */

/* One item of a menu table; a table ends with an item whose text is null
** and whose flags lack PLAT_MENU_SEPARATOR. "&" marks the mnemonic; a tab
** separates the shortcut text, which is only shown: the keys themselves stay
** with the program's own Ctrl dispatch. */
#define PLAT_MENU_SEPARATOR 1u
#define PLAT_MENU_GRAYED 2u
#define PLAT_MENU_CHECKED 4u
#define PLAT_MENU_CHECKABLE 8u   /* menu bars: an item that may be checked later */
typedef struct PlatMenuItem {
  const char *text;               /* UTF-8, or null for a separator or the end */
  u32 command;                    /* posted as PM_COMMAND; 0: inert */
  u32 flags;                      /* PLAT_MENU_* */
  const struct PlatMenuItem *sub; /* a submenu's table, or null */
} PlatMenuItem;

/* Shows items as a popup menu at (x, y) in owner's client pixels, left-
** aligned. With post, the choice is posted to owner as PM_COMMAND and 0 is
** returned; else the chosen command is returned (0: none). Before it opens,
** owner is sent PM_MENUOPEN with wparam -1 (a popup). Headless: the next
** scripted choice (plat_headless_script_menu), else none. */
u32 plat_menu_popup(PlatWindow *owner, const PlatMenuItem *items, i32 x, i32 y, MVBool post);
/* The same, the menu at least width pixels wide (0: as wide as its items),
** so that it lines up with the box it drops from. */
u32 plat_menu_popup_wide(PlatWindow *owner, const PlatMenuItem *items, i32 x, i32 y, MVBool post, i32 width);

/* ---- Menu bars (plat_menu.cpp) ------------------------------------------- */

/* Gives win a menu bar from bar: its top-level items, each with a submenu.
** An item with a submenu carries the menu's identifier in command (never
** posted, unique in the bar; 0 is the bar itself). As a menu opens, win is
** sent PM_MENUOPEN with wparam the menu's position within its parent and
** lparam its identifier (GTK: once GTK is done with the event that opened
** it, before the menu is drawn or takes the next key or click); a choice is posted as PM_COMMAND, only when the item
** and the menus above it are enabled. The table is copied; a second call
** replaces the bar. GTK: a GtkMenuBar above the client area, which stays the
** drawing area alone; a window made with PLAT_WIN_MENU_OUTSIDE grows by the
** bar, so that its client area keeps its size. */
MVStatus plat_menubar_set(PlatWindow *win, const PlatMenuItem *bar);
MVBool plat_menubar_exists(PlatWindow *win);
/* Changes of the first item carrying command (depth first); 0 when the
** window has no such item. */
MVBool plat_menu_enable(PlatWindow *win, u32 command, MVBool on);
MVBool plat_menu_check(PlatWindow *win, u32 command, MVBool on);
MVBool plat_menu_set_text(PlatWindow *win, u32 command, const char *text);
/* A top-level menu, by position from 0. */
MVBool plat_menubar_enable_top(PlatWindow *win, int position, MVBool on);
/* Replaces the items of the submenu menuId; MV_ERR_NOT_FOUND without it. */
MVStatus plat_menu_fill(PlatWindow *win, u32 menuId, const PlatMenuItem *items);
/* The item of command: its flags and text; 0 when none. */
MVBool plat_menu_item(PlatWindow *win, u32 command, u32 *flags, char *text, size_t textSize);
/* The i-th item (from 0) of the menu menuId (0: the bar's top-level items). */
MVBool plat_menu_item_at(PlatWindow *win, u32 menuId, int i, u32 *command, u32 *flags, char *text, size_t textSize);

/* A small modal form: a drop-down list of count names with *value
** preselected, and, when checkboxLabel is not null, a checkbox showing
** *checkbox. Its top-left corner goes to (x, y) of owner's client area;
** with y 0 (or no owner) the desktop places it. MV_OK with *value (and
** *checkbox) set when accepted (OK or a double click), MV_ERR_CANCELED
** otherwise, both unchanged. mods (may be null) receives the modifier keys
** (PLAT_MOD_SHIFT ...) held in the press that accepted. Headless: the next
** scripted answer (plat_headless_script_form), else cancel. */
MVStatus plat_form_choose(PlatWindow *owner, i32 x, i32 y, const char *title, const char *const *names, int count,
                          int *value, const char *checkboxLabel, MVBool *checkbox, u32 *mods);

typedef enum PlatFileMode { PLAT_FILE_OPEN = 0, PLAT_FILE_SAVE, PLAT_FILE_FOLDER } PlatFileMode;
typedef struct PlatFileFilter {
  const char *name;    /* "Mirvak files (*.mirvak)" */
  const char *pattern; /* "*.mirvak"; "*.*" and "*" match every name */
} PlatFileFilter;
/* The desktop's file chooser, modal over owner. path holds the initial file
** or folder (a name ending in "/" is a folder; "" none) and receives the
** choice (UTF-8, absolute). filters may be null; *filterIndex (may be null)
** preselects one and receives the one chosen. Save asks before replacing a
** file, and adds defExt (no dot; may be null) to a name that has no
** extension. MV_OK with a non-empty name; MV_ERR_CANCELED when cancelled;
** MV_ERR_BUF_TOO_SMALL when the choice does not fit. Headless: the next
** scripted answer (plat_headless_script_file), else cancel. */
MVStatus plat_choose_file(PlatWindow *owner, PlatFileMode mode, const char *title, const PlatFileFilter *filters,
                          int nFilters, int *filterIndex, const char *defExt, char *path, size_t pathSize);

/* ---- Printing (plat_print.cpp) ------------------------------------------ */

/* What a printer says of its page, in its device pixels; the resolution
** (pixels per inch) is at most PLAT_PRINT_MAX_DPI. */
#define PLAT_PRINT_MAX_DPI 600
typedef struct PlatPrinterInfo {
  char name[128];
  i32 dpiX, dpiY;
  i32 offsetX, offsetY;      /* physical offset of the printable area */
  i32 physWidth, physHeight; /* the sheet */
  i32 printWidth, printHeight;
} PlatPrinterInfo;

/* The user's choices in the print dialog. */
typedef struct PlatPrintChoice {
  MVBool pagesChosen;        /* a page range was given */
  u32 firstPage, lastPage;   /* 1-based, when chosen */
  u32 copies;                /* at least 1 */
  MVBool collate;
} PlatPrintChoice;

typedef struct PlatPrintJob PlatPrintJob;

/* The printer a print starts on, measured on the page its job would print
** (GTK: the printer chosen last, else the default or first one, on the page
** setup of the last job or else its own paper): MV_OK, or
** MV_ERR_PRT_ENUM_ZERO when the system lists none. */
MVStatus plat_printer_first(PlatPrinterInfo *out);
/* The modal print dialog over owner, with collation on and one copy
** offered (GTK: on the printer, file and paper chosen last): MV_OK with the choices and the printer (its paper as chosen),
** MV_ERR_CANCELED, or MV_ERR_PRT_START_DOC when the desktop could not run
** it. GTK: the dialog's printer, file, paper and copies go with the job the
** next plat_print_start begins (copies are the desktop's to make: the choice
** asks for one); start that job, or none is printed. */
MVStatus plat_print_dialog(PlatWindow *owner, PlatPrintChoice *choice, PlatPrinterInfo *printer);
/* Starts a document named docName on the printer; null when it cannot. */
PlatPrintJob *plat_print_start(const char *docName, const PlatPrinterInfo *printer);
/* A white page surface of the printer's printable size, valid until
** plat_print_page_end; null when no page can be started. */
PlatSurface *plat_print_page_begin(PlatPrintJob *job);
/* Copies the page surface onto the page: MV_OK or MV_ERR_PRT_END_PAGE. */
MVStatus plat_print_page_end(PlatPrintJob *job);
/* Keeps the program responsive between pages; 1 when the job should stop:
** Cancel was pressed, or the session is ending, or the program quits. */
MVBool plat_print_should_stop(PlatPrintJob *job);
/* Ends the document (MV_OK, or MV_ERR_PRT_END_PAGE when it could not be
** written; MV_ERR_CANCELED when the hand-over to the printing system was
** given up: Cancel, the end of the session or a quit ends the wait at once,
** whatever the back end does) or abandons it; either frees the job. */
MVStatus plat_print_end(PlatPrintJob *job);
void plat_print_abort(PlatPrintJob *job);
/* The desktop's own words on why the last print dialog or job failed (a
** file that could not be written, say), "" when it gave none. */
const char *plat_print_error_text(void);

/* The page setup form "Mirvak Page Setup": four margins as typed, the unit
** and three check boxes. */
typedef struct PlatPageSetup {
  char margin[4][32];  /* left, right, top, bottom, UTF-8 as shown or typed */
  MVBool centimeters;  /* "Centimeters" chosen, else "Inches" */
  MVBool folios;       /* "Print page number (bottom center)" */
  MVBool pageBreaks;   /* "Show page breaks on screen" */
  MVBool color;        /* "Print with color" */
} PlatPageSetup;
/* The modal form over owner, showing *form: MV_OK with *form as the user
** left it, MV_ERR_CANCELED with it unchanged. Headless: the next scripted
** answer (plat_headless_script_page_setup), else cancel. */
MVStatus plat_page_setup_dialog(PlatWindow *owner, PlatPageSetup *form);

/* The modeless progress dialog "Mirvak print status" over owner: a line of
** text ("Printing..."), a Cancel button and a bar from 0 to 100. Cancel
** closes it, and plat_print_should_stop then answers 1 until the next open.
** Opening replaces one still open; closing a closed one does nothing. */
void plat_print_progress_open(PlatWindow *owner);
void plat_print_progress_text(const char *text);
void plat_print_progress_set(int percent);
void plat_print_progress_close(void);

#endif /* PLAT_UI_H */
