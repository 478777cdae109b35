/*
** Tests of the file formats, the text codecs, the Big5 and GB code tables
** and the RTF reader. The code tables are written into each test's own data
** folder by the mvcodetab tool, from ICU's converters.
*/
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "base/ch_zinum.h"
#include "text/ch_clip.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "mvtest.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string
U8(std::initializer_list<ZiNum> zs)
{
  std::string s;
  char b[4];
  for (ZiNum z : zs) s.append(b, (size_t)ZinToMBC(z, b));
  return s;
}

class Filfo : public ::testing::Test {
protected:
  std::string dir;
  Wenjian *w = nullptr;
  void SetUp() override
  {
    dir = MvTestDir(std::string("filfo-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_PATH | CORE_FRESH | CORE_STORE), MV_OK);
    static std::string tables; /* written once per run, loaded by each test */
    if (tables.empty()) {
      tables = MvTestDir("filfo-tables");
      ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
    }
    FFInitializeFromFolder(tables.c_str());
    ASSERT_TRUE(FFBig5Available() && FFGBAvailable());
    w = WjTemp();
    ASSERT_NE(w, nullptr);
    SetMirvakNewlineFormatName("w");
  }
  void TearDown() override
  {
    WjFree(w);
    BlwckFinish();
    FFFinish();
  }
  std::string Text(Wenjian *d = nullptr)
  {
    d = d ? d : w;
    std::string s((size_t)WjNBytes(d) + 1, '\0');
    WjGoToTop(d);
    s.resize((size_t)TwxtRead(WjText(d), s.data(), WjNBytes(d), WjNBytes(d) + 1));
    return s;
  }
  /* Reads bytes in format ff into a fresh document: its text; the
  ** violations go to *count. */
  std::string Read(const std::string &bytes, MirvakFileFormat ff, u32 *count = nullptr, FFReadStatus *st = nullptr)
  {
    FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    if (bytes.empty()) f = tmpfile();
    WjWipe(w);
    FFBooBoo b = {0, 0, 0};
    FFReadStatus r = FFRead(w, f, ff, INT32_MAX, 0, &b, 1);
    fclose(f);
    if (count) *count = b.count;
    if (st) *st = r;
    return Text();
  }
  /* Writes text in format ff: the bytes; the violations to *b. */
  std::string Write(const std::string &text, MirvakFileFormat ff, FFBooBoo *b = nullptr, MVStatus *st = nullptr)
  {
    WjWipe(w);
    WjAppend(w, text.data(), (WjPos)text.size());
    std::string path = dir + "/out.bin";
    FILE *f = fopen(path.c_str(), "wb");
    MVStatus s = FFWrite(w, f, ff, b);
    fclose(f);
    if (st) *st = s;
    return MvTestReadFile(path);
  }
  FILE *File(const std::string &name, const std::string &bytes)
  {
    MvTestWriteFile(dir + "/" + name, bytes);
    return fopen((dir + "/" + name).c_str(), "rb");
  }
};

/* ---- Reading ------------------------------------------------------------------- */

TEST_F(Filfo, ReadsEachFormat)
{
  struct Case {
    MirvakFileFormat ff;
    std::string in, out;
    u32 violations;
  } cases[] = {
    {FF_UTF8, "A\xC3" "B", "A" + U8({0xFFFD}) + "B", 1},
    {FF_UTF8, "a\r\r\nb", "a\n\nb", 0},
    {FF_UTF8, "\x80" "x", U8({0xFFFD}) + "x", 1},               /* a lone continuation byte */
    {FF_UTF8, "x\xC3", "x" + U8({0xFFFD}), 1},                  /* cut at the end */
    {FF_UTF8, "\xF0\x9F\x98\x80\xE2\x80\xA8.", U8({0x1F600}) + "\n.", 0},
    {FF_UTF8, std::string("a\0b", 3), "a" + U8({0xFFFD}) + "b", 1},
    {FF_UTF8, "\xED\xA0\x80z", U8({0xFFFD}) + "z", 1},        /* an encoded surrogate is one violation */
    {FF_UNI_LIT, std::string("\xFF\xFE" "A\0" "B", 5), "A" + U8({0xFFFD}), 1}, /* odd last byte */
    {FF_UNI_BIG, std::string("\0a\xD8\x3D\xDE\x00\0\r\0\n\0b", 12), "a" + U8({0x1F600}) + "\nb", 0},
    /* a lone surrogate is one violation and never takes the unit after it */
    {FF_UNI_BIG, std::string("\xD8\x00\0a", 4), U8({0xFFFD}) + "a", 1},
    {FF_UNI_BIG, std::string("\xDC\x00\0a", 4), U8({0xFFFD}) + "a", 1},
    {FF_UNI_LIT, std::string("\x3D\xD8\r\0\n\0b\0", 8), U8({0xFFFD}) + "\nb", 1},
    {FF_UNI_BIG, std::string("\xD8\x3D\xD8\x3D\xDE\x00", 6), U8({0xFFFD, 0x1F600}), 1},
    {FF_UNI_BIG, std::string("\0a\xD8\x3D\x01", 5), "a" + U8({0xFFFD, 0xFFFD}), 2}, /* then an odd byte */
    {FF_GB, "\x81\x30\x84\x36\x94\x39\xFC\x36\x81\x40", U8({0xA5, 0x1F600, 0x4E02}), 0},
    {FF_GB, "\xAA\xA1\xF8\xA1\xA1\x40\xD6\xD0", U8({0xE000, 0xE234, 0xE4C6, 0x4E2D}), 0},
    {FF_GB, "\x84\x31\xA5\x30\x85\x30\x81\x30", U8({0xFFFD, 0xFFFD}), 2},
    {FF_GB, "\x81", U8({0xFFFD}), 1},
    {FF_BIG5, "\xA4\xA4\xA4\x61" "a", U8({0x4E2D, 0x5140}) + "a", 0},
    {FF_BIG5, "x\xA4", "x", 0},                                  /* a lead byte at the end is the end */
    {FF_HZ, "~{\x21\x21~}", U8({0x3000}), 0},
    {FF_HZ, "x~\ny", "xy", 0},
    {FF_HZ, "~x", U8({0xFFFD}), 1},
    {FF_HZ, "~~~{VP~}\r\n", "~" + U8({0x4E2D}) + "\n", 0},
    {FF_ASCII, "a\xE9", "a" + U8({0xFFFD}), 1},
    {FF_LATIN1, "\x80\x81\xE9", U8({0x20AC, 0x81, 0xE9}), 0},
    {FF_MACROMAN, "\xDB\xF0\x80", U8({0x20AC, 0xF8FF, 0xC4}), 0},
  };
  for (const Case &c : cases) {
    u32 n;
    EXPECT_EQ(Read(c.in, c.ff, &n), c.out) << c.ff << " " << c.in;
    EXPECT_EQ(n, c.violations) << c.ff << " " << c.in;
  }
}

TEST_F(Filfo, ReadStopsWhereAskedAndLeavesTheFileThere)
{
  std::string bytes = "one\r\ntwo\nthree";
  FILE *f = File("t.txt", bytes);
  FFReadStatus st = FFRead(w, f, FF_UTF8, 4, 0, nullptr, 1);
  EXPECT_EQ(st, FFREAD_OK);
  EXPECT_EQ(Text(), "one\n");
  EXPECT_EQ(ftell(f), 5); /* after the CR LF */
  EXPECT_EQ(FFRead(w, f, FF_UTF8, INT32_MAX, 0, nullptr, 0), FFREAD_DONE);
  EXPECT_EQ(Text(), "one\ntwo\nthree");
  fclose(f);
  f = File("s.txt", bytes);
  WjWipe(w);
  EXPECT_EQ(FFRead(w, f, FF_UTF8, INT32_MAX, 8, nullptr, 1), FFREAD_OK);
  EXPECT_EQ(Text(), "one\ntwo");
  fclose(f);
}

TEST_F(Filfo, LongFileAcrossTheReadBuffer)
{
  /* CR at the end of one buffer and LF at the start of the next, and a
  ** character cut by the buffer's end */
  std::string bytes(65535, 'a');
  bytes += "\r\n";
  bytes += std::string(65534, 'b') + "\xE4\xB8\xAD" + "\r";
  u32 n;
  std::string got = Read(bytes, FF_UTF8, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(got, std::string(65535, 'a') + "\n" + std::string(65534, 'b') + "\xE4\xB8\xAD\n");
}

TEST_F(Filfo, LoneSurrogateAtTheEndOfTheReadBuffer)
{
  /* the high surrogate ends the first buffer, then the second (each refill
  ** keeps two bytes of the last); the unit after it, read from the next
  ** one, is handed back and read on its own */
  for (size_t at : {65534u, 65534u + 65534u}) {
    std::string bytes("\xFF\xFE");
    while (bytes.size() < at) bytes += std::string("a\0", 2);
    bytes += std::string("\x3D\xD8" "b\0", 4);
    u32 n;
    EXPECT_EQ(Read(bytes, FF_UNI_LIT, &n), std::string(at / 2 - 1, 'a') + U8({0xFFFD}) + "b") << at;
    EXPECT_EQ(n, 1u) << at;
  }
}

TEST_F(Filfo, FailingDocumentStoreEndsTheReadWithAnError)
{
  std::string bytes;
  for (int i = 0; bytes.size() < (2u << 20); i++) bytes += std::to_string(i) + "\n";
  FILE *f = File("big.txt", bytes);
  plat_fault_set(PLAT_FAULT_WRITE, 1); /* the block store cannot write */
  FFReadStatus st = FFRead(w, f, FF_UTF8, INT32_MAX, 0, nullptr, 1);
  plat_fault_set(PLAT_FAULT_WRITE, 0);
  fclose(f);
  EXPECT_EQ(st, FFREAD_ERROR);
  std::string got = Text();
  EXPECT_LT(got.size(), bytes.size());
  EXPECT_EQ(got, bytes.substr(0, got.size())); /* what was read is whole */
  /* and the reason is said: the store, not the file, failed (a full disk) */
  EXPECT_NE(MvTestNextReport().find("Not enough room on disk"), std::string::npos);
}

/* Esc pressed on the GUI thread while the worker reads (a timer due at the
** given turn of the job's GUI loop presses it, as a user would mid-read):
** the read ends as stopped, the document holds a whole prefix of the file
** and the file is left exactly after what went into it, each time.
**
** The GUI loop takes a turn when the worker, at one of its looks at Stop
** (one per 64 KB), finds it waiting, so how many looks pass between two
** turns depends on how the machine shares its time between the threads: a
** plain file of 2 MB (32 looks) was sometimes read to its end before the
** twelfth turn on a loaded machine. The file is therefore a stream of
** 256 MB made as it is read (4,096 looks, with nothing written to disk);
** reading it to the end before the twelfth turn would mean that Stop goes
** unanswered. */
struct LongFile {
  std::string line;
  off64_t size = 0, pos = 0;
  char At(off64_t i) const { return line[(size_t)(i % (off64_t)line.size())]; }
};

ssize_t
LongRead(void *cookie, char *buf, size_t size)
{
  LongFile *f = (LongFile *)cookie;
  size_t n = (size_t)std::min<off64_t>((off64_t)size, f->size - f->pos);
  for (size_t i = 0; i < n; i++) buf[i] = f->At(f->pos + (off64_t)i);
  f->pos += (off64_t)n;
  return (ssize_t)n;
}

int
LongSeek(void *cookie, off64_t *offset, int whence)
{
  LongFile *f = (LongFile *)cookie;
  off64_t to = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size) + *offset;
  if (to < 0 || to > f->size) return -1;
  f->pos = *offset = to;
  return 0;
}

int escPresses;

void
Esc(PlatWindow *win, u32 kind)
{
  PlatMsg key = {};
  key.win = win;
  key.kind = kind;
  key.key = PLAT_KEY_ESCAPE;
  plat_headless_input(&key);
}

intptr_t
PressEscOnTimer(PlatWindow *win, PlatMsg *msg)
{
  if (msg->kind == PM_TIMER && escPresses++ == 0) Esc(win, PM_KEYDOWN);
  return 0;
}

TEST_F(Filfo, EscDuringAReadOnTheWorkerStopsItAtAWholePrefix)
{
  LongFile file;
  file.line = U8({0x4E2D, 0x6587, 0x7684, 0x4E00, 0x884C}) + ", and English too.\n";
  file.size = (off64_t)(256u << 20) / (off64_t)file.line.size() * (off64_t)file.line.size();
  ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK);
  PlatWindowSpec spec = {};
  spec.proc = PressEscOnTimer;
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  for (u32 turn : {1u, 5u, 5u, 5u, 12u}) {
    escPresses = 0;
    WjWipe(w);
    plat_set_timer(win, 1, turn * 100); /* the GUI loop sleeps 100 ms of virtual time a turn */
    file.pos = 0;
    FILE *f = fopencookie(&file, "rb", cookie_io_functions_t{LongRead, nullptr, LongSeek, nullptr});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FFRead(w, f, FF_UTF8, INT32_MAX, 0, nullptr, 0), FFREAD_CANCEL) << turn;
    long at = ftell(f);
    fclose(f);
    plat_kill_timer(win, 1);
    Esc(win, PM_KEYUP);
    plat_headless_pump();
    EXPECT_EQ(escPresses, 1) << turn;
    std::string got = Text();
    EXPECT_GT(got.size(), 0u) << turn;
    EXPECT_LT((off64_t)got.size(), file.size) << turn;
    EXPECT_EQ((long)got.size(), at) << turn;
    size_t wrong = 0;
    while (wrong < got.size() && got[wrong] == file.At((off64_t)wrong)) wrong++;
    EXPECT_EQ(wrong, got.size()) << turn << ": the text read differs from the file there";
  }
  plat_shutdown();
}

