/*
** plat_gtk.cpp: the GTK 3 back end.
**
** A window of ours is a GtkWindow holding one GtkDrawingArea, whose size is
** the client area. GTK's events become queued messages through the core's
** plat_core_input (keys, buttons, moves, wheel, close, drops) and
** plat_core_geometry (configure and window-state events); GTK's "draw"
** first sends the window's pending PM_PAINT, then copies the persistent
** surface to the screen with cairo (CAIRO_FORMAT_RGB24 is our 0x00RRGGBB).
** Timers are GLib timeouts whose firings are merged while one waits in the
** queue, as a real OS does; watched descriptors are GLib unix-fd sources.
** plat_get_message runs GTK's main loop one iteration at a time until our
** queue holds something.
**
** Differences from GDK's own habits, chosen to match what the window
** procedures expect: a second press within the double-click time is a
** PM_LBUTTONDBLCLK instead of a press (GDK's extra 2BUTTON events are
** ignored), and PM_CHAR is never made while Ctrl or Alt is held.
**
** Text input goes through each window's GtkIMContext (the system's input
** method: IBus or Fcitx for pinyin, else GTK's own, which also does dead
** keys and compose). Every key gives its PM_KEYDOWN; what the method
** commits, a whole string at a time, becomes one PM_CHAR per code point. A key the method does not take gives PM_KEYDOWN and, when it types
** a character, PM_CHAR as before.
*/
#include "plat_int.h"
#include "plat_test.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <fontconfig/fontconfig.h>
#include <glib-unix.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* The connection's resource-id range, read as X extensions read it; the
** header's min and max macros would shadow the standard library's. */
#include <X11/Xlibint.h>
#include <X11/keysym.h>
#undef min
#undef max

typedef struct GtkWin {
  GtkWidget *window; /* the GtkWindow; null once gone */
  GtkWidget *area;   /* its GtkDrawingArea: the client area; null once gone */
  MVBool inDraw;     /* inside the draw handler: presenting is implied */
  GtkIMContext *im;  /* the input method's context; owned */
  GtkWidget *box;    /* the vertical box holding the menu bar (if any) above the area */
  GtkWidget *menubar; /* the GtkMenuBar, or null */
  MVBool gone;       /* destroyed by someone else (another X client, GTK):
                     ** the platform window lives on, drawn into but never
                     ** shown, until the program destroys it */
  gint frame[4];     /* the window manager's frame around the top-level window:
                     ** left, top, right, bottom, pixels (0 without a manager) */
  MVBool framed;     /* frame was read from the manager, not guessed */
  MVBool expected;   /* expectX, expectY hold where the top-level is to stand */
  gint expectX, expectY; /* its origin once the manager has placed (and framed) it
                     ** where it was last asked to go: until then it is not
                     ** viewable and its X origin is wherever it was made */
  MVBool placed;     /* placement holds the window's placement as last read */
  MVRect placement;  /* while it was framed (gtkWindowGetPlacement) */
  MVBool normalKnown; /* normal holds the placement the window last had */
  MVRect normal;      /* while shown neither maximised nor minimised */
  guint minIdle;      /* the source that applies win->minW, minH; 0 when none waits */
  MVBool followsOwner; /* placed over an owner the window manager had not placed
                      ** yet: moves with it until it has */
} GtkWin;

static MVBool gtkStarted;                 /* gtk_init_check succeeded; GTK cannot stop again */
static MVBool displayLost;                /* the X connection broke: nothing goes to GDK any more */
static unsigned long goneWindowErrors;    /* X errors about our own windows already gone */
static GdkCursor *cursors[PLAT_CURSOR_COUNT];
static MVBool lastPressValid;             /* the last left press, for double clicks */
static guint32 lastPressTime;             /* X server milliseconds */
static i32 lastPressX, lastPressY;
static PlatWindow *lastPressWin;

static GtkWin *
gw(PlatWindow *win)
{
  return (GtkWin *)win->native;
}

/* The native record of a window whose GTK window still exists, else null:
** every call that touches GTK goes through this. */
static GtkWin *
live(PlatWindow *win)
{
  GtkWin *g = win != nullptr && !displayLost ? gw(win) : nullptr;
  return g != nullptr && !g->gone ? g : nullptr;
}

/* The GtkWindow of owner for a dialog's parent, or null. */
static GtkWindow *
parentOf(PlatWindow *owner)
{
  GtkWin *g = plat_window_exists(owner) ? live(owner) : nullptr;
  return g != nullptr ? GTK_WINDOW(g->window) : nullptr;
}

void *
plat_gtk_parent_window(PlatWindow *owner)
{
  return parentOf(owner);
}

/* A copy of s that GTK accepts as UTF-8 (g_free it). */
static gchar *
validUtf8(const char *s)
{
  return g_utf8_make_valid(s != nullptr ? s : "", -1);
}

static GdkFilterReturn onXEvent(GdkXEvent *xevent, GdkEvent *, gpointer);
static void onGdkEvent(GdkEvent *ev, gpointer);
static MVBool gtkWindowGetPlacement(PlatWindow *win, MVRect *r);

/* ---- X errors ------------------------------------------------------------- */

/* Another client may destroy our windows at any moment (a window manager's
** kill, "xdotool windowclose"); until the DestroyNotify reaches onXEvent,
** GTK goes on drawing to them and setting their properties, and the server
** answers with BadWindow or BadDrawable, and then with errors about what was
** being made from them (a pixmap, a graphics context, RENDER's picture).
** Such an error names an X resource of our own connection: it is expected,
** and dropped (the first one logged). Every other error goes on to GDK,
** whose handler serves its error traps and ends the process on a real
** fault.
**
** The errors are looked at where Xlib turns an error from the wire into its
** record (one procedure for each error code that can name such a resource),
** which happens for every error before the error handler is called: GDK
** sets its handler afresh around each of its traps, and an error of an
** earlier request that comes in under a trap would otherwise reach it
** there. An extension's error hook would not do: Xlib asks it only about
** the errors it reads while it waits for a reply, and an error the loop
** reads among the events (a property set on the window just before the
** news of its end came) would go straight to GDK, which ends the process. */
static MVBool
namesAResource(u32 errorCode)
{
  switch (errorCode) {
  case BadWindow: case BadPixmap: case BadCursor: case BadFont: case BadDrawable: case BadColor: case BadGC: return 1;
  default: return errorCode >= FirstExtensionError; /* an extension's: RENDER's BadPicture, ... */
  }
}

static MVBool
aboutOurGoneResource(Display *dpy, const xError *e)
{
  return namesAResource(e->errorCode) && (e->resourceID & ~dpy->resource_mask) == dpy->resource_base;
}

static const char *
errorName(u32 code)
{
  switch (code) {
  case BadWindow: return "BadWindow";
  case BadPixmap: return "BadPixmap";
  case BadDrawable: return "BadDrawable";
  case BadGC: return "BadGC";
  default: return "error";
  }
}

typedef Bool (*WireToError)(Display *, XErrorEvent *, xError *);
static WireToError earlierWireToError[256]; /* what each code's procedure was before ours */

/* Returns False for an error to drop, as Xlib asks of these procedures. */
static Bool
onXError(Display *dpy, XErrorEvent *out, xError *e)
{
  if (!aboutOurGoneResource(dpy, e)) { /* GDK's */
    WireToError earlier = earlierWireToError[e->errorCode];
    return earlier != nullptr ? earlier(dpy, out, e) : True;
  }
  if (goneWindowErrors++ == 0) {
    char detail[160];
    snprintf(detail, sizeof detail, "%s %u about X resource 0x%lx (request %u); later ones are not logged",
             errorName(e->errorCode), (unsigned)e->errorCode, (unsigned long)e->resourceID,
             (unsigned)e->majorCode);
    plat_core_log("Ignored an X error about a window of ours that is already gone:", detail);
  }
  return False;
}

/* The connection to the X server broke (the server ended, or another client
** killed ours with XKillClient). Nothing may be sent to the display again,
** and GDK, which was never meant to go on after this, is not returned to:
** the program's end runs from here with every call of this back end turned
** into nothing (displayLost), and the process ends with exit code 0, its
** options and unsaved work saved on the way (plat_session_display_lost).
** An Xlib call made meanwhile meets the same broken connection and comes
** back here, where it is let go at once. */
static int
onXIOError(Display *)
{
  if (displayLost) return 0;
  displayLost = 1;
  plat_core_log("The connection to the display was lost:", "ending as at the end of the session");
  plat_session_display_lost();
  return 0;
}

/* Xlib ends the process once the handler above returns; that happens only
** for the calls made after the loss, which must simply fail. */
static void
onXIOErrorExit(Display *, void *)
{
}

static void
installXErrorHandlers(GdkDisplay *display)
{
  Display *dpy = GDK_DISPLAY_XDISPLAY(display);
  for (int code = 1; code <= LastExtensionError; code++)
    if (namesAResource((u32)code)) earlierWireToError[code] = XESetWireToError(dpy, code, onXError);
  XSetIOErrorHandler(onXIOError);
  XSetIOErrorExitHandler(dpy, onXIOErrorExit, nullptr);
}

MVBool
plat_gtk_display_lost(void)
{
  return displayLost;
}

static MVStatus
startGtk(int *argc, char ***argv)
{
  if (gtkStarted) return MV_OK;
  gdk_set_allowed_backends("x11,*"); /* X11 first: Wayland cannot place or raise windows */
  /* The program draws into image surfaces of its own and never asks GDK for
  ** OpenGL; left on, GDK's X11 start loads the GL driver only to choose
  ** visuals for it (with a software renderer: LLVM, half a second of the
  ** start on a busy machine, and its teardown at the end). GTK reads the
  ** setting once, at its start; a user's own GDK_GL is kept, and ours is not
  ** handed on to the programs the program starts. */
  MVBool glOffByUs = g_getenv("GDK_GL") == nullptr && g_setenv("GDK_GL", "disable", FALSE);
  gboolean started = gtk_init_check(argc, argv);
  if (glOffByUs) g_unsetenv("GDK_GL");
  if (!started) return MV_ERR_OPEN;
  /* GTK takes the user's locale; numbers in the text formats (descriptions,
  ** SVG, EPS, options) are written and read in the C locale's form */
  setlocale(LC_NUMERIC, "C");
  gtkStarted = 1;
  GdkDisplay *display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) {
    gdk_window_add_filter(nullptr, onXEvent, nullptr);
    installXErrorHandlers(display);
    gdk_event_handler_set(onGdkEvent, nullptr, nullptr);
  }
  return MV_OK;
}

MVStatus
plat_gtk_start(int *argc, char ***argv)
{
  return startGtk(argc, argv);
}

/* ---- Events to messages --------------------------------------------------- */

static u32
modsFromState(guint state)
{
  u32 mods = 0;
  if (state & GDK_SHIFT_MASK) mods |= PLAT_MOD_SHIFT;
  if (state & GDK_CONTROL_MASK) mods |= PLAT_MOD_CTRL;
  if (state & GDK_MOD1_MASK) mods |= PLAT_MOD_ALT;
  if (state & GDK_BUTTON1_MASK) mods |= PLAT_MOD_LBUTTON;
  if (state & GDK_BUTTON3_MASK) mods |= PLAT_MOD_RBUTTON;
  return mods;
}

/* The key code of a GDK key value: PLAT_KEY_* or a code point; 0 for none. */
static u32
keyFromKeyval(guint keyval)
{
  switch (keyval) {
  case GDK_KEY_Escape: return PLAT_KEY_ESCAPE;
  case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return PLAT_KEY_RETURN;
  case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return PLAT_KEY_TAB;
  case GDK_KEY_BackSpace: return PLAT_KEY_BACKSPACE;
  case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return PLAT_KEY_DELETE;
  case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return PLAT_KEY_INSERT;
  case GDK_KEY_Left: case GDK_KEY_KP_Left: return PLAT_KEY_LEFT;
  case GDK_KEY_Right: case GDK_KEY_KP_Right: return PLAT_KEY_RIGHT;
  case GDK_KEY_Up: case GDK_KEY_KP_Up: return PLAT_KEY_UP;
  case GDK_KEY_Down: case GDK_KEY_KP_Down: return PLAT_KEY_DOWN;
  case GDK_KEY_Home: case GDK_KEY_KP_Home: return PLAT_KEY_HOME;
  case GDK_KEY_End: case GDK_KEY_KP_End: return PLAT_KEY_END;
  case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return PLAT_KEY_PAGEUP;
  case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return PLAT_KEY_PAGEDOWN;
  case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return PLAT_KEY_SHIFT;
  case GDK_KEY_Control_L: case GDK_KEY_Control_R: return PLAT_KEY_CONTROL;
  case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: return PLAT_KEY_ALT;
  case GDK_KEY_Menu: return PLAT_KEY_MENU;
  case GDK_KEY_Help: return PLAT_KEY_F1; /* the program treats both alike */
  default: break;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return PLAT_KEY_F1 + (keyval - GDK_KEY_F1);
  return gdk_keyval_to_unicode(keyval);
}

/* The character a key press types, 0 for none. */
static u32
charFromKey(u32 key, u32 mods)
{
  if (mods & (PLAT_MOD_CTRL | PLAT_MOD_ALT)) return 0;
  switch (key) {
  case PLAT_KEY_RETURN: return 13;
  case PLAT_KEY_TAB: return 9;
  case PLAT_KEY_BACKSPACE: return 8;
  case PLAT_KEY_ESCAPE: return 27;
  default: break;
  }
  return key >= 0x20 && key < 0x110000 && key != 0x7F ? key : 0;
}

/* Text the input method committed: one PM_CHAR per code point. */
static void
onCommit(GtkIMContext *, const gchar *str, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  if (str == nullptr || !g_utf8_validate(str, -1, nullptr)) return;
  for (const gchar *p = str; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c < 0x20 || c == 0x7F) continue; /* control characters are keys, not text */
    PlatMsg m = {};
    m.win = win;
    m.kind = PM_CHAR;
    m.key = c;
    plat_core_input(&m);
  }
}

/* Reads from the X server which of the keys the core keeps (Esc, Shift, Ctrl,
** Alt) are down now. A key-up can come to no window of ours: Esc stops a job
** and closes its progress window, and its release goes to whatever has the
** focus then, perhaps nothing, and the next focus-in may never come (no
** window manager). So each key press, click and focus-in of ours reads the
** keyboard afresh before it is handled. */
static void
syncHeldKeys(GtkWidget *w)
{
  GdkDisplay *d = gtk_widget_get_display(w);
  if (!GDK_IS_X11_DISPLAY(d)) return;
  Display *x = gdk_x11_display_get_xdisplay(d);
  char map[32];
  XQueryKeymap(x, map);
  auto down = [&](KeySym a, KeySym b) {
    for (KeySym ks : {a, b}) {
      KeyCode kc = ks != NoSymbol ? XKeysymToKeycode(x, ks) : 0;
      if (kc != 0 && (map[kc >> 3] & (1 << (kc & 7)))) return (MVBool)1;
    }
    return (MVBool)0;
  };
  plat_core_keys_now(down(XK_Escape, NoSymbol), down(XK_Shift_L, XK_Shift_R), down(XK_Control_L, XK_Control_R),
                     down(XK_Alt_L, XK_Alt_R));
}

/* The window the program made active whose focus has not come yet. The
** program takes a window it activates for the active one at once, as the
** desktop's own activation call does elsewhere, but the X server moves the
** focus only once the window manager has done what was asked, later on a
** slow machine: keys the user typed meanwhile, ahead of the manager (Return
** at once after the key that opens the conversion bar), still come to the
** window that had the focus, which would take them for its own (and close
** the bar). Until the server says where the focus went, or the user clicks
** another window of ours, they go to the window made active, where they
** would have gone had the manager been quick. */
static PlatWindow *focusAsked = nullptr;
/* The window of ours the server last said has the focus, or null. GTK's own
** mark of an active window stays on a window hidden with the focus. */
static PlatWindow *focusHeld = nullptr;
/* How many times the server has said a window of ours has the focus. */
static unsigned long focusInCount = 0;

/* The window of ours that takes a key the server gave to win. */
static PlatWindow *
keyTarget(PlatWindow *win)
{
  PlatWindow *to = focusAsked;
  if (to == nullptr || to == win || !plat_window_exists(to) || live(to) == nullptr || to->showState == PLAT_SHOW_HIDE)
    return win;
  return to;
}

/* Keys that came to the program's windows since a pop-up menu closed, until
** its choice is posted (plat_gtk_menu_popup_settled): GTK gives the choice
** only after it has closed the menu, and the keys the user typed after the
** click or Return that made it, which GTK may hand out before the menu's
** loop has ended, must act after it. Copies, in order. */
static MVBool popupClosing;
static std::vector<GdkEvent *> keysAfterPopup;

