/*
** ch_tree.cpp: the tree wrapper, the system's one way into the index engine.
**
** The engine (cbt/) keeps B+tree index files in one shared pool of block
** buffers. This module owns that pool (8 buffers of 8,192 bytes that must be
** had, and up to 56 more as memory allows), turns the engine's handles into
** MirvakTree handles, passes every call through, and checks what comes back:
** the engine's results are small integers, and any value outside the known
** set is reported and turned into an error. The engine's last error is kept
** as three numbers, which MirvakTreeGetErrorMessage turns into one line for
** the error reports (SorryMirvakTree in ch_err).
**
** Index files are opened and closed per look-up; the engine keeps a closed
** file's blocks in the pool for its next opening while the file is unchanged,
** so a look-up costs no disk reads once the blocks it needs are cached.
*/
#include "base/ch_tree.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "cbt.h"
#include "base/ch_err.h"

struct MirvakTree {
  MVTreeType type; /* MV_TREE_TYPE_CBT while cbt is an engine handle; 0 once closed */
  Cbtree *cbt;     /* the engine's handle, null for a type the engine does not know */
  MVBool flushFailed; /* a flush told its caller that the writing failed */
};

#define POOL_MIN_BUFFERS 8   /* buffers the pool must get */
#define POOL_MORE_BUFFERS 56 /* further buffers taken as memory allows */

static CbtPool *mirvakPool;  /* the engine's pool, from MirvakTreeInitialize to MirvakTreeFinish */
static i16 mirvakPoolSize;   /* its buffer count, 8 to 64 */
/* MirvakTreeFinish ran: the program is ending, and until the engine starts
** again no index opens. What still runs then (news queued behind the end,
** a look-up the end caught under way) finds nothing and says nothing: an
** open the engine could only refuse ("no buffer pool") is not asked for. */
static MVBool engineStopped;

/* ---- Start-up and shutdown ----------------------------------------------- */

/* "function:error:context" of the engine's last failure. */
static void
engineErrorText(char *msg, size_t msgSize)
{
  /* a full index is the user's to act on: said in words, with what to do */
  if (cberrcode() == CBE_FULL)
    snprintf(msg, msgSize, "%s; build it again with larger blocks, or split it", cberrmsg(CBE_FULL));
  else
    snprintf(msg, msgSize, "%.60s:%.60s:%.60s", cbfcnmsg(cbfcncode()), cberrmsg(cberrcode()),
             cbconmsg(cbconcode()));
}

void
MirvakTreeInitialize(void)
{
  if (mirvakPool != nullptr) return;
  CbtPool *pool = mk_pool(MV_TREE_BLOCK_SIZE, POOL_MIN_BUFFERS);
  if (pool == nullptr) MirvakFatalError("Not enough memory for buffer pool");
  int more = expand_pool(pool, POOL_MORE_BUFFERS);
  if (more < 0) more = 0;
  i16 count = (i16)(POOL_MIN_BUFFERS + more);
  if (cbinitwithpool(pool, count, MV_TREE_BLOCK_SIZE) != CBT_DONE) {
    char text[200];
    engineErrorText(text, sizeof text);
    MirvakFatalError(text);
  }
  mirvakPool = pool;
  mirvakPoolSize = count;
  engineStopped = 0;
}

void
MirvakTreeFinish(void)
{
  if (mirvakPool == nullptr) return;
  if (cbexit() != CBT_DONE) {
    char text[200];
    engineErrorText(text, sizeof text);
    MirvakFatalError(text);
  }
  free_pool(mirvakPool);
  mirvakPool = nullptr;
  mirvakPoolSize = 0;
  engineStopped = 1;
}

void
GetCBTBufpoolInfo(char *buf, size_t bufSize)
{
  if (buf == nullptr || bufSize == 0) return;
  snprintf(buf, bufSize, "CBT has %lu buffers; block size %lu", (unsigned long)mirvakPoolSize,
           (unsigned long)MV_TREE_BLOCK_SIZE);
}