TEST_F(Filfo, LineReaders)
{
  FILE *f = File("l.txt", "ab\r\nc\xC3\n\nlast");
  char buf[32];
  EXPECT_STREQ(FFGetLine(buf, sizeof buf, f, FF_UTF8), "ab");
  EXPECT_STREQ(FFGetLine(buf, sizeof buf, f, FF_UTF8), ("c" + U8({0xFFFD})).c_str());
  EXPECT_STREQ(FFGetLine(buf, sizeof buf, f, FF_UTF8), "");
  EXPECT_EQ(FFGetLineN(buf, sizeof buf, f, FF_UTF8), 4u);
  EXPECT_EQ(FFGetLine(buf, sizeof buf, f, FF_UTF8), nullptr);
  fclose(f);
  f = File("m.txt", "0123456789");
  EXPECT_STREQ(FFGetLine(buf, 8, f, FF_UTF8), "012"); /* size - 5 bytes */
  fclose(f);
  f = File("u.txt", std::string("\xD8\x3D\0a\0\n\0b", 8)); /* a lone high surrogate */
  EXPECT_STREQ(FFGetLine(buf, sizeof buf, f, FF_UNI_BIG), (U8({0xFFFD}) + "a").c_str());
  EXPECT_STREQ(FFGetLine(buf, sizeof buf, f, FF_UNI_BIG), "b");
  fclose(f);
}

