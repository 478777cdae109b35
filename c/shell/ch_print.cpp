/*
** ch_print.cpp: the page geometry derived from a printer's measurement and
** the screen's layout, with the settings of draw/ch_printset.
**
** Also here: the print job (pages and copies in the order chosen, each page
** drawn through a printer Disco into the page surface plat/ puts on paper),
** its progress dialog, Paginate, the page setup dialog, and the quick page
** counts the screen's page breaks use (the printable size measured once and
** kept). A job runs on the GUI thread; between pages plat/ lets the desktop
** handle its events, so the progress dialog's Cancel is seen.
*/
#include "shell/ch_print.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_south.h"
#include "plat.h"
#include "shell/ch_dilog.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_qiang.h"
#include "text/ch_w.h"

static MirvakPrintSettings &WPS = *GetMirvakPrintSettings(); /* the settings, kept in draw/ch_printset */
static i32 cachePrinterWid, cachePrinterHi, cachePrinterRoomHi;

/* ---- Geometry ------------------------------------------------------------ */

MVStatus
OSGetPaperDimensions(MirvakPrintInfo *pi, const float margins[4])
{
  const PlatPrinterInfo *d = &pi->dev;
  i32 L = (i32)(d->dpiX * margins[0]), R = (i32)(d->dpiX * margins[1]);
  i32 T = (i32)(d->dpiY * margins[2]), B = (i32)(d->dpiY * margins[3]);
  i32 w = d->physWidth - L - R, h = d->physHeight - T - B;
  pi->prWid = d->printWidth < w ? d->printWidth : w;
  pi->prHi = d->printHeight < h ? d->printHeight : h;
  pi->leftX = d->offsetX > L ? 0 : L - d->offsetX;
  pi->topY = d->offsetY > T ? 0 : T - d->offsetY;
  /* Nothing beyond the printable area reaches the paper: a right or bottom
  ** margin smaller than the paper's own unprintable edge would leave the
  ** ends of the rows, the last row or the page number below it cut off. */
  pi->roomHi = d->printHeight - pi->topY;
  if (pi->prWid > d->printWidth - pi->leftX) pi->prWid = d->printWidth - pi->leftX;
  if (pi->prHi > pi->roomHi) pi->prHi = pi->roomHi;
  return MV_OK;
}

MVStatus
GetPaperDimensions(MirvakPrintInfo *pi)
{
  OSGetPaperDimensions(pi, WPS.printMargin);
  if (pi->prWid <= 10 || pi->prHi <= 10) return MV_ERR_PRT_DIMENSIONS;
  cachePrinterWid = pi->prWid;
  cachePrinterHi = pi->prHi;
  cachePrinterRoomHi = pi->roomHi;
  return MV_OK;
}

MVStatus
GetScreenDependentDimensions(MirvakPrintInfo *pi)
{
  /* a sub-window with no text width would divide by zero */
  if (pi->screenTextWidth <= 0) return MV_ERR_PRT_DIMENSIONS;
  i64 rowhi = (i64)pi->screenRowhi * pi->prWid / pi->screenTextWidth;
  if (rowhi < 5 || rowhi > 30000) return MV_ERR_PRT_DIMENSIONS;
  pi->rowhi = (i32)rowhi;
  pi->linesPerPage = (u32)(pi->prHi > 0 ? pi->prHi / pi->rowhi : 0);
  /* the page number goes on the line after the last row: that line must be
  ** printed too, or the number comes out cut short or not at all */
  if (WPS.printFolios && pi->roomHi > 0 && (i64)(pi->linesPerPage + 1) * pi->rowhi > pi->roomHi)
    pi->linesPerPage = (u32)(pi->roomHi / pi->rowhi > 0 ? pi->roomHi / pi->rowhi - 1 : 0);
  return pi->linesPerPage == 0 ? MV_ERR_PRT_DIMENSIONS : MV_OK;
}

/* ---- Measuring -------------------------------------------------------------- */

