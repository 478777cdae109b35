/*
** ch_filfo_cjk.cpp: the Chinese code tables: Big5 ("Big5+"), GB2312 with
** GBK, the two- and four-byte codes of GB18030, and the Kangxi radicals
** mapped to their ideographs (the other compatibility characters are
** base/ch_zicompat).
**
** Decoding reads two tables from the database folder (outside input: each
** must have exactly its size, else it is refused). Everything else is
** computed from them at start-up: the reverse tables (Unicode to code, a
** scan of at most ten ranges and one array access), the GBK extension (the
** unified ideographs GB2312 lacks take the GBK codes from 81 40 on, in code
** point order) and, on first use, the GB18030 four-byte table. The codecs in
** ch_filfo_xlat.cpp call these for every Big5, GB and HZ character.
**
** Four-byte GB18030 codes b0 b1 b2 b3 have the linear value b0 * 12,600 +
** b1 * 1,260 + b2 * 10 + b3 over the raw bytes. Thirteen ranges of the
** mapping run in step with Unicode (gb4Ranges); the rest, 6,793 code points
** of the BMP, are kept sorted with a 16-bit key of their last three bytes.
*/
#include "text/ch_filfo_int.h"

#include "mirvak_bytes.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zicompat.h"
#include "base/ch_zinum.h"
#include "text/ch_above.h"


#include <cstdlib>
#include <cstring>

/* ---- Reverse tables --------------------------------------------------------- */

#define MAX_RANGES 10

typedef struct MapRange {
  u16 start, end; /* code points, inclusive */
  u16 ofs;        /* index in array of start */
  u16 len;        /* end - start + 1 */
} MapRange;

typedef struct UniXTable {
  u16 *array;     /* codes, lead byte high, 0 = none; owned */
  MapRange range[MAX_RANGES];
  u16 nRanges;
  u16 totalLen;   /* entries of array */
  int hot;        /* the range of the unified ideographs, tried first */
} UniXTable;

static u16 *big5UniTable;      /* B5_TABLE_ENTRIES code points, 0 = none */
static u16 *gbUniTable;        /* GB_TABLE_ENTRIES code points */
static u16 *gbKuozhanUniTable; /* GBK_EXT_ENTRIES code points of the GBK extension */
static UniXTable uniBig5Table, uniGBTable;
static u16 *uniGB4Table;       /* GB4_ENTRIES code points, then as many keys */
static u16 *gbPairTable;       /* GBToUnicode of every pair: PAIR_ENTRIES */
static u16 *big5PairTable;     /* Big5ToUnicode of every pair */
#define PAIR_ENTRIES (128 * 256)

#define GBK_EXT_ENTRIES 14144
#define GB4_ENTRIES 6793

static MVStatus
TableAddRange(UniXTable *t, ZiNum start, ZiNum end)
{
  if (t->nRanges >= MAX_RANGES) {
    SorryDatabaseFileError("TableAddRange");
    return MV_ERROR;
  }
  MapRange *r = &t->range[t->nRanges];
  r->start = (u16)start;
  r->end = (u16)end;
  r->len = (u16)(end - start + 1);
  r->ofs = t->nRanges ? (u16)(t->range[t->nRanges - 1].ofs + t->range[t->nRanges - 1].len) : 0;
  t->totalLen = (u16)(r->ofs + r->len);
  t->nRanges++;
  return MV_OK;
}

/* A later mapping of the same code point replaces an earlier one; a code
** point outside every range is ignored. */
static void
TableAddMapping(UniXTable *t, ZiNum zin, u16 code)
{
  for (int i = 0; i < t->nRanges; i++) {
    const MapRange *r = &t->range[i];
    if (zin >= r->start && zin <= r->end) {
      t->array[r->ofs + (zin - r->start)] = code;
      return;
    }
  }
}

/* The code of zin, 0 when none. */
static u16
TableTranslate(const UniXTable *t, ZiNum zin)
{
  if (t->array == nullptr || zin > 0xFFFF) return 0;
  const MapRange *h = &t->range[t->hot];
  if (zin >= h->start && zin <= h->end) return t->array[h->ofs + (zin - h->start)];
  for (int i = 0; i < t->nRanges; i++) {
    const MapRange *r = &t->range[i];
    if (zin >= r->start && zin <= r->end) return t->array[r->ofs + (zin - r->start)];
  }
  return 0;
}

