/*
** plat_int.h: what plat_core.cpp shares with the two back ends (never with
** the rest of the program).
**
** The core owns every record: the window registry, the message queue, the
** timers, the watched descriptors, capture, activation and key state. A back
** end fills in one PlatOps table with the calls that touch the OS (or, for
** the headless back end, stand in for it) and feeds what happens back
** through the plat_core_* calls below. Back-end calls never send messages to
** window procedures themselves except through those core calls, so the
** rules (paint coalescing, capture routing, disabled windows) live in one
** place.
*/
#ifndef PLAT_INT_H
#define PLAT_INT_H

#include "plat.h"

#include <string>
#include <vector>

/* One window. Created and freed only by plat_window_create and
** plat_window_destroy; client is the truth the rest of the program reads,
** the back end reports changes through plat_core_geometry. */
struct PlatWindow {
  PlatWndProc proc;       /* never null */
  void *user;             /* the caller's pointer */
  u32 category;           /* the caller's category slot */
  u32 flags;              /* PLAT_WIN_* */
  PlatWindow *owner;      /* for pop-ups; null for main windows */
  char *title;            /* malloc'd UTF-8, never null once created */
  MVRect client;          /* client area in screen pixels; w,h the last
                          ** size while not minimized (always >= 1) */
  i32 frameLeft, frameTop, frameRight, frameBottom; /* decoration widths, pixels */
  int showState;          /* PLAT_SHOW_* */
  MVBool enabled;         /* takes keyboard and mouse input */
  MVBool ownerDisabled;   /* this modal window disabled its owner while shown */
  MVBool destroying;      /* plat_window_destroy is under way */
  MVBool gone;            /* its OS window was destroyed by someone else; it
                          ** stays (hidden) until plat_window_destroy */
  PlatSurface surface;    /* sized to client.w x client.h */
  MVBool dirty;           /* dirtyRect holds pending invalidation */
  MVRect dirtyRect;       /* client pixels, clipped to the surface */
  MVBool paintQueued;     /* one PM_PAINT for this window is in the queue */
  PlatCursor cursor;      /* the shape shown over the window */
  i32 minW, minH;         /* the smallest client area the user may size it to (0: none) */
  void *native;           /* the back end's own record */
  MVStructReady ready;    /* MV_READY while the window lives */
};

/* One numbered timer; the core keeps the list, the back end runs it. */
typedef struct PlatTimer {
  PlatWindow *win;   /* null for the windowless timer */
  u32 id;            /* the caller's number */
  u32 periodMs;      /* >= 1 */
  MVCLOCK due;       /* headless: the virtual time of the next firing */
  u32 order;         /* creation order: breaks ties between equal due times */
  uintptr_t handle;  /* GTK: the GLib source id */
} PlatTimer;

typedef void (*PlatFdFn)(void *data);

/* One watched descriptor; the core keeps the list, the back end polls it or
** hands it to its event loop. */
typedef struct PlatWatch {
  int fd;            /* readable: fn(data) runs */
  PlatFdFn fn;
  void *data;
  uintptr_t handle;  /* GTK: the GLib source id */
} PlatWatch;

