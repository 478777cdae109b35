/* Input and editing on the headless back end: command keys from platform
** messages, the key queue, typing, motion, deletion, tags, undo, mouse
** selection, mouse tracking against the timer, and the editing mode. Input
** goes through the main window procedure as the program receives it. */
#include "base/ch_cont.h"
#include "base/ch_zinum.h"
#include "dict/ch_dict.h"
#include "dict/ch_uses.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_timer.h"
#include "draw/ch_south.h"
#include "shell/ch_tool.h"
#include "text/ch_clip.h"
#include "text/ch_edit.h"
#include "text/ch_high.h"
#include "text/ch_la.h"
#include "shell/ch_sbar.h"
#include "text/ch_mov.h"
#include "text/ch_point.h"
#include "text/ch_qiang.h"
#include "text/ch_text.h"
#include "text/ch_track.h"
#include "text/ch_undo.h"
#include "windows_testutil.h"
#include "shell/ch_mainwin.h"
#include "base/ch_err.h"

#include <cstring>

#include <string>
#include <vector>

namespace {

class Editing : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    UndoResetForTests();
    UndoInitialize();
    MovInitialize();
    ToolbarSetCurrentTool(TOOLBAR_IBEAM);
  }
  /* An editable sub-window holding text, insertion point at pos. */
  Wenjian *Doc(const char *text, WjPos pos = 0)
  {
    Vindo *v = Open(RowZero(), text);
    Wenjian *w = VVWenjian(v);
    UUChangeNum(w, UU_FILE);
    WjEditingIsEnabled(w, MV_SET_TRUE);
    WjSetHighlightRange(w, pos, pos);
    return w;
  }
  void Send(u32 kind, u32 key, u32 mods = 0, i32 x = 0, i32 y = 0) { UserInput(kind, key, mods, x, y); }
  void Char(u32 c) { Send(PM_CHAR, c); }
  void KeyDown(u32 key, u32 mods = 0) { Send(PM_KEYDOWN, key, mods); }
  static std::string Text(Wenjian *w)
  {
    std::string s((size_t)WjNBytes(w) + 1, '\0');
    TwxtSetPos(WjText(w), 0);
    s.resize((size_t)TwxtRead(WjText(w), s.data(), WjNBytes(w), WjNBytes(w) + 1));
    return s;
  }
  static std::string UndoText()
  {
    Twxt *t = UndoGetText();
    std::string s((size_t)TwxtNBytes(t) + 1, '\0');
    TwxtSetPos(t, 0);
    s.resize((size_t)TwxtRead(t, s.data(), TwxtNBytes(t), TwxtNBytes(t) + 1));
    return s;
  }
  static std::string UndoName()
  {
    char buf[64];
    UndoStatusName(buf, sizeof buf);
    return buf;
  }
  static WjPos Sel(Wenjian *w, WjPos *e)
  {
    WjPos s;
    WjGetHighlightRange(w, &s, e);
    return s;
  }
  /* y in the middle of the sub-window's first text row. */
  MVXY RowMid(Wenjian *w) { return RowY(D, VVTopRow(WjVindo(w))) + D->rowhi / 2; }
  /* An x inside the atom that starts at pos on the first row. */
  MVXY XInside(Wenjian *w, WjPos pos)
  {
    for (MVXY x = D->textLeftX; x < D->textRightX; x++) {
      WjPos r, l = XYTextPositions(w, x, RowMid(w), &r, TOOLBAR_HAND, nullptr, 2);
      if (l == pos && r > pos) return x;
    }
    return -1;
  }
};

TEST_F(Editing, CommandKeysFromKeyDownsAndTypedSequences)
{
  struct {
    u32 key, mods;
    MVKey want;
  } cases[] = {
      {'s', PLAT_MOD_CTRL | PLAT_MOD_SHIFT, MV_KEY(15)}, {'S', PLAT_MOD_CTRL, MV_KEY(14)},
      {'h', PLAT_MOD_CTRL, 0},                           {'u', PLAT_MOD_CTRL | PLAT_MOD_SHIFT, 220},
      {PLAT_KEY_HOME, PLAT_MOD_CTRL, MV_KEY(706)},       {PLAT_KEY_DELETE, PLAT_MOD_SHIFT, MV_KEY(31)},
      {'3', PLAT_MOD_CTRL, MV_KEY(723)},                 {PLAT_KEY_TAB, PLAT_MOD_CTRL | PLAT_MOD_SHIFT, MV_KEY(733)},
  };
  for (auto &c : cases) EXPECT_EQ(TranslateWindowsKey(c.key, c.mods), c.want) << c.key;

  /* K+0 "901;" through the decoder as key messages give K+901 */
  MirvakEvent e;
  PlatMsg m = {};
  m.win = QiangOSWin(q);
  m.kind = PM_KEYDOWN;
  m.key = 'k';
  m.mods = PLAT_MOD_CTRL | PLAT_MOD_SHIFT;
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK);
  m.kind = PM_CHAR;
  m.mods = 0;
  for (char c : std::string("901")) {
    m.key = (u32)c;
    EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_NOT_OK);
  }
  m.key = ';';
  ASSERT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &m), MV_OK);
  EXPECT_EQ(e.key, MV_KEY(901));
  EXPECT_FALSE(e.fromGrabEtc);
}

TEST_F(Editing, TheKeyQueueTypesTextWithoutControlCharacters)
{
  Wenjian *w = Doc("");
  FillKeyQueueWithUTF8("a\x01\tb\x7f\xE4\xB8\xAD", 8);
  plat_headless_pump();
  EXPECT_EQ(Text(w), "a\tb\xE4\xB8\xAD");
}

TEST_F(Editing, TypingMakesOneRunAndUndoRedoRestoresBytes)
{
  Wenjian *w = Doc("one two", 3);
  for (char c : std::string("abc")) Char((u32)c);
  EXPECT_EQ(Text(w), "oneabc two");
  EXPECT_EQ(UndoName(), "Undo Typing");
  WjPos s, e;
  UndoGetRangeStatus(0, &s, &e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 6);
  EXPECT_TRUE(WjHasUnsavedChanges(w, MV_ASK));

  KeyDown('z', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "one two");
  EXPECT_EQ(UndoName(), "Redo Typing");
  KeyDown('z', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "oneabc two");

  /* a move between keys starts a new record */
  KeyDown(PLAT_KEY_LEFT);
  Char('x');
  UndoGetRangeStatus(0, &s, &e);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(e, 6);
}

TEST_F(Editing, ReplacingASelectionIsUndoneWithItsSelection)
{
  Wenjian *w = Doc("hello world");
  WjSetHighlightRange(w, 6, 11);
  Char('X');
  EXPECT_EQ(Text(w), "hello X");
  ASSERT_EQ(DoUndo(WjText(w)), MV_OK);
  EXPECT_EQ(Text(w), "hello world");
  WjPos e, s = Sel(w, &e);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(e, 11);
  EXPECT_EQ(DoUndo(nullptr), MV_NOT_OK);
  ASSERT_EQ(DoUndo(WjText(w)), MV_OK);
  EXPECT_EQ(Text(w), "hello X");
}

TEST_F(Editing, UndoLetsGoOfAFreedTextAndNamesEveryStatus)
{
  EXPECT_EQ(UndoName(), "Undo ");
  Wenjian *w = Doc("abc", 3);
  Char('d');
  EXPECT_EQ(UndoGetSource(), WjText(w));
  VVDelete(WjVindo(w), 0);
  EXPECT_EQ(UndoGetSource(), nullptr);
  EXPECT_EQ(UndoGetStatus(), 0);
  struct {
    MirvakUndoStatus st;
    const char *name;
  } cases[] = {{-3, "Redo Paste"}, {11, "Undo "}, {18, "Undo "}, {21, "Undo Transform"}, {99, "Undo "}};
  for (auto &c : cases) {
    UndoSetStatusSource(c.st, nullptr);
    EXPECT_EQ(UndoName(), c.name);
  }
}

