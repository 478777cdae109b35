/*
** ch_bmfont.cpp: the bitmap character fonts.
**
** The HBF font: a text header ("hbf.mirvak", else "mirvak3.hbf", in the
** database folder) gives the glyph box and a list of code ranges, each
** naming a bitmap file and the file offset of its first glyph. Glyphs are
** rows of (width + 7) / 8 bytes, most significant bit first, a set bit
** being ink; a glyph of only 0xFF bytes is blank. The header is outside
** input and is checked whole before any of it is used:
**   - the glyph box is positive and its glyph at most 2,048 bytes;
**   - every range has end >= start, both within Unicode, a non-negative
**     offset, and starts above the previous range's end (sorted, disjoint);
**     offsets and sizes are 64-bit;
**   - a bitmap file is named by its base name only (no "/", "\" or ".."), so
**     the header cannot reach outside the database folder; at most 50 files.
** The header is read once, at the first request, and its result (the font
** or the failure) is kept for the run. Ranges of the main CJK block are read
** into memory; other glyphs are read from files that stay open.
**
** The extension files "cjkxb128.bin" (U+20000..U+2A6D6) and "cjkxc128.bin"
** (U+2A700..U+2B734) in the fonts folder hold 128 x 128 glyphs of 2,048
** bytes at (code - first code) x 2,048, a blank glyph (0xFF bytes) standing
** for a character the font they were built from lacks. Each is opened once;
** a file that failed to open is not tried again.
**
** Called by the character drawer (ch_zi). Failures are returned, never
** reported: the drawer then draws the character another way.
*/
#include "draw/ch_bmfont.h"

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_zinum.h"
#include "draw/ch_bitmap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#define HBF_HEADER_MAX (1024 * 1024)      /* bytes of a header file taken */
#define HBF_LINE_MAX 200                  /* bytes of a header line used */
#define HBF_MAX_RANGES 10000
#define HBF_RAM_MAX ((u64)64 * 1024 * 1024) /* bytes: a larger range stays on disk */
#define EXT_GLYPH_BYTES 2048
#define EXT_SIDE 128

static HBFThing hbf;
static MVBool hbfTried;
static MVStatus hbfStatus;

/* ---- Reading the header ------------------------------------------------- */

/* The header's text as UTF-8: UTF-16 (big- or little-endian) by its
** signature, else UTF-8 (a UTF-8 signature dropped). */
static std::string
headerText(const char *bytes, size_t len)
{
  std::string out(UTF8_FROM_TEXT_BYTES_ROOM(len), '\0');
  out.resize(UTF8FromTextBytes(out.data(), (const uc *)bytes, len, nullptr));
  return out;
}

/* The header's lines, each cut to HBF_LINE_MAX bytes, without line ends. */
static std::vector<std::string>
headerLines(const std::string &text)
{
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > HBF_LINE_MAX) line.resize(HBF_LINE_MAX);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

/* Moves *i to the next line starting with key; 0 when the header ends. */
static MVBool
skipTo(const std::vector<std::string> &lines, size_t *i, const char *key)
{
  size_t n = strlen(key);
  while (*i < lines.size() && lines[*i].compare(0, n, key) != 0) (*i)++;
  return *i < lines.size();
}

/* A number as C reads "%li" (decimal, 0x hex or 0 octal), advancing *p;
** 0 when there is none or it does not fit. */
static MVBool
readNumber(const char **p, long long *v)
{
  char *end = nullptr;
  while (**p == ' ' || **p == '\t') (*p)++;
  errno = 0;
  *v = strtoll(*p, &end, 0);
  if (end == *p || errno != 0) return 0;
  *p = end;
  return 1;
}

/* A bitmap file name taken from a header: a plain base name. */
static MVBool
isBaseName(const char *name)
{
  return name[0] != 0 && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr &&
         strstr(name, "..") == nullptr;
}

