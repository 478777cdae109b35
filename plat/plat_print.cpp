/*
** plat_print.cpp: the print job. The program draws each page into a page
** surface in its own order of pages and copies; the back end copies the
** surface onto the page.
**
** Headless: a fake printer (none until a test gives one) answers scripted
** print dialogs and writes its pages into a PDF through cairo, each page
** the surface drawn, scaled from the printer's resolution to points.
** GTK: the first printer GTK lists is measured at PLAT_GTK_PRINT_DPI; the
** pages the program fills are kept (compressed) until the document ends and
** are then handed to a GtkPrintOperation named "Mirvak" whose page count is
** the number of pages filled, one copy, since the program ordered the pages
** and copies itself. A test may have the operation export a PDF instead of
** asking (plat_gtk_print_export_to).
**
** Also here: the page setup form and the modeless progress dialog of a job.
** While a job prints, plat_print_should_stop lets GTK handle its pending
** events, so that the progress dialog's Cancel is seen and windows repaint.
*/
#include "plat.h"
#include "plat_int.h"
#include "plat_test.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <zlib.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct PlatPrintJob {
  PlatPrinterInfo printer;
  std::vector<u32> pixels;   /* the page surface's pixels */
  PlatSurface page;
  MVBool inPage;
  cairo_surface_t *pdf;      /* headless output, or null when writing nowhere */
  int pagesEnded;
  std::vector<std::vector<unsigned char>> kept; /* GTK: each page's pixels, compressed */
};

/* The resolution of GTK page surfaces: fine enough for print, small enough
** to keep a document's pages. */
#define PLAT_GTK_PRINT_DPI 200
static std::string gtkExport; /* a PDF the operation exports to, or "" */
static std::string gtkPrinterName;

void
plat_gtk_print_export_to(const char *pdfPath)
{
  gtkExport = pdfPath ? pdfPath : "";
}

static gboolean
TakeFirstPrinter(GtkPrinter *printer, gpointer data)
{
  GtkPrinter **first = (GtkPrinter **)data;
  if (*first == nullptr) *first = (GtkPrinter *)g_object_ref(printer);
  return TRUE; /* the first one is enough */
}

/* The first printer GTK lists, measured on its default paper. */
static MVStatus
GtkFirstPrinter(PlatPrinterInfo *out)
{
  GtkPrinter *printer = nullptr;
  gtk_enumerate_printers(TakeFirstPrinter, &printer, nullptr, TRUE);
  if (printer == nullptr) return MV_ERR_PRT_ENUM_ZERO;
  GtkPaperSize *paper = gtk_paper_size_new(nullptr);
  double top = 0, bottom = 0, left = 0, right = 0; /* points */
  if (!gtk_printer_get_hard_margins(printer, &top, &bottom, &left, &right)) top = bottom = left = right = 0;
  const double k = PLAT_GTK_PRINT_DPI / 72.0;
  double w = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS), h = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
  memset(out, 0, sizeof *out);
  snprintf(out->name, sizeof out->name, "%s", gtk_printer_get_name(printer));
  gtkPrinterName = out->name;
  out->dpiX = out->dpiY = PLAT_GTK_PRINT_DPI;
  out->physWidth = (i32)(w * k);
  out->physHeight = (i32)(h * k);
  out->offsetX = (i32)(left * k);
  out->offsetY = (i32)(top * k);
  out->printWidth = (i32)((w - left - right) * k);
  out->printHeight = (i32)((h - top - bottom) * k);
  gtk_paper_size_free(paper);
  g_object_unref(printer);
  return MV_OK;
}

