/* Pictures: names and tags, the three readers, scaling, the cache with its
** remembered failures, drawing slices, and the picture database's keys. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "dict/ch_picdesc.h"
#include "disco_testutil.h"
#include "draw/ch_pic.h"
#include "draw/ch_picdb.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

namespace {

/* A JPEG of w x h pixels; gray, or RGB when rgb. pixel(x, y) gives the
** value of every component. */
std::string
MakeJpeg(int w, int h, bool rgb, int (*pixel)(int, int))
{
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  unsigned char *mem = nullptr;
  unsigned long size = 0;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = rgb ? 3 : 1;
  c.in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row((size_t)w * (rgb ? 3 : 1));
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; x++)
      for (int k = 0; k < (rgb ? 3 : 1); k++) row[(size_t)x * (rgb ? 3 : 1) + k] = (unsigned char)pixel(x, (int)c.next_scanline);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out((const char *)mem, size);
  free(mem);
  return out;
}

void
Put16(std::string &s, size_t at, unsigned v)
{
  s[at] = (char)(v & 0xFF);
  s[at + 1] = (char)(v >> 8);
}

void
Put32(std::string &s, size_t at, unsigned v)
{
  for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (8 * i));
}

/* A BMP of w x h with the given bits per pixel; with 1 bit, the left column
** is ink (0 in the file) and the rest paper. */
std::string
MakeBmp(int w, int h, int bits = 1)
{
  size_t rowLen = (((size_t)w * bits + 31) / 32) * 4;
  std::string s(62 + rowLen * h, '\xFF');
  s[0] = 'B';
  s[1] = 'M';
  Put32(s, 2, (unsigned)s.size());
  Put32(s, 6, 0);
  Put32(s, 10, 62);
  Put32(s, 14, 40);
  Put32(s, 18, (unsigned)w);
  Put32(s, 22, (unsigned)h);
  Put16(s, 26, 1);
  Put16(s, 28, (unsigned)bits);
  Put32(s, 30, 0);
  for (int y = 0; y < h; y++) s[62 + rowLen * y] = 0x7F; /* leftmost pixel ink */
  return s;
}

/* A 1-bit PCX of w x h, bytes per line bpl, every row "0x80 then 0": the left
** column set; rows coded as runs. */
std::string
MakePcx(int w, int h, int bpl)
{
  std::string s(128, '\0');
  s[0] = 0x0A;
  s[1] = 5;
  s[2] = 1;
  s[3] = 1;
  Put16(s, 8, (unsigned)(w - 1));
  Put16(s, 10, (unsigned)(h - 1));
  Put16(s, 66, (unsigned)bpl);
  for (int y = 0; y < h; y++) {
    s += (char)0xC1; /* a run of one 0x80 */
    s += (char)0x80;
    if (bpl > 1) {
      s += (char)(0xC0 | (bpl - 1));
      s += '\0';
    }
  }
  return s;
}

class Pic : public ::testing::Test {
protected:
  std::string data, pics;
  void SetUp() override
  {
    data = MvTestDir("pic");
    pics = data + "/Pictures/";
    ASSERT_EQ(mkdir((data + "/M4DB").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(pics.c_str(), 0700), 0);
    setenv("MIRVAK_DATA", data.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_PATH | CORE_FRESH), MV_OK);
    FlushPics();
  }
  void TearDown() override
  {
    FlushPics();
    SorryResetForTests();
  }
  void Write(const std::string &name, const std::string &bytes) { MvTestWriteFile(pics + name, bytes); }
};

int
Ramp(int x, int)
{
  return x * 255 / 299;
}

TEST(PicNames, TypeByExtension)
{
  struct {
    const char *name;
    int type;
  } cases[] = {{"a.PCC", 'P'}, {"a.pcx", 'P'}, {"b.Bmp", 'B'}, {"c.jpg", 'J'}, {"a.jpeg", -1},
               {"noext", 0},   {"dir.x/noext", 0}, {"a.", -1}};
  for (auto &c : cases) EXPECT_EQ(PicFileType(c.name), c.type) << c.name;
}

