/*
** ch_la.h: the line array, each document's cache of where its display rows
** start when it is shown in a sub-window, with scrolling by rows, finding
** the row that shows a position, absolute row numbers and page breaks.
*/
#ifndef CH_LA_H
#define CH_LA_H

#include "mirvak.h"

#define LA_NLINES 512            /* entries of the ring */
#define LA_NONE ((WjPos)-1)      /* no such row */
#define LA_TOP_UNKNOWN 0xFFFFFFFFu /* topLineNumber when not known */

typedef u16 LAint;

/* Registers LANew and LAFree with the documents, so every document made
** afterwards has a line array. */
void LAInitialize(void);

LineArray *LANew(void);          /* null after the out-of-memory report 1500 */
void LAFree(LineArray *la);

void LineArrayFlushTop(LineArray *la);
void LAFlushTop(Wenjian *w);
/* The start of window row row (0 = top), laid out on demand; LA_NONE when
** there is no such row. LAGet gives 0 for a document without a line array. */
WjPos LineArrayGet(LineArray *la, Wenjian *w, MVRow row);
WjPos LAGet(Wenjian *w, MVRow row);
MVStatus LASet(Wenjian *w, MVRow row, WjPos pos);
MVStatus LAUp(Wenjian *w);       /* MV_NOT_OK at the top of the document */
MVStatus LineArrayDown(LineArray *la, Wenjian *w);
MVStatus LADown(Wenjian *w);     /* MV_NOT_OK at the end */
void LAGoBefore(Wenjian *w, WjPos pos);
void LAGoUpDown(Wenjian *w, WjPos pos, MVRow row);
void LAGoRow(Wenjian *w, WjPos pos, MVRow row);
void LASizeAdjust(Wenjian *w);
/* Forgets the rows found far into long lines and the page starts: an option
** changed how rows are laid out. */
void LAForgetRows(Wenjian *w);
/* Rows laid out since the start, in every document: the work that scrolling
** and jumping cost, for tests and benchmarks. */
u64 LARowsLaidOut(void);
/* The window row (0 to nrows - 1) that shows pos, or -2. */
MVRow LARow(Wenjian *w, WjPos pos, MVRow nrows);
void LAGoAnyRow(Wenjian *w, WjPos pos, MVRow nrows);
void LASalvage(Wenjian *w, MVRow nrows);
u32 LATopLineNumber(LineArray *la);
u32 LAPaginate(Wenjian *w);      /* makes the top row's absolute number known */
u32 LABottomLineNumber(Wenjian *w);
u32 LAGoNthLine(Wenjian *w, u32 lineNumber);
MVBool ShouldPageBreakAfter(Wenjian *w, u32 absoluteRow, u32 linesPerPage);
/* Where the row starting at pos begins in D: the text's left edge, one hanzi
** width further right for a row inside a paragraph of a document with a
** hanging indent. */
MVXYi DiscoTextLeftXMaybeHang(Disco *D, Wenjian *w, WjPos pos);
int PageNumberOf(Wenjian *w, u32 absoluteRow, u32 linesPerPage);

#endif /* CH_LA_H */
