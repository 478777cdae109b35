/* The card form of a flexible flashcard stack on a real display with a
** window manager (openbox): the user clicks "edit current card" (xdotool
** moves the pointer and clicks) and types (xdotool keys). The form opens
** with the insertion point at the end of its first line, so a letter typed
** at once goes after the question's first line and Tab selects the field
** after it. Once the form opened with the insertion point at the
** document's start: the letter went before the question ("X4 (four)") and
** Tab selected the question itself. */
#include "windows_testutil.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/ch_cfg.h"
#include "base/ch_tree.h"
#include "cards/ch_cards_int.h"
#include "cards/ch_flasp.h"
#include "dict/ch_uses.h"
#include "gtk_testutil.h"
#include "mvtest.h"
#include "shell/ch_tool.h"
#include "text/ch_file.h"
#include "text/ch_undo.h"
#include "x11_testutil.h"

namespace {

std::string
Card(const std::string &q, const std::string &a)
{
  return "<card type='qa'>\n\t<question>" + q + "</question>\n\t<answer>" + a +
         "</answer>\n\t<history score='0' trials='0' recent=''>\n\t\t<event when='2020-01-01T00:00:00Z' "
         "what='create'/>\n\t</history>\n</card>\n";
}

bool
Shell(const std::string &cmd)
{
  return system(cmd.c_str()) == 0;
}

/* The byte range of a form field's text in the screen document, by its
** label: from the end of the field's tag to the newline before its end
** line; {-1, -1} when the form has no such field. */
std::pair<WjPos, WjPos>
FieldRange(const std::string &screen, const std::string &label)
{
  std::string tag = "<wow type='flashform' color='invert' value='" + label + "'/>";
  size_t at = screen.find(tag);
  if (at == std::string::npos) return {-1, -1};
  size_t start = at + tag.size(), end = screen.find("\n<hr class='endflashfield' />", start);
  if (end == std::string::npos) return {-1, -1};
  return {(WjPos)start, (WjPos)end};
}

class FlashFormGtk : public GtkWindowsTest {
protected:
  pid_t wm = -1;
  Display *dpy = nullptr;
  std::string stack;

  void SetUp() override
  {
    std::string why = WhyNoWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    dpy = DisplayUnderOpenbox(MvTestDir("flashform-openbox") + "/openbox.log", &wm);
    ASSERT_NE(dpy, nullptr);
    ASSERT_GT(wm, 0);
    GtkWindowsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UUInitialize();
    UndoResetForTests();
    UndoInitialize();
    MirvakTreeInitialize();
    ToolbarSetCurrentTool(TOOLBAR_IBEAM);
    CfgOptionMfxAutoSave(MV_SET_TRUE);
    Size(800, 600);
    stack = dir + "/numbers.mirvakfx";
    MvTestWriteFile(stack, "<?xml version='1.0'?>\n<stack owner='Anonymous' reward='points'>\n" +
                               Card("4 (four)", "si") + Card("5 (five)", "wu") + Card("6 (six)", "liu") +
                               "</stack>\n");
  }
  void TearDown() override
  {
    if (dpy != nullptr && !IsSkipped()) GtkWindowsTest::TearDown();
    EndOpenbox(&dpy, &wm);
  }

