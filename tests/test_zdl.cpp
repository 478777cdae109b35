/*
** Character descriptions: the model, the stroke type table, record keys and
** bytecode, the store and its loader's checks, the ZDL reader and the
** queries that walk components.
*/
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "mvtest.h"
#include "plat_test.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

namespace {

/* Documents (message lists, outputs) live in the block store: one private
** data folder and store for the whole program. */
struct ZdlEnvironment : ::testing::Environment {
  void SetUp() override
  {
    std::string dir = MvTestDir("zdl-env");
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
  }
  void TearDown() override { BlwckFinish(); }
};
const ::testing::Environment *zdlEnv = ::testing::AddGlobalTestEnvironment(new ZdlEnvironment);

typedef std::vector<uc> Bytes;

Bytes
key(ZiNum z, VarSel v)
{
  uc k[9];
  size_t n = MakeKeyFromZinVar(z, v, k, sizeof k);
  return Bytes(k, k + n);
}

/* An empty store made the loaded one for the test's life. */
struct StoreFixture : ::testing::Test {
  BinZDL *s = nullptr;
  void SetUp() override
  {
    SorryResetForTests();
    s = LoadBinZdlFile(nullptr, nullptr, 0);
    ASSERT_NE(s, nullptr);
    SetTheBinZdl(s);
  }
  void TearDown() override { SetTheBinZdl(nullptr); }
  /* Reads one ZDL text and stores it; the reader's status. */
  MVStatus put(const std::string &xml)
  {
    Miaomiao *mm = NewEmptyMiaomiao();
    MVStatus st = ConvertXmlStringToMiaomiao(xml.c_str(), mm);
    if (st == MV_OK) st = SaveMiaomiaoToBinZDL(mm, s);
    FreeMiaomiao(mm);
    return st;
  }
  /* Stores raw bytecode. */
  void raw(ZiNum z, VarSel v, const Bytes &b) { ASSERT_EQ(SaveBinZdlDescription(s, z, v, b.data(), (u32)b.size()), MV_OK); }
};

const char *JUST_H = "<zdl uni='4E00'><stroke type='h' points='10,64 118,64'/></zdl>";

/* ---- Model ------------------------------------------------------------------ */

TEST(ZdlModel, ClampAndScale)
{
  const long in[] = {-5, 0, 1, 128, 129, 300};
  const int out[] = {0, 0, 1, 128, 128, 128};
  for (int i = 0; i < 6; i++) EXPECT_EQ(ClampCoordinateToZdlGrid(in[i]), out[i]) << in[i];
  struct {
    XYByte box[4];
    MVRect into, want;
  } cases[] = {
      {{0, 0, 128, 128}, {5, 7, 300, 200}, {5, 7, 300, 200}},
      {{64, 64, 128, 128}, {0, 0, 100, 100}, {50, 50, 50, 50}},
      {{1, 1, 2, 2}, {0, 0, 100, 100}, {1, 1, 1, 1}},
      {{128, 128, 64, 64}, {0, 0, 100, 100}, {50, 50, 50, 50}},
  };
  for (auto &c : cases) {
    MVRect r;
    ScaleCoords(&r, &c.into, c.box);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

TEST(ZdlModel, NoodlesChainAndClear)
{
  Miaomiao *mm = NewEmptyMiaomiao();
  Noodle *first = AddNoodleToMiaomiao(mm);
  EXPECT_EQ(first, &mm->noo);
  Noodle *second = AddNoodleToMiaomiao(mm);
  EXPECT_EQ(mm->noo.next, second);
  second->pathData = MirvakStrDup("M 0 0");
  first->nPoints = 2, second->nPoints = 3;
  EXPECT_EQ(MiaomiaoCountCoords(mm), 10u);
  XYByte c[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  MiaomiaoSetCoords(mm, c);
  EXPECT_EQ(second->xy[0], 5);
  ClearMiaomiao(mm);
  EXPECT_EQ(mm->noodleCount, 0u);
  EXPECT_EQ(mm->noo.next, nullptr);
  EXPECT_EQ(mm->ready, MV_READY);
  FreeMiaomiao(mm);
}

TEST(ZdlModel, RadiusFactors)
{
  MVOutlineData od;
  MMInitializeOutlineData(&od, 3, 128, STROKE_STYLE_SONG, 1);
  EXPECT_EQ(od.radiusFactor[0], 13);
  EXPECT_EQ(od.radiusFactor[1], 37);
  EXPECT_FALSE(MMRadiusFactorsDifferentFromDefault(&od));
  MMChangeRadiusFactor(&od, 0, -100);
  EXPECT_EQ(od.radiusFactor[0], 1);
  EXPECT_TRUE(MMRadiusFactorsDifferentFromDefault(&od));
  MMResetRadiusFactors(&od);
  MMChangeRadiusFactor(&od, 0, 100);
  MMChangeRadiusFactor(&od, 1, 100);
  EXPECT_EQ(od.radiusFactor[0], 50);
  EXPECT_EQ(od.radiusFactor[1], 82);
  MMInitializeOutlineData(&od, 3, 128, STROKE_STYLE_PLAIN, 0);
  EXPECT_EQ(od.radiusFactor[0], 0);
  EXPECT_EQ(od.strokeCount, 3u);
}

/* Which strokes (1-based) the radical codes mark over n strokes. */
std::string
marked(const Bytes &codes, size_t n)
{
  std::vector<uc> f(n, 0);
  GetRadStrokesFromDXZQ(codes.data(), codes.size(), f.data(), n);
  std::string s;
  for (size_t i = 0; i < n; i++)
    if (f[i]) s += std::to_string(i + 1) + " ";
  return s;
}

TEST(ZdlModel, RadicalCodes)
{
  EXPECT_EQ(marked({153, 202}, 10), "1 2 3 9 10 ");
  EXPECT_EQ(marked({4, 152}, 10), "4 5 6 ");
  EXPECT_EQ(marked({212}, 10), "1 2 3 4 5 6 7 8 9 10 ");
  EXPECT_EQ(marked({251}, 3), "1 2 3 ");
  RadInfoEntry rads[RADINFO_MAX_RADICALS] = {{30, -1}};
  const uc leadingM[] = {253, 153};
  EXPECT_EQ(RadInfoParse(leadingM, 2, rads, 1), 0);
  const uc withK[] = {253, 252, 9, 153};
  rads[0] = {30, -1};
  ASSERT_EQ(RadInfoParse(withK, 4, rads, 1), 1);
  EXPECT_EQ(rads[0].radical, 9);
  EXPECT_EQ(rads[0].codesAt, 3);
}

/* ---- Stroke type table --------------------------------------------------------- */

TEST(ZdlStrokeTable, PointsNamesAndCurves)
{
  struct {
    const char *name;
    StrokeType type;
    u32 points;
  } cases[] = {{"h", 1, 2}, {"sg", 4, 3}, {"b", 40, 4}, {"o", 39, 2}, {"path", 44, 2}, {"hzwg", 35, 6}, {"hxwg", 46, 6},
               {"hz", 14, 3}, {"hz more", 14, 3}};
  for (auto &c : cases) {
    EXPECT_EQ(MMGetStrokeTypeFromName(c.name), c.type) << c.name;
    EXPECT_EQ(MMStrokeNPoints(c.type), c.points) << c.name;
  }
  EXPECT_EQ(MMGetStrokeTypeFromName(""), 0);
  EXPECT_EQ(MMGetStrokeTypeFromName("zz"), 0);
  EXPECT_EQ(MMGetStrokeTypeFromName("s sg"), 3);
  EXPECT_EQ(strokeInfo[46].fivetype, 4);
  EXPECT_STREQ(strokeInfo[29].ucsName, "HZWG");

  long x[4], y[4];
  InterpolateCurveXY(x, y, 0, 0, 128, 128, 'N');
  EXPECT_EQ(x[1], 0); EXPECT_EQ(y[1], 76); EXPECT_EQ(x[2], 24); EXPECT_EQ(y[2], 98);
  InterpolateCurveXY(x, y, 128, 128, 0, 0, 'N');
  EXPECT_EQ(x[1], 0); EXPECT_EQ(y[1], 76); EXPECT_EQ(x[2], 24); EXPECT_EQ(y[2], 98);
  InterpolateCurveXY(x, y, 0, 0, 10, 10, 'c');
  EXPECT_EQ(x[1], 0); EXPECT_EQ(y[1], 5); EXPECT_EQ(x[2], 5); EXPECT_EQ(y[2], 10);
  InterpolateCurveXY(x, y, 10, 0, 0, 10, 'c');
  EXPECT_EQ(x[1], 5); EXPECT_EQ(y[1], 0); EXPECT_EQ(x[2], 0); EXPECT_EQ(y[2], 5);
}

TEST(ZdlStrokeTable, Adjustments)
{
  long x[ZDL_MAX_POINTS] = {60, 50}, y[ZDL_MAX_POINTS] = {10, 30};
  int n = 1;
  EXPECT_STREQ(AdjustSegsForSomeStrokeTypes(8, "d", &n, x, y), "p");
  long cx[ZDL_MAX_POINTS] = {10, 50}, cy[ZDL_MAX_POINTS] = {20, 60};
  EXPECT_STREQ(AdjustSegsForSomeStrokeTypes(39, "cccc", &n, cx, cy), "cccc");
  EXPECT_EQ(n, 4);
  const long wx[] = {30, 10, 30, 50, 30}, wy[] = {20, 40, 60, 40, 20};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(cx[i], wx[i]);
    EXPECT_EQ(cy[i], wy[i]);
  }
}

/* ---- Keys and bytecode ---------------------------------------------------------- */

TEST(ZdlBytecode, Keys)
{
  EXPECT_EQ(key(0x4E00, 0), (Bytes{0x40, 0x4E, 0x00}));
  EXPECT_EQ(key(0x4E00, 1), (Bytes{0x44, 0x4E, 0x00, 0x01}));
  EXPECT_EQ(key(0x20000, 0), (Bytes{0x42, 0x00, 0x00}));
  EXPECT_EQ(key(0, 0x205), (Bytes{0x08, 0x02, 0x05}));
  EXPECT_EQ(key(0x300, 0), (Bytes{0x23, 0x00}));
  EXPECT_EQ(key(0, 0), (Bytes{0x00}));
  ZiNum z;
  VarSel v;
  const uc notKey[] = {0xA0, 1, 2}, tooManyVar[] = {0x14, 1, 2, 3, 4, 5}, shortKey[] = {0x44, 0x4E, 0x00};
  EXPECT_EQ(GetZinVarFromKey(notKey, 3, &z, &v), 0u);
  EXPECT_EQ(GetZinVarFromKey(tooManyVar, 6, &z, &v), 0u);
  EXPECT_EQ(GetZinVarFromKey(shortKey, 3, &z, &v), 0u); /* announces 4 bytes, holds 3 */
}

Bytes
encode(const Miaomiao *mm)
{
  uc buf[ZDL_BYTECODE_MAX];
  size_t n = ConvertMiaomiaoToBytecode(mm, buf, sizeof buf);
  return Bytes(buf, buf + n);
}

TEST(ZdlBytecode, ScaleBoxForms)
{
  struct {
    XYByte box[4];
    Bytes head;
  } cases[] = {
      {{2, 4, 126, 120}, {0x01, 0x67}},
      {{0, 0, 128, 128}, {0x02, 0, 0, 128, 128}},
      {{1, 0, 128, 128}, {0x02, 1, 0, 128, 128}},
  };
  for (auto &c : cases) {
    Miaomiao *mm = NewEmptyMiaomiao();
    mm->scaled = 1;
    std::memcpy(mm->scalexy, c.box, 4);
    Bytes b = encode(mm);
    EXPECT_EQ(b, c.head);
    Miaomiao *back = NewMiaomiaoFromBytecode(b.data(), b.size(), 1, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->scalexy, c.box, 4), 0);
    FreeMiaomiao(back);
    FreeMiaomiao(mm);
  }
}

TEST(ZdlBytecode, TwoComponentsAndForms)
{
  Miaomiao *mm = NewMiaomiaoFromBytecode((const uc *)"\x10\x4E\x00\x4E\x8C\xD7\x40\x40", 8, 0x4E01, 0);
  ASSERT_NE(mm, nullptr);
  ASSERT_EQ(mm->noodleCount, 2u);
  EXPECT_EQ(mm->noo.compZin, 0x4E00u);
  EXPECT_EQ(mm->noo.next->compZin, 0x4E8Cu);
  EXPECT_EQ(mm->noo.xy[2], 64);
  EXPECT_EQ(mm->noo.next->xy[0], 64);
  EXPECT_EQ(encode(mm), (Bytes{0x10, 0x4E, 0x00, 0x4E, 0x8C, 0xD7, 0x40, 0x40}));
  /* a weight of 0.5 forces the keyed form and survives; a surrogate-range
  ** component is never written as a bare word */
  mm->noo.weight[1] = 0.5f;
  Bytes keyed = encode(mm);
  EXPECT_EQ(keyed[0], 0x08);
  Miaomiao *back = NewMiaomiaoFromBytecode(keyed.data(), keyed.size(), 1, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->noo.weight[1], 0.5f);
  FreeMiaomiao(back);
  mm->noo.weight[1] = 0;
  mm->noo.next->compZin = 0xDC05;
  EXPECT_EQ(encode(mm)[0], 0x08);
  FreeMiaomiao(mm);

  Miaomiao *big = NewEmptyMiaomiao();
  Noodle *c = AddNoodleToMiaomiao(big);
  c->compZin = 0x20000, c->nPoints = 2, c->xy[2] = c->xy[3] = 128;
  Noodle *st = AddNoodleToMiaomiao(big);
  st->isStroke = 1, st->strokeType = 1, st->head = 1, st->tail = 2, st->nPoints = 2;
  Bytes b = encode(big);
  EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 5), (Bytes{0xD8, 0x40, 0xDC, 0x00}));
  EXPECT_EQ(b[9], 0xDC); EXPECT_EQ(b[10], 0x01); EXPECT_EQ(b[11], 0xA1);
  back = NewMiaomiaoFromBytecode(b.data(), b.size(), 1, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->noo.compZin, 0x20000u);
  EXPECT_EQ(back->noo.next->head, 1); EXPECT_EQ(back->noo.next->tail, 2);
  FreeMiaomiao(back);
  FreeMiaomiao(big);
}

