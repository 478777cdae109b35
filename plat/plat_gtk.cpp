/*
** plat_gtk.cpp: the GTK 3 back end (not built yet: it reports that no
** display can be opened, so only the headless back end runs).
*/
#include "plat_int.h"

#include <cstdio>

MVStatus
plat_gtk_start(int *, char ***)
{
  return MV_ERR_OPEN;
}

int
plat_gtk_fatal_dialog_early(const char *title, const char *message, const char *where, const char *)
{
  fprintf(stderr, "%s: %s (%s)\n", title, message, where);
  return 0;
}

const PlatOps plat_gtk_ops = {};
