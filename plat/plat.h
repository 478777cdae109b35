/*
** plat.h: the platform layer, the one interface between Mirvak and the OS.
**
** Two back ends define the same calls: plat_gtk.cpp (GTK 3 on X11) and
** plat_headless.cpp (windows are surfaces in memory, a virtual clock drives
** timers, dialogs take scripted answers). plat_posix.cpp holds what both
** share: files, folders, processes, locks, the single-instance lock and the
** hand-over socket. Modules call only these plat_* functions.
**
** Windows and messages follow the shape of the window procedures the rest of
** the program was written against: each window has a procedure that receives
** PlatMsg records; a message queue of our own feeds them; nested loops (modal
** dialogs, progress loops) pump the same queue with plat_get_message,
** plat_peek_message and plat_dispatch_message.
**
** Every window owns a persistent 32-bit surface (0x00RRGGBB per pixel). All
** drawing goes into surfaces; the back end only presents a surface when the
** window is painted.
*/
#ifndef PLAT_H
#define PLAT_H

#include "mirvak.h"

/* ---- Back ends --------------------------------------------------------- */

typedef enum PlatBackend { PLAT_BACKEND_NONE = 0, PLAT_BACKEND_HEADLESS, PLAT_BACKEND_GTK } PlatBackend;

/* Starts a back end: the headless one when wantHeadless is set, when
** MIRVAK_PLATFORM=headless, or when "--headless" is among the arguments
** (it is then removed from argv); else GTK. Returns MV_ERR_OPEN when GTK
** cannot open a display. Calling it again returns MV_OK and does nothing. */
MVStatus plat_init(int *argc, char ***argv, MVBool wantHeadless);
PlatBackend plat_backend(void);
void plat_shutdown(void); /* destroys every window and stops the back end */

/* ---- Messages ---------------------------------------------------------- */

typedef struct PlatWindow PlatWindow; /* opaque */

typedef enum PlatMsgKind {
  PM_NONE = 0,
  PM_CREATE,        /* sent once by plat_window_create before it returns */
  PM_DESTROY,       /* sent by plat_window_destroy, before the surface goes */
  PM_CLOSE,         /* the user asked to close the window */
  PM_PAINT,         /* dirty rect in x,y,w,h; draw into the surface, then return */
  PM_SIZE,          /* new client size in w,h; wparam = PLAT_SHOW_* state */
  PM_MOVE,          /* new client origin in screen coordinates x,y */
  PM_ACTIVATE,      /* wparam 1 activated, 0 deactivated; lparam = the other window or 0 */
  PM_KEYDOWN,       /* key = PLAT_KEY_* or a character code point; mods */
  PM_KEYUP,
  PM_CHAR,          /* key = the Unicode code point typed; follows its PM_KEYDOWN; also
                    ** 8, 9, 13 and 27 for Backspace, Tab, Return and Esc; none while
                    ** Ctrl or Alt is held (those keys act on PM_KEYDOWN) */
  PM_LBUTTONDOWN,   /* x,y client pixels; mods */
  PM_LBUTTONUP,
  PM_RBUTTONDOWN,
  PM_RBUTTONUP,
  PM_MOUSEMOVE,
  PM_MOUSEWHEEL,    /* wheel = signed delta, 120 per notch, positive away from the user;
                    ** x,y client pixels */
  PM_LBUTTONDBLCLK,
  PM_CAPTURELOST,
  PM_TIMER,         /* timerId; win is null for the windowless timer */
  PM_COMMAND,       /* command = the menu command */
  PM_DROPFILES,     /* text = the dropped paths, each ended by '\n' */
  PM_QUERYENDSESSION, /* answer with plat_end_session_answer */
  PM_ENDSESSION,    /* the session really ends (SIGTERM, SIGHUP) */
  PM_QUIT,          /* plat_post_quit; plat_get_message returns 0 for it */
  PM_USER = 0x8000  /* posted messages of the program's own: 0x8000 and up */
} PlatMsgKind;

/* Modifier bits of PlatMsg.mods and plat_key_state. */
#define PLAT_MOD_SHIFT 1u
#define PLAT_MOD_CTRL 2u
#define PLAT_MOD_ALT 4u
#define PLAT_MOD_LBUTTON 8u
#define PLAT_MOD_RBUTTON 16u

