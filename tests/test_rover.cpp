/* One-line edit dialogs and their single-line editor on the headless back
** end: sizes, answers, the callback's one call, the editor's limits and
** mouse selection. */
#include "draw/ch_color.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_pull.h"
#include "base/ch_cmd.h"
#include "plat_test.h"
#include "text/ch_clip.h"
#include "text/ch_sedit.h"
#include "text/ch_text.h"
#include "windows_testutil.h"

#include <string>
#include <tuple>

namespace {

struct Outcome {
  int calls = 0;
  MVStatus status = nullptr;
  std::string text;
};

void
Remember(MVStatus status, const char *text, void *data)
{
  Outcome *o = (Outcome *)data;
  o->calls++;
  o->status = status;
  o->text = text;
}

/* The editors made here are in no dialog: nothing to repaint. */
void NoRepaint(MVBool) {}

void
Key(u32 key)
{
  PlatMsg m = {};
  m.win = MirvakDialogWindow();
  m.kind = PM_KEYDOWN;
  m.key = key;
  plat_headless_input(&m);
  plat_headless_pump();
}

/* A click at (x, y) of the dialog's client area. */
void
Click(MVXY x, MVXY y)
{
  for (u32 kind : {PM_LBUTTONDOWN, PM_LBUTTONUP}) {
    PlatMsg m = {};
    m.win = MirvakDialogWindow();
    m.kind = kind;
    m.x = x;
    m.y = y;
    plat_headless_input(&m);
    plat_headless_pump();
  }
}

class Rover : public WindowsTest {
protected:
  Outcome out;
  RoverDialog r;
  void SetUp() override
  {
    WindowsTest::SetUp();
    RoverInitialize(&r);
    r.callback = Remember;
    r.callbackData = &out;
    r.prompt = "Look up:";
  }
  void TearDown() override
  {
    DialogRestore();
    WindowsTest::TearDown();
  }
  /* Opens the find dialog on "find", its Replace with box on rep (1,024
  ** bytes). */
  void OpenFind(char *rep)
  {
    r.findReplace = 1;
    r.replaceBuf = rep;
    r.defaultValue = "find";
    RoverEdit(&r);
  }
};

} // namespace

TEST_F(Rover, WidthFollowsTheScreen)
{
  struct {
    i32 screen;
    MVXYi width;
  } cases[] = {{1024, 800}, {640, 600}, {500, 424}, {400, 400}};
  for (auto &c : cases) {
    plat_headless_set_screen(c.screen, 768);
    RoverEdit(&r);
    MVXYi w = 0, h = 0;
    DialogGetGeometry(nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, c.width) << c.screen;
    EXPECT_EQ(h, 125);
    EXPECT_EQ(DialogStatus(), DIALOG_STATUS_EDIT);
    Key(PLAT_KEY_ESCAPE);
  }
  EXPECT_EQ(out.calls, 4);
}

TEST_F(Rover, EnterGivesTheTextAndEscLeavesItAsItWas)
{
  r.defaultValue = "ni";
  RoverEdit(&r);
  plat_headless_type(MirvakDialogWindow(), "hao");
  plat_headless_pump();
  Key(PLAT_KEY_ESCAPE);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.status, MV_NOT_OK);
  EXPECT_EQ(out.text, "ni");
  EXPECT_FALSE(DialogExists());

  RoverEdit(&r);
  Key(PLAT_KEY_END); /* the default starts wholly selected */
  plat_headless_type(MirvakDialogWindow(), "hao");
  plat_headless_pump();
  Key(PLAT_KEY_RETURN);
  EXPECT_EQ(out.calls, 2);
  EXPECT_EQ(out.status, MV_OK);
  EXPECT_EQ(out.text, "nihao");
}

TEST_F(Rover, TheCallbackRunsOnceWhenTheDialogCannotOpenOrIsReplaced)
{
  r.findReplace = 1; /* without the replacement's buffer */
  RoverEdit(&r);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.status, MV_NOT_OK);
  EXPECT_FALSE(DialogExists());

  r.findReplace = 0;
  r.defaultValue = "a long default";
  std::string tooLong(2000, 'x');
  r.defaultValue = tooLong.c_str(); /* cut to the buffer, on a whole character */
  RoverEdit(&r);
  EXPECT_TRUE(DialogHasEditControl());
  DialogMsg("Another dialog"); /* replaces the pending edit dialog */
  EXPECT_EQ(out.calls, 2);
  EXPECT_EQ(out.status, MV_NOT_OK);
  DialogRestore();
  EXPECT_EQ(out.calls, 2);
}