TEST_F(Filfo, ReadsFromMemory)
{
  struct Case {
    const char *in;
    MirvakFileFormat ff;
    int32_t zin;
    int len;
  } cases[] = {
    {"[U+4E2D]x", FF_UTF8, 0x4E2D, 8}, {"[u+1f600]", FF_ASCII, 0x1F600, 9},
    {"[U+D800]", FF_UTF8, '[', 1},     {"[U+110000]", FF_UTF8, '[', 1}, /* not scalar values */
    {"\r\nx", FF_UTF8, '\n', 2},       {"\xA4\xA4", FF_BIG5, 0x4E2D, 2},
    {"\x81\x30\x84\x36", FF_GB, 0xA5, 4}, {"\xC3", FF_UTF8, 0xFFFD, 1},
    {"\xFE\xFF\xD8\x3D\xDE\x00", FF_UNI_BIG, 0x1F600, 6}, {"\xDE\x00\x00", FF_UNI_BIG, 0xFFFD, 2},
  };
  for (const Case &c : cases) {
    int len = 0;
    EXPECT_EQ(FFGetRAMXlatToUnicode(c.in, &len, c.ff), c.zin) << c.in;
    EXPECT_EQ(len, c.len) << c.in;
  }
}

/* ---- Writing ------------------------------------------------------------------- */

