/*
** ch_big.h: enlarged characters (<big zi=... row=r/n>, a character n rows
** high of which each row draws one slice) and shape buttons (the triangle
** button U+EFFF, <a href>, <hide0>, <hide1> and <wow> buttons without a
** value or picture).
*/
#ifndef CH_BIG_H
#define CH_BIG_H

#include "mirvak.h"
#include "draw/ch_disco.h"

#define BIG_ROWS_MAX 100

/* The length of a <big> tag at s with a zi attribute and a valid row
** attribute; 0 otherwise (the tag is then text). */
size_t MatchBigTag(const char *s);
/* Reads "r/n" from the row attribute of the tag at s: MV_OK when
** 1 <= r <= n <= BIG_ROWS_MAX, else MV_NOT_OK. */
MVStatus GetRowAndRowCount(const char *s, int *row, int *rowCount);
/* The hanzi width for n = 1 or an invalid row, else n x rowhi. */
MVXYi BigWid(Disco *D, const char *s);
/* Draws slice r of the enlarged character at the pen. The whole character is
** rendered once per (character, width, height) and kept. */
void DrawBig(Disco *D, const char *s, MVXYi width);
/* Forgets the kept characters (after a font change). */
void BigForgetRenderedCharacters(void);
/* Tests: how many enlarged characters have been rendered so far. */
u32 BigRenderCount(void);

/* The triangle button character as UTF-8, and whether s starts with it. */
const char *TriangleButtonString(void);
MVBool IsTriangleButton(const char *s);
/* A shape button in a cell wid wide and rowhi high at the pen; tag (may be
** null) is searched for a shape attribute (a digit 0-9). */
void DrawTriangleButton(Disco *D, MVXYi wid, const char *tag);
/* The character standing for a shape: for none or an unknown one the
** button character U+EFFF, drawn from its description (the triangle U+25B7
** while the store has none). */
ZiNum TriangleButtonFigure(int shape);

#endif /* CH_BIG_H */