TEST_F(Editing, MotionByAtomsAndWords)
{
  Wenjian *w = Doc("one two");
  KeyDown(PLAT_KEY_RIGHT, PLAT_MOD_CTRL);
  WjPos e, s = Sel(w, &e);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 4);
  KeyDown(PLAT_KEY_LEFT, PLAT_MOD_CTRL);
  EXPECT_EQ(Sel(w, &e), 0);
  KeyDown(PLAT_KEY_LEFT); /* at 0 nothing moves */
  EXPECT_EQ(Sel(w, &e), 0);
  KeyDown(PLAT_KEY_END);
  EXPECT_EQ(Sel(w, &e), 7);
  KeyDown(PLAT_KEY_RIGHT);
  EXPECT_EQ(Sel(w, &e), 7);
  /* Shift+Left twice from 7, then a plain Right collapses to the end */
  KeyDown(PLAT_KEY_LEFT, PLAT_MOD_SHIFT);
  KeyDown(PLAT_KEY_LEFT, PLAT_MOD_SHIFT);
  s = Sel(w, &e);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(e, 7);
  EXPECT_TRUE(TwxtHighlightIsBackwards(WjText(w), MV_ASK));
  KeyDown(PLAT_KEY_RIGHT);
  s = Sel(w, &e);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(e, 7);
}

/* Ctrl+Left and Ctrl+Right take words as a double click does: an
** apostrophe between letters stays inside the word. */
TEST_F(Editing, CtrlArrowsTakeWordsWithInnerApostrophes)
{
  struct {
    WjPos from;
    u32 key;
    WjPos want;
  } cases[] = {
      {0, PLAT_KEY_RIGHT, 6}, {6, PLAT_KEY_LEFT, 0}, {2, PLAT_KEY_LEFT, 0},
      {16, PLAT_KEY_LEFT, 11}, {11, PLAT_KEY_RIGHT, 18}, {7, PLAT_KEY_RIGHT, 11},
  };
  Wenjian *w = Doc("don't stop o'clock");
  for (auto &c : cases) {
    WjSetHighlightRange(w, c.from, c.from);
    KeyDown(c.key, PLAT_MOD_CTRL);
    WjPos e;
    EXPECT_EQ(Sel(w, &e), c.want) << c.from << (c.key == PLAT_KEY_LEFT ? " left" : " right");
  }
  /* moving over pinyin leaves the next look-up's expectations alone */
  Wenjian *p = Doc("n\xC7\x90h\xC7\x8Eo ma");
  UUPinyinIsExpected(MV_SET_FALSE);
  KeyDown(PLAT_KEY_RIGHT, PLAT_MOD_CTRL);
  WjPos e;
  EXPECT_EQ(Sel(p, &e), 8);
  EXPECT_FALSE(UUPinyinIsExpected(MV_ASK));
}

TEST_F(Editing, HighlightAnchorAndFreeEnd)
{
  Twxt *t = TwxtNew();
  TwxtAppend(t, "0123456789", 10);
  HighlightInfo hi;
  TwxtSetHighlightRange(t, 5, 5);
  HighlightPrepare(&hi, t, 1);
  HighlightMoveLeft(&hi, 4);
  EXPECT_EQ(t->selStart, 4);
  EXPECT_EQ(t->selEnd, 5);
  EXPECT_TRUE(TwxtHighlightIsBackwards(t, MV_ASK));

  TwxtSetHighlightRange(t, 4, 6);
  TwxtHighlightIsBackwards(t, MV_SET_FALSE);
  HighlightPrepare(&hi, t, 1);
  HighlightMoveLeft(&hi, 5);
  EXPECT_EQ(t->selEnd, 5);
  HighlightPrepare(&hi, t, 1);
  HighlightMoveLeft(&hi, 3);
  EXPECT_EQ(t->selStart, 3);
  EXPECT_EQ(t->selEnd, 4);
  EXPECT_TRUE(TwxtHighlightIsBackwards(t, MV_ASK));
  HighlightPrepare(&hi, t, 1);
  HighlightMoveRight(&hi, 8);
  EXPECT_EQ(t->selStart, 4);
  EXPECT_EQ(t->selEnd, 8);
  EXPECT_FALSE(TwxtHighlightIsBackwards(t, MV_ASK));

  HighlightPrepare(&hi, t, 0);
  HighlightMoveRight(&hi, 5);
  EXPECT_EQ(t->selStart, 5);
  EXPECT_EQ(t->selEnd, 5);
  TwxtFree(t);

  EXPECT_EQ(IPBlinkPeriod(530), 500u);
  EXPECT_EQ(IPBlinkPeriod(640), 750u);
}

/* The insertion point blinks at the desktop's caret blink time, taken to a
** multiple of 250 ms, and stays steady when the desktop says not to blink. */
TEST_F(Editing, TheInsertionPointBlinksAtTheDesktopsRate)
{
  Doc("text");
  IPSet(D);
  struct {
    u32 desktopMs, period;
  } cases[] = {{530, 500}, {900, 1000}, {0, 0}};
  for (auto &c : cases) {
    plat_headless_set_caret_blink_ms(c.desktopMs);
    IPSolid();
    std::vector<MVCLOCK> toggles;
    IPState last = IPGetState();
    for (int ms = 0; ms < 4000 && toggles.size() < 3; ms++) {
      plat_headless_advance(1);
      IPBlink(D);
      if (IPGetState() != last) toggles.push_back(plat_tick_ms());
      last = IPGetState();
    }
    if (c.period == 0) {
      EXPECT_TRUE(toggles.empty()) << "a steady insertion point blinked";
      EXPECT_EQ(IPGetState(), IP_STATE_VISIBLE);
      continue;
    }
    ASSERT_EQ(toggles.size(), 3u) << c.desktopMs;
    EXPECT_EQ(toggles[2] - toggles[1], c.period) << c.desktopMs;
    EXPECT_EQ(toggles[1] - toggles[0], c.period) << c.desktopMs;
  }
}

TEST_F(Editing, BackspacesAndDeletesMakeOneRecordEach)
{
  Wenjian *w = Doc("ab\ncdef", 7);
  for (int i = 0; i < 3; i++) KeyDown(PLAT_KEY_BACKSPACE);
  EXPECT_EQ(Text(w), "ab\nc");
  EXPECT_EQ(UndoName(), "Undo Delete");
  EXPECT_EQ(UndoText(), "def");
  KeyDown(PLAT_KEY_BACKSPACE); /* c */
  KeyDown(PLAT_KEY_BACKSPACE); /* the newline joins the lines */
  EXPECT_EQ(Text(w), "ab");
  ASSERT_EQ(DoUndo(WjText(w)), MV_OK);
  EXPECT_EQ(Text(w), "ab\ncdef");

  Wenjian *x = Doc("xy\nz", 0);
  KeyDown(PLAT_KEY_DELETE);
  KeyDown(PLAT_KEY_DELETE);
  EXPECT_EQ(Text(x), "\nz");
  EXPECT_EQ(UndoText(), "xy");
  KeyDown(PLAT_KEY_DELETE); /* before a newline: the newline */
  EXPECT_EQ(Text(x), "z");
  KeyDown(PLAT_KEY_END);
  KeyDown(PLAT_KEY_DELETE); /* at the end nothing */
  EXPECT_EQ(Text(x), "z");
}