static gboolean
onKey(GtkWidget *w, GdkEventKey *ev, gpointer data)
{
  if (popupClosing) {
    keysAfterPopup.push_back(gdk_event_copy((GdkEvent *)ev));
    return TRUE;
  }
  if (ev->type == GDK_KEY_PRESS) syncHeldKeys(w);
  PlatWindow *win = keyTarget((PlatWindow *)data);
  GtkWin *g = gw(win);
  u32 key = keyFromKeyval(ev->keyval);
  u32 mods = modsFromState(ev->state);
  /* A press the program gives no meaning goes on to GTK's own handling of
  ** the window, which opens the bar's menus (Alt+letter, F10); the program
  ** keeps every other key to itself, so GTK never acts on one it uses. */
  if (ev->type == GDK_KEY_PRESS && key != 0 && plat_menubar_exists(win) && plat_core_key_is_for_menus(key, mods))
    return FALSE;
  /* the key message goes first, so the characters the method commits
  ** while it filters the key follow it; Ctrl and Alt combinations are
  ** commands and never reach the method */
  if (key != 0) {
    PlatMsg m = {};
    m.win = win;
    m.kind = ev->type == GDK_KEY_PRESS ? PM_KEYDOWN : PM_KEYUP;
    m.key = key;
    m.mods = mods;
    plat_core_input(&m);
  }
  MVBool taken = g && g->im && !(mods & (PLAT_MOD_CTRL | PLAT_MOD_ALT)) && gtk_im_context_filter_keypress(g->im, ev);
  if (key == 0) return taken ? TRUE : FALSE;
  u32 ch = ev->type == GDK_KEY_PRESS && !taken ? charFromKey(key, mods) : 0;
  if (ch != 0) {
    PlatMsg c = {};
    c.win = win;
    c.kind = PM_CHAR;
    c.key = ch;
    c.mods = mods;
    plat_core_input(&c);
  }
  return TRUE;
}

/* A key typed after the box that had the focus was answered, for the
** window behind it: that window may still be disabled by the box, until the
** box's loop has ended, and takes the key then. */
static void
onKeyAhead(GtkWidget *w, GdkEventKey *ev, PlatWindow *to)
{
  plat_core_input_ahead(1);
  onKey(w, ev, to);
  plat_core_input_ahead(0);
}

static gboolean
onButton(GtkWidget *w, GdkEventButton *ev, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE; /* GDK's own double clicks */
  if (ev->type == GDK_BUTTON_PRESS) syncHeldKeys(w);
  if (ev->type == GDK_BUTTON_PRESS && win != focusAsked) focusAsked = nullptr; /* the user chose where to work */
  MVBool press = ev->type == GDK_BUTTON_PRESS;
  PlatMsg m = {};
  m.win = win;
  m.x = (i32)ev->x;
  m.y = (i32)ev->y;
  m.mods = modsFromState(ev->state);
  if (ev->button == 1) {
    m.kind = press ? PM_LBUTTONDOWN : PM_LBUTTONUP;
    if (press) {
      gint dblTime = 400, dblDist = 5;
      g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &dblTime, "gtk-double-click-distance",
                   &dblDist, nullptr);
      if (lastPressValid && lastPressWin == win && ev->time - lastPressTime <= (guint32)dblTime &&
          std::abs(m.x - lastPressX) <= dblDist && std::abs(m.y - lastPressY) <= dblDist) {
        m.kind = PM_LBUTTONDBLCLK;
        lastPressValid = 0; /* a third press starts over */
      } else {
        lastPressValid = 1;
        lastPressTime = ev->time;
        lastPressX = m.x;
        lastPressY = m.y;
        lastPressWin = win;
      }
      m.mods |= PLAT_MOD_LBUTTON;
    } else {
      m.mods &= ~PLAT_MOD_LBUTTON;
    }
  } else if (ev->button == 3) {
    m.kind = press ? PM_RBUTTONDOWN : PM_RBUTTONUP;
    if (press) m.mods |= PLAT_MOD_RBUTTON;
    else m.mods &= ~PLAT_MOD_RBUTTON;
  } else {
    return FALSE;
  }
  plat_core_input(&m);
  return TRUE;
}

/* Queues a pointer message at (x,y) of win's client area. */
static void
pointerInput(PlatWindow *win, u32 kind, gdouble x, gdouble y, guint state, i32 wheel)
{
  PlatMsg m = {};
  m.win = win;
  m.kind = kind;
  m.x = (i32)x;
  m.y = (i32)y;
  m.mods = modsFromState(state);
  m.wheel = wheel;
  plat_core_input(&m);
}

static gboolean
onMotion(GtkWidget *, GdkEventMotion *ev, gpointer data)
{
  pointerInput((PlatWindow *)data, PM_MOUSEMOVE, ev->x, ev->y, ev->state, 0);
  return TRUE;
}

/* A wheel's click is a notch (120); a touchpad, or a wheel that turns
** finely, sends smooth deltas, 1.0 a notch, which pass on as their share of
** one (the window adds them up). */
static gboolean
onScroll(GtkWidget *, GdkEventScroll *ev, gpointer data)
{
  i32 wheel = 0;
  if (ev->direction == GDK_SCROLL_UP) wheel = 120;
  else if (ev->direction == GDK_SCROLL_DOWN) wheel = -120;
  else if (ev->direction == GDK_SCROLL_SMOOTH && std::isfinite(ev->delta_y))
    wheel = (i32)std::clamp(-ev->delta_y * 120.0, -1e6, 1e6);
  if (wheel == 0) return FALSE;
  pointerInput((PlatWindow *)data, PM_MOUSEWHEEL, ev->x, ev->y, ev->state, wheel);
  return TRUE;
}

static gboolean
onDelete(GtkWidget *, GdkEvent *, gpointer data)
{
  PlatMsg m = {};
  m.win = (PlatWindow *)data;
  m.kind = PM_CLOSE;
  plat_core_input(&m);
  return TRUE; /* the procedure decides whether the window goes */
}

/* The GTK window is being destroyed, and not by plat_window_destroy (which
** disconnects this first): by GTK, or after another client destroyed its X
** window. The platform window stays until the program destroys it; its
** procedure hears PM_CLOSE, as when the user closes it, and finds it gone. */
static void
onDestroyed(GtkWidget *, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  GtkWin *g = live(win);
  if (g == nullptr) return;
  g->gone = 1;
  g->window = g->area = nullptr;
  if (lastPressWin == win) lastPressValid = 0;
  plat_core_window_gone(win);
}

/* Sees every X event before GDK does. When another client destroys one of
** our top-level X windows, GDK would warn that it was unexpectedly destroyed
** and GTK would go on using the dead window; destroying the GTK window here
** first (the X errors of tearing down an X window that no longer exists are
** expected, and ignored) makes GDK take the notice quietly. */
static GdkFilterReturn
onXEvent(GdkXEvent *xevent, GdkEvent *, gpointer)
{
  const XEvent *xe = (const XEvent *)xevent;
  if (xe->type != DestroyNotify) return GDK_FILTER_CONTINUE;
  for (size_t i = 0; i < plat_core_window_count(); i++) {
    GtkWin *g = live(plat_core_window_at(i));
    GdkWindow *gdkWin = g != nullptr ? gtk_widget_get_window(g->window) : nullptr;
    if (gdkWin == nullptr || GDK_WINDOW_XID(gdkWin) != xe->xdestroywindow.window) continue;
    GdkDisplay *d = gdk_window_get_display(gdkWin);
    gdk_x11_display_error_trap_push(d);
    gtk_widget_destroy(g->window); /* onDestroyed marks it gone */
    gdk_x11_display_error_trap_pop_ignored(d);
    break;
  }
  return GDK_FILTER_CONTINUE;
}

/* The window that lost the focus, while it is not yet known whether another
** window of the program takes it. The server reports the focus leaving one
** window before it reports the next one getting it: taken at its word, the
** program would seem to lose the focus between two of its own windows, and
** the brush window, kept above the others only while the program has the
** focus, would drop behind the window the user clicked. */
static PlatWindow *focusLeaving = nullptr;
static guint focusLeavingIdle = 0;
/* The window whose pop-up menu is open: the menu holds the keyboard, which
** the server reports as the focus leaving the window, but the program keeps
** it (the desktop still shows the window active, and it is again when the
** menu closes). */
static PlatWindow *popupOwner = nullptr;

static gboolean
focusLeftProgram(gpointer)
{
  focusLeavingIdle = 0;
  PlatWindow *win = focusLeaving;
  focusLeaving = nullptr;
  if (win != nullptr && plat_active_window() == win) plat_core_set_active(nullptr);
  return G_SOURCE_REMOVE;
}

static gboolean
onFocus(GtkWidget *w, GdkEventFocus *ev, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  GtkWin *g = gw(win);
  if (g && g->im) {
    if (ev->in) gtk_im_context_focus_in(g->im);
    else gtk_im_context_focus_out(g->im);
  }
  if (ev->in) {
    /* a window the program has hidden is not active, whatever focus change
    ** the server still reports for it */
    if (win->showState == PLAT_SHOW_HIDE) return FALSE;
    if (focusLeavingIdle != 0) g_source_remove(focusLeavingIdle);
    focusLeavingIdle = 0;
    focusLeaving = nullptr;
    focusAsked = nullptr; /* the server has said where the focus is */
    focusHeld = win;
    focusInCount++;
    plat_core_set_active(win); /* straight from the window that had it */
    /* keys pressed or released while another window had the focus */
    syncHeldKeys(w);
  } else {
    if (focusHeld == win) focusHeld = nullptr;
    if (plat_active_window() == win && popupOwner == nullptr) {
      /* the events that follow tell whether another window of ours takes it */
      focusLeaving = win;
      if (focusLeavingIdle == 0) focusLeavingIdle = g_idle_add(focusLeftProgram, nullptr);
    }
  }
  return FALSE;
}

/* The client area is the drawing area, not the whole top-level window: a
** menu bar or toolbar GTK adds above it must not leave the surface the
** wrong size. Its place in the top-level window and its size, read from
** GTK's own layout (no request to the X server), or 0 before it has an
** allocation. */
static MVBool
areaInWindow(PlatWindow *win, gint *ax, gint *ay, gint *w, gint *h)
{
  GtkWin *g = gw(win);
  GtkWidget *a = g->area, *top = g->window;
  if (a == nullptr || top == nullptr || gtk_widget_get_window(top) == nullptr || !gtk_widget_get_realized(a))
    return 0;
  *w = gtk_widget_get_allocated_width(a);
  *h = gtk_widget_get_allocated_height(a);
  if (*w <= 1 && *h <= 1) return 0; /* not allocated yet */
  if (!gtk_widget_translate_coordinates(a, top, 0, 0, ax, ay)) *ax = *ay = 0;
  return 1;
}

static gint lastFrame[4]; /* the frame of the last main window framed */
static MVBool lastFrameKnown;

/* A decorated window of the normal kind, as main windows are: the kind whose
** frame the manager draws alike for each. */
static MVBool
framedAsMainWindows(GtkWin *g)
{
  GtkWindow *w = GTK_WINDOW(g->window);
  return gtk_window_get_decorated(w) && gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_NORMAL;
}

/* Takes the window manager's frame around the top-level window, at top on
** the screen, from the frame extents GDK reads, when they enclose it. Each
** is a request of its own to the X server, so while the manager reparents
** the window (when it shows, hides or frames it) the origin and the extents
** may be read on either side of that change, or the extents as a 1 x 1
** window at 0, 0: such a reading is left out and the frame known before is
** kept, or a frame's extents would go into the client's place and size. */
static void
takeFrame(GtkWin *g, GdkWindow *gdkWin, const MVRect &top)
{
  GdkRectangle fr;
  gdk_window_get_frame_extents(gdkWin, &fr);
  if (fr.x > top.x || fr.y > top.y || fr.x + fr.width < top.x + top.w || fr.y + fr.height < top.y + top.h) return;
  g->frame[0] = top.x - fr.x;
  g->frame[1] = top.y - fr.y;
  g->frame[2] = fr.x + fr.width - (top.x + top.w);
  g->frame[3] = fr.y + fr.height - (top.y + top.h);
  if (!gdk_window_is_viewable(gdkWin)) return; /* not framed yet: no frame to go by */
  g->framed = 1;
  if (framedAsMainWindows(g)) {
    memcpy(lastFrame, g->frame, sizeof lastFrame);
    lastFrameKnown = 1;
  }
}

/* The window is asked to stand with its frame's top-left corner at x, y:
** its origin will be that plus the frame, which a window not framed yet is
** taken to get as the last main window got it. */
static void
expectPlace(GtkWin *g, gint x, gint y)
{
  if (!g->framed && lastFrameKnown && framedAsMainWindows(g)) memcpy(g->frame, lastFrame, sizeof g->frame);
  g->expectX = x + g->frame[0];
  g->expectY = y + g->frame[1];
  g->expected = 1;
}

/* The decorations around the client area r: the manager's frame around the
** top-level window top, and what the window holds besides the area. */
static void
setClientFrame(PlatWindow *win, const MVRect &top, const MVRect &r)
{
  const gint *f = gw(win)->frame;
  win->frameLeft = f[0] + std::max(0, r.x - top.x);
  win->frameTop = f[1] + std::max(0, r.y - top.y);
  win->frameRight = f[2] + std::max(0, top.x + top.w - (r.x + r.w));
  win->frameBottom = f[3] + std::max(0, top.y + top.h - (r.y + r.h));
}

/* A window placed over its owner (a question about the document the owner
** opens) is placed from where the owner stands then; an owner just shown
** may not have been placed by the window manager yet, and stands wherever
** its X window was made until the manager has put it where it goes. Each
** move of the owner until then moves such windows with it, so that they
** stand over it whichever of the two the manager shows first. An owner
** the manager shows where it was made may still be moved to its place
** after (openbox does so on a busy machine): the windows follow it until
** the manager has shown them too, by when it has placed the owner. */
MVBool plat_gtk_window_settled(PlatWindow *win);

static void
moveFollowers(PlatWindow *owner, const MVRect &before)
{
  if (!plat_window_exists(owner)) return;
  i32 dx = owner->client.x - before.x, dy = owner->client.y - before.y;
  MVBool settled = plat_gtk_window_settled(owner);
  for (size_t i = 0; i < plat_core_window_count(); i++) {
    PlatWindow *f = plat_core_window_at(i);
    GtkWin *g = f != nullptr && f->owner == owner ? live(f) : nullptr;
    if (g == nullptr || !g->followsOwner) continue;
    if (dx != 0 || dy != 0) {
      MVRect fr{};
      plat_window_get_frame_rect(f, &fr);
      plat_window_move(f, fr.x + dx, fr.y + dy, f->client.w, f->client.h, 0);
    }
    if (settled && plat_gtk_window_settled(f)) g->followsOwner = 0;
  }
}

