/*
** ch_zi.cpp: drawing and measuring one character (first form: widths only).
*/
#include "draw/ch_zi.h"

MVXYi
PwidHanzi(Disco *D)
{
  return D ? (D->rowhi * 7 + 6) / 8 : 0;
}
MVXYi PwidButton(Disco *D) { return PwidHanzi(D); }
MVXYi
PwidAscii(Disco *D)
{
  if (D == nullptr) return 0;
  if (D->asciiFixedWidth) return D->asciiFixedWidth;
  if (D->rowhi < 26) return 6;
  if (D->rowhi < 34) return 8;
  return (((D->rowhi + 2) / 4) + 1) & ~1;
}
MVXYi PwidSpace(Disco *D) { return PwidAscii(D); }
MVXYi PwidSpaceChar(Disco *D, ZiNum) { return PwidAscii(D); }
MVXYi DrawC(Disco *D, ZiNum, MVXYi wid) { return wid ? wid : PwidHanzi(D); }
MVXYi PwidChar(Disco *D, ZiNum zin) { return DrawC(D, zin, 0); }
MVXYi DrawPinyinZin(Disco *D, ZiNum, MVXYi wid) { return wid ? wid : PwidAscii(D); }
void DrawBaseAndDiacriticString(Disco *, const char *, MVXYi) {}
void DrawPlainNarrow(Disco *, ZiNum, VarSel, MVXYi) {}
void DrawZinVarWithBinZDL(Disco *, ZiNum, VarSel, MVXYi) {}
void DrawStrokedWideCharacter(Disco *, ZiNum, VarSel, MVXYi) {}
void DrawMiaomiao(Disco *, Miaomiao *, MVXYi) {}
void DrawZDL(Disco *, const char *, MVXYi) {}
void DrawCharWithVariantSelector(Disco *, ZiNum, VarSel, MVXYi) {}
void DrawMissingChar(Disco *, MVXYi) {}
MVBool ZinUsesPinyinFont(ZiNum zin) { return zin >= 0x20 && zin <= 0x7E; }
MVStatus DecomposeZin(ZiNum, char *) { return MV_NOT_OK; }
void MakeStashBitmaps(void) {}
void StashBitmapsResetForTests(void) {}
void StashBitmapsFillForTests(uc) {}
