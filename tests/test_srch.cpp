/* Search Files and Search Dictionaries (dict/ch_srch). */
#include <gtest/gtest.h>

#include <glib.h>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_tree.h"
#include "shell/ch_dilog.h"
#include "dict/ch_dict.h"
#include "dict/ch_uses.h"
#include "dict/ch_xdic.h"
#include "shell/ch_prog.h"
#include "text/ch_file.h"
#include "text/ch_find.h"
#include "dict/ch_srch.h"
#include "windows_testutil.h"

namespace {

class Srch : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    CfgOptionSearchRegex(MV_SET_FALSE);
    CfgOptionSearchInclusive(MV_SET_FALSE);
    ProgressRunInline(MV_SET_TRUE);
    SearchSuspendAtCheckForTests(0);
    SearchWatchProgressForTests(nullptr);
    SearchForgetFoldersForTests(); /* a folder an earlier case chose */
    TemporarilySetWarnings(0);
  }
  void TearDown() override
  {
    ProgressRunInline(MV_SET_FALSE);
    TemporarilySetWarnings(1);
    WindowsTest::TearDown();
  }
  void File(const std::string &rel, const std::string &bytes) { MvTestWriteFile(dir + "/" + rel, bytes); }
  void Folder(const std::string &rel) { ASSERT_EQ(mkdir((dir + "/" + rel).c_str(), 0700), 0); }
  Wenjian *Window(UUsageNum n, const char *text)
  {
    MirvakCommand c;
    InitializeMirvakCommand(&c, n);
    AddMirvakCommandArg(&c, text);
    return UUNewWindowForParsedCommand(D, ROW_ANY, &c);
  }
  static std::string Text(Wenjian *w)
  {
    std::string s;
    WjGoToTop(w);
    for (int c; (c = WjGetUTF8Byte(w)) >= 0;) s += (char)c;
    return s;
  }
  static int Count(const std::string &s, const std::string &part)
  {
    int n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) n++;
    return n;
  }
};

TEST_F(Srch, CriteriaThenAWalkThatSkipsAndListsOccurrences)
{
  Folder("docs");
  Folder("docs/sub");
  Folder("docs/backup1");
  Folder("docs/.git");
  File("docs/four.txt", "hit 1 hit 2 hit 3 hit 4\n");
  File("docs/sub/one.txt", "a hit\n");
  File("docs/backup1/old.txt", "hit\n");
  File("docs/.git/x.txt", "hit\n");
  File("docs/pic.PNG", "hit\n");
  File("docs/say\"hi.txt", "hit\n");
  File("docs/tag.txt", "<wow cmd='impopt'/>hit\n");
  File("docs/both\"'q.txt", "hit\n");
  ASSERT_EQ(symlink((dir + "/docs").c_str(), (dir + "/docs/sub/loop").c_str()), 0);
  /* UTF-16 with a byte-order mark is read as text too */
  File("docs/wide.txt", std::string("\xFF\xFEh\0i\0t\0\n\0", 10));
  Wenjian *w = Window(UU_SEARCH_FILES, "hit");
  ASSERT_NE(w, nullptr);
  std::string t = Text(w);
  EXPECT_EQ(t.rfind("<wow cmd='search rf'/>begin search\n<wow cmd='search es'/>search for: hit\n", 0), 0u) << t;
  EXPECT_NE(t.find("Search next file after 3 matches"), std::string::npos);
  /* the walk starts in the data folder; M4DB is passed over */
  EXPECT_NE(t.find("folder to search: " + dir + "/*.*"), std::string::npos) << t;

  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  t = Text(w);
  EXPECT_EQ(t.rfind("Search " + dir + "/*.* for hit\n", 0), 0u) << t;
  EXPECT_EQ(Count(t, "four.txt\" ["), 3) << t;
  EXPECT_NE(t.find("\t\t\t(four.txt may have more)\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\xEE\xBF\xBF" "f|\"" + dir + "/docs/four.txt\" [0-3]:\n"), std::string::npos) << t;
  EXPECT_NE(t.find("f|\"file://" + dir + "/docs/say%22hi.txt\" [0-3]:"), std::string::npos) << t;
  EXPECT_EQ(Count(t, "one.txt\" ["), 1) << t; /* the linked folder is walked once */
  EXPECT_EQ(t.find("backup1"), std::string::npos);
  EXPECT_EQ(t.find(".git"), std::string::npos);
  EXPECT_EQ(t.find("pic.PNG"), std::string::npos);
  EXPECT_EQ(t.find("<wow cmd='impopt'"), std::string::npos) << t; /* the file's text is shown as text */
  EXPECT_NE(t.find("\xEF\xBC\x9Cwow cmd='impopt'/>hit"), std::string::npos) << t;
  EXPECT_NE(t.find("wide.txt\" [0-3]:"), std::string::npos) << t;
  EXPECT_NE(t.find("f|\"file://" + dir + "/docs/both%22'q.txt\" [0-3]:\nhit\n"), std::string::npos) << t;
  EXPECT_NE(t.find("* 8 occurrences of \"hit\" in 6 out of "), std::string::npos) << t;
  /* complete: the record is gone and the buttons do nothing */
  EXPECT_EQ(SearchFilomatic("rf", w), MV_OK);
  EXPECT_EQ(Text(w), t);
}

