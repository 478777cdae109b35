/*
** ch_clip.h: the clipboard's readers. So far the Rich Text Format reader,
** which keeps an RTF text's words, paragraph and table breaks, bold, italic
** and underline (as "<b>", "<i>", "<u>"), superscript digits, Unicode
** escapes and the byte-coded text of Big5, GB, MacRoman and Latin-1 fonts.
*/
#ifndef CH_CLIP_H
#define CH_CLIP_H

#include <cstddef>

#include "mirvak.h"

/* Reads the RTF text (len bytes, or up to a NUL byte, whichever comes
** first) and appends what it keeps to t; then a final pair of newlines is
** removed and open style tags are closed. Bad RTF never stops the reading;
** groups nested deeper than RTF_MAX_DEPTH contribute nothing. */
#define RTF_MAX_DEPTH 100
MVStatus GetRtfClip(Twxt *t, const char *rtf, size_t len);
/* Whether t ends with two newlines; with del they are removed. */
MVBool TwxtEndsWithNewParagraph(Twxt *t, MVBool del);

#endif /* CH_CLIP_H */
