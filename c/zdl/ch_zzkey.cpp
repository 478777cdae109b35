/*
** ch_zzkey.cpp: record keys and the description bytecode.
**
** A record key packs a character and a variant into 1 to 9 bytes; the first
** byte is n x 32 + m x 4 + high, n the bytes of the character below "high"
** (0..3) and m the bytes of the variant, so a key never begins with a byte of
** 160 or more. The bytecode uses those bytes as markers.
**
** Bytecode of one description (numbers big-endian):
**   flags   1 short scale box, 2 long scale box, 4 radical information,
**           8 keyed noodles, 16 two plain components; 32, 64, 128 unused
**   [scale box: 1 byte (flag 1) or x0 y0 x1 y1 (flag 2)]
**   [radical information: length L, L bytes (flag 4)]
**   noodles to the end, unkeyed or keyed (flag 8); or the two components
**   (flag 16): code points as 2 bytes each, a byte of "at its default" bits,
**   then the coordinates not at their default.
** Unkeyed noodle: a 16-bit word (0xDC00 + type for a stroke, else a BMP
** component or a surrogate pair), for a path stroke 0xDA path 0x81 or else an
** optional head/tail byte 0x80 + tail x 16 + head, then the points.
** Keyed noodle: a key (character 0: a stroke whose variant field holds type,
** head << 8 and tail << 12), 0xDA path 0x81 for a path stroke, weights as
** 0xB0/0xB1 and a big-endian float, then the points.
**
** The decoder is given outside bytes (a store read from disk): it never reads
** past the length and refuses types outside 1..46.
*/
#include "zdl/ch_zz.h"

#include "mirvak_bytes.h"
#include "base/ch_err.h"

#include <cstring>

enum {
  BC_SCALE_SHORT = 1,
  BC_SCALE_LONG = 2,
  BC_RADINFO = 4,
  BC_KEYED = 8,
  BC_TWO_COMPS = 16,
  BC_PATH_END = 0x81,
  BC_WEIGHT0 = 0xB0,
  BC_WEIGHT1 = 0xB1,
  BC_PATH = 0xDA,
};

static const uc scaleLow[4] = {0, 2, 4, 8};
static const uc scaleHigh[4] = {128, 126, 124, 120};

/* ---- Keys ----------------------------------------------------------------- */

size_t
MakeKeyFromZinVar(ZiNum zin, VarSel var, uc *key, size_t keySize)
{
  size_t n = 0, m = 0;
  u32 high = zin;
  while (high > 3 && n < 4) high >>= 8, n++;
  for (u32 v = var; v != 0; v >>= 8) m++;
  if (keySize < 1 + n + m) {
    SorryGenericError("MakeKeyFromZinVar keySize");
    return 0;
  }
  key[0] = (uc)(n * 32 + m * 4 + high);
  for (size_t i = 0; i < n; i++) key[1 + i] = (uc)(zin >> (8 * (n - 1 - i)));
  for (size_t i = 0; i < m; i++) key[1 + n + i] = (uc)(var >> (8 * (m - 1 - i)));
  return 1 + n + m;
}

size_t
GetZinVarFromKey(const uc *p, size_t avail, ZiNum *zin, VarSel *var)
{
  if (avail < 1 || p[0] >= 160) return 0;
  size_t n = p[0] >> 5, m = (p[0] >> 2) & 7;
  if (m > 4 || avail < 1 + n + m) return 0;
  u32 z = p[0] & 3, v = 0;
  for (size_t i = 0; i < n; i++) z = (z << 8) | p[1 + i];
  for (size_t i = 0; i < m; i++) v = (v << 8) | p[1 + n + i];
  *zin = z;
  *var = v;
  return 1 + n + m;
}

/* ---- Decoding -------------------------------------------------------------- */

typedef struct Reader {
  const uc *p;
  size_t len, at;
} Reader;

static MVBool
readPath(Reader *r, Noodle *noo)
{
  size_t start = r->at, end = start;
  while (end < r->len && r->p[end] != BC_PATH_END) end++;
  char *text = (char *)MirvakAlloc(end - start + 1);
  if (text == nullptr) return 0;
  for (size_t i = start; i < end; i++) text[i - start] = (char)(r->p[i] & 0x7F);
  noo->pathData = text;
  r->at = end < r->len ? end + 1 : end;
  return 1;
}

