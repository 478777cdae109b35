/*
** ch_zi.cpp: drawing and measuring one character.
**
** DrawC takes each character down the first road that serves it, in this
** order: blanks; angle brackets (drawn as "<" and ">"); pinyin and Latin
** letters (DrawPinyinZin); the line figures of the Book of Changes and the
** Tai Xuan Jing, drawn from their own geometry; the filled diamond U+25C6;
** the checkbox glyphs U+EE80 and U+EE81 when the description store lacks them;
** then, by the hanzi setting (ch_font): the outline font, the bitmap fonts
** (ch_bmfont) or the stroke descriptions (ch_drawhook), with compatibility
** equivalents, private-use stand-ins, the pinyin font, the hanzi font and
** any installed font that has the character as later chances, and the
** missing-character box last. With wid 0 the same road answers the width
** instead of drawing.
**
** While the stroke descriptions cannot be loaded, every road that would
** stroke a character takes the outline fonts instead (and the box only when
** no face has the character), so a missing store never leaves text blank.
**
** Module state (GUI thread): the cached narrow-character metrics. The two
** built-in ASCII bitmap sets, and which characters the pinyin font draws,
** are the fonts' (ch_font).
*/
#include "draw/ch_zi.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_bmfont.h"
#include "draw/ch_draw.h"
#include "draw/ch_drawhook.h"
#include "draw/ch_font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STACK_BITMAP_BYTES 2048

/* ---- Widths -------------------------------------------------------------- */

MVXYi
PwidHanzi(Disco *D)
{
  return D ? (D->rowhi * 7 + 6) / 8 : 0;
}

MVXYi
PwidButton(Disco *D)
{
  return PwidHanzi(D);
}

MVXYi
PwidAscii(Disco *D)
{
  if (D == nullptr) return 0;
  if (D->asciiFixedWidth) return D->asciiFixedWidth;
  if (D->rowhi < 26) return 6;
  if (D->rowhi < 34) return 8;
  return (((D->rowhi + 2) / 4) + 1) & ~1;
}

MVXYi
PwidSpace(Disco *D)
{
  return PwidAscii(D);
}

MVXYi
PwidSpaceChar(Disco *D, ZiNum zin)
{
  MVXYi a = PwidAscii(D);
  switch (zin) {
  case 0x2001:
  case 0x2003: return 2 * a;
  case 0x2004: return 2 * a / 3;
  case 0x2005: return a / 2;
  case 0x2006:
  case 0x2009: return a / 3 + 1;
  case 0x2007: return PwidChar(D, '0');
  case 0x2008: return PwidChar(D, '.');
  case 0x200A: return a / 4 + 1;
  case 0x200B:
  case 0x200C:
  case 0xFEFF: return 0;
  case 0x3000: return PwidHanzi(D);
  default: return a;
  }
}

MVXYi
PwidChar(Disco *D, ZiNum zin)
{
  return DrawC(D, zin, 0);
}

static MVBool
isBlank(ZiNum zin)
{
  return zin == 0x20 || zin == 0xA0 || zin == 0x09 || (zin >= 0x2000 && zin <= 0x200C) || zin == 0x3000 ||
         zin == 0xFEFF;
}

MVStatus
DecomposeZin(ZiNum zin, char *buf)
{
  ZiNum base = VowelWithDotBelow(zin);
  if (buf == nullptr || base == ZI_NONE) return MV_NOT_OK;
  int n = ZinToMBC(base, buf);
  ZinToMBCZero(0x0323, buf + n);
  return MV_OK;
}

/* ---- Small 1-bit bitmaps -------------------------------------------------- */

/* A cleared 1-bit bitmap of w x h with even rows, on the stack buffer when it
** fits, else allocated (*heap then holds it for the caller to free). */
static MVStatus
scratchBitmap(MVBitmap *bm, MVXYi w, MVXYi h, i32 depth, uc *stack, uc **heap, int oomWhere)
{
  *heap = nullptr;
  if (w <= 0 || h <= 0) return MV_ERR_PARAM;
  size_t rowBytes = depth == 8 ? (size_t)w : (size_t)(((w + 15) / 8) & ~1);
  size_t bytes = rowBytes * (size_t)h;
  uc *px = stack;
  if (bytes > STACK_BITMAP_BYTES) {
    px = *heap = (uc *)MirvakAlloc(bytes);
    if (px == nullptr) {
      SorryNoMemory(oomWhere);
      return MV_ERR_MEM_FULL;
    }
  }
  memset(px, 0, bytes);
  bm->baseAddr = px;
  bm->rowBytes = rowBytes;
  bm->width = w;
  bm->height = h;
  bm->depth = depth;
  return MV_OK;
}

