/*
** plat_test.h: calls that only tests make: fault injection into the file
** calls, and the headless back end's controls (the virtual clock, scripted
** answers of boxes and dialogs, input posted as if the OS delivered it, the
** surfaces written as PNG). The program itself never includes this header.
*/
#ifndef PLAT_TEST_H
#define PLAT_TEST_H

#include "plat.h"

/* ---- Fault injection (tests) ------------------------------------------- */

typedef enum PlatFault { PLAT_FAULT_WRITE = 0, PLAT_FAULT_RENAME, PLAT_FAULT_SYNC, PLAT_FAULT_OPEN, PLAT_FAULT_COUNT } PlatFault;
/* Makes the nth next call of that kind fail (1 = the very next); 0 clears. */
void plat_fault_set(PlatFault kind, int nth);

/* ---- Headless back end: test controls ----------------------------------- */

void plat_headless_advance(u32 ms);             /* moves the virtual clock, firing timers */
void plat_headless_set_time(MVCLOCK t);
void plat_headless_script_answer(int answer);   /* next box or dialog answer (queue) */
int plat_headless_last_box(char *textOut, size_t textSize); /* last box shown: its answer */
void plat_headless_set_screen(i32 w, i32 h);
void plat_headless_set_caret_blink_ms(u32 ms); /* the desktop's, 0: steady */
void plat_headless_set_free_space(i64 bytes);   /* -1: the real figure */
i64 plat_headless_free_space_override(void);    /* the figure set, or -1 */
int plat_headless_beeps(void);                  /* beeps so far */
int plat_headless_beeps_off_thread(void);       /* of them, sounded off the GUI thread */
/* Launches recorded so far (plat_launch makes none headless), with the
** last address or path into lastOut when not null. */
int plat_headless_launches(char *lastOut, size_t lastSize);
/* Children started so far (plat_child_start runs none headless), with the
** last one's arguments, one a line, into lastOut when not null; and how
** many children were stopped while they ran. */
int plat_headless_children(char *lastOut, size_t lastSize);
int plat_headless_children_stopped(void);
MVStatus plat_headless_write_png(PlatWindow *win, const char *path);
/* Runs the loop until the queue is empty: dispatches every queued message. */
void plat_headless_pump(void);
/* Queues keyboard or mouse input (or PM_CLOSE, PM_DROPFILES, ...) for
** msg->win as if the OS delivered it: x,y are client pixels of msg->win;
** mouse input goes to the capture holder, input for a disabled window is
** dropped, the key state and the pointer position follow, consecutive
** PM_MOUSEMOVE merge. The text is copied. */
MVStatus plat_headless_input(const PlatMsg *msg);
/* Types UTF-8 text into win: PM_KEYDOWN, PM_CHAR and PM_KEYUP for each
** character, queued as plat_headless_input does. */
MVStatus plat_headless_type(PlatWindow *win, const char *utf8);

/* ---- Headless back end: clipboard ------------------------------------ */

/* Fills the clipboard as another program would: the program no longer owns
** it, and the serial changes. */
void plat_headless_clipboard_foreign(const PlatClipItem *items, int n);
/* The title the program last gave win ("" for no window). */
const char *plat_test_window_title(PlatWindow *win);
/* The cursor shape the user sees over win: on GTK the one set on its real
** GdkWindow (PLAT_CURSOR_COUNT when none of ours is, or the window is not
** realized), headless the one last set. */
PlatCursor plat_test_shown_cursor(PlatWindow *win);
/* What the program last offered as the primary selection (both back ends),
** NUL-terminated into buf; its length. */
size_t plat_test_primary(char *buf, size_t bufSize);

/* ---- Headless back end: colour chooser and window drags ---------------- */

void plat_headless_script_color(MVBool accept, u32 rgb); /* queues one chooser answer */
/* Headless: how many choosers were opened, with the owner and the custom
** colours (0x00RRGGBB, into customOut when not null) of the last one. */
int plat_headless_color_choosers(PlatWindow **lastOwner, u32 customOut[16]);
int plat_headless_move_drags(void); /* headless: moves started so far */

/* ---- Headless back end: font chooser ------------------------------------ */

/* Queues one font chooser answer: accept with the file and family (copied),
** or cancel. */
void plat_headless_script_font(MVBool accept, const char *path, const char *family);
int plat_headless_font_choosers(void); /* font choosers opened so far */