/* ---- Opening and closing --------------------------------------------------- */

/* Whether the handle is one the engine owns. */
static inline MVBool
isEngineTree(const MirvakTree *tree)
{
  return tree != nullptr && tree->type == MV_TREE_TYPE_CBT && tree->cbt != nullptr;
}

/* The engine's result as the system's: the known values pass unchanged,
** anything else is reported and becomes an error. */
static MVTreeStatus
MVTreeStatusFromCbt(int result)
{
  switch (result) {
  case 0:
  case CBT_DONE:
  case CBT_FOUND:
  case CBT_NOTFOUND:
  case CBT_ERROR:
  case CBT_BEFORE:
  case CBT_PAST: return result;
  default: SorryGenericError("Unrecognized CBT error value"); return MV_TREE_ERROR;
  }
}

/* A new handle of type 1 without an engine tree yet; null (reported with the
** caller's number) when memory runs out. */
static MirvakTree *
newHandle(int noMemoryNumber)
{
  MirvakTree *tree = (MirvakTree *)MirvakAlloc(sizeof *tree);
  if (tree == nullptr) {
    SorryNoMemory(noMemoryNumber);
    return nullptr;
  }
  tree->type = MV_TREE_TYPE_CBT;
  return tree;
}

static MirvakTreeNoteFn noteHandler; /* null: the program's reports */

void
MirvakTreeSetNoteHandler(MirvakTreeNoteFn fn)
{
  noteHandler = fn;
}

void
MirvakTreeNote(const char *text)
{
  static MVBool stop;
  if (text == nullptr || *text == 0) return;
  if (noteHandler != nullptr) noteHandler(text);
  else ReallySorryGenericWarning(text, &stop);
}

/* Passes on what the engine's last open did with a journal it would not
** apply (a tool prints it; the program reports it as a warning). */
static void
passNote(void)
{
  char text[600];
  if (cbnote(text, sizeof text)) MirvakTreeNote(text);
}

/* The handle holding the engine's handle cbt; when the engine gave none,
** the handle is freed and the result is null. */
static MirvakTree *
adopt(MirvakTree *tree, Cbtree *cbt)
{
  passNote();
  if (cbt == nullptr) {
    MirvakFree(tree);
    return nullptr;
  }
  tree->cbt = cbt;
  return tree;
}

static u32 openAttempts; /* opens asked for, made or not */
static u32 inUseRefusals;        /* opens refused because another program held the file */
static std::string lastInUsePath; /* the last of them */
static MVBool inUseQuietly;

u32 MirvakTreeInUseRefusals(void) { return inUseRefusals; }
const char *MirvakTreeLastInUsePath(void) { return lastInUsePath.c_str(); }
MVBool MirvakTreeInUseQuietly(MVBoolOp op) { return GetSetOrToggle(&inUseQuietly, op); }

/* Indexes said to be in use since they last opened: said once for each
** change of another program, not once for every open meanwhile. */
static std::vector<std::string> inUseSaid;

/* The change counter each index had at its last open here, by path, and
** how often an open found it moved on since (a commit, of this program or
** another): what was read from a dictionary before may have changed. */
static std::mutex countersLock;
static std::vector<std::pair<std::string, u32>> countersSeen;
static std::atomic<u32> changesSeen;

u32 MirvakTreeChangesSeen(void) { return changesSeen.load(std::memory_order_relaxed); }

static void noteChangeCounter(MirvakTree *tree, const char *path);

/* Counts an open of path that failed because another program held it; an
** open made forgets that it was said to be in use. */
static void
countInUse(MirvakTree *tree, const char *path)
{
  noteChangeCounter(tree, path);
  if (tree != nullptr && !inUseSaid.empty() && path != nullptr)
    inUseSaid.erase(std::remove(inUseSaid.begin(), inUseSaid.end(), std::string(path)), inUseSaid.end());
  if (tree != nullptr || cberrcode() != CBE_BUSY) return;
  inUseRefusals++;
  lastInUsePath = path != nullptr ? path : "";
}

