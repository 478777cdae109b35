/* Search Files on a real X display, behind its real dialogs and worker: the
** context line of every occurrence is the row a window shows of the file,
** whether it was found before the window behind the dialog last painted or
** after; and a result opened from the results window shows its match on
** the new window's top row. */
#include "windows_gtk_testutil.h"

#include <gtk/gtk.h>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "dict/ch_srch.h"
#include "dict/ch_uses.h"
#include "draw/ch_south.h"
#include "draw/ch_zi.h"
#include "shell/ch_mouse.h"
#include "shell/ch_prog.h"
#include "shell/ch_tool.h"
#include "text/ch_point.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"

namespace {

class SrchGtk : public WindowsGtkTest {
protected:
  void SetUp() override
  {
    WindowsGtkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CfgOptionSearchRegex(MV_SET_FALSE);
    CfgOptionSearchInclusive(MV_SET_FALSE);
    ProgressRunInline(MV_SET_FALSE);
    SearchSuspendAtCheckForTests(0);
    SearchForgetFoldersForTests();
    ToolbarSetCurrentTool(TOOLBAR_HAND);
  }
  void TearDown() override
  {
    SearchSuspendAtCheckForTests(0);
    WindowsGtkTest::TearDown();
  }
  /* A Search Files window for text whose folder is chosen in GTK's folder
  ** chooser, as a user does with "folder to search". */
  Wenjian *SearchWindow(const char *text, const std::string &folder);
  /* Pumps until the screen shows the main window as the program drew it
  ** (after what it has invalidated itself, or all of it). */
  void ShowOnScreen(bool all = true)
  {
    if (all) plat_window_invalidate(QiangOSWin(q), nullptr);
    GdkPixbuf *shot = WaitUntilScreenShowsSurface(QiangOSWin(q), 0, 0, nullptr);
    ASSERT_NE(shot, nullptr) << "the main window never reached the screen";
    g_object_unref(shot);
  }
};

/* Answers GTK's folder chooser with a folder once it is up. */
struct FolderAnswer {
  std::string folder;
  bool answered;
};

gboolean
AnswerFolderChooser(gpointer data)
{
  FolderAnswer *a = (FolderAnswer *)data;
  GtkWidget *chooser = MappedToplevelOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
  if (chooser == nullptr) return G_SOURCE_CONTINUE;
  gchar *now = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
  std::string want = a->folder;
  if (want.size() > 1 && want.back() == '/') want.pop_back();
  bool there = now != nullptr && want == now;
  g_free(now);
  if (!there) { /* set, then answered once the chooser has taken it */
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), a->folder.c_str());
    return G_SOURCE_CONTINUE;
  }
  a->answered = true;
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  return G_SOURCE_REMOVE;
}

Wenjian *
SrchGtk::SearchWindow(const char *text, const std::string &folder)
{
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_SEARCH_FILES);
  AddMirvakCommandArg(&c, text);
  Wenjian *w = UUNewWindowForParsedCommand(D, ROW_ANY, &c);
  if (w == nullptr) return nullptr;
  FolderAnswer a = {folder, false};
  guint src = g_timeout_add(20, AnswerFolderChooser, &a);
  EXPECT_EQ(SearchFilomatic("cf", w), MV_OK);
  if (!a.answered) g_source_remove(src);
  EXPECT_TRUE(a.answered) << "the folder chooser never came";
  return w;
}

std::string
DocText(Wenjian *w, WjPos from, WjPos to)
{
  std::string s;
  WjSetPos(w, from);
  for (WjPos p = from; p < to; p++) s += (char)WjGetUTF8Byte(w);
  return s;
}

/* The rows a window of this main window shows of text: the row that holds
** [ms, me) and, when the text runs past that row, the next one (*two set),
** without the newline; as the line array lays them out in a window of its
** own. */
std::string
RowsShowing(const std::string &text, size_t ms, size_t me, bool *two)
{
  Vindo *v = VVNew(ROW_ANY);
  if (v == nullptr) return "(no window)";
  Wenjian *w = VVWenjian(v);
  WjAppendStr(w, text.c_str());
  LAFlushTop(w);
  std::string out = "(no row)";
  for (MVRow r = 0; r < 100; r++) {
    WjPos a = LAGet(w, r), b = LAGet(w, r + 1);
    if (a == (WjPos)0xFFFFFFFF) break;
    if (b == (WjPos)0xFFFFFFFF) b = WjNBytes(w);
    if ((size_t)b <= ms) continue;
    *two = (size_t)b < me;
    if (*two) {
      WjPos c = LAGet(w, r + 2);
      b = c == (WjPos)0xFFFFFFFF ? WjNBytes(w) : c;
    }
    out = DocText(w, a, b);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    break;
  }
  VVCloseNoSave(v, 0, 0);
  return out;
}