typedef struct PlatOps {
  PlatBackend kind;
  void (*shutdown)(void);
  /* Makes the native window for win (client.w/h set, client.x/y holding the
  ** requested frame position or -1); sets the frame widths and client.x/y. */
  MVBool (*window_create)(PlatWindow *win, const PlatWindowSpec *spec);
  void (*window_destroy)(PlatWindow *win);
  void (*windows_end_with_process)(MVBool on); /* may be null */
  /* Applies a show state; may guess the new client rectangle in *client
  ** (maximize, restore), which the core then takes as the geometry. */
  void (*window_show)(PlatWindow *win, int showState, MVRect *client);
  void (*window_title)(PlatWindow *win);
  void (*window_move)(PlatWindow *win, i32 frameX, i32 frameY, i32 clientW, i32 clientH);
  void (*window_activate)(PlatWindow *win);
  void (*window_topmost)(PlatWindow *win, MVBool on);
  void (*window_present)(PlatWindow *win, const MVRect *r); /* r clipped, never null */
  void (*window_cursor)(PlatWindow *win, PlatCursor cursor);
  /* Where text is being typed (client pixels), for the input method; may be null. */
  void (*window_text_cursor)(PlatWindow *win, const MVRect *r);
  void (*capture)(PlatWindow *win, MVBool take);
  /* Collects pending OS events into the queue. wait: block until something
  ** may have arrived. Returns 0 only when waiting could never end. */
  int (*gather)(MVBool wait);
  void (*wakeup)(void); /* a message was posted from another thread */
  MVCLOCK (*tick)(void);
  void (*sleep)(u32 ms);
  void (*timer_start)(PlatTimer *t);
  void (*timer_stop)(PlatTimer *t);
  MVBool (*watch_fd)(PlatWatch *w);
  void (*unwatch_fd)(PlatWatch *w);
  int (*message_box)(PlatWindow *owner, const char *title, const char *text, int buttons);
  int (*fatal_dialog)(const char *title, const char *message, const char *where, const char *button);
  void (*beep)(void);
  void (*screen_size)(i32 *w, i32 *h);
  void (*pointer_position)(i32 *x, i32 *y); /* null: the core's last known position */
  /* The window the display shows under the pointer (*known set), or *known
  ** left 0 when the back end cannot tell; null: the core's answer. */
  PlatWindow *(*window_at_pointer)(MVBool *known);
  void (*window_move_drag)(PlatWindow *win); /* the desktop's move under the pointer */
  /* The window's own placement as the window system keeps it (null: the
  ** client rectangle is the window's own). Setting one gives the client
  ** rectangle it will lead to, for the core's geometry until the window
  ** system confirms it. */
  MVBool (*window_get_placement)(PlatWindow *win, MVRect *r);
  void (*window_set_placement)(PlatWindow *win, const MVRect *r, MVRect *clientOut);
  u32 (*caret_blink_ms)(void); /* null: the core's, which tests set */
  /* The smallest client area the window manager lets the user give the
  ** window (0: no limit of the program's own); may be null. */
  void (*window_min_size)(PlatWindow *win, i32 w, i32 h);
  /* The session ends: dialogs that wait in loops of the back end's own,
  ** which the program's loops cannot end, end unanswered; may be null. */
  void (*session_ending)(void);
} PlatOps;

/* The back ends' tables and starters (plat_headless.cpp, plat_gtk.cpp). */
extern const PlatOps plat_headless_ops;
extern const PlatOps plat_gtk_ops;
MVStatus plat_headless_start(void);
MVStatus plat_gtk_start(int *argc, char ***argv);
/* The fatal dialog when no back end runs yet (plat_gtk.cpp): tries to open
** the display on its own; 0 when it cannot. */
int plat_gtk_fatal_dialog_early(const char *title, const char *message, const char *where,
                                const char *button);

/* The shape set on win's GdkWindow (plat_gtk.cpp), PLAT_CURSOR_COUNT for
** none of ours (tests). */
PlatCursor plat_gtk_shown_cursor(PlatWindow *win);
/* The GtkWindow of owner, for a dialog's parent (plat_gtk.cpp), or null. */
void *plat_gtk_parent_window(PlatWindow *owner);
/* GTK's colour chooser (plat_gtk.cpp), modal over owner, with *rgbInOut
** preselected and the two palettes (0x00RRGGBB) shown: MV_OK and *rgbInOut
** replaced when the user accepts, else MV_ERR_CANCELED. */
MVStatus plat_gtk_choose_color(PlatWindow *owner, u32 *rgbInOut, const u32 *basic, int nBasic, const u32 *custom,
                               int nCustom);

/* GTK's font chooser (plat_gtk.cpp): the chosen family's file through
** fontconfig. MV_OK, MV_ERR_CANCELED or MV_ERR_BUF_TOO_SMALL. */
MVStatus plat_gtk_choose_font_file(PlatWindow *owner, char *path, size_t pathSize, char *family, size_t familySize);

