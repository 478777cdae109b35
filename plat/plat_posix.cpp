/*
** plat_posix.cpp: the half of the platform layer that both back ends share:
** special folders, free space, files and folders with UTF-8 names, private
** temporary files, safe replacement of a file, launching addresses, running
** helper programs, the user's name, fault injection for tests, the
** single-instance lock with its hand-over socket, and signal plumbing.
**
** Paths are passed through as they are (Linux names are bytes; the program
** keeps them in UTF-8). No path is ever cut short: a result that does not fit
** its buffer is MV_ERR_BUF_TOO_SMALL.
**
** Private files (the block file, the instance lock and socket) live in one
** per-user folder, $XDG_RUNTIME_DIR/mirvak, or when no runtime folder is set
** $XDG_CACHE_HOME/mirvak/run (default ~/.cache/mirvak/run), mode 0700, never
** a folder of a predictable name in the shared /tmp, which another user
** could make first; it is checked to be a real folder owned by the user
** before use, so no one else can plant a link or a folder there.
*/
#include "mirvak_bytes.h"
#include "plat.h"
#include "plat_test.h"
#include "plat_posix_int.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

/* ---- Fault injection ------------------------------------------------- */

static int faultCountdown[PLAT_FAULT_COUNT];

void
plat_fault_set(PlatFault kind, int nth)
{
  if (kind >= 0 && kind < PLAT_FAULT_COUNT) faultCountdown[kind] = nth;
}

/* Whether this call of the given kind is the one a test asked to fail. */
static bool
faultNow(PlatFault kind)
{
  if (faultCountdown[kind] <= 0) return false;
  return --faultCountdown[kind] == 0;
}

void
plat_test_point(const char *name)
{
  static const char *want = getenv("MIRVAK_STOP_AT");
  static int passes;
  if (want == nullptr || name == nullptr) return;
  size_t n = strlen(name);
  if (strncmp(want, name, n) != 0 || (want[n] != 0 && want[n] != ':')) return;
  int nth = want[n] == ':' ? atoi(want + n + 1) : 1;
  if (++passes == nth) raise(SIGSTOP);
}

static MVStatus
statusFromErrno(int e, MVStatus general)
{
  switch (e) {
  case ENOENT: case ENOTDIR: return MV_ERR_FNF;
  case ENOSPC: case EDQUOT: return MV_ERR_DISK_FULL;
  case ENOMEM: return MV_ERR_MEM_FULL;
  case EWOULDBLOCK: return MV_ERR_FLCKD;
  case ENAMETOOLONG: return MV_ERR_NAME;
  default: return general;
  }
}

static MVStatus
copyOut(const std::string &s, char *buf, size_t bufSize)
{
  if (buf == nullptr || s.size() + 1 > bufSize) return MV_ERR_BUF_TOO_SMALL;
  memcpy(buf, s.c_str(), s.size() + 1);
  return MV_OK;
}

/* ---- Folders ---------------------------------------------------------- */

static std::string
envOr(const char *name, const std::string &fallback)
{
  const char *v = getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

static std::string
homeFolder(void)
{
  const char *h = getenv("HOME");
  if (h && *h) return h;
  struct passwd *pw = getpwuid(getuid());
  return (pw && pw->pw_dir) ? pw->pw_dir : "/";
}

static std::string
stripSlash(std::string s)
{
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

/* Makes sure path is a folder of ours with mode 0700, creating it if needed;
** refuses a link, a foreign owner or a folder others can enter. */
static MVStatus
ensurePrivateFolder(const std::string &path)
{
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return statusFromErrno(errno, MV_ERR_CREATE);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return statusFromErrno(errno, MV_ERR_OPEN);
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return MV_ERR_OPEN;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return MV_ERR_OPEN;
  return MV_OK;
}

static MVStatus
privateFolder(std::string *out)
{
  std::string base;
  const char *rt = getenv("XDG_RUNTIME_DIR");
  if (rt && *rt == '/') {
    base = stripSlash(rt) + "/mirvak";
  } else {
    /* the user's own cache folder: its parents are the user's, made private
    ** when this makes them */
    const char *cache = getenv("XDG_CACHE_HOME");
    std::string parent = cache && *cache == '/' ? stripSlash(cache) : homeFolder() + "/.cache";
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return statusFromErrno(errno, MV_ERR_CREATE);
    parent += "/mirvak";
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return statusFromErrno(errno, MV_ERR_CREATE);
    base = parent + "/run";
  }
  MVStatus st = ensurePrivateFolder(base);
  if (st == MV_OK) *out = base;
  return st;
}

static std::string
exeFolder(void)
{
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0 || n >= (ssize_t)sizeof buf - 1) return ".";
  buf[n] = 0;
  std::string p(buf);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

MVStatus
plat_special_folder(PlatFolder which, char *buf, size_t bufSize)
{
  std::string path;
  switch (which) {
  case PLAT_FOLDER_HOME: path = homeFolder(); break;
  case PLAT_FOLDER_DOCUMENTS: path = envOr("XDG_DOCUMENTS_DIR", homeFolder() + "/Documents"); break;
  case PLAT_FOLDER_DATA_HOME: path = envOr("XDG_DATA_HOME", homeFolder() + "/.local/share"); break;
  case PLAT_FOLDER_CONFIG: path = envOr("XDG_CONFIG_HOME", homeFolder() + "/.config"); break;
  case PLAT_FOLDER_RUNTIME: {
    MVStatus st = privateFolder(&path);
    if (st != MV_OK) return st;
    break;
  }
  case PLAT_FOLDER_TEMP: path = envOr("TMPDIR", "/tmp"); break;
  case PLAT_FOLDER_EXE: path = exeFolder(); break;
  default: return MV_ERR_PARAM;
  }
  return copyOut(stripSlash(path), buf, bufSize);
}

MVStatus
plat_free_space(const char *path, u64 *freeBytes)
{
  if (path == nullptr || freeBytes == nullptr) return MV_ERR_PARAM;
  /* a test may stand in a figure of its own */
  {
    i64 v = plat_headless_free_space_override();
    if (v >= 0) {
      *freeBytes = (u64)v;
      return MV_OK;
    }
  }
  struct statvfs sv;
  if (statvfs(path, &sv) != 0) return statusFromErrno(errno, MV_ERR_IO);
  *freeBytes = (u64)sv.f_bavail * (u64)sv.f_frsize;
  return MV_OK;
}

/* ---- Files ------------------------------------------------------------ */

/* plat_file_open of a name relative to the open folder dirFd (AT_FDCWD: the
** working folder; an absolute name ignores dirFd). */
static MVStatus
openAt(int dirFd, const char *path, u32 flags, PlatFile *fd)
{
  if (path == nullptr || fd == nullptr) return MV_ERR_PARAM;
  *fd = -1;
  int oflags = O_CLOEXEC;
  if ((flags & PLAT_O_READ) && (flags & PLAT_O_WRITE)) oflags |= O_RDWR;
  else if (flags & PLAT_O_WRITE) oflags |= O_WRONLY;
  else oflags |= O_RDONLY;
  if (flags & PLAT_O_CREATE) oflags |= O_CREAT;
  if (flags & PLAT_O_EXCL) oflags |= O_EXCL;
  if (flags & PLAT_O_TRUNC) oflags |= O_TRUNC;
  if (flags & PLAT_O_APPEND) oflags |= O_APPEND;
  if (flags & PLAT_O_PRIVATE) oflags |= O_NOFOLLOW;
  mode_t mode = (flags & PLAT_O_PRIVATE) ? 0600 : 0666;
  if (faultNow(PLAT_FAULT_OPEN)) return MV_ERR_OPEN;
  /* Never blocking: a FIFO (or a device) named in the options or in a
  ** document would hold the open, or every read, until another program
  ** came. The file is opened without blocking and kept only when it is a
  ** regular file; the descriptor then blocks again, as reads expect. */
  int f = openat(dirFd, path, oflags | O_NONBLOCK, mode);
  if (f < 0) {
    if (errno == EEXIST) return MV_ERR_CREATE;
    if (errno == ENXIO) return MV_ERR_OPEN; /* a FIFO nobody reads */
    return statusFromErrno(errno, MV_ERR_OPEN);
  }
  struct stat st;
  int fl = fcntl(f, F_GETFL);
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 || fcntl(f, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    close(f);
    return MV_ERR_OPEN;
  }
  *fd = f;
  return MV_OK;
}

MVStatus
plat_file_open(const char *path, u32 flags, PlatFile *fd)
{
  return openAt(AT_FDCWD, path, flags, fd);
}

/* Reads or writes all n bytes, going on after short transfers and signals.
** A negative offset uses the file's own position. Reads stop early at the
** end of the file, with the count in *got. */
static MVStatus
transferAll(PlatFile fd, void *buf, size_t n, i64 offset, MVBool writing, size_t *got)
{
  size_t done = 0;
  while (done < n) {
    char *at = (char *)buf + done;
    off_t pos = (off_t)(offset + (i64)done);
    ssize_t r = writing ? (offset < 0 ? write(fd, at, n - done) : pwrite(fd, at, n - done, pos))
                        : (offset < 0 ? read(fd, at, n - done) : pread(fd, at, n - done, pos));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got) *got = done;
      return statusFromErrno(errno, writing ? MV_ERR_WRITE : MV_ERR_READ);
    }
    if (r == 0 && !writing) break;
    done += (size_t)r;
  }
  if (got) *got = done;
  return MV_OK;
}

