/*
** ch_rover.cpp: the one-line edit dialogs ("rover"). A caller fills a
** RoverDialog and calls RoverEdit, which returns at once; the dialog is the
** own dialog with status edit, answered through the main message loop, and
** RoverFinish hands the outcome and the text to the callback exactly once,
** whatever happens: Enter or Esc, OK or Cancel, another dialog opening over
** it, or a failure to open (then MV_NOT_OK).
**
** The program's own callers ask through RoverEdit; the areas below the shell
** through HookAskLine (base/ch_hook), which leads here. The dialog makes its
** editors (text/ch_sedit) and gives them the menu bar's Edit commands
** (ch_pull) and a repaint call.
**
** Kinds: plain, search text (recent-searches triangle, regex-aware),
** find/replace (two editors, Tab switches) and look-up. The width follows
** the screen: 800, 600, 424 or the screen's own width.
*/
#include "shell/ch_dilog_int.h"
#include "base/ch_cmd.h"
#include "text/ch_recent_stuff.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "shell/ch_help.h"
#include "shell/ch_pull.h"
#include "shell/ch_trid.h"
#include "text/ch_high.h"
#include "text/ch_sedit.h"

#include <cstdio>
#include <cstring>

void RoverInitialize(RoverDialog *rover) { memset(rover, 0, sizeof *rover); }

SEInfo *DialogActiveEditor(void) { return theOnlyMirvakDialog.dogSEInfo; }

/* The editors' repaint requests: the edit box, or the whole dialog. */
static void
RepaintForEditor(MVBool wholeDialog)
{
  if (wholeDialog) DialogInvalidateWindow();
  else DialogInvalidateEditBox();
}

/* A new editor for the open dialog; the menu bar's Edit commands act on its
** text and the top-level menus are off while the dialog edits. */
static SEInfo *
NewEditor(MirvakDialog *dog, char *buf, size_t bufSize)
{
  SEInfo *se = SENew(dog->disco, buf, bufSize, dog->edWidth, RepaintForEditor);
  if (se == nullptr) return nullptr;
  PullSetDialogText(se->text);
  PullEditingDialog(1);
  return se;
}

static MVXYi
RoverWidth(void)
{
  MVXYi screen = WidthOfEntireScreen();
  return screen > 839 ? 800 : screen > 639 ? 600 : screen >= 424 ? 424 : screen;
}

/* Calls the callback once with status and a copy of text, then forgets the
** request. */
static void
CallBack(RoverDialog *r, MVStatus status)
{
  char local[1024];
  snprintf(local, sizeof local, "%s", r->buf);
  RoverCallback cb = r->callback;
  void *data = r->callbackData;
  MirvakFree(r);
  if (cb) cb(status, local, data);
}

void
RoverFinish(MirvakDialog *dog, MVStatus status)
{
  RoverDialog *r = dog->rover;
  MVBool ok = status == MV_OK;
  if (dog->findOrReplace && dog->repSEInfo) {
    if (ok && r && r->replaceBuf) SETextToBuffer(dog->repSEInfo, r->replaceBuf, 1024);
    PullEditingDialog(0);
    SEFree(dog->repSEInfo);
    dog->repSEInfo = nullptr;
    dog->dogSEInfo = dog->findSEInfo;
  }
  if (dog->dogSEInfo) {
    if (ok && r) SETextToBuffer(dog->dogSEInfo, r->buf, sizeof r->buf);
    PullEditingDialog(0);
    SEFree(dog->dogSEInfo);
  }
  SEDragEnd();
  dog->dogSEInfo = dog->findSEInfo = dog->repSEInfo = nullptr;
  if (ok && r && dog->hasRecentMenu) {
    if (r->replaceBuf && r->replaceBuf[0]) InsertRecentSearch(r->replaceBuf, 0);
    if (r->buf[0]) {
      MVBool regexAware = dog->findOrReplace || dog->type == DIALOG_TYPE_SEARCH_TEXT;
      if (regexAware && CfgOptionSearchRegex(MV_ASK) && strncmp(r->buf, "re=", 3) != 0) {
        char withPrefix[1027];
        snprintf(withPrefix, sizeof withPrefix, "re=%s", r->buf);
        InsertRecentSearch(withPrefix, 0);
      } else {
        InsertRecentSearch(r->buf, 0);
      }
    }
  }
  dog->rover = nullptr;
  DialogRestoreEx(1);
  if (r) CallBack(r, ok ? MV_OK : MV_NOT_OK);
}

