/*
** ch_pending.cpp: stand-ins for modules that are not built yet.
**
** Each block below belongs to one module and does the least it honestly can:
** nothing loaded, nothing found, "not available". None of them fakes a
** result. When a module lands, its block here is deleted (and its
** declarations move from ch_pending.h or stay in the subsystem header).
*/
#include "base/ch_pending.h"
#include "text/ch_save.h"

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_zinum.h"
#include "shell/ch_dilog.h"

#include "cards/ch_flasp.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_band.h"
#include "dict/ch_dict.h"
#include "dict/ch_xdic.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_print.h"
#include "draw/ch_font.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "cave/ch_cave.h"
#include "shell/ch_mswin.h"
#include "shell/ch_qiang.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>




/* ---- opening files: no documents yet, so nothing opens ------------------- */

/* ---- recent words and instant look-up -------------------------------------- */






/* no recent-vocabulary list is kept yet, so no document is one */

/* ---- toolbar tools, as the options see them:
** none yet ------------------------------------------------------------------- */





/* ---- lists: every list shows top lines until list modes are read ---------- */

/* ---- lists, recent words, form copies: not built yet ----------------------- */


/* ---- own dialogs: no one-line edit dialog yet, so none is answered; the
** long question is an OK/Cancel box of both lines --------------------------------------- */

/* ---- dictionary locations, keys and lists: no dictionary is read yet, so
** no key is known, nothing is found and no list grows ---------------------- */
/* the dictionary builders: no entry or list can be built yet, so each
** window opened for one closes again */

/* ---- display: no picture database yet -------------------------------------- */
MVStatus DoUsePictureDescription(Wenjian *) { return MV_NOT_OK; }


/* ---- options: importing the options written in a document; the windows that
** show options and dictionary text follow them ------------------------------- */
void
ShowCfgImport(Wenjian *w)
{
  /* null: "Restore ALL options" puts back the built-in values */
  if (w == nullptr) CfgRestoreDefaults(nullptr);
  else if (CfgImport(w, nullptr) != MV_OK) return;
  InvalidateAllQiangs();
  RedoDictionaryWindows();
  RefreshZidianCustomizationWindowGlobal();
}





/* ---- look-up: nothing is looked up yet ------------------------------------ */

/* ---- window usages: no endless list is searched by typing yet; instant
** look-up is never held back ------------------------------------------------ */
MVStatus UUToplessMoveToString(Wenjian *, const char *) { return MV_NOT_OK; }

/* ---- opening files: read-only files are not told apart yet -------------- */

/* ---- clipboard watching: nothing is watched yet --------------------------- */
MVBool IsWatchingWenjian(Wenjian *) { return 0; }
void StopWatchingClipboard(void) {}
void WatchOSClipboardWhileIdle(void) {}

/* ---- the conversion bar: none yet ----------------------------------------- */

/* ---- look-up pane: no pane content can be copied yet ------------------------- */
void CloneInstantLookup(void) {}

/* ---- character lists: no characters are found for a syllable yet ---------- */
/* ---- instant look-up: no pane follows the mouse yet, so nothing to refresh - */

/* ---- menu commands whose modules are not built yet: each says so ----------- */
static void
NotAvailable(const char *what)
{
  SorryGenericWarning2(what, "is not available in this version.");
}
void ChooseColorScheme(void) { NotAvailable("The Colors dialog"); }
void DoPageSetup(void) { NotAvailable("Page Setup"); }
void OpenClipboardWindow(void) { NotAvailable("The clipboard window"); }
/* lists and recent words (declared in dict/ch_dict.h) */
void DoListEnglishAlphabetically(void) { NotAvailable("English Words Alphabetically"); }