TEST(ZdlBytecode, MalformedInputIsRefused)
{
  /* one stroke of type 5: two points */
  Bytes good = {0x00, 0xDC, 0x05, 10, 20, 30, 40};
  Miaomiao *mm = NewMiaomiaoFromBytecode(good.data(), good.size(), 1, 0);
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(mm->noo.strokeType, 5);
  EXPECT_EQ(mm->noo.head, 0);
  FreeMiaomiao(mm);
  const Bytes bad[] = {
      {0x00, 0xDC, 0x05, 10, 20, 30},       /* last coordinate missing */
      {0x00, 0xDC, 0x2F, 10, 20, 30, 40},   /* type 47 */
      {0x00, 0xDC, 0x00, 10, 20, 30, 40},   /* type 0 */
      {0x10, 0x4E, 0x00},                   /* two components cut short */
      {0x10, 0x4E, 0x00, 0x4E, 0x8C, 0x00}, /* their coordinates missing */
      {0x08, 0x00, 10, 20, 30, 40},         /* keyed stroke of type 0 */
      {0x08, 0x08, 0x00, 0x30},             /* keyed type 48 */
      {0x04, 9, 1},                         /* radical bytes past the end */
      {0x02, 1, 2},                         /* long box cut short */
      {0x00, 0xD8, 0x40},                   /* half a surrogate pair */
      {0x00, 0xDC, 0x01, 10, 20, 200, 40},  /* a coordinate off the grid */
      {0x10, 0x4E, 0x00, 0x4E, 0x8C, 0xFE, 200}, /* the same in the short form */
  };
  for (const Bytes &b : bad) EXPECT_EQ(NewMiaomiaoFromBytecode(b.data(), b.size(), 1, 0), nullptr);
  /* a path stroke with non-ASCII text is not encoded */
  Miaomiao *p = NewEmptyMiaomiao();
  Noodle *n = AddNoodleToMiaomiao(p);
  n->isStroke = 1, n->strokeType = STROKE_TYPE_PATH, n->nPoints = 2;
  n->pathData = MirvakStrDup("M 1 1 \xC3\xA9");
  EXPECT_TRUE(encode(p).empty());
  MirvakFree(n->pathData);
  n->pathData = MirvakStrDup("M 1 1 L 5 5");
  Bytes b = encode(p);
  Miaomiao *back = NewMiaomiaoFromBytecode(b.data(), b.size(), 1, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->noo.pathData, "M 1 1 L 5 5");
  FreeMiaomiao(back);
  FreeMiaomiao(p);
}