TEST_F(Rover, FindAndReplaceCopiesBothTexts)
{
  char rep[1024] = "old";
  OpenFind(rep);
  MVXYi h = 0;
  DialogGetGeometry(nullptr, nullptr, nullptr, &h);
  EXPECT_EQ(h, 200);
  Key(PLAT_KEY_TAB); /* to Replace with */
  Key(PLAT_KEY_END);
  plat_headless_type(MirvakDialogWindow(), "er");
  plat_headless_pump();
  Key(PLAT_KEY_RETURN);
  EXPECT_EQ(out.status, MV_OK);
  EXPECT_EQ(out.text, "find");
  EXPECT_STREQ(rep, "older");
}

/* The find dialog's box that is not active takes a click as the switch to
** it, and a click on its triangle as the switch and then its recent
** searches; the active box's triangle opens them at once. */
TEST_F(Rover, ClicksOnTheFindDialogsBoxesAndTriangles)
{
  char rep[1024] = "";
  OpenFind(rep);
  MVXYi w = 0;
  DialogGetGeometry(nullptr, nullptr, &w, nullptr);
  const MVXY findY = 40, replaceY = 100, triangle = w - 26;
  struct {
    MVXY x, y;
    bool findActive; /* afterwards */
    int menus;       /* recent-searches menus it opened */
  } steps[] = {
      {60, replaceY, false, 0},       /* the inactive Replace with box */
      {60, replaceY, false, 0},       /* now active: the insertion point moves */
      {triangle, findY, true, 1},     /* the inactive Find box's triangle */
      {triangle, findY, true, 1},     /* the active one's */
      {triangle, replaceY, false, 1}, /* and back */
  };
  for (auto &s : steps) {
    SCOPED_TRACE(testing::Message() << "click at " << s.x << ", " << s.y);
    int before = plat_headless_popups();
    Click(s.x, s.y);
    EXPECT_EQ(DialogInEditBox(60, findY), s.findActive);
    EXPECT_EQ(DialogInEditBox(60, replaceY), !s.findActive);
    EXPECT_EQ(plat_headless_popups() - before, s.menus);
  }
  Key(PLAT_KEY_ESCAPE);
}

TEST_F(Rover, TheEditorStopsTypingAt1022Bytes)
{
  Disco *d = NewDisco(BodyColor(), 30);
  SEInfo *se = SENew(d, "", 1024, 1000000, NoRepaint);
  ASSERT_NE(se, nullptr);
  for (int i = 0; i < 1100; i++) SEDoKey(se, 'a', 0);
  char buf[1100];
  SETextToBuffer(se, buf, sizeof buf);
  EXPECT_EQ(strlen(buf), 1022u);
  /* a text as long as the capacity makes no editor */
  std::string full(1024, 'b');
  EXPECT_EQ(SENew(d, full.c_str(), 1024, 100, NoRepaint), nullptr);
  SEFree(se);
  FreeDisco(d);
}

TEST_F(Rover, DraggingFrom5To8Then6Selects6To8)
{
  Disco *d = NewDisco(BodyColor(), 30);
  SEInfo *se = SENew(d, "abcdefghij", 1024, 400, NoRepaint);
  ASSERT_NE(se, nullptr);
  SEParse(se);
  ASSERT_GE(se->nAtoms, 10);
  auto xAt = [se](WjPos ofs) {
    for (int i = 0; i <= se->nAtoms; i++)
      if (se->offset[i] == ofs) return se->x[i];
    return (MVXY)-1;
  };
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  SESelect(&e, se, xAt(5), 0, 1);
  SEDrag(se, xAt(8));
  WjPos s0, s1;
  TwxtGetHighlightRange(se->text, &s0, &s1);
  EXPECT_EQ(s0, 5u);
  EXPECT_EQ(s1, 8u);
  SEDrag(se, xAt(6));
  TwxtGetHighlightRange(se->text, &s0, &s1);
  EXPECT_EQ(s0, 6u);
  EXPECT_EQ(s1, 8u);
  SEDragEnd();
  /* a hit far right of the last atom is the end, never past the atoms */
  EXPECT_EQ(SEBoundaryAt(se, 30000), 10u);
  /* Backspace at 0 does nothing; Ctrl+Z undoes a run of typing at once */
  SESelect(&e, se, xAt(0), 0, 1);
  SEDragEnd();
  SEDoKey(se, 8, 0);
  SEDoKey(se, 'x', 0);
  SEDoKey(se, 'y', 0);
  char buf[64];
  SETextToBuffer(se, buf, sizeof buf);
  EXPECT_STREQ(buf, "xyabcdefghij");
  SEDoKey(se, MV_KEY(30), 0);
  SETextToBuffer(se, buf, sizeof buf);
  EXPECT_STREQ(buf, "abcdefghij");
  SEFree(se);
  FreeDisco(d);
}

