/*
** ch_zi.h: drawing and measuring one character.
**
** DrawC is the one road from a character to pixels: it picks, character by
** character, between the outline fonts (ch_font), the stroke descriptions
** (ch_drawhook), the bitmap fonts (ch_bmfont), the built-in line figures and
** the missing-character box, and it answers widths. Every measure scales from
** the context's row height. The pen is placed by the caller before each
** character; see DrawC for where it stands afterwards.
*/
#ifndef CH_ZI_H
#define CH_ZI_H

#include "mirvak.h"
#include "draw/ch_disco.h"

/* Draws zin in a cell of width wid at the pen and returns wid; with wid 0
** draws nothing and returns the character's width. After a draw the pen has
** moved by the advance for an outline-font glyph and by the width for a
** blank, and not at all on the other paths. */
MVXYi DrawC(Disco *D, ZiNum zin, MVXYi wid);
MVXYi PwidChar(Disco *D, ZiNum zin);    /* DrawC(D, zin, 0) */
MVXYi PwidHanzi(Disco *D);              /* (rowhi x 7 + 6) / 8 */
MVXYi PwidButton(Disco *D);             /* PwidHanzi */
MVXYi PwidSpace(Disco *D);              /* PwidAscii */
/* asciiFixedWidth when set; else 6 below a row height of 26, 8 below 34,
** else ((rowhi + 2) / 4 + 1) rounded down to even. */
MVXYi PwidAscii(Disco *D);
/* The width of a blank character (space, U+00A0, tab, U+2000..U+200C,
** U+3000, U+FEFF). */
MVXYi PwidSpaceChar(Disco *D, ZiNum zin);

/* A pinyin or Latin letter from the pinyin outline font, from strokes or as
** base plus marks; with wid 0 its width. */
MVXYi DrawPinyinZin(Disco *D, ZiNum zin, MVXYi wid);
/* s is a base character followed by its combining marks (UTF-8; at most three
** marks are used); draws the base in the cell and stacks the marks over or
** under it. The pen ends at (x0 + wid, y0). */
void DrawBaseAndDiacriticString(Disco *D, const char *s, MVXYi wid);
/* A narrow character from strokes (or the built-in ASCII bitmaps) in a cell of
** width wid; the missing-character box when it cannot be drawn. */
void DrawPlainNarrow(Disco *D, ZiNum zin, VarSel var, MVXYi wid);
/* A character from its stroke description: narrow cells of characters up to
** U+33FF go to DrawPlainNarrow, others to DrawStrokedWideCharacter. */
void DrawZinVarWithBinZDL(Disco *D, ZiNum zin, VarSel var, MVXYi wid);
void DrawStrokedWideCharacter(Disco *D, ZiNum zin, VarSel var, MVXYi wid);
/* Draws a loaded description in Song or plain style in the cell. */
void DrawMiaomiao(Disco *D, Miaomiao *m, MVXYi wid);
/* An inline <zdl> description (tag: the whole tag text) in the cell. */
void DrawZDL(Disco *D, const char *tag, MVXYi wid);
/* zin in its variant var when the store has it, else plain zin. */
void DrawCharWithVariantSelector(Disco *D, ZiNum zin, VarSel var, MVXYi wid);
/* A round frame at (x + 1, y + 1), wid - 2 by rowhi - 2, in the foreground. */
void DrawMissingChar(Disco *D, MVXYi wid);

/* A vowel with dot below as its base vowel followed by U+0323, written into
** buf (at least 8 bytes, UTF-8, terminated); MV_NOT_OK for other
** characters. */
MVStatus DecomposeZin(ZiNum zin, char *buf);

#endif /* CH_ZI_H */
