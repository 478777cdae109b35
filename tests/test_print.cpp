/* Printing: the settings kept in the options and the page geometry. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "draw/ch_print.h"

namespace {

class PrintSettings : public ::testing::Test {
protected:
  MirvakPrintSettings saved;
  void SetUp() override { saved = *GetMirvakPrintSettings(); }
  void TearDown() override { *GetMirvakPrintSettings() = saved; }
  MirvakPrintSettings *S() { return GetMirvakPrintSettings(); }
};

TEST_F(PrintSettings, MarginsOptionInCentimetresAndBack)
{
  SetPrintMarginsFromConfig("1 1 1 1 cm");
  EXPECT_TRUE(S()->centimeters);
  for (float m : S()->printMargin) EXPECT_NEAR(m, 1 / 2.54, 1e-6);
  char buf[200];
  GetPrintMarginsForConfig(buf, sizeof buf);
  EXPECT_STREQ(buf, "1.000000 1.000000 1.000000 1.000000 cm");
  SetPrintMarginsFromConfig("0.5 0.75 1 2 in");
  EXPECT_FALSE(S()->centimeters);
  EXPECT_FLOAT_EQ(S()->printMargin[1], 0.75f);
  EXPECT_FLOAT_EQ(S()->printMargin[3], 2.0f);
}

TEST_F(PrintSettings, BadMarginsChangeNothing)
{
  SetPrintMarginsFromConfig("1 1 1 1 in");
  for (const char *bad : {"-1 1 1 1 in", "nan 1 1 1 in", "1 1 1 inf cm", "1 1 1 in", "", "a b c d in"}) {
    SetPrintMarginsFromConfig(bad);
    for (float m : S()->printMargin) EXPECT_FLOAT_EQ(m, 1.0f) << bad;
    EXPECT_FALSE(S()->centimeters) << bad;
  }
  float m = 1.0f;
  for (const char *bad : {"-2", "abc", "nan", ""}) {
    GetPrintMarginFromString(bad, &m);
    EXPECT_FLOAT_EQ(m, 1.0f) << bad;
  }
  S()->centimeters = 1;
  GetPrintMarginFromString("2.54", &m);
  EXPECT_FLOAT_EQ(m, 1.0f);
}

TEST_F(PrintSettings, FlagAccessors)
{
  EXPECT_EQ(FoliosArePrinted(MV_SET_FALSE), 0);
  EXPECT_EQ(FoliosArePrinted(MV_TOGGLE), 1);
  EXPECT_EQ(PageBreaksAreShown(MV_SET_FALSE), 0);
  EXPECT_EQ(ColorsArePrinted(MV_SET_TRUE), 1);
  EXPECT_EQ(ColorsArePrinted(MV_ASK), 1);
}

/* A letter sheet at 600 dpi with a quarter-inch unprintable edge... */
MirvakPrintInfo
Letter600(void)
{
  MirvakPrintInfo pi{};
  pi.dev = {600, 600, 75, 75, 5100, 6600, 4950, 6450};
  return pi;
}

TEST_F(PrintSettings, PageGeometry)
{
  SetPrintMarginsFromConfig("1 1 1 1 in");
  MirvakPrintInfo pi = Letter600();
  ASSERT_EQ(GetPaperDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.prWid, 3900);
  EXPECT_EQ(pi.prHi, 5400);
  EXPECT_EQ(pi.leftX, 525);
  EXPECT_EQ(pi.topY, 525);
  /* a sub-window twice as wide prints half the row height, twice the lines */
  pi.screenRowhi = 20;
  pi.screenTextWidth = 390;
  ASSERT_EQ(GetScreenDependentDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.rowhi, 200);
  EXPECT_EQ(pi.linesPerPage, 27u);
  pi.screenTextWidth = 780;
  ASSERT_EQ(GetScreenDependentDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.rowhi, 100);
  EXPECT_EQ(pi.linesPerPage, 54u);
  /* margins smaller than the unprintable edge start at the area's corner */
  SetPrintMarginsFromConfig("0.1 0.1 0.1 0.1 in");
  ASSERT_EQ(GetPaperDimensions(&pi), MV_OK);
  EXPECT_EQ(pi.leftX, 0);
  EXPECT_EQ(pi.prWid, 4950);
}

TEST_F(PrintSettings, GeometryWithoutRoomIsRefused)
{
  MirvakPrintInfo pi = Letter600();
  SetPrintMarginsFromConfig("4.25 4.25 1 1 in");
  EXPECT_EQ(GetPaperDimensions(&pi), MV_ERR_PRT_DIMENSIONS);
  SetPrintMarginsFromConfig("1 1 1 1 in");
  ASSERT_EQ(GetPaperDimensions(&pi), MV_OK);
  struct {
    MVXYi rowhi, textWidth;
  } cases[] = {{20, 0}, {20, -5}, {0, 390}, {1, 3900}, {20000, 390}};
  for (auto &c : cases) {
    pi.screenRowhi = c.rowhi;
    pi.screenTextWidth = c.textWidth;
    EXPECT_EQ(GetScreenDependentDimensions(&pi), MV_ERR_PRT_DIMENSIONS) << c.rowhi << " " << c.textWidth;
  }
}

} // namespace