/* ---- Outline fallback ----------------------------------------------------- */

/* Draws zin from an outline face centred in the cell (the pen stays), the
** pinyin face first for narrow cells and the hanzi face first otherwise,
** then an installed font that has it; MV_ERR_FNF when none has it. With wid
** 0 only measures (*advance). */
static MVStatus
outlineInCell(Disco *D, ZiNum zin, MVXYi wid, MVBool narrowFirst, MVXYi *advance)
{
  MVXYi adv = 0;
  MVStatus (*first)(Disco *, ZiNum, MVXYi *) = narrowFirst ? DrawGlyphWithPinyinFace : DrawGlyphWithHanziFace;
  MVStatus (*second)(Disco *, ZiNum, MVXYi *) = narrowFirst ? DrawGlyphWithHanziFace : DrawGlyphWithPinyinFace;
  MVStatus (*use)(Disco *, ZiNum, MVXYi *) = first;
  MVStatus st = first(D, zin, &adv);
  if (st != MV_OK) {
    use = second;
    st = second(D, zin, &adv);
  }
  if (st != MV_OK) {
    use = DrawGlyphWithFallbackFace;
    st = use(D, zin, &adv);
  }
  if (advance) *advance = adv;
  if (st != MV_OK || wid == 0) return st;
  MVXY x = D->x, y = D->y;
  DiscoSetX(D, x + (wid - adv) / 2);
  st = use(D, zin, nullptr);
  DiscoSetXY(D, x, y);
  return st;
}

/* Whether the stroke descriptions can be drawn at all. */
static MVBool
strokesAvailable(void)
{
  return FontStrokesAvailable();
}

/* ---- Missing character ---------------------------------------------------- */

void
DrawMissingChar(Disco *D, MVXYi wid)
{
  if (D == nullptr || D->color == nullptr) return;
  DiscoOutlineRoundXYWH(D, D->x + 1, D->y + 1, wid - 2, D->rowhi - 2, &D->color[0]);
}

/* A character that strokes cannot draw (the store holds the common
** characters only, or is missing): from an outline face that has it, else
** the box. */
static void
drawUnstrokable(Disco *D, ZiNum zin, MVXYi wid, MVBool narrow)
{
  if (outlineInCell(D, zin, wid, narrow, nullptr) == MV_OK) return;
  DrawMissingChar(D, wid);
}

/* ---- Checkbox glyphs --------------------------------------------------------- */

/* The checkbox characters of option windows (U+EE80 empty, U+EE81 ticked),
** private-use codes that no font has: a square frame as high as half the row,
** centred in the cell, and for the ticked one a tick whose strokes thicken
** with the row. Drawn in the pen colour, so a pressed or dimmed button shows
** them as it shows its other text. The pen stays where it was. */
static void
drawCheckboxGlyph(Disco *D, MVBool checked, MVXYi wid)
{
  if (D->color == nullptr) return;
  const MirvakRGB *fg = &D->color[0];
  MVXYi side = std::min(wid, D->rowhi) * 5 / 8;
  if (side < 7) side = std::min<MVXYi>(7, std::max<MVXYi>(wid, 1));
  MVXYi t = side >= 24 ? 2 : 1; /* frame thickness */
  MVXY x0 = D->x + (wid - side) / 2, y0 = D->y + (D->rowhi - side) / 2;
  for (MVXYi i = 0; i < t; i++) DiscoOutlineXYWH(D, x0 + i, y0 + i, side - 2 * i, side - 2 * i, fg);
  if (checked) {
    /* from the left middle down to the bottom third, then up to the top right */
    MVXY ax = x0 + side / 5, ay = y0 + side / 2;
    MVXY bx = x0 + side * 2 / 5, by = y0 + side * 3 / 4;
    MVXY cx = x0 + side * 4 / 5, cy = y0 + side / 5;
    MVXYi thick = std::max<MVXYi>(2, side / 6);
    for (MVXYi k = 0; k < thick; k++) {
      DiscoDrawLine(D, ax, ay + k - thick / 2, bx, by + k - thick / 2, fg);
      DiscoDrawLine(D, bx, by + k - thick / 2, cx, cy + k - thick / 2, fg);
    }
  }
}