static gboolean
onConfigure(GtkWidget *w, GdkEventConfigure *ev, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  GdkWindow *gdkWin = gtk_widget_get_window(w);
  if (gdkWin == nullptr) return FALSE;
  /* a hidden window keeps the place it was shown at: the manager moves a
  ** withdrawn window back to the root as it likes, and the next show puts it
  ** where GTK keeps it */
  if (win->showState == PLAT_SHOW_HIDE) return FALSE;
  gint ox = 0, oy = 0, ax = 0, ay = 0, aw = 0, ah = 0;
  gdk_window_get_origin(gdkWin, &ox, &oy); /* the one reading of the place this event is about */
  MVRect top = {ox, oy, ev->width, ev->height}, r = top;
  /* the area keeps its place inside the window; its new size comes with the
  ** allocation that follows a resize */
  if (areaInWindow(win, &ax, &ay, &aw, &ah) && aw == ev->width) r = MVRect{ox + ax, oy + ay, aw, ev->height - ay};
  takeFrame(gw(win), gdkWin, top);
  setClientFrame(win, top, r);
  MVRect before = win->client;
  plat_core_geometry(win, &r, win->showState);
  moveFollowers(win, before);
  /* the size the window goes back to from the maximised state: the window
  ** manager keeps it, but forgets it with the X window (hideAsNewWindow) */
  const GdkWindowState whole = (GdkWindowState)(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                                 GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
  GtkWin *g = live(win);
  MVRect normal{};
  if (g != nullptr && win->showState == PLAT_SHOW_NORMAL && (gdk_window_get_state(gdkWin) & whole) == 0 &&
      gtkWindowGetPlacement(win, &normal) && normal.w > 0 && normal.h > 0) {
    g->normal = normal;
    g->normalKnown = 1;
  }
  return FALSE;
}

static void
onAreaAllocate(GtkWidget *, GdkRectangle *, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  gint ax = 0, ay = 0, aw = 0, ah = 0, ox = 0, oy = 0;
  GtkWin *g = gw(win);
  GtkWidget *topWidget = g->window;
  GdkWindow *gdkWin = gtk_widget_get_window(topWidget);
  if (gdkWin == nullptr || !areaInWindow(win, &ax, &ay, &aw, &ah) || (aw == win->client.w && ah == win->client.h))
    return;
  /* A window just shown is laid out before the manager has placed it: it
  ** still stands where its X window was made (the screen's corner), and
  ** code that runs before the manager's word (a question its document asks
  ** as it opens, placed over it) must find it where it is going. */
  MVBool placing = g->expected && !gdk_window_is_viewable(gdkWin);
  if (placing) {
    ox = g->expectX;
    oy = g->expectY;
  } else {
    gdk_window_get_origin(gdkWin, &ox, &oy);
  }
  MVRect top = {ox, oy, gtk_widget_get_allocated_width(topWidget), gtk_widget_get_allocated_height(topWidget)};
  MVRect r = {ox + ax, oy + ay, aw, ah};
  if (!placing) takeFrame(g, gdkWin, top);
  setClientFrame(win, top, r);
  MVRect before = win->client;
  plat_core_geometry(win, &r, win->showState);
  moveFollowers(win, before);
}

static gboolean
onWindowState(GtkWidget *, GdkEventWindowState *ev, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  GdkWindowState s = ev->new_window_state;
  if ((s & GDK_WINDOW_STATE_WITHDRAWN) || win->showState == PLAT_SHOW_HIDE) return FALSE;
  int state = (s & GDK_WINDOW_STATE_ICONIFIED)   ? PLAT_SHOW_MINIMIZED
              : (s & GDK_WINDOW_STATE_MAXIMIZED) ? PLAT_SHOW_MAXIMIZED
                                                 : PLAT_SHOW_NORMAL;
  if (state != win->showState) plat_core_geometry(win, &win->client, state);
  return FALSE;
}

static gboolean
onDraw(GtkWidget *, cairo_t *cr, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  if (!plat_window_exists(win) || live(win) == nullptr) return FALSE;
  /* The pending invalidation is painted here whole, but this draw copies to
  ** the screen only its own region (an exposure, a titlebar): what was
  ** painted outside it must be drawn once more, or the screen keeps the old
  ** pixels there (a cancelled candidate, a stale pane) while the surface
  ** is already right. */
  MVBool hadPending = win->dirty;
  MVRect painted = win->dirtyRect;
  gw(win)->inDraw = 1;
  plat_core_paint_pending(win);
  if (!plat_window_exists(win) || live(win) == nullptr) return TRUE; /* the procedure destroyed it */
  gw(win)->inDraw = 0;
  PlatSurface *s = &win->surface;
  cairo_set_source_rgb(cr, 1, 1, 1); /* beyond the surface while a resize is on its way */
  cairo_paint(cr);
  cairo_surface_t *img = cairo_image_surface_create_for_data((unsigned char *)s->pixels, CAIRO_FORMAT_RGB24,
                                                             s->width, s->height, (int)(s->stride * 4));
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(img);
  GdkRectangle clip;
  if (hadPending && painted.w > 0 && painted.h > 0 &&
      (!gdk_cairo_get_clip_rectangle(cr, &clip) || painted.x < clip.x || painted.y < clip.y ||
       painted.x + painted.w > clip.x + clip.width || painted.y + painted.h > clip.y + clip.height))
    gtk_widget_queue_draw_area(gw(win)->area, painted.x, painted.y, painted.w, painted.h);
  return TRUE;
}

static void
onDragReceived(GtkWidget *, GdkDragContext *, gint x, gint y, GtkSelectionData *sel, guint, guint, gpointer data)
{
  gchar **uris = gtk_selection_data_get_uris(sel);
  if (uris == nullptr) return;
  char *list = plat_gtk_drop_list((const char *const *)uris);
  g_strfreev(uris);
  if (list == nullptr) return;
  if (*list == 0) {
    free(list);
    return;
  }
  PlatMsg m = {};
  m.win = (PlatWindow *)data;
  m.kind = PM_DROPFILES;
  m.x = x;
  m.y = y;
  m.text = list;
  plat_core_input(&m);
}

/* Whether a file:// URI's host names this computer: none, "localhost" or
** the computer's own name. */
static MVBool
isThisComputer(const char *host)
{
  return host == nullptr || *host == 0 || g_ascii_strcasecmp(host, "localhost") == 0 ||
         g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

/* The text of PM_DROPFILES for the dropped URIs: each local file's path
** ended by '\n'; a path that holds a '\n' itself goes as its file:// URI,
** every byte beyond the URI's own escaped, which the file command reads. A
** file:// URI of another computer goes as it came, for the program to
** refuse (its path names no file of this one); what is no file at all is
** left out. */
char *
plat_gtk_drop_list(const char *const *uris)
{
  std::string list;
  for (const char *const *u = uris; u != nullptr && *u != nullptr; u++) {
    gchar *host = nullptr;
    gchar *path = g_filename_from_uri(*u, &host, nullptr);
    MVBool elsewhere = path != nullptr && !isThisComputer(host) && strchr(*u, '\n') == nullptr;
    g_free(host);
    if (elsewhere) {
      list += *u;
      list += '\n';
    }
    if (path == nullptr || elsewhere) {
      g_free(path);
      continue;
    }
    if (strchr(path, '\n') == nullptr) {
      list += path;
      list += '\n';
    } else if (gchar *uri = g_filename_to_uri(path, nullptr, nullptr)) {
      list += uri;
      list += '\n';
      g_free(uri);
    }
    g_free(path);
  }
  return strdup(list.c_str());
}

/* The shapes GDK has no name for, drawn 32 x 32 with a white rim so that
** they show on dark and light text alike. */
static GdkCursor *
drawnCursor(GdkDisplay *display, PlatCursor c)
{
  cairo_surface_t *surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t *cr = cairo_create(surf);
  int hx = 8, hy = 8;
  if (c == PLAT_CURSOR_BRUSH) {
    hx = 0;
    hy = 19;
    for (int pass = 0; pass < 2; pass++) { /* white rim, then black */
      cairo_set_source_rgb(cr, pass ? 0 : 1, pass ? 0 : 1, pass ? 0 : 1);
      cairo_set_line_width(cr, pass ? 2 : 4);
      cairo_move_to(cr, 1, 18); /* the tip */
      cairo_line_to(cr, 5, 14);
      cairo_stroke(cr);
      cairo_set_line_width(cr, pass ? 1.5 : 3.5);
      cairo_move_to(cr, 5, 14); /* the handle */
      cairo_line_to(cr, 19, 1);
      cairo_stroke(cr);
    }
  } else { /* the mouth: lips round an open dark inside */
    cairo_save(cr);
    cairo_translate(cr, 9, 9);
    cairo_scale(cr, 8, 5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * G_PI);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.25, 0, 0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  GdkCursor *cur = gdk_cursor_new_from_surface(display, surf, hx, hy);
  cairo_surface_destroy(surf);
  return cur;
}

static void
applyCursor(PlatWindow *win)
{
  if (live(win) == nullptr) return;
  GdkWindow *gdkWin = gtk_widget_get_window(gw(win)->area);
  if (gdkWin == nullptr) return;
  static const char *const names[] = {"default", "text", "wait", "pointer", "crosshair", "ns-resize",
                                      "ew-resize", "grabbing"};
  PlatCursor c = win->cursor < PLAT_CURSOR_COUNT ? win->cursor : PLAT_CURSOR_ARROW;
  GdkDisplay *display = gdk_window_get_display(gdkWin);
  if (cursors[c] == nullptr)
    cursors[c] = c > PLAT_CURSOR_GRAB ? drawnCursor(display, c) : gdk_cursor_new_from_name(display, names[c]);
  gdk_window_set_cursor(gdkWin, cursors[c]); /* null (no such shape) is the parent's arrow */
}

PlatCursor
plat_gtk_shown_cursor(PlatWindow *win)
{
  GdkWindow *gdkWin = live(win) ? gtk_widget_get_window(gw(win)->area) : nullptr;
  GdkCursor *shown = gdkWin ? gdk_window_get_cursor(gdkWin) : nullptr;
  for (int c = 0; shown != nullptr && c < PLAT_CURSOR_COUNT; c++)
    if (cursors[c] == shown) return (PlatCursor)c;
  return PLAT_CURSOR_COUNT;
}

static void
onRealize(GtkWidget *a, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  GtkWin *g = gw(win);
  if (g && g->im) gtk_im_context_set_client_window(g->im, gtk_widget_get_window(a));
  applyCursor(win);
  /* The area is allocated before it is realized, when its place cannot be
  ** read yet, and without a window manager no configure event follows: take
  ** its place and size now, or the client area would stay the whole window,
  ** menu bar included. */
  onAreaAllocate(a, nullptr, data);
}

/* ---- Windows ------------------------------------------------------------------ */

static MVBool
gtkWindowCreate(PlatWindow *win, const PlatWindowSpec *spec)
{
  if (displayLost) return 0;
  GtkWin *g = (GtkWin *)calloc(1, sizeof *g);
  if (g == nullptr) return 0;
  win->native = g;
  GtkWidget *w = g->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow *gwin = GTK_WINDOW(w);
  gchar *title = validUtf8(win->title);
  gtk_window_set_title(gwin, title);
  g_free(title);
  if (spec->flags & PLAT_WIN_NODECOR) gtk_window_set_decorated(gwin, FALSE);
  if (spec->flags & PLAT_WIN_TOPMOST) gtk_window_set_keep_above(gwin, TRUE);
  if (parentOf(win->owner) != nullptr) gtk_window_set_transient_for(gwin, parentOf(win->owner));
  if (spec->flags & PLAT_WIN_POPUP) {
    MVBool modal = (spec->flags & PLAT_WIN_MODAL) != 0;
    gtk_window_set_type_hint(gwin, modal ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(gwin, TRUE);
    if (!modal) gtk_window_set_focus_on_map(gwin, FALSE);
  }
  gtk_window_set_default_size(gwin, win->client.w, win->client.h);
  if (win->client.x >= 0 && win->client.y >= 0) {
    gtk_window_move(gwin, win->client.x, win->client.y);
    /* placed over an owner whose place is not known yet */
    if ((spec->flags & PLAT_WIN_POPUP) && plat_window_exists(win->owner) && !plat_gtk_window_settled(win->owner))
      g->followsOwner = 1;
  } else {
    win->client.x = win->client.y = 0; /* the window manager places it; configure tells where */
  }
  gtk_widget_add_events(w, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(w, "delete-event", G_CALLBACK(onDelete), win);
  g_signal_connect(w, "destroy", G_CALLBACK(onDestroyed), win);
  g_signal_connect(w, "key-press-event", G_CALLBACK(onKey), win);
  g_signal_connect(w, "key-release-event", G_CALLBACK(onKey), win);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(onFocus), win);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(onFocus), win);
  g_signal_connect(w, "configure-event", G_CALLBACK(onConfigure), win);
  g_signal_connect(w, "window-state-event", G_CALLBACK(onWindowState), win);

  GtkWidget *a = g->area = gtk_drawing_area_new();
  gtk_widget_add_events(a, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(a, "draw", G_CALLBACK(onDraw), win);
  g_signal_connect(a, "button-press-event", G_CALLBACK(onButton), win);
  g_signal_connect(a, "button-release-event", G_CALLBACK(onButton), win);
  g_signal_connect(a, "motion-notify-event", G_CALLBACK(onMotion), win);
  g_signal_connect(a, "scroll-event", G_CALLBACK(onScroll), win);
  g_signal_connect(a, "realize", G_CALLBACK(onRealize), win);
  g_signal_connect(a, "size-allocate", G_CALLBACK(onAreaAllocate), win);
  if (spec->flags & PLAT_WIN_ACCEPT_DROPS) {
    static GtkTargetEntry uriList = {(gchar *)"text/uri-list", 0, 0};
    gtk_drag_dest_set(a, GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(a, "drag-data-received", G_CALLBACK(onDragReceived), win);
  }
  g->im = gtk_im_multicontext_new();
  g_signal_connect(g->im, "commit", G_CALLBACK(onCommit), win);
  /* a box, so that a menu bar can go above the drawing area */
  g->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(w), g->box);
  gtk_box_pack_end(GTK_BOX(g->box), a, TRUE, TRUE, 0);
  gtk_widget_show(a);
  gtk_widget_show(g->box);
  gtk_widget_realize(w);
  return 1;
}

/* Moves the X focus to the window to, which must be shown; 1 when asked. */
static MVBool
focusTo(PlatWindow *to)
{
  GtkWin *o = plat_window_exists(to) ? live(to) : nullptr;
  if (o == nullptr || to->showState == PLAT_SHOW_HIDE || to->showState == PLAT_SHOW_MINIMIZED) return 0;
  GdkWindow *gdkTo = gtk_widget_get_window(o->window);
  GdkDisplay *d = gdkTo ? gdk_window_get_display(gdkTo) : nullptr;
  if (d == nullptr || !GDK_IS_X11_DISPLAY(d) || !gdk_window_is_viewable(gdkTo)) return 0;
  gdk_x11_display_error_trap_push(d);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(d), GDK_WINDOW_XID(gdkTo), RevertToParent, CurrentTime);
  gdk_x11_display_error_trap_pop_ignored(d);
  return 1;
}

/* ---- Keys that come after their window has gone ------------------------------ */

/* A top-level window that goes while it has the focus (a box answered by a
** Return) still gets the keys the user typed after that Return and before
** the focus left it: the X server sent them to it, and GDK, which finds no
** window for an event of a window destroyed, would drop them. So the focus
** is moved first to the window that takes over, where every later key
** comes; a round trip to the server then brings the keys sent before that
** move into the program, and the window, hidden, lives until they have been
** handled (an idle of low priority runs once GDK has handed out the events
** waiting), passing each on to the window that took over. A window that
** goes before it has the focus may still get it: the window manager, late
** on a busy machine, comes to the request to show it only after the user
** has answered it (Esc at once after the key that opens the look-up box),
** and then maps it and gives it the focus. It is not hidden before the
** manager has mapped it, so that the focus given then is moved on as
** above. */
static const char *const heirKey = "mirvak-key-heir";

/* The window of ours that has the keyboard now, or null. */
static PlatWindow *
keyHolder(void)
{
  if (focusAsked != nullptr && live(focusAsked) != nullptr && focusAsked->showState != PLAT_SHOW_HIDE) return focusAsked;
  if (focusHeld != nullptr && live(focusHeld) != nullptr) return focusHeld;
  PlatWindow *active = plat_active_window();
  return active != nullptr && live(active) != nullptr ? active : nullptr;
}

/* The keys a box holds back from the moment one of its buttons is pressed
** from the keyboard until it has answered: GTK shows a button so pressed for
** a quarter of a second before it acts (and a file chooser then checks the
** name it saves to), while the keys typed meanwhile, which on a quick
** machine would have come after the answer, are not the box's to act on
** (they would be typed into the name being saved to). */
typedef struct KeyHold {
  MVBool holding;               /* a button was pressed; no answer yet */
  std::vector<GdkEvent *> held; /* copies, in order */
  guint settle;                 /* the source that looks whether the box has settled */
  gint64 clickedAt;             /* when the button acted without an answer (0: not yet) */
} KeyHold;
static const char *const holdKey = "mirvak-key-hold";

/* A key that came to a window already answered or gone: the window named
** as its heir takes it while it lives, else the one with the keyboard. A
** box holding keys keeps this one too. */
static gboolean
onKeyForHeir(GtkWidget *w, GdkEventKey *ev, gpointer)
{
  KeyHold *h = (KeyHold *)g_object_get_data(G_OBJECT(w), holdKey);
  if (h != nullptr && h->holding && g_object_get_data(G_OBJECT(w), heirKey) == nullptr) {
    h->held.push_back(gdk_event_copy((GdkEvent *)ev));
    return TRUE;
  }
  if (g_object_get_data(G_OBJECT(w), heirKey) == nullptr) return FALSE; /* not answered yet: its own */
  PlatWindow *heir = (PlatWindow *)g_object_get_data(G_OBJECT(w), heirKey);
  PlatWindow *to = plat_window_exists(heir) && live(heir) != nullptr ? heir : keyHolder();
  if (to != nullptr) onKeyAhead(w, ev, to);
  return TRUE;
}

/* Every event GDK hands out comes here first: a key for a window already
** retired (answered, hidden, not yet destroyed) is its heir's. GTK itself
** would drop a key pressed on a window it has hidden; the server sent it
** while the window still had the focus. */
static void
onGdkEvent(GdkEvent *ev, gpointer)
{
  if ((ev->type == GDK_KEY_PRESS || ev->type == GDK_KEY_RELEASE) && ev->any.window != nullptr) {
    gpointer user = nullptr;
    gdk_window_get_user_data(gdk_window_get_toplevel(ev->any.window), &user);
    GtkWidget *top = user != nullptr && GTK_IS_WINDOW(user) ? GTK_WIDGET(user) : nullptr;
    if (top != nullptr && !gtk_widget_get_visible(top) && g_object_get_data(G_OBJECT(top), heirKey) != nullptr) {
      onKeyForHeir(top, &ev->key, nullptr);
      return;
    }
  }
  gtk_main_do_event(ev);
}

/* The keys that come to the window d once it has an heir are the heir's;
** connected before GTK's own handling of them (a box's, which are its own
** until it is answered). */
static void
passKeysOnceAnswered(GtkWidget *d)
{
  if (g_signal_handler_find(d, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)onKeyForHeir, nullptr)) return;
  g_signal_connect(d, "key-press-event", G_CALLBACK(onKeyForHeir), nullptr);
  g_signal_connect(d, "key-release-event", G_CALLBACK(onKeyForHeir), nullptr);
}

/* From now on the keys that come to w go to heir (null: to whichever window
** of ours has the keyboard). */
static void
keysGoToHeir(GtkWidget *w, PlatWindow *heir)
{
  static char anyWindow;
  g_object_set_data(G_OBJECT(w), heirKey, heir != nullptr ? (gpointer)heir : (gpointer)&anyWindow);
}

static gboolean
destroyLater(gpointer data)
{
  GtkWidget *w = (GtkWidget *)data;
  gtk_widget_destroy(w);
  g_object_unref(w);
  return G_SOURCE_REMOVE;
}

typedef struct RetiringWindow {
  GtkWidget *w;       /* referenced */
  PlatWindow *heir;   /* the window that takes its keys and, from it, the focus */
  MVBool focusMoved;  /* w had the focus, and it was given to heir */
  gint64 since;       /* when it retired, in GLib's monotonic microseconds */
  gint64 movedAt;     /* when the focus was given to heir */
  unsigned long focusInsThen; /* focusInCount then */
  guint source;       /* the timer that looks whether it may go; 0 before it runs */
} RetiringWindow;

/* The windows retiring now, each until it is hidden. */
static std::vector<RetiringWindow *> retiring;

/* Hides and destroys every window still retiring: the back end ends. */
static void
endRetiring(void)
{
  for (RetiringWindow *r : retiring) {
    if (r->source != 0) g_source_remove(r->source);
    gtk_widget_destroy(r->w);
    g_object_unref(r->w);
    delete r;
  }
  retiring.clear();
}

/* Whether the X server has the focus on the top-level window top or on a
** window inside it (GDK's own focus window, which a window manager that
** asks GDK to take the focus gets it put on). */
static MVBool
holdsXFocus(Display *dpy, Window top)
{
  Window f = None;
  int revert = 0;
  XGetInputFocus(dpy, &f, &revert);
  for (int depth = 0; f != None && f != PointerRoot && depth < 8; depth++) {
    if (f == top) return 1;
    Window root = None, parent = None, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, f, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    if (parent == root) return 0;
    f = parent;
  }
  return 0;
}

/* Whether the X server shows the top-level gdkWin: GDK takes a window for
** mapped as soon as it asks for it, while a window manager maps it only
** once it comes to the request. */
static MVBool
mappedOnServer(GdkWindow *gdkWin)
{
  GdkDisplay *d = gdk_window_get_display(gdkWin);
  XWindowAttributes a;
  gdk_x11_display_error_trap_push(d);
  Status ok = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(d), GDK_WINDOW_XID(gdkWin), &a);
  gdk_x11_display_error_trap_pop_ignored(d);
  return !ok || a.map_state != IsUnmapped; /* a window gone waits for nothing */
}

/* Gives the focus that the retiring window has to the window that takes
** over (r->heir, else the one with the keyboard). */
static void
moveFocusFromRetiring(RetiringWindow *r)
{
  if (!focusTo(r->heir)) focusTo(r->heir = keyHolder());
  r->focusMoved = r->heir != nullptr;
  r->movedAt = g_get_monotonic_time();
  r->focusInsThen = focusInCount;
}

/* Hides the retiring window r->w, unless it has the focus now: the focus
** then goes to the window that takes over first, and the window is hidden
** once it has come there (or with force). A window unmapped with the focus
** leaves it on nothing until the window manager chooses another, and the
** keys typed meanwhile are lost. The look at the focus and the unmapping
** are made with the X server held, so that no other client's request comes
** in between (the manager's giving r->w the focus, late on a busy machine);
** a focus given to r->w once it is unmapped is refused by the server.
** Whether it was hidden. */
static MVBool
hideUnlessFocused(RetiringWindow *r, MVBool force)
{
  GdkWindow *gdkWin = gtk_widget_get_window(r->w);
  GdkDisplay *d = gdkWin != nullptr ? gdk_window_get_display(gdkWin) : nullptr;
  if (displayLost || d == nullptr || !GDK_IS_X11_DISPLAY(d)) {
    gtk_widget_hide(r->w);
    return 1;
  }
  Display *dpy = GDK_DISPLAY_XDISPLAY(d);
  gdk_x11_display_grab(d);
  gdk_x11_display_error_trap_push(d);
  MVBool focused = holdsXFocus(dpy, GDK_WINDOW_XID(gdkWin));
  if (focused) moveFocusFromRetiring(r);
  MVBool hide = !focused || force || !r->focusMoved;
  if (hide) gtk_widget_hide(r->w);
  XSync(dpy, False);
  gdk_x11_display_error_trap_pop_ignored(d);
  gdk_x11_display_ungrab(d);
  return hide;
}

/* How long a retiring window waits for the window manager to map it: one
** that never comes (a manager that dropped the map) only keeps a window
** nobody sees a little longer. */
#define RETIRING_MAP_WAIT_US 30000000
/* How long it waits for the focus given away to come to the window that
** takes over, should the manager refuse it. */
#define RETIRING_FOCUS_WAIT_US 250000

/* Hides the retiring window once it may go without taking keys with it,
** and destroys it once the keys on their way to it have come.
** - A window shown but not yet mapped by the window manager waits until it
**   is: the manager maps and focuses it once it comes to the request, also
**   after the window was withdrawn, and GTK then unmaps it again with the
**   focus on it.
** - A window whose focus was given away waits until the window that takes
**   over has it: the keys the server sent to it before come first, and a
**   manager that has not yet seen the focus leave it takes its unmapping
**   for the loss of the focused window and puts the focus on a window of
**   its own for a moment, where keys typed then are lost. */
static gboolean
hideOnceSettled(gpointer data)
{
  RetiringWindow *r = (RetiringWindow *)data;
  GdkWindow *gdkWin = gtk_widget_get_window(r->w);
  gint64 now = g_get_monotonic_time();
  MVBool unmapped = !displayLost && gdkWin != nullptr && gtk_widget_get_visible(r->w) &&
                    !(gdk_window_get_state(gdkWin) & GDK_WINDOW_STATE_ICONIFIED) && !mappedOnServer(gdkWin);
  if (unmapped && now - r->since < RETIRING_MAP_WAIT_US) return G_SOURCE_CONTINUE;
  /* the heir may have held the focus before, as the program last heard */
  MVBool focusCame = !r->focusMoved || (focusHeld == r->heir && focusInCount != r->focusInsThen) ||
                     !plat_window_exists(r->heir);
  MVBool focusRefused = r->focusMoved && now - r->movedAt >= RETIRING_FOCUS_WAIT_US;
  if (!displayLost && !focusCame && !focusRefused) return G_SOURCE_CONTINUE;
  if (!hideUnlessFocused(r, focusRefused)) return G_SOURCE_CONTINUE;
  g_idle_add_full(G_PRIORITY_LOW, destroyLater, r->w, nullptr); /* takes the reference */
  retiring.erase(std::find(retiring.begin(), retiring.end(), r));
  delete r;
  return G_SOURCE_REMOVE;
}

/* Takes the top-level window w away once the keys on their way to it have
** come (see above); heir takes them, and the focus when w has it. */
static void
retireToplevel(GtkWidget *w, PlatWindow *heir)
{
  GdkWindow *gdkWin = gtk_widget_get_window(w);
  GdkDisplay *d = gdkWin != nullptr ? gdk_window_get_display(gdkWin) : nullptr;
  if (displayLost || d == nullptr || !GDK_IS_X11_DISPLAY(d)) {
    gtk_widget_destroy(w);
    return;
  }
  keysGoToHeir(w, heir);
  passKeysOnceAnswered(w);
  /* answered, it holds GTK's keys no longer: a box of ours that the answer
  ** opens meanwhile (a question) takes those typed to it */
  gtk_window_set_modal(GTK_WINDOW(w), FALSE);
  RetiringWindow *r = new RetiringWindow{GTK_WIDGET(g_object_ref(w)), heir, 0, g_get_monotonic_time(), 0, 0, 0};
  retiring.push_back(r);
  MVBool focused = gtk_window_has_toplevel_focus(GTK_WINDOW(w));
  if (!focused) { /* GDK may not have read it yet */
    gdk_x11_display_error_trap_push(d);
    focused = holdsXFocus(GDK_DISPLAY_XDISPLAY(d), GDK_WINDOW_XID(gdkWin));
    gdk_x11_display_error_trap_pop_ignored(d);
  }
  if (focused) moveFocusFromRetiring(r);
  XSync(GDK_DISPLAY_XDISPLAY(d), False);
  if (hideOnceSettled(r) == G_SOURCE_CONTINUE) r->source = g_timeout_add(5, hideOnceSettled, r);
}

/* Top levels left to the end of the process (plat_windows_end_with_process),
** and the count of those torn down. */
static MVBool endingWithProcess;
static std::vector<GtkWidget *> leftToExit;
static size_t tornDown;

size_t plat_gtk_toplevels_torn_down(void) { return tornDown; }
size_t plat_gtk_toplevels_left_to_exit(void) { return leftToExit.size(); }

static void
gtkWindowsEndWithProcess(MVBool on)
{
  endingWithProcess = on;
  if (on) return;
  for (GtkWidget *w : leftToExit) gtk_widget_destroy(w);
  leftToExit.clear();
}

static void
gtkWindowDestroy(PlatWindow *win)
{
  GtkWin *g = gw(win);
  if (lastPressWin == win) lastPressValid = 0;
  if (focusLeaving == win) focusLeaving = nullptr;
  if (focusAsked == win) focusAsked = nullptr;
  if (focusHeld == win) focusHeld = nullptr;
  if (g->minIdle != 0) g_source_remove(g->minIdle);
  g->minIdle = 0;
  if (displayLost) { /* the widgets stay: tearing them down would talk to the display */
    free(g);
    win->native = nullptr;
    return;
  }
  if (g->im) {
    g_signal_handlers_disconnect_by_data(g->im, win);
    gtk_im_context_set_client_window(g->im, nullptr);
    g_object_unref(g->im);
    g->im = nullptr;
  }
  if (!g->gone) {
    g_signal_handlers_disconnect_by_data(g->area, win);
    g_signal_handlers_disconnect_by_data(g->window, win);
    if (endingWithProcess) {
      gtk_widget_hide(g->window);
      leftToExit.push_back(g->window);
    } else {
      /* the core has made the window that takes over active already */
      PlatWindow *heir = plat_active_window();
      retireToplevel(g->window, heir != win ? heir : nullptr);
      tornDown++;
    }
  }
  free(g);
  win->native = nullptr;
}

/* Hides the top-level window and gives it a new X window, never shown, in
** place of the one the window manager has framed, at the same placement:
** the next show maps a window the manager has never seen. Hiding sends the
** manager two notices (the unmapping, and the unmap event every client
** sends the root window on withdrawing a window), and a manager that meets
** the second one only after the same window was shown again takes it for
** a new withdrawal: it lets go of the window it has just framed, left on
** the root window without its frame, or no longer maps it. A busy manager
** can meet notices that late when the window is closed and opened again
** quickly; about a new window it has none.
** A maximised window is given the placement it had before it was maximised:
** shown maximised again, it goes back to that when restored, since the
** manager, which kept it, forgets it with the old X window. */
static void
hideAsNewWindow(PlatWindow *win)
{
  GtkWin *g = gw(win);
  GtkWidget *w = g->window;
  MVRect r{};
  MVBool placed = gtk_widget_get_realized(w) && gtkWindowGetPlacement(win, &r);
  GdkWindow *gdkWin = gtk_widget_get_window(w);
  MVBool maximised = win->showState == PLAT_SHOW_MAXIMIZED ||
                     (gdkWin != nullptr && (gdk_window_get_state(gdkWin) & GDK_WINDOW_STATE_MAXIMIZED));
  if (maximised && g->normalKnown) {
    r = g->normal;
    placed = 1;
  }
  gtk_widget_hide(w);
  if (!gtk_widget_get_realized(w)) return;
  if (g->im) gtk_im_context_set_client_window(g->im, nullptr); /* its window goes with the old one */
  gtk_widget_unrealize(w);
  /* a new X window starts from GTK's default place and size, and is laid
  ** out at it while hidden: asked first, it is made at the one it had */
  if (placed && r.w > 0 && r.h > 0) {
    gtk_window_move(GTK_WINDOW(w), r.x, r.y);
    gtk_window_resize(GTK_WINDOW(w), r.w, r.h);
    expectPlace(g, r.x, r.y);
  }
  gtk_widget_realize(w);
}

/* Before win, which has the focus, is hidden: its owner, which the program
** makes active as win goes, takes the focus now. Left to the window
** manager, the focus would first fall to win's frame, until the manager
** gives it to the owner: keys typed meanwhile (on at once after the Return
** that closes the conversion bar) would come to no window of ours. The
** program has the focus, so it may move it between its own windows. */
static void
focusToOwner(PlatWindow *win)
{
  focusTo(win->owner);
}


static void
gtkWindowShow(PlatWindow *win, int showState, MVRect *client)
{
  if (live(win) == nullptr) return;
  GtkWindow *w = GTK_WINDOW(gw(win)->window);
  switch (showState) {
  case PLAT_SHOW_HIDE:
    if (focusAsked == win) focusAsked = nullptr;
    if (focusHeld == win) {
      focusHeld = nullptr;
      focusToOwner(win);
    }
    hideAsNewWindow(win);
    break;
  case PLAT_SHOW_NORMAL:
    if (win->showState == PLAT_SHOW_MINIMIZED) gtk_window_deiconify(w);
    if (win->showState == PLAT_SHOW_MAXIMIZED) gtk_window_unmaximize(w);
    gtk_widget_show(GTK_WIDGET(w));
    break;
  case PLAT_SHOW_MINIMIZED:
    gtk_widget_show(GTK_WIDGET(w));
    gtk_window_iconify(w);
    break;
  case PLAT_SHOW_MAXIMIZED:
    gw(win)->expected = 0; /* it goes where the manager puts it whole */
    gtk_window_maximize(w); /* the size arrives with the configure event */
    gtk_widget_show(GTK_WIDGET(w));
    /* shown again after hiding, the window asks at mapping for its size of
    ** before, and a window manager takes that as leaving the maximised
    ** state: asked once more, now that it is mapped, it keeps it */
    if (win->showState == PLAT_SHOW_HIDE) gtk_window_maximize(w);
    break;
  default: break;
  }
  /* a first show realizes the drawing area, which tells its real place and
  ** size (below the menu bar): that, not the guess from before */
  if (showState != PLAT_SHOW_HIDE) *client = win->client;
}

static void
gtkWindowTitle(PlatWindow *win)
{
  if (live(win) == nullptr) return;
  gchar *title = validUtf8(win->title);
  gtk_window_set_title(GTK_WINDOW(gw(win)->window), title);
  g_free(title);
}

static void
gtkWindowMove(PlatWindow *win, i32 x, i32 y, i32 w, i32 h)
{
  if (live(win) == nullptr) return;
  GtkWin *g = gw(win);
  GtkWindow *gwin = GTK_WINDOW(g->window);
  /* w x h is the drawing area's size: whatever else the window holds
  ** (a menu bar) is added to it */
  gint extraW = 0, extraH = 0;
  if (gtk_widget_get_realized(g->area) && gtk_widget_get_allocated_width(g->area) > 1) {
    extraW = std::max(0, gtk_widget_get_allocated_width(g->window) - gtk_widget_get_allocated_width(g->area));
    extraH = std::max(0, gtk_widget_get_allocated_height(g->window) - gtk_widget_get_allocated_height(g->area));
  }
  gtk_window_move(gwin, x, y);
  gtk_window_resize(gwin, w + extraW, h + extraH);
  expectPlace(g, x, y);
  /* GTK asks the X server only for a size other than the one it asked for
  ** last: made smaller from outside (by the user through the window
  ** manager) and then given that same size back, the window would stay as
  ** small as it was made, while every correction's move brings another
  ** configure event and so another correction. The shown window is told
  ** its size itself when it differs. */
  GdkWindow *gdkWin = gtk_widget_get_window(g->window);
  const GdkWindowState whole = (GdkWindowState)(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                                 GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
  if (gdkWin != nullptr && gtk_widget_get_visible(g->window) && (gdk_window_get_state(gdkWin) & whole) == 0 &&
      (gdk_window_get_width(gdkWin) != w + extraW || gdk_window_get_height(gdkWin) != h + extraH))
    gdk_window_resize(gdkWin, w + extraW, h + extraH);
}

/* Whether a window manager runs on the display of gdkWin (it owns the
** screen's WM_S0 selection), and, when it does, the left and top of the
** frame it announces on the shown top-level window gdkWin
** (_NET_FRAME_EXTENTS: left, right, top, bottom). A manager that has not
** framed the window yet (just shown) has announced no frame: false. */
static MVBool
announcedFrame(GdkWindow *gdkWin, MVBool *manager, gint *left, gint *top)
{
  *manager = 0;
  *left = *top = 0;
  GdkDisplay *d = gdk_window_get_display(gdkWin);
  if (!GDK_IS_X11_DISPLAY(d)) return 0;
  Display *dpy = GDK_DISPLAY_XDISPLAY(d);
  char selection[32];
  snprintf(selection, sizeof selection, "WM_S%d", gdk_x11_screen_get_screen_number(gdk_window_get_screen(gdkWin)));
  *manager = XGetSelectionOwner(dpy, gdk_x11_get_xatom_by_name_for_display(d, selection)) != None;
  if (!*manager) return 0;
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char *data = nullptr;
  gdk_x11_display_error_trap_push(d);
  int st = XGetWindowProperty(dpy, GDK_WINDOW_XID(gdkWin), gdk_x11_get_xatom_by_name_for_display(d, "_NET_FRAME_EXTENTS"),
                              0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(d);
  MVBool ok = st == Success && data != nullptr && type == XA_CARDINAL && format == 32 && n == 4;
  /* a manager announces no frame at all (0, 0, 0, 0) for a window it is
  ** still taking on, before it has placed it: not framed yet */
  if (ok) {
    const unsigned long *v = (const unsigned long *)data;
    ok = v[0] || v[1] || v[2] || v[3];
  }
  if (ok) {
    const unsigned long *v = (const unsigned long *)data;
    *left = (gint)v[0];
    *top = (gint)v[2];
  }
  if (data) XFree(data);
  return ok;
}

/* The position and size of the top-level window that gtk_window_move and
** gtk_window_resize take back exactly, whatever frame the window manager
** adds and however high the menu bar is: the frame's top-left corner and
** GTK's size. Under a window manager the corner is the window's own origin
** (one request, right at any time) less the frame the manager announces;
** while the manager has not framed a window just shown, the window stands
** where neither reading means the same, and the placement read last stands
** for it. GTK's own gtk_window_get_position walks the window's parents to
** find the frame, which gives the window's origin at such a moment, so a
** place kept then crept by the frame's size at each start. */
static MVBool
gtkWindowGetPlacement(PlatWindow *win, MVRect *r)
{
  if (live(win) == nullptr) return 0;
  GtkWin *g = gw(win);
  GtkWindow *gwin = GTK_WINDOW(g->window);
  GdkWindow *gdkWin = gtk_widget_get_window(g->window);
  gint x = 0, y = 0, w = 0, h = 0, left = 0, top = 0;
  MVBool manager = 0;
  gtk_window_get_size(gwin, &w, &h);
  if (gdkWin != nullptr && gdk_window_is_visible(gdkWin) && announcedFrame(gdkWin, &manager, &left, &top)) {
    gdk_window_get_origin(gdkWin, &x, &y);
    g->placement = MVRect{x - left, y - top, w, h};
    g->placed = 1;
  } else if (manager && g->placed) {
    g->placement.w = w;
    g->placement.h = h;
  } else {
    gtk_window_get_position(gwin, &x, &y);
    *r = MVRect{x, y, w, h};
    return 1;
  }
  *r = g->placement;
  return 1;
}

MVBool
plat_gtk_window_settled(PlatWindow *win)
{
  if (plat_backend() != PLAT_BACKEND_GTK) return 1;
  GtkWin *g = plat_window_exists(win) ? live(win) : nullptr;
  if (g == nullptr || win->showState == PLAT_SHOW_HIDE) return 0;
  GdkWindow *gdkWin = gtk_widget_get_window(g->window);
  if (gdkWin == nullptr || !gdk_window_is_viewable(gdkWin)) return 0;
  MVBool manager = 0;
  gint left = 0, top = 0, ox = 0, oy = 0, ax = 0, ay = 0, aw = 0, ah = 0;
  if (!announcedFrame(gdkWin, &manager, &left, &top) && manager) return 0;
  if (!areaInWindow(win, &ax, &ay, &aw, &ah)) return 0;
  gdk_window_get_origin(gdkWin, &ox, &oy); /* asked of the server now */
  const MVRect &c = win->client;
  return c.x == ox + ax && c.y == oy + ay && c.w == aw && c.h == ah;
}

static void
gtkWindowSetPlacement(PlatWindow *win, const MVRect *r, MVRect *clientOut)
{
  if (live(win) == nullptr) return;
  GtkWin *g = gw(win);
  GtkWindow *gwin = GTK_WINDOW(g->window);
  gtk_window_move(gwin, r->x, r->y);
  gtk_window_resize(gwin, r->w, r->h);
  expectPlace(g, r->x, r->y);
  /* the client area's guess until the configure event tells: inside the
  ** frame, below what the window holds above it, as large as what that
  ** leaves */
  gint ax = 0, ay = 0, extraW = 0, extraH = 0;
  if (gtk_widget_get_realized(g->area) && gtk_widget_get_allocated_width(g->area) > 1) {
    if (!gtk_widget_translate_coordinates(g->area, g->window, 0, 0, &ax, &ay)) ax = ay = 0;
    extraW = std::max(0, gtk_widget_get_allocated_width(g->window) - gtk_widget_get_allocated_width(g->area));
    extraH = std::max(0, gtk_widget_get_allocated_height(g->window) - gtk_widget_get_allocated_height(g->area));
  }
  *clientOut = MVRect{g->expectX + ax, g->expectY + ay, r->w - extraW, r->h - extraH};
}

/* The drawing area asks for at least the smallest client area: the window's
** own minimum, which GTK hands to the window manager, is then that below the
** menu bar. Applied once the main loop is idle, since the request may come
** while GTK is laying the window out. */
static gboolean
applyMinSize(gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  if (!plat_window_exists(win) || gw(win) == nullptr) return G_SOURCE_REMOVE;
  gw(win)->minIdle = 0;
  GtkWin *g = live(win);
  if (g == nullptr) return G_SOURCE_REMOVE;
  gtk_widget_set_size_request(g->area, win->minW > 0 ? win->minW : -1, win->minH > 0 ? win->minH : -1);
  return G_SOURCE_REMOVE;
}

static void
gtkWindowMinSize(PlatWindow *win, i32, i32)
{
  GtkWin *g = live(win);
  if (g != nullptr && g->minIdle == 0) g->minIdle = g_idle_add(applyMinSize, win);
}

static void
gtkWindowActivate(PlatWindow *win)
{
  if (live(win) == nullptr || win->showState == PLAT_SHOW_HIDE) return;
  GtkWindow *w = GTK_WINDOW(gw(win)->window);
  gtk_window_present(w);
  /* keys wait for the focus only when it is elsewhere; those the program
  ** has not handled yet are the window's already */
  focusAsked = focusHeld == win ? nullptr : win;
  if (focusAsked != nullptr) plat_core_keys_to(win);
}

static void
gtkWindowTopmost(PlatWindow *win, MVBool on)
{
  if (live(win) != nullptr) gtk_window_set_keep_above(GTK_WINDOW(gw(win)->window), on ? TRUE : FALSE);
}

static void
gtkWindowPresent(PlatWindow *win, const MVRect *r)
{
  if (live(win) == nullptr || gw(win)->inDraw) return; /* gone, or the draw under way shows it */
  gtk_widget_queue_draw_area(gw(win)->area, r->x, r->y, r->w, r->h);
}

static void
gtkWindowCursor(PlatWindow *win, PlatCursor)
{
  applyCursor(win);
}

static void
gtkWindowTextCursor(PlatWindow *win, const MVRect *r)
{
  GtkWin *g = live(win) ? gw(win) : nullptr;
  if (g == nullptr || g->im == nullptr) return;
  GdkRectangle area = {r->x, r->y, r->w, r->h};
  gtk_im_context_set_cursor_location(g->im, &area);
}

static void
gtkCapture(PlatWindow *win, MVBool take)
{
  if (displayLost) return;
  GdkDisplay *d = gdk_display_get_default();
  GdkSeat *seat = d != nullptr ? gdk_display_get_default_seat(d) : nullptr;
  if (seat == nullptr) return;
  if (!take) {
    gdk_seat_ungrab(seat);
    return;
  }
  GdkWindow *gdkWin = live(win) != nullptr ? gtk_widget_get_window(gw(win)->area) : nullptr;
  if (gdkWin != nullptr && gdk_window_is_viewable(gdkWin))
    gdk_seat_grab(seat, gdkWin, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr, nullptr);
}

/* ---- Loop, time, timers, descriptors ------------------------------------------- */

static int
gtkGather(MVBool wait)
{
  if (displayLost) return 0; /* nothing can arrive any more */
  if (wait) {
    gtk_main_iteration_do(TRUE);
    return 1;
  }
  /* Bounded: a flood of events must not keep a peek from returning. */
  for (int i = 0; i < 256 && gtk_events_pending(); i++) gtk_main_iteration_do(FALSE);
  return 1;
}

MVBool
plat_gtk_events_pending(void)
{
  return !displayLost && gtk_events_pending();
}

static void
gtkWakeup(void)
{
  g_main_context_wakeup(nullptr);
}

static MVCLOCK
gtkTick(void)
{
  return (MVCLOCK)(g_get_monotonic_time() / 1000);
}

static void
gtkSleep(u32 ms)
{
  g_usleep((gulong)ms * 1000);
}

static gboolean
onTimer(gpointer data)
{
  plat_core_timer_fire((PlatTimer *)data, 1, gtkTick());
  return G_SOURCE_CONTINUE;
}

static void
gtkTimerStart(PlatTimer *t)
{
  t->handle = g_timeout_add(t->periodMs, onTimer, t);
}

static void
gtkTimerStop(PlatTimer *t)
{
  if (t->handle != 0) g_source_remove((guint)t->handle);
  t->handle = 0;
}

static gboolean
onFd(gint, GIOCondition, gpointer data)
{
  PlatWatch *w = (PlatWatch *)data;
  w->fn(w->data);
  return G_SOURCE_CONTINUE;
}

static MVBool
gtkWatch(PlatWatch *w)
{
  w->handle = g_unix_fd_add(w->fd, G_IO_IN, onFd, w);
  return w->handle != 0;
}

static void
gtkUnwatch(PlatWatch *w)
{
  if (w->handle != 0) g_source_remove((guint)w->handle);
  w->handle = 0;
}

/* ---- Boxes, beep, screen ---------------------------------------------------------- */

typedef struct BoxWait {
  gint response;     /* the GtkResponseType given */
  MVBool done;       /* a response came */
  GtkWidget *box;    /* the box */
  PlatWindow *owner; /* the window it stands over, which takes the keys after the answer */
  KeyHold hold;      /* keys typed after a button was pressed, before the answer */
} BoxWait;

static void
stopSettling(KeyHold *h)
{
  if (h->settle != 0) g_source_remove(h->settle);
  h->settle = 0;
}

/* The held keys, in order, go where GTK sends keys now (a question the box
** asks before it answers, such as whether to replace a file, or the box
** itself when it stays); or, with to given, to that window of ours. */
static void
releaseHeld(BoxWait *w, PlatWindow *to)
{
  KeyHold *h = &w->hold;
  stopSettling(h);
  h->holding = 0;
  std::vector<GdkEvent *> held;
  held.swap(h->held);
  for (GdkEvent *ev : held) {
    if (to != nullptr) onKeyAhead(w->box, &ev->key, to);
    else gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
}

/* While keys are held: a box that asks a question of its own (a dialog
** standing over it) or that stays without an answer gets them. */
static gboolean
lookWhetherSettled(gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  MVBool asking = 0;
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr && !asking; l = l->next)
    asking = gtk_window_get_transient_for(GTK_WINDOW(l->data)) == GTK_WINDOW(w->box) &&
             gtk_widget_get_mapped(GTK_WIDGET(l->data));
  g_list_free(tops);
  const gint64 stayMs = 500; /* a file chooser's look at the name it saves to takes far less */
  if (asking || (w->hold.clickedAt != 0 && g_get_monotonic_time() - w->hold.clickedAt > stayMs * 1000)) {
    w->hold.settle = 0;
    releaseHeld(w, nullptr);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

static void
onButtonActivate(GtkButton *, gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  if (w->done) return;
  w->hold.holding = 1;
  w->hold.clickedAt = 0;
  if (w->hold.settle == 0) w->hold.settle = g_timeout_add(20, lookWhetherSettled, w);
}

static void
onButtonClicked(GtkButton *, gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  if (!w->done && w->hold.holding) w->hold.clickedAt = g_get_monotonic_time();
}

/* Every button of the box d that answers it. */
static void
watchAnswerButtons(GtkWidget *widget, BoxWait *w)
{
  if (GTK_IS_BUTTON(widget) &&
      gtk_dialog_get_response_for_widget(GTK_DIALOG(w->box), widget) != GTK_RESPONSE_NONE) {
    g_signal_connect_after(widget, "activate", G_CALLBACK(onButtonActivate), w);
    g_signal_connect_after(widget, "clicked", G_CALLBACK(onButtonClicked), w);
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  GList *kids = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList *k = kids; k != nullptr; k = k->next) watchAnswerButtons(GTK_WIDGET(k->data), w);
  g_list_free(kids);
}

static void
unwatchAnswerButtons(GtkWidget *widget, BoxWait *w)
{
  if (GTK_IS_BUTTON(widget)) g_signal_handlers_disconnect_by_data(widget, w);
  if (!GTK_IS_CONTAINER(widget)) return;
  GList *kids = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList *k = kids; k != nullptr; k = k->next) unwatchAnswerButtons(GTK_WIDGET(k->data), w);
  g_list_free(kids);
}

static void
onBoxResponse(GtkDialog *, gint response, gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  w->response = response;
  w->done = 1;
  /* keys the user typed after the answer, which GTK may hand out before the
  ** box's loop ends, are the next window's */
  keysGoToHeir(w->box, w->owner);
  releaseHeld(w, w->owner != nullptr && plat_window_exists(w->owner) ? w->owner : keyHolder());
  plat_post_message(nullptr, PM_NONE, 0, 0, nullptr); /* ends the wait in plat_get_message */
}

/* A box closed by Esc or by its window's close button answers "deleted" and
** stays: left to GTK it would be destroyed here, and its caller, who destroys
** it once it has read what it needs from it, would destroy it a second time. */
static gboolean
onBoxDelete(GtkWidget *, GdkEvent *, gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  if (!w->done) onBoxResponse(nullptr, GTK_RESPONSE_DELETE_EVENT, w);
  return TRUE;
}

void
plat_gtk_retire_box(void *dialog, PlatWindow *owner)
{
  retireToplevel(GTK_WIDGET(dialog), plat_window_exists(owner) ? owner : nullptr);
}

/* ---- A dialog that GTK runs and destroys as it answers ----
**
** GTK's print operation runs its dialog itself and destroys it in its own
** handler of the answer, at once: keys the user typed after the Return that
** answered, which the X server sent to the dialog while it had the focus,
** would come to a window destroyed and be lost. So, before GTK's handler
** runs, the focus moves to the owner, where every later key comes, and a
** round trip brings every key sent to the dialog before that move into the
** program; those are handed to the owner then and there, ahead of the
** events that came after them, which keep their turn. Nothing waits for a
** clock: the server's order of events is the order the keys are taken in.
** As for the program's boxes, keys typed while a button pressed from the
** keyboard is about to act are held, and go after the answer. */
static const char *const followKey = "mirvak-answer-follow";

/* The window that takes the keys after the answer: the owner while it
** lives, else the one with the keyboard. */
static PlatWindow *
followingWindow(BoxWait *w)
{
  return w->owner != nullptr && plat_window_exists(w->owner) && live(w->owner) != nullptr ? w->owner : keyHolder();
}

static void
onFollowedDestroy(GtkWidget *d, gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  /* held as a button acted, when GTK took the dialog away unanswered */
  PlatWindow *to = followingWindow(w);
  if (to != nullptr) releaseHeld(w, to);
  stopSettling(&w->hold);
  for (GdkEvent *ev : w->hold.held) gdk_event_free(ev);
  unwatchAnswerButtons(d, w);
  g_signal_handlers_disconnect_by_data(d, w);
  g_object_set_data(G_OBJECT(d), holdKey, nullptr);
  g_object_set_data(G_OBJECT(d), followKey, nullptr);
  delete w;
}

/* Hands the keys the server sent to the top-level window box before the
** focus left it (and that GDK has not handed out yet) to its heir; every
** other event waits, in its order, for GDK's own turn. */
static void
takeKeysInFlight(GtkWidget *box)
{
  GdkDisplay *display = gtk_widget_get_display(box);
  std::vector<GdkEvent *> later;
  for (GdkEvent *ev; (ev = gdk_display_get_event(display)) != nullptr;) {
    GtkWidget *to = gtk_get_event_widget(ev);
    if ((ev->type == GDK_KEY_PRESS || ev->type == GDK_KEY_RELEASE) && to != nullptr &&
        gtk_widget_get_toplevel(to) == box) {
      onKeyForHeir(box, &ev->key, nullptr);
      gdk_event_free(ev);
    } else {
      later.push_back(ev);
    }
  }
  for (GdkEvent *ev : later) {
    gdk_display_put_event(display, ev);
    gdk_event_free(ev);
  }
}

static void
onFollowedResponse(GtkDialog *d, gint response, gpointer data)
{
  BoxWait *w = (BoxWait *)data;
  if (w->done) return;
  w->done = 1;
  w->response = response;
  GtkWidget *box = GTK_WIDGET(d);
  PlatWindow *to = followingWindow(w);
  keysGoToHeir(box, to);
  releaseHeld(w, to);
  GdkWindow *gdkWin = gtk_widget_get_window(box);
  GdkDisplay *display = gdkWin != nullptr ? gdk_window_get_display(gdkWin) : nullptr;
  if (displayLost || display == nullptr || !GDK_IS_X11_DISPLAY(display) || plat_core_session_ending()) return;
  Display *dpy = GDK_DISPLAY_XDISPLAY(display);
  MVBool focused = gtk_window_has_toplevel_focus(GTK_WINDOW(box));
  gdk_x11_display_error_trap_push(display);
  if (!focused) focused = holdsXFocus(dpy, GDK_WINDOW_XID(gdkWin));
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!focused || !focusTo(to)) return; /* no key of the user's is on its way to it */
  XSync(dpy, False);
  takeKeysInFlight(box);
}

void
plat_gtk_keys_follow_answer(void *dialog, PlatWindow *owner)
{
  GtkWidget *d = GTK_WIDGET(dialog);
  if (!GTK_IS_DIALOG(d) || g_object_get_data(G_OBJECT(d), followKey) != nullptr) return;
  BoxWait *w = new BoxWait{GTK_RESPONSE_NONE, 0, d, plat_window_exists(owner) ? owner : nullptr, {}};
  g_object_set_data(G_OBJECT(d), followKey, w);
  g_object_set_data(G_OBJECT(d), holdKey, &w->hold);
  passKeysOnceAnswered(d);
  watchAnswerButtons(d, w);
  /* before GTK's own handler, which is connected once the dialog is made */
  g_signal_connect(d, "response", G_CALLBACK(onFollowedResponse), w);
  g_signal_connect(d, "destroy", G_CALLBACK(onFollowedDestroy), w);
}

/* The program's queue, run until *done while one of our own boxes or pop-up
** menus is up. A message for no window (a second start's hand-over whose
** window closed meanwhile, a close from SIGINT) is for the program's own loop
** to address, which this loop cannot: it is held and queued again, in its
** order, when the box ends; so is a drop while the box is up, which closes
** it. The wake-ups that end the wait, and the ticks of a timer of no window,
** which ticks again, are dropped. */
static void
runQueueUntil(const MVBool *done, GtkWidget *box)
{
  std::vector<PlatMsg> held;
  PlatMsg m = {}; /* cleared below also when the loop never fetched one */
  while (!*done && !plat_core_session_ending() && plat_get_message(&m)) {
    if (*done && plat_window_exists(m.win) && !plat_window_is_enabled(m.win)) {
      /* answered while the message was fetched: input typed after the
      ** answer waits for the box to end and its window to take it */
      plat_core_unget(&m);
      break;
    }
    if (box != nullptr && m.kind == PM_DROPFILES) {
      /* files dropped on a window behind the box: the box is closed as
      ** Esc closes it, and the files are opened once it has ended, never
      ** under a question still waiting for its answer */
      held.push_back(m);
      memset(&m, 0, sizeof m);
      g_signal_emit_by_name(box, "close");
    } else if (m.win != nullptr) {
      plat_dispatch_message(&m);
    } else if (m.kind != PM_NONE && m.kind != PM_TIMER) {
      held.push_back(m);
      memset(&m, 0, sizeof m); /* held owns its text now */
    }
    plat_msg_clear(&m);
  }
  plat_msg_clear(&m);
  for (PlatMsg &h : held) plat_core_enqueue(&h);
}

/* Runs a modal dialog while the program's own queue keeps flowing, as the
** OS's boxes do: windows repaint and timers tick behind it, and GTK's modal
** grab keeps input away from the other windows. A box opened once the
** program is quitting (a question of the shutdown itself) cannot wait in our
** loop, so GTK's own loop does; a box that was open when the program began to
** quit, or when the session ended, ends unanswered: nobody is left to
** answer it, and the program must not wait for it. */
static gint
runBox(GtkDialog *d, PlatWindow *owner)
{
  MVBool quittingBefore = plat_core_quit_pending();
  BoxWait w = {GTK_RESPONSE_NONE, 0, GTK_WIDGET(d), plat_window_exists(owner) ? owner : nullptr, {}};
  passKeysOnceAnswered(GTK_WIDGET(d));
  g_object_set_data(G_OBJECT(d), holdKey, &w.hold);
  watchAnswerButtons(GTK_WIDGET(d), &w);
  gulong id = g_signal_connect(d, "response", G_CALLBACK(onBoxResponse), &w);
  gulong kept = g_signal_connect(d, "delete-event", G_CALLBACK(onBoxDelete), &w);
  gtk_window_present(GTK_WINDOW(d));
  runQueueUntil(&w.done, GTK_WIDGET(d));
  g_signal_handler_disconnect(d, id);
  g_signal_handler_disconnect(d, kept); /* GTK's own loop keeps the box itself */
  unwatchAnswerButtons(GTK_WIDGET(d), &w);
  g_object_set_data(G_OBJECT(d), holdKey, nullptr);
  if (!w.done) releaseHeld(&w, nullptr); /* still the box's, if anyone's */
  if (w.done) return w.response;
  if (quittingBefore && !plat_core_session_ending()) return gtk_dialog_run(d);
  return GTK_RESPONSE_DELETE_EVENT;
}

/* The end of the session: nobody is left to answer a dialog. The program's
** own loops see it and end (runBox, the print dialog's wait); GTK runs
** loops of its own for some questions, which nothing else ends: the one a
** file chooser or the print dialog asks before it replaces a file ("A file
** named ... already exists"), and gtk_dialog_run's. Each dialog that no
** other stands over is closed unanswered, as by its close button, so that
** those loops return; a dialog under it (the chooser that asked) is then
** left to the loop that runs it. The file is not replaced. */
static void
gtkSessionEnding(void)
{
  if (displayLost || !gtkStarted) return;
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr; l = l->next) g_object_ref(l->data); /* a response may destroy one */
  std::vector<GtkDialog *> innermost;
  for (GList *l = tops; l != nullptr; l = l->next) {
    if (!GTK_IS_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    MVBool under = 0;
    for (GList *m = tops; m != nullptr && !under; m = m->next)
      under = GTK_IS_WINDOW(m->data) && gtk_widget_get_visible(GTK_WIDGET(m->data)) &&
              gtk_window_get_transient_for(GTK_WINDOW(m->data)) == GTK_WINDOW(l->data);
    if (!under) innermost.push_back(GTK_DIALOG(l->data));
  }
  for (GtkDialog *d : innermost)
    if (gtk_widget_get_visible(GTK_WIDGET(d))) gtk_dialog_response(d, GTK_RESPONSE_DELETE_EVENT);
  g_list_free_full(tops, g_object_unref);
}

/* The width in pixels of text as the label data shows it. */
static int
labelTextWidth(const char *text, void *data)
{
  PangoLayout *layout = gtk_widget_create_pango_layout(GTK_WIDGET(data), text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return w;
}

static void gtkScreenSize(i32 *w, i32 *h);

/* Gives the message box d its text (the property "text", or with secondary
** "secondary-text"), made to fit the screen: the label wraps at the width
** its widest characters allow, and a path longer than that would otherwise
** wrap over as many rows as it takes. */
static void
setFittedMessage(GtkWidget *d, const char *text, MVBool secondary)
{
  GtkWidget *area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(d));
  GList *kids = area != nullptr ? gtk_container_get_children(GTK_CONTAINER(area)) : nullptr;
  GList *kid = secondary && kids != nullptr ? kids->next : kids;
  GtkWidget *label = kid != nullptr && GTK_IS_LABEL(kid->data) ? GTK_WIDGET(kid->data) : nullptr;
  g_list_free(kids);
  char *fitted = nullptr;
  if (label != nullptr) {
    i32 screenW = 1024, screenH = 768;
    gtkScreenSize(&screenW, &screenH);
    PangoContext *ctx = gtk_widget_get_pango_context(label);
    PangoFontMetrics *m = pango_context_get_metrics(ctx, pango_context_get_font_description(ctx), nullptr);
    int charW = std::max(1, pango_font_metrics_get_approximate_char_width(m) / PANGO_SCALE);
    int rowH = std::max(1, (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / PANGO_SCALE);
    pango_font_metrics_unref(m);
    gint chars = gtk_label_get_max_width_chars(GTK_LABEL(label));
    int maxWidth = screenW - 120; /* the box's frame, icon and margins */
    if (chars > 0) maxWidth = std::min(maxWidth, chars * charW);
    int maxLines = (screenH - 160) / rowH; /* the title, the buttons and the margins */
    fitted = plat_fit_message(text, std::max(maxWidth, 16 * charW), maxLines, labelTextWidth, label);
  }
  g_object_set(d, secondary ? "secondary-text" : "text", fitted != nullptr ? fitted : text, nullptr);
  free(fitted);
}

static int
gtkMessageBox(PlatWindow *owner, const char *title, const char *text, int buttons)
{
  static const GtkButtonsType kinds[] = {GTK_BUTTONS_OK, GTK_BUTTONS_OK_CANCEL, GTK_BUTTONS_YES_NO, GTK_BUTTONS_NONE};
  MVBool defaultNo = (buttons & PLAT_MB_DEFAULT_NO) != 0;
  buttons &= 3;
  GtkWindow *parent = parentOf(owner);
  GtkWidget *d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL,
                                        buttons == PLAT_MB_OK ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                        kinds[buttons], "%s", "");
  gchar *t = validUtf8(text);
  setFittedMessage(d, t, 0);
  g_free(t);
  if (buttons == PLAT_MB_YESNOCANCEL)
    gtk_dialog_add_buttons(GTK_DIALOG(d), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, "_Cancel",
                           GTK_RESPONSE_CANCEL, nullptr);
  gchar *tt = validUtf8(title);
  gtk_window_set_title(GTK_WINDOW(d), tt);
  g_free(tt);
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  if (defaultNo && buttons >= PLAT_MB_YESNO) gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_NO);
  gint r = runBox(GTK_DIALOG(d), owner);
  plat_gtk_retire_box(d, owner);
  switch (r) {
  case GTK_RESPONSE_OK: return PLAT_ID_OK;
  case GTK_RESPONSE_YES: return PLAT_ID_YES;
  case GTK_RESPONSE_NO: return PLAT_ID_NO;
  case GTK_RESPONSE_CANCEL: return PLAT_ID_CANCEL;
  default: break;
  }
  /* Closed without a button: what Esc means for these buttons. */
  if (buttons == PLAT_MB_OK) return PLAT_ID_OK;
  if (buttons == PLAT_MB_YESNO) return PLAT_ID_NO;
  return PLAT_ID_CANCEL;
}

/* 0x00RRGGBB as GDK's colour, and back (rounded to 8 bits a channel). */
static GdkRGBA
rgbaFromPixel(u32 rgb)
{
  return GdkRGBA{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

static u32
pixelFromRgba(const GdkRGBA *c)
{
  auto ch = [](double v) { return (u32)(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0 + 0.5); };
  return (ch(c->red) << 16) | (ch(c->green) << 8) | ch(c->blue);
}

/* Adds a palette in rows of eight; GTK drops its own palettes at the first. */
static void
addPalette(GtkColorChooser *chooser, const u32 *colors, int n)
{
  GdkRGBA rgba[32];
  if (colors == nullptr || n <= 0) return;
  n = std::min(n, 32);
  for (int i = 0; i < n; i++) rgba[i] = rgbaFromPixel(colors[i]);
  gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_HORIZONTAL, 8, n, rgba);
}

MVStatus
plat_gtk_choose_color(PlatWindow *owner, u32 *rgbInOut, const u32 *basic, int nBasic, const u32 *custom, int nCustom)
{
  if (displayLost) return MV_ERR_CANCELED;
  MVStatus st = MV_ERR_CANCELED;
  GtkWindow *parent = parentOf(owner);
  GtkWidget *dlg = gtk_color_chooser_dialog_new("Color", parent);
  GtkColorChooser *chooser = GTK_COLOR_CHOOSER(dlg);
  gtk_color_chooser_set_use_alpha(chooser, FALSE);
  addPalette(chooser, basic, nBasic);
  addPalette(chooser, custom, nCustom);
  GdkRGBA c = rgbaFromPixel(*rgbInOut);
  gtk_color_chooser_set_rgba(chooser, &c);
  gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
  if (runBox(GTK_DIALOG(dlg), owner) == GTK_RESPONSE_OK) {
    gtk_color_chooser_get_rgba(chooser, &c);
    *rgbInOut = pixelFromRgba(&c);
    st = MV_OK;
  }
  plat_gtk_retire_box(dlg, owner);
  return st;
}

/* The generic families the chooser lists first ("Sans", "Serif",
** "Monospace" ...): no font file carries these names, and fontconfig's match
** for one is the desktop's own font of that kind rather than a substitute. */
static MVBool
isGenericFamily(const char *name)
{
  static const char *const generic[] = {"sans", "sans-serif", "serif", "monospace", "mono", "system-ui",
                                        "cursive", "fantasy", "emoji", "math"};
  for (const char *g : generic)
    if (g_ascii_strcasecmp(name, g) == 0) return 1;
  return 0;
}

/* The file of the installed font that fontconfig gives for family, with the
** family's name as the font file spells it; MV_ERR_CANCELED when no font of
** that family is installed (fontconfig would offer a substitute). A generic
** family gives the font fontconfig chooses for it, under that font's name. */
static MVStatus
fontFileOfFamily(const char *wanted, char *path, size_t pathSize, char *family, size_t familySize)
{
  MVStatus st = MV_ERR_CANCELED;
  FcPattern *pat = FcPatternCreate();
  FcResult res = FcResultNoMatch;
  if (pat == nullptr) return st;
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8 *)wanted);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcPattern *match = FcFontMatch(nullptr, pat, &res);
  FcChar8 *file = nullptr, *fam = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    MVBool same = isGenericFamily(wanted);
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; i++)
      same = g_ascii_strcasecmp((const char *)fam, wanted) == 0;
    if (same && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) {
      if (strlen((const char *)file) >= pathSize || strlen((const char *)fam) >= familySize) {
        st = MV_ERR_BUF_TOO_SMALL;
      } else {
        snprintf(path, pathSize, "%s", (const char *)file);
        snprintf(family, familySize, "%s", (const char *)fam);
        st = MV_OK;
      }
    }
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return st;
}

