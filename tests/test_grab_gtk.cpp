/* The pointer on a real X display (xdotool moves and clicks it as a user
** would): a character clicked in a document while the flashcards' "add
** characters" dialog is open goes into the dialog's field, Ctrl+B stays armed
** while the pointer travels to the word it is to grab, and every window
** of the program shows the cursor shape chosen for it: the grabber over the
** documents while that dialog waits, the brush over the handwriting
** window's writing square, the I-beam over the dialog's edit box; and the
** look-up pane's gloss reaches the screen when a press moves the insertion
** point. The keyboard's context-menu key opens the right-click menu where
** the insertion point stands; a wheel notch scrolls three rows, none with
** Shift or Ctrl held, and a touchpad's fractions of a notch (GTK's smooth
** scroll events) add up to notches instead of each scrolling rows of its
** own. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ch_evrec.h"
#include "base/ch_hook.h"
#include "cards/ch_learn.h"
#include "dict/ch_inslook.h"
#include "shell/ch_dilog.h"
#include "shell/ch_do.h"
#include "shell/ch_tool.h"
#include "text/ch_high.h"
#include "text/ch_point.h"
#include "text/ch_track.h"
#include "zdl/ch_zz.h"
#include "gtk_testutil.h"
#include "plat_int.h"
#include "windows_testutil.h"
#include <gdk/gdkx.h> /* after the program's headers: Xlib's macros would clash with their names */

namespace {

class GrabGtk : public WindowsTest {
protected:
  MVBool WantHeadless() override
  {
    unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
    return 0;
  }
  void TearDown() override
  {
    if (DialogExists()) DialogRestore();
    SplashClose();
    DestroyRecogWindow();
    WindowsTest::TearDown();
  }
  /* The main window on the screen showing a document. */
  Vindo *Shown(const char *text)
  {
    Vindo *v = Open(0, text);
    PlatWindow *win = QiangOSWin(q);
    plat_window_invalidate(win, nullptr);
    GdkPixbuf *shot = WaitUntilScreenShowsSurface(win, 0, 0, nullptr);
    if (shot == nullptr) return nullptr;
    g_object_unref(shot);
    return v;
  }
  /* Where the main window shows the character z (client pixels). */
  bool Find(ZiNum z, MVXY *xOut, MVXY *yOut)
  {
    MVRect r{};
    plat_window_get_client_rect(QiangOSWin(q), &r);
    for (MVXY y = 0; y < r.h; y += 2)
      for (MVXY x = 0; x < r.w; x += 2)
        if (ZiNumberAtXY(D, x, y) == z) {
          *xOut = x + 3; /* inside the character, not on its edge */
          *yOut = y + D->rowhi / 2;
          return ZiNumberAtXY(D, *xOut, *yOut) == z;
        }
    return false;
  }
  /* The user moves the pointer to (x, y) of win's client area, and clicks
  ** there when asked. */
  static void Pointer(PlatWindow *win, MVXY x, MVXY y, bool click = false)
  {
    MVRect r{};
    plat_window_get_client_rect(win, &r);
    char cmd[160];
    /* --sync waits for the pointer to move, so a click where it already is
    ** goes without it: the server takes the events in order anyway */
    snprintf(cmd, sizeof cmd, "xdotool mousemove %s%d %d%s", click ? "" : "--sync ", (int)(r.x + x), (int)(r.y + y),
             click ? " click 1" : "");
    ASSERT_EQ(system(cmd), 0) << cmd;
  }
  /* The user types keys (xdotool's words: "key ctrl+b", "type 'a b'") into
  ** the main window. */
  void Keys(const std::string &keys)
  {
    GtkWidget *top = GTK_WIDGET(plat_gtk_parent_window(QiangOSWin(q)));
    std::string cmd =
        "xdotool windowfocus --sync " + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top))) + " " + keys;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  static std::string Field()
  {
    char buf[256] = "";
    size_t offset = 0;
    if (DialogGetSelectionForInstantLookup(buf, sizeof buf, &offset) != MV_OK) return "";
    return buf;
  }
  /* Pumps until win shows the cursor c; the cursor it shows. */
  static PlatCursor WaitForCursor(PlatWindow *win, PlatCursor c)
  {
    PumpUntil([&] { return plat_test_shown_cursor(win) == c; });
    return plat_test_shown_cursor(win);
  }
};

