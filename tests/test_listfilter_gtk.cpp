/* The hanzi filter chosen in the Options menu of a real main window on an X
** display, with the mouse through the X server as a user chooses it
** (xdotool): Options, then Hanzi Filter, then "None (all characters)". The
** submenu checks the filter in force; a stroke-count list opened afterwards
** holds the Extension A character the filter dropped before, and its last
** line names the new choice. */
#include "windows_gtk_testutil.h"

#include <gtk/gtk.h>

#include <string>

#include "dict/ch_hzfil.h"
#include "dict/ch_uses.h"
#include "gtk_testutil.h"
#include "gtkmenu_testutil.h"
#include "strokeindex_testutil.h"

namespace {

const char *const kSpecific = "_15,442 combined GB/Big5 Hanzi only", *const kNone = "_None (all characters)";

class ListFilterGtk : public WindowsGtkTest {
protected:
  void SetUp() override
  {
    WindowsGtkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    UUInitialize();
    LoadCodeTables("listfilter-tables");
    /* two characters with two strokes: 二, and 㐀 (Extension A), which the
    ** filter drops */
    WriteStrokeIndex({{{2, 0 * 25 + 3 * 5}, 0x4E8C}, {{2, 0 * 25 + 3 * 5}, 0x3400}});
    Size(700, 500);
  }
  void TearDown() override
  {
    if (IsSkipped()) return;
    for (GtkWidget *menu : ShownMenus()) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    CfgSetHanziFilter(1);
    FFFinish();
    WindowsGtkTest::TearDown();
  }
  /* The user opens Options, then its Hanzi Filter submenu, by clicks; the
  ** submenu's item labelled label, once it is on the screen. */
  GtkWidget *OpenFilterMenuAt(const char *label)
  {
    GtkWidget *bar = MenuBarOf(QiangOSWin(q));
    GtkWidget *options = bar ? MenuItem(bar, "_Options") : nullptr;
    EXPECT_NE(options, nullptr) << "the main window has no Options menu";
    if (options == nullptr) return nullptr;
    ClickWidget(options);
    GtkWidget *filter = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (filter = ShownItem("Hanzi _Filter")) != nullptr; }))
        << "the Options menu shows no Hanzi Filter";
    if (filter == nullptr) return nullptr;
    ClickWidget(filter); /* a click on an item with a submenu opens it */
    GtkWidget *item = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (item = ShownItem(label)) != nullptr; })) << "no submenu item " << label;
    return item;
  }
  static bool Checked(const char *label)
  {
    GtkWidget *item = ShownItem(label);
    return item && GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  }
  std::string StrokeList()
  {
    Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_BIHUA, "2", nullptr);
    EXPECT_NE(w, nullptr);
    return w ? DocText(w) : "";
  }
};

} // namespace

TEST_F(ListFilterGtk, ChoosingNoneInTheOptionsMenuListsTheCharactersTheFilterDropped)
{
  const std::string rare = "\xE3\x90\x80", line = "This list was produced with \u201CHanzi filter\u201D (in the Options "
                                                  "menu) set to \u201C";
  std::string before = StrokeList();
  EXPECT_EQ(before.find(rare), std::string::npos) << before;
  EXPECT_NE(before.find("Total 1 character with 2 strokes.\n" + line + "15,442 combined GB/Big5 Hanzi only\u201D."),
            std::string::npos) << before;

  GtkWidget *none = OpenFilterMenuAt(kNone);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(Checked(kSpecific));
  EXPECT_FALSE(Checked(kNone));
  ClickWidget(none);
  ASSERT_TRUE(PumpUntil([] { return GetHanziFilter() == 0 && ShownMenus().empty(); }))
      << "the choice never came; the filter is " << GetHanziFilter();

  std::string after = StrokeList();
  EXPECT_NE(after.find(rare), std::string::npos) << after;
  EXPECT_NE(after.find("Total 2 characters with 2 strokes.\n" + line + "None (all characters)\u201D."),
            std::string::npos) << after;

  /* the submenu, opened again, checks the choice */
  ASSERT_NE(OpenFilterMenuAt(kNone), nullptr);
  EXPECT_TRUE(Checked(kNone));
  EXPECT_FALSE(Checked(kSpecific));
}