TEST(PicNames, RowAttribute)
{
  struct {
    const char *tag;
    MVStatus st;
    MVRow row, rows;
    const char *name;
  } cases[] = {
      {"<img src='a.jpg' row='2/3'>", MV_OK, 1, 3, "a.jpg"},
      {"<img src='a.jpg' row='3/2'>", MV_OK, 0, 1, "a.jpg"},
      {"<img src='a.jpg' row='0/2'>", MV_OK, 0, 1, "a.jpg"},
      {"<img src='a.jpg'>", MV_OK, 0, 1, "a.jpg"},
      {"<img src='sub\\b.bmp' row='1/1'>", MV_OK, 0, 1, "sub/b.bmp"},
      {"<img src='a.jpg' row='1/101'>", MV_ERR_PARAM, 0, 1, "a.jpg"},
      {"<img row='1/2'>", MV_NOT_OK, 0, 1, nullptr},
      {"img src='a.jpg'", MV_NOT_OK, 0, 1, nullptr},
  };
  for (auto &c : cases) {
    char name[64] = "";
    MVRow row = 9, rows = 9;
    EXPECT_EQ(DecodePicCode(c.tag, &row, &rows, name, sizeof name), c.st) << c.tag;
    EXPECT_EQ(row, c.row) << c.tag;
    EXPECT_EQ(rows, c.rows) << c.tag;
    if (c.name) {
      EXPECT_STREQ(name, c.name) << c.tag;
    }
  }
}

TEST_F(Pic, JpegScaledToRowsOrFittedToTheWidth)
{
  Write("g.jpg", MakeJpeg(300, 400, false, Ramp));
  TestSurface ts(400, 200);
  TestDisco td(ts, 20);
  DiscoSetTextXRange(td.D, 0, 400);
  PictureInfo *p = LoadPicture("g.jpg", 8, td.D, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->height, 160);
  EXPECT_EQ(p->width, 120);
  EXPECT_FALSE(p->rgb);
  /* a narrower window loads its own copy, fitted to its width */
  DiscoSetTextXRange(td.D, 0, 90);
  PictureInfo *q = LoadPicture("g.jpg", 8, td.D, nullptr, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_EQ(q->width, 90);
  EXPECT_EQ(q->height, 120);
  EXPECT_EQ(PicWid(td.D, nullptr, "<img src='g.jpg' row='1/8'>"), 90);
  EXPECT_EQ(MvTestNextReport(), "");
}

TEST_F(Pic, SlicesDrawTheirOwnRowsAndStopAtTheLastRow)
{
  /* black top half, white bottom half: 2 rows of 10 */
  Write("h.jpg", MakeJpeg(20, 20, false, [](int, int y) { return y < 10 ? 0 : 255; }));
  TestSurface ts(40, 30);
  TestDisco td(ts, 10);
  DiscoSetTextXRange(td.D, 0, 40);
  DiscoSetXY(td.D, 0, 0);
  DrawPic(td.D, nullptr, "<img src='h.jpg' row='1/2'>", 20);
  DiscoSetXY(td.D, 0, 15);
  DrawPic(td.D, nullptr, "<img src='h.jpg' row='2/2'>", 20);
  EXPECT_EQ(ts.At(5, 5), 0u);            /* slice 1: black */
  EXPECT_EQ(ts.At(5, 20), ts.kWhite);    /* slice 2: white */
  EXPECT_EQ(ts.At(25, 5), ts.kWhite);    /* right of the picture */
  EXPECT_EQ(ts.At(5, 27), ts.kWhite);    /* below slice 2 */
  EXPECT_TRUE(ts.GuardIntact());
}

TEST_F(Pic, RgbJpegBecomesBlueGreenRedAndRotates)
{
  Write("c.jpg", MakeJpeg(16, 8, true, [](int x, int) { return x < 8 ? 0 : 255; }));
  PictureInfo *p = LoadPicture("c.jpg", 1, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->rgb);
  EXPECT_EQ(p->rowBytes, 64u);
  EXPECT_LT(p->baseAddr[0], 30);
  EXPECT_GT(p->baseAddr[15 * 4 + 2], 220);
  EXPECT_EQ(p->baseAddr[3], 0);
  PictureInfo *r = LoadPicture("c.jpg", 1, nullptr, nullptr, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->rotated);
  EXPECT_EQ(r->width, 8);
  EXPECT_EQ(r->height, 16);
  /* the source's left half is now the top half */
  EXPECT_LT(r->baseAddr[0], 30);
  EXPECT_GT(r->baseAddr[15 * r->rowBytes], 220);
}

TEST_F(Pic, OneBitBmpAndPcxAreReadAndStretched)
{
  Write("m.bmp", MakeBmp(10, 20));
  Write("m.pcx", MakePcx(10, 20, 2));
  for (const char *name : {"m.bmp", "m.pcx"}) {
    PictureInfo *p = LoadPicture(name, 1, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->width, 10);
    EXPECT_EQ(p->height, 20);
    EXPECT_EQ(p->baseAddr[0] & 0x80, 0x80) << name;
    EXPECT_EQ(p->baseAddr[0] & 0x40, 0) << name;
    /* two rows of 20: twice as high and wide */
    TestSurface ts(100, 50);
    TestDisco td(ts, 20);
    DiscoSetTextXRange(td.D, 0, 100);
    PictureInfo *s = LoadPicture(name, 2, td.D, nullptr, 0);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->width, 20);
    EXPECT_EQ(s->height, 40);
  }
  EXPECT_EQ(MvTestNextReport(), "");
}