static void
skipMarkers(Reader *r)
{
  while (r->at < r->len && r->p[r->at] > 128) r->at++;
}

/* One noodle's head in the unkeyed form. */
static MVStatus
readUnkeyed(Reader *r, Noodle *noo)
{
  if (r->len - r->at < 2) return MV_ERR_PARAM;
  u32 w = GetU16BE(r->p + r->at);
  r->at += 2;
  if (w >= 0xDC00 && w <= 0xDFFF) {
    noo->isStroke = 1;
    noo->strokeType = (StrokeType)(w - 0xDC00);
    if (!StrokeTypeIsValid(noo->strokeType)) return MV_ERR_PARAM;
    if (StrokeTypeIsPath(noo->strokeType) && r->at < r->len && r->p[r->at] == BC_PATH) {
      r->at++;
      if (!readPath(r, noo)) return MV_ERR_MEM_FULL;
    } else if (r->at < r->len && r->p[r->at] > 128) {
      noo->head = r->p[r->at] & 0x0F;
      noo->tail = (r->p[r->at] >> 4) & 0x07;
      r->at++;
    }
  } else if (w >= 0xD800 && w <= 0xDBFF) {
    if (r->len - r->at < 2) return MV_ERR_PARAM;
    u32 w2 = GetU16BE(r->p + r->at);
    r->at += 2;
    if (w2 < 0xDC00 || w2 > 0xDFFF) return MV_ERR_PARAM;
    noo->compZin = 0x10000 + ((w - 0xD800) << 10) + (w2 - 0xDC00);
  } else {
    noo->compZin = w;
  }
  return MV_OK;
}

static MVStatus
readKeyed(Reader *r, Noodle *noo)
{
  ZiNum z;
  VarSel v;
  size_t k = GetZinVarFromKey(r->p + r->at, r->len - r->at, &z, &v);
  if (k == 0) return MV_ERR_PARAM;
  r->at += k;
  if (z != 0) {
    noo->compZin = z;
    noo->compVar = v;
  } else {
    noo->isStroke = 1;
    noo->strokeType = (StrokeType)(v & 0xFF);
    if (!StrokeTypeIsValid(noo->strokeType)) return MV_ERR_PARAM;
    noo->head = (u16)((v >> 8) & 0x0F);
    noo->tail = (u16)((v >> 12) & 0x07);
    if (StrokeTypeIsPath(noo->strokeType) && r->at < r->len && r->p[r->at] == BC_PATH) {
      r->at++;
      if (!readPath(r, noo)) return MV_ERR_MEM_FULL;
    }
  }
  while (r->at < r->len && (r->p[r->at] == BC_WEIGHT0 || r->p[r->at] == BC_WEIGHT1)) {
    int which = r->p[r->at] - BC_WEIGHT0;
    if (r->len - r->at < 5) return MV_ERR_PARAM;
    u32 bits = GetU32BE(r->p + r->at + 1);
    std::memcpy(&noo->weight[which], &bits, 4);
    r->at += 5;
  }
  return MV_OK;
}

static MVStatus
readTwoComponents(Reader *r, Miaomiao *mm)
{
  Noodle *second = AddNoodleToMiaomiao(mm) ? AddNoodleToMiaomiao(mm) : nullptr;
  if (second == nullptr) return MV_ERR_MEM_FULL;
  if (r->len - r->at < 5) return MV_ERR_PARAM;
  Noodle *nn[2] = {&mm->noo, second};
  for (int i = 0; i < 2; i++) {
    nn[i]->compZin = GetU16BE(r->p + r->at);
    nn[i]->nPoints = 2;
    r->at += 2;
  }
  uc absent = r->p[r->at++];
  for (int i = 0; i < 8; i++) {
    XYByte *c = &nn[i / 4]->xy[i % 4];
    if (absent & (0x80 >> i)) {
      *c = (i % 4) < 2 ? 0 : ZDL_GRID;
    } else {
      if (r->at >= r->len || r->p[r->at] > ZDL_GRID) return MV_ERR_PARAM;
      *c = r->p[r->at++];
    }
  }
  return r->at == r->len ? MV_OK : MV_ERR_PARAM;
}

