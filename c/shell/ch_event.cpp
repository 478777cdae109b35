/*
** ch_event.cpp: the Ctrl tables, the typed-command-key decoder and the
** windows the key queue reaches.
**
** Events are records on the stack, one per platform message (their record
** and accessors are in base/ch_evrec). A command key can be typed as Ctrl+Shift+K, decimal
** digits and ";" (K+0 "9" "0" "1" ";" gives K+901): the decoder keeps that
** sequence's state between messages.
*/
#include "shell/ch_event.h"

#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_zinum.h"
#include "shell/ch_dilog.h"
#include "text/ch_qiang.h"

#include <cstring>

static MVBool keyPressedFlag;
static MVBool gettingNumber; /* inside a typed command key */
static uint32_t typedNumber; /* its digits so far; never past 100,009 */

MVBool
KeyPressedFlagForLookup(MVBoolOp op)
{
  return GetSetOrToggle(&keyPressedFlag, op);
}

/* The Ctrl tables, indexed by letter A..Z. */
static const MVKey ctrlTable[26] = {
    MV_KEY_SELECT_ALL,  MV_KEY_GRAB,  MV_KEY_COPY,  MV_KEY_TITLEBAR_DOWN, MV_KEY_ENABLE_EDITING, MV_KEY_FIND, MV_KEY_FIND_AGAIN,
    0,           0,          0,           MV_KEY_REPLACE_FIND_AGAIN, MV_KEY_LOOKUP_WORD, 0,          MV_KEY_NEW,
    MV_KEY_OPEN,  MV_KEY_PRINT, MV_KEY_QUIT,  MV_KEY_REPLACE, MV_KEY_SAVE, MV_KEY_CONVERT, 252,
    MV_KEY_PASTE,  MV_KEY_CLOSE, MV_KEY_CUT,  MV_KEY_OTHER_HOMOPHONE,  MV_KEY_UNDO,
};
static const MVKey ctrlShiftTable[26] = {
    0,           MV_KEY_BOLD, MV_KEY_COLORIZE, 0,          0,          MV_KEY_FIND_FIX, MV_KEY_CTRL_SHIFT_G,
    0,           MV_KEY_CLONE_LOOKUP, 0,           MV_KEY_TYPED_COMMAND,  MV_KEY_LOOKUP_SELECTION, MV_KEY_TRANSFORMED_COPY, MV_KEY_UNDERLINE,
    0,           MV_KEY_ADD_PINYIN, 0,           0,          MV_KEY_SAVE_AS, MV_KEY_CONVERT_SYLLABLE, 220,
    0,           0,           0,           0,          0,
};

MVKey
MirvakControlKey(ZiNum letter, MVBool shift)
{
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  if (letter < 'A' || letter > 'Z') return 0;
  return shift ? ctrlShiftTable[letter - 'A'] : ctrlTable[letter - 'A'];
}

MVKey
DoMirvakKeySequence(MVKey key)
{
  if (!gettingNumber) {
    if (key != MV_K) return key;
    gettingNumber = 1;
    typedNumber = 0;
    return 0;
  }
  if (key >= '0' && key <= '9') {
    if (typedNumber <= 10000) typedNumber = typedNumber * 10 + (key - '0');
    return 0;
  }
  gettingNumber = 0;
  if (key != ';') return key; /* the digits typed so far are dropped */
  return typedNumber >= 1 && typedNumber <= 10000 ? MV_KEY(typedNumber) : 0;
}

void
AddKeyToQueue(MVKey key)
{
  PlatWindow *win = EventFocusWindow();
  if (win == nullptr) return;
  plat_post_message(win, MV_MSG_QUEUED_KEY, (intptr_t)key, 0, nullptr);
}

void
FillKeyQueueWithUTF8(const char *s, size_t len)
{
  size_t i = 0;
  while (i < len && s[i]) {
    int n = 0;
    ZiNum z = ZiNumberLen(s + i, &n);
    if (n <= 0) break;
    i += (size_t)n;
    if (z == 9 || (z > 31 && z != 127 && z < 0x110000)) AddKeyToQueue(z);
  }
}

void
FillKeyQueueWithZin(const ZiNum *z, size_t count)
{
  for (size_t i = 0; i < count; i++)
    if (z[i] > 31 || z[i] == 8 || z[i] == 9 || z[i] == 10) AddKeyToQueue(z[i]);
}

/* ---- The program's windows ------------------------------------------------ */

PlatWindow *
EventFocusWindow(void)
{
  PlatWindow *win = MirvakDialogWindow();
  if (win == nullptr && QiangCurrent() != nullptr) win = QiangOSWin(QiangCurrent());
  return win;
}