MVStatus
plat_file_read(PlatFile fd, void *buf, size_t n, size_t *got)
{
  return transferAll(fd, buf, n, -1, 0, got);
}

MVStatus
plat_file_write(PlatFile fd, const void *buf, size_t n)
{
  if (faultNow(PLAT_FAULT_WRITE)) return MV_ERR_WRITE;
  return transferAll(fd, (void *)buf, n, -1, 1, nullptr);
}

MVStatus
plat_file_pread(PlatFile fd, void *buf, size_t n, i64 offset, size_t *got)
{
  if (offset < 0) return MV_ERR_SEEK;
  return transferAll(fd, buf, n, offset, 0, got);
}

MVStatus
plat_file_pwrite(PlatFile fd, const void *buf, size_t n, i64 offset)
{
  if (offset < 0) return MV_ERR_SEEK;
  if (faultNow(PLAT_FAULT_WRITE)) return MV_ERR_WRITE;
  return transferAll(fd, (void *)buf, n, offset, 1, nullptr);
}

MVStatus
plat_file_seek(PlatFile fd, i64 offset, int whence, i64 *newPos)
{
  off_t r = lseek(fd, (off_t)offset, whence);
  if (r < 0) return MV_ERR_SEEK;
  if (newPos) *newPos = (i64)r;
  return MV_OK;
}

MVStatus
plat_file_size(PlatFile fd, i64 *size)
{
  struct stat st;
  if (fstat(fd, &st) != 0) return statusFromErrno(errno, MV_ERR_IO);
  *size = (i64)st.st_size;
  return MV_OK;
}

MVStatus
plat_file_truncate(PlatFile fd, i64 size)
{
  if (ftruncate(fd, (off_t)size) != 0) return statusFromErrno(errno, MV_ERR_WRITE);
  return MV_OK;
}

MVStatus
plat_file_sync(PlatFile fd)
{
  if (faultNow(PLAT_FAULT_SYNC)) return MV_ERR_WRITE;
  if (fsync(fd) != 0) return statusFromErrno(errno, MV_ERR_WRITE);
  return MV_OK;
}

MVStatus
plat_file_close(PlatFile fd)
{
  if (fd < 0) return MV_ERR_PARAM;
  /* Linux releases the descriptor even when close reports an error, so it
  ** is never retried; the error still means data may not have reached disk. */
  if (close(fd) != 0 && errno != EINTR) return statusFromErrno(errno, MV_ERR_WRITE);
  return MV_OK;
}

MVStatus
plat_file_lock(PlatFile fd, MVBool exclusive, MVBool wait)
{
  int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  while (flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? MV_ERR_FLCKD : MV_ERR_IO;
  }
  return MV_OK;
}