  /* The stack opened as a file is, in the main window, which the window
  ** manager has made the active one. */
  Wenjian *OpenStack()
  {
    Wenjian *w = OpenFileInNewWindow(nullptr, stack.c_str());
    if (w == nullptr) return nullptr;
    plat_window_activate(QiangOSWin(q));
    if (!PumpUntil([&] { return QiangIsActiveOSWin(q, MV_ASK) != 0; })) return nullptr;
    return w;
  }
  /* Clicks, as the user does with the mouse, the button of w's window
  ** whose command is "mfx " + cmd; false when no row of the window shows it. */
  bool Click(Wenjian *w, const char *cmd)
  {
    Vindo *v = WjVindo(w);
    std::string tag = std::string("<wow cmd='mfx ") + cmd + "'/>";
    for (MVRow i = 0; v != nullptr && i < VVCountRows(v); i++) {
      WjPos p = LAGet(w, i);
      if (p == LA_NONE || CardsDocBytes(w, p, p + (WjPos)tag.size()) != tag) continue;
      MVRect client{};
      plat_window_get_client_rect(QiangOSWin(q), &client);
      int x = client.x + D->textLeftX + 4, y = client.y + RowY(D, VVTopRow(v) + i) + D->rowhi / 2;
      return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    return false;
  }
  /* Keys typed as the user types them (xdotool's key names). */
  bool Type(const std::string &keys) { return Shell("xdotool key --delay 30 " + keys); }
};

TEST_F(FlashFormGtk, TheEditFormTakesTypingAtTheEndOfTheQuestionsFirstLine)
{
  Wenjian *w = OpenStack();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(CardsDocBytes(w).find("\n4 (four)\n"), std::string::npos) << CardsDocBytes(w);

  /* Tab on the form just opened selects the field after the first line's */
  ASSERT_TRUE(Click(w, "fe")) << CardsDocBytes(w);
  ASSERT_TRUE(PumpUntil([&] { return FieldRange(CardsDocBytes(w), "ANSWER: ").first >= 0; })) << CardsDocBytes(w);
  std::string form = CardsDocBytes(w);
  std::pair<WjPos, WjPos> answer = FieldRange(form, "ANSWER: "), question = FieldRange(form, "QUESTION: ");
  WjPos s = -1, e = -1;
  WjGetHighlightRange(w, &s, &e);
  EXPECT_EQ(s, question.second) << "the form opened with the insertion point elsewhere than after \"4 (four)\"";
  EXPECT_EQ(e, question.second);
  ASSERT_TRUE(Type("Tab"));
  EXPECT_TRUE(PumpUntil([&] {
    WjGetHighlightRange(w, &s, &e);
    return s != e;
  }));
  EXPECT_EQ(CardsDocBytes(w, s, e), "si") << "Tab selected " << s << "-" << e << ", not the answer";
  EXPECT_EQ(std::make_pair(s, e), answer);
  ASSERT_TRUE(Click(w, "oc"));
  ASSERT_TRUE(PumpUntil([&] { return FieldRange(CardsDocBytes(w), "ANSWER: ").first < 0; })) << CardsDocBytes(w);

  /* a letter typed at once goes after the question, and is saved with it */
  ASSERT_TRUE(Click(w, "fe")) << CardsDocBytes(w);
  ASSERT_TRUE(PumpUntil([&] { return FieldRange(CardsDocBytes(w), "ANSWER: ").first >= 0; })) << CardsDocBytes(w);
  ASSERT_TRUE(Type("X"));
  EXPECT_TRUE(PumpUntil([&] { return CardsDocBytes(w).find('X') != std::string::npos; }));
  question = FieldRange(CardsDocBytes(w), "QUESTION: ");
  EXPECT_EQ(CardsDocBytes(w, question.first, question.second), "4 (four)X");
  ASSERT_TRUE(Click(w, "or"));
  EXPECT_TRUE(PumpUntil([&] { return MvTestReadFile(stack).find("X") != std::string::npos; }));
  EXPECT_NE(MvTestReadFile(stack).find("<question>4 (four)X</question>"), std::string::npos) << MvTestReadFile(stack);
}

/* Ctrl+S typed in the edit form saves the card as typed into the stack's
** file, as the form's "save and resume" button does, and the question
** comes back. Once, Ctrl+S wrote the stack without the card and left the
** form as it was, saying nothing. */
TEST_F(FlashFormGtk, CtrlSInTheFormSavesItsCardIntoTheStacksFile)
{
  CfgOptionMfxAutoSave(MV_SET_FALSE); /* the file is written by Ctrl+S alone */
  Wenjian *w = OpenStack();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Click(w, "fe")) << CardsDocBytes(w);
  ASSERT_TRUE(PumpUntil([&] { return FieldRange(CardsDocBytes(w), "ANSWER: ").first >= 0; })) << CardsDocBytes(w);
  ASSERT_TRUE(Type("X"));
  ASSERT_TRUE(PumpUntil([&] { return CardsDocBytes(w).find("(four)X") != std::string::npos; })) << CardsDocBytes(w);
  ASSERT_TRUE(Type("ctrl+s"));
  EXPECT_TRUE(PumpUntil([&] { return MvTestReadFile(stack).find("<question>4 (four)X</question>") != std::string::npos; }))
      << MvTestReadFile(stack);
  EXPECT_TRUE(PumpUntil([&] { return FieldRange(CardsDocBytes(w), "QUESTION: ").first < 0; }))
      << "the form stayed: " << CardsDocBytes(w);
  EXPECT_NE(CardsDocBytes(w).find("4 (four)X"), std::string::npos) << CardsDocBytes(w);
  EXPECT_FALSE(WjHasUnsavedChanges(w, MV_ASK));
}

} // namespace
