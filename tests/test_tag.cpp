/* Tag scanning and XML writing. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ch_tag.h"

TEST(MatchTag, Table)
{
  struct Case {
    const char *text, *name;
    size_t len;
  } cases[] = {
      /* quoted values may hold ">" and "<" */
      {"<wow cmd='a>b'>rest", "wow", 15},
      {"<wow cmd=\"x<y\">", "wow", 15},
      {"<WOW cmd=x>", "wow", 11},
      {"<wowx cmd=x>", "wow", 0},
      {"<wow! cmd=x>", "wow", 0},
      {"<wow cmd=a<b>", "wow", 0}, /* an unquoted "<" before any ">" */
      {"<wow cmd='open", "wow", 0}, /* the string ends inside a value */
      {"<wow cmd='x'", "wow", 0},   /* ... or right after it */
      {"<wow", "wow", 0},
      {"<hr/>", "hr", 5},
      {"<hr/>", "h", 0},
      {"</b>", "/b", 4},
      {"</b>", "b", 0},
      {"</b>", "", 4},
      {"</b>", "/", 4},
      {"<b>", "/", 0},
      {"<>", "", 0},
      {"<!-- a > b -->tail", "!", 14},
      {"<!-->", "!", 5},
      {"<!-- open", "!", 0},
      {"<!DOCTYPE x>", "!", 12},
      {"<!doctype x>", "!doctype", 12},
      {"<pic src='a b.png' row=2>", "pic", 25},
      {"<pic src='a''>x'>", "pic", 14}, /* a quote right after a closing one opens nothing */
      {"x<b>", "b", 0},
      {"", "b", 0},
      {"<b\t>", "b", 4},
  };
  for (auto &c : cases) EXPECT_EQ(MatchTag(c.text, c.name), c.len) << c.text << " / " << c.name;
}

TEST(TagAttributes, FindValues)
{
  const char *pic = "<pic src=a.png row=3>";
  size_t len = 0;
  const char *v = FindTagAttributeEquals(pic, "src", &len);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, len), "a.png");
  EXPECT_EQ(FindTagAttributeEquals(pic, "sr", &len), nullptr); /* a prefix is no name */
  EXPECT_EQ(FindTagAttributeEquals(pic, "pic", &len), nullptr); /* the tag's name is not an attribute */
  v = FindTagAttributeEquals(pic, "row", &len);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, len), "3");

  struct Case {
    const char *tag, *attr, *value; /* value null: absent */
  } cases[] = {
      {"<wow cmd=''>", "cmd", nullptr},               /* empty value */
      {"<wow cmd>", "cmd", nullptr},                  /* no "=" */
      {"<wow CMD = 'zi \xE4\xB8\xAD'>", "cmd", "zi \xE4\xB8\xAD"},
      {"<wow cmd=\"a'b\">", "cmd", "a'b"},
      {"<wow x='cmd=no' cmd=yes>", "cmd", "yes"},     /* not inside a quoted value */
      {"<wow x='a>' cmd=yes>", "cmd", "yes"},
      {"<wow> cmd=outside", "cmd", nullptr},
      {"<wow\tcmd=tab>", "cmd", "tab"},
      {"<wow cmd='runs to the end", "cmd", "runs to the end"},
      {"<wow cmd=a\tb>", "cmd", "a\tb"},              /* unquoted values stop at a blank or ">" only */
      {"<wow cmdx=1 cmd=2>", "cmd", "2"},
      {"<wow 'odd' cmd=2>", "cmd", "2"},
      {"wow cmd=1", "cmd", nullptr},
      {"<wow cmd=\xE3\x80\x80" "x>", "cmd", "x"},     /* U+3000 after "=" is white space */
  };
  for (auto &c : cases) {
    len = 0;
    v = FindTagAttributeEquals(c.tag, c.attr, &len);
    if (c.value == nullptr) {
      EXPECT_EQ(v, nullptr) << c.tag;
    } else {
      ASSERT_NE(v, nullptr) << c.tag;
      EXPECT_EQ(std::string(v, len), c.value) << c.tag;
    }
  }
  EXPECT_NE(FindTagAttribute("<wow cmd>", "cmd"), nullptr);
}

TEST(TagAttributes, CopyReportsTheFullLength)
{
  char buf[4] = "old";
  EXPECT_EQ(CopyTagAttributeEquals("<wow cmd='0123456789'>", "cmd", buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "012");
  char keep[8] = "keep";
  EXPECT_EQ(CopyTagAttributeEquals("<wow>", "cmd", keep, sizeof keep), 0u);
  EXPECT_STREQ(keep, "keep");
  /* a cut never leaves half a character */
  char cut[5];
  EXPECT_EQ(CopyTagAttributeEquals("<wow cmd='a\xE4\xB8\xAD\xE4\xB8\xAD'>", "cmd", cut, sizeof cut), 7u);
  EXPECT_STREQ(cut, "a\xE4\xB8\xAD");
}

TEST(XmlEscape, EntitiesAndCharactersXmlCannotCarry)
{
  EXPECT_STREQ(XMLCharEntity('"'), "&quot;");
  EXPECT_STREQ(XMLCharEntity('&'), "&amp;");
  EXPECT_STREQ(XMLCharEntity('\''), "&apos;");
  EXPECT_STREQ(XMLCharEntity('<'), "&lt;");
  EXPECT_STREQ(XMLCharEntity('>'), "&gt;");
  EXPECT_EQ(XMLCharEntity('a'), nullptr);

  struct Case {
    const char *in;
    MVBool attr;
    const char *out;
  } cases[] = {
      {"a<b & 'c'", 0, "a&lt;b &amp; &apos;c&apos;"},
      {"\xE4\xB8\xAD\"", 0, "\xE4\xB8\xAD&quot;"},
      {"x\x01y\x1Fz", 0, "x\xEF\xBF\xBDy\xEF\xBF\xBDz"},  /* control characters */
      {"a\xC0\x80" "b", 0, "a\xEF\xBF\xBD" "b"},           /* malformed UTF-8 */
      {"l1\nl2\tt\r", 0, "l1\nl2\tt&#13;"},
      {"l1\nl2\tt\r", 1, "l1&#10;l2&#9;t&#13;"},
      {"\xEF\xBF\xBF", 0, "\xEF\xBF\xBD"},
  };
  for (auto &c : cases) {
    char buf[64];
    size_t n = XMLEscapeString(buf, sizeof buf, c.in, c.attr);
    EXPECT_STREQ(buf, c.out) << c.in;
    EXPECT_EQ(n, strlen(c.out));
  }
  char small[6];
  EXPECT_EQ(XMLEscapeString(small, sizeof small, "ab<cd", 0), 8u);
  EXPECT_STREQ(small, "ab"); /* the entity did not fit whole */
}

TEST(XmlEscape, SlashGreater)
{
  EXPECT_TRUE(XMLTagEndsWithSlashGreater("<a/>", 4));
  EXPECT_FALSE(XMLTagEndsWithSlashGreater("<a/>", 3));
  EXPECT_FALSE(XMLTagEndsWithSlashGreater(">", 1));
}
