/* What the user typed survives the keys of a real window (under an X server):
** a save in a format that cannot carry every character asks first, and one
** that writes codes in their place leaves the document marked unsaved so
** that closing still asks, a copy keeps words in angle brackets
** that are the document's text, and Alt+Left goes back without first moving
** the insertion point. The keys are X key events sent to the main window;
** the program's own dialogs are answered as a user would, with their keys. */
#include "windows_testutil.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "gtk_testutil.h"
#include "shell/ch_dilog.h"
#include "shell/ch_dilog_int.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_link.h"
#include "app/ch_quit.h"
#include <vector>

namespace {

/* gdk_test_simulate_key sends core X events, which GDK reads only when it is
** not using the XInput 2 extension; GDK looks once, when it opens the display. */
[[maybe_unused]] const int coreDeviceEvents = setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);

/* One of the program's own dialogs as it came up, and the key its user
** answered it with. */
struct Answer {
  MVKey key = 13;
  int seen = 0;
  std::string msg, msg2;
};

/* Waits (a GLib timer, so it runs inside the dialog's own loop) for a
** question or acknowledgement and answers it with its key. */
gboolean
AnswerOwnDialog(gpointer data)
{
  Answer *a = (Answer *)data;
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->osWin == nullptr || dog->status != DIALOG_STATUS_CHOICE || dog->equivKey != 0) return G_SOURCE_CONTINUE;
  a->seen++;
  a->msg = dog->msg ? dog->msg : "";
  a->msg2 = dog->msg2 ? dog->msg2 : "";
  DialogSimulateKey(a->key);
  return G_SOURCE_CONTINUE;
}

/* The GDK window of the program's main window (the one toplevel that is not
** a dialog of its own). */
GdkWindow *
MainGdkWindow(void)
{
  GdkWindow *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l != nullptr; l = l->next) {
    const char *t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t != nullptr && strstr(t, "Mirvak") != nullptr && strcmp(t, "Mirvak Dialog") != 0 &&
        gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = gtk_widget_get_window(GTK_WIDGET(l->data));
  }
  g_list_free(all);
  return found;
}

/* The open window showing the document of that title, or null. */
Vindo *
ShowingTitle(const char *title)
{
  for (Vindo *v = VVFirstGlobal(); v != nullptr; v = VVNextGlobal(v))
    if (strcmp(WjTitle(VVWenjian(v)), title) == 0) return v;
  return nullptr;
}

class KeepWorkGtk : public GtkWindowsTest {
protected:
  void SetUp() override
  {
    GtkWindowsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    plat_window_activate(QiangOSWin(q));
  }
  void TearDown() override
  {
    if (IsSkipped()) return;
    GtkWindowsTest::TearDown();
    FFFinish();
  }
  /* A plain text file holding text, opened in a window of its own. */
  Wenjian *OpenText(const std::string &name, const std::string &text)
  {
    std::string path = dir + "/" + name;
    MvTestWriteFile(path, text);
    Wenjian *w = OpenFileInNewWindow(nullptr, path.c_str());
    PumpAndUpdate(QiangOSWin(q));
    return w;
  }
  /* A key pressed and released on the main window with the modifiers of
  ** state, dispatched until done() holds. */
  bool Key(guint keyval, guint state, bool (*done)(void *), void *arg)
  {
    GdkWindow *gw = MainGdkWindow();
    if (gw == nullptr) return false;
    gdk_test_simulate_key(gw, 10, 10, keyval, (GdkModifierType)state, GDK_KEY_PRESS);
    gdk_test_simulate_key(gw, 10, 10, keyval, (GdkModifierType)state, GDK_KEY_RELEASE);
    return PumpUntil([&] { return done(arg); });
  }
};

