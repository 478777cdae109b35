/* Time and timestamps: ticks and deadlines, validation, the 5-byte stamp. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ch_err.h"
#include "base/ch_time.h"

static MVCLOCK fakeTick;
static MVCLOCK readFakeTick(void) { return fakeTick; }
static i64 fakeNow;
static i64 readFakeNow(void) { return fakeNow; }

class Ticks : public ::testing::Test {
protected:
  void SetUp() override { MirvakTimeSetTickSource(readFakeTick); }
  void TearDown() override { MirvakTimeSetTickSource(nullptr); }
};

TEST_F(Ticks, DeadlinesFireOnTime)
{
  fakeTick = 5000;
  MVCLOCK when = MirvakFutureTick(10000);
  EXPECT_FALSE(MirvakTickTocked(when));
  fakeTick += 9999;
  EXPECT_FALSE(MirvakTickTocked(when));
  fakeTick += 1;
  EXPECT_TRUE(MirvakTickTocked(when));
  fakeTick += 100000;
  EXPECT_TRUE(MirvakTickTocked(when)); /* long past */
  /* a deadline further ahead than the limit counts as passed */
  EXPECT_TRUE(MirvakTickTocked(MirvakFutureTick(2000000)));
  EXPECT_FALSE(MirvakTickTockedB(MirvakFutureTick(2000000), 3000000));
}

TEST_F(Ticks, DeadlinesAcrossTheWrap)
{
  struct Case {
    MVCLOCK start;
    u32 delay;
  } cases[] = {{0xFFFFFF00u, 0x200}, {0xFFFFFFFFu, 1}, {0xFFFF0000u, 0x10000}, {0xFFFFFFF0u, 500000}};
  for (auto &c : cases) {
    fakeTick = c.start;
    MVCLOCK when = MirvakFutureTick(c.delay);
    EXPECT_FALSE(MirvakTickTocked(when)) << std::hex << c.start; /* not at once */
    fakeTick = c.start + c.delay - 1;
    EXPECT_FALSE(MirvakTickTocked(when)) << std::hex << c.start;
    fakeTick = c.start + c.delay;
    EXPECT_TRUE(MirvakTickTocked(when)) << std::hex << c.start;
    fakeTick = c.start + c.delay + 5;
    EXPECT_TRUE(MirvakTickTocked(when)) << std::hex << c.start;
  }
}

TEST(TimerInhibit, AccessorAndDoNothing)
{
  EXPECT_EQ(TimerEventsAreInhibited(MV_ASK), 0);
  EXPECT_EQ(TimerEventsAreInhibited(MV_TOGGLE), 1);
  DoNothing(1); /* keeps the setting it found */
  EXPECT_EQ(TimerEventsAreInhibited(MV_ASK), 1);
  EXPECT_EQ(TimerEventsAreInhibited(MV_SET_FALSE), 0);
  DoNothing(1);
  EXPECT_EQ(TimerEventsAreInhibited(MV_ASK), 0);
}

TEST(Dates, Validation)
{
  struct Case {
    const char *s;
    MVBool ok;
  } cases[] = {
      {"2016-07-24T13:05:09Z", 1}, {"2016-02-30T00:00:00Z", 1}, /* the day is not checked against the month */
      {"2016-13-01T00:00:00Z", 0}, {"2016-07-24", 0},
      {"2016-07-24T24:59:60Z", 1}, {"2016-07-24T25:00:00Z", 0},
      {"0000-01-01T00:00:00Z", 0}, {"9999-12-31T23:59:59", 1},
      {"10000-01-01T00:00:00Z", 0}, {"2016-07-24T13:05:09x", 1},
      {"2016/07/24T13:05:09Z", 0}, {"99999999999999999999-01-01T00:00:00Z", 0},
      {"", 0},
  };
  for (auto &c : cases) EXPECT_EQ(ZuluTimeStringIsOK(c.s, nullptr), c.ok) << c.s;
  MirvakTimeData td;
  ASSERT_TRUE(ZuluTimeStringIsOK("2016-07-24T13:05:09Z", &td));
  EXPECT_EQ(td.year, 2016);
  EXPECT_EQ(td.second, 9);
  EXPECT_FALSE(DateAndTimeAreOK(nullptr));
}

