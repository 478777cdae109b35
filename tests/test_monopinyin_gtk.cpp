/* Monospace Pinyin (ZDL) at the small text sizes, on a real display with a
** window manager (openbox): the user chooses the font and each size from the
** menus by their keys (xdotool), and the screen shows every letter whole in
** its fixed cell: each stem and each side of a bowl dark, each tone mark
** over its vowel. Once, at size 5 the right side of every "o" was left a
** faint grey ("omega" read "cmega"), and at size 6 "O" read "C". */
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ch_zinum.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"
#include "mvtest.h"
#include "shell/ch_event.h"
#include "shell/ch_vis.h"
#include "plat_int.h"
#include "openbox_testutil.h"
#include <gdk/gdkx.h> /* after the program's headers: Xlib's macros would clash with their names */

namespace {

const char *const kGentium = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";

bool
Shell(const std::string &cmd)
{
  return system(cmd.c_str()) == 0;
}

/* A letter, how far down its ink a row crosses it (in fifths), and how many
** dark runs that row meets: the stems or the sides of its bowl. */
struct Stems {
  char c;
  int fifths, runs;
};
const Stems kStems[] = {
    {'o', 2, 2}, {'n', 3, 2}, {'u', 2, 2}, {'m', 3, 3}, {'h', 4, 2}, {'d', 4, 2}, {'b', 4, 2}, {'p', 1, 2},
    {'q', 1, 2}, {'a', 4, 2}, {'e', 1, 2}, {'v', 1, 2}, {'O', 2, 2}, {'0', 2, 2}, {'H', 1, 2}, {'U', 2, 2},
    {'D', 2, 2}, {'Q', 2, 2}, {'A', 4, 2}, {'V', 1, 2}, {'M', 4, 3},
};
/* Vowels with tone marks and the letter each stands on. */
struct Marked {
  const char *v;
  char base;
};
const Marked kMarked[] = {
    {"ā", 'a'}, {"á", 'a'}, {"ǎ", 'a'}, {"à", 'a'}, {"ē", 'e'}, {"é", 'e'}, {"ě", 'e'}, {"è", 'e'},
    {"ō", 'o'}, {"ó", 'o'}, {"ǒ", 'o'}, {"ò", 'o'}, {"ū", 'u'}, {"ú", 'u'}, {"ǔ", 'u'}, {"ù", 'u'},
    {"ü", 'u'}, {"ǖ", 'u'}, {"ǘ", 'u'}, {"ǚ", 'u'}, {"ǜ", 'u'}, {"Ō", 'O'}, {"Ó", 'O'}, {"Ǒ", 'O'},
    {"Ò", 'O'}, {"Ū", 'U'}, {"Ǔ", 'U'}, {"Ǖ", 'U'}, {"Ǜ", 'U'},
};

class MonospacePinyinGtk : public OpenboxWindowsGtkTest {
protected:
  void SetUp() override
  {
    if (access(kGentium, R_OK) != 0) GTEST_SKIP() << "the pinned pinyin font is not installed";
    OpenboxWindowsGtkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    plat_set_menu_keys(KeyIsLeftToMenus); /* Alt and a letter open a menu, as in the program */
    ASSERT_EQ(UseFtPinyinFont(kGentium), MV_OK);
    SetMirvakFontSettingPinyin('f');
    CfgOptionSmoothText(MV_SET_TRUE);
    Size(900, 300);
  }
  void TearDown() override
  {
    if (dpy != nullptr && !IsSkipped()) SetMirvakFontSettingPinyin('f');
    OpenboxWindowsGtkTest::TearDown();
  }
  /* Keys typed into the main window, which the window manager has made the
  ** active one (xdotool's key names). */
  bool Keys(const std::string &keys)
  {
    plat_window_activate(QiangOSWin(q));
    if (!PumpUntil([&] { return QiangIsActiveOSWin(q, MV_ASK) != 0; })) return false;
    GtkWidget *top = GTK_WIDGET(plat_gtk_parent_window(QiangOSWin(q)));
    return Shell("xdotool windowfocus --sync " + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top))) +
                 " key " + keys);
  }
  /* Whether a menu is open on the screen. */
  static bool MenuShown()
  {
    bool shown = false;
    GList *all = gtk_window_list_toplevels();
    for (GList *l = all; l && !shown; l = l->next) {
      GtkWidget *child = gtk_bin_get_child(GTK_BIN(l->data));
      shown = child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(l->data));
    }
    g_list_free(all);
    return shown;
  }
  /* A menu opened with Alt and its letter, and its item chosen by its
  ** letter, as a user does it. */
  bool MenuKeys(const char *menuLetter, const std::string &itemLetter)
  {
    if (!Keys(std::string("alt+") + menuLetter)) return false;
    if (!PumpUntil([] { return MenuShown(); })) return false;
    return Shell("xdotool key " + itemLetter);
  }
};

