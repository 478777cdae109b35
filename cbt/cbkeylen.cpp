/*
** cbkeylen.cpp: the length of the key at the cursor.
*/
#include "cbt_int.h"

int
cbkeylen(Cbtree *tree, int16_t *len)
{
  B_start(CBF_KEYLEN, 0);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  /* the entry the cursor came to is known without reading the mapping */
  if (B_entry_known(tree)) {
    if (len != nullptr) *len = tree->mapKeyLen;
    return CBT_DONE;
  }
  B_MAPGUARD(tree->ctl->bf, CX_CURKEY_POS);
  return B_MAPDONE(B_cur_key(tree, nullptr, 0, len));
}