TEST_F(Editing, HiddenCodesAreDeletedOnlyWhenRevealed)
{
  Wenjian *w = Doc("a<b>c", 4);
  WjSetHighlightRange(w, 1, 4); /* the tag alone is hidden; with the c it is not */
  EXPECT_TRUE(HighlightRangeIsHidden(w));
  WjSetHighlightRange(w, 1, 5);
  EXPECT_FALSE(HighlightRangeIsHidden(w));
  WjSetHighlightRange(w, 4, 4);
  KeyDown(PLAT_KEY_BACKSPACE);
  EXPECT_EQ(Text(w), "a<b>c");
  /* revealed, the tag is shown as its characters, and one goes at a time */
  WjCodesAreRevealed(w, MV_SET_TRUE);
  KeyDown(PLAT_KEY_BACKSPACE);
  EXPECT_EQ(Text(w), "a<bc");
}

TEST_F(Editing, BoldAddsAndRemovesItsTags)
{
  CfgOptionUnderlineColorize(MV_SET_TRUE);
  Wenjian *w = Doc("x");
  WjSetHighlightRange(w, 0, 1);
  KeyDown('b', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(w), "<b>x</b>");
  WjPos e, s = Sel(w, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 8);
  EXPECT_EQ(UndoName(), "Undo Bold");
  KeyDown('b', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(w), "x");

  /* the x alone between its tags */
  WjSetHighlightRange(w, 0, 1);
  KeyDown('b', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  WjSetHighlightRange(w, 3, 4);
  KeyDown('b', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(w), "x");

  Wenjian *u = Doc("ab\ncd");
  WjSetHighlightRange(u, 0, 5);
  KeyDown('n', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(u), "<u>ab</u>\n<u>cd</u>");

  CfgOptionUnderlineColorize(MV_SET_FALSE);
  WjSetHighlightRange(u, 0, 2);
  KeyDown('b', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(u), "<u>ab</u>\n<u>cd</u>");
}

TEST_F(Editing, ColourNamesThatWouldBreakTheTagAreRefused)
{
  CfgOptionUnderlineColorize(MV_SET_TRUE);
  Wenjian *w = Doc("x");
  SetColorizeColor("red' onclick='x");
  WjSetHighlightRange(w, 0, 1);
  KeyDown('c', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(w), "x");
  SetColorizeColor("mediumaquamarine-with-a-long-name");
  WjSetHighlightRange(w, 0, 1);
  KeyDown('c', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  EXPECT_EQ(Text(w), "<font color='mediumaquamarine-with-a-long-name'>x</font>");
  CfgOptionUnderlineColorize(MV_SET_FALSE);
}

TEST_F(Editing, DoubleClicksSelectWordsAndSingleCJKCharacters)
{
  Wenjian *w = Doc("it's \xE4\xB8\xAD\xE6\x96\x87 ok");
  MVXY y = RowMid(w);
  MVXY x = XInside(w, 1);
  ASSERT_GT(x, 0);
  Send(PM_LBUTTONDBLCLK, 0, PLAT_MOD_LBUTTON, x, y);
  Send(PM_LBUTTONUP, 0, 0, x, y);
  WjPos e, s = Sel(w, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 4);
  x = XInside(w, 8);
  ASSERT_GT(x, 0);
  Send(PM_LBUTTONDBLCLK, 0, PLAT_MOD_LBUTTON, x, y);
  Send(PM_LBUTTONUP, 0, 0, x, y);
  s = Sel(w, &e);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(e, 11);

  /* an I-beam click goes to the nearer edge */
  MVXY left = XInside(w, 0);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, left, y);
  Send(PM_LBUTTONUP, 0, 0, left, y);
  EXPECT_EQ(Sel(w, &e), 0);
}

TEST_F(Editing, DraggingSelectsAndTicksOnlyFeedTheTracking)
{
  Wenjian *w = Doc("alpha beta gamma");
  MVXY y = RowMid(w);
  MVXY x0 = XInside(w, 0), x1 = XInside(w, 10);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x0, y);
  EXPECT_TRUE(MirvakIsWaitingForMouseUp());
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x1, y);
  WjPos e, s = Sel(w, &e);
  EXPECT_EQ(s, 0);
  EXPECT_GE(e, 10);
  MirvakDoTimerAction();
  EXPECT_EQ(MirvakTimerLastStep(), 1);
  Send(PM_LBUTTONUP, 0, 0, x1, y);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
  MirvakDoTimerAction();
  EXPECT_NE(MirvakTimerLastStep(), 1);

  /* a lost grab ends the tracking, and the ticks do their other work again */
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x0, y);
  ASSERT_TRUE(MirvakIsWaitingForMouseUp());
  plat_release_capture();
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
  MirvakDoTimerAction();
  EXPECT_NE(MirvakTimerLastStep(), 1);
}

/* A drag held still below the text scrolls a row every 125 ms of the virtual
** clock, with the application timer ticking every 250 ms beside it; the
** scrolling stops when the pointer comes back into the text and at the
** release. */
TEST_F(Editing, ADragHeldBelowTheTextScrollsEveryEighthOfASecond)
{
  std::string text;
  for (int i = 0; i < 200; i++) text += "row\n"; /* four bytes a row */
  Wenjian *w = Doc(text.c_str());
  Vindo *v = WjVindo(w);
  MVXY x = XInside(w, 0), inside = RowMid(w);
  MVXY below = RowY(D, VVBottomRow(v) + 1) + 5;
  /* rows scrolled while the clock runs ms further, the pointer held still */
  auto scrolledOver = [&](u32 ms) {
    WjPos top = LAGet(w, 0);
    RunClock(ms);
    return (LAGet(w, 0) - top) / 4;
  };
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, inside);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, below);
  EXPECT_EQ(scrolledOver(1000), 8);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, inside);
  EXPECT_EQ(scrolledOver(1000), 0);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, below);
  EXPECT_EQ(scrolledOver(500), 4);
  Send(PM_LBUTTONUP, 0, 0, x, below);
  EXPECT_EQ(scrolledOver(1000), 0);
}

/* A held scrollbar arrow scrolls a row at the press, the next 500 ms later
** and then one every 100 ms; off the arrow it waits, and the release ends it.
** A press in the track turns a page at once, again 750 ms later and then
** every 250 ms. The presses fall between two ticks of the application timer,
** which runs every 250 ms beside the tracking. */
TEST_F(Editing, HeldScrollbarArrowsAndTrackRepeatAtTheirOwnPace)
{
  std::string text;
  for (int i = 0; i < 2000; i++) text += "row\n"; /* four bytes a row */
  Wenjian *w = Doc(text.c_str());
  Vindo *v = WjVindo(w);
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  ASSERT_TRUE(sp.hasThumb);
  ASSERT_FALSE(sp.arrowsTogether);
  MVXY x = sp.left + sp.width / 2, onDown = sp.bottom - sp.arrowHeight / 2;
  WjPos top = LAGet(w, 0);
  auto rowsMoved = [&]() {
    WjPos was = top;
    top = LAGet(w, 0);
    return (top - was) / 4;
  };
  auto rowsOver = [&](u32 ms) {
    rowsMoved();
    RunClock(ms);
    return rowsMoved();
  };

  plat_headless_set_time(10130);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, onDown);
  EXPECT_EQ(rowsMoved(), 1);
  EXPECT_EQ(rowsOver(495), 0);
  EXPECT_EQ(rowsOver(505), 6); /* at 500, 600, ... 1,000 ms */
  EXPECT_EQ(rowsOver(1000), 10);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, sp.top + sp.arrowHeight + 2);
  EXPECT_EQ(rowsOver(1000), 0);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, onDown);
  EXPECT_EQ(rowsOver(500), 5);
  Send(PM_LBUTTONUP, 0, 0, x, onDown);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
  EXPECT_EQ(rowsOver(1000), 0);

  GatherScrollbarInfo(v, &sp);
  MVXY inTrack = sp.bottom - sp.arrowHeight - 3;
  ASSERT_GT(inTrack, sp.thumbPosition + sp.thumbHeight);
  int page = VVCountRows(v) - 1;
  ASSERT_GT(page, 1);
  plat_headless_set_time(20100);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, inTrack);
  EXPECT_EQ(rowsMoved(), page);
  EXPECT_EQ(rowsOver(745), 0);
  EXPECT_EQ(rowsOver(5), page);      /* 750 ms after the press */
  EXPECT_EQ(rowsOver(1000), 4 * page); /* then every 250 ms */
  Send(PM_LBUTTONUP, 0, 0, x, inTrack);
  EXPECT_EQ(rowsOver(1000), 0);
}

