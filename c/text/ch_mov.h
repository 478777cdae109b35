/*
** ch_mov.h: keyboard motion and the editing engine (typing, deletion and the
** edit commands) of a document window.
*/
#ifndef CH_MOV_H
#define CH_MOV_H

#include "mirvak.h"
#include "text/ch_high.h"

#include "draw/ch_south.h"

/* One motion, on the stack. */
typedef struct MoveInfo {
  Wenjian *w;
  Vindo *v;
  Twxt *t;
  HighlightInfo hi;     /* the selection with anchor and free end */
  WjPos rowStart;       /* start of the row that holds the position worked on */
  MVRow nRows;          /* text rows of the sub-window */
  MVRow row;            /* window row of that position; -2 when not visible */
  MVRow topRow, botRow; /* the sub-window's rows in the main window's grid */
  MVBool mustRedraw;
} MoveInfo;

MVStatus LocalMotion(Vindo *v, MirvakEvent *e); /* MV_NOT_OK for a key it does not take */
MVStatus MovePrep(Wenjian *w, MoveInfo *m, MVBool shift); /* MV_NOT_OK without rows */
WjPos BeThereEtc(MoveInfo *m);
MVStatus MoveUp(Wenjian *w);
MVStatus MoveDown(Wenjian *w);
MVBool ZinIsBetweenWords(ZiNum z);

/* Replaces the selection with len bytes; typing continues an undo run. */
MVStatus ReplaceSelectedText(Wenjian *w, const char *newText, WjPos len, MVBool typing, MVBool replaceAll);
void InsertTypingKey(Wenjian *w, MVKey key);
MVStatus DoEdit(Wenjian *w, MVKey key); /* MV_NOT_OK for keys it does not take */
MVStatus EditTone(Wenjian *w, int tone);
/* MV_NOT_OK when nothing before the insertion point could be converted,
** MV_ERR_CANCELED when editing was refused (and the user told why). */
MVStatus EditConvert(Wenjian *w, MVBool singleSyllable);
MVBool HiddenCodesCanBeDeleted(Wenjian *w);
/* Whether the selection covers only hidden codes: its ends at one x on its row. */
MVBool HighlightRangeIsHidden(Wenjian *w);
void BeHereNowShow(Wenjian *w);
MVBool StringDoesMatch(Twxt *t, WjPos start, const char *s);

/* The bookmark lets go of its document when the document is freed. */
void MovInitialize(void);

#endif /* CH_MOV_H */