TEST_F(Rover, AWideTextStaysWithinItsAtoms)
{
  /* far more atoms than the box shows: hit tests and motion stay within
  ** what the last parse measured */
  Disco *d = NewDisco(BodyColor(), 30);
  std::string wide(900, 'w');
  SEInfo *se = SENew(d, wide.c_str(), 1024, 60, NoRepaint);
  ASSERT_NE(se, nullptr);
  SEParse(se);
  EXPECT_LT(se->nAtoms, SOUTH_ARRAY_SIZE);
  SEDoKey(se, MV_KEY(709), 0); /* End */
  for (int i = 0; i < 5; i++) SEDoKey(se, MV_KEY(702), 0);
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  SESelect(&e, se, 32000, 0, 1);
  SEDragEnd();
  char buf[1024];
  size_t ofs = 0;
  EXPECT_EQ(SEGetSelectionForInstantLookup(se, buf, sizeof buf, &ofs), MV_OK);
  SEFree(se);
  FreeDisco(d);
}

/* A double click in the editor selects as it does in documents: a Latin
** word with its inner apostrophe or underscore, one Chinese character or
** punctuation mark alone; and it starts no drag. */
TEST_F(Rover, DoubleClicksSelectWordsAsInDocuments)
{
  Disco *d = NewDisco(BodyColor(), 30);
  /* 你好，世界 don't a_b */
  const char *text = "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C don't a_b";
  SEInfo *se = SENew(d, text, 1024, 1000, NoRepaint);
  ASSERT_NE(se, nullptr);
  struct {
    WjPos atom; /* the atom double-clicked in its middle */
    WjPos s, e;
  } cases[] = {
      {3, 3, 6},    /* 好 alone */
      {6, 6, 9},    /* the full-width comma alone */
      {17, 16, 21}, /* the n of don't: the whole of don't */
      {20, 16, 21}, /* the t after the apostrophe */
      {24, 22, 25}, /* the b of a_b */
  };
  for (auto &c : cases) {
    SEParse(se);
    int i = 0;
    while (i < se->nAtoms && se->offset[i] != c.atom) i++;
    ASSERT_LT(i, se->nAtoms) << c.atom;
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    SESelect(&e, se, (se->x[i] + se->x[i + 1]) / 2, 0, 2);
    WjPos s0, s1;
    TwxtGetHighlightRange(se->text, &s0, &s1);
    EXPECT_EQ(s0, c.s) << c.atom;
    EXPECT_EQ(s1, c.e) << c.atom;
    EXPECT_FALSE(SEDragging(se)) << c.atom;
  }
  SEFree(se);
  FreeDisco(d);
}

/* A paste is refused with a beep when the text it would make is too long
** or too wide for the box, whatever the pasted piece alone measures. */
TEST_F(Rover, PasteStopsWhereTypingStops)
{
  Disco *d = NewDisco(BodyColor(), 30);
  SEInfo *se = SENew(d, "", 1024, 200, NoRepaint);
  ASSERT_NE(se, nullptr);
  for (int i = 0; i < 200; i++) SEDoKey(se, 'a', 0); /* typing stops at the box's width */
  char typed[1100];
  SETextToBuffer(se, typed, sizeof typed);
  ASSERT_GT(strlen(typed), 4u);
  ASSERT_LT(strlen(typed), 200u);
  struct {
    std::string clip;
  } cases[] = {{"bb"}, {std::string(5000, 'c')}};
  for (auto &c : cases) {
    Twxt *clip = ClipGetText();
    TwxtWipe(clip);
    TwxtAppend(clip, c.clip.data(), (WjPos)c.clip.size());
    int beeps = plat_headless_beeps();
    SEDoKey(se, MV_KEY(33), 0);
    char buf[1100];
    SETextToBuffer(se, buf, sizeof buf);
    EXPECT_STREQ(buf, typed) << c.clip.size();
    EXPECT_EQ(plat_headless_beeps(), beeps + 1) << c.clip.size();
  }
  /* with the whole text selected the paste replaces it */
  SEDoKey(se, MV_KEY(60), 0);
  Twxt *clip = ClipGetText();
  TwxtWipe(clip);
  TwxtAppend(clip, "bb", 2);
  SEDoKey(se, MV_KEY(33), 0);
  char buf[64];
  SETextToBuffer(se, buf, sizeof buf);
  EXPECT_STREQ(buf, "bb");
  SEFree(se);
  FreeDisco(d);
}

