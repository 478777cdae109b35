/* Menus, menu commands and the toolbar, on the headless back end: the menu
** bar's model as a user sees it (opened, read, chosen from), the right-click
** menus, the commands of the dispatcher, and the toolbar's geometry, drawing,
** presses and decorations. */
#include "windows_testutil.h"

#include "base/ch_cmd.h"
#include "dict/ch_dict.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_uses.h"
#include "draw/ch_color.h"
#include "plat_test.h"
#include "shell/ch_dilog.h"
#include "shell/ch_do.h"
#include "shell/ch_event.h"
#include "app/ch_cfgwin.h"
#include "app/ch_menu.h"
#include "shell/ch_mouse.h"
#include "shell/ch_pull.h"
#include "shell/ch_tool.h"
#include "text/ch_file.h"
#include "text/ch_high.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_track.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class MenusTest : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    ToolbarResetForTests();
    ClearRecentStuffForTests();
  }
  void TearDown() override
  {
    if (DialogExists()) DialogSimulateEscKey();
    CfgSetHanziFilter(1);
    ClearRecentStuffForTests();
    ToolbarResetForTests();
    WindowsTest::TearDown();
  }
  static void ClearRecentStuffForTests()
  {
    plat_headless_script_answer(PLAT_ID_OK); /* "Really clear the Open Recent list?" */
    ClearRecentFiles();
  }
  PlatWindow *Win() { return QiangOSWin(q); }
  u32 Flags(u32 command)
  {
    u32 flags = 0xFFFFFFFF;
    EXPECT_TRUE(plat_menu_item(Win(), command, &flags, nullptr, 0)) << command;
    return flags;
  }
  std::string Text(u32 command)
  {
    char text[256] = "";
    plat_menu_item(Win(), command, nullptr, text, sizeof text);
    return text;
  }
  MirvakEvent Event(WEWhat what, MVXY x, MVXY y)
  {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    e.what = what;
    e.osWin = Win();
    e.x = x;
    e.y = y;
    e.clickCount = 1;
    return e;
  }
  /* The command posted to the main window since the last call, 0 for none. */
  u32 TakePosted()
  {
    PlatMsg m = {};
    u32 c = 0;
    while (plat_peek_message(&m, 1, PM_COMMAND, PM_COMMAND)) {
      c = m.command;
      plat_msg_clear(&m);
    }
    return c;
  }
  static std::string All(Wenjian *d) { return DocText(d); }
  std::string AddRecent(const std::string &name)
  {
    std::string path = dir + "/" + name;
    MvTestWriteFile(path, "text of " + name + "\n");
    RecentFileData rfd = {path.c_str(), FF_UTF8, -1, -1, -1};
    InsertRecentFile(&rfd, 0);
    return path;
  }
};

/* ---- The bar ------------------------------------------------------------------ */

