/*
** cbt_ctl.cpp: control records and handles.
**
** One control record exists per open file, shared by every handle on it; it
** holds block 0's eight words in host order and is written back by the next
** flush or close when it differs from block 0. A file is known by its path
** and, behind the path, by its device and inode, so two spellings of one path
** never make two records that would overwrite each other's blocks.
*/
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "cbt_int.h"

uint16_t
B_parity(const uint16_t *w)
{
  uint16_t p = 0;
  for (int i = 0; i < CTL_PARITY; i++) p ^= w[i];
  return p;
}

static void
encode(const uint16_t *w, uint8_t *out)
{
  for (int i = 0; i < 8; i++) wr16(out + 2 * i, w[i]);
}

/* The words must describe a tree the file can hold. */
static int
ctl_sane(const CtlRec *ctl, off_t fileSize)
{
  const uint16_t *w = ctl->w;
  uint16_t hi = w[CTL_HIGHEST];
  if (w[CTL_BLKSIZE] != (uint16_t)ctl->bf->blksize || hi > MAX_BLOCK) return 0;
  if (w[CTL_ROOT] > hi || w[CTL_FIRST] > hi || w[CTL_LAST] > hi || w[CTL_FREE] > hi) return 0;
  if (w[CTL_DEPTH] > MAX_DEPTH) return 0;
  if ((w[CTL_ROOT] == 0) != (w[CTL_DEPTH] == 0)) return 0;
  if (w[CTL_ROOT] != 0 && (w[CTL_FIRST] == 0 || w[CTL_LAST] == 0)) return 0;
  return fileSize >= ((off_t)hi + 1) * ctl->bf->blksize;
}

int
B_ctlload(CtlRec *ctl)
{
  B_MAPGUARD(ctl->bf, CX_CTL_READ);
  uint8_t *b = get_blk(ctl->bf, 0, 0);
  if (b == nullptr) return B_fail(CBE_GETBLK, CX_CTL_READ);
  for (int i = 0; i < 8; i++) ctl->w[i] = rd16(b + 2 * i);
  ctl->bf->counter = rd32(b + CTL_COUNTER_AT);
  rlse_blk(ctl->bf, b);
  if (B_MAPDONE(0) != 0) return CBT_ERROR;
  if (ctl->w[CTL_PARITY] != B_parity(ctl->w)) return B_fail(CBE_PARITY, CX_CTL_READ);
  if (!ctl_sane(ctl, (off_t)ctl->bf->size)) return B_fail(CBE_CORRUPT, CX_CTL_READ);
  return 0;
}

int
B_ctlsave(CtlRec *ctl)
{
  if (ctl->rdonly) return 0;
  BlkFile *bf = ctl->bf;
  uint8_t *b = get_blk(bf, 0, 0);
  if (b == nullptr) return B_fail(CBE_GETBLK, CX_CTL_WRITE);
  ctl->w[CTL_PARITY] = B_parity(ctl->w);
  uint8_t words[16];
  encode(ctl->w, words);
  if (!bf->txn && memcmp(words, b, sizeof words) == 0) {
    rlse_blk(bf, b);
    return 0;
  }
  /* a commit that changes the file moves its change counter on, so a
  ** program keeping the file's blocks sees the change */
  memcpy(b, words, sizeof words);
  wr32(b + CTL_COUNTER_AT, bf->counter + 1);
  if (put_blk(bf, b, 0) != 0) return B_fail(CBE_PUTBLK, CX_CTL_WRITE);
  return 1;
}

int
B_ctlmake(CtlRec *ctl, int16_t blockSize)
{
  memset(ctl->w, 0, sizeof ctl->w);
  ctl->w[CTL_BLKSIZE] = (uint16_t)blockSize;
  ctl->w[CTL_PARITY] = B_parity(ctl->w);
  uint8_t *b = empty_blk(ctl->bf, 0);
  if (b == nullptr) return B_fail(CBE_EMPTYBLK, CX_CTL_MAKE);
  encode(ctl->w, b);
  /* the change counter starts anywhere, so that two files built alike still
  ** differ in block 0, by which a journal knows its file */
  ctl->bf->counter = B_fresh_counter();
  wr32(b + CTL_COUNTER_AT, ctl->bf->counter);
  if (put_blk(ctl->bf, b, 1) != 0 || jrnl_commit(ctl->bf) != 0) return B_fail(CBE_PUTBLK, CX_CTL_MAKE);
  return 0;
}

CtlRec *
B_find_ctl(const char *path)
{
  for (CtlRec *c = valid_ctl; c != nullptr; c = c->link)
    if (strcmp(c->path, path) == 0) return c;
  struct stat st;
  if (valid_ctl == nullptr || stat(path, &st) != 0) return nullptr;
  for (CtlRec *c = valid_ctl; c != nullptr; c = c->link)
    if (c->bf != nullptr && c->bf->dev == st.st_dev && c->bf->ino == st.st_ino) return c;
  return nullptr;
}

CtlRec *
B_new_ctl(const char *path)
{
  CtlRec *c = (CtlRec *)calloc(1, sizeof *c);
  if (c == nullptr) return nullptr;
  c->path = strdup(path);
  if (c->path == nullptr) {
    free(c);
    return nullptr;
  }
  add_member((void **)&valid_ctl, c);
  return c;
}

void
B_free_ctl(CtlRec *ctl)
{
  if (B_checkedTree != nullptr && B_checkedTree->ctl == ctl) B_checkedTree = nullptr;
  del_member((void **)&valid_ctl, ctl);
  free(ctl->path);
  free(ctl);
}

