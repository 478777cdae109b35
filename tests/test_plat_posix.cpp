/* Files, folders, private temporary files, safe replacement, launching and
** the single-instance hand-over of the platform layer. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"

static std::string
folder(PlatFolder f)
{
  char buf[4096];
  EXPECT_EQ(plat_special_folder(f, buf, sizeof buf), MV_OK);
  return buf;
}

TEST(PlatFolders, FromEnvironmentAndNeverCut)
{
  std::string d = MvTestDir("folders");
  setenv("XDG_CONFIG_HOME", (d + "/cfg/").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
  EXPECT_EQ(folder(PLAT_FOLDER_CONFIG), d + "/cfg");
  std::string rt = folder(PLAT_FOLDER_RUNTIME);
  EXPECT_EQ(rt, d + "/mirvak");
  struct stat st;
  ASSERT_EQ(stat(rt.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  char tiny[4];
  EXPECT_EQ(plat_special_folder(PLAT_FOLDER_CONFIG, tiny, sizeof tiny), MV_ERR_BUF_TOO_SMALL);
}

/* Without a runtime folder the private one is the user's own, under the
** cache folder: never a predictable name in the shared /tmp (which another
** user could take first, or could share). */
TEST(PlatFolders, WithoutARuntimeFolderThePrivateOneIsInTheUsersCache)
{
  std::string d = MvTestDir("noruntime");
  const char *home = getenv("HOME");
  std::string keepHome = home ? home : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", d.c_str(), 1);
  for (bool withCacheVar : {true, false}) {
    if (withCacheVar) {
      setenv("XDG_CACHE_HOME", (d + "/cache").c_str(), 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
      setenv("HOME", (d + "/home").c_str(), 1);
      ASSERT_EQ(mkdir((d + "/home").c_str(), 0755), 0);
    }
    std::string rt = folder(PLAT_FOLDER_RUNTIME);
    EXPECT_EQ(rt, d + (withCacheVar ? "/cache" : "/home/.cache") + "/mirvak/run");
    struct stat st;
    ASSERT_EQ(stat(rt.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  struct stat st;
  EXPECT_NE(stat((d + "/mirvak-" + std::to_string(getuid())).c_str(), &st), 0); /* nothing in TMPDIR */
  unsetenv("TMPDIR");
  unsetenv("XDG_CACHE_HOME");
  if (home) setenv("HOME", keepHome.c_str(), 1);
}

TEST(PlatFolders, PrivateFolderRefusesALink)
{
  std::string d = MvTestDir("privlink");
  std::string other = MvTestDir("privlink-target");
  ASSERT_EQ(symlink(other.c_str(), (d + "/mirvak").c_str()), 0);
  setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
  char buf[4096];
  EXPECT_NE(plat_special_folder(PLAT_FOLDER_RUNTIME, buf, sizeof buf), MV_OK);
}

TEST(PlatFiles, TempFilesAreExclusiveAndPrivate)
{
  std::string d = MvTestDir("temp");
  char path[4096];
  PlatFile fd;
  ASSERT_EQ(plat_file_create_temp(d.c_str(), "mirvak", ".tmp", path, sizeof path, &fd), MV_OK);
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(plat_file_write(fd, "abc", 3), MV_OK);
  EXPECT_EQ(plat_file_close(fd), MV_OK);
  /* the same name again must not clobber */
  PlatFile fd2;
  EXPECT_EQ(plat_file_open(path, PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_EXCL, &fd2), MV_ERR_CREATE);
  /* a private open never follows a link */
  std::string link = d + "/link";
  ASSERT_EQ(symlink(path, link.c_str()), 0);
  EXPECT_NE(plat_file_open(link.c_str(), PLAT_O_READ | PLAT_O_PRIVATE, &fd2), MV_OK);
  char small[8];
  EXPECT_EQ(plat_file_create_temp(d.c_str(), "x", "", small, sizeof small, &fd2), MV_ERR_BUF_TOO_SMALL);
}

/* Files named from outside (options, documents) are opened only when they
** are regular files, and the open never waits: a FIFO nobody writes to would
** otherwise hold it for ever (the alarm ends such a run instead of hanging
** the suite). */
TEST(PlatFiles, OnlyRegularFilesOpenAndNothingWaits)
{
  std::string d = MvTestDir("regular");
  std::string fifo = d + "/fifo", folder = d + "/folder", file = d + "/file";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  MvTestWriteFile(file, "abc");
  struct {
    std::string path;
    u32 flags;
    MVStatus want;
  } cases[] = {
      {fifo, PLAT_O_READ, MV_ERR_OPEN},
      {fifo, PLAT_O_WRITE, MV_ERR_OPEN},
      {fifo, PLAT_O_WRITE | PLAT_O_CREATE, MV_ERR_OPEN},
      {folder, PLAT_O_READ, MV_ERR_OPEN},
      {"/dev/zero", PLAT_O_READ, MV_ERR_OPEN},
      {file, PLAT_O_READ, MV_OK},
      {file, PLAT_O_READ | PLAT_O_WRITE, MV_OK},
  };
  alarm(60);
  for (auto &c : cases) {
    PlatFile fd = -1;
    EXPECT_EQ(plat_file_open(c.path.c_str(), c.flags, &fd), c.want) << c.path << " " << c.flags;
    if (fd < 0) continue;
    /* a regular file reads as a blocking descriptor would */
    char buf[4];
    size_t got = 0;
    EXPECT_EQ(plat_file_read(fd, buf, sizeof buf, &got), MV_OK);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(plat_file_close(fd), MV_OK);
  }
  /* the C library's way in goes the same way */
  EXPECT_EQ(MVFileOpen(fifo.c_str(), "rb"), nullptr);
  alarm(0);
}

TEST(PlatFiles, ReadWriteSizesAre64Bit)
{
  std::string d = MvTestDir("rw");
  std::string p = d + "/f";
  PlatFile fd;
  ASSERT_EQ(plat_file_open(p.c_str(), PLAT_O_READ | PLAT_O_WRITE | PLAT_O_CREATE, &fd), MV_OK);
  i64 far = (i64)5 << 30; /* past 4 GiB, sparse */
  ASSERT_EQ(plat_file_pwrite(fd, "z", 1, far), MV_OK);
  i64 size = 0;
  EXPECT_EQ(plat_file_size(fd, &size), MV_OK);
  EXPECT_EQ(size, far + 1);
  char c = 0;
  size_t got = 0;
  EXPECT_EQ(plat_file_pread(fd, &c, 1, far, &got), MV_OK);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(plat_file_pread(fd, &c, 1, far + 1, &got), MV_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(plat_file_close(fd), MV_OK);
  PlatFileInfo info;
  EXPECT_EQ(plat_path_info(p.c_str(), &info), MV_OK);
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(info.size, far + 1);
  EXPECT_EQ(plat_path_info((d + "/absent").c_str(), &info), MV_OK);
  EXPECT_FALSE(info.exists);
}

TEST(PlatFiles, ReplaceKeepsModeFollowsLinksAndLosesNothingOnFailure)
{
  std::string d = MvTestDir("replace");
  std::string p = d + "/doc.txt";
  MvTestWriteFile(p, "old");
  chmod(p.c_str(), 0640);
  ASSERT_EQ(plat_file_replace(p.c_str(), "new", 3), MV_OK);
  EXPECT_EQ(MvTestReadFile(p), "new");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  std::string link = d + "/link.txt";
  ASSERT_EQ(symlink(p.c_str(), link.c_str()), 0);
  MVStatus rs = plat_file_replace(link.c_str(), "via link", 8);
  ASSERT_EQ(rs, MV_OK) << rs->name;
  EXPECT_EQ(MvTestReadFile(p), "via link");
  struct stat lst;
  ASSERT_EQ(lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));

  /* each failing step leaves the old file whole and no temporary behind */
  PlatFault faults[] = {PLAT_FAULT_WRITE, PLAT_FAULT_SYNC, PLAT_FAULT_RENAME};
  for (PlatFault f : faults) {
    plat_fault_set(f, 1);
    EXPECT_NE(plat_file_replace(p.c_str(), "lost", 4), MV_OK);
    EXPECT_EQ(MvTestReadFile(p), "via link");
    int entries = 0;
    plat_dir_list(d.c_str(), [](const char *, MVBool, void *n) { ++*(int *)n; return 1; }, &entries);
    EXPECT_EQ(entries, 2) << "fault " << f;
  }
}

/* A replace written in steps: the name holds the old file until the commit.
** A writer that dies leaves its temporary beside the file, which is known as
** left behind (its lock is free) and removed only when asked; the temporary
** of a live writer never is. */
TEST(PlatFiles, ReplaceInStepsAndWhatADeadWriterLeaves)
{
  std::string d = MvTestDir("replace-steps");
  std::string p = d + "/out.bin";
  MvTestWriteFile(p, "old");
  PlatReplace live;
  ASSERT_EQ(plat_replace_begin(p.c_str(), -1, &live), MV_OK);
  ASSERT_EQ(plat_file_write(live.fd, "new ", 4), MV_OK);
  ASSERT_TRUE(MvTestLeaveKilledReplace(p, "lost"));
  std::vector<std::string> left;
  auto note = [](const char *path, i64 size, i64, void *data) {
    ((std::vector<std::string> *)data)->push_back(std::string(path) + " " + std::to_string(size));
  };
  EXPECT_EQ(plat_replace_leftovers(p.c_str(), 0, note, &left), 1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].substr(left[0].size() - 2), " 4");
  std::string dead = left[0].substr(0, left[0].size() - 2);
  EXPECT_EQ(dead.rfind(d + "/.mirvak-save-out.bin.", 0), 0u) << dead;
  EXPECT_EQ(MvTestReadFile(dead), "lost");
  EXPECT_EQ(MvTestReadFile(p), "old");
  EXPECT_EQ(plat_replace_leftovers(p.c_str(), 1, nullptr, nullptr), 1);
  struct stat st;
  EXPECT_NE(stat(dead.c_str(), &st), 0);
  EXPECT_EQ(stat(live.tmpPath, &st), 0);
  ASSERT_EQ(plat_file_write(live.fd, "text", 4), MV_OK);
  ASSERT_EQ(plat_replace_commit(&live, nullptr), MV_OK);
  EXPECT_EQ(MvTestReadFile(p), "new text");
  int entries = 0;
  plat_dir_list(d.c_str(), [](const char *, MVBool, void *n) { ++*(int *)n; return 1; }, &entries);
  EXPECT_EQ(entries, 1);
}

/* A replace whose folder cannot be reached says why in the system's own
** words: no such folder, or a file where the folder should be. */
TEST(PlatFiles, ReplaceInAFolderThatIsNotThereSaysWhy)
{
  std::string d = MvTestDir("replace-nofolder");
  MvTestWriteFile(d + "/plain", "x");
  const struct {
    std::string path;
    int err;
  } cases[] = {{d + "/missing/out.txt", ENOENT}, {d + "/plain/out.txt", ENOTDIR}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    PlatReplace r;
    EXPECT_EQ(plat_replace_begin(c.path.c_str(), -1, &r), MV_ERR_FNF);
    EXPECT_EQ(r.sysErr, c.err);
    EXPECT_EQ(r.fd, -1);
    EXPECT_EQ(plat_file_replace(c.path.c_str(), "x", 1), MV_ERR_FNF);
  }
}

TEST(PlatLaunch, RefusesProgramsAndUnknownSchemes)
{
  std::string d = MvTestDir("launch");
  std::string script = d + "/run.sh";
  MvTestWriteFile(script, "#!/bin/sh\ntouch " + d + "/ran\n");
  chmod(script.c_str(), 0755);
  std::string refused[] = {script, "file://" + script, "javascript:alert(1)",
                           "ftp://example.org/x", "", "/no/such/file"};
  for (const std::string &r : refused) EXPECT_NE(plat_launch(r.c_str()), MV_OK) << r;
  PlatFileInfo info;
  plat_path_info((d + "/ran").c_str(), &info);
  EXPECT_FALSE(info.exists);
}

TEST(PlatProcess, RunsWithArgumentVectorAndFiles)
{
  std::string d = MvTestDir("proc");
  MvTestWriteFile(d + "/in", "hello; echo injected\n");
  const char *argv[] = {"cat", nullptr};
  int status = -1;
  ASSERT_EQ(plat_run_process(argv, (d + "/in").c_str(), (d + "/out").c_str(), nullptr, &status), MV_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(MvTestReadFile(d + "/out"), "hello; echo injected\n");
  volatile int cancel = 1;
  const char *sleeper[] = {"sleep", "30", nullptr};
  EXPECT_EQ(plat_run_process(sleeper, nullptr, nullptr, &cancel, &status), MV_ERR_CANCELED);
}

/* A child that runs beside the program: its end and exit status are seen
** by polling, a stop ends its whole group at once, a missing program is
** said as such. */
TEST(PlatProcess, ChildRunsBesideAndStopsWithItsGroup)
{
  PlatChild c = {};
  const char *missing[] = {"mirvak-no-such-program", nullptr};
  EXPECT_EQ(plat_child_start(missing, &c), MV_ERR_FNF);
  EXPECT_EQ(c.pid, 0);
  EXPECT_FALSE(plat_child_running(&c, nullptr));

  const char *exits[] = {"sh", "-c", "exit 3", nullptr};
  ASSERT_EQ(plat_child_start(exits, &c), MV_OK);
  int status = -9;
  for (int i = 0; i < MvTestPatience(3000) && plat_child_running(&c, &status); i++) usleep(10000);
  EXPECT_EQ(c.pid, 0);
  EXPECT_EQ(status, 3);

  std::string d = MvTestDir("child");
  std::string inner = d + "/inner";
  std::string script = "sleep 60 & echo $! > " + inner + "; wait";
  const char *group[] = {"sh", "-c", script.c_str(), nullptr};
  ASSERT_EQ(plat_child_start(group, &c), MV_OK);
  EXPECT_TRUE(plat_child_running(&c, nullptr));
  for (int i = 0; i < MvTestPatience(3000) && MvTestReadFile(inner).empty(); i++) usleep(10000);
  int sleeper = atoi(MvTestReadFile(inner).c_str());
  ASSERT_GT(sleeper, 0);
  plat_child_stop(&c);
  EXPECT_EQ(c.pid, 0);
  /* the grandchild goes with the group (its end is on its way when the stop
  ** returns): gone, or a zombie left for init */
  auto ended = [&](std::string *stat) {
    *stat = MvTestReadFile("/proc/" + std::to_string(sleeper) + "/stat");
    size_t close = stat->rfind(')');
    return stat->empty() || (close != std::string::npos && stat->compare(close + 2, 1, "Z") == 0);
  };
  std::string stat;
  for (int i = 0; i < MvTestPatience(3000) && !ended(&stat); i++) usleep(10000);
  EXPECT_TRUE(ended(&stat)) << stat;
}

/* A copy that finds the lock held by one that does not listen (still
** starting, or hung) keeps trying for the time it is given, then says there
** was no answer: it never runs beside the holder. */
TEST(PlatInstance, HeldLockWithoutListenerIsNoAnswer)
{
  std::string d = MvTestDir("instance");
  setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
  ASSERT_EQ(mkdir((d + "/mirvak").c_str(), 0700), 0);
  int fd = open((d + "/mirvak/instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(plat_instance_start("/some/file", 100), PLAT_INSTANCE_NO_ANSWER);
  /* the holder ends while a start waits: that start becomes the running copy */
  std::thread holderEnds([fd] {
    usleep(100 * 1000);
    close(fd);
  });
  EXPECT_EQ(plat_instance_start("/some/file", 10000), PLAT_INSTANCE_FIRST);
  holderEnds.join();
  plat_instance_unlock();
}

/* The state letter of process pid from /proc ('Z' for a zombie), or 0 once
** it is gone. */
static char
ProcessState(pid_t pid)
{
  std::string stat = MvTestReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

/* A desktop opener that takes its time and then fails (xdg-open trying one
** browser after another): once it ends, the message loop reaps it, and it
** never stays behind as a zombie. */
TEST(PlatLaunch, ALaunchedHelperThatEndsLateIsReaped)
{
  std::string d = MvTestDir("launch");
  std::string bin = d + "/bin", started = d + "/started", go = d + "/go";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  MvTestWriteFile(bin + "/xdg-open", "#!/bin/sh\necho $$ > '" + started + "'\n"
                                     "while [ ! -e '" + go + "' ]; do sleep 0.05; done\nexit 3\n");
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
  MvTestWriteFile(d + "/page.html", "<html></html>");
  const char *path = getenv("PATH");
  std::string keepPath = path ? path : "";
  setenv("PATH", (bin + ":" + keepPath).c_str(), 1);
  EXPECT_EQ(plat_launch((d + "/page.html").c_str()), MV_OK); /* returns at once, the helper running */
  setenv("PATH", keepPath.c_str(), 1);
  pid_t pid = 0;
  for (int i = 0; i < MvTestPatience(1000) && pid <= 0; i++) {
    pid = (pid_t)atol(MvTestReadFile(started).c_str());
    if (pid <= 0) usleep(10 * 1000);
  }
  if (pid <= 0) MvTestWriteFile(go, ""); /* no helper left waiting */
  ASSERT_GT(pid, 0);
  MvTestWriteFile(go, "");
  char state = ProcessState(pid);
  for (int i = 0; i < MvTestPatience(1000) && state != 'Z' && state != 0; i++) {
    usleep(10 * 1000);
    state = ProcessState(pid);
  }
  ASSERT_EQ(state, 'Z'); /* ended, and waiting for its parent */
  PlatMsg m;
  plat_peek_message(&m, 1, 0, 0);
  EXPECT_EQ(ProcessState(pid), 0) << "still a zombie after the loop ran";
}

/* A desktop opener that fails after its time (no browser: xdg-open tries
** each it knows, then ends with status 3) is reported through the
** program's reports once the loop reaps it; the launch itself returned at
** once, without waiting for it. */
TEST(PlatLaunch, AHelperThatFailsLateIsReported)
{
  std::string d = MvTestDir("launchfail");
  std::string bin = d + "/bin", started = d + "/started", go = d + "/go";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  MvTestWriteFile(bin + "/xdg-open", "#!/bin/sh\necho $$ > '" + started + "'\n"
                                     "while [ ! -e '" + go + "' ]; do sleep 0.05; done\nexit 3\n");
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
  std::string page = d + "/guide.html";
  MvTestWriteFile(page, "<html></html>");
  const char *path = getenv("PATH");
  std::string keepPath = path ? path : "";
  setenv("PATH", (bin + ":" + keepPath).c_str(), 1);
  SorryResetForTests();
  EXPECT_EQ(OsLaunchFullPath(page.c_str()), MV_OK);
  setenv("PATH", keepPath.c_str(), 1);
  pid_t pid = 0;
  for (int i = 0; i < MvTestPatience(1000) && pid <= 0; i++) {
    pid = (pid_t)atol(MvTestReadFile(started).c_str());
    if (pid <= 0) usleep(10 * 1000);
  }
  MvTestWriteFile(go, "");
  ASSERT_GT(pid, 0);
  char state = ProcessState(pid);
  for (int i = 0; i < MvTestPatience(1000) && state != 'Z' && state != 0; i++) {
    usleep(10 * 1000);
    state = ProcessState(pid);
  }
  ASSERT_EQ(state, 'Z');
  ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK); /* the report's box answers headless */
  PlatMsg m;
  plat_peek_message(&m, 1, 0, 0);
  EXPECT_EQ(ProcessState(pid), 0);
  EXPECT_EQ(MvTestNextReport(), "The desktop could not open this (no program for it was found):\n" + page);
  plat_shutdown();
}

