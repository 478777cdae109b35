/* The dictionaries stay open to their writers while the program runs, on a
** real display with a window manager (openbox): the program glosses words of
** the word, character and English dictionaries under the pointer (xdotool
** moves it), and then another program (mvdb) changes an entry of each, once
** while the program sits idle and once while the pointer goes on over a long
** document with a list and an entry open. Each change is done, and the next
** look-up shows its text. Once, a look-up kept the record file's lock for as
** long as the program ran: every change waited and was refused. */
#include "windows_testutil.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/ch_tree.h"
#include "dict/ch_dict.h"
#include "dict/ch_dictwait.h"
#include "dict/ch_inslook.h"
#include "dict/ch_uses.h"
#include "dict/ch_xdic.h"
#include "gtk_testutil.h"
#include "mvtest.h"
#include "shell/ch_event.h"
#include "shell/ch_show.h"
#include "text/ch_file.h"
#include "text/ch_vindo.h"
#include "x11_testutil.h"

namespace {

/* The mark a change puts into an entry: one of its own for each
** dictionary, so that no other entry's gloss shows it. */
std::string
Mark(const char *dict)
{
  return std::string("Zorblat") + dict;
}

/* One entry to change: the dictionary's files, how mvdict names it, the
** word as a document holds it, and what the pane shows of the entry before
** the change. */
struct Entry {
  const char *dict, *kind, *word, *shows;
};

const Entry kEntries[] = {
    {"cidian", "ci", "\xE5\x8C\x97\xE4\xBA\xAC", "Beijing"},          /* 北京 */
    {"zidian", "zi", "\xE4\xB8\xAD", "central"},                      /* 中 */
    {"yinghan", "eng", "dictionary", "\xE5\xAD\x97\xE5\x85\xB8"}, /* 字典 */
};

bool
Shell(const std::string &cmd)
{
  return system(cmd.c_str()) == 0;
}

/* A tool's text with its line feeds, tabs and backslashes written as mvdb
** put reads them. */
std::string
Escaped(const std::string &s)
{
  std::string e;
  for (char c : s) e += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\\' ? "\\\\" : std::string(1, c);
  return e;
}

class DictionariesOpenToWriters : public GtkWindowsTest {
protected:
  pid_t wm = -1;
  Display *dpy = nullptr;
  std::string prepared;

  void SetUp() override
  {
    prepared = MvTestBin() + "/MirvakData";
    struct stat st;
    if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == 0) GTEST_SKIP() << "no X display";
    if (!Shell("command -v xdotool >/dev/null 2>&1")) GTEST_SKIP() << "no xdotool";
    if (!Shell("command -v openbox >/dev/null 2>&1")) GTEST_SKIP() << "no openbox";
    if (stat((prepared + "/M4DB/cidian.mirvaktree").c_str(), &st) != 0)
      GTEST_SKIP() << "no prepared data folder in " << MvTestBin() << ": run tools/prepare_data.sh";
    dpy = OpenDisplayWhenReady(getenv("DISPLAY"));
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXError);
    wm = fork();
    ASSERT_GE(wm, 0);
    if (wm == 0) {
      execlp("openbox", "openbox", "--sm-disable", (char *)nullptr);
      _exit(122);
    }
    Atom wmS0 = XInternAtom(dpy, "WM_S0", False);
    for (int waited = 0; XGetSelectionOwner(dpy, wmS0) == None && waited < MvTestPatience(20000); waited += 20)
      usleep(20 * 1000);
    ASSERT_TRUE(WaitForWindowManager(dpy));
    GtkWindowsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    /* the prepared folder, its three dictionaries copied (they change) and
    ** everything else read where it is */
    ASSERT_TRUE(Shell("cd '" + prepared + "' && for f in *; do [ \"$f\" = M4DB ] || ln -s \"$PWD/$f\" '" + dir +
                    "'/; done && cd M4DB && for f in *; do case $f in cidian.* | zidian.* | yinghan.*) cp \"$f\" '" +
                    dir + "/M4DB/' ;; *) ln -s \"$PWD/$f\" '" + dir + "/M4DB/' ;; esac; done"));
    UUInitialize();
    MirvakTreeInitialize();
    MvTestUseDataFolder(dir);
    DictInitializeBehindWindow(); /* as the program's start: the GUI thread never waits */
    Size(900, 600);
    ShowChangeInstantLookup(MV_SET_TRUE);
    InstantLookupIsInhibited(MV_SET_FALSE);
  }
  void TearDown() override
  {
    if (dpy != nullptr && !IsSkipped()) {
      XdicForget();
      GtkWindowsTest::TearDown();
    }
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
    if (dpy) XCloseDisplay(dpy);
  }

  std::string Db(const Entry &e) { return dir + "/M4DB/" + e.dict + ".mirvakdb"; }
  /* A key naming the entry's record that mvdb takes as text: a character's
  ** own key (type 1 and the character), or the serial number key (type 6)
  ** of a word or an English headword, as its entry says ("ser   ..."). */
  std::string Key(const Entry &e)
  {
    if (std::string(e.dict) == "zidian") return std::string("\x01") + e.word;
    MvTestRunResult g = MvTestRunTool({"mvdict", "get", dir + "/M4DB", e.kind, e.word});
    size_t at = g.out.find("ser   ");
    EXPECT_NE(at, std::string::npos) << g.out << g.err;
    if (at == std::string::npos) return "";
    size_t end = g.out.find('\n', at);
    return "\x06" + g.out.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
  }
  std::string Tree(const Entry &e) { return dir + "/M4DB/" + e.dict + ".mirvaktree"; }

  /* Moves the pointer over the first character of row row of the main
  ** window (dx pixels further right), as the user does. */
  void PointAt(MVRow row, int dx = 0)
  {
    MVRect client{};
    plat_window_get_client_rect(QiangOSWin(q), &client);
    int x = client.x + D->textLeftX + 4 + dx, y = client.y + RowY(D, row) + D->rowhi / 2;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)));
  }
  /* Points at row (then elsewhere first, so that the pane looks afresh) and
  ** waits until the pane shows text; false if it never does. */
  bool Glosses(MVRow row, MVRow elsewhere, const std::string &text)
  {
    PointAt(elsewhere);
    PumpUntil([&] { return std::string(InstantLookupGloss()).find(text) == std::string::npos; });
    PointAt(row);
    return PumpUntil([&] { return std::string(InstantLookupGloss()).find(text) != std::string::npos; });
  }
  /* The entry's record as mvdb keeps it, with the mark put into the text
  ** the pane shows of it. */
  std::string Changed(const Entry &e)
  {
    MvTestRunResult g = MvTestRunTool({"mvdb", "get", Db(e), Tree(e), Key(e)});
    EXPECT_EQ(g.exitCode, 0) << g.err;
    std::string text = g.out.substr(0, g.out.size() - 1); /* its line feed */
    size_t at = text.find(e.shows);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) text.insert(at, Mark(e.dict) + " ");
    return text;
  }
  /* Starts mvdb putting text under the entry's key; its process. */
  int StartPut(const Entry &e, const std::string &text, const std::string &name)
  {
    std::string base = dir + "/" + name;
    MvTestWriteFile(base + ".in", Key(e) + "\t" + Escaped(text) + "\n");
    return MvTestStartTool({"mvdb", "put", Db(e), Tree(e)}, base + ".in", base + ".out", base + ".err");
  }
};

