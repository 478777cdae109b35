/* The export tests' fixture: a private data folder, the block store and the
** headless platform with no main window, and a transformation run inline
** from a text to the text it writes. */
#ifndef XPORT_TESTUTIL_H
#define XPORT_TESTUTIL_H

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "base/ch_zinum.h"
#include "dict/ch_py.h"
#include "mvtest.h"
#include "shell/ch_prog.h"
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

/* A reading with every letter in lower case, tone marks kept. */
static inline std::string
LowerPinyin(const std::string &py)
{
  std::string out;
  for (const char *c = py.c_str(); *c;) {
    ZiNum z = ZiNumberAdvance(&c);
    int tone = 0;
    char v = z < 0x80 ? (char)z : UniPyChar(z, &tone);
    if (v >= 'A' && v <= 'Z') z = z < 0x80 ? (ZiNum)(v + 32) : MakePyUni((char)(v + 32), tone);
    char b[8];
    out.append(b, (size_t)ZinToMBC(z, b));
  }
  return out;
}

/* The pinyin copy of text as a pinyin command makes it when the
** segmentation is not shown first: hidden segmentation, then the copy,
** with the hanzi kept in stacks or not, every reading shown or one a word
** (the option that hides them), run inline. */
static inline std::string
PinyinCopyOfText(const std::string &text, MVBool keepHanzi, MVBool showReadings)
{
  MVBool hide = CfgOptionHideAmbiguities(MV_ASK), inline_ = ProgressRunInline(MV_ASK);
  CfgOptionHideAmbiguities(showReadings ? MV_SET_FALSE : MV_SET_TRUE);
  ProgressRunInline(MV_SET_TRUE);
  Wenjian *src = WjTemp(), *seg = WjTemp(), *dst = WjTemp();
  WjAppend(src, text.data(), (WjPos)text.size());
  XformOptions sx = {src, seg, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_SEGMENT_HANZI};
  MakeSegmentedCopy(&sx, 1, 0);
  XformOptions px = {seg, dst, 0, WjNBytes(seg), 0, nullptr, 0, 0, keepHanzi ? MTC_PINYIN_HANZI : MTC_PINYIN_TRANSC};
  ReallyMakePinyinCopy(&px, keepHanzi, !keepHanzi);
  std::string copy = XportText(dst);
  WjFree(src);
  WjFree(seg);
  WjFree(dst);
  ProgressRunInline(inline_ ? MV_SET_TRUE : MV_SET_FALSE);
  CfgOptionHideAmbiguities(hide ? MV_SET_TRUE : MV_SET_FALSE);
  return copy;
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
