/* The own dialogs on the headless back end: sizes and placement, answers by
** key and by click, nested dialogs, and input held back from the owner. */
#include "shell/ch_dilog.h"
#include "base/ch_sys.h"
#include "shell/ch_event.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_tool.h"
#include "draw/ch_color.h"
#include "draw/ch_font.h"
#include "draw/ch_south.h"
#include "draw/ch_zi.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_oswin.h"
#include "text/ch_save.h"
#include "windows_testutil.h"

#include <algorithm>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

/* A window of the test's own: each posted PM_USER runs the next action, so a
** test acts from inside a dialog's modal loop. */
std::vector<std::function<void()>> actions;
PlatWindow *helper;

intptr_t
HelperProc(PlatWindow *, PlatMsg *msg)
{
  if (msg->kind == PM_USER && !actions.empty()) {
    auto act = actions.front();
    actions.erase(actions.begin());
    act();
  }
  return 0;
}

void
Later(std::function<void()> act)
{
  actions.push_back(act);
  plat_post_message(helper, PM_USER, 0, 0, nullptr);
}

void
Input(PlatWindow *win, u32 kind, u32 key = 0, u32 mods = 0, int x = 0, int y = 0)
{
  PlatMsg m = {};
  m.win = win;
  m.kind = kind;
  m.key = key;
  m.mods = mods;
  m.x = x;
  m.y = y;
  plat_headless_input(&m);
}

void
Key(u32 key, u32 mods = 0)
{
  Input(MirvakDialogWindow(), PM_KEYDOWN, key, mods);
  if (key < 0x110000 && !(mods & PLAT_MOD_CTRL)) Input(MirvakDialogWindow(), PM_CHAR, key, mods);
}

class Dilog : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    PlatWindowSpec spec = {};
    spec.title = "helper";
    spec.w = spec.h = 10;
    spec.proc = HelperProc;
    helper = plat_window_create(&spec);
    actions.clear();
  }
  void TearDown() override
  {
    DialogRestore();
    plat_window_destroy(helper);
    WindowsTest::TearDown();
  }
};

} // namespace

TEST_F(Dilog, QuestionWidthsFollowTheirLines)
{
  struct {
    int chars;
    MVXYi width;
  } cases[] = {{41, 360}, {62, 528}, {63, 536}}; /* 328 px, 496 px, 504 px at 8 px a character */
  for (auto &c : cases) {
    MVXYi w = 0;
    Later([&w] {
      DialogGetGeometry(nullptr, nullptr, &w, nullptr);
      Key(PLAT_KEY_ESCAPE);
    });
    std::string q(c.chars, 'q');
    EXPECT_EQ(DialogOKCancel(q.c_str()), MV_NOT_OK);
    EXPECT_EQ(w, c.width) << c.chars;
  }
}

