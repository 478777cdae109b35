/*
** ch_print.h: the print job and its page geometry. A document prints as it
** looks on the screen: each printed line holds one display row, the printer's
** row height scaled from the screen's in the proportion of the printable
** width to the sub-window's text width. The settings (margins, page numbers,
** page breaks on screen, colour) are draw/ch_printset, kept in the options.
*/
#ifndef CH_PRINT_H
#define CH_PRINT_H

#include "draw/ch_printset.h"
#include "mirvak.h"
#include "plat.h"

/* One job's or one measurement's geometry (zero-filled first). */
typedef struct MirvakPrintInfo {
  Vindo *v;                 /* the sub-window printed, or none for a measurement */
  Wenjian *w;               /* its document */
  Disco *D;                 /* the printer drawing context (MirvakPrintSetup) */
  LineArray *printLA;       /* the job's own line array over w */
  PlatPrintJob *job;        /* the started document */
  MVBool cancelled;         /* the user stopped the job */
  PlatPrinterInfo dev;      /* the printer measured */
  MVXYi screenRowhi;        /* the sub-window's row height, pixels */
  MVXYi screenTextWidth;    /* its text right edge less its left edge */
  i32 rowhi;                /* printer row height, device pixels */
  i32 prWid, prHi;          /* printable width and height inside the margins */
  u32 linesPerPage;
  u32 page;                 /* the page being printed */
  u32 lastValidPage;        /* the document's last page when one asked lies beyond */
  i32 leftX, topY;          /* top-left of the printable area, device pixels */
  i32 roomHi;               /* from topY to the bottom of what the printer prints */
} MirvakPrintInfo;



/* The printable area for the current margins, kept inside what the printer
** prints (always MV_OK). */
MVStatus OSGetPaperDimensions(MirvakPrintInfo *pi, const float margins[4]);
/* The same, then MV_ERR_PRT_DIMENSIONS for a width or height of 10 pixels or
** less; on success both are remembered for quick page counts. */
MVStatus GetPaperDimensions(MirvakPrintInfo *pi);
/* Printer row height and lines per page from the screen's row height and
** text width, a row fewer where the page number's line below them would not
** be printed; MV_ERR_PRT_DIMENSIONS for a text width of 0 or less, a row
** height outside 5 to 30,000 or no whole line on a page. */
MVStatus GetScreenDependentDimensions(MirvakPrintInfo *pi);

/* ---- Measuring and printing ------------------------------------------------ */

/* Measures the printer and page a print starts on, as the print job will
** measure them (MV_ERR_PRT_ENUM_ZERO: no printer). */
MVStatus GetPrinterAndPaperDimensions(MirvakPrintInfo *pi);
/* Lines per page of the sub-window on that printer; *lines 0 on failure. */
MVStatus GetLinesPerPageForPagination(Vindo *v, u32 *lines);
/* Paper and screen-dependent dimensions, the printer Disco and the print
** line array; MV_ERR_MEM_FULL after the out-of-memory report 2350. */
MVStatus MirvakPrintSetup(MirvakPrintInfo *pi);
void MirvakPrintFree(MirvakPrintInfo *pi); /* the Disco and the line array */
/* Puts the print line array at the first row of page first; beyond the
** document: lastValidPage and MV_ERR_PRT_PAGE_NUM. */
MVStatus MoveLineArrayToStartOfFirstPage(MirvakPrintInfo *pi, u32 first);
/* Draws one page at the line array; MV_ERR_EOF when the document ended. */
MVStatus PrintOnePage(MirvakPrintInfo *pi);
/* Pages first to last, each on a page of its own; a page that could not be
** put on paper is MV_ERR_PRT_START_PAGE or MV_ERR_PRT_END_PAGE. */
MVStatus PrintOneCopy(MirvakPrintInfo *pi, u32 first, u32 last);
/* The print job: dialog, setup, pages and copies in the chosen order.
** MV_ERR_CANCELED when the user cancelled the dialog or the job. */
MVStatus ReallyPrintOnPaper(MirvakPrintInfo *pi);
/* Prints the sub-window and reports what went wrong (nothing when it
** succeeded or was cancelled); returns the job's status. */
MVStatus PrintOnPaper(Vindo *v);
/* The Paginate command: page breaks on, and which pages are visible. */
MVStatus DoPaginate(Vindo *v);
/* Lines per page for the page breaks on the screen (0: none known); the
** printer's printable size is measured once and then kept. */
u32 GetLinesPerPageQuickly(Vindo *v);
void PrintForgetPrinterForTests(void); /* the kept size and a failure */
/* The progress dialog of a job: its text, and its bar at 100 or at a
** percentage (always MV_OK). */
void PrintOnePageOSBefore(MirvakPrintInfo *pi, const char *text);
void PrintOnePageOSAfter(MirvakPrintInfo *pi);
MVStatus MirvakPrintDialogProgressUpdate(MirvakPrintInfo *pi, i32 percentage);
/* The modal page setup dialog over the current main window: margins in the
** display unit, the unit and the three flags; Cancel changes nothing. */
void DoPageSetup(void);

#endif /* CH_PRINT_H */