/* GTK's print dialog: the range, copies and collation chosen. */
static MVStatus
GtkPrintDialog(PlatPrintChoice *choice)
{
  *choice = PlatPrintChoice{0, 1, 1, 1, 1};
  if (!gtkExport.empty()) return MV_OK; /* exporting: every page, once */
  GtkWidget *dlg = gtk_print_unix_dialog_new("Print", nullptr);
  GtkPrintSettings *settings = gtk_print_settings_new();
  gtk_print_settings_set_collate(settings, TRUE);
  gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dlg), settings);
  g_object_unref(settings);
  gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dlg),
      (GtkPrintCapabilities)(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE));
  int answer = gtk_dialog_run(GTK_DIALOG(dlg));
  MVStatus st = MV_ERR_CANCELED;
  if (answer == GTK_RESPONSE_OK) {
    GtkPrintSettings *got = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dlg));
    GtkPrinter *printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dlg));
    if (printer) gtkPrinterName = gtk_printer_get_name(printer);
    choice->copies = (u32)std::max(1, gtk_print_settings_get_n_copies(got));
    choice->collate = gtk_print_settings_get_collate(got);
    if (gtk_print_settings_get_print_pages(got) == GTK_PRINT_PAGES_RANGES) {
      gint n = 0;
      GtkPageRange *r = gtk_print_settings_get_page_ranges(got, &n);
      if (n > 0) {
        choice->pagesChosen = 1;
        choice->firstPage = (u32)r[0].start + 1;
        choice->lastPage = (u32)r[n - 1].end + 1;
      }
      g_free(r);
    }
    g_object_unref(got);
    st = MV_OK;
  }
  gtk_widget_destroy(dlg);
  return st;
}

static void
GtkDrawPage(GtkPrintOperation *, GtkPrintContext *ctx, gint n, gpointer data)
{
  PlatPrintJob *job = (PlatPrintJob *)data;
  if (n < 0 || (size_t)n >= job->kept.size()) return;
  std::vector<u32> px((size_t)job->printer.printWidth * (size_t)job->printer.printHeight);
  uLongf len = (uLongf)(px.size() * 4);
  if (uncompress((Bytef *)px.data(), &len, job->kept[(size_t)n].data(), (uLong)job->kept[(size_t)n].size()) != Z_OK)
    return;
  cairo_surface_t *img = cairo_image_surface_create_for_data((unsigned char *)px.data(), CAIRO_FORMAT_RGB24,
                                                             job->printer.printWidth, job->printer.printHeight,
                                                             job->printer.printWidth * 4);
  cairo_t *cr = gtk_print_context_get_cairo_context(ctx);
  cairo_save(cr);
  double k = gtk_print_context_get_dpi_x(ctx) / job->printer.dpiX;
  cairo_scale(cr, k, k);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
}

/* Whether the hand-over of a document to the back end is to be given up: the
** progress dialog's Cancel was pressed, the session is ending or the
** program quits. Nobody then waits for the back end, whatever it does. */
static MVBool HandOverAbandoned(void);

/* A GtkPrintOperation run without blocking; the record outlives our wait
** when the operation is abandoned, and goes when GTK says it is done. */
typedef struct GtkOpWait {
  MVBool done;                    /* "done" was emitted */
  GtkPrintOperationResult result; /* its result */
  MVBool abandoned;               /* nobody waits any more: the handler frees the record */
} GtkOpWait;

static void
GtkOperationDone(GtkPrintOperation *op, GtkPrintOperationResult result, gpointer data)
{
  GtkOpWait *w = (GtkOpWait *)data;
  w->done = 1;
  w->result = result;
  if (!w->abandoned) return;
  delete w;
  g_object_unref(op); /* the reference kept for the back end's own end */
}

