/*
** plat_print.cpp: the print job. The program draws each page into a page
** surface in its own order of pages and copies; the back end copies the
** surface onto the page.
**
** Headless: a fake printer (none until a test gives one) answers scripted
** print dialogs and writes its pages into a PDF through cairo, each page
** the surface drawn, scaled from the printer's resolution to points.
** GTK: no printer is listed yet, so printing reports that none was found.
*/
#include "plat.h"
#include "plat_test.h"

#include <cairo-pdf.h>
#include <cairo.h>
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
};

/* Headless state. */
static MVBool hlHavePrinter;
static PlatPrinterInfo hlPrinter;
static std::string hlOutput;
static int hlStopAfter;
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

static MVBool
Headless(void)
{
  return plat_backend() == PLAT_BACKEND_HEADLESS;
}

MVStatus
plat_printer_first(PlatPrinterInfo *out)
{
  if (!Headless() || !hlHavePrinter) return MV_ERR_PRT_ENUM_ZERO;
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

MVBool
plat_print_should_stop(PlatPrintJob *job)
{
  return job != nullptr && hlStopAfter > 0 && job->pagesEnded >= hlStopAfter;
}

MVStatus
plat_print_end(PlatPrintJob *job)
{
  if (job == nullptr) return MV_ERR_PARAM;
  MVStatus st = MV_OK;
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
