/* Foundation helpers that write into documents: percent-encoding, the XML
** writers, message lists and the OS description line. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_cont.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "mvtest.h"

namespace {

class Writers : public ::testing::Test {
protected:
  Wenjian *w = nullptr;
  void SetUp() override
  {
    std::string dir = MvTestDir(std::string("writers-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
    w = WjTemp();
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override
  {
    WjFree(w);
    BlwckFinish();
  }
  static std::string All(Wenjian *d)
  {
    std::string s((size_t)WjNBytes(d) + 1, '\0');
    WjGoToTop(d);
    s.resize((size_t)TwxtRead(WjText(d), s.data(), WjNBytes(d), WjNBytes(d) + 1));
    return s;
  }
};

TEST_F(Writers, PercentEncoding)
{
  EXPECT_EQ(AppendPercentEncoding(w, "a b/\xE4\xB8\xAD" "9", 0), MV_OK);
  EXPECT_EQ(All(w), "a%20b%2F%E4%B8%AD9");
  WjWipe(w);
  EXPECT_EQ(AppendPercentEncoding(w, "aZ", 1), MV_OK);
  EXPECT_EQ(All(w), "%61%5A");
  EXPECT_EQ(AppendPercentEncoding(nullptr, "x", 0), MV_OK);
  EXPECT_EQ(AppendPercentEncoding(w, nullptr, 0), MV_OK);
  EXPECT_EQ(All(w), "%61%5A");
  /* longer than one internal chunk */
  WjWipe(w);
  std::string in(700, '/'), want;
  for (int i = 0; i < 700; i++) want += "%2F";
  EXPECT_EQ(AppendPercentEncoding(w, in.c_str(), 0), MV_OK);
  EXPECT_EQ(All(w), want);
}

TEST_F(Writers, XmlElements)
{
  const char *attr[] = {"q", "a<b", "note", "it's \"x\"", nullptr};
  EXPECT_EQ(XMLWriteStartTagToWenjian(w, "card", attr, 1), MV_OK);
  EXPECT_EQ(All(w), "<card q='a&lt;b' note='it&apos;s &quot;x&quot;'/>");
  WjWipe(w);
  EXPECT_EQ(XMLWriteStartTagToWenjian(w, "stack", nullptr, 0), MV_OK);
  EXPECT_EQ(AppendXMLEscape(w, "1 < 2 & \xE4\xB8\xAD\n"), MV_OK);
  EXPECT_EQ(XMLWriteEndTagToWenjian(w, "stack"), MV_OK);
  EXPECT_EQ(All(w), "<stack>1 &lt; 2 &amp; \xE4\xB8\xAD\n</stack>");
  WjWipe(w);
  EXPECT_EQ(XMLWriteAttValToWenjian(w, "t", "a\tb\nc\x02"), MV_OK);
  EXPECT_EQ(All(w), " t='a&#9;b&#10;c\xEF\xBF\xBD'");
  WjWipe(w);
  std::string longVal(3000, '&');
  EXPECT_EQ(XMLWriteAttValToWenjian(w, "v", longVal.c_str()), MV_OK);
  EXPECT_EQ(WjNBytes(w), (WjPos)(5 + 3000 * 5));
}

TEST_F(Writers, MessageListCountsAndResetsAStaleCount)
{
  MessageList m = {nullptr, 7};
  EXPECT_EQ(MessageListAppend(&m, "first"), MV_OK);
  EXPECT_EQ(m.count, 1u);
  ASSERT_NE(m.w, nullptr);
  EXPECT_EQ(MessageListPrintF(&m, "line %d", 2), MV_OK);
  EXPECT_EQ(m.count, 2u);
  EXPECT_EQ(All(m.w), "first\nline 2\n");
  WjFree(m.w);
}

TEST_F(Writers, SystemVersionLine)
{
  char line[300];
  GetSystemVersionString(line, sizeof line);
  EXPECT_EQ(GetSystemVersion(w), MV_OK);
  EXPECT_EQ(All(w), std::string(line) + "\n");
}

} // namespace
