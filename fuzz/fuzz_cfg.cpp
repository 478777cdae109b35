/* Feeds arbitrary bytes to the options readers: as an options file's text,
** as an export document after its import button, then writes everything
** back out, which must not fail on whatever was read. */
#include "base/ch_cfg.h"
#include "base/ch_err.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static bool started = false;
  if (!started) {
    /* never read or write a real options file */
    setenv("XDG_CONFIG_HOME", "/nonexistent/mirvak-fuzz", 1);
    started = true;
  }
  CfgInitialize(); /* built-in values, nothing held */
  long badLine = 0;
  CfgReadOptionsText((const char *)data, size, &badLine);
  std::string doc = "== <wow cmd='impopt'/>\n" + std::string((const char *)data, size);
  CfgImportText(doc.data(), doc.size(), nullptr);
  char *out = CfgExportText();
  MirvakFreeIfNotNull(out);
  while (SayIfSorry()) {}
  return 0;
}
