/* Printing on the GTK back end (under xvfb-run): the print operation
** exports a PDF with as many pages as Paginate announces. */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

/* before the X headers, whose None and Bool macros clash with its names */
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtkunixprint.h>

#include "base/ch_cmd.h"
#include "shell/ch_dilog_int.h"
#include "draw/ch_color.h"
#include "shell/ch_print.h"
#include "shell/ch_show.h"
#include "gtk_testutil.h"
#include "plat_int.h"
#include "windows_testutil.h"

namespace {

/* The widgets of a dialog, depth first. */
void
Collect(GtkWidget *w, gpointer data)
{
  ((std::vector<GtkWidget *> *)data)->push_back(w);
  if (GTK_IS_CONTAINER(w)) gtk_container_forall(GTK_CONTAINER(w), Collect, data);
}

/* Answers the page setup once it shows: notes the left margin shown, types
** 2.54 there, chooses centimetres, clears the page number box and accepts. */
gboolean
AnswerPageSetup(gpointer data)
{
  std::string *shown = (std::string *)data;
  GList *tops = gtk_window_list_toplevels();
  gboolean again = G_SOURCE_CONTINUE;
  for (GList *l = tops; l != nullptr; l = l->next) {
    GtkWidget *d = GTK_WIDGET(l->data);
    const char *title = GTK_IS_WINDOW(d) ? gtk_window_get_title(GTK_WINDOW(d)) : nullptr;
    if (!GTK_IS_DIALOG(d) || !gtk_widget_get_visible(d) || title == nullptr || strcmp(title, "Mirvak Page Setup") != 0)
      continue;
    std::vector<GtkWidget *> all;
    gtk_container_forall(GTK_CONTAINER(d), Collect, &all);
    for (GtkWidget *w : all) {
      if (GTK_IS_ENTRY(w) && strcmp(gtk_widget_get_name(w), "Left:") == 0) {
        *shown = gtk_entry_get_text(GTK_ENTRY(w));
        gtk_entry_set_text(GTK_ENTRY(w), "2.54");
      } else if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) {
        std::string label = gtk_button_get_label(GTK_BUTTON(w));
        if (label == "Centimeters") gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
        if (label == "Print page number (bottom center)") gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), FALSE);
      }
    }
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    again = G_SOURCE_REMOVE;
    break;
  }
  g_list_free(tops);
  return again;
}

/* A reader of a named pipe: notes whether anybody opened the pipe for
** writing and drains what was written. Release() lets it go when nobody did. */
struct PipeReader {
  std::string path;
  std::atomic<bool> releasing{false}, openedByWriter{false};
  std::thread thread;
  explicit PipeReader(const std::string &p) : path(p)
  {
    thread = std::thread([this] {
      int fd = open(path.c_str(), O_RDONLY); /* returns once a writer comes */
      if (fd < 0) return;
      if (!releasing) openedByWriter = true;
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    });
  }
  void Release()
  {
    releasing = true;
    int fd = open(path.c_str(), O_RDWR); /* a writer: the reader's open returns */
    if (fd >= 0) close(fd);
    thread.join();
  }
};

/* A user at the desktop's print dialog: once the dialog shows the printer
** wanted (chosen by the settings the dialog was preset with) it presses
** Print; a message box, or the program's own acknowledgement, is read and
** acknowledged. Driven by the widgets'
** "map" signal and the dialog's own notifications, never by a clock. */
struct DesktopUser {
  std::string printer;           /* the printer to print on */
  int printPressed = 0;          /* times Print was pressed */
  std::vector<std::string> boxes; /* the texts of the message boxes shown */
  int replaced = 0;              /* times "Replace" was pressed for a file that exists */
  /* a file that another program makes a named pipe while the pages are
  ** printed (when the progress dialog shows), and that pipe's reader */
  std::string pipeWhilePrinting;
  std::unique_ptr<PipeReader> lateReader;
  gulong hook = 0;
};

/* Answers a dialog with the response set as its "answer", else OK. */
gboolean
Respond(gpointer data)
{
  GtkDialog *d = GTK_DIALOG(data);
  gint answer = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(d), "answer"));
  gtk_dialog_response(d, answer != 0 ? answer : GTK_RESPONSE_OK);
  g_object_unref(d);
  return G_SOURCE_REMOVE;
}

/* Answers the program's own dialog with Enter, as its Acknowledge button does. */
gboolean
AcknowledgeOwnDialog(gpointer)
{
  DialogSimulateKey(13);
  return G_SOURCE_REMOVE;
}

