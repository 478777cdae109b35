/*
** mirvak.cpp: the status records that mirvak.h declares.
**
** Every fallible call in Mirvak returns an MVStatus, a pointer to one of the
** fixed records defined here; callers compare by identity. They belong to
** the program-wide vocabulary, not to an area: the platform layer, below
** every area of c/, returns them too. Their messages are read through
** MVStatusMessage (base/ch_mem.cpp), which checks a record before trusting it.
*/
#include "mirvak.h"

#define MV_STATUS_DEFINE(id, text) const MVStatusStruct id##_struct = {#id, text, MV_READY};
MV_STATUS_LIST(MV_STATUS_DEFINE)
#undef MV_STATUS_DEFINE

#define MV_STATUS_ADDRESS(id, text) &id##_struct,
const MVStatus MVAllStatuses[MV_STATUS_COUNT] = {MV_STATUS_LIST(MV_STATUS_ADDRESS)};
#undef MV_STATUS_ADDRESS
