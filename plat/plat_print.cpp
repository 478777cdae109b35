/*
** plat_print.cpp: the print job. The program draws each page into a page
** surface in its own order of pages and copies; the back end copies the
** surface onto the page.
**
** Headless: a fake printer (none until a test gives one) answers scripted
** print dialogs and writes its pages into a PDF through cairo, each page
** the surface drawn, scaled from the printer's resolution to points.
** GTK: a GtkPrintOperation named "Mirvak" shows its own dialog and goes on
** with what the user chose there (printer, output file, paper, copies); the
** pages of the chosen range that the program fills are kept (compressed, at
** PLAT_GTK_PRINT_DPI on the chosen paper) until the document ends, and are
** then handed to the operation, which makes the copies and prints or writes
** the document (the section "GTK: one print operation" below). Pagination
** measures the page a job would start on: the page setup of the last job,
** else the paper of the printer the dialog opens with, each with the margins
** it leaves unprinted (PaperOfPageSetup). A test may have an operation export
** a PDF instead of asking (plat_gtk_print_export_to).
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
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct GtkRun;

struct PlatPrintJob {
  PlatPrinterInfo printer;
  std::vector<u32> pixels;   /* the page surface's pixels */
  PlatSurface page;
  MVBool inPage;
  cairo_surface_t *pdf;      /* headless output, or null when writing nowhere */
  int pagesEnded;
  std::vector<std::vector<unsigned char>> kept; /* GTK: each page's pixels, compressed */
  GtkRun *run;               /* GTK: the operation the dialog began, null when exporting */
};

/* The resolution of GTK page surfaces: fine enough for print, small enough
** to keep a document's pages. */
#define PLAT_GTK_PRINT_DPI 200
static std::string gtkExport; /* a PDF the operation exports to, or "" */

void
plat_gtk_print_export_to(const char *pdfPath)
{
  gtkExport = pdfPath ? pdfPath : "";
}

static GtkPrintSettings *gtkPreset; /* a test's settings for the dialog, or null */

void
plat_gtk_print_preset(void *gtkPrintSettings)
{
  if (gtkPreset) g_object_unref(gtkPreset);
  gtkPreset = gtkPrintSettings ? GTK_PRINT_SETTINGS(g_object_ref(gtkPrintSettings)) : nullptr;
}

/* The page a GTK job prints on, measured at PLAT_GTK_PRINT_DPI: the sheet
** of its page setup, and inside it the area within the page setup's margins,
** where the origin of what the job draws lies (the operation does not use
** the full page). The one measurement both of a job's pages and of the
** page counts made before it (Paginate, the page breaks on the screen), so
** that those counts are the rows a printed page holds. */
static void
PaperOfPageSetup(GtkPageSetup *ps, const char *printerName, PlatPrinterInfo *p)
{
  const double k = PLAT_GTK_PRINT_DPI / 72.0;
  memset(p, 0, sizeof *p);
  snprintf(p->name, sizeof p->name, "%s", printerName ? printerName : "");
  p->dpiX = p->dpiY = PLAT_GTK_PRINT_DPI;
  p->physWidth = (i32)(gtk_page_setup_get_paper_width(ps, GTK_UNIT_POINTS) * k);
  p->physHeight = (i32)(gtk_page_setup_get_paper_height(ps, GTK_UNIT_POINTS) * k);
  p->offsetX = (i32)(gtk_page_setup_get_left_margin(ps, GTK_UNIT_POINTS) * k);
  p->offsetY = (i32)(gtk_page_setup_get_top_margin(ps, GTK_UNIT_POINTS) * k);
  p->printWidth = (i32)(gtk_page_setup_get_page_width(ps, GTK_UNIT_POINTS) * k);
  p->printHeight = (i32)(gtk_page_setup_get_page_height(ps, GTK_UNIT_POINTS) * k);
}

static GtkPrintSettings *gtkLast; /* the last accepted choices, for the next dialog, or null */
/* The page setup (paper, orientation, the margins the printing system
** leaves) of the last job, or null before the first: the next dialog opens
** on it, and the page counts made meanwhile measure it. */
static GtkPageSetup *gtkLastPageSetup;