TEST_F(MenusTest, EveryMainWindowCarriesTheNineMenus)
{
  const char *names[] = {"&File", "&Edit", "&Search", "&List", "&Dictionary", "Fo&nt", "Si&ze", "&Options", "&Help"};
  for (int i = 0; i < 9; i++) {
    char text[64];
    u32 command = 0, flags = 0;
    ASSERT_TRUE(plat_menu_item_at(Win(), 0, i, &command, &flags, text, sizeof text));
    EXPECT_STREQ(text, names[i]);
    EXPECT_EQ(command, PULL_MENU_TOP + i);
    EXPECT_EQ(flags & PLAT_MENU_GRAYED, 0u);
  }
  EXPECT_FALSE(plat_menu_item_at(Win(), 0, 9, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Text(119), "Open Mirvak Folder in File Manager");
}

static MVStatus
BuildGreeting(Wenjian *w)
{
  WjSetTitle(w, "Greeting");
  return WjAppendStr(w, "hello\n");
}

/* A usage whose record asks for a menu row gets it at the end of its menu,
** below a separator; choosing the row opens the usage's window, and the
** row goes with the record. */
TEST_F(MenusTest, AUsageRecordAddsItsRowToItsMenu)
{
  const UUsageNum own = (UUsageNum)(UU_COUNT + 5);
  static const MVUsageRecord greeting = {.num = own, .name = "greeting", .command = "greet", .build = BuildGreeting,
                                         .menu = UU_MENU_LIST, .menuText = "&Greeting"};
  const u32 row = MENU_COMMAND(MV_CMD_USAGE_ROW, own);
  auto listRows = [&] {
    std::vector<std::pair<u32, u32>> rows; /* command, flags */
    u32 command = 0, flags = 0;
    for (int i = 0; plat_menu_item_at(Win(), PULL_MENU_TOP + 3, i, &command, &flags, nullptr, 0); i++)
      rows.push_back({command, flags});
    return rows;
  };
  const size_t ownRows = listRows().size();
  ASSERT_EQ(UURegisterUsage(&greeting), MV_OK);
  ASSERT_EQ(PullAttachMenuBar(Win()), MV_OK);
  auto rows = listRows();
  ASSERT_EQ(rows.size(), ownRows + 2);
  EXPECT_NE(rows[ownRows].second & PLAT_MENU_SEPARATOR, 0u);
  EXPECT_EQ(rows[ownRows + 1].first, row);
  EXPECT_EQ(Text(row), "&Greeting");

  DoMenuCommand(nullptr, row);
  ASSERT_NE(VVCurrent(), nullptr);
  EXPECT_STREQ(WjTitle(VVWenjian(VVCurrent())), "Greeting");
  EXPECT_EQ(UUNumber(VVWenjian(VVCurrent())), own);

  UUForgetUsageForTests(own);
  ASSERT_EQ(PullAttachMenuBar(Win()), MV_OK);
  EXPECT_EQ(listRows().size(), ownRows);
}

/* A record sets its own row's state each time its menu opens: here the row
** is enabled only over the usage's own window and checked as the feature
** says. */
static MVBool greetingChecked;
static void
GreetingRowState(Wenjian *w, MVBool *enabled, MVBool *checked)
{
  *enabled = w != nullptr && strcmp(WjTitle(w), "Greeting") == 0;
  *checked = greetingChecked;
}

TEST_F(MenusTest, AUsageRecordSetsItsRowsState)
{
  const UUsageNum own = (UUsageNum)(UU_COUNT + 6);
  static const MVUsageRecord greeting = {.num = own, .name = "greeting", .command = "greet", .build = BuildGreeting,
                                         .menu = UU_MENU_HELP, .menuText = "&Greeting", .menuCheckable = 1,
                                         .menuState = GreetingRowState};
  const u32 row = MENU_COMMAND(MV_CMD_USAGE_ROW, own);
  ASSERT_EQ(UURegisterUsage(&greeting), MV_OK);
  ASSERT_EQ(PullAttachMenuBar(Win()), MV_OK);
  struct Step {
    bool openOwn; /* the usage's window is current */
    MVBool checked;
    u32 flags; /* GRAYED and CHECKED as the row shows them */
  } steps[] = {
      {false, 0, PLAT_MENU_GRAYED},
      {false, 1, PLAT_MENU_GRAYED | PLAT_MENU_CHECKED},
      {true, 1, PLAT_MENU_CHECKED},
      {true, 0, 0},
  };
  bool opened = false;
  for (const Step &s : steps) {
    if (s.openOwn && !opened) {
      DoMenuCommand(nullptr, row);
      ASSERT_NE(VVCurrent(), nullptr);
      ASSERT_STREQ(WjTitle(VVWenjian(VVCurrent())), "Greeting");
      opened = true;
    }
    greetingChecked = s.checked;
    ASSERT_GT(plat_headless_menu_open(Win(), PULL_MENU_TOP + 8), 0);
    EXPECT_EQ(Flags(row) & (PLAT_MENU_GRAYED | PLAT_MENU_CHECKED), s.flags) << s.openOwn << s.checked;
    EXPECT_NE(Flags(row) & PLAT_MENU_CHECKABLE, 0u);
  }
  UUForgetUsageForTests(own);
  greetingChecked = 0;
}

TEST_F(MenusTest, OpenRecentListsTheFilesWithTheirIdentifiers)
{
  ASSERT_EQ(plat_headless_menu_open(Win(), PULL_MENU_TOP), 21);
  ASSERT_EQ(plat_headless_menu_open(Win(), PULL_MENU_OPEN_RECENT), 1);
  char text[64];
  u32 command = 0, flags = 0;
  ASSERT_TRUE(plat_menu_item_at(Win(), PULL_MENU_OPEN_RECENT, 0, &command, &flags, text, sizeof text));
  EXPECT_STREQ(text, "Clear Menu...");
  EXPECT_EQ(command, 93u);
  EXPECT_NE(flags & PLAT_MENU_GRAYED, 0u);

  for (const char *name : {"e.txt", "d.txt", "c.txt", "b.txt", "R&D.txt"}) AddRecent(name);
  ASSERT_EQ(plat_headless_menu_open(Win(), PULL_MENU_TOP), 21); /* the File menu refills it too */
  ASSERT_EQ(plat_headless_menu_open(Win(), PULL_MENU_OPEN_RECENT), 7); /* five, a separator, the clear item */
  char path[1024];
  for (int i = 0; i < 5; i++) {
    char *text = path;
    size_t sizeofText = sizeof path;
    ASSERT_TRUE(plat_menu_item_at(Win(), PULL_MENU_OPEN_RECENT, i, &command, nullptr, text, sizeofText));
    EXPECT_EQ(command, (u32)((i + 1) * 256 + 41));
    if (i == 0) {
      EXPECT_NE(strstr(text, "R&&D.txt"), nullptr) << "[" << text << "]"; /* shown as it is, no mnemonic */
    }
  }
  EXPECT_EQ(command, 1321u);
  EXPECT_EQ(Flags(93) & PLAT_MENU_GRAYED, 0u);
}

TEST_F(MenusTest, SizeMenuChecksTheRowHeightAndChoosingItSetsTheSize)
{
  ASSERT_EQ(D->rowhi, 38);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 6);
  for (int i = 0; i <= 25; i++) EXPECT_EQ((Flags(i * 256 + 31) & PLAT_MENU_CHECKED) != 0, i == 8) << i;
  EXPECT_EQ(i32(2079), 8 * 256 + 31);

  ASSERT_TRUE(plat_headless_menu_choose(Win(), MENU_COMMAND(31, 12)));
  plat_headless_pump();
  EXPECT_EQ(GetRowHeightIndex(D), 12);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 6);
  EXPECT_NE(Flags(3103) & PLAT_MENU_CHECKED, 0u);
  EXPECT_EQ(Flags(2079) & PLAT_MENU_CHECKED, 0u);
}

TEST_F(MenusTest, RefreshFollowsTheDocumentAndTheOptions)
{
  Vindo *v = Open(0, "hello world\n");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 1);
  EXPECT_NE(Flags(12) & PLAT_MENU_GRAYED, 0u); /* Copy needs a selection */
  EXPECT_NE(Flags(105) & PLAT_MENU_GRAYED, 0u);
  WjSetHighlightRange(w, 0, 5);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 1);
  EXPECT_EQ(Flags(12) & PLAT_MENU_GRAYED, 0u);
  EXPECT_NE(Flags(105) & PLAT_MENU_GRAYED, 0u); /* Cut also needs editing */
  WjEditingIsEnabled(w, MV_SET_TRUE);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 1);
  EXPECT_EQ(Flags(105) & PLAT_MENU_GRAYED, 0u);

  CfgOptionBackup(MV_SET_TRUE);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 7);
  EXPECT_NE(Flags(79) & PLAT_MENU_CHECKED, 0u);
  CfgOptionBackup(MV_SET_FALSE);
  plat_headless_menu_open(Win(), PULL_MENU_TOP + 7);
  EXPECT_EQ(Flags(79) & PLAT_MENU_CHECKED, 0u);

  /* the File menu: nothing unsaved, so Save is off; Disable Editing offered */
  plat_headless_menu_open(Win(), PULL_MENU_TOP);
  EXPECT_NE(Flags(4) & PLAT_MENU_GRAYED, 0u);
  EXPECT_EQ(Text(5), "Disable Editing\tCtrl+E");
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  plat_headless_menu_open(Win(), PULL_MENU_TOP);
  EXPECT_EQ(Flags(4) & PLAT_MENU_GRAYED, 0u);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
}

