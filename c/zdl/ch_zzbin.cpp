/*
** ch_zzbin.cpp: the binary store of character descriptions, "zdl.mirvakbin".
**
** The file is outside input. Layout (big-endian):
**   0   16  magic (ZDL_MAGIC)
**   16   4  length of the data area XOR ZDL_LENGTH_MASK
**   20  12  random bytes, ignored
**   32   .  the data area, scrambled (MassageBinZdlData)
** The data area holds records back to back: a key (ch_zzkey), a length field
** (one byte 1..255, or 0 and four bytes) and that many bytecode bytes.
**
** Invariants of a loaded store, checked by ConstructBinZdlIndex on every load
** and after every change: each record's key, length field and description
** lie inside dataSize; all records of one hash bucket form one contiguous run
** (in character, then variant order), and hash[b] is the offset of bucket b's
** first record. The area is either owned (allocatedSize > 0, the free room is
** allocatedSize - dataSize) or the caller's (allocatedSize 0), which is never
** written: the first change copies it into owned memory.
**
** One store is loaded at a time (ZZInitialize at font start-up, ZZFinish at
** shutdown); every other module reads it through NewMiaomiaoFromZinVar.
*/
#include "zdl/ch_zz.h"

#include "mirvak_bytes.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "plat_file.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* The scramble constants: chosen once, here, for reading and writing alike. */
static const uc ZDL_MAGIC[16] = {'M', 'i', 'r', 'v', 'a', 'k', ' ', 'Z', 'D', 'L', ' ', 's', 't', 'o', 'r', 'e'};
static const u32 ZDL_LENGTH_MASK = 0x6B3C91E5u;
static const uc ZDL_XOR[64] = {
    0x3A, 0x91, 0x5C, 0xE7, 0x08, 0x6D, 0xB2, 0x4F, 0xC3, 0x17, 0x7E, 0xA9, 0x25, 0xD0, 0x8B, 0x66,
    0xF1, 0x2C, 0x93, 0x4A, 0xBD, 0x05, 0x78, 0xE2, 0x1F, 0xC6, 0x59, 0xA4, 0x33, 0x8E, 0x70, 0xDB,
    0x47, 0xB9, 0x0C, 0x62, 0xD5, 0x1A, 0xEF, 0x84, 0x2B, 0x96, 0x51, 0xC8, 0x3D, 0xA0, 0x7B, 0x14,
    0xE9, 0x56, 0xBF, 0x02, 0x6A, 0xD7, 0x35, 0x98, 0x4C, 0xF3, 0x1E, 0x81, 0x67, 0xAC, 0x09, 0xD2};
static const u32 ZDL_SWAP_STRIDE = 97;
static const u32 ZDL_SWAP_DISTANCE = 41;
static const u32 ZDL_EMPTY_BUCKET = 0xFFFFFFFFu;
static const u32 ZDL_GROWTH_SLACK = 10000;

static BinZDL *theBinZdl;
static u32 binZdlGeneration; /* grows with every store indexed or put in place */

u32
BinZdlGeneration(void)
{
  return binZdlGeneration;
}

/* The bucket hash multiplies in x87 extended precision; other widths would
** place records in other buckets than the files written so far. */
static_assert(LDBL_MANT_DIG == 64, "the bucket hash needs a 64-bit long double mantissa");

u32
BinZdlHash(ZiNum zin)
{
  const long double golden = (long double)0.6180339887; /* the double nearest, widened */
  long double product = (long double)zin * golden;
  long double frac = product - truncl(product);
  return (u32)(frac * 32768.0L) & (BINZDL_BUCKETS - 1);
}

/* Scrambles (toFile) or unscrambles the data area in place: an XOR with the
** table, and swaps of the bytes at each multiple of the stride with the byte
** a fixed distance before; the two steps run in opposite orders. */
static void
MassageBinZdlData(uc *data, u32 size, MVBool toFile)
{
  if (!toFile)
    for (u32 i = ZDL_SWAP_STRIDE; i < size; i += ZDL_SWAP_STRIDE) {
      uc t = data[i];
      data[i] = data[i - ZDL_SWAP_DISTANCE];
      data[i - ZDL_SWAP_DISTANCE] = t;
    }
  for (u32 i = 0; i < size; i++) data[i] ^= ZDL_XOR[i % 64];
  if (toFile)
    for (u32 i = ZDL_SWAP_STRIDE; i < size; i += ZDL_SWAP_STRIDE) {
      uc t = data[i];
      data[i] = data[i - ZDL_SWAP_DISTANCE];
      data[i - ZDL_SWAP_DISTANCE] = t;
    }
}

