/*
** ch_event_os.cpp: platform messages into MirvakEvents.
**
** The platform half of the event module: which platform message becomes
** which event, which key-down becomes which command key, flushing pending
** input, and the Ctrl+letter pre-dispatch of the message loops.
**
** Esc, Return, Backspace and Tab are taken on their key-down as the
** characters 27, 13, 8 and 9; the control characters that may follow as
** PM_CHAR are then ignored, so each key press gives one key.
*/
#include "shell/ch_event.h"

#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "text/ch_high.h"

MVKey
TranslateWindowsKey(u32 platKey, u32 mods)
{
  MVBool ctrl = (mods & PLAT_MOD_CTRL) != 0;
  MVBool shift = (mods & PLAT_MOD_SHIFT) != 0;
  if (ctrl) {
    if (platKey >= '0' && platKey <= '4') return (MVKey)(MV_KEY_TONE_0 + (platKey - '0'));
    if ((platKey >= 'a' && platKey <= 'z') || (platKey >= 'A' && platKey <= 'Z'))
      return MirvakControlKey(platKey, shift);
    if (platKey == '+' || platKey == '=') return MV_KEY_SIZE_UP;
    if (platKey == '-') return MV_KEY_SIZE_DOWN;
  }
  switch (platKey) {
  case PLAT_KEY_LEFT: return MV_KEY_LEFT;
  case PLAT_KEY_RIGHT: return MV_KEY_RIGHT;
  case PLAT_KEY_UP: return MV_KEY_UP;
  case PLAT_KEY_DOWN: return MV_KEY_DOWN;
  case PLAT_KEY_HOME: return ctrl ? MV_KEY_TOP : MV_KEY_HOME;
  case PLAT_KEY_END: return ctrl ? MV_KEY_BOTTOM : MV_KEY_END;
  case PLAT_KEY_PAGEUP: return ctrl ? MV_KEY_TOP : MV_KEY_PAGE_UP;
  case PLAT_KEY_PAGEDOWN: return ctrl ? MV_KEY_BOTTOM : MV_KEY_PAGE_DOWN;
  case PLAT_KEY_DELETE: return (shift || ctrl) ? MV_KEY_CUT : (MVKey)127;
  case PLAT_KEY_INSERT: return shift ? MV_KEY_PASTE : ctrl ? MV_KEY_COPY : (MVKey)0;
  case PLAT_KEY_F1: return MV_KEY_HELP;
  case PLAT_KEY_F3: return MV_KEY_FIND_AGAIN;
  case PLAT_KEY_F4: return ctrl ? MV_KEY_CLOSE : (MVKey)0;
  case PLAT_KEY_TAB: return ctrl ? (shift ? MV_KEY_PREVIOUS_SUBWINDOW : MV_KEY_NEXT_SUBWINDOW) : (MVKey)9;
  case PLAT_KEY_ESCAPE: return 27;
  case PLAT_KEY_RETURN: return 13;
  case PLAT_KEY_BACKSPACE: return 8;
  default: return 0;
  }
}

MVBool
KeyIsLeftToMenus(u32 platKey, u32 mods)
{
  /* with Alt alone, the key-down below takes only the arrows' presses; the
  ** modifier keys themselves stay the program's, which follows them */
  if (platKey == PLAT_KEY_SHIFT || platKey == PLAT_KEY_CONTROL || platKey == PLAT_KEY_ALT) return 0;
  if ((mods & (PLAT_MOD_ALT | PLAT_MOD_CTRL)) == PLAT_MOD_ALT)
    return platKey != PLAT_KEY_LEFT && platKey != PLAT_KEY_RIGHT;
  return platKey == PLAT_KEY_F10 && !(mods & (PLAT_MOD_ALT | PLAT_MOD_CTRL)) && TranslateWindowsKey(platKey, mods) == 0;
}

/* The arrow (PLAT_KEY_LEFT or PLAT_KEY_RIGHT) last pressed with Alt, until
** its release: that release goes back or forward even when Alt was let go
** first, since the press itself gave nothing. */
static u32 altArrow;

/* The common key step: through the typed-command-key decoder. */
static MVStatus
KeyEvent(MirvakEvent *e, MVKey key, u32 mods)
{
  key = DoMirvakKeySequence(key);
  if (key == 0) return MV_NOT_OK;
  e->what = MV_EV_KEY_PRESSED;
  e->key = key;
  e->shift = (mods & PLAT_MOD_SHIFT) != 0;
  e->ctrl = (mods & PLAT_MOD_CTRL) != 0;
  return MV_OK;
}