TEST_F(Filfo, WritesEachFormat)
{
  struct Case {
    MirvakFileFormat ff;
    std::string text, bytes;
    u32 violations;
  } cases[] = {
    {FF_GB, U8({0x1F600, 0xA5, 0x4E02, 0x452, 0x10000, 0x10FFFF}),
     "\x94\x39\xFC\x36\x81\x30\x84\x36\x81\x40\x81\x30\xD3\x30\x90\x30\x81\x30\xE3\x32\x9A\x35", 0},
    {FF_BIG5, U8({0x1F600, 0x5140, 0x55C0}), "[U+1F600]\xA4\x61\xDC\xD1", 1},
    {FF_LATIN1, U8({0x20AC, 0x100, 0xE9, 0x85, 0x81, 0x9D, 0x80}), "\x80[U+0100]\xE9[U+0085]\x81\x9D[U+0080]", 3},
    {FF_ASCII, "a" + U8({0xE9}) + "\n", "a[U+00E9]\r\n", 1},
    {FF_MACROMAN, U8({0x20AC, 0xC4, 0x4E2D}), "\xDB\x80[U+4E2D]", 1},
    {FF_UNI_LIT, "a\n", std::string("\xFF\xFE" "a\0\r\0\n\0", 8), 0},
    {FF_UNI_BIG, U8({0x1F600}), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), 0},
    {FF_UTF8, "a\nb", "a\r\nb", 0},
    {FF_HZ, "a~" + U8({0x4E2D}) + "b" + U8({0x4E02}), "a~~~{VP~}b[U+4E02]", 1},
  };
  for (const Case &c : cases) {
    FFBooBoo b;
    MVStatus st;
    EXPECT_EQ(Write(c.text, c.ff, &b, &st), c.bytes) << c.ff;
    EXPECT_EQ(st, MV_OK);
    EXPECT_EQ(b.count, c.violations) << c.ff;
  }
  FFBooBoo b;
  Write("ab" + U8({0x1F600}), FF_BIG5, &b);
  EXPECT_EQ(b.first, 0x1F600u);
  EXPECT_EQ(b.pos, 2);
}

TEST_F(Filfo, NewlineStylesAndHZLines)
{
  struct Case {
    const char *style;
    MirvakFileFormat ff;
    std::string bytes;
  } cases[] = {
    {"m", FF_UTF8, "a\r"}, {"x", FF_UTF8, "a\n"}, {"8", FF_UTF8, "a\xE2\x80\xA8"},
    {"9", FF_ASCII, "a\r\n"}, {"m", FF_GB, "a\r"}, {"8", FF_UNI_BIG, std::string("\xFE\xFF\0a\x20\x28", 6)},
  };
  for (const Case &c : cases) {
    SetMirvakNewlineFormatName(c.style);
    EXPECT_EQ(Write("a\n", c.ff), c.bytes) << c.style;
  }
  SetMirvakNewlineFormatName("x");
  CfgOptionUtf8BOM(MV_SET_TRUE); /* a byte-order mark once, also over a text that has one */
  EXPECT_EQ(Write("a", FF_UTF8), "\xEF\xBB\xBF" "a");
  EXPECT_EQ(Write("\xEF\xBB\xBF" "a", FF_UTF8), "\xEF\xBB\xBF" "a");
  CfgOptionUtf8BOM(MV_SET_FALSE);
  SetMirvakNewlineFormatName("8");
  SetMirvakNewlineFormatName("q");
  EXPECT_STREQ(GetMirvakNewlineFormatName(), "8");
  SetMirvakNewlineFormatName("x");
  std::string hz = Write(std::string(100, 'a'), FF_HZ);
  EXPECT_EQ(hz, std::string(75, 'a') + "~\n" + std::string(25, 'a'));
  EXPECT_EQ(Read(hz, FF_HZ), std::string(100, 'a'));
}

TEST_F(Filfo, RefusesWhatItCannotWrite)
{
  MVStatus st;
  Write("x", FF_PICTURE, nullptr, &st);
  EXPECT_EQ(st, MV_ERR_PARAM);
  FFFinish();
  Write("x", FF_BIG5, nullptr, &st);
  EXPECT_EQ(st, MV_ERR_PARAM);
  Write("x", FF_HZ, nullptr, &st);
  EXPECT_EQ(st, MV_ERR_PARAM);
  u32 n;
  EXPECT_EQ(Read("\xA4\xA4", FF_BIG5, &n), U8({0xFFFD}));
}