/* Hands the kept pages to a GtkPrintOperation and waits for it in GTK's
** loop, answering Cancel, the end of the session and a quit at once: an
** operation that stalls (a print back end waiting on its spooler) is then
** abandoned, cancelled and left to end on its own. */
static MVStatus
GtkRunOperation(PlatPrintJob *job)
{
  GtkPrintOperation *op = gtk_print_operation_new();
  gtk_print_operation_set_job_name(op, "Mirvak");
  gtk_print_operation_set_n_pages(op, (gint)job->kept.size());
  gtk_print_operation_set_use_full_page(op, FALSE);
  gtk_print_operation_set_allow_async(op, TRUE);
  GtkPrintSettings *settings = gtk_print_settings_new();
  if (!gtkPrinterName.empty()) gtk_print_settings_set_printer(settings, gtkPrinterName.c_str());
  gtk_print_operation_set_print_settings(op, settings);
  g_object_unref(settings);
  g_signal_connect(op, "draw-page", G_CALLBACK(GtkDrawPage), job);
  GtkOpWait *w = new GtkOpWait{0, GTK_PRINT_OPERATION_RESULT_ERROR, 0};
  g_signal_connect(op, "done", G_CALLBACK(GtkOperationDone), w);
  GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT;
  if (!gtkExport.empty()) {
    gtk_print_operation_set_export_filename(op, gtkExport.c_str());
    action = GTK_PRINT_OPERATION_ACTION_EXPORT;
  }
  GtkPrintOperationResult r = gtk_print_operation_run(op, action, nullptr, nullptr);
  if (r == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
    while (!w->done && !HandOverAbandoned()) gtk_main_iteration_do(TRUE);
    if (!w->done) { /* given up: the pages go with the job, the operation ends alone */
      g_signal_handlers_disconnect_by_data(op, job);
      w->abandoned = 1;
      gtk_print_operation_cancel(op);
      return MV_ERR_CANCELED;
    }
    r = w->result;
  }
  g_signal_handlers_disconnect_by_data(op, w);
  delete w;
  g_object_unref(op);
  if (r == GTK_PRINT_OPERATION_RESULT_CANCEL) return MV_ERR_CANCELED;
  return r == GTK_PRINT_OPERATION_RESULT_ERROR ? MV_ERR_PRT_END_PAGE : MV_OK;
}

/* Headless state. */
static MVBool hlHavePrinter;
static PlatPrinterInfo hlPrinter;
static std::string hlOutput;
static int hlStopAfter;
static int hlStall;      /* the hand-over stalls: Cancel after this many waits, -1 never */
static std::deque<std::pair<MVBool, PlatPrintChoice>> hlAnswers;

void
plat_headless_set_printer(const PlatPrinterInfo *printer)
{
  hlHavePrinter = printer != nullptr;
  if (printer) hlPrinter = *printer;
}

void
plat_headless_script_print(MVBool accept, const PlatPrintChoice *choice)
{
  PlatPrintChoice c{};
  if (choice) c = *choice;
  hlAnswers.emplace_back(accept, c);
}

void plat_headless_set_print_output(const char *pdfPath) { hlOutput = pdfPath ? pdfPath : ""; }
void plat_headless_print_stop_after(int pages) { hlStopAfter = pages; }
void plat_headless_print_stall(int cancelAfterWaits) { hlStall = cancelAfterWaits; }

static MVBool
Headless(void)
{
  return plat_backend() == PLAT_BACKEND_HEADLESS;
}

MVStatus
plat_printer_first(PlatPrinterInfo *out)
{
  if (!Headless()) return GtkFirstPrinter(out);
  if (!hlHavePrinter) return MV_ERR_PRT_ENUM_ZERO;
  *out = hlPrinter;
  if (out->dpiX > PLAT_PRINT_MAX_DPI) out->dpiX = PLAT_PRINT_MAX_DPI;
  if (out->dpiY > PLAT_PRINT_MAX_DPI) out->dpiY = PLAT_PRINT_MAX_DPI;
  return MV_OK;
}

MVStatus
plat_print_dialog(PlatWindow *, PlatPrintChoice *choice, PlatPrinterInfo *printer)
{
  MVStatus st = plat_printer_first(printer);
  if (st != MV_OK) return st;
  if (!Headless()) return GtkPrintDialog(choice);
  /* unscripted: the dialog's defaults, pages 1 to 1 not chosen, one copy */
  std::pair<MVBool, PlatPrintChoice> a(1, PlatPrintChoice{0, 1, 1, 1, 1});
  if (!hlAnswers.empty()) {
    a = hlAnswers.front();
    hlAnswers.pop_front();
  }
  if (!a.first) return MV_ERR_CANCELED;
  *choice = a.second;
  if (choice->copies < 1) choice->copies = 1;
  return MV_OK;
}