/* The desktop's clipboard through GTK (plat_gtk.cpp): claims it for the
** targets (their data then comes from plat_core_clipboard_item); reads one
** target's bytes; lists the targets offered. */
MVBool plat_gtk_clipboard_claim(const char *const *targets, int n);
MVStatus plat_gtk_clipboard_read(const char *target, std::string *out);
void plat_gtk_clipboard_targets(std::vector<std::string> *out);
MVBool plat_gtk_primary_set(const char *utf8, size_t len);

/* ---- Calls the back ends make into the core ---------------------------- */

/* Our own clipboard form number i (target and bytes); false past the end. */
MVBool plat_core_clipboard_item(unsigned i, const char **target, const std::string **data);
void plat_core_clipboard_lost(void);    /* another program took the clipboard */
void plat_core_clipboard_changed(void); /* the clipboard's owner changed */

/* Queues a message (ownership of msg->text passes to the queue). */
void plat_core_enqueue(PlatMsg *msg);
/* Queues keyboard or mouse input as the OS delivered it: routes mouse
** messages to the capture holder, drops input for disabled windows, keeps
** the key state and the pointer position, merges consecutive moves. */
void plat_core_input(PlatMsg *msg);
/* While on, plat_core_input queues keys for a disabled window too: keys
** typed after the answer of the box that disables it, which the window takes
** once the box has ended (the loop of the box does not hand them out). */
void plat_core_input_ahead(MVBool on);
/* Puts a message taken from the queue back at its front. */
void plat_core_unget(PlatMsg *msg);
/* The back end learned a new client rectangle (screen pixels) or show
** state: resizes the surface and sends PM_SIZE / PM_MOVE as needed. */
void plat_core_geometry(PlatWindow *win, const MVRect *client, int showState);
/* The OS window of win was destroyed by someone else: win is marked gone
** and hidden, loses capture and activation, and its procedure is sent
** PM_CLOSE (queued, whatever the window's enabled state) so the program
** reacts as to a closed window. */
void plat_core_window_gone(PlatWindow *win);
/* The OS activated (win) or deactivated (null) one of our windows. */
void plat_core_set_active(PlatWindow *win);
/* The program made win active ahead of the OS's focus: the keyboard
** messages waiting in the queue for our other windows, keys the user typed
** before the program had read them, are win's, as they would be had the
** focus moved at once. */
void plat_core_keys_to(PlatWindow *win);
/* The back end read which of the keys plat_key_down knows (Esc, Shift,
** Ctrl, Alt) are down now: this replaces what the key messages said, since
** a key-up is lost when the window that had the focus goes away between a
** key's press and its release (a progress dialog closed by the Esc that
** stopped its job, whose key-up then comes to no window of ours). */
void plat_core_keys_now(MVBool esc, MVBool shift, MVBool ctrl, MVBool alt);
/* Sends the pending PM_PAINT of win at once (without presenting): the GTK
** draw handler calls it before it shows the surface. */
void plat_core_paint_pending(PlatWindow *win);
/* A timer's period has passed: queues its PM_TIMER. coalesce: not when
** one for the same timer is still waiting in the queue. */
void plat_core_timer_fire(PlatTimer *t, MVBool coalesce, MVCLOCK when);
/* The live timers in creation order (the headless clock walks them). */
size_t plat_core_timer_count(void);
PlatTimer *plat_core_timer_at(size_t i);
/* The live windows (for the back end's own bookkeeping). */
size_t plat_core_window_count(void);
PlatWindow *plat_core_window_at(size_t i);

/* ---- Calls the session plumbing makes into the core --------------------- */

