/*
** ch_dilog.cpp: the system's own dialogs, drawn by the program itself.
**
** One record, theOnlyMirvakDialog (ch_dilog_int.h), serves every dialog:
** acknowledgements and questions with two to four drawn buttons, messages
** without buttons, the percentage, search and search-preparation dialogs of
** long jobs (ch_prog), the pinyin popup, the colour-scheme dialog and the
** one-line edit dialogs (ch_rover). This half places, draws and answers;
** the OS window, its procedure and the modal loop are ch_dilog_os.cpp. Buttons are tracked
** here from press to release: the answer is given when the mouse is released
** over the button it went down on. The chooser of the Colorize colour and
** its answer live here too.
**
** Layout numbers assume the dialog's drawing context: rows of 30. Text is
** drawn as documents draw it, each letter at its own advance in the pinyin
** face (a fixed cell would cut "m" and "w" down to "n" and "v"); widths come
** from PixelsWide, so the layout follows the text.
*/
#include "shell/ch_dilog_int.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "text/ch_file.h"
#include "text/ch_oswin.h"
#include "text/ch_qiang.h"
#include "text/ch_usage.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_south.h"
#include "shell/ch_event.h"
#include "shell/ch_pull.h"
#include "shell/ch_vis.h"
#include "shell/ch_feat.h"
#include "shell/ch_mouse.h"
#include "shell/ch_trid.h"
#include "text/ch_find.h"
#include "text/ch_high.h"
#include "text/ch_sedit.h"
#include "text/ch_track.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* Pixels from one line of a dialog's text to the next: a row. */
#define DIALOG_LINE_HEIGHT 30

MirvakDialog theOnlyMirvakDialog;

/* Every main window repainted, the current one first. */
static void
RepaintMainWindows(void)
{
  Qiang *cur = QiangCurrent();
  if (cur != nullptr) plat_window_invalidate(QiangOSWin(cur), nullptr);
  for (Qiang *q = QiangFirst(); q != nullptr; q = QiangNext(q))
    if (q != cur) plat_window_invalidate(QiangOSWin(q), nullptr);
}

static int32_t rememberedPercentage; /* the percentage the bar last drew */


DialogButtonSet okCancel = {2, {{0, 80, "   OK   ", 13, 0}, {168, 80, " Cancel ", 27, 0}}};
DialogButtonSet okStop = {2, {{0, 80, "   OK   ", 13, 0}, {168, 80, "  Stop  ", 27, 0}}};
DialogButtonSet okConvertCancel = {3, {{0, 80, "   OK   ", 13, 0}, {128, 72, "Convert", MV_KEY_CONVERT, 0}, {248, 80, " Cancel ", 27, 0}}};
DialogButtonSet okConvertCancelHelp = {
    4, {{0, 80, "   OK   ", 13, 0}, {128, 72, "Convert", MV_KEY_CONVERT, 0}, {248, 80, " Cancel ", 27, 0}, {376, 64, " Help ", MV_KEY_HELP, 0}}};
DialogButtonSet okCancelHelp = {3, {{0, 80, "   OK   ", 13, 0}, {144, 80, " Cancel ", 27, 0}, {304, 64, " Help ", MV_KEY_HELP, 0}}};
DialogButtonSet yesNoCancel = {3, {{0, 72, "  Yes  ", 'y', 0}, {88, 64, "  No  ", 'n', 0}, {168, 80, " Cancel ", 27, 0}}};
DialogButtonSet saveDiscardCancel = {3, {{0, 80, "  Save  ", 's', 0}, {104, 88, "Discard !", '!', 0}, {208, 80, " Cancel ", 27, 0}}};
DialogButtonSet importTestCancel = {3, {{0, 80, " Import ", 'i', 0}, {112, 80, "  Test  ", 't', 0}, {224, 80, " Cancel ", 27, 0}}};
DialogButtonSet acknowledge = {1, {{0, 104, "Acknowledge", 13, 0}}};
DialogButtonSet searchSuspend = {1, {{0, 72, "Suspend", 27, 0}}};
DialogButtonSet progressStop = {1, {{0, 80, "  Stop  ", 27, 0}}};
DialogButtonSet closeButton = {1, {{0, 72, " Close ", 13, 0}}};
/* Text the chosen format cannot carry: saved in a format that holds it, with
** codes in place of the characters, or not at all. */
DialogButtonSet utf8GbCodesCancel = {
    4, {{0, 72, " UTF-8 ", 13, 0}, {88, 88, " GB18030 ", 'g', 0}, {192, 152, " Save with codes ", 'c', 0},
        {360, 80, " Cancel ", 27, 0}}};

static const char stopReportingText[] = "Stop showing this type of message during this session";

/* ---- The record ------------------------------------------------------------ */

MirvakDialog *
NewMirvakDialog(void)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->type != DIALOG_TYPE_NONE && dog->osWin != nullptr) DialogRestore();
  dog->type = DIALOG_TYPE_NONE;
  dog->findOrReplace = dog->hasRecentMenu = dog->dogEdFinished = dog->willBeRover = 0;
  dog->useMainEventLoop = 0;
  dog->checkboxString = nullptr;
  dog->checkboxValue = 0;
  dog->checkboxValuePointer = nullptr;
  dog->progressCount = 0;
  dog->progressName = nullptr;
  dog->buttons = nullptr;
  dog->isStillHiding = 0;
  dog->mouseORamaButtonNumber = -1;
  if (dog->disco == nullptr) {
    dog->disco = NewDisco(ButtonTextColor(), 30);
    if (dog->disco == nullptr) return nullptr;
  }
  DiscoFixAsciiWidth(dog->disco, 0); /* proportional, as in documents */
  return dog;
}

static char *
CopyMessage(const char *s, int site)
{
  size_t n = strlen(s) + 1;
  char *c = (char *)MirvakAlloc(n);
  if (c == nullptr) {
    SorryNoMemory(site);
    return nullptr;
  }
  memcpy(c, s, n);
  return c;
}

void
AllocateMessages(MirvakDialog *dog, const char *msg, const char *msg2)
{
  if (msg) {
    MirvakFree(dog->msg);
    dog->msg = CopyMessage(msg, 4357);
  }
  if (msg2) {
    MirvakFree(dog->msg2);
    dog->msg2 = CopyMessage(msg2, 4358);
  }
}

void
DialogUpdateMessages(const char *msg, const char *msg2)
{
  AllocateMessages(&theOnlyMirvakDialog, msg, msg2);
  DialogInvalidateWindow();
}

/* The text range of v's drawing context, or of the current main window's;
** 50..500 with neither. */
static void
ReferenceTextRange(Vindo *v, MVXYi *left, MVXYi *right)
{
  Disco *D = v ? VVDisco(v) : DefaultDiscoOrNULL();
  *left = D ? D->textLeftX : 50;
  *right = D ? D->textRightX : 500;
}

