/* Records of record files: length fields, plain and coded bodies, metadata,
** damaged records and the file header. */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_dbrec.h"
#include "text/ch_text.h"
#include "mvtest.h"

namespace {

/* A scratch record file holding the given bytes, open for update. */
struct RecFile {
  std::string path;
  FILE *f = nullptr;
  explicit RecFile(const std::string &bytes, const std::string &name = "rec")
  {
    path = MvTestDir("dbrec-" + name) + "/r.mirvakdb";
    MvTestWriteFile(path, bytes);
    f = fopen(path.c_str(), "rb+");
  }
  ~RecFile()
  {
    if (f) fclose(f);
  }
  std::string bytes()
  {
    fflush(f);
    return MvTestReadFile(path);
  }
};

std::string
hex(const std::string &s)
{
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string
readAll(FILE *f, MVFpos fpos, MVStatus *st, MirvakDbRecMetadata *md = nullptr)
{
  std::string buf(DBREC_MAX_TEXT + 1, '\0');
  size_t len = 0;
  *st = DbRecordReadBuf(f, fpos, buf.data(), buf.size(), &len, md);
  buf.resize(len);
  return buf;
}

MirvakDbRecMetadata
meta(unsigned attr)
{
  MirvakDbRecMetadata md = {(MirvakDbAttribute)attr, {0, 0, 0, 0, 0}};
  if (attr & DBATTR_TIMED) {
    const unsigned char t[5] = {0x1F, 0x81, 0xF0, 0xD1, 0x49}; /* 2016-07-24T13:05:09Z */
    memcpy(md.timestamp, t, 5);
  }
  return md;
}

/* A random text of well-formed UTF-8 characters of every length. */
std::string
randomUtf8(std::mt19937 &rng, size_t chars)
{
  std::string s;
  for (size_t i = 0; i < chars; i++) {
    uint32_t cp;
    switch (rng() % 5) {
      case 0: cp = 1 + rng() % 0x7F; break;
      case 1: cp = 0x80 + rng() % (0x800 - 0x80); break;
      case 2: cp = 0x4E00 + rng() % 0x5200; break;
      case 3: cp = 0x800 + rng() % (0x10000 - 0x800); if (cp >= 0xD800 && cp < 0xE000) cp = 0xE000; break;
      default: cp = 0x10000 + rng() % 0x100000; break;
    }
    if (cp < 0x80) s += (char)cp;
    else if (cp < 0x800) { s += (char)(0xC0 | cp >> 6); s += (char)(0x80 | (cp & 63)); }
    else if (cp < 0x10000) {
      s += (char)(0xE0 | cp >> 12); s += (char)(0x80 | ((cp >> 6) & 63)); s += (char)(0x80 | (cp & 63));
    } else {
      s += (char)(0xF0 | cp >> 18); s += (char)(0x80 | ((cp >> 12) & 63));
      s += (char)(0x80 | ((cp >> 6) & 63)); s += (char)(0x80 | (cp & 63));
    }
  }
  return s;
}

} // namespace

TEST(DbRecLength, FieldsAreWrittenAndReadBack)
{
  struct { int32_t len; const char *hex; } cases[] = {
      {1, "00 01"},
      {11, "00 0B"},
      {-5, "FF FB"},
      {32767, "7F FF"},
      {-32767, "80 01"},
      {-32768, "00 00 FF FF 80 00"},
      {40000, "00 00 00 00 9C 40"},
      {-40000, "00 00 FF FF 63 C0"},
  };
  for (auto &c : cases) {
    RecFile rf("", "len");
    ASSERT_EQ(WriteDbRecLength(rf.f, c.len), MV_OK);
    EXPECT_EQ(hex(rf.bytes()), c.hex) << c.len;
    EXPECT_EQ(DbRecLengthFieldSize(c.len), (int)(strlen(c.hex) + 1) / 3);
    rewind(rf.f);
    int32_t back = 0;
    ASSERT_EQ(ReadDbRecLength(rf.f, &back), MV_OK);
    EXPECT_EQ(back, c.len);
  }
  RecFile rf("\x01", "lenshort");
  int32_t len;
  EXPECT_EQ(WriteDbRecLength(rf.f, 0), MV_ERR_PARAM);
  rewind(rf.f);
  EXPECT_EQ(ReadDbRecLength(rf.f, &len), MV_ERR_READ);
}

TEST(DbRecRead, PlainRecordWithZeroPadding)
{
  std::string rec("\x00\x0B\x40" "abc", 6);
  rec += std::string(7, '\0');
  RecFile rf("xx" + rec, "plain");
  MirvakDbRecMetadata md;
  memset(&md, 0x55, sizeof md);
  MVStatus st;
  EXPECT_EQ(readAll(rf.f, 2, &st, &md), "abc");
  EXPECT_EQ(st, MV_OK);
  EXPECT_EQ(md.dbAttr, 0x40);
  EXPECT_EQ(md.timestamp[2], 0);
  int size = 0;
  EXPECT_EQ(ReadDbRecMetadata(rf.f, 2, &md, &size), MV_OK);
  EXPECT_EQ(size, 1);
}

TEST(DbRecRead, DamagedRecordsAreRefused)
{
  struct { std::string bytes; MVStatus want; const char *text; } cases[] = {
      {std::string("\x00\x05\x00" "abcd", 7), MV_NOT_OK, ""},             /* not valid */
      {std::string("\x75\x31\x40" "abc", 6), MV_ERR_READ, ""},            /* 30,001 */
      {std::string("\x00\x00\x00\x00\x00\x00\x40", 7), MV_ERR_READ, ""}, /* 0 */
      {std::string("\xFF\xF0\x40", 3), MV_ERR_READ, ""},                  /* a hole */
      {std::string("\x00\x03\x44\x1F\x81\xF0\xD1\x49", 8), MV_ERR_READ, ""}, /* no room for time */
      {std::string("\x00\x09\x44\x1F\x81", 5), MV_ERR_READ, ""},          /* short time */
      {std::string("\x00\x05", 2), MV_ERR_EOF, ""},                       /* no attribute */
      {std::string("\x00", 1), MV_ERR_READ, ""},                          /* short length */
      {std::string("\x00\x09\x40" "ab", 5), MV_ERR_READ, "ab"},          /* body cut short */
      {std::string("\x00\x04\x40" "abc", 6), MV_OK, "abc"},              /* text to body's end */
  };
  int i = 0;
  for (auto &c : cases) {
    RecFile rf(c.bytes, "dmg" + std::to_string(i++));
    MVStatus st;
    EXPECT_EQ(readAll(rf.f, 0, &st), c.text) << hex(c.bytes);
    EXPECT_EQ(st, c.want) << hex(c.bytes) << " " << MVStatusMessage(st);
  }
  RecFile rf(std::string("\x00\x04\x40" "abc", 6), "seek");
  MVStatus st;
  readAll(rf.f, -5, &st);
  EXPECT_EQ(st, MV_ERR_SEEK);
}

/* Records are read from a mapping of the file: what changes under it after
** a first read is what the next read sees; a file cut short gives the
** damaged-record error, never a fault past the file's end. */
TEST(DbRecRead, TheFileChangedAfterAReadIsReadAsItNowIs)
{
  std::string one("\x00\x04\x40" "abc", 6), two("\x00\x06\x40" "hello", 8), three("\x00\x03\x40" "xy", 5);
  RecFile rf(one + two, "changed");
  MVStatus st;
  ASSERT_EQ(readAll(rf.f, 0, &st), "abc");
  ASSERT_EQ(truncate(rf.path.c_str(), 6 + 5), 0); /* the second record cut short */
  EXPECT_EQ(readAll(rf.f, 6, &st), "he");
  EXPECT_EQ(st, MV_ERR_READ);
  ASSERT_EQ(truncate(rf.path.c_str(), 3), 0);
  EXPECT_EQ(readAll(rf.f, 0, &st), "");
  EXPECT_EQ(st, MV_ERR_READ);
  MvTestWriteFile(rf.path, one + two + three); /* grown again, in place */
  EXPECT_EQ(readAll(rf.f, 14, &st), "xy");
  EXPECT_EQ(st, MV_OK);
  /* another file renamed over the name: a new stream reads the new file */
  std::string other = rf.path + ".new";
  MvTestWriteFile(other, two + one);
  ASSERT_EQ(rename(other.c_str(), rf.path.c_str()), 0);
  FILE *f = fopen(rf.path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f, 8, &st), "abc");
  EXPECT_EQ(readAll(rf.f, 6, &st), "hello"); /* the old stream still reads the old file */
  fclose(f);
  /* a stream without a descriptor is read through stdio */
  std::string bytes = one + two;
  FILE *m = fmemopen(bytes.data(), bytes.size(), "rb");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(readAll(m, 6, &st), "hello");
  EXPECT_EQ(st, MV_OK);
  fclose(m);
}