MVStatus
GetPrinterAndPaperDimensions(MirvakPrintInfo *pi)
{
  MVStatus st = plat_printer_first(&pi->dev);
  return st == MV_OK ? GetPaperDimensions(pi) : st;
}

/* The screen side of the geometry: the sub-window's row height and text width. */
static void
ScreenFromVindo(MirvakPrintInfo *pi, Vindo *v)
{
  Disco *D = v ? VVDisco(v) : nullptr;
  pi->screenRowhi = D ? D->rowhi : 0;
  pi->screenTextWidth = D ? D->textRightX - D->textLeftX : 0;
}

MVStatus
GetLinesPerPageForPagination(Vindo *v, u32 *lines)
{
  MirvakPrintInfo pi{};
  *lines = 0;
  ScreenFromVindo(&pi, v);
  MVStatus st = GetPrinterAndPaperDimensions(&pi);
  if (st == MV_OK) st = GetScreenDependentDimensions(&pi);
  if (st == MV_OK) *lines = pi.linesPerPage;
  return st;
}

/* Quick page counts for the page breaks on the screen: the printer is
** measured once and its printable size kept; after a failed measurement
** none is tried again until one succeeds (Paginate or a print job). */
static MVBool quickFailed;

u32
GetLinesPerPageQuickly(Vindo *v)
{
  MirvakPrintInfo pi{};
  ScreenFromVindo(&pi, v);
  if (cachePrinterWid > 0 && cachePrinterHi > 0) {
    pi.prWid = cachePrinterWid;
    pi.prHi = cachePrinterHi;
    pi.roomHi = cachePrinterRoomHi;
    if (GetScreenDependentDimensions(&pi) != MV_OK) return 0;
    quickFailed = 0;
    return pi.linesPerPage;
  }
  if (quickFailed) return 0;
  u32 lines = 0;
  if (GetLinesPerPageForPagination(v, &lines) != MV_OK || lines < 1) {
    quickFailed = 1;
    return 0;
  }
  return lines;
}

void
PrintForgetPrinterForTests(void)
{
  cachePrinterWid = cachePrinterHi = cachePrinterRoomHi = 0;
  quickFailed = 0;
}

/* ---- One job -------------------------------------------------------------------- */

MVStatus
MirvakPrintSetup(MirvakPrintInfo *pi)
{
  ScreenFromVindo(pi, pi->v);
  MVStatus st = GetPaperDimensions(pi);
  if (st == MV_OK) st = GetScreenDependentDimensions(pi);
  if (st != MV_OK) return st;
  pi->D = NewDisco(WPS.printWithColor ? BodyColor() : MonochromePrinterColor(), pi->rowhi);
  pi->printLA = LANew();
  if (pi->D == nullptr || pi->printLA == nullptr) {
    MirvakPrintFree(pi);
    SorryNoMemory(2350);
    return MV_ERR_MEM_FULL;
  }
  DiscoSetTextXRange(pi->D, pi->leftX, pi->leftX + pi->prWid);
  DiscoIsForPrinter(pi->D);
  return MV_OK;
}

void
MirvakPrintFree(MirvakPrintInfo *pi)
{
  if (pi->D) FreeDisco(pi->D);
  if (pi->printLA) LAFree(pi->printLA);
  pi->D = nullptr;
  pi->printLA = nullptr;
}

MVStatus
MoveLineArrayToStartOfFirstPage(MirvakPrintInfo *pi, u32 first)
{
  /* a fresh line array starts at the top of the document */
  LAFree(pi->printLA);
  if ((pi->printLA = LANew()) == nullptr) return MV_ERR_MEM_FULL;
  u32 page = 1;
  WjPos end = TwxtSeekEnd(WjText(pi->w));
  for (u32 row = 0; page < first; row++) {
    MVBool pageEnds = ShouldPageBreakAfter(pi->w, row, pi->linesPerPage);
    /* a break after the document's last row starts no page */
    if (LineArrayDown(pi->printLA, pi->w) != MV_OK) break;
    WjPos p0 = LineArrayGet(pi->printLA, pi->w, 0);
    if (p0 == LA_NONE || (p0 >= end && end > 0)) break;
    if (pageEnds) page++;
  }
  if (page < first) {
    pi->lastValidPage = page;
    return MV_ERR_PRT_PAGE_NUM;
  }
  return MV_OK;
}

