/*
** Fuzz target for the HBF header reader: any bytes either give a clean
** failure or a font whose box, ranges and file names keep the promises the
** glyph reader relies on.
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "draw/ch_bmfont.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  HBFThing h;
  memset(&h, 0, sizeof h);
  MVStatus st = ReadHBFFromBytes((const char *)data, size, &h);
  if (st == MV_OK) {
    if (h.width <= 0 || h.height <= 0 || h.bmSize > HBF_MAX_GLYPH_BYTES || h.bmSize != h.rowBytes * (size_t)h.height)
      abort();
    if (h.fileCount < 1 || h.fileCount > HBF_MAX_FILES) abort();
    for (int i = 0; i < h.rangeCount; i++) {
      const HBFRange &r = h.range[i];
      if (r.end < r.start || r.fn < 0 || r.fn >= h.fileCount) abort();
      if (i > 0 && r.start <= h.range[i - 1].end) abort();
    }
    for (int i = 0; i < h.fileCount; i++)
      if (strchr(h.fArray[i].name, '/') != nullptr || strstr(h.fArray[i].name, "..") != nullptr) abort();
  } else if (h.range != nullptr || h.fArray != nullptr) {
    abort(); /* a failed read leaves nothing behind */
  }
  FreeHBF(&h);
  return 0;
}