size_t
DescriptionLengthFromAddressAfterKey(const uc *p, size_t avail, u32 *length)
{
  *length = 0;
  if (avail < 1) return 0;
  if (p[0] != 0) {
    *length = p[0];
    return 1;
  }
  if (avail < 5) return 0;
  *length = GetU32BE(p + 1);
  return 5;
}

/* The record at offset at: its key, character, variant and total size; 0
** when any part of it lies outside the data. */
static size_t
decodeRecord(const BinZDL *s, u32 at, ZiNum *zin, VarSel *var, size_t *keyLen)
{
  size_t avail = s->dataSize - at;
  size_t k = GetZinVarFromKey(s->data + at, avail, zin, var);
  if (k == 0) return 0;
  u32 len;
  size_t f = DescriptionLengthFromAddressAfterKey(s->data + at + k, avail - k, &len);
  if (f == 0 || len > avail - k - f) return 0;
  if (keyLen) *keyLen = k;
  return k + f + len;
}

MVStatus
ConstructBinZdlIndex(BinZDL *s)
{
  binZdlGeneration++;
  for (u32 b = 0; b < BINZDL_BUCKETS; b++) s->hash[b] = ZDL_EMPTY_BUCKET;
  s->minZin = 0xFFFFFFFFu;
  s->maxZin = 0;
  u32 prevBucket = ZDL_EMPTY_BUCKET;
  for (u32 at = 0; at < s->dataSize;) {
    ZiNum z;
    VarSel v;
    size_t size = decodeRecord(s, at, &z, &v, nullptr);
    if (size == 0) return MV_NOT_OK;
    u32 b = BinZdlHash(z);
    if (b != prevBucket) {
      if (s->hash[b] != ZDL_EMPTY_BUCKET) return MV_NOT_OK; /* the bucket's run is split */
      s->hash[b] = at;
      prevBucket = b;
    }
    if (z < s->minZin) s->minZin = z;
    if (z > s->maxZin) s->maxZin = z;
    at += (u32)size;
  }
  return MV_OK;
}

/* Builds a store from an open file, or over the caller's bytes (not owned),
** or empty. Null after a report for want of memory, or without one for a file
** that is not a store or is damaged. */
/* What was wrong with the last file LoadBinZdlFile refused, for its report. */
static char loadDamage[120];

const char *
BinZdlLoadDamage(void)
{
  return loadDamage;
}

BinZDL *
LoadBinZdlFile(FILE *file, uc *data, u32 dataSize)
{
  loadDamage[0] = 0;
  BinZDL *s = (BinZDL *)MirvakAlloc(sizeof(BinZDL));
  if (s == nullptr) {
    SorryNoMemory(5501);
    return nullptr;
  }
  s->hash = (u32 *)MirvakAlloc(BINZDL_BUCKETS * sizeof(u32));
  if (s->hash == nullptr) {
    SorryNoMemory(5502);
    MirvakFree(s);
    return nullptr;
  }
  if (file != nullptr) {
    MVFpos fileSize = FileSize(file);
    std::rewind(file);
    if (std::fread(s->header, 1, BINZDL_HEADER, file) != BINZDL_HEADER) {
      snprintf(loadDamage, sizeof loadDamage, "shorter than its %u-byte header", BINZDL_HEADER);
      goto fail;
    }
    if (std::memcmp(s->header, ZDL_MAGIC, sizeof ZDL_MAGIC) != 0) {
      snprintf(loadDamage, sizeof loadDamage, "its header does not begin as a description store's");
      goto fail;
    }
    u32 len = GetU32BE(s->header + 16) ^ ZDL_LENGTH_MASK;
    /* the length is outside input: never allocate more than the file holds */
    if (fileSize < (MVFpos)BINZDL_HEADER || (MVFpos)len > fileSize - (MVFpos)BINZDL_HEADER) {
      snprintf(loadDamage, sizeof loadDamage, "its header gives %lu bytes of descriptions, the file holds %lld",
               (unsigned long)len, (long long)(fileSize - (MVFpos)BINZDL_HEADER));
      goto fail;
    }
    s->data = (uc *)MirvakAlloc(len > 0 ? len : 1);
    if (s->data == nullptr) {
      SorryNoMemory(5503);
      goto fail;
    }
    s->allocatedSize = len > 0 ? len : 1;
    if (std::fread(s->data, 1, len, file) != len) {
      snprintf(loadDamage, sizeof loadDamage, "its descriptions could not be read whole");
      goto fail;
    }
    s->dataSize = len;
    MassageBinZdlData(s->data, len, 0);
  } else if (data != nullptr) {
    s->data = data;
    s->dataSize = dataSize;
    s->allocatedSize = 0;
  } else {
    s->data = (uc *)MirvakAlloc(1);
    if (s->data == nullptr) {
      SorryNoMemory(5503);
      goto fail;
    }
    s->allocatedSize = 1;
  }
  if (ConstructBinZdlIndex(s) != MV_OK) {
    snprintf(loadDamage, sizeof loadDamage, "a description record is damaged");
    goto fail;
  }
  return s;
fail:
  FreeBinZDL(s);
  return nullptr;
}