/* Keys that are not characters; key codes below 0x110000 are code points. */
enum {
  PLAT_KEY_BASE = 0x200000,
  PLAT_KEY_ESCAPE = PLAT_KEY_BASE + 1,
  PLAT_KEY_RETURN, PLAT_KEY_TAB, PLAT_KEY_BACKSPACE, PLAT_KEY_DELETE, PLAT_KEY_INSERT,
  PLAT_KEY_LEFT, PLAT_KEY_RIGHT, PLAT_KEY_UP, PLAT_KEY_DOWN,
  PLAT_KEY_HOME, PLAT_KEY_END, PLAT_KEY_PAGEUP, PLAT_KEY_PAGEDOWN,
  PLAT_KEY_F1, PLAT_KEY_F2, PLAT_KEY_F3, PLAT_KEY_F4, PLAT_KEY_F5, PLAT_KEY_F6,
  PLAT_KEY_F7, PLAT_KEY_F8, PLAT_KEY_F9, PLAT_KEY_F10, PLAT_KEY_F11, PLAT_KEY_F12,
  PLAT_KEY_SHIFT, PLAT_KEY_CONTROL, PLAT_KEY_ALT,
  PLAT_KEY_MENU /* the context-menu key */
};

typedef struct PlatMsg {
  PlatWindow *win;   /* target window; null for the windowless timer and PM_QUIT */
  u32 kind;          /* PlatMsgKind or PM_USER + n */
  u32 key;           /* PM_KEY*, PM_CHAR */
  u32 mods;          /* PLAT_MOD_* at the time of the event */
  i32 x, y, w, h;    /* pixels, as the kind says */
  i32 wheel;         /* PM_MOUSEWHEEL */
  u32 timerId;       /* PM_TIMER */
  u32 command;       /* PM_COMMAND */
  intptr_t wparam, lparam; /* posted messages' own parameters */
  char *text;        /* owned by the message; freed by plat_msg_clear */
  MVCLOCK time;      /* plat_tick_ms() when queued */
} PlatMsg;

/* Waits for the next message; 0 when it is PM_QUIT (the loop ends), else 1.
** The caller dispatches it and then calls plat_msg_clear. After
** plat_post_quit the messages already queued come first; then every call
** returns 0 (nested loops and the main loop all end) until plat_shutdown.
** Headless, a wait that nothing could ever end (no timer, no watched
** descriptor) also returns 0. */
int plat_get_message(PlatMsg *msg);
/* Takes (remove=1) or looks at (remove=0) the first queued message whose
** kind lies in [kindMin, kindMax] (0,0 = any); 1 when one was there. Never
** blocks, but lets the back end gather pending OS events first. A pending
** quit is reported only to a range that names PM_QUIT, and stays pending. */
int plat_peek_message(PlatMsg *msg, MVBool remove, u32 kindMin, u32 kindMax);
/* Queues a message for a window (null: the thread's own queue). text is
** copied. May be called from a worker thread. PM_PAINT invalidates the whole
** window; PM_QUIT is plat_post_quit(wparam). */
MVStatus plat_post_message(PlatWindow *win, u32 kind, intptr_t wparam, intptr_t lparam, const char *text);
void plat_post_quit(int exitCode);
int plat_quit_code(void); /* the code given to plat_post_quit */
/* Hands the message to its window's procedure and returns its answer. A
** message for a destroyed window is dropped (answer 0). */
intptr_t plat_dispatch_message(PlatMsg *msg);
/* Sends a message straight to the window's procedure, without queueing. */
intptr_t plat_send_message(PlatWindow *win, PlatMsg *msg);
void plat_msg_clear(PlatMsg *msg); /* frees msg->text and zeroes the record */
/* Discards queued keyboard and mouse messages. */
void plat_flush_input(void);

/* ---- Windows ------------------------------------------------------------ */

typedef intptr_t (*PlatWndProc)(PlatWindow *win, PlatMsg *msg);

#define PLAT_WIN_POPUP 1u       /* owned pop-up: a dialog, the conversion bar, ... */
#define PLAT_WIN_TOPMOST 2u     /* always on top */
#define PLAT_WIN_NODECOR 4u     /* no title bar or border */
#define PLAT_WIN_ACCEPT_DROPS 8u
#define PLAT_WIN_MODAL 16u      /* disables its owner while shown */

typedef struct PlatWindowSpec {
  const char *title;  /* UTF-8 */
  i32 x, y, w, h;     /* outer position and client size; x or y < 0: placed by the OS */
  PlatWindow *owner;  /* for pop-ups; null for main windows */
  u32 flags;          /* PLAT_WIN_* */
  PlatWndProc proc;   /* must not be null */
  void *user;         /* the caller's pointer, read back with plat_window_user */
} PlatWindowSpec;