/* A request that could not be opened: its callback still runs, once. */
static void
FailToOpen(MirvakDialog *dog, RoverDialog *heap)
{
  if (dog && dog->rover == heap) {
    RoverFinish(dog, MV_NOT_OK);
    return;
  }
  CallBack(heap, MV_NOT_OK);
}

void
RoverEdit(const RoverDialog *rover)
{
  if (rover == nullptr) return;
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->rover) {
    SorryGenericWarning("RoverEdit old rover exists");
    RoverFinish(dog, MV_NOT_OK);
  }
  RoverDialog *r = (RoverDialog *)MirvakAlloc(sizeof *r);
  if (r == nullptr) {
    SorryNoMemory(4359);
    if (rover->callback) rover->callback(MV_NOT_OK, rover->buf, rover->callbackData);
    return;
  }
  *r = *rover;
  if (r->defaultValue) {
    snprintf(r->buf, sizeof r->buf, "%s", r->defaultValue);
    LegalizeUTF8Termination(r->buf, strlen(r->buf));
  }
  dog = NewMirvakDialog();
  if (dog == nullptr) {
    CallBack(r, MV_NOT_OK);
    return;
  }
  if (r->findReplace) r->convert = 1;
  MVBool two = r->longPrompt != nullptr;
  MVXYi width = RoverWidth(), height;
  MVDialogType type;
  if (r->searchText) {
    type = DIALOG_TYPE_SEARCH_TEXT;
    height = two ? 185 : 155;
  } else if (r->findReplace) {
    type = DIALOG_TYPE_FIND;
    height = 200;
  } else if (r->lookup) {
    type = DIALOG_TYPE_LOOKUP;
    height = 155;
  } else {
    type = DIALOG_TYPE_PLAIN;
    height = two ? 155 : 125;
  }
  if (!r->findReplace) AllocateMessages(dog, r->prompt ? r->prompt : "", r->longPrompt);
  dog->buttons = r->convert ? (r->help ? &okConvertCancelHelp : &okConvertCancel) : (r->help ? &okCancelHelp : &okCancel);
  const DialogButton *last = &dog->buttons->db[dog->buttons->count - 1];
  MVXYi span = last->x + last->width;
  dog->buttonX = span < width ? (width - span) / 2 : 0;
  dog->buttonY = r->findReplace ? 160 : height - 42;
  if (r->lookup) {
    dog->checkboxString = "Ambiguous words are Hanyu Pinyin, not English (women=w\xC7\x92men)";
    dog->checkboxValue = LookupLatinIsPinyin(MV_ASK);
  }
  dog->rover = r;
  dog->willBeRover = 1;
  dog->useMainEventLoop = 1;
  DialogSetup(dog, r->v, width, height, type);
  if (dog->osWin == nullptr) {
    FailToOpen(dog, r);
    return;
  }
  dog->edX = 16;
  dog->edY = (r->findReplace ? 28 : 41) + (two && !r->findReplace ? 30 : 0);
  dog->findOrReplace = r->findReplace;
  dog->hasRecentMenu = r->findReplace || r->searchText || r->lookup;
  dog->edWidth = dog->width - (dog->hasRecentMenu ? 54 : 32);
  dog->dogSEInfo = NewEditor(dog, r->buf, sizeof r->buf);
  if (dog->dogSEInfo == nullptr) {
    FailToOpen(dog, r);
    return;
  }
  SESetXY(dog->dogSEInfo, dog->edX, dog->edY);
  if (r->findReplace || r->searchText) SERecentSearchCanIndicateRegex(dog->dogSEInfo);
  if (r->findReplace) {
    dog->findSEInfo = dog->dogSEInfo;
    if (r->replaceBuf == nullptr) {
      SorryGenericWarning("RoverReallyEdit buf2");
      FailToOpen(dog, r);
      return;
    }
    dog->repSEInfo = NewEditor(dog, r->replaceBuf, 1024);
    if (dog->repSEInfo == nullptr) {
      FailToOpen(dog, r);
      return;
    }
    SESetXY(dog->repSEInfo, 16, 88);
    SERecentSearchCanIndicateRegex(dog->repSEInfo);
    PullSetDialogText(dog->findSEInfo->text);
  }
  DialogSetStatus(dog, DIALOG_STATUS_EDIT);
  BringDialogWindowToFront();
}