static void
TableFree(UniXTable *t)
{
  MirvakFreeIfNotNull(t->array);
  memset(t, 0, sizeof *t);
}

static MVStatus
TableStart(UniXTable *t, const u16 (*ranges)[2], int n)
{
  TableFree(t);
  for (int i = 0; i < n; i++)
    if (TableAddRange(t, ranges[i][0], ranges[i][1]) != MV_OK) return MV_ERROR;
  for (int i = 0; i < t->nRanges; i++)
    if (t->range[i].start <= 0x4E00 && 0x4E00 <= t->range[i].end) t->hot = i;
  t->array = (u16 *)MirvakAlloc((size_t)t->totalLen * 2);
  return t->array ? MV_OK : MV_ERR_MEM_FULL;
}

static const u16 big5Ranges[][2] = {
  {0x00A2, 0x00F7}, {0x02C7, 0x0451}, {0x2013, 0x22BF}, {0x2400, 0x2642}, {0x273D, 0x273D},
  {0x3000, 0x3129}, {0x32A3, 0x33D5}, {0xFE30, 0xFE6B}, {0xFF01, 0xFFE5}, {0x4E00, 0x9FA5}};
static const u16 gbRanges[][2] = {
  {0x00A2, 0x0451}, {0x2010, 0x2312}, {0x2460, 0x2642}, {0x2E81, 0x4DAE},
  {0xE000, 0xE864}, {0xF92C, 0xFFE5}, {0x4E00, 0x9FA5}};

/* ---- Table file layout ------------------------------------------------------ */

int
FFBig5TableIndex(int lead, int trail)
{
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return -1;
  return (lead - 0x81) * 191 + (trail - 0x40);
}

/* Trail index of the GBK area: 0x40-0xFE without 0x7F. */
static int
GBKTrailIndex(int trail)
{
  return trail - 0x40 - (trail > 0x7F ? 1 : 0);
}

int
FFGBTableIndex(int lead, int trail)
{
  if (lead >= 0xA1 && trail >= 0xA1 && trail <= 0xFE) {
    if (lead <= 0xA9) return (lead - 0xA1) * 94 + (trail - 0xA1);
    if (lead >= 0xB0 && lead <= 0xF7) return (lead - 0xA7) * 94 + (trail - 0xA1);
    return -1;
  }
  if (trail < 0x40 || trail > 0xA0 || trail == 0x7F) return -1;
  if (lead == 0xA8 || lead == 0xA9) return 7614 + (lead - 0xA8) * 96 + GBKTrailIndex(trail);
  if (lead == 0xFE) return 7806 + GBKTrailIndex(trail);
  return -1;
}

/* ---- Loading ------------------------------------------------------------------ */

/* The folder FFInitializeFromFolder reads from; null: the database folder. */
static const char *tableFolder;

static FILE *
OpenTableFile(const char *name)
{
  if (tableFolder == nullptr) return OpenMirvakFile(BINPATH, name, "rb", nullptr, 0);
  char path[MV_PATH_BUF];
  if ((size_t)snprintf(path, sizeof path, "%s/%s", tableFolder, name) >= sizeof path) return nullptr;
  return MVFileOpen(path, "rb");
}

/* Reads exactly nEntries big-endian entries from the first of two names that
** opens; null when neither opens (*missing set) or on a short read or
** allocation failure (reported). */
static u16 *
LoadTable(const char *name, const char *oldName, int nEntries, MVBool *missing)
{
  *missing = 0;
  FILE *f = OpenTableFile(name);
  if (f == nullptr) f = OpenTableFile(oldName);
  if (f == nullptr) {
    *missing = 1;
    return nullptr;
  }
  size_t nBytes = (size_t)nEntries * 2;
  u16 *table = (u16 *)MirvakAlloc(nBytes);
  uc *raw = (uc *)MirvakAlloc(nBytes + 1);
  if (table == nullptr || raw == nullptr) {
    SorryNoMemory(1701);
    MirvakFreeIfNotNull(table);
    table = nullptr;
  } else if (fread(raw, 1, nBytes + 1, f) != nBytes) {
    /* short, or longer than the table it claims to be: not ours */
    SorryDatabaseFileError(name);
    MirvakFree(table);
    table = nullptr;
  } else {
    for (int i = 0; i < nEntries; i++) table[i] = GetU16BE(raw + 2 * i);
  }
  MirvakFreeIfNotNull(raw);
  fclose(f);
  return table;
}