/* ---- Narrow characters from strokes --------------------------------------- */

/* Metrics of the last (row height, cell width, fullwidth form) drawn. */
static struct {
  MVXYi rowhi, wid;
  MVBool fullwidth;
  MVXYi b, t, left, top, width, height;
} narrow;

static void
narrowMetrics(MVXYi rowhi, MVXYi W, MVBool fullwidth)
{
  if (narrow.rowhi == rowhi && narrow.wid == W && narrow.fullwidth == fullwidth) return;
  MVXYi b, t;
  if (rowhi < 36) b = 1, t = 1;
  else if (rowhi <= 40) b = 2, t = 1;
  else if (rowhi <= 64) b = 3, t = 2;
  else b = rowhi / 10, t = rowhi / 32;
  if (!fullwidth) {
    MVXYi q = (W * 7) / 2;
    if (rowhi >= q) {
      narrow.height = q == 28 ? 26 : q;
      narrow.top = (rowhi - q) / 2;
    } else {
      narrow.height = rowhi;
      narrow.top = 0;
    }
  } else {
    narrow.top = b;
    narrow.height = rowhi - b;
    b = 4 * b;
  }
  narrow.left = b / 2;
  narrow.width = (b - W < -1) ? W - b - 1 : 1;
  narrow.b = b;
  narrow.t = t;
  narrow.rowhi = rowhi;
  narrow.wid = W;
  narrow.fullwidth = fullwidth;
}

/* Copies the built-in glyph of c into column byte 0 of bm; 0 when no set
** serves (or the bitmap is shorter than the set's glyphs). */
static MVBool
copyStashGlyph(MVBitmap *bm, ZiNum c, MVXYi W)
{
  MVXYi h = 0;
  const uc *glyph = StashGlyph(W, c, &h);
  if (glyph == nullptr) return 0;
  MVXYi top = narrow.top + (narrow.height > h ? (narrow.height - h) / 2 : 0);
  if (top < 0 || top + h > bm->height) return 0; /* never past the bitmap's last row */
  for (MVXYi r = 0; r < h; r++) bm->baseAddr[(size_t)(top + r) * bm->rowBytes] = glyph[r];
  return 1;
}

void
DrawPlainNarrow(Disco *D, ZiNum zin, VarSel var, MVXYi wid)
{
  uc stack[STACK_BITMAP_BYTES], *heap = nullptr;
  MVBitmap bm;
  if (D == nullptr || wid <= 0 || D->rowhi <= 0) return;
  if (scratchBitmap(&bm, wid, D->rowhi, 1, stack, &heap, 4710) != MV_OK) return;
  MVBool fullwidth = zin >= 0xFF01 && zin <= 0xFF5E;
  narrowMetrics(D->rowhi, wid, fullwidth);
  MVBool ok = narrow.t < 2 && var == 0 && copyStashGlyph(&bm, zin, wid);
  if (!ok)
    ok = DrawStrokes()->strokeZinVar(D, zin, var, &bm, narrow.left, narrow.top, narrow.width, narrow.height, D->color,
                          narrow.t, 0) == MV_OK;
  if (ok) DiscoDrawBitMap(D, &bm);
  else drawUnstrokable(D, zin, wid, 1);
  MirvakFreeIfNotNull(heap);
}

/* ---- Wide characters from strokes ----------------------------------------- */