MVStatus
TranslateWindowsMessageIntoMirvakEvent(MirvakEvent *e, PlatMsg *msg)
{
  InitializeMirvakEvent(e);
  e->osWin = msg->win;
  e->x = msg->x;
  e->y = msg->y;
  MVBool shift = (msg->mods & PLAT_MOD_SHIFT) != 0;
  MVBool ctrl = (msg->mods & PLAT_MOD_CTRL) != 0;

  switch (msg->kind) {
  case PM_PAINT: e->what = MV_EV_DRAW; return MV_OK;
  case PM_CLOSE:
    e->what = MV_EV_KEY_PRESSED;
    e->key = MV_KEY_CLOSE;
    return MV_OK;
  case PM_KEYDOWN: {
    /* The context-menu key is a right press where the insertion point
    ** stands (last drawn), which opens the right-click menu there. */
    if (msg->key == PLAT_KEY_MENU && !(msg->mods & PLAT_MOD_ALT)) {
      IPGetXY(&e->x, &e->y);
      e->what = MV_EV_MOUSE_RIGHT_DOWN;
      e->clickCount = 1;
      return MV_OK;
    }
    KeyPressedFlagForLookup(MV_SET_TRUE);
    /* A key pressed with Alt (without Ctrl) is a system key: the desktop's
    ** menus take Alt+letter, and Alt+Left and Alt+Right act on their release
    ** (back and forward), so their press must not move the insertion point. */
    MVBool arrow = msg->key == PLAT_KEY_LEFT || msg->key == PLAT_KEY_RIGHT;
    if ((msg->mods & (PLAT_MOD_ALT | PLAT_MOD_CTRL)) == PLAT_MOD_ALT) {
      if (arrow) altArrow = msg->key;
      return MV_NOT_OK;
    }
    if (arrow) altArrow = 0; /* pressed again without Alt: an ordinary arrow */
    MVKey key = TranslateWindowsKey(msg->key, msg->mods);
    return key ? KeyEvent(e, key, msg->mods) : MV_NOT_OK;
  }
  case PM_KEYUP: {
    KeyPressedFlagForLookup(MV_SET_TRUE);
    if (msg->key != PLAT_KEY_LEFT && msg->key != PLAT_KEY_RIGHT) return MV_NOT_OK;
    /* the arrow released with Alt held, or after letting Alt go first */
    MVBool armed = msg->key == altArrow;
    altArrow = 0;
    if (!(msg->mods & PLAT_MOD_ALT) && !armed) return MV_NOT_OK;
    e->what = MV_EV_KEY_PRESSED;
    e->key = msg->key == PLAT_KEY_LEFT ? MV_KEY_BACK : MV_KEY_FORWARD;
    return MV_OK;
  }
  case PM_CHAR:
    KeyPressedFlagForLookup(MV_SET_TRUE);
    if (msg->key < 32 || msg->key == 127 || msg->key == 0xFFFF) return MV_NOT_OK; /* taken on key-down */
    if (msg->key >= 0xD800 && msg->key <= 0xDFFF) return MV_NOT_OK;              /* no lone halves */
    if (ctrl && msg->key < 128) return MV_NOT_OK; /* Ctrl+key was taken on key-down */
    return KeyEvent(e, msg->key, msg->mods);
  case PM_COMMAND:
    e->what = MV_EV_COMMAND;
    e->pullCommand = (MVMenuCommand)(msg->command & 0xFFFFu);
    e->shift = shift;
    e->ctrl = ctrl;
    return MV_OK;
  case PM_LBUTTONDOWN:
  case PM_LBUTTONDBLCLK:
  case PM_RBUTTONDOWN:
    e->what = msg->kind == PM_RBUTTONDOWN ? MV_EV_MOUSE_RIGHT_DOWN : MV_EV_MOUSE_DOWN;
    e->shift = shift;
    e->ctrl = ctrl;
    e->clickCount = msg->kind == PM_LBUTTONDBLCLK ? 2 : 1;
    return MV_OK;
  case PM_MOUSEMOVE:
    e->what = (msg->mods & PLAT_MOD_LBUTTON) ? MV_EV_MOUSE_DRAGGED : MV_EV_MOUSE_MOVED;
    e->shift = shift;
    e->ctrl = ctrl;
    return MV_OK;
  case MV_MSG_QUEUED_KEY:
  case 0x0400u:
    e->what = MV_EV_KEY_PRESSED;
    e->key = (MVKey)msg->wparam; /* queued keys bypass the decoder */
    e->fromGrabEtc = 1;
    return MV_OK;
  default: return MV_NOT_OK;
  }
}

MVStatus
MirvakTranslateAccelerator(PlatMsg *msg)
{
  /* Ctrl+letter key-downs reach the window procedure untranslated anyway:
  ** the platform queue sends no control characters for them that would need
  ** suppressing. Nothing to take here yet. */
  (void)msg;
  return MV_NOT_OK;
}

void
MirvakFlushEvents(void)
{
  plat_flush_input();
}