MVXYi
BoxY(Vindo *v, MVXYi height)
{
  if (v != nullptr) {
    Disco *D = VVDisco(v);
    if (D == nullptr) return 60;
    MVXYi headY = RowY(D, VVTitlebarRow(v));
    MVXYi top = height < headY ? headY - height : headY + D->rowhi + 1;
    MVXYi winH = OSWinHeight(DiscoOSWindow(D));
    if (winH <= top + height) {
      top = RowY(D, 1);
      if (headY >= top + height + 1) top = headY - 1 - height;
    }
    return top;
  }
  Disco *D = DefaultDiscoOrNULL();
  if (D == nullptr) return 60;
  MVXYi winH = OSWinHeight(DiscoOSWindow(D));
  MVXYi quarter = (winH - height) / 4;
  return quarter < 60 ? quarter : 60;
}

void
DialogSetup(MirvakDialog *dog, Vindo *v, MVXYi width, MVXYi height, MVDialogType type)
{
  MVXYi left, right;
  ReferenceTextRange(v, &left, &right);
  dog->width = width;
  dog->height = height;
  dog->type = type;
  if (type != DIALOG_TYPE_PINYIN) {
    MVXYi x = (right + left - width + 1) / 2;
    if (type != DIALOG_TYPE_MESSAGE && type != DIALOG_TYPE_PROGRESS && left + 64 < x) x = left + 64;
    dog->leftX = x < 0 ? 0 : x;
    dog->topY = BoxY(v, height);
  }
  if (dog->buttons)
    for (int i = 0; i < dog->buttons->count; i++) dog->buttons->db[i].pressed = 0;
  MVXYi screenW = WidthOfEntireScreen();
  if (dog->width > screenW) dog->width = screenW;
  if (dog->leftX + dog->width > screenW) dog->leftX = 0;
  dog->equivKey = 0;
  dog->mouseORamaButtonNumber = -1;
  if (dog->willBeRover)
    dog->osWin = CreateDialogOSWindowWithMenu(dog->leftX, dog->topY, dog->width, dog->height);
  else
    dog->osWin = CreateDialogOSWindow(dog->leftX, dog->topY, dog->width, dog->height,
                                      type != DIALOG_TYPE_MESSAGE && type != DIALOG_TYPE_PINYIN);
  DiscoSetWindow(dog->disco, dog->osWin);
}

void
DialogRestore(void)
{
  DialogRestoreEx(0);
}

void
DialogCancel(void)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->osWin != nullptr && dog->rover != nullptr)
    RoverFinish(dog, MV_NOT_OK); /* its callback hears the Esc, and the box closes */
  else
    DialogRestore();
}

void
DialogRestoreEx(MVBool fromRover)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  DialogSetStatus(dog, DIALOG_STATUS_NONE);
  dog->mouseORamaButtonNumber = -1;
  if (dog->osWin != nullptr) {
    if (!fromRover && dog->rover != nullptr) {
      SorryGenericWarning("DialogRestore: rover not NULL");
      RoverFinish(dog, MV_NOT_OK);
      return; /* RoverFinish closed the dialog */
    }
    PlatWindow *w = dog->osWin;
    dog->osWin = nullptr;
    DialogKillTimer(w);
    plat_window_destroy(w);
    DiscoSetWindow(dog->disco, nullptr);
  }
  dog->type = DIALOG_TYPE_NONE;
  dog->findOrReplace = dog->hasRecentMenu = 0;
  dog->checkboxString = nullptr;
  MirvakFree(dog->msg);
  MirvakFree(dog->msg2);
  dog->msg = dog->msg2 = nullptr;
}

void
DialogSetStatus(MirvakDialog *dog, MVDialogStatus status)
{
  dog->status = status;
  OwnDialogIsOpen(status != DIALOG_STATUS_NONE ? MV_SET_TRUE : MV_SET_FALSE);
}

MVDialogStatus DialogStatus(void) { return theOnlyMirvakDialog.status; }
MVBool DialogExists(void) { return theOnlyMirvakDialog.status != DIALOG_STATUS_NONE; }
MVBool DialogHasEditControl(void) { return theOnlyMirvakDialog.status == DIALOG_STATUS_EDIT; }

MVBool
DialogInEditBox(MVXY x, MVXY y)
{
  const MirvakDialog *dog = &theOnlyMirvakDialog;
  return DialogHasEditControl() && x >= dog->edX && x < dog->edX + dog->edWidth && y >= dog->edY &&
         y <= dog->edY + 29;
}

/* The I-beam over the active edit box (text goes only there: the find
** dialog's other box takes a click as the switch to it), the arrow
** elsewhere. */
static void
ChooseCursor(MVXY x, MVXY y)
{
  if (DialogInEditBox(x, y))
    MouseIBeamShape();
  else
    MouseArrowShape();
}

void
DialogChooseCursorAtPointer(void)
{
  PlatWindow *win = theOnlyMirvakDialog.osWin;
  if (win == nullptr || LaoshuOSWin() != win) return;
  MVXY x = 0, y = 0;
  LaoshuXY(win, &x, &y);
  ChooseCursor(x, y);
}

MVStatus
DialogGetTextForInstantLookup(MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset)
{
  SEInfo *se = theOnlyMirvakDialog.dogSEInfo;
  if (!DialogHasEditControl() || se == nullptr || !SEInBox(se, x, y)) return MV_NOT_OK;
  return SEGetStringForInstantLookup(se, x, y, buf, bufSize, offset);
}

MVStatus
DialogGetSelectionForInstantLookup(char *buf, size_t bufSize, size_t *offset)
{
  SEInfo *se = theOnlyMirvakDialog.dogSEInfo;
  if (!DialogHasEditControl() || se == nullptr) return MV_NOT_OK;
  return SEGetSelectionForInstantLookup(se, buf, bufSize, offset);
}
Disco *DialogDisco(void) { return theOnlyMirvakDialog.disco; }
PlatWindow *MirvakDialogWindow(void) { return theOnlyMirvakDialog.osWin; }
MVKey DialogAnswerKey(void) { return theOnlyMirvakDialog.equivKey; }

const char *
DialogGetCheckboxStringAndValue(MVBool *value)
{
  if (value) *value = theOnlyMirvakDialog.checkboxValue;
  return theOnlyMirvakDialog.checkboxString;
}

void DialogSetCheckboxValue(MVBool value) { theOnlyMirvakDialog.checkboxValue = value; }
MVDialogType DialogType(void) { return theOnlyMirvakDialog.type; }
MVBool DialogIsStillHiding(void) { return theOnlyMirvakDialog.isStillHiding; }
int32_t DialogRememberedPercentage(void) { return rememberedPercentage; }

/* The texts of the progress dialogs opened, for DialogProgressTextsTake:
** a long job made of steps shows one text per step. */
static std::string progressTexts;

void
DialogProgressTextsTake(char *buf, size_t size)
{
  if (buf && size) snprintf(buf, size, "%s", progressTexts.c_str());
  progressTexts.clear();
}

void
DialogSetStatusAndAnswer(MVDialogStatus status, MVKey answer)
{
  DialogSetStatus(&theOnlyMirvakDialog, status);
  theOnlyMirvakDialog.equivKey = answer;
}

void
DialogGetGeometry(MVXYi *left, MVXYi *top, MVXYi *width, MVXYi *height)
{
  const MirvakDialog *dog = &theOnlyMirvakDialog;
  if (left) *left = dog->leftX;
  if (top) *top = dog->topY;
  if (width) *width = dog->width;
  if (height) *height = dog->height;
}