/* During the search's turns on the GUI thread: the results found so far
** are painted behind the dialog. */
gboolean
PaintBehindTheDialog(gpointer data)
{
  if (DialogExists()) InvalidateVindo((Wenjian *)data);
  return G_SOURCE_CONTINUE;
}

/* 300 files with a long line each, 中文 at a different place in each of 30
** kinds of line, so that the match falls at the start, inside, at the end
** of a row and across two rows. The search is suspended a third of the way
** through (as its Suspend button does), the window paints its results,
** and the search is resumed: the occurrences found before and after the
** window painted, and while the dialog was up, each have as context the
** row (or two rows) a window shows of the file. */
TEST_F(SrchGtk, EveryContextLineIsTheRowTheWindowShowsWhenEverItWasFound)
{
  const std::string folder = dir + "/notes";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  static const char filler[] = "我们在这里学习汉语看看上下行是否完整地显示在结果窗口里面这一行比较长写得很清楚";
  std::vector<std::string> han; /* the filler's characters */
  for (const char *p = filler; *p; p += 3) han.emplace_back(p, 3);
  const int kinds = 30, files = 300;
  std::vector<std::string> lines(kinds), want(kinds);
  std::vector<size_t> starts(kinds);
  int across = 0; /* kinds whose match runs on to the next row */
  for (int k = 0; k < kinds; k++) {
    std::string before, after;
    for (int i = 0; i < k; i++) before += han[(size_t)i % han.size()];
    for (int i = 0; i < 60 - k; i++) after += han[(size_t)(i + 7) % han.size()];
    lines[(size_t)k] = before + "中文" + after + "\n";
    starts[(size_t)k] = before.size();
    bool two = false;
    want[(size_t)k] = RowsShowing(lines[(size_t)k], before.size(), before.size() + 6, &two);
    across += two;
  }
  ASSERT_LT(want[0].size(), lines[0].size() / 2) << "the line must take several rows: " << want[0];
  ASSERT_GT(across, 0) << "no match runs across two rows";
  long checksBefore = 0; /* the search's checks (one a character) in the first third of the files */
  for (int f = 0; f < files; f++) {
    char name[32];
    snprintf(name, sizeof name, "n%03d.txt", f);
    std::string text = "第" + std::to_string(f) + "号\n" + lines[(size_t)(f % kinds)];
    MvTestWriteFile(folder + "/" + name, text);
    if (f < files / 3)
      for (char c : text) checksBefore += ((unsigned char)c & 0xC0) != 0x80;
  }

  ToolbarSetCurrentTool(TOOLBAR_IBEAM); /* (for the click below) */
  Wenjian *w = SearchWindow("中文", folder + "/");
  ASSERT_NE(w, nullptr);
  struct Painter { /* (removed however the test ends) */
    guint id;
    ~Painter() { g_source_remove(id); }
  } painter = {g_timeout_add(5, PaintBehindTheDialog, w)};
  SearchSuspendAtCheckForTests(checksBefore);
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK); /* begin: list, then search until suspended */
  SearchSuspendAtCheckForTests(0);
  std::string part = DocText(w, 0, WjNBytes(w));
  ASSERT_NE(part.find("Search suspended."), std::string::npos) << part;
  ShowOnScreen(); /* the results found so far painted once the dialog has gone */
  /* The user puts the insertion point before the last character of the
  ** results' first row, with the pointer resting on that character; the
  ** paint then leaves the window's pen where the insertion point or the
  ** look-up pane's text ends, and the search is resumed. */
  RowAtoms ra;
  MVXY rowY = RowY(D, VVTopRow(WjVindo(w))) + D->rowhi / 2;
  ASSERT_EQ(ReadRowAtomsFromScreen(D, D->textLeftX + 1, rowY, &ra), MV_OK);
  ASSERT_GT(ra.n, 2);
  WjPos caret = ra.start + ra.ofs[ra.n - 1];
  ASSERT_TRUE(Click(ra.xs[ra.n - 1] + 1, rowY, [&] {
    WjPos a = -1, b = -1;
    WjGetHighlightRange(w, &a, &b);
    return a == b && a == caret;
  })) << "the click put no insertion point before the row's last character";
  ShowOnScreen(false);
  ASSERT_GE(D->x, D->textLeftX + 2 * PwidHanzi(D)) << "the paint left the pen at " << D->x;
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK); /* resume */
  std::string all = DocText(w, 0, WjNBytes(w));
  ASSERT_NE(all.find("* 300 occurrences of \"中文\" in 300 out of 300 files\n"), std::string::npos) << all;

  /* every occurrence: its offsets, and its context line */
  int seen = 0, before = 0, wrong = 0;
  std::string firstWrong;
  size_t at = 0;
  for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string line = all.substr(at, nl - at);
    size_t n = line.rfind("/n");
    if (line.rfind("\xEE\xBF\xBF" "f|\"", 0) != 0 || n == std::string::npos) continue;
    int f = atoi(line.c_str() + n + 2), k = f % kinds;
    size_t head = ("第" + std::to_string(f) + "号\n").size();
    size_t next = all.find('\n', nl + 1);
    ASSERT_NE(next, std::string::npos);
    std::string context = all.substr(nl + 1, next - nl - 1);
    char offsets[48];
    snprintf(offsets, sizeof offsets, "\" [%zu-%zu]:", head + starts[(size_t)k], head + starts[(size_t)k] + 6);
    EXPECT_NE(line.find(offsets), std::string::npos) << line;
    seen++;
    if (nl < part.find("Search suspended.")) before++;
    if (context != want[(size_t)k]) {
      if (wrong++ == 0)
        firstWrong = "n" + std::to_string(f) + ".txt" + (nl < part.find("Search suspended.") ? " (before)" : " (after)") +
                     ": \"" + context + "\", the window shows \"" + want[(size_t)k] + "\"";
    }
  }
  EXPECT_EQ(seen, files);
  EXPECT_GT(before, 0);
  EXPECT_LT(before, files);
  EXPECT_EQ(wrong, 0) << wrong << " of " << seen << " context lines are not the row the window shows; first: "
                      << firstWrong;
}

