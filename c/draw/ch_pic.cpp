/*
** ch_pic.cpp: pictures in documents and on the toolbar.
**
** The markup renderer asks PicWid for a picture's width and DrawPic for one
** row-high slice of it; the toolbar tiles its background with
** TileRectWithPicture. Every picture passes through LoadPicture and the cache
** PINF of PIC_CACHE_SIZE entries, keyed by name, rows, row height, text width,
** rotation and the folder of the document it was looked for beside: scaling
** happens once, at load time, so a slice is a plain bitmap copy. A failure is
** cached too (a name without pixels), and kept in a set of its own that no
** number of other pictures pushes out, so a missing or damaged picture is
** reported once per size and width until the cache is flushed.
**
** Picture files are outside input: every header field is checked before it
** sizes a buffer or indexes one, sizes are computed in 64 bits, and a JPEG is
** decoded through libjpeg, whose error exit jumps back to ReadJPG. ReadJPG
** holds no C++ object with a destructor, so the jump skips no clean-up.
*/
#include "draw/ch_pic.h"

#include <csetjmp>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <sys/stat.h>
#include <unordered_set>

#include "mirvak_bytes.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_disco.h"
#include "draw/ch_draw.h"
#include "draw/ch_picdb.h"

/* Largest picture accepted, in pixels each way and in bytes of pixels: far
** above any picture a document shows, far below what would exhaust memory. */
#define PIC_MAX_SIDE 16384
#define PIC_MAX_BYTES ((u64)64 << 20)
/* Largest BMP file read whole. */
#define PIC_MAX_FILE ((u64)64 << 20)

static PictureInfo PINF[PIC_CACHE_SIZE];
static int currentPicture; /* the entry found or filled last: searches start there */
static int lastFilled;     /* the entry filled last: a miss takes the one after it */
static PicDocumentPathFn documentPathFn;

/* Every picture that could not be had since the last flush, by the cache's
** key. The entry a failure took in the cache goes when a hundred other
** pictures have come after it; a document showing more pictures than that
** would then report its failure at every redraw. Kept here, it is reported
** once however many pictures pass through the cache. */
static std::unordered_set<std::string> failedPictures;

static std::string
FailureKey(const char *name, MVRow rows, MVXYi rowhi, MVXYi textWid, MVBool own, const std::string &folder)
{
  char head[64];
  snprintf(head, sizeof head, "%ld/%ld/%ld/%d:", (long)rows, (long)rowhi, (long)textWid, own ? 1 : 0);
  return std::string(head) + folder + '\0' + name;
}

PicDocumentPathFn
PicSetDocumentPathFn(PicDocumentPathFn fn)
{
  PicDocumentPathFn before = documentPathFn;
  documentPathFn = fn;
  return before;
}

const char *
PicFirstUnplugged(void)
{
  return documentPathFn == nullptr ? "PicSetDocumentPathFn" : nullptr;
}

int
JpegLibVersion(void)
{
  return JPEG_LIB_VERSION;
}

/* ---- Names and tags ------------------------------------------------------ */