TEST_F(Filfo, WriteFailureIsReported)
{
  WjAppendStr(w, "some text");
  FILE *f = fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FFWrite(w, f, FF_UTF8, nullptr), MV_ERR_WRITE);
  fclose(f);
}

/* Random text each format can carry survives writing and reading back. */
TEST_F(Filfo, RoundTripsRandomText)
{
  std::mt19937 rng(1234);
  /* what the Latin-1 bytes 0x80-0x9F read as: each must write back as its byte */
  std::set<ZiNum> latin1High;
  for (int c = 0x80; c <= 0x9F; c++) {
    std::string r = Read(std::string(1, (char)c), FF_LATIN1);
    latin1High.insert(ZiNumber(r.c_str()));
  }
  auto pool = [&](MirvakFileFormat ff) {
    std::vector<ZiNum> p = {'\n', 'a', 'Z', '~', '{', '}', ' '};
    uc two[2], four[4];
    for (ZiNum z = 0x80; z <= 0x10FFFF; z += (z < 0x10000 ? 1 : 97)) {
      if (!ZinIsLegal(z) || z == 0xFEFF || z == 0x2028 || z == 0x2029) continue;
      MVBool ok = 0;
      switch (ff) {
      case FF_UTF8: case FF_UNI_BIG: case FF_UNI_LIT: ok = 1; break;
      case FF_BIG5: ok = UniToB5TwoBytes(z, two) && Big5ToUnicode(two[0], two[1]) == (int32_t)z; break;
      case FF_GB:
        ok = (UniToGBTwoBytes(z, two) && GBToUnicode(two[0], two[1]) == (int32_t)z) ||
             (!UniToGBTwoBytes(z, two) && UniToGB4(z, four) == MV_OK && GB4ToUni(four) == (int32_t)z);
        break;
      case FF_HZ: ok = UniToGBTwoBytesNoExtension(z, two) && GBToUnicode(two[0], two[1]) == (int32_t)z; break;
      case FF_LATIN1: ok = (z >= 0xA0 && z <= 0xFF) || latin1High.count(z); break;
      default: break;
      }
      if (ok) p.push_back(z);
    }
    for (ZiNum z = 0x20; z < 0x7F; z++) p.push_back(z);
    return p;
  };
  const MirvakFileFormat formats[] = {FF_UTF8, FF_UNI_BIG, FF_UNI_LIT, FF_BIG5, FF_GB, FF_HZ, FF_ASCII, FF_LATIN1};
  for (MirvakFileFormat ff : formats) {
    std::vector<ZiNum> p = pool(ff);
    for (int round = 0; round < 4; round++) {
      std::string text;
      char b[4];
      for (int i = 0; i < 3000; i++) text.append(b, (size_t)ZinToMBC(p[rng() % p.size()], b));
      FFBooBoo bw;
      std::string bytes = Write(text, ff, &bw);
      u32 n;
      EXPECT_EQ(bw.count, 0u) << ff;
      EXPECT_EQ(Read(bytes, ff, &n), text) << ff;
      EXPECT_EQ(n, 0u) << ff;
    }
  }
  /* MacRoman: its whole table */
  std::string text;
  for (int c = 0x20; c <= 0xFF; c++) {
    if (c == 0x7F) continue;
    std::string one(1, (char)c);
    text += Read(one, FF_MACROMAN);
  }
  EXPECT_EQ(Read(Write(text, FF_MACROMAN), FF_MACROMAN), text);
}

/* ---- Code tables ------------------------------------------------------------------- */

TEST_F(Filfo, CodeTables)
{
  uc b[4];
  ASSERT_TRUE(UniToGBTwoBytes(0x4E02, b));
  EXPECT_EQ(b[0], 0x81);
  EXPECT_EQ(b[1], 0x40);
  EXPECT_FALSE(UniToGBTwoBytesNoExtension(0x4E02, b));
  ASSERT_TRUE(UniToGBTwoBytes(0xF92C, b));
  EXPECT_EQ(b[0] << 8 | b[1], 0xFD9C);
  EXPECT_EQ(UniToGB4(0x110000, b), MV_ERR_PARAM);
  EXPECT_EQ(UniToGB4(0x4E2D, b), MV_ERR_PARAM); /* has a two-byte code */
  const uc pastBMP[4] = {0x84, 0x31, 0xA5, 0x30};
  EXPECT_EQ(GB4ToUni(pastBMP), FF_ILLEGAL);
  const uc b5[2] = {0xA4, 0x40};
  EXPECT_TRUE(IsOriginalBig5(b5));
  const uc b5x[2] = {0xF9, 0xD6};
  EXPECT_FALSE(IsOriginalBig5(b5x));
  const uc gbx[2] = {0xD7, 0xFA};
  EXPECT_FALSE(IsOriginalGB(gbx));
  const u16 arr[] = {1, 5, 9};
  EXPECT_EQ(Bsearch16(5, arr, 3), 1u);
  EXPECT_EQ(Bsearch16(6, arr, 3), 3u);
}