/* Every file is searched whatever the bytes of its name, and its button
** opens that very file: a name the result line cannot carry as it stands
** goes there in the file command's escaped form. Names with a line feed or
** bytes that are not UTF-8 were passed over without a word ("7 out of 9
** files" in a folder of 13), a folder so named was never entered, and one
** with a carriage return, "|", "<" or "{" was listed without its button. */
TEST_F(Srch, EveryNameIsSearchedAndItsButtonOpensThatFile)
{
  Folder("names");
  Folder("names/sub\xFF");
  const std::string names[] = {"plain.txt", "line\nfeed.txt", "carriage\rreturn.txt", "bad\xFF\xFEname.mirvak",
                               "pi|pe.txt", "lt<tag.txt", "brace{x}.txt", "both\"'q.txt", "tri\xEE\xBF\xBF" "angle.txt",
                               "pct%41.txt", "hash#1.mirvak", "a.mirvak#b.txt", "sp ace.txt", "sub\xFF/inner.txt"};
  std::map<std::string, std::string> texts; /* each file's own text */
  for (const std::string &n : names) {
    std::string text = "find " + std::to_string(texts.size()) + "\n";
    texts[n] = text;
    File("names/" + n, text);
  }
  Wenjian *w = Window(UU_SEARCH_FILES, "find");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  std::string t = Text(w);
  EXPECT_NE(t.find("* 14 occurrences of \"find\" in 14 out of "), std::string::npos) << t;
  /* each button: its line's triangle, the file command and its argument */
  std::set<std::string> opened;
  for (size_t at = 0; (at = t.find("\xEE\xBF\xBF" "f|", at)) != std::string::npos; at++) {
    std::string line = t.substr(at + 3, t.find('\n', at) - at - 3);
    size_t end = line.rfind("\" [");
    ASSERT_NE(end, std::string::npos) << line;
    ASSERT_TRUE(g_utf8_validate(line.data(), (gssize)line.size(), nullptr)) << line;
    EXPECT_EQ(line.find("\xEE\xBF\xBF"), std::string::npos) << line; /* no second button */
    EXPECT_EQ(line.find_first_of("<{"), std::string::npos) << line;  /* no markup */
    VVCloseAllNoSave(q);
    ASSERT_EQ(UUProcessButton(nullptr, nullptr, line.substr(0, end + 1).c_str(), ROW_ANY, 1), MV_OK) << line;
    Wenjian *f = VVWenjian(VVCurrent());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(IsFileWindow(f)) << line;
    std::string path = FileGetFullPath(f);
    opened.insert(path.substr(path.find("/names/") + 7));
    WjGoToTop(f);
    std::string text;
    for (int c; (c = WjGetUTF8Byte(f)) >= 0;) text += (char)c;
    EXPECT_EQ(texts[path.substr(path.find("/names/") + 7)], text) << line;
  }
  EXPECT_EQ(opened, std::set<std::string>(std::begin(names), std::end(names)));
}