void
BringDialogWindowToFront(void)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->type != DIALOG_TYPE_NONE && dog->osWin && !dog->isStillHiding) OSWinBringToFront(dog->osWin);
}

void
DialogInvalidateWindow(void)
{
  if (theOnlyMirvakDialog.osWin) plat_window_invalidate(theOnlyMirvakDialog.osWin, nullptr);
}

void
DialogInvalidateEditBox(void)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->osWin == nullptr) return;
  IPSolid();
  MVRect r = {dog->edX, dog->edY, dog->edWidth, 30};
  plat_window_invalidate(dog->osWin, &r);
}

/* ---- Questions and acknowledgements -------------------------------------- */

static MVBool AnswerThroughBox(MirvakDialog *dog, MVBool idle);

static MVXYi
TextWidth(MirvakDialog *dog, const char *s)
{
  return s ? PixelsWide(dog->disco, s) : 0;
}

/* Appends line to lines, broken into pieces no wider than limit pixels: at
** the last space that fits (which goes), else after the last '/' that fits
** (a path breaks between its folders), else after the last whole character
** that fits (at least one character a line). */
static void
WrapLine(MirvakDialog *dog, const std::string &line, MVXYi limit, std::vector<std::string> &lines)
{
  std::string rest = line;
  while (!rest.empty() && TextWidth(dog, rest.c_str()) > limit) {
    std::vector<size_t> ends; /* the byte end of each character */
    for (size_t i = 1; i <= rest.size(); i++)
      if (i == rest.size() || ((unsigned char)rest[i] & 0xC0) != 0x80) ends.push_back(i);
    size_t lo = 0, hi = ends.size(); /* the characters that fit: the largest count with a narrow prefix */
    while (lo < hi) {
      size_t mid = (lo + hi + 1) / 2;
      if (TextWidth(dog, rest.substr(0, ends[mid - 1]).c_str()) <= limit) lo = mid;
      else hi = mid - 1;
    }
    size_t fit = lo > 0 ? ends[lo - 1] : ends[0];
    size_t space = rest.rfind(' ', fit), slash = rest.rfind('/', fit - 1);
    if (space != std::string::npos && space > 0) {
      lines.push_back(rest.substr(0, space));
      rest.erase(0, space + 1);
    } else if (slash != std::string::npos && slash > 0) {
      lines.push_back(rest.substr(0, slash + 1));
      rest.erase(0, slash + 1);
    } else {
      lines.push_back(rest.substr(0, fit));
      rest.erase(0, fit);
    }
  }
  lines.push_back(rest);
}

static int
MeasureForFit(const char *text, void *data)
{
  return (int)TextWidth((MirvakDialog *)data, text);
}

/* The lines a question or message shows: the first message's, then the
** second's. Either message may hold several lines separated by "\n" (a
** question built as one string); each becomes a line of its own, so none is
** lost. A newline ending a message adds no empty line. The box must fit the
** screen with its buttons: a line wider than the screen gives up the middle
** of its paths to "…" (a file's path may be 4,095 bytes), and what is still
** too wide is broken into several lines; when there are more lines than the
** screen's height holds, the middle ones give way to one "…" line. */
static std::vector<std::string>
MessageLines(MirvakDialog *dog)
{
  std::vector<std::string> lines;
  /* the box is 32 pixels wider than its text; a margin as wide again keeps
  ** it clear of the screen's edges wherever it is placed */
  MVXYi limit = WidthOfEntireScreen() - 96;
  if (limit < 64) limit = 64;
  for (const char *m : {dog->msg, dog->msg2}) {
    if (m == nullptr) continue;
    const char *p = m;
    do {
      const char *nl = strchr(p, '\n');
      size_t n = nl ? (size_t)(nl - p) : strlen(p);
      if (n > 0 && p[n - 1] == '\r') n--;
      std::string line(p, n);
      /* a path takes a row at most, with room for a bracket or a word beside it */
      char *fit = plat_shorten_line_paths(line.c_str(), (int)limit * 3 / 4, MeasureForFit, dog);
      WrapLine(dog, fit != nullptr ? fit : line, limit, lines);
      free(fit);
      p = nl ? nl + 1 : nullptr;
    } while (p != nullptr && *p != 0);
  }
  /* a box of one line is 105 pixels high, a checkbox adds a row, and the
  ** window's frame takes some 40 more */
  size_t most = (size_t)std::max<MVXYi>(1, (HeightOfEntireScreen() - 105 - DIALOG_LINE_HEIGHT - 40) / DIALOG_LINE_HEIGHT + 1);
  if (lines.size() > most && most >= 3) {
    size_t keepHead = (most - 1) / 2, keepTail = most - 1 - keepHead;
    lines.erase(lines.begin() + (long)keepHead, lines.end() - (long)keepTail);
    lines.insert(lines.begin() + (long)keepHead, "\xE2\x80\xA6");
  }
  return lines;
}

/* The widest of the lines, in pixels. */
static MVXYi
WidestLine(MirvakDialog *dog, const std::vector<std::string> &lines)
{
  MVXYi widest = 0;
  for (const std::string &l : lines) {
    MVXYi w = TextWidth(dog, l.c_str());
    if (w > widest) widest = w;
  }
  return widest;
}

/* Pixels the lines after the first add to a dialog's height: a row each. */
static MVXYi
ExtraLinesHeight(const std::vector<std::string> &lines)
{
  return lines.size() > 1 ? (MVXYi)(lines.size() - 1) * DIALOG_LINE_HEIGHT : 0;
}

MVKey
DialogChoice(MirvakDialog *dog, Vindo *v)
{
  if (GetMirvakWindow() == nullptr) {
    /* no main window yet (start-up) or any more: the platform's box asks */
    MVKey answer = AnswerThroughBox(dog, 0) ? dog->equivKey : 27;
    DialogRestore();
    return answer;
  }
  /* 105 pixels high with one line of text, a row more for each further line */
  std::vector<std::string> lines = MessageLines(dog);
  MVXYi width = 360, height = 105 + ExtraLinesHeight(lines);
  MVXYi widest = WidestLine(dog, lines) + 32;
  if (widest > width) width = widest;
  if (dog->checkboxString) {
    MVXYi wc = TextWidth(dog, dog->checkboxString) + 61;
    if (wc > width) width = wc;
    height += 30;
  }
  /* the buttons fit with a margin of 16 pixels on each side */
  const DialogButton *last = dog->buttons && dog->buttons->count > 0 ? &dog->buttons->db[dog->buttons->count - 1] : nullptr;
  if (last != nullptr && last->x + last->width + 32 > width) width = last->x + last->width + 32;
  MVXYi screenW = WidthOfEntireScreen();
  if (width > screenW) width = screenW;
  dog->buttonX = 0;
  if (last != nullptr) {
    MVXYi span = last->x + last->width;
    dog->buttonX = span < width ? (width - span) / 2 : 0;
  }
  dog->buttonY = height - 52;
  DialogSetup(dog, v, width, height, DIALOG_TYPE_PLAIN);
  if (dog->osWin == nullptr) {
    DialogRestore();
    return 27;
  }
  DialogSetStatus(dog, DIALOG_STATUS_CHOICE);
  dog->equivKey = 0;
  plat_set_cursor(dog->osWin, PLAT_CURSOR_ARROW);
  plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
  OSWinBringToFront(dog->osWin);
  DialogDoEventLoopForDialogGetChoice(dog->osWin);
  MVKey answer = dog->equivKey;
  /* a loop ended without an answer (quit, or a dialog opened inside it) is Esc */
  if (answer == 0 || answer == 0xFFFF || dog->status != DIALOG_STATUS_CHOICE) answer = 27;
  if (dog->status == DIALOG_STATUS_CHOICE) DialogRestore();
  return answer;
}