MVStatus
ConvertBytecodeToMiaomiao(const uc *bytes, size_t length, Miaomiao *mm)
{
  if (!MV_CHECK_READY(mm, "ConvertBytecodeToMiaomiao") || bytes == nullptr || length == 0) return MV_ERR_PARAM;
  Reader r = {bytes, length, 0};
  uc flags = bytes[r.at++];
  if (flags & 0xE0) return MV_ERR_PARAM;
  if (flags & (BC_SCALE_SHORT | BC_SCALE_LONG)) {
    mm->scaled = 1;
    if (flags & BC_SCALE_SHORT) {
      if (r.at >= length) return MV_ERR_PARAM;
      uc s = bytes[r.at++];
      mm->scalexy[0] = scaleLow[(s >> 6) & 3];
      mm->scalexy[1] = scaleLow[(s >> 4) & 3];
      mm->scalexy[2] = scaleHigh[(s >> 2) & 3];
      mm->scalexy[3] = scaleHigh[s & 3];
    } else {
      if (length - r.at < 4) return MV_ERR_PARAM;
      std::memcpy(mm->scalexy, bytes + r.at, 4);
      r.at += 4;
    }
  }
  if (flags & BC_RADINFO) {
    if (r.at >= length) return MV_ERR_PARAM;
    size_t n = bytes[r.at++];
    if (n > ZDL_MAX_RADINFO || length - r.at < n) return MV_ERR_PARAM;
    if (n > 0) {
      mm->radInfo = (uc *)MirvakAlloc(n);
      if (mm->radInfo == nullptr) return MV_ERR_MEM_FULL;
      std::memcpy(mm->radInfo, bytes + r.at, n);
      mm->radInfoLen = (uc)n;
      r.at += n;
    }
  }
  if (flags & BC_TWO_COMPS) return readTwoComponents(&r, mm);
  while (r.at < length) {
    Noodle *noo = AddNoodleToMiaomiao(mm);
    if (noo == nullptr) return MV_ERR_MEM_FULL;
    MVStatus st = (flags & BC_KEYED) ? readKeyed(&r, noo) : readUnkeyed(&r, noo);
    if (st != MV_OK) return st;
    skipMarkers(&r);
    noo->nPoints = noo->isStroke ? MMStrokeNPoints(noo->strokeType) : 2;
    size_t nBytes = 2 * (size_t)noo->nPoints;
    if (noo->nPoints == 0 || length - r.at < nBytes) return MV_ERR_PARAM;
    std::memcpy(noo->xy, bytes + r.at, nBytes);
    r.at += nBytes;
    /* a byte above the grid is a marker, never a coordinate */
    for (size_t i = 0; i < nBytes; i++)
      if (noo->xy[i] > ZDL_GRID) return MV_ERR_PARAM;
  }
  return MV_OK;
}

Miaomiao *
NewMiaomiaoFromBytecode(const uc *bytes, size_t length, ZiNum zin, VarSel var)
{
  Miaomiao *mm = NewEmptyMiaomiao();
  if (mm == nullptr) return nullptr;
  mm->zin = zin;
  mm->var = var;
  if (ConvertBytecodeToMiaomiao(bytes, length, mm) != MV_OK) {
    FreeMiaomiao(mm);
    return nullptr;
  }
  return mm;
}

Miaomiao *
NewMiaomiaoFromZinVar(ZiNum zin, VarSel var)
{
  u32 len = 0;
  const uc *p = BinZdlAddressAndLength(GetTheBinZdl(), zin, var, &len);
  if (p == nullptr || len == 0) return nullptr;
  return NewMiaomiaoFromBytecode(p, len, zin, var);
}

