/*
** ch_dilog_os.cpp: the OS half of the own dialogs: their windows ("Mirvak
** Dialog", pop-ups owned by the current main window), the window procedure,
** the modal loop of button dialogs, the one-message step of the progress
** loop, and the desktop's colour chooser.
**
** Nested loops: a modal loop ends when its dialog is answered, when its
** dialog is replaced by another one (the outer question then answers Esc),
** and when the quit message arrives; after a quit every loop, inner and
** outer, ends, and the program finishes once the outermost has returned.
** A main window's close request that arrives while a modal loop runs would
** tear down windows under the question, so it is kept and posted again
** once the outermost loop has ended.
*/
#include "shell/ch_dilog_int.h"

#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "shell/ch_pull.h"
#include "shell/ch_vis.h"
#include "shell/ch_mouse.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"

#include <cstring>
#include <vector>

#define DIALOG_TIMER_ID 2
#define DIALOG_TIMER_MS 250
#define DIALOG_CATEGORY 65460002u

static int modalDepth;
static std::vector<PlatWindow *> deferredCloses;

MVBool
DialogDeferCloseRequest(PlatWindow *win)
{
  if (modalDepth == 0) return 0;
  for (PlatWindow *w : deferredCloses)
    if (w == win) return 1;
  deferredCloses.push_back(win);
  return 1;
}

/* Screen coordinates of a point in the current main window's client area. */
static void
ToScreen(MVXYi *x, MVXYi *y)
{
  MVRect r;
  PlatWindow *main = GetMirvakWindow();
  if (main && plat_window_get_client_rect(main, &r) == MV_OK) {
    *x += r.x;
    *y += r.y;
  }
}

static PlatWindow *
MakeDialogWindow(MVXYi x, MVXYi y, MVXYi width, MVXYi height, u32 flags)
{
  ToScreen(&x, &y);
  PlatWindow *w = OSWinCreate("Mirvak Dialog", x, y, width, height, GetMirvakWindow(), PLAT_WIN_POPUP | flags,
                              DialogWndProc, DIALOG_CATEGORY);
  if (w == nullptr) return nullptr;
  plat_set_timer(w, DIALOG_TIMER_ID, DIALOG_TIMER_MS);
  return w;
}

PlatWindow *
CreateDialogOSWindow(MVXYi x, MVXYi y, MVXYi width, MVXYi height, MVBool movable)
{
  return MakeDialogWindow(x, y, width, height, movable ? 0 : PLAT_WIN_NODECOR);
}

/* The one-line edit dialogs' Edit and Options menus: a bar above the drawn
** area, which keeps the dialog's size (the window grows by the bar), and the
** same items as a popup on the right button. */
void
DialogAttachMenuBar(PlatWindow *osWin)
{
  PullAttachDialogMenu(osWin);
}

void
DialogShowMenuAsPopup(PlatWindow *osWin, MVXYi x, MVXYi y)
{
  PullDialogMenuPopup(osWin, x, y);
}

PlatWindow *
CreateDialogOSWindowWithMenu(MVXYi x, MVXYi y, MVXYi width, MVXYi height)
{
  PlatWindow *w = MakeDialogWindow(x, y, width, height, PLAT_WIN_MENU_OUTSIDE);
  if (w) {
    DialogAttachMenuBar(w);
    plat_window_show(w, PLAT_SHOW_NORMAL);
  }
  return w;
}

void
DialogKillTimer(PlatWindow *osWin)
{
  plat_kill_timer(osWin, DIALOG_TIMER_ID);
}

static void
DialogPaint(PlatWindow *osWin)
{
  Disco *D = DialogDisco();
  if (D == nullptr || DiscoOSWindow(D) != osWin) return;
  DiscoPaintBegin(D);
  DrawDialogWindow();
  DiscoPaintEnd(D);
}

static void
DialogTick(PlatWindow *osWin)
{
  PlatWindow *active = plat_active_window();
  if (active && OSWinIsQiang(active) && plat_get_capture() == nullptr && !DialogIsStillHiding())
    plat_window_activate(osWin);
  if (DialogHasEditControl()) {
    if (KeyPressedFlagForLookup(MV_ASK)) KeyPressedFlagForLookup(MV_SET_FALSE);
    RoverBlinkWhileIdle();
  }
}

intptr_t
DialogWndProc(PlatWindow *osWin, PlatMsg *msg)
{
  switch (msg->kind) {
  case PM_CREATE:
  case PM_DESTROY: return 0;
  case PM_PAINT: DialogPaint(osWin); return 0;
  case PM_TIMER: DialogTick(osWin); return 0;
  case PM_CLOSE: DialogSimulateEscKey(); return 0; /* the close box acts as Cancel */
  case PM_KEYUP: KeyPressedFlagForLookup(MV_SET_TRUE); return 0;
  case PM_MENUOPEN:
    /* a bar's menu (a popup, position -1, is set by whoever opens it) */
    plat_set_cursor(osWin, PLAT_CURSOR_ARROW);
    if (msg->wparam >= 0) MirvakRefreshMenu(osWin, (u32)msg->lparam, (int)msg->wparam);
    return 0;
  case PM_LBUTTONUP: {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    e.what = MV_EV_MOUSE_UP;
    e.osWin = osWin;
    e.x = msg->x;
    e.y = msg->y;
    /* a tracked press (a checkbox) ends here; the buttons and the edit box
    ** take their own releases */
    if (MirvakUpdateWaitingMouse(&e) != MV_OK) HandleDialogEvent(&e);
    return 0;
  }
  default: break;
  }
  MirvakEvent e;
  if (TranslateWindowsMessageIntoMirvakEvent(&e, msg) == MV_OK) {
    if (msg->kind == PM_LBUTTONDBLCLK) {
      e.what = MV_EV_MOUSE_DOWN;
      e.clickCount = 2;
    }
    if (e.what == MV_EV_MOUSE_DRAGGED && MirvakIsWaitingForMouseUp()) MirvakUpdateWaitingMouse(&e);
    else HandleDialogEvent(&e);
  }
  return 0;
}