TEST_F(Editing, ASecondTrackingFreesTheFirst)
{
  static int frees, ups;
  frees = ups = 0;
  auto first = [](MirvakEvent *e, void *) -> int32_t {
    if (e->what == MV_EV_WAIT_MOUSE_FREE) frees++;
    if (e->what == MV_EV_MOUSE_UP) ups++;
    return 0;
  };
  auto second = [](MirvakEvent *, void *) -> int32_t { return 7; };
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_MOUSE_MOVED;
  EXPECT_EQ(MirvakWaitForMouseUp(&e, first, QiangOSWin(q), nullptr), 0);
  EXPECT_EQ(e.what, MV_EV_MOUSE_DOWN);
  EXPECT_EQ(MirvakWaitForMouseUp(&e, second, QiangOSWin(q), nullptr), 7);
  EXPECT_EQ(frees, 1);
  MirvakEvent up;
  InitializeMirvakEvent(&up);
  up.what = MV_EV_MOUSE_UP;
  MirvakUpdateWaitingMouse(&up);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(MirvakUpdateWaitingMouse(&up), MV_NOT_OK);
}

TEST_F(Editing, TypingWithEditingOffAsksOrExplains)
{
  Wenjian *w = Doc("text");
  WjEditingIsEnabled(w, MV_SET_FALSE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  Char('a');
  char box[300] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "Enable editing in this window?");
  EXPECT_EQ(Text(w), "text");

  UUChangeNum(w, UU_CI + 5); /* a list: 10 */
  Char('a');
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "Please look up an individual item (cannot edit list).");

  UUChangeNum(w, UU_BLANK);
  Char('a');
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "Cannot type, because editing cannot be enabled\nin the active window.");
  EXPECT_EQ(Text(w), "text");
}

TEST_F(Editing, SavingAnUnchangedReadOnlyWindowDoesNothing)
{
  Wenjian *w = Doc("text");
  WjEditingIsEnabled(w, MV_SET_FALSE);
  EXPECT_EQ(SaveChanges(w, 0), MV_NOT_OK);
}

/* Widens the atom range [start, end) of row, one atom per character, as a
** press on it would; the offsets into *s and *e. */
static MVStatus
WidenInRow(const char *row, AtomOfs start, AtomOfs end, MVBool oneSyllable, AtomOfs *s, AtomOfs *e)
{
  AtomOfs ofs[SOUTH_ARRAY_SIZE];
  AtomOfs n = 0;
  for (const char *p = row; *p; n++) {
    ofs[n] = (AtomOfs)(p - row);
    p += MBCLenFromFirstByte((uc)*p);
  }
  ofs[n] = (AtomOfs)strlen(row);
  *s = start;
  *e = end;
  return HighlightWholeWord(row, n, ofs, s, e, oneSyllable);
}

TEST_F(Editing, HighlightWholeWordKeepsCJKAndPunctuationSingle)
{
  struct {
    const char *row;
    AtomOfs start, end, wantStart, wantEnd;
    MVStatus st;
  } cases[] = {
      {"don't stop", 1, 2, 0, 5, MV_OK},
      {"'quoted'", 2, 3, 1, 7, MV_OK},
      {"a\xE4\xB8\xAD", 1, 4, 1, 4, MV_NOT_OK},
      {"x, y", 1, 2, 1, 2, MV_NOT_OK},
      {"snake_case2 x", 3, 4, 0, 11, MV_OK},
  };
  for (auto &c : cases) {
    AtomOfs s, e;
    EXPECT_EQ(WidenInRow(c.row, c.start, c.end, 0, &s, &e), c.st) << c.row;
    if (c.st == MV_OK) {
      EXPECT_EQ(s, c.wantStart) << c.row;
      EXPECT_EQ(e, c.wantEnd) << c.row;
    }
  }
}

/* A single click on tone-marked pinyin takes the syllable under it (found
** by the dictionaries' pinyin reader); other words stay whole. */
TEST_F(Editing, HighlightWholeWordNarrowsPinyinToOneSyllable)
{
  struct {
    const char *row;
    AtomOfs start, end, wantStart, wantEnd;
  } cases[] = {
      {"n\xC7\x90h\xC7\x8Eo ma", 3, 4, 3, 7},  /* nǐhǎo, on the h: hǎo */
      {"n\xC7\x90h\xC7\x8Eo ma", 0, 1, 0, 3},  /* on the n: nǐ */
      {"x\xC4\xAB'\xC4\x81n", 0, 1, 0, 4},     /* xī'ān: the apostrophe goes with xī */
      {"hello there", 1, 2, 0, 5},                   /* no tone mark: the whole word */
  };
  for (auto &c : cases) {
    AtomOfs s, e;
    ASSERT_EQ(WidenInRow(c.row, c.start, c.end, 1, &s, &e), MV_OK) << c.row;
    EXPECT_EQ(s, c.wantStart) << c.row;
    EXPECT_EQ(e, c.wantEnd) << c.row;
  }
}

} // namespace

namespace {
class EditingMode : public Editing {};

TEST_F(EditingMode, DisablingEditingOfAChangedGeneratedPageAsksFirst)
{
  Wenjian *w = Doc("entry text");
  UUChangeNum(w, UU_ZI);
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  KeyDown('e', PLAT_MOD_CTRL); /* Enable/Disable Editing */
  char box[300] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "Disabling editing drops the changes in this window. Go on?");
  EXPECT_TRUE(WjEditingIsEnabled(w, MV_ASK));
  EXPECT_EQ(Text(w), "entry text");

  /* a file keeps its text and needs no question */
  UUChangeNum(w, UU_FILE);
  KeyDown('e', PLAT_MOD_CTRL);
  EXPECT_FALSE(WjEditingIsEnabled(w, MV_ASK));
  EXPECT_EQ(Text(w), "entry text");
}
} // namespace

