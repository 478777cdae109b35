/*
** cbt_state.cpp: the engine's module state: the pool in use, the last
** failure's three numbers, the lists of valid pools, block files, open files
** and handles, and the scratch keys of the node code.
*/
#include <cstdlib>

#include "cbt_int.h"

CbtPool *B_cbtpool = nullptr;
int poolExternal = 0;
int16_t bufsize_actual = 0, bufcnt_actual = 0;
int16_t bufpool_err = 0;
int16_t B_fcncode = 0, B_errcode = 0, B_concode = 0;
Cbtree *B_valid_trees = nullptr;
CtlRec *valid_ctl = nullptr;
CbtPool *valid_pools = nullptr;
BlkFile *valid_blkfiles = nullptr;
CbtStats B_stats = {};
uint32_t B_poolgen = 1;

static uint8_t *levelKeys[MAX_DEPTH + 3];
static uint8_t *cmpKey;
static size_t scratchSize;

int
B_fail(int err, int ctx)
{
  B_errcode = (int16_t)err;
  B_concode = (int16_t)ctx;
  return CBT_ERROR;
}

void
B_start_clear(int fcn)
{
  B_fcncode = (int16_t)fcn;
  B_errcode = 0;
  B_concode = 0;
  B_syserr = 0;
}

/* Every listed record starts with its link, so the lists share one walk. */
typedef struct Linked {
  struct Linked *link;
} Linked;

void
add_member(void **list, void *item)
{
  ((Linked *)item)->link = (Linked *)*list;
  *list = item;
}

int
is_member(void *list, const void *item)
{
  for (Linked *l = (Linked *)list; l != nullptr; l = l->link)
    if (l == item) return 1;
  return 0;
}

void
del_member(void **list, const void *item)
{
  Linked **at = (Linked **)list;
  while (*at != nullptr && *at != item) at = &(*at)->link;
  if (*at != nullptr) *at = (*at)->link;
}

static uint8_t *
scratch(uint8_t **slot)
{
  size_t want = B_keybuf_size();
  if (scratchSize != want) {
    B_free_scratch();
    scratchSize = want;
  }
  if (*slot == nullptr) *slot = (uint8_t *)malloc(want);
  return *slot;
}

uint8_t *
B_levelkey(int level)
{
  if (level < 0 || level > MAX_DEPTH + 2) return nullptr;
  return scratch(&levelKeys[level]);
}

uint8_t *
B_cmpkey(void)
{
  return scratch(&cmpKey);
}

/* Frees the scratch keys with the sequence store (cbt_seq.cpp calls it). */
void
B_free_scratch(void)
{
  for (uint8_t *&k : levelKeys) {
    free(k);
    k = nullptr;
  }
  free(cmpKey);
  cmpKey = nullptr;
}
