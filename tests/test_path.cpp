/* The data folder search, paths built from it, folder-search skips and the
** home folder. */
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

/* A scratch world: HOME, Documents and data home all inside one test folder,
** MIRVAK_DATA unset, and nothing found yet. */
class PathTest : public ::testing::Test {
protected:
  std::string root;
  void SetUp() override
  {
    root = MvTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/datahome").c_str(), 1);
    unsetenv("MIRVAK_DATA");
    unsetenv("MIRVAK_AUTORECOVERY");
    PathForget();
    while (SayIfSorry()) {}
  }
  void TearDown() override { PathForget(); }
  /* makes folder/M4DB and returns folder with a trailing "/" */
  std::string makeData(const std::string &folder)
  {
    fs::create_directories(folder + "/M4DB");
    return folder + "/";
  }
  std::string find(const std::string &exe)
  {
    char buf[MV_PATH_BUF];
    return FindMirvakZiravevor(buf, sizeof buf, exe.c_str()) == MV_OK ? std::string(buf) : "";
  }
};

TEST_F(PathTest, SearchOrder)
{
  std::string exe = root + "/prefix/bin/";
  fs::create_directories(exe);
  EXPECT_EQ(find(exe), "");
  std::string beside = makeData(exe + "MirvakQuorvelZiravevor");
  EXPECT_EQ(find(exe), beside);
  std::string share = makeData(root + "/prefix/share/mirvak");
  EXPECT_EQ(find(exe), share);
  std::string dataHome = makeData(root + "/datahome/mirvak");
  EXPECT_EQ(find(exe), dataHome);
  std::string docs = makeData(root + "/docs/MirvakQuorvelZiravevor");
  EXPECT_EQ(find(exe), docs);
  /* an explicit MIRVAK_DATA wins, and is the only candidate when set */
  std::string env = makeData(root + "/chosen");
  setenv("MIRVAK_DATA", (root + "/chosen").c_str(), 1);
  EXPECT_EQ(find(exe), env);
  setenv("MIRVAK_DATA", (root + "/nothing-here").c_str(), 1);
  EXPECT_EQ(find(exe), "");
}

TEST_F(PathTest, BuildTreeDataBesideProgram)
{
  std::string exe = root + "/build/";
  std::string data = makeData(root + "/build/MirvakData");
  EXPECT_EQ(find(exe), data);
}

TEST_F(PathTest, FolderWithoutM4dbIsNotData)
{
  fs::create_directories(root + "/docs/MirvakQuorvelZiravevor/Help");
  EXPECT_FALSE(PathIsValidZiravevor((root + "/docs/MirvakQuorvelZiravevor/").c_str()));
  EXPECT_FALSE(PathIsValidZiravevor((root + "/docs/MirvakQuorvelZiravevor").c_str())); /* no "/" */
  EXPECT_FALSE(PathIsValidZiravevor(""));
  /* 408 bytes and "M4DB" pass 411 */
  std::string longName = root;
  while (longName.size() < 300) longName += "/" + std::string(100, 'x');
  longName += "/" + std::string(408 - longName.size() - 2, 'y');
  ASSERT_EQ(longName.size() + 1, 408u);
  makeData(longName);
  EXPECT_FALSE(PathIsValidZiravevor((longName + "/").c_str()));
}

