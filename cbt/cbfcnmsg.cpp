/*
** cbfcnmsg.cpp: the name of an engine function number.
*/
#include "cbt_int.h"

static const char *const fcnTexts[] = {
  "no function set", "cbinit",    "cbexit",    "cbclose",    "cbcreate",   "cbflush",
  "cbopen",          "cbhead",    "cbtail",    "cbnext",     "cbprev",     "cbcurr",
  "cbkey",           "cbkeylen",  "cbinsert",  "cbdelete",   "cbmodify",   "cbfind",
  "cbfinditem",      "cbmark",    "cbfindmark", "cbbufcnt",  "cbbufsize",  "cbaddbufs",
  "cbrmbufs",        "cbdepth",   "cbblksize",
};

const char *
cbfcnmsg(int n)
{
  if (n < 0 || n >= (int)(sizeof fcnTexts / sizeof fcnTexts[0])) return "Unknown cbt function number";
  return fcnTexts[n];
}