TEST_F(Pic, BadPictureIsReportedOnceThenARule)
{
  Write("deep.bmp", MakeBmp(4, 4, 24));
  TestSurface ts(60, 20);
  TestDisco td(ts, 20);
  const char *tag = "<img src='deep.bmp'>";
  EXPECT_EQ(PicWid(td.D, nullptr, tag), 50);
  EXPECT_EQ(MvTestNextReport(), "Image error (200):\nBad picture: deep.bmp (not OK)");
  DiscoSetXY(td.D, 0, 0);
  DrawPic(td.D, nullptr, tag, 50);
  EXPECT_EQ(PicWid(td.D, nullptr, tag), 50);
  EXPECT_EQ(MvTestNextReport(), "") << "a failure is remembered, not reported again";
  bool ink = false;
  for (int y = 0; y < 20; y++) ink |= ts.At(10, y) == 0;
  EXPECT_TRUE(ink) << "the rule stands in the picture's place";
}

/* Two documents on screen, redrawn again and again: the first shows a
** picture in three rows and then a picture that cannot be read; the second,
** opened after the first was drawn, the same picture in one row. Each redraw
** asks the cache for the three, and the failure stays remembered: it is
** reported once, and the pictures that were read are not read again. */
TEST_F(Pic, AFailureIsReportedOnceWhileOtherPicturesAreRedrawn)
{
  Write("tall.jpg", MakeJpeg(20, 60, false, Ramp));
  Write("rgb.bmp", MakeBmp(4, 4, 24));
  std::vector<std::string> reports;
  PictureInfo *three = nullptr, *one = nullptr;
  for (int redraw = 0; redraw < 7; redraw++) {
    for (int row = 0; row < 3; row++) {
      PictureInfo *p = LoadPicture("tall.jpg", 3, nullptr, nullptr, 0);
      ASSERT_NE(p, nullptr);
      if (three == nullptr) three = p;
      EXPECT_EQ(p, three) << "redraw " << redraw;
    }
    EXPECT_EQ(LoadPicture("rgb.bmp", 1, nullptr, nullptr, 0), nullptr);
    if (redraw == 0) continue; /* the second document is not open yet */
    PictureInfo *p = LoadPicture("tall.jpg", 1, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    if (one == nullptr) one = p;
    EXPECT_EQ(p, one) << "redraw " << redraw;
    for (std::string r; !(r = MvTestNextReport()).empty();) reports.push_back(r);
  }
  ASSERT_EQ(reports.size(), 1u) << reports[1];
  EXPECT_EQ(reports[0], "Image error (200):\nBad picture: rgb.bmp (not OK)");
}

/* A miss takes the oldest entry by position, never one just found: after
** the cache is full, the picture loaded first goes, and the entry after a
** picture found last stays. */
TEST_F(Pic, TheCacheReusesItsOldestEntry)
{
  for (int i = 0; i <= PIC_CACHE_SIZE; i++) Write("p" + std::to_string(i) + ".bmp", MakeBmp(4, 4));
  for (int i = 0; i < PIC_CACHE_SIZE; i++)
    ASSERT_NE(LoadPicture(("p" + std::to_string(i) + ".bmp").c_str(), 1, nullptr, nullptr, 0), nullptr) << i;
  ASSERT_NE(LoadPicture("p50.bmp", 1, nullptr, nullptr, 0), nullptr);
  ASSERT_NE(LoadPicture(("p" + std::to_string(PIC_CACHE_SIZE) + ".bmp").c_str(), 1, nullptr, nullptr, 0), nullptr);
  /* what is still cached is found without its file */
  for (int i : {0, 51, 1})
    ASSERT_EQ(remove((pics + "p" + std::to_string(i) + ".bmp").c_str()), 0);
  EXPECT_NE(LoadPicture("p51.bmp", 1, nullptr, nullptr, 0), nullptr) << "a picture just used pushed out the next one";
  EXPECT_NE(LoadPicture("p1.bmp", 1, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(MvTestNextReport(), "");
  EXPECT_EQ(LoadPicture("p0.bmp", 1, nullptr, nullptr, 0), nullptr) << "the oldest entry was reused";
  EXPECT_EQ(MvTestNextReport(), "Image error (100):\nNot found: p0.bmp");
}

/* A document showing more pictures than the cache holds, one of them
** missing: every redraw passes all of them through the cache, and the
** missing one is still reported once, as its failure is remembered apart
** from the entries the good pictures take in turn. */
TEST_F(Pic, AFailureStaysRememberedWhileMorePicturesThanTheCacheHoldsPass)
{
  for (int extra : {-1, 0, 1, 60}) {
    FlushPics();
    int good = PIC_CACHE_SIZE + extra;
    for (int i = 1; i <= good; i++) Write("p" + std::to_string(i) + ".bmp", MakeBmp(4, 4));
    TestSurface ts(60, 20);
    TestDisco td(ts, 20);
    int reports = 0;
    for (int redraw = 0; redraw < 5; redraw++) {
      for (int i = 0; i <= good; i++) {
        std::string tag = i == 0 ? "<img src=nosuch.bmp row=1/1>" : "<img src=p" + std::to_string(i) + ".bmp row=1/1>";
        EXPECT_EQ(PicWid(td.D, nullptr, tag.c_str()) == 50, i == 0) << tag;
      }
      for (std::string r; !(r = MvTestNextReport()).empty();) {
        EXPECT_EQ(r, "Image error (100):\nNot found: nosuch.bmp");
        reports++;
      }
    }
    EXPECT_EQ(reports, 1) << good << " good pictures";
  }
  /* a flush forgets the failure: the picture is looked for again */
  FlushPics();
  EXPECT_EQ(LoadPicture("nosuch.bmp", 1, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(MvTestNextReport(), "Image error (100):\nNot found: nosuch.bmp");
}

/* A name that is no picture file (another extension) is reported as a bad
** picture, once, and leaves a rule; so is the document's own file, named by
** its full path or beside it, with the report saying it is the document. */
TEST_F(Pic, ANameThatIsNoPictureFileIsReported)
{
  std::string docDir = MvTestDir("pic-self");
  static std::string docPath;
  docPath = docDir + "/self.txt";
  MvTestWriteFile(docPath, "<img src='" + docPath + "' row='1/1'>\n");
  MvTestWriteFile(docDir + "/notes.png", "not read");
  PicDocumentPathFn plugged = PicSetDocumentPathFn([](Wenjian *) -> const char * { return docPath.c_str(); });
  Wenjian *doc = (Wenjian *)&docPath; /* only handed to the hook */
  TestSurface ts(60, 20);
  TestDisco td(ts, 20);
  for (const std::string &name : {docPath, std::string("self.txt"), std::string("./self.txt"), std::string("notes.png")}) {
    std::string tag = "<img src='" + name + "' row='1/1'>";
    EXPECT_EQ(PicWid(td.D, doc, tag.c_str()), 50) << name;
    std::string why = name == "notes.png" ? "parameter error" : "the document itself, not a picture";
    EXPECT_EQ(MvTestNextReport(), "Image error (200):\nBad picture: " + name + " (" + why + ")");
    DrawPic(td.D, doc, tag.c_str(), 50);
    EXPECT_EQ(MvTestNextReport(), "") << name << ": reported once";
  }
  PicSetDocumentPathFn(plugged);
}

TEST_F(Pic, MissingPictures)
{
  TestSurface ts(60, 20);
  TestDisco td(ts, 20);
  /* named with U+7550: silently a rule */
  DrawPic(td.D, nullptr, "<img src='\xE7\x95\x90x.jpg'>", 50);
  EXPECT_EQ(MvTestNextReport(), "");
  EXPECT_EQ(LoadPicture("gone.jpg", 1, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(MvTestNextReport(), "Image error (100):\nNot found: gone.jpg");
  /* names that would leave the folders are refused, not looked for */
  MvTestWriteFile(data + "/M4DB/x.bmp", MakeBmp(4, 4));
  for (const char *name : {"../M4DB/x.bmp", "/etc/x.bmp", "a/../../M4DB/x.bmp"}) {
    EXPECT_EQ(LoadPicture(name, 1, nullptr, nullptr, 0), nullptr) << name;
    EXPECT_NE(MvTestNextReport().find("name error"), std::string::npos) << name;
  }
}

/* A picture is looked for beside its document first; two documents in two
** folders, each beside a picture of the same name, show each its own, and
** a picture missing beside one of them is still found beside the other. */
TEST_F(Pic, DocumentFolderIsTriedFirst)
{
  static std::string docPath[2];
  int widths[2] = {6, 8};
  for (int i = 0; i < 2; i++) {
    std::string docDir = MvTestDir("pic-doc" + std::to_string(i));
    MvTestWriteFile(docDir + "/near.bmp", MakeBmp(widths[i], 3));
    if (i == 1) MvTestWriteFile(docDir + "/only.bmp", MakeBmp(5, 3));
    docPath[i] = docDir + "/doc.txt";
  }
  PicDocumentPathFn plugged =
      PicSetDocumentPathFn([](Wenjian *w) -> const char * { return ((std::string *)w)->c_str(); });
  Wenjian *docs[2] = {(Wenjian *)&docPath[0], (Wenjian *)&docPath[1]}; /* only handed to the hook */
  for (int round = 0; round < 2; round++)
    for (int i = 0; i < 2; i++) {
      PictureInfo *p = LoadPicture("near.bmp", 1, nullptr, docs[i], 0);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->width, widths[i]) << "document " << i << ", round " << round;
    }
  EXPECT_EQ(LoadPicture("only.bmp", 1, nullptr, docs[0], 0), nullptr);
  EXPECT_EQ(MvTestNextReport(), "Image error (100):\nNot found: only.bmp");
  PictureInfo *p = LoadPicture("only.bmp", 1, nullptr, docs[1], 0);
  ASSERT_NE(p, nullptr) << "the failure beside the other document is not this one's";
  EXPECT_EQ(p->width, 5);
  PicSetDocumentPathFn(plugged);
}

TEST_F(Pic, DamagedFilesGiveReportsNeverACrash)
{
  std::string bmp = MakeBmp(16, 16), pcx = MakePcx(16, 16, 2), jpg = MakeJpeg(32, 32, true, Ramp);
  std::string hugeBmp = bmp, negBmp = bmp, farBmp = bmp, widePcx = pcx, hugePcx = pcx;
  Put32(hugeBmp, 18, 0x7FFFFFFF);
  Put32(negBmp, 22, 0xFFFFFFF0u);
  Put32(farBmp, 10, 0xFFFFFFF0u);
  Put16(widePcx, 8, 200);  /* 201 wide in 2 bytes a line */
  Put16(hugePcx, 10, 0xFFFF);
  Put16(hugePcx, 66, 0xFFFF);
  Put16(hugePcx, 8, 0xFFFF);
  struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"short.bmp", bmp.substr(0, 40)}, {"cut.bmp", bmp.substr(0, bmp.size() - 8)},
      {"huge.bmp", hugeBmp},            {"neg.bmp", negBmp},
      {"far.bmp", farBmp},              {"empty.bmp", ""},
      {"cut.pcx", pcx.substr(0, 140)},  {"wide.pcx", widePcx},
      {"huge.pcx", hugePcx},            {"head.pcx", pcx.substr(0, 60)},
      {"junk.jpg", "not a jpeg at all"}, {"empty.jpg", ""},
      {"cut.jpg", jpg.substr(0, 200)},
  };
  for (auto &c : cases) {
    Write(c.name, c.bytes);
    PictureInfo *p = LoadPicture(c.name, 1, nullptr, nullptr, 0);
    std::string report = MvTestNextReport();
    /* a JPEG cut short still decodes as far as it goes, in gray */
    if (p == nullptr) {
      EXPECT_NE(report, "") << c.name;
    } else {
      EXPECT_EQ(std::string(c.name), "cut.jpg");
    }
  }
}

TEST_F(Pic, TilingCoversTheRectangle)
{
  Write("t.bmp", MakeBmp(8, 4));
  TestSurface ts(30, 12);
  TestDisco td(ts, 20);
  MVRect r = {2, 2, 20, 8};
  EXPECT_EQ(TileRectWithPicture(td.D, &r, "t.bmp", 0, 0), MV_OK);
  EXPECT_EQ(ts.At(2, 2), 0u);
  EXPECT_EQ(ts.At(10, 6), 0u);  /* second column, second row */
  EXPECT_EQ(ts.At(26, 2), ts.kWhite) << "clipped to the rectangle";
  EXPECT_EQ(TileRectWithPicture(td.D, &r, "none.bmp", 0, 0), MV_NOT_OK);
  EXPECT_TRUE(ts.GuardIntact());
}

TEST(PicDb, Keys)
{
  uc key[PICDB_KEY_MAX + 1];
  size_t n = MakePictureDatabaseKey("\xE4\xB8\xAD" "1", ".jpg", key);
  EXPECT_EQ(std::string((char *)key, n), std::string("\x01" "4e2d1.jpg"));
  n = MakePictureDatabaseKey("\xE4\xB8\xAD" "1", ".pcc", key);
  EXPECT_EQ(std::string((char *)key, n), std::string("\x01" "4e2d1.pcc"));
  n = MakePictureDatabaseKey("Mirvak", ".jpg", key);
  EXPECT_EQ(std::string((char *)key, n), std::string("\x01mirvak.jpg"));
  std::string longName(507, 'a');
  EXPECT_EQ(MakePictureDatabaseKey(longName.c_str(), ".jpg", key), 0u);
  EXPECT_EQ(MakePictureDatabaseKey(longName.substr(1).c_str(), ".jpg", key), 511u);
}

/* A picture database in the data folder, filled by mvpicdb. */
class PicDbFilled : public Pic {
protected:
  std::string db, tree, src;
  void SetUp() override
  {
    Pic::SetUp();
    ASSERT_EQ(MirvakStartCore(CORE_TREE | CORE_STORE), MV_OK);
    db = data + "/M4DB/" PICDB_DB_NAME;
    tree = data + "/M4DB/" PICDB_TREE_NAME;
    src = MvTestDir("picdb-src");
  }
  void TearDown() override
  {
    BlwckFinish();
    Pic::TearDown();
  }
  MvTestRunResult Put(const std::string &name, const std::string &file, const std::string &bytes)
  {
    MvTestWriteFile(src + "/" + file, bytes);
    return MvTestRunTool({"mvpicdb", "put", db, tree, name, src + "/" + file});
  }
};

TEST_F(PicDbFilled, PicturesWithoutExtensionComeFromTheDatabase)
{
  std::string jpg = MakeJpeg(30, 40, false, Ramp);
  ASSERT_EQ(Put("Logo", "logo.jpg", jpg).exitCode, 0);
  ASSERT_EQ(Put("\xE4\xB8\xAD" "1", "z.pcx", MakePcx(10, 20, 2)).exitCode, 0);
  MvTestRunResult got = MvTestRunTool({"mvpicdb", "get", db, tree, "logo.jpg"});
  EXPECT_EQ(got.exitCode, 0);
  EXPECT_EQ(got.out, jpg);
  PictureInfo *p = LoadPicture("Logo", 1, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 'J');
  EXPECT_EQ(p->width, 30);
  /* 中1: its .jpg key is missing, its .pcc key is found */
  p = LoadPicture("\xE4\xB8\xAD" "1", 1, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 'P');
  EXPECT_EQ(p->height, 20);
  EXPECT_EQ(MvTestNextReport(), "");
  EXPECT_EQ(LoadPicture("absent", 1, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(MvTestNextReport(), "Image error (100):\nNot found: absent");
  std::string longName(600, 'a');
  EXPECT_EQ(GetPictureDatabasePositionFromNameAndExtension(longName.c_str(), ".jpg"), -1);
}

/* A picture put again under its name reads back as stored, smaller or
** larger than the one it replaces. */
TEST_F(PicDbFilled, AReplacedPictureReadsBackAsStored)
{
  for (int size : {40, 20, 60}) {
    std::string jpg = MakeJpeg(size, size, false, Ramp);
    ASSERT_EQ(Put("Logo", "logo.jpg", jpg).exitCode, 0);
    MvTestRunResult got = MvTestRunTool({"mvpicdb", "get", db, tree, "logo.jpg"});
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_TRUE(got.out == jpg) << size << ": " << got.out.size() << " bytes, not " << jpg.size();
  }
}

/* A damaged picture database is not passed over in silence: the report
** names the file and the damage (an index that cannot be read, a record
** cut short). */
TEST_F(PicDbFilled, ADamagedDatabaseIsReportedByName)
{
  ASSERT_EQ(Put("Logo", "logo.jpg", MakeJpeg(30, 40, false, Ramp)).exitCode, 0);
  std::string dbBytes = MvTestReadFile(db), treeBytes = MvTestReadFile(tree);
  /* the record file cut in the middle of the picture */
  MvTestWriteFile(db, dbBytes.substr(0, dbBytes.size() - 100));
  EXPECT_EQ(LoadPicture("Logo", 1, nullptr, nullptr, 0), nullptr);
  std::string report = MvTestNextReport();
  EXPECT_NE(report.find("The picture database " + db + " is damaged: the record of Logo.jpg"), std::string::npos)
      << report;
  SorryResetForTests();
  FlushPics(); /* the failure above is remembered */
  /* the index overwritten with other bytes */
  MvTestWriteFile(db, dbBytes);
  MvTestWriteFile(tree, std::string(treeBytes.size(), 'x'));
  EXPECT_EQ(LoadPicture("Logo", 1, nullptr, nullptr, 0), nullptr);
  report = MvTestNextReport();
  EXPECT_NE(report.find("The index " + tree + " cannot be read"), std::string::npos) << report;
}

TEST_F(PicDbFilled, DescriptionsInUtf16AndUtf8ReadAlike)
{
  const std::string text = "A sign \xE4\xB8\xAD.";
  std::string utf16 = "\xFE\xFF";
  for (char16_t c : std::u16string(u"A sign \u4E2D.")) {
    utf16 += (char)(c >> 8);
    utf16 += (char)(c & 0xFF);
  }
  ASSERT_EQ(Put("one", "one.txt", text).exitCode, 0);
  ASSERT_EQ(Put("two", "two.txt", utf16).exitCode, 0);
  ASSERT_EQ(Put("cut", "cut.txt", "\xFE").exitCode, 0);
  std::string got[3];
  MVStatus st[3];
  const char *names[3] = {"one", "two", "cut"};
  for (int i = 0; i < 3; i++) {
    Wenjian *w = WjTemp();
    ASSERT_NE(w, nullptr);
    st[i] = ReadPictureDescription(names[i], w);
    char buf[256];
    WjGoToTop(w);
    WjPos n = TwxtRead(WjText(w), buf, (WjPos)sizeof buf - 1, (WjPos)sizeof buf);
    got[i].assign(buf, n > 0 ? (size_t)n : 0);
    WjFree(w);
  }
  EXPECT_EQ(st[0], MV_OK);
  EXPECT_EQ(st[1], MV_OK);
  EXPECT_EQ(got[0], text);
  EXPECT_EQ(got[1], text);
  EXPECT_EQ(st[2], MV_NOT_OK) << "a mark with no room is damage";
  EXPECT_EQ(got[2], "");
  Wenjian *w = WjTemp();
  EXPECT_EQ(ReadPictureDescription("none", w), MV_ERR_FPOS);
  WjFree(w);
}

TEST_F(PicDbFilled, ToolRefusesWhatTheReaderCannotUse)
{
  struct {
    const char *file;
    std::string bytes;
  } cases[] = {{"a.jpg", "not a jpeg"}, {"a.pcx", "short"}, {"a.gif", "GIF89a"}};
  for (auto &c : cases) {
    MvTestRunResult r = Put("x", c.file, c.bytes);
    EXPECT_EQ(r.exitCode, 1) << c.file;
    EXPECT_NE(r.err.find("mvpicdb: "), std::string::npos) << c.file;
  }
  EXPECT_NE(Put(std::string(600, 'n'), "b.txt", "text").exitCode, 0);
}

} // namespace

/* ---- The picture description window ---------------------------------------------- */

#include "base/ch_tree.h"
#include "dict/ch_dict.h"
#include "dict/ch_uses.h"
#include "shell/ch_event.h"
#include "shell/ch_look.h"
#include "windows_testutil.h"

namespace {

class PicDescWindow : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    MirvakTreeInitialize();
  }
  void Put(const std::string &name, const std::string &file, const std::string &bytes)
  {
    std::string src = dir + "/" + file;
    MvTestWriteFile(src, bytes);
    MvTestRunResult r = MvTestRunTool(
        {"mvpicdb", "put", dir + "/M4DB/" PICDB_DB_NAME, dir + "/M4DB/" PICDB_TREE_NAME, name, src});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  /* As a click on the tag opens it: the whole tag is the one argument. */
  Wenjian *OpenDesc(const char *tag)
  {
    MirvakCommand cmd;
    InitializeMirvakCommand(&cmd, UU_PICDESC);
    AddMirvakCommandArg(&cmd, tag);
    MVStatus st = MV_OK;
    Wenjian *w = UUNewWindowForParsedCommandGetStatus(D, ROW_ANY, &cmd, &st);
    EXPECT_EQ(st, MV_OK) << MVStatusMessage(st) << " " << MvTestNextReport();
    return w;
  }
};

TEST_F(PicDescWindow, ShowsTheStoredDescriptionUnderThePicturesName)
{
  std::string utf16 = "\xFE\xFF";
  for (char16_t c : std::u16string(u"Gate \u95E8\nline 2")) {
    utf16 += (char)(c >> 8);
    utf16 += (char)(c & 0xFF);
  }
  Put("Gate", "gate.txt", utf16);
  /* a selected tag opens the window, blanks and all */
  const char *tag = "<img src='Gate' row='1/2'>";
  Vindo *doc = Open(0, tag);
  ASSERT_NE(doc, nullptr);
  VVSetCurrent(doc);
  WjSetHighlightRange(VVWenjian(doc), 0, (WjPos)strlen(tag));
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  LookupSelection(&e);
  ASSERT_NE(VVCurrent(), doc);
  Wenjian *w = VVWenjian(VVCurrent());
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(WjTitle(w), "Picture Description Gate");
  EXPECT_EQ(DocText(w), "Gate \xE9\x97\xA8\nline 2");
  EXPECT_EQ(UUNumber(w), UU_PICDESC);
  /* the usage keeps the description's key */
  UUsage *u = WjUse(w);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(std::string((const char *)UUKey(u), UUKeyLength(u)), "\x01gate.txt");
  EXPECT_GT(UUFilePos(u), 0);
}

TEST_F(PicDescWindow, NoWindowWithoutADescription)
{
  Put("Gate", "gate.txt", "a gate");
  struct {
    const char *tag;
    MVStatus want;
  } cases[] = {{"<img src='Other'>", MV_ERR_FPOS}, {"<img alt='x'>", MV_NOT_OK}, {nullptr, MV_ERR_PARAM}};
  for (auto &c : cases) {
    MirvakCommand cmd;
    InitializeMirvakCommand(&cmd, UU_PICDESC);
    if (c.tag) AddMirvakCommandArg(&cmd, c.tag);
    MVStatus st = MV_OK;
    EXPECT_EQ(UUNewWindowForParsedCommandGetStatus(D, ROW_ANY, &cmd, &st), nullptr) << (c.tag ? c.tag : "none");
    EXPECT_EQ(st, c.want) << (c.tag ? c.tag : "none");
  }
  Wenjian *w = OpenDesc("<img src='gate'>");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DocText(w), "a gate");
  /* the index names a record the record file cannot give */
  std::string db = dir + "/M4DB/" PICDB_DB_NAME, bytes = MvTestReadFile(db);
  struct {
    std::string file;
    MVStatus want;
  } damaged[] = {{bytes.substr(0, bytes.size() - 3), MV_ERR_READ}, {"", MV_ERR_FNF}};
  for (auto &d : damaged) {
    unlink(db.c_str());
    if (!d.file.empty()) MvTestWriteFile(db, d.file);
    Wenjian *t = WjTemp();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadPictureDescription("gate", t), d.want) << d.file.size();
    WjFree(t);
  }
}

} // namespace
