/* Characters and UTF-8: the strict decoder, the encoder, UTF-16, classes. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ch_zinum.h"

TEST(Utf8Decode, TableOfSequences)
{
  struct Case {
    const char *bytes;
    ZiNum z;
    int len;
  } cases[] = {
      {"A", 'A', 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE4\xB8\xAD", 0x4E2D, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      /* malformed: the whole run of continuation bytes goes with the lead */
      {"\xE0\x80\x80", ZI_BAD, 3},          /* overlong */
      {"\xED\xA0\x80", ZI_BAD, 3},          /* surrogate */
      {"\xF4\x90\x80\x80", ZI_BAD, 4},      /* above U+10FFFF */
      {"\xC0\x41", ZI_BAD, 1},              /* overlong lead, then 'A' */
      {"\xC1\xBF", ZI_BAD, 2},
      {"\x80", ZI_BAD, 1},                  /* lone continuation */
      {"\x80\x80\x80\x80\x80\x80", ZI_BAD, 4}, /* at most 4 bytes */
      {"\xE4\xB8", ZI_BAD, 2},              /* cut by the terminator */
      {"\xE4\xB8" "A", ZI_BAD, 2},
      {"\xF5\x80\x80\x80", ZI_BAD, 4},
      {"\xFF", ZI_BAD, 1},
      {"\xF0\x9F\x98", ZI_BAD, 3},
  };
  for (auto &c : cases) {
    int len = -1;
    EXPECT_EQ(ZiNumberLen(c.bytes, &len), c.z) << c.bytes;
    EXPECT_EQ(len, c.len) << c.bytes;
    EXPECT_EQ(ZiNumber(c.bytes), c.z);
    const char *p = c.bytes;
    EXPECT_EQ(ZiNumberAdvance(&p), c.z);
    EXPECT_EQ(p - c.bytes, c.len);
  }
}

TEST(Utf8Decode, NeverPassesTheTerminator)
{
  /* every prefix of every lead byte followed by a zero byte */
  for (int lead = 0x80; lead <= 0xFF; lead++) {
    char buf[5] = {(char)lead, (char)0x80, (char)0x80, 0, 0};
    for (int cut = 1; cut <= 3; cut++) {
      buf[cut] = 0;
      int len;
      ZiNumberLen(buf, &len);
      EXPECT_LE(len, cut) << lead << " " << cut;
      buf[cut] = (char)0x80;
    }
  }
}

TEST(Utf8Encode, LengthsAndReplacement)
{
  struct Case {
    ZiNum z;
    const char *bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7FF, "\xDF\xBF"},
      {0x4E2D, "\xE4\xB8\xAD"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, "\xEF\xBF\xBD"}, /* no UTF-8 holds a surrogate value */
      {0xDBFF, "\xEF\xBF\xBD"},
      {0xDC00, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0xE000, "\xEE\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
      {ZI_BAD, "\xEF\xBF\xBD"},
  };
  for (auto &c : cases) {
    char buf[8];
    memset(buf, 'x', sizeof buf);
    int n = ZinToMBCZero(c.z, buf);
    EXPECT_EQ(n, (int)strlen(c.bytes));
    EXPECT_STREQ(buf, c.bytes);
    EXPECT_EQ(MBCLenWouldBe(c.z), n);
  }
  /* whatever the value, the strict decoder reads back what was written:
  ** the value itself, or U+FFFD for a surrogate */
  for (ZiNum z = 1; z <= 0x10FFFF; z++) {
    char buf[5];
    int n = ZinToMBCZero(z, buf), len;
    ASSERT_EQ(ZiNumberLen(buf, &len), z >= 0xD800 && z <= 0xDFFF ? 0xFFFDu : z) << std::hex << z;
    ASSERT_EQ(len, n);
  }
}

TEST(Utf8Encode, LeadByteLengths)
{
  struct Case {
    int lo, hi, len;
  } cases[] = {{0x00, 0x7F, 1}, {0x80, 0xC1, 1}, {0xC2, 0xDF, 2},
               {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4}, {0xF8, 0xFF, 1}};
  for (auto &c : cases)
    for (int b = c.lo; b <= c.hi; b++) EXPECT_EQ(MBCLenFromFirstByte((uc)b), c.len) << b;
}