/* Show states: also the PM_SIZE wparam and plat_window_show_state. */
#define PLAT_SHOW_HIDE 0
#define PLAT_SHOW_NORMAL 1
#define PLAT_SHOW_MINIMIZED 2
#define PLAT_SHOW_MAXIMIZED 3

PlatWindow *plat_window_create(const PlatWindowSpec *spec); /* null on failure */
void plat_window_destroy(PlatWindow *win);
MVBool plat_window_exists(PlatWindow *win); /* still a live window of ours */
void *plat_window_user(PlatWindow *win);
void plat_window_set_user(PlatWindow *win, void *user);
u32 plat_window_category(PlatWindow *win);          /* the 32-bit category slot */
void plat_window_set_category(PlatWindow *win, u32 category);
void plat_window_show(PlatWindow *win, int showState);
int plat_window_show_state(PlatWindow *win);        /* PLAT_SHOW_* */
MVStatus plat_window_set_title(PlatWindow *win, const char *utf8Title);
/* Client area in screen coordinates. */
MVStatus plat_window_get_client_rect(PlatWindow *win, MVRect *r);
/* Outer frame in screen coordinates (client plus decorations). */
MVStatus plat_window_get_frame_rect(PlatWindow *win, MVRect *r);
/* Moves the outer frame's top-left to (x,y) and sets the client size. */
MVStatus plat_window_move(PlatWindow *win, i32 x, i32 y, i32 clientW, i32 clientH, MVBool repaint);
void plat_window_enable(PlatWindow *win, MVBool enable);
MVBool plat_window_is_enabled(PlatWindow *win);
void plat_window_activate(PlatWindow *win);  /* bring to the front and take the focus */
PlatWindow *plat_active_window(void);
void plat_window_set_topmost(PlatWindow *win, MVBool topmost);
void plat_screen_size(i32 *w, i32 *h);

/* Marks a client rectangle (null: the whole client area) for painting; a
** PM_PAINT is queued once, with the union of what was invalidated. */
void plat_window_invalidate(PlatWindow *win, const MVRect *r);
void plat_window_validate(PlatWindow *win); /* forgets pending invalidation */
/* Delivers a pending PM_PAINT at once, then presents the surface. */
void plat_window_update(PlatWindow *win);

/* ---- Surfaces ----------------------------------------------------------- */

typedef struct PlatSurface {
  u32 *pixels;   /* 0x00RRGGBB, top row first */
  i32 width;     /* pixels */
  i32 height;    /* pixels */
  size_t stride; /* pixels per row (>= width) */
} PlatSurface;

/* The window's persistent surface, sized to its client area; valid until the
** next PM_SIZE or the window's destruction. Null for no window. */
PlatSurface *plat_window_surface(PlatWindow *win);
/* Moves the pixels of r (null: the whole surface) by (dx,dy) within r and
** invalidates the strip uncovered. */
void plat_window_scroll(PlatWindow *win, const MVRect *r, i32 dx, i32 dy);
/* Presents the surface's rectangle r (null: all) on screen now. */
void plat_window_present(PlatWindow *win, const MVRect *r);

/* System colours come as 0x00BBGGRR; surfaces hold 0x00RRGGBB. This is the one
** place that converts. */
static inline u32 plat_rgb_from_colorref(u32 bgr)
{
  return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}
static inline u32 plat_colorref_from_rgb(u32 rgb) { return plat_rgb_from_colorref(rgb); }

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
void plat_headless_script_color(MVBool accept, u32 rgb); /* queues one chooser answer */
/* Headless: how many choosers were opened, with the owner and the custom
** colours (0x00RRGGBB, into customOut when not null) of the last one. */
int plat_headless_color_choosers(PlatWindow **lastOwner, u32 customOut[16]);

/* ---- Cursors, capture, keys -------------------------------------------- */

typedef enum PlatCursor {
  PLAT_CURSOR_ARROW = 0, PLAT_CURSOR_IBEAM, PLAT_CURSOR_WAIT, PLAT_CURSOR_HAND,
  PLAT_CURSOR_CROSS, PLAT_CURSOR_SIZE_NS, PLAT_CURSOR_SIZE_WE, PLAT_CURSOR_GRAB
} PlatCursor;
/* Starts the desktop's own move of the window under the pointer, as a press
** on its title bar does; a capture held by the program ends first, since the
** desktop takes the pointer. */
void plat_window_begin_move_drag(PlatWindow *win);
int plat_headless_move_drags(void); /* headless: moves started so far */
void plat_set_cursor(PlatWindow *win, PlatCursor cursor);
PlatCursor plat_get_cursor(PlatWindow *win);
void plat_set_capture(PlatWindow *win);
void plat_release_capture(void); /* sends PM_CAPTURELOST to the holder */
PlatWindow *plat_get_capture(void);
/* Whether PLAT_KEY_ESCAPE, PLAT_KEY_SHIFT or PLAT_KEY_CONTROL is held now. */
MVBool plat_key_down(u32 key);
/* The pointer in screen coordinates. */
void plat_pointer_position(i32 *x, i32 *y);