/* The look-up dialog's checkbox switches the look-up option and shows its
** new state; a press in it released elsewhere changes nothing. */
TEST_F(Rover, TheLookUpCheckboxSwitchesItsOption)
{
  LookupLatinIsPinyin(MV_SET_FALSE);
  r.lookup = 1;
  RoverEdit(&r);
  ASSERT_EQ(DialogType(), DIALOG_TYPE_LOOKUP);
  MVBool shown = 1;
  ASSERT_NE(DialogGetCheckboxStringAndValue(&shown), nullptr);
  EXPECT_FALSE(shown);
  const int y = 155 - 42 - 31; /* the row above the buttons */
  auto press = [](int x0, int y0, int x1, int y1) {
    for (auto [kind, x, y] : {std::tuple{PM_LBUTTONDOWN, x0, y0}, std::tuple{PM_MOUSEMOVE, x1, y1},
                              std::tuple{PM_LBUTTONUP, x1, y1}}) {
      PlatMsg m = {};
      m.win = MirvakDialogWindow();
      m.kind = kind;
      m.x = x;
      m.y = y;
      m.mods = kind == PM_MOUSEMOVE ? PLAT_MOD_LBUTTON : 0;
      plat_headless_input(&m);
      plat_headless_pump();
    }
  };
  press(30, y + 7, 31, y + 8);
  EXPECT_TRUE(LookupLatinIsPinyin(MV_ASK));
  DialogGetCheckboxStringAndValue(&shown);
  EXPECT_TRUE(shown);
  press(30, y + 7, 30, y + 40); /* released below the box */
  EXPECT_TRUE(LookupLatinIsPinyin(MV_ASK));
  press(30, y + 7, 30, y + 7);
  EXPECT_FALSE(LookupLatinIsPinyin(MV_ASK));
  EXPECT_TRUE(DialogHasEditControl());
}

/* The dialog's menu bar: the Edit menu offers Undo exactly when the box has
** something to undo (its own undo, as Ctrl+Z), and its commands reach the
** box; the Options menu shows the options' checks as it opens. */
TEST_F(Rover, TheDialogMenuBarActsOnTheEditBox)
{
  r.defaultValue = "ni";
  RoverEdit(&r);
  PlatWindow *win = MirvakDialogWindow();
  ASSERT_TRUE(plat_menubar_exists(win));
  auto enabled = [win](u32 command) {
    u32 flags = PLAT_MENU_GRAYED;
    plat_menu_item(win, command, &flags, nullptr, 0);
    return (flags & PLAT_MENU_GRAYED) == 0;
  };
  ASSERT_GT(plat_headless_menu_open(win, PULL_MENU_DIALOG_EDIT), 0);
  EXPECT_FALSE(enabled(MV_CMD_UNDO)) << "nothing typed yet";
  EXPECT_TRUE(enabled(MV_CMD_CUT)) << "the default starts selected";
  Key(PLAT_KEY_END);
  plat_headless_type(win, "hao");
  plat_headless_pump();
  ASSERT_GT(plat_headless_menu_open(win, PULL_MENU_DIALOG_EDIT), 0);
  EXPECT_TRUE(enabled(MV_CMD_UNDO)) << "the typing can be undone";
  EXPECT_FALSE(enabled(MV_CMD_CUT)) << "nothing selected";
  ASSERT_TRUE(plat_headless_menu_choose(win, MV_CMD_UNDO));
  plat_headless_pump();
  char buf[64] = "";
  SETextToBuffer(DialogActiveEditor(), buf, sizeof buf);
  EXPECT_STREQ(buf, "ni");

  CfgOptionDigitTone(MV_SET_TRUE);
  ASSERT_EQ(plat_headless_menu_open(win, PULL_MENU_DIALOG_OPTIONS), 3);
  u32 flags = 0;
  ASSERT_TRUE(plat_menu_item(win, MV_CMD_OPT_DIGIT_TONE, &flags, nullptr, 0));
  EXPECT_TRUE(flags & PLAT_MENU_CHECKED);
  ASSERT_TRUE(plat_headless_menu_choose(win, MV_CMD_OPT_DIGIT_TONE));
  plat_headless_pump();
  EXPECT_FALSE(CfgOptionDigitTone(MV_ASK));
  CfgOptionDigitTone(MV_SET_TRUE);
}