/* ---- The progress dialog ------------------------------------------------------ */

void
PrintOnePageOSBefore(MirvakPrintInfo *, const char *text)
{
  plat_print_progress_text(text);
}

void
PrintOnePageOSAfter(MirvakPrintInfo *)
{
  plat_print_progress_set(100);
}

MVStatus
MirvakPrintDialogProgressUpdate(MirvakPrintInfo *, i32 percentage)
{
  plat_print_progress_set(percentage);
  return MV_OK;
}

/* Draws the text from p0 up to p1 at y. */
static void
PrintRowText(MirvakPrintInfo *pi, WjPos p0, WjPos p1, MVXY y)
{
  char buf[4096];
  WjPos n = p1 - p0;
  if (n <= 0) return;
  if (n >= (WjPos)sizeof buf) n = (WjPos)sizeof buf - 1;
  if (WjSetPos(pi->w, p0) != MV_OK) return;
  WjPos got = TwxtRead(WjText(pi->w), buf, n, (WjPos)sizeof buf);
  if (got <= 0) return;
  buf[got] = '\0';
  DiscoSetXY(pi->D, DiscoTextLeftXMaybeHang(pi->D, pi->w, p0), y);
  DisplayStringFromWenjian(pi->D, pi->w, buf);
}

MVStatus
PrintOnePage(MirvakPrintInfo *pi)
{
  MVStatus st = MV_OK;
  WjPos end = TwxtSeekEnd(WjText(pi->w));
  MVXY y = pi->topY;
  u32 absRow = 0;
  char text[100];
  snprintf(text, sizeof text, "Printing page %lu...", (unsigned long)pi->page);
  PrintOnePageOSBefore(pi, text);
  for (u32 r = 0; r < pi->linesPerPage; r++) {
    MirvakPrintDialogProgressUpdate(pi, (i32)((u64)r * 100 / pi->linesPerPage));
    WjPos p0 = LineArrayGet(pi->printLA, pi->w, 0), p1 = LineArrayGet(pi->printLA, pi->w, 1);
    if (p1 == LA_NONE || p1 > end) p1 = end;
    if (p0 != LA_NONE && p0 < p1) {
      PrintRowText(pi, p0, p1, y);
    } else if (p0 != LA_NONE && p0 == p1 && p0 < end) {
      /* the upper half of a stacked row: the tops of the stacks of this
      ** row and the next, which shares its start */
      WjPos p2 = LineArrayGet(pi->printLA, pi->w, 2);
      if (p2 == LA_NONE || p2 > end) p2 = end;
      SetStacksTop(pi->D);
      PrintRowText(pi, p0, p2, y);
      SetStacksBottom(pi->D);
    }
    MVBool pageEnds = WjStacksAreShown(pi->w) && ShouldPageBreakAfter(pi->w, absRow, pi->linesPerPage);
    if (LineArrayDown(pi->printLA, pi->w) != MV_OK) {
      st = MV_ERR_EOF;
      break;
    }
    absRow++;
    if (pageEnds) break;
    y += pi->rowhi;
  }
  if (WPS.printFolios) {
    char folio[100];
    snprintf(folio, sizeof folio, "<center>%lu</center>", (unsigned long)pi->page);
    DiscoSetXY(pi->D, pi->leftX, pi->topY + pi->rowhi * (MVXY)pi->linesPerPage);
    DisplayString(pi->D, folio);
  }
  PrintOnePageOSAfter(pi);
  return st;
}