/* ---- Time and timers --------------------------------------------------- */

MVCLOCK plat_tick_ms(void); /* monotonic milliseconds; virtual when headless */
void plat_sleep_ms(u32 ms); /* headless: advances the virtual clock */
/* Per-window numbered timers (PM_TIMER with timerId); win null is the one
** windowless timer. Setting an existing id restarts it. */
MVStatus plat_set_timer(PlatWindow *win, u32 timerId, u32 periodMs);
void plat_kill_timer(PlatWindow *win, u32 timerId);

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

/* ---- Folders, files and processes (plat_posix.cpp) --------------------- */

typedef enum PlatFolder {
  PLAT_FOLDER_HOME = 0,    /* $HOME */
  PLAT_FOLDER_DOCUMENTS,   /* $XDG_DOCUMENTS_DIR or ~/Documents */
  PLAT_FOLDER_DATA_HOME,   /* $XDG_DATA_HOME or ~/.local/share */
  PLAT_FOLDER_CONFIG,      /* $XDG_CONFIG_HOME or ~/.config */
  PLAT_FOLDER_RUNTIME,     /* the private per-user folder (created, mode 0700) */
  PLAT_FOLDER_TEMP,        /* $TMPDIR or /tmp */
  PLAT_FOLDER_EXE          /* the folder of the running program */
} PlatFolder;
/* The folder's path without a trailing "/"; MV_ERR_BUF_TOO_SMALL when it does
** not fit (nothing is ever cut short). */
MVStatus plat_special_folder(PlatFolder which, char *buf, size_t bufSize);
/* Free bytes on the volume holding path. */
MVStatus plat_free_space(const char *path, u64 *freeBytes);

/* File descriptors, UTF-8 paths. Flags for plat_file_open: */
#define PLAT_O_READ 1u
#define PLAT_O_WRITE 2u
#define PLAT_O_CREATE 4u
#define PLAT_O_EXCL 8u      /* with CREATE: fail if it exists */
#define PLAT_O_TRUNC 16u
#define PLAT_O_APPEND 32u
#define PLAT_O_PRIVATE 64u  /* mode 0600 and no symlink following */
typedef int PlatFile;       /* -1 for none */
MVStatus plat_file_open(const char *path, u32 flags, PlatFile *fd);
/* Reads up to n bytes; *got < n only at the end of the file. */
MVStatus plat_file_read(PlatFile fd, void *buf, size_t n, size_t *got);
MVStatus plat_file_write(PlatFile fd, const void *buf, size_t n); /* all or error */
MVStatus plat_file_pread(PlatFile fd, void *buf, size_t n, i64 offset, size_t *got);
MVStatus plat_file_pwrite(PlatFile fd, const void *buf, size_t n, i64 offset);
MVStatus plat_file_seek(PlatFile fd, i64 offset, int whence, i64 *newPos);
MVStatus plat_file_size(PlatFile fd, i64 *size);
MVStatus plat_file_truncate(PlatFile fd, i64 size);
MVStatus plat_file_sync(PlatFile fd);
MVStatus plat_file_close(PlatFile fd); /* checked: a failing close is an error */
MVStatus plat_file_lock(PlatFile fd, MVBool exclusive, MVBool wait);

MVStatus plat_path_rename(const char *from, const char *to);
MVStatus plat_path_unlink(const char *path);
MVStatus plat_path_mkdir(const char *path, u32 mode);
typedef struct PlatFileInfo {
  MVBool exists, isDir, isLink;
  i64 size;      /* bytes */
  i64 mtimeSec;  /* seconds since 1970, UTC */
  i64 mtimeNsec; /* nanoseconds past mtimeSec */
  i64 ctimeSec;  /* last change of contents or attributes, seconds since 1970 */
  i64 ctimeNsec; /* nanoseconds past ctimeSec */
  u64 device;    /* with inode: which file this is, while it exists */
  u64 inode;
  u32 mode;      /* permission bits */
} PlatFileInfo;
MVStatus plat_path_info(const char *path, PlatFileInfo *info); /* MV_OK even when absent */
/* Calls fn for each entry of a folder (not "." or ".."); stops when fn
** returns 0. */
typedef int (*PlatDirFn)(const char *name, MVBool isDir, void *data);
MVStatus plat_dir_list(const char *path, PlatDirFn fn, void *data);
/* Creates a new private file (O_EXCL|O_NOFOLLOW, 0600) in folder, named
** prefix + unique part + suffix; its path goes to pathOut. */
MVStatus plat_file_create_temp(const char *folder, const char *prefix, const char *suffix,
                               char *pathOut, size_t pathSize, PlatFile *fd);
