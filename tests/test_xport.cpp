/*
** Exports of {hanzi|pinyin} text: the web page with ruby (checked by an
** HTML5 parser when python3-html5lib is there), the column list, the flat
** characters and Title Case.
*/
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"
#include "convert/ch_xport.h"
#include "dict/ch_dict.h"
#include "dict/ch_xdic.h"
#include "shell/ch_mainwin.h"
#include "text/ch_file.h" /* MirdowsInFileDialog */
#include "text/ch_find.h"
#include "text/ch_text.h"
#include "text/ch_w.h"
#include "mvtest.h"
#include "xport_testutil.h"
#include "plat.h"
#include "plat_test.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

#define NI "\xE4\xBD\xA0"
#define HAO "\xE5\xA5\xBD"
#define ZHONG "\xE4\xB8\xAD"
#define GUO "\xE5\x9B\xBD"
#define REN "\xE4\xBA\xBA"
#define NIHAO_PY "n\xC7\x90h\xC7\x8Eo"
#define ZHONGGUO_PY "Zh\xC5\x8Dnggu\xC3\xB3"

std::string Text(Wenjian *w) { return XportText(w); }

class Xport : public XportTest {
protected:
  void TearDown() override
  {
    CfgOptionHTMLPopups(MV_SET_FALSE);
    XdicForget();
    XportTest::TearDown();
  }
  /* A word dictionary holding 你好 with the gloss given (JSON-escaped). */
  void BuildCidian(const std::string &gloss)
  {
    MvTestDictSources src;
    src.entries = "[\"" NI HAO "\",\"" NI HAO "\",\"ni3 hao3\",\"" + gloss + "\",[],[]]";
    MvTestRunResult r = MvTestBuildDictionaries(dir, src, dir + "/M4DB");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    MvTestUseDataFolder(dir);
    DictInitialize();
  }
};

/* What a Python script (python3, the system's) prints on reading page,
** which is written to dir for it; "(the script failed)" when it fails. */
std::string
ReadPageWith(const std::string &dir, const std::string &script, const std::string &page)
{
  MvTestWriteFile(dir + "/page.html", page);
  MvTestWriteFile(dir + "/read.py", script);
  std::string cmd = "/usr/bin/python3 " + dir + "/read.py " + dir + "/page.html > " + dir + "/read.txt";
  if (system(cmd.c_str()) != 0) return "(the script failed)";
  return MvTestReadFile(dir + "/read.txt");
}

/* What an HTML5 parser makes of page: one line per element, "name|title|text". */
std::string
ParseHtml(const std::string &dir, const std::string &page)
{
  return ReadPageWith(dir,
                      "import sys, html5lib\n"
                      "doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)\n"
                      "for e in doc.iter():\n"
                      "    if not isinstance(e.tag, str) or e.tag in ('html', 'head', 'body', 'meta', 'style', 'script'): continue\n"
                      "    sys.stdout.write('%s|%s|%s\\n' % (e.tag, e.get('title', '').replace('\\n', ' '), ''.join(e.itertext())))\n",
                      page);
}

bool
HaveHtml5lib()
{
  return system("/usr/bin/python3 -c 'import html5lib' 2>/dev/null") == 0;
}

/* What a CSS reader finds wrong in the style sheets of page, as an HTML5
** parser takes them out of it: their count, then one line a fault (a rule
** or declaration it cannot read, a declaration without a value, a block the
** source leaves open, which the reader closes itself at the sheet's end). */
std::string
CheckStyleSheets(const std::string &dir, const std::string &page)
{
  return ReadPageWith(
      dir,
      "import sys, html5lib, tinycss2\n"
      "doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)\n"
      "sheets = [''.join(e.itertext()) for e in doc.iter() if e.tag == 'style']\n"
      "print('%d style sheets' % len(sheets))\n"
      "for css in sheets:\n"
      "    rules = tinycss2.parse_stylesheet(css)\n"
      "    if tinycss2.serialize(rules) != css: print('not read as written: ' + css)\n"
      "    for r in rules:\n"
      "        if r.type == 'error': print('error: ' + r.message)\n"
      "        elif r.type == 'qualified-rule':\n"
      "            for d in tinycss2.parse_declaration_list(r.content, skip_whitespace=True, skip_comments=True):\n"
      "                if d.type == 'error': print('error: ' + d.message)\n"
      "                elif not [t for t in d.value if t.type not in ('whitespace', 'comment')]: print('no value: ' + d.name)\n"
      "        elif r.type not in ('whitespace', 'comment'): print('unexpected ' + r.type)\n",
      page);
}

