/*
** mvcodetab: the Big5 and GB code tables of the data folder.
**
**   mvcodetab write FOLDER   writes b5puni.mirvakbin and gbkuni.mirvakbin
**                            into FOLDER from ICU's Big5 and GB18030
**                            converters
**   mvcodetab check FOLDER [-v]
**                            loads the tables from FOLDER and runs every
**                            code both ways through our codecs and ICU's;
**                            prints each difference and exits 0 only when
**                            every difference is one the tables are meant
**                            to have (counted by kind; -v lists them too)
**
** Big5 takes ICU's mappings outside the private-use area (no open source
** gives the "Big5+" extension rows, so they stay empty); GB keeps ICU's
** GB18030 two-byte mappings whole. The tables are built on each machine and
** never committed.
*/
#include "mirvak_bytes.h"
#include "base/ch_zinum.h"
#include "text/ch_filfo.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "mvtool_out.h"

/* One converter of ICU's that stops at the first unmappable input. */
static UConverter *
OpenConverter(const char *name)
{
  UErrorCode err = U_ZERO_ERROR;
  UConverter *c = ucnv_open(name, &err);
  if (U_FAILURE(err)) {
    fprintf(stderr, "mvcodetab: ICU has no converter %s: %s\n", name, u_errorName(err));
    return nullptr;
  }
  ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  return c;
}

/* The one code point ICU decodes the bytes to, or -1. */
static long
IcuDecode(UConverter *c, const uc *bytes, int n)
{
  UChar out[8];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_reset(c);
  int32_t len = ucnv_toUChars(c, out, 8, (const char *)bytes, n, &err);
  if (U_FAILURE(err) || len < 1 || len > 2) return -1;
  if (len == 1) return out[0] >= 0xD800 && out[0] <= 0xDFFF ? -1 : out[0];
  if (out[0] < 0xD800 || out[0] > 0xDBFF || out[1] < 0xDC00 || out[1] > 0xDFFF) return -1;
  return (long)CombineSurrogates(out[0], out[1]);
}

/* ICU's bytes for a code point ("" when it has none). */
static std::string
IcuEncode(UConverter *c, ZiNum z)
{
  UChar in[2];
  int n = 1;
  if (z > 0xFFFF) {
    in[0] = HighSurrogate(z);
    in[1] = LowSurrogate(z);
    n = 2;
  } else in[0] = (UChar)z;
  char out[16];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_reset(c);
  int32_t len = ucnv_fromUChars(c, out, sizeof out, in, n, &err);
  if (U_FAILURE(err) || len <= 0) return "";
  return std::string(out, (size_t)len);
}

static MVBool IsPUA(long z) { return (z >= 0xE000 && z <= 0xF8FF) || z >= 0xF0000; }