void
PressPrintIfReady(GtkPrintUnixDialog *d, DesktopUser *u)
{
  GtkPrinter *p = gtk_print_unix_dialog_get_selected_printer(d);
  if (p == nullptr || u->printer != gtk_printer_get_name(p) || g_object_get_data(G_OBJECT(d), "pressed")) return;
  g_object_set_data(G_OBJECT(d), "pressed", d);
  u->printPressed++;
  g_idle_add(Respond, g_object_ref(d));
}

void
PrinterChosen(GObject *d, GParamSpec *, gpointer data)
{
  PressPrintIfReady(GTK_PRINT_UNIX_DIALOG(d), (DesktopUser *)data);
}

gboolean
WidgetMapped(GSignalInvocationHint *, guint, const GValue *params, gpointer data)
{
  DesktopUser *u = (DesktopUser *)data;
  GObject *w = (GObject *)g_value_get_object(&params[0]);
  if (GTK_IS_PRINT_UNIX_DIALOG(w)) {
    g_signal_connect(w, "notify::selected-printer", G_CALLBACK(PrinterChosen), u);
    PressPrintIfReady(GTK_PRINT_UNIX_DIALOG(w), u);
  } else if (GTK_IS_WINDOW(w) && !u->pipeWhilePrinting.empty() && !u->lateReader &&
             g_strcmp0(gtk_window_get_title(GTK_WINDOW(w)), "Mirvak print status") == 0) {
    unlink(u->pipeWhilePrinting.c_str());
    if (mkfifo(u->pipeWhilePrinting.c_str(), 0600) == 0)
      u->lateReader = std::make_unique<PipeReader>(u->pipeWhilePrinting);
  } else if (GTK_IS_WINDOW(w) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(w)), "Mirvak Dialog") == 0 &&
             theOnlyMirvakDialog.msg != nullptr && !g_object_get_data(w, "read")) {
    /* the program's own acknowledgement: its lines, then Enter */
    g_object_set_data(w, "read", w);
    std::string text = theOnlyMirvakDialog.msg;
    if (theOnlyMirvakDialog.msg2 && *theOnlyMirvakDialog.msg2) text += std::string("\n") + theOnlyMirvakDialog.msg2;
    u->boxes.push_back(text);
    g_idle_add(AcknowledgeOwnDialog, nullptr);
  } else if (GTK_IS_MESSAGE_DIALOG(w) && !g_object_get_data(w, "read")) { /* a box may map twice */
    g_object_set_data(w, "read", w);
    gchar *text = nullptr;
    g_object_get(w, "text", &text, nullptr);
    /* the print dialog's question about a file that exists: Replace */
    GtkWidget *replace = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
    if (replace != nullptr) {
      u->replaced++;
      g_object_set_data(w, "answer", GINT_TO_POINTER(GTK_RESPONSE_ACCEPT));
    } else {
      u->boxes.push_back(text ? text : "");
    }
    g_free(text);
    g_idle_add(Respond, g_object_ref(w));
  }
  return TRUE; /* stay for the next one */
}

/* Page count of a PDF as pdfinfo reads it; -1 when it cannot. */
int
PdfPages(const std::string &pdf)
{
  std::string info;
  FILE *p = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[2048];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) info.append(buf, n);
  pclose(p);
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
}