/* A fresh record with the messages and buttons: null when none can be made. */
static MirvakDialog *
NewQuestion(const char *msg, const char *msg2, DialogButtonSet *set)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr) return nullptr;
  AllocateMessages(dog, msg ? msg : "", msg2);
  dog->buttons = set;
  return dog;
}

void
DialogAckV2(Vindo *v, const char *msg, const char *msg2)
{
  MirvakFlushEvents();
  MirvakDialog *dog = NewQuestion(msg, msg2, &acknowledge);
  if (dog) DialogChoice(dog, v);
}

void DialogAckV(Vindo *v, const char *msg) { DialogAckV2(v, msg, nullptr); }
void DialogAck(const char *msg) { DialogAckV2(nullptr, msg, nullptr); }
void DialogAck2(const char *msg, const char *msg2) { DialogAckV2(nullptr, msg, msg2); }

void
DialogAckVPrintF(Vindo *v, const char *format, ...)
{
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n >= (int)sizeof buf) LegalizeUTF8Termination(buf, sizeof buf - 1); /* never half a character (vsnprintf ended it) */
  DialogAckV(v, buf);
}

void
DialogAckAndStopReporting(const char *msg, const char *msg2, MVBool *stopFlag)
{
  MirvakFlushEvents();
  if (stopFlag) *stopFlag = 0;
  MirvakDialog *dog = NewQuestion(msg, msg2, &acknowledge);
  if (dog == nullptr) return;
  dog->checkboxString = stopReportingText;
  dog->checkboxValue = 0;
  DialogChoice(dog, nullptr);
  if (stopFlag) *stopFlag = dog->checkboxValue;
}

MVStatus
DialogOKCancelVLongPrompt(Vindo *v, const char *question, const char *q2)
{
  MirvakDialog *dog = NewQuestion(question, q2, &okCancel);
  return dog && DialogChoice(dog, v) == 13 ? MV_OK : MV_NOT_OK;
}

MVStatus DialogOKCancelV(Vindo *v, const char *question) { return DialogOKCancelVLongPrompt(v, question, nullptr); }
MVStatus DialogOKCancel(const char *question) { return DialogOKCancelVLongPrompt(nullptr, question, nullptr); }

MVStatus
DialogOKStopVLongPrompt(Vindo *v, const char *question, const char *q2)
{
  MirvakDialog *dog = NewQuestion(question, q2, &okStop);
  return dog && DialogChoice(dog, v) == 13 ? MV_OK : MV_NOT_OK;
}

MVKey
DialogSaveV(Vindo *v, const char *question)
{
  MirvakDialog *dog = NewQuestion(question, nullptr, &saveDiscardCancel);
  return dog ? DialogChoice(dog, v) : 27;
}

MVKey
DialogYesNoCancelLongPromptV(Vindo *v, const char *question, const char *q2)
{
  MirvakDialog *dog = NewQuestion(question, q2, &yesNoCancel);
  return dog ? DialogChoice(dog, v) : 27;
}

MVKey DialogYesNoCancelV(Vindo *v, const char *question) { return DialogYesNoCancelLongPromptV(v, question, nullptr); }
MVKey DialogYesNoCancel(const char *question) { return DialogYesNoCancelLongPromptV(nullptr, question, nullptr); }

MVKey
DialogImportTestCancelLongPromptV(Vindo *v, const char *question, const char *q2)
{
  MirvakDialog *dog = NewQuestion(question, q2, &importTestCancel);
  return dog ? DialogChoice(dog, v) : 27;
}

MVKey
DialogUnsavableLongPromptV(Vindo *v, const char *question, const char *q2)
{
  MirvakDialog *dog = NewQuestion(question, q2, &utf8GbCodesCancel);
  return dog ? DialogChoice(dog, v) : 27;
}

void
DialogMsgV(Vindo *v, const char *msg)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr) return;
  AllocateMessages(dog, msg ? msg : "", nullptr);
  std::vector<std::string> lines = MessageLines(dog);
  DialogSetup(dog, v, WidestLine(dog, lines) + 32, 88 + ExtraLinesHeight(lines), DIALOG_TYPE_MESSAGE);
  if (dog->osWin == nullptr) return;
  plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
  plat_window_update(dog->osWin);
}

void DialogMsg(const char *msg) { DialogMsgV(nullptr, msg); }

void
DialogSavingV(Vindo *v, const char *name)
{
  char buf[120];
  int n = snprintf(buf, sizeof buf, "Saving %s...", name ? name : "");
  if (n >= (int)sizeof buf) {
    /* keep "..." and end the name on a whole character */
    buf[sizeof buf - 4] = 0;
    LegalizeUTF8Termination(buf, sizeof buf - 4);
    strcat(buf, "...");
  }
  DialogMsgV(v, buf);
}

/* ---- The pinyin popup --------------------------------------------------------- */

void
DialogPinyin(DialogPinyinInfo *dpi)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr || dpi == nullptr) return;
  dog->dpi = *dpi;
  const MVXYi w = 270, h = 128;
  Disco *D = dpi->disco;
  MVXYi winH = D ? OSWinHeight(DiscoOSWindow(D)) : 0;
  MVXYi rowhi = D ? D->rowhi : 30;
  MVXYi textL = D ? D->textLeftX : 0, textR = D ? D->textRightX : 500;
  MVBool pushed = 0;
  MVXYi top;
  if (dpi->y <= winH / 2) {
    top = dpi->y + rowhi;
    if (top + h >= winH) {
      top = winH - h;
      pushed = 1;
    }
  } else if (dpi->y < rowhi + h) {
    top = 0;
    pushed = 1;
  } else {
    top = dpi->y - rowhi - h;
  }
  MVXYi left = dpi->x + rowhi;
  if (left + w >= textR) left = pushed ? textL : textR - w;
  dog->leftX = left < 0 ? 0 : left;
  dog->topY = top < 0 ? 0 : top;
  DialogSetup(dog, nullptr, w, h, DIALOG_TYPE_PINYIN);
  if (dog->osWin == nullptr) return;
  plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
  DialogInvalidateWindow();
}

/* ---- The popup choice ------------------------------------------------------------ */