bool
HaveCssReader()
{
  return HaveHtml5lib() && system("/usr/bin/python3 -c 'import tinycss2' 2>/dev/null") == 0;
}

} // namespace

TEST_F(Xport, HtmlWritesRubyBetweenTheHeadAndTheEnd)
{
  std::string out = Run(MTC_PINYIN_HTML, "{" NI HAO "|" NIHAO_PY "}");
  size_t ruby = out.find("<ruby><rb>" NI HAO "</rb><rt>" NIHAO_PY "</rt></ruby>");
  ASSERT_NE(ruby, std::string::npos) << out;
  EXPECT_EQ(out.rfind("<html><head><meta name=\"mobileoptimized\" content=\"0\">", 0), 0u);
  EXPECT_LT(out.find("<!--<![endif]-->\n"), ruby);
  EXPECT_GT(out.find("navigator.userAgent.indexOf('WebKit/')"), ruby);
  EXPECT_EQ(out.size() - out.rfind("//--></script>\n</body></html>\n"), 30u);

  /* no stack: the plain head and no script */
  out = Run(MTC_PINYIN_HTML, "a < b & c\n\tquoted\nx <b>bold</b> <script>");
  EXPECT_EQ(out, "<html><head><meta name=\"viewport\" content=\"width=device-width\"><meta "
                 "http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\"></head><body>\n"
                 "a &lt; b &amp; c<br>\n<blockquote>quoted</blockquote>x <b>bold</b> &lt;script></body></html>\n");
}

