/*
** ch_undo.h: the one undo record of the program: the last change to one
** text, undone and redone by swapping.
*/
#ifndef CH_UNDO_H
#define CH_UNDO_H

#include "mirvak.h"

typedef int32_t MirvakUndoStatus; /* 0 nothing; > 0 can be undone; < 0 can be redone */
#define UNDO_TYPING 1
#define UNDO_CUT 2
#define UNDO_PASTE 3
#define UNDO_DELETE 8
#define UNDO_REPLACE 9
#define UNDO_CONVERT 10
#define UNDO_COLORIZE 12
#define UNDO_BOLD 13
#define UNDO_UNDERLINE 14
#define UNDO_CURLY_QUOTE 15
#define UNDO_PINYIN 17
#define UNDO_TRANSFORM 21

typedef enum ReplaceAppendInsert { TXT_REPLACE = 0, TXT_APPEND = 1, TXT_INSERT = 2 } ReplaceAppendInsert;

/* Registers the hook that drops the record when its text's document is freed. */
void UndoInitialize(void);
MirvakUndoStatus UndoGetRangeStatus(int n, WjPos *s, WjPos *e);
Twxt *UndoGetSource(void);
MirvakUndoStatus UndoGetStatus(void);
void UndoClearText(void);
void UndoSetStatusSource(MirvakUndoStatus status, Twxt *sourceText);
void UndoSetRange(int n, WjPos s, WjPos e);
void UndoCannot(Twxt *sourceText);   /* clears the record when it is that text's */
Twxt *UndoGetText(void);             /* made on first use; null after a report (25000) */
/* Puts length bytes of t from start into the saved text; MV_NOT_OK when the
** saved text cannot be made, else TwxtCopy's status. */
MVStatus UndoSetText(Twxt *t, ReplaceAppendInsert action, WjPos start, WjPos length);
/* "Undo " or "Redo " and the change's name, bounded by bufSize. */
MirvakUndoStatus UndoStatusName(char *buf, size_t bufSize);
/* Undoes or redoes. A failed swap leaves both texts and the record as they
** were and returns the failure (reported as "Undo Swap"). */
MVStatus DoUndo(Twxt *sourceText);
void UndoResetForTests(void);

#endif /* CH_UNDO_H */