/* The choice is open as the own dialog (status choice, kind popup) while the
** form is up, so the rest of the program holds back as for any dialog. Asked
** about the sub-window v, it stands over v's titlebar, 64 pixels into its
** text (as questions do); without one the desktop places it. */
static void
ChooseFromPopup(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                const char *checkboxPrompt, MVBool checkboxOn, PopupCallback callback)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr || names == nullptr || count <= 0 || value == nullptr) return;
  DialogSetStatus(dog, DIALOG_STATUS_CHOICE);
  dog->type = DIALOG_TYPE_POPUP;
  dog->useMainEventLoop = 1;
  dog->buttons = &okCancel;
  dog->checkboxString = checkboxPrompt;
  dog->checkboxValue = checkboxOn;
  int chosen = *value;
  MVBool box = checkboxOn;
  u32 mods = 0;
  Disco *D = v ? VVDisco(v) : nullptr;
  MVXYi x = D ? D->textLeftX + 64 : 0, y = D ? BoxY(v, 100) : 0;
  MVStatus st = plat_form_choose(GetMirvakWindow(), x, y, prompt ? prompt : "", names, count, &chosen,
                                 checkboxPrompt, checkboxPrompt ? &box : nullptr, &mods);
  DialogRestore();
  if (st != MV_OK) return; /* cancelled: the callback is not called */
  *value = (u16)chosen;
  /* the answer as the Enter that accepts it, with the keys held at the choice */
  MirvakEvent accepted;
  InitializeMirvakEvent(&accepted);
  accepted.what = MV_EV_KEY_PRESSED;
  accepted.key = 13; /* Enter */
  accepted.shift = (mods & PLAT_MOD_SHIFT) != 0;
  accepted.ctrl = (mods & PLAT_MOD_CTRL) != 0;
  if (callback) callback((u16)chosen, box, &accepted);
}

void
DialogChooseFromPopupV(Vindo *v, const char *prompt, int count, const char *const *names, u16 *value,
                       PopupCallback callback)
{
  ChooseFromPopup(v, prompt, count, names, value, nullptr, 0, callback);
}

void
DialogChooseFromPopup(const char *prompt, int count, const char *const *names, u16 *value, PopupCallback callback)
{
  ChooseFromPopup(nullptr, prompt, count, names, value, nullptr, 0, callback);
}

void
DialogChooseOneOf(const MVChoice *choice)
{
  if (choice == nullptr) return;
  ChooseFromPopup(nullptr, choice->prompt, choice->count, choice->names, choice->value, choice->checkboxPrompt,
                  choice->checkboxOn, choice->chosen);
}

/* ---- Progress dialogs ----------------------------------------------------------- */

void
DialogProgressOpenV(Vindo *v, const char *msg)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr) return;
  DialogSetStatus(dog, DIALOG_STATUS_PROGRESS);
  MVXYi width = 432;
  if (msg && *msg) {
    MVXYi w = PixelsWide(dog->disco, msg);
    if (strchr(msg, '\t')) width = 576;
    else if (w >= 400) width = w + 32;
  }
  AllocateMessages(dog, msg ? msg : "", nullptr);
  if (progressTexts.size() < 4096) progressTexts += std::string(msg ? msg : "") + "\n";
  dog->buttons = &progressStop;
  dog->buttonY = 61;
  dog->buttonX = width - 100 < 0 ? 0 : width - 100;
  DialogSetup(dog, v, width, 107, DIALOG_TYPE_PROGRESS);
  DialogSetStatus(dog, DIALOG_STATUS_PROGRESS);
  DialogProgressUpdate(12345);
  dog->isStillHiding = 1;
  dog->whenToReveal = MirvakFutureTick(1000);
}

void
DialogProgressUpdate(int32_t percentage)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->disco == nullptr || dog->osWin == nullptr) return;
  int32_t before = dog->percentage;
  dog->percentage = percentage;
  if (dog->isStillHiding && percentage != 12345 && MirvakTickTocked(dog->whenToReveal)) {
    dog->isStillHiding = 0;
    plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
    OSWinBringToFront(dog->osWin);
    DialogInvalidateWindow();
  }
  if (percentage != before && percentage != 12345) DialogInvalidateWindow();
}

void DialogProgressClose(void) { DialogRestore(); }

static void
SearchOpen(Vindo *v, const char *msg, MVDialogType type)
{
  if (v == nullptr) {
    SorryGenericError("DialogSearchOpen v");
    return;
  }
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr) return;
  AllocateMessages(dog, msg ? msg : "", nullptr);
  dog->buttons = &searchSuspend;
  dog->buttonX = 304;
  dog->buttonY = 91;
  DialogSetStatus(dog, DIALOG_STATUS_PROGRESS);
  DialogSetup(dog, v, 432, 137, type);
  DialogSetStatus(dog, DIALOG_STATUS_PROGRESS);
  if (dog->osWin) plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
}

void DialogSearchOpen(Vindo *v, const char *msg) { SearchOpen(v, msg, DIALOG_TYPE_SEARCH_FILES); }
void DialogSearchDictsOpen(Vindo *v, const char *msg) { SearchOpen(v, msg, DIALOG_TYPE_SEARCH_DICTS); }

void
DialogSearchUpdate(ul count, const char *fname)
{
  theOnlyMirvakDialog.progressCount = count;
  theOnlyMirvakDialog.progressName = fname;
  DialogInvalidateWindow();
}

void DialogSearchClose(void) { DialogRestore(); }

void
DialogSearchPrepOpen(Vindo *v, const char *msg)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr) return;
  AllocateMessages(dog, msg ? msg : "", nullptr);
  if (progressTexts.size() < 4096) progressTexts += std::string(msg ? msg : "") + "\n";
  dog->buttons = &progressStop;
  dog->buttonX = 304;
  dog->buttonY = 91;
  DialogSetup(dog, v, 432, 137, DIALOG_TYPE_SEARCH_PREP);
  DialogSetStatus(dog, DIALOG_STATUS_PROGRESS);
  if (dog->osWin) plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
}

void
DialogSearchPrepUpdate(ul count)
{
  if (theOnlyMirvakDialog.progressCount == count) return;
  theOnlyMirvakDialog.progressCount = count;
  DialogInvalidateWindow();
}

void DialogSearchPrepClose(void) { DialogRestore(); }

static void DrawTextAt(Disco *D, MVXY x, MVXY y, const char *s);

/* ---- The colour-scheme dialog ----------------------------------------------------- */

/* The six colour buttons, 42 x 30 each: even ones are a pair's foreground,
** captioned at their left; odd ones its background, captioned at their right
** in the pair's own colours, so the caption shows the pair as text shows it. */
static const struct {
  MVXYi x, y;
  const char *caption;
} colorButtons[6] = {
    {160, 40, "Normal text"},  {210, 40, " (normal) "},     {160, 80, "Highlighted text"},
    {210, 80, " (highlighted) "}, {160, 120, "Titlebar text"}, {210, 120, " (title) "},
};
#define COLOR_BUTTON_W 42
#define COLOR_BUTTON_H 30

/* The button being pressed with the mouse, drawn sunk until the release. */
static MVBool dogColorButtonIsPressed;
static int dogColorButtonPressedId;

void
ChooseColorScheme(void)
{
  MirvakDialog *dog = NewMirvakDialog();
  if (dog == nullptr) return;
  AllocateMessages(dog, "Choose Colors:     Fore-/Background", nullptr);
  dog->buttons = &closeButton;
  dog->buttonX = 300;
  dog->buttonY = 174;
  dog->useMainEventLoop = 1;
  dog->checkboxString = "3D Shading";
  dog->checkboxValue = Use3DShading(MV_ASK);
  dogColorButtonIsPressed = 0;
  DialogSetup(dog, nullptr, 400, 220, DIALOG_TYPE_COLORS);
  if (dog->osWin == nullptr) {
    DialogRestore();
    return;
  }
  DialogSetStatus(dog, DIALOG_STATUS_CHOICE);
  plat_set_cursor(dog->osWin, PLAT_CURSOR_ARROW);
  plat_window_show(dog->osWin, PLAT_SHOW_NORMAL);
  OSWinBringToFront(dog->osWin);
}

