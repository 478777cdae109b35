/*
** The cave game as a user plays it, headless: the "cave" command opens a
** window and starts the game, lines typed with Enter are played, saving
** the window suspends the game into its file, and the file opened again
** resumes it from its button. Everything goes through the command table,
** the main window's key queue and the file calls.
*/
#include "cave/ch_cave.h"
#include "dict/ch_dict.h"
#include "dict/ch_uses.h"
#include "shell/ch_tool.h"
#include "text/ch_edit.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "text/ch_mov.h"
#include "text/ch_text.h"
#include "text/ch_undo.h"
#include "base/ch_sys.h"
#include "windows_testutil.h"

#include <string>

namespace {

class CaveSession : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    MvTestWriteFile(dir + "/M4DB/cave.mirvak", MvTestReadFile(MIRVAK_SOURCE_DIR "/data/M4DB/cave.mirvak"));
    UUInitialize();
    UndoResetForTests();
    UndoInitialize();
    MovInitialize();
    ToolbarSetCurrentTool(TOOLBAR_IBEAM);
    MirvakRandSeed(34);
  }
  /* Runs a button's command as a click on it does. */
  MVStatus Button(Wenjian *w, const char *cmd) { return UUProcessButton(nullptr, w, cmd, 1, 0); }
  /* Types a line and Enter into the main window, as the keyboard does. */
  void Type(const std::string &line)
  {
    ASSERT_EQ(plat_headless_type(QiangOSWin(q), (line + "\n").c_str()), MV_OK);
    plat_headless_pump();
  }
  static std::string Text(Wenjian *w)
  {
    std::string s((size_t)WjNBytes(w) + 1, '\0');
    TwxtSetPos(WjText(w), 0);
    s.resize((size_t)TwxtRead(WjText(w), s.data(), WjNBytes(w), WjNBytes(w) + 1));
    return s;
  }
  static bool EndsWith(const std::string &s, const std::string &end)
  {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
  /* The document of the current sub-window. */
  static Wenjian *Current() { return VVCurrent() ? VVWenjian(VVCurrent()) : nullptr; }
  /* The warning queued last, as its box shows it. */
  static std::string Warning()
  {
    if (!SayIfSorry()) return "";
    char box[512] = "";
    plat_headless_last_box(box, sizeof box);
    return box;
  }
};

