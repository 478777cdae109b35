/*
** cbexit.cpp: stops the engine: closes every handle and lets the pool go.
*/
#include "cbt_int.h"

int
cbexit(void)
{
  B_start(CBF_EXIT, 1);
  if (B_cbtpool == nullptr) return B_fail(CBE_NOPOOL, CX_RELEASE_ALL);
  int rc = CBT_DONE;
  int16_t err = 0, con = 0;
  /* a handle whose blocks cannot be written is closed all the same: nothing
  ** may point into the pool once it is gone */
  while (B_valid_trees != nullptr) {
    if (B_close(B_valid_trees, 1) != CBT_DONE && rc == CBT_DONE) {
      rc = CBT_ERROR;
      err = B_errcode;
      con = B_concode;
    }
  }
  retained_drop_all();
  CbtPool *pool = B_cbtpool;
  B_cbtpool = nullptr;
  if (!poolExternal && free_pool(pool) != CBT_DONE && rc == CBT_DONE) {
    rc = CBT_ERROR;
    err = CBE_POOL;
    con = 5;
  }
  seq_free();
  poolExternal = 0;
  bufsize_actual = 0;
  bufcnt_actual = 0;
  B_fcncode = CBF_EXIT;
  if (rc != CBT_DONE) B_fail(err, con);
  return rc;
}
