/*
** ch_printset.h: printing's settings and the flag of a job under way.
**
** The settings (margins, page numbers, page breaks on screen, colour) are
** kept in the options; the renderer asks whether colours go on paper and
** the documents whether a job is printing, without printing anything
** themselves. The print job and its page geometry are shell/ch_print.
*/
#ifndef CH_PRINTSET_H
#define CH_PRINTSET_H

#include "mirvak.h"

#include <cstddef>

typedef struct MirvakPrintSettings {
  float printMargin[4];   /* left, right, top, bottom, inches, each >= 0 */
  MVBool printFolios;     /* the page number at the bottom centre */
  MVBool showPageBreaks;  /* page breaks shown on the screen */
  MVBool printWithColor;  /* the screen's colours on paper */
  MVBool centimeters;     /* margins shown and typed in cm (1 in = 2.54 cm) */
} MirvakPrintSettings;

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

MVBool MirdowsPrinting(void); /* the print dialog is open or a job prints */
void SetMirdowsPrinting(MVBool printing); /* the print job, as it starts and ends */

#endif /* CH_PRINTSET_H */