TEST_F(Filfo, ShortOrMissingTablesLeaveBig5AndGBUnavailable)
{
  FFFinish();
  MvTestWriteFile(dir + "/M4DB/b5puni.mirvakbin", std::string(100, 'x'));
  FFInitialize();
  EXPECT_FALSE(FFBig5Available());
  EXPECT_FALSE(FFGBAvailable());
  EXPECT_EQ(Big5ToUnicode(0xA4, 0xA4), FF_ILLEGAL);
  EXPECT_EQ(GBToUnicode(0xD6, 0xD0), FF_ILLEGAL);
}

TEST_F(Filfo, CompatibilityCharacters)
{
  struct Case {
    ZiNum in, out;
  } cases[] = {
    {0xFA6C, 0x242EE}, {0x2F868, 0x2136A}, {0xF900, 0x8C48}, {0xFA0E, 0xFA0E}, {0x2F800, 0x4E3D},
    {0xFF21, 0x41},    {0xFE47, 0xFE47},   {0xFE70, 0x064B}, {0xFEF5, 0x0644}, {0xFF9E, 0x309B},
    {0xFFE3, 0xFFE3},  {0x4E2D, 0x4E2D},   {0xEFA0, 0x268A}, {0xE123, 0xE123},
  };
  for (const Case &c : cases) EXPECT_EQ(FFXlatCompatible(c.in), c.out) << std::hex << c.in;
  EXPECT_EQ(FFXlatCompatibleKangxiRadical(0x41), 0x41u);
}

/* ---- Formats and detection ------------------------------------------------------------ */

TEST_F(Filfo, NamesAndLabels)
{
  EXPECT_STREQ(FFDescriptionString(FF_UNI_BIG, FF_CONTEXT_SAVE_AS), "Unicode UTF-16 (recommended, international)");
  EXPECT_STREQ(FFDescriptionString(FF_UNI_BIG, FF_CONTEXT_OPEN_AS), "Unicode UTF-16 (ISO 10646, international)");
  EXPECT_STREQ(FFDescriptionString(FF_BIG5, FF_CONTEXT_MINIMAL), "Big5+");
  EXPECT_STREQ(FFDescriptionString(77, FF_CONTEXT_MINIMAL), "Unknown");
  MirvakFileFormat ff = 0;
  EXPECT_EQ(ReadFileFormatSpec("CHARSET='GB2312'", &ff), MV_OK);
  EXPECT_EQ(ff, FF_GB);
  EXPECT_EQ(ReadFileFormatSpec("charset=\"UTF-16LE\" x", &ff), MV_OK);
  EXPECT_EQ(ff, FF_UNI_LIT);
  EXPECT_EQ(ReadFileFormatSpec("charset=koi8", &ff), MV_NOT_OK);
  EXPECT_EQ(ReadFileFormatSpec("code=utf8", &ff), MV_NOT_OK);
  EXPECT_EQ(FFormatFromShortName("ISO-8859-1", 10), FF_LATIN1);
  EXPECT_EQ(FFormatFromShortName("", 0), FF_UNKNOWN);
  EXPECT_EQ(GetUnsupportedFileFormatFromExtension(".ZIP"), FF_ZIP);
  EXPECT_EQ(GetUnsupportedFileFormatFromExtension(".odp"), FF_ODP);
  EXPECT_EQ(FF_ODP, 95);
  EXPECT_TRUE(FFormatIsText(FF_MACROMAN));
  EXPECT_FALSE(FFormatIsText(FF_FLASH));
}

TEST_F(Filfo, Detection)
{
  MvTestWriteFile(dir + "/M4DB/formats.mirvak", "charset=gb\n*.gbt*\n\nbogus\n*.none*\ncharset=big5\n*.bg*\n");
  struct Case {
    const char *name;
    std::string bytes;
    MirvakFileFormat ff;
  } cases[] = {
    {"a.xml", "<?XML VERSION=\"1.0\" ENCODING=\"GB2312\"?><a/>", FF_GB},
    {"a.xml", "<?xml version='1.0' encoding='US-ASCII'?>", FF_UTF8},
    {"a.htm", "<meta charset=\"big5\">\xA4\xA4", FF_BIG5},
    {"a.htm", "<meta charset=windows-1252>\xE9", FF_UNKNOWN},
    {"a.htm", "<meta charset=windows-1252> utf-8 \xE9", FF_UTF8},
    {"a.dat", "\xFE\xFF\0a", FF_UNI_BIG},
    {"a.gbt", "plain ascii", FF_GB},        /* a rule overrules a UTF-8 verdict */
    {"a.GBT", "plain ascii", FF_UTF8},      /* the fragment is lower case, the extension is not */
    {"a.bg", "x", FF_BIG5},                 /* one byte: judged by the name */
    {"a.none", "\xFF\xFF\xFF", FF_UNKNOWN}, /* a rule after a bad line knows no format */
    {"n.mirvak", "\xFF\xFE" "a", FF_UNI_LIT},
    {"n.mirvak", "\xD6\xD0", FF_UTF8},
    {"a.zip", "\x80\x81", FF_ZIP},
  };
  for (const Case &c : cases) {
    FILE *f = File(c.name, c.bytes);
    EXPECT_EQ(FFAnalyze(f, (dir + "/" + c.name).c_str()), c.ff) << c.name << " " << c.bytes;
    EXPECT_EQ(ftell(f), 0);
    fclose(f);
  }
  std::string big(300000, 'a');
  FILE *f = File("big.q", big);
  EXPECT_EQ(FFormatFromSignature(f), FF_UNKNOWN);
  fclose(f);
  f = File("big.q", big.substr(1));
  EXPECT_EQ(FFormatFromSignature(f), FF_UTF8);
  fclose(f);
  CfgOptionOpenAsUTF8(MV_SET_TRUE);
  EXPECT_EQ(FFormatFromFileName((dir + "/.bash_history").c_str(), 0), FF_UTF8);
  EXPECT_EQ(FFormatFromFileName("x.TXT", 0), FF_UTF8);
  EXPECT_EQ(FFormatFromFileName("x.TXT", 1), FF_UNKNOWN);
  CfgOptionOpenAsUTF8(MV_SET_FALSE);
}

