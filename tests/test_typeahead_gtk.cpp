/* Keys typed ahead of a slow program, under a window manager (openbox): the
** user answers a box and types on at once, before the program has read the
** answer. Each key typed while the box is up is the box's, and every key
** typed after the one that answered it is the window's that has the focus
** next, in order, as on a machine quick enough to have closed the box in
** between. The keys are typed with xdotool into the box once it has the
** focus, all while the program is held busy inside the box's loop, and are
** in the program's connection to the X server before it reads the first.
** Once, the keys after the answer were lost: those already read were thrown
** away with the program's own box, those not yet read went to a window
** destroyed, and GTK's boxes took them for their own after their answer. */
#include "windows_gtk_testutil.h"

#include <gdk/gdkx.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "mvtest.h"
#include "shell/ch_dilog.h"
#include "x11_testutil.h"

namespace {

/* The keys a user types into the window titled title once it has the
** focus: xdotool's arguments after "key" (or after "type" with a text). */
struct Typing {
  std::string title, xdotool;
  bool typed = false;
};

/* Runs inside the box's loop (a GLib timer) until the box has the X focus;
** then types and brings what the server sent into the program's queue of X
** events, so that none has been handled when the loop goes on. */
gboolean
TypeWhenFocused(gpointer data)
{
  Typing *t = (Typing *)data;
  Display *dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Window focus = None, root = None, parent = None, *kids = nullptr;
  int revert = 0;
  unsigned int n = 0;
  XGetInputFocus(dpy, &focus, &revert);
  /* on the box, or on the window GDK makes inside it to take the focus */
  for (int depth = 0; focus != None && focus != PointerRoot && depth < 4 && WindowTitle(dpy, focus) != t->title;
       depth++) {
    if (!XQueryTree(dpy, focus, &root, &parent, &kids, &n)) return G_SOURCE_CONTINUE;
    if (kids) XFree(kids);
    focus = parent != root ? parent : None;
  }
  if (focus == None || focus == PointerRoot || WindowTitle(dpy, focus) != t->title) return G_SOURCE_CONTINUE;
  EXPECT_EQ(system(("xdotool " + t->xdotool).c_str()), 0);
  XSync(dpy, False);
  t->typed = true;
  return G_SOURCE_REMOVE;
}

/* Runs inside the loop of the box that opens the window titled as t says
** (a GLib timer of high priority, which runs before the X events waiting are
** handled): once that window is shown, gives it the X focus and types as t
** says, all before the program has handled any event since it showed it. */
gboolean
TypeAsSoonAsShown(gpointer data)
{
  Typing *t = (Typing *)data;
  GtkWidget *shown = nullptr;
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr; l = l->next) {
    const char *title = gtk_window_get_title(GTK_WINDOW(l->data));
    if (title != nullptr && t->title == title && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      shown = GTK_WIDGET(l->data);
  }
  g_list_free(tops);
  if (shown == nullptr) return G_SOURCE_CONTINUE;
  Display *dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XFlush(dpy);
  /* the window manager shows it meanwhile, without the program's help */
  Window x = GDK_WINDOW_XID(gtk_widget_get_window(shown));
  auto viewable = [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, x, &a) && a.map_state == IsViewable;
  };
  for (int waited = 0; !viewable() && waited < MvTestPatience(20000); waited += 5) usleep(5 * 1000);
  std::string xid = std::to_string(x);
  EXPECT_EQ(system(("xdotool windowfocus --sync " + xid + " " + t->xdotool).c_str()), 0);
  XSync(dpy, False);
  t->typed = true;
  return G_SOURCE_REMOVE;
}

/* Where a test fails, a box that never got the keys meant for it would hold
** the program in its loop for good: once the test's patience is spent, each
** one still up is closed (its caller then sees no answer). */
gboolean
CloseWhatStillWaits(gpointer)
{
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr; l = l->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) && GTK_IS_DIALOG(l->data))
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
  g_list_free(tops);
  if (DialogExists()) DialogSimulateEscKey();
  return G_SOURCE_CONTINUE;
}

class TypeAheadGtk : public WindowsGtkTest {
protected:
  pid_t wm = -1;
  Display *dpy = nullptr;
  Wenjian *doc = nullptr;

  void SetUp() override
  {
    std::string why = WhyNoWindowManager();
    if (!why.empty()) GTEST_SKIP() << why;
    dpy = DisplayUnderOpenbox(MvTestDir("typeahead-openbox") + "/openbox.log", &wm);
    ASSERT_NE(dpy, nullptr);
    ASSERT_GT(wm, 0);
    WindowsGtkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Vindo *v = Open(RowZero(), "", "typed");
    ASSERT_NE(v, nullptr);
    doc = VVWenjian(v);
    WjEditingIsEnabled(doc, MV_SET_TRUE);
    plat_window_activate(QiangOSWin(q));
    ASSERT_TRUE(PumpUntil([&] { return plat_active_window() == QiangOSWin(q); }));
  }
  void TearDown() override
  {
    if (guard != 0) g_source_remove(guard);
    if (dpy != nullptr && !IsSkipped()) WindowsGtkTest::TearDown();
    EndOpenbox(&dpy, &wm);
  }
  guint guard = 0;
  /* Closes the boxes still up once the test's patience is spent. */
  void GuardAgainstWaitingForGood() { guard = g_timeout_add(MvTestPatience(20000), CloseWhatStillWaits, nullptr); }
  /* Types as t says once the box titled as t says has the focus, while
  ** ask() shows it; then waits until the document holds typed. */
  template <typename Ask>
  void Expect(Typing *t, Ask ask, const std::string &typed)
  {
    guint timer = g_timeout_add(10, TypeWhenFocused, t);
    ask();
    if (!t->typed) g_source_remove(timer);
    ASSERT_TRUE(t->typed) << "the box never had the focus";
    EXPECT_TRUE(PumpUntil([&] { return DocText(doc) == typed; }))
        << t->xdotool << ": the document holds \"" << DocText(doc) << "\", not \"" << typed << "\"";
  }
};