MVStatus
plat_gtk_choose_font_file(PlatWindow *owner, char *path, size_t pathSize, char *family, size_t familySize)
{
  if (displayLost) return MV_ERR_CANCELED;
  MVStatus st = MV_ERR_CANCELED;
  GtkWindow *parent = plat_window_exists(owner) ? GTK_WINDOW(gw(owner)->window) : nullptr;
  GtkWidget *dlg = gtk_font_chooser_dialog_new("Font", parent);
  gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
  if (runBox(GTK_DIALOG(dlg), owner) == GTK_RESPONSE_OK) {
    PangoFontFamily *fam = gtk_font_chooser_get_font_family(GTK_FONT_CHOOSER(dlg));
    const char *name = fam != nullptr ? pango_font_family_get_name(fam) : nullptr;
    if (name != nullptr) st = fontFileOfFamily(name, path, pathSize, family, familySize);
  }
  plat_gtk_retire_box(dlg, owner);
  return st;
}

static int
gtkFatalDialog(const char *title, const char *message, const char *where, const char *button)
{
  if (displayLost) return 0;
  gchar *m = validUtf8(message), *w = validUtf8(where), *t = validUtf8(title), *b = validUtf8(button);
  GtkWidget *d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", "");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", "");
  setFittedMessage(d, m, 0);
  setFittedMessage(d, w, 1);
  gtk_dialog_add_button(GTK_DIALOG(d), b, 1);
  gtk_window_set_title(GTK_WINDOW(d), t);
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  g_free(m);
  g_free(w);
  g_free(t);
  g_free(b);
  gtk_dialog_run(GTK_DIALOG(d)); /* runs a loop of its own: works before and after the main loop */
  gtk_widget_destroy(d);
  return 1;
}