/* ---- Store ------------------------------------------------------------------ */

TEST(ZdlStore, BucketsArePinned)
{
  const struct {
    ZiNum z;
    u32 bucket;
  } table[] = {{0x0, 0},         {0x1, 20251},      {0x2, 7735},       {0x4E00, 29579}, {0x4E8C, 14006},
               {0x53E3, 9172},   {0x9FA5, 14125},   {0x20000, 31161},  {0x2A6D6, 5984}, {0xF0000, 4333},
               {0x10FFFD, 7507}, {0x1E240, 134}};
  for (auto &t : table) EXPECT_EQ(BinZdlHash(t.z), t.bucket) << std::hex << t.z;
}

TEST_F(StoreFixture, EmptyAndVariants)
{
  ZiNum lo, hi;
  ASSERT_EQ(GetFirstAndLastZinWithDescriptions(s, &lo, &hi), MV_OK);
  EXPECT_EQ(lo, 0xFFFFFFFFu); EXPECT_EQ(hi, 0u);
  EXPECT_FALSE(ZinVarExistsInBinZDL(0x4E00, 0));
  raw(0x4E00, 1, {0x00, 0xDC, 0x01, 1, 2, 3, 4});
  raw(0x4E00, 0, {0x00, 0xDC, 0x03, 1, 2, 3, 4});
  EXPECT_EQ(std::memcmp(s->data, key(0x4E00, 0).data(), 3), 0);
  VarSel v = 99;
  ASSERT_EQ(GetFirstVarWithDescription(s, 0x4E00, &v), MV_OK);
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(GetNextVarWithDescription(s, 0x4E00, &v), MV_OK);
  EXPECT_EQ(v, 1u);
  EXPECT_NE(GetNextVarWithDescription(s, 0x4E00, &v), MV_OK);
  EXPECT_TRUE(ZinVarExistsInBinZDL(0x4E00, 1));
  EXPECT_EQ(DeleteBinZdlDescription(s, 0x4E00, 1), MV_OK);
  EXPECT_FALSE(ZinVarExistsInBinZDL(0x4E00, 1));
  EXPECT_EQ(DeleteBinZdlDescription(s, 0x4E00, 1), MV_ERR_PARAM);
  EXPECT_EQ(SaveBinZdlDescription(s, 0xFFFE, 0, (const uc *)"\0", 1), MV_ERR_PARAM);
}

