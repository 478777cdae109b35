/*
** ch_look.h: looking up the selection and following what it selects.
*/
#ifndef CH_LOOK_H
#define CH_LOOK_H

#include "mirvak.h"
#include <string>

/* Acts on the current sub-window's selection: follows a web address, a link
** or a button, toggles a hide switch, or looks the text up (with pronounce
** set, only addresses are followed). */
void LookupOrPronounceSelection(MirvakEvent *e, MVBool pronounce);
void LookupSelection(MirvakEvent *e);
/* What a selection of hanzi-over-pinyin stacks ("{中|zhōng}") is looked up
** as; *clone set (and "" returned) when one stack holds characters that are
** not one known word, so the look-up pane is copied instead. */
std::string StacksToLookupText(const char *text, MVBool *clone);

#endif /* CH_LOOK_H */