/* Draws a description in the cell; zin is the character it describes (0 or
** U+FFFD for none), which decides between Song and plain strokes. */
static void
drawMiaomiaoFor(Disco *D, Miaomiao *m, ZiNum zin, MVXYi wid)
{
  uc stack[STACK_BITMAP_BYTES], *heap = nullptr;
  MVBitmap bm;
  MVBool noChar = zin == 0 || zin == 0xFFFD;
  MVBool song = ZinRequiresOutlineZdlRendering(zin) ||
                (GetMirvakFontSettingHanzi() != 'p' && (noChar || ZinCanUseSongStyle(zin)));
  MVXYi rowhi = D->rowhi;
  i32 thickness = song ? -1 : rowhi < 48 ? 1 : rowhi > 95 ? rowhi / 32 : 2;
  MVBool gray = song && !D->isPrinter && CfgOptionSmoothText(MV_ASK);
  if (scratchBitmap(&bm, wid, rowhi, gray ? 8 : 1, stack, &heap, 4720) != MV_OK) return;
  MVXYi w2 = (zin == 0x3002 && rowhi >= 36 && rowhi <= 48) ? 30 : wid;
  MVXYi side = (w2 * 25 / 32) & ~1;
  if (DrawStrokes()->strokeMiaomiao(D, m, &bm, (w2 - side) / 2, (rowhi - side) / 2, side, side, D->color, thickness,
                                    gray) == MV_OK) {
    if (gray) DiscoDrawGrayscaleBitmap(D, &bm, 1);
    else DiscoDrawBitMap(D, &bm);
  }
  MirvakFreeIfNotNull(heap);
}

void
DrawMiaomiao(Disco *D, Miaomiao *m, MVXYi wid)
{
  if (D == nullptr || m == nullptr || wid <= 0) return;
  drawMiaomiaoFor(D, m, 0, wid);
}

void
DrawStrokedWideCharacter(Disco *D, ZiNum zin, VarSel var, MVXYi wid)
{
  if (D == nullptr || wid <= 0) return;
  Miaomiao *m = DrawStrokes()->newFromZinVar(zin, var);
  if (m == nullptr) {
    /* no description is the common case; only a described character that
    ** cannot be loaded is short of memory */
    if (strokesAvailable() && DrawStrokes()->exists(zin, var)) SorryNoMemory(4715);
    else drawUnstrokable(D, zin, wid, 0);
    return;
  }
  drawMiaomiaoFor(D, m, zin, wid);
  DrawStrokes()->free(m);
}

void
DrawZinVarWithBinZDL(Disco *D, ZiNum zin, VarSel var, MVXYi wid)
{
  if (D == nullptr) return;
  if (zin <= 0x33FF && wid != PwidHanzi(D)) DrawPlainNarrow(D, zin, var, wid);
  else DrawStrokedWideCharacter(D, zin, var, wid);
}

/* The character an inline description names by its "uni" (hex) or "char"
** attribute; 0 when it names none. */
static ZiNum
zdlTagCharacter(const char *tag)
{
  const char *end = strchr(tag, '>');
  size_t n = end ? (size_t)(end - tag) : strlen(tag);
  for (size_t i = 0; i + 5 < n; i++) {
    if (strncmp(tag + i, " uni=", 5) == 0 && (tag[i + 5] == '\'' || tag[i + 5] == '"')) {
      char *stop = nullptr;
      unsigned long v = strtoul(tag + i + 6, &stop, 16);
      if (stop != tag + i + 6 && v > 0 && v <= 0x10FFFF) return (ZiNum)v;
    }
  }
  for (size_t i = 0; i + 6 < n; i++) {
    if (strncmp(tag + i, " char=", 6) == 0 && (tag[i + 6] == '\'' || tag[i + 6] == '"')) {
      ZiNum z = ZiNumber(tag + i + 7);
      if (z != ZI_BAD && z != ZI_NONE && z > 0x20) return z;
    }
  }
  return 0;
}

void
DrawZDL(Disco *D, const char *tag, MVXYi wid)
{
  if (D == nullptr || tag == nullptr || wid <= 0) return;
  ZiNum named = zdlTagCharacter(tag);
  Miaomiao *m = strokesAvailable() ? DrawStrokes()->newEmpty() : nullptr;
  if (m != nullptr && DrawStrokes()->fromXml(tag, m) == MV_OK) {
    drawMiaomiaoFor(D, m, named, wid);
  } else if (strokesAvailable()) {
    DrawStrokedWideCharacter(D, 0xFFFD, 0, wid);
  } else if (named == 0 || outlineInCell(D, named, wid, 0, nullptr) != MV_OK) {
    /* no descriptions: the character the element names, from the outline fonts */
    drawUnstrokable(D, 0xFFFD, wid, 0);
  }
  if (m != nullptr) DrawStrokes()->free(m);
}

