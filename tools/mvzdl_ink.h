/*
** mvzdl_ink.h: characters drawn from their descriptions set beside the same
** characters drawn from an outline font (included by mvzdl.cpp only).
**
** Both are drawn as the main window draws a character in a text row: DrawC
** into a cell PwidHanzi wide and rowhi high, once with the hanzi setting
** "s" (the description in the outline style) and once with "f" (the font's
** glyph). Ink is coverage of at least one half. The two differ by design:
** the description fills a square of 25/32 of the cell and follows a
** brush-written source, compact and slanted where the font's Ming design is
** wide and level; their strokes have other widths and ends. So the
** comparison looks for what no design explains:
**   - the description's ink box is mapped onto the glyph's (each direction
**     scaled on its own), then moved by up to two pixels to where it
**     overlaps the glyph most;
**   - "stray" is the share of the description's ink farther than a few
**     pixels (rowhi / 12, at least 2) from any of the glyph's ink: a stroke
**     where the character has none;
**   - "missing" is the share of the glyph's ink as far from any of the
**     description's: strokes the description lacks;
**   - "blotted" is the share of the description's ink, drawn as it is,
**     whose whole square of rowhi / 9 pixels is ink: strokes at that size
**     are thinner, so this is ink filled in between strokes (a bar across
**     the top of 设, drawn from a stroke outline folded back on itself).
**     It is measured from a row height of 36 pixels, where the square is
**     four pixels and a dense character's crossings stay below it.
** Over the 3,000 most used characters, differences of design reach about
** 0.4 of stray or missing ink and 0.07 blotted; a character differs grossly
** at a row height when a share goes beyond MVZDL_GROSS or MVZDL_BLOT.
*/
#ifndef MVZDL_INK_H
#define MVZDL_INK_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"
#include "zdl/ch_zz.h"
#include "mvtool_out.h"

#define MVZDL_GROSS 0.5       /* a stray or missing share above this differs grossly */
#define MVZDL_BLOT 0.1        /* a blotted share from this on differs grossly */
#define MVZDL_BLOT_ROWHI 36   /* the smallest row height at which blots are measured */

struct MvzdlInk {
  int w = 0, h = 0;
  std::vector<uc> cover;       /* w x h coverage, 0..255 */
  long count = 0;              /* pixels with coverage of at least 128 */
  int box[4] = {0, 0, -1, -1}; /* ink: left, top, right, bottom */
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && cover[(size_t)(y * w + x)] >= 128; }
  void measure()
  {
    count = 0;
    box[0] = box[1] = 0;
    box[2] = box[3] = -1;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (at(x, y)) {
          box[0] = count ? std::min(box[0], x) : x;
          box[1] = count ? std::min(box[1], y) : y;
          box[2] = std::max(box[2], x);
          box[3] = std::max(box[3], y);
          count++;
        }
  }
};

/* One character as a text row of rowhi draws it: from its description
** (fromFont false) or from the hanzi outline font in use. */
inline MvzdlInk
MvzdlDrawCell(ZiNum z, MVXYi rowhi, bool fromFont)
{
  MvzdlInk ink;
  Disco *D = NewDisco(BodyColor(), rowhi);
  if (D == nullptr) return ink;
  MVXYi wid = PwidHanzi(D);
  std::vector<u32> px((size_t)wid * (size_t)rowhi, 0x00FFFFFF);
  MVBitmap b{};
  BitmapInit(&b, 32, wid, rowhi);
  b.baseAddr = (uc *)px.data();
  DiscoSetBitmap(D, &b);
  char setting = GetMirvakFontSettingHanzi();
  SetMirvakFontSettingHanzi(fromFont ? 'f' : 's');
  DrawC(D, z, wid);
  SetMirvakFontSettingHanzi(setting);
  FreeDisco(D);
  ink.w = wid;
  ink.h = rowhi;
  ink.cover.resize(px.size());
  for (size_t i = 0; i < px.size(); i++) ink.cover[i] = (uc)(255 - (px[i] & 0xFF)); /* black on white */
  ink.measure();
  return ink;
}