/* The printers GTK lists: the one named (the printer chosen last), the
** system's default one and the first one. */
typedef struct PrinterPick {
  const char *wanted;
  GtkPrinter *named, *byDefault, *first;
} PrinterPick;

static gboolean
PickPrinter(GtkPrinter *printer, gpointer data)
{
  PrinterPick *p = (PrinterPick *)data;
  if (p->first == nullptr) p->first = (GtkPrinter *)g_object_ref(printer);
  if (p->byDefault == nullptr && gtk_printer_is_default(printer)) p->byDefault = (GtkPrinter *)g_object_ref(printer);
  if (p->named == nullptr && p->wanted && g_strcmp0(gtk_printer_get_name(printer), p->wanted) == 0)
    p->named = (GtkPrinter *)g_object_ref(printer);
  return FALSE; /* all of them */
}

static void
DetailsCame(GtkPrinter *, gboolean, gpointer data)
{
  *(gboolean *)data = TRUE;
}

static gboolean
DetailsTooLate(gpointer data)
{
  *(gboolean *)data = TRUE;
  return G_SOURCE_REMOVE;
}

/* The page setup the print dialog starts a job on for printer: the last
** job's, else the printer's own paper (its details asked for first, as the
** dialog asks for them; a printer that does not answer within a few
** seconds is taken without them), else GTK's default paper with its
** default margins. A new reference. */
static GtkPageSetup *
PageSetupOfNextJob(GtkPrinter *printer)
{
  if (gtkLastPageSetup) return gtk_page_setup_copy(gtkLastPageSetup);
  if (printer && !gtk_printer_has_details(printer)) {
    gboolean came = FALSE, late = FALSE;
    gulong h = g_signal_connect(printer, "details-acquired", G_CALLBACK(DetailsCame), &came);
    guint guard = g_timeout_add(5000, DetailsTooLate, &late);
    gtk_printer_request_details(printer);
    while (!came && !late && !gtk_printer_has_details(printer)) g_main_context_iteration(nullptr, TRUE);
    if (!late) g_source_remove(guard);
    g_signal_handler_disconnect(printer, h);
  }
  GtkPageSetup *ps = printer ? gtk_printer_get_default_page_size(printer) : nullptr;
  return ps ? ps : gtk_page_setup_new();
}

/* The printer the print dialog opens with (the one chosen last, else the
** system's default one, else the first GTK lists), measured on the page
** setup its job starts on; that page setup in *setup when asked for (a new
** reference). */
static MVStatus
GtkFirstPrinter(PlatPrinterInfo *out, GtkPageSetup **setup = nullptr)
{
  GtkPrintSettings *s = gtkPreset ? gtkPreset : gtkLast;
  PrinterPick pick{s ? gtk_print_settings_get_printer(s) : nullptr, nullptr, nullptr, nullptr};
  gtk_enumerate_printers(PickPrinter, &pick, nullptr, TRUE);
  GtkPrinter *printer = pick.named ? pick.named : pick.byDefault ? pick.byDefault : pick.first;
  MVStatus st = MV_ERR_PRT_ENUM_ZERO;
  if (printer != nullptr) {
    GtkPageSetup *ps = PageSetupOfNextJob(printer);
    PaperOfPageSetup(ps, gtk_printer_get_name(printer), out);
    if (setup) *setup = ps;
    else g_object_unref(ps);
    st = MV_OK;
  }
  for (GtkPrinter *p : {pick.named, pick.byDefault, pick.first})
    if (p) g_object_unref(p);
  return st;
}