/* An HZ file's context lines are read again from their breadcrumbs in the
** HZ state each breadcrumb had, and the search reads on in the state it
** had before: GB2312 inside "~{" and "~}", ASCII outside. */
TEST_F(Srch, HzContextIsReadInTheStateOfItsBreadcrumb)
{
  /* the GB table, and the rule that names .hz files HZ */
  ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", dir + "/M4DB"}).exitCode, 0);
  FFInitialize();
  File("M4DB/formats.mirvak", "charset=hz\n*.hz*\n");
  Folder("hz");
  const std::string zw = "\xE4\xB8\xAD\xE6\x96\x87"; /* 中文 */
  File("hz/h.hz", "HZ test ~{VPND~} end ~{VPND~}\n");
  std::string ones;
  for (int i = 0; i < 250; i++) ones += "R;"; /* 一: the breadcrumb lies inside the run */
  File("hz/long.hz", "~{" + ones + "~} end\n");
  const std::string line = "HZ test " + zw + " end " + zw + "\n";
  for (std::string text : {zw, std::string("end")}) {
    Wenjian *w = Window(UU_SEARCH_FILES, text.c_str());
    ASSERT_NE(w, nullptr);
    plat_headless_script_file(1, (dir + "/hz").c_str(), 0);
    ASSERT_EQ(SearchFilomatic("cf", w), MV_OK);
    ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
    std::string t = Text(w);
    if (text == zw) {
      EXPECT_NE(t.find("h.hz\" [8-14]:\n" + line), std::string::npos) << t;
      /* the search reads on in the state it had before the context was read */
      EXPECT_NE(t.find("h.hz\" [19-25]:\n" + line), std::string::npos) << t;
      continue;
    }
    /* the breadcrumb lies inside the run, the match after it */
    std::string head = "long.hz\" [751-754]:\n";
    size_t at = t.find(head);
    ASSERT_NE(at, std::string::npos) << t;
    std::string context = t.substr(at + head.size(), t.find('\n', at + head.size()) - at - head.size());
    EXPECT_NE(context.find("\xE4\xB8\x80 end"), std::string::npos) << context;
    EXPECT_EQ(context.find("R;"), std::string::npos) << context;
  }
}

TEST_F(Srch, FourHitsListedWhenThreeIsNotEnoughAndFarMatchesGetNoContext)
{
  File("four.txt", "hit hit hit hit\n");
  /* a regex match far into a long line lies past what is re-read from its breadcrumb */
  File("long.txt", std::string(3000, 'x') + "far\n");
  Wenjian *w = Window(UU_SEARCH_FILES, "re=hit|far");
  ASSERT_EQ(SearchFilomatic("te", w), MV_OK);
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  std::string t = Text(w);
  SearchFilomatic("te", Window(UU_SEARCH_FILES, "x")); /* back on */
  /* the regex finds the first match of each line only */
  EXPECT_EQ(Count(t, "four.txt\" ["), 1) << t;
  EXPECT_NE(t.find("long.txt\" [3000-3003]:\n?\n"), std::string::npos) << t;

  Wenjian *p = Window(UU_SEARCH_FILES, "hit");
  SearchFilomatic("te", p);
  SearchFilomatic("rf", p);
  t = Text(p);
  SearchFilomatic("te", Window(UU_SEARCH_FILES, "x"));
  EXPECT_EQ(Count(t, "four.txt\" ["), 4) << t;
  EXPECT_EQ(t.find("may have more"), std::string::npos) << t;
  EXPECT_NE(t.find("four.txt\" [12-15]:\nhit hit hit hit\n"), std::string::npos) << t;
}