static int
WriteTable(const char *folder, const char *name, const u16 *entries, int n)
{
  std::string path = std::string(folder) + "/" + name, bytes(2 * (size_t)n, '\0');
  for (int i = 0; i < n; i++) PutU16BE((uc *)bytes.data() + 2 * i, entries[i]);
  std::string why = ToolWriteFile(path, bytes.data(), bytes.size());
  if (!why.empty()) {
    fprintf(stderr, "mvcodetab: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  return 0;
}

static int
Write(const char *folder)
{
  UConverter *b5 = OpenConverter("Big5"), *gb = OpenConverter("GB18030");
  if (b5 == nullptr || gb == nullptr) return 1;
  static u16 big5[B5_TABLE_ENTRIES], gbk[GB_TABLE_ENTRIES];
  for (int lead = 0x81; lead <= 0xFE; lead++)
    for (int trail = 0x40; trail <= 0xFE; trail++) {
      uc two[2] = {(uc)lead, (uc)trail};
      long z = trail == 0x7F ? -1 : IcuDecode(b5, two, 2);
      if (z > 0 && z <= 0xFFFF && !IsPUA(z) && z != 0xFFFD) big5[FFBig5TableIndex(lead, trail)] = (u16)z;
      int gi = FFGBTableIndex(lead, trail);
      long g = gi < 0 ? -1 : IcuDecode(gb, two, 2);
      if (g > 0 && g <= 0xFFFF) gbk[gi] = (u16)g;
    }
  ucnv_close(b5);
  ucnv_close(gb);
  return WriteTable(folder, "b5puni.mirvakbin", big5, B5_TABLE_ENTRIES) |
         WriteTable(folder, "gbkuni.mirvakbin", gbk, GB_TABLE_ENTRIES);
}

/* ---- Checking -------------------------------------------------------------------- */

static std::map<std::string, long> excused; /* kind -> count */
static long failures;
static MVBool verbose;

static std::string
Hex(const std::string &b)
{
  if (b.empty()) return "none";
  std::string s;
  char t[4];
  for (uc c : b) {
    snprintf(t, sizeof t, "%s%02X", s.empty() ? "" : " ", c);
    s += t;
  }
  return s;
}

static std::string
Cp(long z)
{
  char t[24];
  if (z < 0) return "none";
  snprintf(t, sizeof t, "U+%04lX", z);
  return t;
}

/* Reports a difference; kind null means it is not excused. */
static void
Difference(const char *what, const std::string &input, const std::string &ours, const std::string &icu, const char *kind)
{
  if (kind) excused[kind]++;
  else failures++;
  if (kind == nullptr || verbose)
    printf("%s %s: ours %s, ICU %s%s%s\n", what, input.c_str(), ours.c_str(), icu.c_str(), kind ? " -- " : "",
           kind ? kind : "");
}

/* Our bytes for a code point in a two-byte format ("" when it goes out as
** its "[U+XXXX]" text). */
static std::string
OurBytes(ZiNum z, MirvakFileFormat ff)
{
  char buf[16];
  int n = FFZinToMBC(z, buf, ff);
  if (buf[0] == '[' && z != '[') return "";
  return std::string(buf, (size_t)n);
}

static MVBool
InBig5Ranges(ZiNum z)
{
  static const ZiNum r[10][2] = {{0x00A2, 0x00F7}, {0x02C7, 0x0451}, {0x2013, 0x22BF}, {0x2400, 0x2642},
                                 {0x273D, 0x273D}, {0x3000, 0x3129}, {0x32A3, 0x33D5}, {0xFE30, 0xFE6B},
                                 {0xFF01, 0xFFE5}, {0x4E00, 0x9FA5}};
  for (const auto &x : r)
    if (z >= x[0] && z <= x[1]) return 1;
  return 0;
}

static void
CheckBig5(UConverter *c)
{
  for (int lead = 0x81; lead <= 0xFE; lead++)
    for (int trail = 0x40; trail <= 0xFE; trail++) {
      uc two[2] = {(uc)lead, (uc)trail};
      long icu = IcuDecode(c, two, 2), ours = Big5ToUnicode(lead, trail);
      if (ours < 0) ours = -1;
      if (icu == 0xFFFD) icu = -1;
      if (icu == ours) continue;
      const char *kind = ours < 0 && IsPUA(icu) ? "Big5 private-use codes left out" : nullptr;
      Difference("Big5 decode", Hex(std::string((char *)two, 2)), Cp(ours), Cp(icu), kind);
    }
  for (ZiNum z = 0x80; z <= 0x10FFFF; z++) {
    if (z >= 0xD800 && z <= 0xDFFF) continue;
    std::string icu = IcuEncode(c, z), ours = OurBytes(z, FF_BIG5);
    if (icu == ours) continue;
    const char *kind = nullptr;
    if (ours.empty() && IsPUA(z)) kind = "Big5 private-use characters left out";
    else if (ours.empty() && !InBig5Ranges(z)) kind = "Big5 character outside the ten ranges, written as [U+]";
    else if (!ours.empty() && !icu.empty() && Big5ToUnicode((uc)ours[0], (uc)ours[1]) == (int32_t)z &&
             IcuDecode(c, (const uc *)icu.data(), 2) == (long)z)
      kind = "Big5 character coded twice, written with the code the table rule keeps";
    else if (icu.empty() && Big5ToUnicode((uc)ours[0], (uc)ours[1]) == (int32_t)z)
      kind = "Big5 code ICU decodes one way only, written by its decoding";
    Difference("Big5 encode", Cp((long)z), Hex(ours), Hex(icu), kind);
  }
}

static void
CheckGB(UConverter *c)
{
  for (int lead = 0x81; lead <= 0xFE; lead++)
    for (int trail = 0x40; trail <= 0xFE; trail++) {
      if (trail == 0x7F) continue;
      uc two[2] = {(uc)lead, (uc)trail};
      long icu = IcuDecode(c, two, 2), ours = GBToUnicode(lead, trail);
      if (ours < 0) ours = -1;
      if (icu != ours) Difference("GB decode", Hex(std::string((char *)two, 2)), Cp(ours), Cp(icu), nullptr);
    }
  uc four[4];
  for (int a = 0x81; a <= 0xFE; a++) {
    if (a > 0x84 && a < 0x90) continue; /* unassigned in both, checked by the tests */
    for (int b = 0x30; b <= 0x39; b++)
      for (int d = 0x81; d <= 0xFE; d++)
        for (int e = 0x30; e <= 0x39; e++) {
          four[0] = (uc)a, four[1] = (uc)b, four[2] = (uc)d, four[3] = (uc)e;
          long icu = IcuDecode(c, four, 4), ours = GB4ToUni(four);
          if (ours < 0) ours = -1;
          if (icu != ours) Difference("GB decode", Hex(std::string((char *)four, 4)), Cp(ours), Cp(icu), nullptr);
        }
  }
  for (ZiNum z = 0x80; z <= 0x10FFFF; z++) {
    if (z >= 0xD800 && z <= 0xDFFF) continue;
    std::string icu = IcuEncode(c, z), ours = OurBytes(z, FF_GB);
    if (icu != ours) Difference("GB encode", Cp((long)z), Hex(ours), Hex(icu), nullptr);
  }
}

static int
Check(const char *folder)
{
  FFInitializeFromFolder(folder);
  if (!FFBig5Available() || !FFGBAvailable()) {
    fprintf(stderr, "mvcodetab: no usable tables in %s\n", folder);
    return 1;
  }
  UConverter *b5 = OpenConverter("Big5"), *gb = OpenConverter("GB18030");
  if (b5 == nullptr || gb == nullptr) return 1;
  CheckBig5(b5);
  CheckGB(gb);
  ucnv_close(b5);
  ucnv_close(gb);
  for (const auto &k : excused) printf("%ld: %s\n", k.second, k.first.c_str());
  printf("%ld difference%s outside those\n", failures, failures == 1 ? "" : "s");
  FFFinish();
  return failures == 0 ? 0 : 1;
}

int
main(int argc, char **argv)
{
  if (argc >= 3 && strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "check") == 0) {
    verbose = argc >= 4 && strcmp(argv[3], "-v") == 0;
    return Check(argv[2]);
  }
  fprintf(stderr, "usage: mvcodetab write FOLDER | mvcodetab check FOLDER [-v]\n");
  return 2;
}
