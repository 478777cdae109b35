/* Where the program's own questions stand on the screen, under a window
** manager (openbox): over the main window whose document they ask about.
**
** With Separate New Windows on, a second start naming a flashcard stack of
** another owner opens the stack in a main window of its own and asks "Are
** you ...?" before the window manager has placed that window: the question
** once stood at the screen's corner, placed by where the new window's X
** window was made rather than where it was going (the program run as users
** run it). And a choice from a list about a sub-window stands over that
** sub-window's titlebar, 64 pixels into its text, as the questions about a
** sub-window do: it once stood wherever the desktop put it. */
#include "openbox_testutil.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mvtest.h"
#include "x11_testutil.h"

namespace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  std::string Show() const
  {
    return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
  }
};

class DialogPlace : public ::testing::Test {
protected:
  std::string dir, err;
  pid_t pid = -1, wm = -1;
  Display *dpy = nullptr;

  void SetUp() override
  {
    std::string why = WhyNoProgramUnderWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    dpy = DisplayUnderOpenbox(MvTestDir("dialogplace-openbox") + "/openbox.log", &wm);
    ASSERT_NE(dpy, nullptr);
    ASSERT_GT(wm, 0);
  }
  void TearDown() override
  {
    Stop(&pid);
    EndOpenbox(&dpy, &wm);
  }

  /* A fresh folder for the program's private files, with the options given. */
  void Fresh(const std::string &name, const std::string &options)
  {
    dir = MvTestDir("dialogplace-" + name);
    err = dir + "/err";
    for (const char *sub : {"/run", "/config", "/config/mirvak"}) ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
    MvTestWriteFile(dir + "/config/mirvak/options.mirvak", options);
  }
  pid_t Start(const std::vector<std::string> &args, const std::string &errors)
  {
    pid_t p = fork();
    if (p == 0)
      ExecProgramInChild(MvTestBin() + "/mirvak", MvTestBin() + "/MirvakData", dir, dir + "/out", errors, args,
                         MIRVAK_SOURCE_DIR "/tests/lsan.supp");
    return p;
  }
  /* A flashcard stack of one card, owned by Wang-Li, at path. */
  static void WriteStackOfWangLi(const std::string &path)
  {
    MvTestWriteFile(path, "<?xml version='1.0'?>\n<stack owner='Wang-Li' reward='points'>\n<card type='qa'>\n"
                          "\t<question>\xE7\x81\xAB</question>\n\t<answer>fire</answer>\n"
                          "\t<history score='0' trials='0' recent=''>\n"
                          "\t\t<event when='2020-01-01T00:00:00Z' what='create'/>\n\t</history>\n</card>\n</stack>\n");
  }
  /* A second start handing path to the running copy: its exit code. */
  int HandOver(const std::string &path)
  {
    pid_t p = Start({path}, dir + "/err-handover");
    int status = 0;
    if (p <= 0 || waitpid(p, &status, 0) != p) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  Window WaitFor(const std::string &title)
  {
    Window w = None;
    WaitUntil([&] { return (w = MappedWindow(dpy, DefaultRootWindow(dpy), title, 2, pid)) != None; });
    return w;
  }
  /* Where the window w stands on the screen (its own area, without the
  ** frame the window manager adds). */
  Box Placed(Window w)
  {
    Box b;
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(dpy, w, &a) ||
        !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &b.x, &b.y, &child))
      return Box{};
    b.w = a.width;
    b.h = a.height;
    return b;
  }
  /* Whether the dialog stands over the main window, wholly inside it and
  ** below its top; waits for the window manager to have placed both. */
  bool StandsOver(Window dialog, Window main, std::string *seen)
  {
    return WaitUntil([&] {
      Box d = Placed(dialog), m = Placed(main);
      *seen = "the dialog " + d.Show() + ", its main window " + m.Show();
      return d.w > 0 && m.w > 0 && d.x > m.x && d.y > m.y && d.x + d.w < m.x + m.w && d.y + d.h < m.y + m.h;
    });
  }
};

/* The stack's owner asked about over the stack's own new main window. */
TEST_F(DialogPlace, TheOwnersQuestionStandsOverTheNewWindowOfItsStack)
{
  ASSERT_NO_FATAL_FAILURE(Fresh("owner", "optSeparateWindow=1\n"));
  std::string stack = dir + "/wang.mirvakfx";
  WriteStackOfWangLi(stack);
  pid = Start({}, err);
  ASSERT_GT(pid, 0);
  ASSERT_NE(WaitFor("welcome.mirvak - Mirvak"), None) << MvTestReadFile(err);
  ASSERT_EQ(HandOver(stack), 210);
  Window main = WaitFor("wang.mirvakfx - Mirvak"), question = WaitFor("Mirvak Dialog");
  ASSERT_NE(main, None) << "the stack opened no main window of its own\n" << MvTestReadFile(err);
  ASSERT_NE(question, None) << "no question about the owner came";
  std::string seen;
  EXPECT_TRUE(StandsOver(question, main, &seen)) << seen;
}