/* The program's own boxes: the key that answers, then keys for the
** document; keys that no button carries, typed before the answer, stay
** the box's and do nothing. */
TEST_F(TypeAheadGtk, KeysAfterTheAnswerOfAnOwnBoxGoToTheWindowBehindIt)
{
  Typing t{"Mirvak Dialog", "key --delay 0 Return x y"};
  Expect(&t, [] { DialogAck("Paginated."); }, "xy");
  t = Typing{"Mirvak Dialog", "key --delay 0 z n x"};
  MVKey answer = 0;
  Expect(&t, [&] { answer = DialogYesNoCancel("Go on?"); }, "xyx");
  EXPECT_EQ(answer, (MVKey)'n');
  t = Typing{"Mirvak Dialog", "key --delay 0 ctrl+d a"};
  Expect(&t, [&] { answer = DialogSaveV(nullptr, "Save changes?"); }, "xyxa");
  EXPECT_EQ(answer, (MVKey)'!');
}

/* The desktop's message box, over the main window. */
TEST_F(TypeAheadGtk, KeysAfterTheAnswerOfAMessageBoxGoToItsOwner)
{
  Typing t{"A test question", "key --delay 0 Return x y"};
  int answer = 0;
  Expect(&t, [&] { answer = plat_message_box(QiangOSWin(q), "A test question", "Go on?", PLAT_MB_OK); }, "xy");
  EXPECT_EQ(answer, PLAT_ID_OK);
}

/* The desktop's message box, whose answer opens a question of ours at
** once: a key typed into the question as soon as it is up answers it, even
** before the program has seen the focus leave the box. Once the box,
** answered, held GTK's keys until its owner had the focus (a quarter of a
** second at most), and a key typed to the question meanwhile went to the
** window behind it, which waited for the question to end. */
TEST_F(TypeAheadGtk, AKeyTypedToAQuestionAnAnswerOpensIsTheQuestions)
{
  Typing box{"A test question", "key --delay 0 Return"};
  Typing question{"Mirvak Dialog", "key --delay 0 n"};
  guint typeToQuestion = g_timeout_add_full(G_PRIORITY_HIGH, 1, TypeAsSoonAsShown, &question, nullptr);
  GuardAgainstWaitingForGood();
  MVKey answer = 0;
  Expect(&box, [&] {
    plat_message_box(QiangOSWin(q), "A test question", "Go on?", PLAT_MB_OK);
    answer = DialogYesNoCancel("And on?");
  }, "");
  if (!question.typed) g_source_remove(typeToQuestion);
  EXPECT_TRUE(question.typed) << "the question never had the focus";
  EXPECT_EQ(answer, (MVKey)'n');
}

/* The desktop's form of choices, answered by Return: a Return typed right
** after the answer is the document's, as every key after it. Once the form,
** kept up a moment after its answer, took that Return for a second answer
** of its own, written into the record of a choice that had ended. */
TEST_F(TypeAheadGtk, AReturnRightAfterTheFormsAnswerGoesToItsOwner)
{
  Typing t{"Pick a test choice", "key --delay 0 Return x Return y"};
  const char *const names[] = {"one", "two"};
  int value = 1;
  u32 mods = 0;
  MVStatus st = MV_ERROR;
  Expect(&t, [&] { st = plat_form_choose(QiangOSWin(q), 0, 0, "Pick a test choice", names, 2, &value, nullptr,
                                         nullptr, &mods); }, "x\ny");
  EXPECT_EQ(st, MV_OK);
  EXPECT_EQ(value, 1);
}

/* The desktop's file chooser saving a file: a name typed, Return at once,
** and on into the document. */
TEST_F(TypeAheadGtk, AReturnRightAfterTheNameSavesAndTheKeysAfterGoToTheOwner)
{
  std::string folder = MvTestDir("typeahead-save") + "/";
  Typing t{"Save a test file", "type --delay 0 notes.txt && xdotool key --delay 0 Return x"};
  char path[512];
  snprintf(path, sizeof path, "%suntitled", folder.c_str());
  MVStatus st = MV_ERROR;
  Expect(&t, [&] { st = plat_choose_file(QiangOSWin(q), PLAT_FILE_SAVE, "Save a test file", nullptr, 0, nullptr,
                                         nullptr, path, sizeof path); }, "x");
  EXPECT_EQ(st, MV_OK);
  EXPECT_EQ(std::string(path), folder + "notes.txt");
}

} // namespace
