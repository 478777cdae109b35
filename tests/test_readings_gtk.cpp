/* The copy that shows the readings, made on a real display as a new user
** makes it: Ctrl+Shift+M on a document holding 长 and 我们走了。, the
** popup's "{hanzi|pinyin} transcription" chosen with the arrow keys and
** Enter, No to the segmentation question and the message acknowledged, all
** with keys sent through the X server (xdotool) by a user of its own while
** the program runs its loops. Every word of several readings is written
** with all of them, no particle joins the word before it, and the message
** counts those words. */
#include "windows_testutil.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_xdic.h"
#include "gtk_testutil.h"
#include "mvtest.h"
#include "plat_int.h"
#include "shell/ch_dilog.h"
#include "shell/ch_dilog_int.h"
#include "text/ch_vindo.h"
#include <gdk/gdkx.h> /* after the program's headers: Xlib's macros would clash with their names */

namespace {

/* Runs an xdotool command; its standard output (a window's id for a
** search), empty when it failed or found nothing. */
std::string
Xdotool(const std::string &args)
{
  std::string out;
  FILE *f = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
  if (f == nullptr) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, f)) out += buf;
  if (pclose(f) != 0) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

/* The id of a visible window whose title is title, other than not; waits
** up to the test's patience, or until *settled; empty when none came. */
std::string
WaitForWindow(const std::string &title, const std::atomic<bool> &settled, const std::string &not_ = "")
{
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(MvTestPatience(20000));
  while (!settled && std::chrono::steady_clock::now() < until) {
    std::string ids = Xdotool("search --onlyvisible --name '^" + title + "$'");
    for (size_t at = 0; at < ids.size();) {
      size_t end = ids.find('\n', at);
      std::string id = ids.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!id.empty() && id != not_) return id;
      at = end == std::string::npos ? ids.size() : end + 1;
    }
    usleep(20 * 1000);
  }
  return "";
}

/* What the program's own dialogs asked, each once, as they came up. */
struct Seen {
  std::vector<std::string> messages;
  PlatWindow *last = nullptr;
};

/* Notes the open own dialog's message (a GLib timer: it runs inside the
** dialog's own loop, on the program's thread). */
gboolean
NoteOwnDialog(gpointer data)
{
  Seen *s = (Seen *)data;
  MirvakDialog *dog = &theOnlyMirvakDialog;
  if (dog->osWin == nullptr || dog->status != DIALOG_STATUS_CHOICE) {
    s->last = nullptr;
    return G_SOURCE_CONTINUE;
  }
  std::string m = dog->msg ? dog->msg : "";
  if (dog->osWin != s->last || s->messages.empty() || s->messages.back() != m) s->messages.push_back(m);
  s->last = dog->osWin;
  return G_SOURCE_CONTINUE;
}

class ReadingsGtk : public GtkWindowsTest {
protected:
  void SetUp() override
  {
    GtkWindowsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    if (!MvTestLinkPreparedDataFolder(dir)) GTEST_SKIP() << "no prepared data folder in " << MvTestBin();
    MirvakTreeInitialize();
    MvTestUseDataFolder(dir);
    DictInitialize();
    /* the options as a new user has them, the transcription shown in the
    ** popup as the options window's check box shows it */
    SetCurrentTransform(TransformDescription(0));
    LoadCustomTransformVisibilities("+PINYIN_HANZI");
    Size(900, 600);
    plat_window_activate(QiangOSWin(q));
  }
  void TearDown() override
  {
    if (IsSkipped()) return;
    LoadCustomTransformVisibilities("+");
    XdicForget();
    GtkWindowsTest::TearDown();
  }
};

TEST_F(ReadingsGtk, TheTranscriptionShowsEveryReadingAndCountsTheWords)
{
  Vindo *v = Open(0, "\xE9\x95\xBF\n\xE6\x88\x91\xE4\xBB\xAC\xE8\xB5\xB0\xE4\xBA\x86\xE3\x80\x82\n"); /* 长, 我们走了。 */
  ASSERT_NE(v, nullptr);
  PlatWindow *win = QiangOSWin(q);
  plat_window_invalidate(win, nullptr);
  GdkPixbuf *shot = WaitUntilScreenShowsSurface(win, 0, 0, nullptr);
  ASSERT_NE(shot, nullptr) << "the main window never showed";
  g_object_unref(shot);
  int row = FindTransformation("PINYIN_HANZI"), pos = 0;
  for (int i = 0; i < row; i++) pos += !IsTransformationHidden(i, MV_ASK);
  std::string main = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(plat_gtk_parent_window(win)))));

  /* the user, at the keyboard; settled once the command has ended (the
  ** program's loop is back from it with the copy made and no dialog open) */
  std::atomic<bool> done{false}, settled{false};
  std::string failed;
  std::thread user([&] {
    Xdotool("windowfocus --sync " + main + " key --clearmodifiers ctrl+shift+m");
    std::string form = WaitForWindow("Make transformed copy:", settled);
    if (form.empty()) {
      failed = "the popup did not come";
    } else {
      std::string keys;
      for (int i = 0; i < pos; i++) keys += " Down";
      Xdotool("windowfocus --sync " + form + " key --clearmodifiers" + keys + " Return");
      std::string question = WaitForWindow("Mirvak Dialog", settled);
      if (question.empty()) {
        failed = "the segmentation question did not come";
      } else {
        Xdotool("windowfocus --sync " + question + " key --clearmodifiers n");
        std::string message = WaitForWindow("Mirvak Dialog", settled, question);
        if (message.empty()) failed = "no message came";
        else Xdotool("windowfocus --sync " + message + " key --clearmodifiers Return");
      }
    }
    done = true;
  });
  Seen seen;
  guint timer = g_timeout_add(10, NoteOwnDialog, &seen);
  PumpUntil([&] {
    if (VVCurrent() != v && !DialogExists()) settled = true;
    return done.load();
  });
  settled = true;
  user.join();
  g_source_remove(timer);
  EXPECT_EQ(failed, "");
  Vindo *copy = VVCurrent();
  ASSERT_NE(copy, v) << "no copy was made";
  EXPECT_EQ(DocText(VVWenjian(copy)),
            "{\xE9\x95\xBF|\xE3\x80\x90\xE2\x97\x8E" "Fix:\xE2\x97\x8E" "Zh\xC7\x8Eng;\xE2\x97\x8E" "Ch\xC3\xA1ng\xE3\x80\x91}\n"
            "{\xE6\x88\x91\xE4\xBB\xAC|w\xC7\x92men} {\xE8\xB5\xB0|z\xC7\x92u} {\xE4\xBA\x86|\xE3\x80\x90\xE2\x97\x8E"
            "Fix:\xE2\x97\x8E" "le;\xE2\x97\x8Eli\xC7\x8Eo;\xE2\x97\x8Eli\xC3\xA0o\xE3\x80\x91}\xE3\x80\x82\n");
  /* {长|【◎Fix:◎Zhǎng;◎Cháng】} and {我们|wǒmen} {走|zǒu} {了|【◎Fix:◎le;◎liǎo;◎liào】}。 (a line
  ** break alone starts no sentence) */
  EXPECT_EQ(seen.messages, (std::vector<std::string>{"Show segmentation first? ('Yes' is recommended.)",
                                                     "2 ambiguities need fixing (can be suppressed in Advanced Options)"}));
  VVCloseNoSave(copy, 0, 0);
  VVCloseNoSave(v, 0, 0);
}

} // namespace