TEST_F(Xport, HtmlGlossesCannotEndTheirAttribute)
{
  BuildCidian("say \\\"hi\\\" a<b & \\\"><img src=x onerror=alert(1)\\\"");
  CfgOptionHTMLPopups(MV_SET_TRUE);
  std::string out = Run(MTC_PINYIN_HTML, "{" NI HAO "|" NIHAO_PY "} ok");
  EXPECT_EQ(out.find("<img"), std::string::npos) << out;
  EXPECT_NE(out.find("&quot;hi&quot; a&lt;b &amp; &quot;&gt;&lt;img"), std::string::npos) << out;
  if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
  std::string parsed = ParseHtml(dir, out);
  /* the ruby's title holds the whole gloss; nothing but ruby, rb, rt and spans */
  std::vector<std::string> lines;
  for (size_t a = 0, b; (b = parsed.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(parsed.substr(a, b - a));
  ASSERT_GE(lines.size(), 3u) << parsed;
  EXPECT_EQ(lines[0].substr(0, 5), "ruby|") << parsed;
  EXPECT_NE(lines[0].find("say \"hi\" a<b & \"><img src=x onerror=alert(1)\""), std::string::npos) << parsed;
  EXPECT_EQ(lines[1], "rb||" NI HAO);
  EXPECT_EQ(lines[2], "rt||" NIHAO_PY);
  for (auto &l : lines) EXPECT_TRUE(l.rfind("ruby|", 0) == 0 || l.rfind("rb|", 0) == 0 || l.rfind("rt|", 0) == 0 ||
                                    l.rfind("span|", 0) == 0) << l;
}

TEST_F(Xport, HtmlParsesAsRubyOnly)
{
  if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
  std::string out = Run(MTC_PINYIN_HTML, "{" NI HAO "|" NIHAO_PY "}");
  EXPECT_EQ(ParseHtml(dir, out), "ruby||" NI HAO NIHAO_PY "\nrb||" NI HAO "\nrt||" NIHAO_PY "\n");
}

/* The page's style sheets, the ruby layout and the font list of the
** pinyin, are whole CSS: every rule a CSS reader takes as written, each
** block closed. */
TEST_F(Xport, HtmlStyleSheetsAreWholeCss)
{
  if (!HaveCssReader()) GTEST_SKIP() << "python3-html5lib or python3-tinycss2 is not installed";
  std::string out = Run(MTC_PINYIN_HTML, "{" NI HAO "|" NIHAO_PY "}");
  EXPECT_EQ(CheckStyleSheets(dir, out), "2 style sheets\n");
}

TEST_F(Xport, FlatColumnAndTitleCase)
{
  struct {
    TransformationCode code;
    const char *in, *out;
  } cases[] = {
      {MTC_HANZI_PINYIN_FLATTEN, "{" ZHONG GUO "|" ZHONGGUO_PY "} " REN, ZHONG GUO REN},
      {MTC_HANZI_PINYIN_FLATTEN, "a {b} x|y {" NI "|n\xC7\x90}", "a {b} x|y " NI},
      {MTC_TITLE_CASE, "\xC7\x8Ei don't", "\xC7\x8D" "i Don't"},
      {MTC_TITLE_CASE, "<b>hello</b> w\xC7\x92rld's", "<b>Hello</b> W\xC7\x92rld's"},
      {MTC_PINYIN_COLUMN, "{" NI HAO "|" NIHAO_PY "}", "\xE3\x80\x80" NI HAO " " NIHAO_PY "\n"},
      {MTC_PINYIN_COLUMN, "<b>{" NI "|n\xC7\x90}</b>", "<b></b>\xE3\x80\x80\xE3\x80\x80<b>" NI " n\xC7\x90</b>\n"},
  };
  for (auto &c : cases) EXPECT_EQ(Run(c.code, c.in), c.out) << c.in;
  /* a four-character stack after a long line with hanzi gets a line of its own width */
  std::string out = Run(MTC_PINYIN_COLUMN, "a long line of text " NI "\n{" ZHONG GUO REN NI "|zh\xC5\x8Dnggu\xC3\xB3r\xC3\xA9n n\xC7\x90}");
  EXPECT_NE(out.find("\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80 \xE2\x87\x93\n" ZHONG GUO REN NI " "), std::string::npos) << out;
}

TEST_F(Xport, TexStacksMacrosAndPreamble)
{
  CfgOptionSimpleForm(MV_SET_TRUE);
  std::string out = Run(MTC_PINYIN_TEX, "{" ZHONG "|zh\xC5\x8Dng} 3 *{" GUO "|gu\xC3\xB3} *x");
  EXPECT_NE(out.find("\\mirvakPY{" ZHONG "}{\\zhong1}"), std::string::npos) << out;
  EXPECT_NE(out.find("\\mirvakHighlightedPY{" GUO "}{\\guo2}"), std::string::npos) << out;
  EXPECT_NE(out.find(" 3 "), std::string::npos) << out;
  EXPECT_NE(out.find(" *x"), std::string::npos) << out;
  for (const char *line : {"\\usepackage{CJK}", "\\usepackage{pinyin}", "\\begin{CJK}{UTF8}{gbsn}",
                           "\\def\\mirvakHighlightedPY#1#2", "\\def\\mirvakPY#1#2", "\\usepackage{graphicx}"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  EXPECT_EQ(out.size() - out.rfind("\\end{CJK}\\end{document}\n"), 24u);
  EXPECT_LT(out.find("\\begin{document}"), out.find("\\mirvakPY{" ZHONG));
}

TEST_F(Xport, TexEscapesTextAndLinkTargets)
{
  struct {
    const char *in, *want;
  } cases[] = {
      {"<a href=\"http://x/}%#\\y\">go</a>", "\\href{http://x/\\%7D\\%\\#\\%5Cy}{go}"},
      {"<a href=\"#a}b\">go</a> <a name=\"a}b\">here</a>", "\\hyperlink{a-7Db}{go} \\hypertarget{a-7Db}{here}"},
      {"50% & $5_x #1 {a} a|b ~^", "50\\% \\& \\$5\\_x \\#1 \\{a\\} a$|$b $\\sim$\\^{}"},
      {"<u>under</u> <i>it</i>", "\\uline{under} \\mirvakEmph{}it\\mirvakNormal{}"},
      {"l\xC7\x9A", "\\lv3"},
  };
  for (auto &c : cases) {
    std::string out = Run(MTC_PINYIN_TEX, c.in);
    EXPECT_NE(out.find(c.want), std::string::npos) << c.in << "\n" << out;
  }
}

/* The pinyin passes give the same text over a document (through the find
** module's replace) as over a string. */
TEST_F(Xport, TexPinyinPassesAgreeOnDocumentAndString)
{
  const std::string body = "\\mirvakPY{" ZHONG GUO "}{Zhong1guo2} lv4 nve3 %%3 x1\n"
                           "\\bf{}ni3hao3\\rm{} \\long Long1 a2\n\nqu4";
  std::string s = body;
  TexifyPinyinText(&s);
  EXPECT_NE(s.find("{\\Zhong1\\guo2} \\lv4 \\nve3 3 \\=x\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" \\Long \\LONG1 \\a2\n\n\\qu4"), std::string::npos) << s;
  /* the find module follows the Find options: a case-free search would
  ** take "\\LONG1" for "\\long" */
  MVBool caseFree = CfgOptionSearchInclusive(MV_ASK);
  CfgOptionSearchInclusive(MV_SET_FALSE);
  Wenjian *w = WjTemp();
  WjAppend(w, body.data(), (WjPos)body.size());
  EXPECT_EQ(TexifyPinyin(w, 0), MV_OK);
  EXPECT_EQ(Text(w), s);
  WjFree(w);
  CfgOptionSearchInclusive(caseFree ? MV_SET_TRUE : MV_SET_FALSE);
}

TEST_F(Xport, OdtContentFramesAndEscapes)
{
  std::string c;
  OpenOfficeContentText("{" ZHONG GUO "|" ZHONGGUO_PY "} a</b> & <b>{" NI "|N\xC7\x90}</b>\n<!-- note <x> -->", &c);
  EXPECT_NE(c.find("draw:name=\"Frame1\" text:anchor-type=\"as-char\" svg:y=\"-26.1pt\" fo:min-width=\"2.17cm\""),
            std::string::npos) << c;
  /* bold N (36) and i (15) and the ǐ (15) of the table, plus 1 */
  EXPECT_NE(c.find("draw:name=\"Frame2\" text:anchor-type=\"as-char\" svg:y=\"-26.1pt\" fo:min-width=\"0.52cm\""),
            std::string::npos) << c;
  EXPECT_NE(c.find(" a&lt;/b&gt; &amp; "), std::string::npos) << c;
  EXPECT_NE(c.find("<office:annotation><text:p text:style-name=\"P1\"> note &lt;x&gt; </text:p></office:annotation>"),
            std::string::npos) << c;
  /* markup inside a stack's text stays text */
  std::string d;
  OpenOfficeContentText("{<i>" ZHONG "|a&b</x>}", &d);
  EXPECT_NE(d.find("&lt;i&gt;" ZHONG "</text:p>"), std::string::npos) << d;
  EXPECT_NE(d.find("a&amp;b&lt;/x&gt;</text:p>"), std::string::npos) << d;
  for (const std::string *x : {&c, &d}) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    EXPECT_EQ(XML_Parse(p, x->data(), (int)x->size(), 1), XML_STATUS_OK) << XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
  }
}

TEST_F(Xport, OdtIsSavedWholeOrNotAtAll)
{
  std::string path = dir + "/out.odt";
  plat_headless_script_file(1, (dir + "/out").c_str(), 0); /* ".odt" is added */
  int launches = plat_headless_launches(nullptr, 0);
  Run(MTC_PINYIN_OPENOFFICE, "{" ZHONG GUO "|" ZHONGGUO_PY "} text\n");
  std::string zip = MvTestReadFile(path);
  ASSERT_FALSE(zip.empty());
  char last[4096] = "";
  EXPECT_EQ(plat_headless_launches(last, sizeof last), launches + 1);
  EXPECT_EQ(std::string(last), path);
  /* three stored entries that a ZIP reader checks, the directory after the
  ** entries */
  MvTestWriteFile(dir + "/check.py", "import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "assert z.testzip() is None\n"
                                     "print(' '.join('%s:%d' % (i.filename, i.compress_type) for i in z.infolist()))\n");
  std::string cmd = "/usr/bin/python3 " + dir + "/check.py " + path + " > " + dir + "/zip.txt";
  ASSERT_EQ(system(cmd.c_str()), 0);
  EXPECT_EQ(MvTestReadFile(dir + "/zip.txt"), "META-INF/:0 META-INF/manifest.xml:0 content.xml:0\n");
  cmd = "/usr/bin/python3 -m zipfile -t " + path + " > /dev/null";
  EXPECT_EQ(system(cmd.c_str()), 0);

  /* a failed write: the message, and the old file as it was */
  while (!MvTestNextReport().empty()) {}
  TemporarilySetWarnings(1);
  plat_headless_script_file(1, path.c_str(), 0);
  plat_fault_set(PLAT_FAULT_WRITE, 1);
  Run(MTC_PINYIN_OPENOFFICE, "other");
  plat_fault_set(PLAT_FAULT_WRITE, 0);
  EXPECT_NE(MvTestNextReport().find("Unable to create file.\nwrite error"), std::string::npos) << "with the reason";
  TemporarilySetWarnings(0);
  EXPECT_EQ(MvTestReadFile(path), zip);

  /* cancelling writes nothing */
  Run(MTC_PINYIN_OPENOFFICE, "more");
  EXPECT_EQ(MvTestReadFile(path), zip);
}

/* The export's chooser is a file chooser like Save As: while it is up the
** main windows take no input (a Close there once freed the document being
** exported). */
static bool flagWhileChooserUp;
static void NoteFlag(void) { flagWhileChooserUp = MirdowsInFileDialog(MV_ASK); }

TEST_F(Xport, OdtChooserHoldsTheMainWindowsInput)
{
  flagWhileChooserUp = false;
  plat_headless_while_file_chooser(NoteFlag);
  plat_headless_script_file(1, (dir + "/held").c_str(), 0);
  Run(MTC_PINYIN_OPENOFFICE, "text\n");
  plat_headless_while_file_chooser(nullptr);
  EXPECT_TRUE(flagWhileChooserUp);
  EXPECT_FALSE(MirdowsInFileDialog(MV_ASK));
  EXPECT_FALSE(MvTestReadFile(dir + "/held.odt").empty());
}

/* An export killed mid-write left its temporary beside the file: the next
** export of that name removes it, and replaces the file whole. */
TEST_F(Xport, OdtExportRemovesWhatAKilledOneLeft)
{
  std::string path = dir + "/out.odt";
  MvTestWriteFile(path, "an older export");
  ASSERT_TRUE(MvTestLeaveKilledReplace(path, "half an export"));
  ASSERT_EQ(plat_replace_leftovers(path.c_str(), 0, nullptr, nullptr), 1);
  plat_headless_script_file(1, path.c_str(), 0);
  Run(MTC_PINYIN_OPENOFFICE, "{" ZHONG GUO "|" ZHONGGUO_PY "}\n");
  EXPECT_EQ(plat_replace_leftovers(path.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(MvTestReadFile(path).substr(0, 4), "PK\x03\x04");
}

TEST_F(Xport, LilypondSyllablesOverCharacters)
{
  std::string o;
  LilypondText("{" ZHONG GUO "|" ZHONGGUO_PY "}", 1, &o);
  EXPECT_NE(o.find("\\markup{ \\center-column { \\line { \\sans {Zh\xC5\x8Dng}} \\line {" ZHONG "} } } -- \\markup{ "
                   "\\center-column { \\line { \\sans {gu\xC3\xB3}} \\line {" GUO "} } }"),
            std::string::npos) << o;
  LilypondText("{" NI HAO "|n\xC7\x90 h\xC7\x8Eo} a{b", 1, &o);
  EXPECT_NE(o.find("{" NI "} } } \\markup{ \\center-column { \\line { \\sans {h\xC7\x8Eo}} \\line {" HAO "} } } "
                   "\\markup{ a\"{\"b }"),
            std::string::npos) << o;
  EXPECT_NE(o.find("ttf-arphic-gbsn00lp"), std::string::npos);
  EXPECT_EQ(o.size() - o.rfind("\n  } % ends addlyrics\n} % ends score\n"), 37u);
  /* stack text Lilypond would read as syntax is quoted; "%" would comment
  ** out the markup's closing brace */
  LilypondText("{" NI "|n\xC7\x90\\#} 50%", 0, &o);
  EXPECT_NE(o.find("\\sans {\"n\xC7\x90\\\\#\"}"), std::string::npos) << o;
  EXPECT_NE(o.find("\\markup{ 50\"%\" }"), std::string::npos) << o;
  EXPECT_NE(o.find("ar pl uming cn"), std::string::npos);
}

TEST_F(Xport, LyxFormulasParagraphsAndBraces)
{
  std::string o;
  LyXText("<b>{" NI "|n\xC7\x90}</b>\n\n\nx { y_1 {a|b$}", 1, &o);
  EXPECT_NE(o.find("\\setCJKmainfont{SimSun}\n"), std::string::npos);
  EXPECT_NE(o.find("\\series bold\n\n\\begin_inset Formula $\\begin{array}[b]{c}\n\\textnormal{\\textbf{n\xC7\x90}}\\\\\n"
                   "\\textnormal{\\textbf{" NI "}}\n\\end{array}$\n\\end_inset\n\n\n\\series default\n"),
            std::string::npos) << o;
  /* the empty lines make no paragraphs; a brace without a stack stays text */
  EXPECT_NE(o.find("\\series default\n\n\\end_layout\n\\begin_layout Standard\nx { y_1 \n\\begin_inset Formula"),
            std::string::npos) << o;
  EXPECT_NE(o.find("\\textnormal{b\\$}\\\\\n\\textnormal{a}"), std::string::npos) << o;
  EXPECT_EQ(o.size() - o.rfind("\n\\end_layout\n\\end_body\n\\end_document\n"), 37u);
  LyXText("{a^b|x~y}", 0, &o);
  EXPECT_NE(o.find("\\textnormal{x\\textasciitilde{}y}\\\\\n\\textnormal{a\\textasciicircum{}b}"), std::string::npos) << o;
  LyXText("a\\b", 0, &o);
  EXPECT_NE(o.find("\\setCJKmainfont{WenQuanYi Micro Hei}\n"), std::string::npos);
  EXPECT_NE(o.find("a\n\\backslash\nb"), std::string::npos);
}

TEST_F(Xport, LyxIsSavedAndOpened)
{
  std::string path = dir + "/song.lyx";
  plat_headless_script_file(1, path.c_str(), 0);
  int launches = plat_headless_launches(nullptr, 0);
  std::string shown = Run(MTC_PINYIN_LYX, "{" NI "|n\xC7\x90}");
  std::string saved = MvTestReadFile(path);
  EXPECT_NE(saved.find("\\lyxformat 413"), std::string::npos);
  EXPECT_EQ(saved, shown);
  char last[4096] = "";
  EXPECT_EQ(plat_headless_launches(last, sizeof last), launches + 1);
  EXPECT_EQ(std::string(last), path);

  /* the name given without ".lyx" completes to that file: kept unless the
  ** user replaces it */
  plat_headless_script_file(1, (dir + "/song").c_str(), 0);
  plat_headless_script_answer(PLAT_ID_CANCEL);
  Run(MTC_PINYIN_LYX, "{" HAO "|h\xC7\x8Eo}");
  char box[200] = "";
  plat_headless_last_box(box, sizeof box);
  EXPECT_STREQ(box, "song.lyx already exists.\nReplace it?");
  EXPECT_EQ(MvTestReadFile(path), saved);
  EXPECT_EQ(plat_headless_launches(nullptr, 0), launches + 1);
}