/* ---- Line figures --------------------------------------------------------- */

#define LINE_SOLID 0
#define LINE_ONCE 1
#define LINE_TWICE 2

typedef struct LineFigure {
  int count;      /* lines, top first */
  int kind[6];    /* LINE_* */
  int pitchDiv;   /* the pitch is the cell width over this */
  MVBool cross;   /* given by its older private-use code */
} LineFigure;

static MVBool
lineFigure(ZiNum zin, LineFigure *f)
{
  memset(f, 0, sizeof *f);
  f->pitchDiv = 3;
  if ((zin >= 0x4DC0 && zin <= 0x4DFF) || (zin >= 0xF000 && zin <= 0xF03F)) {
    ZiNum old = zin >= 0xF000 ? zin : OldHexagramFromNew(zin);
    f->cross = zin >= 0xF000;
    f->count = 6;
    f->pitchDiv = 6;
    for (int i = 0; i < 6; i++) f->kind[i] = ((old >> i) & 1) ? LINE_ONCE : LINE_SOLID;
  } else if ((zin >= 0x2630 && zin <= 0x2637) || (zin >= 0x268A && zin <= 0x268F)) {
    f->count = zin >= 0x268C ? 2 : zin >= 0x268A ? 1 : 3;
    for (int i = 0; i < f->count; i++) f->kind[i] = ((zin >> i) & 1) ? LINE_ONCE : LINE_SOLID;
  } else if (zin >= 0x1D306 && zin <= 0x1D356) {
    int n = (int)(zin - 0x1D306);
    f->count = 4;
    f->pitchDiv = 4;
    for (int i = 3; i >= 0; i--, n /= 3) f->kind[i] = n % 3;
  } else if (zin == 0x1D300) {
    f->count = 1;
    f->kind[0] = LINE_TWICE;
  } else if (zin >= 0x1D301 && zin <= 0x1D305) {
    static const int pairs[5][2] = {{LINE_SOLID, LINE_TWICE}, {LINE_ONCE, LINE_TWICE}, {LINE_TWICE, LINE_SOLID},
                                    {LINE_TWICE, LINE_ONCE}, {LINE_TWICE, LINE_TWICE}};
    f->count = 2;
    f->kind[0] = pairs[zin - 0x1D301][0];
    f->kind[1] = pairs[zin - 0x1D301][1];
  } else {
    return 0;
  }
  return 1;
}

static void
spanRows(MVBitmap *bm, MVXYi x0, MVXYi x1, MVXYi row, MVXYi rows)
{
  for (MVXYi r = row; r < row + rows; r++) BitmapDrawLine(bm, x0, r, x1, r);
}

static void
drawLineFigure(Disco *D, const LineFigure *f, MVXYi W)
{
  uc stack[STACK_BITMAP_BYTES], *heap = nullptr;
  MVBitmap bm;
  if (scratchBitmap(&bm, W, D->rowhi, 1, stack, &heap, 4740) != MV_OK) return;
  MVXYi P = W / f->pitchDiv, thick = P / 2;
  MVXYi row = (P + D->rowhi - P / 2 - P * f->count) / 2;
  MVXYi G = W / 8, H = W / 2, R = W - 1;
  for (int i = 0; i < f->count && thick > 0; i++, row += P) {
    switch (f->kind[i]) {
    case LINE_SOLID: spanRows(&bm, G, R - G, row, thick); break;
    case LINE_ONCE:
      spanRows(&bm, G, H - G, row, thick);
      spanRows(&bm, R + G - H, R - G, row, thick);
      break;
    default: {
      MVXYi H2 = H - (R - 2 * G + 5) / 10;
      spanRows(&bm, G, G + R - 2 * H2, row, thick);
      spanRows(&bm, H2, R - H2, row, thick);
      spanRows(&bm, 2 * H2 - G, R - G, row, thick);
      break;
    }
    }
  }
  if (f->cross) {
    BitmapDrawLine(&bm, 1, 1, W - 2, D->rowhi - 2);
    BitmapDrawLine(&bm, W - 2, 1, 1, D->rowhi - 2);
  }
  DiscoDrawBitMap(D, &bm);
  MirvakFreeIfNotNull(heap);
}