namespace {
class Motion : public Editing {};

TEST_F(Motion, UpAndDownKeepTheTargetXAndCtrlMovesByTextLines)
{
  Wenjian *w = Doc("abcdef\nab\nabcdef\n", 5);
  WjPos e;
  KeyDown(PLAT_KEY_DOWN); /* the short row: its end */
  EXPECT_EQ(Sel(w, &e), 9);
  KeyDown(PLAT_KEY_DOWN); /* back under the x where it started */
  EXPECT_EQ(Sel(w, &e), 15);
  KeyDown(PLAT_KEY_UP);
  KeyDown(PLAT_KEY_UP);
  EXPECT_EQ(Sel(w, &e), 5);
  KeyDown(PLAT_KEY_DOWN, PLAT_MOD_CTRL);
  EXPECT_EQ(Sel(w, &e), 7);
  KeyDown(PLAT_KEY_UP, PLAT_MOD_CTRL); /* at a line's start: the previous line's */
  EXPECT_EQ(Sel(w, &e), 0);
  KeyDown(PLAT_KEY_END, PLAT_MOD_CTRL);
  EXPECT_EQ(Sel(w, &e), 17);
  KeyDown(PLAT_KEY_HOME, PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  WjPos s = Sel(w, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 17);
  KeyDown(PLAT_KEY_PAGEDOWN); /* the end is in view: to the end */
  EXPECT_EQ(Sel(w, &e), 17);
  KeyDown(PLAT_KEY_PAGEUP); /* the start is in view: to the start */
  EXPECT_EQ(Sel(w, &e), 0);
  /* a selection of a whole line: Down collapses it to its end, the next line */
  WjSetHighlightRange(w, 7, 10);
  KeyDown(PLAT_KEY_DOWN);
  s = Sel(w, &e);
  EXPECT_EQ(s, 10);
  EXPECT_EQ(e, 10);
}

/* Ctrl+End in a document that is one long line (512 KB of 中) lands at its
** end with the end in view, and the rows laid out on the way each read only
** the stretch of the line a row can hold: the text is not copied over and
** over as it was (each row grew a buffer to 64 KB in 512-byte steps, some
** 4 MB of copying per row and seconds in all). */
TEST_F(Motion, CtrlEndOnOneLongLineLaysOutWhatIsShown)
{
  std::string line;
  while (line.size() < (512u << 10)) line += "\xE4\xB8\xAD";
  Wenjian *w = Doc(line.c_str(), 0);
  u64 copied = ExtenStrBytesCopied();
  KeyDown(PLAT_KEY_END, PLAT_MOD_CTRL);
  Paint();
  WjPos e;
  EXPECT_EQ(Sel(w, &e), (WjPos)line.size());
  MVRow rows = VVCountRows(WjVindo(w));
  EXPECT_GT(LAGet(w, 0), (WjPos)(line.size() / 2)); /* scrolled down to the end */
  EXPECT_GE(LARow(w, (WjPos)line.size(), rows), 0) << "the end is in view";
  EXPECT_LT(ExtenStrBytesCopied() - copied, (u64)(16u << 20));
}

/* Shift+PgDn extends the selection a window at a time to the start of the
** last row, Shift+PgUp takes it back to the top row's start. */
TEST_F(Motion, ShiftPagingExtendsByAWindow)
{
  std::string text;
  for (int i = 0; i < 40; i++) text += "l" + std::to_string(10 + i) + "\n"; /* 4 bytes a line */
  Wenjian *w = Doc(text.c_str(), 0);
  WjPos n = VVCountRows(WjVindo(w)), e, s;
  ASSERT_GT(n, 2);
  KeyDown(PLAT_KEY_PAGEDOWN, PLAT_MOD_SHIFT);
  s = Sel(w, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 4 * (n - 1));
  KeyDown(PLAT_KEY_PAGEDOWN, PLAT_MOD_SHIFT);
  s = Sel(w, &e);
  EXPECT_EQ(e, 8 * (n - 1));
  EXPECT_EQ(LAGet(w, 0), 4 * (n - 1));
  KeyDown(PLAT_KEY_PAGEUP, PLAT_MOD_SHIFT);
  s = Sel(w, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 4 * (n - 1));
}
} // namespace

namespace {
class Grab : public Editing {};

TEST_F(Grab, AGrabbedWordIsTypedIntoTheEditableWindowOnce)
{
  Vindo *vb = Open(RowZero(), "hello world");
  Wenjian *b = VVWenjian(vb);
  Vindo *va = Open(ROW_ANY, "");
  Wenjian *a = VVWenjian(va);
  UUChangeNum(a, UU_FILE);
  WjEditingIsEnabled(a, MV_SET_TRUE);
  VVSetCurrent(va);
  KeyDown('b', PLAT_MOD_CTRL);
  EXPECT_EQ(GrabMode(), 1);
  MVXY y = RowY(D, VVTopRow(vb)) + D->rowhi / 2, x = -1;
  for (MVXY t = D->textLeftX; t < D->textRightX && x < 0; t++) {
    WjPos r, l = XYTextPositions(b, t, y, &r, TOOLBAR_HAND, nullptr, 2);
    if (l == 1 && r == 2) x = t;
  }
  ASSERT_GT(x, 0);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, y);
  Send(PM_LBUTTONUP, 0, 0, x, y);
  EXPECT_EQ(Text(a), "hello");
  EXPECT_EQ(GrabMode(), 0);
  /* the next press selects as usual */
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, y);
  Send(PM_LBUTTONUP, 0, 0, x, y);
  EXPECT_EQ(Text(a), "hello");
}
} // namespace

namespace {
TEST_F(Grab, OneEnlargedCharacterOrPictureTagTypesItsValue)
{
  /* with codes hidden a grabbed tag types its character or picture name,
  ** only the first character of a CJK one; with codes shown, what shows */
  const std::string row = "<big zi=\xE4\xB8\xAD\xE5\x9B\xBD row=1/1> <img src='pic.jpg'> <img src='\xE5\xB1\xB1x.jpg'> x";
  Vindo *vb = Open(RowZero(), row.c_str());
  Wenjian *b = VVWenjian(vb);
  Vindo *va = Open(ROW_ANY, "");
  Wenjian *a = VVWenjian(va);
  UUChangeNum(a, UU_FILE);
  WjEditingIsEnabled(a, MV_SET_TRUE);
  struct {
    const char *tag, *typed;
    MVBool reveal;
  } cases[] = {
      {"<big", "\xE4\xB8\xAD", 0},
      {"<img src='pic", "pic.jpg", 0},
      {"<img src='\xE5\xB1\xB1", "\xE5\xB1\xB1", 0},
      {"<big", "<", 1},
  };
  for (auto &c : cases) {
    WjCodesAreRevealed(b, c.reveal ? MV_SET_TRUE : MV_SET_FALSE);
    LASizeAdjust(b);
    WjWipe(a);
    VVSetCurrent(va);
    KeyDown('b', PLAT_MOD_CTRL);
    MVXY x = XInside(b, (WjPos)row.find(c.tag));
    ASSERT_GT(x, 0) << c.tag;
    Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, RowMid(b));
    Send(PM_LBUTTONUP, 0, 0, x, RowMid(b));
    EXPECT_EQ(Text(a), c.typed) << c.tag;
  }
}

