/* Resumes a cave game from any text at the top of a document: the record
** must be refused or played, never trusted half-way. */
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_err.h"
#include "cave/ch_cave.h"
#include "text/ch_w.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static bool started = false;
  if (!started) {
    char dir[] = "/tmp/mirvak-fuzz-cave-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 0;
    std::string m4db = std::string(dir) + "/M4DB";
    mkdir(m4db.c_str(), 0700);
    std::ifstream in(MIRVAK_SOURCE_DIR "/data/M4DB/cave.mirvak", std::ios::binary);
    std::ofstream out(m4db + "/cave.mirvak", std::ios::binary);
    out << in.rdbuf();
    out.close();
    setenv("MIRVAK_DATA", dir, 1);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    if (MirvakStartCore(CORE_PATH | CORE_STORE) != MV_OK) return 0;
    started = true;
  }
  Wenjian *w = WjTemp();
  if (w == nullptr) return 0;
  std::string text((const char *)data, size);
  WjAppend(w, text.data(), (WjPos)text.size());
  if (ResumeCaveAdventure(w) == MV_OK && CaveIsRunning()) {
    WjAppendStr(w, "look\n");
    CaveDealWithEnterKey(w);
  }
  WjFree(w); /* ends a game still running */
  while (SayIfSorry()) {}
  return 0;
}
