/*
** ch_cnvrt_os.cpp: the conversion bar's window: an owned pop-up titled
** "Conversion Bar", 610 by 74 pixels, that shows the candidates of the
** open bar (ch_cnvrt.cpp) a page at a time and takes the keys and clicks
** that choose among them.
**
** Geometry of the client area (x, y, w, h): left page button 2,2,44,70;
** character button i at 46 + 44i,2,44,70; phrase buttons from x 46, their
** right edges left of 484, at most 7 a page; right page button 486,2,44,70;
** OK 536,6,68,30; Cancel 536,42,68,30. One hit test serves drawing, the
** mouse and instant look-up: character button i = (x - 46) / 44.
**
** The window is made on first use, hidden between uses and remade only
** when the bar's position changes. A key or click the bar does not take
** ends the choice (keeping the candidate shown) and goes on to the main
** window. Only plat/ and the program's own modules are called here.
*/
#include "convert/ch_cnvrt_int.h"

#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "dict/ch_dict.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_zi.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_trid.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"

#include <cstdio>
#include <cstring>

static PlatWindow *cvtWindow;
static Disco *cvtDisco;
static MVXY lastWindowX = -1, lastWindowY = -1;
/* The button being pressed: a candidate's index on the page, or one of: */
#define CVT_ID_OK (-1)
#define CVT_ID_CANCEL (-2)
#define CVT_ID_LEFT (-3)
#define CVT_ID_RIGHT (-4)
static int cvtButtonPressedId;
static MVKey cvtTrackedKey; /* the key a release over the tracked button stands for */

static MVRect okButtonRect = {536, 6, 68, 30};
static MVRect cancelButtonRect = {536, 42, 68, 30};
static MVRect leftPageRect = {2, 2, 44, 70};
static MVRect rightPageRect = {486, 2, 44, 70};
static const char okString[] = "OK";
static const char cancelString[] = "Cancel";

static intptr_t CVTWndProc(PlatWindow *win, PlatMsg *msg);

PlatWindow *CvtWindow(void) { return cvtWindow && plat_window_exists(cvtWindow) ? cvtWindow : nullptr; }
Disco *CvtDisco(void) { return cvtDisco; }

/* ---- Measuring text ----------------------------------------------------- */

static MVXY
TextWidth(Disco *D, const char *s, MVXYi rowhi)
{
  DiscoSetRowhi(D, rowhi);
  MVXY w = 0;
  while (*s) w += PwidChar(D, ZiNumberAdvance(&s));
  return w;
}

/* Draws s centred in [left, left + width) with its top at y. */
static void
DrawTextCentred(Disco *D, const char *s, MVXYi rowhi, MVXY left, MVXY width, MVXY y)
{
  MVXY w = TextWidth(D, s, rowhi);
  MVXY x = left + (width - w) / 2;
  while (*s) {
    ZiNum z = ZiNumberAdvance(&s);
    MVXY cw = PwidChar(D, z);
    DiscoSetXY(D, x, y);
    DrawC(D, z, cw);
    x += cw;
  }
}

/* ---- Layout ------------------------------------------------------------- */

void
CvtRecountVisible(void)
{
  if (mD == nullptr) return;
  if (CvtPhraseMode()) mD->visCount = mD->pm[mD->thisMenu].count;
  else if (mD->thisMenu >= mD->lastMenu) mD->visCount = mD->totalCount - mD->lastMenu * mD->maxVisCount;
  else mD->visCount = mD->maxVisCount;
}

