/*
** ch_dictbuild.cpp: a dictionary folder's build as one change (see
** ch_dictbuild.h): the folder's build lock, the staging folder and its
** commit marker, the swap and its roll forward, and the clean-up of what
** stopped builds left. Used by "mvdict build" and, through DictFolderSettle,
** by every opener of a dictionary folder (ch_xdic's identity check).
**
** Only what builds make is ever removed: the staging folder (a name of the
** builds' own, holding nothing else) and, from builds of older versions,
** "<name>.new" files of the seven names a build writes whose contents carry
** that file's format (a record file's header, an index's control record, a
** frequency table's size). All of it only under the build lock, so no build
** that could still be writing them is running.
*/
#include "dict/ch_dictbuild.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mirvak_bytes.h"
#include "dict/ch_dict.h"
#include "plat.h"

#define READY_NAME "READY"

/* The files builds of older versions wrote as "<name>.new" beside the old. */
static const char *const olderBuildNames[] = {"cidian.mirvakdb",   "cidian.mirvaktree",  "zidian.mirvakdb",
                                              "zidian.mirvaktree", "yinghan.mirvakdb",   "yinghan.mirvaktree",
                                              "zifreq.mirvakbin"};

static int
syncPath(const std::string &path, bool folder)
{
  int fd = open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  int rc = fsync(fd);
  int e = errno;
  close(fd);
  errno = e;
  return rc;
}

