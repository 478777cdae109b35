/* The desktop's file chooser and message box on a real X display: shown over
** the program's queue and closed with Esc as a user would, each answers
** "cancelled", and GTK has nothing to complain of (a box destroyed twice
** logs criticals on standard error). */
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>

#include "gtk_testutil.h"
#include "plat.h"

namespace {

/* What GLib, GObject and GTK logged at warning level or worse (the
** desktop's settings store, absent under the test's X server, has its own
** complaints, which are no concern of ours). */
std::mutex logged_mutex;
std::vector<std::string> logged;

void
Keep(const char *domain, const char *message)
{
  static const char *const ours[] = {"GLib", "GLib-GObject", "Gtk", "Gdk"};
  bool kept = false;
  for (const char *d : ours) kept |= g_strcmp0(domain, d) == 0;
  if (!kept) return;
  std::lock_guard<std::mutex> hold(logged_mutex);
  logged.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
}

void
OnLog(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) Keep(domain, message);
}

GLogWriterOutput
OnStructuredLog(GLogLevelFlags level, const GLogField *fields, gsize n, gpointer)
{
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
    const char *domain = nullptr, *message = nullptr;
    for (gsize i = 0; i < n; i++) {
      if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = (const char *)fields[i].value;
      if (g_strcmp0(fields[i].key, "MESSAGE") == 0) message = (const char *)fields[i].value;
    }
    Keep(domain, message);
  }
  return G_LOG_WRITER_HANDLED;
}

/* A user who finds the window titled title, gives it the focus and presses
** keys (Esc unless told), until answered is set. The window can carry its
** title before it is viewable, and a focus asked then fails (BadMatch): like
** a user, the thread tries again until the window has gone. */
std::thread
PressEscOn(const char *title, std::atomic<bool> *answered, const char *keys = "Escape")
{
  std::string cmd = std::string("xdotool search --onlyvisible --name '^") + title +
                    "$' windowfocus --sync key --clearmodifiers " + keys + " 2>/dev/null";
  return std::thread([cmd, answered] {
    while (!*answered) {
      int rc = system(cmd.c_str());
      (void)rc;
      if (!*answered) usleep(100 * 1000);
    }
  });
}

TEST(DilogGtk, BoxesClosedByEscAreCancelledAndDestroyedOnce)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  setenv("GSETTINGS_BACKEND", "memory", 1); /* the chooser's settings stay with the test */
  g_log_set_writer_func(OnStructuredLog, nullptr, nullptr);
  g_log_set_default_handler(OnLog, nullptr);
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  {
    std::lock_guard<std::mutex> hold(logged_mutex);
    logged.clear(); /* only what the boxes bring */
  }

  std::atomic<bool> answered{false};
  std::thread user = PressEscOn("Open a test file", &answered);
  PlatFileFilter filters[] = {{"All files (*.*)", "*.*"}, {"UTF-8 files (*.u8)", "*.u8"}};
  int fi = 1;
  char path[512] = "/tmp/";
  EXPECT_EQ(plat_choose_file(nullptr, PLAT_FILE_OPEN, "Open a test file", filters, 2, &fi, nullptr, path, sizeof path),
            MV_ERR_CANCELED);
  answered = true;
  user.join();
  EXPECT_EQ(fi, 1);
  EXPECT_STREQ(path, "/tmp/");

  answered = false;
  user = PressEscOn("A test question", &answered);
  EXPECT_EQ(plat_message_box(nullptr, "A test question", "Go on?", PLAT_MB_OKCANCEL), PLAT_ID_CANCEL);
  answered = true;
  user.join();

  std::lock_guard<std::mutex> hold(logged_mutex);
  for (const std::string &m : logged) ADD_FAILURE() << "logged: " << m;
  plat_shutdown();
}

/* The form tells which modifier keys were held in the press that accepted
** it: Shift+Return is a choice made with Shift, Return one without. */
TEST(DilogGtk, TheFormTellsTheShiftHeldAsItIsAccepted)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  const char *names[] = {"Sort lines", "Encode [U+]"};
  struct {
    const char *keys;
    u32 mods;
  } presses[] = {{"shift+Return", PLAT_MOD_SHIFT}, {"Return", 0}};
  for (auto &p : presses) {
    std::atomic<bool> answered{false};
    std::thread user = PressEscOn("Make transformed copy:", &answered, p.keys);
    int value = 1;
    u32 mods = 99;
    EXPECT_EQ(plat_form_choose(nullptr, 0, 0, "Make transformed copy:", names, 2, &value, nullptr, nullptr, &mods),
              MV_OK)
        << p.keys;
    answered = true;
    user.join();
    EXPECT_EQ(value, 1) << p.keys;
    EXPECT_EQ(mods, p.mods) << p.keys;
  }
  plat_shutdown();
}

