/*
** cbt_io.cpp: every write, sync and truncation of an index file, its journal
** and (through the public calls) a dictionary's record file passes through
** here, so one hook can make any of them fail the way a full or broken disk
** does. Also the waits for another program's lock.
*/
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

#include "cbt_int.h"

static CbtIoFault ioFault;
static thread_local int lockWaitMs = 5000; /* each thread's own: a GUI thread may choose not to wait */
int B_journal_on = 1;
int B_syserr;

void
cbsetiofault(CbtIoFault hook)
{
  ioFault = hook;
}

int
cbsetlockwait(int ms)
{
  int was = lockWaitMs;
  lockWaitMs = ms < 0 ? 0 : ms;
  return was;
}

void
cbsetjournal(int on)
{
  B_journal_on = on != 0;
}

int
cbsyserr(void)
{
  return B_syserr;
}

/* The hook's verdict: 0 to go on, else the error to fail with. */
static int
fault(int op, int fd, uint64_t offset, size_t n)
{
  if (ioFault == nullptr) return 0;
  return ioFault(op, fd, offset, n);
}

int
cbio_pwrite(int fd, const void *buf, size_t n, uint64_t offset)
{
  int e = fault(CBIO_WRITE, fd, offset, n);
  if (e != 0) {
    errno = B_syserr = e;
    return -1;
  }
  const uint8_t *p = (const uint8_t *)buf;
  size_t put = 0;
  while (put < n) {
    ssize_t r = pwrite(fd, p + put, n - put, (off_t)(offset + put));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = ENOSPC;
      B_syserr = errno;
      return -1;
    }
    put += (size_t)r;
  }
  return 0;
}

int
cbio_fsync(int fd)
{
  int e = fault(CBIO_SYNC, fd, 0, 0);
  if (e == 0 && fsync(fd) != 0) e = errno;
  if (e != 0) {
    errno = B_syserr = e;
    return -1;
  }
  return 0;
}

int
cbio_ftruncate(int fd, uint64_t size)
{
  int e = fault(CBIO_TRUNC, fd, size, 0);
  if (e == 0 && ftruncate(fd, (off_t)size) != 0) e = errno;
  if (e != 0) {
    errno = B_syserr = e;
    return -1;
  }
  return 0;
}

int
cbio_syncdir(const char *path)
{
  std::string dir(path);
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0; /* a folder that cannot be opened cannot be synced either */
  int rc = cbio_fsync(fd);
  close(fd);
  return rc;
}

void
cbio_setaside(const char *journal, const char *why, char *text, size_t size)
{
  std::string j = journal, to;
  for (int i = 0; i < 100; i++) {
    to = j + ".bad" + (i == 0 ? std::string() : std::to_string(i));
    if (link(j.c_str(), to.c_str()) == 0) {
      unlink(j.c_str());
      snprintf(text, size, "%s %s: it was not applied and is set aside as %s", journal, why, to.c_str());
      return;
    }
    if (errno != EEXIST) break;
  }
  snprintf(text, size, "%s %s: it was not applied (%s)", journal, why, strerror(errno));
}

int
B_lock(int fd, int exclusive)
{
  int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  useconds_t pause = 500;
  bool told = false;
  for (;;) {
    if (flock(fd, op) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      B_syserr = errno;
      return -1;
    }
    /* the hook hears of the wait once, before it begins */
    if (!told && fault(CBIO_LOCKWAIT, fd, (uint64_t)exclusive, 0) != 0) {
      B_syserr = EWOULDBLOCK;
      return 1;
    }
    told = true;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= lockWaitMs) {
      B_syserr = EWOULDBLOCK;
      return 1;
    }
    usleep(pause);
    if (pause < 20000) pause *= 2;
  }
}

void
B_unlock(int fd)
{
  if (fd >= 0) flock(fd, LOCK_UN);
}

int
cbio_lock(int fd, int exclusive)
{
  return B_lock(fd, exclusive);
}

void
cbio_unlock(int fd)
{
  B_unlock(fd);
}