TEST_F(MenusTest, FileMenuStatusFollowsUsageEditingAndChanges)
{
  FileMenuStatus f;
  memset(&f, 0x55, sizeof f);
  GetFileMenuStatus(nullptr, &f);
  FileMenuStatus zero = {};
  EXPECT_EQ(memcmp(&f, &zero, sizeof f), 0);

  Vindo *v = Open(0, "entry\n", "notes.txt");
  Wenjian *w = VVWenjian(v);
  UUChangeNum(w, UU_FILE);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  GetFileMenuStatus(w, &f);
  EXPECT_TRUE(f.selectable && f.savableAs && f.reopenable && f.disablable);
  EXPECT_FALSE(f.savable || f.enablable);
  /* a character entry with unsaved changes cannot have editing disabled */
  UUChangeNum(w, UU_ZI);
  WjHasUnsavedChanges(w, MV_SET_TRUE);
  GetFileMenuStatus(w, &f);
  EXPECT_TRUE(f.savable && f.savableAll);
  EXPECT_FALSE(f.disablable || f.savableAs);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
  GetFileMenuStatus(w, &f);
  EXPECT_TRUE(f.disablable);
  UUChangeNum(w, UU_FILE);
}

/* Save All follows the other documents: offered for a saved current one
** while another holds unsaved text, and not once nothing is unsaved. */
TEST_F(MenusTest, SaveAllIsOfferedOnlyWhileSomeDocumentIsUnsaved)
{
  Wenjian *current = VVWenjian(Open(0, "read only\n", "notes.txt"));
  Wenjian *other = VVWenjian(Open(1, "typed\n", "Untitled"));
  VVSetCurrent(WjVindo(current));
  FileMenuStatus f;
  for (bool unsaved : {true, false}) {
    WjHasUnsavedChanges(other, unsaved ? MV_SET_TRUE : MV_SET_FALSE);
    GetFileMenuStatus(current, &f);
    EXPECT_FALSE(f.savable);
    EXPECT_EQ(f.savableAll, unsaved) << "another document unsaved: " << unsaved;
  }
}

TEST_F(MenusTest, AOneLineDialogDisablesTheBarUntilItEnds)
{
  DoLookupWordDialog();
  ASSERT_TRUE(DialogExists());
  EXPECT_TRUE(MirvakMenubarIsInDialogEditingMode());
  for (int i = 0; i < 9; i++) {
    u32 flags = 0;
    plat_menu_item_at(Win(), 0, i, nullptr, &flags, nullptr, 0);
    EXPECT_NE(flags & PLAT_MENU_GRAYED, 0u) << i;
  }
  EXPECT_FALSE(plat_headless_menu_choose(Win(), 1)); /* New is under a disabled menu */
  DialogSimulateEscKey();
  plat_headless_pump();
  EXPECT_FALSE(DialogExists());
  EXPECT_FALSE(MirvakMenubarIsInDialogEditingMode());
  for (int i = 0; i < 9; i++) {
    u32 flags = 0;
    plat_menu_item_at(Win(), 0, i, nullptr, &flags, nullptr, 0);
    EXPECT_EQ(flags & PLAT_MENU_GRAYED, 0u) << i;
  }
}

/* ---- Right-click menus ----------------------------------------------------------- */

TEST_F(MenusTest, RightPressWithoutSelectionOffersOnlyPaste)
{
  Vindo *v = Open(0, "abc def\n");
  ASSERT_NE(v, nullptr);
  MVXY y = RowY(D, VVTitlebarRow(v) + 1) + 5, x = D->textLeftX + 3;
  for (u32 choice : {105u, 12u, 56u, 92u, 126u, 127u}) {
    plat_headless_script_menu(choice);
    MirvakEvent e = Event(MV_EV_MOUSE_RIGHT_DOWN, x, y);
    HandleMouseRightDown(&e);
    EXPECT_EQ(TakePosted(), 0u) << choice;
  }
  plat_headless_script_menu(13);
  MirvakEvent e = Event(MV_EV_MOUSE_RIGHT_DOWN, x, y);
  HandleMouseRightDown(&e);
  EXPECT_EQ(TakePosted(), 13u);
}

TEST_F(MenusTest, RightPressOnAStackSelectsItsHanziAndOffersTheFullMenu)
{
  CfgOptionHPAsStacks(MV_SET_TRUE);
  Vindo *v = Open(0, "{\xE4\xB8\xAD\xE6\x96\x87|zh\xC5\x8Dngw\xC3\xA9n} x\n");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  MVXY y = RowY(D, VVTitlebarRow(v) + 1) + D->rowhi / 2, x = D->textLeftX + 4;
  plat_headless_script_menu(12);
  MirvakEvent e = Event(MV_EV_MOUSE_RIGHT_DOWN, x, y);
  HandleMouseRightDown(&e);
  CfgOptionHPAsStacks(MV_SET_FALSE);
  WjPos a = -1, b = -1;
  WjGetHighlightRange(w, &a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 7); /* the two hanzi, without the braces and the pinyin */
  EXPECT_EQ(TakePosted(), 12u);
}

/* The context-menu key is a right press where the insertion point stands:
** the right-click menu opens there, grayed but for Paste without a
** selection, whole with one. */
TEST_F(MenusTest, ContextMenuKeyPressesRightAtTheInsertionPoint)
{
  Vindo *v = Open(0, "");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  ASSERT_EQ(plat_headless_type(Win(), "a b"), MV_OK);
  Paint();
  ASSERT_EQ(DocText(w), "a b");
  MVXY ipX = -1, ipY = -1;
  ASSERT_GT(IPGetXY(&ipX, &ipY), 0) << "the insertion point was drawn";
  EXPECT_EQ(YRow(D, ipY), VVTitlebarRow(v) + 1);
  EXPECT_GT(ipX, D->textLeftX) << "after the typed text";

  PlatMsg key = {};
  key.win = Win();
  key.kind = PM_KEYDOWN;
  key.key = PLAT_KEY_MENU;
  MirvakEvent e;
  EXPECT_EQ(TranslateWindowsMessageIntoMirvakEvent(&e, &key), MV_OK);
  EXPECT_EQ(e.what, MV_EV_MOUSE_RIGHT_DOWN);
  EXPECT_EQ(e.clickCount, 1);
  EXPECT_EQ(e.x, ipX);
  EXPECT_EQ(e.y, ipY);

  struct {
    bool selected;
    u32 choice, posted;
  } cases[] = {{false, 12, 0}, {false, 13, 13}, {true, 12, 12}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.selected ? "with" : "without") + " a selection, choosing " + std::to_string(c.choice));
    WjSetHighlightRange(w, c.selected ? 0 : 3, 3);
    int popups = plat_headless_popups();
    plat_headless_script_menu(c.choice);
    ASSERT_EQ(plat_headless_input(&key), MV_OK);
    PlatMsg m = {};
    while (plat_peek_message(&m, 1, PM_KEYDOWN, PM_KEYDOWN)) { /* the key alone: the choice stays queued */
      plat_dispatch_message(&m);
      plat_msg_clear(&m);
    }
    EXPECT_EQ(plat_headless_popups(), popups + 1) << "the key opened no menu";
    EXPECT_EQ(TakePosted(), c.posted);
  }
}