void
MirvakTreeCountInUse(const char *path, MVBool inUse)
{
  if (!inUse) {
    if (!inUseSaid.empty() && path != nullptr)
      inUseSaid.erase(std::remove(inUseSaid.begin(), inUseSaid.end(), std::string(path)), inUseSaid.end());
    return;
  }
  inUseRefusals++;
  lastInUsePath = path != nullptr ? path : "";
}

void
MirvakTreeSayInUse(const char *path)
{
  if (path == nullptr || std::find(inUseSaid.begin(), inUseSaid.end(), path) != inUseSaid.end()) return;
  if (inUseSaid.size() < 64) inUseSaid.push_back(path);
  char holder[40];
  MirvakTreeLockHolderText(path, holder, sizeof holder);
  std::string text = std::string("The file ") + path + " cannot be read: " + cberrmsg(CBE_BUSY) + holder;
  SorryDatabaseFileError(text.c_str());
}

u32
MirvakTreeOpenAttempts(void)
{
  return openAttempts;
}

static void
noteChangeCounter(MirvakTree *tree, const char *path)
{
  u32 counter = 0;
  if (tree == nullptr || path == nullptr || MirvakTreeChangeCounter(tree, &counter) != MV_TREE_DONE) return;
  std::lock_guard<std::mutex> hold(countersLock);
  for (auto &seen : countersSeen)
    if (seen.first == path) {
      if (seen.second != counter) changesSeen++;
      seen.second = counter;
      return;
    }
  if (countersSeen.size() < 64) countersSeen.emplace_back(path, counter);
}

MirvakTree *
MirvakTreeOpen(const char *fullPath)
{
  if (engineStopped) return nullptr;
  openAttempts++;
  MirvakTree *tree = newHandle(5822);
  if (tree == nullptr) return nullptr;
  tree = adopt(tree, cbopen(fullPath, nullptr));
  countInUse(tree, fullPath);
  return tree;
}

MirvakTree *
MirvakTreeOpenReadOnly(const char *fullPath)
{
  if (engineStopped) return nullptr;
  openAttempts++;
  MirvakTree *tree = newHandle(5823);
  if (tree == nullptr) return nullptr;
  tree = adopt(tree, cbopen_rdonly(fullPath, nullptr));
  countInUse(tree, fullPath);
  return tree;
}

MirvakTree *
MirvakTreeCreateBlockSize(const char *fullPath, int blockSize)
{
  if (engineStopped) return nullptr;
  MirvakTree *tree = newHandle(5821);
  if (tree == nullptr) return nullptr;
  /* Sizes outside what a block size word can say are left to the engine's
  ** own refusal (above its buffer size). */
  if (blockSize < 0 || blockSize > 0x7FFF) blockSize = 0x7FFF;
  return adopt(tree, cbcreate(fullPath, nullptr, (int16_t)blockSize));
}

MirvakTree *
MirvakTreeCreateNew(const char *fullPath, int blockSize)
{
  if (engineStopped) return nullptr;
  MirvakTree *tree = newHandle(5821);
  if (tree == nullptr) return nullptr;
  if (blockSize == 0) blockSize = MV_TREE_BLOCK_SIZE;
  if (blockSize < 0 || blockSize > 0x7FFF) blockSize = 0x7FFF;
  return adopt(tree, cbcreate_new(fullPath, nullptr, (int16_t)blockSize));
}

MirvakTree *
MirvakTreeCreate(const char *fullPath, MVTreeType treeType)
{
  if (treeType != MV_TREE_TYPE_CBT) {
    SorryGenericWarning("MirvakTreeCreate");
    MirvakTree *tree = newHandle(5821);
    if (tree) tree->type = treeType;
    return tree;
  }
  return MirvakTreeCreateBlockSize(fullPath, MV_TREE_BLOCK_SIZE);
}

