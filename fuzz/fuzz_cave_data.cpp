/* Feeds arbitrary bytes to the cave game's data file reader; a world that
** reads is then played for a few lines. */
#include "base/ch_sys.h"
#include "cave/ch_cave.h"

#include <cstdint>
#include <cstdio>

static void
Discard(const char *, void *)
{
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0) return 0;
  CaveSetLineSink(Discard, nullptr);
  FILE *f = fmemopen((void *)data, size, "r");
  if (f == nullptr) return 0;
  MirvakRandSeed(1);
  int ok = InitializeCaveAdventure(f, 0);
  fclose(f);
  if (ok) {
    const char *lines[] = {"no", "north", "take", "lamp", "look", "back", "score", "quit", "yes"};
    for (const char *l : lines)
      if (!DoCaveAdventure(l)) break;
  }
  CaveAbandon();
  return 0;
}