TEST_F(Editing, IBeamClickOnAButtonPressesIt)
{
  std::string one = dir + "/one.txt", two = dir + "/two.txt";
  MvTestWriteFile(one, "1\n");
  MvTestWriteFile(two, "2\n");
  const std::string row = "<wow cmd='f " + two + "'/>two \xEE\xBF\xBF" "f " + one + "| x";
  struct {
    size_t at;
    MVBool reveal;
    const char *opened; /* the title of the window the click opens, or none */
  } cases[] = {
      {row.find("\xEE\xBF\xBF"), 0, "one.txt"},
      {0, 0, "two.txt"},
      {0, 1, nullptr}, /* codes shown: a click in the tag's text */
      {row.rfind('x'), 0, nullptr},
  };
  for (auto &c : cases) {
    Vindo *v = Open(RowZero(), row.c_str());
    Wenjian *w = VVWenjian(v);
    WjCodesAreRevealed(w, c.reveal ? MV_SET_TRUE : MV_SET_FALSE);
    LASizeAdjust(w);
    VVSetCurrent(v);
    MVXY x = XInside(w, (WjPos)c.at);
    ASSERT_GT(x, 0) << c.at;
    Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x + 1, RowMid(w));
    Send(PM_LBUTTONUP, 0, 0, x + 1, RowMid(w));
    if (c.opened) {
      ASSERT_NE(VVCurrent(), v) << c.at;
      EXPECT_STREQ(WjTitle(VVWenjian(VVCurrent())), c.opened);
    } else {
      EXPECT_EQ(VVCurrent(), v) << c.at;
    }
    /* no selection is left; a click that pressed nothing puts the insertion
    ** point before what was clicked */
    WjPos e, s = Sel(w, &e);
    EXPECT_EQ(s, e);
    if (c.opened == nullptr) {
      EXPECT_EQ(s, (WjPos)c.at) << c.at;
    }
  }
}

class Tones : public Editing {};

TEST_F(Tones, ATypedDigitMarksTheToneAndAQueuedOneIsTyped)
{
  CfgOptionDigitTone(MV_SET_TRUE);
  Wenjian *w = Doc("ni hao", 6);
  Char('3');
  EXPECT_EQ(Text(w), "ni h\xC7\x8Eo");
  EXPECT_EQ(UndoGetStatus(), 0); /* a tone cannot be undone */
  AddKeyToQueue('3');
  plat_headless_pump();
  EXPECT_EQ(Text(w), "ni h\xC7\x8Eo" "3");
  CfgOptionDigitTone(MV_SET_FALSE);
  /* Ctrl+digit, mid-line: the text after the syllable stays */
  Wenjian *x = Doc("ni hao ma\nxie", 6);
  KeyDown('4', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(x), "ni h\xC3\xA0o ma\nxie");
  WjPos e;
  EXPECT_EQ(Sel(x, &e), 7);
}
} // namespace

namespace {
class Timer : public Editing {};

TEST_F(Timer, InlineClocksAreRedrawnAtTheWholeSeconds)
{
  plat_headless_set_time(100500);
  InlineClocksAreRunning(MV_SET_TRUE);
  ShowInlineClocksWhileIdle();
  EXPECT_FALSE(InlineClocksAreRunning(MV_ASK)); /* redrawn: the next draw sets it again */
  InlineClocksAreRunning(MV_SET_TRUE);
  plat_headless_set_time(100900);
  ShowInlineClocksWhileIdle();
  EXPECT_TRUE(InlineClocksAreRunning(MV_ASK)); /* not before 101000 */
  plat_headless_set_time(101000);
  ShowInlineClocksWhileIdle();
  EXPECT_FALSE(InlineClocksAreRunning(MV_ASK));
}

TEST_F(Timer, AMinimisedWindowStopsTheTickAfterTheWindowCheck)
{
  Doc("x");
  MirvakIsTheActiveApplication(MV_SET_TRUE);
  MirvakDoTimerAction();
  EXPECT_EQ(MirvakTimerLastStep(), 15);
  plat_window_show(QiangOSWin(q), PLAT_SHOW_MINIMIZED);
  plat_headless_pump();
  MirvakDoTimerAction();
  EXPECT_EQ(MirvakTimerLastStep(), 7);
}
} // namespace

namespace {
class Stacks : public Editing {
protected:
  void TearDown() override
  {
    CfgOptionHPAsStacks(MV_SET_FALSE);
    Editing::TearDown();
  }
};

/* "{xy|zw} c" is shown as two rows that start at 3: motion steps over the
** pair as over one line, and never mistakes its other row for a line above. */
TEST_F(Stacks, MotionStepsOverBothRowsOfAPair)
{
  CfgOptionHPAsStacks(MV_SET_TRUE);
  Wenjian *w = Doc("ab\n{xy|zw} c\nend\n", 13);
  ASSERT_EQ(LAGet(w, 1), 3);
  ASSERT_EQ(LAGet(w, 2), 3);
  WjPos e;
  KeyDown(PLAT_KEY_UP);
  EXPECT_EQ(Sel(w, &e), 3);
  KeyDown(PLAT_KEY_UP); /* over the pinyin row to the line above */
  EXPECT_EQ(Sel(w, &e), 0);
  KeyDown(PLAT_KEY_DOWN);
  EXPECT_EQ(Sel(w, &e), 3);
  KeyDown(PLAT_KEY_DOWN);
  EXPECT_EQ(Sel(w, &e), 13);
  KeyDown(PLAT_KEY_LEFT); /* to the end of the stacked line */
  EXPECT_EQ(Sel(w, &e), 12);
  WjSetHighlightRange(w, 3, 3);
  KeyDown(PLAT_KEY_LEFT); /* from the pair's start: the end of "ab" */
  EXPECT_EQ(Sel(w, &e), 2);
  KeyDown(PLAT_KEY_RIGHT);
  EXPECT_EQ(Sel(w, &e), 3);
  KeyDown(PLAT_KEY_BACKSPACE); /* joins the lines: the newline goes */
  EXPECT_EQ(Text(w), "ab{xy|zw} c\nend\n");
  EXPECT_EQ(Sel(w, &e), 2);
}

/* The window's top row is never left as the lower row of a pair when Up
** scrolls onto it. */
TEST_F(Stacks, UpOntoTheTopRowShowsThePinyinRowAboveIt)
{
  CfgOptionHPAsStacks(MV_SET_TRUE);
  Wenjian *w = Doc("{xy|zw} c\nend\n", 10);
  LASet(w, 0, 10); /* scrolled: "end" on top */
  ASSERT_EQ(LAGet(w, 0), 10);
  KeyDown(PLAT_KEY_UP);
  WjPos e;
  EXPECT_EQ(Sel(w, &e), 0);
  EXPECT_EQ(LAGet(w, 0), 0);
  EXPECT_EQ(LAGet(w, 1), 0); /* both rows of the pair are in view */
}
} // namespace