class PrintGtk : public WindowsTest {
protected:
  MVBool WantHeadless() override
  {
    unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
    return 0;
  }
  void TearDown() override
  {
    plat_gtk_print_export_to(nullptr);
    plat_gtk_print_preset(nullptr);
    if (user.hook) g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), user.hook);
    WindowsTest::TearDown();
  }
  DesktopUser user;
  /* A document of about `pages` pages (rows numbered) in a new window; null
  ** when GTK lists no printer. */
  Vindo *DocumentOfPages(int pages)
  {
    Vindo *v = Open(0, "");
    u32 lines = 0;
    if (v == nullptr || GetLinesPerPageForPagination(v, &lines) != MV_OK || lines < 3) return nullptr;
    std::string text;
    for (u32 i = 0; i < (u32)pages * lines; i++) text += "row " + std::to_string(i) + "\n";
    WjAppendStr(VVWenjian(v), text.c_str());
    WjGoToTop(VVWenjian(v));
    return v;
  }
  /* The user chooses "Print to File" with this output and pages first to
  ** last in the dialog, and presses Print. */
  void ChoosePrintToFile(const std::string &uri, int first, int last)
  {
    GtkPrintSettings *s = gtk_print_settings_new();
    gtk_print_settings_set_printer(s, "Print to File");
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
    GtkPageRange r{first - 1, last - 1};
    gtk_print_settings_set_page_ranges(s, &r, 1);
    plat_gtk_print_preset(s);
    g_object_unref(s);
    user.printer = "Print to File";
    if (user.hook == 0) /* one watcher for the test, removed as it ends */
      user.hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, WidgetMapped, &user, nullptr);
  }
  /* Runs Paginate on v: the lines per page its acknowledgement announces
  ** (0 when it announced none). */
  u32 PaginateSays(Vindo *v)
  {
    if (user.hook == 0)
      user.hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, WidgetMapped, &user, nullptr);
    size_t before = user.boxes.size();
    DoPaginate(v);
    EXPECT_EQ(user.boxes.size(), before + 1) << "Paginate acknowledges";
    if (user.boxes.size() != before + 1) return 0;
    size_t at = user.boxes.back().find("\nPrinting ");
    EXPECT_NE(at, std::string::npos) << user.boxes.back();
    return at == std::string::npos ? 0 : (u32)atoi(user.boxes.back().c_str() + at + 10);
  }
  /* The screen's page break near line `near` of v's document (lines
  ** counted from 1): the line the dotted line is drawn under, with the
  ** window's top a few lines above it; 0 when none shows there. */
  u32 ScreenBreakAfter(Vindo *v, u32 near)
  {
    Wenjian *w = VVWenjian(v);
    VVSetCurrent(v);
    u32 top = LAGoNthLine(w, near > 3 ? near - 3 : 0);
    QiangIsActiveOSWin(q, MV_SET_TRUE);
    plat_window_invalidate(QiangOSWin(q), nullptr);
    PumpAndUpdate(QiangOSWin(q));
    u32 dot = plat_rgb_from_colorref(HighlightColor()[1]); /* the line under the dots */
    for (MVRow r = VVTopRow(v); r <= VVBottomRow(v); r++)
      if (Pixel(D->textLeftX + 100, RowY(D, r) + D->rowhi - 1) == dot) return top + (u32)(r - VVTopRow(v)) + 1;
    return 0;
  }
  /* Prints v to the file path, pages first to last, where the job is to
  ** fail: the one box the user was shown, a print error ("" when none). */
  std::string PrintToFileFails(Vindo *v, const std::string &path, int first, int last)
  {
    gchar *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    ChoosePrintToFile(uri, first, last);
    g_free(uri);
    size_t before = user.boxes.size();
    MVStatus st = PrintOnPaper(v);
    EXPECT_NE(st, MV_OK);
    EXPECT_NE(st, MV_ERR_CANCELED);
    EXPECT_EQ(user.boxes.size(), before + 1);
    if (user.boxes.size() != before + 1) return "";
    EXPECT_EQ(user.boxes.back().rfind("Print error (", 0), 0u) << user.boxes.back();
    return user.boxes.back();
  }
};

TEST_F(PrintGtk, ExportedPdfHasThePagesPaginateAnnounced)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  Vindo *v = Open(0, "");
  ASSERT_NE(v, nullptr);
  u32 lines = 0;
  if (GetLinesPerPageForPagination(v, &lines) == MV_ERR_PRT_ENUM_ZERO) GTEST_SKIP() << "GTK lists no printer";
  ASSERT_GT(lines, 2u);
  std::string text;
  for (u32 i = 0; i < 2 * lines + 1; i++) text += "row " + std::to_string(i) + "\n";
  Wenjian *w = VVWenjian(v);
  WjAppendStr(w, text.c_str());
  WjGoToTop(w);
  std::string pdf = dir + "/gtk.pdf";
  plat_gtk_print_export_to(pdf.c_str());
  ASSERT_EQ(PrintOnPaper(v), MV_OK);
  std::string info;
  FILE *p = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[2048];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) info.append(buf, n);
  pclose(p);
  size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  /* 2 x lines + 1 rows, the last one empty after the final newline: 3 pages */
  EXPECT_EQ(atoi(info.c_str() + at + 6), 3);
}