/* Parses one "HBF_CODE_RANGE first-last file offset" line into r. */
static MVStatus
parseRange(const std::string &line, HBFThing *h, HBFRange *r)
{
  const char *p = line.c_str() + strlen("HBF_CODE_RANGE");
  long long first, last, offset;
  char name[33];
  if (!readNumber(&p, &first) || *p++ != '-' || !readNumber(&p, &last)) return MV_ERR_BMP_HBF;
  while (*p == ' ' || *p == '\t') p++;
  size_t nl = strcspn(p, " \t");
  if (nl == 0 || nl >= sizeof name) return MV_ERR_BMP_HBF;
  memcpy(name, p, nl);
  name[nl] = 0;
  p += nl;
  if (!readNumber(&p, &offset)) return MV_ERR_BMP_HBF;
  if (first < 0 || last < first || last > 0x10FFFF || offset < 0 || !isBaseName(name)) return MV_ERR_BMP_HBF;
  int fn = -1;
  for (int k = 0; k < h->fileCount && fn < 0; k++)
    if (strcasecmp(h->fArray[k].name, name) == 0) fn = k;
  if (fn < 0) {
    if (h->fileCount >= HBF_MAX_FILES) return MV_ERR_MEM_FULL;
    fn = h->fileCount++;
    memset(&h->fArray[fn], 0, sizeof h->fArray[fn]);
    memcpy(h->fArray[fn].name, name, nl + 1);
  }
  r->start = (ZiNum)first;
  r->end = (ZiNum)last;
  r->offset = (u64)offset;
  r->ramAddr = nullptr;
  r->fn = fn;
  return MV_OK;
}

void
FreeHBF(HBFThing *h)
{
  if (h == nullptr) return;
  for (int i = 0; i < h->rangeCount && h->range; i++) MirvakFreeIfNotNull(h->range[i].ramAddr);
  for (int i = 0; i < h->fileCount && h->fArray; i++)
    if (h->fArray[i].file) fclose(h->fArray[i].file);
  MirvakFreeIfNotNull(h->range);
  MirvakFreeIfNotNull(h->fArray);
  memset(h, 0, sizeof *h);
}

MVStatus
ReadHBFFromBytes(const char *bytes, size_t len, HBFThing *h)
{
  if (h == nullptr || (bytes == nullptr && len > 0)) return MV_ERR_PARAM;
  FreeHBF(h);
  std::vector<std::string> lines = headerLines(headerText(bytes ? bytes : "", len));
  size_t i = 0;
  long long w, hi, count;
  if (!skipTo(lines, &i, "HBF_BITMAP_BOUNDING_BOX")) return MV_ERR_EOF;
  const char *p = lines[i].c_str() + strlen("HBF_BITMAP_BOUNDING_BOX");
  if (!readNumber(&p, &w) || !readNumber(&p, &hi)) return MV_ERR_BMP_HBF;
  if (w <= 0 || hi <= 0 || w > 8 * HBF_MAX_GLYPH_BYTES || hi > HBF_MAX_GLYPH_BYTES) return MV_ERR_BMP_HBF;
  size_t rowBytes = (size_t)(w + 7) / 8;
  if (rowBytes * (size_t)hi > HBF_MAX_GLYPH_BYTES) return MV_ERR_BMP_HBF;
  if (!skipTo(lines, &i, "HBF_START_CODE_RANGES")) return MV_ERR_EOF;
  p = lines[i].c_str() + strlen("HBF_START_CODE_RANGES");
  if (!readNumber(&p, &count) || count <= 0 || count > HBF_MAX_RANGES) return MV_ERR_BMP_HBF;
  h->range = (HBFRange *)MirvakAlloc((size_t)count * sizeof(HBFRange));
  h->fArray = (HBFFile *)MirvakAlloc(HBF_MAX_FILES * sizeof(HBFFile));
  if (h->range == nullptr || h->fArray == nullptr) {
    FreeHBF(h);
    return MV_ERR_MEM_FULL;
  }
  h->width = (MVXYi)w;
  h->height = (MVXYi)hi;
  h->rowBytes = rowBytes;
  h->bmSize = rowBytes * (size_t)hi;
  MVStatus st = MV_OK;
  for (long long k = 0; k < count && st == MV_OK; k++) {
    i++;
    if (!skipTo(lines, &i, "HBF_CODE_RANGE")) {
      st = MV_ERR_EOF;
      break;
    }
    HBFRange r;
    st = parseRange(lines[i], h, &r);
    if (st == MV_OK && h->rangeCount > 0 && r.start <= h->range[h->rangeCount - 1].end) st = MV_ERR_BMP_HBF;
    if (st == MV_OK) h->range[h->rangeCount++] = r;
  }
  if (st != MV_OK) FreeHBF(h);
  return st;
}

MVStatus
ReadHBF(FILE *f, HBFThing *h)
{
  if (f == nullptr || h == nullptr) return MV_ERR_PARAM;
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.append(buf, n);
    if (bytes.size() > HBF_HEADER_MAX) return MV_ERR_BMP_HBF;
  }
  if (ferror(f)) return MV_ERR_READ;
  return ReadHBFFromBytes(bytes.data(), bytes.size(), h);
}

FILE *
OpenBitmapFile(const char *name, const char *mode)
{
  return OpenMirvakFile(BINPATH, name, mode, nullptr, 0);
}