TEST_F(StoreFixture, LengthFieldsAndMoves)
{
  Bytes d200(200, 0), d300(300, 0), d255(255, 0), d256(256, 0);
  raw(0x4E00, 0, d200);
  raw(0x4E00, 1, {0x00});
  u32 before = s->dataSize;
  raw(0x4E00, 0, d300);
  EXPECT_EQ(s->dataSize, before + 104);
  EXPECT_EQ(s->data[3], 0); /* the 5-byte field */
  EXPECT_EQ(s->data[3 + 5 + 300], 0x44);
  raw(0x4E01, 0, d255);
  raw(0x4E02, 0, d256);
  u32 len;
  uc *p;
  size_t k = GetBinZdlAddr(s, 0x4E01, 0, &p, 0);
  EXPECT_EQ(DescriptionLengthFromAddressAfterKey(p + k, 5, &len), 1u);
  k = GetBinZdlAddr(s, 0x4E02, 0, &p, 0);
  EXPECT_EQ(DescriptionLengthFromAddressAfterKey(p + k, 5, &len), 5u);
  EXPECT_EQ(len, 256u);
}

BinZDL *
loadBytes(const std::string &bytes)
{
  std::string copy = bytes;
  FILE *f = fmemopen(copy.data(), copy.size(), "rb");
  BinZDL *t = LoadBinZdlFile(f, nullptr, 0);
  std::fclose(f);
  return t;
}

TEST_F(StoreFixture, SaveLoadAndDamagedFiles)
{
  ASSERT_EQ(put(JUST_H), MV_OK);
  raw(0x20000, 3, {0x00, 0xDC, 0x03, 1, 2, 3, 4});
  Bytes area(s->data, s->data + s->dataSize);
  std::string dir = MvTestDir("zdl_save");
  std::string path = dir + "/zdl.mirvakbin";
  ASSERT_EQ(SaveBinZdlFilePath(s, path.c_str()), MV_OK);
  FILE *f = std::fopen((dir + "/plain").c_str(), "w+b");
  ASSERT_EQ(SaveBinZdlFile(s, f), MV_OK);
  std::fclose(f);
  EXPECT_EQ(Bytes(s->data, s->data + s->dataSize), area); /* unscrambled again after saving */
  std::string file = MvTestReadFile(path);
  EXPECT_NE(file.substr(32), std::string(area.begin(), area.end()));
  BinZDL *t = loadBytes(file);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Bytes(t->data, t->data + t->dataSize), area);
  u32 len;
  EXPECT_NE(BinZdlAddressAndLength(t, 0x20000, 3, &len), nullptr);
  FreeBinZDL(t);

  /* damaged files: each fails cleanly */
  std::string lying = file;
  lying[19] ^= 0x40; /* the length claims far more than the file holds */
  std::string truncated = file.substr(0, file.size() - 1);
  std::string magic = file;
  magic[0] = 'X';
  for (const std::string &bad : {lying, truncated, magic, file.substr(0, 20), std::string()})
    EXPECT_EQ(loadBytes(bad), nullptr);
}

TEST_F(StoreFixture, AFailedSaveKeepsTheOldFile)
{
  ASSERT_EQ(put(JUST_H), MV_OK);
  std::string path = MvTestDir("zdl_fault") + "/zdl.mirvakbin";
  ASSERT_EQ(SaveBinZdlFilePath(s, path.c_str()), MV_OK);
  std::string before = MvTestReadFile(path);
  raw(0x4E8C, 0, {0x00, 0xDC, 0x01, 1, 2, 3, 4});
  for (PlatFault f : {PLAT_FAULT_WRITE, PLAT_FAULT_SYNC, PLAT_FAULT_RENAME}) {
    plat_fault_set(f, 1);
    EXPECT_NE(SaveBinZdlFilePath(s, path.c_str()), MV_OK);
    plat_fault_set(f, 0);
    EXPECT_EQ(MvTestReadFile(path), before);
  }
  EXPECT_EQ(SaveBinZdlFilePath(s, path.c_str()), MV_OK);
  EXPECT_NE(MvTestReadFile(path), before);
}

