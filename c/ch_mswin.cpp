/*
** ch_mswin.cpp: program entry. (First cut: the usage text.)
*/
#include "ch_mswin.h"

#include <cstdio>
#include <strings.h>

static const char commandLineHelp[] =
    "mirvak [pathname | /P | /L phrase | /?]\nStarts Mirvak, or switches to it.\n"
    "Optional parameters (specify one only):\npathname = load file from full path pathname\n"
    "/P = paste contents of clipboard\n/L phrase = look up the specified phrase\n"
    "/? = just display this help\n";

int
MirvakMain(int argc, char **argv)
{
  if (argc > 1 && strcasecmp(argv[1], "/?") == 0) {
    fputs(commandLineHelp, stdout);
    return 0;
  }
  fputs("mirvak: the main window is not available yet\n", stderr);
  return 1;
}