/* Another program (truncate, or a cp over the file in place) cuts the file
** short between the reader's look at its size and its copy out of the
** mapping: the pages past the new end fault. The read fails as a damaged
** record does and the reader lives on; the next read sees the file as it
** now is, and once the file is whole again its records read as before. Cut
** before the first copy of a record, or before the second copy of a record
** longer than one copy. */
std::string cutPath;
int cutAtCopy, copies;

void
CutTheFileShort(int)
{
  if (++copies == cutAtCopy) (void)!truncate(cutPath.c_str(), 4096);
}

TEST(DbRecRead, AFileCutShortDuringACopyIsADamagedRecordNotACrash)
{
  std::string filler(3 * 4096, 'x');
  std::string shortText = "a record on the fourth page", longText(2000, 'y');
  std::string head("\x00\x00", 2), whole;
  whole = head + filler.substr(2);
  MVFpos shortAt = (MVFpos)whole.size();
  whole += std::string(1, (char)0) + (char)(1 + shortText.size()) + "\x40" + shortText;
  MVFpos longAt = (MVFpos)whole.size();
  whole += std::string(1, (char)((1 + longText.size()) >> 8)) + (char)((1 + longText.size()) & 0xFF) + "\x40" + longText;
  whole += std::string(8 * 4096, 'z'); /* pages enough past the record for a fault */
  struct { MVFpos at; int cutAt; std::string text; } cases[] = {{shortAt, 1, shortText}, {longAt, 2, longText}};
  int i = 0;
  for (auto &c : cases) {
    SCOPED_TRACE(i);
    RecFile rf(whole, "cut" + std::to_string(i++));
    cutPath = rf.path;
    MVStatus st;
    ASSERT_EQ(readAll(rf.f, c.at, &st), c.text); /* mapped whole */
    EXPECT_EXIT(
        {
          copies = 0;
          cutAtCopy = c.cutAt;
          DbRecSetMapCopyHookForTests(CutTheFileShort);
          MVStatus got;
          readAll(rf.f, c.at, &got);
          DbRecSetMapCopyHookForTests(nullptr);
          int rc = got == MV_ERR_READ ? 0 : 1;
          readAll(rf.f, c.at, &got); /* the file as it now is */
          if (got != MV_ERR_READ) rc |= 2;
          MvTestWriteFile(rf.path, whole); /* whole again, in place */
          if (readAll(rf.f, c.at, &got) != c.text || got != MV_OK) rc |= 4;
          fflush(nullptr);
          _exit(rc);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(DbRecRead, OneLineStopsAtLineFeedOrBufferEnd)
{
  RecFile rf(std::string("\x00\x08\x40" "abcdefg" "\x00\x0A\x40" "ab\ncdefg", 20), "line");
  char buf[5];
  EXPECT_EQ(DbRecordReadOneLine(rf.f, 0, buf, sizeof buf), MV_OK);
  EXPECT_STREQ(buf, "abcd");
  char big[64];
  EXPECT_EQ(DbRecordReadOneLine(rf.f, 10, big, sizeof big), MV_OK);
  EXPECT_STREQ(big, "ab");
  EXPECT_EQ(DbRecordReadOneLine(rf.f, 1000, big, sizeof big), MV_ERR_READ);
  EXPECT_STREQ(big, "");
}

TEST(DbRecWrite, PlainRecordLayout)
{
  RecFile rf("", "wplain");
  MirvakDbRecMetadata md = meta(DBATTR_VALID | DBATTR_TIMED);
  ASSERT_EQ(DbRecordWriteBytes("abc", 3, rf.f, 0, 12, &md), MV_OK);
  EXPECT_EQ(hex(rf.bytes()), "00 0C 44 1F 81 F0 D1 49 61 62 63 00 00 00");
  MirvakDbRecMetadata back;
  MVStatus st;
  EXPECT_EQ(readAll(rf.f, 0, &st, &back), "abc");
  EXPECT_EQ(memcmp(&back, &md, sizeof md), 0);
}

TEST(DbRecWrite, RefusedWritesLeaveTheFileAlone)
{
  RecFile rf("", "wrefuse");
  MirvakDbRecMetadata plain = meta(DBATTR_VALID), timed = meta(DBATTR_VALID | DBATTR_TIMED),
                      coded = meta(DBATTR_VALID | DBATTR_CODED);
  EXPECT_EQ(DbRecordWriteBytes("abcd", 4, rf.f, 0, 4, &plain), MV_ERR_EOF);
  EXPECT_EQ(DbRecordWriteBytes("a", 1, rf.f, 0, 0, &plain), MV_ERR_PARAM);
  EXPECT_EQ(DbRecordWriteBytes("a", 1, rf.f, 0, 5, &timed), MV_ERR_PARAM);
  EXPECT_EQ(DbRecordWriteBytes("a", 1, rf.f, 0, 30001, &plain), MV_ERR_PARAM);
  MirvakDbRecMetadata invalid = meta(DBATTR_CODED);
  EXPECT_EQ(DbRecordWriteBytes("a", 1, rf.f, 0, 10, &invalid), MV_ERR_PARAM);
  EXPECT_EQ(DbRecordWriteBytes("a\xE4\xB8", 3, rf.f, 0, 50, &coded), MV_ERR_BMP_UTF8);
  EXPECT_EQ(DbRecordWriteBytes("\xC0\x80", 2, rf.f, 0, 50, &coded), MV_ERR_BMP_UTF8);
  EXPECT_EQ(DbRecordWriteBytes("\xED\xA0\x80", 3, rf.f, 0, 50, &coded), MV_ERR_BMP_UTF8);
  std::string longText(100, 'e');
  size_t need = TextLengthIfCompressedBytes(longText.data(), longText.size());
  EXPECT_EQ(DbRecordWriteBytes(longText.data(), longText.size(), rf.f, 0, need, &coded), MV_ERR_EOF);
  EXPECT_EQ(rf.bytes(), "");
  /* exactly the length the sizing gives fits */
  EXPECT_EQ(DbRecordWriteBytes(longText.data(), longText.size(), rf.f, 0, need + 1, &coded), MV_OK);
}

/* Records coded in memory, as a builder gathers them for one large write:
** the same bytes as a record written alone, padding zeroed in a reused
** buffer, and the length taken from the text when none is given. */
TEST(DbRecWrite, EncodedRecordsMatchWrittenOnes)
{
  struct { const char *text; unsigned attr; size_t len; } cases[] = {
      {"ni3 hao3 \xE4\xBD\xA0\xE5\xA5\xBD", 0x42, 0}, {"ni3 hao3 \xE4\xBD\xA0\xE5\xA5\xBD", 0x43, 40},
      {"abc", 0x40, 0}, {"abc", 0x44, 12}};
  for (auto &c : cases) {
    MirvakDbRecMetadata md = meta(c.attr);
    size_t len = c.len != 0 ? c.len : DbRecordLengthFor(c.text, strlen(c.text), md.dbAttr);
    RecFile rf("", "enc");
    ASSERT_EQ(DbRecordWriteBytes(c.text, strlen(c.text), rf.f, 0, len, &md), MV_OK);
    std::string out(DBREC_MAX_LENGTH + 6, '\xAA');
    size_t k = 0;
    ASSERT_EQ(DbRecordEncode(c.text, strlen(c.text), c.len, &md, (uc *)out.data(), out.size(), &k), MV_OK);
    EXPECT_EQ(hex(out.substr(0, k)), hex(rf.bytes())) << c.text;
    EXPECT_EQ(DbRecordEncode(c.text, strlen(c.text), c.len, &md, (uc *)out.data(), k - 1, &k), MV_ERR_EOB);
  }
  std::string huge(DBREC_MAX_LENGTH, 'x');
  MirvakDbRecMetadata plain = meta(DBATTR_VALID);
  std::string out(DBREC_MAX_LENGTH + 6, '\0');
  size_t k = 0;
  EXPECT_EQ(DbRecordEncode(huge.data(), huge.size(), 0, &plain, (uc *)out.data(), out.size(), &k), MV_ERR_EOF);
}

TEST(DbRecCoded, RandomUtf8RoundTrips)
{
  std::mt19937 rng(20261212);
  const unsigned attrs[] = {0x42, 0x43, 0x4A, 0x46, 0x53};
  RecFile rf("", "coded");
  for (int i = 0; i < 300; i++) {
    std::string text = randomUtf8(rng, i < 20 ? (size_t)i : 1 + rng() % 400);
    unsigned attr = attrs[i % 5];
    MirvakDbRecMetadata md = meta(attr);
    size_t len = DbRecordLengthFor(text.data(), text.size(), (MirvakDbAttribute)attr);
    len += i % 3 == 0 ? 0 : rng() % 20; /* exact fit or padded */
    long at = 64 + 7 * i;
    ASSERT_EQ(DbRecordWriteBytes(text.data(), text.size(), rf.f, at, len, &md), MV_OK) << i;
    MVStatus st;
    MirvakDbRecMetadata back;
    EXPECT_EQ(readAll(rf.f, at, &st, &back), text) << i;
    EXPECT_EQ(st, MV_OK) << i;
    EXPECT_EQ(memcmp(&back, &md, sizeof md), 0);
  }
}

/* A coded record whose file ends early, at every byte: a read error, and
** what was read before the cut is the start of the text. */
TEST(DbRecCoded, CutRecordsFailAtEveryLength)
{
  std::string text = "ni3 hao3 你好, a longer line: 中国人民 zhōngguó rénmín 𠀀 end";
  MirvakDbRecMetadata md = meta(0x42);
  size_t len = DbRecordLengthFor(text.data(), text.size(), (MirvakDbAttribute)0x42);
  RecFile whole("", "cutsrc");
  ASSERT_EQ(DbRecordWriteBytes(text.data(), text.size(), whole.f, 0, len, &md), MV_OK);
  std::string bytes = whole.bytes();
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    RecFile rf(bytes.substr(0, cut), "cut");
    MVStatus st;
    std::string got = readAll(rf.f, 0, &st);
    EXPECT_NE(st, MV_OK) << cut;
    EXPECT_EQ(text.compare(0, got.size(), got), 0) << cut;
  }
  RecFile full(bytes, "cutfull");
  MVStatus st;
  EXPECT_EQ(readAll(full.f, 0, &st), text);
  EXPECT_EQ(st, MV_OK);
}

TEST(DbRecCoded, CodingIsPinned)
{
  /* These bytes are the file format: if this test fails, records written
  ** before the change can no longer be read. */
  struct { const char *text; unsigned attr; size_t len; const char *hex; } cases[] = {
      {"abc", 0x42, 4, "00 04 42 A5 1B B8"},
      {"ni3 hao3 你好", 0x42, 20, "00 14 42 DE 5C A3 3A AF 78 D6 BB 8F 92 66 9F 32 89 54 83 46 0D 88"},
      {"ni3 hao3 你好", 0x43, 20, "00 14 43 1A 98 86 F0 FD 1D DD 8D CA D2 34 97 CA 41 AC FB 5E 45 60"},
      {"", 0x46, 6, "00 06 46 1F 81 F0 D1 49"},
  };
  for (auto &c : cases) {
    RecFile rf("", "golden");
    MirvakDbRecMetadata md = meta(c.attr);
    ASSERT_EQ(DbRecordWriteBytes(c.text, strlen(c.text), rf.f, 0, c.len, &md), MV_OK);
    EXPECT_EQ(hex(rf.bytes()), c.hex) << c.text;
  }
  EXPECT_EQ(TextLengthIfCompressedBytes("ni3 hao3 你好", 100), 10u);
}

/* Every leaf of the code tree that a text can reach, under every bit-order
** row and every starting mask (body lengths base..base+63), with and without
** the shifted parameters: one digest pins all the coding tables at once.
** A failure here means records already written can no longer be read. */
TEST(DbRecCoded, WholeTablesArePinned)
{
  std::string text;
  for (int b = 1; b < 0x80; b++) text += (char)b;
  for (int lead = 0xC2; lead <= 0xF4; lead++) {
    text += (char)lead;
    int n = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    unsigned char second = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80 + (lead & 0x0F);
    text += (char)second;
    for (int i = 1; i < n; i++) text += (char)(0x80 + i);
  }
  size_t base = TextLengthIfCompressedBytes(text.data(), text.size()) + 1;
  uint64_t digest = 1469598103934665603ull; /* 64-bit FNV-1a over every record written */
  for (unsigned attr : {0x42u, 0x43u, 0x4Au}) {
    MirvakDbRecMetadata md = meta(attr);
    for (size_t len = base; len < base + 64; len++) {
      RecFile rf("", "pin");
      ASSERT_EQ(DbRecordWriteBytes(text.data(), text.size(), rf.f, 0, len, &md), MV_OK);
      for (unsigned char c : rf.bytes()) digest = (digest ^ c) * 1099511628211ull;
      MVStatus st;
      ASSERT_EQ(readAll(rf.f, 0, &st), text);
      ASSERT_EQ(st, MV_OK);
    }
  }
  EXPECT_EQ(base, 278u);
  EXPECT_EQ(digest, 10920609385092817667ull);
}

TEST(DbRecCoded, DamagedBodiesGiveCleanErrors)
{
  std::mt19937 rng(7);
  std::string text = randomUtf8(rng, 200);
  MirvakDbRecMetadata md = meta(0x42);
  RecFile rf("", "codeddmg");
  size_t len = DbRecordLengthFor(text.data(), text.size(), md.dbAttr);
  ASSERT_EQ(DbRecordWriteBytes(text.data(), text.size(), rf.f, 0, len, &md), MV_OK);
  std::string good = rf.bytes();
  int errors = 0;
  for (size_t i = 3; i < good.size(); i++) {
    std::string bad = good;
    bad[i] ^= (char)(1 + rng() % 255);
    RecFile damaged(bad, "codeddmg1");
    MVStatus st;
    readAll(damaged.f, 0, &st);
    EXPECT_TRUE(st == MV_OK || st == MV_ERR_BMP_UTF8) << MVStatusMessage(st);
    errors += st != MV_OK;
  }
  EXPECT_GT(errors, 0);
  RecFile cut(good.substr(0, good.size() / 2), "codedcut");
  MVStatus st;
  std::string got = readAll(cut.f, 0, &st);
  EXPECT_EQ(st, MV_ERR_READ);
  EXPECT_EQ(text.compare(0, got.size(), got), 0); /* what was read so far is kept */
}

TEST(DbRecMetadata, RewritingTheAttribute)
{
  RecFile rf("", "meta");
  MirvakDbRecMetadata plain = meta(DBATTR_VALID), coded = meta(DBATTR_VALID | DBATTR_CODED),
                      timed = meta(DBATTR_VALID | DBATTR_TIMED);
  ASSERT_EQ(DbRecordWriteBytes("abc", 3, rf.f, 64, 10, &plain), MV_OK);
  ASSERT_EQ(DbRecordWriteBytes("abc", 3, rf.f, 100, 10, &coded), MV_OK);
  ASSERT_EQ(DbRecordWriteBytes("abc", 3, rf.f, 200, 10, &timed), MV_OK);
  MVBool archived = 1;
  EXPECT_EQ(UseDbFileFposAskDbAttrArchiveBitIsSet(rf.f, 64, &archived), MV_OK);
  EXPECT_FALSE(archived);
  MirvakDbRecMetadata set = meta(DBATTR_VALID | DBATTR_ARCHIVE);
  EXPECT_EQ(WriteDbRecMetadata(rf.f, 64, &set), MV_OK);
  EXPECT_EQ(UseDbFileFposAskDbAttrArchiveBitIsSet(rf.f, 64, &archived), MV_OK);
  EXPECT_TRUE(archived);
  MVStatus st;
  EXPECT_EQ(readAll(rf.f, 64, &st), "abc");
  /* changes that would make the body unreadable */
  EXPECT_EQ(WriteDbRecMetadata(rf.f, 64, &timed), MV_ERR_PARAM);
  EXPECT_EQ(WriteDbRecMetadata(rf.f, 200, &plain), MV_ERR_PARAM);
  EXPECT_EQ(WriteDbRecMetadata(rf.f, 100, &plain), MV_ERR_PARAM);
  MirvakDbRecMetadata codedArchived = meta(DBATTR_VALID | DBATTR_CODED | DBATTR_ARCHIVE);
  EXPECT_EQ(WriteDbRecMetadata(rf.f, 100, &codedArchived), MV_ERR_PARAM);
  /* a new time on a timed record */
  MirvakDbRecMetadata newTime = timed;
  newTime.timestamp[4] = 0x4A;
  EXPECT_EQ(WriteDbRecMetadata(rf.f, 200, &newTime), MV_OK);
  MirvakDbRecMetadata back;
  EXPECT_EQ(readAll(rf.f, 200, &st, &back), "abc");
  EXPECT_EQ(back.timestamp[4], 0x4A);
  EXPECT_EQ(readAll(rf.f, 100, &st), "abc");
  EXPECT_EQ(UseDbFileFposAskDbAttrArchiveBitIsSet(rf.f, -1, &archived), MV_ERR_PARAM);
  EXPECT_EQ(UseDbFileFposAskDbAttrArchiveBitIsSet(rf.f, 5000, &archived), MV_ERR_READ);
}

TEST(DbRecHeader, FirstRecordFollowsTheHeader)
{
  RecFile rf("", "header");
  ASSERT_EQ(DbRecFileWriteHeader(rf.f), MV_OK);
  std::string b = rf.bytes();
  ASSERT_EQ(b.size(), (size_t)DBREC_FIRST_RECORD);
  EXPECT_EQ(b.substr(0, 10), std::string("\x00\x3C" "mirvakdb", 10));
  MVFpos first = 0;
  EXPECT_EQ(DbRecFileFirstRecord(rf.f, &first), MV_OK);
  EXPECT_EQ(first, DBREC_FIRST_RECORD);
}

/* Records read into and written from text buffers of the block store. */
class DbRecTwxt : public ::testing::Test {
protected:
  Twxt *t = nullptr;
  void SetUp() override
  {
    std::string dir = MvTestDir("dbrec-twxt");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
    t = TwxtNew();
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override
  {
    TwxtFree(t);
    BlwckFinish();
  }
  std::string text()
  {
    std::string s(TwxtNBytes(t) + 1, '\0');
    WjPos at = TwxtGetPos(t);
    TwxtSeekStart(t);
    s.resize(TwxtRead(t, s.data(), TwxtNBytes(t), (WjPos)s.size()));
    TwxtSetPos(t, at);
    return s;
  }
};

TEST_F(DbRecTwxt, ReadInsertsAtTheCursorAndWriteTakesTheWholeText)
{
  std::mt19937 rng(3);
  std::string body = "ni3 hao3 " + randomUtf8(rng, 300);
  RecFile rf("", "twxt");
  MirvakDbRecMetadata coded = meta(DBATTR_VALID | DBATTR_CODED);
  size_t len = DbRecordLengthFor(body.data(), body.size(), coded.dbAttr);
  ASSERT_EQ(DbRecordWriteBytes(body.data(), body.size(), rf.f, 64, len, &coded), MV_OK);
  ASSERT_EQ(TwxtInsert(t, "[]", 2), MV_OK);
  ASSERT_EQ(TwxtSetPos(t, 1), MV_OK);
  MirvakDbRecMetadata md;
  ASSERT_EQ(DbRecordRead(t, rf.f, 64, &md), MV_OK);
  EXPECT_EQ(text(), "[" + body + "]");
  EXPECT_EQ(md.dbAttr, coded.dbAttr);

  /* writing takes the text from its start and leaves the cursor alone */
  ASSERT_EQ(TwxtSetPos(t, 5), MV_OK);
  WjPos need = TextLengthIfCompressed(t);
  EXPECT_EQ((size_t)need, TextLengthIfCompressedBytes(text().data(), text().size()));
  EXPECT_EQ(TwxtGetPos(t), 5);
  ASSERT_EQ(DbRecordWrite(t, rf.f, 4000, (size_t)need + 1, &coded), MV_OK);
  EXPECT_EQ(TwxtGetPos(t), 5);
  EXPECT_EQ(DbRecordWrite(t, rf.f, 5000, (size_t)need, &coded), MV_ERR_EOF);
  MVStatus st;
  EXPECT_EQ(readAll(rf.f, 4000, &st), "[" + body + "]");
  EXPECT_EQ(st, MV_OK);
}
