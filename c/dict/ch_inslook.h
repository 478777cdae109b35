/*
** ch_inslook.h: instant look-up: what the pane at the bottom of a main
** window says about the thing under the mouse, or else about the selection.
** The module decides and keeps the text; the main window draws it.
*/
#ifndef CH_INSLOOK_H
#define CH_INSLOOK_H

#include "mirvak.h"

#define IL_GLOSS_SIZE 2048

/* The text the pane shows; empty until filled. */
typedef struct ILGlossReceiver {
  char gloss[IL_GLOSS_SIZE];
} ILGlossReceiver;

/* What the receiver holds: a kind in the top byte and a value of that kind
** below it, so that values of two kinds never collide. */
typedef u64 ILIdentity;
#define IL_KIND(id) ((unsigned)((id) >> 56))
enum {
  IL_ID_AGAIN = 0,      /* to be found again: the next check refills */
  IL_KIND_NOTHING = 1,  /* nothing could be shown */
  IL_KIND_CHAR = 2,     /* a character, with its combining mark */
  IL_KIND_CI = 3,       /* a word: the first record position shown */
  IL_KIND_ENG = 4,      /* an English word: the first record position */
  IL_KIND_PINYIN = 5,   /* a pinyin word: the checksum of its text */
  IL_KIND_SYLLABLE = 6, /* one syllable */
  IL_KIND_ALWAYS = 7,   /* a line by serial number, a band: always rewritten */
  IL_KIND_BUTTON = 8,   /* the bare "Button" of a button tag */
  IL_KIND_TEXT = 9,     /* a fixed text (by its address) */
  IL_KIND_GLOSS = 10    /* a gloss attribute or other text (by its content) */
};

/* The identity: null (or an empty text) asks for a fresh look-up; another
** text is a fixed text now shown. */
void InstantLookupSetCurrentString(const char *p);
ILIdentity InstantLookupGetIdentity(void);
const char *InstantLookupGloss(void);          /* the receiver's text */

MVBool InslookForceCidianNotZidian(MVBoolOp op);

/* After a mouse move or a key: refills from the mouse or the selection and
** repaints the panes when what is shown changed. */
void InvalidateInstantLookupIfNecessary(void);
/* Looks up again at the next repaint of the pane (a dictionary that was in
** use is free again). */
void InstantLookupLookAgain(void);
void DrawInstantLookup(Disco *glossDisco);

/* The look-up of s at byte offset pos into receiver (null: the redirect
** document); pointingDisco and y (-1 for none) the screen row s came from. */
MVStatus InsLook(ILGlossReceiver *receiver, Disco *pointingDisco, MVXY y, const char *s, WjPos pos,
                 MVBool isFromKeyboard);
/* Glosses phrase from its start into wDst (tags left out, quotes as
** "&quot;"). */
MVStatus InstantLookupStringRedirectToWenjian(const char *phrase, Wenjian *wDst);

/* Benchmarks and tests: called with each word the look-up asks the index
** for (null: none). */
typedef void (*InsLookProbeFn)(const ZiNum *zins, size_t n);
void InsLookSetProbeObserver(InsLookProbeFn fn);

#endif /* CH_INSLOOK_H */