/* The print dialog's own choices reach the job: its printer ("Print to
** File", the desktop's file printer, whatever other printers there are), its
** output file and its page range. A job that cannot write its output is
** reported to the user. */
/* The print status dialog shows over its owner and whole on the screen,
** the owner reaching below the screen's bottom or not, and wide enough
** for its title beside the frame's buttons. */
TEST_F(PrintGtk, TheStatusDialogShowsOverItsOwnerOnTheScreen)
{
  PlatWindow *win = QiangOSWin(q);
  i32 sw = 0, sh = 0;
  plat_screen_size(&sw, &sh);
  const MVRect owners[] = {{10, 10, 600, 400}, {300, sh - 150, 600, 400}};
  for (const MVRect &o : owners) {
    plat_window_move(win, o.x, o.y, o.w, o.h, 1);
    MVRect client{};
    ASSERT_TRUE(PumpUntil([&] {
      plat_window_get_client_rect(win, &client);
      return client.y >= o.y && client.w == o.w;
    }));
    plat_print_progress_open(win);
    GtkWidget *box = nullptr;
    GList *tops = gtk_window_list_toplevels();
    for (GList *l = tops; l != nullptr; l = l->next)
      if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Mirvak print status") == 0) box = GTK_WIDGET(l->data);
    g_list_free(tops);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(box); }));
    GdkRectangle fr{};
    ASSERT_TRUE(PumpUntil([&] {
      gdk_window_get_frame_extents(gtk_widget_get_window(box), &fr);
      return fr.width > 1;
    }));
    EXPECT_GE(fr.x, 0) << o.y;
    EXPECT_GE(fr.y, 0) << o.y;
    EXPECT_LE(fr.x + fr.width, sw) << o.y;
    EXPECT_LE(fr.y + fr.height, sh) << o.y << ": below the screen";
    EXPECT_NEAR(fr.x + fr.width / 2, client.x + client.w / 2, 2) << o.y << ": not over its owner";
    PangoLayout *title = gtk_widget_create_pango_layout(box, "Mirvak print status");
    int tw = 0;
    pango_layout_get_pixel_size(title, &tw, nullptr);
    g_object_unref(title);
    EXPECT_GE(fr.width, tw + 100) << "the title is cut";
    plat_print_progress_close();
  }
}

/* Whether top-level window a is stacked above b on the X display (no
** window manager: the toplevels are the root's children, bottom first). */
bool
StackedAbove(GtkWidget *a, GtkWidget *b)
{
  Display *dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  ::Window xa = GDK_WINDOW_XID(gtk_widget_get_window(a)), xb = GDK_WINDOW_XID(gtk_widget_get_window(b));
  ::Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) return false;
  int ia = -1, ib = -1;
  for (unsigned i = 0; i < n; i++) {
    if (kids[i] == xa) ia = (int)i;
    if (kids[i] == xb) ib = (int)i;
  }
  XFree(kids);
  return ia >= 0 && ib >= 0 && ia > ib;
}

/* The top-level window titled title, once GTK has it, or null. */
GtkWidget *
ToplevelTitled(const char *title)
{
  GtkWidget *found = nullptr;
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr; l = l->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), title) == 0) found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

