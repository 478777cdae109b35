/*
** ch_tool.h: the toolbar: up to 20 tools in a strip 32 pixels thick on the
** left, right or top of a main window, between two grips that drag the row
** of tools along the bar; the bar's background is a solid colour or a
** tiled decoration picture. The hand, I-beam and grabber are modes; the other
** tools act when clicked (their actions are the dispatcher's, ch_do).
*/
#ifndef CH_TOOL_H
#define CH_TOOL_H

#include "mirvak.h"
#include "base/ch_cmd.h"

#define TOOL_CELL 32  /* a tool's length along the bar */
#define TOOL_BAND 30  /* the cells' width across the bar */
#define TOOL_GRIP 16  /* a grip's length along the bar */

/* One tool of the table. */
typedef struct MirvakTool {
  MVToolId tool;
  const uc *icon;   /* 16 x 16 one-bit image (32 bytes), or null */
  ZiNum zin;        /* drawn when there is no icon; 0 none */
  char cfgChar;     /* the tool's letter in "toolbarCustom" */
  MVBool hidden;
} MirvakTool;

/* Start-up: connects the toolbar's options (once). */
void ToolbarInitialize(void);
/* Repaints every main window, toolbar included. */
void ShowAllToolbars(void);

/* The table. */
int NumTools(void);                                  /* 20 */
MVToolId ToolIdentifierFromIndex(int index);         /* -1 above 19 */
char CharOfToolForCfg(MVToolId tool);                /* '?' outside the table */
MirvakTool *GetMirvakToolFromIdentifier(MVToolId tool); /* null outside the table */
int NumberOfToolsShown(void);
MVBool IsToolHidden(MVToolId tool, MVBoolOp op);     /* outside the table: hidden */
/* For each tool letter in text, '-' after it hides the tool, anything else
** shows it; tools whose letter is absent keep their state. */
void CustomizeToolbarFromCfg(const char *text);
void ShowNavigationTools(void);
/* "toolbarCustom" as written: each letter with '+' or '-' (41 bytes). */
void ToolbarCustomString(char *buf, size_t bufSize);

MVToolId ToolbarGetCurrentTool(void);
void ToolbarSetCurrentTool(MVToolId tool);
void ToolbarRevertToPreviousTool(void);

/* Geometry (q's bar as laid out); GetToolRect: MV_NOT_OK for a hidden or
** unknown tool. ToolbarAdjustRect settles the first-tool offset and
** lengthens the bar to hold the tools; returns their length. */
MVStatus GetToolRect(Qiang *q, MVToolId tool, MVRect *r);
MVXY ToolbarAdjustRect(Qiang *q, MVRect *r);
MVBool ToolbarHasGrips(Qiang *q);
MVXY ToolbarOffset(Qiang *q);                        /* X of a top bar, Y of a side one */
MVToolId ToolbarPointingToWhat(Disco *D, MVXY x, MVXY y);
void GetGenderXY(Disco *D, MVXY *x, MVXY *y);

/* Drawing, from the main window's painting. */
void ToolbarDisplay(Disco *D);
/* A press on the bar; onlyTool -1 takes any tool, another only that tool
** and the grips. A right press opens the bar's popup (ch_pull). */
void ToolbarDoMouseLimited(MirvakEvent *e, Disco *D, MVToolId onlyTool);
void ToolbarDoMouse(MirvakEvent *e, Disco *D);

/* What a clicked tool does (the grabber, the lists, the look-up dialog ...). */
void ProcessToolbarChoice(Disco *D, MVToolId tool, MirvakEvent *e);

const char *GetToolDescriptionFromIdentifier(MVToolId tool);
/* The hint for a point of the bar (the look-up pane shows it). */
const char *ToolbarGetDescription(Disco *D, MVXY x, MVXY y);

void ToolbarToggleGender(void);
char ToolbarGetGenderLetter(void); /* 'M' or 'W' */

/* Decorations: "solid" or a JPEG file name in the pictures folder's
** "Toolbar" sub-folder (else the pictures folder itself). A name holding
** "/" or ".." is refused (MV_ERR_NAME) and the bar stays as it was. */
const char *ToolbarGetDecoration(void);
MVStatus ToolbarSetDecoration(const char *name); /* "?" means "solid" */
int ToolbarDecorationCount(void);                 /* the list, made on first use */
const char *ToolbarDecorationName(int i);         /* from 0; null outside */
void ToolbarCycleDecoration(void);
/* The bar's popup: 1 solid, 2 the colour chooser, n >= 3 the (n-2)-th picture. */
void SetToolbarMenuItemIndex(Disco *D, int index);

/* Tests: the table, current tool, gender, decoration and its list as at start. */
void ToolbarResetForTests(void);

#endif /* CH_TOOL_H */