/* A plain name of a file in the folder: no folder part, not "." or "..". */
static bool
plainName(const std::string &n)
{
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

/* The regular files of a folder, by name. */
static std::vector<std::string>
filesIn(const std::string &folder)
{
  std::vector<std::string> out;
  DIR *d = opendir(folder.c_str());
  if (d == nullptr) return out;
  while (struct dirent *e = readdir(d)) {
    std::string n = e->d_name;
    struct stat st;
    if (plainName(n) && lstat((folder + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(n);
  }
  closedir(d);
  return out;
}

/* Whether an older build's "<name>.new" holds that file's format. */
static bool
olderBuildOutput(const std::string &path, const std::string &name)
{
  unsigned char h[16] = {};
  struct stat st;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ssize_t got = regular ? pread(fd, h, sizeof h, 0) : -1;
  close(fd);
  if (!regular) return false;
  if (name == "zifreq.mirvakbin") return st.st_size == 2 * ZIFREQ_COUNT;
  if (got < 16) return false;
  if (name.size() > 9 && name.compare(name.size() - 9, 9, ".mirvakdb") == 0) return memcmp(h + 2, "mirvakdb", 8) == 0;
  unsigned parity = 0;
  for (int i = 0; i < 7; i++) parity ^= GetU16BE(h + 2 * i);
  return GetU16BE(h) >= 28 && parity == GetU16BE(h + 14);
}

/* The names a commit marker lists; false when it cannot be read whole. */
static bool
readMarker(const std::string &path, std::vector<std::string> *names)
{
  FILE *f = fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  char line[512];
  bool ok = true;
  while (fgets(line, sizeof line, f) != nullptr) {
    std::string n = line;
    if (n.empty() || n.back() != '\n') ok = false;
    else n.pop_back();
    if (ok && n == "end") {
      fclose(f);
      return true;
    }
    if (!plainName(n)) ok = false;
    if (!ok) break;
    names->push_back(n);
  }
  fclose(f);
  return false; /* no end line: cut short, never whole */
}

/* Settles the folder with its build lock held; the count of files swapped
** in or removed, or -1 (why in *msg). */
static int
settleLocked(const std::string &folder, std::string *msg)
{
  std::string staging = folder + "/" + DICT_BUILD_STAGING;
  std::string ready = staging + "/" + READY_NAME;
  int count = 0;
  struct stat st;
  if (lstat(staging.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      *msg = staging + " is not a folder of the dictionary builds; it was left alone";
      return -1;
    }
    std::vector<std::string> names;
    if (readMarker(ready, &names)) {
      /* the build committed: its swap goes on to the end */
      for (const std::string &n : names) {
        std::string from = staging + "/" + n, to = folder + "/" + n;
        if (lstat(from.c_str(), &st) != 0) continue; /* moved already */
        if (rename(from.c_str(), to.c_str()) != 0) {
          *msg = "finishing a build: " + to + ": " + strerror(errno);
          return -1;
        }
        unlink((to + "-journal").c_str()); /* the replaced file's */
        count++;
      }
      if (syncPath(folder, true) != 0) {
        *msg = "finishing a build: " + folder + ": " + strerror(errno);
        return -1;
      }
    }
    /* what is left in it is a stopped build's, never to be swapped in */
    for (const std::string &n : filesIn(staging))
      if (unlink((staging + "/" + n).c_str()) == 0 && n != READY_NAME) count++;
    if (rmdir(staging.c_str()) != 0) {
      *msg = "removing " + staging + ": " + strerror(errno);
      return -1;
    }
    syncPath(folder, true);
  }
  for (const char *n : olderBuildNames) {
    std::string p = folder + "/" + n + ".new";
    if (olderBuildOutput(p, n) && unlink(p.c_str()) == 0) count++;
  }
  return count;
}

static int
lockFolder(const char *folder, bool wait, void (*waiting)(const char *), int *fdOut)
{
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    if (e == EINTR) continue;
    if (e != EWOULDBLOCK || !wait) {
      close(fd);
      return e;
    }
    if (waiting != nullptr) waiting(folder);
    while (flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      e = errno;
      close(fd);
      return e;
    }
    break;
  }
  *fdOut = fd;
  return 0;
}

static void
endBuild(DictBuild *b)
{
  if (b->folderFd >= 0) close(b->folderFd); /* the lock goes with it */
  b->folderFd = -1;
  free(b->folder);
  free(b->staging);
  b->folder = b->staging = nullptr;
}

MVStatus
DictBuildBegin(const char *folder, DictBuild *b, void (*waiting)(const char *), int *sysErr)
{
  if (sysErr) *sysErr = 0;
  if (b == nullptr) return MV_ERR_PARAM;
  memset(b, 0, sizeof *b);
  b->folderFd = -1;
  if (folder == nullptr || *folder == 0) return MV_ERR_PARAM;
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  int e = lockFolder(f.c_str(), true, waiting, &b->folderFd);
  if (e != 0) {
    if (sysErr) *sysErr = e;
    return MV_ERR_OPEN;
  }
  std::string msg, staging = f + "/" + DICT_BUILD_STAGING;
  b->folder = strdup(f.c_str());
  b->staging = strdup(staging.c_str());
  if (b->folder == nullptr || b->staging == nullptr || settleLocked(f, &msg) < 0 ||
      mkdir(staging.c_str(), 0755) != 0) {
    if (sysErr) *sysErr = errno ? errno : EIO;
    endBuild(b);
    return MV_ERR_CREATE;
  }
  return MV_OK;
}

void
DictBuildAbort(DictBuild *b)
{
  if (b == nullptr || b->folderFd < 0) return;
  std::string staging = b->staging;
  for (const std::string &n : filesIn(staging)) unlink((staging + "/" + n).c_str());
  rmdir(staging.c_str());
  endBuild(b);
}

MVStatus
DictBuildCommit(DictBuild *b, const char *const *names, size_t n, int *sysErr)
{
  if (sysErr) *sysErr = 0;
  if (b == nullptr || b->folderFd < 0 || (names == nullptr && n > 0)) return MV_ERR_PARAM;
  std::string staging = b->staging, folder = b->folder, list;
  MVStatus st = MV_OK;
  /* every file whole on the disk before the marker says so */
  for (size_t i = 0; st == MV_OK && i < n; i++) {
    if (!plainName(names[i]) || syncPath(staging + "/" + names[i], false) != 0) st = MV_ERR_WRITE;
    list += std::string(names[i]) + "\n";
  }
  list += "end\n";
  std::string tmp = staging + "/" + READY_NAME + ".tmp", ready = staging + "/" + READY_NAME;
  if (st == MV_OK) {
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool ok = fd >= 0 && write(fd, list.data(), list.size()) == (ssize_t)list.size() && fsync(fd) == 0;
    int e = errno;
    if (fd >= 0 && close(fd) != 0) ok = false;
    errno = e;
    if (!ok || syncPath(staging, true) != 0 || rename(tmp.c_str(), ready.c_str()) != 0 || syncPath(staging, true) != 0)
      st = MV_ERR_WRITE;
  }
  if (st != MV_OK) {
    if (sysErr) *sysErr = errno ? errno : EIO;
    DictBuildAbort(b);
    return st;
  }
  /* committed: from here on the swap is finished, by this run or the next */
  for (size_t i = 0; i < n; i++) {
    plat_test_point("dict-swap");
    std::string from = staging + "/" + names[i], to = folder + "/" + names[i];
    if (rename(from.c_str(), to.c_str()) != 0) {
      if (sysErr) *sysErr = errno;
      endBuild(b);
      return MV_NOT_OK;
    }
    unlink((to + "-journal").c_str()); /* whatever it saved was the replaced file's */
  }
  st = syncPath(folder, true) == 0 ? MV_OK : MV_NOT_OK;
  if (st != MV_OK && sysErr) *sysErr = errno;
  unlink(ready.c_str());
  rmdir(staging.c_str());
  syncPath(folder, true);
  endBuild(b);
  return st;
}

int
DictFolderSettle(const char *folder, char *msg, size_t msgSize)
{
  if (msg != nullptr && msgSize > 0) msg[0] = 0;
  if (folder == nullptr || *folder == 0) return 0;
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  struct stat st;
  /* the common case, a folder no build left anything in, costs a few lstat calls */
  bool older = false;
  for (const char *n : olderBuildNames) older = older || lstat((f + "/" + n + ".new").c_str(), &st) == 0;
  if (!older && lstat((f + "/" + DICT_BUILD_STAGING).c_str(), &st) != 0) return 0;
  int fd = -1;
  if (lockFolder(f.c_str(), false, nullptr, &fd) != 0) return 0; /* a build is at work: it settles */
  std::string why;
  int count = settleLocked(f, &why);
  close(fd);
  if (count < 0 && msg != nullptr && msgSize > 0) snprintf(msg, msgSize, "%s", why.c_str());
  return count;
}
