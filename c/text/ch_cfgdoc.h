/*
** ch_cfgdoc.h: the options as a document (Show Current Options) and its
** import button.
*/
#ifndef CH_CFGDOC_H
#define CH_CFGDOC_H

#include "mirvak.h"

/* Appends the export document (CfgExportText) to w. */
MVStatus CfgExport(Wenjian *w);
/* Imports the lines of w after its import button (CfgImportText). */
MVStatus CfgImport(Wenjian *w, const char *whichOpt);

#endif /* CH_CFGDOC_H */
