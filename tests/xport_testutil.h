/* The export tests' fixture: a private data folder, the block store and the
** headless platform with no main window, and a transformation run inline
** from a text to the text it writes. */
#ifndef XPORT_TESTUTIL_H
#define XPORT_TESTUTIL_H

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "mvtest.h"
#include "plat.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

static inline std::string
XportText(Wenjian *w)
{
  std::string s((size_t)WjNBytes(w) + 1, '\0');
  WjGoToTop(w);
  s.resize((size_t)TwxtRead(WjText(w), &s[0], WjNBytes(w), WjNBytes(w) + 1));
  return s;
}

class XportTest : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override
  {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = MvTestDir(std::string(t->test_suite_name()) + "-" + t->name());
    ASSERT_EQ(mkdir((dir + "/M4DB").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
    MvTestUseDataFolder(dir);
    ASSERT_EQ(MirvakStartCore(CORE_QUIET | CORE_TREE | CORE_STORE), MV_OK);
  }
  void TearDown() override
  {
    TemporarilySetWarnings(1);
    BlwckFinish();
  }
  /* The text through the transformation of code, inline. */
  std::string Run(TransformationCode code, const std::string &in, MVBool shift = 0)
  {
    Wenjian *src = WjTemp(), *dst = WjTemp();
    WjAppend(src, in.data(), (WjPos)in.size());
    SetCurrentTransformByNumber(code);
    XformOptions xf = {};
    xf.shift = shift;
    ReallyMakeTransformedCopy(src, dst, &xf);
    std::string out = XportText(dst);
    WjFree(src);
    WjFree(dst);
    return out;
  }
};

#endif