PlatPrintJob *
plat_print_start(const char *, const PlatPrinterInfo *printer)
{
  if (printer == nullptr || printer->printWidth <= 0 || printer->printHeight <= 0 || printer->dpiX <= 0 ||
      printer->dpiY <= 0 || (i64)printer->printWidth * printer->printHeight > (i64)64 << 20)
    return nullptr;
  PlatPrintJob *job = new PlatPrintJob();
  job->printer = *printer;
  if (Headless() && !hlOutput.empty()) {
    double w = printer->physWidth * 72.0 / printer->dpiX, h = printer->physHeight * 72.0 / printer->dpiY;
    job->pdf = cairo_pdf_surface_create(hlOutput.c_str(), w, h);
    if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(job->pdf);
      delete job;
      return nullptr;
    }
  }
  return job;
}

PlatSurface *
plat_print_page_begin(PlatPrintJob *job)
{
  if (job == nullptr || job->inPage) return nullptr;
  job->pixels.assign((size_t)job->printer.printWidth * (size_t)job->printer.printHeight, 0x00FFFFFFu);
  job->page.pixels = job->pixels.data();
  job->page.width = job->printer.printWidth;
  job->page.height = job->printer.printHeight;
  job->page.stride = (size_t)job->printer.printWidth;
  job->inPage = 1;
  return &job->page;
}

MVStatus
plat_print_page_end(PlatPrintJob *job)
{
  if (job == nullptr || !job->inPage) return MV_ERR_PRT_END_PAGE;
  job->inPage = 0;
  job->pagesEnded++;
  if (!Headless()) {
    uLongf len = compressBound((uLong)(job->pixels.size() * 4));
    std::vector<unsigned char> z(len);
    if (compress2(z.data(), &len, (const Bytef *)job->pixels.data(), (uLong)(job->pixels.size() * 4), 1) != Z_OK)
      return MV_ERR_PRT_END_PAGE;
    z.resize(len);
    job->kept.push_back(std::move(z));
    return MV_OK;
  }
  if (job->pdf == nullptr) return MV_OK;
  /* the surface's 0x00RRGGBB pixels are cairo's RGB24 on this host */
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, job->page.width);
  if (stride != job->page.width * 4) return MV_ERR_PRT_END_PAGE;
  cairo_surface_t *img = cairo_image_surface_create_for_data((unsigned char *)job->pixels.data(), CAIRO_FORMAT_RGB24,
                                                             job->page.width, job->page.height, stride);
  cairo_t *cr = cairo_create(job->pdf);
  cairo_scale(cr, 72.0 / job->printer.dpiX, 72.0 / job->printer.dpiY);
  cairo_set_source_surface(cr, img, job->printer.offsetX, job->printer.offsetY);
  cairo_paint(cr);
  cairo_show_page(cr);
  MVStatus st = cairo_status(cr) == CAIRO_STATUS_SUCCESS ? MV_OK : MV_ERR_PRT_END_PAGE;
  cairo_destroy(cr);
  cairo_surface_destroy(img);
  return st;
}

/* ---- The progress dialog ------------------------------------------------------ */

static struct {
  MVBool open;
  MVBool cancelled;     /* Cancel was pressed since the last open */
  std::string text;
  int percent;
  int opened;
  GtkWidget *window;    /* GTK: the dialog, null when closed */
  GtkWidget *label, *bar;
} progress;

static void
ProgressCancelled(GtkWidget *, gpointer)
{
  progress.cancelled = 1;
  plat_print_progress_close();
}

static gboolean
ProgressDeleted(GtkWidget *, GdkEvent *, gpointer)
{
  ProgressCancelled(nullptr, nullptr);
  return TRUE;
}

void
plat_print_progress_open(PlatWindow *owner)
{
  plat_print_progress_close();
  progress.open = 1;
  progress.cancelled = 0;
  progress.text = "Printing...";
  progress.percent = 0;
  progress.opened++;
  if (Headless()) return;
  GtkWidget *win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "Mirvak print status");
  GtkWindow *parent = (GtkWindow *)plat_gtk_parent_window(owner);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(win), parent);
  gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  progress.label = gtk_label_new(progress.text.c_str());
  progress.bar = gtk_progress_bar_new();
  GtkWidget *cancel = gtk_button_new_with_label("Cancel");
  gtk_box_pack_start(GTK_BOX(box), progress.label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), progress.bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), cancel, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(win), box);
  g_signal_connect(cancel, "clicked", G_CALLBACK(ProgressCancelled), nullptr);
  g_signal_connect(win, "delete-event", G_CALLBACK(ProgressDeleted), nullptr);
  gtk_widget_show_all(win);
  progress.window = win;
}

