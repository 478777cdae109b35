/* The program's entry: everything else lives in the mirvak_core library so
** that tests can drive the same code. */
#include "shell/ch_mainwin.h"

int
main(int argc, char **argv)
{
  return MirvakMain(argc, argv);
}
