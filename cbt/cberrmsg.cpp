/*
** cberrmsg.cpp: the text of an engine error number.
*/
#include "cbt_int.h"

static const char *const errTexts[] = {
  "no error",
  "cannot create a btree file",
  "cannot open a btree file",
  "no buffer pool",
  "buffer pool error",
  "out of memory",
  "error getting disk block",
  "error getting empty block",
  "error putting disk block",
  "error releasing disk block",
  "error flushing blocks to disk",
  "error closing LRU buffered file",
  "control record parity error",
  "btree block size error",
  "invalid control record pointer",
  "invalid tree pointer",
  "invalid block or index cursor",
  "duplicate key not allowed",
  "duplicate key/item pair",
  "tree has no index entries",
  "node in tree is corrupted",
  "key not found",
  "no mark in index",
  "the file is in use by another program",
  "the file needs recovery",
  "the index is full: it holds the most blocks an index can have (65,534)",
};

const char *
cberrmsg(int n)
{
  if (n < 0 || n >= (int)(sizeof errTexts / sizeof errTexts[0])) return "Unknown cbt error number";
  return errTexts[n];
}
