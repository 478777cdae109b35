/*
** Fuzz target for opening a classic flashcard file: the input is the file's
** bytes, written to a private file and opened as the user opens one; an
** opened file is then studied for a few steps and its score page and lists
** are built.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "cards/ch_flasp.h"
#include "cards/ch_learn.h"
#include "plat.h"
#include "text/ch_w.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static bool ready = [] {
    return MirvakStartCore(CORE_STORE) == MV_OK;
  }();
  if (!ready) return 0;
  static std::string path = [] {
    const char *t = getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/fuzz_learn_" + std::to_string(getpid()) + ".mirvakfc";
  }();
  TemporarilySetWarnings(0);
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  Wenjian *w = WjTemp();
  /* the owner question takes the headless default answer, yes */
  if (DoSplashcardFile(w, nullptr, path.c_str()) == MV_OK) {
    static const char *const steps[] = {"my", "q", "y", "n", "mn", "e", "d", "b", "R4", "s", "x"};
    for (const char *s : steps) Splashomatic(w, s);
    Wenjian *list = WjTemp();
    AppendSplashListCat(list, "a");
    AppendSplashListCat(list, "c");
    WjFree(list);
  }
  SplashClose();
  WjFree(w);
  unlink(path.c_str());
  SorryResetForTests();
  return 0;
}
