/*
** ch_bmfont.cpp: bitmap character fonts (first form: no font is found).
*/
#include "draw/ch_bmfont.h"

MVStatus DoCharBitmap(ZiNum, MVBitmap *, int) { return MV_ERR_BMP_NOT_FOUND; }
MVStatus GetCharBitmap(ZiNum zin, MVBitmap *bm) { return DoCharBitmap(zin, bm, BMF_GET); }
MVStatus ConfirmCharBitmapExistence(ZiNum zin) { return DoCharBitmap(zin, nullptr, BMF_EXISTS); }
MVStatus SaveCharBitmap(ZiNum zin, MVBitmap *bm) { return DoCharBitmap(zin, bm, BMF_SAVE); }
MVStatus ReadHBF(FILE *, HBFThing *) { return MV_ERR_BMP_HBF; }
MVStatus ReadHBFFromBytes(const char *, size_t, HBFThing *) { return MV_ERR_BMP_HBF; }
void FreeHBF(HBFThing *) {}
FILE *OpenBitmapFile(const char *, const char *) { return nullptr; }
MVStatus GetBmapCharAndDraw(Disco *, ZiNum, MVXYi) { return MV_ERR_BMP_NOT_FOUND; }
void DrawBmapChar(Disco *, const uc *, MVXYi, MVXYi, MVBool) {}
void DrawBmapCharWH(Disco *, const uc *, MVXYi, MVXYi, MVXYi, MVBool) {}
void BmfontResetForTests(void) {}