/* ---- GTK: one print operation from its dialog to the hand-over -----------
**
** The operation's own dialog is the print dialog: whatever the user chooses
** there (a printer, "Print to File" with its file and format, paper, page
** range, copies, pages per sheet) is the job's, since the operation goes on
** from the dialog with the dialog's printer. (An operation run without its
** dialog finds its printer again by name among the printers that are not
** virtual, so a choice such as "Print to File" could not be handed to it.)
**
** The operation runs without blocking. Its "begin-print" says the user
** pressed Print: the dialog's choices are read and the wait in the dialog
** ends; the program then fills its pages while the operation answers each
** "paginate" with "not yet". Once the document ends, the number of pages is
** given and "paginate" answers "done"; GTK then asks for the pages it is to
** print ("draw-page"), makes the copies, and hands the document to the
** printer. Pages are numbered as in the document (page n is draw-page
** n - 1), so the range GTK applies is the one the user typed; the program
** draws only the pages of that range, once. */
typedef struct GtkRun {
  GtkPrintOperation *op;
  MVBool begun;          /* "begin-print": the user pressed Print */
  PlatPrintChoice choice; /* the dialog's page range (copies: GTK's) */
  PlatPrinterInfo paper; /* the chosen paper, measured at PLAT_GTK_PRINT_DPI */
  MVBool ready;          /* every page is kept: paginate may end */
  gint nPages;           /* the document's pages up to the last one kept */
  PlatPrintJob *job;     /* the kept pages, null once nobody waits */
  MVBool done;           /* "done" was emitted */
  GtkPrintOperationResult result;
  std::string error;     /* GTK's explanation of a failure */
  MVBool preview;        /* Print Preview was chosen: the operation ends cancelled */
  MVBool abandoned;      /* nobody waits any more: "done" frees the record */
  PlatWindow *owner;     /* the window the dialog stands over, or null */
  struct GtkAside *aside; /* the temporary the file printer writes, or null */
} GtkRun;

static GtkRun *gtkPending; /* accepted in the dialog, not yet taken by a job */
static std::string gtkLastError;

/* Whether the hand-over of a document to the back end is to be given up: the
** progress dialog's Cancel was pressed, the session is ending or the
** program quits. Nobody then waits for the back end, whatever it does. */
static MVBool HandOverAbandoned(void);

/* ---- Print to File: the document goes to a temporary beside the file ----
**
** GTK's file printer writes the output file the dialog names, and puts what
** it wrote there even when it could not write it whole: on a full disk the
** user's old file would give way to a cut-short document. So, just before
** the printer writes, the job's output is turned to a temporary beside the
** file (the program's one replace path, which keeps the old file's mode and
** writes through a symlink); the temporary takes the file's place only when
** the job finished without error, and is removed otherwise. The dialog
** still names, and asks about, the file itself.
**
** The job is GTK's own record, made from the dialog's choices when Print is
** pressed; it is reached through its "status-changed", which it emits as it
** begins to send the document, before the printer reads where to write. */
typedef struct GtkAside {
  PlatReplace replace;   /* the temporary and the file it replaces */
  std::string fileUri;   /* the output the dialog named */
  std::string tempUri;   /* the temporary, as the job is to name it */
  MVBool turned;         /* the job writes the temporary */
} GtkAside;

static GtkAside *gtkTurning;              /* the aside of the job about to send, or null */
static std::vector<GtkAside *> gtkAsidesLeft; /* of abandoned jobs still writing */

static const char *
JobOutputUri(GtkPrintJob *job)
{
  GtkPrintSettings *s = gtk_print_job_get_settings(job);
  return s ? gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
}

/* Every print job's status changes: the job about to send the document to
** the file is turned to the temporary; an abandoned job that has ended
** takes its temporary with it. */
static gboolean
GtkJobStatusSeen(GSignalInvocationHint *, guint, const GValue *params, gpointer)
{
  GtkPrintJob *job = GTK_PRINT_JOB(g_value_get_object(&params[0]));
  const char *uri = JobOutputUri(job);
  GtkPrintStatus status = gtk_print_job_get_status(job);
  if (uri == nullptr) return TRUE;
  GtkAside *a = gtkTurning;
  if (a != nullptr && !a->turned && a->fileUri == uri && status <= GTK_PRINT_STATUS_SENDING_DATA) {
    gtk_print_settings_set(gtk_print_job_get_settings(job), GTK_PRINT_SETTINGS_OUTPUT_URI, a->tempUri.c_str());
    a->turned = 1;
  }
  if (status != GTK_PRINT_STATUS_FINISHED && status != GTK_PRINT_STATUS_FINISHED_ABORTED) return TRUE;
  for (size_t i = 0; i < gtkAsidesLeft.size(); i++)
    if (gtkAsidesLeft[i]->tempUri == uri) {
      plat_replace_abort(&gtkAsidesLeft[i]->replace);
      delete gtkAsidesLeft[i];
      gtkAsidesLeft.erase(gtkAsidesLeft.begin() + (long)i);
      break;
    }
  return TRUE;
}

