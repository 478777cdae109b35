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
void plat_headless_set_free_space(i64 bytes);   /* -1: the real figure */
i64 plat_headless_free_space_override(void);    /* the figure set, or -1 */
int plat_headless_beeps(void);                  /* beeps so far */
/* Launches recorded so far (plat_launch makes none headless), with the
** last address or path into lastOut when not null. */
int plat_headless_launches(char *lastOut, size_t lastSize);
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

#endif /* PLAT_TEST_H */