namespace {
class EditKeys : public Editing {
protected:
  void TearDown() override
  {
    ClipFinish();
    Editing::TearDown();
  }
};

/* Ctrl+X, Ctrl+V and Ctrl+C go through the clipboard, and Ctrl+Z undoes and
** redoes each of them. */
TEST_F(EditKeys, CutPasteAndCopyAreUndoneAndRedone)
{
  Wenjian *w = Doc("hello world");
  WjSetHighlightRange(w, 6, 11);
  KeyDown('x', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello ");
  EXPECT_EQ(UndoName(), "Undo Cut");
  KeyDown('z', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello world");
  WjPos e, s = Sel(w, &e);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(e, 11);
  KeyDown('z', PLAT_MOD_CTRL); /* redo */
  EXPECT_EQ(Text(w), "hello ");
  KeyDown(PLAT_KEY_END);
  KeyDown('v', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello world");
  EXPECT_EQ(Sel(w, &e), 11);
  KeyDown('v', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello worldworld");
  KeyDown('z', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello world");
  /* a copy leaves the text alone; its undo brings the clipboard back */
  WjSetHighlightRange(w, 0, 2);
  KeyDown('c', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello world");
  EXPECT_EQ(ClipSize(), 2);
  KeyDown('z', PLAT_MOD_CTRL);
  EXPECT_EQ(ClipSize(), 5); /* "world" again */
  EXPECT_EQ(UndoName(), "Redo Copy");
  /* nothing selected: a cut changes nothing */
  WjSetHighlightRange(w, 3, 3);
  KeyDown('x', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), "hello world");
}

/* A copy made in another program after ours is what Ctrl+V and "/P" paste
** (the desktop's clipboard was once read only at activation, so our own
** earlier copy came back); and a selection made with the mouse or the
** keyboard is offered as the desktop's primary selection, codes left out
** as a copy leaves them out. */
TEST_F(EditKeys, PasteTakesTheDesktopsClipboardAndSelectionsAreOffered)
{
  /* the primary selection: a drag, then Shift+Right one character further */
  Wenjian *w = Doc("alpha <i>beta</i> gamma");
  MVXY y = RowMid(w);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, XInside(w, 0), y);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, XInside(w, 18), y);
  Send(PM_LBUTTONUP, 0, 0, XInside(w, 18), y);
  WjPos e, s = Sel(w, &e);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(e, 18);
  char primary[100];
  plat_test_primary(primary, sizeof primary);
  EXPECT_STREQ(primary, "alpha beta "); /* the tags left out, as a copy leaves them */
  KeyDown(PLAT_KEY_RIGHT, PLAT_MOD_SHIFT);
  plat_test_primary(primary, sizeof primary);
  EXPECT_STREQ(primary, "alpha beta g");
  EXPECT_EQ(SayIfSorry(), 0); /* no "codes were removed" warning for a selection */

  w = Doc("hello world");
  WjSetHighlightRange(w, 0, 5);
  KeyDown('c', PLAT_MOD_CTRL); /* ours now: "hello" */
  const char other[] = "\xE7\xAC\xAC\xE4\xBA\x8C\xE6\xAC\xA1\xE5\xA4\x96\xE9\x83\xA8\xE6\x96\x87\xE6\x9C\xAC"; /* 第二次外部文本 */
  PlatClipItem item = {"UTF8_STRING", other, sizeof other - 1};
  plat_headless_clipboard_foreign(&item, 1);
  KeyDown(PLAT_KEY_END);
  KeyDown('v', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(w), std::string("hello world") + other);
  PasteInNewWindow();
  EXPECT_EQ(Text(VVWenjian(VVCurrent())), other);
  EXPECT_TRUE(WjEditingIsEnabled(VVWenjian(VVCurrent()), MV_ASK));
  plat_headless_clipboard_foreign(nullptr, 0); /* the other program's copy goes with it */
}

/* Without the conversion bar the convert keys change nothing and leave no
** undo behind that could swap stale bytes in. */
TEST_F(EditKeys, ConvertKeysWithoutTheBarChangeNothing)
{
  Wenjian *w = Doc("ni3hao3 zhong", 7);
  Char('x');
  EXPECT_EQ(UndoName(), "Undo Typing");
  KeyDown('t', PLAT_MOD_CTRL);               /* pinyin to characters */
  KeyDown('t', PLAT_MOD_CTRL | PLAT_MOD_SHIFT); /* one syllable */
  KeyDown('y', PLAT_MOD_CTRL);               /* another homophone */
  EXPECT_EQ(Text(w), "ni3hao3x zhong");
  EXPECT_EQ(UndoGetStatus(), 0);
  WjPos e;
  EXPECT_EQ(Sel(w, &e), 8);
}

/* Add pinyin: needs characters, selected or just before the insertion point;
** the transcription goes after them, and one undo takes it away. */
TEST_F(EditKeys, PinyinGlossNeedsHanziAndUndoesInOneStep)
{
  Wenjian *w = Doc("abc", 3);
  KeyDown('p', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  char box[200] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "Please select (or move after) some Hanzi first");
  Wenjian *x = Doc("\xE4\xB8\xAD\xE6\x96\x87", 6);
  KeyDown('p', PLAT_MOD_CTRL | PLAT_MOD_SHIFT);
  std::string glossed = Text(x);
  EXPECT_EQ(glossed.rfind("\xE4\xB8\xAD\xE6\x96\x87 ", 0), 0u) << glossed;
  EXPECT_GT(glossed.size(), 7u);
  KeyDown('z', PLAT_MOD_CTRL);
  EXPECT_EQ(Text(x), "\xE4\xB8\xAD\xE6\x96\x87");
  (void)w;
}

/* Enter on a line that starts with a button presses it; elsewhere it types
** a newline. */
TEST_F(EditKeys, EnterPressesAButtonInsteadOfTypingANewline)
{
  Wenjian *w = Doc("<clock> now\nplain", 0);
  Paint();
  KeyDown(PLAT_KEY_RETURN);
  EXPECT_EQ(Text(w), "<clock> now\nplain");
  WjPos e, s = Sel(w, &e); /* the press leaves the insertion point where it was */
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  WjSetHighlightRange(w, 14, 14);
  KeyDown(PLAT_KEY_RETURN);
  EXPECT_EQ(Text(w), "<clock> now\npl\nain");
}

/* The global option and clipboard keys, each against what it switches. */
TEST_F(EditKeys, GlobalOptionAndClipboardKeys)
{
  Wenjian *w = Doc("a<b>c");
  struct {
    u32 key;
    MVBool (*option)(MVBoolOp);
    MVBool want;
  } cases[] = {
      {401, CfgOptionSimpleForm, 1},  {402, CfgOptionSimpleForm, 0}, {461, CfgOptionQuiet, 1},
      {462, CfgOptionQuiet, 0},       {491, CfgOptionShortBand, 1},  {492, CfgOptionShortBand, 0},
      {561, CfgOptionSeparateWin, 1}, {562, CfgOptionSeparateWin, 0},
  };
  for (auto &c : cases) {
    EXPECT_EQ(DoGlobal(nullptr, MV_KEY(c.key)), MV_OK) << c.key;
    EXPECT_EQ(c.option(MV_ASK), c.want) << c.key;
  }
  MVBool before = CfgOptionQuiet(MV_ASK);
  DoGlobal(nullptr, MV_KEY(460));
  EXPECT_NE(CfgOptionQuiet(MV_ASK), before);
  DoGlobal(nullptr, MV_KEY(460));
  EXPECT_EQ(DoGlobal(nullptr, MV_KEY(501)), MV_OK);
  EXPECT_TRUE(WjCodesAreRevealed(w, MV_ASK));
  DoGlobal(nullptr, MV_KEY(502));
  EXPECT_FALSE(WjCodesAreRevealed(w, MV_ASK));
  DoGlobal(nullptr, MV_KEY(41));
  EXPECT_EQ(GetMirvakClipboardFormat(), FF_BIG5);
  DoGlobal(nullptr, MV_KEY(47));
  EXPECT_EQ(GetMirvakClipboardFormat(), FF_UNI_BIG);
  DoGlobal(nullptr, MV_KEY(48));
  EXPECT_TRUE(GetMirvakClipboardDisableUnicode());
  DoGlobal(nullptr, MV_KEY(49));
  EXPECT_FALSE(GetMirvakClipboardDisableUnicode());
  SetMirvakClipboardFormat(FF_UTF8);
  EXPECT_EQ(DoGlobal(nullptr, MV_KEY(999)), MV_NOT_OK);
}
} // namespace

namespace {
class EndlessMotion : public Editing {
protected:
  void SetUp() override
  {
    Editing::SetUp();
    UUInitialize();
  }
  static std::string LineAt(Wenjian *w, WjPos pos)
  {
    char buf[200] = "";
    WjPos keep = WjGetPos(w);
    WjSetPos(w, pos);
    WjReadChompLine(w, buf, sizeof buf);
    WjSetPos(w, keep);
    return buf;
  }
};

/* In the number list, which has no fixed top, Left at the top loads the
** chunk above and the insertion point lands at the end of the line before,
** in the grown text; Ctrl+Home and Ctrl+End go to the list's own ends. */
TEST_F(EndlessMotion, MotionAboveTheTopLoadsTheChunkAbove)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_LISTNUM, "100", nullptr);
  ASSERT_NE(w, nullptr);
  VVSetCurrent(WjVindo(w));
  ASSERT_EQ(LineAt(w, 0).rfind("100 ", 0), 0u);
  WjSetHighlightRange(w, 0, 0);
  LAFlushTop(w);
  KeyDown(PLAT_KEY_LEFT);
  WjPos e, s = Sel(w, &e);
  ASSERT_GT(s, 0);
  EXPECT_EQ(LineAt(w, s), ""); /* at the end of its line */
  EXPECT_EQ(LineAt(w, s + 1).rfind("100 ", 0), 0u);
  WjPos lineStart = s;
  while (lineStart > 0 && !WjPosIsPrecededByNewline(w, lineStart)) lineStart--;
  EXPECT_EQ(LineAt(w, lineStart).rfind("99 ", 0), 0u);
  KeyDown(PLAT_KEY_HOME, PLAT_MOD_CTRL);
  EXPECT_EQ(LineAt(w, 0).rfind("0 ", 0), 0u);
  EXPECT_EQ(Sel(w, &e), 0);
  KeyDown(PLAT_KEY_END, PLAT_MOD_CTRL);
  s = Sel(w, &e);
  EXPECT_EQ(s, WjNBytes(w));
  EXPECT_NE(LARow(w, s, VVCountRows(WjVindo(w))), -2);
}

/* Letters and digits typed into an endless list move it to the typed text;
** Backspace takes the last one back, and with none left the list goes to
** its top. */
TEST_F(EndlessMotion, TypedDigitsMoveTheListThere)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_ZINUM, "4E00", nullptr);
  ASSERT_NE(w, nullptr);
  VVSetCurrent(WjVindo(w));
  ASSERT_EQ(LineAt(w, 0).rfind("4E00:", 0), 0u);
  Char('5'); /* one character is read as itself: U+0035 */
  EXPECT_EQ(LineAt(w, 0).rfind("0035:", 0), 0u);
  Char('1'); /* "51" is a code point in hexadecimal */
  EXPECT_EQ(LineAt(w, 0).rfind("0051:", 0), 0u);
  EXPECT_EQ(UUToplessChunkCount(w), 1);
  KeyDown(PLAT_KEY_BACKSPACE);
  EXPECT_EQ(LineAt(w, 0).rfind("0035:", 0), 0u);
}

