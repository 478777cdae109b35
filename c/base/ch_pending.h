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
#include "text/ch_clip.h"
#include "text/ch_find.h"
#include "text/ch_srch.h"










#endif /* CH_PENDING_H */