/* Save in a format that cannot carry a character of the text: the user is
** asked first, with the first such character selected. "Save with codes"
** ('c') writes its "[U+XXXX]" code and leaves the document unsaved, so Ctrl+W
** asks before it goes; UTF-8 (Enter) and GB18030 ('g') save the text whole
** in that format; Esc leaves the file as it was. A format that holds the
** text saves it without a question. */
TEST_F(KeepWorkGtk, ASaveThatCannotCarryTheTextAsksFirst)
{
  struct Case {
    MirvakFileFormat ff;
    MVKey answer;
    const char *text, *written, *said, *first;
    bool lossy;
    MirvakFileFormat savedAs;
  } cases[] = {
      {FF_BIG5, 'c', "\xE5\xAD\x97\xE8\x8A\x82\xE6\x95\xB0\n", "x\xA6\x72[U+8282][U+6570]\r\n", /* 字节数 */
       "2 characters cannot be saved as Big5+.", "First unsavable character is \xE8\x8A\x82 [U+8282].", true, FF_BIG5},
      {FF_BIG5, 13, "\xE6\x88\x91\xE4\xBB\xAC\n", "x\xE6\x88\x91\xE4\xBB\xAC\r\n", /* 我们, as UTF-8 */
       "1 character cannot be saved as Big5+.", "First unsavable character is \xE4\xBB\xAC [U+4EEC].", false, FF_UTF8},
      {FF_LATIN1, 'g', "caf\xC3\xA9 \xE4\xB8\xAD\n", "xcaf\xA8\xA6 \xD6\xD0\r\n", /* café 中, as GB18030 */
       "1 character cannot be saved as Latin1.", "First unsavable character is \xE4\xB8\xAD [U+4E2D].", false, FF_GB},
      /* Esc: not saved, the file as it was */
      {FF_LATIN1, 27, "caf\xC3\xA9 \xE4\xB8\xAD\n", "caf\xC3\xA9 \xE4\xB8\xAD\n",
       "1 character cannot be saved as Latin1.", "First unsavable character is \xE4\xB8\xAD [U+4E2D].", true, FF_LATIN1},
      /* GB (GB18030) carries every character: saved as it is */
      {FF_GB, 0, "\xE5\xAD\x97\xE8\x8A\x82\xE6\x95\xB0\n", "x\xD7\xD6\xBD\xDA\xCA\xFD\r\n", "", "", false, FF_GB},
  };
  std::string tables = MvTestDir("keepwork-tables");
  ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
  FFInitializeFromFolder(tables.c_str());
  ASSERT_TRUE(FFBig5Available() && FFGBAvailable());
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "lossy" + std::to_string(n++) + ".txt";
    Wenjian *w = OpenText(name, c.text);
    ASSERT_NE(w, nullptr);
    WjEditingIsEnabled(w, MV_SET_TRUE);
    FileGetInfo(w)->writeFormat = c.ff; /* as the Save dialog's format choice sets it */
    /* the user types an x at the start */
    WjSetHighlightRange(w, 0, 0);
    ASSERT_TRUE(Key(GDK_KEY_x, 0, [](void *p) { return WjHasUnsavedChanges((Wenjian *)p, MV_ASK) != 0; }, w));
    /* Ctrl+S; the question is answered with the case's key */
    Answer asked;
    asked.key = c.answer;
    guint timer = g_timeout_add(10, AnswerOwnDialog, &asked);
    std::string path = dir + "/" + name;
    struct Done {
      std::string *path;
      Answer *asked;
      bool expectQuestion;
    } done = {&path, &asked, c.answer != 0};
    bool finished = Key(GDK_KEY_s, GDK_CONTROL_MASK, [](void *p) {
      Done *d = (Done *)p;
      return MvTestReadFile(*d->path).find('\r') != std::string::npos || (d->expectQuestion && d->asked->seen > 0);
    }, &done);
    ASSERT_TRUE(finished) << c.ff;
    PumpUntil([&] { return c.answer == 27 || MvTestReadFile(path).find('\r') != std::string::npos; });
    PumpAndUpdate(QiangOSWin(q));
    g_source_remove(timer);
    EXPECT_EQ(MvTestReadFile(path), c.written) << c.ff;
    EXPECT_EQ(asked.seen, c.answer != 0 ? 1 : 0) << c.ff; /* asked once, and no report after */
    EXPECT_EQ(asked.msg, c.said) << c.ff;
    EXPECT_EQ(asked.msg2.substr(0, asked.msg2.find('\n')), c.first) << c.ff;
    EXPECT_EQ(WjHasUnsavedChanges(w, MV_ASK), c.lossy) << c.ff;
    EXPECT_EQ(FileGetInfo(w)->writeFormat, c.savedAs) << c.ff;
    if (c.answer != 0) { /* the first unsavable character is selected */
      WjPos p0, p1;
      WjGetHighlightRange(w, &p0, &p1);
      EXPECT_EQ(p1 - p0, 3) << c.ff;
    }
    /* Ctrl+W: a document not saved whole is asked about (and the question
    ** cancelled). The window that goes is known by the document it shows:
    ** closing the last one opens an empty window in its place, which the
    ** allocator may put at the freed window's address. */
    Answer question;
    question.key = 27;
    timer = g_timeout_add(10, AnswerOwnDialog, &question);
    Vindo *v = WjVindo(w);
    std::string title = WjTitle(w);
    struct Gone {
      const char *title;
      Answer *q;
    } gone = {title.c_str(), &question};
    EXPECT_TRUE(Key(GDK_KEY_w, GDK_CONTROL_MASK, [](void *p) {
      Gone *g = (Gone *)p;
      return g->q->seen > 0 || ShowingTitle(g->title) == nullptr;
    }, &gone)) << c.ff;
    g_source_remove(timer);
    EXPECT_EQ(question.seen, c.lossy ? 1 : 0) << c.ff;
    if (c.lossy) {
      EXPECT_EQ(question.msg, "Unsaved changes. Save now?");
      ASSERT_EQ(ShowingTitle(title.c_str()), v) << c.ff;
      VVCloseNoSave(v, 0, 0);
    }
  }
}