TEST(Utf8Position, PreviousZin)
{
  const char *s = "a\xE4\xB8\xAD" "b";
  int len = -1;
  EXPECT_EQ(PreviousZin(s, 0, &len), ZI_NONE);
  EXPECT_EQ(PreviousZin(s, 4, &len), 0x4E2Du);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(PreviousZin(s, 1, &len), (ZiNum)'a');
  EXPECT_EQ(len, 1);
  EXPECT_EQ(PreviousZin(s, 5, nullptr), (ZiNum)'b');
  /* inside a character: the bytes up to the offset are a bad run */
  EXPECT_EQ(PreviousZin(s, 3, &len), ZI_BAD);
  EXPECT_EQ(len, 2);
  /* stray continuation bytes after 'A': only they are the previous run */
  const char *t = "A\x80\x80";
  EXPECT_EQ(PreviousZin(t, 3, &len), ZI_BAD);
  EXPECT_EQ(len, 2);
  /* five continuation bytes: no start within reach */
  const char *u = "\x80\x80\x80\x80\x80";
  EXPECT_EQ(PreviousZin(u, 5, &len), ZI_NONE);
}

TEST(Utf8Position, WalkingBackwardsMatchesWalkingForwards)
{
  const char *s = "x\xE4\xB8\xAD\xF0\x9F\x98\x80\xC0\x41\xE4\xB8" "B\x80\x80z";
  std::vector<size_t> starts;
  for (const char *p = s; *p;) {
    starts.push_back((size_t)(p - s));
    ZiNumberAdvance(&p);
  }
  size_t pos = strlen(s);
  for (size_t k = starts.size(); k-- > 0;) {
    int len;
    ZiNum z = PreviousZin(s, pos, &len);
    ASSERT_NE(z, ZI_NONE);
    pos -= (size_t)len;
    EXPECT_EQ(pos, starts[k]);
  }
  EXPECT_EQ(pos, 0u);
}

TEST(Utf8Position, LegalizePositionAndTermination)
{
  const char *s = "a\xE4\xB8\xAD" "b";
  EXPECT_EQ(LegalizeUTF8Position(s, 2, 1), 4u);
  EXPECT_EQ(LegalizeUTF8Position(s, 3, -1), 1u);
  EXPECT_EQ(LegalizeUTF8Position(s, 4, -1), 4u);

  char t[8] = "a\xE4\xB8\xAD\xE4";
  EXPECT_EQ(LegalizeUTF8Termination(t, 5), 4u);
  EXPECT_EQ(t[4], 0);
  char u[8] = "a\xE4\xB8\xAD";
  EXPECT_EQ(LegalizeUTF8Termination(u, 4), 4u);
  EXPECT_STREQ(u, "a\xE4\xB8\xAD");
  char v[8] = "a\xE4\xB8\xAD";
  EXPECT_EQ(LegalizeUTF8Termination(v, 3), 1u);
  EXPECT_STREQ(v, "a");
  EXPECT_EQ(LegalizeUTF8Termination(v, 0), 0u);
}

