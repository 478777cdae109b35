/*
** ch_cfgdoc.cpp: the options as a document.
**
** The export document (Show Current Options) is the options store's export
** text appended to a document; its "impopt" button reads the document back
** whole and imports it again.
*/
#include "text/ch_cfgdoc.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "text/ch_w.h"

#include <cstring>
#include <string>

MVStatus
CfgExport(Wenjian *w)
{
  MVStatus st = MV_ERR_MEM_FULL;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  char *text = CfgExportText();
  if (text != nullptr) {
    st = WjAppend(w, text, (WjPos)strlen(text));
    MirvakFree(text);
  } else {
    SorryNoMemory(1060);
  }
  return st;
}

MVStatus
CfgImport(Wenjian *w, const char *whichOpt)
{
  char buf[4096];
  std::string text;
  int n;
  if (!MV_CHECK_READY(w, "ch_cfgwin")) return MV_ERR_BOGUS_STRUCT;
  /* the whole text, so that a line longer than the buffer is seen whole
  ** (and refused) instead of being read as pieces */
  WjGoToTop(w);
  while ((n = WjReadLineAndMove(w, buf, (int)sizeof buf)) > 0) text.append(buf, strlen(buf));
  return CfgImportText(text.data(), text.size(), whichOpt);
}
