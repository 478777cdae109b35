/*
** ch_cave.h: what the rest of the system calls of the cave adventure game.
**
** Declarations only; the game modules define them.
*/
#ifndef CH_CAVE_H
#define CH_CAVE_H

#include "mirvak.h"

void CaveDealWithEnterKey(Wenjian *w);
Wenjian *CaveWindow(void);
MVStatus SuspendCaveAdventure(Wenjian *w);

#endif /* CH_CAVE_H */
