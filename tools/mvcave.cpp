/*
** mvcave: checks and plays a cave game data file from the command line.
**
**   mvcave check FILE [--roles]   reads FILE as the game does and prints its
**                                 counts, or the fatal error; with --roles,
**                                 also each number with a role in the engine
**                                 that FILE leaves without text
**   mvcave play FILE [--seed N]   plays FILE with the lines of standard input
**                                 (each echoed after "> "); a fixed seed
**                                 makes the dwarves and the dark repeatable
**
** Exit status: 0 when the file reads (check: and nothing is missing), 1 when
** it does not, 2 for a wrong command line.
*/
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/ch_sys.h"
#include "cave/ch_cave.h"

namespace {

void
PrintLine(const char *line, void *)
{
  printf("%s\n", line);
}

int
Usage(void)
{
  fprintf(stderr, "usage: mvcave check FILE [--roles]\n       mvcave play FILE [--seed N]\n");
  return 2;
}

/* Reads the world at path into a game: 1 when it is ready. */
int
Load(const char *path, bool resuming)
{
  FILE *f = fopen(path, "r");
  if (f == nullptr) {
    fprintf(stderr, "mvcave: cannot open %s\n", path);
    return 0;
  }
  int ok = InitializeCaveAdventure(f, resuming);
  fclose(f);
  return ok;
}

int
Check(const char *path, bool roles)
{
  if (!Load(path, true)) return 1;
  printf("locations %ld\nobjects %ld\nmessages %ld\nwords %ld\ntravel entries %ld\n"
         "score classes %ld\nhints %ld\nturn thresholds %ld\ntext lines %ld\n",
         (long)CaveAsk(CAVE_Q_LOCATIONS, 0), (long)CaveAsk(CAVE_Q_OBJECTS, 0),
         (long)CaveAsk(CAVE_Q_MESSAGES, 0), (long)CaveAsk(CAVE_Q_WORDS, 0), (long)CaveAsk(CAVE_Q_TRAVEL, 0),
         (long)CaveAsk(CAVE_Q_CLASSES, 0), (long)CaveAsk(CAVE_Q_HINTS, 0),
         (long)CaveAsk(CAVE_Q_THRESHOLDS, 0), (long)CaveAsk(CAVE_Q_LINES, 0));
  int missing = 0;
  if (roles) {
    missing = CaveListMissingRoles();
    printf("missing %d\n", missing);
  }
  CaveAbandon();
  return missing ? 1 : 0;
}

int
Play(const char *path, unsigned seed)
{
  MirvakRandSeed(seed);
  if (!Load(path, false)) return 1;
  char line[1100];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    printf("> %s\n", line);
    if (!DoCaveAdventure(line)) {
      printf("Game Over.\n");
      return 0;
    }
  }
  CaveAbandon();
  return 0;
}

} // namespace

int
main(int argc, char **argv)
{
  if (argc < 3) return Usage();
  CaveSetLineSink(PrintLine, nullptr);
  if (strcmp(argv[1], "check") == 0) {
    bool roles = argc == 4 && strcmp(argv[3], "--roles") == 0;
    if (argc > 4 || (argc == 4 && !roles)) return Usage();
    return Check(argv[2], roles);
  }
  if (strcmp(argv[1], "play") == 0) {
    unsigned seed = (unsigned)time(nullptr);
    if (argc == 5 && strcmp(argv[3], "--seed") == 0) seed = (unsigned)strtoul(argv[4], nullptr, 10);
    else if (argc != 3) return Usage();
    return Play(argv[2], seed);
  }
  return Usage();
}