/* d's ink with its box scaled and moved onto g's box. */
inline MvzdlInk
MvzdlOntoBox(const MvzdlInk &d, const MvzdlInk &g)
{
  MvzdlInk out = d;
  if (d.count == 0 || g.count == 0) return out;
  double sx = (double)(g.box[2] - g.box[0] + 1) / (d.box[2] - d.box[0] + 1);
  double sy = (double)(g.box[3] - g.box[1] + 1) / (d.box[3] - d.box[1] + 1);
  for (int y = 0; y < d.h; y++)
    for (int x = 0; x < d.w; x++) {
      int u = d.box[0] + (int)std::floor((x + 0.5 - g.box[0]) / sx);
      int v = d.box[1] + (int)std::floor((y + 0.5 - g.box[1]) / sy);
      out.cover[(size_t)(y * d.w + x)] = d.at(u, v) ? 255 : 0;
    }
  out.measure();
  return out;
}

/* The share of a's ink whose whole k x k square (k = h / 9, at least 3)
** is ink. */
inline double
MvzdlBlottedShare(const MvzdlInk &a)
{
  int k = std::max(3, a.h / 9);
  long solid = 0;
  for (int y = 0; y + k <= a.h; y++)
    for (int x = 0; x + k <= a.w; x++) {
      bool all = true;
      for (int v = y; v < y + k && all; v++)
        for (int u = x; u < x + k && all; u++) all = a.at(u, v);
      solid += all;
    }
  return a.count ? (double)solid / (double)a.count : 0;
}

/* Every pixel within r (a square) of a's ink moved by (dx, dy). */
inline std::vector<uc>
MvzdlNear(const MvzdlInk &a, int r, int dx, int dy)
{
  std::vector<uc> near((size_t)a.w * (size_t)a.h, 0);
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++) {
      if (!a.at(x - dx, y - dy)) continue;
      for (int v = std::max(0, y - r); v <= std::min(a.h - 1, y + r); v++)
        for (int u = std::max(0, x - r); u <= std::min(a.w - 1, x + r); u++) near[(size_t)(v * a.w + u)] = 1;
    }
  return near;
}

struct MvzdlInkScore {
  double stray = 0, missing = 0, blotted = 0;
  bool gross() const { return stray > MVZDL_GROSS || missing > MVZDL_GROSS || blotted >= MVZDL_BLOT; }
};

/* The description's ink (d, as drawn) against the glyph's (g). */
inline MvzdlInkScore
MvzdlCompareInk(const MvzdlInk &d, const MvzdlInk &g)
{
  MvzdlInkScore s;
  if (d.h >= MVZDL_BLOT_ROWHI) s.blotted = MvzdlBlottedShare(d);
  if (d.count == 0 || g.count == 0) {
    s.stray = d.count ? 1 : 0;
    s.missing = g.count ? 1 : 0;
    return s;
  }
  MvzdlInk m = MvzdlOntoBox(d, g);
  int best = -1, bdx = 0, bdy = 0;
  for (int dy = -2; dy <= 2; dy++)
    for (int dx = -2; dx <= 2; dx++) {
      int both = 0;
      for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) both += m.at(x - dx, y - dy) && g.at(x, y);
      if (both > best) best = both, bdx = dx, bdy = dy;
    }
  int r = std::max(2, m.h / 12);
  std::vector<uc> nearG = MvzdlNear(g, r, 0, 0), nearD = MvzdlNear(m, r, bdx, bdy);
  long stray = 0, missing = 0;
  for (int y = 0; y < m.h; y++)
    for (int x = 0; x < m.w; x++) {
      size_t i = (size_t)(y * m.w + x);
      if (m.at(x - bdx, y - bdy) && !nearG[i]) stray++;
      if (g.at(x, y) && !nearD[i]) missing++;
    }
  s.stray = m.count ? (double)stray / (double)m.count : 0;
  s.missing = (double)missing / (double)g.count;
  return s;
}

/* The description as drawn and the glyph side by side as a binary PGM,
** black on white. */
inline bool
MvzdlWritePair(const std::string &path, const MvzdlInk &d, const MvzdlInk &g)
{
  int w = d.w * 2 + 4, h = d.h;
  std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int c = 128;
      if (x < d.w) c = 255 - d.cover[(size_t)(y * d.w + x)];
      else if (x >= d.w + 4) c = 255 - g.cover[(size_t)(y * g.w + x - d.w - 4)];
      pgm += (char)c;
    }
  return ToolWriteFile(path, pgm.data(), pgm.size()).empty();
}

#endif /* MVZDL_INK_H */
