/* Small containers: geometry, byte-order I/O, the LRU cache, extensible
** strings and message lists. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "mvtest.h"

/* ---- Geometry ----------------------------------------------------------- */

TEST(Geometry, PointInRectIncludesBothEdges)
{
  MVRect r = MakeMVRect(10, 20, 30, 40);
  struct Case {
    MVXY x, y;
    MVBool in;
  } cases[] = {{10, 20, 1}, {40, 60, 1}, {41, 60, 0}, {40, 61, 0}, {9, 20, 0}, {25, 19, 0}};
  for (auto &c : cases) EXPECT_EQ(IsMVPointInMVRect(MakeMVPoint(c.x, c.y), r), c.in) << c.x << "," << c.y;
  /* near the end of the coordinate range the sum does not wrap */
  MVRect far = MakeMVRect(2147483600, 0, 100, 10);
  EXPECT_TRUE(IsMVPointInMVRect(MakeMVPoint(2147483647, 5), far));
}

TEST(Geometry, IntersectionIsOneSidedAtTouchingEdges)
{
  MVRect a = MakeMVRect(0, 0, 10, 10), b = MakeMVRect(10, 0, 10, 10);
  EXPECT_TRUE(DoMVRectsIntersect(a, b));
  EXPECT_FALSE(DoMVRectsIntersect(b, a));
  EXPECT_TRUE(DoMVRectsIntersect(a, MakeMVRect(5, 5, 2, 2)));
  EXPECT_FALSE(DoMVRectsIntersect(a, MakeMVRect(11, 0, 5, 5)));
  MVRect c;
  SetMVRectXYWH(&c, 0, 0, 10, 10);
  EXPECT_TRUE(AreMVRectsSame(a, c));
  EXPECT_FALSE(AreMVRectsSame(a, b));
  MVPoint p;
  SetMVPoint(&p, 3, 4);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  MVEdgeRect e;
  MicrosoftRectFromMVRect(&b, &e);
  EXPECT_EQ(e.left, 10);
  EXPECT_EQ(e.right, 20);
  EXPECT_EQ(e.bottom, 10);
  MVRect back;
  MVRectFromMicrosoftRect(&e, &back);
  EXPECT_TRUE(AreMVRectsSame(back, b));
}

/* ---- Byte order in files ------------------------------------------------ */

TEST(ByteOrder, RoundTripAndShortReads)
{
  std::string path = MvTestDir("byteorder") + "/n.bin";
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(WriteBigEndianShort(0x1234, f), MV_OK);
  EXPECT_EQ(WriteBigEndianU32(0x89ABCDEFu, f), MV_OK);
  EXPECT_EQ(WriteLittleEndianU32(0x01020304u, f), MV_OK);
  fputc(0x7F, f); /* one byte: a short read follows */
  fclose(f);
  EXPECT_EQ(MvTestReadFile(path), std::string("\x12\x34\x89\xAB\xCD\xEF\x04\x03\x02\x01\x7F", 11));

  f = fopen(path.c_str(), "rb");
  u16 s = 0;
  u32 v = 0;
  EXPECT_EQ(ReadBigEndianShort(f, &s), MV_OK);
  EXPECT_EQ(s, 0x1234);
  EXPECT_EQ(ReadBigEndianU32(f, &v), MV_OK);
  EXPECT_EQ(v, 0x89ABCDEFu);
  EXPECT_EQ(ReadLittleEndianU32(f, &v), MV_OK);
  EXPECT_EQ(v, 0x01020304u);
  EXPECT_EQ(ReadLittleEndianShort(f, &s), MV_ERR_READ);
  fclose(f);
  f = fopen(path.c_str(), "rb");
  fseek(f, 2, SEEK_SET);
  EXPECT_EQ(ReadLittleEndianShort(f, &s), MV_OK);
  EXPECT_EQ(s, 0xAB89);
  fclose(f);

  f = fopen(path.c_str(), "rb"); /* read-only: writes fail */
  EXPECT_EQ(WriteBigEndianU32(1, f), MV_ERR_WRITE);
  fclose(f);
}

/* ---- The LRU cache ------------------------------------------------------ */

struct Glyph {
  MVCacheItem h;
  char payload[24];
};

static MVCacheItem *
addGlyph(MVCache *C, u32 alpha, u32 size = sizeof(Glyph))
{
  MVCacheItem t;
  memset(&t, 0, sizeof t);
  t.size = size;
  t.alpha = alpha;
  t.beta = alpha * 10;
  return MVCacheAdd(C, &t);
}