/* Runs GTK's events alone, as the print job's loop does between pages (the
** program's messages wait in the queue), until done() or about three
** seconds (times the patience factor) have passed. */
template <typename Done>
bool
PumpGtkUntil(Done done)
{
  MVCLOCK start = plat_tick_ms();
  while (!done()) {
    if (plat_tick_ms() - start > (MVCLOCK)MvTestPatience(3000)) return false;
    if (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    else plat_sleep_ms(5);
  }
  return true;
}

/* The user's attempts to close or quit while the job prints. */
void
CloseFromFrame(GtkWidget *top, u32)
{
  gtk_window_close(GTK_WINDOW(top));
}

void
PressCtrlKey(GtkWidget *top, u32 keyval)
{
  GdkEvent *e = gdk_event_new(GDK_KEY_PRESS);
  e->key.window = (GdkWindow *)g_object_ref(gtk_widget_get_window(top));
  e->key.keyval = keyval;
  e->key.state = GDK_CONTROL_MASK;
  e->key.send_event = TRUE;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gdk_event_put(e);
  gdk_event_free(e);
}

/* While the print status box is up, it stays over the program's main
** windows: another main window coming to the front does not hide it, and a
** close or a quit, which waits for the job, brings it to the front. */
TEST_F(PrintGtk, TheStatusBoxStaysOverTheMainWindowsWhilePrinting)
{
  PlatWindow *owner = QiangOSWin(q);
  Qiang *q2 = QiangNew();
  ASSERT_NE(q2, nullptr);
  Size(600, 400, q2);
  PlatWindow *other = QiangOSWin(q2);
  GtkWidget *ownerTop = (GtkWidget *)plat_gtk_parent_window(owner);
  GtkWidget *otherTop = (GtkWidget *)plat_gtk_parent_window(other);
  ASSERT_TRUE(ownerTop && otherTop);
  ASSERT_TRUE(PumpGtkUntil([&] { return gtk_widget_get_mapped(ownerTop) && gtk_widget_get_mapped(otherTop); }));
  plat_window_activate(owner);
  plat_window_enable(owner, 0); /* as the job does */
  plat_print_progress_open(owner);
  GtkWidget *box = ToplevelTitled("Mirvak print status");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(PumpGtkUntil([&] { return gtk_widget_get_mapped(box) && StackedAbove(box, ownerTop); }));
  /* the user switches to the other main window */
  plat_window_activate(other);
  EXPECT_TRUE(PumpGtkUntil([&] { return StackedAbove(otherTop, ownerTop) && StackedAbove(box, otherTop); }))
      << "the other main window hides the status box";
  struct Attempt {
    const char *what;
    void (*act)(GtkWidget *, u32);
    bool onOther;
    u32 keyval;
  };
  const Attempt attempts[] = {
      {"close of the printing window", CloseFromFrame, false, 0},
      {"close of the other window", CloseFromFrame, true, 0},
      {"Ctrl+Q in the other window", PressCtrlKey, true, GDK_KEY_q},
      {"Ctrl+W in the printing window", PressCtrlKey, false, GDK_KEY_w},
  };
  for (const Attempt &a : attempts) {
    /* the box has gone below both, as a desktop may put it */
    gdk_window_lower(gtk_widget_get_window(box));
    ASSERT_TRUE(PumpGtkUntil([&] { return StackedAbove(ownerTop, box) && StackedAbove(otherTop, box); })) << a.what;
    a.act(a.onOther ? otherTop : ownerTop, a.keyval);
    EXPECT_TRUE(PumpGtkUntil([&] { return StackedAbove(box, ownerTop) && StackedAbove(box, otherTop); }))
        << a.what << ": the status box stays hidden";
  }
  /* the choice from a menu waits for the job too */
  gdk_window_lower(gtk_widget_get_window(box));
  ASSERT_TRUE(PumpGtkUntil([&] { return StackedAbove(otherTop, box); }));
  plat_post_choice(other, MV_CMD_QUIT);
  EXPECT_TRUE(PumpGtkUntil([&] { return StackedAbove(box, otherTop); })) << "Exit from the menu";
  plat_print_progress_close();
  plat_window_enable(owner, 1);
  /* what waited for the job is not carried out here */
  PlatMsg m;
  while (plat_peek_message(&m, 1, 0, 0)) plat_msg_clear(&m);
}

TEST_F(PrintGtk, PrintToFileWritesTheChosenPagesOrSaysWhyNot)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  /* the file printer alone: no printing system needs to answer */
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  Vindo *v = DocumentOfPages(5);
  ASSERT_NE(v, nullptr) << "GTK lists no printer";
  std::string pdf = dir + "/chosen name.pdf";
  gchar *uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  ChoosePrintToFile(uri, 2, 3);
  g_free(uri);
  EXPECT_EQ(PrintOnPaper(v), MV_OK);
  EXPECT_EQ(user.printPressed, 1);
  EXPECT_TRUE(user.boxes.empty()) << user.boxes[0];
  EXPECT_EQ(PdfPages(pdf), 2) << "pages 2 and 3 of five, in " << pdf;

  /* a folder that does not exist: nothing is written, and the user is told */
  EXPECT_NE(PrintToFileFails(v, dir + "/no such folder/out.pdf", 1, 1), "");
}

/* Page page (from 1) of pdf as an 8-bit grey picture at 72 dpi, stem the
** name of the file it is written to: its width, height and pixels, row by
** row; an empty picture when the page cannot be read. */
struct Grey {
  int w = 0, h = 0;
  std::string px;
  bool Dark(int x, int y) const { return (unsigned char)px[(size_t)y * w + x] < 128; }
};

Grey
PdfPageGrey(const std::string &pdf, const std::string &stem, int page)
{
  Grey g;
  std::string cmd = "pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) +
                    " -singlefile '" + pdf + "' '" + stem + "' 2>/dev/null";
  if (system(cmd.c_str()) != 0) return g;
  std::string pgm = MvTestReadFile(stem + ".pgm");
  int w = 0, h = 0, max = 0, used = 0;
  if (sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3 || w <= 0 || h <= 0) return g;
  size_t at = (size_t)used + 1;
  if (pgm.size() < at + (size_t)w * h) return g;
  g.w = w;
  g.h = h;
  g.px = pgm.substr(at, (size_t)w * h);
  return g;
}

/* The box around the dark pixels of the first page of pdf between the
** fractions x0 and x1 of its width, at 72 dpi: {left, top, right, bottom},
** or all -1 when there are none (or the page cannot be read). */
std::vector<int>
InkBox(const std::string &pdf, const std::string &stem, double x0, double x1)
{
  std::vector<int> box{-1, -1, -1, -1};
  Grey g = PdfPageGrey(pdf, stem, 1);
  for (int y = 0; y < g.h; y++)
    for (int x = (int)(g.w * x0); x < (int)(g.w * x1); x++) {
      if (!g.Dark(x, y)) continue;
      if (box[0] < 0 || x < box[0]) box[0] = x;
      if (box[1] < 0) box[1] = y;
      if (x > box[2]) box[2] = x;
      box[3] = y;
    }
  return box;
}