MVStatus
PrintOneCopy(MirvakPrintInfo *pi, u32 first, u32 last)
{
  MVStatus st = MoveLineArrayToStartOfFirstPage(pi, first);
  if (st != MV_OK) return st;
  WjPos end = TwxtSeekEnd(WjText(pi->w));
  for (pi->page = first; pi->page <= last; pi->page++) {
    /* as when moving to the first page: a page that would begin at the
    ** document's end (the empty row after a final newline, behind a full
    ** page) is no page, and printing it would give a blank sheet */
    WjPos p0 = LineArrayGet(pi->printLA, pi->w, 0);
    if (pi->page > first && (p0 == LA_NONE || (p0 >= end && end > 0))) break;
    PlatSurface *s = plat_print_page_begin(pi->job);
    if (s == nullptr) return MV_ERR_PRT_START_PAGE;
    DiscoSetSurface(pi->D, s);
    MVStatus pageSt = PrintOnePage(pi);
    DiscoSetSurface(pi->D, nullptr);
    /* a page that failed is the job's result, whatever came before */
    if (plat_print_page_end(pi->job) != MV_OK) return MV_ERR_PRT_END_PAGE;
    if (plat_print_should_stop(pi->job)) pi->cancelled = 1;
    if (pi->cancelled || pageSt != MV_OK) break;
  }
  return MV_OK;
}

/* Pages and copies in the chosen order. */
static MVStatus
PrintRangeAndCopies(MirvakPrintInfo *pi, u32 first, u32 last, u32 copies, MVBool collate)
{
  MVStatus st = MV_OK;
  if (collate) {
    for (u32 c = 0; c < copies && st == MV_OK && !pi->cancelled; c++) st = PrintOneCopy(pi, first, last);
    return st;
  }
  for (u32 page = first; page <= last && !pi->cancelled; page++) {
    for (u32 c = 0; c < copies && !pi->cancelled; c++) {
      st = PrintOneCopy(pi, page, page);
      if (st == MV_ERR_PRT_PAGE_NUM) return page == first ? st : MV_OK; /* beyond the end: done */
      if (st != MV_OK) return st;
    }
  }
  return st;
}

MVStatus
ReallyPrintOnPaper(MirvakPrintInfo *pi)
{
  PlatPrintChoice choice;
  PlatPrinterInfo printer;
  PlatWindow *owner = GetMirvakWindow();
  SetMirdowsPrinting(1);
  MVStatus st = plat_print_dialog(owner, &choice, &printer);
  if (st != MV_OK) {
    SetMirdowsPrinting(0);
    return st;
  }
  /* Every printer here copies bitmaps, so none is refused for graphics. */
  if (owner) plat_window_enable(owner, 0);
  plat_print_progress_open(owner);
  pi->cancelled = 0;
  u32 first = choice.pagesChosen ? choice.firstPage : 1, last = choice.pagesChosen ? choice.lastPage : 9999;
  if (first < 1) first = 1;
  pi->dev = printer;
  /* the document is begun first: a job the dialog prepared is then ended
  ** by the same abort as any other when the page geometry fails */
  if ((pi->job = plat_print_start("Mirvak", &printer)) == nullptr) st = MV_ERR_PRT_START_DOC;
  if (st == MV_OK) st = MirvakPrintSetup(pi);
  if (st == MV_OK) st = PrintRangeAndCopies(pi, first, last, choice.copies, choice.collate);
  if (pi->job) {
    MVStatus endSt = MV_OK;
    if (st == MV_OK && !pi->cancelled) endSt = plat_print_end(pi->job);
    else plat_print_abort(pi->job);
    pi->job = nullptr;
    if (st == MV_OK) st = endSt;
  }
  MirvakPrintFree(pi);
  if (pi->cancelled) st = MV_ERR_CANCELED;
  /* every end of a job gives the program back */
  plat_print_progress_close();
  SetMirdowsPrinting(0);
  if (owner) plat_window_enable(owner, 1);
  return st;
}

/* An acknowledgement of one or two lines: the program's own dialog, as every
** other message of the program. */
static void
PrintAcknowledge(const char *line1, const char *line2)
{
  DialogAck2(line1, line2);
}