static MVStatus
BuildGBReverse(void)
{
  if (TableStart(&uniGBTable, gbRanges, 7) != MV_OK) return MV_ERROR;
  for (int lead = 0xA1; lead <= 0xF7; lead++) {
    if (lead > 0xA9 && lead < 0xB0) continue;
    for (int trail = 0xA1; trail <= 0xFE; trail++) {
      u16 z = gbUniTable[FFGBTableIndex(lead, trail)];
      if (z) TableAddMapping(&uniGBTable, z, (u16)(lead << 8 | trail));
    }
  }
  static const int symbolLeads[3] = {0xA8, 0xA9, 0xFE};
  for (int lead : symbolLeads)
    for (int trail = 0x40; trail <= 0xA0; trail++) {
      if (trail == 0x7F) continue;
      u16 z = gbUniTable[FFGBTableIndex(lead, trail)];
      if (z) TableAddMapping(&uniGBTable, z, (u16)(lead << 8 | trail));
    }
  return MV_OK;
}

static MVStatus
BuildBig5Reverse(void)
{
  if (TableStart(&uniBig5Table, big5Ranges, 10) != MV_OK) return MV_ERROR;
  for (int lead = 0x81; lead <= 0xFE; lead++)
    for (int trail = 0x40; trail <= 0xFE; trail++) {
      u16 z = big5UniTable[FFBig5TableIndex(lead, trail)];
      if (z) TableAddMapping(&uniBig5Table, z, (u16)(lead << 8 | trail));
    }
  /* the two code points Big5 codes twice keep these codes */
  TableAddMapping(&uniBig5Table, 0x5140, 0xA461);
  TableAddMapping(&uniBig5Table, 0x55C0, 0xDCD1);
  return MV_OK;
}

/* The GBK extension: leads 0x81-0xA0 with trails 0x40-0xFE, then leads
** 0xAA-0xFD with trails 0x40-0xA0 (0x7F never), in that order. */
static MVBool
NextGBKCode(int *lead, int *trail)
{
  int l = *lead, t = *trail + 1;
  if (t == 0x7F) t++;
  int last = l <= 0xA0 ? 0xFE : 0xA0;
  if (t > last) {
    l = l == 0xA0 ? 0xAA : l + 1;
    t = 0x40;
  }
  if (l > 0xFD) return 0;
  *lead = l;
  *trail = t;
  return 1;
}

static MVStatus
BuildGBKExtension(void)
{
  gbKuozhanUniTable = (u16 *)MirvakAlloc(GBK_EXT_ENTRIES * 2);
  if (gbKuozhanUniTable == nullptr) {
    SorryNoMemory(1700);
    return MV_ERR_MEM_FULL;
  }
  int lead = 0x81, trail = 0x3F, n = 0;
  auto take = [&](ZiNum z) {
    if (n >= GBK_EXT_ENTRIES || !NextGBKCode(&lead, &trail)) return;
    gbKuozhanUniTable[n++] = (u16)z;
    TableAddMapping(&uniGBTable, z, (u16)(lead << 8 | trail));
  };
  for (ZiNum z = 0x4E00; z <= 0x9FA5; z++)
    if (TableTranslate(&uniGBTable, z) == 0) take(z);
  static const u16 compatFive[5] = {0xF92C, 0xF979, 0xF995, 0xF9E7, 0xF9F1};
  for (u16 z : compatFive) take(z);
  /* the private-use areas */
  for (ZiNum z = 0xE000; z <= 0xE233; z++) {
    int k = (int)(z - 0xE000);
    TableAddMapping(&uniGBTable, z, (u16)((0xAA + k / 94) << 8 | (0xA1 + k % 94)));
  }
  for (ZiNum z = 0xE234; z <= 0xE4C5; z++) {
    int k = (int)(z - 0xE234);
    TableAddMapping(&uniGBTable, z, (u16)((0xF8 + k / 94) << 8 | (0xA1 + k % 94)));
  }
  for (ZiNum z = 0xE4C6; z <= 0xE765; z++) {
    int k = (int)(z - 0xE4C6), t = 0x40 + k % 96;
    if (t >= 0x7F) t++;
    TableAddMapping(&uniGBTable, z, (u16)((0xA1 + k / 96) << 8 | t));
  }
  return MV_OK;
}

