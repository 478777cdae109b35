/*
** ch_print.h: printing's settings and page geometry. A document prints as it
** looks on the screen: each printed line holds one display row, the printer's
** row height scaled from the screen's in the proportion of the printable
** width to the sub-window's text width. The settings (margins, page numbers,
** page breaks on screen, colour) are kept in the options.
*/
#ifndef CH_PRINT_H
#define CH_PRINT_H

#include "mirvak.h"

typedef struct MirvakPrintSettings {
  float printMargin[4];   /* left, right, top, bottom, inches, each >= 0 */
  MVBool printFolios;     /* the page number at the bottom centre */
  MVBool showPageBreaks;  /* page breaks shown on the screen */
  MVBool printWithColor;  /* the screen's colours on paper */
  MVBool centimeters;     /* margins shown and typed in cm (1 in = 2.54 cm) */
} MirvakPrintSettings;

/* What a printer says of its page, in device pixels (resolution in pixels
** per inch). */
typedef struct MirvakPrinterDevice {
  i32 dpiX, dpiY;
  i32 offsetX, offsetY;      /* physical offset of the printable area */
  i32 physWidth, physHeight; /* the whole sheet */
  i32 printWidth, printHeight;
} MirvakPrinterDevice;

/* One job's or one measurement's geometry (zero-filled first). */
typedef struct MirvakPrintInfo {
  MirvakPrinterDevice dev;  /* the printer measured */
  MVXYi screenRowhi;        /* the sub-window's row height, pixels */
  MVXYi screenTextWidth;    /* its text right edge less its left edge */
  i32 rowhi;                /* printer row height, device pixels */
  i32 prWid, prHi;          /* printable width and height inside the margins */
  u32 linesPerPage;
  u32 page;                 /* the page being printed */
  u32 lastValidPage;        /* the document's last page when one asked lies beyond */
  i32 leftX, topY;          /* top-left of the printable area, device pixels */
} MirvakPrintInfo;

MirvakPrintSettings *GetMirvakPrintSettings(void);
MVBool FoliosArePrinted(MVBoolOp op);
MVBool PageBreaksAreShown(MVBoolOp op);
MVBool ColorsArePrinted(MVBoolOp op);
/* Connects the settings to the options store (once). */
void PrintInitialize(void);

/* The margins option "%f %f %f %f %2s": all four values valid (numbers, not
** negative) and a unit, or nothing changes; a unit beginning with "c" is
** centimetres. */
void SetPrintMarginsFromConfig(const char *text);
void GetPrintMarginsForConfig(char *buf, size_t size);
/* One typed margin in the display unit; a value that is not a number, or is
** negative, leaves *margin unchanged. */
void GetPrintMarginFromString(const char *text, float *margin);

/* The printable area for the current margins (always MV_OK). */
MVStatus OSGetPaperDimensions(MirvakPrintInfo *pi, const float margins[4]);
/* The same, then MV_ERR_PRT_DIMENSIONS for a width or height of 10 pixels or
** less; on success both are remembered for quick page counts. */
MVStatus GetPaperDimensions(MirvakPrintInfo *pi);
/* Printer row height and lines per page from the screen's row height and
** text width; MV_ERR_PRT_DIMENSIONS for a text width of 0 or less, a row
** height outside 5 to 30,000 or no whole line on a page. */
MVStatus GetScreenDependentDimensions(MirvakPrintInfo *pi);

#endif /* CH_PRINT_H */