/* ---- Drawing ------------------------------------------------------------------ */

static void
DrawEditBox(MirvakDialog *dog, SEInfo *se, MVXYi y)
{
  MVRect r = {dog->edX - 2, y - 2, dog->edWidth + 4, 34};
  Draw3DOutline(dog->disco, &r, 1);
  if (dog->hasRecentMenu) {
    MVXYi tx = dog->edX + dog->edWidth + 2;
    DiscoOutlineXYWH(dog->disco, tx, y - 2, 20, 34, &ButtonTextColor()[0]);
    DiscoFillDownPointingTriangle(dog->disco, dog->edX + dog->edWidth + 12 - 6, y + 15 - 3, 6);
  }
  (void)se;
}

void
RoverDraw(MirvakDialog *dog)
{
  Disco *D = dog->disco;
  if (dog->findOrReplace) {
    DiscoSetXY(D, 16, 2);
    DisplayString(D, "Find:");
    DiscoSetXY(D, 16, 62);
    DisplayString(D, "Replace with:");
    SEInfo *inactive = dog->dogSEInfo == dog->findSEInfo ? dog->repSEInfo : dog->findSEInfo;
    if (inactive) {
      MVXYi y = inactive == dog->findSEInfo ? 28 : 88;
      DrawEditBox(dog, inactive, y);
      SEShowNoHighlight(inactive);
    }
  }
  if (dog->dogSEInfo) {
    DrawEditBox(dog, dog->dogSEInfo, dog->edY);
    SEShowText(dog->dogSEInfo);
  }
}

void
RoverBlinkWhileIdle(void)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->osWin && dog->dogSEInfo && SEHighlightLength(dog->dogSEInfo) == 0) IPBlink(dog->disco);
}

/* ---- The recent-searches menu ----------------------------------------------------- */

static void
ShowFindReplaceHistory(MirvakDialog *dog, MVXYi x, MVXYi y)
{
  PlatMenuItem items[16];
  int n = 0;
  char labels[12][64];
  for (int i = 1; i <= 12; i++) {
    const char *s = GetRecentSearch(i);
    if (s == nullptr) continue;
    snprintf(labels[n], sizeof labels[n], "%s", s);
    LegalizeUTF8Termination(labels[n], strlen(labels[n]));
    items[n] = {labels[n], MENU_COMMAND(MV_CMD_RECENT_SEARCH, i), 0, nullptr};
    n++;
  }
  if (n > 0) {
    items[n++] = {nullptr, 0, PLAT_MENU_SEPARATOR, nullptr};
    items[n++] = {"Clear Menu", MV_CMD_CLEAR_RECENT_SEARCHES, 0, nullptr};
  } else {
    items[n++] = {"Clear Menu", 0, PLAT_MENU_GRAYED, nullptr};
  }
  items[n] = {nullptr, 0, 0, nullptr};
  /* as wide as the edit box it drops from */
  plat_menu_popup_wide(dog->osWin, items, x, y, 1, dog->edWidth);
}