Cbtree *
B_new_tree(CtlRec *ctl, CbtCompare cmp)
{
  Cbtree *t = (Cbtree *)calloc(1, sizeof *t);
  if (t == nullptr) return nullptr;
  t->ctl = ctl;
  t->cmp = cmp != nullptr ? cmp : cbkeycmp;
  B_cursor_before(&t->cur);
  t->mark.state = -1;
  t->mark.blk = -1;
  t->mark.index = -1;
  add_member((void **)&B_valid_trees, t);
  return t;
}

void
B_free_tree(Cbtree *tree)
{
  if (B_checkedTree == tree) B_checkedTree = nullptr;
  del_member((void **)&B_valid_trees, tree);
  free(tree);
}

/* The handle and its control record are valid. */
static int
B_valid_tree(Cbtree *tree)
{
  if (tree == nullptr || !is_member(B_valid_trees, tree)) return B_fail(CBE_BADTREE, CX_ARGS);
  if (!is_member(valid_ctl, tree->ctl)) return B_fail(CBE_BADCTL, CX_ARGS);
  return 0;
}

Cbtree *B_checkedTree;

int
B_check_tree_slow(Cbtree *tree)
{
  if (tree == nullptr || !is_member(B_valid_trees, tree)) return B_fail(CBE_BADTREE, CX_ARGS);
  if (!is_member(valid_ctl, tree->ctl)) return B_fail(CBE_BADCTL, CX_ARGS);
  B_checkedTree = tree;
  /* after a failed write the file went back to its last commit, and the
  ** blocks in memory no longer match it */
  if (tree->ctl->bf != nullptr && tree->ctl->bf->failed) {
    B_syserr = tree->ctl->bf->failed;
    return B_fail(CBE_FLUSH, CX_FLUSH);
  }
  return 0;
}

Cbtree *
B_open(const char *path, CbtCompare cmp, int rdonly)
{
  B_start(CBF_OPEN, 1);
  if (B_cbtpool == nullptr) {
    B_fail(CBE_NOPOOL, CX_OPEN);
    return nullptr;
  }
  if (path == nullptr) {
    B_fail(CBE_OPEN, CX_OPEN);
    return nullptr;
  }
  CtlRec *ctl = B_find_ctl(path);
  int fresh = ctl == nullptr;
  if (!fresh && ctl->rdonly != (rdonly != 0)) {
    /* one file, one mode: a reader and a writer would not see the same blocks */
    B_fail(CBE_OPEN, CX_OPEN);
    return nullptr;
  }
  if (fresh) {
    ctl = B_new_ctl(path);
    if (ctl == nullptr) {
      B_fail(CBE_MEMORY, 6);
      return nullptr;
    }
    ctl->rdonly = (uint8_t)(rdonly != 0);
    ctl->bf = open_blks(path, B_cbtpool, rdonly);
    if (ctl->bf == nullptr) {
      B_fail(bufpool_err == BP_TOOBIG  ? CBE_BLKSIZE
             : bufpool_err == BP_BUSY  ? CBE_BUSY
             : bufpool_err == BP_RECOVER ? CBE_RECOVER
                                       : CBE_OPEN,
             CX_OPEN);
      B_free_ctl(ctl);
      return nullptr;
    }
    if (B_ctlload(ctl) != 0) {
      close_blks(ctl->bf, 0);
      B_free_ctl(ctl);
      return nullptr;
    }
  }
  Cbtree *t = B_new_tree(ctl, cmp);
  if (t == nullptr) {
    B_fail(CBE_MEMORY, CX_NEWTREE);
    if (fresh) {
      close_blks(ctl->bf, 0);
      B_free_ctl(ctl);
    }
    return nullptr;
  }
  ctl->opencount++;
  return t;
}

/* Commits: the changed blocks and the control record are written (their
** originals journaled first), the file synced, the journal removed. */
static int
B_flush(CtlRec *ctl)
{
  BlkFile *bf = ctl->bf;
  if (ctl->rdonly) return CBT_DONE;
  if (bf->failed) {
    B_syserr = bf->failed;
    return B_fail(CBE_FLUSH, CX_FLUSH);
  }
  int changed = B_ctlsave(ctl);
  if (changed < 0) return CBT_ERROR;
  if (changed == 0) return CBT_DONE;
  if (flush_blks(bf) != 0) return B_fail(CBE_FLUSH, CX_FLUSH);
  if (jrnl_commit(bf) != 0) {
    jrnl_fail(bf, B_syserr);
    return B_fail(CBE_FLUSH, CX_FLUSH);
  }
  bf->counter++;
  return CBT_DONE;
}

int
B_close(Cbtree *tree, int force)
{
  if (B_valid_tree(tree) != 0) return CBT_ERROR;
  CtlRec *ctl = tree->ctl;
  int rc = CBT_DONE;
  if (ctl->bf->failed) {
    /* reported when it happened and again now; the file is back at its last
    ** commit and nothing is left to write */
    B_syserr = ctl->bf->failed;
    rc = B_fail(CBE_FLUSH, CX_FLUSH);
  } else if (B_flush(ctl) != CBT_DONE) {
    if (!force && !ctl->bf->failed) return CBT_ERROR;
    rc = CBT_ERROR;
  }
  B_free_tree(tree);
  if (--ctl->opencount > 0) return rc;
  if (close_blks(ctl->bf, rc == CBT_DONE) != 0 && rc == CBT_DONE) rc = B_fail(CBE_CLOSE, CX_CLOSE);
  B_free_ctl(ctl);
  return rc;
}

/* Exposed for cbflush. */
int
B_flush_tree(Cbtree *tree)
{
  return B_flush(tree->ctl);
}
