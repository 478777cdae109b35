/*
** cbrollback.cpp: drops the changes made since the file's last commit.
*/
#include <cerrno>

#include "cbt_int.h"

int
cbrollback(Cbtree *tree)
{
  B_start(CBF_FLUSH, 1);
  if (B_check_tree(tree) != 0) return CBT_ERROR;
  CtlRec *ctl = tree->ctl;
  if (ctl->rdonly) return CBT_DONE;
  if (jrnl_rollback(ctl->bf) != 0) return B_fail(CBE_FLUSH, CX_FLUSH);
  /* the control record and every cursor start again from the file */
  if (B_ctlload(ctl) != 0) {
    jrnl_fail(ctl->bf, EIO);
    return CBT_ERROR;
  }
  for (Cbtree *t = B_valid_trees; t != nullptr; t = t->link)
    if (t->ctl == ctl) {
      B_cursor_before(&t->cur);
      t->hint = nullptr;
    }
  return CBT_DONE;
}