/* The middle of the first triangle button drawn in v's rows, in client
** pixels; false when none is on the screen. */
bool
FindTriangle(Disco *D, Vindo *v, MVXY *x, MVXY *y)
{
  for (MVRow row = VVTopRow(v); row <= VVBottomRow(v); row++) {
    RowAtoms ra;
    MVXY rowY = RowY(D, row) + D->rowhi / 2;
    if (ReadRowAtomsFromScreen(D, D->textLeftX + 1, rowY, &ra) != MV_OK) continue;
    for (AtomOfs i = 0; i < ra.n; i++)
      if (ra.text.compare(ra.ofs[i], 3, "\xEE\xBF\xBF") == 0) {
        *x = (ra.xs[i] + ra.xs[i + 1]) / 2;
        *y = rowY;
        return true;
      }
  }
  return false;
}

/* A result clicked in the results window: its file opens with the match
** selected and the match's row on the new window's top row, on the screen
** (the match lies on line 200, far below the file's first rows). */
TEST_F(SrchGtk, AClickedResultOpensItsFileWithTheMatchOnTheTopRow)
{
  const std::string folder = dir + "/long";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string text;
  size_t lineStart = 0;
  for (int i = 1; i <= 300; i++) {
    if (i == 200) lineStart = text.size();
    text += "line " + std::to_string(i) + (i == 200 ? " 中文" : "") + "\n";
  }
  const size_t s = lineStart + strlen("line 200 ");
  MvTestWriteFile(folder + "/long.txt", text);
  Wenjian *w = SearchWindow("中文", folder + "/");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(SearchFilomatic("rf", w), MV_OK);
  VVSetCurrent(WjVindo(w));
  ShowOnScreen();
  MVXY x = 0, y = 0;
  ASSERT_TRUE(FindTriangle(D, WjVindo(w), &x, &y)) << DocText(w, 0, WjNBytes(w));
  ASSERT_TRUE(Click(x, y, [] {
    Vindo *v = VVCurrent();
    return v && UUNumber(VVWenjian(v)) == UU_FILE && strcmp(WjTitle(VVWenjian(v)), "long.txt") == 0;
  })) << "the click opened no window of the file";
  Vindo *v = VVCurrent();
  Wenjian *f = VVWenjian(v);
  WjPos a = -1, b = -1;
  WjGetHighlightRange(f, &a, &b);
  EXPECT_EQ(a, (WjPos)s);
  EXPECT_EQ(b, (WjPos)s + 6);
  EXPECT_EQ(LAGet(f, 0), (WjPos)lineStart) << "the window's top row starts at " << LAGet(f, 0);
  ShowOnScreen();
  RowAtoms ra;
  ASSERT_EQ(ReadRowAtomsFromScreen(D, D->textLeftX + 1, RowY(D, VVTopRow(v)) + D->rowhi / 2, &ra), MV_OK);
  EXPECT_EQ(ra.start, (WjPos)lineStart);
  EXPECT_EQ(ra.text.rfind("line 200 中文", 0), 0u) << "the top row on the screen reads: " << ra.text;
}

} // namespace
