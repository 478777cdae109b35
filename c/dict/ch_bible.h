/*
** ch_bible.h: Bible verse look-up. A look-up text such as "joh 3:16-18" is
** parsed as book, chapter and verses; the verses are copied from the Bible
** text files of the data folder, Chinese lines first and then English ones.
*/
#ifndef CH_BIBLE_H
#define CH_BIBLE_H

#include <cstdio>

#include "mirvak.h"

#define BIBLE_VERSION_MAX 20 /* bytes of a version name */

/* The look-up dialog's first try: the new window showing the verses, or
** null when the text is no Bible reference (the look-up goes on). */
Wenjian *LookupInBible(MirvakEvent *e, Disco *d, MVRow row, const char *text);
/* Parses s; with doOutput the verses go into a new untitled window (its
** document into *opened when given). MV_OK when at least one reference was
** understood, else MV_NOT_OK. */
MVStatus BibleLookup(const char *s, MVBool doOutput, Wenjian **opened);
/* The same with the verses appended to w instead of a new window. */
MVStatus BibleLookupIntoWenjian(const char *s, Wenjian *w);

/* A version is a plain folder name (no "/", no "..", at most 20 bytes; ""
** is the default) whose folder holds "_contents.mirvak". */
MVBool IsValidBibleVersion(const char *version);
/* The book's text file (1..66) of the version, opened for reading; null when
** the contents file does not name it or the name is not a plain file name. */
FILE *OpenBibleBookFile(const char *version, int bookNumber);
/* Copies the verses of a range from an open book file into w. */
void WjAppendBibleVerses(Wenjian *w, FILE *bookFile, int firstChapter, int lastChapter, int firstVerse,
                         int lastVerse, MVBool includeHanzi, MVBool includeEnglish, MVBool interleave,
                         MVBool asHPcolumn);

#endif /* CH_BIBLE_H */
