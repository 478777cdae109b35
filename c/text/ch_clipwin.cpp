/*
** ch_clipwin.cpp: the clipboard window and the watcher behind it.
**
** The clipboard window is an ordinary untitled document window that this
** file remembers (watchingWenjian) and refills whenever the clipboard
** changes: when the user opens it (OpenClipboardWindow), when another
** program puts new text on the desktop's clipboard (the application timer
** calls WatchOSClipboardWhileIdle every tick), and, when the option to follow
** Mirvak's own cuts and copies is on, after each of them (ClipCopy calls
** WatchLocalClipboardChanged). With the option "watch the clipboard" on, a
** change opens the window when there is none.
**
** Invariant: watchingWenjian is null or a live document shown in a
** sub-window. A document being freed lets go through the freeing hook
** (ClipWindowFreeing), so the pointer never outlives its document; a
** document no longer shown is forgotten at the next update; enabling
** editing in it turns it into an ordinary untitled file
** (StopWatchingClipboard).
**
** Filling the window never goes through ClipPaste: a paste would take over
** the single-level undo, and undoing the user's last copy would then lose
** the clipboard text it should restore.
*/
#include "text/ch_clip.h"

#include "base/ch_cfg.h"
#include "base/ch_zinum.h"
#include "plat.h"
#include "text/ch_above.h"
#include "text/ch_file.h"
#include "text/ch_text.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <string>

namespace {

Wenjian *watchingWenjian; /* the clipboard window's document, or null */
u32 lastSerial;           /* the desktop clipboard's change count when last looked at */
MVBool serialSeen;        /* whether lastSerial holds one */

enum WatchingWenjianArg {
  WWA_MANUAL = 0,       /* the user opened the clipboard window */
  WWA_AUTOMATIC = 1,    /* the clipboard changed */
  WWA_CHANGE_TITLE = 2, /* only retitle */
};

/* Bytes of the two texts compared character by character for a change. */
constexpr size_t COMPARED_BYTES = 1000;

void
ClipWindowFreeing(Wenjian *w)
{
  if (w == watchingWenjian) watchingWenjian = nullptr;
}

/* The first n bytes of t (at most COMPARED_BYTES), padded with NULs so that
** a character cut at the end still decodes inside the buffer. */
std::string
Prefix(Twxt *t)
{
  WjPos n = TwxtNBytes(t);
  if (n > (WjPos)COMPARED_BYTES) n = (WjPos)COMPARED_BYTES;
  std::string s((size_t)n + 8, '\0');
  TwxtSeekStart(t);
  WjPos got = n > 0 ? TwxtRead(t, s.data(), n, n + 8) : 0;
  s.resize((size_t)(got > 0 ? got : 0) + 8, '\0');
  return s;
}

/* Opens the clipboard window; when it opens because the clipboard changed,
** the sub-window that was current stays current and, sharing its main
** window, keeps at least three rows of its own above the new titlebar. */
Wenjian *
OpenWatchingWenjian(WatchingWenjianArg arg)
{
  Vindo *current = VVCurrent();
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr || WjVindo(w) == nullptr) return nullptr;
  WjFreeingHookRegister(ClipWindowFreeing);
  watchingWenjian = w;
  Vindo *v = WjVindo(w);
  if (arg != WWA_AUTOMATIC) return w;
  if (current == nullptr || !VVExists(current) || current == v) {
    ShellVVSetCurrent(v);
    return w;
  }
  ShellVVSetCurrent(current);
  if (VVQiang(current) == VVQiang(v))
    while (VVTitlebarRow(v) < VVTitlebarRow(current) + 3 && ShellMoveTitlebarDown(v) == MV_OK) {
    }
  return w;
}