void
CvtLayoutPhrasePages(void)
{
  if (!CvtPhraseMode() || cvtDisco == nullptr) return;
  Disco *D = cvtDisco;
  size_t page = 0;
  MVXY x = CVT_BUTTON_LEFT;
  mD->pm[0] = PhraseMenu{};
  for (size_t i = 0; i < mD->totalCount; i++) {
    PhrasePYInfo *p = &mD->ppi[i];
    p->pixWidTop = TextWidth(D, p->ciTop, 44);
    p->pixWidBottom = TextWidth(D, p->ciBottom, 26);
    p->pixWidButton = (p->pixWidTop > p->pixWidBottom ? p->pixWidTop : p->pixWidBottom) + 8;
    PhraseMenu *pm = &mD->pm[page];
    if (pm->count > 0 && (x + p->pixWidButton >= CVT_PAGE_RIGHT || pm->count >= CVT_MAX_PHRASES_A_PAGE)) {
      pm = &mD->pm[++page];
      *pm = PhraseMenu{};
      pm->base = i;
      x = CVT_BUTTON_LEFT;
    }
    pm->x[pm->count++] = x;
    x += p->pixWidButton;
  }
  mD->lastMenu = page;
  DiscoSetRowhi(D, 26);
}

/* The candidate button under x on the current page, or -1. */
static int
CandidateAt(MVXY x)
{
  if (mD == nullptr) return -1;
  CvtRecountVisible();
  if (CvtPhraseMode()) {
    const PhraseMenu *pm = &mD->pm[mD->thisMenu];
    for (size_t j = 0; j < pm->count; j++)
      if (x >= pm->x[j] && x < pm->x[j] + mD->ppi[pm->base + j].pixWidButton) return (int)j;
    return -1;
  }
  if (x < CVT_BUTTON_LEFT || x >= CVT_BUTTON_LEFT + CVT_BUTTON_WIDTH * (MVXY)mD->visCount) return -1;
  return (x - CVT_BUTTON_LEFT) / CVT_BUTTON_WIDTH;
}

/* ---- The window --------------------------------------------------------- */

static PlatWindow *
CreateCvtWindow(MVXY x, MVXY y, MVXY wid, MVXY hi)
{
  return OSWinCreate("Conversion Bar", x, y, wid, hi, GetMirvakWindow(), PLAT_WIN_POPUP, CVTWndProc,
                     OSWIN_CATEGORY_CONVERSION_BAR);
}

MVStatus
CvtDiscoPrep(void)
{
  if (cvtDisco == nullptr && (cvtDisco = NewDisco(HighlightColor(), 26)) == nullptr) return MV_NOT_OK;
  DiscoFixAsciiWidth(cvtDisco, 0); /* pinyin at its own advance: "wǒmen", not "wǒnen" */
  MVXY x = WidthOfEntireScreen() < 740 ? 30 : 100, y = 0;
  PlatWindow *anchor = MirvakDialogWindow();
  if (anchor == nullptr) anchor = GetMirvakWindow();
  MVRect r;
  if (anchor && plat_window_get_client_rect(anchor, &r) == MV_OK) {
    x = r.x + 30;
    y = r.y < CVT_BAR_HEIGHT ? 0 : r.y - CVT_BAR_HEIGHT;
  }
  if (cvtWindow && !plat_window_exists(cvtWindow)) cvtWindow = nullptr;
  if (cvtWindow && plat_window_gone(cvtWindow)) { /* its OS window was taken away: make another */
    plat_window_destroy(cvtWindow);
    cvtWindow = nullptr;
  }
  if (cvtWindow && (x != lastWindowX || y != lastWindowY)) {
    plat_window_destroy(cvtWindow);
    cvtWindow = nullptr;
  }
  if (cvtWindow == nullptr) {
    cvtWindow = CreateCvtWindow(x, y, CVT_BAR_WIDTH, CVT_BAR_HEIGHT);
    if (cvtWindow == nullptr) return MV_NOT_OK;
    lastWindowX = x;
    lastWindowY = y;
  }
  DiscoSetWindow(cvtDisco, cvtWindow);
  return MV_OK;
}

void
CvtShowWindow(void)
{
  if (CvtWindow() == nullptr) return;
  cvtButtonPressedId = 0;
  plat_window_show(cvtWindow, PLAT_SHOW_NORMAL);
  OSWinBringToFront(cvtWindow);
  CvtUpdate();
  InvalidateInstantLookupIfNecessary();
}