/* ---- Pinyin letters --------------------------------------------------------- */

MVXYi
DrawPinyinZin(Disco *D, ZiNum zin, MVXYi wid)
{
  if (D == nullptr) return 0;
  MVBool outline = MirvakPinyinFontInUse() == 'f' && D->asciiFixedWidth == 0;
  ZiNum base = VowelWithDotBelow(zin);
  if (wid == 0) {
    MVXYi adv = 0;
    if (outline && DrawGlyphWithPinyinFace(D, zin, &adv) == MV_OK && adv > 0) return adv;
    if (zin < 0x20 || zin > 0x7E) {
      if (zin >= 0x1E00 && zin <= 0x1EFF && base != ZI_NONE) return DrawPinyinZin(D, base, 0);
      if (IsWideLatin1(zin)) return PwidHanzi(D);
    }
    return PwidAscii(D);
  }
  if (outline && zin != 0x0323 && zin != 0x0320 && PinyinFaceHasZin(zin)) {
    DrawGlyphWithPinyinFace(D, zin, nullptr);
    return wid;
  }
  MVBool stored = DrawStrokes()->exists(zin, 0);
  if (!(MirvakPinyinFontInUse() == 'p' && stored)) {
    char s[16];
    if (base != ZI_NONE && DecomposeZin(zin, s) == MV_OK) {
      DrawBaseAndDiacriticString(D, s, wid);
      return wid;
    }
    if (!stored) {
      /* a letter the description store lacks: the pinyin face draws it
      ** rather than a missing-character box, whole within the box a letter
      ** drawn from strokes would take in the fixed cell (narrowed to it when
      ** wider, as "m" and "W" are), so that the next cell cuts none of it.
      ** Where letters from strokes are one pixel thick, it is drawn in whole
      ** pixels as they are: smoothed, a letter narrowed to a box of six to
      ** eight pixels leaves stems and the sides of its bowls a faint grey
      ** between two columns ("o" read "c", "O" read "C") */
      narrowMetrics(D->rowhi, wid, 0);
      if (DrawPinyinGlyphWithin(D, zin, narrow.left, narrow.width, narrow.t < 2) != MV_OK)
        drawUnstrokable(D, zin, wid, 1);
      return wid;
    }
  }
  DrawPlainNarrow(D, zin, 0, wid);
  return wid;
}

/* ---- Base and diacritics ----------------------------------------------------- */

/* A base letter over which a tone mark stands higher. */
static MVBool
isTallBase(ZiNum base)
{
  return base <= 'Z' || base == 0xDC || base == 0xFC || base == 0x1EA0 || base == 0x1EB8 || base == 0x1EE4 ||
         base == 0x1ECA || base == 0x1ECC;
}

void
DrawBaseAndDiacriticString(Disco *D, const char *s, MVXYi wid)
{
  if (D == nullptr || s == nullptr || s[0] == 0) return;
  const char *p = s;
  ZiNum base = ZiNumberAdvance(&p);
  ZiNum marks[4];
  int n = 0;
  MVBool anyTop = 0;
  while (n < 3 && *p) {
    ZiNum m = ZiNumber(p);
    if (!ZinIsDiacritic(m)) break;
    ZiNumberAdvance(&p);
    marks[n++] = m;
    anyTop = anyTop || DiacriticIsTop(m);
  }
  if (anyTop && base == 'i') base = 0x131;
  if (anyTop && base == 0x1ECB) {
    base = 0x131;
    if (n < 3) marks[n++] = 0x0323;
  }
  MVXY x0 = D->x, y0 = D->y;
  DrawC(D, base, wid);
  MVBool proportionalPinyin = MirvakPinyinFontInUse() == 'f' && D->asciiFixedWidth == 0;
  MVXYi raise = 0;
  MVBool sawTop = 0, toneRaised = 0;
  for (int i = 0; i < n; i++) {
    ZiNum sp = ConvertCombiningToSpacingDiacritic(marks[i]);
    MVXYi w = PwidChar(D, sp);
    MVBool stillCombining = sp >= 0x300 && sp <= 0x36F && sp != 0x320 && sp != 0x323;
    MVXY x = (w == 0 || (stillCombining && proportionalPinyin)) ? x0 + wid : x0 + (wid - w) / 2;
    MVBool top = DiacriticIsTop(marks[i]);
    if (top && sawTop) raise += D->rowhi / 8;
    if (!toneRaised && sp >= 0x2C7 && sp <= 0x2CB && isTallBase(base)) {
      raise += D->rowhi / 8;
      toneRaised = 1;
    }
    sawTop = sawTop || top;
    DiscoSetXY(D, x, y0 - raise);
    if (w > 0) DrawC(D, sp, w);
    else DrawGlyphWithPinyinFace(D, sp, nullptr); /* a mark without width hangs left of x */
  }
  DiscoSetXY(D, x0 + wid, y0);
}