TEST(ZdlStoreLoad, RecordsAreCheckedInsideTheData)
{
  Bytes lenPastEnd = key(0x4E00, 0);
  lenPastEnd.insert(lenPastEnd.end(), {5, 1, 2});
  Bytes bigField = key(0x4E00, 0);
  bigField.insert(bigField.end(), {0, 0xFF, 0xFF, 0xFF, 0xF0, 1});
  Bytes badKey = {0xA0, 1, 1};
  Bytes cutKey = {0x44, 0x4E};
  /* two records of one bucket with one of another bucket between them */
  Bytes split;
  for (auto r : {std::make_pair(0x4E00u, 0u), std::make_pair(0x4E8Cu, 0u), std::make_pair(0x4E00u, 1u)}) {
    Bytes k = key(r.first, r.second);
    split.insert(split.end(), k.begin(), k.end());
    split.insert(split.end(), {1, 0});
  }
  for (Bytes *b : {&lenPastEnd, &bigField, &badKey, &cutKey, &split})
    EXPECT_EQ(LoadBinZdlFile(nullptr, b->data(), (u32)b->size()), nullptr);
}

TEST(ZdlStoreLoad, CallersBufferIsNeverWritten)
{
  Bytes area = key(0x4E00, 0);
  area.insert(area.end(), {1, 0});
  Bytes keep = area;
  BinZDL *t = LoadBinZdlFile(nullptr, area.data(), (u32)area.size());
  ASSERT_NE(t, nullptr);
  Bytes desc(100, 7);
  ASSERT_EQ(SaveBinZdlDescription(t, 0x4E01, 0, desc.data(), 100), MV_OK);
  ASSERT_EQ(SaveBinZdlDescription(t, 0x4E00, 0, desc.data(), 1), MV_OK);
  EXPECT_EQ(area, keep);
  EXPECT_GT(t->allocatedSize, 0u);
  u32 len;
  EXPECT_NE(BinZdlAddressAndLength(t, 0x4E01, 0, &len), nullptr);
  EXPECT_EQ(len, 100u);
  FreeBinZDL(t);
}

/* ---- ZDL text ------------------------------------------------------------------ */

std::string
messages(MessageList &m)
{
  return MvTestTakeMessages(m);
}

TEST_F(StoreFixture, ReaderAttributesAndMessages)
{
  Miaomiao *mm = NewEmptyMiaomiao();
  MessageList m = {};
  EXPECT_EQ(ConvertXmlStringToMiaomiaoMessages(
                "<zdl char='\xE4\xB8\x80' uni='4E8C' var='2' radical='x3 z2' points='2,4 126,120'>"
                "<stroke type='h' points='12.6,3.2 200,-4 5,5' head='cut' tail='long'/></zdl>",
                mm, &m),
            MV_OK);
  EXPECT_EQ(mm->zin, 0x4E8Cu);
  EXPECT_EQ(mm->var, 2u);
  ASSERT_EQ(mm->radInfoLen, 2);
  EXPECT_EQ(mm->radInfo[0], 153); EXPECT_EQ(mm->radInfo[1], 202);
  EXPECT_TRUE(mm->scaled);
  const XYByte want[] = {13, 3, 128, 0};
  EXPECT_EQ(std::memcmp(mm->noo.xy, want, 4), 0);
  EXPECT_EQ(mm->noo.head, 1); EXPECT_EQ(mm->noo.tail, 2);
  EXPECT_NE(messages(m).find("Stroke type h should have 2 points, not 3; corrected."), std::string::npos);

  struct {
    const char *xml, *message;
    MVStatus st;
  } cases[] = {
      {"<zdl uni='4E00' radical='K0'><stroke type='h' points='1,1 2,2'/></zdl>", "", MV_OK},
      {"<zdl uni='4E00' radical='D0'></zdl>", "must be followed by number > 1.", MV_OK},
      {"<zdl uni='4E00' radical='D152'></zdl>", "number 152 is too large.", MV_OK},
      {"<zdl uni='4E00'><stroke type='q' points='1,1 2,2'/></zdl>", "Invalid stroke type: q", MV_ERR_PARAM},
      {"<zdl uni='4E00'><stroke points='1,1 2,2'/></zdl>", "Missing type for stroke.", MV_ERR_PARAM},
      {"<zdl uni='4E00'><comp uni='4E00' points='0,0 64,64'/></zdl>", "can't contain itself", MV_OK},
      {"<zdl uni='4E00'><comp uni='4E01'/></zdl>", "Missing points for comp U+4E01.", MV_ERR_PARAM},
      {"<zdl char='\xE4\xB8\x80\xE4\xB8\x80'></zdl>", "Illegal Character(s)", MV_ERR_PARAM},
      {"<zdl uni='4E00'><stroke type='path' path='M 1 1 \xC3\xA9' points='1,1 2,2'/></zdl>", "plain ASCII",
       MV_ERR_PARAM},
      {"<zdl uni='4E00'><stroke type='h' points='1,1 2,2'></zdl>", "XML parse error", MV_ERR_PARAM},
      {"<zdl uni='4E00'>", "", MV_ERR_PARAM},
  };
  for (auto &c : cases) {
    ClearMiaomiao(mm);
    EXPECT_EQ(ConvertXmlStringToMiaomiaoMessages(c.xml, mm, &m), c.st) << c.xml;
    std::string got = messages(m);
    EXPECT_NE(got.find(c.message), std::string::npos) << c.xml << " gave " << got;
  }
  ClearMiaomiao(mm);
  ConvertXmlStringToMiaomiaoMessages("<zdl uni='4E00' radical='K0'></zdl>", mm, &m);
  EXPECT_EQ(mm->radInfoLen, 2); EXPECT_EQ(mm->radInfo[0], 252); EXPECT_EQ(mm->radInfo[1], 0);
  ClearMiaomiao(mm);
  ConvertXmlStringToMiaomiaoMessages("<zdl uni='4E00'><comp uni='4E00' points='0,0 64,64'/></zdl>", mm, &m);
  EXPECT_EQ(mm->noo.compZin, 0xFFFDu);
  messages(m);
  FreeMiaomiao(mm);
}

TEST(ZdlText, NumbersIgnoreTheLocale)
{
  double v;
  const char *end = ZdlScanNumber(" -12.5e1,", &v);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(v, -125.0);
  EXPECT_EQ(*end, ',');
  EXPECT_EQ(ZdlScanNumber("x", &v), nullptr);
}

