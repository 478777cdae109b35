/* The conversion-bar tests' fixture: a client of the convert key and a
** small word dictionary built by the dictionary tool, over a program with
** one main window. */
#ifndef CNVRT_TESTUTIL_H
#define CNVRT_TESTUTIL_H

#include <cstring>
#include <string>
#include <vector>

#include "base/ch_cfg.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_dict.h"
#include "dict/ch_xdic.h"
#include "text/ch_filfo.h"
#include "windows_testutil.h"

/* A client of the convert key, as the single-line editor is one. */
struct Client {
  char buf[512];
  size_t len = 0, ofs = 0;
  MVBool updated = 0;
  std::vector<CvtResult> calls;
  void Set(const std::string &s, size_t caret = std::string::npos)
  {
    memset(buf, 0, sizeof buf);
    memcpy(buf, s.data(), s.size());
    len = s.size();
    ofs = caret == std::string::npos ? s.size() : caret;
    updated = 0;
    calls.clear();
  }
  std::string Text() const { return std::string(buf, len); }
};

/* A learner's small dictionary: the words of a few sentences typed in
** pinyin (wo xihuan xuexi, ni hao ma), characters that share their
** syllables (洗 xi, 还 huan), and three characters read hao whose glosses
** differ (好 good, 号 number, 濠 moat). */
static inline MvTestDictSources
LearnerDictionary(void)
{
  MvTestDictSources src;
  src.entries = "[\"\xE6\x88\x91\",\"\xE6\x88\x91\",\"wo3\",\"I\",[],[]],"                        /* 我 */
                "[\"\xE5\x96\x9C\xE6\xAD\xA1\",\"\xE5\x96\x9C\xE6\xAC\xA2\",\"xi3 huan5\",\"to like\",[],[]]," /* 喜欢 */
                "[\"\xE5\xAD\xB8\xE7\xBF\x92\",\"\xE5\xAD\xA6\xE4\xB9\xA0\",\"xue2 xi2\",\"to learn\",[],[]]," /* 学习 */
                "[\"\xE6\xB4\x97\",\"\xE6\xB4\x97\",\"xi3\",\"to wash\",[],[]],"                    /* 洗 */
                "[\"\xE9\x82\x84\",\"\xE8\xBF\x98\",\"huan2\",\"to return\",[],[]],"               /* 还 */
                "[\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"ni3 hao3\",\"hello\",[],[]]," /* 你好 */
                "[\"\xE5\x97\x8E\",\"\xE5\x90\x97\",\"ma5\",\"question particle\",[],[]],"        /* 吗 */
                "[\"\xE5\xA5\xBD\",\"\xE5\xA5\xBD\",\"hao3\",\"good\",[],[]],"                     /* 好 */
                "[\"\xE8\x99\x9F\",\"\xE5\x8F\xB7\",\"hao4\",\"number\",[],[]],"                   /* 号 */
                "[\"\xE6\xBF\xA0\",\"\xE6\xBF\xA0\",\"hao2\",\"moat\",[],[]]";                     /* 濠 */
  src.readings = "U+6211\tkMandarin\tw\xC7\x92\nU+6D17\tkMandarin\tx\xC7\x90\nU+5417\tkMandarin\tma\n"
                 "U+597D\tkMandarin\th\xC7\x8Eo\nU+597D\tkDefinition\tgood, well\n"
                 "U+53F7\tkMandarin\th\xC3\xA0o\nU+53F7\tkDefinition\tmark, sign; number\n"
                 "U+6FE0\tkMandarin\th\xC3\xA1o\nU+6FE0\tkDefinition\tmoat, trench\n";
  return src;
}

/* A document's text with "|" at its insertion point. */
static inline std::string
TextWithCaret(Wenjian *w)
{
  WjPos p0 = 0, p1 = 0;
  WjGetHighlightRange(w, &p0, &p1);
  std::string text = DocText(w);
  return text.substr(0, (size_t)p1) + "|" + text.substr((size_t)p1);
}

static inline void
ClientCallback(void *data, CvtResult r)
{
  ((Client *)data)->calls.push_back(r);
}

