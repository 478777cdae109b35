/*
** cbcreate.cpp: makes a new, empty index file and opens it for writing.
*/
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cbt_int.h"

/* Creates (or empties) the file and writes its block size; 0 or -1. */
static int
make_file(const char *path, int16_t blockSize)
{
  struct stat st;
  if (stat(path, &st) == 0) retained_drop(st.st_dev, st.st_ino);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return B_fail(CBE_CREATE, CX_CREATE);
  uint8_t head[2];
  wr16(head, (uint16_t)blockSize);
  int ok = write(fd, head, 2) == 2;
  if (close(fd) != 0) ok = 0;
  return ok ? 0 : B_fail(CBE_PUTBLK, CX_CREATE);
}

Cbtree *
cbcreate(const char *path, CbtCompare cmp, int16_t blockSize)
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
  if (make_file(path, blockSize) != 0) goto fail;
  ctl->rdonly = 0;
  ctl->bf = open_blks(path, B_cbtpool, 0);
  if (ctl->bf == nullptr) {
    B_fail(CBE_OPEN, CX_OPEN);
    goto fail;
  }
  if (B_ctlmake(ctl, blockSize) != 0) goto fail;
  t = B_new_tree(ctl, cmp);
  if (t == nullptr) {
    B_fail(CBE_MEMORY, CX_NEWTREE);
    goto fail;
  }
  ctl->opencount++;
  return t;
fail:
  if (ctl->bf != nullptr) close_blks(ctl->bf, 0);
  B_free_ctl(ctl);
  return nullptr;
}