/* The chooser's filters take names whatever the case of their letters, as
** the labels promise: "GB files (*.GB)" shows "a.GB" as well as "b.gb". */
struct FilterLook {
  bool looked;
  std::vector<std::string> shown;
};

gboolean
LookAtTheFilter(gpointer data)
{
  FilterLook *look = (FilterLook *)data;
  GtkWidget *chooser = MappedToplevelOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
  if (chooser == nullptr) return G_SOURCE_CONTINUE;
  GtkFileFilter *filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
  for (const char *name : {"a.GB", "b.gb", "c.Gb", "d.gbk", "e.b5", "gb"}) {
    GtkFileFilterInfo info = {};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    if (filter && gtk_file_filter_filter(filter, &info)) look->shown.push_back(name);
  }
  look->looked = true;
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  return G_SOURCE_REMOVE;
}

TEST(DilogGtk, TheChoosersFiltersTakeNamesWhateverTheirCase)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  PlatFileFilter filters[] = {{"All files (*.*)", "*.*"}, {"GB files (*.GB)", "*.gb"}};
  int fi = 1;
  char path[512] = "/tmp/";
  FilterLook look = {false, {}};
  g_idle_add(LookAtTheFilter, &look);
  EXPECT_EQ(plat_choose_file(nullptr, PLAT_FILE_OPEN, "Open a GB file", filters, 2, &fi, nullptr, path, sizeof path),
            MV_ERR_CANCELED);
  ASSERT_TRUE(look.looked);
  EXPECT_EQ(look.shown, (std::vector<std::string>{"a.GB", "b.gb", "c.Gb"}));
  plat_shutdown();
}

/* The window manager cuts a title that is wider than the dialog, and the
** form is narrow: the question is also written inside it, where it is read
** whole. */
TEST(DilogGtk, TheFormShowsItsQuestionInsideTheDialog)
{
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  unsetenv("MIRVAK_PLATFORM");
  ASSERT_EQ(plat_init(nullptr, nullptr, 0), MV_OK);
  ASSERT_EQ(plat_backend(), PLAT_BACKEND_GTK);
  static const char *const question = "How to write newlines when saving files:";
  struct Seen {
    bool dialog = false, label = false;
  } seen;
  /* once the form is up (the first idle moment of its loop), look through it and cancel it */
  g_idle_add(
      [](gpointer data) -> gboolean {
        Seen *s = (Seen *)data;
        GList *tops = gtk_window_list_toplevels();
        for (GList *l = tops; l; l = l->next) {
          GtkWidget *w = GTK_WIDGET(l->data);
          if (!GTK_IS_DIALOG(w) || g_strcmp0(gtk_window_get_title(GTK_WINDOW(w)), question) != 0) continue;
          if (!gtk_widget_get_mapped(w)) break;
          s->dialog = true;
          std::vector<GtkWidget *> todo = {w};
          while (!todo.empty()) {
            GtkWidget *c = todo.back();
            todo.pop_back();
            if (GTK_IS_LABEL(c) && g_strcmp0(gtk_label_get_text(GTK_LABEL(c)), question) == 0 &&
                gtk_widget_get_mapped(c))
              s->label = true;
            if (GTK_IS_CONTAINER(c)) {
              GList *kids = gtk_container_get_children(GTK_CONTAINER(c));
              for (GList *k = kids; k; k = k->next) todo.push_back(GTK_WIDGET(k->data));
              g_list_free(kids);
            }
          }
          gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        }
        g_list_free(tops);
        return s->dialog ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      &seen);
  const char *names[] = {"Carriage return (Mac Classic, U+000D)", "Line feed (Mac OS X or Unix, U+000A)"};
  int value = 0;
  EXPECT_EQ(plat_form_choose(nullptr, 0, 0, question, names, 2, &value, nullptr, nullptr, nullptr), MV_ERR_CANCELED);
  EXPECT_TRUE(seen.dialog);
  EXPECT_TRUE(seen.label) << "the question is only in the title";
  plat_shutdown();
}

} // namespace