MVStatus
FillMiaomiaoFromZinVar(Miaomiao *mm, ZiNum zin, VarSel var)
{
  u32 len = 0;
  const uc *p = BinZdlAddressAndLength(GetTheBinZdl(), zin, var, &len);
  if (p == nullptr || len == 0) return MV_ERR_PARAM;
  ClearMiaomiao(mm);
  mm->zin = zin;
  mm->var = var;
  return ConvertBytecodeToMiaomiao(p, len, mm);
}

/* ---- Encoding -------------------------------------------------------------- */

MVStatus
NoodleWeightsAreAllTrivial(const float *weights)
{
  for (int i = 0; i < 2; i++)
    if (weights[i] != 0.0f && weights[i] != 1.0f) return MV_NOT_OK;
  return MV_OK;
}

typedef struct Writer {
  uc *p;
  size_t size, at;
  MVBool full;
} Writer;

static void
put(Writer *w, uc b)
{
  if (w->at < w->size)
    w->p[w->at++] = b;
  else
    w->full = 1;
}

static void
put16(Writer *w, u32 v)
{
  uc b[2];
  PutU16BE(b, (u16)v);
  put(w, b[0]);
  put(w, b[1]);
}

static void
put32(Writer *w, u32 v)
{
  uc b[4];
  PutU32BE(b, v);
  for (uc c : b) put(w, c);
}

static void
putKey(Writer *w, ZiNum z, VarSel v)
{
  uc key[BINZDL_MAX_KEY];
  size_t n = MakeKeyFromZinVar(z, v, key, sizeof key);
  for (size_t i = 0; i < n; i++) put(w, key[i]);
}

/* Whether a noodle can be written at all: valid stroke types, ASCII paths. */
static MVBool
noodleIsWritable(const Noodle *noo)
{
  if (noo->isStroke && !StrokeTypeIsValid(noo->strokeType)) return 0;
  u32 n = noo->isStroke ? MMStrokeNPoints(noo->strokeType) : 2;
  for (u32 i = 0; i < 2 * n; i++)
    if (noo->xy[i] > ZDL_GRID) return 0;
  if (!noo->isStroke) return 1;
  if (noo->pathData != nullptr)
    for (const char *c = noo->pathData; *c; c++)
      if ((uc)*c >= 128) return 0;
  return 1;
}

static void
putPoints(Writer *w, const Noodle *noo)
{
  u32 n = noo->isStroke ? MMStrokeNPoints(noo->strokeType) : 2;
  for (u32 i = 0; i < 2 * n; i++) put(w, noo->xy[i]);
}

static void
putPath(Writer *w, const char *path)
{
  put(w, BC_PATH);
  for (const char *c = path; *c; c++) put(w, (uc)*c);
  put(w, BC_PATH_END);
}

static void
putKeyedNoodle(Writer *w, const Noodle *noo)
{
  if (!noo->isStroke) {
    putKey(w, noo->compZin, noo->compVar);
  } else if (noo->pathData != nullptr && StrokeTypeIsPath(noo->strokeType)) {
    putKey(w, 0, noo->strokeType);
    putPath(w, noo->pathData);
  } else {
    putKey(w, 0, (VarSel)noo->strokeType + (VarSel)(noo->head & 0x0F) * 256u + (VarSel)(noo->tail & 0x07) * 4096u);
  }
  for (int i = 0; i < 2; i++) {
    if (noo->weight[i] == 0.0f || noo->weight[i] == 1.0f) continue;
    u32 bits;
    std::memcpy(&bits, &noo->weight[i], 4);
    put(w, (uc)(BC_WEIGHT0 + i));
    put32(w, bits);
  }
  putPoints(w, noo);
}

static void
putUnkeyedNoodle(Writer *w, const Noodle *noo)
{
  if (noo->isStroke) {
    put16(w, 0xDC00u + noo->strokeType);
    if (noo->pathData != nullptr && StrokeTypeIsPath(noo->strokeType))
      putPath(w, noo->pathData);
    else if (noo->head != 0 || noo->tail != 0)
      put(w, (uc)(0x80 + (noo->tail & 0x07) * 16 + (noo->head & 0x0F)));
  } else if (noo->compZin > 0xFFFF) {
    u32 z = noo->compZin - 0x10000;
    put16(w, 0xD800 + (z >> 10));
    put16(w, 0xDC00 + (z & 0x3FF));
  } else {
    put16(w, noo->compZin);
  }
  putPoints(w, noo);
}