void
ShowAllQiangsWithNewColors(void)
{
  RepaintMainWindows();
}

/* The colour button under (x, y), or -1. */
static int
ColorButtonAt(MVXY x, MVXY y)
{
  for (int i = 0; i < 6; i++) {
    const MVXYi bx = colorButtons[i].x, by = colorButtons[i].y;
    if (x >= bx && x < bx + COLOR_BUTTON_W && y >= by && y < by + COLOR_BUTTON_H) return i;
  }
  return -1;
}

/* The release of a pressed colour button: over the same button the
** desktop's chooser runs for its colour; an accepted colour repaints every
** window that shows it. */
static void
ColorButtonReleased(MirvakDialog *dog, MVXY x, MVXY y)
{
  int i = dogColorButtonPressedId;
  dogColorButtonIsPressed = 0;
  DialogInvalidateWindow();
  if (ColorButtonAt(x, y) != i) return;
  if (MirvakChooseColor(GetColorButtonColor(i), dog->disco) != MV_OK) return;
  DialogInvalidateWindow();
  ShowAllQiangsWithNewColors();
  PlatWindow *sb = ShellFeatures()->strokingBoxWindow();
  if (sb != nullptr) plat_window_invalidate(sb, nullptr);
}

static void
DrawColorScheme(MirvakDialog *dog)
{
  Disco *D = dog->disco;
  const Yanse pairs[3] = {BodyColor(), HighlightColor(), TitlebarColor()};
  for (int i = 0; i < 6; i++) {
    const MVXYi bx = colorButtons[i].x, by = colorButtons[i].y;
    MVBool pressed = dogColorButtonIsPressed && dogColorButtonPressedId == i;
    MVRect r = {bx, by, COLOR_BUTTON_W, COLOR_BUTTON_H};
    DiscoFillXYWH(D, bx, by, COLOR_BUTTON_W, COLOR_BUTTON_H, GetColorButtonColor(i));
    Draw3DOutline(D, &r, pressed);
    const char *cap = colorButtons[i].caption;
    MVXYi w = PixelsWide(D, cap);
    if (i % 2 == 0) {
      DrawTextAt(D, bx - 8 - w, by, cap);
    } else {
      Yanse pair = pairs[i / 2];
      DiscoFillXYWH(D, bx + 54, by, w, COLOR_BUTTON_H, &pair[1]); /* the blank under the caption */
      DiscoSetColor(D, pair);
      DrawTextAt(D, bx + 54, by, cap);
      DiscoSetColor(D, ButtonTextColor());
    }
  }
}

/* ---- Drawing ------------------------------------------------------------------ */

static void
DrawTextAt(Disco *D, MVXY x, MVXY y, const char *s)
{
  DiscoSetXY(D, x, y);
  DisplayString(D, s);
}

/* The percentage dialog's bar. */
static void
DrawProgressBar(MirvakDialog *dog)
{
  Disco *D = dog->disco;
  MVRect outline = {64, 57, 240, 15};
  Draw3DOutline(D, &outline, 1);
  int32_t p = dog->percentage;
  if (p == 12345) {
    rememberedPercentage = 0;
    return;
  }
  if (p != 1234) rememberedPercentage = p < 0 ? 0 : p > 100 ? 100 : p;
  char text[16];
  snprintf(text, sizeof text, "%d%%", (int)rememberedPercentage);
  DrawTextAt(D, 16, 47, text);
  MVXYi done = rememberedPercentage * 236 / 100;
  DiscoFillXYWH(D, 66, 59, done, 11, &HighlightColor()[1]);
  DiscoFillXYWH(D, 66 + done, 59, 236 - done, 11, &HighlightColor()[0]);
}

/* The name band of the search dialog: the name centred, or the last whole
** characters of it that fit the band. */
static void
DrawSearchName(MirvakDialog *dog)
{
  Disco *D = dog->disco;
  MVXYi band = dog->width - 32;
  DiscoFillXYWH(D, 16, 51, band, 30, &ButtonTextColor()[1]);
  const char *name = dog->progressName ? dog->progressName : "...";
  MVXYi w = PixelsWide(D, name);
  while (*name && w > band) {
    ZiNumberAdvance(&name);
    w = PixelsWide(D, name);
  }
  DrawTextAt(D, 16 + (band - w) / 2, 51, name);
}

static void
DrawButtons(MirvakDialog *dog)
{
  if (dog->buttons == nullptr) return;
  for (int i = 0; i < dog->buttons->count; i++) {
    DialogButton *db = &dog->buttons->db[i];
    MVRect r = {dog->buttonX + db->x, dog->buttonY, db->width, 26};
    MVButton b;
    InitializeMVButton(&b, dog->disco);
    b.r = &r;
    b.text = db->str;
    b.def = db->key == 13;
    b.isPressed = db->pressed;
    DrawMVButton(&b);
  }
}

static MVXYi CheckboxY(MirvakDialog *dog) { return dog->type == DIALOG_TYPE_COLORS ? 180 : dog->buttonY - 31; }

/* The find/replace and search-text dialogs show the two search options as
** checkboxes: inclusive at the left, regular expression right of the
** middle. */
static MVBool
HasSearchCheckboxes(const MirvakDialog *dog)
{
  return dog->status == DIALOG_STATUS_EDIT && (dog->findOrReplace || dog->type == DIALOG_TYPE_SEARCH_TEXT);
}

#define CHECKBOX_X 23
#define CHECKBOX_SIDE 15
static MVXYi RegexCheckboxX(const MirvakDialog *dog) { return dog->width / 2 + 53; }

/* A 15 x 15 checkbox at (x, y), its label 22 pixels right of it and 7 higher. */
static void
DrawLabelledCheckbox(Disco *D, MVXYi x, MVXYi y, MVBool on, const char *label)
{
  DrawCheckbox(D, x, y, on);
  DrawTextAt(D, x + 22, y - 7, label);
}

static void
DrawPinyin(MirvakDialog *dog)
{
  Disco *D = dog->disco;
  const DialogPinyinInfo *dpi = &dog->dpi;
  if (dpi->pinyin) {
    MVXYi keepRow = D->rowhi, keepAscii = D->asciiFixedWidth;
    DiscoSetRowhi(D, 90);
    DiscoFixAsciiWidth(D, 0);
    MVXYi w = PixelsWide(D, dpi->pinyin);
    DrawTextAt(D, (dog->width - w) / 2, 10, dpi->pinyin);
    DiscoSetRowhi(D, keepRow);
    DiscoFixAsciiWidth(D, keepAscii);
  }
  if (dpi->zin) {
    char buf[64];
    char mbc[8] = "";
    ZinToMBCZero(dpi->zin, mbc);
    if (dpi->nReadings > 1)
      snprintf(buf, sizeof buf, "%s %d/%d", mbc, (int)dpi->readingNumber, (int)dpi->nReadings);
    else
      snprintf(buf, sizeof buf, "%s", mbc);
    DrawTextAt(D, 16, dog->height - 40, buf);
  }
  if (dpi->toneUnmarked || dpi->toneChanged)
    DrawTextAt(D, dog->width - 128, dog->height - 40, dpi->toneUnmarked ? "(neutral tone)" : "(tone changed)");
}

