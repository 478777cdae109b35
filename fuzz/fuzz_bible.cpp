/*
** Fuzz target for Bible verse look-up: the input's first line is the typed
** reference, the rest the text of a book file (John, book 43) in a private
** data folder; the reference is parsed and its verses copied as the look-up
** dialog does, in the ordinary and the column form.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "dict/ch_bible.h"
#include "plat.h"
#include "text/ch_w.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static std::string book;
  static bool ready = [] {
    const char *t = getenv("TMPDIR");
    std::string dir = std::string(t ? t : "/tmp") + "/fuzz_bible_" + std::to_string(getpid());
    for (std::string d : {dir, dir + "/M4DB", dir + "/Text2", dir + "/Text2/Bible"}) mkdir(d.c_str(), 0700);
    FILE *c = fopen((dir + "/Text2/Bible/_contents.mirvak").c_str(), "wb");
    if (c == nullptr) return false;
    fputs("\"Bib43joh.txt\" John\n", c);
    fclose(c);
    book = dir + "/Text2/Bible/Bib43joh.txt";
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return MirvakStartCore(CORE_STORE | CORE_PATH) == MV_OK;
  }();
  if (!ready) return 0;
  TemporarilySetWarnings(0);
  const char *nl = (const char *)memchr(data, '\n', size);
  size_t refLen = nl ? (size_t)(nl - (const char *)data) : size;
  if (refLen > 200) refLen = 200;
  std::string ref((const char *)data, refLen);
  ref = ref.c_str(); /* a NUL ends the typed text */
  FILE *f = fopen(book.c_str(), "wb");
  if (f == nullptr) return 0;
  if (nl) fwrite(nl + 1, 1, size - (size_t)(nl + 1 - (const char *)data), f);
  fclose(f);
  for (const std::string &r : {ref, ref + "*"}) {
    Wenjian *w = WjTemp();
    BibleLookupIntoWenjian(r.c_str(), w);
    WjFree(w);
  }
  SorryResetForTests();
  return 0;
}