/* The lines of text on each page of pdf: the runs of pixel rows with dark
** pixels in the left 45% of the page (where short rows of text stand; a
** page number stands in the middle), a run broken by fewer than four light
** rows being one line (a digit's stroke can leave one light row at 72 dpi;
** the space between two lines of text is several times that). */
std::vector<int>
TextLinesPerPage(const std::string &pdf, const std::string &stem)
{
  std::vector<int> lines;
  for (int page = 1, n = PdfPages(pdf); page <= n; page++) {
    Grey g = PdfPageGrey(pdf, stem + std::to_string(page), page);
    int count = 0, light = 4;
    for (int y = 0; y < g.h; y++) {
      bool dark = false;
      for (int x = 0; x < g.w * 45 / 100 && !dark; x++) dark = g.Dark(x, y);
      if (dark && light >= 4) count++;
      light = dark ? 0 : light + 1;
    }
    lines.push_back(count);
  }
  return lines;
}

/* The page number sits on the line after a page's last row, inside what
** the paper lets a printer print: with a bottom margin smaller than the
** paper's own unprintable edge it is printed whole, as with a wide margin
** (the page holds a row fewer where that line would not be printable). */
TEST_F(PrintGtk, ThePageNumberIsPrintedWholeWhateverTheBottomMargin)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  MirvakPrintSettings saved = *GetMirvakPrintSettings();
  FoliosArePrinted(MV_SET_TRUE);
  SetPrintMarginsFromConfig("1 1 1 1 in");
  PrintForgetPrinterForTests();
  Vindo *v = DocumentOfPages(3);
  ASSERT_NE(v, nullptr) << "GTK lists no printer";
  std::vector<std::vector<int>> folios;
  for (const char *margins : {"1 1 1 1 in", "1 1 1 0.05 in"}) {
    SetPrintMarginsFromConfig(margins);
    PrintForgetPrinterForTests();
    std::string pdf = dir + "/folio " + std::to_string(folios.size()) + ".pdf";
    gchar *uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    ChoosePrintToFile(uri, 1, 1);
    g_free(uri);
    EXPECT_EQ(PrintOnPaper(v), MV_OK) << margins;
    EXPECT_EQ(PdfPages(pdf), 1) << margins;
    /* the rows stand at the left; the middle of the page holds the number */
    folios.push_back(InkBox(pdf, dir + "/folio" + std::to_string(folios.size()), 0.4, 0.6));
    EXPECT_GE(folios.back()[1], 0) << margins << ": no page number";
  }
  EXPECT_EQ(folios[1][3] - folios[1][1], folios[0][3] - folios[0][1]) << "the page number is cut";
  EXPECT_EQ(folios[1][2] - folios[1][0], folios[0][2] - folios[0][0]) << "the page number is cut";
  *GetMirvakPrintSettings() = saved;
  PrintForgetPrinterForTests();
}

/* What Paginate announces is what each printed page holds, and what the
** screen's page breaks show, before a print and after it: all three count
** rows on the page setup the print job has, also where the margins are
** smaller than the edges the paper leaves unprinted (on A4 GTK prints
** nothing within 0.25 in of the sides and the top and 0.56 in of the
** bottom). Once Paginate counted on the whole sheet: 41 rows where the page
** held 40, and the screen broke after 40 only after a print. */
TEST_F(PrintGtk, PaginateCountsTheRowsEachPrintedPageHolds)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  MirvakPrintSettings saved = *GetMirvakPrintSettings();
  FoliosArePrinted(MV_SET_TRUE);
  ShowPageBreaks(MV_SET_TRUE);
  Size(800, 600);
  int round = 0;
  for (const char *margins : {"5.080000 1.000000 2.540000 1.270000 cm", "0.1 0.1 0.1 0.1 in", "1 1 1 1 in"}) {
    SCOPED_TRACE(margins);
    SetPrintMarginsFromConfig(margins);
    PrintForgetPrinterForTests();
    Vindo *v = DocumentOfPages(3);
    ASSERT_NE(v, nullptr) << "GTK lists no printer";
    u32 announced = PaginateSays(v);
    ASSERT_GT(announced, 3u);
    EXPECT_EQ(ScreenBreakAfter(v, announced), announced) << "the screen's break before the print";

    std::string pdf = dir + "/rows " + std::to_string(++round) + ".pdf";
    gchar *uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    ChoosePrintToFile(uri, 1, 2);
    g_free(uri);
    ASSERT_EQ(PrintOnPaper(v), MV_OK);
    std::vector<int> printed = TextLinesPerPage(pdf, dir + "/rows" + std::to_string(round) + "-");
    EXPECT_EQ(printed, (std::vector<int>{(int)announced, (int)announced})) << "lines on pages 1 and 2 of " << pdf;

    EXPECT_EQ(ScreenBreakAfter(v, announced), announced) << "the screen's break after the print";
    EXPECT_EQ(PaginateSays(v), announced) << "Paginate after the print";
    EXPECT_EQ(ScreenBreakAfter(v, announced), announced) << "the screen's break after Paginate";
  }
  *GetMirvakPrintSettings() = saved;
  PrintForgetPrinterForTests();
}