/* Makes the temporary for an operation printing to a local file, to be
** written instead of the file. Without one (a printer, a file that is not
** local, no temporary can be made), the printer writes as it would. */
static void
GtkAsideBegin(GtkRun *run)
{
  static gulong hook;
  GtkPrintSettings *s = gtk_print_operation_get_print_settings(run->op);
  const char *uri = s ? gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
  gchar *path = uri && *uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
  if (path == nullptr) return;
  GtkAside *a = new GtkAside();
  gchar *temp = nullptr;
  if (plat_replace_begin(path, -1, &a->replace) == MV_OK &&
      (temp = g_filename_to_uri(a->replace.tmpPath, nullptr, nullptr)) != nullptr) {
    /* the printer may write a file of its own and give it the mode of the
    ** one it replaces: the mode the document is to have */
    (void)!fchmod(a->replace.fd, (mode_t)a->replace.mode);
    a->fileUri = uri;
    a->tempUri = temp;
    run->aside = gtkTurning = a;
    if (hook == 0) {
      g_type_class_ref(GTK_TYPE_PRINT_JOB); /* its signals are made with its class, kept for good */
      hook = g_signal_add_emission_hook(g_signal_lookup("status-changed", GTK_TYPE_PRINT_JOB), 0, GtkJobStatusSeen,
                                        nullptr, nullptr);
    }
  } else {
    plat_replace_abort(&a->replace);
    delete a;
  }
  g_free(temp);
  g_free(path);
}

/* Ends the run's temporary: with the job's status st MV_OK, it takes the
** file's place (a failure to do so is the job's); otherwise it goes and the
** file stays as it was. Returns the job's status. An abandoned job may
** still be writing: its temporary goes when it ends. */
static MVStatus
GtkAsideEnd(GtkRun *run, MVStatus st, MVBool abandoned)
{
  GtkAside *a = run->aside;
  if (a == nullptr) return st;
  run->aside = nullptr;
  if (gtkTurning == a) gtkTurning = nullptr;
  struct stat sb;
  if (abandoned && a->turned) {
    gtkAsidesLeft.push_back(a);
    return st;
  }
  if (st == MV_OK && a->turned && stat(a->replace.tmpPath, &sb) == 0 && sb.st_size > 0) {
    if (plat_replace_commit(&a->replace, nullptr) != MV_OK) {
      st = MV_ERR_PRT_END_PAGE;
      run->error = a->replace.sysErr != 0 ? strerror(a->replace.sysErr) : "";
    }
  } else {
    plat_replace_abort(&a->replace);
  }
  delete a;
  return st;
}

static void
GtkRunFree(GtkRun *run)
{
  g_signal_handlers_disconnect_by_data(run->op, run);
  g_object_unref(run->op);
  delete run;
}

/* Gives the operation up: it is cancelled and ends on its own, and its
** record goes with its "done" (at once when that came already). */
static void
GtkRunAbandon(GtkRun *run)
{
  run->job = nullptr;
  GtkAsideEnd(run, MV_ERR_CANCELED, 1);
  if (run->done) {
    GtkRunFree(run);
    return;
  }
  run->abandoned = 1;
  gtk_print_operation_cancel(run->op);
}

/* Why the file the operation's file printer is to write cannot be its
** output, or "" when it can (it is a regular file or is not there yet). The
** printer opens the file for writing as the document is handed over, with
** the program waiting: a named pipe nobody reads would hold that open, and
** the program, for ever, and a device or a folder is no place for a
** document either. stat never opens what it looks at, so it cannot wait on
** the file. Asked when the user presses Print and again just before the
** hand-over, as the file may change while the pages are made. */
static std::string
OutputRefusal(GtkPrintOperation *op)
{
  GtkPrintSettings *s = gtk_print_operation_get_print_settings(op);
  const char *uri = s ? gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
  if (uri == nullptr || *uri == 0) return ""; /* a printer, not a file */
  gchar *path = g_filename_from_uri(uri, nullptr, nullptr);
  if (path == nullptr) return ""; /* not a local file: GTK says what it cannot do */
  std::string why;
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    gchar *shown = g_filename_display_name(path);
    why = std::string("Not a regular file: ") + shown;
    g_free(shown);
  }
  g_free(path);
  return why;
}