TEST(Utf16, FromUtf8)
{
  u16 out[8];
  EXPECT_EQ(StringCopyUTF16FromUTF8(out, "\xF0\x9F\x98\x80", 8), 2);
  EXPECT_EQ(out[0], 0xD83D);
  EXPECT_EQ(out[1], 0xDE00);
  EXPECT_EQ(out[2], 0);
  /* a supplementary character is never split */
  EXPECT_EQ(StringCopyUTF16FromUTF8(out, "ab\xF0\x9F\x98\x80", 3), -1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(out[2], 0);
  /* malformed sequences produce nothing */
  EXPECT_EQ(StringCopyUTF16FromUTF8(out, "a\xC0\x80" "b", 8), 2);
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(StringLengthWouldBeUTF16FromUTF8("a\xC0\x80\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(StringCopyUTF16FromUTF8(out, "a", 0), -1);
  EXPECT_EQ(StringCopyUTF16FromUTF8(nullptr, "a", 3), -1);
  EXPECT_EQ(CombineSurrogates(0xD83D, 0xDE00), 0x1F600u);
}

TEST(Utf16, ToUtf8)
{
  char out[16];
  const u16 bad[] = {0xD800, 0x0041, 0};
  EXPECT_EQ(StringCopyUTF8FromUTF16(out, bad, sizeof out), -1);
  EXPECT_STREQ(out, "");
  /* a lone low surrogate fails as a lone high one does */
  const u16 lone[] = {'a', 0xDC00, 'b', 0};
  EXPECT_EQ(StringCopyUTF8FromUTF16(out, lone, sizeof out), -1);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(StringLengthWouldBeUTF8FromUTF16(lone), 1u);
  const u16 pair[] = {'a', 0xD83D, 0xDE00, 0};
  EXPECT_EQ(StringCopyUTF8FromUTF16(out, pair, sizeof out), 5);
  EXPECT_STREQ(out, "a\xF0\x9F\x98\x80");
  EXPECT_EQ(StringCopyUTF8FromUTF16(out, pair, 5), -1); /* 4 bytes won't fit with 'a' */
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(StringLengthWouldBeUTF8FromUTF16(pair), 5u);
  /* the array form: a high surrogate in the last unit is unpaired */
  EXPECT_EQ(CopyUTF8StringFromUTF16Array(out, sizeof out, pair, 2), -1);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(StringLengthWouldBeUTF8FromUTF16Array(pair, 2), 1u);
  EXPECT_EQ(CopyUTF8StringFromUTF16Array(out, sizeof out, pair, 3), 5);
}

/* Text file bytes: the byte-order mark decides, every ill-formed UTF-16
** sequence becomes one U+FFFD and is counted, and the unit after a lone high
** surrogate is kept. */
TEST(Utf16, TextBytesToUtf8)
{
  struct Case {
    const char *name;
    std::string in;
    std::string out;
    size_t bad;
  } cases[] = {
      {"empty", "", "", 0},
      {"little-endian", std::string("\xFF\xFE" "a\0\x2D\x4E\x3D\xD8\x00\xDE", 10), "a\xE4\xB8\xAD\xF0\x9F\x98\x80", 0},
      {"big-endian", std::string("\xFE\xFF\0a\x4E\x2D\xD8\x3D\xDE\x00", 10), "a\xE4\xB8\xAD\xF0\x9F\x98\x80", 0},
      {"mark only", "\xFE\xFF", "", 0},
      {"a later mark is text", std::string("\xFE\xFF\xFE\xFF\0a", 6), "\xEF\xBB\xBF" "a", 0},
      {"no mark: as it stands", "a\xE4\xB8\xAD\xFF", "a\xE4\xB8\xAD\xFF", 0},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF\xE4\xB8\xAD", "\xE4\xB8\xAD", 0},
      {"lone high, then a character", std::string("\xFE\xFF\xD8\x3D\0A", 6), "\xEF\xBF\xBD" "A", 1},
      {"lone high at the end", std::string("\xFE\xFF\0A\xD8\x3D", 6), "A\xEF\xBF\xBD", 1},
      {"lone low", std::string("\xFF\xFE\x00\xDE" "A\0", 6), "\xEF\xBF\xBD" "A", 1},
      {"two highs then a low", std::string("\xFE\xFF\xD8\x3D\xD8\x3D\xDE\x00", 8), "\xEF\xBF\xBD\xF0\x9F\x98\x80", 1},
      {"odd byte count", std::string("\xFF\xFE" "A\0B", 5), "A\xEF\xBF\xBD", 1},
      {"a pair cut by the end", std::string("\xFE\xFF\xD8\x3D\xDE", 5), "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
  };
  for (const Case &c : cases) {
    std::vector<char> buf(UTF8_FROM_TEXT_BYTES_ROOM(c.in.size()), 'x');
    size_t bad = 99;
    size_t n = UTF8FromTextBytes(buf.data(), (const uc *)c.in.data(), c.in.size(), &bad);
    EXPECT_EQ(std::string(buf.data(), n), c.out) << c.name;
    EXPECT_EQ(buf[n], 0) << c.name;
    EXPECT_EQ(bad, c.bad) << c.name;
  }
  /* the room asked for is enough for the worst case: every unit 3 bytes,
  ** the odd byte as U+FFFD */
  std::string worst("\xFE\xFF");
  for (int i = 0; i < 50; i++) worst += std::string("\xD8\x00", 2);
  worst += '\x01';
  std::vector<char> buf(UTF8_FROM_TEXT_BYTES_ROOM(worst.size()));
  size_t bad, n = UTF8FromTextBytes(buf.data(), (const uc *)worst.data(), worst.size(), &bad);
  EXPECT_EQ(n, 51u * 3);
  EXPECT_LT(n, buf.size());
  EXPECT_EQ(bad, 51u);
}

TEST(ZinStrings, CopyCompareAndCount)
{
  ZiNum z[8];
  EXPECT_EQ(StringCopyZinFromMBC(z, "a\xE4\xB8\xAD\xC0" "b", 8), 4);
  EXPECT_EQ(z[0], (ZiNum)'a');
  EXPECT_EQ(z[1], 0x4E2Du);
  EXPECT_EQ(z[2], ZI_BAD);
  EXPECT_EQ(z[3], (ZiNum)'b');
  EXPECT_EQ(ZinStringLength(z), 4u);
  EXPECT_EQ(StringCopyZinFromMBC(z, "abcd", 3), -1);
  EXPECT_EQ(z[2], 0u);
  /* the count agrees with the copy even for a cut sequence before ASCII */
  EXPECT_EQ(ZinStringLengthIfCopiedFromMBC("\xE4\xB8" "AB"), 3u);
  EXPECT_EQ(StringCopyZinFromMBC(z, "\xE4\xB8" "AB", 4), 3);

  const ZiNum a[] = {'a', 0x4E2D, 0}, ab[] = {'a', 0x4E2D, 'b', 0}, big[] = {0x1F600, 0};
  EXPECT_EQ(ZinStringCompare(a, a), 0);
  EXPECT_EQ(ZinStringCompare(a, ab), -1);
  EXPECT_EQ(ZinStringCompare(ab, a), 1);
  EXPECT_EQ(ZinStringCompare(a, big), -1);
  EXPECT_EQ(StringZin(ab, 'b'), ab + 2);
  EXPECT_EQ(StringZin(ab, 'c'), nullptr);
  ZiNum c[4];
  ZinStringCopy(c, ab);
  EXPECT_EQ(ZinStringCompare(c, ab), 0);

  char m[8];
  EXPECT_EQ(MBCStringLengthIfCopiedFromZin(ab), 5u);
  EXPECT_EQ(StringCopyMBCFromZin(m, ab, 8), 5);
  EXPECT_STREQ(m, "a\xE4\xB8\xAD" "b");
  EXPECT_EQ(StringCopyMBCFromZin(m, ab, 4), -1);
  EXPECT_STREQ(m, "a");
}

TEST(ZinStrings, AppendUnique)
{
  ZiNum arr[3] = {0, 0, 0};
  EXPECT_EQ(AppendUniqueZin(arr, 3, 0, 'a'), 1);
  EXPECT_EQ(AppendUniqueZin(arr, 3, 1, 'a'), 0);
  EXPECT_EQ(AppendUniqueZin(arr, 3, 1, 'b'), 1);
  EXPECT_EQ(AppendUniqueZin(arr, 3, 2, 'c'), 1);
  ZiNum full[2] = {'a', 'b'};
  EXPECT_EQ(AppendUniqueZin(full, 2, 2, 'z'), 0);
  EXPECT_EQ(full[0], (ZiNum)'a');
  EXPECT_EQ(full[1], (ZiNum)'b');
}

TEST(ZinClasses, Table)
{
  struct Case {
    MVBool (*fn)(ZiNum);
    const char *name;
    ZiNum z;
    MVBool want;
  } cases[] = {
      {ZinIsLegal, "legal", 0, 0},          {ZinIsLegal, "legal", 0xD800, 0},
      {ZinIsLegal, "legal", 0x10FFFF, 1},   {ZinIsLegal, "legal", 0x110000, 0},
      {ZinIsNoncharacter, "nonch", 0x1FFFE, 1}, {ZinIsNoncharacter, "nonch", 0xFDD0, 1},
      {ZinIsNoncharacter, "nonch", 0xFFFF, 1}, {ZinIsNoncharacter, "nonch", 0xFFFD, 0},
      {ZinIsNoncharacter, "nonch", 0xFFFE - 0x10000 + 0x10000, 1},
      {ZinIsPUA, "pua", 0xE000, 1},         {ZinIsPUA, "pua", 0x10FFFE, 0},
      {ZinIsPUACJK, "puacjk", 0xEFFF, 0},   {ZinIsPUACJK, "puacjk", 0xE091, 0},
      {ZinIsPUACJK, "puacjk", 0xF0001, 0},  {ZinIsPUACJK, "puacjk", 0x100000, 1},
      {ZinIsPUABMPCJK, "puabmp", 0x100000, 0}, {ZinIsPUABMPCJK, "puabmp", 0xE000, 1},
      {ZinIsCJK, "cjk", 0x3007, 1},         {ZinIsCJK, "cjk", 0x3006, 0},
      {ZinIsCJK, "cjk", 0x4E2D, 1},         {ZinIsCJK, "cjk", 0x4DB6, 0},
      {ZinIsCJK, "cjk", 0xFA0E, 1},         {ZinIsCJK, "cjk", 0xFA10, 0},
      {ZinIsCJK, "cjk", 0x2CEA1, 1},        {ZinIsCJK, "cjk", 0x2CEA2, 0},
      {ZinIsCJK, "cjk", 0x41, 0},
      {ZinIsCJKCompat, "compat", 0xF900, 1}, {ZinIsCJKCompat, "compat", 0xFA0E, 0},
      {ZinIsCJKCompat, "compat", 0xFA6E, 0}, {ZinIsCJKCompat, "compat", 0x2FA1D, 1},
      {ZinCanUseSongStyle, "song", 0x3001, 1}, {ZinCanUseSongStyle, "song", 0x3002, 0},
      {ZinCanUseSongStyle, "song", 0x100000, 0}, {ZinCanUseSongStyle, "song", 0xF900, 1},
      {ZinRequiresOutlineZdlRendering, "zdl", 0x2801, 1},
      {ZinRequiresOutlineZdlRendering, "zdl", 0x2023, 0},
      {ZinIsWhiteSpace, "white", 0x0D, 0},  {ZinIsWhiteSpace, "white", 0x3000, 1},
      {ZinIsSpace, "space", 0xA0, 1},       {ZinIsSpace, "space", 0x0B, 0},
      {ZinIsDiacritic, "diac", 0x305, 0},   {ZinIsDiacritic, "diac", 0x331, 1},
      {DiacriticIsTop, "top", 0x2CA, 1},    {DiacriticIsTop, "top", 0x323, 0},
  };
  for (auto &c : cases) EXPECT_EQ(c.fn(c.z), c.want) << c.name << " " << std::hex << c.z;
}

TEST(ZinRanges, CjkSetCountsAndWalks)
{
  ZinRangeSet zr;
  InitCJKZinRangeSet(&zr);
  EXPECT_EQ(zr.n, 14);
  EXPECT_EQ(zr.zinCount, 86830u);
  u32 walked = 0;
  ZiNum z, last = 0;
  while ((z = ZinRangeSetNext(&zr)) != ZI_NONE) {
    /* the private-use range is walked whole, the three symbol codes too */
    ASSERT_TRUE(ZinIsCJK(z) || z == 0xE091 || z == 0xECCC || z == 0xEFFF) << std::hex << z;
    last = z;
    walked++;
  }
  EXPECT_EQ(walked, 86830u);
  EXPECT_EQ(last, 0xFA29u);
}

TEST(ZinRanges, NextCharacter)
{
  struct Case {
    ZiNum in, out;
  } cases[] = {{0x41, 0x42},     {0xD7FF, 0xE000}, {0xDABC, 0xE000}, {0xFDCF, 0xFDF0},
               {0xFFFD, 0x10000}, {0x1FFFD, 0x20000}, {0x10FFFD, 0x110000}, {0x10FFFF, 0x110000}};
  for (auto &c : cases) EXPECT_EQ(NextZinCharacter(c.in), c.out) << std::hex << c.in;
}

TEST(ZinText, MaskAndRemoveWhite)
{
  char s[32] = "a\xEE\x80\x80" "b\xF3\xB0\x80\x80" "c";
  EXPECT_STREQ(MaskUTF8PUACharacters(s), "a...b...c");
  char t[32] = " a\tb\n\xE3\x80\x80" "c\r";
  EXPECT_STREQ(MBCStringRemoveWhiteSpace(t), "abc\r");
}

TEST(ZinTables, DiacriticsVowelsHexagrams)
{
  EXPECT_EQ(ConvertCombiningToSpacingDiacritic(0x301), 0x2CAu);
  EXPECT_EQ(ConvertCombiningToSpacingDiacritic(0x324), 0xA8u);
  EXPECT_EQ(ConvertCombiningToSpacingDiacritic(0x305), 0x305u);
  const char *vowels = "AEIOUaeiou";
  for (const char *v = vowels; *v; v++) {
    ZiNum d = AddDotBelowVowel((ZiNum)*v);
    EXPECT_NE(d, ZI_NONE);
    EXPECT_EQ(VowelWithDotBelow(d), (ZiNum)*v);
  }
  EXPECT_EQ(AddDotBelowVowel('a'), 0x1EA1u);
  EXPECT_EQ(AddDotBelowVowel('u'), 0x1EE5u);
  EXPECT_EQ(AddDotBelowVowel('b'), ZI_NONE);
  EXPECT_EQ(VowelWithDotBelow(0x1EA2), ZI_NONE);

  bool seen[64] = {};
  for (ZiNum k = 0; k < 64; k++) {
    ZiNum old = OldHexagramFromNew(0x4DC0 + k);
    ASSERT_GE(old, 0xF000u);
    ASSERT_LE(old, 0xF03Fu);
    EXPECT_FALSE(seen[old - 0xF000]);
    seen[old - 0xF000] = true;
    EXPECT_EQ(NewHexagramFromOld(old), 0x4DC0 + k);
  }
  EXPECT_EQ(OldHexagramFromNew(0x4DC1), 0xF03Fu);
  EXPECT_EQ(NewHexagramFromOld(0xF040), 0xF040u);
}
