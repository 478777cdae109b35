/*
** ch_point.h: which text lies under a point of a document's window, and the
** widening of a pointed atom to its word (the tracking of a press is
** shell/ch_press's).
*/
#ifndef CH_POINT_H
#define CH_POINT_H

#include "mirvak.h"
#include "draw/ch_south.h"

#include <string>

/* The display atoms of one row as read from the screen. */
typedef struct RowAtoms {
  std::string text;
  WjPos start;          /* document position of the row's start; WJPOS_NONE on a titlebar row */
  AtomOfs n;            /* atoms in the row */
  AtomOfs ofs[SOUTH_ARRAY_SIZE]; /* byte offset in text of each atom, n + 1 of them */
  MVXY xs[SOUTH_ARRAY_SIZE];     /* left x of each atom, n + 1 of them */
} RowAtoms;

/* The text positions at a client point: returns left, right into *right.
** tool is a TOOLBAR_ number: anything but the I-beam takes whole atoms. */
WjPos XYTextPositions(Wenjian *w, MVXY x, MVXY y, WjPos *right, int tool, MVBool *inBlank, int clickCount);
/* Widens [*s, *e) to the whole word on the row at y (one pinyin syllable
** when oneSyllable); returns the new length. */
WjPos WidenToWord(Wenjian *w, WjPos *s, WjPos *e, MVXY x, MVXY y, MVBool oneSyllable);
/* Selects the atom at the point widened to the word (one pinyin syllable). */
WjPos PointSelectMinimal(Vindo *v, MVXY x, MVXY y);
/* Widens an atom range of a row (offsets within rowText) to the word. */
MVStatus HighlightWholeWord(const char *rowText, AtomOfs nAtoms, const AtomOfs *ofs, AtomOfs *start, AtomOfs *end,
                            MVBool pinyinOneSyllableOnly);
MVBool IsAlphaOrPinyin(const char *atom, size_t len, MVBool *pinyin, MVBool includeApostrophe);
/* The text of the row at y and the offset of the atom under x. */
MVStatus ReadOneRowFromScreen(Disco *D, MVXY x, MVXY y, std::string *text, WjPos *pos);
/* The same read, the whole row's atoms into *a (untouched on failure). */
MVStatus ReadRowAtomsFromScreen(Disco *D, MVXY x, MVXY y, RowAtoms *a);
WjPos PosAtXY(Disco *D, MVXY x, MVXY y); /* WJPOS_NONE outside the atoms */
ZiNum ZiNumberAtXY(Disco *D, MVXY x, MVXY y);
/* The atom whose span xs[i] <= x < xs[i + 1] holds x (count atoms, count + 1
** edges): -1 left of the first or with none, -2 right of the last. */
int XAtom(MVXY x, const MVXY *xs, int count);
/* The first atom of ofs (count atoms) that does not start before offset;
** count when none. */
AtomOfs WhichAtom(const AtomOfs *ofs, AtomOfs count, AtomOfs offset);

#endif /* CH_POINT_H */