void
FreeBinZDL(BinZDL *s)
{
  if (s == nullptr) return;
  if (s->allocatedSize > 0) MirvakFreeIfNotNull(s->data);
  MirvakFreeIfNotNull(s->hash);
  MirvakFree(s);
}

/* Fills the header for the current data length. */
static void
makeHeader(BinZDL *s)
{
  std::memcpy(s->header, ZDL_MAGIC, sizeof ZDL_MAGIC);
  PutU32BE(s->header + 16, s->dataSize ^ ZDL_LENGTH_MASK);
  for (int i = 20; i < 32; i++) s->header[i] = (uc)MirvakRand();
}

MVStatus
SaveBinZdlFile(BinZDL *s, FILE *file)
{
  if (s == nullptr || file == nullptr) return MV_ERR_PARAM;
  makeHeader(s);
  std::rewind(file);
  if (std::fwrite(s->header, 1, BINZDL_HEADER, file) != BINZDL_HEADER) return MV_ERR_WRITE;
  MassageBinZdlData(s->data, s->dataSize, 1);
  size_t wrote = std::fwrite(s->data, 1, s->dataSize, file);
  MassageBinZdlData(s->data, s->dataSize, 0);
  return wrote == s->dataSize ? MV_OK : MV_ERR_WRITE;
}

/* The whole file is made in memory and handed to the platform's safe
** replacement (temporary file, fsync, rename), so a failed save leaves the old
** store whole. */
MVStatus
SaveBinZdlFilePath(BinZDL *s, const char *path)
{
  if (s == nullptr || path == nullptr) return MV_ERR_PARAM;
  makeHeader(s);
  std::vector<uc> bytes(BINZDL_HEADER + (size_t)s->dataSize);
  std::memcpy(bytes.data(), s->header, BINZDL_HEADER);
  if (s->dataSize > 0) std::memcpy(bytes.data() + BINZDL_HEADER, s->data, s->dataSize);
  MassageBinZdlData(bytes.data() + BINZDL_HEADER, s->dataSize, 1);
  return plat_file_replace(path, bytes.data(), bytes.size());
}

MVBool
ZinCanHaveZdlDescription(ZiNum zin)
{
  return ZinIsLegal(zin) && !ZinIsNoncharacter(zin);
}

size_t
GetBinZdlAddr(BinZDL *s, ZiNum zin, VarSel var, uc **address, MVBool mayInsert)
{
  *address = nullptr;
  if (s == nullptr || !ZinCanHaveZdlDescription(zin)) return 0;
  u32 h = BinZdlHash(zin);
  if (s->hash[h] == ZDL_EMPTY_BUCKET) {
    if (!mayInsert) return 0;
    u32 at = s->dataSize;
    for (u32 b = h + 1; b < BINZDL_BUCKETS; b++)
      if (s->hash[b] != ZDL_EMPTY_BUCKET) {
        at = s->hash[b];
        break;
      }
    *address = s->data + at;
    return 0;
  }
  for (u32 at = s->hash[h];;) {
    if (at >= s->dataSize) {
      *address = s->data + s->dataSize;
      return 0;
    }
    ZiNum z;
    VarSel v;
    size_t keyLen = 0, size = decodeRecord(s, at, &z, &v, &keyLen);
    if (size == 0) return 0;
    if (z == zin && v == var) {
      *address = s->data + at;
      return keyLen;
    }
    if ((z == zin && v > var) || z > zin || BinZdlHash(z) != h) {
      *address = s->data + at;
      return 0;
    }
    at += (u32)size;
  }
}