MVBool
plat_file_is_at(PlatFile fd, const char *path)
{
  struct stat mine, named;
  if (path == nullptr || fstat(fd, &mine) != 0 || lstat(path, &named) != 0) return 0;
  return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

/* ---- Paths and folders ------------------------------------------------ */

/* rename within the open folder dirFd (names relative to it). */
static MVStatus
renameAt(int dirFd, const char *from, const char *to)
{
  if (faultNow(PLAT_FAULT_RENAME)) return MV_ERR_WRITE;
  if (renameat(dirFd, from, dirFd, to) != 0) return statusFromErrno(errno, MV_ERR_WRITE);
  return MV_OK;
}

MVStatus
plat_path_rename(const char *from, const char *to)
{
  return renameAt(AT_FDCWD, from, to);
}

MVStatus
plat_path_unlink(const char *path)
{
  if (unlink(path) != 0) return statusFromErrno(errno, MV_ERR_IO);
  return MV_OK;
}

MVStatus
plat_path_mkdir(const char *path, u32 mode)
{
  if (mkdir(path, (mode_t)mode) != 0 && errno != EEXIST) return statusFromErrno(errno, MV_ERR_CREATE);
  return MV_OK;
}

MVStatus
plat_path_mkdirs(const char *path, u32 mode)
{
  if (path == nullptr || *path == 0) return MV_ERR_PARAM;
  std::string p = path;
  /* each "/" past the first character ends a parent; the last part is the folder itself */
  for (size_t at = p.find('/', 1); ; at = p.find('/', at + 1)) {
    std::string part = at == std::string::npos ? p : p.substr(0, at);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), (mode_t)mode) != 0 && errno != EEXIST)
      return statusFromErrno(errno, MV_ERR_CREATE);
    if (at == std::string::npos) break;
  }
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return MV_ERR_CREATE;
  return MV_OK;
}