TEST(Dates, FiveByteStamp)
{
  uc b[5];
  ASSERT_EQ(ConvertIso8601ToFiveBytes("2016-07-24T13:05:09Z", b), MV_OK);
  const uc want[5] = {0x1F, 0x81, 0xF0, 0xD1, 0x49};
  EXPECT_EQ(memcmp(b, want, 5), 0);
  char s[ZULU_TIME_SIZE];
  ASSERT_EQ(ConvertFiveBytesToIso8601(b, s), MV_OK);
  EXPECT_STREQ(s, "2016-07-24T13:05:09Z");

  for (const char *t : {"0001-01-01T00:00:00Z", "9999-12-31T24:59:60Z", "1970-01-01T00:00:00Z"}) {
    ASSERT_EQ(ConvertIso8601ToFiveBytes(t, b), MV_OK) << t;
    ASSERT_EQ(ConvertFiveBytesToIso8601(b, s), MV_OK) << t;
    EXPECT_STREQ(s, t);
  }
  const uc zero[5] = {0, 0, 0, 0, 0};
  EXPECT_EQ(ConvertFiveBytesToIso8601(zero, s), MV_NOT_OK);
  uc untouched[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(ConvertIso8601ToFiveBytes("2016-07-24", untouched), MV_NOT_OK);
  EXPECT_EQ(untouched[0], 1);
  const uc month15[5] = {0x1F, 0x83, 0xF0, 0xD1, 0x49};
  EXPECT_EQ(ConvertFiveBytesToIso8601(month15, s), MV_NOT_OK);
}

TEST(Dates, SecondsFromStringIgnoreTheZone)
{
  const char *old = getenv("TZ");
  std::string saved = old ? old : "";
  for (const char *tz : {"UTC0", "Asia/Shanghai", "America/New_York"}) {
    setenv("TZ", tz, 1);
    tzset();
    EXPECT_EQ(MirvakZulu_time_t_FromString("1970-01-02T00:00:00Z"), 86400) << tz;
    EXPECT_EQ(MirvakZulu_time_t_FromString("2016-07-24T13:05:09Z"), 1469365509) << tz;
    EXPECT_EQ(MirvakZulu_time_t_FromString("1970-01-02"), 86400) << tz; /* missing parts are 0 */
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(Dates, NowStringsFromAnInjectedClock)
{
  MirvakTimeSetWallClock(readFakeNow);
  fakeNow = 1469365509; /* 2016-07-24T13:05:09Z */
  char z[ZULU_TIME_SIZE];
  EXPECT_EQ(MirvakZuluTimeStringNow(z, sizeof z), z);
  EXPECT_STREQ(z, "2016-07-24T13:05:09Z");
  EXPECT_EQ(MirvakZuluTimeStringAndYearNow(z, sizeof z), 2016);
  EXPECT_EQ(MirvakTimeNow(), 1469365509);

  setenv("TZ", "UTC0", 1);
  tzset();
  char local[LOCAL_TIME_SIZE];
  EXPECT_EQ(MirvakLocalTimeStringNow(local, sizeof local), MV_OK);
  EXPECT_STREQ(local, "2016-07-24T13:05:09UTC");
  char small[41] = "x";
  EXPECT_EQ(MirvakLocalTimeStringNow(small, sizeof small), MV_ERR_PARAM);
  EXPECT_STREQ(small, "");

  char both[ZULU_AND_LOCAL_SIZE];
  ZuluAndLocalTimeStringsNow(both, sizeof both);
  EXPECT_STREQ(both, "2016-07-24T13:05:09Z (2016-07-24T13:05:09UTC)");
  char short65[65] = "x";
  ZuluAndLocalTimeStringsNow(short65, sizeof short65);
  EXPECT_STREQ(short65, "");

  struct tm utc;
  ASSERT_EQ(MirvakZuluTime(0, &utc), MV_OK);
  EXPECT_STREQ(MirvakZuluTimeString(z, sizeof z, &utc), "1970-01-01T00:00:00Z");
  EXPECT_EQ(MirvakLocalTime(86400, &utc), MV_OK);
  unsetenv("TZ");
  tzset();
  MirvakTimeSetWallClock(nullptr);
}