static void
GtkRunBegin(GtkPrintOperation *op, GtkPrintContext *ctx, gpointer data)
{
  GtkRun *run = (GtkRun *)data;
  run->begun = 1;
  run->choice = PlatPrintChoice{0, 1, 1, 1, 1};
  GtkPrintSettings *s = gtk_print_operation_get_print_settings(op);
  if (s) { /* the next dialog offers the same printer, file and paper */
    if (gtkLast) g_object_unref(gtkLast);
    gtkLast = gtk_print_settings_copy(s);
  }
  if (s && gtk_print_settings_get_print_pages(s) == GTK_PRINT_PAGES_RANGES) {
    gint n = 0;
    GtkPageRange *r = gtk_print_settings_get_page_ranges(s, &n);
    if (n > 0) { /* from the lowest page asked for to the highest */
      gint lo = r[0].start, hi = r[0].end;
      for (gint i = 1; i < n; i++) {
        lo = std::min(lo, r[i].start);
        hi = std::max(hi, r[i].end);
      }
      run->choice.pagesChosen = 1;
      run->choice.firstPage = (u32)std::max(0, lo) + 1;
      run->choice.lastPage = (u32)std::max(lo, hi) + 1;
    }
    g_free(r);
  }
  /* the printable area of the paper chosen, where draw-page's origin lies;
  ** the next dialog starts on the same page setup */
  GtkPageSetup *ps = gtk_print_context_get_page_setup(ctx);
  const char *name = s ? gtk_print_settings_get_printer(s) : nullptr;
  PaperOfPageSetup(ps, name, &run->paper);
  GtkPageSetup *kept = gtk_page_setup_copy(ps);
  if (gtkLastPageSetup) g_object_unref(gtkLastPageSetup);
  gtkLastPageSetup = kept;
}

static gboolean
GtkRunPaginate(GtkPrintOperation *op, GtkPrintContext *, gpointer data)
{
  GtkRun *run = (GtkRun *)data;
  if (!run->ready) return FALSE; /* the program is still filling its pages */
  gtk_print_operation_set_n_pages(op, std::max(1, run->nPages));
  return TRUE;
}

static void
GtkRunDone(GtkPrintOperation *op, GtkPrintOperationResult result, gpointer data)
{
  GtkRun *run = (GtkRun *)data;
  run->done = 1;
  run->result = result;
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError *err = nullptr;
    gtk_print_operation_get_error(op, &err);
    run->error = err && err->message ? err->message : "";
    if (err) g_error_free(err);
  }
  if (run->abandoned) GtkRunFree(run);
}

/* Print Preview, were it offered (GtkRunDialogMade takes it away): the
** operation ends as cancelled, before GTK's previewer starts. */
static gboolean
GtkRunPreview(GtkPrintOperation *op, GtkPrintOperationPreview *, GtkPrintContext *, GtkWindow *, gpointer data)
{
  ((GtkRun *)data)->preview = 1;
  gtk_print_operation_cancel(op);
  return FALSE; /* GTK's handler sets the preview up, which the cancel then ends */
}