/* A plain text file's words in angle brackets (a usage line, a pinyin copy of
** "<字节数>") are text: Ctrl+A, Ctrl+C puts them on the clipboard; a code
** of the markup is still left out. */
TEST_F(KeepWorkGtk, CopyKeepsWordsInAngleBracketsThatAreText)
{
  CfgOptionCopyWowCodes(MV_SET_FALSE);
  CfgOptionCopyOtherCodes(MV_SET_FALSE);
  CfgOptionWarnIfCopyingRemovedCodes(MV_SET_FALSE); /* its box would wait for an answer */
  Wenjian *w = OpenText("usage.txt", "<Z\xC3\xACji\xC3\xA9sh\xC3\xB9> k\xC4\x9By\xC7\x90 <b>y\xC7\x92u</b> <file>\n");
  ASSERT_NE(w, nullptr);
  struct Sel {
    Wenjian *w;
  } sel = {w};
  ASSERT_TRUE(Key(GDK_KEY_a, GDK_CONTROL_MASK, [](void *p) {
    return WjGetHighlightLength(((Sel *)p)->w) == WjNBytes(((Sel *)p)->w);
  }, &sel));
  ASSERT_TRUE(Key(GDK_KEY_c, GDK_CONTROL_MASK, [](void *) { return ClipSize() > 0; }, nullptr));
  gchar *text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "<Z\xC3\xACji\xC3\xA9sh\xC3\xB9> k\xC4\x9By\xC7\x90 y\xC7\x92u <file>\n");
  g_free(text);
}