/* ---- Glyphs of the HBF font ---------------------------------------------- */

/* Opens a range's bitmap file (for update when asked); MV_ERR_FNF on failure. */
static MVStatus
openRangeFile(HBFFile *f, MVBool forWriting)
{
  if (f->file != nullptr && (f->writePermission || !forWriting)) return MV_OK;
  if (f->file != nullptr) {
    fclose(f->file);
    f->file = nullptr;
  }
  f->file = OpenBitmapFile(f->name, forWriting ? "r+b" : "rb");
  f->writePermission = forWriting && f->file != nullptr;
  return f->file != nullptr ? MV_OK : MV_ERR_FNF;
}

static MVStatus
readAt(FILE *f, u64 pos, uc *out, size_t n)
{
  if (pos > (u64)INT64_MAX || fseeko(f, (off_t)pos, SEEK_SET) != 0) return MV_ERR_IO;
  return fread(out, 1, n, f) == n ? MV_OK : MV_ERR_READ;
}

/* The main CJK block's ranges are read into memory; one that cannot be read
** stays on disk. */
static void
loadRangesIntoMemory(HBFThing *h)
{
  for (int i = 0; i < h->rangeCount; i++) {
    HBFRange *r = &h->range[i];
    if (!(r->start > 0x4DFF && r->end > 0x9FA4)) continue;
    u64 bytes = (u64)(r->end - r->start + 1) * h->bmSize;
    if (bytes > HBF_RAM_MAX || openRangeFile(&h->fArray[r->fn], 0) != MV_OK) continue;
    uc *mem = (uc *)MirvakAlloc((size_t)bytes);
    if (mem != nullptr && readAt(h->fArray[r->fn].file, r->offset, mem, (size_t)bytes) == MV_OK) r->ramAddr = mem;
    else MirvakFreeIfNotNull(mem);
  }
}

static MVStatus
loadHBF(void)
{
  if (hbfTried) return hbfStatus;
  hbfTried = 1;
  FILE *f = OpenBitmapFile("hbf.mirvak", "rb");
  if (f == nullptr) f = OpenBitmapFile("mirvak3.hbf", "rb");
  if (f == nullptr) return hbfStatus = MV_ERR_FNF;
  hbfStatus = ReadHBF(f, &hbf);
  fclose(f);
  if (hbfStatus == MV_OK) loadRangesIntoMemory(&hbf);
  return hbfStatus;
}

static MVBool
isBlankGlyph(const uc *g, size_t n)
{
  for (size_t i = 0; i < n; i++)
    if (g[i] != 0xFF) return 0;
  return 1;
}

MVStatus
DoCharBitmap(ZiNum zin, MVBitmap *bm, int action)
{
  MVStatus st = loadHBF();
  if (st != MV_OK) return st;
  int i = hbf.rangeCount - 1;
  while (i >= 0 && hbf.range[i].start > zin) i--;
  if (i < 0 || zin > hbf.range[i].end) return MV_ERR_BMP_NOT_FOUND;
  if (action == BMF_EXISTS) return MV_OK;
  if (bm == nullptr || bm->baseAddr == nullptr) return MV_ERR_PARAM;
  HBFRange *r = &hbf.range[i];
  u64 within = (u64)(zin - r->start) * hbf.bmSize;
  HBFFile *file = &hbf.fArray[r->fn];
  if (action == BMF_SAVE) {
    if (r->ramAddr) memcpy(r->ramAddr + within, bm->baseAddr, hbf.bmSize);
    st = openRangeFile(file, 1);
    if (st == MV_OK && (fseeko(file->file, (off_t)(r->offset + within), SEEK_SET) != 0 ||
                        fwrite(bm->baseAddr, 1, hbf.bmSize, file->file) != hbf.bmSize || fflush(file->file) != 0))
      st = MV_ERR_WRITE;
    return st;
  }
  if (r->ramAddr) {
    memcpy(bm->baseAddr, r->ramAddr + within, hbf.bmSize);
  } else {
    st = openRangeFile(file, 0);
    if (st == MV_OK) st = readAt(file->file, r->offset + within, bm->baseAddr, hbf.bmSize);
    if (st != MV_OK) return st;
  }
  bm->width = hbf.width;
  bm->height = hbf.height;
  bm->rowBytes = hbf.rowBytes;
  bm->depth = 1;
  return isBlankGlyph(bm->baseAddr, hbf.bmSize) ? MV_ERR_BMP_BLANK : MV_OK;
}

MVStatus
GetCharBitmap(ZiNum zin, MVBitmap *bm)
{
  return DoCharBitmap(zin, bm, BMF_GET);
}