/* A question whose text holds "\n" shows every line, one row each, and is
** as wide as its widest line (only the first line was drawn, and the dialog
** kept the height of one). */
TEST_F(Dilog, EveryLineOfAQuestionIsShown)
{
  struct {
    const char *q, *q2; /* q2 null: DialogOKCancel */
    std::vector<std::string> lines;
  } cases[] = {
      {"Mirvak 4.3.2 is the latest update for version 4. An upgrade\nto Mirvak 5 or later exists. Visit the "
       "upgrade web page?",
       nullptr,
       {"Mirvak 4.3.2 is the latest update for version 4. An upgrade",
        "to Mirvak 5 or later exists. Visit the upgrade web page?"}},
      {"Remove histories and scores for all cards? (It cannot\nbe undone; if unsure, cancel and save a copy first.)",
       nullptr,
       {"Remove histories and scores for all cards? (It cannot", "be undone; if unsure, cancel and save a copy first.)"}},
      {"One\ntwo, the widest line of the three", "three", {"One", "two, the widest line of the three", "three"}},
      {"Quit?\n", nullptr, {"Quit?"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.q);
    MVXYi w = 0, h = 0, widest = 0;
    std::vector<int> inkRows; /* rows of the text area with any ink, per line band */
    Later([&] {
      DialogGetGeometry(nullptr, nullptr, &w, &h);
      for (auto &l : c.lines) widest = std::max(widest, PixelsWide(DialogDisco(), l.c_str()));
      plat_window_update(MirvakDialogWindow());
      PlatSurface *s = plat_window_surface(MirvakDialogWindow());
      u32 paper = ButtonTextColor()[1] & 0xFFFFFF;
      for (size_t i = 0; i < c.lines.size() + 1; i++) {
        int ink = 0;
        for (int y = 8 + 30 * (int)i; y < 8 + 30 * (int)(i + 1) && y < h - 52; y++)
          for (int x = 16; x < w - 16; x++)
            if ((s->pixels[(size_t)y * s->stride + x] & 0xFFFFFF) != paper) ink++;
        inkRows.push_back(ink);
      }
      Key(PLAT_KEY_ESCAPE);
    });
    EXPECT_EQ(c.q2 ? DialogOKCancelVLongPrompt(nullptr, c.q, c.q2) : DialogOKCancel(c.q), MV_NOT_OK);
    EXPECT_EQ(h, 105 + 30 * (MVXYi)(c.lines.size() - 1));
    EXPECT_EQ(w, std::max<MVXYi>(360, widest + 32));
    ASSERT_EQ(inkRows.size(), c.lines.size() + 1);
    for (size_t i = 0; i < c.lines.size(); i++) EXPECT_GT(inkRows[i], 0) << "line " << i + 1 << " not drawn";
    EXPECT_EQ(inkRows.back(), 0) << "something drawn below the last line";
  }
  /* a message without buttons grows the same way */
  DialogMsg("Saving one...\nand another");
  MVXYi h = 0;
  DialogGetGeometry(nullptr, nullptr, nullptr, &h);
  EXPECT_EQ(h, 88 + 30);
  DialogRestore();
}

/* With the pinyin face of documents, a dialog's letters take their own
** advances as in a document of its row height: "m" and "w" are wider than
** "n" and "v" (a fixed 8-pixel cell drew "Look up word" as "Look up vord"),
** and the dialog grows with the text it measures. */
TEST_F(Dilog, TextTakesTheAdvancesOfTheDocumentsFace)
{
  const char *gentium = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  if (access(gentium, R_OK) != 0) GTEST_SKIP() << "Gentium Plus is not installed";
  ASSERT_EQ(OpenMirvakFT(&pyFTInfo, gentium, 0, 1), 0);
  ASSERT_EQ(MirvakPinyinFontInUse(), 'f');
  MirvakRGB pair[2] = {0, 0xFFFFFF};
  Disco *doc = NewDisco(pair, 30);
  MVXYi dialogW = 0, widthM = 0, widthN = 0, widthW = 0, widthV = 0, widthLine = 0;
  const char *line = "Look up word (for Chinese, type pinyin then convert): wommmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmen";
  Later([&] {
    Disco *d = DialogDisco();
    widthM = PwidChar(d, 'm'), widthN = PwidChar(d, 'n'), widthW = PwidChar(d, 'w'), widthV = PwidChar(d, 'v');
    widthLine = PixelsWide(d, line);
    DialogGetGeometry(nullptr, nullptr, &dialogW, nullptr);
    Key(PLAT_KEY_ESCAPE);
  });
  EXPECT_EQ(DialogOKCancel(line), MV_NOT_OK);
  EXPECT_EQ(widthM, PwidChar(doc, 'm'));
  EXPECT_EQ(widthW, PwidChar(doc, 'w'));
  EXPECT_GT(widthM, widthN);
  EXPECT_GT(widthW, widthV);
  EXPECT_EQ(widthLine, PixelsWide(doc, line));
  EXPECT_EQ(dialogW, widthLine + 32);
  FreeDisco(doc);
  FontResetForTests();
}

TEST_F(Dilog, AnswersByKey)
{
  struct {
    const char *what;
    u32 key, mods;
    MVKey answer;
  } cases[] = {
      {"ack Esc", 27, 0, 27}, {"ack Enter", 13, 0, 13}, {"ync Y", 'Y', PLAT_MOD_SHIFT, 'y'}, {"ync n", 'n', 0, 'n'},
      {"save Ctrl+D", 'd', PLAT_MOD_CTRL, '!'},       {"save !", '!', 0, '!'},        {"save Esc", 27, 0, 27},
  };
  for (auto &c : cases) {
    std::string what = c.what;
    Later([&c] {
      Key('x'); /* a key no button carries is ignored */
      Key(c.key == 27 ? PLAT_KEY_ESCAPE : c.key == 13 ? PLAT_KEY_RETURN : c.key, c.mods);
    });
    MVKey got = 0;
    if (what.rfind("ack", 0) == 0) {
      DialogAck("Done.");
      got = DialogAnswerKey();
    } else if (what.rfind("ync", 0) == 0) {
      got = DialogYesNoCancel("Go on?");
    } else {
      got = DialogSaveV(nullptr, "Save changes?");
    }
    EXPECT_EQ(got, c.answer) << c.what;
    EXPECT_FALSE(DialogExists());
    EXPECT_EQ(MirvakDialogWindow(), nullptr);
  }
}

TEST_F(Dilog, AClickOnAButtonAnswers)
{
  /* okCancel centred in 360 px: the row starts at (360 - 248) / 2 = 56,
  ** 52 above the bottom of 105 */
  Later([] {
    PlatWindow *d = MirvakDialogWindow();
    Input(d, PM_LBUTTONDOWN, 0, 0, 56 + 168 + 10, 53 + 5); /* down on Cancel */
    Input(d, PM_LBUTTONUP, 0, 0, 56 + 10, 53 + 5);         /* released over OK: nothing */
    Input(d, PM_LBUTTONDOWN, 0, 0, 56 + 90, 53 + 5);       /* between the buttons: nothing */
    Input(d, PM_LBUTTONUP, 0, 0, 56 + 90, 53 + 5);
    Input(d, PM_LBUTTONDOWN, 0, 0, 56 + 10, 53 + 5);
    Input(d, PM_LBUTTONUP, 0, 0, 56 + 12, 53 + 6);
  });
  EXPECT_EQ(DialogOKCancel("Really?"), MV_OK);
}

/* A button held down comes up when the pointer is dragged off it and goes
** down again when it comes back; released off it, it answers nothing. */
TEST_F(Dilog, AHeldButtonFollowsThePointer)
{
  using Face = std::vector<u32>;
  Face up, down, off, back;
  /* the Cancel button of okCancel, as the click test places it */
  auto Look = [](Face *out) {
    PlatWindow *d = MirvakDialogWindow();
    plat_window_update(d);
    PlatSurface *s = plat_window_surface(d);
    out->clear();
    for (int y = 53; y < 53 + 26; y++)
      for (int x = 56 + 168; x < 56 + 168 + 70; x++) out->push_back(s->pixels[(size_t)y * s->stride + x]);
  };
  Later([&] {
    PlatWindow *d = MirvakDialogWindow();
    Look(&up);
    Input(d, PM_LBUTTONDOWN, 0, 0, 56 + 178, 58);
    Later([&, d] {
      Look(&down);
      Input(d, PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, 56 + 178, 58 + 200); /* dragged 200 px down */
      Later([&, d] {
        Look(&off);
        Input(d, PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, 56 + 180, 60);
        Later([&, d] {
          Look(&back);
          Input(d, PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, 56 + 178, 58 + 200);
          Input(d, PM_LBUTTONUP, 0, 0, 56 + 178, 58 + 200); /* released off it: nothing */
          Later([] { Key(PLAT_KEY_RETURN); });
        });
      });
    });
  });
  EXPECT_EQ(DialogOKCancel("Really?"), MV_OK);
  EXPECT_NE(down, up) << "pressed";
  EXPECT_EQ(off, up) << "dragged off, the button comes up";
  EXPECT_EQ(back, down) << "back over it, the button goes down again";
}

TEST_F(Dilog, ADialogOpenedInsideAQuestionEndsItWithEsc)
{
  MVStatus inner = nullptr;
  Later([&inner] {
    Later([] { Key(PLAT_KEY_RETURN); });
    inner = DialogOKCancel("Inner?");
  });
  EXPECT_EQ(DialogOKCancel("Outer?"), MV_NOT_OK);
  EXPECT_EQ(inner, MV_OK);
  EXPECT_FALSE(DialogExists());
}

TEST_F(Dilog, QuestionsNobodyCanAnswerTakeTheScriptedAnswer)
{
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(DialogOKCancel("Quit?"), MV_NOT_OK);
  char text[200] = "";
  plat_headless_last_box(text, sizeof text);
  EXPECT_STREQ(text, "Quit?");
  MVBool stop = 0;
  plat_headless_script_answer(PLAT_ID_YES);
  DialogAckAndStopReporting("Disk full", nullptr, &stop);
  EXPECT_TRUE(stop);
}

TEST_F(Dilog, InputQueuedForTheOwnerWhileAQuestionIsUpIsDropped)
{
  PlatWindow *main = GetMirvakWindow();
  int clicksSeen = 0;
  Later([&] {
    /* a second click that reached the main window's queue behind the box */
    PlatMsg m = {};
    m.win = main;
    m.kind = PM_LBUTTONDOWN;
    plat_post_message(main, PM_LBUTTONDOWN, 0, 0, nullptr);
    clicksSeen = 1;
    Later([] { Key(PLAT_KEY_RETURN); });
  });
  plat_window_enable(main, 1);
  EXPECT_EQ(DialogOKCancel("Delete?"), MV_OK);
  EXPECT_EQ(clicksSeen, 1);
  EXPECT_TRUE(plat_window_is_enabled(main)); /* given back afterwards */
  /* and while the question was up, the owner was disabled */
  bool disabledDuring = false;
  Later([&] {
    disabledDuring = !plat_window_is_enabled(main);
    Key(PLAT_KEY_ESCAPE);
  });
  DialogOKCancel("Again?");
  EXPECT_TRUE(disabledDuring);
}

/* While a question is up nothing in the main window can be grabbed or
** pressed: the pointer shows the arrow there, the one it showed before
** (the hand over a document) included, and the hand comes back with the
** first move after the answer. */
TEST_F(Dilog, TheArrowShowsOverTheOwnerWhileAQuestionIsUp)
{
  ASSERT_NE(Open(0, "abc def ghi\nabc def ghi\n"), nullptr);
  ToolbarSetCurrentTool(TOOLBAR_HAND);
  Paint();
  PlatWindow *main = GetMirvakWindow();
  MVXY x = D->frameLeftX + 40, y = D->rowhi + D->rowhi / 2; /* on the first row of text */
  Input(main, PM_MOUSEMOVE, 0, 0, x, y);
  plat_headless_pump();
  ASSERT_EQ(plat_test_shown_cursor(main), PLAT_CURSOR_HAND);
  PlatCursor atOpen = PLAT_CURSOR_COUNT, afterMove = PLAT_CURSOR_COUNT;
  Later([&] {
    atOpen = plat_test_shown_cursor(main);
    Input(main, PM_MOUSEMOVE, 0, 0, x + 20, y); /* still over the text */
    Later([&] {
      afterMove = plat_test_shown_cursor(main);
      Key(PLAT_KEY_ESCAPE);
    });
  });
  DialogOKCancel("Remove histories and scores for all cards?");
  EXPECT_EQ(atOpen, PLAT_CURSOR_ARROW);
  EXPECT_EQ(afterMove, PLAT_CURSOR_ARROW);
  Input(main, PM_MOUSEMOVE, 0, 0, x, y);
  plat_headless_pump();
  EXPECT_EQ(plat_test_shown_cursor(main), PLAT_CURSOR_HAND);
}

/* A second start's argument arrives while a report waits for its OK (as
** "File not found" does on the first ticks of a start): the running copy has
** told the second start it took it, so the argument cancels the report and
** its file opens, whether it came for the main window or, that
** window having closed meanwhile, for none. */
TEST_F(Dilog, AHandOverEndsTheOpenDialogAndOpensItsFile)
{
  for (bool forMain : {true, false}) {
    std::string path = dir + (forMain ? "/for-main.txt" : "/for-none.txt");
    MvTestWriteFile(path, "hello\n");
    PlatWindow *to = forMain ? GetMirvakWindow() : nullptr;
    Later([to, path] { plat_post_message(to, MV_MSG_HANDOVER, 0, 0, path.c_str()); });
    DialogAck("File not found: cidian.db");
    EXPECT_FALSE(DialogExists()) << path;
    EXPECT_NE(FindAndEnlargeFileWindow(path.c_str(), 0), nullptr) << path;
  }
}

/* Files arriving while an own dialog takes input wait for it to end: the
** flag the file code reads follows every dialog that takes input (question,
** one-line edit, progress) and none that only shows (a message). */
TEST_F(Dilog, FilesArrivingWaitWhileADialogTakesInput)
{
  auto busy = [] { return MirvakIsTooBusyToOpenFile() != 0; };
  ASSERT_FALSE(busy());
  bool duringQuestion = false;
  Later([&duringQuestion, busy] {
    duringQuestion = busy();
    Key(PLAT_KEY_ESCAPE);
  });
  DialogOKCancel("Open it?");
  EXPECT_TRUE(duringQuestion);
  EXPECT_FALSE(busy());

  RoverDialog line = {};
  line.prompt = "Name:";
  HookAskLine(&line); /* back at once, the edit dialog open */
  EXPECT_TRUE(DialogHasEditControl());
  EXPECT_TRUE(busy());
  DialogSimulateEscKey();
  EXPECT_FALSE(busy());

  DialogProgressOpenV(nullptr, "Working");
  EXPECT_TRUE(busy());
  DialogProgressClose();
  EXPECT_FALSE(busy());

  DialogMsg("Saving...");
  EXPECT_FALSE(busy()); /* shown, takes no input */
  DialogRestore();
  EXPECT_FALSE(busy());
}

/* A choice the text area offers through HookChoose (the clipboard's format,
** with its checkbox) takes the form's answer only when accepted, and holds
** input back as any own dialog while the form is up. */
TEST_F(Dilog, AChoiceFromBelowTakesTheFormsAnswer)
{
  MVBool disabled = 0;
  const MirvakFileFormat before = GetMirvakClipboardFormatAndDisableUnicode(&disabled);
  const MirvakFileFormat *list = FFListForClipboard();
  ASSERT_NE(list[0], 0);
  ASSERT_NE(list[1], 0);
  const MirvakFileFormat other = list[0] == before ? list[1] : list[0];
  const int otherIndex = list[0] == before ? 1 : 0;
  plat_headless_script_form(0, otherIndex, 1); /* cancelled: nothing changes */
  ChooseClipboardFormat();
  MVBool now = 0;
  EXPECT_EQ(GetMirvakClipboardFormatAndDisableUnicode(&now), before);
  EXPECT_EQ(now, disabled);
  plat_headless_script_form(1, otherIndex, !disabled);
  ChooseClipboardFormat();
  EXPECT_EQ(GetMirvakClipboardFormatAndDisableUnicode(&now), other);
  EXPECT_EQ(now != 0, disabled == 0); /* the checkbox's answer */
  EXPECT_FALSE(DialogExists());
  EXPECT_FALSE(MirvakIsTooBusyToOpenFile());
  SetMirvakClipboardFormatAndDisableUnicode(before, disabled);
}

/* A close from SIGINT after the window that watched for it closed comes for
** no window. A question's loop and a progress turn cannot address it; it must
** still be queued for the program's own loop afterwards, not lost. */
TEST_F(Dilog, AMessageForNoWindowWaitsForTheProgramsLoop)
{
  auto expectQueued = [](const char *where) {
    PlatMsg m = {};
    ASSERT_TRUE(plat_peek_message(&m, 1, PM_CLOSE, PM_CLOSE)) << where << " lost it";
    EXPECT_EQ(m.win, nullptr) << where;
    EXPECT_EQ(m.wparam, 7) << where;
    plat_msg_clear(&m);
  };
  Later([] {
    plat_post_message(nullptr, PM_CLOSE, 7, 0, nullptr);
    Later([] { Key(PLAT_KEY_RETURN); });
  });
  EXPECT_EQ(DialogOKCancel("Delete?"), MV_OK);
  expectQueued("a question");

  plat_post_message(nullptr, PM_CLOSE, 7, 0, nullptr);
  DialogGetOneEventForStopOrSuspend();
  expectQueued("a progress turn");
}

TEST_F(Dilog, InputForADisabledWindowIsDroppedAtDelivery)
{
  static int clicks;
  clicks = 0;
  PlatWindowSpec spec = {};
  spec.title = "target";
  spec.w = spec.h = 50;
  spec.proc = [](PlatWindow *, PlatMsg *m) -> intptr_t {
    if (m->kind == PM_LBUTTONDOWN) clicks++;
    return 0;
  };
  PlatWindow *t = plat_window_create(&spec);
  Input(t, PM_LBUTTONDOWN, 0, 0, 5, 5);
  Input(t, PM_LBUTTONUP, 0, 0, 5, 5);
  plat_window_enable(t, 0); /* a box opened before the click was delivered */
  plat_headless_pump();
  EXPECT_EQ(clicks, 0);
  plat_window_enable(t, 1);
  Input(t, PM_LBUTTONDOWN, 0, 0, 5, 5);
  plat_headless_pump();
  EXPECT_EQ(clicks, 1);
  plat_window_destroy(t);
}

TEST_F(Dilog, MessagesAndPlacement)
{
  DialogMsg("Saving...");
  MVXYi left, top, w, h;
  DialogGetGeometry(&left, &top, &w, &h);
  EXPECT_EQ(w, 9 * 8 + 32);
  EXPECT_EQ(h, 88);
  EXPECT_EQ(DialogType(), DIALOG_TYPE_MESSAGE);
  EXPECT_FALSE(DialogExists()); /* a kind, but no status: it takes no input */
  DialogRestore();
  /* "Saving %s..." in 120 bytes: the name is cut on a whole character */
  std::string longName(106, 'n');
  longName += "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";
  DialogSavingV(nullptr, longName.c_str());
  MVXYi cutW = 0;
  DialogGetGeometry(nullptr, nullptr, &cutW, nullptr);
  DialogRestore();
  DialogMsg(("Saving " + longName.substr(0, 109) + "...").c_str());
  MVXYi wholeW = 0;
  DialogGetGeometry(nullptr, nullptr, &wholeW, nullptr);
  DialogRestore();
  EXPECT_EQ(cutW, wholeW); /* 7 + 106 + 3 + 3 bytes: the second character would not fit whole */
  /* a line wider than the screen allows is broken into lines that fit:
  ** the dialog grows a row for each, and its text keeps a margin on the
  ** screen */
  Later([] {
    MVXYi ww, hh;
    DialogGetGeometry(nullptr, nullptr, &ww, &hh);
    EXPECT_LE(ww, WidthOfEntireScreen());
    EXPECT_GE(hh, 135 + 2 * 30); /* two lines and at least two more */
    Key(PLAT_KEY_ESCAPE);
  });
  std::string path = "/home/someone/Documents/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/story.txt";
  DialogOKCancelVLongPrompt(nullptr, "An earlier save did not finish.",
                            (path + " is as it was before a save that did not finish. The text that save was "
                                    "writing is kept in " + path + ".tmp: open it to compare.").c_str());
  /* a question wider than the screen is clamped and put at the left edge */
  plat_headless_set_screen(300, 400);
  Later([] {
    MVXYi l, ww;
    DialogGetGeometry(&l, nullptr, &ww, nullptr);
    EXPECT_EQ(ww, 300);
    EXPECT_EQ(l, 0);
    Key(PLAT_KEY_ESCAPE);
  });
  DialogOKCancel("Wide?");
}

/* While a file chooser is up a main window takes no key, click, command or
** close that reaches it (each of these would open or close a document behind
** the chooser); once it is gone the same input acts again. */
TEST_F(Dilog, MainWindowsTakeNoInputWhileAFileChooserIsUp)
{
  PlatWindow *main = GetMirvakWindow();
  Open(0, "one");
  auto send = [main](bool close) {
    Input(main, PM_KEYDOWN, 'n', PLAT_MOD_CTRL); /* New */
    PlatMsg m = {};
    m.win = main;
    m.kind = PM_COMMAND;
    m.command = MV_CMD_NEW;
    plat_headless_input(&m);
    if (close) Input(main, PM_CLOSE);
    plat_headless_pump();
  };
  int before = VVCount(q);
  MirdowsInFileDialog(MV_SET_TRUE);
  send(true);
  MirdowsInFileDialog(MV_SET_FALSE);
  EXPECT_EQ(VVCount(q), before);
  send(false);
  EXPECT_EQ(VVCount(q), before + 2);
  Input(main, PM_CLOSE);
  plat_headless_pump();
  EXPECT_EQ(VVCount(q), 0); /* closed, without a question: nothing was changed */
}

TEST_F(Dilog, FileAndFolderChoosers)
{
  /* the folder chooser: "*.*" goes in and comes back off */
  char path[512] = "/data/texts/";
  plat_headless_script_file(1, "/data/other", 0);
  EXPECT_EQ(MirvakChooseFolder(path, sizeof path), MV_OK);
  EXPECT_STREQ(path, "/data/other/");
  char initial[512] = "";
  PlatFileMode mode = PLAT_FILE_OPEN;
  plat_headless_file_choosers(&mode, initial, sizeof initial);
  EXPECT_EQ(mode, PLAT_FILE_FOLDER);
  EXPECT_STREQ(initial, "/data/texts/*.*");
  /* cancelled: the caller's path as it was */
  strcpy(path, "/data/texts/");
  EXPECT_EQ(MirvakChooseFolder(path, sizeof path), MV_NOT_OK);
  EXPECT_STREQ(path, "/data/texts/");
  char tight[14] = "/data/texts/";
  EXPECT_EQ(MirvakChooseFolder(tight, sizeof tight), MV_NOT_OK); /* no room for "*.*" */

  /* Open answers MV_OK only with a name, and pauses the timer meanwhile */
  char fname[512] = "";
  plat_headless_script_file(1, "", 0);
  EXPECT_EQ(MSWinGetFile(fname, sizeof fname), MV_NOT_OK);
  plat_headless_script_file(1, "/data/a.u8", 2);
  EXPECT_EQ(MSWinGetFile(fname, sizeof fname), MV_OK);
  EXPECT_STREQ(fname, "/data/a.u8");
  EXPECT_FALSE(MirdowsInFileDialog(MV_ASK));

  /* a new dictionary's folder: the name may not change */
  char dict[512] = "/db/words.mirvakdb";
  plat_headless_script_file(1, "/elsewhere/words.mirvakdb", 0);
  EXPECT_EQ(ChooseEmptyDictLocation(dict, sizeof dict), MV_OK);
  EXPECT_STREQ(dict, "/elsewhere");
  strcpy(dict, "/db/words.mirvakdb");
  plat_headless_script_file(1, "/elsewhere/other", 0); /* the default extension is added first */
  EXPECT_EQ(ChooseEmptyDictLocation(dict, sizeof dict), MV_NOT_OK);

  /* Save As: an untitled document starts as the untitled name; the format
  ** stays when its file type is kept */
  char doc[512] = "";
  MirvakFileFormat ff = FF_GB;
  plat_headless_script_file(1, "/texts/poem.gb", -1);
  EXPECT_EQ(MirvakFileSaveChangesDialog(doc, sizeof doc, &ff), MV_OK);
  EXPECT_STREQ(doc, "/texts/poem.gb");
  EXPECT_EQ(ff, FF_GB);
  plat_headless_file_choosers(&mode, initial, sizeof initial);
  EXPECT_EQ(mode, PLAT_FILE_SAVE);
  EXPECT_STREQ(initial, UntitledName());
  EXPECT_EQ(MirvakFileSaveChangesDialog(doc, sizeof doc, &ff), MV_NOT_OK); /* cancelled */
  EXPECT_STREQ(doc, "/texts/poem.gb");

  /* the generic savers' Save As: their file types and default extension */
  static const PlatFileFilter stacks[] = {{"Flashcards (*.mirvakfx)", "*.mirvakfx"}};
  char stack[512] = "/cards/old.mirvakfx";
  GenericFileSaveInfo gi = {};
  gi.fullPath = stack;
  gi.mswinFilter = stacks;
  gi.mswinFilterCount = 1;
  gi.mswinDefExt = "mirvakfx";
  plat_headless_script_file(1, "/cards/new", 0);
  EXPECT_EQ(GenericFileSaveChangesDialog(&gi), MV_OK);
  EXPECT_STREQ(stack, "/cards/new.mirvakfx");
  plat_headless_file_choosers(&mode, initial, sizeof initial);
  EXPECT_EQ(mode, PLAT_FILE_SAVE);
  EXPECT_STREQ(initial, "/cards/old.mirvakfx");
  EXPECT_EQ(GenericFileSaveChangesDialog(&gi), MV_NOT_OK); /* cancelled: the name stays */
  EXPECT_STREQ(stack, "/cards/new.mirvakfx");
  EXPECT_FALSE(MirdowsInFileDialog(MV_ASK));
}

TEST_F(Dilog, TheColorSchemeDialogChangesThePairsAndTheShading)
{
  MVBool shading = Use3DShading(MV_ASK);
  ChooseColorScheme(); /* modeless: back at once */
  ASSERT_NE(MirvakDialogWindow(), nullptr);
  EXPECT_TRUE(DialogExists());
  EXPECT_EQ(DialogType(), DIALOG_TYPE_COLORS);
  MVXYi w = 0, h = 0;
  DialogGetGeometry(nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 220);
  auto click = [](int x0, int y0, int x1, int y1) {
    Input(MirvakDialogWindow(), PM_LBUTTONDOWN, 0, 0, x0, y0);
    Input(MirvakDialogWindow(), PM_LBUTTONUP, 0, 0, x1, y1);
    plat_headless_pump();
  };
  /* the body background button (210, 40): an accepted colour is stored, drawn
  ** on the button and shown by the main window */
  plat_headless_script_color(1, 0x123456);
  click(230, 55, 231, 56);
  EXPECT_EQ(BodyColor()[1], plat_colorref_from_rgb(0x123456));
  PlatSurface *s = plat_window_surface(MirvakDialogWindow());
  EXPECT_EQ(s->pixels[(size_t)55 * s->stride + 231] & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(Pixel(QiangDisco(q)->textRightX - 2, OSWinHeight(QiangOSWin(q)) - 2) & 0xFFFFFF, 0x123456u);
  /* a cancelled chooser changes nothing */
  click(230, 55, 231, 56);
  EXPECT_EQ(BodyColor()[1], plat_colorref_from_rgb(0x123456));
  /* pressed on one button and released over another: no chooser; the
  ** scripted answer waits for the highlight foreground (160, 80) */
  plat_headless_script_color(1, 0x00FF00);
  const MirvakRGB oldFore = BodyColor()[0];
  click(170, 50, 170, 90);
  EXPECT_EQ(BodyColor()[0], oldFore);
  click(170, 90, 171, 91);
  EXPECT_EQ(HighlightColor()[0], plat_colorref_from_rgb(0x00FF00));
  /* the "3D Shading" checkbox at (23, 180) switches the option */
  click(28, 185, 28, 185);
  EXPECT_EQ(Use3DShading(MV_ASK), !shading);
  click(28, 185, 28, 185);
  EXPECT_EQ(Use3DShading(MV_ASK), shading);
  /* Esc closes it */
  Key(PLAT_KEY_ESCAPE);
  plat_headless_pump();
  EXPECT_FALSE(DialogExists());
  EXPECT_EQ(MirvakDialogWindow(), nullptr);
  /* Close at (300, 174) closes it too */
  ChooseColorScheme();
  click(310, 180, 311, 181);
  EXPECT_FALSE(DialogExists());
  ColorResetToDefaults();
}

TEST_F(Dilog, PopupMenusAndTheForm)
{
  static const PlatMenuItem sub[] = {{"Inner", 7, 0, nullptr}, {nullptr, 0, 0, nullptr}};
  static const PlatMenuItem items[] = {{"&Undo\tCtrl+Z", 10, 0, nullptr},
                                       {nullptr, 0, PLAT_MENU_SEPARATOR, nullptr},
                                       {"Clear Menu", 100, PLAT_MENU_GRAYED, nullptr},
                                       {"More", 0, 0, sub},
                                       {nullptr, 0, 0, nullptr}};
  plat_headless_script_menu(7);
  EXPECT_EQ(plat_menu_popup(GetMirvakWindow(), items, 5, 5, 0), 7u);
  plat_headless_script_menu(100); /* grayed: no choice */
  EXPECT_EQ(plat_menu_popup(GetMirvakWindow(), items, 5, 5, 0), 0u);
  EXPECT_EQ(plat_menu_popup(GetMirvakWindow(), items, 5, 5, 0), 0u); /* nothing scripted */
  static u32 posted;
  posted = 0;
  PlatWindowSpec spec = {};
  spec.w = spec.h = 10;
  spec.proc = [](PlatWindow *, PlatMsg *m) -> intptr_t {
    if (m->kind == PM_COMMAND) posted = m->command;
    return 0;
  };
  PlatWindow *t = plat_window_create(&spec);
  plat_headless_script_menu(10);
  EXPECT_EQ(plat_menu_popup(t, items, 1, 1, 1), 0u);
  plat_headless_pump();
  EXPECT_EQ(posted, 10u);
  plat_window_destroy(t);

  const char *names[] = {"Big5", "GB", "UTF-8"};
  int value = 1;
  MVBool box = 0;
  EXPECT_EQ(plat_form_choose(nullptr, 0, 0, "Code", names, 3, &value, "Always", &box, nullptr), MV_ERR_CANCELED);
  EXPECT_EQ(value, 1);
  plat_headless_script_form(1, 2, 1);
  EXPECT_EQ(plat_form_choose(nullptr, 0, 0, "Code", names, 3, &value, "Always", &box, nullptr), MV_OK);
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(box);
}

TEST_F(Dilog, HeldKeysAreLetGoWhenTheProgramLosesTheFocus)
{
  PlatWindowSpec spec = {};
  spec.title = "alone";
  spec.w = spec.h = 20;
  spec.proc = [](PlatWindow *, PlatMsg *) -> intptr_t { return 0; };
  PlatWindow *t = plat_window_create(&spec);
  plat_window_show(t, PLAT_SHOW_NORMAL);
  plat_window_activate(t);
  Input(t, PM_KEYDOWN, PLAT_KEY_ESCAPE);
  Input(t, PM_KEYDOWN, PLAT_KEY_SHIFT);
  EXPECT_TRUE(plat_key_down(PLAT_KEY_ESCAPE)); /* read as it is now, before any dispatch */
  EXPECT_TRUE(plat_key_down(PLAT_KEY_SHIFT));
  /* every window of ours loses the focus: the key-ups go elsewhere */
  plat_window_show(GetMirvakWindow(), PLAT_SHOW_HIDE);
  plat_window_show(helper, PLAT_SHOW_HIDE);
  plat_window_show(t, PLAT_SHOW_HIDE);
  ASSERT_EQ(plat_active_window(), nullptr);
  EXPECT_FALSE(plat_key_down(PLAT_KEY_ESCAPE));
  EXPECT_FALSE(plat_key_down(PLAT_KEY_SHIFT));
  plat_window_destroy(t);
}