TEST_F(GrabGtk, ClickedCharacterGoesIntoTheAddCharactersDialog)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  /* a document above, the learner's flashcard page below it */
  Vindo *cards = Open(5, "");
  ASSERT_NE(cards, nullptr);
  ASSERT_EQ(SplashCreateFile(VVWenjian(cards), "Li", "points", (dir + "/Li").c_str()), MV_OK);
  ASSERT_NE(Shown("天地人\n"), nullptr);
  MVXY x = 0, y = 0;
  ASSERT_TRUE(Find(0x5730, &x, &y)) << "地 is not on the screen";
  ASSERT_EQ(Splashomatic(VVWenjian(cards), "a"), MV_OK);
  ASSERT_TRUE(DialogHasEditControl()) << "the add characters dialog";
  /* the dialog stands aside, so that the document's characters show */
  MVRect main{};
  plat_window_get_client_rect(QiangOSWin(q), &main);
  MVRect box{};
  plat_window_get_client_rect(MirvakDialogWindow(), &box);
  plat_window_move(MirvakDialogWindow(), main.x + main.w + 20, main.y, box.w, box.h, 1);
  PumpAndUpdate(MirvakDialogWindow());

  Pointer(QiangOSWin(q), x, y);
  EXPECT_EQ(WaitForCursor(QiangOSWin(q), PLAT_CURSOR_GRAB), PLAT_CURSOR_GRAB)
      << "the documents offer their characters to the dialog";
  Pointer(QiangOSWin(q), x, y, true);
  EXPECT_TRUE(PumpUntil([] { return Field().find("地") != std::string::npos; })) << "the field holds " << Field();
  EXPECT_EQ(Field(), "地");
  EXPECT_TRUE(DialogExists()) << "the dialog stays open for more";
}

TEST_F(GrabGtk, CtrlBThenAPressOnAWordGrabsItAfterThePointerMoves)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  Vindo *v = Shown("天地人\n");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  MVXY x = 0, y = 0;
  ASSERT_TRUE(Find(0x5730, &x, &y)) << "地 is not on the screen";
  PlatWindow *win = QiangOSWin(q);
  /* the pointer rests on the text, away from 地, when the key is typed */
  Pointer(win, 4, y);
  Keys("key ctrl+b");
  ASSERT_TRUE(PumpUntil([] { return GrabMode() == 1; })) << "Ctrl+B arms the grab";
  /* the user moves to the word in a few steps and presses on it */
  Pointer(win, x / 2, y);
  Pointer(win, x, y);
  EXPECT_EQ(WaitForCursor(win, PLAT_CURSOR_GRAB), PLAT_CURSOR_GRAB) << "the grab still waits for its press";
  Pointer(win, x, y, true);
  auto count = [&] {
    std::string t = DocText(w);
    int n = 0;
    for (size_t at = t.find("地"); at != std::string::npos; at = t.find("地", at + 1)) n++;
    return n;
  };
  EXPECT_TRUE(PumpUntil([&] { return count() == 2; })) << "the document holds " << DocText(w);
  EXPECT_EQ(GrabMode(), 0) << "one press, one grab";
}

TEST_F(GrabGtk, PopUpWindowsShowTheirOwnCursors)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_NE(Shown("天地人\n"), nullptr);
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  RecogBegin(&e);
  PlatWindow *brush = RecogWindow();
  ASSERT_NE(brush, nullptr);
  PumpAndUpdate(brush);
  /* the writing square starts at (24, 16); the buttons are right of it */
  Pointer(brush, 60, 60);
  EXPECT_EQ(WaitForCursor(brush, PLAT_CURSOR_BRUSH), PLAT_CURSOR_BRUSH) << "over the writing square";
  MVRect r{};
  plat_window_get_client_rect(brush, &r);
  Pointer(brush, r.w - 20, 30);
  EXPECT_EQ(WaitForCursor(brush, PLAT_CURSOR_ARROW), PLAT_CURSOR_ARROW) << "over the buttons";
  DestroyRecogWindow();

  /* an own dialog: the I-beam over its edit box, the arrow elsewhere */
  RoverDialog line = {};
  line.prompt = "Name:";
  line.defaultValue = "Mirvak Mirvak";
  HookAskLine(&line);
  PlatWindow *dialog = MirvakDialogWindow();
  ASSERT_NE(dialog, nullptr);
  PumpAndUpdate(dialog);
  plat_window_get_client_rect(dialog, &r);
  MVXY bx = -1, by = -1;
  char buf[64];
  size_t offset;
  for (MVXY yy = 0; yy < r.h && bx < 0; yy += 2)
    for (MVXY xx = 0; xx < r.w && bx < 0; xx += 2)
      if (DialogGetTextForInstantLookup(xx, yy, buf, sizeof buf, &offset) == MV_OK) {
        bx = xx + 4;
        by = yy + 4;
      }
  ASSERT_GE(bx, 0) << "no edit box";
  Pointer(dialog, bx, by);
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_IBEAM), PLAT_CURSOR_IBEAM) << "over the edit box";
  Pointer(dialog, 2, 2);
  EXPECT_EQ(WaitForCursor(dialog, PLAT_CURSOR_ARROW), PLAT_CURSOR_ARROW) << "beside it";
}