/* A window of process pid titled title, mapped or not (a window the manager
** has not taken on yet is a child of the root window); None when none. */
Window
AnyWindowTitled(Display *dpy, const std::string &title, pid_t pid)
{
  Window root, up, *kids = nullptr, found = None;
  unsigned int n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &up, &kids, &n)) return None;
  for (unsigned int i = 0; i < n && found == None; i++)
    if (WindowTitle(dpy, kids[i]) == title && WindowPid(dpy, kids[i]) == pid) found = kids[i];
  if (kids) XFree(kids);
  return found;
}

/* The first start naming a stack of another owner asks about the owner as
** its main window opens, and the manager places that window where it likes
** (no place was kept): the question, placed from where the window stood
** then, must move with it. The manager is held (stopped) until the program
** has made both windows, so that it places the main window after the
** question was placed over it; the question once stayed where the main
** window's X window was made, at the screen's corner. */
TEST_F(DialogPlace, TheOwnersQuestionStandsOverTheFirstWindowPlacedAfterIt)
{
  ASSERT_NO_FATAL_FAILURE(Fresh("first", ""));
  std::string stack = dir + "/wang.mirvakfx";
  WriteStackOfWangLi(stack);
  ASSERT_TRUE(StopWindowManager(dpy, wm));
  pid = Start({stack}, err);
  ASSERT_GT(pid, 0);
  bool made = WaitUntil([&] { return AnyWindowTitled(dpy, "Mirvak Dialog", pid) != None; });
  ASSERT_EQ(kill(wm, SIGCONT), 0);
  ASSERT_TRUE(made) << "no question about the owner came\n" << MvTestReadFile(err);
  Window main = WaitFor("wang.mirvakfx - Mirvak"), question = WaitFor("Mirvak Dialog");
  ASSERT_NE(main, None) << MvTestReadFile(err);
  ASSERT_NE(question, None);
  std::string seen;
  EXPECT_TRUE(StandsOver(question, main, &seen)) << seen;
}

/* The program's main window on the display, under openbox. */
class PopupPlaceGtk : public OpenboxWindowsGtkTest {};

/* Where the form titled "Pick a format:" stood (its frame's top-left corner)
** once the window manager had put it where it was wanted, or where it last
** stood when it never came there; it is then cancelled. */
struct FormSeen {
  GdkRectangle want{}, at{};
  int looks = 0, patience = 0;
  bool shown = false;
};

gboolean
LookAtForm(gpointer data)
{
  FormSeen *s = (FormSeen *)data;
  GList *tops = gtk_window_list_toplevels();
  GtkWidget *form = nullptr;
  for (GList *l = tops; l != nullptr; l = l->next)
    if (GTK_IS_DIALOG(l->data) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Pick a format:") == 0)
      form = GTK_WIDGET(l->data);
  g_list_free(tops);
  GdkWindow *gdkWin = form ? gtk_widget_get_window(form) : nullptr;
  if (gdkWin == nullptr || !gdk_window_is_viewable(gdkWin)) return G_SOURCE_CONTINUE;
  s->shown = true;
  gdk_window_get_frame_extents(gdkWin, &s->at);
  if ((s->at.x == s->want.x && s->at.y == s->want.y) || ++s->looks > s->patience) {
    gtk_dialog_response(GTK_DIALOG(form), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void
Chosen(u16, MVBool, MirvakEvent *)
{
}

TEST_F(PopupPlaceGtk, AChoiceAboutASubWindowStandsOverItsTitlebar)
{
  Size(800, 600);
  ASSERT_NE(Open(RowZero(), "first\n", "first"), nullptr);
  Vindo *v = Open(6, "second\n", "second");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(WaitUntilScreenShowsSurface(QiangOSWin(q), 0, 0, nullptr), nullptr);
  MVRect client{};
  plat_window_get_client_rect(QiangOSWin(q), &client);
  /* a form taken as 100 pixels high, just above the titlebar at row 6 */
  FormSeen seen;
  seen.want.x = client.x + D->textLeftX + 64;
  seen.want.y = client.y + RowY(D, VVTitlebarRow(v)) - 100;
  seen.patience = MvTestPatience(3000) / 10;
  g_timeout_add(10, LookAtForm, &seen);
  static const char *const names[] = {"UTF-8", "GB18030"};
  u16 value = 0;
  DialogChooseFromPopupV(v, "Pick a format:", 2, names, &value, Chosen);
  ASSERT_TRUE(seen.shown) << "the form never showed";
  EXPECT_EQ(seen.at.x, seen.want.x);
  EXPECT_EQ(seen.at.y, seen.want.y);
}

} // namespace
