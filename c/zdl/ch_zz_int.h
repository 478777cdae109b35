/*
** ch_zz_int.h: helpers shared by the character-description modules only.
*/
#ifndef CH_ZZ_INT_H
#define CH_ZZ_INT_H

#include "zdl/ch_zz.h"

/* The descriptions a component walk is inside, outermost first. A component
** already on the path would make the walk endless (a description that
** contains itself through its components): every walk treats it as missing. */
#define ZDL_PATH_MAX 128
typedef struct ZdlPath {
  int n;
  ZiNum zin[ZDL_PATH_MAX];
  VarSel var[ZDL_PATH_MAX];
} ZdlPath;

/* Whether (zin, var) is already on the path. */
MVBool ZdlPathHas(const ZdlPath *path, ZiNum zin, VarSel var);
/* Pushes (zin, var); 0 when the path is full. */
MVBool ZdlPathPush(ZdlPath *path, ZiNum zin, VarSel var);
/* Starts a path at the description itself. */
void ZdlPathStart(ZdlPath *path, const Miaomiao *mm);
/* Loads a component for a walk: null when it is on the path already or has
** no description. */
Miaomiao *ZdlLoadComponent(const ZdlPath *path, ZiNum zin, VarSel var);

#endif