TEST_F(Srch, SuspendedInAFileWithHitsResumesAtTheNextFile)
{
  File("a.txt", "hit hit\n");
  File("b.txt", "hit\n");
  File("c.txt", "no\n");
  Wenjian *w = Window(UU_SEARCH_FILES, "hit");
  SearchSuspendAtCheckForTests(4); /* inside a.txt, after its first hit */
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  std::string t = Text(w);
  EXPECT_EQ(Count(t, "a.txt\" ["), 1) << t;
  EXPECT_NE(t.find("\t\t\t(a.txt may have more)\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Search suspended. So far 1 occurrences of \"hit\" in 1 files.\n"
                   "<wow cmd='search rf'/>resume search (1 files already searched, "),
            std::string::npos)
      << t;
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  t = Text(w);
  EXPECT_EQ(t.find("suspended"), std::string::npos) << t;
  EXPECT_EQ(Count(t, "a.txt\" ["), 1) << t;
  EXPECT_EQ(Count(t, "b.txt\" ["), 1) << t;
  EXPECT_NE(t.find("* 2 occurrences of \"hit\" in 2 out of "), std::string::npos) << t;
}

/* Folders nested past 512 bytes of path are walked, and a bad pattern
** ends in "Error preparing search". */
TEST_F(Srch, DeepFoldersAndABadPattern)
{
  std::string rel = "deep";
  Folder(rel);
  for (int i = 0; i < 12; i++) {
    rel += "/" + std::string(50, (char)('a' + i));
    Folder(rel);
  }
  File(rel + "/end.txt", "hit\n");
  ASSERT_GT((dir + "/" + rel).size(), 600u);
  Wenjian *w = Window(UU_SEARCH_FILES, "hit");
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  std::string t = Text(w);
  EXPECT_NE(t.find(rel + "/end.txt\" [0-3]:\nhit\n"), std::string::npos) << t;

  Wenjian *bad = Window(UU_SEARCH_FILES, "re=(");
  ASSERT_EQ(SearchFilomatic("rf", bad), MV_OK);
  EXPECT_NE(Text(bad).find("\nError preparing search\n"), std::string::npos) << Text(bad);
  EXPECT_TRUE(RegexErrorIsPending());
  OpenRegexErrorWindow();
}

TEST_F(Srch, RegexToggleLineAndVerbs)
{
  Wenjian *w = Window(UU_SEARCH_FILES, "x");
  EXPECT_EQ(SearchFilomatic("zz", w), MV_NOT_OK);
  EXPECT_EQ(SearchFilomatic("re", w), MV_OK);
  EXPECT_TRUE(CfgOptionSearchRegex(MV_ASK));
  EXPECT_NE(Text(w).find("<wow value='\xEE\xBA\x81' cmd='search re'/> Regular expression\n"), std::string::npos);
  EXPECT_STREQ(SearchInclusiveLabelString(), "Capital=small (XYZ=xyz)");
  Wenjian *d = MakeWenjian();
  WjAppendStr(d, "first\n");
  AppendSearchToggleSearchRegexButton(d);
  std::string t = Text(d);
  EXPECT_NE(t.find("/> Regular expression (toggle the <a href='file://"), std::string::npos) << t;
  EXPECT_NE(t.find("html/searching.html#Regular_Expressions' gloss='click for regex help'/>Regular Expression "
                   "Search feature ON/OFF)\n"),
            std::string::npos)
      << t;
  SearchToggleSearchRegex(d);
  EXPECT_FALSE(CfgOptionSearchRegex(MV_ASK));
  std::string u = Text(d);
  EXPECT_EQ(u.rfind("first\n<wow value='\xEE\xBA\x80' cmd='search re'/>", 0), 0u) << u;
  EXPECT_EQ(Count(u, "\n"), 2);
  WjFree(d);
  Wenjian *bare = MakeWenjian();
  EXPECT_EQ(DoUseSearchFiles(bare), MV_ERR_PARAM);
  WjFree(bare);
}