/* ---- Commands ---------------------------------------------------------------------- */

TEST_F(MenusTest, RecentFileCommandOpensThatFile)
{
  AddRecent("c.txt");
  AddRecent("b.txt");
  AddRecent("a.txt");
  MirvakEvent e = Event(MV_EV_COMMAND, 0, 0);
  DoMenuCommand(&e, MENU_COMMAND(41, 3));
  Vindo *v = VVCurrent();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(All(VVWenjian(v)), "text of c.txt\n");
}

TEST_F(MenusTest, TabDialogTakesOneToFifty)
{
  CfgSetTabWidth(8);
  for (const char *bad : {"0", "51", "x", "7x", ""}) {
    SetTabWidthCallback(MV_OK, bad, nullptr);
    EXPECT_EQ(CfgGetTabWidth(), 8) << bad;
  }
  SetTabWidthCallback(MV_NOT_OK, "12", nullptr);
  EXPECT_EQ(CfgGetTabWidth(), 8);
  SetTabWidthCallback(MV_OK, "50", nullptr);
  EXPECT_EQ(CfgGetTabWidth(), 50);
  CfgSetTabWidth(8);
}

std::string bzArgument;
MVStatus
RecordBZ(Wenjian *w)
{
  const char *arg = UUArg(WjUse(w), 1);
  bzArgument = arg ? arg : "";
  return MV_OK;
}

TEST_F(MenusTest, ComponentListTakesMarksBeforeAHanziAndWarnsBeforeALetter)
{
  UUSetBuilderForTests(UU_BZ, RecordBZ);
  bzArgument = "none";
  ListCharsContainingDialogCallback(MV_OK, "  !!\xE6\x9C\xA8", nullptr);
  EXPECT_EQ(bzArgument, "!!\xE6\x9C\xA8");
  EXPECT_EQ(UUNumber(VVWenjian(VVCurrent())), UU_BZ);
  EXPECT_EQ(MvTestNextReport(), "");
  bzArgument = "none";
  ListCharsContainingDialogCallback(MV_OK, "!!a", nullptr);
  EXPECT_EQ(bzArgument, "none");
  EXPECT_NE(MvTestNextReport().find("the character(s) must be Chinese."), std::string::npos);
  UUSetBuilderForTests(UU_BZ, nullptr);
}

TEST_F(MenusTest, WebLinksEscapeTheSelectionAndLaunchOneAddress)
{
  Vindo *v = Open(0, "a b\nnext line\n");
  ASSERT_NE(v, nullptr);
  WjSetHighlightRange(VVWenjian(v), 0, 3);
  int before = plat_headless_launches(nullptr, 0);
  DoMenuCommand(nullptr, 126);
  char last[4096] = "";
  ASSERT_EQ(plat_headless_launches(last, sizeof last), before + 1);
  std::string url = last;
  EXPECT_EQ(url.substr(0, 8), "https://");
  EXPECT_EQ(url.find(' '), std::string::npos); /* one argument, nothing to split */
  EXPECT_EQ(url.substr(url.size() - 7), "q=a%20b");
  WjPos a, b;
  WjGetHighlightRange(VVWenjian(v), &a, &b);
  EXPECT_EQ(a, 3); /* collapsed to its end */
  EXPECT_EQ(b, 3);

  /* every byte but ASCII letters and digits is escaped; the address stops
  ** growing before 3,000 bytes */
  EXPECT_EQ(WebvakAddress(126, "\xE4\xB8\xAD&=x1").substr(strlen("https://www.google.com/search?ie=UTF-8&oe=UTF-8&q=")),
            "%E4%B8%AD%26%3Dx1");
  EXPECT_LE(WebvakAddress(126, std::string(5000, '%').c_str()).size(), 3000u);
}

TEST_F(MenusTest, MakerLinkWithoutAWebSiteWarnsAndLaunchesNothing)
{
  if (WebvakAddress(127, "x") != "") GTEST_SKIP() << "built with a maker's web host";
  Vindo *v = Open(0, "word\n");
  WjSetHighlightRange(VVWenjian(v), 0, 4);
  int before = plat_headless_launches(nullptr, 0);
  DoMenuCommand(nullptr, 127);
  EXPECT_EQ(plat_headless_launches(nullptr, 0), before);
  EXPECT_NE(MvTestNextReport().find("No web site is configured"), std::string::npos);
}

/* List > Shuowen Seal Radicals: the data folder holds no seal-script
** radical table, and the menu row says so instead of doing nothing. */
TEST_F(MenusTest, SealRadicalsSayTheyAreNotAvailable)
{
  DoMenuCommand(nullptr, 106);
  EXPECT_NE(MvTestNextReport().find("The Shuowen seal radicals list is not available"), std::string::npos);
}