int
PicFileType(const char *fileName)
{
  if (fileName == nullptr) return 0;
  const char *slash = strrchr(fileName, '/');
  const char *dot = strrchr(slash ? slash + 1 : fileName, '.');
  if (dot == nullptr) return 0;
  char ext[8];
  size_t n = strlen(dot + 1);
  if (n >= sizeof ext) return -1;
  for (size_t i = 0; i <= n; i++) {
    char c = dot[1 + i];
    ext[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  if (!strcmp(ext, "pcc") || !strcmp(ext, "pcx")) return 'P';
  if (!strcmp(ext, "bmp")) return 'B';
  if (!strcmp(ext, "jpg")) return 'J';
  return -1;
}

MVStatus
GetPictureName(char *buf, size_t size, const char *tag)
{
  if (buf == nullptr || size < 2 || tag == nullptr || tag[0] != '<') return MV_NOT_OK;
  size_t len = CopyTagAttributeEquals(tag, "src", buf, size);
  if (len < 1 || len >= size) return MV_NOT_OK;
  for (char *s = buf; *s; s++) {
    if (*s == '\\') *s = '/';
  }
  return MV_OK;
}

MVStatus
DecodePicCode(const char *tag, MVRow *row, MVRow *rows, char *buf, size_t size)
{
  *row = 0;
  *rows = 1;
  MVStatus st = GetPictureName(buf, size, tag);
  if (st != MV_OK) return st;
  char val[32];
  size_t len = CopyTagAttributeEquals(tag, "row", val, sizeof val);
  unsigned r, n;
  if (len == 0 || len >= sizeof val || sscanf(val, "%u/%u", &r, &n) != 2) return MV_OK;
  if (n > PIC_MAX_ROWS) return MV_ERR_PARAM;
  if (r >= 1 && n >= r) {
    *row = (MVRow)(r - 1);
    *rows = (MVRow)n;
  }
  return MV_OK;
}

/* The page shown for a picture file names the file by its full path, which
** is the page's own path: that picture is the one the user chose to see.
** A name that a document writes in its text is another matter
** (PicNameIsSafe). */
static MVBool
PicIsDocumentsOwnFile(const char *name, Wenjian *w)
{
  const char *doc = name[0] == '/' && w != nullptr && documentPathFn != nullptr ? documentPathFn(w) : nullptr;
  return doc != nullptr && strcmp(doc, name) == 0;
}

/* Whether name, as a document writes it, is the document's own file: its
** full path, or a name beside it that leads to the same file. */
static MVBool
PicNamesTheDocumentItself(const char *name, Wenjian *w)
{
  const char *doc = w != nullptr && documentPathFn != nullptr ? documentPathFn(w) : nullptr;
  if (doc == nullptr) return 0;
  if (strcmp(doc, name) == 0) return 1;
  const char *slash = strrchr(doc, '/');
  if (name[0] == '/' || slash == nullptr) return 0;
  char path[MV_PATH_MAX];
  int n = snprintf(path, sizeof path, "%.*s%s", (int)(slash + 1 - doc), doc, name);
  struct stat a, b;
  return n > 0 && (size_t)n < sizeof path && stat(path, &a) == 0 && stat(doc, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

/* A name a document may use: relative and staying inside its folder. */
static MVBool
PicNameIsSafe(const char *name)
{
  if (name[0] == '/' || name[0] == '\0') return 0;
  for (const char *s = name; *s; s++) {
    if ((s == name || s[-1] == '/') && s[0] == '.' && s[1] == '.' && (s[2] == '/' || s[2] == '\0')) return 0;
  }
  return 1;
}

/* ---- Readers --------------------------------------------------------------- */

static MVStatus
AllocPixels(PictureInfo *p, u64 rowBytes, u64 height, int where)
{
  u64 n = rowBytes * height;
  if (rowBytes == 0 || height == 0 || n > PIC_MAX_BYTES) return MV_NOT_OK;
  p->baseAddr = (uc *)MirvakAlloc((size_t)n + 4);
  if (p->baseAddr == nullptr) {
    SorryNoMemory(where);
    return MV_ERR_MEM_FULL;
  }
  p->bufSize = (u32)n;
  p->rowBytes = (u32)rowBytes;
  return MV_OK;
}

/* A 1-bit uncompressed BMP, read whole from f's position. */
static MVStatus
ReadBMP(PictureInfo *p, FILE *f)
{
  long start = ftell(f);
  if (start < 0 || fseek(f, 0, SEEK_END) != 0) return MV_ERR_SEEK;
  long end = ftell(f);
  if (end < start || (u64)(end - start) > PIC_MAX_FILE || fseek(f, start, SEEK_SET) != 0) return MV_NOT_OK;
  size_t size = (size_t)(end - start);
  if (size < 34) return MV_NOT_OK;
  uc *file = (uc *)MirvakAlloc(size);
  if (file == nullptr) {
    SorryNoMemory(2100);
    return MV_ERR_MEM_FULL;
  }
  MVStatus st = MV_NOT_OK;
  if (fread(file, 1, size, f) != size) {
    st = MV_ERR_READ;
  } else if (file[0] == 'B' && file[1] == 'M') {
    u32 offset = GetU32LE(file + 10);
    i32 w = (i32)GetU32LE(file + 18), h = (i32)GetU32LE(file + 22);
    u16 bits = GetU16LE(file + 28);
    u32 compression = GetU32LE(file + 30);
    /* A negative height would be a top-down picture; only the usual
    ** bottom-up form is read. */
    if (bits == 1 && compression == 0 && w > 0 && h > 0 && w <= PIC_MAX_SIDE && h <= PIC_MAX_SIDE) {
      u64 fileRow = (((u64)w + 31) / 32) * 4; /* stored rows: padded to 4 bytes */
      u64 rowBytes = (((u64)w + 15) / 16) * 2;
      if ((u64)offset + fileRow * (u64)h <= size && (st = AllocPixels(p, rowBytes, (u64)h, 2100)) == MV_OK) {
        for (i32 y = 0; y < h; y++) {
          const uc *src = file + offset + fileRow * (u64)(h - 1 - y);
          uc *dst = p->baseAddr + rowBytes * (u64)y;
          for (u64 i = 0; i < rowBytes; i++) dst[i] = (uc)~src[i];
        }
        p->width = w;
        p->height = h;
        p->rgb = 0;
      }
    }
  }
  MirvakFree(file);
  return st;
}

/* A 1-bit PCX picture: a 128-byte header, then run-length coded rows. */
static MVStatus
ReadPCX(PictureInfo *p, FILE *f)
{
  uc h[128];
  if (fread(h, 1, sizeof h, f) != sizeof h) return MV_NOT_OK;
  if (h[0] != 0x0A || h[3] != 1) return MV_NOT_OK;
  i32 xmin = GetU16LE(h + 4), ymin = GetU16LE(h + 6), xmax = GetU16LE(h + 8), ymax = GetU16LE(h + 10);
  u32 bpl = GetU16LE(h + 66);
  if (xmax < xmin || ymax < ymin || bpl == 0) return MV_NOT_OK;
  i32 w = xmax - xmin + 1, ht = ymax - ymin + 1;
  /* The rows must hold the width, or drawing would read past them. */
  if ((u64)bpl * 8 < (u64)w) return MV_NOT_OK;
  MVStatus st = AllocPixels(p, bpl, (u64)ht, 2100);
  if (st != MV_OK) return st;
  uc *out = p->baseAddr, *stop = p->baseAddr + (u64)bpl * (u64)ht;
  while (out < stop) {
    int c = getc(f);
    if (c == EOF) return MV_ERR_EOF;
    size_t count = 1;
    if ((c & 0xC0) == 0xC0) {
      count = (size_t)(c & 0x3F);
      if ((c = getc(f)) == EOF) return MV_ERR_EOF;
    }
    /* a run stops at the buffer's end */
    if (count > (size_t)(stop - out)) count = (size_t)(stop - out);
    memset(out, c, count);
    out += count;
  }
  p->width = w;
  p->height = ht;
  p->rgb = 0;
  return MV_OK;
}

typedef struct MirvakJPGErrorMgr {
  struct jpeg_error_mgr pub;
  jmp_buf jump;
} MirvakJPGErrorMgr;

static void
MirvakJPGErrorExit(j_common_ptr cinfo)
{
  MirvakJPGErrorMgr *err = (MirvakJPGErrorMgr *)(void *)cinfo->err;
  char msg[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, msg);
  SorryImageError(msg, 300);
  longjmp(err->jump, 1);
}

/* Warnings (a truncated file, extra bytes) are not shown; the picture is
** drawn as far as it could be decoded. */
static void
MirvakJPGOutputMessage(j_common_ptr)
{
}

/* Nearest-neighbour scaling to rows x rowhi, or to the text width when the
** result would be wider. Replaces the pixels. */
static MVStatus
ScaleJPG(PictureInfo *p)
{
  i64 targetH = (i64)p->nRows * p->rowhi;
  if (targetH <= 0 || p->width <= 0 || p->height <= 0) return MV_OK;
  float factor = (float)targetH / (float)p->height;
  i64 w = (i64)((float)p->width * factor), h = targetH;
  if (p->maxWidth > 0 && w > p->maxWidth) {
    factor = (float)p->maxWidth / (float)p->width;
    w = p->maxWidth;
    h = (i64)((float)p->height * factor);
  }
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (w > PIC_MAX_SIDE || h > PIC_MAX_SIDE) return MV_NOT_OK;
  u32 bpp = p->rgb ? 4 : 1;
  uc *src = p->baseAddr;
  u32 srcRowBytes = p->rowBytes;
  MVXYi srcW = p->width, srcH = p->height;
  p->baseAddr = nullptr;
  MVStatus st = AllocPixels(p, (u64)w * bpp, (u64)h, 2107);
  if (st != MV_OK) {
    MirvakFree(src);
    return st;
  }
  for (i64 y = 0; y < h; y++) {
    i64 sy = (i64)((float)y / factor);
    if (sy >= srcH) sy = srcH - 1;
    uc *dst = p->baseAddr + (u64)y * p->rowBytes;
    const uc *srow = src + (u64)sy * srcRowBytes;
    for (i64 x = 0; x < w; x++) {
      i64 sx = (i64)((float)x / factor);
      if (sx >= srcW) sx = srcW - 1;
      memcpy(dst + x * bpp, srow + sx * bpp, bpp);
    }
  }
  MirvakFree(src);
  p->width = (MVXYi)w;
  p->height = (MVXYi)h;
  return MV_OK;
}

/* The largest libjpeg reduction (1/1 to 1/8) that keeps the picture at least
** as high as it will be shown; unscaled pictures are decoded whole. */
static unsigned
JpegScaleDenom(const PictureInfo *p, JDIMENSION imageHeight)
{
  i64 target = (i64)p->nRows * p->rowhi;
  if (target <= 0) return 1;
  unsigned d = 8;
  while (d > 1 && (i64)(imageHeight / d) < target) d /= 2;
  return d;
}

/* Everything ReadJPG changes after setjmp lives in the entry (on the heap),
** never in a local, so nothing is lost or stale after the jump. */
static MVStatus
ReadJPG(PictureInfo *p, FILE *f)
{
  struct jpeg_decompress_struct cinfo;
  MirvakJPGErrorMgr jerr;
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = MirvakJPGErrorExit;
  jerr.pub.output_message = MirvakJPGOutputMessage;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    MirvakFree(p->baseAddr);
    p->baseAddr = nullptr;
    return MV_NOT_OK;
  }
  jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  MVBool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  cinfo.scale_num = 1;
  cinfo.scale_denom = JpegScaleDenom(p, cinfo.image_height);
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_components != (gray ? 1 : 3) || cinfo.output_width == 0 || cinfo.output_height == 0 ||
      cinfo.output_width > PIC_MAX_SIDE || cinfo.output_height > PIC_MAX_SIDE) {
    jpeg_destroy_decompress(&cinfo);
    return MV_NOT_OK;
  }
  u64 rowBytes = (u64)cinfo.output_width * (gray ? 1 : 4);
  MVStatus st = AllocPixels(p, rowBytes, cinfo.output_height, 2105);
  if (st != MV_OK) {
    jpeg_destroy_decompress(&cinfo);
    return st;
  }
  p->width = (MVXYi)cinfo.output_width;
  p->height = (MVXYi)cinfo.output_height;
  p->rgb = !gray;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    uc *row = p->baseAddr + (u64)cinfo.output_scanline * rowBytes;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (!gray) {
      /* R, G, B to blue, green, red, 0, from the end so nothing is
      ** overwritten before it is read */
      for (i64 x = (i64)cinfo.output_width - 1; x >= 0; x--) {
        uc r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
        row[x * 4] = b;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = r;
        row[x * 4 + 3] = 0;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return ScaleJPG(p);
}

MVStatus
PicReadStream(PictureInfo *p, FILE *f, char type)
{
  if (p == nullptr || f == nullptr) return MV_ERR_PARAM;
  MVStatus st;
  switch (type) {
  case 'J': st = ReadJPG(p, f); break;
  case 'B': st = ReadBMP(p, f); break;
  case 'P': st = ReadPCX(p, f); break;
  default: st = MV_ERR_PARAM; break;
  }
  if (st != MV_OK) {
    MirvakFree(p->baseAddr);
    p->baseAddr = nullptr;
  } else {
    p->type = type;
  }
  return st;
}

/* ---- 1-bit fitting ----------------------------------------------------- */

/* Clears the bits beyond the width in each row. */
static void
CleanRightEdge(PictureInfo *p)
{
  if (p->baseAddr == nullptr || p->width <= 0) return;
  u32 fullBytes = (u32)p->width / 8, extra = (u32)p->width % 8;
  for (MVXYi y = 0; y < p->height; y++) {
    uc *row = p->baseAddr + (u64)y * p->rowBytes;
    u32 i = fullBytes;
    if (extra) row[i++] &= (uc)(0xFF << (8 - extra));
    for (; i < p->rowBytes; i++) row[i] = 0;
  }
}

/* Stretches a 1-bit picture to rows x rowhi (or to the text width), centred
** vertically in a buffer of the full rows x rowhi. */
static MVStatus
FitOneBit(PictureInfo *p)
{
  CleanRightEdge(p);
  i64 fullH = (i64)p->nRows * p->rowhi;
  if (fullH <= 0 || (fullH == p->height && p->width <= p->maxWidth)) return MV_OK;
  i64 h = fullH, w = (i64)p->nRows * p->width * p->rowhi / p->height;
  if (w > p->maxWidth) {
    h = (i64)p->height * p->maxWidth / p->width;
    w = p->maxWidth;
  }
  if (w <= 0 || h <= 0 || w > PIC_MAX_SIDE || fullH > PIC_MAX_SIDE) {
    MirvakFree(p->baseAddr);
    p->baseAddr = nullptr;
    return MV_NOT_OK;
  }
  uc *src = p->baseAddr;
  size_t srcRowBytes = p->rowBytes;
  MVXYi srcW = p->width, srcH = p->height;
  p->baseAddr = nullptr;
  MVStatus st = AllocPixels(p, BitmapRowBytesFor(1, (MVXYi)w), (u64)fullH, 2110);
  if (st != MV_OK) {
    MirvakFree(src);
    return st;
  }
  i64 top = (fullH - h) / 2;
  MVStretchBits(p->baseAddr + (u64)top * p->rowBytes, (MVXYi)w, (MVXYi)h, p->rowBytes, src, srcW, srcH,
                srcRowBytes);
  MirvakFree(src);
  p->width = (MVXYi)w;
  p->height = (MVXYi)fullH;
  CleanRightEdge(p);
  return MV_OK;
}

/* ---- Finding and loading --------------------------------------------------- */

/* Opens name beside the document, then in the pictures folder. */
static FILE *
OpenPictureFile(const char *name, Wenjian *w)
{
  const char *doc = w != nullptr ? documentPathFn(w) : nullptr;
  if (doc != nullptr) {
    const char *slash = strrchr(doc, '/');
    if (slash != nullptr) {
      char path[MV_PATH_MAX];
      int n = snprintf(path, sizeof path, "%.*s%s", (int)(slash + 1 - doc), doc, name);
      if (n > 0 && (size_t)n < sizeof path) {
        FILE *f = MVFileOpen(path, "rb");
        if (f != nullptr) return f;
      }
    }
  }
  return OpenMirvakFile(PICPATH, name, "rb", nullptr, 0);
}

static MVBool
NameIsSilentWhenMissing(const char *name)
{
  /* U+7550 and U+20509 */
  return !strncmp(name, "\xE7\x95\x90", 3) || !strncmp(name, "\xF0\xA0\x94\x89", 4);
}

static void
SorryBadPictureBecause(const char *name, const char *why)
{
  char msg[600];
  snprintf(msg, sizeof msg, "Bad picture: %s (%s)", name, why);
  SorryImageError(msg, 200);
}

static void
SorryBadPicture(const char *name, MVStatus st)
{
  SorryBadPictureBecause(name, MVStatusMessage(st));
}

/* Reads the entry's picture and fits it to its rows and width. */
static MVStatus
GetNewBitmap(PictureInfo *p, Wenjian *w)
{
  int type = PicFileType(p->name);
  FILE *f = nullptr;
  char dbType = 0;
  /* A document naming its own file shows no picture: said so, rather than
  ** blamed on the name's type. (The page of a picture file names itself,
  ** and is read.) */
  if (type <= 0 && PicNamesTheDocumentItself(p->name, w)) {
    SorryBadPictureBecause(p->name, "the document itself, not a picture");
    return MV_ERR_PARAM;
  }
  if (type < 0) { /* no picture file by its name: said like any picture that cannot be read */
    SorryBadPicture(p->name, MV_ERR_PARAM);
    return MV_ERR_PARAM;
  }
  if (!p->ownFile && !PicNameIsSafe(p->name)) {
    SorryBadPicture(p->name, MV_ERR_NAME);
    return MV_ERR_NAME;
  }
  if (p->ownFile) {
    f = type > 0 ? MVFileOpen(p->name, "rb") : nullptr;
  } else if (type == 0) {
    f = OpenDatabaseForPicture(p->name, &dbType);
    type = dbType;
  } else {
    f = OpenPictureFile(p->name, w);
  }
  if (f == nullptr) {
    if (NameIsSilentWhenMissing(p->name)) return MV_NOT_OK;
    char msg[600];
    snprintf(msg, sizeof msg, "Not found: %s", p->name);
    SorryImageError(msg, 100);
    return MV_ERR_FNF;
  }
  MVStatus st = PicReadStream(p, f, (char)type);
  fclose(f);
  if (st != MV_OK) {
    if (st != MV_ERR_MEM_FULL) SorryBadPicture(p->name, st);
    return st;
  }
  if (!p->rgb && p->type != 'J' && p->maxWidth > 0 && p->rowhi > 0) st = FitOneBit(p);
  return st;
}

/* Turns the RGB pixels a quarter turn clockwise; left as they are when no
** memory is to be had. */
static void
RotatePicture(PictureInfo *p)
{
  u64 newRowBytes = (u64)p->height * 4;
  uc *dst = (uc *)MirvakAlloc((size_t)(newRowBytes * (u64)p->width) + 4);
  if (dst == nullptr) return;
  for (MVXYi y = 0; y < p->width; y++) {
    for (MVXYi x = 0; x < p->height; x++) {
      const uc *s = p->baseAddr + (u64)(p->height - 1 - x) * p->rowBytes + (u64)y * 4;
      memcpy(dst + (u64)y * newRowBytes + (u64)x * 4, s, 4);
    }
  }
  MirvakFree(p->baseAddr);
  p->baseAddr = dst;
  MVXYi t = p->width;
  p->width = p->height;
  p->height = t;
  p->rowBytes = (u32)newRowBytes;
  p->bufSize = (u32)(newRowBytes * (u64)p->width);
}

/* The folder of w's file, ending in '/', where a picture it names is looked
** for first; empty when there is none. */
static std::string
DocumentFolder(Wenjian *w)
{
  const char *doc = w != nullptr && documentPathFn != nullptr ? documentPathFn(w) : nullptr;
  const char *slash = doc != nullptr ? strrchr(doc, '/') : nullptr;
  return slash != nullptr ? std::string(doc, (size_t)(slash + 1 - doc)) : std::string();
}

static void
ClearEntry(PictureInfo *p)
{
  MirvakFreeIfNotNull(p->name);
  MirvakFreeIfNotNull(p->folder);
  MirvakFreeIfNotNull(p->baseAddr);
  memset(p, 0, sizeof *p);
}

PictureInfo *
LoadPicture(const char *name, MVRow rows, Disco *D, Wenjian *w, MVBool rotate)
{
  if (name == nullptr) return nullptr;
  MVXYi rowhi = D ? D->rowhi : 0, textWid = D ? D->textRightX - D->textLeftX : 0;
  if (textWid < 0) textWid = 0;
  MVBool wantRotated = 0;
  /* the page's own picture and a document's use of the same name are kept
  ** apart: a refusal is not the page's, nor the page's picture the document's */
  MVBool own = PicIsDocumentsOwnFile(name, w);
  std::string folder = own ? std::string() : DocumentFolder(w);
  for (int k = 0; k < PIC_CACHE_SIZE; k++) {
    PictureInfo *p = &PINF[(currentPicture + k) % PIC_CACHE_SIZE];
    if (!p->inUse || strcmp(p->name, name) || p->nRows != rows || p->maxWidth != textWid || p->rowhi != rowhi ||
        p->ownFile != own || folder != (p->folder ? p->folder : ""))
      continue;
    /* rotation applies to RGB pictures only, so others match either way */
    if (p->rotated != rotate && (p->rotated || p->rgb)) continue;
    if (p->baseAddr == nullptr) return nullptr;
    currentPicture = (int)(p - PINF);
    return p;
  }
  std::string failureKey = FailureKey(name, rows, rowhi, textWid, own, folder);
  if (failedPictures.count(failureKey)) return nullptr;
  /* A miss takes the oldest entry by position: the one after the entry
  ** filled last. Were it the one after the entry found last, two pictures
  ** drawn in turn after the same hit would take the same entry from each
  ** other, and a remembered failure between them would be forgotten and
  ** reported again at every redraw. */
  int slot = (lastFilled + 1) % PIC_CACHE_SIZE;
  lastFilled = slot;
  PictureInfo *p = &PINF[slot];
  ClearEntry(p);
  if ((p->name = MirvakStrDup(name)) == nullptr ||
      (!folder.empty() && (p->folder = MirvakStrDup(folder.c_str())) == nullptr)) {
    ClearEntry(p);
    SorryNoMemory(2103);
    return nullptr;
  }
  p->nRows = rows;
  p->rowhi = rowhi;
  p->maxWidth = textWid;
  p->ownFile = own;
  p->inUse = 1;
  currentPicture = slot;
  if (GetNewBitmap(p, w) != MV_OK || p->baseAddr == nullptr) {
    MirvakFreeIfNotNull(p->baseAddr);
    p->baseAddr = nullptr;
    failedPictures.insert(failureKey);
    return nullptr;
  }
  if (rotate && p->rgb) {
    RotatePicture(p);
    wantRotated = 1;
  }
  p->rotated = wantRotated;
  return p;
}

void
FlushPics(void)
{
  for (int k = 0; k < PIC_CACHE_SIZE; k++) ClearEntry(&PINF[k]);
  failedPictures.clear();
  currentPicture = lastFilled = 0;
}

/* ---- Drawing ------------------------------------------------------------------ */

/* Draws rows [y0, y0 + h) of the picture at the pen by its kind. */
static void
DrawAppropriateKindOfBitmap(Disco *D, const PictureInfo *p, MVXYi y0, MVXYi h)
{
  if (y0 < 0 || y0 >= p->height || h <= 0) return;
  if (h > p->height - y0) h = p->height - y0; /* never past the last row */
  MVBitmap b;
  b.baseAddr = p->baseAddr + (u64)y0 * p->rowBytes;
  b.rowBytes = p->rowBytes;
  b.width = p->width;
  b.height = h;
  if (p->rgb) {
    b.depth = 32;
    DiscoDrawRGBBitmap(D, &b);
    return;
  }
  if (p->type != 'J') {
    b.depth = 1;
    DiscoDrawBitMap(D, &b);
    return;
  }
  /* Gray: 0 black to 255 white. The screen tints coverage from the
  ** background (0) to the foreground (255); a printer gets ink where the
  ** pixel is darker than the middle. */
  MVBitmap t;
  BitmapInit(&t, D->isPrinter ? 1 : 8, p->width, h);
  if (BitmapAllocatePixels(&t) != MV_OK) return;
  for (MVXYi y = 0; y < h; y++) {
    const uc *s = b.baseAddr + (u64)y * b.rowBytes;
    for (MVXYi x = 0; x < p->width; x++) {
      if (D->isPrinter) {
        if (s[x] < 128) BitmapSetPixel(&t, x, y);
      } else {
        GrayscaleBitmapSetPixel(&t, x, y, (uc)(255 - s[x]));
      }
    }
  }
  if (D->isPrinter) DiscoDrawBitMap(D, &t);
  else DiscoDrawGrayscaleBitmap(D, &t, 0);
  BitmapFreePixels(&t);
}

MVXYi
PicWid(Disco *D, Wenjian *w, const char *tag)
{
  char name[MV_PATH_MAX];
  MVRow row, rows;
  if (DecodePicCode(tag, &row, &rows, name, sizeof name) != MV_OK) return 50;
  PictureInfo *p = LoadPicture(name, rows, D, w, 0);
  return p ? p->width : 50;
}

void
DrawPic(Disco *D, Wenjian *w, const char *tag, MVXYi wid)
{
  char name[MV_PATH_MAX];
  MVRow row, rows;
  PictureInfo *p = nullptr;
  if (DecodePicCode(tag, &row, &rows, name, sizeof name) == MV_OK) p = LoadPicture(name, rows, D, w, 0);
  if (p == nullptr) {
    DrawHorizontalRule(D, wid);
    return;
  }
  /* an unscaled picture (no row height) shows whole in its one row */
  MVXYi sliceH = p->rowhi > 0 ? p->rowhi : p->height;
  DrawAppropriateKindOfBitmap(D, p, p->rowhi > 0 ? p->rowhi * row : 0, sliceH);
}

MVStatus
TileRectWithPicture(Disco *D, const MVRect *r, const char *name, MVBool rotate, MVBool enlarge)
{
  static MVBool running;
  if (running || D == nullptr || r == nullptr) return MV_NOT_OK;
  running = 1;
  PictureInfo *p = LoadPicture(name, 1, nullptr, nullptr, rotate);
  if (p == nullptr || p->width <= 0 || p->height <= 0) {
    running = 0;
    return MV_NOT_OK;
  }
  PictureInfo pic = *p;
  uc *doubled = nullptr;
  if (enlarge) {
    MVBitmap b = {p->baseAddr, p->rowBytes, p->width, p->height, p->rgb ? 32 : (p->type == 'J' ? 8 : 1)};
    if (MagnifyBitmap2X(&b) == MV_OK) {
      doubled = b.baseAddr;
      pic.baseAddr = b.baseAddr;
      pic.rowBytes = (u32)b.rowBytes;
      pic.width = b.width;
      pic.height = b.height;
    }
  }
  DiscoClipRegion region;
  DiscoSetClipRegion(D, r, &region);
  MVXY saveX = D->x, saveY = D->y;
  for (i64 x = r->x; x < (i64)r->x + r->w; x += pic.width) {
    for (i64 y = r->y; y < (i64)r->y + r->h; y += pic.height) {
      DiscoSetXY(D, (MVXY)x, (MVXY)y);
      DrawAppropriateKindOfBitmap(D, &pic, 0, pic.height);
    }
  }
  DiscoSetXY(D, saveX, saveY);
  DiscoRestoreClipRegion(D, &region);
  MirvakFreeIfNotNull(doubled);
  running = 0;
  return MV_OK;
}