TEST_F(CaveSession, PlaySaveReopenAndResume)
{
  /* the command opens an untitled window and starts the game there */
  ASSERT_EQ(Button(nullptr, "cave"), MV_OK);
  Wenjian *w = CaveWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Current(), w);
  EXPECT_STREQ(WjTitle(w), "Cave Adventure");
  EXPECT_EQ(UUNumber(w), UU_FILE);
  EXPECT_TRUE(WjEditingIsEnabled(w, MV_ASK));
  EXPECT_NE(Text(w).find("Beginning Cave Adventure . . ."), std::string::npos);

  /* typed lines are played: no instructions, then a step of the walk */
  Type("no");
  ASSERT_EQ(CaveAsk(CAVE_Q_LOC, 0), 1) << Text(w);
  Plongh turns = CaveAsk(CAVE_Q_TURNS, 0);
  Type("score");
  EXPECT_EQ(CaveAsk(CAVE_Q_TURNS, 0), turns + 1);
  EXPECT_TRUE(EndsWith(Text(w), "\n\n")) << "an empty line waits for the next input";
  Plongh loc = CaveAsk(CAVE_Q_LOC, 0), score = CaveAsk(CAVE_Q_SCORE, 0);
  turns = CaveAsk(CAVE_Q_TURNS, 0);

  /* a second start only warns */
  ASSERT_EQ(Button(w, "cave"), MV_OK);
  EXPECT_NE(Warning().find("Only one cave at a time!"), std::string::npos);
  EXPECT_EQ(CaveWindow(), w);
  EXPECT_EQ(Current(), w);

  /* a transcript longer than the window: the view follows the play down */
  for (int i = 0; i < 6; i++) Type("look");
  ASSERT_NE(LAGet(w, 0), 0) << "the view is not down the transcript";
  turns = CaveAsk(CAVE_Q_TURNS, 0);

  /* saving suspends the game into the file, under its button */
  std::string file = dir + "/warren.mirvak";
  plat_headless_script_file(1, file.c_str(), 0);
  ASSERT_EQ(SaveChanges(w, 1), MV_OK);
  EXPECT_EQ(CaveWindow(), nullptr);
  EXPECT_FALSE(CaveIsRunning());
  std::string saved = Text(w);
  EXPECT_EQ(saved.compare(0, 41, "<wow cmd='recave'/>Resume Cave Adventure\n"), 0) << saved.substr(0, 80);
  EXPECT_EQ(saved.compare(41, 3, "52\n"), 0);
  EXPECT_NE(saved.find("(Suspended)"), std::string::npos);
  EXPECT_FALSE(WjHasUnsavedChanges(w, MV_ASK));
  EXPECT_EQ(LAGet(w, 0), 0) << "the view goes up to the record and its Resume button";

  /* the window goes; the file opened again resumes from its button */
  VVCloseAllNoSave(q);
  Wenjian *again = OpenFileInNewWindow(nullptr, file.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(UUNumber(again), UU_FILE);
  EXPECT_EQ(Text(again), saved) << "the file holds the record and the transcript";
  ASSERT_EQ(Button(again, "recave"), MV_OK) << Text(again).substr(Text(again).size() - 200);
  EXPECT_EQ(CaveWindow(), again);
  EXPECT_TRUE(WjEditingIsEnabled(again, MV_ASK));
  EXPECT_EQ(CaveAsk(CAVE_Q_LOC, 0), loc);
  EXPECT_EQ(CaveAsk(CAVE_Q_TURNS, 0), turns);
  EXPECT_EQ(CaveAsk(CAVE_Q_SCORE, 0), score - 5) << "suspending costs five points";
  EXPECT_EQ(Text(again).find("<wow cmd='recave'/>"), std::string::npos) << "the record is gone";
  ASSERT_NE(WjVindo(again), nullptr);
  EXPECT_GE(LARow(again, WjNBytes(again), VVCountRows(WjVindo(again))), 0)
      << "the view goes down to the resumed game's last line and the caret";

  /* and play goes on by the keyboard in the reopened window */
  Type("score");
  EXPECT_EQ(CaveAsk(CAVE_Q_TURNS, 0), turns + 1);
  Type("quit");
  Type("yes");
  EXPECT_FALSE(CaveIsRunning());
  EXPECT_TRUE(EndsWith(Text(again), "Game Over.\n")) << Text(again).substr(Text(again).size() - 200);
  EXPECT_EQ(CaveWindow(), nullptr);
}

TEST_F(CaveSession, ClosingTheWindowEndsTheGameAndTheLookUpStartsANewOne)
{
  ASSERT_EQ(Button(nullptr, "cave"), MV_OK);
  ASSERT_TRUE(CaveIsRunning());
  VVCloseAllNoSave(q);
  EXPECT_FALSE(CaveIsRunning());
  EXPECT_EQ(CaveWindow(), nullptr);
  /* the look-up of "!cave" starts the game as the command does */
  UULookupVocabulary(nullptr, D, 0, "!cave", -1, 0);
  ASSERT_NE(CaveWindow(), nullptr);
  EXPECT_TRUE(CaveIsRunning());
  EXPECT_STREQ(WjTitle(CaveWindow()), "Cave Adventure");
}

TEST_F(CaveSession, ResumeRefusedOutsideAFileWindowOrWhileAGameRuns)
{
  ASSERT_EQ(Button(nullptr, "cave"), MV_OK);
  Wenjian *w = CaveWindow();
  std::string file = dir + "/one.mirvak";
  plat_headless_script_file(1, file.c_str(), 0);
  ASSERT_EQ(SaveChanges(w, 1), MV_OK);
  /* a new game runs in another window: the saved one cannot resume now */
  ASSERT_EQ(Button(nullptr, "cave"), MV_OK);
  ASSERT_NE(CaveWindow(), w);
  std::string before = Text(w);
  EXPECT_EQ(Button(w, "recave"), MV_NOT_OK);
  EXPECT_EQ(Text(w), before) << "the record stays";
  EXPECT_NE(Warning().find("Only one cave at a time!"), std::string::npos);
}

} // namespace