void
plat_print_progress_text(const char *text)
{
  if (!progress.open) return;
  progress.text = text ? text : "";
  if (progress.window) {
    gchar *t = g_utf8_make_valid(progress.text.c_str(), -1);
    gtk_label_set_text(GTK_LABEL(progress.label), t);
    g_free(t);
  }
}

void
plat_print_progress_set(int percent)
{
  if (!progress.open) return;
  progress.percent = std::clamp(percent, 0, 100);
  if (progress.window) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress.bar), progress.percent / 100.0);
}

void
plat_print_progress_close(void)
{
  progress.open = 0;
  if (progress.window) {
    GtkWidget *win = progress.window;
    progress.window = progress.label = progress.bar = nullptr;
    gtk_widget_destroy(win);
  }
}

void
plat_headless_print_progress(PlatPrintProgressState *out)
{
  out->open = progress.open;
  snprintf(out->text, sizeof out->text, "%s", progress.text.c_str());
  out->percent = progress.percent;
  out->opened = progress.opened;
}

MVBool
plat_print_should_stop(PlatPrintJob *job)
{
  if (job == nullptr) return 0;
  if (Headless()) {
    /* the scripted Cancel, pressed as the given page ends */
    if (hlStopAfter > 0 && job->pagesEnded >= hlStopAfter && progress.open) ProgressCancelled(nullptr, nullptr);
    PlatMsg m;
    plat_peek_message(&m, 0, PM_QUIT, PM_QUIT); /* signals are read as the queue is */
  } else {
    for (int n = 0; n < 1000 && gtk_events_pending(); n++) gtk_main_iteration_do(FALSE);
  }
  /* the end of the session (SIGTERM, SIGHUP) or a quit stops the job too */
  return HandOverAbandoned();
}

static MVBool
HandOverAbandoned(void)
{
  return progress.cancelled || plat_core_session_ending() || plat_core_quit_pending();
}

/* The headless fake's stalled hand-over: waits until the scripted Cancel is
** pressed or the session ends, as a GTK back end stuck on its spooler would
** be waited for. */
static MVStatus
HeadlessStalledHandOver(void)
{
  for (int waits = 1; !HandOverAbandoned(); waits++) {
    if (hlStall > 0 && waits >= hlStall && progress.open) ProgressCancelled(nullptr, nullptr);
    PlatMsg m;
    plat_peek_message(&m, 0, PM_QUIT, PM_QUIT); /* reads the signal pipe */
  }
  return MV_ERR_CANCELED;
}

/* ---- Page setup ------------------------------------------------------------------ */

static std::deque<std::pair<MVBool, PlatPageSetup>> hlSetupAnswers;
static MVBool hlSetupShownOnce;
static PlatPageSetup hlSetupShown;

void
plat_headless_script_page_setup(MVBool accept, const PlatPageSetup *answer)
{
  PlatPageSetup a{};
  if (answer) a = *answer;
  hlSetupAnswers.emplace_back(accept, a);
}

MVBool
plat_headless_last_page_setup(PlatPageSetup *shown)
{
  if (hlSetupShownOnce && shown) *shown = hlSetupShown;
  return hlSetupShownOnce;
}

static GtkWidget *
CheckButton(GtkWidget *box, const char *label, MVBool on)
{
  GtkWidget *b = gtk_check_button_new_with_label(label);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), on ? TRUE : FALSE);
  gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 2);
  return b;
}

