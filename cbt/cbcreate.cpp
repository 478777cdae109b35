/*
** cbcreate.cpp: makes a new, empty index file and opens it for writing.
*/
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cbt_int.h"

/* Creates the file (or, unless exclusive, empties one there under its lock)
** and writes its block size; 0 or -1. */
static int
make_file(const char *path, int16_t blockSize, int exclusive)
{
  struct stat st;
  if (!exclusive && stat(path, &st) == 0) retained_drop(st.st_dev, st.st_ino);
  int fd = open(path, O_WRONLY | O_CREAT | (exclusive ? O_EXCL : 0) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    B_syserr = errno;
    return B_fail(CBE_CREATE, CX_CREATE);
  }
  /* a program that has the old file open keeps it until it lets go */
  int lk = B_lock(fd, 1);
  if (lk != 0) {
    close(fd);
    return B_fail(lk == 1 ? CBE_BUSY : CBE_CREATE, CX_CREATE);
  }
  /* whatever a journal beside it saved belongs to the file being replaced */
  jrnl_discard(path);
  uint8_t head[2];
  wr16(head, (uint16_t)blockSize);
  int ok = (exclusive || cbio_ftruncate(fd, 0) == 0) && cbio_pwrite(fd, head, 2, 0) == 0;
  if (close(fd) != 0) ok = 0;
  return ok ? 0 : B_fail(CBE_PUTBLK, CX_CREATE);
}

Cbtree *
B_create(const char *path, CbtCompare cmp, int16_t blockSize, int exclusive)
{
  B_start(CBF_CREATE, 1);
  if (B_cbtpool == nullptr) {
    B_fail(CBE_NOPOOL, CX_CREATE);
    return nullptr;
  }
  if (blockSize == 0) blockSize = CBT_DEFAULT_BLOCK;
  if (blockSize < CBT_MIN_BLOCK) blockSize = CBT_MIN_BLOCK;
  if (blockSize > bufsize_actual) {
    B_fail(CBE_BLKSIZE, CX_CTL_MAKE);
    return nullptr;
  }
  /* emptying a file that is open would pull its blocks from under its
  ** handles; so would a path naming it another way */
  if (path == nullptr || B_find_ctl(path) != nullptr) {
    B_fail(CBE_CREATE, CX_CREATE);
    return nullptr;
  }
  CtlRec *ctl = B_new_ctl(path);
  if (ctl == nullptr) {
    B_fail(CBE_MEMORY, 6);
    return nullptr;
  }
  Cbtree *t = nullptr;
  int made = 0;
  if (make_file(path, blockSize, exclusive) != 0) goto fail;
  made = 1;
  ctl->rdonly = 0;
  ctl->bf = open_blks(path, B_cbtpool, 0);
  if (ctl->bf == nullptr) {
    B_fail(bufpool_err == BP_BUSY ? CBE_BUSY : CBE_OPEN, CX_OPEN);
    goto fail;
  }
  ctl->bf->origSize = 0; /* a new file: nothing in it to save */
  if (B_ctlmake(ctl, blockSize) != 0) goto fail;
  /* the new name lasts as the file does */
  if (B_journal_on && cbio_syncdir(path) != 0) {
    B_fail(CBE_CREATE, CX_CREATE);
    goto fail;
  }
  t = B_new_tree(ctl, cmp);
  if (t == nullptr) {
    B_fail(CBE_MEMORY, CX_NEWTREE);
    goto fail;
  }
  ctl->opencount++;
  return t;
fail:
  if (ctl->bf != nullptr) close_blks(ctl->bf, 0);
  if (made && exclusive) unlink(path); /* nothing of the attempt remains */
  B_free_ctl(ctl);
  return nullptr;
}

Cbtree *
cbcreate(const char *path, CbtCompare cmp, int16_t blockSize)
{
  return B_create(path, cmp, blockSize, 0);
}

Cbtree *
cbcreate_new(const char *path, CbtCompare cmp, int16_t blockSize)
{
  return B_create(path, cmp, blockSize, 1);
}