TEST(Cache, EvictsTheLeastRecentlyUsed)
{
  MVCache C;
  MVCacheInitialize(&C, 10000, 2);
  ASSERT_NE(addGlyph(&C, 'A'), nullptr);
  ASSERT_NE(addGlyph(&C, 'B'), nullptr);
  ASSERT_NE(addGlyph(&C, 'C'), nullptr); /* evicts A */
  EXPECT_EQ(MVCacheFind(&C, 'A', 'A' * 10), nullptr);
  MVCacheItem *b = MVCacheFind(&C, 'B', 'B' * 10);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(C.head, b); /* moved to the head */
  ASSERT_NE(addGlyph(&C, 'D'), nullptr); /* evicts C, not B */
  EXPECT_EQ(MVCacheFind(&C, 'C', 'C' * 10), nullptr);
  EXPECT_NE(MVCacheFind(&C, 'B', 'B' * 10), nullptr);
  EXPECT_EQ(MVCacheFind(&C, 'B', 0), nullptr); /* both keys must match */
  EXPECT_EQ(C.nItems, 2u);
  EXPECT_EQ(C.mem, 2 * (u32)sizeof(Glyph));
  MVCacheClear(&C);
  EXPECT_EQ(C.head, nullptr);
  EXPECT_EQ(C.tail, nullptr);
  EXPECT_EQ(C.mem, 0u);
}

TEST(Cache, ByteLimitAndRefusedSizes)
{
  MVCache C;
  u32 item = sizeof(Glyph);
  MVCacheInitialize(&C, 4 * item + 1, 100);
  EXPECT_EQ(addGlyph(&C, 1, (4 * item + 1) / 2), nullptr);     /* exactly half: refused */
  EXPECT_EQ(addGlyph(&C, 1, sizeof(MVCacheItem) - 1), nullptr); /* smaller than its header */
  EXPECT_EQ(addGlyph(&C, 1, 0), nullptr);
  for (u32 k = 1; k <= 6; k++) ASSERT_NE(addGlyph(&C, k), nullptr);
  EXPECT_EQ(C.nItems, 4u); /* bytes, not items, limited it */
  EXPECT_LE(C.mem, C.maxMem);
  EXPECT_EQ(MVCacheFind(&C, 2, 20), nullptr);
  EXPECT_NE(MVCacheFind(&C, 3, 30), nullptr);
  /* the payload is zero and the list is consistent from both ends */
  Glyph *g = (Glyph *)MVCacheFind(&C, 6, 60);
  ASSERT_NE(g, nullptr);
  for (char ch : g->payload) EXPECT_EQ(ch, 0);
  u32 n = 0;
  for (MVCacheItem *I = C.head; I; I = I->next) {
    if (I->next) {
      EXPECT_EQ(I->next->prev, I);
    }
    n++;
  }
  EXPECT_EQ(n, C.nItems);
  MVCacheFreeTail(&C);
  EXPECT_EQ(C.nItems, 3u);
  MVCacheClear(&C);
  MVCacheFreeTail(&C); /* empty: nothing happens */
}

/* ---- Extensible strings ------------------------------------------------- */

TEST(ExtenStr, GrowsInStepsUpToTheCeiling)
{
  ExtenStr es;
  InitializeExtenStr(&es);
  EXPECT_STREQ(es.s, "");
  EXPECT_EQ(es.n, 0u);
  FreeExtenStr(&es); /* never grown: nothing freed, still usable */
  EXPECT_STREQ(es.s, "");

  std::string t(600, 'x');
  EXPECT_EQ(CopyToExtenStr(&es, t.c_str()), MV_OK);
  EXPECT_EQ(es.n, 1024u);
  EXPECT_EQ(std::string(es.s), t);
  EXPECT_EQ(GrowExtenStr(&es), MV_OK);
  EXPECT_EQ(std::string(es.s), t); /* the text survives growth */

  std::string big(63999, 'y');
  EXPECT_EQ(CopyToExtenStr(&es, big.c_str()), MV_OK);
  EXPECT_EQ(es.n, 64000u);
  EXPECT_EQ(GrowExtenStr(&es), MV_NOT_OK);
  EXPECT_EQ(es.n, 64000u);
  FreeExtenStr(&es);

  std::string tooBig(64000, 'z');
  EXPECT_EQ(CopyToExtenStr(&es, tooBig.c_str()), MV_NOT_OK);
  FreeExtenStr(&es);
  EXPECT_EQ(es.n, 0u);

  /* the ceiling is reached in a few doublings, not a copy every 512 bytes
  ** (a long line read a row at a time would copy its text over and over) */
  int growths = 0;
  while (GrowExtenStr(&es) == MV_OK) growths++;
  EXPECT_EQ(es.n, 64000u);
  EXPECT_LE(growths, 8);
  FreeExtenStr(&es);
}

/* ---- Message lists ------------------------------------------------------ */

TEST(MessageList, NullListDoesNothing)
{
  EXPECT_EQ(MessageListAppend(nullptr, "x"), MV_OK);
  EXPECT_EQ(MessageListPrintF(nullptr, "%d", 1), MV_OK);
}
