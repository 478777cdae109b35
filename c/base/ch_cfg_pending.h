/*
** ch_cfg_pending.h: calls the options module makes into modules that are not
** built yet. Each block names its owner; ch_cfg_pending.cpp gives each the
** least it can honestly do (nothing to rebuild, no transformations, no
** tools). When the owner lands, its block moves to the owner's header and the
** definitions in ch_cfg_pending.cpp are deleted.
*/
#ifndef CH_CFG_PENDING_H
#define CH_CFG_PENDING_H

#include "mirvak.h"

/* ---- dictionaries ------------------------------------------------------- */
void RedoDictionaryWindows(void);       /* rebuilds open dictionary windows */
void ResetSerialNumberRandomizer(void); /* serial numbers start a new sequence */

/* ---- Chinese text conversion -------------------------------------------- */
int NumTransformations(void);                       /* 0: none yet */
MVBool IsTransformationHidden(int index, MVBoolOp value);
const char *TransformDescription(int index);        /* "-" marks a separator */

/* ---- toolbar ------------------------------------------------------------ */
int NumTools(void);                                 /* 0: none yet */
int ToolIdentifierFromIndex(int index);             /* -1 for none */
MVBool IsToolHidden(int tool, MVBoolOp op);         /* unknown tools count as hidden */
const char *GetToolDescriptionFromIdentifier(int tool);
void ShowAllToolbars(void);

#endif /* CH_CFG_PENDING_H */
