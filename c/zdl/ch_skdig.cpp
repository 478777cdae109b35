/*
** ch_skdig.cpp: stroke-order diagrams, the "skdig" tag.
**
** A document's <skdig zi='X'/> (or zi=X) shows as a row of cells, one per stroke of X,
** cell k holding strokes 1 to k. The renderer asks StrokeDiagramWid for the
** item's width while laying out a line and DrawStrokeDiagram to paint it at
** the pen. One bitmap of one cell is drawn into cell after cell without being
** cleared, so each cell adds one stroke to what the previous cell showed; the
** strokes themselves come from the stroking engine.
*/
#include "zdl/ch_zz.h"

#include "base/ch_cfg.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"

#include <cstring>

/* The character and variant of the tag's "zi" attribute, read by the markup's
** common rules (any quotes or none, blanks around "="); 0 when none. */
static ZiNum
tagZinVar(const char *tag, VarSel *var)
{
  *var = 0;
  char value[16]; /* a character and a variant character */
  if (CopyTagAttributeEquals(tag, "zi", value, sizeof value) == 0) return 0;
  const char *p = value;
  ZiNum zin = ZiNumberAdvance(&p);
  if (*p != 0) {
    ZiNum next = ZiNumberAdvance(&p);
    if (next >= VARSEL_ZIN_BASE && next <= VARSEL_ZIN_BASE + VARSEL_MAX_IN_TEXT) *var = next - VARSEL_ZIN_BASE;
  }
  return zin;
}

/* How many cells of width c a diagram of the given strokes shows within
** maxWidth (the last ones), and how many strokes the first shown cell adds
** beyond one (skip). */
MVXYi
StrokeDiagramCells(MVXYi strokes, MVXYi c, MVXYi maxWidth, MVXYi *skip)
{
  *skip = 0;
  if (strokes <= 0 || c <= 0 || maxWidth < c) return 0;
  if (c * strokes <= maxWidth) return strokes;
  *skip = strokes - maxWidth / c;
  return maxWidth / c;
}

/* Draws the cells at the pen when draw is set; the width either way. */
static MVXYi
StrokeDiagram(Disco *d, const char *tag, MVXYi maxWidth, MVBool draw)
{
  VarSel var;
  ZiNum zin = tag != nullptr ? tagZinVar(tag, &var) : 0;
  if (zin == 0) return 0;
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return 0;
  MVXYi strokes = (MVXYi)GetStrokeCountFromMiaomiao(mm);
  MVXYi c = PwidHanzi(d);
  MVXYi skip, shown = StrokeDiagramCells(strokes, c, maxWidth, &skip);
  if (shown == 0) {
    FreeMiaomiao(mm);
    return 0;
  }
  MVXYi width = c * shown;
  if (draw && d != nullptr) {
    MVXYi rowhi = d->rowhi;
    MVBool plain = GetMirvakFontSettingHanzi() == 'p';
    MVBool smooth = !plain && CfgOptionSmoothText(MV_ASK) && !d->isPrinter;
    MVBitmap b;
    BitmapInit(&b, smooth ? 8 : 1, c, rowhi);
    if (!smooth) BitmapSetRowBytes(&b, (size_t)(((c + 15) / 8) & ~1));
    if (BitmapAllocatePixels(&b) == MV_OK) {
      MVXYi s = (c * 25 / 32) & ~1;
      MVXY x0 = (MVXY)((c - s) / 2), y0 = (MVXY)((rowhi - s) / 2);
      int32_t thickness = rowhi < 48 ? 1 : rowhi > 95 ? rowhi / 32 : 2;
      for (MVXYi j = skip; j < strokes; j++) {
        size_t first = j == skip ? 0 : (size_t)j, last = (size_t)j;
        StrokeMiaomiaoRangeInBitmap(mm, &b, x0, y0, (MVXY)s, !plain, thickness, smooth, first, last);
        if (smooth)
          DiscoDrawGrayscaleBitmap(d, &b, 0);
        else
          DiscoDrawBitMap(d, &b);
        d->x += c;
      }
      BitmapFreePixels(&b);
    } else {
      d->x += width;
    }
  }
  FreeMiaomiao(mm);
  return width;
}

MVXYi
StrokeDiagramWid(Disco *d, const char *tag, MVXYi maxWidth)
{
  return StrokeDiagram(d, tag, maxWidth, 0);
}

void
DrawStrokeDiagram(Disco *d, const char *tag, MVXY maxWidth)
{
  StrokeDiagram(d, tag, maxWidth, 1);
}
