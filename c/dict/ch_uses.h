/*
** ch_uses.h: window usages (what a document shows and how it was built), the
** command table with its text grammar and dispatch, endless lists, look-up
** routing and the rebuilding of dictionary windows. The usage numbers, the
** command record and the calls the other subsystems already make are in
** ch_dict.h; this header adds the rest.
*/
#ifndef CH_USES_H
#define CH_USES_H

#include "mirvak.h"
#include "dict/ch_dict.h"
#include "dict/ch_topless.h" /* endless lists */

/* ---- The usage record ------------------------------------------------------ */
/* Whether the document may be copied: lists of words by pinyin, English
** headwords and words by serial number only up to 1,000 selected bytes (a
** longer selection is refused with a notice). */
MVBool WenjianCanBeCopied(Wenjian *w);

/* ---- Commands ---------------------------------------------------------------- */
/* Parses text into c (usage number 0: the first word names the command);
** null or empty text leaves c unchanged. */
void UUParseCommand(MirvakCommand *c, const char *text);
/* The usage number of a command name (case-free), 0 when none. */
UUsageNum UUCommandNumber(const char *name);
MVStatus UUDoCommand(Wenjian *w, MirvakCommand *c);
Wenjian *UUNewWindowForParsedCommandGetStatus(Disco *d, MVRow row, MirvakCommand *c, MVStatus *statusP);
/* Whether the usage builds its window in place (without opening one). */
MVBool UUCommandActsInPlace(UUsageNum u);
/* Runs usage u's command with no arguments, as its menu row does: in place
** (over w, the current document or null) or in a new window. MV_ERR_PARAM
** for a usage nobody registered. */
MVStatus UURunUsage(MirvakEvent *e, Wenjian *w, UUsageNum u);
/* Tests: a builder to run for usage u instead of its own (null restores it). */
typedef MVStatus (*UUBuilderFn)(Wenjian *w);
void UUSetBuilderForTests(UUsageNum u, UUBuilderFn fn);

/* ---- Look-up routing and rebuilding ------------------------------------------- */
Wenjian *UULookupVocabulary(MirvakEvent *e, Disco *d, MVRow row, const char *text, int whichDict,
                            MVBool hadTriangleButton);
void URAW(UUsageNum u, ZiNum zin);
void UURedoAnyWindow(UUsageNum u);
void UURedoAnyZiWindow(ZiNum zin);
void OpenHanziWindowForFlashcardAnswer(Vindo *v, ZiNum zi);

#endif /* CH_USES_H */