/* ---- Events ------------------------------------------------------------------------- */

static void
SwitchEditors(MirvakDialog *dog)
{
  MVBool toFind = dog->dogSEInfo == dog->repSEInfo;
  dog->dogSEInfo = toFind ? dog->findSEInfo : dog->repSEInfo;
  dog->edY = toFind ? 28 : 88;
  dog->type = toFind ? DIALOG_TYPE_FIND : DIALOG_TYPE_REPLACE;
  PullSetDialogText(dog->dogSEInfo->text);
  DialogInvalidateWindow();
  DialogChooseCursorAtPointer();
}

static void
RoverKey(MirvakDialog *dog, MirvakEvent *e)
{
  SEInfo *se = dog->dogSEInfo;
  MVKey key = e->key;
  if (key == 13 || key == 27) {
    dog->dogEdFinished = 1;
    dog->dogEdResult = key == 13 ? MV_OK : MV_NOT_OK;
    return;
  }
  if (e->fromGrabEtc) {
    SEDoKey(se, key, e->shift);
    SEMoveIP(se);
    return;
  }
  if (key == 9 && dog->findOrReplace) {
    SwitchEditors(dog);
    return;
  }
  if (dog->hasRecentMenu && (key == MV_KEY_RECENT_SEARCHES || (key == MV_KEY_DOWN && e->shift))) {
    ShowFindReplaceHistory(dog, 16, dog->edY + 30);
    return;
  }
  if (key >= '0' && key <= '4' && CfgOptionDigitTone(MV_ASK) && SETone(se, (int)(key - '0')) == MV_OK) return;
  if (key == MV_KEY_HELP) {
    static const char *pages[] = {"contents.html", "looking_up_vocabulary.html", "searching.html", "lists.html"};
    int h = dog->rover ? dog->rover->help : 0;
    DoHtmlHelp(pages[h >= 1 && h <= 3 ? h : 0]);
    return;
  }
  SEDoKey(se, key, e->shift);
  SEMoveIP(se);
}

void
RoverHandleEvent(MirvakDialog *dog, MirvakEvent *e)
{
  SEInfo *se = dog->dogSEInfo;
  if (se == nullptr) return;
  switch (e->what) {
  case MV_EV_COMMAND: SEDoMenuCommand(e, se, e->pullCommand); break;
  case MV_EV_KEY_PRESSED: RoverKey(dog, e); break;
  case MV_EV_MOUSE_DOWN: {
    /* the box that is not active takes a click only as the switch to it;
    ** on its triangle the switch comes first, then that box's menu */
    if (dog->findOrReplace && e->x > 15 && e->x < dog->width - 16) {
      MVBool onInactive = dog->dogSEInfo == dog->repSEInfo ? (e->y >= 28 && e->y <= 57) : (e->y >= 88 && e->y <= 117);
      if (onInactive) {
        SwitchEditors(dog);
        if (e->x >= dog->width - 36) ShowFindReplaceHistory(dog, 16, dog->edY + 30);
        return;
      }
    }
    if (dog->hasRecentMenu && e->x >= dog->width - 36 && e->x < dog->width - 16 && e->y >= dog->edY &&
        e->y <= dog->edY + 29) {
      ShowFindReplaceHistory(dog, 16, dog->edY + 30);
      return;
    }
    if (DialogInEditBox(e->x, e->y)) {
      SESelect(e, se, e->x, e->shift, e->clickCount);
      SEMoveIP(se);
    }
    break;
  }
  case MV_EV_MOUSE_DRAGGED:
    if (SEDragging(se)) SEDrag(se, e->x);
    break;
  case MV_EV_MOUSE_UP: SEDragEnd(); break;
  case MV_EV_MOUSE_RIGHT_DOWN: DialogShowMenuAsPopup(dog->osWin, e->x, e->y); break;
  default: break;
  }
  if (dog->dogEdFinished && dog->rover) RoverFinish(dog, dog->dogEdResult);
}