/* ---- Variants ------------------------------------------------------------------ */

void
DrawCharWithVariantSelector(Disco *D, ZiNum zin, VarSel var, MVXYi wid)
{
  LineFigure f;
  if (D == nullptr) return;
  if (var != 0 && DrawStrokes()->exists(zin, var) && !lineFigure(zin, &f)) DrawZinVarWithBinZDL(D, zin, var, wid);
  else DrawC(D, zin, wid);
}

/* ---- The dispatcher ---------------------------------------------------------- */

/* Fullwidth ASCII drawn as its ASCII character placed in the cell. */
static void
drawFullwidthAscii(Disco *D, ZiNum zin, MVXYi wid)
{
  ZiNum a = zin - 0xFEE0;
  MVXYi aw = PwidChar(D, a);
  MVXYi spare = wid - aw;
  MVXYi off = strchr(",.)]}", (int)a) ? spare / 4 : strchr("([{", (int)a) ? spare * 3 / 4 : spare / 2;
  MVXY x = D->x, y = D->y;
  DiscoSetX(D, x + off);
  DrawC(D, a, aw);
  DiscoSetXY(D, x, y);
}

/* The variant numbers 0..50 as circled numbers. */
static ZiNum
circledNumber(ZiNum zin)
{
  ZiNum n = zin - 0xF0000;
  if (n == 0) return 0x24EA;
  if (n <= 20) return 0x2460 + n - 1;
  if (n <= 35) return 0x3251 + n - 21;
  return 0x32B1 + n - 36;
}

/* Characters no stroke description covers (step d). */
static MVXYi
drawUndescribed(Disco *D, ZiNum zin, MVXYi wid, MVBool bitmapsTried)
{
  char hz = GetMirvakFontSettingHanzi();
  MVXYi adv = 0;
  if (!strokesAvailable() && hz != 'f') {
    /* where strokes would have been the next chance, while no descriptions
    ** can be drawn: the outline fonts */
    if (wid == 0 && DrawGlyphWithHanziFace(D, zin, &adv) == MV_OK) return adv;
    if (wid != 0 && DrawGlyphWithHanziFace(D, zin, nullptr) == MV_OK) return wid;
  }
  if (!bitmapsTried) {
    if (wid == 0 && ConfirmCharBitmapExistence(zin) == MV_OK) return PwidHanzi(D);
    if (wid != 0 && GetBmapCharAndDraw(D, zin, wid) == MV_OK) return wid;
  }
  ZiNum compat = FFXlatCompatible(zin);
  if (compat != zin && compat != ZI_NONE) return DrawC(D, compat, wid);
  if (zin >= 0x100000 && zin <= 0x102BED && DrawStrokes()->exists(0xEFDF, 0)) {
    if (wid == 0) return PwidHanzi(D);
    DrawZinVarWithBinZDL(D, 0xEFDF, 0, wid);
    return wid;
  }
  ZiNum base = VowelWithDotBelow(zin);
  if (base != ZI_NONE) {
    char s[16];
    if (wid == 0) return PwidChar(D, base);
    DecomposeZin(zin, s);
    DrawBaseAndDiacriticString(D, s, wid);
    return wid;
  }
  if (MirvakPinyinFontInUse() == 'f') {
    if (wid == 0 && DrawGlyphWithPinyinFace(D, zin, &adv) == MV_OK) return adv;
    if (wid != 0 && DrawGlyphWithPinyinFace(D, zin, nullptr) == MV_OK) return wid;
  }
  if (strokesAvailable() && hz != 'f') {
    /* the store describes the common characters only: a rarer one, or a
    ** symbol the pinyin face lacks, comes from the hanzi outline face
    ** rather than as a box */
    if (wid == 0 && DrawGlyphWithHanziFace(D, zin, &adv) == MV_OK) return adv;
    if (wid != 0 && DrawGlyphWithHanziFace(D, zin, nullptr) == MV_OK) return wid;
  }
  /* neither chosen face has it: an installed font that does */
  if (wid == 0 && DrawGlyphWithFallbackFace(D, zin, &adv) == MV_OK) return adv;
  if (wid != 0 && DrawGlyphWithFallbackFace(D, zin, nullptr) == MV_OK) return wid;
  if (wid == 0) return PwidHanzi(D);
  DrawMissingChar(D, wid);
  return wid;
}

