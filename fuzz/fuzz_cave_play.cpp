/* Plays any lines on the shipped world of the cave game, from a fixed seed. */
#include "base/ch_sys.h"
#include "cave/ch_cave.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

static void
Discard(const char *, void *)
{
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static std::string world;
  if (world.empty()) {
    std::ifstream in(MIRVAK_SOURCE_DIR "/data/M4DB/cave.mirvak", std::ios::binary);
    world.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (world.empty()) return 0;
  }
  CaveSetLineSink(Discard, nullptr);
  FILE *f = fmemopen(world.data(), world.size(), "r");
  if (f == nullptr) return 0;
  MirvakRandSeed(7);
  int ok = InitializeCaveAdventure(f, 0);
  fclose(f);
  std::string text((const char *)data, size), line;
  for (size_t i = 0; ok && i <= text.size(); i++) {
    if (i == text.size() || text[i] == '\n') {
      ok = DoCaveAdventure(line.c_str());
      line.clear();
    } else if (text[i] != '\0') {
      line += text[i];
    }
  }
  CaveAbandon();
  return 0;
}
