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