int
plat_gtk_fatal_dialog_early(const char *title, const char *message, const char *where, const char *button)
{
  if (!gtkStarted && (getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr))
    startGtk(nullptr, nullptr);
  if (!gtkStarted) {
    fprintf(stderr, "%s: %s (%s)\n", title, message, where);
    return 0;
  }
  return gtkFatalDialog(title, message, where, button);
}

static void
gtkBeep(void)
{
  if (displayLost) return;
  GdkDisplay *d = gdk_display_get_default();
  if (d != nullptr) gdk_display_beep(d);
}

static void
gtkScreenSize(i32 *w, i32 *h)
{
  if (displayLost) return;
  GdkDisplay *d = gdk_display_get_default();
  GdkMonitor *mon = d != nullptr ? gdk_display_get_primary_monitor(d) : nullptr;
  if (mon == nullptr && d != nullptr) mon = gdk_display_get_monitor(d, 0);
  if (mon == nullptr) return;
  GdkRectangle r;
  gdk_monitor_get_geometry(mon, &r);
  *w = r.width;
  *h = r.height;
}

static void
gtkPointerPosition(i32 *x, i32 *y)
{
  if (displayLost) return;
  GdkDisplay *d = gdk_display_get_default();
  GdkSeat *seat = d != nullptr ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice *p = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (p == nullptr) return;
  gint px, py;
  gdk_device_get_position(p, nullptr, &px, &py);
  *x = px;
  *y = py;
}

