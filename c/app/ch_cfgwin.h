/*
** ch_cfgwin.h: the option windows.
*/
#ifndef CH_CFGWIN_H
#define CH_CFGWIN_H

#include "mirvak.h"

/* Each is a document whose checkbox lines are buttons: "<wow value='box'
** cmd='name id'/>" runs the command name with the id. The fill functions
** write the whole content; the commands take the window's document and the
** button's argument, which must be a number in range (else nothing happens),
** then refresh the document. */

/* One checkbox line: an ideographic space, the button, the description. */
MVStatus WriteCheckboxOpt(Wenjian *w, const char *cmd, int id, MVBool yesNo, const char *description);

#define DICT_OPTIONS_TITLE "Dictionary Display Options"
#define ADVANCED_OPTIONS_TITLE "Advanced Options"
#define TRANSFORMATION_OPTIONS_TITLE "\xE2\x80\x9CMake Transformed Copy...\xE2\x80\x9D Menu Display Options"
#define TOOLBAR_OPTIONS_TITLE "Toolbar Display Options"

/* The openers: each brings its window forward when one is open (in any main
** window), else opens a new document window with that title and fills it;
** Advanced Options is maximised in its main window. */
void DoDictionaryOptions(void);
void DoAdvancedOptions(void);
void DoTransformationOptions(void); /* usage UU_XFORMS */
void DoToolbarOptions(void);        /* usage UU_TBAR */

MVStatus FillDictOptionsWindow(Wenjian *w);           /* nine "dicopt" boxes */
MVStatus FillAdvancedOptionsWindow(Wenjian *w);       /* one "advopt" box per option without a menu */
MVStatus FillTransformationOptionsWindow(Wenjian *w); /* "xfall", "xfnone", "xfdef", "xfopt" boxes */
MVStatus FillToolbarOptionsWindow(Wenjian *w);        /* "tbardef", "tbaropt" boxes */

void DoDicOptCommand(Wenjian *w, const char *arg);   /* "dicopt": id 0-8 */
void DoAdvOptCommand(Wenjian *w, const char *arg);   /* "advopt" */
void DoTransformationOptCommand(Wenjian *w, const char *arg); /* "xfopt" */
void ShowAllTransformations(Wenjian *w);             /* "xfall" */
void ShowNoTransformations(Wenjian *w);              /* "xfnone" */
void ShowDefaultTransformations(Wenjian *w);         /* "xfdef" */
void DoToolbarOptCommand(Wenjian *w, const char *arg); /* "tbaropt": a tool's identifier */
void ShowDefaultTools(Wenjian *w);                   /* "tbardef" */

/* Rewrites an option window's document keeping its selection and top line;
** a transformation window only while its usage is UU_XFORMS. */
void RefreshDictOptionsWindow(Wenjian *w);
void RefreshAdvancedOptionsWindow(Wenjian *w);
void RefreshTransformationOptionsWindow(Wenjian *w);
void RefreshToolbarOptionsWindow(Wenjian *w);
/* Refreshes every open Dictionary Display Options and Advanced Options
** document. */
void RefreshDictOptsAndAdvOptsWindows(void);

#endif /* CH_CFGWIN_H */