/* Print to File naming a named pipe is refused with a report before
** anything opens the pipe: opening it for writing would wait for a reader,
** and the program would hang. So is a file that becomes a pipe while the
** pages are made. The next job prints as ever. */
TEST_F(PrintGtk, PrintToFileRefusesATargetThatIsNotARegularFile)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  Vindo *v = DocumentOfPages(2);
  ASSERT_NE(v, nullptr) << "GTK lists no printer";
  std::string fifo = dir + "/pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PipeReader reader(fifo);
  gchar *uri = g_filename_to_uri(fifo.c_str(), nullptr, nullptr);
  ChoosePrintToFile(uri, 1, 2);
  g_free(uri);
  MVStatus st = PrintOnPaper(v);
  EXPECT_NE(st, MV_OK);
  EXPECT_NE(st, MV_ERR_CANCELED);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].rfind("Print error (", 0), 0u) << user.boxes[0];
  EXPECT_NE(user.boxes[0].find("\nNot a regular file: " + fifo), std::string::npos) << user.boxes[0];

  std::string later = dir + "/later.pdf";
  MvTestWriteFile(later, "an older copy");
  uri = g_filename_to_uri(later.c_str(), nullptr, nullptr);
  ChoosePrintToFile(uri, 1, 2);
  g_free(uri);
  user.pipeWhilePrinting = later;
  st = PrintOnPaper(v);
  EXPECT_NE(st, MV_OK);
  EXPECT_NE(st, MV_ERR_CANCELED);
  ASSERT_NE(user.lateReader, nullptr) << "the file was not made a pipe while printing";
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_NE(user.boxes[1].find("\nNot a regular file: " + later), std::string::npos) << user.boxes[1];
  user.pipeWhilePrinting.clear();

  std::string pdf = dir + "/after.pdf";
  uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  ChoosePrintToFile(uri, 1, 2);
  g_free(uri);
  EXPECT_EQ(PrintOnPaper(v), MV_OK);
  EXPECT_EQ(PdfPages(pdf), 2);
  reader.Release();
  user.lateReader->Release();
  EXPECT_FALSE(reader.openedByWriter) << "the pipe was opened for writing";
  EXPECT_FALSE(user.lateReader->openedByWriter) << "the pipe made while printing was opened for writing";
  EXPECT_EQ(user.replaced, 2) << "the dialog asks before replacing what is there";
  struct stat sb;
  ASSERT_EQ(lstat(fifo.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode)) << "the pipe is left as it was";
}

/* Caps the size of every file the process writes once a print operation
** starts sending its document to the printer (the file printer writing its
** output): the pages are made by then, and the output cannot grow, as on a
** full disk. */
gboolean
CapWritesWhenSending(GSignalInvocationHint *, guint, const GValue *params, gpointer)
{
  GtkPrintOperation *op = GTK_PRINT_OPERATION(g_value_get_object(&params[0]));
  if (gtk_print_operation_get_status(op) == GTK_PRINT_STATUS_SENDING_DATA) {
    struct rlimit lim;
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = 2048;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  return TRUE;
}

/* The names in a folder, sorted. */
std::vector<std::string>
FolderNames(const std::string &folder)
{
  std::vector<std::string> names;
  DIR *d = opendir(folder.c_str());
  for (struct dirent *e; d != nullptr && (e = readdir(d)) != nullptr;)
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  if (d) closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

/* Print to File over a file that is there, the user agreeing to replace it,
** when the new document cannot be written whole (the disk fills up): the
** user is told, and the old file stays as it was, with nothing else left
** beside it. A print that can be written then replaces the file, which
** keeps its mode. */
TEST_F(PrintGtk, PrintToFileThatCannotBeWrittenWholeKeepsTheOldFile)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  Vindo *v = DocumentOfPages(2);
  ASSERT_NE(v, nullptr) << "GTK lists no printer";
  std::string out = dir + "/out";
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  std::string pdf = out + "/kept.pdf";
  MvTestWriteFile(pdf, "the user's old copy");
  ASSERT_EQ(chmod(pdf.c_str(), 0640), 0);
  gchar *uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  ChoosePrintToFile(uri, 1, 2);
  struct rlimit lim;
  getrlimit(RLIMIT_FSIZE, &lim);
  void (*wasXfsz)(int) = signal(SIGXFSZ, SIG_IGN); /* a write past the cap fails instead of ending the test */
  gpointer opClass = g_type_class_ref(GTK_TYPE_PRINT_OPERATION); /* its signals are made with the class */
  guint sig = g_signal_lookup("status-changed", GTK_TYPE_PRINT_OPERATION);
  gulong cap = g_signal_add_emission_hook(sig, 0, CapWritesWhenSending, nullptr, nullptr);
  MVStatus st = PrintOnPaper(v);
  g_signal_remove_emission_hook(sig, cap);
  g_type_class_unref(opClass);
  setrlimit(RLIMIT_FSIZE, &lim);
  signal(SIGXFSZ, wasXfsz);
  EXPECT_NE(st, MV_OK);
  EXPECT_NE(st, MV_ERR_CANCELED);
  EXPECT_EQ(user.replaced, 1) << "the dialog asks before replacing what is there";
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].rfind("Print error (", 0), 0u) << user.boxes[0];
  EXPECT_EQ(MvTestReadFile(pdf), "the user's old copy");
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{"kept.pdf"});

  ChoosePrintToFile(uri, 1, 2);
  g_free(uri);
  EXPECT_EQ(PrintOnPaper(v), MV_OK);
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{"kept.pdf"});
  EXPECT_EQ(user.boxes.size(), 1u);
  struct stat sb;
  ASSERT_EQ(stat(pdf.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0640u);
}

