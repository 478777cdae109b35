/*
** cbt_stub.cpp: placeholders of the index engine's calls until the engine is
** in place; every call fails.
*/
#include "cbt.h"

int cbkeycmp(const void *, int16_t, const void *, int16_t) { return 0; }
int cbinit(int16_t, int16_t) { return CBT_ERROR; }
int cbinitwithpool(CbtPool *, int16_t, int16_t) { return CBT_ERROR; }
int cbexit(void) { return CBT_ERROR; }
CbtPool *mk_pool(int16_t, int16_t) { return nullptr; }
int expand_pool(CbtPool *, int) { return 0; }
int free_pool(CbtPool *) { return CBT_ERROR; }
int16_t cbbufsize(void) { return 0; }
int16_t cbbufcnt(void) { return 0; }
int cbaddbufs(int) { return 0; }
int cbrmbufs(int) { return 0; }
Cbtree *cbcreate(const char *, CbtCompare, int16_t) { return nullptr; }
Cbtree *cbopen(const char *, CbtCompare) { return nullptr; }
Cbtree *cbopen_rdonly(const char *, CbtCompare) { return nullptr; }
int cbflush(Cbtree *) { return CBT_ERROR; }
int cbclose(Cbtree *) { return CBT_ERROR; }
int cbfind(Cbtree *, const void *, int16_t, uint32_t *) { return CBT_ERROR; }
int cbfinditem(Cbtree *, const void *, int16_t, uint32_t *) { return CBT_ERROR; }
int cbhead(Cbtree *, uint32_t *) { return CBT_ERROR; }
int cbtail(Cbtree *, uint32_t *) { return CBT_ERROR; }
int cbnext(Cbtree *, uint32_t *) { return CBT_ERROR; }
int cbprev(Cbtree *, uint32_t *) { return CBT_ERROR; }
int cbcurr(Cbtree *, uint32_t *) { return CBT_ERROR; }
int cbkey(Cbtree *, void *, size_t) { return CBT_ERROR; }
int cbkeylen(Cbtree *, int16_t *) { return CBT_ERROR; }
int cbinsert(Cbtree *, const void *, int16_t, uint32_t, int) { return CBT_ERROR; }
int cbdelete(Cbtree *, const void *, int16_t, uint32_t) { return CBT_ERROR; }
int cbmodify(Cbtree *, const void *, int16_t, uint32_t, const void *, int16_t, uint32_t, int)
{
  return CBT_ERROR;
}
int16_t cbfcncode(void) { return 0; }
int16_t cberrcode(void) { return 0; }
int16_t cbconcode(void) { return 0; }
const char *cberrmsg(int) { return "no error"; }
const char *cbfcnmsg(int) { return "no function set"; }
const char *cbconmsg(int) { return "no context set"; }
int cbcheck(Cbtree *, char *msg, size_t msgSize)
{
  if (msgSize > 0) msg[0] = 0;
  return -1;
}
void cbstats(CbtStats *stats) { *stats = CbtStats{}; }