/* The line that ends every character list names the hanzi filter in force
** and sends the reader to the Options menu, which holds it: Hanzi Filter,
** whose checked item is the description the line quotes. Choosing None
** there takes the filter away, the line says so, and the choice comes back
** with the options file at the next start. Once the line sent the reader to
** a "Hanzi filter" the Options menu did not have. */
TEST_F(MenusTest, TheHanziFilterIsChosenInTheOptionsMenuTheListsLineNames)
{
  auto lastLine = [&] {
    Wenjian *w = OpenUntitledFileWindow();
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return std::string();
    WjAppendStr(w, "Total 1 character.");
    AppendHanziFilterDescription(w);
    std::string t = All(w);
    return t.substr(t.rfind('\n') + 1);
  };
  auto plain = [](std::string t) { /* a label without its mnemonic mark and shortcut */
    t = t.substr(0, t.find('\t'));
    t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
    return t;
  };
  /* the items of the Options menu's Hanzi Filter submenu as a user reads
  ** them: label and whether it is checked */
  auto filterItems = [&] {
    std::vector<std::pair<std::string, bool>> items;
    plat_headless_menu_open(Win(), PULL_MENU_TOP + 7);
    char text[256];
    u32 command = 0, flags = 0;
    for (int i = 0; plat_menu_item_at(Win(), PULL_MENU_TOP + 7, i, &command, nullptr, text, sizeof text); i++)
      if (plain(text) == "Hanzi Filter")
        for (int k = 0; plat_menu_item_at(Win(), command, k, nullptr, &flags, text, sizeof text); k++)
          items.push_back({plain(text), (flags & PLAT_MENU_CHECKED) != 0});
    return items;
  };
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  CfgInitialize(); /* no options file: the filter is in force */
  EXPECT_EQ(lastLine(), "This list was produced with \u201CHanzi filter\u201D (in the Options menu) set to "
                        "\u201C15,442 combined GB/Big5 Hanzi only\u201D.");
  using Items = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(filterItems(), (Items{{"15,442 combined GB/Big5 Hanzi only", true}, {"None (all characters)", false}}));

  ASSERT_TRUE(plat_headless_menu_choose(Win(), MENU_COMMAND(MV_CMD_OPT_HANZI_FILTER, 0)));
  plat_headless_pump();
  EXPECT_EQ(GetHanziFilter(), 0);
  EXPECT_EQ(lastLine(), "This list was produced with \u201CHanzi filter\u201D (in the Options menu) set to "
                        "\u201CNone (all characters)\u201D.");
  EXPECT_EQ(filterItems(), (Items{{"15,442 combined GB/Big5 Hanzi only", false}, {"None (all characters)", true}}));

  /* kept in the options file: a new start reads it back */
  ASSERT_EQ(CfgFinish(), MV_OK);
  CfgInitialize();
  EXPECT_EQ(GetHanziFilter(), 0);
  EXPECT_EQ(filterItems()[1].second, true);
  ASSERT_TRUE(plat_headless_menu_choose(Win(), MENU_COMMAND(MV_CMD_OPT_HANZI_FILTER, 1)));
  plat_headless_pump();
  EXPECT_EQ(GetHanziFilter(), 1);

  /* a filter this version does not know is no choice */
  DoMenuCommand(nullptr, MENU_COMMAND(MV_CMD_OPT_HANZI_FILTER, 2));
  EXPECT_EQ(GetHanziFilter(), 1);
  EXPECT_NE(MvTestNextReport().find("DoMenuCommand: 288"), std::string::npos);
}

TEST_F(MenusTest, UnknownCommandWarnsWithItsNumber)
{
  DoMenuCommand(nullptr, 200);
  EXPECT_NE(MvTestNextReport().find("DoMenuCommand: c8"), std::string::npos);
  DoMenuCommand(nullptr, MENU_COMMAND(33, 2));
  EXPECT_NE(MvTestNextReport().find("DoMenuCommand: 221"), std::string::npos);
}

UUsageNum engBuilt = UU_BLANK;
std::string engArg;

MVStatus
RecordEnglishList(Wenjian *w)
{
  engBuilt = UUNumber(w);
  const char *a = UUArg(WjUse(w), 1);
  engArg = a ? a : "(none)";
  return MV_OK;
}

TEST_F(MenusTest, EnglishWordsAlphabeticallyAsksForTheLettersFirst)
{
  UUSetBuilderForTests(UU_ENGABC, RecordEnglishList);
  const struct {
    const char *typed; /* replaces the selected default; null: as it stands */
    MVKey key;
    UUsageNum built;
    const char *arg;
  } cases[] = {
      {nullptr, 13, UU_ENGABC, "a"},
      {"cha", 13, UU_ENGABC, "cha"},
      {"cha", 27, UU_BLANK, ""}, /* cancelled: no list */
  };
  for (auto &c : cases) {
    engBuilt = UU_BLANK;
    engArg.clear();
    DoMenuCommand(nullptr, 30);
    ASSERT_TRUE(DialogExists());
    if (c.typed) {
      plat_headless_type(MirvakDialogWindow(), c.typed);
      plat_headless_pump();
    }
    DialogSimulateKey(c.key);
    plat_headless_pump();
    EXPECT_FALSE(DialogExists());
    EXPECT_EQ(engBuilt, c.built) << (c.typed ? c.typed : "(default)");
    EXPECT_EQ(engArg, c.arg);
  }
  UUSetBuilderForTests(UU_ENGABC, nullptr);
}

TEST_F(MenusTest, CheckForUpdatesWithoutAServiceSendsNothingAndSaysSo)
{
  unsetenv("MIRVAK_UPDATE_URL");
  int launches = plat_headless_launches(nullptr, 0);
  plat_message_box(nullptr, "Mirvak", "-", 0); /* marks the box shown before */
  DoMenuCommand(nullptr, 122);
  char text[200] = "";
  plat_headless_last_box(text, sizeof text);
  /* a build without the maker's web host has no address to ask: the box
  ** says so, not that a server could not be reached */
  EXPECT_STREQ(text, "Checking for updates is not available: this copy of Mirvak has no update address.");
  EXPECT_EQ(plat_headless_launches(nullptr, 0), launches);
}

TEST_F(MenusTest, WindowDescriptionOfAFile)
{
  std::string path = dir + "/described.txt";
  MvTestWriteFile(path, "0123456789\n");
  Wenjian *w = OpenFileInNewWindow(nullptr, path.c_str());
  ASSERT_NE(w, nullptr);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  DoMenuCommand(nullptr, 134);
  Vindo *v = VVCurrent();
  ASSERT_NE(v, nullptr);
  Wenjian *d = VVWenjian(v);
  ASSERT_NE(d, w);
  EXPECT_STREQ(WjTitle(d), "Window Description");
  std::string text = All(d);
  for (const char *want : {"The selected window had the following properties:", "Usage number: 1", "Size: 11 bytes",
                           "Editable: YES", "Editing enabled: YES", "Unsaved changes: NO", "File Extension: txt",
                           "press to show parent in File Manager"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n[" << text << "]";
}

TEST_F(MenusTest, ToggleCommandsFlipTheirOptions)
{
  struct {
    int command;
    MVBool (*option)(MVBoolOp);
  } cases[] = {{77, CfgOptionSpecialConvert}, {78, CfgOptionDigitTone}, {79, CfgOptionBackup},
               {83, CfgOptionQuiet},          {88, CfgOptionOpenEdit},  {89, CfgOptionSeparateWin}};
  for (auto &c : cases) {
    MVBool before = c.option(MV_ASK);
    DoMenuCommand(nullptr, (MVMenuCommand)c.command);
    EXPECT_NE(c.option(MV_ASK), before) << c.command;
    c.option(before ? MV_SET_TRUE : MV_SET_FALSE);
  }
  /* Restore Standard Options, when confirmed, puts the built-in values back */
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1); /* no options file there: the built-in values */
  CfgInitialize();
  MVBool quiet = CfgOptionQuiet(MV_ASK);
  CfgOptionQuiet(quiet ? MV_SET_FALSE : MV_SET_TRUE);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  DoMenuCommand(nullptr, 34);
  EXPECT_NE(CfgOptionQuiet(MV_ASK), quiet);
  plat_headless_script_answer(PLAT_ID_OK);
  DoMenuCommand(nullptr, 34);
  EXPECT_EQ(CfgOptionQuiet(MV_ASK), quiet);
  EXPECT_EQ(MvTestNextReport(), "");

  MVBool shown = QiangToolbarIsVisible(q, MV_ASK);
  DoMenuCommand(nullptr, 76);
  EXPECT_NE(QiangToolbarIsVisible(q, MV_ASK), shown);
}

/* ---- Toolbar ------------------------------------------------------------------------ */

class ToolbarTest : public MenusTest {
protected:
  void Side(int side, int w, int h)
  {
    QiangSetToolbarSide(q, side);
    QiangSetToolbarX(q, 0);
    QiangSetToolbarY(q, 0);
    Size(w, h);
  }
};

TEST_F(ToolbarTest, DefaultToolsOnAShortLeftBarGoWithoutGrips)
{
  EXPECT_EQ(NumTools(), 20);
  EXPECT_EQ(NumberOfToolsShown(), 13);
  Side(TOOLBAR_LEFT, 600, 400);
  EXPECT_FALSE(ToolbarHasGrips(q));
  EXPECT_EQ(QiangToolbarRect(q)->h, 416);
  MVRect r;
  ASSERT_EQ(GetToolRect(q, TOOLBAR_HAND, &r), MV_OK);
  EXPECT_EQ(r.y, 2); /* drawing keeps the tools 2 pixels inside the bar */
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.w, 30);
  EXPECT_EQ(r.h, 32);
  EXPECT_EQ(GetToolRect(q, TOOLBAR_BLUE, &r), MV_NOT_OK); /* hidden */
}

