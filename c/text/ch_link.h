/*
** ch_link.h: links in documents and web addresses in text.
*/
#ifndef CH_LINK_H
#define CH_LINK_H

#include "mirvak.h"

/* When text (at least 8 bytes, not starting with a CJK character) is a web,
** mail, ftp or file address in lower case ("http:", "https:", "mailto:",
** "ftp:", "file:"), trimmed of white space and of a leading '<' and a trailing
** '>': bytes above 0x7E are percent-encoded and the address is followed.
** http, https and mailto go to the desktop at once; a file address is
** opened only after the user agrees to the target named (files of our own
** Help folder excepted; a relative one is taken from the parent's folder);
** ftp is not opened and the user is told. MV_OK when the text was such an
** address; MV_ERR_PARAM for text too short, empty or starting with a CJK
** character; MV_NOT_OK otherwise. */
MVStatus LaunchUrlWithOsIfKnownScheme(MirvakEvent *e, Wenjian *parent, const char *text);
/* The address LaunchUrlWithOsIfKnownScheme would follow, into buf (at most
** 2,998 bytes): MV_OK, MV_ERR_PARAM or MV_NOT_OK as it answers. */
MVStatus WebAddressFromText(const char *text, char *buf, size_t bufSize);

/* Follows the href of the a (or wow) tag clicked in parent: an address as
** above; "#name" searches parent; "file.mirvak#name" or a file alone opens
** the file (relative to the parent's folder, '\' read as '/') and searches
** it. The tag's mode chooses the search: none an anchor tag, "1" a line
** beginning with the name, "3" a line's leading number, "2" (no name) the tag
** given by its tag, att and val attributes. */
void OpenFileHREF(MirvakEvent *e, Wenjian *parent, MVRow row, const char *tag);
/* Opens fileName for a link from parent at row: a folder (or, without a
** tag, an existing file) with the desktop after asking; else a file window,
** reusing one that shows it unless Shift is held. The window's document. */
Wenjian *ReallyOpenFileHREF(MirvakEvent *e, const char *fileName, Wenjian *parent, MVRow row, const char *tag);

/* Whether path (resolved) is one of the program's own pages in its data
** folder: the welcome page or a document of the Help folder. */
MVBool IsDataFoldersOwnPage(const char *path);

/* The document of a window showing the file at fullPath, or null. */
Wenjian *FindFileWindow(const char *fullPath);

#endif /* CH_LINK_H */