static MVBool
GtkPageSetupForm(PlatWindow *owner, PlatPageSetup *form)
{
  GtkWidget *d = gtk_dialog_new_with_buttons("Mirvak Page Setup", (GtkWindow *)plat_gtk_parent_window(owner),
                                             GTK_DIALOG_MODAL, "_OK", GTK_RESPONSE_OK, "_Cancel",
                                             GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  GtkWidget *area = gtk_dialog_get_content_area(GTK_DIALOG(d));
  GtkWidget *folios = CheckButton(area, "Print page number (bottom center)", form->folios);
  GtkWidget *breaks = CheckButton(area, "Show page breaks on screen", form->pageBreaks);
  GtkWidget *color = CheckButton(area, "Print with color", form->color);
  GtkWidget *frame = gtk_frame_new("Margins");
  GtkWidget *grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 6);
  GtkWidget *cm = gtk_radio_button_new_with_label(nullptr, "Centimeters");
  GtkWidget *in = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(cm), "Inches");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(form->centimeters ? cm : in), TRUE);
  gtk_grid_attach(GTK_GRID(grid), cm, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), in, 1, 0, 1, 1);
  static const char *const labels[4] = {"Left:", "Right:", "Top:", "Bottom:"};
  GtkWidget *entry[4];
  for (int i = 0; i < 4; i++) {
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new(labels[i]), 0, i + 1, 1, 1);
    entry[i] = gtk_entry_new();
    gtk_widget_set_name(entry[i], labels[i]); /* found by name in tests */
    gchar *t = g_utf8_make_valid(form->margin[i], -1);
    gtk_entry_set_text(GTK_ENTRY(entry[i]), t);
    g_free(t);
    gtk_entry_set_activates_default(GTK_ENTRY(entry[i]), TRUE);
    gtk_grid_attach(GTK_GRID(grid), entry[i], 1, i + 1, 1, 1);
  }
  gtk_container_add(GTK_CONTAINER(frame), grid);
  gtk_box_pack_start(GTK_BOX(area), frame, FALSE, FALSE, 6);
  gtk_widget_show_all(d);
  MVBool accepted = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
  if (accepted) {
    form->centimeters = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(cm)) ? 1 : 0;
    for (int i = 0; i < 4; i++)
      snprintf(form->margin[i], sizeof form->margin[i], "%s", gtk_entry_get_text(GTK_ENTRY(entry[i])));
    form->folios = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(folios)) ? 1 : 0;
    form->pageBreaks = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(breaks)) ? 1 : 0;
    form->color = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(color)) ? 1 : 0;
  }
  gtk_widget_destroy(d);
  return accepted;
}

MVStatus
plat_page_setup_dialog(PlatWindow *owner, PlatPageSetup *form)
{
  if (form == nullptr) return MV_ERR_PARAM;
  if (!plat_window_exists(owner)) owner = nullptr;
  MVBool accepted = 0;
  if (!Headless()) {
    accepted = GtkPageSetupForm(owner, form);
  } else {
    hlSetupShown = *form;
    hlSetupShownOnce = 1;
    if (!hlSetupAnswers.empty()) {
      accepted = hlSetupAnswers.front().first;
      if (accepted) *form = hlSetupAnswers.front().second;
      hlSetupAnswers.pop_front();
    }
  }
  return accepted ? MV_OK : MV_ERR_CANCELED;
}

MVStatus
plat_print_end(PlatPrintJob *job)
{
  if (job == nullptr) return MV_ERR_PARAM;
  MVStatus st = MV_OK;
  if (!Headless() && !job->kept.empty()) st = GtkRunOperation(job);
  if (Headless() && hlStall != 0) st = HeadlessStalledHandOver();
  if (job->pdf) {
    cairo_surface_finish(job->pdf);
    if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) st = MV_ERR_PRT_END_PAGE;
    cairo_surface_destroy(job->pdf);
  }
  delete job;
  return st;
}

void
plat_print_abort(PlatPrintJob *job)
{
  if (job == nullptr) return;
  /* an abandoned document leaves no file behind */
  if (job->pdf) {
    cairo_surface_finish(job->pdf);
    cairo_surface_destroy(job->pdf);
    if (!hlOutput.empty()) remove(hlOutput.c_str());
  }
  delete job;
}