TEST_F(ToolbarTest, GripsDragTheToolsWithinTheBar)
{
  CustomizeToolbarFromCfg("n+N+c+4+2+1+6+");
  EXPECT_EQ(NumberOfToolsShown(), 20);
  Side(TOOLBAR_TOP, 801, 400);
  ASSERT_EQ(QiangToolbarRect(q)->w, 800);
  ASSERT_TRUE(ToolbarHasGrips(q));
  Paint();
  MVXY off = ToolbarOffset(q);
  EXPECT_EQ(off, 32);
  EXPECT_EQ(ToolbarPointingToWhat(D, off + 3, 16), TOOLBAR_DRAGGER);
  EXPECT_EQ(ToolbarPointingToWhat(D, off + 16, 16), TOOLBAR_HAND);
  EXPECT_EQ(ToolbarPointingToWhat(D, off + 16 + 20 * 32 + 3, 16), TOOLBAR_DRAGGER);
  EXPECT_EQ(ToolbarPointingToWhat(D, off + 16, 0), TOOLBAR_NOTHING); /* outside the band */

  MirvakEvent e = Event(MV_EV_MOUSE_DOWN, off + 5, 16);
  ToolbarDoMouseLimited(&e, D, -1);
  ASSERT_TRUE(MirvakIsWaitingForMouseUp());
  MirvakEvent drag = Event(MV_EV_MOUSE_DRAGGED, -300, 16);
  MirvakUpdateWaitingMouse(&drag);
  EXPECT_EQ(ToolbarOffset(q), 2);
  drag.x = 2000;
  MirvakUpdateWaitingMouse(&drag);
  EXPECT_EQ(ToolbarOffset(q), 800 - 672 - 2);
  drag.x = 60 + 5;
  MirvakUpdateWaitingMouse(&drag);
  EXPECT_EQ(ToolbarOffset(q), 60);
  MirvakEvent up = Event(MV_EV_MOUSE_UP, 60 + 5, 16);
  MirvakUpdateWaitingMouse(&up);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
}

TEST_F(ToolbarTest, CustomizingShowsOnlyTheNamedTools)
{
  std::vector<MVBool> before;
  for (int i = 0; i < 20; i++) before.push_back(IsToolHidden(i, MV_ASK));
  CustomizeToolbarFromCfg("n+N+");
  for (int i = 0; i < 20; i++)
    EXPECT_EQ(IsToolHidden(i, MV_ASK), (i == TOOLBAR_ARROW_LEFT || i == TOOLBAR_ARROW_RIGHT) ? 0 : before[i]) << i;
  CustomizeToolbarFromCfg("H-");
  EXPECT_TRUE(IsToolHidden(TOOLBAR_HAND, MV_ASK));
  char buf[48];
  ToolbarCustomString(buf, sizeof buf);
  EXPECT_STREQ(buf, "H-I+G+B+M+b+s+i+l+z+p+y+n+N+c-4-2-1-6-m+");
  EXPECT_TRUE(IsToolHidden(99, MV_ASK));
  EXPECT_EQ(CharOfToolForCfg(99), '?');
  EXPECT_STREQ(GetToolDescriptionFromIdentifier(99), "");
}

TEST_F(ToolbarTest, HoldingTheBigToolRepeatsAfter250ThenEvery125)
{
  Side(TOOLBAR_TOP, 900, 800);
  ShowSizeAdjust(nullptr, 0);
  ASSERT_EQ(GetRowHeightIndex(D), 0);
  MVRect r;
  ASSERT_EQ(GetToolRect(q, TOOLBAR_BIGGER, &r), MV_OK);
  plat_headless_set_time(10000);
  MirvakEvent e = Event(MV_EV_MOUSE_DOWN, r.x + 5, r.y + 5);
  ToolbarDoMouseLimited(&e, D, -1);
  EXPECT_EQ(GetRowHeightIndex(D), 1); /* at the press */
  struct {
    MVCLOCK at;
    int size;
  } ticks[] = {{10125, 1}, {10249, 1}, {10250, 2}, {10300, 2}, {10375, 3}, {10500, 4}, {10560, 4}, {10625, 5}};
  for (auto &t : ticks) {
    plat_headless_set_time(t.at);
    MirvakEvent tick;
    InitializeMirvakEvent(&tick);
    tick.what = MV_EV_TIMER;
    MirvakUpdateWaitingMouse(&tick);
    EXPECT_EQ(GetRowHeightIndex(D), t.size) << t.at;
  }
  /* dragged out of the cell it pauses */
  MirvakEvent drag = Event(MV_EV_MOUSE_DRAGGED, r.x + 5, r.y + 200);
  MirvakUpdateWaitingMouse(&drag);
  plat_headless_set_time(11000);
  MirvakEvent tick;
  InitializeMirvakEvent(&tick);
  tick.what = MV_EV_TIMER;
  MirvakUpdateWaitingMouse(&tick);
  EXPECT_EQ(GetRowHeightIndex(D), 5);
  MirvakEvent up = Event(MV_EV_MOUSE_UP, r.x + 5, r.y + 200);
  MirvakUpdateWaitingMouse(&up);
}