/* The window of ours that the X server shows under the pointer: the
** top-level window holding the deepest window there that GDK knows. A window
** of another program, or a frame the window manager draws, is none of ours. */
static PlatWindow *
gtkWindowAtPointer(MVBool *known)
{
  if (displayLost) return nullptr;
  GdkDisplay *d = gdk_display_get_default();
  GdkSeat *seat = d != nullptr ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice *p = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (p == nullptr) return nullptr;
  *known = 1;
  GdkWindow *at = gdk_device_get_window_at_position(p, nullptr, nullptr);
  GdkWindow *top = at != nullptr ? gdk_window_get_toplevel(at) : nullptr;
  if (top == nullptr) return nullptr;
  for (size_t i = 0, n = plat_core_window_count(); i < n; i++) {
    PlatWindow *win = plat_core_window_at(i);
    if (live(win) != nullptr && gtk_widget_get_window(gw(win)->window) == top) return win;
  }
  return nullptr;
}

/* The window manager's own move, as a press on the title bar starts it. The
** press reaches us through the program's queue, so a quick click may be
** over before we act on it: a move begun then would follow the pointer
** until the next release (GTK's own move does so where no window manager
** runs) and the window would jump at the next click. The move begins only
** while the first button is still down. */
static void
gtkWindowMoveDrag(PlatWindow *win)
{
  i32 x = 0, y = 0;
  if (live(win) == nullptr || displayLost) return;
  GdkDisplay *d = gdk_display_get_default();
  GdkSeat *seat = d != nullptr ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice *p = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow *gdkWin = gtk_widget_get_window(gw(win)->window);
  if (p == nullptr || gdkWin == nullptr) return;
  GdkModifierType state = (GdkModifierType)0;
  gdk_window_get_device_position(gdkWin, p, nullptr, nullptr, &state);
  if ((state & GDK_BUTTON1_MASK) == 0) return;
  gtkPointerPosition(&x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(gw(win)->window), 1, x, y, gtk_get_current_event_time());
}

