/*
** ch_b.cpp: the temporary block store.
**
** The bytes of every open text live outside the process heap, in one private
** file of 8,192-byte blocks (a 16-byte header and 8,176 data bytes each),
** read and written through the buffer pool of ch_bufpool.cpp. The text buffer
** (ch_text.cpp) is the only client: it chains blocks into one doubly linked
** list per text. The store hands out blocks by number, pins them while a
** caller works on them, keeps freed blocks on a free chain for reuse and
** grows the file by one block when that chain is empty.
**
** The file is "mirvakNN.tmp" (NN two hexadecimal digits) in the per-user
** private folder, created exclusively with mode 0600 and held under an
** exclusive lock for the life of the process, so that a later start can tell
** a leftover of a crashed run (unlocked: deleted and reused) from the file of
** a running copy (locked: skipped); a start keeps the file it made only if
** the name still leads to it once it holds the lock (BlwckCreateFile). It is
** deleted at finish and by the fatal path.
**
** Invariants:
**   - the file always holds highBlock whole blocks (a new block is written at
**     once), so reading any block below highBlock never runs past the end;
**   - the free chain links freed blocks through `next`, ends at
**     BLWKNUM_NONE, and every number on it is below highBlock.
*/
#include "base/ch_b.h"
#include "base/ch_bufpool.h"
#include "base/ch_err.h"
#include "plat.h"

#include <climits>
#include <cstdio>
#include <cstring>

static char *blockFileName;       /* full path, owned; null when no store */
static MirvakBlockFile *bFile;    /* the pool over the file */
static int bPoolSize;             /* buffers the pool got, 8..64 */
static BlwckNum highBlock;        /* blocks in the file = number of the next new block */
static BlwckNum freeChain = BLWKNUM_NONE; /* head of the free chain */
static int nBuffersCheckedOut;    /* pins not yet released (diagnostic) */
static PlatFile lockFile = -1;    /* the creating descriptor, holding the lock */
static MVBool cleanupRegistered;

/* Runs on the fatal path: the private file must not outlive the process. */
static void
BlwckRemoveFileAtFatal(void)
{
  if (blockFileName) plat_path_unlink(blockFileName);
}

/* A file of our name that exists: true (and the file is gone) when it is
** the leftover of an ended run, false when a running copy holds it or it is
** not a plain file of ours. */
static MVBool
BlwckRemoveLeftover(const char *path)
{
  PlatFile fd = -1;
  MVBool removed = 0;
  if (plat_file_open(path, PLAT_O_READ | PLAT_O_PRIVATE, &fd) != MV_OK) return 0;
  if (plat_file_lock(fd, 1, 0) == MV_OK) removed = plat_path_unlink(path) == MV_OK;
  plat_file_close(fd);
  return removed;
}

/* Creates and locks a new block file; its path goes to path. */
static MVStatus
BlwckCreateFile(char *path, size_t pathSize, PlatFile *fd)
{
  char folder[512];
  if (plat_special_folder(PLAT_FOLDER_RUNTIME, folder, sizeof folder) != MV_OK || folder[0] == 0 ||
      strlen(folder) + 13 > 511) /* "/mirvakNN.tmp" */
    return MV_ERR_NAME;
  for (int i = 0; i < 256; i++) {
    snprintf(path, pathSize, "%s/mirvak%.2x.tmp", folder, i);
    PlatFileInfo info;
    if (plat_path_info(path, &info) != MV_OK) continue;
    if (info.exists && !BlwckRemoveLeftover(path)) continue;
    MVStatus s = plat_file_open(path, PLAT_O_READ | PLAT_O_WRITE | PLAT_O_CREATE | PLAT_O_EXCL | PLAT_O_PRIVATE, fd);
    if (s == MV_ERR_CREATE) continue; /* another start took the name in between */
    if (s != MV_OK) return MV_ERR_CREATE; /* the folder refuses new files: no name will do */
    plat_test_point("block-file-made");
    /* Until it is locked the new file looks like a leftover to another
    ** start, which may remove it and make its own under the name: a file
    ** that no longer bears the name once locked is given up, or both
    ** programs would write their texts into one file. */
    if (plat_file_lock(*fd, 1, 0) != MV_OK || !plat_file_is_at(*fd, path)) {
      plat_file_close(*fd);
      *fd = -1;
      continue;
    }
    return MV_OK;
  }
  return MV_ERR_NAME;
}