void
DrawDialogWindow(void)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->type == DIALOG_TYPE_NONE || dog->osWin == nullptr) return;
  Disco *D = dog->disco;
  DiscoSetColor(D, ButtonTextColor());
  DiscoFillXYWH(D, 0, 0, dog->width, dog->height, &ButtonTextColor()[1]);
  if (!Use3DShading(MV_ASK)) DiscoOutlineXYWH(D, 2, 2, dog->width - 4, dog->height - 4, &ButtonTextColor()[0]);
  MVXYi y0 = dog->type == DIALOG_TYPE_MESSAGE || dog->type == DIALOG_TYPE_PINYIN ? 21 : 8;
  char line[1200];
  switch (dog->type) {
  case DIALOG_TYPE_SEARCH_FILES:
  case DIALOG_TYPE_SEARCH_DICTS:
    snprintf(line, sizeof line, "Searching %s for \xE2\x80\x98%s\xE2\x80\x99...",
             dog->type == DIALOG_TYPE_SEARCH_DICTS ? "dictionaries" : "files", dog->msg ? dog->msg : "");
    DrawTextAt(D, 16, 8, line);
    DrawSearchName(dog);
    snprintf(line, sizeof line, "%lu occurrence%s found so far", (unsigned long)dog->progressCount,
             dog->progressCount == 1 ? "" : "s");
    DrawTextAt(D, 48, 91, line);
    break;
  case DIALOG_TYPE_SEARCH_PREP:
    snprintf(line, sizeof line, "Preparing to search for %s...", dog->msg ? dog->msg : "");
    DrawTextAt(D, 16, 8, line);
    DiscoFillXYWH(D, 16, 51, dog->width - 32, 30, &ButtonTextColor()[1]);
    snprintf(line, sizeof line, "%lu files to be searched", (unsigned long)dog->progressCount);
    DrawTextAt(D, 48, 51, line);
    break;
  default:
    if (dog->status == DIALOG_STATUS_EDIT) {
      /* a one-line edit dialog places its box below its two prompts */
      if (dog->msg) DrawTextAt(D, 16, y0, dog->msg);
      if (dog->msg2) DrawTextAt(D, 16, y0 + DIALOG_LINE_HEIGHT, dog->msg2);
      break;
    }
    if (dog->msg != nullptr || dog->msg2 != nullptr) {
      std::vector<std::string> lines = MessageLines(dog);
      for (size_t i = 0; i < lines.size(); i++)
        DrawTextAt(D, 16, y0 + (MVXY)i * DIALOG_LINE_HEIGHT, lines[i].c_str());
    }
    break;
  }
  if (HasSearchCheckboxes(dog)) {
    MVXYi cy = CheckboxY(dog);
    DrawLabelledCheckbox(D, CHECKBOX_X, cy, CfgOptionSearchInclusive(MV_ASK), SearchInclusiveLabelString());
    DrawLabelledCheckbox(D, RegexCheckboxX(dog), cy, CfgOptionSearchRegex(MV_ASK), SearchRegexLabelString());
  }
  if (dog->checkboxString) DrawLabelledCheckbox(D, CHECKBOX_X, CheckboxY(dog), dog->checkboxValue, dog->checkboxString);
  DrawButtons(dog);
  if (dog->type == DIALOG_TYPE_PROGRESS) DrawProgressBar(dog);
  if (dog->type == DIALOG_TYPE_PINYIN) DrawPinyin(dog);
  if (dog->type == DIALOG_TYPE_COLORS) DrawColorScheme(dog);
  if (dog->status == DIALOG_STATUS_EDIT) RoverDraw(dog);
}

/* ---- A question nobody can answer ------------------------------------------- */

/* The question asked as a platform message box: the same lines, and the
** checkbox asked as a Yes/No question. idle: only when the back end answers
** for a user who cannot (headless); else the box is shown. Sets the answer;
** 0 when there was none. */
static MVBool
AnswerThroughBox(MirvakDialog *dog, MVBool idle)
{
  if (dog->buttons == nullptr) return 0;
  std::string text = dog->msg ? dog->msg : "";
  if (dog->msg2 && *dog->msg2) text += std::string("\n") + dog->msg2;
  const DialogButtonSet *set = dog->buttons;
  int buttons = set->count == 1 ? PLAT_MB_OK : set->count == 2 ? PLAT_MB_OKCANCEL : PLAT_MB_YESNOCANCEL;
  if (dog->checkboxString) {
    text += std::string("\n\n") + dog->checkboxString + "?";
    buttons = PLAT_MB_YESNO | PLAT_MB_DEFAULT_NO;
  }
  int id = idle ? plat_modal_unanswerable(text.c_str(), buttons)
                : plat_message_box(GetMirvakWindow(), "Mirvak", text.c_str(), buttons);
  if (id == 0) return 0;
  if (dog->checkboxString) {
    dog->checkboxValue = id == PLAT_ID_YES;
    dog->equivKey = set->db[0].key;
    return 1;
  }
  switch (id) {
  case PLAT_ID_OK:
  case PLAT_ID_YES: dog->equivKey = set->db[0].key; break;
  case PLAT_ID_NO: dog->equivKey = set->count > 2 ? set->db[1].key : 27; break;
  default: dog->equivKey = 27; break;
  }
  return 1;
}

/* Headless, a question that no queued input can answer is answered as the
** platform's message box would be: the scripted answer or the default. */
MVBool
DialogAnswerWhenNothingCan(void)
{
  return AnswerThroughBox(&theOnlyMirvakDialog, 1);
}

/* ---- Events ------------------------------------------------------------------- */

void
DialogSimulateKey(MVKey key)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->status == DIALOG_STATUS_NONE) return;
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_KEY_PRESSED;
  e.key = key;
  e.osWin = dog->osWin;
  HandleDialogEvent(&e);
}

void DialogSimulateEscKey(void) { DialogSimulateKey(27); }

/* The button of the set under (x, y), or -1. */
static int
ButtonAt(MirvakDialog *dog, MVXY x, MVXY y)
{
  if (dog->buttons == nullptr || y < dog->buttonY || y > dog->buttonY + 25 || x < dog->buttonX) return -1;
  for (int i = 0; i < dog->buttons->count; i++) {
    const DialogButton *db = &dog->buttons->db[i];
    if (x - dog->buttonX >= db->x && x - dog->buttonX < db->x + db->width) return i;
  }
  return -1;
}

/* The answer a key gives in a button dialog, or 0. */
static MVKey
AnswerForKey(const DialogButtonSet *set, MVKey key)
{
  if (set == nullptr) return 0;
  MVKey k = key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key;
  for (int i = 0; i < set->count; i++) {
    MVKey bk = set->db[i].key;
    if (bk == 0) continue;
    if (bk == k || (key == MV_KEY_TITLEBAR_DOWN && bk == '!')) return bk;
  }
  if (set->count == 1 && key == 27) return 27;
  return 0;
}

