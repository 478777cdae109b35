/*
** cards_testutil.h: the fixture shared by the flashcard tests: a private
** data folder, the block store, the headless platform, warnings off, the
** wall clock and the generator fixed.
*/
#ifndef CARDS_TESTUTIL_H
#define CARDS_TESTUTIL_H

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "dict/ch_dict.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

class CardsTest : public ::testing::Test {
protected:
  std::string dir;
  static i64 FakeNow(void) { return 1765560000; } /* 2025-12-12T17:20:00Z */
  void SetUp() override
  {
    dir = MvTestDir(std::string("cards-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_PATH | CORE_FRESH | CORE_QUIET | CORE_STORE), MV_OK);
    UURegisterFeatures(); /* the flashcard files are known by their usage, as at start-up */
    MirvakTimeSetWallClock(FakeNow);
    MirvakRandSeed(5);
  }
  void TearDown() override
  {
    MirvakTimeSetWallClock(nullptr);
    plat_fault_set(PLAT_FAULT_RENAME, 0);
    TemporarilySetWarnings(1);
    EXPECT_EQ(BlwckPinnedCount(), 0);
    BlwckFinish();
  }
  static std::string LastBox()
  {
    char text[512] = "";
    plat_headless_last_box(text, sizeof text);
    return text;
  }
};

#endif /* CARDS_TESTUTIL_H */