/* Brings the clipboard window up to date: opens it when due, retitles it
** and refills it with the clipboard text (or a note that it waits). */
void
UpdateWatchingWenjian(WatchingWenjianArg arg)
{
  if (watchingWenjian != nullptr && WjVindo(watchingWenjian) == nullptr) watchingWenjian = nullptr;
  Wenjian *w = watchingWenjian;
  if (w == nullptr) {
    if (arg == WWA_CHANGE_TITLE) return;
    if (arg == WWA_AUTOMATIC && !CfgOptionWatchClipboard(MV_ASK)) return;
    w = OpenWatchingWenjian(arg);
    if (w == nullptr) return;
  }
  MVBool followOwn = CfgOptionWatchMirvakClipboard(MV_ASK);
  WjSetTitle(w, followOwn ? "Clipboard" : "Clipboard (from other applications)");
  if (arg != WWA_CHANGE_TITLE) {
    WjPos n = ClipSize(); /* reads the desktop's clipboard when due */
    WjWipe(w);            /* a fresh row layout: the window shows the first line */
    if (arg == WWA_AUTOMATIC || followOwn) {
      Twxt *clip = ClipGetText();
      if (n > 0 && clip != nullptr) {
        TwxtSeekStart(clip);
        TwxtCopy(WjText(w), clip, n);
      }
    } else if (n > 0) {
      WjAppendStr(w, "(waiting for new clipboard text)");
    }
    WjSetHighlightRange(w, 0, 0);
    WjGoToTop(w);
    /* what the window shows is the clipboard's, not an edit to be saved */
    WjHasUnsavedChanges(w, MV_SET_FALSE);
  }
  WjAnnounceChange(w, WJ_CHANGED_ROWS);
}

} /* namespace */

MVBool
IsWatchingWenjian(Wenjian *w)
{
  return w != nullptr && w == watchingWenjian;
}

void
StopWatchingClipboard(void)
{
  watchingWenjian = nullptr;
}

void
OpenClipboardWindow(void)
{
  UpdateWatchingWenjian(WWA_MANUAL);
  if (watchingWenjian && WjVindo(watchingWenjian)) ShellVVSetCurrent(WjVindo(watchingWenjian));
}

void
RetitleClipboardWindow(void)
{
  UpdateWatchingWenjian(WWA_CHANGE_TITLE);
}

void
CheckIfNeedToOpenClipboardWatcherAtStartup(void)
{
  if (CfgOptionWatchClipboard(MV_ASK) && ClipSize() > 0) UpdateWatchingWenjian(WWA_AUTOMATIC);
}

void
WatchLocalClipboardChanged(Twxt *source)
{
  if (!CfgOptionWatchMirvakClipboard(MV_ASK)) return;
  if (watchingWenjian != nullptr && source == WjText(watchingWenjian)) return;
  UpdateWatchingWenjian(WWA_AUTOMATIC);
}

void
WatchOSClipboardWhileIdle(void)
{
  if (watchingWenjian == nullptr && !CfgOptionWatchClipboard(MV_ASK)) return;
  /* the desktop's clipboard is read only after it changed hands, not on
  ** every tick: a slow owner would otherwise stall the interface */
  u32 serial = plat_clipboard_serial();
  if (serialSeen && serial == lastSerial) return;
  serialSeen = 1;
  lastSerial = serial;
  if (OSClipboardHasChanged(0)) UpdateWatchingWenjian(WWA_AUTOMATIC);
}

MVBool
OSClipboardHasChanged(MVBool cjkOnly)
{
  if (plat_clipboard_owned()) return 0; /* our own text: nothing to read */
  Twxt *clip = ClipGetText();
  if (clip == nullptr) return 0;
  WjPos oldLength = TwxtNBytes(clip);
  std::string before = Prefix(clip);
  ClipFromOS();
  WjPos newLength = TwxtNBytes(clip);
  if (newLength == 0) return 0;
  if (!cjkOnly && newLength != oldLength) return 1;
  std::string after = Prefix(clip);
  const char *a = before.c_str(), *b = after.c_str();
  const char *aEnd = a + before.size() - 8, *bEnd = b + after.size() - 8;
  while (a < aEnd && b < bEnd) {
    ZiNum za = ZiNumberAdvance(&a), zb = ZiNumberAdvance(&b);
    if (za != zb && (!cjkOnly || ZinIsCJK(za) || ZinIsCJK(zb))) return 1;
  }
  /* one prefix ended early: a longer text starting with the same characters */
  return !cjkOnly && (a < aEnd) != (b < bEnd);
}