/* After a link to a place further down, Alt+Left goes back to where the
** link was: its press is not also a Left that moves the insertion point
** (and the window with it) first. */
TEST_F(KeepWorkGtk, AltLeftAfterALinkGoesBack)
{
  std::string text = "<a href='#far'>far</a>\n";
  for (int i = 0; i < 120; i++) text += "line " + std::to_string(i) + "\n";
  text += "<a name='far'>here</a>\n";
  for (int i = 0; i < 40; i++) text += "more " + std::to_string(i) + "\n";
  Wenjian *w = OpenText("links.txt", text);
  ASSERT_NE(w, nullptr);
  Vindo *v = WjVindo(w);
  ASSERT_NE(v, nullptr);
  ShowInitializeDimensions(D);
  WjSetHighlightRange(w, 0, 0);
  OpenFileHREF(nullptr, w, VVTitlebarRow(v) + 1, "<a href='#far'>"); /* what a click on the link does */
  WjPos far = LAGet(w, 0);
  ASSERT_GT(far, 500);
  struct Top {
    Wenjian *w;
    WjPos far;
  } top = {w, far};
  Key(GDK_KEY_Left, GDK_MOD1_MASK, [](void *p) { return LAGet(((Top *)p)->w, 0) != ((Top *)p)->far; }, &top);
  EXPECT_EQ(LAGet(w, 0), 0) << "Alt+Left did not go back to the link";
  WjPos s = -1, e = -1;
  WjGetHighlightRange(w, &s, &e);
  EXPECT_EQ(s, 0);
  /* and Alt+Right forward again to the anchor */
  Key(GDK_KEY_Right, GDK_MOD1_MASK, [](void *p) { return LAGet(((Top *)p)->w, 0) != 0; }, &top);
  EXPECT_EQ(LAGet(w, 0), far);
  /* Alt let go before the arrow (as xdotool sends alt+Left): back all the same */
  GdkWindow *gw = MainGdkWindow();
  ASSERT_NE(gw, nullptr);
  gdk_test_simulate_key(gw, 10, 10, GDK_KEY_Left, GDK_MOD1_MASK, GDK_KEY_PRESS);
  gdk_test_simulate_key(gw, 10, 10, GDK_KEY_Left, (GdkModifierType)0, GDK_KEY_RELEASE);
  PumpUntil([&] { return LAGet(w, 0) != far; });
  EXPECT_EQ(LAGet(w, 0), 0);
}

} // namespace

namespace {
class QuitGtk : public GtkWindowsTest {};

/* A quit after long use finds many main windows open: each is only hidden
** and left to the end of the process, so that the quit takes no longer the
** more windows there are; none of their widgets is torn down one by one. */
TEST_F(QuitGtk, MainWindowsAreLeftToTheEndOfTheProcess)
{
  if (IsSkipped()) return;
  CfgOptionQuitConfirm(MV_SET_FALSE);
  std::vector<Qiang *> all{q};
  for (int i = 0; i < 4; i++) {
    Qiang *more = QiangNew();
    ASSERT_NE(more, nullptr);
    all.push_back(more);
  }
  for (Qiang *each : all) {
    QiangSetCurrent(each);
    ASSERT_NE(Open(0, "text"), nullptr);
    plat_window_show(QiangOSWin(each), PLAT_SHOW_NORMAL);
  }
  PumpAndUpdate(QiangOSWin(q));
  size_t tornDown = plat_gtk_toplevels_torn_down(), left = plat_gtk_toplevels_left_to_exit();
  ASSERT_TRUE(AppMayQuit());
  EXPECT_EQ(QiangFirst(), nullptr);
  EXPECT_EQ(plat_gtk_toplevels_torn_down(), tornDown);
  EXPECT_GE(plat_gtk_toplevels_left_to_exit(), left + all.size() - 1); /* the last may stay as the spare */
  /* none of them stays on the screen */
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr; l = l->next) {
    const char *t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t != nullptr && strstr(t, "Mirvak") != nullptr) EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(l->data))) << t;
  }
  g_list_free(tops);
}
} // namespace
