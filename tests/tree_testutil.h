/* A base for test suites that use index files: the platform layer and the
** index engine's pool are started once for the suite and stopped after it. */
#ifndef TREE_TESTUTIL_H
#define TREE_TESTUTIL_H

#include <gtest/gtest.h>

#include <string>

#include "app/ch_init.h"
#include "base/ch_tree.h"
#include "mvtest.h"
#include "plat.h"

class TreeSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(MirvakStartCore(CORE_TREE), MV_OK);
  }
  static void TearDownTestSuite() { MirvakTreeFinish(); }
  /* A folder of the running test's own. */
  static std::string TestDir(const std::string &prefix)
  {
    return MvTestDir(prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

#endif