TEST(ZdlText, ExtentOfAnElement)
{
  const char *text = "<zdl uni='4E00'><stroke type='h' points='1,1 2,2'/></zdl> and more";
  EXPECT_EQ(StrokeCodeFindZdlEndTag(text), std::strlen(text) - std::strlen(" and more"));
  EXPECT_EQ(StrokeCodeFindZdlEndTag("<zdl uni='4E00'>"), 0u);
}

TEST(ZdlText, DocumentFromFirstLineAndNormaliser)
{
  Wenjian *in = WjTemp(), *out = WjTemp();
  WjAppendStr(in, "<zdl char='\xE4\xB8\x80' points='0,0 128,128' note='a&amp;b&apos;c'>\n"
                  "<stroke type='h' points='10,64 118,64'/>\n</zdl>\n");
  Miaomiao *mm = NewEmptyMiaomiao();
  EXPECT_EQ(ConvertOneXmlToMiaomiao(in, mm, nullptr), MV_OK);
  EXPECT_EQ(mm->zin, 0x4E00u);
  EXPECT_EQ(mm->noodleCount, 1u);
  EXPECT_FALSE(mm->scaled);
  FreeMiaomiao(mm);
  EXPECT_EQ(NormalizeZDL(in, out, nullptr, 0), MV_OK);
  char buf[400];
  WjGoToTop(out);
  WjReadLine(out, buf, sizeof buf);
  EXPECT_STREQ(buf, "<zdl char='\xE4\xB8\x80' uni='4E00' note='a&amp;b&apos;c'>\n");
  WjFree(in);
  WjFree(out);
}

TEST(ZdlText, NormaliserStampsOnce)
{
  Wenjian *in = WjTemp(), *once = WjTemp(), *twice = WjTemp();
  WjAppendStr(in, "<zdl uni='4E00'>\n<stroke type='h' points='10,64 118,64'/>\n</zdl>\n");
  ASSERT_EQ(NormalizeZDL(in, once, nullptr, 1), MV_OK);
  ASSERT_EQ(NormalizeZDL(once, twice, nullptr, 1), MV_OK);
  std::string all;
  char line[400];
  WjGoToTop(twice);
  while (WjReadLineAndMove(twice, line, sizeof line) > 0) all += line;
  size_t first = all.find("\t<!-- ");
  ASSERT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find("<!-- ", first + 2), std::string::npos) << all;
  EXPECT_NE(all.find("-->\n</zdl>"), std::string::npos) << all;
  WjFree(in);
  WjFree(once);
  WjFree(twice);
}

/* ---- Queries ------------------------------------------------------------------- */

TEST_F(StoreFixture, CountsClonesAndContainment)
{
  /* U+E001: four strokes; U+E002: three strokes and U+E001 */
  ASSERT_EQ(put("<zdl uni='E001'><stroke type='h' points='1,1 9,1'/><stroke type='s' points='1,1 1,9'/>"
                "<stroke type='h' points='1,5 9,5'/><stroke type='h' points='1,9 9,9'/></zdl>"),
            MV_OK);
  ASSERT_EQ(put("<zdl uni='E002'><stroke type='h' points='1,1 9,1'/><stroke type='s' points='1,1 1,9'/>"
                "<stroke type='d' points='1,1 4,4'/><comp uni='E001' points='0,64 128,128'/></zdl>"),
            MV_OK);
  EXPECT_EQ(GetStrokeCountFromZinVar(0xE002, 0), 7u);
  ASSERT_EQ(DeleteBinZdlDescription(s, 0xE001, 0), MV_OK);
  EXPECT_EQ(GetStrokeCountFromZinVar(0xE002, 0), 0u);
  ZiNum z;
  VarSel v;
  GetProblematicZinVar(&z, &v);
  EXPECT_EQ(z, 0xE001u);

  /* clones A -> B -> C; C is strokes */
  ASSERT_EQ(put("<zdl uni='E013'><stroke type='h' points='1,1 9,1'/></zdl>"), MV_OK);
  raw(0xE012, 0, {0x00, 0xE0, 0x13, 0, 0, 128, 128});
  raw(0xE011, 0, {0x00, 0xE0, 0x12, 0, 0, 128, 128});
  z = 0xE011, v = 0;
  u16 depth = 99;
  EXPECT_TRUE(IsCloneGetMasterZinVar(&z, &v, 1, &depth));
  EXPECT_EQ(z, 0xE013u);
  EXPECT_EQ(depth, 1);
  EXPECT_TRUE(ZinVarIsZdlCLone(0xE011, 0));
  EXPECT_FALSE(ZinVarIsZdlCLone(0xE013, 0));
  /* two components, or a component and a stroke, are not clones */
  raw(0xE014, 0, {0x10, 0xE0, 0x13, 0xE0, 0x13, 0xFF});
  raw(0xE015, 0, {0x00, 0xE0, 0x13, 0, 0, 128, 128, 0xDC, 0x01, 1, 1, 9, 1});
  EXPECT_FALSE(ZinVarIsZdlCLone(0xE014, 0));
  EXPECT_FALSE(ZinVarIsZdlCLone(0xE015, 0));
  EXPECT_TRUE(MMZinVarContainsComp(0xE014, 0, 0xE013, 0, 0, 0, 0));
  EXPECT_TRUE(MMZinVarContainsComp(0xE011, 0, 0xE013, 0, 0, 1, 0));
  EXPECT_FALSE(MMZinVarContainsComp(0xE011, 0, 0xE013, 0, 0, 0, 0));

  Wenjian *w = WjTemp();
  EXPECT_EQ(WjAppendZinVarMMCompParts(w, 0x4E00, 0, 2), 0); /* no description */
  raw(0x4E01, 0, {0x00, 0x4E, 0x00, 0, 0, 128, 128, 0xDC, 0x01, 1, 1, 9, 1});
  ASSERT_EQ(put(JUST_H), MV_OK);
  EXPECT_EQ(WjAppendZinVarMMCompParts(w, 0x4E01, 0, 2), 1);
  char buf[200];
  WjGoToTop(w);
  WjReadLine(w, buf, sizeof buf);
  EXPECT_STREQ(buf, " ; only 1 ZDL comp element (V=0): (\xE4\xB8\x80)");
  WjFree(w);
}