MVStatus
ConfirmCharBitmapExistence(ZiNum zin)
{
  return DoCharBitmap(zin, nullptr, BMF_EXISTS);
}

MVStatus
SaveCharBitmap(ZiNum zin, MVBitmap *bm)
{
  return DoCharBitmap(zin, bm, BMF_SAVE);
}

/* ---- Drawing --------------------------------------------------------------- */

void
DrawBmapCharWH(Disco *D, const uc *bitmap, MVXYi bmapWid, MVXYi bmapHi, MVXYi totalWid, MVBool space)
{
  uc stack[2048], *heap = nullptr;
  if (D == nullptr || bitmap == nullptr || bmapWid <= 0 || bmapHi <= 0 || totalWid <= 0) return;
  MVXYi side = space ? totalWid * 7 / 8 : totalWid;
  if (side <= 0) return;
  size_t rowBytes = (size_t)(((side + 15) / 8) & ~1);
  size_t bytes = rowBytes * (size_t)side;
  uc *px = stack;
  if (bytes > sizeof stack && (px = heap = (uc *)MirvakAlloc(bytes)) == nullptr) {
    SorryNoMemory(4730);
    return;
  }
  MVStretchBits(px, side, side, rowBytes, bitmap, bmapWid, bmapHi, (size_t)(bmapWid + 7) / 8);
  MVBitmap bm = {px, rowBytes, side, side, 1};
  MVXY x = D->x, y = D->y;
  if (!D->isPrinter && D->color != nullptr) DiscoFillXYWH(D, x, y, totalWid, D->rowhi, &D->color[1]);
  DiscoSetXY(D, x + (totalWid - side) / 2, y + (D->rowhi - side) / 2);
  DiscoDrawBitMap(D, &bm);
  DiscoSetXY(D, x, y);
  MirvakFreeIfNotNull(heap);
}

void
DrawBmapChar(Disco *D, const uc *bitmap, MVXYi bmapWid, MVXYi totalWid, MVBool space)
{
  DrawBmapCharWH(D, bitmap, bmapWid, bmapWid, totalWid, space);
}

/* ---- The extension files ----------------------------------------------------- */

typedef struct ExtFile {
  const char *name;
  ZiNum first, last;
  FILE *file;
  MVBool failed; /* an open failed: not tried again */
} ExtFile;

static ExtFile extFiles[2] = {{"cjkxb128.bin", 0x20000, 0x2A6D6, nullptr, 0},
                              {"cjkxc128.bin", 0x2A700, 0x2B734, nullptr, 0}};
static uc extGlyph[EXT_GLYPH_BYTES];

static MVStatus
readExtGlyph(ZiNum zin)
{
  ExtFile *e = nullptr;
  for (ExtFile &f : extFiles)
    if (zin >= f.first && zin <= f.last) e = &f;
  if (e == nullptr) return MV_ERR_BMP_NOT_FOUND;
  if (e->file == nullptr) {
    if (e->failed) return MV_ERR_FNF;
    e->file = OpenMirvakFile(FONTPATH, e->name, "rb", nullptr, 0);
    if (e->file == nullptr) {
      e->failed = 1;
      return MV_ERR_FNF;
    }
  }
  MVStatus st = readAt(e->file, (u64)(zin - e->first) * EXT_GLYPH_BYTES, extGlyph, EXT_GLYPH_BYTES);
  /* the builder writes a character its font lacks as a blank glyph */
  if (st == MV_OK && isBlankGlyph(extGlyph, EXT_GLYPH_BYTES)) st = MV_ERR_BMP_BLANK;
  return st;
}

MVStatus
GetBmapCharAndDraw(Disco *D, ZiNum zin, MVXYi wid)
{
  if (D == nullptr) return MV_ERR_PARAM;
  if (readExtGlyph(zin) == MV_OK) {
    DrawBmapChar(D, extGlyph, EXT_SIDE, wid, 1);
    return MV_OK;
  }
  uc buf[HBF_MAX_GLYPH_BYTES];
  MVBitmap bm = {buf, 0, 0, 0, 1};
  MVStatus st = GetCharBitmap(zin, &bm);
  if (st != MV_OK) return st;
  /* a glyph box that is not square is scaled from its own width and height */
  DrawBmapCharWH(D, buf, bm.width, bm.height, wid, zin > 0x500);
  return MV_OK;
}

void
BmfontResetForTests(void)
{
  FreeHBF(&hbf);
  hbfTried = 0;
  hbfStatus = MV_OK;
  for (ExtFile &f : extFiles) {
    if (f.file) fclose(f.file);
    f.file = nullptr;
    f.failed = 0;
  }
}