TEST_F(Filfo, NameConsistencyBeforeSaving)
{
  MvTestWriteFile(dir + "/M4DB/formats.mirvak", "charset=gb\n*.gbt*\n");
  MVBool ok;
  MirvakFileFormat ff = FF_GB;
  EXPECT_EQ(ConfirmNameConsistentWithFormat("x.gbt", &ff, nullptr, &ok), MV_OK);
  EXPECT_TRUE(ok);
  ff = FF_UTF8;
  EXPECT_EQ(ConfirmNameConsistentWithFormat("notes.mirvak", &ff, nullptr, &ok), MV_OK);
  ff = FF_BIG5; /* no display to ask on: the question takes its default, Yes */
  EXPECT_EQ(ConfirmNameConsistentWithFormat("x.gbt", &ff, nullptr, &ok), MV_OK);
  EXPECT_EQ(ff, FF_GB);
}

/* The question is Yes/No/Cancel: Yes takes the implied format, No keeps the
** format but says the name is not consistent, Cancel stops the save. */
static MVAnswer givenAnswer;
static MVQuestion askedQuestion;
static MVAnswer
AnswerWith(MVQuestion question, Vindo *, const char *, const char *)
{
  askedQuestion = question;
  return givenAnswer;
}

TEST_F(Filfo, NameConsistencyFollowsTheAnswer)
{
  MvTestWriteFile(dir + "/M4DB/formats.mirvak", "charset=gb\n*.gbt*\n");
  const MVReportHooks saved = *HookReports();
  MVReportHooks asking = saved;
  asking.ask = AnswerWith;
  HookSetReports(&asking);
  const struct {
    MVAnswer answer;
    MVStatus status;
    MirvakFileFormat ff;
    bool consistent;
  } cases[] = {
    {MV_ANSWER_YES, MV_OK, FF_GB, true},
    {MV_ANSWER_NO, MV_NOT_OK, FF_BIG5, false},
    {MV_ANSWER_CANCEL, MV_ERR_CANCELED, FF_BIG5, false},
  };
  for (const auto &c : cases) {
    givenAnswer = c.answer;
    askedQuestion = MV_QUESTION_OK_CANCEL;
    MirvakFileFormat ff = FF_BIG5;
    MVBool ok = 0;
    EXPECT_EQ(ConfirmNameConsistentWithFormat("x.gbt", &ff, nullptr, &ok), c.status) << c.answer;
    EXPECT_EQ(askedQuestion, MV_QUESTION_YES_NO_CANCEL);
    EXPECT_EQ(ff, c.ff) << c.answer;
    EXPECT_EQ(ok != 0, c.consistent) << c.answer;
  }
  HookSetReports(&saved);
}

TEST_F(Filfo, ReopenMenuKeepsOutsideTextInert)
{
  std::string name = dir + "/it's <b>.txt";
  MvTestWriteFile(name, "<b>{top|bottom}</b> <wow cmd='x'>");
  FILE *f = fopen(name.c_str(), "rb");
  EXPECT_EQ(MakeFmtMenu(w, name.c_str(), f, FF_UTF8), MV_OK);
  fclose(f);
  std::string t = Text();
  EXPECT_NE(t.find("<a href=\"" + name + "\" charset='utf8'>UTF-8 (8-bit UCS Transformation Format)</a>"),
            std::string::npos);
  EXPECT_NE(t.find("[current format]"), std::string::npos);
  /* the samples hold no "<" or "{" of their own */
  size_t at = 0;
  while ((at = t.find(" ...", at)) != std::string::npos) {
    size_t end = t.find('\n', at);
    std::string sample = t.substr(at, end - at);
    EXPECT_EQ(sample.find('<'), std::string::npos) << sample;
    EXPECT_EQ(sample.find('{'), std::string::npos) << sample;
    at = end;
  }
  /* a name with both quotes cannot stand in a link */
  WjWipe(w);
  std::string both = dir + "/a'b\">c";
  MvTestWriteFile(both, "x");
  f = fopen(both.c_str(), "rb");
  MakeFmtMenu(w, both.c_str(), f, FF_UTF8);
  fclose(f);
  EXPECT_EQ(Text().find("<a "), std::string::npos);
}