void
CvtHideWindow(void)
{
  if (CvtWindow()) plat_window_show(cvtWindow, PLAT_SHOW_HIDE);
}

void
DestroyCvtWindow(void)
{
  if (CvtWindow()) plat_window_destroy(cvtWindow);
  cvtWindow = nullptr;
  lastWindowX = lastWindowY = -1;
  if (cvtDisco) FreeDisco(cvtDisco);
  cvtDisco = nullptr;
}

void
CvtUpdate(void)
{
  if (mD == nullptr) return;
  CvtRecountVisible();
  if (mD->mustFixClient) {
    CvtFixClient();
    if (mD->updateP) *mD->updateP = 1;
    mD->mustFixClient = 0;
  }
  if (CvtWindow()) plat_window_invalidate(cvtWindow, nullptr);
}

/* ---- Drawing ------------------------------------------------------------ */

/* Whether the tracked button id is held down now. */
static MVBool
BeingPressed(int id)
{
  const TrackRectData *t = TrackRectState();
  return t && t->pressed && t->D == cvtDisco && MirvakIsWaitingForMouseUp() && cvtButtonPressedId == id;
}

typedef struct CvtFace {
  int index;        /* candidate on the page, or a CVT_ID_* */
  const char *top;  /* the word or character */
  const char *bottom; /* the digit line */
} CvtFace;

/* A button's face: a candidate's word at row height 44 over its digit line
** at 26, or a page button's count of candidates that way over a triangle. */
static void
DrawFace(MVButton *b)
{
  const CvtFace *f = (const CvtFace *)b->funcData;
  Disco *D = b->disco;
  MVXY shift = b->isPressed ? 1 : 0, left = b->r->x + shift, top = b->r->y + shift;
  DiscoSetColor(D, ButtonTextColor());
  if (f->index != CVT_ID_LEFT && f->index != CVT_ID_RIGHT) {
    DrawTextCentred(D, f->top, 44, left, b->r->w, top + 2);
    DrawTextCentred(D, f->bottom, 26, left, b->r->w, top + 41);
    return;
  }
  DrawTextCentred(D, f->top, 26, left, b->r->w, top + 9);
  MVXY cx = left + b->r->w / 2;
  if (f->index == CVT_ID_LEFT) DiscoFillLeftPointingTriangle(D, cx - 6, top + 46, 12);
  else DiscoFillRightPointingTriangle(D, cx - 6, top + 46, 12);
}

static void
DrawOneButton(MVRect *r, MVBool pressed, MVBool def, const char *text, MVButtonFaceFn face, CvtFace *f)
{
  MVButton b;
  InitializeMVButton(&b, cvtDisco);
  b.r = r;
  b.text = text;
  b.def = def;
  b.isPressed = pressed;
  b.func = face;
  b.funcData = f;
  DrawMVButton(&b);
}

static void
DrawOkCancel(void)
{
  DiscoSetRowhi(cvtDisco, 26);
  DrawOneButton(&okButtonRect, BeingPressed(CVT_ID_OK), 1, okString, nullptr, nullptr);
  DrawOneButton(&cancelButtonRect, BeingPressed(CVT_ID_CANCEL), 0, cancelString, nullptr, nullptr);
}