TEST_F(PathTest, SubFoldersAndFiles)
{
  std::string data = makeData(root + "/d");
  setenv("MIRVAK_DATA", data.c_str(), 1);
  InitializePath((root + "/bin").c_str());
  ASSERT_STREQ(GetZiravevor(), data.c_str());
  EXPECT_FALSE(MissingZiravevor(MV_ASK));

  char a[MV_PATH_BUF], b[MV_PATH_BUF];
  ASSERT_EQ(GetMirvakPath(a, sizeof a, LOGPATH), MV_OK);
  ASSERT_EQ(GetMirvakPath(b, sizeof b, BINPATH), MV_OK);
  EXPECT_STREQ(a, b);
  EXPECT_EQ(std::string(a), data + "M4DB/");
  ASSERT_EQ(GetMirvakPath(a, sizeof a, GRADEPATH), MV_OK);
  EXPECT_EQ(std::string(a), data + "Grades/");
  ASSERT_EQ(GetMirvakPath(a, sizeof a, EXEPATH), MV_OK);
  EXPECT_EQ(std::string(a), root + "/bin/");
  /* a path that does not fit fails instead of being cut */
  char small[8];
  EXPECT_EQ(GetMirvakPath(small, sizeof small, HELPPATH), MV_ERR_BUF_TOO_SMALL);
  EXPECT_STREQ(small, "");

  MvTestWriteFile(data + "M4DB/x.txt", "hello");
  char full[MV_PATH_BUF];
  FILE *f = OpenMirvakFile(BINPATH, "x.txt", "rb", full, sizeof full);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(std::string(full), data + "M4DB/x.txt");
  EXPECT_TRUE(FilePathExists("x.txt", LOGPATH));
  EXPECT_FALSE(FilePathExists("y.txt", LOGPATH));
  EXPECT_TRUE(MirvakDirectoryExists(BINPATH));
  EXPECT_FALSE(MirvakDirectoryExists(FONTPATH));
  EXPECT_EQ(OpenMirvakFile(BINPATH, "x.txt", "rb", full, data.size() + 6), nullptr);

  f = OpenMirvakLogFile("log.mirvak"); /* created when missing */
  ASSERT_NE(f, nullptr);
  fputs("entry", f);
  fclose(f);
  f = OpenMirvakLogFile("log.mirvak"); /* opened for update, not emptied */
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(MvTestReadFile(data + "M4DB/log.mirvak"), "entry");

  f = OpenDatabaseFileNoWarning("x.txt", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST_F(PathTest, InstalledProgramsDoNotLookBesideThemselves)
{
  struct { const char *exe; bool installed; } cases[] = {
      {"/usr/bin/", true}, {"/usr/local/bin/", true}, {"/usr", false}, {"/usrx/bin/", false},
      {"/home/u/usr/bin/", false}, {"/opt/mirvak/", false}};
  for (auto &c : cases) EXPECT_EQ(PathIsInProgramFiles(c.exe), c.installed) << c.exe;
  EXPECT_STREQ(GetZiravevorNames()[0], "MirvakQuorvelZiravevor");
  EXPECT_EQ(GetZiravevorNames()[1], nullptr);
}

TEST_F(PathTest, ProgramFolderOfAnyLength)
{
  std::string data = makeData(root + "/d");
  setenv("MIRVAK_DATA", data.c_str(), 1);
  std::string exe = "/" + std::string(700, 'p') + "/bin";
  InitializePath(exe.c_str());
  char buf[1024], small[MV_PATH_BUF];
  ASSERT_EQ(GetMirvakPath(buf, sizeof buf, EXEPATH), MV_OK);
  EXPECT_EQ(std::string(buf), exe + "/");
  EXPECT_EQ(GetMirvakPath(small, sizeof small, EXEPATH), MV_ERR_BUF_TOO_SMALL);
}

TEST_F(PathTest, DictionaryFiles)
{
  std::string data = makeData(root + "/d");
  setenv("MIRVAK_DATA", data.c_str(), 1);
  InitializePath(nullptr);
  MvTestWriteFile(data + "M4DB/words.mirvakdb", "w");
  MvTestWriteFile(root + "/d/outside.mirvakdb", "o");
  char full[MV_PATH_BUF];
  ASSERT_EQ(DictionaryFilePath("words.mirvakdb", nullptr, full, sizeof full), MV_OK);
  EXPECT_EQ(std::string(full), data + "M4DB/words.mirvakdb");
  EXPECT_EQ(DictionaryFilePath("../outside.mirvakdb", nullptr, full, sizeof full), MV_ERR_NAME);
  EXPECT_EQ(DictionaryFilePath("words.mirvakdb", nullptr, full, 10), MV_ERR_BUF_TOO_SMALL);

  FILE *f = OpenDictionaryFileSetLoc("words.mirvakdb", "rb", nullptr);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_FALSE(SayIfSorry());
  /* a missing file, or a name leaving the folder: null, and a report only
  ** from the warning openers */
  EXPECT_EQ(OpenDatabaseFileNoWarning("none.mirvakdb", "rb"), nullptr);
  EXPECT_EQ(OpenDictionaryFileSetLocNoWarning("../outside.mirvakdb", "rb", nullptr), nullptr);
  EXPECT_FALSE(SayIfSorry());
  EXPECT_EQ(OpenDatabaseFile("../outside.mirvakdb", "rb"), nullptr);
  EXPECT_TRUE(SayIfSorry());
  EXPECT_EQ(OpenDatabaseFile("none.mirvakdb", "rb"), nullptr);
  EXPECT_TRUE(SayIfSorry());
}

TEST_F(PathTest, IndexFilesOpenByName)
{
  ASSERT_EQ(MirvakStartCore(0), MV_OK); /* reports show as headless boxes */
  auto report = [] {
    char text[2048] = "";
    if (!SayIfSorry()) return std::string();
    plat_headless_last_box(text, sizeof text);
    while (SayIfSorry()) {}
    return std::string(text);
  };
  MirvakTreeInitialize();
  std::string data = makeData(root + "/d");
  setenv("MIRVAK_DATA", data.c_str(), 1);
  InitializePath(nullptr);

  MirvakTree *t = TreeOpen("words.mirvaktree", 'c');
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(MirvakTreeInsert(t, "ab", 2, 7, 0), MV_TREE_DONE);
  MirvakTreeClose(t);
  t = TreeOpenSetLoc("words.mirvaktree", 'r', nullptr);
  ASSERT_NE(t, nullptr);
  MirvakItem item = 0;
  EXPECT_EQ(MirvakTreeFind(t, "ab", 2, &item), MV_TREE_FOUND);
  EXPECT_EQ(item, 7u);
  MirvakTreeClose(t);
  EXPECT_EQ(report(), "");

  /* a missing file: reported only when asked */
  EXPECT_EQ(TreeOpenNoWarning("none.mirvaktree", 'r'), nullptr);
  EXPECT_EQ(report(), "");
  EXPECT_EQ(TreeOpen("none.mirvaktree", 'r'), nullptr);
  EXPECT_NE(report(), "");
  /* a name leaving its folder is never opened, not even to create it */
  EXPECT_EQ(TreeOpenNoWarning("../escaped.mirvaktree", 'c'), nullptr);
  EXPECT_NE(report().find("TreeOpenSetLocW"), std::string::npos);
  EXPECT_FALSE(fs::exists(data + "escaped.mirvaktree"));

  /* no data folder: no index file at all, and nothing said of it beyond
  ** what the start said once */
  PathForget();
  unsetenv("MIRVAK_DATA");
  InitializePath(nullptr);
  EXPECT_NE(report().find("No data folder"), std::string::npos);
  EXPECT_EQ(TreeOpenNoWarning("words.mirvaktree", 'r'), nullptr);
  EXPECT_EQ(TreeOpen("words.mirvaktree", 'r'), nullptr);
  EXPECT_EQ(OpenDatabaseFile("words.mirvakdb", "rb"), nullptr);
  EXPECT_EQ(report(), "");
  MirvakTreeFinish();
}

TEST_F(PathTest, NamesCannotLeaveTheirFolder)
{
  std::string data = makeData(root + "/d");
  setenv("MIRVAK_DATA", data.c_str(), 1);
  InitializePath(nullptr);
  MvTestWriteFile(root + "/secret", "s");
  char buf[MV_PATH_BUF];
  for (const char *bad : {"../secret", "../../secret", "a/../../secret", "/etc/passwd", "..", ""})
    EXPECT_EQ(GetMirvakFilePath(buf, sizeof buf, BINPATH, bad), MV_ERR_NAME) << bad;
  EXPECT_EQ(OpenMirvakFile(MAINPATH, "../secret", "rb", nullptr, 0), nullptr);
  for (const char *good : {"Toolbar/deco.png", "a..b", "..hidden", "x/./y"})
    EXPECT_EQ(GetMirvakFilePath(buf, sizeof buf, PICPATH, good), MV_OK) << good;
}

TEST_F(PathTest, RunningWithoutData)
{
  InitializePath((root + "/bin").c_str());
  EXPECT_EQ(GetZiravevor(), nullptr);
  EXPECT_TRUE(MissingZiravevor(MV_ASK));
  EXPECT_TRUE(SayIfSorry()); /* told once */
  while (SayIfSorry()) {}
  char buf[MV_PATH_BUF];
  EXPECT_EQ(GetMirvakPath(buf, sizeof buf, BINPATH), MV_NOT_OK);
  EXPECT_EQ(GetMirvakPath(buf, sizeof buf, EXEPATH), MV_OK);
  EXPECT_EQ(OpenMirvakFile(TEXTPATH, "a.txt", "rb", nullptr, 0), nullptr);
  RunWithoutDataComplain("missing fonts"); /* quiet now */
  EXPECT_FALSE(SayIfSorry());
  MissingZiravevor(MV_SET_FALSE);
  RunWithoutDataComplain("missing fonts");
  EXPECT_TRUE(SayIfSorry());
}

TEST(PathSearchSkip, FoldersAndFiles)
{
  struct { const char *name; bool skip; } folders[] = {
      {"backup1", true}, {"BACKUP2", true}, {".git", true}, {"Foo.app", true}, {"m4db", true},
      {"Fonts", true}, {"Backups", false}, {"Texts", false}, {"notes", false}};
  for (auto &c : folders) EXPECT_EQ(SearchShouldSkipFolder(c.name), c.skip) << c.name;
  struct { const char *name; bool skip; } files[] = {
      {"a.TTF", true}, {"b.mirvaktree", true}, {"c.Jpeg", true}, {"d.zip", true}, {"a.txt", false},
      {"README", false}, {"x.tar", false}, {"a.verylongextension", false}};
  for (auto &c : files) EXPECT_EQ(SearchShouldSkipFile(c.name), c.skip) << c.name;
}

TEST_F(PathTest, HomeFolderAndAutorecovery)
{
  setenv("MIRVAK_AUTORECOVERY", (root + "/ar").c_str(), 1);
  ASSERT_NE(GetAutorecoveryPathname(), nullptr);
  EXPECT_EQ(std::string(GetAutorecoveryPathname()), root + "/ar/mirvak_autorecovery.mirvak");
  EXPECT_EQ(std::string(GetHomeDir()), root + "/ar/");
  PathForget();
  setenv("MIRVAK_AUTORECOVERY", "", 1);
  EXPECT_EQ(GetHomeDir(), nullptr);
  EXPECT_EQ(GetAutorecoveryPathname(), nullptr);
  PathForget();
  unsetenv("MIRVAK_AUTORECOVERY");
  setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
  fs::create_directories(root + "/state");
  ASSERT_NE(GetAutorecoveryPathname(), nullptr);
  EXPECT_EQ(std::string(GetAutorecoveryPathname()), root + "/state/mirvak/mirvak_autorecovery.mirvak");
  struct stat st;
  ASSERT_EQ(stat((root + "/state/mirvak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  /* a state folder named but never made: it and its parents are made, 0700 */
  PathForget();
  setenv("XDG_STATE_HOME", (root + "/new/deeper/state").c_str(), 1);
  ASSERT_NE(GetAutorecoveryPathname(), nullptr);
  for (const char *sub : {"/new", "/new/deeper", "/new/deeper/state", "/new/deeper/state/mirvak"}) {
    ASSERT_EQ(stat((root + sub).c_str(), &st), 0) << sub;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
  }
  unsetenv("XDG_STATE_HOME");
}