/* On the worker, behind the search dialogs, with the folder chosen. */
TEST_F(Srch, OnTheWorkerInAChosenFolder)
{
  Folder("docs");
  File("docs/a.txt", "hit\n");
  File("docs/b.txt", "x hit\n");
  File("other.txt", "hit\n");
  Wenjian *w = Window(UU_SEARCH_FILES, "hit");
  plat_headless_script_file(1, (dir + "/docs").c_str(), 0);
  ASSERT_EQ(SearchFilomatic("cf", w), MV_OK);
  EXPECT_NE(Text(w).find("folder to search: " + dir + "/docs/*.*\n"), std::string::npos) << Text(w);
  ProgressRunInline(MV_SET_FALSE);
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  std::string t = Text(w);
  EXPECT_NE(t.find("* 2 occurrences of \"hit\" in 2 out of 2 files\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("other.txt"), std::string::npos) << t;
  EXPECT_FALSE(DialogExists());
}

/* Esc while the last file is searched, once its occurrence is listed, ends
** a search that has nothing left to resume: the summary is the complete
** one, and the window's record is gone. */
TEST_F(Srch, EscInTheLastFileAfterItsMatchCompletesTheSearch)
{
  Folder("docs");
  File("docs/a.txt", "no\n");
  File("docs/b.txt", "none\n");
  File("docs/c.txt", "hit\n" + std::string(20000, 'x') + "\n"); /* the worker reads on after the match */
  Wenjian *w = Window(UU_SEARCH_FILES, "hit");
  plat_headless_script_file(1, (dir + "/docs").c_str(), 0);
  ASSERT_EQ(SearchFilomatic("cf", w), MV_OK);
  ProgressRunInline(MV_SET_FALSE);
  static PlatWindow *main;
  main = QiangOSWin(q);
  SearchWatchProgressForTests([](Wenjian *results) {
    if (DocText(results).find("c.txt\" [0-3]:") == std::string::npos) return;
    PlatMsg m = {};
    m.win = MirvakDialogWindow() ? MirvakDialogWindow() : main;
    m.kind = PM_KEYDOWN;
    m.key = PLAT_KEY_ESCAPE;
    plat_headless_input(&m);
  });
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  SearchWatchProgressForTests(nullptr);
  UserInput(PM_KEYUP, PLAT_KEY_ESCAPE);
  std::string t = Text(w);
  EXPECT_EQ(t.find("Search suspended"), std::string::npos) << t;
  EXPECT_EQ(t.find("files remain"), std::string::npos) << t;
  EXPECT_NE(t.find("*\n* 1 occurrences of \"hit\" in 1 out of 3 files\n*\n"), std::string::npos) << t;
  EXPECT_EQ(SearchFilomatic("rf", w), MV_OK); /* complete: the buttons do nothing */
  EXPECT_EQ(Text(w), t);
}

/* ---- Search Dictionaries on a built fixture ------------------------------------- */

const char kCedict[] =
    "[\"\xE4\xB8\xAD\xE5\x9C\x8B\",\"\xE4\xB8\xAD\xE5\x9B\xBD\",\"Zhong1 guo2\",\"China\",[],[]],"
    "[\"\xE4\xB8\xAD\",\"\xE4\xB8\xAD\",\"zhong1\",[\"within\",\"among\"],[],[0]],"
    "[\"\xE5\x9C\x8B\",\"\xE5\x9B\xBD\",\"guo2\",\"country\",[],[0]],"
    "[\"\xE4\xBA\x8B\",\"\xE4\xBA\x8B\",\"shi4\",\"matter\",[],[]],"
    "[\"\xE5\xA5\xB3\xE5\x85\x92\",\"\xE5\xA5\xB3\xE5\x84\xBF\",\"nu:3 er2\",\"daughter\",[],[]]";

class SrchDicts : public Srch {
protected:
  int words = 30; /* extra words "事N" meaning "matter number N" */
  void SetUp() override
  {
    Srch::SetUp();
    if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Batch") !=
        std::string::npos)
      words = 1100;
    std::string extra;
    for (int i = 0; i < words; i++) /* more words than a few, so that suspensions land in different entries */
      extra += ",[\"\xE4\xBA\x8B" + std::to_string(i) + "\",\"\xE4\xBA\x8B" + std::to_string(i) +
               "\",\"shi4 " + std::to_string(i) + "\",\"matter number " + std::to_string(i) + "\",[],[]]";
    MvTestDictSources src;
    src.entries = std::string(kCedict) + extra;
    src.readings = "U+4E2D\tkMandarin\tzh\xC5\x8Dng\n";
    MvTestRunResult r = MvTestBuildDictionaries(dir, src, dir + "/M4DB");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    MirvakTreeInitialize();
    DictInitialize();
    IgnoreDatabaseErrors(1); /* character entries cannot be read for a search yet */
  }
  void TearDown() override
  {
    IgnoreDatabaseErrors(0);
    XdicForget();
    Srch::TearDown();
  }
  /* The entry lines of a result (those with a button). */
  static std::multiset<std::string> Entries(const std::string &t)
  {
    std::multiset<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = t.substr(at, nl - at);
      if (line.rfind("<wow cmd='ci ", 0) == 0 || line.rfind("<wow cmd='yh ", 0) == 0) out.insert(line);
    }
    return out;
  }
};