void
DrawConversionBar(void)
{
  if (mD == nullptr || cvtDisco == nullptr) return;
  Disco *D = cvtDisco;
  CvtRecountVisible();
  DiscoFillXYWH(D, 0, 0, CVT_BAR_WIDTH, CVT_BAR_HEIGHT, ButtonFaceColor());
  if (CvtPhraseMode()) {
    DrawOkCancel();
    const PhraseMenu *pm = &mD->pm[mD->thisMenu];
    for (size_t j = 0; j < pm->count; j++) {
      PhrasePYInfo *p = &mD->ppi[pm->base + j];
      char bottom[sizeof p->ciBottom];
      memcpy(bottom, p->ciBottom, sizeof bottom);
      bottom[0] = (char)('1' + j);
      CvtFace f = {(int)j, p->ciTop, bottom};
      MVRect r = {pm->x[j], 2, p->pixWidButton, 70};
      DrawOneButton(&r, j == mD->current || BeingPressed((int)j), 0, nullptr, DrawFace, &f);
    }
  } else {
    size_t base = mD->thisMenu * mD->maxVisCount;
    for (size_t i = 0; i < mD->visCount && base + i < mD->totalCount; i++) {
      char top[8] = "", digit[2] = {(char)(i == 9 ? '0' : '1' + i), 0};
      ZinToMBCZero(mD->zinArray[base + i], top);
      CvtFace f = {(int)i, top, digit};
      MVRect r = {CVT_BUTTON_LEFT + CVT_BUTTON_WIDTH * (MVXY)i, 2, CVT_BUTTON_WIDTH, 70};
      DrawOneButton(&r, i == mD->current || BeingPressed((int)i), 0, nullptr, DrawFace, &f);
    }
  }
  size_t first = CvtAbsoluteIndex(0), after = mD->totalCount - (first + mD->visCount);
  if (first > 0) {
    snprintf(mD->leftButtonText, sizeof mD->leftButtonText, "%u", (unsigned)(first > 99999 ? 99999 : first));
    CvtFace f = {CVT_ID_LEFT, mD->leftButtonText, ""};
    DrawOneButton(&leftPageRect, BeingPressed(CVT_ID_LEFT), 0, nullptr, DrawFace, &f);
  }
  if (first + mD->visCount < mD->totalCount && mD->thisMenu < mD->lastMenu) {
    snprintf(mD->rightButtonText, sizeof mD->rightButtonText, "%u", (unsigned)(after > 99999 ? 99999 : after));
    CvtFace f = {CVT_ID_RIGHT, mD->rightButtonText, ""};
    DrawOneButton(&rightPageRect, BeingPressed(CVT_ID_RIGHT), 0, nullptr, DrawFace, &f);
  }
  if (!CvtPhraseMode()) DrawOkCancel();
  DiscoSetRowhi(D, 26);
}

/* ---- Keys --------------------------------------------------------------- */

/* A handled key that leaves the bar open, a final choice, or a key for the
** main window. */
static CvtResult
AfterKey(MVBool handled)
{
  if (!handled) {
    CvtFinish();
    return CVT_NOT_FOR_BAR;
  }
  if (mD->done) {
    MVBool canceled = mD->canceled;
    CvtFinish();
    return canceled ? CVT_CANCELLED : CVT_DONE;
  }
  CvtUpdate();
  InvalidateInstantLookupIfNecessary();
  return CVT_BAR_OPEN;
}

static void
GoToPage(size_t page)
{
  mD->thisMenu = page;
  mD->current = 0;
  CvtRecountVisible();
}

