/*
** ch_sedit.h: the single-line editor of the own dialogs' edit boxes: one
** line of UTF-8 text of at most 1,023 bytes in a text buffer of its own,
** drawn by the markup renderer's edit-dialog mode.
*/
#ifndef CH_SEDIT_H
#define CH_SEDIT_H

#include "mirvak.h"
#include "draw/ch_south.h"

#define SEDIT_BUFSIZE 1024

typedef int32_t SEConvertingWhat;
#define NOT_CONVERTING 0
#define CONVERTING_PYZI 1
#define CONVERTING_OTHER 2

typedef struct SEShowPZInfo {
  WjPos pos;          /* where the piece starts in the text */
  size_t len;         /* its current length, bytes */
  size_t oldLen;      /* its length in the text before the latest update */
  size_t ofs;         /* the caret's offset within the piece */
  char buf[SEDIT_BUFSIZE];
  MVBool update;      /* set by the converter when buf changed */
} SEShowPZInfo;

/* How the editor asks the dialog showing it to repaint: the edit box after
** its text or selection changed, or the whole dialog (wholeDialog) after an
** option the dialog shows changed with it. */
typedef void (*SERepaintFn)(MVBool wholeDialog);

typedef struct SEInfo {
  Disco *disco;                    /* the dialog's drawing context (not owned) */
  SERepaintFn repaint;             /* the dialog's, never null */
  Twxt *text;                      /* the text and its selection (owned) */
  AtomOfs offset[SOUTH_ARRAY_SIZE]; /* byte offset of each atom, and of the end after the last */
  AtomOfs nAtoms;                  /* atoms at the last drawing or parse */
  AtomOfs bufSize;                 /* capacity with the terminator, at most 1,024 */
  MVXY x[SOUTH_ARRAY_SIZE];        /* pixel x of each atom, and of the end */
  MVXY maxWid;                     /* width of the box, pixels */
  MVXY x0, y;                      /* the box's left and top in the dialog */
  SEShowPZInfo *si;                /* the conversion in progress, or null */
  SEConvertingWhat converting;
  MVBool recentSearchCanIndicateRegex;
  /* single-level undo of the editor's own text: the text and selection
  ** before the current run of typing or deleting */
  char *undoText;                  /* owned, or null: nothing to undo */
  WjPos undoSelStart, undoSelEnd;
  int undoKind;                    /* 1 typing, 8 deleting, 10 conversion */
  WjPos undoRunEnd;                /* where the run's caret is */
  MVStructReady ready;
} SEInfo;

/* An editor of buf in a box maxWid pixels wide, repainted through repaint;
** null when out of memory, when buf does not fit, or without repaint. */
SEInfo *SENew(Disco *disco, const char *buf, size_t bufSize, MVXY maxWid, SERepaintFn repaint);
MVStatus SESetupText(SEInfo *se, const char *buf, size_t bufSize);
void SEFree(SEInfo *se);
void SESetXY(SEInfo *se, MVXY x, MVXY y);
void SERecentSearchCanIndicateRegex(SEInfo *se);
void SEShowText(SEInfo *se);
void SEShowNoHighlight(SEInfo *se);
void SEParse(SEInfo *se);            /* refreshes the atom offsets and x positions without drawing */
void SEMoveIP(SEInfo *se);
WjPos SEHighlightLength(SEInfo *se);
void SETextToBuffer(SEInfo *se, char *buf, size_t bufSize);
void SEDoKey(SEInfo *se, MVKey key, MVBool shift);
void SEDoMenuCommand(MirvakEvent *e, SEInfo *se, MVMenuCommand command);
/* A press at x (clickCount 2 or more selects the word); a single press
** starts a drag that SEDrag follows until the release. */
void SESelect(MirvakEvent *e, SEInfo *se, MVXY x, MVBool shift, int32_t clickCount);
void SEDrag(SEInfo *se, MVXY x);
void SEDragEnd(void);
MVBool SEDragging(SEInfo *se);
MVStatus SEConvert(SEInfo *se, MVBool singleSyllable);
/* Ctrl+Y: another character of the same reading for the one at the caret,
** through the conversion bar; MV_NOT_OK when there is none to change. */
MVStatus SEOtherHomophone(SEInfo *se);
MVStatus SETone(SEInfo *se, int tone);
void SEPaste(SEInfo *se);
MVStatus SEGetStringForInstantLookup(SEInfo *se, MVXY x, MVXY y, char *buf, size_t bufSize, size_t *offset);
MVStatus SEGetSelectionForInstantLookup(SEInfo *se, char *buf, size_t bufSize, size_t *offset);
MVBool SEInBox(SEInfo *se, MVXY x, MVXY y);
/* The byte offset of the atom boundary nearest x (ties to the left). */
WjPos SEBoundaryAt(SEInfo *se, MVXY x);

#endif /* CH_SEDIT_H */