/* ---- Headless back end: the fake printer -------------------------------- */

/* The printer the system lists (copied), or none for null. */
void plat_headless_set_printer(const PlatPrinterInfo *printer);
/* Queues one print dialog answer: accept with the choices, or cancel. */
void plat_headless_script_print(MVBool accept, const PlatPrintChoice *choice);
/* Where the fake printer writes its pages as a PDF (copied; "" for nowhere). */
void plat_headless_set_print_output(const char *pdfPath);
/* After this many pages have ended, Cancel is pressed in the progress
** dialog; 0 never. */
void plat_headless_print_stop_after(int pages);
/* The fake printer's hand-over of the finished document stalls, as a print
** back end stuck on its spooler does: Cancel is pressed in the progress
** dialog after this many waits (-1: never; the end of the session still
** ends the wait); 0 for no stall. */
void plat_headless_print_stall(int cancelAfterWaits);
/* Queues one page setup answer: accept with the form given (copied), or
** cancel. */
void plat_headless_script_page_setup(MVBool accept, const PlatPageSetup *answer);
/* The form the last page setup dialog showed; 0 when none opened yet. */
MVBool plat_headless_last_page_setup(PlatPageSetup *shown);
/* The print progress dialog: whether it is open, its text and bar, and how
** many times it was opened so far. */
typedef struct PlatPrintProgressState {
  MVBool open;
  char text[128];
  int percent;
  int opened;
} PlatPrintProgressState;
void plat_headless_print_progress(PlatPrintProgressState *out);

/* GTK: the print dialog is skipped (every page, once) and the print
** operation exports this PDF instead of printing ("" or null: print). */
void plat_gtk_print_export_to(const char *pdfPath);
/* GTK: the print dialog opens with these settings (a GtkPrintSettings *,
** referenced until replaced; null: the program's own), as a user's earlier
** choices would preset it: a printer, an output file, a page range. */
void plat_gtk_print_preset(void *gtkPrintSettings);
/* GTK: the text a drop of these file URIs (null-ended) hands the program
** (PM_DROPFILES's), malloc'd; null when out of memory. */
char *plat_gtk_drop_list(const char *const *uris);
/* GTK: top-level windows whose widgets were torn down so far, and those left
** (hidden) to the end of the process. */
size_t plat_gtk_toplevels_torn_down(void);
size_t plat_gtk_toplevels_left_to_exit(void);
/* GTK: whether win is on the screen as the program holds it: shown, framed
** by the window manager when one runs, and its client area where and as
** large as the X server has it now (the configure events of a move or of
** the framing handled). 1 on other back ends. */
MVBool plat_gtk_window_settled(PlatWindow *win);

/* ---- Headless back end: menus, form dialog, file choosers ---------------- */

void plat_headless_script_menu(u32 command);            /* next popup's choice (0: none) */
void plat_headless_script_form(MVBool accept, int value, MVBool checkbox);
/* The same, accepted with the modifier keys mods (PLAT_MOD_SHIFT ...) held. */
void plat_headless_script_form_mods(MVBool accept, int value, MVBool checkbox, u32 mods);
void plat_headless_script_file(MVBool accept, const char *path, int filterIndex);
/* The last file chooser asked for: its mode and the initial path it was
** given (into initial); how many were opened so far. */
int plat_headless_file_choosers(PlatFileMode *lastMode, char *initial, size_t initialSize);
/* Calls fn each time a headless file chooser opens, before it answers: what
** a test does while a chooser is up (null: nothing). */
void plat_headless_while_file_chooser(void (*fn)(void));
/* The file types the last file chooser offered: how many, the name of type
** i into nameOut ("" past the last) and the one it showed first. */
int plat_headless_file_filters(int i, char *nameOut, size_t nameSize, int *preselected);
int plat_headless_popups(void); /* popup menus opened so far */
/* Menu bars: opens the menu menuId as a click would (PM_MENUOPEN is sent)
** and returns its number of items, -1 when there is no such menu; chooses
** command as a click would (1 when it was enabled and posted). */
int plat_headless_menu_open(PlatWindow *win, u32 menuId);
MVBool plat_headless_menu_choose(PlatWindow *win, u32 command);

#endif /* PLAT_TEST_H */
