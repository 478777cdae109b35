/* Status objects, the flag primitive and the memory helpers. */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "mirvak.h"

TEST(Status, FiftyDistinctObjectsWithExactMessages)
{
  std::set<std::string> names;
  for (int i = 0; i < MV_STATUS_COUNT; i++) {
    ASSERT_NE(MVAllStatuses[i], nullptr);
    EXPECT_EQ(MVAllStatuses[i]->ready, MV_READY);
    names.insert(MVAllStatuses[i]->name);
  }
  EXPECT_EQ(names.size(), 50u);
  struct { MVStatus s; const char *msg; } cases[] = {
      {MV_OK, "OK"},
      {MV_NOT_OK, "not OK"},
      {MV_ERR_EOB, "end-of-buffer  error"},
      {MV_ERR_TPOS, "Wenjian-position error"},
      {MV_ERR_DUPLICATE, "duplicate item not handled"},
      {MV_ERR_BUF_TOO_SMALL, "buffer too small"},
  };
  for (auto &c : cases) EXPECT_STREQ(MVStatusMessage(c.s), c.msg);
}

TEST(Status, BogusStatusMessage)
{
  EXPECT_STREQ(MVStatusMessage(nullptr), "bogus status");
  MVStatusStruct broken = {"X", "x", MV_FREED};
  EXPECT_STREQ(MVStatusMessage(&broken), "bogus status");
}

TEST(Flags, GetSetOrToggle)
{
  struct { MVBool stored; MVBoolOp op; MVBool result; } cases[] = {
      {5, 0, 0}, {5, 1, 1}, {5, 2, 5}, {5, 3, 0}, {0, 3, 1}, {5, 7, 5}, {1, -1, 1},
  };
  for (auto &c : cases) {
    MVBool v = c.stored;
    EXPECT_EQ(GetSetOrToggle(&v, c.op), c.result) << c.stored << " op " << c.op;
    EXPECT_EQ(v, c.result);
  }
}

TEST(Memory, AllocIsZeroedAndFreeReturnsOk)
{
  unsigned char *p = (unsigned char *)MirvakAlloc(64);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; i++) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(MirvakFree(p), MV_OK);
  MirvakFreeIfNotNull(nullptr);
  char *d = MirvakStrDup("abc");
  EXPECT_STREQ(d, "abc");
  MirvakFree(d);
}