/* The dialog offers no Print Preview: the pages shown would be the ones the
** program is about to fill, and a preview ends without telling the
** operation's owner. The dialog is the one toplevel that the operation has
** just made and not shown yet. */
static GObject *
GtkRunDialogMade(GtkPrintOperation *, gpointer data)
{
  GtkRun *run = (GtkRun *)data;
  GList *tops = gtk_window_list_toplevels();
  for (GList *l = tops; l != nullptr; l = l->next)
    if (GTK_IS_PRINT_UNIX_DIALOG(l->data) && !gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      /* the keys typed after its answer are the owner's */
      plat_gtk_keys_follow_answer(l->data, run->owner);
      gtk_print_unix_dialog_set_manual_capabilities(
          GTK_PRINT_UNIX_DIALOG(l->data),
          (GtkPrintCapabilities)(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                 GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                 GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                 GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
    }
  g_list_free(tops);
  return nullptr; /* no tab of our own */
}

static void GtkDrawPage(GtkPrintOperation *, GtkPrintContext *ctx, gint n, gpointer data);

/* GTK's print dialog, over owner: MV_OK with the range chosen and the paper
** measured, the operation kept for the job (gtkPending); MV_ERR_CANCELED,
** or MV_ERR_PRT_START_DOC with GTK's reason when the operation failed. */
static MVStatus
GtkPrintDialog(PlatWindow *owner, PlatPrintChoice *choice, PlatPrinterInfo *printer)
{
  if (!gtkExport.empty()) { /* exporting: every page, once, on the page setup a dialog would start on */
    *choice = PlatPrintChoice{0, 1, 1, 1, 1};
    GtkPageSetup *ps = nullptr;
    MVStatus st = GtkFirstPrinter(printer, &ps);
    if (ps) {
      if (gtkLastPageSetup) g_object_unref(gtkLastPageSetup);
      gtkLastPageSetup = ps;
    }
    return st;
  }
  if (gtkPending) { /* a job never started: its operation goes */
    GtkRunAbandon(gtkPending);
    gtkPending = nullptr;
  }
  gtkLastError.clear();
  GtkRun *run = new GtkRun();
  run->owner = plat_window_exists(owner) ? owner : nullptr;
  run->op = gtk_print_operation_new();
  gtk_print_operation_set_job_name(run->op, "Mirvak");
  gtk_print_operation_set_use_full_page(run->op, FALSE);
  gtk_print_operation_set_allow_async(run->op, TRUE);
  /* the paper and margins of the last job, which the page counts measure
  ** meanwhile (before the first job, the chosen printer's own) */
  if (gtkLastPageSetup) gtk_print_operation_set_default_page_setup(run->op, gtkLastPageSetup);
  /* the dialog opens with the printer, file and paper chosen last time,
  ** every page, collation on and one copy */
  GtkPrintSettings *settings = gtkPreset ? gtk_print_settings_copy(gtkPreset)
                               : gtkLast ? gtk_print_settings_copy(gtkLast)
                                         : gtk_print_settings_new();
  if (!gtkPreset) {
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set_collate(settings, TRUE);
    gtk_print_settings_set_n_copies(settings, 1);
  }
  gtk_print_operation_set_print_settings(run->op, settings);
  g_object_unref(settings);
  g_signal_connect(run->op, "create-custom-widget", G_CALLBACK(GtkRunDialogMade), run);
  g_signal_connect(run->op, "begin-print", G_CALLBACK(GtkRunBegin), run);
  g_signal_connect(run->op, "paginate", G_CALLBACK(GtkRunPaginate), run);
  g_signal_connect(run->op, "draw-page", G_CALLBACK(GtkDrawPage), run);
  g_signal_connect(run->op, "preview", G_CALLBACK(GtkRunPreview), run);
  g_signal_connect(run->op, "done", G_CALLBACK(GtkRunDone), run);
  GError *err = nullptr;
  GtkWindow *parent = (GtkWindow *)plat_gtk_parent_window(plat_window_exists(owner) ? owner : nullptr);
  GtkPrintOperationResult r = gtk_print_operation_run(run->op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, &err);
  if (r == GTK_PRINT_OPERATION_RESULT_ERROR) {
    gtkLastError = err && err->message ? err->message : "";
    if (err) g_error_free(err);
    GtkRunFree(run);
    return MV_ERR_PRT_START_DOC;
  }
  if (err) g_error_free(err);
  /* the dialog is up: wait for Print or for the end without printing; the
  ** end of the session or a quit cancels it, as nobody is left to answer */
  MVBool closed = 0;
  while (!run->done && !(run->begun && !run->preview)) {
    if (!closed && (plat_core_session_ending() || plat_core_quit_pending())) {
      closed = 1;
      GList *tops = gtk_window_list_toplevels();
      for (GList *l = tops; l != nullptr; l = l->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
          gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
      g_list_free(tops);
    }
    gtk_main_iteration_do(TRUE);
  }
  if (run->done) {
    MVStatus st = run->result == GTK_PRINT_OPERATION_RESULT_ERROR ? MV_ERR_PRT_START_DOC : MV_ERR_CANCELED;
    gtkLastError = run->error;
    GtkRunFree(run);
    return st;
  }
  std::string refused = OutputRefusal(run->op);
  if (!refused.empty()) { /* the operation ends before anything opens the file */
    gtkLastError = refused;
    GtkRunAbandon(run);
    return MV_ERR_PRT_START_DOC;
  }
  *choice = run->choice;
  *printer = run->paper;
  gtkPending = run;
  return MV_OK;
}

/* Why a job that was handed over ended with an error. The printer's own
** error says what went wrong when it gave one (a file printer that could
** not write its file: the system's reason); a full disk is said as the
** system says it, with the file, as the program's other writers say it.
** Without one, the job's status text ("Finished with error"). */
static std::string
AbortedJobReason(GtkRun *run)
{
  std::string why;
  GError *err = nullptr;
  gtk_print_operation_get_error(run->op, &err);
  if (err != nullptr && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_NO_SPACE)) {
    gchar *path = run->aside ? g_filename_from_uri(run->aside->fileUri.c_str(), nullptr, nullptr) : nullptr;
    why = std::string(strerror(ENOSPC)) + (path ? std::string(": ") + path : std::string());
    g_free(path);
  } else if (err != nullptr && err->message != nullptr && *err->message) {
    why = err->message;
  } else {
    gchar *status = nullptr;
    g_object_get(run->op, "status-string", &status, nullptr);
    why = status ? status : "";
    g_free(status);
  }
  if (err != nullptr) g_error_free(err);
  return why;
}

/* Waits for the operation to hand the document over: "done", and then, for
** a printer that writes the document itself (the file printer), the end of
** the writing, whose failure is the job's. Cancel, the end of the session
** and a quit end the wait at once: the operation is cancelled and left to
** end on its own. */
static MVStatus
GtkRunHandOver(GtkRun *run)
{
  while (!run->done && !HandOverAbandoned()) gtk_main_iteration_do(TRUE);
  while (run->done && run->result == GTK_PRINT_OPERATION_RESULT_APPLY &&
         gtk_print_operation_get_status(run->op) == GTK_PRINT_STATUS_SENDING_DATA && !HandOverAbandoned())
    gtk_main_iteration_do(TRUE);
  if (!run->done || gtk_print_operation_get_status(run->op) == GTK_PRINT_STATUS_SENDING_DATA) {
    GtkRunAbandon(run);
    return MV_ERR_CANCELED;
  }
  MVStatus st = MV_OK;
  if (run->result == GTK_PRINT_OPERATION_RESULT_CANCEL) st = MV_ERR_CANCELED;
  else if (run->result == GTK_PRINT_OPERATION_RESULT_ERROR) st = MV_ERR_PRT_END_PAGE;
  else if (gtk_print_operation_get_status(run->op) == GTK_PRINT_STATUS_FINISHED_ABORTED) {
    st = MV_ERR_PRT_END_PAGE;
    run->error = AbortedJobReason(run);
  }
  st = GtkAsideEnd(run, st, 0);
  gtkLastError = run->error;
  GtkRunFree(run);
  return st;
}

static void
GtkDrawPage(GtkPrintOperation *, GtkPrintContext *ctx, gint n, gpointer data)
{
  GtkRun *run = (GtkRun *)data;
  PlatPrintJob *job = run->job;
  if (job == nullptr) return;
  /* draw-page n is the document's page n + 1; the job keeps its pages
  ** from the first page of the range on */
  i64 at = (i64)n + 1 - (i64)run->choice.firstPage;
  if (!run->choice.pagesChosen) at = n;
  if (at < 0 || (size_t)at >= job->kept.size()) return;
  std::vector<u32> px((size_t)job->printer.printWidth * (size_t)job->printer.printHeight);
  uLongf len = (uLongf)(px.size() * 4);
  if (uncompress((Bytef *)px.data(), &len, job->kept[(size_t)at].data(), (uLong)job->kept[(size_t)at].size()) != Z_OK)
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

/* The test's export: an operation without a dialog writes every kept page
** into a PDF on the page setup pagination measures. */
static void
GtkExportPage(GtkPrintOperation *op, GtkPrintContext *ctx, gint n, gpointer data)
{
  GtkRun run{};
  run.job = (PlatPrintJob *)data;
  GtkDrawPage(op, ctx, n, &run);
}

static MVStatus
GtkExport(PlatPrintJob *job)
{
  GtkPrintOperation *op = gtk_print_operation_new();
  gtk_print_operation_set_job_name(op, "Mirvak");
  gtk_print_operation_set_n_pages(op, (gint)job->kept.size());
  gtk_print_operation_set_use_full_page(op, FALSE);
  if (gtkLastPageSetup) gtk_print_operation_set_default_page_setup(op, gtkLastPageSetup);
  gtk_print_operation_set_export_filename(op, gtkExport.c_str());
  g_signal_connect(op, "draw-page", G_CALLBACK(GtkExportPage), job);
  GtkPrintOperationResult r = gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, nullptr);
  g_object_unref(op);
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
plat_print_dialog(PlatWindow *owner, PlatPrintChoice *choice, PlatPrinterInfo *printer)
{
  if (!Headless()) return GtkPrintDialog(owner, choice, printer);
  MVStatus st = plat_printer_first(printer);
  if (st != MV_OK) return st;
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
  GtkRun *run = gtkPending; /* GTK: the operation the dialog began goes with this job, or ends */
  gtkPending = nullptr;
  if (printer == nullptr || printer->printWidth <= 0 || printer->printHeight <= 0 || printer->dpiX <= 0 ||
      printer->dpiY <= 0 || (i64)printer->printWidth * printer->printHeight > (i64)64 << 20) {
    if (run) GtkRunAbandon(run);
    return nullptr;
  }
  if (!Headless() && gtkExport.empty() && run == nullptr) return nullptr; /* no dialog was accepted */
  PlatPrintJob *job = new PlatPrintJob();
  job->printer = *printer;
  job->run = run;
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
  /* wide enough for its title beside the frame's buttons; over the owner,
  ** kept by GTK on the owner's screen (left alone, a manager may put it
  ** below the screen's edge or at its corner) */
  PangoLayout *title = gtk_widget_create_pango_layout(win, "Mirvak print status");
  int titleWidth = 0;
  pango_layout_get_pixel_size(title, &titleWidth, nullptr);
  g_object_unref(title);
  gtk_window_set_default_size(GTK_WINDOW(win), std::max(320, titleWidth + 160), -1);
  gtk_window_set_position(GTK_WINDOW(win), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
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

/* The box is transient for the window that printed, which keeps it over
** that one only: another main window coming to the front would hide it, and
** the program, which takes no input until the job ends, would then seem to
** ignore the user without a word. */
void
plat_print_progress_to_front(MVBool focus)
{
  if (!progress.open || progress.window == nullptr) return;
  if (focus) gtk_window_present(GTK_WINDOW(progress.window));
  else gdk_window_raise(gtk_widget_get_window(progress.window));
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
  plat_gtk_retire_box(d, owner);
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
  if (job->run && job->kept.empty()) {
    GtkRunAbandon(job->run); /* nothing to print */
  } else if (job->run) {
    GtkRun *run = job->run;
    std::string refused = OutputRefusal(run->op);
    if (!refused.empty()) { /* the output file became something else meanwhile */
      gtkLastError = refused;
      GtkRunAbandon(run);
      st = MV_ERR_PRT_END_PAGE;
    } else {
      run->nPages = (gint)((run->choice.pagesChosen ? run->choice.firstPage - 1 : 0) + job->kept.size());
      run->job = job;
      run->ready = 1;
      GtkAsideBegin(run);
      st = GtkRunHandOver(run); /* the record goes there */
    }
  } else if (!Headless() && !job->kept.empty()) {
    st = GtkExport(job);
  }
  if (Headless() && hlStall != 0) st = HeadlessStalledHandOver();
  if (job->pdf) {
    cairo_surface_finish(job->pdf);
    if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) st = MV_ERR_PRT_END_PAGE;
    cairo_surface_destroy(job->pdf);
  }
  delete job;
  return st;
}

const char *
plat_print_error_text(void)
{
  return gtkLastError.c_str();
}

void
plat_print_abort(PlatPrintJob *job)
{
  if (job == nullptr) return;
  if (job->run) GtkRunAbandon(job->run);
  /* an abandoned document leaves no file behind */
  if (job->pdf) {
    cairo_surface_finish(job->pdf);
    cairo_surface_destroy(job->pdf);
    if (!hlOutput.empty()) remove(hlOutput.c_str());
  }
  delete job;
}
