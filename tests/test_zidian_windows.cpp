/*
** Character entry windows in a headless main window: in the order window a
** drag of an item's row reorders the items, rebuilds an open character entry
** and is kept by the options, and a drop on the item's own row changes
** nothing; a Unihan report stopped with Esc while its worker reads.
*/
#include "windows_testutil.h"

#include "dict/ch_uses.h"
#include "dict/ch_zidian.h"
#include "dict/ch_ziinfo.h"
#include "shell/ch_prog.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "text/ch_point.h"
#include "text/ch_track.h"

#include <string>

namespace {

class ZiOrder : public WindowsTest {
protected:
  void Send(u32 kind, i32 x, i32 y, u32 mods) { UserInput(kind, 0, mods, x, y); }
  /* The y of the screen row showing "(c)", -1 when none does. */
  MVXY RowOf(char c)
  {
    for (MVXY y = RowY(D, 0) + 1; y < 1000; y += D->rowhi) {
      std::string row;
      if (ReadOneRowFromScreen(D, D->textLeftX, y, &row, nullptr) == MV_OK &&
          row.find(std::string("(") + c + ")") != std::string::npos)
        return RowY(D, YRow(D, y)) + 1; /* near the row's top */
    }
    return -1;
  }
  void Drag(MVXY y0, MVXY y1)
  {
    MVXY x = D->textLeftX + 4;
    Send(PM_LBUTTONDOWN, x, y0, PLAT_MOD_LBUTTON);
    ASSERT_TRUE(MirvakIsWaitingForMouseUp());
    Send(PM_MOUSEMOVE, x, y1, PLAT_MOD_LBUTTON);
    Send(PM_LBUTTONUP, x, y1, 0);
  }
  static std::string Text(Wenjian *w)
  {
    std::string s;
    WjGoToTop(w);
    for (int c; (c = WjGetUTF8Byte(w)) >= 0;) s += (char)c;
    return s;
  }
};

TEST_F(ZiOrder, DraggingAnItemReordersAndRebuildsTheEntries)
{
  Size(1200, 900);
  SetZidianOrderString(nullptr);
  /* an open character entry (no dictionary here: its items all the same) */
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_ZI);
  static const char zhong[] = "\xE4\xB8\xAD";
  AddMirvakCommandArg(&c, zhong);
  Wenjian *entry = UUNewWindowForParsedCommand(D, RowZero(), &c);
  ASSERT_NE(entry, nullptr);
  EXPECT_GT(Text(entry).find("encodings: "), 0u);

  Vindo *v = Open(RowZero(), "", ZIDIAN_CUSTOMIZE_TITLE);
  FillCustomZidianWenjian(VVWenjian(v));
  Paint();
  MVXY yu = RowOf('u'), yz = RowOf('z'), ya = RowOf('a');
  ASSERT_GT(yu, 0);
  ASSERT_GT(yz, 0);

  /* a drop on the item's own row: nothing moves, nothing is rebuilt */
  WjGoToBottom(entry);
  WjAppendStr(entry, "mark\n"); /* a rebuild would drop it */
  Drag(ya, ya);
  EXPECT_STREQ(GetZidianOrderString(), ZIDIAN_DEFAULT_ORDER);
  EXPECT_NE(Text(entry).find("mark\n"), std::string::npos);

  /* "u" dropped on the row of "z" goes before it */
  Drag(yu, yz);
  EXPECT_STREQ(GetZidianOrderString(), "uzapedsvbwinfklrcy");
  EXPECT_EQ(Text(VVWenjian(v)).find("<wow value=\"(u)"), 0u) << Text(VVWenjian(v));
  /* the entry was rebuilt in the new order: the encodings line comes first */
  Wenjian *now = nullptr;
  for (Vindo *x = VVFirstGlobal(); x; x = VVNextGlobal(x))
    if (UUNumber(VVWenjian(x)) == UU_ZI) now = VVWenjian(x);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(Text(now).find("<a href='codes.mirvak'"), 0u) << Text(now);

  /* the order survives an options round trip */
  char *text = CfgExportText();
  ASSERT_NE(text, nullptr);
  SetZidianOrderString(nullptr);
  ASSERT_EQ(CfgImportText(text, strlen(text), nullptr), MV_OK);
  MirvakFree(text);
  EXPECT_STREQ(GetZidianOrderString(), "uzapedsvbwinfklrcy");
  SetZidianOrderString(nullptr);
}

TEST_F(ZiOrder, EscStopsTheUnihanReportOnItsWorker)
{
  std::string unihan = dir + "/Text/Unihan";
  ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(unihan.c_str(), 0700), 0);
  /* a long first file: the worker is still reading when the GUI looks */
  std::string big;
  for (ZiNum z = 0x3400; z < 0x4E00; z++)
    for (int k = 0; k < 8; k++) big += "U+" + std::to_string(z) + "\tkX\tvalue\n";
  big += "U+4E2D\tkX\tvalue\n";
  MvTestWriteFile(unihan + "/Unihan_DictionaryIndices.txt", big);
  PlatMsg esc = {};
  esc.win = QiangOSWin(q);
  esc.kind = PM_KEYDOWN;
  esc.key = PLAT_KEY_ESCAPE;
  ASSERT_EQ(plat_headless_input(&esc), MV_OK);
  Wenjian *w = MakeWenjian();
  UnihanReportIntoWenjian(w, 0x4E2D, 1);
  esc.kind = PM_KEYUP;
  plat_headless_input(&esc);
  std::string t = Text(w);
  WjFree(w);
  EXPECT_NE(t.find("\n---Interrupted\n---Get Unihan Property Data: User Canceled\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Error (user-canceled): ZinIsUnihan(U+4E2D) error (BAD_FPOS?).\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("U+4E2D\tkX"), std::string::npos);
}

} // namespace
