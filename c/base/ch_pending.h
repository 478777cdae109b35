/*
** ch_pending.h: calls of modules that are not built yet.
**
** The start-up and shutdown order, the program entry and the error reports
** call into modules that arrive later. Each such call is declared here, in a
** block named after its owning module, and defined in ch_pending.cpp with
** the least it can honestly do ("not available", nothing loaded, nothing
** found). When the real module lands, its block moves to the module's own
** header and the definitions in ch_pending.cpp are deleted.
*/
#ifndef CH_PENDING_H
#define CH_PENDING_H

#include "mirvak.h"
#include "plat.h"

#include <cstddef>

#include "base/ch_cfg.h"
#include "base/ch_path.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
#include "text/ch_filfo.h"
/* moved to their modules; included here for the callers of the stand-ins */
#include "shell/ch_do.h"
#include "shell/ch_mouse.h"
#include "shell/ch_timer.h"
#include "text/ch_edit.h"
#include "text/ch_high.h"
#include "zdl/ch_zz.h"

#include "text/ch_file.h"
#include "shell/ch_autorec.h"
#include "dict/ch_bible.h"
#include "dict/ch_cilist.h"
#include "dict/ch_inslook.h"
#include "dict/ch_recent_vocab.h"
#include "dict/ch_zilist.h"
#include "dict/ch_zidian.h"
#include "dict/ch_ziinfo.h"

#include "shell/ch_menu.h"
#include "shell/ch_pull.h"
#include "shell/ch_tool.h"
#include "text/ch_find.h"
#include "text/ch_srch.h"








/* ---- OS common dialogs and the saving dialog ----------------------------- */
/* The save dialog: the name chosen (starting from name) and the export
** format; MV_ERR_CANCELED when nothing was chosen. */
void DialogSavingV(Vindo *v, const char *name); /* "Saving" with the name */



/* ---- character and word lists: no closing summary yet --------------------- */
/* ---- recent words: nothing is remembered yet ------------------------------ */

/* ---- dictionary windows ------------------------------------------------ */



/* ---- character and word lists: a list's mode from its first argument ------ */
#define POUNDC_GLOSS_MODE 0   /* top lines */
#define POUNDC_DIRECT_COMP 1  /* "!": components */
#define POUNDC_DIRECT_SIMP 2  /* "!!": components, simple forms */
/* The number of "!" that open the usage's first argument (0 when none or
** more than 2), and through ss the text after them. */





/* ---- looking up the selection -------------------------------------------- */

/* ---- window usages: typed search of endless lists ------------------------ */
MVStatus UUToplessMoveToString(Wenjian *w, const char *s);

/* ---- opening and saving files -------------------------------------------- */

/* ---- clipboard watching -------------------------------------------------- */
MVBool IsWatchingWenjian(Wenjian *w);
void StopWatchingClipboard(void);
void WatchOSClipboardWhileIdle(void);


/* ---- dictionary locations, keys and lists ------------------------------- */
/* The builders of the dictionary usages. */

/* ---- display: picture descriptions -------------------------------------- */
MVStatus DoUsePictureDescription(Wenjian *w);


/* ---- options: importing options written in a document --------------------- */
void ShowCfgImport(Wenjian *w);

/* ---- look-up pane ------------------------------------------------------------ */
void CloneInstantLookup(void); /* the pane's content into a new window */

/* ---- character lists ------------------------------------------------------------ */
/* The characters read with a syllable, most frequent first, at most maxCount. */

/* ---- own dialogs: the colour-scheme dialog ---------------------------------- */
void ChooseColorScheme(void);
/* ---- printing: page setup --------------------------------------------------- */
void DoPageSetup(void);
/* ---- clipboard: the clipboard window ------------------------------------------ */
void OpenClipboardWindow(void);

#endif /* CH_PENDING_H */