MVStatus
PrintOnPaper(Vindo *v)
{
  MirvakPrintInfo pi{};
  pi.v = v;
  pi.w = v ? VVWenjian(v) : nullptr;
  if (pi.w == nullptr) return MV_ERR_PARAM;
  MVStatus st = ReallyPrintOnPaper(&pi);
  char msg[200];
  if (st == MV_OK || st == MV_ERR_CANCELED) return st;
  if (st == MV_ERR_PRT_DIMENSIONS) {
    PrintAcknowledge("The page size and margins are incompatible!", "Please revise Page Setup and Print options.");
  } else if (st == MV_ERR_PRT_PAGE_NUM) {
    snprintf(msg, sizeof msg, "The last page number is %lu.", (unsigned long)pi.lastValidPage);
    PrintAcknowledge(msg, nullptr);
  } else {
    /* the desktop's reason, when it gave one, on a second line */
    snprintf(msg, sizeof msg, "Print error (%s)", MVStatusMessage(st));
    const char *why = plat_print_error_text();
    PrintAcknowledge(msg, why[0] ? why : nullptr);
  }
  return st;
}

MVStatus
DoPaginate(Vindo *v)
{
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  if (w == nullptr) return MV_ERR_PARAM;
  u32 lines = 0;
  char line1[81], line2[81];
  MVStatus st = GetLinesPerPageForPagination(v, &lines);
  if (st != MV_OK) {
    snprintf(line1, sizeof line1, "Problem with printer: %s.", MVStatusMessage(st));
    PrintAcknowledge(line1, nullptr);
  } else if (lines < 1) {
    snprintf(line1, sizeof line1, "Printer not set up (%ld).", (long)lines);
    PrintAcknowledge(line1, nullptr);
  }
  WPS.showPageBreaks = 1;
  u32 top = LAPaginate(w);
  InvalidateVindo(w);
  if (lines < 1) return st;
  MVRow rows = VVCountRows(v);
  u32 p1 = (u32)PageNumberOf(w, top, lines), p2 = (u32)PageNumberOf(w, top + (u32)(rows > 0 ? rows - 1 : 0), lines);
  if (p1 == p2) snprintf(line1, sizeof line1, "Page %lu is%s", (unsigned long)p1, " currently visible.");
  else
    snprintf(line1, sizeof line1, "Pages %lu %s %lu are%s", (unsigned long)p1, p2 == p1 + 1 ? "and" : "to",
             (unsigned long)p2, " currently visible.");
  snprintf(line2, sizeof line2, "Printing %ld lines per page.", (long)lines);
  PrintAcknowledge(line1, line2);
  return st;
}

/* ---- Page setup --------------------------------------------------------------------- */

void
DoPageSetup(void)
{
  PlatPageSetup form{};
  double f = WPS.centimeters ? 2.54 : 1.0;
  for (int i = 0; i < 4; i++) snprintf(form.margin[i], sizeof form.margin[i], "%.3f", WPS.printMargin[i] * f);
  form.centimeters = WPS.centimeters;
  form.folios = WPS.printFolios;
  form.pageBreaks = WPS.showPageBreaks;
  form.color = WPS.printWithColor;
  if (plat_page_setup_dialog(GetMirvakWindow(), &form) != MV_OK) return;
  /* the unit first: the margins typed are read in the unit chosen */
  WPS.centimeters = form.centimeters ? 1 : 0;
  float was[4];
  memcpy(was, WPS.printMargin, sizeof was);
  for (int i = 0; i < 4; i++)
    if (form.margin[i][0] != 0) GetPrintMarginFromString(form.margin[i], &WPS.printMargin[i]);
  WPS.printFolios = form.folios ? 1 : 0;
  WPS.showPageBreaks = form.pageBreaks ? 1 : 0;
  WPS.printWithColor = form.color ? 1 : 0;
  /* the printable size kept for the page breaks on the screen was measured
  ** inside the old margins: measured again, the breaks show the pages a
  ** print now makes */
  if (memcmp(was, WPS.printMargin, sizeof was) != 0) {
    MirvakPrintInfo pi{};
    if (GetPrinterAndPaperDimensions(&pi) != MV_OK) {
      cachePrinterWid = cachePrinterHi = cachePrinterRoomHi = 0;
      quickFailed = 1;
    }
  }
  InvalidateAllQiangs();
}