/* Words of the three dictionaries glossed, then the program idle: each
** dictionary is changed, and pointing at the word again shows the change. */
TEST_F(DictionariesOpenToWriters, AChangeWhileTheProgramIsIdleIsDoneAndShown)
{
  std::string text;
  for (const Entry &e : kEntries) text += std::string(e.word) + "\n";
  text += "x\n";
  Vindo *v = Open(0, text.c_str());
  ASSERT_NE(v, nullptr);
  MVRow top = VVTopRow(v), away = top + 3;
  Paint();
  for (int i = 0; i < 3; i++)
    ASSERT_TRUE(Glosses(top + i, away, kEntries[i].shows)) << kEntries[i].word << ": " << InstantLookupGloss();
  int reports = SorryErrorCount();
  for (int i = 0; i < 3; i++) {
    const Entry &e = kEntries[i];
    std::string changed = Changed(e);
    PointAt(top + i); /* the word under the pointer while it changes */
    EXPECT_TRUE(PumpUntil([&] { return std::string(InstantLookupGloss()).find(e.shows) != std::string::npos; }));
    int code = MvTestWaitTool(StartPut(e, changed, e.dict));
    EXPECT_EQ(code, 0) << e.dict << ": " << MvTestReadFile(dir + "/" + e.dict + ".err");
    /* the next look-up, the pointer nudged over the same word, shows the change */
    PointAt(top + i, 1);
    EXPECT_TRUE(PumpUntil([&] { return std::string(InstantLookupGloss()).find(Mark(e.dict)) != std::string::npos; }))
        << e.word << ": " << InstantLookupGloss();
  }
  EXPECT_EQ(SorryErrorCount(), reports);
}