/* Writes data to path safely: a temporary file in the same folder, write,
** fsync, checked close, rename over the target; the old file's mode is kept and
** a symlink is written through to its target. */
MVStatus plat_file_replace(const char *path, const void *data, size_t n);

/* Launches an address (http, https, mailto, file only) or a document with the
** desktop's handler; never runs executables; no shell. */
MVStatus plat_launch(const char *uriOrPath);
/* Runs argv[0] with an argument vector, stdin and stdout on the given files,
** no shell; waits unless *cancel becomes set (then kills it). */
MVStatus plat_run_process(const char *const *argv, const char *stdinPath, const char *stdoutPath,
                          const volatile int *cancel, int *exitStatus);
MVStatus plat_user_name(char *buf, size_t bufSize);

/* ---- Fault injection (tests) ------------------------------------------- */

typedef enum PlatFault { PLAT_FAULT_WRITE = 0, PLAT_FAULT_RENAME, PLAT_FAULT_SYNC, PLAT_FAULT_OPEN, PLAT_FAULT_COUNT } PlatFault;
/* Makes the nth next call of that kind fail (1 = the very next); 0 clears. */
void plat_fault_set(PlatFault kind, int nth);

/* ---- Single instance and hand-over (plat_posix.cpp) -------------------- */

/* Takes the per-user instance lock; 1 when this copy is the first (its
** hand-over socket is then bound), 0 when another copy holds it, -1 on
** error. */
int plat_instance_lock(void);
void plat_instance_unlock(void);
/* One try at sending the argument (any length) to the running copy: MV_OK
** when it took it, MV_ERR_FNF when nobody listens, MV_ERR_WRITE when the
** peer went away before answering, MV_ERR_IO when it did not answer. */
MVStatus plat_instance_handover(const char *arg);
typedef enum PlatInstance {
  PLAT_INSTANCE_ERROR = -1,     /* the private folder cannot hold the lock */
  PLAT_INSTANCE_NO_ANSWER = 0,  /* the lock stays held, the holder never took the argument */
  PLAT_INSTANCE_FIRST = 1,      /* this copy holds the lock and listens */
  PLAT_INSTANCE_HANDED_OVER = 2 /* the running copy took the argument */
} PlatInstance;
/* Either takes the lock or hands arg to the copy holding it, trying both
** again for up to waitMs while the holder is not yet (or no longer)
** listening, so that copies started at the same moment never both run. */
PlatInstance plat_instance_start(const char *arg, u32 waitMs);
/* In the running copy: listens for hand-overs and posts each to win (or,
** once win is gone, to the thread's queue) as message PM_USER + 1 (0x8001)
** with text = the argument (only from a peer of the same uid). Each
** connection is read as its bytes arrive; one that has not sent its whole
** argument within PLAT_HANDOVER_DEADLINE_MS is dropped. */
#define PLAT_HANDOVER_DEADLINE_MS 2000
MVStatus plat_instance_listen(PlatWindow *win);

/* ---- Session end -------------------------------------------------------- */

/* SIGTERM and SIGHUP post PM_ENDSESSION, SIGINT posts PM_CLOSE, to win.
** Called with null before the main window exists: a signal arriving then is
** kept and posted once a window is watched, and an end of the session also
** ends any message box open meanwhile (and answers later ones with their
** default) so start-up runs through to the loop, which then ends. */
void plat_session_watch(PlatWindow *win);
/* Whether SIGTERM or SIGHUP has ended the session. */
MVBool plat_session_ending(void);

/* ---- Headless back end: test controls ----------------------------------- */

void plat_headless_advance(u32 ms);             /* moves the virtual clock, firing timers */
void plat_headless_set_time(MVCLOCK t);
void plat_headless_script_answer(int answer);   /* next box or dialog answer (queue) */
int plat_headless_last_box(char *textOut, size_t textSize); /* last box shown: its answer */
void plat_headless_set_screen(i32 w, i32 h);
void plat_headless_set_free_space(i64 bytes);   /* -1: the real figure */
i64 plat_headless_free_space_override(void);    /* the figure set, or -1 */
int plat_headless_beeps(void);                  /* beeps so far */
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

#endif /* PLAT_H */