CvtResult
CvtDealWithKey(MVKey key)
{
  if (mD == nullptr) return CVT_NOT_FOR_BAR;
  CvtRecountVisible();
  MVBool handled = 1, shift = mD->shift;
  if (key == 13 || key == MV_KEY_CLOSE) {
    mD->done = 1;
  } else if (key == 27) {
    mD->done = 1;
    mD->canceled = 1;
  } else if (key >= '0' && key <= '9') {
    size_t i = key == '0' ? 9 : key - '1';
    if (i >= mD->visCount && CvtAbsoluteIndex(i) >= mD->totalCount) return AfterKey(0);
    mD->current = i;
    CvtFixClient();
    if (mD->updateP) *mD->updateP = 1;
    mD->done = 1;
  } else if (key == MV_KEY_LEFT) { /* Left */
    if (mD->current > 0) mD->current--;
    else if (mD->thisMenu > 0) {
      GoToPage(mD->thisMenu - 1);
      mD->current = mD->visCount - 1;
    }
    mD->mustFixClient = 1;
  } else if (key == MV_KEY_RIGHT) { /* Right */
    if (mD->current + 1 < mD->visCount) mD->current++;
    else if (mD->thisMenu < mD->lastMenu) GoToPage(shift ? mD->lastMenu : mD->thisMenu + 1);
    mD->mustFixClient = 1;
  } else if (key == MV_KEY_PAGE_UP || key == MV_KEY_UP) { /* Page Up, Up */
    if (mD->thisMenu > 0) GoToPage(shift ? 0 : mD->thisMenu - 1);
    mD->mustFixClient = 1;
  } else if (key == MV_KEY_PAGE_DOWN || key == MV_KEY_DOWN) { /* Page Down, Down */
    if (mD->thisMenu < mD->lastMenu) GoToPage(shift ? mD->lastMenu : mD->thisMenu + 1);
    else mD->current = mD->visCount - 1;
    mD->mustFixClient = 1;
  } else if (key == MV_KEY_OTHER_HOMOPHONE && mD->doingOther && mD->nReadings > 0) {
    mD->thisReading = (mD->thisReading + 1) % mD->nReadings;
    CvtOtherUpdate();
  } else if (key != 0) {
    handled = 0;
  }
  return AfterKey(handled);
}

CvtResult
CvtDealWithKeyEvent(MirvakEvent *e)
{
  if (mD == nullptr || e == nullptr) return CVT_NOT_FOR_BAR;
  mD->shift = e->shift;
  return CvtDealWithKey(e->key);
}

/* ---- Mouse -------------------------------------------------------------- */

/* A release over the tracked button: its key, with the press's Shift. */
static void
TrackedButtonReleased(MirvakEvent *e, MVBool pressedAtRelease, void *)
{
  if (mD == nullptr) return;
  if (!pressedAtRelease) {
    if (CvtWindow()) plat_window_invalidate(cvtWindow, nullptr); /* the current button shows pressed again */
    return;
  }
  mD->shift = e ? e->shift : 0;
  CvtDoCallback(CvtDealWithKey(cvtTrackedKey));
}

static CvtResult
TrackButton(MirvakEvent *e, const MVRect *r, int id, MVKey key)
{
  cvtButtonPressedId = id;
  cvtTrackedKey = key;
  TrackRectWaitMouseUpEx(e, cvtDisco, r->x, r->y, r->w, r->h, TrackedButtonReleased, nullptr);
  return CVT_BAR_OPEN;
}

