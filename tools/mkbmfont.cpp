/*
** mkbmfont: builds the bitmap character fonts of the data folder from the
** system's fonts, read through FreeType.
**
**   mkbmfont hbf OUTDIR FONTFILE
**     An HBF font from a bitmap font with Unicode codes (WenQuanYi's PCF
**     files): "hbf.mirvak" naming one bitmap file "mirvakhz.bin" with the
**     CJK symbols, Extension A, the main CJK block and the fullwidth forms.
**     The glyph box is the font's first bitmap size.
**   mkbmfont ext OUTDIR FONTFILE
**     "cjkxb128.bin" (U+20000..U+2A6D6) and "cjkxc128.bin" (U+2A700..U+2B734):
**     128 x 128 one-bit glyphs of 2,048 bytes, rendered from an outline font
**     (HanaMinB).
**
** A character the font lacks is written as a glyph of 0xFF bytes, which the
** program takes for "no glyph". Files are written through the program's
** safe replace (mvtool_out.h), so an interrupted run leaves no half file.
** Exit code 0 on success, 1 on a usage error, 2 when the font cannot be read
** or a file cannot be written (the reason is printed).
*/
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mvtool_out.h"

namespace {

struct Range {
  unsigned first, last;
};

const Range hbfRanges[] = {{0x3000, 0x303F}, {0x3400, 0x4DB5}, {0x4E00, 0x9FA5}, {0xFF01, 0xFF5E}};

/* Renders code into glyph (rows of rowBytes, box w x h, baseline at row
** ascent) as one-bit ink; false when the face has no glyph for it. */
bool
renderInto(FT_Face face, unsigned code, std::vector<unsigned char> &glyph, int w, int h, int rowBytes, int ascent)
{
  FT_UInt idx = FT_Get_Char_Index(face, code);
  if (idx == 0 || FT_Load_Glyph(face, idx, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
    return false;
  const FT_Bitmap &b = face->glyph->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  std::fill(glyph.begin(), glyph.end(), 0);
  int left = face->glyph->bitmap_left, top = ascent - face->glyph->bitmap_top;
  int pitch = b.pitch < 0 ? -b.pitch : b.pitch;
  for (unsigned r = 0; r < b.rows; r++) {
    int y = top + (int)r;
    if (y < 0 || y >= h) continue;
    const unsigned char *row = b.buffer + (size_t)r * (size_t)pitch;
    for (unsigned c = 0; c < b.width; c++) {
      int x = left + (int)c;
      if (x < 0 || x >= w || !(row[c / 8] & (0x80 >> (c % 8)))) continue;
      glyph[(size_t)y * (size_t)rowBytes + (size_t)x / 8] |= (unsigned char)(0x80 >> (x % 8));
    }
  }
  return true;
}

/* Writes the glyphs of the ranges to path, a megabyte at a time; "" or
** why not (the old file is then as it was). */
std::string
writeGlyphs(FT_Face face, const std::string &path, const Range *ranges, size_t nRanges, int w, int h, int ascent,
            unsigned *missing)
{
  int rowBytes = (w + 7) / 8;
  std::vector<unsigned char> glyph((size_t)rowBytes * (size_t)h), buf;
  PlatReplace r;
  std::string why = ToolWriteBegin(path, &r);
  for (size_t i = 0; i < nRanges && why.empty(); i++)
    for (unsigned code = ranges[i].first; code <= ranges[i].last && why.empty(); code++) {
      if (!renderInto(face, code, glyph, w, h, rowBytes, ascent)) {
        std::fill(glyph.begin(), glyph.end(), 0xFF);
        (*missing)++;
      }
      buf.insert(buf.end(), glyph.begin(), glyph.end());
      if (buf.size() >= ((size_t)1 << 20) || (i + 1 == nRanges && code == ranges[i].last)) {
        why = ToolWriteBytes(&r, buf.data(), buf.size());
        buf.clear();
      }
    }
  if (why.empty()) why = ToolWriteEnd(&r);
  return why;
}

int
makeHbf(FT_Face face, const std::string &out)
{
  if (face->num_fixed_sizes < 1) {
    fprintf(stderr, "mkbmfont: the font has no bitmap sizes\n");
    return 2;
  }
  const FT_Bitmap_Size &sz = face->available_sizes[0];
  if (FT_Select_Size(face, 0) != 0) {
    fprintf(stderr, "mkbmfont: cannot select the font's bitmap size\n");
    return 2;
  }
  /* the box holds the widest glyph: the size's width is only an average */
  int w = (int)(face->size->metrics.max_advance >> 6), h = sz.height;
  if (w < sz.width) w = sz.width;
  if (w <= 0 || w > 64 || h <= 0 || h > 64) {
    fprintf(stderr, "mkbmfont: unexpected bitmap size %dx%d\n", w, h);
    return 2;
  }
  int ascent = (int)(face->size->metrics.ascender >> 6);
  if (ascent <= 0 || ascent > h) ascent = h - h / 8;
  unsigned missing = 0;
  const size_t nRanges = sizeof hbfRanges / sizeof hbfRanges[0];
  std::string why = writeGlyphs(face, out + "/mirvakhz.bin", hbfRanges, nRanges, w, h, ascent, &missing);
  if (!why.empty()) {
    fprintf(stderr, "mkbmfont: cannot write %s/mirvakhz.bin: %s\n", out.c_str(), why.c_str());
    return 2;
  }
  std::string header = "HBF_START_FONT 1.1\nHBF_BITMAP_BOUNDING_BOX " + std::to_string(w) + " " + std::to_string(h) +
                       " 0 0\nHBF_START_CODE_RANGES " + std::to_string(nRanges) + "\n";
  unsigned long offset = 0;
  size_t glyphBytes = (size_t)((w + 7) / 8) * (size_t)h;
  for (const Range &r : hbfRanges) {
    char line[128];
    snprintf(line, sizeof line, "HBF_CODE_RANGE 0x%04X-0x%04X mirvakhz.bin %lu\n", r.first, r.last, offset);
    header += line;
    offset += (unsigned long)(r.last - r.first + 1) * glyphBytes;
  }
  header += "HBF_END_CODE_RANGES\nHBF_END_FONT\n";
  why = ToolWriteFile(out + "/hbf.mirvak", header.data(), header.size());
  if (!why.empty()) {
    fprintf(stderr, "mkbmfont: cannot write %s/hbf.mirvak: %s\n", out.c_str(), why.c_str());
    return 2;
  }
  printf("mkbmfont: hbf.mirvak, %dx%d glyphs, %u characters missing from the font\n", w, h, missing);
  return 0;
}

int
makeExt(FT_Face face, const std::string &out)
{
  if (FT_Set_Pixel_Sizes(face, 0, 128) != 0) {
    fprintf(stderr, "mkbmfont: cannot size the font\n");
    return 2;
  }
  /* the em square fills the box; the baseline sits an eighth up from the bottom */
  int ascent = 128 - 128 * (-face->descender) / (face->units_per_EM ? face->units_per_EM : 1000);
  if (ascent <= 0 || ascent > 128) ascent = 112;
  static const Range b[] = {{0x20000, 0x2A6D6}}, c[] = {{0x2A700, 0x2B734}};
  unsigned missingB = 0, missingC = 0;
  std::string why = writeGlyphs(face, out + "/cjkxb128.bin", b, 1, 128, 128, ascent, &missingB);
  if (why.empty()) why = writeGlyphs(face, out + "/cjkxc128.bin", c, 1, 128, 128, ascent, &missingC);
  if (!why.empty()) {
    fprintf(stderr, "mkbmfont: cannot write the extension files in %s: %s\n", out.c_str(), why.c_str());
    return 2;
  }
  printf("mkbmfont: cjkxb128.bin and cjkxc128.bin, %u and %u characters missing from the font\n", missingB,
         missingC);
  return 0;
}

} /* namespace */

int
main(int argc, char **argv)
{
  if (argc != 4 || (strcmp(argv[1], "hbf") != 0 && strcmp(argv[1], "ext") != 0)) {
    fprintf(stderr, "usage: mkbmfont hbf|ext OUTDIR FONTFILE\n");
    return 1;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) {
    fprintf(stderr, "mkbmfont: FreeType does not start\n");
    return 2;
  }
  if (FT_New_Face(lib, argv[3], 0, &face) != 0) {
    fprintf(stderr, "mkbmfont: cannot read the font %s\n", argv[3]);
    FT_Done_FreeType(lib);
    return 2;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    fprintf(stderr, "mkbmfont: the font %s has no Unicode map\n", argv[3]);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 2;
  }
  int rc = strcmp(argv[1], "hbf") == 0 ? makeHbf(face, argv[2]) : makeExt(face, argv[2]);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return rc;
}
