/*
** ch_tag.h: recognising the angle-bracket tags of Mirvak's markup and reading
** their attributes; writing XML elements into a document.
**
** Tag and attribute names are given in lower case and matched against the
** text with ASCII upper-case letters folded to lower case.
*/
#ifndef CH_TAG_H
#define CH_TAG_H

#include "mirvak.h"

/* ---- Reading tags ------------------------------------------------------- */

MVBool IsTagNameLetter(int c); /* ASCII digit or letter, "-" or "." */
/* The length of the tag at s, "<" through its closing ">", when it is a
** complete tag matching name ("" any tag; "!" a comment or declaration; "/"
** any closing tag); 0 otherwise. Quoted values may hold "<" and ">". */
size_t MatchTag(const char *s, const char *name);
/* Whether the complete tag at s is one the markup gives a meaning to (drawn
** or hidden when the document is shown): a style, font, rule, link, centre,
** stroke diagram, picture, hidden text, zdl, big character, button or clock
** tag, a closing tag other than those of zdl, or a comment. Any other tag
** ("<file>" in a usage line) is shown as the text it is. */
MVBool TagIsMarkup(const char *s);
/* Just past the attribute's name in the tag at s; null when it has none. */
char *FindTagAttribute(const char *s, const char *attribute);
/* The attribute's value (not terminated) and its length in *lenP; null when
** absent, without "=", or empty. */
char *FindTagAttributeEquals(const char *s, const char *attribute, size_t *lenP);
/* Copies the value into buf (cut to bufSize-1 bytes, on a character boundary,
** terminated); returns the value's full length, 0 when absent (buf untouched). */
size_t CopyTagAttributeEquals(const char *s, const char *attribute, char *buf, size_t bufSize);

/* ---- Writing XML into a document ---------------------------------------- */

/* "<el attrs>" or "<el attrs/>"; attr is a null-ended array of alternating
** names and values, or null. */
MVStatus XMLWriteStartTagToWenjian(Wenjian *w, const char *el, const char *const *attr, MVBool emptySlash);
MVStatus XMLWriteAttributesToWenjian(Wenjian *w, const char *const *attr);
/* " att='value'", the value escaped and always in single quotes. */
MVStatus XMLWriteAttValToWenjian(Wenjian *w, const char *att, const char *val);
MVStatus XMLWriteEndTagToWenjian(Wenjian *w, const char *el);
/* The entity of one of the five characters " & ' < >, else null. */
const char *XMLCharEntity(ZiNum zin);
/* Appends s with the five characters as entities, a carriage return as
** "&#13;", and characters XML cannot carry (other control characters,
** malformed UTF-8) as U+FFFD. */
MVStatus AppendXMLEscape(Wenjian *w, const char *s);
/* The escaped text of s into buf (terminated); inAttribute also writes tab
** and line feed as character references so that they survive attribute
** normalisation. Returns the length it needed (>= bufSize means cut). */
size_t XMLEscapeString(char *buf, size_t bufSize, const char *s, MVBool inAttribute);
MVBool XMLTagEndsWithSlashGreater(const char *s, size_t len);

#endif /* CH_TAG_H */