/* Over 1,000 word entries: the walk goes on past its first batch, and a
** search suspended at a batch's end resumes with the next entry. */
TEST_F(SrchDicts, EntriesBeyondTheFirstBatch)
{
  Wenjian *whole = Window(UU_SEARCH_DICTS, "number 10");
  std::multiset<std::string> all = Entries(Text(whole));
  EXPECT_GE(all.size(), 11u) << Text(whole); /* "matter number 10" and 100 to 109 */
  SearchSuspendAtCheckForTests(20000);
  Wenjian *w = Window(UU_SEARCH_DICTS, "number 10");
  int resumes = 0;
  while (Text(w).find("<wow cmd='search rd'/>resume search\n") != std::string::npos && resumes < 100) {
    SearchSuspendAtCheckForTests(20000);
    ASSERT_EQ(SearchDictomatic("rd", w), MV_OK);
    resumes++;
  }
  SearchSuspendAtCheckForTests(0);
  EXPECT_GT(resumes, 0);
  EXPECT_EQ(Entries(Text(w)), all);
}

TEST_F(SrchDicts, NoHitEndsWithZeroEntriesAndTheTime)
{
  Wenjian *w = Window(UU_SEARCH_DICTS, "qqqzzz");
  ASSERT_NE(w, nullptr);
  std::string t = Text(w);
  EXPECT_STREQ(WjTitle(w), "Search Dictionaries for \xE2\x80\x98qqqzzz\xE2\x80\x99");
  EXPECT_NE(t.find("*\n* 0 entries containing \xE2\x80\x9Cqqqzzz\xE2\x80\x9D.\n* "), std::string::npos) << t;
  EXPECT_NE(t.find(" seconds elapsed.\n*\n"), std::string::npos) << t;
}

TEST_F(SrchDicts, SuspendedAndResumedFindsEveryEntryOnce)
{
  ProgressRunInline(MV_SET_FALSE); /* the whole search on the worker */
  Wenjian *whole = Window(UU_SEARCH_DICTS, "matter");
  ProgressRunInline(MV_SET_TRUE);
  EXPECT_FALSE(DialogExists());
  std::multiset<std::string> all = Entries(Text(whole));
  EXPECT_GE(all.size(), 31u) << Text(whole);
  EXPECT_NE(Text(whole).find("* " + std::to_string(all.size()) + " entries containing"), std::string::npos);
  for (long at : {25L, 61L, 200L, 777L}) { /* yield checks (about one a character) between suspensions */
    SearchSuspendAtCheckForTests(at);
    Wenjian *w = Window(UU_SEARCH_DICTS, "matter");
    ASSERT_NE(w, nullptr);
    int resumes = 0;
    while (Text(w).find("<wow cmd='search rd'/>resume search\n") != std::string::npos && resumes < 100) {
      SearchSuspendAtCheckForTests(at);
      ASSERT_EQ(SearchDictomatic("rd", w), MV_OK);
      resumes++;
    }
    SearchSuspendAtCheckForTests(0);
    std::string t = Text(w);
    EXPECT_GT(resumes, 0) << at;
    EXPECT_EQ(Entries(t), all) << "suspended every " << at << "\n" << t.substr(0, 3000);
    EXPECT_EQ(t.find("Search suspended"), std::string::npos) << t;
  }
}

} // namespace