/* The scrollbar's thumb of an endless list dragged to the middle and on to
** the bottom: the list is rebuilt around each place, and only the rows on
** the way are laid out, never every row of the list in between. */
TEST_F(EndlessMotion, DraggingTheThumbRebuildsTheListWhereItIsDropped)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_ZINUM, "10E000", nullptr);
  ASSERT_NE(w, nullptr);
  Vindo *v = WjVindo(w);
  VVSetCurrent(v);
  ScrollbarPos sp;
  GatherScrollbarInfo(v, &sp);
  ASSERT_TRUE(sp.hasThumb);
  ASSERT_FALSE(sp.allThumb);
  MVXY x = sp.left + sp.width / 2, grab = sp.thumbPosition + 2;
  MVXY lo = sp.top + sp.arrowHeight, hi = sp.bottom - sp.arrowHeight - sp.thumbHeight;
  u64 before = LARowsLaidOut();
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, grab);
  ASSERT_TRUE(MirvakIsWaitingForMouseUp());
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, (lo + hi) / 2 + 2);
  /* about halfway through the code points */
  std::string mid = LineAt(w, LAGet(w, 0));
  unsigned long cp = strtoul(mid.c_str(), nullptr, 16);
  EXPECT_GT(cp, 0x60000ul) << mid;
  EXPECT_LT(cp, 0xB0000ul) << mid;
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, hi + 2 + 40);
  Send(PM_LBUTTONUP, 0, 0, x, hi + 2 + 40);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
  /* the list's end shows, and the document holds its last chunk only */
  MVRow rows = VVCountRows(v), endRow = LARow(w, WjNBytes(w), rows);
  EXPECT_EQ(endRow, rows - 2) << rows; /* the window full of the list's last rows */
  EXPECT_NE(Text(w).find("10FFFF:"), std::string::npos);
  EXPECT_EQ(UUToplessChunkCount(w), 1);
  EXPECT_LT(LARowsLaidOut() - before, 400u); /* a few windows of rows, where the list has 2,048 */
}
} // namespace

namespace {
class Pane : public Editing {};

/* Dragging the look-up pane's top border up gives it a row per row dragged,
** down takes one away; it never takes the text below three rows. */
TEST_F(Pane, DraggingTheBorderResizesThePaneByRows)
{
  Doc("text");
  ShowChangeInstantLookup(MV_SET_TRUE);
  QiangSetInstantLookupRowCount(q, 2);
  ShowInitializeDimensions(D);
  MVXY x = D->textLeftX + 20, y = QiangInstantLookupRect(q)->y + 3, h = D->rowhi;
  MVRow top = MaxTitlebarRow(D);
  Send(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, x, y);
  ASSERT_TRUE(MirvakIsWaitingForMouseUp());
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, y + h / 2); /* within a row, below the border: nothing */
  EXPECT_EQ(QiangInstantLookupRowCount(q), 2);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, y - 10); /* above the border */
  EXPECT_EQ(QiangInstantLookupRowCount(q), 3);
  EXPECT_EQ(MaxTitlebarRow(D), top - 1);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, y - 12); /* the border moved up with it */
  EXPECT_EQ(QiangInstantLookupRowCount(q), 3);
  for (int i = 2; i < 12; i++) Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, y - i * h - 4);
  EXPECT_GE(RowY(D, MaxTitlebarRow(D) + 1), 3 * h); /* three text rows stay */
  MVRow most = QiangInstantLookupRowCount(q);
  Send(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, x, y + 2 * h);
  EXPECT_EQ(QiangInstantLookupRowCount(q), most - 1);
  Send(PM_LBUTTONUP, 0, 0, x, y + 2 * h);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
  ShowChangeInstantLookup(MV_SET_FALSE);
}
} // namespace

namespace {
class PasteNew : public EditKeys {};

/* Ctrl+V where editing is off pastes into a new window when its option is
** on; with it off, the window's editing mode is asked about instead. */
TEST_F(PasteNew, PasteWithEditingOffOpensANewWindow)
{
  Wenjian *w = Doc("read only");
  WjEditingIsEnabled(w, MV_SET_FALSE);
  ClipboardMayNeedRefreshing(MV_SET_FALSE);
  TwxtAppend(ClipGetText(), "pasted", 6);
  CfgOptionAutoPasteNewWindow(MV_SET_FALSE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  KeyDown('v', PLAT_MOD_CTRL);
  char box[200] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "Enable editing in this window?");
  EXPECT_EQ(VVCurrent(), WjVindo(w));
  CfgOptionAutoPasteNewWindow(MV_SET_TRUE);
  KeyDown('v', PLAT_MOD_CTRL);
  Vindo *v = VVCurrent();
  ASSERT_NE(v, WjVindo(w));
  EXPECT_EQ(Text(VVWenjian(v)), "pasted");
  EXPECT_TRUE(WjEditingIsEnabled(VVWenjian(v), MV_ASK));
  EXPECT_EQ(Text(w), "read only");
  CfgOptionAutoPasteNewWindow(MV_SET_FALSE);
}
} // namespace