MVStatus
BlwckOpenStore(void)
{
  if (bFile) return MV_OK;
  char path[512];
  PlatFile fd = -1;
  MVStatus s = BlwckCreateFile(path, sizeof path, &fd);
  if (s == MV_OK) {
    blockFileName = MirvakStrDup(path);
    if (blockFileName == nullptr) s = MV_ERR_MEM_FULL;
  }
  if (s == MV_OK && plat_file_write(fd, "", 1) != MV_OK) s = MV_ERR_WRITE;
  if (s == MV_OK) {
    bFile = WBufOpenBlocks(blockFileName, &bPoolSize);
    if (bFile == nullptr) s = MV_ERR_OPEN;
  }
  if (s == MV_OK) {
    lockFile = fd;
    highBlock = 0;
    freeChain = BLWKNUM_NONE;
    nBuffersCheckedOut = 0;
    if (!cleanupRegistered) MirvakFatalCleanupRegister(BlwckRemoveFileAtFatal);
    cleanupRegistered = 1;
  } else if (fd >= 0) {
    plat_path_unlink(path);
    plat_file_close(fd);
    MirvakFreeIfNotNull(blockFileName);
    blockFileName = nullptr;
  }
  return s;
}

void
BlwckInitialize(void)
{
  MVStatus s = BlwckOpenStore();
  if (s != MV_OK) {
    char msg[128];
    snprintf(msg, sizeof msg, "BlwckInitialize error %s", MVStatusMessage(s));
    MirvakFatalError(msg);
  }
}

void
BlwckFinish(void)
{
  if (bFile) WBufCloseBlocks(bFile);
  bFile = nullptr;
  if (blockFileName) plat_path_unlink(blockFileName);
  if (lockFile >= 0) plat_file_close(lockFile);
  lockFile = -1;
  MirvakFreeIfNotNull(blockFileName);
  blockFileName = nullptr;
  bPoolSize = 0;
  highBlock = 0;
  freeChain = BLWKNUM_NONE;
  nBuffersCheckedOut = 0;
}

Blwck *
BlwckGet(BlwckNum n)
{
  if (n == BLWKNUM_NONE || n >= highBlock || bFile == nullptr) {
    SorryBufpoolError(MV_ERR_PARAM, 236);
    return nullptr;
  }
  Blwck *b = (Blwck *)(void *)WBufGetBlock(bFile, n);
  if (b == nullptr) {
    SorryBufpoolError(WBufError(), 241);
    return nullptr;
  }
  nBuffersCheckedOut++;
  return b;
}

/* A block from the free chain, or null. A damaged chain (a number at or
** beyond the end of the file) is dropped whole, so that the store carries on
** by growing the file; its blocks are lost to reuse, not to their texts. */
static Blwck *
BlwckTakeFree(BlwckNum *n)
{
  if (freeChain == BLWKNUM_NONE) return nullptr;
  if (freeChain >= highBlock) {
    freeChain = BLWKNUM_NONE;
    return nullptr;
  }
  Blwck *b = (Blwck *)(void *)WBufGetBlock(bFile, freeChain);
  if (b == nullptr) {
    SorryBufpoolError(WBufError(), 276);
    return nullptr;
  }
  if (b->next != BLWKNUM_NONE && b->next >= highBlock) {
    WBufReleaseBlock(bFile, (uc *)b);
    freeChain = BLWKNUM_NONE;
    return nullptr;
  }
  *n = freeChain;
  freeChain = b->next;
  return b;
}