/* The checkboxes a press can start on. */
enum DialogCheckbox { CHECKBOX_OWN, CHECKBOX_LOOKUP, CHECKBOX_INCLUSIVE, CHECKBOX_REGEX };

/* The release of a tracked press over the checkbox it went down on: the box
** changes, and what it stands for with it. */
static void
CheckboxReleased(MirvakEvent *, void *data)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->status == DIALOG_STATUS_NONE) return; /* the dialog went meanwhile */
  switch ((DialogCheckbox)(intptr_t)data) {
  case CHECKBOX_OWN:
    dog->checkboxValue = !dog->checkboxValue;
    if (dog->type == DIALOG_TYPE_COLORS) {
      Use3DShading(dog->checkboxValue ? MV_SET_TRUE : MV_SET_FALSE);
      ShowAllQiangsWithNewColors();
    }
    break;
  case CHECKBOX_LOOKUP: dog->checkboxValue = LookupLatinIsPinyin(MV_TOGGLE); break;
  case CHECKBOX_INCLUSIVE: CfgOptionSearchInclusive(MV_TOGGLE); break;
  case CHECKBOX_REGEX: CfgOptionSearchRegex(MV_TOGGLE); break; /* the inclusive label changes with it */
  }
  DialogInvalidateWindow();
}

/* A press inside one of the dialog's checkboxes is tracked to its release,
** which acts only inside the same box; 1 when the press was on one. */
static MVBool
CheckboxPress(MirvakDialog *dog, MirvakEvent *e)
{
  struct {
    MVBool shown;
    MVXYi x;
    DialogCheckbox which;
  } boxes[] = {
      {dog->checkboxString != nullptr, CHECKBOX_X, dog->type == DIALOG_TYPE_LOOKUP ? CHECKBOX_LOOKUP : CHECKBOX_OWN},
      {HasSearchCheckboxes(dog), CHECKBOX_X, CHECKBOX_INCLUSIVE},
      {HasSearchCheckboxes(dog), RegexCheckboxX(dog), CHECKBOX_REGEX},
  };
  MVXYi cy = CheckboxY(dog);
  for (const auto &b : boxes) {
    if (!b.shown || e->x < b.x || e->x >= b.x + CHECKBOX_SIDE || e->y < cy || e->y >= cy + CHECKBOX_SIDE) continue;
    TrackRectWaitMouseUp(e, dog->disco, b.x, cy, CHECKBOX_SIDE, CHECKBOX_SIDE, CheckboxReleased,
                         (void *)(intptr_t)b.which);
    return 1;
  }
  return 0;
}

static void
ChoiceAnswer(MirvakDialog *dog, MirvakEvent *e)
{
  if (e->what != MV_EV_KEY_PRESSED) return;
  MVKey answer = AnswerForKey(dog->buttons, e->key);
  if (answer == 0) {
    DialogInvalidateWindow();
    return;
  }
  dog->equivKey = answer;
  if (!dog->useMainEventLoop) return; /* the modal loop takes it */
  DialogRestore();
}

void
HandleDialogEvent(MirvakEvent *e)
{
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->status == DIALOG_STATUS_NONE || e == nullptr) return;
  if (e->what == MV_EV_KEY_PRESSED && e->key == MV_KEY_CLOSE) e->key = 27; /* Ctrl+W closes as Esc */
  if (e->what == MV_EV_MOUSE_DOWN) {
    if (CheckboxPress(dog, e)) return;
    if (dog->type == DIALOG_TYPE_COLORS && ColorButtonAt(e->x, e->y) >= 0) {
      dogColorButtonIsPressed = 1;
      dogColorButtonPressedId = ColorButtonAt(e->x, e->y);
      DialogInvalidateWindow();
      return;
    }
    int i = ButtonAt(dog, e->x, e->y);
    dog->mouseORamaButtonNumber = i;
    if (i >= 0 && dog->buttons->db[i].key != 0) {
      dog->buttons->db[i].pressed = 1;
      DialogInvalidateWindow();
      return;
    }
  } else if (e->what == MV_EV_MOUSE_UP) {
    if (dog->type == DIALOG_TYPE_COLORS && dogColorButtonIsPressed) {
      ColorButtonReleased(dog, e->x, e->y);
      return;
    }
    int i = dog->mouseORamaButtonNumber;
    dog->mouseORamaButtonNumber = -1;
    if (dog->buttons != nullptr && i >= 0 && i < dog->buttons->count) {
      dog->buttons->db[i].pressed = 0;
      DialogInvalidateWindow();
      if (ButtonAt(dog, e->x, e->y) != i) return; /* released elsewhere: nothing */
      e->what = MV_EV_KEY_PRESSED;
      e->key = dog->buttons->db[i].key;
    }
  } else if (e->what == MV_EV_MOUSE_DRAGGED && dog->buttons != nullptr && dog->mouseORamaButtonNumber >= 0 &&
             dog->mouseORamaButtonNumber < dog->buttons->count) {
    /* a held button is drawn pressed only while the pointer is over it */
    DialogButton *b = &dog->buttons->db[dog->mouseORamaButtonNumber];
    MVBool over = b->key != 0 && ButtonAt(dog, e->x, e->y) == dog->mouseORamaButtonNumber;
    if (b->pressed != over) {
      b->pressed = over;
      DialogInvalidateWindow();
    }
    return;
  } else if (e->what == MV_EV_MOUSE_MOVED) {
    ChooseCursor(e->x, e->y);
    ShellFeatures()->invalidateInstantLookup(); /* the pane glosses the edit box's text */
    return;
  }
  switch (dog->status) {
  case DIALOG_STATUS_EDIT: RoverHandleEvent(dog, e); break;
  case DIALOG_STATUS_CHOICE:
  case DIALOG_STATUS_PROGRESS: ChoiceAnswer(dog, e); break;
  default: break;
  }
  if (e->what == MV_EV_KEY_PRESSED) ShellFeatures()->invalidateInstantLookup();
}

/* ---- The Colorize colour --------------------------------------------------- */

#define COLORIZE_MAX_LEN 10 /* bytes of the option "colorColorize" */

void
ColColDialogCallback(MVStatus status, const char *text, void *data)
{
  (void)data;
  if (status != MV_OK || text == nullptr || text[0] == '\0') return;
  if (strlen(text) > COLORIZE_MAX_LEN) {
    char msg[64];
    snprintf(msg, sizeof msg, "Maximum length for color string is %d.", COLORIZE_MAX_LEN);
    DialogAck(msg);
    return;
  }
  SetColorizeColor(text);
  DialogAck2("The new color will apply", "to future Colorize commands.");
}

/* The chooser opens on the current Colorize colour (black when its text is
** not a colour); a chosen named colour is stored by its name, any other as
** "#rrggbb", both within the option's length. */
void
ChooseColorizationColor(void)
{
  MirvakRGB c = MV_RGB(0, 0, 0);
  char text[16];
  GetColorFromTagAttribute(GetColorizeColor(), &c);
  MVStatus st = MirvakChooseColor(&c, DefaultDiscoOrNULL());
  text[0] = '\0';
  if (st == MV_OK) {
    ColorizeColorText(c, text, sizeof text);
  }
  ColColDialogCallback(st, text, nullptr);
}
