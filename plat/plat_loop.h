/*
** plat_loop.h: the platform's message loop, windows, surfaces and timers.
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
#ifndef PLAT_LOOP_H
#define PLAT_LOOP_H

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
  PM_DROPFILES,     /* text = the dropped paths, each ended by '\n'; one
                    ** holding a '\n' comes as a file:// URI, escaped */
  PM_QUERYENDSESSION, /* answer with plat_end_session_answer */
  PM_ENDSESSION,    /* the session really ends (SIGTERM, SIGHUP) */
  PM_QUIT,          /* plat_post_quit; plat_get_message returns 0 for it */
  PM_MENUOPEN,      /* sent before a menu opens: wparam its position (0 the first of
                    ** a bar, -1 a popup) */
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
** window; PM_QUIT is plat_post_quit(wparam); a PM_COMMAND's command is
** wparam.
**
** The worker contract: a worker thread of a long job may call only this,
** plat_post_quit, plat_tick_ms and plat_sleep_ms here (headless, a worker's
** sleep is a real one: the virtual clock is the GUI thread's); every other
** plat_ call, every window and every dialog belong to the GUI thread. Two
** calls that a worker reaches through shared code are not done there but
** sent: plat_window_invalidate travels through the queue and is applied by
** the GUI thread when it next reads it, and plat_beep sounds there. A quit a
** worker posts stays pending until the job's loop on the GUI thread has
** ended and the next plat_get_message reports it; a fatal error raised on a
** worker ends the process from there, as on the GUI thread. */
MVStatus plat_post_message(PlatWindow *win, u32 kind, intptr_t wparam, intptr_t lparam, const char *text);
void plat_post_quit(int exitCode);
int plat_quit_code(void); /* the code given to plat_post_quit */
/* Hands the message to its window's procedure and returns its answer. A
** message for a destroyed window is dropped (answer 0), and so is keyboard
** or mouse input for a window disabled since the input was queued. */
intptr_t plat_dispatch_message(PlatMsg *msg);
/* Whether the desktop has events for us that were not gathered yet (a key,
** a click, a repaint): a GUI thread that pauses between the turns of a long
** job ends its pause then. Gathers nothing itself; 0 headless. */
MVBool plat_events_waiting(void);
/* Sends a message straight to the window's procedure, without queueing. */
intptr_t plat_send_message(PlatWindow *win, PlatMsg *msg);
/* How many window procedures are running now, one inside another: 0 outside
** them all; 1 inside a procedure that a loop (or a send) called from outside
** any procedure; more while a procedure runs a loop of its own (a box, a
** file chooser, a question, a long job's turns) or sends a message. */
int plat_dispatch_depth(void);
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
#define PLAT_WIN_MENU_OUTSIDE 32u /* a menu bar given to it adds to the window: the
                                  ** client area keeps the size asked */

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
/* The process is about to end (on): a window destroyed from now on is only
** hidden, and its widgets go with the process, as the display's server takes
** its windows with the connection; tearing down every main window's widgets
** one after another costs more the more windows are open. plat_shutdown
** takes the kept widgets down and turns this off. */
void plat_windows_end_with_process(MVBool on);
MVBool plat_window_exists(PlatWindow *win); /* still a live window of ours */
void *plat_window_user(PlatWindow *win);
void plat_window_set_user(PlatWindow *win, void *user);
u32 plat_window_category(PlatWindow *win);          /* the 32-bit category slot */
void plat_window_set_category(PlatWindow *win, u32 category);
void plat_window_show(PlatWindow *win, int showState);
int plat_window_show_state(PlatWindow *win);        /* PLAT_SHOW_* */
/* Whether win's OS window was destroyed by someone else (the window was
** then sent PM_CLOSE); such a window stays hidden until it is destroyed. */
MVBool plat_window_gone(PlatWindow *win);
MVStatus plat_window_set_title(PlatWindow *win, const char *utf8Title);
/* Client area in screen coordinates. */
MVStatus plat_window_get_client_rect(PlatWindow *win, MVRect *r);
/* Outer frame in screen coordinates (client plus decorations). */
MVStatus plat_window_get_frame_rect(PlatWindow *win, MVRect *r);
/* Moves the outer frame's top-left to (x,y) and sets the client size. */
MVStatus plat_window_move(PlatWindow *win, i32 x, i32 y, i32 clientW, i32 clientH, MVBool repaint);
/* The window's own placement: its position and size as the window system
** keeps them for the window itself, without the frame a window manager adds
** and with whatever the window holds besides its client area (a menu bar).
** Setting a placement read earlier puts the window back exactly where and
** as large as it was, whenever the frame and the menu bar become known, so
** it is what a program saves between runs. */
MVStatus plat_window_get_placement(PlatWindow *win, MVRect *r);
MVStatus plat_window_set_placement(PlatWindow *win, const MVRect *r, MVBool repaint);
/* The smallest client area the user may give the window by sizing it from
** its frame (0: no limit of the program's own); told to the window system
** only when it changes. */
void plat_window_set_min_client_size(PlatWindow *win, i32 w, i32 h);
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

/* ---- Cursors, capture, keys -------------------------------------------- */

typedef enum PlatCursor {
  PLAT_CURSOR_ARROW = 0, PLAT_CURSOR_IBEAM, PLAT_CURSOR_WAIT, PLAT_CURSOR_HAND,
  PLAT_CURSOR_CROSS, PLAT_CURSOR_SIZE_NS, PLAT_CURSOR_SIZE_WE, PLAT_CURSOR_GRAB,
  /* drawn by the back end itself: the desktop has no such shapes */
  PLAT_CURSOR_BRUSH,  /* a thin brush from lower left to upper right; hot spot its tip (0, 19) */
  PLAT_CURSOR_MOUTH,  /* an open mouth in profile; hot spot (8, 8) */
  PLAT_CURSOR_COUNT
} PlatCursor;
/* Starts the desktop's own move of the window under the pointer, as a press
** on its title bar does; a capture held by the program ends first, since the
** desktop takes the pointer. */
void plat_window_begin_move_drag(PlatWindow *win);
void plat_set_cursor(PlatWindow *win, PlatCursor cursor);
PlatCursor plat_get_cursor(PlatWindow *win);
/* Tells the input method where text is typed (client pixels), so that its
** candidate window opens beside the insertion point. */
void plat_window_set_text_cursor(PlatWindow *win, const MVRect *r);
void plat_set_capture(PlatWindow *win);
void plat_release_capture(void); /* sends PM_CAPTURELOST to the holder */
PlatWindow *plat_get_capture(void);
/* Whether PLAT_KEY_ESCAPE, PLAT_KEY_SHIFT or PLAT_KEY_CONTROL is held now. */
MVBool plat_key_down(u32 key);
/* The pointer in screen coordinates. */
void plat_pointer_position(i32 *x, i32 *y);
/* The window of ours under the pointer: where windows overlap, the one in
** front (a pop-up over the window it belongs to); null when the pointer is
** over none of ours, or over another program's window that covers ours. */
PlatWindow *plat_window_at_pointer(void);

/* ---- Time and timers --------------------------------------------------- */

MVCLOCK plat_tick_ms(void); /* monotonic milliseconds; virtual when headless */
void plat_sleep_ms(u32 ms); /* headless: advances the virtual clock */
/* Per-window numbered timers (PM_TIMER with timerId); win null is the one
** windowless timer. Setting an existing id restarts it. */
MVStatus plat_set_timer(PlatWindow *win, u32 timerId, u32 periodMs);
void plat_kill_timer(PlatWindow *win, u32 timerId);

/* ---- Session end -------------------------------------------------------- */

/* SIGTERM and SIGHUP post PM_ENDSESSION, SIGINT posts PM_CLOSE, to win.
** Called with null before the main window exists: a signal arriving then is
** kept and posted once a window is watched, and an end of the session also
** ends any message box open meanwhile (and answers later ones with their
** default) so start-up runs through to the loop, which then ends. */
void plat_session_watch(PlatWindow *win);
/* Whether SIGTERM or SIGHUP has ended the session (or the display went
** away, which ends it the same way). */
MVBool plat_session_ending(void);

/* The display went away (the X server ended, or another client cut the
** program's connection): nothing can be shown or asked again. fn runs once,
** on the GUI thread, from inside the platform call that met the loss, with
** every window call turned into nothing and every box answered with its
** default; it finishes the program's work as the end of a session does. The
** instance lock is then released and the process ends with exit code 0.
** Without fn the process just ends so. */
typedef void (*PlatLostFn)(void);
void plat_session_on_display_lost(PlatLostFn fn);

/* The keys the program leaves to a window's menu bar: fn(key, mods) answers
** true for a key press (PLAT_KEY_* or a code point, PLAT_MOD_* held) that
** the program gives no meaning. In a window with a menu bar such a press
** goes to the toolkit's menus (a menu's Alt+letter, F10) and not to the
** program; every other key is the program's alone. Without fn (the start)
** every key is the program's. */
typedef MVBool (*PlatMenuKeyFn)(u32 key, u32 mods);
void plat_set_menu_keys(PlatMenuKeyFn fn);

/* Where the platform writes what it handled quietly but is worth keeping (an
** X error it ignored, the display lost): fn(what, detail), always on the GUI
** thread; the lines also go to standard error. Null: standard error only. */
typedef void (*PlatLogFn)(const char *what, const char *detail);
void plat_set_log(PlatLogFn fn);

#endif /* PLAT_LOOP_H */