TEST_F(Filfo, UnsavableCharactersAreCountedAndToldOf)
{
  FFBooBoo b;
  EXPECT_EQ(Write(U8({0x1F600}), FF_BIG5, &b), "[U+1F600]");
  char l1[100], l2[100];
  FFBooBooMessage(&b, FF_BIG5, l1, sizeof l1, l2, sizeof l2);
  EXPECT_STREQ(l1, "1 character could not be saved as Big5+.");
  EXPECT_STREQ(l2, ("First unsavable character is " + U8({0x1F600}) + " [U+1F600].").c_str());
  Write(U8({0x1F600, 0x1F601}), FF_ASCII, &b);
  FFBooBooMessage(&b, FF_ASCII, l1, sizeof l1, l2, sizeof l2);
  EXPECT_STREQ(l1, "2 characters could not be saved as ASCII.");
}

TEST_F(Filfo, PicturePageKeepsTheNameInert)
{
  EXPECT_EQ(FFWritePicturePage(w, "/pics/2A6D6<b>.png"), MV_OK);
  std::string t = Text();
  EXPECT_EQ(t.substr(0, t.find('\n')), "Picture File 2A6D6" + U8({0xFF1C}) + "b>.png:");
  EXPECT_NE(t.find("(2A6D6 is Unicode for " + U8({0x2A6D6}) + ")"), std::string::npos);
  EXPECT_NE(t.find("<center><img row='8/8' src='/pics/2A6D6<b>.png'></center>"), std::string::npos);
  WjWipe(w);
  FFWritePicturePage(w, "/pics/it's \"x\".png"); /* cannot be quoted: no picture */
  EXPECT_EQ(Text().find("<img"), std::string::npos);
  WjWipe(w);
  FFWritePicturePage(w, "/pics/cat.png"); /* "ca" is no CJK code point */
  EXPECT_EQ(Text().rfind("Picture File cat.png:\n<center><img row='1/8'", 0), 0u);
}

/* ---- RTF --------------------------------------------------------------------------- */

TEST_F(Filfo, RtfReader)
{
  struct Case {
    std::string rtf, text;
  } cases[] = {
    {"{\\rtf1 {\\b bold}\\par next}", "<b>bold</b>\n\nnext"},
    {"{\\rtf1\\uc1 \\u20013?}", U8({0x4E2D})},
    {"{\\rtf1{\\fonttbl{\\f1\\fcharset134 SimSun;}}\\f1 \\'d6\\'d0a}", U8({0x4E2D}) + "a"},
    {"{\\rtf1{\\fonttbl{\\f2\\fcharset136 x;}}\\f2\\'a4\\'a4}", U8({0x4E2D})},
    {"{\\rtf1{\\header h}{\\footer f}{\\footnote n}{\\pict 00}{\\*\\x y}{\\info i}{\\stylesheet s}{\\colortbl;}t}", "t"},
    {"{\\rtf1 x\\super 23\\nosupersub 4}", "x" + U8({0xB2, 0xB3}) + "4"},
    {"{\\rtf1 \\i a\\ul b\\ulnone\\i0 c}", "<i>a</i><i><u>b</u></i>c"},
    {"{\\rtf1 a\\cell b\\row c\\par\\par}", "a\tb\nc"},
    {"{\\rtf1 \\u-10179?\\u-8704?}", U8({0x1F600})},             /* a surrogate pair */
    {"{\\rtf1 \\u55296?x}", U8({0xFFFD}) + "x"},                 /* lone surrogates are U+FFFD */
    {"{\\rtf1 \\u55296?\\u-10179?\\u-8704?}", U8({0xFFFD, 0x1F600})},
    {"{\\rtf1 x\\u-8704?\\u55296?}", "x" + U8({0xFFFD, 0xFFFD})},
    {"{\\rtf1 \\u9999999?\\u0?}", U8({0xFFFD, 0xFFFD})},         /* not scalar values */
    {"{\\rtf1 \\\\\\{\\}}", "\\{}"},
    {"{\\rtf1{\\fonttbl{\\f-3\\fcharset134 x;}}\\f-3\\'d6\\'d0}", U8({0x4E2D})},
  };
  for (const Case &c : cases) {
    Twxt *t = TwxtNew();
    EXPECT_EQ(GetRtfClip(t, c.rtf.data(), c.rtf.size()), MV_OK);
    std::string s((size_t)TwxtNBytes(t) + 1, 0);
    TwxtSeekStart(t);
    s.resize((size_t)TwxtRead(t, s.data(), TwxtNBytes(t), TwxtNBytes(t) + 1));
    EXPECT_EQ(s, c.text) << c.rtf;
    TwxtFree(t);
  }
}

TEST_F(Filfo, RtfReaderStaysInsideItsData)
{
  /* deep nesting, and data without a terminator that ends inside escapes */
  std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "x" + std::string(100000, '}') + "b}";
  const char *tails[] = {"{\\rtf1 a\\'4", "{\\rtf1 a\\u12", "{\\rtf1 a\\", "{\\rtf1 a\\fcharset"};
  Twxt *t = TwxtNew();
  EXPECT_EQ(GetRtfClip(t, deep.data(), deep.size()), MV_OK);
  EXPECT_EQ(TwxtNBytes(t), 2); /* "ab": the deepest group is skipped */
  for (const char *tail : tails) {
    size_t n = strlen(tail);
    std::vector<char> exact(tail, tail + n); /* no terminator after the data */
    TwxtWipe(t);
    EXPECT_EQ(GetRtfClip(t, exact.data(), n), MV_OK) << tail;
  }
  TwxtFree(t);
}

} // namespace