/* A description that contains itself through its components: the stroke
** count reports the recursion (never a missing component) and counts 0;
** the other walks treat the loop as a missing component. */
TEST_F(StoreFixture, LoopsThroughComponentsEndAsMissing)
{
  ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK);
  /* A uses B, B uses A; C uses itself */
  raw(0xE021, 0, {0x00, 0xE0, 0x22, 0, 0, 128, 128, 0xDC, 0x01, 1, 1, 9, 1});
  raw(0xE022, 0, {0x00, 0xE0, 0x21, 0, 0, 128, 128, 0xDC, 0x01, 1, 1, 9, 1});
  raw(0xE023, 0, {0x00, 0xE0, 0x23, 0, 0, 64, 64});
  raw(0xE024, 0, {0x00, 0xE0, 0x99, 0, 0, 64, 64}); /* a missing component */
  ZiNum z;
  VarSel v;
  for (ZiNum loop : {0xE021u, 0xE023u}) {
    EXPECT_EQ(GetStrokeCountFromZinVar(0xE024, 0), 0u);
    EXPECT_EQ(MvTestNextReport(), "");
    EXPECT_EQ(GetStrokeCountFromZinVar(loop, 0), 0u) << loop;
    EXPECT_NE(MvTestNextReport().find("Recursion too deep in GetStrokeCountFromMiaomiao"), std::string::npos) << loop;
    GetProblematicZinVar(&z, &v);
    EXPECT_EQ(z, 0xE099u) << loop; /* still the missing one, not the loop */
  }
  uc types[16];
  EXPECT_EQ(MMStrokeFiveTypes(0xE021, 0, types, sizeof types), 0u);
  EXPECT_FALSE(MMZinVarContainsComp(0xE021, 0, 0xE099, 0, 0, 1, 0));
  z = 0xE023, v = 0;
  EXPECT_FALSE(IsCloneGetMasterZinVar(&z, &v, 1, nullptr));
  Miaomiao *mm = NewMiaomiaoFromZinVar(0xE021, 0);
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(ConvertCompMiaomiaoToStrokeMiaomiao(mm), nullptr);
  FreeMiaomiao(mm);
  SorryResetForTests();
  plat_shutdown();
}

TEST_F(StoreFixture, FlatteningAndStrokeStrings)
{
  ASSERT_EQ(put(JUST_H), MV_OK);
  ASSERT_EQ(put("<zdl uni='4E8C'><comp uni='4E00' points='0,0 128,64'/>"
                "<stroke type='s' points='64,64 64,128'/><stroke type='h' points='0,100 128,100'/></zdl>"),
            MV_OK);
  Miaomiao *mm = NewMiaomiaoFromZinVar(0x4E8C, 0);
  ASSERT_NE(mm, nullptr);
  Miaomiao *flat = ConvertCompMiaomiaoToStrokeMiaomiao(mm);
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(flat->noodleCount, 3u);
  EXPECT_EQ(flat->noo.xy[0], 10); EXPECT_EQ(flat->noo.xy[1], 32); EXPECT_EQ(flat->noo.xy[2], 118);
  FreeMiaomiao(flat);
  char d[40];
  MMStrokeDescription(d, sizeof d, mm, 1, 1);
  EXPECT_STREQ(d, "(\xE4\xB8\xA8 s)");
  FreeMiaomiao(mm);
  Wenjian *w = WjTemp();
  AppendStrokeAbbrStr(w, 0x4E8C, 0);
  AppendFiveTypeZhaAbbrStuff(w, 0x4E8C, 0, 0, 1, 0, 0);
  char buf[100];
  WjGoToTop(w);
  WjReadLine(w, buf, sizeof buf);
  EXPECT_STREQ(buf, "h,s,h121");
  WjFree(w);
}