void
FFFinish(void)
{
  MirvakFreeIfNotNull(big5UniTable);
  MirvakFreeIfNotNull(gbUniTable);
  MirvakFreeIfNotNull(gbKuozhanUniTable);
  MirvakFreeIfNotNull(uniGB4Table);
  MirvakFreeIfNotNull(gbPairTable);
  MirvakFreeIfNotNull(big5PairTable);
  big5UniTable = gbUniTable = gbKuozhanUniTable = uniGB4Table = gbPairTable = big5PairTable = nullptr;
  TableFree(&uniBig5Table);
  TableFree(&uniGBTable);
}

/* Every pair's code point (lead 0x80-0xFF, any trail), 0 where the decoder
** gives none; null when there is no memory (the reader then decodes each
** pair by the decoder itself). */
static u16 *
BuildPairTable(int32_t (*decode)(int lead, int trail))
{
  u16 *t = (u16 *)MirvakAlloc(PAIR_ENTRIES * 2);
  for (int lead = 0x80; t && lead <= 0xFF; lead++)
    for (int trail = 0; trail <= 0xFF; trail++) {
      int32_t z = decode(lead, trail);
      t[(lead - 0x80) << 8 | trail] = z > 0 && z <= 0xFFFF ? (u16)z : 0;
    }
  return t;
}

void
FFInitializeFromFolder(const char *folder)
{
  tableFolder = folder;
  FFInitialize();
  tableFolder = nullptr;
}

void
FFInitialize(void)
{
  MVBool missing;
  FFFinish();
  big5UniTable = LoadTable("b5puni.mirvakbin", "b5puni.dat", B5_TABLE_ENTRIES, &missing);
  if (big5UniTable == nullptr) {
    if (missing) RunWithoutDataComplain("b5puni.mirvakbin");
    return;
  }
  gbUniTable = LoadTable("gbkuni.mirvakbin", "gbkuni.dat", GB_TABLE_ENTRIES, &missing);
  if (gbUniTable == nullptr) {
    if (missing) RunWithoutDataComplain("gbkuni.mirvakbin");
    return;
  }
  if (BuildGBReverse() != MV_OK) {
    RunWithoutDataComplain("gbmap");
    TableFree(&uniGBTable);
  }
  if (BuildBig5Reverse() != MV_OK) {
    RunWithoutDataComplain("b5map");
    TableFree(&uniBig5Table);
  }
  if (uniGBTable.array != nullptr && BuildGBKExtension() != MV_OK) TableFree(&uniGBTable);
  /* one array access a pair for the whole-file reader's common case */
  if (FFGBAvailable()) gbPairTable = BuildPairTable(GBToUnicode);
  if (FFBig5Available()) big5PairTable = BuildPairTable(Big5ToUnicode);
}

const u16 *FFPairTable(MirvakFileFormat ff) { return ff == FF_BIG5 ? big5PairTable : ff == FF_GB ? gbPairTable : nullptr; }

MVBool FFBig5Available(void) { return big5UniTable != nullptr && uniBig5Table.array != nullptr; }
MVBool FFGBAvailable(void) { return gbUniTable != nullptr && uniGBTable.array != nullptr && gbKuozhanUniTable != nullptr; }

/* ---- Two-byte codes ------------------------------------------------------------ */