MirvakTree *
MirvakTreeCreateDefaultType(const char *fullPath)
{
  return MirvakTreeCreate(fullPath, MV_TREE_TYPE_CBT);
}

static void reportUnopenable(const char *path);

MirvakTree *
TreeOpenFullPath(const char *fullPath, char mode, MVBool warn)
{
  MirvakTree *tree;
  if (engineStopped) return nullptr; /* quietly, whatever warn asks */
  switch (mode) {
  case 'r': tree = MirvakTreeOpenReadOnly(fullPath); break;
  case 'w': tree = MirvakTreeOpen(fullPath); break;
  case 'c': tree = MirvakTreeCreateDefaultType(fullPath); break;
  default: SorryDatabaseFileError("TO"); return nullptr;
  }
  if (tree == nullptr && mode != 'c' && inUseQuietly && MirvakTreeFileInUse()) return nullptr;
  if (tree == nullptr && mode != 'c' && !warn) reportUnopenable(fullPath);
  if (tree == nullptr && warn) {
    /* the whole path, however long: a path is never cut short */
    const char *path = fullPath ? fullPath : "";
    size_t size = strlen(path) + 8;
    char *text = (char *)MirvakAlloc(size);
    if (text) {
      snprintf(text, size, "(%c) %s", mode, path);
      SorryDatabaseFileError(text);
      MirvakFree(text);
    } else {
      SorryDatabaseFileError("(?) path");
    }
    SorryMirvakTree(nullptr, "TreeOpenFullPath", 1);
  }
  return tree;
}

MVTreeStatus
MirvakTreeFlush(MirvakTree *tree)
{
  if (!isEngineTree(tree)) return MV_TREE_ERROR;
  MVTreeStatus st = MVTreeStatusFromCbt(cbflush(tree->cbt));
  if (st != MV_TREE_DONE) tree->flushFailed = 1;
  return st;
}

