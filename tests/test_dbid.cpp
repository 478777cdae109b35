/* The identity stamp of databases: both binary forms in record files,
** checking, comparing, describing and renewing. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ch_dbid.h"
#include "ch_dbrec.h"
#include "ch_sys.h"
#include "ch_time.h"
#include "mvtest.h"

namespace {

struct StampFile {
  std::string path;
  FILE *f = nullptr;
  StampFile(const std::string &name, const std::string &fromOffset16)
  {
    path = MvTestDir("dbid-" + name) + "/d.mirvakdb";
    MvTestWriteFile(path, std::string(16, '\0') + fromOffset16);
    f = fopen(path.c_str(), "rb+");
  }
  ~StampFile()
  {
    if (f) fclose(f);
  }
  std::string bytes()
  {
    fflush(f);
    return MvTestReadFile(path);
  }
};

/* A long-form stamp as it lies in a file from offset 16. */
std::string
longForm(const char *magicVersion, const char *time, uint32_t counter, const char *creator, uint8_t flags)
{
  std::string s(magicVersion, 4);
  s += std::string(2, '\0');
  std::string t(time);
  t.resize(21, '\0');
  s += t + '\0';
  s += (char)(counter >> 24);
  s += (char)(counter >> 16);
  s += (char)(counter >> 8);
  s += (char)counter;
  std::string c(creator);
  c.resize(10, '\0');
  s += c;
  s += (char)flags;
  return s;
}

} // namespace

TEST(DbId, ReadsTheLongForm)
{
  StampFile sf("long", longForm("MV43", "2016-07-24T13:05:09Z", 70000, "4.3.2", DBID_PUBLISHED));
  DBID d;
  ASSERT_EQ(DbIdRead(&d, sf.f, 1), MV_OK);
  EXPECT_EQ(d.dbidValid, 0x4D56);
  EXPECT_EQ(DbIdVersion(&d), 0x3433);
  EXPECT_STREQ(d.dbidTime, "2016-07-24T13:05:09Z");
  EXPECT_EQ(d.dbidCounter, 70000u);
  EXPECT_STREQ(DbIdCreatorVersion(&d), "4.3.2");
  EXPECT_EQ(d.dbidFlags, DBID_PUBLISHED);
  char line[200];
  DbIdString(&d, line, sizeof line);
  EXPECT_STREQ(line, "MV format 4.3; creator: 4.3.2; modified: 2016-07-24T13:05:09Z; counter: 70000; "
                     "published; NOT websyncable");
  EXPECT_TRUE(DbIdVersionIsNewZidian(d.dbidVersion));
  EXPECT_TRUE(DbIdVersionIsNewYinghan(d.dbidVersion));
  EXPECT_FALSE(DbIdVersionIsNewZidian(0x3330));
}

TEST(DbId, UnknownAndForeignStampsAreRefused)
{
  struct { std::string bytes; MVStatus want; } cases[] = {
      {longForm("MV41", "2016-07-24T13:05:09Z", 1, "", 0), MV_ERR_DBID},
      {longForm("XY43", "2016-07-24T13:05:09Z", 1, "", 0), MV_ERR_DBID},
      {std::string("KR20\0\1\0\0\0\0", 10), MV_ERR_DBID_FIELD},
      {std::string("MV43\0\0" "2016", 10), MV_ERR_READ},
      {std::string("MV", 2), MV_ERR_READ},
      {longForm("MV40", "2001-01-01T00:00:00Z", 1, "", 0), MV_OK},
      {longForm("MV42", "2001-01-01T00:00:00Z", 1, "", 0), MV_OK},
      {std::string("MV20\0\1\0\0\0\0", 10), MV_OK},
  };
  int i = 0;
  for (auto &c : cases) {
    StampFile sf("refuse" + std::to_string(i++), c.bytes);
    DBID d;
    EXPECT_EQ(DbIdRead(&d, sf.f, 1), c.want) << c.bytes;
  }
  StampFile sf("ftype", longForm("MV43", "2016-07-24T13:05:09Z", 1, "", 0));
  DBID d;
  EXPECT_EQ(DbIdRead(&d, sf.f, 3), MV_ERR_PARAM);
  EXPECT_EQ(DbIdRead(&d, sf.f, 2), MV_ERR_READ);
  d.dbidValid = 0x4B52;
  EXPECT_EQ(DbIdWrite(&d, sf.f, 1), MV_ERR_PARAM);
}

TEST(DbId, ShortFormKeepsItsTimeToTheSecond)
{
  StampFile sf("short", "");
  DBID d;
  memset(&d, 0, sizeof d);
  d.dbidValid = DBID_MAGIC;
  d.dbidVersion = 0x3330; /* "30" */
  strcpy(d.dbidTime, "2009-02-13T23:31:30Z");
  d.dbidCounter = 0x12345;
  ASSERT_EQ(DbIdWrite(&d, sf.f, 1), MV_OK);
  EXPECT_EQ(sf.bytes().substr(16), std::string("MV30\x23\x45\x49\x96\x02\xD2", 10));
  DBID back;
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_STREQ(back.dbidTime, "2009-02-13T23:31:30Z");
  EXPECT_EQ(back.dbidCounter, 0x2345u); /* the short form keeps 16 bits */
  char line[200];
  DbIdString(&back, line, sizeof line);
  EXPECT_STREQ(line, "MV format 3.0; modified: 2009-02-13T23:31:30Z; counter: 9029");
}

TEST(DbId, NewStampsRoundTripAndCompare)
{
  StampFile sf("new", "");
  ASSERT_EQ(DbRecFileWriteHeader(sf.f), MV_OK);
  DBID d, back, again;
  MirvakRandSeed(99);
  DbIdInitialize(&d);
  MirvakRandSeed(99);
  DbIdInitialize(&again);
  EXPECT_EQ(again.dbidCounter, d.dbidCounter); /* the program's own seeded generator */
  EXPECT_EQ(d.dbidValid, DBID_MAGIC);
  EXPECT_EQ(d.dbidVersion, DBID_VERSION);
  EXPECT_GE(d.dbidCounter, 1u);
  EXPECT_LE(d.dbidCounter, 32768u);
  EXPECT_EQ(strlen(d.dbidTime), 20u);
  ASSERT_EQ(DbIdWrite(&d, sf.f, 1), MV_OK);
  EXPECT_EQ(sf.bytes().size(), (size_t)DBREC_FIRST_RECORD); /* the stamp fits the header */
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_EQ(DbIdCompare(&d, &back), 0);
  EXPECT_EQ(memcmp(&d, &back, sizeof d), 0);
  back.dbidFlags = DBID_WEBSYNC; /* flags do not take part */
  EXPECT_EQ(DbIdCompare(&d, &back), 0);
  back.dbidCounter++;
  EXPECT_EQ(DbIdCompare(&d, &back), 1);
  DBID touched;
  MirvakTimeSetWallClock([]() -> i64 { return 1234567890; });
  ASSERT_EQ(DbIdTouchDbFile(&touched, sf.f), MV_OK);
  MirvakTimeSetWallClock(nullptr);
  EXPECT_EQ(touched.dbidCounter, d.dbidCounter + 1);
  EXPECT_STREQ(touched.dbidTime, "2009-02-13T23:31:30Z");
  ASSERT_EQ(DbIdRead(&back, sf.f, 1), MV_OK);
  EXPECT_EQ(DbIdCompare(&touched, &back), 0);
  char small[12];
  DbIdString(&d, small, sizeof small);
  EXPECT_STREQ(small, "MV format 4");
}