/* Print to File on a full disk: the user is told that the disk is full,
** in the system's words, and the old file stays as it was. The job runs in
** a program of its own (this test, started again) inside a small file
** system that is full but for a few bytes: the program has no room there
** but what the test leaves it. */
const char kFullDiskFolder[] = "MIRVAK_TEST_FULL_DISK";

TEST_F(PrintGtk, PrintToFileOnAFullDiskSaysTheDiskIsFull)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  const char *small = getenv(kFullDiskFolder);
  if (small == nullptr) {
    std::string folder = dir + "/small";
    std::string log = dir + "/inner.log";
    int rc = MvTestInSmallFileSystem(folder, 256, [&] {
      setenv(kFullDiskFolder, folder.c_str(), 1);
      unsetenv("GTEST_TOTAL_SHARDS"); /* the one case runs, whatever shard this is */
      unsetenv("GTEST_SHARD_INDEX");
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) return 2;
      dup2(out, 1);
      dup2(out, 2);
      std::string filter = "--gtest_filter=PrintGtk.PrintToFileOnAFullDiskSaysTheDiskIsFull";
      execl("/proc/self/exe", "test_print_gtk", filter.c_str(), (char *)nullptr);
      return 3;
    });
    if (rc == 77) GTEST_SKIP() << "this system does not let the test mount a small file system";
    std::string said = MvTestReadFile(log);
    if (said.find("[  SKIPPED ] 1 test") != std::string::npos) GTEST_SKIP() << said;
    EXPECT_EQ(rc, 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
    return;
  }
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  Vindo *v = DocumentOfPages(2);
  ASSERT_NE(v, nullptr) << "GTK lists no printer";
  std::string pdf = std::string(small) + "/kept.pdf";
  MvTestWriteFile(pdf, "the user's old copy");
  ASSERT_TRUE(MvTestFillLeaving(small, std::string(small) + "/filler", 0));
  std::string box = PrintToFileFails(v, pdf, 1, 2);
  EXPECT_NE(box.find("\n" + std::string(strerror(ENOSPC)) + ": " + pdf), std::string::npos) << box;
  EXPECT_EQ(MvTestReadFile(pdf), "the user's old copy");
  EXPECT_EQ(FolderNames(small), (std::vector<std::string>{"filler", "kept.pdf"}));
}

TEST_F(PrintGtk, PageSetupFormTakesWhatWasTyped)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  MirvakPrintSettings saved = *GetMirvakPrintSettings();
  SetPrintMarginsFromConfig("0.5 1 1 1 in");
  FoliosArePrinted(MV_SET_TRUE);
  std::string shown;
  guint answer = g_timeout_add(20, AnswerPageSetup, &shown);
  DoPageSetup();
  if (shown.empty()) g_source_remove(answer);
  EXPECT_EQ(shown, "0.500");
  EXPECT_NEAR(GetMirvakPrintSettings()->printMargin[0], 1.0, 1e-5);
  EXPECT_NEAR(GetMirvakPrintSettings()->printMargin[1], 1 / 2.54, 1e-5) << "1 read in the unit chosen";
  EXPECT_TRUE(GetMirvakPrintSettings()->centimeters);
  EXPECT_FALSE(FoliosArePrinted(MV_ASK));
  *GetMirvakPrintSettings() = saved;
}

} // namespace