int32_t
Big5ToUnicode(int lead, int trail)
{
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F) return FF_ILLEGAL;
  if (big5UniTable == nullptr) return FF_ILLEGAL;
  u16 z = big5UniTable[FFBig5TableIndex(lead, trail)];
  return z ? z : FF_ILLEGAL;
}

int32_t
GBToUnicode(int lead, int trail)
{
  if (trail == 0x7F || trail >= 0xFF || trail < 0x40 || lead >= 0xFF || lead < 0x81) return FF_ILLEGAL;
  if (gbUniTable == nullptr || gbKuozhanUniTable == nullptr) return FF_ILLEGAL;
  u16 z = 0;
  if (lead >= 0xA1 && trail >= 0xA1) {
    if (lead <= 0xA9 || (lead >= 0xB0 && lead <= 0xF7)) z = gbUniTable[FFGBTableIndex(lead, trail)];
    else if (lead <= 0xAF) return 0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1);
    else return 0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1);
  } else {
    int t = GBKTrailIndex(trail);
    if (lead <= 0xA0) z = gbKuozhanUniTable[(lead - 0x81) * 190 + t];
    else if (lead >= 0xAA && lead <= 0xFD) {
      if (trail > 0xA0) return FF_ILLEGAL; /* with a lead below 0xA1 only */
      z = gbKuozhanUniTable[6080 + (lead - 0xAA) * 96 + t];
    } else if (lead == 0xA8 || lead == 0xA9 || lead == 0xFE) {
      if (trail > 0xA0) return FF_ILLEGAL;
      z = gbUniTable[FFGBTableIndex(lead, trail)];
    } else if (lead <= 0xA7) {
      if (trail > 0xA0) return FF_ILLEGAL;
      return 0xE4C6 + (lead - 0xA1) * 96 + t;
    } else return FF_ILLEGAL;
  }
  return z ? z : FF_ILLEGAL;
}

static MVBool
TwoBytes(const UniXTable *t, ZiNum zin, uc *two)
{
  u16 code = TableTranslate(t, zin);
  if (code == 0) return 0;
  PutU16BE(two, code);
  return 1;
}

MVBool UniToB5TwoBytes(ZiNum zin, uc *two) { return TwoBytes(&uniBig5Table, zin, two); }
MVBool
UniToGBTwoBytes(ZiNum zin, uc *two)
{
  if (zin == 0x1E3F && uniGBTable.array != nullptr) { /* outside the ranges; its code since GB18030-2005 */
    two[0] = 0xA8;
    two[1] = 0xBC;
    return 1;
  }
  return TwoBytes(&uniGBTable, zin, two);
}
MVBool UniToB5TwoBytesNoExtension(ZiNum zin, uc *two) { return UniToB5TwoBytes(zin, two) && IsOriginalBig5(two); }
MVBool UniToGBTwoBytesNoExtension(ZiNum zin, uc *two) { return UniToGBTwoBytes(zin, two) && IsOriginalGB(two); }

MVBool
IsOriginalBig5(const uc *two)
{
  int lead = two[0], trail = two[1];
  if (!((lead >= 0xA1 && lead <= 0xC6) || (lead >= 0xC9 && lead <= 0xFE))) return 0;
  if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) return 0;
  if (lead == 0xA3 && trail >= 0xE1) return 0;
  if (lead == 0xC6 && trail >= 0x7F) return 0;
  if (lead == 0xF9 && trail >= 0xD6) return 0;
  return 1;
}

MVBool
IsOriginalGB(const uc *two)
{
  int lead = two[0], trail = two[1];
  if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return 0;
  return !(lead == 0xD7 && trail >= 0xFA);
}

/* ---- Four-byte GB18030 ------------------------------------------------------------ */

typedef struct GB4Range {
  ZiNum firstUni, lastUni;
  u32 firstGB, lastGB; /* linear values */
} GB4Range;

#define GB4LIN(a, b, c, d) ((u32)(a) * 12600u + (u32)(b) * 1260u + (u32)(c) * 10u + (u32)(d))
#define GB4_BASE GB4LIN(0x81, 0x30, 0x81, 0x30) /* 1,687,218 */
#define GB4_LAST GB4LIN(0xE3, 0x32, 0x9A, 0x35)

