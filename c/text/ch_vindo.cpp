/*
** ch_vindo.cpp: the plain reads of the sub-window record (ch_vindo.h).
*/
#include "text/ch_vindo.h"

#include "base/ch_err.h"

#define VCHECK(v) MV_CHECK_READY((v), "ch_vindo")

Wenjian *VVWenjian(Vindo *v) { return v && VCHECK(v) ? v->w : nullptr; }
Qiang *VVQiang(Vindo *v) { return v && VCHECK(v) ? v->qiang : nullptr; }
Vindo *VVPreviousLocal(Vindo *v) { return v && VCHECK(v) ? v->prev : nullptr; }
Vindo *VVNextLocal(Vindo *v) { return v && VCHECK(v) ? v->next : nullptr; }
MVRow VVTitlebarRow(Vindo *v) { return v && VCHECK(v) ? v->row : 0; }
MVRow VVTopRow(Vindo *v) { return v && VCHECK(v) ? v->row + 1 : 0; }