/* GTK keeps the length of a whole blink cycle (shown and hidden); the
** program wants the time of one phase. */
static u32
gtkCaretBlinkMs(void)
{
  GtkSettings *settings = gtk_settings_get_default();
  if (settings == nullptr) return 600;
  gboolean blink = TRUE;
  gint cycle = 1200;
  g_object_get(settings, "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &cycle, nullptr);
  return blink && cycle > 0 ? (u32)cycle / 2 : 0;
}

static void
gtkShutdown(void)
{
  for (GdkCursor *&c : cursors) {
    if (c != nullptr) g_object_unref(c);
    c = nullptr;
  }
  lastPressWin = nullptr;
  lastPressValid = 0;
  endRetiring();
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE); /* let destroyed windows go */
}

const PlatOps plat_gtk_ops = {
    .kind = PLAT_BACKEND_GTK,
    .shutdown = gtkShutdown,
    .window_create = gtkWindowCreate,
    .window_destroy = gtkWindowDestroy,
    .windows_end_with_process = gtkWindowsEndWithProcess,
    .window_show = gtkWindowShow,
    .window_title = gtkWindowTitle,
    .window_move = gtkWindowMove,
    .window_activate = gtkWindowActivate,
    .window_topmost = gtkWindowTopmost,
    .window_present = gtkWindowPresent,
    .window_cursor = gtkWindowCursor,
    .window_text_cursor = gtkWindowTextCursor,
    .capture = gtkCapture,
    .gather = gtkGather,
    .wakeup = gtkWakeup,
    .tick = gtkTick,
    .sleep = gtkSleep,
    .timer_start = gtkTimerStart,
    .timer_stop = gtkTimerStop,
    .watch_fd = gtkWatch,
    .unwatch_fd = gtkUnwatch,
    .message_box = gtkMessageBox,
    .fatal_dialog = gtkFatalDialog,
    .beep = gtkBeep,
    .screen_size = gtkScreenSize,
    .pointer_position = gtkPointerPosition,
    .window_at_pointer = gtkWindowAtPointer,
    .window_move_drag = gtkWindowMoveDrag,
    .window_get_placement = gtkWindowGetPlacement,
    .window_set_placement = gtkWindowSetPlacement,
    .caret_blink_ms = gtkCaretBlinkMs,
    .window_min_size = gtkWindowMinSize,
    .session_ending = gtkSessionEnding,
};

/* ---- Popup menus, the form dialog and the file chooser ------------------------ */

typedef struct MenuWait {
  u32 chosen;  /* the command activated, 0 none */
  MVBool done; /* the menu closed */
} MenuWait;

/* The open menu held the keyboard: a Shift or Ctrl pressed meanwhile came
** to no window of ours, and one let go since the menu opened is still down
** for the core. A choice goes with the modifiers of the click or key that
** made it, else with what the keyboard holds now. */
static void
takeChoiceKeys(GtkWidget *item)
{
  syncHeldKeys(item);
  GdkModifierType state;
  if (gtk_get_current_event_state(&state))
    plat_core_keys_now(plat_key_down(PLAT_KEY_ESCAPE), (state & GDK_SHIFT_MASK) != 0,
                       (state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0);
}

static void
onMenuItem(GtkMenuItem *item, gpointer data)
{
  MenuWait *w = (MenuWait *)data;
  takeChoiceKeys(GTK_WIDGET(item));
  w->chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "mirvak-command"));
}

static void
onMenuDone(GtkMenuShell *, gpointer data)
{
  ((MenuWait *)data)->done = 1;
  popupClosing = 1; /* until the choice is posted */
  plat_post_message(nullptr, PM_NONE, 0, 0, nullptr); /* ends the wait in plat_get_message */
}

/* A GTK label text from ours: "&" marks the mnemonic ("_" for GTK; a real
** underscore doubled), "&&" is one "&" shown, and the shortcut after a tab
** is only shown. */
static void
menuLabel(const char *ours, std::string *label, std::string *accel)
{
  const char *tab = strchr(ours, '\t');
  std::string text = tab ? std::string(ours, tab - ours) : std::string(ours);
  label->clear();
  *accel = tab ? tab + 1 : "";
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') *label += text[i++]; /* "&&": one "&" shown */
    else if (c == '&') *label += '_';
    else if (c == '_') *label += "__";
    else *label += c;
  }
}

/* Shows the shortcut text accel beside item (only shown: no accelerator is
** installed, the keys stay with the program's own dispatch). */
static void
menuShowAccel(GtkWidget *item, const std::string &accel)
{
  {
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(item));
    if (GTK_IS_ACCEL_LABEL(child)) {
      guint key = 0;
      GdkModifierType mods = (GdkModifierType)0;
      std::string gtkAccel;
      for (size_t i = 0; i < accel.size();) { /* "Ctrl+Z" as "<Control>Z" */
        size_t plus = accel.find('+', i);
        std::string part = accel.substr(i, plus == std::string::npos ? std::string::npos : plus - i);
        if (plus == std::string::npos) {
          gtkAccel += part;
          break;
        }
        gtkAccel += part == "Ctrl" ? "<Control>" : part == "Shift" ? "<Shift>" : part == "Alt" ? "<Alt>" : part;
        i = plus + 1;
      }
      gtk_accelerator_parse(gtkAccel.c_str(), &key, &mods);
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods); /* key 0: none shown */
    }
  }
}

static GtkWidget *
menuItemFor(const PlatMenuItem *it, MenuWait *w)
{
  std::string label, accel;
  menuLabel(it->text, &label, &accel);
  GtkWidget *item = (it->flags & PLAT_MENU_CHECKED) ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                                     : gtk_menu_item_new_with_mnemonic(label.c_str());
  if (it->flags & PLAT_MENU_CHECKED) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
  if (!accel.empty()) menuShowAccel(item, accel);
  gtk_widget_set_sensitive(item, !(it->flags & PLAT_MENU_GRAYED));
  g_object_set_data(G_OBJECT(item), "mirvak-command", GUINT_TO_POINTER(it->command));
  if (it->command != 0) g_signal_connect(item, "activate", G_CALLBACK(onMenuItem), w);
  return item;
}

static GtkWidget *
menuFor(const PlatMenuItem *items, MenuWait *w)
{
  GtkWidget *menu = gtk_menu_new();
  for (const PlatMenuItem *it = items; it->text || (it->flags & PLAT_MENU_SEPARATOR); it++) {
    GtkWidget *item = it->text ? menuItemFor(it, w) : gtk_separator_menu_item_new();
    if (it->text && it->sub) gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menuFor(it->sub, w));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

u32
plat_gtk_menu_popup(PlatWindow *owner, const PlatMenuItem *items, i32 x, i32 y, i32 width)
{
  GtkWin *g = live(owner);
  if (g == nullptr || gtk_widget_get_window(g->area) == nullptr) return 0;
  MenuWait w = {0, 0};
  GtkWidget *menu = menuFor(items, &w);
  if (width > 0) gtk_widget_set_size_request(menu, width, -1);
  g_signal_connect(menu, "deactivate", G_CALLBACK(onMenuDone), &w);
  GdkRectangle at = {x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(g->area), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  PlatWindow *outer = popupOwner;
  popupOwner = owner;
  runQueueUntil(&w.done, nullptr);
  popupOwner = outer;
  /* "activate" comes after "deactivate": let GTK deliver it */
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gtk_widget_destroy(menu);
  return w.chosen;
}

void
plat_gtk_menu_popup_settled(void)
{
  popupClosing = 0;
  std::vector<GdkEvent *> held;
  held.swap(keysAfterPopup);
  /* as if they came now: GTK sends each to its window, whose handler takes
  ** it (or leaves it to GTK, Alt+letter to the bar) */
  for (GdkEvent *ev : held) {
    gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
}

/* ---- Menu bars: GTK's mirror of the model in plat_menu.cpp ------------------- */

static void
onBarItem(GtkMenuItem *item, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  if (!plat_window_exists(win)) return;
  /* GTK has flipped a check item's mark on its own; the mark is the
  ** program's to set (at the next opening), since the choice may be refused */
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    GtkCheckMenuItem *check = GTK_CHECK_MENU_ITEM(item);
    g_signal_handlers_block_by_func(item, (gpointer)onBarItem, win);
    gtk_check_menu_item_set_active(check, !gtk_check_menu_item_get_active(check));
    g_signal_handlers_unblock_by_func(item, (gpointer)onBarItem, win);
  }
  takeChoiceKeys(GTK_WIDGET(item));
  plat_menu_chosen(win, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "mirvak-command")));
}

/* A menu of a bar shown: the program sets its items (PM_MENUOPEN) once GTK
** has returned from the event that opened it, before anything is drawn and
** before the next event. GTK shows the menu from inside its own handling of
** a press or a key, and what the program does there must wait: setting the
** items may read the clipboard, whose wait runs the main loop, which would
** hand GTK the release queued behind the press while GTK was still in the
** middle of the press (the bar, closed by that release, was then used by
** GTK as still open: a crash); and a refilled menu's items would be
** destroyed under GTK's feet. A high-priority idle runs after the event and
** ahead of the next one and of the drawing. */
static const char *const openingKey = "mirvak-opening";

struct MenuOpening {
  PlatWindow *win;
  GtkWidget *menu; /* a reference of ours */
};

static gboolean
menuOpeningNow(gpointer data)
{
  MenuOpening *o = (MenuOpening *)data;
  g_object_set_data(G_OBJECT(o->menu), openingKey, nullptr);
  if (plat_window_exists(o->win) && gtk_menu_get_attach_widget(GTK_MENU(o->menu)) != nullptr) {
    plat_menu_opening(o->win, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(o->menu), "mirvak-menu")));
    /* items added or longer texts: the menu keeps to the screen as placed
    ** for its new size */
    if (gtk_widget_get_visible(o->menu)) gtk_menu_reposition(GTK_MENU(o->menu));
  }
  g_object_unref(o->menu);
  delete o;
  return G_SOURCE_REMOVE;
}

static void
onBarMenuShow(GtkWidget *menu, gpointer data)
{
  PlatWindow *win = (PlatWindow *)data;
  if (!plat_window_exists(win) || g_object_get_data(G_OBJECT(menu), openingKey) != nullptr) return;
  g_object_set_data(G_OBJECT(menu), openingKey, GINT_TO_POINTER(1));
  MenuOpening *o = new MenuOpening{win, GTK_WIDGET(g_object_ref(menu))};
  g_idle_add_full(G_PRIORITY_HIGH, menuOpeningNow, o, nullptr);
}

/* Applies a node's text, flags and check mark to its widget; programmatic
** check changes must not look like a choice. */
static void
barApply(PlatWindow *win, PlatMenuNode &n)
{
  GtkWidget *item = (GtkWidget *)n.item;
  if (item == nullptr) return;
  if (!(n.flags & PLAT_MENU_SEPARATOR)) {
    std::string label, accel;
    menuLabel(n.text.c_str(), &label, &accel);
    gtk_menu_item_set_label(GTK_MENU_ITEM(item), label.c_str());
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(item), TRUE);
    if (!n.hasSub) menuShowAccel(item, accel);
  }
  gtk_widget_set_sensitive(item, !(n.flags & PLAT_MENU_GRAYED));
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    g_signal_handlers_block_by_func(item, (gpointer)onBarItem, win);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), (n.flags & PLAT_MENU_CHECKED) ? TRUE : FALSE);
    g_signal_handlers_unblock_by_func(item, (gpointer)onBarItem, win);
  }
}

static void barFillMenu(PlatWindow *win, GtkWidget *shell, std::vector<PlatMenuNode> &list);