static const GB4Range gb4Ranges[13] = {
  {0x10000, 0x10FFFF, GB4LIN(0x90, 0x30, 0x81, 0x30), GB4LIN(0xE3, 0x32, 0x9A, 0x35)},
  {0x9FA6, 0xD7FF, GB4LIN(0x82, 0x35, 0x8F, 0x33), GB4LIN(0x83, 0x36, 0xC7, 0x38)},
  {0x0452, 0x200F, GB4LIN(0x81, 0x30, 0xD3, 0x30), GB4LIN(0x81, 0x36, 0xA5, 0x31)},
  {0xE865, 0xF92B, GB4LIN(0x83, 0x36, 0xD0, 0x30), GB4LIN(0x84, 0x30, 0x85, 0x34)},
  {0x2643, 0x2E80, GB4LIN(0x81, 0x37, 0xA8, 0x39), GB4LIN(0x81, 0x38, 0xFD, 0x38)},
  {0xFA2A, 0xFE2F, GB4LIN(0x84, 0x30, 0x9C, 0x38), GB4LIN(0x84, 0x31, 0x85, 0x37)},
  {0x3CE1, 0x4055, GB4LIN(0x82, 0x31, 0xD4, 0x38), GB4LIN(0x82, 0x32, 0xAF, 0x32)},
  {0x361B, 0x3917, GB4LIN(0x82, 0x30, 0xA6, 0x33), GB4LIN(0x82, 0x30, 0xF2, 0x37)},
  {0x49B8, 0x4C76, GB4LIN(0x82, 0x34, 0xA1, 0x31), GB4LIN(0x82, 0x34, 0xE7, 0x33)},
  {0x4160, 0x4336, GB4LIN(0x82, 0x32, 0xC9, 0x37), GB4LIN(0x82, 0x32, 0xF8, 0x37)},
  {0x478E, 0x4946, GB4LIN(0x82, 0x33, 0xE8, 0x38), GB4LIN(0x82, 0x34, 0x96, 0x38)},
  {0x44D7, 0x464B, GB4LIN(0x82, 0x33, 0xA3, 0x39), GB4LIN(0x82, 0x33, 0xC9, 0x31)},
  {0xFFE6, 0xFFFF, GB4LIN(0x84, 0x31, 0xA2, 0x34), GB4LIN(0x84, 0x31, 0xA4, 0x39)},
};

/* GB18030-2005 moved U+1E3F to the two-byte code A8 BC and gave its old
** four-byte code, in the middle of a step range, to U+E7C7; ICU and the
** standard tables follow 2005, and so do we. */
#define GB4_SWAP_ZIN 0xE7C7
static const uc gb4SwapCode[4] = {0x81, 0x35, 0xF4, 0x37};

/* Where each lead byte's entries begin in uniGB4Table (0x81 .. 0x84, end). */
static const int gb4Slice[5] = {0, 3388, 6193, 6274, GB4_ENTRIES};

static u16
GB4Key(u32 n) /* n: linear value less GB4_BASE */
{
  u32 b1 = (n / 1260) % 10, b2 = 0x81 + (n / 10) % 126, b3 = n % 10;
  return (u16)(b1 * 4096 + b2 * 16 + b3);
}

static void
GB4Bytes(u32 n, uc *four)
{
  four[0] = (uc)(0x81 + n / 12600);
  four[1] = (uc)(0x30 + (n / 1260) % 10);
  four[2] = (uc)(0x81 + (n / 10) % 126);
  four[3] = (uc)(0x30 + n % 10);
}