/* A picture of the client area as the screen shows it. */
struct Shot {
  GdkPixbuf *pb = nullptr;
  ~Shot()
  {
    if (pb) g_object_unref(pb);
  }
  int Gray(int x, int y) const
  {
    u32 p = PixbufPixel(pb, x, y);
    return (int)(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
  }
  bool Dark(int x, int y) const { return Gray(x, y) < 128; }
  /* The rows of cell (x0, y0, w, h) that hold any ink, top and bottom; -1
  ** when none does. */
  void InkRows(int x0, int y0, int w, int h, int *top, int *bottom) const
  {
    *top = *bottom = -1;
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++)
        if (Gray(x, y) < 200) {
          if (*top < 0) *top = y;
          *bottom = y;
        }
  }
  /* The dark runs row y meets between x0 and x0 + w. */
  int Runs(int x0, int w, int y) const
  {
    int runs = 0;
    for (int x = x0; x < x0 + w; x++) runs += Dark(x, y) && (x == x0 || !Dark(x - 1, y));
    return runs;
  }
  /* The cell as text, a row a line ('#' dark, '+' grey, '.' light). */
  std::string Art(int x0, int y0, int w, int h) const
  {
    std::string s;
    for (int y = y0; y < y0 + h; y++) {
      for (int x = x0; x < x0 + w; x++) s += Dark(x, y) ? '#' : Gray(x, y) < 220 ? '+' : '.';
      s += '\n';
    }
    return s;
  }
};

TEST_F(MonospacePinyinGtk, EveryLetterAndToneMarkStaysLegibleAtSizesFiveToEight)
{
  std::string plain, marked;
  for (const Stems &s : kStems) plain += s.c;
  for (const Marked &m : kMarked) marked += m.v;
  Vindo *v = Open(ROW_ANY, (plain + "\n" + marked + "\n").c_str(), "letters");
  ASSERT_NE(v, nullptr);
  MaximizeSubWindow(v);
  /* the caret after the letters and the pointer away from them, so that
  ** neither the caret nor a look-up under the pointer marks a cell */
  WjPos end = WjNBytes(VVWenjian(v));
  WjSetHighlightRange(VVWenjian(v), end, end);
  ASSERT_TRUE(Shell("xdotool mousemove 1270 1010"));

  /* Font > Monospace Pinyin (ZDL), from the keyboard */
  ASSERT_TRUE(MenuKeys("n", "m"));
  ASSERT_TRUE(PumpUntil([] { return GetMirvakFontSettingPinyin() == 'p'; })) << "the Font menu chose no monospace";
  for (int size = 5; size <= 8; size++) {
    /* Size > the size */
    ASSERT_TRUE(MenuKeys("z", std::to_string(size)));
    ASSERT_TRUE(PumpUntil([&] { return GetRowHeightIndex(D) == size; })) << "the Size menu chose no size " << size;
    Shot shot;
    shot.pb = WaitUntilScreenShowsSurface(QiangOSWin(q), 0, 0, nullptr);
    ASSERT_NE(shot.pb, nullptr) << "size " << size << ": the screen never showed the window";
    const int wid = PwidAscii(D), rowhi = D->rowhi;
    auto cellX = [&](int i) { return D->textLeftX + i * wid; };
    auto cellY = [&](int line) { return RowY(D, VVTopRow(v) + line); };
    std::vector<int> measured(256, -1); /* the row each plain letter was crossed at */
    for (size_t i = 0; i < sizeof kStems / sizeof kStems[0]; i++) {
      const Stems &s = kStems[i];
      int top, bottom, x = cellX((int)i), y0 = cellY(0);
      shot.InkRows(x, y0, wid, rowhi, &top, &bottom);
      ASSERT_GE(top, 0) << "size " << size << ": no " << s.c;
      int y = top + (bottom - top) * s.fifths / 5;
      measured[(uc)s.c] = y;
      EXPECT_EQ(shot.Runs(x, wid, y), s.runs)
          << "size " << size << ": " << s.c << " crossed " << y - top << " rows down its ink:\n"
          << shot.Art(x, y0, wid, rowhi);
    }
    for (size_t i = 0; i < sizeof kMarked / sizeof kMarked[0]; i++) {
      const Marked &m = kMarked[i];
      size_t at = 0; /* the letter it stands on, in the first line */
      while (kStems[at].c != m.base) at++;
      int x = cellX((int)i), y0 = cellY(1), y = measured[(uc)m.base] - cellY(0) + y0;
      /* the vowel as whole as that letter */
      EXPECT_EQ(shot.Runs(x, wid, y), kStems[at].runs) << "size " << size << ": " << m.v << "\n"
                                                       << shot.Art(x, y0, wid, rowhi);
      /* and its mark dark above where that letter's ink begins */
      int baseTop, baseBottom, markDark = 0;
      shot.InkRows(cellX((int)at), cellY(0), wid, rowhi, &baseTop, &baseBottom);
      for (int yy = y0; yy < baseTop - cellY(0) + y0 - 1; yy++)
        for (int xx = x; xx < x + wid; xx++) markDark += shot.Dark(xx, yy);
      EXPECT_GT(markDark, 0) << "size " << size << ": no dark mark over " << m.v << "\n" << shot.Art(x, y0, wid, rowhi);
    }
  }
}

} // namespace