TEST_F(StoreFixture, ExportsFrameTheStrokes)
{
  ASSERT_EQ(put(JUST_H), MV_OK);
  Miaomiao *mm = NewMiaomiaoFromZinVar(0x4E00, 0);
  ASSERT_NE(mm, nullptr);
  Wenjian *eps = WjTemp(), *svg = WjTemp();
  int thickness = GetStrokingThickness();
  SetStrokingThickness(0); /* the stroking box's pen at its thinnest */
  WriteMiaomiaoEPS(eps, mm, 1);
  WriteMiaomiaoSVG(svg, mm, 1);
  SetStrokingThickness(thickness);
  FreeMiaomiao(mm);
  char line[200];
  WjGoToTop(eps);
  WjReadChompLineAndMove(eps, line, sizeof line);
  EXPECT_STREQ(line, "%!PS-Adobe-3.0 EPSF-3.0");
  WjReadChompLineAndMove(eps, line, sizeof line);
  EXPECT_STREQ(line, "%%BoundingBox: 0 180 612 792");
  WjReadChompLineAndMove(eps, line, sizeof line);
  WjReadChompLineAndMove(eps, line, sizeof line);
  WjReadChompLineAndMove(eps, line, sizeof line);
  EXPECT_STREQ(line, "%% \xE4\xB8\x80 (U+4E00)");
  EXPECT_TRUE(WjEndsInNewline(eps));
  WjGoToBottom(eps);
  std::string all;
  WjGoToTop(eps);
  while (WjReadLineAndMove(eps, line, sizeof line) > 0) all += line;
  EXPECT_EQ(all.substr(all.size() - 6), "%%EOF\n");
  all.clear();
  WjGoToTop(svg);
  while (WjReadLineAndMove(svg, line, sizeof line) > 0) all += line;
  /* plain style, thickness index 0: a margin of 64 */
  EXPECT_NE(all.find("<g transform='translate(11.0000 11.0000) scale(0.9846)'\n\tfill='none' stroke='#000000'"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("</g>\n</svg>\n"), std::string::npos);
  WjFree(eps);
  WjFree(svg);
}

TEST(ZdlDiagram, CellsShownWithinTheWidth)
{
  MVXYi skip;
  EXPECT_EQ(StrokeDiagramCells(4, 20, 200, &skip), 4);
  EXPECT_EQ(skip, 0);
  EXPECT_EQ(StrokeDiagramCells(12, 20, 100, &skip), 5);
  EXPECT_EQ(skip, 7); /* the first shown cell holds strokes 1-8 */
  EXPECT_EQ(StrokeDiagramCells(12, 20, 19, &skip), 0);
  EXPECT_EQ(StrokeDiagramCells(0, 20, 200, &skip), 0);
  EXPECT_EQ(StrokeDiagramWid(nullptr, "<skdig zi='\xE4\xB8\x80'/>", 200), 0); /* no description */
}

TEST_F(StoreFixture, UsersOfAComponentAndVariantButtons)
{
  ASSERT_EQ(put(JUST_H), MV_OK);
  raw(0x4E8C, 0, {0x00, 0x4E, 0x00, 0, 0, 128, 64, 0xDC, 0x01, 1, 100, 127, 100});
  raw(0x4E09, 0, {0x00, 0x4E, 0x8C, 0, 0, 128, 100, 0xDC, 0x01, 1, 120, 127, 120});
  raw(0x4E09, 2, {0x00, 0x4E, 0x8C, 0, 0, 128, 100, 0xDC, 0x01, 1, 120, 127, 120});
  Wenjian *w = WjTemp();
  ListCharsWithZdlComp(w, 0x4E00, 0, 0);
  std::string all;
  char line[400];
  WjGoToTop(w);
  while (WjReadLineAndMove(w, line, sizeof line) > 0) all += line;
  EXPECT_NE(all.find("Direct: \xE4\xBA\x8C\n\t(Total Direct: 1)"), std::string::npos) << all;
  EXPECT_NE(all.find("Indirect: \xE4\xB8\x89\xE4\xB8\x89\xF3\xB0\x80\x82\n\t(Total Indirect: 2)"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Direct and Indirect: 3)"), std::string::npos);
  WjFree(w);
  w = WjTemp();
  AppendVarStrokeButtons(w, 0x4E09);
  WjGoToTop(w);
  WjReadLine(w, line, sizeof line);
  EXPECT_NE(std::string(line).find("V=2:<wow gloss='press to open the Stroking Box' cmd='stroke \xE4\xB8\x89\xF3\xB0\x80\x82'/>"
                                   "\xE4\xB8\x89\xF3\xB0\x80\x82 (3) <skdig zi='\xE4\xB8\x89\xF3\xB0\x80\x82'/>"),
            std::string::npos)
      << line;
  WjFree(w);
}

TEST(ZdlCommand, StrokeArguments)
{
  ZiNum z;
  VarSel v;
  StrokeCommandZinVar("!", "\xE4\xB8\x80", &z, &v);
  EXPECT_EQ(z, 0x4E00u);
  StrokeCommandZinVar("\xE4\xBA\x8C\xF3\xB0\x80\x82", "!x", &z, &v);
  EXPECT_EQ(z, 0x4E8Cu);
  EXPECT_EQ(v, 2u);
}

}  // namespace

namespace {

TEST(ZdlStartUp, LoadsTheStoreOrRefusesADamagedOne)
{
  std::string db = std::string(std::getenv("MIRVAK_DATA")) + "/M4DB/zdl.mirvakbin";
  std::remove(db.c_str());
  EXPECT_EQ(ZZInitialize(), MV_ERR_FNF);
  EXPECT_EQ(GetTheBinZdl(), nullptr);
  BinZDL *s = LoadBinZdlFile(nullptr, nullptr, 0);
  Miaomiao *mm = NewEmptyMiaomiao();
  ASSERT_EQ(ConvertXmlStringToMiaomiao(JUST_H, mm), MV_OK);
  ASSERT_EQ(SaveMiaomiaoToBinZDL(mm, s), MV_OK);
  FreeMiaomiao(mm);
  ASSERT_EQ(SaveBinZdlFilePath(s, db.c_str()), MV_OK);
  FreeBinZDL(s);
  ASSERT_EQ(ZZInitialize(), MV_OK);
  EXPECT_TRUE(ZinVarExistsInBinZDL(0x4E00, 0));
  EXPECT_EQ(GetStrokeCountFromZinVar(0x4E00, 0), 1u);
  std::string bytes = MvTestReadFile(db);
  /* each damage refused, and the report names the file and what is wrong */
  std::string wrongMagic = bytes;
  wrongMagic[0] ^= 0x20;
  struct {
    std::string file;
    std::string said;
  } damaged[] = {
      {bytes.substr(0, bytes.size() - 1), "its header gives " + std::to_string(bytes.size() - 32) +
                                              " bytes of descriptions, the file holds " +
                                              std::to_string(bytes.size() - 33)},
      {bytes.substr(0, 5), "shorter than its 32-byte header"},
      {wrongMagic, "its header does not begin as a description store's"},
  };
  SorryResetForTests(); /* no report of an earlier test waits */
  ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK); /* the reports' boxes answer headless */
  for (auto &d : damaged) {
    MvTestWriteFile(db, d.file);
    EXPECT_EQ(ZZInitialize(), MV_ERR_READ);
    EXPECT_EQ(GetTheBinZdl(), nullptr);
    EXPECT_FALSE(ZinVarExistsInBinZDL(0x4E00, 0));
    std::string report = MvTestNextReport();
    EXPECT_NE(report.find(db + " is damaged (" + d.said + ")"), std::string::npos) << report;
  }
  plat_shutdown();
  ZZFinish();
  SorryResetForTests();
  std::remove(db.c_str());
}

}  // namespace