static MVBool
InRect(const MVRect *r, MVXY x, MVXY y)
{
  return x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

CvtResult
CvtDealWithMouse(MirvakEvent *e)
{
  if (mD == nullptr || e == nullptr) return CVT_NOT_FOR_BAR;
  mD->shift = e->shift;
  MVXY x = e->x, y = e->y;
  if (y >= CVT_BAR_HEIGHT || y < 0 || x < 0 || x >= CVT_BAR_WIDTH) {
    CvtFinish();
    return CVT_NOT_FOR_BAR;
  }
  CvtRecountVisible();
  CvtResult r = CVT_BAR_OPEN;
  if (x > 535) {
    if (InRect(&okButtonRect, x, y)) r = TrackButton(e, &okButtonRect, CVT_ID_OK, 13);
    else if (InRect(&cancelButtonRect, x, y)) r = TrackButton(e, &cancelButtonRect, CVT_ID_CANCEL, 27);
  } else if (x <= 45) {
    if (mD->thisMenu > 0) r = TrackButton(e, &leftPageRect, CVT_ID_LEFT, MV_KEY_PAGE_UP);
  } else if (x <= 485) {
    int i = CandidateAt(x);
    if (i >= 0) {
      MVRect b = {CVT_BUTTON_LEFT + CVT_BUTTON_WIDTH * i, 2, CVT_BUTTON_WIDTH, 70};
      if (CvtPhraseMode()) b = MVRect{mD->pm[mD->thisMenu].x[i], 2, mD->ppi[CvtAbsoluteIndex((size_t)i)].pixWidButton, 70};
      r = TrackButton(e, &b, i, i == 9 ? '0' : (MVKey)('1' + i));
    }
  } else if (mD->thisMenu < mD->lastMenu) {
    r = TrackButton(e, &rightPageRect, CVT_ID_RIGHT, MV_KEY_PAGE_DOWN);
  }
  /* the release may already have ended the choice */
  if (mD == nullptr) return CVT_BAR_OPEN;
  if (mD->done) {
    MVBool canceled = mD->canceled;
    CvtFinish();
    return canceled ? CVT_CANCELLED : CVT_DONE;
  }
  CvtUpdate();
  return r;
}

MVStatus
HandleConversionBarEvent(MirvakEvent *e)
{
  CvtResult r;
  if (e != nullptr && e->what == MV_EV_NOTHING) return MV_OK;
  if (e != nullptr && e->what == MV_EV_MOUSE_MOVED) {
    InvalidateInstantLookupIfNecessary();
    return MV_OK;
  }
  if (e != nullptr && e->what == MV_EV_KEY_PRESSED) r = CvtDealWithKeyEvent(e);
  else if (e != nullptr && e->what == MV_EV_MOUSE_DOWN) r = CvtDealWithMouse(e);
  else {
    CvtFinish();
    r = CVT_NOT_FOR_BAR;
  }
  CvtDoCallback(r);
  return r == CVT_NOT_FOR_BAR ? MV_NOT_OK : MV_OK;
}

/* ---- Instant look-up ------------------------------------------------------ */

MVStatus
CvtGetTextForInstantLookup(PlatWindow *osWin, MVXY x, MVXY, char *buf, size_t bufSize, size_t *offset)
{
  if (mD == nullptr || osWin == nullptr || osWin != CvtWindow() || buf == nullptr || bufSize == 0)
    return MV_NOT_OK;
  int i = CandidateAt(x);
  if (i < 0) return MV_NOT_OK;
  size_t idx = CvtAbsoluteIndex((size_t)i);
  if (idx >= mD->totalCount) return MV_NOT_OK;
  if (CvtPhraseMode()) {
    if (mD->ppi[idx].lengthTop >= bufSize) return MV_NOT_OK;
    memcpy(buf, mD->ppi[idx].ciTop, mD->ppi[idx].lengthTop + 1);
  } else {
    if (bufSize <= 4) return MV_NOT_OK;
    ZinToMBCZero(mD->zinArray[idx], buf);
  }
  if (offset) *offset = 0;
  return MV_OK;
}

MVStatus
CvtGetSelectionForInstantLookup(char *buf, size_t bufSize, size_t *offset)
{
  if (mD == nullptr || buf == nullptr || bufSize == 0) return MV_NOT_OK;
  size_t idx = CvtAbsoluteIndex(mD->current);
  buf[0] = 0;
  if (idx < mD->totalCount) {
    if (CvtPhraseMode()) {
      if (mD->ppi[idx].lengthTop < bufSize) memcpy(buf, mD->ppi[idx].ciTop, mD->ppi[idx].lengthTop + 1);
    } else if (bufSize > 4)
      ZinToMBCZero(mD->zinArray[idx], buf);
  }
  if (offset) *offset = 0;
  return MV_OK;
}

/* ---- The window procedure ------------------------------------------------- */

/* The main window (or the own dialog, when one is open) gets a key the bar
** did not take. */
static void
RepostKey(MVKey key)
{
  PlatWindow *target = MirvakDialogWindow();
  if (target == nullptr) target = GetMirvakWindow();
  if (target) plat_post_message(target, MV_MSG_QUEUED_KEY, (intptr_t)key, 0, nullptr);
}

/* A click the bar did not take goes to the main window at the same place on
** the screen. */
static void
RepostClick(PlatWindow *win, const PlatMsg *msg)
{
  PlatWindow *target = GetMirvakWindow();
  MVRect from, to;
  if (target == nullptr || plat_window_get_client_rect(win, &from) != MV_OK ||
      plat_window_get_client_rect(target, &to) != MV_OK)
    return;
  PlatMsg m = *msg;
  m.win = target;
  m.text = nullptr;
  m.x = msg->x + from.x - to.x;
  m.y = msg->y + from.y - to.y;
  plat_send_message(target, &m);
}

static void
HandleMsWinCvtKeyEvent(MVKey key, PlatWindow *win, const PlatMsg *msg)
{
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_KEY_PRESSED;
  e.key = key;
  e.osWin = win;
  e.shift = (msg->mods & PLAT_MOD_SHIFT) != 0;
  e.ctrl = (msg->mods & PLAT_MOD_CTRL) != 0;
  CvtResult r = CvtDealWithKeyEvent(&e);
  if (r == CVT_NOT_FOR_BAR) RepostKey(key);
  CvtDoCallback(r);
}

static intptr_t
CVTWndProc(PlatWindow *win, PlatMsg *msg)
{
  MirvakEvent e;
  switch (msg->kind) {
  case PM_PAINT:
    if (cvtDisco && DiscoOSWindow(cvtDisco) == win) {
      DiscoPaintBegin(cvtDisco);
      DrawConversionBar();
      DiscoPaintEnd(cvtDisco);
    }
    return 0;
  case PM_CLOSE: /* the candidate shown stays */
    if (mD) {
      CvtFinish();
      CvtDoCallback(CVT_DONE);
    }
    return 0;
  case PM_KEYDOWN: {
    KeyPressedFlagForLookup(MV_SET_TRUE);
    MVKey key = TranslateWindowsKey(msg->key, msg->mods);
    if (key) HandleMsWinCvtKeyEvent(key, win, msg);
    return 0;
  }
  case PM_CHAR:
    /* control characters were taken on their key-down */
    if (msg->key >= 32 && msg->key != 127 && msg->key < 0x110000 && !(msg->mods & PLAT_MOD_CTRL))
      HandleMsWinCvtKeyEvent(msg->key, win, msg);
    return 0;
  case PM_MOUSEMOVE:
    /* the bar shows the arrow, whatever shape the documents' tools chose */
    plat_set_cursor(win, PLAT_CURSOR_ARROW);
    if (TranslateWindowsMessageIntoMirvakEvent(&e, msg) != MV_OK) return 0;
    if (e.what == MV_EV_MOUSE_DRAGGED) MirvakUpdateWaitingMouse(&e);
    else HandleConversionBarEvent(&e);
    return 0;
  case PM_LBUTTONDOWN:
  case PM_LBUTTONDBLCLK: {
    if (TranslateWindowsMessageIntoMirvakEvent(&e, msg) != MV_OK) return 0;
    CvtResult r = CvtDealWithMouse(&e);
    if (r == CVT_NOT_FOR_BAR) RepostClick(win, msg);
    CvtDoCallback(r);
    return 0;
  }
  case PM_LBUTTONUP:
    TranslateWindowsMessageIntoMirvakEvent(&e, msg); /* the window and the place; no event of its own */
    e.what = MV_EV_MOUSE_UP;
    e.shift = (msg->mods & PLAT_MOD_SHIFT) != 0;
    e.ctrl = (msg->mods & PLAT_MOD_CTRL) != 0;
    MirvakUpdateWaitingMouse(&e);
    return 0;
  case PM_CAPTURELOST:
    if (MirvakIsWaitingForMouseUp()) MirvakMouseCaptureLost();
    return 0;
  default: return 0;
  }
}