/* The form the noodles need: keyed, two components, or unkeyed. */
static uc
chooseForm(const Miaomiao *mm)
{
  if (mm->noodleCount == 0) return 0;
  for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) {
    if (NoodleWeightsAreAllTrivial(noo->weight) != MV_OK) return BC_KEYED;
    /* a component in the surrogate range would read back as a stroke or a
    ** pair in the unkeyed form */
    if (!noo->isStroke && (noo->compVar != 0 || noo->compZin > 0x10FFFF ||
                           (noo->compZin >= 0xD800 && noo->compZin <= 0xDFFF)))
      return BC_KEYED;
  }
  const Noodle *a = &mm->noo, *b = a->next;
  if (mm->noodleCount == 2 && b != nullptr && !a->isStroke && !b->isStroke && a->compZin <= 0xFFFF &&
      b->compZin <= 0xFFFF)
    return BC_TWO_COMPS;
  return 0;
}

size_t
ConvertMiaomiaoToBytecode(const Miaomiao *mm, uc *buffer, size_t bufferSize)
{
  if (!MV_CHECK_READY(mm, "ConvertMiaomiaoToBytecode") || buffer == nullptr || bufferSize == 0) return 0;
  Writer w = {buffer, bufferSize, 0, 0};
  uc flags = chooseForm(mm);
  int s[4] = {-1, -1, -1, -1};
  if (mm->scaled) {
    for (int i = 0; i < 4; i++)
      for (int k = 0; k < 4; k++)
        if (mm->scalexy[i] == (i < 2 ? scaleLow : scaleHigh)[k]) s[i] = k;
    MVBool isWhole = mm->scalexy[0] == 0 && mm->scalexy[1] == 0 && mm->scalexy[2] == 128 && mm->scalexy[3] == 128;
    flags |= (s[0] >= 0 && s[1] >= 0 && s[2] >= 0 && s[3] >= 0 && !isWhole) ? BC_SCALE_SHORT : BC_SCALE_LONG;
  }
  if (mm->radInfo != nullptr && mm->radInfoLen > 0) flags |= BC_RADINFO;
  put(&w, flags);
  if (flags & BC_SCALE_SHORT)
    put(&w, (uc)((s[0] << 6) | (s[1] << 4) | (s[2] << 2) | s[3]));
  else if (flags & BC_SCALE_LONG)
    for (int i = 0; i < 4; i++) put(&w, mm->scalexy[i]);
  if (flags & BC_RADINFO) {
    if (w.at + 1 + mm->radInfoLen >= bufferSize) return 0;
    put(&w, mm->radInfoLen);
    for (int i = 0; i < mm->radInfoLen; i++) put(&w, mm->radInfo[i]);
  }
  if (flags & BC_TWO_COMPS) {
    if (bufferSize <= 12) return 0;
    const Noodle *nn[2] = {&mm->noo, mm->noo.next};
    if (!noodleIsWritable(nn[0]) || !noodleIsWritable(nn[1])) return 0;
    put16(&w, nn[0]->compZin);
    put16(&w, nn[1]->compZin);
    uc absent = 0;
    for (int i = 0; i < 8; i++)
      if (nn[i / 4]->xy[i % 4] == ((i % 4) < 2 ? 0 : ZDL_GRID)) absent |= (uc)(0x80 >> i);
    put(&w, absent);
    for (int i = 0; i < 8; i++)
      if (!(absent & (0x80 >> i))) put(&w, nn[i / 4]->xy[i % 4]);
    return w.full ? 0 : w.at;
  }
  if (mm->noodleCount > 0)
    for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) {
      if (!noodleIsWritable(noo)) return 0;
      /* a keyed key of character 0 announces a stroke: such a component has
      ** no keyed form */
      if ((flags & BC_KEYED) && !noo->isStroke && noo->compZin == 0) return 0;
      if (flags & BC_KEYED)
        putKeyedNoodle(&w, noo);
      else
        putUnkeyedNoodle(&w, noo);
    }
  return w.full ? 0 : w.at;
}
