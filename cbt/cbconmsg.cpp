/*
** cbconmsg.cpp: the text of an engine context number, the step that failed.
*/
#include "cbt_int.h"

static const char *const conTexts[] = {
  "no context set",
  "creating new btree file",
  "opening btree file for read/write",
  "releasing all resources",
  "allocating buffer pool",
  "releasing buffer pool",
  "allocating control record",
  "reading control record",
  "writing control record",
  "making new control record",
  "validating arguments",
  "allocating a new tree",
  "releasing tree structure space",
  "getting item from leaf",
  "positioning to last leaf",
  "positioning to current leaf",
  "positioning to next key",
  "positioning to previous key",
  "physically closing file",
  "getting current key",
  "finding leaf containing key",
  "inserting key into node",
  "making first node in a tree",
  "getting unused or new empty block",
  "getting low path value",
  "deleting from empty tree",
  "deleting from unused block",
  "deleting key from node",
  "shifting keys to right sibling",
  "shifting keys to left sibling",
  "locating sub-tree containing key",
  "locating leaf at end of low path",
  "fixing right sibling pointer",
  "fixing left sibling pointer",
  "moving keys to right sibling",
  "moving keys to left sibling",
  "moving low path key to the right",
  "moving low path key to the left",
  "making new root node",
  "getting block number of right sibling",
  "getting block number of left sibling",
  "get key count from node",
  "re-syncronizing parent and child nodes",
  "swapping key in parent for new key",
  "checking for same parent",
  "checking node space",
  "removing unused keys in parent",
  "joining two nodes",
  "removing root node",
  "flushing btree to disk",
  "positioning to mark in index",
};

const char *
cbconmsg(int n)
{
  if (n < 0 || n >= (int)(sizeof conTexts / sizeof conTexts[0])) return "Unknown cbt context number";
  return conTexts[n];
}