/* Builds the four-byte table by walking the BMP in step with the running
** code; MV_ERR_MEM_FULL leaves it absent, so the next call tries again. */
static MVStatus
BuildGB4Table(void)
{
  if (uniGB4Table != nullptr) return MV_OK;
  u16 *t = (u16 *)MirvakAlloc(GB4_ENTRIES * 2 * 2);
  if (t == nullptr) {
    SorryNoMemory(1710);
    return MV_ERR_MEM_FULL;
  }
  u32 n = 0; /* the running code, less GB4_BASE */
  int count = 0;
  uc two[2];
  for (ZiNum z = 0x80; z <= 0xFFDF && count < GB4_ENTRIES; z++) {
    if (z == 0xD800) z = 0xE76C;
    MVBool jumped = 0;
    for (const GB4Range &r : gb4Ranges)
      if (z == r.firstUni) {
        z = r.lastUni; /* the loop's step moves past it */
        n = r.lastGB + 1 - GB4_BASE;
        jumped = 1;
        break;
      }
    if (jumped || z == GB4_SWAP_ZIN || UniToGBTwoBytes(z, two)) continue;
    t[count] = (u16)z;
    t[GB4_ENTRIES + count] = GB4Key(n);
    count++;
    n++;
  }
  uniGB4Table = t;
  return MV_OK;
}

int32_t
GB4ToUni(const uc *b)
{
  if (b[0] < 0x81 || b[1] < 0x30 || b[2] < 0x81 || b[3] < 0x30 || b[3] > 0x39) return FF_ILLEGAL;
  if (b[1] > 0x39 || b[2] > 0xFE) return FF_ILLEGAL;
  u32 v = GB4LIN(b[0], b[1], b[2], b[3]);
  if (v > GB4_LAST) return FF_ILLEGAL;
  if (memcmp(b, gb4SwapCode, 4) == 0) return GB4_SWAP_ZIN;
  for (const GB4Range &r : gb4Ranges)
    if (v >= r.firstGB && v <= r.lastGB) return (int32_t)(r.firstUni + (v - r.firstGB));
  if (b[0] > 0x84 || BuildGB4Table() != MV_OK) return FF_ILLEGAL;
  int lo = gb4Slice[b[0] - 0x81], hi = gb4Slice[b[0] - 0x80];
  u16 key = (u16)((b[1] - 0x30) * 4096 + b[2] * 16 + (b[3] - 0x30));
  size_t i = Bsearch16(key, uniGB4Table + GB4_ENTRIES + lo, (size_t)(hi - lo));
  return i < (size_t)(hi - lo) ? uniGB4Table[lo + i] : FF_ILLEGAL;
}

MVStatus
UniToGB4(ZiNum zin, uc *four)
{
  if (zin > 0x10FFFF || zin == 0x1E3F) return MV_ERR_PARAM; /* U+1E3F has A8 BC */
  if (zin == GB4_SWAP_ZIN) {
    memcpy(four, gb4SwapCode, 4);
    return MV_OK;
  }
  for (const GB4Range &r : gb4Ranges)
    if (zin >= r.firstUni && zin <= r.lastUni) {
      GB4Bytes(r.firstGB + (zin - r.firstUni) - GB4_BASE, four);
      return MV_OK;
    }
  if (zin > 0xFFFF) return MV_ERR_PARAM;
  if (BuildGB4Table() != MV_OK) return MV_ERR_MEM_FULL;
  size_t i = Bsearch16((u16)zin, uniGB4Table, GB4_ENTRIES);
  if (i >= GB4_ENTRIES) return MV_ERR_PARAM;
  u16 key = uniGB4Table[GB4_ENTRIES + i];
  four[0] = (uc)(zin < 0x34A3 ? 0x81 : zin <= 0xE76B ? 0x82 : zin <= 0xF92C ? 0x83 : 0x84);
  four[1] = (uc)(0x30 + (key >> 12));
  four[2] = (uc)((key >> 4) & 0xFF);
  four[3] = (uc)(0x30 + (key & 0xF));
  return MV_OK;
}

size_t
Bsearch16(u16 value, const u16 *array, size_t count)
{
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (array[mid] < value) lo = mid + 1;
    else if (array[mid] > value) hi = mid;
    else return mid;
  }
  return count;
}

/* ---- Compatibility characters ------------------------------------------------------ */

ZiNum
FFXlatCompatibleKangxiRadical(ZiNum zin)
{
  if (zin < 0x2F00 || zin > 0x2FD5) return zin;
  ZiNum z = NthKXRadical((int)(zin - 0x2EFF));
  return z == ZI_NONE || z == 0 ? zin : z;
}