/* The same while the instant look-up glosses a long document under a
** moving pointer, with a list and an entry open in the window: each change
** is done while the pane goes on looking up, never half-written records. */
TEST_F(DictionariesOpenToWriters, AChangeBesideTheInstantLookUpIsDoneAndShown)
{
  ASSERT_NE(UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_ZC, "\xE4\xB8\xAD", nullptr), nullptr); /* words with 中 */
  ASSERT_NE(UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_ZI, "\xE4\xB8\xAD", nullptr), nullptr); /* 中's entry */
  std::string text;
  for (int n = 0; n < 60; n++)
    for (const Entry &e : kEntries) text += std::string(e.word) + "\n";
  Vindo *v = Open(0, text.c_str());
  ASSERT_NE(v, nullptr);
  MVRow top = VVTopRow(v), rows = 12;
  Paint();
  /* the next row holds another dictionary's word */
  for (int i = 0; i < 3; i++)
    ASSERT_TRUE(Glosses(top + i, top + i + 1, kEntries[i].shows)) << kEntries[i].word << ": " << InstantLookupGloss();
  int reports = SorryErrorCount();
  for (int i = 0; i < 3; i++) {
    const Entry &e = kEntries[i];
    std::string changed = Changed(e);
    int pid = StartPut(e, changed, e.dict);
    ASSERT_GT(pid, 0);
    int status = 0, step = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      PointAt(top + (step++ % rows));
      PumpAndUpdate(QiangOSWin(q));
      EXPECT_EQ(std::string(InstantLookupGloss()).find("~~"), std::string::npos);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(MvTestExitCode(WEXITSTATUS(status), ""), 0) << e.dict << ": " << MvTestReadFile(dir + "/" + e.dict + ".err");
    EXPECT_TRUE(Glosses(top + i, top + i + 1, Mark(e.dict))) << e.word << ": " << InstantLookupGloss();
  }
  EXPECT_EQ(SorryErrorCount(), reports);
}

/* Words by pinyin read on past their first chunk while another program
** holds the word dictionary's record file (a change under way): the list
** pauses where it was, and once the holder is done it reads on from there,
** as the pane looks again. Once, such a list was taken as ended for good:
** it stopped at its 128th word, and the words after it never came. */
TEST_F(DictionariesOpenToWriters, AListThatMeetsAWriterReadsOnAfterIt)
{
  DictWaitUpdate(); /* the waits of the changes of a test before are over */
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_PYCI, "a", nullptr);
  ASSERT_NE(w, nullptr);
  Paint();
  std::string first = DocText(w);
  /* the holder: the record file's lock, taken as a change takes it */
  int told[2], go[2];
  ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(told[0]);
    close(go[1]);
    int fd = open((dir + "/M4DB/cidian.mirvakdb").c_str(), O_RDWR);
    char c = 'H';
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(told[1], &c, 1) != 1) _exit(3);
    while (read(go[0], &c, 1) < 0 && errno == EINTR) {}
    _exit(0);
  }
  close(told[1]);
  close(go[0]);
  char c = 0;
  while (read(told[0], &c, 1) < 0 && errno == EINTR) {}
  close(told[0]);
  ASSERT_EQ(c, 'H');
  /* the reader passes the list's end (PageDown at its last row) */
  EXPECT_NE(UUAppend(w), MV_OK);
  EXPECT_EQ(DocText(w), first);
  close(go[1]);
  waitpid(holder, nullptr, 0);
  /* the wait's news reaches the main window as the program's loop hands
  ** it over */
  bool heard = false;
  for (MVCLOCK start = plat_tick_ms(); !heard && plat_tick_ms() - start < (MVCLOCK)MvTestPatience(10000);) {
    PlatMsg m{};
    if (!plat_peek_message(&m, 1, 0, 0)) {
      plat_sleep_ms(5);
      continue;
    }
    if (m.kind == MV_MSG_DICT_WAIT && !DictWaitPending()) {
      DictWaitUpdate();
      heard = true;
    } else if (m.kind != MV_MSG_DICT_WAIT) {
      plat_dispatch_message(&m);
    }
    plat_msg_clear(&m);
  }
  EXPECT_TRUE(heard);
  ASSERT_EQ(UUAppend(w), MV_OK);
  /* the same words as a list read whole without a writer */
  Wenjian *whole = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_PYCI, "a", nullptr);
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(UUAppend(whole), MV_OK);
  EXPECT_GT(DocText(w).size(), first.size());
  EXPECT_EQ(DocText(w), DocText(whole));
}

/* A search through words by pinyin that were moved to typed text ("bei")
** wanders down the list and finds nothing: the list comes back with the
** words, the view and the selection it had. Once, the list was rebuilt
** from one word too far on, so everything stood one word lower. */
TEST_F(DictionariesOpenToWriters, AFailedSearchBringsTheMovedListBackAsItWas)
{
  Wenjian *w = UUNewWindowForUnparsedCommand(D, ROW_ANY, UU_PYCI, "a", nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(UUToplessMoveToString(w, "bei"), MV_OK);
  Paint();
  std::string before = DocText(w);
  size_t line3 = before.find('\n', before.find('\n') + 1) + 1;
  WjSetHighlightRange(w, (WjPos)line3, (WjPos)line3 + 3);
  LASet(w, 0, (WjPos)line3);
  ToplessSearchRecord r{};
  UUToplessSearchMemorize(w, &r);
  for (int i = 0; i < 4; i++) ASSERT_EQ(UUAppend(w), MV_OK);
  UUToplessSearchEconomize(w);
  UUToplessSearchRestore(w, &r);
  EXPECT_EQ(DocText(w).substr(0, before.size()), before);
  EXPECT_EQ(LAGet(w, 0), (WjPos)line3);
  WjPos s0, s1;
  WjGetHighlightRange(w, &s0, &s1);
  EXPECT_EQ(s0, (WjPos)line3);
  EXPECT_EQ(s1, (WjPos)line3 + 3);
}

} // namespace