const uc *
BinZdlAddressAndLength(BinZDL *s, ZiNum zin, VarSel var, u32 *length)
{
  uc *p;
  *length = 0;
  size_t k = GetBinZdlAddr(s, zin, var, &p, 0);
  if (k == 0) return nullptr;
  size_t f = DescriptionLengthFromAddressAfterKey(p + k, s->data + s->dataSize - p - k, length);
  return p + k + f;
}

MVStatus
GetFirstAndLastZinWithDescriptions(BinZDL *s, ZiNum *minZin, ZiNum *maxZin)
{
  if (s == nullptr) return MV_ERR_PARAM;
  *minZin = s->minZin;
  *maxZin = s->maxZin;
  return MV_OK;
}

MVStatus
GetFirstVarWithDescription(BinZDL *s, ZiNum zin, VarSel *var)
{
  uc *p;
  if (GetBinZdlAddr(s, zin, 0, &p, 1) != 0) {
    *var = 0;
    return MV_OK;
  }
  if (p == nullptr || p >= s->data + s->dataSize) return MV_ERR_PARAM;
  ZiNum z;
  VarSel v;
  if (decodeRecord(s, (u32)(p - s->data), &z, &v, nullptr) == 0 || z != zin) return MV_ERR_PARAM;
  *var = v;
  return MV_OK;
}

MVStatus
GetNextVarWithDescription(BinZDL *s, ZiNum zin, VarSel *var)
{
  uc *p;
  if (GetBinZdlAddr(s, zin, *var, &p, 0) == 0) return MV_ERR_PARAM;
  ZiNum z;
  VarSel v;
  u32 at = (u32)(p - s->data);
  size_t size = decodeRecord(s, at, &z, &v, nullptr);
  at += (u32)size;
  if (at >= s->dataSize || decodeRecord(s, at, &z, &v, nullptr) == 0 || z != zin) return MV_ERR_PARAM;
  *var = v;
  return MV_OK;
}

/* Makes room for growth bytes more, copying a caller's area into owned
** memory first (it is never written). */
static MVStatus
ensureRoom(BinZDL *s, u32 growth)
{
  if (s->allocatedSize > 0 && s->allocatedSize - s->dataSize >= growth) return MV_OK;
  if ((u64)s->dataSize + growth + ZDL_GROWTH_SLACK > 0xFFFFFFF0u) return MV_ERR_MEM_FULL;
  u32 newSize = s->dataSize + growth + ZDL_GROWTH_SLACK;
  uc *area = (uc *)MirvakAlloc(newSize);
  if (area == nullptr) return MV_ERR_MEM_FULL;
  if (s->dataSize > 0) std::memcpy(area, s->data, s->dataSize);
  if (s->allocatedSize > 0) MirvakFree(s->data);
  s->data = area;
  s->allocatedSize = newSize;
  return MV_OK;
}

MVStatus
SaveBinZdlDescription(BinZDL *s, ZiNum zin, VarSel var, const uc *bytes, u32 length)
{
  if (s == nullptr || !ZinCanHaveZdlDescription(zin)) return MV_ERR_PARAM;
  uc key[BINZDL_MAX_KEY];
  size_t keyLen = MakeKeyFromZinVar(zin, var, key, sizeof key);
  u32 fieldLen = length >= 256 ? 5 : 1;
  if ((u64)length + keyLen + fieldLen > 0x7FFFFFFFu) return MV_ERR_PARAM;
  u32 newSize = (u32)keyLen + fieldLen + length;
  uc *p;
  size_t found = GetBinZdlAddr(s, zin, var, &p, 1);
  if (p == nullptr || p < s->data || p > s->data + s->dataSize) {
    SorryGenericError("SaveBinZdlDescription: oldP");
    return MV_ERR_PARAM;
  }
  u32 at = (u32)(p - s->data), oldSize = 0;
  if (found) {
    ZiNum z;
    VarSel v;
    oldSize = (u32)decodeRecord(s, at, &z, &v, nullptr);
    if (oldSize == 0 || oldSize > s->dataSize - at) {
      SorryGenericError("SaveBinZdlDescription: oldTotalLen");
      return MV_ERR_PARAM;
    }
  }
  if (newSize > oldSize || s->allocatedSize == 0) {
    MVStatus st = ensureRoom(s, newSize > oldSize ? newSize - oldSize : 0);
    if (st != MV_OK) return st;
  }
  uc *rec = s->data + at;
  u32 tail = s->dataSize - at - oldSize;
  if (newSize != oldSize) std::memmove(rec + newSize, rec + oldSize, tail);
  s->dataSize = s->dataSize - oldSize + newSize;
  std::memcpy(rec, key, keyLen);
  if (fieldLen == 1)
    rec[keyLen] = (uc)length;
  else
    rec[keyLen] = 0, PutU32BE(rec + keyLen + 1, length);
  if (length > 0) std::memcpy(rec + keyLen + fieldLen, bytes, length);
  return ConstructBinZdlIndex(s) == MV_OK ? MV_OK : MV_ERR_PARAM;
}