/* Held in the window with the application timer ticking every 250 ms beside
** it, the big tool keeps its own pace: a step at the press, the next 250 ms
** later, then one every 125 ms; out of the cell it waits, and the release
** ends it. The press falls between two application ticks. */
TEST_F(ToolbarTest, AHeldSizeToolKeepsItsPaceBetweenApplicationTicks)
{
  Side(TOOLBAR_TOP, 900, 800);
  ShowSizeAdjust(nullptr, 0);
  MVRect r;
  ASSERT_EQ(GetToolRect(q, TOOLBAR_BIGGER, &r), MV_OK);
  int size = GetRowHeightIndex(D);
  auto stepsOver = [&](u32 ms) {
    int was = size;
    RunClock(ms);
    size = GetRowHeightIndex(D);
    return size - was;
  };
  plat_headless_set_time(10130);
  UserInput(PM_LBUTTONDOWN, 0, PLAT_MOD_LBUTTON, r.x + 5, r.y + 5);
  ASSERT_TRUE(MirvakIsWaitingForMouseUp());
  EXPECT_EQ(stepsOver(0), 1); /* at the press */
  EXPECT_EQ(stepsOver(245), 0);
  EXPECT_EQ(stepsOver(5), 1);    /* 250 ms after it */
  EXPECT_EQ(stepsOver(1000), 8); /* then every 125 ms */
  UserInput(PM_MOUSEMOVE, 0, PLAT_MOD_LBUTTON, r.x + 5, r.y + 300);
  EXPECT_EQ(stepsOver(1000), 0);
  UserInput(PM_LBUTTONUP, 0, 0, r.x + 5, r.y + 300);
  EXPECT_FALSE(MirvakIsWaitingForMouseUp());
  EXPECT_EQ(stepsOver(1000), 0);
}

TEST_F(ToolbarTest, HandIconIsDrawnAtItsCellOnATopBar)
{
  Side(TOOLBAR_TOP, 801, 400);
  ASSERT_EQ(ToolbarGetCurrentTool(), TOOLBAR_HAND);
  Paint();
  MVRect r;
  ASSERT_EQ(GetToolRect(q, TOOLBAR_HAND, &r), MV_OK);
  static const uc hand[32] = {0x03, 0x80, 0x04, 0xc0, 0x04, 0xc0, 0x04, 0xc0, 0x04, 0xc0, 0x04,
                              0xf0, 0x64, 0xa8, 0x94, 0xac, 0x4c, 0xaa, 0x24, 0x0b, 0x24, 0x03,
                              0x10, 0x03, 0x10, 0x03, 0x08, 0x07, 0x04, 0x06, 0x04, 0x06};
  MirvakRGB ink = HighlightColor()[0], paper = HighlightColor()[1];
  ASSERT_NE(ink, paper);
  u32 inkPixel = plat_rgb_from_colorref(ink), paperPixel = plat_rgb_from_colorref(paper);
  int wrong = 0;
  for (int row = 0; row < 16; row++)
    for (int col = 0; col < 16; col++) {
      MVBool set = (hand[row * 2 + col / 8] >> (7 - col % 8)) & 1;
      u32 p = Pixel(r.x + 8 + col, r.y + 7 + row);
      wrong += p != (set ? inkPixel : paperPixel);
    }
  EXPECT_EQ(wrong, 0);
  /* the frame of the current tool's cell in the highlight foreground */
  EXPECT_EQ(Pixel(r.x, r.y + 5), inkPixel);
}

TEST_F(ToolbarTest, HintsNameTheToolGripAndDecoration)
{
  Side(TOOLBAR_TOP, 801, 400);
  MVRect r;
  ASSERT_EQ(GetToolRect(q, TOOLBAR_IBEAM, &r), MV_OK);
  EXPECT_STREQ(ToolbarGetDescription(D, r.x + 3, r.y + 3), "I-beam tool for selecting text or moving insertion point");
  EXPECT_STREQ(ToolbarGetDescription(D, 790, 16),
               "Toolbar\xE2\x80\x94" "double-click to cycle through decorations [color01.jpg]; right-click for menu");
  EXPECT_STREQ(ToolbarGetDescription(D, ToolbarOffset(q) + 2, 16), "To move tools left or right, drag on handle");
  CfgOptionSimpleForm(MV_SET_FALSE);
  EXPECT_EQ(std::string(GetToolDescriptionFromIdentifier(TOOLBAR_CIPY)).substr(0, 3), "\xE8\xA9\x9E");
  CfgOptionSimpleForm(MV_SET_TRUE);
  EXPECT_EQ(std::string(GetToolDescriptionFromIdentifier(TOOLBAR_CIPY)).substr(0, 3), "\xE8\xAF\x8D");
}

TEST_F(ToolbarTest, GenderLetterIsReachableOnlyWithTheMouthTool)
{
  Side(TOOLBAR_TOP, 801, 400);
  MVXY gx, gy;
  GetGenderXY(D, &gx, &gy);
  EXPECT_NE(ToolbarPointingToWhat(D, gx + 8, gy + 8), TOOLBAR_GENDER);
  ToolbarSetCurrentTool(TOOLBAR_MOUTH);
  EXPECT_EQ(ToolbarPointingToWhat(D, gx + 8, gy + 8), TOOLBAR_GENDER);
  MirvakEvent e = Event(MV_EV_MOUSE_DOWN, gx + 8, gy + 8);
  ToolbarDoMouseLimited(&e, D, -1);
  EXPECT_EQ(ToolbarGetGenderLetter(), 'W');
}

/* A small JPEG of one colour at path, written with libjpeg. */
void
WriteJpeg(const std::string &path, uc r, uc g, uc b)
{
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  uc row[8 * 3];
  for (int i = 0; i < 8; i++) {
    row[3 * i] = r;
    row[3 * i + 1] = g;
    row[3 * i + 2] = b;
  }
  JSAMPROW rows[1] = {row};
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, rows, 1);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