static MVXYi
drawOther(Disco *D, ZiNum zin, MVXYi wid)
{
  char hz = GetMirvakFontSettingHanzi();
  MVXYi adv = 0;
  if (hz == 'f' && !ZinIsPUA(zin)) {
    MVStatus st = DrawGlyphWithFreetype(D, zin, wid ? nullptr : &adv);
    if (st == MV_OK) return wid ? wid : adv;
    if (DiscoRequireExactFont(D, MV_ASK)) {
      if (wid == 0) return PwidHanzi(D);
      DrawPinyinZin(D, '?', wid);
      return wid;
    }
  }
  MVBool bitmapsTried = 0;
  if (hz == 'b') {
    bitmapsTried = 1;
    if (wid == 0 && ConfirmCharBitmapExistence(zin) == MV_OK) return PwidHanzi(D);
    if (wid != 0 && GetBmapCharAndDraw(D, zin, wid) == MV_OK) return wid;
  }
  if (DrawStrokes()->exists(zin, 0)) {
    if (wid == 0) {
      MVXYi h = PwidHanzi(D);
      return (zin >= 0xFF61 && zin <= 0xFFEE && !(zin >= 0xFFE0 && zin <= 0xFFE6)) ? h / 2 : h;
    }
    if (zin >= 0xFF01 && zin <= 0xFF5E) drawFullwidthAscii(D, zin, wid);
    else DrawZinVarWithBinZDL(D, zin, 0, wid);
    return wid;
  }
  if (zin >= 0xF0000 && zin <= 0xF0032) {
    if (wid == 0) return PwidHanzi(D);
    DrawC(D, circledNumber(zin), wid);
    return wid;
  }
  return drawUndescribed(D, zin, wid, bitmapsTried);
}

MVXYi
DrawC(Disco *D, ZiNum zin, MVXYi wid)
{
  LineFigure fig;
  if (D == nullptr || D->rowhi <= 0) return 0;
  if (isBlank(zin)) {
    if (wid == 0) return PwidSpaceChar(D, zin);
    DrawBlank(D, wid);
    return wid;
  }
  if (zin == 0x27E8 || zin == 0x3008) return DrawPinyinZin(D, '<', wid);
  if (zin == 0x27E9 || zin == 0x3009) return DrawPinyinZin(D, '>', wid);
  if (zin == '\n') zin = 0xB6;
  if (ZinUsesPinyinFont(zin)) return DrawPinyinZin(D, zin, wid);
  if (lineFigure(zin, &fig)) {
    if (wid == 0) return PwidHanzi(D);
    drawLineFigure(D, &fig, wid);
    return wid;
  }
  if (zin == 0x25C6) {
    if (wid == 0) return PwidHanzi(D);
    MVXYi S = wid - wid / 4, E = S / 2, M = D->x + wid / 2, T = D->y + S / 8;
    MVPoint pts[4] = {{M, T}, {M + S - E, T + E}, {M, T + S}, {M - E, T + E}};
    DiscoFillPolygon(D, pts, 4);
    return wid;
  }
  if ((zin == CHECKBOX_ZIN_UNCHECKED || zin == CHECKBOX_ZIN_CHECKED) && !DrawStrokes()->exists(zin, 0)) {
    if (wid == 0) return PwidHanzi(D);
    drawCheckboxGlyph(D, zin == CHECKBOX_ZIN_CHECKED, wid);
    return wid;
  }
  return drawOther(D, zin, wid);
}
