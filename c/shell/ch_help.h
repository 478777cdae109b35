/*
** ch_help.h: help documents, the About and Technical Information windows,
** and the program's identity texts.
*/
#ifndef CH_HELP_H
#define CH_HELP_H

#include "mirvak.h"
#include "base/ch_path.h"

/* ---- Identity texts (each into buf, cut to bufSize) ------------------- */
void MirvakUTF8NameString(char *buf, size_t bufSize);
void MirvakVersionString(char *buf, size_t bufSize);   /* "4.3.2, Dec 12 2026" */
void MirvakCopyrightString(char *buf, size_t bufSize);
void MirvakEmailURLString(char *buf, size_t bufSize);
void MirvakNumericVersionString(char *buf, size_t bufSize); /* "4.3.2" */
void MVCompilationDate(char *buf, size_t bufSize);     /* "Dec 12 2026" */

/* ---- Help --------------------------------------------------------------- */

/* Splits "name.mirvak#anchor" (exactly one "#", something after it) into
** file and anchor; otherwise file is the whole name and anchor empty. False
** when a part does not fit its buffer. */
MVBool HelpNameSplit(const char *name, char *file, size_t fileSize, char *anchor, size_t anchorSize);
/* Opens the help document name from folder, reusing a window already
** showing it; with an anchor, mode 0 looks for an anchor tag and mode 1 for
** a line beginning with it. */
void DoHelp(const char *name, MVPathId folder, int mode);
/* "html/<name>" or <name> of the help folder, opened by the desktop; a
** missing file is reported. */
MVStatus DoHtmlHelp(const char *name);
MVStatus DoPdfHelp(const char *name);
/* The user's guide on the maker's web host; says so when there is none. */
MVStatus LaunchUsersGuideUrl(void);

/* ---- About and technical information ----------------------------------- */

/* The About text into w (appended). */
MVStatus WriteAboutMirvak(Wenjian *w);
void DoAboutMirvak(void);
/* The technical information into w (appended). */
MVStatus WriteTechInfo(Wenjian *w);
void ListTechInfo(void);

#endif /* CH_HELP_H */