/* plat_path_info of name relative to the open folder dirFd. */
static MVStatus
infoAt(int dirFd, const char *name, PlatFileInfo *info)
{
  if (name == nullptr || info == nullptr) return MV_ERR_PARAM;
  memset(info, 0, sizeof *info);
  struct stat lst, st;
  if (fstatat(dirFd, name, &lst, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return MV_OK;
    return statusFromErrno(errno, MV_ERR_IO);
  }
  info->isLink = S_ISLNK(lst.st_mode) ? 1 : 0;
  if (fstatat(dirFd, name, &st, 0) != 0) st = lst; /* a dangling link describes itself */
  info->exists = 1;
  info->isDir = S_ISDIR(st.st_mode) ? 1 : 0;
  info->size = (i64)st.st_size;
  info->mtimeSec = (i64)st.st_mtim.tv_sec;
  info->mtimeNsec = (i64)st.st_mtim.tv_nsec;
  info->ctimeSec = (i64)st.st_ctim.tv_sec;
  info->ctimeNsec = (i64)st.st_ctim.tv_nsec;
  info->device = (u64)st.st_dev;
  info->inode = (u64)st.st_ino;
  info->mode = (u32)(st.st_mode & 07777);
  return MV_OK;
}

MVStatus
plat_path_info(const char *path, PlatFileInfo *info)
{
  if (path == nullptr) return MV_ERR_PARAM;
  return infoAt(AT_FDCWD, path, info);
}

/* The folder at path opened to reach the names inside it (an empty path is
** the working folder); -1 with errno set when it cannot be opened. */
static int
openFolder(const char *path)
{
  return open(path == nullptr || *path == 0 ? "." : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

MVStatus
plat_path_info_in(const char *folder, const char *name, PlatFileInfo *info)
{
  if (name == nullptr || info == nullptr) return MV_ERR_PARAM;
  memset(info, 0, sizeof *info);
  int dirFd = openFolder(folder);
  if (dirFd < 0) return errno == ENOENT || errno == ENOTDIR ? MV_OK : statusFromErrno(errno, MV_ERR_IO);
  MVStatus st = infoAt(dirFd, name, info);
  close(dirFd);
  return st;
}

MVStatus
plat_path_mkdir_in(const char *folder, const char *name, u32 mode)
{
  if (name == nullptr) return MV_ERR_PARAM;
  int dirFd = openFolder(folder);
  if (dirFd < 0) return statusFromErrno(errno, MV_ERR_CREATE);
  MVStatus st = MV_OK;
  if (mkdirat(dirFd, name, (mode_t)mode) != 0 && errno != EEXIST) st = statusFromErrno(errno, MV_ERR_CREATE);
  close(dirFd);
  return st;
}

MVStatus
plat_path_rename_in(const char *folder, const char *from, const char *to)
{
  if (from == nullptr || to == nullptr) return MV_ERR_PARAM;
  int dirFd = openFolder(folder);
  if (dirFd < 0) return statusFromErrno(errno, MV_ERR_WRITE);
  MVStatus st = renameAt(dirFd, from, to);
  close(dirFd);
  return st;
}

MVStatus
plat_path_unreadable_reason(const char *path, char *reason, size_t reasonSize)
{
  if (path == nullptr || reason == nullptr || reasonSize == 0) return MV_ERR_PARAM;
  reason[0] = 0;
  struct stat st;
  if (stat(path, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return MV_ERR_FNF;
    snprintf(reason, reasonSize, "%s", strerror(errno));
    return MV_OK;
  }
  if (S_ISDIR(st.st_mode)) {
    snprintf(reason, reasonSize, "%s", strerror(EISDIR));
    return MV_OK;
  }
  if (!S_ISREG(st.st_mode)) {
    snprintf(reason, reasonSize, "Not a regular file");
    return MV_OK;
  }
  int f = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (f < 0) {
    snprintf(reason, reasonSize, "%s", strerror(errno));
    return MV_OK;
  }
  close(f);
  return MV_NOT_OK;
}

MVStatus
plat_dir_list(const char *path, PlatDirFn fn, void *data)
{
  DIR *d = opendir(path);
  if (d == nullptr) return statusFromErrno(errno, MV_ERR_OPEN);
  std::string base = path;
  if (base.empty() || base.back() != '/') base += '/';
  struct dirent *e;
  while ((e = readdir(d)) != nullptr) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    MVBool isDir;
    if (e->d_type == DT_DIR) isDir = 1;
    else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      isDir = (stat((base + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
    } else isDir = 0;
    if (!fn(e->d_name, isDir, data)) break;
  }
  closedir(d);
  return MV_OK;
}

/* A name part that is hard to guess, so that a collision is rare; O_EXCL
** makes a collision harmless anyway. */
static std::string
uniquePart(void)
{
  static unsigned counter;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long long v = ((unsigned long long)ts.tv_nsec << 20) ^ ((unsigned long long)getpid() << 8) ^ (++counter * 2654435761u);
  char buf[24];
  snprintf(buf, sizeof buf, "%08llx", v & 0xFFFFFFFFFFull);
  return buf;
}

MVStatus
plat_file_create_temp(const char *folder, const char *prefix, const char *suffix,
                      char *pathOut, size_t pathSize, PlatFile *fd)
{
  if (folder == nullptr || fd == nullptr) return MV_ERR_PARAM;
  *fd = -1;
  std::string dir = stripSlash(folder);
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string path = dir + "/" + (prefix ? prefix : "") + uniquePart() + (suffix ? suffix : "");
    if (path.size() + 1 > pathSize) return MV_ERR_BUF_TOO_SMALL;
    MVStatus st = plat_file_open(path.c_str(), PLAT_O_READ | PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_EXCL | PLAT_O_PRIVATE, fd);
    if (st == MV_OK) return copyOut(path, pathOut, pathSize);
    if (st != MV_ERR_CREATE) return st; /* anything but "exists" is final */
  }
  return MV_ERR_CREATE;
}

/* The process's file-creation mask, read without setting it: umask() would
** change it for every thread for a moment (a worker may be creating files). */
static mode_t
currentUmask(void)
{
  FILE *f = fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (f == nullptr) return mask;
  char line[128];
  while (fgets(line, sizeof line, f)) {
    unsigned m;
    if (sscanf(line, "Umask: %o", &m) == 1) {
      mask = (mode_t)m;
      break;
    }
  }
  fclose(f);
  return mask;
}

static std::string
folderOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

/* The name after the last "/" of path. */
static std::string
nameOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* A new private file (O_EXCL, never through a link, 0600) in the open
** folder dirFd, named prefix + unique part + suffix; its name to *name. */
static MVStatus
createTempAt(int dirFd, const std::string &prefix, const char *suffix, std::string *name, PlatFile *fd)
{
  for (int attempt = 0; attempt < 100; attempt++) {
    *name = prefix + uniquePart() + suffix;
    MVStatus st = openAt(dirFd, name->c_str(), PLAT_O_READ | PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_EXCL | PLAT_O_PRIVATE, fd);
    if (st != MV_ERR_CREATE) return st; /* anything but "exists" is final */
  }
  return MV_ERR_CREATE;
}

/* Copies the file name in the open folder dirFd into the open descriptor
** fd and syncs it. */
static MVStatus
copyInto(int dirFd, const char *name, PlatFile fd)
{
  PlatFile in;
  MVStatus st = openAt(dirFd, name, PLAT_O_READ, &in);
  if (st != MV_OK) return st;
  char buf[65536];
  size_t got = 0;
  do {
    st = plat_file_read(in, buf, sizeof buf, &got);
    if (st == MV_OK && got > 0) st = plat_file_write(fd, buf, got);
  } while (st == MV_OK && got == sizeof buf);
  plat_file_close(in);
  if (st == MV_OK) st = plat_file_sync(fd);
  return st;
}

/* Puts the current contents of the file name in the open folder dirFd at
** backupPath (relative to the open folder relDir, or absolute), replacing
** any file there in one step: a hard link when the file system allows one,
** else a copy. The file itself is never moved. Every name is taken in its
** own folder, so a backup deeper than the limit on a whole path is made. */
static MVStatus
makeBackup(int dirFd, const char *name, int relDir, const char *backupPath, mode_t mode)
{
  int backupDir = openat(relDir, folderOf(backupPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (backupDir < 0) return statusFromErrno(errno, MV_ERR_CREATE);
  std::string tmp;
  PlatFile fd;
  MVStatus st = createTempAt(backupDir, ".mirvak-backup-", ".tmp", &tmp, &fd);
  if (st == MV_OK) {
    /* The placeholder reserved the name; a link needs it free again. */
    plat_file_close(fd);
    unlinkat(backupDir, tmp.c_str(), 0);
    if (linkat(dirFd, name, backupDir, tmp.c_str(), 0) != 0) {
      st = openAt(backupDir, tmp.c_str(), PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_EXCL | PLAT_O_PRIVATE, &fd);
      if (st == MV_OK) {
        st = copyInto(dirFd, name, fd);
        if (st == MV_OK && fchmod(fd, mode & 07777) != 0) st = MV_ERR_WRITE;
        MVStatus closed = plat_file_close(fd);
        if (st == MV_OK) st = closed;
      }
    }
    if (st == MV_OK) st = renameAt(backupDir, tmp.c_str(), nameOf(backupPath).c_str());
    if (st == MV_OK) st = plat_file_sync(backupDir);
    if (st != MV_OK) unlinkat(backupDir, tmp.c_str(), 0);
  }
  close(backupDir);
  return st;
}

/* ---- Replacing a file whole ------------------------------------------- */

#define SAVE_PREFIX ".mirvak-save-"

/* The name part of a replace's temporary: the target's name, so that what
** a killed run left can be told to belong to it; the prefix alone when a
** name that long would not fit the file system's limit for a name. The
** temporary is reached in its folder, so the length of the whole path
** does not matter. */
static std::string
saveStem(const std::string &target)
{
  std::string base = nameOf(target);
  if (base.size() + sizeof SAVE_PREFIX + 24 > NAME_MAX) return SAVE_PREFIX;
  return SAVE_PREFIX + base + ".";
}

/* Locks the whole of an open file description (not the process: another
** descriptor of the same file, an index engine's say, leaves it alone);
** 0, or the errno. */
static int
lockDescription(int fd, short type, int cmd)
{
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, cmd, &fl) == 0 ? 0 : errno;
}

static void
endReplace(PlatReplace *r)
{
  if (r->fd >= 0) close(r->fd);
  if (r->dirFd >= 0) close(r->dirFd);
  if (r->givenDirFd >= 0) close(r->givenDirFd);
  r->fd = r->dirFd = r->givenDirFd = -1;
  free(r->tmpPath);
  free(r->tmpName);
  free(r->target);
  free(r->targetName);
  r->tmpPath = r->tmpName = r->target = r->targetName = nullptr;
}

MVStatus
plat_replace_begin(const char *path, int newMode, PlatReplace *r)
{
  if (r == nullptr) return MV_ERR_PARAM;
  memset(r, 0, sizeof *r);
  r->fd = r->dirFd = r->givenDirFd = -1;
  if (path == nullptr || *path == 0) return MV_ERR_PARAM;
  /* Write through a symlink to its target, so the link itself survives. */
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat lst, old;
  if (lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (realpath(path, resolved) == nullptr) return r->sysErr = errno, statusFromErrno(errno, MV_ERR_OPEN);
    target = resolved;
  }
  /* Every name is taken in its folder: the temporary and the backup may be
  ** longer paths than the file's own, which may be as long as Linux lets a
  ** path be. */
  std::string dir = folderOf(target), base = nameOf(target), stem = saveStem(target);
  r->dirFd = openFolder(dir.c_str());
  /* the first failure's reason is the one told (a dup of no folder would
  ** say "bad descriptor" in place of "no such folder") */
  if (r->dirFd >= 0) r->givenDirFd = target == path ? dup(r->dirFd) : openFolder(folderOf(path).c_str());
  if (r->dirFd < 0 || r->givenDirFd < 0) {
    r->sysErr = errno;
    endReplace(r);
    return statusFromErrno(r->sysErr, MV_ERR_OPEN);
  }
  bool hadOld = fstatat(r->dirFd, base.c_str(), &old, 0) == 0;
  /* an old file keeps its mode; a new one gets the usual mode, not the
  ** private one of temporary files */
  r->mode = (u32)(newMode >= 0 ? (mode_t)newMode : hadOld ? (old.st_mode & 07777) : (0666 & ~currentUmask()));
  r->hadOld = hadOld;
  r->oldUid = hadOld ? (u32)old.st_uid : 0;
  r->oldGid = hadOld ? (u32)old.st_gid : 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    PlatFile fd;
    std::string tmp;
    MVStatus st = createTempAt(r->dirFd, stem, ".tmp", &tmp, &fd);
    if (st != MV_OK) {
      r->sysErr = errno;
      endReplace(r);
      return st;
    }
    /* The lock says the temporary is alive. A cleaner holding it, or one
    ** that removed the file before the lock was had, sends us to another
    ** name; once held and checked, no cleaner touches the file. */
    int e = lockDescription(fd, F_WRLCK, F_OFD_SETLK);
    struct stat mine, named;
    if ((e == 0 || e == EINVAL) && fstat(fd, &mine) == 0 &&
        fstatat(r->dirFd, tmp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev) {
      r->fd = fd;
      r->tmpName = strdup(tmp.c_str());
      r->tmpPath = strdup((dir == "/" ? "/" + tmp : dir + "/" + tmp).c_str());
      r->target = strdup(target.c_str());
      r->targetName = strdup(base.c_str());
      if (r->tmpName == nullptr || r->tmpPath == nullptr || r->target == nullptr || r->targetName == nullptr) {
        if (r->tmpName == nullptr) unlinkat(r->dirFd, tmp.c_str(), 0);
        plat_replace_abort(r);
        return MV_ERR_MEM_FULL;
      }
      return MV_OK;
    }
    close(fd);
  }
  endReplace(r);
  return MV_ERR_CREATE;
}

void
plat_replace_abort(PlatReplace *r)
{
  if (r == nullptr) return;
  if (r->tmpName != nullptr && r->dirFd >= 0) unlinkat(r->dirFd, r->tmpName, 0);
  endReplace(r);
}

MVStatus
plat_replace_commit(PlatReplace *r, const char *backupPath)
{
  if (r == nullptr || r->fd < 0 || r->tmpName == nullptr) return MV_ERR_PARAM;
  MVStatus st = MV_OK;
  if (fchmod(r->fd, (mode_t)r->mode) != 0) st = MV_ERR_WRITE;
  /* owner and group follow the old file where the user may set them */
  if (st == MV_OK && r->hadOld && (r->oldUid != getuid() || r->oldGid != getgid()))
    (void)!fchown(r->fd, (uid_t)r->oldUid, (gid_t)r->oldGid);
  if (st == MV_OK) st = plat_file_sync(r->fd);
  /* the checked close goes before the rename; a second descriptor of the
  ** same description keeps the lock until the name is taken */
  int keep = dup(r->fd);
  MVStatus closed = plat_file_close(r->fd);
  r->fd = keep;
  if (st == MV_OK) st = closed;
  if (st == MV_OK && keep < 0) st = MV_ERR_WRITE;
  /* The backup is made while the name still holds the old file, so the name
  ** always holds the old file or the whole new one. */
  if (st == MV_OK && r->hadOld && backupPath != nullptr) {
    struct stat old;
    st = fstatat(r->dirFd, r->targetName, &old, 0) == 0
             ? makeBackup(r->dirFd, r->targetName, r->givenDirFd, backupPath, old.st_mode)
             : MV_ERR_OPEN;
  }
  plat_test_point("replace-rename");
  if (st == MV_OK) st = renameAt(r->dirFd, r->tmpName, r->targetName);
  if (st == MV_OK) {
    st = plat_file_sync(r->dirFd); /* the rename made durable */
    if (st != MV_OK) r->sysErr = errno;
    free(r->tmpName); /* in place: nothing to remove */
    r->tmpName = nullptr;
    endReplace(r);
    return st;
  }
  r->sysErr = errno;
  plat_replace_abort(r); /* the old file is untouched */
  return st;
}

int
plat_replace_leftovers(const char *path, MVBool removeThem, PlatLeftoverFn fn, void *data)
{
  if (path == nullptr || *path == 0) return 0;
  std::string target = path;
  char resolved[PATH_MAX];
  if (realpath(path, resolved) != nullptr) target = resolved;
  std::string dir = folderOf(target), stem = saveStem(target);
  if (stem == SAVE_PREFIX) return 0; /* a name too long to carry: none is its own */
  struct Scan {
    std::string stem;
    std::vector<std::string> names;
  } scan = {stem, {}};
  plat_dir_list(dir.c_str(), [](const char *name, MVBool isDir, void *d) {
    Scan *sc = (Scan *)d;
    size_t n = strlen(name), k = sc->stem.size();
    if (isDir || n <= k + 4 || strncmp(name, sc->stem.c_str(), k) != 0 || strcmp(name + n - 4, ".tmp") != 0) return 1;
    for (size_t i = k; i < n - 4; i++)
      if (!isxdigit((unsigned char)name[i])) return 1;
    sc->names.push_back(name);
    return 1;
  }, &scan);
  int dirFd = scan.names.empty() ? -1 : openFolder(dir.c_str());
  if (dirFd < 0) return 0;
  int count = 0;
  for (const std::string &name : scan.names) {
    const char *n = name.c_str();
    int fd = openat(dirFd, n, (removeThem ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) continue;
    /* only our own regular files, and only those no live writer holds */
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
    if (stale && removeThem) {
      struct stat named;
      stale = lockDescription(fd, F_WRLCK, F_OFD_SETLK) == 0 && fstatat(dirFd, n, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
              named.st_ino == st.st_ino && unlinkat(dirFd, n, 0) == 0;
    } else if (stale) {
      struct flock fl;
      memset(&fl, 0, sizeof fl);
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      stale = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    }
    close(fd);
    if (!stale) continue;
    count++;
    std::string p = dir == "/" ? "/" + name : dir + "/" + name;
    if (fn != nullptr) fn(p.c_str(), (i64)st.st_size, (i64)st.st_mtim.tv_sec, data);
  }
  close(dirFd);
  return count;
}

/* The safe replace of data held whole; mode -1 keeps an old file's mode. */
static MVStatus
replaceFile(const char *path, const void *data, size_t n, const char *backupPath, int newMode)
{
  if (path == nullptr || (data == nullptr && n > 0)) return MV_ERR_PARAM;
  PlatReplace r;
  MVStatus st = plat_replace_begin(path, newMode, &r);
  if (st != MV_OK) return st;
  st = plat_file_write(r.fd, data, n);
  if (st != MV_OK) {
    plat_replace_abort(&r);
    return st;
  }
  return plat_replace_commit(&r, backupPath);
}

MVStatus
plat_file_replace_backup(const char *path, const void *data, size_t n, const char *backupPath)
{
  return replaceFile(path, data, n, backupPath, -1);
}

MVStatus
plat_file_replace_mode(const char *path, const void *data, size_t n, u32 mode)
{
  return replaceFile(path, data, n, nullptr, (int)(mode & 07777));
}

MVStatus
plat_file_replace(const char *path, const void *data, size_t n)
{
  return replaceFile(path, data, n, nullptr, -1);
}

/* ---- Launching and processes ------------------------------------------ */

static bool
startsWithNoCase(const char *s, const char *prefix)
{
  return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

/* What the headless back end recorded instead of doing: how many, with the
** last into lastOut when not null. */
static int
takeRecord(const std::vector<std::string> &recorded, char *lastOut, size_t lastSize)
{
  if (lastOut && lastSize) {
    lastOut[0] = 0;
    if (!recorded.empty()) snprintf(lastOut, lastSize, "%s", recorded.back().c_str());
  }
  return (int)recorded.size();
}

/* Launches the headless back end recorded instead of making them. */
static std::vector<std::string> launchesRecorded;

int plat_headless_launches(char *lastOut, size_t lastSize) { return takeRecord(launchesRecorded, lastOut, lastSize); }

/* Launched helpers (xdg-open) that have not ended yet, with what each was
** asked to open: each is reaped when it ends (plat_posix_reap_launched,
** from the message loop), so none stays behind as a zombie, whatever it
** takes (xdg-open may try every browser it knows before it gives up), and
** one that ends without success is told to launchFailed. The interface
** never waits for them. GUI thread only. */
struct Launched {
  pid_t pid;
  std::string what;
};
static std::vector<Launched> launchedRunning;
static PlatLaunchFailedFn launchFailed;

void plat_set_launch_failed(PlatLaunchFailedFn fn) { launchFailed = fn; }

void
plat_posix_reap_launched(void)
{
  for (size_t i = 0; i < launchedRunning.size();) {
    int status = 0;
    pid_t w = waitpid(launchedRunning[i].pid, &status, WNOHANG);
    if (w == 0 || (w < 0 && errno == EINTR)) {
      i++; /* still running */
      continue;
    }
    Launched done = launchedRunning[i];
    launchedRunning.erase(launchedRunning.begin() + (long)i);
    /* -1: ended by a signal; an unknown end (w < 0) is no failure to tell */
    int code = w != done.pid ? 0 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 && launchFailed != nullptr) launchFailed(done.what.c_str(), code);
  }
}

MVStatus
plat_launch(const char *uriOrPath)
{
  if (uriOrPath == nullptr || *uriOrPath == 0) return MV_ERR_PARAM;
  std::string arg = uriOrPath;
  if (startsWithNoCase(uriOrPath, "http://") || startsWithNoCase(uriOrPath, "https://") ||
      startsWithNoCase(uriOrPath, "mailto:")) {
    /* an address goes to the desktop's handler as one argument */
  } else {
    std::string path = arg;
    if (startsWithNoCase(uriOrPath, "file://")) path = arg.substr(7);
    else if (strchr(uriOrPath, ':') && uriOrPath[0] != '/') return MV_ERR_PARAM; /* other schemes */
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return MV_ERR_FNF;
    /* Never launch a program or script: only documents and folders. */
    if (S_ISREG(st.st_mode) && (st.st_mode & 0111)) return MV_ERR_PARAM;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return MV_ERR_PARAM;
    /* a desktop entry starts the program it names */
    size_t n = path.size();
    if (n >= 8 && strcasecmp(path.c_str() + n - 8, ".desktop") == 0) return MV_ERR_PARAM;
    arg = path;
  }
  if (plat_backend() == PLAT_BACKEND_HEADLESS) {
    /* the headless back end records the launch instead of making it */
    launchesRecorded.push_back(arg);
    return MV_OK;
  }
  const char *argv[] = {"xdg-open", arg.c_str(), nullptr};
  pid_t pid;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawnp(&pid, "xdg-open", &fa, nullptr, (char *const *)argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return MV_ERR_OPEN;
  /* xdg-open hands over to the handler, or fails after trying; the loop
  ** reaps it and tells of a failure, the interface never waits for it */
  launchedRunning.push_back(Launched{pid, arg});
  return MV_OK;
}

/* Starts argv[0] (looked for on the PATH) in a process group of its own, so
** that a cancel ends whatever it started too (a script's own children), not
** only itself. Standard input from stdinPath (or /dev/null), standard output
** into stdoutPath (created private) or left as it is, and with quiet both
** output and error on /dev/null. MV_ERR_FNF when the program is not there. */
static MVStatus
spawnInGroup(const char *const *argv, const char *stdinPath, const char *stdoutPath, bool quiet, pid_t *pid)
{
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, stdinPath ? stdinPath : "/dev/null", O_RDONLY, 0);
  if (stdoutPath) posix_spawn_file_actions_addopen(&fa, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (quiet) {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawnp(pid, argv[0], &fa, &attr, (char *const *)argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc == ENOENT ? MV_ERR_FNF : MV_ERR_OPEN;
  return MV_OK;
}

MVStatus
plat_run_process_until(const char *const *argv, const char *stdinPath, const char *stdoutPath,
                       PlatCancelFn cancelled, void *data, int *exitStatus)
{
  if (argv == nullptr || argv[0] == nullptr) return MV_ERR_PARAM;
  pid_t pid;
  MVStatus st = spawnInGroup(argv, stdinPath, stdoutPath, false, &pid);
  if (st != MV_OK) return st;
  int status = 0;
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return MV_ERR_IO;
    if (cancelled && cancelled(data)) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return MV_ERR_CANCELED;
    }
    usleep(10000);
  }
  if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return MV_OK;
}

static MVBool
flagIsSet(void *data)
{
  return data != nullptr && *(const volatile int *)data != 0;
}

MVStatus
plat_run_process(const char *const *argv, const char *stdinPath, const char *stdoutPath,
                 const volatile int *cancel, int *exitStatus)
{
  return plat_run_process_until(argv, stdinPath, stdoutPath, flagIsSet, (void *)cancel, exitStatus);
}

/* ---- Children that run beside the program ------------------------------ */

/* The headless back end's record of the children it did not start. */
static std::vector<std::string> childrenRecorded;
static int childrenStopped;

int plat_headless_children(char *lastOut, size_t lastSize) { return takeRecord(childrenRecorded, lastOut, lastSize); }

int plat_headless_children_stopped(void) { return childrenStopped; }

/* Whether name is an executable file on the PATH (or, holding a "/", itself),
** as posix_spawnp would find it. */
static bool
foundOnPath(const char *name)
{
  if (strchr(name, '/')) return access(name, X_OK) == 0;
  std::string path = envOr("PATH", "/usr/local/bin:/usr/bin:/bin");
  size_t at = 0;
  for (;;) {
    size_t colon = path.find(':', at);
    std::string dir = path.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    at = colon + 1;
  }
}

MVStatus
plat_child_start(const char *const *argv, PlatChild *child)
{
  if (argv == nullptr || argv[0] == nullptr || child == nullptr) return MV_ERR_PARAM;
  child->pid = 0;
  if (plat_backend() == PLAT_BACKEND_HEADLESS) {
    if (!foundOnPath(argv[0])) return MV_ERR_FNF;
    std::string all;
    for (int i = 0; argv[i]; i++) all += std::string(i ? "\n" : "") + argv[i];
    childrenRecorded.push_back(all);
    child->pid = -1;
    return MV_OK;
  }
  pid_t pid;
  MVStatus st = spawnInGroup(argv, nullptr, nullptr, true, &pid);
  if (st == MV_OK) child->pid = (i32)pid;
  return st;
}

MVBool
plat_child_running(PlatChild *child, int *exitStatus)
{
  if (child == nullptr || child->pid == 0) return 0;
  if (child->pid < 0) return 1; /* recorded: runs until stopped */
  int status = 0;
  pid_t w = waitpid((pid_t)child->pid, &status, WNOHANG);
  if (w == 0 || (w < 0 && errno == EINTR)) return 1;
  if (exitStatus) *exitStatus = (w == (pid_t)child->pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  child->pid = 0;
  return 0;
}

void
plat_child_stop(PlatChild *child)
{
  if (child == nullptr || child->pid == 0) return;
  if (child->pid < 0) {
    childrenStopped++;
  } else {
    kill(-(pid_t)child->pid, SIGKILL);
    int status;
    while (waitpid((pid_t)child->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child->pid = 0;
}

MVStatus
plat_user_name(char *buf, size_t bufSize)
{
  struct passwd *pw = getpwuid(getuid());
  std::string name;
  if (pw && pw->pw_name) name = pw->pw_name;
  else name = envOr("USER", "");
  if (name.empty()) return MV_ERR_NOT_FOUND;
  return copyOut(name, buf, bufSize);
}

/* ---- Single instance ---------------------------------------------------- */

/* The running copy is the one holding an flock on instance.lock; it listens
** on instance.sock beside it. The socket is bound while the lock is held and
** unlinked before the lock is released, so a copy that finds the lock held
** and no socket yet knows the holder is still starting (or just ending), and
** tries again for a bounded time instead of running beside it. */

#define INSTANCE_BACKLOG 64      /* second starts queued before the loop runs */
#define INSTANCE_ACK_MS 20000    /* the holder reads hand-overs once its loop runs; see ackMs */
#define INSTANCE_RETRY_MS 10     /* between tries while the holder is not listening */

static int lockFd = -1;
static int listenFd = -1;
static std::string instanceError; /* why the lock could not be taken, naming the file */

static MVStatus
instancePaths(std::string *lockPath, std::string *sockPath)
{
  std::string dir;
  MVStatus st = privateFolder(&dir);
  if (st != MV_OK) return st;
  *lockPath = dir + "/instance.lock";
  *sockPath = dir + "/instance.sock";
  return MV_OK;
}

static bool
fillSockAddr(const std::string &path, struct sockaddr_un *sa)
{
  memset(sa, 0, sizeof *sa);
  sa->sun_family = AF_UNIX;
  if (path.size() >= sizeof sa->sun_path) return false;
  memcpy(sa->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int
plat_instance_lock(void)
{
  if (lockFd >= 0) return 1;
  std::string lockPath, sockPath;
  instanceError.clear();
  if (instancePaths(&lockPath, &sockPath) != MV_OK) {
    instanceError = "it cannot make its private folder";
    return -1;
  }
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    struct stat lst;
    /* a link there is never followed: another user may have laid it */
    if (errno == ELOOP && lstat(lockPath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
      instanceError = "its lock file " + lockPath + " is a symbolic link, which it does not follow";
    else
      instanceError = "its lock file " + lockPath + " cannot be opened (" + strerror(errno) + ")";
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(fd);
    if (e != EWOULDBLOCK) instanceError = "its lock file " + lockPath + " cannot be locked (" + strerror(e) + ")";
    return e == EWOULDBLOCK ? 0 : -1;
  }
  lockFd = fd;
  /* From the moment a second copy can find us, the end of the session must
  ** not kill us half-started: signals wait in the pipe until the loop runs. */
  plat_posix_install_signals();
  /* We hold the lock, so any socket left there is stale. */
  unlink(sockPath.c_str());
  struct sockaddr_un sa;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s >= 0 && fillSockAddr(sockPath, &sa) && bind(s, (struct sockaddr *)&sa, sizeof sa) == 0 &&
      listen(s, INSTANCE_BACKLOG) == 0) {
    listenFd = s;
  } else if (s >= 0) {
    close(s); /* hand-overs will not reach us (second starts say so), but this copy runs */
  }
  return 1;
}

const char *
plat_instance_error(void)
{
  return instanceError.c_str();
}

void
plat_posix_instance_close(void)
{
  std::string lockPath, sockPath;
  if (listenFd < 0) return;
  close(listenFd);
  listenFd = -1;
  if (instancePaths(&lockPath, &sockPath) == MV_OK) unlink(sockPath.c_str());
}

void
plat_instance_unlock(void)
{
  plat_posix_instance_close();
  if (lockFd >= 0) {
    close(lockFd); /* closing releases the flock */
    lockFd = -1;
  }
}

/* Waits up to ms for fd to become readable (or writable); 1 when ready. */
static int
waitFd(int fd, bool forWrite, int ms)
{
  struct pollfd p = {fd, (short)(forWrite ? POLLOUT : POLLIN), 0};
  int r;
  do r = poll(&p, 1, ms);
  while (r < 0 && errno == EINTR);
  return r > 0 ? 1 : 0;
}

static i64
monotonicMs(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (i64)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* How long a second start waits for the holder's answer: INSTANCE_ACK_MS, or
** more when MIRVAK_INSTANCE_ACK_MS says so (tests on a loaded machine, where
** a holder built with a sanitizer can take longer than that to reach its
** loop after it starts listening). */
static int
ackMs(void)
{
  const char *env = getenv("MIRVAK_INSTANCE_ACK_MS");
  long ms = env != nullptr && *env ? strtol(env, nullptr, 10) : 0;
  return ms > INSTANCE_ACK_MS && ms < INT_MAX ? (int)ms : INSTANCE_ACK_MS;
}

MVStatus
plat_instance_handover(const char *arg)
{
  std::string lockPath, sockPath;
  MVStatus st = instancePaths(&lockPath, &sockPath);
  if (st != MV_OK) return st;
  struct sockaddr_un sa;
  if (!fillSockAddr(sockPath, &sa)) return MV_ERR_NAME;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return MV_ERR_OPEN;
  if (connect(s, (struct sockaddr *)&sa, sizeof sa) != 0) {
    /* no socket yet, or a stale one: nobody is listening */
    close(s);
    return MV_ERR_FNF;
  }
  /* The argument's length first (8 bytes, big-endian), then its bytes: the
  ** running copy reads exactly that much, whatever the length. */
  size_t n = arg ? strlen(arg) : 0;
  unsigned char head[8];
  PutU64BE(head, (u64)n);
  st = MV_OK;
  if (send(s, head, 8, MSG_NOSIGNAL) != 8) st = MV_ERR_WRITE;
  size_t done = 0;
  while (st == MV_OK && done < n) {
    ssize_t w = send(s, arg + done, n - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) st = MV_ERR_WRITE;
    else done += (size_t)w;
  }
  char ack = 0;
  if (st == MV_OK) {
    if (!waitFd(s, false, ackMs())) st = MV_ERR_IO; /* listening, but not answering */
    else if (recv(s, &ack, 1, 0) != 1 || ack != '1') st = MV_ERR_WRITE; /* it went away */
  }
  close(s);
  return st;
}

PlatInstance
plat_instance_start(const char *arg, u32 waitMs)
{
  i64 deadline = monotonicMs() + waitMs;
  for (;;) {
    int lock = plat_instance_lock();
    if (lock == 1) return PLAT_INSTANCE_FIRST;
    if (lock < 0) return PLAT_INSTANCE_ERROR;
    MVStatus st = plat_instance_handover(arg);
    if (st == MV_OK) return PLAT_INSTANCE_HANDED_OVER;
    /* The holder is still binding its socket or is ending (then the lock
    ** comes free): try both again. A holder that listens but never
    ** answers, or a path the socket cannot take, will not change. */
    if ((st != MV_ERR_FNF && st != MV_ERR_WRITE) || monotonicMs() >= deadline) return PLAT_INSTANCE_NO_ANSWER;
    usleep(INSTANCE_RETRY_MS * 1000);
  }
}

int
plat_posix_instance_fd(void)
{
  return listenFd;
}

int
plat_posix_instance_accept(void)
{
  if (listenFd < 0) return -1;
  for (;;) {
    int s = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (s < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return -1;
    }
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid()) return s;
    close(s); /* another user's process: refused without a word */
  }
}

/* ---- Signals ------------------------------------------------------------ */

static int sigPipe[2] = {-1, -1};

static void
onSignal(int sig)
{
  int saved = errno;
  unsigned char b = (unsigned char)sig;
  if (sigPipe[1] >= 0) (void)!write(sigPipe[1], &b, 1);
  errno = saved;
}

void
plat_posix_install_signals(void)
{
  if (sigPipe[0] >= 0) return;
  if (pipe2(sigPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    sigPipe[0] = sigPipe[1] = -1;
    return;
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

int
plat_posix_signal_fd(void)
{
  return sigPipe[0];
}

int
plat_posix_signal_take(void)
{
  if (sigPipe[0] < 0) return 0;
  unsigned char b;
  return read(sigPipe[0], &b, 1) == 1 ? (int)b : 0;
}