MVStatus
DeleteBinZdlDescription(BinZDL *s, ZiNum zin, VarSel var)
{
  uc *p;
  if (GetBinZdlAddr(s, zin, var, &p, 0) == 0) return MV_ERR_PARAM;
  if (s->allocatedSize == 0 && ensureRoom(s, 0) != MV_OK) return MV_ERR_MEM_FULL;
  GetBinZdlAddr(s, zin, var, &p, 0);
  ZiNum z;
  VarSel v;
  u32 at = (u32)(p - s->data);
  u32 size = (u32)decodeRecord(s, at, &z, &v, nullptr);
  std::memmove(s->data + at, s->data + at + size, s->dataSize - at - size);
  s->dataSize -= size;
  return ConstructBinZdlIndex(s) == MV_OK ? MV_OK : MV_ERR_PARAM;
}

MVStatus
SaveMiaomiaoToBinZDL(Miaomiao *mm, BinZDL *s)
{
  uc buf[ZDL_BYTECODE_MAX];
  size_t n = ConvertMiaomiaoToBytecode(mm, buf, sizeof buf);
  if (n == 0) return MV_ERR_PARAM;
  return SaveBinZdlDescription(s, mm->zin, mm->var, buf, (u32)n);
}

MVStatus
SaveMiaomiao(Miaomiao *mm)
{
  if (theBinZdl == nullptr) return MV_ERR_PARAM;
  return SaveMiaomiaoToBinZDL(mm, theBinZdl);
}

MVStatus
SaveAndClearMiaomiao(Miaomiao *mm, BinZDL *s)
{
  MVStatus st = SaveMiaomiaoToBinZDL(mm, s);
  ClearMiaomiao(mm);
  return st;
}

MVBool
ZinVarExistsInBinZDL(ZiNum zin, VarSel var)
{
  u32 len = 0;
  return theBinZdl != nullptr && BinZdlAddressAndLength(theBinZdl, zin, var, &len) != nullptr && len > 0;
}

BinZDL *
GetTheBinZdl(void)
{
  return theBinZdl;
}

void
SetTheBinZdl(BinZDL *s)
{
  if (theBinZdl != nullptr && theBinZdl != s) FreeBinZDL(theBinZdl);
  theBinZdl = s;
  binZdlGeneration++;
}

MVStatus
ZZInitialize(void)
{
  RecogRegisterOptions(); /* the windows' options, whether or not the store loads */
  SkboxRegisterOptions();
  SetTheBinZdl(nullptr);
  char path[MV_PATH_BUF] = "zdl.mirvakbin";
  FILE *f = OpenMirvakFile(BINPATH, "zdl.mirvakbin", "rb", path, sizeof path);
  if (f == nullptr) f = OpenMirvakFile(BINPATH, "zdlbinary", "rb", path, sizeof path);
  if (f == nullptr) {
    RunWithoutDataComplain("zdl.mirvakbin");
    return MV_ERR_FNF;
  }
  BinZDL *s = LoadBinZdlFile(f, nullptr, 0);
  std::fclose(f);
  if (s == nullptr) {
    /* a refusal for want of memory was reported already */
    if (BinZdlLoadDamage()[0] != 0) {
      std::string msg = std::string("Can't load the character descriptions: ") + path + " is damaged (" +
                        BinZdlLoadDamage() + ").";
      SorryDatabaseFileError(msg.c_str());
    }
    return MV_ERR_READ;
  }
  theBinZdl = s;
  binZdlGeneration++;
  return MV_OK;
}

void
ZZFinish(void)
{
  SetTheBinZdl(nullptr);
}