MVTreeStatus
MirvakTreeRollback(MirvakTree *tree)
{
  if (!isEngineTree(tree)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(cbrollback(tree->cbt));
}

MVTreeStatus
MirvakTreeChangeCounter(MirvakTree *tree, u32 *counter)
{
  uint32_t c = 0;
  if (!isEngineTree(tree) || cbcounter(tree->cbt, &c) != CBT_DONE) return MV_TREE_ERROR;
  if (counter) *counter = c;
  return MV_TREE_DONE;
}

const char *
MirvakTreePath(MirvakTree *tree)
{
  return isEngineTree(tree) ? cbpath(tree->cbt) : nullptr;
}

int
MirvakTreeSysError(void)
{
  return cbsyserr();
}

MVBool
MirvakTreeFileInUse(void)
{
  return cberrcode() == CBE_BUSY;
}

int
MirvakTreeSetLockWait(int ms)
{
  return cbsetlockwait(ms);
}

void
MirvakTreeOpenFailureText(const char *path, char *msg, size_t msgSize)
{
  if (msg == nullptr || msgSize == 0) return;
  struct stat st;
  int err = cbsyserr();
  if (cberrcode() == CBE_BUSY) {
    char holder[40];
    MirvakTreeLockHolderText(path, holder, sizeof holder);
    snprintf(msg, msgSize, "%s%s", cberrmsg(CBE_BUSY), holder);
  } else if (cberrcode() == CBE_RECOVER)
    snprintf(msg, msgSize, "%s%s%s", cberrmsg(CBE_RECOVER), err ? ": " : "", err ? strerror(err) : "");
  else if (err != 0)
    snprintf(msg, msgSize, "%s", strerror(err));
  else if (path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    snprintf(msg, msgSize, "the file is empty");
  else if (cberrcode() == CBE_PARITY || cberrcode() == CBE_CORRUPT || cberrcode() == CBE_BLKSIZE)
    snprintf(msg, msgSize, "the file is damaged (%s)", cberrmsg(cberrcode()));
  else
    engineErrorText(msg, msgSize);
}

void
MirvakTreeLockHolderText(const char *path, char *text, size_t size)
{
  struct stat st;
  if (text == nullptr || size == 0) return;
  text[0] = 0;
  if (path == nullptr || stat(path, &st) != 0) return;
  FILE *f = fopen("/proc/locks", "re");
  if (f == nullptr) return;
  char line[256];
  long holder = 0;
  /* "1: FLOCK  ADVISORY  WRITE 1234 08:02:5678 0 EOF"; a line with "->"
  ** is a process waiting for that lock, not holding it */
  while (holder == 0 && fgets(line, sizeof line, f) != nullptr) {
    char kind[16], how[16], mode[16];
    long pid = 0;
    unsigned int major = 0, minor = 0;
    unsigned long long ino = 0;
    if (strstr(line, "->") != nullptr ||
        sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, how, mode, &pid, &major, &minor, &ino) != 7)
      continue;
    if (ino == (unsigned long long)st.st_ino && makedev(major, minor) == st.st_dev && pid > 0 && pid != (long)getpid())
      holder = pid;
  }
  fclose(f);
  if (holder > 0) snprintf(text, size, " (process %ld)", holder);
}

/* An index that is there but cannot be opened is said, once a session for
** each path, whatever its caller asked: a missing index may be passed over
** where its caller expects that it may be absent, a damaged or unreadable
** one never is. */
static void
reportUnopenable(const char *path)
{
  static std::vector<std::string> said;
  struct stat st;
  if (path == nullptr || lstat(path, &st) != 0) return;
  /* a file in use is said again once another program's change has come
  ** between, since it opens again afterwards */
  std::vector<std::string> &list = MirvakTreeFileInUse() ? inUseSaid : said;
  if (std::find(list.begin(), list.end(), path) != list.end()) return;
  if (list.size() < 64) list.push_back(path);
  char why[300];
  MirvakTreeOpenFailureText(path, why, sizeof why);
  std::string text = std::string("The index ") + path + " cannot be read: " + why;
  SorryDatabaseFileError(text.c_str());
}

void
MirvakTreeClose(MirvakTree *tree)
{
  if (tree == nullptr) return;
  if (tree->type == MV_TREE_TYPE_CBT && tree->cbt != nullptr && cbclose(tree->cbt) != CBT_DONE &&
      !(tree->flushFailed && cberrcode() == CBE_FLUSH)) {
    /* The changed blocks could not be written. Nobody can ask a close for
    ** its result, so the loss is reported here, unless a flush told its
    ** caller already; the engine keeps a handle it could not close and
    ** tries again when it stops. */
    SorryMirvakTree(tree, "MirvakTreeClose", 1);
  }
  tree->type = 0;
  tree->cbt = nullptr;
  MirvakFree(tree);
}

/* ---- Pass-through calls ---------------------------------------------------- */

/* Key lengths travel to the engine as 16-bit signed numbers; a longer one
** could only be misread there. */
static inline MVBool
keyLenFits(MVTreeKeyLen len)
{
  return len <= 0x7FFF;
}

/* A search call of the engine on an engine handle, its result checked. */
static MVTreeStatus
searchCall(int (*call)(Cbtree *, const void *, int16_t, uint32_t *), MirvakTree *tree, const void *key,
           MVTreeKeyLen keyLen, MirvakItem *item)
{
  if (!isEngineTree(tree) || !keyLenFits(keyLen)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(call(tree->cbt, key, (int16_t)keyLen, item));
}

/* A cursor move or read of the engine on an engine handle, its result checked. */
static MVTreeStatus
cursorCall(int (*call)(Cbtree *, uint32_t *), MirvakTree *tree, MirvakItem *item)
{
  if (!isEngineTree(tree)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(call(tree->cbt, item));
}

MVTreeStatus
MirvakTreeFind(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem *item)
{
  return searchCall(cbfind, tree, key, keyLen, item);
}

MVTreeStatus
MirvakTreeFindItem(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem *item)
{
  return searchCall(cbfinditem, tree, key, keyLen, item);
}

MVTreeStatus
MirvakTreeNext(MirvakTree *tree, MirvakItem *item)
{
  return cursorCall(cbnext, tree, item);
}

MVTreeStatus
MirvakTreePrev(MirvakTree *tree, MirvakItem *item)
{
  return cursorCall(cbprev, tree, item);
}

MVTreeStatus
MirvakTreeHead(MirvakTree *tree, MirvakItem *item)
{
  return cursorCall(cbhead, tree, item);
}

MVTreeStatus
MirvakTreeTail(MirvakTree *tree, MirvakItem *item)
{
  return cursorCall(cbtail, tree, item);
}

MVTreeStatus
MirvakTreeCurrentItem(MirvakTree *tree, MirvakItem *item)
{
  return cursorCall(cbcurr, tree, item);
}

MVTreeStatus
MirvakTreeKey(MirvakTree *tree, void *key, size_t keySize)
{
  if (!isEngineTree(tree)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(cbkey(tree->cbt, key, keySize));
}

MVTreeStatus
MirvakTreeKeyLength(MirvakTree *tree, MVTreeKeyLen *len)
{
  if (!isEngineTree(tree)) return MV_TREE_ERROR;
  int16_t n = 0;
  int result = cbkeylen(tree->cbt, &n);
  if (result == CBT_DONE && len != nullptr) *len = (MVTreeKeyLen)n;
  return MVTreeStatusFromCbt(result);
}

MVTreeKeyLen
TreeKeyLength(MirvakTree *tree)
{
  MVTreeKeyLen len = 0;
  if (MirvakTreeKeyLength(tree, &len) != MV_TREE_DONE || len > MV_TREE_MAX_KEY) return 0;
  return len;
}

MVTreeStatus
MirvakTreeInsert(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem item, MVBool dupe)
{
  if (!isEngineTree(tree) || !keyLenFits(keyLen)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(cbinsert(tree->cbt, key, (int16_t)keyLen, item, dupe ? 1 : 0));
}

MVTreeStatus
MirvakTreeDelete(MirvakTree *tree, const void *key, MVTreeKeyLen keyLen, MirvakItem item)
{
  if (!isEngineTree(tree) || !keyLenFits(keyLen)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(cbdelete(tree->cbt, key, (int16_t)keyLen, item));
}

MVTreeStatus
MirvakTreeModify(MirvakTree *tree, const void *oldKey, MVTreeKeyLen oldKeyLen, MirvakItem oldItem,
                 const void *newKey, MVTreeKeyLen newKeyLen, MirvakItem newItem, MVBool dupe)
{
  if (!isEngineTree(tree) || !keyLenFits(oldKeyLen) || !keyLenFits(newKeyLen)) return MV_TREE_ERROR;
  return MVTreeStatusFromCbt(cbmodify(tree->cbt, oldKey, (int16_t)oldKeyLen, oldItem, newKey,
                                      (int16_t)newKeyLen, newItem, dupe ? 1 : 0));
}

MVTreeStatus
MirvakTreeCheck(MirvakTree *tree, char *msg, size_t msgSize)
{
  if (msg && msgSize) msg[0] = '\0';
  if (!isEngineTree(tree)) {
    if (msg && msgSize) snprintf(msg, msgSize, "not an open index");
    return MV_TREE_ERROR;
  }
  return cbcheck(tree->cbt, msg, msgSize) == 0 ? MV_TREE_DONE : MV_TREE_ERROR;
}

void
MirvakTreeGetErrorMessage(MirvakTree *tree, char *msg, size_t msgSize)
{
  if (msg == nullptr || msgSize == 0) return;
  msg[0] = '\0';
  if (tree != nullptr && tree->type != MV_TREE_TYPE_CBT) return; /* no handle counts as the engine's */
  engineErrorText(msg, msgSize);
}