static MVBool
DialogFinishedWithDialogGetChoiceLoop(PlatWindow *osWin)
{
  MVKey k = DialogAnswerKey();
  /* a dialog replaced by another ends the loop too */
  return (k != 0 && k != 0xFFFF) || MirvakDialogWindow() != osWin || DialogStatus() != DIALOG_STATUS_CHOICE;
}

/* A second start's hand-over that lost its window (closed meanwhile) comes
** for no window; it belongs to the current main window, as in the program's
** own loop. Any other message for no window is not the dialog's. */
static void
AddressHandOver(PlatMsg *msg)
{
  if (msg->win == nullptr && msg->kind == MV_MSG_HANDOVER) msg->win = GetMirvakWindow();
}

/* Any other message for no window (a close from SIGINT or the end of the
** session, once the window that watched for them closed) is for the
** program's own loop, which gives it to the current main window: it is held
** while the dialog runs and posted again when the dialog's loop ends. The
** wake-ups and the ticks of the application timer, which ticks again, are
** dropped. */
static void
HoldForMainLoop(std::vector<PlatMsg> *held, PlatMsg *msg)
{
  if (msg->kind == PM_NONE || msg->kind == PM_TIMER) return;
  held->push_back(*msg);
  memset(msg, 0, sizeof *msg); /* held owns its text now */
}

static void
PostHeld(std::vector<PlatMsg> *held)
{
  for (PlatMsg &m : *held) {
    plat_post_message(nullptr, m.kind, m.wparam, m.lparam, m.text);
    plat_msg_clear(&m);
  }
  held->clear();
}

void
DialogDoEventLoopForDialogGetChoice(PlatWindow *osWin)
{
  PlatWindow *owner = GetMirvakWindow();
  /* the owner takes no input while the question is up; a click queued for it
  ** meanwhile is dropped when it would be delivered */
  MVBool ownerWasEnabled = owner ? plat_window_is_enabled(owner) : 0;
  if (owner) plat_window_enable(owner, 0);
  /* no move reaches the disabled owner, so its cursor is chosen now: the
  ** arrow, as nothing there can be grabbed or pressed while the question
  ** is up; the first move after the answer chooses again */
  PretendMouseMoved();
  DisableMirvakMenu();
  modalDepth++;
  PlatMsg msg = {};
  std::vector<PlatMsg> held;
  while (!DialogFinishedWithDialogGetChoiceLoop(osWin) && !plat_session_ending()) {
    MVBool waiting = plat_peek_message(&msg, 0, 0, 0);
    plat_msg_clear(&msg); /* the peek's copy of a text */
    if (!waiting && DialogAnswerWhenNothingCan()) break;
    if (!plat_get_message(&msg)) break; /* quit: every loop ends */
    AddressHandOver(&msg);
    if (msg.win == nullptr) {
      HoldForMainLoop(&held, &msg);
      plat_msg_clear(&msg);
      continue;
    }
    if (MirvakTranslateAccelerator(&msg) != MV_OK) plat_dispatch_message(&msg);
    plat_msg_clear(&msg);
  }
  plat_msg_clear(&msg);
  PostHeld(&held);
  modalDepth--;
  RestoreMirvakMenu();
  if (owner && ownerWasEnabled && plat_window_exists(owner)) plat_window_enable(owner, 1);
  MouseMayNeedRedrawing(MV_SET_TRUE);
  if (modalDepth == 0 && !plat_session_ending()) {
    for (PlatWindow *w : deferredCloses)
      if (plat_window_exists(w)) plat_post_message(w, PM_CLOSE, 0, 0, nullptr);
    deferredCloses.clear();
  }
}

/* The messages waiting, up to a bound, until one of them answers the
** progress dialog (Esc, its Stop button). Not one a turn: each turn's
** progress update queues a paint and timers keep firing, so with one a turn
** the queue never empties and a key pressed waits behind it for seconds. */
void
DialogGetOneEventForStopOrSuspend(void)
{
  std::vector<PlatMsg> held;
  for (int n = 0; n < 64 && DialogAnswerKey() != 27; n++) {
    PlatMsg msg = {};
    if (!plat_peek_message(&msg, 1, 0, 0)) break;
    AddressHandOver(&msg);
    if (msg.win == nullptr) HoldForMainLoop(&held, &msg);
    else if (MirvakTranslateAccelerator(&msg) != MV_OK) plat_send_message(msg.win, &msg);
    plat_msg_clear(&msg);
  }
  PostHeld(&held);
}

/* ---- The colour chooser ------------------------------------------------------ */

MVStatus
MirvakChooseColor(MirvakRGB *color, Disco *D)
{
  u32 custom[16];
  if (color == nullptr) return MV_NOT_OK;
  /* Without a context the chooser still belongs to the main window. */
  PlatWindow *owner = D != nullptr ? DiscoOSWindow(D) : GetMirvakWindow();
  MirvakRGB *mine = CustomColors();
  for (int i = 0; i < 16; i++) custom[i] = plat_rgb_from_colorref(mine[i]);
  u32 rgb = plat_rgb_from_colorref(*color);
  MVStatus st = plat_choose_color(owner, &rgb, custom);
  if (st != MV_OK) return MV_NOT_OK;
  *color = plat_colorref_from_rgb(rgb);
  for (int i = 0; i < 16; i++) mine[i] = plat_colorref_from_rgb(custom[i]);
  return MV_OK;
}