/* Calls fn(data) each time fd becomes readable (replacing an earlier watch
** of the same fd); the watch ends with plat_shutdown. */
MVStatus plat_core_watch_fd(int fd, PlatFdFn fn, void *data);
/* Ends the watch of fd (the caller closes it). Safe inside fd's callback. */
void plat_core_unwatch_fd(int fd);
/* The session is ending (SIGTERM, SIGHUP): an open message box ends with
** its default answer, later ones are not shown. */
void plat_core_end_session(void);
MVBool plat_core_session_ending(void);
/* Brings the print status box, while it is up, over the program's main
** windows (plat_print.cpp): with the focus when the user asked for
** something that waits for the job, else raised only. */
void plat_print_progress_to_front(MVBool focus);
/* The display went away (plat_gtk.cpp): runs the program's end (see
** plat_session_on_display_lost) and ends the process. Never returns. */
void plat_session_display_lost(void);
/* Whether GTK has events pending (plat_gtk.cpp). */
MVBool plat_gtk_events_pending(void);
/* Whether the GTK back end lost its display connection. */
MVBool plat_gtk_display_lost(void);
/* Whether the caller runs on the thread that started the back end (true
** too while none runs). */
MVBool plat_core_on_gui_thread(void);
/* Whether a key press is left to the window's menu bar (plat_set_menu_keys). */
MVBool plat_core_key_is_for_menus(u32 key, u32 mods);
/* Writes a line worth keeping to standard error and to the log the program
** gave plat_set_log. Only on the GUI thread. */
void plat_core_log(const char *what, const char *detail);
/* The message a second start's argument comes in (plat_instance_listen). */
#define PLAT_MSG_HANDOVER (PM_USER + 1)
/* Closes what plat_session.cpp keeps (hand-over connections, their timer);
** plat_shutdown calls it before the watches go. */
void plat_session_shutdown(void);
/* plat_post_quit has been called: loops end once the queue drains. */
MVBool plat_core_quit_pending(void);
/* The watched descriptors, for a back end that polls them itself. */
size_t plat_core_watch_count(void);
PlatWatch *plat_core_watch_at(size_t i);

/* One item of a menu bar's model (plat_menu.cpp); item and menu are the
** GTK back end's widgets (null headless). */
typedef struct PlatMenuNode {
  std::string text;
  u32 command;       /* a submenu's identifier when hasSub */
  u32 flags;         /* PLAT_MENU_* */
  MVBool hasSub;
  std::vector<PlatMenuNode> sub;
  void *item = nullptr;  /* GtkMenuItem */
  void *menu = nullptr;  /* its GtkMenu when hasSub */
} PlatMenuNode;
/* The model's calls for the back end: a menu about to open, an item chosen
** (1 when it was posted), a window going. */
void plat_menu_opening(PlatWindow *win, u32 menuId);
MVBool plat_menu_chosen(PlatWindow *win, u32 command);
/* Posts the menu command chosen to win, with the Shift, Ctrl and Alt held now. */
void plat_post_choice(PlatWindow *win, u32 command);
void plat_menu_forget(PlatWindow *win);
/* GTK's mirror of the model. */
void plat_gtk_menubar_build(PlatWindow *win, std::vector<PlatMenuNode> &bar);
void plat_gtk_menu_node_changed(PlatWindow *win, PlatMenuNode &node);
void plat_gtk_menu_node_refill(PlatWindow *win, PlatMenuNode &node);

/* GTK's menus, form dialog and file chooser (plat_gtk.cpp). */
/* Shows the pop-up menu and returns the command chosen (0: none). Keys typed
** once the menu has closed are held from then on, to follow the choice:
** plat_gtk_menu_popup_settled hands them on, in order, once the caller has
** posted the choice. */
u32 plat_gtk_menu_popup(PlatWindow *owner, const PlatMenuItem *items, i32 x, i32 y, i32 width);
void plat_gtk_menu_popup_settled(void);
int plat_gtk_form_choose(PlatWindow *owner, MVBool placed, i32 screenX, i32 screenY, const char *title,
                         const char *const *names, int count, int *value,
                         const char *checkboxLabel, MVBool *checkbox, u32 *mods);
MVStatus plat_gtk_choose_file(PlatWindow *owner, PlatFileMode mode, const char *title, const PlatFileFilter *filters,
                              int nFilters, int *filterIndex, char *path, size_t pathSize);
/* Takes a dialog of GTK's (a GtkWidget) away once it has been answered: the
** keys the user typed after the answer go to owner, as the focus does. */
void plat_gtk_retire_box(void *dialog, PlatWindow *owner);
/* A dialog of GTK's that GTK runs and destroys itself as it answers (the
** print dialog), over owner: the keys typed after a button of it was pressed
** or after its answer go to owner, in order, as for the program's boxes. */
void plat_gtk_keys_follow_answer(void *dialog, PlatWindow *owner);

#endif /* PLAT_INT_H */