static GtkWidget *
barItemFor(PlatWindow *win, PlatMenuNode &n)
{
  GtkWidget *item;
  if (n.flags & PLAT_MENU_SEPARATOR) {
    item = gtk_separator_menu_item_new();
  } else {
    MVBool check = !n.hasSub && (n.flags & (PLAT_MENU_CHECKED | PLAT_MENU_CHECKABLE));
    item = check ? gtk_check_menu_item_new_with_mnemonic("") : gtk_menu_item_new_with_mnemonic("");
    g_object_set_data(G_OBJECT(item), "mirvak-command", GUINT_TO_POINTER(n.command));
    if (n.hasSub) {
      GtkWidget *menu = gtk_menu_new();
      g_object_set_data(G_OBJECT(menu), "mirvak-menu", GUINT_TO_POINTER(n.command));
      g_signal_connect(menu, "show", G_CALLBACK(onBarMenuShow), win);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
      n.menu = menu;
      barFillMenu(win, menu, n.sub);
    } else if (n.command != 0) {
      g_signal_connect(item, "activate", G_CALLBACK(onBarItem), win);
    }
  }
  n.item = item;
  barApply(win, n);
  gtk_widget_show(item);
  return item;
}

static void
barFillMenu(PlatWindow *win, GtkWidget *shell, std::vector<PlatMenuNode> &list)
{
  for (PlatMenuNode &n : list) gtk_menu_shell_append(GTK_MENU_SHELL(shell), barItemFor(win, n));
}

void
plat_gtk_menubar_build(PlatWindow *win, std::vector<PlatMenuNode> &bar)
{
  GtkWin *g = live(win);
  if (g == nullptr) return;
  if (g->menubar) gtk_widget_destroy(g->menubar);
  g->menubar = gtk_menu_bar_new();
  barFillMenu(win, g->menubar, bar);
  gtk_box_pack_start(GTK_BOX(g->box), g->menubar, FALSE, FALSE, 0);
  gtk_widget_show(g->menubar);
  if (win->flags & PLAT_WIN_MENU_OUTSIDE) {
    /* the window is made taller by the bar, so that the drawing area below
    ** it keeps the client size asked */
    gint natural = 0;
    gtk_widget_get_preferred_height(g->menubar, nullptr, &natural);
    GtkWindow *gwin = GTK_WINDOW(g->window);
    gtk_window_set_default_size(gwin, win->client.w, win->client.h + natural);
    if (gtk_widget_get_visible(g->window)) gtk_window_resize(gwin, win->client.w, win->client.h + natural);
  }
}

void
plat_gtk_menu_node_changed(PlatWindow *win, PlatMenuNode &node)
{
  if (live(win) != nullptr) barApply(win, node);
}

void
plat_gtk_menu_node_refill(PlatWindow *win, PlatMenuNode &node)
{
  if (live(win) == nullptr || node.menu == nullptr) return;
  GtkWidget *menu = (GtkWidget *)node.menu;
  /* the row the keyboard had reached (GTK selects the first as a menu opens
  ** from the keys) stays where it was */
  GtkWidget *selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
  GList *children = gtk_container_get_children(GTK_CONTAINER(menu));
  gint row = selected ? g_list_index(children, selected) : -1;
  for (GList *l = children; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(children);
  barFillMenu(win, menu, node.sub);
  if (row >= 0 && gtk_widget_get_visible(menu)) {
    children = gtk_container_get_children(GTK_CONTAINER(menu));
    GList *at = g_list_nth(children, (guint)row);
    if (at != nullptr && gtk_widget_is_sensitive(GTK_WIDGET(at->data)) && !GTK_IS_SEPARATOR_MENU_ITEM(at->data))
      gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), GTK_WIDGET(at->data));
    g_list_free(children);
  }
}


/* The modifier keys of the press that answers a form: its event's state
** (the click on OK, the Return key), else the keyboard's state then. */
static void
onFormResponse(GtkDialog *, gint, gpointer data)
{
  GdkModifierType state = (GdkModifierType)0;
  if (!gtk_get_current_event_state(&state)) {
    GdkKeymap *km = gdk_keymap_get_for_display(gdk_display_get_default());
    state = km ? (GdkModifierType)gdk_keymap_get_modifier_state(km) : (GdkModifierType)0;
  }
  u32 *mods = (u32 *)data;
  *mods = ((state & GDK_SHIFT_MASK) ? PLAT_MOD_SHIFT : 0) | ((state & GDK_CONTROL_MASK) ? PLAT_MOD_CTRL : 0) |
          ((state & GDK_MOD1_MASK) ? PLAT_MOD_ALT : 0);
}

/* Return and Enter accept the form, as Enter does in the program's own
** dialogs: from the list (which would otherwise open its menu) and with any
** modifier held, so that Shift+Return is a choice made with Shift. On the
** Cancel button they are that button's. */
static gboolean
onFormKey(GtkWidget *d, GdkEventKey *e, gpointer)
{
  if (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter && e->keyval != GDK_KEY_ISO_Enter) return FALSE;
  if (g_object_get_data(G_OBJECT(d), heirKey) != nullptr) return FALSE; /* answered: the heir's */
  GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(d));
  if (focus != nullptr && GTK_IS_BUTTON(focus) &&
      gtk_dialog_get_response_for_widget(GTK_DIALOG(d), focus) == GTK_RESPONSE_CANCEL)
    return FALSE;
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  return TRUE;
}

/* The glob pattern with each ASCII letter taking either case ("*.gb" as
** "*.[gG][bB]"): GTK matches patterns by case, while the names the filters
** offer ("GB files (*.GB)") stand for files whatever their case. */
static std::string
caseFreeGlob(const std::string &pattern)
{
  std::string out;
  bool inSet = false;
  for (char c : pattern) {
    if (!inSet && isalpha((unsigned char)c) && (unsigned char)c < 0x80) {
      out += '[';
      out += (char)tolower((unsigned char)c);
      out += (char)toupper((unsigned char)c);
      out += ']';
      continue;
    }
    if (c == '[') inSet = true;
    else if (c == ']') inSet = false;
    out += c;
  }
  return out;
}

int
plat_gtk_form_choose(PlatWindow *owner, MVBool placed, i32 screenX, i32 screenY, const char *title,
                     const char *const *names, int count, int *value, const char *checkboxLabel, MVBool *checkbox,
                     u32 *mods)
{
  if (displayLost) return 0;
  gchar *t = validUtf8(title);
  GtkWidget *d = gtk_dialog_new_with_buttons(t, parentOf(owner), GTK_DIALOG_MODAL, "_OK", GTK_RESPONSE_OK,
                                             "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  GtkWidget *area = gtk_dialog_get_content_area(GTK_DIALOG(d));
  /* the question is the title, but the window manager cuts a title wider
  ** than this small dialog: it is written above the choices as well */
  if (*t) {
    GtkWidget *question = gtk_label_new(t);
    gtk_label_set_xalign(GTK_LABEL(question), 0.0f);
    gtk_box_pack_start(GTK_BOX(area), question, FALSE, FALSE, 6);
  }
  g_free(t);
  GtkWidget *combo = gtk_combo_box_text_new();
  for (int i = 0; i < count; i++) {
    gchar *n = validUtf8(names[i]);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), n);
    g_free(n);
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), *value);
  gtk_box_pack_start(GTK_BOX(area), combo, FALSE, FALSE, 6);
  GtkWidget *check = nullptr;
  if (checkboxLabel) {
    gchar *l = validUtf8(checkboxLabel);
    check = gtk_check_button_new_with_label(l);
    g_free(l);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), *checkbox ? TRUE : FALSE);
    gtk_box_pack_start(GTK_BOX(area), check, FALSE, FALSE, 6);
  }
  if (placed) gtk_window_move(GTK_WINDOW(d), screenX, screenY); /* its frame's corner, before it is shown */
  gtk_widget_show_all(d);
  u32 answeredWith = 0;
  g_signal_connect(d, "response", G_CALLBACK(onFormResponse), &answeredWith);
  g_signal_connect(d, "key-press-event", G_CALLBACK(onFormKey), nullptr);
  gint r = runBox(GTK_DIALOG(d), owner);
  int accepted = r == GTK_RESPONSE_OK;
  if (accepted) {
    *mods = answeredWith;
    *value = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
    if (*value < 0) *value = 0;
    if (check) *checkbox = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) ? 1 : 0;
  }
  /* answered, the form stays up a moment, and the keys typed meanwhile are
  ** its owner's (onFormKey passes them on): nothing may answer it again
  ** into answeredWith, which ends here */
  g_signal_handlers_disconnect_by_func(d, (gpointer)onFormResponse, &answeredWith);
  g_signal_handlers_disconnect_by_func(d, (gpointer)onFormKey, nullptr);
  plat_gtk_retire_box(d, owner);
  return accepted;
}

/* The text of the chooser's location entry (where a name is typed), or
** empty when it has none. */
static std::string
typedLocation(GtkWidget *widget)
{
  if (strcmp(G_OBJECT_TYPE_NAME(widget), "GtkFileChooserEntry") == 0)
    return gtk_entry_get_text(GTK_ENTRY(widget));
  if (!GTK_IS_CONTAINER(widget)) return std::string();
  std::string found;
  GList *kids = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList *k = kids; k && found.empty(); k = k->next) found = typedLocation(GTK_WIDGET(k->data));
  g_list_free(kids);
  return found;
}

/* The name the user typed into the chooser, where the chooser answers it
** without the blanks at its ends: name as typed, which the caller may then
** find (a name on Linux may begin or end in a blank); name itself when the
** answer is not a typed name so trimmed. */
static std::string
nameAsTyped(GtkWidget *chooser, const char *name)
{
  std::string typed = typedLocation(chooser);
  if (typed.empty()) return name;
  if (typed[0] != '/') {
    gchar *folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    if (folder == nullptr) return name;
    typed = std::string(folder) + (strcmp(folder, "/") == 0 ? "" : "/") + typed;
    g_free(folder);
  }
  std::string trimmed = typed;
  size_t end = trimmed.find_last_not_of(" \t");
  trimmed.erase(end == std::string::npos ? 0 : end + 1);
  size_t slash = trimmed.rfind('/');
  size_t start = trimmed.find_first_not_of(" \t", slash + 1);
  if (start != std::string::npos) trimmed.erase(slash + 1, start - slash - 1);
  return trimmed == name && typed != name ? typed : std::string(name);
}

MVStatus
plat_gtk_choose_file(PlatWindow *owner, PlatFileMode mode, const char *title, const PlatFileFilter *filters,
                     int nFilters, int *filterIndex, char *path, size_t pathSize)
{
  if (displayLost) return MV_ERR_CANCELED;
  static const GtkFileChooserAction actions[] = {GTK_FILE_CHOOSER_ACTION_OPEN, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                 GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
  gchar *t = validUtf8(title);
  GtkWidget *d = gtk_file_chooser_dialog_new(t, parentOf(owner), actions[mode], "_Cancel", GTK_RESPONSE_CANCEL,
                                             mode == PLAT_FILE_SAVE ? "_Save" : mode == PLAT_FILE_FOLDER ? "_Select" : "_Open",
                                             GTK_RESPONSE_ACCEPT, nullptr);
  g_free(t);
  /* modal: while it is up the program's windows behind it take no keys,
  ** clicks or commands (a Save As must write the document it was opened for) */
  gtk_window_set_modal(GTK_WINDOW(d), TRUE);
  GtkFileChooser *fc = GTK_FILE_CHOOSER(d);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (mode == PLAT_FILE_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  std::vector<GtkFileFilter *> made;
  for (int i = 0; i < nFilters && mode != PLAT_FILE_FOLDER; i++) {
    GtkFileFilter *f = gtk_file_filter_new();
    gchar *n = validUtf8(filters[i].name);
    gtk_file_filter_set_name(f, n);
    g_free(n);
    std::string pat = filters[i].pattern ? filters[i].pattern : "*";
    gtk_file_filter_add_pattern(f, pat == "*.*" ? "*" : caseFreeGlob(pat).c_str());
    gtk_file_chooser_add_filter(fc, f);
    made.push_back(f);
  }
  if (*filterIndex >= 0 && *filterIndex < (int)made.size()) gtk_file_chooser_set_filter(fc, made[*filterIndex]);
  if (path[0]) {
    std::string p = path;
    if (mode == PLAT_FILE_FOLDER && p.size() >= 3 && p.compare(p.size() - 3, 3, "*.*") == 0) p.resize(p.size() - 3);
    size_t slash = p.rfind('/');
    if (mode == PLAT_FILE_FOLDER || (slash != std::string::npos && slash + 1 == p.size()))
      gtk_file_chooser_set_current_folder(fc, p.c_str());
    else if (mode == PLAT_FILE_SAVE) {
      if (slash != std::string::npos) gtk_file_chooser_set_current_folder(fc, p.substr(0, slash + 1).c_str());
      gtk_file_chooser_set_current_name(fc, slash == std::string::npos ? p.c_str() : p.c_str() + slash + 1);
    } else
      gtk_file_chooser_set_filename(fc, p.c_str());
  }
  gint r = runBox(GTK_DIALOG(d), owner);
  MVStatus st = MV_ERR_CANCELED;
  if (r == GTK_RESPONSE_ACCEPT) {
    gchar *name = gtk_file_chooser_get_filename(fc);
    GtkFileFilter *chosen = gtk_file_chooser_get_filter(fc);
    for (size_t i = 0; i < made.size(); i++)
      if (made[i] == chosen) *filterIndex = (int)i;
    std::string answer = name == nullptr ? "" : mode == PLAT_FILE_OPEN ? nameAsTyped(d, name) : name;
    if (answer.empty()) st = MV_ERR_CANCELED;
    else if (answer.size() >= pathSize) st = MV_ERR_BUF_TOO_SMALL;
    else {
      memcpy(path, answer.c_str(), answer.size() + 1);
      st = MV_OK;
    }
    g_free(name);
  }
  plat_gtk_retire_box(d, owner);
  return st;
}

/* ---- Clipboard ------------------------------------------------------------ */

static void
gtkClipGet(GtkClipboard *, GtkSelectionData *sel, guint info, gpointer)
{
  const char *target;
  const std::string *data;
  if (plat_core_clipboard_item(info, &target, &data))
    gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8, (const guchar *)data->data(),
                           (gint)data->size());
}

static void
gtkClipClear(GtkClipboard *, gpointer)
{
  plat_core_clipboard_lost();
}

static void
gtkClipOwnerChange(GtkClipboard *, GdkEvent *, gpointer)
{
  plat_core_clipboard_changed();
}

static GtkClipboard *
gtkClipboard(void)
{
  static GtkClipboard *clip;
  if (clip == nullptr) {
    clip = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    g_signal_connect(clip, "owner-change", G_CALLBACK(gtkClipOwnerChange), nullptr);
  }
  return clip;
}

MVBool
plat_gtk_clipboard_claim(const char *const *targets, int n)
{
  if (displayLost) return 0;
  std::vector<GtkTargetEntry> entries((size_t)n);
  for (int i = 0; i < n; i++) entries[(size_t)i] = {(gchar *)targets[i], 0, (guint)i};
  return gtk_clipboard_set_with_data(gtkClipboard(), entries.data(), (guint)n, gtkClipGet, gtkClipClear, nullptr)
             ? 1
             : 0;
}

/* The PRIMARY selection: GTK keeps the text and hands it to whoever asks. */
MVBool
plat_gtk_primary_set(const char *utf8, size_t len)
{
  if (len > (size_t)G_MAXINT) return 0;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), utf8, (gint)len);
  return 1;
}

MVStatus
plat_gtk_clipboard_read(const char *target, std::string *out)
{
  if (displayLost) return MV_ERR_FNF;
  GtkSelectionData *sd = gtk_clipboard_wait_for_contents(gtkClipboard(), gdk_atom_intern(target, FALSE));
  if (sd == nullptr) return MV_ERR_FNF;
  gint len = gtk_selection_data_get_length(sd);
  const guchar *d = gtk_selection_data_get_data(sd);
  if (len > 0 && d) out->assign((const char *)d, (size_t)len);
  else out->clear();
  gtk_selection_data_free(sd);
  return len >= 0 ? MV_OK : MV_ERR_FNF;
}

void
plat_gtk_clipboard_targets(std::vector<std::string> *out)
{
  if (displayLost) return;
  GdkAtom *targets = nullptr;
  gint n = 0;
  if (gtk_clipboard_wait_for_targets(gtkClipboard(), &targets, &n)) {
    for (gint i = 0; i < n; i++) {
      gchar *name = gdk_atom_name(targets[i]);
      out->push_back(name);
      g_free(name);
    }
  }
  g_free(targets);
}