/* A new block at the end of the file, written at once; null when none. */
static Blwck *
BlwckGrow(BlwckNum *n)
{
  if (highBlock == BLWKNUM_NONE) {
    SorryBufpoolError(MV_ERR_DISK_FULL, 289);
    return nullptr;
  }
  BlwckNum num = highBlock;
  uc *buf = WBufEmptyBlock(bFile, num);
  if (buf == nullptr) {
    SorryBufpoolError(WBufError(), 295);
    return nullptr;
  }
  highBlock++;
  if (WBufPutBlock(bFile, buf, 1) != MV_OK) {
    highBlock--; /* quiet: the caller sees no block */
    WBufDiscardBlock(bFile, num);
    return nullptr;
  }
  Blwck *b = (Blwck *)(void *)WBufGetBlock(bFile, num);
  if (b == nullptr) {
    SorryBufpoolError(WBufError(), 308);
    return nullptr;
  }
  *n = num;
  return b;
}

Blwck *
BlwckGetEmpty(BlwckNum *n)
{
  if (bFile == nullptr || n == nullptr) return nullptr;
  BlwckNum num = BLWKNUM_NONE;
  Blwck *b = BlwckTakeFree(&num);
  if (b == nullptr) b = BlwckGrow(&num);
  if (b != nullptr) {
    memset(b, 0, BLWCK_SIZE);
    b->next = b->prev = BLWKNUM_NONE;
    nBuffersCheckedOut++;
    *n = num;
  }
  return b;
}

MVStatus
BlwckRelease(Blwck *b)
{
  if (WBufReleaseBlock(bFile, (uc *)b) == MV_OK) nBuffersCheckedOut--;
  return MV_OK;
}

MVStatus
BlwckPut(Blwck *b)
{
  if (WBufPutBlock(bFile, (uc *)b, 0) == MV_OK) nBuffersCheckedOut--;
  return MV_OK;
}

MVStatus
BlwckFree(Blwck *b, BlwckNum n)
{
  const char *bad = nullptr;
  if (b == nullptr) bad = "BlwckFree b NULL";
  else if (n == BLWKNUM_NONE) bad = "BlwckFree BLWKNUM_NONE";
  else if (n >= highBlock) bad = "BlwckFree n >= highBlock";
  if (bad) {
    SorryGenericError(bad);
    return MV_NOT_OK;
  }
  b->next = freeChain;
  BlwckPut(b);
  freeChain = n;
  return MV_OK;
}

MVStatus
BlwckFreeChain(BlwckNum first, BlwckNum last)
{
  if (first == BLWKNUM_NONE || last == BLWKNUM_NONE) {
    SorryGenericError("BlwckFreeChain BLWKNUM_NONE");
    return MV_NOT_OK;
  }
  Blwck *bLast = BlwckGet(last);
  if (bLast == nullptr) {
    SorryGenericError("BlwckFreeChain bLast NULL");
    return MV_NOT_OK;
  }
  MVStatus s = BlwckFree(bLast, first);
  if (s != MV_OK) BlwckRelease(bLast); /* a refused block is still unpinned */
  return s;
}

WjPos
BytesAvailableOnBlockVolume(void)
{
  u64 freeBytes = 0;
  if (blockFileName == nullptr || plat_free_space(blockFileName, &freeBytes) != MV_OK) return 0;
  return freeBytes > (u64)INT32_MAX ? (WjPos)INT32_MAX : (WjPos)freeBytes;
}

const char *
GetBlockFileName(void)
{
  return blockFileName;
}

void
GetBlockFileInfo(char *buf, size_t bufSize)
{
  if (buf == nullptr || bufSize == 0) return;
  snprintf(buf, bufSize, "%lu blocks of size %lu; %lu buffers", (unsigned long)highBlock,
           (unsigned long)BLWCK_SIZE, (unsigned long)bPoolSize);
}

int
BlwckPinnedCount(void)
{
  return nBuffersCheckedOut;
}

BlwckNum
BlwckHighBlock(void)
{
  return highBlock;
}
