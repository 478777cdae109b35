/*
** ch_point.h: mouse presses in document text become selections; the grab
** tool; which character lies under a point.
*/
#ifndef CH_POINT_H
#define CH_POINT_H

#include "mirvak.h"
#include "draw/ch_south.h"

#include <string>

/* The text positions at a client point: returns left, right into *right. */
WjPos XYTextPositions(Wenjian *w, MVXY x, MVXY y, WjPos *right, int tool, MVBool *inBlank, int clickCount);
/* Starts a selection at a press and tracks the mouse until its release. */
void PointSelectWaitMouseUp(MirvakEvent *e, Disco *D, Vindo *v, MVXY x, MVXY y, int tool);
/* Selects the atom at the point widened to the word (one pinyin syllable). */
WjPos PointSelectMinimal(Vindo *v, MVXY x, MVXY y);
/* Widens an atom range of a row (offsets within rowText) to the word. */
MVStatus HighlightWholeWord(const char *rowText, AtomOfs nAtoms, const AtomOfs *ofs, AtomOfs *start, AtomOfs *end,
                            MVBool pinyinOneSyllableOnly);
MVBool IsAlphaOrPinyin(const char *atom, size_t len, MVBool *pinyin, MVBool includeApostrophe);
/* The grab tool: drags across the atoms of one row; the release types them. */
void GrabWithMouse(MirvakEvent *e, Disco *D, MVXY x, MVXY y);
/* The text of the row at y and the offset of the atom under x. */
MVStatus ReadOneRowFromScreen(Disco *D, MVXY x, MVXY y, std::string *text, WjPos *pos);
WjPos PosAtXY(Disco *D, MVXY x, MVXY y); /* WJPOS_NONE outside the atoms */
ZiNum ZiNumberAtXY(Disco *D, MVXY x, MVXY y);
int XAtom(MVXY x, const MVXY *xs, int count);

#endif /* CH_POINT_H */