/* A press just left of a row's first letter, where nothing is glossed,
** moves the insertion point, and the pane's gloss with it; the repaint that
** brings the drag's selection to the screen also brings the new gloss, not
** only the rows of the selection: the screen's pane never keeps the old
** gloss while the window's picture holds the new one. */
TEST_F(GrabGtk, APressLeftOfARowsFirstLetterBringsTheNewGlossToTheScreen)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  ToolbarSetCurrentTool(TOOLBAR_IBEAM);
  Vindo *v = Shown("天地\n人山水\n");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  ShowChangeInstantLookup(MV_SET_TRUE);
  MVRect sub{};
  ASSERT_EQ(VVRect(v, &sub), MV_OK);
  ASSERT_LE(sub.y + sub.h, QiangInstantLookupRect(q)->y) << "the pane lies below the sub-window";
  WjSetHighlightRange(w, 0, 0); /* the insertion point before 天 */
  MVXY rx = 0, y = 0;
  ASSERT_TRUE(Find(0x4EBA, &rx, &y)) << "人 is not on the screen";
  MVXY start = D->textLeftX - 2;
  ASSERT_EQ(ZiNumberAtXY(D, start, y), ZI_NONE) << "the press must begin beside the letter";
  ASSERT_EQ(ZiNumberAtXY(D, start + 3, y), 0x4EBAu) << "and just beside it";
  PlatWindow *win = QiangOSWin(q);
  static const char *wanted;
  auto glossed = [] { return strstr(InstantLookupGloss(), wanted) != nullptr; };
  /* beside the row: the insertion point's 天, on the screen */
  Pointer(win, start, y);
  wanted = "5929";
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(win, 0, 0, glossed);
  ASSERT_NE(shot, nullptr) << "the pane shows " << InstantLookupGloss();
  g_object_unref(shot);
  /* the press moves the insertion point to 人, and the pane follows */
  ASSERT_EQ(system("xdotool mousedown 1"), 0);
  ASSERT_TRUE(PumpUntil([] { return MirvakIsWaitingForMouseUp(); }));
  wanted = "4EBA";
  shot = WaitUntilScreenShowsSurface(win, 0, 0, glossed);
  EXPECT_NE(shot, nullptr) << "the screen's pane differs from the window's picture, which shows "
                           << InstantLookupGloss();
  if (shot) g_object_unref(shot);
  /* across 人: the selection grows, and the screen shows it with its gloss */
  Pointer(win, rx + D->rowhi / 2, y);
  shot = WaitUntilScreenShowsSurface(win, 0, 0, [] {
    return strstr(InstantLookupGloss(), wanted) != nullptr && WjGetHighlightLength(VVWenjian(VVCurrent())) > 0;
  });
  EXPECT_NE(shot, nullptr) << InstantLookupGloss();
  if (shot) g_object_unref(shot);
  ASSERT_EQ(system("xdotool mouseup 1"), 0);
  EXPECT_TRUE(PumpUntil([] { return !MirvakIsWaitingForMouseUp(); }));
  WjPos a = 0, b = 0;
  WjGetHighlightRange(w, &a, &b);
  EXPECT_EQ(a, 7) << "the selection begins at 人";
  EXPECT_EQ(b, 10) << "and ends after it";
}

/* What the pop-up menu showed: where, and whether Copy and Paste were offered. */
struct Seen {
  bool open;
  int x, y;
  bool copy, paste;
};

/* Runs inside the menu's own wait: once a pop-up menu is on the screen, notes
** what it shows and closes it. */
gboolean
WatchForPopup(gpointer data)
{
  Seen *seen = (Seen *)data;
  GList *all = gtk_window_list_toplevels();
  GtkWidget *menu = nullptr;
  for (GList *l = all; l && !menu; l = l->next) {
    GtkWidget *kid = GTK_IS_BIN(l->data) ? gtk_bin_get_child(GTK_BIN(l->data)) : nullptr;
    if (kid && GTK_IS_MENU(kid) && gtk_widget_get_mapped(kid) && gtk_widget_get_allocated_height(kid) > 1) menu = kid;
  }
  g_list_free(all);
  if (menu == nullptr) return G_SOURCE_CONTINUE;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(menu)), &seen->x, &seen->y);
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu)); /* Cut, Copy, Paste, ... */
  seen->copy = gtk_widget_get_sensitive(GTK_WIDGET(g_list_nth_data(items, 1)));
  seen->paste = gtk_widget_get_sensitive(GTK_WIDGET(g_list_nth_data(items, 2)));
  g_list_free(items);
  seen->open = true;
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
  return G_SOURCE_REMOVE;
}