class Cnvrt : public WindowsTest {
public:
  Client c;
  void SetUp() override
  {
    WindowsTest::SetUp();
    ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
    CfgOptionConvertNumbers(MV_SET_FALSE);
    CfgOptionCustomCvrtTable(MV_SET_FALSE);
    ConvertTableModified(MV_SET_TRUE);
  }
  void TearDown() override
  {
    CvtWrapUp();
    DestroyCvtWindow();
    XdicForget();
    FFFinish();
    WindowsTest::TearDown();
  }
  CvtResult Convert(const std::string &s, size_t caret = std::string::npos, MVBool single = 0)
  {
    c.Set(s, caret);
    return ConvertPinyinToHanzi(c.buf, &c.len, &c.ofs, sizeof c.buf, &c.updated, ClientCallback, &c, single);
  }
  /* A word dictionary of a few entries, built by the dictionary tool. */
  void BuildDictionary()
  {
    MvTestDictSources src;
    src.entries = "[\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"ni3 hao3\",\"hello\",[],[]],"
                  "[\"\xE4\xBD\xA0\",\"\xE4\xBD\xA0\",\"ni3\",\"you\",[],[]],"
                  "[\"\xE5\xA5\xBD\",\"\xE5\xA5\xBD\",\"hao3\",\"good\",[],[]],"
                  "[\"\xE9\xA6\xAC\",\"\xE9\xA9\xAC\",\"ma3\",\"horse\",[],[]],"
                  "[\"\xE5\xAA\xBD\",\"\xE5\xA6\x88\",\"ma1\",\"mum\",[],[]],"
                  "[\"\xE7\x9A\x84\",\"\xE7\x9A\x84\",\"de5\",\"of\",[],[]],"
                  "[\"\xE5\x9C\xB0\",\"\xE5\x9C\xB0\",\"de5\",\"-ly\",[],[]],"
                  "[\"\xE5\xBE\x97\",\"\xE5\xBE\x97\",\"de2\",\"obtain\",[],[]],"
                  "[\"\xE5\xBE\xB7\",\"\xE5\xBE\xB7\",\"de2\",\"virtue\",[],[]],"
                  /* five words read shiyan: 實驗 試驗 誓言 食言 失言 */
                  "[\"\xE5\xAF\xA6\xE9\xA9\x97\",\"\xE5\xAE\x9E\xE9\xAA\x8C\",\"shi2 yan4\",\"experiment\",[],[]],"
                  "[\"\xE8\xA9\xA6\xE9\xA9\x97\",\"\xE8\xAF\x95\xE9\xAA\x8C\",\"shi4 yan4\",\"test\",[],[]],"
                  "[\"\xE8\xAA\x93\xE8\xA8\x80\",\"\xE8\xAA\x93\xE8\xA8\x80\",\"shi4 yan2\",\"oath\",[],[]],"
                  "[\"\xE9\xA3\x9F\xE8\xA8\x80\",\"\xE9\xA3\x9F\xE8\xA8\x80\",\"shi2 yan2\",\"break a promise\",[],[]],"
                  "[\"\xE5\xA4\xB1\xE8\xA8\x80\",\"\xE5\xA4\xB1\xE8\xA8\x80\",\"shi1 yan2\",\"slip of the tongue\",[],[]]";
    src.readings = "U+4F60\tkMandarin\tn\xC7\x90\nU+59B3\tkMandarin\tn\xC7\x90\n" /* 你 妳 */
                   "U+5730\tkMandarin\tde\nU+7684\tkMandarin\tde\n";               /* 地 的 */
    src.wordCounts = "\xE4\xBD\xA0\xE5\xA5\xBD\t300\t1\n\xE7\x9A\x84\t9000\t1";
    src.hskFile = "let hsk = [\n];\nlet hskDict = {};\n";
    src.junda = "1\t\xE7\x9A\x84\t10\t1\tde5\tof";
    BuildDictionaryFrom(src);
  }
  /* The dictionaries of the given sources, in use. */
  void BuildDictionaryFrom(const MvTestDictSources &src)
  {
    MvTestRunResult r = MvTestBuildDictionaries(dir, src, dir + "/M4DB");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    /* the hanzi filter reads the Big5 and GB tables */
    std::string tables = dir + "/tables";
    ASSERT_EQ(mkdir(tables.c_str(), 0700), 0);
    ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
    FFInitializeFromFolder(tables.c_str());
    MvTestUseDataFolder(dir);
    MirvakTreeInitialize();
    DictInitialize();
  }
};

#endif