TEST_F(ToolbarTest, DecorationsTileCycleAndWrap)
{
  ASSERT_EQ(mkdir((dir + "/Pictures").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/Pictures/Toolbar").c_str(), 0700), 0);
  WriteJpeg(dir + "/Pictures/Toolbar/b.jpg", 0, 0, 255);
  WriteJpeg(dir + "/Pictures/Toolbar/a.jpg", 255, 0, 0);
  MvTestWriteFile(dir + "/Pictures/Toolbar/notes.txt", "not a picture");
  ASSERT_EQ(ToolbarDecorationCount(), 2);
  EXPECT_STREQ(ToolbarDecorationName(0), "a.jpg");
  EXPECT_STREQ(ToolbarDecorationName(1), "b.jpg");

  Side(TOOLBAR_TOP, 801, 400);
  Paint(); /* no color01.jpg: the bar is the toolbar colour */
  EXPECT_EQ(Pixel(790, 16), plat_rgb_from_colorref(ToolbarColor()[0]));
  ASSERT_EQ(ToolbarSetDecoration("b.jpg"), MV_OK);
  Paint();
  u32 p = Pixel(790, 16);
  EXPECT_GT(p & 0xFF, 0xC0u) << std::hex << p; /* blue, 0x00RRGGBB */
  ToolbarCycleDecoration();
  EXPECT_STREQ(ToolbarGetDecoration(), "a.jpg"); /* wrapped to the first */
  ToolbarCycleDecoration();
  EXPECT_STREQ(ToolbarGetDecoration(), "b.jpg");

  SetToolbarMenuItemIndex(D, 1);
  EXPECT_STREQ(ToolbarGetDecoration(), "solid");
  SetToolbarMenuItemIndex(D, 3);
  EXPECT_STREQ(ToolbarGetDecoration(), "a.jpg");
  SetToolbarMenuItemIndex(D, 5); /* beyond the list */
  EXPECT_STREQ(ToolbarGetDecoration(), "a.jpg");
  /* the colour choice: cancelled, nothing changes; chosen, the bar is solid in it */
  MirvakRGB before = ToolbarColor()[0];
  plat_headless_script_color(0, 0);
  SetToolbarMenuItemIndex(D, 2);
  EXPECT_STREQ(ToolbarGetDecoration(), "a.jpg");
  plat_headless_script_color(1, 0x00123456);
  SetToolbarMenuItemIndex(D, 2);
  EXPECT_STREQ(ToolbarGetDecoration(), "solid");
  EXPECT_NE(ToolbarColor()[0], before);
  ToolbarColor()[0] = before;
  EXPECT_EQ(MvTestNextReport(), "");
}

TEST_F(ToolbarTest, DecorationIsAPlainFileName)
{
  ToolbarInitialize();
  for (const char *bad : {"../secret.jpg", "sub/x.jpg", "/etc/x.jpg", "a..jpg"}) {
    EXPECT_EQ(ToolbarSetDecoration(bad), MV_ERR_NAME) << bad;
    CfgReadLine((std::string("toolbarDeco=") + bad).c_str(), nullptr);
    EXPECT_STREQ(ToolbarGetDecoration(), "color01.jpg") << bad;
  }
  CfgReadLine("toolbarDeco=?", nullptr);
  EXPECT_STREQ(ToolbarGetDecoration(), "solid");
}

TEST_F(ToolbarTest, PressesOnTheBarReachTheTools)
{
  Side(TOOLBAR_TOP, 801, 400);
  MVRect r;
  ASSERT_EQ(GetToolRect(q, TOOLBAR_IBEAM, &r), MV_OK);
  MirvakEvent down = Event(MV_EV_MOUSE_DOWN, r.x + 5, r.y + 5);
  HandleQiangEvent(&down);
  MirvakEvent up = Event(MV_EV_MOUSE_UP, r.x + 5, r.y + 5);
  MirvakUpdateWaitingMouse(&up);
  EXPECT_EQ(ToolbarGetCurrentTool(), TOOLBAR_IBEAM);
  /* released outside its cell, a press does nothing */
  ASSERT_EQ(GetToolRect(q, TOOLBAR_HAND, &r), MV_OK);
  down = Event(MV_EV_MOUSE_DOWN, r.x + 5, r.y + 5);
  HandleQiangEvent(&down);
  up = Event(MV_EV_MOUSE_UP, r.x + 5, r.y + 100);
  MirvakUpdateWaitingMouse(&up);
  EXPECT_EQ(ToolbarGetCurrentTool(), TOOLBAR_IBEAM);
  /* a right press off the tools opens the bar's popup; on a tool, nothing */
  int popups = plat_headless_popups();
  MirvakEvent right = Event(MV_EV_MOUSE_RIGHT_DOWN, r.x + 5, r.y + 5);
  HandleMouseRightDown(&right);
  EXPECT_EQ(plat_headless_popups(), popups);
  plat_headless_script_menu(1);
  right = Event(MV_EV_MOUSE_RIGHT_DOWN, 790, 16);
  HandleMouseRightDown(&right);
  EXPECT_EQ(plat_headless_popups(), popups + 1);
  EXPECT_STREQ(ToolbarGetDecoration(), "solid");
}

/* ---- Option windows ------------------------------------------------------ */

/* The transformation and toolbar choices have no menu item of their own: the
** Advanced Options window, which the Options menu opens, carries a button for
** each, and pressing it opens that window. */
TEST_F(MenusTest, AdvancedOptionsOpensTheTransformationAndToolbarWindows)
{
  UUInitialize();
  DoMenuCommand(nullptr, MV_CMD_ADVANCED_OPTIONS);
  ASSERT_NE(VVCurrent(), nullptr);
  Wenjian *adv = VVWenjian(VVCurrent());
  ASSERT_STREQ(WjTitle(adv), ADVANCED_OPTIONS_TITLE);
  const std::string t = All(adv);
  const struct {
    const char *command, *title;
  } windows[] = {{"xforms", TRANSFORMATION_OPTIONS_TITLE}, {"tbar", TOOLBAR_OPTIONS_TITLE}};
  for (const auto &wanted : windows) {
    SCOPED_TRACE(wanted.command);
    EXPECT_NE(t.find(std::string("cmd='") + wanted.command + "'"), std::string::npos);
    EXPECT_EQ(UUProcessButton(nullptr, adv, wanted.command, 0, 0), MV_OK);
    ASSERT_NE(VVCurrent(), nullptr);
    EXPECT_STREQ(WjTitle(VVWenjian(VVCurrent())), wanted.title);
  }
  EXPECT_EQ(SayIfSorry(), 0);
}

} // namespace