TEST_F(GrabGtk, ContextMenuKeyOpensTheRightClickMenuAtTheInsertionPoint)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  Vindo *v = Shown("");
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  Keys("type 'a b'");
  ASSERT_TRUE(PumpUntil([&] { return DocText(w) == "a b"; })) << "the document holds " << DocText(w);
  MVXY ipX = 0, ipY = 0;
  ASSERT_TRUE(PumpUntil([&] { return IPGetXY(&ipX, &ipY) > 0 && ipX > D->textLeftX; }))
      << "the insertion point never stood after the text";
  MVRect client{};
  plat_window_get_client_rect(QiangOSWin(q), &client);

  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "with a selection" : "without a selection");
    if (selected) {
      Keys("key ctrl+a");
      ASSERT_TRUE(PumpUntil([&] { return WjGetHighlightLength(w) == 3; }));
    }
    Seen seen = {};
    guint watch = g_timeout_add(10, WatchForPopup, &seen);
    Keys("key Menu");
    bool opened = PumpUntil([&] { return seen.open; });
    if (!opened) g_source_remove(watch);
    ASSERT_TRUE(opened) << "the context-menu key opened no menu";
    EXPECT_NEAR(seen.x, client.x + ipX, 2) << "the menu stands at the insertion point";
    EXPECT_NEAR(seen.y, client.y + ipY, 2) << "the menu stands at the insertion point";
    EXPECT_EQ(seen.copy, selected);
    EXPECT_TRUE(seen.paste);
  }
  EXPECT_EQ(DocText(w), "a b") << "the key typed nothing";
}

TEST_F(GrabGtk, WheelNotchesScrollThreeRowsAndNoneWithShiftOrCtrl)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  std::string text;
  for (int i = 0; i < 300; i++) {
    char line[8];
    snprintf(line, sizeof line, "%03d\n", i);
    text += line;
  }
  Vindo *v = Shown(text.c_str());
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  auto top = [&] { return LAGet(w, 0) / 4; };
  Pointer(QiangOSWin(q), D->textLeftX + 20, RowY(D, VVTitlebarRow(v) + 2) + 4);
  ASSERT_EQ(system("xdotool click 5"), 0);
  ASSERT_TRUE(PumpUntil([&] { return top() == 3; })) << "a notch towards the user scrolled to row " << top();
  /* with Shift, then with Ctrl, nothing; then a plain notch away from the
  ** user: back to the top, and only there if the others did nothing */
  ASSERT_EQ(system("xdotool keydown shift click 5 keyup shift keydown ctrl click 5 keyup ctrl click 4"), 0);
  EXPECT_TRUE(PumpUntil([&] { return top() != 3; }));
  EXPECT_EQ(top(), 0) << "a turn with Shift or Ctrl held scrolled";

  /* a touchpad's quarter notches: nothing until the fourth */
  GtkWidget *area = DrawingArea(GTK_WIDGET(plat_gtk_parent_window(QiangOSWin(q))));
  ASSERT_NE(area, nullptr);
  GdkDevice *pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(area)));
  auto quarter = [&] {
    GdkEvent *ev = gdk_event_new(GDK_SCROLL);
    ev->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
    ev->scroll.send_event = TRUE;
    ev->scroll.time = GDK_CURRENT_TIME;
    ev->scroll.x = D->textLeftX + 20;
    ev->scroll.y = RowY(D, VVTitlebarRow(v) + 2) + 4;
    ev->scroll.direction = GDK_SCROLL_SMOOTH;
    ev->scroll.delta_y = 0.25; /* towards the user */
    gdk_event_set_device(ev, pointer);
    gdk_event_put(ev);
    gdk_event_free(ev);
    /* GTK hands the event to the window, which queues it; then it is handled */
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    PumpAndUpdate(QiangOSWin(q));
  };
  for (int i = 1; i <= 3; i++) {
    quarter();
    EXPECT_EQ(top(), 0) << i << " quarter notches";
  }
  quarter();
  EXPECT_EQ(top(), 3) << "four quarter notches";
}

} // namespace
